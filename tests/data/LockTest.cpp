// Record locks between workstations: two connections to one database stand for two users.
#include "data/Lock.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/Field.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "tests/common/FixedClock.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/dbsupport/LockSessions.h"
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

class Locks : public SchemaDbTest
{
protected:
    int LockRows()
    {
        QSqlQuery q = ExecSql(Db(), "SELECT COUNT(*) FROM [locks]");
        return q.next() ? q.value(0).toInt() : -1;
    }
    QStringList LockObjects()
    {
        QStringList objects;
        QSqlQuery q = ExecSql(Db(), "SELECT [object] FROM [locks] ORDER BY [object]");
        while (q.next())
            objects << q.value(0).toString();
        return objects;
    }
    // "user|text" of each audit line, in the order written.
    QStringList AuditLines()
    {
        QStringList lines;
        QSqlQuery q = ExecSql(Db(), "SELECT [username], [comment] FROM [audit] ORDER BY [id]");
        while (q.next())
            lines << q.value(0).toString() + "|" + q.value(1).toString();
        return lines;
    }
    void LeaveLock(const QString &user, const QString &object, const QString &session)
    {
        ::LeaveLock(Db(), user, object, session);
    }
};

TEST_P(Locks, OfTwoWorkstationsExactlyOneHoldsTheLockAndTheOtherIsToldWho)
{
    QSqlDatabase other = OpenSecondConnection();
    const TDateTime since = EncodeDateTime(2026, 5, 4, 9, 30, 15, 250);
    TLock mine(Db(), "Question", since, "alice", "ANAT_12", "qn");
    TLock theirs(other, "Question", 0, "bob", "ANAT_12", "qn");
    EXPECT_TRUE(mine.Obtain());
    EXPECT_TRUE(mine.Message().isEmpty());
    EXPECT_FALSE(theirs.Obtain());
    EXPECT_FALSE(theirs.Valid());
    EXPECT_EQ(theirs.UserName(), "alice");
    EXPECT_DOUBLE_EQ(theirs.Date(), since);
    EXPECT_TRUE(
        theirs.Message().startsWith("This Question is being edited by alice. They have been editing it since "));
    EXPECT_TRUE(theirs.Message().endsWith(". An administrator can remove a stale lock in Database Maintenance."))
        << theirs.Message().toStdString();
    EXPECT_TRUE(theirs.MessageReadOnly().endsWith("\r\nYou will not be able to make any changes."));
    EXPECT_TRUE(TLock::IsLocked(other, "qn", "ANAT_12"));
    EXPECT_FALSE(TLock::IsLocked(other, "qn", "ANAT_13"));
    EXPECT_EQ(LockRows(), 1);

    // Once given back, the other workstation can take it.
    EXPECT_TRUE(mine.Release());
    EXPECT_FALSE(mine.Valid());
    EXPECT_TRUE(theirs.Obtain());
    EXPECT_FALSE(mine.Obtain());
    EXPECT_EQ(mine.UserName(), "bob");
}

TEST_P(Locks, TheSameUsersStaleLockStillBlocks)
{
    TLock first(Db(), "", 0, "alice", "ANAT_1", "qn");
    ASSERT_TRUE(first.Obtain());
    TLock second(Db(), "", 0, "alice", "ANAT_1", "qn");
    EXPECT_FALSE(second.Obtain());
    EXPECT_TRUE(second.Message().startsWith("This Record is being edited by alice.")) << "an empty label is Record";
}

TEST_P(Locks, ATimeOfZeroTakesTheCurrentTime)
{
    const TFixedClock clock;
    TLock lock(Db(), "Question", 0, "alice", "ANAT_2", "qn");
    ASSERT_TRUE(lock.Obtain());
    QSqlQuery q = ExecSql(Db(), "SELECT [lockedon] FROM [locks]");
    ASSERT_TRUE(q.next());
    EXPECT_NEAR(QDateTimeToDateTime(ParseStoredDateTime(q.value(0))), clock.Now(), 0.5 / 86400000);
}

