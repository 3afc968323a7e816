/*
 * Takes a statistics import from the first checks and the choice of a file through to the stored
 * result. RunExamStatsImport opens the file and hands it with the target to ImportFile, which
 * compares the examination record, then the questions, and stores only after the user has agreed
 * to the differences found. One TExamStatsImport object holds the state between those steps, so
 * its calls must keep their order. Exceptions that ImportFile lets through become a status text
 * and a message in RunExamStatsImport. Manifest mode takes the same path with a target supplied by
 * the caller.
 */
#include "exchange/statistics/ExamStatsImport.h"
#include "exchange/delivery/FCtoTHPreview.h"

#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/dmTHADOData.h"
#include "document/PrintSetup.h"
#include "exchange/statistics/ImportError.h"
#include "exchange/statistics/ImportReport.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamStore.h"
#include "shell/BaseForm.h"
#include "shell/DialogService.h"
#include "shell/FileDialog.h"
#include "shell/LoggedInUsers.h"
#include "shell/MainFormIntf.h"
#include "shell/QtPrompts.h"
#include "shell/UIHelpers.h"
#include "util/Exceptions.h"
#include "util/OvPathFunctions.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

namespace
{

const QString HelpReport = QStringLiteral("232B0078-25FE-4B7A-8170-216157EF72AE");
const QString HelpAnyway = QStringLiteral("FDE319B4-1D04-4148-9B48-B9A0461D02EF");

void Status(const QString &text)
{
    // Without a main form the text is simply dropped, so the import can run without one.
    if (MainFormIntf)
        MainFormIntf->SetStatus(text);
}

int Ask(const QString &text, TMsgDlgType type, const QString &help, TMsgDlgButtons buttons)
{
    return TfrmBase::MessageDlg(text, type, help, &TfrmBase::staticMetaObject, buttons);
}

// Returns true only when at least one record was saved. A refusal at either question and a failed
// look-up give false; other exceptions go up to the caller.
bool ImportFile(QFile &file, const TStatsTarget &target, const TExamImportRequest &request)
{
    const TDefaults &d = *Defaults;
    TExamStatsImport import(file, target);
    Status(QStringLiteral("Checking Import File"));
    // A damaged file is refused whole before any of it is used.
    import.CheckFile();
    // False means the user must decide: the dialog shows the target beside the file's record, and
    // any result but mrOK ends the import before the questions are read.
    if (!import.ReadImportExam()) {
        TfrmImportError dialog(request.Owner);
        dialog.fManifest = target.Manifest;
        dialog.fExamNo = target.Number;
        dialog.fExamName = target.Name;
        dialog.fExamDate = target.Date;
        dialog.fExamQnCount = import.TargetQuestionCount();
        dialog.fExamTestQnCount = target.TestQuestions;
        dialog.fImportRec = import.ExamRecord();
        if (DialogService().ExecDialog(dialog) != mrOK) {
            Status(QStringLiteral("Import Cancelled"));
            return false;
        }
    }
    import.ReadImportQuestions();
    bool agreed = false;
    try {
        agreed = import.CheckImportQuestions();
    } catch (const EDatabaseError &e) {
        // Questions that could not be looked up are not missing: there is nothing to import anyway.
        Status(QStringLiteral("Import Failed"));
        Ask(e.Message() + QStringLiteral("\nNothing was imported."), mtError, QString(), mbOK);
        return false;
    }
    // Reached only after a completed check, because the handler above returns; false here
    // therefore means real differences and not a failed look-up.
    if (!agreed) {
        if (Ask(QStringLiteral("Discrepancies Found. Print Report?"), mtError, HelpReport, mbYes | mbNo | mbHelp) ==
            mrYes) {
            TReportSystem report;
            // The rows are built from the match pairs, so the report comes after
            // CheckImportQuestions and before ClearImportMatches.
            SetUpImportReport(report, ImportDiscrepancyRows(import), file.fileName());
            const bool printed = ShowPrintSetup(&report, d.ExportFolder() + QStringLiteral("Import Discrepancies.pdf"),
                                                ftPDF, request.Owner);
            Status(printed ? QStringLiteral("Discrepancy Report Printed")
                           : QStringLiteral("Discrepancy Report Not Printed"));
        }
        // Asked whether or not the report was wanted or printed. Any answer but Yes, including
        // closing the box, cancels.
        if (Ask(QStringLiteral("Discrepancies Found. Import Statistics Anyway?\n(Note - Statistics will be added to ") +
                    d.QuestionLabel + QStringLiteral("s as defined in the import file.)"),
                mtError, HelpAnyway, mbYes | mbNo | mbHelp) != mrYes) {
            Status(QStringLiteral("Import Cancelled"));
            return false;
        }
        // Written once the user has chosen to go on and before the import runs, so a cancelled
        // import leaves no entry here.
        Defaults->Audit(QStringLiteral("%1 import discrepancies found in file %2").arg(d.ExamLabel, file.fileName()),
                        QString(), 0);
        import.ClearImportMatches();
    }
    TQtPrompts prompts(request.Owner);
    // The import reports its progress through the same function as the steps above, so its texts
    // reach the same status line.
    prompts.Status = Status;
    prompts.ToAllCaption = d.ExamLabel + QStringLiteral(" Statistics Already Imported");
    prompts.ToAllHelp = QStringLiteral("IMPORTSTATS");
    const TStatsImportOutcome outcome = import.Import(prompts, request.UserName);
    const QString passedOver = outcome.Report();
    // The warning depends on the report alone, so it can also appear after an import that saved
    // something.
    if (!passedOver.isEmpty())
        Ask(outcome.StatusText() + QStringLiteral("\n\n") + passedOver, mtWarning, QString(), mbOK);
    return outcome.Saved > 0;
}

} // namespace

