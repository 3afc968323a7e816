#include "data/SchemaScripts.h"
#include "data/DbTransaction.h"
#include "data/Passwords.h"
#include "data/SchemaTables.h"
#include "util/DateTime.h"
#include "util/Exceptions.h"
#include "util/VersionInfo.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

// Outside any namespace, as the resource initialiser requires; th_data is a static library, so its resources
// are registered only when something asks for them.
static void InitSchemaResources()
{
    Q_INIT_RESOURCE(schema);
}

namespace
{

QString &InitialPasswordSetting()
{
    // Chosen for the installation; the seeded account is expired, so this value never stays in use.
    static QString password = QStringLiteral("Tollhaven");
    return password;
}

QString StoredNow()
{
    return DateTimeToQDateTime(Now()).toString("yyyy-MM-dd HH:mm:ss.zzz");
}

QString ScriptResourcePath(TSqlBackend backend, const QString &name)
{
    return QStringLiteral(":/sql/%1/%2.sql").arg(SchemaScriptFolder(backend), name);
}

void Exec(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw EDatabaseError(q.lastError().text() + "\n" + sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text() + "\n" + sql);
}

// The first user of a new database. It is created expired, so whoever logs on first must choose a password.
void AddFirstAdministrator(QSqlDatabase &db)
{
    const QString now = StoredNow();
    Exec(db,
         "INSERT INTO \"admin\" (\"username\", \"password\", \"level\", \"description\", \"status\", \"changedby\", "
         "\"changeddate\", \"expirycycle\", \"expirydate\", \"edituser\", \"createbank\", \"viewbank\", "
         "\"modifybank\", \"deletebank\", \"createqn\", \"viewqn\", \"modifyqn\", \"deleteqn\", \"createexam\", "
         "\"viewexam\", \"modifyexam\", \"deleteexam\", \"master\", \"logincount\", \"configuration\") "
         "VALUES (?, ?, 4, ?, NULL, ?, ?, 30, ?, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, NULL)",
         {QStringLiteral("Administrator"), HashPassword(InitialAdministratorPassword()),
          QStringLiteral("Administrator"), QStringLiteral("Administrator"), now, now});
}

} // namespace

QString SchemaScriptFolder(TSqlBackend backend)
{
    return backend == TSqlBackend::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres");
}

int SchemaScriptNumber(const QString &name)
{
    const qsizetype zero = name.indexOf('0');
    if (zero < 0)
        return -1;
    bool ok = false;
    const int number = name.mid(zero).toInt(&ok);
    return ok ? number : -1;
}

QStringList ListSchemaScripts(TSqlBackend backend)
{
    InitSchemaResources();
    QStringList numbered;
    const QDir dir(":/sql/" + SchemaScriptFolder(backend));
    for (const QString &file : dir.entryList({"*.sql"}, QDir::Files)) {
        const QString name = file.chopped(4);
        if (SchemaScriptNumber(name) >= 0)
            numbered << name;
    }
    std::sort(numbered.begin(), numbered.end(),
              [](const QString &a, const QString &b) { return SchemaScriptNumber(a) < SchemaScriptNumber(b); });
    numbered.prepend("CreateTables");
    return numbered;
}

QString LoadSchemaScript(TSqlBackend backend, const QString &name)
{
    // The final schema is written from the tables' description; only the numbered steps are stored texts.
    if (name.compare("CreateTables", Qt::CaseInsensitive) == 0)
        return CreateTablesScript(backend);
    InitSchemaResources();
    QFile file(ScriptResourcePath(backend, name));
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("The schema script \"%1\" is missing.").arg(name));
    return QString::fromUtf8(file.readAll());
}

QStringList SplitSchemaScript(const QSqlDatabase &db, const QString &text)
{
    return TSqlDialect::ForDatabase(db).SplitStatements(text);
}

// The product name of the program's version information; other products of the maker register their own.
QString SchemaProductCode()
{
    return TOvVersionInfo().ProductName();
}

QString SchemaInstalledText()
{
    const TOvVersionInfo info;
    return info.ProductName() + " (" + info.FileVersion() + ")";
}

