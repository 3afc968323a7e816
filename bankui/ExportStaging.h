#pragma once
// A folder beside an export's target in which its files are built, so that a failed or cancelled export never
// leaves half a file, or an old file half overwritten, where the user looks. Commit moves every staged file into
// the target folder in one rename each; whatever is left is removed with the staging folder.
#include <QLockFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TStringList;

class TExportStaging
{
public:
    // Staging folders that an export killed half-way left in the target folder are removed first.
    explicit TExportStaging(const QString &targetFolder);

    // False when the staging folder could not be made (a missing or read-only target folder).
    bool IsValid() const { return fDir.isValid(); }
    const QString &TargetFolder() const { return fTarget; }
    // Where a file of that name is built.
    QString Path(const QString &fileName) const;
    // Moves the staged files into the target folder, replacing files of the same name, and gives their final
    // paths; false (error set) at the first file that cannot be moved.
    bool Commit(QStringList &moved, QString &error);

    // Removes the staging folders in the folder whose export no longer runs; gives how many were removed.
    static int RemoveStale(const QString &targetFolder);

private:
    QString fTarget;
    QTemporaryDir fDir;
    // Held while the export runs, so that another export into the same folder leaves this one alone.
    std::unique_ptr<QLockFile> fLock;
};

// Builds the CSV file of the rows, named as the target, in the staging folder; raises EFCreateError naming the
// target when there is no staging folder or the file cannot be written.
void StageCsvFile(TExportStaging &staging, const QString &target, const TStringList &rows);
