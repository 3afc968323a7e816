/*
 * Shows the questions a search found as a list with tick boxes and lets the user choose among them
 * for an exam. TPreviewLogic holds the rows, their order and their ticks; TPreviewModel only
 * presents them to the table, and the form passes commands to the logic and hears back through its
 * RowChanged, RowsReset and Progress callbacks. The caller must set Questions before the first
 * show, which is when logic and model are made. BuildList fills the list then and again after a
 * change of columns. Closing runs through done, which tells the logic whether to keep the choice.
 */
#include "exam/Preview.h"

#include "bankui/Columns.h"
#include "bankui/SettingsColumns.h"
#include "bankui/editor/QuestionEdit.h"
#include "exam/PreviewItems.h"
#include "exam/Random.h"
#include "model/Bank.h"
#include "model/LoadLevels.h"
#include "model/QuestionStyleFactory.h"
#include "shell/DialogService.h"
#include "shell/FormBuilder.h"
#include "shell/UIHelpers.h"
#include "shell/YesNoToAll.h"
#include "util/CsvFile.h"
#include "util/OvPaths.h"
#include "util/StringList.h"
#include "util/SysUtils.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <chrono>

// The logic is held by reference and must outlive the model.
TPreviewModel::TPreviewModel(TPreviewLogic &logic, QObject *parent) : QAbstractTableModel(parent), fLogic(logic) {}

// Takes the columns to show, with one getter and one caption for each in the same order, so one
// index serves all three. The getters are made once here, not each time a cell is drawn. The
// number of columns may change, which is why the whole model is reset.
void TPreviewModel::SetColumns(const std::vector<TShowType *> &columns, const QStringList &captions)
{
    beginResetModel();
    fColumns = columns;
    fGetters.clear();
    for (const TShowType *column : columns)
        fGetters.emplace_back(column->FieldName());
    fCaptions = captions;
    endResetModel();
}

// Gives the text of one cell, and is used for drawing, sorting and exporting alike, so all three
// agree. A column without a getter gives an empty text; that happens when no columns are chosen,
// because columnCount still reports one.
QString TPreviewModel::CellText(TDisplayQuestion &question, int column) const
{
    if (column < 0 || column >= int(fGetters.size()))
        return QString();
    return fGetters[std::size_t(column)].Text(question);
}

// The rows live in the logic, so there is nothing to change between the two calls; they just make
// the views read everything again. Views also lose their current row by this.
void TPreviewModel::ResetRows()
{
    beginResetModel();
    endResetModel();
}

// Announces the whole row, since a change of tick may show in more than one cell. The form also
// listens to this signal to bring its counts up to date.
void TPreviewModel::RowChanged(int row)
{
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TPreviewModel::SetSortMark(int column, int direction)
{
    fSortColumn = column;
    fSortDirection = direction;
    // All headings are redrawn, so the arrow leaves the old column as it appears on the new one.
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

int TPreviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : fLogic.RowCount();
}

int TPreviewModel::columnCount(const QModelIndex &parent) const
{
    // One column remains even when none is chosen, so that the tick boxes have a place.
    return parent.isValid() ? 0 : std::max(1, int(fColumns.size()));
}

QVariant TPreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= fLogic.RowCount())
        return {};
    const TPreviewRow &row = fLogic.Row(index.row());
    // Text is served for each column, while the tick and the link icon belong to the first column
    // alone.
    if (role == Qt::DisplayRole)
        return CellText(*row.Question, index.column());
    if (role == Qt::CheckStateRole && index.column() == 0)
        return row.Ticked ? Qt::Checked : Qt::Unchecked;
    // A linked question brought in from outside the found ones is marked.
    if (role == Qt::DecorationRole && index.column() == 0 && row.AddedLink)
        return QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon);
    return {};
}

// Accepts nothing but a tick in the first column. An invalid index has column -1 and is turned
// away by the same test. The dataChanged signal is not sent from here: it comes from RowChanged,
// which the form hooks up to the logic.
bool TPreviewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != 0 || index.row() >= fLogic.RowCount())
        return false;
    fLogic.SetTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant TPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return section < fCaptions.size() ? fCaptions[section] : QString();
    // A sort column of -1 means that no heading has been clicked yet, and the arrow then stands on
    // the first column. SortByColumn reads -1 in the same way, so the arrow and the next click
    // agree.
    if (role == Qt::DecorationRole && section == std::max(0, fSortColumn))
        return QApplication::style()->standardIcon(fSortDirection > 0 ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown);
    return {};
}

