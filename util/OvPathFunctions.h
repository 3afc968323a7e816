#pragma once
// %Tag% expansion of folder names, file names and free texts, the reverse for folders stored in settings,
// file-name cleaning, path and file tests, folder copies and the other file helpers.
//
// Folders are written with "/" and keep a trailing "/" where a folder is meant. Backslashes in names read from
// older files are taken as separators. Shell folders map to their XDG equivalents: %CommonAppData% the first
// writable entry of $XDG_DATA_DIRS (else the per-user data folder), %AppData% $XDG_CONFIG_HOME, %LocalAppData%
// $XDG_DATA_HOME, %MyDocuments% the XDG documents folder, %Temp% the system's temporary folder, %AppDir% the
// program's folder. Windows folders with no counterpart here have empty values, so they never match.
#include "util/DebugLog.h"
#include "util/TagProcess.h"

#include <QFileInfo>
#include <QFlags>
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TStringList;

enum class TPathOption { CreateFolder = 1, UseEnvironment = 2 };
Q_DECLARE_FLAGS(TPathOptions, TPathOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPathOptions)

// The table of tags. The program has one (WorkingTagTable), built on first use; tests build their own.
class TTagTable
{
public:
    // Gives the value of one definition; may raise, which stops the build where it is.
    using TResolver = std::function<QString(const TPathReplacementDefinition &)>;

    // The 33 rows, in the order PathEncode tries them.
    static const std::vector<TPathReplacementDefinition> &Definitions();

    // Rows whose minimum system is above the running one stay empty and never match. With a log, each resolved
    // row is logged as "Environment" (tag, value).
    void Build(TWinVersion running, const TResolver &resolve, TDebugLog *log = nullptr);
    bool IsBuilt() const { return fBuilt; }
    const std::vector<TPathReplacementDefinition> &Rows() const { return fRows; }

    // The expansion core, without finishing.
    QString Expand(const QString &text, TPathOptions options, const IOvTagProcessPtr &process) const;
    // Folder values back to their tags: only a value of two components or more, and only where it makes up the
    // leading components of the path.
    QString Encode(const QString &path) const;

    QString DecodePath(const QString &text, TPathOptions options = {}, const IOvTagProcessPtr &process = nullptr) const;
    QString DecodeFile(const QString &text, TPathOptions options = {}, const IOvTagProcessPtr &process = nullptr) const;
    QString DecodeText(const QString &text, const IOvTagProcessPtr &process = nullptr) const;
    QString EncodePath(const QString &path, TPathOptions options = {}) const;

private:
    std::vector<TPathReplacementDefinition> fRows;
    bool fBuilt = false;
};

// The value of one definition on this system, the version strings coming from versionInfo. A shell folder that
// has no value here is logged as "Invalid pidl: " when log is given.
QString ResolvePlatformTag(const TPathReplacementDefinition &definition, const TOvVersionInfo &versionInfo,
                           TDebugLog *log = nullptr);

// The program's table, built on first use from this system and the program's version information.
const TTagTable &WorkingTagTable();

// Folder: a trailing "/" is added when the text is not empty; file: one trailing separator is removed. Then
// blanks and control characters are trimmed and runs of separators collapse. With CreateFolder an absolute
// folder (a file's folder) is created with its parents; failures are ignored.
QString FinishPath(const QString &text, bool folder, TPathOptions options = {});

QString PathDecode(const QString &text, TPathOptions options = {}, const IOvTagProcessPtr &process = nullptr);
QString FileDecode(const QString &text, TPathOptions options = {}, const IOvTagProcessPtr &process = nullptr);
QString TextDecode(const QString &text, const IOvTagProcessPtr &process = nullptr);
QString PathEncode(const QString &path, TPathOptions options = {});

// Set 0 a bare file name (loses "/" and the characters other systems refuse), 1 a path (keeps its folders and
// every character a POSIX name may hold), 2 the apostrophe, 3 eighteen punctuation characters, 4 all ASCII
// punctuation. Characters below 32 always go, blanks when asked.
QString CleanFileName(const QString &text, int characterSet, bool removeBlanks);
// Every part of the path is a name this system accepts (no NUL, at most 255 bytes, the whole within PATH_MAX).
bool IsValidPath(const QString &path);
// Whether the file can be written: an existing file by its permissions (nothing is changed), a missing one by
// creating it in its folder and removing it again.
bool IsFileWritable(const QString &fileName);

