/*
 * Changes the station sheets of a question in the model, without touching a widget. Methods reach
 * a sheet by index through Sheet(); sheet 0 also holds the station-wide settings, while 1 and 2
 * are the examiner's and role player's. The three dialog methods share one path: find the sheet,
 * fill a request with effective values, pass it to the caller's callback, and write back after
 * acceptance. Found and Accepted in the result tell a missing target from a cancelled dialog.
 * fBank may be null, and then inherited values stay unresolved.
 */
#include "bankui/editor/Station.h"

#include "model/Bank.h"
#include "model/OSCEItem.h"
#include "model/OSCENewResponse.h"
#include "model/OSCEResponse.h"
#include "model/OSCEStation.h"
#include "model/Question.h"
#include "model/StyleVisitor.h"

#include <algorithm>

TQuestionEditStation::TQuestionEditStation(TQuestion &question, const TCustomBank *bank)
    : fQuestion(question), fBank(bank)
{
}

// Gives null when the question has no such text or the visitor finds no station in it, so callers
// test the result. The pointer belongs to the question and dies when ApplyStationStyle erases the
// sheet.
TOSCEStation *TQuestionEditStation::Sheet(int language) const
{
    TOSCEStation *station = nullptr;
    if (TBaseQuestion *text = fQuestion.Text(language))
        VisitSomeStyles(*text, [&](TOSCEStation &sheet) { station = &sheet; });
    return station;
}

// Item numbers count from 1 and the station's from 0, so item 3 is Item(2). An item without
// responses gives 0, which differs from the -1 of a missing item.
int TQuestionEditStation::ResponseCount(int language, int itemNo) const
{
    const TOSCEStation *station = Sheet(language);
    const TOSCEItem *item = station && itemNo > 0 ? station->Item(itemNo - 1) : nullptr;
    return item ? int(item->Responses().size()) : -1;
}

int TQuestionEditStation::SetResponseCount(int language, int itemNo, int count, bool allBoxed)
{
    TOSCEStation *station = Sheet(language);
    TOSCEItem *item = station && itemNo > 0 ? station->Item(itemNo - 1) : nullptr;
    if (!item)
        return -1;
    count = std::max(0, count);
    auto &responses = item->Responses();
    // An unchanged count returns before any border or score is touched.
    if (int(responses.size()) == count)
        return count;
    // The current size is the new response's zero-based position: going from 2 to 4 creates
    // positions 2 and 3.
    while (int(responses.size()) < count)
        responses.push_back(NewItemResponse(*station, int(responses.size())));
    // Going from 5 to 3 with a shared box gives the fourth response a bottom side, removes it,
    // then gives one to the third. At a count of 0 no response is left to close the box, hence the
    // empty test.
    while (int(responses.size()) > count) {
        responses.pop_back();
        if (allBoxed && !responses.empty()) {
            TBorder sides = responses.back()->BorderStyle();
            sides.Include(bsBottom);
            responses.back()->SetBorderStyle(sides);
        }
    }
    // Removed responses leave their group's share to the others, as added ones take part of it.
    station->CalculateResponseScores();
    return count;
}

// Only the list of sheets changes here; the style value itself is not stored. Sheets go from the
// end, so 4 sheets under a style with 2 lose indexes 2 and 3, and the settings on sheet 0 stay.
int TQuestionEditStation::ApplyStationStyle(int styleIndex)
{
    auto &texts = fQuestion.Texts();
    // The range test has to come before the cast to TOSCEStnStyle below.
    if (styleIndex < ossNone || styleIndex > ossRest)
        return int(texts.size());
    const std::size_t sheets = std::size_t(StationSheetCount(TOSCEStnStyle(styleIndex)));
    if (texts.size() > sheets)
        texts.erase(texts.begin() + std::ptrdiff_t(sheets), texts.end());
    if (texts.size() < sheets) {
        // The bank's defaults are fetched once, and only when a sheet has to be added. Without a
        // bank CreateQuestion gets a null pointer instead of the empty defaults.
        const TQuestionBankDefaults defaults = fBank ? QuestionBankDefaults(*fBank) : TQuestionBankDefaults();
        while (texts.size() < sheets) {
            auto sheet = std::make_unique<TOSCEStation>(&fQuestion);
            // The size before push_back is the index of the sheet being made: with one sheet
            // present the new one is created as 1.
            sheet->CreateQuestion(fBank ? &defaults : nullptr, int(texts.size()));
            texts.push_back(std::move(sheet));
        }
    }
    return int(texts.size());
}