Qt::ItemFlags TPreviewModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Makes the widgets and connects them, but no logic or model: those wait for showEvent. The
// handlers use fLogic and fModel freely, so they count on the form having been shown with
// Questions set.
TfrmPreview::TfrmPreview(QWidget *owner) : TfrmBaseSizeableDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmPreview"));
    resize(820, 520);
    auto *layout = new QVBoxLayout(this);
    auto *menus = new QMenuBar(this);
    layout->setMenuBar(menus);
    auto action = [this](QMenu *menu, const char *name, const QString &text) {
        auto *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QMenu *select = menus->addMenu(QStringLiteral("&Select"));
    mnuSelect = action(select, "mnuSelect", "&Select");
    mnuDeselect = action(select, "mnuDeselect", "&Deselect");
    mnuSelectAll = action(select, "mnuSelectAll", "Select &All");
    mnuDeselectAll = action(select, "mnuDeselectAll", "D&eselect All");
    mnuSelectRandom = action(select, "mnuSelectRandom", "Select &Random");
    QMenu *view = menus->addMenu(QStringLiteral("&View"));
    mnuViewQuestion = action(view, "mnuViewQuestion", "&Question");
    mnuViewItems = action(view, "mnuViewItems", "&Items");
    QMenu *exportMenu = menus->addMenu(QStringLiteral("&Export"));
    mnuExportQuestions = action(exportMenu, "mnuExportQuestions", "&Questions");
    QMenu *columns = menus->addMenu(QStringLiteral("&Columns"));
    mnuShowColumns = action(columns, "mnuShowColumns", "&Show Columns");
    mnuShowColumns->setShortcut(Qt::Key_F8);
    addAction(mnuShowColumns);

    lvQuestions = build.Make<QTableView>(QStringLiteral("lvQuestions"));
    lvQuestions->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvQuestions->setSelectionMode(QAbstractItemView::SingleSelection);
    // No cell opens an editor, yet the tick boxes still work, because the table's delegate handles
    // clicks on them itself and goes straight to setData.
    lvQuestions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvQuestions->verticalHeader()->hide();
    lvQuestions->setShowGrid(false);
    lvQuestions->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(lvQuestions, 1);
    auto *counts = new QHBoxLayout;
    lblFound = build.Label(QStringLiteral("lblFound"));
    lblSelected = build.Label(QStringLiteral("lblSelected"));
    pbProgress = build.Make<QProgressBar>(QStringLiteral("pbProgress"));
    pbProgress->hide();
    counts->addWidget(lblFound);
    counts->addSpacing(24);
    counts->addWidget(lblSelected);
    counts->addStretch();
    counts->addWidget(pbProgress);
    layout->addLayout(counts);
    auto *buttons = new QHBoxLayout;
    const TFormBuilder form(this);
    auto push = [&](const char *name, const char *text) {
        return form.AddButton(buttons, QLatin1String(name), QLatin1String(text));
    };
    btnAll = push("btnAll", "&All");
    btnNone = push("btnNone", "&None");
    btnRandom = push("btnRandom", "&Random");
    btnView = push("btnView", "&View");
    btnItems = push("btnItems", "&Items");
    buttons->addStretch();
    btnOK = push("btnOK", "&OK");
    btnOK->setDefault(true);
    btnCancel = push("btnCancel", "&Cancel");
    btnCancel->setProperty("cancelButton", true); // Esc presses it
    btnHelp = push("btnHelp", "&Help");
    layout->addLayout(buttons);
    btnView->setEnabled(false);
    btnItems->setEnabled(false);

    // One dialog for each kind of relation, kept as long as the form rather than made for each
    // question asked. AskRelation picks among them.
    dlgRelated = new TfrmYesNoToAll(this);
    dlgRelated->setObjectName(QStringLiteral("dlgRelated"));
    dlgLinked = new TfrmYesNoToAll(this);
    dlgLinked->setObjectName(QStringLiteral("dlgLinked"));
    dlgOutside = new TfrmYesNoToAll(this);
    dlgOutside->setObjectName(QStringLiteral("dlgOutside"));

    auto *popup = new QMenu(this);
    popView = action(popup, "popView", "&View");
    popItems = action(popup, "popItems", "&Items");
    connect(lvQuestions, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint &at) {
        // A click below the last row opens no menu, as there is no question there to act on.
        if (lvQuestions->indexAt(at).isValid())
            popup->popup(lvQuestions->viewport()->mapToGlobal(at));
    });

    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOK); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpForForm(); });
    // Button and menu command share one handler, here and for None, so they cannot drift apart.
    auto all = [this] { RunWithProgress([this] { fLogic->SelectAll(); }); };
    auto none = [this] { RunWithProgress([this] { fLogic->SelectNone(); }); };
    connect(btnAll, &QPushButton::clicked, this, all);
    connect(mnuSelectAll, &QAction::triggered, this, all);
    connect(btnNone, &QPushButton::clicked, this, none);
    connect(mnuDeselectAll, &QAction::triggered, this, none);
    connect(btnRandom, &QPushButton::clicked, this, &TfrmPreview::SelectRandom);
    connect(mnuSelectRandom, &QAction::triggered, this, &TfrmPreview::SelectRandom);
    // Both commands can share a handler that flips the tick, because UpdateButtons enables just
    // the one that fits: Select on an unticked row, Deselect on a ticked one.
    for (QAction *a : {mnuSelect, mnuDeselect})
        connect(a, &QAction::triggered, this, &TfrmPreview::InvertFocused);
    connect(btnView, &QPushButton::clicked, this, &TfrmPreview::ViewQuestion);
    for (QAction *a : {mnuViewQuestion, popView})
        connect(a, &QAction::triggered, this, &TfrmPreview::ViewQuestion);
    connect(btnItems, &QPushButton::clicked, this, &TfrmPreview::ShowItems);
    for (QAction *a : {mnuViewItems, popItems})
        connect(a, &QAction::triggered, this, &TfrmPreview::ShowItems);
    connect(mnuExportQuestions, &QAction::triggered, this, &TfrmPreview::ExportQuestions);
    connect(mnuShowColumns, &QAction::triggered, this, &TfrmPreview::ShowColumns);
    connect(lvQuestions->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmPreview::SortByColumn);
    connect(lvQuestions, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        const TQuestionStyle style = fLogic->Question(index.row())->Style();
        // A double click opens the choice of items where the question's style has one, and the
        // question itself otherwise.
        if (QuestionStyleTraits(style).ItemsChosenPerExam)
            ShowItems();
        else
            ViewQuestion();
    });
}

