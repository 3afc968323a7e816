/*
 * Plays the part of the user for code that asks questions, taking answers from queues filled
 * beforehand and recording each prompt. A test first queues answers and category choices, then
 * runs the work, then reads the records, the problems and the number of answers left. Questions
 * and category choices draw on separate queues, so their order relative to each other is not
 * checked by the queues but shows in the records.
 */
#include "model/ScriptedPrompts.h"

TScriptedPrompts &TScriptedPrompts::Answer(TPromptAnswer answer)
{
    fAnswers.push_back(answer);
    return *this;
}

TScriptedPrompts &TScriptedPrompts::ChooseCategoryAnswer(int category)
{
    fCategories.push_back(category);
    return *this;
}

TScriptedPrompts &TScriptedPrompts::CancelAfter(int steps)
{
    fCancelAfter = steps;
    return *this;
}

std::vector<TScriptedPrompts::TRecord> TScriptedPrompts::RecordsOf(TKind kind) const
{
    // The records are returned as copies, so prompts made later do not appear in a list already
    // taken.
    std::vector<TRecord> out;
    for (const TRecord &r : fRecords)
        if (r.Kind == kind)
            out.push_back(r);
    return out;
}

QStringList TScriptedPrompts::Texts(TKind kind) const
{
    QStringList out;
    for (const TRecord &r : fRecords)
        if (r.Kind == kind)
            out << r.Text;
    return out;
}

TPromptAnswer TScriptedPrompts::Ask(const TPromptQuestion &question)
{
    TRecord r;
    r.Kind = TKind::Question;
    r.Text = question.Text;
    r.PromptKind = question.Kind;
    r.ToAll = question.ToAll;
    r.Skip = question.Skip;
    r.Help = question.Help;
    r.HelpContext = question.HelpContext;
    // Recorded before the answer is looked up, so a question without an answer is in the records
    // too.
    fRecords.push_back(r);
    if (fAnswers.empty()) {
        fProblems << QStringLiteral("unanswered question: ") + question.Text;
        return TPromptAnswer::Cancel;
    }
    const TPromptAnswer answer = fAnswers.front();
    fAnswers.pop_front();
    // An answer the question does not offer is noted as a problem but is still used up and
    // returned, so the work carries on with it.
    if (!question.ToAll && IsToAll(answer))
        fProblems << QStringLiteral("a \"to all\" answer to a question that offers none: ") + question.Text;
    if (!question.Skip && (answer == TPromptAnswer::Skip || answer == TPromptAnswer::SkipToAll))
        fProblems << QStringLiteral("Skip for a question that offers none: ") + question.Text;
    return answer;
}

void TScriptedPrompts::Tell(const TPromptNote &note)
{
    TRecord r;
    r.Kind = TKind::Note;
    r.Text = note.Text;
    r.PromptKind = note.Kind;
    r.Detail = note.Detail;
    fRecords.push_back(r);
}

int TScriptedPrompts::ChooseCategory(const QString &caption)
{
    TRecord r;
    r.Kind = TKind::Category;
    r.Text = caption;
    fRecords.push_back(r);
    if (fCategories.empty()) {
        fProblems << QStringLiteral("unanswered category choice: ") + caption;
        return 0;
    }
    const int category = fCategories.front();
    fCategories.pop_front();
    return category;
}

void TScriptedPrompts::StartProgress(const QString &text, int max, bool cancellable)
{
    // A second start without an end is noted, yet recorded like the first.
    if (fProgressOpen)
        fProblems << QStringLiteral("progress started twice: ") + text;
    Q_UNUSED(cancellable);
    fProgressOpen = true;
    TRecord r;
    r.Kind = TKind::Progress;
    r.Text = text;
    r.Value = max;
    fRecords.push_back(r);
}

void TScriptedPrompts::Progress(const QString &text, int value)
{
    // Only these calls count as steps, not the start. The count is never reset, so it runs on
    // across several progress runs.
    ++fSteps;
    TRecord r;
    r.Kind = TKind::Progress;
    r.Text = text;
    r.Value = value;
    fRecords.push_back(r);
}

bool TScriptedPrompts::Cancelled()
{
    // After CancelAfter(3) this is false at two steps and true from the third on; the initial 0
    // means no cancelling.
    return fCancelAfter > 0 && fSteps >= fCancelAfter;
}

void TScriptedPrompts::EndProgress()
{
    fProgressOpen = false;
}
