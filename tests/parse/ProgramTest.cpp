// The built parse binary, run as a user runs it: arguments, standard output, files, exit code.
#include "tests/parse/ParseTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace parsetest;

namespace
{

// An exit code of -1 stands for a run that did not end normally, so it cannot be mistaken for a
// code the program returned.
struct TRunResult {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// Runs the binary to its end and collects both output streams. The environment is handed to the
// child alone, so a case can change variables without touching the test process.
TRunResult RunBinary(const QStringList &AArguments, const QString &AWorkDir,
                     const QProcessEnvironment &AEnvironment = QProcessEnvironment::systemEnvironment(),
                     const QByteArray &AInput = QByteArray())
{
    QProcess process;
    process.setWorkingDirectory(AWorkDir);
    process.setProcessEnvironment(AEnvironment);
    process.start(QStringLiteral(PARSE_BINARY), AArguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(AInput);
    // Closing the channel lets a program that reads its input meet the end of it instead of
    // waiting for more.
    process.closeWriteChannel();
    // QProcess goes on collecting output while it waits, so a child that writes a lot is not held
    // up by a full pipe.
    EXPECT_TRUE(process.waitForFinished(60000));
    TRunResult r;
    // After a crash exitCode() carries no meaning, so it is read only for a normal exit.
    r.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.Out = process.readAllStandardOutput();
    r.Err = process.readAllStandardError();
    return r;
}

// Builds the expected or input bytes by hand, mark first, so that they do not depend on the
// encoder under test. "a" becomes 61 00 in little-endian order and 00 61 in big-endian order.
QByteArray Utf16(const QString &AText, bool ABigEndian)
{
    QByteArray out = ABigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : AText) {
        const char lo = char(c.unicode() & 0xFF);
        const char hi = char(c.unicode() >> 8);
        out.append(ABigEndian ? hi : lo).append(ABigEndian ? lo : hi);
    }
    return out;
}

// Files every case may use, in a folder of its own that is also the working folder.
class ParseProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both files define x but only this one has build.version. With both given, the template
        // takes x from two.ini and still finds the version here.
        WriteFile(Dir, "one.ini", "x=1\r\n[build]\r\nversion=1.2\r\n");
        WriteFile(Dir, "two.ini", "x=2\r\n");
        WriteFile(Dir, "tmpl.txt", "v${build.version} x${x}\r\n");
    }
    TRunResult Run(const QStringList &AArguments) { return RunBinary(AArguments, Dir.path()); }

    QTemporaryDir Dir;
};

// One run and what it must give. Name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct TStdoutCase {
    const char *Name;
    QStringList Arguments;
    int ExitCode;
    QByteArray Out;
};

// Joins the fixture's files with a parameter; the interface is enough because the fixture already
// derives from Test.
class ParseProgramStdout : public ParseProgram, public ::testing::WithParamInterface<TStdoutCase>
{
};

TEST_P(ParseProgramStdout, ExitCodeAndOutput)
{
    const TRunResult r = Run(GetParam().Arguments);
    EXPECT_EQ(r.ExitCode, GetParam().ExitCode);
    EXPECT_EQ(r.Out, GetParam().Out);
    // Error messages are expected on standard output, so standard error must stay empty for
    // failing runs as well.
    EXPECT_EQ(r.Err, QByteArray());
}

// d0 of 8 characters, each further level twice the one below, the template the 30th level.
QStringList DoublingValues()
{
    // Level n would hold 8 * 2^n characters, so d30 would reach 8,589,934,592. The expected
    // message names d22, which would hold 33,554,432: the run has to stop while expanding, not
    // after building the whole text.
    QStringList args{":${d30}", "d0=12345678"};
    // The second arg() fills both "%2" marks, so n = 1 gives "d1=${d0}${d0}".
    for (int n = 1; n <= 30; ++n)
        args << QStringLiteral("d%1=${d%2}${d%2}").arg(n).arg(n - 1);
    return args << ":";
}

