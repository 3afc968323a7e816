#pragma once
// The one export dialog of bank questions and examinations: the user picks the output (rich text, a QTI
// package, CSV, the outside vendor's package or the delivery product's exchange file) and the file. On OK the
// dialog writes a QTI package itself, or for bank questions hands rich text and CSV to the questions view; the
// examination outputs are left to the export dispatcher once the dialog has closed.
#include "exchange/QTIExportLogic.h"
#include "exchange/QTIPackageWriter.h"
#include "shell/BaseDialogForm.h"
#include "util/TypedStringList.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TBank;
class TExam;
class TfraButtons;
class TfrmQuestionChild;
class TQuestion;
class TUser;

class TfrmQTIExport : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmQTIExport(QWidget *owner = nullptr, bool ownsQuestions = true);
    ~TfrmQTIExport() override;

    // --- set by the opener before the dialog is shown ---
    // Under the bank name followed by the bank question number for an examination, by the number for a bank.
    TStringListOf<TQuestion> &QuestionList() { return *fQuestionList; }
    TBank *Bank = nullptr;
    TExam *Exam = nullptr;
    bool FromExam = false;
    // The questions view that writes rich text and CSV of bank questions; nullptr for an examination.
    TfrmQuestionChild *SenderForm = nullptr;
    bool AllowQTI = false;
    TExamType ExamType = exsNone;
    // Why QTI or the exchange file is not offered, shown under the choices while that choice is greyed.
    QString NoQTIReason, NoExchangeReason;
    bool MultipleQuestions = false;
    bool VUE = false;
    // The opener holds the questions' locks while the dialog runs, so the package marks them under those.
    bool LocksHeld = false;
    // Configure changes the export settings only for an administrator.
    const TUser *CurrentUser = nullptr;

    // --- read by the opener afterwards ---
    QString FileName() const;
    TExportChoice Choice() const;
    // The lock box is enabled and checked.
    bool GetLock() const;
    // Writes the QTI package of the questions to the file name (the vendor's package form when VUE is set);
    // false with the message shown when it could not be written.
    TQTIExportResult SaveToXML(const QString &zipFileName);

    QLabel *lblFileType = nullptr, *lblUnavailable = nullptr;
    QRadioButton *rbRichText = nullptr, *rbQTI = nullptr, *rbCSV = nullptr, *rbVarel = nullptr, *rbFerncast = nullptr;
    QLineEdit *edtFileName = nullptr;
    QPushButton *btnBrowse = nullptr, *btnConfigure = nullptr;
    QWidget *pnlText = nullptr;
    QCheckBox *chkLock = nullptr;
    TfraButtons *fraButtons = nullptr;

    QString GetHelpSubContext(QWidget *control) const override;

    void rbRichTextClick();
    void btnBrowseClick();
    void btnConfigureClick();
    void fraButtonsbtnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QRadioButton *Button(TExportChoice choice) const;

    std::unique_ptr<TStringListOf<TQuestion>> fQuestionList;
    QString fExportFileName;
    TQuestionStyle fQuestionType = qsNone;
};
