/*
 * Keeps the ticks of a question list and counts the examination places they take. A tick is stored
 * on its row first, then SetQuestionSelected carries it to the question's exam status and calls
 * ApplyRelations, which may offer to change related and linked questions as well. Recount derives
 * the counters from the rows, so it has to run after ticks change and before a counter is read.
 * The bulk commands work inside the update lock, where linked rows do not follow each other, and
 * call CheckAllRelations once the lock is released. Finish turns the final ticks into exam
 * statuses.
 */
#include "exam/PreviewLogic.h"

#include "data/Defaults.h"
#include "model/BaseQuestion.h"
#include "model/Item.h"
#include "model/QuestionStyleFactory.h"
#include "util/DateTime.h"
#include "util/SysUtils.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace
{
bool CountsItems(TQuestionStyle style)
{
    return QuestionStyleTraits(style).ItemsChosenPerExam;
}
} // namespace

TPreviewLogic::TPreviewLogic(TDisplayQuestionList &questions, IPreviewPrompts &prompts, TQuestionStyle examStyle)
    : fQuestions(questions), fPrompts(prompts), fExamStyle(examStyle)
{
}

// The sign of the capacity is dropped, so a negative capacity still counts as that many places and
// cannot lower a sum.
int TPreviewLogic::Places(const TDisplayQuestion &question) const
{
    return std::abs(question.GetCapacity(fExamStyle));
}

// Ticks are written straight into the new rows, so RowChanged is not called for them; RowsReset
// announces the whole set once. The relations come last because they look up partners by number
// and need every row in place. CheckAllRelations also does the recount.
void TPreviewLogic::Build()
{
    BeginUpdate();
    fRows.clear();
    fRows.reserve(std::size_t(fQuestions.Count()));
    for (int i = 0; i < fQuestions.Count(); ++i) {
        TDisplayQuestion *q = fQuestions.Items(i);
        if (!q)
            continue;
        TPreviewRow row;
        row.Question = q;
        // The status is tested first, so a warning or question about missing items comes up only
        // for entries that are already selected.
        row.Ticked = q->ExamStatus() == estSelected && CanSelectQuestion(*q, false);
        fRows.push_back(row);
    }
    EndUpdate();
    if (RowsReset)
        RowsReset();
    CheckAllRelations();
}

// Gives the first row with that number, or -1 when there is none or the text is no whole number.
// Callers use -1 to tell a linked question outside the list.
int TPreviewLogic::FindRowByNumber(const QString &text) const
{
    int number = 0;
    if (!TryStrToInt(text.trimmed(), number))
        return -1;
    for (int i = 0; i < RowCount(); ++i)
        if (fRows[std::size_t(i)].Question->Number() == number)
            return i;
    return -1;
}

// With quiet set nothing is shown, and a keyed question without items counts as not selectable,
// because nobody can confirm it. Recount and SelectRandom depend on this: they ask about many rows
// and must not open a prompt for each.
bool TPreviewLogic::CanSelectQuestion(TDisplayQuestion &question, bool quiet)
{
    const TQuestionStyleTraits &traits = QuestionStyleTraits(question.Style());
    // The stems of extended matching are what the examination sets: without one the question sets nothing.
    if (traits.ItemsAreExamQuestions) {
        if (question.GetCapacity(fExamStyle) != 0)
            return true;
        if (!quiet)
            fPrompts.WarnNoItems(
                Format("%s %d has no items and cannot be selected.", {QuestionLabel, question.Number()}));
        return false;
    }
    // A question answered against a key among its items can still be set without any, if the user says so.
    if (traits.HasItems && traits.KeyedAnswer) {
        if (question.GetDisplayItemCount() > 0)
            return true;
        return !quiet && fPrompts.ConfirmNoItems(Format("%s %d has no items, do you still want to select it?",
                                                        {QuestionLabel, question.Number()}));
    }
    return true;
}

void TPreviewLogic::SetRowTick(int row, bool ticked)
{
    fRows[std::size_t(row)].Ticked = ticked;
    if (RowChanged)
        RowChanged(row);
}

void TPreviewLogic::SetTicked(int row, bool ticked)
{
    // A tick equal to the present one ends here, so a window that echoes RowChanged back as a
    // click causes no loop.
    if (row < 0 || row >= RowCount() || fRows[std::size_t(row)].Ticked == ticked)
        return;
    SetRowTick(row, ticked);
    if (Locked())
        return;
    SetQuestionSelected(row, ticked);
    Recount();
}

