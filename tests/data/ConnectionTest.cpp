// Connecting to the shared server from a data link file that holds no password.
#include "data/DbConnection.h"
#include "data/DbTransaction.h"
#include "data/SqlUtils.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/dbsupport/OwnServer.h"
#include "util/Exceptions.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using testsupport::ConnectionSetting;

// A connection (not opened) of the driver to the server the libpq settings name, as their role.
QSqlDatabase AddPgConnection(const QString &settings, const QString &name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(ConnectionSetting(settings, "host"));
    db.setPort(ConnectionSetting(settings, "port").toInt());
    db.setDatabaseName(ConnectionSetting(settings, "dbname"));
    db.setUserName(ConnectionSetting(settings, "user"));
    db.setPassword(ConnectionSetting(settings, "password"));
    return db;
}

TEST(ConnectionPostgres, OpensFromTheDataLinkFileAndNamesItsSessions)
{
    const QString settings = qEnvironmentVariable("TOLLHAVEN_TEST_PG");
    if (settings.isEmpty())
        GTEST_SKIP() << "TOLLHAVEN_TEST_PG is not set";
    QTemporaryDir dir;
    // The password comes from the standard password file, never from the data link file.
    const QString pgpass = dir.filePath("pgpass");
    QFile f(pgpass);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("*:*:*:" + ConnectionSetting(settings, "user") + ":" + ConnectionSetting(settings, "password") + "\n")
                .toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qputenv("PGPASSFILE", pgpass.toUtf8());

    TUdlFile udl;
    udl.SetProviderName("PostgreSQL");
    udl.SetIntegratedSecurity("");
    udl.SetDataSource(ConnectionSetting(settings, "host") + ":" + ConnectionSetting(settings, "port"));
    udl.SetInitialCatalog(ConnectionSetting(settings, "dbname"));
    udl.SetValue("User ID", ConnectionSetting(settings, "user"));
    ASSERT_FALSE(udl.HasPassword());
    {
        QSqlDatabase db = OpenUdlConnection(udl, "th_conn_test");
        EXPECT_EQ(db.driverName(), "QPSQL");
        EXPECT_TRUE(db.password().isEmpty());
        EXPECT_EQ(GetSQLDatabaseName(db), ConnectionSetting(settings, "dbname"));
        QStringList users;
        GetConnectedUsers(db, users);
        EXPECT_TRUE(users.contains(ConnectionSetting(settings, "user") + " on " + GetSQLHostName(db)))
            << users.join("|").toStdString();
    }
    CloseAndRemoveConnection("th_conn_test");
}

// A log-on that finds the server's sessions taken (here the role's limit, as other users' list readers take them
// for a few seconds after a long list) waits for one to come free instead of failing at once; a server that stays
// full is said as before, within the bound.
TEST(ConnectionPostgres, ALogOnWaitsAFewSecondsForRoomOnAFullServer)
{
    const QString settings = qEnvironmentVariable("TOLLHAVEN_TEST_PG");
    if (settings.isEmpty())
        GTEST_SKIP() << "TOLLHAVEN_TEST_PG is not set";
    const QString role = QStringLiteral("th_room_%1").arg(QCoreApplication::applicationPid());
    const QString admin = QStringLiteral("th_room_admin");
    const QString holder = QStringLiteral("th_room_holder");
    {
        QSqlDatabase a = AddPgConnection(settings, admin);
        ASSERT_TRUE(a.open()) << a.lastError().text().toStdString();
        QSqlQuery q(a);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE ROLE %1 LOGIN CONNECTION LIMIT 1").arg(role)))
            << q.lastError().text().toStdString();
        QSqlDatabase h = QSqlDatabase::cloneDatabase(a, holder);
        h.setUserName(role);
        h.setPassword(QString());
        ASSERT_TRUE(h.open()) << h.lastError().text().toStdString();
    }
    const auto cleanUp = qScopeGuard([&] {
        CloseAndRemoveConnection(holder);
        CloseAndRemoveConnection(QStringLiteral("th_room_user"));
        {
            QSqlQuery q(QSqlDatabase::database(admin));
            q.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '%1'")
                       .arg(role));
            q.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        }
        CloseAndRemoveConnection(admin);
    });
    const QString connection = QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4")
                                   .arg(ConnectionSetting(settings, "host"), ConnectionSetting(settings, "port"),
                                        ConnectionSetting(settings, "dbname"), role);

    // Full the whole time: refused after the wait, with the server's reason.
    QElapsedTimer took;
    took.start();
    try {
        OpenConnectionString(connection, QStringLiteral("th_room_user"));
        ADD_FAILURE() << "the log-on went through on a full server";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("too many connections"))) << e.Message().toStdString();
    }
    EXPECT_GE(took.elapsed(), 8000);
    EXPECT_LT(took.elapsed(), 15000);
    CloseAndRemoveConnection(QStringLiteral("th_room_user"));

    // The other session ends two seconds on: the log-on goes through.
    QTimer::singleShot(2000, [&] { QSqlDatabase::database(holder, false).close(); });
    std::atomic<bool> opened{false};
    std::thread waiting([&] {
        try {
            QSqlDatabase db = OpenConnectionString(connection, QStringLiteral("th_room_user"));
            opened = db.isOpen();
        } catch (const std::exception &) {
        }
        CloseAndRemoveConnection(QStringLiteral("th_room_user"));
    });
    QElapsedTimer loop;
    loop.start();
    while (loop.elapsed() < 15000 && !opened)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    waiting.join();
    EXPECT_TRUE(opened) << "the log-on did not wait for the session that came free";
}

