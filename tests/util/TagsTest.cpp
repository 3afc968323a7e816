/*
 * Checks how a tag table expands %Name% markers in paths and free text, how it turns leading
 * folders back into tags, and how file names are cleaned and paths joined. The expansion and
 * encoding tests share a helper that builds the table from fixed values. The last test runs in a
 * child process, which switches the debug log on for itself; the parent then compares the child's
 * output, the folder on disk and the log.
 */
#include "tests/common/TestSupport.h"
#include "util/DebugLog.h"
#include "util/OvPathFunctions.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace
{

// A table with known values, so that the expansion rules are checked apart from this machine's folders.
TTagTable MakeTable(TWinVersion running = wvLinux)
{
    TTagTable table;
    table.Build(running, [](const TPathReplacementDefinition &d) -> QString {
        if (d.Name == "%AppDir%")
            return "/opt/tollhaven/";
        if (d.Name == "%Temp%")
            return "/tmp";
        if (d.Name == "%LocalAppData%")
            return "/home/ann/.local/share";
        if (d.Name == "%MyDocuments%")
            return "/home/ann/Documents";
        if (d.Name == "%ProductName%")
            return "Tollhaven";
        if (d.Name == "%CompanyName%")
            return "Orvendel";
        if (d.Name == "%UserName%")
            return "ann";
        if (d.Name == "%Tmp%")
            return "x%Tmp%"; // a value that names itself
        if (d.Name == "%Comments%")
            return "%ProductName% by %CompanyName%";
        // Tags without a value here, such as %AppName%, expand to nothing;
        // TagProcessOverridesOnlyTableTags relies on that for the empty end of its result.
        return QString();
    });
    return table;
}

} // namespace

TEST(TagsExpansion, DecodesByTheScanRules)
{
    const TTagTable table = MakeTable();
    // Set for the whole process, so the same text can be decoded with and without UseEnvironment;
    // without the option the name has to stay as written.
    qputenv("TH_UTILB_TAGS_VAR", "envvalue");
    struct Case {
        const char *text;
        bool folder;
        TPathOptions options;
        const char *expected;
    };
    // Tag names match without regard to case. In "a%b%AppDir%" the stretch "%b%" is no tag, so its
    // closing percent sign must be free to open "%AppDir%", giving "a%b/opt/tollhaven".
    // Backslashes become slashes, runs shrink to one and outer blanks go, so the "sub" case ends
    // as "/tmp/sub/".
    const Case cases[] = {
        {"%AppDir%\\data", true, {}, "/opt/tollhaven/data/"},
        {"%appdir%data", true, {}, "/opt/tollhaven/data/"},
        {"a%b%AppDir%", false, {}, "a%b/opt/tollhaven"},
        {"%TH_UTILB_TAGS_VAR%/x", true, {}, "%TH_UTILB_TAGS_VAR%/x/"},
        {"%TH_UTILB_TAGS_VAR%/x", true, TPathOption::UseEnvironment, "envvalue/x/"},
        {"%TH_UTILB_NO_SUCH_VAR%", false, TPathOption::UseEnvironment, "%TH_UTILB_NO_SUCH_VAR%"},
        {"100% sure", false, {}, "100% sure"},
        {"", true, {}, ""},
        {"  %Temp%\\\\\\sub\\\\  ", true, {}, "/tmp/sub/"},
        {"%LocalAppData%\\%CompanyName%\\%ProductName%\\All Versions\\",
         true,
         {},
         "/home/ann/.local/share/Orvendel/Tollhaven/All Versions/"},
        {"%MyDocuments%/file.txt/", false, {}, "/home/ann/Documents/file.txt"},
    };
    for (const Case &c : cases) {
        // DecodePath ends a folder with one slash, DecodeFile takes a closing slash away. Empty
        // text stays empty instead of becoming "/", which would name the root.
        const QString got = c.folder ? table.DecodePath(c.text, c.options) : table.DecodeFile(c.text, c.options);
        EXPECT_EQ(got, QString(c.expected)) << c.text;
    }
    // Free text: no finishing, and tags inside an inserted value expand in turn.
    EXPECT_EQ(table.DecodeText(" %Comments% "), " Tollhaven by Orvendel ");
}

