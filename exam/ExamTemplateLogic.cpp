/*
 * Fills the caller's question list from the bank, drops what fails the template's filters and
 * draws questions at random until the asked numbers are met. Test and new questions are drawn
 * first, then each grid row draws its own share; a question is refused when a related one is
 * chosen and may bring linked ones along. The groups hold plain pointers into the list, and the
 * lookups by question address or number are shared by all steps, so whatever adds or deletes a
 * list entry must keep them in step. Counts are weights, not numbers of list entries.
 */
#include "exam/ExamTemplateLogic.h"

#include "data/Defaults.h"
#include "model/Prompts.h"
#include "model/QuestionStore.h"
#include "model/QuestionStyleFactory.h"
#include "util/DateTime.h"
#include "util/SysUtils.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <memory>

// Tells whether another draw from the group makes sense; the drawing loops end on it. Min and Max
// both 0 ask for nothing, and a Max of 0 beside a Min sets no upper limit, so such a group is
// drawn until all is selected or refused. A group that cannot reach its minimum draws nothing:
// with Found 3 and Min 5 the answer is false from the start.
bool TTemplateGroup::CanSelect() const
{
    if (Questions.Count() == 0)
        return false;
    if (Selected + Related >= Found)
        return false;
    if (Min == 0 && Max == 0)
        return false;
    if (Max != 0 && Selected >= Max)
        return false;
    if (Min == 0)
        return true;
    return Found >= Min && Found > Selected;
}

int TTemplateRandom::Random(int n)
{
    if (n <= 0)
        return 0;
    fSeed = fSeed * 134775813u + 1u;
    // The seed is taken as a fraction of its 32-bit range and scaled to 0..n-1: a seed of half the
    // range with n = 10 gives 5. An n of 0 or less returned above without moving the seed.
    return int((std::uint64_t(fSeed) * std::uint64_t(std::uint32_t(n))) >> 32);
}

std::uint32_t TTemplateRandom::ClockSeed()
{
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    // The upper half of the tick count is folded in because the cast keeps only the lower 32 bits.
    return std::uint32_t(std::uint64_t(ticks) ^ (std::uint64_t(ticks) >> 32) ^
                         std::uint64_t(QDateTime::currentMSecsSinceEpoch()));
}

