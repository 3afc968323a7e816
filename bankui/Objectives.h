#pragma once
// "Course Objectives": the five-level objective tree of one bank (domain, course, skill, subject, objective). In
// edit mode it adds, renames and deletes nodes, prints the objectives report and exports the tree to a workbook;
// in pick mode it returns the chain of nodes from the domain down to the node the user chose. New nodes live in
// the tree until it is saved, except a new parent that receives a child, which is stored at once; deleted nodes
// are marked at once and purged when the tree is saved.
#include "document/ReportEngine.h"
#include "shell/BaseDialogForm.h"
#include "util/StringList.h"
#include "util/TypedStringList.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TBank;
class TCourse;
class TUser;
class TfraButtons;

namespace Objectives
{

// The label of a tree level: 0 "Bank Name", 1 to 5 the domain to objective labels of the settings.
QString LevelLabel(int treeLevel);

// The question asked before a node with linked questions is edited or deleted: one line each, the first five
// numbers in text order and "(more...)" after them.
QString ChangeQuestion(const QStringList &numbers, const QString &levelLabel, bool deleting);

// The numbers of the questions filed at the node and every node below it, sorted as text without duplicates.
QStringList QuestionsBelow(const TCourse &node);

// One line of the report and of the workbook: the names of the columns it fills (0 domain to 4 objective, 5
// the question number). A line continuing a path after a page break repeats the names above it.
struct TObjectiveLine {
    QString Cells[6];
    // The names of the path above the first thing the line prints, for a line that opens a page.
    QString Path[6];
};

// The lines of a tree, walked in order: a node's name goes in its level's column of the current line, a
// question number alone in the last column; a line ends after each number and after each node without
// entries.
std::vector<TObjectiveLine> ObjectiveLines(const TStringListOf<TCourse> &domains);

// The landscape A4 report: title and bank name over every page, the heading line of the table on every page, the
// lines shaded in turn, the path of the current line repeated at the top of a continued page.
void SetUpObjectivesReport(TReportSystem &system, const QString &title, const QString &bankName,
                           const TStringListOf<TCourse> *domains);

// The workbook: the level labels and the question label + " No." in bold on row 1, the lines from row 2, the
// columns as wide as their longest text. Raises an error when the file cannot be written.
void ExportObjectives(const TStringListOf<TCourse> &domains, const QString &fileName);

} // namespace Objectives

class TfrmObjectives : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmObjectives(QWidget *owner = nullptr);
    ~TfrmObjectives() override;

    TBank *Bank() const { return fBank; }
    void SetBank(TBank *bank) { fBank = bank; }
    TUser *User() const { return fUser; }
    void SetUser(TUser *user) { fUser = user; }
    bool LoadBank() const { return fLoadBank; }
    void SetLoadBank(bool value) { fLoadBank = value; }
    bool ShowMenus() const { return fShowMenus; }
    void SetShowMenus(bool value) { fShowMenus = value; }
    bool AllowObjectiveAddition() const { return fAllowObjectiveAddition; }
    void SetAllowObjectiveAddition(bool value);
    bool AllowObjectiveEditing() const { return fAllowObjectiveEditing; }
    void SetAllowObjectiveEditing(bool value);
    bool AllowObjectiveDeletion() const { return fAllowDeletion; }
    void SetAllowObjectiveDeletion(bool value);
    // Pick mode, after OK: the chain from the domain down to the chosen node; the caller takes it over.
    std::unique_ptr<TCourse> TakeNewCourseObjective() { return std::move(fCourse); }
    const TCourse *NewCourseObjective() const { return fCourse.get(); }
    const QString &ReportTitle() const { return fReportTitle; }
    TReportSystem &ReportSystem() { return rpsObjectives; }

    // The OK button takes the place of Close, which is hidden.
    void HideCloseButton();
    // Rebuilds the tree from the bank's objective list.
    void GetObjectives();
    QString GetHelpSubContext(QWidget *control) const override;

    QToolBar *tbObjectives = nullptr;
    QMenuBar *mnuMain = nullptr;
    QMenu *pupTree = nullptr;
    QTreeWidget *TreeView = nullptr;
    QWidget *NodeHintPanel = nullptr;
    QLabel *HintLabel = nullptr;
    TfraButtons *fraButtons = nullptr;
    QAction *actAddObjective = nullptr, *actEditObjective = nullptr, *actDeleteObjective = nullptr;
    QAction *actPrint = nullptr, *actExport = nullptr;

    // The tree level of a node (0 the root).
    static int TreeLevel(const QTreeWidgetItem *node);
    static TCourse *CourseOf(const QTreeWidgetItem *node);

protected:
    void showEvent(QShowEvent *event) override;
    bool CloseQuery() override;

private:
    void FormShow();
    void SetActionStates();
    void UpdateActionVisibility();
    void UpdateHint();
    bool ConfirmObjectiveChange(QTreeWidgetItem *node, bool deleting);
    void actAddObjectiveExecute();
    void actEditObjectiveExecute();
    void actDeleteObjectiveExecute();
    void actPrintExecute();
    void actExportExecute();
    void fraButtonsbtnOKClick();
    void btnCancelClick();
    void TreeViewDblClick(QTreeWidgetItem *node);
    void AddNodes(QTreeWidgetItem *parent, const TStringListOf<TCourse> &list);
    void StoreNode(QTreeWidgetItem *node);
    void SaveObjectiveTree();
    // Offers the choices after another user's change refused the save; true when the stored tree replaced the
    // user's.
    bool AskAfterRefusedSave(const class EChangedByOther &conflict);
    void PurgeDeletedObjectives();
    void SaveEdits();
    // Puts back what this window wrote at once when the user leaves without saving.
    void UndoImmediateWrites();
    std::unique_ptr<TCourse> BuildChain(QTreeWidgetItem *node) const;

    TBank *fBank = nullptr;
    TUser *fUser = nullptr;
    bool fLoadBank = false;
    bool fShowMenus = false;
    bool fAllowObjectiveAddition = true;
    bool fAllowObjectiveEditing = true;
    bool fAllowDeletion = true;
    std::unique_ptr<TCourse> fCourse;
    TStringList fQuestionList;
    QString fReportTitle;
    TReportSystem rpsObjectives;
    // Nodes added in this window that are not in the bank's list yet.
    std::vector<std::unique_ptr<TCourse>> fNewNodes;
    // Rows written at once (new parents) and rows marked deleted, by level and number, until the tree is saved.
    std::vector<std::pair<int, int>> fStoredAtOnce, fMarkedDeleted;
    bool fChanged = false;
    bool fShown = false;
    bool fFilling = false;
    bool fClosingSaved = false;
    // The node whose row another user's change refused the last save of.
    QString fRefusedName;
    QAction *fSepAfterDelete = nullptr, *fSepAfterEdit = nullptr;
};

// The question editor's objective picker: the window in pick mode for the bank; the chosen chain, or nullptr when
// the user cancels.
std::unique_ptr<TCourse> PickCourseObjective(QWidget *owner, TBank *bank, TUser *user);
