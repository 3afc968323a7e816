// The rules of the question selector, the preview list and the item preview without a widget: the match
// routines and the operator chain as tables of cases, the check of the full-search rows, the clean-up of a
// pasted number list, the places, relation rules and random choice of the preview list, its typed column
// order, and the random choice of items.
#include "exam/SelectLogic.h"
#include "exam/PreviewItems.h"
#include "exam/PreviewLogic.h"
#include "model/MTFQuestion.h"
#include "tests/model/BankTestSettings.h"
#include "tests/model/StyleTestSupport.h"
#include "util/DateTime.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

// Checks the selection rules as plain calls, mostly through tables whose rows pair an input with
// its expected result. The match tests pass texts, a comparison and up to two values, and the
// search tests turn typed rows into conditions. For the preview list, entries go into a
// TDisplayQuestionList, Build makes rows of them, and ticking a row changes the entry's exam
// status and may raise questions about related or linked entries. Those questions go to
// TFakePrompts, which records the texts and plays back the answers. Entries have to be added
// before Build, and rows are looked up by number because their positions can change.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

using C = TComparison;

// One row of a match table: the field's text, the comparison, the value or values typed, and the
// result. Value2 matters for ctBetween and is left empty for the other comparisons.
struct TMatchCase {
    const char *Text;
    C Comparison;
    const char *Value1;
    const char *Value2;
    bool Expected;
};

TEST(SelectMatch, StringsCompareUpperCasedByCharacterCodes)
{
    // Between includes its upper end, so C lies within A to C, while CAT is longer than C and
    // sorts behind it. Less and Greater have their own negations, so equal texts satisfy both
    // ctNotLess and ctNotGreater.
    const TMatchCase cases[] = {
        {"The quick fox", C::ctContains, "quick", "", true},
        {"The quick fox", C::ctContains, "QUICK", "", true},
        {"C", C::ctBetween, "A", "C", true},
        {"CAT", C::ctBetween, "A", "C", false}, // CAT sorts after C
        {"apple", C::ctEqual, "APPLE", "", true},
        {"apple", C::ctNotEqual, "APPLE", "", false},
        {"b", C::ctLess, "c", "", true},
        {"c", C::ctNotLess, "c", "", true},
        {"d", C::ctGreater, "c", "", true},
        {"c", C::ctNotGreater, "c", "", true},
        // Only a to z are folded: a small e acute stays apart from the capital.
        {"\xc3\xa9t\xc3\xa9", C::ctEqual, "\xc3\x89T\xc3\x89", "", false},
        {"", C::ctEqual, "", "", true},
    };
    for (const TMatchCase &c : cases)
        EXPECT_EQ(MatchString(QString::fromUtf8(c.Text), c.Comparison, QString::fromUtf8(c.Value1),
                              QString::fromUtf8(c.Value2)),
                  c.Expected)
            << c.Text << " " << int(c.Comparison) << " " << c.Value1;
}

TEST(SelectMatch, ListsMatchWhenAnyEntryMatches)
{
    // Since one fitting entry is enough, NotEqual is not the opposite of Equal here: ALPHA,BETA
    // equals beta and also differs from ALPHA. Quotes keep an entry with a blank together, where
    // Heart Lung without them is two entries.
    const TMatchCase cases[] = {
        {"ALPHA,BETA", C::ctNotEqual, "ALPHA", "", true}, // BETA differs
        {"ALPHA,BETA", C::ctEqual, "beta", "", true},
        {"ALPHA", C::ctNotEqual, "alpha", "", false},
        {"", C::ctNotEqual, "ALPHA", "", false}, // an empty list never matches
        {"\"Heart disease\",Lung", C::ctEqual, "heart disease", "", true},
        {"Heart Lung", C::ctEqual, "LUNG", "", true}, // blanks separate as commas do
        {"Heart,Lung", C::ctContains, "UN", "", true},
    };
    for (const TMatchCase &c : cases)
        EXPECT_EQ(MatchList(c.Text, c.Comparison, c.Value1, c.Value2), c.Expected) << c.Text << " " << c.Value1;
}

