// Categories: path texts, finding or creating a category from a path, ancestors, descendants and the whole tree,
// including stored trees whose parent links are broken or run in a circle.
#include "model/Category.h"
#include "data/SqlUtils.h"
#include "data/ovDataset.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "util/Exceptions.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

// Stores small category trees by SQL and checks what TCategory makes of them through a table
// dataset filtered to the bank CARD. The rows are inserted directly, so a parent link can name a
// missing row, the row itself or a partner that points back, and the walks up, down and over the
// whole tree still have to end. Some tests hand over the dataset closed and others open, because a
// call has to leave it usable for its caller. Results are compared as path texts, as comma lists,
// or as stored rows read back by SQL.
TEST(CategoryObject, ANewCategoryTakesItsPlaceFromItsParent)
{
    TCategory root;
    EXPECT_EQ(root.Parent(), -1);
    EXPECT_EQ(root.Level(), 0);
    EXPECT_EQ(root.Number(), -1);
    EXPECT_EQ(root.Order(), -1);
    EXPECT_EQ(root.Description(), "New Category");
    EXPECT_EQ(root.Status(), csActive);
    root.SetNumber(4);
    root.SetLevel(2);
    TCategory child(&root);
    // The child takes the parent's number, 4, as its parent and 2 + 1 = 3 as its level, so both
    // are set on the root before the child is made.
    EXPECT_EQ(child.Parent(), 4);
    EXPECT_EQ(child.Level(), 3);
    EXPECT_EQ(root.Categories().Count(), 0) << "the child is not added to the parent";
}

class Category : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped())
            return;
        Exec("INSERT INTO [banks] ([filename], [name]) VALUES ('CARD', 'Cardiology'), ('NEUR', 'Neurology')");
        fTable = std::make_unique<TovTable>(dtADO);
        fTable->SetTableName("cat");
        // The bank is bound as a value and limits the dataset to CARD; the NEUR row is reached
        // only by loading through Db().
        fTable->SetFilter("[bank] = :b", {{":b", "CARD"}});
    }
    void TearDown() override
    {
        // The dataset works on the fixture's database, so it is released before the base fixture
        // closes down.
        fTable.reset();
        SchemaDbTest::TearDown();
    }
    // Writes the row past TCategory, so level and parent need not fit each other. The number is
    // stored as the order too, which is why both agree when such a row is read back.
    void AddCat(int number, int level, int parent, const QString &description, int status = csActive,
                const QString &bank = "CARD")
    {
        ExecSql(Db(),
                "INSERT INTO [cat] ([bank], [catnumber], [catlevel], [catorder], [parent], [description], [status]) "
                "VALUES (:bank, :n, :l, :n2, :p, :d, :s)",
                {{":bank", bank},
                 {":n", number},
                 {":l", level},
                 {":n2", number},
                 {":p", parent},
                 {":d", description},
                 {":s", status}});
    }
    // The condition is joined on with AND, so one containing OR would need its own brackets. The
    // default is true for each row and counts the whole bank.
    int Count(const QString &condition = "1 = 1")
    {
        QSqlQuery q = ExecSql(Db(), "SELECT COUNT(*) FROM [cat] WHERE [bank] = 'CARD' AND " + condition);
        return q.next() ? q.value(0).toInt() : -1;
    }
    // A category as stored: level, parent, order and description.
    QString Row(int number)
    {
        QSqlQuery q = ExecSql(Db(),
                              "SELECT [catlevel], [parent], [catorder], [description], [status] FROM [cat] "
                              "WHERE [bank] = 'CARD' AND [catnumber] = :n",
                              {{":n", number}});
        if (!q.next())
            return "<none>";
        return QStringLiteral("%1/%2/%3/%4/%5")
            .arg(q.value(0).toInt())
            .arg(q.value(1).toInt())
            .arg(q.value(2).toInt())
            .arg(q.value(3).toString())
            .arg(q.value(4).toInt());
    }
    std::unique_ptr<TovTable> fTable;
};

