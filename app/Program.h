#pragma once
// The program body after the application object exists: title, single instance, printer, the long-lived
// objects in their order, the message loop and the end.
#include <QStringList>

class TDefaults;

// The program services the lower layers ask for (data/ProgramServices.h: the windows behind the schema upgrade,
// the report viewer, the field registry and the remembered dialog bounds) and the settings object's audit trail,
// installed before the main window first reads the settings and removed, in the reverse order, after it.
void InstallProgramHooks(TDefaults &defaults);
void RemoveProgramHooks(TDefaults &defaults);

// Runs the program; returns its exit code. With runLoop false it stops after creating the main window and
// showing it (tests drive the loop themselves).
int RunProgram(const QStringList &arguments);
