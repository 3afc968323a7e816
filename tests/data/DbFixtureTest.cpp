// The fixture every database test relies on: a fresh empty database per test, and a second connection that
// really is another session on the same database.
#include "data/SqlUtils.h"
#include "data/ovDataset.h"
#include "tests/dbsupport/DbTestEnv.h"
#include <gtest/gtest.h>

namespace
{

class DbFixture : public DbTest
{
};

TEST_P(DbFixture, StartsEmptyAndSharesRowsWithASecondConnection)
{
    // The installed backend tables must not count as user tables, so a fresh database reports 0
    // before the first CREATE.
    EXPECT_EQ(GetUserTables(Db()), 0);
    Exec("CREATE TABLE [probe] ([n] integer)");
    Exec("INSERT INTO [probe] ([n]) VALUES (7)");
    QSqlDatabase second = OpenSecondConnection();
    ASSERT_TRUE(second.isOpen());
    // Different names show that this is not the first handle again; reading the 7 written through
    // the first connection then shows that both sessions use one database.
    EXPECT_NE(second.connectionName(), Db().connectionName());
    QSqlQuery q = ExecSql(second, "SELECT [n] FROM [probe]");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 7);
}

TEST_P(DbFixture, ForeignKeysAreEnforcedOnEveryConnection)
{
    // The parent table stays empty, so a child row with p = 1 refers to nothing and has to be
    // refused. Both handles are tried because SQLite switches foreign keys on per connection, not
    // per database.
    Exec("CREATE TABLE [parent] ([id] integer PRIMARY KEY)");
    Exec("CREATE TABLE [child] ([p] integer REFERENCES [parent] ([id]))");
    QSqlDatabase second = OpenSecondConnection();
    for (QSqlDatabase *db : {&Db(), &second})
        EXPECT_THROW(ExecSql(*db, "INSERT INTO [child] ([p]) VALUES (1)"), EDatabaseError)
            << db->connectionName().toStdString();
}

TH_INSTANTIATE_DB_TEST(DbFixture);

class DbFixtureSchema : public SchemaDbTest
{
};

TEST_P(DbFixtureSchema, InstallsTheFullSchemaWithItsFirstUser)
{
    EXPECT_TRUE(TableExists(Db(), "admin"));
    EXPECT_TRUE(TableExists(Db(), "qn"));
    TovTable users;
    users.SetTableName("admin");
    // The count uses capitals and Locate mixed case, so both ways of looking up the first user are
    // covered.
    users.Open();
    // Text compares without case on both backends.
    QSqlQuery q = ExecSql(Db(), "SELECT COUNT(*) FROM [admin] WHERE [username] = :u", {{":u", "ADMINISTRATOR"}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    ASSERT_TRUE(users.Locate("username", QString("Administrator")));
    EXPECT_EQ(users.FieldByName("level")->AsInteger(), 4);
}

TH_INSTANTIATE_DB_TEST(DbFixtureSchema);

} // namespace
