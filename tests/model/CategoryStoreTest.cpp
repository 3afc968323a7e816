// The category tree's shape from the rows' order and levels, and the rows a bank's tree is read from and
// written to, on both databases.
#include "model/CategoryStore.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/RowVersion.h"
#include "tests/dbsupport/DbTestEnv.h"

#include <gtest/gtest.h>

#include <functional>

TEST(CategoryTreeParents, RowsHangUnderTheRowBeforeOrBesideTheLastOfTheirLevel)
{
    const struct {
        std::vector<int> Levels;
        std::vector<int> Parents;
    } cases[] = {
        {{0, 1, 2, 2, 1, 2}, {-1, 0, 1, 1, 0, 4}},
        // A jump from level 1 to 3 makes the level-3 row a child of the level-1 row.
        {{0, 1, 3, 1}, {-1, 0, 1, 0}},
        // Back up to a level no row has yet: a top node.
        {{0, 2, 1}, {-1, 0, -1}},
        {{0, 0}, {-1, -1}},
        // Levels beyond the tree's range are taken as its ends.
        {{-4, 25, 30}, {-1, 0, 0}},
        {{}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CategoryTreeParents(c.Levels), c.Parents);
}

class CategoryStore : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped())
            return;
        Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES ('BANK1', 'First', 2), "
            "('BANK2', 'Second', 2)");
    }
    int Count(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q = Sql(sql, values);
        return q.next() ? q.value(0).toInt() : -1;
    }
};

TEST_P(CategoryStore, ReadsInOrderWritesByNumberAndCountsFiledQuestionsOfEveryStatus)
{
    Sql("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], [description], [status]) "
        "VALUES ('BANK1', 1, 0, 0, -1, 'First', 1), ('BANK1', 7, 1, 2, 1, 'Later', 1), "
        "('BANK1', 3, 1, 1, 1, 'Earlier', 1), ('BANK2', 9, 0, 0, -1, 'Other', 1)");
    TCategoryStore store(Db());
    auto rows = store.Load("bank1");
    ASSERT_EQ(rows.size(), 3u) << "the bank compares without case and other banks stay out";
    EXPECT_EQ(rows[1]->Description(), "Earlier");
    EXPECT_EQ(rows[2]->Number(), 7);
    EXPECT_EQ(store.NextNumber("BANK1"), 8);
    EXPECT_EQ(store.NextNumber("BANK3"), 1);

    rows[2]->SetDescription("Renamed");
    rows[2]->SetOrder(5);
    store.Write(*rows[2]);
    TCategory added(rows[0].get());
    added.SetBank("BANK1");
    added.SetNumber(8);
    added.SetDescription("Added");
    store.Write(added);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[cat] WHERE [bank] = 'BANK1'"), 4);
    EXPECT_EQ(Count("SELECT [catorder] FROM [dbo].[cat] WHERE [bank] = 'BANK1' AND [description] = 'Renamed'"), 5);
    EXPECT_EQ(Count("SELECT [parent] FROM [dbo].[cat] WHERE [catnumber] = 8"), 1);

    Sql("INSERT INTO [dbo].[qn] ([bank], [number], [version], [style], [status], [title]) VALUES "
        "('BANK1', 1, -1, 1, 3, 'deleted'), ('BANK1', 1, 1, 1, 1, 'old version')");
    Sql("INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], [itemnumber]) VALUES "
        "('BANK1', 1, -1, 3, -1), ('BANK1', 1, 1, 3, -1), ('BANK2', 1, -1, 7, -1)");
    EXPECT_EQ(store.FiledQuestions("BANK1", 3), 2);
    EXPECT_EQ(store.FiledQuestions("BANK1", 7), 0);

    store.DeleteRow("BANK1", 7);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[cat] WHERE [catnumber] = 7"), 0);
    auto root = store.InsertRoot("BANK2", "Second");
    EXPECT_EQ(root->Number(), 1);
}

