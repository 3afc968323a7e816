/*
 * Carries out the questions view's print, preview, export, import and selection commands, which
 * Register binds to the view's actions. Print and preview share one path: the current question's
 * row is loaded into a local question, an editor is set up on it read-only, and that editor
 * produces the output. Export instead fills a request and a set of callbacks and lets
 * RunQuestionExport drive them. All of it works on the one view held by reference, and the bound
 * commands keep a pointer to this object, so both must outlive those commands.
 */
#include "bankui/QuestionViewPrint.h"

#include "bankui/CategoryChild.h"
#include "bankui/QuestionChild.h"
#include "bankui/QuestionCommands.h"
#include "bankui/QuestionExportFlow.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/Defaults.h"
#include "data/Lock.h"
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "data/ovDataset.h"
#include "model/Bank.h"
#include "model/DisplayQuestion.h"
#include "model/Item.h"
#include "model/Question.h"
#include "model/QuestionStore.h"
#include "model/QuestionStyleFactory.h"
#include "shell/MainFormIntf.h"
#include "shell/QtPrompts.h"
#include "shell/UIHelpers.h"
#include "util/SysUtils.h"

#include <QAction>

#include <functional>

namespace
{

// The category table is opened for the editor when it was closed, and closed again however the command ends.
class TCategoryTableOpen
{
public:
    // A null table counts as already open, so neither the constructor nor the destructor touches
    // it.
    explicit TCategoryTableOpen(TovDataset *table) : fTable(table), fWasOpen(!table || table->Active())
    {
        if (!fWasOpen)
            fTable->Open();
    }
    ~TCategoryTableOpen()
    {
        if (!fWasOpen)
            fTable->Close();
    }
    // A copy would close the table a second time, possibly while someone else is using it.
    TCategoryTableOpen(const TCategoryTableOpen &) = delete;
    TCategoryTableOpen &operator=(const TCategoryTableOpen &) = delete;

private:
    TovDataset *fTable;
    // The state found before Open. A second guard on the same table finds it active and leaves the
    // closing to the first.
    bool fWasOpen;
};

// Row 0 prints and row 1 previews; the column is the tag handed on as the language, so
// SheetItems[1][2] runs PreviewQuestion(2).
const char *const SheetItems[2][3] = {{"mnuPrintCandidate", "mnuPrintExaminer", "mnuPrintRolePlayer"},
                                      {"mnuPreviewCandidate", "mnuPreviewExaminer", "mnuPreviewRolePlayer"}};

} // namespace

void TQuestionViewPrint::Register()
{
    // A failure ends the command with its message; the view and the question stay as they were.
    const auto guarded = [this](bool print, int tag) {
        // Print and tag are captured by value because the command runs long after guarded has
        // returned.
        return [this, print, tag] {
            try {
                if (print)
                    PrintQuestion(tag);
                else
                    PreviewQuestion(tag);
            } catch (const std::exception &e) {
                // LoadCurrent sets its "Opening" text before it reads the row, so a throw from
                // there would leave that text standing.
                SetStatus(QString());
                ShowErrorDialog(
                    Label() + QStringLiteral(" ") + QString::number(fView.CurrentQuestion()) +
                        (print ? QStringLiteral(" could not be printed.") : QStringLiteral(" could not be previewed.")),
                    &e, 0);
            }
        };
    };
    fView.SetCommand(QStringLiteral("actPrintQuestion"), guarded(true, 0));
    fView.SetCommand(QStringLiteral("actPreviewQuestion"), guarded(false, 0));
    for (int tag = 0; tag < 3; ++tag) {
        fView.SetCommand(QString::fromLatin1(SheetItems[0][tag]), guarded(true, tag));
        fView.SetCommand(QString::fromLatin1(SheetItems[1][tag]), guarded(false, tag));
    }
    // The hint is set whether or not the window is available; an unavailable window gets an empty
    // function as its command.
    const auto offer = [this](const char *action, THigherWindow window, std::function<void()> command) {
        const QString name = QString::fromLatin1(action);
        fView.SetUnavailableHint(name, THigherWindows::UnavailableHint(window));
        fView.SetCommand(name, HigherWindows().Available(window) ? std::move(command) : nullptr);
    };
    offer("actExportQuestion", hwExport, [this] {
        // The locks go with the command; the message and a clear status bar are what is left of a failure.
        try {
            ExportQuestions();
        } catch (const std::exception &e) {
            SetStatus(QString());
            ShowErrorDialog(QStringLiteral("The export could not be completed."), &e, 0);
        }
    });
    offer("actImportQuestion", hwImport, [this] { ImportQuestions(); });
    offer("actSelectionWizard", hwSelection, [this] { HigherWindows().SelectionWizard(fView); });
}

