/*
 * Runs database maintenance from a dialog of ticked options. OK goes to Execute, which calls
 * RunSelectedJobs, where each ticked job passes through RunAction for its label, audit lines and
 * progress step. The base dialog knows reindex, backup and restore; TfrmMaintain supplies the
 * connection, adds the clean-up jobs and runs them ahead of the base's. Jobs report through shared
 * members: FLog gathers problem lines shown at the end, and fStayOpen, set when a backup or
 * restore fails or is cancelled, keeps the dialog open. Restore has TfrmSelectBackup pick the file
 * and brackets its work with CloseDatabase and ReopenDatabase.
 */
#include "shell/DatabaseMaintenance.h"

#include "data/Audit.h"
#include "data/Defaults.h"
#include "data/SqlDialect.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "shell/FormBuilder.h"
#include "shell/PleaseWait.h"
#include "shell/QtPrompts.h"
#include "shell/UIHelpers.h"
#include "shell/ViewFile.h"
#include "util/DateTime.h"
#include "util/Exceptions.h"
#include "util/OvPaths.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

// onOK itself decides whether the dialog closes, so a handler can refuse OK; Cancel closes at once
// with mrCancel. The object names matter, as TfrmSelectBackup finds its OK button by the name
// btnOK.
QWidget *ButtonFrame(QDialog *dialog, const std::function<void()> &onOK)
{
    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, dialog);
    buttons->setObjectName(QStringLiteral("fraButtons"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    buttons->button(QDialogButtonBox::Help)->setObjectName(QStringLiteral("btnHelp"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, onOK);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, [dialog] { dialog->done(mrCancel); });
    return buttons;
}

// What the restore's progress window says at each step of the restore from file.
QString RestoreProgressText(const QString &file, TRestoreStep step)
{
    const QString restoring = QStringLiteral("Restoring the database from %1").arg(file);
    switch (step) {
    case TRestoreStep::Preparing:
        return restoring + QStringLiteral(": reading the backup and taking hold of the database");
    case TRestoreStep::Holding:
        return restoring;
    case TRestoreStep::Finishing:
        return restoring + QStringLiteral(": finishing, which can no longer be cancelled");
    case TRestoreStep::Cancelling:
        return QStringLiteral("Cancelling the restore from %1; the database stays as it was").arg(file);
    }
    return restoring;
}

} // namespace

// --- the list of backups ------------------------------------------------------------------------------------