// Defaulted here, where the types held by unique_ptr members are complete, as deleting them
// requires.
TfrmPreview::~TfrmPreview() = default;

// Gives the source of the columns: the one set for this form if there is one, otherwise the shared
// frmColumns. The shared pointer is not checked, so this relies on showEvent having provided a
// source when neither existed.
IQuestionColumns &TfrmPreview::Columns() const
{
    if (fColumnSource)
        return *fColumnSource;
    return *frmColumns;
}

void TfrmPreview::showEvent(QShowEvent *event)
{
    TfrmBaseSizeableDialog::showEvent(event);
    // The set-up runs once, on the first real show with questions. A later show finds fLogic in
    // place and keeps the rows and ticks as they are.
    if (event->spontaneous() || !Questions || fLogic)
        return;
    const TDefaults &d = *Defaults;
    setWindowTitle(d.QuestionLabel + " Selector");
    btnItems->setText('&' + d.ItemLabel + 's');
    mnuViewItems->setText(d.ItemLabel + 's');
    popItems->setText(d.ItemLabel + 's');
    mnuViewQuestion->setText(d.QuestionLabel);
    mnuExportQuestions->setText(d.QuestionLabel + 's');
    // With no source given and no column form in the program, the form makes its own and owns it
    // through fOwnColumns.
    if (!fColumnSource && !frmColumns) {
        fOwnColumns = std::make_unique<TSettingsColumns>();
        fColumnSource = fOwnColumns.get();
    }
    MaxCategories = 0;
    // Finds how many levels the deepest category has, judged by each question's first category.
    // Levels are parted by backslashes, so "History\Rome\Law" has two of them and counts as 3.
    // Questions without a category are passed over, and with none at all the result stays 0.
    for (int i = 0; i < Questions->Count(); ++i)
        if (TDisplayQuestion *q = Questions->Items(i); q && q->DisplayCategories().Count() > 0)
            MaxCategories = std::max(MaxCategories, int(q->DisplayCategories()[0].count('\\')) + 1);
    if (auto *chooser = dynamic_cast<TfrmColumns *>(&Columns()))
        chooser->SetMaxCategories(MaxCategories);
    // The source must know which list is asking before it fills its columns, so these two calls
    // keep this order here and in ViewQuestion.
    Columns().SetCalledFrom(cfPreview);
    Columns().PopulateListBoxes();
    fLogic = std::make_unique<TPreviewLogic>(*Questions, *this, ExamStyle);
    fLogic->QuestionLabel = d.QuestionLabel;
    fModel = std::make_unique<TPreviewModel>(*fLogic);
    // The callbacks use fModel, so they are set once the model exists and before BuildList makes
    // the logic work.
    fLogic->RowChanged = [this](int row) { fModel->RowChanged(row); };
    fLogic->RowsReset = [this] { fModel->ResetRows(); };
    fLogic->Progress = [this](int places) { pbProgress->setValue(places); };
    lvQuestions->setModel(fModel.get());
    // The table gets a new selection model with setModel, so this connection has to come after it.
    // Moving to another row changes no ticks, hence no recount.
    connect(lvQuestions->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { UpdateButtons(false); });
    // A bulk change can announce many rows, and a recount for each would be slow. While busy they
    // are ignored, and SetBusy counts once at the end.
    connect(fModel.get(), &QAbstractItemModel::dataChanged, this, [this] {
        if (!fBusy)
            UpdateButtons(true);
    });
    BuildList();
}

