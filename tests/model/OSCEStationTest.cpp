// Clinical stations: scoring by importance groups, renumbering groups, default scores, storage per person sheet
// and load level, and the score paragraphs of the question report.
#include "model/Bank.h"
#include "model/ReportBuilder.h"
#include "tests/model/OSCEStationTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Two items: the first with responses in group 1, the second with responses in group 2.
void BuildGroups(TOSCEStation &s, std::initializer_list<const char *> weights, float max, int firstGroupResponses,
                 int secondGroupResponses, std::initializer_list<const char *> firstScale,
                 std::initializer_list<const char *> secondScale)
{
    // The lines of the two lists pair up by position: group 1 is Core with the first weight, group
    // 2 is Extra with the second. Nothing is recalculated here, so after this call the responses
    // still hold the scales passed in, and a test can compare them before and after.
    s.StationDetail()->SetImportanceText(Lines({"Core", "Extra"}));
    s.StationDetail()->SetImportanceScore(Lines(weights));
    // NAN stands for no maximum; the station total then comes from the responses themselves.
    s.SetMaxScore(max);
    TOSCEItem &a = AddItem(s);
    // The second argument of MakeResponse is the group number, counted from 1; 0 puts a response
    // in no group.
    for (int i = 0; i < firstGroupResponses; ++i)
        a.Responses().push_back(MakeResponse(firstScale, 1));
    TOSCEItem &b = AddItem(s);
    for (int i = 0; i < secondGroupResponses; ++i)
        b.Responses().push_back(MakeResponse(secondScale, 2));
}

// The initializer_list members only refer to their elements and do not own them. That holds as
// long as the cases are built in place with braces, as below; a list copied out of an array of
// cases must not outlive it.
struct GroupCase {
    const char *name;
    std::initializer_list<const char *> weights;
    float max;
    std::initializer_list<const char *> firstScale;
    std::initializer_list<const char *> secondScale;
    QStringList first;
    QStringList second;
};

// A group gets total * weight / sum of weights, which its responses then divide between them. In
// the first case 30 splits into 20 and 10: two responses reach 10 each, three reach 3.3333 each,
// and the steps in between keep their proportion, so 0, 1, 2 becomes 0, 5, 10. Rescaled lines have
// four decimals, so "0.0000" against "0" tells a rewritten scale from an untouched one.
TEST(StationGroups, EachGroupSharesItsPartOfTheStationTotal)
{
    const GroupCase cases[] = {
        {"weights 2 and 1 of 30",
         {"2", "1"},
         30,
         {"0", "1", "2"},
         {"0", "1", "2"},
         {"0.0000", "5.0000", "10.0000"},
         {"0.0000", "1.6667", "3.3333"}},
        // Without a maximum the total is the responses' own: 2 + 2 + 1 + 1 + 1 = 7, shared 4.6667 and 2.3333.
        {"total from the responses",
         {"2", "1"},
         NAN,
         {"0", "1", "2"},
         {"0", "1"},
         {"0.0000", "1.1667", "2.3333"},
         {"0.0000", "0.7778"}},
        {"maximum 0 counts as unset",
         {"2", "1"},
         0,
         {"0", "1", "2"},
         {"0", "1"},
         {"0.0000", "1.1667", "2.3333"},
         {"0.0000", "0.7778"}},
        {"a group of weight 0 scores nothing",
         {"0", "1"},
         9,
         {"0", "1", "2"},
         {"0", "3"},
         {"0.0000", "0.0000", "0.0000"},
         {"0.0000", "3.0000"}},
        {"weights 0.5 written with a point",
         {"0.5", "1.5"},
         8,
         {"0", "4"},
         {"0", "2"},
         {"0.0000", "1.0000"},
         {"0.0000", "2.0000"}},
        // With nothing to share out the stored scales stay exactly as they were.
        {"weights summing to 0", {"0", "0"}, 30, {"0", "1", "2"}, {"0", "1"}, {"0", "1", "2"}, {"0", "1"}},
    };
    for (const GroupCase &c : cases) {
        SCOPED_TRACE(c.name);
        TOSCEStation s;
        // The counts 2 and 3 are fixed for the whole table and the expected scales depend on them.
        // In the case with weights 0.5 and 1.5, the 8 splits into 2 and 6, which gives tops of 2 /
        // 2 = 1 and 6 / 3 = 2.
        BuildGroups(s, c.weights, c.max, 2, 3, c.firstScale, c.secondScale);
        s.CalculateResponseScores();
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(ScaleOf(s, 0, r), c.first);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(ScaleOf(s, 1, r), c.second);
    }
}

