/*
 * Keeps integer pairs in a vector whose size is the capacity, with a separate count marking how
 * many slots are in use. Changes to the pairs are framed by a Changing and a Changed call, which
 * reach the owner's handlers only while no update is open. Adding to a sorted list finds the place
 * by binary search and applies the duplicate rule, while an unsorted list simply appends. The
 * comparison methods are virtual, so a subclass can alter the order that searching and sorting
 * use.
 */
#include "data/TupleList.h"

#include "util/Exceptions.h"
#include "util/QuickSort.h"
#include "util/SortedFind.h"

namespace
{

const char *const SListIndexError = "List index out of bounds (%d)";
const char *const SDuplicateItem = "List does not allow duplicates ($0%x)";
const char *const SSortedListError = "Operation not allowed on sorted list";
const char *const SListCapacityError = "List capacity out of bounds (%d)";

// Compares instead of subtracting, since the difference of two distant values, such as the
// smallest 32-bit integer and 1, would overflow and give the wrong sign.
int Sign(int32_t a, int32_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

TOvTupleList::~TOvTupleList()
{
    // No event may reach an owner that is itself being torn down.
    OnChange = nullptr;
    OnChanging = nullptr;
    fCount = 0;
}

int TOvTupleList::CompareItems(int32_t item1, int32_t item2) const
{
    return Sign(item1, item2);
}

int TOvTupleList::CompareTuples(const TOvTupleItem &tuple1, const TOvTupleItem &tuple2) const
{
    return CompareItems(tuple1.Item, tuple2.Item);
}

int TOvTupleList::CompareValues(int32_t value1, int32_t value2) const
{
    return Sign(value1, value2);
}

// The bound is the count, not the vector's size, so spare slots beyond the last pair are out of
// reach.
void TOvTupleList::CheckIndex(int index) const
{
    if (index < 0 || index >= fCount)
        Error(QString::fromLatin1(SListIndexError), index);
}

int32_t TOvTupleList::GetItem(int index) const
{
    CheckIndex(index);
    return fList[index].Item;
}

TOvTupleItem TOvTupleList::Get(int index) const
{
    CheckIndex(index);
    return fList[index];
}

int32_t TOvTupleList::GetValue(int index) const
{
    CheckIndex(index);
    return fList[index].Value;
}

void TOvTupleList::PutValue(int index, int32_t value)
{
    CheckIndex(index);
    Changing();
    fList[index].Value = value;
    Changed();
}

int TOvTupleList::Add(int32_t item, int32_t value)
{
    int result = fCount;
    if (fSorted) {
        // Find also sets the result when the item is absent; it is then the place where the item
        // keeps the list in order.
        if (Find(item, result)) {
            switch (fDuplicates) {
            // The pair already present wins and its value is not updated: adding (5, 9) to a list
            // holding (5, 1) returns the index of (5, 1) and fires no events.
            case dupIgnore:
                return result;
            case dupError:
                Error(QString::fromLatin1(SDuplicateItem), 0);
            case dupAccept:
                break;
            }
        }
    }
    InsertItem(result, item, value);
    return result;
}

// When duplicates are accepted, the search does not stop at just any match but narrows to the
// first of the equal run.
bool TOvTupleList::Find(int32_t item, int &index) const
{
    return SortedFind(
        fCount, fDuplicates != dupAccept, [&](int i) { return CompareItems(fList[i].Item, item); }, index);
}

bool TOvTupleList::FindValue(int32_t value, int &index) const
{
    // Assumes ascending values; keeps narrowing to the first of an equal run.
    return SortedFind(
        fCount, false, [&](int i) { return CompareItems(fList[i].Value, value); }, index);
}

int TOvTupleList::IndexOf(int32_t item) const
{
    if (fSorted) {
        int index = -1;
        return Find(item, index) ? index : -1;
    }
    for (int i = 0; i < fCount; ++i)
        if (CompareItems(fList[i].Item, item) == 0)
            return i;
    return -1;
}

int TOvTupleList::IndexOfValue(int32_t value) const
{
    for (int i = 0; i < fCount; ++i)
        if (CompareValues(fList[i].Value, value) == 0)
            return i;
    return -1;
}

void TOvTupleList::Clear()
{
    if (fCount == 0)
        return;
    Changing();
    fCount = 0;
    fList.clear();
    fList.shrink_to_fit();
    Changed();
}

// The comparison gets indexes, not pairs, and pairs move during the sort, so it must read the list
// afresh on each call. Swaps go through ExchangeItems because Exchange would raise events for
// every one of them.
void TOvTupleList::CustomSort(const TOvTupleListSortCompare &compare)
{
    if (fSorted || fCount < 2)
        return;
    Changing();
    auto byIndex = [&](int a, int b) { return compare(this, a, b); };
    auto exchange = [this](int a, int b) { ExchangeItems(a, b); };
    QuickSortRange(0, fCount - 1, byIndex, exchange);
    Changed();
}

// Later pairs move down by one and the capacity stays as it was.
void TOvTupleList::Delete(int index)
{
    CheckIndex(index);
    Changing();
    for (int i = index; i < fCount - 1; ++i)
        fList[i] = fList[i + 1];
    --fCount;
    Changed();
}

void TOvTupleList::Exchange(int index1, int index2)
{
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    ExchangeItems(index1, index2);
    Changed();
}

void TOvTupleList::Insert(int index, int32_t item, int32_t value)
{
    if (fSorted)
        Error(QString::fromLatin1(SSortedListError), 0);
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > fCount)
        Error(QString::fromLatin1(SListIndexError), index);
    InsertItem(index, item, value);
}

void TOvTupleList::Sort()
{
    CustomSort([](TOvTupleList *list, int i, int j) { return list->CompareTuples(list->fList[i], list->fList[j]); });
}

void TOvTupleList::Assign(const TOvTupleList &source)
{
    if (&source == this)
        return;
    // The pairs are added under this list's own duplicate and sort rules, since the source's
    // settings are taken over only afterwards. The open update reduces all events to one pair.
    BeginUpdate();
    if (GetCapacity() < source.GetCapacity())
        SetCapacity(source.GetCapacity());
    for (int i = 0; i < source.fCount; ++i)
        Add(source.fList[i].Item, source.fList[i].Value);
    fDuplicates = source.fDuplicates;
    SetSorted(source.fSorted);
    EndUpdate();
}

void TOvTupleList::BeginUpdate()
{
    // The state change comes before the count goes up, and in EndUpdate after it has come down,
    // because events pass only at a count of zero. Nested calls therefore stay silent.
    if (fUpdateCount == 0)
        SetUpdateState(true);
    ++fUpdateCount;
}

void TOvTupleList::EndUpdate()
{
    if (fUpdateCount <= 0)
        return;
    --fUpdateCount;
    if (fUpdateCount == 0)
        SetUpdateState(false);
}

void TOvTupleList::SetCapacity(int newCapacity)
{
    // Shrinking below the used pairs would drop data silently.
    if (newCapacity < fCount)
        Error(QString::fromLatin1(SListCapacityError), newCapacity);
    fList.resize(static_cast<size_t>(newCapacity));
}

void TOvTupleList::SetSorted(bool value)
{
    if (fSorted == value)
        return;
    // Sorting must come before the flag is set, as CustomSort returns at once on a list marked
    // sorted.
    if (value)
        Sort();
    fSorted = value;
}

void TOvTupleList::Changed()
{
    if (fUpdateCount == 0 && OnChange)
        OnChange(this);
}

void TOvTupleList::Changing()
{
    if (fUpdateCount == 0 && OnChanging)
        OnChanging(this);
}

void TOvTupleList::Error(const QString &message, int data) const
{
    QString text = message;
    text.replace(QLatin1String("%d"), QString::number(data));
    // The unsigned cast lets a negative number print as its 32-bit pattern, so -1 reads FFFFFFFF.
    text.replace(QLatin1String("%x"), QString::number(static_cast<uint32_t>(data), 16).toUpper());
    throw EStringListError(text);
}

void TOvTupleList::InsertItem(int index, int32_t item, int32_t value)
{
    Changing();
    if (fCount == GetCapacity())
        Grow();
    // Runs from the end downward so that no pair is overwritten before it has moved. Growing
    // beforehand guarantees that the slot at the count exists.
    for (int i = fCount; i > index; --i)
        fList[i] = fList[i - 1];
    fList[index] = TOvTupleItem{item, value};
    ++fCount;
    Changed();
}

void TOvTupleList::SetUpdateState(bool updating)
{
    if (updating)
        Changing();
    else
        Changed();
}

// From empty, the capacity goes 4, 8, 12, 28, 44, 60, 76 and then 95, where the step has become a
// quarter of the size.
void TOvTupleList::Grow()
{
    const int capacity = GetCapacity();
    int delta = 4;
    if (capacity > 64)
        delta = capacity / 4;
    else if (capacity > 8)
        delta = 16;
    SetCapacity(capacity + delta);
}

void TOvTupleList::ExchangeItems(int index1, int index2)
{
    std::swap(fList[index1], fList[index2]);
}
