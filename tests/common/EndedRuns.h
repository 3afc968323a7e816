#pragma once
// Temporary files of test and benchmark runs. A run killed from outside (a time limit, a crash, a test that kills
// its helper) cannot remove what it made, so each run's names carry its process id ("<name>-<pid>-..."), and a
// later run removes what runs that no longer exist left behind. Header only: the benchmarks use it too.
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace endedruns
{

// "<name>-<pid>", what a run's temporary names start with.
inline QString RunName(const QString &name)
{
    return QStringLiteral("%1-%2").arg(name).arg(getpid());
}

// Removes the temporary folders and files of ended runs whose names match `namePattern` (a regular expression);
// a run still going keeps its own.
inline void RemoveLeftovers(const QString &namePattern)
{
    const QDir temp(QDir::tempPath());
    const QRegularExpression left(QStringLiteral("^(?:%1)-(\\d+)[-.]\\w{6}$").arg(namePattern));
    const auto entries =
        temp.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        const QRegularExpressionMatch m = left.match(entry.fileName());
        if (!m.hasMatch() || entry.ownerId() != getuid())
            continue;
        const pid_t pid = pid_t(m.captured(1).toLongLong());
        if (pid <= 0 || pid == getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        if (entry.isDir())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

} // namespace endedruns
