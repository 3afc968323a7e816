#pragma once
// A spreadsheet page as the bank overview and its key write it: text cells with their look (bold, underline,
// alignment, wrapping, background and font colours as indexes into the standard 56-colour palette), merged
// ranges, column widths and row heights. The overview's grid shows it and the workbook writer saves it, so what
// is seen and what is saved come from one place.
#include <QString>

#include <unordered_map>
#include <vector>

class TDisplayQuestion;

enum class TOverviewAlign { Left, Centre };

struct TOverviewCell {
    QString Text;
    bool Bold = false;
    bool Underline = false;
    bool Wrap = false;
    TOverviewAlign Align = TOverviewAlign::Left;
    // Palette indexes; -1 leaves the sheet's default.
    int Background = -1;
    int FontColour = -1;
    // The question the cell shows; nullptr for headers, titles and the key.
    TDisplayQuestion *Question = nullptr;
};

struct TOverviewRange {
    int Column = 0, Row = 0, LastColumn = 0, LastRow = 0;
};

class TOverviewSheet
{
public:
    static constexpr int DefaultColumnWidth = 64;
    static constexpr int DefaultRowHeight = 20;

    void Clear();
    // The cell at column and row, made empty when it is not there yet.
    TOverviewCell &Cell(int column, int row);
    const TOverviewCell *FindCell(int column, int row) const;
    void EraseCell(int column, int row);
    // Ranges of one cell are ignored.
    void Merge(int column, int row, int lastColumn, int lastRow);
    const std::vector<TOverviewRange> &Merges() const { return fMerges; }
    // The merged range whose top-left cell this is; nullptr when none starts here.
    const TOverviewRange *MergeAt(int column, int row) const;
    // One past the last column and row that hold a cell (or a merge).
    int ColumnCount() const { return fColumnCount; }
    int RowCount() const { return fRowCount; }
    void SetColumnWidth(int column, int pixels);
    int ColumnWidth(int column) const;
    void SetRowHeight(int row, int pixels);
    int RowHeight(int row) const;
    bool HasRowHeight(int row) const { return fRowHeights.count(row) > 0; }

    QString Name;

private:
    static long long KeyOf(int column, int row) { return (static_cast<long long>(row) << 20) | column; }
    std::unordered_map<long long, TOverviewCell> fCells;
    std::vector<TOverviewRange> fMerges;
    std::unordered_map<long long, std::size_t> fMergeStarts;
    std::unordered_map<int, int> fColumnWidths, fRowHeights;
    int fColumnCount = 0, fRowCount = 0;
};
