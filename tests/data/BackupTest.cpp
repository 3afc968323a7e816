#include "data/Backup.h"
#include "data/DbConnection.h"
#include "data/ServerWatch.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/dbsupport/FullDisk.h"
#include "tests/dbsupport/ServerProxy.h"
#include "util/Exceptions.h"
#include "util/OvPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace
{

// Everything the tests change, one text per row, in a fixed order.
QStringList Snapshot(QSqlDatabase &db)
{
    QStringList rows;
    QSqlQuery banks = ExecSql(db, "SELECT [filename], [name], [status] FROM [dbo].[banks] ORDER BY [filename]");
    while (banks.next())
        rows << QStringLiteral("bank %1|%2|%3")
                    .arg(banks.value(0).toString(), banks.value(1).toString(), banks.value(2).toString());
    QSqlQuery qns = ExecSql(db, "SELECT [bank], [number], [version], [title], [status] FROM [dbo].[qn] "
                                "ORDER BY [bank], [number], [version]");
    while (qns.next())
        rows << QStringLiteral("qn %1|%2|%3|%4|%5")
                    .arg(qns.value(0).toString(), qns.value(1).toString(), qns.value(2).toString(),
                         qns.value(3).toString(), qns.value(4).toString());
    QSqlQuery texts = ExecSql(db, "SELECT [bank], [qnnumber], [text] FROM [dbo].[sca] ORDER BY [bank], [qnnumber]");
    while (texts.next())
        rows << QStringLiteral("sca %1|%2|%3")
                    .arg(texts.value(0).toString(), texts.value(1).toString(),
                         QString::fromLatin1(texts.value(2).toByteArray().toHex()));
    return rows;
}

class BackupRestoreTest : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES (?, ?, ?)", {"ANAT", "Anatomy", 1});
        Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES (?, ?, ?)", {"PHYS", "Physiology", 1});
        for (int n = 1; n <= 3; ++n)
            Sql("INSERT INTO [dbo].[qn] ([bank], [number], [version], [title], [status]) VALUES (?, ?, -1, ?, 1)",
                {"ANAT", n, QStringLiteral("Question %1 with 'quote'; and semicolon").arg(n)});
        // Binary text with a NUL byte and bytes that are no valid UTF-8.
        Sql("INSERT INTO [dbo].[sca] ([bank], [qnnumber], [version], [language], [text]) VALUES (?, ?, -1, 0, ?)",
            {"ANAT", 1, QByteArray("OVV1\x00\xff\xfe rtf", 12)});
        fFolder = TempPath("backups");
    }

    QString fFolder;
};

TEST_P(BackupRestoreTest, RestoreGivesBackTheDataOfTheBackupRowForRow)
{
    const QStringList atBackup = Snapshot(Db());
    ASSERT_EQ(atBackup.size(), 6);
    const TBackupInfo info = BackupDatabase(Db(), fFolder, "first.bak", "Backup of the tests");
    EXPECT_TRUE(QFileInfo(info.FileName).isFile());
    EXPECT_GT(info.BackupSize, 0);
    EXPECT_EQ(QFileInfo(info.FileName).permissions() &
                  ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::Permissions())
        << "a backup holds password hashes: its owner's alone";

    Sql("DELETE FROM [dbo].[qn] WHERE [number] = 2");
    Sql("UPDATE [dbo].[banks] SET [name] = 'Changed' WHERE [filename] = 'PHYS'");
    Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES ('NEW', 'Added later', 1)");
    Sql("UPDATE [dbo].[sca] SET [text] = ? WHERE [qnnumber] = 1", {QByteArray("other")});
    ASSERT_NE(Snapshot(Db()), atBackup);

    RestoreDatabase(Db(), info.FileName);
    EXPECT_EQ(Snapshot(Db()), atBackup);
    // Another workstation connecting afterwards sees the restored data too.
    QSqlDatabase other = OpenSecondConnection();
    EXPECT_EQ(Snapshot(other), atBackup);
}

