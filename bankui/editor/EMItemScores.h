#pragma once
// The scores of one extended-matching item: correct, incorrect and void (the bank's, and fixed, while the item
// accepts several correct options), pass mark, Ebel score and CCT score. The dialog works on its own copy of
// the item; the caller takes the copy back after OK.
#include "model/EMQuestion.h"
#include "shell/BaseDialogForm.h"

class QLabel;
class QLineEdit;
class TCustomBank;
class TfraButtons;

class TfrmEMItemScores : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmEMItemScores(QWidget *owner = nullptr);

    void SetBank(const TCustomBank *bank);
    // The working copy: assigned by the caller before showing, read back after OK.
    TEMItem &EMItem() { return fItem; }
    bool MultipleCorrect() const { return fMultipleCorrect; }
    void SetMultipleCorrect(bool v) { fMultipleCorrect = v; }

    QWidget *pnlScores = nullptr;
    QWidget *pnlRestScores = nullptr;
    QLineEdit *edtEMCorrect = nullptr, *edtEMIncorrect = nullptr, *edtEMVoid = nullptr;
    QLineEdit *edtEMPassMark = nullptr, *edtEMEbelScore = nullptr, *edtEMCCTScore = nullptr;
    QLabel *lblEMPassMark = nullptr, *lblEMEbelScore = nullptr, *lblEMCCTScore = nullptr;
    TfraButtons *fraButtons = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TQuestionBankDefaults fBank;
    TEMItem fItem;
    bool fMultipleCorrect = false;
};
