#include "shell/BaseDialogForm.h"

#include "shell/FormSettings.h"

TfrmBaseDialog::TfrmBaseDialog(QWidget *owner) : TfrmBase(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

bool TfrmBaseDialog::HasFormSettings() const
{
    const TFormSettingsList *list = FormSettingsList();
    return list && list->Find(GetFormKey());
}

void TfrmBaseDialog::LoadFormSettings()
{
    if (TFormSettingsList *list = FormSettingsList(); list && isWindow())
        list->LoadForm(GetFormKey(), *this);
}

void TfrmBaseDialog::SaveFormSettings()
{
    if (TFormSettingsList *list = FormSettingsList())
        list->SaveForm(GetFormKey(), *this);
}

void TfrmBaseDialog::setVisible(bool visible)
{
    if (visible && !isVisible())
        LoadFormSettings();
    else if (!visible && isVisible())
        SaveFormSettings();
    TfrmBase::setVisible(visible);
}

bool TfrmBaseDialog::CloseQuery()
{
    if (!TfrmBase::CloseQuery())
        return false;
    if (!fAskBeforeClose || FormReadOnly() || ModalResult() == mrOK)
        return true;
    return MessageDlg(QStringLiteral("Do you want to close without saving changes ?"), mtConfirmation, 0,
                      TMsgDlgButtons(mbYes) | mbNo) == mrYes;
}

TfrmBaseSizeableDialog::TfrmBaseSizeableDialog(QWidget *owner) : TfrmBaseDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
}
