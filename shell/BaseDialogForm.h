#pragma once
// The base of the modal dialogs: bounds remembered per form key (taken when shown, stored when hidden) and an
// optional question before closing without OK.
#include "shell/BaseForm.h"

class TfrmBaseDialog : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBaseDialog(QWidget *owner = nullptr);

    bool AskBeforeClose() const { return fAskBeforeClose; }
    void SetAskBeforeClose(bool value) { fAskBeforeClose = value; }

    // The global list exists and holds an entry for this dialog's settings key.
    virtual bool HasFormSettings() const;
    // The key the dialog's bounds are kept under: the form key, prefixed by the class name where a dialog gives
    // itself a key of its own ("NEW", "CHANGE"), so that two dialogs with the same key keep their own sizes.
    QString FormSettingsKey() const;
    // Only for a form that is a window of its own (an embedded one keeps its place).
    virtual void LoadFormSettings();
    virtual void SaveFormSettings();

    void setVisible(bool visible) override;

protected:
    bool CloseQuery() override;

private:
    bool fAskBeforeClose = false;
};

class TfrmBaseSizeableDialog : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmBaseSizeableDialog(QWidget *owner = nullptr);
};
