// The bracket translation and the script splitter decide what every statement of the program becomes.
#include "data/SqlDialect.h"
#include <gtest/gtest.h>

namespace
{

struct TranslateCase {
    const char *input;
    const char *expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of TranslateCase. Without it a failed case would be reported as the raw bytes of the struct
// instead of its SQL.
void PrintTo(const TranslateCase &c, std::ostream *os)
{
    *os << c.input;
}

class DialectTranslate : public ::testing::TestWithParam<TranslateCase>
{
};

TEST_P(DialectTranslate, BracketsBecomeQuotedLowerCaseNames)
{
    const TranslateCase &c = GetParam();
    // Both backends are held to the same expected text, so a translation that differs between them
    // cannot go in this table.
    for (TSqlBackend backend : {TSqlBackend::SQLite, TSqlBackend::PostgreSQL})
        EXPECT_EQ(TSqlDialect::ForBackend(backend).Translate(QString::fromUtf8(c.input)).toStdString(), c.expected);
}

// The schema prefix goes in either case, but only in front of another name: [dbo].[qn] gives "qn",
// while [dbo] alone stays a name. In [we"ird]]name] the pair ]] stands for one ] and the inner
// quote is doubled, which gives "we""ird]name".
INSTANTIATE_TEST_SUITE_P(
    Dialect, DialectTranslate,
    ::testing::Values(
        TranslateCase{"SELECT * FROM [dbo].[qn] WHERE [Bank] = :b", "SELECT * FROM \"qn\" WHERE \"bank\" = :b"},
        TranslateCase{"select [UserName] from [DBO].[admin]", "select \"username\" from \"admin\""},
        // Brackets inside literals and quoted names are data, not identifiers.
        TranslateCase{"SELECT '[dbo].[qn]', \"[x]\" FROM [t]", "SELECT '[dbo].[qn]', \"[x]\" FROM \"t\""},
        TranslateCase{"WHERE [a] LIKE 'it''s [b]' AND [c] = 1", "WHERE \"a\" LIKE 'it''s [b]' AND \"c\" = 1"},
        // A name cannot end its own quoting.
        TranslateCase{"SELECT [we\"ird]]name] FROM [t]", "SELECT \"we\"\"ird]name\" FROM \"t\""},
        TranslateCase{"-- [keep] this\nSELECT [x]", "-- [keep] this\nSELECT \"x\""},
        TranslateCase{"SELECT [dbo] FROM [t]", "SELECT \"dbo\" FROM \"t\""}));

TEST(DialectQuote, DoublesEmbeddedQuotes)
{
    EXPECT_EQ(TSqlDialect::QuoteIdentifier("Ab\"c").toStdString(), "\"ab\"\"c\"");
}

struct SplitCase {
    // Becomes the last part of the test's name through the generator at the end of the table, so
    // it must be unique there and hold only letters, digits or underscores.
    const char *name;
    const char *script;
    // The expected pieces in script order, without the semicolon or GO line that ended them and
    // without surrounding white space. Empty when the script holds nothing to run.
    std::vector<std::string> statements;
};

void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.name;
}

class DialectSplit : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(DialectSplit, CutsAtStatementEnds)
{
    const SplitCase &c = GetParam();
    const QStringList got = TSqlDialect::ForBackend(TSqlBackend::SQLite).SplitStatements(QString::fromUtf8(c.script));
    std::vector<std::string> actual;
    for (const QString &s : got)
        actual.push_back(s.toStdString());
    EXPECT_EQ(actual, c.statements);
}

// GO separates only when alone on its line, in any case and with blanks around it, so 'GO' and
// goal do not cut. In TriggerBlock the END of the CASE must not close the BEGIN block: the cut
// comes at the semicolon after the last END. BEGIN TRANSACTION opens no block and ends at its own
// semicolon.
INSTANTIATE_TEST_SUITE_P(
    Dialect, DialectSplit,
    ::testing::Values(
        SplitCase{"Plain",
                  "CREATE TABLE a (x int);\nINSERT INTO a VALUES (1);",
                  {"CREATE TABLE a (x int)", "INSERT INTO a VALUES (1)"}},
        SplitCase{"SemicolonInLiteral",
                  "INSERT INTO a VALUES ('x;y');SELECT 1",
                  {"INSERT INTO a VALUES ('x;y')", "SELECT 1"}},
        SplitCase{"Comments", "-- a; b\nSELECT 1; /* c; d */ SELECT 2;", {"-- a; b\nSELECT 1", "/* c; d */ SELECT 2"}},
        SplitCase{"OnlyComments", "-- nothing here;\n", {}},
        SplitCase{"GoLines", "SELECT 1\nGO\nSELECT 2\r\n  go  \r\nSELECT 3", {"SELECT 1", "SELECT 2", "SELECT 3"}},
        SplitCase{"GoInsideText", "SELECT 'GO'\n;SELECT goal FROM t", {"SELECT 'GO'", "SELECT goal FROM t"}},
        SplitCase{
            "DollarQuoted",
            "CREATE FUNCTION f() RETURNS int AS $body$ BEGIN RETURN 1; END; $body$ LANGUAGE plpgsql; SELECT 2",
            {"CREATE FUNCTION f() RETURNS int AS $body$ BEGIN RETURN 1; END; $body$ LANGUAGE plpgsql", "SELECT 2"}},
        SplitCase{"TriggerBlock",
                  "CREATE TRIGGER t AFTER INSERT ON a BEGIN UPDATE a SET x = CASE WHEN x > 1 THEN 1 ELSE 2 END; "
                  "DELETE FROM b; END; SELECT 1",
                  {"CREATE TRIGGER t AFTER INSERT ON a BEGIN UPDATE a SET x = CASE WHEN x > 1 THEN 1 ELSE 2 END; "
                   "DELETE FROM b; END",
                   "SELECT 1"}},
        SplitCase{
            "TransactionBegin", "BEGIN TRANSACTION; SELECT 1; COMMIT;", {"BEGIN TRANSACTION", "SELECT 1", "COMMIT"}}),
    [](const ::testing::TestParamInfo<SplitCase> &info) { return std::string(info.param.name); });

} // namespace
