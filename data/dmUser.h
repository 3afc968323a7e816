#pragma once
// The recordsets of the users window (table admin) and of table login.
#include "data/Recordset.h"

class TdmUser
{
public:
    TdmUser();
    ~TdmUser();
    TdmUser(const TdmUser &) = delete;
    TdmUser &operator=(const TdmUser &) = delete;

    TRecordset dsADOLogin;
    TRecordset dsADOUser;

    bool Active() const { return dsADOUser.Active(); }
    void SetActive(bool active);
    const QString &Connection() const { return fConnection; }
    // Re-binds (and so closes) every recordset bound to another connection.
    void SetConnection(const QString &connectionName);

private:
    QString fConnection;
};

extern TdmUser *dmUser;
