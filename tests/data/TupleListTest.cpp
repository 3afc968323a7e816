/*
 * Checks the list of integer pairs through its public calls: comparing, sorted adding, index
 * errors, searching, events, sorting, growth and assignment. The tests share no state, as each one
 * builds its own lists. The helpers turn a list's content, a raised error and fired events into
 * plain values, so an expectation can compare a whole result at once. Several tests depend on the
 * order of their calls, because turning sorting on rearranges the pairs already held and changes
 * which later calls are allowed.
 */
#include "data/TupleList.h"

#include "util/Exceptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Returns a copy, so a snapshot taken before a refused call stays comparable after it.
std::vector<std::pair<int, int>> Pairs(const TOvTupleList &list)
{
    std::vector<std::pair<int, int>> result;
    for (int i = 0; i < list.Count(); ++i)
        result.emplace_back(list.Items(i), list.Values(i));
    return result;
}

// Catches only EStringListError, so another type of exception escapes and fails the test. An
// action that raises nothing yields a marker text, which shows up as a plain mismatch.
QString ErrorText(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EStringListError &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

struct EventLog {
    int changing = 0;
    int changed = 0;
    // The handlers keep a pointer to this log, so it must stay where it is while the list can
    // still fire.
    void Attach(TOvTupleList &list)
    {
        list.OnChanging = [this](TOvTupleList *) { ++changing; };
        list.OnChange = [this](TOvTupleList *) { ++changed; };
    }
};

} // namespace

TEST(TupleListTest, CompareItemsAndValuesGiveSignOnly)
{
    TOvTupleList list;
    struct Case {
        int a, b, expected;
    };
    // The two extreme cases rule out comparing by subtraction: INT32_MIN - INT32_MAX does not fit
    // in an int.
    const Case cases[] = {{3, 5, -1}, {5, 3, 1}, {4, 4, 0}, {INT32_MIN, INT32_MAX, -1}, {INT32_MAX, INT32_MIN, 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(list.CompareItems(c.a, c.b), c.expected) << c.a << " " << c.b;
        EXPECT_EQ(list.CompareValues(c.a, c.b), c.expected) << c.a << " " << c.b;
    }
}

TEST(TupleListTest, SortedAddHandlesDuplicatesPerSetting)
{
    TOvTupleList list;
    list.SetSorted(true);
    list.Add(5, 50);
    list.Add(1, 10);
    list.Add(3, 30);
    EXPECT_EQ(Pairs(list), (std::vector<std::pair<int, int>>{{1, 10}, {3, 30}, {5, 50}}));

    list.SetDuplicates(dupIgnore);
    // The ignored add returns the position of the pair already there, 1, and that pair keeps its
    // value 30 instead of taking 99.
    EXPECT_EQ(list.Add(3, 99), 1);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Values(1), 30);

    list.SetDuplicates(dupError);
    EXPECT_EQ(ErrorText([&] { list.Add(3, 99); }), QStringLiteral("List does not allow duplicates ($00)"));
    EXPECT_EQ(list.Count(), 3);

    list.SetDuplicates(dupAccept);
    list.Add(3, 31);
    EXPECT_EQ(list.Count(), 4);
    // The two pairs with item 3 now stand at 1 and 2, so a search that stopped at whichever equal
    // it met first could answer 2.
    int index = -1;
    EXPECT_TRUE(list.Find(3, index));
    EXPECT_EQ(index, 1) << "with duplicates accepted Find gives the first of the equal run";
}

TEST(TupleListTest, IndexErrorsLeaveListUnchanged)
{
    TOvTupleList list;
    list.Add(1, 2);
    list.Add(3, 4);
    const auto before = Pairs(list);
    EXPECT_EQ(ErrorText([&] { list.GetItem(2); }), QStringLiteral("List index out of bounds (2)"));
    EXPECT_EQ(ErrorText([&] { list.GetValue(-1); }), QStringLiteral("List index out of bounds (-1)"));
    EXPECT_EQ(ErrorText([&] { list.Get(5); }), QStringLiteral("List index out of bounds (5)"));
    EXPECT_EQ(ErrorText([&] { list.PutValue(2, 0); }), QStringLiteral("List index out of bounds (2)"));
    EXPECT_EQ(ErrorText([&] { list.Delete(2); }), QStringLiteral("List index out of bounds (2)"));
    // The first index is valid, so the message must name the second one.
    EXPECT_EQ(ErrorText([&] { list.Exchange(0, 2); }), QStringLiteral("List index out of bounds (2)"));
    EXPECT_EQ(ErrorText([&] { list.Insert(3, 0, 0); }), QStringLiteral("List index out of bounds (3)"));
    EXPECT_EQ(Pairs(list), before);
    list.Insert(2, 9, 9); // Count itself is a valid insert position
    EXPECT_EQ(list.Items(2), 9);

    list.SetSorted(true);
    // Position 0 would be valid here; the refusal comes from sorting alone, since a free insert
    // could break the order.
    EXPECT_EQ(ErrorText([&] { list.Insert(0, 0, 0); }), QStringLiteral("Operation not allowed on sorted list"));
}

