/*
 * Runs the export command for an examination and the export window for bank questions, both
 * through the same dialog. For an examination, Run walks the questions once, filling the dialog's
 * list and feeding each style to TExamExportStyles, then gives the verdict to the dialog and,
 * after OK, calls the chosen format's writer. A writer that prints does so through a callback,
 * which leads to PrintVersion or to the question view's print. Examination, dialog and request are
 * locals of Run, so nothing may keep the callback after it returns.
 */
#include "exchange/ExamExport.h"

#include "bankui/QuestionChild.h"
#include "bankui/QuestionViewPrint.h"
#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/User.h"
#include "exam/ExamPrintCommand.h"
#include "exchange/QTIExport.h"
#include "model/Bank.h"
#include "model/EMQuestion.h"
#include "model/Question.h"
#include "model/QuestionStore.h"
#include "model/QuestionStyleFactory.h"
#include "model/StyleVisitor.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQnList.h"
#include "model/exam/ExamStore.h"
#include "shell/DialogService.h"
#include "shell/MainFormIntf.h"
#include "shell/QtPrompts.h"
#include "shell/UIHelpers.h"
#include "util/Article.h"
#include "util/ScopeGuard.h"
#include "util/SysUtils.h"

#include <QRadioButton>

namespace
{

void Inform(const QString &text, TMsgDlgType type = mtInformation)
{
    TMessageRequest r;
    r.Text = text;
    r.Type = type;
    r.Buttons = mbOK;
    DialogService().MessageDlg(r);
}

// Extended matching text alone reaches the loop, so other styles leave the flag false, as does a
// question without text in the language set in Defaults. The first stem that takes several answers
// settles it.
bool SeveralAnswers(const TQuestion &question)
{
    bool several = false;
    if (const TBaseQuestion *text = question.Text(Defaults->Language))
        VisitSomeStyles(*text, [&](const TEMQuestion &em) {
            for (int i = 0; i < int(em.Items().size()) && !several; ++i)
                if (const TEMItem *stem = em.Stem(i); stem && stem->Multiple())
                    several = true;
        });
    return several;
}

} // namespace

// Must be called in examination order, because the first call fixes the reference for the later
// ones. Flags move one way: once SameStyle or AllowQTI is false, or EMI true, no later question
// turns it back. If questions 1 and 2 share a style and 3 differs, SameStyle drops at 3, and the
// reason names 1 and 3 unless question 1 had already set one.
void TExamExportStyles::Add(TQuestionStyle style, bool severalAnswers, const QString &which)
{
    const TDefaults &d = *Defaults;
    const QString styleName = QuestionStyleNames[style];
    const TQuestionStyleTraits &traits = QuestionStyleTraits(style);
    if (Count++ == 0) {
        Reference = style;
        fReferenceQuestion = which;
        if (!traits.ExchangeFile && !traits.ClinicalPackage)
            NoExchangeReason = Format(QStringLiteral("%s is %s %s, which the exchange file has no records for."),
                                      {which, WithIndefiniteArticle(styleName), d.QuestionLabel});
    } else if (ExamStyleOf(style) != ExamStyleOf(Reference)) {
        // The two tests keep the earliest reason; a further odd style does not overwrite it.
        if (SameStyle && NoExchangeReason.isEmpty())
            NoExchangeReason =
                Format(QStringLiteral("The exchange file takes %ss of one style: %s is %s, %s is %s."),
                       {d.QuestionLabel, fReferenceQuestion, QuestionStyleNames[Reference], which, styleName});
        SameStyle = false;
    }
    // Has to come before AllowQTI is updated below: afterwards the flag would already be false and
    // the reason would never be filled.
    if (AllowQTI && !traits.QTI)
        NoQTIReason = Format(QStringLiteral("%s is %s %s, which QTI has no form for."),
                             {which, WithIndefiniteArticle(styleName), d.QuestionLabel});
    AllowQTI = AllowQTI && traits.QTI;
    // Only a style with stems of several answers has any.
    EMI = EMI || severalAnswers;
}