// Expects the row's tick to be set already, since ApplyRelations reads it. Returns whether a
// relation changed another row, not whether this question changed. A status that already matches
// ends the call at once, without asking about relations again.
bool TPreviewLogic::SetQuestionSelected(int row, bool ticked)
{
    TDisplayQuestion &q = *fRows[std::size_t(row)].Question;
    if ((q.ExamStatus() == estSelected) == ticked)
        return false;
    if (!ticked || CanSelectQuestion(q, false)) {
        q.SetExamStatus(ticked ? estSelected : estNone);
        const bool changed = ApplyRelations(row);
        if (RowChanged)
            RowChanged(row);
        return changed;
    }
    // The selection was refused, so the tick set by the caller is taken back and the row agrees
    // with its question again.
    SetRowTick(row, false);
    return false;
}

// Each kind of prompt has its own standing answer: "no to all" for related questions leaves linked
// ones still being asked. A standing answer holds for the life of this object, as Build does not
// reset it.
bool TPreviewLogic::Answer(TRelationPrompt prompt, const QString &text)
{
    TYesNoToAll &standing = fStanding[int(prompt)];
    if (standing == ynNoToAll)
        return false;
    if (standing == ynYesToAll)
        return true;
    const TYesNoToAll answer = fPrompts.AskRelation(prompt, text);
    if (answer == ynYesToAll || answer == ynNoToAll)
        standing = answer;
    return answer == ynYes || answer == ynYesToAll;
}

// Rows are addressed by index throughout, because an added question can move the row storage and
// would leave a reference dangling. The recursion through SetQuestionSelected ends because
// partners with the same tick are skipped: when A and B link to each other, ticking A ticks B, and
// B then finds A already ticked.
bool TPreviewLogic::ApplyRelations(int row)
{
    bool changed = false;
    TDisplayQuestion *q = fRows[std::size_t(row)].Question;
    const QString label = QuestionLabel;
    const QString number = QString::number(q->Number());
    // Copies: a prompt may add rows, and an added question may be the one whose lists these are.
    const QStringList related = q->Related().ToQStringList();
    for (const QString &r : related) {
        const int other = FindRowByNumber(r);
        // Related questions matter only while both are ticked. The row's own tick is read again
        // each time, since an earlier answer may have removed it.
        if (other < 0 || !fRows[std::size_t(row)].Ticked || !fRows[std::size_t(other)].Ticked)
            continue;
        const QString text =
            label + ' ' + number + " is related to " + label + ' ' + r + ".\n" + "Remove " + label + ' ' + r + '?';
        if (!Answer(TRelationPrompt::Related, text))
            continue;
        // Under the lock only the tick goes; Finish later derives the exam status from it.
        SetRowTick(other, false);
        if (!Locked())
            SetQuestionSelected(other, false);
        changed = true;
    }
    const QStringList linked = q->Linked().ToQStringList();
    for (const QString &l : linked) {
        const bool ticked = fRows[std::size_t(row)].Ticked;
        const QString text = label + ' ' + number + " is linked to " + label + ' ' + l + ".\n" +
                             (ticked ? "Add " : "Remove ") + label + ' ' + l + '?';
        const int other = FindRowByNumber(l);
        if (other >= 0) {
            TDisplayQuestion &partner = *fRows[std::size_t(other)].Question;
            // Under the lock linked rows inside the list are left alone, so a bulk change does not
            // set off a chain of questions. Deleted partners never follow.
            if (Locked() || fRows[std::size_t(other)].Ticked == ticked || partner.Status() == qstDeleted)
                continue;
            if (!Answer(TRelationPrompt::Linked, text))
                continue;
            if (ticked && !CanSelectQuestion(partner, false))
                continue;
            SetRowTick(other, ticked);
            SetQuestionSelected(other, ticked);
            changed = true;
            continue;
        }
        int linkedNumber = 0;
        // Only a ticked question brings in a partner from outside the list; unticking has nothing
        // to remove there.
        if (!ticked || !TryStrToInt(l.trimmed(), linkedNumber))
            continue;
        std::unique_ptr<TDisplayQuestion> loaded = fPrompts.LoadLinked(q->BankName(), linkedNumber);
        if (!loaded || loaded->Status() != qstActive)
            continue;
        const QString outside =
            "Linked " + label + ' ' + l + " is not in the current selection.\n" + "Do you want to add it?";
        if (!Answer(TRelationPrompt::Outside, outside) || !CanSelectQuestion(*loaded, false))
            continue;
        loaded->SetExamStatus(estSelected);
        // The raw pointer is taken before the move, because the list owns the question afterwards
        // and the row only points at it.
        TDisplayQuestion *added = loaded.get();
        fQuestions.Add(std::move(loaded));
        BeginUpdate();
        TPreviewRow newRow;
        newRow.Question = added;
        // The new row takes the present tick of the question that brought it in. Its own relations
        // are not applied here.
        newRow.Ticked = fRows[std::size_t(row)].Ticked;
        newRow.AddedLink = true;
        fRows.push_back(newRow);
        EndUpdate();
        if (RowsReset)
            RowsReset();
        changed = true;
    }
    return changed;
}