TEST(TupleListTest, FindReturnsPositionOrInsertionPoint)
{
    TOvTupleList list;
    list.SetSorted(true);
    // Starts at -1 so that the 0 expected from the empty list proves Find sets the index even when
    // it finds nothing.
    int index = -1;
    EXPECT_FALSE(list.Find(4, index));
    EXPECT_EQ(index, 0);
    for (int item : {1, 3, 5})
        list.Add(item, item * 10);
    struct Case {
        int item;
        bool found;
        int index;
    };
    // The list holds 1, 3, 5. A missing 4 belongs before the 5, at 2, and a missing 6 belongs past
    // the end, at 3.
    const Case cases[] = {{4, false, 2}, {0, false, 0}, {6, false, 3}, {1, true, 0}, {5, true, 2}};
    for (const Case &c : cases) {
        EXPECT_EQ(list.Find(c.item, index), c.found) << c.item;
        EXPECT_EQ(index, c.index) << c.item;
    }
    EXPECT_EQ(list.IndexOf(3), 1);
    EXPECT_EQ(list.IndexOf(4), -1);
}

TEST(TupleListTest, FindValueAndIndexOfValue)
{
    TOvTupleList list;
    list.Add(9, 10);
    list.Add(8, 20);
    list.Add(7, 20);
    list.Add(6, 30);
    int index = -1;
    EXPECT_TRUE(list.FindValue(20, index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.FindValue(25, index));
    // The values are 10, 20, 20, 30, so 25 would go before the 30, at 3.
    EXPECT_EQ(index, 3);
    EXPECT_EQ(list.IndexOfValue(20), 1);
    EXPECT_EQ(list.IndexOfValue(99), -1);
    list.SetSorted(true); // items now 6,7,8,9 with values 30,20,20,10
    EXPECT_EQ(list.IndexOfValue(20), 1) << "first match in list order whether or not sorted";
    EXPECT_EQ(list.Items(1), 7);
}

TEST(TupleListTest, EventsFireOutsideUpdatesOnly)
{
    TOvTupleList list;
    EventLog log;
    log.Attach(list);
    list.Clear();
    EXPECT_EQ(log.changing + log.changed, 0) << "clearing an empty list fires nothing";

    list.Add(1, 1);
    EXPECT_EQ(log.changing, 1);
    EXPECT_EQ(log.changed, 1);

    list.BeginUpdate();
    // Read after BeginUpdate, so the test leaves open whether that call itself fires OnChanging.
    const int afterBegin = log.changing;
    list.Add(2, 2);
    list.PutValue(0, 7);
    list.Delete(1);
    EXPECT_EQ(log.changing, afterBegin);
    EXPECT_EQ(log.changed, 1);
    list.EndUpdate();
    // Three changes inside the update end in a single OnChange.
    EXPECT_EQ(log.changed, 2);
    EXPECT_EQ(list.Values(0), 7);
}

TEST(TupleListTest, SortOrdersByItemAndSortedListIgnoresSort)
{
    TOvTupleList list;
    // Each value is the negated item, so a pair torn apart by the sort is noticed. Item 2 comes
    // twice.
    for (int item : {5, 2, 9, 1, 7, 2, 8, 3})
        list.Add(item, -item);
    list.Sort();
    std::vector<int> items;
    for (int i = 0; i < list.Count(); ++i) {
        items.push_back(list.Items(i));
        EXPECT_EQ(list.Values(i), -list.Items(i)) << "pairs move together";
    }
    EXPECT_EQ(items, (std::vector<int>{1, 2, 2, 3, 5, 7, 8, 9}));

    TOvTupleList sorted;
    sorted.Add(3, 0);
    sorted.Add(1, 0);
    sorted.SetSorted(true);
    EventLog log;
    log.Attach(sorted);
    // This order is descending; had it run, 3 would come first.
    sorted.CustomSort([](TOvTupleList *l, int i, int j) { return l->Items(j) - l->Items(i); });
    EXPECT_EQ(log.changing, 0) << "a sorted list does not sort again";
    EXPECT_EQ(sorted.Items(0), 1);

    TOvTupleList byValue;
    // Equal items leave the value as the only thing that can decide the order.
    for (int v : {3, 1, 2})
        byValue.Add(0, v);
    byValue.CustomSort([](TOvTupleList *l, int i, int j) { return l->CompareValues(l->Values(i), l->Values(j)); });
    EXPECT_EQ(Pairs(byValue), (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 3}}));
}

TEST(TupleListTest, GrowthFollowsStepRule)
{
    TOvTupleList list;
    std::vector<int> capacities;
    int last = -1;
    for (int i = 0; i < 120; ++i) {
        list.Add(i, i);
        // Notes a capacity only when it changes. The steps are 4 up to 12, then 16 up to 76, then
        // a quarter rounded down: 76 + 19 = 95, 95 + 23 = 118, 118 + 29 = 147.
        if (list.Capacity() != last) {
            last = list.Capacity();
            capacities.push_back(last);
        }
    }
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147}));
}

TEST(TupleListTest, AssignAddsToExistingPairsAndCopiesFlags)
{
    TOvTupleList source;
    source.Add(4, 40);
    source.Add(2, 20);
    source.SetDuplicates(dupAccept);
    source.SetSorted(true);

    TOvTupleList target;
    // Assign must keep this pair, and the sorting taken over from the source must place it last.
    target.Add(9, 90);
    target.Assign(source);
    EXPECT_TRUE(target.Sorted());
    EXPECT_EQ(target.Duplicates(), dupAccept);
    EXPECT_EQ(Pairs(target), (std::vector<std::pair<int, int>>{{2, 20}, {4, 40}, {9, 90}}));
}
