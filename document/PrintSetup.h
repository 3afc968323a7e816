#pragma once
// "Print Setup": the one output dialog of every code-drawn report. The user picks the screen preview, a printer
// or a file (PDF, HTML, RTF, text, workbook, and CSV where the caller allows it), copies, page range and
// orientation; Print configures the report system, which then runs the report. File output is rendered from the
// recorded pages after the run.
#include "document/PrintDefs.h"
#include "document/ReportEngine.h"
#include "shell/BaseDialogForm.h"
#include "shell/FileDialog.h"

#include <memory>
#include <optional>
#include <set>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TfrmPrintSetup : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmPrintSetup(QWidget *owner = nullptr);
    ~TfrmPrintSetup() override;

    bool AllowCSV = false;
    bool AllowOrientationChange = true;
    bool DefaultAfterPrint = false; // the dialog renders file output itself after the run
    QPageLayout::Orientation OutputOrientation = QPageLayout::Portrait;
    int OutputCopies = 1;
    TOvOutputDevice OutputDevice = sodNone;
    QString OutputFile;
    TOvOutputFileType OutputFileType = ftPDF;
    int OutputFromPage = 1;
    int OutputToPage = 99999;
    // The destinations offered. (A set of the ordinal enumeration: QFlags would read its members as bits.)
    std::set<TOvOutputDevice> OutputOptions = {sodPreview, sodPrinter, sodFile};
    QString OutputPrinter;
    bool SeparateFiles = false;
    QString SeparateText;
    bool ShowSeparate = false;
    bool ShowSetupDialog = false; // the output options dialog comes before a file is written

    // Nullptr means the dialog's own report system. Takes the system's orientation, pages and copies.
    void SetReportSystem(TReportSystem *system);
    TReportSystem *ReportSystem() const { return fReportSystem; }

    const QString &OutputFileSuffix() const { return fOutputFileSuffix; }
    // The target becomes OutputFile with the value before its extension ("report.pdf" + "_2" = "report_2.pdf");
    // the report system's output file name follows it, so a CSV-writing report writes there.
    void SetOutputFileSuffix(const QString &value);
    QString TargetFileName() const;

    // The recorded pages into the target file of the chosen type (only for file output; CSV is the caller's).
    void AfterPrint(const TReportDocument &document);

    // The extension of a file type (".pdf", ".htm", ".rtf", ".txt", ".xlsx", ".csv").
    static QString FileTypeExtension(TOvOutputFileType type);
    // The printer last chosen in this dialog for this run of the program; it opens on it the next time.
    static QString &LastChosenPrinter();

    QRadioButton *rbScreen, *rbPrinter, *rbFile;
    QComboBox *cbxPrinter;
    QLineEdit *edtFile;
    QPushButton *btnBrowse;
    QCheckBox *chkSeparate;
    QSpinBox *speCopies;
    QRadioButton *rbAllPages, *rbPages;
    QSpinBox *speFromPage, *speToPage;
    QGroupBox *grpDevice, *gbCopies, *gbPages, *rgpOrientation;
    QRadioButton *rbPortrait, *rbLandscape;
    QPushButton *btnHelp, *btnOK, *btnCancel;
    TSaveDialog dlgFile;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void UpdateControls();
    void btnBrowseClick();
    void btnOKClick();

    std::unique_ptr<TReportSystem> rpsGeneral;
    TReportSystem *fReportSystem = nullptr;
    QString fOutputFileSuffix;
    std::optional<QPageLayout::Orientation> fFixedOrientation;
    bool fShown = false;
    bool fShiftOnPrint = false;
};

// Shows the dialog for a report system (nullptr: the dialog's own), with a proposed output file and file type;
// on Print runs the report and returns true, on Cancel returns false and runs nothing.
bool ShowPrintSetup(TReportSystem *reportSystem, const QString &outputFile, TOvOutputFileType fileType,
                    QWidget *owner = nullptr);
