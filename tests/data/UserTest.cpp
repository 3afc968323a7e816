// User accounts: default rights, the vCard, and an account's row in table admin with its log-on stamp.
#include "data/User.h"
#include "data/Passwords.h"
#include "data/SqlUtils.h"
#include "tests/dbsupport/DbTestEnv.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{

TEST(UserRights, EachLevelStartsWithItsRow)
{
    // Each row pairs a level with the 14 flags it is expected to start with. They run create,
    // view, modify, delete for banks, then the same four for exams and for the Qn rights, and end
    // with CanEditUser and CanBackup. So the closing 0, 1 of the ulAuthor row means no user
    // editing but backup allowed.
    struct Case {
        TUserLevel level;
        std::vector<int> flags; // in the stored order of the 14 rights
    };
    const std::vector<Case> cases = {
        {ulNone, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {ulViewer, {0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}},
        {ulAuthor, {0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1}},
        {ulSupervisor, {1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1}},
        {ulAdministrator, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        const TUserPrivs p = DefaultUserPrivs(c.level);
        // The rights are listed in the order of the table above, and the two must change together.
        // The bools widen to int, so one vector comparison covers the whole row and a failure
        // prints both lists.
        const std::vector<int> got = {p.CanCreateBank, p.CanViewBank, p.CanModifyBank, p.CanDeleteBank,
                                      p.CanCreateExam, p.CanViewExam, p.CanModifyExam, p.CanDeleteExam,
                                      p.CanCreateQn,   p.CanViewQn,   p.CanModifyQn,   p.CanDeleteQn,
                                      p.CanEditUser,   p.CanBackup};
        EXPECT_EQ(got, c.flags) << UserLevelName(c.level).toStdString();
    }
}

TEST(UserRights, ANewUserIsAnAuthor)
{
    TUser user;
    EXPECT_EQ(user.UserName(), "NewUser");
    EXPECT_EQ(user.Description(), "New User");
    EXPECT_EQ(user.UserLevel(), ulAuthor);
    EXPECT_TRUE(user.Privileges() == DefaultUserPrivs(ulAuthor));
    EXPECT_TRUE(user.Privileges().CanBackup);
    EXPECT_FALSE(user.IsAdmin());
    EXPECT_FALSE(user.HasPassword());
}

TEST(UserRights, CompareSeesEveryRightAndAssignCopiesThem)
{
    // Both users start out equal, so a and not b gets the configuration entry and the password.
    // The comparison after Assign then proves that these were really copied.
    TUser a, b;
    a.Current().Add("Key=1");
    a.SetPassword("Secret1");
    b.Assign(&a);
    EXPECT_TRUE(a.Compare(&b));
    EXPECT_TRUE(b.CheckPassword("Secret1"));
    b.Privileges().CanBackup = false;
    EXPECT_FALSE(a.Compare(&b));
    // Assigning again undoes the changed right, so the next difference comes from the
    // configuration entry alone.
    b.Assign(&a);
    b.Current().Add("Other=2");
    EXPECT_FALSE(a.Compare(&b));
    EXPECT_FALSE(a.Compare(nullptr));
}

TEST(UserVCard, DescribesTheUserAndReadsBackNameAndId)
{
    TUser admin;
    admin.SetUserName("jdoe");
    admin.SetDescription("Jane Doe");
    admin.SetUserLevel(ulAdministrator);
    EXPECT_EQ(admin.VCard(), (QStringList{"BEGIN:vcard", "FN:Jane Doe", "ROLE:Adminstrator", "UID:jdoe", "END:vcard"}));

    TUser reader;
    // The mixed case is deliberate: the BEGIN line and the field tags are recognised in either
    // case, while the values keep their own spelling.
    reader.SetVCard({"Begin:VCard", "fn:John Roe", "ROLE:Viewer", "uid:jroe", "END:vcard"});
    EXPECT_EQ(reader.Description(), "John Roe");
    EXPECT_EQ(reader.UserName(), "jroe");
    EXPECT_EQ(reader.UserLevel(), ulAuthor) << "the role is not read";

    TUser ignored;
    // BEGIN has to be the first line. Here it comes second, so the whole card is dropped,
    // including the UID line that follows it, and the user keeps the default names.
    ignored.SetVCard({"FN:Someone", "BEGIN:VCARD", "UID:x"});
    EXPECT_EQ(ignored.Description(), "New User");
    EXPECT_EQ(ignored.UserName(), "NewUser");
}

// Fixture with the admin table open and the Administrator account loaded. fAdmin plays the
// logged-on user who is passed to each save made through a recordset.
class UserTable : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only. Without this
        // check the code below would go on to use a database that was not prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        fTable.SetConnectionName(Db().connectionName());
        fTable.SetCommandText("admin");
        fTable.Open();
        fAdmin.LoadFromDatabase(Db(), "Administrator");
    }
    void TearDown() override
    {
        // The table is closed first because it works through the connection that the base class is
        // about to remove.
        fTable.Close();
        SchemaDbTest::TearDown();
    }
    // Reads one column with a query of its own, so a test sees what the database holds and not
    // what the recordset or a TUser remembers. A missing row gives an invalid QVariant, whose
    // isNull() is true just as for a stored NULL. The column name becomes part of the SQL text,
    // while the user name is bound.
    QVariant Column(const QString &user, const QString &column)
    {
        QSqlQuery q = ExecSql(Db(), "SELECT [" + column + "] FROM [admin] WHERE [username] = :u", {{":u", user}});
        return q.next() ? q.value(0) : QVariant();
    }
    // Append has to come first: SaveToFile writes into the record the table is currently on, so
    // without it an existing account would be the target.
    void AddUser(TUser &user)
    {
        fTable.Append();
        user.SaveToFile(&fTable, &fAdmin);
    }
    TRecordset fTable;
    TUser fAdmin;
};

