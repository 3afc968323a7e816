#pragma once
// Seeded random damage of small real files, for the tests of every reader of outside input (RTF, Word and Excel
// files, QTI, the data link file, pictures): whatever the damage, a reader loads what it can or refuses the file
// with a message; it never crashes, hangs, trips a sanitizer or takes memory without bound.
//
// A run is a fixed series of cases, so every run checks the same inputs whatever the machine's load: case i is
// made by a generator of its own, seeded from the run's name and i, and can be made again alone. A run splits into
// shards (separate ctest entries that run side by side). The environment widens it, as `make fuzz` does:
//   TOLLHAVEN_FUZZ_SCALE=N   N times the cases            TOLLHAVEN_FUZZ_SEED=S   another series
//   TOLLHAVEN_FUZZ_CASE=i    case i alone (of any shard)
// A case that fails, computes for longer than its bound (or waits ten times as long), or ends the binary with a
// sanitizer's report writes its input to
// "<temporary folder>/mutation-<name>-<case>.bin" and names it on standard error.
#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>
#include <random>
#include <vector>

namespace mutation
{

class TMutator
{
public:
    explicit TMutator(std::vector<QByteArray> corpus, QByteArrayList tokens = {})
        : fCorpus(std::move(corpus)), fTokens(std::move(tokens))
    {
    }
    // A damaged input: a corpus entry drawn with rng, then Damage.
    QByteArray Next(std::mt19937 &rng) const;
    // 1 to 8 edits in place: a byte changed, up to 16 bytes removed, a token inserted, the end cut off, or 32
    // bytes of the input copied in elsewhere.
    void Damage(QByteArray &bytes, std::mt19937 &rng) const;
    const std::vector<QByteArray> &Corpus() const { return fCorpus; }

private:
    std::vector<QByteArray> fCorpus;
    QByteArrayList fTokens;
};

struct TRun {
    QString Name;            // names the saved inputs and the series' seed
    int Cases = 0;           // of all shards together, in `make test`
    int Shard = 0;           // this shard, of
    int Shards = 1;          // that many
    int CaseSeconds = 30;    // of computing; ten times as long on the clock
    quint64 MemoryMb = 1536; // growth of the address space allowed over the whole run
};

// Runs `check` on each case of the shard, the input made by `make` with the case's own generator. `check` fails
// with GoogleTest's assertions; the run stops at the first case that fails.
void Run(const TRun &run, const std::function<QByteArray(std::mt19937 &)> &make,
         const std::function<void(const QByteArray &input)> &check);
// The same with inputs from a mutator.
void Run(const TRun &run, const TMutator &mutator, const std::function<void(const QByteArray &input)> &check);

// The parts of a zip (name, bytes), in its order; empty when it is no readable zip.
std::vector<std::pair<QString, QByteArray>> ZipParts(const QByteArray &zip);
// The parts written as a zip again (deflated); empty when it cannot be written.
QByteArray ZipOf(const std::vector<std::pair<QString, QByteArray>> &parts);
// A package damaged as a package: mostly one part damaged and the package zipped again (so that the damage reaches
// the readers of its parts past the zip's checks), sometimes a part left out, sometimes the zip's own bytes.
QByteArray DamagePackage(const QByteArray &zip, const TMutator &partMutator, std::mt19937 &rng);

} // namespace mutation
