// The data modules: connecting through the data link file, the schema check on connect, the bank list and
// the facades bound to the module's recordsets.
#include "data/DbConnection.h"
#include "data/SqlUtils.h"
#include "data/dmObjective.h"
#include "data/dmTHADOData.h"
#include "data/dmTHData.h"
#include "data/dmUser.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "util/Exceptions.h"
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Checks the data modules at two levels. The tests on DataModule build small tables in the shared
// test database and read them through the global dmTHADOData, first directly and then through the
// facades of a TdmTHData. Those on DataModuleConnect make fresh modules, write a data link file
// into a temporary folder and pass it to SetDatabase. There SchemaCheckHook, a global, replaces
// the schema check in the tests that set it, so it has to be cleared between tests.
class DataModule : public DbTest
{
protected:
    void MakeBanks()
    {
        // The dialect supplies the column types, so the same statements serve whichever database
        // the test runs on.
        const TSqlDialect &d = TSqlDialect::ForDatabase(Db());
        const QString text = d.ColumnType(TSqlColumnType::Text);
        Exec("CREATE TABLE [banks] ([filename] " + text + " PRIMARY KEY, [name] " + text + ", [status] " +
             d.ColumnType(TSqlColumnType::SmallInt) + ")");
        // The foreign key needs banks to exist first, and the rows below follow the same order: a
        // question may only name a bank already stored.
        Exec("CREATE TABLE [qn] ([id] " + d.ColumnType(TSqlColumnType::Identity) + ", [bank] " + text +
             " NOT NULL REFERENCES [banks] ([filename]) ON DELETE CASCADE ON UPDATE CASCADE, [number] " +
             d.ColumnType(TSqlColumnType::Int) + ", [status] " + d.ColumnType(TSqlColumnType::SmallInt) + ")");
        // Only B has status 1, so the list is expected to hold A and C. C gets no questions at
        // all, which tests a count of zero.
        Exec("INSERT INTO [banks] VALUES ('A', 'Anatomy', 2), ('B', 'Old', 1), ('C', 'Cardiology', 2)");
        Exec("INSERT INTO [qn] ([bank], [number], [status]) VALUES ('A', 1, 1), ('A', 2, 3), ('A', 3, 2), "
             "('B', 1, 1)");
    }
};

TEST_P(DataModule, BankListShowsActiveBanksWithTheirLiveQuestions)
{
    MakeBanks();
    TRecordset &banks = dmTHADOData->dsADOBank;
    // The order by filename puts A first and C second; the checks before and after Next() rely on
    // it.
    banks.SetIndexFieldNames("filename");
    banks.Open();
    ASSERT_EQ(banks.RecordCount(), 2);
    EXPECT_EQ(banks.FieldByName("filename")->AsString(), "A");
    EXPECT_EQ(banks.FieldByName("questions")->AsInteger(), 2) << "deleted questions are not counted";
    // The counted column is not part of the table; editing the bank writes only the bank's own columns.
    banks.Edit();
    banks.FieldByName("name")->SetAsString("Anatomy II");
    banks.FieldByName("questions")->SetAsInteger(99);
    banks.Post();
    banks.Next();
    EXPECT_EQ(banks.FieldByName("filename")->AsString(), "C");
    // A bank without rows in qn must still be listed, with 0 and not dropped for want of a match.
    EXPECT_EQ(banks.FieldByName("questions")->AsInteger(), 0);
    banks.Close();
    // Reads the table with a separate query, so the new name is seen in the database itself and
    // not merely in the recordset's buffer.
    QSqlQuery q = ExecSql(Db(), "SELECT [name] FROM [banks] WHERE [filename] = 'A'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Anatomy II");
}

