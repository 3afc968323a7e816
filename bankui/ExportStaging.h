#pragma once
// A folder beside an export's target in which its files are built, so that a failed or cancelled export never
// leaves half a file, or an old file half overwritten, where the user looks. An export of several files is whole
// or nothing: every file is built here first, and Commit moves them all into the target folder, or, when one of
// them cannot be moved, puts back every file it had already replaced or removed. Whatever is left is removed with
// the staging folder.
#include <QLockFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TStringList;
class TQuestionStyleList;
struct TWorkOutcome;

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
    // A file in the target folder that an earlier export of the same name left and this one does not write: it
    // goes at Commit, with the rest, and comes back if the commit fails.
    void Retire(const QString &target);
    // Moves the staged files into the target folder, replacing files of the same name, removes the retired ones,
    // and gives the final paths of the files moved. False when any of it cannot be done: the target folder is
    // then as it was before, and error says "Cannot create file "<file>". <reason>" for the file that failed.
    bool Commit(QStringList &moved, QString &error);

    // Removes the staging folders in the folder whose export no longer runs; gives how many were removed.
    static int RemoveStale(const QString &targetFolder);

private:
    QString fTarget;
    QTemporaryDir fDir;
    QStringList fRetired;
    // Held while the export runs, so that another export into the same folder leaves this one alone.
    std::unique_ptr<QLockFile> fLock;
};

// Builds the CSV file of the rows, named as the target, in the staging folder; raises EFCreateError naming the
// target when there is no staging folder or the file cannot be written.
void StageCsvFile(TExportStaging &staging, const QString &target, const TStringList &rows);

// Writes the lists' CSV files (one per style, or the chosen file alone when one style has rows) whole or not at
// all, and removes the files of other styles that an earlier export of the same name left. Gives the files
// written; empty when nothing was, with a note (failText + the file, and the reason) in the outcome for each file
// that failed.
QStringList WriteStyleFiles(const TQuestionStyleList &lists, const QString &fileName, const QString &failText,
                            TWorkOutcome &outcome);