// Chooses the columns, has the logic make its rows and puts the sort state back to its start. The
// model must have its columns before the widths are set, as the table needs the sections to exist,
// and before the sort, which reads its texts through CellText.
void TfrmPreview::BuildList()
{
    std::vector<TShowType *> columns;
    QStringList captions;
    IQuestionColumns &source = Columns();
    for (int i = 0; i < source.SelectedCount(); ++i) {
        TShowType *column = source.GetSelectedColumn(i);
        if (!column || !column->InList(cfPreview))
            continue;
        // Keeps a column usable whatever width was stored: 0 becomes 25 and 900 becomes 650. The
        // corrected width is written back to the column.
        column->SetWidth(cfPreview, std::clamp(column->Width(cfPreview), 25, 650));
        columns.push_back(column);
        captions << source.GetSelectedColumnName(i);
    }
    fModel->SetColumns(columns, captions);
    for (int i = 0; i < int(columns.size()); ++i)
        lvQuestions->setColumnWidth(i, columns[std::size_t(i)]->Width(cfPreview));
    fLogic->Build();
    fSortColumn = -1;
    fSortDirection = 1;
    fModel->SetSortMark(-1, 1);
    // The first sort is ascending on the first column, which is what the sort mark set above
    // already shows.
    if (SortQuestions && !columns.empty())
        fLogic->Sort([this](TDisplayQuestion &q) { return fModel->CellText(q, 0); }, columns.front()->ColumnType(), 1);
    UpdateButtons(true);
}

