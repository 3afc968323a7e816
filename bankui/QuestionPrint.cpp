/*
 * Prints, previews or exports one question, and on request those linked to it. Print shows the
 * options dialog, renders a prepared copy into a hidden report control or, for CSV, into style
 * lists, and passes the result to Deliver, which chooses the output by device. PreviewQuestion
 * shows no dialog and goes straight to an A4 preview. Both work on a copy, so scores and item
 * choices made for the report do not reach the question being edited. Both also swap the
 * program-wide language, which the texts are then looked up by.
 */
#include "bankui/QuestionPrint.h"

#include "bankui/ExportStaging.h"
#include "data/Defaults.h"
#include "document/HTMLImage.h"
#include "document/OvRichEdit.h"
#include "document/PrintOptions.h"
#include "document/QuestionStyleList.h"
#include "model/Bank.h"
#include "model/EMQuestion.h"
#include "model/Item.h"
#include "model/Question.h"
#include "model/QuestionStore.h"
#include "model/QuestionStyleFactory.h"
#include "shell/DialogService.h"
#include "shell/MainFormIntf.h"
#include "shell/PleaseWait.h"
#include "shell/UIHelpers.h"
#include "util/CsvFile.h"
#include "util/Exceptions.h"
#include "util/OvPathFunctions.h"
#include "util/SysUtils.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace
{

// The settings' language is the one the model and the reports pick texts by; it is the editor's for the length
// of a print and comes back however the print ends.
class TLanguageSwap
{
public:
    explicit TLanguageSwap(int language) : fSaved(Defaults->Language) { Defaults->Language = language; }
    ~TLanguageSwap() { Defaults->Language = fSaved; }
    // A copied swap would set the language a second time when its own scope ends.
    TLanguageSwap(const TLanguageSwap &) = delete;
    TLanguageSwap &operator=(const TLanguageSwap &) = delete;

private:
    int fSaved;
};

void ClearStatus()
{
    if (MainFormIntf)
        MainFormIntf->SetStatus(QString());
}

void ErrorBox(const QString &text)
{
    TMessageRequest request;
    request.Text = text;
    request.Type = mtError;
    request.Buttons = mbOK;
    DialogService().MessageDlg(request);
}

// The devices that take a paged report; HTML export and CSV are handled apart from them.
bool PrintKind(TOvOutputDevice device)
{
    return device == sodPreview || device == sodPrinter || device == sodFile;
}

// The report control of a print: invisible, and as good as unlimited.
std::unique_ptr<TOvRichEdit> NewReport(QWidget *owner)
{
    // The control may have a Qt owner as well as the pointer. Deleting it through the pointer
    // removes it from its owner, so it is not deleted twice.
    auto report = std::make_unique<TOvRichEdit>(owner);
    report->setVisible(false);
    return report;
}

} // namespace

bool TQuestionPrint::AnyItemSelected(const TBaseQuestion *text)
{
    if (!text)
        return false;
    for (int i = 0; i < int(text->Items().size()); ++i)
        if (const TCustomItem *item = text->GetItem(i); item && item->ExamStatus() == estSelected)
            return true;
    return false;
}

// Gives every language text of the copy the bank's default scores. Without a bank the scores stay
// as they were copied.
void TQuestionPrint::PrepareCopy(TQuestion &copy) const
{
    copy.Assign(fSource.Question);
    if (fSource.Bank)
        for (int i = 0; i < int(copy.Texts().size()); ++i)
            if (TBaseQuestion *text = copy.Text(i))
                text->GetDefaultScores(*fSource.Bank);
}

