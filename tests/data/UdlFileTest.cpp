// The data link file keeps the byte format other tools write and read, and is found or created where the
// program looks for it.
#include "data/UdlFile.h"
#include "tests/common/TestSupport.h"
#include "util/Exceptions.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::FixturePath;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace
{

// Builds a file as UTF-16 with the low byte first, after the byte order mark FF FE. An "A" becomes
// 41 00. The bytes are composed by hand, so the reading tests do not depend on the class's own
// writer.
QByteArray Utf16File(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// Compares raw bytes and not parsed values, so a change in encoding, line ends or header text
// fails here even if this program could still read the result.
TEST(UdlFile, BlankFileIsByteForByteTheWindowsFormat)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("blank.udl");
    CreateBlankUdlFile(path, ".", "Tollhaven");
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(FixturePath("data/BlankSqlite.udl")));
}

// Checks single properties first, then the whole string after a save and a reload, which also
// covers the keys that have no expectation of their own.
TEST(UdlFile, ReadsWhatTheWindowsEditorWroteAndRoundTrips)
{
    TUdlFile udl;
    udl.LoadFromFile(FixturePath("data/SqlServerEditor.udl"));
    EXPECT_EQ(udl.ProviderName(), "SQLOLEDB.1");
    EXPECT_EQ(udl.DataSource(), "EXAMSRV\\SQL2008");
    EXPECT_EQ(udl.InitialCatalog(), "Tollhaven");
    EXPECT_FALSE(udl.PersistSecurityInfo());
    // Written back, the string gains the final semicolon, and reading that gives the same string again.
    QTemporaryDir dir;
    const QString path = dir.filePath("copy.udl");
    udl.SaveToFile(path);
    TUdlFile again;
    again.LoadFromFile(path);
    EXPECT_EQ(again.ConnectionString(), udl.ConnectionString());
    EXPECT_TRUE(again.ConnectionString().endsWith("Data Source=EXAMSRV\\SQL2008;"));
}

// In the first case the comment line holds an equals sign too, so it must be passed over for its
// leading semicolon. The second Provider line is dropped and not merged, and the string gains a
// final semicolon. A file with no usable line gives an empty string, not an error.
TEST(UdlFile, FirstKeyValueLineWinsOverHeadersCommentsAndBlanks)
{
    struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"\r\n[oledb]\r\n; comment = not this\r\n\r\nProvider=SQLite;Data Source=/x.db\r\nProvider=Other\r\n",
         "Provider=SQLite;Data Source=/x.db;"},
        {"[oledb]\r\n; only comments\r\n", ""},
        {"no equals here\r\nInitial Catalog=A;\r\n", "Initial Catalog=A;"},
    };
    for (const Case &c : cases) {
        TUdlFile udl;
        udl.LoadFromBytes(Utf16File(QString::fromLatin1(c.text)));
        EXPECT_EQ(udl.ConnectionString().toStdString(), c.expected) << c.text;
    }
}

