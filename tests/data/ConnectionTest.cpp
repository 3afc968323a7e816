// Connecting to the shared server from a data link file that holds no password.
#include "data/DbConnection.h"
#include "data/SqlUtils.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

QString Setting(const QString &settings, const QString &key)
{
    for (const QString &pair : settings.split(' ', Qt::SkipEmptyParts))
        if (pair.startsWith(key + "="))
            return pair.mid(key.size() + 1);
    return {};
}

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
    f.write(("*:*:*:" + Setting(settings, "user") + ":" + Setting(settings, "password") + "\n").toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qputenv("PGPASSFILE", pgpass.toUtf8());

    TUdlFile udl;
    udl.SetProviderName("PostgreSQL");
    udl.SetIntegratedSecurity("");
    udl.SetDataSource(Setting(settings, "host") + ":" + Setting(settings, "port"));
    udl.SetInitialCatalog(Setting(settings, "dbname"));
    udl.SetValue("User ID", Setting(settings, "user"));
    ASSERT_FALSE(udl.HasPassword());
    {
        QSqlDatabase db = OpenUdlConnection(udl, "th_conn_test");
        EXPECT_EQ(db.driverName(), "QPSQL");
        EXPECT_TRUE(db.password().isEmpty());
        EXPECT_EQ(GetSQLDatabaseName(db), Setting(settings, "dbname"));
        QStringList users;
        GetConnectedUsers(db, users);
        EXPECT_TRUE(users.contains(Setting(settings, "user") + " on " + GetSQLHostName(db)))
            << users.join("|").toStdString();
    }
    CloseAndRemoveConnection("th_conn_test");
}

TEST(ConnectionSqlite, DataSourceNamesTheFileAndDotTheDefaultOne)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath("share").toUtf8());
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
}

} // namespace
