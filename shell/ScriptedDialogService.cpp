/*
 * Stands in for real dialogs by playing back a queue of prepared steps. The script calls append to
 * fSteps and return the object, so they can be chained. A message, input, file or modal dialog
 * request is first written to fRecords and then asks Take for the front step; Take hands it over
 * or adds a line to fProblems. Steps are matched by their place in the queue, so script them in
 * the order the requests will come.
 */
#include "shell/ScriptedDialogService.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace
{

const char *KindName(TScriptedDialogService::TKind kind)
{
    switch (kind) {
    case TScriptedDialogService::TKind::Message:
        return "message";
    case TScriptedDialogService::TKind::Input:
        return "input";
    case TScriptedDialogService::TKind::File:
        return "file";
    case TScriptedDialogService::TKind::Dialog:
        return "dialog";
    default:
        return "window";
    }
}

} // namespace

// SetDialogService returns the service it replaces, and the destructor puts that one back. Two of
// these must be destroyed in reverse order of creation, or the later one would reinstall a service
// already gone.
TScriptedDialogService::TScriptedDialogService() : fPrevious(SetDialogService(this)) {}

TScriptedDialogService::~TScriptedDialogService()
{
    SetDialogService(fPrevious);
}

TScriptedDialogService &TScriptedDialogService::AnswerMessage(int modalResult)
{
    // The braces fill TStep by position (kind, result, accepted, text, files, filter index,
    // driver), so a field added or moved there means changing each of these calls.
    fSteps.push_back({TKind::Message, modalResult, true, {}, {}, 1, {}});
    return *this;
}

TScriptedDialogService &TScriptedDialogService::AnswerInput(bool ok, const QString &text)
{
    fSteps.push_back({TKind::Input, ok ? mrOK : mrCancel, ok, text, {}, 1, {}});
    return *this;
}

TScriptedDialogService &TScriptedDialogService::AnswerFile(const QStringList &files, int filterIndex)
{
    fSteps.push_back({TKind::File, mrOK, true, {}, files, filterIndex, {}});
    return *this;
}

TScriptedDialogService &TScriptedDialogService::CancelFile()
{
    fSteps.push_back({TKind::File, mrCancel, false, {}, {}, 1, {}});
    return *this;
}

TScriptedDialogService &TScriptedDialogService::DriveDialog(std::function<void(QDialog &)> driver)
{
    fSteps.push_back({TKind::Dialog, mrNone, true, {}, {}, 1, std::move(driver)});
    return *this;
}

std::vector<TScriptedDialogService::TRecord> TScriptedDialogService::RequestsOf(TKind kind) const
{
    std::vector<TRecord> result;
    for (const TRecord &record : fRecords)
        if (record.Kind == kind)
            result.push_back(record);
    return result;
}

bool TScriptedDialogService::Take(TKind kind, TStep &step, const QString &what)
{
    if (fSteps.empty()) {
        fProblems << QStringLiteral("unscripted %1: %2").arg(QString::fromLatin1(KindName(kind)), what);
        return false;
    }
    // A step of another kind stays at the front. With a message step scripted, an input request is
    // noted and cancelled, and the next message request still gets its step.
    if (fSteps.front().Kind != kind) {
        fProblems << QStringLiteral("expected a %1 step, got a %2 request: %3")
                         .arg(QString::fromLatin1(KindName(fSteps.front().Kind)), QString::fromLatin1(KindName(kind)),
                              what);
        return false;
    }
    // The step leaves the queue before it is acted on, so a request raised inside a driver finds
    // the following one: after DriveDialog(d).AnswerMessage(mrYes), a message box that d brings up
    // gets mrYes.
    step = std::move(fSteps.front());
    fSteps.pop_front();
    return true;
}

int TScriptedDialogService::MessageDlg(const TMessageRequest &request)
{
    TRecord record;
    record.Kind = TKind::Message;
    record.Text = request.Text;
    record.Type = request.Type;
    record.Buttons = request.Buttons;
    record.DefaultButton = request.DefaultButton == mbNone ? DefaultButtonFor(request.Buttons) : request.DefaultButton;
    record.HelpContext = request.HelpContext;
    record.Caption = request.Title;
    record.Captions = request.Captions;
    // Recorded before the script is consulted, so a request that finds no step still appears in
    // Requests().
    fRecords.push_back(record);
    TStep step{};
    if (!Take(TKind::Message, step, request.Text))
        return ModalResultOfButton(CancelButtonFor(request.Buttons));
    return step.Result;
}

bool TScriptedDialogService::InputQuery(const TInputRequest &request, QString &text)
{
    TRecord record;
    record.Kind = TKind::Input;
    record.Text = request.Prompt;
    record.Caption = request.Caption;
    record.InputText = request.Text;
    record.DigitsOnly = request.DigitsOnly;
    fRecords.push_back(record);
    TStep step{};
    if (!Take(TKind::Input, step, request.Prompt) || !step.Accepted)
        return false;
    text = step.Text;
    return true;
}

TFileAnswer TScriptedDialogService::ChooseFile(const TFileRequest &request)
{
    TRecord record;
    record.Kind = TKind::File;
    record.Text = request.Title;
    record.FileKind = request.Kind;
    record.InputText = request.FileName;
    record.InitialDir = request.InitialDir;
    record.FilterIndex = request.FilterIndex;
    fRecords.push_back(record);
    TStep step{};
    TFileAnswer answer;
    if (!Take(TKind::File, step, request.Title) || !step.Accepted)
        return answer;
    answer.Accepted = true;
    answer.Files = step.Files;
    answer.FilterIndex = step.FilterIndex;
    return answer;
}

int TScriptedDialogService::ExecDialog(QDialog &dialog)
{
    TRecord record;
    record.Kind = TKind::Dialog;
    record.DialogName = dialog.objectName();
    record.Caption = dialog.windowTitle();
    fRecords.push_back(record);
    TStep step{};
    if (!Take(TKind::Dialog, step, dialog.objectName()))
        return mrCancel;
    QPointer<QDialog> guard(&dialog);
    // The zero timer is set before exec() and fires once the dialog's event loop turns. With the
    // dialog as context, the call is dropped if the dialog dies first.
    QTimer::singleShot(0, &dialog, [guard, driver = std::move(step.Driver)] {
        if (guard && driver)
            driver(*guard);
        // The pointer is tested again because the driver may have deleted the dialog. One it
        // accepted or rejected is hidden by now and keeps its result.
        if (guard && guard->isVisible())
            guard->QDialog::done(mrCancel); // past any close question, so a test never hangs
    });
    return dialog.exec();
}

// Takes no step from the script: the window is recorded and really shown.
void TScriptedDialogService::ShowModeless(QWidget &window)
{
    TRecord record;
    record.Kind = TKind::Modeless;
    record.DialogName = window.objectName();
    record.Caption = window.windowTitle();
    fRecords.push_back(record);
    window.show();
}

void TScriptedDialogService::ProcessEvents()
{
    QCoreApplication::processEvents();
}