TEST_P(Locks, ReleasingAfterAnAdministratorRemovedTheLockDeletesNobodyElsesRow)
{
    QSqlDatabase other = OpenSecondConnection();
    TLock mine(Db(), "Question", 0, "alice", "ANAT_3", "qn");
    ASSERT_TRUE(mine.Obtain());
    Exec("DELETE FROM [locks]"); // the maintenance dialog's lock removal
    TLock theirs(other, "Question", 0, "bob", "ANAT_3", "qn");
    ASSERT_TRUE(theirs.Obtain());

    EXPECT_TRUE(mine.Release()) << "it was held";
    EXPECT_TRUE(mine.Valid()) << "nothing of its own was deleted";
    EXPECT_TRUE(mine.Release());
    EXPECT_TRUE(TLock::IsLocked(Db(), "qn", "ANAT_3")) << "bob keeps his lock";
    TLock third(Db(), "Question", 0, "carol", "ANAT_3", "qn");
    EXPECT_FALSE(third.Obtain());
    EXPECT_EQ(third.UserName(), "bob");
}

TEST_P(Locks, ReleaseOfALockNeverTakenDoesNothing)
{
    TLock held(Db(), "Question", 0, "bob", "ANAT_4", "qn");
    ASSERT_TRUE(held.Obtain());
    TLock never(Db(), "Question", 0, "alice", "ANAT_4", "qn");
    EXPECT_FALSE(never.Release());
    EXPECT_FALSE(never.Obtain());
    EXPECT_FALSE(never.Release());
    EXPECT_EQ(LockRows(), 1);
}

TEST_P(Locks, ABatchReleasesAllItHoldsAndReportsTheRefused)
{
    TLock foreign(Db(), "Question", 0, "bob", "ANAT_6", "qn");
    ASSERT_TRUE(foreign.Obtain());
    {
        TLocks batch(Db(), "Question", "alice", "qn");
        EXPECT_TRUE(batch.ReleaseAll()) << "an empty list";
        for (const char *object : {"ANAT_5", "ANAT_6", "ANAT_7"})
            batch.AddLock(object, 0)->Obtain();
        EXPECT_TRUE(batch.Items(0)->Valid());
        EXPECT_FALSE(batch.Items(1)->Valid());
        EXPECT_TRUE(batch.Items(2)->Valid());
        EXPECT_EQ(LockRows(), 3);
        EXPECT_FALSE(batch.ReleaseAll());
        EXPECT_EQ(LockRows(), 1) << "the refused lock did not stop the others";
        batch.AddLock("ANAT_8", 0)->Obtain();
        EXPECT_EQ(LockRows(), 2);
    }
    EXPECT_EQ(LockRows(), 1) << "freeing the list releases what it still holds";
    EXPECT_TRUE(TLock::IsLocked(Db(), "qn", "ANAT_6"));
}

// Taking and giving back a list of locks many to a statement ends as taking and giving back each in turn: the
// same rows, the same locks held, the same holders named; more locks than one statement takes, an object another
// user holds, one the same user holds from before, an object twice (in another case), and a row an administrator
// removed and another user took again before the list gave it back.
TEST_P(Locks, ABatchEndsAsTheLocksTakenAndGivenBackOneByOne)
{
    QSqlDatabase other = OpenSecondConnection();
    const TDateTime since = EncodeDateTime(2026, 5, 4, 9, 30, 15, 250);
    const TDateTime taken = EncodeDateTime(2026, 5, 5, 8, 0, 0, 125);
    QStringList objects;
    for (int i = 0; i < 70; ++i)
        objects << QStringLiteral("BATCH_%1").arg(i);
    objects << QStringLiteral("batch_5") << QStringLiteral("BATCH_2");
    const auto table = [this] {
        QStringList rows;
        QSqlQuery q = ExecSql(Db(), "SELECT [object], [lockedby], [lockedon], [lockedsession] FROM [locks] ORDER BY "
                                    "[object]");
        while (q.next())
            rows << QStringLiteral("%1|%2|%3|%4")
                        .arg(q.value(0).toString(), q.value(1).toString())
                        .arg(QDateTimeToDateTime(ParseStoredDateTime(q.value(2))), 0, 'f', 9)
                        .arg(q.value(3).toString());
        return rows;
    };
    const auto state = [](TLocks &locks) {
        QStringList held;
        for (int i = 0; i < locks.Count(); ++i) {
            const TLock &lock = *locks.Items(i);
            held << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(lock.Object())
                        .arg(lock.Valid())
                        .arg(lock.UserName())
                        .arg(lock.Date(), 0, 'f', 9)
                        .arg(lock.Message());
        }
        return held;
    };
    const auto run = [&](bool batched) {
        Exec("DELETE FROM [locks]");
        TLock bob(other, "Question", since, "bob", "BATCH_1", "qn");
        TLock before(Db(), "Question", since, "alice", "BATCH_2", "qn");
        EXPECT_TRUE(bob.Obtain());
        EXPECT_TRUE(before.Obtain());
        QStringList seen;
        {
            TLocks locks(Db(), "Question", "alice", "qn");
            for (const QString &object : objects)
                locks.AddLock(object, taken);
            if (batched)
                EXPECT_EQ(locks.ObtainAll(), 68);
            else
                for (int i = 0; i < locks.Count(); ++i)
                    locks.Items(i)->Obtain();
            seen << state(locks) << table();
            Exec("DELETE FROM [locks] WHERE [object] = 'BATCH_9'");
            TLock carol(other, "Question", since, "carol", "BATCH_9", "qn");
            EXPECT_TRUE(carol.Obtain());
            if (batched)
                EXPECT_FALSE(locks.ReleaseAll());
            else
                for (int i = 0; i < locks.Count(); ++i)
                    locks.Items(i)->Release();
            seen << state(locks) << table();
        }
        return seen;
    };
    const QStringList oneByOne = run(false);
    const QStringList batch = run(true);
    EXPECT_EQ(batch, oneByOne);
    EXPECT_TRUE(batch.filter(QStringLiteral("BATCH_1|0|bob|")).size() == 2) << batch.join('\n').toStdString();
}

