// The modified essay and patient management styles: parts with model answers, scores left to the bank, and
// statistics at question and part level.
#include "model/EssayQuestion.h"
#include "tests/model/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Part means rise by one from 2.5, so the third part has 4.5. A NAN is placed at both levels, in
// the correlation of the question and the standard deviation of each part, to follow missing
// values through the database.
std::unique_ptr<TEssayQnStats> MakeEssayStats(int testNo, int parts)
{
    auto s = std::make_unique<TEssayQnStats>();
    s->SetTestNo(testNo);
    s->SetNoOfCands(12);
    s->SetNoPassed(9);
    s->SetFacility(0.7f);
    s->SetCorrCoeff(NAN);
    for (int i = 0; i < parts; ++i) {
        auto p = std::make_unique<TEssayItemStats>();
        p->SetItemNo(i);
        p->SetCandCount(12);
        p->SetMean(2.5f + float(i));
        p->SetStdDev(NAN);
        p->SetFacility(0.5f);
        p->SetCorrCoeff(0.3f);
        s->Items().push_back(std::move(p));
    }
    return s;
}

std::unique_ptr<TQuestion> MakeEssay(TQuestionStyle style, int languages, int parts, int records)
{
    auto q = NewStyleQuestion(style, languages, parts);
    for (int k = 0; k < languages; ++k) {
        auto *t = TextOf<TEssayQuestion>(*q, k);
        t->SetText(Rtf(QStringLiteral("A patient presents (%1)").arg(k)));
        // The maximum is set apart from the part scores, which add up to 1 + 2 + 3 = 6 for three
        // parts. Reading back 20 shows that it is stored and not summed.
        t->SetMaxScore(20);
        for (int i = 0; i < parts; ++i) {
            auto *part = t->Part(i);
            part->SetText(Rtf(QStringLiteral("Part %1").arg(i)));
            // The model answer names both part and language, so an answer loaded into the wrong
            // text is noticed.
            part->SetAnswer(Rtf(QStringLiteral("Model answer %1/%2").arg(i).arg(k)));
            part->SetScore(float(i + 1));
        }
        for (int r = 0; r < records; ++r)
            t->Stats().push_back(MakeEssayStats(r + 1, parts));
    }
    return q;
}

// An empty fixture that gives the parameterised essay tests a suite name to be instantiated under.
class EssayStorage : public QuestionDbTest
{
};