TEST(SelectMatch, NumbersNeedANumberAndTakeEmptyValuesForZero)
{
    // A field that is no number fails whatever the comparison, even NotEqual. An empty value typed
    // by the user is different: it counts as 0, so the field 0 equals a blank value.
    const TMatchCase integers[] = {
        {"10", C::ctBetween, "10", "20", true},  {"20", C::ctBetween, "10", "20", true},
        {"21", C::ctBetween, "10", "20", false}, {"9", C::ctLess, "10", "", true},
        {"0", C::ctEqual, " ", "", true},       // empty value is 0
        {"abc", C::ctNotEqual, "1", "", false}, // the field is no number
        {"5", C::ctContains, "5", "", false},   // contains means nothing for numbers
        {"5", C::ctNotGreater, "5", "", true},   {"6", C::ctNotEqual, "5", "", true},
    };
    for (const TMatchCase &c : integers)
        EXPECT_EQ(MatchInteger(c.Text, c.Comparison, c.Value1, c.Value2), c.Expected) << c.Text << " " << c.Value1;
    // The comparison is numeric, so 0.3 equals 0.30 although the texts differ. An empty field is a
    // missing statistic and not 0, otherwise it would be less than 1.
    const TMatchCase floats[] = {
        {"0.35", C::ctGreater, "0.3", "", true},   {"0.3", C::ctEqual, "0.30", "", true},
        {"", C::ctLess, "1", "", false}, // a missing statistic
        {"0.5", C::ctBetween, "0.5", "0.7", true}, {"n/a", C::ctNotEqual, "1", "", false},
    };
    for (const TMatchCase &c : floats)
        EXPECT_EQ(MatchFloat(c.Text, c.Comparison, c.Value1, c.Value2), c.Expected) << c.Text << " " << c.Value1;
}

TEST(SelectMatch, DatesTakeTodayForEmptyValues)
{
    // Fixes the clock at noon of 15 June 2026. The half day matters: a date field has no time of
    // its own, so 15/06/2026 equals today only if the time of day is dropped from the current
    // moment.
    SetNowOverride(EncodeDate(2026, 6, 15) + 0.5);
    const TMatchCase cases[] = {
        {"14/06/2026", C::ctLess, "", "", true},              // before today
        {"15/06/2026", C::ctEqual, "", "", true},             // a moment of today is today
        {"15/06/2026", C::ctBetween, "01/06/2026", "", true}, // empty end: today
        {"16/06/2026", C::ctBetween, "01/06/2026", "", false},
        {"01/01/2026", C::ctNotGreater, "01/01/2026", "", true},
        {"02/01/2026", C::ctGreater, "01/01/2026", "", true},
        {"not a date", C::ctNotEqual, "01/01/2026", "", false},
        {"", C::ctNotEqual, "01/01/2026", "", false},
    };
    for (const TMatchCase &c : cases)
        EXPECT_EQ(MatchDate(c.Text, c.Comparison, c.Value1, c.Value2), c.Expected) << c.Text << " " << c.Value1;
    // The override is global and would otherwise change the current time for later tests. The loop
    // above uses EXPECT, which does not return early, so this line is reached after failures too.
    SetNowOverride(std::nullopt);
}

TEST(SelectMatch, FlagsAreTrueWhenTheirTextBeginsWithT)
{
    // Case and leading blanks do not matter, only whether the first letter is a t. Everything else
    // counts as false, so Yes does not equal True, and an empty field equals an empty value
    // because both are false.
    const TMatchCase cases[] = {
        {"True", C::ctEqual, "True", "", true},     {"t", C::ctEqual, "TRUE", "", true},
        {"", C::ctEqual, "True", "", false},        {"", C::ctEqual, "", "", true}, // both false
        {"False", C::ctNotEqual, "True", "", true}, {" true", C::ctEqual, "t", "", true},
        {"Yes", C::ctEqual, "True", "", false},
    };
    for (const TMatchCase &c : cases)
        EXPECT_EQ(MatchBoolean(c.Text, c.Comparison, c.Value1), c.Expected) << c.Text << " " << c.Value1;
}

