/*
 * Fills a grid with the questions of a bank category, keeps one current question alongside the
 * grid's selection, and routes the main window's shared actions to commands held by name.
 * UpdateQuestions reads a short first part and, for a long list, leaves the rest to zero-delay
 * timer calls that alternate between ScheduleNextPart and FillNextPart until FinishFill reports
 * the count. Selection changes set fCurrentQuestion and fCurrentEntry, and SetActions derives the
 * state of the actions from them. While fUpdating is set, the selection, resize and hide handlers
 * leave the current question and the stored widths alone. Handlers are bound on show and released
 * on hide, because other views can use the same QAction objects.
 */
#include "bankui/QuestionChild.h"
#include "bankui/CategoryChild.h"
#include "bankui/Columns.h"
#include "bankui/QuestionClipboard.h"
#include "bankui/QuestionCommands.h"
#include "bankui/QuestionViewPrint.h"
#include "bankui/SettingsColumns.h"
#include "data/Defaults.h"
#include "data/User.h"
#include "data/ovDataset.h"
#include "model/Bank.h"
#include "shell/FormBuilder.h"
#include "shell/MainFormIntf.h"
#include "shell/SharedActions.h"
#include "util/SysUtils.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

// Name is both the object name searched for and the key in fActions and fCommands. Caption and Tag
// matter only when BuildActions has to create the action itself.
struct TSharedAction {
    const char *Name;
    const char *Caption;
    int Tag;
};

// BuildActions fills fActions from this table, so each name used for the toolbar or the popup menu
// must appear here; SharedAction returns null for a name that does not.
const TSharedAction SharedActions[] = {
    {"actEditQuestion", "Edit", 0},
    {"actAddQuestion", "Add", 0},
    {"actImportQuestion", "Import", 0},
    {"actDeleteQuestion", "Remove", 0},
    {"actUndeleteQuestion", "Undelete", 0},
    {"actDuplicateQuestion", "Duplicate", 0},
    {"actFindQuestion", "Find", 0},
    {"actPrintQuestion", "Print", 0},
    {"actPreviewQuestion", "Preview", 0},
    {"actExportQuestion", "Export", 0},
    {"actCutQuestion", "Cut", 0},
    {"actCutQuestionAdd", "Cut (add)", 1},
    {"actCopyQuestion", "Copy", 0},
    {"actCopyQuestionAdd", "Copy (add)", 1},
    {"actPasteQuestion", "Paste", 0},
    {"actSelectAllQuestion", "Select All", 0},
    {"actFindText", "Find Text", 0},
    {"actReplaceText", "Replace Text", 1},
    {"actSelectionWizard", "Selection Wizard", 0},
    {"actShowColumns", "Show Columns", 0},
    {"actShowStatus", "Status", 0},
    {"actShowStyle", "Question Style", 0},
    {"actShowCrossRef", "Cross Reference", 0},
    {"actShowBiserial", "Last Point Biserial", 0},
    {"actShowLastUsed", "Last Used Date", 0},
    {"actRefresh", "Refresh", 0},
};

// Splits a hint at its first bar: "Add|Add a new question" gives the tool tip "Add" and the status
// tip "Add a new question". Without a bar the whole text serves as both.
void ApplyHint(QAction *action, const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// An empty caption or hint means "leave as it is", so the text an action already carries survives
// a state that sets neither.
void Apply(QAction *action, const TActionState &state)
{
    if (!action)
        return;
    // A state that is not checkable leaves the tick and the checkable flag untouched instead of
    // clearing them.
    if (state.Checkable) {
        action->setCheckable(true);
        action->setChecked(state.Checked);
    }
    if (!state.Caption.isEmpty())
        action->setText(state.Caption);
    if (!state.Hint.isEmpty())
        ApplyHint(action, state.Hint);
    action->setVisible(state.Visible);
    action->setEnabled(state.Enabled);
}

// Keeps a stored width usable on screen: 5 becomes 25, 120 stays 120 and 900 becomes 650.
int ClampWidth(int width)
{
    return std::clamp(width, 25, 650);
}

} // namespace

