/*
 * Shows a list of questions in a dialog and runs commands on it: view, reorder, add, remove, copy,
 * print, export and save as an exam. The changes are made by the logic object that SetQuestions
 * creates; the tree only pictures the list and is rebuilt by BuildRows after a change, so a tree
 * row and a list index are the same number. Most commands run through a wrapper that reports
 * exceptions and then refreshes the actions. SetQuestions belongs before the dialog is shown,
 * since showing it fills the rows. Longer commands disable the dialog while they run.
 */
#include "exam/QnSelection.h"

#include "bankui/HigherWindows.h"
#include "bankui/OverviewWindowHelpers.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "data/dmTHData.h"
#include "data/ovDataset.h"
#include "document/OvRichEdit.h"
#include "document/PrintOptions.h"
#include "exam/ExamEdit.h"
#include "exam/ExamMessages.h"
#include "exam/ExamNew.h"
#include "exam/ExamPrintCommand.h"
#include "model/Bank.h"
#include "model/DisplayQuestion.h"
#include "model/exam/Exam.h"
#include "shell/DialogService.h"
#include "shell/FormBuilder.h"
#include "shell/MainFormIntf.h"
#include "shell/OvdButtons.h"
#include "shell/QtPrompts.h"
#include "shell/UIHelpers.h"
#include "util/DateTime.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

// The dialog is disabled while a command runs and enabled again however it ends; a command run inside another
// (the print the export asks for) leaves the enabling to the outer one.
class TDisabledWhile
{
public:
    // The toolbar's state tells whether an outer command has already disabled the dialog, so it is
    // read before EnableDialog changes it. When it is already off, both this constructor and the
    // destructor leave everything as it is.
    explicit TDisabledWhile(TfrmQnSelection &form) : fForm(form), fOuter(form.tbQuestions->isEnabled())
    {
        if (fOuter)
            fForm.EnableDialog(false);
    }
    ~TDisabledWhile()
    {
        if (fOuter)
            fForm.EnableDialog(true);
    }
    // A copy would enable the dialog a second time, possibly while the command still runs.
    TDisabledWhile(const TDisabledWhile &) = delete;
    TDisabledWhile &operator=(const TDisabledWhile &) = delete;

private:
    TfrmQnSelection &fForm;
    bool fOuter;
};

} // namespace

