// The statistics columns of the question CSV export: one group per statistics entry for the question, its
// items, the pseudo-items and the responses of extended-matching items.
#include "document/QuestionStatsColumns.h"
#include "model/OSCEStats.h"
#include "tests/document/ExportTestSupport.h"

#include <set>
#include <utility>
#include <vector>

using namespace exporttest;

namespace
{

// Builds one use of a question in March 2024. A NAN mean stands for a use whose mean is unset,
// which the export shows as n/a.
std::unique_ptr<TSCAQnStats> ScaEntry(int testNo, int day, int candidates, float mean)
{
    auto s = std::make_unique<TSCAQnStats>();
    s->SetTestNo(testNo);
    s->SetTestName(QStringLiteral("Test %1").arg(testNo));
    s->SetTestDate(EncodeDate(2024, 3, day));
    s->SetNoOfCands(candidates);
    s->SetMean(mean);
    return s;
}

// Item numbers count from 0, so item 0 is the row labelled A. The negative numbers -2 and -1 stand
// for the pseudo-items, exported as Multi and Blank.
std::unique_ptr<TSCAItemStats> ScaItemStats(int itemNo, int thisResp, int top, int mid, int low)
{
    auto it = std::make_unique<TSCAItemStats>();
    it->SetItemNo(itemNo);
    it->SetThisResp(thisResp);
    it->SetTopThird(top);
    it->SetMidThird(mid);
    it->SetLowThird(low);
    it->SetItemDisc(0.125f);
    // NAN marks the figure as unset, unlike 0, which would be exported as a real value.
    it->SetTestPCMean(NAN);
    return it;
}

class QuestionStatsColumnsTest : public ExportTest
{
protected:
    // A single correct answer question used three times; the second entry has no mean.
    std::unique_ptr<TQuestion> UsedThreeTimes(int items)
    {
        // With items set to 0 the rows hold question figures alone; the item tests ask for one or
        // three items.
        auto q = MakeQuestion(qsSingleCA, items);
        auto &stats = q->Text(0)->Stats();
        // The dates go in as 20, 1 and 10 March, so an export that merely kept the stored order,
        // or reversed it, could not pass for newest first. Tests that index the entries rely on
        // this order: 0 is the newest, 1 the one without a mean and 2 the middle one.
        stats.push_back(ScaEntry(7, 20, 40, 0.75f));
        stats.push_back(ScaEntry(5, 1, 30, NAN));
        stats.push_back(ScaEntry(6, 10, 20, 0.5f));
        return q;
    }
};

// The same three entries are exported as rows and then as column groups. On separate rows the
// title stands in the first row and the later rows start with an empty field, so the statistics
// stay under their headings.
TEST_F(QuestionStatsColumnsTest, EveryEntryHasItsOwnRowOrItsOwnColumnsOnOneLine)
{
    auto q = UsedThreeTimes(0);
    TReportOptions o;
    o.HeaderLine = true;
    o.ShortNames = true;
    o.Title = true;
    o.AllStats = true;
    o.StatsDate = true;
    o.StatsMean = true;
    Export({q.get()}, o);
    // Newest first; the unset mean is "n/a".
    EXPECT_EQ(Text(qsSingleCA), "Title,\"Q Used\",\"E Mean\"\r\n"
                                "Hand,20/03/2024," +
                                    Num("0.75") +
                                    "\r\n"
                                    ",10/03/2024," +
                                    Num("0.50") +
                                    "\r\n"
                                    ",01/03/2024,n/a\r\n");

    // The list is emptied before another export so that the comparison sees the lines of that
    // export alone.
    fLists[qsSingleCA].Clear();
    // On one line the headings must repeat with the values: three entries of two columns each give
    // six statistics columns after the title.
    o.OneLine = true;
    Export({q.get()}, o);
    EXPECT_EQ(Text(qsSingleCA), "Title,\"Q Used\",\"E Mean\",\"Q Used\",\"E Mean\",\"Q Used\",\"E Mean\"\r\n"
                                "Hand,20/03/2024," +
                                    Num("0.75") + ",10/03/2024," + Num("0.50") + ",01/03/2024,n/a\r\n");

    // Any number of most recent entries asked for exports the latest one.
    fLists[qsSingleCA].Clear();
    o.AllStats = false;
    o.MostRecentStats = 3;
    Export({q.get()}, o);
    EXPECT_EQ(Text(qsSingleCA), "Title,\"Q Used\",\"E Mean\"\r\nHand,20/03/2024," + Num("0.75") + "\r\n");
}

// The summary covers the uses together, so it takes one row without AllStats or MostRecentStats.
// The heading of the mean depends on the data: Overall Mean when it is weighted by candidates,
// Mean Facility when it is the plain average.
TEST_F(QuestionStatsColumnsTest, SummaryOfAllUsesAndTheMeanWeightedByTheCandidatesWithAMean)
{
    auto q = UsedThreeTimes(0);
    TReportOptions o;
    o.HeaderLine = true;
    o.StatsTimesUsed = true;
    o.StatsLastUsed = true;
    // The total counts the candidates of the use without a mean as well: 40 + 30 + 20 = 90,
    // although the weighted mean divides by 60.
    o.StatsTotalCands = true;
    o.StatsMeanFacility = true;
    Export({q.get()}, o);
    // (40 x 0.75 + 20 x 0.5) / 60: the 30 candidates of the use without a mean do not count.
    EXPECT_EQ(Text(qsSingleCA), "\"Times Used\",\"Last Used\",\"Total Candidates\",\"Overall Mean\"\r\n"
                                "3,20/03/2024,90," +
                                    Num("0.67") + "\r\n");

    fLists[qsSingleCA].Clear();
    // A use with a mean but no candidates cannot be weighted, so the export falls back to the
    // plain average: (0.75 + 0.45) / 2 = 0.60. Weighting would have given 0.45, from the other use
    // alone.
    q->Text(0)->Stats()[0]->SetNoOfCands(0);
    q->Text(0)->Stats()[2]->SetMean(0.45f);
    // This removes the use of 1 March, leaving 0 + 20 = 20 candidates. It relies on the export
    // before it having left the stored entries in their original order; sorting them in place
    // would have put 10 March at this position.
    q->Text(0)->Stats().erase(q->Text(0)->Stats().begin() + 1);
    Export({q.get()}, o);
    EXPECT_EQ(Text(qsSingleCA), "\"Times Used\",\"Last Used\",\"Total Candidates\",\"Mean Facility\"\r\n"
                                "2,20/03/2024,20," +
                                    Num("0.60") + "\r\n");

    fLists[qsSingleCA].Clear();
    // Without uses the row is still written: the count is 0, the date and the candidates are n/a,
    // and the mean appears as NAN rather than n/a.
    q->Text(0)->Stats().clear();
    Export({q.get()}, o);
    EXPECT_EQ(Text(qsSingleCA), "\"Times Used\",\"Last Used\",\"Total Candidates\",\"Overall Mean\"\r\n"
                                "0,n/a,n/a,NAN\r\n");
}

// Rows are grouped by item first and by entry second: the three entries under A, then the three
// under Multi, then the three under Blank. The item number and text stand in the first row alone.
TEST_F(QuestionStatsColumnsTest, ItemStatisticsRowsPerEntryAndThePseudoItems)
{
    auto q = UsedThreeTimes(1);
    auto &stats = q->Text(0)->Stats();
    // Percentages are taken of the candidates of the same entry: 10 of 40 is 25.00 here, and 1 of
    // 40 gives the 2.50 of the Multi row.
    stats[0]->Items().push_back(ScaItemStats(0, 10, 5, 3, 2));
    stats[0]->Items().push_back(ScaItemStats(-2, 1, 1, 0, 0));
    // The count of -1 means unknown, so the percentage derived from it has to be n/a too instead
    // of a negative share.
    stats[0]->Items().push_back(ScaItemStats(-1, -1, 0, 0, 0));
    // Index 2 is the entry of 10 March with 20 candidates, so 5 responses are again 25.00 percent.
    // Index 1 is left without item statistics on purpose.
    stats[2]->Items().push_back(ScaItemStats(0, 5, 1, 2, 2));
    TReportOptions o;
    o.HeaderLine = true;
    o.ShortNames = true;
    o.QuestionText = true;
    o.AllStats = true;
    o.StatsRespFreq = true;
    o.StatsPercent = true;
    Export({q.get()}, o);
    // The entry of 1 March has no item statistics: only the item label. Multi and Blank rows follow, without
    // headings of their own on separate rows; a negative count is "n/a".
    EXPECT_EQ(Text(qsSingleCA), "\"Q Text\",\"I No.\",\"I Text\",Item,\"I Total\",\"I %\"\r\n"
                                ",1,\"Item 1\",A,10," +
                                    Num("25.00") +
                                    "\r\n"
                                    ",,,A,5," +
                                    Num("25.00") +
                                    "\r\n"
                                    ",,,A\r\n"
                                    ",,,Multi,1," +
                                    Num("2.50") +
                                    "\r\n"
                                    ",,,Multi,5," +
                                    Num("25.00") +
                                    "\r\n"
                                    ",,,Multi\r\n"
                                    ",,,Blank,n/a,n/a\r\n"
                                    ",,,Blank,5," +
                                    Num("25.00") +
                                    "\r\n"
                                    ",,,Blank\r\n");
}

// The first export checks the right-answer block, the second the proportions and correlations per
// possible response. Both read the same single entry.
TEST_F(QuestionStatsColumnsTest, TrueFalseBlockOfASingleTrueFalseEntry)
{
    auto q = MakeQuestion(qsSingleTF, 0);
    auto s = std::make_unique<TSTFQnStats>();
    s->SetTestDate(EncodeDate(2024, 5, 1));
    s->SetNoOfCands(40);
    // For a true/false question 1 is exported as True and 0 as False.
    s->SetAnswer(1);
    // The thirds add up to the total of the row: 10 + 8 + 2 = 20 right answers, which is 50.00
    // percent of the 40 candidates.
    s->SetTopThirdRight(10);
    s->SetMidThirdRight(8);
    s->SetLowThirdRight(2);
    s->SetTestMeanRight(NAN);
    // P-True is a proportion, not a percentage: 20 of 40 candidates gives 0.500.
    s->SetCandsTrue(20);
    // The next two values show the rounding: the discrimination keeps three decimals, 0.3126
    // becoming 0.313, and the mean keeps one, 61.26 becoming 61.3.
    s->SetItemDiscTrue(0.3126f);
    s->SetTestPCMeanTrue(61.26f);
    q->Text(0)->Stats().push_back(std::move(s));
    TReportOptions o;
    o.HeaderLine = true;
    o.MostRecentStats = 1;
    o.StatsCorrect = true;
    o.StatsThirds = true;
    o.StatsRespFreq = true;
    o.StatsPercent = true;
    o.StatsMeanResp = true;
    Export({q.get()}, o);
    TStringList headings, values;
    // Parsing the lines back removes the quotes around headings with blanks, so headings and
    // values can be matched by position.
    headings.SetCommaText(fLists[qsSingleTF][0]);
    values.SetCommaText(fLists[qsSingleTF][1]);
    // A heading without a value, or the reverse, would shift the columns after it. This check
    // covers the whole line, while the comparisons below look at the first seven columns.
    ASSERT_EQ(headings.Count(), values.Count());
    EXPECT_EQ(headings.ToQStringList().mid(0, 7).join('|'), "Answer Key|Right - Top Third|Right - Mid Third|"
                                                            "Right - Low Third|Right - Total|Right - Percent|"
                                                            "Right - Mean Score");
    EXPECT_EQ(values.ToQStringList().mid(0, 7).join('|'), "True|10|8|2|20|" + Num("50.00") + "|n/a");

    // The P, R and M columns of a true/false answer.
    fLists[qsSingleTF].Clear();
    // Fresh options drop the switches of the first export, whose columns would otherwise stand
    // beside the P, R and M columns.
    o = TReportOptions();
    o.ShortNames = true;
    o.HeaderLine = true;
    o.MostRecentStats = 1;
    o.StatsItemDisc = true;
    Export({q.get()}, o);
    headings.SetCommaText(fLists[qsSingleTF][0]);
    values.SetCommaText(fLists[qsSingleTF][1]);
    EXPECT_EQ(headings.ToQStringList().join('|'), "P-DK|R-DK|M-DK|P-False|R-False|M-False|P-True|R-True|M-True|P-Void");
    // The first six values belong to DK and False, so position 6 is P-True. The last value is
    // P-Void, which has no R or M beside it.
    EXPECT_EQ(values.ToQStringList().mid(6).join('|'),
              Num("0.500") + '|' + Num("0.313") + '|' + Num("61.3") + '|' + Num("0.000"));
}

// A stored value that no analysis could have given (an answer beyond the question's items or outside true and
// false, a point biserial beyond -1 to 1) is exported as unknown, and the export goes on; a percentage facility and
// a discrimination index stay as they are.
TEST_F(QuestionStatsColumnsTest, ValuesOutsideWhatTheyCanBeAreExportedAsUnknown)
{
    auto tf = MakeQuestion(qsSingleTF, 0);
    auto s = std::make_unique<TSTFQnStats>();
    s->SetNoOfCands(4);
    // True/false answers are 0 or 1, so 2 is the first value past the range. The candidates beside
    // it must still be exported.
    s->SetAnswer(2);
    tf->Text(0)->Stats().push_back(std::move(s));
    TReportOptions o;
    o.HeaderLine = true;
    o.Title = true;
    o.MostRecentStats = 1;
    o.StatsCands = true;
    o.StatsCorrect = true;
    Export({tf.get()}, o);
    EXPECT_EQ(Text(qsSingleTF).toStdString(), "Title,\"No. of Candidates\",\"Answer Key\"\r\nHand,4,n/a\r\n");

    // Three items make 0 to 2 the valid answers, shown as A to C, and 3 the first one beyond them.
    auto sca = UsedThreeTimes(3);
    // The cast is valid because ScaEntry built the entry. Index 0 is also the newest use, the one
    // MostRecentStats exports, so changes made through this pointer show up in the row.
    auto *latest = static_cast<TSCAQnStats *>(sca->Text(0)->Stats()[0].get());
    latest->SetFacility(65.5f);
    // A discrimination index of 1.5 is passed through as 1.50, whereas the point biserial of -4
    // set next has to come out as n/a.
    latest->SetItemDisc(1.5f);
    latest->SetPointBiser(-4.0f);
    // The options carry over from the true/false part, so title, candidates and answer key precede
    // the three columns switched on here.
    o.StatsFacility = o.StatsDiscrim = o.StatsPointBiser = true;
    // An answer of -1 means that none is set and gives an empty field; other negative numbers are
    // out of range and give n/a.
    const struct {
        int Answer;
        QString Shown;
    } answers[] = {{-1, ""}, {0, "A"}, {2, "C"}, {3, "n/a"}, {1000000, "n/a"}, {-7, "n/a"}};
    for (const auto &a : answers) {
        fLists[qsSingleCA].Clear();
        latest->SetAnswer(a.Answer);
        Export({sca.get()}, o);
        EXPECT_EQ(Text(qsSingleCA).toStdString(),
                  ("Title,\"No. of Candidates\",\"Answer Key\",Facility,Discrimination,\"Point Biserial\"\r\n"
                   "Hand,40," +
                   a.Shown + "," + Num("65.50") + "," + Num("1.50") + ",n/a\r\n")
                      .toStdString())
            << a.Answer;
    }
}

// ShortNames changes the headings and must leave the values alone, so both passes expect the same
// second line.
TEST_F(QuestionStatsColumnsTest, ExaminationNameHeadingsShortAndLong)
{
    for (bool shortNames : {true, false}) {
        // Each pass fills its own lists, so nothing from the short headings remains when the long
        // ones are compared.
        TQuestionStyleList lists;
        auto q = UsedThreeTimes(0);
        // A question number of 0 counts as unknown and is shown as n/a, while the exam number 7
        // and its name are still exported.
        q->Text(0)->Stats()[0]->SetTestQnNo(0);
        TReportOptions o;
        o.HeaderLine = true;
        o.ShortNames = shortNames;
        o.MostRecentStats = 1;
        o.StatsName = true;
        q->ExportToFile(fRichEdit, lists, o);
        EXPECT_EQ(QString::fromLatin1(CsvFileBytes(lists[qsSingleCA])),
                  shortNames ? "\"E No.\",\"E Name\",\"EQ No.\"\r\n7,\"Test 7\",n/a\r\n"
                             : "\"Exam Number\",\"Exam Name\",\"Exam Question Number\"\r\n7,\"Test 7\",n/a\r\n");
    }
}

TEST_F(QuestionStatsColumnsTest, ResponseStatisticsOfAnExtendedMatchingItem)
{
    auto q = MakeQuestion(qsExtended, 1, 0);
    auto *em = dynamic_cast<TEMQuestion *>(q->Text(0));
    // The answer of an extended-matching item counts from 1, so 2 is shown as B. Option numbers in
    // the statistics below count from 0, where B is 1.
    em->Stem(0)->SetAnswer(2);
    // The item gets two responses to match the two option statistics, giving the rows A and B.
    for (int j = 0; j < 2; ++j)
        em->Stem(0)->Responses().push_back(std::make_unique<TEMResponse>());
    auto entry = std::make_unique<TEMQnStats>();
    entry->SetTestDate(EncodeDate(2024, 5, 1));
    entry->SetNoOfCands(20);
    auto stem = std::make_unique<TEMItemStats>();
    // The exam number is set on the item statistics and not on the entry. The question's and the
    // item's own columns therefore show n/a, and the 9 appears beside the responses.
    stem->SetTestNo(9);
    for (int j = 0; j < 2; ++j) {
        auto option = std::make_unique<TEMOptionStats>();
        option->SetOptionNo(j);
        // The responses share the 20 candidates: 5 of 20 is 25.00 percent and 15 of 20 is 75.00.
        option->SetThisResp(j == 0 ? 5 : 15);
        option->SetCandCount(20);
        stem->Options().push_back(std::move(option));
    }
    // The options have to be added before this move, because the entry owns the item statistics
    // from here on and the local pointer is empty.
    entry->Items().push_back(std::move(stem));
    em->Stats().push_back(std::move(entry));
    TReportOptions o;
    o.HeaderLine = true;
    o.ShortNames = true;
    o.QuestionText = true;
    o.ShowCorrect = true;
    o.MostRecentStats = 1;
    o.StatsName = true;
    o.StatsPercent = true;
    Export({q.get()}, o);
    // The question's entry, the item's own statistics columns, then the response columns: headings with the
    // first response only, each further response on its own row under them.
    EXPECT_EQ(Text(qsExtended), "\"Q Text\",\"E No.\",\"E Name\",\"EQ No.\",\"I No.\",\"I Text\",\"E No.\",\"E Name\","
                                "\"Answer K\",\"E No.\",\"E Name\",Option,\"O %\"\r\n"
                                ",n/a,,n/a,1,\"Item 1\",n/a,,B,9,,A," +
                                    Num("25.00") +
                                    "\r\n"
                                    ",,,,,,,,,9,,B," +
                                    Num("75.00") + "\r\n");
}

TEST_F(QuestionStatsColumnsTest, WrittenStylesAndStationsShowPassesFacilityAndCorrelation)
{
    auto q = MakeQuestion(qsOSCE, 0);
    auto s = std::make_unique<TOSCEQnStats>();
    // A negative number of passes means unknown, as does a NAN correlation, and both become n/a
    // while the facility between them is exported normally.
    s->SetNoPassed(-1);
    s->SetFacility(0.5f);
    s->SetCorrCoeff(NAN);
    q->Text(0)->Stats().push_back(std::move(s));
    TReportOptions o;
    o.HeaderLine = true;
    o.ShortNames = true;
    o.MostRecentStats = 1;
    o.StatsNoPassed = true;
    o.StatsFacility = true;
    // For a station this option gives the correlation column, headed Q Corr, rather than a
    // discrimination index.
    o.StatsDiscrim = true;
    Export({q.get()}, o);
    EXPECT_EQ(Text(qsOSCE), "NoPassed,\"Q Facil\",\"Q Corr\"\r\nn/a," + Num("0.50") + ",n/a\r\n");
}

TEST_F(QuestionStatsColumnsTest, StatementStatisticsOfAMultipleTrueFalseQuestion)
{
    auto q = MakeQuestion(qsMultipleTF, 2);
    auto entry = std::make_unique<TMTFQnStats>();
    entry->SetNoOfCands(10);
    // The correlation belongs to the question, so it is printed in the first statement's row and
    // the second row starts with an empty field.
    entry->SetQnCorr(0.5f);
    for (int i = 0; i < 2; ++i) {
        auto statement = std::make_unique<TMTFItemStats>();
        statement->SetItemNo(i);
        statement->SetAnswer(i == 0 ? 1 : 0);
        // The second statement has no facility, which shows that an unset figure leaves the rest
        // of its row in place. Discrimination is not set on either statement and is n/a in both
        // rows.
        statement->SetFacility(i == 0 ? 0.75f : NAN);
        entry->Items().push_back(std::move(statement));
    }
    q->Text(0)->Stats().push_back(std::move(entry));
    TReportOptions o;
    o.HeaderLine = true;
    o.ShortNames = true;
    o.MostRecentStats = 1;
    o.StatsDiscrim = true;
    o.StatsFacility = true;
    o.StatsCorrect = true;
    Export({q.get()}, o);
    // The question's correlation, then per statement its label and true/false block, each on its own row.
    EXPECT_EQ(Text(qsMultipleTF), "\"E Corr\",\"I No.\",Item,Facility,Discrim,\"E Answer\"\r\n" + Num("0.50") +
                                      ",1,A," + Num("0.75") +
                                      ",n/a,True\r\n"
                                      ",2,B,n/a,n/a,False\r\n");
}

} // namespace

