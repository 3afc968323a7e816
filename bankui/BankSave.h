#pragma once
// The save-as dialog of a bank: the name and internal name of a copy. On OK the bank it is given takes them;
// the caller writes the copy.
#include "shell/BaseDialogForm.h"

class QLineEdit;
class TBank;
class TfraButtons;
class TovDataset;
class TUser;

class TfrmBankSave : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmBankSave(QWidget *owner = nullptr);

    TBank *Bank() const { return fBank; }
    void SetBank(TBank *bank) { fBank = bank; }
    void SetBankTable(TovDataset *table) { fBankTable = table; }
    void SetCurrentUser(TUser *user) { fCurrentUser = user; }

    QLineEdit *edtBankName = nullptr;
    QLineEdit *edtFileName = nullptr;
    TfraButtons *fraButtons = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnOKClick();

    TBank *fBank = nullptr;
    TovDataset *fBankTable = nullptr;
    TUser *fCurrentUser = nullptr;
};
