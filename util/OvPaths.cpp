/*
 * Turns tag patterns into the program's folders and picks or creates files in them. The folder
 * functions build a pattern and hand it to PathDecode with CreateFolder; the three data folders
 * share DataFolder. RunWorkFolderTemplate and RemoveEndedRunWorkFolders are a pair: the clean-up
 * finds folders by the name the template lays down, so the two must change together.
 * LocateFileWith does the search for LocateFile, and UniqueFileNameIn the naming for
 * GetUniqueTempFileName.
 */
#include "util/OvPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{

QString DataFolder(const char *root, bool allVersions, const QString &subFolder)
{
    // Both values go in with one arg call, so the tags they bring are not searched for place
    // markers again. Root "%AppData%" with allVersions gives
    // "%AppData%/%CompanyName%/%ProductName%/All Versions/".
    const QString version = allVersions ? QStringLiteral("All Versions") : QStringLiteral("%ProductVersion%");
    return PathDecode(QStringLiteral("%1/%CompanyName%/%ProductName%/%2/").arg(QLatin1String(root), version) +
                          subFolder,
                      TPathOption::CreateFolder);
}

} // namespace

QString GetAppFolder()
{
    return PathDecode(QStringLiteral("%AppDir%/"), TPathOption::CreateFolder);
}

QString GetCommonAppDataFolder(bool allVersions, const QString &subFolder)
{
    return DataFolder("%CommonAppData%", allVersions, subFolder);
}

QString GetAppDataFolder(bool allVersions, const QString &subFolder)
{
    return DataFolder("%AppData%", allVersions, subFolder);
}

QString GetLocalAppDataFolder(bool allVersions, const QString &subFolder)
{
    return DataFolder("%LocalAppData%", allVersions, subFolder);
}

QString GetMyDocumentsFolder(bool unversioned, const QString &subFolder)
{
    const QString base = unversioned ? QStringLiteral("%MyDocuments%/%ProductName%/")
                                     : QStringLiteral("%MyDocuments%/%ProductName% %MajorVersion%/");
    return PathDecode(base + subFolder, TPathOption::CreateFolder);
}

QString GetTempFolder(const QString &subFolder)
{
    return PathDecode(QStringLiteral("%Temp%/") + subFolder, TPathOption::CreateFolder);
}

namespace
{
// "<application name>-<pid>"; a name that already carries the process id (a test run's) keeps it once.
QString RunPrefix()
{
    const QString name = QCoreApplication::applicationName();
    const QString pid = QString::number(QCoreApplication::applicationPid());
    return name.endsWith(QLatin1Char('-') + pid) ? name : name + QLatin1Char('-') + pid;
}
} // namespace

QString RunWorkFolderTemplate()
{
    return QDir::tempPath() + QLatin1Char('/') + RunPrefix() + QStringLiteral("-XXXXXX");
}

