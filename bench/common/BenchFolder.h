#pragma once
// Where a benchmark run keeps its files: a folder named after the benchmark and the run's process id, so that a
// run killed from outside (a timing tool's time limit) leaves nothing that the next run does not remove.
#include "tests/common/EndedRuns.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

// A template for QTemporaryDir; the first call removes what ended runs of any benchmark left.
inline QString BenchFolderTemplate()
{
    static const QString kTemplate = [] {
        QString name = QCoreApplication::applicationName();
        if (name.isEmpty())
            name = QStringLiteral("bench_run");
        endedruns::RemoveLeftovers(QStringLiteral("bench_\\w+"));
        return QDir(QDir::tempPath()).filePath(endedruns::RunName(name) + QStringLiteral("-XXXXXX"));
    }();
    return kTemplate;
}
