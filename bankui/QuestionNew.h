#pragma once
// The new-question dialog: number, style and title of a question being added or duplicated. It proposes the
// bank's next free number.
#include "shell/BaseDialogForm.h"
#include "util/TLHVDefs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TovDataset;

// Scoped: the category pane has a purpose of the same name.
enum class TNewQuestionFormPurpose { fpUndefined, fpAddNewQuestion, fpDuplicateQuestion };

class TfrmQuestionNew : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmQuestionNew(QWidget *owner = nullptr);

    TNewQuestionFormPurpose FormPurpose() const { return fFormPurpose; }
    // Raises while the dialog is showing.
    void SetFormPurpose(TNewQuestionFormPurpose value);
    int Number() const { return fNumber; }
    void SetNumber(int value) { fNumber = value; }
    TQuestionStyle Style() const { return fStyle; }
    void SetStyle(TQuestionStyle value) { fStyle = value; }
    const QString &Title() const { return fTitle; }
    void SetTitle(const QString &value) { fTitle = value; }
    TovDataset *QuestionTable() const { return fQuestionTable; }
    void SetQuestionTable(TovDataset *table) { fQuestionTable = table; }
    const QString &BankName() const { return fBankName; }
    void SetBankName(const QString &value) { fBankName = value; }

    QString GetHelpSubContext(QWidget *control) const override;
    // Raises when no purpose was set.
    int exec() override;

    QLineEdit *edtNumber = nullptr;
    QComboBox *cbxStyle = nullptr;
    QLineEdit *edtTitle = nullptr;
    QLabel *lblNumber = nullptr, *lblStyle = nullptr, *lblTitle = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void btnOKClick();

    TNewQuestionFormPurpose fFormPurpose = TNewQuestionFormPurpose::fpUndefined;
    int fNumber = 0;
    TQuestionStyle fStyle = qsSingleCA;
    QString fTitle;
    TovDataset *fQuestionTable = nullptr;
    QString fBankName;
};