TEST_P(DataModule, FacadesAreBoundToTheModulesRecordsets)
{
    MakeBanks();
    TdmTHData data;
    data.SetDatasets(dtADO);
    ASSERT_NE(data.dsBank, nullptr);
    EXPECT_EQ(data.dsBank->Dataset(), &dmTHADOData->dsADOBank);
    EXPECT_EQ(data.dsManifestExam->Dataset(), &dmTHADOData->dsADOManifestExam);
    data.dsBank->Open();
    EXPECT_EQ(data.dsBank->RecordCount(), 2);
    data.dsQuestion->SetTableName("qn");
    data.dsQuestion->Open();
    // All rows of qn count here, whatever their status: three of bank A and one of B.
    EXPECT_EQ(data.dsQuestion->RecordCount(), 4);
    data.dsQuestion->Close();
    data.dsBank->Close();

    // Set up again (the program does so when it connects): the banks keep their question counts.
    data.SetDatasets(dtADO);
    EXPECT_EQ(data.dsBank->Dataset(), &dmTHADOData->dsADOBank);
    data.dsBank->Open();
    EXPECT_EQ(data.dsBank->RecordCount(), 2);
    EXPECT_NE(data.dsBank->FindField("questions"), nullptr) << "the second set-up keeps the questions column";
    EXPECT_EQ(data.dsQuestion->Dataset(), &dmTHADOData->dsADOQuestion);

    // The bank recordset is still open from the check above. Switching type must only unbind the
    // facade, neither closing nor emptying what the module owns.
    data.SetDatasets(dtBDE);
    EXPECT_EQ(data.dsBank->Dataset(), nullptr);
    EXPECT_TRUE(dmTHADOData->dsADOBank.Active()) << "the module's recordset outlives the facade's re-typing";
}

TH_INSTANTIATE_DB_TEST(DataModule);

// Connecting from a data link file, as the main window does at start.
class DataModuleConnect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        fModule = std::make_unique<TdmTHADOData>();
        fUser = std::make_unique<TdmUser>();
        fObjective = std::make_unique<TdmObjective>();
    }
    void TearDown() override
    {
        // A hook set by a test may capture that test's local variables by reference, so it must
        // not stay set once the test has returned.
        SchemaCheckHook = nullptr;
        fModule->CloseDatabase();
    }
    QString WriteUdl(const QString &connectionString)
    {
        const QString path = fDir.filePath("Tollhaven.udl");
        TUdlFile udl;
        udl.SetConnectionString(connectionString);
        udl.SaveToFile(path);
        return "File Name=" + path;
    }

    // Declared first and therefore destroyed last: the folder is removed only after the modules
    // that use files in it are gone.
    QTemporaryDir fDir;
    std::unique_ptr<TdmTHADOData> fModule;
    std::unique_ptr<TdmUser> fUser;
    std::unique_ptr<TdmObjective> fObjective;
};

TEST_F(DataModuleConnect, TheBlankFileOpensTheDefaultEmbeddedDatabase)
{
    int checks = 0;
    SchemaCheckHook = [&](QSqlDatabase &db, const QString &product, const QString &, bool &newDatabase) {
        ++checks;
        EXPECT_TRUE(db.isOpen());
        EXPECT_FALSE(product.isEmpty());
        // An output parameter: the value set here is what NewDatabase() reports after the
        // connection.
        newDatabase = true;
        return true;
    };
    const QString path = fDir.filePath("Tollhaven.udl");
    CreateBlankUdlFile(path, ".", "Exams");
    fModule->SetDatabase("File Name=" + path, "", "");
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(fModule->NewDatabase());
    EXPECT_EQ(fModule->DatabaseName(), "Exams");
    EXPECT_EQ(fModule->dbADOMain.databaseName(), DefaultSqliteFile("Exams"));
    EXPECT_TRUE(fModule->dbADOMain.databaseName().startsWith(testsupport::TXdgFolders::Root() + "/data/"));
    EXPECT_TRUE(QFileInfo::exists(DefaultSqliteFile("Exams")));
    // SQLite leaves foreign keys unenforced unless a connection switches them on, so 1 shows that
    // opening the database did so.
    QSqlQuery q = ExecSql(MainConnection(), "PRAGMA foreign_keys");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    // Ends the running statement, which would otherwise still hold the connection when it is
    // closed.
    q.finish();
    fModule->CloseDatabase();
    EXPECT_FALSE(IsConnected(MainConnection()));
    // The default file lies outside fDir, so the temporary folder's removal does not take it
    // along.
    QFile::remove(DefaultSqliteFile("Exams"));
}

