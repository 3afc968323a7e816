#pragma once
// The clinical data of the mark sheets: the connection their sheet and client definitions are stored through,
// and the dataset of the sheet rows. Both are the program's own database, so the sheets live beside the banks
// and are there whenever the program has a database open. One holder lives from start-up to shut-down.
#include "data/Recordset.h"

#include <QSqlDatabase>

class TdmOSCEData
{
public:
    TdmOSCEData();
    ~TdmOSCEData();
    TdmOSCEData(const TdmOSCEData &) = delete;
    TdmOSCEData &operator=(const TdmOSCEData &) = delete;

    // The program's connection as it is when asked: closed (invalid) while no database is open.
    QSqlDatabase dbOSCEMain() const;
    // The rows of table sheets on that connection; closed until a caller opens it.
    TRecordset dsADOSheets;
};

extern TdmOSCEData *dmOSCEData;

// The holder's connection; without a holder the program's connection all the same.
QSqlDatabase OSCEConnection();