TEST(TagsExpansion, SelfNamingValueEnds)
{
    const TTagTable table = MakeTable();
    const QString got = table.DecodeText("%Tmp%");
    // Each round puts in one "x" and the tag again, so the run of "x" counts the rounds: at least
    // four, while the size bound shows that the expansion stops.
    EXPECT_TRUE(got.startsWith("xxxx")) << got.left(20).toStdString();
    EXPECT_LT(got.size(), 1000);
}

TEST(TagsExpansion, TagProcessOverridesOnlyTableTags)
{
    const TTagTable table = MakeTable();
    // The processes form a chain: outer answers for %ProductName%, whatever its case, and inner
    // for %CompanyName%. Neither knows %AppName%, so the table's empty value is used and the
    // result ends in a dash.
    auto inner = CreateTagProcess("%CompanyName%", "Inner");
    auto outer = CreateTagProcess("%productname%", "Other", inner);
    EXPECT_EQ(table.DecodeText("%ProductName%-%CompanyName%-%AppName%", outer), "Other-Inner-");
    // A process for a name the table lacks is never asked: the text stays.
    auto unknown = CreateTagProcess("%NotATag%", "value");
    EXPECT_EQ(table.DecodeText("%NotATag%", unknown), "%NotATag%");
    EXPECT_EQ(outer->GetSubProcess(), inner);
}

TEST(TagsExpansion, OlderSystemThanRowsReplacesNothing)
{
    const TTagTable table = MakeTable(wvUnknown);
    // No tag is replaced, yet the path is still finished with a slash; the rows stay in the table
    // and are merely not applied.
    EXPECT_EQ(table.DecodePath("%AppDir%"), "%AppDir%/");
    EXPECT_EQ(table.DecodeText("%ProductName%"), "%ProductName%");
    EXPECT_EQ(table.Rows().size(), 33u);
}

TEST(TagsEncode, PutsBackOnlyWholeLeadingFolders)
{
    const TTagTable table = MakeTable();
    struct Case {
        const char *path;
        const char *expected;
    };
    // Backslashes are turned into slashes before folders are compared, and a closing slash makes
    // no difference: "/opt/tollhaven" becomes "%AppDir%/" although the table was given
    // "/opt/tollhaven/".
    const Case cases[] = {
        {"/opt/tollhaven/templates", "%AppDir%/templates/"},
        {"/opt/tollhaven", "%AppDir%/"},
        {"/home/ann/Documents/Tollhaven/", "%MyDocuments%/Tollhaven/"},
        {"\\home\\ann\\Documents\\old", "%MyDocuments%/old/"},
        {"/home/ann/Documentsx/y", "/home/ann/Documentsx/y/"},         // not a whole component
        {"/data/home/ann/Documents/y", "/data/home/ann/Documents/y/"}, // not leading
        {"/tmp/work", "/tmp/work/"},                                   // one component: never encoded
        {"/srv/ann/Tollhaven", "/srv/ann/Tollhaven/"},                 // text tags never come back
        {"/Opt/Tollhaven/x", "/Opt/Tollhaven/x/"},                     // folders differ by case here
    };
    for (const Case &c : cases)
        EXPECT_EQ(table.EncodePath(c.path), QString(c.expected)) << c.path;
    // Decoding an encoded folder gives it back.
    EXPECT_EQ(table.DecodePath(table.EncodePath("/opt/tollhaven/a/b")), "/opt/tollhaven/a/b/");
}

