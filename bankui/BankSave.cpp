/*
 * Takes the name and internal name for the copy of a bank and puts them into the TBank object the
 * dialog was given. The bank, its table and the user have to be set before the dialog is shown,
 * because showEvent fills the two edits from the bank. The OK handler then checks the internal
 * name, sets the bank's fields and closes the dialog.
 */
#include "bankui/BankSave.h"

#include "bankui/BankEdit.h"
#include "bankui/BankEditLogic.h"
#include "data/Defaults.h"
#include "data/User.h"
#include "model/Bank.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"
#include "util/DateTime.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmBankSave::TfrmBankSave(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmBankSave"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtBankName = build.Edit(QStringLiteral("edtBankName"));
    edtFileName = build.Edit(QStringLiteral("edtFileName"));
    edtFileName->setMaxLength(8);
    form->addRow(QStringLiteral("Name"), edtBankName);
    form->addRow(QStringLiteral("Internal Name"), edtFileName);
    layout->addLayout(form);
    fraButtons = new TfraButtons(this);
    layout->addWidget(fraButtons);
    // OK checks the internal name before the dialog closes.
    disconnect(fraButtons->btnOK, &QPushButton::clicked, fraButtons, nullptr);
    connect(fraButtons->btnOK, &QPushButton::clicked, this, &TfrmBankSave::btnOKClick);
    setMinimumWidth(380);
}

void TfrmBankSave::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Filling the edits again then would overwrite what the user has typed.
    if (event->spontaneous())
        return;
    setWindowTitle(QStringLiteral("Save ") + Defaults->BankLabel + QStringLiteral(" As ..."));
    if (fBank) {
        edtBankName->setText(fBank->Name());
        edtFileName->setText(fBank->FileName());
    }
}

void TfrmBankSave::btnOKClick()
{
    if (!fBank)
        return;
    // The copy's key follows the same rule as a new bank's: clean and upper case, never empty.
    const QString fileName = InternalBankName(edtFileName->text());
    // The check comes before the first setter, so a refused name leaves the dialog open and the
    // bank unchanged.
    if (!AcceptInternalName(*this, fBankTable, fileName, edtFileName))
        return;
    fBank->SetName(edtBankName->text().trimmed());
    fBank->SetFileName(fileName);
    if (fCurrentUser)
        fBank->SetChanger(fCurrentUser->Description());
    fBank->SetChangedDate(Date());
    done(mrOK);
}