TEST_P(Locks, TheLocksOfABatchTakenAtDifferentMomentsEachWriteTheirOwn)
{
    const TDateTime first = EncodeDateTime(2026, 5, 4, 9, 30, 15, 250);
    const TDateTime second = EncodeDateTime(2026, 5, 5, 8, 0, 0, 125);
    const std::vector<std::pair<QString, TDateTime>> wanted{
        {"ANAT_1", first}, {"ANAT_2", second}, {"ANAT_3", first}, {"ANAT_4", 0}};
    TLocks locks(Db(), "Question", "alice", "qn");
    for (const auto &[object, date] : wanted)
        locks.AddLock(object, date);
    ASSERT_EQ(locks.ObtainAll(), 4);
    QStringList rows;
    QSqlQuery q = ExecSql(Db(), "SELECT [object], [lockedon] FROM [locks] ORDER BY [object]");
    while (q.next())
        rows << QStringLiteral("%1|%2")
                    .arg(q.value(0).toString())
                    .arg(QDateTimeToDateTime(ParseStoredDateTime(q.value(1))), 0, 'f', 6);
    q.finish();
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows[i],
                  QStringLiteral("%1|%2").arg(wanted[size_t(i)].first).arg(wanted[size_t(i)].second, 0, 'f', 6));
    EXPECT_EQ(rows[3], QStringLiteral("ANAT_4|%1").arg(locks.Items(3)->Date(), 0, 'f', 6));
    EXPECT_TRUE(locks.ReleaseAll());
    EXPECT_EQ(LockRows(), 0);
}

// A batch gives back its rows where they are now: a row another session rewrote unchanged (so stored elsewhere)
// still goes with the rest, and one another user took in place of a removed row stays.
TEST_P(Locks, ABatchGivesBackItsOwnRowsWhereverTheyAreNowAndNoOtherUsers)
{
    QSqlDatabase other = OpenSecondConnection();
    TLocks locks(Db(), "Question", "alice", "qn");
    for (const char *object : {"MOVE_1", "MOVE_2", "MOVE_3", "MOVE_4"})
        locks.AddLock(object, 0);
    ASSERT_EQ(locks.ObtainAll(), 4);
    ExecSql(other, "UPDATE [locks] SET [lockedsession] = [lockedsession] WHERE [object] IN ('MOVE_2', 'MOVE_4')");
    ExecSql(other, "DELETE FROM [locks] WHERE [object] = 'MOVE_3'");
    TLock bob(other, "Question", 0, "bob", "MOVE_3", "qn");
    ASSERT_TRUE(bob.Obtain());
    EXPECT_TRUE(locks.ReleaseAll());
    EXPECT_EQ(LockObjects(), QStringList{"MOVE_3"});
    EXPECT_TRUE(TLock::IsLocked(Db(), "qn", "MOVE_3"));
    EXPECT_TRUE(locks.Items(2)->Valid()) << "bob's row was not this lock's to give back";
    for (int i : {0, 1, 3})
        EXPECT_FALSE(locks.Items(i)->Valid()) << i;
}

