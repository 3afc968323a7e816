/*
 * Shows the questions of a bank or an examination as a grid of cells, with a key window, a details
 * popup and, when selecting, a list of chosen questions. BuildGrid has the logic object place the
 * questions and lay them out in one sheet, which the table model displays and SaveAs writes to a
 * workbook. Moving to a cell resolves its text to a question, and the view and select commands
 * work on that question. Choices gather in the list window and reach the questions' exam status
 * only when the form closes. Both side windows last from the showing of the form to its closing.
 */
#include "bankui/BankOverview.h"

#include "bankui/OverviewSheetModel.h"
#include "bankui/OverviewWindowHelpers.h"
#include "bankui/OverviewWorkbook.h"
#include "bankui/SelectedQuestions.h"
#include "bankui/ShowKey.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/Defaults.h"
#include "data/dmTHADOData.h"
#include "data/dmTHData.h"
#include "model/Bank.h"
#include "model/DisplayQuestion.h"
#include "shell/FileDialog.h"
#include "shell/FormBuilder.h"
#include "shell/PleaseWait.h"
#include "shell/SharedActions.h"
#include "shell/UIHelpers.h"
#include "util/OvPathFunctions.h"
#include "util/SysUtils.h"
#include "util/TLHVDefs.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace
{
// The largest number of columns that can still be saved: 128 leaves Save As enabled, 129 disables
// it.
constexpr int MaxSavedColumns = 128;
const QString DetailsRule = QStringLiteral("-----------------");
} // namespace

