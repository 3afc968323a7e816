/*
 * Checks how a command line becomes a program name and parameters, by both ways in. Text given as
 * one string goes through Split, whose quoting and delimiter rules the table of cases pins down,
 * while an argument list from the system is taken without splitting. The accessors then work on
 * the resulting tokens, separating name from value and removing enclosing quotes.
 */
#include "parse/CommandLine.h"

#include <gtest/gtest.h>

namespace
{

struct TSplitCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char *Name;
    QString Text;
    QStringList Tokens;
};

class ParseCommandLineSplit : public ::testing::TestWithParam<TSplitCase>
{
};

TEST_P(ParseCommandLineSplit, GivesTheTokens)
{
    EXPECT_EQ(TCommandLine::Split(GetParam().Text), GetParam().Tokens);
}

// After a quoted run a blank may stand before the delimiter but not after it: "key" ="value" is
// one token, while "key" = "value" gives key= and value. A doubled quote stands for one quote only
// inside a quoted run; in the unquoted word a""b it adds nothing.
INSTANTIATE_TEST_SUITE_P(
    ParseCases, ParseCommandLineSplit,
    ::testing::Values(TSplitCase{"Example",
                                 R"(parse "C:\page template.txt" D:\config.ini version.number="1.2 A" C:\result.txt)",
                                 {"parse", R"(C:\page template.txt)", R"(D:\config.ini)", "version.number=1.2 A",
                                  R"(C:\result.txt)"}},
                      TSplitCase{"DoubledQuoteInsideRun", R"(p "a""b")", {"p", R"(a"b)"}},
                      TSplitCase{"ClosingQuoteEndsToken", R"(p "a"b)", {"p", "a", "b"}},
                      TSplitCase{"QuotedNameBlankThenDelimiter", R"(p "key" ="value")", {"p", "key=value"}},
                      TSplitCase{"DelimiterAfterQuotedRunJoins", R"(p "a" =b c)", {"p", "a=b", "c"}},
                      TSplitCase{"BlanksAroundDelimiter", R"(p "key" = "value")", {"p", "key=", "value"}},
                      TSplitCase{"QuotedNameAndValue", R"(p "section.key"="value")", {"p", "section.key=value"}},
                      TSplitCase{"UnclosedQuoteTakesRest", R"(p a "b c d)", {"p", "a", "b c d"}},
                      // Control characters are skipped before a token, but only a blank ends one.
                      TSplitCase{"OnlyBlanksSeparate", "\t p a\tb  ", {"p", "a\tb"}},
                      TSplitCase{"QuotesInsideUnquotedWord", R"(p a""b)", {"p", "ab"}},
                      TSplitCase{"EmptyQuotedValueKeepsName", R"(p name="")", {"p", "name="}},
                      TSplitCase{"EmptyText", "", {}}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(ParseCommandLine, AccessorsOfSplitText)
{
    TCommandLine cmd;
    cmd.SetText(R"(/usr/bin/parse "t.txt" "a.b"="x y" plain =bare "quoted" :DEBUG out.txt)");
    EXPECT_EQ(cmd.AppName(), "/usr/bin/parse");
    // The text has eight tokens, but the program name is not counted and parameter 0 is the one
    // after it.
    ASSERT_EQ(cmd.Count(), 7);
    EXPECT_EQ(cmd.GetParam(0), "t.txt");
    EXPECT_TRUE(cmd.IsNameValue(1));
    EXPECT_EQ(cmd.GetName(1), "a.b");
    EXPECT_EQ(cmd.GetValue(1), "x y");
    EXPECT_FALSE(cmd.IsNameValue(2));
    // A token that begins with the delimiter has no name.
    EXPECT_EQ(cmd.GetParam(3), "=bare");
    EXPECT_FALSE(cmd.IsNameValue(3));
    EXPECT_FALSE(cmd.IsNameValue(4));
    // The search ignores case, and the leading colon is part of the text compared.
    EXPECT_TRUE(cmd.Find(":debug"));
    EXPECT_FALSE(cmd.Find(":verbose"));
    // Out of range: empty and false, never a crash.
    EXPECT_EQ(cmd.GetParam(7), QString());
    EXPECT_EQ(cmd.GetParam(-1), QString());
    EXPECT_FALSE(cmd.IsNameValue(9));
    EXPECT_EQ(cmd.GetName(9), QString());
    EXPECT_EQ(cmd.GetValue(9), QString());
}

TEST(ParseCommandLine, ArgumentsFromTheSystemAreTakenAsTheyAre)
{
    // The blank in the second argument does not split it, and quotes stay in the stored argument
    // until GetName or GetValue takes them off.
    TCommandLine cmd(QStringList{"parse", "Build ${ver}", R"(k="v")", "\"n\"=v=w", "out"});
    EXPECT_EQ(cmd.AppName(), "parse");
    ASSERT_EQ(cmd.Count(), 4);
    EXPECT_EQ(cmd.GetParam(0), "Build ${ver}");
    // Name and value each lose one pair of enclosing quotes; only the first "=" separates.
    EXPECT_EQ(cmd.GetValue(1), "v");
    EXPECT_EQ(cmd.GetName(2), "n");
    EXPECT_EQ(cmd.GetValue(2), "v=w");
}

TEST(ParseCommandLine, Dequote)
{
    const TCommandLine cmd;
    // Quotes go only as a pair around the whole text, so a lone quote stays as it is and quotes
    // further in are left alone.
    const std::pair<QString, QString> cases[] = {
        {R"("abc")", "abc"},      {R"("")", ""}, {R"(")", R"(")"}, {R"("abc)", R"("abc)"}, {R"(abc")", R"(abc")"},
        {R"(a"b"c)", R"(a"b"c)"}, {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(cmd.Dequote(in), out) << in.toStdString();
}

} // namespace
