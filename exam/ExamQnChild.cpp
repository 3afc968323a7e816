/*
 * Lists the questions of one examination version and carries out the commands on them.
 * LoadQuestions is the centre: it fills fExamQuestions from the database, keeps the rows of the
 * current sub-test, hands them to ExamQnModel and lets SelectionChanged pick fCurrent, from which
 * SetActions enables the shared actions. The changing commands go through a TExamQuestionsLogic,
 * reload the list and then call SaveExamChange, which stamps the examination when fChanged is set.
 * fCurrentVersion is -1 for the working copy and 0 or more for a stored version. fCurrent comes
 * from the loaded list, so whatever is needed from it has to be read before a reload.
 */
#include "exam/ExamQnChild.h"
#include "exam/PreviewItems.h"
#include "exam/Select.h"

#include "bankui/Columns.h"
#include "bankui/QuestionChild.h"
#include "bankui/QuestionViewPrint.h"
#include "bankui/SettingsColumns.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/Defaults.h"
#include "data/RowVersion.h"
#include "data/ShowType.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "data/dmTHData.h"
#include "exam/ExamQnListModel.h"
#include "exam/ExamQuestionsLogic.h"
#include "exam/MoveQuestion.h"
#include "exam/SubTestChild.h"
#include "model/Bank.h"
#include "model/BaseQuestion.h"
#include "model/DisplayQuestion.h"
#include "model/Item.h"
#include "model/LoadLevels.h"
#include "model/Question.h"
#include "model/QuestionStore.h"
#include "model/QuestionStyleFactory.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQn.h"
#include "model/exam/ExamQnList.h"
#include "shell/ChangedByOther.h"
#include "shell/DialogService.h"
#include "shell/FormBuilder.h"
#include "shell/ListViewFrame.h"
#include "shell/MainFormIntf.h"
#include "shell/SharedActions.h"
#include "shell/UIHelpers.h"
#include "shell/ViewFile.h"
#include "util/ScopeGuard.h"
#include "util/StringList.h"
#include "util/SysUtils.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
constexpr int kMinColumnWidth = 25;
constexpr int kMaxColumnWidth = 650;

QString QnLabel()
{
    return Defaults->QuestionLabel;
}
QString ExamLabel()
{
    return Defaults->ExamLabel;
}

// The commands of the view, in the order the pop-up menu lists them.
const char *const kViewActions[] = {"actExamQnSelect", "actExamQnRemove",   "actExamQnView",   "actExamQnItems",
                                    "actExamQnPrint",  "actExamQnPreview",  "actExamQnMoveUp", "actExamQnMoveDown",
                                    "actExamQnMove",   "actExamQnRandomise"};
} // namespace