TfrmBankOverview::TfrmBankOverview(QWidget *owner) : TfrmBaseChild(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmBankOverview"));
    setWindowFlags(Qt::Window);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tbOverview = build.Make<QToolBar>(QStringLiteral("tbOverview"));
    tbbKey = tbOverview->addAction(OverviewIcon(QStringLiteral("actChangePassword")), QStringLiteral("Key"));
    tbbKey->setObjectName(QStringLiteral("tbbKey"));
    tbbKey->setCheckable(true);
    // Starts checked because FormShow opens the key window together with the form.
    tbbKey->setChecked(true);
    SetActionHint(tbbKey, QStringLiteral("Hide Key"));
    tbOverview->addSeparator();
    tbbView = tbOverview->addAction(OverviewIcon(QStringLiteral("actBankOverview")), QStringLiteral("View"));
    tbbView->setObjectName(QStringLiteral("tbbView"));
    tbbView->setEnabled(false);
    SetActionHint(tbbView, QStringLiteral("View Question"));
    tbbSaveAs = tbOverview->addAction(OverviewIcon(QStringLiteral("actBankSaveAs")), QStringLiteral("Save As"));
    tbbSaveAs->setObjectName(QStringLiteral("tbbSaveAs"));
    SetActionHint(tbbSaveAs, QStringLiteral("Save Bank Overview as Excel File"));
    layout->addWidget(tbOverview);

    xlsOverview = build.Make<QTableView>(QStringLiteral("xlsOverview"));
    xlsOverview->horizontalHeader()->hide();
    xlsOverview->verticalHeader()->hide();
    xlsOverview->verticalHeader()->setDefaultSectionSize(TOverviewSheet::DefaultRowHeight);
    xlsOverview->verticalHeader()->setMinimumSectionSize(4);
    xlsOverview->horizontalHeader()->setDefaultSectionSize(TOverviewSheet::DefaultColumnWidth);
    xlsOverview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    xlsOverview->setSelectionMode(QAbstractItemView::SingleSelection);
    xlsOverview->setSelectionBehavior(QAbstractItemView::SelectItems);
    xlsOverview->setWordWrap(true);
    // Without tracking, Qt reports mouse moves only while a button is held, and the details popup
    // would not follow a hovering mouse.
    xlsOverview->setMouseTracking(true);
    // Mouse events of a table arrive at its viewport, not at the table itself, so the filter has
    // to sit there.
    xlsOverview->viewport()->installEventFilter(this);
    fModel = new TOverviewSheetModel(this);
    // The model gets the address of the member sheet once; BuildGrid refills that same object,
    // then resets the model.
    fModel->SetSheet(&fSheet);
    xlsOverview->setModel(fModel);
    layout->addWidget(xlsOverview, 1);

    sbOverview = build.Make<QStatusBar>(QStringLiteral("sbOverview"));
    sbOverview->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        fPanels[i] = TFormBuilder(sbOverview).Label(QStringLiteral("sbOverviewPanel%1").arg(i));
        sbOverview->addWidget(fPanels[i], 1);
    }
    layout->addWidget(sbOverview);

    memPopUp = build.Memo(QStringLiteral("memPopUp"));
    memPopUp->setReadOnly(true);
    memPopUp->setLineWrapMode(QPlainTextEdit::NoWrap);
    memPopUp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memPopUp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memPopUp->hide();
    memPopUp->installEventFilter(this);
    // Clicks on the memo arrive at its viewport and keys at the memo, so both are filtered.
    memPopUp->viewport()->installEventFilter(this);

    pupOverview = build.Make<QMenu>(QStringLiteral("pupOverview"));
    pupView = pupOverview->addAction(QStringLiteral("View"));
    pupView->setObjectName(QStringLiteral("pupView"));

    tmrShow = build.Make<QTimer>(QStringLiteral("tmrShow"));
    tmrShow->setInterval(1000);

    // Leaves 6 pixels of the width free and adds 6 to the height: a column of 64 wraps the text at
    // 58, and two lines of 15 pixels give a row of 36. The 100000 is only a height the text will
    // not run out of, and the lower bound of 1 keeps a very narrow column from giving a zero or
    // negative width.
    fLogic.MeasureHeight = [this](const QString &text, bool bold, int width) {
        QFont font = xlsOverview->font();
        font.setBold(bold);
        const QFontMetrics metrics(font);
        return metrics.boundingRect(QRect(0, 0, std::max(1, width - 6), 100000), Qt::TextWordWrap, text).height() + 6;
    };

    // The bare width of the text on one line; unlike the height, it includes no margin.
    fLogic.MeasureWidth = [this](const QString &text, bool bold) {
        QFont font = xlsOverview->font();
        font.setBold(bold);
        return QFontMetrics(font).horizontalAdvance(text);
    };
    // Without the main window's pictures the buttons show their captions.
    if (tbbKey->icon().isNull())
        tbOverview->setToolButtonStyle(Qt::ToolButtonTextOnly);

    connect(tbbKey, &QAction::triggered, this, [this] { ToggleKey(); });
    connect(tbbView, &QAction::triggered, this, [this] { Run([this] { ViewQuestion(); }); });
    connect(pupView, &QAction::triggered, this, [this] { Run([this] { ViewQuestion(); }); });
    connect(tbbSaveAs, &QAction::triggered, this, [this] { Run([this] { SaveAs(); }); });
    // Has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would stay on the old one.
    connect(xlsOverview->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { ActiveCellChanged(current); });
    // Comes after the current cell has changed, so SelectCell finds the question of the clicked
    // cell. A click on the cell that is already current also gets here, though currentChanged is
    // not emitted for it.
    connect(xlsOverview, &QTableView::clicked, this, [this] { SelectCell(); });
    connect(tmrShow, &QTimer::timeout, this, [this] {
        // Makes the repeating timer fire once for each start. The cell and position are those of
        // the latest mouse move, not of the move that started the timer.
        tmrShow->stop();
        if (fCell.isValid())
            ShowDetails(fCell.column(), fCell.row(), fMouse);
    });
}

// Defined here, where the headers of both side windows are included: destroying their unique_ptr
// members needs the complete types.
TfrmBankOverview::~TfrmBankOverview() = default;

QString TfrmBankOverview::StatusText(int panel) const
{
    return panel >= 0 && panel < 2 ? fPanels[panel]->text() : QString();
}

