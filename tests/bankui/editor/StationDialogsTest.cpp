// What the station's borders, scores and responses dialogs are handed and what the editor keeps of their answer,
// without the dialogs: inherited values resolved going in, cancelled and read-only dialogs changing nothing.
#include "bankui/editor/Station.h"
#include "model/Bank.h"
#include "model/OSCENewResponse.h"
#include "model/OSCEResponse.h"
#include "tests/model/OSCEStationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// The reference points into q, which must outlive it. The caller must name a sheet that exists and
// is a station, because the cast gives null for anything else.
TOSCEStation &SheetOf(TQuestion &q, int k)
{
    return *dynamic_cast<TOSCEStation *>(q.Text(k));
}

} // namespace

TEST(QuestionEditStationDialogs, BordersShowWhatInheritsAsTheBanksAndKeepOnlyAnAcceptedChange)
{
    // One sheet with one item, so in the calls below position 0 is the sheet's header, 1 is the
    // item and 2 does not exist.
    auto q = MakeStationQuestion(1);
    TOSCEItem &item = AddItem(SheetOf(*q, 0), QStringLiteral("Greets the patient"));
    TCustomBank bank;
    bank.SetQuestionBorder(TBorder{bsTop});
    bank.SetHeaderBorder(TBorder{bsLeft, bsRight});
    TQuestionEditStation edit(*q, &bank);

    TBorder shown;
    auto choose = [&shown](TBorder chosen, bool ok) {
        return [&shown, chosen, ok](TStationBordersRequest &r) {
            // Taken before the next line overwrites the request, so shown holds what the dialog
            // was handed and not what it answered.
            shown = r.Sides;
            r.Sides = chosen;
            return ok;
        };
    };
    TStationBordersRequest request;
    EXPECT_FALSE(edit.EditBorders(0, 2, request, choose(TBorder{bsBottom}, true)).Found) << "no second item";
    // The callback writes bsBottom into the request and then returns false, so what it wrote must
    // not reach the item.
    TStationDialogResult result = edit.EditBorders(0, 1, request, choose(TBorder{bsBottom}, false));
    EXPECT_TRUE(result.Found);
    EXPECT_FALSE(result.Accepted);
    EXPECT_EQ(shown, TBorder{bsTop}) << "the item follows the bank's question border";
    EXPECT_EQ(item.BorderStyle(), TBorder{bsDefault});
    // The callback still answers OK with other sides here, so it is the read-only flag alone that
    // turns the change down.
    request.ReadOnly = true;
    EXPECT_FALSE(edit.EditBorders(0, 1, request, choose(TBorder{bsBottom}, true)).Accepted);
    EXPECT_EQ(item.BorderStyle(), TBorder{bsDefault});
    // The request object is used again, so the flag has to be cleared or the next change would be
    // refused as well.
    request.ReadOnly = false;
    EXPECT_TRUE(edit.EditBorders(0, 1, request, choose(TBorder{bsBottom}, true)).Accepted);
    EXPECT_EQ(item.BorderStyle(), TBorder{bsBottom});

    // The header keeps following the bank when the bank's sides come back unchanged.
    EXPECT_TRUE(edit.EditBorders(0, 0, request, choose(TBorder{bsLeft, bsRight}, true)).Accepted);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces; a border with a single side does not need them.
    EXPECT_EQ(shown, (TBorder{bsLeft, bsRight}));
    // The sides accepted equal the bank's, so bsDefault stays in the sheet. Storing left and right
    // instead would cut the header off from later changes to the bank.
    EXPECT_EQ(SheetOf(*q, 0).HeaderBorder(), TBorder{bsDefault});
}

