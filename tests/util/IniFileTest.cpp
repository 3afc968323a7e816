/*
 * Runs TIniFile on real files in a temporary folder and compares the values it reads and the exact
 * bytes it leaves behind. Changes reach the disk through UpdateFile or when the object is
 * destroyed, so the tests call the one or end a scope before they look at the file. The two ways
 * differ when writing fails: UpdateFile throws, while the destructor can only leave a note in the
 * program's debug log. A rewrite has to keep the comments, line ends and encoding it found.
 */
#include "tests/common/TestSupport.h"
#include "util/DebugLog.h"
#include "util/Exceptions.h"
#include "util/IniFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// GoogleTest builds a new fixture object for each test, so each one gets an empty folder, which
// goes away with the object.
class IniFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
    // Uses the same name on each call, so a test that loops over cases replaces the previous file.
    QString Write(const QByteArray &bytes)
    {
        const QString path = fDir.filePath(QStringLiteral("test.ini"));
        // ASSERT_TRUE returns without a value and would not compile in a function that returns a
        // QString, hence EXPECT_TRUE.
        EXPECT_TRUE(testsupport::WriteFileBytes(path, bytes));
        return path;
    }
    QTemporaryDir fDir;
};

TEST_F(IniFileTest, ReadsOddSpacingCaseDuplicatesAndQuotes)
{
    const QString path = Write("; leading comment\r\n"
                               "orphan=ignored\r\n"
                               "  [ Login ]  \r\n"
                               "  User   =  alice  \r\n"
                               "user=second\r\n"
                               "Quoted=\" padded \"\r\n"
                               "Single='x'\r\n"
                               ";Password=hidden\r\n"
                               "NoEquals\r\n"
                               "[login]\r\n"
                               "Extra=from duplicate section\r\n"
                               "[Empty]\r\n");
    TIniFile ini(path);
    // Names match without regard to case or outer spaces, and the first of two duplicates wins:
    // "user=second" is ignored, and so is the whole second [login], which is why Extra gives the
    // default. One pair of quotes is removed, but spaces inside it stay. A key ahead of the first
    // section cannot be reached, not even with an empty section name.
    const struct {
        const char *section, *key, *expected;
    } cases[] = {
        {"Login", "User", "alice"},      {"LOGIN", "user", "alice"},  {" login ", " USER ", "alice"},
        {"Login", "Quoted", " padded "}, {"Login", "Single", "x"},    {"Login", "Password", "dflt"},
        {"Login", "Extra", "dflt"},      {"Missing", "User", "dflt"}, {"", "orphan", "dflt"},
        {"Login", "NoEquals", "dflt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini.ReadString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QStringLiteral("dflt")),
                  QString::fromLatin1(c.expected))
            << c.section << "/" << c.key;

    TStringList list;
    ini.ReadSections(list);
    // The repeated section appears once, in its first spelling. Empty is listed here although
    // SectionExists denies it below.
    EXPECT_EQ(list.ToQStringList(), QStringList({"Login", "Empty"}));
    // The list still holds the section names; each read replaces the content, so no clearing is
    // needed in between.
    ini.ReadSection(QStringLiteral("login"), list);
    EXPECT_EQ(list.ToQStringList(), QStringList({"User", "Quoted", "Single"}));
    ini.ReadSectionValues(QStringLiteral("Login"), list);
    EXPECT_EQ(list.ToQStringList(), QStringList({"User=alice", "Quoted= padded ", "Single=x"}));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("LOGIN")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Empty"))); // a section without keys does not count
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Login"), QStringLiteral("SINGLE")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Login"), QStringLiteral("Password")));
}