TEST_P(Category, APathIsCreatedOnceBelowTheRootAndFoundAfterwards)
{
    AddCat(1, 0, -1, "Cardiology");
    AddCat(2, 1, 1, "Valves");
    TCategory cat;
    cat.SetBank("CARD");
    // The first part stands for root 1. Rhythm is missing and becomes 3 below it, then Atrial
    // fibrillation becomes 4 below 3. The result is the number of the last part.
    const int mitral = cat.FindAddCategoryFromString("CARD", fTable.get(), "Cardiology\\Rhythm\\Atrial fibrillation");
    EXPECT_EQ(mitral, 4);
    EXPECT_EQ(Row(3), "1/1/3/Rhythm/1");
    EXPECT_EQ(Row(4), "2/3/4/Atrial fibrillation/1");

    EXPECT_EQ(cat.FindAddCategoryFromString("CARD", fTable.get(), "Cardiology\\Rhythm\\Atrial fibrillation"), 4)
        << "found by its path";
    TCategory other; // a bank of its own that is not this one: found level by level
    EXPECT_EQ(other.FindAddCategoryFromString("CARD", fTable.get(), "Cardiology\\Rhythm\\Atrial fibrillation"), 4);
    EXPECT_EQ(cat.FindAddCategoryFromString("CARD", fTable.get(), "cardiology\\RHYTHM\\atrial fibrillation"), 4)
        << "texts compare as the schema compares them";
    EXPECT_EQ(Count(), 4);
    EXPECT_FALSE(fTable->Active()) << "closed again, as it was found";
}

TEST_P(Category, PathsThatCreateNothingOrStartAtAnotherRoot)
{
    AddCat(1, 0, -1, "Cardiology");
    TCategory cat;
    cat.SetBank("CARD");
    // A path of one part names only the root, so there is nothing below it to find or create. An
    // empty path and a missing dataset give the same -1.
    EXPECT_EQ(cat.FindAddCategoryFromString("CARD", fTable.get(), "Lonely"), -1);
    EXPECT_EQ(cat.FindAddCategoryFromString("CARD", fTable.get(), ""), -1);
    EXPECT_EQ(cat.FindAddCategoryFromString("CARD", nullptr, "Cardiology\\X"), -1);
    EXPECT_EQ(Count(), 1);
    // The first element stands for the root whatever it says; a quote in a name is only text.
    EXPECT_EQ(cat.FindAddCategoryFromString("CARD", fTable.get(), "Imported\\O'Brien's sign"), 2);
    EXPECT_EQ(Row(2), "1/1/2/O'Brien's sign/1");
}

TEST_P(Category, FindAddKeepsTheCallersDatasetUsableAndPositioned)
{
    AddCat(1, 0, -1, "Cardiology");
    AddCat(2, 1, 1, "Valves");
    fTable->Open();
    // Puts the dataset on Valves, number 2. The call is given this same dataset and adds row 3, so
    // standing on 2 afterwards shows that the position was restored.
    fTable->Last();
    TCategory cat;
    cat.SetBank("CARD");
    EXPECT_EQ(cat.FindAddCategoryFromString("CARD", fTable.get(), "Cardiology\\Valves\\Mitral"), 3);
    ASSERT_TRUE(fTable->Active());
    EXPECT_EQ(fTable->RecordCount(), 3) << "the new row is in the dataset";
    EXPECT_EQ(fTable->FieldByName("catnumber")->AsInteger(), 2) << "back on the row it was on";
}

