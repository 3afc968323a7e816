/*
 * Edits one account in a dialog, working on a TUser that the caller owns. Prepare copies the
 * account into the controls at the first show, so the setters have to be called before that, and
 * btnOKClick copies the controls back. The password and the expiry date are the exception: they go
 * into the object while the dialog is still open, so after Cancel the caller must not save it.
 * OnAccept gives the caller the last word before the dialog closes with mrOK.
 */
#include "shell/UserEditor.h"
#include "data/User.h"
#include "shell/FormBuilder.h"
#include "shell/Password.h"
#include "shell/UIHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{
// The order of verbs and groups fixes the indexes of chkRights, and the tables in ShowRights and
// btnOKClick must follow it. Index [0][0] gives the object name chkBankCreate and the caption
// "Create Bank".
const char *const kVerbs[] = {"Create", "View", "Modify", "Delete"};
const char *const kGroups[] = {"Bank", "Exam", "Question"};
} // namespace

TfrmUserEdit::TfrmUserEdit(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName("frmUserEdit");
    setWindowTitle("User Properties");
    auto *layout = new QVBoxLayout(this);
    auto *names = new QGridLayout;
    edtUserName = build.Edit("edtUserName");
    edtUserName->setMaxLength(50);
    edtLoginName = build.Edit("edtLoginName");
    edtLoginName->setMaxLength(MaxLoginNameLength);
    btnPassword = build.Button("btnPassword", "&Password", TFormBuilder::adOnFocus);
    names->addWidget(build.Label(QString(), "User Name"), 0, 0);
    names->addWidget(edtUserName, 0, 1);
    names->addWidget(build.Label(QString(), "Login Name"), 1, 0);
    names->addWidget(edtLoginName, 1, 1);
    names->addWidget(btnPassword, 1, 2);
    layout->addLayout(names);

    pnlSecurity = build.Make<QWidget>("pnlSecurity");
    auto *security = new QGridLayout(pnlSecurity);
    cbxLevel = TFormBuilder(pnlSecurity).Combo("cbxLevel");
    // The list index serves as the level number in Prepare, LevelChanged and btnOKClick, so the
    // items have to stay in numeric order from ulNone on.
    for (int level = ulNone; level <= ulAdministrator; ++level)
        cbxLevel->addItem(UserLevelName(TUserLevel(level)));
    security->addWidget(TFormBuilder(pnlSecurity).Label(QString(), "Security Level"), 0, 0);
    security->addWidget(cbxLevel, 0, 1);
    // Pointers to the three members, so that one loop can create the boxes and store them.
    QGroupBox **boxes[] = {&gbxBank, &gbxExam, &gbxQuestion};
    for (int g = 0; g < 3; ++g) {
        auto *box = TFormBuilder(pnlSecurity).Group(QStringLiteral("gbx%1").arg(kGroups[g]), QString());
        auto *boxLayout = new QVBoxLayout(box);
        for (int v = 0; v < 4; ++v) {
            chkRights[g][v] = TFormBuilder(box).Check(QStringLiteral("chk%1%2").arg(kGroups[g], kVerbs[v]), QString());
            boxLayout->addWidget(chkRights[g][v]);
        }
        *boxes[g] = box;
        security->addWidget(box, 1, g);
    }
    chkUser = TFormBuilder(pnlSecurity).Check("chkUser", "Can Edit User Details");
    chkBackup = TFormBuilder(pnlSecurity).Check("chkBackup", "Can Back Up Database");
    security->addWidget(chkUser, 2, 0, 1, 2);
    security->addWidget(chkBackup, 3, 0, 1, 2);
    chkPassword = TFormBuilder(pnlSecurity).Check("chkPassword", "New password required every");
    speDays = TFormBuilder(pnlSecurity).Make<QSpinBox>("speDays");
    // Zero has to be in the range, because PasswordCheckChanged sets it when expiry is switched
    // off.
    speDays->setRange(0, 360);
    auto *days = new QHBoxLayout;
    days->addWidget(chkPassword);
    days->addWidget(speDays);
    days->addWidget(TFormBuilder(pnlSecurity).Label(QString(), "days"));
    security->addLayout(days, 4, 0, 1, 3);
    lblExpires = TFormBuilder(pnlSecurity).Label("lblExpires");
    security->addWidget(lblExpires, 5, 0, 1, 3);
    layout->addWidget(pnlSecurity);

    AddOkCancelRow(layout, this, "OK", "Cancel", btnOK, btnCancel);

    connect(btnOK, &QPushButton::clicked, this, &TfrmUserEdit::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnPassword, &QPushButton::clicked, this, &TfrmUserEdit::btnPasswordClick);
    connect(edtUserName, &QLineEdit::textChanged, this, &TfrmUserEdit::UpdateOK);
    connect(edtLoginName, &QLineEdit::textChanged, this, &TfrmUserEdit::UpdateOK);
    connect(chkPassword, &QCheckBox::toggled, this, &TfrmUserEdit::PasswordCheckChanged);
    connect(speDays, &QSpinBox::valueChanged, this, &TfrmUserEdit::DaysChanged);
    // The boxes were made without captions, so this must come after the loop that creates them.
    SetLabels("Bank", "Exam", "Question");
}

