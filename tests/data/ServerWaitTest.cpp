// Every wait on the database server is bounded: a server that keeps the connection and answers nothing, a network
// that stops carrying packets, and a server that stays away are each given up within a bound and take the
// "connection lost" path; a long statement on a live server is not cut.
#include "data/Backup.h"
#include "data/DbConnection.h"
#include "data/DbTransaction.h"
#include "data/ServerWatch.h"
#include "data/SqlUtils.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/ServerProxy.h"
#include "util/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace
{

using std::chrono::milliseconds;
using testsupport::ConnectionSetting;

QString ServerSettings()
{
    return qEnvironmentVariable("TOLLHAVEN_TEST_PG");
}

// A connection of the program to the test server's database, at the address and port given.
QSqlDatabase OpenThrough(const QString &address, int port, const QString &name)
{
    const QString settings = ServerSettings();
    TUdlFile udl;
    udl.SetProviderName("PostgreSQL");
    udl.SetIntegratedSecurity("");
    udl.SetDataSource(QStringLiteral("%1:%2").arg(address).arg(port));
    udl.SetInitialCatalog(ConnectionSetting(settings, "dbname"));
    udl.SetValue("User ID", ConnectionSetting(settings, "user"));
    udl.SetValue("Password", ConnectionSetting(settings, "password"));
    return OpenUdlConnection(udl, name);
}

// Seconds a statement took, and what it said when it failed (empty when it ran).
struct TRun {
    double Seconds = 0;
    QString Failure;
};

TRun Time(const std::function<void()> &statement)
{
    TRun run;
    QElapsedTimer took;
    took.start();
    try {
        statement();
    } catch (const std::exception &e) {
        run.Failure = QString::fromUtf8(e.what());
    }
    run.Seconds = double(took.elapsed()) / 1000;
    return run;
}

// Puts the program's limits back when the test ends.
class TLimits
{
public:
    explicit TLimits(const TServerWaitLimits &limits) : fBefore(ServerWaitLimits()) { SetServerWaitLimits(limits); }
    ~TLimits() { SetServerWaitLimits(fBefore); }
    TLimits(const TLimits &) = delete;
    TLimits &operator=(const TLimits &) = delete;

private:
    TServerWaitLimits fBefore;
};

class ServerWait : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (ServerSettings().isEmpty())
            GTEST_SKIP() << "TOLLHAVEN_TEST_PG is not set";
    }
    void TearDown() override { CloseAndRemoveConnection(kName); }
    static constexpr const char *kName = "th_server_wait";
    QSqlDatabase Db() const { return QSqlDatabase::database(kName, false); }
    QString Host() const { return ConnectionSetting(ServerSettings(), "host"); }
    int Port() const { return ConnectionSetting(ServerSettings(), "port").toInt(); }
};

// The whole bound is the quiet time, one look and a tick of the watch.
TEST_F(ServerWait, AStatementOnASilentServerIsGivenUpWithinItsBoundAndALongOneOnALiveServerIsNot)
{
    const TServerWaitLimits shortLimits{milliseconds(1000), milliseconds(1000), milliseconds(10000)};
    TLimits limits(shortLimits);
    TServerProxy proxy(Host(), Port());
    ASSERT_GT(proxy.Port(), 0);
    OpenThrough("127.0.0.1", proxy.Port(), kName);

    // A statement that takes several quiet times on a live server is left to finish.
    const int givenUp = ServerConnectionsGivenUp();
    const TRun sleeping = Time([&] { ExecSql(Db(), "SELECT pg_sleep(3.5)"); });
    EXPECT_TRUE(sleeping.Failure.isEmpty()) << sleeping.Failure.toStdString();
    EXPECT_EQ(ServerConnectionsGivenUp(), givenUp);

    // The server falls silent: the statement fails within the bound, as on a lost connection that cannot be opened
    // again, and the next one fails at once with the same message instead of waiting the connect timeout.
    proxy.SetMode(TServerProxy::TMode::Silent);
    const TRun silent = Time([&] { ExecSql(Db(), "SELECT 1"); });
    EXPECT_LT(silent.Seconds, 5.0);
    EXPECT_TRUE(silent.Failure.contains("connection to the database was lost")) << silent.Failure.toStdString();
    EXPECT_TRUE(silent.Failure.contains("did not answer in time")) << silent.Failure.toStdString();
    EXPECT_EQ(ServerConnectionsGivenUp(), givenUp + 1);
    const TRun next = Time([&] { ExecSql(Db(), "SELECT 2"); });
    EXPECT_LT(next.Seconds, 1.0);
    EXPECT_EQ(next.Failure, silent.Failure);

    // Back, and the fail-fast time over: the connection opens again and works.
    proxy.SetMode(TServerProxy::TMode::Carrying);
    SetServerWaitLimits({shortLimits.Quiet, shortLimits.Look, milliseconds(0)});
    const TRun back = Time([&] {
        QSqlQuery q = ExecSql(Db(), "SELECT 3");
        if (!q.next() || q.value(0).toInt() != 3)
            throw EDatabaseError("no row");
    });
    EXPECT_TRUE(back.Failure.isEmpty()) << back.Failure.toStdString();
}

