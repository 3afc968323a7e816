// The schema check's permissions as a school's administrator meets them: a login role that does not own its
// database, on a real server. What the warning tells the administrator to grant is granted word for word, and
// then the role must get through (the install, or its daily work).
#include "data/DbConnection.h"
#include "data/SchemaScripts.h"
#include "data/SchemaUpgrade.h"
#include "data/SqlUtils.h"
#include "tests/common/FakeServices.h"
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

class PgRolePermissions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fSettings = qEnvironmentVariable("TOLLHAVEN_TEST_PG");
        if (fSettings.isEmpty())
            GTEST_SKIP() << "TOLLHAVEN_TEST_PG is not set";
        fDatabase = QStringLiteral("th_perm_%1").arg(getpid());
        Super("postgres", "CREATE DATABASE " + fDatabase);
    }
    void TearDown() override
    {
        for (const QString &name : fConnections)
            CloseAndRemoveConnection(name);
        if (fSettings.isEmpty())
            return;
        Super("postgres", "DROP DATABASE IF EXISTS " + fDatabase + " WITH (FORCE)");
        for (const QString &role : fRoles)
            Super("postgres", "DROP ROLE IF EXISTS " + role);
    }
    // A statement run by the test server's superuser in the database named.
    void Super(const QString &database, const QString &sql)
    {
        const QString name = "th_perm_super_" + database;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (!db.isValid()) {
                db = QSqlDatabase::addDatabase("QPSQL", name);
                ApplyLibpqSettings(db, fSettings);
                db.setDatabaseName(database);
                fConnections << name;
            }
            ASSERT_TRUE(db.isOpen() || db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        }
    }
    QString NewRole(const char *tag)
    {
        const QString role = QStringLiteral("th_perm_%1_%2").arg(QLatin1String(tag)).arg(getpid());
        Super("postgres", "DROP ROLE IF EXISTS " + role);
        Super("postgres", "CREATE ROLE " + role + " LOGIN PASSWORD 'pw'");
        fRoles << role;
        return role;
    }
    QSqlDatabase ConnectAs(const QString &role)
    {
        const QString name = "th_perm_as_" + role;
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
        fConnections << name;
        ApplyLibpqSettings(db, fSettings);
        db.setDatabaseName(fDatabase);
        db.setUserName(role);
        db.setPassword("pw");
        OpenConfigured(db);
        return db;
    }
    // The check as the program runs it at every connection; the warning it showed.
    QString CheckFails(QSqlDatabase &db)
    {
        QString shown;
        TFakeServices services;
        services.SqlWarning = [&](const QString &text) { shown = text; };
        TUpgradeDatabase upgrade(db, 0, QString(), QString());
        EXPECT_FALSE(upgrade.CheckPermissions());
        EXPECT_FALSE(shown.isEmpty());
        return shown;
    }
    // Every GRANT the warning gives, run as it stands by the superuser.
    void GrantAsTold(const QString &warning)
    {
        QRegularExpressionMatchIterator it = QRegularExpression("GRANT [^;]+;").globalMatch(warning);
        int grants = 0;
        while (it.hasNext()) {
            Super(fDatabase, it.next().captured(0));
            ++grants;
        }
        EXPECT_GT(grants, 0) << warning.toStdString();
    }
    static void ExpectOnlyServerNames(const QString &warning)
    {
        for (const char *foreign : {"CREATE RULE", "CREATE DEFAULT", "CREATE PROCEDURE", "CREATE TABLE", "BACKUP"})
            EXPECT_FALSE(warning.contains(QLatin1String(foreign))) << warning.toStdString();
    }

    QString fSettings, fDatabase;
    QStringList fConnections, fRoles;
};

TEST_F(PgRolePermissions, ARoleThatDoesNotOwnANewDatabaseIsToldWhatToGrantAndThenInstalls)
{
    const QString role = NewRole("install");
    QSqlDatabase db = ConnectAs(role);
    const QString warning = CheckFails(db);
    ExpectOnlyServerNames(warning);
    EXPECT_TRUE(warning.contains("CREATE ON SCHEMA public")) << warning.toStdString();
    // The text columns' extension: the role may make it only with CREATE on the database.
    EXPECT_TRUE(warning.contains("CREATE ON DATABASE " + fDatabase)) << warning.toStdString();
    EXPECT_TRUE(warning.contains("CREATE EXTENSION citext")) << warning.toStdString();

    GrantAsTold(warning);
    TUpgradeDatabase upgrade(db, ufQuiet, QString(), QString());
    ASSERT_TRUE(upgrade.CheckPermissions());
    try {
        InstallFreshSchema(db);
    } catch (const std::exception &e) {
        FAIL() << e.what();
    }
    EXPECT_TRUE(TableExists(db, "admin"));
    EXPECT_FALSE(upgrade.NeedsUpgrade());
}

TEST_F(PgRolePermissions, ASecondRoleOnAnInstalledDatabaseIsToldWhatToGrantAndThenWorks)
{
    Super(fDatabase, "CREATE EXTENSION IF NOT EXISTS citext");
    Super(fDatabase, "GRANT CREATE ON SCHEMA public TO PUBLIC");
    {
        QSqlDatabase owner = ConnectAs(NewRole("owner"));
        InstallFreshSchema(owner);
    }
    const QString role = NewRole("user");
    QSqlDatabase db = ConnectAs(role);
    const QString warning = CheckFails(db);
    ExpectOnlyServerNames(warning);
    EXPECT_TRUE(warning.contains("GRANT REFERENCES, SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " +
                                 role + ";"))
        << warning.toStdString();
    EXPECT_FALSE(warning.contains("ON SCHEMA public TO")) << "CREATE on the schema is held: " << warning.toStdString();

    GrantAsTold(warning);
    TFakeServices services;
    TUpgradeDatabase upgrade(db, 0, QString(), QString());
    EXPECT_TRUE(upgrade.RunChecks());
    // What the check counted as held is held: the role reads and writes the tables.
    EXPECT_EQ(ExecuteSQLCommand(db, "UPDATE [admin] SET [username] = [username]"), 1);
}

} // namespace
