#pragma once
// The new-examination dialog: number, name, date and question counts of the examination about to be created.
// OK refuses a number that is taken (offering to reinstate it when it is a deleted examination) and test
// questions that do not fit.
#include "shell/BaseDialogForm.h"
#include "util/DateTime.h"

#include <memory>

class QDateEdit;
class QLabel;
class QLineEdit;
class TBank;
class TExam;
class TfraButtons;
class TUser;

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

// Making a new examination: the new-examination dialog, then the details dialog, then the row written with its
// audit line. The examinations view and the selected-questions dialog both make theirs this way.
struct TNewExamRequest {
    QWidget *Owner = nullptr;
    TBank *Bank = nullptr;
    TUser *User = nullptr;
    QString Caption;            // of the new-examination dialog; empty keeps its own
    int ProposedQuestions = -1; // offered as the number of questions; below 0 keeps the dialog's
};
struct TNewExamResult {
    bool NumberAsked = false;    // the new-examination dialog was confirmed (it may have reinstated one)
    std::unique_ptr<TExam> Exam; // the examination written; none when cancelled or refused
};
TNewExamResult MakeNewExam(const TNewExamRequest &request);
