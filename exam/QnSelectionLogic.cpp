/*
 * Carries out the commands of a selection dialog on a question list that stays its caller's, so
 * reordering, adding and removing take effect in that list directly. Count() is the common gate:
 * it answers 0 for a missing list, and the enabling rules, printing and export start from it.
 * Printing and export first bring partly loaded entries up to full; placing and printing then mark
 * and score copies, while export may write a changed status back through the entries themselves.
 * Progress goes out through optional status callbacks, and results come back as return values or
 * outcome records.
 */
#include "exam/QnSelectionLogic.h"

#include "bankui/ExportStaging.h"
#include "bankui/HigherWindows.h"
#include "bankui/QuestionClipboard.h"
#include "bankui/QuestionCommands.h"
#include "bankui/QuestionExportFlow.h"
#include "bankui/QuestionPrint.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "document/OvRichEdit.h"
#include "document/QuestionStyleList.h"
#include "exam/ExamMessages.h"
#include "exam/ExamPrint.h"
#include "model/Bank.h"
#include "model/DisplayQuestion.h"
#include "model/Item.h"
#include "model/LoadLevels.h"
#include "model/QuestionStore.h"
#include "model/QuestionStyleFactory.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamItem.h"
#include "model/exam/ExamQn.h"
#include "model/exam/ExamStore.h"
#include "util/Article.h"
#include "util/DateTime.h"
#include "util/SysUtils.h"

#include <memory>
#include <vector>

namespace
{

// The callback may be left out: the public methods default it to an empty std::function, and
// calling an empty one would throw std::bad_function_call.
void Tell(const std::function<void(const QString &)> &status, const QString &text)
{
    if (status)
        status(text);
}

// The entries as whole questions: those the list holds less of are read in full, a statement per table for all
// of them, and their choice of items marked on what was read, as the read of one entry marks it.
void LoadFully(const QList<TDisplayQuestion *> &entries)
{
    // Null entries are passed over, and entries already at llAll are left out, so they are neither
    // read again nor have their items marked a second time.
    std::vector<TQuestion *> partial;
    for (TDisplayQuestion *entry : entries)
        if (entry && entry->LoadedLevel() < llAll)
            partial.push_back(entry);
    TQuestionStore::LoadEach(partial, llAll);
    for (TQuestion *entry : partial)
        entry->ApplySelectedItems(false);
}

// Collects pointers only. The entries stay with the list, so the result must not be used once one
// of them has been removed from it.
QList<TDisplayQuestion *> Entries(const TDisplayQuestionList &list)
{
    QList<TDisplayQuestion *> entries;
    for (int i = 0; i < list.Count(); ++i)
        entries << list.Items(i);
    return entries;
}

} // namespace

TQnSelectionLogic::TQnSelectionLogic(TDisplayQuestionList *questions) : fQuestions(questions)
{
    // Entries keep the order they are given; a sorted list would put them back by key.
    if (fQuestions)
        fQuestions->SetSorted(false);
}

int TQnSelectionLogic::Count() const
{
    return fQuestions ? fQuestions->Count() : 0;
}

// Row commands follow the focus, list commands the count. With three entries and focus 0, Down is
// on and Up is off; with focus 2 it is the other way round; with focus -1 View, Remove, Up and
// Down are off while Copy and Print stay on.
TQnSelectionActions TQnSelectionLogic::Actions(int focused, bool mayCreateExam, bool canAdd, bool exportAvailable) const
{
    const int count = Count();
    const bool row = focused >= 0 && focused < count;
    TQnSelectionActions a;
    a.View = a.Remove = row;
    a.Up = row && focused > 0;
    a.Down = row && focused < count - 1;
    a.Add = canAdd;
    a.Copy = count > 0;
    a.Print = count > 0;
    a.Export = count > 0 && exportAvailable;
    a.Save = count > 0 && mayCreateExam;
    return a;
}

// Swaps two entries rather than shifting the ones between. In a list of three, index 1 with delta
// 1 gives 2; index 2 with delta 1 has the target 3, so the list is left alone and the answer is
// -1.
int TQnSelectionLogic::Move(int index, int delta)
{
    const int target = index + delta;
    if (index < 0 || index >= Count() || target < 0 || target >= Count())
        return -1;
    fQuestions->Exchange(index, target);
    return target;
}

// An index outside the list does nothing, so the -1 of an unfocused list may be passed as it is.
void TQnSelectionLogic::Remove(int index)
{
    if (index >= 0 && index < Count())
        fQuestions->Delete(index);
}

