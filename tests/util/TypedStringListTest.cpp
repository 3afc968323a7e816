/*
 * Pins down who frees the objects attached to the strings of a typed list: an owning list does, a
 * borrowing one does not, and a persistent one makes its own copies. Topic counts its living
 * instances, and the fixture sets that count to zero before a test and expects zero again after
 * it, so an object left over or freed twice shows up even where no line in the test looks for it.
 */
#include "util/TypedStringList.h"

#include <gtest/gtest.h>

namespace
{

// Tracks how many instances are alive, so that freeing (or not) is visible.
struct Topic {
    // The implicit copy constructor does not count, though the destructor does, so a Topic copied
    // that way would push the balance below zero.
    static inline int alive = 0;
    Topic() { ++alive; }
    explicit Topic(QString n) : name(std::move(n)) { ++alive; }
    ~Topic() { --alive; }
    void Assign(const Topic &other) { name = other.name; }
    QString name;
};

class TypedStringListTest : public ::testing::Test
{
protected:
    void SetUp() override { Topic::alive = 0; }
    void TearDown() override { EXPECT_EQ(Topic::alive, 0); }
};

} // namespace

TEST_F(TypedStringListTest, OwningListFreesObjectsWithTheirEntries)
{
    {
        TStringListOf<Topic> list;
        EXPECT_EQ(list.AddObject("a", std::make_unique<Topic>("A")), 0);
        list.AddObject("b", std::make_unique<Topic>("B"));
        list.AddObject("c", std::make_unique<Topic>("C"));
        EXPECT_EQ(list.Items(1)->name, "B");
        list.Delete(0);
        EXPECT_EQ(Topic::alive, 2);
        // The replaced object is freed as the new one comes in, so the count stays at 2.
        list.SetItems(0, std::make_unique<Topic>("B2"));
        EXPECT_EQ(Topic::alive, 2);
        EXPECT_EQ(list.Items(0)->name, "B2");
        list.Clear();
        EXPECT_EQ(Topic::alive, 0);
        // Left in the list so that the list's destructor has something to free.
        list.AddObject("d", std::make_unique<Topic>("D"));
    }
    // A sorted list that ignores duplicates drops the object it does not add.
    TStringListOf<Topic> sorted;
    sorted.SetSorted(true);
    sorted.AddObject("x", std::make_unique<Topic>("first"));
    // The index returned is that of the entry already there: "X" equals "x" because case is
    // ignored.
    EXPECT_EQ(sorted.AddObject("X", std::make_unique<Topic>("second")), 0);
    EXPECT_EQ(sorted.Count(), 1);
    EXPECT_EQ(sorted.Items(0)->name, "first");
    EXPECT_EQ(Topic::alive, 1);
}

TEST_F(TypedStringListTest, BorrowingListLeavesObjectsAlone)
{
    Topic shared("S");
    {
        TStringListOf<Topic> list(false);
        list.AddObject("s", &shared);
        TStringListOf<Topic> copy(false);
        copy.Assign(list);
        EXPECT_EQ(copy.Items(0), &shared);
        // Ownership cannot be handed to a borrowing list; the refused Topic is freed all the same,
        // so the count below is still 1.
        EXPECT_THROW(list.AddObject("t", std::make_unique<Topic>("T")), EListError);
    }
    EXPECT_EQ(Topic::alive, 1);
    EXPECT_EQ(shared.name, "S");
    TStringListOf<Topic> owning;
    EXPECT_THROW(owning.AddObject("s", &shared), EListError);
    EXPECT_EQ(owning.Count(), 0);
}

TEST_F(TypedStringListTest, PersistentAssignGivesTheCopyItsOwnObjects)
{
    TPersistentStringListOf<Topic> source;
    source.AddObject("one", std::make_unique<Topic>("1"));
    source.Add("none");
    TPersistentStringListOf<Topic> copy;
    // Assign must free this object: the count of 2 below is one Topic for source and one for copy.
    copy.AddObject("old", std::make_unique<Topic>("old"));
    copy.Assign(source);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy[0], "one");
    ASSERT_NE(copy.Items(0), nullptr);
    EXPECT_NE(copy.Items(0), source.Items(0));
    EXPECT_EQ(copy.Items(1), nullptr);
    copy.Items(0)->name = "changed";
    EXPECT_EQ(source.Items(0)->name, "1");
    EXPECT_EQ(Topic::alive, 2);

    // A plain owning list copies the strings but cannot share the objects.
    TStringListOf<Topic> plain;
    plain.Assign(source);
    EXPECT_EQ(plain.Count(), 2);
    EXPECT_EQ(plain.Items(0), nullptr);

    // Objects of an untyped list cannot be copied as Topic.
    TStringList untyped;
    int dummy = 0;
    untyped.AddObject("u", &dummy);
    EXPECT_THROW(copy.Assign(untyped), EListError);
}
