#pragma once
// The discrepancy reports of the statistics imports, drawn on the report engine: for each examination question
// the examination's row and the file's row, with what differs. The columns are laid out as the examination
// report always was and scaled down, keeping their proportions, where they would pass the printable width.
#include "document/ReportEngine.h"

#include <QString>
#include <vector>

class TExamStatsImport;

// One printed pair of rows: the examination's cells and the file's (without a file row the file cells are
// empty and the number reads "-"), and the error text. The cells are those after the first column.
struct TDiscrepancyRow {
    QStringList Exam;
    QStringList Import;
    QString Error;
};

// The rows of the examination import's report, from the matching of the two map lists.
std::vector<TDiscrepancyRow> ImportDiscrepancyRows(TExamStatsImport &import);

// Column positions from the left margin and widths (inches) scaled to the printable width.
struct TReportColumns {
    double Left = 0;
    std::vector<double> Widths;
};
TReportColumns FitColumns(double offset, const std::vector<double> &widths, double printable);

// Sets up the report system for the examination import's report.
void SetUpImportReport(TReportSystem &system, const std::vector<TDiscrepancyRow> &rows, const QString &fileName);

// One row of the Define Examination report: the six cells.
using TDefinedReportRow = QStringList;
void SetUpDefinedImportReport(TReportSystem &system, const std::vector<TDefinedReportRow> &rows,
                              const QString &fileName);