TEST(QuestionEditStationDialogs, ScoresComeWithTheDefaultsAndACancelLeavesTheItemUnset)
{
    auto q = MakeStationQuestion(1);
    TOSCEStation &station = SheetOf(*q, 0);
    TOSCEItem &item = AddItem(station, QStringLiteral("Examines the wrist"));
    // NAN marks a score that is not set. It never equals itself, which is why the checks below use
    // isnan and not a comparison.
    item.SetMaxScore(NAN);
    TCustomBank bank;
    bank.SetQnMaxScore(4.0f);
    TQuestionEditStation edit(*q, &bank);
    float shown = 0;
    auto dialog = [&shown](float chosen, bool ok) {
        return [&shown, chosen, ok](TStationScoresRequest &r) {
            shown = r.MaxScore;
            r.MaxScore = chosen;
            return ok;
        };
    };
    TStationScoresRequest request;
    // The dialog is handed the bank's 4, answers 6 and is cancelled, so the item must hold neither
    // value.
    EXPECT_FALSE(edit.EditScores(0, 1, &bank, request, dialog(6.0f, false)).Accepted);
    EXPECT_EQ(shown, 4.0f) << "the bank's default is shown";
    EXPECT_TRUE(std::isnan(item.StoredMaxScore())) << "and still inherited after Cancel";
    EXPECT_TRUE(edit.EditScores(0, 1, &bank, request, dialog(4.0f, true)).Accepted);
    EXPECT_TRUE(std::isnan(item.StoredMaxScore())) << "a value equal to the default stays inherited";
    // 6 differs from the default of 4, so this time the value is stored in the item itself.
    EXPECT_TRUE(edit.EditScores(0, 1, &bank, request, dialog(6.0f, true)).Accepted);
    EXPECT_EQ(item.StoredMaxScore(), 6.0f);
    EXPECT_FALSE(edit.EditScores(0, 0, &bank, request, dialog(6.0f, true)).Found) << "the header has no scores";
}

TEST(QuestionEditStationDialogs, ResponsesWorkOnACopyThatOnlyAnAcceptedDialogKeeps)
{
    auto q = MakeStationQuestion(1);
    TOSCEStation &station = SheetOf(*q, 0);
    // Both sheet settings are left at their defaults so that the values handed to the dialog have
    // to come from the bank: rbsAll and blDash.
    station.SetResponseBorder(rbsDefault);
    station.SetResponseBorderLine(blDefault);
    AddItem(station, QStringLiteral("Washes hands"));
    TCustomBank bank;
    bank.SetResponseBorder(rbsAll);
    bank.SetRespBorderLine(blDash);
    TQuestionEditStation edit(*q, &bank);
    // Two responses to start from; the counts below are worked out from this number, hence the
    // ASSERT.
    ASSERT_EQ(edit.SetResponseCount(0, 1, 2, false), 2);

    // Adds a third response to whatever station the request carries, then accepts or cancels. Item
    // numbers in the request start at 1 and Item() counts from 0, hence the minus one.
    auto addOne = [](bool ok, TStationResponsesRequest &seen) {
        return [ok, &seen](TStationResponsesRequest &r) {
            seen = r;
            TOSCEItem *item = r.Station->Item(r.ItemNo - 1);
            item->Responses().push_back(NewItemResponse(*r.Station, 2));
            return ok;
        };
    };
    TStationResponsesRequest seen;
    TStationDialogResult result = edit.EditResponses(0, 1, 0, TStationResponsesRequest(), addOne(false, seen));
    EXPECT_TRUE(result.Found);
    EXPECT_FALSE(result.Accepted);
    EXPECT_EQ(seen.ResponseBorderStyle, rbsAll) << "item, sheet and bank: the bank's";
    EXPECT_EQ(seen.DefaultBorderLine, blDash);
    // Only the address is compared. The working copy belongs to the call that has just ended, so
    // seen.Station must not be followed here.
    EXPECT_NE(seen.Station, &station) << "a working copy";
    // The cancelled dialog did add a response, so a count of 2 shows that the addition went into
    // the copy.
    EXPECT_EQ(edit.ResponseCount(0, 1), 2);
    result = edit.EditResponses(0, 1, 0, TStationResponsesRequest(), addOne(true, seen));
    EXPECT_TRUE(result.Accepted);
    // Two and one more make 3. A 4 would mean that the response from the cancelled dialog had been
    // kept.
    EXPECT_EQ(result.Responses, 3);
    EXPECT_EQ(edit.ResponseCount(0, 1), 3);
    EXPECT_FALSE(edit.EditResponses(0, 2, 0, TStationResponsesRequest(), addOne(true, seen)).Found);
}
