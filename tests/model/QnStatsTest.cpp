// The statistics records and the means a text forms over them.
#include "model/BaseQuestion.h"
#include "model/SCAQuestion.h"

#include <gtest/gtest.h>

namespace
{

// A record of any kind: the means read only what every kind holds.
std::unique_ptr<TQnStats> Record(float mean, int cands, TDateTime date = 0, const QString &subject = QString(),
                                 const QString &filter = QString())
{
    auto s = std::make_unique<TSCAQnStats>();
    s->SetMean(mean);
    s->SetNoOfCands(cands);
    s->SetTestDate(date);
    s->SetSubject(subject);
    s->SetFilter(filter);
    return s;
}

TEST(QnStatsMeans, MeanFacilityIsWeightedByCandidatesAndReadsPercentages)
{
    // The first case reads 60 as 0.6 and skips the unset record: (0.6 * 10 + 0.6 * 30) / 40 = 0.6.
    // The second gives (2 + 24) / 40 = 0.65. In the third, one record has no candidates, so the
    // plain mean (0.2 + 0.8) / 2 = 0.5 is taken; weighting would give 0.8.
    struct Case {
        const char *name;
        std::vector<std::pair<float, int>> records;
        bool mostRecentOnly;
        float expected;
    } const cases[] = {
        {"weighted, percentage and unset", {{0.6f, 10}, {60, 30}, {NAN, 5}}, false, 0.6f},
        {"weighted", {{0.2f, 10}, {0.8f, 30}}, false, (0.2f * 10 + 0.8f * 30) / 40},
        {"a record without candidates makes it plain", {{0.2f, 0}, {0.8f, 30}}, false, 0.5f},
        {"last only", {{0.2f, 10}, {0.8f, 30}}, true, 0.8f},
        {"nothing set", {{NAN, 10}}, false, NAN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TGenericBaseQuestion t;
        for (const auto &[mean, cands] : c.records)
            t.Stats().push_back(Record(mean, cands));
        t.SetMostRecentOnly(c.mostRecentOnly);
        const float m = t.GetMeanFacility();
        // NaN is not equal or near to anything, itself included, so it needs a check of its own.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(m));
        else
            EXPECT_NEAR(m, c.expected, 1e-6);
    }
    TGenericBaseQuestion t;
    t.Stats().push_back(Record(0.6f, 10));
    t.Stats().push_back(Record(60, 30));
    // Called for its side effect: working out the mean also rewrites the stored 60 as 0.6.
    t.GetMeanFacility();
    EXPECT_NEAR(t.Stats()[1]->Mean(), 0.6f, 1e-6) << "a percentage is kept as a fraction";
}

TEST(QnStatsMeans, SubjectAndFilterSearchesSelectRecords)
{
    TGenericBaseQuestion t;
    t.Stats().push_back(Record(0.2f, 10, 0, QStringLiteral("Maths")));
    t.Stats().push_back(Record(0.8f, 10, 0, QStringLiteral("Physics"), QStringLiteral("girls")));
    t.SetStatsSubjectSearch(QStringLiteral("Physics"));
    EXPECT_NEAR(t.GetMeanFacility(), 0.8f, 1e-6);
    // Subject and filter must both match. The Physics record is filtered as girls, so no record is
    // left, the mean is NaN, and even the range 0 to 1 is not met.
    t.SetStatsFilterSearch(QStringLiteral("boys"));
    EXPECT_TRUE(std::isnan(t.GetMeanFacility()));
    EXPECT_FALSE(t.CheckMeanFacility(0, 1));
    t.SetStatsFilterSearch(QString());
    // An empty filter search no longer restricts, so the mean is 0.8 again. The lower bound
    // belongs to the range, which 0.81 then just misses.
    EXPECT_TRUE(t.CheckMeanFacility(0.8f, 0.9f));
    EXPECT_FALSE(t.CheckMeanFacility(0.81f, 0.9f));
}

TEST(QnStatsMeans, LatestRecordIsTheLastOfTheLatestDate)
{
    TGenericBaseQuestion t;
    // -1 means that there are no records.
    EXPECT_EQ(t.GetLatestStats(), -1);
    t.Stats().push_back(Record(0.1f, 1, EncodeDate(2024, 5, 1)));
    t.Stats().push_back(Record(0.1f, 1, EncodeDate(2024, 6, 3)));
    t.Stats().push_back(Record(0.1f, 1, EncodeDate(2024, 6, 3)));
    // Records 1 and 2 share the latest date, and the later position wins.
    EXPECT_EQ(t.GetLatestStats(), 2);
}

TEST(QnStatsMeans, PointBiserialCheckFallsBackToDiscrimination)
{
    TSCAQuestion t;
    auto s = std::make_unique<TSCAQnStats>();
    s->SetPointBiser(NAN);
    s->SetItemDisc(NAN);
    t.Stats().push_back(std::move(s));
    EXPECT_FALSE(t.CheckMeanPointBiserial(0.2f)) << "nothing recorded";
    dynamic_cast<TSCAQnStats *>(t.Stats()[0].get())->SetItemDisc(0.3f);
    // With no point-biserial, the record's discrimination stands in.
    EXPECT_TRUE(t.CheckMeanPointBiserial(0.2f));
    // The value must lie above the limit, so 0.3 does not pass a limit of 0.3.
    EXPECT_FALSE(t.CheckMeanPointBiserial(0.3f));
    TGenericBaseQuestion generic;
    EXPECT_TRUE(std::isnan(generic.GetMeanPointBiserial()));
    // This kind of text has no point-biserial mean, and NaN fails even a limit of -1.
    EXPECT_FALSE(generic.CheckMeanPointBiserial(-1));
}

TEST(QnStatsRecords, CompareTreatsTwoUnsetValuesAsEqual)
{
    TSCAQnStats a;
    a.SetMean(NAN);
    a.SetStdDev(NAN);
    a.SetFacility(NAN);
    a.SetTestName(QStringLiteral("Finals"));
    TSCAQnStats b;
    b.Assign(&a);
    EXPECT_TRUE(a.Compare(&b));
    // Two unset means are equal, but an unset one and 0.5 are not.
    b.SetMean(0.5f);
    EXPECT_FALSE(a.Compare(&b));
    b.SetMean(NAN);
    b.SetBankName(QStringLiteral("OTHER"));
    EXPECT_TRUE(a.Compare(&b)) << "the bank name is not compared";
    auto item = std::make_unique<TSCAItemStats>();
    item->SetThisResp(4);
    // b now has one option record and a has none. Assign must carry that record over to c.
    b.Items().push_back(std::move(item));
    EXPECT_FALSE(a.Compare(&b)) << "different option statistics";
    TSCAQnStats c;
    c.Assign(&b);
    ASSERT_EQ(c.Items().size(), 1u);
    EXPECT_TRUE(c.Compare(&b));
    EXPECT_FALSE(a.Compare(nullptr));
}

} // namespace
