// The main window's own commands: options and formatting, passwords, the audit trail, maintenance, reports, the
// bank's objectives and overview, the statistics import, help and the bug report.
#include "app/AppData.h"
#include "app/CrashReport.h"
#include "app/Main.h"
#include "bankui/BankChild.h"
#include "bankui/BankOverview.h"
#include "bankui/BankOverviewOptions.h"
#include "bankui/CategoryChild.h"
#include "bankui/Objectives.h"
#include "data/Audit.h"
#include "data/Defaults.h"
#include "data/Passwords.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "data/ovDataset.h"
#include "document/Formatting.h"
#include "document/Reports.h"
#include "exam/ExamChild.h"
#include "exam/ExamTemplate.h"
#include "exam/SubTestChild.h"
#include "exchange/statistics/Import.h"
#include "model/Bank.h"
#include "model/DisplayQuestion.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamStore.h"
#include "shell/AuditMaintenance.h"
#include "shell/DatabaseMaintenance.h"
#include "shell/LoggedInUsers.h"
#include "shell/Options.h"
#include "shell/Password.h"
#include "shell/ShellLauncher.h"
#include "shell/UIHelpers.h"
#include "util/DateTime.h"
#include "util/OvPaths.h"
#include "util/ScopeGuard.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

// A refusal ends without a message. The check takes plain values, the logon setting and the user's
// level as a number, so it depends on no state of the window.
void TfrmMain::actFormattingExecute(QObject *)
{
    // The styles are every user's: the rule that hides the command also holds when it is reached another way.
    if (!TfrmFormatting::MayEditStyles(Defaults->ForceLogon, int(fUser->UserLevel())))
        return;
    TfrmFormatting formatting(this);
    DialogService().ExecDialog(formatting);
}