// Another workstation deletes a category while this one holds the tree: writing the category it read puts
// nothing back and says it was deleted, while a category this one added is still written.
TEST_P(CategoryStore, ACategoryDeletedMeanwhileIsNotWrittenAgain)
{
    Sql("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], [description], [status]) "
        "VALUES ('BANK1', 1, 0, 0, -1, 'First', 1), ('BANK1', 2, 1, 1, 1, 'Gone', 1)");
    TCategoryStore store(Db());
    auto rows = store.Load("BANK1");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(TCategoryStore(OpenSecondConnection()).DeleteUnlessFiled("BANK1", 2), 0);

    rows[1]->SetDescription("Gone, renamed");
    try {
        store.Write(*rows[1]);
        ADD_FAILURE() << "a deleted category was written again";
    } catch (const EChangedByOther &e) {
        EXPECT_TRUE(e.WasDeleted());
        EXPECT_EQ(e.Who(), "another user");
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[cat] WHERE [bank] = 'BANK1' AND [catnumber] = 2"), 0);

    TCategory added(rows[0].get());
    added.SetBank("BANK1");
    added.SetNumber(store.NextNumber("BANK1"));
    added.SetDescription("Added");
    store.Write(added);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[cat] WHERE [bank] = 'BANK1' AND [description] = 'Added'"), 1);
}

// A delete names the count the category was read with: one another user renamed since stays, with who did it;
// one read afresh goes, and one another user deleted first is gone as both wanted.
TEST_P(CategoryStore, ACategoryRenamedMeanwhileIsNotDeleted)
{
    Sql("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], [description], [status]) "
        "VALUES ('BANK1', 1, 0, 0, -1, 'First', 1), ('BANK1', 2, 1, 1, 1, 'Second', 1), "
        "('BANK1', 3, 1, 2, 1, 'Third', 1)");
    TCategoryStore store(Db());
    auto rows = store.Load("BANK1");
    ASSERT_EQ(rows.size(), 3u);
    TCategoryStore other(OpenSecondConnection());
    auto theirs = other.Load("BANK1");
    theirs[1]->SetDescription("Second, renamed");
    other.Write(*theirs[1]);

    try {
        store.DeleteUnlessFiled("BANK1", 2, rows[1]->RowVersion());
        ADD_FAILURE() << "a category renamed meanwhile was deleted";
    } catch (const EChangedByOther &e) {
        EXPECT_FALSE(e.WasDeleted());
        EXPECT_FALSE(e.Who().isEmpty());
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[cat] WHERE [bank] = 'BANK1' AND [description] = 'Second, renamed'"),
              1);
    EXPECT_EQ(store.DeleteUnlessFiled("BANK1", 2, store.Load("BANK1")[1]->RowVersion()), 0);
    EXPECT_EQ(other.DeleteUnlessFiled("BANK1", 3, theirs[2]->RowVersion()), 0);
    EXPECT_EQ(store.DeleteUnlessFiled("BANK1", 3, rows[2]->RowVersion()), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[cat] WHERE [bank] = 'BANK1'"), 1);
}

// Another workstation deletes a category this one holds and makes one again under its number, whose count starts
// again at the held one's: neither writing nor deleting the held category touches the new one, and the refusal
// names who made it and when.
TEST_P(CategoryStore, ACategoryDeletedAndMadeAgainMeanwhileIsNotTakenForTheOneRead)
{
    Sql("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], [description], [status]) "
        "VALUES ('BANK1', 1, 0, 0, -1, 'First', 1), ('BANK1', 2, 1, 1, 1, 'Held', 1)");
    const QString user = Defaults->CurrentUserName();
    const bool administrator = Defaults->IsAdministrator();
    const auto remake = [&] {
        TCategoryStore other(OpenSecondConnection());
        ASSERT_EQ(other.DeleteUnlessFiled("BANK1", 2, other.Load("BANK1")[1]->RowVersion()), 0);
        Defaults->SetCurrentUser(QStringLiteral("ben"), false);
        TCategory theirs;
        theirs.SetBank("BANK1");
        theirs.SetNumber(other.NextNumber("BANK1"));
        theirs.SetLevel(1);
        theirs.SetParent(1);
        theirs.SetOrder(1);
        theirs.SetDescription("Theirs");
        other.Write(theirs);
        Defaults->SetCurrentUser(user, administrator);
        ASSERT_EQ(theirs.Number(), 2);
        ASSERT_EQ(theirs.RowVersion(), 0) << "the new row's count starts where the held one's is";
    };
    const struct {
        const char *Name;
        std::function<void(TCategoryStore &, TCategory &)> Act;
    } acts[] = {
        {"write", [](TCategoryStore &store, TCategory &held) { store.Write(held); }},
        {"delete", [](TCategoryStore &store,
                      TCategory &held) { store.DeleteUnlessFiled("BANK1", 2, held.RowVersion(), held.RowId()); }},
    };
    for (const auto &act : acts) {
        SCOPED_TRACE(act.Name);
        Sql("UPDATE [dbo].[cat] SET [description] = 'Held' WHERE [catnumber] = 2");
        TCategoryStore store(Db());
        auto rows = store.Load("BANK1");
        ASSERT_EQ(rows.size(), 2u);
        ASSERT_EQ(rows[1]->Description(), "Held");
        remake();
        if (HasFatalFailure())
            return;
        rows[1]->SetDescription("Held, renamed");
        const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
        try {
            act.Act(store, *rows[1]);
            ADD_FAILURE() << "the new category was taken for the one read";
        } catch (const EChangedByOther &e) {
            EXPECT_FALSE(e.WasDeleted());
            EXPECT_EQ(e.Who(), "ben");
            EXPECT_TRUE(e.When().isValid() && e.When() >= before) << e.WhoAndWhen().toStdString();
        }
        EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[cat] WHERE [bank] = 'BANK1' AND [catnumber] = 2 AND "
                        "[description] = 'Theirs'"),
                  1);
    }
    // Read afresh, the new category is the one read.
    TCategoryStore store(Db());
    auto rows = store.Load("BANK1");
    rows[1]->SetDescription("Mine");
    store.Write(*rows[1]);
    EXPECT_EQ(store.DeleteUnlessFiled("BANK1", 2, rows[1]->RowVersion(), rows[1]->RowId()), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[cat] WHERE [bank] = 'BANK1'"), 1);
}

TH_INSTANTIATE_DB_TEST(CategoryStore);
