#pragma once
// The questions view: the questions of the open bank's selected category in a grid whose columns come from the
// column settings, rows coloured for deleted, cut, copied and found questions, and the main window's shared
// question commands bound to this view while it is shown. The category pane tells it which category to list.
#include "bankui/QuestionActionRules.h"
#include "bankui/QuestionColumns.h"
#include "bankui/QuestionListModel.h"
#include "model/DisplayQuestion.h"
#include "shell/BaseChildForm.h"

#include <QItemSelection>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QToolBar;
class QTreeView;
class TBank;
class TfrmCategoryChild;
class TovDataset;
class TQuestionCommands;
class TQuestionViewPrint;
class TUser;

class TfrmQuestionChild : public TfrmBaseChild
{
    Q_OBJECT
public:
    explicit TfrmQuestionChild(QWidget *owner = nullptr);
    ~TfrmQuestionChild() override;

    TBank *CurrentBank() const { return fCurrentBank; }
    void SetCurrentBank(TBank *bank) { fCurrentBank = bank; }
    TUser *CurrentUser() const { return fCurrentUser; }
    void SetCurrentUser(TUser *user) { fCurrentUser = user; }
    TovDataset *QuestionTable() const { return fQuestionTable; }
    void SetQuestionTable(TovDataset *table) { fQuestionTable = table; }
    TovDataset *CategoryTable() const { return fCategoryTable; }
    void SetCategoryTable(TovDataset *table) { fCategoryTable = table; }
    int CurrentCategory() const { return fCurrentCategory; }
    // Stores the number only.
    void SetCurrentCategory(int category) { fCurrentCategory = category; }
    bool Expanded() const { return fExpanded; }
    int CurrentQuestion() const { return fCurrentQuestion; }
    void SetCurrentQuestion(int number) { fCurrentQuestion = number; }
    TDisplayQuestion *CurrentEntry() const { return fCurrentEntry; }
    // The item an examination view points at (-1 none), handed to the question a print or preview shows.
    int CurrentItem() const { return fCurrentItem; }
    void SetCurrentItem(int item) { fCurrentItem = item; }

    // --- what the examination views set before they drive the view's print or preview
    bool FromExam() const { return fFromExam; }
    void SetFromExam(bool v) { fFromExam = v; }
    // The question's number in the examination.
    int CurrentExamQnNo() const { return fCurrentExamQnNo; }
    void SetCurrentExamQnNo(int v) { fCurrentExamQnNo = v; }
    // The item numbers, as text, the examination chose from the question.
    const QStringList &ItemList() const { return fItemList; }
    void SetItemList(const QStringList &items) { fItemList = items; }
    bool Editing() const { return fEditing; }
    void SetEditing(bool editing) { fEditing = editing; }
    TDisplayQuestionList &QuestionList() { return fQuestionList; }
    QToolBar *ViewToolbar() const override { return tbQuestion; }
    // The paste of questions into a category (the category pane's drop files or moves the dragged questions
    // through it); until it is set, questions cannot be dropped on categories.
    std::function<void(int toCategory, TDisplayQuestionList &questions)> OnPasteQuestions;

    // The category pane beside the view; not owned.
    TfrmCategoryChild *CategoryPane() const { return fCategoryPane; }
    void SetCategoryPane(TfrmCategoryChild *pane) { fCategoryPane = pane; }
    IQuestionColumns &ColumnSource() const;
    // The commands that change questions (add, edit, duplicate, delete, paste, find and replace).
    TQuestionCommands &Commands() const { return *fQuestionCommands; }
    // Printing and previewing one question, and the hand-offs to the export, import and selection windows.
    TQuestionViewPrint &Printing() const { return *fQuestionPrint; }

    QAction *SharedAction(const QString &name) const;
    // A command for a shared action; an action without one stays disabled.
    void SetCommand(const QString &actionName, std::function<void()> command);
    bool HasCommand(const QString &actionName) const { return fCommands.count(actionName) > 0; }
    // Why an action without a command cannot run; its hint while it stays disabled.
    void SetUnavailableHint(const QString &actionName, const QString &hint) { fUnavailable[actionName] = hint; }

