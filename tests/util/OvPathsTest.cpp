/*
 * Checks where the application's folders lie under the XDG rules and how the file routines find,
 * probe, list, copy and delete. The folder test relies on a global environment that is registered
 * before main runs and points the XDG folders below Root(); expected paths are built from that
 * root. The remaining disk tests mostly work in a QTemporaryDir of their own, so they do not
 * depend on one another's files.
 */
#include "util/OvPaths.h"
#include "tests/common/TestSupport.h"
#include "util/StringList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace
{

// The XDG folders point into a folder of this run before any test runs, with no writable shared folder; the
// user's documents folder is named in the config folder's user-dirs file.
class XdgFolders : public testsupport::TXdgFolders
{
public:
    XdgFolders() : TXdgFolders(false) {}
    void SetUp() override
    {
        // The base goes first, because the file below is written into the config folder under
        // Root().
        TXdgFolders::SetUp();
        const QString r = Root();
        // QStandardPaths reads the documents folder from this file in the config folder, in the
        // form NAME="absolute path", with the quotes. The folder test below expects its documents
        // under the same /docs.
        WriteFileBytes(r + "/config/user-dirs.dirs", ("XDG_DOCUMENTS_DIR=\"" + r + "/docs\"\n").toUtf8());
    }
};
// GoogleTest takes ownership of the environment and deletes it, hence the bare new. The variable
// exists so that the registration runs during static initialisation, before the tests are started.
[[maybe_unused]] const auto *const kXdg = ::testing::AddGlobalTestEnvironment(new XdgFolders);

} // namespace

TEST(OvPathsFolders, StandardFoldersFollowTheXdgMapAndExist)
{
    const QString r = XdgFolders::Root();
    const QString v = QStringLiteral(TH_VERSION_STRING);
    struct Case {
        QString got;
        QString expected;
    };
    // The flag chooses between "All Versions" and the version folder. Documents differ: no company
    // folder, and false adds the major version to the product name. A sub-folder may be given with
    // or without its slash; the result ends in exactly one.
    const Case cases[] = {
        {GetLocalAppDataFolder(true), r + "/data/Orvendel/Tollhaven/All Versions/"},
        {GetLocalAppDataFolder(false, "sub"), r + "/data/Orvendel/Tollhaven/" + v + "/sub/"},
        {GetAppDataFolder(true, "x/"), r + "/config/Orvendel/Tollhaven/All Versions/x/"},
        // No writable shared data folder: the per-user one is taken.
        {GetCommonAppDataFolder(true), r + "/data/Orvendel/Tollhaven/All Versions/"},
        {GetMyDocumentsFolder(true), r + "/docs/Tollhaven/"},
        {GetMyDocumentsFolder(false), r + "/docs/Tollhaven " + QString::number(TH_VERSION_MAJOR) + "/"},
        {GetAppFolder(), QCoreApplication::applicationDirPath() + "/"},
        {GetTempFolder("utilb-paths-test/"), QDir::tempPath() + "/utilb-paths-test/"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.got, c.expected);
        // Asking for a folder also has to create it, so callers can write there at once.
        EXPECT_TRUE(QFileInfo(c.got).isDir()) << c.got.toStdString();
    }
    // This folder lies in the system's temporary folder, outside Root(), so it has to be removed
    // here.
    QDir(QDir::tempPath() + "/utilb-paths-test").removeRecursively();
    EXPECT_EQ(GetProductName(), "Tollhaven");
    EXPECT_EQ(GetCompanyName(), "Orvendel");
    // Stored folders come back through the same table.
    EXPECT_EQ(PathEncode(r + "/data/Orvendel/x"), "%LocalAppData%/Orvendel/x/");
    // The text is taken as a folder on the way, so it comes back with a slash at the end that the
    // input did not have.
    EXPECT_EQ(PathDecode(PathEncode(r + "/docs/a")), r + "/docs/a/");
}

