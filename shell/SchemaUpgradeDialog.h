#pragma once
// The installation and upgrade dialog shown when the database needs its schema created or brought up to date.
#include "data/ProgramServices.h"
#include "data/SchemaUpgrade.h"
#include "shell/BaseDialogForm.h"
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class TfrmUpgrade : public TfrmBaseDialog, public IUpgradeProgress
{
    Q_OBJECT
public:
    explicit TfrmUpgrade(QWidget *owner = nullptr);

    const QString &ApplicationName() const { return fApplicationName; }
    void SetApplicationName(const QString &value) { fApplicationName = value; }
    const QString &DatabaseName() const { return fDatabaseName; }
    void SetDatabaseName(const QString &value) { fDatabaseName = value; }
    bool MajorUpgrade() const { return fMajorUpgrade; }
    void SetMajorUpgrade(bool value) { fMajorUpgrade = value; }
    const QString &MajorUpgradeText() const { return fMajorUpgradeText; }
    void SetMajorUpgradeText(const QString &value) { fMajorUpgradeText = value; }
    void SetUpgradeMode(bool value) { fUpgradeMode = value; }
    void SetProgressMax(int value);
    int Progress() const;
    QString Text() const;
    // Runs the steps; true when the database is up to date (the dialog then closes with OK).
    std::function<bool(TfrmUpgrade &sender)> OnStart;

    void SetProgress(int position) override;
    void SetText(const QString &text) override;

    QLabel *lbInfo;
    QLabel *lbImportant;
    QLabel *lbMajorUpgrade;
    QLabel *lbProgress;
    QProgressBar *pbProgress;
    QPushButton *btnStart;
    QPushButton *btnQuit;

public slots:
    void btnStartClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString fApplicationName;
    QString fDatabaseName;
    bool fMajorUpgrade = false;
    bool fUpgradeMode = false;
    QString fMajorUpgradeText;
};

// The dialog, the warnings, the error dialog and the administrator's log-on behind the schema upgrade.
class TUpgradeDialogs : public IUpgradeDialogs
{
public:
    bool RunUpgradeDialog(TUpgradeDatabase &upgrade, const TUpgradeDialogSetup &setup) override;
    void ShowUpgradeWarning(const QString &text) override;
    void ShowUpgradeError(const QString &message, const QString &details) override;
    bool LogOnForUpgrade(QSqlDatabase &db) override;
};
