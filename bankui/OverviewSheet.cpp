/*
 * Keeps a sparse page: only cells that were asked for exist, found by a key packed from row and
 * column. The column and row counts grow as cells and merges are added and shrink only in Clear.
 */
#include "bankui/OverviewSheet.h"

#include <algorithm>

void TOverviewSheet::Clear()
{
    fCells.clear();
    fMerges.clear();
    fMergeStarts.clear();
    fColumnWidths.clear();
    fRowHeights.clear();
    fColumnCount = fRowCount = 0;
}

TOverviewCell &TOverviewSheet::Cell(int column, int row)
{
    // Asking for a cell is enough to grow the page: column 3, row 5 makes it at least 4 columns by
    // 6 rows.
    fColumnCount = std::max(fColumnCount, column + 1);
    fRowCount = std::max(fRowCount, row + 1);
    return fCells[KeyOf(column, row)];
}

const TOverviewCell *TOverviewSheet::FindCell(int column, int row) const
{
    const auto found = fCells.find(KeyOf(column, row));
    return found == fCells.end() ? nullptr : &found->second;
}

void TOverviewSheet::EraseCell(int column, int row)
{
    // The counts stay as they were, even when the last cell of the outermost row goes.
    fCells.erase(KeyOf(column, row));
}

void TOverviewSheet::Merge(int column, int row, int lastColumn, int lastRow)
{
    // A range is dropped only if it extends in neither direction; column 2, rows 3 to 5, is kept.
    if (lastColumn <= column && lastRow <= row)
        return;
    // The size before the push is the new range's index. A second merge from the same cell
    // redirects MergeAt to itself, but both stay in Merges().
    fMergeStarts[KeyOf(column, row)] = fMerges.size();
    fMerges.push_back({column, row, lastColumn, lastRow});
    fColumnCount = std::max(fColumnCount, lastColumn + 1);
    fRowCount = std::max(fRowCount, lastRow + 1);
}

const TOverviewRange *TOverviewSheet::MergeAt(int column, int row) const
{
    const auto found = fMergeStarts.find(KeyOf(column, row));
    // The pointer goes into a vector, so a later Merge may invalidate it.
    return found == fMergeStarts.end() ? nullptr : &fMerges[found->second];
}

void TOverviewSheet::SetColumnWidth(int column, int pixels)
{
    fColumnWidths[column] = pixels;
}

int TOverviewSheet::ColumnWidth(int column) const
{
    const auto found = fColumnWidths.find(column);
    return found == fColumnWidths.end() ? DefaultColumnWidth : found->second;
}

void TOverviewSheet::SetRowHeight(int row, int pixels)
{
    fRowHeights[row] = pixels;
}

int TOverviewSheet::RowHeight(int row) const
{
    const auto found = fRowHeights.find(row);
    return found == fRowHeights.end() ? DefaultRowHeight : found->second;
}