TEST_P(UserTable, ANewUsersPasswordIsStoredOnlyAsAHashAndVerifies)
{
    TUser user;
    user.SetUserName("jdoe");
    user.SetDescription("Jane Doe");
    user.SetPassword("Secret1");
    AddUser(user);
    const QString stored = Column("jdoe", "password").toString();
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_FALSE(stored.contains("Secret1"));
    // The name comes from fAdmin, the user handed to SaveToFile, and not from the account being
    // saved.
    EXPECT_EQ(Column("jdoe", "changedby").toString(), "Administrator");
    EXPECT_TRUE(Column("jdoe", "expirydate").isNull()) << "no expiry date is NULL, not day zero";

    TUser loaded;
    ASSERT_TRUE(loaded.LoadFromDatabase(Db(), "JDOE")) << "the name is looked up without regard to case";
    EXPECT_TRUE(loaded.CheckPassword("Secret1"));
    // Only the user name ignores case; the password must match exactly.
    EXPECT_FALSE(loaded.CheckPassword("secret1"));
    // The NULL in the table comes back as 0.0, the value that means no expiry date in memory.
    EXPECT_EQ(loaded.ExpiryDate(), 0.0);
    EXPECT_TRUE(loaded.Privileges() == DefaultUserPrivs(ulAuthor));
    EXPECT_FALSE(loaded.MasterRec());
}

TEST_P(UserTable, FindUserIgnoresCaseAndFullNameIsExact)
{
    TUser user;
    // FindUser moves the table to the matching row and LoadFromFile reads the row the table is on,
    // so the two calls belong in this order.
    EXPECT_TRUE(user.FindUser(&fTable, "ADMINISTRATOR"));
    user.LoadFromFile(&fTable);
    EXPECT_EQ(user.UserName(), "Administrator");
    EXPECT_TRUE(user.MasterRec());
    EXPECT_TRUE(user.IsAdmin());
    EXPECT_FALSE(user.FindUser(&fTable, ""));
    EXPECT_FALSE(user.FindUser(nullptr, "Administrator"));
    EXPECT_FALSE(user.FindUser(&fTable, "nobody"));
    const QStringList card = UserVCardFromFullName(Db(), "Administrator");
    EXPECT_EQ(card,
              QStringList({"BEGIN:vcard", "FN:Administrator", "ROLE:Adminstrator", "UID:Administrator", "END:vcard"}));
    // The same name in lower case was good enough for FindUser above, but a full name must match
    // letter for letter.
    EXPECT_TRUE(UserVCardFromFullName(Db(), "administrator").isEmpty());
    EXPECT_TRUE(UserVCardFromFullName(Db(), "").isEmpty());
}

