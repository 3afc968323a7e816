#pragma once
// The response processing of a QTI 1.2 item as the standard computes an outcome, and what a question style of ours
// can hold of those outcomes. The declared variable starts at its default; each condition that holds applies its
// setvar actions (Set, Add, Subtract, Multiply, Divide) in turn; processing ends at the first condition that holds
// unless that one says continue="Yes"; the result stays within the declared minimum and maximum.
#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class TQTIResponseProcessing
{
public:
    // An element that is no resprocessing (a null one) holds no condition. response: the ident of the response the
    // item presents; a test of another response never holds, as that response is never given (empty: any).
    explicit TQTIResponseProcessing(const QDomElement &resprocessing, const QString &response = QString());

    // The first test a condition makes that is not read here, as "<vargte>" (numbers compared, an area) or nesting
    // too deep to be a person's; empty when every test is read.
    const QString &UnknownTest() const { return fUnknown; }
    // Whether a condition tests for an item left unanswered.
    bool TestsUnanswered() const { return fTestsUnanswered; }
    // The declared variable's default value (0 when it declares none).
    double Default() const { return fDefault; }
    // The variable scored: SCORE when it is declared, else the first numeric one a setvar names, else the first
    // numeric one.
    const QString &Variable() const { return fVariable; }
    // The numeric variables declared that setvars name, in the order declared.
    const QStringList &SetVariables() const { return fSetVariables; }
    // The values of the scored variable's setvars that are no number, read as 0, each once.
    const QStringList &UnreadValues() const { return fUnreadValues; }

    // The outcome of one response. chosen: the labels chosen, each by the names a condition may give it; none chosen
    // is an item left unanswered unless answered says that the candidate gave it so (no statement ticked). The
    // variable starts at start, by default the declared default.
    double Outcome(const QList<QStringList> &chosen, bool answered = false,
                   std::optional<double> start = std::nullopt) const;

private:
    struct TTest {
        enum TKind { kEqual, kNot, kAnd, kOr, kUnanswered, kOther, kNever } Kind = kAnd;
        QString Value;
        bool MatchCase = false;
        std::vector<TTest> Tests;
    };
    enum TAction { kSet, kAdd, kSubtract, kMultiply, kDivide };
    struct TCondition {
        TTest Test;
        std::vector<std::pair<TAction, double>> Actions;
        bool GoOn = false;
        bool UsesOther = false;
    };
    bool ReadTests(const QDomElement &parent, TTest &into, int depth, bool &usesOther);
    static bool Holds(const TTest &test, const QList<QStringList> &chosen, bool answered, bool other);

    std::vector<TCondition> fConditions;
    QString fResponse;
    QString fVariable;
    QStringList fSetVariables, fUnreadValues;
    double fDefault = 0;
    std::optional<double> fMinimum, fMaximum;
    bool fTestsUnanswered = false;
    QString fUnknown;
};

// Whether a varequal tests the response of that ident: it names that one, or none (empty: any response).
bool QTITestsResponse(const QDomElement &varequal, const QString &response);

// What a style answered by one choice holds of an item's outcomes: a key, one score for it, one for every other
// choice and one for no answer.
struct TOneChoiceScores {
    // The index of the key; -1 when every choice scores alike.
    int Key = -1;
    // The choices that score best: more than one when the item has several right answers.
    QList<int> Best;
    double Correct = 0, Incorrect = 0, Void = 0;
    // The choices whose outcome the style's scores do not give.
    QList<int> Changed;
};
// outcomes: per choice; unanswered: the outcome of no answer. The key is the choice that scores best (the first of
// several); the other choices take the score most of them have (the lowest of equally many).
TOneChoiceScores OneChoiceScores(const std::vector<double> &outcomes, double unanswered);

// What a multiple true/false question holds of the outcomes of an item whose choices are ticked as true: the key of
// each statement and one score for a statement right, one for a statement wrong and one for a statement not
// answered.
struct TStatementScores {
    // Per statement: 1 true, 0 false, -1 void (ticking it or not changes nothing, and conditions name it both ways).
    std::vector<int> Keys;
    double Correct = 0, Incorrect = 0, Void = 0;
    // The item scores combinations of choices, not each choice on its own: its best total is shared out.
    bool Combined = false;
    double Best = 0;
    // Scored on combinations of more statements than can be tried one by one: nothing can be held.
    bool Unread = false;
    // Of an item scored per choice: what ticking each statement adds to the total.
    std::vector<double> Weights;
    // Which statements are ticked changes the total: there is a key.
    bool Keyed = false;
    // Of an item scored on combinations: the answers that score best tick different statements, and those every
    // one of them ticks do not score best, so that no one key gives the best total (the first two such answers by
    // index, and how many there are).
    bool NoOneKey = false;
    std::vector<std::vector<int>> BestAnswers;
    int BestCount = 0;
    // Every total the item gives is the total the stored scores give.
    bool Kept = true;
};
// answered: the outcome of the statements ticked (by index; none ticked is an answer too); unanswered: the outcome
// of no answer. voidable: statements that conditions name both chosen and left, which are void when ticking them
// changes nothing. All right keeps its total, and so does all wrong.
TStatementScores StatementScores(int statements, const std::function<double(const std::vector<int> &)> &answered,
                                 double unanswered, const std::vector<bool> &voidable);

// A score as the file writes it: two decimals when they give the stored value, else as many as it takes.
QString QTIScoreText(float value);