// Two responses with a top score of 2 count towards the total. Each of the others is left out for
// a different reason and has a top score of 5, so counting even one of them would raise the total
// from 4 to at least 9.
TEST(StationGroups, TheTotalUsesOnlyGroupedScoredNormalResponses)
{
    TOSCEStation s;
    BuildGroups(s, {"1", "1"}, NAN, 1, 1, {"0", "2"}, {"0", "2"});
    TOSCEItem &item = ItemOf(s, 0);
    item.Responses().push_back(MakeResponse({"0", "5"}, 0));
    // This one and the grade response below do carry a valid group number, so it is the scoring
    // mode or the kind alone that excludes them.
    item.Responses().push_back(MakeResponse({"0", "5"}, 1));
    item.Responses().back()->SetScoring(orsDisabled);
    item.Responses().push_back(MakeResponse({"0", "5"}, 1));
    item.Responses().back()->SetKind(rtGrade);
    // Specials live in their own list beside the items, and GetStationTotal is given only the
    // detail and the items.
    auto special = std::make_unique<TOSCEResponse>();
    special->ScoreList() = Lines({"0", "5"});
    s.Specials().push_back(std::move(special));
    EXPECT_FLOAT_EQ(GetStationTotal(*s.StationDetail(), s.Items()), 4);
    s.CalculateResponseScores();
    // 4 shared 2 and 2; the ungrouped, disabled and grade responses keep their scales.
    EXPECT_EQ(ScaleOf(s, 0, 0), QStringList({"0.0000", "2.0000"}));
    EXPECT_EQ(ScaleOf(s, 1, 0), QStringList({"0.0000", "2.0000"}));
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(ScaleOf(s, 0, r), QStringList({"0", "5"}));
    EXPECT_EQ(Strings(s.Special(0)->ScoreList()), QStringList({"0", "5"}));
}

TEST(StationGroups, AGroupNumberBeyondTheGroupsLeavesThatResponseOut)
{
    TOSCEStation s;
    BuildGroups(s, {"2", "1"}, 30, 2, 3, {"0", "1", "2"}, {"0", "1", "2"});
    // With two groups, 3 is the first number out of range. The response keeps both its scale and
    // its number: it is neither moved to the last group nor reset to 0.
    ItemOf(s, 1).Responses()[2]->SetImportance(3);
    EXPECT_NO_THROW(s.CalculateResponseScores());
    EXPECT_EQ(ScaleOf(s, 1, 2), QStringList({"0", "1", "2"}));
    EXPECT_EQ(ItemOf(s, 1).Responses()[2]->Importance(), 3);
    // Group 2 now shares its 10 between two responses.
    EXPECT_EQ(ScaleOf(s, 1, 0), QStringList({"0.0000", "2.5000", "5.0000"}));
}

// The bad weight belongs to group 2, while the weight of group 1 is a valid 2. The scale of the
// first item must stay unchanged as well, so the weights have to be converted before any scale is
// written.
TEST(StationGroups, AWeightThatIsNoNumberChangesNothing)
{
    TOSCEStation s;
    BuildGroups(s, {"2", "heavy"}, 30, 1, 1, {"0", "1"}, {"0", "1"});
    EXPECT_THROW(s.CalculateResponseScores(), EConvertError);
    EXPECT_EQ(ScaleOf(s, 0, 0), QStringList({"0", "1"}));
    EXPECT_EQ(ScaleOf(s, 1, 0), QStringList({"0", "1"}));
}

TEST(StationGroups, WithoutGroupNamesScalesAreNotTouched)
{
    TOSCEStation s;
    BuildGroups(s, {"2", "1"}, 30, 1, 1, {"0", "1"}, {"0", "1"});
    // The weights 2 and 1 and the maximum of 30 are still set. It is the list of names that
    // decides whether there are groups to share between.
    s.StationDetail()->SetImportanceText(TStringList());
    s.CalculateResponseScores();
    EXPECT_EQ(ScaleOf(s, 0, 0), QStringList({"0", "1"}));
}

