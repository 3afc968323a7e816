#include "model/QuestionStyleFactory.h"

#include "data/Defaults.h"
#include "model/EMQuestion.h"
#include "model/EssayQuestion.h"
#include "model/MTFQuestion.h"
#include "model/OSCEStation.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/SWAQuestion.h"
#include "model/StyleVisitor.h"

#include <map>

namespace
{

std::map<int, TQuestionTextCreator> &Registry()
{
    static std::map<int, TQuestionTextCreator> registry;
    return registry;
}

std::map<int, TQuestionStyleTraits> &TraitsRegistry()
{
    static std::map<int, TQuestionStyleTraits> registry;
    return registry;
}

// The styles this library carries are registered on first use, so nothing depends on the order in which
// static objects of a static library are initialised (or whether they are linked at all).
void EnsureBuiltInStyles()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // A style registered before first use keeps its own creator, but not without the built-in style's traits:
    // what a style is (its items chosen per examination, its tables, ...) does not change with who makes its texts.
    auto own = Registry();
    auto ownTraits = TraitsRegistry();
    RegisterSCAStyle();
    RegisterMTFStyle();
    RegisterSTFStyle();
    RegisterEMStyle();
    RegisterEssayStyles();
    RegisterSWAStyle();
    RegisterOSCEStyle();
    for (auto &[style, creator] : own)
        Registry()[style] = std::move(creator);
    for (auto &[style, traits] : ownTraits)
        TraitsRegistry()[style] = traits;
    // Old rows without a style, and those of the multiple correct answer style kept for them, are matched with
    // single-answer records, as the files always did.
    const TQuestionStyleTraits classless{.FitsExchangeStyles = ExchangeStyleBit(kExchangeSCA)};
    TraitsRegistry().try_emplace(int(qsNone), classless);
    TQuestionStyleTraits multipleCorrect = classless;
    multipleCorrect.OldRowsAs = qsSingleCA;
    TraitsRegistry().try_emplace(int(qsMultipleCA), multipleCorrect);
}

} // namespace

void RegisterQuestionStyle(TQuestionStyle style, TQuestionTextCreator creator)
{
    Registry()[int(style)] = std::move(creator);
}

void RegisterQuestionStyle(TQuestionStyle style, TQuestionTextCreator creator, const TQuestionStyleTraits &traits)
{
    RegisterQuestionStyle(style, std::move(creator));
    TraitsRegistry()[int(style)] = traits;
}

const TQuestionStyleTraits &QuestionStyleTraits(TQuestionStyle style)
{
    EnsureBuiltInStyles();
    static const TQuestionStyleTraits none;
    const auto it = TraitsRegistry().find(int(style));
    return it == TraitsRegistry().end() ? none : it->second;
}

bool StyleFitsExchangeStyle(int fileStyle, TQuestionStyle style)
{
    return fileStyle >= 0 && fileStyle < 32 &&
           (QuestionStyleTraits(style).FitsExchangeStyles & ExchangeStyleBit(fileStyle)) != 0;
}

bool ItemsChosenWithinQuestion(TQuestionStyle style)
{
    const TQuestionStyleTraits &traits = QuestionStyleTraits(style);
    return traits.ItemsChosenPerExam && !traits.ItemsAreExamQuestions;
}

bool ItemsCountAsQuestions(TQuestionStyle style, TQuestionStyle examStyle)
{
    const TQuestionStyleTraits &traits = QuestionStyleTraits(style);
    return traits.ItemsAreExamQuestions || (traits.HasItemStyle() && traits.ItemStyle == examStyle);
}

bool ExamOfItemStyle(TQuestionStyle examStyle)
{
    for (int s = 0; s < QuestionStyleCount; ++s)
        if (const TQuestionStyleTraits &traits = QuestionStyleTraits(TQuestionStyle(s));
            traits.HasItemStyle() && traits.ItemStyle == examStyle)
            return true;
    return false;
}

TQuestionStyle QuestionStyleOfWordMarker(const QString &marker)
{
    for (int s = 0; s < QuestionStyleCount; ++s)
        if (const char *own = QuestionStyleTraits(TQuestionStyle(s)).WordMarker; own && marker == QLatin1String(own))
            return TQuestionStyle(s);
    return qsNone;
}

TQuestionStyle OldRowsStyleOf(TQuestionStyle style)
{
    return QuestionStyleTraits(style).OldRowsAs.value_or(style);
}

TQuestionStyle ExamStyleOf(TQuestionStyle style)
{
    return QuestionStyleTraits(style).SameStyleAs.value_or(style);
}

TQuestionNaming QuestionNamingOf(TQuestionStyle style)
{
    return QuestionStyleTraits(style).Station ? TQuestionNaming::Stations : TQuestionNaming::Questions;
}

TQuestionStyle QuestionStyleOfExchangeStyle(int fileStyle)
{
    for (int s = 0; s < QuestionStyleCount; ++s) {
        const TQuestionStyleTraits &traits = QuestionStyleTraits(TQuestionStyle(s));
        if (traits.ReadFromExchangeStyle && traits.ExchangeStyle == fileStyle)
            return TQuestionStyle(s);
    }
    return qsNone;
}

std::unique_ptr<TBaseQuestion> CreateQuestionText(TQuestionStyle style, TQuestion *owner)
{
    EnsureBuiltInStyles();
    const auto it = Registry().find(int(style));
    if (it == Registry().end() || !it->second)
        return nullptr;
    return it->second(owner);
}

bool QuestionStyleHasTexts(TQuestionStyle style)
{
    return StyleTextClass(style) != 0;
}