TEST_P(BackupRestoreTest, OtherSessionsAreKeptOutDuringTheRestore)
{
    const TBackupInfo info = BackupDatabase(Db(), fFolder, "keepout.bak", QString());
    QSqlDatabase second = OpenSecondConnection();
    if (IsSQLite())
        ExecSql(second, "PRAGMA busy_timeout = 0");
    int calls = 0, looks = 0;
    int writesRefused = 0;
    int newcomersRefused = 0;
    RestoreDatabase(Db(), info.FileName, [&](TRestoreStep step) {
        // Told about ten times a second: a look about once a second while the restore holds the database, each of
        // which opens a session.
        if (step != TRestoreStep::Holding || calls++ % 10 != 0)
            return true;
        ++looks;
        QSqlQuery q(second);
        if (!q.exec(QStringLiteral("UPDATE banks SET name = 'intruder' WHERE filename = 'ANAT'")))
            ++writesRefused;
        if (!IsSQLite()) {
            // A session that connects meanwhile waits for the restore; here it gives up waiting at once.
            QSqlDatabase newcomer = OpenSecondConnection();
            QSqlQuery n(newcomer);
            n.exec(QStringLiteral("SET lock_timeout = 100"));
            if (!n.exec(QStringLiteral("UPDATE banks SET name = 'newcomer' WHERE filename = 'ANAT'")))
                ++newcomersRefused;
        }
        return true;
    });
    ASSERT_GT(looks, 0);
    EXPECT_EQ(writesRefused, looks);
    if (!IsSQLite()) {
        EXPECT_EQ(newcomersRefused, looks);
    }
    QSqlQuery name = ExecSql(Db(), "SELECT [name] FROM [dbo].[banks] WHERE [filename] = 'ANAT'");
    ASSERT_TRUE(name.next());
    EXPECT_EQ(name.value(0).toString(), "Anatomy");
    // Once the restore has ended others may come back.
    EXPECT_NO_THROW(OpenSecondConnection());
}

// Restores the test's database from a backup, writing "step <n>" at each step of the restore before it is being
// made and "done" at its end; at the step it is told to stop at it waits there until it is killed.
TH_TEST_CHILD(RestoreUntilKilled)
{
    try {
        AttachChildDatabase(arguments);
        const int stopAt = arguments.value(3).toInt();
        int step = 0;
        RestoreDatabase(dmTHADOData->dbADOMain, arguments.value(2), [&](TRestoreStep at) {
            if (at != TRestoreStep::Preparing && at != TRestoreStep::Holding)
                return true;
            std::printf("step %d\n", ++step);
            std::fflush(stdout);
            while (step == stopAt)
                ::pause();
            return true;
        });
        std::printf("done\n");
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "restore helper: %s\n", e.what());
        return 1;
    }
}

TEST_P(BackupRestoreTest, ARestoreKilledAtAnyStepLeavesTheOldDataWholeAndTheDatabaseOpen)
{
    const QStringList backedUp = Snapshot(Db());
    const TBackupInfo info = BackupDatabase(Db(), fFolder, "killed.bak", QString());
    Sql("DELETE FROM [dbo].[qn] WHERE [number] = 3");
    Sql("UPDATE [dbo].[banks] SET [name] = 'Renamed' WHERE [filename] = 'ANAT'");
    Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES ('LATER', 'Added later', 1)");
    const QStringList current = Snapshot(Db());
    ASSERT_NE(current, backedUp);

    // Steps come about ten times a second: kills at the first steps and then at steps ever further apart reach
    // the whole restore, its end included, in a few rounds.
    int stopAt = 1;
    for (int round = 0;; ++round, stopAt += std::max(1, stopAt / 2)) {
        ASSERT_LT(round, 40) << "the restore never ended";
        const QString stopLine = QStringLiteral("step %1").arg(stopAt);
        std::unique_ptr<QProcess> helper = testsupport::StartTestChild(
            "RestoreUntilKilled", ChildDatabaseArguments() << info.FileName << QString::number(stopAt));
        ASSERT_TRUE(helper);
        const QString line = testsupport::WaitForLine(*helper, {stopLine, QStringLiteral("done")});
        if (line == stopLine)
            helper->kill();
        helper->waitForFinished(30000);
        ASSERT_FALSE(line.isEmpty()) << "the helper failed before step " << stopAt;
        // A newcomer connects and finds the data of one whole state.
        QSqlDatabase newcomer;
        ASSERT_NO_THROW(newcomer = OpenSecondConnection()) << "after a kill at step " << stopAt;
        if (line == stopLine) {
            ASSERT_EQ(Snapshot(newcomer), current) << "after a kill at step " << stopAt;
        } else {
            EXPECT_EQ(Snapshot(newcomer), backedUp);
            break;
        }
    }
    EXPECT_GT(stopAt, 2) << "the restore had steps to be killed at";
}

