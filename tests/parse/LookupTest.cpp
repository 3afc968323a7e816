/*
 * Checks how configuration lines are stored and found, how several sources are ranked, how tag
 * options are split, and how date parts are formatted. Lines go into a TConfigFile from a file or
 * one by one; a TParser holds a list of such sources and replaces tags in a text by searching
 * them. The fixture's sources define the same key on purpose, so that the value found tells which
 * source won. Dates come from a fixed time or a clock set by the test, which keeps the results
 * independent of the real time.
 */
#include "tests/parse/ParseTestSupport.h"

#include <gtest/gtest.h>

using namespace parsetest;

namespace
{

TEST(ParseConfigFile, SectionsKeysAndRawLines)
{
    QTemporaryDir dir;
    // The breaks are mixed on purpose: CR LF, a lone LF after "version=1.2" and a lone CR after
    // the indented line must all end a line.
    const QString path = WriteFile(dir, "a.ini",
                                   "version=0.9\r\n"
                                   "\r\n"
                                   "[build]\r\n"
                                   "version=1.2\n"
                                   "  indented = x \r"
                                   "free text\r\n"
                                   "[]\r\n"
                                   "bare=yes\r\n"
                                   "[BUILD]\r\n"
                                   "more=1\r\n");
    TConfigFile cfg(path);
    QString v;
    EXPECT_TRUE(cfg.FindKey("build.version", v));
    EXPECT_EQ(v, "1.2");
    // A line before any header keeps its bare key, as does a line after "[]".
    EXPECT_TRUE(cfg.FindKey("version", v));
    EXPECT_EQ(v, "0.9");
    EXPECT_TRUE(cfg.FindKey("bare", v));
    // No blanks are removed around "=": the name keeps its trailing blank.
    EXPECT_FALSE(cfg.FindKey("build.indented", v));
    // The line "  indented = x " loses its outer blanks before it is split, and keeps those around
    // "=". That leaves the name "indented " and the value " x".
    EXPECT_TRUE(cfg.FindKey("build.indented ", v));
    EXPECT_EQ(v, " x");
    // Section names and keys ignore case, so the lines under [BUILD] join those of [build].
    EXPECT_TRUE(cfg.FindKey("Build.More", v));
    EXPECT_EQ(v, "1");

    const QStringList *section = cfg.FindSection("Build");
    ASSERT_NE(section, nullptr);
    // The section keeps its lines raw and in file order, with the outer blanks that the key lookup
    // drops. "bare=yes" is absent because "[]" had closed the section.
    EXPECT_EQ(*section, (QStringList{"version=1.2", "  indented = x ", "free text", "more=1"}));
    EXPECT_EQ(cfg.FindSection("nosuch"), nullptr);
    // A line without "=" is stored too, with its section's name in front.
    EXPECT_TRUE(cfg.Text().contains("build.free text"));
}

TEST(ParseConfigFile, ByteOrderMarksAreRead)
{
    QTemporaryDir dir;
    const QString text = QString::fromUtf8("k=\xC3\xA9t\xC3\xA9\r\n");
    QByteArray le("\xFF\xFE");
    QByteArray be("\xFE\xFF");
    // Both byte orders are built unit by unit: U+00E9 becomes E9 00 in the little-endian array and
    // 00 E9 in the big-endian one.
    for (QChar c : text) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    const std::pair<const char *, QByteArray> files[] = {
        {"utf8bom", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"utf8", text.toUtf8()},
        {"utf16le", le},
        {"utf16be", be},
    };
    for (const auto &[name, bytes] : files) {
        TConfigFile cfg(WriteFile(dir, name, bytes));
        QString v;
        EXPECT_TRUE(cfg.FindKey("k", v)) << name;
        EXPECT_EQ(v, QString::fromUtf8("\xC3\xA9t\xC3\xA9")) << name;
    }
}

TEST(ParseConfigFile, FirstLineInSortedOrderWinsAndIdenticalLinesAreOne)
{
    TConfigFile cfg;
    EXPECT_TRUE(cfg.AddLine("a=2"));
    EXPECT_TRUE(cfg.AddLine("a=1"));
    EXPECT_TRUE(cfg.AddLine("k=v"));
    // Duplicates are judged on the whole line without regard to case, so "K=V" equals "k=v" and is
    // refused. The first spelling stays, which is why the lookup of "K" below gives "v".
    EXPECT_FALSE(cfg.AddLine("K=V"));
    QString v;
    // "a=1" was added later but sorts before "a=2", so order of adding does not decide.
    ASSERT_TRUE(cfg.FindKey("a", v));
    EXPECT_EQ(v, "1");
    ASSERT_TRUE(cfg.FindKey("K", v));
    EXPECT_EQ(v, "v");
    // Lines that merely begin with the key are other keys.
    cfg.AddLine("ab=3");
    cfg.AddLine("a.b=4");
    cfg.AddLine("empty=");
    ASSERT_TRUE(cfg.FindKey("ab", v));
    EXPECT_EQ(v, "3");
    // A key with an empty value counts as found; the return value, not the text, tells it from a
    // missing key.
    ASSERT_TRUE(cfg.FindKey("empty", v));
    EXPECT_EQ(v, "");
    // A whole line is no key, and neither is the tail of one: "b" must not match "a.b=4".
    EXPECT_FALSE(cfg.FindKey("a=1", v));
    EXPECT_FALSE(cfg.FindKey("b", v));
}

TEST(ParseSources, AddConfigFileReportsMissingFile)
{
    QTemporaryDir dir;
    TParser parser;
    EXPECT_FALSE(parser.AddConfigFile(dir.filePath("missing.ini")));
    // A folder is no configuration file either.
    EXPECT_FALSE(parser.AddConfigFile(dir.path()));
    // The one source is the command-line one, present from the start; the two failed calls left
    // nothing behind.
    EXPECT_EQ(parser.Configs().size(), 1u);
    EXPECT_TRUE(parser.AddConfigFile(WriteFile(dir, "a.ini", "x=1\r\n")));
    ASSERT_EQ(parser.Configs().size(), 2u);
    // Files go before the command-line source, which stays last under an empty name.
    EXPECT_EQ(parser.Configs().back().Name, QString());
    EXPECT_EQ(parser.Configs().back().Config.get(), &parser.MainConfig());
}

// Three sources: two files and the command line, each defining x; sections in both files.
class ParseLookup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Order of adding matters: two.ini comes later and so outranks one.ini, while AddConfig
        // fills the command-line source that outranks both.
        ASSERT_TRUE(Parser.AddConfigFile(WriteFile(Dir, "one.ini", "x=1\r\nonly1=a\r\n[build]\r\n  one=1\r\n")));
        ASSERT_TRUE(Parser.AddConfigFile(WriteFile(Dir, "two.ini", "x=2\r\n[build]\r\ntwo=2\r\n")));
        Parser.AddConfig("x", "3");
    }
    QTemporaryDir Dir;
    TParser Parser;
};

