#pragma once
// The binary search of the sorted lists. compareAt(i) compares entry i with the key (<0, 0, >0). The result says
// whether an equal entry exists; index is where it is, or where the key would be inserted. With stopAtEqual the
// search ends at the first equal entry it meets (enough when the list holds no duplicates); without, it narrows to
// the first of a run of equal entries.
template <typename CompareAt> bool SortedFind(int count, bool stopAtEqual, CompareAt compareAt, int &index)
{
    bool result = false;
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = compareAt(mid);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                result = true;
                if (stopAtEqual)
                    low = mid;
            }
        }
    }
    index = low;
    return result;
}