TEST_P(Category, FullPathOfTheRootOfABrokenChainAndOfACycle)
{
    AddCat(1, 0, -1, "Cardiology");
    AddCat(2, 1, 1, "Valves");
    AddCat(3, 2, 2, "Mitral");
    AddCat(4, 2, 99, "Orphan");
    AddCat(5, 1, 6, "Ping");
    AddCat(6, 1, 5, "Pong");
    TCategory cat;
    cat.SetBank("CARD");
    // Orphan's parent 99 does not exist, so its path is its own text. From 5 the walk puts Pong,
    // its parent, in front of Ping and stops because Pong's parent is 5 again. Number 42 has no
    // row and gives an empty path.
    const std::pair<int, const char *> cases[] = {
        {1, "Cardiology"}, {3, "Cardiology\\Valves\\Mitral"}, {4, "Orphan"}, {5, "Pong\\Ping"}, {42, ""}};
    for (const auto &[number, path] : cases)
        EXPECT_EQ(cat.FullCatPath(fTable.get(), number), path) << number;
    // The walk up from 3 passes 2 and 1, yet neither may be what is left in the object.
    cat.FullCatPath(fTable.get(), 3);
    EXPECT_EQ(cat.Number(), 3) << "the object holds the category afterwards";
    EXPECT_EQ(cat.Description(), "Mitral");
}

TEST_P(Category, AncestorListsStopAtInactiveCategoriesAndAtCycles)
{
    AddCat(1, 0, -1, "Cardiology");
    AddCat(2, 1, 1, "Old heading", csInactive);
    AddCat(3, 2, 2, "Valves");
    AddCat(4, 3, 3, "Mitral");
    AddCat(5, 1, 6, "Ping");
    AddCat(6, 1, 5, "Pong");
    TCategory cat;
    TStringList list;
    list.Add("kept");
    // From Mitral the walk goes up to Valves and ends at the inactive heading 2, so Cardiology
    // above it is not reached. The texts are put in front of what the list already held.
    cat.FullCatList(fTable.get(), "CARD", &list, 4);
    EXPECT_EQ(list.CommaText(), "Valves,Mitral,kept");
    EXPECT_EQ(cat.Description(), "Mitral");
    TStringList cycle;
    // Ping, then its parent Pong in front of it; Pong's parent is 5 again, so the walk ends with
    // each of them listed once.
    cat.FullCatList(fTable.get(), "CARD", &cycle, 5);
    EXPECT_EQ(cycle.CommaText(), "Pong,Ping");
}

TEST_P(Category, ChildrenAreCollectedDepthFirstOnceEvenThroughACycle)
{
    AddCat(1, 0, -1, "Cardiology");
    AddCat(2, 1, 1, "Valves");
    AddCat(3, 2, 2, "Mitral");
    AddCat(4, 1, 1, "Rhythm");
    AddCat(5, 2, 2, "Aortic");
    AddCat(6, 2, 7, "Ping");
    AddCat(7, 2, 6, "Pong");
    TCategory cat;
    TStringList list;
    // The children of 1 are 2 and 4, and those of 2 are 3 and 5. A child's own children come
    // before its next sibling, giving 2,3,5,4, and the starting category is left out.
    cat.GetCatChildren(fTable.get(), 1, &list);
    EXPECT_EQ(list.CommaText(), "2,3,5,4");
    TStringList cycle;
    cat.GetCatChildren(fTable.get(), 6, &cycle);
    EXPECT_EQ(cycle.CommaText(), "7") << "the walk does not come back to where it started";
}

