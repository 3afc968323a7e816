// The schema check and upgrade on connect: installation, numbered scripts, refusals and the copies of the
// older per-bank and per-exam layout.
#include "data/Backup.h"
#include "data/SchemaScripts.h"
#include "data/SchemaUpgrade.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "tests/common/FakeServices.h"
#include "tests/common/TestSupport.h"
#include "tests/data/SchemaDescription.h"
#include "tests/data/SchemaWorkload.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/dbsupport/FullDisk.h"
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// Answers the upgrade's questions for a test and notes what it was shown.
class UpgradeTestBase : public DbTest
{
protected:
    // The base class sets up first, as the database comes from it. The two kinds of warning go
    // into one list, so a test can also prove that nothing was said at all.
    void SetUp() override
    {
        DbTest::SetUp();
        fServices.UpgradeWarning = [this](const QString &text) { fWarnings << text; };
        fServices.SqlWarning = [this](const QString &text) { fWarnings << text; };
        // Reads the answer when it is asked, not now, so a test may change fAdministratorLogsOn
        // after SetUp.
        fServices.UpgradeLogOn = [this](QSqlDatabase &) {
            ++fLogOns;
            return fAdministratorLogsOn;
        };
    }
    TFakeServices fServices;
    // Runs the same check as a connection does. True means the database may be used, whether or
    // not it needed an upgrade; fNewDatabase tells on return whether it was installed just now.
    bool Check(TUpgradeFlags flags = 0) { return CheckAndUpgradeDatabase(Db(), flags, "Major text", "", fNewDatabase); }
    // Versions recorded for "DB", in the order they were recorded.
    std::vector<int> Recorded()
    {
        // Ordered by row and not by number, so a step recorded out of turn is seen. back() is the
        // step recorded last, not necessarily the highest.
        std::vector<int> out;
        QSqlQuery q = ExecSql(Db(), "SELECT [version] FROM [version] WHERE [module] = 'DB' ORDER BY [id]");
        while (q.next())
            out.push_back(q.value(0).toInt());
        return out;
    }
    // The numbered steps the program carries from `from` on, in order (a number may be missing from the run
    // while another branch's step is still on its way).
    std::vector<int> Steps(int from)
    {
        std::vector<int> out;
        for (const QString &name : ListSchemaScripts(TSqlDialect::ForDatabase(Db()).Backend()))
            if (const int v = SchemaScriptNumber(name); v >= from)
                out.push_back(v);
        return out;
    }
    // Deletes only the records above the given version, so StopAt(20) leaves 20 as the last. The
    // tables keep their present shape, which means the later scripts run again on a schema that
    // already has their changes. A test that needs an older shape must build it itself.
    void StopAt(int version)
    {
        ExecSql(Db(), "DELETE FROM [version] WHERE [module] = 'DB' AND [version] > :v", {{":v", version}});
    }

    QStringList fWarnings;
    int fLogOns = 0;
    bool fAdministratorLogsOn = true;
    bool fNewDatabase = false;
};

class UpgradeNew : public UpgradeTestBase
{
};