TEST(OvPathsTempFile, UniqueNamesAreCreatedAtOnce)
{
    const QString first = GetUniqueTempFileName(".tmp", "utilb");
    const QString second = GetUniqueTempFileName(".tmp", "utilb");
    // The name is eight upper-case hexadecimal digits. The loose part in the middle stands for the
    // version folder.
    const QRegularExpression shape("/Orvendel/Tollhaven/[^/]+/utilb/[0-9A-F]{8}\\.tmp$");
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, second);
    // The empty file reserves the name: a later call finds it taken even before the caller has
    // written anything.
    EXPECT_TRUE(QFileInfo(first).isFile());
    EXPECT_EQ(QFileInfo(first).size(), 0);
    // A folder that cannot be made still gives a name of that shape, without a file.
    QTemporaryDir dir;
    // A plain file where a folder is needed makes the creation fail whatever rights the user has,
    // which removing permissions would not ensure.
    WriteFileBytes(dir.filePath("file"), "x");
    const QString blocked = UniqueFileNameIn(dir.filePath("file/sub/"), ".rtf");
    EXPECT_TRUE(QRegularExpression("/file/sub/[0-9A-F]{8}\\.rtf$").match(blocked).hasMatch());
}

class OvPathsLocate : public ::testing::Test
{
protected:
    // Forms a path below the fixture's own folder without creating anything. GoogleTest builds a
    // new fixture for each test, so each starts with an empty folder.
    QString F(const QString &rel) const { return fDir.filePath(rel); }
    QTemporaryDir fDir;
};

TEST_F(OvPathsLocate, FindsCopiesOrGivesUp)
{
    QDir().mkpath(F("shared"));
    WriteFileBytes(F("shared/db.udl"), "link");
    // The source is read-only so that a copy which merely took over its permissions would fail the
    // check for a writable one below.
    QFile::setPermissions(F("shared/db.udl"), QFile::ReadOwner);
    // The first folder together with the first name is the default place, here user/, which does
    // not exist yet. The plain search below must come before the one that copies, because
    // afterwards user/db.udl exists and would be found first.
    const QStringList folders{F("user/"), F("shared/")};

    // Found elsewhere: taken where it is.
    EXPECT_EQ(LocateFile({"db.udl"}, folders), F("shared/db.udl"));
    // With the copy option it is copied to the default place, writable, and the default is returned.
    const QString copied = LocateFile({"db.udl"}, folders, nullptr, lfoCopyToDefault);
    EXPECT_EQ(copied, F("user/db.udl"));
    EXPECT_EQ(ReadFileBytes(copied), "link");
    EXPECT_TRUE(QFileInfo(copied).permissions() & QFile::WriteOwner);
    // Missing everywhere: the default place, or nothing with option 4.
    EXPECT_EQ(LocateFile({"none.udl", "other.udl"}, folders), F("user/none.udl"));
    EXPECT_EQ(LocateFile({"none.udl"}, folders, nullptr, lfoEmptyWhenMissing), "");
    // The second name is looked for too; tags of names expand through the caller's process.
    WriteFileBytes(F("shared/alt.udl"), "alt");
    // The tag turns the first name into "none.udl", which is in neither folder, so the search goes
    // on to the second name and finds it in shared/.
    EXPECT_EQ(LocateFile({"%ProductName%.udl", "alt.udl"}, folders, CreateTagProcess("%ProductName%", "none")),
              F("shared/alt.udl"));
}

TEST_F(OvPathsLocate, FirstWritableFolderOrTheLast)
{
    WriteFileBytes(F("plain"), "x"); // folders below a file can never be made
    const QStringList blocked{F("plain/a/"), F("plain/b/")};
    // With no folder usable the last one is still returned, so a path from this option is no proof
    // that the file can be written.
    EXPECT_EQ(LocateFile({"f.ini"}, blocked, nullptr, lfoFirstWritable), F("plain/b/f.ini"));
    const QStringList mixed{F("plain/a/"), F("ok/"), F("later/")};
    // The search stops at the first folder that works and creates it; f.ini itself need not exist,
    // and later/ is not reached.
    EXPECT_EQ(LocateFile({"f.ini"}, mixed, nullptr, lfoFirstWritable), F("ok/f.ini"));
    EXPECT_TRUE(QFileInfo(F("ok")).isDir());
}