// The program's own limits: a write transaction begun on a silent server fails within about fifteen seconds.
TEST_F(ServerWait, ATransactionBegunOnASilentServerFailsWithinTheProgramsBound)
{
    TServerProxy proxy(Host(), Port());
    ASSERT_GT(proxy.Port(), 0);
    OpenThrough("127.0.0.1", proxy.Port(), kName);
    ExecSql(Db(), "SELECT 1");
    proxy.SetMode(TServerProxy::TMode::Silent);
    QSqlDatabase db = Db();
    const TRun begin = Time([&] { BeginTrans(db); });
    const TServerWaitLimits limits = ServerWaitLimits();
    EXPECT_LT(begin.Seconds, double((limits.Quiet + limits.Look).count()) / 1000 + 2);
    EXPECT_TRUE(begin.Failure.contains("could not be opened again")) << begin.Failure.toStdString();
    EXPECT_FALSE(InTransaction(db));
}

// Something between drops the connection's flows but passes new ones: the server's session has nothing to do
// while the connection waits, so the connection is given up, opened again and the statement runs again.
TEST_F(ServerWait, AConnectionWhoseAnswerIsLostBetweenIsOpenedAgain)
{
    TLimits limits({milliseconds(1000), milliseconds(1000), milliseconds(10000)});
    TServerProxy proxy(Host(), Port());
    ASSERT_GT(proxy.Port(), 0);
    OpenThrough("127.0.0.1", proxy.Port(), kName);
    ExecSql(Db(), "SELECT 1");
    proxy.SetMode(TServerProxy::TMode::StallOpen);
    const int givenUp = ServerConnectionsGivenUp();
    int answer = 0;
    const TRun stalled = Time([&] {
        QSqlQuery q = ExecSql(Db(), "SELECT 41 + 1");
        answer = q.next() ? q.value(0).toInt() : -1;
    });
    EXPECT_TRUE(stalled.Failure.isEmpty()) << stalled.Failure.toStdString();
    EXPECT_EQ(answer, 42);
    EXPECT_LT(stalled.Seconds, 8.0);
    EXPECT_EQ(ServerConnectionsGivenUp(), givenUp + 1);
}

