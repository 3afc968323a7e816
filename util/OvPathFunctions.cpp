/*
 * Turns %Tag% names in folder names, file names and texts into values and folders back into tags,
 * and holds the file helpers that go with this. The program's table is filled once by
 * WorkingTagTable, which asks ResolvePlatformTag for each row's value; decoding then runs Expand
 * and, for paths, FinishPath, while encoding runs Encode before FinishPath. The second half lists,
 * copies and deletes files and folders. New file content goes through TWholeFileWriter: Begin
 * makes a file beside the target, writeData fills it and Commit renames it over the target, so the
 * calls must come in that order.
 */
#include "util/OvPathFunctions.h"
#include "util/SysUtils.h"

#include "util/DateTime.h"
#include "util/Exceptions.h"
#include "util/StringList.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Shell folder ids of the table.
enum : std::int32_t {
    csidlPersonal = 5,
    csidlDesktopDirectory = 16,
    csidlTemplates = 21,
    csidlCommonDesktop = 25,
    csidlAppData = 26,
    csidlLocalAppData = 28,
    csidlCommonAppData = 35,
    csidlWindows = 36,
    csidlProgramFiles = 38,
    csidlMyPictures = 39,
    csidlProgramFilesCommon = 43,
    csidlCommonDocuments = 46
};

// A value that inserts its own tag would make the expansion run for ever.
constexpr int kMaxReplacements = 256;

// Takes off the first and last character, so "%Tmp%" gives "Tmp". The result serves both as an
// environment variable name and as a key into the version information.
QString TagKey(const QString &tag)
{
    return tag.mid(1, tag.size() - 2);
}