// A restore the user cancels, early (while the client tool reads the backup, on the server) or once the restore
// holds the database, says that the database is as it was, and it is, to this connection and to a newcomer; the
// work files of the run are gone.
TEST_P(BackupRestoreTest, ARestoreCancelledAtAnyStepLeavesTheOldDataWholeAndNoWorkFiles)
{
    const TBackupInfo info = BackupDatabase(Db(), fFolder, "cancelled.bak", QString());
    Sql("UPDATE [dbo].[banks] SET [name] = 'Renamed' WHERE [filename] = 'ANAT'");
    Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES ('LATER', 'Added later', 1)");
    const QStringList current = Snapshot(Db());
    const QString pattern = QFileInfo(RunWorkFolderTemplate()).fileName().replace(QStringLiteral("XXXXXX"), "*");
    const auto workFolders = [&pattern] { return QDir(QDir::tempPath()).entryList({pattern}, QDir::Dirs); };
    const QStringList foldersBefore = workFolders();
    for (const int cancelAt : {1, 3}) {
        SCOPED_TRACE(cancelAt);
        int calls = 0;
        QString why;
        try {
            RestoreDatabase(Db(), info.FileName, [&](TRestoreStep step) {
                if (step == TRestoreStep::Preparing || step == TRestoreStep::Holding)
                    return ++calls < cancelAt;
                // Once cancelled, the caller hears only that the restore is being undone.
                EXPECT_EQ(step, TRestoreStep::Cancelling);
                return true;
            });
            ADD_FAILURE() << "the restore was not cancelled";
        } catch (const EAbort &e) {
            why = e.Message();
        }
        EXPECT_EQ(calls, cancelAt);
        EXPECT_TRUE(why.contains("the database is as it was")) << why.toStdString();
        EXPECT_EQ(Snapshot(Db()), current);
        QSqlDatabase newcomer;
        ASSERT_NO_THROW(newcomer = OpenSecondConnection());
        EXPECT_EQ(Snapshot(newcomer), current);
        EXPECT_EQ(workFolders(), foldersBefore);
    }
}

TEST_P(BackupRestoreTest, AFileThatIsNoBackupIsRefusedAndChangesNothing)
{
    const QStringList before = Snapshot(Db());
    ASSERT_TRUE(QDir().mkpath(fFolder));
    const QString junk = QDir(fFolder).filePath("junk.bak");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();
    EXPECT_THROW(RestoreDatabase(Db(), junk), EDatabaseError);
    EXPECT_THROW(RestoreDatabase(Db(), QDir(fFolder).filePath("missing.bak")), EDatabaseError);
    EXPECT_EQ(Snapshot(Db()), before);
    EXPECT_NO_THROW(OpenSecondConnection());
}

TEST_P(BackupRestoreTest, BackupsAreListedFromTheirRecordsNewestFirst)
{
    BackupDatabase(Db(), fFolder, "older.bak", "one");
    const TBackupInfo newer = BackupDatabase(Db(), fFolder, "newer.bak", "two");
    // A backup of another database in the same folder.
    ASSERT_TRUE(QFile::copy(newer.FileName, QDir(fFolder).filePath("elsewhere.bak")));
    {
        QFile ini(QDir(fFolder).filePath("elsewhere.bak.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Backup]\r\nDatabase=otherdb\r\nFinished=2001-01-01 10:00:00\r\n");
    }
    // A record whose backup file is gone is not offered.
    QFile::copy(newer.FileName + ".ini", QDir(fFolder).filePath("gone.bak.ini"));

    const QString dbName = BackupDatabaseName(Db());
    const QList<TBackupInfo> own = ListBackups(fFolder, dbName);
    ASSERT_EQ(own.size(), 2);
    EXPECT_EQ(QFileInfo(own[0].FileName).fileName(), "newer.bak");
    EXPECT_EQ(own[0].Description, "two");
    EXPECT_EQ(own[0].BackupsetName, "Orvendel Tollhaven");
    EXPECT_EQ(own[0].DatabaseName, dbName);
    EXPECT_EQ(QFileInfo(own[1].FileName).fileName(), "older.bak");
    EXPECT_EQ(ListBackups(fFolder).size(), 3);
}

TEST_P(BackupRestoreTest, ABackupOverAnEarlierOneOfTheSameNameReplacesIt)
{
    const TBackupInfo first = BackupDatabase(Db(), fFolder, "same.bak", QString());
    Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES ('LATE', 'Late', 1)");
    const QStringList later = Snapshot(Db());
    const TBackupInfo second = BackupDatabase(Db(), fFolder, "same.bak", QString());
    EXPECT_EQ(first.FileName, second.FileName);
    EXPECT_EQ(ListBackups(fFolder).size(), 1);
    Sql("DELETE FROM [dbo].[banks] WHERE [filename] = 'LATE'");
    RestoreDatabase(Db(), second.FileName);
    EXPECT_EQ(Snapshot(Db()), later);
}

// A disk that fills while the backup is written: the backup is refused with the reason, the earlier backup of the
// same name is kept whole and listed as it was, and nothing half-written is left beside it.
TEST_P(BackupRestoreTest, ABackupOntoAFullDiskIsRefusedAndKeepsTheEarlierOneWhole)
{
    const TBackupInfo first = BackupDatabase(Db(), fFolder, "same.bak", "first");
    QFile file(first.FileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES ('LATE', 'Late', 1)");
    QString why;
    {
        const testsupport::TFileSizeLimit full(512);
        ASSERT_TRUE(full.Active());
        try {
            BackupDatabase(Db(), fFolder, "same.bak", "second");
        } catch (const std::exception &e) {
            why = QString::fromUtf8(e.what());
        }
    }
    EXPECT_TRUE(why.startsWith("The backup file " + first.FileName + " could not be written: ")) << why.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(QDir(fFolder).entryList(QDir::Files), QStringList({"same.bak", "same.bak.ini"}));
    const QList<TBackupInfo> listed = ListBackups(fFolder);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].Description, "first");
}

