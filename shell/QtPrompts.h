#pragma once
// The prompts of long work answered by the program's own windows, through the dialog service: questions as
// message boxes (the yes/no-to-all window when "to all" answers are offered), messages as message boxes (a
// failure with a detail as the error box that shows it on request), progress in a please-wait window, which
// steps aside while a question is up. A window that lets the work choose a category gives the picker.
#include "model/Prompts.h"

#include <functional>
#include <memory>

class QWidget;
class TfrmPleaseWait;

class TQtPrompts : public IPrompts
{
public:
    explicit TQtPrompts(QWidget *owner = nullptr);
    ~TQtPrompts() override;
    TQtPrompts(const TQtPrompts &) = delete;
    TQtPrompts &operator=(const TQtPrompts &) = delete;

    // The window's category picker; without one no category is chosen.
    std::function<int(const QString &caption)> CategoryPicker;
    // Told every progress text as well (the main window's status line).
    std::function<void(const QString &)> Status;
    // The help page and the window title of the questions that offer "to all" answers.
    QString ToAllHelp;
    QString ToAllCaption;

    TPromptAnswer Ask(const TPromptQuestion &question) override;
    void Tell(const TPromptNote &note) override;
    int ChooseCategory(const QString &caption) override;
    void StartProgress(const QString &text, int max, bool cancellable) override;
    void Progress(const QString &text, int value = -1) override;
    bool Cancelled() override;
    void EndProgress() override;
    using IPrompts::Tell;

    // The please-wait window while progress is shown, else nullptr.
    TfrmPleaseWait *Wait() const { return fWait.get(); }

private:
    QWidget *fOwner;
    std::unique_ptr<TfrmPleaseWait> fWait;
};