    void RefreshData(QObject *sender) override;
    void SetActions() override;
    void UpdateQuestions(int category, bool expanded, bool forceRefresh);
    void UpdateColumns();
    void SaveColumnWidths();
    // The status text of the last reload (also shown on the main window's status bar).
    const QString &StatusText() const { return fStatusText; }
    bool Updating() const { return fUpdating; }
    // True while the rest of a long list is still being read; its first rows are shown and usable already.
    bool Filling() const { return fFillAfter.has_value(); }
    // How many question rows the first part of a fill reads, and each later one.
    static constexpr int FirstPartRows = 150;
    static constexpr int NextPartRows = 1500;
    // What the action rules saw at the last SetActions.
    TQuestionViewState ViewState() const;

    // Selected entries in list order.
    QList<TDisplayQuestion *> SelectedQuestions() const;
    int SelectedCount() const;
    // Makes the row current, focused and the only one selected.
    void SelectOnly(int row);

    // --- commands ---
    void CopyQuestions(bool add);
    void CutQuestions(bool add);
    void SelectAllQuestions();
    void ToggleShow(const QString &actionName);

    QWidget *cbQuestions;
    QToolBar *tbQuestion;
    QTreeView *lvQuestions;
    TQuestionListModel *QuestionModel;
    QMenu *pupQuestions;
    QMenu *mnuPrint;
    QMenu *mnuPreview;
    QMenu *mnuShow;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildActions(const QList<QAction *> &actions);
    QMenu *MainMenu(const char *name) const;
    void BuildToolbarAndMenu();
    void Bind();
    void Unbind();
    void SetStatus(const QString &text);
    void SetCurrentRow(int row);
    void SelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void ShowPopup(const QPoint &pos);
    void DoubleClicked(const QModelIndex &index);
    QString Label() const;
    void FillNextPart();
    void ScheduleNextPart();
    // The list is complete (or could not be read): the final status, the found questions selected.
    // failed: why the list could not be read, empty when it was.
    void FinishFill(const QString &failed);

    TBank *fCurrentBank = nullptr;
    TUser *fCurrentUser = nullptr;
    TovDataset *fQuestionTable = nullptr;
    TovDataset *fCategoryTable = nullptr;
    TfrmCategoryChild *fCategoryPane = nullptr;
    int fCurrentCategory = 0;
    bool fExpanded = true;
    int fCurrentQuestion = 0;
    TDisplayQuestion *fCurrentEntry = nullptr;
    bool fEditing = false;
    bool fUpdating = false;
    bool fShown = false;
    QString fStatusText;
    QString fFilledBank;
    TDisplayQuestionList fQuestionList;
    std::unique_ptr<IQuestionColumns> fOwnColumns;
    IQuestionColumns *fColumnSource = nullptr;
    std::unique_ptr<TQuestionCommands> fQuestionCommands;
    std::unique_ptr<TQuestionViewPrint> fQuestionPrint;
    std::map<QString, QString> fUnavailable;
    int fCurrentItem = -1;
    bool fFromExam = false;
    int fCurrentExamQnNo = 0;
    QStringList fItemList;
    std::map<QString, QAction *> fActions;
    std::map<QString, std::function<void()>> fCommands;
    std::vector<QAction *> fSheetItems;
    // What the parts of the current fill read, the number the next one starts after, and the fill a part
    // belongs to (a newer fill makes the parts of older ones stop).
    TDisplayQuestionOptions fFillOptions;
    TDisplayQuestionCondition fFillCondition;
    std::optional<int> fFillAfter;
    unsigned fFillGeneration = 0;
    // The entry to make current when a later part brings it, unless the user chose another row meanwhile.
    QString fPendingCurrentKey;
    bool fSelectingRow = false;
};