// Another workstation holds the database (embedded) or a table of it (server) until released, so that a backup
// started meanwhile waits inside its copy, the server's dump tool in its own session.
class THeldDatabase
{
public:
    THeldDatabase(QSqlDatabase other, bool embedded) : fOther(std::move(other))
    {
        QSqlQuery q(fOther);
        // Let go by the server after a while in any case, so that a backup that never gives the test its turn
        // does not wait for good (the embedded database's writers give up waiting by themselves).
        fHeld = embedded ? q.exec("BEGIN EXCLUSIVE")
                         : q.exec("SET idle_in_transaction_session_timeout = '20s'") && q.exec("BEGIN") &&
                               q.exec("LOCK TABLE banks IN ACCESS EXCLUSIVE MODE");
    }
    ~THeldDatabase() { Release(); }
    THeldDatabase(const THeldDatabase &) = delete;
    THeldDatabase &operator=(const THeldDatabase &) = delete;
    bool Held() const { return fHeld; }
    void Release()
    {
        if (fHeld)
            QSqlQuery(fOther).exec("ROLLBACK");
        fHeld = false;
    }

private:
    QSqlDatabase fOther;
    bool fHeld = false;
};

QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Cancelled while the copy waits inside: the backup ends at once and leaves no file, not even its unfinished copy.
TEST_P(BackupRestoreTest, ACancelledBackupEndsAndLeavesNoFile)
{
    BackupDatabase(Db(), fFolder, "earlier.bak", QString());
    THeldDatabase held(OpenSecondConnection(), IsSQLite());
    ASSERT_TRUE(held.Held());
    int calls = 0;
    QElapsedTimer took;
    took.start();
    EXPECT_THROW(BackupDatabase(Db(), fFolder, "cancelled.bak", QString(),
                                [&](qint64) {
                                    ++calls;
                                    // The embedded copy waits for the lock, which no cancel interrupts.
                                    if (IsSQLite())
                                        held.Release();
                                    return false;
                                }),
                 EAbort);
    EXPECT_GE(calls, 1);
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_EQ(FilesIn(fFolder), QStringList({"earlier.bak", "earlier.bak.ini"}));
}

// Runs a backup into the folder once the test, told "attached", has taken hold of the database and answered a line:
// it writes "writing" once the backup is under way and then waits there until it is killed.
TH_TEST_CHILD(BackupUntilKilled)
{
    try {
        AttachChildDatabase(arguments);
        std::printf("attached\n");
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return 1;
        BackupDatabase(dmTHADOData->dbADOMain, arguments.value(2), "killed.bak", QString(), [](qint64) {
            std::printf("writing\n");
            std::fflush(stdout);
            for (;;)
                ::pause();
            return true;
        });
        std::printf("done\n");
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "backup helper: %s\n", e.what());
        return 1;
    }
}

// The unfinished copy of a backup whose program was killed is a whole database: the next backup removes it, and
// nothing else, while one that a running program still writes stays.
TEST_P(BackupRestoreTest, WhatAKilledBackupLeftGoesAtTheNextBackupAndNothingElseDoes)
{
    ASSERT_TRUE(QDir().mkpath(fFolder));
    // A finished backup the user named like an unfinished one, and a file of the user's own.
    BackupDatabase(Db(), fFolder, "mine.partial", QString());
    ASSERT_TRUE(testsupport::WriteFileBytes(QDir(fFolder).filePath("notes.partial"), "the user's notes"));
    const QStringList before = FilesIn(fFolder);

    std::unique_ptr<QProcess> helper =
        testsupport::StartTestChild("BackupUntilKilled", ChildDatabaseArguments() << fFolder);
    ASSERT_TRUE(helper);
    ASSERT_EQ(testsupport::WaitForLine(*helper, {"attached"}), "attached");
    THeldDatabase held(OpenSecondConnection(), IsSQLite());
    ASSERT_TRUE(held.Held());
    helper->write("go\n");
    ASSERT_EQ(testsupport::WaitForLine(*helper, {"writing", "done"}), "writing");
    ASSERT_TRUE(FilesIn(fFolder).contains("killed.bak.partial"));
    // Still being written: left alone.
    RemoveBackupLeftovers(fFolder);
    EXPECT_TRUE(FilesIn(fFolder).contains("killed.bak.partial"));

    helper->kill();
    helper->waitForFinished(30000);
    held.Release();
    ASSERT_TRUE(FilesIn(fFolder).contains("killed.bak.partial"));
    BackupDatabase(Db(), fFolder, "next.bak", QString());
    QStringList expected = before;
    expected << "next.bak"
             << "next.bak.ini";
    expected.sort();
    EXPECT_EQ(FilesIn(fFolder), expected);
}

