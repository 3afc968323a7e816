/*
 * Runs the program from start-up to exit code. A second instance only shows a message and leaves
 * with 0, before any hooks are installed; otherwise the hooks go in, the main window runs the
 * message loop, and the hooks and the instance lock are released in that order.
 */
#include "Program.h"

#include "AppData.h"
#include "Audit.h"
#include "CrashReport.h"
#include "Defaults.h"
#include "DialogService.h"
#include "Main.h"
#include "Startup.h"
#include "AuditMaintenance.h"
#include "FormSettings.h"
#include "SchemaUpgradeDialog.h"

#include <QApplication>

void InstallProgramHooks(TDefaults &defaults)
{
    InstallUpgradeDialogs();
    InstallAuditViewer();
    InstallAudit(defaults);
    InstallFormSettings(defaults);
}

void RemoveProgramHooks(TDefaults &defaults) { RemoveFormSettings(defaults); }

int RunProgram(const QStringList &arguments)
{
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
    CheckPrinters();
    InstallProgramHooks(*Defaults);
    int code = 0;
    {
        // The inner block destroys the modules first and then the window, both before the hooks
        // are removed.
        TfrmMain main;
        TAppDataModules modules;
        main.show();
        code = QApplication::exec();
        // A window that was terminated supplies the exit code in place of the loop's.
        if (main.Terminated())
            code = main.ExitCode();
        if (!main.isHidden())
            main.close();
    }
    RemoveProgramHooks(*Defaults);
    ReleaseInstanceLock();
    return code;
}