// Reads from sheet 0 whichever sheet is asked about. For a sheet without columns, or with no sheet
// 0, the result is empty, caption included.
TColumnHeadings TQuestionEditStation::ColumnHeadings(int language) const
{
    TColumnHeadings headings;
    TOSCEStation *settings = Sheet(0);
    if (!HasColumnHeadings(language) || !settings)
        return headings;
    const bool examiner = language == 1;
    headings.Caption = examiner ? QStringLiteral("Examiner Sheet") : QStringLiteral("Role Player Sheet");
    const TStringList &lines = examiner ? settings->TickBoxHeadingsEx() : settings->TickBoxHeadingsRP();
    for (int i = 0; i < lines.Count(); ++i)
        headings.Headings << lines[i];
    headings.TickBox = examiner ? settings->TickBoxEx() : settings->TickBoxRP();
    return headings;
}

void TQuestionEditStation::StoreColumnHeadings(int language, const TColumnHeadings &headings)
{
    if (!HasColumnHeadings(language))
        return;
    // The candidate's sheet is the one whose settings are saved; the shown sheet keeps the same copy, so what
    // is asked of it before the next load agrees.
    for (TOSCEStation *station : {Sheet(0), Sheet(language)}) {
        if (!station)
            continue;
        TStringList &lines = language == 1 ? station->TickBoxHeadingsEx() : station->TickBoxHeadingsRP();
        // Cleared first, so that going from four headings to two leaves no old ones behind.
        lines.Clear();
        for (const QString &line : headings.Headings)
            lines.Add(line);
        if (language == 1)
            station->SetTickBoxEx(headings.TickBox);
        else
            station->SetTickBoxRP(headings.TickBox);
    }
}

// The reverse of the lookup in EditBorders. If the bank has top and bottom and the user accepts
// just those, bsDefault is stored and later changes to the bank's border still apply. Without a
// bank the sides are stored as given.
TBorder TQuestionEditStation::StoredHeaderBorder(TBorder sides) const
{
    if (fBank && sides == fBank->HeaderBorder())
        return TBorder{bsDefault};
    return sides;
}

TStationDialogResult TQuestionEditStation::EditBorders(int language, int itemNo, TStationBordersRequest request,
                                                       const TDialog<TStationBordersRequest> &dialog)
{
    TStationDialogResult result;
    // Header borders come from sheet 0 even when another sheet is shown; items come from the sheet
    // asked for.
    TOSCEStation *station = Sheet(itemNo > 0 ? language : 0);
    TOSCEItem *item = station && itemNo > 0 ? station->Item(itemNo - 1) : nullptr;
    if (!station || (itemNo > 0 && !item))
        return result;
    result.Found = true;
    const TBorder inherits{bsDefault};
    if (item) {
        request.Sides = item->BorderStyle();
        // Replaces the inherit marker with the bank's sides so the dialog shows real ones. Line
        // and width are passed on as stored.
        if (request.Sides == inherits && fBank)
            request.Sides = fBank->QuestionBorder();
        request.Line = item->BorderLine();
        request.Width = item->BorderWidth();
    } else {
        request.Sides = station->HeaderBorder();
        if (request.Sides == inherits && fBank)
            request.Sides = fBank->HeaderBorder();
        request.Line = station->HeaderBorderLine();
        request.Width = station->HeaderBorderWidth();
    }
    // The read-only test follows the dialog, so the values can still be viewed. Up to here only
    // the request has changed, so leaving needs no undo.
    if (!dialog(request) || request.ReadOnly)
        return result;
    result.Accepted = true;
    if (item) {
        item->SetBorderStyle(request.Sides);
        item->SetBorderLine(request.Line);
        item->SetBorderWidth(request.Width);
    } else {
        station->SetHeaderBorder(StoredHeaderBorder(request.Sides));
        station->SetHeaderBorderLine(request.Line);
        station->SetHeaderBorderWidth(request.Width);
    }
    return result;
}