// A lone "/" is kept, since the root without its slash would be an empty path; "/a//" becomes
// "/a".
QString WithoutTrailingSlash(QString s)
{
    while (s.size() > 1 && s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

// Empty parts do not count: "/home/u/" has two components, "/tmp" one and "/" none. Encode relies
// on this to reject short folders.
int ComponentCount(const QString &path)
{
    return int(path.split(QLatin1Char('/'), Qt::SkipEmptyParts).size());
}

QString CommonAppDataFolder()
{
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share/:/usr/share/");
    for (const QString &dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QFileInfo info(dir);
        if (info.isAbsolute() && info.isDir() && info.isWritable())
            return WithoutTrailingSlash(QDir::cleanPath(dir));
    }
    // This is the same folder that csidlLocalAppData gives. When both tags share it, Encode writes
    // %LocalAppData%, whose row comes first.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString ShellFolder(std::int32_t id)
{
    switch (id) {
    case csidlPersonal:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case csidlDesktopDirectory:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case csidlMyPictures:
        return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    case csidlLocalAppData:
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    case csidlAppData:
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    case csidlCommonAppData:
        return CommonAppDataFolder();
    // The empty value makes Encode pass over the row, while Expand still finds the tag by its name
    // and puts nothing in its place.
    default:
        // No counterpart here (common desktop and documents, templates, program files, the Windows folder).
        return QString();
    }
}

QString ProgramFile()
{
    // applicationFilePath needs the application object, so a call made before it exists follows
    // the process's own link in /proc instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString UserName()
{
    QString name = qEnvironmentVariable("USER");
    if (!name.isEmpty())
        return name;
    // getpwuid may return null without setting errno when there is simply no entry, so clearing it
    // keeps an older, unrelated error out of the message below.
    errno = 0;
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    throw Exception(QStringLiteral("The user name cannot be read: %1").arg(QString::fromLocal8Bit(strerror(errno))));
}

void MakeFolder(const QString &folder)
{
    if (!folder.isEmpty())
        QDir().mkpath(folder);
}

bool RemoveEntry(const QFileInfo &entry)
{
    // A link to a folder is removed as a link; descending into it would delete the contents of the
    // folder it points at.
    if (entry.isDir() && !entry.isSymLink())
        return DeleteDirectory(entry.absoluteFilePath());
    QFile file(entry.absoluteFilePath());
    // Changing permissions follows a link and would alter the file behind it, so links skip this
    // step.
    if (!entry.isSymLink())
        SetFileReadOnly(entry.absoluteFilePath(), false);
    return file.remove();
}

bool CopyFileKeepingTime(const QString &source, const QString &target)
{
    // QFile::copy refuses to overwrite, so an existing target has to go first.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    if (!QFile::copy(source, target))
        return false;
    QFile copy(target);
    const QDateTime modified = QFileInfo(source).lastModified();
    // The time can be set only on an open file. If the copy cannot be opened for writing, it keeps
    // its new time and the function still reports success, because the content has arrived.
    if (copy.open(QIODevice::ReadWrite))
        copy.setFileTime(modified, QFileDevice::FileModificationTime);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Tag table

const std::vector<TPathReplacementDefinition> &TTagTable::Definitions()
{
    static const std::vector<TPathReplacementDefinition> rows = [] {
        struct Row {
            const char *name;
            std::int32_t id;
        };
        // The order matters to Encode, which takes the first row that fits: %MyPictures% stands
        // before %MyDocuments%, so a pictures folder inside the documents folder gets the narrower
        // tag. Ids from 0 up go to ShellFolder, negative ones to the switch in ResolvePlatformTag.
        static const Row table[] = {
            {"%AppDir%", -3},
            {"%Temp%", -8},
            {"%Tmp%", -1},
            {"%Desktop%", 16},
            {"%CommonDesktop%", 25},
            {"%MyPictures%", 39},
            {"%MyTemplates%", 21},
            {"%MyDocuments%", 5},
            {"%CommonDocuments%", 46},
            {"%LocalAppData%", 28},
            {"%AppData%", 26},
            {"%CommonAppData%", 35},
            {"%CommonProgramFiles%", 43},
            {"%ProgramFiles%", 38},
            {"%SystemRoot%", 36},
            {"%SystemDrive%", -1},
            {"%AppName%", -4},
            {"%FileDate%", -9},
            {"%UserName%", -5},
            {"%MajorVersion%", -6},
            {"%MinorVersion%", -7},
            {"%CompanyName%", -2},
            {"%FileDescription%", -2},
            {"%FileVersion%", -2},
            {"%InternalName%", -2},
            {"%LegalCopyright%", -2},
            {"%LegalTrademarks%", -2},
            {"%OriginalFilename%", -2},
            {"%ProductName%", -2},
            {"%ProductVersion%", -2},
            {"%Url%", -2},
            {"%Email%", -2},
            {"%Comments%", -2},
        };
        std::vector<TPathReplacementDefinition> out;
        int n = 0;
        for (const Row &r : table) {
            TPathReplacementDefinition d;
            d.Id = r.id;
            d.Name = QString::fromLatin1(r.name);
            d.Version = wvWin2000;
            // Rows 1 to 16, %AppDir% to %SystemDrive%, may be used for encoding; from the 17th,
            // %AppName%, they hold names, dates and versions that must not replace parts of a
            // path. A row inserted among the first 16 means changing this number too.
            d.SkipEncode = ++n > 16;
            out.push_back(d);
        }
        return out;
    }();
    return rows;
}

void TTagTable::Build(TWinVersion running, const TResolver &resolve, TDebugLog *log)
{
    if (fBuilt)
        return;
    // Set before the first value is resolved, so if the resolver raises, the rows not yet reached
    // stay blank and a later call does not try again.
    fBuilt = true;
    const auto &definitions = Definitions();
    // Each row starts blank and is filled in place. A row skipped for its system version keeps an
    // empty name, which Expand and Encode both test for.
    fRows.assign(definitions.size(), TPathReplacementDefinition());
    for (size_t i = 0; i < definitions.size(); ++i) {
        if (running < definitions[i].Version)
            continue;
        TPathReplacementDefinition row = definitions[i];
        row.Value = resolve(row);
        fRows[i] = row;
        if (log)
            log->Write(QStringLiteral("Environment"), row.Name, row.Value);
    }
}

// Scans for pairs of "%" from p onwards. In "50% of %AppName%" the first candidate is "% of %",
// which matches no row, so p moves to 3; the next candidate is then "%AppName%", which is
// replaced.
QString TTagTable::Expand(const QString &source, TPathOptions options, const IOvTagProcessPtr &process) const
{
    QString text = source;
    qsizetype p = 0;
    int replacements = 0;
    for (;;) {
        const qsizetype first = text.indexOf(QLatin1Char('%'), p);
        if (first < 0)
            break;
        const qsizetype second = text.indexOf(QLatin1Char('%'), first + 1);
        if (second < 0)
            break;
        const QStringView candidate = QStringView(text).mid(first, second - first + 1);
        const TPathReplacementDefinition *match = nullptr;
        // Once the limit is reached no row is matched any more, so the remaining tags stay in the
        // text and p moves past them.
        if (replacements < kMaxReplacements)
            for (const auto &row : fRows)
                if (!row.Name.isEmpty() && candidate.compare(row.Name, Qt::CaseInsensitive) == 0) {
                    match = &row;
                    break;
                }
        if (match) {
            // Works on a copy, so whatever the processor does to the value leaves the table row as
            // it was for the next expansion.
            QString value = match->Value;
            if (process)
                process->Process(*match, value);
            text.replace(first, second - first + 1, value);
            ++replacements;
            // p stays: tags inside the inserted value are expanded in turn.
            continue;
        }
        // Reached only when no row matched, so the table wins over an environment variable of the
        // same name. An unset or empty variable leaves the text between the signs as it stands.
        if (options.testFlag(TPathOption::UseEnvironment)) {
            const QString value =
                qEnvironmentVariable(candidate.mid(1, candidate.size() - 2).toString().toLocal8Bit().constData());
            if (!value.isEmpty())
                text.replace(first, second - first + 1, value);
        }
        // Steps past the opening "%" alone, not the closing one, because that one may open the
        // next tag.
        p = first + 1;
    }
    return text;
}

// With %MyDocuments% standing for "/home/u/Documents", the path "/home/u/Documents/a" becomes
// "%MyDocuments%/a". The result then starts with "%", so later rows with absolute values no longer
// fit.
QString TTagTable::Encode(const QString &source) const
{
    QString path = source;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const auto &row : fRows) {
        if (row.SkipEncode || row.Value.isEmpty() || row.Name.isEmpty())
            continue;
        QString value = row.Value;
        value.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // %AppDir% carries a trailing slash in the table. Dropping it lets "/opt/app/data" become
        // "%AppDir%/data"; decoding that gives "/opt/app//data", which FinishPath collapses again.
        value = WithoutTrailingSlash(value);
        // "/tmp" or "/" would turn unrelated parts of every path into tags.
        if (ComponentCount(value) < 2)
            continue;
        // The slash after the value keeps the match on whole components: "/home/u/Doc" must not
        // claim "/home/u/Documents".
        if (path == value || path.startsWith(value + QLatin1Char('/')))
            path = row.Name + path.mid(value.size());
    }
    return path;
}

QString TTagTable::DecodePath(const QString &text, TPathOptions options, const IOvTagProcessPtr &process) const
{
    return FinishPath(Expand(text, options, process), true, options);
}

QString TTagTable::DecodeFile(const QString &text, TPathOptions options, const IOvTagProcessPtr &process) const
{
    return FinishPath(Expand(text, options, process), false, options);
}

QString TTagTable::DecodeText(const QString &text, const IOvTagProcessPtr &process) const
{
    // Free text skips FinishPath, as its slashes, backslashes and blanks are content, and passes
    // no options, so environment variables are not looked up.
    return Expand(text, {}, process);
}

QString TTagTable::EncodePath(const QString &path, TPathOptions options) const
{
    // FinishPath sees the encoded text. With CreateFolder it therefore makes a folder only if the
    // path is still absolute, which a path that now begins with a tag is not.
    return FinishPath(Encode(path), true, options);
}

QString ResolvePlatformTag(const TPathReplacementDefinition &d, const TOvVersionInfo &versionInfo, TDebugLog *log)
{
    if (d.Id >= 0) {
        const QString folder = WithoutTrailingSlash(ShellFolder(d.Id));
        if (folder.isEmpty() && log)
            log->Write(QStringLiteral("Invalid pidl: "), QString::number(d.Id), QString());
        return folder;
    }
    switch (d.Id) {
    case -1:
        return qEnvironmentVariable(TagKey(d.Name).toLocal8Bit().constData());
    case -2:
        return versionInfo.GetValue(TagKey(d.Name));
    case -3: {
        const QString dir = QFileInfo(ProgramFile()).absolutePath();
        // The value ends in exactly one slash, even for a program in the root folder, so
        // "%AppDir%data" and "%AppDir%/data" lead to the same place once finished.
        return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    }
    case -4:
        // Cuts only the last extension: "tool.v2.bin" gives "tool.v2".
        return QFileInfo(ProgramFile()).completeBaseName();
    case -5:
        return UserName();
    case -6:
        return GetVersionField(versionInfo.ProductVersion(), 0, true);
    case -7:
        return GetVersionField(versionInfo.ProductVersion(), 1, true);
    case -8:
        return WithoutTrailingSlash(QDir::tempPath());
    case -9: {
        const QFileInfo info(ProgramFile());
        if (!info.exists())
            return QString();
        return FormatDateTime(QStringLiteral("c"), QDateTimeToDateTime(info.lastModified()));
    }
    default:
        return QString();
    }
}

// The table and its version information live until the program ends, so the returned reference
// stays valid. Build fills the table after the static initialisation, so the first call should be
// over before several threads use it.
const TTagTable &WorkingTagTable()
{
    static TTagTable table;
    static std::unique_ptr<TOvVersionInfo> versionInfo;
    if (!table.IsBuilt()) {
        versionInfo = std::make_unique<TOvVersionInfo>();
        TDebugLog *log = DebugMode() ? &ProgramDebugLog() : nullptr;
        const TOvVersionInfo &info = *versionInfo;
        table.Build(
            GetWinVersion(),
            [&info, log](const TPathReplacementDefinition &d) { return ResolvePlatformTag(d, info, log); }, log);
    }
    return table;
}

// ---------------------------------------------------------------------------------------------------------------
// Finishing and the public expansions

QString FinishPath(const QString &source, bool folder, TPathOptions options)
{
    // Blanks typed after a name must not become a folder "name  /": they go before the separator is added.
    QString text = Trim(source);
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder) {
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('/')))
            text += QLatin1Char('/');
    } else if (text.endsWith(QLatin1Char('/'))) {
        // For a file "name /" this leaves "name ", which is why the text is trimmed a second time
        // below.
        text.chop(1);
    }
    text = Trim(text);
    // A leading "//" is no network share here, so every run collapses.
    QString collapsed;
    collapsed.reserve(text.size());
    for (QChar c : std::as_const(text))
        if (c != QLatin1Char('/') || !collapsed.endsWith(QLatin1Char('/')))
            collapsed += c;
    // A relative path, or one that still starts with an unexpanded tag, creates nothing; otherwise
    // folders would appear under the current directory. For the file "/a/b.txt" the folder made is
    // "/a/".
    if (options.testFlag(TPathOption::CreateFolder) && collapsed.startsWith(QLatin1Char('/'))) {
        if (folder)
            MakeFolder(collapsed);
        else
            MakeFolder(collapsed.left(collapsed.lastIndexOf(QLatin1Char('/')) + 1));
    }
    return collapsed;
}

QString PathDecode(const QString &text, TPathOptions options, const IOvTagProcessPtr &process)
{
    const QString result = WorkingTagTable().DecodePath(text, options, process);
    if (DebugMode())
        WriteDebugLog(QStringLiteral("PathDecode"), text, result);
    return result;
}

QString FileDecode(const QString &text, TPathOptions options, const IOvTagProcessPtr &process)
{
    const QString result = WorkingTagTable().DecodeFile(text, options, process);
    if (DebugMode())
        WriteDebugLog(QStringLiteral("FileDecode"), text, result);
    return result;
}

QString TextDecode(const QString &text, const IOvTagProcessPtr &process)
{
    const QString result = WorkingTagTable().DecodeText(text, process);
    if (DebugMode())
        WriteDebugLog(QStringLiteral("TextDecode"), text, result);
    return result;
}

QString PathEncode(const QString &path, TPathOptions options)
{
    const QString result = WorkingTagTable().EncodePath(path, options);
    if (DebugMode())
        WriteDebugLog(QStringLiteral("PathEncode"), path, result);
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// Names and files

QString CleanFileName(const QString &text, int characterSet, bool removeBlanks)
{
    static const QString sets[] = {
        QStringLiteral("/*?\"<>|\\:"),
        // A whole path: "/" parts its folders, and every other character is one a name here may hold.
        QString(),
        QStringLiteral("'"),
        QStringLiteral("!\"#'*+-/:;<>?\\^`|~"),
        QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"),
    };
    const QString empty;
    // A number outside 0 to 4 selects no set, so just control characters go, and blanks when
    // asked.
    const QString &set = characterSet >= 0 && characterSet < 5 ? sets[characterSet] : empty;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 32 || set.contains(c) || (removeBlanks && c == QLatin1Char(' ')))
            continue;
        out += c;
    }
    return out;
}

