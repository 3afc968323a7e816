/*
 * Runs the window that lists the examinations and carries out commands on the selected one.
 * FillGrid reads the list into fRows and the grid's model, SelectedRow leads from the grid back to
 * fRows, and SetActions derives from that row, the user and the settings what the shared actions,
 * toolbar buttons and version menus offer. A typical command checks the row and the user's rights,
 * asks the database whether the examination is in use, acts, writes an audit entry and calls
 * AfterChange. That rereads the list and ends the life of pointers from SelectedRow, so commands
 * copy the examination number first.
 */
#include "exam/ExamChild.h"

#include "bankui/BankOverview.h"
#include "bankui/BankOverviewOptions.h"
#include "bankui/HigherWindows.h"
#include "data/Audit.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/RowVersion.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "data/ovDataset.h"
#include "exam/ExamEdit.h"
#include "exam/ExamLock.h"
#include "exam/ExamNew.h"
#include "exam/ExamPrintCommand.h"
#include "exam/ExamSave.h"
#include "exam/VersionReport.h"
#include "model/Bank.h"
#include "model/DisplayQuestion.h"
#include "model/Question.h"
#include "model/exam/Exam.h"
#include "shell/ChangedByOther.h"
#include "shell/DialogService.h"
#include "shell/ListViewFrame.h"
#include "shell/LoggedInUsers.h"
#include "shell/MainFormIntf.h"
#include "shell/OvDBGrid.h"
#include "shell/SharedActions.h"
#include "shell/UIHelpers.h"
#include "util/DateTime.h"
#include "util/Exceptions.h"
#include "util/ScopeGuard.h"
#include "util/TLHVDefs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <string_view>

namespace
{
// Holds the value a cell sorts by, apart from the text it shows, so that number 9 comes before 10
// and dates follow time rather than spelling.
constexpr int SortKeyRole = Qt::UserRole + 1;
// Set on the number column alone. It ties a grid row to its entry in fRows, whatever the sort
// order.
constexpr int ExamNoRole = Qt::UserRole + 2;

struct TColumnSpec {
    const char *Field;
    int Width; // in characters
};
// In the order of the grid's columns, the same as the titles in SetTitles; the cells FillGrid adds
// to a row must follow it too. The field names are what a sort such as "examno ASC" refers to.
const TColumnSpec kColumns[TfrmExamChild::ecCount] = {
    {"examno", 8}, {"examdate", 10}, {"questions", 12}, {"versions", 12},
    {"style", 20}, {"status", 10},   {"bank", 15},      {"examname", 128},
};

// The commands whose windows join the program later: bound by the view, offered once they exist.

QString Label()
{
    return Defaults->ExamLabel;
}
} // namespace

TfrmExamChild::TfrmExamChild(QWidget *owner) : TfrmBaseChild(owner)
{
    setObjectName(QStringLiteral("frmExamChild"));
    qryExams = new QStandardItemModel(this);
    qryExams->setObjectName(QStringLiteral("qryExams"));
    SetTitles();
    const TListViewFrame frame =
        BuildListViewFrame(*this, qryExams, QStringLiteral("cbExam"), QStringLiteral("tbExam"),
                           QStringLiteral("dbgExams"), SortKeyRole, QStringLiteral("examno ASC"));
    cbExam = frame.CoolBar;
    tbExam = frame.ToolBar;
    dbgExams = frame.Grid;
    // The name column is wide: its title stays at its start, where it can be read.
    dbgExams->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    dbgExams->setWordWrap(false);
    pupExams = new QMenu(this);
    pupExams->setObjectName(QStringLiteral("pupExams"));
    // Refilling the grid moves the current row several times while fRows and the model do not
    // agree; fRefreshing keeps SetActions out until both are complete.
    connect(dbgExams->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (isVisible() && !fRefreshing)
            SetActions();
    });
    // Just rows from 1 up open an examination; a double click that reports a lower row is ignored.
    dbgExams->OnDoubleClick = [this](TOvDBGrid &, int, int gridRow) {
        if (gridRow >= 1)
            OpenFromList();
    };
    // Lets eventFilter see Enter on the list before the shared Open action's shortcut does.
    dbgExams->installEventFilter(this);
    connect(dbgExams, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pupExams->popup(dbgExams->viewport()->mapToGlobal(pos)); });
}

TfrmExamChild::~TfrmExamChild() = default;

// Goes by the list as last read, so it may be out of date; RefusedInUse asks the database. A
// deleted row does not count as in use here.
bool TfrmExamChild::SelectedInUse() const
{
    const TExamRow *row = SelectedRow();
    return row && row->InUse && !row->Deleted();
}

void TfrmExamChild::OpenFromList()
{
    const TExamRow *row = SelectedRow();
    if (!row)
        return;
    if (row->InUse && !row->Deleted()) {
        // Open is not offered for it; the user is told why, unless it has been given back since the list was read.
        if (RefusedInUse(QStringLiteral("open")))
            return;
        // RefreshData replaces fRows, which leaves row pointing at nothing. The number is kept to
        // find the same examination again, and row is fetched anew.
        const int examNo = row->ExamNo;
        RefreshData(nullptr);
        SelectExam(examNo);
        row = SelectedRow();
        if (!row)
            return;
    }
    // The working copy, which the plain Open and the first item of the version menu both open.
    QAction *open = Shared("actExamOpen");
    // Either way of opening will do: the plain Open action, or for a stored examination the
    // version menu that takes its place. -1 stands for the working copy.
    if ((open && open->isEnabled()) || (row->Stored() && pupOpenVersion && pupOpenVersion->isEnabled()))
        OpenExam(-1);
}

bool TfrmExamChild::eventFilter(QObject *watched, QEvent *event)
{
    // Qt asks with ShortcutOverride before it runs a shortcut. Accepting that event makes the key
    // arrive as an ordinary KeyPress, which is then handled here.
    if (watched == dbgExams && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad's Enter carries the keypad modifier, which is masked out; with Ctrl, Shift or
        // Alt the key is left alone.
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (enter && SelectedInUse()) {
            // The key comes to the list rather than to the Open it would run, which is off for this row.
            event->accept();
            // Both events come through for one press of the key; acting on the second alone shows
            // the message once.
            if (event->type() == QEvent::KeyPress)
                OpenFromList();
            return true;
        }
    }
    return TfrmBaseChild::eventFilter(watched, event);
}