// Works in two stages: the dialog edits the settings, then each change is carried out in an order
// that matters. Auditing is settled first, then the logon, then the open bank's configuration is
// saved, and only after that may the database be exchanged, because that step gives up the user,
// the views and the bank.
void TfrmMain::actOptionsExecute(QObject *)
{
    // d is a reference to the live settings. The two toolbar values are copied before the dialog
    // opens, since comparing d with itself afterwards would never show a change.
    TDefaults &d = *Defaults;
    const bool showToolbar = d.ShowToolbar, showButtonText = d.ShowButtonText;
    if (!CheckLoggedInUsers(MainConnection()))
        return;
    TfrmOptions options(this);
    options.SetCurrentUser(fUser.get());
    // Declared outside the if because the dialog is given its address and still needs it while it
    // runs.
    TOptionsBank bank;
    if (FCurrentBank) {
        bank.FileName = FCurrentBank->FileName();
        bank.Name = FCurrentBank->Name();
        bank.DefaultStyle = FCurrentBank->DefaultQnStyle();
        bank.ContainsMultipleStyles = FCurrentBank->ContainsMultipleStyles();
        // The lambdas capture the window, not the bank, so they act on whatever FCurrentBank is at
        // the moment the dialog calls them.
        bank.LoadConfiguration = [this] { FCurrentBank->LoadConfiguration(AppBankTable()); };
        bank.BuildObjectiveList = [this] { FCurrentBank->BuildObjectiveList(true); };
        options.SetCurrentBank(&bank);
    }
    // The logon and audit choices travel through the dialog's own values. Below, d must still hold
    // the old ones, because the difference between the two decides what is audited and who is
    // logged on or off.
    options.SetLogon(d.ForceLogon);
    options.SetAudit(d.AuditEnabled);
    if (DialogService().ExecDialog(options) == mrOK) {
        d.SaveSettings();
        ApplyLargeContentPolicy();
        // The sub-test setting may have changed while an examination is open.
        UpdateSubtestsView();
        if (fSubTestChild && fSubTestChild->isVisible())
            fSubTestChild->BuildSubTestList();
        // The guard sits in an inner block so that the window is enabled again before the view is
        // refreshed and the actions are set below. It also covers the early returns and an
        // exception.
        EnableAll(false);
        {
            const TScopeExit enable([this] { EnableAll(true); });
            // Both entries are made while AuditEnabled is true. Going from off to on, the flag is
            // raised before the entry; going from on to off, the entry comes first and the
            // assignment after the branches clears the flag.
            if (options.Audit() != d.AuditEnabled) {
                if (d.AuditEnabled) {
                    d.Audit(QStringLiteral("Audit disabled."), QString(), 0);
                } else {
                    d.AuditEnabled = true;
                    d.Audit(QStringLiteral("Audit enabled."), QString(), 0);
                }
                d.AuditEnabled = options.Audit();
            }
            // Only a change of the setting does anything here. Switched on, the flag is raised
            // before LogOn is called; switched off, the user is logged out while the flag still
            // has its old value.
            if (options.Logon() && !d.ForceLogon) {
                d.Audit(QStringLiteral("Logon enforced."), QString(), 0);
                d.ForceLogon = true;
                LogOn(false);
            } else if (!options.Logon() && d.ForceLogon) {
                fUser->LogoutUser(AppUserTable());
                d.Audit(QStringLiteral("Logon no longer enforced."), QString(), 0);
                d.Audit(QStringLiteral("User logged off."), QString(), 0);
            }
            // Has to come after the comparison above. It also matters for the database change
            // below: if logon was switched off in the same dialog, the flag is now false and
            // LogoutUser is not called a second time.
            d.ForceLogon = options.Logon();
            if (FCurrentBank)
                FCurrentBank->SaveConfiguration(AppBankTable());
            // Everything that rests on the old database is let go before ApplyUDLChange: the user,
            // the child views, the bank and the users table. After it the steps run the other way:
            // connect, log on, show the banks, load the selected one.
            if (options.BrowsePressed()) {
                if (d.ForceLogon)
                    fUser->LogoutUser(AppUserTable());
                d.Audit(QStringLiteral("User logged off."), QString(), 0);
                CloseChildren();
                fBankChild->SetCurrentBank(nullptr);
                SetAppUsersActive(false);
                if (!options.ApplyUDLChange()) {
                    MessageDlg(QStringLiteral("File error when changing database"), mtWarning, 0, mbOK);
                    // The guard acts only on leaving the block, which is too late for the two
                    // calls below, so the window is enabled here by hand. The guard then repeats
                    // the call.
                    EnableAll(true);
                    SetQuestionLabel();
                    SetActions();
                    return;
                }
                if (!ConnectToDatabase()) {
                    // An exit code already set is kept; a zero becomes 1, so that a failed
                    // connection does not end the program with the code for success.
                    Terminate(fExitCode ? fExitCode : 1);
                    return;
                }
                // A logon that does not succeed ends the program with code 0, as an ordinary exit.
                // The return is needed so that no view is opened without a user.
                if (!LogOn(false)) {
                    Terminate(0);
                    return;
                }
                actViewBanksExecute(nullptr);
                fBankChild->LoadSelectedBank();
            }
            // The open bank may itself be a deleted one. Once deleted banks are no longer shown,
            // the window goes back to the list of banks.
            if (!d.DeletedVisible() && FCurrentBank && FCurrentBank->Status() == bsDeleted) {
                actViewBanksExecute(nullptr);
                SetActions();
            }
            // Restyling goes through every tool bar of the application, so it is done only when
            // one of the two settings differs from its copy.
            if (d.ShowToolbar != showToolbar || d.ShowButtonText != showButtonText)
                ApplyToolbarSettings();
        }
        RefreshActiveView(nullptr, options.ManifestsChanged());
    }
    // Also reached after Cancel.
    SetQuestionLabel();
    SetActions();
}