TEST_P(Locks, FreeingAHeldLockReleasesIt)
{
    {
        TLock lock(Db(), "Question", 0, "alice", "ANAT_9", "qn");
        ASSERT_TRUE(lock.Obtain());
    }
    EXPECT_EQ(LockRows(), 0);
}

// A program killed while it held locks never gave them back. At any user's next log-on the locks of sessions that
// are provably gone (a process of this machine, this boot and this process-number namespace that no longer runs)
// or whose lease has run out go, each with an audit line. Any other session's lock stays, however its process
// looks from here: one of another machine with the same host name, of another namespace, of an earlier boot or a
// copy of this machine, or one whose machine cannot be told.
TEST_P(Locks, AtALogOnOnlyTheLocksOfSessionsProvablyGoneOrWhoseLeaseRanOutAreGivenBack)
{
    const TLockSessions sessions;
    ASSERT_FALSE(sessions.Running().Id.isEmpty() || sessions.Killed().Id.isEmpty());
    const TLock::TSession &killed = sessions.Killed();
    EXPECT_FALSE(TLock::SessionGone(sessions.Running()));
    EXPECT_TRUE(TLock::SessionGone(killed));
    EXPECT_FALSE(TLock::SessionGone(TLock::OwnSession()));
    const auto variant = [&](auto change) {
        TLock::TSession session = killed;
        session.Id = TLock::SessionOf(::getpid()).Id;
        change(session);
        return session;
    };
    struct TCase {
        const char *Object;
        TLock::TSession Session;
        int RenewedAgo;      // seconds; -1: the session has no row
        const char *Removed; // the audit line's reason, or none when the lock stays
    };
    const char *ended = "the session that took it has ended.";
    const char *ranOut = "the lease of the session that took it has run out.";
    const std::vector<TCase> cases{
        {"Q_RUNNING", sessions.Running(), 0, nullptr},
        {"Q_KILLED", killed, 0, ended},
        {"Q_REUSED", variant([&](auto &s) {
             s.Pid = sessions.Running().Pid;
             s.PidStart = 1;
         }),
         0, ended},
        {"Q_MACHINE", variant([](auto &s) { s.Machine = QStringLiteral("0123456789abcdef0123456789abcdef"); }), 0,
         nullptr},
        {"Q_NAMESPACE", variant([](auto &s) { s.PidNamespace = QStringLiteral("pid:[1]"); }), 0, nullptr},
        {"Q_BOOT", variant([](auto &s) { s.Boot = QStringLiteral("00000000-0000-0000-0000-000000000000"); }), 0,
         nullptr},
        {"Q_UNKNOWN", variant([](auto &s) { s.Machine.clear(); }), 0, nullptr},
        {"Q_LEASE", variant([](auto &s) { s.Machine = QStringLiteral("elsewhere"); }), 7200, ranOut},
        {"Q_NOROW", variant([](auto &) {}), -1, ranOut},
    };
    for (const TCase &c : cases) {
        if (c.RenewedAgo >= 0)
            RecordLockSession(Db(), c.Session, 3600, c.RenewedAgo);
        LeaveLock(c.Object == QStringLiteral("Q_KILLED") ? "bob" : "alice", c.Object, c.Session.Id);
    }
    Exec("INSERT INTO [locks] ([type], [object], [lockedby], [lockedon]) VALUES ('qn', 'Q_OLD', 'alice', "
         "'2020-01-01 10:00:00')");
    TLock mine(Db(), "", 0, "alice", "Q_MINE", "qn");
    ASSERT_TRUE(mine.Obtain());

    QStringList kept{"Q_MINE", "Q_OLD"}, audit;
    for (const TCase &c : cases) {
        if (c.Removed)
            audit << QStringLiteral("carol|Removing stale lock qn %1 of %2: %3")
                         .arg(c.Object, c.Object == QStringLiteral("Q_KILLED") ? "bob" : "alice", c.Removed);
        else
            kept << c.Object;
    }
    kept.sort();
    audit.sort();
    EXPECT_EQ(TLock::ReleaseStale(Db(), "carol"), int(audit.size()));
    EXPECT_EQ(LockObjects(), kept);
    QStringList written = AuditLines();
    written.sort();
    EXPECT_EQ(written, audit);
    // The session rows of those whose lease ran out and who hold nothing any more go too.
    QSqlQuery left = ExecSql(Db(), "SELECT COUNT(*) FROM [locksessions] WHERE [renewed] IS NOT NULL AND [lease] = "
                                   "3600 AND [machine] = 'elsewhere'");
    ASSERT_TRUE(left.next());
    EXPECT_EQ(left.value(0).toInt(), 0);
    EXPECT_TRUE(mine.Release());
}