QString TQuestionViewPrint::Label() const
{
    return Defaults->QuestionLabel.isEmpty() ? QStringLiteral("Question") : Defaults->QuestionLabel;
}

// Without a main form the text is dropped, so callers need no check of their own.
void TQuestionViewPrint::SetStatus(const QString &text) const
{
    if (MainFormIntf)
        MainFormIntf->SetStatus(text);
}

bool TQuestionViewPrint::LoadCurrent(TQuestion &question) const
{
    const int number = fView.CurrentQuestion();
    const QString name = QString::number(number);
    auto row = TQuestionCommands::QuestionRow(fView.CurrentBank()->FileName(), number);
    if (row->IsEmpty()) {
        SetStatus(QStringLiteral("Could not open ") + Label() + QLatin1Char(' ') + name);
        return false;
    }
    // On success this text is left standing; Print and PreviewQuestion clear it once they are
    // ready to go on.
    SetStatus(QStringLiteral("Opening ") + Label() + QLatin1Char(' ') + name + QStringLiteral(", Please Wait..."));
    question.LoadFromFile(row.get());
    // The row is released when this function returns, so the question is left without a table to
    // reach back to.
    question.SetTable(nullptr);
    return true;
}

// The editor works on the caller's question by reference. Both callers declare the question before
// the editor, so the editor is destroyed first.
void TQuestionViewPrint::PrepareEditor(TfrmQuestionEdit &editor, TQuestion &question, int language,
                                       TForcedOutput output, const QString &file) const
{
    editor.SetQuestionTable(fView.QuestionTable());
    editor.SetCategoryTable(fView.CategoryTable());
    editor.SetFromExam(fView.FromExam());
    editor.SetCurrentUser(fView.CurrentUser());
    editor.SetCurrentBank(fView.CurrentBank());
    editor.SetNewQuestion(false);
    editor.SetQuestion(&question);
    editor.SetReadOnly(true);
    // Output holds a single value, so at most one of these three flags is on, and foNone leaves
    // them all off.
    editor.SetForceRTF(output == foRichText);
    editor.SetForceVarel(output == foVarel);
    editor.SetForceExport(output == foCSV);
    editor.SetExportFile(file);
    question.SetCurrentItem(fView.CurrentItem());
    editor.SetExamQnNo(0);
    if (fView.FromExam()) {
        question.SetNumber(fView.CurrentExamQnNo());
        // The question takes the examination's number while the editor gets a count from 0: number
        // 5 gives SetNumber(5) and SetExamQnNo(4).
        editor.SetExamQnNo(fView.CurrentExamQnNo() - 1);
        if (ItemsChosenWithinQuestion(question.Style()))
            if (TBaseQuestion *text = question.Text(Defaults->Language))
                for (const QString &entry : fView.ItemList()) {
                    // The examination lists its items by number, from 1.
                    bool ok = false;
                    // An entry " 3 " gives index 2. Text that is no number fails ok, "0" gives -1,
                    // and a number past the last item fails the size test; such entries are
                    // skipped.
                    const int index = entry.trimmed().toInt(&ok) - 1;
                    if (ok && index >= 0 && index < int(text->Items().size()))
                        if (TCustomItem *item = text->GetItem(index))
                            item->SetExamStatus(estSelected);
                }
    }
    // Loading comes after the number and the selected items are settled, and the tab is changed on
    // the loaded form. Language 0 leaves the tab that LoadForm chose.
    editor.LoadForm();
    if (language != 0)
        editor.ChangeLanguageTab(language);
}

int TQuestionViewPrint::PrintQuestion(int language)
{
    return Print(language, foNone, QString());
}

int TQuestionViewPrint::ExportQuestion(TForcedOutput output, const QString &file)
{
    // Any output but foNone makes Print skip the lock, so the caller must already hold it for this
    // question.
    return Print(0, output, file);
}

// Returns 0 without printing when there is no table or bank, when the row is missing, or when the
// lock is refused. Locals are destroyed in reverse order: the editor first, then the lock, the
// question and the category guard.
int TQuestionViewPrint::Print(int language, TForcedOutput output, const QString &file)
{
    if (!fView.QuestionTable() || !fView.CurrentBank())
        return 0;
    TCategoryTableOpen categories(fView.CategoryTable());
    TQuestion question;
    if (!LoadCurrent(question))
        return 0;
    TUser *user = fView.CurrentUser();
    // Built after the load because it needs the question's LockObject. Building it does not take
    // the lock; Obtain does.
    TLock lock(MainConnection(), Label(), 0, user ? user->UserName() : QString(), question.LockObject(),
               QStringLiteral("qn"));
    // The export has locked its questions already.
    const bool needLock = output == foNone;
    if (needLock && !lock.Obtain()) {
        // Replaces the "Opening" text with the reason for the refusal.
        SetStatus(lock.Message());
        return 0;
    }
    // The lock goes with its object, however the print ends.
    SetStatus(QString());
    TfrmQuestionEdit editor(&fView);
    PrepareEditor(editor, question, language, output, file);
    return editor.Print();
}