TRecordset *TfrmExamChild::Table() const
{
    return GetUnderlyingDataset(fExamTable);
}

// Gives null when there is no main window, so callers test the result before using it.
QAction *TfrmExamChild::Shared(const char *name) const
{
    return MainFormIntf ? MainFormIntf->Action(QString::fromLatin1(name)) : nullptr;
}

// Called from each SetActions but does its work once, as soon as the main window is there to
// supply the actions.
void TfrmExamChild::BuildToolbarAndMenu()
{
    if (fToolbarBuilt || !MainFormIntf)
        return;
    fToolbarBuilt = true;
    AddSharedToolButtons(tbExam, {{"tbbExamNew", "actExamNew"},
                                  {"tbbExamDelete", "actExamDelete"},
                                  {"tbbExamEdit", "actExamEdit"},
                                  {"tbbExamSaveAs", "actExamSaveAs"},
                                  {nullptr, nullptr},
                                  {"tbbExamOpen", "actExamOpen"},
                                  {"tbbExamPrint", "actExamPrint"},
                                  {nullptr, nullptr},
                                  {"tbbExamLock", "actExamLock"},
                                  {"tbbExamUnlock", "actExamUnlock"},
                                  {"tbbRefresh", "actRefresh"}});
    // An action that the main window does not have is left out of the menu instead of being added
    // as null.
    auto add = [this](std::initializer_list<const char *> names) {
        for (const char *name : names)
            if (QAction *a = Shared(name))
                pupExams->addAction(a);
    };
    add({"actExamNew", "actExamDelete"});
    pupDeleteVersion = pupExams->addMenu(QStringLiteral("Delete Version"));
    pupDeleteVersion->setObjectName(QStringLiteral("pupDeleteVersion"));
    add({"actExamEdit", "actExamUndelete", "actExamSaveAs", "actExamOpen"});
    pupOpenVersion = pupExams->addMenu(QStringLiteral("Open"));
    pupOpenVersion->setObjectName(QStringLiteral("pupOpenVersion"));
    add({"actExamNewVersion", "actExamPrint"});
    pupPrintVersion = pupExams->addMenu(QStringLiteral("Print"));
    pupPrintVersion->setObjectName(QStringLiteral("pupPrintVersion"));
    add({"actExamVersionReport", "actExamLock", "actExamUnlock", "actExamExport", "actExamImport", "actExamOverview",
         "actExamViewAuditLog"});
    // The proxies come last: they replace buttons already on the bar, and they take the version
    // menus by pointer, so those must have been made.
    AddToolProxy("tbbExamDelete", "actExamDelete", nullptr);
    AddToolProxy("tbbExamOpen", "actExamOpen", pupOpenVersion);
    AddToolProxy("tbbExamPrint", "actExamPrint", pupPrintVersion);
}

// Puts an action of this window in place of a shared one on the toolbar. The button can then drop
// down a version menu and be enabled by its own rule, while the shared action keeps its state for
// the menus and its shortcut.
void TfrmExamChild::AddToolProxy(const char *button, const char *shared, QMenu *versions)
{
    QAction *a = Shared(shared);
    if (!a || !tbExam->actions().contains(a))
        return;
    // The caption is the one the button showed when it was made: the bar's buttons keep their widths.
    auto *proxy = new QAction(a->iconText(), this);
    proxy->setObjectName(QString::fromLatin1(shared) + QStringLiteral("Tool"));
    // Inserted before the shared action, which is then removed, so the proxy takes over its place
    // on the bar.
    tbExam->insertAction(a, proxy);
    // The shared action's button goes later; its name goes now, to the button that takes its place.
    if (QWidget *old = tbExam->widgetForAction(a))
        old->setObjectName(QString());
    tbExam->removeAction(a);
    if (QWidget *w = tbExam->widgetForAction(proxy))
        w->setObjectName(QString::fromLatin1(button));
    // The click goes on to the shared action and so to the handler SetActions bound to it. A
    // disabled action ignores trigger.
    connect(proxy, &QAction::triggered, a, &QAction::trigger);
    // Copies what may change later. The caption stays fixed, and the enabled state is left to
    // UpdateToolProxies, since it may depend on the version menu instead.
    const auto follow = [proxy, a] {
        proxy->setIcon(a->icon());
        proxy->setToolTip(a->toolTip());
        proxy->setStatusTip(a->statusTip());
    };
    // The proxy is the context of the connection, so it ends when the proxy is destroyed.
    connect(a, &QAction::changed, proxy, follow);
    follow();
    fToolProxies.push_back({proxy, a, versions});
}

