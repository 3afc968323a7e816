#pragma once
// Every database test runs once per backend on a fresh, empty database that is the program's main connection.
//   class MyTest : public DbTest {};
//   TEST_P(MyTest, Something) { QSqlDatabase &db = Db(); ... }
//   TH_INSTANTIATE_DB_TEST(MyTest);
// PostgreSQL cases run against the server named by TOLLHAVEN_TEST_PG (libpq key/value string of a role that
// may create databases) and are skipped when it is unset.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

enum class TestBackend { SQLite, PostgreSQL };

std::string TestBackendName(const ::testing::TestParamInfo<TestBackend> &info);
// So that test listings show the backend by name.
void PrintTo(TestBackend backend, std::ostream *os);

class DbTest : public ::testing::TestWithParam<TestBackend>
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Set before SetUp (in the derived constructor) to have the full schema installed in the new database.
    bool fInstallSchema = false;

    TestBackend Backend() const { return GetParam(); }
    bool IsSQLite() const { return GetParam() == TestBackend::SQLite; }
    QSqlDatabase &Db();
    // A second, independent connection to the same database (as another workstation would have); closed in
    // TearDown. Each call opens a new one.
    QSqlDatabase OpenSecondConnection();
    // Runs bracketed SQL on the main connection and fails the test when it does not succeed.
    void Exec(const QString &bracketSql);
    // From now on the database refuses each of these writes of the table ("INSERT", "UPDATE", "UPDATE OF col")
    // with the message, as a full disk or a failing server would.
    void RefuseWrites(const QString &table, const QStringList &events, const QString &message);
    // The server's database (PostgreSQL) ends every session it has and refuses new ones, as a stopped server
    // does, or takes sessions again.
    void SetServerAway(bool away);
    // The server ends the session of a connection (PostgreSQL), as a restart or an administrator does, and the
    // call returns once the session is gone.
    void EndServerSession(const QSqlDatabase &connection);
    // After the test restarted the server: the test's own administration connection is opened again (the main
    // connection is the program's, which opens it again on its next statement).
    void ReopenAfterServerRestart();
    // Runs bracketed SQL with positional values, failing the test (not throwing) when it does not succeed.
    QSqlQuery Sql(const QString &bracketSql, const QVariantList &values = {});
    // The database file (SQLite) or database name (PostgreSQL).
    const QString &DatabaseLocation() const { return fLocation; }
    QString TempPath(const QString &name) const;
    // What a helper process (testsupport::StartTestChild) passes to AttachChildDatabase to work on this test's
    // database.
    QStringList ChildDatabaseArguments() const;

private:
    std::unique_ptr<QTemporaryDir> fDir;
    QString fLocation;
    QString fPgAdminConnection;
    QStringList fExtraConnections;
    bool fReady = false;
};

// In a helper process: the database named by the first two arguments (DbTest::ChildDatabaseArguments) becomes
// the program's main connection, as it is in the test. Raises when it cannot be opened.
void AttachChildDatabase(const QStringList &arguments);

// The full schema, when it can be installed.
class SchemaDbTest : public DbTest
{
protected:
    SchemaDbTest() { fInstallSchema = true; }
};

// Test names read "Suite/Suite.Case/SQLite" and "Suite/Suite.Case/PostgreSQL", so a ctest regex on the suite
// name selects them.
#define TH_INSTANTIATE_DB_TEST(Suite)                                                                                  \
    INSTANTIATE_TEST_SUITE_P(Suite, Suite, ::testing::Values(TestBackend::SQLite, TestBackend::PostgreSQL),            \
                             TestBackendName)