// Takes no lock, unlike Print. The inner block destroys the editor and the question and restores
// the category table before the view is read again; an examination's view is not refreshed.
void TQuestionViewPrint::PreviewQuestion(int language)
{
    if (!fView.QuestionTable() || !fView.CurrentBank())
        return;
    {
        TCategoryTableOpen categories(fView.CategoryTable());
        TQuestion question;
        if (!LoadCurrent(question))
            return;
        SetStatus(QString());
        TfrmQuestionEdit editor(&fView);
        PrepareEditor(editor, question, language, foNone, QString());
        editor.actPreviewExecute();
    }
    if (!fView.FromExam())
        fView.RefreshData(nullptr);
}

void TQuestionViewPrint::ImportQuestions()
{
    if (!fView.QuestionTable() || !fView.CurrentBank())
        return;
    TfrmCategoryChild *pane = fView.CategoryPane();
    // Saved before the import window opens; a hidden pane is not saved, though it is still
    // reloaded after an import.
    if (pane && pane->isVisible())
        pane->SaveCategories();
    if (!HigherWindows().ImportQuestions(fView))
        return;
    // The list and the pane again; the import may have made categories, so the tree is read again and opened
    // out to the view's category, the rest as it was.
    fView.RefreshData(nullptr);
    if (pane)
        pane->ReloadExpanded(fView.CurrentCategory());
}

void TQuestionViewPrint::ExportQuestions()
{
    if (!HigherWindows().Available(hwExport))
        return;
    SetStatus(QString());
    const QString q = Label();
    TUser *user = fView.CurrentUser();
    TQuestionExportRequest request;
    request.Bank = fView.CurrentBank();
    request.SenderForm = &fView;
    TQuestionExportFlow flow;
    // The callbacks capture q by reference, which holds because the flow is run and dropped within
    // this function.
    flow.CheckingText = [&q](int, TDisplayQuestion &entry) {
        return QStringLiteral("Checking ") + q + QLatin1Char(' ') + entry.Name() + QStringLiteral(". Please Wait...");
    };
    flow.EditedText = QStringLiteral(", it is being edited by another user. ");
    flow.MixedText = QStringLiteral("OSCE style ") + q + QStringLiteral("s must be exported separately.");
    // The current versions read again whole, as stored now: the list holds only its columns. A question no longer
    // there stays as listed.
    flow.Load = [](const QList<TDisplayQuestion *> &held) {
        std::vector<TQuestion *> current;
        for (TDisplayQuestion *entry : held) {
            // The version is reset before LoadEach fills the same objects in place; the vector
            // merely borrows the pointers, as the base type LoadEach takes.
            entry->SetVersion(-1);
            current.push_back(entry);
        }
        TQuestionStore::LoadEach(current, llAll);
    };
    flow.Take = [](TDisplayQuestion &entry, TQuestionExportRequest &into) {
        const TQuestionStyle style = entry.Style();
        // Both Allow flags can go from true to false but not back, so one question whose style
        // lacks the trait rules the format out for the whole batch: true, then styles yes, no,
        // yes, ends false. OsceExam works the other way, and one station sets it.
        into.AllowQTI = into.AllowQTI && QuestionStyleTraits(style).QTI;
        into.AllowOSCE = into.AllowOSCE && QuestionStyleTraits(style).ClinicalExport;
        if (QuestionStyleTraits(style).Station)
            into.OsceExam = true;
    };
    // Writes one audit entry per exported question, such as "Question 12 exported from Bank
    // 'Algebra'" when the labels are Question and Bank.
    flow.Exported = [&q](const TQuestionExportOutcome &, TQuestionExportRequest &done) {
        for (TQuestion *question : done.QuestionList)
            Defaults->Audit(Format(QStringLiteral("%s %d exported from %s '%s'"),
                                   {q, question->Number(), Defaults->BankLabel, question->BankName()}),
                            question->BankName(), 0);
    };
    flow.Status = [this](const QString &text) { SetStatus(text); };
    TQtPrompts prompts(&fView);
    // A run that was neither stopped nor got as far as showing its window also refreshes the view.
    const TQuestionExportResult result = RunQuestionExport(fView.SelectedQuestions(), request, flow,
                                                           user ? user->UserName() : QString(), prompts, &fView);
    // The view is read again unless a refusal stopped the export or its window was cancelled.
    if (!result.Stopped && (!result.Shown || result.Exported))
        fView.RefreshData(nullptr);
    // After the refresh, whose count would cover it.
    if (result.Exported)
        SetStatus(QStringLiteral("Export Complete"));
}