// A first argument that starts with ":" or holds a complete tag is the template's text; otherwise
// it names a file. The result's lines end with CR LF and standard output gets one more LF, hence
// "\r\n\n"; an empty result gets neither. Switches such as ":debug" count only in the last place,
// where they also mean standard output; before it they are taken for configuration files.
// Arguments with "=" rank above files wherever they stand, as x=3 before both files shows.
INSTANTIATE_TEST_SUITE_P(
    ParseRuns, ParseProgramStdout,
    ::testing::Values(
        TStdoutCase{"TextTemplateToStdout", {":Hello ${name}", "name=World", ":"}, 0, "Hello World\r\n\n"},
        TStdoutCase{"TextTemplateLinesEndCrLf", {":a\nb ${x}", "x=1", ":"}, 0, "a\r\nb 1\r\n\n"},
        TStdoutCase{"CompleteTagMakesTemplateText", {"Build ${ver}", ":"}, 0, "Build ${ver}\r\n\n"},
        TStdoutCase{"OpenTagIsAFileName", {"Build ${ver", ":"}, 1, "Template not found\n"},
        TStdoutCase{"MissingTemplate", {"none.txt", ":"}, 1, "Template not found\n"},
        TStdoutCase{"FileTemplate", {"tmpl.txt", "one.ini", ":"}, 0, "v1.2 x1\r\n\n"},
        TStdoutCase{"RightmostFileWins", {"tmpl.txt", "one.ini", "two.ini", ":"}, 0, "v1.2 x2\r\n\n"},
        TStdoutCase{"CommandLineBeatsFiles", {"tmpl.txt", "x=3", "one.ini", "two.ini", ":"}, 0, "v1.2 x3\r\n\n"},
        TStdoutCase{"SameKeyTwiceSortedFirstWins", {":${a}", "a=2", "a=1", ":"}, 0, "1\r\n\n"},
        TStdoutCase{"QuotedNameAndValue", {":${k}", "\"k\"=\"v w\"", ":"}, 0, "v w\r\n\n"},
        TStdoutCase{"MissingConfig", {"tmpl.txt", "nope.ini", ":"}, 1, "Configuration file not found: nope.ini\n"},
        TStdoutCase{"SwitchBetweenIsAConfigName",
                    {"tmpl.txt", ":debug", "out.txt"},
                    1,
                    "Configuration file not found: :debug\n"},
        TStdoutCase{"SwitchAsTargetIsStdout", {":x", ":verbose"}, 0, "x\r\n\n"},
        TStdoutCase{"EmptyResultWritesNothing", {":", ":"}, 0, ""},
        TStdoutCase{"SelfReference", {":${a}", "a=${b}", "b=${a}", ":"}, 1, "Recursive value: a\n"},
        TStdoutCase{"ValuesThatDoubleAtEachLevel", DoublingValues(), 1, "Recursive value: d22\n"},
        TStdoutCase{"MissingIncludedFile",
                    {":${f:file}", "f=none.txt", ":"},
                    1,
                    "Cannot open file \"none.txt\". No such file or directory\n"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(ParseProgram, UsageWithTooFewParameters)
{
    // A template and a result are the least a run needs, so none or one argument gives the usage
    // text and exit code 1.
    for (const QStringList &args : {QStringList{}, QStringList{"x"}}) {
        const TRunResult r = Run(args);
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(
            r.Out.startsWith("\nUsage: parse <Template> [Config ini]... [\"section.key\"=\"value\"] <Result>\n"))
            << r.Out.left(200).toStdString();
        for (const char *part : {"rightmost configuration file takes precedence", "version.number=\"1.2 A\"",
                                 "${key:option1,option2(argument1,argument2),option3(argument)...}", "usave(key)",
                                 "isfile(key)", "milisecond", "results", "force"})
            EXPECT_TRUE(r.Out.contains(part)) << part;
        EXPECT_EQ(r.Err, QByteArray());
    }
    // With :verbose the message also goes to standard error (there is no window to show it in).
    const TRunResult verbose = Run({":verbose"});
    EXPECT_EQ(verbose.ExitCode, 1);
    EXPECT_TRUE(verbose.Err.startsWith("\nUsage: parse "));
    EXPECT_EQ(verbose.Err, verbose.Out);
}

TEST_F(ParseProgram, DebugWaitsForEnter)
{
    // The process is driven directly because RunBinary closes the input at once, and an ended
    // input would not show that the program waits.
    QProcess process;
    process.setWorkingDirectory(Dir.path());
    process.start(QStringLiteral(PARSE_BINARY), {"tmpl.txt", "one.ini", ":debug"});
    ASSERT_TRUE(process.waitForStarted());
    // The expected false means that the program is still running after 700 ms, waiting for input.
    EXPECT_FALSE(process.waitForFinished(700));
    process.write("\n");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray("v1.2 x1\r\n\n"));
}

// Template and Result are whole files as raw bytes, marks included, so encoding and line ends are
// compared exactly.
struct TFileCase {
    const char *Name;
    QByteArray Template;
    QByteArray Result;
};

class ParseProgramResultFile : public ParseProgram, public ::testing::WithParamInterface<TFileCase>
{
};

TEST_P(ParseProgramResultFile, EncodingFollowsTheTemplate)
{
    WriteFile(Dir, "t.txt", GetParam().Template);
    // The value of x has one non-ASCII character, so the result shows which encoding was used to
    // write it.
    const TRunResult r = Run({"t.txt", "x=\xC3\xA9", Dir.filePath("result.txt")});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, QByteArray());
    EXPECT_EQ(ReadBytes(Dir.filePath("result.txt")), GetParam().Result);
}

// The result takes over the template's mark and byte order. Without a mark it is written as ASCII:
// the two bytes C3 A9 are read as one character and come out as a single "?". A lone LF becomes CR
// LF, and a last line without a break gets one. An empty template gives an empty file, or the bare
// mark if it had one.
INSTANTIATE_TEST_SUITE_P(
    ParseFiles, ParseProgramResultFile,
    ::testing::Values(TFileCase{"Utf8Bom", "\xEF\xBB\xBF\xC3\xA9 ${x}\nend",
                                "\xEF\xBB\xBF\xC3\xA9 \xC3\xA9\r\nend\r\n"},
                      TFileCase{"NoBomIsAscii", "\xC3\xA9 ${x}\r\nend\r\n", "? ?\r\nend\r\n"},
                      TFileCase{"Utf16LittleEndian", Utf16("a ${x}\r\n", false), Utf16("a \xC3\xA9\r\n", false)},
                      TFileCase{"Utf16BigEndian", Utf16("a ${x}\r\n", true), Utf16("a \xC3\xA9\r\n", true)},
                      TFileCase{"EmptyTemplate", "", ""},
                      TFileCase{"EmptyUtf8Template", "\xEF\xBB\xBF", "\xEF\xBB\xBF"}),
    [](const auto &info) { return std::string(info.param.Name); });

// Configuration files and included files as other programs write them, filled into a UTF-8 template (an included
// file's every line ends with CR LF, its last one too).
TEST_F(ParseProgram, FilesWithoutAMarkAreUtf8OrTheWindowsCodePage)
{
    // The included text ends with its own CR LF and the template adds another, which is why the
    // expected results end with two.
    WriteFile(Dir, "t.txt", "\xEF\xBB\xBF${name} ${note:file}\r\n");
    struct TCase {
        const char *Name;
        QByteArray Ini, Note, Result;
    };
    // A byte such as FC before "l" is not valid UTF-8, so the file is read in the Windows code
    // page instead: 80 becomes the euro sign, 93 and 94 the curly quotes. Valid UTF-8 without a
    // mark must not be taken for that code page, and a mark must not end up in the name or the
    // text.
    const TCase cases[] = {
        {"UTF-8 without a mark", "name=Zo\xC3\xAB\n", "\xE2\x82\xAC 5\n", "Zo\xC3\xAB \xE2\x82\xAC 5\r\n\r\n"},
        {"Windows code page", "name=M\xFCller\r\n", "\x80 5 \x93quoted\x94\r\n",
         "M\xC3\xBCller \xE2\x82\xAC 5 \xE2\x80\x9Cquoted\xE2\x80\x9D\r\n\r\n"},
        {"UTF-8 with a mark", "\xEF\xBB\xBFname=K\xC3\xB6ln\r\n", "\xEF\xBB\xBFok", "K\xC3\xB6ln ok\r\n\r\n"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Opening for writing empties the file, so nothing of the previous case remains in it.
        WriteFile(Dir, "w.ini", c.Ini);
        WriteFile(Dir, "note.txt", c.Note);
        const TRunResult r = Run({"t.txt", "w.ini", "note=note.txt", "out.txt"});
        EXPECT_EQ(r.ExitCode, 0) << r.Out.toStdString();
        EXPECT_EQ(ReadBytes(Dir.filePath("out.txt")), QByteArray("\xEF\xBB\xBF") + c.Result);
    }
}

TEST_F(ParseProgram, ResultFileIsReplacedOnlyOnSuccess)
{
    // The old text is longer than the new result of 9 bytes, so writing over it without cutting it
    // off would leave a visible tail.
    const QString result = WriteFile(Dir, "result.txt", "old contents that are longer");
    EXPECT_EQ(Run({"tmpl.txt", "nope.ini", result}).ExitCode, 1);
    EXPECT_EQ(ReadBytes(result), QByteArray("old contents that are longer"));
    // This run fails later than the one before, while tags are being replaced, and the result must
    // still be untouched.
    EXPECT_EQ(Run({":${x:file}", "x=none", result}).ExitCode, 1);
    EXPECT_EQ(ReadBytes(result), QByteArray("old contents that are longer"));
    EXPECT_EQ(Run({"tmpl.txt", "one.ini", result}).ExitCode, 0);
    EXPECT_EQ(ReadBytes(result), QByteArray("v1.2 x1\r\n"));
    // A target that cannot be written is a failure, not a success.
    const TRunResult bad = Run({"tmpl.txt", "one.ini", Dir.filePath("missing/folder/result.txt")});
    EXPECT_EQ(bad.ExitCode, 1);
    EXPECT_TRUE(bad.Out.startsWith("Cannot create file")) << bad.Out.toStdString();
}

// A result named by a link to a device goes into the device; the link and the device stay what they were.
TEST_F(ParseProgram, AResultNamingADeviceIsWrittenIntoIt)
{
    const QString link = Dir.filePath("discard");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), link));
    // Putting a finished file in the target's place would swap the link for a regular file, so the
    // program has to write through the link here.
    const TRunResult r = Run({"tmpl.txt", "one.ini", link});
    EXPECT_EQ(r.ExitCode, 0) << r.Out.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/null")).isFile());
    // QDir::System is needed because the link leads to a device and would not be listed as a
    // regular file. The filter also catches names that merely contain "discard", such as a
    // temporary file beside it.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).filter("discard"),
              QStringList{"discard"})
        << "nothing staged beside it";
}

