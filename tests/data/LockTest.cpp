// Record locks between workstations: two connections to one database stand for two users.
#include "data/Lock.h"
#include "data/Field.h"
#include "data/SqlUtils.h"
#include "tests/common/FixedClock.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/dbsupport/LockSessions.h"
#include <QDateTime>
#include <gtest/gtest.h>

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
    // A lock row as a program of this machine left it.
    void LeaveLock(const QString &user, const QString &object, const QString &session)
    {
        ExecSql(Db(),
                "INSERT INTO [locks] ([type], [object], [lockedby], [lockedon], [lockedsession]) "
                "VALUES ('qn', :object, :user, :on, :session)",
                {{":object", object}, {":user", user}, {":on", QDateTime::currentDateTime()}, {":session", session}});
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

TEST_P(Locks, FreeingAHeldLockReleasesIt)
{
    {
        TLock lock(Db(), "Question", 0, "alice", "ANAT_9", "qn");
        ASSERT_TRUE(lock.Obtain());
    }
    EXPECT_EQ(LockRows(), 0);
}

// A program killed while it held locks never gave them back. At any user's next log-on on that machine the locks
// of its sessions that no longer run go, each with an audit line; those of a running session, another machine, a
// row from before sessions were recorded, and this session's own stay.
TEST_P(Locks, TheLocksOfEndedSessionsOnThisMachineAreGivenBackAtAnyUsersLogOn)
{
    const TLockSessions sessions;
    const QString &alive = sessions.Running();
    const QString &ended = sessions.Killed();
    ASSERT_FALSE(alive.isEmpty());
    ASSERT_FALSE(ended.isEmpty());
    EXPECT_TRUE(TLock::SessionRuns(alive));
    EXPECT_FALSE(TLock::SessionRuns(ended));
    EXPECT_TRUE(TLock::SessionRuns(TLock::SessionId()));
    // The same process number with another start time is another process: the session it names has ended.
    const QString reused = alive.section('/', 0, 1) + "/1";

    auto insert = [&](const QString &user, const QString &object, const QVariant &session) {
        ExecSql(Db(),
                "INSERT INTO [locks] ([type], [object], [lockedby], [lockedon], [lockedsession]) "
                "VALUES ('qn', :object, :user, :on, :session)",
                {{":object", object}, {":user", user}, {":on", QDateTime::currentDateTime()}, {":session", session}});
    };
    insert("alice", "Q_RUNNING", alive);
    insert("alice", "Q_KILLED", ended);
    insert("alice", "Q_REUSED", reused);
    insert("alice", "Q_ELSEWHERE", "otherhost/" + ended.section('/', 1));
    insert("bob", "Q_BOBS", ended);
    insert("alice", "Q_OLD", QVariant(QMetaType(QMetaType::QString)));
    TLock mine(Db(), "", 0, "alice", "Q_MINE", "qn");
    ASSERT_TRUE(mine.Obtain());

    EXPECT_EQ(TLock::ReleaseStale(Db(), "alice"), 3);
    EXPECT_EQ(LockObjects(), QStringList({"Q_ELSEWHERE", "Q_MINE", "Q_OLD", "Q_RUNNING"}));
    EXPECT_EQ(AuditLines(), QStringList({"alice|Removing stale lock qn Q_BOBS of bob: the session that took it has "
                                         "ended.",
                                         "alice|Removing stale lock qn Q_KILLED of alice: the session that took it "
                                         "has ended.",
                                         "alice|Removing stale lock qn Q_REUSED of alice: the session that took it "
                                         "has ended."}));
    EXPECT_TRUE(mine.Release());
}

// Another user meets the lock of a program killed on this machine: it is passed over and removed with an audit
// line, whether the lock is taken alone, in a batch, or only asked about; a running program's lock still holds.
TEST_P(Locks, AStaleLockThatIsMetIsPassedOverAndRemoved)
{
    const TLockSessions sessions;
    ASSERT_FALSE(sessions.Running().isEmpty() || sessions.Killed().isEmpty());
    for (const char *object : {"ANAT_1", "ANAT_2", "ANAT_3"})
        LeaveLock("alice", object, sessions.Killed());
    LeaveLock("alice", "ANAT_4", sessions.Running());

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

// Only a server has sessions of its own.
class ServerLocks : public Locks
{
};

// On the server a lock also records the server session that took it. Once the server no longer has that session
// (its program killed on another machine, the server restarted), the lock keeps nobody out, from any machine.
TEST_P(ServerLocks, ALockWhoseServerSessionHasEndedKeepsNobodyOutOnAnyMachine)
{
    QSqlDatabase elsewhere = OpenSecondConnection();
    TLock theirs(elsewhere, "Question", 0, "alice", "ANAT_7", "qn");
    ASSERT_TRUE(theirs.Obtain());
    // The row as a program of another machine writes it: that machine's session cannot be looked at from here.
    ExecSql(Db(), "UPDATE [locks] SET [lockedsession] = 'elsewhere/4242/77' WHERE [object] = 'ANAT_7'");
    TLock mine(Db(), "Question", 0, "bob", "ANAT_7", "qn");
    EXPECT_FALSE(mine.Obtain()) << "its server session is still there";
    EXPECT_EQ(mine.UserName(), "alice");

    EndServerSession(elsewhere);
    EXPECT_TRUE(mine.Obtain());
    EXPECT_EQ(AuditLines(), QStringList({"bob|Removing stale lock qn ANAT_7 of alice: the session that took it has "
                                         "ended."}));
}

// The server ends this program's session under a held lock and the program opens it again: the lock names the new
// session, so it still keeps the others out.
TEST_P(ServerLocks, ALockHeldOverAReopenedServerSessionStillHolds)
{
    TLock mine(Db(), "Question", 0, "alice", "ANAT_8", "qn");
    ASSERT_TRUE(mine.Obtain());
    EndServerSession(Db());
    EXPECT_NO_THROW(ExecSql(Db(), "SELECT 1")) << "the connection is opened again";
    QSqlDatabase other = OpenSecondConnection();
    // As another machine's program sees it: this machine's session cannot be looked at from there.
    ExecSql(other, "UPDATE [locks] SET [lockedsession] = 'elsewhere/4242/77' WHERE [object] = 'ANAT_8'");
    TLock theirs(other, "Question", 0, "bob", "ANAT_8", "qn");
    EXPECT_FALSE(theirs.Obtain());
    EXPECT_EQ(theirs.UserName(), "alice");
    EXPECT_TRUE(AuditLines().isEmpty());
}

// A row this session wrote and could not delete (the server was away when its lock ended) keeps nobody out once
// the server is back: this session takes it again, alone or in a batch. A row another running session wrote,
// and one a lock of this session still holds, stay refused.
TEST_P(Locks, ARowThisSessionCouldNotGiveBackIsTakenAgainButNotAnotherSessionsNorOneStillHeld)
{
    const TLockSessions sessions;
    ASSERT_FALSE(sessions.Running().isEmpty());
    const auto leave = [&](const QString &object, const QString &session) {
        ExecSql(Db(),
                "INSERT INTO [locks] ([type], [object], [lockedby], [lockedon], [lockedsession]) "
                "VALUES ('qn', :object, 'alice', :on, :session)",
                {{":object", object}, {":on", QDateTime::currentDateTime()}, {":session", session}});
    };
    leave("ANAT_20", TLock::SessionId());
    leave("anat_23", TLock::SessionId());
    leave("ANAT_21", sessions.Running());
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

TH_INSTANTIATE_DB_TEST(Locks);
INSTANTIATE_TEST_SUITE_P(ServerLocks, ServerLocks, ::testing::Values(TestBackend::PostgreSQL), TestBackendName);

} // namespace
