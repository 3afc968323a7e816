/*
 * Shows the categories of a bank as a tree, either as a pane that drives the question list or as a
 * picker that returns one category number. showEvent loads the tree with GetCategories, restores
 * or chooses a selection and hands it to NodeChanged, which records the number and has the pane's
 * question list follow. Adding and renaming change just the tree until SaveCategories writes it on
 * refresh, close, hide or a drop on a new category, while deleting a stored category goes to the
 * database at once. fLoading and fCanChange keep the tree's signals quiet while the code itself
 * changes the tree. The form purpose must be set before the form is shown.
 */
#include "bankui/CategoryChild.h"
#include "bankui/QuestionChild.h"
#include "bankui/QuestionClipboard.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/RowVersion.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "data/ovDataset.h"
#include "model/Bank.h"
#include "model/Category.h"
#include "model/CategoryStore.h"
#include "shell/ChangedByOther.h"
#include "shell/DialogService.h"
#include "shell/FormBuilder.h"
#include "shell/MainFormIntf.h"
#include "shell/SharedActions.h"
#include "shell/UIHelpers.h"
#include "shell/ViewFile.h"
#include "util/Article.h"
#include "util/Exceptions.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace
{

// A node owns its category; captions sort without case, as the tree always has.
class TCategoryItem : public QTreeWidgetItem
{
public:
    // The caption starts as a copy of the description. Typing in the tree changes the caption
    // alone, and SaveCategories copies it back into the category.
    explicit TCategoryItem(std::unique_ptr<TCategory> category) : fCategory(std::move(category))
    {
        setText(0, fCategory->Description());
    }
    TCategory *Category() const { return fCategory.get(); }
    bool operator<(const QTreeWidgetItem &other) const override
    {
        return QString::localeAwareCompare(text(0).toLower(), other.text(0).toLower()) < 0;
    }

private:
    // Deleting the node or clearing the tree destroys the category with it. Raw pointers held
    // elsewhere, such as those in fUnsaved, have to be dropped at the same time.
    std::unique_ptr<TCategory> fCategory;
};

// Counts the ancestors, so a top-level node gives 0 and a child of its child gives 2.
// SaveCategories stores the result as the category's level, and SetActions uses it to rule out
// deleting a top-level node.
int Depth(const QTreeWidgetItem *node)
{
    int depth = 0;
    for (const QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        ++depth;
    return depth;
}

void ExpandWithDescendants(QTreeWidgetItem *node)
{
    node->setExpanded(true);
    for (int i = 0; i < node->childCount(); ++i)
        ExpandWithDescendants(node->child(i));
}

// The opened-out categories as the user-bank setting keeps them, and back; what is no category number is passed
// over, as is a number the tree no longer has when the state is applied.
QString ExpandedText(const std::set<int> &expanded)
{
    // The set is ordered, so 7, 2 and 5 come out as "2,5,7".
    QStringList numbers;
    for (int number : expanded)
        numbers << QString::number(number);
    return numbers.join(QLatin1Char(','));
}

// Spaces around a number are trimmed and empty parts skipped, so "4, 9,,x" gives 4 and 9. A number
// that occurs twice is kept once.
std::set<int> ExpandedNumbers(const QString &text)
{
    std::set<int> expanded;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = part.trimmed().toInt(&ok);
        if (ok)
            expanded.insert(number);
    }
    return expanded;
}

// Every node in tree order (parents before children, children in order).
QList<QTreeWidgetItem *> TreeOrder(QTreeWidget *tree)
{
    // The list is a snapshot of node pointers and is out of date as soon as a node is deleted or
    // the tree is cleared. SaveCategories uses a node's index in it as the stored order.
    QList<QTreeWidgetItem *> nodes;
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *n) {
        nodes << n;
        for (int i = 0; i < n->childCount(); ++i)
            walk(n->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i));
    return nodes;
}

QString LabelOrDefault(const QString &label, const char *fallback)
{
    return label.isEmpty() ? QString::fromLatin1(fallback) : label;
}

} // namespace