TEST_P(UpgradeNew, AnEmptyDatabaseIsInstalledStepByStep)
{
    TUpgradeDialogSetup shown;
    QStringList texts;
    // Stands in for the dialog's progress bar and text line. It notes whether the value ever
    // falls; equal values in a row are allowed, and -1 lets the first one be 0.
    struct Progress : IUpgradeProgress {
        QStringList *texts;
        int last = -1;
        bool ascending = true;
        void SetProgress(int p) override
        {
            ascending = ascending && p >= last;
            last = p;
        }
        void SetText(const QString &t) override { *texts << t; }
    } progress;
    progress.texts = &texts;
    // Does what the real dialog would do: it keeps the setup it was given, runs the upgrade and
    // hands back its result, which decides whether the database is accepted.
    fServices.UpgradeDialog = [&](TUpgradeDatabase &upgrade, const TUpgradeDialogSetup &setup) {
        shown = setup;
        return upgrade.DoUpgrade(&progress);
    };
    ASSERT_TRUE(Check());
    EXPECT_TRUE(fNewDatabase);
    EXPECT_FALSE(shown.UpgradeMode) << "a new database gets the installation texts";
    EXPECT_EQ(fLogOns, 0) << "nobody can log on to a database without users";
    EXPECT_TRUE(fWarnings.isEmpty()) << fWarnings.join("|").toStdString();
    // A new installation records 3 to 6 first and then the numbered scripts from 7 on, in this
    // order.
    std::vector<int> expected{3, 4, 5, 6};
    for (int v : Steps(7))
        expected.push_back(v);
    EXPECT_EQ(Recorded(), expected);
    // A separate object reads the state afresh from the database, so the answer cannot come from
    // what the upgrade remembers.
    TUpgradeDatabase check(Db(), 0, "", "");
    EXPECT_TRUE(check.HasVersion(check.ProductCode(), 1));
    EXPECT_FALSE(check.NeedsUpgrade());
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(), "Creating tables...");
    EXPECT_TRUE(texts.contains("Upgrading database to version " + QString::number(HighestSchemaScript)));
    EXPECT_TRUE(progress.ascending);

    // The next connection finds nothing to do and shows nothing.
    fServices.UpgradeDialog = [&](TUpgradeDatabase &, const TUpgradeDialogSetup &) {
        ADD_FAILURE() << "no dialog for an up-to-date database";
        return false;
    };
    EXPECT_TRUE(Check());
    EXPECT_FALSE(fNewDatabase);
}

TEST_P(UpgradeNew, QuittingTheInstallationRefusesTheDatabase)
{
    // Answers false without calling DoUpgrade, as a user who quits does. The admin table then must
    // not exist, so nothing may be created before the dialog has agreed.
    fServices.UpgradeDialog = [](TUpgradeDatabase &, const TUpgradeDialogSetup &) { return false; };
    EXPECT_FALSE(Check());
    EXPECT_FALSE(TableExists(Db(), "admin"));
}

TH_INSTANTIATE_DB_TEST(UpgradeNew);

class UpgradeExisting : public UpgradeTestBase
{
protected:
    // Has the base class install the full schema, so these tests start from an up-to-date database
    // and take away what an older one would lack.
    UpgradeExisting() { fInstallSchema = true; }
};

TEST_P(UpgradeExisting, ADatabaseThatStoppedAtDB0020GetsEveryLaterScriptRecorded)
{
    StopAt(20);
    TUpgradeDialogSetup shown;
    fServices.UpgradeDialog = [&](TUpgradeDatabase &upgrade, const TUpgradeDialogSetup &setup) {
        shown = setup;
        return upgrade.DoUpgrade(nullptr);
    };
    ASSERT_TRUE(Check());
    EXPECT_FALSE(fNewDatabase);
    EXPECT_TRUE(shown.UpgradeMode);
    // Numbered scripts alone are an ordinary upgrade; the notice for a major one belongs to
    // databases of the older layout.
    EXPECT_FALSE(shown.MajorUpgrade);
    EXPECT_EQ(fLogOns, 1) << "an existing database is changed only by an administrator";
    const std::vector<int> all = Recorded();
    const std::vector<int> steps = Steps(21);
    // Stops here when too few steps were recorded, as the iterator below would otherwise point
    // before the start of the vector.
    ASSERT_GE(all.size(), steps.size());
    // Compares only the tail: the steps recorded before the upgrade are still there in front of
    // it.
    EXPECT_EQ(std::vector<int>(all.end() - qsizetype(steps.size()), all.end()), steps);
    // The record of step 21 carries no installation text while that of step 22 does, so a null
    // here does not mean that the step is missing.
    QSqlQuery q = ExecSql(Db(), "SELECT [installed] FROM [version] WHERE [module] = 'DB' AND [version] = 21");
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).isNull());
    q = ExecSql(Db(), "SELECT [installed] FROM [version] WHERE [module] = 'DB' AND [version] = 22");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), SchemaInstalledText());
}

