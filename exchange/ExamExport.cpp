#include "exchange/ExamExport.h"

#include "bankui/ExportStaging.h"
#include "bankui/QuestionChild.h"
#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/User.h"
#include "exam/ExamPrintCommand.h"
#include "exchange/FCtoTHPreview.h"
#include "exchange/QTIExport.h"
#include "model/Bank.h"
#include "model/EMQuestion.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "model/StyleVisitor.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQnList.h"
#include "model/exam/ExamStore.h"
#include "shell/DialogService.h"
#include "shell/MainFormIntf.h"
#include "shell/UIHelpers.h"
#include "util/Article.h"
#include "util/OvPaths.h"
#include "util/ScopeGuard.h"
#include "util/SysUtils.h"
#include "util/ZipAdapter.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRadioButton>
#include <QTemporaryDir>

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

void AuditLine(const QString &text, int examNo)
{
    if (Defaults->AuditEnabled)
        Defaults->Audit(text, QString(), examNo);
}

QString ErrorText(const QString &message)
{
    return QStringLiteral("Error during exporting: ") + message +
           QStringLiteral("\nPlease check if you have write permissions to the selected file location.");
}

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
        if (SameStyle && NoExchangeReason.isEmpty())
            NoExchangeReason =
                Format(QStringLiteral("The exchange file takes %ss of one style: %s is %s, %s is %s."),
                       {d.QuestionLabel, fReferenceQuestion, QuestionStyleNames[Reference], which, styleName});
        SameStyle = false;
    }
    if (AllowQTI && !traits.QTI)
        NoQTIReason = Format(QStringLiteral("%s is %s %s, which QTI has no form for."),
                             {which, WithIndefiniteArticle(styleName), d.QuestionLabel});
    AllowQTI = AllowQTI && traits.QTI;
    // Only a style with stems of several answers has any.
    EMI = EMI || severalAnswers;
}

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