TfrmCategoryChild::TfrmCategoryChild(QWidget *owner) : TfrmBaseChild(owner)
{
    const TFormBuilder build(this);
    setObjectName("frmCategoryChild");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tbCategory = build.Make<QToolBar>("tbCategory");
    layout->addWidget(tbCategory);
    tvwCategories = build.Make<QTreeWidget>("tvwCategories");
    tvwCategories->setHeaderHidden(true);
    tvwCategories->setColumnCount(1);
    tvwCategories->setIndentation(35);
    tvwCategories->setEditTriggers(QAbstractItemView::EditKeyPressed);
    tvwCategories->setContextMenuPolicy(Qt::CustomContextMenu);
    tvwCategories->setAcceptDrops(true);
    tvwCategories->viewport()->setAcceptDrops(true);
    // The tree takes drops but starts no drags of its own, so nodes cannot be moved about with the
    // mouse. What a drop does is decided in eventFilter.
    tvwCategories->setDragDropMode(QAbstractItemView::DropOnly);
    // Drag and drop events arrive at the viewport and key events at the tree itself, so the filter
    // has to sit on both.
    tvwCategories->viewport()->installEventFilter(this);
    tvwCategories->installEventFilter(this);
    layout->addWidget(tvwCategories);
    pnlPicker = build.Make<QWidget>("pnlPicker");
    auto *picker = new QVBoxLayout(pnlPicker);
    lblPickerHint = TFormBuilder(pnlPicker).Label("lblPickerHint");
    lblPickerHint->setWordWrap(true);
    picker->addWidget(lblPickerHint);
    AddOkCancelRow(picker, pnlPicker, QStringLiteral("OK"), QStringLiteral("Cancel"), btnOK, btnCancel);
    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOK); });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        // Pick returns fCurrentCategory, so it has to go back to 0 here to tell the caller that
        // nothing was chosen.
        fCurrentCategory = 0;
        done(mrCancel);
    });
    pnlPicker->hide();
    layout->addWidget(pnlPicker);
    pupCategory = build.Make<QMenu>("pupCategory");

    // Passing the tree as the sender tells NodeChanged that the selection was made in the tree, so
    // it does not call setFocus on the form.
    connect(tvwCategories, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { NodeChanged(current, tvwCategories); });
    // Opening or closing a node also makes it the current one. The question list has to be told
    // even if the node was current already, because UpdateQuestions takes the expanded state as
    // well as the number.
    connect(tvwCategories, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *n) {
        fJustEdited = false;
        NodeChanged(n, tvwCategories);
    });
    connect(tvwCategories, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *n) {
        fJustEdited = false;
        NodeChanged(n, tvwCategories);
    });
    // The tree raises this signal for changed flags as well as for a typed caption, so changes
    // made while loading must not count as edits. fJustEdited lets eventFilter recognise the Enter
    // key that ended the typing.
    connect(tvwCategories, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *, int) {
        if (fLoading)
            return;
        fListChanged = true;
        fJustEdited = true;
    });
    connect(tvwCategories, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (fFormPurpose == fpCategoryPicker)
            done(mrOK);
        else if (fQuestionView && fQuestionView->isVisible())
            fQuestionView->lvQuestions->setFocus();
    });
    connect(tvwCategories, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The row under the pointer becomes current first, so the menu's actions are enabled for
        // that row and work on it.
        if (QTreeWidgetItem *n = tvwCategories->itemAt(pos))
            tvwCategories->setCurrentItem(n);
        if (fFormPurpose == fpCategoryPane && fEditing) {
            SetActions();
            pupCategory->popup(tvwCategories->viewport()->mapToGlobal(pos));
        }
    });
    // With an empty list the actions come from the main form, or are made here if it has none, so
    // fAdd, fDelete and fEdit are set from the start.
    SetSharedActions({});
}

// The shared actions can belong to the main form, so handlers that call into this object are taken
// off them first. fLoading then keeps the signals raised by clearing the tree from reaching
// NodeChanged.
TfrmCategoryChild::~TfrmCategoryChild()
{
    Unbind();
    fLoading = true;
    tvwCategories->clear();
}

// The purpose decides how showEvent sets up the toolbar, menu and picker buttons, so changing it
// on a visible form is refused with an exception.
void TfrmCategoryChild::SetFormPurpose(TCategoryChildFormPurpose purpose)
{
    if (isVisible())
        throw Exception(QString::fromLatin1(metaObject()->className()) +
                        ".FormPurpose must be set before showing the form");
    fFormPurpose = purpose;
}

void TfrmCategoryChild::RequirePurpose() const
{
    if (fFormPurpose == fpUndefined)
        throw Exception("The " + QString::fromLatin1(metaObject()->className()) +
                        ".FormPurpose property must be set before performing this action");
}

QString TfrmCategoryChild::GetHelpSubContext(QWidget *) const
{
    switch (fFormPurpose) {
    case fpCategoryPane:
        return QStringLiteral("CategoryPane");
    case fpCategoryPicker:
        return QStringLiteral("CategoryPicker");
    case fpUndefined:
        break;
    }
    return QStringLiteral("Undefined");
}

void TfrmCategoryChild::SetSharedActions(const QList<QAction *> &actions)
{
    // The old actions must be released before the pointers are replaced, since Unbind reaches them
    // through fAdd, fDelete and fEdit.
    Unbind();
    // Looks for an action by object name, first in the given list and then in the main form. If
    // neither has it, a disabled action owned by this form stands in, so the result is not null.
    const auto find = [&](const char *name, const char *caption) {
        for (QAction *a : actions)
            if (a && a->objectName() == QLatin1String(name))
                return a;
        if (MainFormIntf)
            if (QAction *a = MainFormIntf->Action(QString::fromLatin1(name)))
                return a;
        auto *own = new QAction(QString::fromLatin1(caption), this);
        own->setObjectName(name);
        own->setEnabled(false);
        return own;
    };
    fAdd = find("actAddCategory", "Add");
    fDelete = find("actDeleteCategory", "Delete");
    fEdit = find("actEditCategory", "Edit");
    // Unlike the other three, the paste action may stay null, and the menu then goes without it.
    // One from the given list takes precedence over the main form's.
    fPaste = MainFormIntf ? MainFormIntf->Action(QStringLiteral("actPasteQuestion")) : nullptr;
    for (QAction *a : actions)
        if (a && a->objectName() == QLatin1String("actPasteQuestion"))
            fPaste = a;
    tbCategory->clear();
    pupCategory->clear();
    const std::pair<QAction *, const char *> buttons[] = {
        {fAdd, "tbbAddCategory"}, {fDelete, "tbbDeleteCategory"}, {fEdit, "tbbEditCategory"}};
    for (const auto &[action, button] : buttons) {
        tbCategory->addAction(action);
        if (QWidget *w = tbCategory->widgetForAction(action))
            w->setObjectName(button);
        pupCategory->addAction(action);
    }
    pupCategory->addSeparator();
    if (fPaste)
        pupCategory->addAction(fPaste);
    // If the actions are exchanged while the pane is showing, the new ones need their handlers
    // now, as no further show event is due.
    if (isVisible() && fFormPurpose == fpCategoryPane)
        Bind();
}

void TfrmCategoryChild::Bind()
{
    BindActionHandler(fAdd, this, [this] { AddCategory(); });
    BindActionHandler(fDelete, this, [this] { DeleteCategory(); });
    BindActionHandler(fEdit, this, [this] { EditCategory(); });
}