TfrmQuestionChild::TfrmQuestionChild(QWidget *owner) : TfrmBaseChild(owner)
{
    const TFormBuilder build(this);
    setObjectName("frmQuestionChild");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    cbQuestions = build.Make<QWidget>("cbQuestions");
    auto *barLayout = new QVBoxLayout(cbQuestions);
    barLayout->setContentsMargins(0, 0, 0, 0);
    tbQuestion = TFormBuilder(cbQuestions).Make<QToolBar>("tbQuestion");
    tbQuestion->setToolButtonStyle(Qt::ToolButtonIconOnly);
    barLayout->addWidget(tbQuestion);
    layout->addWidget(cbQuestions);

    lvQuestions = build.Make<QTreeView>("lvQuestions");
    QuestionModel = new TQuestionListModel(this);
    QuestionModel->setObjectName("QuestionModel");
    // The model gets the address of the member list, so it has to be detached with
    // SetList(nullptr) before that list is rebuilt or destroyed.
    QuestionModel->SetList(&fQuestionList);
    lvQuestions->setModel(QuestionModel);
    // A report list: no tree decoration, rows of one height so the grid places any row without measuring the
    // ones above it, and only what is painted is asked for.
    lvQuestions->setRootIsDecorated(false);
    lvQuestions->setItemsExpandable(false);
    lvQuestions->setUniformRowHeights(true);
    lvQuestions->setAllColumnsShowFocus(true);
    lvQuestions->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvQuestions->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Double click and Enter run the edit action instead, so the grid must not open a cell editor
    // of its own.
    lvQuestions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvQuestions->setDragEnabled(true);
    lvQuestions->setDragDropMode(QAbstractItemView::DragOnly);
    lvQuestions->setDefaultDropAction(Qt::CopyAction);
    lvQuestions->setContextMenuPolicy(Qt::CustomContextMenu);
    lvQuestions->header()->setStretchLastSection(false);
    // The same lower bound as ClampWidth, so the header accepts the smallest width that
    // UpdateColumns can ask for.
    lvQuestions->header()->setMinimumSectionSize(25);
    lvQuestions->header()->setSectionsMovable(false);
    // The filter sees key presses before the tree view does, which lets Enter run the edit action.
    lvQuestions->installEventFilter(this);
    layout->addWidget(lvQuestions);
    // setModel gives the view a new selection model, so this connection must follow it; another
    // setModel call later would leave the handler on the old one.
    connect(lvQuestions->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmQuestionChild::SelectionChanged);
    connect(lvQuestions, &QTreeView::customContextMenuRequested, this, &TfrmQuestionChild::ShowPopup);
    connect(lvQuestions, &QTreeView::doubleClicked, this, &TfrmQuestionChild::DoubleClicked);

    // The submenus below are children of the window, not of this popup, so they survive the
    // clear() in BuildToolbarAndMenu and can be added again.
    pupQuestions = new QMenu(this);
    pupQuestions->setObjectName("pupQuestions");
    mnuPrint = new QMenu("Print", this);
    mnuPrint->setObjectName("mnuPrint");
    mnuPreview = new QMenu("Preview", this);
    mnuPreview->setObjectName("mnuPreview");
    mnuShow = new QMenu("Show", this);
    mnuShow->setObjectName("mnuShow");
    for (QMenu *menu : {mnuPrint, mnuPreview}) {
        const bool print = menu == mnuPrint;
        const char *names[] = {print ? "mnuPrintCandidate" : "mnuPreviewCandidate",
                               print ? "mnuPrintExaminer" : "mnuPreviewExaminer",
                               print ? "mnuPrintRolePlayer" : "mnuPreviewRolePlayer"};
        for (int tag = 0; tag < 3; ++tag) {
            QAction *item = menu->addAction(QString());
            item->setObjectName(names[tag]);
            item->setProperty("Tag", tag);
            item->setEnabled(false);
            // These items belong to this view alone, so they are connected once rather than bound
            // on show. The command is looked up when the item fires, so one that is set after this
            // point is still found.
            connect(item, &QAction::triggered, this, [this, name = item->objectName()] {
                const auto it = fCommands.find(name);
                if (it != fCommands.end() && it->second)
                    it->second();
            });
            fSheetItems.push_back(item);
        }
    }

    // The fallback of ColumnSource, which dereferences it without a check, so it must exist before
    // columns are asked for.
    fOwnColumns = std::make_unique<TSettingsColumns>();
    // Comes before the command objects register, because SetCommand calls SetActions, and that can
    // only update actions already held in fActions.
    BuildActions({});

    // Written straight into the map rather than through SetCommand, which would recompute the
    // action states after each entry.
    fCommands["actRefresh"] = [this] { RefreshData(SharedAction("actRefresh")); };
    fCommands["actSelectAllQuestion"] = [this] { SelectAllQuestions(); };
    fCommands["actCopyQuestion"] = [this] { CopyQuestions(false); };
    fCommands["actCopyQuestionAdd"] = [this] { CopyQuestions(true); };
    fCommands["actCutQuestion"] = [this] { CutQuestions(false); };
    fCommands["actCutQuestionAdd"] = [this] { CutQuestions(true); };
    for (const char *toggle :
         {"actShowStatus", "actShowStyle", "actShowCrossRef", "actShowBiserial", "actShowLastUsed"})
        fCommands[toggle] = [this, name = QString::fromLatin1(toggle)] { ToggleShow(name); };
    fQuestionCommands = std::make_unique<TQuestionCommands>(*this);
    fQuestionCommands->Register();
    fQuestionPrint = std::make_unique<TQuestionViewPrint>(*this);
    fQuestionPrint->Register();
}

TfrmQuestionChild::~TfrmQuestionChild()
{
    // The main window's actions can outlive this view, and the bound handlers capture it, so they
    // are taken off first.
    Unbind();
    // The grid goes with the window's children, after the list it shows.
    QuestionModel->SetList(nullptr);
}

// Chosen anew on each call, so frmColumns takes over as soon as it exists. Do not hold the
// reference across calls that could create or destroy that form.
IQuestionColumns &TfrmQuestionChild::ColumnSource() const
{
    if (fColumnSource)
        return *fColumnSource;
    if (frmColumns)
        return *frmColumns;
    return *fOwnColumns;
}

