#pragma once
// What runs before the first window: the unit initialisation (debug switch, fixed number format, crash report
// file), the single-instance test and the preparation of the printer.
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>

// The application title; the audit lines " started." and " closed." are written after it.
QString ApplicationTitle();
void SetApplicationTitle(const QString &title);

// The mutex name of the single-instance test.
inline constexpr const char *InstanceMutexName = "TLHV3";
// "The program is already running." followed by 30 blanks.
QString AlreadyRunningMessage();

// Debug switch from the arguments (after the program name), the fixed format settings and the crash report
// file "bugreport.txt" in the product's documents folder.
void InitialiseUnits(const QStringList &arguments);

// The lock that stands for the named mutex: a lock file in the user's runtime folder, held for as long as the
// process lives. A lock left by a process that has ended is taken over.
QString InstanceLockFileName(const QString &name);
// True when another process holds the lock, or it cannot be made at all.
bool IsAlreadyRunning(const QString &name);
// Frees the lock of this process (tests, and a second start within one process).
void ReleaseInstanceLock();

// The printer the program uses by default; empty when none is installed. Start-up goes on without one;
// printing then reports that none is installed (print preview and PDF output still work).
QString CheckPrinters();