TEST_F(ParseLookup, PrecedenceAndOptions)
{
    qputenv("PARSE_LOOKUP_TEST_VAR", "from env");
    qunsetenv("PARSE_LOOKUP_TEST_NOPE");
    // Without options the highest-ranking source gives the value, so x is 3. With "a" the values
    // of the sources are joined in list order, giving "123", and a missing key gives an empty text
    // instead of its tag. A section likewise comes from two.ini alone unless "a" joins both, each
    // line ending with CR LF. In "${year:s,d}" the section lookup fails and the date part is not
    // tried afterwards, so the tag stays.
    const std::pair<QString, QString> cases[] = {
        {"${x}", "3"},
        {"${x:a}", "123"},
        {"${only1}", "a"},
        {"${only1:a}", "a"},
        {"${missing}", "${missing}"},
        {"${missing:a}", ""},
        {"${missing:b}", ""},
        {"${PARSE_LOOKUP_TEST_VAR:e}", "from env"},
        {"${PARSE_LOOKUP_TEST_NOPE:e}", "${PARSE_LOOKUP_TEST_NOPE:e}"},
        {"${PARSE_LOOKUP_TEST_NOPE:e,b}", ""},
        // Environment names keep their case on this platform.
        {"${parse_lookup_test_var:e}", "${parse_lookup_test_var:e}"},
        {"${build:s}", "two=2\r\n"},
        {"${build:s,a}", "  one=1\r\ntwo=2\r\n"},
        {"${BUILD:s}", "two=2\r\n"},
        {"${nosection:s}", "${nosection:s}"},
        // The blank belongs to the option's name, so this is no "b".
        {"${missing: b}", "${missing: b}"},
        // "e" goes before "s", and "s" before "d".
        {"${PARSE_LOOKUP_TEST_VAR:s,e}", "from env"},
        {"${year:s,d}", "${year:s,d}"},
    };
    for (const auto &[tag, expected] : cases)
        EXPECT_EQ(Sub(Parser, tag), expected) << tag.toStdString();
}

TEST_F(ParseLookup, WithoutCommandLineTheRightmostFileWins)
{
    // A fresh parser reuses the files written by SetUp but has no x on its command line.
    TParser parser;
    ASSERT_TRUE(parser.AddConfigFile(Dir.filePath("one.ini")));
    ASSERT_TRUE(parser.AddConfigFile(Dir.filePath("two.ini")));
    EXPECT_EQ(Sub(parser, "${x}"), "2");
}

// EXPECT_EQ compares whole vectors of these entries, which needs the equality operator.
struct TOptionEntry {
    QString Name;
    QString Argument;
    bool operator==(const TOptionEntry &) const = default;
};