TEST_P(Category, TheWholeTreeLoadsWithEveryCategoryOnceWhateverItsParent)
{
    AddCat(1, 0, -1, "Cardiology");
    AddCat(2, 1, 1, "Valves");
    AddCat(3, 2, 2, "Mitral");
    AddCat(10, 1, 1, "Rhythm");
    AddCat(4, 1, 77, "Orphan");
    AddCat(5, 1, 6, "Ping");
    AddCat(6, 1, 5, "Pong");
    // The shortest circle: a category that is its own parent.
    AddCat(8, 1, 8, "Self");
    AddCat(1, 0, -1, "Neurology", csActive, "NEUR");
    TCategory tree;
    // Number 0 asks for the whole tree. The result is False although the tree has been filled, so
    // it cannot be used here to tell success from failure.
    EXPECT_FALSE(tree.LoadFromDatabase(Db(), "CARD", 0)) << "a whole tree gives False";

    int total = 0;
    // This walk has no guard of its own: it would not end if the loaded tree still held a circle,
    // and a category attached twice would raise the total.
    std::function<void(const TCategory &)> walk = [&](const TCategory &c) {
        for (int i = 0; i < c.Categories().Count(); ++i) {
            ++total;
            walk(*c.Categories().Items(i));
        }
    };
    walk(tree);
    // The rows stored for CARD are 1, 2, 3, 10, 4, 5, 6 and 8; the Neurology row of the other bank
    // must not be counted.
    EXPECT_EQ(total, 8);
    const TStringListOf<TCategory> &top = tree.Categories();
    EXPECT_GE(top.IndexOf("4"), 0) << "a missing parent puts the category at the top";
    EXPECT_GE(top.IndexOf("8"), 0);
    // Which of the two is put at the top is left open.
    EXPECT_TRUE(top.IndexOf("5") >= 0 || top.IndexOf("6") >= 0) << "one of a circle stands at the top";
    const TCategory *cardiology = top.Items(top.IndexOf("1"));
    ASSERT_NE(cardiology, nullptr);
    // As text "10" sorts before "2", so Rhythm comes ahead of Valves.
    EXPECT_EQ(cardiology->Categories().CommaText(), "10,2") << "children in the order of their numbers as text";
    const TCategory *valves = cardiology->Categories().Items(cardiology->Categories().IndexOf("2"));
    const TCategory *mitral = valves->Categories().Items(0);
    // The ancestors run from the top down, without the category itself.
    EXPECT_EQ(mitral->Hierarchy().CommaText(), "Cardiology,Valves");

    TCategory one;
    // Both banks have a category 1, so the bank has to be part of the search; number 2 exists only
    // in CARD.
    ASSERT_TRUE(one.LoadFromDatabase(Db(), "NEUR", 1));
    EXPECT_EQ(one.Description(), "Neurology");
    EXPECT_FALSE(one.LoadFromDatabase(Db(), "NEUR", 2));
}

TEST_P(Category, NumbersFindingAndAFailedSave)
{
    TCategory cat;
    cat.FindCategory(fTable.get(), "CARD", 1); // binds the table
    EXPECT_EQ(cat.GetNextNumber("CARD"), 1);
    AddCat(1, 0, -1, "Cardiology");
    AddCat(7, 1, 1, "Valves");
    // One more than the highest number, 7 + 1; the gap from 2 to 6 is not filled.
    EXPECT_EQ(cat.GetNextNumber("CARD"), 8);
    fTable->Refresh();
    EXPECT_FALSE(cat.FindCategory(fTable.get(), "CARD", -1));
    ASSERT_TRUE(cat.FindCategory(fTable.get(), "CARD", 7));
    ASSERT_TRUE(cat.LoadFromFile(fTable.get()));
    EXPECT_EQ(cat.Description(), "Valves");

    // Another category with a number that is taken: the save is refused and the dataset left browsing.
    TCategory clash;
    // Assign carries the bank and the number 7 over, so the row appended below clashes with the
    // stored one.
    clash.Assign(&cat);
    clash.SetDescription("Duplicate");
    fTable->Append();
    EXPECT_THROW(clash.SaveToFile(fTable.get()), std::exception);
    // The failed row is dropped and not left pending, so the search and edit below can go on with
    // the same dataset.
    EXPECT_EQ(fTable->State(), dsBrowse);
    EXPECT_EQ(Count("[catnumber] = 7"), 1);

    ASSERT_TRUE(cat.FindCategory(fTable.get(), "CARD", 7));
    // The save writes into the row the dataset stands on, so finding the category and starting the
    // edit both have to come before it.
    fTable->Edit();
    cat.SetDescription("Heart valves");
    cat.SaveToFile(fTable.get());
    EXPECT_EQ(Row(7), "1/1/7/Heart valves/1");
}

TH_INSTANTIATE_DB_TEST(Category);

} // namespace