// Builds the widgets and their connections without touching the database. The toolbar and the
// pop-up menu stay empty here, because their actions belong to the main form; BuildToolbarAndMenu
// fills them on the first SetActions that gets that far.
TfrmExamQnChild::TfrmExamQnChild(QWidget *owner)
    : TfrmBaseChild(owner), fExamQuestions(std::make_unique<TExamQnList>()),
      fOwnColumns(std::make_unique<TSettingsColumns>())
{
    setObjectName(QStringLiteral("frmExamQnChild"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const TCoolBar bar = BuildCoolBar(*this, layout, QStringLiteral("cbExamQns"), QStringLiteral("tbExamQns"));
    cbExamQns = bar.CoolBar;
    tbExamQns = bar.ToolBar;
    ExamQnModel = new TExamQnListModel(this);
    ExamQnModel->setObjectName(QStringLiteral("ExamQnModel"));
    lvExamQns = TFormBuilder(this).Make<QTableView>(QStringLiteral("lvExamQns"));
    lvExamQns->setModel(ExamQnModel);
    lvExamQns->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvExamQns->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvExamQns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvExamQns->setDragEnabled(true);
    lvExamQns->setAcceptDrops(true);
    lvExamQns->setDragDropMode(QAbstractItemView::DragDrop);
    lvExamQns->setDefaultDropAction(Qt::MoveAction);
    lvExamQns->setDropIndicatorShown(true);
    lvExamQns->setShowGrid(false);
    lvExamQns->setWordWrap(false);
    lvExamQns->setAlternatingRowColors(false);
    lvExamQns->verticalHeader()->hide();
    lvExamQns->verticalHeader()->setDefaultSectionSize(lvExamQns->fontMetrics().height() + 6);
    lvExamQns->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lvExamQns->horizontalHeader()->setHighlightSections(false);
    lvExamQns->horizontalHeader()->setStretchLastSection(true);
    lvExamQns->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(lvExamQns);
    // The model asks the view whether a drop is welcome, since the answer depends on the user's
    // rights, the state of the examination and the version shown, all of which the view holds.
    ExamQnModel->CanDrop = [this] { return AcceptsDrop(); };
    // The move asks where to go; the drop's own event is over before the dialog opens.
    ExamQnModel->OnDrop = [this](int row) { QTimer::singleShot(0, this, [this, row] { DropOnRow(row); }); };
    // Both signals are needed: SelectionChanged works from the selected rows and the current row,
    // and either can change without the other.
    connect(lvExamQns->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
    connect(lvExamQns->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { SelectionChanged(); });
    // The double click triggers the shared action instead of calling ViewQuestion, so a disabled
    // action blocks the mouse as well.
    connect(lvExamQns, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            if (QAction *view = Shared("actExamQnView"); view && view->isEnabled())
                view->trigger();
    });
    pupExamQns = new QMenu(this);
    pupExamQns->setObjectName(QStringLiteral("pupExamQns"));
    connect(lvExamQns, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pupExamQns->popup(lvExamQns->viewport()->mapToGlobal(pos)); });
}

TfrmExamQnChild::~TfrmExamQnChild() = default;

// Looks for the columns in a fixed order: the source set from outside, then the columns form, then
// the view's own settings. The last one is made in the constructor, so a caller gets a usable
// reference even when neither of the others exists.
IQuestionColumns &TfrmExamQnChild::ColumnSource() const
{
    if (fColumnSource)
        return *fColumnSource;
    if (frmColumns)
        return *frmColumns;
    return *fOwnColumns;
}

// Gives null without a main form, and callers test the result before using it.
QAction *TfrmExamQnChild::Shared(const char *name) const
{
    return MainFormIntf ? MainFormIntf->Action(QString::fromLatin1(name)) : nullptr;
}

bool TfrmExamQnChild::MayModify() const
{
    return fCurrentUser && fCurrentUser->Privileges().CanModifyExam;
}

// Makes a new logic object on each call, bound to the connection, examination and version of that
// moment. It dereferences fCurrentExam, so an examination must be set.
TExamQuestionsLogic TfrmExamQnChild::Logic() const
{
    return TExamQuestionsLogic(MainConnection(), *fCurrentExam, fCurrentVersion);
}

void TfrmExamQnChild::Status(const QString &text) const
{
    if (MainFormIntf)
        MainFormIntf->SetStatus(text);
}

// The program's own Exception carries its message as a QString; for other exceptions the bytes of
// what() are read as UTF-8.
void TfrmExamQnChild::ShowError(const std::exception &error)
{
    const auto *own = dynamic_cast<const Exception *>(&error);
    MessageDlg(own ? own->Message() : QString::fromUtf8(error.what()), mtError, 0, mbOK);
}

// Turns a stored position into the number the user sees. Messages use this number, while calls to
// the logic take the position itself; mixing the two would address the wrong question.
int TfrmExamQnChild::DisplayedNumber(int position) const
{
    return fCurrentExam ? fCurrentExam->GetExamQnNo(position) : position;
}

// Called from every SetActions that passes its checks, but does its work once. Without a main form
// it returns before setting the flag, so a later call can still build the toolbar and menu.
void TfrmExamQnChild::BuildToolbarAndMenu()
{
    if (fToolbarBuilt || !MainFormIntf)
        return;
    fToolbarBuilt = true;
    AddSharedToolButtons(tbExamQns, {{"tbbExamQnSelect", "actExamQnSelect"},
                                     {"tbbExamQnRemove", "actExamQnRemove"},
                                     {"tbbExamQnView", "actExamQnView"},
                                     {"tbbExamQnPreview", "actExamQnPreview"},
                                     {nullptr, nullptr},
                                     {"tbbExamQnMoveUp", "actExamQnMoveUp"},
                                     {"tbbExamQnMoveDown", "actExamQnMoveDown"},
                                     {"tbbExamQnMove", "actExamQnMove"},
                                     {"tbbExamQnRandomise", "actExamQnRandomise"},
                                     {"tbbRefresh", "actRefresh"}});
    for (const char *name : kViewActions)
        if (QAction *a = Shared(name))
            pupExamQns->addAction(a);
    mnuShow = pupExamQns->addMenu(QStringLiteral("&Show"));
    mnuShow->setObjectName(QStringLiteral("pupExamQnShow"));
    for (const char *name : {"actExamQnShowBankNo", "actExamQnShowTestQns"})
        if (QAction *a = Shared(name))
            mnuShow->addAction(a);
    mnuShow->menuAction()->setVisible(false);
    if (QAction *a = Shared("actExamQnShowColumns"))
        pupExamQns->addAction(a);
    // Kept in a member because SetActions shows or hides this separator along with the test
    // questions.
    mnuBreakTest = pupExamQns->addSeparator();
    mnuBreakTest->setObjectName(QStringLiteral("pupExamQnBreakTest"));
    if (QAction *a = Shared("actExamQnTest"))
        pupExamQns->addAction(a);
}

// ---------------------------------------------------------------------------------------------------------------
// Showing and reading

void TfrmExamQnChild::showEvent(QShowEvent *event)
{
    TfrmBaseChild::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored. Reloading on those would cost a database read and the user's selection, so only a
    // show made by the program goes on.
    if (event->spontaneous())
        return;
    if (fCurrentExam)
        setWindowTitle(QStringLiteral("Close ") + ExamLabel());
    if (MainFormIntf)
        if (QMenu *menu = MainFormIntf->Menu(QStringLiteral("mnuExamQn")))
            menu->menuAction()->setVisible(true);
    fShowButtons = true;
    RefreshData(nullptr);
}

void TfrmExamQnChild::hideEvent(QHideEvent *event)
{
    TfrmBaseChild::hideEvent(event);
    if (event->spontaneous())
        return;
    // Leaving the view is one of the moments when widths dragged by the user are saved; the others
    // are a reload and the commands that change the columns or add questions.
    StoreColumnWidths();
    if (MainFormIntf)
        if (QMenu *menu = MainFormIntf->Menu(QStringLiteral("mnuExamQn")))
            menu->menuAction()->setVisible(false);
}

// Reloads the list and the sub-test tree from the database. It does not set fChanged or stamp the
// examination.
void TfrmExamQnChild::RefreshData(QObject *)
{
    if (!Ready())
        return;
    if (MainFormIntf)
        MainFormIntf->EnableSideBarInteraction(false);
    {
        // Runs when the block is left, also by an exception from the load, so the side bar cannot
        // stay locked. The block ends before SetActions, which therefore runs with the side bar
        // usable again.
        const TScopeExit enable([] {
            if (MainFormIntf)
                MainFormIntf->EnableSideBarInteraction(true);
        });
        fCurrent = nullptr;
        ColumnSource().SetCalledFrom(cfExamQnChild);
        ColumnSource().PopulateListBoxes();
        LoadQuestions(true, false);
        // A refresh only reads: the examination keeps who changed it last (and the tree is rebuilt unstamped).
        if (fSubTestPane)
            fSubTestPane->BuildSubTestList();
    }
    SetActions();
}

// With refreshData the questions and columns are read again; without it the questions already held
// are just filtered anew for the current sub-test. With keepSelection the first row is not
// selected, which leaves the selection to the caller. An exception is passed on after the view has
// been put back in order.
void TfrmExamQnChild::LoadQuestions(bool refreshData, bool keepSelection)
{
    if (!Ready())
        return;
    const bool subTestMode = !fCurrentSubTest.isEmpty();
    fCurrent = nullptr;
    // While this is set, SelectionChanged and SetActions return at once, so the signals of a
    // half-filled model cannot set fCurrent or enable commands.
    fLoading = true;
    // Shared by the normal end and the failure path. fLoading has to be cleared first, or the
    // SelectRows and SelectionChanged calls below would do nothing. In a sub-test one row at a
    // time can be selected and fShowButtons goes off, which also stops drops.
    auto finish = [&](int firstRow) {
        fLoading = false;
        if (!keepSelection && firstRow >= 0)
            SelectRows({firstRow});
        fShowButtons = !subTestMode;
        lvExamQns->setSelectionMode(subTestMode ? QAbstractItemView::SingleSelection
                                                : QAbstractItemView::ExtendedSelection);
        const int count = ExamQnModel->rowCount();
        // With stored versions beside the working copy the text names the version shown (1 is the working copy).
        const QString version = fVersions > 1 ? QStringLiteral("Version %1 of ").arg(fCurrentVersion + 2) : QString();
        // Zero takes the plural as well. With labels "Question" and "Exam", three rows of the
        // first stored version (fCurrentVersion 0) read "3 Questions in Version 2 of this Exam".
        const QString counted = QnLabel() + (count == 1 ? QString() : QStringLiteral("s"));
        Status(subTestMode ? QStringLiteral("%1 %2 in this sub-test").arg(count).arg(counted)
                           : QStringLiteral("%1 %2 in %3this %4").arg(count).arg(counted, version, ExamLabel()));
        SelectionChanged();
    };
    int firstRow = -1;
    try {
        if (refreshData) {
            // The widths are read from the table before Clear touches the model, so what the user
            // dragged survives the rebuild in BuildColumns.
            StoreColumnWidths();
            ExamQnModel->Clear();
            ColumnSource().SetCalledFrom(cfExamQnChild);
            ColumnSource().PopulateListBoxes();
            fCurrentExam->SetVersion(fCurrentVersion);
            // The view outlives connections (it is made before the program connects): the current one is taken.
            fExamQuestions->SetConnection(MainConnection());
            fExamQuestions->SetExam(fCurrentExam);
            fExamQuestions->Fill();
            fExamQuestions->FillBankQuestions(fCurrentExam->ExamNo(), fCurrentVersion, ColumnSource().DisplayOptions());
            if (OnUpdateSubtestsView)
                OnUpdateSubtestsView();
        }
        // The rows are pointers taken from fExamQuestions, not copies. A question can belong to
        // several sub-tests, and one name that matches without regard to case is enough to list
        // it.
        std::vector<TExamQn *> rows;
        for (int i = 0; i < fExamQuestions->Count(); ++i) {
            TExamQn *qn = fExamQuestions->Items(i);
            if (subTestMode) {
                bool in = false;
                for (int k = 0; k < qn->SubTests().Count() && !in; ++k)
                    in = qn->SubTests()[k].compare(fCurrentSubTest, Qt::CaseInsensitive) == 0;
                if (!in)
                    continue;
            }
            rows.push_back(qn);
        }
        if (!rows.empty())
            firstRow = 0;
        if (refreshData)
            BuildColumns();
        // BuildColumns has just reset the model to columns without rows. Reset takes columns and
        // rows together, so the columns are fetched first and handed back with the rows.
        std::vector<TExamQnListModel::TColumn> columns = ExamQnModel->Columns();
        ExamQnModel->Reset(std::move(columns), std::move(rows), fExamQuestions.get(), fCurrentExam);
    } catch (...) {
        // Leaves a working view behind before the exception goes on: fLoading is cleared and the
        // actions fit what is listed. firstRow may be 0 here although the rows did not reach the
        // model; SelectRows checks the range and skips it.
        finish(firstRow);
        SetActions();
        throw;
    }
    finish(firstRow);
    SetActions();
}

// Takes the selected columns that apply to this view and gives the model their field names and
// captions, still without rows. Each width is brought into the allowed range and written back to
// its setting: a stored 10 becomes 25, 900 becomes 650 and 100 stays. LoadQuestions adds the rows
// afterwards.
void TfrmExamQnChild::BuildColumns()
{
    IQuestionColumns &source = ColumnSource();
    std::vector<TExamQnListModel::TColumn> columns;
    std::vector<int> widths;
    bool testColumn = false;
    // The test column is recognised by its caption, which has to contain the two labels joined by
    // a space.
    const QString testCaption = Defaults->TestQnLabel + QStringLiteral(" ") + QnLabel();
    for (int i = 0; i < source.SelectedCount(); ++i) {
        TShowType *setting = source.GetSelectedColumn(i);
        if (!setting || !setting->InList(cfExamQnChild))
            continue;
        const QString caption = source.GetSelectedColumnName(i);
        const int width = std::clamp(setting->Width(cfExamQnChild), kMinColumnWidth, kMaxColumnWidth);
        setting->SetWidth(cfExamQnChild, width);
        columns.push_back({setting->FieldName(), caption});
        widths.push_back(width);
        testColumn = testColumn || caption.contains(testCaption);
    }
    ExamQnModel->Reset(std::move(columns), {}, fExamQuestions.get(), fCurrentExam);
    for (size_t i = 0; i < widths.size(); ++i)
        lvExamQns->setColumnWidth(int(i), widths[i]);
    // A stored or default width narrower than the heading ("Marker Question" in 100 pixels) opens the heading whole.
    FitSectionsToHeadings(*lvExamQns->horizontalHeader());
    // The visibility set here is more than display: SetActions reads it back as TestColumnShown,
    // so the columns have to be built before the rules are asked.
    if (QAction *test = Shared("actExamQnTest"))
        test->setVisible(testColumn);
}

void TfrmExamQnChild::StoreColumnWidths()
{
    // Before the first load there are no columns, and storing then would hand the column source an
    // empty list.
    const int columns = ExamQnModel->columnCount();
    if (columns == 0)
        return;
    QList<int> widths;
    for (int i = 0; i < columns; ++i)
        widths << lvExamQns->columnWidth(i);
    ColumnSource().StoreColumnWidths(cfExamQnChild, widths);
}

// Qt promises no order for selectedRows, so the rows are sorted. SelectionChanged relies on this
// when it takes the first entry as the topmost selected row.
std::vector<int> TfrmExamQnChild::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex &index : lvExamQns->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Replaces the selection with the given rows and makes the first of them current. Rows outside the
// model are skipped, so a caller may pass a row number remembered from before a reload even if the
// list has become shorter.
void TfrmExamQnChild::SelectRows(const std::vector<int> &rows)
{
    QItemSelection selection;
    for (int row : rows)
        if (row >= 0 && row < ExamQnModel->rowCount())
            selection.select(ExamQnModel->index(row, 0),
                             ExamQnModel->index(row, std::max(0, ExamQnModel->columnCount() - 1)));
    QItemSelectionModel *model = lvExamQns->selectionModel();
    // select and setCurrentIndex would each signal and run SelectionChanged halfway through. With
    // the signals blocked it runs once, by the call at the end, when selection and current row
    // agree.
    const QSignalBlocker block(model);
    model->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current row without altering the selection just made.
    if (!rows.empty() && rows.front() >= 0 && rows.front() < ExamQnModel->rowCount())
        model->setCurrentIndex(ExamQnModel->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
    SelectionChanged();
}

// Chooses the question the commands act on: the current row if it is selected, otherwise the
// topmost selected row. With rows 2 and 5 selected, current row 5 gives 5, but current row 7 gives
// 2. With nothing selected the model is asked for row -1.
void TfrmExamQnChild::SelectionChanged()
{
    if (fLoading)
        return;
    const std::vector<int> rows = SelectedRows();
    const int current = lvExamQns->selectionModel()->currentIndex().row();
    const bool currentSelected = std::find(rows.begin(), rows.end(), current) != rows.end();
    fCurrent = ExamQnModel->Row(currentSelected ? current : rows.empty() ? -1 : rows.front());
    SetActions();
}

// Looks at the whole loaded list, not at the rows of the sub-test, and gives qsNone for an empty
// one. ChooseItems and ToggleTest pass the result on for the stamp.
TQuestionStyle TfrmExamQnChild::FirstStyle() const
{
    return fExamQuestions->Count() > 0 ? fExamQuestions->Items(0)->Style() : qsNone;
}

// ---------------------------------------------------------------------------------------------------------------
// Enabling

bool TfrmExamQnChild::AcceptsDrop() const
{
    // The working copy takes drops while there is no more than one version and the examination is
    // not active; a stored version takes them in either case. With three versions, fCurrentVersion
    // -1 is refused and 0 accepted. fShowButtons is off in a sub-test, where the rows listed are
    // just part of the order.
    return Ready() && fShowButtons && MayModify() &&
           ((fVersions <= 1 && fCurrentExam->Status() != esActive) || fCurrentVersion >= 0);
}

void TfrmExamQnChild::SetActions()
{
    // The actions are shared through the main form, so a hidden view must not bind its handlers to
    // them.
    if (!Ready() || !MainFormIntf || fLoading || !isVisible())
        return;
    BuildToolbarAndMenu();
    const TDefaults &d = *Defaults;
    // The rules see this snapshot and not the view, so whatever a decision depends on has to be
    // copied into it before rules is made.
    TExamQnViewState state;
    state.Rows = ExamQnModel->rowCount();
    state.Selected = int(SelectedRows().size());
    state.Current = fCurrent != nullptr;
    state.Position = fCurrent ? fCurrent->ExamQnNo() : 0;
    state.CurrentStyle = fCurrent ? fCurrent->Style() : qsNone;
    state.CurrentTest = fCurrent && fCurrent->TestQn();
    state.CanModifyExam = MayModify();
    state.CanViewExam = fCurrentUser->Privileges().CanViewExam;
    state.ExamStatus = int(fCurrentExam->Status());
    state.Versions = fVersions;
    state.CurrentVersion = fCurrentVersion;
    state.ShowButtons = fShowButtons;
    QAction *test = Shared("actExamQnTest");
    state.TestColumnShown = test && test->isVisible();
    state.DatabaseType = Defaults->DatabaseType();
    const TExamQnActionRules rules(state);
    // Binds the handler and applies the rules for one action. It returns null when the main form
    // has no such action, which is why the results are tested before use.
    auto bind = [&](const char *name, std::function<void()> handler) {
        QAction *a = Shared(name);
        if (!a)
            return a;
        BindActionHandler(a, this, std::move(handler));
        const TExamActionState s = rules.State(QString::fromLatin1(name));
        a->setVisible(s.Visible);
        a->setEnabled(s.Enabled);
        return a;
    };
    bind("actExamQnSelect", [this] { SelectQuestions(); });
    bind("actExamQnRemove", [this] { RemoveQuestion(); });
    bind("actExamQnView", [this] { ViewQuestion(); });
    bind("actExamQnItems", [this] { ChooseItems(); });
    if (QAction *print = bind("actExamQnPrint", [this] { PrintOrPreview(true); }))
        SetActionTag(print, 1);
    if (QAction *preview = bind("actExamQnPreview", [this] { PrintOrPreview(false); }))
        SetActionTag(preview, 0);
    bind("actExamQnMoveUp", [this] { MoveUp(); });
    bind("actExamQnMoveDown", [this] { MoveDown(); });
    bind("actExamQnMove", [this] { MoveByDialog(); });
    bind("actExamQnRandomise", [this] { Randomise(); });
    // The test action does not go through bind, because that would overwrite the visibility
    // BuildColumns gave it. It is enabled only if it is visible and the rules agree.
    if (test) {
        const bool visible = test->isVisible();
        BindActionHandler(test, this, [this] { ToggleTest(); });
        test->setCheckable(true);
        test->setEnabled(visible && rules.State(QStringLiteral("actExamQnTest")).Enabled);
        test->setChecked(rules.TestChecked());
    }
    bind("actExamQnShowBankNo", [this] { ShowBankNo(); });
    bind("actExamQnShowTestQns", [this] { ShowTestQns(); });
    // Overrides the enabled state from the rules: where the column command is shown, it can be
    // used.
    if (QAction *columns = bind("actExamQnShowColumns", [this] { ShowColumns(); }))
        columns->setEnabled(columns->isVisible());
    if (QAction *refresh = Shared("actRefresh"))
        refresh->setEnabled(true);
    if (mnuBreakTest)
        mnuBreakTest->setVisible(d.ShowTestQns());
    if (QMenu *menu = MainFormIntf->Menu(QStringLiteral("mnuExamQn"))) {
        menu->menuAction()->setVisible(true);
        if (QAction *separator = menu->findChild<QAction *>(QStringLiteral("mnuExamQnBreakTest")))
            separator->setVisible(d.ShowTestQns());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Changes

bool TfrmExamQnChild::ExamGone()
{
    // Asks the database, since another user may have deleted the examination while it is open
    // here. When it is gone the list is reloaded, which resets fCurrent, so callers have to stop
    // as soon as this returns true.
    if (Logic().ExamExists())
        return false;
    MessageDlg(QStringLiteral("%1 '%2' not found.").arg(ExamLabel(), fCurrentExam->Name()), mtWarning, 0, mbOK);
    LoadQuestions(true, false);
    return true;
}

// Stamps the examination once for the changes flagged in fChanged and does nothing when there are
// none. Callers reload the list first.
void TfrmExamQnChild::SaveExamChange(TQuestionStyle style)
{
    if (!fChanged)
        return;
    // Cleared before the check of rights, so a change that leaves no stamp is not carried over to
    // a later call.
    fChanged = false;
    // Only a user who may change examinations leaves a mark on one.
    if (!MayModify())
        return;
    Logic().StampExam(fCurrentUser->Description(), style);
    if (fSubTestPane && fSubTestPane->isVisible())
        fSubTestPane->BuildSubTestList();
}

// Common end of a change: reload, rebuild the tree, stamp, enable. It sets fChanged itself, so the
// stamp does not depend on the caller having done so.
void TfrmExamQnChild::AfterChange(TQuestionStyle style, bool keepSelection)
{
    fChanged = true;
    LoadQuestions(true, keepSelection);
    if (fSubTestPane)
        fSubTestPane->BuildSubTestList();
    SaveExamChange(style);
    SetActions();
}

void TfrmExamQnChild::SelectQuestions()
{
    // Questions are added to the working copy only. ExamGone stands last because it queries the
    // database and may show a message, which is pointless once a cheaper check has refused.
    if (!Ready() || !MayModify() || fCurrentVersion >= 0 || ExamGone())
        return;
    // The selector takes over the bank it is given; the program's current bank stays as it is.
    TBank bank;
    if (fCurrentBank)
        bank.Assign(fCurrentBank);
    TSelectedQuestions found = SelectBankQuestions(bank, fCurrentExam, fCurrentUser, this);
    if (found.Accepted())
        AddChosenQuestions(*found.Questions);
}

// Adds the entries marked estSelected to the working copy and returns those that were already in
// it. The list is also empty when nothing was selected, the command was refused or adding failed,
// so an empty result does not prove success.
QStringList TfrmExamQnChild::AddChosenQuestions(TDisplayQuestionList &chosen)
{
    if (!Ready() || !MayModify() || fCurrentVersion >= 0 || ExamGone())
        return {};
    StoreColumnWidths();
    if (fSubTestPane && fSubTestPane->isVisible())
        fSubTestPane->SelectRoot();
    // With no sub-test set, the reloads below list the whole version and the new questions can be
    // seen.
    fCurrentSubTest.clear();
    // What the working copy holds now: positions, test questions and bank questions.
    int lastPosition = 0, flagged = 0;
    // A bank question is identified by its number together with its bank name, compared without
    // regard to case. The lookup uses the list as last loaded, not the database.
    auto inExam = [this](const TQuestion &q) {
        for (int i = 0; i < fExamQuestions->Count(); ++i) {
            const TExamQn *qn = fExamQuestions->Items(i);
            if (qn->BankQnNo() == q.Number() && qn->BankName().compare(q.BankName(), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    for (int i = 0; i < fExamQuestions->Count(); ++i) {
        lastPosition = std::max(lastPosition, fExamQuestions->Items(i)->ExamQnNo());
        flagged += fExamQuestions->Items(i)->TestQn() ? 1 : 0;
    }
    std::vector<TDisplayQuestion *> entries;
    std::vector<TChosenQuestion> seen;
    for (int i = 0; i < chosen.Count(); ++i)
        if (TDisplayQuestion *entry = chosen.Items(i); entry && entry->ExamStatus() == estSelected) {
            entries.push_back(entry);
            // An entry counts for at least one place, even when its item capacity is 0.
            seen.push_back({inExam(*entry), entry->GetUserStatusString(), std::max(1, entry->ItemCapacity())});
        }
    if (entries.empty())
        return {};
    // Places left for test questions: with 10 planned and 4 flagged, 6 remain; with 12 flagged the
    // result is 0 and not -2. Numbering goes on after the highest position, so 40 leads to 41 and
    // an empty version starts at 1.
    const int testPlaces = std::max(0, fCurrentExam->NoOfTestQuestions() - flagged);
    const std::vector<TAddingStep> order =
        AddingOrder(seen, lastPosition + 1, testPlaces, fCurrentExam->TestQuestionStart(), Defaults->TestQnStatus);
    // Questions whose items are chosen go in as full copies with the chosen items applied, read in sets.
    TQuestionSets sets(llAll);
    for (const TDisplayQuestion *entry : entries)
        if (QuestionStyleTraits(entry->Style()).ItemsChosenPerExam)
            sets.Add(entry->BankName(), entry->Number());
    // copies owns the full questions while adding holds plain pointers to them or to the entries.
    // It therefore has to live until Add has returned. The copies are on the heap, so their
    // addresses hold when the vector grows.
    std::vector<std::unique_ptr<TQuestion>> copies;
    std::vector<TQuestion *> adding;
    for (const TAddingStep &step : order) {
        TDisplayQuestion *entry = entries[size_t(step.Index)];
        TQuestion *question = entry;
        if (QuestionStyleTraits(entry->Style()).ItemsChosenPerExam) {
            auto copy = std::make_unique<TQuestion>();
            // The set is tried first and a single read is the fallback. If both fail, question
            // still points to the entry, which then goes in as it was chosen.
            if (sets.Load(*copy, entry->BankName(), entry->Number(), llAll) ||
                copy->PartialLoadFromDatabase(entry->BankName(), entry->Number(), llAll, -1)) {
                copy->AssignSelection(entry);
                copy->ApplySelectedItems(false, &entry->SelectedItems());
                question = copy.get();
                copies.push_back(std::move(copy));
            }
        }
        // Sets or clears the one bit for qsTest and leaves the other state bits alone. For a
        // question without a copy this changes the entry in the caller's list.
        question->SetState(step.Test ? question->State() | (1u << qsTest) : question->State() & ~(1u << qsTest));
        adding.push_back(question);
    }
    QStringList existing;
    Status(QStringLiteral("Loading. Please Wait..."));
    try {
        existing = Logic().Add(adding);
    } catch (const std::exception &e) {
        Status(QString());
        ShowError(e);
        LoadQuestions(true, false);
        return {};
    }
    Status(QString());
    // Add returns the questions that were already there. Of 5 given with 2 returned, 3 are new;
    // when all 5 come back nothing has changed and no stamp follows.
    const bool added = int(existing.size()) < int(adding.size());
    if (added)
        fChanged = true;
    TQuestionStyle style = qsNone;
    // Finds the style of the first question that is really new. This has to happen before the
    // reload, because afterwards inExam would find the added questions as well.
    for (TQuestion *q : adding)
        if (!inExam(*q)) {
            style = q->Style();
            break;
        }
    LoadQuestions(true, false);
    if (fSubTestPane)
        fSubTestPane->BuildSubTestList();
    SaveExamChange(style);
    SetActions();
    if (!existing.isEmpty()) {
        TStringList lines;
        lines.AddStrings(existing);
        ShowStringsInViewer(lines, ExamLabel() + QStringLiteral(" ") + QnLabel() + QStringLiteral("s"), QString());
    }
    return existing;
}

// Removes the selected question from the working copy, after offering to remove the questions
// linked to it. Linked ones go first, each with its own confirmation, then the position of the
// selected one is found again and it is removed. fExamQuestions is not reloaded until AfterChange,
// so in between it still shows the state before the removals.
void TfrmExamQnChild::RemoveQuestion()
{
    if (!Ready() || !fCurrent || !MayModify() || fCurrentVersion >= 0)
        return;
    const QString what = ExamLabel() + QStringLiteral(" ") + QnLabel();
    const int shown = DisplayedNumber(fCurrent->ExamQnNo());
    if (MessageDlg(QStringLiteral("Do you want to remove %1 number %2.").arg(what).arg(shown), mtConfirmation,
                   QStringLiteral("REMOVE"), &staticMetaObject, mbYes | mbNo) != mrYes) {
        SetActions();
        return;
    }
    if (ExamGone())
        return;
    const QString bankName = fCurrent->BankName();
    const int bankQnNo = fCurrent->BankQnNo();
    const int position = fCurrent->ExamQnNo();
    try {
        // Linked questions that the version also holds, each asked about once; links of links are not followed.
        std::vector<std::pair<int, int>> linked; // bank number, position
        {
            TQuestion full;
            if (full.PartialLoadFromDatabase(bankName, bankQnNo, llAll, -1))
                for (int i = 0; i < full.Linked().Count(); ++i) {
                    bool ok = false;
                    // Links are stored as text. Entries that are not numbers and a link of the
                    // question to itself are skipped. With links "12", " 12 " and "x", and
                    // question 12 of the same bank at position 7, the result is the single pair 12
                    // and 7.
                    const int number = full.Linked()[i].trimmed().toInt(&ok);
                    if (!ok || number == bankQnNo)
                        continue;
                    for (int j = 0; j < fExamQuestions->Count(); ++j) {
                        const TExamQn *qn = fExamQuestions->Items(j);
                        if (qn->BankQnNo() == number && qn->BankName().compare(bankName, Qt::CaseInsensitive) == 0 &&
                            std::none_of(linked.begin(), linked.end(),
                                         [&](const auto &entry) { return entry.first == number; })) {
                            linked.emplace_back(number, qn->ExamQnNo());
                            break;
                        }
                    }
                }
        }
        TExamQuestionsLogic logic = Logic();
        for (const auto &[number, linkedPosition] : linked) {
            const QString text =
                QStringLiteral("%1 %2 is linked to %1 %3.\n")
                    .arg(QnLabel())
                    .arg(shown)
                    .arg(DisplayedNumber(linkedPosition)) +
                QStringLiteral("Do you want to remove %1 number %2.").arg(what).arg(DisplayedNumber(linkedPosition));
            // linkedPosition was read before any removal, so the number shown in the text is that
            // of the list on screen. fChanged is set only when the removal succeeded.
            if (MessageDlg(text, mtConfirmation, QStringLiteral("REMOVELINKED"), &staticMetaObject,
                           mbYes | mbNo | mbHelp) == mrYes &&
                logic.Remove(bankName, number, linkedPosition))
                fChanged = true;
        }
        // An extended-matching question placed with several items may lose only the selected one.
        bool rowOnly = false;
        if (fCurrent && QuestionStyleTraits(fCurrent->Style()).ItemsAreExamQuestions) {
            // Counts the rows made from the same bank question. With a single row there is nothing
            // to choose and the question is not asked.
            int rows = 0;
            for (int i = 0; i < fExamQuestions->Count(); ++i) {
                const TExamQn *qn = fExamQuestions->Items(i);
                rows += qn->BankQnNo() == bankQnNo && qn->BankName().compare(bankName, Qt::CaseInsensitive) == 0;
            }
            // No does not cancel here: it narrows the removal to the selected row, while Yes
            // removes all rows of the question.
            if (rows > 1)
                rowOnly = MessageDlg(QStringLiteral("Remove all %1s in this %2?").arg(Defaults->ItemLabel, QnLabel()),
                                     mtConfirmation, 0, mbYes | mbNo) != mrYes;
        }
        // The linked removals closed gaps: the selected row's position is read again.
        int now = position;
        // Reads a second list and leaves fExamQuestions alone, since fCurrent is still needed for
        // the comparison. The item number tells apart several rows of one question. If a linked
        // question at position 3 was removed, the selected one moves from 8 to 7. A result of 0
        // stands for no match.
        if (!linked.empty()) {
            TExamQnList fresh;
            fresh.SetConnection(MainConnection());
            fresh.SetExam(fCurrentExam);
            fresh.Fill();
            now = 0;
            for (int i = 0; i < fresh.Count(); ++i) {
                const TExamQn *qn = fresh.Items(i);
                if (qn->BankQnNo() == bankQnNo && qn->BankName().compare(bankName, Qt::CaseInsensitive) == 0 &&
                    qn->BankItemNo() == fCurrent->BankItemNo())
                    now = qn->ExamQnNo();
            }
        }
        if (now == 0 || !logic.Remove(bankName, bankQnNo, now, rowOnly)) {
            MessageDlg(QnLabel() + QStringLiteral(" not found."), mtWarning, 0, mbOK);
            AfterChange(qsNone);
            return;
        }
    } catch (const std::exception &e) {
        // An error is shown and the reload still follows, because linked questions may have been
        // removed before it occurred.
        ShowError(e);
    }
    AfterChange(qsNone);
}

// Opens the bank's question in the editor for reading. This needs the right to view examinations,
// not to change them, so it also works on stored versions and locked examinations.
void TfrmExamQnChild::ViewQuestion()
{
    if (!Ready() || !fCurrent || !fCurrentUser->Privileges().CanViewExam)
        return;
    TBank bank(dmTHData ? dmTHData->dsBank.get() : nullptr);
    TQuestion question;
    Status(QStringLiteral("Opening %1 %2, Please Wait...").arg(QnLabel()).arg(fCurrent->BankQnNo()));
    // The question is read only if its bank was found. Both objects are declared before the
    // editor, which holds pointers to them, and so they are destroyed after it.
    const bool loaded = bank.LoadFromDatabase(MainConnection(), fCurrent->BankName()) &&
                        question.PartialLoadFromDatabase(fCurrent->BankName(), fCurrent->BankQnNo(), llAll, -1);
    Status(QString());
    if (!loaded) {
        MessageDlg(QStringLiteral("Error opening question"), mtWarning, 0, mbOK);
        return;
    }
    TfrmQuestionEdit editor(this);
    editor.SetQuestionTable(dmTHData ? dmTHData->dsQuestion.get() : nullptr);
    editor.SetCategoryTable(dmTHData ? dmTHData->dsQuestionCat.get() : nullptr);
    editor.SetCurrentUser(fCurrentUser);
    editor.SetCurrentBank(&bank);
    editor.SetNewQuestion(false);
    editor.SetQuestion(&question);
    editor.SetReadOnly(true);
    // The bank's question is only shown here; a locked examination keeps it as it was locked.
    editor.SetReadOnlyReason(
        fCurrentExam->Status() == esActive
            ? QStringLiteral("the %1 is locked.").arg(ExamLabel())
            : QStringLiteral("shown from the %1; change it in its %2.").arg(ExamLabel(), Defaults->BankLabel));
    DialogService().ExecDialog(editor);
}

// Uses the print functions of the questions view for the selected question. That view is set up
// with the question, its items and its displayed number, and put back afterwards whether or not
// printing succeeds. Without such a view the command does nothing.
void TfrmExamQnChild::PrintOrPreview(bool print)
{
    if (!Ready() || !fCurrent || !fQuestionView || !fCurrentUser->Privileges().CanViewExam)
        return;
    TBank bank(dmTHData ? dmTHData->dsBank.get() : nullptr);
    if (!bank.LoadFromDatabase(MainConnection(), fCurrent->BankName())) {
        MessageDlg(QStringLiteral("%1 '%2' not found.").arg(Defaults->BankLabel, fCurrent->BankName()), mtError, 0,
                   mbOK);
        return;
    }
    TfrmQuestionChild &view = *fQuestionView;
    // The questions view lends its print and preview; what it showed before comes back afterwards.
    TBank *bankBefore = view.CurrentBank();
    const int questionBefore = view.CurrentQuestion();
    const int itemBefore = view.CurrentItem();
    TovDataset *questionsBefore = view.QuestionTable();
    TovDataset *categoriesBefore = view.CategoryTable();
    QStringList items;
    // Chosen items are counted from 0 in the examination but from 1 in this list, so items 0 and 2
    // are passed as "1" and "3".
    for (const auto &item : fCurrent->ExamItems())
        items << QString::number(item->ItemNo() + 1);
    view.SetFromExam(true);
    view.SetCurrentBank(&bank);
    view.SetCurrentQuestion(fCurrent->BankQnNo());
    // The conversion goes the other way here: bank item 3 becomes index 2.
    view.SetCurrentItem(fCurrent->BankItemNo() - 1);
    view.SetCurrentExamQnNo(DisplayedNumber(fCurrent->ExamQnNo()));
    view.SetItemList(items);
    // Tables are lent only where the view has none of its own; restore puts back what was there,
    // null included.
    if (!questionsBefore && dmTHData)
        view.SetQuestionTable(dmTHData->dsQuestion.get());
    if (!categoriesBefore && dmTHData)
        view.SetCategoryTable(dmTHData->dsQuestionCat.get());
    // The view holds a pointer to the local bank, which ends with this method. Putting the former
    // bank back before leaving, on the exception path too, keeps it from pointing to a destroyed
    // object.
    auto restore = [&] {
        view.SetFromExam(false);
        view.SetItemList({});
        view.SetCurrentBank(bankBefore);
        view.SetCurrentQuestion(questionBefore);
        view.SetCurrentItem(itemBefore);
        view.SetQuestionTable(questionsBefore);
        view.SetCategoryTable(categoriesBefore);
    };
    try {
        if (print)
            view.Printing().PrintQuestion(0);
        else
            view.Printing().PreviewQuestion(0);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Lets the user choose which items of a question the examination uses. The present choice is
// marked on a freshly loaded question, the dialog changes the marks, and the marks are read back
// and saved if they differ. Users who may only view get the same dialog without saving.
void TfrmExamQnChild::ChooseItems()
{
    if (!Ready() || !fCurrent || !fCurrentUser->Privileges().CanViewExam ||
        !ItemsChosenWithinQuestion(fCurrent->Style()))
        return;
    const TDefaults &d = *Defaults;
    Status(QStringLiteral("Opening %1 %2, Please Wait...").arg(QnLabel()).arg(fCurrent->BankQnNo()));
    TBank bank(dmTHData ? dmTHData->dsBank.get() : nullptr);
    if (!bank.LoadFromDatabase(MainConnection(), fCurrent->BankName())) {
        Status(QString());
        MessageDlg(QStringLiteral("%1 '%2' not found.").arg(d.BankLabel, fCurrent->BankName()), mtError, 0, mbOK);
        return;
    }
    TQuestion question;
    if (!question.PartialLoadFromDatabase(fCurrent->BankName(), fCurrent->BankQnNo(), llAll, -1)) {
        Status(QString());
        MessageDlg(QStringLiteral("%1 '%2' not found.").arg(QnLabel()).arg(fCurrent->BankQnNo()), mtError, 0, mbOK);
        return;
    }
    Status(QString());
    TBaseQuestion *text = question.Text(d.Language);
    if (!text)
        return;
    QList<int> chosen;
    for (const auto &item : fCurrent->ExamItems())
        chosen << item->ItemNo();
    const int count = int(text->Items().size());
    // Carries the stored choice over to the marks the dialog works with. With items 0 and 2 chosen
    // out of four, these two become estSelected and items 1 and 3 estNone.
    for (int k = 0; k < count; ++k)
        if (auto *item = dynamic_cast<TItem *>(text->GetItem(k)))
            item->SetExamStatus(chosen.contains(k) ? estSelected : estNone);
    TfrmPreviewItems dialog(this);
    dialog.Question = &question;
    dialog.CurrentBank = &bank;
    // Read-only for an active examination, a stored version or a user without the right to change
    // it. The loop below tests the flag again, so OK in such a dialog saves nothing.
    dialog.ReadOnly = fCurrentExam->Status() == esActive || fCurrentVersion != -1 || !MayModify();
    // The items are saved over the row as it was listed; when someone else changed it since, the user chooses
    // between the stored row (Reload) and their own choice, which the dialog then shows again.
    const int row = ExamQnModel->RowOf(fCurrent);
    for (;;) {
        if (DialogService().ExecDialog(dialog) != mrOK || dialog.ReadOnly || ExamGone())
            return;
        // Read back from the marks in ascending order. If the result equals the stored choice, the
        // method ends without a write, reload or stamp.
        QList<int> now;
        for (int k = 0; k < count; ++k)
            if (auto *item = dynamic_cast<TItem *>(text->GetItem(k)); item && item->ExamStatus() == estSelected)
                now << k;
        if (now == chosen)
            return;
        try {
            // The row version from the time of listing goes along, and a conflict with a change
            // made since arrives as EChangedByOther.
            Logic().SetChosenItems(fCurrent->ExamQnNo(), now, fCurrent->BankName(), fCurrent->BankQnNo(),
                                   fCurrent->RowVersion());
            fChanged = true;
        } catch (const EChangedByOther &conflict) {
            const QString what =
                QStringLiteral("%1 %2 %3").arg(ExamLabel(), QnLabel()).arg(DisplayedNumber(fCurrent->ExamQnNo()));
            if (AskChangedByOther(conflict, what, QString(), this) != TChangedByOtherChoice::Reload)
                continue;
        } catch (const std::exception &e) {
            ShowError(e);
        }
        break;
    }
    // Reached after a save, after Reload and after any other error, so the list shows what is
    // stored. The load selects the first row, which is why the remembered row is selected again
    // after it.
    LoadQuestions(true, false);
    if (row >= 0)
        SelectRows({row});
    SaveExamChange(FirstStyle());
}

// Turns the test flag of the selected question on or off. The check is on the status of the
// examination and not on the version, so a stored version passes it as long as the examination is
// not active.
void TfrmExamQnChild::ToggleTest()
{
    if (!Ready() || !fCurrent || !MayModify() || fCurrentExam->Status() == esActive)
        return;
    if (ExamGone())
        return;
    try {
        const TExamQuestionsLogic::TTestResult result =
            Logic().ToggleTest(fCurrent->ExamQnNo(), fCurrentUser->UserName());
        // A non-empty HeldBy means that the flag was set but the status of the question could not
        // follow. That is a warning only; the change still counts when Found is true.
        if (!result.HeldBy.isEmpty())
            MessageDlg(result.HeldBy + QStringLiteral("\nThe %1 flag is set; the %2's status is left as it is.")
                                           .arg(Defaults->TestQnLabel, QnLabel()),
                       mtWarning, 0, mbOK);
        if (result.Found)
            fChanged = true;
    } catch (const std::exception &e) {
        ShowError(e);
    }
    // The row has to be looked up before the reload, because LoadQuestions sets fCurrent to null.
    const int row = ExamQnModel->RowOf(fCurrent);
    LoadQuestions(true, false);
    if (row >= 0)
        SelectRows({row});
    SaveExamChange(FirstStyle());
}

// The widths are stored first, so the dialog starts from what the table shows. Only OK rebuilds
// the list; Cancel leaves the table as it is.
void TfrmExamQnChild::ShowColumns()
{
    StoreColumnWidths();
    if (!frmColumns || ColumnSource().CalledFrom() == cfNone)
        return;
    frmColumns->SetCalledFrom(cfExamQnChild);
    if (DialogService().ExecDialog(*frmColumns) == mrOK) {
        SetActions();
        LoadQuestions(true, false);
    }
}

// Flips a setting in the shared Defaults and not in this view alone, then reloads so that
// BuildColumns asks for the columns again. The widths are saved while the old columns are still in
// the table.
void TfrmExamQnChild::ShowBankNo()
{
    TDefaults &d = *Defaults;
    d.ShowBankNo = !d.ShowBankNo;
    if (QAction *a = Shared("actExamQnShowBankNo"))
        a->setChecked(d.ShowBankNo);
    StoreColumnWidths();
    SetActions();
    LoadQuestions(true, false);
}

void TfrmExamQnChild::ShowTestQns()
{
    TDefaults &d = *Defaults;
    // The switch is the visibility of the test column's own setting. ShowTestQns() is read after
    // it for the check mark, and SetActions reads it again for the separators in both menus.
    d.ColumnTestQn()->sVisible = !d.ColumnTestQn()->sVisible;
    if (QAction *a = Shared("actExamQnShowTestQns"))
        a->setChecked(d.ShowTestQns());
    StoreColumnWidths();
    SetActions();
    LoadQuestions(true, false);
}