// Backs up the test's database into a folder that a small file system of its own fills (the helper runs in a mount
// namespace of its own) and writes what the failure said.
TH_TEST_CHILD(BackupOntoFullDisk)
{
    try {
        AttachChildDatabase(arguments);
        BackupDatabase(dmTHADOData->dbADOMain, arguments.value(2), "full.bak", QString());
        std::printf("written\n");
    } catch (const std::exception &e) {
        std::printf("failed: %s\n", e.what());
        std::printf("left: %s\n", qPrintable(QDir(arguments.value(2)).entryList(QDir::Files).join(',')));
    }
    std::fflush(stdout);
    return 0;
}

TEST_P(BackupRestoreTest, ABackupOntoAFullDiskSaysTheDiskIsFull)
{
    const QString folder = TempPath("full");
    ASSERT_TRUE(QDir().mkpath(folder));
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TH_TEST_CHILD", "BackupOntoFullDisk");
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString script = "mount -t tmpfs -o size=8m tollhaven-full \"$1\" || exit 97\n"
                           "dd if=/dev/zero of=\"$1/.filler\" bs=4k 2>/dev/null\n"
                           "shift; exec \"$@\"\n";
    helper.start("unshare",
                 QStringList{"-rm", "sh", "-c", script, "sh", folder, QCoreApplication::applicationFilePath()}
                     << ChildDatabaseArguments() << folder);
    ASSERT_TRUE(helper.waitForFinished(60000));
    if (helper.exitCode() == 97)
        GTEST_SKIP() << "no file system of the test's own can be mounted here";
    const QStringList lines = QString::fromUtf8(helper.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << lines.join(" / ").toStdString();
    EXPECT_TRUE(lines[0].contains("the disk that holds the folder " + folder + " is full")) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains("server")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "left: ") << "the full disk keeps no part of the backup";
}

// Restores the embedded database named by the arguments, on its full disk, from the backup given, and writes what
// the restore said and what the database then holds and is.
TH_TEST_CHILD(RestoreOntoFullDisk)
{
    try {
        AttachChildDatabase(arguments);
        if (!FillDiskOf(arguments.value(1)))
            return 98;
        QSqlDatabase &db = dmTHADOData->dbADOMain;
        try {
            RestoreDatabase(db, arguments.value(2));
            std::printf("restored\n");
        } catch (const std::exception &e) {
            std::printf("failed: %s\n", e.what());
        }
        WriteDatabaseState(db, Snapshot(db).join(QStringLiteral(" / ")));
    } catch (const std::exception &e) {
        std::printf("helper: %s\n", e.what());
    }
    std::fflush(stdout);
    return 0;
}

// The embedded database's own disk (the server's disk is the server's).
class EmbeddedRestoreTest : public BackupRestoreTest
{
};

// A restore that needs more room than the embedded database's disk has left says that the disk is full and that
// the database is as it was, and it is: whole, sound, and with no work file of the restore beside it.
TEST_P(EmbeddedRestoreTest, ARestoreOntoAFullDiskSaysSoAndLeavesTheDatabaseAsItWas)
{
    for (int n = 100; n < 120; ++n)
        Sql("INSERT INTO [dbo].[sca] ([bank], [qnnumber], [version], [language], [text]) VALUES (?, ?, -1, 0, ?)",
            {"ANAT", n, QByteArray(100 * 1024, char('a' + n % 26))});
    const TBackupInfo big = BackupDatabase(Db(), fFolder, "big.bak", QString());
    Sql("DELETE FROM [dbo].[sca] WHERE [qnnumber] >= 100");
    const QStringList current = Snapshot(Db());
    const TBackupInfo small = BackupDatabase(Db(), fFolder, "small.bak", QString());
    ASSERT_GT(big.BackupSize, small.BackupSize + 1024 * 1024);

    const TFullDiskRun run = RunOnFullDisk("RestoreOntoFullDisk", small.FileName, TempPath("full"), {big.FileName});
    if (run.ExitCode == 97)
        GTEST_SKIP() << "no file system of the test's own can be mounted here";
    ASSERT_TRUE(RefusedWithStateKept(run, current.join(" / ")));
    EXPECT_TRUE(run.Lines[0].contains("is full")) << run.Lines[0].toStdString();
    EXPECT_TRUE(run.Lines[0].contains("The database is as it was")) << run.Lines[0].toStdString();
}