// Each pair works on the result of the pair before it, so two opposite pairs do not swap groups.
// Starting from 1, 2, 3, 0, the pair 2 to 1 gives 1, 1, 3, 0, and then 1 to 2 gives 2, 2, 3, 0.
TEST(StationGroups, ImportanceChangesApplyPairAfterPair)
{
    struct Case {
        const char *name;
        std::initializer_list<std::pair<int, int>> pairs;
        QList<int> result;
    } const cases[] = {
        {"2 to 1 then 1 to 2", {{2, 1}, {1, 2}}, {2, 2, 3, 0}},
        {"1 to 2 then 2 to 3", {{1, 2}, {2, 3}}, {3, 3, 3, 0}},
        {"unknown group", {{5, 1}}, {1, 2, 3, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TOSCEStation s;
        TOSCEItem &item = AddItem(s);
        // One response for each of three groups and one without a group; the 0 must come through
        // every case unchanged.
        for (int group : {1, 2, 3, 0})
            item.Responses().push_back(MakeResponse({"1"}, group));
        TOvTupleList pairs;
        for (const auto &p : c.pairs)
            pairs.Add(p.first, p.second);
        s.ApplyImportanceChanges(pairs);
        QList<int> groups;
        for (const auto &r : item.Responses())
            groups << r->Importance();
        EXPECT_EQ(groups, c.result);
    }
}

// All the numbers differ, so each result shows its source: the station's weighted score and pass
// mark take the bank's correct score 2 and void score 1, the item takes its maximum 5 and pass
// mark 3 from the bank, and its weighted score 4 comes from the station.
TEST(StationScores, DefaultsComeFromTheStationThenTheBank)
{
    TCustomBank bank;
    bank.SetCorrectScore(2);
    bank.SetVoidScore(1);
    bank.SetIncorrectScore(20);
    bank.SetQnMaxScore(5);
    bank.SetQnPassMark(3);
    TQuestionBankDefaults defaults = QuestionBankDefaults(bank);
    TOSCEStation s;
    s.SetQnWeightedScore(4);
    TOSCEItem &item = AddItem(s);
    item.SetTopic(1);
    s.GetDefaultScores(defaults);
    EXPECT_FLOAT_EQ(s.WeightedScore(), 2);
    EXPECT_FLOAT_EQ(s.PassMark(), 1);
    EXPECT_FLOAT_EQ(s.GetMaxScore(), 0);
    EXPECT_FLOAT_EQ(item.StoredMaxScore(), 5);
    EXPECT_FLOAT_EQ(item.StoredWeightedScore(), 4);
    EXPECT_FLOAT_EQ(item.StoredPassMark(), 3);

    // The opposite direction: SetDefaultScores turns the values filled in above back into NAN,
    // which means not set. The maximum of 20 given here is the number the bank holds as its
    // incorrect score, and it is cleared along with the others.
    s.SetMaxScore(20);
    s.SetDefaultScores(defaults);
    EXPECT_TRUE(std::isnan(s.WeightedScore()));
    EXPECT_TRUE(std::isnan(s.PassMark()));
    EXPECT_TRUE(std::isnan(s.StationDetail()->MaxScore()));
    EXPECT_TRUE(std::isnan(item.StoredMaxScore()));
    EXPECT_TRUE(std::isnan(item.StoredWeightedScore()));
    EXPECT_TRUE(std::isnan(item.StoredPassMark()));
}

// The numbering moves down one level on the way from bank to station: the bank's question
// numbering becomes the item numbering, and its item numbering and separator become those of the
// responses.
TEST(StationScores, ANewStationStartsWithTheBanksSettings)
{
    TCustomBank bank;
    bank.SetQnNumbering(nsRoman);
    bank.SetItemNumbering(nsLowerCase);
    bank.SetItemSeparator(QStringLiteral(")"));
    bank.SetResponseScore(Lines({"0", "1", "2"}));
    bank.SetImportanceText(Lines({"Core"}));
    bank.SetQuestionBorder(TBorder{bsTop});
    Defaults->Languages = 1;
    TQuestion q;
    q.SetStyle(qsOSCE);
    q.CreateQuestion(&bank);
    TOSCEStation &s = Sheet(q, 0);
    EXPECT_EQ(s.ItemNumbering(), nsRoman);
    EXPECT_EQ(s.ResponseNumbering(), nsLowerCase);
    EXPECT_EQ(s.ResponseSeparator(), QStringLiteral(")"));
    EXPECT_EQ(Strings(s.ResponseScore()), QStringList({"0", "1", "2"}));
    EXPECT_EQ(Strings(s.ImportanceText()), QStringList({"Core"}));
    EXPECT_EQ(s.QuestionBorder(), TBorder{bsTop});
    // ASSERT stops the test here when there are no items, because the next line reads the first
    // one.
    ASSERT_FALSE(s.Items().empty());
    EXPECT_NE(s.Item(0), nullptr);
}

TEST(StationCopy, AssignCopiesItemsSpecialsAndStatisticsAndRecalculates)
{
    TOSCEStation source;
    BuildGroups(source, {"1", "1"}, 8, 1, 1, {"0", "1"}, {"0", "1"});
    source.Specials().push_back(std::make_unique<TOSCEResponse>());
    auto stats = std::make_unique<TOSCEQnStats>();
    stats->SetNoPassed(4);
    source.Stats().push_back(std::move(stats));
    TOSCEStation copy;
    // Assign recalculates the copy: 8 shared by equal weights is 4 for each group, and each group
    // has one response, so 0, 1 becomes 0, 4.
    copy.Assign(&source);
    ASSERT_EQ(copy.Items().size(), 2u);
    EXPECT_EQ(copy.Specials().size(), 1u);
    ASSERT_EQ(copy.Stats().size(), 1u);
    EXPECT_EQ(dynamic_cast<TOSCEQnStats *>(copy.Stats()[0].get())->NoPassed(), 4);
    EXPECT_EQ(ScaleOf(copy, 0, 0), QStringList({"0.0000", "4.0000"}));
    // The source keeps its stored scales.
    EXPECT_EQ(ScaleOf(source, 0, 0), QStringList({"0", "1"}));
    // Up to here the source holds 0, 1 and the copy 0, 4. Both have to be on the rescaled lines
    // before they can be compared as equal.
    source.CalculateResponseScores();
    EXPECT_TRUE(copy.Compare(&source));
    // A single flag on a response of the second item is enough to make the stations differ, so
    // Compare has to go down to the responses. It also shows that the copy has response objects of
    // its own.
    ItemOf(copy, 1).Responses()[0]->SetEssentialNegative(true);
    EXPECT_FALSE(copy.Compare(&source));
}

// ---- storage ----

class StationStorage : public StationDbTest
{
protected:
    // A station question of one or more sheets, the candidate's with two items of responses in two groups and
    // a special response; saved as question 7.
    std::unique_ptr<TQuestion> StoreGrouped(int sheets = 1)
    {
        auto q = MakeStationQuestion(sheets);
        TOSCEStation &s = Sheet(*q, 0);
        BuildGroups(s, {"2", "1"}, 30, 2, 3, {"0", "1", "2"}, {"0", "1", "2"});
        ItemOf(s, 0).SetText(Rtf(QStringLiteral("Greets the patient")));
        auto special = std::make_unique<TOSCEResponse>();
        // The special has no group, and its row is stored with item number -1, which is how the
        // queries below tell it from the responses of the items.
        special->CreateResponse(0);
        special->ScoreList() = Lines({"0", "1"});
        special->SetKind(rtSpecial);
        s.Specials().push_back(std::move(special));
        InsertQuestion(*q);
        // The caller gets the question that was saved, so that it can be changed and saved again
        // or compared with a loaded one.
        return q;
    }

    QStringList StoredScales(int sheet = 0)
    {
        // The language column holds the sheet number. The item number condition leaves out the
        // specials, and the ordering makes the result independent of the order in which rows are
        // stored.
        return Column(QStringLiteral("SELECT [scorelist] FROM [dbo].[osceresp] WHERE [language] = %1 AND "
                                     "[itemnumber] >= 0 ORDER BY [itemnumber], [responseno]")
                          .arg(sheet));
    }

    // Opens the row of one sheet so that it can be edited: Edit and Post need the update table
    // because the recordset comes from a command text. The query does not look at the examination
    // number, so use it only where no examination copies of question 7 are stored.
    std::unique_ptr<TRecordset> StationRow(int sheet)
    {
        auto rs = std::make_unique<TRecordset>();
        rs->SetCommandType(cmdText);
        rs->SetCommandText(
            QStringLiteral("SELECT * FROM [dbo].[osce] WHERE [qnnumber] = 7 AND [language] = %1").arg(sheet));
        rs->SetUpdateTable(QStringLiteral("osce"));
        rs->Open();
        return rs;
    }
};

TEST_P(StationStorage, GroupScalesAreStoredAsRescaled)
{
    StoreGrouped();
    // Two rows of the first item, then three of the second. They were built as 0, 1, 2, so the
    // rescaling happens on the way to the database.
    EXPECT_EQ(StoredScales(), QStringList({"0.0000,5.0000,10.0000", "0.0000,5.0000,10.0000", "0.0000,1.6667,3.3333",
                                           "0.0000,1.6667,3.3333", "0.0000,1.6667,3.3333"}));
    EXPECT_EQ(Column("SELECT [scorelist] FROM [dbo].[osceresp] WHERE [itemnumber] = -1"), QStringList({"0,1"}));
}

TEST_P(StationStorage, AStoredGroupBeyondTheGroupsDoesNotStopTheLoad)
{
    StoreGrouped();
    // Written straight into the table so that the load itself meets the bad number. Rows 0 and 1
    // of the second item stay valid and are the ones left to share the points of group 2.
    Exec("UPDATE [dbo].[osceresp] SET [importance] = 3, [scorelist] = '0,4' WHERE [itemnumber] = 1 AND "
         "[responseno] = 2");
    auto q = LoadQuestion(QStringLiteral("BANKA"), 7);
    ASSERT_TRUE(q->IsLoaded());
    TOSCEStation &s = Sheet(*q, 0);
    ASSERT_EQ(s.Items().size(), 2u);
    EXPECT_EQ(ScaleOf(s, 1, 2), QStringList({"0", "4"}));
    // Group 2's 10 now goes to two responses; the stored lines are the four-decimal ones of the last save, so
    // the new lines are only as exact as those.
    const QStringList scale = ScaleOf(s, 1, 0);
    ASSERT_EQ(scale.size(), 3);
    const double expected[] = {0, 2.5, 5};
    // The stored 1.6667 and 3.3333 are already rounded, so scaling the top to 5 gives about 2.5001
    // for the middle step instead of exactly 2.5. Comparing the text would fail on that last
    // decimal.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(scale[i].toDouble(), expected[i], 1e-3);
}

// The levels do not simply add up. Level 4 brings the items without text and the specials, 6 adds
// texts and responses, and 7 adds statistics, but 10 reads the statistics alone and no items. 999
// loads everything.
TEST_P(StationStorage, EachLoadLevelReadsItsStages)
{
    StoreGrouped();
    // StoreGrouped saves no statistics, so without this row the levels that read them could not be
    // told from those that do not.
    Exec("INSERT INTO [dbo].[oscest] ([bank], [qnnumber], [version], [testno], [cands]) VALUES ('BANKA', 7, -1, 1, "
         "20)");
    struct Case {
        int level;
        std::size_t items;
        bool itemText;
        std::size_t responses;
        std::size_t specials;
        std::size_t stats;
    } const cases[] = {
        {3, 0, false, 0, 0, 0}, {4, 2, false, 0, 1, 0},  {6, 2, true, 2, 1, 0},
        {7, 2, true, 2, 1, 1},  {10, 0, false, 0, 0, 1}, {999, 2, true, 2, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        auto rs = StationRow(0);
        TOSCEStation s;
        // The station is built on its own here and not by a question, so the test names its table
        // itself.
        s.SetBaseTableName(QStringLiteral("osce"));
        ASSERT_TRUE(s.PartialLoadFromFile(rs.get(), QStringLiteral("BANKA"), c.level));
        ASSERT_EQ(s.Items().size(), c.items);
        EXPECT_EQ(s.Specials().size(), c.specials);
        EXPECT_EQ(s.Stats().size(), c.stats);
        // Levels 3 and 10 load no items, so there is no first item to look at.
        if (c.items) {
            EXPECT_EQ(PlainText(s.Item(0)->Text()).isEmpty(), !c.itemText);
            EXPECT_EQ(s.Item(0)->Responses().size(), c.responses);
        }
    }
}

// Statistics belong to sheet 0. Sheet 1 must load without them, and saving it with its empty list
// must not be taken as a request to delete the stored records.
TEST_P(StationStorage, OnlyTheCandidatesSheetReadsAndWritesStatistics)
{
    auto q = MakeStationQuestion(2);
    auto stats = std::make_unique<TOSCEQnStats>();
    stats->SetTestNo(1);
    stats->SetNoPassed(12);
    Sheet(*q, 0).Stats().push_back(std::move(stats));
    InsertQuestion(*q);
    auto loaded = LoadQuestion(QStringLiteral("BANKA"), 7);
    ASSERT_TRUE(loaded->IsLoaded());
    EXPECT_EQ(Sheet(*loaded, 0).Stats().size(), 1u);
    EXPECT_TRUE(Sheet(*loaded, 1).Stats().empty());
    // Saving sheet 1 on its own leaves the statistics where they are.
    auto rs = StationRow(1);
    // The row has to be in edit mode before the station writes its fields into it, and Post then
    // stores them.
    rs->Edit();
    Sheet(*loaded, 1).SaveToFile(rs.get(), QStringLiteral("BANKA"));
    rs->Post();
    // Exactly one row: the record was neither removed nor written a second time under sheet 1.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[oscest] WHERE [passed] = 12"), 1);
}

// The statistics are nested three deep: station record, item record, response record. A save has
// to notice a change at the innermost level as well as one in the outer record, and must write
// nothing when there is none.
TEST_P(StationStorage, AChangeToAResponseRecordOrThePassMarkIsSaved)
{
    auto q = MakeStationQuestion(1);
    auto stats = std::make_unique<TOSCEQnStats>();
    stats->SetTestNo(1);
    auto item = std::make_unique<TOSCEItemStats>(QStringLiteral("BANKA"));
    for (int r = 0; r < 2; ++r) {
        item->Resps().push_back(std::make_unique<TOSCERespStats>());
        item->Resps().back()->SetRespNo(r);
    }
    stats->Items().push_back(std::move(item));
    Sheet(*q, 0).Stats().push_back(std::move(stats));
    InsertQuestion(*q);
    auto loaded = LoadQuestion(QStringLiteral("BANKA"), 7);
    ASSERT_EQ(Sheet(*loaded, 0).Stats().size(), 1u);
    // The lists hold a base type. A cast to a reference throws std::bad_cast if the load created
    // another type, so the test fails there instead of going on with a null pointer.
    auto &record = dynamic_cast<TOSCEQnStats &>(*Sheet(*loaded, 0).Stats()[0]);
    ASSERT_EQ(record.Items().size(), 1u);
    auto &itemRecord = dynamic_cast<TOSCEItemStats &>(*record.Items()[0]);
    ASSERT_EQ(itemRecord.Resps().size(), 2u);
    // The ids are read before the first save; comparing them afterwards shows whether that save
    // replaced the rows.
    const QStringList ids = Column("SELECT [id] FROM [dbo].[oscerespst] ORDER BY [id]");
    SaveQuestion(*loaded);
    EXPECT_EQ(Column("SELECT [id] FROM [dbo].[oscerespst] ORDER BY [id]"), ids) << "unchanged, so not written";
    itemRecord.Resps()[1]->SetCandCount(13);
    SaveQuestion(*loaded);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[oscerespst] WHERE [cands] = 13 AND [respnumber] = 1"), 1);
    // Only the outer record changes now. 4.5 is exact in binary, so the comparison in the query
    // below does not suffer from rounding.
    record.SetPassMark(4.5f);
    SaveQuestion(*loaded);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[oscest] WHERE [passmark] = 4.5"), 1);
    // Still the two original response records after three saves, so changed ones replace their
    // rows and do not pile up.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[oscerespst]"), 2);
}

TEST_P(StationStorage, ASaveBelowTheFullLevelLeavesItemsAndStatisticsAlone)
{
    StoreGrouped();
    auto q = LoadQuestion(QStringLiteral("BANKA"), 7);
    TOSCEStation &s = Sheet(*q, 0);
    // The items are emptied in memory on purpose: a save at level 10 that touched them would
    // delete their rows.
    s.Items().clear();
    s.SetDoubleStn(true);
    auto rs = StationRow(0);
    rs->Edit();
    s.PartialSaveToFile(rs.get(), QStringLiteral("BANKA"), 10);
    rs->Post();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[osceit]"), 2);
    // Two responses of the first item, three of the second and one special.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[osceresp]"), 6);
    EXPECT_EQ(Column("SELECT [doublestn] FROM [dbo].[osce]"), QStringList({"Y"}));
}

TEST_P(StationStorage, EverySheetUsesAndStoresTheCandidatesSettings)
{
    auto q = MakeStationQuestion(3);
    Sheet(*q, 0).SetDoubleStn(true);
    Sheet(*q, 0).StationDetail()->SetShortTitle(QStringLiteral("ST1"));
    InsertQuestion(*q);
    // The flag was set on sheet 0 only, so the save has copied it to the rows of the other two
    // sheets.
    EXPECT_EQ(Column("SELECT [doublestn] FROM [dbo].[osce] ORDER BY [language]"), QStringList({"Y", "Y", "Y"}));

    // Put the candidate's row last in storage order and give the other sheets other settings.
    Exec("UPDATE [dbo].[osce] SET [language] = 5 WHERE [language] = 0");
    // Sheets 0 and 2 trade numbers, with 5 as a free number in between, so that no two rows ever
    // have the same sheet number. The row stored last then becomes the candidate's.
    Exec("UPDATE [dbo].[osce] SET [language] = 0 WHERE [language] = 2");
    Exec("UPDATE [dbo].[osce] SET [language] = 2 WHERE [language] = 5");
    Exec("UPDATE [dbo].[osce] SET [doublestn] = 'N', [shorttitle] = 'OTHER' WHERE [language] <> 0");
    // Only sheet 0 now holds Y and ST1. If the load took the settings from the first stored row,
    // or left each sheet its own, the checks below would find N and OTHER.
    Exec("UPDATE [dbo].[osce] SET [doublestn] = 'Y', [shorttitle] = 'ST1' WHERE [language] = 0");
    auto loaded = LoadQuestion(QStringLiteral("BANKA"), 7);
    ASSERT_TRUE(loaded->IsLoaded());
    for (int sheet = 0; sheet < 3; ++sheet) {
        SCOPED_TRACE(sheet);
        EXPECT_TRUE(Sheet(*loaded, sheet).DoubleStn());
        EXPECT_EQ(Sheet(*loaded, sheet).StationDetail()->ShortTitle(), QStringLiteral("ST1"));
    }
}

TEST_P(StationStorage, AStationComesBackAsItWasSaved)
{
    auto q = StoreGrouped(2);
    // An item added after the first save, and on another sheet, so the second save has to insert
    // new rows for a question that already exists.
    TOSCEItem &item = AddItem(Sheet(*q, 1), QStringLiteral("Examiner checks"));
    item.Responses().push_back(MakeResponse({"0", "1"}));
    SaveQuestion(*q);
    auto loaded = LoadQuestion(QStringLiteral("BANKA"), 7);
    ASSERT_TRUE(loaded->IsLoaded());
    for (int sheet = 0; sheet < 2; ++sheet) {
        SCOPED_TRACE(sheet);
        TOSCEStation &a = Sheet(*q, sheet);
        TOSCEStation &b = Sheet(*loaded, sheet);
        // Both sizes must match before the loop, since it uses the index of one list to read the
        // other.
        ASSERT_EQ(a.Items().size(), b.Items().size());
        for (std::size_t i = 0; i < a.Items().size(); ++i)
            EXPECT_TRUE(a.Item(int(i))->Compare(b.Item(int(i)))) << "item " << i;
        ASSERT_EQ(a.Specials().size(), b.Specials().size());
        for (std::size_t i = 0; i < a.Specials().size(); ++i)
            EXPECT_TRUE(a.Special(int(i))->Compare(b.Special(int(i))));
    }
    EXPECT_EQ(PlainText(Sheet(*loaded, 1).Item(0)->Text()), QStringLiteral("Examiner checks"));
}

TEST_P(StationStorage, TheBanksStationLeavesExaminationCopiesAlone)
{
    StoreGrouped();
    // The copy has the same bank, number, version, sheet and item number as the station's own
    // first item and differs only in the examination number. A load that ignored it would find 3
    // items and 2 specials.
    Exec("INSERT INTO [dbo].[osceit] ([bank], [examno], [qnnumber], [version], [language], [itemnumber]) VALUES "
         "('BANKA', 3, 7, -1, 0, 0)");
    Exec("INSERT INTO [dbo].[osceresp] ([bank], [examno], [qnnumber], [version], [language], [itemnumber], "
         "[responseno]) VALUES ('BANKA', 3, 7, -1, 0, -1, 0)");
    auto q = LoadQuestion(QStringLiteral("BANKA"), 7);
    EXPECT_EQ(Sheet(*q, 0).Items().size(), 2u);
    EXPECT_EQ(Sheet(*q, 0).Specials().size(), 1u);
    // Level 999 writes the items and responses too, so this is the save that could reach the rows
    // of the copy.
    q->PartialSaveToDatabase(999);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[osceit] WHERE [examno] = 3"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[osceresp] WHERE [examno] = 3"), 1);
}

TEST_P(StationStorage, TheQuestionReadsWritesAndPurgesOnlyTheBanksOwnSheets)
{
    // Examination copies stored first, so that any lookup by bank, number, version and sheet meets them first.
    Exec("INSERT INTO [dbo].[osce] ([bank], [examno], [qnnumber], [version], [language]) VALUES "
         "('BANKA', 3, 7, -1, 0), ('BANKA', 3, 7, -1, 1)");
    Exec("INSERT INTO [dbo].[osceit] ([bank], [examno], [qnnumber], [version], [language], [itemnumber]) VALUES "
         "('BANKA', 3, 7, -1, 0, 0)");
    Exec("INSERT INTO [dbo].[osceresp] ([bank], [examno], [qnnumber], [version], [language], [itemnumber], "
         "[responseno]) VALUES ('BANKA', 3, 7, -1, 0, -1, 0)");
    // The copies are inserted without a text or an item style. If a save filled in either column
    // of a copy by mistake, the count would fall below 2.
    const QString untouchedCopies = QStringLiteral("SELECT COUNT(*) FROM [dbo].[osce] WHERE [examno] = 3 AND "
                                                   "[text] IS NULL AND [itemstyle] IS NULL");
    StoreGrouped();
    EXPECT_EQ(Count(untouchedCopies), 2);
    // The bank's own rows have an examination number that is null or not above 0, hence the
    // COALESCE.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[osce] WHERE COALESCE([examno], 0) <= 0"), 1);

    auto q = LoadQuestion(QStringLiteral("BANKA"), 7);
    ASSERT_TRUE(q->IsLoaded());
    ASSERT_EQ(q->Texts().size(), 1u) << "a copy's sheets are not the station's";
    EXPECT_EQ(PlainText(Sheet(*q, 0).Text()), QStringLiteral("Sheet text 0"));
    Sheet(*q, 0).SetText(Rtf(QStringLiteral("Edited")));
    SaveQuestion(*q);
    EXPECT_EQ(Count(untouchedCopies), 2);
    // Loaded afresh, so the edited text must have reached the bank's own row and be read back from
    // there.
    EXPECT_EQ(PlainText(Sheet(*LoadQuestion(QStringLiteral("BANKA"), 7), 0).Text()), QStringLiteral("Edited"));

    auto table = QuestionTable(QStringLiteral("BANKA"), 7);
    TQuestion().Delete(table.get(), QStringLiteral("BANKA"), qsOSCE, 7);
    // The purge has to cover the station, its items and its responses. In each table the bank's
    // own rows must be gone while at least one row of examination 3 remains.
    for (const char *stationTable : {"osce", "osceit", "osceresp"}) {
        SCOPED_TRACE(stationTable);
        const QString from = QStringLiteral("SELECT COUNT(*) FROM [dbo].[%1] WHERE ").arg(QLatin1String(stationTable));
        EXPECT_EQ(Count(from + QStringLiteral("COALESCE([examno], 0) <= 0")), 0);
        EXPECT_GT(Count(from + QStringLiteral("[examno] = 3")), 0);
    }
}

// Tests written with TEST_P run only once their suite is instantiated.
TH_INSTANTIATE_DB_TEST(StationStorage);

// ---- report ----

class RecordingReport : public IReportBuilder
{
public:
    // Holds a copy of what was printed, so the checks can run after the report has been built.
    struct Paragraph {
        QString title;
        QStringList lines;
        std::vector<double> tabs;
    };
    std::vector<Paragraph> paragraphs;

    bool BuildsDocument() const override { return true; }
    void AppendParagraph(const TReportParagraph &p) override
    {
        // A paragraph without a body is recorded with no lines, so it can still be found by its
        // title.
        paragraphs.push_back({p.Title, p.Body ? p.Body->Lines() : QStringList(), p.TabStops});
    }
    // The page numbers and limits are constant and a new page does nothing, so paging has no
    // effect on the recorded paragraphs.
    int PageTop() const override { return 0; }
    int PageBottom() const override { return 1000; }
    int PageNumber() const override { return 1; }
    int FirstPage() const override { return 1; }
    int LastPage() const override { return 2; }
    void StartNewPage(int) override {}

    // Returns the first paragraph with exactly this title, or null if there is none. The pointer
    // goes into the vector and is valid only until another paragraph is appended, so look things
    // up after printing is done.
    const Paragraph *Find(const QString &title) const
    {
        for (const Paragraph &p : paragraphs)
            if (p.title == title)
                return &p;
        return nullptr;
    }
};

class StationReport : public StationDbTest
{
};

TEST_P(StationReport, TheCandidatesSheetPrintsStationScoresAndGroups)
{
    auto q = MakeStationQuestion(3);
    TOSCEStation &s = Sheet(*q, 0);
    // 30 shared 2 to 1 gives 20 and 10, with one response in each group. That is the source of the
    // 20.00 and 20.0000 expected further down, although the responses are built with 0 and 1.
    BuildGroups(s, {"2", "1"}, 30, 1, 1, {"0", "1"}, {"0", "1"});
    // Counted from 1 like the other group numbers, so 2 prints as Extra.
    s.SetImportanceDefault(2);
    s.SetPassMark(12.5f);
    s.SetDoubleStn(true);
    ItemOf(s, 0).SetText(Rtf(QStringLiteral("Greets the patient\tfirst")));
    ItemOf(s, 0).SetTopicStr(QStringLiteral("Communication"));
    ItemOf(s, 0).Responses()[0]->SetMultiMark(true);
    ItemOf(s, 0).Responses()[0]->SetTakeLast(true);
    ItemOf(s, 0).Responses()[0]->SetEssentialPositive(true);
    RecordingReport report;
    // The station prints through the question it is handed, so the report has to be attached
    // before PrintScores runs.
    q->SetRichEdit(&report);
    s.PrintScores(q.get());

    const auto *scores = report.Find(QStringLiteral("Station Scores:"));
    ASSERT_NE(scores, nullptr);
    // Scores print with two decimals, and those that were not set print as NAN; their lines are
    // not left out.
    EXPECT_EQ(scores->lines, QStringList({"Maximum Score:\t30.00", "Weighted Score:\tNAN", "Pass Mark:\t12.50",
                                          "Ebel Score:\tNAN", "CCT Score:\tNAN", "Double Station:\tYes"}));
    const auto *groups = report.Find(QStringLiteral("Item Groups:"));
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->lines, QStringList({"Core\t2", "Extra\t1"}));
    const auto *def = report.Find(QStringLiteral("Default Group:"));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->lines, QStringList({"Extra"}));
    const auto *sheet = report.Find(QStringLiteral("Sheet:"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->lines, QStringList({"Candidate Sheet"}));

    const auto *item = report.Find(QStringLiteral("Question 1"));
    ASSERT_NE(item, nullptr);
    // The text has a tab after "patient", and what follows it must not be on this first line.
    // value(0) gives an empty string if there are no lines, so a missing line fails the comparison
    // without an invalid access.
    EXPECT_EQ(item->lines.value(0), QStringLiteral("Greets the patient"));
    EXPECT_TRUE(item->lines.contains(QStringLiteral("Topic: \tCommunication")));
    EXPECT_TRUE(item->lines.contains(QStringLiteral("Highest Score: \t20.00")));
    const auto *response = report.Find(QStringLiteral("Item A"));
    ASSERT_NE(response, nullptr);
    EXPECT_TRUE(response->lines.contains(QStringLiteral("Standard Item")));
    // The first step shares its line with the labels. The later ones start with a tab and leave
    // the label columns empty, as the next check shows. Steps print with four decimals, unlike the
    // two of the highest score.
    EXPECT_TRUE(response->lines.contains(QStringLiteral("Text: \tr1\tScore: \t0.0000")));
    EXPECT_TRUE(response->lines.contains(QStringLiteral("\tr2\t\t20.0000")));
    EXPECT_TRUE(response->lines.contains(QStringLiteral("Take last mark only")));
    EXPECT_TRUE(response->lines.contains(QStringLiteral("Group: Core")));
    EXPECT_TRUE(response->lines.contains(QStringLiteral("Essential Positive Item")));
}

