#include "bankui/ExportStaging.h"
#include "util/OvPathFunctions.h"

#include <QDir>
#include <QFileInfo>

#include <system_error>

TExportStaging::TExportStaging(const QString &targetFolder)
    : fTarget(QDir::cleanPath(QFileInfo(targetFolder).absoluteFilePath())),
      fDir(fTarget + QStringLiteral("/.export-XXXXXX"))
{
}

QString TExportStaging::Path(const QString &fileName) const
{
    return fDir.filePath(fileName);
}

bool TExportStaging::Commit(QStringList &moved, QString &error)
{
    const QStringList files = QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : files) {
        const QString target = fTarget + QLatin1Char('/') + name;
        if (!MoveFileIntoPlace(Path(name), target, &error))
            return false;
        moved << target;
    }
    return true;
}
