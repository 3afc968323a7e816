/*
 * Checks the old password when the focus reaches one of the new-password edits and again on OK,
 * then checks the new pair and leaves the result in fNewPassword. SetPassword and SetExpired
 * belong before the dialog is shown, since showing decides whether the old row appears and fills
 * it. The OK button and Enter in the last edit both go through actOK. fClosing and fInOldCheck
 * keep focus changes that the dialog itself causes from starting another check.
 */
#include "shell/Password.h"
#include "data/Passwords.h"
#include "shell/FormBuilder.h"
#include "shell/UIHelpers.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPassword::TfrmPassword(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName("frmPassword");
    setWindowTitle("Password");
    auto *layout = new QVBoxLayout(this);
    lblExpired = build.Label("lblExpired", "Your old password has now expired. Please enter a new one.");
    lblExpired->setWordWrap(true);
    layout->addWidget(lblExpired);
    auto *grid = new QGridLayout;
    const TFormBuilder b(this);
    edtOldPassword = b.Edit("edtOldPassword", MaxPasswordLength);
    edtNewPassword = b.Edit("edtNewPassword", MaxPasswordLength);
    edtConfirmPassword = b.Edit("edtConfirmPassword", MaxPasswordLength);
    for (QLineEdit *edit : {edtOldPassword, edtNewPassword, edtConfirmPassword})
        edit->setEchoMode(QLineEdit::Password);
    lblOldPassword = b.AddRow(grid, 0, "Old Password", edtOldPassword);
    b.AddRow(grid, 1, "New Password", edtNewPassword);
    b.AddRow(grid, 2, "Confirm New Password", edtConfirmPassword);
    layout->addLayout(grid);
    layout->addWidget(build.Label(QString(), "Note - Passwords are case sensitive."));
    actOK = new QAction("&OK", this);
    actOK->setObjectName("actOK");
    b.AddOkCancelRow(layout, "&OK", "&Cancel", btnOK, btnCancel);
    // Enter in the confirm edit presses OK itself; as the default button OK would be pressed twice.
    btnOK->setDefault(false);

    connect(actOK, &QAction::triggered, this, &TfrmPassword::actOKExecute);
    connect(actOK, &QAction::changed, this, [this] { btnOK->setEnabled(actOK->isEnabled()); });
    connect(btnOK, &QPushButton::clicked, actOK, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        fClosing = true;
        done(mrCancel);
    });
    connect(edtNewPassword, &QLineEdit::textChanged, this, &TfrmPassword::UpdateOK);
    connect(edtConfirmPassword, &QLineEdit::textChanged, this, &TfrmPassword::UpdateOK);
    connect(edtConfirmPassword, &QLineEdit::returnPressed, this, [this] {
        if (!edtConfirmPassword->text().isEmpty() && actOK->isEnabled())
            actOK->trigger();
    });
    // Focus entering a new-password edit stands for leaving the old one, so going from the old
    // edit straight to Cancel asks nothing.
    edtNewPassword->installEventFilter(this);
    edtConfirmPassword->installEventFilter(this);
    UpdateOK();
}

void TfrmPassword::SetExpired(bool expired, const QString &typedPassword)
{
    fExpired = expired;
    fTypedPassword = typedPassword;
}

// Only an expired password gives "CHANGE"; a voluntary change of an existing one gives "NEW" as
// well.
QString TfrmPassword::GetFormKey() const
{
    return fExpired ? QStringLiteral("CHANGE") : QStringLiteral("NEW");
}

// False for a forced change and for an empty stored password; CheckOldPassword then passes without
// verifying anything.
bool TfrmPassword::OldRowVisible() const
{
    return !fExpired && !fPassword.isEmpty();
}

void TfrmPassword::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    const bool old = OldRowVisible();
    lblOldPassword->setVisible(old);
    edtOldPassword->setVisible(old);
    // Though hidden, this edit is what actOKExecute hands to CheckNewPassword as the old password.
    if (fExpired)
        edtOldPassword->setText(fTypedPassword);
    lblExpired->setVisible(fExpired);
    (old ? edtOldPassword : edtNewPassword)->setFocus();
}

bool TfrmPassword::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == edtNewPassword || watched == edtConfirmPassword))
        CheckOldPassword();
    return TfrmBaseDialog::eventFilter(watched, event);
}

bool TfrmPassword::CheckOldPassword()
{
    // Focus moves about while the dialog closes; that is no leaving of the edit by the user.
    if (!OldRowVisible() || fInOldCheck || fClosing || !isVisible() ||
        VerifyPassword(fPassword, edtOldPassword->text()))
        return true;
    // Focus may return to a new-password edit as the message closes, which calls this method
    // again; the flag makes that inner call return true instead of asking twice.
    fInOldCheck = true;
    const int answer = MessageDlg("Invalid Password.", mtError, 0, mbRetry | mbCancel);
    fInOldCheck = false;
    if (answer == mrRetry) {
        edtOldPassword->setFocus();
    } else {
        fClosing = true;
        done(mrCancel);
    }
    return false;
}

void TfrmPassword::UpdateOK()
{
    // Each edit must be acceptable by itself; the two are not looked at together until OK.
    actOK->setEnabled(IsAcceptablePasswordText(edtNewPassword->text()) &&
                      IsAcceptablePasswordText(edtConfirmPassword->text()));
    btnOK->setEnabled(actOK->isEnabled());
}

void TfrmPassword::actOKExecute()
{
    // The old password must be right before anything is set, whichever way OK was reached.
    if (!CheckOldPassword())
        return;
    const TNewPasswordCheck check =
        CheckNewPassword(edtNewPassword->text(), edtConfirmPassword->text(), edtOldPassword->text());
    if (check == TNewPasswordCheck::Ok) {
        // Stored before done(), so that the caller finds it as soon as the dialog has ended.
        fNewPassword = edtNewPassword->text();
        fClosing = true;
        done(mrOK);
        return;
    }
    if (MessageDlg(NewPasswordMessage(check), mtError, 0, mbRetry | mbCancel) == mrRetry) {
        // Retry empties only the new pair. The old password stays as verified, so the check
        // started by the focus change below passes quietly.
        edtNewPassword->clear();
        edtConfirmPassword->clear();
        edtNewPassword->setFocus();
    } else {
        // Cancel after a refused password leaves NewPassword() empty.
        fNewPassword.clear();
        fClosing = true;
        done(mrCancel);
    }
}