// A workstation opening the database named by its first argument (a connection string); says "opened", or
// "refused: " and why, and how long it took in seconds.
TH_TEST_CHILD(OpenConnection)
{
    QElapsedTimer took;
    took.start();
    try {
        OpenConnectionString(arguments.value(0), QStringLiteral("th_silent"));
        std::printf("opened %lld\n", took.elapsed() / 1000);
        return 0;
    } catch (const std::exception &e) {
        std::printf("refused %lld: %s\n", took.elapsed() / 1000, e.what());
        return 1;
    }
}

// A server machine that takes the connection and then never answers (hung, or cut off behind a network that
// still accepts) is given up after a while with a message, instead of holding the program forever.
// A port on this machine whose connections the system completes but nobody ever reads or answers.
class TSilentServer
{
public:
    TSilentServer()
    {
        fSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fSocket < 0 || ::bind(fSocket, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(fSocket, 4) != 0 || ::getsockname(fSocket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        fPort = ntohs(address.sin_port);
    }
    ~TSilentServer()
    {
        if (fSocket >= 0)
            ::close(fSocket);
    }
    TSilentServer(const TSilentServer &) = delete;
    TSilentServer &operator=(const TSilentServer &) = delete;
    // 0 when it could not be set up.
    int Port() const { return fPort; }

private:
    int fSocket = -1;
    int fPort = 0;
};

TEST(ConnectionPostgres, AServerThatNeverAnswersIsGivenUpWithAMessage)
{
    TSilentServer silent;
    ASSERT_GT(silent.Port(), 0);
    const auto user = testsupport::StartTestChild(
        "OpenConnection", {QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:%1;Initial Catalog=silent;"
                                          "User ID=nobody")
                               .arg(silent.Port())});
    ASSERT_TRUE(user);
    const bool ended = user->waitForFinished(45000);
    if (!ended) {
        user->kill();
        user->waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "still waiting for the server after 45 seconds";
    const QString said = QString::fromUtf8(user->readAllStandardOutput());
    EXPECT_EQ(user->exitCode(), 1) << said.toStdString();
    EXPECT_TRUE(said.contains("did not answer")) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("127.0.0.1:%1").arg(silent.Port()))) << said.toStdString();
}

// The German locale compiled into a folder of its own, named by LOCPATH while this lives, so that a server of the
// test's own started meanwhile writes its messages in German.
class TGermanMessages
{
public:
    TGermanMessages()
    {
        if (!fLocales.isValid()) {
            fWhy = QStringLiteral("no folder for the locale");
            return;
        }
        // The server runs as another user, who must read the compiled locale.
        QFile::setPermissions(fLocales.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                   QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther);
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                         fLocales.filePath(QStringLiteral("de_DE.UTF-8"))});
        if (!localedef.waitForFinished(60000) || localedef.exitCode() != 0) {
            fWhy = QStringLiteral("localedef: ") + QString::fromLocal8Bit(localedef.readAllStandardError());
            return;
        }
        qputenv("LOCPATH", fLocales.path().toUtf8());
    }
    ~TGermanMessages()
    {
        if (fLocpath.isEmpty())
            qunsetenv("LOCPATH");
        else
            qputenv("LOCPATH", fLocpath);
    }
    TGermanMessages(const TGermanMessages &) = delete;
    TGermanMessages &operator=(const TGermanMessages &) = delete;
    const QString &Why() const { return fWhy; }
    static QString ServerSetting() { return QStringLiteral("lc_messages = 'de_DE.UTF-8'"); }

