// The multiple true/false style: stages by load level, statement and statistics rows, NULL scores, means and
// copies.
#include "model/MTFQuestion.h"
#include "tests/model/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Builds one use of a question with a record for each statement. The test number also serves as
// the month of the test date, so it must lie between 1 and 12, and a higher number is a later
// test.
std::unique_ptr<TMTFQnStats> MakeMTFStats(int testNo, float qnCorr, int statements, const QString &subject = {})
{
    auto s = std::make_unique<TMTFQnStats>();
    s->SetTestNo(testNo);
    s->SetTestDate(EncodeDate(2024, testNo, 1));
    s->SetTestName(QStringLiteral("Test %1").arg(testNo));
    s->SetNoOfCands(40);
    s->SetMean(0.5f);
    s->SetSubject(subject);
    s->SetQnCorr(qnCorr);
    for (int i = 0; i < statements; ++i) {
        auto it = std::make_unique<TMTFItemStats>();
        // Deliberately out of order and with another subject: saving renumbers and takes the record's key.
        it->SetItemNo(10 + i);
        it->SetSubject(QStringLiteral("stale"));
        // The values depend on i so that records can be told apart after a reload: record 1 has
        // answer 1, 4 candidates for true, 1 void in the top third and a facility of 0.25.
        it->SetAnswer(i % 2);
        it->SetCandsTrue(i + 3);
        it->SetTopThirdVoid(i);
        it->SetTestPCMeanDK(NAN);
        it->SetFacility(0.25f * float(i));
        it->SetPentile(5, 0.9f);
        s->Items().push_back(std::move(it));
    }
    return s;
}

// Gives each language its own stem text, statements and statistics. Use r has test number r + 1
// and correlation 0.1 * (r + 1), and the statement answers alternate 0, 1, 0.
std::unique_ptr<TQuestion> MakeMTF(int languages, int statements, int records)
{
    auto q = NewStyleQuestion(qsMultipleTF, languages, statements);
    for (int k = 0; k < languages; ++k) {
        auto *t = TextOf<TMTFQuestion>(*q, k);
        t->SetText(Rtf(QStringLiteral("Concerning the radius (%1)").arg(k)));
        // The correct score and the column count differ from those of a new question, which stores
        // NULL and 1, so a test can see whether these fields were really written and read.
        t->SetCorrect(1);
        t->SetPassMark(2.5f);
        t->SetColumns(2);
        for (int i = 0; i < statements; ++i) {
            auto *item = t->MTFItem(i);
            item->SetText(Rtf(QStringLiteral("Statement %1").arg(i)));
            item->SetAnswer(i % 2);
        }
        for (int r = 0; r < records; ++r)
            t->Stats().push_back(MakeMTFStats(r + 1, 0.1f * float(r + 1), statements));
    }
    return q;
}

class MTFStorage : public QuestionDbTest
{
};

TEST_P(MTFStorage, EachLoadLevelReadsItsStages)
{
    auto stored = MakeMTF(1, 3, 2);
    InsertQuestion(*stored);
    // What a load at each level must leave in memory. The number of statement objects and the
    // number reported by ItemsRead are separate: levels 12 and 30 expect no objects but a count of
    // 3.
    struct Case {
        int level;
        std::size_t items;
        int itemsRead;
        bool itemText;
        std::size_t stats;
        bool stemText;
        bool styleFields;
    } const cases[] = {
        {3, 0, 0, false, 0, true, true},    {4, 3, 3, false, 0, true, true},   {5, 3, 3, false, 0, false, true},
        {6, 3, 3, true, 0, false, true},    {8, 3, 3, true, 2, true, true},    {10, 0, 0, false, 2, false, true},
        {12, 0, 3, false, 2, false, false}, {20, 0, 0, false, 2, false, true}, {30, 0, 3, false, 0, false, false},
        {31, 0, 0, false, 2, true, true},   {999, 3, 3, true, 2, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        auto q = LoadQuestion(QStringLiteral("BANKA"), 5, c.level);
        ASSERT_TRUE(q->IsLoaded());
        // At level 3 no language text is loaded, so there is nothing to inspect further.
        if (c.level < 4) {
            EXPECT_TRUE(q->Texts().empty());
            continue;
        }
        auto *t = TextOf<TMTFQuestion>(*q);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Items().size(), c.items);
        EXPECT_EQ(t->ItemsRead(), c.itemsRead);
        ASSERT_EQ(t->Stats().size(), c.stats);
        // Statistics always come with their statement records.
        for (const auto &s : t->Stats())
            EXPECT_EQ(s->Items().size(), 3u);
        // Several levels leave the statement list empty, and then there is no item 2 to ask for
        // its text.
        if (!t->Items().empty()) {
            EXPECT_EQ(PlainText(t->GetItem(2)->Text()).isEmpty(), !c.itemText);
        }
        EXPECT_EQ(PlainText(t->Text()).isEmpty(), !c.stemText);
        // MakeMTF stored 2 columns, so any other value means that the style's own fields were not
        // read at this level.
        EXPECT_EQ(t->Columns() == 2, c.styleFields);
    }
}

