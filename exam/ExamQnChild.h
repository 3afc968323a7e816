#pragma once
// The examination-questions view: the questions of one version of an examination in examination order, with
// the columns chosen for examination lists, and every command that changes what the version holds or its order
// (remove, with linked questions; the test flag; moves by button, dialog or drag and drop; random order) and
// that shows one question as the examination has it (view, preview, print). Each change is one transaction;
// only a real change by a user who may modify examinations stamps the examination.
#include "shell/BaseChildForm.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class IQuestionColumns;
class QMenu;
class QTableView;
class QToolBar;
class TBank;
class TDisplayQuestionList;
class TExam;
class TExamQn;
class TExamQnList;
class TExamQnListModel;
class TExamQuestionsLogic;
class TfrmQuestionChild;
class TfrmSubTestChild;
class TovDataset;
class TSettingsColumns;
class TUser;
enum TQuestionStyle : int;

class TfrmExamQnChild : public TfrmBaseChild
{
    Q_OBJECT
public:
    explicit TfrmExamQnChild(QWidget *owner = nullptr);
    ~TfrmExamQnChild() override;

    // --- set by the opener before the view is shown
    TUser *CurrentUser() const { return fCurrentUser; }
    void SetCurrentUser(TUser *user) { fCurrentUser = user; }
    // The open examination; not owned.
    TExam *CurrentExam() const { return fCurrentExam; }
    void SetCurrentExam(TExam *exam) { fCurrentExam = exam; }
    TBank *CurrentBank() const { return fCurrentBank; }
    void SetCurrentBank(TBank *bank) { fCurrentBank = bank; }
    // -1 the working copy, 0, 1, ... a stored version.
    int CurrentVersion() const { return fCurrentVersion; }
    void SetCurrentVersion(int version) { fCurrentVersion = version; }
    // The sub-test listed; empty for all questions.
    const QString &CurrentSubTest() const { return fCurrentSubTest; }
    void SetCurrentSubTest(const QString &name) { fCurrentSubTest = name; }
    // Distinct versions of the examination's rows, working copy included, as the examinations view counted them.
    int Versions() const { return fVersions; }
    void SetVersions(int versions) { fVersions = versions; }
    TovDataset *ExamQnTable() const { return fExamQnTable; }
    void SetExamQnTable(TovDataset *table) { fExamQnTable = table; }
    TovDataset *ExamItemTable() const { return fExamItemTable; }
    void SetExamItemTable(TovDataset *table) { fExamItemTable = table; }
    // The questions listed, read for the version shown.
    TExamQnList &ExamQuestions() const { return *fExamQuestions; }
    // False while one sub-test is listed: no multiple selection, no moves.
    bool ShowButtons() const { return fShowButtons; }

    // --- the windows beside it; not owned
    void SetSubTestPane(TfrmSubTestChild *pane) { fSubTestPane = pane; }
    // The questions view, whose examination mode previews and prints a question.
    void SetQuestionView(TfrmQuestionChild *view) { fQuestionView = view; }
    // The column settings; without one the program's column chooser while it exists, else the settings.
    void SetColumnSource(IQuestionColumns *columns) { fColumnSource = columns; }
    IQuestionColumns &ColumnSource() const;
    // Shows or hides the sub-test pane per the user's setting (the main window's UpdateSubtestsView).
    std::function<void()> OnUpdateSubtestsView;

    // --- reading
    void LoadQuestions(bool refreshData, bool keepSelection);
    void RefreshData(QObject *sender) override;
    void SetActions() override;
    QToolBar *ViewToolbar() const override { return tbExamQns; }
    // The examination question of the focused row; nullptr when there is none.
    TExamQn *CurrentQuestion() const { return fCurrent; }
    // The list rows selected, ascending.
    std::vector<int> SelectedRows() const;
    void SelectRows(const std::vector<int> &rows);

    // --- commands
    // Adds the bank questions the selector chose (its entries marked selected, each with its chosen items) to
    // the working copy in the adding order, in one transaction, and lists the questions that were there already.
    // Returns those lines.
    QStringList AddChosenQuestions(TDisplayQuestionList &chosen);
    // Add: the question selector over the view's bank, its chosen questions added to the working copy.
    void SelectQuestions();
    // Items: the chosen items of a multiple true/false question in the item preview, stored on OK.
    void ChooseItems();
    void RemoveQuestion();
    void ViewQuestion();
    void PrintOrPreview(bool print);
    void MoveUp();
    void MoveDown();
    void MoveByDialog();
    // A drop of the selected rows onto a list row (-1: outside the rows).
    void DropOnRow(int row);
    // Moves the selected rows so that the first lands at the one-based position.
    void RenumberQuestions(int target);
    void Randomise();
    void ToggleTest();
    void ShowColumns();
    void ShowBankNo();
    void ShowTestQns();
    // Whether a drag may end on the list: only a reorderable list that shows every question.
    bool AcceptsDrop() const;

    QWidget *cbExamQns = nullptr;
    QToolBar *tbExamQns = nullptr;
    QTableView *lvExamQns = nullptr;
    TExamQnListModel *ExamQnModel = nullptr;
    QMenu *pupExamQns = nullptr;
    QMenu *mnuShow = nullptr;
    QAction *mnuBreakTest = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool Ready() const { return fCurrentUser && fCurrentExam; }
    bool MayModify() const;
    QAction *Shared(const char *name) const;
    void BuildToolbarAndMenu();
    void SelectionChanged();
    void BuildColumns();
    void StoreColumnWidths();
    TExamQuestionsLogic Logic() const;
    // Refuses (message, list read again) when the examination has been deleted meanwhile.
    bool ExamGone();
    void ShowError(const std::exception &error);
    void Status(const QString &text) const;
    // After a real change: the list again, the sub-tests, and the examination stamped.
    void AfterChange(TQuestionStyle style, bool keepSelection = false);
    void SaveExamChange(TQuestionStyle style);
    TQuestionStyle FirstStyle() const;
    // The keys (bank, number, item) of the rows selected, and the rows of those keys selected again.
    QStringList SelectedKeys() const;
    void SelectKeys(const QStringList &keys);
    // The list read again with the same rows selected.
    void Reload(const QStringList &keys);
    int DisplayedNumber(int position) const;

    TUser *fCurrentUser = nullptr;
    TExam *fCurrentExam = nullptr;
    TBank *fCurrentBank = nullptr;
    int fCurrentVersion = -1;
    QString fCurrentSubTest;
    int fVersions = 0;
    TovDataset *fExamQnTable = nullptr;
    TovDataset *fExamItemTable = nullptr;
    std::unique_ptr<TExamQnList> fExamQuestions;
    bool fShowButtons = true;
    bool fChanged = false;
    bool fLoading = false;
    bool fToolbarBuilt = false;
    TExamQn *fCurrent = nullptr;
    TfrmSubTestChild *fSubTestPane = nullptr;
    TfrmQuestionChild *fQuestionView = nullptr;
    IQuestionColumns *fColumnSource = nullptr;
    std::unique_ptr<TSettingsColumns> fOwnColumns;
};
