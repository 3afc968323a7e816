#include "bankui/ExportStaging.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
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
        std::error_code code;
        // A rename within one folder replaces the old file in a single step.
        std::filesystem::rename(std::filesystem::path(Path(name).toStdString()),
                                std::filesystem::path(target.toStdString()), code);
        if (code) {
            error = QString::fromStdString(code.message());
            return false;
        }
        moved << target;
    }
    return true;
}