TEST_P(MTFStorage, StatementRecordsAreRenumberedUnderTheirRecordsKey)
{
    // Built without records, so that the one added next, with its own subject, is the only source
    // of statement rows.
    auto q = MakeMTF(1, 3, 0);
    TextOf<TMTFQuestion>(*q)->Stats().push_back(MakeMTFStats(1, 0.2f, 3, QStringLiteral("Year 2")));
    InsertQuestion(*q);
    // The records went in numbered 10, 11 and 12, and come out as their positions in the list. The
    // count below shows that the subject "stale" gave way to that of the use.
    EXPECT_EQ(IntColumn("SELECT [itemnumber] FROM [dbo].[mtfitst] ORDER BY [id]"), QList<int>({0, 1, 2}));
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[mtfitst] WHERE [subject] = 'Year 2' AND [testno] = 1 AND "
                       "[bank] = 'BANKA' AND [qnnumber] = 5 AND [version] = -1"),
              3);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    const auto &records = TextOf<TMTFQuestion>(*back)->Stats()[0]->Items();
    ASSERT_EQ(records.size(), 3u);
    // Record 1 as MakeMTFStats filled it: 1 + 3 = 4 candidates, 0.25 * 1 facility. The NaN score
    // must come back as NaN and not as 0.
    auto *second = dynamic_cast<TMTFItemStats *>(records[1].get());
    EXPECT_EQ(second->CandsTrue(), 4);
    EXPECT_EQ(second->TopThirdVoid(), 1);
    EXPECT_FLOAT_EQ(second->Facility(), 0.25f);
    EXPECT_TRUE(std::isnan(second->TestPCMeanDK()));
    EXPECT_FLOAT_EQ(second->Pentile(5), 0.9f);
}

TEST_P(MTFStorage, NewStatementsStoreAVoidAnswerAndNullScores)
{
    // Nothing is set beyond the style and the number of statements, so the rows show what a new
    // statement and a new question store by themselves.
    auto q = NewStyleQuestion(qsMultipleTF, 1, 2);
    InsertQuestion(*q);
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[mtfit] WHERE [answer] = -1 AND [correct] IS NULL AND "
                       "[incorrect] IS NULL AND [void] IS NULL"),
              2);
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[mtf] WHERE [correct] IS NULL AND [columns] = 1"), 1);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    auto *item = ItemOf<TMTFItem>(back->Text(0), 1);
    EXPECT_EQ(item->Answer(), -1);
    EXPECT_EQ(TMTFItem::AnswerString(item->Answer()), QStringLiteral("Void"));
    EXPECT_TRUE(std::isnan(item->Correct()) && std::isnan(item->Incorrect()) && std::isnan(item->Void()));
}

TEST_P(MTFStorage, AReloadedQuestionComparesEqualToItsCopyUntilAStatementChanges)
{
    auto q = MakeMTF(2, 3, 2);
    InsertQuestion(*q);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    TQuestion copy;
    copy.Assign(back.get());
    EXPECT_TRUE(copy.Compare(back.get()));
    // Statement 2 started with answer 0 (2 % 2). Setting it to -1 must break equality and putting
    // 0 back must restore it, so the answer alone made the difference.
    ItemOf<TMTFItem>(copy.Text(1), 2)->SetAnswer(-1);
    EXPECT_FALSE(copy.Compare(back.get()));
    ItemOf<TMTFItem>(copy.Text(1), 2)->SetAnswer(0);
    // Equality has to hold again here, or the last check would pass without the statistics being
    // compared at all.
    ASSERT_TRUE(copy.Compare(back.get()));
    auto *stats = dynamic_cast<TMTFItemStats *>(copy.Text(0)->Stats()[1]->Items()[0].get());
    stats->SetItemDiscTrue(0.75f);
    EXPECT_FALSE(copy.Compare(back.get()));
}

TEST_P(MTFStorage, AFailedStatisticsWriteLeavesTheStoredQuestionAsItWas)
{
    auto q = MakeMTF(1, 3, 1);
    InsertQuestion(*q);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    // Changes both the question's score and a statement's text, so that rows written before the
    // statistics fail would be noticed if they stayed.
    auto *t = TextOf<TMTFQuestion>(*back);
    t->SetCorrect(4);
    t->MTFItem(0)->SetText(Rtf(QStringLiteral("Changed")));
    // With the table under another name, the statement that writes the item statistics fails, and
    // the save must throw.
    Exec("ALTER TABLE [dbo].[mtfitst] RENAME TO [mtfitst_gone]");
    EXPECT_THROW(back->PartialSaveToDatabase(999), std::exception);
    // The name is put back before the reload, which reads the same table.
    Exec("ALTER TABLE [dbo].[mtfitst_gone] RENAME TO [mtfitst]");
    // 1 is the score from MakeMTF. A 4 here would mean that part of the failed save was kept.
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[mtf] WHERE [correct] = 1"), 1);
    auto again = LoadQuestion(QStringLiteral("BANKA"), 5);
    EXPECT_EQ(PlainText(again->Text(0)->GetItem(0)->Text()), QStringLiteral("Statement 0"));
    EXPECT_EQ(again->Text(0)->Stats().size(), 1u);
}