TEST_P(UpgradeExisting, WithoutAnAdministratorNothingChanges)
{
    StopAt(20);
    fAdministratorLogsOn = false;
    // The dialog would carry out the upgrade if it were reached, so a refusal that came too late
    // would show in the recorded steps.
    fServices.UpgradeDialog = [&](TUpgradeDatabase &upgrade, const TUpgradeDialogSetup &) {
        return upgrade.DoUpgrade(nullptr);
    };
    EXPECT_FALSE(Check());
    EXPECT_EQ(fLogOns, 1);
    EXPECT_EQ(Recorded().back(), 20);
}

// Shows that each script succeeds or fails by itself. From 28 on, scripts 29 to 32 are kept, 33
// leaves neither a change nor a record, and the error reaches the caller.
TEST_P(UpgradeExisting, AFailingScriptRollsBackAndRunsAgainNextTime)
{
    StopAt(28);
    // DB0033 fills a column this database lacks, so that script fails; the ones before it stay applied.
    Exec("ALTER TABLE [osceitst] DROP COLUMN [sheetno]");
    fServices.UpgradeDialog = [&](TUpgradeDatabase &upgrade, const TUpgradeDialogSetup &) {
        return upgrade.DoUpgrade(nullptr);
    };
    EXPECT_THROW(Check(), Exception);
    EXPECT_EQ(Recorded().back(), 32);
    EXPECT_FALSE(TUpgradeDatabase(Db(), 0, "", "").HasVersion("DB", 33));

    // With the column back, the second run must carry on at 33 and not repeat the steps already
    // recorded.
    Exec("ALTER TABLE [osceitst] ADD COLUMN [sheetno] INTEGER");
    ASSERT_TRUE(Check());
    const std::vector<int> all = Recorded();
    const std::vector<int> steps = Steps(33);
    ASSERT_GE(all.size(), steps.size());
    EXPECT_EQ(std::vector<int>(all.end() - qsizetype(steps.size()), all.end()), steps);
}

TEST_P(UpgradeExisting, AnUnattendedRequestRunsWithoutDialogOrQuestions)
{
    StopAt(40);
    // A record of version 2 for DB is the request for an unattended upgrade. It replaces both the
    // dialog and the administrator's log-on, and must be gone afterwards, or a later upgrade would
    // run unasked as well.
    ExecSql(Db(), "INSERT INTO [version] ([module], [version]) VALUES ('DB', 2)");
    fServices.UpgradeDialog = [&](TUpgradeDatabase &, const TUpgradeDialogSetup &) {
        ADD_FAILURE() << "the unattended upgrade shows no dialog";
        return false;
    };
    ASSERT_TRUE(Check());
    EXPECT_EQ(fLogOns, 0);
    TUpgradeDatabase after(Db(), 0, "", "");
    EXPECT_FALSE(after.HasUpgradeMarker());
    EXPECT_TRUE(after.HasVersion("DB", HighestSchemaScript));
}

// A database made before locks recorded their session: its locks keep their rows and gain the column.
TEST_P(UpgradeExisting, LocksOfAnOlderDatabaseGainTheirSession)
{
    StopAt(42);
    // StopAt removes only the record, so the table is rebuilt by hand without its session column.
    // Otherwise the script would find its work already done and the test would prove nothing about
    // old rows.
    Exec("DROP TABLE [locks]");
    Exec("CREATE TABLE [locks] ([type] TEXT NOT NULL, [object] TEXT NOT NULL, [lockedby] TEXT NOT NULL, "
         "[lockedon] " +
         QString(IsSQLite() ? "TEXT" : "timestamp(3)") + " NOT NULL, PRIMARY KEY ([type], [object]))");
    ExecSql(Db(), "INSERT INTO [locks] ([type], [object], [lockedby], [lockedon]) VALUES ('qn', 'A_1', 'alice', :on)",
            {{":on", QDateTime::currentDateTime()}});
    fServices.UpgradeDialog = [&](TUpgradeDatabase &upgrade, const TUpgradeDialogSetup &) {
        return upgrade.DoUpgrade(nullptr);
    };
    ASSERT_TRUE(Check());
    QSqlQuery q = ExecSql(Db(), "SELECT [object], [lockedsession] FROM [locks]");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "A_1");
    // The old lock survives, but no session can be named for it, so the new column stays null.
    EXPECT_TRUE(q.value(1).isNull());
    // Ends the query before the table is read again, since an unfinished one can keep a lock on an
    // SQLite database.
    q.finish();
    // A lock belongs to a program session with a lease, not to the server session that wrote it.
    const QStringList columns = TableColumns(Db(), "locks");
    EXPECT_FALSE(columns.contains("lockedbackend", Qt::CaseInsensitive)) << columns.join(',').toStdString();
    EXPECT_FALSE(columns.contains("lockedbackendstart", Qt::CaseInsensitive));
    EXPECT_TRUE(TableColumns(Db(), "locksessions").contains("renewed", Qt::CaseInsensitive));
}

