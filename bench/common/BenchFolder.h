#pragma once
// Where a benchmark run keeps its files. A run killed from outside (a timing tool's time limit) cannot remove its
// own folder, so the folder's name carries the run's process id, and the first folder a later run asks for
// removes the folders of runs that no longer exist.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

#include <cerrno>
#include <csignal>
#include <unistd.h>

// A template for QTemporaryDir: the temporary folder, the benchmark's name, its process id.
inline QString BenchFolderTemplate()
{
    static const QString kTemplate = [] {
        const QDir temp(QDir::tempPath());
        const QRegularExpression left(QStringLiteral("^bench_\\w+-(\\d+)-\\w{6}$"));
        for (const QFileInfo &entry :
             temp.entryInfoList({QStringLiteral("bench_*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QRegularExpressionMatch m = left.match(entry.fileName());
            if (!m.hasMatch() || entry.ownerId() != getuid())
                continue;
            const pid_t pid = pid_t(m.captured(1).toLongLong());
            if (pid > 0 && pid != getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
                QDir(entry.filePath()).removeRecursively();
        }
        QString name = QCoreApplication::applicationName();
        if (name.isEmpty())
            name = QStringLiteral("bench_run");
        return temp.filePath(QStringLiteral("%1-%2-XXXXXX").arg(name).arg(getpid()));
    }();
    return kTemplate;
}