// Resolves each name in the table in turn: from the given list, then from the main window, and
// last by creating a disabled action owned by this view.
void TfrmQuestionChild::BuildActions(const QList<QAction *> &actions)
{
    // Has to run before the map is cleared, since Unbind finds the old actions through fActions.
    Unbind();
    fActions.clear();
    for (const TSharedAction &spec : SharedActions) {
        const QString name = QString::fromLatin1(spec.Name);
        QAction *found = nullptr;
        // The search does not stop at a match, so if two actions in the list share a name the
        // later one is used.
        for (QAction *a : actions)
            if (a && a->objectName() == name)
                found = a;
        if (!found && MainFormIntf)
            found = MainFormIntf->Action(name);
        if (!found) {
            found = new QAction(QString::fromLatin1(spec.Caption), this);
            found->setObjectName(name);
            found->setProperty("Tag", spec.Tag);
            found->setEnabled(false);
        }
        fActions[name] = found;
    }
    BuildToolbarAndMenu();
    // A hidden view leaves the shared actions to whichever view is showing and binds its own
    // handlers in showEvent.
    if (isVisible())
        Bind();
}

QAction *TfrmQuestionChild::SharedAction(const QString &name) const
{
    const auto it = fActions.find(name);
    return it == fActions.end() ? nullptr : it->second;
}

QMenu *TfrmQuestionChild::MainMenu(const char *name) const
{
    return MainFormIntf ? MainFormIntf->Menu(QString::fromLatin1(name)) : nullptr;
}

// An empty function removes the command, after which HasCommand is false and SetActions disables
// the action. Bound handlers look the command up by name, so no rebinding is needed.
void TfrmQuestionChild::SetCommand(const QString &actionName, std::function<void()> command)
{
    if (command)
        fCommands[actionName] = std::move(command);
    else
        fCommands.erase(actionName);
    SetActions();
}

// Runs again on each BuildActions, hence the clearing before anything is added. Toolbar and menu
// hold the same QAction objects as fActions, so one change in SetActions shows in both.
void TfrmQuestionChild::BuildToolbarAndMenu()
{
    tbQuestion->clear();
    // Pairs of action name and button object name. They do not always match: actDuplicateQuestion
    // sits on the button named tbbCopyQuestion.
    const std::pair<const char *, const char *> buttons[] = {
        {"actAddQuestion", "tbbAddQuestion"},         {"actDeleteQuestion", "tbbDeleteQuestion"},
        {"actEditQuestion", "tbbEditQuestion"},       {"actDuplicateQuestion", "tbbCopyQuestion"},
        {"actFindQuestion", "tbbFindQuestion"},       {"actImportQuestion", "tbbImportQuestion"},
        {"actPreviewQuestion", "tbbPreviewQuestion"}, {"actRefresh", "tbbRefresh"}};
    for (const auto &[action, button] : buttons) {
        QAction *a = SharedAction(action);
        tbQuestion->addAction(a);
        // The button exists only once its action has been added to the toolbar, so it can be named
        // no earlier.
        if (QWidget *w = tbQuestion->widgetForAction(a))
            w->setObjectName(button);
    }

    pupQuestions->clear();
    const auto add = [this](const char *name) { pupQuestions->addAction(SharedAction(name)); };
    for (const char *name : {"actAddQuestion", "actDeleteQuestion", "actDuplicateQuestion", "actEditQuestion",
                             "actFindQuestion", "actUndeleteQuestion"})
        add(name);
    pupQuestions->setDefaultAction(SharedAction("actEditQuestion"));
    pupQuestions->addSeparator();
    add("actImportQuestion");
    add("actExportQuestion");
    pupQuestions->addSeparator();
    pupQuestions->addMenu(mnuPrint);
    add("actPrintQuestion");
    pupQuestions->addMenu(mnuPreview);
    add("actPreviewQuestion");
    pupQuestions->addSeparator();
    for (const char *name : {"actSelectAllQuestion", "actCutQuestion", "actCopyQuestion", "actPasteQuestion"})
        add(name);
    pupQuestions->addSeparator();
    add("actReplaceText");
    add("actSelectionWizard");
    pupQuestions->addSeparator();
    mnuShow->clear();
    for (const char *name : {"actShowStatus", "actShowCrossRef", "actShowStyle", "actShowBiserial", "actShowLastUsed"})
        mnuShow->addAction(SharedAction(name));
    pupQuestions->addMenu(mnuShow);
    add("actShowColumns");
}

void TfrmQuestionChild::Bind()
{
    // The handler keeps its own copy of the name, because the map key it came from is gone once
    // BuildActions clears fActions. If no command is set when the action fires, nothing happens.
    for (const auto &[name, action] : fActions)
        BindActionHandler(action, this, [this, name = name] {
            const auto it = fCommands.find(name);
            if (it != fCommands.end() && it->second)
                it->second();
        });
}

void TfrmQuestionChild::Unbind()
{
    // Another view may have bound the shared actions already; only this view's own handlers go.
    for (const auto &[name, action] : fActions)
        if (ActionHandlerContext(action) == this)
            BindActionHandler(action, this, nullptr);
}

