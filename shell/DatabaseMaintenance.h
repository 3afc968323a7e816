#pragma once
// The database maintenance dialog: backup, restore, shrink and reindex for those allowed, and the
// administrator's purges of deleted objects. Each job is shown, audited and counted on the progress bar.
#include "data/Backup.h"
#include "data/Maintenance.h"
#include "shell/BaseDialogForm.h"

#include <QSqlDatabase>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTableWidget;
class TAudit;
class TUser;

// The list of earlier backups to restore from.
class TfrmSelectBackup : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectBackup(QWidget *owner = nullptr);

    const QString &CurrentDatabase() const { return fCurrentDatabase; }
    // The connection whose backups are offered while the box is ticked.
    void SetCurrentConnection(const QSqlDatabase &db);
    const QString &BackupFolder() const { return fFolder; }
    void SetBackupFolder(const QString &folder) { fFolder = folder; }
    // The file chosen, with its folder; empty when none.
    QString BackupName() const;
    // Lists the backups: of the current database only while the box is ticked.
    void Refresh();

    QCheckBox *cbOnlyCurrentDatabase = nullptr;
    QTableWidget *grdBackups = nullptr;
    QLineEdit *edSelectedBackup = nullptr;
    QWidget *btnOK = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString fCurrentDatabase;
    QSqlDatabase fConnection;
    QString fFolder;
    QList<TBackupInfo> fBackups;
};

class TfrmMaintainDatabase : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmMaintainDatabase(QWidget *owner = nullptr);
    ~TfrmMaintainDatabase() override;

    bool BackupCompression() const { return FBackupCompression; }
    void SetBackupCompression(bool value) { FBackupCompression = value; }
    bool BackupInit() const { return FBackupInit; }
    void SetBackupInit(bool value) { FBackupInit = value; }
    QSqlDatabase Connection() const { return GetConnection(); }
    const TUser *CurrentUser() const { return FCurrentUser; }
    void SetCurrentUser(const TUser *user) { FCurrentUser = user; }
    bool DatabaseRestored() const { return FDatabaseRestored; }
    const QStringList &Log() const { return FLog; }
    // Where backups are written and looked for (there is no server-side backup folder here).
    const QString &BackupFolder() const { return fBackupFolder; }
    void SetBackupFolder(const QString &folder) { fBackupFolder = folder; }

    virtual QSqlDatabase GetConnection() const;
    virtual int GetCheckedCount() const;
    virtual void ReopenDatabase() = 0;
    virtual void CloseDatabase() = 0;
    virtual void EnableOptions();
    virtual void RunSelectedJobs();

    // The OK button's work; returns whether the dialog may close.
    bool Execute();

    QLabel *lblSelect = nullptr;
    QWidget *pnlFunctions = nullptr;
    QCheckBox *chkBackup = nullptr, *chkRestore = nullptr, *chkReindex = nullptr;
    QWidget *pnlProgress = nullptr;
    QLabel *lblAction = nullptr;
    QProgressBar *proUnlock = nullptr;
    QWidget *fraButtons = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    // Shows, audits and counts one job.
    void RunAction(const QString &text, const std::function<void()> &job);
    void AuditLine(const QString &text);
    void SetOptionsEnabled(bool enabled);
    // The backup and restore steps; a failure keeps the dialog open.
    void Backup();
    void Restore();
    // Sessions of others on the database, for the warning before a restore.
    virtual int OtherSessionCount() const;

    std::unique_ptr<TAudit> FAudit;
    bool FBackupCompression = false;
    bool FBackupInit = false;
    const TUser *FCurrentUser = nullptr;
    bool FDatabaseRestored = false;
    QStringList FLog;
    QString FCurrentAction;
    int FPos = 0;
    bool fStayOpen = false;
    QString fBackupFolder;
};

// What the dialog needs of the bank open in the main window.
struct TMaintainBank {
    QString FileName;
    std::function<void()> CloseQuestionTables;
    std::function<void()> OpenQuestionTables;
};

class TfrmMaintain : public TfrmMaintainDatabase
{
    Q_OBJECT
public:
    explicit TfrmMaintain(QWidget *owner = nullptr);

    const TMaintainBank *CurrentBank() const { return FCurrentBank; }
    void SetCurrentBank(const TMaintainBank *bank) { FCurrentBank = bank; }
    const TMaintainJobs &Jobs() const { return FMaintainJobs; }

    // Reconnects along the normal path (so the schema check runs again); the main window supplies it. Without one
    // the data module reconnects from the settings' connection string.
    std::function<void()> ReopenDatabaseHook;

    QSqlDatabase GetConnection() const override;
    void ReopenDatabase() override;
    void CloseDatabase() override;
    void EnableOptions() override;
    void RunSelectedJobs() override;

    QCheckBox *cbDeleteQuestions = nullptr, *cbRemoveLocks = nullptr, *cbDeleteBanks = nullptr,
              *cbDeleteExaminations = nullptr;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    const TMaintainBank *FCurrentBank = nullptr;
    TMaintainJobs FMaintainJobs;
};
