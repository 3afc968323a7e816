#pragma once
// The program's data modules, created at start in their fixed order and freed at the end, and what the main
// window does with them.
#include <QString>

class TovDataset;
class TRecordset;

class TAppDataModules
{
public:
    // dmTHMain, dmObjective, dmTHData, dmTHADOData, then dmUser.
    TAppDataModules();
    ~TAppDataModules();
    TAppDataModules(const TAppDataModules &) = delete;
    TAppDataModules &operator=(const TAppDataModules &) = delete;
};

// The facade tables typed for the server database.
void SetAppDatasets();
// Closes the data modules, then connects dbADOMain through the connection string with the schema check and
// opens the users; raises on failure.
void OpenAppDatabase(const QString &connectionString, const QString &majorUpgradeText);
void CloseAppDatabase();
// The connection was cut after a failed attempt.
void DisconnectAppDatabase();
bool AppDatabaseIsNew();
QString AppDatabaseName();
void FlushAppTables();
TRecordset *AppUserTable();
void SetAppUsersActive(bool active);
TovDataset *AppBankTable();