QString TfrmQuestionChild::Label() const
{
    return Defaults->QuestionLabel.isEmpty() ? QStringLiteral("Question") : Defaults->QuestionLabel;
}

void TfrmQuestionChild::SetStatus(const QString &text)
{
    if (MainFormIntf)
        MainFormIntf->SetStatus(text);
}

// --- the list ---------------------------------------------------------------------------------------------------

void TfrmQuestionChild::UpdateColumns()
{
    // UpdateQuestions calls this with the flag already set, so the earlier value is put back at
    // the end; a plain false would end the caller's protection halfway through its reload.
    const bool wasUpdating = fUpdating;
    fUpdating = true;
    ColumnSource().SetCalledFrom(cfQnChild);
    ColumnSource().PopulateListBoxes();
    QVector<TQuestionListModel::TColumn> columns;
    std::vector<TShowType *> settings;
    for (int i = 0; i < ColumnSource().SelectedCount(); ++i) {
        TShowType *setting = ColumnSource().GetSelectedColumn(i);
        // Skipped columns make the two numberings differ. If the source selects four columns and
        // number 1 is not meant for this view, section 1 of the grid shows source column 2. The
        // settings vector therefore follows the grid's numbering, not the source's.
        if (!setting || !setting->InList(cfQnChild))
            continue;
        columns.push_back({setting->FieldName(), ColumnSource().GetSelectedColumnName(i)});
        settings.push_back(setting);
    }
    const QVector<TQuestionListModel::TColumn> &old = QuestionModel->Columns();
    // Differing lengths also compare as unequal. resizeEvent comes through here on each resize,
    // usually with the same columns, and then the model is left alone and only the widths are
    // applied.
    const bool same =
        std::equal(old.begin(), old.end(), columns.begin(), columns.end(),
                   [](const auto &a, const auto &b) { return a.FieldName == b.FieldName && a.Caption == b.Caption; });
    if (!same)
        QuestionModel->SetColumns(columns);
    for (std::size_t i = 0; i < settings.size(); ++i) {
        // The limited width is written back to the setting, so the stored value and the one on
        // screen agree.
        settings[i]->sWidth = ClampWidth(settings[i]->sWidth);
        lvQuestions->header()->resizeSection(int(i), settings[i]->sWidth);
    }
    fUpdating = wasUpdating;
}

// Passes the section widths on by position, so the header must still show the columns the source
// has selected. Before the first fill fFilledBank is empty and the bank check does not apply.
void TfrmQuestionChild::SaveColumnWidths()
{
    // The list still laid out for the bank left holds that bank's widths, which were stored as it was left.
    if (!fFilledBank.isEmpty() && fFilledBank.compare(Defaults->LastBank, Qt::CaseInsensitive) != 0)
        return;
    QList<int> widths;
    for (int i = 0; i < QuestionModel->columnCount(); ++i)
        widths << lvQuestions->header()->sectionSize(i);
    ColumnSource().StoreColumnWidths(cfQnChild, widths);
}