// What a database made before step 43 lacks of today's schema. Steps up to 42 change nothing that CreateTables does
// not give already; from 43 on each step changes the schema, so a database that stopped before one of them has its
// older shape. A new step that changes the schema adds here what a database made before it lacks.
void MakeShapeBeforeStep43(const QSqlDatabase &db, bool sqlite)
{
    const QStringList testnoIndexes = {"scast", "mtfst", "stfst", "emst", "essayst", "swast", "oscest"};
    for (const QString &table : testnoIndexes)
        ExecSql(db, "DROP INDEX [ix_" + table + "_testno]");
    // The two backends keep the sums in different ways, so each has its own objects to drop.
    // Triggers go before the tables and views: SQLite drops a table's triggers together with it,
    // and a DROP TRIGGER by name would then fail.
    if (sqlite) {
        for (const char *table : {"mtfitst", "mtfst", "emitst", "emst"})
            for (const char *event : {"insert", "delete", "update"})
                ExecSql(db, QStringLiteral("DROP TRIGGER [%1_sum_%2]").arg(table, event));
        for (const char *sums : {"mtfitstsum", "emitstsum"}) {
            ExecSql(db, QStringLiteral("DROP TRIGGER [%1_refresh]").arg(sums));
            ExecSql(db, QStringLiteral("DROP VIEW [%1_refresh]").arg(sums));
        }
    } else {
        // CASCADE takes along the triggers that call this function, so they need not be named one
        // by one.
        ExecSql(db, "DROP FUNCTION [stsum_changed]() CASCADE");
        ExecSql(db, "DROP FUNCTION [mtfitstsum_rebuild]");
        ExecSql(db, "DROP FUNCTION [emitstsum_rebuild]");
    }
    for (const char *table : {"mtfitstsum", "emitstsum", "stsumhold"})
        ExecSql(db, QStringLiteral("DROP TABLE [%1]").arg(table));
    ExecSql(db, "ALTER TABLE [locks] DROP COLUMN [lockedsession]");
    ExecSql(db, "DROP TABLE [locksessions]");
    for (const char *table : {"admin", "banks", "qn", "cat", "objective", "exams", "examqn", "manifests", "sheets"})
        for (const char *column : {"rowversion", "rowchangedby", "rowchanged"})
            ExecSql(db, QStringLiteral("ALTER TABLE [%1] DROP COLUMN [%2]").arg(table, column));
    // The settings rows received these columns later than the tables above, in step 50.
    for (const char *column : {"rowversion", "rowchangedby", "rowchanged"})
        ExecSql(db, QStringLiteral("ALTER TABLE [userconfig] DROP COLUMN [%1]").arg(column));
}