TEST(OvPathsFiles, WritableProbeChangesNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("ro.txt");
    WriteFileBytes(file, "x");
    ASSERT_TRUE(SetFileReadOnly(file, true));
    const auto before = QFileInfo(file).permissions();
    // The answer is not checked here, just that the probe leaves the permissions as they were.
    IsFileWritable(file);
    EXPECT_EQ(QFileInfo(file).permissions(), before);
    // For a file that does not exist the probe must find out without leaving an empty file behind.
    EXPECT_TRUE(IsFileWritable(dir.filePath("new.txt")));
    EXPECT_FALSE(QFile::exists(dir.filePath("new.txt")));
    EXPECT_FALSE(IsFileWritable(dir.filePath("ro.txt/under")));
    EXPECT_FALSE(IsFileWritable(dir.path()));
    EXPECT_FALSE(SetFileReadOnly(dir.filePath("missing"), true));
    EXPECT_TRUE(IsValidPath("/a/b c/d.txt"));
    // Common Linux file systems allow 255 bytes for one name, so 300 characters cannot be a valid
    // one.
    EXPECT_FALSE(IsValidPath("/a/" + QString(300, 'x')));
    // System calls end a path at a NUL. The text is joined from pieces because a literal with a
    // NUL inside would be cut there.
    EXPECT_FALSE(IsValidPath(QString("a") + QChar(0) + "b"));
}

TEST(OvPathsFiles, DeleteDirectoryRemovesLinksNotTheirTargets)
{
    QTemporaryDir dir;
    const QString keep = dir.filePath("keep");
    QDir().mkpath(keep);
    WriteFileBytes(keep + "/precious", "p");
    const QString tree = dir.filePath("tree");
    QDir().mkpath(tree + "/sub/deeper");
    // QDir leaves hidden files out unless asked for them, and one left over would keep the folder
    // from being removed.
    WriteFileBytes(tree + "/.hidden", "h");
    WriteFileBytes(tree + "/sub/deeper/ro", "r");
    SetFileReadOnly(tree + "/sub/deeper/ro", true);
    // The link leads out of the tree. Deleting must remove the link itself; walking through it
    // would destroy the file under keep.
    QFile::link(keep, tree + "/sub/link");

    EXPECT_FALSE(EmptyDirectory(dir.filePath("missing")));
    EXPECT_TRUE(DeleteDirectory(tree));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_EQ(ReadFileBytes(keep + "/precious"), "p");
}

TEST(OvPathsFiles, ListsAndCopiesFolders)
{
    QTemporaryDir dir;
    const QString src = dir.filePath("src/");
    QDir().mkpath(src + "inner");
    WriteFileBytes(src + "a.dot", "new a");
    WriteFileBytes(src + "B.TXT", "b");
    WriteFileBytes(src + "inner/c.dot", "c");

    // The mask ignores case, so "*.txt" finds B.TXT. The flag chooses bare names or full paths,
    // and files in sub-folders are left out either way.
    auto files = ListFiles(src, false, "*.txt");
    EXPECT_EQ(files->ToQStringList(), QStringList{"B.TXT"});
    auto all = ListFiles(src, true, "*.*");
    EXPECT_EQ(all->Count(), 2);
    EXPECT_TRUE(all->ToQStringList().contains(src + "a.dot"));
    EXPECT_EQ(ListSubFolders(src, true)->ToQStringList(), QStringList{src + "inner"});

    // Tree copy: missing targets are copied (sub-folders too); the callback may copy an existing one as well.
    const QString dst = dir.filePath("dst/");
    QDir().mkpath(dst);
    WriteFileBytes(dst + "a.dot", "old a");
    WriteFileBytes(dst + "B.TXT", "old b");
    QStringList asked;
    // The callback gets a null target when the file does not exist there yet. Here copy is set
    // just for the existing a.dot, so B.TXT keeps its old content.
    const bool ok = CopyFolderTree(src, dst, [&](const QFileInfo &from, const QFileInfo *to, bool &copy) {
        asked << from.fileName();
        if (to && from.fileName() == "a.dot")
            copy = true;
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadFileBytes(dst + "a.dot"), "new a");
    EXPECT_EQ(ReadFileBytes(dst + "B.TXT"), "old b");
    EXPECT_EQ(ReadFileBytes(dst + "inner/c.dot"), "c");
    EXPECT_FALSE(asked.contains("c.dot")); // sub-folders go without the callback
    // The copy takes over the modification time, so comparing dates later does not make it look
    // newer than its source.
    EXPECT_EQ(QFileInfo(dst + "inner/c.dot").lastModified(), QFileInfo(src + "inner/c.dot").lastModified());

    // The target does not exist beforehand; CopyFolder has to make it, and copies the files
    // without the sub-folders.
    const QString flat = dir.filePath("flat/");
    EXPECT_TRUE(CopyFolder(src, flat));
    EXPECT_TRUE(QFile::exists(flat + "a.dot"));
    EXPECT_FALSE(QFile::exists(flat + "inner"));
}
