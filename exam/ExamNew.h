#pragma once
// The new-examination dialog: number, name, date and question counts of the examination about to be created.
// OK refuses a number that is taken (offering to reinstate it when it is a deleted examination) and test
// questions that do not fit.
#include "shell/BaseDialogForm.h"
#include "util/DateTime.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class TBank;
class TfraButtons;

class TfrmExamNew : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmExamNew(QWidget *owner = nullptr, TBank *bank = nullptr);

    int Number() const { return fNumber; }
    QString Title() const;
    TDateTime ExamDate() const;
    int NoOfQuestions() const { return fNoOfQuestions; }
    int NoOfValidation() const { return fNoOfValidation; }
    int ValidationStart() const { return fValidationStart; }
    QString ExamWeek() const;

    QLabel *lblNumber = nullptr, *lblDate = nullptr, *lblName = nullptr, *lblNoOfQuestions = nullptr,
           *lblNoOfValidation = nullptr, *lblValidationStart = nullptr, *lblExamWeek = nullptr;
    QLineEdit *edtNumber = nullptr, *edtName = nullptr, *edtNoOfQuestions = nullptr, *edtNoOfValidation = nullptr,
              *edtValidationStart = nullptr, *edtExamWeek = nullptr;
    QDateEdit *dtpDate = nullptr;
    TfraButtons *fraButtons = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btnOKClick();

    TBank *fBank;
    int fNumber = 0, fNoOfQuestions = 0, fNoOfValidation = 0, fValidationStart = 0;
};