// However far back a database stopped, the upgrade leaves it as a new database is made: the same schema, and the
// statistics sums rebuilt from the statistics it holds.
TEST_P(UpgradeExisting, EveryUpgradePathEndsAsANewDatabaseIsMade)
{
    ASSERT_EQ(HighestSchemaScript, 50) << "a new schema step: say in MakeShapeBeforeStep43 what a database made "
                                          "before it lacks, and extend the paths below";
    // Statistics are written and then changed, so the sums compared below have gone through both
    // inserting and updating.
    schemaworkload::WriteStatistics(Db());
    schemaworkload::ChangeStatistics(Db());
    const QString fresh = schemadescription::Describe(Db(), true);
    const QString sums = schemadescription::Contents(Db(), schemaworkload::SumTables());
    // Guards against comparing nothing with nothing: with empty sum tables, the comparisons below
    // would pass for an upgrade that rebuilt no sums.
    ASSERT_GT(sums.count('\n'), 6);
    fServices.UpgradeDialog = [&](TUpgradeDatabase &upgrade, const TUpgradeDialogSetup &) {
        return upgrade.DoUpgrade(nullptr);
    };
    // Judges a path by three things: the last step recorded, the description of the schema and the
    // content of the sum tables. On a mismatch it prints the path and the difference.
    auto expectNew = [&](const std::string &path) {
        EXPECT_EQ(Recorded().back(), HighestSchemaScript) << path;
        const QString now = schemadescription::Describe(Db(), true);
        EXPECT_EQ(now, fresh) << path << "\n" << schemadescription::Difference(now, fresh, "upgraded", "new");
        const QString nowSums = schemadescription::Contents(Db(), schemaworkload::SumTables());
        EXPECT_EQ(nowSums, sums) << path << "\n" << schemadescription::Difference(nowSums, sums, "upgraded", "new");
    };
    // In these paths only the records go back, so the scripts after each stop must cope with a
    // schema that is already complete. Every round leaves the database up to date for the next
    // one.
    for (int stop : {6, 20, 39, 42}) {
        StopAt(stop);
        ASSERT_TRUE(Check()) << "from step " << stop;
        expectNew("stopped at step " + std::to_string(stop));
    }
    // In these paths the schema itself goes back. The shape before step 43 is made, the scripts up
    // to `last` are run by hand and the upgrade has to bring the rest. With `last` at 42 it does
    // everything; at 45 the steps 43, 44 and 45 are run first and 46 to 50 remain.
    for (int last = 42; last < HighestSchemaScript; ++last) {
        MakeShapeBeforeStep43(Db(), IsSQLite());
        StopAt(42);
        for (int step : Steps(43)) {
            if (step <= last) {
                // The number is filled up with zeros to four digits, so step 43 runs the script
                // DB0043.
                ASSERT_TRUE(RunSchemaScript(Db(), QStringLiteral("DB%1").arg(step, 4, 10, QChar('0')), step));
            }
        }
        ASSERT_TRUE(Check()) << "from the shape of step " << last;
        expectNew("made at step " + std::to_string(last));
    }
}

TEST_P(UpgradeExisting, RefusesDatabasesOfOthersAndOfNewerPrograms)
{
    struct Case {
        const char *name;
        const char *prepare;
        const char *warning;
    };
    // Each case spoils an up-to-date database in one way and names a part of the warning it must
    // cause. 9999 stands above the scripts the program carries, so it can only come from a newer
    // one.
    const std::vector<Case> cases = {
        {"another product's tables", "CREATE TABLE [people] ([id] INTEGER)",
         "database cannot be selected because it is in use by another product(s)."},
        {"a newer script", "INSERT INTO [version] ([module], [version]) VALUES ('DB', 9999)",
         "Selected database is used by a more recent version of "},
        {"another product registered", "INSERT INTO [version] ([module], [version]) VALUES ('Quillmar', 1)",
         " product (Quillmar)."},
    };
    for (const Case &c : cases) {
        fWarnings.clear();
        // Takes back what the previous case did, so that a refusal has a single cause and the
        // warning belongs to this case.
        Exec("DELETE FROM [version] WHERE [version] = 9999 OR [module] = 'Quillmar'");
        Exec("DROP TABLE IF EXISTS [people]");
        Exec(c.prepare);
        EXPECT_FALSE(Check()) << c.name;
        ASSERT_EQ(fWarnings.size(), 1) << c.name;
        EXPECT_TRUE(fWarnings.first().contains(c.warning)) << fWarnings.first().toStdString();
        // Quietly: refused all the same, but without a word.
        fWarnings.clear();
        EXPECT_FALSE(Check(ufQuiet)) << c.name;
        EXPECT_TRUE(fWarnings.isEmpty()) << c.name;
    }
}