// Mixed styles give exsNone before the traits are looked at; the clinical package is tested ahead
// of the exchange file, and EMI only picks between the two exchange-file types. Meaningful after
// the last Add.
TExamType TExamExportStyles::Type() const
{
    if (!SameStyle)
        return exsNone;
    // Stations go to the clinical delivery product, which has a package of its own.
    const TQuestionStyleTraits &traits = QuestionStyleTraits(Reference);
    if (traits.ClinicalPackage)
        return exsOSCE;
    if (!traits.ExchangeFile)
        return exsNone;
    // A stem of several answers is of the reference's style, all questions being of one.
    return EMI ? exsEMI : exsFerncast;
}

void TExamExportDispatcher::Run(int examNo)
{
    const TDefaults &d = *Defaults;
    std::unique_ptr<TExam> stored;
    try {
        stored = TExamStore().Load(examNo);
    } catch (const std::exception &e) {
        ShowErrorDialog(QStringLiteral("%1 %2 could not be read.").arg(d.ExamLabel).arg(examNo), &e, 0);
        return;
    }
    if (!stored)
        return;
    TExam &exam = *stored;
    // Clears the status line on each way out from here, early returns and exceptions included.
    TScopeExit clearStatus([] { SetMainStatus(QString()); });
    TfrmQTIExport dialog(fParent);
    TExamExportStyles styles;
    {
        TExamQnList working;
        // Version -1 is the working copy, the same value PrintVersion hands to the print, so the
        // list and the printed output cover one version.
        exam.SetVersion(-1);
        working.SetExam(&exam);
        working.Fill();
        QString previous;
        TCustomBank bank;
        // The bank questions are read in sets, a bank at a time, as the walk comes to them.
        TQuestionSets sets(llAll);
        for (int i = 0; i < working.Count(); ++i)
            sets.Add(working.Items(i)->BankName(), working.Items(i)->BankQnNo());
        for (int i = 0; i < working.Count(); ++i) {
            TExamQn *qn = working.Items(i);
            qn->SetCurrentBank(&bank);
            qn->SetQuestionSets(&sets);
            SetMainStatus(QStringLiteral("Loading ") + d.QuestionLabel + QLatin1Char(' ') +
                          QString::number(exam.GetExamQnNo(qn->ExamQnNo())));
            const QString key = TFerncastExport::QuestionKey(qn->BankName(), qn->BankQnNo());
            bool several = false;
            // Neighbours with the same key share one load: for keys A, A, B the second A adds
            // nothing. Its several stays false, which loses nothing, as the first A has already
            // raised EMI if it had to. A failed load also moves previous on, so the next neighbour
            // does not try again.
            if (key != previous) {
                auto question = std::make_unique<TQuestion>();
                // A question that cannot be loaded is left out; the export names it when it is missed.
                if (qn->GetPartialQn(question.get(), 999)) {
                    several = SeveralAnswers(*question);
                    dialog.QuestionList().AddObject(key, std::move(question));
                }
            }
            previous = key;
            // The style comes from the examination's entry, not from the loaded question, so a
            // question that failed to load still counts in the verdict.
            styles.Add(qn->Style(), several,
                       d.QuestionLabel + QLatin1Char(' ') + QString::number(exam.GetExamQnNo(qn->ExamQnNo())));
        }
    }
    SetMainStatus(QString());
    dialog.Exam = &exam;
    dialog.FromExam = true;
    dialog.AllowQTI = styles.AllowQTI;
    dialog.ExamType = styles.Type();
    dialog.NoQTIReason = styles.NoQTIReason;
    dialog.NoExchangeReason = styles.NoExchangeReason;
    dialog.CurrentUser = fUser;
    if (DialogService().ExecDialog(dialog) != mrOK)
        return;
    TExportRequest request = dialog.Request();
    request.ExamNo = examNo;
    request.Reference = styles.Reference;
    request.Owner = fParent;
    // Binding examNo here lets a writer ask for a print by output and file name alone.
    request.Print = [this, examNo](TForcedOutput output, const QString &file, QStringList *exported) {
        return PrintVersion(examNo, output, file, exported);
    };
    const TExportChoice choice = dialog.Choice();
    // ecChoiceCount means no choice. It has to be caught here, because ExportFormat throws on it
    // and is called outside the try.
    if (choice == ecChoiceCount)
        return;
    const TExportFormat &format = ExportFormat(choice);
    try {
        TQtPrompts prompts(fParent);
        TWorkOutcome written;
        // The dialog has written what its description says it writes on OK.
        written.Done = format.ExamWrittenInDialog;
        if (!written.Done)
            written = format.Write(request, prompts);
        // Writers tell their own failures through prompts, so an unfinished or cancelled outcome
        // passes without a message here.
        if (written.Done && !written.Cancelled)
            Inform(QStringLiteral("Export Complete.\r\n") + request.FileName);
    } catch (const std::exception &e) {
        ShowErrorDialog(ExportErrorText(QString::fromUtf8(e.what())), &e, 0);
    }
}

