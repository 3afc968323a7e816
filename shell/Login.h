#pragma once
// The log-on dialog: finds the user by log-on name, checks the password, forces a new one when it has
// expired and stamps the log-on into table login. It can fill itself from the automatic log-on file.
#include "data/Passwords.h"
#include "data/Recordset.h"
#include "shell/BaseDialogForm.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TUser;

class TfrmLogin : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *owner = nullptr);

    TUser *User() const { return fUser; }
    void SetUser(TUser *user) { fUser = user; }
    TRecordset *UserTable() const { return fUserTable; }
    void SetUserTable(TRecordset *table);
    bool UserTableReadOnly() const { return fUserTableReadOnly; }
    void SetUserTableReadOnly(bool value) { fUserTableReadOnly = value; }
    bool CanAutoLogin() const { return fCanAutoLogin; }
    void SetCanAutoLogin(bool value) { fCanAutoLogin = value; }
    const QString &DatabaseName() const { return fDatabaseName; }
    const QString &ServerName() const { return fServerName; }

    QLabel *lblDatabase;
    QLineEdit *edtName;
    QLineEdit *edtPassword;
    QPushButton *btnOK;
    QPushButton *btnCancel;

public slots:
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void AutoLogin();
    bool ChangeExpiredPassword(TUser &user, const QString &typed);

    TUser *fUser = nullptr;
    TRecordset *fUserTable = nullptr;
    QString fDatabaseName;
    QString fServerName;
    bool fUserTableReadOnly = false;
    bool fCanAutoLogin = false;
    bool fShownOnce = false;
};

// Wrong passwords slow down the next try for the whole program, whichever dialog is open.
TLogonThrottle &LoginThrottle();

// Shows the log-on dialog for the user object over the user table. With requireAdministrator a user below the
// administrator level is refused with the documented warning. A log-on that is cancelled or refused leaves the
// user object without any rights.
bool ShowLoginDialog(TRecordset *userTable, TUser *user, bool requireAdministrator, bool readOnly);
