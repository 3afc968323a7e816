#pragma once
// The template window: a three-page wizard (options, filters, group grid) that sets up an examination template,
// keeps it per bank in the settings and runs its selection over the caller's question list. In overview mode
// the options page is the bank overview's and the run only filters. The selection itself is
// TTemplateSelection; the window shows and forwards.
#include "document/ReportEngine.h"
#include "exam/ExamTemplateLogic.h"
#include "exam/ExamTemplateStore.h"
#include "shell/BaseDialogForm.h"
#include "shell/QtPrompts.h"

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QToolBar;
class TBank;
class TExam;
class TfrmBankOverviewOptions;
class TfrmExamTemplateOptions;

// What the printed template shows: the filters, the grid's heading and rows.
struct TTemplateReport {
    QString BankFileName;
    TTemplateSettings Settings;
    bool Selecting = false;
    bool Percentage = false;
    bool Objectives = false;
    int Required = 0;
    QString FirstHeading;
    std::vector<const TTemplateGroup *> Rows;
};
// "Examination Template" on inches with margins of 0.5: the page set-up, header, footer and body.
void SetUpTemplateReport(TReportCanvas &canvas);
void PrintTemplateHeader(TReportCanvas &canvas, const QString &bankFileName);
void PrintTemplateFooter(TReportCanvas &canvas);
void PrintTemplateBody(TReportCanvas &canvas, const TTemplateReport &report);