// Builds the widgets and connects the commands; captions that depend on the settings wait for
// showEvent. Toolbar and context menu share the same QAction objects, so enabling or disabling an
// action takes effect in both.
TfrmQnSelection::TfrmQnSelection(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmQnSelection"));
    setSizeGripEnabled(true);
    auto *layout = new QVBoxLayout(this);
    tbQuestions = build.Make<QToolBar>(QStringLiteral("tbQuestions"));
    auto action = [this](const char *name, const QString &caption, const char *icon) {
        auto *a = new QAction(OverviewIcon(QString::fromLatin1(icon)), caption, this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    actView = action("actView", QStringLiteral("&View"), "actEditQuestion");
    actUp = action("actUp", QStringLiteral("&Up"), "actExamQnUp");
    actDown = action("actDown", QStringLiteral("Dow&n"), "actExamQnDown");
    actAdd = action("actAdd", QStringLiteral("&Add"), "actExamQnAdd");
    actRemove = action("actRemove", QStringLiteral("&Remove"), "actExamQnRemove");
    actCopy = action("actCopy", QStringLiteral("&Copy"), "actCopy");
    actPrint = action("actPrint", QStringLiteral("&Print"), "actPrintQuestion");
    actExport = action("actExport", QStringLiteral("&Export"), "actExportQuestion");
    actSave = action("actSave", QStringLiteral("&Save"), "actBankSaveAs");
    tbQuestions->addAction(actView);
    tbQuestions->addSeparator();
    tbQuestions->addActions({actUp, actDown});
    tbQuestions->addSeparator();
    tbQuestions->addActions({actAdd, actRemove, actCopy});
    tbQuestions->addSeparator();
    tbQuestions->addActions({actPrint, actExport, actSave});
    layout->addWidget(tbQuestions);

    lvQuestions = build.Make<QTreeWidget>(QStringLiteral("lvQuestions"));
    lvQuestions->setRootIsDecorated(false);
    lvQuestions->setSelectionMode(QAbstractItemView::SingleSelection);
    lvQuestions->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvQuestions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvQuestions->setContextMenuPolicy(Qt::CustomContextMenu);
    lvQuestions->setColumnCount(2);
    lvQuestions->header()->setStretchLastSection(true);
    layout->addWidget(lvQuestions, 1);

    pupQuestions = new QMenu(this);
    pupQuestions->setObjectName(QStringLiteral("pupQuestions"));
    pupQuestions->addActions({actView, actUp, actDown, actRemove});
    pupQuestions->setDefaultAction(actView);

    fraButtons = build.Make<TfraButtons>(QStringLiteral("fraButtons"));
    // The dialog has nothing to confirm, as its commands act on the list at once; the one way out
    // is therefore labelled Close.
    fraButtons->SetReadOnly(true);
    fraButtons->btnCancel->setText(QStringLiteral("Close"));
    layout->addWidget(fraButtons);
    resize(520, 420);

    // Turns a member function into a slot that catches its exceptions, since Qt does not support
    // exceptions passing through its event loop. The status text is cleared because a failed
    // command may have left its progress there. The actions are refreshed after success and
    // failure alike.
    const auto guarded = [this](void (TfrmQnSelection::*command)()) {
        return [this, command] {
            try {
                (this->*command)();
            } catch (const std::exception &e) {
                SetStatus(QString());
                ShowErrorDialog(e.what(), &e, 0);
            }
            UpdateActions();
        };
    };
    connect(actView, &QAction::triggered, this, guarded(&TfrmQnSelection::ViewQuestion));
    // Moves take an argument, so they do not fit the wrapper; BuildRows refreshes the actions
    // after a move.
    connect(actUp, &QAction::triggered, this, [this] { MoveQuestion(-1); });
    connect(actDown, &QAction::triggered, this, [this] { MoveQuestion(1); });
    connect(actAdd, &QAction::triggered, this, guarded(&TfrmQnSelection::AddQuestions));
    connect(actRemove, &QAction::triggered, this, guarded(&TfrmQnSelection::RemoveQuestion));
    connect(actCopy, &QAction::triggered, this, guarded(&TfrmQnSelection::CopyQuestions));
    connect(actPrint, &QAction::triggered, this, guarded(&TfrmQnSelection::PrintQuestions));
    connect(actExport, &QAction::triggered, this, guarded(&TfrmQnSelection::ExportQuestions));
    connect(actSave, &QAction::triggered, this, guarded(&TfrmQnSelection::SaveAsExam));
    // A double click goes through the action, so it obeys the same enabled state and the same
    // error handling as View.
    connect(lvQuestions, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (actView->isEnabled())
            actView->trigger();
    });
    connect(lvQuestions, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
    connect(lvQuestions, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pupQuestions->popup(lvQuestions->viewport()->mapToGlobal(pos)); });
}

TfrmQnSelection::~TfrmQnSelection() = default;

// The window and its logic work on the same list, which is kept by pointer and must outlive their
// use of it. The tree is not refreshed here.
void TfrmQnSelection::SetQuestions(TDisplayQuestionList *questions)
{
    fQuestions = questions;
    fLogic = std::make_unique<TQnSelectionLogic>(questions);
}

void TfrmQnSelection::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored. Rebuilding the rows then would lose the user's current row.
    if (event->spontaneous())
        return;
    const TDefaults &d = *Defaults;
    const QString q = QuestionLabelText();
    // The View action stands for all of them: if its icon could not be found, the buttons show
    // text only, whatever the setting says.
    tbQuestions->setToolButtonStyle(actView->icon().isNull() ? Qt::ToolButtonTextOnly
                                    : d.ShowButtonText       ? Qt::ToolButtonTextUnderIcon
                                                             : Qt::ToolButtonIconOnly);
    if (MainFormIntf)
        MainFormIntf->ConfigureToolbar(tbQuestions);
    setWindowTitle(q + QStringLiteral(" Selector"));
    const std::pair<QAction *, QString> hints[] = {
        {actView, QStringLiteral("View ") + q},
        {actUp, QStringLiteral("Move ") + q + QStringLiteral(" up")},
        {actDown, QStringLiteral("Move ") + q + QStringLiteral(" down")},
        {actAdd, QStringLiteral("Add more ") + q + QStringLiteral("s")},
        {actRemove, QStringLiteral("Remove ") + q},
        {actSave, QStringLiteral("Save ") + q + QStringLiteral("s in a new ") + d.ExamLabel},
        {actPrint, QStringLiteral("Print ") + q + QStringLiteral("s")},
        {actExport, QStringLiteral("Export ") + q + QStringLiteral("s")},
    };
    for (const auto &[a, hint] : hints) {
        a->setToolTip(hint);
        a->setStatusTip(hint);
    }
    lvQuestions->setHeaderLabels({q, QStringLiteral("Title")});
    // Has to follow the hints, because it ends in UpdateActions, which replaces the export hint
    // when the export is not available.
    BuildRows();
}