// Does nothing without a bank or while another update is running. Otherwise it replaces the list,
// tries to keep the current question, and leaves fCurrentCategory and fExpanded describing what is
// shown.
void TfrmQuestionChild::UpdateQuestions(int category, bool expanded, bool forceRefresh)
{
    if (fUpdating || !fCurrentBank)
        return;
    // Category numbers are per bank, so the same number in another file still needs a reload. The
    // comparison ignores case, so a path spelt with other capitals counts as the same bank.
    const bool bankChanged = fCurrentBank->FileName().compare(fFilledBank, Qt::CaseInsensitive) != 0;
    if (!forceRefresh && category == fCurrentCategory && expanded == fExpanded && !bankChanged)
        return;
    const QString q = Label();
    ColumnSource().SetCalledFrom(cfQnChild);
    ColumnSource().PopulateListBoxes();
    if (fQuestionTable && fQuestionTable->Active())
        fQuestionTable->Close();

    // Taken before fCurrentQuestion is reset below, and kept as a key rather than an entry pointer
    // because the list is about to be cleared.
    const QString remembered =
        fCurrentQuestion > 0 ? TDisplayQuestionList::Index(fCurrentBank->FileName(), fCurrentQuestion) : QString();
    SetStatus("Updating " + q + " List, Please Wait...");
    setEnabled(false);
    fCurrentQuestion = 0;
    fCurrentEntry = nullptr;
    // With five sections on screen and six columns now selected, widths would be stored against
    // the wrong columns, so they are saved only when the counts match. This must precede
    // UpdateColumns, which sets the sections back to the stored widths.
    if (ColumnSource().SelectedCount() == QuestionModel->columnCount())
        SaveColumnWidths();
    fUpdating = true;

    QString failed;
    // A fill still running for the previous category stops here.
    ++fFillGeneration;
    fFillAfter.reset();
    fPendingCurrentKey.clear();
    // Detached while the list is rebuilt, so the grid cannot ask for rows that are being replaced.
    // It is attached again after the try block, whether or not the read succeeded.
    QuestionModel->SetList(nullptr);
    try {
        UpdateColumns();
        fQuestionList.Clear();
        fQuestionList.SetBankName(fCurrentBank->FileName());
        fQuestionList.SetQuestionTable(fQuestionTable ? GetUnderlyingDataset(fQuestionTable) : nullptr);
        TDisplayQuestionOptions options = ColumnSource().DisplayOptions();
        options.Include(dqoDetails);
        // Mind the direction: expanded = true adds dqoNoSubcategories, and false leaves it out.
        if (expanded)
            options.Include(dqoNoSubcategories);
        // Set before the read, so a read that fails after this point still counts as done for this
        // bank; repeating the same request then needs forceRefresh.
        fFilledBank = fCurrentBank->FileName();
        fFillOptions = options;
        // A category below 1, such as the -1 passed by showEvent, lists without a category
        // condition. Options and condition are kept in members because the later parts must read
        // with the same ones.
        fFillCondition = category < 1 ? fQuestionList.PrepareByLists(options, nullptr, QString(), nullptr)
                                      : fQuestionList.PrepareByCategory(options, category);
        // The first screen at once; a long list reads the rest in parts while the user works with it.
        int last = -1;
        // A result of 0 or more in last means that rows may remain and names the number to go on
        // after. If the first part ends at number 412, fFillAfter becomes 412 and Filling() is
        // true; if last stays -1, the list is complete.
        fQuestionList.FillPart(fFillOptions, fFillCondition, std::nullopt, FirstPartRows, last);
        if (last >= 0)
            fFillAfter = last;
    } catch (const std::exception &e) {
        // A failure in the first part leaves an empty list, whereas FillNextPart keeps what
        // earlier parts had read.
        fQuestionList.Clear();
        fFillAfter.reset();
        failed = QString::fromUtf8(e.what());
    }
    QuestionModel->SetList(&fQuestionList);

    if (fQuestionList.Count() > 0) {
        const int row = remembered.isEmpty() ? -1 : QuestionModel->RowOfKey(remembered);
        // The top row stands in when the remembered question is not in this part. SelectOnly sets
        // the current question itself, since SelectionChanged ignores the change while fUpdating
        // is set.
        SelectOnly(row >= 0 ? row : 0);
        // The question may still arrive with a later part, so its key waits for FillNextPart. An
        // empty key means that nothing is awaited.
        if (row < 0 && Filling())
            fPendingCurrentKey = remembered;
    }
    fUpdating = false;
    setEnabled(true);
    if (MainFormIntf)
        MainFormIntf->EnableSideBarInteraction(true);
    // Stored before SetActions, because ViewState passes the category on to the action rules.
    fCurrentCategory = category;
    fExpanded = expanded;
    SetActions();
    if (fCategoryPane && fCategoryPane->isVisible())
        fCategoryPane->SetActions();
    if (lvQuestions->currentIndex().isValid())
        lvQuestions->scrollTo(lvQuestions->currentIndex());
    // Disabling the window above took the keyboard focus away from the grid, so it is given back
    // here.
    if (lvQuestions->isVisible())
        lvQuestions->setFocus();
    if (Filling())
        ScheduleNextPart();
    else
        FinishFill(failed);
}

// The zero delay returns to the event loop between parts, so the user can scroll, select and run
// commands while the rest is read.
void TfrmQuestionChild::ScheduleNextPart()
{
    fStatusText = "Updating " + Label() + " List, " + QString::number(fQuestionList.Count()) + " " + Label() +
                  "s so far, Please Wait...";
    SetStatus(fStatusText);
    lvQuestions->viewport()->setCursor(Qt::BusyCursor);
    // Captured by value to recognise an outdated call. If a part of fill 4 is queued and the user
    // picks another category, the counter becomes 5 and the queued call does nothing.
    const unsigned generation = fFillGeneration;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == fFillGeneration)
            FillNextPart();
    });
}

void TfrmQuestionChild::FillNextPart()
{
    if (!fFillAfter || fUpdating)
        return;
    QString failed;
    try {
        // Read into a separate list with the same bank, table and filter, so an exception during
        // the read leaves the displayed list as it was. The rows then go in through the model,
        // which has to know about them.
        TDisplayQuestionList part;
        part.SetBankName(fQuestionList.BankName());
        part.SetQuestionTable(fQuestionList.QuestionTable());
        part.SetStatsFilter(fQuestionList.StatsFilter());
        int last = -1;
        part.FillPart(fFillOptions, fFillCondition, *fFillAfter, NextPartRows, last);
        QuestionModel->Append(part);
        // Emptying the value makes Filling() false, which sends the code below to FinishFill
        // instead of another timer call.
        fFillAfter = last >= 0 ? std::optional<int>(last) : std::nullopt;
    } catch (const std::exception &e) {
        // What was read stays listed; the user is told the list is not complete.
        fFillAfter.reset();
        failed = QString::fromUtf8(e.what());
    }
    // Tried after each part until the row turns up. If it never does, FinishFill drops the key and
    // the current row stays as it is.
    if (!fPendingCurrentKey.isEmpty()) {
        if (const int row = QuestionModel->RowOfKey(fPendingCurrentKey); row >= 0) {
            fPendingCurrentKey.clear();
            SelectOnly(row);
            lvQuestions->scrollTo(lvQuestions->currentIndex());
        }
    }
    if (Filling()) {
        SetActions();
        ScheduleNextPart();
    } else {
        FinishFill(failed);
    }
}