TEST_F(IniFileTest, TypedReadsFollowTheRuntimeRules)
{
    const QString path = Write("[V]\nzero=0\none=1\nminus=-5\nhex=$1F\ncx=0x10\nword=true\nblank=\n"
                               "f=2.5\nfc=2,5\nd=29/02/2000\ndt=29/02/2000 13:45:00\nt=06:30:00\nbad=31/02/2000\n");
    TIniFile ini(path);
    const QString v = QStringLiteral("V");
    // A boolean is read as a number, and anything but 0 is true, including -5 and $1F. Text that
    // is no number, a blank value and a missing key give the default, which is why their two
    // columns differ.
    const struct {
        const char *key;
        bool whenTrue, whenFalse; // result with default true / false
    } bools[] = {{"zero", false, false}, {"one", true, true},    {"minus", true, true}, {"hex", true, true},
                 {"word", true, false},  {"blank", true, false}, {"none", true, false}};
    for (const auto &c : bools) {
        EXPECT_EQ(ini.ReadBool(v, QString::fromLatin1(c.key), true), c.whenTrue) << c.key;
        EXPECT_EQ(ini.ReadBool(v, QString::fromLatin1(c.key), false), c.whenFalse) << c.key;
    }
    // Hexadecimal is accepted with $ or 0x: $1F is 31 and 0x10 is 16. "2.5" is not cut down to 2
    // but gives the default.
    const struct {
        const char *key;
        int expected;
    } ints[] = {{"minus", -5}, {"hex", 31}, {"cx", 16}, {"word", 99}, {"f", 99}, {"none", 99}};
    for (const auto &c : ints)
        EXPECT_EQ(ini.ReadInteger(v, QString::fromLatin1(c.key), 99), c.expected) << c.key;
    EXPECT_DOUBLE_EQ(ini.ReadFloat(v, QStringLiteral("f"), 0), 2.5);
    // A decimal comma is not accepted, so the default comes back.
    EXPECT_DOUBLE_EQ(ini.ReadFloat(v, QStringLiteral("fc"), -1), -1);
    EXPECT_EQ(ini.ReadDate(v, QStringLiteral("d"), 0), EncodeDate(2000, 2, 29));
    EXPECT_DOUBLE_EQ(ini.ReadDateTime(v, QStringLiteral("dt"), 0), EncodeDateTime(2000, 2, 29, 13, 45, 0, 0));
    EXPECT_DOUBLE_EQ(ini.ReadTime(v, QStringLiteral("t"), 0), EncodeTime(6, 30, 0, 0));
    // 31 February has the right form but is no date; the default 7 is returned and nothing is
    // thrown.
    EXPECT_EQ(ini.ReadDate(v, QStringLiteral("bad"), 7), 7);
}

TEST_F(IniFileTest, WritesKeepEverythingElseAndTheFilesOwnFormat)
{
    const QString path = Write("; keep me\n[A]\nx = 1 \n\n[B]\ny=2\n");
    {
        TIniFile ini(path);
        // Finds [A] and x despite the different case, so the existing line is changed and no
        // second one is added.
        ini.WriteString(QStringLiteral("a"), QStringLiteral("X"), QStringLiteral("10"));
        ini.WriteInteger(QStringLiteral("A"), QStringLiteral("n"), 3);
        ini.WriteBool(QStringLiteral("B"), QStringLiteral("flag"), true);
        ini.WriteFloat(QStringLiteral("C"), QStringLiteral("f"), 0.1);
        ini.WriteDateTime(QStringLiteral("C"), QStringLiteral("when"), EncodeDateTime(2024, 1, 2, 3, 4, 5, 0));
        EXPECT_TRUE(ini.Modified());
    } // written back when destroyed
    // The changed line loses its odd spacing but keeps its place and the file's spelling of the
    // name. New keys go after the last key of their section, ahead of the blank line, and a new
    // section is set off by a blank line. The bare line feeds of the original are used throughout.
    EXPECT_EQ(testsupport::ReadFileBytes(path), QByteArray("; keep me\n[A]\nx=10\nn=3\n\n[B]\ny=2\nflag=1\n\n"
                                                           "[C]\nf=0.1\nwhen=02/01/2024 03:04:05\n"));
    TIniFile again(path);
    EXPECT_DOUBLE_EQ(again.ReadFloat(QStringLiteral("C"), QStringLiteral("f"), 0), 0.1);
    again.DeleteKey(QStringLiteral("a"), QStringLiteral("x"));
    // Removes the header, both keys and the blank line after them, so [A] and [C] stay one blank
    // line apart.
    again.EraseSection(QStringLiteral("b"));
    again.UpdateFile();
    EXPECT_EQ(testsupport::ReadFileBytes(path),
              QByteArray("; keep me\n[A]\nn=3\n\n[C]\nf=0.1\nwhen=02/01/2024 03:04:05\n"));
}

