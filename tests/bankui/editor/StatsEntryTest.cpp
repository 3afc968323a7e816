// The statistics window's rules without the window: the summary over uses, the numbers given to uses typed in
// without one, the duplicate check, and what the boxes accept.
#include "bankui/editor/StatsEntry.h"
#include "model/SCAQuestion.h"
#include "util/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{

std::unique_ptr<TQnStats> Use(int testNo, int cands, float mean, TDateTime date = 0)
{
    auto r = std::make_unique<TSCAQnStats>();
    r->SetTestNo(testNo);
    r->SetNoOfCands(cands);
    r->SetMean(mean);
    r->SetTestDate(date);
    return r;
}

TEST(StatsSummary, WeightsByTheCandidatesOfTheUsesThatHaveAMean)
{
    struct TCase {
        const char *Name;
        std::vector<std::pair<int, float>> Uses; // candidates, mean
        const char *Label, *Value, *Total;
    };
    const TCase cases[] = {
        {"weighted", {{100, 60}, {300, 80}}, "Overall Mean", " 75.00", "400"},
        // A use without a mean neither adds to the sum nor to the candidates it is divided by.
        {"one use without a mean", {{100, 60}, {300, NAN}}, "Overall Mean", " 60.00", "400"},
        {"a use without candidates: plain average", {{0, 50}, {300, 70}}, "Mean Facility", " 60.00", "300"},
        {"no means", {{10, NAN}}, "Overall Mean", "n/a", "10"},
        {"no candidates at all", {{0, NAN}}, "Mean Facility", "n/a", "n/a"},
    };
    for (const TCase &c : cases) {
        std::vector<std::unique_ptr<TQnStats>> owned;
        std::vector<const TQnStats *> rows;
        for (const auto &[cands, mean] : c.Uses) {
            owned.push_back(Use(1, cands, mean, EncodeDate(2024, 3, int(owned.size()) + 1)));
            rows.push_back(owned.back().get());
        }
        const StatsEntry::TSummary s = StatsEntry::Summarise(rows, QStringLiteral("dd/mm/yyyy"));
        EXPECT_EQ(s.Label, QLatin1String(c.Label)) << c.Name;
        EXPECT_EQ(s.Value, QLatin1String(c.Value)) << c.Name;
        EXPECT_EQ(s.TotalCands, QLatin1String(c.Total)) << c.Name;
        EXPECT_EQ(s.TimesUsed, QString::number(c.Uses.size())) << c.Name;
        EXPECT_EQ(s.LastUsed, QStringLiteral("01/03/2024")) << "row 0 is the latest use";
    }
}

TEST(StatsEntryNumbers, NewUsesTakeTheFirstFreeNegativeNumberAndDuplicatesNeedNumberAndDate)
{
    auto a = Use(-1, 0, NAN, EncodeDate(2024, 1, 1)), b = Use(-3, 0, NAN), c = Use(12, 0, NAN, EncodeDate(2024, 5, 2));
    EXPECT_EQ(StatsEntry::NextFreeTestNo({}), -1);
    EXPECT_EQ(StatsEntry::NextFreeTestNo({a.get(), b.get(), c.get()}), -2);
    EXPECT_EQ(StatsEntry::NextFreeTestNo({a.get(), c.get()}), -2);
    auto d = Use(-2, 0, NAN);
    EXPECT_EQ(StatsEntry::NextFreeTestNo({a.get(), b.get(), d.get()}), -4);
    const std::vector<const TQnStats *> rows{a.get(), c.get()};
    EXPECT_TRUE(StatsEntry::IsDuplicateUse(rows, 12, EncodeDate(2024, 5, 2), nullptr));
    EXPECT_FALSE(StatsEntry::IsDuplicateUse(rows, 12, EncodeDate(2024, 5, 3), nullptr)) << "another date";
    EXPECT_FALSE(StatsEntry::IsDuplicateUse(rows, 12, EncodeDate(2024, 5, 2), c.get())) << "the row being edited";
}

TEST(StatsEntryNumbers, TypedValuesAndKeys)
{
    float v = 0;
    EXPECT_TRUE(StatsEntry::ReadFloat(QStringLiteral("  "), v));
    EXPECT_TRUE(std::isnan(v));
    EXPECT_TRUE(StatsEntry::ReadFloat(QStringLiteral(" n/a "), v));
    EXPECT_TRUE(std::isnan(v));
    const QChar dec = LocalFormatSettings().DecimalSeparator;
    EXPECT_TRUE(StatsEntry::ReadFloat(QStringLiteral("-0") + dec + QStringLiteral("25"), v));
    EXPECT_FLOAT_EQ(v, -0.25f);
    EXPECT_FALSE(StatsEntry::ReadFloat(QStringLiteral("1x"), v));
    EXPECT_TRUE(std::isnan(v)) << "an unreadable value is unset";
    int n = 5;
    EXPECT_TRUE(StatsEntry::ReadInteger(QString(), n));
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(StatsEntry::ReadInteger(QStringLiteral("12a"), n));
    TDateTime date = 1;
    EXPECT_TRUE(StatsEntry::ReadDate(QString(), date));
    EXPECT_EQ(date, 0);
    EXPECT_TRUE(StatsEntry::ReadDate(StatsEntry::ShortDate(EncodeDate(2023, 11, 7)), date));
    EXPECT_EQ(date, EncodeDate(2023, 11, 7));

    using StatsEntry::TKeyFilter;
    const QChar sep = StatsEntry::ShortDate(EncodeDate(2023, 11, 7)).at(1).isDigit()
                          ? StatsEntry::ShortDate(EncodeDate(2023, 11, 7)).at(2)
                          : StatsEntry::ShortDate(EncodeDate(2023, 11, 7)).at(1);
    const struct {
        TKeyFilter Filter;
        QChar Key;
        bool Kept;
    } keys[] = {{TKeyFilter::Number, u'7', true},     {TKeyFilter::Number, u'-', false},
                {TKeyFilter::Number, QChar(8), true}, {TKeyFilter::Number, u'a', false},
                {TKeyFilter::Decimal, u'-', true},    {TKeyFilter::Decimal, dec, true},
                {TKeyFilter::Decimal, u'e', false},   {TKeyFilter::Date, sep, true},
                {TKeyFilter::Date, u'x', false},      {TKeyFilter::Number, QChar(0x0663), false}};
    for (const auto &k : keys)
        EXPECT_EQ(StatsEntry::KeyAllowed(k.Filter, k.Key), k.Kept) << int(k.Filter) << " " << int(k.Key.unicode());
}

} // namespace

// The scale spans -2 to 2; a value beyond it stands at its end instead of being turned into an int it does not fit.
TEST(StatsEntryScale, ValuesBeyondTheScaleStandAtItsEnds)
{
    const struct {
        double R;
        int X;
    } cases[] = {{0, 110},   {1, 160},     {-2, 10},
                 {2, 210},   {1e300, 210}, {-std::numeric_limits<double>::infinity(), 10},
                 {3.5, 210}, {-2.5, 10},   {std::nan(""), 110}};
    for (const auto &c : cases)
        EXPECT_EQ(StatsEntry::DiscriminationScaleX(10, 200, c.R), c.X) << c.R;
}
