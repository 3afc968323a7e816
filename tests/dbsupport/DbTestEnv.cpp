/*
 * Gives each database test a fresh database and removes it afterwards: a file in a temporary
 * folder for SQLite, or a newly created database on the server described by TOLLHAVEN_TEST_PG.
 * SetUp opens it and attaches it to the global dmTHADOData, so the tests and the program's code
 * share one main connection, which Db() returns. Further helpers provoke failures such as refused
 * writes, an unreachable database or a lost session. ChildDatabaseArguments and
 * AttachChildDatabase let a helper process open the same database.
 */
#include "tests/dbsupport/DbTestEnv.h"
#include "data/DbConnection.h"
#include "data/SchemaScripts.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "util/Exceptions.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <memory>
#include <unistd.h>

namespace
{

int NextSerial()
{
    static int serial = 0;
    return ++serial;
}

// The process id keeps test programs running side by side apart on a shared server, and the serial
// separates names within one process. In the first PostgreSQL test of process 4711 the main
// connection takes serial 1, the admin connection 2 and the database 3, giving th_t_4711_3.
QString UniqueName(const char *prefix)
{
    return QStringLiteral("%1_%2_%3").arg(QLatin1String(prefix)).arg(getpid()).arg(NextSerial());
}

// The data module lives for the whole test binary, as it does for the program.
void EnsureDataModule()
{
    // An existing module is used as it is. Otherwise the constructor is relied on to set the
    // global pointer, which callers use straight afterwards.
    static std::unique_ptr<TdmTHADOData> module;
    if (!dmTHADOData)
        module = std::make_unique<TdmTHADOData>();
}

// A test database is thrown away after the test, so SQLite need not wait for the disk after each write; the
// program's own connections keep their safe setting.
void SkipDiskSync(QSqlDatabase &db)
{
    if (db.driverName() == QLatin1String("QSQLITE"))
        ExecSql(db, "PRAGMA synchronous = OFF");
}

} // namespace

std::string TestBackendName(const ::testing::TestParamInfo<TestBackend> &info)
{
    return info.param == TestBackend::SQLite ? "SQLite" : "PostgreSQL";
}

// GoogleTest finds this function by argument lookup and prints the name in place of the raw value.
void PrintTo(TestBackend backend, std::ostream *os)
{
    *os << (backend == TestBackend::SQLite ? "SQLite" : "PostgreSQL");
}

// A failed assertion or a skip leaves this function early with fReady still false. Derived
// fixtures must check for that before they touch the database.
void DbTest::SetUp()
{
    EnsureDataModule();
    const QString mainName = UniqueName("th_test_main");
    QSqlDatabase db;
    if (GetParam() == TestBackend::SQLite) {
        fDir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(fDir->isValid());
        fLocation = fDir->filePath("test.db");
        db = QSqlDatabase::addDatabase("QSQLITE", mainName);
        db.setDatabaseName(fLocation);
    } else {
        const QString settings = qEnvironmentVariable("TOLLHAVEN_TEST_PG");
        if (settings.isEmpty())
            GTEST_SKIP() << "TOLLHAVEN_TEST_PG is not set";
        fDir = std::make_unique<QTemporaryDir>();
        // The name is stored before the connection is opened, so TearDown can remove it even if
        // opening or creating the database fails.
        fPgAdminConnection = UniqueName("th_test_admin");
        {
            // The inner block ends the local handle and its query, but the named connection stays
            // open. TearDown needs it to drop the database, which cannot be done from inside that
            // database.
            QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", fPgAdminConnection);
            ApplyLibpqSettings(admin, settings);
            ASSERT_TRUE(admin.open()) << admin.lastError().text().toStdString();
            // The server folds unquoted names to lower case, while the connection setting and the
            // datname comparison in SetServerAway are exact, so the name is kept in lower case
            // throughout.
            fLocation = UniqueName("th_t").toLower();
            QSqlQuery q(admin);
            ASSERT_TRUE(q.exec("CREATE DATABASE " + fLocation)) << q.lastError().text().toStdString();
        }
        db = QSqlDatabase::addDatabase("QPSQL", mainName);
        ApplyLibpqSettings(db, settings);
        // Set after the general settings so that it replaces a database name given there.
        db.setDatabaseName(fLocation);
    }
    try {
        OpenConfigured(db);
        SkipDiskSync(db);
        // An extension belongs to a single database, so the new one needs its own before the
        // schema goes in. IF NOT EXISTS covers a server whose template already has it.
        if (GetParam() == TestBackend::PostgreSQL)
            ExecSql(db, "CREATE EXTENSION IF NOT EXISTS citext");
        dmTHADOData->AttachConnection(db);
        if (fInstallSchema) {
            InstallFreshSchema(dmTHADOData->dbADOMain);
        }
    } catch (const std::exception &e) {
        FAIL() << "cannot prepare the test database: " << e.what();
    }
    fReady = true;
}