// Another user meets the lock of a program killed on this machine: it is passed over and removed with an audit
// line, whether the lock is taken alone, in a batch, or only asked about; a running program's lock still holds.
TEST_P(Locks, AStaleLockThatIsMetIsPassedOverAndRemoved)
{
    const TLockSessions sessions;
    ASSERT_FALSE(sessions.Running().Id.isEmpty() || sessions.Killed().Id.isEmpty());
    sessions.Record(Db());
    for (const char *object : {"ANAT_1", "ANAT_2", "ANAT_3"})
        LeaveLock("alice", object, sessions.Killed().Id);
    LeaveLock("alice", "ANAT_4", sessions.Running().Id);

    QSqlDatabase other = OpenSecondConnection();
    TLock single(other, "Question", 0, "bob", "ANAT_1", "qn");
    EXPECT_TRUE(single.Obtain());
    TLocks batch(other, "Question", "bob", "qn");
    batch.AddLock("ANAT_2", 0);
    batch.AddLock("ANAT_4", 0);
    EXPECT_EQ(batch.ObtainAll(), 1);
    EXPECT_TRUE(batch.Items(0)->Valid());
    EXPECT_FALSE(batch.Items(1)->Valid());
    EXPECT_EQ(batch.Items(1)->UserName(), "alice");
    EXPECT_FALSE(TLock::IsLocked(other, "qn", "ANAT_3"));
    EXPECT_TRUE(TLock::IsLocked(other, "qn", "ANAT_4"));
    EXPECT_EQ(LockObjects(), QStringList({"ANAT_1", "ANAT_2", "ANAT_4"}));
    const QStringList audit = AuditLines();
    ASSERT_EQ(audit.size(), 3);
    EXPECT_EQ(audit[0], "bob|Removing stale lock qn ANAT_1 of alice: the session that took it has ended.");
    EXPECT_TRUE(audit[1].startsWith("bob|Removing stale lock qn ANAT_2 of alice")) << audit[1].toStdString();
    EXPECT_TRUE(audit[2].contains("ANAT_3 of alice")) << audit[2].toStdString();
}

// A row this session wrote and could not delete (the server was away when its lock ended) keeps nobody out once
// the server is back: this session takes it again, alone or in a batch. A row another running session wrote,
// and one a lock of this session still holds, stay refused.
TEST_P(Locks, ARowThisSessionCouldNotGiveBackIsTakenAgainButNotAnotherSessionsNorOneStillHeld)
{
    const TLockSessions sessions;
    ASSERT_FALSE(sessions.Running().Id.isEmpty());
    sessions.Record(Db());
    const auto leave = [&](const QString &object, const QString &session) {
        ExecSql(Db(),
                "INSERT INTO [locks] ([type], [object], [lockedby], [lockedon], [lockedsession]) "
                "VALUES ('qn', :object, 'alice', :on, :session)",
                {{":object", object}, {":on", QDateTime::currentDateTime()}, {":session", session}});
    };
    leave("ANAT_20", TLock::SessionId());
    leave("anat_23", TLock::SessionId());
    leave("ANAT_21", sessions.Running().Id);
    TLock held(Db(), "", 0, "alice", "ANAT_22", "qn");
    ASSERT_TRUE(held.Obtain());

    TLock again(Db(), "", 0, "alice", "ANAT_20", "qn");
    EXPECT_TRUE(again.Obtain());
    TLock second(Db(), "", 0, "alice", "ANAT_22", "qn");
    EXPECT_FALSE(second.Obtain()) << "the row is held by a lock of this session";
    TLocks batch(Db(), "Question", "alice", "qn");
    for (const char *object : {"ANAT_21", "ANAT_22", "ANAT_23"})
        batch.AddLock(object, 0);
    EXPECT_EQ(batch.ObtainAll(), 1);
    EXPECT_FALSE(batch.Items(0)->Valid()) << "another running session's";
    EXPECT_FALSE(batch.Items(1)->Valid());
    EXPECT_TRUE(batch.Items(2)->Valid()) << "this session's, in another case";
    EXPECT_EQ(LockRows(), 4);
    again.Release();
    batch.ReleaseAll();
    EXPECT_EQ(LockRows(), 2);
    EXPECT_TRUE(TLock::IsLocked(Db(), "qn", "ANAT_21"));
    EXPECT_TRUE(TLock::IsLocked(Db(), "qn", "ANAT_22"));
}