// Tests the switch on its own, without an export: each option is tried alone against each style.
// StatsFacility, for example, has to turn item rows on for qsEssay but not for qsSingleCA.
TEST(ItemStatsColumns, EachStyleTurnsOnItsItemColumnsForTheFiguresItsItemsHave)
{
    using Flag = bool TReportOptions::*;
    // Per option, the styles whose item rows it turns on; no option turns them on for the others.
    const std::vector<std::pair<Flag, std::set<TQuestionStyle>>> table = {
        {&TReportOptions::StatsFacility, {qsMultipleTF, qsExtended, qsEssay, qsPMP}},
        {&TReportOptions::StatsDiscrim, {qsMultipleTF, qsExtended, qsEssay, qsPMP}},
        {&TReportOptions::StatsPointBiser, {qsMultipleTF, qsExtended}},
        {&TReportOptions::StatsCorrect, {qsMultipleTF, qsExtended}},
        {&TReportOptions::StatsThirds, {qsSingleCA, qsMultipleTF}},
        {&TReportOptions::StatsRespFreq, {qsSingleCA, qsMultipleTF}},
        {&TReportOptions::StatsPercent, {qsSingleCA, qsMultipleTF}},
        {&TReportOptions::StatsMeanResp, {qsSingleCA, qsMultipleTF}},
        {&TReportOptions::StatsItemDisc, {qsSingleCA, qsMultipleTF}},
        {&TReportOptions::StatsPentiles, {qsExtended}},
        {&TReportOptions::StatsNoPassed, {qsEssay, qsPMP}},
        {&TReportOptions::StatsMean, {qsEssay, qsPMP}},
        {&TReportOptions::StatsStdDev, {qsEssay, qsPMP}},
        {&TReportOptions::StatsDate, {}},
        {&TReportOptions::StatsCands, {}},
    };
    // The options of the table are cleared explicitly, so the result does not depend on which of
    // them are on by default.
    TReportOptions none;
    for (const auto &[flag, on] : table)
        none.*flag = false;
    for (int s = 0; s < QuestionStyleCount; ++s) {
        const auto style = TQuestionStyle(s);
        // This is the starting point for the loop below: with the listed options off no style may
        // show item columns, so a true result there comes from the one option set.
        EXPECT_FALSE(ItemStatsSwitchesOn(none, style)) << s;
        for (const auto &[flag, on] : table) {
            TReportOptions o = none;
            o.*flag = true;
            // The comparison works both ways: a style missing from the set has to give false. The
            // empty sets of StatsDate and StatsCands therefore demand false for all styles.
            EXPECT_EQ(ItemStatsSwitchesOn(o, style), on.contains(style)) << "style " << s;
        }
    }
}