void TfrmBankOverview::BuildGrid()
{
    if (!fBank || !fQuestions)
        return;
    const TDefaults &d = *Defaults;
    // The selection belongs to the grid being replaced, so it is dropped before the new one is
    // built.
    fSelectedQn = nullptr;
    tbbView->setEnabled(false);
    fLogic.SetMode(TBankOverviewLogic::ModeFromSettings(d));
    fLogic.SetCellValue(d.OverviewCellValue);
    fLogic.SetRanges(&d.FacilityDescList());
    // The grid is told of the new sheet also when building it fails half-way.
    struct TRefresh {
        // Declared before the sheet is cleared, so its destructor covers every step from there on,
        // whether the method returns or an exception leaves it.
        TfrmBankOverview *Form;
        ~TRefresh()
        {
            Form->fModel->Reset();
            Form->fModel->SpanView(*Form->xlsOverview);
        }
    } refresh{this};
    fSheet.Clear();
    // The three steps build on each other: the trees are loaded first, the questions are placed in
    // them, and the result is laid out in the empty sheet.
    fLogic.LoadTrees(MainConnection(), *fBank, *fQuestions);
    fLogic.PlaceQuestions(*fQuestions);
    fLogic.LayOut(*fQuestions, fSheet);
    fSheet.Name = d.QuestionLabel + QStringLiteral("s");
    // Counted after the layout, when the columns are known. The enabled state set here is also
    // what SaveAs tests.
    const bool tooMany = fLogic.Columns().size() > std::size_t(MaxSavedColumns);
    tbbSaveAs->setEnabled(!tooMany);
    SetActionHint(tbbSaveAs, tooMany ? QStringLiteral("Too many columns to save as Excel File")
                                     : QStringLiteral("Save Bank Overview as Excel File"));
}

int TfrmBankOverview::SelectedCount() const
{
    // While the list window exists it holds the current choice; the questions' own status lags
    // behind until FormClose writes it.
    if (frmShowSelected)
        return int(frmShowSelected->Entries().size());
    int count = 0;
    if (fQuestions)
        for (int i = 0; i < fQuestions->Count(); ++i)
            if (const TDisplayQuestion *q = fQuestions->Items(i); q && q->ExamStatus() == estSelected)
                ++count;
    return count;
}

QString TfrmBankOverview::CellKey(const TDisplayQuestion &question) const
{
    // With several banks a number alone would name the question of the first bank: the entry keeps the bank.
    return fLogic.SameBank() ? QString::number(question.Number()) : question.ShortIndex();
}

void TfrmBankOverview::showEvent(QShowEvent *event)
{
    TfrmBaseChild::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; the set-up runs only when the program shows the form.
    if (!event->spontaneous())
        FormShow();
}