namespace
{

// An unset bound is NaN, and NaN is unequal even to itself; with a plain comparison, settings with
// an open bound would differ from their own copy.
bool SameBound(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

} // namespace

bool TTemplateSettings::operator==(const TTemplateSettings &o) const
{
    return NewQuestions == o.NewQuestions && TestQuestions == o.TestQuestions && UsedMonths == o.UsedMonths &&
           OmitQuestions == o.OmitQuestions && UserStatus == o.UserStatus && Facility == o.Facility &&
           SameBound(FacilityLow, o.FacilityLow) && SameBound(FacilityHigh, o.FacilityHigh) &&
           PointBiserial == o.PointBiserial && SameBound(PointBiserialLow, o.PointBiserialLow) &&
           SameBound(PointBiserialHigh, o.PointBiserialHigh) && Discrimination == o.Discrimination &&
           SameBound(DiscriminationLow, o.DiscriminationLow) && SameBound(DiscriminationHigh, o.DiscriminationHigh) &&
           StatsSubject == o.StatsSubject && StatsFilter == o.StatsFilter && MostRecent == o.MostRecent &&
           CheckQuestion == o.CheckQuestion && CheckItems == o.CheckItems && Keyword == o.Keyword &&
           QuestionStyle == o.QuestionStyle && WriterCode == o.WriterCode && Stage2Ref == o.Stage2Ref;
}

// Rounds each row by itself, so the rows may add up to less than required: three rows of 33.33 %
// of 10 give 3 each, 9 in all. A count that is not finite becomes 0, as it has no valid conversion
// to int.
int TemplatePercentCount(int required, float percent)
{
    const double count = double(required) * double(percent) / 100.0;
    if (!std::isfinite(count))
        return 0;
    return int(DelphiRound(count));
}

// Equal Min and Max make the run aim at exactly this count. A small share may round to nothing: 1
// % of 40 is 0.4, so both become 0 and the group counts as one that asks for no questions.
void TTemplateSelection::ApplyPercent(TTemplateGroup &group, int required)
{
    group.Min = group.Max = TemplatePercentCount(required, group.Percent);
}

// Adds to the caller's preview options what the later steps read from the questions. A new filter
// or test that needs further data has to ask for it here.
TDisplayQuestionOptions TTemplateSelection::RunOptions(TDisplayQuestionOptions preview) const
{
    TDisplayQuestionOptions o = preview;
    for (TDisplayQuestionOption m : {dqoDetails, dqoAnyStatus, dqoItemStats, dqoLinked, dqoRelated})
        o.Include(m);
    const TTemplateSettings &s = Settings;
    if (UseTemplate) {
        o.Include(dqoKeywords);
        o.Include(dqoObjectives);
    }
    if (s.AnyStatistics()) {
        o.Include(dqoItemStats);
        o.Include(s.MostRecent ? dqoLastStats : dqoStats);
    }
    if (s.UsedMonths >= 1)
        o.Include(dqoLastStats);
    if (s.NewQuestions >= 1)
        o.Include(dqoStats);
    if (!s.Keyword.isEmpty())
        o.Include(dqoKeywordSelectedItems);
    if (UseGrouping && !UseObjectives)
        o.Include(dqoCategorySelectedItems);
    if (Overview)
        for (TDisplayQuestionOption m : {dqoCategories, dqoKeywords, dqoStats, dqoObjectives})
            o.Include(m);
    // QuestionPaths reads either the objectives or the categories, so one of them is requested
    // whatever the other options are.
    o.Include(UseObjectives ? dqoObjectives : dqoCategories);
    return o;
}

// A filter that is switched off passes NAN, whatever bounds the settings still hold for it.
// Likewise the subject and filter texts go out blank unless they are in use.
TDisplayQuestionFilter TTemplateSelection::RunFilter() const
{
    const TTemplateSettings &s = Settings;
    TDisplayQuestionFilter f;
    ClearDisplayQuestionFilter(f);
    f.Last = s.MostRecent;
    f.MinBiserial = s.PointBiserial ? s.PointBiserialLow : NAN;
    f.MaxBiserial = s.PointBiserial ? s.PointBiserialHigh : NAN;
    f.MinFacility = s.Facility ? s.FacilityLow : NAN;
    f.MaxFacility = s.Facility ? s.FacilityHigh : NAN;
    f.MinDiscrimination = s.Discrimination ? s.DiscriminationLow : NAN;
    f.MaxDiscrimination = s.Discrimination ? s.DiscriminationHigh : NAN;
    f.CheckQuestion = s.CheckQuestion;
    f.CheckItems = s.CheckItems;
    f.Subject = SubjectInUse ? s.StatsSubject : QString();
    f.Filter = FilterInUse ? s.StatsFilter : QString();
    f.Keyword = s.Keyword;
    return f;
}

// Called before every draw by SelectRandomQuestions and before each row's draws. A SeedSource that
// returns fixed values makes the draws repeatable; without one the clock seeds them.
void TTemplateSelection::Reseed()
{
    fRandom.SetSeed(SeedSource ? SeedSource() : TTemplateRandom::ClockSeed());
}

// Runs the whole selection and leaves the result in the list, the chosen questions marked
// estSelected. Returns false only when no question is left after filtering; shortfalls are told to
// the user but still count as success.
bool TTemplateSelection::SelectQuestions(TDisplayQuestionOptions preview)
{
    // These lookups and the rows' Questions hold addresses of questions in the list, so they are
    // emptied before the list is cleared and filled anew.
    fPaths.clear();
    fMemberOf.clear();
    fRefused.clear();
    fNumbersValid = false;
    fShortfalls.clear();
    fOutside.reset();
    for (TTemplateGroup *row : Rows) {
        row->Found = -1;
        row->Selected = row->Related = 0;
        row->Questions.Clear();
        row->RelatedQuestions.Clear();
    }
    const TDisplayQuestionFilter filter = RunFilter();
    TDisplayQuestionList &list = *QuestionList;
    list.Clear();
    list.SetBankName(BankName);
    list.FillByStats(RunOptions(preview), filter);
    const TTemplateSettings &s = Settings;
    // Goes backwards, so that a deletion does not shift the entries still to be visited.
    for (int i = list.Count() - 1; i >= 0; --i) {
        TDisplayQuestion &q = *list.Items(i);
        // A question the examination holds already cannot be added again: it is never drawn.
        bool keep = !Placed.contains(q.Number()) && QuestionPassesTemplate(q, filter);
        // A test or new question that fails the filters stays for now, as the draws below may take
        // it all the same: with 2 new questions asked for, one without the wanted keyword is still
        // a candidate. RemoveFailingQuestions takes out those not drawn.
        if (UseTemplate && !keep && !Placed.contains(q.Number()))
            keep = (s.TestQuestions >= 1 && IsTestQuestion(q)) || (s.NewQuestions >= 1 && IsNewQuestion(q));
        if (keep)
            q.SetExamStatus(estNone);
        else
            list.Delete(i);
        fNumbersValid = false;
    }
    if (list.Count() == 0) {
        Prompts->Tell(Format(QStringLiteral("No %ss found."), {Defaults->QuestionLabel}), TPromptKind::Warning);
        return false;
    }
    const QString label = Defaults->QuestionLabel;
    const auto shortOf = [this](const QString &name, int found, int asked) {
        if (found < asked)
            fShortfalls << QStringLiteral("%1: %2 of %3").arg(name).arg(found).arg(asked);
    };
    if (UseTemplate && s.TestQuestions >= 1)
        shortOf(QStringLiteral("Test ") + label + QStringLiteral("s"),
                SelectRandomQuestions(s.TestQuestions, &TTemplateSelection::IsTestQuestion), s.TestQuestions);
    // Comes after the test questions, whose chosen ones are skipped here, so a question that is
    // both is not drawn twice.
    if (UseTemplate && s.NewQuestions >= 1)
        shortOf(QStringLiteral("New ") + label + QStringLiteral("s"),
                SelectRandomQuestions(s.NewQuestions, &TTemplateSelection::IsNewQuestion), s.NewQuestions);
    // Must come before the groups are filled, or their Found would include questions that fail the
    // filters and were kept only for the two draws above.
    if (UseTemplate && (s.TestQuestions >= 1 || s.NewQuestions >= 1))
        RemoveFailingQuestions(filter);
    if (!UseGrouping) {
        TellShortfalls();
        return true;
    }
    fMemberOf.clear();
    for (TTemplateGroup *row : Rows) {
        FillGroup(*row);
        Reseed();
        // A question may be drawn more than once; one already selected is passed over. A refused
        // one adds its weight to Related once, so that Selected + Related climbs towards Found and
        // CanSelect ends the loop.
        while (row->CanSelect()) {
            TDisplayQuestion *member = row->Questions.Items(fRandom.Random(row->Questions.Count()));
            if (member->ExamStatus() != estSelected && CheckLinkedQuestions(*member, *row))
                MarkSelected(*member, row);
        }
    }
    for (const TTemplateGroup *row : Rows)
        shortOf(row->Name, row->Selected, row->Min);
    TellShortfalls();
    // A row with neither Min nor Max excludes its category: in questions whose items are
    // examination questions of their own, the items of that category are taken out. With items in
    // A and B and row B at 0 and 0, only the items of A stay selected.
    for (TTemplateGroup *row : Rows) {
        if (row->Min != 0 || row->Max != 0)
            continue;
        for (int m = 0; m < row->Questions.Count(); ++m) {
            TDisplayQuestion &q = *row->Questions.Items(m);
            if (!QuestionStyleTraits(q.Style()).ItemsAreExamQuestions)
                continue;
            TSelectedItems &items = q.SelectedItems();
            for (int i = items.Count() - 1; i >= 0; --i)
                if (items.Items(i) && items.Items(i)->FCategory == row->Category) {
                    items.Delete(i);
                    q.ApplySelectedItems(false);
                }
        }
    }
    return true;
}

// Without a template only the status decides, omitted questions passing when the defaults show
// them. With one, every filter set must be met.
bool TTemplateSelection::QuestionPassesTemplate(TDisplayQuestion &q, const TDisplayQuestionFilter &filter)
{
    const TTemplateSettings &s = Settings;
    if (!UseTemplate)
        return q.Status() == qstActive || (q.Status() == qstOmit && Defaults->ShowOmit);
    // The tests sit in a lambda so that an early return ends only the testing: FilterOmitted below
    // has to run for failing questions too, since some of them stay in the list for the test and
    // new draws.
    bool passes = [&] {
        if (!(q.Status() == qstActive || (q.Status() == qstOmit && s.OmitQuestions == 0)))
            return false;
        if (s.UsedMonths >= 1) {
            // With 6 months on 15 July the cut-off is the start of 15 January: a question last
            // used on that day or later fails.
            const QDate cutOff = QDate::currentDate().addMonths(-s.UsedMonths);
            if (!(q.GetLastUsed() < QDateToDateTime(cutOff)))
                return false;
        }
        if (!s.UserStatus.isEmpty() && !s.UserStatus.contains(q.GetUserStatusString()))
            return false;
        if (!s.Keyword.isEmpty() && q.Keywords().IndexOf(s.Keyword) < 0)
            return false;
        if (s.QuestionStyle != qsNone && q.Style() != s.QuestionStyle)
            return false;
        if (!s.WriterCode.isEmpty() && q.WriterCode() != s.WriterCode)
            return false;
        if (!s.Stage2Ref.isEmpty() && q.Stage2Ref() != s.Stage2Ref)
            return false;
        return true;
    }();
    if (passes && s.AnyStatistics())
        passes = q.CheckFilter(filter);
    q.FilterOmitted();
    return passes;
}

// The unit of Found, Selected, Related and the limits. A question with 3 items counts as 3 where
// items count as questions, so a draw can pass its target: at 4 of 5, taking it gives 7.
int TTemplateSelection::QuestionWeight(TDisplayQuestion &q) const
{
    if (ItemsCountAsQuestions(q.Style(), ExamStyle))
        return q.DisplayItemCount();
    return 1;
}

bool TTemplateSelection::IsNewQuestion(TDisplayQuestion &q)
{
    return q.TimesUsedValue() == 0;
}

bool TTemplateSelection::IsTestQuestion(TDisplayQuestion &q)
{
    return q.GetUserStatusString() == Defaults->TestQnStatus;
}

// Tells the grid's rows from the temporary pool of SelectRandomQuestions, which is passed through
// the same methods.
bool TTemplateSelection::IsRow(const TTemplateGroup *group) const
{
    return std::find(Rows.begin(), Rows.end(), group) != Rows.end();
}

// Call it only for a question not yet selected, as the weight is added each time. A group that is
// no row gets the weight only if it holds the question: a linked question outside the pool is
// chosen without counting towards the pool's limit.
void TTemplateSelection::MarkSelected(TDisplayQuestion &q, TTemplateGroup *group)
{
    q.SetExamStatus(estSelected);
    const int w = QuestionWeight(q);
    // What a recount would find: the question counts in every row it belongs to.
    const auto rows = fMemberOf.constFind(&q);
    if (rows != fMemberOf.constEnd())
        for (TTemplateGroup *row : *rows)
            row->Selected += w;
    if (group && !IsRow(group) && group->Questions.IndexOfObject(&q) >= 0)
        group->Selected += w;
}

// Keeps fMemberOf in step with the rows' Questions; a row filled in any other way would be missed
// when MarkSelected adds up.
void TTemplateSelection::AddMember(TTemplateGroup &group, TDisplayQuestion &q)
{
    group.Questions.AddObject(q.Index(), &q);
    if (IsRow(&group))
        fMemberOf[&q].push_back(&group);
}

void TTemplateSelection::TellShortfalls()
{
    if (fShortfalls.isEmpty())
        return;
    const QString label = Defaults->QuestionLabel;
    QString text = Format(QStringLiteral("Fewer %ss could be found than were asked for:"), {label});
    for (const QString &line : std::as_const(fShortfalls))
        text += QLatin1Char('\n') + line;
    if (!Placed.isEmpty())
        text += QStringLiteral("\n(%1s already in the %2 are not drawn again.)").arg(label, Defaults->ExamLabel);
    Prompts->Tell(text, TPromptKind::Warning);
}

// Draws questions that pass the test until their weight reaches the limit, and returns the weight
// reached, which may be less or more than the limit. With grouping, a question is taken only if a
// row that can still select holds it.
int TTemplateSelection::SelectRandomQuestions(int limit, const TTest &test)
{
    // Each draw reads the linked questions outside the list as they are now.
    fOutside.reset();
    TTemplateGroup pool;
    pool.Found = 0;
    TDisplayQuestionList &list = *QuestionList;
    fNumbersValid = false;
    std::vector<TDisplayQuestion *> open;
    for (int i = 0; i < list.Count(); ++i) {
        TDisplayQuestion &q = *list.Items(i);
        if (!test(q) || q.ExamStatus() == estSelected)
            continue;
        pool.Questions.AddObject(QString::number(q.Number()), &q);
        pool.Found += QuestionWeight(q);
        open.push_back(&q);
    }
    if (UseGrouping)
        RecountGroups();
    Reseed();
    pool.Selected = 0;
    // Every draw takes a question out of the open ones: it is chosen, refused because a related question is
    // chosen, or no group can take it now. So the run ends even when every question still wanted is refused.
    std::vector<TDisplayQuestion *> unplaced;
    bool canTake = !UseGrouping || AnyGroupCanTake(test);
    while (pool.Selected + pool.Related < pool.Found && pool.Selected < limit && canTake && !open.empty()) {
        const int at = fRandom.Random(int(open.size()));
        TDisplayQuestion &q = *open[std::size_t(at)];
        // The last open question fills the gap, which avoids shifting the rest; the order does not
        // matter because each pick is random.
        open[std::size_t(at)] = open.back();
        open.pop_back();
        if (q.ExamStatus() == estSelected || fRefused.contains(&q))
            continue;
        const int w = QuestionWeight(q);
        if (!UseGrouping) {
            if (CheckLinkedQuestions(q, pool)) {
                q.SetExamStatus(estSelected);
                pool.Selected += w;
            } else {
                fRefused.insert(&q);
            }
            continue;
        }
        fGroupsGrew = false;
        bool placed = false, refused = false;
        // The first row in grid order that can take the question decides, but MarkSelected then
        // counts it in every row it belongs to.
        for (TTemplateGroup *row : Rows) {
            if (!row->CanSelect() || !QuestionInGroup(q, *row))
                continue;
            if (CheckLinkedQuestions(q, *row)) {
                MarkSelected(q, row);
                pool.Selected += w;
                placed = true;
                break;
            }
            // A related question refuses it whatever the group: every group it counts in keeps it as refused.
            refused = true;
            break;
        }
        if (refused) {
            fRefused.insert(&q);
            pool.RelatedQuestions.AddObject(QString::number(q.Number()), &q);
            pool.Related += w;
            const auto rows = fMemberOf.constFind(&q);
            if (rows != fMemberOf.constEnd())
                for (TTemplateGroup *row : *rows)
                    if (row->RelatedQuestions.IndexOfObject(&q) < 0) {
                        row->RelatedQuestions.AddObject(q.Index(), &q);
                        row->Related += w;
                    }
        }
        if (!placed && !refused)
            unplaced.push_back(&q);
        if (fGroupsGrew) {
            // A linked question joined the groups: a group may now reach its minimum, so questions no group
            // could take are drawn again.
            open.insert(open.end(), unplaced.begin(), unplaced.end());
            unplaced.clear();
        }
        // Only these outcomes change the rows' counts or what is refused, so the costly search is
        // skipped after a draw that no row could take.
        if (placed || refused || fGroupsGrew)
            canTake = AnyGroupCanTake(test);
    }
    return pool.Selected;
}

void TTemplateSelection::RemoveFailingQuestions(const TDisplayQuestionFilter &filter)
{
    TDisplayQuestionList &list = *QuestionList;
    for (int i = list.Count() - 1; i >= 0; --i) {
        TDisplayQuestion &q = *list.Items(i);
        if (q.ExamStatus() == estSelected || QuestionPassesTemplate(q, filter))
            continue;
        // The lookups go by address, so the entries go before the question does; a question
        // created later at the same address would otherwise inherit them. The rows' Questions are
        // not updated here: FillGroup rebuilds them.
        fPaths.remove(&q);
        fMemberOf.remove(&q);
        fRefused.remove(&q);
        fNumbersValid = false;
        list.Delete(i);
    }
}

void TTemplateSelection::FillGroup(TTemplateGroup &group)
{
    group.Found = group.Selected = group.Related = 0;
    // Takes the group out of the old members' entries first, as a linked question added during an
    // earlier row's draw may name it already and would then name it twice. Members are only looked
    // up by address, not read, because RemoveFailingQuestions may have deleted them since.
    for (int i = 0; i < group.Questions.Count(); ++i) {
        auto found = fMemberOf.find(group.Questions.Items(i));
        if (found != fMemberOf.end())
            found->erase(std::remove(found->begin(), found->end(), &group), found->end());
    }
    group.Questions.Clear();
    group.RelatedQuestions.Clear();
    TDisplayQuestionList &list = *QuestionList;
    QSet<const TDisplayQuestion *> members;
    for (int i = 0; i < list.Count(); ++i) {
        TDisplayQuestion &q = *list.Items(i);
        if (members.contains(&q) || !QuestionInGroup(q, group))
            continue;
        members.insert(&q);
        const int w = QuestionWeight(q);
        group.Found += w;
        if (q.ExamStatus() == estSelected)
            group.Selected += w;
        AddMember(group, q);
    }
    CountRefused(group);
}

void TTemplateSelection::RecountGroups()
{
    // What FillGroup finds for every row, in one pass over the list: a question's paths name its rows through
    // tables of the rows' names (without regard to case, and exactly for the parents of a path).
    QHash<QString, std::vector<TTemplateGroup *>> byName, byParent;
    for (TTemplateGroup *row : Rows) {
        row->Found = row->Selected = row->Related = 0;
        row->Questions.Clear();
        row->RelatedQuestions.Clear();
        byName[row->Name.toCaseFolded()].push_back(row);
        if (RecursiveGroups)
            byParent[row->Name].push_back(row);
    }
    fMemberOf.clear();
    TDisplayQuestionList &list = *QuestionList;
    std::vector<TTemplateGroup *> hits;
    for (int i = 0; i < list.Count(); ++i) {
        TDisplayQuestion &q = *list.Items(i);
        hits.clear();
        // A question reaching a row by two of its paths counts there once.
        auto add = [&hits](const std::vector<TTemplateGroup *> &rows) {
            for (TTemplateGroup *row : rows)
                if (std::find(hits.begin(), hits.end(), row) == hits.end())
                    hits.push_back(row);
        };
        // With recursive groups the path A\B\C finds the row A\B\C in any case, and the rows A and
        // A\B only as written. These rules must stay the same as those of QuestionInGroup, or the
        // counts here and in FillGroup would differ.
        for (const QString &path : QuestionPaths(q)) {
            add(byName.value(path.toCaseFolded()));
            if (RecursiveGroups)
                for (int at = path.indexOf(QLatin1Char('\\')); at > 0; at = path.indexOf(QLatin1Char('\\'), at + 1))
                    add(byParent.value(path.left(at)));
        }
        if (hits.empty())
            continue;
        const int w = QuestionWeight(q);
        for (TTemplateGroup *row : hits) {
            row->Found += w;
            if (q.ExamStatus() == estSelected)
                row->Selected += w;
            AddMember(*row, q);
        }
    }
    for (TTemplateGroup *row : Rows)
        CountRefused(*row);
}

// Expects Related to be 0 and Questions filled, as it only adds. A refused question that was
// chosen later as a linked one already counts in Selected and is left out.
void TTemplateSelection::CountRefused(TTemplateGroup &group)
{
    // A refused question stays refused for the run, so the group keeps counting it.
    for (int i = 0; i < group.Questions.Count(); ++i) {
        TDisplayQuestion *q = group.Questions.Items(i);
        if (fRefused.contains(q) && q->ExamStatus() != estSelected) {
            group.RelatedQuestions.AddObject(q->Index(), q);
            group.Related += QuestionWeight(*q);
        }
    }
}

// Lets the draw stop early: a row that can still select is no use when all its open members are
// refused or fail the test.
bool TTemplateSelection::AnyGroupCanTake(const TTest &test) const
{
    for (const TTemplateGroup *row : Rows) {
        if (!row->CanSelect())
            continue;
        for (int i = 0; i < row->Questions.Count(); ++i) {
            TDisplayQuestion &q = *row->Questions.Items(i);
            if (q.ExamStatus() != estSelected && !fRefused.contains(&q) && test(q))
                return true;
        }
    }
    return false;
}

TDisplayQuestion *TTemplateSelection::FindNumber(int number)
{
    TDisplayQuestionList &list = *QuestionList;
    // Built on demand and kept until a change to the list clears fNumbersValid. The size check
    // also catches a list that has shrunk below the number of entries. Where two questions share a
    // number, the first in the list is found.
    if (!fNumbersValid || fNumbers.size() > list.Count()) {
        fNumbers.clear();
        for (int i = 0; i < list.Count(); ++i) {
            TDisplayQuestion *q = list.Items(i);
            if (q && !fNumbers.contains(q->Number()))
                fNumbers.insert(q->Number(), q);
        }
        fNumbersValid = true;
    }
    return fNumbers.value(number, nullptr);
}

bool TTemplateSelection::LoadOutsideQuestion(TDisplayQuestion &into, const QString &bankName, int number, int version)
{
    // The first request gathers all linked questions that the list lacks, and later requests are
    // served from that set. Other versions, and questions the set cannot load, are read one at a
    // time below.
    if (version == -1 && !fOutside) {
        fOutside = std::make_shared<TQuestionSets>(llAll);
        const TDisplayQuestionList &list = *QuestionList;
        for (int i = 0; i < list.Count(); ++i) {
            TDisplayQuestion *q = list.Items(i);
            if (!q || q->Version() != -1)
                continue;
            for (int k = 0; k < q->Linked().Count(); ++k)
                if (const int linked = q->Linked()[k].toInt(); !Placed.contains(linked) && !FindNumber(linked))
                    fOutside->Add(q->BankName(), linked);
        }
    }
    // Marked with its choice of items as the read of the one question marks it.
    if (version == -1 && fOutside->Load(into, bankName, number, llAll)) {
        into.ApplySelectedItems(false);
        return true;
    }
    return into.PartialLoadFromDatabase(bankName, number, llAll, version);
}

// Returns false when a related question is chosen, noting q as refused in the group. Otherwise
// offers the linked questions and returns true even if the user declines them. Marking q itself is
// left to the caller, and the links of a linked question are not followed.
bool TTemplateSelection::CheckLinkedQuestions(TDisplayQuestion &q, TTemplateGroup &group)
{
    TDisplayQuestionList &list = *QuestionList;
    bool answer = true;
    const TStringList &related = q.Related();
    for (int i = 0; i < related.Count(); ++i) {
        TDisplayQuestion *other = FindNumber(related[i].toInt());
        if (!other || other->ExamStatus() != estSelected)
            continue;
        answer = false;
        if (group.RelatedQuestions.IndexOfObject(&q) < 0) {
            group.RelatedQuestions.AddObject(q.Index(), &q);
            group.Related += QuestionWeight(q);
        }
    }
    if (!answer)
        return false;
    const QString label = Defaults->QuestionLabel;
    QStringList linked;
    for (int i = 0; i < q.Linked().Count(); ++i)
        linked << q.Linked()[i];
    for (const QString &number : linked) {
        const int n = number.toInt();
        if (Placed.contains(n))
            continue;
        TDisplayQuestion *other = FindNumber(n);
        if (!other) {
            // Owned here until the user agrees: a question that cannot be loaded, is not active or
            // is declined is destroyed on continue and does not reach the list.
            auto fresh = std::make_unique<TDisplayQuestion>(&list);
            fresh->SetNumber(n);
            fresh->SetBankName(q.BankName());
            fresh->SetVersion(q.Version());
            if (!LoadOutsideQuestion(*fresh, q.BankName(), n, q.Version()) || fresh->Status() != qstActive)
                continue;
            TPromptQuestion add;
            add.Text = QStringLiteral("Linked ") + label + QLatin1Char(' ') + QString::number(n) +
                       QStringLiteral(" is not in the current selection.") + QLatin1Char('\n') +
                       QStringLiteral("Do you want to add it?");
            if (!Prompts->AskYes(add))
                continue;
            fresh->SetExamStatus(estSelected);
            TDisplayQuestion *added = fresh.get();
            list.Add(std::move(fresh));
            fNumbersValid = false;
            const int w = QuestionWeight(*added);
            bool inGroup = false;
            if (UseGrouping)
                for (TTemplateGroup *row : Rows)
                    if (QuestionInGroup(*added, *row)) {
                        AddMember(*row, *added);
                        row->Found += w;
                        row->Selected += w;
                        inGroup = inGroup || row == &group;
                        fGroupsGrew = true;
                    }
            // Found and Selected rise together, so what is left to draw stays the same while the
            // added question counts towards the group's target.
            if (!inGroup) {
                group.Found += w;
                group.Selected += w;
            }
            continue;
        }
        if (other->ExamStatus() == estSelected || other->Status() == qstDeleted)
            continue;
        TPromptQuestion add;
        add.Text = label + QLatin1Char(' ') + q.Name() + QStringLiteral(" is linked to ") + label + QLatin1Char(' ') +
                   other->Name() + QLatin1Char('.') + QLatin1Char('\n') + QStringLiteral("Add ") + label +
                   QLatin1Char(' ') + other->Name() + QLatin1Char('?');
        add.Help = true;
        add.HelpContext = HelpContext;
        if (Prompts->AskYes(add))
            MarkSelected(*other, &group);
    }
    return true;
}

namespace
{

// Walks the tree depth first. For A over B over C it gives A, A\B and A\B\C when every is set,
// otherwise only A\B\C; null nodes are skipped and do not count as children.
void AddObjectivePaths(const TStringListOf<TCourse> &nodes, const QString &above, bool every, QStringList &paths)
{
    for (int i = 0; i < nodes.Count(); ++i) {
        const TCourse *node = nodes.Items(i);
        if (!node)
            continue;
        const QString path = above.isEmpty() ? node->Name() : above + QLatin1Char('\\') + node->Name();
        bool hasChildren = false;
        for (int c = 0; c < node->Items().Count() && !hasChildren; ++c)
            hasChildren = node->Items().Items(c) != nullptr;
        if (every || !hasChildren)
            paths << path;
        AddObjectivePaths(node->Items(), path, every, paths);
    }
}

} // namespace

// Worked out once per question and kept for the run, so the objectives and recursion options must
// not change meanwhile. The result refers to the kept entry and is gone once
// RemoveFailingQuestions or the next run removes it.
const QStringList &TTemplateSelection::QuestionPaths(TDisplayQuestion &q)
{
    auto found = fPaths.find(&q);
    if (found != fPaths.end())
        return *found;
    QStringList paths;
    if (UseObjectives && Defaults->ObjectivesTable) {
        AddObjectivePaths(q.Objectives(), QString(), RecursiveGroups, paths);
    } else if (UseObjectives) {
        QStringList levels;
        // Stops at the first empty level, so a course X without a skill gives the path X even if a
        // subject is set.
        for (const QString &level : {q.Course(), q.Skill(), q.Subject(), q.Objective()}) {
            if (level.isEmpty())
                break;
            levels << level;
        }
        if (!levels.isEmpty())
            paths << levels.join(QLatin1Char('\\'));
    } else {
        for (int i = 0; i < q.FullCategories().Count(); ++i)
            paths << q.FullCategories()[i];
    }
    return *fPaths.insert(&q, paths);
}

bool TTemplateSelection::QuestionInGroup(TDisplayQuestion &q, const TTemplateGroup &group)
{
    const QString &name = group.Name;
    for (const QString &path : QuestionPaths(q)) {
        if (path.compare(name, Qt::CaseInsensitive) == 0)
            return true;
        // The backslash after the name keeps a row A from taking in the path AB\C, while A\B
        // belongs to it. Unlike the full match above, this one heeds case.
        if (RecursiveGroups && path.size() > name.size() && path.startsWith(name) && path[name.size()] == '\\')
            return true;
    }
    return false;
}
