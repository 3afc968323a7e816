/*
 * Sorts lists of pointers to integers through a comparison that follows the list's sort order, and
 * checks the result against std::sort and the number of comparisons made for lists too short to
 * need one.
 */
#include "data/SortableList.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{

class TIntList : public TSortableList
{
public:
    mutable int compares = 0;
    int Compare(const void *item1, const void *item2) const override
    {
        ++compares;
        const int a = *static_cast<const int *>(item1);
        const int b = *static_cast<const int *>(item2);
        const int sign = a < b ? -1 : (a > b ? 1 : 0);
        // The direction is applied here, not by the list: comparing 1 with 2 gives -1 ascending
        // and 1 descending.
        return SortOrder() == soAscending ? sign : -sign;
    }
    std::vector<int> Values() const
    {
        std::vector<int> result;
        for (int i = 0; i < Count(); ++i)
            result.push_back(*static_cast<int *>(Items(i)));
        return result;
    }
};

} // namespace

TEST(SortableListTest, SortsAscendingAndDescendingAsCompareSays)
{
    std::vector<int> data(200);
    std::mt19937 random(7);
    // Two hundred values below 50 must repeat, so equal items are covered; the fixed seed keeps
    // runs alike.
    for (int &v : data)
        v = static_cast<int>(random() % 50);
    TIntList list;
    for (int &v : data)
        list.Add(&v);
    list.Sort();
    std::vector<int> expected = data;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list.Values(), expected);

    list.SetSortOrder(soDescending);
    list.Sort();
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(list.Values(), expected);
}

TEST(SortableListTest, ShortListsNeedNoComparison)
{
    TIntList list;
    list.Sort();
    int one = 1;
    list.Add(&one);
    list.Sort();
    EXPECT_EQ(list.compares, 0);
    EXPECT_EQ(list.SortOrder(), soAscending);
    int two = 0;
    list.Add(&two);
    list.Sort();
    EXPECT_EQ(list.Values(), (std::vector<int>{0, 1}));
}