// Runs under the lock, so related questions and partners outside the list are offered, while
// linked rows inside the list are not synchronised.
void TPreviewLogic::CheckAllRelations()
{
    // The ticked rows' linked questions that the list does not hold, which the check may bring in.
    std::vector<std::pair<QString, int>> outside;
    for (const TPreviewRow &row : fRows) {
        if (!row.Ticked)
            continue;
        for (int k = 0; k < row.Question->Linked().Count(); ++k) {
            int number = 0;
            if (TryStrToInt(row.Question->Linked()[k].trimmed(), number) &&
                FindRowByNumber(row.Question->Linked()[k]) < 0)
                outside.emplace_back(row.Question->BankName(), number);
        }
    }
    fPrompts.ExpectLinked(outside);
    // The guard withdraws the announced questions even when a prompt or a load throws.
    const auto done = qScopeGuard([this] { fPrompts.ExpectLinked({}); });
    BeginUpdate();
    // RowCount is read on each pass, so rows that ApplyRelations appends are checked in the same
    // loop.
    for (int i = 0; i < RowCount(); ++i)
        ApplyRelations(i);
    EndUpdate();
    Recount();
}

void TPreviewLogic::SelectAll()
{
    BeginUpdate();
    for (int i = 0; i < RowCount(); ++i) {
        // The tick is set before it is known to be allowed; SetQuestionSelected takes it back when
        // the question may not be selected.
        SetRowTick(i, true);
        SetQuestionSelected(i, true);
    }
    EndUpdate();
    CheckAllRelations();
}

void TPreviewLogic::SelectNone()
{
    BeginUpdate();
    // The choice rests on the counter from the last Recount. Unticking under the lock asks
    // nothing, because each relation prompt needs either a ticked row or an open lock.
    if (fTickedPlaces > 0) {
        for (int i = 0; i < RowCount(); ++i) {
            SetRowTick(i, false);
            SetQuestionSelected(i, false);
        }
    } else {
        for (int i = 0; i < RowCount(); ++i) {
            TDisplayQuestion &q = *fRows[std::size_t(i)].Question;
            if (q.SelectedItems().IsEmpty())
                continue;
            q.SelectedItems().Clear();
            q.ApplySelectedItems(false);
            if (RowChanged)
                RowChanged(i);
        }
    }
    EndUpdate();
    CheckAllRelations();
}

// Items 1 to 5 with a count of 3 may be shuffled to 4, 1, 5, 2, 3, cut to 4, 1, 5 and stored as 1,
// 4, 5. The count is clamped, so a negative one gives no items and one too large gives all of
// them. Without loaded items the numbers run from 1 to the question's places.
void TPreviewLogic::ChooseRandomItems(TDisplayQuestion &question, int count, std::mt19937 &generator)
{
    question.SelectedItems().Clear();
    std::vector<int> numbers;
    if (const TBaseQuestion *text = question.Text(Defaults->Language); text && !text->Items().empty()) {
        for (int i = 0; i < int(text->Items().size()); ++i)
            if (const auto *item = dynamic_cast<const TItem *>(text->GetItem(i)); item && item->Status() != isOmit)
                numbers.push_back(item->ItemNo());
    } else {
        for (int i = 0; i < Places(question); ++i)
            numbers.push_back(i + 1);
    }
    std::shuffle(numbers.begin(), numbers.end(), generator);
    numbers.resize(std::size_t(std::clamp(count, 0, int(numbers.size()))));
    std::sort(numbers.begin(), numbers.end());
    for (int n : numbers)
        question.SelectedItems().AddObject(QString::number(n), std::make_unique<TSelectedItem>());
    question.ApplySelectedItems(false);
}

