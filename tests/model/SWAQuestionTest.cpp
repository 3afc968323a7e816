// The short written answer style: model answer per language, scores left to the bank, statistics.
#include "model/SWAQuestion.h"
#include "tests/model/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Checks that written-answer questions keep a model answer per text, that scores and statistics
// survive storage, and that unset scores pass to and from the bank's defaults. The storage tests
// insert what MakeSWA builds and load it again, while the text tests work on single objects in
// memory. NaN marks a missing number throughout, so those checks use isnan, because NaN never
// equals itself.
std::unique_ptr<TSWAQnStats> MakeSWAStats(int testNo, int passed)
{
    auto s = std::make_unique<TSWAQnStats>();
    s->SetTestNo(testNo);
    s->SetNoOfCands(25);
    s->SetNoPassed(passed);
    s->SetFacility(0.6f);
    s->SetCorrCoeff(NAN);
    return s;
}

// Gives both texts the same scores and statistics but different answers. With two records, each
// text holds tests 1 and 2 with 10 and 11 passed. The pass mark is left unset on purpose, as a
// later check expects NaN.
std::unique_ptr<TQuestion> MakeSWA(int records)
{
    auto q = NewStyleQuestion(qsShortEssay, 2, 3);
    for (int k = 0; k < 2; ++k) {
        auto *t = TextOf<TSWAQuestion>(*q, k);
        t->SetText(Rtf(QStringLiteral("Name the bone (%1)").arg(k)));
        t->SetAnswer(Rtf(k == 0 ? QStringLiteral("Radius") : QStringLiteral("Speiche")));
        t->SetMaxScore(4);
        t->SetEbelScore(1.5f);
        for (int r = 0; r < records; ++r)
            t->Stats().push_back(MakeSWAStats(r + 1, 10 + r));
    }
    return q;
}

class SWAStorage : public QuestionDbTest
{
};

TEST_P(SWAStorage, EachLanguageKeepsItsOwnModelAnswer)
{
    auto q = MakeSWA(1);
    EXPECT_TRUE(q->Text(0)->Items().empty());
    InsertQuestion(*q);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    ASSERT_EQ(back->Texts().size(), 2u);
    EXPECT_EQ(PlainText(TextOf<TSWAQuestion>(*back, 0)->Answer()), QStringLiteral("Radius"));
    EXPECT_EQ(PlainText(TextOf<TSWAQuestion>(*back, 1)->Answer()), QStringLiteral("Speiche"));
    auto *t = TextOf<TSWAQuestion>(*back, 1);
    EXPECT_FLOAT_EQ(t->GetMaxScore(), 4);
    EXPECT_TRUE(std::isnan(t->PassMark()));
    EXPECT_FLOAT_EQ(t->EbelScore(), 1.5f);
    ASSERT_EQ(t->Stats().size(), 1u);
    EXPECT_EQ(dynamic_cast<TSWAQnStats *>(t->Stats()[0].get())->NoPassed(), 10);
    EXPECT_TRUE(std::isnan(dynamic_cast<TSWAQnStats *>(t->Stats()[0].get())->CorrCoeff()));
}

TEST_P(SWAStorage, TheLightLevelReadsAnswerScoresAndStatisticsButNotTheText)
{
    InsertQuestion(*MakeSWA(2));
    // Only the text and the number of records vary by level; the answer and maximum score are
    // expected at all five, so they stand outside the table.
    struct Case {
        int level;
        bool text;
        std::size_t stats;
    } const cases[] = {{4, true, 0}, {6, false, 0}, {7, true, 2}, {30, false, 2}, {999, true, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        auto back = LoadQuestion(QStringLiteral("BANKA"), 5, c.level);
        auto *t = TextOf<TSWAQuestion>(*back, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(PlainText(t->Answer()), QStringLiteral("Radius"));
        EXPECT_FLOAT_EQ(t->GetMaxScore(), 4);
        EXPECT_EQ(PlainText(t->Text()).isEmpty(), !c.text);
        EXPECT_EQ(t->Stats().size(), c.stats);
    }
}

TEST_P(SWAStorage, ARemovedStatisticsRecordStaysRemoved)
{
    InsertQuestion(*MakeSWA(2));
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    // Both texts hold a record for test 1, so it is taken out of each before saving. A single 2 is
    // then expected in the table, although two texts still hold that record.
    for (int k = 0; k < 2; ++k)
        back->Text(k)->Stats().erase(back->Text(k)->Stats().begin());
    back->PartialSaveToDatabase(999);
    EXPECT_EQ(IntColumn("SELECT [testno] FROM [dbo].[swast]"), QList<int>({2}));
}

TH_INSTANTIATE_DB_TEST(SWAStorage);

TEST(SWAText, UnsetScoresComeFromTheBankAndGoBack)
{
    TSWAQuestion t;
    t.CreateQuestion(nullptr, 0);
    EXPECT_TRUE(std::isnan(t.GetMaxScore()) && std::isnan(t.PassMark()));
    TQuestionBankDefaults bank;
    // The bank's incorrect score supplies the maximum score, here 10, and its void score the pass
    // mark, here 5.
    bank.IncorrectScore = 10;
    bank.VoidScore = 5;
    t.GetDefaultScores(bank);
    EXPECT_FLOAT_EQ(t.GetMaxScore(), 10);
    EXPECT_FLOAT_EQ(t.PassMark(), 5);
    // The way back: both scores still equal the bank's, so they become unset again.
    t.SetDefaultScores(bank);
    EXPECT_TRUE(std::isnan(t.GetMaxScore()) && std::isnan(t.PassMark()));
}

TEST(SWAText, ACopyComparesEqualUntilTheModelAnswerChanges)
{
    TSWAQuestion t;
    t.SetAnswer(Rtf(QStringLiteral("Radius")));
    // With this and the NaN correlation in the record, Compare has to treat two missing values as
    // equal.
    t.SetMaxScore(NAN);
    t.Stats().push_back(MakeSWAStats(1, 3));
    TSWAQuestion copy;
    copy.Assign(&t);
    EXPECT_TRUE(copy.Compare(&t));
    copy.SetAnswer(Rtf(QStringLiteral("Radiux")));
    EXPECT_FALSE(copy.Compare(&t));
    // Starts false so that a true afterwards can only come from the call.
    bool found = false;
    copy.FindReplace(QStringLiteral("Radiux"), QStringLiteral("Radius"), found, froReplace | (1u << 14));
    EXPECT_TRUE(found);
    EXPECT_TRUE(copy.Compare(&t));
}

} // namespace