TEST(SelectMatch, OperatorsJoinStrictlyFromLeftToRight)
{
    // Operators[i] joins the result so far with Matches[i + 1], so the operator of the last
    // condition is not used and is stNull. An stNull between two conditions makes the whole chain
    // false, while a chain without conditions is true.
    struct TChainCase {
        std::vector<bool> Matches;
        std::vector<TSelectionType> Operators;
        bool Expected;
    };
    const TChainCase cases[] = {
        {{}, {}, true},
        {{false}, {stNull}, false},
        {{true, false}, {stOr, stNull}, true},
        {{true, false}, {stAnd, stNull}, false},
        {{true, true, false}, {stAnd, stOr, stNull}, true},  // (1 and 2) or 3
        {{true, true, false}, {stOr, stAnd, stNull}, false}, // (1 or 2) and 3, not 1 or (2 and 3)
        {{false, true, true}, {stAnd, stOr, stNull}, true},
        {{true, true}, {stNand, stNull}, false},
        {{false, false}, {stNor, stNull}, true},
        {{true, true}, {stXor, stNull}, false},
        {{true, false}, {stXor, stNull}, true},
        {{true, true}, {stNull, stNull}, false}, // no operator between two conditions
    };
    for (const TChainCase &c : cases)
        EXPECT_EQ(ChainMatches(c.Matches, c.Operators), c.Expected) << c.Matches.size();
}

// Fixture for the rows of the full search. The settings are put in place before the field
// selections are built, and BuildFullSearch looks up the rows' field names in those selections.
class SelectRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fSettings = std::make_unique<TScopedTestSettings>(QString());
        BuildFieldSelections();
    }
    void TearDown() override { fSettings.reset(); }
    // Makes a row as if the user had filled it in. Compare and operator are list positions: 6 is
    // Between, the one comparison for which the end box is shown, 7 is Contains, and operator 2
    // becomes stOr.
    static TFullSearchRow Row(const char *field, int compare, const char *start, const char *end = "", int op = 0)
    {
        TFullSearchRow r;
        r.FieldShown = r.CompareShown = r.StartShown = true;
        r.Field = QLatin1String(field);
        r.Compare = compare;
        r.CompareText = QStringLiteral("c%1").arg(compare);
        r.Start = QLatin1String(start);
        r.EndShown = compare == 6;
        r.End = QLatin1String(end);
        r.Operator = op;
        r.OperatorText = OperatorCaptions().value(op);
        return r;
    }
    std::unique_ptr<TScopedTestSettings> fSettings;
};

TEST_F(SelectRows, ValidRowsBecomeConditionsAndEmptyOnesTakeNoPart)
{
    // The third row holds nothing but blanks and drops out, so four rows give three conditions and
    // three recorded rows. Conditions[2] is therefore the Mean Facility row, whose operator 0
    // becomes stNull.
    std::vector<TFullSearchRow> rows = {Row("Title", 7, "heart", "", 2), Row("Number", 6, "10", "20", 1),
                                        Row("Title", 0, "  ", "", 0), Row("Mean Facility", 2, "0.4")};
    const TFullSearch s = BuildFullSearch(rows, FieldSelections());
    EXPECT_FALSE(s.Failed());
    ASSERT_EQ(s.Conditions.size(), 3u);
    EXPECT_EQ(s.Recorded.size(), 3u);
    EXPECT_EQ(s.Conditions[0]->Comparison(), C::ctContains);
    EXPECT_EQ(s.Conditions[0]->SelectionType(), stOr);
    EXPECT_EQ(s.Conditions[1]->Comparison(), C::ctBetween);
    EXPECT_EQ(s.Conditions[1]->Value2(), "20");
    EXPECT_EQ(s.Conditions[2]->SelectionType(), stNull);
    // The statistics field asks the list for what it needs.
    EXPECT_TRUE(s.Options.Contains(dqoStats));
    EXPECT_EQ(s.Recorded[1].sEnd, "20");
}

TEST_F(SelectRows, AValueThatDoesNotFitItsFieldFailsTheSearchButKeepsTheRows)
{
    struct TBad {
        TFullSearchRow Row;
        const char *Error;
        TSearchBox Box;
    };
    // Being made of digits is not enough: 99999999999 does not fit a 32-bit integer, and
    // 31/02/2026 is well formed but no day of the calendar. Where the start is valid and the end
    // is not, the error has to point to the end box.
    const TBad cases[] = {
        {Row("Number", 0, "12a"), "Invalid numeric value.", TSearchBox::Start},
        {Row("Number", 6, "1", "x"), "Invalid numeric value.", TSearchBox::End},
        {Row("Number", 0, "99999999999"), "Invalid numeric value.", TSearchBox::Start},
        {Row("Mean Facility", 0, "half"), "Invalid numeric value.", TSearchBox::Start},
        {Row("Creation Date", 0, "31/02/2026"), "Invalid date.", TSearchBox::Start},
        {Row("Creation Date", 6, "01/01/2026", "soon"), "Invalid date.", TSearchBox::End},
    };
    for (const TBad &c : cases) {
        // The bad row stands between two valid ones. ErrorRow counts from 0, so it must be 1, and
        // the valid row after it must still be recorded.
        std::vector<TFullSearchRow> rows = {Row("Title", 7, "a", "", 1), c.Row, Row("Title", 7, "b")};
        const TFullSearch s = BuildFullSearch(rows, FieldSelections());
        EXPECT_EQ(s.Error, QLatin1String(c.Error)) << c.Row.Start.toStdString();
        EXPECT_EQ(s.ErrorRow, 1);
        EXPECT_EQ(s.ErrorBox, c.Box);
        EXPECT_EQ(s.Recorded.size(), 3u); // every row is still remembered as typed
    }
}

