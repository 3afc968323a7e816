#pragma once
// Asks for a question number and checks that the question exists in the question table it is given.
#include "shell/BaseDialogForm.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TovDataset;

class TfrmFindQuestion : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmFindQuestion(QWidget *owner = nullptr);

    void SetQuestionTable(TovDataset *table) { fQuestionTable = table; }
    // The number found; 0 after Cancel.
    int QuestionNumber() const { return fQuestionNumber; }

    QLineEdit *edtNumber = nullptr;
    QLabel *lblNumber = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnOKClick();

    TovDataset *fQuestionTable = nullptr;
    int fQuestionNumber = 0;
};
