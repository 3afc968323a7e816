#pragma once
// What a report, export, preview or print does for a question style lives beside the caller, but which style's
// code runs is decided by the object: each text, statistics entry and item statistics record hands itself to a
// visitor as its own class. A visitor names every style, so a style added to the model without its case in the
// callers does not compile; a caller that has nothing to do for some styles says so with a case of its own.
//
//     VisitStyle(text, TStyleCases{[&](TSCAQuestion &sca) { ... }, [](auto &) {}});
//     VisitSomeStyles(text, [&](TSCAQuestion &sca) { ... });
//     VisitEveryStyle(text, [&](const TSCAQuestion &sca) { ... }, TNothingFor<TMTFQuestion, ...>{});
//     VisitEveryStyleClass(style, [&](TStyleClass<TSCAQuestion>) { ... }, TNothingFor<TStyleClass<TMTFQuestion>,
//     ...>{});
// A writer that lists what several styles do visits with VisitEveryStyle: it takes no catch-all, so a style
// given a class of its own fails to compile at each such writer until the writer says what it does for it.
#include "model/BaseQuestion.h"
#include "model/QnStats.h"

#include <type_traits>
#include <utility>

class TEMItemStats;
class TEMQnStats;
class TEMQuestion;
class TEssayItemStats;
class TEssayQnStats;
class TEssayQuestion;
class TMTFItemStats;
class TMTFQnStats;
class TMTFQuestion;
class TOSCEItemStats;
class TOSCEQnStats;
class TOSCEStation;
class TSCAItemStats;
class TSCAQnStats;
class TSCAQuestion;
class TSTFQnStats;
class TSTFQuestion;
class TSWAQnStats;
class TSWAQuestion;

// The texts of the styles; Const visits a text that is not to be changed.
template <bool Const> class TStyleTextVisitor
{
protected:
    template <class T> using Ref = std::conditional_t<Const, const T &, T &>;

public:
    virtual ~TStyleTextVisitor() = default;
    virtual void Visit(Ref<TSCAQuestion> text) = 0;
    virtual void Visit(Ref<TMTFQuestion> text) = 0;
    virtual void Visit(Ref<TSTFQuestion> text) = 0;
    virtual void Visit(Ref<TEMQuestion> text) = 0;
    virtual void Visit(Ref<TEssayQuestion> text) = 0;
    virtual void Visit(Ref<TSWAQuestion> text) = 0;
    virtual void Visit(Ref<TOSCEStation> text) = 0;
};

// An item's statistics record, as the record of its style.
class TItemStatsVisitor
{
public:
    virtual ~TItemStatsVisitor() = default;
    virtual void Visit(const TSCAItemStats &stats) = 0;
    virtual void Visit(const TMTFItemStats &stats) = 0;
    virtual void Visit(const TEMItemStats &stats) = 0;
    virtual void Visit(const TEssayItemStats &stats) = 0;
    virtual void Visit(const TOSCEItemStats &stats) = 0;
};

// The cases of a visit, one callable per class (an `auto` case takes those not named).
template <class... F> struct TStyleCases : F... {
    using F::operator()...;
};
template <class... F> TStyleCases(F...) -> TStyleCases<F...>;

// The classes for which an exhaustive visit has nothing to do, each named.
template <class T> struct TNothingForOne {
    void operator()(const T &) const {}
};
template <class... T> struct TNothingFor : TNothingForOne<T>... {
    using TNothingForOne<T>::operator()...;
};

// Which class holds the texts of each style. A style added to the enum does not compile here until it names
// its class, and a new class is then one more case of the visitors above, which every exhaustive visit must write.
constexpr int StyleTextClass(TQuestionStyle style)
{
    switch (style) {
    case qsNone:
    case qsMultipleCA: // old rows only: no texts
        return 0;
    case qsSingleCA:
        return 1;
    case qsMultipleTF:
        return 2;
    case qsSingleTF:
        return 3;
    case qsExtended:
        return 4;
    case qsEssay:
    case qsPMP:
        return 5;
    case qsShortEssay:
        return 6;
    case qsOSCE:
        return 7;
    }
    return 0;
}