// Blanks around keys and values are dropped, and either kind of quote lets a value hold a
// semicolon. A doubled quote inside a quoted value stands for one, so "say ""hi""" reads as say
// "hi". Backslashes turn into slashes in the drive path C:\Data\th.db, but stay in SERVER\EXAMS,
// where they separate a server from its instance.
TEST(UdlFile, KeysWithBlanksQuotedValuesAndWindowsPathsAreRead)
{
    const struct {
        const char *text;
        const char *provider, *source, *catalog;
    } cases[] = {
        {"Provider = SQLite ; Data Source = /data/th.db ; Initial Catalog = Bank", "SQLite", "/data/th.db", "Bank"},
        {"Provider=PostgreSQL;Data Source=\"db;1:5432\";Initial Catalog='a;b'", "PostgreSQL", "db;1:5432", "a;b"},
        {"Provider=SQLite;Data Source=C:\\Data\\th.db;Initial Catalog=\"say \"\"hi\"\"\"", "SQLite", "C:/Data/th.db",
         "say \"hi\""},
        {"Provider=SQLOLEDB.1;Data Source=SERVER\\EXAMS;Initial Catalog=Bank", "SQLOLEDB.1", "SERVER\\EXAMS", "Bank"},
        // A quote that never closes is taken as it stands (found by the damaged files' mutations, Udl case 180).
        {"Provider=PostgreSQL;Data Source=\"db1:5432;Initial Catalog=Bank", "PostgreSQL", "\"db1:5432", "Bank"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TUdlFile udl;
        udl.SetConnectionString(QString::fromUtf8(c.text));
        EXPECT_EQ(udl.ProviderName(), c.provider);
        EXPECT_EQ(udl.DataSource(), c.source);
        EXPECT_EQ(udl.InitialCatalog(), c.catalog);
        // What is written reads back the same.
        TUdlFile again;
        again.LoadFromBytes(udl.ToBytes());
        EXPECT_EQ(again.InitialCatalog(), c.catalog);
        EXPECT_EQ(again.DataSource(), c.source);
        // Setting the value it already has makes the setter do the quoting: a;b must be quoted
        // again, or the third reading would end at the semicolon.
        again.SetInitialCatalog(QString::fromUtf8(c.catalog));
        TUdlFile third;
        third.LoadFromBytes(again.ToBytes());
        EXPECT_EQ(third.InitialCatalog(), c.catalog);
    }
}

TEST(UdlFile, AFailedSaveLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Tollhaven.udl");
    // Written before the limit applies, so there is whole old content to lose.
    TUdlFile::CreateBlank(".", "Before").SaveToFile(file);
    bool raised = false;
    {
        // A disk that fills up during the write: files of this process may not grow past a few bytes for a moment.
        const testsupport::TFileSizeLimit full(64);
        // Without an active limit the save would succeed and the test would prove nothing. The new
        // catalog name alone has 42 characters, which is 84 bytes at two bytes each and so past
        // the 64 allowed.
        ASSERT_TRUE(full.Active());
        try {
            TUdlFile::CreateBlank(".", "After, with a much longer name than before").SaveToFile(file);
        } catch (const Exception &) {
            raised = true;
        }
    }
    // Checked after the block, when the limit has been lifted again.
    EXPECT_TRUE(raised);
    TUdlFile read;
    read.LoadFromFile(file);
    EXPECT_EQ(read.InitialCatalog(), "Before") << "the file keeps its whole old content";
}

// Setting an empty value removes its key altogether, a key not yet present is appended at the end,
// and the untouched ones keep their order. The value 1 counts as true, and a key is found whatever
// its case.
TEST(UdlFile, PropertiesEditTheirLines)
{
    TUdlFile udl;
    udl.SetConnectionString("Provider=PostgreSQL;Data Source=db1:5433;Persist Security Info=1;");
    EXPECT_TRUE(udl.PersistSecurityInfo());
    udl.SetDataSource("");
    udl.SetInitialCatalog("exams");
    EXPECT_EQ(udl.ConnectionString(), "Provider=PostgreSQL;Persist Security Info=1;Initial Catalog=exams;");
    EXPECT_EQ(udl.Value("provider"), "PostgreSQL");
}

TEST(UdlFile, AFileHoldingAPasswordIsWrittenPrivate)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.udl"), secret = dir.filePath("secret.udl");
    TUdlFile udl;
    udl.SaveToFile(plain);
    udl.SetValue("Password", "pw");
    WriteFileBytes(secret, "old");
    // The secret file exists beforehand and others may read it, so the save must narrow the mode
    // of an existing file and not just create new ones privately.
    QFile::setPermissions(secret, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    udl.SaveToFile(secret);
    struct stat st {
    };
    ASSERT_EQ(stat(QFile::encodeName(secret).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(QFile::encodeName(plain).constData(), &st), 0);
    // Holds under a umask that leaves others the read bit, as the common 022 does.
    EXPECT_NE(st.st_mode & 0004, 0u) << "a file without secrets keeps the usual mode";
}

// An empty name is a quiet no-op for saving, while a folder that does not exist raises for saving
// and loading alike.
TEST(UdlFile, EmptyNameWritesNothingAndUnwritablePathRaises)
{
    TUdlFile udl;
    EXPECT_NO_THROW(udl.SaveToFile(""));
    EXPECT_THROW(udl.SaveToFile("/nonexistent-folder-th/x.udl"), Exception);
    EXPECT_THROW(udl.LoadFromFile("/nonexistent-folder-th/x.udl"), Exception);
}

// Gives the search four folders of its own in the order it tries them: shared, the user's
// configuration, the user's data, and beside the program. Tests address them by index 0 to 3.
class UdlLocate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        for (const char *name : {"common", "roaming", "local", "app"}) {
            // The final slash matters, as InFolder simply appends the file name.
            const QString folder = fDir.filePath(name) + "/";
            fFolders << folder;
        }
        // Only the program's own folder exists at the start. A test that needs a file elsewhere
        // makes that folder first, and the others show whether the search creates what is missing.
        QDir().mkpath(fFolders[3]);
    }
    QString InFolder(int i) const { return fFolders[i] + "Tollhaven.udl"; }

    QTemporaryDir fDir;
    QStringList fFolders;
};

TEST_F(UdlLocate, NoFileAnywhereCreatesABlankOneInTheFirstWritableFolder)
{
    // The shared folder cannot be written: its parent is read-only.
    const QString locked = fDir.filePath("locked");
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    fFolders[0] = locked + "/common/";
    const QString path = LocateUdlFileIn(fFolders, "Tollhaven.udl", "", true);
    // Given back before the skip and the expectations, so the temporary folder can be removed
    // however the test ends.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes everywhere, so no folder is read-only";
    EXPECT_EQ(path, InFolder(1));
    TUdlFile udl;
    udl.LoadFromFile(path);
    EXPECT_EQ(udl.ProviderName(), "SQLite");
    EXPECT_EQ(udl.DataSource(), ".");
}