// The label "Exam" gives the box title "Exams" and captions from "Create Exam" to "Delete Exam".
void TfrmUserEdit::SetLabels(const QString &bank, const QString &exam, const QString &question)
{
    fBankLabel = bank;
    fExamLabel = exam;
    fQuestionLabel = question;
    const QString labels[] = {bank, exam, question};
    QGroupBox *boxes[] = {gbxBank, gbxExam, gbxQuestion};
    for (int g = 0; g < 3; ++g) {
        // The literal "s", as the captions always had it.
        boxes[g]->setTitle(labels[g] + "s");
        for (int v = 0; v < 4; ++v)
            chkRights[g][v]->setText(QString::fromLatin1(kVerbs[v]) + " " + labels[g]);
    }
}

QString TfrmUserEdit::GetFormKey() const
{
    return fNewUser ? QStringLiteral("NEW") : QStringLiteral("EDIT");
}

// Only the first show fills the controls. When the caller runs the same dialog again after a
// refused save, the user's entries are still there.
void TfrmUserEdit::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    if (!fPrepared)
        Prepare();
}

// Changes the check boxes alone; the privileges of the account stay as they are until OK.
void TfrmUserEdit::ShowRights(const TUserPrivs &p)
{
    const bool rights[3][4] = {{p.CanCreateBank, p.CanViewBank, p.CanModifyBank, p.CanDeleteBank},
                               {p.CanCreateExam, p.CanViewExam, p.CanModifyExam, p.CanDeleteExam},
                               {p.CanCreateQn, p.CanViewQn, p.CanModifyQn, p.CanDeleteQn}};
    for (int g = 0; g < 3; ++g)
        for (int v = 0; v < 4; ++v)
            chkRights[g][v]->setChecked(rights[g][v]);
    chkUser->setChecked(p.CanEditUser);
    chkBackup->setChecked(p.CanBackup);
}

void TfrmUserEdit::Prepare()
{
    fPrepared = true;
    if (!fUser)
        return;
    edtUserName->setText(fUser->Description());
    edtLoginName->setText(fUser->UserName());
    cbxLevel->setCurrentIndex(int(fUser->UserLevel()));
    // The day the present password period began, to which DaysChanged adds the chosen days. An
    // expiry on 30 June with a cycle of 30 gives 31 May, and raising the cycle to 45 then gives 15
    // July. It must be worked out before the check box is set, since that signal leads to
    // DaysChanged, which overwrites the expiry date.
    fOldExpDate = fUser->ExpiryCycle() != 0 ? fUser->ExpiryDate() - fUser->ExpiryCycle() : Date();
    const int cycle = fUser->ExpiryCycle();
    chkPassword->setChecked(cycle != 0);
    // Called directly as well, because setChecked sends no signal when the box already has that
    // state, as with a cycle of 0.
    PasswordCheckChanged();
    ShowRights(fNewUser ? DefaultUserPrivs(fUser->UserLevel()) : fUser->Privileges());
    // The master account keeps its level and rights whoever edits it, but its password expiry can
    // still be changed. For other accounts the whole panel depends on the current user's right to
    // edit users; without it just the names and the password remain open.
    if (fUser->MasterRec()) {
        for (QWidget *w :
             {static_cast<QWidget *>(gbxBank), static_cast<QWidget *>(gbxExam), static_cast<QWidget *>(gbxQuestion),
              static_cast<QWidget *>(cbxLevel), static_cast<QWidget *>(chkUser), static_cast<QWidget *>(chkBackup)})
            w->setEnabled(false);
    } else {
        pnlSecurity->setEnabled(fCurrentUser && fCurrentUser->Privileges().CanEditUser);
    }
    // A hidden box still takes part: its rights were loaded above and are written back on OK.
    gbxBank->setVisible(fUserEditOptions & ueBank);
    gbxExam->setVisible(fUserEditOptions & ueExam);
    gbxQuestion->setVisible(fUserEditOptions & ueQuestion);
    // Connected last, so that setting the index above does not count as a change of level made by
    // the user.
    connect(cbxLevel, &QComboBox::currentIndexChanged, this, &TfrmUserEdit::LevelChanged);
    UpdateOK();
}

