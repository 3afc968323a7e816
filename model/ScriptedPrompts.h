#pragma once
// Prompts answered from a script, in order, for tests of the work that asks: every question, message, category
// choice and progress step is recorded. A question or choice the script holds no answer for is answered Cancel
// (0 for a category) and noted in Problems(), so that a test sees an unexpected question instead of passing it.
#include "model/Prompts.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

class TScriptedPrompts : public IPrompts
{
public:
    enum class TKind { Question, Note, Category, Progress };

    struct TRecord {
        TKind Kind = TKind::Question;
        QString Text; // the question, the message, the category caption, the progress text
        TPromptKind PromptKind = TPromptKind::Information;
        bool ToAll = false;
        bool Skip = false;
        bool Help = false;
        int HelpContext = 0;
        QString Detail;
        int Value = -1; // a progress step's value; the maximum of the start
    };

    // --- the script ---
    TScriptedPrompts &Answer(TPromptAnswer answer);
    TScriptedPrompts &ChooseCategoryAnswer(int category);
    // Cancelled() answers true once that many progress steps have been told, as if Cancel had been pressed then.
    TScriptedPrompts &CancelAfter(int steps);

    const std::vector<TRecord> &Records() const { return fRecords; }
    std::vector<TRecord> RecordsOf(TKind kind) const;
    // The texts of the records of one kind, in order.
    QStringList Texts(TKind kind) const;
    int Remaining() const { return int(fAnswers.size() + fCategories.size()); }
    const QStringList &Problems() const { return fProblems; }
    bool ProgressOpen() const { return fProgressOpen; }

    TPromptAnswer Ask(const TPromptQuestion &question) override;
    void Tell(const TPromptNote &note) override;
    int ChooseCategory(const QString &caption) override;
    void StartProgress(const QString &text, int max, bool cancellable) override;
    void Progress(const QString &text, int value = -1) override;
    bool Cancelled() override;
    void EndProgress() override;
    using IPrompts::Tell;

private:
    std::deque<TPromptAnswer> fAnswers;
    std::deque<int> fCategories;
    std::vector<TRecord> fRecords;
    QStringList fProblems;
    int fCancelAfter = 0;
    int fSteps = 0;
    bool fProgressOpen = false;
};