TfrmSelectBackup::TfrmSelectBackup(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmSelectBackup"));
    setWindowTitle(QStringLiteral("Restore Database"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(build.Label(QString(), QStringLiteral("Please select a Database Backup to restore:")));
    cbOnlyCurrentDatabase = build.Check(QStringLiteral("cbOnlyCurrentDatabase"),
                                        QStringLiteral("Show only backups of the current database"));
    cbOnlyCurrentDatabase->setChecked(true);
    layout->addWidget(cbOnlyCurrentDatabase);
    grdBackups = build.Make<QTableWidget>(QStringLiteral("grdBackups"));
    grdBackups->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdBackups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdBackups->setSortingEnabled(true);
    // A cell on one line, and every column as wide as its text, so the file's whole path is shown.
    grdBackups->setWordWrap(false);
    grdBackups->horizontalHeader()->setStretchLastSection(true);
    // The count comes before the labels, which are set only for columns that exist. Refresh fills
    // the 11 cells in this same order, and the last column, index 10, holds the file that a
    // selection reads, so a new column means checking all three places.
    grdBackups->setColumnCount(11);
    grdBackups->setHorizontalHeaderLabels(
        {QStringLiteral("Server"), QStringLiteral("Database"), QStringLiteral("Backup Started"),
         QStringLiteral("Backup Ended"), QStringLiteral("Backup Expiration"), QStringLiteral("Backup Type"),
         QStringLiteral("Backup Size"), QStringLiteral("Logical Name"), QStringLiteral("Backupset Name"),
         QStringLiteral("Description"), QStringLiteral("Physical Name")});
    layout->addWidget(grdBackups, 1);
    auto *selected = new QHBoxLayout;
    selected->addWidget(build.Label(QString(), QStringLiteral("Selected Backup name:")));
    edSelectedBackup = build.Edit(QStringLiteral("edSelectedBackup"));
    selected->addWidget(edSelectedBackup, 1);
    layout->addLayout(selected);
    auto *frame = ButtonFrame(this, [this] {
        if (!edSelectedBackup->text().isEmpty())
            done(mrOK);
    });
    btnOK = frame->findChild<QPushButton *>(QStringLiteral("btnOK"));
    btnOK->setEnabled(false);
    layout->addWidget(frame);
    resize(800, 360);
    connect(cbOnlyCurrentDatabase, &QCheckBox::toggled, this, [this] { Refresh(); });
    connect(edSelectedBackup, &QLineEdit::textChanged, this,
            [this](const QString &text) { btnOK->setEnabled(!text.isEmpty()); });
    // Picking a row copies the file name without its path, as BackupName puts the folder in front
    // again. The item is tested because Refresh adds rows before it gives them cells.
    connect(grdBackups, &QTableWidget::itemSelectionChanged, this, [this] {
        const int row = grdBackups->currentRow();
        if (row >= 0 && grdBackups->item(row, 10))
            edSelectedBackup->setText(QFileInfo(grdBackups->item(row, 10)->text()).fileName());
    });
}

void TfrmSelectBackup::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as after minimising; the user's filter
    // and list are left alone then.
    if (event->spontaneous())
        return;
    cbOnlyCurrentDatabase->setEnabled(!fCurrentDatabase.isEmpty());
    cbOnlyCurrentDatabase->setChecked(!fCurrentDatabase.isEmpty());
    // Called outright, because setChecked sends toggled only on a change and the box already
    // starts ticked.
    Refresh();
}

// To be called before the dialog is shown: showEvent takes from the name set here whether the
// filter applies at all.
void TfrmSelectBackup::SetCurrentConnection(const QSqlDatabase &db)
{
    fConnection = db;
    fCurrentDatabase = BackupDatabaseName(db);
}

void TfrmSelectBackup::Refresh()
{
    fBackups = cbOnlyCurrentDatabase->isChecked() ? ListBackups(fFolder, fConnection) : ListBackups(fFolder);
    // With sorting on, setting a cell in the sorted column could move its row at once, and the
    // remaining cells of that backup would land in another row.
    grdBackups->setSortingEnabled(false);
    grdBackups->setRowCount(int(fBackups.size()));
    // Year first and zero-padded, so that sorting these cells as text also sorts them by time.
    const QString stamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    for (int r = 0; r < int(fBackups.size()); ++r) {
        const TBackupInfo &b = fBackups[r];
        const QStringList cells = {b.ServerName,
                                   b.DatabaseName,
                                   b.BackupStart.toString(stamp),
                                   b.BackupFinish.toString(stamp),
                                   QString(),
                                   b.BackupType,
                                   QString::number(b.BackupSize),
                                   b.LogicalName,
                                   b.BackupsetName,
                                   b.Description,
                                   b.FileName};
        for (int c = 0; c < cells.size(); ++c)
            grdBackups->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    grdBackups->resizeColumnsToContents();
    grdBackups->setSortingEnabled(true);
}

// Works from the edit, so a typed name counts as much as a picked one. With the folder
// /data/backups and a cleaned name of a.bak the result is /data/backups/a.bak; a slash already at
// the folder's end is not doubled. A name that cleans to nothing gives an empty string, on which
// Restore stops.
QString TfrmSelectBackup::BackupName() const
{
    const QString name = CleanBackupName(edSelectedBackup->text());
    return name.isEmpty() ? QString()
                          : fFolder + (fFolder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + name;
}

// --- the dialog ---------------------------------------------------------------------------------------------

TfrmMaintainDatabase::TfrmMaintainDatabase(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setWindowTitle(QStringLiteral("Database Maintenance"));
    fBackupFolder = GetLocalAppDataFolder(true, QStringLiteral("Backups"));
    auto *layout = new QVBoxLayout(this);
    lblSelect = build.Label(QString(), QStringLiteral("Select Maintenance Options:"));
    layout->addWidget(lblSelect);
    // The check boxes belong to this panel for two reasons: GetCheckedCount finds them as its
    // children, and SetOptionsEnabled greys them all by disabling it.
    pnlFunctions = build.Make<QWidget>(QStringLiteral("pnlFunctions"));
    auto *functions = new QVBoxLayout(pnlFunctions);
    chkBackup =
        TFormBuilder(pnlFunctions).AddCheck(functions, QStringLiteral("chkBackup"), QStringLiteral("Backup Database"));
    chkRestore = TFormBuilder(pnlFunctions)
                     .AddCheck(functions, QStringLiteral("chkRestore"), QStringLiteral("Restore Database"));
    chkReindex = TFormBuilder(pnlFunctions)
                     .AddCheck(functions, QStringLiteral("chkReindex"), QStringLiteral("Reindex Database"));
    layout->addWidget(pnlFunctions);
    pnlProgress = build.Make<QWidget>(QStringLiteral("pnlProgress"));
    auto *progress = new QVBoxLayout(pnlProgress);
    lblAction = TFormBuilder(pnlProgress).Label(QStringLiteral("lblAction"));
    proUnlock = TFormBuilder(pnlProgress).Make<QProgressBar>(QStringLiteral("proUnlock"));
    proUnlock->hide();
    progress->addWidget(lblAction);
    progress->addWidget(proUnlock);
    layout->addWidget(pnlProgress);
    fraButtons = ButtonFrame(this, [this] {
        if (Execute())
            done(mrOK);
    });
    layout->addWidget(fraButtons);
}

TfrmMaintainDatabase::~TfrmMaintainDatabase() = default;

QSqlDatabase TfrmMaintainDatabase::GetConnection() const
{
    // An invalid connection, which is never open: EnableOptions then leaves all three options
    // disabled and AuditLine writes nothing. TfrmMaintain gives the real one.
    return QSqlDatabase();
}

int TfrmMaintainDatabase::GetCheckedCount() const
{
    int n = 0;
    for (QCheckBox *box : pnlFunctions->findChildren<QCheckBox *>())
        if (box->isChecked())
            ++n;
    return n;
}

void TfrmMaintainDatabase::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    if (event->spontaneous())
        return;
    lblAction->clear();
    EnableOptions();
}

// Backing up needs the database permissions plus either the CanBackup privilege or an
// administrator; reindexing and restoring need both a database owner and an administrator. So a
// user with CanBackup who is no administrator can get chkBackup alone. Without a current user all
// three stay disabled, and a closed connection is not asked for permissions.
void TfrmMaintainDatabase::EnableOptions()
{
    const QSqlDatabase db = GetConnection();
    const bool administrator = FCurrentUser && FCurrentUser->UserLevel() == ulAdministrator;
    QStringList wanted{QStringLiteral("BACKUP DATABASE"), QStringLiteral("BACKUP LOG")};
    const bool mayBackUp = db.isOpen() && CheckDatabasePermissions(db, wanted);
    chkBackup->setEnabled(mayBackUp && FCurrentUser && (FCurrentUser->Privileges().CanBackup || administrator));
    const bool owner = db.isOpen() && IsRoleMember(db, QStringLiteral("db_owner"), true);
    chkReindex->setEnabled(owner && administrator);
    chkRestore->setEnabled(owner && administrator);
}

void TfrmMaintainDatabase::SetOptionsEnabled(bool enabled)
{
    pnlFunctions->setEnabled(enabled);
    fraButtons->setEnabled(enabled);
}

void TfrmMaintainDatabase::AuditLine(const QString &text)
{
    QSqlDatabase db = GetConnection();
    if (!db.isOpen())
        return;
    if (!FAudit)
        FAudit = std::make_unique<TAudit>(db);
    // Set on each call though the TAudit is kept, because the connection may have been replaced
    // since, as ReopenDatabase can do after a restore.
    FAudit->SetConnection(db);
    if (FCurrentUser)
        FAudit->SetUser(FCurrentUser->UserName());
    try {
        FAudit->Write(text);
    } catch (const std::exception &) {
        // An audit line that cannot be written must not stop the maintenance itself.
    }
}

// The name is kept in FCurrentAction for Execute's error line. If the job throws, everything after
// job() is skipped, so neither the finished line nor the progress step appears for it.
void TfrmMaintainDatabase::RunAction(const QString &text, const std::function<void()> &job)
{
    FCurrentAction = text;
    lblAction->setText(text);
    AuditLine(QStringLiteral("Database Maintenance: ") + text);
    DialogService().ProcessEvents();
    const bool failedBefore = fStayOpen;
    job();
    lblAction->setText(QStringLiteral("Finished ") + text);
    AuditLine(QStringLiteral("Database Maintenance: Finished ") + text);
    // A job that failed (it keeps the dialog open) is not counted, so a failure never shows a full bar.
    if (fStayOpen == failedBefore)
        proUnlock->setValue(++FPos);
    DialogService().ProcessEvents();
}

bool TfrmMaintainDatabase::Execute()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The bar starts at 1 of one more than the ticked jobs: with two ticked the maximum is 3, and
    // two finished jobs take it from 1 to 3. The lower limit of 2 keeps it from showing full when
    // nothing is ticked.
    FPos = 1;
    fStayOpen = false;
    proUnlock->setMaximum(std::max(2, GetCheckedCount() + 1));
    proUnlock->setValue(1);
    proUnlock->show();
    FLog.clear();
    // An exception ends the whole run, so jobs after the failing one are not started. Caught here,
    // it still lets the cursor and the label be put back below.
    try {
        RunSelectedJobs();
    } catch (const std::exception &e) {
        const QString line = QStringLiteral("%1 error: %2").arg(FCurrentAction, QString::fromUtf8(e.what()));
        FLog << line;
        ShowErrorDialog(line, &e, 0);
        AuditLine(line);
    }
    QApplication::restoreOverrideCursor();
    lblAction->clear();
    if (!FLog.isEmpty()) {
        // Declared before the viewer, which is given its address, so it is destroyed after the
        // viewer.
        TStringList lines;
        for (const QString &line : FLog)
            lines.Add(line);
        TfrmViewFile viewer(this);
        viewer.setWindowTitle(windowTitle() + QStringLiteral(" Problems"));
        viewer.SetStrings(&lines);
        viewer.SetReadOnly(true);
        DialogService().ExecDialog(viewer);
    }
    return !fStayOpen;
}

// The order counts when several are ticked: the backup holds the reindexed database, and the
// restore comes last, so a backup made in the same run keeps the state from before it.
void TfrmMaintainDatabase::RunSelectedJobs()
{
    if (chkReindex->isChecked())
        RunAction(QStringLiteral("Reindexing"), [this] {
            QSqlDatabase db = GetConnection();
            ShrinkAndReindexDatabase(db);
        });
    if (chkBackup->isChecked())
        RunAction(QStringLiteral("Backing up"), [this] { Backup(); });
    if (chkRestore->isChecked()) {
        // Cleared only when a restore is about to run; Restore sets it again after success, so a
        // cancelled or failed one leaves it false.
        FDatabaseRestored = false;
        RunAction(QStringLiteral("Restoring"), [this] { Restore(); });
    }
}

void TfrmMaintainDatabase::Backup()
{
    QSqlDatabase db = GetConnection();
    TInputRequest request;
    request.Caption = QStringLiteral("Please choose a backup name");
    request.Prompt = QStringLiteral("Name");
    request.Text = BackupFileName(BackupDatabaseName(db), QDateTime::currentDateTime());
    request.Owner = this;
    QString name = request.Text;
    if (!DialogService().InputQuery(request, name))
        return;
    name = CleanBackupName(name);
    if (name.isEmpty())
        return;
    // The callback below lets events through while the job runs, so without this a second press of
    // OK could start Execute again inside the first.
    SetOptionsEnabled(false);
    // The copy is made beside the window's thread: the windows answer throughout and the user may cancel.
    TQtPrompts prompts(this);
    const QString text = QStringLiteral("Backing up the database to %1").arg(name);
    // Arrow cursor over the progress window, whose Cancel is to be pressed.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    try {
        const QString description = QStringLiteral("Backup of ") + GetCompanyName() + QLatin1Char(' ') +
                                    GetProductName() + QStringLiteral(", ") +
                                    FormatDateTime(QStringLiteral("dd mmmm yyyy, hh:nn"), Now());
        TPromptProgress shown(prompts, text, 0, true);
        const TBackupInfo info = BackupDatabase(db, fBackupFolder, name, description, [&](qint64 written) {
            prompts.Progress(QStringLiteral("%1 (%2 written)").arg(text, QLocale().formattedDataSize(written)));
            // Events go through before Cancelled is read, so a Cancel just pressed already counts
            // in this answer; false asks BackupDatabase to stop, which ends in the EAbort handler
            // below.
            DialogService().ProcessEvents();
            return !prompts.Cancelled();
        });
        QApplication::restoreOverrideCursor();
        MessageDlg(QStringLiteral("Database backed up to file\r\n") + info.FileName, mtInformation, 0, mbOK);
    } catch (const EAbort &) {
        // Caught ahead of std::exception, so that a cancel is told as information and not as an
        // error.
        QApplication::restoreOverrideCursor();
        MessageDlg(QStringLiteral("The backup was cancelled; no backup file was written."), mtInformation, 0, mbOK);
        fStayOpen = true;
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        // The embedded database's backups are files of this computer, not of a server.
        const QString where = TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::SQLite
                                  ? QStringLiteral("The database could not be backed up to the file: ")
                                  : QStringLiteral("The database could not be backed up to a file located on the "
                                                   "server: ");
        MessageDlg(where + QString::fromUtf8(e.what()), mtError, 0, mbOK);
        fStayOpen = true;
    }
    SetOptionsEnabled(true);
}