TH_INSTANTIATE_DB_TEST(BackupRestoreTest);
INSTANTIATE_TEST_SUITE_P(EmbeddedRestoreTest, EmbeddedRestoreTest, ::testing::Values(TestBackend::SQLite),
                         TestBackendName);

// The cases of a server: its silence needs a proxy in front of it.
class ServerRestoreTest : public BackupRestoreTest
{
};

// Whether the restore holds the tables, seen from a session of its own past any proxy.
bool RestoreHoldsTheTables(const QSqlDatabase &db)
{
    const QString watcher = QStringLiteral("th_restore_watcher");
    const auto drop = qScopeGuard([&watcher] { QSqlDatabase::removeDatabase(watcher); });
    QSqlDatabase look = QSqlDatabase::cloneDatabase(db, watcher);
    if (!look.open())
        return false;
    QSqlQuery q(look);
    const bool holds =
        q.exec(QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation WHERE "
                              "c.relname = 'banks' AND l.mode = 'AccessExclusiveLock' AND l.granted")) &&
        q.next() && q.value(0).toInt() > 0;
    q.finish();
    q = QSqlQuery();
    look.close();
    return holds;
}

// A connection of the test's database that goes through a proxy, removed when it goes.
struct TProxiedConnection {
    TProxiedConnection(const QSqlDatabase &of, const TServerProxy &proxy)
    {
        Db = QSqlDatabase::cloneDatabase(of, Name);
        Db.setHostName(QStringLiteral("127.0.0.1"));
        Db.setPort(proxy.Port());
    }
    ~TProxiedConnection()
    {
        Db = QSqlDatabase();
        CloseAndRemoveConnection(Name);
    }
    const QString Name = QStringLiteral("th_restore_through_proxy");
    QSqlDatabase Db;
};

