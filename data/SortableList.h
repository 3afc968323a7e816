#pragma once
// A list of object references with a comparison that descendants give and a quicksort over it. The list itself
// never frees what it holds; a descendant that owns its entries says so and frees them.
#include <vector>

enum TSortOrder { soAscending, soDescending };

class TSortableList
{
public:
    TSortableList() = default;
    TSortableList(const TSortableList &) = delete;
    TSortableList &operator=(const TSortableList &) = delete;
    virtual ~TSortableList() = default;

    // What the order and SortOrder mean is the descendant's choice.
    virtual int Compare(const void *item1, const void *item2) const = 0;
    void Sort();

    int Count() const { return static_cast<int>(fItems.size()); }
    void *Items(int index) const;
    int Add(void *item);
    void Clear() { fItems.clear(); }

    TSortOrder SortOrder() const { return fSortOrder; }
    void SetSortOrder(TSortOrder value) { fSortOrder = value; }

private:
    std::vector<void *> fItems;
    TSortOrder fSortOrder = soAscending;
};