private:
    QTemporaryDir fLocales;
    QByteArray fLocpath = qgetenv("LOCPATH");
    QString fWhy;
};

// A server that writes its messages in another language (here German, from a locale the test compiles for it)
// refuses a log-on for its password as an English one does: told by the protocol, never by the words, the user is
// told what the server wants both when no password was given and when the one given was refused.
TEST(ConnectionPostgres, AMissingOrRefusedPasswordIsToldWhateverLanguageTheServerWritesIn)
{
    if (qEnvironmentVariableIsEmpty("TOLLHAVEN_TEST_PG"))
        GTEST_SKIP() << "TOLLHAVEN_TEST_PG is not set";
    const TGermanMessages german;
    ASSERT_TRUE(german.Why().isEmpty()) << german.Why().toStdString();
    TOwnPgServer server({TGermanMessages::ServerSetting()});
    ASSERT_TRUE(server.Why().isEmpty()) << server.Why().toStdString();
    const QString settings = server.Settings(QStringLiteral("th_guarded"));

    QTemporaryDir dir;
    // An empty password file, so that nothing but the data link file could give the password.
    const QString pgpass = dir.filePath(QStringLiteral("pgpass"));
    {
        QFile f(pgpass);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    const QByteArray passFile = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", pgpass.toUtf8());
    const auto restorePassFile = qScopeGuard([&] {
        if (passFile.isEmpty())
            qunsetenv("PGPASSFILE");
        else
            qputenv("PGPASSFILE", passFile);
    });

    struct Case {
        const char *name, *password;
        bool opens;
    };
    for (const Case &c : {Case{"no password", "", false}, Case{"a refused password", "wrong", false},
                          Case{"the right password", "th_guarded", true}}) {
        SCOPED_TRACE(c.name);
        TUdlFile udl;
        udl.SetProviderName("PostgreSQL");
        udl.SetIntegratedSecurity("");
        udl.SetDataSource(ConnectionSetting(settings, "host") + ":" + ConnectionSetting(settings, "port"));
        udl.SetInitialCatalog(ConnectionSetting(settings, "dbname"));
        udl.SetValue("User ID", "th_guarded");
        if (*c.password)
            udl.SetValue("Password", QString::fromLatin1(c.password));
        QString refusal;
        try {
            EXPECT_TRUE(OpenUdlConnection(udl, "th_password_test").isOpen());
        } catch (const EDatabaseError &e) {
            refusal = e.Message();
        }
        CloseAndRemoveConnection("th_password_test");
        if (c.opens) {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            continue;
        }
        EXPECT_TRUE(refusal.contains("The server wants the password of th_guarded for the database th_test"))
            << refusal.toStdString();
        // The server's own words are German, so no English word of them could have told it.
        if (*c.password) {
            EXPECT_FALSE(refusal.contains("password authentication failed")) << refusal.toStdString();
        }
    }
}

// A server whose every session is taken, and which says so in German, is waited for as an English one is: the
// refusal's code comes from the protocol, not from its words. One of the sessions ends two seconds on, and the
// log-on goes through.
TEST(ConnectionPostgres, AFullServerIsWaitedForWhateverLanguageItWritesIn)
{
    if (qEnvironmentVariableIsEmpty("TOLLHAVEN_TEST_PG"))
        GTEST_SKIP() << "TOLLHAVEN_TEST_PG is not set";
    const TGermanMessages german;
    ASSERT_TRUE(german.Why().isEmpty()) << german.Why().toStdString();
    TOwnPgServer server({TGermanMessages::ServerSetting(), QStringLiteral("max_connections = 6")});
    ASSERT_TRUE(server.Why().isEmpty()) << server.Why().toStdString();
    const QString settings = server.Settings();
    QStringList holders;
    const auto cleanUp = qScopeGuard([&] {
        for (const QString &name : holders)
            CloseAndRemoveConnection(name);
        CloseAndRemoveConnection(QStringLiteral("th_full_probe"));
    });
    // Every session the server gives, then the refusal as the driver tells it.
    QString refusal;
    for (int i = 0; i < 10 && refusal.isEmpty(); ++i) {
        const QString name = QStringLiteral("th_full_holder_%1").arg(i);
        QSqlDatabase db = AddPgConnection(settings, name);
        holders << name;
        if (!db.open())
            refusal = db.lastError().text();
    }
    ASSERT_FALSE(refusal.isEmpty()) << "the server took ten sessions";
    CloseAndRemoveConnection(holders.takeLast());
    ASSERT_GE(holders.size(), 1);
    // No English word of the refusal could have told it.
    EXPECT_FALSE(refusal.contains(QStringLiteral("too many"))) << refusal.toStdString();

    const QString connection = QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4")
                                   .arg(ConnectionSetting(settings, "host"), ConnectionSetting(settings, "port"),
                                        ConnectionSetting(settings, "dbname"), ConnectionSetting(settings, "user"));
    const QString holder = holders.first();
    QTimer::singleShot(2000, [&] { QSqlDatabase::database(holder, false).close(); });
    std::atomic<bool> opened{false};
    QString failed;
    QElapsedTimer took;
    took.start();
    std::thread waiting([&] {
        try {
            opened = OpenConnectionString(connection, QStringLiteral("th_full_probe")).isOpen();
        } catch (const std::exception &e) {
            failed = QString::fromUtf8(e.what());
        }
        CloseAndRemoveConnection(QStringLiteral("th_full_probe"));
    });
    QElapsedTimer loop;
    loop.start();
    while (loop.elapsed() < 15000 && !opened && failed.isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    waiting.join();
    EXPECT_TRUE(opened) << "the log-on did not wait for the session that came free: " << failed.toStdString();
    EXPECT_GE(took.elapsed(), 1500);
}

TEST(ConnectionSqlite, DataSourceNamesTheFileAndDotTheDefaultOne)
{
    QTemporaryDir dir;
    QFile named(dir.filePath("named.db")); // a named file is used, never made
    ASSERT_TRUE(named.open(QIODevice::WriteOnly));
    named.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    named.close();
    const struct {
        QString source;
        QString expected;
    } cases[] = {{dir.filePath("named.db"), dir.filePath("named.db")},
                 {".", DefaultSqliteFile("Bank")},
                 {"", DefaultSqliteFile("Bank")}};
    int n = 0;
    for (const auto &c : cases) {
        const QString name = QStringLiteral("th_conn_%1").arg(++n);
        TUdlFile udl = TUdlFile::CreateBlank(c.source, "Bank");
        {
            QSqlDatabase db = OpenUdlConnection(udl, name);
            EXPECT_EQ(db.databaseName(), c.expected);
            EXPECT_TRUE(db.isOpen());
            // The file will hold password hashes: a new one is private to its owner.
            EXPECT_EQ(QFileInfo(c.expected).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                             QFileDevice::WriteGroup | QFileDevice::WriteOther),
                      QFileDevice::Permissions());
        }
        CloseAndRemoveConnection(name);
    }
    EXPECT_TRUE(DefaultSqliteFile("Bank").endsWith("/All Versions/Bank.db"));

    // A named file that is not there (an unmounted share) is an error naming it, and nothing is made.
    for (const QString &missing : {dir.filePath("share2/missing.db"), dir.filePath("missing.db")}) {
        try {
            OpenUdlConnection(TUdlFile::CreateBlank(missing, "Bank"), "th_conn_missing");
            ADD_FAILURE() << "a missing database file must not be made";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().contains(missing)) << e.Message().toStdString();
        }
        CloseAndRemoveConnection("th_conn_missing");
        EXPECT_FALSE(QFileInfo::exists(missing));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("share2")));
    }
}