// The server falls silent before the restore holds the database (while its own connection is being opened, or at
// its first statement) or while it holds it, or the restore's own connection stops carrying anything while the
// server still takes new ones: either way the restore is given up within the program's bound on a silent server,
// however busy the caller's thread is between tellings, the caller told throughout and its timers firing, with a
// message that names the lost connection and says the database is as it was; a newcomer then finds the old data.
TEST_P(ServerRestoreTest, ARestoreWhoseServerFallsSilentIsGivenUpWithinTheBoundWhileTheCallerGoesOn)
{
    using Clock = std::chrono::steady_clock;
    const TBackupInfo info = BackupDatabase(Db(), fFolder, "silent.bak", QString());
    Sql("UPDATE [dbo].[banks] SET [name] = 'Renamed' WHERE [filename] = 'ANAT'");
    const QStringList current = Snapshot(Db());
    const TServerWaitLimits before = ServerWaitLimits();
    const auto putBack = qScopeGuard([&before] { SetServerWaitLimits(before); });
    SetServerWaitLimits({std::chrono::milliseconds(1000), std::chrono::milliseconds(1000),
                         std::chrono::milliseconds(10000), before.Outcome});
    enum class TWhen { BeforeTheRestore, AtFirstStatement, OnceHolding };
    // The reason said for a connection that stops carrying depends on how soon the watch's own look is answered.
    const struct {
        TWhen When;
        TServerProxy::TMode Mode;
        const char *Name;
        const char *Reason;
    } cases[] = {// The client tool reads the backup from a file: the silence meets the restore's own connection.
                 {TWhen::BeforeTheRestore, TServerProxy::TMode::Silent, "silent while the restore connects",
                  "did not answer in time"},
                 {TWhen::AtFirstStatement, TServerProxy::TMode::Silent, "silent at the restore's first statement",
                  "did not answer in time"},
                 {TWhen::OnceHolding, TServerProxy::TMode::Silent, "silent server", "did not answer in time"},
                 {TWhen::OnceHolding, TServerProxy::TMode::StallOpen, "stalled connection", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TServerProxy proxy(Db().hostName(), Db().port());
        ASSERT_GT(proxy.Port(), 0);
        TProxiedConnection proxied(Db(), proxy);
        ASSERT_NO_THROW(OpenConfigured(proxied.Db));
        if (c.When == TWhen::AtFirstStatement)
            proxy.LoseAnswersAfter("pg_terminate_backend", true);

        int fired = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
        timer.start(50);
        int firedAtSilence = -1;
        qint64 longestGap = 0;
        QElapsedTimer sinceCall;
        Clock::time_point silentAt{};
        QString why;
        const auto silence = [&] {
            if (c.When != TWhen::AtFirstStatement)
                proxy.SetMode(c.Mode);
            silentAt = Clock::now();
            firedAtSilence = fired;
            sinceCall.start();
        };
        if (c.When == TWhen::BeforeTheRestore)
            silence();
        const auto silentNow = [&] {
            switch (c.When) {
            case TWhen::BeforeTheRestore:
                return false;
            case TWhen::AtFirstStatement:
                return proxy.AnswersLost();
            case TWhen::OnceHolding:
                // Seen from a session of the test's own: on a loaded machine the caller is told already while
                // the client tool reads the backup, and a telling comes once the restore holds the tables.
                return RestoreHoldsTheTables(Db());
            }
            return false;
        };
        try {
            RestoreDatabase(proxied.Db, info.FileName, [&](TRestoreStep) {
                if (silentAt == Clock::time_point{} && silentNow())
                    silence();
                if (silentAt != Clock::time_point{})
                    longestGap = std::max(longestGap, sinceCall.restart());
                QCoreApplication::processEvents();
                // As a window does at each telling, it paints for a while.
                QElapsedTimer painting;
                painting.start();
                while (painting.elapsed() < 50) {
                }
                // Never past the proxy's own end of its held connections.
                return silentAt == Clock::time_point{} || Clock::now() - silentAt < std::chrono::seconds(25);
            });
            ADD_FAILURE() << "the restore went through a silent server";
        } catch (const EAbort &e) {
            ADD_FAILURE() << "the restore waited until it was cancelled: " << e.what();
        } catch (const EDatabaseError &e) {
            why = e.Message();
        }
        const auto took = Clock::now() - silentAt;
        ASSERT_NE(silentAt, Clock::time_point{}) << "the caller was not told before the silence: " << why.toStdString();
        EXPECT_LT(took, std::chrono::seconds(8));
        EXPECT_TRUE(why.contains(c.When == TWhen::BeforeTheRestore
                                     ? "the connection to the database could not be opened"
                                     : "the connection to the database was lost"))
            << why.toStdString();
        EXPECT_TRUE(why.contains(c.Reason)) << why.toStdString();
        EXPECT_TRUE(why.contains("The database is as it was")) << why.toStdString();
        EXPECT_LT(longestGap, 1000) << "the caller's thread was held";
        EXPECT_GT(fired - firedAtSilence, 10) << "the caller's timers stood still";

        // Carrying again, the server learns that the restore's session has gone and undoes its work.
        proxy.SetMode(TServerProxy::TMode::Carrying);
        QSqlDatabase newcomer = OpenSecondConnection();
        EXPECT_EQ(Snapshot(newcomer), current);
    }
}

// The server makes the restore's commit but its answer is lost: the restore asks the server what became of it and
// says that it was made, or, when the server cannot be asked within the bound, that the database holds one whole
// state or the other. Meanwhile the caller is told that the restore is finishing, and its timers fire.
TEST_P(ServerRestoreTest, ARestoreWhoseCommitAnswerIsLostSaysWhetherItWasMade)
{
    using Clock = std::chrono::steady_clock;
    const QStringList backedUp = Snapshot(Db());
    const TBackupInfo info = BackupDatabase(Db(), fFolder, "commit.bak", QString());
    const TServerWaitLimits before = ServerWaitLimits();
    const auto putBack = qScopeGuard([&before] { SetServerWaitLimits(before); });
    SetServerWaitLimits({std::chrono::milliseconds(1000), std::chrono::milliseconds(1000),
                         std::chrono::milliseconds(10000), std::chrono::milliseconds(3000)});
    for (const bool thenSilent : {false, true}) {
        SCOPED_TRACE(thenSilent ? "the server silent after the commit" : "the server answers again");
        // Each round restores over a change (the restore before ended the sessions of the test's own).
        QSqlDatabase changer = OpenSecondConnection();
        ExecSql(changer, "UPDATE [dbo].[banks] SET [name] = 'Renamed' WHERE [filename] = 'ANAT'");
        ASSERT_NE(Snapshot(changer), backedUp);
        TServerProxy proxy(Db().hostName(), Db().port());
        ASSERT_GT(proxy.Port(), 0);
        TProxiedConnection proxied(Db(), proxy);
        ASSERT_NO_THROW(OpenConfigured(proxied.Db));
        proxy.LoseAnswersAfter("COMMIT", thenSilent);

        int fired = 0, firedWhenLost = -1;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
        timer.start(50);
        Clock::time_point lostAt{};
        qint64 longestGap = 0;
        QElapsedTimer sinceCall;
        int finishing = 0;
        QString why;
        try {
            RestoreDatabase(proxied.Db, info.FileName, [&](TRestoreStep step) {
                if (lostAt == Clock::time_point{} && proxy.AnswersLost()) {
                    lostAt = Clock::now();
                    firedWhenLost = fired;
                    sinceCall.start();
                }
                if (lostAt != Clock::time_point{}) {
                    longestGap = std::max(longestGap, sinceCall.restart());
                    EXPECT_EQ(step, TRestoreStep::Finishing);
                }
                finishing += step == TRestoreStep::Finishing;
                QCoreApplication::processEvents();
                return true;
            });
        } catch (const EDatabaseError &e) {
            why = e.Message();
        }
        const auto took = Clock::now() - lostAt;
        ASSERT_TRUE(proxy.AnswersLost()) << "the commit's answer was not lost: " << why.toStdString();
        ASSERT_NE(lostAt, Clock::time_point{}) << "the caller was not told once the commit was sent";
        if (thenSilent) {
            EXPECT_TRUE(why.contains("holds either its old data or the whole backup")) << why.toStdString();
        } else {
            EXPECT_TRUE(why.isEmpty()) << "a restore the server made was reported as failed: " << why.toStdString();
        }
        EXPECT_LT(took, std::chrono::seconds(thenSilent ? 10 : 6));
        EXPECT_GT(finishing, 10) << "the caller was not told while the outcome was learnt";
        EXPECT_LT(longestGap, 1000) << "the caller's thread was held";
        EXPECT_GT(fired - firedWhenLost, 10) << "the caller's timers stood still";

        proxy.SetMode(TServerProxy::TMode::Carrying);
        QSqlDatabase newcomer = OpenSecondConnection();
        EXPECT_EQ(Snapshot(newcomer), backedUp) << "the server made the restore";
    }
}

// Whether every client tool the test has started has ended: gone, or a process not yet waited for.
bool ClientToolsEnded()
{
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray children = testsupport::ReadFileBytes(QStringLiteral("/proc/self/task/%1/children").arg(task));
        for (const QByteArray &pid : children.split(' ')) {
            if (pid.trimmed().isEmpty())
                continue;
            const QByteArray name = testsupport::ReadFileBytes("/proc/" + pid.trimmed() + "/comm").trimmed();
            if (name != "pg_dump" && name != "pg_restore")
                continue;
            const QByteArray stat = testsupport::ReadFileBytes("/proc/" + pid.trimmed() + "/stat");
            const qsizetype after = stat.lastIndexOf(')');
            if (after >= 0 && stat.mid(after + 2, 1) != "Z")
                return false;
        }
    }
    return true;
}