TEST_F(ParseProgram, EnvironmentTargetIsWrittenForLaterSessions)
{
    // Starts from the system environment so that the child keeps what it needs to run, then moves
    // the configuration folder into the test's own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", Dir.filePath("config"));
    const TRunResult r = RunBinary({":${build.version} \"$HOME\" \\", "one.ini", "$BUILD_VERSION"}, Dir.path(), env);
    EXPECT_EQ(r.ExitCode, 0) << r.Out.toStdString();
    EXPECT_EQ(r.Out, QByteArray());
    // The trailing CR LF of the value stays, escaped, so the file keeps one line per variable.
    EXPECT_EQ(ReadBytes(Dir.filePath("config/environment.d/60-parse-BUILD_VERSION.conf")),
              QByteArray("BUILD_VERSION=\"1.2 \\\"\\$HOME\\\" \\\\\\r\\n\"\n"));

    // The first two targets fail by their names, a path and an empty one. The third name is valid,
    // but its configuration folder is a regular file.
    const std::pair<QString, QString> failures[] = {
        {"$../escape", Dir.filePath("config")},
        {"$", Dir.filePath("config")},
        {"$GOOD_NAME", WriteFile(Dir, "not-a-folder", "x")},
    };
    for (const auto &[target, config] : failures) {
        QProcessEnvironment e = env;
        e.insert("XDG_CONFIG_HOME", config);
        const TRunResult f = RunBinary({":v", target}, Dir.path(), e);
        EXPECT_EQ(f.ExitCode, 1) << target.toStdString();
        // The message repeats the target as it was given, with its "$".
        EXPECT_EQ(f.Out, "Error setting environment variable: " + target.toUtf8() + "\n");
    }
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("config/environment.d/60-parse-../escape.conf")));
}