// Runs after a failed or skipped SetUp too, so each step first checks what was really created.
// Connections go before the database, and the folder with the SQLite file goes last.
void DbTest::TearDown()
{
    for (const QString &name : fExtraConnections)
        CloseAndRemoveConnection(name);
    fExtraConnections.clear();
    if (dmTHADOData && dmTHADOData->dbADOMain.isValid()) {
        // The name is read before the module lets go of its handle. Qt expects no handle to be in
        // use when a connection is removed, so the empty one is attached first.
        const QString name = dmTHADOData->dbADOMain.connectionName();
        dmTHADOData->AttachConnection(QSqlDatabase());
        CloseAndRemoveConnection(name);
    }
    if (!fPgAdminConnection.isEmpty()) {
        {
            QSqlDatabase admin = QSqlDatabase::database(fPgAdminConnection, false);
            if (admin.isOpen() && !fLocation.isEmpty()) {
                QSqlQuery q(admin);
                // FORCE ends sessions that are still connected, which would otherwise make the
                // server refuse the drop.
                if (!q.exec("DROP DATABASE IF EXISTS " + fLocation + " WITH (FORCE)"))
                    ADD_FAILURE() << "cannot drop " << fLocation.toStdString() << ": "
                                  << q.lastError().text().toStdString();
            }
        }
        CloseAndRemoveConnection(fPgAdminConnection);
        fPgAdminConnection.clear();
    }
    fDir.reset();
    fReady = false;
}

QSqlDatabase &DbTest::Db()
{
    return dmTHADOData->dbADOMain;
}

QSqlDatabase DbTest::OpenSecondConnection()
{
    const QString name = UniqueName("th_test_second");
    // Noted before opening, so TearDown cleans up even if the opening throws.
    fExtraConnections << name;
    QSqlDatabase db = OpenSiblingConnection(Db(), name);
    SkipDiskSync(db);
    return db;
}

// Makes the given events on a table fail with the message. INSERT and UPDATE on admin give the
// triggers refuse_admin_0 and refuse_admin_1 on SQLite, but one trigger on INSERT OR UPDATE on
// PostgreSQL. The message is placed inside a quoted SQL literal, so it must not contain an
// apostrophe.
void DbTest::RefuseWrites(const QString &table, const QStringList &events, const QString &message)
{
    const QString name = QStringLiteral("refuse_") + table;
    if (IsSQLite()) {
        // One trigger per event: the embedded database takes no OR between them.
        for (int i = 0; i < events.size(); ++i)
            Exec(QStringLiteral("CREATE TRIGGER %1_%2 BEFORE %3 ON %4 BEGIN SELECT RAISE(ABORT, '%5'); END")
                     .arg(name)
                     .arg(i)
                     .arg(events[i], table, message));
        return;
    }
    Exec(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION '%2'; END $$ LANGUAGE "
                        "plpgsql")
             .arg(name, message));
    Exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
             .arg(name, events.join(QStringLiteral(" OR ")), table));
}

