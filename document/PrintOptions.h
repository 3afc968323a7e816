/*
 * Keeps one TReportOptions record beside the controls that show it. Callers set it up through the
 * accessors or have LoadOptions fill it from the saved options, and read it back from
 * ReportOptions. Reset reloads the record first and calls ShowOptions after that. OK checks the
 * formatting style, runs StoreOptions and then SaveOptions, and closes with mrOK; a failed check
 * leaves the dialog open with nothing stored. The option boxes are reached by name through Check,
 * so a slot can change a box without a member of its own for it.
 */
#pragma once
// Where a question print, preview or export goes and which parts of the questions and their statistics it shows.
// The choices are kept per user and kind of output; preview options are kept apart from the others, and an
// examination print that exports to QTI clears them while it does. The dialog prints nothing itself.
#include "document/PrintDefs.h"
#include "document/PrintOptionsStore.h"
#include "shell/BaseDialogForm.h"
#include "util/TLHVDefs.h"

#include <QHash>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

class TfrmPrintOptions : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmPrintOptions(QWidget *owner = nullptr);
    ~TfrmPrintOptions() override;

    // Hands out the dialog's own record, not a copy, so changes made through it take effect at
    // once and the reference must not outlive the dialog.
    TReportOptions &ReportOptions() { return fReportOptions; }
    const TReportOptions &ReportOptions() const { return fReportOptions; }
    // Replaces the whole record, so call it before the single setters below such as SetLanguage or
    // SetBankName; called afterwards, it overwrites what they set.
    void SetReportOptions(const TReportOptions &options) { fReportOptions = options; }

    bool ExamPrint() const { return fExamPrint; }
    void SetExamPrint(bool value) { fExamPrint = value; }
    const QString &ExamName() const { return fExamName; }
    void SetExamName(const QString &value) { fExamName = value; }
    const QString &ExportFile() const { return fExportFile; }
    // Keeps the name; the record takes it cleaned as a path.
    void SetExportFile(const QString &value);
    bool AllowHTML() const { return fAllowHTML; }
    void SetAllowHTML(bool value) { fAllowHTML = value; }
    // HTML is a plain .html file; otherwise a zip file, which an examination print calls "QTI".
    bool RawHTML() const { return fRawHTML; }
    void SetRawHTML(bool value) { fRawHTML = value; }
    bool MultipleQuestions() const { return fMultipleQuestions; }
    void SetMultipleQuestions(bool value) { fMultipleQuestions = value; }
    TQuestionStyle Style() const { return fStyle; }
    void SetStyle(TQuestionStyle value) { fStyle = value; }

    bool ForceRTF() const { return fForceRTF; }
    void SetForceRTF(bool value);
    bool ForceExport() const { return fForceExport; }
    void SetForceExport(bool value);
    bool ForceVarel() const { return fForceVarel; }
    void SetForceVarel(bool value);
    bool ForceVUE() const { return fForceVUE; }
    void SetForceVUE(bool value);

    void SetItemsSelected(bool value) { fReportOptions.ItemsSelected = value; }
    bool LinkedQuestions() const { return fReportOptions.LinkedQns; }
    int Language() const { return fReportOptions.Language; }
    void SetLanguage(int value) { fReportOptions.Language = value; }
    bool SequentialItems() const { return fReportOptions.SequentialItems; }
    void SetSequentialItems(bool value) { fReportOptions.SequentialItems = value; }
    TNumberStyle QnNumbering() const { return fReportOptions.QnNumbering; }
    void SetQnNumbering(TNumberStyle value) { fReportOptions.QnNumbering = value; }
    const QString &QnSeparator() const { return fReportOptions.QnSeparator; }
    void SetQnSeparator(const QString &value) { fReportOptions.QnSeparator = value; }
    const QString &BankName() const { return fReportOptions.BankName; }
    void SetBankName(const QString &value) { fReportOptions.BankName = value; }
    int BankNo() const { return fReportOptions.BankNo; }
    void SetBankNo(int value) { fReportOptions.BankNo = value; }
    int ExamQnNumber() const { return fReportOptions.EMQnNumber; }
    void SetExamQnNumber(int value) { fReportOptions.EMQnNumber = value; }
    const TRect &PrinterRect() const { return fReportOptions.PrinterRect; }
    void SetPrinterRect(const TRect &value) { fReportOptions.PrinterRect = value; }

    // Fills the record from the saved options of the output's section, without showing anything.
    void LoadOptions(TOvOutputDevice outputDevice);
    QString GetOptionsSection(TOvOutputDevice device) const;

    // --- controls ---
    QWidget *pnlLeft;
    QGroupBox *gbFormatting;
    QCheckBox *chkUseFormatting;
    // Filled from Defaults->FormatStyles. An index of -1 means that no style is chosen, which OK
    // refuses while chkUseFormatting is ticked.
    QComboBox *cmbFormattingStyle;
    QPushButton *btnFormattingDetails;
    QGroupBox *gbOutput;
    QRadioButton *rbPreview, *rbPrinter, *rbFile;
    // btnFileClick splits this text at its last forward slash into folder and file name.
    QLineEdit *edtFileName;
    QPushButton *btnFile;
    QWidget *pnlFileType;
    // The type matters to chkQnNewPage only while rbFile is checked. The file dialog tests HTML,
    // then CSV, and takes RTF when neither is set.
    QRadioButton *rbFileRTF, *rbFileHTML, *rbFileCSV;
    QGroupBox *pnlQnQuestion;
    QPushButton *btnQnQuestion;
    QGroupBox *pnlQnStats;
    QPushButton *btnQnStats;
    QGroupBox *gbQnOptions;
    QGroupBox *pnlExamOptions;
    QGroupBox *pnlExamQuestion;
    QPushButton *btnExamQuestion;
    QPushButton *btnAll, *btnNone, *btnReset, *btnOK, *btnCancel, *btnHelp;
    // This group and gbQuestion are folded open and shut by btnQnStats and btnExamQuestion, which
    // toggle the group's own hidden state and then call FitToGroups.
    QGroupBox *gbStatistics;
    QGroupBox *gbQuestion;
    // Every check box by its name.
    QCheckBox *Check(const QString &name) const { return fChecks.value(name); }