// The index of the current row, or -1 when there is none. Move and Actions are handed the -1 as it
// is, while RemoveQuestion tests for it.
int TfrmQnSelection::FocusedRow() const
{
    QTreeWidgetItem *current = lvQuestions->currentItem();
    return current ? lvQuestions->indexOfTopLevelItem(current) : -1;
}

// The row is checked against the list as well as the tree, so a tree that is out of step yields
// nullptr instead of an index out of range.
TDisplayQuestion *TfrmQnSelection::Selected() const
{
    const int row = FocusedRow();
    return fQuestions && row >= 0 && row < fQuestions->Count() ? fQuestions->Items(row) : nullptr;
}

void TfrmQnSelection::SetStatus(const QString &text) const
{
    if (MainFormIntf)
        MainFormIntf->SetStatus(text);
}

// Makes one row per question in list order and puts the current row at focus, clamped to the rows
// there are. After the last of 5 rows is removed, focus 4 becomes 3.
void TfrmQnSelection::BuildRows(int focus)
{
    lvQuestions->clear();
    const int count = fLogic ? fLogic->Count() : 0;
    for (int i = 0; i < count; ++i) {
        TDisplayQuestion *q = fQuestions->Items(i);
        // The item adds itself to the tree through its constructor, and the tree owns it.
        auto *row = new QTreeWidgetItem(lvQuestions, {QString::number(q->Number()), q->Title()});
        Q_UNUSED(row);
    }
    lvQuestions->resizeColumnToContents(0);
    // An empty list is left out because the clamp would get an upper bound of -1, below its lower
    // bound, which is undefined.
    if (count > 0)
        lvQuestions->setCurrentItem(lvQuestions->topLevelItem(std::clamp(focus, 0, count - 1)));
    UpdateActions();
}

// The logic decides from the focused row and three conditions outside the list: the right to
// create exams, a search function to add from, and an available export window. Without a logic
// object every action is off.
void TfrmQnSelection::UpdateActions()
{
    if (!fLogic) {
        for (QAction *a : {actView, actUp, actDown, actAdd, actRemove, actCopy, actPrint, actExport, actSave})
            a->setEnabled(false);
        return;
    }
    const bool mayCreate = fUser && fUser->Privileges().CanCreateExam;
    const bool exportAvailable = HigherWindows().Available(hwExport);
    const TQnSelectionActions a = fLogic->Actions(FocusedRow(), mayCreate, bool(fSelectorSearch), exportAvailable);
    actView->setEnabled(a.View);
    actUp->setEnabled(a.Up);
    actDown->setEnabled(a.Down);
    actAdd->setEnabled(a.Add);
    actRemove->setEnabled(a.Remove);
    actCopy->setEnabled(a.Copy);
    actPrint->setEnabled(a.Print);
    actExport->setEnabled(a.Export);
    actSave->setEnabled(a.Save);
    // The hint set in showEvent is overwritten with the reason the export cannot be used.
    if (!exportAvailable) {
        const QString hint = THigherWindows::UnavailableHint(hwExport);
        actExport->setToolTip(hint);
        actExport->setStatusTip(hint);
    }
}

// Covers the main window as well as this dialog. The single actions are worked out again only on
// enabling, when the command may have changed the list or the current row.
void TfrmQnSelection::EnableDialog(bool enabled)
{
    if (MainFormIntf)
        MainFormIntf->EnableAll(enabled);
    tbQuestions->setEnabled(enabled);
    fraButtons->setEnabled(enabled);
    if (enabled)
        UpdateActions();
}

void TfrmQnSelection::MoveQuestion(int delta)
{
    if (!fLogic)
        return;
    const int moved = fLogic->Move(FocusedRow(), delta);
    // A negative result means that nothing moved, and the tree is left alone. Otherwise the focus
    // follows the question to its new row, so repeated clicks keep moving the same one.
    if (moved >= 0)
        BuildRows(moved);
}

void TfrmQnSelection::ViewQuestion()
{
    TDisplayQuestion *entry = Selected();
    if (!entry)
        return;
    // Remembers whether this call opened the tables, so that tables already open for someone else
    // are not closed below.
    const bool opened = fBank && fBank->OpenQuestionTables();
    {
        // The inner block destroys the question before the tables are closed.
        TQuestion question(entry);
        ViewQuestionReadOnly(this, question, fBank);
    }
    if (opened)
        fBank->CloseQuestionTables();
}

// The found questions are collected in a list of their own, so a cancelled or failed search leaves
// the dialog's list untouched.
void TfrmQnSelection::AddQuestions()
{
    if (!fSelectorSearch || !fLogic)
        return;
    TDisabledWhile disabled(*this);
    TDisplayQuestionList found;
    bool ok = false;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The wait cursor covers the search alone and is restored even if the search throws.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        ok = fSelectorSearch(found);
    }
    if (!ok)
        return;
    const int before = fLogic->Count();
    // The old count is the index of the first row after the old ones: with 5 questions before, the
    // focus goes to row 5. If nothing was added, the tree and its current row stay as they are.
    if (fLogic->AddFound(found) > 0)
        BuildRows(before);
}

