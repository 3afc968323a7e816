#pragma once
// Setting or changing a password under the system's rules. The current password is known only by its stored
// form, so the old password typed is checked against that.
#include "shell/BaseDialogForm.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmPassword : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmPassword(QWidget *owner = nullptr);

    // In: the stored form of the current password (empty for a first password, or when an administrator sets
    // another user's). Out (NewPassword): the password chosen, in clear, for the caller to store as a hash.
    void SetPassword(const QString &stored) { fPassword = stored; }
    const QString &NewPassword() const { return fNewPassword; }
    bool Expired() const { return fExpired; }
    // A forced change: the old row is hidden and silently holds the password just typed at log-on.
    void SetExpired(bool expired, const QString &typedPassword = QString());

    QString GetFormKey() const override;

    QLabel *lblExpired;
    QLabel *lblOldPassword;
    QLineEdit *edtOldPassword;
    QLineEdit *edtNewPassword;
    QLineEdit *edtConfirmPassword;
    QAction *actOK;
    QPushButton *btnOK;
    QPushButton *btnCancel;

public slots:
    void actOKExecute();
    // Leaving the old-password edit: a wrong old password asks Retry or Cancel. False when it was wrong.
    bool CheckOldPassword();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateOK();
    bool OldRowVisible() const;
    QString fPassword;
    QString fNewPassword;
    QString fTypedPassword;
    bool fExpired = false;
    bool fInOldCheck = false;
    bool fClosing = false;
};
