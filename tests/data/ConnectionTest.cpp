// Connecting to the shared server from a data link file that holds no password.
#include "data/DbConnection.h"
#include "data/SqlUtils.h"
#include "tests/common/TestSupport.h"
#include "util/Exceptions.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

using testsupport::ConnectionSetting;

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

TEST(ConnectionSqlite, DataSourceNamesTheFileAndDotTheDefaultOne)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath("share").toUtf8());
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

} // namespace