TEST(ParseOptions, ForEachOptionGrammar)
{
    // Commas inside parentheses belong to the argument, and empty items are dropped. A closing
    // parenthesis ends the option even without a comma, so "if(a=1|2)b" gives two. An unclosed
    // argument runs to the end of the text, and blanks remain part of the name.
    const std::pair<QString, std::vector<TOptionEntry>> cases[] = {
        {"", {}},
        {",,,", {}},
        {"a", {{"a", ""}}},
        {"a,b", {{"a", ""}, {"b", ""}}},
        {",a,,b,", {{"a", ""}, {"b", ""}}},
        {"r(\\,/),clear", {{"r", "\\,/"}, {"clear", ""}}},
        {"sql(db, results),x", {{"sql", "db, results"}, {"x", ""}}},
        {"if(a=1|2)b", {{"if", "a=1|2"}, {"b", ""}}},
        {"file(unclosed", {{"file", "unclosed"}}},
        {" b,c ", {{" b", ""}, {"c ", ""}}},
        {"a,(x)", {{"a", ""}, {"", "x"}}},
    };
    for (const auto &[options, expected] : cases) {
        std::vector<TOptionEntry> seen;
        // Returning false asks for the next option; returning true, as the counter below does at
        // "b", ends the walk before "c".
        TParser::ForEachOption(options, [&](const QString &n, const QString &a) {
            seen.push_back({n, a});
            return false;
        });
        EXPECT_EQ(seen, expected) << options.toStdString();
    }

    int calls = 0;
    TParser::ForEachOption("a,b,c", [&](const QString &, const QString &) { return ++calls == 2; });
    EXPECT_EQ(calls, 2);

    EXPECT_TRUE(TParser::HasOption("B", "a,b(x)"));
    // The option here is named " b" with its blank, so it does not match.
    EXPECT_FALSE(TParser::HasOption("b", "a, b"));
    EXPECT_FALSE(TParser::HasOption("b", "ab"));
}

struct TDateCase {
    const char *Tag;
    const char *Options;
    bool Found;
    const char *Text;
};

TEST(ParseDateParts, AtAGivenTime)
{
    const QDateTime afternoon(QDate(2024, 3, 9), QTime(13, 5, 7, 45));
    // Numbers are padded to two digits unless "n0" is given: with "12", hour 13 becomes "01", and
    // "1" with "n0". The name known for the fraction is "milisecond"; "millisecond" is not found.
    const TDateCase cases[] = {
        {"hour", "d", true, "13"},       {"hour", "d,12", true, "01"},  {"hour", "d,12,n0", true, "1"},
        {"minute", "d", true, "05"},     {"second", "d,n0", true, "7"}, {"second", "d", true, "07"},
        {"milisecond", "d", true, "45"}, {"ampm", "d", true, "PM"},     {"AmPm", "d", true, "PM"},
        {"year", "d", true, "2024"},     {"month", "d", true, "03"},    {"day", "D,N0", true, "9"},
        {"millisecond", "d", false, ""}, {"week", "d", false, ""},
    };
    for (const TDateCase &c : cases) {
        QString text;
        EXPECT_EQ(TParser::GetDatePart(c.Tag, c.Options, afternoon, text), c.Found) << c.Tag;
        if (c.Found) {
            EXPECT_EQ(text, c.Text) << c.Tag << " " << c.Options;
        }
    }

    // The 12-hour clock counts from 0 to 11, so noon gives "00" and 23:00 gives "11"; "ampm" tells
    // the halves of the day apart.
    const std::tuple<QTime, const char *, const char *> clock[] = {
        {QTime(0, 0, 0, 7), "milisecond", "07"}, {QTime(0, 0), "hour", "00"},  {QTime(12, 0), "hour", "00"},
        {QTime(11, 59), "ampm", "AM"},           {QTime(12, 0), "ampm", "PM"}, {QTime(23, 0), "hour", "11"},
    };
    for (const auto &[time, name, expected] : clock) {
        QString text;
        ASSERT_TRUE(TParser::GetDatePart(name, "d,12", QDateTime(QDate(2024, 1, 1), time), text));
        EXPECT_EQ(text, expected) << name << " " << time.toString().toStdString();
    }
}

TEST(ParseDateParts, TagsReadTheParsersClock)
{
    TParser parser;
    parser.SetClock([] { return QDateTime(QDate(2023, 12, 31), QTime(0, 1, 2, 3)); });
    // An unknown part keeps its tag, but "b" turns it into an empty text, which is why the
    // expected string ends with a blank.
    EXPECT_EQ(Sub(parser, "${year:d}-${month:d}-${day:d} ${hour:d}:${minute:d}:${second:d}.${milisecond:d,n0} "
                          "${ampm:d} ${millisecond:d} ${nothing:d,b}"),
              "2023-12-31 00:01:02.3 AM ${millisecond:d} ");
}

} // namespace