TEST_F(ParseProgram, SqlExitCodes)
{
    // The value itself contains "=", so the argument has to be split at the first one: the key is
    // db.conn and the rest is the connection string.
    const QString conn = "db.conn=Provider=SQLite;Data Source=" + Dir.filePath("s.db");
    const QString bad = "bad=SELECT nosuchcolumn FROM nosuchtable";
    struct TCase {
        QStringList Arguments;
        int ExitCode;
        QByteArray OutStart;
    };
    // An SQL error without "force" ends the run with code 1 and only the message is printed;
    // ":debug" puts the statement before it. With "force" the message takes the tag's place, the
    // template is finished and the code is 10. Adding "clear" removes the text but not the code,
    // so a caller still learns of the error. If the named connection key does not exist, the SQL
    // stays as plain text and the code is 0.
    const TCase cases[] = {
        {{":${q:sql(db.conn,results)}", "q=SELECT 6*7", conn, ":"}, 0, "42\r\n\r\n\n"},
        {{":[${bad:sql(db.conn)}]", bad, conn, ":"}, 1, "no such table: nosuchtable\r\n\n"},
        {{":[${bad:sql(db.conn)}]", bad, conn, ":debug"}, 1, "SQL: SELECT nosuchcolumn FROM nosuchtable\r\n\r\n"},
        {{":[${bad:sql(db.conn,force)}]", bad, conn, ":"}, 10, "[no such table: nosuchtable\r\n]\r\n\n"},
        {{":[${bad:sql(db.conn,force,clear)}]", bad, conn, ":"}, 10, "[]\r\n\n"},
        {{":[${bad:sql(nokey)}]", bad, ":"}, 0, "[SELECT nosuchcolumn FROM nosuchtable]\r\n\n"},
    };
    for (const TCase &c : cases) {
        const TRunResult r = Run(c.Arguments);
        EXPECT_EQ(r.ExitCode, c.ExitCode) << c.Arguments.join(' ').toStdString();
        // Only the start is compared, because the debug output goes on after the quoted statement
        // with the database's own message.
        EXPECT_TRUE(r.Out.startsWith(c.OutStart)) << r.Out.toStdString();
    }
}