TEST_P(UpgradeExisting, AnOlderGenerationWithoutVersionTableGetsTheImportantNotice)
{
    // The other tables stay, so the database is neither empty nor at a known step. It must be
    // offered the major upgrade and not a new installation.
    Exec("DROP TABLE [version]");
    TUpgradeDialogSetup shown;
    fServices.UpgradeDialog = [&](TUpgradeDatabase &, const TUpgradeDialogSetup &setup) {
        shown = setup;
        return false;
    };
    EXPECT_FALSE(Check());
    EXPECT_TRUE(shown.UpgradeMode);
    EXPECT_TRUE(shown.MajorUpgrade);
    // The notice is the text handed to Check, passed on to the dialog unchanged.
    EXPECT_EQ(shown.MajorUpgradeText, "Major text");
}

TEST_P(UpgradeExisting, OldPerBankTablesAreCopiedWithTheirFlagsAndDropped)
{
    // Without its record, step 4, which copies the per-bank tables, runs again although the later
    // steps remain recorded.
    Exec("DELETE FROM [version] WHERE [module] = 'DB' AND [version] = 4");
    Exec("CREATE TABLE [ANATqnqn] ([qnnumber1] INTEGER, [qnversion1] INTEGER, [qnnumber2] INTEGER)");
    Exec("INSERT INTO [ANATqnqn] VALUES (1, -1, 2)");
    // Each flag column becomes the bit of its number, and the column named weird has no
    // counterpart in the shared table.
    Exec("CREATE TABLE [ANATqn] ([number] INTEGER, [version] INTEGER, [title] TEXT, [flag0] TEXT, [flag3] TEXT, "
         "[flag5] TEXT, [weird] TEXT)");
    Exec("INSERT INTO [ANATqn] VALUES (1, -1, 'Heart', 'T', 'T', 'F', 'x'), (2, -1, 'Lung', 'F', NULL, 'T', 'y')");
    Exec("CREATE TABLE [ANATscast] ([qnnumber] INTEGER, [version] INTEGER, [testno] INTEGER, [filter] TEXT, "
         "[statsfilter] TEXT)");
    // The first row has a new filter with leading blanks, the second an empty one, to show when
    // the older column is replaced and when it is kept.
    Exec("INSERT INTO [ANATscast] VALUES (1, -1, 1, 'old', '  new'), (2, -1, 1, 'kept', '')");
    fServices.UpgradeDialog = [&](TUpgradeDatabase &upgrade, const TUpgradeDialogSetup &) {
        return upgrade.DoUpgrade(nullptr);
    };
    ASSERT_TRUE(Check());

    QSqlQuery bank = ExecSql(Db(), "SELECT [status], [createdby] FROM [banks] WHERE [filename] = 'ANAT'");
    // No row in banks names ANAT; the upgrade knows the bank only from the names of its tables.
    ASSERT_TRUE(bank.next()) << "a bank found only as old tables is added as deleted";
    EXPECT_EQ(bank.value(0).toInt(), 3);
    EXPECT_EQ(bank.value(1).toString(), "Administrator");
    bank.finish();
    QSqlQuery qn = ExecSql(Db(), "SELECT [number], [title], [flags], [bank] FROM [qn] ORDER BY [number]");
    ASSERT_TRUE(qn.next());
    EXPECT_EQ(qn.value(1).toString(), "Heart");
    // flag0 and flag3 are set and flag5 is F, so 1 + 8 = 9. For the second question flag3 is NULL
    // and counts as unset, and flag5 alone gives 32.
    EXPECT_EQ(qn.value(2).toInt(), 9);
    EXPECT_EQ(qn.value(3).toString(), "ANAT");
    ASSERT_TRUE(qn.next());
    EXPECT_EQ(qn.value(2).toInt(), 32);
    qn.finish();
    QSqlQuery st = ExecSql(Db(), "SELECT [filter] FROM [scast] ORDER BY [qnnumber]");
    ASSERT_TRUE(st.next());
    // A filled statsfilter wins over filter and loses its leading blanks, while an empty one
    // leaves the older filter in place.
    EXPECT_EQ(st.value(0).toString(), "new");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(0).toString(), "kept");
    st.finish();
    EXPECT_EQ(fWarnings, QStringList{"Unexpected columns weird in qn table, data will be ignored."});
    for (const char *old : {"anatqn", "anatqnqn", "anatscast"})
        EXPECT_FALSE(TableExists(Db(), old)) << old;
    // The step is recorded again, so the copy is not attempted at the next connection.
    EXPECT_TRUE(TUpgradeDatabase(Db(), 0, "", "").HasVersion("DB", 4));
}