int TfrmMaintainDatabase::OtherSessionCount() const
{
    const QSqlDatabase db = GetConnection();
    if (!db.isOpen())
        return 0;
    // The :: is needed: inside the class the plain name finds this member, which takes no
    // arguments, and the call would not compile.
    return ::OtherSessionCount(db, {Defaults->LastUser + QStringLiteral(" on ") + Defaults->ComputerName});
}

void TfrmMaintainDatabase::Restore()
{
    QSqlDatabase db = GetConnection();
    TfrmSelectBackup select(this);
    select.SetCurrentConnection(db);
    select.SetBackupFolder(fBackupFolder);
    if (DialogService().ExecDialog(select) != mrOK || select.BackupName().isEmpty())
        return;
    // The questions come before CloseDatabase, so declining one of them leaves the open tables
    // alone.
    const QString file = select.BackupName();
    const int others = OtherSessionCount();
    if (others > 0 &&
        MessageDlg(QStringLiteral("%1 other connection(s) to the database will be ended by the restore and kept "
                                  "out until it has finished. Restore the database?")
                       .arg(others),
                   mtWarning, 0, mbYes | mbNo) != mrYes)
        return;
    SetOptionsEnabled(false);
    CloseDatabase();
    // As the backup: the windows answer throughout, and the user may cancel until the restore is committed.
    TQtPrompts prompts(this);
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    try {
        {
            TPromptProgress shown(prompts, RestoreProgressText(file, TRestoreStep::Preparing), 0, true);
            RestoreDatabase(db, file, [&](TRestoreStep step) {
                // Once the restore is being made or undone, Cancel means nothing more (gone before the new text,
                // whose showing lets the window's events through).
                if (step == TRestoreStep::Finishing || step == TRestoreStep::Cancelling)
                    if (TfrmPleaseWait *wait = prompts.Wait())
                        wait->SetShowCancel(false);
                prompts.Progress(RestoreProgressText(file, step));
                DialogService().ProcessEvents();
                return !prompts.Cancelled();
            });
        }
        QApplication::restoreOverrideCursor();
        FDatabaseRestored = true;
        MessageDlg(QStringLiteral("Database restored from file\r\n") + file, mtInformation, 0, mbOK);
    } catch (const EAbort &e) {
        QApplication::restoreOverrideCursor();
        MessageDlg(QString::fromUtf8(e.what()), mtInformation, 0, mbOK);
        fStayOpen = true;
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        // The embedded database's backups are files here, not on a server.
        const QString where = TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::SQLite
                                  ? QStringLiteral("The database could not be restored from the file: ")
                                  : QStringLiteral("The database could not be restored from a file located on "
                                                   "the server: ");
        MessageDlg(where + QString::fromUtf8(e.what()), mtError, 0, mbOK);
        fStayOpen = true;
    }
    // Reached after success, cancel and failure alike, since both handlers end without rethrowing;
    // a return added between CloseDatabase and here would leave the tables closed and the options
    // disabled.
    ReopenDatabase();
    SetOptionsEnabled(true);
}