bool IsValidPath(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    // Lengths are counted in encoded bytes, not characters. PATH_MAX includes the terminating NUL,
    // so a path of exactly that size is already too long, whereas NAME_MAX below does not include
    // it and may be reached.
    if (bytes.contains('\0') || bytes.size() >= PATH_MAX)
        return false;
    for (const QByteArray &part : bytes.split('/'))
        if (part.size() > NAME_MAX)
            return false;
    return true;
}

bool IsFileWritable(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(fileName);
    const QFileInfo info(fileName);
    if (info.exists())
        return !info.isDir() && ::access(name.constData(), W_OK) == 0;
    // O_EXCL makes the call fail if something of that name has appeared since the test above, so
    // the unlink below removes the file made here and not someone else's.
    const int fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(name.constData());
    return true;
}

bool CopyFolder(const QString &source, const QString &target)
{
    const QDir from(source);
    if (!from.exists() || !QDir().mkpath(target))
        return false;
    bool ok = true;
    const auto files = from.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    // The copy stands before "&& ok", so the remaining files are still copied after one has
    // failed.
    for (const QFileInfo &file : files)
        ok = CopyFileKeepingTime(file.absoluteFilePath(), CombinePath(target, file.fileName())) && ok;
    return ok;
}

bool CopyFolderTree(const QString &source, const QString &target, const TCopyFolderTreeCallback &callback)
{
    const QDir from(source);
    if (!from.exists())
        return false;
    bool ok = true;
    const auto entries =
        from.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString to = CombinePath(target, entry.fileName());
        if (entry.isDir() && !entry.isSymLink()) {
            CopyFolderTree(entry.absoluteFilePath() + QLatin1Char('/'), to + QLatin1Char('/'));
            continue;
        }
        const QFileInfo existing(to);
        bool copy = !existing.exists();
        // The callback finds the default decision in copy and may turn it round either way. The
        // pointer it receives refers to a local object, so it must not be kept after the call.
        if (callback)
            callback(entry, existing.exists() ? &existing : nullptr, copy);
        if (copy) {
            // The folder is made when a file is about to go into it, so a source folder without
            // files to copy leaves no empty folder in the target.
            QDir().mkpath(target);
            if (!CopyFileKeepingTime(entry.absoluteFilePath(), to))
                ok = false;
        }
    }
    return ok;
}

