// Station statistics: station, item and response records kept per person sheet, subject and filter, replaced
// together when the station is saved.
#include "tests/model/OSCEStationTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Covers copying and comparing station statistics in memory, then storing them and reading them
// back. The three builder functions make response, item and station records; Store hangs them on
// sheet 0 of question 7 and inserts it, and LoadQuestion gives a fresh object to compare with.
// Several tests change rows by SQL between storing and loading, so that order matters. NAN stands
// for a value that was not set, and it has to survive both the copy and the database.
std::unique_ptr<TOSCERespStats> RespStats(int respNo, int cands, float mean)
{
    auto r = std::make_unique<TOSCERespStats>();
    r->SetRespNo(respNo);
    r->SetCandCount(cands);
    r->SetNoPassed(cands / 2);
    r->SetMean(mean);
    r->SetFacility(NAN);
    return r;
}

// The numbers follow from the arguments, so a test can tell which record it read. Sheet 1 gives a
// mean of 1.5 + 1 = 2.5, and its response 2 gets 10 + 2 = 12 candidates and a mean of 0.25 * 2 =
// 0.5.
std::unique_ptr<TOSCEItemStats> ItemStats(int itemNo, int sheet, std::initializer_list<int> responses)
{
    auto item = std::make_unique<TOSCEItemStats>();
    item->SetItemNo(itemNo);
    item->SetSheetNo(sheet);
    item->SetCandCount(30);
    item->SetMean(1.5f + float(sheet));
    item->SetStdDev(NAN);
    for (int r : responses)
        item->Resps().push_back(RespStats(r, 10 + r, 0.25f * float(r)));
    return item;
}

// The item list starts empty and the caller fills it. The pass mark is left unset so that storing
// and loading can be checked to return NaN rather than zero.
std::unique_ptr<TOSCEQnStats> StationStats(int testNo, const QString &subject = QString())
{
    auto s = std::make_unique<TOSCEQnStats>();
    s->SetTestNo(testNo);
    s->SetTestName(QStringLiteral("Summer"));
    s->SetTestDate(EncodeDate(2025, 6, 30));
    s->SetNoOfCands(30);
    s->SetMean(0.6f);
    s->SetNoPassed(21);
    s->SetPassMark(NAN);
    s->SetCorrCoeff(0.3f);
    s->SetSubject(subject);
    return s;
}

// Assign must replace the child records, not append to them: after the second call there are still
// three responses, not six. The station record has to do the same with its items.
TEST(OSCEStatsCopy, AssigningTwiceLeavesExactlyTheSourcesRecords)
{
    auto source = ItemStats(0, 1, {0, 1, 2});
    TOSCEItemStats copy;
    copy.Assign(source.get());
    copy.Assign(source.get());
    ASSERT_EQ(copy.Resps().size(), 3u);
    EXPECT_TRUE(copy.Compare(source.get()));
    // The copy holds response objects of its own, so the change below reaches the copy alone.
    EXPECT_NE(copy.Resps()[0].get(), source->Resps()[0].get());
    // The source's response 2 has mean 0.5. Unset against a number has to count as a difference,
    // and Compare has to go down into the responses to see it.
    copy.Resps()[2]->SetMean(NAN);
    EXPECT_FALSE(copy.Compare(source.get()));

    auto station = StationStats(1);
    station->Items().push_back(ItemStats(0, 0, {0}));
    TOSCEQnStats stationCopy;
    stationCopy.Assign(station.get());
    stationCopy.Assign(station.get());
    ASSERT_EQ(stationCopy.Items().size(), 1u);
    EXPECT_TRUE(stationCopy.Compare(station.get()));
    // The source's pass mark is NAN, so here a number is compared with an unset value.
    stationCopy.SetPassMark(5);
    EXPECT_FALSE(stationCopy.Compare(station.get()));
}

// Fixture for the stored records. A test calls Store first, then loads the question and reaches
// its records through Loaded and ItemOfSheet.
class OSCEStatsStorage : public StationDbTest
{
protected:
    // Station 7 with one test: item 0 on the candidate's and on the examiner's sheet, each with its responses.
    void Store(const QString &subject = QString())
    {
        auto q = MakeStationQuestion(1);
        auto stats = StationStats(1, subject);
        stats->Items().push_back(ItemStats(0, 0, {0, 1}));
        stats->Items().push_back(ItemStats(0, 1, {0, 1, 2}));
        // The statistics are written along with the question, so they must be attached before
        // InsertQuestion runs.
        Sheet(*q, 0).Stats().push_back(std::move(stats));
        InsertQuestion(*q);
    }
    // The reference points into q, so the question must outlive its use.
    TOSCEQnStats &Loaded(TQuestion &q)
    {
        auto &list = Sheet(q, 0).Stats();
        EXPECT_EQ(list.size(), 1u);
        return *dynamic_cast<TOSCEQnStats *>(list.front().get());
    }
    // Searches by sheet number, so a test does not depend on the position of the items.
    const TOSCEItemStats &ItemOfSheet(const TOSCEQnStats &s, int sheet)
    {
        for (const auto &entry : s.Items())
            if (auto *item = dynamic_cast<const TOSCEItemStats *>(entry.get()); item && item->SheetNo() == sheet)
                return *item;
        // ADD_FAILURE marks the test as failed but does not end it, so a valid reference is still
        // needed; the static empty record supplies it.
        ADD_FAILURE() << "no item statistics for sheet " << sheet;
        static TOSCEItemStats none;
        return none;
    }
};

