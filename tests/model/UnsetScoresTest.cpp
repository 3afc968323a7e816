// The pass mark and standard-setting scores that no bank supplies: unset on a new question of every style, NULL
// in its row, unset again after a load, and a value once one is set.
#include "model/EMQuestion.h"
#include "model/EssayQuestion.h"
#include "model/MTFQuestion.h"
#include "model/OSCEStation.h"
#include "model/STFQuestion.h"
#include "model/SWAQuestion.h"
#include "tests/model/QuestionTestSupport.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace
{

// The style's own scores of this kind, as references into the text (or its first stem), and the row that holds
// them.
struct TStyleScores {
    TQuestionStyle Style;
    const char *Table;
    // Same order as the values Get returns and Set takes; the test also sizes the vectors it
    // passes to Set from this list.
    std::vector<const char *> Columns;
    std::function<std::vector<float>(TBaseQuestion &)> Get;
    std::function<void(TBaseQuestion &, const std::vector<float> &)> Set;
};

// Returns copies in the order of the three column names, so a result stays valid after its
// question is gone.
template <class T> std::vector<float> Three(const T &t)
{
    return {t.PassMark(), t.EbelScore(), t.CCTScore()};
}
// Reads v[0] to v[2] unchecked, so the vector must hold at least three values.
template <class T> void SetThree(T &t, const std::vector<float> &v)
{
    t.SetPassMark(v[0]);
    t.SetEbelScore(v[1]);
    t.SetCCTScore(v[2]);
}
template <class T> std::vector<float> Two(const T &t)
{
    return {t.EbelScore(), t.CCTScore()};
}
template <class T> void SetTwo(T &t, const std::vector<float> &v)
{
    t.SetEbelScore(v[0]);
    t.SetCCTScore(v[1]);
}
// The casts are to references, so a question whose text is not a T throws std::bad_cast instead of
// giving wrong scores.
template <class T> TStyleScores ChoiceStyle(TQuestionStyle style, const char *table)
{
    return {style,
            table,
            {"passmark", "ebelscore", "cctscore"},
            [](TBaseQuestion &t) { return Three(dynamic_cast<T &>(t)); },
            [](TBaseQuestion &t, const std::vector<float> &v) { SetThree(dynamic_cast<T &>(t), v); }};
}
// For styles where only these two scores are tested; the pass mark is left out.
template <class T> TStyleScores TwoScores(TQuestionStyle style, const char *table)
{
    return {style,
            table,
            {"ebelscore", "cctscore"},
            [](TBaseQuestion &t) { return Two(dynamic_cast<T &>(t)); },
            [](TBaseQuestion &t, const std::vector<float> &v) { SetTwo(dynamic_cast<T &>(t), v); }};
}

std::vector<TStyleScores> EveryStyle()
{
    // Extended matching is written out by hand because its scores are read from and set on the
    // first stem, not the text itself.
    return {
        ChoiceStyle<TSCAQuestion>(qsSingleCA, "sca"),
        ChoiceStyle<TMTFQuestion>(qsMultipleTF, "mtf"),
        ChoiceStyle<TSTFQuestion>(qsSingleTF, "stf"),
        {qsExtended,
         "emit",
         {"passmark", "ebelscore", "cctscore"},
         [](TBaseQuestion &t) { return Three(*dynamic_cast<TEMQuestion &>(t).Stem(0)); },
         [](TBaseQuestion &t, const std::vector<float> &v) { SetThree(*dynamic_cast<TEMQuestion &>(t).Stem(0), v); }},
        TwoScores<TEssayQuestion>(qsEssay, "essay"),
        TwoScores<TSWAQuestion>(qsShortEssay, "swa"),
        TwoScores<TOSCEStation>(qsOSCE, "osce")};
}

class UnsetScores : public QuestionDbTest
{
};

TEST_P(UnsetScores, StayUnsetThroughASaveAndALoadUntilOneIsSet)
{
    // Goes up for each style, so every question has its own number in BANKA and can be loaded back
    // by it.
    int number = 0;
    for (const TStyleScores &s : EveryStyle()) {
        SCOPED_TRACE(s.Table);
        ++number;
        auto q = std::make_unique<TQuestion>();
        q->SetBankName(QStringLiteral("BANKA"));
        q->SetStyle(s.Style);
        TQuestionBankDefaults defaults;
        defaults.DefaultNoItems = 2;
        q->CreateQuestion(&defaults);
        q->SetNumber(number);
        // A failed ASSERT ends the whole test, so the styles after this one are not tried.
        ASSERT_NE(q->Text(0), nullptr);
        // Unset is NaN, which is unequal even to itself, so each value needs isnan rather than a
        // comparison of vectors.
        for (float v : s.Get(*q->Text(0)))
            EXPECT_TRUE(std::isnan(v)) << "a new question holds " << v;
        InsertQuestion(*q);

        const QString where = QStringLiteral(" FROM [dbo].[%1] WHERE [qnnumber] = %2").arg(s.Table).arg(number);
        const int rows = CountRows(Db(), QStringLiteral("SELECT COUNT(*)") + where);
        // Queries anew on each call, so the same lambda serves before and after the later save.
        const auto nullRows = [&](const char *column) {
            return CountRows(Db(), QStringLiteral("SELECT COUNT(*)") + where +
                                       QStringLiteral(" AND [%1] IS NULL").arg(QLatin1String(column)));
        };
        // Without a row the NULL checks below would compare 0 with 0 and pass.
        EXPECT_GE(rows, 1);
        for (const char *column : s.Columns)
            EXPECT_EQ(nullRows(column), rows) << column << " is not NULL";
        auto back = LoadQuestion(QStringLiteral("BANKA"), number);
        ASSERT_NE(back->Text(0), nullptr);
        for (float v : s.Get(*back->Text(0)))
            EXPECT_TRUE(std::isnan(v)) << "loaded as " << v;
        // Saving what was loaded writes NULL again.
        back->PartialSaveToDatabase(999);
        for (const char *column : s.Columns)
            EXPECT_EQ(nullRows(column), rows) << column << " is not NULL after a save of the loaded question";

        std::vector<float> set;
        // Gives 0.5, 1.5 and, with three columns, 2.5: distinct, so swapped columns show, and
        // exact in a float, so they can be compared with ==.
        for (std::size_t i = 0; i < s.Columns.size(); ++i)
            set.push_back(0.5f + float(i));
        s.Set(*back->Text(0), set);
        back->PartialSaveToDatabase(999);
        // A fresh load, so the comparison sees what was stored and not what is still in memory.
        auto again = LoadQuestion(QStringLiteral("BANKA"), number);
        EXPECT_EQ(s.Get(*again->Text(0)), set);
        // Zero is a score like any other.
        s.Set(*again->Text(0), std::vector<float>(s.Columns.size(), 0.0f));
        again->PartialSaveToDatabase(999);
        // A zero stored as NULL would load as NaN and fail here.
        EXPECT_EQ(s.Get(*LoadQuestion(QStringLiteral("BANKA"), number)->Text(0)),
                  std::vector<float>(s.Columns.size(), 0.0f));
    }
}

// A TEST_P suite has no runs until it is instantiated.
TH_INSTANTIATE_DB_TEST(UnsetScores);

} // namespace