QString CombinePath(const QString &first, const QString &second)
{
    // Both empty cases must leave first, because back() and front() need at least one character.
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    auto isSep = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
    QString a = first, b = second;
    // One separator is taken from each side of the joint, so "a/" and "/b" give "a/b". A second
    // part starting with "/" is thus placed below the first and does not replace it.
    if (isSep(a.back()))
        a.chop(1);
    if (isSep(b.front()))
        b.remove(0, 1);
    return a + QLatin1Char('/') + b;
}

std::unique_ptr<TStringList> ListSubFolders(const QString &folder, bool fullPaths)
{
    auto list = std::make_unique<TStringList>();
    const auto entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &e : entries)
        list->Add(fullPaths ? CombinePath(folder, e.fileName()) : e.fileName());
    return list;
}

std::unique_ptr<TStringList> ListFiles(const QString &folder, bool fullPaths, const QString &mask)
{
    auto list = std::make_unique<TStringList>();
    // As a plain pattern "*.*" demands a dot and would miss a name such as "README".
    const QString filter = mask.isEmpty() || mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    const auto entries =
        QDir(folder).entryInfoList(QStringList{filter}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo &e : entries)
        list->Add(fullPaths ? CombinePath(folder, e.fileName()) : e.fileName());
    return list;
}

