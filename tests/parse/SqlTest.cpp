/*
 * Runs SQL against SQLite and PostgreSQL, through the parser's "sql" option and directly through
 * TSqlClient. The fixture gives each test a small table of its own and registers the connection
 * string as db.conn; a test then turns a statement into a tag, lets the parser replace it and
 * compares the text. Direct queries check afterwards what the statements really changed. The
 * PostgreSQL half needs a server named by an environment variable and is skipped without it.
 */
#include "parse/ParseError.h"
#include "parse/SqlClient.h"
#include "tests/parse/ParseTestSupport.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <libpq-fe.h>

using namespace parsetest;

namespace
{

enum class TBackendKind { SQLite, PostgreSQL };

// The test server's libpq key/value string, split into its items.
std::map<QString, QString> TestServer()
{
    std::map<QString, QString> items;
    // Blanks separate the items, so no value may contain one; parts without a name before "=" are
    // dropped.
    for (const QString &part : qEnvironmentVariable("TOLLHAVEN_TEST_PG").split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq > 0)
            items[part.left(eq)] = part.mid(eq + 1);
    }
    return items;
}

// Runs one statement on a connection of its own. It suits commands that return no rows: a SELECT
// gives another status than PGRES_COMMAND_OK and would count as failed.
bool ServerExec(const QString &ADatabase, const QString &ASql)
{
    auto items = TestServer();
    const QString conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                 .arg(items["host"], items["port"], ADatabase, items["user"], items["password"]);
    PGconn *conn = PQconnectdb(conninfo.toUtf8().constData());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PGresult *res = PQexec(conn, ASql.toUtf8().constData());
        ok = PQresultStatus(res) == PGRES_COMMAND_OK;
        PQclear(res);
    }
    // libpq wants this call even when connecting failed, because the connection object exists then
    // too.
    PQfinish(conn);
    return ok;
}