class TfrmExamTemplate : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmExamTemplate(QWidget *owner = nullptr);
    ~TfrmExamTemplate() override;

    // --- set by the caller before showing ---
    TBank *CurrentBank() const { return fBank; }
    void SetCurrentBank(TBank *bank);
    TExam *CurrentExam() const { return fExam; }
    void SetCurrentExam(TExam *exam) { fExam = exam; }
    // Not owned: the selection fills it, marking the chosen questions selected.
    TDisplayQuestionList *QuestionList() const { return fLogic.QuestionList; }
    void SetQuestionList(TDisplayQuestionList *list) { fLogic.QuestionList = list; }
    bool ReadOnly() const { return fReadOnly; }
    void SetReadOnly(bool value) { fReadOnly = value; }
    bool Selecting() const { return fSelecting; }
    void SetSelecting(bool value) { fSelecting = value; }
    bool Overview() const { return fOverview; }
    // True puts the bank overview's options on the options page instead of the template options.
    void SetOverview(bool value);
    TfrmBankOverviewOptions *OverviewOptions() const { return fOverviewOptions.get(); }
    TfrmExamTemplateOptions *TemplateOptions() const { return fTemplateOptions.get(); }

    // --- derived from the options ---
    bool UseTemplate() const;
    bool DisplaySelected() const;
    bool UseGrouping() const;
    bool UseObjectives() const;
    bool RecursiveGroups() const;
    bool UsePercentage() const;
    int RequiredQuestions() const;

    // --- the filter page as values ---
    TTemplateSettings ReadSettings() const;
    void WriteSettings(const TTemplateSettings &settings);
    void SetUserStatusText(const QStringList &names);

    // --- operations ---
    void LoadPresets();
    void LoadTemplate();
    void SaveTemplate();
    void DeletePreset();
    void LoadTemplateGrid(bool reset);
    void SaveTemplateGrid();
    // The run over the caller's list; false when it failed (the error was shown).
    bool SelectQuestions();
    bool ValidateFilters();
    bool ValidateGrid();
    void UpdateControls(QObject *sender = nullptr);
    void ShowGroupRow(int row);
    void MoveGroupRow(int delta);
    void RemoveGroupRow();
    void ResetGrid();
    void RefreshGrid();
    void Print();
    TTemplateReport Report() const;
    QString GetHelpSubContext(QWidget *control) const override;

    // The buttons, as the user presses them.
    void btnOKClick();
    void btnBackClick();

    const TTemplateSelection &Logic() const { return fLogic; }
    TTemplateSelection &Logic() { return fLogic; }
    // The groups of the grid rows, top to bottom.
    TReportSystem &ReportSystem() { return rpsTemplate; }

    QStackedWidget *pcTemplate = nullptr;
    QWidget *tsOptions = nullptr, *tsTemplate = nullptr, *tsTemplateGrid = nullptr;
    QPushButton *btnBack = nullptr, *btnOK = nullptr, *btnCancel = nullptr, *btnHelp = nullptr;
    // Filter page.
    QComboBox *cbxPresets = nullptr;
    QPushButton *btnSavePreset = nullptr, *btnDeletePreset = nullptr;
    QGroupBox *gbSelection = nullptr, *gbFiltering = nullptr, *gbStatistics = nullptr;
    QCheckBox *cbNewQuestions = nullptr, *cbTestQuestions = nullptr, *cbMonths = nullptr, *cbOmit = nullptr;
    QLineEdit *edtNewQuestions = nullptr, *edtTestQuestions = nullptr, *edtMonths = nullptr;
    QCheckBox *cbFacility = nullptr, *cbPointBiserial = nullptr, *cbDiscrimination = nullptr;
    QLineEdit *edtFacilityLow = nullptr, *edtFacilityHigh = nullptr, *edtPointBiserialLow = nullptr,
              *edtPointBiserialHigh = nullptr, *edtDiscriminationLow = nullptr, *edtDiscriminationHigh = nullptr;
    QCheckBox *cbMostRecent = nullptr;
    QRadioButton *rbCheckQuestion = nullptr, *rbCheckItems = nullptr;
    QLabel *lblStatsSubject = nullptr, *lblStatsFilter = nullptr;
    QComboBox *cbxStatsSubject = nullptr, *cbxStatsFilter = nullptr;
    QCheckBox *cbStatus = nullptr;
    QPushButton *btnStatusAll = nullptr, *btnStatusNone = nullptr;
    QListWidget *lbStatus = nullptr;
    QLabel *lblKeyword = nullptr, *lblStyle = nullptr, *lblWriterCode = nullptr, *lblStage2Ref = nullptr;
    QComboBox *cbxKeyword = nullptr, *cbxStyle = nullptr, *cbxWriterCode = nullptr, *cbxStage2Ref = nullptr;
    // Grid page.
    QToolBar *tbTemplate = nullptr;
    QAction *actUp = nullptr, *actDown = nullptr, *actRemove = nullptr, *actReset = nullptr, *actRefresh = nullptr,
            *actPrint = nullptr;
    QTableWidget *sgTemplate = nullptr;
    // Says, in percentage mode, when the rows' percentages do not add up to 100 %.
    QLabel *lblPercentTotal = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildFilterPage();
    void BuildGridPage();
    void FormShow();
    void SetupGrid();
    void FitGridColumns();
    void ShowPercentTotal();
    void CellChanged(int row, int column);
    void CurrentCellChanged(int row, int column);
    void ChoosePreset();
    TExamTemplateStore Store() const;
    QString CurrentSection() const;
    // Runs a command with the wait cursor, showing an error instead of passing it on.
    bool Run(const std::function<void()> &command);

    TBank *fBank = nullptr;
    TExam *fExam = nullptr;
    bool fReadOnly = false;
    bool fSelecting = false;
    bool fOverview = false;
    bool fSelected = false;
    bool fUpdatingPresets = false;
    // The settings section the page shows and its change count as read (-1: not stored then).
    QString fLoadedSection;
    qint64 fLoadedVersion = -1;
    // The same for the grid rows the grid page shows.
    QString fLoadedGridSection;
    qint64 fLoadedGridVersion = -1;
    bool fShowingRows = false;
    bool fShown = false;
    std::unique_ptr<TfrmExamTemplateOptions> fTemplateOptions;
    std::unique_ptr<TfrmBankOverviewOptions> fOverviewOptions;
    TQtPrompts fPrompts{this};
    TTemplateSelection fLogic;
    TReportSystem rpsTemplate;
};

// The template and overview searches of the question selector. Opens the template window over the bank (and
// the examination, when there is one) in template mode, or in overview mode for the overview search, read-only
// when readOnly, selecting. On OK the list holds the questions the run kept, those chosen marked estSelected,
// and displaySelected says whether only the chosen ones are to be shown; on Cancel the list is left empty.
// Returns whether OK closed the window.
bool RunTemplateSearch(QWidget *owner, TBank *bank, TExam *exam, TDisplayQuestionList &list, bool overview,
                       bool readOnly, bool &displaySelected);
