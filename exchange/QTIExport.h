#pragma once
// The one export dialog of bank questions and examinations: the user picks one of the outputs the registry
// describes (ExportFormats.h) and the file. On OK the dialog runs the output's writer for bank questions, and
// for an examination when its description says so; the other examination outputs are written by the export
// dispatcher once the dialog has closed.
#include "exchange/QTIExportLogic.h"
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
    // How bank questions print into rich text and CSV: the questions view's print; unset where they cannot.
    TExportRequest::TPrint Print;
    bool AllowQTI = false;
    TExamType ExamType = exsNone;
    // Why QTI or the exchange file is not offered, shown under the choices while that choice is greyed.
    QString NoQTIReason, NoExchangeReason;
    bool MultipleQuestions = false;
    // The print writes several questions' CSV, one file per style, so CSV is offered for several.
    bool CsvOfSeveral = false;
    // The opener holds the questions' locks while the dialog runs, so the package marks them under those.
    bool LocksHeld = false;
    // Configure changes the export settings only for an administrator.
    const TUser *CurrentUser = nullptr;

    // --- read by the opener afterwards ---
    QString FileName() const;
    TExportChoice Choice() const;
    // The lock box is enabled and checked.
    bool GetLock() const;
    // What the chosen output's writer writes: the questions, the file name and the lock box.
    TExportRequest Request();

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
    // The chosen output's settings panel; every options panel enabled when nothing is chosen.
    TExportOptionsPage OptionsPage() const;

    std::unique_ptr<TStringListOf<TQuestion>> fQuestionList;
    std::array<QRadioButton *, ecChoiceCount> fButtons{};
    QString fExportFileName;
    TQuestionStyle fQuestionType = qsNone;
};
