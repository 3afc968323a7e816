#include "bankui/ExportStaging.h"
#include "document/QuestionStyleList.h"
#include "model/Prompts.h"
#include "util/CsvFile.h"
#include "util/Exceptions.h"
#include "util/OvPathFunctions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QString kLockName = QStringLiteral(".staging.lock");

// An export on another computer is taken for dead only after this long without a word.
constexpr int kStaleMinutes = 60;

// Where the files a commit replaces or removes wait until it has finished, inside the staging folder, so that they
// are on the same file system and a failed commit can put them back.
const QString kKeptName = QStringLiteral(".replaced");

QString CannotCreate(const QString &file, const QString &reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(file, reason);
}

bool Rename(const QString &from, const QString &to, QString *reason = nullptr)
{
    return MoveFileIntoPlace(from, to, reason);
}

// Keeps what stands at the target aside, at kept: a hard link when the new file is to replace it, so that the
// target never goes missing, else (or where the file system has no links) the file itself. Nothing is kept when
// nothing is there; a folder of that name is never moved. False, with the reason, when it cannot be kept.
bool KeepAside(const QString &target, const QString &kept, bool replacing, QString &keptAt, QString &reason)
{
    keptAt.clear();
    const QByteArray from = QFile::encodeName(target);
    struct stat info {
    };
    if (::lstat(from.constData(), &info) != 0) {
        if (errno == ENOENT)
            return true;
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        reason = QString::fromLocal8Bit(std::strerror(EISDIR));
        return false;
    }
    const QByteArray to = QFile::encodeName(kept);
    if ((replacing && ::link(from.constData(), to.constData()) == 0) || Rename(target, kept, &reason)) {
        keptAt = kept;
        return true;
    }
    return false;
}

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

void TExportStaging::Retire(const QString &target)
{
    fRetired << QFileInfo(target).fileName();
}

bool TExportStaging::Commit(QStringList &moved, QString &error)
{
    struct TStep {
        QString Target;
        QString Kept;   // where the file it replaced or removed waits; empty when there was none
        QString Staged; // where the new file came from; empty for a retired file
    };
    std::vector<TStep> done;
    const qsizetype movedBefore = moved.size();
    const QString keptFolder = fDir.filePath(kKeptName);
    const auto fail = [&](const QString &target, const QString &reason) {
        error = CannotCreate(target, reason);
        // Undone newest first, so that every file is back where it was before the commit began.
        QStringList notBack;
        for (auto step = done.rbegin(); step != done.rend(); ++step) {
            if (!step->Staged.isEmpty())
                Rename(step->Target, step->Staged);
            if (!step->Kept.isEmpty() && !Rename(step->Kept, step->Target))
                notBack << step->Kept;
        }
        if (!notBack.isEmpty()) {
            // What could not be put back is kept out of the staging folder, which goes, and the user is told where.
            const QString keptAt = fTarget + QStringLiteral("/.export-kept-") +
                                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
            if (Rename(keptFolder, keptAt))
                error += QStringLiteral("\r\nThe earlier files could not all be put back; they are kept in \"%1\".")
                             .arg(keptAt);
        }
        moved.resize(movedBefore);
        return false;
    };
    if (!fDir.isValid())
        return fail(fTarget, QStringLiteral("The staging folder could not be made."));
    if (!QDir().mkpath(keptFolder))
        return fail(fTarget, QStringLiteral("The staging folder could not be written."));
    const QStringList files = QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : files) {
        if (name == kLockName)
            continue;
        TStep step{fTarget + QLatin1Char('/') + name, QString(), Path(name)};
        QString reason;
        if (!KeepAside(step.Target, keptFolder + QLatin1Char('/') + name, true, step.Kept, reason))
            return fail(step.Target, reason);
        if (!Rename(step.Staged, step.Target, &reason)) {
            if (!step.Kept.isEmpty())
                Rename(step.Kept, step.Target);
            return fail(step.Target, reason);
        }
        done.push_back(step);
        moved << step.Target;
    }
    for (const QString &name : std::as_const(fRetired)) {
        if (files.contains(name))
            continue;
        TStep step{fTarget + QLatin1Char('/') + name, QString(), QString()};
        QString reason;
        if (!KeepAside(step.Target, keptFolder + QLatin1Char('/') + name, false, step.Kept, reason))
            return fail(step.Target, reason);
        done.push_back(step);
    }
    return true;
}

void StageCsvFile(TExportStaging &staging, const QString &target, const TStringList &rows)
{
    if (!staging.IsValid())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\".").arg(target));
    SaveWholeFile(staging.Path(QFileInfo(target).fileName()), CsvFileBytes(rows), target);
}

QStringList WriteStyleFiles(const TQuestionStyleList &lists, const QString &fileName, const QString &failText,
                            TWorkOutcome &outcome)
{
    const QFileInfo chosen(fileName);
    TExportStaging staging(chosen.absolutePath());
    bool failed = false;
    const QStringList staged = lists.SaveToFiles(
        fileName,
        [&](const QString &target, const std::exception &e) {
            failed = true;
            outcome.Failure(failText + target, e);
        },
        [&](const QString &target, const TStringList &rows) { StageCsvFile(staging, target, rows); });
    QStringList written;
    // One file that could not be built is the whole export failed: the files of the earlier one stay.
    if (failed || staged.isEmpty())
        return written;
    // The files an earlier export of this name left go too, so that none of them passes for this one's.
    for (int s = qsSingleCA; s < QuestionStyleCount; ++s) {
        const QString old = TQuestionStyleList::StyleFileName(fileName, TQuestionStyle(s));
        if (!staged.contains(old))
            staging.Retire(old);
    }
    if (!staged.contains(fileName))
        staging.Retire(fileName);
    QString error;
    if (!staging.Commit(written, error)) {
        outcome.Note(failText + fileName, TPromptKind::Error, error);
        return written;
    }
    // In the order of the styles, as they were built.
    return staged;
}
