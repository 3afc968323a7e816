#pragma once
// The schema scripts the program carries, one set per backend: "CreateTables", written from the tables'
// description (data/SchemaTables.h), and the numbered steps "DB0007" to "DB0050", stored as resources
// ":/sql/<backend>/<name>.sql". Each script runs as one transaction and is recorded in table `version` (module
// "DB", the script's number; CreateTables is number 3).
#include "data/SqlDialect.h"
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The highest numbered script carried; a database recording a higher one was used by a newer program.
constexpr int HighestSchemaScript = 50;
// The number CreateTables is recorded under.
constexpr int CreateTablesVersion = 3;

// Resource folder of a backend's scripts ("sqlite", "postgres").
QString SchemaScriptFolder(TSqlBackend backend);
// Names of the scripts of a backend: "CreateTables" first, then "DB0007".."DB0050" in ascending order.
QStringList ListSchemaScripts(TSqlBackend backend);
// The number of a script name: the text from its first "0" to the end read as a whole number ("DB0007" gives
// 7); -1 when there is none ("CreateTables").
int SchemaScriptNumber(const QString &name);
// The text of a script; raises EDatabaseError when the backend carries no script of that name.
QString LoadSchemaScript(TSqlBackend backend, const QString &name);
// The script cut into single statements for the connection's backend.
QStringList SplitSchemaScript(const QSqlDatabase &db, const QString &text);

// Inserts the row (module, version) into `version` unless it is there; from version 22 on `installed` gets
// the product name and version. True when a row was inserted.
bool RecordSchemaVersion(QSqlDatabase &db, const QString &module, int version);
bool HasSchemaVersion(const QSqlDatabase &db, const QString &module, int version);

// Runs one script of the connection's backend in one transaction and records ("DB", version) in it. Any
// failing statement rolls the whole script back and raises EDatabaseError naming the script and the statement.
// CreateTables on a database without table `admin` also adds the first administrator. True when the version
// row was new.
bool RunSchemaScript(QSqlDatabase &db, const QString &name, int version);

// A new database: CreateTables with the first administrator, the product's registration, the steps of the
// older layout's copies (nothing to copy) and every numbered script in order, each recorded.
void InstallFreshSchema(QSqlDatabase &db);

// The product code registered in `version` and the text written into `installed`.
QString SchemaProductCode();
QString SchemaInstalledText();

// The password the first administrator of a new database is given. It is an installation setting; the
// account is created expired, so the first log-on must replace it.
QString InitialAdministratorPassword();