TEST_P(UpgradeExisting, MoreThanThirtyOneFlagsStopTheCopyAndKeepTheOldTables)
{
    Exec("DELETE FROM [version] WHERE [module] = 'DB' AND [version] = 4");
    Exec("INSERT INTO [banks] ([filename], [name], [status]) VALUES ('B1', 'B1', 2)");
    // A number of 32 is past what the single integer of flags is allowed to hold, so copying the
    // table would lose a flag.
    Exec("CREATE TABLE [B1qn] ([number] INTEGER, [version] INTEGER, [flag32] TEXT)");
    fServices.UpgradeDialog = [&](TUpgradeDatabase &upgrade, const TUpgradeDialogSetup &) {
        return upgrade.DoUpgrade(nullptr);
    };
    // Caught by hand because the message is compared as well; EXPECT_THROW would check only the
    // type.
    try {
        Check();
        ADD_FAILURE() << "the copy must stop";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "No more than 31 flags are supported.");
    }
    // The old table is still there and the step is not recorded, so no data is lost and the copy
    // can be tried again.
    EXPECT_TRUE(TableExists(Db(), "b1qn"));
    EXPECT_FALSE(TUpgradeDatabase(Db(), 0, "", "").HasVersion("DB", 4));
}

TEST_P(UpgradeExisting, OldPerExamTablesBecomeRowsOfTheSharedTables)
{
    // Takes back the record of the step that copies the per-exam tables, so that it runs again.
    Exec("DELETE FROM [version] WHERE [module] = 'DB' AND [version] = 5");
    Exec("CREATE TABLE [12examqn] ([examno] INTEGER, [examqnno] INTEGER, [bankname] TEXT, [bankqnno] INTEGER)");
    // The rows say exam 99 while the table's name says 12. The name decides, and the rows must
    // arrive under 12.
    Exec("INSERT INTO [12examqn] VALUES (99, 1, 'CARD', 5), (99, 2, 'CARD', 6)");
    fServices.UpgradeDialog = [&](TUpgradeDatabase &upgrade, const TUpgradeDialogSetup &) {
        return upgrade.DoUpgrade(nullptr);
    };
    ASSERT_TRUE(Check());
    QSqlQuery exam = ExecSql(Db(), "SELECT [version], [status], [examname] FROM [exams] WHERE [examno] = 12");
    // No exam 12 was registered, so the upgrade adds a row for it, with the number serving as its
    // name.
    ASSERT_TRUE(exam.next());
    EXPECT_EQ(exam.value(0).toInt(), -1);
    EXPECT_EQ(exam.value(1).toInt(), 4);
    EXPECT_EQ(exam.value(2).toString(), "12");
    exam.finish();
    QSqlQuery rows = ExecSql(Db(), "SELECT COUNT(*) FROM [examqn] WHERE [examno] = 12 AND [bankname] = 'CARD'");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 2);
    rows.finish();
    QSqlQuery bank = ExecSql(Db(), "SELECT [status] FROM [banks] WHERE [filename] = 'CARD'");
    ASSERT_TRUE(bank.next()) << "a bank named by the old questions is added as deleted";
    EXPECT_EQ(bank.value(0).toInt(), 3);
    bank.finish();
    EXPECT_FALSE(TableExists(Db(), "12examqn"));
}

// The settings rows of an embedded database, one text per row, and the steps recorded.
QString SettingsAndSteps(QSqlDatabase &db)
{
    QStringList rows;
    QSqlQuery q = ExecSql(db, "SELECT [configsection], [configkey], [configvalue] FROM [userconfig] ORDER BY [rid]");
    while (q.next())
        rows << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
    // Version 2 is left out because it is the request for an unattended upgrade and not a step.
    QSqlQuery v = ExecSql(db, "SELECT MAX([version]) FROM [version] WHERE [module] = 'DB' AND [version] > 2");
    return rows.join(" / ") + " at " + (v.next() ? v.value(0).toString() : "?");
}