TEST_F(ParseProgram, PostgresPasswordFromPgpass)
{
    if (qEnvironmentVariableIsEmpty("TOLLHAVEN_TEST_PG")) {
        GTEST_SKIP() << "TOLLHAVEN_TEST_PG is not set";
    }
    std::map<QString, QString> items;
    // Items are cut at blanks, so no value may contain one. The part after the first "=" is kept
    // whole, so a value may contain further ones.
    for (const QString &part : qEnvironmentVariable("TOLLHAVEN_TEST_PG").split(u' ', Qt::SkipEmptyParts))
        items[part.section(u'=', 0, 0)] = part.section(u'=', 1);
    // libpq expects the fields in this order: host, port, database, user, password. They must
    // match those in the connection string below, or the line is not used.
    const QString pgpass =
        WriteFile(Dir, "pgpass",
                  QStringLiteral("%1:%2:%3:%4:%5\n")
                      .arg(items["host"], items["port"], items["dbname"], items["user"], items["password"])
                      .toUtf8());
    // libpq ignores a password file that the group or others can access, so access is cut down to
    // the owner.
    QFile::setPermissions(pgpass, QFile::ReadOwner | QFile::WriteOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGPASSFILE", pgpass);
    // The password is left out here, so a server that asks for one can be reached only through the
    // password file.
    const QString conn = QStringLiteral("db=Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4")
                             .arg(items["host"], items["port"], items["dbname"], items["user"]);
    const TRunResult r = RunBinary({":${q:sql(db,results)}", "q=SELECT 'pg' || 1", conn, ":"}, Dir.path(), env);
    EXPECT_EQ(r.ExitCode, 0) << r.Out.toStdString();
    EXPECT_EQ(r.Out, QByteArray("pg1\r\n\r\n\n"));
}

} // namespace
