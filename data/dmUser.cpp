/*
 * Sets up the recordsets over the admin and login tables and opens, closes or rebinds them
 * together. SetConnection belongs before SetActive, since a rebind closes a recordset and does not
 * reopen it.
 */
#include "data/dmUser.h"

TdmUser *dmUser = nullptr;

TdmUser::TdmUser()
{
    dmUser = this;
    dsADOLogin.SetCommandText("login");
    dsADOUser.SetCommandType(cmdText);
    dsADOUser.SetCommandText("select * from [admin] order by [username]");
    dsADOUser.SetUpdateTable("admin");
}

TdmUser::~TdmUser()
{
    if (dmUser == this)
        dmUser = nullptr;
}

void TdmUser::SetActive(bool active)
{
    if (active) {
        dsADOUser.Open();
        dsADOLogin.Open();
    } else {
        dsADOUser.Close();
        dsADOLogin.Close();
    }
}

void TdmUser::SetConnection(const QString &connectionName)
{
    fConnection = connectionName;
    // Compared in the stored form, so passing "dbADOMain" to a recordset with an empty name leaves
    // it open.
    const QString name = connectionName == "dbADOMain" ? QString() : connectionName;
    for (TRecordset *ds : {&dsADOLogin, &dsADOUser}) {
        if (ds->ConnectionName() != name) {
            ds->Close();
            ds->SetConnectionName(name);
        }
    }
}
