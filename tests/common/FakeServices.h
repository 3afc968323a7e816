#pragma once
// The program services answered by a test's functions, installed while the object lives. A function left unset
// gives the answer of a program that has not installed that service.
#include "data/ProgramServices.h"
#include "data/SchemaUpgrade.h"

#include <functional>

class TFakeServices final : public IUpgradeDialogs,
                            public IConnectionPrompts,
                            public IReportViewer,
                            public IFieldRegistry,
                            public IFormSettingsStore
{
public:
    std::function<bool(TUpgradeDatabase &, const TUpgradeDialogSetup &)> UpgradeDialog;
    std::function<void(const QString &)> UpgradeWarning;
    std::function<void(const QString &, const QString &)> UpgradeError;
    std::function<bool(QSqlDatabase &)> UpgradeLogOn;
    std::function<bool(const QString &, const QString &, const QString &, QString &)> Password;
    std::function<void(const QString &)> SqlWarning;
    std::function<void(const QString &, const QStringList &)> Report;
    std::function<void(const TDefaults &)> RebuildFields;
    std::function<void(TDatabaseIniFile &)> LoadForms;
    std::function<void(TDatabaseIniFile &)> SaveForms;

    bool RunUpgradeDialog(TUpgradeDatabase &upgrade, const TUpgradeDialogSetup &setup) override
    {
        return UpgradeDialog ? UpgradeDialog(upgrade, setup) : upgrade.DoUpgrade(nullptr);
    }
    void ShowUpgradeWarning(const QString &text) override
    {
        if (UpgradeWarning)
            UpgradeWarning(text);
    }
    void ShowUpgradeError(const QString &message, const QString &details) override
    {
        if (UpgradeError)
            UpgradeError(message, details);
    }
    bool LogOnForUpgrade(QSqlDatabase &db) override { return UpgradeLogOn && UpgradeLogOn(db); }
    bool AskPassword(const QString &host, const QString &database, const QString &user, QString &password) override
    {
        return Password && Password(host, database, user, password);
    }
    void ShowSqlWarning(const QString &text) override
    {
        if (SqlWarning)
            SqlWarning(text);
    }
    void ShowLines(const QString &caption, const QStringList &lines) override
    {
        if (Report)
            Report(caption, lines);
    }
    void Rebuild(const TDefaults &settings) override
    {
        if (RebuildFields)
            RebuildFields(settings);
    }
    void Load(TDatabaseIniFile &ini) override
    {
        if (LoadForms)
            LoadForms(ini);
    }
    void Save(TDatabaseIniFile &ini) override
    {
        if (SaveForms)
            SaveForms(ini);
    }

private:
    TProgramServicesScope fScope{{this, this, this, this, this}};
};