TEST_F(DataModuleConnect, ARefusedSchemaCheckIsAnError)
{
    SchemaCheckHook = [](QSqlDatabase &, const QString &, const QString &, bool &) { return false; };
    try {
        fModule->SetDatabase(WriteUdl("Provider=SQLite;Data Source=."), "", "");
        FAIL() << "a refused schema check must not connect silently";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "Error connecting to database.");
    }
}

TEST_F(DataModuleConnect, ProvidersThisProgramDoesNotUseAreExplained)
{
    // The hook accepts any schema, so the errors expected below cannot come from a refused check.
    SchemaCheckHook = [](QSqlDatabase &, const QString &, const QString &, bool &) { return true; };
    try {
        fModule->SetDatabase("File Name=" + testsupport::FixturePath("data/SqlServerEditor.udl"), "", "");
        FAIL() << "a SQL Server data link file cannot connect here";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains("SQL Server provider \"SQLOLEDB.1\"")) << e.what();
        EXPECT_TRUE(e.Message().contains("SQLite or PostgreSQL")) << e.what();
    }
    EXPECT_THROW(fModule->SetDatabase(WriteUdl("Provider=Jet;"), "", ""), EDatabaseError);
    EXPECT_THROW(fModule->SetDatabase("File Name=" + fDir.filePath("missing.udl"), "", ""), Exception);
}

TEST_F(DataModuleConnect, TheSqliteCommandLineReadsTheProgramsDatabase)
{
    const QString sqlite3 = QStandardPaths::findExecutable("sqlite3");
    if (sqlite3.isEmpty())
        GTEST_SKIP() << "sqlite3 is not installed";
    const QString file = fDir.filePath("exams.db");
    // The temporary QFile closes at the end of the statement, leaving a file of zero bytes, which
    // SQLite opens as an empty database.
    QFile(file).open(QIODevice::WriteOnly); // a named database file is used, never made
    // No hook is set in this test, so the module's own schema check runs and creates the tables
    // counted at the end.
    fModule->SetDatabase(WriteUdl("Provider=SQLite;Data Source=" + file + ";"), "", "");
    const TSqlDialect &d = TSqlDialect::ForDatabase(MainConnection());
    ExecSql(MainConnection(), "CREATE TABLE [probe] ([name] " + d.ColumnType(TSqlColumnType::Text) + ", [at] " +
                                  d.ColumnType(TSqlColumnType::DateTime) + ")");
    ExecSql(MainConnection(), "INSERT INTO [probe] VALUES (:n, :at)",
            {{":n", "Anatomy"}, {":at", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))}});
    // The stored name is 'Anatomy', so finding it as 'ANATOMY' needs a column that ignores case by
    // means the plain command line tool also has.
    QStringList queries{"SELECT name, at FROM probe WHERE name = 'ANATOMY'"};
    // Every table the program made must be readable too (no collation or function of the program's own).
    for (const QString &table : d.ListTables(MainConnection()))
        queries << "SELECT COUNT(*) FROM \"" + table + "\"";
    // The table list needs the open connection, so it is gathered before this; the separate
    // process then reads the file after the program has let go of it.
    fModule->CloseDatabase();
    for (const QString &sql : queries) {
        QProcess p;
        p.start(sqlite3, {file, sql});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0) << sql.toStdString() << ": " << p.readAllStandardError().toStdString();
        if (sql.contains("probe WHERE")) {
            EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), "Anatomy|2026-01-02 03:04:05.000");
        }
    }
    // The probe query and the count of probe itself make 2, so a third entry proves that the
    // schema check added at least one table.
    EXPECT_GT(queries.size(), 2) << "the default schema check gave the new database its schema";
}

} // namespace
