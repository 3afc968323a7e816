// Reports and exports pick a style's code by asking the object for its class: each style's text, statistics
// entry and item record must arrive at its own case, also where one class derives from another.
#include "model/StyleVisitor.h"
#include "data/Defaults.h"
#include "model/EMQuestion.h"
#include "model/EssayQuestion.h"
#include "model/MTFQuestion.h"
#include "model/OSCEItem.h"
#include "model/OSCEStation.h"
#include "model/OSCEStats.h"
#include "model/QuestionStyleFactory.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/SWAQuestion.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{

// The name of the case a visit ran, with the text's constness.
template <class T> std::string CaseOf(T &object)
{
    std::string name = "none";
    VisitStyle(object,
               TStyleCases{[&](const TSCAQuestion &) { name = "sca"; }, [&](const TMTFQuestion &) { name = "mtf"; },
                           [&](const TSTFQuestion &) { name = "stf"; }, [&](const TEMQuestion &) { name = "em"; },
                           [&](const TEssayQuestion &) { name = "essay"; }, [&](const TSWAQuestion &) { name = "swa"; },
                           [&](const TOSCEStation &) { name = "osce"; }});
    return name;
}

std::string CaseOf(const TQnStats &stats)
{
    std::string name;
    VisitStyle(stats,
               TStyleCases{[&](const TSCAQnStats &) { name = "sca"; }, [&](const TMTFQnStats &) { name = "mtf"; },
                           [&](const TSTFQnStats &) { name = "stf"; }, [&](const TEMQnStats &) { name = "em"; },
                           [&](const TEssayQnStats &) { name = "essay"; }, [&](const TSWAQnStats &) { name = "swa"; },
                           [&](const TOSCEQnStats &) { name = "osce"; }});
    return name;
}

std::string CaseOf(const TItemStats &stats)
{
    std::string name;
    VisitStyle(stats,
               TStyleCases{[&](const TSCAItemStats &) { name = "sca"; }, [&](const TMTFItemStats &) { name = "mtf"; },
                           [&](const TEMItemStats &) { name = "em"; }, [&](const TEssayItemStats &) { name = "essay"; },
                           [&](const TOSCEItemStats &) { name = "osce"; }});
    return name;
}