void TfrmBankOverview::FormShow()
{
    const TDefaults &d = *Defaults;
    // Lets done run FormClose again for this showing.
    fClosed = false;
    QScreen *screen = this->screen() ? this->screen() : QApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // Maximised, so that the window manager fits the title bar and frame into the work area as well; a
    // geometry of the work area's size would push the title bar off the screen.
    if (screen)
        setWindowState(windowState() | Qt::WindowMaximized);
    // Comes before the list window is made, because that window takes its height from the top of
    // the key window.
    if (!frmShowKey || !frmShowKey->isVisible())
        ShowKeyWindow();
    if (fSelecting && !frmShowSelected) {
        frmShowSelected = std::make_unique<TfrmSelectedQuestions>(this);
        const int keyTop = frmShowKey ? frmShowKey->geometry().top() : area.bottom();
        frmShowSelected->AdjustPosition(keyTop - area.top());
        // Questions that are already selected go into the list first, under the same keys
        // SelectCell uses, so the list starts from the present state.
        if (fQuestions)
            for (int i = 0; i < fQuestions->Count(); ++i)
                if (const TDisplayQuestion *q = fQuestions->Items(i); q && q->ExamStatus() == estSelected)
                    frmShowSelected->AddEntry(CellKey(*q));
        frmShowSelected->SetCallingForm(this);
        frmShowSelected->show();
        // The list ends 40 pixels above the key window but is at least 60 high: with the key at
        // 700 and the work area starting at 0, it becomes 660 high.
        frmShowSelected->resize(frmShowSelected->width(), std::max(60, keyTop - 40 - area.top()));
        activateWindow();
    }
    // Takes back one override cursor, such as a wait cursor set before the form was shown; with
    // none set, Qt does nothing.
    QApplication::restoreOverrideCursor();
    for (QLabel *panel : fPanels)
        panel->clear();
    tbbView->setText(QStringLiteral("View ") + d.QuestionLabel);
    // The setting applies only when there are pictures; without them the captions chosen in the
    // constructor must stay, or the buttons would be empty.
    if (!tbbKey->icon().isNull())
        tbOverview->setToolButtonStyle(d.ShowButtonText ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    ConfigureToolbar();
    setWindowTitle((fFromExam ? d.ExamLabel : d.BankLabel) + QStringLiteral(" Overview"));
}

void TfrmBankOverview::ShowKeyWindow()
{
    if (!frmShowKey)
        frmShowKey = std::make_unique<TfrmShowKey>(this);
    frmShowKey->show();
    frmShowKey->AdjustPosition();
    // Showing the key may take the focus, so the overview is made the active window again.
    activateWindow();
    tbbKey->setChecked(true);
    SetActionHint(tbbKey, QStringLiteral("Hide Key"));
}

void TfrmBankOverview::ToggleKey()
{
    if (frmShowKey && frmShowKey->isVisible()) {
        // Only hidden, not destroyed: it can be shown again, and SaveAs still adds the key page
        // while it is hidden.
        frmShowKey->hide();
        tbbKey->setChecked(false);
        SetActionHint(tbbKey, QStringLiteral("Show Key"));
    } else {
        ShowKeyWindow();
    }
}

void TfrmBankOverview::ActiveCellChanged(const QModelIndex &current)
{
    // Cleared first, so that moving to a header, an empty cell or no cell at all leaves no
    // question for the view and select commands.
    fSelectedQn = nullptr;
    memPopUp->hide();
    const TOverviewGroup *group = current.isValid() ? fLogic.DataColumnGroup(current.column()) : nullptr;
    fPanels[0]->setText(group ? group->GetTreePath(QStringLiteral("\\")) : QString());
    const TOverviewCell *cell = current.isValid() ? fSheet.FindCell(current.column(), current.row()) : nullptr;
    // Only question cells name a question: a header or title that reads like a number does not.
    if (cell && cell->Question && fQuestions)
        fSelectedQn = fQuestions->FindGuess(cell->Text);
    // Also stays disabled when the cell's text matches no question.
    tbbView->setEnabled(fSelectedQn != nullptr);
}

void TfrmBankOverview::SelectCell()
{
    if (!fSelecting || !frmShowSelected || !fSelectedQn)
        return;
    const QModelIndex current = xlsOverview->currentIndex();
    const QString key = CellKey(*fSelectedQn);
    // When the list does not take the key, the cell is not made bold and the list's actions are
    // left alone.
    if (!frmShowSelected->AddEntry(key))
        return;
    // The sheet is changed behind the model's back, so the view must be told to repaint the cell.
    // The bold face stays in the sheet and so goes into a saved workbook too.
    fSheet.Cell(current.column(), current.row()).Bold = true;
    emit fModel->dataChanged(current, current);
    frmShowSelected->SetActions();
}

void TfrmBankOverview::ShowDetails(int column, int row, const QPoint &at)
{
    const TOverviewCell *cell = fSheet.FindCell(column, row);
    // Looks the question up from the cell itself, since the hovered cell need not be the current
    // one.
    TDisplayQuestion *q = cell && cell->Question && fQuestions ? fQuestions->FindGuess(cell->Text) : nullptr;
    if (!q) {
        memPopUp->hide();
        return;
    }
    QStringList lines;
    lines << Defaults->QuestionLabel + QLatin1Char(' ') + QString::number(q->Number());
    lines << QuestionStyleNames[q->Style()];
    lines << q->Title();
    // Keywords, writer and related questions each bring their own rule line, so an empty part
    // leaves no stray rule behind.
    if (q->Keywords().Count() > 0) {
        lines << DetailsRule;
        for (int i = 0; i < q->Keywords().Count(); ++i)
            lines << q->Keywords()[i];
    }
    if (!q->WriterCode().isEmpty())
        lines << DetailsRule << q->WriterCode();
    if (q->Related().Count() > 0)
        lines << DetailsRule << q->Related().CommaText();
    memPopUp->setPlainText(lines.join(QLatin1Char('\n')));
    const QFontMetrics metrics(memPopUp->font());
    int width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // The memo has neither wrapping nor scroll bars, so it must fit its text: five lines of 15
    // pixels, the widest 200, give 216 by 83.
    memPopUp->resize(width + 16, int(lines.size()) * metrics.height() + 8);
    // The position is relative to the table's viewport while the memo is placed in the form, hence
    // the mapping.
    memPopUp->move(xlsOverview->viewport()->mapTo(this, at));
    memPopUp->show();
    memPopUp->raise();
}

bool TfrmBankOverview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == xlsOverview->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            fMouse = mouse->position().toPoint();
            fCell = xlsOverview->indexAt(fMouse);
            // A running timer is not restarted, so steady movement does not put the details off;
            // they appear about a second after the first move.
            if (!tmrShow->isActive())
                tmrShow->start();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // The menu acts on the question of the current cell, so it does not open when that
            // cell has none.
            if (mouse->button() == Qt::RightButton && fSelectedQn)
                pupOverview->popup(xlsOverview->viewport()->mapToGlobal(mouse->position().toPoint()));
        }
    } else if (watched == memPopUp || watched == memPopUp->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            memPopUp->hide();
            if (fCell.isValid()) {
                // The popup covers the grid, so a click on it is passed on to the cell last under
                // the mouse. Making that cell current sets the selected question, which SelectCell
                // then needs.
                xlsOverview->setCurrentIndex(fCell);
                SelectCell();
            }
            return true;
        }
        // A key press on the popup only closes it and goes no further.
        if (event->type() == QEvent::KeyPress) {
            memPopUp->hide();
            return true;
        }
    }
    return TfrmBaseChild::eventFilter(watched, event);
}