int RemoveEndedRunWorkFolders()
{
    // The name is escaped since it may hold characters with a meaning in a pattern. With the name
    // "App", "App-4711-aB3xYz" matches and captures 4711.
    const QRegularExpression left(
        QStringLiteral("^%1-(\\d+)-\\w{6}$").arg(QRegularExpression::escape(QCoreApplication::applicationName())));
    int removed = 0;
    const auto entries = QDir(QDir::tempPath()).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QRegularExpressionMatch m = left.match(entry.fileName());
        if (!m.hasMatch() || entry.isSymLink() || entry.ownerId() != ::getuid())
            continue;
        // Signal 0 delivers nothing and only tests whether the process exists. Zero is ruled out
        // first, as kill would take it for the caller's own process group; digits too long for a
        // qint64 also arrive as 0. errno has a meaning only once kill has failed.
        const qint64 pid = m.captured(1).toLongLong();
        // A process that still runs (or that this user may not signal) keeps what it has.
        if (pid <= 0 || pid == QCoreApplication::applicationPid() || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        if (QDir(entry.filePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

QString GetProductName()
{
    return TextDecode(QStringLiteral("%ProductName%"));
}

QString GetCompanyName()
{
    return TextDecode(QStringLiteral("%CompanyName%"));
}

QString GetFileVersion()
{
    return TextDecode(QStringLiteral("%FileVersion%"));
}

QString GetUrl()
{
    return TextDecode(QStringLiteral("%Url%"));
}

QString UniqueFileNameIn(const QString &folder, const QString &extension)
{
    for (;;) {
        // The upper limit is left out, so n fits eight hexadecimal digits: 255 becomes "000000FF".
        // toUpper acts on the digits alone, and folder must already end with "/".
        const quint32 n = QRandomGenerator::global()->bounded(2147483647u);
        const QString name = folder + QStringLiteral("%1").arg(n, 8, 16, QLatin1Char('0')).toUpper() + extension;
        const QByteArray encoded = QFile::encodeName(name);
        // O_EXCL makes the test for an existing file and its creation one step, also between
        // processes; a taken name fails with EEXIST and the loop draws another.
        const int fd = ::open(encoded.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Any other failure (a folder that could not be made) repeats with every name: the caller's own write
        // reports it.
        if (errno != EEXIST)
            return name;
    }
}

QString GetUniqueTempFileName(const QString &extension, const QString &subFolder)
{
    const QString folder =
        PathDecode(QStringLiteral("%LocalAppData%/%CompanyName%/%ProductName%/%ProductVersion%/") + subFolder + "/",
                   TPathOption::CreateFolder);
    return UniqueFileNameIn(folder, extension);
}

QString LocateFileWith(const TTagTable &table, const QStringList &fileNames, const QStringList &folders,
                       const IOvTagProcessPtr &process, int options)
{
    // The path for name j in folder i. A j past the list gives an empty string, so an empty
    // fileNames returns early below; an absolute name, or an i past the folders, is used without a
    // folder.
    auto candidate = [&](int i, int j, bool create) -> QString {
        if (j >= fileNames.size())
            return QString();
        const TPathOptions opts = create ? TPathOptions(TPathOption::CreateFolder) : TPathOptions();
        QString name = table.DecodeFile(fileNames.at(j), opts, process);
        if (!name.isEmpty() && i < folders.size() && !name.startsWith(QLatin1Char('/')))
            name = table.DecodePath(folders.at(i), opts, process) + name;
        return name;
    };
    auto isFile = [](const QString &name) { return !name.isEmpty() && QFileInfo(name).isFile(); };

    // The default place is where the file is written when it is missing, so its folder is made.
    const bool create = (options & (lfoCopyToDefault | lfoFirstWritable)) != 0;
    QString result = candidate(0, 0, create);
    if (result.isEmpty())
        return result;
    if (options & lfoFirstWritable) {
        // Each folder tried is created on the way. When none proves writable, the last one's
        // candidate stays as the default.
        for (int i = 0; i < folders.size(); ++i) {
            result = candidate(i, 0, true);
            if (IsFileWritable(result))
                break;
        }
    }
    if (!isFile(result)) {
        bool taken = false;
        // At least one pass is made, so that names can be tried without folders. All names are
        // tried in one folder before the next.
        for (int i = 0; i < std::max<qsizetype>(folders.size(), 1) && !taken; ++i) {
            for (int j = 0; j < fileNames.size() && !taken; ++j) {
                const QString found = candidate(i, j, false);
                if (!isFile(found) || found.compare(result, Qt::CaseInsensitive) == 0)
                    continue;
                // Set before the copy, so a failed copy ends the search too and result still names
                // the default place.
                taken = true;
                if (options & lfoCopyToDefault) {
                    // QFile::copy carries the source's permissions over, so a read-only original
                    // would leave a read-only copy.
                    if (QFile::copy(found, result))
                        SetFileReadOnly(result, false);
                } else {
                    result = found;
                }
            }
        }
    }
    if ((options & lfoEmptyWhenMissing) && !isFile(result))
        return QString();
    return result;
}

QString LocateFile(const QStringList &fileNames, const QStringList &folders, const IOvTagProcessPtr &process,
                   int options)
{
    return LocateFileWith(WorkingTagTable(), fileNames, folders, process, options);
}
