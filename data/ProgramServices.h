#pragma once
// What the lower layers ask of the program around them, in a few interfaces that these layers own and the
// program implements: the windows of a schema upgrade, the prompts about a connection, a viewer for reports, the
// registry of selectable question fields and the store of remembered window bounds. The program installs its
// implementations in one place at start and removes them there at the end, in the reverse order. While one is
// not installed, a request gets the answer a program without windows gives: noted at each method.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TDatabaseIniFile;
class TDefaults;
class TUpgradeDatabase;
struct TUpgradeDialogSetup;

class IUpgradeDialogs
{
public:
    virtual ~IUpgradeDialogs() = default;
    // The installation or upgrade dialog, whose Start runs the upgrade; true when it closed with OK. Without it
    // the upgrade runs as if Start had been pressed.
    virtual bool RunUpgradeDialog(TUpgradeDatabase &upgrade, const TUpgradeDialogSetup &setup) = 0;
    // A warning of the checks before an upgrade. Without it, none is shown.
    virtual void ShowUpgradeWarning(const QString &text) = 0;
    // A failed shrink-and-reindex (message, details). Without it, none is shown.
    virtual void ShowUpgradeError(const QString &message, const QString &details) = 0;
    // The log-on that must name an administrator before an existing database is changed; true when one logged
    // on. Without it, the change is refused.
    virtual bool LogOnForUpgrade(QSqlDatabase &db) = 0;
};

class IConnectionPrompts
{
public:
    virtual ~IConnectionPrompts() = default;
    // A PostgreSQL password the server wants and the .pgpass file did not give; false when cancelled. Without
    // it, the connection is refused.
    virtual bool AskPassword(const QString &host, const QString &database, const QString &user, QString &password) = 0;
    // The warning of a permission check that the work goes on after. Without it, none is shown.
    virtual void ShowSqlWarning(const QString &text) = 0;
};

class IReportViewer
{
public:
    virtual ~IReportViewer() = default;
    // Shows the lines of a report under a caption. Without it, nothing is shown.
    virtual void ShowLines(const QString &caption, const QStringList &lines) = 0;
};

class IFieldRegistry
{
public:
    virtual ~IFieldRegistry() = default;
    // The settings just loaded a bank's labels: the selectable question fields take their captions from them.
    // Without it, the registry keeps the captions it was built with.
    virtual void Rebuild(const TDefaults &settings) = 0;
};

class IFormSettingsStore
{
public:
    virtual ~IFormSettingsStore() = default;
    // The remembered window bounds (sections "Forms" and "Forms_<key>") of the user scope. Without it, none are
    // kept.
    virtual void Load(TDatabaseIniFile &ini) = 0;
    virtual void Save(TDatabaseIniFile &ini) = 0;
};

struct TProgramServices {
    IUpgradeDialogs *UpgradeDialogs = nullptr;
    IConnectionPrompts *ConnectionPrompts = nullptr;
    IReportViewer *ReportViewer = nullptr;
    IFieldRegistry *FieldRegistry = nullptr;
    IFormSettingsStore *FormSettings = nullptr;
};

// The services installed now; a pointer is null while that service is not installed.
const TProgramServices &ProgramServices();

// Installs services for as long as it lives and puts back the ones it replaced when it goes, so scopes that
// nest come off in the reverse order. The services must outlive the scope.
class TProgramServicesScope
{
public:
    explicit TProgramServicesScope(const TProgramServices &services);
    ~TProgramServicesScope();
    TProgramServicesScope(const TProgramServicesScope &) = delete;
    TProgramServicesScope &operator=(const TProgramServicesScope &) = delete;

private:
    TProgramServices fPrevious;
};