TEST(StyleVisitor, EveryStyleTextRunsItsOwnCaseWhetherChangeableOrNot)
{
    const std::pair<TQuestionStyle, const char *> cases[] = {
        {qsSingleCA, "sca"}, {qsMultipleTF, "mtf"}, {qsSingleTF, "stf"},   {qsExtended, "em"},
        {qsEssay, "essay"},  {qsPMP, "essay"},      {qsShortEssay, "swa"}, {qsOSCE, "osce"},
    };
    for (const auto &[style, expected] : cases) {
        SCOPED_TRACE(QuestionStyleNames[style].toStdString());
        std::unique_ptr<TBaseQuestion> text = CreateQuestionText(style, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(CaseOf(*text), expected);
        const TBaseQuestion &unchangeable = *text;
        EXPECT_EQ(CaseOf(unchangeable), expected);
    }
    // A text without a style runs no case at all.
    TGenericBaseQuestion generic;
    EXPECT_EQ(CaseOf(generic), "none");
}

TEST(StyleVisitor, AStyleWithoutATextRunsTheCaseOfTheClassItsTextsAre)
{
    // Whatever runs for a style alone is what runs for a text of the style, once; no text, no case.
    for (int s = 0; s < QuestionStyleCount; ++s) {
        const auto style = TQuestionStyle(s);
        SCOPED_TRACE(s);
        std::string ran;
        VisitEveryStyleClass(
            style, [&](TStyleClass<TSCAQuestion>) { ran += "sca"; }, [&](TStyleClass<TMTFQuestion>) { ran += "mtf"; },
            [&](TStyleClass<TSTFQuestion>) { ran += "stf"; }, [&](TStyleClass<TEMQuestion>) { ran += "em"; },
            [&](TStyleClass<TEssayQuestion>) { ran += "essay"; }, [&](TStyleClass<TSWAQuestion>) { ran += "swa"; },
            TNothingFor<TStyleClass<TOSCEStation>>{});
        const std::unique_ptr<TBaseQuestion> text = CreateQuestionText(style, nullptr);
        EXPECT_EQ(text != nullptr, QuestionStyleHasTexts(style));
        const std::string expected = !text ? "" : CaseOf(*text) == "osce" ? "" : CaseOf(*text);
        EXPECT_EQ(ran, expected);
    }
    VisitEveryStyleClass(
        TQuestionStyle(QuestionStyleCount), [](TStyleClass<TSCAQuestion>) { FAIL(); },
        TNothingFor<TStyleClass<TMTFQuestion>, TStyleClass<TSTFQuestion>, TStyleClass<TEMQuestion>,
                    TStyleClass<TEssayQuestion>, TStyleClass<TSWAQuestion>, TStyleClass<TOSCEStation>>{});
}

TEST(StyleVisitor, RecordsRunTheCaseOfTheirMostDerivedClass)
{
    // The essay entry derives from the short-answer one, and the multiple true/false item record from the
    // plain one: each must still arrive at its own case. The base records are abstract: every kind has its case.
    EXPECT_EQ(CaseOf(TSCAQnStats()), "sca");
    EXPECT_EQ(CaseOf(TMTFQnStats()), "mtf");
    EXPECT_EQ(CaseOf(TSTFQnStats()), "stf");
    EXPECT_EQ(CaseOf(TEMQnStats()), "em");
    EXPECT_EQ(CaseOf(TEssayQnStats()), "essay");
    EXPECT_EQ(CaseOf(TSWAQnStats()), "swa");
    EXPECT_EQ(CaseOf(TOSCEQnStats()), "osce");

    EXPECT_EQ(CaseOf(TSCAItemStats()), "sca");
    EXPECT_EQ(CaseOf(TMTFItemStats()), "mtf");
    EXPECT_EQ(CaseOf(TEMItemStats()), "em");
    EXPECT_EQ(CaseOf(TEssayItemStats()), "essay");
    EXPECT_EQ(CaseOf(TOSCEItemStats()), "osce");

    // With only some cases named, a derived record whose own case is missing runs nothing rather than the
    // case of its base class.
    bool shortAnswer = false;
    VisitSomeStyles(static_cast<const TQnStats &>(TEssayQnStats()), [&](const TSWAQnStats &) { shortAnswer = true; });
    EXPECT_FALSE(shortAnswer);
}

TEST(StyleVisitor, AnExhaustiveVisitRunsTheNamedCaseAndNothingForTheClassesItSkips)
{
    // The keyed styles share a base class: each must still reach its own case, not a neighbour's.
    const std::pair<TQuestionStyle, const char *> cases[] = {
        {qsSingleCA, "sca"}, {qsMultipleTF, "mtf"}, {qsSingleTF, "stf"}, {qsExtended, "em"},
        {qsEssay, ""},       {qsPMP, ""},           {qsShortEssay, ""},  {qsOSCE, "osce"},
    };
    for (const auto &[style, expected] : cases) {
        SCOPED_TRACE(QuestionStyleNames[style].toStdString());
        std::unique_ptr<TBaseQuestion> text = CreateQuestionText(style, nullptr);
        ASSERT_NE(text, nullptr);
        std::string ran;
        VisitEveryStyle(
            std::as_const(*text), [&](const TSCAQuestion &) { ran += "sca"; },
            [&](const TMTFQuestion &) { ran += "mtf"; }, [&](const TSTFQuestion &) { ran += "stf"; },
            [&](const TEMQuestion &) { ran += "em"; }, [&](const TOSCEStation &) { ran += "osce"; },
            TNothingFor<TEssayQuestion, TSWAQuestion>{});
        EXPECT_EQ(ran, expected);
    }
}

TEST(StyleVisitor, OldMultipleCorrectRowsTakeTheSingleCorrectStylesEditingAndStatistics)
{
    EXPECT_EQ(OldRowsStyleOf(qsMultipleCA), qsSingleCA);
    for (int s = qsNone; s < QuestionStyleCount; ++s) {
        if (s != qsMultipleCA) {
            EXPECT_EQ(OldRowsStyleOf(TQuestionStyle(s)), TQuestionStyle(s)) << s;
        }
    }
    // Only their rows are old: they still have no texts and fit the single-answer file records as before.
    EXPECT_EQ(CreateQuestionText(qsMultipleCA, nullptr), nullptr);
    EXPECT_TRUE(StyleFitsExchangeStyle(kExchangeSCA, qsMultipleCA));
    EXPECT_EQ(QuestionStyleTraits(qsMultipleCA).NewStats, nullptr);
}

TEST(StyleVisitor, HotspotOptionsBelongToSingleAnswerTextsOnly)
{
    TSCAQuestion sca;
    EXPECT_FALSE(sca.OptionsAreHotspots(false));
    EXPECT_TRUE(sca.OptionsAreHotspots(true));
    sca.SetHotspots(true);
    EXPECT_TRUE(sca.OptionsAreHotspots(false));

    TMTFQuestion mtf;
    EXPECT_FALSE(mtf.OptionsAreHotspots(true));
}

TEST(StyleVisitor, OnlyItemsKeptForExaminationsTakeTheSelection)
{
    TMTFItem statement;
    TCustomItem &listed = statement;
    listed.SetExamStatus(estSelected);
    EXPECT_EQ(listed.ExamStatus(), estSelected);
    EXPECT_EQ(statement.ExamStatus(), estSelected);

    TOSCEItem stationItem;
    TCustomItem &unlisted = stationItem;
    unlisted.SetExamStatus(estSelected);
    EXPECT_EQ(unlisted.ExamStatus(), estNone);
}

} // namespace

TEST(StyleVisitor, OnlyABankOfStationsIsNamedWithTheStationLabel)
{
    for (int s = 0; s < QuestionStyleCount; ++s)
        EXPECT_EQ(QuestionNamingOf(TQuestionStyle(s)),
                  s == qsOSCE ? TQuestionNaming::Stations : TQuestionNaming::Questions)
            << s;
}