QString InitialAdministratorPassword()
{
    return InitialPasswordSetting();
}
bool HasSchemaVersion(const QSqlDatabase &db, const QString &module, int version)
{
    QSqlQuery q(db);
    q.prepare("SELECT 1 FROM \"version\" WHERE \"module\" = ? AND \"version\" = ?");
    q.addBindValue(module);
    q.addBindValue(version);
    return q.exec() && q.next();
}

bool RecordSchemaVersion(QSqlDatabase &db, const QString &module, int version)
{
    if (HasSchemaVersion(db, module, version))
        return false;
    QSqlQuery q(db);
    q.prepare("INSERT INTO \"version\" (\"date\", \"module\", \"version\", \"installed\") VALUES (?, ?, ?, ?)");
    q.addBindValue(StoredNow());
    q.addBindValue(module);
    q.addBindValue(version);
    q.addBindValue(version >= 22 ? QVariant(SchemaInstalledText()) : QVariant(QMetaType(QMetaType::QString)));
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    return q.numRowsAffected() == 1;
}

namespace
{
// A step that adds a column the final schema of CreateTables already has is skipped: SQLite's ALTER TABLE ...
// ADD COLUMN knows no IF NOT EXISTS, and PostgreSQL's would tell the terminal that it skipped.
bool AddsAColumnThatIsThere(const QSqlDatabase &db, const QString &statement)
{
    static const QRegularExpression addColumn(
        QStringLiteral(R"re(^(?:\s*--[^\n]*\n)*\s*ALTER\s+TABLE\s+"?(\w+)"?\s+ADD\s+COLUMN\s+"?(\w+)"?)re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = addColumn.match(statement);
    if (!m.hasMatch())
        return false;
    const QSqlRecord columns = db.record(m.captured(1).toLower());
    for (int i = 0; i < columns.count(); ++i)
        if (columns.fieldName(i).compare(m.captured(2), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Likewise a step that drops a column a database made after it never had.
bool DropsAColumnThatIsNotThere(const QSqlDatabase &db, const QString &statement)
{
    static const QRegularExpression dropColumn(
        QStringLiteral(R"re(^(?:\s*--[^\n]*\n)*\s*ALTER\s+TABLE\s+"?(\w+)"?\s+DROP\s+COLUMN\s+"?(\w+)"?)re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = dropColumn.match(statement);
    return m.hasMatch() && db.record(m.captured(1).toLower()).indexOf(m.captured(2).toLower()) < 0;
}
} // namespace

bool RunSchemaScript(QSqlDatabase &db, const QString &name, int version)
{
    const TSqlDialect &dialect = TSqlDialect::ForDatabase(db);
    const QStringList statements = SplitSchemaScript(db, LoadSchemaScript(dialect.Backend(), name));
    const bool createTables = name.compare("CreateTables", Qt::CaseInsensitive) == 0;

    TTransaction transaction(db);
    const bool newUserTable = createTables && !dialect.ListTables(db).contains("admin");
    for (const QString &statement : statements) {
        if (AddsAColumnThatIsThere(db, statement) || DropsAColumnThatIsNotThere(db, statement))
            continue;
        QSqlQuery q(db);
        if (!q.exec(statement))
            throw EDatabaseError(QStringLiteral("Error running the schema script \"%1\": %2\nStatement: %3")
                                     .arg(name, q.lastError().text(), statement));
    }
    if (newUserTable)
        AddFirstAdministrator(db);
    const bool recorded = RecordSchemaVersion(db, "DB", version);
    transaction.Commit();
    return recorded;
}

void InstallFreshSchema(QSqlDatabase &db)
{
    const TSqlBackend backend = TSqlDialect::ForDatabase(db).Backend();
    RunSchemaScript(db, "CreateTables", CreateTablesVersion);
    {
        TTransaction transaction(db);
        RecordSchemaVersion(db, SchemaProductCode(), 1);
        // A new database holds none of the older per-bank, per-exam and per-manifest tables to copy.
        for (int step = 4; step <= 6; ++step)
            RecordSchemaVersion(db, "DB", step);
        transaction.Commit();
    }
    for (const QString &name : ListSchemaScripts(backend)) {
        const int number = SchemaScriptNumber(name);
        if (number > 0 && !HasSchemaVersion(db, "DB", number))
            RunSchemaScript(db, name, number);
    }
}
