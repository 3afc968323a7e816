#pragma once
// The program body after the application object exists: title, single instance, printer, the long-lived
// objects in their order, the message loop and the end.
#include <QStringList>

class TDefaults;

// The windows behind the schema upgrade, the audit report viewer, the audit trail and the remembered dialog
// bounds, hung on the settings object before the main window first reads it.
void InstallProgramHooks(TDefaults &defaults);
void RemoveProgramHooks(TDefaults &defaults);

// Runs the program; returns its exit code. With runLoop false it stops after creating the main window and
// showing it (tests drive the loop themselves).
int RunProgram(const QStringList &arguments);