// --- the program's dialog -----------------------------------------------------------------------------------

TfrmMaintain::TfrmMaintain(QWidget *owner) : TfrmMaintainDatabase(owner)
{
    setObjectName(QStringLiteral("frmMaintain"));
    auto *functions = static_cast<QVBoxLayout *>(pnlFunctions->layout());
    // Between "Restore Database" and "Reindex Database".
    const int at = functions->indexOf(chkReindex);
    // The two arrays pair up by index. Each insert pushes chkReindex down by one: from position 2,
    // the new boxes take 2 to 5 and it ends at 6. Their texts stay empty until EnableOptions sets
    // them.
    const char *names[] = {"cbDeleteQuestions", "cbRemoveLocks", "cbDeleteBanks", "cbDeleteExaminations"};
    QCheckBox **boxes[] = {&cbDeleteQuestions, &cbRemoveLocks, &cbDeleteBanks, &cbDeleteExaminations};
    for (int i = 0; i < 4; ++i) {
        *boxes[i] = TFormBuilder(pnlFunctions).Check(QString(), QString());
        (*boxes[i])->setObjectName(QString::fromLatin1(names[i]));
        functions->insertWidget(at + i, *boxes[i]);
    }
}

QSqlDatabase TfrmMaintain::GetConnection() const
{
    return MainConnection();
}