bool RunExamStatsImport(const TExamImportRequest &request)
{
    const TDefaults &d = *Defaults;
    // InUse describes the selected examination, so it is not looked at in manifest mode.
    if (!request.Manifest && request.InUse) {
        Ask(QStringLiteral("Cannot import ") + d.ExamLabel +
                QStringLiteral(" statistics.\nIt is currently in use by "
                               "someone else."),
            mtWarning, QString(), mbOK);
        return false;
    }
    if (!CheckLoggedInUsers(MainConnection()))
        return false;
    // The pointer is null on purpose in manifest mode; the test below tells that apart from an
    // examination that could not be loaded.
    std::unique_ptr<TExam> exam = request.Manifest ? nullptr : TExamStore().Load(request.ExamNo);
    if (!exam && !request.Manifest)
        return false;
    // The examination is dereferenced only outside manifest mode, where the test above has made
    // sure it was loaded.
    const TStatsTarget target = request.Manifest ? request.ManifestTarget : ExamStatsTarget(*exam);
    TOpenDialog dialog;
    dialog.Owner = request.Owner;
    dialog.Title = (request.Manifest ? d.ManifestLabel : d.ExamLabel) +
                   QStringLiteral(" Statistics File from Ferncast/Ridgecast/KTR");
    dialog.InitialDir = d.ImportFolder();
    dialog.DefaultExt = QStringLiteral("exp");
    // completeBaseName drops what follows the last dot: a cleaned name of "Anatomy 1.2" is
    // proposed as "Anatomy 1.exp".
    dialog.FileName = QFileInfo(CleanFileName(target.Name, 0, false)).completeBaseName() + QStringLiteral(".exp");
    dialog.Filter = QStringLiteral("Statistics Files from Ferncast/Ridgecast/KTR (*.exp)|*.exp|All Files (*.*)|*.*");
    if (!ExecuteOpenDialog(dialog))
        return false;
    QFile file(dialog.FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Ask(QStringLiteral("Cannot open %1: %2").arg(dialog.FileName, file.errorString()), mtError, QString(), mbOK);
        return false;
    }
    // Shift held: the file is shown in the exchange-file viewer first, and the import goes on only after OK.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) {
        TfrmFCtoTHPreview viewer(request.Owner);
        viewer.LoadFromStream(file);
        if (DialogService().ExecDialog(viewer) != mrOK)
            return false;
        // The viewer was given this same open file, so the position goes back to the start before
        // the import reads it.
        file.seek(0);
    }
    // Handlers are tried in order, so the general one must stay last. Each of them falls through
    // to the false at the end.
    try {
        return ImportFile(file, target, request);
    } catch (const EStatsReadError &e) {
        Status(QStringLiteral("Import Cancelled"));
        ShowErrorDialog(StatsReadErrorText(e.Position()) + QStringLiteral("\n\n") + e.Message() +
                            QStringLiteral("\nNothing was imported."),
                        &e, 0);
    } catch (const EImportError &e) {
        Status(QStringLiteral("Import Cancelled"));
        Ask(QStringLiteral("An error occurred during import: \n\n") + e.Message(), mtError, HelpReport, mbOK | mbHelp);
    } catch (const std::exception &e) {
        Status(QStringLiteral("Import Failed"));
        ShowErrorDialog(QStringLiteral("The statistics could not be imported; nothing was saved."), &e, 0);
    }
    return false;
}

// Sets the manifest flag twice: in the request, where it selects the path through
// RunExamStatsImport, and in the copied target, where ImportFile reads it for the dialog. ExamNo
// and InUse keep their defaults because manifest mode does not read them.
bool RunManifestStatsImport(QWidget *owner, const TStatsTarget &manifest, const QString &userName)
{
    TExamImportRequest request;
    request.Owner = owner;
    request.Manifest = true;
    request.ManifestTarget = manifest;
    request.ManifestTarget.Manifest = true;
    request.UserName = userName;
    return RunExamStatsImport(request);
}
