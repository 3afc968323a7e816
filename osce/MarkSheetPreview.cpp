/*
 * Lays out a station's mark sheet on preview pages, lets the user edit it there and puts the
 * edited texts back into the station. Prepare builds the preview, the text edit and the layout
 * engine, then runs the first layout; Execute shows the result and copies the texts back. The
 * engine works through pointers into the current station and into fTexts, so SetSheetStation must
 * run before each sheet is printed, and the edited station must be the last one set. Printing
 * repeats the layout on the printer and then on the preview.
 */
#include "osce/MarkSheetPreview.h"

#include "data/Defaults.h"
#include "document/OvRichEdit.h"
#include "model/Bank.h"
#include "model/OSCEStation.h"
#include "model/Question.h"
#include "osce/OSCEStnPrint.h"
#include "osce/PrintPreview.h"
#include "shell/DialogService.h"
#include "util/ScopeGuard.h"
#include "util/SysUtils.h"

#include <QApplication>
#include <QScopeGuard>

namespace
{

} // namespace

TMarkSheetPreview::TMarkSheetPreview(TMarkSheetRequest request) : fRequest(request) {}

// Defined here, where the types behind the unique_ptr members are complete; the header only
// declares them.
TMarkSheetPreview::~TMarkSheetPreview() = default;

void TMarkSheetPreview::SetSheetStation(TQuestion &question)
{
    TOSCEStation *candidate = StationSheet(question, 0);
    TOSCEStation *sheet = StationSheet(question, fRequest.Language);
    // A station without a sheet of its own for the requested person shows the candidate's instead.
    if (!sheet)
        sheet = candidate;
    if (!candidate || !sheet)
        throw Exception(QStringLiteral("The question %1 is not a station.").arg(question.Number()));
    // The engine gets the addresses of these three members, so each call replaces the texts of the
    // station set before.
    fTexts = {sheet->Text(), sheet->Feedback(), sheet->NegFeedback()};
    TfrmOSCEStnPrint &e = *fEngine;
    e.StationDetail = candidate->StationDetail();
    e.StationItems = &sheet->Items();
    e.StationSpecials = &sheet->Specials();
    e.StationText = &fTexts.Text;
    e.StationPosFeedback = &fTexts.PosFeedback;
    e.StationNegFeedback = &fTexts.NegFeedback;
    e.ItemNumbering = sheet->ItemNumbering();
    e.ItemSeparator = sheet->ItemSeparator();
}

void TMarkSheetPreview::LayoutLinkedStations()
{
    TQuestion &edited = *fRequest.Question;
    const TStringList linked = edited.Linked();
    for (int i = 0; i < linked.Count(); ++i) {
        auto other = std::make_unique<TQuestion>();
        other->SetBankName(edited.BankName());
        other->SetVersion(-1);
        other->SetNumber(StrToInt(linked[i]));
        // A link to a question no longer in the bank, or to one that is no station, has no sheet.
        if (!other->PartialLoadFromDatabase(llAll) || !StationSheet(*other, 0))
            continue;
        fEngine->NewPage();
        SetSheetStation(*other);
        fEngine->PrintToCanvas();
        // Kept alive for the engine's pointers into its sheet, and for Layout, which prints it
        // again without another load.
        fLinked.push_back(std::move(other));
    }
    // Execute writes fTexts back into the edited station, so the texts of the last linked one must
    // not remain there.
    SetSheetStation(edited);
}

// Points the engine at the given canvas and edit and leaves it so; PrintSheets therefore has to
// run it once more for the preview.
void TMarkSheetPreview::Layout(TPaintTarget &canvas, TOvRichEdit &report)
{
    TfrmOSCEStnPrint &e = *fEngine;
    e.SetRichEdit(&report);
    e.SetCanvas(&canvas);
    SetSheetStation(*fRequest.Question);
    e.PrintToCanvas();
    for (const std::unique_ptr<TQuestion> &other : fLinked) {
        e.NewPage();
        SetSheetStation(*other);
        e.PrintToCanvas();
    }
    SetSheetStation(*fRequest.Question);
}

bool TMarkSheetPreview::PrintSheets(TPaintTarget &printer)
{
    // The layout stamps the station's items with their pages and areas, which must be the shown pages' again
    // afterwards, whatever happens to the print.
    const int page = fPreview->CurrentPage();
    // Declared before the printing edit, so it runs after that edit is destroyed and gives the
    // engine fReport again. It also runs when the printer does not start or the layout throws.
    const auto backToPreview = qScopeGuard([&] {
        fPreview->Clear();
        if (!fPreview->Canvas().Active())
            fPreview->Canvas().Begin();
        // The areas on the sheet are measured at the canvas resolution, so the edit must have the
        // preview's again before the layout.
        fReport->SetPixelsPerInch(fPreview->Canvas().LogX(), fPreview->Canvas().LogY());
        Layout(fPreview->Canvas(), *fReport);
        fPreview->StoreLastPage();
        // The new layout ends on its last page; this brings back the page the user was looking at.
        fPreview->SetCurrentPage(page);
    });
    TOvRichEdit report;
    report.SetFirstPage(1);
    report.SetLastPage(9999);
    report.SetPageNumber(1);
    if (!printer.Active() && !printer.Begin())
        return false;
    report.SetNewPageProcedure([&printer] { printer.NewPage(); });
    Layout(printer, report);
    return true;
}