// For a stored examination a button that has a version menu drops it down and is enabled with it.
// Otherwise the button has no menu, clicks through to the shared action and follows that one's
// state. Delete was given no menu and always takes the second way.
void TfrmExamChild::UpdateToolProxies(bool stored)
{
    for (const TToolProxy &p : fToolProxies) {
        auto *button = qobject_cast<QToolButton *>(tbExam->widgetForAction(p.Proxy));
        const bool dropDown = stored && p.Versions;
        if (button) {
            button->setMenu(dropDown ? p.Versions : nullptr);
            button->setPopupMode(QToolButton::InstantPopup);
        }
        p.Proxy->setEnabled(dropDown ? p.Versions->isEnabled() : p.Shared->isEnabled());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The list

void TfrmExamChild::SetTitles()
{
    // Run again on each refill, so that changed labels for banks and examinations reach the
    // titles.
    const TDefaults &d = *Defaults;
    qryExams->setColumnCount(ecCount);
    const QString titles[ecCount] = {QStringLiteral("Number"),
                                     QStringLiteral("Date"),
                                     QStringLiteral("Questions"),
                                     QStringLiteral("Versions"),
                                     QStringLiteral("Style"),
                                     QStringLiteral("Locked"),
                                     QStringLiteral("Primary ") + d.BankLabel,
                                     d.ExamLabel + QStringLiteral(" Name")};
    for (int c = 0; c < ecCount; ++c) {
        qryExams->setHeaderData(c, Qt::Horizontal, titles[c]);
        // The field name behind the title lets a sort order be stored and restored by name rather
        // than by column position.
        qryExams->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(kColumns[c].Field), TOvDBGrid::FieldNameRole);
    }
}

void TfrmExamChild::FillGrid()
{
    // Read before the model is emptied, while there still is a current row; the same examination
    // is selected again at the end.
    const int keep = CurrentExam();
    fRefreshing = true;
    qryExams->setRowCount(0);
    SetTitles();
    // Replaces the rows that SelectedRow points into. Deleted examinations are included when the
    // settings show them.
    fRows = TExamStore().List(Defaults->DeletedVisible());
    const QString dateFormat = Defaults->DateFormat.isEmpty() ? QStringLiteral("dd/mm/yyyy") : Defaults->DateFormat;
    for (const TExamRow &r : fRows) {
        QList<QStandardItem *> row;
        // Adds one cell to the row, with its text and its sort key side by side. The calls below
        // must come in column order.
        auto cell = [&row](const QString &shown, const QVariant &key) {
            auto *item = new QStandardItem(shown);
            item->setData(key, SortKeyRole);
            item->setEditable(false);
            row << item;
        };
        cell(QString::number(r.ExamNo), r.ExamNo);
        cell(IsNullDate(r.ExamDate) ? QString() : FormatDateTime(dateFormat, r.ExamDate), r.ExamDate);
        cell(QString::number(r.Questions), r.Questions);
        // No versions shows as an empty cell but still sorts as 0, below 1.
        cell(r.Versions == 0 ? QString() : QString::number(r.Versions), r.Versions);
        const QString style = QuestionStyleNames[r.Style]; // no one style: an empty name
        cell(style, style);
        const QString status = ExamStatusNames[r.Status];
        cell(status, r.Status);
        // Lower-case keys make the sort of banks and names ignore case.
        cell(r.Bank, r.Bank.toLower());
        cell(r.Name, r.Name.toLower());
        for (QStandardItem *item : row)
            if (r.Deleted())
                item->setForeground(QColor(Qt::red));
        row[ecNumber]->setData(r.ExamNo, ExamNoRole);
        qryExams->appendRow(row);
    }
    // Widths in characters of digits, and never narrower than the title with its sort mark.
    const QFontMetrics metrics = dbgExams->fontMetrics();
    const int charWidth = metrics.horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < ecCount; ++c) {
        const int title = metrics.horizontalAdvance(qryExams->headerData(c, Qt::Horizontal).toString()) + 24;
        // With digits 7 pixels wide, the number column gets 8 * 7 + 8 = 64 pixels, or more if its
        // title needs it.
        dbgExams->setColumnWidth(c, std::max(kColumns[c].Width * charWidth + 8, title));
    }
    dbgExams->InitSort();
    // Cleared before the selection below, so that selecting a row can bring the actions up to
    // date.
    fRefreshing = false;
    // The examination selected before may be gone or hidden now; the first row as sorted is then
    // taken, so a list with rows has a current one.
    if (!SelectExam(keep) && qryExams->rowCount() > 0)
        dbgExams->setCurrentIndex(dbgExams->model()->index(0, 0));
}

// The pointer leads into fRows and holds until the next FillGrid. The grid's index is that of the
// sorted view and is mapped back to the model before the number is read.
const TExamRow *TfrmExamChild::SelectedRow() const
{
    const QModelIndex current = dbgExams->currentIndex();
    if (!current.isValid())
        return nullptr;
    const QModelIndex source = dbgExams->SourceIndex(current);
    const int examNo = qryExams->item(source.row(), ecNumber)->data(ExamNoRole).toInt();
    for (const TExamRow &r : fRows)
        if (r.ExamNo == examNo)
            return &r;
    return nullptr;
}

// 0 means that nothing is selected, and SelectExam in turn refuses 0.
int TfrmExamChild::CurrentExam() const
{
    const TExamRow *row = SelectedRow();
    return row ? row->ExamNo : 0;
}

bool TfrmExamChild::CurrentExamLocked() const
{
    const TExamRow *row = SelectedRow();
    // Active is the status ChangeLock gives an examination when it is locked.
    return row && row->Status == esActive;
}

// Looks in the unsorted model and maps the row found to its place on screen. False when the
// examination is not in the list, for instance one just deleted while deleted ones are hidden.
bool TfrmExamChild::SelectExam(int examNo)
{
    if (examNo <= 0)
        return false;
    for (int r = 0; r < qryExams->rowCount(); ++r) {
        if (qryExams->item(r, ecNumber)->data(ExamNoRole).toInt() != examNo)
            continue;
        const QModelIndex shown = dbgExams->SortModel()->mapFromSource(qryExams->index(r, 0));
        dbgExams->setCurrentIndex(shown);
        dbgExams->selectRow(shown.row());
        return true;
    }
    return false;
}

void TfrmExamChild::RefreshData(QObject *)
{
    if (Ready()) {
        try {
            if (TRecordset *table = Table()) {
                // Closed and opened again so that the record set holds what is in the database
                // now, before the grid is filled.
                table->Close();
                table->Open();
            }
            FillGrid();
        } catch (const std::exception &e) {
            ShowError(e);
        }
    }
    if (isVisible())
        SetActions();
}

void TfrmExamChild::showEvent(QShowEvent *event)
{
    TfrmBaseChild::showEvent(event);
    // Restoring a minimized window also sends a show event; the list is reread just when the
    // program itself shows the window.
    if (event->spontaneous())
        return;
    setWindowTitle(QStringLiteral("Close ") + Label() + QStringLiteral("s"));
    if (Ready()) {
        RefreshData(nullptr);
        // The sort kept by hideEvent is applied after the list has been filled and takes the place
        // of the order FillGrid used.
        if (!Defaults->SortExams.isEmpty()) {
            try {
                dbgExams->SetSortState(Defaults->SortExams);
                dbgExams->InitSort();
            } catch (const std::exception &) {
                // A sort of a column the grid no longer has is dropped.
            }
        }
    }
    if (MainFormIntf)
        MainFormIntf->SetStatus(QString());
    SetActions();
    dbgExams->setFocus();
}