// One database of each backend per test, made empty and dropped afterwards.
class ParseSql : public ::testing::TestWithParam<TBackendKind>
{
protected:
    void SetUp() override
    {
        if (GetParam() == TBackendKind::SQLite) {
            Connection = QStringLiteral("Provider=SQLite;Data Source=") + Dir.filePath("t.db");
        } else {
            if (qEnvironmentVariableIsEmpty("TOLLHAVEN_TEST_PG")) {
                // Skipping leaves SetUp before Database is set. TearDown still runs, and the empty
                // name tells it that there is nothing to drop.
                GTEST_SKIP() << "TOLLHAVEN_TEST_PG is not set";
            }
            auto items = TestServer();
            // Sixteen random hex digits keep parallel runs apart. The name is in lower case
            // because PostgreSQL folds unquoted names to that, while the connection string must
            // match the stored name exactly.
            Database = QStringLiteral("parse_%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0'));
            ASSERT_TRUE(ServerExec(items["dbname"], "CREATE DATABASE " + Database));
            Connection =
                QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
                    .arg(items["host"], items["port"], Database, items["user"], items["password"]);
        }
        Exec("CREATE TABLE t (id integer, a varchar(10), b varchar(10), c varchar(10))");
        // The NULLs stand at the start, middle and end of a row, the places where the placing of
        // TABs differs.
        Exec("INSERT INTO t VALUES (1, 'a', 'b', 'c'), (2, NULL, 'x', NULL), (3, 'a', NULL, 'b')");
        Parser.AddConfig("db.conn", Connection);
    }
    void TearDown() override
    {
        if (!Database.isEmpty()) {
            // TearDown runs before the members are destroyed, so Parser still exists here. FORCE
            // ends sessions that are still open in the database, which would otherwise block the
            // drop.
            EXPECT_TRUE(ServerExec(TestServer()["dbname"], "DROP DATABASE " + Database + " WITH (FORCE)"));
        }
    }

    // Goes past the parser with a client of its own. The false asks for a count instead of rows;
    // Query passes true to get the rows.
    void Exec(const QString &ASql)
    {
        TSqlClient client(Connection);
        QString out, err;
        ASSERT_TRUE(client.Run(ASql, false, out, err)) << err.toStdString();
    }
    QString Query(const QString &ASql)
    {
        TSqlClient client(Connection);
        QString out, err;
        EXPECT_TRUE(client.Run(ASql, true, out, err)) << err.toStdString();
        return out;
    }
    // Stores the statement under a fresh key and replaces a tag for it. The calls share one
    // Parser, so a failure recorded by SqlFailed() can come from an earlier call in the same test.
    QString Value(const QString &ASql, const QString &AOptions)
    {
        // Each call its own key: for a key given twice the line that sorts first would win.
        const QString key = QStringLiteral("q%1").arg(++FQueries);
        Parser.AddConfig(key, ASql);
        QString text = "${" + key + ":" + AOptions + "}";
        Parser.ParseText(text);
        return text;
    }

    QTemporaryDir Dir;
    QString Database;
    QString Connection;
    TParser Parser;

private:
    int FQueries = 0;
};

// Row 2 is NULL, x, NULL: the first column leaves the line empty, so x gets no TAB, and the last
// adds just its TAB, giving "x\t". Row 3 is a, NULL, b and gives "a\t\tb".
TEST_P(ParseSql, ResultsAreTabLinesWithoutNulls)
{
    // A TAB goes before a column only once the line holds something, and NULL adds no text.
    EXPECT_EQ(Value("SELECT a, b, c FROM t ORDER BY id", "sql(db.conn,results)"), "a\tb\tc\r\nx\t\r\na\t\tb\r\n");
    EXPECT_EQ(Value("SELECT a, b FROM t WHERE id = 2", "sql(db.conn,results)"), "x\r\n");
    EXPECT_EQ(Value("SELECT a FROM t WHERE id > 100", "sql(db.conn,results)"), "");
    EXPECT_FALSE(Parser.SqlFailed());
}

TEST_P(ParseSql, FlagsAreACommaListWithBlanksAndCase)
{
    // Commas and blanks both separate, quotes around the key are dropped and the unknown word
    // "other" is ignored. With no key or an unknown one the statement is not run and its text
    // remains.
    const std::pair<QString, QString> cases[] = {
        {"sql(db.conn results)", "a\r\n"},         {"sql(\"db.conn\",RESULTS)", "a\r\n"},
        {"sql(db.conn, results, other)", "a\r\n"}, {"sql(db.conn,clear,results)", ""},
        {"sql()", "SELECT a FROM t WHERE id = 1"}, {"sql(nokey,results)", "SELECT a FROM t WHERE id = 1"},
    };
    for (const auto &[options, expected] : cases)
        EXPECT_EQ(Value("SELECT a FROM t WHERE id = 1", options), expected) << options.toStdString();
    EXPECT_EQ(Query("SELECT count(*) FROM t WHERE id = 1"), "1\r\n");
}

TEST_P(ParseSql, BatchesAtGoGiveTheLastCount)
{
    // The first case changes two rows and then three, and gives 3, not the sum. A GO at the very
    // end opens no batch that would reset the count, and a statement that changes no rows counts
    // 0.
    const std::pair<QString, QString> cases[] = {
        {"UPDATE t SET c = 'y' WHERE id < 3\r\nGO\r\nUPDATE t SET c = 'z'", "3"},
        {"UPDATE t SET c = 'y'\r\nGO\r\nUPDATE t SET c = 'z' WHERE id = 2\r\nGO\r\n", "1"},
        // Several statements in one batch: every one runs, the last one counts.
        {"UPDATE t SET a = 'p' WHERE id = 1; UPDATE t SET a = 'q' WHERE id > 1", "2"},
        {"UPDATE t SET a = 'r' WHERE id = 1; CREATE TABLE u (x integer)", "0"},
        // What follows GO on its line opens the next batch.
        {"UPDATE t SET b = 'm'\r\nGO -- separator\r\nUPDATE t SET b = 'n' WHERE id = 3", "1"},
        // Lower case is no separator.
        {"UPDATE t SET b = 'k'\r\ngo", "error"},
    };
    for (const auto &[sql, expected] : cases) {
        QString got;
        // The exception is turned into a word so that the failing case fits the same table.
        try {
            got = Value(sql, "sql(db.conn)");
        } catch (const EParseError &) {
            got = "error";
        }
        EXPECT_EQ(got, expected) << sql.toStdString();
    }
    // Shows the sum of the cases: for id 1, a went from p to r, b is m and c is y. No b is "k", so
    // the batch with the lower-case "go" changed nothing.
    EXPECT_EQ(Query("SELECT a, b, c FROM t ORDER BY id"), "r\tm\ty\r\nq\tm\tz\r\nq\tn\ty\r\n");
    // The results of a batch of statements are those of its last query.
    EXPECT_EQ(Value("UPDATE t SET a = 's'; SELECT count(*) FROM t WHERE a = 's'", "sql(db.conn,results)"), "3\r\n");
}

TEST_P(ParseSql, FailingBatchWithoutForceEndsTheRun)
{
    Parser.SetDebug(false);
    try {
        Value("SELECT nosuchcolumn FROM t", "sql(db.conn,results)");
        // Reached only if Value() returned, since an error must leave it by exception.
        FAIL() << "no error";
    } catch (const EParseError &e) {
        EXPECT_TRUE(e.Message().contains("nosuchcolumn")) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().startsWith("SQL: "));
        EXPECT_TRUE(e.Message().endsWith("\r\n"));
    }

