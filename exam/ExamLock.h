#pragma once
// The lock dialog: in lock mode whether the bank questions are marked as locked and the first question number;
// in unlock mode whether the examination is now complete and (for administrators) whether the questions come
// back from export; in both whether the bank questions get another status, and which.
#include "shell/BaseDialogForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TfraButtons;

class TfrmExamLock : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmExamLock(QWidget *owner = nullptr);

    bool Lock = true;
    bool LockQuestions = false;
    bool Complete = false;
    bool ChangeStatus = false;
    QString Status;
    QString TestQnLockStatus;
    int FirstQn = 1;
    bool CanUnlockExport = false;

    QCheckBox *chkLock = nullptr, *chkChangeStatus = nullptr, *chkUnlockExport = nullptr;
    QLabel *lblLock = nullptr, *lblChangeStatus = nullptr, *lblFirstQn = nullptr, *lblUnlockExport = nullptr;
    QComboBox *cbxStatus = nullptr;
    QLineEdit *edtFirstQn = nullptr;
    TfraButtons *fraButtons = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnOKClick();
};