void TfrmExamChild::hideEvent(QHideEvent *event)
{
    TfrmBaseChild::hideEvent(event);
    if (event->spontaneous())
        return;
    // Kept in the settings for the next time the window is shown. The menu hidden below is brought
    // back by SetActions.
    Defaults->SortExams = dbgExams->SortState();
    if (MainFormIntf)
        if (QMenu *menu = MainFormIntf->Menu(QStringLiteral("mnuExam")))
            menu->menuAction()->setVisible(false);
}

// ---------------------------------------------------------------------------------------------------------------
// Actions

void TfrmExamChild::RebuildVersionMenus(const TExamActionRules &rules)
{
    const QString label = Label();
    // Empties one menu and fills it with an item per version. The same versions go into the main
    // window's menu and the pop-up menu, so the object name of each item is built from its menu's
    // name and stays distinct.
    auto fill = [&](QMenu *menu, const std::vector<int> &versions, const QString &hint, bool deleting, bool printing,
                    bool enabled) {
        if (!menu)
            return;
        // Clearing also deletes the items the menu made earlier, and their connections go with
        // them; none fires twice after a rebuild.
        menu->clear();
        for (int v : versions) {
            // Stored versions count from 0 while the working copy is -1. Adding 2 makes the
            // working copy Version 1 and stored version 0 Version 2 for the user. The data and the
            // handlers keep the stored number.
            QAction *item = menu->addAction(QStringLiteral("Version &%1").arg(v + 2));
            item->setObjectName(QStringLiteral("%1Version%2").arg(menu->objectName()).arg(v + 2));
            item->setData(v);
            SetActionHint(item, hint.arg(v + 2));
            item->setEnabled(enabled);
            // The handlers take v by value, since the loop variable is gone by the time an item is
            // clicked.
            if (deleting)
                connect(item, &QAction::triggered, this, [this, v] { DeleteVersion(v); });
            else if (printing)
                connect(item, &QAction::triggered, this, [this, v] { PrintVersion(v); });
            else if (menu->objectName().contains(QLatin1String("OpenVersion")))
                connect(item, &QAction::triggered, this, [this, v] { OpenExam(v); });
        }
    };
    const TExamActionState del = rules.State(QStringLiteral("mnuExamDeleteVersion"));
    const TExamActionState open = rules.State(QStringLiteral("mnuExamOpenVersion"));
    const TExamActionState print = rules.State(QStringLiteral("mnuExamPrintVersion"));
    const QString deleteHint = QStringLiteral("Delete Version %1 of the ") + label;
    const QString openHint = QStringLiteral("Open Version %1 of the ") + label;
    const QString printHint = QStringLiteral("Print Version %1 of the ") + label;
    for (const char *name : {"mnuExamDeleteVersion", "mnuExamOpenVersion", "mnuExamPrintVersion"}) {
        QMenu *main = MainFormIntf ? MainFormIntf->Menu(QString::fromLatin1(name)) : nullptr;
        // The string_view makes this a comparison of the characters; two char pointers would be
        // compared by address.
        const bool deleting = name == std::string_view("mnuExamDeleteVersion");
        const bool opening = name == std::string_view("mnuExamOpenVersion");
        const bool printing = !deleting && !opening;
        const TExamActionState &state = deleting ? del : opening ? open : print;
        QMenu *pup = deleting ? pupDeleteVersion : opening ? pupOpenVersion : pupPrintVersion;
        for (QMenu *menu : {main, pup}) {
            if (!menu)
                continue;
            // Printing offers the same versions as opening; just deletion has a list of its own.
            fill(menu, deleting ? rules.DeletableVersions() : rules.OpenableVersions(),
                 deleting  ? deleteHint
                 : opening ? openHint
                           : printHint,
                 deleting, printing, state.Enabled && (!opening || OnOpenExam));
            menu->menuAction()->setVisible(state.Visible);
            // Opening also needs someone to do it: without an OnOpenExam handler the menu stays
            // visible but disabled.
            menu->setEnabled(state.Enabled && (!opening || OnOpenExam));
        }
    }
}