// Takes a handler off only where this form is still its context, so an action that something else
// has bound since keeps its handler. Calling it twice does no harm for the same reason.
void TfrmCategoryChild::Unbind()
{
    for (QAction *a : {fAdd, fDelete, fEdit})
        if (a && ActionHandlerContext(a) == this)
            BindActionHandler(a, this, nullptr);
}

QMenu *TfrmCategoryChild::CategoryMenu() const
{
    return MainFormIntf ? MainFormIntf->Menu(QStringLiteral("mnuCategory")) : nullptr;
}

void TfrmCategoryChild::SetStatus(const QString &text)
{
    if (fStatusLabel)
        fStatusLabel->setText(text);
    if (fFormPurpose == fpCategoryPane && MainFormIntf)
        MainFormIntf->SetStatus(text);
}

// A null node, or one that is not a TCategoryItem, gives null, so callers can pass currentItem()
// or itemAt() results straight in.
TCategory *TfrmCategoryChild::CategoryOf(QTreeWidgetItem *node)
{
    auto *item = dynamic_cast<TCategoryItem *>(node);
    return item ? item->Category() : nullptr;
}

// Searches the whole tree in order and returns the first match, or null if the number is not
// there. The pointer lasts until the tree is next loaded or cleared.
QTreeWidgetItem *TfrmCategoryChild::NodeOfCategory(int number) const
{
    for (QTreeWidgetItem *n : TreeOrder(tvwCategories))
        if (const TCategory *c = CategoryOf(n); c && c->Number() == number)
            return n;
    return nullptr;
}

void TfrmCategoryChild::SetCurrentCategory(int category)
{
    // The number is kept even if the tree has no such node. In the pane, selecting the node raises
    // currentItemChanged, and the question list follows through NodeChanged; the picker just
    // remembers the number.
    fCurrentCategory = category;
    if (fFormPurpose != fpCategoryPane)
        return;
    if (QTreeWidgetItem *n = NodeOfCategory(category))
        tvwCategories->setCurrentItem(n);
}

// --- loading and saving -----------------------------------------------------------------------------------------

void TfrmCategoryChild::GetCategories()
{
    // Everything unsaved is given up here: new categories, typed captions and the changed mark.
    // Callers that want to keep them must run SaveCategories first. fUnsaved is emptied before the
    // tree, because its pointers die with the nodes.
    fListChanged = false;
    fNextNumber = -1;
    fUnsaved.clear();
    // The earlier value is put back instead of false, because RefreshData, ReloadExpanded and
    // showEvent call this with fLoading already set and rely on it staying set.
    const bool wasLoading = fLoading;
    fLoading = true;
    tvwCategories->clear();
    fLoading = wasLoading;
    if (!fCurrentBank || !fCurrentBank->OpenQuestionTables())
        return;
    const QString bank = fCurrentBank->FileName();
    SetStatus("Loading " + Defaults->CategoryLabel + " List, Please Wait...");
    fLoading = true;
    try {
        // The lookup table is opened if need be, but the rows of the tree come from the store.
        if (fCategoryTable && !fCategoryTable->Active())
            fCategoryTable->Open();
        // The bank's whole tree, whether a table is given or not: a picker opened without one still offers
        // every category to choose from.
        TCategoryStore store(MainConnection());
        std::vector<std::unique_ptr<TCategory>> rows = store.Load(bank);
        if (rows.empty() && fCategoryTable) {
            // The root the tree shows is a row from the start, so that questions can be filed under it and
            // pasted into it before anything else is saved.
            rows.push_back(store.InsertRoot(bank, fCurrentBank->Name()));
            // The table the question editor looks categories up in was read before the root existed.
            fCategoryTable->Refresh();
        } else if (rows.empty()) {
            rows.push_back(TCategoryStore::MakeRoot(bank, fCurrentBank->Name()));
            fListChanged = true;
        }
        std::vector<int> levels;
        int highest = 0;
        for (const auto &c : rows) {
            levels.push_back(c->Level());
            highest = std::max(highest, c->Number());
        }
        const std::vector<int> parents = CategoryTreeParents(levels);
        std::vector<QTreeWidgetItem *> nodes;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The node takes over the category, so rows[i] is empty from here on. nodes holds just
            // the rows built so far, which means a parent's index must be smaller than i; a
            // negative index makes a top-level node.
            auto *node = new TCategoryItem(std::move(rows[i]));
            if (parents[i] >= 0)
                nodes[std::size_t(parents[i])]->addChild(node);
            else
                tvwCategories->addTopLevelItem(node);
            nodes.push_back(node);
        }
        // If the highest number loaded is 12, the next new category gets 13 for the time being. As
        // highest starts at 0, the result is at least 1.
        fNextNumber = highest + 1;
        const bool editable = fFormPurpose == fpCategoryPane && fCurrentUser && fCurrentUser->Privileges().CanModifyQn;
        // Changing the flags raises itemChanged, which is why fLoading must still be set here;
        // otherwise each load would mark the tree as edited.
        for (QTreeWidgetItem *n : nodes)
            n->setFlags(editable ? n->flags() | Qt::ItemIsEditable : n->flags() & ~Qt::ItemIsEditable);
    } catch (const std::exception &e) {
        fLoading = wasLoading;
        SetStatus(QString());
        MessageDlg(e.what(), mtError, 0, mbOK);
        return;
    }
    fLoading = wasLoading;
    SetStatus(QString());
}

