#pragma once
// Small helpers shared by the test binaries.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace testsupport
{

// Folder of checked-in fixtures (tests/fixtures/...).
QString FixturePath(const QString &relative);

// Whole file as bytes; empty when it cannot be read.
QByteArray ReadFileBytes(const QString &path);
bool WriteFileBytes(const QString &path, const QByteArray &bytes);
// Whether the output is the one recorded in tests/fixtures/<relative>. With TH_RECORD_OUTPUTS=1 in the
// environment the output is recorded there instead, so that a change meant to alter an output records it on
// purpose (and the diff shows what changed).
bool MatchesRecordedOutput(const QString &relative, const QByteArray &actual);

// A zip bomb, written by hand so that it is made in moments: the plain entries first (stored as they are), then
// `entries` entries "bomb/NNNN.bin" of `entryBytes` zero bytes each, all from one small deflated stream. With
// declaredBytes >= 0 each bomb entry claims that expanded size instead of its own. False when it cannot be written.
bool WriteZipBomb(const QString &path, const QList<QPair<QByteArray, QByteArray>> &plain, int entries,
                  quint32 entryBytes, qint64 declaredBytes = -1);

// What this process writes to its standard error while the object lives (where the server's client library
// prints the server's warnings), or until Text() is first asked.
class TStderrCapture
{
public:
    TStderrCapture();
    ~TStderrCapture();
    TStderrCapture(const TStderrCapture &) = delete;
    TStderrCapture &operator=(const TStderrCapture &) = delete;
    std::string Text();

private:
    void Release();
    std::FILE *fFile;
    int fSaved;
};

// A disk that fills up: while the object lives, no file of this process may grow past the given size (a write
// beyond it fails with EFBIG instead of raising SIGXFSZ).
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;
    // False when the limit could not be set.
    bool Active() const { return fActive; }

private:
    rlimit fPrevious{};
    void (*fHandler)(int) = SIG_DFL;
    bool fActive = false;
};

// A bound on this process's memory while the object lives: its address space may grow by at most the given
// megabytes over what it has now (under AddressSanitizer a process starts with terabytes reserved, so the bound is
// taken over that). An allocation past it fails: under the sanitizers the process ends with its report, else it
// throws std::bad_alloc.
class TMemoryCap
{
public:
    explicit TMemoryCap(quint64 megabytes);
    ~TMemoryCap();
    TMemoryCap(const TMemoryCap &) = delete;
    TMemoryCap &operator=(const TMemoryCap &) = delete;
    bool Active() const { return fActive; }

private:
    rlimit fPrevious{};
    bool fActive = false;
};

// The program reads the XDG folders once, when its tag table is first built, and keeps them for the whole
// process. A binary whose tests look at those folders registers this as a global test environment: before any test
// runs it points them into a folder of the run's own (data, config and, when asked, a writable shared folder
// first in XDG_DATA_DIRS), so every test sees the same folders whichever of them ran first, and nothing is made in
// the real home or shared folders.
class TXdgFolders : public ::testing::Environment
{
public:
    explicit TXdgFolders(bool writableShared) : fWritableShared(writableShared) {}
    void SetUp() override;
    void TearDown() override;
    // The folder holding "data", "config" and "shared" (empty before SetUp).
    static QString Root();

private:
    bool fWritableShared;
    std::unique_ptr<QTemporaryDir> fRoot;
};

// One key's value in libpq's "key=value key=value" form (as TOLLHAVEN_TEST_PG holds it); empty when absent.
QString ConnectionSetting(const QString &settings, const QString &key);

// A test that needs a second program at work (two users at once, a process killed half-way) starts its own
// binary again as a helper: with TH_TEST_CHILD=<name> in its environment the binary runs the function
// registered under that name, with the arguments after the program name, instead of the tests.
using TChildMain = int (*)(const QStringList &arguments);
bool RegisterTestChild(const char *name, TChildMain main);
// Runs the helper named in TH_TEST_CHILD; returns false (and leaves exitCode alone) when there is none.
bool RunTestChild(int argc, char **argv, int &exitCode);
// Starts this binary as the named helper (standard error passes through, standard output is read by the test),
// through the wrapper command when one is given (for example a program that runs it in namespaces of its own).
// Returns the running process, or none when it could not be started.
std::unique_ptr<QProcess> StartTestChild(const char *name, const QStringList &arguments,
                                         const QStringList &wrapper = {});
// Reads a helper's lines until one of the wanted ones comes and returns it; empty when the helper ends first or
// a minute passes.
QString WaitForLine(QProcess &process, const QStringList &wanted);

} // namespace testsupport

// Registers a helper: TH_TEST_CHILD(SaveQuestions) { ...; return 0; } (arguments in `arguments`).
#define TH_TEST_CHILD(name)                                                                                            \
    static int TestChild_##name(const QStringList &arguments);                                                         \
    [[maybe_unused]] static const bool kTestChildRegistered_##name =                                                   \
        ::testsupport::RegisterTestChild(#name, &TestChild_##name);                                                    \
    static int TestChild_##name(const QStringList &arguments)
