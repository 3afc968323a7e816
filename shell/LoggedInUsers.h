#pragma once
// The other connections to the database, listed before operations that should run alone.
#include "shell/BaseDialogForm.h"
#include <QSqlDatabase>
#include <QStringList>

class QListWidget;

class TfrmLoggedInUsers : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmLoggedInUsers(QWidget *owner = nullptr);
    // Fills the list with the other connections to the connection's database.
    void SetConnection(const QSqlDatabase &connection);
    QStringList Users() const;

    QListWidget *lbxUsers;
};

// True at once when nobody else is connected; otherwise lists them and asks whether to go on.
bool CheckLoggedInUsers(const QSqlDatabase &connection);