// The target n includes places ticked before the call, and the result is likewise the total, not
// the number added.
int TPreviewLogic::SelectRandom(int n, std::mt19937 &generator)
{
    Recount();
    if (RowCount() == 0 || n <= 0)
        return fTickedPlaces;
    // The range is fixed here, so rows that a link appends during the loop are never drawn. The
    // early return above keeps it from being empty.
    std::uniform_int_distribution<int> draw(0, RowCount() - 1);
    // Once no unticked row offers a place, up to 100 more draws try to widen questions that have
    // only part of their items chosen.
    int spare = 100;
    // A bound on the draws, so that rules that keep unticking what was drawn cannot hold the loop for ever.
    long long draws = 1000LL + 200LL * RowCount();
    while (fTickedPlaces < n && (fAvailablePlaces > 0 || spare > 0) && draws-- > 0) {
        const int r = draw(generator);
        TDisplayQuestion &q = *fRows[std::size_t(r)].Question;
        if (!fRows[std::size_t(r)].Ticked && CanSelectQuestion(q, true)) {
            SetRowTick(r, true);
            SetQuestionSelected(r, true);
            Recount();
            // The tick is tested again because the relations may have removed it. With n = 10, 8
            // places taken by others and 5 in this question, 13 would be too many, so 2 of its
            // items are drawn.
            if (fRows[std::size_t(r)].Ticked && CountsItems(q.Style())) {
                const int others = fTickedPlaces - q.GetSelected(fExamStyle);
                if (others + Places(q) > n) {
                    ChooseRandomItems(q, n - others, generator);
                    if (RowChanged)
                        RowChanged(r);
                }
            }
            Recount();
        }
        if (fAvailablePlaces == 0) {
            --spare;
            // A partial choice is drawn anew to fill the gap. With n = 10, 6 places by others and
            // 2 of 5 items chosen here, the whole question would make 11, so 4 items are drawn;
            // with n = 12 all 5 fit and the choice is just cleared.
            if (fTickedPlaces < n && fRows[std::size_t(r)].Ticked && CountsItems(q.Style()) &&
                !q.SelectedItems().IsEmpty() && q.SelectedItems().Count() < Places(q)) {
                const int others = fTickedPlaces - q.GetSelected(fExamStyle);
                q.SelectedItems().Clear();
                if (others + Places(q) > n)
                    ChooseRandomItems(q, n - others, generator);
                else
                    q.ApplySelectedItems(false);
                if (RowChanged)
                    RowChanged(r);
                Recount();
            }
        }
        if (Progress && fTickedPlaces % 10 == 0)
            Progress(fTickedPlaces);
    }
    Recount();
    return fTickedPlaces;
}

// Each text is fetched once per row, not once per comparison. Equal texts keep their earlier order
// in both directions. Only the rows move, not the question list, so a row index held from before
// no longer fits.
void TPreviewLogic::Sort(const std::function<QString(TDisplayQuestion &)> &text, TShowDataType type, int direction)
{
    std::vector<std::pair<QString, TPreviewRow>> keyed;
    keyed.reserve(fRows.size());
    for (const TPreviewRow &row : fRows)
        keyed.emplace_back(text(*row.Question), row);
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
        return CompareColumnTexts(type, a.first, b.first) * direction < 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        fRows[i] = keyed[i].second;
    if (RowsReset)
        RowsReset();
}

// An item question ticked with 2 of its 5 items and an unticked one of 1 place give 6 found, 2
// ticked and 1 available. A keyed question without items counts as found but not as available
// until it is ticked.
void TPreviewLogic::Recount()
{
    fFoundPlaces = fTickedRows = fTickedPlaces = fAvailablePlaces = 0;
    for (const TPreviewRow &row : fRows) {
        fFoundPlaces += Places(*row.Question);
        if (row.Ticked) {
            ++fTickedRows;
            fTickedPlaces += row.Question->GetSelected(fExamStyle);
        } else if (CanSelectQuestion(*row.Question, true)) {
            fAvailablePlaces += Places(*row.Question);
        }
    }
}

void TPreviewLogic::Finish(bool ok)
{
    for (const TPreviewRow &row : fRows)
        row.Question->SetExamStatus(ok && row.Ticked ? estSelected : estNone);
}

int CompareColumnTexts(TShowDataType type, const QString &a, const QString &b)
{
    switch (type) {
    case ctString:
        return QString::localeAwareCompare(a.toLower(), b.toLower());
    case ctInteger: {
        int x = 0, y = 0;
        const bool okA = TryStrToInt(a.trimmed(), x), okB = TryStrToInt(b.trimmed(), y);
        // A text that is no whole number sorts with the missing values, before every number.
        if (!okA || !okB)
            return int(okA) - int(okB);
        // Compared rather than subtracted, because the difference of two large numbers can
        // overflow an int.
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case ctReal: {
        double x = 0, y = 0;
        const bool okA = a != QLatin1String("n/a") && TryStrToFloat(a.trimmed(), x);
        const bool okB = b != QLatin1String("n/a") && TryStrToFloat(b.trimmed(), y);
        // With one number missing the difference of the flags decides: "n/a" against "2.5" gives 0
        // - 1 = -1, and two missing values are equal.
        if (!okA || !okB)
            return int(okA) - int(okB);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case ctDate: {
        auto day = [](const QString &s) {
            TDateTime d = 0;
            if (s.isEmpty() || s == QLatin1String("Never") || !TryStrToDate(s.trimmed(), d))
                return 0.0;
            // The time of day is cut off, so two moments on one day compare as equal.
            return std::floor(double(d));
        };
        const double x = day(a), y = day(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    default:
        return 0;
    }
}