// The new password goes first into the user in memory and then into the stored account, which is
// read afresh. The audit entries follow once the users table has been closed again.
void TfrmMain::actChangePasswordExecute(QObject *)
{
    TfrmPassword dialog(this);
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog.SetPassword(fUser->StoredPassword());
    if (DialogService().ExecDialog(dialog) != mrOK)
        return;
    fUser->SetPassword(dialog.NewPassword());
    // The cycle the new expiry is counted with, as the user was told it.
    const int cycle = fUser->ExpiryCycle();
    // A cycle of 0 means that no expiry is counted: the date stays as it is, and both the message
    // and the second audit entry are left out.
    if (cycle != 0) {
        fUser->SetExpiryDate(PasswordExpiryDate(Date(), fUser->ExpiryCycle()));
        MessageDlg(QStringLiteral("Your new password expires on %1.")
                       .arg(FormatDateTime(QStringLiteral("d mmmm yyyy"), fUser->ExpiryDate())),
                   mtInformation, 0, mbOK);
    }
    // Copied now because the save below writes the stored account back into fUser. The row and the
    // audit entry thus carry the date the user was just told.
    const TDateTime expiry = fUser->ExpiryDate();
    SetAppUsersActive(true);
    {
        // Closes the users table on every way out, also when the search or the save throws.
        const TScopeExit close([] { SetAppUsersActive(false); });
        TRecordset *users = AppUserTable();
        if (!users->Active())
            users->Open();
        if (fUser->FindUser(users, fUser->UserName())) {
            // The account as stored now, with only the password and its expiry changed: an administrator may have
            // changed this user's level or rights since the log-on read them, and the copy of that moment would
            // write over it. The save hands the stored account back to the program's own user.
            TUser stored;
            stored.LoadFromFile(users);
            stored.SetPassword(dialog.NewPassword());
            // Without a cycle the row keeps the expiry date it was loaded with.
            if (cycle != 0)
                stored.SetExpiryDate(expiry);
            // The row found by FindUser is put into edit state before SaveToFile writes its
            // fields.
            users->Edit();
            stored.SaveToFile(users, fUser.get());
        }
    }
    Defaults->Audit(QStringLiteral("Password changed."), QString(), 0);
    if (cycle != 0)
        Defaults->Audit(QStringLiteral("New password expires on ") + FormatDateTime(Defaults->DateFormat, expiry) +
                            QStringLiteral("."),
                        QString(), 0);
}

void TfrmMain::actViewAuditLogExecute(QObject *)
{
    ViewAuditLog(QString(), 0);
}

void TfrmMain::actToolsAuditMaintenanceExecute(QObject *)
{
    // Declared before the dialog, so it is destroyed after it and the pointer given to the dialog
    // stays valid throughout.
    TAudit audit(MainConnection());
    audit.SetUser(fUser->UserName());
    TfrmAuditMaintain dialog(this);
    dialog.SetAudit(&audit);
    DialogService().ExecDialog(dialog);
}

void TfrmMain::actReportsExecute(QObject *)
{
    // Unlike the objectives and overview commands, this one does not stop when no bank is open, so
    // the form can be given a null bank.
    TfrmReports form(this);
    form.SetCurrentBank(CurrentBank());
    DialogService().ExecDialog(form);
}

void TfrmMain::actBankObjectivesExecute(QObject *)
{
    if (!CurrentBank())
        return;
    TfrmObjectives form(this);
    form.SetBank(CurrentBank());
    form.SetUser(fUser.get());
    form.SetLoadBank(false);
    form.SetShowMenus(true);
    form.HideCloseButton();
    DialogService().ExecDialog(form);
}

// Two dialogs in a row share one question list: the first fills it with the chosen questions, the
// second builds its grid from it.
void TfrmMain::actBankOverviewExecute(QObject *)
{
    if (!FCurrentBank)
        return;
    // Category edits still held by the visible view are saved before the questions are chosen.
    if (fCategoryChild->isVisible())
        fCategoryChild->SaveCategories();
    // The examination selected in the examinations view, when that view is shown.
    std::unique_ptr<TExam> exam;
    // With no such view, a hidden one or a current number of 0 or less, exam stays null and the
    // form starts without an examination. The cast relies on the view named "Exams" being a
    // TfrmExamChild.
    auto *exams = static_cast<TfrmExamChild *>(View(QStringLiteral("Exams")));
    if (exams && exams->isVisible() && exams->CurrentExam() > 0)
        exam = TExamStore().Load(exams->CurrentExam());
    TfrmExamTemplate form(this);
    TDisplayQuestionList questions;
    form.SetCurrentBank(FCurrentBank);
    // The form gets a plain pointer; exam keeps ownership and lives until the method ends.
    form.SetCurrentExam(exam.get());
    form.SetQuestionList(&questions);
    form.SetReadOnly(fUser->UserLevel() < ulSupervisor);
    form.SetSelecting(false);
    form.SetOverview(true);
    form.OverviewOptions()->SetEnableObjectives(Defaults->ObjectivesTable);
    // An accepted dialog with no question chosen counts like Cancel, so no empty grid is built.
    if (DialogService().ExecDialog(form) != mrOK || questions.Count() == 0)
        return;
    TfrmBankOverview overview(this);
    FCurrentBank->BuildSkillList();
    overview.SetBank(FCurrentBank);
    overview.SetSelecting(false);
    overview.SetQuestionList(&questions);
    // Input is off only while the grid is built. The block must end before the dialog opens, so
    // that the dialog starts with the window enabled.
    EnableAll(false);
    {
        const TScopeExit enable([this] { EnableAll(true); });
        overview.BuildGrid();
    }
    DialogService().ExecDialog(overview);
}