// Only a statement known to change nothing runs again after its connection was opened again; anything in doubt
// is taken for a change.
TEST(StatementKind, OnlyWhatSurelyChangesNothingCountsAsARead)
{
    const struct {
        const char *sql;
        bool read;
    } cases[] = {
        {"SELECT 1", true},
        {"  (SELECT \"n\" FROM \"qn\" WHERE \"t\" = 'delete from x')", true},
        {"-- insert\nSELECT \"update\" FROM \"t\" /* drop */", true},
        {"WITH RECURSIVE c AS (SELECT 1 AS n) SELECT n FROM c", true},
        {"SELECT COALESCE(MAX(\"n\") + 1, 1) AS next FROM \"qn\"", true},
        {"SHOW server_version", true},
        {"SELECT $$delete$$ AS t", true},
        {"INSERT INTO \"qn\" (\"n\") VALUES (1)", false},
        {"WITH \"d\" AS (DELETE FROM \"qn\" RETURNING *) SELECT COUNT(*) FROM \"d\"", false},
        {"SELECT * FROM \"qn\" FOR UPDATE", false},
        {"SELECT * INTO \"copy\" FROM \"qn\"", false},
        {"SELECT nextval('s')", false},
        {"SELECT pg_advisory_xact_lock(hashtext($1))", false},
        {"SELECT pg_terminate_backend(42)", false},
        {"SELECT \"mtfitstsum_rebuild\"(ARRAY['b'], ARRAY[1], ARRAY[1])", false},
        {"SELECT 'unclosed", false},
        {"CREATE TABLE \"t\" (\"n\" integer)", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StatementChangesNothing(QString::fromUtf8(c.sql)), c.read) << c.sql;
}

} // namespace

