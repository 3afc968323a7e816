#pragma once
// The bank details dialog: creates a bank or shows and edits one's name, internal name, description, default
// question style, numbering, default numbers of items and options and default scores. It fills the bank it is
// given on OK; the caller writes it.
#include "bankui/BankEditLogic.h"
#include "shell/BaseDialogForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TBank;
class TovDataset;
class TUser;

// OK of the two bank dialogs: an internal name that is empty, or that a listed bank has, is refused (Retry keeps
// the dialog open on the internal name, Cancel closes it with Cancel). True when the name may be taken.
bool AcceptInternalName(TfrmBase &dialog, TovDataset *bankTable, const QString &fileName, QLineEdit *edit);

class TfrmBankEdit : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmBankEdit(QWidget *owner = nullptr);

    TBank *Bank() const { return fBank; }
    void SetBank(TBank *bank) { fBank = bank; }
    void SetBankTable(TovDataset *table) { fBankTable = table; }
    void SetCurrentUser(TUser *user) { fCurrentUser = user; }
    bool NewBank() const { return fNewBank; }
    void SetNewBank(bool value) { fNewBank = value; }

    QWidget *pnlMain = nullptr;
    QLineEdit *edtBankName = nullptr;
    QLineEdit *edtFileName = nullptr;
    QPlainTextEdit *memDescription = nullptr;
    QComboBox *cbxQnStyle = nullptr;
    QComboBox *cbxQnNumbering = nullptr;
    QLineEdit *edtQnSeparator = nullptr;
    QComboBox *cbxItemNumbering = nullptr;
    QLineEdit *edtItemSeparator = nullptr;
    QSpinBox *speNoItems = nullptr;
    QSpinBox *speNoOptions = nullptr;
    QLineEdit *edtCorrect = nullptr;
    QLineEdit *edtIncorrect = nullptr;
    QLineEdit *edtVoid = nullptr;
    QPushButton *btnBorders = nullptr;
    QLabel *lblQnStyle = nullptr, *lblQnNumbering = nullptr, *lblItemNumbering = nullptr;
    QLabel *lblItemSeparator = nullptr, *lblNoItems = nullptr, *lblNoOptions = nullptr;
    QLabel *lblCorrect = nullptr, *lblIncorrect = nullptr, *lblVoid = nullptr;
    QLabel *lblHistory = nullptr, *lblChanged = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnHelp = nullptr;

    // The style of the selected list entry.
    TQuestionStyle SelectedStyle() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void LayoutForStyle();
    void btnOKClick();
    void ShowScores();

    TBank *fBank = nullptr;
    TovDataset *fBankTable = nullptr;
    TUser *fCurrentUser = nullptr;
    bool fNewBank = false;
    bool fFilling = false;
};