TWorkOutcome TExamExportDispatcher::PrintVersion(int examNo, TForcedOutput output, const QString &file,
                                                 QStringList *exported)
{
    TExamPrintRequest r;
    r.ExamNo = examNo;
    r.Version = -1;
    r.Forced = output;
    r.OutputFile = file;
    r.HideCompletedDialog = true;
    r.ExportedFiles = exported;
    TWorkOutcome outcome;
    outcome.Done = PrintExamVersion(fParent, fUser ? fUser->UserName() : QString(), r);
    // Read after the print has run, since PrintExamVersion reports the cancel back in the request.
    outcome.Cancelled = r.LastPrintCancelled;
    return outcome;
}

bool TExamExportDispatcher::ExportToFerncast(int examNo, const TStringListOf<TQuestion> *questions,
                                             const QString &fileName, bool emi, TQuestionStyle style,
                                             bool hideCompleted, bool showViewer)
{
    TQtPrompts prompts(fParent);
    return WriteExchangeFile(fParent, examNo, questions, fileName, emi, style, hideCompleted, showViewer, prompts);
}

int ExportQuestionsWindow(TQuestionExportRequest &request)
{
    return ExportQuestionsWindow(request.SenderForm, request).ModalResult;
}

// Nothing is written after the dialog closes, unlike in Run: bank questions are written on OK
// while it is open, and the outcome only reports it.
TQuestionExportOutcome ExportQuestionsWindow(QWidget *owner, TQuestionExportRequest &request)
{
    TfrmQTIExport dialog(owner, false);
    for (TQuestion *q : request.QuestionList)
        dialog.QuestionList().AddObject(QString::number(q->Number()), q);
    dialog.Bank = request.Bank;
    dialog.FromExam = request.FromExam;
    // A print given by the request wins over the view's own. Neither takes the list of written
    // files, so that argument is dropped.
    if (request.Print)
        dialog.Print = [print = request.Print](TForcedOutput output, const QString &file, QStringList *) {
            return print(output, file);
        };
    else if (TfrmQuestionChild *view = request.SenderForm)
        dialog.Print = [view](TForcedOutput output, const QString &file, QStringList *) {
            TWorkOutcome printed;
            // The print says mrOK only when it wrote its output; a cancel of its options or of its progress is
            // no export.
            printed.Done = view->Printing().ExportQuestion(output, file) == mrOK;
            printed.Cancelled = !printed.Done;
            return printed;
        };
    dialog.AllowQTI = request.AllowQTI;
    dialog.ExamType = request.OsceExam ? exsOSCE : exsNone;
    dialog.MultipleQuestions = request.MultipleQuestions;
    dialog.CsvOfSeveral = request.CsvOfSeveral;
    dialog.NoQTIReason = request.NoQTIReason;
    dialog.LocksHeld = request.LocksHeld;
    dialog.CurrentUser = request.SenderForm ? request.SenderForm->CurrentUser() : nullptr;
    TQuestionExportOutcome outcome;
    outcome.ModalResult = DialogService().ExecDialog(dialog);
    // The package counts as written only when the dialog ended with OK, and the lock box only
    // together with that package.
    outcome.QTIPackage = outcome.ModalResult == mrOK && dialog.rbQTI->isChecked();
    outcome.LockQuestions = outcome.QTIPackage && dialog.GetLock();
    return outcome;
}