void TfrmCategoryChild::ReloadExpanded(int category)
{
    // The tree is read again for the categories an import made, and opened out as it was (with the path to the
    // category shown): opening all of it would move the rows under the pointer.
    TTreeState state = TreeState();
    // The guard covers the load and the restoring together, so that the question list is updated
    // once at the end and not for each node that opens.
    const bool wasLoading = fLoading;
    fLoading = true;
    GetCategories();
    // This must be set before ApplyTreeState, which does nothing at all if the current category is
    // not in the tree.
    state.Current = category;
    if (QTreeWidgetItem *shown = NodeOfCategory(category))
        for (QTreeWidgetItem *n = shown->parent(); n; n = n->parent())
            if (const TCategory *c = CategoryOf(n))
                state.Expanded.insert(c->Number());
    ApplyTreeState(state);
    fLoading = wasLoading;
    QTreeWidgetItem *node = NodeOfCategory(category);
    if (!node && tvwCategories->topLevelItemCount() > 0)
        node = tvwCategories->topLevelItem(0);
    if (node) {
        tvwCategories->setCurrentItem(node);
        // The call is made explicitly because setCurrentItem raises no signal when ApplyTreeState
        // has already made this node current.
        NodeChanged(node, tvwCategories);
    }
}

// Returns false only if another user's change stopped the save and the user did not choose to
// reload; callers then must not reload or close the tree. Other problems are listed in a viewer
// and still give true, but fListChanged stays set so that the next call tries again.
bool TfrmCategoryChild::SaveCategories()
{
    if (!fListChanged || !fCurrentBank || !fCategoryTable)
        return true;
    const QString bank = fCurrentBank->FileName();
    SetStatus("Saving " + Defaults->CategoryLabel + ", Please Wait...");
    TStringList problems;
    TCategoryStore store(MainConnection());
    QSqlDatabase &db = MainConnection();
    std::set<const TCategory *> saved;
    // A save that another user's change refuses is rolled back whole, so the counts and numbers the categories
    // held before it come back with it.
    struct TKept {
        TCategory *Category;
        int Number;
        qint64 Version;
        qint64 RowId;
    };
    std::vector<TKept> kept;
    const QList<QTreeWidgetItem *> nodes = TreeOrder(tvwCategories);
    for (QTreeWidgetItem *node : nodes)
        if (TCategory *category = CategoryOf(node))
            kept.push_back({category, category->Number(), category->RowVersion(), category->RowId()});
    const int keptCurrent = fCurrentCategory;
    QString refusedName;
    try {
        // An ordinary error in one category is noted and the loop goes on with the next.
        // EChangedByOther is thrown on out of the loop, so the outer transaction is left without
        // its Commit.
        TTransaction transaction(db);
        for (int index = 0; index < nodes.size(); ++index) {
            QTreeWidgetItem *node = nodes[index];
            TCategory *category = CategoryOf(node);
            if (!category) {
                problems.Add("Category '" + node->text(0) + "' - Data Missing.");
                continue;
            }
            try {
                TTransaction one(db);
                category->SetBank(bank);
                // Description, level, order and parent are taken from the tree as it stands. For a
                // root R with children A and B, where A has a child A1, the nodes R, A, A1, B get
                // orders 0, 1, 2, 3 and levels 0, 1, 2, 1.
                category->SetDescription(node->text(0));
                category->SetLevel(Depth(node));
                category->SetOrder(index);
                // Parents come before their children in the list, so a new parent already has its
                // final number when a child reads it. A top-level node gets -1.
                const TCategory *parent = node->parent() ? CategoryOf(node->parent()) : nullptr;
                category->SetParent(parent ? parent->Number() : -1);
                if (fUnsaved.count(category)) {
                    // A new category's number is taken now, from what the bank holds at this moment.
                    const int old = category->Number();
                    // The number given by AddCategory was provisional. If this category is the
                    // current one, fCurrentCategory has to move to the new number with it, or it
                    // would no longer match a node.
                    category->SetNumber(store.NextNumber(bank));
                    if (old == fCurrentCategory)
                        fCurrentCategory = category->Number();
                }
                store.Write(*category);
                one.Commit();
                // Membership in fUnsaved is not ended here but after the outer transaction has
                // finished, since a later conflict can still undo this write.
                saved.insert(category);
            } catch (const EChangedByOther &) {
                refusedName = node->text(0);
                throw;
            } catch (const std::exception &) {
                problems.Add("Category '" + node->text(0) + "' - Data Error.");
            }
        }
        transaction.Commit();
    } catch (const EChangedByOther &conflict) {
        // Description, level, order and parent need no restoring, because the next save sets them
        // from the tree again.
        for (const TKept &k : kept) {
            k.Category->SetNumber(k.Number);
            k.Category->SetRowVersion(k.Version);
            k.Category->SetRowId(k.RowId);
        }
        fCurrentCategory = keptCurrent;
        SetStatus(QString());
        const QString what = Defaults->CategoryLabel + " '" + refusedName + "'";
        if (AskChangedByOther(conflict, what, QString(), this) != TChangedByOtherChoice::Reload)
            return false;
        // What is stored now replaces the tree; the user chose to let their changes go.
        GetCategories();
        return true;
    } catch (const std::exception &e) {
        // The save as a whole failed, so no category counts as stored and the new ones stay in
        // fUnsaved.
        saved.clear();
        problems.Add(QString::fromUtf8(e.what()));
    }
    // The current category was new and has changed its number, so the question list must learn the
    // number its questions will be filed under.
    if (fQuestionView && fCurrentCategory != keptCurrent)
        fQuestionView->SetCurrentCategory(fCurrentCategory);
    for (const TCategory *c : saved)
        fUnsaved.erase(c);
    int highest = 0;
    for (QTreeWidgetItem *n : TreeOrder(tvwCategories))
        if (const TCategory *c = CategoryOf(n))
            highest = std::max(highest, c->Number());
    // The counter can rise but not fall: with fNextNumber at 15 and a highest number of 12 it
    // stays at 15, so numbers handed out earlier are not used again.
    fNextNumber = std::max(fNextNumber, highest + 1);
    try {
        if (fCategoryTable->Active())
            fCategoryTable->Refresh();
    } catch (const std::exception &) {
        // The table is read again when it is next opened.
    }
    SetStatus(QString());
    if (problems.IsEmpty()) {
        fListChanged = false;
        return true;
    }
    ShowStringsInViewer(problems, Defaults->CategoryLabel, GetHelpSubContext(nullptr));
    return true;
}

