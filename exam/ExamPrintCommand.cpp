/*
 * Takes one print request from its checks to its closing message. PrintExamVersion opens the
 * version, fills the options dialog from the examination and the request, runs the walk with those
 * options and hands the outcome to ReportPrintOutcome. Both functions tell the user things through
 * the same prompts object.
 */
#include "exam/ExamPrintCommand.h"

#include "bankui/QuestionPrint.h"
#include "document/OvRichEdit.h"
#include "document/PrintOptions.h"
#include "model/exam/Exam.h"
#include "shell/DialogService.h"
#include "shell/QtPrompts.h"

#include <QWidget>

namespace
{

// The view's parent is disabled while the version is walked and enabled again however the walk ends.
class TDisabled
{
public:
    // A widget that is already disabled is not remembered, so the destructor leaves it disabled.
    explicit TDisabled(QWidget *widget) : fWidget(widget && widget->isEnabled() ? widget : nullptr)
    {
        if (fWidget)
            fWidget->setEnabled(false);
    }
    ~TDisabled()
    {
        if (fWidget)
            fWidget->setEnabled(true);
    }
    TDisabled(const TDisabled &) = delete;
    TDisabled &operator=(const TDisabled &) = delete;

private:
    QWidget *fWidget;
};

} // namespace

void ReportPrintOutcome(TPrintOutcome &outcome, IPrompts &prompts)
{
    outcome.TellNotes(prompts);
    if (outcome.Report) {
        if (outcome.Device == sodPrinter)
            outcome.Report->ShowPrint();
        else
            outcome.Report->ShowPrintPreview();
    }
    if (!outcome.OfferToOpen.isEmpty())
        TQuestionPrint::ConfirmExport({outcome.OfferToOpen});
    if (!outcome.Completed.isEmpty())
        prompts.Tell(outcome.Completed, TPromptKind::Information);
}

bool PrintExamVersion(QWidget *parent, const QString &userName, TExamPrintRequest &request)
{
    Q_UNUSED(userName);
    // Cleared first, so that after the call it is true just when this dialog was cancelled.
    request.LastPrintCancelled = false;
    if (request.ExamNo < 1)
        return false;
    TQtPrompts prompts(parent);
    TExamVersionPrint print(request);
    TPrintOutcome &outcome = print.Outcome();
    if (!print.Open()) {
        outcome.TellNotes(prompts);
        return false;
    }
    const TExam &exam = print.Exam();
    TfrmPrintOptions dialog(parent);
    dialog.SetExamPrint(true);
    dialog.SetExamName(exam.Name());
    // An examination without a style (qsNone) opens the dialog with qsSingleCA.
    dialog.SetStyle(exam.Style() == qsNone ? qsSingleCA : exam.Style());
    dialog.SetAllowHTML(true);
    dialog.SetForceRTF(request.Forced == foRichText);
    dialog.SetForceVarel(request.Forced == foVarel);
    dialog.SetForceExport(request.Forced == foCSV);
    dialog.SetForceVUE(request.Forced == foVUE);
    dialog.SetExportFile(request.OutputFile);
    dialog.SetQnNumbering(exam.QnNumbering());
    dialog.SetQnSeparator(exam.QnSeparator());
    // Run reads ReportOptions() from the dialog object even when it was not opened, so the setters
    // have to come before this point.
    if (request.Forced != foVarel && request.Forced != foVUE) {
        if (DialogService().ExecDialog(dialog) != mrOK) {
            request.LastPrintCancelled = true;
            return false;
        }
    }
    // Lives until the function returns, so the parent stays disabled through ReportPrintOutcome
    // too.
    TDisabled disabled(parent);
    const bool ok = print.Run(dialog.ReportOptions());
    ReportPrintOutcome(outcome, prompts);
    return ok;
}