void TfrmQnSelection::RemoveQuestion()
{
    const int row = FocusedRow();
    if (!fLogic || row < 0)
        return;
    fLogic->Remove(row);
    // The same index is focused again, so the question that followed the removed one becomes
    // current, or the new last one at the end of the list.
    BuildRows(row);
}

void TfrmQnSelection::CopyQuestions()
{
    if (fLogic)
        fLogic->CopyToClipboard();
}

void TfrmQnSelection::PrintQuestions()
{
    RunPrint();
}

// Used by the Print command, which ignores the outcome, and by the export, which needs to know
// whether something was printed, written or cancelled. An empty list returns the default outcome
// without showing the options.
TWorkOutcome TfrmQnSelection::RunPrint()
{
    TWorkOutcome printed;
    if (!fLogic || fLogic->Count() == 0)
        return printed;
    TDisabledWhile disabled(*this);
    TfrmPrintOptions dialog(this);
    dialog.SetExamName(fBank ? fBank->FileName() : QString());
    dialog.SetExamPrint(false);
    // The forced output and file are members set by ExportQuestions just for the length of its
    // print, so they reach the options dialog without being passed as arguments.
    dialog.SetForceRTF(fForceRTF);
    dialog.SetForceVarel(false);
    dialog.SetForceExport(fForceExport);
    dialog.SetAllowHTML(false);
    dialog.SetExportFile(fExportFile);
    dialog.SetStyle(qsNone);
    dialog.SetQnNumbering(nsNone);
    dialog.SetQnSeparator(QString());
    dialog.SetBankName(fBank ? fBank->Name() : QString());
    dialog.SetSequentialItems(false);
    dialog.SetMultipleQuestions(fLogic->Count() > 1);
    if (DialogService().ExecDialog(dialog) != mrOK) {
        printed.Cancelled = true;
        return printed;
    }
    TPrintOutcome outcome;
    {
        // The block ends the wait cursor before the outcome is reported, as the report may need an
        // answer from the user.
        TWaitCursor wait;
        outcome = fLogic->Print(fBank, dialog.ReportOptions(), [this](const QString &text) { SetStatus(text); });
    }
    TQtPrompts prompts(this);
    ReportPrintOutcome(outcome, prompts);
    printed.Done = outcome.Done;
    printed.Written = outcome.Written;
    return printed;
}

void TfrmQnSelection::ExportQuestions()
{
    if (!fLogic)
        return;
    TDisabledWhile disabled(*this);
    const auto clear = qScopeGuard([this] { SetStatus(QString()); });
    TQtPrompts prompts(this);
    // The export window leaves rich text and CSV to this window's print, forced to the chosen output and file.
    const auto print = [this](TForcedOutput output, const QString &file) {
        // The captures copy the present values before the lines below replace them, and the guard
        // puts them back however the print ends. A later plain Print therefore does not inherit a
        // forced format or file name.
        const auto restore = qScopeGuard([this, rtf = fForceRTF, csv = fForceExport, name = fExportFile] {
            fForceRTF = rtf;
            fForceExport = csv;
            fExportFile = name;
        });
        // Both flags are set from the one requested output, so at most one of them is on.
        fForceRTF = output == foRichText;
        fForceExport = output == foCSV;
        fExportFile = file;
        return RunPrint();
    };
    fLogic->Export(
        prompts, this, fBank, fUser, [this](const QString &text) { SetStatus(text); }, print);
}

void TfrmQnSelection::SaveAsExam()
{
    // The right to create exams is checked again here, so the command does not rely on the state
    // of its action alone.
    if (!fLogic || !fBank || !fUser || !fUser->Privileges().CanCreateExam)
        return;
    TDisabledWhile disabled(*this);
    const auto clear = qScopeGuard([this] { SetStatus(QString()); });
    TNewExamRequest request;
    request.Owner = this;
    request.Bank = fBank;
    request.User = fUser;
    request.Caption = QStringLiteral("Save as ") + Defaults->ExamLabel;
    request.ProposedQuestions = fLogic->ProposedQuestionCount();
    // No exam in the result means that none was made, for instance because the user cancelled;
    // nothing is placed then and the list stays as it was.
    const TNewExamResult made = MakeNewExam(request);
    if (made.Exam)
        fLogic->PlaceInExam(*made.Exam, *fBank, [this](const QString &text) { SetStatus(text); });
}
