#include "bankui/ExportStaging.h"
#include "util/CsvFile.h"
#include "util/Exceptions.h"
#include "util/OvPathFunctions.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace
{

const QString kLockName = QStringLiteral(".staging.lock");

// An export on another computer is taken for dead only after this long without a word.
constexpr int kStaleMinutes = 60;

// The target folder, cleared of what killed exports left there before a new staging folder joins them.
QString ClearedTarget(const QString &targetFolder)
{
    const QString target = QDir::cleanPath(QFileInfo(targetFolder).absoluteFilePath());
    TExportStaging::RemoveStale(target);
    return target;
}

} // namespace

TExportStaging::TExportStaging(const QString &targetFolder)
    : fTarget(ClearedTarget(targetFolder)), fDir(fTarget + QStringLiteral("/.export-XXXXXX"))
{
    if (fDir.isValid()) {
        fLock = std::make_unique<QLockFile>(fDir.filePath(kLockName));
        fLock->tryLock(0);
    }
}

int TExportStaging::RemoveStale(const QString &targetFolder)
{
    static const QRegularExpression ownName(QStringLiteral("^\\.export-[A-Za-z0-9]{6}$"));
    int removed = 0;
    const QFileInfoList folders = QDir(targetFolder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        if (folder.isSymLink() || !ownName.match(folder.fileName()).hasMatch())
            continue;
        const QString lockName = folder.absoluteFilePath() + QLatin1Char('/') + kLockName;
        // A folder made this very moment may not hold its lock yet.
        if (!QFileInfo::exists(lockName) && folder.lastModified().secsTo(QDateTime::currentDateTime()) < 60)
            continue;
        // The lock of a process that is gone (or silent for an hour on another computer) is taken over.
        QLockFile lock(lockName);
        lock.setStaleLockTime(kStaleMinutes * 60 * 1000);
        if (!lock.tryLock(0))
            continue;
        if (QDir(folder.absoluteFilePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

QString TExportStaging::Path(const QString &fileName) const
{
    return fDir.filePath(fileName);
}

bool TExportStaging::Commit(QStringList &moved, QString &error)
{
    const QStringList files = QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : files) {
        if (name == kLockName)
            continue;
        const QString target = fTarget + QLatin1Char('/') + name;
        if (!MoveFileIntoPlace(Path(name), target, &error))
            return false;
        moved << target;
    }
    return true;
}

void StageCsvFile(TExportStaging &staging, const QString &target, const TStringList &rows)
{
    if (!staging.IsValid())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\".").arg(target));
    SaveWholeFile(staging.Path(QFileInfo(target).fileName()), CsvFileBytes(rows), target);
}
