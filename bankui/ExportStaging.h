#pragma once
// A folder beside an export's target in which its files are built, so that a failed or cancelled export never
// leaves half a file, or an old file half overwritten, where the user looks. Commit moves every staged file into
// the target folder in one rename each; whatever is left is removed with the staging folder.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TExportStaging
{
public:
    explicit TExportStaging(const QString &targetFolder);

    // False when the staging folder could not be made (a missing or read-only target folder).
    bool IsValid() const { return fDir.isValid(); }
    const QString &TargetFolder() const { return fTarget; }
    // Where a file of that name is built.
    QString Path(const QString &fileName) const;
    // Moves the staged files into the target folder, replacing files of the same name, and gives their final
    // paths; false (error set) at the first file that cannot be moved.
    bool Commit(QStringList &moved, QString &error);

private:
    QString fTarget;
    QTemporaryDir fDir;
};