// Runs when the program shows the dialog, so the captions follow the labels in Defaults at that
// time: Question and Bank give "Remove Question Locks from current Bank". Defaults has to exist by
// then.
void TfrmMaintain::EnableOptions()
{
    TfrmMaintainDatabase::EnableOptions();
    const TDefaults &d = *Defaults;
    const bool administrator = FCurrentUser && FCurrentUser->UserLevel() == ulAdministrator;
    cbRemoveLocks->setText(QStringLiteral("Remove ") + d.QuestLabel + QStringLiteral(" Locks from current ") +
                           d.BankLabel);
    cbDeleteQuestions->setText(QStringLiteral("Remove Deleted ") + d.QuestLabel + QStringLiteral("s from current ") +
                               d.BankLabel);
    cbDeleteBanks->setText(QStringLiteral("Remove Deleted ") + d.BankLabel + QLatin1Char('s'));
    cbDeleteExaminations->setText(QStringLiteral("Remove Deleted ") + d.ExamLabel + QLatin1Char('s'));
    for (QCheckBox *box : {cbDeleteQuestions, cbRemoveLocks, cbDeleteBanks, cbDeleteExaminations})
        box->setEnabled(administrator);
    FBackupCompression = d.BackupCompression;
    FBackupInit = d.BackupInit;
}

