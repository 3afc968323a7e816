#include "shell/BaseDialogForm.h"

#include "shell/FormSettings.h"

TfrmBaseDialog::TfrmBaseDialog(QWidget *owner) : TfrmBase(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

QString TfrmBaseDialog::FormSettingsKey() const
{
    const QString className = QString::fromLatin1(metaObject()->className());
    const QString key = GetFormKey();
    return key == className ? key : className + QLatin1Char('_') + key;
}

bool TfrmBaseDialog::HasFormSettings() const
{
    const TFormSettingsList *list = FormSettingsList();
    return list && list->Find(FormSettingsKey());
}

void TfrmBaseDialog::LoadFormSettings()
{
    if (TFormSettingsList *list = FormSettingsList(); list && isWindow())
        list->LoadForm(FormSettingsKey(), *this);
}

void TfrmBaseDialog::SaveFormSettings()
{
    if (TFormSettingsList *list = FormSettingsList())
        list->SaveForm(FormSettingsKey(), *this);
}

void TfrmBaseDialog::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        // A window made to open maximised (the viewers and previews) does so every time; the saved bounds are
        // what it returns to.
        const bool maximised = windowState().testFlag(Qt::WindowMaximized);
        LoadFormSettings();
        if (maximised)
            setWindowState(windowState() | Qt::WindowMaximized);
    } else if (!visible && isVisible())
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
