#pragma once
// The version report of an examination: a table of the bank question placed at each position in every version,
// drawn by the report engine on A4 (landscape from the fifth stored version on) and sent through the print-setup
// dialog to the preview, a printer or a file.
#include <memory>

class QWidget;
class TReportSystem;

// The report's events on a report system, for the examination given; the system is the caller's.
void SetUpVersionReport(TReportSystem &report, int examNo);
// The Version Report command: loads the examination and runs its report through the print-setup dialog; false
// when the examination is not there or the dialog was cancelled.
bool ShowVersionReport(QWidget *owner, int examNo);