// Hands out a provisional number, which SaveCategories replaces when it writes the category. After
// a load with 12 as the highest number, two calls give 13 and 14. The store is asked when no load
// has set the counter, and 1 is the lowest number returned.
int TfrmCategoryChild::TakeNextNumber()
{
    if (fNextNumber < 1 && fCurrentBank)
        fNextNumber = TCategoryStore(MainConnection()).NextNumber(fCurrentBank->FileName());
    if (fNextNumber < 1)
        fNextNumber = 1;
    return fNextNumber++;
}

void TfrmCategoryChild::UpdateSort(bool setChanged)
{
    const bool wanted = Defaults->CategorySort;
    // A new sort setting changes the order of the nodes, and the order is stored with each
    // category, so the caller can ask for the tree to be marked for saving.
    if (setChanged && fSorted != wanted)
        fListChanged = true;
    const bool wasLoading = fLoading;
    fLoading = true;
    // Switching sorting off leaves the nodes where they are; the stored order comes back when the
    // tree is loaded again. When sorting is wanted, the column and direction are set first, as
    // enabling it sorts at once by whatever the header shows.
    tvwCategories->setSortingEnabled(false);
    if (wanted) {
        tvwCategories->header()->setSortIndicator(0, Qt::AscendingOrder);
        tvwCategories->setSortingEnabled(true);
    }
    fLoading = wasLoading;
    fSorted = wanted;
}

void TfrmCategoryChild::RefreshData(QObject *)
{
    RequirePurpose();
    // A save that another user's change refused leaves the tree as the user has it, unsaved, when they chose so.
    if (!SaveCategories())
        return;
    fLoading = true;
    // Read after the save, because saving may have given the current category a new number.
    const int category = fCurrentCategory;
    // The tree comes back as the user left it, so that no row moves under the mouse.
    TTreeState state = TreeState();
    state.Current = category;
    GetCategories();
    QTreeWidgetItem *n = NodeOfCategory(category);
    if (n) {
        ApplyTreeState(state);
    } else if (category != 0 && tvwCategories->topLevelItemCount() > 0) {
        // The category is gone (another user deleted it): the root takes its place.
        tvwCategories->setCurrentItem(tvwCategories->topLevelItem(0));
    }
    UpdateSort(false);
    fLoading = false;
    // The questions listed follow that node.
    if (!n && category != 0)
        NodeChanged(tvwCategories->currentItem(), this);
    // NodeChanged was held off while loading, so the actions are brought up to date here for the
    // reloaded tree.
    if (fFormPurpose == fpCategoryPane)
        SetActions();
}

// The state is held as category numbers, not node pointers, so it can be applied after the tree
// has been cleared and loaded again.
TfrmCategoryChild::TTreeState TfrmCategoryChild::TreeState() const
{
    TTreeState state;
    for (QTreeWidgetItem *n : TreeOrder(tvwCategories))
        if (const TCategory *c = CategoryOf(n); c && n->isExpanded())
            state.Expanded.insert(c->Number());
    state.Current = fCurrentCategory;
    state.Scroll = tvwCategories->verticalScrollBar()->value();
    return state;
}

bool TfrmCategoryChild::ApplyTreeState(const TTreeState &state)
{
    // If the current category is gone, the tree is left as it is and false is returned, so the
    // caller can choose another selection.
    QTreeWidgetItem *current = NodeOfCategory(state.Current);
    if (!current)
        return false;
    const bool wasLoading = fLoading;
    fLoading = true;
    // Nodes missing from the set are closed, not left alone. Numbers in the set that match no node
    // have no effect.
    for (QTreeWidgetItem *n : TreeOrder(tvwCategories))
        if (const TCategory *c = CategoryOf(n))
            n->setExpanded(state.Expanded.count(c->Number()) > 0);
    tvwCategories->setCurrentItem(current);
    // The layout is otherwise done later, and until then the scroll bar still has its old range
    // and would cut the value off at it.
    tvwCategories->doItemsLayout();
    tvwCategories->verticalScrollBar()->setValue(state.Scroll);
    // Scrolls no further than is needed to show the node, so the restored position stays if the
    // node is in view already.
    tvwCategories->scrollToItem(current);
    fLoading = wasLoading;
    return true;
}

void TfrmCategoryChild::KeepTreeState()
{
    // An empty tree is not recorded. closeEvent clears the tree, and the hide that follows would
    // otherwise replace the state just kept with an empty one.
    if (fFormPurpose != fpCategoryPane || !fCurrentBank || tvwCategories->topLevelItemCount() == 0)
        return;
    fKept[fCurrentBank->FileName()] = TreeState();
}

// --- selection --------------------------------------------------------------------------------------------------

void TfrmCategoryChild::NodeChanged(QTreeWidgetItem *node, QObject *sender)
{
    // Selection changes from the tree and from the commands all come through here. A null node
    // stands for the current one, and nothing happens while the tree is loading or has no category
    // selected.
    if (!node)
        node = tvwCategories->currentItem();
    if (!fCanChange || fLoading || !node || !CategoryOf(node))
        return;
    // setCurrentItem below raises currentItemChanged, which calls this method again; the flag
    // makes that inner call return at once.
    fCanChange = false;
    if (sender == tvwCategories && tvwCategories->currentItem() != node)
        tvwCategories->setCurrentItem(node);
    fCurrentCategory = CategoryOf(node)->Number();
    if (fFormPurpose == fpCategoryPane) {
        // These two values let RestoreTreeState find the place again when no state has been kept
        // for the bank.
        Defaults->LastCategory = fCurrentCategory;
        Defaults->ExpandedCategories = ExpandedText(TreeState().Expanded);
    }
    if (fFormPurpose == fpCategoryPane && fQuestionView && fQuestionView->isVisible())
        fQuestionView->UpdateQuestions(fCurrentCategory, node->isExpanded(), sender == fQuestionView);
    fCanChange = true;
    // If the change came from the tree, no focus call is made. For other senders the form asks for
    // it, after fCanChange has been set again.
    if (sender != tvwCategories && isVisible())
        setFocus();
    if (fFormPurpose == fpCategoryPane)
        SetActions();
}