TEST_F(IniFileTest, EncodingOfTheFileIsKept)
{
    // The encoding is recognised from the bytes: 0xE9 followed by a line end is not valid UTF-8,
    // so the first file is read as ANSI. The added key must use the same encoding, one byte for
    // the letter there and two in the UTF-8 files.
    const struct {
        QByteArray bytes;
        TTextEncoding encoding;
        QByteArray written;
    } cases[] = {
        {QByteArray("[S]\r\nk=caf\xE9\r\n"), teANSI, QByteArray("[S]\r\nk=caf\xE9\r\nn=\xE9\r\n")},
        {QByteArray("[S]\r\nk=caf\xC3\xA9\r\n"), teUTF8, QByteArray("[S]\r\nk=caf\xC3\xA9\r\nn=\xC3\xA9\r\n")},
        {QByteArray("\xEF\xBB\xBF[S]\r\nk=caf\xC3\xA9\r\n"), teUTF8BOM,
         QByteArray("\xEF\xBB\xBF[S]\r\nk=caf\xC3\xA9\r\nn=\xC3\xA9\r\n")},
    };
    for (const auto &c : cases) {
        const QString path = Write(c.bytes);
        TIniFile ini(path);
        EXPECT_EQ(ini.Encoding(), c.encoding);
        EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("caf\u00e9"));
        ini.WriteString(QStringLiteral("S"), QStringLiteral("n"), QStringLiteral("\u00e9"));
        ini.UpdateFile();
        EXPECT_EQ(testsupport::ReadFileBytes(path), c.written);
    }
    const QString fresh = fDir.filePath(QStringLiteral("new.ini"));
    {
        TIniFile ini(fresh);
        EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
    }
    EXPECT_FALSE(QFile::exists(fresh)); // nothing written, no file made
    {
        TIniFile ini(fresh);
        ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("\u20ac"));
    }
    // A new file gets UTF-8 without a byte order mark and CRLF line ends, even though the euro
    // sign would fit the ANSI code page.
    EXPECT_EQ(testsupport::ReadFileBytes(fresh), QByteArray("[S]\r\nk=\xE2\x82\xAC\r\n"));

    TIniFile unwritable(fDir.filePath(QStringLiteral("no/such/dir.ini")));
    // This line does not fail yet; the missing folder matters only once UpdateFile tries to create
    // the file.
    unwritable.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_THROW(unwritable.UpdateFile(), EFCreateError);
}

// A write that fails when the file object goes cannot be raised there; it is noted in the debug log instead.
TEST_F(IniFileTest, AWriteThatFailsAtTheEndIsNotedInTheDebugLog)
{
    const QString log = fDir.filePath(QStringLiteral("debug.log"));
    const QString target = fDir.filePath(QStringLiteral("no/such/dir.ini"));
    // ProgramDebugLog() gives access to the one log of the whole program, so a copy is kept and
    // put back before the checks.
    const TDebugLog saved = ProgramDebugLog();
    ProgramDebugLog() = TDebugLog(log);
    {
        // The inner scope makes the destructor run while the program's log still points to this
        // test's file.
        TIniFile unwritable(target);
        unwritable.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    }
    ProgramDebugLog() = saved;
    const QString written = QString::fromUtf8(testsupport::ReadFileBytes(log));
    // Searches inside the line because it starts with a time stamp that is not known in advance.
    EXPECT_TRUE(
        written.contains(QStringLiteral(" TIniFile.UpdateFile: ") + target + QStringLiteral(" -> Cannot create file")))
        << written.toStdString();
}

} // namespace