void TExamExportDispatcher::SetStatus(const QString &text) const
{
    if (MainFormIntf)
        MainFormIntf->SetStatus(text);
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
    TScopeExit clearStatus([this] { SetStatus(QString()); });
    TfrmQTIExport dialog(fParent);
    TExamExportStyles styles;
    {
        TExamQnList working;
        exam.SetVersion(-1);
        working.SetExam(&exam);
        working.Fill();
        QString previous;
        TCustomBank bank;
        for (int i = 0; i < working.Count(); ++i) {
            TExamQn *qn = working.Items(i);
            qn->SetCurrentBank(&bank);
            SetStatus(QStringLiteral("Loading ") + d.QuestionLabel + QLatin1Char(' ') +
                      QString::number(exam.GetExamQnNo(qn->ExamQnNo())));
            const QString key = TFerncastExport::QuestionKey(qn->BankName(), qn->BankQnNo());
            bool several = false;
            if (key != previous) {
                auto question = std::make_unique<TQuestion>();
                // A question that cannot be loaded is left out; the export names it when it is missed.
                if (qn->GetPartialQn(question.get(), 999)) {
                    several = SeveralAnswers(*question);
                    dialog.QuestionList().AddObject(key, std::move(question));
                }
            }
            previous = key;
            styles.Add(qn->Style(), several,
                       d.QuestionLabel + QLatin1Char(' ') + QString::number(exam.GetExamQnNo(qn->ExamQnNo())));
        }
    }
    SetStatus(QString());
    dialog.Exam = &exam;
    dialog.FromExam = true;
    dialog.AllowQTI = styles.AllowQTI;
    dialog.ExamType = styles.Type();
    dialog.NoQTIReason = styles.NoQTIReason;
    dialog.NoExchangeReason = styles.NoExchangeReason;
    dialog.CurrentUser = fUser;
    if (DialogService().ExecDialog(dialog) != mrOK)
        return;
    const QString fileName = dialog.FileName();
    try {
        bool written = false;
        bool cancelled = false;
        switch (dialog.Choice()) {
        case ecRichText:
            written = PrintVersion(examNo, fileName, true, false, false, false, nullptr, cancelled);
            break;
        case ecCSV:
            written = PrintVersion(examNo, fileName, false, true, false, false, nullptr, cancelled);
            break;
        case ecQTI:
            written = true;
            break;
        case ecFerncast:
            // The clinical choice is never enabled; only the exchange-file types reach here.
            written =
                dialog.ExamType != exsOSCE &&
                ExportToFerncast(examNo, &dialog.QuestionList(), fileName, dialog.ExamType == exsEMI, styles.Reference,
                                 true, QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
            break;
        case ecVarel:
            written = ExportVUE(dialog, examNo, fileName);
            break;
        case ecChoiceCount:
            break;
        }
        if (written && !cancelled)
            Inform(QStringLiteral("Export Complete.\r\n") + fileName);
    } catch (const std::exception &e) {
        ShowErrorDialog(ErrorText(QString::fromUtf8(e.what())), &e, 0);
    }
}

bool TExamExportDispatcher::PrintVersion(int examNo, const QString &file, bool rtf, bool csv, bool varel, bool vue,
                                         QStringList *exported, bool &cancelled)
{
    TExamPrintRequest r;
    r.ExamNo = examNo;
    r.Version = -1;
    r.ForceRTF = rtf;
    r.ForceExport = csv;
    r.ForceVarel = varel;
    r.ForceVUE = vue;
    r.OutputFile = file;
    r.HideCompletedDialog = true;
    r.ExportedFiles = exported;
    const bool ok = PrintExamVersion(fParent, fUser ? fUser->UserName() : QString(), r);
    cancelled = r.LastPrintCancelled;
    return ok;
}

bool TExamExportDispatcher::ExportToFerncast(int examNo, const TStringListOf<TQuestion> *questions,
                                             const QString &fileName, bool emi, TQuestionStyle style,
                                             bool hideCompleted, bool showViewer)
{
    const TDefaults &d = *Defaults;
    TFerncastExport writer;
    writer.Status = [this](const QString &text) { SetStatus(text); };
    TFerncastExportRequest request;
    request.ExamNo = examNo;
    request.QuestionList = questions;
    request.FileName = fileName;
    request.EMI = emi;
    request.Style = style;
    const TFerncastExportResult result = writer.Export(request);
    if (!result.Ok) {
        SetStatus(QString());
        Inform(result.Error, mtError);
        return false;
    }
    if (!result.Warnings.isEmpty())
        Inform(result.Warnings.join(QStringLiteral("\n")), mtWarning);
    if (showViewer) {
        TfrmFCtoTHPreview viewer(fParent);
        viewer.LoadFromBytes(result.Bytes);
        DialogService().ExecDialog(viewer);
    } else if (!hideCompleted) {
        Inform(QStringLiteral("Export Complete.\r\n\r\n") + fileName);
    }
    for (const QString &line : result.AuditLines)
        AuditLine(line, examNo);
    AuditLine(Format(QStringLiteral("%s %d exported to Ferncast file %s"), {d.ExamLabel, examNo, fileName}), examNo);
    SetStatus(d.ExamLabel + QStringLiteral(" Export Complete"));
    return true;
}

bool TExamExportDispatcher::ExportVUE(TfrmQTIExport &dialog, int examNo, const QString &zipFileName)
{
    const QFileInfo target(zipFileName);
    TExportStaging staging(target.absolutePath());
    QTemporaryDir work(RunWorkFolderTemplate());
    if (!staging.IsValid() || !work.isValid()) {
        Inform(ErrorText(QStringLiteral("%1 cannot be written.").arg(zipFileName)), mtError);
        return false;
    }
    // The zip is made whole in the work folder and only then staged beside the target.
    const QString workZip = work.filePath(QStringLiteral("package.zip"));
    const QString base = work.filePath(target.completeBaseName());
    QStringList exported;
    bool cancelled = false;
    const QString rtf = base + QStringLiteral(".rtf");
    if (!PrintVersion(examNo, rtf, false, false, true, false, nullptr, cancelled) || cancelled)
        return false;
    exported << rtf;
    {
        // The package takes HTML texts and JPEG pictures for this run only.
        TDefaults &d = *Defaults;
        const TTextStyle textStyle = d.ExportTextStyle;
        const int imageStyle = d.ExportImageStyle;
        TScopeExit restore([&] {
            d.ExportTextStyle = textStyle;
            d.ExportImageStyle = imageStyle;
            dialog.VUE = false;
        });
        d.ExportTextStyle = tsHTML;
        d.ExportImageStyle = 0;
        dialog.VUE = true;
        const TQTIExportResult pictures = dialog.SaveToXML(workZip);
        if (!pictures.Ok) {
            Inform(ErrorText(pictures.Error), mtError);
            return false;
        }
    }
    if (!PrintVersion(examNo, base + QStringLiteral(".csv"), false, false, false, true, &exported, cancelled) ||
        cancelled)
        return false;
    TFakeXceedZip zip;
    zip.SetZipFileName(workZip);
    zip.SetUsePaths(false);
    zip.SetCompression(6);
    for (const QString &file : exported)
        zip.FilesToProcess().Add(file);
    if (zip.Add() != 0) {
        Inform(ErrorText(QStringLiteral("The files could not be added to %1. %2").arg(zipFileName, zip.Message())),
               mtError);
        return false;
    }
    QStringList moved;
    QString error;
    if (!QFile::copy(workZip, staging.Path(target.fileName()))) {
        Inform(ErrorText(QStringLiteral("%1 cannot be written.").arg(zipFileName)), mtError);
        return false;
    }
    if (!staging.Commit(moved, error)) {
        Inform(ErrorText(error), mtError);
        return false;
    }
    // The dispatcher reports the completion itself, so the package's own message stays hidden.
    const TDefaults &d = *Defaults;
    AuditLine(Format(QStringLiteral("%s %d exported to QTI file %s"), {d.ExamLabel, examNo, zipFileName}), examNo);
    return true;
}

int ExportQuestionsWindow(TQuestionExportRequest &request)
{
    return ExportQuestionsWindow(request.SenderForm, request).ModalResult;
}

TQuestionExportOutcome ExportQuestionsWindow(QWidget *owner, TQuestionExportRequest &request)
{
    TfrmQTIExport dialog(owner, false);
    for (TQuestion *q : request.QuestionList)
        dialog.QuestionList().AddObject(QString::number(q->Number()), q);
    dialog.Bank = request.Bank;
    dialog.FromExam = request.FromExam;
    dialog.SenderForm = request.SenderForm;
    dialog.AllowQTI = request.AllowQTI;
    dialog.ExamType = request.OsceExam ? exsOSCE : exsNone;
    dialog.MultipleQuestions = request.MultipleQuestions;
    dialog.LocksHeld = request.LocksHeld;
    dialog.CurrentUser = request.SenderForm ? request.SenderForm->CurrentUser() : nullptr;
    TQuestionExportOutcome outcome;
    outcome.ModalResult = DialogService().ExecDialog(dialog);
    outcome.QTIPackage = outcome.ModalResult == mrOK && dialog.rbQTI->isChecked();
    outcome.LockQuestions = outcome.QTIPackage && dialog.GetLock();
    return outcome;
}