TEST_P(StationReport, TheRolePlayersSheetPrintsOnlyItsOwnParts)
{
    auto q = MakeStationQuestion(3);
    TOSCEStation &s = Sheet(*q, 2);
    // The test does not set a kind on this response, yet it expects rtSpecial after printing:
    // being in the list of specials is what counts.
    auto special = std::make_unique<TOSCEResponse>();
    special->CreateResponse(0);
    special->SetItemNo(-1);
    special->SetLanguage(2);
    special->ScoreList() = Lines({"0", "1"});
    s.Specials().push_back(std::move(special));
    RecordingReport report;
    q->SetRichEdit(&report);
    s.PrintScores(q.get());
    // The station scores belong to the candidate's sheet, so the paragraph must be missing
    // altogether and not just empty.
    EXPECT_EQ(report.Find(QStringLiteral("Station Scores:")), nullptr);
    const auto *sheet = report.Find(QStringLiteral("Sheet:"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->lines, QStringList({"Role Player Sheet"}));
    EXPECT_EQ(s.Special(0)->Kind(), rtSpecial);
    const auto *response = report.Find(QStringLiteral("Special Item A"));
    ASSERT_NE(response, nullptr);
    EXPECT_TRUE(response->lines.contains(QStringLiteral("Special Item")));
    EXPECT_FALSE(response->lines.contains(QStringLiteral("Allow single mark only")));
    ASSERT_FALSE(response->tabs.empty());
    // Comes to 108. The check for an empty list above has to stop the test first, because indexing
    // an empty vector is undefined.
    EXPECT_DOUBLE_EQ(response->tabs[0], 150 * 72.0 / 100.0);
}

TH_INSTANTIATE_DB_TEST(StationReport);

} // namespace