// Returns the dialog's result, or mrCancel when the linked questions were cancelled. An mrOK does
// not tell that a file was written, because Deliver shows its errors itself and returns nothing.
int TQuestionPrint::Print()
{
    TQuestion &question = *fSource.Question;
    TQuestion copy;
    PrepareCopy(copy);

    TfrmPrintOptions dialog(fSource.Owner);
    const QString bankFile = fSource.Bank ? fSource.Bank->FileName() : question.BankName();
    // Bank file name and question number run together: question 12 of Heart gives Heart12.
    dialog.SetExamName(bankFile + QString::number(question.Number()));
    dialog.SetExamPrint(fSource.FromExam);
    dialog.SetAllowHTML(true);
    dialog.SetRawHTML(true);
    dialog.SetForceRTF(fSource.ForceRTF);
    dialog.SetForceVarel(fSource.ForceVarel);
    dialog.SetForceExport(fSource.ForceExport);
    dialog.SetExportFile(fSource.ExportFile);
    dialog.SetStyle(question.Style());
    dialog.SetQnNumbering(nsNone);
    dialog.SetQnSeparator(QString());
    dialog.SetBankName(fSource.Bank ? fSource.Bank->Name() : QString());
    dialog.SetBankNo(question.Number());
    dialog.SetSequentialItems(false);
    dialog.SetLanguage(fSource.Language);
    dialog.SetMultipleQuestions(false);
    const int result = DialogService().ExecDialog(dialog);
    if (result != mrOK)
        return result;

    // Swapped only once the dialog has been accepted; the dialog was told its language directly.
    // From here the copy's texts and the delivery use the same language.
    TLanguageSwap language(fSource.Language);
    auto report = NewReport(fSource.Owner);
    TQuestionStyleList lists;
    bool cancelled = false;
    {
        // The wait cursor lasts for this block only, so it is gone before Deliver opens a preview
        // or a message.
        TWaitCursor wait;
        dialog.SetPrinterRect(report->PageRect());
        // The dialog was shown without numbering or separator; the bank's own are filled in now,
        // before the options are taken for the report.
        if (QuestionStyleTraits(question.Style()).ItemsAreExamQuestions && fSource.Bank) {
            dialog.SetQnNumbering(fSource.Bank->QnNumbering());
            dialog.SetExamQnNumber(fSource.ExamQnNo);
        }
        if (fSource.Bank)
            dialog.SetQnSeparator(fSource.Bank->QnSeparator());
        dialog.SetItemsSelected(false);
        // Looks at the text in the language just swapped in. With no item selected for the
        // examination the flag stays false.
        if (fSource.FromExam && QuestionStyleTraits(dialog.Style()).ItemsChosenPerExam)
            dialog.SetItemsSelected(AnyItemSelected(copy.Text(Defaults->Language)));
        const TReportOptions &options = dialog.ReportOptions();
        // For CSV the content goes into the style lists and for the other devices into the report;
        // Deliver later reads the matching one.
        if (options.OutputDevice == sodExcel)
            copy.ExportToFile(*report, lists, options);
        else
            copy.PrintToFile(*report, options);
        if (dialog.LinkedQuestions() && copy.Linked().Count() > 0) {
            // A question can have a hundred linked ones: their report shows how far it has come and can be
            // cancelled, which leaves no output at all (a file that was there stays as it was).
            TfrmPleaseWait progress(fSource.Owner);
            progress.SetMaxValue(copy.Linked().Count());
            progress.SetShowCancel(true);
            progress.Show();
            const QString label = Defaults->QuestionLabel;
            cancelled = !PrintLinkedQuestions(
                copy, *report, options, options.OutputDevice == sodExcel ? &lists : nullptr,
                [&](int index, int count, int number) {
                    // Called before the question at that index is printed, so the share counts the
                    // finished ones: at the third of four, index 2, it shows 50.0%.
                    progress.SetValue(index);
                    progress.SetText(Format(QStringLiteral("Printing %s %d (%.1f%%). Please Wait..."),
                                            {label, number, index * 100.0 / count}));
                    return !progress.Cancelled();
                });
            progress.hide();
        }
    }
    // Returning before Deliver is what keeps a cancelled report from producing output, although
    // part of it has already been rendered.
    if (cancelled) {
        ClearStatus();
        return mrCancel;
    }
    Deliver(*report, dialog.ReportOptions(), lists);
    return result;
}