// Another program session: takes the lock of the object its third argument names for the user its fourth names,
// with a lease of as many seconds as the fifth says, and writes "held <server session or 0>" (or "refused"). It
// keeps the lock, renewing its lease as the program does, until it reads a line or is killed.
TH_TEST_CHILD(HoldLock)
{
    try {
        AttachChildDatabase(arguments);
        Defaults->LockLeaseSeconds = arguments.value(4).toInt();
        QSqlDatabase &db = MainConnection();
        TLock lock(db, "Question", 0, arguments.value(3), arguments.value(2), "qn");
        if (!lock.Obtain()) {
            std::printf("refused\n");
            return 1;
        }
        int backend = 0;
        if (db.driverName() == QLatin1String("QPSQL")) {
            QSqlQuery q = ExecSql(db, "SELECT pg_backend_pid()");
            backend = q.next() ? q.value(0).toInt() : 0;
        }
        std::printf("held %d\n", backend);
        std::fflush(stdout);
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QEventLoop loop;
        QObject::connect(&input, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        loop.exec();
        return lock.Release() ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "lock holder: %s\n", e.what());
        return 2;
    }
}

// A lock holder of its own process (in its own process-number namespace when asked), which writes its lock with
// a lease of the seconds given; Backend is its server session.
class TLockHolder
{
public:
    TLockHolder(QStringList database, const QString &object, int leaseSeconds, bool ownNamespace)
    {
        const QStringList wrapper = ownNamespace ? OwnPidNamespace() : QStringList{};
        fProcess = testsupport::StartTestChild("HoldLock",
                                               database << object << "alice" << QString::number(leaseSeconds), wrapper);
        QElapsedTimer waited;
        waited.start();
        while (fProcess && waited.elapsed() < 60000 && fLine.isEmpty()) {
            if (fProcess->canReadLine())
                fLine = QString::fromUtf8(fProcess->readLine()).trimmed();
            else if (fProcess->state() == QProcess::NotRunning)
                break;
            else
                fProcess->waitForReadyRead(500);
        }
    }
    ~TLockHolder() { Kill(); }
    bool Holds() const { return fLine.startsWith("held "); }
    int Backend() const { return fLine.section(' ', 1).toInt(); }
    // Ended as the operating system ends a program, without a chance to give anything back.
    void Kill()
    {
        if (!fProcess || fProcess->state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(fProcess->processId()), SIGKILL);
        fProcess->waitForFinished(10000);
    }

private:
    std::unique_ptr<QProcess> fProcess;
    QString fLine;
};

// A program in a process-number namespace of its own holds a lock: its process cannot be seen from here, so its
// lock holds as long as it renews its lease, long past the lease's length; once it is killed the lock still holds
// until the lease runs out, and then the next user takes it.
TEST_P(Locks, AHolderInAnotherPidNamespaceKeepsItsLockUntilItsLeaseRunsOut)
{
    QString why;
    if (PidNamespacesRefused(&why))
        GTEST_SKIP() << "this machine refuses a process-number namespace: " << why.toStdString();
    constexpr int kLease = 2;
    TLockHolder holder(ChildDatabaseArguments(), "ANAT_40", kLease, true);
    ASSERT_TRUE(holder.Holds());
    QThread::msleep(2 * kLease * 1000);
    TLock mine(Db(), "Question", 0, "bob", "ANAT_40", "qn");
    EXPECT_EQ(TLock::ReleaseStale(Db(), "bob"), 0);
    EXPECT_FALSE(mine.Obtain()) << "a running program renews its lease";
    EXPECT_EQ(mine.UserName(), "alice");

    holder.Kill();
    EXPECT_FALSE(mine.Obtain()) << "its end cannot be seen from here before the lease runs out";
    QThread::msleep(kLease * 1000 + 800);
    EXPECT_TRUE(mine.Obtain());
    EXPECT_EQ(AuditLines(), QStringList({"bob|Removing stale lock qn ANAT_40 of alice: the lease of the session that "
                                         "took it has run out."}));
}