// A backup runs the server's dump tool, which waits on the server as the program does: it is given up once the
// server no longer answers, with the reason, and leaves no backup behind.
TEST_F(ServerWait, ABackupOfASilentServerIsGivenUp)
{
    TLimits limits({milliseconds(1000), milliseconds(1000), milliseconds(10000)});
    TServerProxy proxy(Host(), Port());
    ASSERT_GT(proxy.Port(), 0);
    QSqlDatabase db = OpenThrough("127.0.0.1", proxy.Port(), kName);
    proxy.SetMode(TServerProxy::TMode::Silent);
    QTemporaryDir folder;
    const TRun backup = Time([&] { BackupDatabase(db, folder.path(), "silent", "A backup of a silent server"); });
    EXPECT_LT(backup.Seconds, 8.0);
    EXPECT_TRUE(backup.Failure.contains("did not answer in time")) << backup.Failure.toStdString();
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

// The dump's own connection stops carrying anything while the server still takes new connections, as a middlebox
// that lost its flow does: the backup is given up within the bound of a silent server, with the reason, and the
// caller's thread (a window's) is told of it throughout, its timers firing.
TEST_F(ServerWait, ABackupWhoseDumpConnectionFallsSilentIsGivenUpWhileTheCallerGoesOn)
{
    using Clock = std::chrono::steady_clock;
    TLimits limits({milliseconds(1000), milliseconds(1000), milliseconds(10000)});
    TServerProxy proxy(Host(), Port());
    ASSERT_GT(proxy.Port(), 0);
    QSqlDatabase db = OpenThrough("127.0.0.1", proxy.Port(), kName);
    // A table of the test's own, held by a session of another thread, so that the dump waits for it inside its
    // session; once it does, the dump's connection falls silent and the table is let go.
    const QString table = QStringLiteral("th_backup_stall_%1").arg(QCoreApplication::applicationPid());
    std::promise<bool> holding;
    std::atomic<bool> finished{false};
    std::atomic<long long> stalledAt{0};
    std::thread trigger([&] {
        const QString name = QStringLiteral("th_server_wait_holder");
        {
            QSqlDatabase holder = OpenThrough(Host(), Port(), name);
            QSqlQuery q(holder);
            const bool held = q.exec("CREATE TABLE " + table + " (n integer)") && q.exec("BEGIN") &&
                              q.exec("LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE");
            holding.set_value(held);
            const Clock::time_point until = Clock::now() + std::chrono::seconds(30);
            while (held && stalledAt == 0 && Clock::now() < until) {
                if (q.exec(QStringLiteral("SELECT count(*) FROM pg_locks WHERE relation = '%1'::regclass AND NOT "
                                          "granted")
                               .arg(table)) &&
                    q.next() && q.value(0).toInt() > 0) {
                    proxy.SetMode(TServerProxy::TMode::StallOpen);
                    stalledAt = Clock::now().time_since_epoch().count();
                }
                q.exec(stalledAt != 0 ? "ROLLBACK" : "SELECT pg_sleep(0.05)");
            }
            q.exec("ROLLBACK");
            while (!finished)
                QThread::msleep(50);
            q.exec("DROP TABLE IF EXISTS " + table);
        }
        CloseAndRemoveConnection(name);
    });
    struct TJoin {
        std::thread &Thread;
        std::atomic<bool> &Finished;
        ~TJoin()
        {
            Finished = true;
            Thread.join();
        }
    } join{trigger, finished};
    ASSERT_TRUE(holding.get_future().get()) << "the test's table could not be held";

    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start(50);
    int firedAtStall = -1;
    qint64 longestGap = 0;
    QElapsedTimer sinceCall;
    sinceCall.start();
    QTemporaryDir folder;
    const TRun backup = Time([&] {
        BackupDatabase(db, folder.path(), "stalled", QString(), [&](qint64) {
            longestGap = std::max(longestGap, sinceCall.restart());
            QCoreApplication::processEvents();
            if (firedAtStall < 0 && stalledAt != 0)
                firedAtStall = fired;
            return true;
        });
    });
    const Clock::time_point end = Clock::now();
    ASSERT_NE(stalledAt.load(), 0) << "the dump never waited for the table: " << backup.Failure.toStdString();
    const auto sinceStall = end - Clock::time_point(Clock::duration(stalledAt.load()));
    EXPECT_LT(sinceStall, std::chrono::seconds(8));
    EXPECT_TRUE(backup.Failure.contains("made no progress")) << backup.Failure.toStdString();
    EXPECT_TRUE(backup.Failure.contains("although the server answers")) << backup.Failure.toStdString();
    EXPECT_LT(longestGap, 1000) << "the caller's thread was held";
    EXPECT_GT(fired - firedAtStall, 10) << "the caller's timers stood still";
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The dump's session, which holds every table, is ended on the server too.
    const QString checkName = QStringLiteral("th_server_wait_check");
    {
        QSqlDatabase check = OpenThrough(Host(), Port(), checkName);
        int sessions = -1;
        for (int tries = 0; tries < 50 && sessions != 0; ++tries) {
            QSqlQuery left(check);
            if (left.exec("SELECT count(*) FROM pg_stat_activity WHERE application_name ~ ' backup [0-9a-f]{16}$'") &&
                left.next())
                sessions = left.value(0).toInt();
            if (sessions != 0)
                QThread::msleep(100);
        }
        EXPECT_EQ(sessions, 0);
    }
    CloseAndRemoveConnection(checkName);
}

// The program's connection goes through a proxy that loses the flow once the client has sent the marker: the server
// gets the statement, the program never its answer. A second connection, straight to the server, counts what
// was saved.
class LostAnswer : public ServerWait
{
protected:
    void SetUp() override
    {
        ServerWait::SetUp();
        if (IsSkipped())
            return;
        fProxy = std::make_unique<TServerProxy>(Host(), Port());
        ASSERT_GT(fProxy->Port(), 0);
        OpenThrough("127.0.0.1", fProxy->Port(), kName);
        OpenThrough(Host(), Port(), kDirect);
        fTable = QStringLiteral("th_lost_%1").arg(QCoreApplication::applicationPid());
        // The second row of a number is refused at the commit, which the server then rolls back.
        Direct("DROP TABLE IF EXISTS [" + fTable + "]");
        Direct("CREATE TABLE [" + fTable + "] ([n] integer, [t] text, CONSTRAINT [" + fTable +
               "_n] UNIQUE ([n]) DEFERRABLE INITIALLY DEFERRED)");
        Direct("INSERT INTO [" + fTable + "] ([n], [t]) VALUES (7, 'taken')");
    }
    void TearDown() override
    {
        if (QSqlDatabase::contains(kDirect))
            Direct("DROP TABLE IF EXISTS [" + fTable + "]");
        CloseAndRemoveConnection(kDirect);
        ServerWait::TearDown();
        fProxy.reset();
    }
    void Direct(const QString &sql) { ExecSql(QSqlDatabase::database(kDirect, false), sql); }
    // The rows saved with the text.
    int Saved(const QString &text)
    {
        QSqlQuery q = ExecSql(QSqlDatabase::database(kDirect, false),
                              "SELECT COUNT(*) FROM [" + fTable + "] WHERE [t] = :t", {{":t", text}});
        return q.next() ? q.value(0).toInt() : -1;
    }
    QString Insert(int n, const QString &text) const
    {
        return QStringLiteral("INSERT INTO [%1] ([n], [t]) VALUES (%2, '%3')").arg(fTable).arg(n).arg(text);
    }
    static constexpr const char *kDirect = "th_server_wait_direct";
    std::unique_ptr<TServerProxy> fProxy;
    QString fTable;
};

// Each change's answer is lost at a different point; what the program says must be what the server did, and a
// change is never made twice.
TEST_F(LostAnswer, AChangeOutsideATransactionIsNotRunTwiceAndSaysWhetherItWasSaved)
{
    TLimits limits({milliseconds(1000), milliseconds(1000), milliseconds(10000), milliseconds(10000)});
    const struct {
        const char *name;
        int number;
        // Where the flow is lost: at the commit, or at the change itself (before any commit is sent).
        bool atCommit;
        // What the program says (empty: nothing, saved) and how many rows the server keeps.
        const char *said;
        int saved;
    } cases[] = {
        {"a change committed", 1, true, "", 1},
        {"a change whose own answer is lost", 2, false, "not saved", 0},
        {"a change the server refuses at its commit", 7, true, "not saved", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QStringLiteral("row %1").arg(c.number);
        fProxy->LoseAnswersAfter(c.atCommit ? "COMMIT" : text.toStdString());
        const TRun run = Time([&] { ExecSql(Db(), Insert(c.number, text)); });
        EXPECT_TRUE(fProxy->AnswersLost());
        if (*c.said)
            EXPECT_TRUE(run.Failure.contains(c.said)) << run.Failure.toStdString();
        else
            EXPECT_TRUE(run.Failure.isEmpty()) << run.Failure.toStdString();
        EXPECT_FALSE(run.Failure.contains("not known")) << run.Failure.toStdString();
        EXPECT_LT(run.Seconds, 15.0);
        EXPECT_EQ(Saved(text), c.saved);
        EXPECT_FALSE(InTransaction(Db()));
    }
    // The connection works on, and a change it makes is made once.
    ExecSql(Db(), Insert(3, "after"));
    EXPECT_EQ(Saved("after"), 1);
    EXPECT_EQ(Saved("row 1"), 1) << "the committed change was not made again";
}

TEST_F(LostAnswer, ACommitWhoseAnswerIsLostSaysSavedOrNotSavedAsTheServerDid)
{
    TLimits limits({milliseconds(1000), milliseconds(1000), milliseconds(10000), milliseconds(10000)});
    for (const int refused : {0, 1}) {
        SCOPED_TRACE(refused ? "refused at the commit" : "committed");
        const QString text = QStringLiteral("transaction %1").arg(refused);
        fProxy->LoseAnswersAfter("COMMIT");
        QSqlDatabase db = Db();
        const TRun run = Time([&] {
            TTransaction writing(db);
            ExecSqlValues(db, "INSERT INTO [" + fTable + "] ([n], [t]) VALUES (?, ?)", {100 + refused, text});
            ExecSqlValues(db, "INSERT INTO [" + fTable + "] ([n], [t]) VALUES (?, ?)", {refused ? 7 : 200, text});
            writing.Commit();
        });
        EXPECT_TRUE(fProxy->AnswersLost());
        if (refused) {
            EXPECT_TRUE(run.Failure.contains("not saved")) << run.Failure.toStdString();
            EXPECT_TRUE(run.Failure.contains("rolled the transaction back")) << run.Failure.toStdString();
        } else {
            EXPECT_TRUE(run.Failure.isEmpty()) << run.Failure.toStdString();
        }
        EXPECT_EQ(Saved(text), refused ? 0 : 2);
        EXPECT_FALSE(InTransaction(db));
    }
    // The connection opened again takes the next transaction.
    QSqlDatabase db = Db();
    BeginTrans(db);
    ExecSql(db, Insert(300, "next"));
    CommitTrans(db);
    EXPECT_EQ(Saved("next"), 1);
}

// The commit's answer is lost and the server cannot be reached again within the limit: the program does not
// guess. It says the outcome is not known, and the change, which the server had made, is there once.
TEST_F(LostAnswer, ACommitWhoseOutcomeCannotBeLearnedSaysSo)
{
    TLimits limits({milliseconds(1000), milliseconds(1000), milliseconds(10000), milliseconds(3000)});
    fProxy->LoseAnswersAfter("COMMIT", true);
    QSqlDatabase db = Db();
    BeginTrans(db);
    ExecSql(db, Insert(400, "unknown"));
    bool unknown = false;
    const TRun run = Time([&] {
        try {
            CommitTrans(db);
        } catch (const EOutcomeUnknown &) {
            unknown = true;
            throw;
        }
    });
    EXPECT_TRUE(unknown) << run.Failure.toStdString();
    EXPECT_TRUE(run.Failure.contains("the outcome is not known")) << run.Failure.toStdString();
    EXPECT_TRUE(run.Failure.contains("not back within")) << run.Failure.toStdString();
    EXPECT_LT(run.Seconds, 15.0);
    EXPECT_NO_THROW(RollbackTrans(db)) << "the caller's own rollback after the failed commit";
    EXPECT_EQ(Saved("unknown"), 1);
}

// Behind a pooler the session a connection runs its statements in is not the one the client library names, and
// in transaction mode not always the same one: a long statement on a live server is still left to finish.
class Pooled : public ServerWait, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(Pooled, ALongStatementThroughAPoolerFinishes)
{
    const QString pooler = qEnvironmentVariable(GetParam());
    ASSERT_FALSE(pooler.isEmpty()) << GetParam() << " is not set: scripts/pg-test-server.sh starts the poolers";
    TLimits limits({milliseconds(2000), milliseconds(2000), milliseconds(10000)});
    OpenThrough(ConnectionSetting(pooler, "host"), ConnectionSetting(pooler, "port").toInt(), kName);
    const int givenUp = ServerConnectionsGivenUp();
    int answer = 0;
    const TRun sleeping = Time([&] {
        QSqlQuery q = ExecSql(Db(), "SELECT 15 FROM pg_sleep(15)");
        answer = q.next() ? q.value(0).toInt() : -1;
    });
    EXPECT_TRUE(sleeping.Failure.isEmpty()) << sleeping.Failure.toStdString();
    EXPECT_EQ(answer, 15);
    EXPECT_GE(sleeping.Seconds, 15.0);
    EXPECT_LT(sleeping.Seconds, 30.0);
    EXPECT_EQ(ServerConnectionsGivenUp(), givenUp);
}

INSTANTIATE_TEST_SUITE_P(ServerWait, Pooled,
                         ::testing::Values("TOLLHAVEN_TEST_PGBOUNCER_SESSION", "TOLLHAVEN_TEST_PGBOUNCER_TRANSACTION"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.index == 0 ? "SessionMode" : "TransactionMode");
                         });

// The server refuses the watch's own connection (the role may have one session only, and the program's connection
// is that one): the server is there and answered, so a statement that waits on it is left to finish.
TEST_F(ServerWait, AServerThatRefusesTheWatchIsNotTakenForASilentOne)
{
    const QString role = QStringLiteral("th_one_%1").arg(QCoreApplication::applicationPid());
    QSqlDatabase admin = OpenThrough(Host(), Port(), "th_server_wait_admin");
    ExecSql(admin, "DROP ROLE IF EXISTS [" + role + "]");
    ExecSql(admin, "CREATE ROLE [" + role + "] LOGIN CONNECTION LIMIT 1");
    {
        TLimits limits({milliseconds(1000), milliseconds(2000), milliseconds(10000)});
        TUdlFile udl;
        udl.SetProviderName("PostgreSQL");
        udl.SetIntegratedSecurity("");
        udl.SetDataSource(QStringLiteral("%1:%2").arg(Host()).arg(Port()));
        udl.SetInitialCatalog(ConnectionSetting(ServerSettings(), "dbname"));
        udl.SetValue("User ID", role);
        OpenUdlConnection(udl, kName);
        // So the server refuses every further session of the role, the watch's look's among them.
        EXPECT_THROW(OpenUdlConnection(udl, "th_server_wait_second"), EDatabaseError);
        CloseAndRemoveConnection("th_server_wait_second");
        QString why;
        EXPECT_TRUE(ServerAnswers(Db(), &why)) << why.toStdString();
        const int givenUp = ServerConnectionsGivenUp();
        const TRun sleeping = Time([&] { ExecSql(Db(), "SELECT pg_sleep(3.5)"); });
        EXPECT_TRUE(sleeping.Failure.isEmpty()) << sleeping.Failure.toStdString();
        EXPECT_EQ(ServerConnectionsGivenUp(), givenUp);
    }
    CloseAndRemoveConnection(kName);
    ExecSql(admin, "DROP ROLE IF EXISTS [" + role + "]");
    CloseAndRemoveConnection("th_server_wait_admin");
}

// A server refuses the watch's look in the words of its own language; the watch goes by the error's code, which
// the client library writes into the message in its verbose form, and by nothing else.
TEST(ServerWatchRefusal, TheServersCodeIsReadWhateverItsLanguage)
{
    const struct {
        const char *message;
        const char *code;
    } cases[] = {
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  53300: sorry, too many clients already\n",
         "53300"},
        {"connection to server at \"127.0.0.1\", port 5432 failed: SCHWERWIEGEND:  53300: zu viele Verbindungen "
         "für Rolle »th«\n",
         "53300"},
        {"connection to server at \"db\", port 5432 failed: FATAL:  28P01: password authentication failed\n", "28P01"},
        {"connection to server at \"db\", port 5432 failed: FATAL:  57P03: the database system is starting up\n",
         "57P03"},
        // The client library's own failures carry no code, whatever they say.
        {"connection to server at \"127.0.0.1\", port 5432 failed: Connection refused\n", ""},
        {"timeout expired\n", ""},
        {"server closed the connection unexpectedly: FATAL: ERROR\n", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ServerErrorCode(QString::fromUtf8(c.message)), QString::fromLatin1(c.code)) << c.message;
}

// The state of a connection's socket as the system sees it.
int SocketState(const QSqlDatabase &db)
{
    auto *conn = static_cast<PGconn *>(NativeHandle(db, "pg_conn*"));
    tcp_info info{};
    socklen_t length = sizeof info;
    if (!conn || ::getsockopt(PQsocket(conn), IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return -1;
    return info.tcpi_state;
}

// The network under an idle connection stops carrying packets: the system ends the connection within about half a
// minute, by the connection's keepalive options, and the next statement says the connection was lost.
TEST_F(ServerWait, ANetworkThatStopsCarryingPacketsEndsAnIdleConnectionWithinHalfAMinute)
{
    TDroppableLink link;
    if (!link.Why().isEmpty())
        GTEST_SKIP() << "no network of the test's own: " << link.Why().toStdString();
    int port = 0;
    const int listening = link.ListenInside(&port);
    ASSERT_GE(listening, 0) << "no socket in the test's network";
    TServerProxy proxy(Host(), Port(), listening);
    OpenThrough(link.InsideAddress(), port, kName);
    ExecSql(Db(), "SELECT 1");
    ASSERT_EQ(SocketState(Db()), TCP_ESTABLISHED);
    link.Drop();
    QElapsedTimer idle;
    idle.start();
    while (SocketState(Db()) == TCP_ESTABLISHED && idle.elapsed() < 45000)
        QThread::msleep(250);
    EXPECT_NE(SocketState(Db()), TCP_ESTABLISHED) << "the connection still stands after 45 seconds";
    EXPECT_LT(idle.elapsed(), 35000);
    if (SocketState(Db()) == TCP_ESTABLISHED)
        return; // a statement now would wait for the system's own retransmission limit
    // The next statement finds the connection gone at once; opening it again waits the connect timeout.
    const TRun after = Time([&] { ExecSql(Db(), "SELECT 1"); });
    EXPECT_TRUE(after.Failure.contains("connection to the database was lost")) << after.Failure.toStdString();
    EXPECT_LT(after.Seconds, 20.0);
}

} // namespace