// Returns false only when the progress callback asks to stop. A device that takes no linked
// questions gives true, as does an empty list.
bool TQuestionPrint::PrintLinkedQuestions(const TQuestion &question, TOvRichEdit &report, const TReportOptions &options,
                                          TQuestionStyleList *lists, const TLinkedProgress &progress)
{
    // HTML takes only the question itself: the page is one question's, as its picture names are.
    if (!PrintKind(options.OutputDevice) && !(options.OutputDevice == sodExcel && lists))
        return true;
    // The list is only read; the cast is needed because Linked cannot be called on a const
    // question.
    const TStringList linked = const_cast<TQuestion &>(question).Linked();
    // Every linked question is of the question's bank: its row is read once for all their scores.
    TReportOptions ofBank = options;
    // The row is put into a local copy of the options, so the caller's stay unchanged. It is read
    // only when the options do not already bring one and there is something to print.
    if (!SharedBankRow(ofBank, question) && linked.Count() > 0)
        ofBank.BankRow = ReadSharedBankRow(question.BankName());
    // The linked questions are read in blocks, a statement per table for each block, and only a block's are held
    // at a time however long the report.
    constexpr int block = 50;
    std::map<int, std::unique_ptr<TQuestion>> read;
    for (int i = 0; i < linked.Count(); ++i) {
        const int number = StrToInt(linked[i]);
        if (progress && !progress(i, linked.Count(), number))
            return false;
        // With 120 links this loads at 0, 50 and 100, the last block holding 20. Clearing first
        // frees the questions of the block before.
        if (i % block == 0) {
            read.clear();
            std::vector<TQuestion *> each;
            for (int k = i; k < std::min(i + block, int(linked.Count())); ++k) {
                // The lookup creates an empty place for a new number. A number linked twice within
                // the block finds its place filled, so it is loaded once but still printed at each
                // of its positions.
                auto &other = read[StrToInt(linked[k])];
                if (other)
                    continue;
                other = std::make_unique<TQuestion>(question.BankName(), question.Version(), StrToInt(linked[k]));
                each.push_back(other.get());
            }
            TQuestionStore::LoadEach(each, llAll);
        }
        // A link to a question that is no longer in the bank has nothing to print.
        TQuestion &other = *read.at(number);
        if (!other.IsLoaded())
            continue;
        if (PrintKind(options.OutputDevice)) {
            // The question itself is already in the report, so the break goes before each linked
            // one, the first included.
            if (options.ExamQnNewPage) {
                report.AddLine(QStringLiteral("<<New Page>>"));
                report.SetPageRect(options.PrinterRect);
                report.SetPageNumber(report.PageNumber() + 1);
            }
            other.PrintToFile(report, ofBank);
        } else {
            // The lists cannot be null here: the test at the top lets CSV through only with them.
            other.ExportToFile(report, *lists, ofBank);
        }
    }
    return true;
}

void TQuestionPrint::Deliver(TOvRichEdit &report, const TReportOptions &options, TQuestionStyleList &lists)
{
    switch (options.OutputDevice) {
    case sodPreview:
    case sodPrinter:
    case sodFile: {
        // Paper size and margins are set on the report before any of the three outputs, since
        // preview, printer and file share this page layout.
        const TRect margins = ReportPageMargins(options);
        report.SetShowPage(PaperWidths[options.PaperSize], PaperHeights[options.PaperSize], margins);
        if (options.OutputDevice == sodPreview)
            report.ShowPrintPreview();
        else if (options.OutputDevice == sodPrinter)
            report.ShowPrint();
        else
            SaveRtf(report, options);
        ClearStatus();
        break;
    }
    case sodExport:
        SaveHtml(report, options);
        break;
    case sodExcel:
        SaveCsv(lists, options);
        break;
    default:
        break;
    }
}

void TQuestionPrint::SaveRtf(TOvRichEdit &report, const TReportOptions &options)
{
    // One file, replaced whole once it is written, so it needs no staging folder.
    TPromptNote failure;
    if (report.SaveWithMargins(options.FileName, false, &failure))
        ConfirmExport({options.FileName});
    else
        ShowErrorDialog(failure.Text, failure.Detail, 0);
}

// Page and pictures are built in a staging folder and moved to the target together by the commit.
// A failure at any step ends in one error box, with the detail when there is one.
void TQuestionPrint::SaveHtml(TOvRichEdit &report, const TReportOptions &options)
{
    const QFileInfo target(options.FileName);
    TExportStaging staging(target.absolutePath());
    bool ok = staging.IsValid();
    QString error;
    // Only the last extension is dropped for the picture names: heart.v2.html gives heart.v2. The
    // picture folder is made before the save that fills it.
    if (ok) {
        // The pictures go beside the page, named after it; both are built in the staging folder.
        THTMLImageList images(staging.Path(QString()), Defaults->ExportImageStyle, target.completeBaseName());
        QDir().mkpath(images.Dir());
        ok = report.SaveToHTML(staging.Path(target.fileName()), &images, &error);
    }
    QStringList moved;
    // The commit is tried only when the page was built, so a failed build moves nothing.
    if (!ok || !staging.Commit(moved, error)) {
        ErrorBox(QStringLiteral("Cannot create file: ") + options.FileName +
                 (error.isEmpty() ? QString() : QStringLiteral("\r\n") + error));
        return;
    }
    ConfirmExport({options.FileName});
}

