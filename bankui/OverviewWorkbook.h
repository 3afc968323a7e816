#pragma once
// Saves overview sheets as one .xlsx workbook: every cell with its look, the merged ranges, column widths and row
// heights, and the protection of each sheet. The file is written beside the target and moved into place only when
// it is complete, so a failed save leaves an existing file as it was.
#include <QString>

#include <vector>

class TOverviewSheet;

class TOverviewWorkbook
{
public:
    struct TPage {
        const TOverviewSheet *Sheet = nullptr;
        bool Protected = true;
    };
    // Raises an Exception naming the file when it cannot be written.
    static void Save(const QString &fileName, const std::vector<TPage> &pages);
};