TH_INSTANTIATE_DB_TEST(MTFStorage);

// --- in memory ---

TEST(MTFText, MaximumScoreIsStatementsTimesTheCorrectScore)
{
    TMTFQuestion t;
    t.CreateQuestion(nullptr, 0);
    for (int i = 1; i <= 4; ++i) {
        auto item = std::make_unique<TMTFItem>();
        item->CreateItem(i);
        t.Items().push_back(std::move(item));
    }
    // The question has no correct score yet, and the unset value carries through to the maximum
    // instead of counting as 0.
    EXPECT_TRUE(std::isnan(t.GetMaxScore()));
    TQuestionBankDefaults bank; // 1, 0, 0
    t.GetDefaultScores(bank);
    // Four statements at the bank's correct score of 1 make 4.
    EXPECT_FLOAT_EQ(t.GetMaxScore(), 4);
    // The statements' own scores are left alone by both directions.
    EXPECT_TRUE(std::isnan(t.MTFItem(0)->Correct()));
    // The way back: scores equal to the bank's become unset again.
    t.SetDefaultScores(bank);
    EXPECT_TRUE(std::isnan(t.Correct()) && std::isnan(t.Incorrect()) && std::isnan(t.Void()));
}

TEST(MTFText, AnswerTexts)
{
    // Only -1, 0 and 1 have a text. The neighbours on both sides, -2 and 2, must give an empty
    // string.
    const std::pair<int, const char *> cases[] = {{-1, "Void"}, {0, "False"}, {1, "True"}, {2, ""}, {-2, ""}};
    for (const auto &[value, text] : cases)
        EXPECT_EQ(TMTFItem::AnswerString(value), QLatin1String(text)) << value;
}

TEST(MTFText, MeanPointBiserialAveragesTheQuestionCorrelationIgnoringTheSearch)
{
    TMTFQuestion t;
    // No statement records are needed, since the mean is taken from the correlation of the use
    // itself.
    t.Stats().push_back(MakeMTFStats(1, 0.2f, 0, QStringLiteral("A")));
    t.Stats().push_back(MakeMTFStats(2, NAN, 0, QStringLiteral("B")));
    t.SetStatsSubjectSearch(QStringLiteral("nobody"));
    // The unset correlation is left out of the divisor too: 0.2 / 1, not 0.2 / 2. A subject search
    // that matches neither use changes nothing.
    EXPECT_FLOAT_EQ(t.GetMeanPointBiserial(), 0.2f);
    EXPECT_TRUE(t.CheckMeanPointBiserial(0.1f));
    // The check is strict: a mean of 0.2 passes a limit of 0.1 but not one of 0.2.
    EXPECT_FALSE(t.CheckMeanPointBiserial(0.2f));
    // There is no discrimination for this style, so that check never passes.
    EXPECT_FALSE(t.CheckMeanDiscrimination(-1));
    // Leaves just test 2, the later one, whose correlation is unset, so there is no value to
    // average.
    t.SetMostRecentOnly(true);
    EXPECT_TRUE(std::isnan(t.GetMeanPointBiserial()));
}

TEST(MTFText, AvailableStatementsAreThoseNotYetSelected)
{
    TMTFQuestion t;
    // One of the three is selected already, which leaves 3 - 1 = 2.
    for (TQnExamStatus status : {estSelected, estNone, estNone}) {
        auto item = std::make_unique<TMTFItem>();
        item->SetExamStatus(status);
        t.Items().push_back(std::move(item));
    }
    EXPECT_EQ(t.GetAvailableCount(), 2);
}

TEST(MTFText, NewStatementRecordAndPentileRange)
{
    TMTFItemStats s;
    EXPECT_EQ(s.Answer(), -1);
    // In a new record some scores start as NaN, meaning unset, while others, such as the mean and
    // the pentiles below, start at 0.
    EXPECT_TRUE(std::isnan(s.ItemDisc()) && std::isnan(s.PointBiser()) && std::isnan(s.Facility()));
    EXPECT_EQ(s.TestPCMeanTrue(), 0.0f);
    EXPECT_EQ(s.Pentile(1), 0.0f);
    // Pentiles are numbered 1 to 5. The numbers just outside, 0 and 6, must throw for reading and
    // writing.
    EXPECT_THROW(s.Pentile(0), ERangeError);
    EXPECT_THROW(s.SetPentile(6, 1), ERangeError);
}

} // namespace