// The third argument becomes the catalog of the created file, and only the first writable folder
// receives one.
TEST_F(UdlLocate, CreatesInTheSharedFolderWhenItCanBeWritten)
{
    const QString path = LocateUdlFileIn(fFolders, "Tollhaven.udl", "Exams", true);
    EXPECT_EQ(path, InFolder(0));
    TUdlFile udl;
    udl.LoadFromFile(path);
    EXPECT_EQ(udl.InitialCatalog(), "Exams");
    EXPECT_FALSE(QFileInfo::exists(InFolder(1)));
}

// The answer is still the default place, so a returned path does not mean that the file exists.
TEST_F(UdlLocate, WithoutCreateNothingIsWritten)
{
    const QString path = LocateUdlFileIn(fFolders, "Tollhaven.udl", "", false);
    EXPECT_EQ(path, InFolder(0));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(UdlLocate, AFileBesideTheProgramIsCopiedToTheSharedFolder)
{
    TUdlFile udl;
    udl.SetConnectionString("Provider=SQLite;Data Source=/srv/exams.db;");
    udl.SaveToFile(InFolder(3));
    // Makes the source read-only, so a copy that simply took over its permissions could not be
    // edited later.
    QFile::setPermissions(InFolder(3), QFileDevice::ReadOwner);
    const QString path = LocateUdlFileIn(fFolders, "Tollhaven.udl", "", true);
    EXPECT_EQ(path, InFolder(0));
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(InFolder(3)));
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::WriteOwner) << "the copy's read-only attribute is cleared";
}

// A copy in the shared folder would show the password to other users, so the file is used from the
// third folder although the first could be written.
TEST_F(UdlLocate, AFileHoldingAPasswordIsUsedWhereItIsAndNotCopied)
{
    QDir().mkpath(fFolders[2]);
    TUdlFile udl;
    udl.SetConnectionString("Provider=PostgreSQL;Data Source=db1;User ID=u;Password=secret;");
    udl.SaveToFile(InFolder(2));
    const QString path = LocateUdlFileIn(fFolders, "Tollhaven.udl", "", true);
    EXPECT_EQ(path, InFolder(2));
    EXPECT_FALSE(QFileInfo::exists(InFolder(0)));
}

TEST_F(UdlLocate, AUsersOwnFileStaysTheUsersAndItsEditsCount)
{
    // The shared folder can be written; the file lies in the user's configuration or data folder.
    for (int own : {1, 2}) {
        SCOPED_TRACE(own);
        // Clears what an earlier round may have left, since a file in the shared folder would win
        // over the user's.
        QDir(fFolders[0]).removeRecursively();
        QDir().mkpath(fFolders[own]);
        CreateBlankUdlFile(InFolder(own), ".", "Before");
        EXPECT_EQ(LocateUdlFileIn(fFolders, "Tollhaven.udl", "", true), InFolder(own));
        EXPECT_FALSE(QFileInfo::exists(InFolder(0))) << "the user's file became everyone's";
        // Edits the file after it was located once. Had that first call made a copy, the second
        // would find the old content "Before".
        CreateBlankUdlFile(InFolder(own), ".", "After");
        TUdlFile udl;
        udl.LoadFromFile(LocateUdlFileIn(fFolders, "Tollhaven.udl", "", true));
        EXPECT_EQ(udl.InitialCatalog(), "After");
        // In the second round a file left in folder 1 would be found before the one in folder 2.
        QFile::remove(InFolder(own));
    }
}

// With two files present the search stops at the first folder and neither merges nor overwrites.
TEST_F(UdlLocate, TheDefaultPlaceWinsOverLaterCopies)
{
    QDir().mkpath(fFolders[0]);
    CreateBlankUdlFile(InFolder(0), ".", "First");
    CreateBlankUdlFile(InFolder(3), ".", "Beside");
    const QString path = LocateUdlFileIn(fFolders, "Tollhaven.udl", "", true);
    TUdlFile udl;
    udl.LoadFromFile(path);
    EXPECT_EQ(udl.InitialCatalog(), "First");
}

TEST(UdlLocateFolders, FollowTheXdgFoldersInOrder)
{
    const QString root = testsupport::TXdgFolders::Root();
    const QStringList folders = UdlCandidateFolders("Tollhaven");
    ASSERT_EQ(folders.size(), 4);
    const QString tail = UdlCompanyName() + "/Tollhaven/All Versions/";
    EXPECT_EQ(folders[0], root + "/shared/" + tail);
    EXPECT_EQ(folders[1], root + "/config/" + tail);
    EXPECT_EQ(folders[2], root + "/data/" + tail);
    // The last candidate lies outside the XDG folders, so only its form is checked: it must end in
    // a slash for the file name to be appended.
    EXPECT_TRUE(folders[3].endsWith('/'));
    // The program's own entry point creates the file in the first of them.
    const QString path = LocateUdlFile("Tollhaven", true);
    EXPECT_EQ(path, folders[0] + "Tollhaven.udl");
    EXPECT_TRUE(QFileInfo::exists(path));
    // The folders under this root are not a temporary folder of this test, so a file left here
    // could be found by a later search.
    QFile::remove(path);
}

} // namespace