TStationDialogResult TQuestionEditStation::EditResponses(int language, int itemNo, int settingsLanguage,
                                                         TStationResponsesRequest request,
                                                         const TDialog<TStationResponsesRequest> &dialog)
{
    TStationDialogResult result;
    TOSCEStation *text = Sheet(language);
    if (!text || (itemNo > 0 && !text->Item(itemNo - 1)))
        return result;
    result.Found = true;
    // The request points at this local copy, so request.Station is valid only during the dialog
    // call. A cancelled dialog just drops the copy.
    TOSCEStation working(&fQuestion);
    working.Assign(text);
    const TOSCEStation *settings = Sheet(settingsLanguage);
    if (!settings)
        settings = text;
    request.Station = &working;
    request.ItemNo = itemNo;
    // Takes the first style that is not rbsDefault, in the order item, settings sheet, bank. With
    // itemNo 0 there is no item and the search starts at the settings sheet.
    request.ResponseBorderStyle = itemNo > 0 ? text->Item(itemNo - 1)->RespBorderStyle() : rbsDefault;
    if (request.ResponseBorderStyle == rbsDefault)
        request.ResponseBorderStyle = settings->ResponseBorder();
    if (request.ResponseBorderStyle == rbsDefault && fBank)
        request.ResponseBorderStyle = fBank->ResponseBorder();
    request.DefaultBorderLine = text->ResponseBorderLine();
    if (request.DefaultBorderLine == blDefault && fBank)
        request.DefaultBorderLine = fBank->RespBorderLine();
    request.DefaultBorderWidth = text->ResponseBorderWidth();
    if (request.DefaultBorderWidth == blwDefault && fBank)
        request.DefaultBorderWidth = fBank->RespBorderWidth();
    if (!dialog(request))
        return result;
    result.Accepted = true;
    // For the whole station (itemNo 0) Responses stays -1, as no single item's count applies.
    if (itemNo > 0)
        result.Responses = int(working.Item(itemNo - 1)->Responses().size());
    text->Assign(&working);
    return result;
}

TStationDialogResult TQuestionEditStation::EditScores(int language, int itemNo, TCustomBank *bank,
                                                      TStationScoresRequest request,
                                                      const TDialog<TStationScoresRequest> &dialog)
{
    TStationDialogResult result;
    TOSCEStation *station = Sheet(language);
    TOSCEItem *item = station && itemNo > 0 ? station->Item(itemNo - 1) : nullptr;
    if (!item)
        return result;
    result.Found = true;
    // The copy must be taken before GetDefaultScores, which fills defaults into the item itself.
    // The cancel path restores from it.
    const std::unique_ptr<TCustomItem> kept = station->NewItem();
    kept->Assign(item);
    item->GetDefaultScores(bank, *station);
    request.MaxScore = item->MaxScore();
    request.BonusMarks = item->BonusMarks();
    request.Weighted = item->WeightedScore();
    request.PassMark = item->PassMark();
    request.TextList = item->GradeText();
    request.ScoreList = item->GradeScore();
    // Follows the sheet shown: the examiner's flag for 1, the role player's for 2, and false for
    // any other. It is read from the shown sheet, which StoreColumnHeadings keeps equal to sheet
    // 0.
    request.StnTickBox = (language == 1 && station->TickBoxEx()) || (language == 2 && station->TickBoxRP());
    request.QnTickBox = item->NoTickBox();
    // The lowest and highest scores are only handed to the dialog; they are not among the values
    // written back.
    request.LowestScore = item->LowestScore();
    request.HighestScore = item->HighestScore();
    request.Topic = item->Topic();
    if (!dialog(request) || request.ReadOnly) {
        item->Assign(kept.get());
        return result;
    }
    result.Accepted = true;
    item->SetMaxScore(request.MaxScore);
    item->SetBonusMarks(request.BonusMarks);
    item->SetWeightedScore(request.Weighted);
    item->SetPassMark(request.PassMark);
    item->SetNoTickBox(request.QnTickBox);
    item->SetTopic(request.Topic);
    item->SetGradeText(request.TextList);
    item->SetGradeScore(request.ScoreList);
    // The counterpart of GetDefaultScores above, run last so that it works on all the accepted
    // values.
    item->SetDefaultScores(bank, *station);
    return result;
}
