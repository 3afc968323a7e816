#pragma once
// A user environment variable that outlives the run: set for this process and written for the
// user's later sessions as one file per variable in $XDG_CONFIG_HOME/environment.d/.
#include <QString>

// True only when both the own environment and the persistent file were written.
bool SetEnvironmentVariablePersistent(const QString &AName, const QString &AValue);

// Name of the file that holds the variable, inside the user's environment.d folder.
QString PersistentEnvironmentFile(const QString &AName);

// A variable name the shell and environment.d accept: a letter or "_", then letters, digits, "_".
bool IsValidEnvironmentName(const QString &AName);

// The value as it stands in the file: double-quoted, with line breaks written as \r and \n and the
// characters that would otherwise be read specially (\ " $ `) escaped by a backslash.
QString EscapeEnvironmentValue(const QString &AValue);
