#include "app/Program.h"

#include "app/AppData.h"
#include "app/CrashReport.h"
#include "app/Main.h"
#include "app/Startup.h"
#include "bankui/HigherWindows.h"
#include "data/Audit.h"
#include "data/Backup.h"
#include "data/Defaults.h"
#include "document/OvRichEdit.h"
#include "document/QuestionReport.h"
#include "exam/SelectionWizard.h"
#include "exchange/ExamExport.h"
#include "exchange/QLMImport.h"
#include "exchange/delivery/FerncastExport.h"
#include "exchange/statistics/ExamStatsImport.h"
#include "exchange/statistics/StatsImport.h"
#include "model/FieldSelection.h"
#include "model/exam/Manifest.h"
#include "osce/MarkSheetPreview.h"
#include "osce/StationItemDialogs.h"
#include "osce/StationSettings.h"
#include "shell/Application.h"
#include "shell/AuditMaintenance.h"
#include "shell/ConnectionPrompts.h"
#include "shell/DialogService.h"
#include "shell/FormSettings.h"
#include "shell/SchemaUpgradeDialog.h"
#include "shell/TerminationSignals.h"
#include "util/OvPaths.h"

#include <QApplication>
#include <QScreen>

#include <memory>

namespace
{

// The windows and writers of the libraries above the bank windows that the program holds.
class TProgramWindows : public THigherWindows
{
public:
    bool Available(THigherWindow window) const override
    {
        switch (window) {
        case hwExamination:
        case hwMarkSheet:
        case hwImport:
        case hwExport:
        case hwSelection:
        case hwStationItem:
        case hwStation:
        case hwExamExport:
        case hwImportStatistics:
        case hwManifestExport:
        case hwManifestImport:
            return true;
        default:
            return THigherWindows::Available(window);
        }
    }
    void PreviewMarkSheet(TMarkSheetRequest &request) override { PreviewStationMarkSheet(request); }
    bool ImportQuestions(TfrmQuestionChild &view) override { return ImportQuestionsInto(view); }
    void SelectionWizard(TfrmQuestionChild &view) override { RunSelectionWizard(view); }
    bool EditStationBorders(TStationBordersRequest &request) override { return RunStationBordersDialog(request); }
    bool EditStationScores(TStationScoresRequest &request) override { return RunStationScoresDialog(request); }
    bool EditStationResponses(TStationResponsesRequest &request) override { return RunStationResponsesDialog(request); }
    int StationSettings(TBank &bank, TQuestion *station, bool readOnly, const QString &readOnlyReason) override
    {
        return EditStationSettings(QApplication::activeWindow(), bank, station, readOnly, readOnlyReason);
    }
    void ExportExam(QWidget *parent, int examNo, TUser *user) override
    {
        TExamExportDispatcher(parent, user).Run(examNo);
    }
    bool WriteManifestExchangeFile(QWidget *, int examNo, TQuestionStyle style, const QString &path,
                                   QString &error) override
    {
        TFerncastExportRequest request;
        request.ExamNo = examNo;
        request.FileName = path;
        request.Style = style;
        const TFerncastExportResult result = TFerncastExport().Export(request);
        error = result.Error;
        return result.Ok;
    }
    void ImportManifestStatistics(QWidget *parent, TManifest &manifest) override
    {
        TStatsTarget target;
        target.Manifest = true;
        target.Number = manifest.ManifestNo;
        target.Name = manifest.ManifestName;
        target.Date = manifest.ExamDate;
        target.Questions = manifest.NoOfQuestions;
        target.TestQuestions = manifest.NoOfTestQuestions;
        for (const auto &exam : manifest.ExamList)
            target.ExamNos.push_back(exam->ExamNo);
        RunManifestStatsImport(parent, target, Defaults->CurrentUserName());
    }
    TQuestionExportOutcome ExportQuestions(QWidget *owner, TQuestionExportRequest &request) override
    {
        return ExportQuestionsWindow(owner, request);
    }
    void ImportStatistics(QWidget *owner, int examNo, bool inUse, const QString &userName) override
    {
        TExamImportRequest request;
        request.Owner = owner;
        request.ExamNo = examNo;
        request.InUse = inUse;
        request.UserName = userName;
        RunExamStatsImport(request);
    }
};

// The services the lower layers ask for, made in this order and removed in the reverse one: the scope that
// hands them out goes first, then the services themselves.
struct TInstalledServices {
    TUpgradeDialogs UpgradeDialogs;
    TConnectionPrompts ConnectionPrompts;
    TReportFileViewer ReportViewer;
    TFormSettingsService FormSettings;
    // The question grids' selectable fields follow the bank's vocabulary, so they are rebuilt with it.
    TFieldSelectionService FieldRegistry;
    TProgramServicesScope Scope{{&UpgradeDialogs, &ConnectionPrompts, &ReportViewer, &FieldRegistry, &FormSettings}};
    // The examination, station, selection and exchange windows that the bank, question and examination windows
    // open; an entry stays unavailable until its library overrides it here.
    TProgramWindows HigherWindows;
    THigherWindowsScope HigherWindowsScope{HigherWindows};
};

std::unique_ptr<TInstalledServices> gServices;

// The main window shown and the message loop run until the window has closed or the program is told to end;
// the exit code.
int RunMainWindow(TfrmMain &main)
{
    // The window starts maximised; the saved geometry replaces this at its first show. The work area is taken as
    // well, for a display without a window manager to do the maximising.
    if (QScreen *screen = main.screen())
        main.setGeometry(screen->availableGeometry());
    main.setWindowState(Qt::WindowMaximized);
    // The program ends when its main window has closed, whatever other windows are shown or hidden then: one
    // shown later (a message, a dialog) would otherwise call off the end that the last window's close asks for,
    // and a window left shown would keep the program running.
    const bool quitOnLastWindow = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    const QMetaObject::Connection ends =
        QObject::connect(&main, &QDialog::finished, &main, [] { QCoreApplication::exit(0); });
    main.show();
    // A logout or shutdown closes the program as the user would, after the main loop.
    InstallTerminationSignals(CloseForTermination);
    int code = QApplication::exec();
    RemoveTerminationSignals();
    QObject::disconnect(ends);
    QApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
    if (main.Terminated())
        code = main.ExitCode();
    return code;
}

} // namespace

