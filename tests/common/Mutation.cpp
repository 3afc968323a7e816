#include "tests/common/Mutation.h"

#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TH_MUTATION_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TH_MUTATION_SANITIZED 1
#endif
#endif
#ifdef TH_MUTATION_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace mutation
{

QByteArray TMutator::Next(std::mt19937 &rng) const
{
    QByteArray bytes = fCorpus[rng() % fCorpus.size()];
    Damage(bytes, rng);
    return bytes;
}

void TMutator::Damage(QByteArray &bytes, std::mt19937 &rng) const
{
    const int edits = 1 + int(rng() % 8);
    for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
        const qsizetype at = qsizetype(rng() % quint32(bytes.size()));
        switch (rng() % 5) {
        case 0:
            bytes[at] = char(rng());
            break;
        case 1:
            bytes.remove(at, 1 + qsizetype(rng() % 16));
            break;
        case 2:
            if (fTokens.isEmpty())
                bytes[at] = char(rng());
            else
                bytes.insert(at, fTokens[qsizetype(rng() % quint32(fTokens.size()))]);
            break;
        case 3:
            bytes.truncate(at);
            break;
        default:
            bytes.insert(at, bytes.mid(qsizetype(rng() % quint32(bytes.size())), 32));
            break;
        }
    }
}

namespace
{

// What the watchdog and a sanitizer's last words need: the case at work and its input.
struct TCurrent {
    std::mutex Lock;
    std::condition_variable Changed;
    QString Name;
    int Case = -1;
    const QByteArray *Input = nullptr;
    // The case's bound is on the time the reading thread computes, so that a machine busy with other work does
    // not fail a case; one far longer on the clock catches a case that waits.
    clockid_t Cpu{};
    double CpuStart = 0;
    std::chrono::steady_clock::time_point Deadline;
    bool Stop = false;
};
TCurrent gCurrent;

// Written with plain calls only: it runs while the process is ending.
void SaveInput(const char *why)
{
    if (!gCurrent.Input)
        return;
    const QByteArray path = QFile::encodeName(
        QDir(QDir::tempPath()).filePath(QStringLiteral("mutation-%1-%2.bin").arg(gCurrent.Name).arg(gCurrent.Case)));
    if (std::FILE *f = std::fopen(path.constData(), "wb")) {
        std::fwrite(gCurrent.Input->constData(), 1, size_t(gCurrent.Input->size()), f);
        std::fclose(f);
    }
    std::fprintf(stderr, "mutation %s: case %d %s; its input is %s\n", gCurrent.Name.toUtf8().constData(),
                 gCurrent.Case, why, path.constData());
    std::fflush(stderr);
}

#ifdef TH_MUTATION_SANITIZED
void OnSanitizerDeath()
{
    SaveInput("ended the run with the report above");
}
#endif

double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int Environment(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

} // namespace

void Run(const TRun &run, const std::function<QByteArray(std::mt19937 &)> &make,
         const std::function<void(const QByteArray &input)> &check)
{
    const int scale = std::max(1, Environment("TOLLHAVEN_FUZZ_SCALE", 1));
    const int only = Environment("TOLLHAVEN_FUZZ_CASE", -1);
    const quint32 seed = quint32(qHash(run.Name)) ^ quint32(Environment("TOLLHAVEN_FUZZ_SEED", 0));
    const int cases = run.Cases * scale;
    const testsupport::TMemoryCap cap(run.MemoryMb);
    {
        const std::lock_guard<std::mutex> hold(gCurrent.Lock);
        gCurrent.Name = run.Name;
        gCurrent.Stop = false;
        if (pthread_getcpuclockid(pthread_self(), &gCurrent.Cpu) != 0)
            gCurrent.Cpu = CLOCK_PROCESS_CPUTIME_ID;
    }
#ifdef TH_MUTATION_SANITIZED
    __sanitizer_set_death_callback(&OnSanitizerDeath);
#endif
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(gCurrent.Lock);
        while (!gCurrent.Stop) {
            if (gCurrent.Input && CpuSeconds(gCurrent.Cpu) - gCurrent.CpuStart > run.CaseSeconds) {
                SaveInput(
                    QStringLiteral("computed for longer than %1 seconds").arg(run.CaseSeconds).toUtf8().constData());
                _exit(3);
            }
            if (gCurrent.Input && std::chrono::steady_clock::now() > gCurrent.Deadline) {
                SaveInput(
                    QStringLiteral("waited for longer than %1 seconds").arg(10 * run.CaseSeconds).toUtf8().constData());
                _exit(3);
            }
            gCurrent.Changed.wait_for(hold, std::chrono::milliseconds(200));
        }
    });
    int ran = 0;
    for (int i = run.Shard; i < cases; i += run.Shards) {
        if (only >= 0 && i != only)
            continue;
        std::seed_seq seq{seed, quint32(i)};
        std::mt19937 rng(seq);
        const QByteArray input = make(rng);
        {
            const std::lock_guard<std::mutex> hold(gCurrent.Lock);
            gCurrent.Case = i;
            gCurrent.Input = &input;
            gCurrent.CpuStart = CpuSeconds(gCurrent.Cpu);
            gCurrent.Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10 * run.CaseSeconds);
        }
        {
            SCOPED_TRACE(QStringLiteral("mutation %1 case %2").arg(run.Name).arg(i).toStdString());
            check(input);
        }
        ++ran;
        const bool failed = ::testing::Test::HasFailure();
        const std::lock_guard<std::mutex> hold(gCurrent.Lock);
        if (failed)
            SaveInput("failed");
        gCurrent.Input = nullptr;
        if (failed)
            break;
    }
    {
        const std::lock_guard<std::mutex> hold(gCurrent.Lock);
        gCurrent.Stop = true;
    }
    gCurrent.Changed.notify_all();
    watchdog.join();