void TQuestionPrint::SaveCsv(const TQuestionStyleList &lists, const TReportOptions &options)
{
    // Several files can come out of one export. Some may fail while others are written, so error
    // messages and the confirmation can both appear.
    TWorkOutcome outcome;
    const QStringList written =
        WriteStyleFiles(lists, options.FileName, QStringLiteral("Error creating file: "), outcome);
    for (const TPromptNote &note : outcome.Notes)
        ShowErrorDialog(note.Text, note.Detail, 0);
    if (!written.isEmpty())
        ConfirmExport(written);
}

// Needs at least one file. All are listed, but a yes opens only the first.
void TQuestionPrint::ConfirmExport(const QStringList &files)
{
    QString list;
    for (const QString &file : files)
        list += file + QStringLiteral("\r\n");
    // A single name is shown without the line break that the loop adds.
    if (files.size() == 1)
        list = files.first();
    TMessageRequest request;
    request.Text =
        Format(QStringLiteral("Export complete.\r\n\r\n%s\r\n\r\nWould you like to open this document?"), {list});
    request.Type = mtConfirmation;
    request.Buttons = TMsgDlgButtons(mbYes) | mbNo;
    if (DialogService().MessageDlg(request) == mrYes)
        ShellExecuteAndWait(QStringLiteral("open"), files.first(), QString(), QString(), false, 1);
}

void TQuestionPrint::PreviewQuestion()
{
    TQuestion copy;
    copy.Assign(fSource.Question);
    // Held by a pointer so that the wait cursor can be ended before the preview opens instead of
    // at the end of the method.
    auto wait = std::make_unique<TWaitCursor>();
    TReportOptions options;
    {
        // The dialog is never shown; it only loads the stored preview options. They are copied out
        // before it is destroyed.
        TfrmPrintOptions dialog(fSource.Owner);
        dialog.SetExamPrint(fSource.FromExam);
        dialog.LoadOptions(sodPreview);
        options = dialog.ReportOptions();
    }
    // Set after loading, so device and paper size are fixed whatever was stored.
    options.OutputDevice = sodPreview;
    options.PaperSize = opsA4;
    auto report = NewReport(nullptr);
    options.PrinterRect = report->PageRect();
    // The language goes into both the settings and the options. The text lookup below reads the
    // settings, so the swap must come first.
    TLanguageSwap language(fSource.Language);
    options.Language = fSource.Language;
    TBaseQuestion *text = copy.Text(Defaults->Language);
    const TQuestionStyle style = copy.Style();
    if (QuestionStyleTraits(style).ItemsAreExamQuestions && fSource.Bank) {
        options.EMQnNumber = fSource.ExamQnNo;
        options.QnNumbering = fSource.Bank->QnNumbering();
        // Only an extended matching text takes the numbering; the empty generic case accepts the
        // other styles.
        if (text)
            VisitStyle(*text, TStyleCases{[&](TEMQuestion &em) { em.SetQnNumbering(fSource.Bank->QnNumbering()); },
                                          [](auto &) {}});
    }
    // A question not filtered for an examination previews all its items.
    if (QuestionStyleTraits(style).ItemsChosenPerExam && text && !AnyItemSelected(text))
        for (int i = 0; i < int(text->Items().size()); ++i)
            if (TCustomItem *item = text->GetItem(i))
                item->SetExamStatus(estSelected);
    if (fSource.Bank)
        options.QnSeparator = fSource.Bank->QnSeparator();
    // Printed only after the numbering, item choice and separator are in place, because the report
    // is rendered at once.
    copy.PrintToFile(*report, options);
    // No progress callback is passed, so this run cannot be cancelled and its result needs no
    // check.
    if (options.LinkedQns)
        PrintLinkedQuestions(copy, *report, options, nullptr);
    const TRect margins = ReportPageMargins(options);
    report->SetShowPage(PaperWidths[opsA4], PaperHeights[opsA4], margins);
    wait.reset();
    report->ShowPrintPreview();
}
