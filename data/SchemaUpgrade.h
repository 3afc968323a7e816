#pragma once
// The check made on every connection: may this program use the database, and is its schema up to date? A new
// database gets the whole schema; an older one gets each numbered script it has not recorded, each in its own
// transaction; tables of the older per-bank, per-exam and per-manifest layout are copied into the shared ones.
// Every step applied is recorded in table version.
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

enum TUpgradeFlag { ufQuiet = 1, ufPostConversion = 2 };
using TUpgradeFlags = int;

// What the upgrade reports while it runs (the dialog's progress bar and caption).
class IUpgradeProgress
{
public:
    virtual ~IUpgradeProgress() = default;
    virtual void SetProgress(int position) = 0;
    virtual void SetText(const QString &text) = 0;
};

// What the installation and upgrade dialog is set up with.
struct TUpgradeDialogSetup {
    QString ApplicationName;
    QString DatabaseName;
    bool UpgradeMode = false;
    bool MajorUpgrade = false;
    QString MajorUpgradeText;
};

class TUpgradeDatabase
{
public:
    TUpgradeDatabase(const QSqlDatabase &connection, TUpgradeFlags flags, const QString &productCode,
                     const QString &majorUpgradeText);

    TUpgradeFlags Flags() const { return fFlags; }
    void SetFlags(TUpgradeFlags flags) { fFlags = flags; }
    const QString &MajorUpgradeText() const { return fMajorUpgradeText; }
    // The stored code, or the program's product name when none was given.
    QString ProductCode() const;
    QSqlDatabase &Connection() { return fConnection; }
    // The bank file names of the copy steps; the flag marks a bank found only as older tables.
    const QList<QPair<QString, bool>> &Banks() const { return fBanks; }

    bool IsConnected() const;
    bool IsNewDatabase() const;
    bool VersionTableExists() const;
    bool HasVersion(const QString &module, int version) const;
    bool HasUpgradeMarker() const;
    void ClearUpgradeMarker();
    bool RecordVersion(const QString &module, int version);
    bool DeleteVersion(const QString &module, int version);
    // The numbered scripts the program carries, with their numbers, in ascending order.
    QList<QPair<QString, int>> ListUpgradeScripts() const;
    bool RemoveAppliedVersions(const QString &module, QList<int> &versions) const;
    bool NeedsUpgrade() const;
    bool GetOtherProducts(int version, QStringList &list) const;
    bool LogOnAsAdministrator();
    bool RunUpgradeScript(const QString &scriptName, int version);

    bool CheckDatabaseSelectable();
    bool CheckPermissions();
    bool CheckOtherProducts();
    bool CheckDatabaseVersion();
    bool RunChecks();
    // The interactive path: the checks, then the dialog when anything is to be done. True when the database
    // may be used.
    bool RunUpgrade();
    // Applies every missing step. True when the database is up to date afterwards (the dialog then closes with
    // OK); false when a check failed or no administrator logged on, and nothing was done. Errors of a step roll
    // that step back and are raised.
    bool DoUpgrade(IUpgradeProgress *progress);

    // The copies of the older layout, each in its own transaction with its version row.
    void LoadBankList();
    void CopyBanks(int progressStart, int progressEnd);
    void CopyExams(int progressStart, int progressEnd);
    void CopyManifests(int progressStart, int progressEnd);

private:
    void Warn(const QString &text) const;
    void Progress(int position);
    void Text(const QString &text);
    void AddDeletedBank(const QString &bank);
    bool HasBank(const QString &bank) const;
    void CopyOldTable(const QString &bank, const QString &oldTable, const QString &suffix);
    void CopyNumbered(const QString &kind, int progressStart, int progressEnd);

    QList<QPair<QString, bool>> fBanks;
    QSqlDatabase fConnection;
    TUpgradeFlags fFlags;
    QString fMajorUpgradeText;
    QString fProductCode;
    IUpgradeProgress *fProgress = nullptr;
    int fPosition = 0;
    QString fCurrentText;
};

// Returns whether the database may be used and sets newDatabase when it had no schema.
bool CheckAndUpgradeDatabase(QSqlDatabase &db, TUpgradeFlags flags, const QString &majorUpgradeText,
                             const QString &productCode, bool &newDatabase);

// The windows around an upgrade are the program's IUpgradeDialogs (data/ProgramServices.h).