int TQnSelectionLogic::AddFound(TDisplayQuestionList &found)
{
    found.FilterSelected(false);
    int added = 0;
    // Walks from the end because Detach(i) takes an entry out; the indices still to be visited
    // keep their meaning.
    for (int i = found.Count() - 1; i >= 0; --i) {
        // A question listed already is recognised by its key string and stays behind in the found
        // list.
        if (fQuestions->IndexOf(found.Strings(i)) >= 0)
            continue;
        found.Items(i); // made before it leaves its list
        std::unique_ptr<TDisplayQuestion> entry = found.Detach(i);
        if (!entry)
            continue;
        // In the order the selector found them, after the entries listed already.
        const QString key = TDisplayQuestionList::Index(entry->BankName(), entry->Number());
        // Count() and added grow together, so their difference stays at the length the list had
        // before. With two entries and A, B found, B goes in at 2, then A at 3 - 1 = 2, which
        // gives A before B. The release() hands the entry over to the list.
        fQuestions->InsertObject(Count() - added, key, entry.release());
        ++added;
    }
    return added;
}

// The clipboard gets objects of its own, so removing or changing an entry of this list later does
// not reach what was copied. Clearing and filling happen between BeginUpdate and EndUpdate, so an
// early return added between them would have to call EndUpdate too.
void TQnSelectionLogic::CopyToClipboard() const
{
    TDisplayQuestionList &clipboard = QuestionClipboard();
    clipboard.BeginUpdate();
    clipboard.Clear();
    for (int i = 0; i < Count(); ++i) {
        auto copy = std::make_unique<TDisplayQuestion>(&clipboard);
        copy->Assign(fQuestions->Items(i));
        clipboard.Add(std::move(copy));
    }
    clipboard.EndUpdate();
}

// Adds up what each entry counts for under the list's examination style; entries with capacities
// of 1, 1 and 5 give 7.
int TQnSelectionLogic::ProposedQuestionCount() const
{
    int count = 0;
    for (int i = 0; i < Count(); ++i)
        count += fQuestions->Items(i)->GetExamCapacity(fQuestions->ExamStyle());
    return count;
}

// Each entry is looked up in the examination, copied, completed, marked and saved at the next free
// position. The audit lines are only gathered meanwhile and written after the commit, so an
// exception before that point leaves no audit line for a question that was not stored.
int TQnSelectionLogic::PlaceInExam(TExam &exam, const TBank &bank, const std::function<void(const QString &)> &status)
{
    TDefaults &d = *Defaults;
    TExamStore store;
    QStringList lines;
    int placed = 0;
    {
        // Placed under the examination's lock after whatever it holds, in one transaction.
        TExamWrite write(store.Db(), exam.ExamNo());
        // Asked for once, under the lock; from here on the loop advances the position itself.
        int position = store.NextPosition(exam.ExamNo());
        auto rows = store.QuestionTable(exam.ExamNo());
        // The current versions the list holds in part are read in sets as the walk comes to them.
        TQuestionSets sets(llAll);
        // Only entries of the current version (-1) are gathered for reading in sets; any other
        // version is read singly further down.
        for (int i = 0; i < Count(); ++i)
            if (const TDisplayQuestion *entry = fQuestions->Items(i);
                entry->LoadedLevel() < llAll && entry->Version() == -1)
                sets.Add(bank.FileName(), entry->Number());
        for (int i = 0; i < Count(); ++i) {
            Tell(status, fQuestions->Progress(i, QStringLiteral("Saving")));
            TDisplayQuestion *entry = fQuestions->Items(i);
            TExamQn qn(rows.get());
            qn.SetExamNo(exam.ExamNo());
            qn.SetCurrentExam(&exam);
            // A skipped question uses up neither a position nor a count, so the questions that are
            // placed follow one another without a gap.
            if (qn.FindBankQn(bank.FileName(), entry->Number()))
                continue;
            // The reading and marking below work on this copy, so the list's entry keeps its load
            // level and its marks.
            TQuestion copy;
            copy.Assign(entry);
            if (copy.LoadedLevel() < llAll &&
                !(entry->Version() == -1 && sets.Load(copy, bank.FileName(), entry->Number(), llAll)))
                copy.PartialLoadFromDatabase(bank.FileName(), entry->Number(), llAll, entry->Version());
            // Has to follow the loading, since the marks are put on the items that were read.
            copy.ApplySelectedItems(false);
            qn.AssignBankQn(position, bank.FileName(), &copy);
            qn.SetVersion(-1);
            rows->Append();
            qn.SaveToFile();
            // A question whose items count as examination questions takes one position per item:
            // four items at position 10 make the next position 14, a plain question makes it 11.
            // The max keeps the position moving when there are no items, as two questions would
            // otherwise share it.
            position += QuestionStyleTraits(copy.Style()).ItemsAreExamQuestions ? std::max(1, qn.ExamItemCount()) : 1;
            ++placed;
            lines << Format(QStringLiteral("Added %s %d from %s '%s' to %s %d version %d (using selector)"),
                            {d.QuestionLabel, entry->Number(), d.BankLabel, bank.Name(), d.ExamLabel, exam.ExamNo(),
                             qn.Version() + 2});
        }
        write.Commit();
    }
    for (const QString &line : lines)
        d.Audit(line, bank.Name(), exam.ExamNo());
    return placed;
}