TEST_P(OSCEStatsStorage, ItemsOfEachSheetKeepTheirOwnResponses)
{
    Store();
    // Both item records have item number 0, so the sheet number alone keeps their two and three
    // responses apart.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[oscerespst] WHERE [sheetno] = 0"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[oscerespst] WHERE [sheetno] = 1"), 3);
    auto q = LoadQuestion(QStringLiteral("BANKA"), 7);
    ASSERT_TRUE(q->IsLoaded());
    TOSCEQnStats &s = Loaded(*q);
    EXPECT_EQ(s.NoPassed(), 21);
    EXPECT_TRUE(std::isnan(s.PassMark()));
    ASSERT_EQ(s.Items().size(), 2u);
    EXPECT_EQ(ItemOfSheet(s, 0).Resps().size(), 2u);
    EXPECT_EQ(ItemOfSheet(s, 1).Resps().size(), 3u);
    EXPECT_FLOAT_EQ(ItemOfSheet(s, 1).Mean(), 2.5f);
    EXPECT_FLOAT_EQ(ItemOfSheet(s, 1).Resps()[2]->Mean(), 0.5f);

    // Saving the examiner's item statistics alone replaces only its own responses.
    auto examiner = std::make_unique<TOSCEItemStats>();
    examiner->Assign(&ItemOfSheet(s, 1));
    // One of three responses is dropped, so sheet 1 must end with two rows while the two rows of
    // sheet 0 stay.
    examiner->Resps().pop_back();
    TRecordset rs;
    rs.SetCommandType(cmdText);
    rs.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[osceitst] WHERE [sheetno] = 1"));
    rs.SetUpdateTable(QStringLiteral("osceitst"));
    rs.Open();
    // The record writes its fields into the row being edited, so Edit comes before SaveToFile and
    // Post after it.
    rs.Edit();
    examiner->SetTable(&rs);
    examiner->SaveToFile();
    rs.Post();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[oscerespst] WHERE [sheetno] = 0"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[oscerespst] WHERE [sheetno] = 1"), 2);
}

TEST_P(OSCEStatsStorage, ASheetLeftEmptyCountsAsTheCandidatesSheet)
{
    Store();
    Exec("DELETE FROM [dbo].[osceitst] WHERE [sheetno] = 1");
    Exec("DELETE FROM [dbo].[oscerespst] WHERE [sheetno] = 1");
    // Just the rows of sheet 0 are left at this point. With their sheet number emptied they must
    // still load as sheet 0, and the item must still find its two responses.
    Exec("UPDATE [dbo].[osceitst] SET [sheetno] = NULL");
    Exec("UPDATE [dbo].[oscerespst] SET [sheetno] = NULL");
    auto q = LoadQuestion(QStringLiteral("BANKA"), 7);
    TOSCEQnStats &s = Loaded(*q);
    ASSERT_EQ(s.Items().size(), 1u);
    EXPECT_EQ(ItemOfSheet(s, 0).Resps().size(), 2u);
}

TEST_P(OSCEStatsStorage, ItemsComeInSheetOrderWithAnEmptySheetAsTheCandidates)
{
    // The backends place NULL at opposite ends of an order; an empty sheet number is the candidate's sheet 0.
    Store();
    Exec("UPDATE [dbo].[osceitst] SET [sheetno] = NULL WHERE [sheetno] = 0");
    auto q = LoadQuestion(QStringLiteral("BANKA"), 7);
    const TOSCEQnStats &s = Loaded(*q);
    ASSERT_EQ(s.Items().size(), 2u);
    // Positions are checked directly here, since ItemOfSheet would hide a wrong order.
    EXPECT_EQ(dynamic_cast<const TOSCEItemStats &>(*s.Items()[0]).SheetNo(), 0);
    EXPECT_EQ(dynamic_cast<const TOSCEItemStats &>(*s.Items()[1]).SheetNo(), 1);
}

