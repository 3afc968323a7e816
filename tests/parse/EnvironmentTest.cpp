/*
 * Checks how the names and values of persistent environment variables are validated, escaped and
 * stored, and how text is cut into lines, encoded and recognised by its byte order mark. The
 * storing test points XDG_CONFIG_HOME at a temporary folder for the whole process. Its steps build
 * on one another, since the file left by one write is what the next must replace or keep.
 */
#include "parse/EnvironmentUtils.h"
#include "parse/TextFile.h"
#include "tests/common/TestSupport.h"
#include "tests/parse/ParseTestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace parsetest;

namespace
{

TEST(ParseEnvironment, NamesThatMayBecomeFileNames)
{
    // The last name starts with a non-ASCII letter. Its literal is split because B and E are hex
    // digits and would otherwise be read as part of the \x9C escape.
    const std::pair<QString, bool> cases[] = {
        {"BUILD_VERSION", true},
        {"_x1", true},
        {"a", true},
        {"", false},
        {"1ABC", false},
        {"A-B", false},
        {"../x", false},
        {"A B", false},
        {"A=B", false},
        {"A/B", false},
        {QString::fromUtf8("\xC3\x9C"
                           "BER"),
         false},
    };
    for (const auto &[name, valid] : cases)
        EXPECT_EQ(IsValidEnvironmentName(name), valid) << name.toStdString();
}

TEST(ParseEnvironment, ValuesStayOnOneLine)
{
    // Line breaks become the two characters \r or \n, while a quote, dollar, backtick or backslash
    // gets a backslash before it. A tab passes unchanged.
    const std::pair<QString, QString> cases[] = {
        {"1.2\r\n", R"("1.2\r\n")"},
        {"a\nb", R"("a\nb")"},
        {R"(say "hi" $HOME `x` \)", R"("say \"hi\" \$HOME \`x\` \\")"},
        {"", R"("")"},
        {"tab\there", "\"tab\there\""},
    };
    for (const auto &[value, escaped] : cases)
        EXPECT_EQ(EscapeEnvironmentValue(value), escaped) << value.toStdString();
}

TEST(ParseEnvironment, SetsOwnEnvironmentAndFile)
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath("cfg").toUtf8());
    // Without this an inherited value could hide that the call failed to set the variable.
    qunsetenv("PARSE_ENV_TEST_VALUE");
    ASSERT_TRUE(SetEnvironmentVariablePersistent("PARSE_ENV_TEST_VALUE", "line one\r\nline two\r\n"));
    EXPECT_EQ(qgetenv("PARSE_ENV_TEST_VALUE"), QByteArray("line one\r\nline two\r\n"));
    EXPECT_EQ(PersistentEnvironmentFile("PARSE_ENV_TEST_VALUE"),
              dir.filePath("cfg/environment.d/60-parse-PARSE_ENV_TEST_VALUE.conf"));
    // The process sees the raw value, but the file holds backslash sequences: its one real line
    // break is the final LF.
    EXPECT_EQ(ReadBytes(dir.filePath("cfg/environment.d/60-parse-PARSE_ENV_TEST_VALUE.conf")),
              QByteArray("PARSE_ENV_TEST_VALUE=\"line one\\r\\nline two\\r\\n\"\n"));
    // Written again, the file holds only the newer value.
    ASSERT_TRUE(SetEnvironmentVariablePersistent("PARSE_ENV_TEST_VALUE", "v2"));
    EXPECT_EQ(ReadBytes(dir.filePath("cfg/environment.d/60-parse-PARSE_ENV_TEST_VALUE.conf")),
              QByteArray("PARSE_ENV_TEST_VALUE=\"v2\"\n"));

    // On a full disk the write fails and the file keeps the value it had, with nothing beside it.
    {
        // The line to be written would take 88 bytes: 20 for the name, 1 for "=", 2 quotes, 64
        // letters and the LF.
        const testsupport::TFileSizeLimit full(16);
        ASSERT_TRUE(full.Active());
        EXPECT_FALSE(SetEnvironmentVariablePersistent("PARSE_ENV_TEST_VALUE", QString(64, u'x')));
    }
    EXPECT_EQ(ReadBytes(dir.filePath("cfg/environment.d/60-parse-PARSE_ENV_TEST_VALUE.conf")),
              QByteArray("PARSE_ENV_TEST_VALUE=\"v2\"\n"));
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would be
    // counted.
    EXPECT_EQ(QDir(dir.filePath("cfg/environment.d")).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // When the persistent write fails, the answer is false, whatever the own environment says.
    qputenv("XDG_CONFIG_HOME", WriteFile(dir, "plainfile", "x").toUtf8());
    // XDG_CONFIG_HOME now names a regular file, so no environment.d folder can be made below it.
    EXPECT_FALSE(SetEnvironmentVariablePersistent("PARSE_ENV_TEST_OTHER", "v"));
    EXPECT_FALSE(SetEnvironmentVariablePersistent("../PARSE", "v"));
}

TEST(ParseTextFile, LinesAndEncodings)
{
    // CR LF, a lone CR and a lone LF each end a line, and a final break opens no further line. In
    // "a\n\r" the LF ends "a" and the CR ends an empty second line.
    const std::pair<QString, QStringList> lines[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"\r\n", {""}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\n\r", {"a", ""}},
    };
    for (const auto &[text, expected] : lines)
        EXPECT_EQ(textfile::SplitLines(text), expected) << text.toStdString();

    // The last character takes two UTF-16 units, yet ASCII output must give one "?" for it, not
    // two.
    const QStringList sample{QString::fromUtf8("a\xC3\xA9\xF0\x9F\x98\x80"), ""};
    EXPECT_EQ(textfile::EncodeLines(sample, TTextEncoding::teASCII), QByteArray("a??\r\n\r\n"));
    EXPECT_EQ(textfile::EncodeLines(sample, TTextEncoding::teUTF8), QByteArray("\xEF\xBB\xBF"
                                                                               "a\xC3\xA9\xF0\x9F\x98\x80\r\n\r\n"));
    EXPECT_EQ(textfile::EncodeLines({}, TTextEncoding::teUTF16LE), QByteArray("\xFF\xFE"));
    // The length is explicit because the bytes include NULs, at which a plain conversion from a
    // literal would stop.
    EXPECT_EQ(textfile::EncodeLines({"A"}, TTextEncoding::teUTF16BE), QByteArray("\xFE\xFF\0A\0\r\0\n", 8));

    QTemporaryDir dir;
    // Conversion from a literal ends at the first NUL, so the UTF-16 entries hold little more than
    // their mark, and the mark alone must decide. Two of the three UTF-8 mark bytes are not
    // enough.
    const std::pair<QByteArray, TTextEncoding> boms[] = {
        {"\xEF\xBB\xBFx", TTextEncoding::teUTF8},  {"\xFF\xFEx\0", TTextEncoding::teUTF16LE},
        {"\xFE\xFF\0x", TTextEncoding::teUTF16BE}, {"\xEF\xBBx", TTextEncoding::teASCII},
        {"plain", TTextEncoding::teASCII},         {"", TTextEncoding::teASCII},
    };
    int n = 0;
    for (const auto &[bytes, encoding] : boms)
        EXPECT_EQ(TParser::DetectEncoding(WriteFile(dir, QString::number(++n), bytes)), encoding) << n;
    EXPECT_EQ(TParser::DetectEncoding(dir.filePath("missing")), TTextEncoding::teASCII);
}

} // namespace
