#pragma once
// A list of (item, value) pairs of 32-bit integers that behaves like a string list: optionally kept sorted by
// item, with duplicate handling, binary search, change events and update nesting. The station model keeps its
// importance changes (old, new) in one.
#include "util/StringList.h" // TDuplicates

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

struct TOvTupleItem {
    int32_t Item = 0;
    int32_t Value = 0;
};

class TOvTupleList
{
public:
    using TNotifyEvent = std::function<void(TOvTupleList *)>;
    // Returns <0, 0, >0 for the pairs at the two indexes.
    using TOvTupleListSortCompare = std::function<int(TOvTupleList *, int, int)>;

    TOvTupleList() = default;
    TOvTupleList(const TOvTupleList &) = delete;
    TOvTupleList &operator=(const TOvTupleList &) = delete;
    virtual ~TOvTupleList();

    virtual int CompareItems(int32_t item1, int32_t item2) const;
    virtual int CompareTuples(const TOvTupleItem &tuple1, const TOvTupleItem &tuple2) const;
    virtual int CompareValues(int32_t value1, int32_t value2) const;

    virtual int32_t GetItem(int index) const;
    virtual int GetCapacity() const { return static_cast<int>(fList.size()); }
    virtual int GetCount() const { return fCount; }
    virtual TOvTupleItem Get(int index) const;
    virtual int32_t GetValue(int index) const;
    void PutValue(int index, int32_t value);

    virtual int Add(int32_t item, int32_t value);
    virtual bool Find(int32_t item, int &index) const;
    virtual bool FindValue(int32_t value, int &index) const;
    virtual int IndexOf(int32_t item) const;
    virtual int IndexOfValue(int32_t value) const;
    virtual void Clear();
    virtual void CustomSort(const TOvTupleListSortCompare &compare);
    virtual void Delete(int index);
    virtual void Exchange(int index1, int index2);
    virtual void Insert(int index, int32_t item, int32_t value);
    virtual void Sort();

    // Adds every pair of the source in order (pairs already here stay), then takes its Duplicates and Sorted.
    void Assign(const TOvTupleList &source);

    void BeginUpdate();
    void EndUpdate();

    int Capacity() const { return GetCapacity(); }
    virtual void SetCapacity(int newCapacity);
    int Count() const { return GetCount(); }
    TDuplicates Duplicates() const { return fDuplicates; }
    void SetDuplicates(TDuplicates value) { fDuplicates = value; }
    bool Sorted() const { return fSorted; }
    void SetSorted(bool value);
    int32_t Items(int index) const { return GetItem(index); }
    int32_t Values(int index) const { return GetValue(index); }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void Changed();
    virtual void Changing();
    [[noreturn]] virtual void Error(const QString &message, int data) const;
    virtual void InsertItem(int index, int32_t item, int32_t value);
    virtual void SetUpdateState(bool updating);

private:
    void Grow();
    void CheckIndex(int index) const;
    void ExchangeItems(int index1, int index2);

    std::vector<TOvTupleItem> fList; // its size is the capacity
    int fCount = 0;
    TDuplicates fDuplicates = dupIgnore;
    bool fSorted = false;
    int fUpdateCount = 0;
};