void InstallProgramHooks(TDefaults &defaults)
{
    InstallAudit(defaults);
    gServices = std::make_unique<TInstalledServices>();
    // RTF to HTML for the layers below, and the preview's temporary files of earlier runs removed.
    InstallRichEditPrinting();
    // The question's PrintToFile reaches the report through the model's interface.
    InstallQuestionReport();
}

void RemoveProgramHooks(TDefaults &defaults)
{
    gServices.reset();
    defaults.AuditHook = nullptr;
}

int RunProgram(const QStringList &arguments)
{
    SetProgramEnding(false);
    InitialiseUnits(arguments);
    InstallCrashHandlers();
    SetApplicationTitle(QStringLiteral("Tollhaven"));
    QApplication::setApplicationDisplayName(ApplicationTitle());
    if (IsAlreadyRunning(QString::fromLatin1(InstanceMutexName))) {
        TMessageRequest request;
        request.Text = AlreadyRunningMessage();
        request.Type = mtInformation;
        request.Buttons = mbOK;
        DialogService().MessageDlg(request);
        return 0;
    }
    // What killed runs of the program left in the temporary folder (a version print's work folder, say).
    RemoveEndedRunWorkFolders();
    // What killed backups left in the backup folder: each a whole copy of the database.
    RemoveBackupLeftovers(GetLocalAppDataFolder(true, QStringLiteral("Backups")));
    // A failure before the message loop leaves no window to go on in: it is shown, and the program ends.
    const QString notStarted = ApplicationTitle() + QStringLiteral(" could not start.");
    int code = 1;
    if (RunGuarded(notStarted, [] {
            CheckPrinters();
            InstallProgramHooks(*Defaults);
        })) {
        std::unique_ptr<TfrmMain> main;
        std::unique_ptr<TAppDataModules> modules;
        if (RunGuarded(notStarted, [&] {
                main = std::make_unique<TfrmMain>();
                modules = std::make_unique<TAppDataModules>();
            }))
            code = RunMainWindow(*main);
        // From the end of the loop on, a failure is logged: the end goes on to its last step.
        SetProgramEnding(true);
        if (main && !main->isHidden())
            RunGuarded(QStringLiteral("Closing the main window"), [&] { main->close(); });
        modules.reset();
        main.reset();
    }
    SetProgramEnding(true);
    RemoveProgramHooks(*Defaults);
    ReleaseInstanceLock();
    SetProgramEnding(false);
    return code;
}
