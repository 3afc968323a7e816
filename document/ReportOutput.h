#pragma once
// Where a code-drawn report goes once the engine has made it: the choice the print-setup dialog left in the report
// system (preview window, printer or file) is carried out here, above the engine, which opens no window itself.
class TReportSystem;

// Runs the report (kept as the system's last document) and sends it to the system's destination: the "Report
// Preview" window, the printer (PrintReport's "No printer has been installed." when there is none), or for a file
// the system's OnAfterPrint. Errors of the events and of the output reach the caller.
void RunReport(TReportSystem &system);
