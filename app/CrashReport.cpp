/*
 * Writes a bug report with a reason and a stack trace to one file, either when the process dies or
 * on request. SignalHandler, TerminateHandler and WriteCrashReport all end in WriteReportRaw,
 * which works on plain file descriptors. They share gReportPath, so SetCrashReportFile has to run
 * first: with an empty path nothing is written.
 */
#include "app/CrashReport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <csignal>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// Kept as bytes so that the signal handler needs no allocation to open the file.
char gReportPath[4096] = {0};

// write may take fewer bytes than asked: if 60 of 100 go out, text moves on by 60 and 40 remain.
// An error or a zero result drops the rest, since there is nowhere to report it.
void WriteAll(int fd, const char *text, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= size_t(n);
    }
}

void WriteText(int fd, const char *text)
{
    WriteAll(fd, text, std::strlen(text));
}

// Only async-signal-safe calls from here on: open, write, backtrace_symbols_fd, close.
bool WriteReportRaw(const char *reason, const char *header)
{
    if (gReportPath[0] == 0)
        return false;
    // O_TRUNC means that a new report replaces the previous one; mode 0600 lets just the owner
    // read a newly created file.
    const int fd = ::open(gReportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    WriteText(fd, "Tollhaven bug report\n");
    if (header)
        WriteText(fd, header);
    WriteText(fd, "Reason: ");
    WriteText(fd, reason);
    WriteText(fd, "\n\nStack trace:\n");
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
    return true;
}

void SignalHandler(int signo)
{
    const char *name = "fatal signal";
    switch (signo) {
    case SIGSEGV:
        name = "SIGSEGV (invalid memory access)";
        break;
    case SIGABRT:
        name = "SIGABRT (abort)";
        break;
    case SIGFPE:
        name = "SIGFPE (arithmetic error)";
        break;
    case SIGBUS:
        name = "SIGBUS (bus error)";
        break;
    case SIGILL:
        name = "SIGILL (illegal instruction)";
        break;
    default:
        break;
    }
    // No header here: building the time and program lines needs Qt strings, which allocate memory.
    WriteReportRaw(name, nullptr);
    // Let the default action end the process with the right status (and a core file where enabled).
    std::signal(signo, SIG_DFL);
    ::raise(signo);
}

std::terminate_handler gPreviousTerminate = nullptr;

void TerminateHandler()
{
    QByteArray reason = "unhandled exception";
    // Null when terminate was called with no exception in flight; the reason then keeps its plain
    // text.
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            reason += ": ";
            reason += e.what();
        } catch (...) {
            reason += " of an unknown type";
        }
    }
    WriteReportRaw(reason.constData(), nullptr);
    // Without this reset abort would enter SignalHandler, which would overwrite the report and
    // lose the exception's text.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

} // namespace

void SetCrashReportFile(const QString &fileName)
{
    const QByteArray bytes = QFile::encodeName(fileName);
    // One byte is kept for the closing zero, so a path longer than 4095 bytes is cut there.
    const size_t n = std::min(size_t(bytes.size()), sizeof(gReportPath) - 1);
    std::memcpy(gReportPath, bytes.constData(), n);
    gReportPath[n] = 0;
}

QString CrashReportFile()
{
    return QFile::decodeName(QByteArray(gReportPath));
}

void InstallCrashHandlers()
{
    for (int signo : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL})
        std::signal(signo, SignalHandler);
    gPreviousTerminate = std::set_terminate(TerminateHandler);
}

bool WriteCrashReport(const QString &reason)
{
    const QString file = CrashReportFile();
    if (file.isEmpty())
        return false;
    // open creates the file but not its folder, so the folder is made first.
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QByteArray header = QStringLiteral("Time: %1\nProgram: %2 (process %3)\n")
                                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                       QCoreApplication::applicationFilePath())
                                  .arg(QCoreApplication::applicationPid())
                                  .toUtf8();
    return WriteReportRaw(reason.toUtf8().constData(), header.constData());
}
