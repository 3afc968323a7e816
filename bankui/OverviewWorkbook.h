#pragma once
// Saves overview sheets as one .xlsx workbook: every cell with its look, the merged ranges, column widths and row
// heights, and the protection of each sheet. The file is written beside the target and moved into place only when
// it is complete, so a failed or cancelled save leaves an existing file as it was.
#include <QString>

#include <functional>
#include <vector>

class TOverviewSheet;

class TOverviewWorkbook
{
public:
    struct TPage {
        const TOverviewSheet *Sheet = nullptr;
        bool Protected = true;
    };
    // Told the rows written so far of all pages and their total before each row and once at the end; false stops
    // the save.
    using TProgress = std::function<bool(int done, int total)>;
    // Raises an Exception naming the file when it cannot be written; false when progress stopped it, which leaves
    // no file of its own.
    static bool Save(const QString &fileName, const std::vector<TPage> &pages, const TProgress &progress = {});
};