// New connections are forbidden before the existing ones are ended; the other way round a client
// could reconnect in between. Passing false only allows connections again, and the ended sessions
// stay ended.
void DbTest::SetServerAway(bool away)
{
    ASSERT_FALSE(fPgAdminConnection.isEmpty()) << "only a server's database goes away";
    QSqlQuery q(QSqlDatabase::database(fPgAdminConnection, false));
    ASSERT_TRUE(
        q.exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2").arg(fLocation, away ? "false" : "true")))
        << q.lastError().text().toStdString();
    if (away) {
        ASSERT_TRUE(
            q.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + fLocation + "'"))
            << q.lastError().text().toStdString();
    }
}

void DbTest::EndServerSession(const QSqlDatabase &connection)
{
    int backend = 0;
    {
        // Only the connection itself can tell its backend's process id, so it is asked before the
        // session is ended from a second connection.
        QSqlQuery own = ExecSql(connection, "SELECT pg_backend_pid()");
        ASSERT_TRUE(own.next());
        backend = own.value(0).toInt();
    }
    QSqlDatabase other = OpenSecondConnection();
    QSqlQuery end = ExecSqlValues(other, "SELECT pg_terminate_backend(?)", {backend});
    ASSERT_TRUE(end.next() && end.value(0).toBool());
    // The server has ended the backend once it has left the activity list.
    for (int i = 0; i < 100; ++i) {
        QSqlQuery alive = ExecSqlValues(other, "SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?", {backend});
        if (alive.next() && alive.value(0).toInt() == 0)
            return;
        // The terminate call only sends a signal, hence the polling: 100 rounds of 20 ms wait
        // about two seconds before the test fails.
        QThread::msleep(20);
    }
    FAIL() << "the session was not ended";
}

void DbTest::ReopenAfterServerRestart()
{
    // The main connection is the program's, which opens it again itself.
    QSqlDatabase admin = QSqlDatabase::database(fPgAdminConnection, false);
    // SQLite tests have no admin connection and stop here. For a server it must work again, since
    // TearDown drops the database through it.
    if (!admin.isValid())
        return;
    admin.close();
    if (!admin.open())
        ADD_FAILURE() << "cannot open the server's admin connection again: " << admin.lastError().text().toStdString();
}

// An exception becomes a recorded failure, so the test carries on and its clean-up still runs.
void DbTest::Exec(const QString &bracketSql)
{
    try {
        ExecSql(Db(), bracketSql);
    } catch (const std::exception &e) {
        ADD_FAILURE() << "statement failed: " << bracketSql.toStdString() << "\n" << e.what();
    }
}

QSqlQuery DbTest::Sql(const QString &bracketSql, const QVariantList &values)
{
    try {
        return ExecSqlValues(Db(), bracketSql, values);
    } catch (const std::exception &e) {
        ADD_FAILURE() << "statement failed: " << bracketSql.toStdString() << "\n" << e.what();
    }
    // After a failure the caller gets a query without a result, on which next() simply returns
    // false.
    return QSqlQuery(Db());
}

QString DbTest::TempPath(const QString &name) const
{
    return fDir ? fDir->filePath(name) : name;
}

// The order is a contract with AttachChildDatabase: first the backend, then the file path or the
// server's database name.
QStringList DbTest::ChildDatabaseArguments() const
{
    return {IsSQLite() ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"), fLocation};
}

void AttachChildDatabase(const QStringList &arguments)
{
    if (arguments.size() < 2)
        throw EDatabaseError("the helper was given no database");
    EnsureDataModule();
    QSqlDatabase db;
    if (arguments[0] == QLatin1String("SQLite")) {
        db = QSqlDatabase::addDatabase("QSQLITE", UniqueName("th_child_main"));
    } else {
        db = QSqlDatabase::addDatabase("QPSQL", UniqueName("th_child_main"));
        // The arguments carry only the database name, so the helper process needs the same
        // environment variable to reach the server.
        ApplyLibpqSettings(db, qEnvironmentVariable("TOLLHAVEN_TEST_PG"));
    }
    db.setDatabaseName(arguments[1]);
    OpenConfigured(db);
    SkipDiskSync(db);
    dmTHADOData->AttachConnection(db);
}
