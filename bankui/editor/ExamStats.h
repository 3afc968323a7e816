#pragma once
// The statistics window of a question: one use of the question at a time (its record of TQnStats with the
// style's tables and charts), navigation over all uses, a summary over them, and, in entry and edit mode, the
// boxes to type a use's statistics in. The caller's history list holds the records (one per row, row 0 the
// latest use); the window changes a row only when a save succeeds, and edits go into a copy until then. What it
// shows and decides is TExamStatsLogic's; the window builds the controls and applies the logic's screens.
#include "bankui/editor/ExamStatsLogic.h"
#include "bankui/editor/StatsEntry.h"
#include "shell/BaseDialogForm.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QTreeWidget;
class TBank;
class TQnStats;
class TQuestion;

// The role of a history row's first column that holds its record (a TQnStats pointer, not owned by the row).
inline constexpr int kStatsRecordRole = Qt::UserRole;

class TfrmExamStats : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmExamStats(QWidget *owner = nullptr);
    ~TfrmExamStats() override;

    TQuestion *Question() const { return fQuestion; }
    void SetQuestion(TQuestion *question) { fQuestion = question; }
    TBank *CurrentBank() const { return fCurrentBank; }
    void SetCurrentBank(TBank *bank) { fCurrentBank = bank; }
    // The caller's history rows; the window owns none of their records.
    QTreeWidget *ListItems() const { return fListItems; }
    void SetListItems(QTreeWidget *rows) { fListItems = rows; }
    int Exam() const;
    // -1 starts the entry of a new record.
    void SetExam(int exam) { fExam = exam; }
    bool Editing() const { return fEditing; }
    void SetEditing(bool editing) { fEditing = editing; }
    // Entry mode: the record being typed in, owned by the window until a save hands it to the question.
    TQnStats *QnStats() const;

    // Fills the uses page from row Exam (or from the record being typed in or edited).
    void ShowUse();
    void ShowSummary();
    void HandleComponentReadOnly(QObject *component, bool readOnly, bool &handled) override;

    // --- controls, by the names the window's users and tests know them by ---
    QWidget *pnlButtons = nullptr, *pnlNavigation = nullptr, *pnlExamTop = nullptr;
    QToolButton *btnFirst = nullptr, *btnPrior = nullptr, *btnNext = nullptr, *btnLast = nullptr, *btnSummary = nullptr;
    QLabel *lblUse = nullptr;
    QPushButton *btnSave = nullptr, *btnCancel = nullptr, *btnHelp = nullptr;
    QStackedWidget *pgcMain = nullptr, *pgcStyle = nullptr, *pgcSCATables = nullptr, *pgcMTFStats = nullptr,
                   *pgcMTFTables = nullptr;
    QWidget *tbsExams = nullptr, *tbsSummary = nullptr, *tbsSCATables = nullptr, *tbsSCAGraphs = nullptr,
            *tbsMTFStats = nullptr, *tbsEssayStats = nullptr, *tbsMTFCharts = nullptr, *tbsMTFTables = nullptr,
            *pnlMTFStats = nullptr, *pnlMTFItems = nullptr;
    QLineEdit *edtNumber = nullptr, *edtName = nullptr, *edtDate = nullptr, *edtCandidates = nullptr,
              *edtMean = nullptr, *edtStdDev = nullptr, *edtExamQnNo = nullptr, *edtSubject = nullptr,
              *edtFilter = nullptr;
    QLineEdit *edtSCAFacility = nullptr, *edtSCADiscrimination = nullptr, *edtSCAAnswer = nullptr,
              *edtSCAPointBiser = nullptr;
    QToolButton *btnSCACounts = nullptr, *btnSCADiscrim = nullptr, *btnMTFCounts = nullptr, *btnMTFDiscrim = nullptr;
    QPushButton *btnSCAGraphs = nullptr, *btnSCATables = nullptr, *btnMTFCharts = nullptr;
    QTreeWidget *lvItems = nullptr, *lvSCADiscrim = nullptr, *lvMTFThirds = nullptr, *lvMTFDiscrim = nullptr,
                *lvEssayStats = nullptr;
    QChartView *chtPentiles = nullptr, *chtResponses = nullptr, *chtMTFPentiles = nullptr, *chtMTFResponses = nullptr;
    QLineEdit *edtMTFQnCorr = nullptr, *edtMTFFacility = nullptr, *edtMTFDiscrimination = nullptr,
              *edtMTFPointBiser = nullptr, *edtMTFAnswer = nullptr, *edtItemExamQnNo = nullptr;
    QLabel *lblFacilityDesc = nullptr, *lblDiscrimDesc = nullptr, *lblSumFacility = nullptr, *lblSummary = nullptr;
    QTabBar *tbsMTFItems = nullptr, *tabOSCEItems = nullptr;
    QLineEdit *edtEssayFacility = nullptr, *edtEssayCorr = nullptr, *edtEssayPassed = nullptr,
              *edtEssayPassMark = nullptr;
    QLineEdit *edtOSCEMean = nullptr, *edtOSCEStdDev = nullptr, *edtOSCEFacility = nullptr, *edtOSCECorr = nullptr,
              *edtOSCEPassed = nullptr, *edtOSCECands = nullptr;
    QWidget *pnlOSCEItem = nullptr;
    QLineEdit *edtTimesUsed = nullptr, *edtLastUsed = nullptr, *edtTotalCands = nullptr, *edtSumFacility = nullptr;
    QMenu *pupCharts = nullptr;

    // The label of a box, whose caption names the box in messages.
    QLabel *LabelOf(QLineEdit *edit) const { return fLabels.value(edit); }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildForm();
    QWidget *BuildSCATables();
    QWidget *BuildSCAGraphs();
    QWidget *BuildMTFStats();
    QWidget *BuildEssayStats();
    QWidget *BuildSummary();
    QLineEdit *AddBox(QWidget *parent, class QGridLayout *grid, int row, int col, const QString &name,
                      const QString &caption);
    void FormShow();
    // Shows what the logic decided, by the controls' names.
    void Apply(const TStatsScreen &screen);
    // The texts of the boxes and their labels' captions, for the logic to store.
    TStatsInput Input() const;
    TQnStats *RowRecord(int row) const;
    void tbsMTFItemsChange();
    void tabOSCEItemsChange();
    void edtMTFAnswerChange();
    bool tbsMTFItemsChanging();
    void btnSaveClick();
    void ShowMessages(const QStringList &messages);
    void Navigate(int exam);
    void btnSummaryClick();
    void ShowSCATables(bool counts);
    void ShowMTFCharts(bool charts);
    void SetPentiles(QChartView *chart, const float values[5]);
    void SetResponses(QChartView *chart, const std::vector<std::pair<QString, double>> &slices);

    TQuestion *fQuestion = nullptr;
    TBank *fCurrentBank = nullptr;
    QTreeWidget *fListItems = nullptr;
    int fExam = 0;
    bool fEditing = false;
    TExamStatsLogic fLogic;
    QHash<QLineEdit *, QLabel *> fLabels;
    QHash<QObject *, StatsEntry::TKeyFilter> fKeyFilters;
    bool fShown = false;
    bool fInTabChange = false;
};

// The question editor's history commands: the statistics window for a question's history rows, on row exam (-1
// for a new record), editable or not. True when a record was added or changed; the caller then rebuilds the
// text's statistics list from the rows (RebuildStatsFromRows).
bool ShowQuestionStatistics(QWidget *owner, TQuestion *question, TBank *bank, QTreeWidget *history, int exam,
                            bool editing);
// The statistics list of the settings text in the order of the history rows. Records the rows hold that the list
// does not own are taken from it by pointer, so none is freed while the list is rebuilt.
void RebuildStatsFromRows(TQuestion *question, QTreeWidget *history);