#ifdef TH_MUTATION_SANITIZED
    __sanitizer_set_death_callback(nullptr);
#endif
    EXPECT_TRUE(ran > 0 || only >= 0) << "no case ran";
}

void Run(const TRun &run, const TMutator &mutator, const std::function<void(const QByteArray &input)> &check)
{
    Run(
        run, [&](std::mt19937 &rng) { return mutator.Next(rng); }, check);
}

std::vector<std::pair<QString, QByteArray>> ZipParts(const QByteArray &zip)
{
    std::vector<std::pair<QString, QByteArray>> parts;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *src = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
    zip_t *z = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
    if (!z) {
        if (src)
            zip_source_free(src);
        zip_error_fini(&error);
        return parts;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t stat;
        if (zip_stat_index(z, zip_uint64_t(i), 0, &stat) != 0)
            continue;
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (!f)
            continue;
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        const zip_int64_t n = zip_fread(f, bytes.data(), stat.size);
        zip_fclose(f);
        if (n == zip_int64_t(stat.size))
            parts.emplace_back(QString::fromUtf8(stat.name), bytes);
    }
    zip_discard(z);
    zip_error_fini(&error);
    return parts;
}

QByteArray ZipOf(const std::vector<std::pair<QString, QByteArray>> &parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *src = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *z = src ? zip_open_from_source(src, ZIP_TRUNCATE, &error) : nullptr;
    QByteArray out;
    if (!z) {
        if (src)
            zip_source_free(src);
        zip_error_fini(&error);
        return out;
    }
    zip_source_keep(src);
    bool ok = true;
    for (const auto &[name, bytes] : parts) {
        zip_source_t *part = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!part || zip_file_add(z, name.toUtf8().constData(), part, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(part);
            ok = false;
            break;
        }
    }
    if (!ok || zip_close(z) != 0) {
        zip_discard(z);
    } else if (zip_source_open(src) == 0) {
        zip_source_seek(src, 0, SEEK_END);
        out.resize(qsizetype(zip_source_tell(src)));
        zip_source_seek(src, 0, SEEK_SET);
        if (zip_source_read(src, out.data(), zip_uint64_t(out.size())) != zip_int64_t(out.size()))
            out.clear();
        zip_source_close(src);
    }
    zip_source_free(src);
    zip_error_fini(&error);
    return out;
}

QByteArray DamagePackage(const QByteArray &zip, const TMutator &partMutator, std::mt19937 &rng)
{
    std::vector<std::pair<QString, QByteArray>> parts = ZipParts(zip);
    const quint32 how = rng() % 10;
    if (parts.empty() || how == 0) {
        QByteArray bytes = zip;
        partMutator.Damage(bytes, rng);
        return bytes;
    }
    const size_t at = rng() % parts.size();
    if (how == 1)
        parts.erase(parts.begin() + qsizetype(at));
    else
        partMutator.Damage(parts[at].second, rng);
    return ZipOf(parts);
}

} // namespace mutation
