// What a user's lists cost the other users of a server: the reading connections a long list opens go back a few
// seconds after the fill, and a fill under a role's limit of sessions takes no more of them than leaves someone
// else room to log on, reads the same rows with the connections it gets (down to its own alone), and leaves the
// next log-on of the role possible.
#include "data/DbConnection.h"
#include "data/Defaults.h"
#include "data/ParallelReads.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/DisplayQuestion.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace
{

// Long enough a list to be read beside readers of its own.
constexpr int Questions = 600;

void Configure(TDefaults &d)
{
    d.DateFormat = QStringLiteral("dd/mm/yyyy");
    d.SubTestField = QStringLiteral("none");
    d.ShowOmit = true;
    d.ObjectivesTable = true;
    d.Languages = 2;
}

// What the list shows of each question, as one value that two fills of the same rows share.
QString FillDigest(const TDisplayQuestionCondition &condition = {})
{
    TDisplayQuestionList list;
    list.SetBankName(QStringLiteral("BANK1"));
    list.Fill(TDisplayQuestionOptions::FromBits(~0u), condition);
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i) {
        TDisplayQuestion *q = list.Items(i);
        lines << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(q->Number())
                     .arg(q->Title(), q->Keywords().Text(), q->DisplayCategories().Text(), q->GetTimesUsedString());
    }
    return QString::number(list.Count()) + QLatin1Char(':') +
           QString::fromLatin1(QCryptographicHash::hash(lines.join('\n').toUtf8(), QCryptographicHash::Sha256).toHex());
}

QSqlDatabase OpenAsRole(const QString &name, const QString &database, const QString &role)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    ApplyLibpqSettings(db, qEnvironmentVariable("TOLLHAVEN_TEST_PG"));
    db.setDatabaseName(database);
    db.setUserName(role);
    db.setPassword(QStringLiteral("pw"));
    OpenConfigured(db);
    return db;
}

// The reading connections of a role.
const QString RoleReaders =
    QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE usename = ? AND application_name LIKE '% reader'");