namespace
{

// The server ends the program's session, as a restart or an administrator does.
class LostConnection : public DbTest
{
protected:
    void EndMainSession() { EndServerSession(Db()); }
    int Rows()
    {
        QSqlQuery q = ExecSql(Db(), "SELECT COUNT(*) FROM [probe]");
        return q.next() ? q.value(0).toInt() : -1;
    }
};

TEST_P(LostConnection, IsReopenedOnceAndWorkOutsideATransactionCarriesOn)
{
    Exec("CREATE TABLE [probe] ([n] integer)");
    EndMainSession();
    EXPECT_NO_THROW(ExecSql(Db(), "INSERT INTO [probe] ([n]) VALUES (1)"));
    EndMainSession();
    EXPECT_NO_THROW(ExecSqlValues(Db(), "INSERT INTO [probe] ([n]) VALUES (?)", {2}));
    // A change that hands rows back is not held for its commit: that the session ended before it was sent is seen
    // before it is sent.
    EndMainSession();
    int returned = 0;
    EXPECT_NO_THROW({
        QSqlQuery q = ExecSql(Db(), "INSERT INTO [probe] ([n]) VALUES (3) RETURNING [n]");
        returned = q.next() ? q.value(0).toInt() : -1;
    });
    EXPECT_EQ(returned, 3);
    EXPECT_EQ(Rows(), 3);
    // A connection whose opening again failed while the server was away is opened before such a change is sent.
    SetServerAway(true);
    EXPECT_THROW(Rows(), EDatabaseError);
    SetServerAway(false);
    EXPECT_NO_THROW(ExecSql(Db(), "INSERT INTO [probe] ([n]) VALUES (4) RETURNING [n]"));
    EXPECT_EQ(Rows(), 4);
}

// Whatever the transaction does first once its session has gone (a statement, or a nested transaction as a save
// inside another's begins), it is told that nothing of it was saved, not the server's bare farewell.
TEST_P(LostConnection, ALostTransactionIsSaidSoAndTheConnectionWorksAfterwards)
{
    Exec("CREATE TABLE [probe] ([n] integer)");
    const std::vector<std::pair<const char *, std::function<void()>>> firstSteps = {
        {"a statement", [this] { ExecSql(Db(), "INSERT INTO [probe] ([n]) VALUES (2)"); }},
        {"a nested transaction", [this] { BeginTrans(Db()); }},
    };
    int committed = 0;
    for (const auto &[what, step] : firstSteps) {
        SCOPED_TRACE(what);
        BeginTrans(Db());
        ExecSql(Db(), "INSERT INTO [probe] ([n]) VALUES (1)");
        EndMainSession();
        try {
            step();
            ADD_FAILURE() << "the lost transaction went unnoticed";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().contains("transaction were not saved")) << e.Message().toStdString();
        }
        EXPECT_FALSE(InTransaction(Db()));
        EXPECT_NO_THROW(RollbackTrans(Db())) << "the caller's own rollback of the lost transaction";
        EXPECT_EQ(Rows(), committed) << "nothing of the lost transaction was kept";
        BeginTrans(Db());
        ExecSql(Db(), "INSERT INTO [probe] ([n]) VALUES (3)");
        CommitTrans(Db());
        EXPECT_EQ(Rows(), ++committed);
    }
}

// Only a server can end a session: the embedded database has none.
INSTANTIATE_TEST_SUITE_P(LostConnection, LostConnection, ::testing::Values(TestBackend::PostgreSQL), TestBackendName);

} // namespace