// A caller whose window handles its events at each telling may be the one to learn that the dump has ended: the
// tick here waits until the dump has ended before it handles them. The backup still finishes as soon as the dump
// has, and an ended dump is not watched as a silent one. A backup still going after half a minute is cancelled, so
// that the test ends.
TEST_P(ServerRestoreTest, ABackupWhoseDumpEndsWhileTheCallerHandlesItsEventsFinishes)
{
    using Clock = std::chrono::steady_clock;
    const QStringList atBackup = Snapshot(Db());
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    int tellings = 0;
    QString why;
    TBackupInfo info;
    try {
        info = BackupDatabase(Db(), fFolder, "busy.bak", QString(), [&](qint64) {
            ++tellings;
            while (!ClientToolsEnded() && Clock::now() < deadline)
                QThread::msleep(5);
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::processEvents();
                QThread::msleep(2);
            }
            return Clock::now() < deadline;
        });
    } catch (const Exception &e) {
        why = e.Message();
    }
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    EXPECT_GE(tellings, 1);
    ASSERT_TRUE(QFileInfo(info.FileName).isFile());
    Sql("UPDATE [dbo].[banks] SET [name] = 'Changed' WHERE [filename] = 'PHYS'");
    RestoreDatabase(Db(), info.FileName);
    EXPECT_EQ(Snapshot(Db()), atBackup);
}

INSTANTIATE_TEST_SUITE_P(ServerRestoreTest, ServerRestoreTest, ::testing::Values(TestBackend::PostgreSQL),
                         TestBackendName);

TEST(BackupNamesTest, NameOfABackupCarriesDatabaseDateAndTime)
{
    EXPECT_EQ(BackupFileName("tollhaven", QDateTime(QDate(2026, 3, 7), QTime(9, 5))), "tollhaven_2026-03-07_0905.bak");
    EXPECT_EQ(BackupFileName("exams", QDateTime(QDate(2025, 12, 31), QTime(23, 59))), "exams_2025-12-31_2359.bak");
}

TEST(BackupNamesTest, TypedNamesBecomeBareFileNames)
{
    const struct {
        const char *typed;
        const char *bare;
    } cases[] = {
        {"plain.bak", "plain.bak"},
        {"C:\\backups\\db.bak", "Cbackupsdb.bak"},
        {"../../etc/passwd", "....etcpasswd"},
        {"a\tb\nc.bak", "abc.bak"},
        {"what?*<>|\".bak", "what.bak"},
        {"..", ""},
        {"  ", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanBackupName(QString::fromUtf8(c.typed)), QString::fromUtf8(c.bare)) << c.typed;
}

} // namespace
