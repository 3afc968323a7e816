/*
 * Owns the data modules and gives the main window a small set of functions for working with them.
 * TAppDataModules creates the modules and closes the database before it frees them. The free
 * functions reach the modules through the dm globals instead of gModules. Opening goes in a fixed
 * order: close what is open, rebind the users module, connect, then type the facade tables.
 */
#include "app/AppData.h"

#include "data/dmObjective.h"
#include "data/dmTHADOData.h"
#include "data/dmTHData.h"
#include "data/dmTHMain.h"
#include "data/dmUser.h"
#include "osce/OSCEData.h"

namespace
{
struct TModules {
    std::unique_ptr<TdmTHMain> Main;
    std::unique_ptr<TdmObjective> Objective;
    std::unique_ptr<TdmTHData> Data;
    std::unique_ptr<TdmTHADOData> ADOData;
    std::unique_ptr<TdmUser> User;
    std::unique_ptr<TdmOSCEData> OSCEData;
};
TModules *gModules = nullptr;
} // namespace

TAppDataModules::TAppDataModules()
{
    gModules = new TModules;
    gModules->Main = std::make_unique<TdmTHMain>();
    gModules->Objective = std::make_unique<TdmObjective>();
    gModules->Data = std::make_unique<TdmTHData>();
    gModules->ADOData = std::make_unique<TdmTHADOData>();
    gModules->User = std::make_unique<TdmUser>();
    gModules->OSCEData = std::make_unique<TdmOSCEData>();
}

TAppDataModules::~TAppDataModules()
{
    // Closed first, while the other modules still exist.
    if (gModules->ADOData)
        gModules->ADOData->CloseDatabase();
    // Reverse order of creation: the facades go before the connection they are bound to.
    gModules->OSCEData.reset();
    gModules->User.reset();
    gModules->Data.reset();
    gModules->ADOData.reset();
    gModules->Objective.reset();
    gModules->Main.reset();
    delete gModules;
    gModules = nullptr;
}

void SetAppDatasets()
{
    if (dmTHData)
        dmTHData->SetDatasets(dtADO);
}

void OpenAppDatabase(const QString &connectionString, const QString &majorUpgradeText)
{
    if (dmTHADOData)
        dmTHADOData->CloseDatabase();
    if (dmObjective)
        dmObjective->CloseDatabase();
    // The users dataset is made inactive before it is pointed at the main connection by name; it
    // is not reactivated here.
    if (dmUser) {
        dmUser->SetActive(false);
        dmUser->SetConnection(TdmTHADOData::MainConnectionName());
    }
    // When this raises, the line that types the tables is not reached and the caller gets the
    // exception.
    dmTHADOData->SetDatabase(connectionString, QString(), majorUpgradeText);
    if (dmTHData)
        dmTHData->SetDatasets(dtADO);
}

void CloseAppDatabase()
{
    if (dmTHADOData)
        dmTHADOData->CloseDatabase();
}

void DisconnectAppDatabase()
{
    CloseAppDatabase();
}

bool AppDatabaseIsNew()
{
    return dmTHADOData && dmTHADOData->NewDatabase();
}

QString AppDatabaseName()
{
    // Without the module the name is an empty string, not an error.
    return dmTHADOData ? dmTHADOData->DatabaseName() : QString();
}

void FlushAppTables()
{
    if (dmTHMain)
        dmTHMain->FlushTables();
    if (dmObjective)
        dmObjective->FlushTables();
}

TRecordset *AppUserTable()
{
    // The pointer refers to a member of dmUser, so it must not be kept beyond that module's life.
    return dmUser ? &dmUser->dsADOUser : nullptr;
}

void SetAppUsersActive(bool active)
{
    if (dmUser)
        dmUser->SetActive(active);
}

TovDataset *AppBankTable()
{
    return dmTHData ? dmTHData->dsBank.get() : nullptr;
}
