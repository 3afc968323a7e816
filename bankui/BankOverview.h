#pragma once
// The bank overview: a list of questions laid out as a spreadsheet so that the coverage of a bank or an
// examination shows at a glance. Columns are the course objectives, categories or sub-tests; every placed
// question is a cell holding its number, coloured by a statistic. The user reads a question's details by
// hovering, views it read-only, saves the sheet with its key as a workbook and, when selecting, picks questions
// into the selected-questions window, which marks them when the overview closes.
#include "bankui/BankOverviewLogic.h"
#include "bankui/OverviewSheet.h"
#include "shell/BaseChildForm.h"

#include <QPersistentModelIndex>
#include <QPoint>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QTableView;
class QTimer;
class QToolBar;
class TBank;
class TDisplayQuestion;
class TDisplayQuestionList;
class TOverviewSheetModel;
class TfrmSelectedQuestions;
class TfrmShowKey;

class TfrmBankOverview : public TfrmBaseChild
{
    Q_OBJECT
public:
    explicit TfrmBankOverview(QWidget *owner = nullptr);
    ~TfrmBankOverview() override;

    // --- set by the caller before BuildGrid ---
    // The caller's bank; the overview reloads it in place for every bank it needs, so afterwards it may hold
    // the last bank it loaded.
    TBank *Bank() const { return fBank; }
    void SetBank(TBank *bank) { fBank = bank; }
    // Not owned; the overview marks the questions picked while selecting (ExamStatus).
    TDisplayQuestionList *QuestionList() const { return fQuestions; }
    void SetQuestionList(TDisplayQuestionList *list) { fQuestions = list; }
    bool Selecting() const { return fSelecting; }
    void SetSelecting(bool value) { fSelecting = value; }
    bool FromExam() const { return fFromExam; }
    void SetFromExam(bool value) { fFromExam = value; }
    const QString &ExamName() const { return fExamName; }
    void SetExamName(const QString &name) { fExamName = name; }

    // Lays the question list out from the overview settings; nothing without a bank.
    void BuildGrid();
    // The entries of the selected-questions window while it exists, else the questions marked selected.
    int SelectedCount() const;
    // The question under the active cell, or nullptr.
    TDisplayQuestion *SelectedQuestion() const { return fSelectedQn; }
    const TBankOverviewLogic &Logic() const { return fLogic; }
    const TOverviewSheet &Sheet() const { return fSheet; }
    TfrmShowKey *KeyWindow() const { return frmShowKey.get(); }
    TfrmSelectedQuestions *SelectedWindow() const { return frmShowSelected.get(); }
    QString StatusText(int panel) const;

    // --- commands, as the tool buttons run them ---
    void ToggleKey();
    void ViewQuestion();
    void SaveAs();
    // The selecting click on the active cell.
    void SelectCell();
    // Fills and shows the hover details of a cell, as the timer does.
    void ShowDetails(int column, int row, const QPoint &at);
    QToolBar *ViewToolbar() const override { return tbOverview; }

    QTableView *xlsOverview = nullptr;
    QToolBar *tbOverview = nullptr;
    QAction *tbbKey = nullptr, *tbbView = nullptr, *tbbSaveAs = nullptr;
    QStatusBar *sbOverview = nullptr;
    QPlainTextEdit *memPopUp = nullptr;
    QMenu *pupOverview = nullptr;
    QAction *pupView = nullptr;
    QTimer *tmrShow = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Run(const std::function<void()> &command);
    void FormShow();
    void FormClose();
    void ActiveCellChanged(const QModelIndex &current);
    void ShowKeyWindow();
    QString CellKey(const TDisplayQuestion &question) const;

    TBank *fBank = nullptr;
    TDisplayQuestionList *fQuestions = nullptr;
    bool fSelecting = false;
    bool fFromExam = false;
    QString fExamName;
    TBankOverviewLogic fLogic;
    TOverviewSheet fSheet;
    TOverviewSheetModel *fModel = nullptr;
    TDisplayQuestion *fSelectedQn = nullptr;
    std::unique_ptr<TfrmShowKey> frmShowKey;
    std::unique_ptr<TfrmSelectedQuestions> frmShowSelected;
    QLabel *fPanels[2] = {nullptr, nullptr};
    QPoint fMouse;
    QPersistentModelIndex fCell;
    bool fClosed = false;
    bool fOpenedTables = false;
};
