#pragma once
// The crash reporter: a signal and terminate handler that writes "bugreport.txt" with the reason and a stack
// trace, and the same report written on request while the program goes on running.
#include <QString>

// The report file; set once at start, before any handler can run.
void SetCrashReportFile(const QString &fileName);
QString CrashReportFile();
// Installs the handlers for fatal signals and for exceptions that reach std::terminate.
void InstallCrashHandlers();
// Writes a report (reason, time, program, stack trace) and returns whether the file was written.
bool WriteCrashReport(const QString &reason);