public slots:
    void FormShow();
    void FormActivate();
    void OutputChanged();
    void UpdateControls();
    void UpdateCheckboxes();
    void btnFileClick();
    void btnFormattingDetailsClick();
    void btnHelpClick();
    void btnOKClick();
    void btnAllClick();
    void btnNoneClick();
    void btnResetClick();
    void btnExamQuestionClick();
    void btnQnStatsClick();
    void chkQnCorrectAnswerClick();
    void chkAnswersClick();
    void chkExamQnNewPageClick();
    void chkHeaderClick();
    void chkAllStatsClick();
    void chkMostRecentStatsClick();
    void chkIncludeLinkedClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildForm();
    // Returned by value. The section it works on follows from its UserName, ExamPrint and
    // ExportSection together with the output device, so these must be the same for loading and
    // saving if saved options are to be found again.
    TPrintOptionsStore Store() const;
    void ClearAllOptions();
    QCheckBox *AddCheck(QWidget *group, const char *name, const char *caption);
    void SaveOptions();
    void StoreOptions();
    void ShowOptions();
    void UpdateOptionGroups();
    void UpdateCaptions();
    TOvOutputDevice GetSelectedOutputDevice() const;
    // Shows the warning itself when it returns false, so the caller only has to stop.
    bool ValidateFormatting();
    void CheckAllOptions(bool checked);
    void FitToGroups();
    void RefreshFormatStyles();
    void SelectStyle(const QString &name);
    void FollowFileType();
    bool QtiMode() const;
    // True when RTF, Varel or export is forced. fForceVUE does not count here: with it alone set
    // the result is false, and code that cares about it has to test it separately.
    bool Forced() const { return fForceRTF || fForceVarel || fForceExport; }

    TReportOptions fReportOptions;
    // Reset sets this from the radio buttons after reloading the record and before ShowOptions
    // runs.
    TOvOutputDevice fLastOutputDevice = sodNone;
    bool fExamPrint = false;
    void FitExamOptions();
    QString fExamName;
    QString fExportFile;
    bool fAllowHTML = false;
    bool fRawHTML = false;
    // When true, chkQnNewPage can be enabled without chkIncludeLinked being ticked, as several
    // questions are printed anyway.
    bool fMultipleQuestions = false;
    TQuestionStyle fStyle = qsNone;
    bool fForceRTF = false, fForceExport = false, fForceVarel = false, fForceVUE = false;
    int fOutputLock = 0;
    // Looked up with value(), which gives null for a name that was never added. The slots use the
    // result without testing it, so a renamed box must be renamed in each Check call too.
    QHash<QString, QCheckBox *> fChecks;
    QList<QCheckBox *> fOptionChecks; // in the order they were made
};