bool SetFileReadOnly(const QString &fileName, bool readOnly)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return false;
    QFile::Permissions perms = info.permissions();
    // Qt reports the owner's right under both Owner and User flags, so both are cleared or set
    // together. Mode 0666 becomes 0444 when made read-only and 0644 when made writable again:
    // group and others do not get their right back.
    const QFile::Permissions write = QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
    if (readOnly)
        perms &= ~write;
    else
        perms |= QFile::WriteOwner | QFile::WriteUser;
    return QFile::setPermissions(fileName, perms);
}

bool EmptyDirectory(const QString &folder)
{
    const QDir dir(folder);
    // The test for an empty name matters, because QDir takes an empty path as the current
    // directory, which would then be emptied.
    if (folder.isEmpty() || !dir.exists())
        return false;
    bool ok = true;
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Removal goes on after a failure, so as much as possible is deleted. Sub-folders come back
    // here through RemoveEntry and DeleteDirectory.
    for (const QFileInfo &entry : entries)
        ok = RemoveEntry(entry) && ok;
    return ok;
}

bool DeleteDirectory(const QString &folder)
{
    if (!EmptyDirectory(folder))
        return false;
    // rmdir takes only an empty folder, hence the emptying first; if any entry stayed, the folder
    // stays too.
    return QDir().rmdir(folder);
}

