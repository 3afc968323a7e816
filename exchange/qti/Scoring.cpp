#include "exchange/qti/Scoring.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace
{
// Scores closer than this are the same score: they are read from decimals and stored as floats.
constexpr double kSame = 1e-4;

// Beyond this many statements the combinations are not all tried: an item scored per choice is checked on single
// choices, pairs, all and all but one.
constexpr int kTriedStatements = 10;

// A condition nested deeper than this is no test a person wrote.
constexpr int kDeepest = 32;

bool Same(double a, double b)
{
    return std::fabs(a - b) < kSame;
}

std::optional<double> Number(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

bool IsNumeric(const QDomElement &decvar)
{
    const QString type = decvar.attribute(QStringLiteral("vartype"), QStringLiteral("Integer")).toLower();
    return type == QLatin1String("integer") || type == QLatin1String("decimal") || type == QLatin1String("scientific");
}
} // namespace

TQTIResponseProcessing::TQTIResponseProcessing(const QDomElement &resprocessing, const QString &response)
    : fResponse(response)
{
    // The variables setvars name, SCORE where they name none.
    QStringList named;
    for (QDomElement rc = resprocessing.firstChildElement(QStringLiteral("respcondition")); !rc.isNull();
         rc = rc.nextSiblingElement(QStringLiteral("respcondition")))
        for (QDomElement sv = rc.firstChildElement(QStringLiteral("setvar")); !sv.isNull();
             sv = sv.nextSiblingElement(QStringLiteral("setvar")))
            named << sv.attribute(QStringLiteral("varname"), QStringLiteral("SCORE"));
    // The scored variable: SCORE, the standard's score, when it is declared; else the first numeric one a setvar
    // names (a variable declared and never set is no score), else the first numeric one. Our own older files
    // named the variable "Score" and set "SCORE": names are compared without case.
    const QDomElement outcomes = resprocessing.firstChildElement(QStringLiteral("outcomes"));
    QDomElement decvar, score, firstNamed, firstNumeric;
    for (QDomElement d = outcomes.firstChildElement(QStringLiteral("decvar")); !d.isNull();
         d = d.nextSiblingElement(QStringLiteral("decvar"))) {
        if (decvar.isNull())
            decvar = d;
        if (!IsNumeric(d))
            continue;
        const QString name = d.attribute(QStringLiteral("varname"), QStringLiteral("SCORE"));
        if (firstNumeric.isNull())
            firstNumeric = d;
        if (score.isNull() && name.compare(QLatin1String("SCORE"), Qt::CaseInsensitive) == 0)
            score = d;
        if (named.contains(name, Qt::CaseInsensitive)) {
            if (firstNamed.isNull())
                firstNamed = d;
            if (!fSetVariables.contains(name, Qt::CaseInsensitive))
                fSetVariables << name;
        }
    }
    for (const QDomElement &d : {score, firstNamed, firstNumeric})
        if (!d.isNull()) {
            decvar = d;
            break;
        }
    const QString variable = decvar.attribute(QStringLiteral("varname"), QStringLiteral("SCORE"));
    fVariable = variable;
    fDefault = Number(decvar.attribute(QStringLiteral("defaultval"))).value_or(0);
    fMinimum = Number(decvar.attribute(QStringLiteral("minvalue")));
    fMaximum = Number(decvar.attribute(QStringLiteral("maxvalue")));
    for (QDomElement rc = resprocessing.firstChildElement(QStringLiteral("respcondition")); !rc.isNull();
         rc = rc.nextSiblingElement(QStringLiteral("respcondition"))) {
        TCondition c;
        c.GoOn = rc.attribute(QStringLiteral("continue"), QStringLiteral("No"))
                     .compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
        // The tests of a conditionvar all hold for it to hold.
        c.Test.Kind = TTest::kAnd;
        if (!ReadTests(rc.firstChildElement(QStringLiteral("conditionvar")), c.Test, 0, c.UsesOther))
            return;
        for (QDomElement sv = rc.firstChildElement(QStringLiteral("setvar")); !sv.isNull();
             sv = sv.nextSiblingElement(QStringLiteral("setvar"))) {
            if (sv.attribute(QStringLiteral("varname"), QStringLiteral("SCORE")).compare(variable, Qt::CaseInsensitive))
                continue;
            const QString action = sv.attribute(QStringLiteral("action"), QStringLiteral("Set")).toLower();
            const TAction a = action == QLatin1String("add")        ? kAdd
                              : action == QLatin1String("subtract") ? kSubtract
                              : action == QLatin1String("multiply") ? kMultiply
                              : action == QLatin1String("divide")   ? kDivide
                                                                    : kSet;
            const std::optional<double> value = Number(sv.text());
            if (!value && !fUnreadValues.contains(sv.text().trimmed()))
                fUnreadValues << sv.text().trimmed();
            c.Actions.emplace_back(a, value.value_or(0));
        }
        fConditions.push_back(std::move(c));
    }
}

bool TQTIResponseProcessing::ReadTests(const QDomElement &parent, TTest &into, int depth, bool &usesOther)
{
    if (depth > kDeepest) {
        fUnknown = QStringLiteral("tests nested more than %1 deep").arg(kDeepest);
        return false;
    }
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        TTest t;
        if (tag == QLatin1String("varequal")) {
            // A response the item does not present is never given, so it never equals a value.
            t.Kind = QTITestsResponse(e, fResponse) ? TTest::kEqual : TTest::kNever;
            t.Value = e.text().trimmed();
            t.MatchCase = e.attribute(QStringLiteral("case")).compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
        } else if (tag == QLatin1String("unanswered")) {
            t.Kind = TTest::kUnanswered;
            fTestsUnanswered = true;
        } else if (tag == QLatin1String("other")) {
            t.Kind = TTest::kOther;
            usesOther = true;
        } else if (tag == QLatin1String("not") || tag == QLatin1String("and") || tag == QLatin1String("or")) {
            t.Kind = tag == QLatin1String("not") ? TTest::kNot : tag == QLatin1String("and") ? TTest::kAnd : TTest::kOr;
            if (!ReadTests(e, t, depth + 1, usesOther))
                return false;
        } else {
            fUnknown = QStringLiteral("<%1>").arg(tag);
            return false;
        }
        into.Tests.push_back(std::move(t));
    }
    return true;
}