// This program's lease ran out while it held locks (the machine slept, the server was away for long), and
// meanwhile another program took one of its objects and an administrator removed another's row. The next renewal
// finds out: the lock another took is lost and said so at once, the free object is taken again, and the lease
// runs once more. A lock taken from under a lease that still ran is caught by Confirm when its object is saved.
TEST_P(Locks, ARenewalAfterTheLeaseRanOutFindsTheLocksTakenMeanwhile)
{
    const TLockSessions sessions;
    ASSERT_FALSE(sessions.Running().Id.isEmpty());
    sessions.Record(Db());
    std::vector<std::pair<QString, QString>> lost;
    const QMetaObject::Connection told =
        QObject::connect(&TLockEvents::Instance(), &TLockEvents::Lost,
                         [&](const QString &type, const QString &object, const QString &holder, TDateTime) {
                             lost.emplace_back(type + " " + object, holder);
                         });
    TLock taken(Db(), "Question", 0, "alice", "ANAT_30", "qn");
    TLock removed(Db(), "Question", 0, "alice", "ANAT_31", "qn");
    TLock later(Db(), "Question", 0, "alice", "ANAT_32", "qn");
    ASSERT_TRUE(taken.Obtain() && removed.Obtain() && later.Obtain());
    ExecSql(Db(),
            IsSQLite() ? "UPDATE [locksessions] SET [renewed] = strftime('%Y-%m-%d %H:%M:%f', 'now', '-2 hours') "
                         "WHERE [session] = :s"
                       : "UPDATE [locksessions] SET [renewed] = now() - interval '2 hours' WHERE [session] = :s",
            {{":s", TLock::SessionId()}});
    Exec("DELETE FROM [locks] WHERE [object] IN ('ANAT_30', 'ANAT_31')");
    LeaveLock("bob", "ANAT_30", sessions.Running().Id);

    TLock::RenewLeases();
    EXPECT_EQ(lost, (std::vector<std::pair<QString, QString>>{{"qn ANAT_30", "bob"}}));
    EXPECT_FALSE(taken.Valid());
    EXPECT_TRUE(taken.Message().startsWith("This Question is being edited by bob.")) << taken.Message().toStdString();
    EXPECT_TRUE(removed.Valid());
    EXPECT_EQ(LockObjects(), QStringList({"ANAT_30", "ANAT_31", "ANAT_32"}));
    QSqlQuery lease = ExecSql(Db(),
                              QStringLiteral("SELECT COUNT(*) FROM [locksessions] WHERE [session] = :s AND NOT %1")
                                  .arg(TSqlDialect::ForDatabase(Db()).LeaseRunOut("[renewed]", "[lease]")),
                              {{":s", TLock::SessionId()}});
    ASSERT_TRUE(lease.next());
    EXPECT_EQ(lease.value(0).toInt(), 1) << "the lease runs again";
    lease.finish();

    lost.clear();
    Exec("DELETE FROM [locks] WHERE [object] = 'ANAT_32'");
    LeaveLock("bob", "ANAT_32", sessions.Running().Id);
    {
        TTransaction saving(Db());
        EXPECT_TRUE(removed.Confirm());
        EXPECT_FALSE(later.Confirm());
        EXPECT_FALSE(taken.Confirm());
        saving.Commit();
    }
    EXPECT_EQ(lost, (std::vector<std::pair<QString, QString>>{{"qn ANAT_32", "bob"}}));
    QObject::disconnect(told);
    // What another holds is never given back in its name.
    EXPECT_FALSE(taken.Release());
    EXPECT_FALSE(later.Release());
    EXPECT_TRUE(removed.Release());
    EXPECT_EQ(LockObjects(), QStringList({"ANAT_30", "ANAT_32"}));
}