// The files (not the sub-folders) of source copied into target, which is created; existing files are replaced.
bool CopyFolder(const QString &source, const QString &target);
// Called for each file: the source, the existing target (nullptr when missing) and the copy decision.
using TCopyFolderTreeCallback = std::function<void(const QFileInfo &source, const QFileInfo *target, bool &copy)>;
// Copies a folder tree file by file, keeping modification times. A file is copied when its target is missing,
// unless the callback decides otherwise. True when every copy of the top level succeeded.
bool CopyFolderTree(const QString &source, const QString &target, const TCopyFolderTreeCallback &callback = nullptr);

QString CombinePath(const QString &first, const QString &second);
std::unique_ptr<TStringList> ListSubFolders(const QString &folder, bool fullPaths);
// Mask as on the command line ("*.txt"); "*.*" means every file; matching ignores case.
std::unique_ptr<TStringList> ListFiles(const QString &folder, bool fullPaths,
                                       const QString &mask = QStringLiteral("*"));
// Read-only: no one may write; not read-only: the owner may write. Other permissions are kept.
bool SetFileReadOnly(const QString &fileName, bool readOnly);
// Deletes the folder's files and sub-folders (links themselves, never what they point at); false when the
// folder is missing or anything could not be deleted.
bool EmptyDirectory(const QString &folder);
// Makes an empty file that only its owner may read and write, for files that will hold password hashes (a
// database, its backups). False when the file exists already or cannot be made.
bool CreatePrivateFile(const QString &fileName);
// Moves a finished file over its target in one step (a rename within one file system): the target is either the
// old file or the new one, never missing. False, with the reason, when it cannot be done; the old file then stays.
bool MoveFileIntoPlace(const QString &finished, const QString &target, QString *reason = nullptr);
// Makes a new, empty, hidden file beside the target ("." + its name + a random part + suffix) and gives its path:
// readable by its owner only when asked, else with what the user's umask leaves. Empty, with the reason, when it
// cannot be made.
QString CreateFileBeside(const QString &target, const QString &suffix, bool ownerOnly, QString *reason = nullptr);
// Gives the file the bytes as its whole new content. They are written beside it and renamed over it only once the
// write, the flush and the close have all succeeded, so a full disk or a crash leaves the old file as it was and no
// partial file behind. A new file follows the user's umask; an existing one keeps its permissions. False, with the
// reason, when anything failed.
bool WriteWholeFile(const QString &fileName, const QByteArray &bytes, QString *reason = nullptr);
// A whole file written in pieces, for content too large to hold at once: what is written goes into the file beside
// the target that WriteWholeFile uses, which Commit moves into place; until then, and when anything fails or the
// writer goes without Commit, the target stays as it was and the file beside it is removed.
class TWholeFileWriter : public QIODevice
{
public:
    explicit TWholeFileWriter(const QString &fileName);
    ~TWholeFileWriter() override;
    // Makes the file beside the target and opens this device for writing; false, with Reason, when it cannot.
    bool Begin();
    // Closes the file and moves it over the target; false, with Reason, when a write or this failed.
    bool Commit();
    const QString &Reason() const { return fReason; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    QString fFileName;
    QString fTemp;
    int fFd = -1;
    QString fReason;
    void Abandon(int error);
};
// The same, raising EFCreateError "Cannot create file "<name>". <reason>" on failure; the name is shownName when
// the file is built somewhere else than where the user will find it.
void SaveWholeFile(const QString &fileName, const QByteArray &bytes, const QString &shownName = QString());
// The same for content written in pieces: `write` writes it to the device (a TWholeFileWriter) and says whether it
// could make all of it.
void SaveWholeFile(const QString &fileName, const std::function<bool(QIODevice &)> &write,
                   const QString &shownName = QString());
bool DeleteDirectory(const QString &folder);
