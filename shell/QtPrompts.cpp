/*
 * Turns abstract questions, notes and progress reports into modal dialogs and a please-wait
 * window, and maps the dialogs' results back to prompt answers. Questions and notes stand alone,
 * while progress is a sequence: StartProgress creates the window in fWait, Progress and Cancelled
 * use it, and EndProgress destroys it. Outside that sequence fWait is null and the progress calls
 * do without a window.
 */
#include "shell/QtPrompts.h"

#include "shell/DialogService.h"
#include "shell/PleaseWait.h"
#include "shell/UIHelpers.h"
#include "shell/YesNoToAll.h"

#include <QApplication>

namespace
{

TMsgDlgType MessageType(TPromptKind kind)
{
    switch (kind) {
    case TPromptKind::Information:
        return mtInformation;
    case TPromptKind::Warning:
        return mtWarning;
    case TPromptKind::Error:
        return mtError;
    case TPromptKind::Confirmation:
        return mtConfirmation;
    }
    return mtInformation;
}

TPromptAnswer FromYesNoToAll(TYesNoToAll answer)
{
    switch (answer) {
    case ynYes:
        return TPromptAnswer::Yes;
    case ynYesToAll:
        return TPromptAnswer::YesToAll;
    case ynNo:
        return TPromptAnswer::No;
    case ynNoToAll:
        return TPromptAnswer::NoToAll;
    case ynSkip:
        return TPromptAnswer::Skip;
    case ynSkipAll:
        return TPromptAnswer::SkipToAll;
    // Results without a counterpart above, ynNone among them, count as Cancel, so an undecided
    // dialog never becomes a yes or no.
    default:
        return TPromptAnswer::Cancel;
    }
}

} // namespace

TQtPrompts::TQtPrompts(QWidget *owner) : fOwner(owner) {}

// Defined here because destroying fWait needs the complete TfrmPleaseWait, which the header only
// declares.
TQtPrompts::~TQtPrompts() = default;

TPromptAnswer TQtPrompts::Ask(const TPromptQuestion &question)
{
    // The two branches read different fields: Skip matters only with ToAll, while Kind, Help and
    // HelpContext matter only for the plain message box.
    if (question.ToAll) {
        TfrmYesNoToAll dialog(fOwner ? fOwner : QApplication::activeWindow());
        dialog.SetShowSkip(question.Skip);
        if (!ToAllHelp.isEmpty())
            dialog.SetHelpSubContext(ToAllHelp);
        if (!ToAllCaption.isEmpty())
            dialog.setWindowTitle(ToAllCaption);
        TYesNoToAll result = ynNone;
        return FromYesNoToAll(dialog.Execute(question.Text, result));
    }
    TMessageRequest request;
    request.Text = question.Text;
    request.Type = MessageType(question.Kind);
    request.Buttons = TMsgDlgButtons(mbYes) | mbNo;
    if (question.Help) {
        request.Buttons |= mbHelp;
        request.HelpContext = question.HelpContext;
    }
    request.Owner = fOwner ? fOwner : QApplication::activeWindow();
    switch (DialogService().MessageDlg(request)) {
    case mrYes:
        return TPromptAnswer::Yes;
    case mrNo:
        return TPromptAnswer::No;
    default:
        return TPromptAnswer::Cancel;
    }
}

void TQtPrompts::Tell(const TPromptNote &note)
{
    // A note with a detail goes to the error dialog whatever its Kind says.
    if (!note.Detail.isEmpty()) {
        ShowErrorDialog(note.Text, note.Detail, 0);
        return;
    }
    TMessageRequest request;
    request.Text = note.Text;
    request.Type = MessageType(note.Kind);
    request.Buttons = mbOK;
    request.Owner = fOwner ? fOwner : QApplication::activeWindow();
    DialogService().MessageDlg(request);
}

int TQtPrompts::ChooseCategory(const QString &caption)
{
    return CategoryPicker ? CategoryPicker(caption) : 0;
}

void TQtPrompts::StartProgress(const QString &text, int max, bool cancellable)
{
    // Assigning destroys the window of an earlier run that was not ended. The window is filled in
    // before Show, so it appears with its text and range in place.
    fWait = std::make_unique<TfrmPleaseWait>(fOwner);
    fWait->SetShowCancel(cancellable);
    fWait->SetMaxValue(max);
    fWait->SetText(text);
    fWait->Show();
}

void TQtPrompts::Progress(const QString &text, int value)
{
    if (fWait) {
        if (!text.isEmpty())
            fWait->SetText(text);
        // A negative value, the default in the header, leaves the bar where it is, and an empty
        // text keeps the old one, so either can be updated alone.
        if (value >= 0)
            fWait->SetValue(value);
    }
    if (Status && !text.isEmpty())
        Status(text);
}

bool TQtPrompts::Cancelled()
{
    return fWait && fWait->Cancelled();
}

void TQtPrompts::EndProgress()
{
    if (fWait)
        fWait->hide();
    // A second call finds fWait null and does nothing.
    fWait.reset();
}