// Reached directly from UpdateQuestions when one part was enough or the read failed, otherwise
// after the last part. Found questions are selected here because that needs the complete list.
void TfrmQuestionChild::FinishFill(const QString &failed)
{
    const QString q = Label();
    fPendingCurrentKey.clear();
    lvQuestions->viewport()->unsetCursor();
    const int count = fQuestionList.Count();
    // Only a count of 1 takes the singular: "1 Question", but "0 Questions" and "2 Questions".
    fStatusText = QString::number(count) + " " + q + (count == 1 ? "" : "s") + " in this " + Defaults->CategoryLabel;
    SetStatus(fStatusText);
    SetActions();

    if (!FoundQuestions().IsEmpty() && fQuestionList.Count() > 0) {
        QItemSelection found;
        for (int row = 0; row < fQuestionList.Count(); ++row)
            if (IsFoundQuestion(fQuestionList.Strings(row)))
                found.select(QuestionModel->index(row, 0),
                             QuestionModel->index(row, std::max(0, QuestionModel->columnCount() - 1)));
        // Clears the selection even if none of the found questions is in this category, so the row
        // chosen by the reload does not pass for a search result.
        lvQuestions->selectionModel()->clearSelection();
        if (!found.isEmpty()) {
            lvQuestions->selectionModel()->select(found, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // Selecting the rows made SelectionChanged pick one of them as current. That is
            // undone, so found questions are highlighted with no current question, and the actions
            // are computed again.
            fCurrentQuestion = 0;
            fCurrentEntry = nullptr;
        }
        SetActions();
    }
    // With the reason: a lost connection reads as such, not as tables that are not there.
    if (!failed.isEmpty())
        MessageDlg(Format("Cannot open %s tables.", {q}) + QStringLiteral("\n\n") + failed, mtError, 0, mbOK);
}

// A row outside the list is ignored and leaves the selection and the current question alone.
void TfrmQuestionChild::SelectOnly(int row)
{
    if (row < 0 || row >= QuestionModel->rowCount())
        return;
    const QModelIndex index = QuestionModel->index(row, 0);
    // Tells SelectionChanged that the program, not the user, moved the selection, so a key still
    // awaited from a later part is kept.
    fSelectingRow = true;
    lvQuestions->selectionModel()->setCurrentIndex(index,
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    fSelectingRow = false;
    // Needed besides the signal, which does not come if the row was already the only one selected
    // and is ignored during a reload.
    SetCurrentRow(row);
}

// Sets entry and number together so that they cannot disagree. A row without an entry gives null
// and 0, and 0 means no current question.
void TfrmQuestionChild::SetCurrentRow(int row)
{
    fCurrentEntry = QuestionModel->Question(row);
    fCurrentQuestion = fCurrentEntry ? fCurrentEntry->Number() : 0;
}

void TfrmQuestionChild::SelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (fUpdating)
        return;
    // The user chose a row: a later part no longer moves the current question to the remembered one.
    if (!fSelectingRow)
        fPendingCurrentKey.clear();
    const QItemSelectionModel *model = lvQuestions->selectionModel();
    const QModelIndex current = model->currentIndex();
    if (!selected.isEmpty()) {
        // The focused row when it was among those just selected, else the first of them.
        SetCurrentRow(current.isValid() && selected.contains(current) ? current.row()
                                                                      : selected.indexes().first().row());
    } else if (!deselected.isEmpty()) {
        // Clicking one row of several selected only deselects the others: the question is still chosen.
        const QModelIndexList rows = model->selectedRows();
        if (rows.isEmpty()) {
            fCurrentQuestion = 0;
            fCurrentEntry = nullptr;
        } else if (current.isValid() && model->isRowSelected(current.row(), current.parent())) {
            SetCurrentRow(current.row());
        } else {
            // Ctrl+click on row 5 of the selected rows 2, 5 and 7 deselects it but leaves the
            // focus there, so the topmost remaining row, 2, becomes current. The minimum is
            // searched for because selectedRows() promises no order.
            SetCurrentRow(std::min_element(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) {
                              return a.row() < b.row();
                          })->row());
        }
    }
    // A hidden view need not follow along, since showEvent calls SetActions itself.
    if (isVisible())
        SetActions();
}