    Parser.SetDebug(true);
    try {
        // The expected text quotes just the failing batch. It begins with CR LF because the rest
        // of the GO line belongs to the next batch, and the lone LF inside the statement comes out
        // as CR LF.
        Value("UPDATE t SET a = 'd' WHERE id = 1\r\nGO\r\nSELECT nosuchcolumn\nFROM t", "sql(db.conn)");
        FAIL() << "no error";
    } catch (const EParseError &e) {
        EXPECT_TRUE(e.Message().startsWith("SQL: \r\nSELECT nosuchcolumn\r\nFROM t\r\n\r\n"))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("nosuchcolumn", Qt::CaseSensitive));
    }
    // Batches before the failing one stay done.
    EXPECT_EQ(Query("SELECT a FROM t WHERE id = 1"), "d\r\n");
}

TEST_P(ParseSql, ForceCollectsMessagesAndRunsOn)
{
    // The first and third batches fail and the middle one is valid. Both messages in the value and
    // three rows set to "f" prove that the run went on after the first error.
    const QString script =
        "SELECT nosuchcolumn FROM t\r\nGO\r\nUPDATE t SET a = 'f'\r\nGO\r\nSELECT alsomissing FROM t";
    const QString value = Value(script, "sql(db.conn,force)");
    EXPECT_TRUE(Parser.SqlFailed());
    EXPECT_TRUE(value.contains("nosuchcolumn")) << value.toStdString();
    EXPECT_TRUE(value.contains("alsomissing")) << value.toStdString();
    EXPECT_TRUE(value.endsWith("\r\n"));
    EXPECT_EQ(Query("SELECT count(*) FROM t WHERE a = 'f'"), "3\r\n");

    // A new parser is needed because the failure above is already recorded in the fixture's.
    // "clear" empties the text, but the failure must still be reported.
    TParser quiet;
    quiet.AddConfig("db.conn", Connection);
    quiet.AddConfig("q", "SELECT nosuchcolumn FROM t");
    QString text = "[${q:sql(db.conn,force,clear)}]";
    quiet.ParseText(text);
    EXPECT_EQ(text, "[]");
    EXPECT_TRUE(quiet.SqlFailed());
}

TEST_P(ParseSql, ConnectionStringTakesItsOwnTags)
{
    TParser parser;
    const QString connection = Connection;
    // Cuts off the provider item and puts it under a key of its own, so db.conn is usable only
    // once the tag in it has been replaced.
    const qsizetype split = connection.indexOf(u';');
    parser.AddConfig("db.provider", connection.left(split));
    parser.AddConfig("db.conn", "${db.provider}" + connection.mid(split));
    parser.AddConfig("q", "SELECT count(*) FROM t");
    EXPECT_EQ(Sub(parser, "${q:sql(db.conn,results)}"), "3\r\n");
}

INSTANTIATE_TEST_SUITE_P(ParseBackends, ParseSql, ::testing::Values(TBackendKind::SQLite, TBackendKind::PostgreSQL),
                         [](const auto &info) {
                             return std::string(info.param == TBackendKind::SQLite ? "SQLite" : "PostgreSQL");
                         });

TEST(ParseSqlClient, ConnectionStringsAndProviders)
{
    // Names are stored in lower case, and blanks and quotes around values are removed. The
    // semicolon inside the quoted catalog must not end its item. Empty parts and a part without
    // "=" are dropped.
    const auto items = TSqlClient::ParseConnectionString(
        " Provider = PostgreSQL ; Data Source=db.example:5433;Initial Catalog=\"bank; one\";user id='me';;junk");
    EXPECT_EQ(items.at("provider"), "PostgreSQL");
    EXPECT_EQ(items.at("data source"), "db.example:5433");
    EXPECT_EQ(items.at("user id"), "me");
    EXPECT_EQ(items.count("junk"), 0u);

    QString out, err;
    // Constructing a client with an unknown provider raises nothing; the error comes from Run,
    // with the provider's name in it.
    TSqlClient unknown("Provider=SQLOLEDB;Data Source=server");
    EXPECT_FALSE(unknown.Run("SELECT 1", true, out, err));
    EXPECT_TRUE(err.contains("SQLOLEDB")) << err.toStdString();

    TSqlClient noFile("Provider=SQLite");
    EXPECT_FALSE(noFile.Run("SELECT 1", true, out, err));

    QTemporaryDir dir;
    TSqlClient sqlite("Provider=SQLite;Data Source=" + dir.filePath("b.db"));
    // A blob of bytes that are no readable text is shown as [ERROR], while one holding plain
    // letters appears as those letters.
    ASSERT_TRUE(sqlite.Run("SELECT x'00ff', CAST('abc' AS BLOB), 1.5, 7", true, out, err)) << err.toStdString();
    EXPECT_EQ(out, "[ERROR]\tabc\t1.5\t7\r\n");
    // A text without any statement is a success that changed 0 rows.
    ASSERT_TRUE(sqlite.Run("-- nothing but a comment", false, out, err));
    EXPECT_EQ(out, "0");
}

} // namespace
