#pragma once
// The class library's quicksort over the entries l..r, through the caller's comparison of two entries (by index)
// and exchange of two entries. It is not stable: the order it leaves equal entries in is the one the stored lists
// and reports were written with, so every list of the program sorts through this one. The pivot index follows its
// entry through the exchanges, so the comparison is always against the same entry.
template <typename Compare, typename Exchange> void QuickSortRange(int l, int r, Compare &compare, Exchange &exchange)
{
    int i;
    do {
        i = l;
        int j = r;
        int p = (l + r) >> 1;
        do {
            while (compare(i, p) < 0)
                ++i;
            while (compare(j, p) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    exchange(i, j);
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j)
            QuickSortRange(l, j, compare, exchange);
        l = i;
    } while (i < r);
}