// The clean-up jobs run before the base's, so that a reindex and a backup work on the cleaned
// database and a restore is not followed by deletions in the restored data. The lock and question
// jobs need a current bank with a file name and are passed over without one, even if ticked.
void TfrmMaintain::RunSelectedJobs()
{
    const TDefaults &d = *Defaults;
    TMaintenanceLabels labels;
    labels.Question = d.QuestLabel;
    labels.Bank = d.BankLabel;
    labels.Exam = d.ExamLabel;
    QSqlDatabase db = GetConnection();
    TMaintenanceReport report;
    report.Action = [this](const QString &text) {
        lblAction->setText(text);
        AuditLine(text);
        DialogService().ProcessEvents();
    };
    // One report serves several jobs, so its problems are emptied once moved to FLog; otherwise
    // the next call would log them again.
    auto takeProblems = [this, &report] {
        FLog << report.Problems;
        report.Problems.clear();
    };
    const bool haveBank = FCurrentBank && !FCurrentBank->FileName.isEmpty();
    if (cbRemoveLocks->isChecked() && haveBank) {
        // The destructor marks the job even when RemoveBankLocks throws, as it runs while the
        // exception passes up to Execute. The removals below are marked only when their function
        // returns true.
        struct TMark {
            TMaintainJobs &jobs;
            ~TMark() { jobs.Include(mjRemoveLocks); }
        } mark{FMaintainJobs};
        RunAction(QStringLiteral("Removing ") + labels.Question + QStringLiteral(" Locks"),
                  [&] { RemoveBankLocks(db, FCurrentBank->FileName); });
    }
    if (cbDeleteExaminations->isChecked())
        RunAction(QStringLiteral("Removing Deleted ") + labels.Exam + QLatin1Char('s'), [&] {
            if (RemoveDeletedExaminations(db, labels, report))
                FMaintainJobs.Include(mjRemoveDeletedExaminations);
        });
    if (cbDeleteQuestions->isChecked() && haveBank)
        RunAction(QStringLiteral("Removing Deleted ") + labels.Question + QLatin1Char('s'), [&] {
            if (RemoveDeletedQuestions(db, FCurrentBank->FileName, labels, report))
                FMaintainJobs.Include(mjRemoveDeletedQuestions);
            takeProblems();
        });
    if (cbDeleteBanks->isChecked())
        RunAction(QStringLiteral("Removing Deleted ") + labels.Bank + QLatin1Char('s'), [&] {
            if (RemoveDeletedBanks(db, labels, report))
                FMaintainJobs.Include(mjRemoveDeletedBanks);
            takeProblems();
        });
    TfrmMaintainDatabase::RunSelectedJobs();
}