// Many names in one look-up give each name what it gives alone: the exact full name only, the first user of two
// with one name, nothing for a name no user has.
TEST_P(UserTable, ManyFullNamesLookedUpTogetherGiveWhatEachGivesAlone)
{
    // ann and ann2 share a full name, and ann is saved first, so her card is the one expected. BOB
    // KAY differs from a requested name in case alone. The apostrophe and comma in the last name
    // would upset a look-up that pasted names unquoted into SQL or split a list at commas.
    for (const auto &[login, full] : {std::pair{"ann", "Ann Lee"}, std::pair{"ann2", "Ann Lee"},
                                      std::pair{"bob", "BOB KAY"}, std::pair{"cy", "Cy O'Neil, Jr"}}) {
        TUser user;
        user.SetUserName(login);
        user.SetDescription(full);
        user.SetPassword("Secret1");
        AddUser(user);
    }
    const QStringList names = {"Ann Lee", "Bob Kay", "BOB KAY", "Cy O'Neil, Jr",
                               "",        "Nobody",  "Ann Lee", "Administrator"};
    const QHash<QString, QStringList> cards = UserVCardsFromFullNames(Db(), names);
    // Of the eight names one is empty and Ann Lee appears twice, which leaves six keys. Bob Kay
    // and Nobody are among them although no user matches: they are present with an empty card.
    EXPECT_EQ(cards.size(), 6);
    for (const QString &name : names) {
        if (name.isEmpty()) {
            EXPECT_FALSE(cards.contains(name));
            continue;
        }
        // value() also returns an empty list for an absent key, so this line cannot tell a missing
        // name from an unmatched one; the size check above does that.
        EXPECT_EQ(cards.value(name), UserVCardFromFullName(Db(), name)) << name.toStdString();
    }
    EXPECT_TRUE(cards.value("Ann Lee").contains("UID:ann"));
    EXPECT_TRUE(cards.value("Bob Kay").isEmpty());
    EXPECT_FALSE(cards.value("BOB KAY").isEmpty());
    EXPECT_FALSE(cards.value("Cy O'Neil, Jr").isEmpty());
    EXPECT_TRUE(cards.value("Nobody").isEmpty());
    EXPECT_TRUE(UserVCardsFromFullNames(Db(), {"", ""}).isEmpty());
}

TEST_P(UserTable, SavingTheLoggedOnUsersOwnRowTakesEffectAtOnce)
{
    // copy and fAdmin are separate objects for the same account. Saving copy must therefore update
    // fAdmin as well, or the logged-on user would keep working with the old description.
    TUser copy;
    ASSERT_TRUE(copy.FindUser(&fTable, "Administrator"));
    copy.LoadFromFile(&fTable);
    copy.SetDescription("Chief Administrator");
    // FindUser left the table on the Administrator row, so Edit changes that row where Append
    // would add a second one.
    fTable.Edit();
    copy.SaveToFile(&fTable, &fAdmin);
    EXPECT_EQ(fAdmin.Description(), "Chief Administrator");
    EXPECT_EQ(Column("Administrator", "description").toString(), "Chief Administrator");
}