TEST_P(EssayStorage, EachLoadLevelReadsItsStages)
{
    InsertQuestion(*MakeEssay(qsEssay, 1, 3, 2));
    EXPECT_EQ(IntColumn("SELECT [itemnumber] FROM [dbo].[essayit] ORDER BY [id]"), QList<int>({0, 1, 2}));
    // Parts and their contents are listed separately, because levels 4 and 5 deliver three parts
    // whose model answers are still empty. From level 6 to 7 the text and the statistics are
    // added.
    struct Case {
        int level;
        bool text;
        std::size_t parts;
        bool partContents;
        std::size_t stats;
        std::size_t partStats;
    } const cases[] = {{4, true, 3, false, 0, 0},  {5, false, 3, false, 0, 0},  {6, false, 3, true, 0, 0},
                       {7, true, 3, true, 2, 3},   {10, false, 0, false, 2, 3}, {30, false, 0, false, 2, 3},
                       {13, true, 0, false, 2, 3}, {999, true, 3, true, 2, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        auto back = LoadQuestion(QStringLiteral("BANKA"), 5, c.level);
        auto *t = TextOf<TEssayQuestion>(*back);
        ASSERT_NE(t, nullptr);
        EXPECT_FLOAT_EQ(t->GetMaxScore(), 20); // scores come at every level
        EXPECT_EQ(PlainText(t->Text()).isEmpty(), !c.text);
        ASSERT_EQ(t->Items().size(), c.parts);
        // Levels 10, 13 and 30 load no parts, so there is no third part to look at and the number
        // read is not checked.
        if (c.parts) {
            EXPECT_EQ(PlainText(t->Part(2)->Answer()), c.partContents ? QStringLiteral("Model answer 2/0") : QString());
            EXPECT_EQ(t->ItemsRead(), 3);
        }
        ASSERT_EQ(t->Stats().size(), c.stats);
        // The second test record is looked at, so it must exist before its part records are
        // counted.
        if (c.stats) {
            EXPECT_EQ(t->Stats()[1]->Items().size(), c.partStats);
        }
    }
}

// Takes a saved question through loading, copying, a change to the copy and the removal of a part,
// each step working on the result of the one before.
TEST_P(EssayStorage, PartsAndStatisticsSurviveSavingAndCompareEqual)
{
    InsertQuestion(*MakeEssay(qsEssay, 2, 3, 1));
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    auto *t = TextOf<TEssayQuestion>(*back, 1);
    EXPECT_EQ(PlainText(t->Part(1)->Answer()), QStringLiteral("Model answer 1/1"));
    EXPECT_FLOAT_EQ(t->Part(1)->Score(), 2);
    // The statistics carry no language: both texts read the same records.
    for (int k = 0; k < 2; ++k) {
        auto *s = dynamic_cast<TEssayQnStats *>(back->Text(k)->Stats()[0].get());
        EXPECT_EQ(s->NoPassed(), 9);
        EXPECT_TRUE(std::isnan(s->CorrCoeff()));
        auto *p = dynamic_cast<TEssayItemStats *>(s->Items()[2].get());
        // The third part record was built with a mean of 2.5 + 2.
        EXPECT_FLOAT_EQ(p->Mean(), 4.5f);
        EXPECT_TRUE(std::isnan(p->StdDev()));
    }
    TQuestion copy;
    copy.Assign(back.get());
    EXPECT_TRUE(copy.Compare(back.get()));
    // A single changed model answer in one language is enough to make the questions differ, so the
    // comparison goes down to the parts.
    TextOf<TEssayQuestion>(copy, 0)->Part(0)->SetAnswer(Rtf(QStringLiteral("Other")));
    EXPECT_FALSE(copy.Compare(back.get()));
    // Removing a part renumbers the rest.
    t->Items().erase(t->Items().begin());
    // The two parts left had numbers 1 and 2. They are stored as 0 and 1, and the row of the
    // removed part is gone.
    back->PartialSaveToDatabase(999);
    EXPECT_EQ(IntColumn("SELECT [itemnumber] FROM [dbo].[essayit] WHERE [language] = 1 ORDER BY [itemnumber]"),
              QList<int>({0, 1}));
}

TEST_P(EssayStorage, APatientManagementProblemHasOneInitialisedTextPerLanguage)
{
    // Made without any scores, so the checks below see the values a new text starts with.
    auto q = NewStyleQuestion(qsPMP, 2, 2);
    ASSERT_EQ(q->Texts().size(), 2u);
    for (int k = 0; k < 2; ++k) {
        auto *t = TextOf<TEssayQuestion>(*q, k);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Language(), k);
        // Neither score is set on a new text. NAN leaves them to the bank, where 0 would count as
        // a score of its own.
        EXPECT_TRUE(std::isnan(t->GetMaxScore()) && std::isnan(t->PassMark()));
        EXPECT_EQ(t->Items().size(), 2u);
    }
    InsertQuestion(*q);
    EXPECT_EQ(IntColumn("SELECT [language] FROM [dbo].[essay] ORDER BY [language]"), QList<int>({0, 1}));
    // Two languages with two parts each.
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[essayit]"), 4);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    EXPECT_EQ(back->Style(), qsPMP);
    EXPECT_EQ(back->Texts().size(), 2u);
}

// Runs the storage tests above; the tests after it need no database.
TH_INSTANTIATE_DB_TEST(EssayStorage);

// Essays give the three bank scores another role: the correct score goes to the parts, the
// incorrect score is the maximum, and the void score is the pass mark.
TEST(EssayText, DefaultScoresMapTheBankScoresOntoPartsMaximumAndPassMark)
{
    TQuestionBankDefaults bank;
    bank.CorrectScore = 1;
    bank.IncorrectScore = 10;
    bank.VoidScore = 5;
    TEssayQuestion t;
    t.CreateQuestion(&bank, 0);
    // One part has no score and takes the bank's 1, and the other keeps its own 2 through both
    // steps.
    for (float score : {float(NAN), 2.0f}) {
        auto part = std::make_unique<TEssayItem>();
        part->CreateItem(1);
        part->SetScore(score);
        t.Items().push_back(std::move(part));
    }
    t.GetDefaultScores(bank);
    EXPECT_FLOAT_EQ(t.GetMaxScore(), 10);
    EXPECT_FLOAT_EQ(t.PassMark(), 5);
    EXPECT_FLOAT_EQ(t.Part(0)->Score(), 1);
    EXPECT_FLOAT_EQ(t.Part(1)->Score(), 2);
    // Removing the defaults unsets each value equal to the bank's, and the 2 stays because the
    // default for a part is 1.
    t.SetDefaultScores(bank);
    EXPECT_TRUE(std::isnan(t.GetMaxScore()) && std::isnan(t.PassMark()) && std::isnan(t.Part(0)->Score()));
    EXPECT_FLOAT_EQ(t.Part(1)->Score(), 2);
}

// The word is in the model answer alone, so bit 11 must miss it and bit 14 must find it.
TEST(EssayText, FindingSearchesModelAnswersOnlyWithTheFeedbackOption)
{
    TEssayQuestion t;
    auto part = std::make_unique<TEssayItem>();
    part->SetAnswer(Rtf(QStringLiteral("fracture of the scaphoid")));
    t.Items().push_back(std::move(part));
    bool found = false;
    t.FindReplace(QStringLiteral("scaphoid"), QString(), found, 1u << 11);
    EXPECT_FALSE(found);
    t.FindReplace(QStringLiteral("scaphoid"), QString(), found, 1u << 14);
    EXPECT_TRUE(found);
}

} // namespace
