#pragma once
// The save-as dialog of an examination: the number and name of the copy. On OK the examination it is given takes
// them; the caller writes the copy.
#include "shell/BaseDialogForm.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TExam;
class TfraButtons;
class TUser;

class TfrmExamSave : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmExamSave(QWidget *owner = nullptr);

    TExam *Exam() const { return fExam; }
    void SetExam(TExam *exam) { fExam = exam; }
    void SetCurrentUser(TUser *user) { fCurrentUser = user; }
    int OldExamNo = 0;

    QLineEdit *edtName = nullptr, *edtNumber = nullptr, *edtFolder = nullptr;
    QLabel *lblFolder = nullptr;
    QPushButton *btnBrowse = nullptr;
    TfraButtons *fraButtons = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnOKClick();

    TExam *fExam = nullptr;
    TUser *fCurrentUser = nullptr;
};
