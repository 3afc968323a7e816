#pragma once
// A second workstation's session inside one test process.
#include "data/Defaults.h"
#include "data/dmTHADOData.h"

#include <QSqlDatabase>
#include <QString>
#include <utility>

// While it lives, the program works as another workstation's session would: its main connection is the given one
// (a second connection to the test's database), the settings are read and written through it, and its logged-on
// user is the given name. The test's own connection and user come back when it goes.
class TOtherSession
{
public:
    TOtherSession(QSqlDatabase connection, const QString &user)
        : fConnection(std::move(connection)), fUser(Defaults->CurrentUserName()),
          fAdministrator(Defaults->IsAdministrator()), fSettingsConnection(Defaults->ConnectionName())
    {
        Defaults->SetConnectionName(fConnection.connectionName());
        std::swap(dmTHADOData->dbADOMain, fConnection);
        Defaults->SetCurrentUser(user, fAdministrator);
    }
    ~TOtherSession()
    {
        std::swap(dmTHADOData->dbADOMain, fConnection);
        Defaults->SetCurrentUser(fUser, fAdministrator);
        Defaults->SetConnectionName(fSettingsConnection);
    }
    TOtherSession(const TOtherSession &) = delete;
    TOtherSession &operator=(const TOtherSession &) = delete;

private:
    QSqlDatabase fConnection;
    QString fUser;
    bool fAdministrator;
    QString fSettingsConnection;
};