void TfrmBankOverview::ViewQuestion()
{
    if (!fSelectedQn || !fBank)
        return;
    // A question can come from another bank than the one loaded. The same bank object is then
    // loaded with that bank, and it is loaded again only when a later question names a different
    // one. The comparison ignores case.
    if (fSelectedQn->BankName().compare(fBank->FileName(), Qt::CaseInsensitive) != 0) {
        fBank->LoadFromDatabase(MainConnection(), fSelectedQn->BankName());
        // Remembers whether the tables were opened here, so that hideEvent knows whether to close
        // them.
        fOpenedTables = fBank->OpenQuestionTables();
    }
    TQuestion question(fSelectedQn);
    ViewQuestionReadOnly(this, question, fBank);
}

void TfrmBankOverview::Run(const std::function<void()> &command)
{
    // The window runs in its own modal loop: an error of a command is shown here and the window goes on.
    try {
        // Other types of exception are not caught here and pass on to the caller.
        command();
    } catch (const Exception &e) {
        MessageDlg(e.Message(), mtError, 0, mbOK);
    } catch (const std::exception &e) {
        MessageDlg(QString::fromUtf8(e.what()), mtError, 0, mbOK);
    }
}

void TfrmBankOverview::SaveAs()
{
    // BuildGrid disables the action when there are too many columns; this test also holds for a
    // call that does not come through the button.
    if (!tbbSaveAs->isEnabled())
        return;
    const TDefaults &d = *Defaults;
    TSaveDialog dialog;
    dialog.Owner = this;
    // Named as the window is: an examination's overview is saved as that, not as the bank's.
    dialog.Title =
        QStringLiteral("Save ") + (fFromExam ? d.ExamLabel : d.BankLabel) + QStringLiteral(" Overview as ...");
    dialog.InitialDir = d.ExportFolder();
    const QString name = fFromExam ? fExamName : (fBank ? fBank->Name() : QString());
    dialog.FileName = CleanFileName(name, 0, false) + QStringLiteral(".xlsx");
    dialog.Filter = QStringLiteral("Excel Workbooks (*.xlsx)|*.xlsx");
    dialog.DefaultExt = QStringLiteral("xlsx");
    dialog.OverwritePrompt = true;
    if (!ExecuteSaveDialog(dialog))
        return;
    fSheet.Name = d.QuestionLabel + QStringLiteral("s");
    std::vector<TOverviewWorkbook::TPage> pages = {{&fSheet, true}};
    // Declared outside the condition because the page list keeps only its address, which must stay
    // valid until Save returns.
    TOverviewSheet key;
    if (frmShowKey) {
        key.Name = QStringLiteral("Key");
        // The page is painted anew from the defaults, so it does not depend on whether the key
        // window is visible.
        TfrmShowKey::PaintSheet(key, d);
        key.SetColumnWidth(0, 124);
        pages.push_back({&key, true});
    }
    // A bank of thousands of questions takes a while: the save shows how far it has come and can be cancelled,
    // which leaves no workbook of its own (a file that was there stays as it was).
    TfrmPleaseWait progress(this);
    progress.SetShowCancel(true);
    progress.Show();
    const QString label = d.BankLabel;
    // No percentage is -1, so the first call always sets the text.
    int shown = -1;
    // An exception from here ends in Run, which shows its message; the progress window goes away
    // with its scope.
    TOverviewWorkbook::Save(dialog.FileName, pages, [&](int done, int total) {
        if (progress.MaxValue() != total)
            progress.SetMaxValue(total);
        progress.SetValue(done);
        // The window is redrawn once a percent, not for each of a large bank's rows.
        const int percent = total > 0 ? int(done * 100LL / total) : 100;
        if (percent != shown || done == total) {
            shown = percent;
            progress.SetText(Format(QStringLiteral("Saving %s Overview (%d%%). Please Wait..."), {label, percent}));
        }
        return !progress.Cancelled();
    });
    progress.hide();
}

