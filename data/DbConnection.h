#pragma once
// Opening a Qt SQL connection from a data link file: Provider=SQLite (Data Source = the file, "." = the
// default file "<Initial Catalog>.db" in the product's local data folder) or Provider=PostgreSQL (Data Source =
// host[:port] or a socket folder, Initial Catalog = the database). Passwords come from ~/.pgpass / PGPASSFILE
// (read by libpq) or from the prompt hook, never from the file the program writes.
#include "data/UdlFile.h"
#include <QSqlDatabase>
#include <QString>
#include <functional>

// A PostgreSQL password that .pgpass did not give is asked through the program's IConnectionPrompts.

// A provider name of the SQL Server family, which this program does not use.
bool IsSqlServerProvider(const QString &provider);
// The default embedded database file of a catalog.
QString DefaultSqliteFile(const QString &catalog);
// Why the PostgreSQL password file is passed over (after a leading blank, on two lines), or empty.
QString PasswordFileNotice();

// Opens a new connection under the given Qt connection name. A SQL Server provider, an unknown provider or a
// failed open raise EDatabaseError with a message for the user.
QSqlDatabase OpenUdlConnection(const TUdlFile &udl, const QString &connectionName);
// A connection string "File Name=<path>" names a data link file; anything else is read as the string itself.
QSqlDatabase OpenConnectionString(const QString &connectionString, const QString &connectionName);
// Opens a further connection to the same database as an open one (same driver, file or server).
QSqlDatabase OpenSiblingConnection(const QSqlDatabase &db, const QString &connectionName);
// Applies the dialect's per-connection settings to a connection the caller configured, and opens it.
void OpenConfigured(QSqlDatabase &db);
// The same as a user's log-on opens it: a server that refuses the session for want of room is asked again for up
// to 10 seconds before the refusal is said.
void OpenWaitingForRoom(QSqlDatabase &db);
// Sets host, port, database, user and password of a PostgreSQL connection from libpq key/value text
// ("host=... port=... dbname=..."), as the test and benchmark servers are named.
void ApplyLibpqSettings(QSqlDatabase &db, const QString &settings);
void CloseAndRemoveConnection(const QString &connectionName);
// After a statement failed: a server connection that the server has ended (a restart, an administrator, the
// network) is opened again, once. Returns true when it was opened again; false when the connection was not lost.
// Whether the failed statement may run again is the caller's to judge: only one that changes nothing may. The
// transaction that was open on it is gone, never committed: that raises EDatabaseError saying its changes were
// not saved, as does a connection that cannot be opened again.
bool ReopenLostConnection(const QSqlDatabase &db);