TEST(TagsTable, RowsFollowTheDefinitions)
{
    const auto &defs = TTagTable::Definitions();
    // Fatal on a mismatch, since the checks below index into the rows and pin their positions as
    // well as their names.
    ASSERT_EQ(defs.size(), 33u);
    EXPECT_EQ(defs.front().Name, "%AppDir%");
    EXPECT_FALSE(defs[15].SkipEncode); // %SystemDrive%
    EXPECT_TRUE(defs[16].SkipEncode);  // %AppName%
    EXPECT_EQ(defs[18].Name, "%UserName%");
    EXPECT_EQ(defs.back().Name, "%Comments%");
}

TEST(TagsCleanFileName, RemovesTheChosenSet)
{
    struct Case {
        int set;
        bool blanks;
        const char *text;
        const char *expected;
    };
    // With the blanks flag off, set 0 keeps the space in "j k"; set 4 is run with it on and loses
    // the one in "My Bank". Set 7 changes nothing.
    const Case cases[] = {
        {0, false, "a/b*c?d\"e<f>g|h\\i:j k", "abcdefghij k"},
        // A path keeps its folders and every character a name here may hold; a file name loses "/".
        {1, false, "/home/ann/Exams 2024/a*b?c\"d<e>f|g\\h:i\x02.rtf", "/home/ann/Exams 2024/a*b?c\"d<e>f|g\\h:i.rtf"},
        {0, false, "/home/ann/x.rtf", "homeannx.rtf"},
        {2, false, "O'Brien's", "OBriens"},
        {3, false, "a!b#c-d+e~f^g.h", "abcdefg.h"},
        {4, true, "My Bank (2024)!", "MyBank2024"},
        {0, false, "tab\there\x01", "tabhere"},
        {7, false, "odd/set", "odd/set"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CleanFileName(QString::fromLatin1(c.text), c.set, c.blanks), QString(c.expected)) << c.text;
}

TEST(TagsCombinePath, JoinsWithOneSeparator)
{
    struct Case {
        const char *a, *b, *expected;
    };
    // Separators are adjusted only where the parts meet: "/x/" and "/y" give "/x/y", while the
    // double slash of "/x//" is kept. If one part is empty, the other comes back unchanged.
    const Case cases[] = {
        {"/x/", "/y", "/x/y"}, {"/x", "y", "/x/y"}, {"", "y", "y"}, {"/x/", "", "/x/"}, {"/x//", "y", "/x//y"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CombinePath(c.a, c.b), QString(c.expected)) << c.a << " + " << c.b;
}

// The program's own expansion of a file name, run where the debug log is switched on from the command line.
TH_TEST_CHILD(FileDecodeLogged)
{
    // The log must be set up before FileDecode runs, or its line would not be recorded. The first
    // argument is the log's path, the second the text to expand.
    InitDebugLog({QStringLiteral("/d"), arguments.value(0)});
    const QString name = FileDecode(arguments.value(1), TPathOption::CreateFolder);
    std::printf("%s\n", name.toUtf8().constData());
    return 0;
}

TEST(TagsFileDecode, FinishesAsAFileMakesItsFolderAndLogsTheLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath("debug.log");
    // Leading blanks, a doubled backslash and a closing one must all be gone from the result, but
    // the log has to show the text exactly as given.
    const QString text = "  " + dir.path() + "\\\\made\\here\\file.txt\\";
    auto child = testsupport::StartTestChild("FileDecodeLogged", {log, text});
    ASSERT_TRUE(child);
    ASSERT_TRUE(child->waitForFinished(60000));
    const QString expected = dir.path() + "/made/here/file.txt";
    EXPECT_EQ(QString::fromUtf8(child->readAllStandardOutput()).trimmed(), expected);
    EXPECT_TRUE(QFileInfo(dir.filePath("made/here")).isDir()) << "the file's folder is made, not the file";
    EXPECT_FALSE(QFileInfo::exists(expected));
    const QString lines = QString::fromUtf8(testsupport::ReadFileBytes(log));
    EXPECT_TRUE(lines.contains(" FileDecode: " + text + " -> " + expected + "\r\n")) << lines.toStdString();
}
