/*
 * Appends timestamped lines to the file named after /d on the command line, through one log object
 * shared by the whole program. DebugMode, DebugLogFile and WriteDebugLog reach it through
 * ProgramDebugLog, which builds it on first need. InitDebugLog has to run before them to have an
 * effect, because a log once built is kept.
 */
#include "util/DebugLog.h"

#include "util/SysUtils.h"
#include <QCoreApplication>
#include <QDateTime>

#include <QFile>

#include <cstdio>
#include <optional>

namespace
{

// An empty optional means not set up yet, which is different from a log that is set up but
// switched off.
std::optional<TDebugLog> &ProgramLogSlot()
{
    static std::optional<TDebugLog> log;
    return log;
}

} // namespace

QString TDebugLog::ParseCommandLine(const QString &commandLine, bool *found)
{
    const qsizetype at = commandLine.indexOf(QStringLiteral("/d "));
    if (found)
        *found = at >= 0;
    if (at < 0)
        return QString();
    // The whole rest of the text is the name, so "/d my log.txt" gives "my log.txt" with its
    // blank.
    return Trim(commandLine.mid(at + 3));
}

TDebugLog TDebugLog::FromCommandLine(const QString &commandLine)
{
    bool found = false;
    const QString file = ParseCommandLine(commandLine, &found);
    if (!found)
        return TDebugLog();
    return TDebugLog(file);
}

QString TDebugLog::FormatLine(const QString &name, const QString &input, const QString &output)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // One arg call with four texts fills the places in a single pass, so a "%1" inside the input
    // stays as it is.
    return QStringLiteral("%1 %2: %3 -> %4\r\n").arg(stamp, name, input, output);
}

void TDebugLog::Write(const QString &name, const QString &input, const QString &output)
{
    if (!fEnabled)
        return;
    QString problem;
    if (fFileName.isEmpty()) {
        problem = QStringLiteral("no log file was named after /d");
    } else {
        QFile file(fFileName);
        const QByteArray line = FormatLine(name, input, output).toUtf8();
        // QFile buffers its writes, so a full disk may show only at the flush.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            problem = file.errorString();
        else if (file.write(line) != line.size() || !file.flush())
            problem = file.errorString();
    }
    if (!problem.isEmpty()) {
        fEnabled = false;
        std::fprintf(stderr, "Debug log \"%s\" cannot be written (%s); debug logging is switched off.\n",
                     qPrintable(fFileName), qPrintable(problem));
    }
}

void InitDebugLog(const QStringList &arguments)
{
    auto &slot = ProgramLogSlot();
    if (!slot)
        slot = TDebugLog::FromCommandLine(arguments.join(QLatin1Char(' ')));
}

TDebugLog &ProgramDebugLog()
{
    auto &slot = ProgramLogSlot();
    if (!slot) {
        // Without an application object the list stays empty, and the log is set up as switched
        // off.
        QStringList args;
        if (QCoreApplication::instance())
            args = QCoreApplication::arguments().mid(1);
        slot = TDebugLog::FromCommandLine(args.join(QLatin1Char(' ')));
    }
    return *slot;
}

bool DebugMode()
{
    return ProgramDebugLog().Enabled();
}

QString DebugLogFile()
{
    return ProgramDebugLog().FileName();
}

void WriteDebugLog(const QString &name, const QString &input, const QString &output)
{
    ProgramDebugLog().Write(name, input, output);
}
