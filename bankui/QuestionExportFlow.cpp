/*
 * Gathers the entries whose locks it obtains, lets the caller's callbacks load them and narrow the
 * request, then opens the export window through HigherWindows. The callbacks are optional and
 * tested before use. The request is changed in place, and the result tells how far the run came.
 * There is no early return, so each outcome passes the release of the locks at the end.
 */
#include "bankui/QuestionExportFlow.h"

#include "data/Defaults.h"
#include "data/Lock.h"
#include "data/dmTHADOData.h"
#include "model/DisplayQuestion.h"

TQuestionExportResult RunQuestionExport(const QList<TDisplayQuestion *> &entries, TQuestionExportRequest &request,
                                        const TQuestionExportFlow &flow, const QString &userName, IPrompts &prompts,
                                        QWidget *owner)
{
    const auto status = [&flow](const QString &text) {
        if (flow.Status)
            flow.Status(text);
    };
    // The configured label is used in the messages, and also names the lock list.
    const QString q = Defaults->QuestionLabel.isEmpty() ? QStringLiteral("Question") : Defaults->QuestionLabel;
    TQuestionExportResult result;
    // Every lock stays in the list until the closing step has run.
    TLocks locks(MainConnection(), q, userName, QStringLiteral("qn"));
    request.LocksHeld = true;
    QList<TDisplayQuestion *> held;
    for (int i = 0; i < entries.size() && !result.Stopped; ++i) {
        TDisplayQuestion *entry = entries[i];
        if (flow.CheckingText)
            status(flow.CheckingText(i, *entry));
        TLock *lock = locks.AddLock(entry->LockObject(), 0);
        if (lock->Obtain()) {
            held << entry;
            continue;
        }
        TPromptQuestion refused;
        refused.Text = QStringLiteral("Cannot export ") + q + QLatin1Char(' ') + entry->Name() + flow.EditedText +
                       QStringLiteral("\n(") + lock->Message() + QLatin1Char(')');
        refused.Kind = TPromptKind::Warning;
        // With a single entry there is nothing to go on with, so the user is told rather than
        // asked.
        if (entries.size() == 1) {
            prompts.Tell(refused.Text, TPromptKind::Warning);
            result.Stopped = true;
        } else {
            refused.Text += QStringLiteral("\nContinue with the remaining ") + q + QStringLiteral("s?");
            refused.Kind = flow.ContinueKind;
            // If the second of three is refused, Yes goes on to the third and exports those held.
            // No ends the run, and the first is neither loaded nor exported.
            result.Stopped = !prompts.AskYes(refused);
        }
    }
    status(QString());
    if (!result.Stopped && !held.isEmpty()) {
        // Every question held is read after its lock, all of them together.
        if (flow.Load)
            flow.Load(held);
        for (TDisplayQuestion *entry : held) {
            // Take runs for each entry before AllowQTI is tested below, so one entry can rule out
            // QTI for the whole set.
            if (flow.Take)
                flow.Take(*entry, request);
            request.QuestionList.push_back(entry);
        }
    }
    if (!result.Stopped && !request.QuestionList.empty()) {
        // A single question opens the window whatever its style, because the limit concerns
        // several together.
        if (!request.AllowQTI && request.QuestionList.size() > 1 && !flow.OpenMixed) {
            prompts.Tell(flow.MixedText, TPromptKind::Warning);
        } else {
            request.MultipleQuestions = request.QuestionList.size() > 1;
            result.Shown = true;
            const TQuestionExportOutcome outcome = HigherWindows().ExportQuestions(owner, request);
            result.Exported = outcome.ModalResult == mrOK;
            // This must stay before ReleaseAll, as the callback relies on the locks.
            if (result.Exported && flow.Exported)
                flow.Exported(outcome, request);
        }
    }
    locks.ReleaseAll();
    return result;
}
