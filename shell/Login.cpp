/*
 * Runs the log-on dialog and hands the verified account to the caller. ShowLoginDialog passes in
 * the user, table and read-only flag, then executes the form. The first showEvent opens the table
 * and may start an automatic log-on, which goes through the same btnOKClick as a typed one. That
 * handler checks the account in a local candidate, has ChangeExpiredPassword replace an expired
 * password, and copies the candidate to the caller's user only at the end.
 */
#include "shell/Login.h"
#include "data/AutoLogin.h"
#include "data/Defaults.h"
#include "data/SqlUtils.h"
#include "data/User.h"
#include "shell/FormBuilder.h"
#include "shell/Password.h"
#include "shell/UIHelpers.h"
#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// One static object serves all log-on dialogs, so its state outlives a dialog that is closed and
// opened again.
TLogonThrottle &LoginThrottle()
{
    // The wait keeps the window responsive while it runs.
    static TLogonThrottle throttle([](std::chrono::milliseconds ms) {
        // Timers and repaints go on in this nested loop while keys and clicks are held back, so a
        // second press of OK cannot start another attempt during the wait.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    });
    return throttle;
}

TfrmLogin::TfrmLogin(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName("frmLogin");
    setWindowTitle("Please Log On");
    auto *layout = new QVBoxLayout(this);
    lblDatabase = build.Label("lblDatabase");
    lblDatabase->setWordWrap(true);
    layout->addWidget(lblDatabase);
    auto *grid = new QGridLayout;
    edtName = build.Edit("edtName");
    edtName->setMaxLength(MaxLoginNameLength);
    edtPassword = build.Edit("edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setMaxLength(MaxPasswordLength);
    grid->addWidget(build.Label(QString(), "Login Name"), 0, 0);
    grid->addWidget(edtName, 0, 1);
    grid->addWidget(build.Label(QString(), "Password"), 1, 0);
    grid->addWidget(edtPassword, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(build.Label(QString(), "Note - Passwords are case sensitive."));
    AddOkCancelRow(layout, this, "&OK", "&Cancel", btnOK, btnCancel);
    // Enter in the edits is one log-on attempt, and only with a password typed: OK must not also be the
    // default button, or the dialog would press it a second time for the same key.
    btnOK->setDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmLogin::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Both edits share the handler, so Enter in the name field with no password typed does
    // nothing.
    for (QLineEdit *edit : {edtName, edtPassword})
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            if (!edtPassword->text().isEmpty())
                btnOK->click();
        });
}

void TfrmLogin::SetUserTable(TRecordset *table)
{
    // The names shown in the caption are read here, so the table needs its connection by now. A
    // null table leaves them as they were.
    fUserTable = table;
    if (table) {
        const QSqlDatabase db = table->Connection();
        fDatabaseName = GetSQLDatabaseName(db);
        fServerName = GetSQLServerName(db);
    }
}

void TfrmLogin::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // Qt can send a show event again, for instance after the dialog was hidden; the set-up and the
    // automatic log-on must run only once.
    if (fShownOnce)
        return;
    fShownOnce = true;
    if (!QApplication::applicationDisplayName().isEmpty())
        setWindowTitle(QApplication::applicationDisplayName());
    lblDatabase->setText(fServerName.isEmpty() ? "Log on to " + fDatabaseName + " database"
                                               : "Log on to " + fDatabaseName + " database on " + fServerName);
    try {
        if (fUserTable && !fUserTable->Active())
            fUserTable->Open();
    } catch (const std::exception &) {
        MessageDlg("Cannot open user table 'admin.db'.", mtError, 0, mbOK);
        // Closing waits for the event loop because the dialog is still in the middle of being
        // shown.
        QTimer::singleShot(0, this, [this] { done(mrCancel); });
        return;
    }
    // With a name already known the focus goes to the password, otherwise to the name.
    if (fUser)
        edtName->setText(fUser->UserName());
    (edtName->text().isEmpty() ? edtName : edtPassword)->setFocus();
    // Deferred for the same reason, so the dialog is on screen before an attempt can end it or
    // raise a message.
    if (fCanAutoLogin)
        QTimer::singleShot(0, this, &TfrmLogin::AutoLogin);
}

void TfrmLogin::AutoLogin()
{
    TAutoLogin login;
    if (!ReadAutoLogin(login))
        return;
    edtName->setText(login.User);
    edtPassword->setText(login.Password);
    // Pressing OK in code sends stored credentials through the same throttle, password and expiry
    // checks as typed ones.
    btnOK->click();
}

// True means the new password is saved and the table closed. On false the dialog has already been
// ended with mrCancel, so the caller has only to return.
bool TfrmLogin::ChangeExpiredPassword(TUser &user, const QString &typed)
{
    TfrmPassword dialog(this);
    dialog.SetPassword(user.StoredPassword());
    dialog.SetExpired(true, typed);
    if (DialogService().ExecDialog(dialog) != mrOK) {
        done(mrCancel);
        return false;
    }
    try {
        user.SetPassword(dialog.NewPassword());
        // The new period is counted from today, not from the date that has passed.
        user.SetExpiryDate(PasswordExpiryDate(Date(), user.ExpiryCycle()));
        // Set before the save, so that the log-on mark, password and expiry date go into the
        // record in one edit.
        user.SetLogin(true);
        fUserTable->Edit();
        user.SaveToFile(fUserTable, &user);
        fUserTable->Close();
    } catch (const std::exception &e) {
        done(mrCancel);
        ShowErrorDialog("User details has recently been changed or there is a problem with database connection, "
                        "please try again later. (" +
                            QString::fromUtf8(e.what()) + ")",
                        nullptr, 0);
        return false;
    }
    MessageDlg(QStringLiteral("Your new password expires on %1.").arg(FormatDateTime("d mmmm yyyy", user.ExpiryDate())),
               mtInformation, 0, mbOK);
    return true;
}

void TfrmLogin::btnOKClick()
{
    if (!fUserTable || !fUser)
        return;
    // The wait comes before the table is touched, so it holds back attempts with unknown names as
    // well.
    LoginThrottle().WaitBeforeTry();
    if (!fUserTable->Active())
        fUserTable->Open();
    // The account is read into a user of its own, so that a failed attempt leaves nothing in the caller's.
    TUser candidate;
    const QString name = edtName->text();
    // Trimming serves only this test; the look-up below uses the name exactly as typed.
    if (name.trimmed().isEmpty()) {
        MessageDlg(QStringLiteral("Please type your Login Name."), mtError, 0, mbOK);
        edtName->setFocus();
        return;
    }
    if (!candidate.FindUser(fUserTable, name)) {
        // Retry clears the name but keeps the typed password; any other answer ends the dialog.
        if (MessageDlg(QStringLiteral("User %1 not found.").arg(name), mtError, 0, mbRetry | mbCancel) == mrRetry) {
            edtName->clear();
            edtName->setFocus();
        } else {
            done(mrCancel);
        }
        return;
    }
    candidate.LoadFromFile(fUserTable);
    const QString typed = edtPassword->text();
    if (!candidate.CheckPassword(typed)) {
        // The failure is counted and audited before the question, so the answer given there has no
        // influence on either.
        LoginThrottle().Failed();
        Defaults->Audit(QStringLiteral("Log on failed for %1.").arg(name), QString(), 0);
        if (MessageDlg("The password provided was incorrect.", mtError, 0, mbRetry | mbCancel) == mrRetry) {
            edtPassword->clear();
            edtPassword->setFocus();
        } else {
            done(mrCancel);
        }
        return;
    }
    // Reported before the expiry step: the password was right, even if the user then cancels
    // changing it.
    LoginThrottle().Succeeded();
    // A password still in the older scrambled form is replaced by its hash now that it is known.
    if (candidate.NeedsRehash())
        candidate.SetPassword(typed);
    // A read-only table could not store a new password, so expiry is not enforced for it. In that
    // case the log-on mark and any rehash stay in memory too.
    if (!fUserTableReadOnly && PasswordExpired(candidate.ExpiryCycle(), candidate.ExpiryDate(), Date())) {
        if (!ChangeExpiredPassword(candidate, typed))
            return;
    } else {
        candidate.SetLogin(true);
        if (!fUserTableReadOnly) {
            fUserTable->Edit();
            candidate.SaveToFile(fUserTable, &candidate);
        }
        fUserTable->Close();
    }
    // The first point at which the caller's user changes; the returns above leave it as it was.
    fUser->Assign(&candidate);
    fUser->SetUserTable(fUserTable);
    done(mrOK);
}

namespace
{
// Level and privileges are separate values, so both are brought down to ulNone.
void ClearRights(TUser &user)
{
    user.SetUserLevel(ulNone);
    user.SetPrivileges(DefaultUserPrivs(ulNone));
}
} // namespace

// Whenever this returns false for a user that was given, that user has been stripped of its
// rights, so old rights cannot outlast a refused log-on. A null user returns false at once, with
// no dialog.
bool ShowLoginDialog(TRecordset *userTable, TUser *user, bool requireAdministrator, bool readOnly)
{
    if (!user)
        return false;
    TfrmLogin dialog;
    // These are set before the dialog runs because its first showEvent already reads them.
    dialog.SetUser(user);
    dialog.SetUserTable(userTable);
    dialog.SetUserTableReadOnly(readOnly);
    if (DialogService().ExecDialog(dialog) != mrOK) {
        ClearRights(*user);
        return false;
    }
    if (requireAdministrator && !user->IsAdmin()) {
        TfrmBase::MessageDlg("The database needs to be updated and you don't have the appropriate privileges to "
                             "complete this task.\r\nPlease contact somebody in your organisation who has "
                             "administrator privileges for the software.",
                             mtWarning, QString(), &TfrmLogin::staticMetaObject, mbOK);
        // The log-on itself succeeded, so btnOKClick has already copied the account's rights into
        // the caller's user and they have to be taken away again.
        ClearRights(*user);
        return false;
    }
    return true;
}
