#include "data/SortableList.h"

#include "util/Exceptions.h"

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

void TSortableList::Delete(int index)
{
    Items(index);
    fItems.erase(fItems.begin() + index);
}

void TSortableList::Exchange(int index1, int index2)
{
    Items(index1);
    Items(index2);
    std::swap(fItems[static_cast<size_t>(index1)], fItems[static_cast<size_t>(index2)]);
}

void TSortableList::Sort()
{
    if (Count() > 1)
        QuickSort(0, Count() - 1);
}

void TSortableList::QuickSort(int l, int r)
{
    // The pivot is taken once as an entry, not an index, so exchanges do not move it.
    const void *pivot = fItems[static_cast<size_t>((l + r) / 2)];
    int i = l;
    int j = r;
    do {
        while (Compare(fItems[static_cast<size_t>(i)], pivot) < 0)
            ++i;
        while (Compare(fItems[static_cast<size_t>(j)], pivot) > 0)
            --j;
        if (i <= j) {
            std::swap(fItems[static_cast<size_t>(i)], fItems[static_cast<size_t>(j)]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (j - l >= 1)
        QuickSort(l, j);
    if (r - i >= 1)
        QuickSort(i, r);
}
