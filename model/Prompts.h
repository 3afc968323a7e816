#pragma once
// What a long piece of work (a print, an export, an import, the template draw) may ask of the person who started
// it, without knowing whether a window, a script or nobody answers: a question with yes / no and their "to all"
// forms, a message, the choice of a category, and a progress display that can be cancelled. The windows fill it
// with the program's own dialogs; a test fills it with a script that records what was asked. The work itself
// opens no window and reports what it did and left out in an outcome that its window shows afterwards.
#include <QString>
#include <QStringList>

#include <exception>
#include <vector>

enum class TPromptKind { Information, Warning, Error, Confirmation };

// What a question was answered. Cancel: the question was closed without an answer.
enum class TPromptAnswer { Yes, No, YesToAll, NoToAll, Skip, SkipToAll, Cancel };

// The answers of the Yes / No / Skip question of an import's loop, which its callbacks give; "to all" stands
// for the rest of the run.
enum TYesNoToAll : int { ynNone, ynYes, ynYesToAll, ynNo, ynNoToAll, ynSkip, ynSkipAll };

struct TPromptQuestion {
    QString Text;
    TPromptKind Kind = TPromptKind::Confirmation;
    // Offers "to all" answers: the answer then stands for every later question of the same kind in the run.
    bool ToAll = false;
    // Offers Skip beside Yes and No (with "to all" answers only).
    bool Skip = false;
    // Offers a Help button that opens the help page of HelpContext.
    bool Help = false;
    int HelpContext = 0;
};

// A message for the user: shown as it comes, or gathered in an outcome and shown by the window afterwards.
// A note with Detail is a failure whose technical reason (an exception's text) is shown only on request.
struct TPromptNote {
    QString Text;
    TPromptKind Kind = TPromptKind::Information;
    QString Detail;
    bool operator==(const TPromptNote &other) const = default;
};

class IPrompts
{
public:
    virtual ~IPrompts() = default;

    virtual TPromptAnswer Ask(const TPromptQuestion &question) = 0;
    virtual void Tell(const TPromptNote &note) = 0;
    // The number of a category of the bank the work runs in, chosen under caption; 0 when none was chosen.
    virtual int ChooseCategory(const QString &caption) = 0;

    // A progress display over the work: max steps (0 for work that cannot count its steps), a Cancel button
    // when cancellable. Progress moves it (value -1 leaves the count); Cancelled is asked between steps.
    virtual void StartProgress(const QString &text, int max, bool cancellable) = 0;
    virtual void Progress(const QString &text, int value = -1) = 0;
    virtual bool Cancelled() = 0;
    virtual void EndProgress() = 0;

    void Tell(const QString &text, TPromptKind kind) { Tell(TPromptNote{text, kind, QString()}); }
    bool AskYes(const TPromptQuestion &question) { return Ask(question) == TPromptAnswer::Yes; }
};

// Yes or Yes to all.
inline bool IsYes(TPromptAnswer answer)
{
    return answer == TPromptAnswer::Yes || answer == TPromptAnswer::YesToAll;
}

// An answer that stands for the rest of the run.
inline bool IsToAll(TPromptAnswer answer)
{
    return answer == TPromptAnswer::YesToAll || answer == TPromptAnswer::NoToAll || answer == TPromptAnswer::SkipToAll;
}

// The answer of a run's question that offers "to all": a "to all" answer given before answers every later one
// without asking.
class TToAllAnswer
{
public:
    TPromptAnswer Ask(IPrompts &prompts, TPromptQuestion question)
    {
        if (IsToAll(fStanding))
            return fStanding;
        question.ToAll = true;
        fStanding = prompts.Ask(question);
        return fStanding;
    }
    void Reset() { fStanding = TPromptAnswer::Cancel; }

private:
    TPromptAnswer fStanding = TPromptAnswer::Cancel;
};

// What a piece of work did: whether it finished, whether the user cancelled it, the files it wrote, and the
// messages about what failed or was left out, in the order they arose, for its window to show.
struct TWorkOutcome {
    bool Done = false;
    bool Cancelled = false;
    QStringList Written;
    std::vector<TPromptNote> Notes;

    void Note(const QString &text, TPromptKind kind, const QString &detail = QString())
    {
        Notes.push_back({text, kind, detail});
    }
    // A failure with the exception's own message as its detail.
    void Failure(const QString &text, const std::exception &error)
    {
        Note(text, TPromptKind::Error, QString::fromUtf8(error.what()));
    }
    // The notes told, in order.
    void TellNotes(IPrompts &prompts) const
    {
        for (const TPromptNote &note : Notes)
            prompts.Tell(note);
    }
};

// A progress display that is ended however the work ends.
class TPromptProgress
{
public:
    TPromptProgress(IPrompts &prompts, const QString &text, int max, bool cancellable) : fPrompts(prompts)
    {
        fPrompts.StartProgress(text, max, cancellable);
    }
    ~TPromptProgress() { fPrompts.EndProgress(); }
    TPromptProgress(const TPromptProgress &) = delete;
    TPromptProgress &operator=(const TPromptProgress &) = delete;

private:
    IPrompts &fPrompts;
};