// Opens the embedded database named by the arguments, fills its disk, runs the unattended upgrade and writes what it
// said and what the database then holds and is.
TH_TEST_CHILD(UpgradeOnFullDisk)
{
    try {
        // The database is opened before its disk is filled, so that it is the upgrade that meets
        // the full disk and not the opening.
        AttachChildDatabase(arguments);
        if (!FillDiskOf(arguments.value(1)))
            return 98;
        QSqlDatabase &db = dmTHADOData->dbADOMain;
        bool isNew = false;
        // A failing upgrade is a result to report, so it is caught here and the state is still
        // written afterwards. The outer handler is for trouble of the helper itself.
        try {
            std::printf(CheckAndUpgradeDatabase(db, 0, "Major text", "", isNew) ? "upgraded\n" : "refused\n");
        } catch (const std::exception &e) {
            // The message quotes the script, over several lines.
            std::printf("failed: %s\n", qPrintable(QString::fromUtf8(e.what()).replace('\n', ' ')));
        }
        // Writes the rows and steps in the same form as the test noted them before, so the two
        // texts can be compared directly.
        WriteDatabaseState(db, SettingsAndSteps(db));
    } catch (const std::exception &e) {
        std::printf("helper: %s\n", e.what());
    }
    // Output to a pipe is buffered, so it is pushed out before the helper hands back its exit
    // code.
    std::fflush(stdout);
    return 0;
}

// The embedded database's own disk (the server's disk is the server's).
class UpgradeEmbedded : public UpgradeExisting
{
};

// The step that gives the settings rows their change counter, run on a stored database whose disk is full: the
// upgrade says the disk is full, and the database keeps its rows and its last step, whole, with no work file left.
TEST_P(UpgradeEmbedded, TheSettingsStepOnAFullDiskSaysSoAndKeepsTheDatabaseAsItWas)
{
    // Step 50 is left to do, and the columns it adds are dropped below so that it has real work,
    // which needs space on the disk.
    StopAt(49);
    for (const char *column : {"rowversion", "rowchangedby", "rowchanged"})
        Exec(QStringLiteral("ALTER TABLE [userconfig] DROP COLUMN [%1]").arg(column));
    // Unattended, as the program's start leaves it.
    Exec("INSERT INTO [version] ([module], [version]) VALUES ('DB', 2)");
    // Gives the table a row, so a loss of settings would show in the comparison.
    Exec("INSERT INTO [userconfig] ([configroot], [configsection], [configkey], [configvalue]) VALUES "
         "('Exam', 'Template Finals', 'Title', 'Final examination')");
    const QString before = SettingsAndSteps(Db());
    // Makes sure of the starting point, and that the request row just added is not taken for the
    // last step.
    ASSERT_TRUE(before.endsWith(" at 49")) << before.toStdString();
    // The helper works on a backup, so the test's own database is neither moved to the small disk
    // nor upgraded.
    const TBackupInfo copy = BackupDatabase(Db(), TempPath("stopped"), "stopped.db", QString());

    const TFullDiskRun run = RunOnFullDisk("UpgradeOnFullDisk", copy.FileName, TempPath("full"));
    // 97 means that the full disk could not be set up, which says nothing about the upgrade, so
    // the test is skipped and not failed.
    if (run.ExitCode == 97)
        GTEST_SKIP() << "no file system of the test's own can be mounted here";
    ASSERT_TRUE(RefusedWithStateKept(run, before));
    // The first line must name both the script that stopped and the reason, since that is what a
    // user can act on.
    EXPECT_TRUE(run.Lines[0].contains("DB0050")) << run.Lines[0].toStdString();
    EXPECT_TRUE(run.Lines[0].contains("disk is full")) << run.Lines[0].toStdString();
}

TH_INSTANTIATE_DB_TEST(UpgradeExisting);
// Runs for SQLite alone, whose database is a file that can be placed on a disk of the test's
// choosing. The inherited tests are not repeated, as a parameterized test belongs to the suite it
// was defined with.
INSTANTIATE_TEST_SUITE_P(UpgradeEmbedded, UpgradeEmbedded, ::testing::Values(TestBackend::SQLite), TestBackendName);

} // namespace