class ServerFootprint : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped())
            return;
        fPrevious = Defaults.Replace(&fSettings);
        Configure(fSettings);
        Exec("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES ('BANK1', 'First bank', 2)");
        Exec("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], [description], "
             "[status]) VALUES ('BANK1', 1, 0, 1, 0, 'Root', 1), ('BANK1', 2, 1, 2, 1, 'Leaf', 1)");
        Sql("INSERT INTO [dbo].[qn] ([bank], [number], [version], [style], [status], [title], [flags], [userst]) "
            "SELECT 'BANK1', n, -1, ?, ?, 'Q' || n, 0, 0 FROM generate_series(1, ?) AS n",
            {int(qsSingleCA), int(qstActive), Questions});
        Sql("INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], [itemnumber]) "
            "SELECT 'BANK1', n, -1, 1 + n % 2, -1 FROM generate_series(1, ?) AS n",
            {Questions});
        Sql("INSERT INTO [dbo].[kwd] ([bank], [qnnumber], [qnversion], [keyword], [itemnumber]) "
            "SELECT 'BANK1', n, -1, 'word' || (n % 7), -1 FROM generate_series(1, ?) AS n",
            {Questions});
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            for (const QString &name : fRoleConnections)
                CloseAndRemoveConnection(name);
            if (!fRole.isEmpty()) {
                Exec("DROP OWNED BY " + fRole);
                Exec("DROP ROLE " + fRole);
            }
            Defaults.Replace(fPrevious);
        }
        fWatch = QSqlDatabase();
        SchemaDbTest::TearDown();
    }

    // A role that may work in the test's database and hold at most `limit` sessions there at once.
    void MakeRole(int limit)
    {
        fRole = QStringLiteral("th_footprint_%1").arg(getpid());
        Exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pw' CONNECTION LIMIT %2").arg(fRole).arg(limit));
        Exec("GRANT ALL ON ALL TABLES IN SCHEMA public TO " + fRole);
        Exec("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO " + fRole);
        Exec("GRANT ALL ON ALL FUNCTIONS IN SCHEMA public TO " + fRole);
    }
    // Another workstation's log-on as the role; raises when the server refuses it.
    QSqlDatabase LogOnAsRole()
    {
        const QString name = QStringLiteral("th_footprint_as_%1").arg(fRoleConnections.size());
        fRoleConnections << name;
        return OpenAsRole(name, DatabaseLocation(), fRole);
    }
    // Another user's program, logged on as a role of `limit` sessions while a colleague holds one, ready to fill
    // the list (Fill) twice; null when it did not start.
    std::unique_ptr<QProcess> StartFillingAsRole(int limit = 5)
    {
        const QString expected = FillDigest();
        CloseKeptReadingConnections(Db());
        MakeRole(limit);
        LogOnAsRole();
        auto user = testsupport::StartTestChild("FillAsRole", ChildDatabaseArguments() << fRole << expected);
        if (user && testsupport::WaitForLine(*user, {QStringLiteral("ready")}) != QStringLiteral("ready"))
            user.reset();
        return user;
    }
    // Has that program fill once: "same" when it read the rows the test read.
    static QString Fill(QProcess &user)
    {
        user.write("go\n");
        return testsupport::WaitForLine(user, {QStringLiteral("same"), QStringLiteral("different")});
    }
    // How long the role's readers stay once its fill is done (10 s at most).
    qint64 MsUntilTheReadersAreGone()
    {
        QElapsedTimer after;
        after.start();
        while (Count(RoleReaders, {fRole}) > 0 && after.elapsed() < 10000)
            QThread::msleep(20);
        EXPECT_EQ(Count(RoleReaders, {fRole}), 0);
        return after.elapsed();
    }
    // The second fill of the program started as the role reads the same rows, and the program ends well.
    static void FillAgainAndEnd(QProcess &user)
    {
        EXPECT_EQ(Fill(user), QStringLiteral("same"));
        ASSERT_TRUE(user.waitForFinished(60000));
        EXPECT_EQ(user.exitCode(), 0);
    }
    int Count(const QString &sql, const QVariantList &values = {})
    {
        if (!fWatch.isValid())
            fWatch = OpenSecondConnection();
        QSqlQuery q = ExecSqlValues(fWatch, sql, values);
        return q.next() ? q.value(0).toInt() : -1;
    }

    TDefaults fSettings;
    TDefaults *fPrevious = nullptr;
    QString fRole;
    QStringList fRoleConnections;
    QSqlDatabase fWatch;
};

TEST_P(ServerFootprint, AfterAFillTheUserHoldsAtMostTwoSessionsWithinSeconds)
{
    QSqlQuery own = ExecSql(Db(), "SELECT pg_backend_pid()");
    ASSERT_TRUE(own.next());
    const int main = own.value(0).toInt();
    const auto sessions = [&] {
        return Count("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND (pid = ? OR "
                     "application_name LIKE '% reader')",
                     {main});
    };
    ASSERT_FALSE(FillDigest().isEmpty());
    QElapsedTimer idle;
    idle.start();
    ASSERT_GT(sessions(), 2) << "the fill read on connections of its own";
    int left = sessions();
    while (left > 2 && idle.elapsed() < 10000) {
        QThread::msleep(100);
        left = sessions();
    }
    EXPECT_LE(left, 2);
    EXPECT_LT(idle.elapsed(), 5000) << "the readers went back only after " << idle.elapsed() << " ms";
}

// A short list reads on the user's own connection, and on readers a long list left kept, but opens no session
// for itself: with many users at work those sessions are what the long lists of others wait for.
TEST_P(ServerFootprint, AShortListOpensNoSessionOfItsOwn)
{
    CloseKeptReadingConnections(Db());
    const auto readers = [&] {
        return Count("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND application_name "
                     "LIKE '% reader'");
    };
    TDisplayQuestionCondition shortList;
    for (int n = 1; n <= 100; ++n)
        shortList.Numbers << n;
    const QString alone = FillDigest(shortList);
    EXPECT_TRUE(alone.startsWith(QStringLiteral("100:"))) << alone.toStdString();
    EXPECT_EQ(readers(), 0);

    ASSERT_FALSE(FillDigest().isEmpty());
    const int kept = readers();
    ASSERT_GT(kept, 0) << "the long list read beside readers of its own";
    EXPECT_EQ(FillDigest(shortList), alone);
    EXPECT_LE(readers(), kept);
}