bool TQTIResponseProcessing::Holds(const TTest &test, const QList<QStringList> &chosen, bool answered, bool other)
{
    switch (test.Kind) {
    case TTest::kEqual:
        for (const QStringList &names : chosen)
            for (const QString &name : names)
                if (name.compare(test.Value, test.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
                    return true;
        return false;
    case TTest::kUnanswered:
        return chosen.isEmpty() && !answered;
    case TTest::kOther:
        return other;
    case TTest::kNever:
        return false;
    case TTest::kNot:
        // A not of several tests denies that they all hold.
        for (const TTest &t : test.Tests)
            if (!Holds(t, chosen, answered, other))
                return true;
        return false;
    case TTest::kOr:
        for (const TTest &t : test.Tests)
            if (Holds(t, chosen, answered, other))
                return true;
        return false;
    case TTest::kAnd:
        break;
    }
    for (const TTest &t : test.Tests)
        if (!Holds(t, chosen, answered, other))
            return false;
    return true;
}

double TQTIResponseProcessing::Outcome(const QList<QStringList> &chosen, bool answered,
                                       std::optional<double> start) const
{
    // <other/> holds when none of the other conditions does.
    std::vector<char> held(fConditions.size(), 0);
    bool anyOther = false;
    for (size_t i = 0; i < fConditions.size(); ++i)
        if (!fConditions[i].UsesOther && Holds(fConditions[i].Test, chosen, answered, false))
            held[i] = anyOther = true;
    for (size_t i = 0; i < fConditions.size(); ++i)
        if (fConditions[i].UsesOther)
            held[i] = Holds(fConditions[i].Test, chosen, answered, !anyOther);
    double score = start.value_or(fDefault);
    for (size_t i = 0; i < fConditions.size(); ++i) {
        if (!held[i])
            continue;
        for (const auto &[action, value] : fConditions[i].Actions) {
            switch (action) {
            case kSet:
                score = value;
                break;
            case kAdd:
                score += value;
                break;
            case kSubtract:
                score -= value;
                break;
            case kMultiply:
                score *= value;
                break;
            case kDivide:
                if (value != 0)
                    score /= value;
                break;
            }
        }
        if (!fConditions[i].GoOn)
            break;
    }
    if (fMinimum)
        score = std::max(score, *fMinimum);
    if (fMaximum)
        score = std::min(score, *fMaximum);
    return score;
}

bool QTITestsResponse(const QDomElement &varequal, const QString &response)
{
    const QString tested = varequal.attribute(QStringLiteral("respident"));
    return response.isEmpty() || tested.isEmpty() || tested == response;
}

TOneChoiceScores OneChoiceScores(const std::vector<double> &outcomes, double unanswered)
{
    TOneChoiceScores s;
    s.Void = unanswered;
    if (outcomes.empty())
        return s;
    const double best = *std::max_element(outcomes.begin(), outcomes.end());
    for (int i = 0; i < int(outcomes.size()); ++i)
        if (Same(outcomes[size_t(i)], best))
            s.Best << i;
    s.Correct = best;
    if (s.Best.size() == int(outcomes.size()) && outcomes.size() > 1) {
        // Nothing tells a right choice from a wrong one.
        s.Incorrect = best;
        return s;
    }
    s.Key = s.Best.first();
    // The wrong choices' score: the one most of them have, the lowest of equally common ones.
    std::map<double, int> count;
    for (int i = 0; i < int(outcomes.size()); ++i)
        if (!s.Best.contains(i)) {
            bool found = false;
            for (auto &[score, n] : count)
                if (Same(score, outcomes[size_t(i)])) {
                    ++n;
                    found = true;
                    break;
                }
            if (!found)
                count[outcomes[size_t(i)]] = 1;
        }
    int most = 0;
    for (const auto &[score, n] : count)
        if (n > most) {
            most = n;
            s.Incorrect = score;
        }
    for (int i = 0; i < int(outcomes.size()); ++i)
        if (!Same(outcomes[size_t(i)], i == s.Key ? s.Correct : s.Incorrect))
            s.Changed << i;
    return s;
}

TStatementScores StatementScores(int n, const std::function<double(const std::vector<int> &)> &answered,
                                 double unanswered, const std::vector<bool> &voidable)
{
    TStatementScores s;
    s.Keys.assign(size_t(n), 0);
    if (n <= 0)
        return s;
    s.Void = unanswered / n;
    // The answers the item is tried on: every one, or for many statements those that show whether it is scored
    // per choice.
    std::vector<std::vector<int>> tried;
    std::vector<int> all;
    for (int i = 0; i < n; ++i)
        all.push_back(i);
    if (n <= kTriedStatements) {
        for (unsigned mask = 1; mask < (1u << n); ++mask) {
            std::vector<int> chosen;
            for (int i = 0; i < n; ++i)
                if (mask & (1u << i))
                    chosen.push_back(i);
            tried.push_back(std::move(chosen));
        }
    } else {
        for (int i = 0; i < n; ++i) {
            for (int j = i; j < n; ++j)
                tried.push_back(i == j ? std::vector<int>{i} : std::vector<int>{i, j});
            std::vector<int> others;
            for (int j = 0; j < n; ++j)
                if (j != i)
                    others.push_back(j);
            tried.push_back(std::move(others));
        }
        tried.push_back(all);
    }
    std::vector<double> outcome;
    outcome.reserve(tried.size());
    for (const auto &chosen : tried)
        outcome.push_back(answered(chosen));

    // Scored per choice: every total is what none ticked gives plus what each ticked statement adds.
    const double none = answered({});
    s.Weights.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        s.Weights[size_t(i)] = answered({i}) - none;
    bool perChoice = true;
    for (size_t k = 0; k < tried.size() && perChoice; ++k) {
        double sum = none;
        for (int i : tried[k])
            sum += s.Weights[size_t(i)];
        perChoice = Same(sum, outcome[k]);
    }

    if (perChoice) {
        double allRight = none, allWrong = none;
        int keyed = 0;
        for (int i = 0; i < n; ++i) {
            const double w = s.Weights[size_t(i)];
            int &key = s.Keys[size_t(i)];
            key = w >= kSame ? 1 : w <= -kSame ? 0 : size_t(i) < voidable.size() && voidable[size_t(i)] ? -1 : 0;
            if (key == 1)
                allRight += w;
            else if (key == 0)
                allWrong += w;
            if (key >= 0)
                ++keyed;
            s.Keyed = s.Keyed || std::fabs(w) >= kSame;
        }
        if (keyed > 0) {
            s.Correct = allRight / keyed;
            s.Incorrect = allWrong / keyed;
        }
    } else {
        s.Weights.clear();
        if (n > kTriedStatements) {
            s.Unread = true;
            s.Kept = false;
            return s;
        }
        // The statements every best answer ticks are true; all right is the best total, all wrong what the
        // opposite answer scores.
        s.Combined = s.Keyed = true;
        s.Best = *std::max_element(outcome.begin(), outcome.end());
        std::vector<char> inEvery(size_t(n), 1);
        bool first = true;
        for (size_t k = 0; k < tried.size(); ++k) {
            if (!Same(outcome[k], s.Best))
                continue;
            std::vector<char> ticked(size_t(n), 0);
            for (int i : tried[k])
                ticked[size_t(i)] = 1;
            for (int i = 0; i < n; ++i)
                inEvery[size_t(i)] = first ? ticked[size_t(i)] : char(inEvery[size_t(i)] && ticked[size_t(i)]);
            first = false;
        }
        std::vector<int> right, wrong;
        for (int i = 0; i < n; ++i) {
            s.Keys[size_t(i)] = inEvery[size_t(i)] ? 1 : 0;
            (inEvery[size_t(i)] ? right : wrong).push_back(i);
        }
        // Best answers that tick different statements, as an or of choices gives: the statements they share are
        // no key when ticking just those scores less.
        if (!Same(answered(right), s.Best)) {
            s.NoOneKey = true;
            s.Keyed = s.Kept = false;
            for (size_t k = 0; k < tried.size(); ++k) {
                if (!Same(outcome[k], s.Best))
                    continue;
                ++s.BestCount;
                if (s.BestAnswers.size() < 2)
                    s.BestAnswers.push_back(tried[k]);
            }
            return s;
        }
        const double allWrong = wrong.empty() ? *std::min_element(outcome.begin(), outcome.end()) : answered(wrong);
        s.Correct = s.Best / n;
        s.Incorrect = allWrong / n;
    }
    // The totals the stored scores give, against the item's own.
    for (size_t k = 0; k < tried.size() && s.Kept; ++k) {
        std::vector<char> ticked(size_t(n), 0);
        for (int i : tried[k])
            ticked[size_t(i)] = 1;
        double total = 0;
        for (int i = 0; i < n; ++i) {
            const int key = s.Keys[size_t(i)];
            if (key >= 0)
                total += (ticked[size_t(i)] != 0) == (key == 1) ? s.Correct : s.Incorrect;
        }
        s.Kept = Same(total, outcome[k]);
    }
    return s;
}

QString QTIScoreText(float value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    // Always "." whatever the locale: other readers take the XML number form only.
    const QString two = QString::number(double(value), 'f', 2);
    if (two.toFloat() == value)
        return two;
    // A share of a total needs every digit the score has, so that the shares add up to it.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return QString::fromLatin1(buffer, int(written.ptr - buffer));
}