// Done stays false on each early return, and the caller tells success by it: an empty list, no CSV
// file written, or a rich text file that could not be saved.
TPrintOutcome TQnSelectionLogic::Print(TBank *bank, const TReportOptions &chosen,
                                       const std::function<void(const QString &)> &status)
{
    TPrintOutcome outcome;
    if (Count() == 0)
        return outcome;
    auto report = std::make_unique<TOvRichEdit>(nullptr);
    report->setVisible(false);
    TQuestionStyleList lists;
    TReportOptions options = chosen;
    // The page rectangle is taken from the hidden report before any content is added, and the same
    // rectangle is set again for each new page.
    options.PrinterRect = report->PageRect();
    const TOvOutputDevice device = options.OutputDevice;
    outcome.Device = device;
    const bool csv = device == sodExcel;
    const QString verb = device == sodPreview   ? QStringLiteral("Preparing")
                         : device == sodPrinter ? QStringLiteral("Printing")
                         : device == sodFile    ? QStringLiteral("Writing")
                                                : QStringLiteral("Exporting");
    {
        // The wait cursor is the window's.
        LoadFully(Entries(*fQuestions));
        for (int i = 0; i < Count(); ++i) {
            TDisplayQuestion *entry = fQuestions->Items(i);
            Tell(status, fQuestions->Progress(i, verb));
            // The report is made from a copy, so the bank's default scores never reach the list's question.
            TQuestion copy;
            copy.Assign(entry);
            const TQuestionStyle style = copy.Style();
            TBaseQuestion *text = copy.Text(Defaults->Language);
            if (bank && text)
                for (int t = 0; t < int(copy.Texts().size()); ++t)
                    if (TBaseQuestion *each = copy.Text(t))
                        each->GetDefaultScores(*bank);
            // The options object lives through the whole loop, so the number is put back to 0 for
            // each question of this kind instead of carrying over.
            if (QuestionStyleTraits(style).ItemsAreExamQuestions)
                options.EMQnNumber = 0;
            if (bank) {
                options.QnNumbering = bank->QnNumbering();
                options.QnSeparator = bank->QnSeparator();
            }
            options.BankNo = copy.Number();
            // Both conditions are needed: the style must let items be chosen, and at least one
            // item must be selected. With none selected the print is not limited to a choice.
            options.ItemsSelected =
                QuestionStyleTraits(style).ItemsChosenPerExam && TQuestionPrint::AnyItemSelected(text);
            // For CSV the questions are gathered in lists by style, and the files are written
            // after the loop; for the other devices the text goes into the one report.
            if (csv) {
                copy.ExportToFile(*report, lists, options);
            } else {
                copy.PrintToFile(*report, options);
                // A page break goes between questions, not after the last: with three entries it
                // follows the first and the second.
                if (options.ExamQnNewPage && i + 1 < Count()) {
                    report->AddLine(QStringLiteral("<<New Page>>"));
                    report->SetPageRect(options.PrinterRect);
                    report->SetPageNumber(report->PageNumber() + 1);
                }
            }
        }
    }
    Tell(status, QString());
    if (csv) {
        const QStringList written =
            WriteStyleFiles(lists, options.FileName, QStringLiteral("Cannot create file "), outcome);
        if (written.isEmpty())
            return outcome;
        QString list;
        for (const QString &file : written)
            list += file + QStringLiteral("\r\n");
        outcome.Written = written;
        outcome.Completed = QStringLiteral("Export Complete.\r\n") + list;
        outcome.Done = true;
        return outcome;
    }
    const TRect margins = ReportPageMargins(options);
    report->SetShowPage(PaperWidths[options.PaperSize], PaperHeights[options.PaperSize], margins);
    // Preview and printer are left to the caller, who receives the report itself in the outcome.
    // Only the file case is finished here, and a failed save returns its note with Done still
    // false.
    if (device == sodPreview || device == sodPrinter) {
        outcome.Report = std::move(report);
    } else if (device == sodFile) {
        TPromptNote failure;
        if (!report->SaveWithMargins(options.FileName, false, &failure)) {
            outcome.Notes.push_back(failure);
            return outcome;
        }
        outcome.Written << options.FileName;
        outcome.OfferToOpen = options.FileName;
    }
    outcome.Done = true;
    return outcome;
}

