/*
 * Registers the data holder in a global pointer while it lives, and gives the mark sheets the
 * program's main connection with or without it.
 */
#include "osce/OSCEData.h"

#include "data/dmTHADOData.h"

TdmOSCEData *dmOSCEData = nullptr;

TdmOSCEData::TdmOSCEData()
{
    dmOSCEData = this;
    dsADOSheets.SetCommandText(QStringLiteral("sheets"));
}

TdmOSCEData::~TdmOSCEData()
{
    dsADOSheets.Close();
    // Only the holder still registered clears the pointer, so one created later stays reachable.
    if (dmOSCEData == this)
        dmOSCEData = nullptr;
}

QSqlDatabase TdmOSCEData::dbOSCEMain() const
{
    return MainConnection();
}

QSqlDatabase OSCEConnection()
{
    return dmOSCEData ? dmOSCEData->dbOSCEMain() : MainConnection();
}
