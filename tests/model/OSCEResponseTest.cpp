// Station responses: the totals of a rating scale under the marking rules, rescaling, the stored print code and
// the limits of the stored lists.
#include "tests/model/OSCEStationTestSupport.h"

#include <gtest/gtest.h>

namespace
{

struct ScaleCase {
    const char *name;
    std::initializer_list<const char *> lines;
    float initial;
    // With multiMark several lines of the scale can be marked and their values add up. takeLast
    // overrides this, so that one mark counts.
    bool multiMark;
    bool takeLast;
    float highest;
    float lowest;
};

TEST(OSCEResponseScale, HighestAndLowestFollowTheMarkingRules)
{
    const ScaleCase cases[] = {
        {"single mark", {"0", "1", "2"}, 0, false, false, 2, 0},
        {"multiple marks add while they raise or lower", {"-1", "1", "2"}, 0, true, false, 3, -1},
        {"several negatives", {"-2", "-1", "3"}, 0, true, false, 3, -3},
        {"take last counts one mark", {"-1", "1", "2"}, 0, true, true, 2, -1},
        {"initial score is the base", {"1", "2"}, 5, false, false, 7, 6},
        {"lines that are no number are ignored", {"n/a", "4", ""}, 0, false, false, 4, 4},
        {"no numbers leaves the initial score", {"x"}, 1.5f, true, false, 1.5f, 1.5f},
        {"unsorted scale", {"3", "0", "1"}, 0, true, false, 4, 0},
    };
    for (const ScaleCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new response for each case, so no setting carries over from the case before.
        auto r = MakeResponse(c.lines);
        r->SetInitialScore(c.initial);
        r->SetMultiMark(c.multiMark);
        r->SetTakeLast(c.takeLast);
        EXPECT_FLOAT_EQ(r->HighestScore(), c.highest);
        EXPECT_FLOAT_EQ(r->LowestScore(), c.lowest);
    }
}

struct RescaleCase {
    const char *name;
    std::initializer_list<const char *> lines;
    bool multiMark;
    bool takeLast;
    float max;
    // The lines as text and not as numbers, because the four decimals are part of what is checked.
    QStringList expected;
};

TEST(OSCEResponseScale, SetScoresRescalesToTheMaximumWithFourDecimals)
{
    // Each line is multiplied by the maximum over the highest line: with a highest line of 2 and a
    // maximum of 5, a 1 becomes 2.5000. A scale of zeros has no such factor and stays zero. With
    // multiple marks the lines are not even reformatted, so 1 stays "1", unless take last reduces
    // them to one mark.
    const RescaleCase cases[] = {
        {"to five", {"0", "1", "2"}, false, false, 5, {"0.0000", "2.5000", "5.0000"}},
        {"thirds", {"0", "1", "2"}, false, false, 10.0f / 3.0f, {"0.0000", "1.6667", "3.3333"}},
        {"all zero stays zero", {"0", "0"}, false, false, 5, {"0.0000", "0.0000"}},
        {"a line that is no number counts as zero", {"x", "4"}, false, false, 2, {"0.0000", "2.0000"}},
        {"multiple marks are left alone", {"0", "1", "2"}, true, false, 5, {"0", "1", "2"}},
        {"take last is rescaled", {"0", "2"}, true, true, 1, {"0.0000", "1.0000"}},
    };
    for (const RescaleCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = MakeResponse(c.lines);
        r->SetMultiMark(c.multiMark);
        r->SetTakeLast(c.takeLast);
        r->SetScores(c.max);
        EXPECT_EQ(Strings(r->ScoreList()), c.expected);
    }
}

TEST(OSCEResponseScale, StoredNumbersAlwaysUseAPoint)
{
    EXPECT_EQ(WriteScaleNumber(2.5), QStringLiteral("2.5000"));
    // Rounded to four decimals, so a value written and read again can differ slightly from the one
    // calculated.
    EXPECT_EQ(WriteScaleNumber(-0.33333), QStringLiteral("-0.3333"));
    double v = 0;
    ASSERT_TRUE(ReadScaleNumber(QStringLiteral("1.25"), v));
    EXPECT_DOUBLE_EQ(v, 1.25);
    // Text that is not a number is reported through the return value, which is how a scale can
    // pass over such lines.
    EXPECT_FALSE(ReadScaleNumber(QStringLiteral("abc"), v));
}

TEST(OSCEResponseAssign, FromAStationTakesTheDefaultsOfANewResponse)
{
    TOSCEStation station;
    station.StationDetail()->SetResponseScore(Lines({"0", "1"}));
    station.StationDetail()->SetResponseText(Lines({"not done", "done"}));
    // This one setting leads to two switches on the response, since printing only the first also
    // means that the text is printed.
    station.StationDetail()->SetRespFirstOnly(true);
    station.SetImportanceDefault(2);
    TCustomOSCEResponse r;
    r.CreateResponse(3);
    // Set beforehand so that the assignment has something to undo: the border must go back to
    // inherit. The response number 3, on the other hand, belongs to the response and is kept.
    r.SetBorderStyle(TBorder{bsLeft});
    r.Assign(&station);
    EXPECT_EQ(Strings(r.ScoreList()), QStringList({"0", "1"}));
    EXPECT_EQ(Strings(r.TextList()), QStringList({"not done", "done"}));
    EXPECT_TRUE(r.PrintText());
    EXPECT_TRUE(r.PrintFirstOnly());
    EXPECT_FALSE(r.PrintScore());
    EXPECT_EQ(r.BorderStyle(), TBorder{bsDefault});
    EXPECT_EQ(r.Importance(), 2);
    EXPECT_EQ(r.ResponseNo(), 3);
}

TEST(OSCEResponseAssign, CopiesSettingsButNotLayoutStamps)
{
    auto source = MakeResponse({"0", "2"}, 1, QStringLiteral("Introduces self"));
    // The page and the first response are stamps from the layout. They are not copied, and the
    // comparison ignores them, so the copy is equal although it has 0 in both.
    source->SetPage(4);
    source->SetFirstResp(2);
    source->SetMultiMark(true);
    // An unset threshold on both sides has to compare as equal, although NaN does not equal
    // itself.
    source->SetThreshold(NAN);
    source->SetScoring(orsDisabled);
    TCustomOSCEResponse copy;
    copy.Assign(source.get());
    EXPECT_TRUE(copy.Compare(source.get()));
    EXPECT_EQ(copy.Page(), 0);
    EXPECT_EQ(copy.FirstResp(), 0);
    // Changes the copy's own list. The source keeps its 2, and so the two differ.
    copy.ScoreList().Set(1, QStringLiteral("3"));
    EXPECT_FALSE(copy.Compare(source.get()));
}

TEST(OSCEResponseSearch, TextAndFeedbackAreSearchedByTheirOwnOptionBits)
{
    struct Case {
        const char *name;
        // Bit 0x2000 selects the texts and 0x4000 the feedback, and 0x6000 is both together.
        // 0x0400 contains neither, so nothing may be found even though the word occurs in all
        // three places.
        TFindReplaceOptions options;
        bool text;
        bool feedback;
    } const cases[] = {
        {"text only", 0x2000u, true, false},
        {"feedback only", 0x4000u, false, true},
        {"both", 0x6000u, true, true},
        {"neither", 0x0400u, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TOSCEStation station;
        auto special = std::make_unique<TOSCEResponse>();
        special->SetText(Rtf(QStringLiteral("Check the pulse")));
        special->SetNegFeedback(Rtf(QStringLiteral("No pulse taken")));
        // The station owns the response from here on, and the local pointer is empty. It is
        // therefore read back through Special(0) below.
        station.Specials().push_back(std::move(special));
        TOSCEItem &item = AddItem(station);
        item.Responses().push_back(MakeResponse({"1"}, 0, QStringLiteral("pulse rate")));
        bool found = false;
        // The call starts at the station, which has to pass the search on to its special responses
        // and to the responses of its items.
        station.FindReplace(QStringLiteral("pulse"), QStringLiteral("heart rate"), found, c.options | froReplace);
        EXPECT_EQ(found, c.text || c.feedback);
        EXPECT_EQ(PlainText(station.Special(0)->Text()).contains(QStringLiteral("heart rate")), c.text);
        EXPECT_EQ(PlainText(item.Responses()[0]->Text()).contains(QStringLiteral("heart rate")), c.text);
        // The special response holds the word in its text and in its feedback, so a search that
        // mixed up the two bits would show here.
        EXPECT_EQ(PlainText(station.Special(0)->NegFeedback()).contains(QStringLiteral("heart rate")), c.feedback);
    }
}

// ---- stored rows ----

class OSCEResponseRows : public StationDbTest
{
protected:
    // Writes the response as a special response of station 7 and reads it back.
    std::unique_ptr<TCustomOSCEResponse> RoundTrip(TCustomOSCEResponse &r)
    {
        r.SetBankName(QStringLiteral("BANKA"));
        r.SetNumber(7);
        r.SetVersion(-1);
        // Item number -1 puts the response directly under the station and not under an item.
        // Reload looks for the same value.
        r.SetItemNo(-1);
        {
            // The inner block closes this record set before Reload opens another on the same rows.
            // If SaveToFile throws, Post is not reached and the new row is not stored.
            TRecordset rs;
            rs.SetCommandType(cmdText);
            rs.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[osceresp] WHERE [qnnumber] = 7"));
            rs.SetUpdateTable(QStringLiteral("osceresp"));
            rs.Open();
            rs.Append();
            r.SaveToFile(&rs);
            rs.Post();
        }
        return Reload();
    }
    std::unique_ptr<TCustomOSCEResponse> Reload()
    {
        TRecordset rs;
        rs.SetCommandType(cmdText);
        rs.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[osceresp] WHERE [qnnumber] = 7"));
        rs.SetUpdateTable(QStringLiteral("osceresp"));
        rs.Open();
        auto loaded = std::make_unique<TCustomOSCEResponse>();
        // Moves the record set to the wanted row. LoadFromFile then reads whatever row is current,
        // so this has to come first.
        EXPECT_TRUE(loaded->FindResponse(&rs, 7, 0, -1, 0, -1));
        loaded->LoadFromFile(&rs);
        // The record set is local, while the response is handed to the caller, so the response
        // must let go of it before it is destroyed.
        loaded->ReleaseTable();
        return loaded;
    }
};

TEST_P(OSCEResponseRows, PrintSwitchesAreStoredAsOneLetter)
{
    // Three switches go into one letter, so some combinations come back simplified. Score wins
    // over the other two and gives X. First-only counts only together with text, giving Z, and is
    // lost without it, giving N. Text alone is Y.
    struct Case {
        bool printText, printScore, firstOnly;
        const char *code;
        bool text, score, first;
    } const cases[] = {
        {true, true, false, "X", false, true, false},    {false, true, true, "X", false, true, false},
        {false, false, false, "N", false, false, false}, {false, false, true, "N", false, false, false},
        {true, false, true, "Z", true, false, true},     {true, false, false, "Y", true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // Reload and the column check both expect a single row, so the one from the case before is
        // removed.
        Exec("DELETE FROM [dbo].[osceresp]");
        TCustomOSCEResponse r;
        r.CreateResponse(0);
        r.SetPrintText(c.printText);
        r.SetPrintScore(c.printScore);
        r.SetPrintFirstOnly(c.firstOnly);
        auto loaded = RoundTrip(r);
        EXPECT_EQ(Column("SELECT [printtext] FROM [dbo].[osceresp]"), QStringList({c.code}));
        EXPECT_EQ(loaded->PrintText(), c.text);
        EXPECT_EQ(loaded->PrintScore(), c.score);
        EXPECT_EQ(loaded->PrintFirstOnly(), c.first);
    }
    // A row without a code reads as all three switches off, the same as N.
    Exec("UPDATE [dbo].[osceresp] SET [printtext] = NULL");
    auto blank = Reload();
    EXPECT_FALSE(blank->PrintText() || blank->PrintScore() || blank->PrintFirstOnly());
}

TEST_P(OSCEResponseRows, EverySettingSurvivesTheRow)
{
    auto r = MakeResponse({"0", "0.5", "1"}, 2, QStringLiteral("Washes hands"));
    r->SetFeedback(Rtf(QStringLiteral("Good")));
    r->SetEssentialPositive(true);
    r->SetMultiMark(true);
    r->SetTakeLast(true);
    r->SetInitialScore(0.25f);
    // Unset is stored as NULL and has to come back as NaN and not as 0, which would be a real
    // threshold.
    r->SetThreshold(NAN);
    r->SetKind(rtGrade);
    r->SetBorderStyle(TBorder{bsLeft, bsBottom});
    r->SetBorderLine(blDash);
    r->SetBorderWidth(blwThick);
    r->SetBoxSize(2);
    // Needed for the two layout positions set below, which are not written for an ordinary
    // response that is not being printed.
    r->SetPreDefined(true);
    r->SetFirstResp(3);
    r->SetLastResp(5);
    r->SetScoring(orsDisabled);
    // The comma makes this entry depend on the quoting of the stored list; without quotes it would
    // come back as two entries.
    r->TextList().Set(1, QStringLiteral("partly, with help"));
    auto loaded = RoundTrip(*r);
    EXPECT_TRUE(loaded->Compare(r.get()));
    // Checked separately because Compare ignores the layout positions and would not notice if they
    // were lost.
    EXPECT_EQ(loaded->FirstResp(), 3);
    EXPECT_EQ(loaded->LastResp(), 5);
    EXPECT_TRUE(std::isnan(loaded->Threshold()));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[osceresp] WHERE [esspos] = 'Y' AND [essneg] = 'N' AND "
                    "[multimark] = 'Y' AND [threshold] IS NULL"),
              1);
}

TEST_P(OSCEResponseRows, LayoutPositionsAreWrittenOnlyForPreDefinedOrPrintedResponses)
{
    TCustomOSCEResponse r;
    r.CreateResponse(0);
    r.SetFirstResp(4);
    RoundTrip(r);
    // The response is neither predefined nor being printed, so the 4 stays in memory and the
    // column is left NULL.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[osceresp] WHERE [firstresp] IS NULL"), 1);
    Exec("DELETE FROM [dbo].[osceresp]");
    // Nothing else is changed. The same response with the same position is now written in full
    // because it is being printed.
    r.SetPrinting(true);
    RoundTrip(r);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[osceresp] WHERE [firstresp] = 4"), 1);
}

TEST_P(OSCEResponseRows, AListTooLongForItsColumnIsRefusedNotCut)
{
    TCustomOSCEResponse r;
    r.CreateResponse(0);
    // The texts text0 to text59 with their commas come to 50 + 300 + 59 = 409 characters, well
    // over the limit of 250.
    for (int i = 0; i < 60; ++i)
        r.TextList().Add(QStringLiteral("text%1").arg(i));
    try {
        RoundTrip(r);
        FAIL() << "a text list of more than 250 characters was stored";
    } catch (const EDatabaseError &e) {
        // A list that was cut would lose entries without notice or end in half a word, so the save
        // raises an error that names the column.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("textlist")));
    }
    // The exception came before Post, so the appended row never reached the table.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[osceresp]"), 0);
}

TEST_P(OSCEResponseRows, EssentialFlagsReadTrueOnlyForY)
{
    TCustomOSCEResponse r;
    r.CreateResponse(0);
    // Creates the row that the cases below change through SQL. What it returns is not needed.
    RoundTrip(r);
    struct Case {
        const char *stored;
        bool essential;
        bool multi;
    } const cases[] = {
        {"Y", true, true}, {"y", false, true}, {"T", false, true}, {"N", false, false}, {"", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        // Both columns get the same text, so a difference between the two results comes from the
        // reading rule alone. A lower-case y or a T counts for multiple marks but does not make
        // the response essential.
        Sql("UPDATE [dbo].[osceresp] SET [esspos] = ?, [multimark] = ?",
            {QString::fromUtf8(c.stored), QString::fromUtf8(c.stored)});
        auto loaded = Reload();
        EXPECT_EQ(loaded->EssentialPositive(), c.essential);
        EXPECT_EQ(loaded->MultiMark(), c.multi);
    }
}

TH_INSTANTIATE_DB_TEST(OSCEResponseRows);

} // namespace