void TfrmMain::actImportStatsExecute(QObject *)
{
    if (!FCurrentBank)
        return;
    static_cast<TfrmExamChild *>(View(QStringLiteral("Exams")))->SetCurrentUser(fUser.get());
    // As with the options and the maintenance, a false result ends the command before its form is
    // made.
    if (!CheckLoggedInUsers(MainConnection()))
        return;
    TfrmImportStats form(this);
    form.fCurrentBank = FCurrentBank;
    form.fUserName = fUser->UserName();
    form.Import(impsTLHV);
}

void TfrmMain::actDatabaseMaintenanceExecute(QObject *)
{
    if (!CheckLoggedInUsers(MainConnection()))
        return;
    TfrmMaintain dialog(this);
    dialog.SetCurrentUser(fUser.get());
    dialog.SetBackupCompression(Defaults->BackupCompression);
    dialog.SetBackupInit(Defaults->BackupInit);
    // Kept outside the if for the dialog's pointer. With no bank open the dialog is given none;
    // otherwise the two lambdas let it close and reopen that bank's question tables around its
    // work.
    TMaintainBank bank;
    if (FCurrentBank) {
        bank.FileName = FCurrentBank->FileName();
        bank.CloseQuestionTables = [this] { FCurrentBank->CloseQuestionTables(); };
        bank.OpenQuestionTables = [this] { FCurrentBank->OpenQuestionTables(); };
        dialog.SetCurrentBank(&bank);
    }
    // A restore reconnects along the start's path, so the schema check runs on the restored database.
    dialog.ReopenDatabaseHook = [this] { OpenDatabase(); };
    DialogService().ExecDialog(dialog);
    // A restore takes precedence over the refresh. The settings are read again from the restored
    // database first, and then the user is logged off, because the account in memory was read
    // before the restore.
    if (dialog.DatabaseRestored()) {
        Defaults->LoadSettings(true);
        actLogOffExecute(nullptr);
    } else if (!dialog.Jobs().Empty()) {
        RefreshActiveView(nullptr, false);
    }
}

// The first name that exists beside the program wins, so the file named after the product goes
// before help/index.html. A folder of that name does not count, and an empty string means that
// neither was found.
QString TfrmMain::HtmlHelpFile()
{
    for (const QString &name : {GetProductName() + QStringLiteral(".html"), QStringLiteral("help/index.html")}) {
        const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(name);
        if (QFileInfo(file).isFile())
            return file;
    }
    return QString();
}

// Returns an empty string when the guide is not installed beside the program; the command then
// does nothing.
QString TfrmMain::UserGuideFile()
{
    const QString file =
        QDir(QCoreApplication::applicationDirPath()).filePath(GetProductName() + QStringLiteral(" User Guide.pdf"));
    return QFileInfo(file).isFile() ? file : QString();
}

void TfrmMain::actHelpContentsExecute(QObject *)
{
    const QString file = UserGuideFile();
    if (!file.isEmpty())
        ShellLauncher().OpenDocument(file);
}

void TfrmMain::actHelpIntroductionExecute(QObject *)
{
    const QString file = HtmlHelpFile();
    if (!file.isEmpty())
        ShellLauncher().OpenDocument(file);
}

void TfrmMain::actHelpSupportExecute(QObject *)
{
    const QString url = GetUrl();
    // openUrl would hand any other scheme, such as file: or mailto:, to the desktop's handler for
    // it. The comparison respects case, and an empty address fails it too.
    if (url.startsWith(QLatin1String("https://")) || url.startsWith(QLatin1String("http://")))
        QDesktopServices::openUrl(QUrl(url));
}

void TfrmMain::actForceBugExecute(QObject *)
{
    // A report written and shown without ending the program, so that nothing unsaved is lost trying it out.
    if (WriteCrashReport(QStringLiteral("Report requested with Ctrl+Shift+Alt+F11")))
        MessageDlg(QStringLiteral("A bug report was written to %1").arg(CrashReportFile()), mtInformation, 0, mbOK);
}