// Brings actions, menus and toolbar into line with the selected row. It runs after each change of
// row, refresh or command, and does nothing while the grid is being refilled.
void TfrmExamChild::SetActions()
{
    if (!Ready() || !MainFormIntf || fRefreshing)
        return;
    BuildToolbarAndMenu();
    const TDefaults &d = *Defaults;
    const QString label = Label();
    const TExamRow *row = SelectedRow();
    const TExamActionRules rules(row, fCurrentBank != nullptr, *fCurrentUser, d.AuditEnabled, d.ForceLogon);
    if (TRecordset *table = Table(); table && row)
        TExam(table).FindExam(row->ExamNo);
    // Connects a shared action to this window and applies the visible and enabled state the rules
    // give it. The action is returned so that a caller can refine it further, or null if there is
    // none.
    auto bind = [&](const char *name, std::function<void()> handler) {
        QAction *a = Shared(name);
        if (!a)
            return a;
        BindActionHandler(a, this, std::move(handler));
        const TExamActionState state = rules.State(QString::fromLatin1(name));
        a->setVisible(state.Visible);
        a->setEnabled(state.Enabled);
        return a;
    };
    if (QAction *edit = bind("actExamEdit", [this] { EditExam(); })) {
        // The same command edits or merely views, depending on the rules, so its caption and hint
        // change with the selection.
        const bool modify = rules.EditMode();
        SetActionCaption(edit, modify ? QStringLiteral("&Edit") : QStringLiteral("&View"));
        SetActionHint(edit, modify ? QStringLiteral("Edit ") + label + QStringLiteral("|Edit the selected ") + label
                                   : QStringLiteral("View ") + label + QStringLiteral("|View the selected ") + label);
    }
    bind("actExamNew", [this] { NewExam(); });
    if (QAction *del = bind("actExamDelete", [this] { DeleteExam(); }))
        SetActionCaption(del, row && row->Stored() ? QStringLiteral("Delete ") + label : QStringLiteral("Delete"));
    bind("actExamUndelete", [this] { UndeleteExam(); });
    bind("actExamViewAuditLog", [this] { ViewAuditLog(); });
    bind("actExamSaveAs", [this] { SaveExamAs(); });
    if (QAction *version = bind("actExamNewVersion", [this] { NewVersion(); }))
        SetActionHint(version, QStringLiteral("Create new version of this ") + label);
    bind("actExamLock", [this] { LockExam(); });
    bind("actExamUnlock", [this] { UnlockExam(); });
    bind("actExamOverview", [this] { ShowOverview(); });
    // The rules know nothing of the OnOpenExam handler, so its absence is applied on top of them.
    if (QAction *open = bind("actExamOpen", [this] { OpenExam(-1); }); open && !OnOpenExam)
        open->setEnabled(false);
    bind("actExamPrint", [this] { PrintVersion(-1); });
    bind("actExamVersionReport", [this] { VersionReport(); });
    // Comes after the rules, so an export window that is not available switches the action off
    // whatever they allow, and the status tip gives the reason.
    if (QAction *exportExam = bind("actExamExport", [this] { ExportExam(); });
        exportExam && !HigherWindows().Available(hwExamExport)) {
        exportExam->setEnabled(false);
        exportExam->setStatusTip(THigherWindows::UnavailableHint(hwExamExport));
    }
    if (QAction *import = bind("actExamImport", [this] { ImportStatistics(); });
        import && !HigherWindows().Available(hwImportStatistics)) {
        import->setEnabled(false);
        import->setStatusTip(THigherWindows::UnavailableHint(hwImportStatistics));
    }
    RebuildVersionMenus(rules);
    // Must come after the binding and the menus above, because it copies the enabled state of the
    // shared actions and version menus to the buttons.
    UpdateToolProxies(row && row->Stored());
    if (QMenu *menu = MainFormIntf->Menu(QStringLiteral("mnuExam")))
        menu->menuAction()->setVisible(true);
    // Overrides the visibility the rules gave this action; whether it is enabled stays as set
    // above.
    if (QAction *import = Shared("actExamImport"))
        import->setVisible(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Commands

bool TfrmExamChild::RefusedInUseText(const QString &text)
{
    // Asked of the database, not of the list: someone may have opened the examination since it was read.
    const TExamRow *row = SelectedRow();
    // False also when nothing is selected, so callers check the row themselves. True means the
    // user has been told and the command should simply stop.
    if (!row || !TExamStore(MainConnection()).InUse(row->ExamNo))
        return false;
    MessageDlg(text + QStringLiteral("\nIt is currently in use by someone else."), mtWarning, 0, mbOK);
    return true;
}

// The verb completes the message: "open" with the label "Exam" gives "Cannot open Exam." Callers
// put this test last in their conditions, so that the database is asked, and a message shown, just
// when everything else allows the command.
bool TfrmExamChild::RefusedInUse(const QString &verb)
{
    return RefusedInUseText(QStringLiteral("Cannot ") + verb + QStringLiteral(" ") + Label() + QStringLiteral("."));
}

// Reads the whole examination, which the caller then owns. On null the reason has already been
// shown, so the caller just returns.
std::unique_ptr<TExam> TfrmExamChild::LoadSelected()
{
    const TExamRow *row = SelectedRow();
    if (!row)
        return nullptr;
    std::unique_ptr<TExam> exam;
    // Nothing is being opened any more once the read has failed: the status says so before the message does.
    const auto clearStatus = [] {
        if (MainFormIntf)
            MainFormIntf->SetStatus(QString());
    };
    try {
        exam = TExamStore().Load(row->ExamNo);
    } catch (const std::exception &e) {
        // Not "not found": the examination may well be there, and the reason says what to put right.
        clearStatus();
        ShowError(e);
        return nullptr;
    }
    if (!exam) {
        clearStatus();
        MessageDlg(Label() + QStringLiteral(" was not found."), mtWarning, 0, mbOK);
        return nullptr;
    }
    return exam;
}

void TfrmExamChild::SaveExisting(TExam &exam)
{
    TExamStore().Save(exam);
}

void TfrmExamChild::Audit(const QString &text, int examNo) const
{
    Defaults->Audit(text, QString(), examNo);
}

void TfrmExamChild::ShowError(const std::exception &error)
{
    // The program's own exceptions carry their message as a QString; others give bytes, taken as
    // UTF-8.
    const auto *own = dynamic_cast<const Exception *>(&error);
    MessageDlg(own ? own->Message() : QString::fromUtf8(error.what()), mtError, 0, mbOK);
}

// Takes a number rather than a row, since the refresh replaces the rows. Selecting afterwards
// matters when the number changed or a new examination was made, as the refresh by itself goes
// back to the old selection.
void TfrmExamChild::AfterChange(int examNo)
{
    RefreshData(nullptr);
    SelectExam(examNo);
    SetActions();
}

void TfrmExamChild::NewExam()
{
    if (!Ready() || !fCurrentUser->Privileges().CanCreateExam || !fCurrentBank)
        return;
    TNewExamRequest request;
    request.Owner = this;
    request.Bank = fCurrentBank;
    request.User = fCurrentUser;
    // If nothing was made, the list is still reread and the current examination stays selected.
    const TNewExamResult made = MakeNewExam(request);
    // A reinstated examination shows again.
    AfterChange(made.Exam ? made.Exam->ExamNo() : CurrentExam());
}

void TfrmExamChild::DeleteExam()
{
    const TExamRow *row = SelectedRow();
    if (!Ready() || !row || !fCurrentUser->Privileges().CanDeleteExam || RefusedInUse(QStringLiteral("delete")))
        return;
    // Copied now because the messages and the refresh that follow may outlast the row.
    const int examNo = row->ExamNo;
    if (MessageDlg(QStringLiteral("Do you want to delete %1 '%2'.").arg(Label(), row->Name), mtConfirmation, 0,
                   mbYes | mbNo) != mrYes)
        return;
    try {
        // Deleting sets a status and leaves the record in place, which is what lets UndeleteExam
        // bring it back. A count other than 1 means the examination was not there, and then no
        // audit entry is written.
        if (TExamStore().SetStatus(examNo, esDeleted) == 1)
            Audit(Label() + QStringLiteral(" ") + QString::number(examNo) + QStringLiteral(" deleted."), examNo);
        else
            MessageDlg(Label() + QStringLiteral(" was not found."), mtWarning, 0, mbOK);
    } catch (const std::exception &e) {
        ShowError(e);
    }
    AfterChange(examNo);
}

void TfrmExamChild::DeleteVersion(int version)
{
    const TExamRow *row = SelectedRow();
    // A version below 0 would be the working copy, which cannot be deleted as a version.
    if (!Ready() || !row || version < 0 || !fCurrentUser->Privileges().CanDeleteExam ||
        RefusedInUse(QStringLiteral("delete")))
        return;
    const int examNo = row->ExamNo;
    // The user sees the number the menus show: stored version 0 is called version 2 here and in
    // the audit entry.
    const QString text = QStringLiteral("Delete version ") + QString::number(version + 2) + QStringLiteral(" of ") +
                         Label() + QStringLiteral("\"") + row->Name + QStringLiteral("\"?");
    if (MessageDlg(text, mtConfirmation, 0, mbYes | mbNo) != mrYes)
        return;
    try {
        TExamStore().DeleteVersion(examNo, version);
        Audit(QStringLiteral("%1 %2 version %3 deleted.").arg(Label()).arg(examNo).arg(version + 2), examNo);
    } catch (const std::exception &e) {
        ShowError(e);
    }
    AfterChange(examNo);
}

void TfrmExamChild::EditExam()
{
    const TExamRow *row = SelectedRow();
    if (!Ready() || !row || !fCurrentBank)
        return;
    const TUserPrivs &may = fCurrentUser->Privileges();
    // Either right lets the user in; whether changes are possible is decided in the dialog, whose
    // Editable is asked afterwards.
    if (!may.CanViewExam && !may.CanModifyExam)
        return;
    // Looking is allowed while someone else has it open; the dialog then only shows it.
    if (MainFormIntf)
        MainFormIntf->SetStatus(QStringLiteral("Opening ") + Label() + QStringLiteral(". Please Wait..."));
    // The destructor clears the status text on whichever return ends the command.
    struct TClearStatus {
        ~TClearStatus()
        {
            if (MainFormIntf)
                MainFormIntf->SetStatus(QString());
        }
    } clearStatus;
    std::unique_ptr<TExam> exam = LoadSelected();
    if (!exam)
        return;
    TExam before;
    // A copy from before the dialog, for the comparison at the end that decides on an audit entry.
    before.Assign(exam.get());
    exam->SetNoOfQuestions(exam->NoOfQuestions());
    TfrmExamEdit details(this);
    // The dialog works on this very object, so what is entered lands in exam, and later steps must
    // change the object rather than replace it.
    details.SetExam(exam.get());
    details.SetCurrentUser(fCurrentUser);
    details.SetBank(fCurrentBank);
    details.SetDefaultFolder(Defaults->DataDir);
    details.SetNewExam(false);
    // Taken from the copy, because the dialog may change the number in exam itself.
    const int oldNo = before.ExamNo();
    int newNo = oldNo;
    // A save that fails shows why and gives the dialog back with what was entered, until it is saved or cancelled.
    // The save names the change count the examination was read with, so a later save of someone else's is never
    // replaced unseen.
    for (bool saved = false; !saved;) {
        // Cancelled, or shown just for viewing: nothing is saved, and the list is reread.
        if (DialogService().ExecDialog(details) != mrOK || !details.Editable()) {
            AfterChange(oldNo);
            return;
        }
        newNo = exam->ExamNo();
        // Kept so that a failed attempt can be undone in memory; the next save must again be
        // checked against the version that was read.
        const qint64 loaded = exam->RowVersion();
        try {
            // The number moves with all the examination's questions, items and manifest entries, and the details
            // are written with it, or nothing is.
            TExamWrite transaction(MainConnection(), oldNo);
            // The dialog shows the status but cannot change it; a lock or delete made elsewhere while it was
            // open is kept.
            if (const int status = TExamStore().Status(oldNo); status != esNone)
                exam->SetStatus(TExamStatus(status));
            if (newNo != oldNo) {
                // The object goes back to the number it is stored under, so that ChangeExamNo
                // moves the examination from the old number to the new one, say from 12 to 15.
                exam->SetExamNo(oldNo);
                exam->ChangeExamNo(newNo);
            }
            SaveExisting(*exam);
            transaction.Commit();
            saved = true;
        } catch (const EChangedByOther &conflict) {
            // Undoes what the attempt did to the object: the dialog shows the number the user
            // entered, and the change count is again the one that was read.
            exam->SetExamNo(newNo);
            exam->SetRowVersion(loaded);
            const QString what = Label() + QStringLiteral(" ") + QString::number(oldNo);
            if (AskChangedByOther(conflict, what, QString(), this) != TChangedByOtherChoice::Reload)
                continue; // the dialog comes back with the user's work
            std::unique_ptr<TExam> stored = TExamStore().Load(oldNo);
            if (!stored) {
                MessageDlg(what + QStringLiteral(" is no longer on file."), mtError, 0, mbOK);
                AfterChange(oldNo);
                return;
            }
            // Assigned into the object the dialog already holds. The comparison copy takes the
            // stored state as well, so that someone else's changes are not recorded as this
            // user's.
            exam->Assign(stored.get());
            before.Assign(stored.get());
        } catch (const std::exception &e) {
            exam->SetExamNo(newNo);
            exam->SetRowVersion(loaded);
            ShowError(e);
        }
    }
    // Saving without a difference leaves no audit entry. The entry is filed under the number the
    // examination has now.
    if (!exam->Compare(&before))
        Audit(Label() + QStringLiteral(" ") + QString::number(newNo) + QStringLiteral(" details changed."), newNo);
    AfterChange(newNo);
}

void TfrmExamChild::UndeleteExam()
{
    const TExamRow *row = SelectedRow();
    if (!Ready() || !row || !row->Deleted() || !fCurrentUser->Privileges().CanDeleteExam ||
        RefusedInUse(QStringLiteral("restore")))
        return;
    const int examNo = row->ExamNo;
    if (MessageDlg(QStringLiteral("Do you want to restore %1 '%2'.").arg(Label(), row->Name), mtConfirmation, 0,
                   mbYes | mbNo) != mrYes)
        return;
    try {
        // Comes back as inactive whatever its status was before deletion, so an examination that
        // was locked returns unlocked.
        if (TExamStore().SetStatus(examNo, esInactive) > 0)
            Audit(Label() + QStringLiteral(" ") + QString::number(examNo) + QStringLiteral(" undeleted."), examNo);
    } catch (const std::exception &e) {
        ShowError(e);
    }
    AfterChange(examNo);
}

void TfrmExamChild::SaveExamAs()
{
    const TExamRow *row = SelectedRow();
    if (!Ready() || !row || !fCurrentBank || !fCurrentUser->Privileges().CanCreateExam ||
        RefusedInUse(QStringLiteral("save")))
        return;
    std::unique_ptr<TExam> exam = LoadSelected();
    if (!exam)
        return;
    const int oldNo = exam->ExamNo();
    // The loaded copy gets a proposed free number before the dialog shows it; the user may enter
    // another.
    exam->SetExamNo(TExamStore().ProposedNumber());
    TfrmExamSave ask(this);
    ask.SetExam(exam.get());
    ask.SetCurrentUser(fCurrentUser);
    ask.OldExamNo = oldNo;
    if (DialogService().ExecDialog(ask) != mrOK)
        return;
    exam->SetCreator(fCurrentUser->Description());
    exam->SetCreateDate(Date());
    const int newNo = exam->ExamNo();
    // Checked after the dialog, since the number may have been typed by hand; esNone means no
    // examination has it.
    if (TExamStore().Status(newNo) != esNone) {
        MessageDlg(QStringLiteral("%1 \"%2\" already exists.").arg(Label()).arg(newNo), mtError, 0, mbOK);
        return;
    }
    try {
        // The old number names the examination to copy from, the object supplies the details and
        // the new number.
        TExamStore().CreateCopy(*exam, oldNo);
    } catch (const std::exception &e) {
        ShowError(e);
        AfterChange(oldNo);
        return;
    }
    Audit(Label() + QStringLiteral(" ") + QString::number(oldNo) + QStringLiteral(" saved as ") +
              QString::number(newNo) + QStringLiteral("."),
          newNo);
    AfterChange(newNo);
}

void TfrmExamChild::NewVersion()
{
    const TExamRow *row = SelectedRow();
    if (!Ready() || !row || !fCurrentUser->Privileges().CanModifyExam ||
        RefusedInUseText(QStringLiteral("Cannot add a new version of the ") + Label() + QStringLiteral(".")))
        return;
    const int examNo = row->ExamNo;
    // Stays -1 if making the version fails, and then nothing is opened below.
    int version = -1;
    try {
        version = TExamStore().NewVersion(examNo);
    } catch (const std::exception &e) {
        ShowError(e);
    }
    AfterChange(examNo);
    // The new version opens at once, as a plain Open opens the working copy afterwards.
    if (version >= 0 && SelectExam(examNo))
        OpenExam(version);
}

void TfrmExamChild::OpenExam(int version)
{
    const TExamRow *row = SelectedRow();
    // Called from menus, list and NewVersion alike, so it repeats the conditions itself and does
    // not rely on the action having been disabled.
    if (fRefreshing || !isVisible() || !Ready() || !fCurrentBank || !row || row->Deleted() ||
        !fCurrentUser->Privileges().CanViewExam || !OnOpenExam || RefusedInUse(QStringLiteral("open")))
        return;
    QAction *open = Shared("actExamOpen");
    // OnOpenExam takes no argument: the version travels in the tag of the shared Open action,
    // which has to be set before the call.
    if (open)
        SetActionTag(open, version);
    {
        // Sets the tag back to the working copy on leaving the block, even by an exception.
        // Otherwise the next plain Open would open this version again.
        const TScopeExit untag([this, open] {
            if (open)
                SetActionTag(open, -1);
        });
        OnOpenExam();
    }
}

void TfrmExamChild::LockExam()
{
    ChangeLock(true);
}

void TfrmExamChild::UnlockExam()
{
    ChangeLock(false);
}

// Locks or unlocks the examination and marks its bank questions accordingly. The dialog collects
// the choices, starting from the settings, and one write transaction then changes both.
void TfrmExamChild::ChangeLock(bool locking)
{
    const TExamRow *row = SelectedRow();
    if (!Ready() || !row || row->Deleted() || !fCurrentUser->Privileges().CanModifyExam ||
        RefusedInUse(locking ? QStringLiteral("lock") : QStringLiteral("unlock")))
        return;
    // Asked before the examination is read; a false result ends the command.
    if (!CheckLoggedInUsers(MainConnection()))
        return;
    std::unique_ptr<TExam> exam = LoadSelected();
    if (!exam)
        return;
    TDefaults &d = *Defaults;
    TfrmExamLock ask(this);
    ask.Lock = locking;
    ask.LockQuestions = d.LockQuestions;
    ask.Complete = !locking;
    ask.ChangeStatus = d.ChangeStatus;
    ask.Status = locking ? d.LockStatus : d.UnlockStatus;
    ask.TestQnLockStatus = d.TestQnStatus;
    // An examination without a start number begins at question 1.
    ask.FirstQn = exam->StartQn() > 0 ? exam->StartQn() : 1;
    // Just an administrator who is unlocking is offered this choice.
    ask.CanUnlockExport = !locking && fCurrentUser->UserLevel() == ulAdministrator;
    if (DialogService().ExecDialog(ask) != mrOK)
        return;
    const int examNo = exam->ExamNo();
    const QString label = Label();
    QStringList skipped;
    // Becomes true after the commit and not before, so a change that failed leaves no audit entry.
    bool changed = false;
    try {
        // The status and the marks of the bank questions go in together or not at all: a lock whose questions
        // could not be marked would leave them free to change under a locked examination.
        TExamWrite write(MainConnection(), examNo);
        if (locking)
            exam->SetStartQn(ask.FirstQn);
        exam->SetChanger(fCurrentUser->Description());
        exam->SetChangeDate(Date());
        // Locking makes it active. Unlocking makes it complete or inactive, as chosen in the
        // dialog.
        exam->SetStatus(locking ? esActive : (ask.Complete ? esComplete : esInactive));
        SaveExisting(*exam);
        const QString comment = locking ? (ask.LockQuestions ? d.QuestionLabel + QStringLiteral(" locked for ") +
                                                                   label + QStringLiteral(" ") + QString::number(examNo)
                                                             : d.QuestionLabel + QStringLiteral(" selected."))
                                        : d.QuestionLabel + QStringLiteral(" unlocked from ") + label +
                                              QStringLiteral(" ") + QString::number(examNo);
        // A throwaway question, used just to have AddChange compose the history line that the
        // marking then gives to the questions.
        TQuestion history;
        const QString line = history.AddChange(fCurrentUser->Description(), comment);
        TExamQuestionMarking marking(MainConnection(), examNo, fCurrentUser->UserName(), fCurrentUser->Description());
        const bool blank = ask.Status.trimmed().isEmpty();
        // A blank status text stands for status 0 and is not looked up.
        const int status = blank ? 0 : d.GetUserStatusNo(ask.Status);
        // Lock receives -1 in place of a status number when the status is not to be changed;
        // Unlock gets that choice as an argument of its own.
        if (locking)
            marking.Lock(ask.LockQuestions, line, ask.ChangeStatus ? status : -1);
        else
            marking.Unlock(line, ask.ChangeStatus, status, blank ? 0 : d.GetUserStatusNo(ask.TestQnLockStatus),
                           d.LockExportQuestions);
        skipped = marking.Skipped();
        write.Commit();
        changed = true;
    } catch (const std::exception &e) {
        ShowError(e);
    }
    if (changed)
        Audit(QStringLiteral("%1 %2 %3").arg(label).arg(examNo).arg(locking ? "locked" : "unlocked"), examNo);
    // Questions that others were editing do not stop the lock or unlock; they are listed
    // afterwards so that the user can see to them.
    if (!skipped.isEmpty())
        MessageDlg(QStringLiteral("These ") + d.QuestionLabel +
                       QStringLiteral("s are being edited by someone else and were left unchanged:\n") +
                       skipped.join(QStringLiteral("\n")),
                   mtWarning, 0, mbOK);
    AfterChange(examNo);
}

// Takes -1 for the working copy or a stored version from the menus. Since printing does not go
// through AfterChange, the actions are brought up to date directly.
void TfrmExamChild::PrintVersion(int version)
{
    const TExamRow *row = SelectedRow();
    if (!Ready() || !row || RefusedInUse(QStringLiteral("print")))
        return;
    TExamPrintRequest request;
    request.ExamNo = row->ExamNo;
    request.Version = version;
    PrintExamVersion(this, fCurrentUser ? fCurrentUser->UserName() : QString(), request);
    SetActions();
}

void TfrmExamChild::VersionReport()
{
    const TExamRow *row = SelectedRow();
    if (!Ready() || !row)
        return;
    try {
        ShowVersionReport(this, row->ExamNo);
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void TfrmExamChild::ImportStatistics()
{
    if (const TExamRow *row = SelectedRow(); row && fCurrentUser)
        HigherWindows().ImportStatistics(this, row->ExamNo, row->InUse, fCurrentUser->UserName());
}

void TfrmExamChild::ShowOverview()
{
    const TExamRow *row = SelectedRow();
    if (!Ready() || !row || row->Deleted() || !fCurrentBank || !fCurrentUser->Privileges().CanViewExam ||
        RefusedInUse(QStringLiteral("open")))
        return;
    dbgExams->setEnabled(false);
    // Its destructor enables the grid again on each way out, including the early returns below.
    struct TEnable {
        QWidget *Grid;
        ~TEnable() { Grid->setEnabled(true); }
    } enable{dbgExams};
    // The overview is of the bank of the examination's first question, loaded for it alone: the program's current
    // bank stays as it is.
    const QSqlDatabase &db = MainConnection();
    const QString first = TExamStore(db).FirstQuestionBank(row->ExamNo);
    TBank bank;
    // An examination without a first question's bank, or whose bank cannot be loaded, falls back
    // to the file of the current bank, read into this separate object.
    if (first.isEmpty() || !bank.LoadFromDatabase(db, first))
        bank.LoadFromDatabase(db, fCurrentBank->FileName());
    bank.BuildSkillList();
    TfrmBankOverviewOptions options(this);
    options.SetEnableObjectives(Defaults->ObjectivesTable);
    options.SetFilteringVisible(false);
    // The options are asked first, so cancelling avoids reading the questions.
    if (DialogService().ExecDialog(options) != mrOK)
        return;
    TDisplayQuestionList questions;
    questions.SetBankName(bank.FileName());
    TDisplayQuestionCondition condition;
    // Limited to the questions the examination takes from this one bank; those from other banks do
    // not appear. Without any, there is nothing to show.
    condition.Numbers = TExamStore(db).PlacedBankQuestions(row->ExamNo, bank.FileName());
    if (condition.Numbers.isEmpty())
        return;
    questions.Fill({dqoDetails, dqoCategories, dqoKeywords, dqoStats, dqoItemStats, dqoRelated, dqoObjectives},
                   condition);
    // Holds pointers to bank and questions. Both are declared before it and so outlive it; that
    // order has to stay.
    TfrmBankOverview overview(this);
    overview.SetBank(&bank);
    overview.SetFromExam(true);
    overview.SetExamName(row->Name);
    overview.SetSelecting(false);
    overview.SetQuestionList(&questions);
    overview.BuildGrid();
    DialogService().ExecDialog(overview);
}

void TfrmExamChild::ViewAuditLog()
{
    if (const TExamRow *row = SelectedRow())
        ::ViewAuditLog(QString(), row->ExamNo);
}

void TfrmExamChild::ExportExam()
{
    const int examNo = CurrentExam();
    // Tests availability again, although SetActions disables the action, and asks last whether
    // someone else has the examination open.
    if (examNo <= 0 || !HigherWindows().Available(hwExamExport) || RefusedInUse(QStringLiteral("export")))
        return;
    HigherWindows().ExportExam(this, examNo, fCurrentUser);
    // The export may have changed the examination, so the list is reread by the number copied
    // beforehand.
    AfterChange(examNo);
}
