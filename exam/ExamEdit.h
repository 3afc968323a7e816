#pragma once
// The examination-details dialog: every detail of a new or existing examination on its description page, with
// the history and the Angoff pass mark. Without the right to change examinations (or while someone has the
// examination open) it only shows them. On OK the examination holds what was entered; the caller saves it.
#include "shell/BaseDialogForm.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TBank;
class TExam;
class TfraButtons;
class TUser;

class TfrmExamEdit : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmExamEdit(QWidget *owner = nullptr);

    void SetExam(TExam *exam) { fExam = exam; }
    void SetBank(TBank *bank) { fBank = bank; }
    void SetNewExam(bool value) { fNewExam = value; }
    void SetCurrentUser(TUser *user) { fCurrentUser = user; }
    // The folder a new examination (or one without a folder) gets.
    void SetDefaultFolder(const QString &folder) { fDefaultFolder = folder; }
    bool Editable() const { return fEditable; }
    // The Angoff button's work, also for a test: the score goes into the pass-mark box when it is complete.
    void CalculateAngoff();

    QTabWidget *pgcExam = nullptr;
    QWidget *tabDescription = nullptr, *tabDelivery = nullptr;
    QLineEdit *edtNumber = nullptr, *edtName = nullptr, *edtFirstQn = nullptr, *edtNoOfQuestions = nullptr,
              *edtNoOfValidation = nullptr, *edtValidationStart = nullptr, *edtExamDuration = nullptr,
              *edtQnDuration = nullptr, *edtQnSeparator = nullptr, *edtItemSeparator = nullptr, *edtPassmark = nullptr,
              *edtFolder = nullptr;
    QDateEdit *dtpDate = nullptr;
    QComboBox *cbxStyle = nullptr, *cbxStatus = nullptr, *cbxQnNumbering = nullptr, *cbxItemNumbering = nullptr;
    QPlainTextEdit *memDescription = nullptr, *memRubric = nullptr;
    QLabel *lblNumber = nullptr, *lblFirstQn = nullptr, *lblNoOfQuestions = nullptr, *lblStyle = nullptr,
           *lblNoOfValidation = nullptr, *lblValidationStart = nullptr, *lblQnNumbering = nullptr,
           *lblItemNumbering = nullptr, *lblExamDuration = nullptr, *lblQnDuration = nullptr, *lblFolder = nullptr,
           *lblHistory = nullptr;
    QPushButton *btnAngoff = nullptr;
    TfraButtons *fraButtons = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowExam();
    void btnOKClick();

    TExam *fExam = nullptr;
    TBank *fBank = nullptr;
    TUser *fCurrentUser = nullptr;
    bool fNewExam = false;
    bool fEditable = false;
    QString fDefaultFolder;
};