int TfrmPreview::FocusedRow() const
{
    const QModelIndex current = lvQuestions->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Fits the commands to the focused row, and with recount also brings the totals up to date. The
// two parts are split because the focus moves far more often than the ticks change, and counting
// goes through the logic again.
void TfrmPreview::UpdateButtons(bool recount)
{
    if (!fLogic)
        return;
    const int row = FocusedRow();
    const TDisplayQuestion *q = row >= 0 ? fLogic->Question(row) : nullptr;
    const bool items = q && QuestionStyleTraits(q->Style()).ItemsChosenPerExam;
    for (QAction *a : {mnuViewItems, popItems})
        a->setEnabled(items);
    btnItems->setEnabled(items);
    for (QAction *a : {mnuViewQuestion, popView})
        a->setEnabled(q != nullptr);
    btnView->setEnabled(q != nullptr);
    // Testing q first keeps Row from being asked for row -1 when nothing is focused.
    mnuSelect->setEnabled(q && !fLogic->Row(row).Ticked);
    mnuDeselect->setEnabled(q && fLogic->Row(row).Ticked);
    if (!recount)
        return;
    fLogic->Recount();
    // A random choice needs at least one row that is not ticked yet.
    const bool more = fLogic->TickedRows() < fLogic->RowCount();
    btnRandom->setEnabled(more);
    mnuSelectRandom->setEnabled(more);
    const QString label = Defaults->QuestionLabel;
    // The count is of the rows the list shows; where items take places of their own, the places follow.
    const auto counted = [&](int rows, int places, const QString &what) {
        QString text = QString::number(rows) + ' ' + label + "(s) " + what;
        // With the label "Question", 12 rows that take 15 places read "12 Question(s) found (15
        // places)"; when both are 12 the bracket is left out.
        if (places != rows)
            text += QStringLiteral(" (%1 places)").arg(places);
        return text;
    };
    lblFound->setText(counted(fLogic->RowCount(), fLogic->FoundPlaces(), QStringLiteral("found")));
    lblSelected->setText(counted(fLogic->TickedRows(), fLogic->TickedPlaces(), QStringLiteral("selected")));
}

void TfrmPreview::SetBusy(bool busy)
{
    // The list and its commands rest while a bulk change runs; the form itself stays enabled so that the
    // relation questions it asks on the way can be answered.
    fBusy = busy;
    for (QWidget *w : std::initializer_list<QWidget *>{lvQuestions, btnOK, btnCancel, btnAll, btnNone, btnRandom,
                                                       btnView, btnItems, layout()->menuBar()})
        w->setEnabled(!busy);
    pbProgress->setVisible(busy);
    // Makes up for the recounts skipped while busy, and corrects the buttons just enabled
    // wholesale, some of which may not fit the focused row.
    if (!busy)
        UpdateButtons(true);
}

void TfrmPreview::RunWithProgress(const std::function<void()> &work)
{
    // The upper end is at least 1, because a progress bar with the range 0 to 0 shows an endless
    // busy animation instead of a value.
    pbProgress->setRange(0, std::max(1, fLogic->FoundPlaces()));
    SetBusy(true);
    work();
    SetBusy(false);
}

void TfrmPreview::InvertFocused()
{
    const int row = FocusedRow();
    if (row < 0)
        return;
    fLogic->SetTicked(row, !fLogic->Row(row).Ticked);
    UpdateButtons(true);
}

// Asks for a number and has the logic tick that many places at random. The recount comes first so
// that the number of places still available is current; with none left nothing is asked.
void TfrmPreview::SelectRandom()
{
    fLogic->Recount();
    const int available = fLogic->AvailablePlaces();
    if (available <= 0)
        return;
    const QString label = Defaults->QuestionLabel;
    TfrmRandom random(this);
    random.setWindowTitle("Random " + label + 's');
    // The heading is found by its object name, so that it can follow the label in use. If there is
    // no such label the dialog keeps its own wording.
    if (auto *l = random.findChild<QLabel *>(QStringLiteral("lblNumber")))
        l->setText("Number of " + label + 's');
    // MaxRandom works both ways: it goes in as the most that can be chosen and is read after OK as
    // the number wanted.
    random.MaxRandom = available;
    if (DialogService().ExecDialog(random) != mrOK)
        return;
    const int n = random.MaxRandom;
    // Seeded from the clock, so repeating the command does not repeat the same choice.
    std::mt19937 generator(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
    // The bar runs to the number asked for, not to all places found, which is why RunWithProgress
    // is not used here.
    pbProgress->setRange(0, std::max(1, n));
    SetBusy(true);
    fLogic->SelectRandom(n, generator);
    SetBusy(false);
}

void TfrmPreview::SortByColumn(int column)
{
    if (column < 0 || column >= int(fModel->Columns().size()))
        return;
    // An unsorted list counts as sorted ascending on the first column. So a first click on column
    // 0 turns the direction to -1, while a first click on column 2 sorts it ascending and a second
    // one descending.
    const int current = std::max(0, fSortColumn);
    fSortDirection = column == current ? -fSortDirection : 1;
    fSortColumn = column;
    const TShowDataType type = fModel->Columns()[std::size_t(column)]->ColumnType();
    fLogic->Sort([this, column](TDisplayQuestion &q) { return fModel->CellText(q, column); }, type, fSortDirection);
    fModel->SetSortMark(column, fSortDirection);
}

// Hands the present widths to the column source, in the order of the model's columns. It has to
// run before the source is filled again or the columns are changed, or the user's adjustments
// would be lost.
void TfrmPreview::StoreColumns()
{
    QList<int> widths;
    for (int i = 0; i < int(fModel->Columns().size()); ++i)
        widths << lvQuestions->columnWidth(i);
    Columns().StoreColumnWidths(cfPreview, widths);
}

void TfrmPreview::ViewQuestion()
{
    const int row = FocusedRow();
    if (row < 0)
        return;
    StoreColumns();
    TDisplayQuestion *entry = fLogic->Question(row);
    // The viewer gets a freshly loaded copy, so the listed question keeps its status and choice of
    // items. It is declared before the editor, which holds a pointer to it, and so outlives it. If
    // loading fails, nothing opens.
    TQuestion copy(entry->BankName(), entry->Version(), entry->Number());
    if (!copy.PartialLoadFromDatabase(llAll))
        return;
    // The tables opened here are closed again after the dialog, under the same test, so the two
    // calls stay paired.
    if (CurrentBank)
        CurrentBank->OpenQuestionTables();
    TfrmQuestionEdit editor(this);
    editor.SetQuestion(&copy);
    editor.SetCurrentBank(CurrentBank);
    editor.SetReadOnly(true);
    DialogService().ExecDialog(editor);
    if (CurrentBank)
        CurrentBank->CloseQuestionTables();
    // The editor may have used the column source for a list of its own, so it is set back to the
    // preview.
    Columns().SetCalledFrom(cfPreview);
    Columns().PopulateListBoxes();
}

// Lets the user choose the items of the focused question. Unlike ViewQuestion it works on the
// listed entry itself, so what is chosen stays with the list.
void TfrmPreview::ShowItems()
{
    const int row = FocusedRow();
    if (row < 0)
        return;
    TDisplayQuestion *entry = fLogic->Question(row);
    if (!QuestionStyleTraits(entry->Style()).ItemsChosenPerExam)
        return;
    // The status is kept aside because loading the full question may overwrite it. It is put back
    // before the choice of items is applied.
    const TQnExamStatus status = entry->ExamStatus();
    entry->PartialLoadFromDatabase(llAll);
    entry->SetExamStatus(status);
    entry->ApplySelectedItems(false);
    TfrmPreviewItems items(this);
    items.Question = entry;
    items.CurrentBank = CurrentBank;
    items.DisplayOptions = Questions->DisplayOptions();
    if (DialogService().ExecDialog(items) == mrOK) {
        fLogic->BeginUpdate();
        // After OK the row's tick follows the status the dialog left on the question. After a
        // cancel the tick stays as it was.
        fLogic->SetTicked(row, entry->ExamStatus() == estSelected);
        fLogic->EndUpdate();
        fModel->RowChanged(row);
    }
    UpdateButtons(true);
}

// Writes the list to a CSV file as it stands on screen: the shown columns in the current sort
// order, one line for each row whether ticked or not, and no line of headings.
void TfrmPreview::ExportQuestions()
{
    TFileRequest request;
    request.Kind = TFileDialogKind::Save;
    request.InitialDir = GetDocumentsStartFolder();
    request.FileName = (SelectedBank ? SelectedBank->FileName() : QString()) + ".csv";
    request.Filter = QtFilterFromDelphi(QStringLiteral("CSV Files (*.csv)|*.csv"));
    request.DefaultExt = QStringLiteral("csv");
    request.OverwritePrompt = true;
    request.Owner = this;
    const TFileAnswer answer = DialogService().ChooseFile(request);
    if (!answer.Accepted || answer.Files.isEmpty())
        return;
    // The list separator comes from the local settings, so that programs using the same settings
    // split the cells correctly. A comma stands in when none is set.
    QChar separator = LocalFormatSettings().ListSeparator;
    if (separator.isNull())
        separator = QLatin1Char(',');
    TStringList lines;
    for (int r = 0; r < fLogic->RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < int(fModel->Columns().size()); ++c) {
            QString cell = fModel->CellText(*fLogic->Question(r), c);
            // Each cell is put in quotes and the quotes inside it are doubled, so a separator
            // within the text does not split it. The text say "hi" becomes "say ""hi""".
            cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            cells << '"' + cell + '"';
        }
        lines.Add(cells.join(separator));
    }
    try {
        SaveCsvFile(answer.Files.first(), lines);
    } catch (const std::exception &e) {
        MessageDlg(QString::fromUtf8(e.what()), mtError, 0, mbOK);
        return;
    }
    MessageDlg(QStringLiteral("Export Complete."), mtInformation, 0, mbOK);
}

// Opens the column chooser and rebuilds the list with the result. The widths and ticks are stored
// first, and that happens even if the chooser is then cancelled. A source that is not the chooser
// form has nothing to show, so the command ends there.
void TfrmPreview::ShowColumns()
{
    StoreColumns();
    fLogic->Finish(true);
    auto *chooser = dynamic_cast<TfrmColumns *>(&Columns());
    if (!chooser)
        return;
    chooser->SetCalledFrom(cfPreview);
    if (DialogService().ExecDialog(*chooser) != mrOK)
        return;
    // The list refills itself for the new columns and keeps the ticks written above; the rows are made again.
    Questions->SetDisplayOptions(Questions->DisplayOptions() | chooser->DisplayOptions());
    BuildList();
}

// Every way of closing passes through here, Esc included. After OK the widths are stored and the
// places counted before Finish, and the base class comes last so that the caller finds the result
// ready. The count is of places, so it can exceed the number of ticked rows. Without logic, when
// no questions were given, the form simply closes.
void TfrmPreview::done(int result)
{
    if (fLogic) {
        if (result == mrOK) {
            StoreColumns();
            fLogic->Recount();
            fSelectedCount = fLogic->TickedPlaces();
        }
        fLogic->Finish(result == mrOK);
    }
    TfrmBaseSizeableDialog::done(result);
}

bool TfrmPreview::ConfirmNoItems(const QString &text)
{
    // Anything but Yes, closing the box included, counts as a refusal.
    return MessageDlg(text, mtWarning, 0, mbYes | mbNo) == mrYes;
}

void TfrmPreview::WarnNoItems(const QString &text)
{
    MessageDlg(text, mtWarning, 0, mbOK);
}

TYesNoToAll TfrmPreview::AskRelation(TRelationPrompt prompt, const QString &text)
{
    // A prompt that is neither Related nor Linked goes to the dialog for questions outside the
    // found ones.
    TfrmYesNoToAll *dialog = prompt == TRelationPrompt::Related  ? dlgRelated
                             : prompt == TRelationPrompt::Linked ? dlgLinked
                                                                 : dlgOutside;
    dialog->SetText(text);
    return dialog->Execute();
}

// Names the linked questions that will be wanted, so that LoadLinked can take them from one set
// instead of reading each by itself. A new call drops the previous set, and an empty list leaves
// none, which sends LoadLinked to its single reads.
void TfrmPreview::ExpectLinked(const std::vector<std::pair<QString, int>> &questions)
{
    fExpectedLinked.reset();
    if (questions.empty())
        return;
    fExpectedLinked = std::make_unique<TQuestionSets>(llAll);
    for (const auto &[bankName, number] : questions)
        fExpectedLinked->Add(bankName, number);
}

// Loads one linked question and hands it to the caller, who then owns it. The prepared set is
// tried first; a question it cannot supply is read from the database on its own, and a null
// pointer means that failed too.
std::unique_ptr<TDisplayQuestion> TfrmPreview::LoadLinked(const QString &bankName, int number)
{
    auto q = std::make_unique<TDisplayQuestion>();
    // Marked with its choice of items as the read of the one question marks it.
    if (fExpectedLinked && fExpectedLinked->Load(*q, bankName, number, llAll)) {
        q->ApplySelectedItems(false);
        return q;
    }
    if (!q->PartialLoadFromDatabase(bankName, number, llAll, -1))
        return nullptr;
    return q;
}