void TfrmBankOverview::done(int result)
{
    // The base goes first, since only afterwards is it known whether the form was really hidden.
    // The flag keeps a repeated call from running FormClose twice.
    TfrmBaseChild::done(result);
    if (!isVisible() && !fClosed)
        FormClose();
}

void TfrmBankOverview::FormClose()
{
    fClosed = true;
    // Has to happen before the list window is destroyed, as the entries live in it. An entry that
    // matches no question is reported and the rest are still processed.
    if (frmShowSelected && fQuestions) {
        for (const QString &entry : frmShowSelected->Entries()) {
            if (TDisplayQuestion *q = fQuestions->FindGuess(entry))
                q->SetExamStatus(estSelected);
            else
                MessageDlg(Format(QStringLiteral("Question %s not found."), {entry}), mtWarning, 0, mbOK);
        }
    }
    // Leaves both pointers null, so the next FormShow creates fresh windows and fills the list
    // again.
    frmShowSelected.reset();
    frmShowKey.reset();
}

void TfrmBankOverview::hideEvent(QHideEvent *event)
{
    TfrmBaseChild::hideEvent(event);
    // Only tables the overview opened itself are closed: the caller's view may still work on its own.
    if (fBank && fOpenedTables && !event->spontaneous()) {
        // A spontaneous hide, such as minimising, does not get here, so the tables stay open for a
        // window that will come back. Clearing the flag keeps a second hide from closing them
        // again.
        fBank->CloseQuestionTables();
        fOpenedTables = false;
    }
}
