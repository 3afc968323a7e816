#pragma once
// The category tree of one bank, in two roles: the pane docked beside the questions view (add, rename in place,
// delete, sort, drop questions onto a category, and the selection tells the questions view what to list), and a
// small modal picker in which another window lets the user choose one category. The tree is read from table cat
// and written back as a whole when it has changed.
#include "shell/BaseChildForm.h"

#include <QHash>
#include <QString>

#include <set>

class QAction;
class QLabel;
class QPushButton;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TBank;
class TCategory;
class TfrmQuestionChild;
class TovDataset;
class TUser;

enum TCategoryChildFormPurpose { fpUndefined, fpCategoryPane, fpCategoryPicker };

class TfrmCategoryChild : public TfrmBaseChild
{
    Q_OBJECT
public:
    explicit TfrmCategoryChild(QWidget *owner = nullptr);
    ~TfrmCategoryChild() override;

    TCategoryChildFormPurpose FormPurpose() const { return fFormPurpose; }
    // Refused while the window is shown.
    void SetFormPurpose(TCategoryChildFormPurpose purpose);
    QString GetHelpSubContext(QWidget *control) const override;
    TBank *CurrentBank() const { return fCurrentBank; }
    void SetCurrentBank(TBank *bank) { fCurrentBank = bank; }
    TUser *CurrentUser() const { return fCurrentUser; }
    void SetCurrentUser(TUser *user) { fCurrentUser = user; }
    TovDataset *CategoryTable() const { return fCategoryTable; }
    void SetCategoryTable(TovDataset *table) { fCategoryTable = table; }
    int CurrentCategory() const { return fCurrentCategory; }
    // Stores the number and, in the pane, selects its node.
    void SetCurrentCategory(int category);
    bool Editing() const { return fEditing; }
    void SetEditing(bool editing) { fEditing = editing; }
    bool ListChanged() const { return fListChanged; }
    void SetListChanged(bool changed) { fListChanged = changed; }
    QLabel *StatusLabel() const { return fStatusLabel; }
    void SetStatusLabel(QLabel *label) { fStatusLabel = label; }
    bool Loading() const { return fLoading; }
    QToolBar *ViewToolbar() const override { return tbCategory; }
    // The questions view the pane drives; not owned.
    void SetQuestionView(TfrmQuestionChild *view) { fQuestionView = view; }
    // The category actions are the main window's (by name) while it exists; these are used in its place, and
    // the pane makes its own for any name missing from both.
    void SetSharedActions(const QList<QAction *> &actions);

    void GetCategories();
    // The tree read again, opened out as it was and on the path to the category, without the list following each
    // step, then the category selected (the first node when there is no such category).
    void ReloadExpanded(int category);
    // Writes the tree when it has changed; problems are shown together and keep the tree marked changed.
    // False when another user's change refused the save and the user chose to stay with their changes unsaved.
    bool SaveCategories();
    void UpdateSort(bool setChanged);
    void RefreshData(QObject *sender) override;
    void SetActions() override;

    // --- commands ---
    void AddCategory();
    void DeleteCategory();
    void EditCategory();

    // The selection-change handling for a node (also run on every expansion and collapse).
    void NodeChanged(QTreeWidgetItem *node, QObject *sender);
    static TCategory *CategoryOf(QTreeWidgetItem *node);
    QTreeWidgetItem *NodeOfCategory(int number) const;
    // Shows the picker modally; the chosen category (0 after Esc).
    int Pick();
    // Dropping the questions view's selection on a node, as the tree's drag and drop events run it: Ctrl files
    // the questions under the node's category as well, Ctrl+Shift moves them there.
    bool AcceptsDrop(const QObject *source, Qt::KeyboardModifiers modifiers) const;
    bool DropQuestions(QTreeWidgetItem *node, Qt::KeyboardModifiers modifiers);

    QTreeWidget *tvwCategories;
    QToolBar *tbCategory;
    QMenu *pupCategory;
    // The picker's own part below the tree: what to do, and OK and Cancel.
    QWidget *pnlPicker;
    QLabel *lblPickerHint;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // How the pane showed a bank's tree: the categories opened out, the one selected, how far it was scrolled.
    struct TTreeState {
        std::set<int> Expanded;
        int Current = 0;
        int Scroll = 0;
    };
    TTreeState TreeState() const;
    // Opens out and selects as the state says, for the nodes the tree still has; false when no node is selected.
    bool ApplyTreeState(const TTreeState &state);
    // The state of the tree shown, kept for when the pane shows the bank again.
    void KeepTreeState();
    // The pane showing a bank again: as this session left it, else on the category used last; false for neither.
    bool RestoreTreeState();
    void RequirePurpose() const;
    void SetStatus(const QString &text);
    void Bind();
    void Unbind();
    QMenu *CategoryMenu() const;
    int TakeNextNumber();
    void SelectInitialNode();

    TCategoryChildFormPurpose fFormPurpose = fpUndefined;
    TBank *fCurrentBank = nullptr;
    TUser *fCurrentUser = nullptr;
    TovDataset *fCategoryTable = nullptr;
    TfrmQuestionChild *fQuestionView = nullptr;
    QLabel *fStatusLabel = nullptr;
    int fCurrentCategory = 0;
    int fNextNumber = -1;
    bool fEditing = false;
    bool fListChanged = false;
    bool fLoading = false;
    bool fCanChange = true;
    bool fJustEdited = false;
    bool fSorted = false;
    // Categories added here and not yet saved: they take their numbers at the save.
    std::set<const TCategory *> fUnsaved;
    // Per bank (file name), how the pane last showed its tree in this session.
    QHash<QString, TTreeState> fKept;
    QAction *fAdd = nullptr;
    QAction *fDelete = nullptr;
    QAction *fEdit = nullptr;
    QAction *fPaste = nullptr;
};