bool CreatePrivateFile(const QString &fileName)
{
    // The narrow mode is given at creation, so there is no moment at which others could open the
    // file.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool MoveFileIntoPlace(const QString &finished, const QString &target, QString *reason)
{
    if (::rename(QFile::encodeName(finished).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    if (reason)
        *reason = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

QString CreateFileBeside(const QString &target, const QString &suffix, bool ownerOnly, QString *reason)
{
    const QFileInfo info(target);
    for (int attempt = 0;; ++attempt) {
        // For "/data/a.ini" this gives a name like "/data/.a.ini.0012ab34" plus the suffix.
        // Staying in the target's folder keeps both names in one file system, as the later rename
        // requires.
        const QString name =
            info.absolutePath() + QStringLiteral("/.") + info.fileName() +
            QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')) + suffix;
        const int fd = ::open(QFile::encodeName(name).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC,
                              ownerOnly ? 0600 : 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // A name already taken gets a new random part, at most 22 tries in all; any other error
        // ends the search at once.
        if (errno != EEXIST || attempt > 20) {
            if (reason)
                *reason = QString::fromLocal8Bit(std::strerror(errno));
            return QString();
        }
    }
}

bool WriteWholeFile(const QString &fileName, const QByteArray &bytes, QString *reason)
{
    TWholeFileWriter file(fileName);
    // The order of the chain is the protocol of the writer: a failed step skips the rest, and the
    // writer's destructor removes what is left of the file beside the target.
    const bool written = file.Begin() && file.write(bytes) == bytes.size() && file.Commit();
    if (!written && reason)
        *reason = file.Reason();
    return written;
}

TWholeFileWriter::TWholeFileWriter(const QString &fileName) : fFileName(fileName) {}

TWholeFileWriter::~TWholeFileWriter()
{
    // After a successful Commit both fields are cleared and nothing happens here. The 0 leaves
    // fReason untouched.
    if (fFd >= 0 || !fTemp.isEmpty())
        Abandon(0);
}

bool TWholeFileWriter::Begin()
{
    const QByteArray targetName = QFile::encodeName(fFileName);
    struct stat existing {
    };
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    // A new file gets what the user's umask leaves; a replaced one keeps its permissions.
    fTemp = CreateFileBeside(fFileName, QString(), exists, &fReason);
    if (fTemp.isEmpty())
        return false;
    fFd = ::open(QFile::encodeName(fTemp).constData(), O_WRONLY | O_CLOEXEC);
    // The mask keeps the permission bits and drops the file type: 0100640 becomes 0640.
    if (fFd < 0 || (exists && ::fchmod(fFd, existing.st_mode & 07777) != 0)) {
        Abandon(errno);
        return false;
    }
    return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

// Written with the system calls themselves: the buffered file classes take a short write on a full disk for
// success and commit the truncated file.
qint64 TWholeFileWriter::writeData(const char *data, qint64 size)
{
    // Abandon sets the descriptor to -1, so after one failed write all further ones fail here and
    // Commit refuses as well.
    if (fFd < 0)
        return -1;
    for (qint64 done = 0; done < size;) {
        // The system may take fewer bytes than offered: of 10000 it might accept 4096, and the
        // next round then offers the other 5904.
        const ssize_t n = ::write(fFd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A result of 0 sets no errno, so EIO stands in for the reason.
            Abandon(n < 0 ? errno : EIO);
            return -1;
        }
        done += n;
    }
    return size;
}

bool TWholeFileWriter::Commit()
{
    if (isOpen())
        close();
    if (fFd < 0) {
        // A failed write has already stored its reason, which is kept. Without one, as when Begin
        // was not called or Commit is called twice, the bad-descriptor text is used.
        if (fReason.isEmpty())
            fReason = QString::fromLocal8Bit(std::strerror(EBADF));
        return false;
    }
    // Some file systems report a full disk only when the file is closed.
    const int closed = ::close(fFd);
    // Cleared before the result is examined, as the descriptor must not be closed a second time by
    // Abandon: its number may already belong to another file.
    fFd = -1;
    if (closed != 0 || ::rename(QFile::encodeName(fTemp).constData(), QFile::encodeName(fFileName).constData()) != 0) {
        Abandon(errno);
        return false;
    }
    fTemp.clear();
    return true;
}

// The error comes by value, so the caller's errno is saved before close and unlink here can
// overwrite it.
void TWholeFileWriter::Abandon(int error)
{
    if (fFd >= 0)
        ::close(fFd);
    fFd = -1;
    if (!fTemp.isEmpty())
        ::unlink(QFile::encodeName(fTemp).constData());
    fTemp.clear();
    if (error != 0)
        fReason = QString::fromLocal8Bit(std::strerror(error));
}

void SaveWholeFile(const QString &fileName, const QByteArray &bytes, const QString &shownName)
{
    SaveWholeFile(
        fileName, [&bytes](QIODevice &file) { return file.write(bytes) == bytes.size(); }, shownName);
}

void SaveWholeFile(const QString &fileName, const std::function<bool(QIODevice &)> &write, const QString &shownName)
{
    TWholeFileWriter file(fileName);
    // A callback may return false although no write failed; the reason is then empty and the EIO
    // text fills the message. The throw destroys the writer, which removes its file and leaves the
    // target as it was.
    if (!file.Begin() || !write(file) || !file.Commit())
        throw EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2")
                .arg(shownName.isEmpty() ? fileName : shownName,
                     file.Reason().isEmpty() ? QString::fromLocal8Bit(std::strerror(EIO)) : file.Reason()));
}
