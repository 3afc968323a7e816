#pragma once
// An examination template without its window: the groups of the template grid, the filter values of the
// template, and the selection run that marks questions of a display-question list as selected. The run draws
// with the fixed linear congruential generator, so a seed gives the same questions wherever it runs.
#include "model/DisplayQuestion.h"
#include "util/TLHVDefs.h"
#include "util/TypedStringList.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One group row of the template grid: a category path or an objective path with its bounds and counts. Counts
// are weights (see TTemplateSelection::QuestionWeight), not questions.
class TTemplateGroup
{
public:
    bool Deleted = false;
    // -1: not counted yet.
    int Found = -1;
    // 0: no maximum.
    int Max = 0;
    // 0: no minimum.
    int Min = 0;
    QString Name;
    float Percent = 0;
    // The category number of a category group; -1 for objective groups.
    int Category = -1;
    // Members, not owned.
    TStringListOf<TDisplayQuestion> Questions{false};
    int Related = 0;
    // Members refused because a question related to them is already selected; not owned.
    TStringListOf<TDisplayQuestion> RelatedQuestions{false};
    int Selected = 0;

    // Whether the group may take another question.
    bool CanSelect() const;
};
using TTemplateGroups = TStringListOf<TTemplateGroup>;

// The generator the selection draws with: seed := seed * 134775813 + 1 (mod 2^32); a draw below n is the upper
// 32 bits of seed * n.
class TTemplateRandom
{
public:
    explicit TTemplateRandom(std::uint32_t seed = 0) : fSeed(seed) {}
    std::uint32_t Seed() const { return fSeed; }
    void SetSeed(std::uint32_t seed) { fSeed = seed; }
    // 0 <= result < n; 0 when n is 0 or less.
    int Random(int n);
    // A seed from the clock.
    static std::uint32_t ClockSeed();

private:
    std::uint32_t fSeed;
};

// The filter page of a template, as it is stored per preset.
struct TTemplateSettings {
    int NewQuestions = -1;  // -1: off
    int TestQuestions = 0;  // below 1: off
    int UsedMonths = -1;    // -1: off
    int OmitQuestions = -1; // 0: questions marked omitted are included
    QStringList UserStatus; // empty: no status filter
    bool Facility = false;
    float FacilityLow = NAN, FacilityHigh = NAN;
    bool PointBiserial = false;
    float PointBiserialLow = NAN, PointBiserialHigh = NAN;
    bool Discrimination = false;
    float DiscriminationLow = NAN, DiscriminationHigh = NAN;
    QString StatsSubject, StatsFilter;
    bool MostRecent = false, CheckQuestion = false, CheckItems = true;
    QString Keyword;
    TQuestionStyle QuestionStyle = qsNone;
    QString WriterCode, Stage2Ref;

    bool AnyStatistics() const { return Facility || PointBiserial || Discrimination; }
    bool operator==(const TTemplateSettings &other) const;
};

// The count a percentage of the required total gives: rounded half to even (12.5 gives 12, 13.5 gives 14).
int TemplatePercentCount(int required, float percent);

class IPrompts;
class TQuestionSets;

class TTemplateSelection
{
public:
    using TTest = std::function<bool(TDisplayQuestion &)>;

    TTemplateSettings Settings;
    bool UseTemplate = false;
    bool UseGrouping = false;
    bool UseObjectives = false;
    bool RecursiveGroups = false;
    bool Overview = false;
    // Whether the statistics subject and filter lists are shown and enabled (else they do not filter).
    bool SubjectInUse = true, FilterInUse = true;
    // The style of the examination being filled; qsNone without one.
    TQuestionStyle ExamStyle = qsNone;
    QString BankName;
    // The caller's list, not owned.
    TDisplayQuestionList *QuestionList = nullptr;
    // The groups of the grid mode, owned; Rows are the grid's rows in display order (groups of Groups).
    TTemplateGroups Groups{true};
    std::vector<TTemplateGroup *> Rows;
    // Where each reseed takes its seed from; the clock unless a caller fixes it.
    std::function<std::uint32_t()> SeedSource = &TTemplateRandom::ClockSeed;
    // The help context of the linked-question question.
    int HelpContext = 0;
    // Who is told of an empty result or of fewer questions than asked, and asked about linked questions during a
    // run; the caller's, required.
    IPrompts *Prompts = nullptr;
    // The numbers of the bank's questions that the examination holds already: a run leaves them out, so that it
    // draws only questions that can be added. Empty without an examination.
    QSet<int> Placed;

    // The list's options for a run, from the preview's display options.
    TDisplayQuestionOptions RunOptions(TDisplayQuestionOptions preview) const;
    TDisplayQuestionFilter RunFilter() const;
    // The selection run; false when no question was left after filtering (the user was told). Where it found
    // fewer questions than a group's minimum (its percentage) or the test or new questions asked for, it says
    // so, a line for each: "name: found of asked".
    bool SelectQuestions(TDisplayQuestionOptions preview);
    // Those lines of the last run; empty when it found all it was asked for.
    const QStringList &Shortfalls() const { return fShortfalls; }

    bool QuestionPassesTemplate(TDisplayQuestion &question, const TDisplayQuestionFilter &filter);
    // The weight it selected.
    int SelectRandomQuestions(int limit, const TTest &test);
    void RemoveFailingQuestions(const TDisplayQuestionFilter &filter);
    void FillGroup(TTemplateGroup &group);
    void RecountGroups();
    bool AnyGroupCanTake(const TTest &test) const;
    bool CheckLinkedQuestions(TDisplayQuestion &question, TTemplateGroup &group);
    bool QuestionInGroup(TDisplayQuestion &question, const TTemplateGroup &group);
    int QuestionWeight(TDisplayQuestion &question) const;
    static bool IsNewQuestion(TDisplayQuestion &question);
    static bool IsTestQuestion(TDisplayQuestion &question);
    // The category or objective paths a question is matched by.
    const QStringList &QuestionPaths(TDisplayQuestion &question);

    // Puts the percentage counts into Min and Max of every group (percentage mode).
    static void ApplyPercent(TTemplateGroup &group, int required);

private:
    void Reseed();
    // Says what the run found fewer of than it was asked for, before the window's OK.
    void TellShortfalls();
    void MarkSelected(TDisplayQuestion &question, TTemplateGroup *group);
    void AddMember(TTemplateGroup &group, TDisplayQuestion &question);
    void CountRefused(TTemplateGroup &group);
    bool IsRow(const TTemplateGroup *group) const;
    // The list's first question of a number, as FindNumber gives it, looked up in a table kept for the run.
    TDisplayQuestion *FindNumber(int number);
    // Loads a linked question that the list does not hold: the current versions of every such question that the
    // list's questions link to are read together when the first of them is wanted, one statement per table.
    bool LoadOutsideQuestion(TDisplayQuestion &into, const QString &bankName, int number, int version);

    TTemplateRandom fRandom;
    QHash<const TDisplayQuestion *, QStringList> fPaths;
    // The grid rows each question counts in, as FillGroup found them.
    QHash<const TDisplayQuestion *, std::vector<TTemplateGroup *>> fMemberOf;
    // Questions refused because a related question is selected: they stay refused for the rest of the run.
    QSet<const TDisplayQuestion *> fRefused;
    bool fGroupsGrew = false;
    QHash<int, TDisplayQuestion *> fNumbers;
    bool fNumbersValid = false;
    QStringList fShortfalls;
    // The linked questions outside the list, read for the run when the first of them is wanted.
    std::shared_ptr<TQuestionSets> fOutside;
};
