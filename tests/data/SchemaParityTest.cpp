// The embedded database and the server get one schema: the same tables, columns, keys, indexes and seeded rows, and
// triggers that keep the statistics sums the same way.
#include "data/DbConnection.h"
#include "data/SchemaScripts.h"
#include "data/SqlUtils.h"
#include "tests/data/SchemaDescription.h"
#include "tests/data/SchemaWorkload.h"
#include "tests/dbsupport/DbTestEnv.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

// Values that differ by their nature: when a step was installed, and the first administrator's salted hash.
const QStringList kVolatileColumns = {"version.date", "admin.password", "admin.changeddate", "admin.expirydate"};

// The embedded database calls its sums' rebuild through a view whose INSTEAD OF trigger does the work; the server
// calls a function. Neither is data, and the effect is compared below.
bool IsEmbeddedMechanism(const QString &line, bool *inBlock)
{
    // The flag holds its value over the lines that follow, until the next "view " or "table " line
    // sets it again. So one header ending in "_refresh" drops the whole block under it, and the
    // next header ends the dropping.
    if (line.startsWith("view ") || line.startsWith("table "))
        *inBlock = line.endsWith("_refresh");
    return *inBlock;
}

// Lines must go through in their original order because inBlock carries over from one to the next.
// Only the embedded side is filtered, so a block ending in "_refresh" on the server would still
// show up as a difference.
QString WithoutEmbeddedMechanism(const QString &description)
{
    QStringList kept;
    bool inBlock = false;
    for (const QString &line : description.split('\n'))
        if (!IsEmbeddedMechanism(line, &inBlock))
            kept << line;
    return kept.join('\n');
}

// Each test gets its own SQLite file and its own server database, both with a fresh schema. The
// admin connection exists only to create and drop that server database, which cannot be done from
// inside it.
class SchemaParity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fSettings = qEnvironmentVariable("TOLLHAVEN_TEST_PG");
        // A skip here does not prevent TearDown from running, which is why TearDown looks at
        // fSettings again.
        if (fSettings.isEmpty())
            GTEST_SKIP() << "TOLLHAVEN_TEST_PG is not set: there is no server to compare with";
        ASSERT_TRUE(fDir.isValid());
        // The process id keeps test processes that run at the same time on one machine from using
        // the same server database name.
        const QString suffix = QStringLiteral("%1_%2").arg(getpid()).arg(reinterpret_cast<quintptr>(this));
        fSqliteName = "parity_sqlite_" + suffix;
        fAdminName = "parity_admin_" + suffix;
        fPgName = "parity_pg_" + suffix;
        // Lower case is needed because CREATE DATABASE gets the name unquoted and PostgreSQL folds
        // it, while a connection must give the name exactly as stored.
        fPgDatabase = ("th_parity_" + suffix).toLower();
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", fAdminName);
            ApplyLibpqSettings(admin, fSettings);
            ASSERT_TRUE(admin.open()) << admin.lastError().text().toStdString();
            QSqlQuery q(admin);
            ASSERT_TRUE(q.exec("CREATE DATABASE " + fPgDatabase)) << q.lastError().text().toStdString();
        }
        QSqlDatabase sqlite = QSqlDatabase::addDatabase("QSQLITE", fSqliteName);
        sqlite.setDatabaseName(fDir.filePath("parity.db"));
        QSqlDatabase pg = QSqlDatabase::addDatabase("QPSQL", fPgName);
        ApplyLibpqSettings(pg, fSettings);
        // Set after the settings are applied, so that the new database is opened whatever database
        // they name.
        pg.setDatabaseName(fPgDatabase);
        try {
            OpenConfigured(sqlite);
            OpenConfigured(pg);
            // An extension belongs to one database, so the new one needs its own, before the
            // schema is installed.
            ExecSql(pg, "CREATE EXTENSION IF NOT EXISTS citext");
            InstallFreshSchema(sqlite);
            InstallFreshSchema(pg);
        } catch (const std::exception &e) {
            FAIL() << "cannot make the two databases: " << e.what();
        }
    }
    void TearDown() override
    {
        if (fSettings.isEmpty())
            return;
        // Both test connections go first, and the admin connection last because it still has to
        // drop the database.
        CloseAndRemoveConnection(fSqliteName);
        CloseAndRemoveConnection(fPgName);
        {
            QSqlQuery q(QSqlDatabase::database(fAdminName, false));
            // IF EXISTS keeps a SetUp that failed early from adding a second failure, and FORCE
            // ends sessions that are still connected.
            if (!q.exec("DROP DATABASE IF EXISTS " + fPgDatabase + " WITH (FORCE)"))
                ADD_FAILURE() << "cannot drop " << fPgDatabase.toStdString();
        }
        CloseAndRemoveConnection(fAdminName);
    }
    QSqlDatabase Sqlite() const { return QSqlDatabase::database(fSqliteName, false); }
    QSqlDatabase Pg() const { return QSqlDatabase::database(fPgName, false); }

    QString fSettings;
    QTemporaryDir fDir;
    QString fSqliteName, fAdminName, fPgName, fPgDatabase;
};

TEST_F(SchemaParity, BothBackendsMakeTheSameTablesColumnsKeysAndIndexes)
{
    const QString sqlite = WithoutEmbeddedMechanism(schemadescription::Describe(Sqlite()));
    const QString pg = schemadescription::Describe(Pg());
    // Two empty descriptions would compare equal, so the size is checked first.
    ASSERT_GT(sqlite.count('\n'), 500) << "the description reads the whole schema";
    EXPECT_EQ(sqlite, pg) << schemadescription::Difference(sqlite, pg, "embedded", "server");
}

TEST_F(SchemaParity, BothBackendsSeedTheSameRows)
{
    const QStringList tables = schemadescription::Tables(Sqlite());
    // The lists must match before the contents are read, since the embedded side's list is used
    // for both.
    ASSERT_EQ(tables, schemadescription::Tables(Pg()));
    const QString sqlite = schemadescription::Contents(Sqlite(), tables, kVolatileColumns);
    const QString pg = schemadescription::Contents(Pg(), tables, kVolatileColumns);
    ASSERT_TRUE(sqlite.contains("module=DB|version=" + QString::number(HighestSchemaScript)))
        << "the contents hold the recorded steps";
    EXPECT_EQ(sqlite, pg) << schemadescription::Difference(sqlite, pg, "embedded", "server");
}

TEST_F(SchemaParity, TheSumsTriggersKeepTheSameSumsOnBothBackends)
{
    QSqlDatabase sqlite = Sqlite(), pg = Pg();
    // Both databases get the same steps in the same order, so that only the way the sums are kept
    // can make a difference.
    for (QSqlDatabase *db : {&sqlite, &pg}) {
        try {
            schemaworkload::WriteStatistics(*db);
            schemaworkload::ChangeStatistics(*db);
        } catch (const std::exception &e) {
            FAIL() << e.what();
        }
    }
    const QString left = schemadescription::Contents(sqlite, schemaworkload::SumTables());
    const QString right = schemadescription::Contents(pg, schemaworkload::SumTables());
    ASSERT_GT(left.count('\n'), 6) << "the workload leaves sums to compare:\n" << left.toStdString();
    EXPECT_EQ(left, right) << schemadescription::Difference(left, right, "embedded", "server");
}

} // namespace