void TfrmCategoryChild::SetActions()
{
    if (fFormPurpose != fpCategoryPane)
        return;
    QTreeWidgetItem *node = tvwCategories->currentItem();
    const TUserPrivs rights = fCurrentUser ? fCurrentUser->Privileges() : TUserPrivs{};
    const bool selected = node && CategoryOf(node);
    const bool listEmpty = !fQuestionView || fQuestionView->QuestionList().IsEmpty();
    // A new category needs a parent, so Add depends on a selected node as well as on the right.
    fAdd->setEnabled(rights.CanCreateQn && selected);
    // Delete is offered for a node below the top level that has no children and whose question
    // list is empty. selected is tested before Depth, which cannot take a null node. Questions
    // that the list does not show are counted later by DeleteCategory.
    fDelete->setEnabled(rights.CanDeleteQn && selected && Depth(node) > 0 && node->childCount() == 0 && listEmpty);
    fEdit->setEnabled(rights.CanModifyQn && selected);
}

// --- commands ---------------------------------------------------------------------------------------------------

void TfrmCategoryChild::AddCategory()
{
    RequirePurpose();
    QTreeWidgetItem *parentNode = tvwCategories->currentItem();
    TCategory *parent = parentNode ? CategoryOf(parentNode) : nullptr;
    if (!parent)
        return;
    // Adding, expanding and selecting would each raise signals. They are held back until the node
    // is complete, and NodeChanged is then called once below.
    fLoading = true;
    auto category = std::make_unique<TCategory>(parent);
    category->SetBank(fCurrentBank ? fCurrentBank->FileName() : parent->Bank());
    category->SetNumber(TakeNextNumber());
    category->SetDescription(QStringLiteral("New Category"));
    // Marks the category as having no row yet. SaveCategories will take a lasting number for it,
    // and DeleteCategory can drop it without going to the database.
    fUnsaved.insert(category.get());
    auto *node = new TCategoryItem(std::move(category));
    const bool editable = fFormPurpose == fpCategoryPane && fCurrentUser && fCurrentUser->Privileges().CanModifyQn;
    if (editable)
        node->setFlags(node->flags() | Qt::ItemIsEditable);
    parentNode->addChild(node);
    parentNode->setExpanded(true);
    tvwCategories->setCurrentItem(node);
    fLoading = false;
    // Set by hand, because the itemChanged handler ignores what happens under fLoading.
    fListChanged = true;
    NodeChanged(node, this);
    // The caption opens for typing once the list has followed the selection and the pane has the focus, so that
    // neither closes the editor again.
    if (editable) {
        tvwCategories->setFocus();
        tvwCategories->editItem(node);
    }
}

void TfrmCategoryChild::DeleteCategory()
{
    RequirePurpose();
    QTreeWidgetItem *node = tvwCategories->currentItem();
    TCategory *category = node ? CategoryOf(node) : nullptr;
    if (!category)
        return;
    // A category that was added but not yet saved has no row, so it skips the database and is just
    // taken out of the tree.
    if (category->Number() >= 0 && !fUnsaved.count(category) && fCurrentBank) {
        try {
            TCategoryStore store(MainConnection());
            const QString bank = fCurrentBank->FileName();
            // Questions hidden from the list (deleted, omitted, older versions) are filed here too; deleting
            // the category would leave them pointing at nothing.
            const int filed =
                store.DeleteUnlessFiled(bank, category->Number(), category->RowVersion(), category->RowId());
            // A count above 0 means nothing was deleted, so the node stays. With the label
            // "Question" the text reads "1 Question is filed under it" or "3 Questions are filed
            // under it".
            if (filed > 0) {
                MessageDlg(Defaults->CategoryLabel + " '" + node->text(0) + "' cannot be deleted while " +
                               QString::number(filed) + " " + LabelOrDefault(Defaults->QuestionLabel, "Question") +
                               (filed == 1 ? " is" : "s are") + " filed under it.",
                           mtWarning, 0, mbOK);
                return;
            }
            // The lookup table is read again so that it no longer offers the deleted category.
            if (fCategoryTable && fCategoryTable->Active())
                fCategoryTable->Refresh();
        } catch (const EChangedByOther &conflict) {
            // Nothing was deleted; the user sees what the other user made of it before deleting it.
            const QString what = Defaults->CategoryLabel + " '" + node->text(0) + "'";
            if (AskChangedByOther(conflict, what, QString(), this) == TChangedByOtherChoice::Reload)
                GetCategories();
            return;
        } catch (const std::exception &e) {
            MessageDlg(e.what(), mtError, 0, mbOK);
            return;
        }
    }
    // This has to come before the node is deleted: the node owns the category, and the set would
    // be left with a dangling pointer.
    fUnsaved.erase(category);
    // Deleting the current node makes the tree move its selection and raise a signal partway
    // through. It is ignored, and NodeChanged runs once afterwards with the node that is current
    // then.
    fLoading = true;
    delete node;
    fLoading = false;
    // The nodes behind the deleted one move up, so their stored order has to be written at the
    // next save.
    fListChanged = true;
    NodeChanged(tvwCategories->currentItem(), this);
}