TEST_P(UserTable, ColumnsOlderTablesLackAreLeftAlone)
{
    // A table from before the backup right and the personal configuration.
    Exec("CREATE TABLE [oldadmin] ([rid] " + TSqlDialect::ForDatabase(Db()).ColumnType(TSqlColumnType::Identity) +
         ", [username] TEXT, [password] TEXT, [level] INTEGER, [description] TEXT, [expirydate] " +
         TSqlDialect::ForDatabase(Db()).ColumnType(TSqlColumnType::DateTime) +
         ", [expirycycle] INTEGER, [changedby] TEXT, [changeddate] " +
         TSqlDialect::ForDatabase(Db()).ColumnType(TSqlColumnType::DateTime) +
         ", [createbank] INTEGER, [viewbank] INTEGER, [modifybank] INTEGER, [deletebank] INTEGER, "
         "[createexam] INTEGER, [viewexam] INTEGER, [modifyexam] INTEGER, [deleteexam] INTEGER, [createqn] INTEGER, "
         "[viewqn] INTEGER, [modifyqn] INTEGER, [deleteqn] INTEGER, [edituser] INTEGER, [master] INTEGER)");
    TRecordset old;
    old.SetConnectionName(Db().connectionName());
    old.SetCommandText("oldadmin");
    old.Open();
    TUser user;
    // The old table has no column for this entry, so saving has to pass over it without failing.
    user.Current().Add("Kept=1");
    user.SetPassword("Secret1");
    old.Append();
    user.SaveToFile(&old, &fAdmin);
    // Closing and opening again makes the load below read what was stored. The table holds a
    // single row, so no search is needed.
    old.Close();
    old.Open();
    TUser loaded;
    // Both values differ from what the saved user had: its backup right was on by default and its
    // configuration held Kept=1. A load that touched the absent columns would show up in the
    // checks below.
    loaded.Privileges().CanBackup = false;
    loaded.Current().Add("Mine=2");
    loaded.LoadFromFile(&old);
    EXPECT_FALSE(loaded.Privileges().CanBackup) << "kept as it was";
    EXPECT_EQ(loaded.Current().CommaText(), "Mine=2");
    EXPECT_TRUE(loaded.CheckPassword("Secret1"));
}

TEST_P(UserTable, LogOnAndLogOffAreStampedIntoOneRowPerAccount)
{
    TUser user;
    user.SetUserName("jdoe");
    user.SetPassword("Secret1");
    // SetLogin(true) asks for a log-on stamp. The next save writes it and clears the flag, so a
    // later save does not stamp again.
    user.SetLogin(true);
    AddUser(user);
    EXPECT_FALSE(user.Login());
    QSqlQuery q = ExecSql(Db(), "SELECT [windowsname], [username], [login], [logout], [computername] FROM [login]");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), OsUserName());
    EXPECT_EQ(q.value(1).toString(), "jdoe");
    EXPECT_FALSE(q.value(2).isNull());
    EXPECT_TRUE(q.value(3).isNull());
    EXPECT_LE(q.value(4).toString().size(), 15);
    EXPECT_FALSE(q.next());
    q.finish();

    // The next log-on of the same account, under another user name, reuses the row.
    TUser second;
    // The log-on row now exists with jdoe in it. Saving Administrator through SaveToDatabase has
    // to replace that name instead of adding a row, which the single row counted at the end
    // confirms.
    second.LoadFromDatabase(Db(), "Administrator");
    second.SetLogin(true);
    second.SaveToDatabase(Db(), &fAdmin);
    fTable.Close();
    fTable.Open();
    TUser last;
    // The last user comes from the log-on row, so the answer is Administrator although jdoe was
    // stamped first.
    ASSERT_TRUE(last.FindLastUser(&fTable));
    EXPECT_EQ(last.UserName(), "Administrator");

    second.LogoutUser(&fTable);
    QSqlQuery rows = ExecSql(Db(), "SELECT [username], [logout] FROM [login]");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toString(), "Administrator");
    EXPECT_FALSE(rows.value(1).isNull());
    EXPECT_FALSE(rows.next());
    EXPECT_FALSE(fTable.Active()) << "log-off closes the table";
}

TEST_P(UserTable, AnExpiryDateSurvivesTheRoundTrip)
{
    TUser user;
    user.SetUserName("jdoe");
    user.SetPassword("Secret1");
    user.SetExpiryCycle(30);
    // Dates are kept as doubles and 0.0 is taken for no date, so a real day is needed to show that
    // the value itself survives.
    user.SetExpiryDate(EncodeDate(2026, 7, 1));
    AddUser(user);
    TUser loaded;
    ASSERT_TRUE(loaded.LoadFromDatabase(Db(), "jdoe"));
    EXPECT_EQ(loaded.ExpiryCycle(), 30);
    EXPECT_DOUBLE_EQ(loaded.ExpiryDate(), EncodeDate(2026, 7, 1));
}

// TEST_P bodies run only for the parameters of an instantiation, so the UserTable tests depend on
// this line.
TH_INSTANTIATE_DB_TEST(UserTable);

} // namespace