namespace StyleVisitorDetail
{

template <bool Const, class F> class TTextCases final : public TStyleTextVisitor<Const>
{
    template <class T> using Ref = typename TStyleTextVisitor<Const>::template Ref<T>;

public:
    explicit TTextCases(F &cases) : fCases(cases) {}
    void Visit(Ref<TSCAQuestion> text) override { fCases(text); }
    void Visit(Ref<TMTFQuestion> text) override { fCases(text); }
    void Visit(Ref<TSTFQuestion> text) override { fCases(text); }
    void Visit(Ref<TEMQuestion> text) override { fCases(text); }
    void Visit(Ref<TEssayQuestion> text) override { fCases(text); }
    void Visit(Ref<TSWAQuestion> text) override { fCases(text); }
    void Visit(Ref<TOSCEStation> text) override { fCases(text); }

private:
    F &fCases;
};

template <class F> class TQnStatsCases final : public TQnStatsVisitor
{
public:
    explicit TQnStatsCases(F &cases) : fCases(cases) {}
    void Visit(const TSCAQnStats &stats) override { fCases(stats); }
    void Visit(const TMTFQnStats &stats) override { fCases(stats); }
    void Visit(const TSTFQnStats &stats) override { fCases(stats); }
    void Visit(const TEMQnStats &stats) override { fCases(stats); }
    void Visit(const TEssayQnStats &stats) override { fCases(stats); }
    void Visit(const TSWAQnStats &stats) override { fCases(stats); }
    void Visit(const TOSCEQnStats &stats) override { fCases(stats); }

private:
    F &fCases;
};

template <class F> class TQnStatsChangeCases final : public TQnStatsVisitorOf<false>
{
public:
    explicit TQnStatsChangeCases(F &cases) : fCases(cases) {}
    void Visit(TSCAQnStats &stats) override { fCases(stats); }
    void Visit(TMTFQnStats &stats) override { fCases(stats); }
    void Visit(TSTFQnStats &stats) override { fCases(stats); }
    void Visit(TEMQnStats &stats) override { fCases(stats); }
    void Visit(TEssayQnStats &stats) override { fCases(stats); }
    void Visit(TSWAQnStats &stats) override { fCases(stats); }
    void Visit(TOSCEQnStats &stats) override { fCases(stats); }

private:
    F &fCases;
};

template <class F> class TItemStatsCases final : public TItemStatsVisitor
{
public:
    explicit TItemStatsCases(F &cases) : fCases(cases) {}
    void Visit(const TSCAItemStats &stats) override { fCases(stats); }
    void Visit(const TMTFItemStats &stats) override { fCases(stats); }
    void Visit(const TEMItemStats &stats) override { fCases(stats); }
    void Visit(const TEssayItemStats &stats) override { fCases(stats); }
    void Visit(const TOSCEItemStats &stats) override { fCases(stats); }

private:
    F &fCases;
};

} // namespace StyleVisitorDetail

// Runs the case of the text's class. A style-less text runs none.
template <class F> void VisitStyle(TBaseQuestion &text, F &&cases)
{
    StyleVisitorDetail::TTextCases<false, std::remove_reference_t<F>> visitor(cases);
    text.Accept(visitor);
}

template <class F> void VisitStyle(const TBaseQuestion &text, F &&cases)
{
    StyleVisitorDetail::TTextCases<true, std::remove_reference_t<F>> visitor(cases);
    text.Accept(visitor);
}

template <class F> void VisitStyle(const TQnStats &stats, F &&cases)
{
    StyleVisitorDetail::TQnStatsCases<std::remove_reference_t<F>> visitor(cases);
    stats.Accept(visitor);
}

// A statistics entry that the cases change (an import filling it).
template <class F> void VisitStyle(TQnStats &stats, F &&cases)
{
    StyleVisitorDetail::TQnStatsChangeCases<std::remove_reference_t<F>> visitor(cases);
    stats.AcceptStatsWindow(visitor);
}

template <class F> void VisitStyle(const TItemStats &stats, F &&cases)
{
    StyleVisitorDetail::TItemStatsCases<std::remove_reference_t<F>> visitor(cases);
    stats.Accept(visitor);
}

namespace StyleVisitorDetail
{
// Nothing a style visit dispatches to, and one of each visited kind that no style's case names: cases that
// accept them have a catch-all.
struct TNoStyle {
};
struct TUnnamedText : TBaseQuestion {
};
struct TUnnamedQnStats : TQnStats {
};
struct TUnnamedItemStats : TItemStats {
};
} // namespace StyleVisitorDetail

// Runs the case of the object's class; every class has its own case (TNothingFor names those with nothing to do).
template <class T, class... F> void VisitEveryStyle(T &object, F &&...cases)
{
    using namespace StyleVisitorDetail;
    using Cases = TStyleCases<std::remove_cvref_t<F>...>;
    static_assert(!std::is_invocable_v<Cases &, const TNoStyle &> && !std::is_invocable_v<Cases &, TUnnamedText &> &&
                      !std::is_invocable_v<Cases &, TUnnamedQnStats &> &&
                      !std::is_invocable_v<Cases &, TUnnamedItemStats &>,
                  "an exhaustive visit names each class: no catch-all case");
    VisitStyle(object, TStyleCases{std::forward<F>(cases)...});
}

// A style's text class as a value, for a caller that holds a style but no text of it (a check made before the
// text exists, rows written straight into the tables).
template <class T> struct TStyleClass {
    using Text = T;
};

// Runs the case of the style's text class, once; every class has its own case, as in VisitEveryStyle
// (TNothingFor<TStyleClass<T>...> names those with nothing to do). A style without texts runs none.
template <class... F> void VisitEveryStyleClass(TQuestionStyle style, F &&...cases)
{
    using Cases = TStyleCases<std::remove_cvref_t<F>...>;
    static_assert(!std::is_invocable_v<Cases &, const TStyleClass<StyleVisitorDetail::TNoStyle> &>,
                  "an exhaustive visit names each class: no catch-all case");
    Cases all{std::forward<F>(cases)...};
    switch (StyleTextClass(style)) {
    case 1:
        all(TStyleClass<TSCAQuestion>{});
        break;
    case 2:
        all(TStyleClass<TMTFQuestion>{});
        break;
    case 3:
        all(TStyleClass<TSTFQuestion>{});
        break;
    case 4:
        all(TStyleClass<TEMQuestion>{});
        break;
    case 5:
        all(TStyleClass<TEssayQuestion>{});
        break;
    case 6:
        all(TStyleClass<TSWAQuestion>{});
        break;
    case 7:
        all(TStyleClass<TOSCEStation>{});
        break;
    default:
        break;
    }
}

// Runs the case of the object's class among those given; the classes not named do nothing.
template <class T, class... F> void VisitSomeStyles(T &object, F &&...cases)
{
    VisitStyle(object, TStyleCases{std::forward<F>(cases)..., [](const auto &) {}});
}
