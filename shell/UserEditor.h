#pragma once
// "User Properties": names, level, the 14 rights, the password and its lifetime of one account.
#include "shell/BaseDialogForm.h"
#include "util/DateTime.h"
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TUser;

enum TUserEditOption { ueBank = 1, ueExam = 2, ueQuestion = 4 };
using TUserEditOptions = int;

class TfrmUserEdit : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmUserEdit(QWidget *owner = nullptr);

    void SetUser(TUser *user) { fUser = user; }
    void SetCurrentUser(TUser *user) { fCurrentUser = user; }
    void SetNewUser(bool value) { fNewUser = value; }
    bool NewUser() const { return fNewUser; }
    void SetUserEditOptions(TUserEditOptions options) { fUserEditOptions = options; }
    void SetLabels(const QString &bank, const QString &exam, const QString &question);
    // Asked on OK with the account as entered; false keeps the editor open (the caller has said why).
    std::function<bool(const TUser &)> OnAccept;

    QString GetFormKey() const override;

    QLineEdit *edtUserName;
    QLineEdit *edtLoginName;
    QPushButton *btnPassword;
    QWidget *pnlSecurity;
    QComboBox *cbxLevel;
    QGroupBox *gbxBank;
    QGroupBox *gbxExam;
    QGroupBox *gbxQuestion;
    // Create, View, Modify, Delete of each group.
    QCheckBox *chkRights[3][4];
    QCheckBox *chkUser;
    QCheckBox *chkBackup;
    QCheckBox *chkPassword;
    QSpinBox *speDays;
    QLabel *lblExpires;
    QPushButton *btnOK;
    QPushButton *btnCancel;

public slots:
    void btnOKClick();
    void btnPasswordClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Prepare();
    void ShowRights(const struct TUserPrivs &privs);
    void LevelChanged();
    void PasswordCheckChanged();
    void DaysChanged();
    void UpdateOK();

    QString fBankLabel, fExamLabel, fQuestionLabel;
    TUser *fCurrentUser = nullptr;
    bool fNewUser = false;
    TDateTime fOldExpDate = 0;
    TUser *fUser = nullptr;
    TUserEditOptions fUserEditOptions = ueBank | ueExam | ueQuestion;
    bool fPrepared = false;
};