// Only a server has sessions of its own.
class ServerLocks : public Locks
{
};

// Another program holds a question and the server ends its session (a restart, an administrator, an idle
// timeout): the program still runs, opens its connection again and renews its lease, so its lock keeps the next
// user out long past the lease's length. Once the program is killed on this machine its lock goes at once.
TEST_P(ServerLocks, AHolderWhoseServerSessionWasEndedKeepsItsLockWhileItRuns)
{
    constexpr int kLease = 2;
    TLockHolder holder(ChildDatabaseArguments(), "ANAT_7", kLease, false);
    ASSERT_TRUE(holder.Holds());
    ASSERT_GT(holder.Backend(), 0);
    QSqlQuery end = ExecSqlValues(Db(), "SELECT pg_terminate_backend(?)", {holder.Backend()});
    ASSERT_TRUE(end.next() && end.value(0).toBool());
    end.finish();
    TLock mine(Db(), "Question", 0, "bob", "ANAT_7", "qn");
    EXPECT_FALSE(mine.Obtain()) << "its server session has ended, its program has not";
    QThread::msleep(2 * kLease * 1000);
    EXPECT_EQ(TLock::ReleaseStale(Db(), "bob"), 0);
    EXPECT_FALSE(mine.Obtain()) << "the program renews its lease over a new server session";
    EXPECT_EQ(mine.UserName(), "alice");
    EXPECT_TRUE(AuditLines().isEmpty());

    holder.Kill();
    EXPECT_TRUE(mine.Obtain());
    EXPECT_EQ(AuditLines(), QStringList({"bob|Removing stale lock qn ANAT_7 of alice: the session that took it has "
                                         "ended."}));
}

// The server ends this program's session under two held locks. Meanwhile another program takes one object (its
// row removed, as a stale lock is), and an administrator removes the other's row. When the connection is opened
// again the first lock is lost and said so at once, and its row is never written back over the other's; the free
// object is taken again.
TEST_P(ServerLocks, AfterAReopenALockAnotherProgramTookIsLostAndNotWrittenBack)
{
    const TLockSessions sessions;
    ASSERT_FALSE(sessions.Running().Id.isEmpty());
    sessions.Record(Db());
    TLock taken(Db(), "Question", 0, "alice", "ANAT_8", "qn");
    TLock removed(Db(), "Question", 0, "alice", "ANAT_9", "qn");
    ASSERT_TRUE(taken.Obtain() && removed.Obtain());
    EndServerSession(Db());
    QSqlDatabase other = OpenSecondConnection();
    ExecSql(other, "DELETE FROM [locks]");
    ::LeaveLock(other, "bob", "ANAT_8", sessions.Running().Id);
    std::vector<QString> lost;
    const QMetaObject::Connection told =
        QObject::connect(&TLockEvents::Instance(), &TLockEvents::Lost,
                         [&](const QString &type, const QString &object, const QString &holder, TDateTime since) {
                             lost.push_back(type + " " + object + " " + holder + (since > 0 ? " since" : ""));
                         });
    EXPECT_NO_THROW(ExecSql(Db(), "SELECT 1")) << "the connection is opened again";
    QObject::disconnect(told);
    EXPECT_EQ(lost, std::vector<QString>{"qn ANAT_8 bob since"});
    EXPECT_FALSE(taken.Valid());
    EXPECT_EQ(taken.UserName(), "bob");
    EXPECT_TRUE(removed.Valid());
    QStringList rows;
    QSqlQuery q = ExecSql(other, "SELECT [object], [lockedby], [lockedsession] FROM [locks] ORDER BY [object]");
    while (q.next())
        rows << q.value(0).toString() + "|" + q.value(1).toString() + "|" +
                    (q.value(2).toString() == TLock::SessionId() ? "mine" : "theirs");
    EXPECT_EQ(rows, QStringList({"ANAT_8|bob|theirs", "ANAT_9|alice|mine"}));
    EXPECT_TRUE(AuditLines().isEmpty());
}

TH_INSTANTIATE_DB_TEST(Locks);
INSTANTIATE_TEST_SUITE_P(ServerLocks, ServerLocks, ::testing::Values(TestBackend::PostgreSQL), TestBackendName);

} // namespace