void TMarkSheetPreview::Prepare()
{
    fPreview = std::make_unique<TfrmPrintPreview>(fRequest.Owner);
    fPreview->SetPaperSize(opsA4);
    fPreview->SetShowButtonText(Defaults->ShowButtonText);
    fReport = std::make_unique<TOvRichEdit>();
    fReport->SetFirstPage(1);
    fReport->SetLastPage(9999);
    fReport->SetPageNumber(1);
    fReport->SetPreviewMargins(Defaults->PageMargin);
    fEngine = std::make_unique<TfrmOSCEStnPrint>();
    TfrmOSCEStnPrint &e = *fEngine;
    // The handlers hold a reference to the engine, so the preview must receive no mouse events
    // once fEngine is gone.
    fPreview->SetMouseClickEvent(
        [&e](Qt::MouseButton b, Qt::KeyboardModifiers s, QPoint p) { e.PreviewMouseDown(b, s, p); });
    fPreview->MouseMoveEvent = [&e](Qt::KeyboardModifiers s, QPoint p) { e.DisplayArea(s, p); };
    fPreview->SetOsceStationInfoVisible(true);
    e.SetPreview(fPreview.get());

    // In the order the layout expects them: the built-in definitions are made before the station is set, so
    // they have no special areas.
    const int person = fRequest.Language;
    // The requested language doubles as the person: 1 is the examiner, 2 the role player and any
    // other number the candidate.
    e.Person = person == 1 ? ptExaminer : person == 2 ? ptRolePlayer : ptCandidate;
    e.KeepTogether = false;
    e.Locked = fRequest.ReadOnly;
    e.Extended = false;
    e.StationLabel = Defaults->StationLabel;
    e.SetQuestionLabel(Defaults->QuestLabel);
    e.SetItemLabel(Defaults->ItemLabel);
    // An empty setting leaves the engine's own label in place, as it does for the negative
    // feedback below.
    if (!Defaults->PosFeedbackLabel.isEmpty())
        e.SetPosFeedbackLabel(Defaults->PosFeedbackLabel);
    if (!Defaults->NegFeedbacklabel.isEmpty())
        e.SetNegFeedbackLabel(Defaults->NegFeedbacklabel);
    // Without a bank the engine keeps its own defaults for borders and scores.
    if (TBank *bank = fRequest.Bank) {
        e.DefaultHeaderBorder = bank->HeaderBorder();
        e.DefaultQuestionBorder = bank->QuestionBorder();
        e.DefaultBorderLine = bank->RespBorderLine();
        e.DefaultBorderLineWidth = bank->RespBorderWidth();
        e.DefaultResponseBorderStyle = bank->ResponseBorder();
        e.DefaultQnPassMark = bank->VoidScore();
        e.DefaultQnWeightedScore = bank->CorrectScore();
        e.DefaultQnMaxScore = bank->IncorrectScore();
    }
    e.TopOffset = Defaults->PreviewTopMargin;
    e.SetSheetDef(nullptr);
    e.SetClientDef(nullptr);
    e.DefaultFont = Defaults->Font;
    e.ReadAreaFont = Defaults->ItemFont;
    e.SetRichEdit(fReport.get());
    e.SetCanvas(&fPreview->Canvas());
    fReport->SetNewPageProcedure([this] { fPreview->NewPage(); });

    SetSheetStation(*fRequest.Question);
    fEngine->PrintToCanvas();
    // With the setting off fLinked stays empty, so printing also covers the edited station alone.
    if (Defaults->PreviewLinkedQns)
        LayoutLinkedStations();
    fPreview->PrintSheets = [this](TPaintTarget &printer) { return PrintSheets(printer); };
}

void TMarkSheetPreview::Execute()
{
    Prepare();
    // Takes one override cursor off, so that a wait cursor does not cover the modal preview; Qt
    // ignores the call when none is set.
    QApplication::restoreOverrideCursor();
    {
        const TScopeFail detach([this] { fEngine->SetPreview(nullptr); });
        DialogService().ExecDialog(*fPreview);
    }
    // The station's own texts, as the editing on the sheet left them.
    if (!fRequest.ReadOnly)
        if (TOSCEStation *sheet = StationSheet(*fRequest.Question, fRequest.Language)) {
            // The sheet is chosen by the same language as in SetSheetStation. If the person has
            // none, the texts shown were the candidate's and nothing is written back.
            sheet->SetText(fTexts.Text);
            sheet->SetFeedback(fTexts.PosFeedback);
            sheet->SetNegFeedback(fTexts.NegFeedback);
        }
}

void PreviewStationMarkSheet(TMarkSheetRequest &request)
{
    if (!request.Question)
        return;
    // The temporary lives until Execute returns, so the preview, engine and linked stations last
    // as long as the dialog.
    TMarkSheetPreview(request).Execute();
}