// Choosing a level replaces the ticks made by hand with the defaults of that level.
void TfrmUserEdit::LevelChanged()
{
    ShowRights(DefaultUserPrivs(UserLevelFromNumber(cbxLevel->currentIndex())));
}

// Switching expiry on brings back the account's own cycle, or 30 days if it has none. DaysChanged
// is called directly because setValue sends no signal for an unchanged value, and the label has to
// be shown or hidden even then.
void TfrmUserEdit::PasswordCheckChanged()
{
    const bool on = chkPassword->isChecked();
    speDays->setEnabled(on);
    if (on)
        speDays->setValue(fUser && fUser->ExpiryCycle() != 0 ? fUser->ExpiryCycle() : 30);
    else
        speDays->setValue(0);
    DaysChanged();
}

// Writes the date into the account at once, not on OK, so that the label can be formatted from it.
void TfrmUserEdit::DaysChanged()
{
    if (!fUser)
        return;
    fUser->SetExpiryDate(fOldExpDate + speDays->value());
    lblExpires->setVisible(chkPassword->isChecked());
    lblExpires->setText(
        QStringLiteral("Your password expires on %1.").arg(FormatDateTime("d mmmm yyyy", fUser->ExpiryDate())));
}

// Run by changes to the two names. Setting a password sends no such signal, so btnPasswordClick
// calls this itself.
void TfrmUserEdit::UpdateOK()
{
    btnOK->setEnabled(!edtUserName->text().isEmpty() && !edtLoginName->text().isEmpty() && fUser &&
                      fUser->HasPassword());
}

void TfrmUserEdit::btnPasswordClick()
{
    if (!fUser)
        return;
    TfrmPassword dialog(this);
    // Only an administrator sets a password without knowing the old one.
    dialog.SetPassword(fCurrentUser && fCurrentUser->IsAdmin() ? QString() : fUser->StoredPassword());
    if (DialogService().ExecDialog(dialog) == mrOK) {
        fUser->SetPassword(dialog.NewPassword());
        if (chkPassword->isChecked()) {
            // A new password starts its period today: set on 1 March with 30 days, it expires on
            // 31 March.
            fOldExpDate = Date();
            DaysChanged();
            MessageDlg(QStringLiteral("Your new password expires on %1.")
                           .arg(FormatDateTime("d mmmm yyyy", fUser->ExpiryDate())),
                       mtInformation, 0, mbOK);
        }
    }
    UpdateOK();
}

void TfrmUserEdit::btnOKClick()
{
    if (!fUser)
        return;
    // The button is disabled without a password, but this public slot can also be called directly.
    // Retry keeps the dialog open; any other answer cancels it.
    if (!fUser->HasPassword()) {
        if (MessageDlg("No password has been entered.", mtError, 0, mbRetry | mbCancel) != mrRetry)
            done(mrCancel);
        return;
    }
    fUser->SetDescription(edtUserName->text());
    fUser->SetUserName(edtLoginName->text());
    fUser->SetUserLevel(UserLevelFromNumber(cbxLevel->currentIndex()));
    if (chkPassword->isChecked()) {
        fUser->SetExpiryCycle(speDays->value());
        fUser->SetExpiryDate(fOldExpDate + speDays->value());
    } else {
        // A cycle of 0 means no expiry; Prepare reads it back as an unticked box.
        fUser->SetExpiryCycle(0);
        fUser->SetExpiryDate(0);
    }
    // A reference, so the pointers below write into the account's own privileges and not into a
    // copy.
    TUserPrivs &p = fUser->Privileges();
    bool *rights[3][4] = {{&p.CanCreateBank, &p.CanViewBank, &p.CanModifyBank, &p.CanDeleteBank},
                          {&p.CanCreateExam, &p.CanViewExam, &p.CanModifyExam, &p.CanDeleteExam},
                          {&p.CanCreateQn, &p.CanViewQn, &p.CanModifyQn, &p.CanDeleteQn}};
    for (int g = 0; g < 3; ++g)
        for (int v = 0; v < 4; ++v)
            *rights[g][v] = chkRights[g][v]->isChecked();
    p.CanEditUser = chkUser->isChecked();
    p.CanBackup = chkBackup->isChecked();
    // Asked after the account has been filled, since the caller judges the new values. A refusal
    // leaves them in the object, and the next OK writes them again.
    if (OnAccept && !OnAccept(*fUser))
        return;
    done(mrOK);
}