// Another user's program fills as the role while a colleague is logged on: it leaves room for one more log-on, and
// with every session of the role taken (its kept reader ended and its place filled), it reads the same rows alone.
TEST_P(ServerFootprint, AFillUnderTheRolesLimitReadsTheSameRowsAndLeavesRoomToLogOn)
{
    auto user = StartFillingAsRole();
    ASSERT_TRUE(user);
    ASSERT_EQ(Fill(*user), QStringLiteral("same"));

    const QString roleSessions = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE usename = ?");
    EXPECT_LE(Count(roleSessions, {fRole}), 5 - 2) << "two sessions are left for others";
    EXPECT_NO_THROW(LogOnAsRole()) << "a further log-on right after the fill";

    Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '" + fRole +
         "' AND application_name LIKE '% reader'");
    for (int i = 0; i < 100 && Count(RoleReaders, {fRole}) > 0; ++i)
        QThread::msleep(20);
    int taken = Count(roleSessions, {fRole});
    for (; taken < 5; ++taken)
        ASSERT_NO_THROW(LogOnAsRole());
    EXPECT_THROW(LogOnAsRole(), EDatabaseError) << "every session of the role is taken";
    EXPECT_EQ(Fill(*user), QStringLiteral("same"));
    ASSERT_TRUE(user->waitForFinished(60000));
    EXPECT_EQ(user->exitCode(), 0);
}

// A fill that finds less room on the server than it asks for (a role's limit nearly reached) gives its readers
// back as soon as its rows are read: a reader kept idle for the next fill would hold a session someone else waits
// for.
TEST_P(ServerFootprint, OnACrowdedServerTheReadersGoBackAsSoonAsTheFillIsDone)
{
    auto user = StartFillingAsRole();
    ASSERT_TRUE(user);
    ASSERT_EQ(Fill(*user), QStringLiteral("same"));
    EXPECT_LT(MsUntilTheReadersAreGone(), 1500);
    FillAgainAndEnd(*user);
}

// A fill that got every reader it asked for keeps them for the next fill only while the server would still give
// another user's read its whole set: with a role of 25 sessions (five left free, seven readers taken beside two
// sessions) the room left would give the next user a share only, and the readers go back at once; with a role of 40
// they stay.
TEST_P(ServerFootprint, ReadersAreKeptOnlyWhileAnotherUsersReadWouldStillGetItsWholeSet)
{
    auto user = StartFillingAsRole(25);
    ASSERT_TRUE(user);
    ASSERT_EQ(Fill(*user), QStringLiteral("same"));
    EXPECT_LT(MsUntilTheReadersAreGone(), 1500);
    FillAgainAndEnd(*user);
}

TEST_P(ServerFootprint, WithRoomForAnotherWholeSetTheReadersStayForTheNextFill)
{
    auto user = StartFillingAsRole(40);
    ASSERT_TRUE(user);
    ASSERT_EQ(Fill(*user), QStringLiteral("same"));
    EXPECT_EQ(Count(RoleReaders, {fRole}), Defaults->ReadingConnections) << "kept right after the fill";
    FillAgainAndEnd(*user);
}

INSTANTIATE_TEST_SUITE_P(ServerFootprint, ServerFootprint, ::testing::Values(TestBackend::PostgreSQL), TestBackendName);

} // namespace

// Logs on as the role named, then fills the bank's list each time it is told to and says whether it read what the
// test read.
TH_TEST_CHILD(FillAsRole)
{
    try {
        AttachChildDatabase(arguments);
        Configure(*Defaults);
        dmTHADOData->AttachConnection(
            OpenAsRole(QStringLiteral("th_footprint_child"), arguments.value(1), arguments.value(2)));
        std::printf("ready\n");
        std::fflush(stdout);
        char go[8];
        for (int fill = 0; fill < 2; ++fill) {
            if (!std::fgets(go, sizeof go, stdin))
                return 2;
            const QString digest = FillDigest();
            std::printf(digest == arguments.value(3) ? "same\n" : "different\n");
            std::fflush(stdout);
            if (digest != arguments.value(3))
                std::fprintf(stderr, "read %s, expected %s\n", qPrintable(digest), qPrintable(arguments.value(3)));
        }
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fill helper: %s\n", e.what());
        return 2;
    }
}