TEST(SelectNumbers, APastedListKeepsTheNumbersOfTheCurrentBank)
{
    struct TCase {
        QStringList Lines;
        QStringList Expected;
    };
    // The bank before the backslash is compared without regard to case. A line of the current bank
    // loses the prefix and, if a number follows, its blanks and leading zeros: BANK1\012 becomes
    // 12. Lines of other banks and blank lines go, and lines without a prefix stay exactly as
    // typed.
    const TCase cases[] = {
        {{"bank1\\12", "bank2\\13"}, {"12"}},
        {{"BANK1\\012", " 7, ", "", "  ", "\t9\t"}, {"12", " 7, ", "\t9\t"}},
        {{"Bank1\\ 5", "other\\6", "\\8"}, {"5"}},
        // Nothing is joined: what is no number stays for the search to refuse.
        {{"1a2", "3 4"}, {"1a2", "3 4"}},
        {{"bank1\\x"}, {"x"}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(CleanNumberLines(c.Lines, "BANK1"), c.Expected) << c.Lines.join('|').toStdString();
}

TEST(SelectNumbers, ATypedListTakesNumbersAndRangesSeparatedByLinesCommasOrBlanksAndRefusesTheRest)
{
    struct TCase {
        QString Text;
        QList<int> Numbers;
        QString Bad;
    };
    // Ranges include both ends, and the numbers keep the typed order, so 30, 5, 12 is not sorted.
    // One bad entry empties the whole result: "12, 1a2" gives no numbers and 1a2 as Bad. Zero,
    // negative numbers and ranges that run backwards are refused, and 1-200000 shows that a very
    // long range is refused as well.
    const TCase cases[] = {
        {"1-8, 20, 21", {1, 2, 3, 4, 5, 6, 7, 8, 20, 21}, {}},
        {"30\n5\r\n12", {30, 5, 12}, {}},
        {"4 - 6\t9,,10", {4, 5, 6, 9, 10}, {}},
        {"7-7", {7}, {}},
        {"", {}, {}},
        {"12, 1a2", {}, "1a2"},
        {"8-3", {}, "8-3"},
        {"0", {}, "0"},
        {"99999999999", {}, "99999999999"},
        {"1-2-3", {}, "1-2-3"},
        {"-4", {}, "-4"},
        {"1-200000", {}, "1-200000"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        const TTypedNumbers typed = TypedNumbers(c.Text);
        // As vectors: two empty lists compare with a null data pointer, which the sanitizer refuses.
        EXPECT_EQ(std::vector<int>(typed.Numbers.begin(), typed.Numbers.end()),
                  std::vector<int>(c.Numbers.begin(), c.Numbers.end()));
        EXPECT_EQ(typed.Bad, c.Bad);
    }
    // The message quotes the refused entry and uses the given noun in both singular and plural.
    EXPECT_EQ(TypedNumbersRule("Question", "1a2"),
              "\"1a2\" is not a Question number.\n\nType Question numbers separated by line breaks, commas or blanks, "
              "and ranges such as 1-8 for the numbers 1 to 8.");
}

// --- the preview list ---

class TFakePrompts : public IPreviewPrompts
{
public:
    bool ConfirmNoItems(const QString &text) override
    {
        Asked << text;
        return NoItemsAnswer;
    }
    void WarnNoItems(const QString &text) override { Asked << text; }
    TYesNoToAll AskRelation(TRelationPrompt, const QString &text) override
    {
        Asked << text;
        // Queued answers are used up first, in order; after that DefaultAnswer applies to every
        // further question.
        return Answers.empty() ? DefaultAnswer : TakeAnswer();
    }
    // Hands the stored entry over with its ownership. The map keeps the number with an empty
    // pointer, so a second request for the same question returns null, as an unknown number does.
    std::unique_ptr<TDisplayQuestion> LoadLinked(const QString &, int number) override
    {
        auto found = Outside.find(number);
        if (found == Outside.end())
            return nullptr;
        return std::move(found->second);
    }
    TYesNoToAll TakeAnswer()
    {
        const TYesNoToAll a = Answers.front();
        Answers.erase(Answers.begin());
        return a;
    }
    QStringList Asked;
    bool NoItemsAnswer = false;
    std::vector<TYesNoToAll> Answers;
    TYesNoToAll DefaultAnswer = ynYes;
    std::map<int, std::unique_ptr<TDisplayQuestion>> Outside;
};

// An entry built in memory, without a database. It is active by default, which matters because a
// linked question that is not active is not offered.
std::unique_ptr<TDisplayQuestion> Entry(int number, TQuestionStyle style = qsSingleCA, int items = 4)
{
    auto q = std::make_unique<TDisplayQuestion>();
    q->SetBankName(QStringLiteral("BANKA"));
    q->SetNumber(number);
    q->SetStyle(style);
    q->SetStatus(qstActive);
    q->SetDisplayItemCount(items);
    return q;
}

// Fixture for TPreviewLogic. The logic is declared after the list and the prompts because it is
// constructed from them. Entries are added first, and Build then makes the rows.
class PreviewRules : public ::testing::Test
{
protected:
    void SetUp() override { fSettings = std::make_unique<TScopedTestSettings>(QString()); }
    void TearDown() override { fSettings.reset(); }
    // The list takes ownership of the entry. The returned pointer stays usable for setting
    // relations or a status, since moving the unique_ptr does not move the question.
    TDisplayQuestion *Add(int number, TQuestionStyle style = qsSingleCA, int items = 4)
    {
        auto q = Entry(number, style, items);
        TDisplayQuestion *p = q.get();
        fList.Add(std::move(q));
        return p;
    }
    // Gives -1 when no row has the number. Looking the row up each time keeps the tests correct
    // after a sort or after a linked question has been added.
    int RowOf(int number) { return fLogic.FindRowByNumber(QString::number(number)); }
    bool Ticked(int number) { return fLogic.Row(RowOf(number)).Ticked; }
    std::unique_ptr<TScopedTestSettings> fSettings;
    TDisplayQuestionList fList;
    TFakePrompts fPrompts;
    TPreviewLogic fLogic{fList, fPrompts};
    // A fixed seed makes the runs repeatable. The tests still check counts and rules rather than
    // which questions were drawn.
    std::mt19937 fRandom{7};
};

TEST_F(PreviewRules, ExtendedMatchingQuestionsCountTheirItemsAsPlaces)
{
    for (int n = 1; n <= 10; ++n)
        Add(n);
    for (int n = 11; n <= 13; ++n)
        Add(n, qsExtended, 4);
    fLogic.Build();
    // Ten single questions take one place each and three extended ones take four: 10 + 3 x 4 = 22.
    // Ticking question 12 uses four of them, which leaves 18.
    EXPECT_EQ(fLogic.FoundPlaces(), 22);
    EXPECT_EQ(fLogic.AvailablePlaces(), 22);
    fLogic.SetTicked(RowOf(12), true);
    EXPECT_EQ(fLogic.TickedPlaces(), 4);
    EXPECT_EQ(fLogic.AvailablePlaces(), 18);
}

TEST_F(PreviewRules, RandomTicksTheAskedPlaces)
{
    for (int n = 1; n <= 12; ++n)
        Add(n);
    fLogic.Build();
    EXPECT_EQ(fLogic.SelectRandom(5, fRandom), 5);
    EXPECT_EQ(fLogic.TickedRows(), 5);
    // Asking for more than there are takes them all and ends.
    EXPECT_EQ(fLogic.SelectRandom(40, fRandom), 12);
}

TEST_F(PreviewRules, RandomOverExtendedMatchingTakesOneWholeAndItemsOfAnother)
{
    for (int n = 1; n <= 4; ++n)
        Add(n, qsExtended, 4);
    fLogic.Build();
    // Six places out of questions with four items each need one whole question and two items of a
    // second. The counts per question are sorted before the comparison, because it is random which
    // of the two comes first.
    EXPECT_EQ(fLogic.SelectRandom(6, fRandom), 6);
    std::vector<int> selected;
    for (int r = 0; r < fLogic.RowCount(); ++r)
        if (fLogic.Row(r).Ticked)
            selected.push_back(fLogic.Question(r)->GetSelected(qsNone));
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<int>{2, 4}));
}

TEST_F(PreviewRules, RandomWithRelatedQuestionsStillEndsWithTheAskedNumber)
{
    // Pairs of related questions: ticking one offers the other for removal, which the user accepts.
    for (int n = 1; n <= 16; ++n) {
        TDisplayQuestion *q = Add(n);
        // Pairs 1 with 2, 3 with 4 and so on up to 15 with 16. Ticking one of a pair removes the
        // other, so a draw can leave the count unchanged. At most eight questions can be ticked
        // together, so six is reachable, but the choice has to go on after such losses.
        q->Related().Add(QString::number(n % 2 ? n + 1 : n - 1));
    }
    fLogic.Build();
    fPrompts.DefaultAnswer = ynYes;
    EXPECT_EQ(fLogic.SelectRandom(6, fRandom), 6);
    EXPECT_EQ(fLogic.TickedRows(), 6);
}

TEST_F(PreviewRules, TickingARelatedQuestionOffersTheOtherForRemoval)
{
    // The relation is entered on one side only, 7 to 9 and 8 to 10. Ticking 9 and 10 therefore
    // raises no question, and the first one comes when 7 is ticked.
    Add(7)->Related().Add("9");
    Add(9);
    Add(8)->Related().Add("10");
    Add(10);
    fLogic.Build();
    fLogic.SetTicked(RowOf(9), true);
    fLogic.SetTicked(RowOf(10), true);
    fPrompts.Answers = {ynYesToAll};
    fLogic.SetTicked(RowOf(7), true);
    ASSERT_EQ(fPrompts.Asked.size(), 1);
    EXPECT_EQ(fPrompts.Asked[0], "Question 7 is related to Question 9.\nRemove Question 9?");
    EXPECT_FALSE(Ticked(9));
    // The entry in the list loses its selection at once, without waiting for Finish.
    EXPECT_EQ(fList.FindNumber(9)->ExamStatus(), estNone);
    // Yes to all holds: the next related tick is removed without asking.
    fLogic.SetTicked(RowOf(8), true);
    EXPECT_EQ(fPrompts.Asked.size(), 1);
    EXPECT_FALSE(Ticked(10));
    EXPECT_TRUE(Ticked(8));
}

TEST_F(PreviewRules, ALinkedQuestionFromOutsideIsAddedTicked)
{
    Add(7)->Linked().Add("12");
    Add(8)->Linked().Add("13");
    // Question 12 is not in the list, so the logic has to ask LoadLinked for it. The default
    // answer Yes then adds it, which makes three entries: 7, 8 and 12.
    auto outside = Entry(12);
    fPrompts.Outside[12] = std::move(outside);
    auto deleted = Entry(13);
    deleted->SetStatus(qstDeleted);
    fPrompts.Outside[13] = std::move(deleted);
    fLogic.Build();
    fLogic.SetTicked(RowOf(7), true);
    // Checked with ASSERT because the row number is used as an index right after.
    ASSERT_GE(RowOf(12), 0);
    EXPECT_TRUE(Ticked(12));
    EXPECT_TRUE(fLogic.Row(RowOf(12)).AddedLink);
    EXPECT_EQ(fPrompts.Asked.back(), "Linked Question 12 is not in the current selection.\nDo you want to add it?");
    EXPECT_EQ(fList.Count(), 3);
    // A partner that is not active stays out, unasked.
    const int asked = int(fPrompts.Asked.size());
    fLogic.SetTicked(RowOf(8), true);
    EXPECT_EQ(RowOf(13), -1);
    EXPECT_EQ(fPrompts.Asked.size(), asked);
}

TEST_F(PreviewRules, UntickingFollowsTheLinkedPartnerButLeavesADeletedOne)
{
    Add(7)->Linked().Add("12");
    TDisplayQuestion *partner = Add(12);
    partner->Linked().Add("7");
    // The entries are marked as selected before Build, which must take their status over as ticks.
    // The ASSERT on question 12 confirms that.
    partner->SetExamStatus(estSelected);
    Add(8)->Linked().Add("13");
    TDisplayQuestion *gone = Add(13);
    gone->SetStatus(qstDeleted);
    gone->SetExamStatus(estSelected);
    fList.FindNumber(7)->SetExamStatus(estSelected);
    fList.FindNumber(8)->SetExamStatus(estSelected);
    fLogic.Build();
    ASSERT_TRUE(Ticked(12));
    // One answer is enough. Question 12 links back to 7, but removing it must not ask about 7
    // again, and the deleted question 13 is left ticked without a question. The final count of one
    // covers both.
    fPrompts.Answers = {ynYes};
    fLogic.SetTicked(RowOf(7), false);
    EXPECT_EQ(fPrompts.Asked.value(0), "Question 7 is linked to Question 12.\nRemove Question 12?");
    EXPECT_FALSE(Ticked(12));
    fLogic.SetTicked(RowOf(8), false);
    EXPECT_TRUE(Ticked(13));
    EXPECT_EQ(fPrompts.Asked.size(), 1);
}

TEST_F(PreviewRules, QuestionsWithoutItemsAreAskedOrRefused)
{
    // The two styles differ: a single-answer question without items can still be selected if the
    // user confirms, while an extended one takes its places from its items and would have none, so
    // it is refused with a warning.
    Add(1, qsSingleCA, 0);
    Add(2, qsExtended, 0);
    fLogic.Build();
    fPrompts.NoItemsAnswer = false;
    fLogic.SetTicked(RowOf(1), true);
    EXPECT_FALSE(Ticked(1));
    fLogic.SetTicked(RowOf(2), true);
    EXPECT_FALSE(Ticked(2));
    EXPECT_EQ(fPrompts.Asked, (QStringList{"Question 1 has no items, do you still want to select it?",
                                           "Question 2 has no items and cannot be selected."}));
    fPrompts.NoItemsAnswer = true;
    fLogic.SetTicked(RowOf(1), true);
    EXPECT_TRUE(Ticked(1));
}

TEST_F(PreviewRules, CancelLeavesEveryEntryUnselectedAndOkWritesTheTicks)
{
    for (int n = 1; n <= 3; ++n)
        Add(n);
    fLogic.Build();
    fLogic.SelectAll();
    EXPECT_EQ(fLogic.TickedRows(), 3);
    fLogic.SetTicked(RowOf(2), false);
    fLogic.Finish(true);
    EXPECT_EQ(fList.FindNumber(1)->ExamStatus(), estSelected);
    EXPECT_EQ(fList.FindNumber(2)->ExamStatus(), estNone);
    // Cancel clears the status of the entries even though the rows of 1 and 3 are still ticked and
    // an OK had already written them.
    fLogic.Finish(false);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(fList.FindNumber(n)->ExamStatus(), estNone);
}

TEST_F(PreviewRules, AStatisticsColumnSortsMissingValuesFirstAscending)
{
    // Questions 2 and 4 have no value. They come first in ascending order and last in descending
    // order, but in both cases as 2, 4. Equal values keep their order, so the descending result is
    // not simply the ascending one reversed.
    const std::map<int, QString> facility = {{1, "0.50"}, {2, "n/a"}, {3, "0.20"}, {4, "n/a"}, {5, "0.90"}};
    for (const auto &f : facility)
        Add(f.first);
    fLogic.Build();
    // Sort gets the column's text through this function, so the test can supply facilities without
    // storing any statistics.
    auto text = [&](TDisplayQuestion &q) { return facility.at(q.Number()); };
    auto order = [&] {
        QStringList out;
        for (int r = 0; r < fLogic.RowCount(); ++r)
            out << QString::number(fLogic.Question(r)->Number());
        return out.join(',');
    };
    fLogic.Sort(text, ctReal, 1);
    EXPECT_EQ(order(), "2,4,3,1,5");
    fLogic.Sort(text, ctReal, -1);
    EXPECT_EQ(order(), "5,1,3,2,4");
}

TEST(PreviewCompare, ColumnTypesCompareTheirOwnWay)
{
    // As text, 9 would come after 10. The string column ignores case, since by character code
    // Banana would precede apple.
    EXPECT_LT(CompareColumnTexts(ctInteger, "9", "10"), 0);
    EXPECT_LT(CompareColumnTexts(ctString, "apple", "Banana"), 0);
    EXPECT_EQ(CompareColumnTexts(ctString, "Apple", "apple"), 0);
    EXPECT_LT(CompareColumnTexts(ctReal, "n/a", "-5"), 0);
    // Texts that are no number are equal among themselves and lie below every number, even a
    // negative one. The date column treats Never the same way.
    EXPECT_EQ(CompareColumnTexts(ctReal, "n/a", ""), 0);
    EXPECT_LT(CompareColumnTexts(ctDate, "Never", "01/01/2020"), 0);
    EXPECT_LT(CompareColumnTexts(ctDate, "01/01/2020 10:00", "02/01/2020"), 0);
    // Two different flags compare as equal, so this column type gives a sort nothing to order by.
    EXPECT_EQ(CompareColumnTexts(ctBoolean, "True", "False"), 0);
}

// --- the item preview ---

TEST(PreviewItemRules, RandomItemsNeverTakeAnOmittedOne)
{
    std::mt19937 random(3);
    const std::vector<bool> omitted = {false, true, false, false, true, false};
    // Repeated because a single draw could miss the omitted rows 1 and 4 by luck. The set in each
    // round shows that no row is drawn twice.
    for (int round = 0; round < 20; ++round) {
        const std::vector<int> rows = RandomItemRows(omitted, 3, random);
        ASSERT_EQ(rows.size(), 3u);
        for (int r : rows)
            EXPECT_FALSE(omitted[std::size_t(r)]);
        EXPECT_EQ(std::set<int>(rows.begin(), rows.end()).size(), 3u);
    }
    // Four rows are not omitted. Asking for more than that returns these four in row order and
    // does not fail.
    EXPECT_EQ(RandomItemRows(omitted, 10, random), (std::vector<int>{0, 2, 3, 5}));
}

TEST(PreviewItemRules, TheBandIsTheLastWhoseBoundsHoldTheValue)
{
    TStatsList ranges;
    auto band = [&](const char *name, float lower, float upper) {
        auto r = std::make_unique<TFacilityRange>();
        r->Description = QLatin1String(name);
        r->Lower = lower;
        r->Upper = upper;
        ranges.Add(std::move(r));
    };
    band("Hard", 0, 0.3f);
    band("Fair", 0.3f, 0.7f);
    band("Easy", 0.7f, 1);
    // The value 0.3 is the upper bound of Hard and the lower bound of Fair. As the lower bound is
    // excluded, it belongs to Hard, and for the same reason 0 falls into no band. NaN fails every
    // comparison and gets an empty text as well.
    EXPECT_EQ(StatsRangeDescription(ranges, 0.3f), "Hard"); // lower < value <= upper
    EXPECT_EQ(StatsRangeDescription(ranges, 0.31f), "Fair");
    EXPECT_EQ(StatsRangeDescription(ranges, 0), "");
    EXPECT_EQ(StatsRangeDescription(ranges, NAN), "");
}

TEST(PreviewItemRules, TicksAreWrittenIntoTheQuestion)
{
    TScopedTestSettings settings{QString()};
    auto q = NewStyleQuestion(qsMultipleTF, 1, 4, 3);
    // The ticks are counted from 0 but the selected items are stored as numbers from 1, so
    // positions 1 and 3 become 2 and 4. ItemOf counts from 0 again: item 1 is selected, item 2 is
    // not.
    ApplyItemTicks(*q, {false, true, false, true});
    EXPECT_EQ(q->ExamStatus(), estSelected);
    EXPECT_EQ(q->SelectedItems().ToQStringList(), (QStringList{"2", "4"}));
    EXPECT_EQ(q->Text(0)->SelectedCount(), 2);
    EXPECT_EQ(ItemOf<TItem>(q->Text(0), 1)->ExamStatus(), estSelected);
    EXPECT_EQ(ItemOf<TItem>(q->Text(0), 2)->ExamStatus(), estNone);
    // Without a single tick the question itself is no longer selected, and the items stored by the
    // earlier call have to be gone.
    ApplyItemTicks(*q, {false, false, false, false});
    EXPECT_EQ(q->ExamStatus(), estNone);
    EXPECT_TRUE(q->SelectedItems().IsEmpty());
}

} // namespace