void TfrmCategoryChild::EditCategory()
{
    RequirePurpose();
    QTreeWidgetItem *node = tvwCategories->currentItem();
    // The editable flag is given by GetCategories and AddCategory to users with CanModifyQn, so
    // testing it here also tests the right.
    if (!node || fFormPurpose != fpCategoryPane || !(node->flags() & Qt::ItemIsEditable))
        return;
    tvwCategories->editItem(node);
    fListChanged = true;
}

// --- drag and drop ----------------------------------------------------------------------------------------------

bool TfrmCategoryChild::AcceptsDrop(const QObject *source, Qt::KeyboardModifiers modifiers) const
{
    if (fFormPurpose != fpCategoryPane || !fQuestionView || !fQuestionView->OnPasteQuestions || !fCurrentUser)
        return false;
    // Drags are taken only from this pane's own question list. The source can be the list or its
    // viewport, so both are compared.
    if (!source || (source != fQuestionView->lvQuestions && source != fQuestionView->lvQuestions->viewport()))
        return false;
    // Ctrl must be held for a drop to count: Ctrl alone copies, and Ctrl with Shift moves. Without
    // Ctrl a drag is refused whatever the rights.
    if (!(modifiers & Qt::ControlModifier))
        return false;
    // Filing needs the right to change questions, a move the right to take them out of where they were.
    const TUserPrivs &rights = fCurrentUser->Privileges();
    if (modifiers & Qt::ShiftModifier)
        return rights.CanModifyQn && rights.CanDeleteQn;
    // A copy needs either right, whereas the move above needs both of its rights.
    return rights.CanModifyQn || rights.CanCreateQn;
}

bool TfrmCategoryChild::DropQuestions(QTreeWidgetItem *node, Qt::KeyboardModifiers modifiers)
{
    TCategory *category = node ? CategoryOf(node) : nullptr;
    if (!category || !fQuestionView || !fQuestionView->isVisible() || !fQuestionView->OnPasteQuestions)
        return false;
    const bool move = modifiers & Qt::ShiftModifier;
    // The target must have its lasting number before questions are filed under it.
    if (fUnsaved.count(category))
        SaveCategories();
    // Read after the save, which may have replaced the provisional number; a number taken earlier
    // could point at no stored category.
    const int target = category->Number();
    TDisplayQuestionList questions;
    questions.SetSorted(false);
    // A move collects the selected questions through CutQuestionsTo along with the category they
    // are listed under, a copy through CopyQuestionsTo. The pasting itself is left to the
    // OnPasteQuestions callback.
    if (move)
        CutQuestionsTo(questions, fQuestionView->SelectedQuestions(), false, fQuestionView->CurrentCategory());
    else
        CopyQuestionsTo(questions, fQuestionView->SelectedQuestions(), false);
    try {
        fQuestionView->OnPasteQuestions(target, questions);
    } catch (const std::exception &e) {
        MessageDlg(e.what(), mtError, 0, mbOK);
    }
    if (move && fFormPurpose == fpCategoryPane)
        fQuestionView->UpdateQuestions(fCurrentCategory, node->isExpanded(), true);
    SetActions();
    return true;
}

bool TfrmCategoryChild::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tvwCategories->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // A drag-enter event is also a drag-move event in Qt, so one cast serves both cases.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            QTreeWidgetItem *node = tvwCategories->itemAt(drag->position().toPoint());
            // The test is repeated on each move, so the answer follows the node under the pointer
            // and the keys held at that moment. Over empty space there is no node and the drag is
            // refused.
            if (node && drag->mimeData()->hasFormat(TQuestionListModel::MimeType()) &&
                AcceptsDrop(drag->source(), drag->modifiers())) {
                drag->setDropAction((drag->modifiers() & Qt::ShiftModifier) ? Qt::MoveAction : Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            // Returning true ends the handling here. The tree's own drag code would otherwise run
            // next and could change the answer.
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            QTreeWidgetItem *node = tvwCategories->itemAt(drop->position().toPoint());
            if (node && AcceptsDrop(drop->source(), drop->modifiers()) && DropQuestions(node, drop->modifiers()))
                drop->acceptProposedAction();
            else
                drop->ignore();
            return true;
        }
        default:
            break;
        }
    }
    if (watched == tvwCategories && event->type() == QEvent::KeyRelease && fFormPurpose == fpCategoryPane) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves the focus to the question list, except when it has just ended the typing
            // of a caption. That release only clears fJustEdited, so the next Enter moves on as
            // usual.
            if (!fJustEdited && fQuestionView && fQuestionView->isVisible())
                fQuestionView->lvQuestions->setFocus();
            fJustEdited = false;
        }
    }
    return TfrmBaseChild::eventFilter(watched, event);
}

void TfrmCategoryChild::keyPressEvent(QKeyEvent *event)
{
    // In the picker Escape works like Cancel and sets the result to 0, while Enter accepts the
    // current category like OK. In the pane both keys go on to the base class.
    if (fFormPurpose == fpCategoryPicker) {
        if (event->key() == Qt::Key_Escape) {
            fCurrentCategory = 0;
            done(mrCancel);
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            done(mrOK);
            return;
        }
    }
    TfrmBaseChild::keyPressEvent(event);
}

// --- showing and closing ----------------------------------------------------------------------------------------

void TfrmCategoryChild::SelectInitialNode()
{
    QTreeWidgetItem *root = tvwCategories->topLevelItem(0);
    if (!root)
        return;
    // The first category below the root is preferred and opened with all its descendants. A root
    // without children is selected itself, and an empty tree is left without a selection.
    QTreeWidgetItem *node = root->childCount() > 0 ? root->child(0) : root;
    root->setExpanded(true);
    ExpandWithDescendants(node);
    tvwCategories->setCurrentItem(node);
    tvwCategories->scrollToTop();
}