// The tables are closed through a function held by the current bank, which may be unset; the test
// keeps an unset one from being called.
void TfrmMaintain::CloseDatabase()
{
    if (FCurrentBank && FCurrentBank->CloseQuestionTables)
        FCurrentBank->CloseQuestionTables();
}

// A ReopenDatabaseHook, if set, replaces the reconnect through dmTHADOData. Either way the
// question tables are opened last, as they need the database back first.
void TfrmMaintain::ReopenDatabase()
{
    if (ReopenDatabaseHook)
        ReopenDatabaseHook();
    else if (dmTHADOData && !Defaults->Connection.isEmpty()) {
        try {
            dmTHADOData->CloseDatabase();
            dmTHADOData->SetDatabase(Defaults->Connection, QString(), QString());
        } catch (const std::exception &e) {
            // Shown and not passed on, so that the tables are still tried and Restore goes on to
            // enable its options again.
            ShowErrorDialog(QString::fromUtf8(e.what()), &e, 0);
        }
    }
    if (FCurrentBank && FCurrentBank->OpenQuestionTables)
        FCurrentBank->OpenQuestionTables();
}

void TfrmMaintain::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Empties the record of finished jobs that RunSelectedJobs builds up, before the base handles
    // the double click.
    FMaintainJobs.Clear();
    TfrmMaintainDatabase::mouseDoubleClickEvent(event);
}