TEST_P(OSCEStatsStorage, RecordsAreSelectedBySubjectAndFilter)
{
    Store();
    // Rows of another subject and of another filter for the same test and item.
    for (const char *column : {"subject", "filter"}) {
        // The first pass puts 'Year 2' in the subject and the second in the filter. Item 5, or
        // response 9 of item 0, would turn up below if the selection ignored either column.
        Exec(QStringLiteral("INSERT INTO [dbo].[osceitst] ([bank], [qnnumber], [version], [testno], [itemnumber], "
                            "[sheetno], [%1]) VALUES ('BANKA', 7, -1, 1, 5, 0, 'Year 2')")
                 .arg(QLatin1String(column)));
        Exec(QStringLiteral("INSERT INTO [dbo].[oscerespst] ([bank], [qnnumber], [version], [testno], [itemnumber], "
                            "[respnumber], [sheetno], [%1]) VALUES ('BANKA', 7, -1, 1, 0, 9, 0, 'Year 2')")
                 .arg(QLatin1String(column)));
    }
    // A NULL subject matches an empty one.
    Exec("UPDATE [dbo].[osceitst] SET [subject] = NULL WHERE [itemnumber] = 0");
    auto q = LoadQuestion(QStringLiteral("BANKA"), 7);
    TOSCEQnStats &s = Loaded(*q);
    ASSERT_EQ(s.Items().size(), 2u);
    for (const auto &entry : s.Items())
        EXPECT_EQ(entry->ItemNo(), 0);
    EXPECT_EQ(ItemOfSheet(s, 0).Resps().size(), 2u);

    TRecordset rs;
    rs.SetCommandType(cmdText);
    rs.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[oscest]"));
    rs.SetUpdateTable(QStringLiteral("oscest"));
    rs.Open();
    TOSCEQnStats direct(QStringLiteral("BANKA"), &rs);
    // 30 and 31 differ by the value 1 alone: without it the station record loads but its items do
    // not, with it both items are read.
    ASSERT_TRUE(direct.PartialLoadFromFile(30));
    EXPECT_TRUE(direct.Items().empty());
    ASSERT_TRUE(direct.PartialLoadFromFile(31));
    EXPECT_EQ(direct.Items().size(), 2u);
}

TEST_P(OSCEStatsStorage, ASubjectOfItsOwnReadsOnlyItsOwnRows)
{
    Store(QStringLiteral("Year 1"));
    // This row has no subject, so item 4 must not join the two items of 'Year 1'.
    Exec("INSERT INTO [dbo].[osceitst] ([bank], [qnnumber], [version], [testno], [itemnumber], [sheetno]) VALUES "
         "('BANKA', 7, -1, 1, 4, 0)");
    auto q = LoadQuestion(QStringLiteral("BANKA"), 7);
    TOSCEQnStats &s = Loaded(*q);
    EXPECT_EQ(s.Subject(), QStringLiteral("Year 1"));
    ASSERT_EQ(s.Items().size(), 2u);
    // ItemStats sets no subject; the item has it from its station record.
    EXPECT_EQ(ItemOfSheet(s, 1).Subject(), QStringLiteral("Year 1"));
}

TEST_P(OSCEStatsStorage, SavingTheStationReplacesAllItsStatistics)
{
    Store();
    auto q = LoadQuestion(QStringLiteral("BANKA"), 7);
    TOSCEQnStats &s = Loaded(*q);
    // Items come in sheet order, so this removes the item of sheet 0. After saving, its row and
    // its two responses must be gone, while sheet 1 keeps three.
    s.Items().erase(s.Items().begin());
    q->PartialSaveToDatabase(999);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[oscest]"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[osceitst]"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[oscerespst] WHERE [sheetno] = 1"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[oscerespst] WHERE [sheetno] = 0"), 0);
    auto again = LoadQuestion(QStringLiteral("BANKA"), 7);
    EXPECT_TRUE(Loaded(*again).Compare(&s));
}

TEST_P(OSCEStatsStorage, RespStatsAreFoundByTheirWholeKey)
{
    Store();
    TRecordset rs;
    rs.SetCommandType(cmdText);
    rs.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[oscerespst]"));
    rs.Open();
    TOSCERespStats r(&rs);
    // Response 2 exists on sheet 1 alone, with 10 + 2 = 12 candidates. With 0 as the fourth value
    // no row has the whole key, though other responses of the item exist.
    ASSERT_TRUE(r.FindRespStats(7, -1, 1, 1, 0, 2, QString(), QString()));
    ASSERT_TRUE(r.LoadFromFile());
    EXPECT_EQ(r.CandCount(), 12);
    EXPECT_EQ(r.SheetNo(), 1);
    EXPECT_FALSE(r.FindRespStats(7, -1, 1, 0, 0, 2, QString(), QString()));
    // Without a recordset there is nothing to search, and the answer is false.
    TOSCERespStats unbound;
    EXPECT_FALSE(unbound.FindRespStats(7, -1, 1, 1, 0, 2, QString(), QString()));
}

TH_INSTANTIATE_DB_TEST(OSCEStatsStorage);

} // namespace
