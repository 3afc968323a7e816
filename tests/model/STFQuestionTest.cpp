// The single true/false style: the answer and its statistics on the text itself.
#include "model/STFQuestion.h"
#include "tests/model/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Takes true/false questions through a database round trip, and checks the averages over their
// statistics on a bare text without a database. The storage tests build a question, change its
// text object through TextOf, insert it, and then either load it back or count the stored rows, so
// every setter has to run before InsertQuestion. Records from MakeSTFStats differ by test number,
// subject and the two figures passed in, which is how a check can tell them apart.
std::unique_ptr<TSTFQnStats> MakeSTFStats(int testNo, float pointBiser, float disc, const QString &subject = {})
{
    auto s = std::make_unique<TSTFQnStats>();
    s->SetTestNo(testNo);
    // The test number doubles as the day of June 2023, so it must stay within 1 to 30, and a
    // higher number is also a later date.
    s->SetTestDate(EncodeDate(2023, 6, testNo));
    s->SetNoOfCands(30);
    s->SetSubject(subject);
    s->SetPointBiser(pointBiser);
    s->SetItemDisc(disc);
    return s;
}

class STFStorage : public QuestionDbTest
{
};

TEST_P(STFStorage, EachLoadLevelReadsItsStages)
{
    auto q = NewStyleQuestion(qsSingleTF, 1, 4);
    auto *t = TextOf<TSTFQuestion>(*q);
    EXPECT_TRUE(t->Items().empty()); // this style never has items, whatever the bank says
    t->SetText(Rtf(QStringLiteral("The radius is lateral")));
    t->SetAnswer(1);
    t->Stats().push_back(MakeSTFStats(1, 0.3f, 0.5f));
    InsertQuestion(*q);
    // Each row gives what a load at that level must bring back. Level 12, for example, expects the
    // one statistics record but neither text nor answer.
    struct Case {
        int level;
        bool text;
        bool styleFields;
        std::size_t stats;
    } const cases[] = {{4, true, true, 0},    {6, false, true, 0},   {8, true, true, 1},
                       {11, false, true, 1},  {12, false, false, 1}, {20, false, true, 1},
                       {30, false, false, 0}, {31, true, true, 1},   {999, true, true, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        auto back = LoadQuestion(QStringLiteral("BANKA"), 5, c.level);
        auto *b = TextOf<TSTFQuestion>(*back);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(PlainText(b->Text()).isEmpty(), !c.text);
        // Compares two truths, so where the answer isn't read it must be something other than the
        // stored 1.
        EXPECT_EQ(b->Answer() == 1, c.styleFields);
        EXPECT_EQ(b->Stats().size(), c.stats);
    }
}

TEST_P(STFStorage, NewTextAndFreshStatisticsStoreWhatTheyHold)
{
    auto q = NewStyleQuestion(qsSingleTF, 1, 0);
    auto *t = TextOf<TSTFQuestion>(*q);
    EXPECT_EQ(TSTFQuestion::AnswerString(t->Answer()), QStringLiteral("Void"));
    auto fresh = std::make_unique<TSTFQnStats>();
    fresh->SetTestNo(7);
    t->Stats().push_back(std::move(fresh));
    InsertQuestion(*q);
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[stf] WHERE [answer] = -1 AND [correct] IS NULL AND "
                       "[incorrect] IS NULL AND [void] IS NULL"),
              1);
    // A fresh record holds zeros, not missing values, and stores them as such.
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[stfst] WHERE [facility] = 0 AND [itemdisc] = 0 AND "
                       "[pointbiser] = 0 AND [pentile3] = 0 AND [correct] = 0"),
              1);
}

TEST_P(STFStorage, SavingWithoutStatisticsRemovesTheStoredOnes)
{
    auto q = NewStyleQuestion(qsSingleTF, 1, 0);
    auto *t = TextOf<TSTFQuestion>(*q);
    // Both records carry test number 1 and differ by subject, so storing must not merge them.
    t->Stats().push_back(MakeSTFStats(1, 0.3f, 0.5f, QStringLiteral("A")));
    t->Stats().push_back(MakeSTFStats(1, 0.4f, 0.5f, QStringLiteral("B")));
    InsertQuestion(*q);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    ASSERT_EQ(back->Text(0)->Stats().size(), 2u);
    auto *second = dynamic_cast<TSTFQnStats *>(back->Text(0)->Stats()[1].get());
    EXPECT_EQ(second->Subject(), QStringLiteral("B"));
    EXPECT_FLOAT_EQ(second->PointBiser(), 0.4f);
    TQuestion copy;
    copy.Assign(back.get());
    EXPECT_TRUE(copy.Compare(back.get()));
    // The copy must keep its own two records; if it shared this list, the comparison below would
    // still succeed.
    back->Text(0)->Stats().clear();
    EXPECT_FALSE(copy.Compare(back.get()));
    back->PartialSaveToDatabase(999);
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[stfst]"), 0);
}

TH_INSTANTIATE_DB_TEST(STFStorage);

TEST(STFText, MeansSkipMissingValuesAndFollowTheSearch)
{
    TSTFQuestion t;
    t.Stats().push_back(MakeSTFStats(1, 0.3f, 0.5f, QStringLiteral("A")));
    t.Stats().push_back(MakeSTFStats(2, NAN, 0.5f, QStringLiteral("A")));
    t.Stats().push_back(MakeSTFStats(3, 0.9f, 0.1f, QStringLiteral("B")));
    // Subject A selects records 1 and 2. Counting record 3 as well would give a discrimination of
    // 1.1 / 3, about 0.37, instead of 0.5.
    t.SetStatsSubjectSearch(QStringLiteral("A"));
    // A missing point-biserial is skipped, not replaced by the discrimination.
    EXPECT_FLOAT_EQ(t.GetMeanPointBiserial(), 0.3f);
    EXPECT_FLOAT_EQ(t.GetMeanDiscrimination(), 0.5f);
    // The subject search is lifted first, so that record 3 of subject B can be the most recent
    // one.
    t.SetStatsSubjectSearch(QString());
    t.SetMostRecentOnly(true);
    EXPECT_FLOAT_EQ(t.GetMeanPointBiserial(), 0.9f);
    EXPECT_FLOAT_EQ(t.GetMaxScore(), 0.0f);
    t.SetCorrect(2);
    EXPECT_FLOAT_EQ(t.GetMaxScore(), 2.0f);
}

} // namespace
