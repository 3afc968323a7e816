/*
 * Keeps untyped pointers in the order they were added until Sort rearranges them by the
 * descendant's Compare.
 */
#include "data/SortableList.h"

#include "util/Exceptions.h"
#include "util/QuickSort.h"

#include <utility>

void *TSortableList::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return fItems[static_cast<size_t>(index)];
}

int TSortableList::Add(void *item)
{
    fItems.push_back(item);
    return Count() - 1;
}

void TSortableList::Sort()
{
    if (Count() < 2)
        return;
    // The quicksort handles positions, not items, so each comparison looks up whatever earlier
    // exchanges have put there.
    auto byIndex = [this](int a, int b) {
        return Compare(fItems[static_cast<size_t>(a)], fItems[static_cast<size_t>(b)]);
    };
    auto exchange = [this](int a, int b) { std::swap(fItems[static_cast<size_t>(a)], fItems[static_cast<size_t>(b)]); };
    QuickSortRange(0, Count() - 1, byIndex, exchange);
}