// Rows are sorted because the selection model does not return them in list order. The entries
// belong to the current list, so do not keep the pointers across a reload.
QList<TDisplayQuestion *> TfrmQuestionChild::SelectedQuestions() const
{
    QList<int> rows;
    for (const QModelIndex &i : lvQuestions->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    QList<TDisplayQuestion *> result;
    for (int row : rows)
        if (TDisplayQuestion *q = QuestionModel->Question(row))
            result << q;
    return result;
}

int TfrmQuestionChild::SelectedCount() const
{
    return int(lvQuestions->selectionModel()->selectedRows().size());
}

// Makes the row under the mouse current without touching the selection; on empty space the current
// question stays. The actions are brought up to date first so that the menu opens with the right
// states.
void TfrmQuestionChild::ShowPopup(const QPoint &pos)
{
    const QModelIndex index = lvQuestions->indexAt(pos);
    if (index.isValid())
        SetCurrentRow(index.row());
    SetActions();
    if (fEditing)
        pupQuestions->popup(lvQuestions->viewport()->mapToGlobal(pos));
}

void TfrmQuestionChild::DoubleClicked(const QModelIndex &)
{
    // Outside editing the view serves to choose a question: a double click closes it, and the
    // choice stays readable in CurrentQuestion.
    if (!fEditing) {
        close();
        return;
    }
    // Goes through the action rather than the command, so an edit that the rules have disabled
    // cannot be started this way.
    if (fQuestionList.Count() > 0 && SelectedCount() == 1)
        if (QAction *edit = SharedAction("actEditQuestion"); edit && edit->isEnabled())
            edit->trigger();
}

bool TfrmQuestionChild::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lvQuestions && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (QAction *edit = SharedAction("actEditQuestion"); edit && edit->isEnabled())
                edit->trigger();
            // Enter is consumed even when editing is disabled, so the tree view never handles it.
            return true;
        }
    }
    return TfrmBaseChild::eventFilter(watched, event);
}

// --- actions ----------------------------------------------------------------------------------------------------

TQuestionViewState TfrmQuestionChild::ViewState() const
{
    TQuestionViewState s;
    s.HasUser = fCurrentUser != nullptr;
    if (fCurrentUser)
        s.Rights = fCurrentUser->Privileges();
    s.ListCount = fQuestionList.Count();
    s.SelectedCount = SelectedCount();
    // Reported separately from the entry, because SetCurrentQuestion can set a number for which no
    // list entry is held.
    s.HasCurrent = fCurrentQuestion != 0;
    s.HasCurrentEntry = fCurrentEntry != nullptr;
    if (fCurrentEntry) {
        s.CurrentStatus = fCurrentEntry->Status();
        s.DisplayLanguageCount = fCurrentEntry->DisplayLanguageCount();
    }
    s.CurrentCategory = fCurrentCategory;
    s.ClipboardEmpty = QuestionClipboard().IsEmpty();
    s.QuestionLabel = Label();
    s.CrossRefLabel = Defaults->CrossRefLabel;
    s.ShowStatus = Defaults->ShowQuestionStatus();
    s.ShowStyle = Defaults->ShowQuestionStyle;
    s.ShowCrossRef = Defaults->ShowCrossRef;
    s.ShowBiserial = Defaults->ShowBiserial;
    s.ShowLastUsed = Defaults->ShowQuestionUsed;
    return s;
}

// Safe to call repeatedly: it reads the whole state afresh and applies it. Call it after anything
// that ViewState reports has changed, such as the selection, the clipboard or the category.
void TfrmQuestionChild::SetActions()
{
    const TQuestionViewState state = ViewState();
    const TActionStates states = TQuestionActionRules::Compute(state);
    // An empty result leaves the actions as they were; the menu visibility further down is still
    // updated.
    if (!states.empty()) {
        for (const auto &[name, action] : fActions) {
            const auto it = states.find(name);
            TActionState s;
            // An action that the rules do not mention counts as enabled, provided that a command
            // is set for it.
            s.Enabled = true;
            if (it != states.end())
                s = it->second;
            // A command that this view does not offer yet stays visible but cannot be run.
            if (!HasCommand(name)) {
                s.Enabled = false;
                if (const auto why = fUnavailable.find(name); why != fUnavailable.end())
                    s.Hint = why->second;
            }
            Apply(action, s);
        }
        for (QMenu *menu : {mnuPrint, mnuPreview}) {
            const auto it = states.find(menu->objectName());
            if (it != states.end()) {
                menu->menuAction()->setVisible(it->second.Visible);
                menu->setEnabled(it->second.Enabled);
            }
        }
        for (QAction *item : fSheetItems) {
            const auto it = states.find(item->objectName());
            if (it == states.end())
                continue;
            TActionState s = it->second;
            // Both conditions must hold, since the rules know nothing of which commands are
            // registered.
            s.Enabled = s.Enabled && HasCommand(item->objectName());
            Apply(item, s);
        }
    }
    if (QMenu *show = MainMenu("mnuQuestionShow"))
        show->menuAction()->setVisible(false);
    // The view's own Show menu stood in for the main one on file databases only.
    mnuShow->menuAction()->setVisible(false);
    // Commands are brought up to date while the view is hidden too (a clipboard or bank change); the menu shows
    // with the editing view only, as its hide takes it away again.
    if (QMenu *menu = MainMenu("mnuQuestion"))
        menu->menuAction()->setVisible(fEditing && isVisible());
    if (MainFormIntf)
        if (QAction *importStatistics = MainFormIntf->Action(QStringLiteral("actImportStats")))
            importStatistics->setVisible(true);
    lvQuestions->setContextMenuPolicy(fEditing ? Qt::CustomContextMenu : Qt::NoContextMenu);
}