// Sets up the request and the callbacks, then leaves the locking, the prompts and the dialog to
// RunQuestionExport. The callbacks capture locals and parameters by reference, so the flow must
// not outlive this call.
bool TQnSelectionLogic::Export(IPrompts &prompts, QWidget *owner, TBank *bank, TUser *user,
                               const std::function<void(const QString &)> &status,
                               const std::function<TWorkOutcome(TForcedOutput, const QString &)> &print)
{
    if (Count() == 0 || !HigherWindows().Available(hwExport))
        return false;
    const QString q = QuestionLabelText();
    TQuestionExportRequest request;
    request.Bank = bank;
    request.FromExam = false;
    request.AllowQTI = true;
    request.Print = print;
    // The print writes one CSV file per style, so a selection of several styles goes to CSV; QTI is greyed with
    // the question that has no form in it.
    request.CsvOfSeveral = true;
    TQuestionExportFlow flow;
    flow.CheckingText = [this](int index, TDisplayQuestion &) {
        return fQuestions->Progress(index, QStringLiteral("Locking"));
    };
    flow.EditedText = QStringLiteral(", it is being edited by another user.");
    flow.ContinueKind = TPromptKind::Confirmation;
    flow.MixedText =
        QStringLiteral("Cannot export ") + q + QStringLiteral("s.\nThey must all be of a multiple-choice type.");
    flow.OpenMixed = true;
    // QTI stays allowed only while each question taken so far has a form in it. The reason is set
    // before AllowQTI is lowered, so it names the first question that rules QTI out and later ones
    // do not replace it.
    flow.Take = [q](TDisplayQuestion &entry, TQuestionExportRequest &into) {
        if (into.AllowQTI && !QuestionStyleTraits(entry.Style()).QTI)
            into.NoQTIReason = Format(
                QStringLiteral("%s is %s %s, which QTI has no form for."),
                {q + QLatin1Char(' ') + entry.Name(), WithIndefiniteArticle(QuestionStyleNames[entry.Style()]), q});
        into.AllowQTI = into.AllowQTI && QuestionStyleTraits(entry.Style()).QTI;
    };
    flow.Load = [](const QList<TDisplayQuestion *> &held) { LoadFully(held); };
    // Entries are marked only when a QTI package was written with the lock choice on; other
    // exports just report completion.
    flow.Exported = [&](const TQuestionExportOutcome &outcome, TQuestionExportRequest &done) {
        if (outcome.QTIPackage && outcome.LockQuestions)
            MarkLockedForExport(done.QuestionList, user);
        Tell(status, QStringLiteral("Export Complete"));
    };
    flow.Status = status;
    QList<TDisplayQuestion *> entries;
    for (int i = 0; i < Count(); ++i)
        entries << fQuestions->Items(i);
    return RunQuestionExport(entries, request, flow, user ? user->UserName() : QString(), prompts, owner).Exported;
}

// Each question has a transaction of its own, so those already committed stay marked if a later
// one fails. Questions already exported, or without a row in the bank, are passed over.
void TQnSelectionLogic::MarkLockedForExport(const std::vector<TQuestion *> &questions, TUser *user)
{
    const QString q = QuestionLabelText();
    for (TQuestion *question : questions) {
        if (question->ExportStatus() == xstExported)
            continue;
        auto row = TQuestionCommands::QuestionRow(question->BankName(), question->Number());
        if (row->IsEmpty())
            continue;
        question->SetExportStatus(xstExported);
        question->SetChanger(user ? user->Description() : QString());
        question->SetChangedDate(Date());
        question->AddChange(user ? user->UserName() : QString(), q + QStringLiteral(" locked for export."));
        TTransaction transaction(MainConnection());
        row->Edit();
        question->PartialSaveToFile(row.get(), question->BankName(), 1);
        // The row belongs to this pass of the loop, so the question must let go of it before it is
        // destroyed.
        question->SetTable(nullptr);
        transaction.Commit();
    }
}