bool TfrmCategoryChild::RestoreTreeState()
{
    if (!fCurrentBank)
        return false;
    // Shown before in this session: as it was left; after a start: on the category used last, with the categories
    // opened out then opened again and the path to it.
    if (const auto kept = fKept.constFind(fCurrentBank->FileName()); kept != fKept.constEnd())
        return ApplyTreeState(*kept);
    // If no category was stored, or the tree no longer has it, false is returned and showEvent
    // falls back to SelectInitialNode.
    QTreeWidgetItem *last = Defaults->LastCategory > 0 ? NodeOfCategory(Defaults->LastCategory) : nullptr;
    if (!last)
        return false;
    TTreeState state;
    state.Expanded = ExpandedNumbers(Defaults->ExpandedCategories);
    state.Current = Defaults->LastCategory;
    // The walk starts at the category itself, so it is opened along with its ancestors. Without
    // the ancestors in the set, ApplyTreeState would close them.
    for (QTreeWidgetItem *n = last; n; n = n->parent())
        state.Expanded.insert(CategoryOf(n)->Number());
    return ApplyTreeState(state);
}

void TfrmCategoryChild::showEvent(QShowEvent *event)
{
    TfrmBaseChild::showEvent(event);
    RequirePurpose();
    // Stays set until the tree is loaded and a node is selected, so the question list is not
    // refreshed for passing selections on the way.
    fLoading = true;
    fCanChange = true;
    const QString label = LabelOrDefault(Defaults->CategoryLabel, "Category");
    const bool pane = fFormPurpose == fpCategoryPane;
    setWindowTitle(pane ? "Hide " + label + " screen" : "Choose " + label);
    SetStatus("Loading, Please wait...");
    if (pane) {
        // The actions are looked up again at each show, since the constructor may have run before
        // the main form could supply them.
        if (MainFormIntf)
            SetSharedActions({});
        if (QMenu *menu = CategoryMenu())
            menu->menuAction()->setVisible(true);
        tvwCategories->setContextMenuPolicy(Qt::CustomContextMenu);
        Bind();
    } else {
        tbCategory->setVisible(false);
        tvwCategories->setContextMenuPolicy(Qt::NoContextMenu);
        lblPickerHint->setText("Select " + WithIndefiniteArticle(label) + " and press OK, or double-click it.");
        // The picker is no wider than its tree and buttons would make it, which is narrower than its title.
        setMinimumWidth(std::max(minimumWidth(), TitleBarWidth(*this, windowTitle())));
    }
    pnlPicker->setVisible(!pane);
    GetCategories();
    // Only the pane goes back to where the user left it; the picker starts at the first category
    // each time.
    if (!pane || !RestoreTreeState())
        SelectInitialNode();
    // NodeChanged returns at once under fLoading, so the guard must come off before the selection
    // is passed on.
    fLoading = false;
    NodeChanged(tvwCategories->currentItem(), tvwCategories);
    SetStatus(QString());
    if (fStatusLabel)
        fStatusLabel->clear();
    tvwCategories->setFocus();
    UpdateSort(false);
    if (pane)
        SetActions();
}

// Returns the chosen number, or 0 after Cancel or Escape. NodeChanged records the node selected on
// opening, so pressing OK straight away returns that one. The form must not be visible yet, or
// SetFormPurpose throws.
int TfrmCategoryChild::Pick()
{
    SetFormPurpose(fpCategoryPicker);
    fEditing = false;
    fCurrentCategory = 0;
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    DialogService().ExecDialog(*this);
    return fCurrentCategory;
}

void TfrmCategoryChild::closeEvent(QCloseEvent *event)
{
    // The state has to be taken while the nodes still exist, as the tree is cleared further down.
    KeepTreeState();
    // Stops selection changes from reaching the question list during the close. If the user goes
    // back to unsaved changes, the flag is set again below, or the pane would stop following the
    // selection.
    fCanChange = false;
    fStatusLabel = nullptr;
    if (fFormPurpose == fpCategoryPane && fQuestionView && fQuestionView->isVisible())
        fQuestionView->SaveColumnWidths();
    try {
        if (!SaveCategories()) {
            // The user went back to their unsaved changes.
            event->ignore();
            fCanChange = true;
            return;
        }
    } catch (const std::exception &e) {
        MessageDlg(e.what(), mtError, 0, mbOK);
    }
    // Clearing the tree drops its current node. With signals ignored, fCurrentCategory keeps its
    // value, which Pick still has to return after the form has closed.
    fLoading = true;
    tvwCategories->clear();
    fUnsaved.clear();
    fLoading = false;
    if (fFormPurpose == fpCategoryPane) {
        Unbind();
        if (QMenu *menu = CategoryMenu())
            menu->menuAction()->setVisible(false);
    }
    TfrmBaseChild::closeEvent(event);
}

void TfrmCategoryChild::hideEvent(QHideEvent *event)
{
    TfrmBaseChild::hideEvent(event);
    // A spontaneous hide comes from the window system, for instance when the window is minimised;
    // the pane is then still in use and keeps its handlers.
    if (event->spontaneous() || fFormPurpose != fpCategoryPane)
        return;
    KeepTreeState();
    // The main window hides the pane when it switches views or closes; what was changed is kept then.
    try {
        // The result is not used, because unlike a close, a hide cannot be called off. If the user
        // keeps refused changes, they stay in the tree.
        SaveCategories();
    } catch (const std::exception &e) {
        MessageDlg(e.what(), mtError, 0, mbOK);
    }
    // The shared actions and the category menu outlast the pane's time on screen, so both are
    // released here and taken up again by showEvent.
    Unbind();
    if (QMenu *menu = CategoryMenu())
        menu->menuAction()->setVisible(false);
}