void TfrmQuestionChild::RefreshData(QObject *sender)
{
    // Only the refresh action drops the found questions. ToggleShow passes its own action, so the
    // marks of a search survive a change of columns.
    if (sender && sender == SharedAction("actRefresh")) {
        FoundQuestions().Clear();
        QuestionModel->ColoursChanged();
    }
    UpdateQuestions(fCurrentCategory, fExpanded, true);
    if (fCategoryPane) {
        fCategoryPane->RefreshData(sender);
        // Reloading the tree clears the status bar; the list's count is what the user should see after a command.
        if (!fStatusText.isEmpty())
            SetStatus(fStatusText);
    }
}

// --- commands ---------------------------------------------------------------------------------------------------

void TfrmQuestionChild::CopyQuestions(bool add)
{
    // The clipboard decides both the row colours and the ClipboardEmpty state, so both are
    // refreshed; the list itself is not read again.
    CopyQuestionsTo(QuestionClipboard(), SelectedQuestions(), add);
    QuestionModel->ColoursChanged();
    SetActions();
}

void TfrmQuestionChild::CutQuestions(bool add)
{
    CutQuestionsTo(QuestionClipboard(), SelectedQuestions(), add, fCurrentCategory);
    QuestionModel->ColoursChanged();
    SetActions();
}

void TfrmQuestionChild::SelectAllQuestions()
{
    // While a long list is still filling, this takes in only the rows read so far; those of later
    // parts are not added to the selection.
    lvQuestions->selectAll();
    SetActions();
}

void TfrmQuestionChild::ToggleShow(const QString &actionName)
{
    QAction *action = SharedAction(actionName);
    if (!action)
        return;
    // The action's tick was already inverted by the trigger when it is checkable.
    const bool on = action->isCheckable() ? action->isChecked() : !action->isChecked();
    TDefaults &d = *Defaults;
    // The status column keeps its flag in its own column setting, the others in plain fields of
    // Defaults. ViewState reads them back to set the ticks.
    if (actionName == QLatin1String("actShowStatus"))
        d.ColumnStatus()->sVisible = on;
    else if (actionName == QLatin1String("actShowLastUsed"))
        d.ShowQuestionUsed = on;
    else if (actionName == QLatin1String("actShowCrossRef"))
        d.ShowCrossRef = on;
    else if (actionName == QLatin1String("actShowStyle"))
        d.ShowQuestionStyle = on;
    else if (actionName == QLatin1String("actShowBiserial"))
        d.ShowBiserial = on;
    // The setting has already changed in memory, so if saving fails the user is told and the new
    // choice still applies to the list below.
    try {
        d.SaveSettings();
    } catch (const std::exception &e) {
        MessageDlg(e.what(), mtError, 0, mbOK);
    }
    RefreshData(action);
    SetActions();
}

// --- life cycle -------------------------------------------------------------------------------------------------

void TfrmQuestionChild::showEvent(QShowEvent *event)
{
    TfrmBaseChild::showEvent(event);
    const QString q = Label();
    setWindowTitle(fEditing ? "Hide " + q + " screen" : "Choose " + q);
    setToolTip("Loading, Please wait...");
    // Looked up again on show, because the main window may not have existed when the constructor
    // ran and the view then made its own actions.
    if (MainFormIntf)
        BuildActions({});
    // Still needed when there is no main window, since BuildActions is then skipped.
    Bind();
    ColumnSource().SetCalledFrom(cfQnChild);
    ColumnSource().PopulateListBoxes();
    if (fQuestionTable) {
        // While editing, a visible category pane decides what is listed. When choosing, the view
        // lists the bank without a category and forces the read.
        if (fEditing && fCategoryPane && fCategoryPane->isVisible())
            fCategoryPane->NodeChanged(nullptr, this);
        else if (!fEditing)
            UpdateQuestions(-1, true, true);
    }
    SetActions();
    // Showing the view starts at the top row, even if the reload had restored another one.
    if (fQuestionList.Count() > 0)
        SelectOnly(0);
    SetActions();
    setToolTip(QString());
    // Until the first show is complete the sections do not yet have their proper widths, so
    // resizeEvent and hideEvent store none before this.
    fShown = true;
}

void TfrmQuestionChild::hideEvent(QHideEvent *event)
{
    if (fShown && !fUpdating)
        SaveColumnWidths();
    // Frees the shared actions for the next view. Handlers that another view has bound meanwhile
    // are left in place.
    Unbind();
    if (fEditing)
        if (QMenu *menu = MainMenu("mnuQuestion"))
            menu->menuAction()->setVisible(false);
    TfrmBaseChild::hideEvent(event);
}

void TfrmQuestionChild::closeEvent(QCloseEvent *event)
{
    // Comes before SaveSettings so that the latest widths have reached the column source by the
    // time the settings are written.
    SaveColumnWidths();
    try {
        Defaults->SaveSettings();
    } catch (const std::exception &) {
        // Closing must go on; the settings are saved again at shut-down.
    }
    TfrmBaseChild::closeEvent(event);
}

void TfrmQuestionChild::resizeEvent(QResizeEvent *event)
{
    if (fShown && !fUpdating) {
        // UpdateColumns sets the sections to the stored widths, so the current ones must be stored
        // first; in the other order, a width the user had just dragged would jump back.
        SaveColumnWidths();
        TfrmBaseChild::resizeEvent(event);
        UpdateColumns();
        return;
    }
    TfrmBaseChild::resizeEvent(event);
}
