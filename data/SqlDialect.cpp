/*
 * Supplies the SQL text, catalog queries and connection settings that differ between SQLite and
 * PostgreSQL, and rewrites or cuts up SQL text shared by both. A caller gets one of two stateless
 * dialect objects by backend or by driver name, and asks it for SQL fragments or has it query an
 * open connection. Those queries go through one helper that prepares, binds, counts and executes,
 * and turns a failure into EDatabaseError. Connection options must be set before the connection
 * opens and the session statements run after it. The statement counters and the profile pointer
 * are kept per thread.
 */
#include "data/SqlDialect.h"
#include "data/ServerWatch.h"
#include "data/UdlFile.h"
#include "util/Exceptions.h"
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>
#include <QVariant>
#include <algorithm>
#include <pwd.h>
#include <unistd.h>

namespace
{

// Tells where a word starts and ends for SplitStatements, so that GO, BEGIN or END inside a longer
// name such as END_DATE is not taken for the keyword.
bool IsIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == '_';
}

QString OsUserName()
{
    // getpwuid returns storage that a later call may overwrite, so the name is copied into a
    // QString at once. An account without a password entry falls back to the environment variable.
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// The database permissions the program asks for, by the server product's names.
bool IsKnownPermission(const QString &name)
{
    // The comparison is case-sensitive, so callers pass the name trimmed and in upper case.
    static const QStringList known{
        "CREATE TABLE", "CREATE VIEW", "CREATE PROCEDURE", "CREATE FUNCTION", "CREATE RULE", "CREATE DEFAULT",
        "ALTER",        "REFERENCES",  "SELECT",           "INSERT",          "UPDATE",      "DELETE",
        "EXECUTE",      "CONNECT",     "BACKUP DATABASE",  "BACKUP LOG"};
    return known.contains(name);
}

// Reads the query to its end and lower-cases each value, so names from either catalog can be
// compared with plain lower-case text such as "login". A result without rows gives an empty list.
QStringList Column0(QSqlQuery &q)
{
    QStringList out;
    while (q.next())
        out << q.value(0).toString().toLower();
    return out;
}

// Each thread counts for itself, so the counters need no locking, and a profile set on one thread
// does not see statements run on another.
thread_local long long gCompiled = 0;
thread_local long long gExecuted = 0;
thread_local std::map<QString, long long> *gProfile = nullptr;

// Binds the values by position to the ? marks in list order. The returned query stands before its
// first row, so callers must call next() before reading a value.
QSqlQuery Run(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    // Counted before prepare, so a statement the database refuses to compile is counted too.
    NoteCompiledStatement();
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw EDatabaseError(q.lastError().text());
    for (const QVariant &v : values)
        q.addBindValue(v);
    // Counted only once prepare has succeeded but before exec, so a statement that fails while
    // running still appears in the count and the profile.
    NoteExecutedStatement(sql);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    return q;
}

class TSqliteDialect final : public TSqlDialect
{
public:
    TSqlBackend Backend() const override { return TSqlBackend::SQLite; }
    QString DriverName() const override { return QStringLiteral("QSQLITE"); }

    QString ColumnType(TSqlColumnType type, int) const override
    {
        switch (type) {
        case TSqlColumnType::Int:
        case TSqlColumnType::SmallInt:
        case TSqlColumnType::BigInt:
        case TSqlColumnType::Bit:
            return "INTEGER";
        case TSqlColumnType::Float:
            return "REAL";
        case TSqlColumnType::Text:
            // NOCASE makes comparisons and sorting ignore case for the ASCII letters, the nearest
            // match here to citext on the server.
            return "TEXT COLLATE NOCASE";
        case TSqlColumnType::Blob:
            return "BLOB";
        case TSqlColumnType::DateTime:
        case TSqlColumnType::UtcDateTime:
            // SQLite has no date type. Text in the year-first form of NowExpression sorts in time
            // order.
            return "TEXT";
        case TSqlColumnType::Identity:
            // The type already declares the primary key, so a table definition using it must not
            // declare another one.
            return "INTEGER PRIMARY KEY AUTOINCREMENT";
        }
        return {};
    }
    // %f gives seconds with three decimals, as in 2024-03-05 14:07:09.123. This is local time,
    // unlike LeaseNow, which is UTC, so the two must not be compared with each other.
    QString NowExpression() const override { return "strftime('%Y-%m-%d %H:%M:%f','now','localtime')"; }

    QStringList ListTables(const QSqlDatabase &db) const override
    {
        // The underscore is a wildcard in LIKE, so it is escaped to hide just the names that begin
        // with "sqlite_", which SQLite keeps for itself.
        QSqlQuery q = Run(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                              "ESCAPE '\\' ORDER BY lower(name)");
        return Column0(q);
    }
    QStringList ListColumns(const QSqlDatabase &db, const QString &table) const override
    {
        QSqlQuery q = Run(db, "SELECT name FROM pragma_table_info(?) ORDER BY cid", {table});
        return Column0(q);
    }
    QStringList PrimaryKeyColumns(const QSqlDatabase &db, const QString &table) const override
    {
        // pk is 0 for a column outside the key and otherwise its place in the key counted from 1,
        // so a key declared as (b, a) comes back as b, a whatever the table order.
        QSqlQuery q = Run(db, "SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk", {table});
        return Column0(q);
    }

    bool GetDatabaseInfo(const QSqlDatabase &db, TSQLDatabaseInfo &info) const override
    {
        QSqlQuery q = Run(db, "SELECT sqlite_version()");
        if (!q.next())
            return false;
        // Strips the folder and the last suffix only: /data/bank.v2.db gives "bank.v2". Server and
        // host are both this machine, because the database runs inside the program.
        info.Database = QFileInfo(db.databaseName()).completeBaseName();
        info.Server = QSysInfo::machineHostName();
        info.User = OsUserName();
        info.Host = QSysInfo::machineHostName();
        info.Version = q.value(0).toString();
        return true;
    }

    // The embedded database has no logins: whoever may write the file (and its folder, for the journal) may do
    // everything; otherwise only read.
    bool Writable(const QSqlDatabase &db) const
    {
        const QString file = db.databaseName();
        const QString folder = QFileInfo(file).absolutePath();
        return access(QFile::encodeName(file).constData(), W_OK) == 0 &&
               access(QFile::encodeName(folder).constData(), W_OK) == 0;
    }
    // Matches each name trimmed and in upper case but returns it as it was asked for. With a
    // read-only file, " select " and "INSERT" give back just " select ". Unknown names are never
    // held, even when the file is writable.
    QStringList HeldPermissions(const QSqlDatabase &db, const QStringList &wanted) const override
    {
        const bool writable = Writable(db);
        QStringList held;
        for (const QString &p : wanted) {
            const QString name = p.trimmed().toUpper();
            if (IsKnownPermission(name) &&
                (writable || name == "SELECT" || name == "CONNECT" || name == "BACKUP DATABASE"))
                held << p;
        }
        return held;
    }
    // The role name is ignored, as there are no roles here: write access to the file and folder
    // counts as membership of any role.
    bool IsRoleMember(const QSqlDatabase &db, const QString &) const override { return Writable(db); }

    QStringList ConnectedUsers(const QSqlDatabase &db) const override
    {
        // No server keeps sessions here; the log-on stamps of table login are what is known.
        if (!ListTables(db).contains("login"))
            return {};
        QSqlQuery q = Run(db, "SELECT \"username\", \"computername\", \"windowsname\" FROM \"login\" WHERE "
                              "\"logout\" IS NULL AND \"username\" IS NOT NULL");
        // The stamp of this system account on this computer is the asking session itself, not someone else.
        const QString host = QSysInfo::machineHostName().left(15);
        // Both names the account may have been stamped with are kept, since OsUserName prefers the
        // password entry and the environment variable can differ from it.
        const QStringList self{OsUserName(), qEnvironmentVariable("USER")};
        QStringList out;
        while (q.next()) {
            const QString computer = q.value(1).toString().trimmed();
            // A row is skipped only when computer and account both match. The same account on
            // another computer, or another account on this one, is still listed. The computer name
            // is compared without case and the account name exactly.
            if (computer.compare(host, Qt::CaseInsensitive) == 0 && self.contains(q.value(2).toString().trimmed()))
                continue;
            out << q.value(0).toString().trimmed() + " on " + computer;
        }
        return out;
    }

    // IMMEDIATE takes the write lock at the start, so two writers cannot both read the same
    // highest number and then write. That is why the two lock statements below are empty.
    QString BeginWriteSql() const override { return "BEGIN IMMEDIATE"; }
    QString NextIdLockSql() const override { return {}; }
    QString SharedScopeLockSql() const override { return {}; }
    // Either the native code or the message text is enough, so the answer does not hang on how the
    // driver reports the code.
    bool IsUniqueViolation(const QSqlError &error) const override
    {
        const QString code = error.nativeErrorCode();
        return code == "2067" || code == "1555" || error.databaseText().contains("UNIQUE constraint failed");
    }
    QStringList ShrinkAndReindexStatements(const QSqlDatabase &) const override
    {
        return {"VACUUM", "REINDEX", "ANALYZE"};
    }
    // This replaces any options set earlier on the connection. A statement that meets another
    // writer's lock then waits up to 10000 ms, or 10 seconds, before it fails as busy.
    void PrepareConnection(QSqlDatabase &db) const override { db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000"); }
    void ConfigureOpenConnection(QSqlDatabase &db) const override
    {
        Run(db, "PRAGMA foreign_keys = ON");
        // A list of a few hundred questions reads index and table pages all over a bank of thousands; the default
        // 2 MB cache lets them go between one fill and the next, so each fill read them from the file again. The
        // cache only grows as pages are read.
        Run(db, "PRAGMA cache_size = -32768");
    }
    // With "=", a NULL on either side gives NULL and the row would not be found. IS makes NULL
    // match NULL and compares other values as usual.
    QString NullSafeEquals(const QString &column, const QString &ph) const override { return column + " IS " + ph; }
    QString KeepRowsClause() const override { return {}; }
    QString LeaseNow() const override { return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now')"); }
    QString LeaseRunOut(const QString &renewed, const QString &leaseSeconds) const override
    {
        // julianday counts days, so seconds are divided by 86400. The decimal point matters: 90 /
        // 86400 in whole numbers is 0, while 90 / 86400.0 is about 0.00104 days. A lease of 90
        // seconds renewed at 12:00:00 has run out once 12:01:30 is past. Both sides are UTC, as
        // LeaseNow writes it.
        return QStringLiteral("(julianday(%1) + %2 / 86400.0 < julianday('now'))").arg(renewed, leaseSeconds);
    }
};

class TPostgresDialect final : public TSqlDialect
{
public:
    TSqlBackend Backend() const override { return TSqlBackend::PostgreSQL; }
    QString DriverName() const override { return QStringLiteral("QPSQL"); }

    QString ColumnType(TSqlColumnType type, int) const override
    {
        switch (type) {
        case TSqlColumnType::Int:
            return "integer";
        case TSqlColumnType::BigInt:
            return "bigint";
        case TSqlColumnType::SmallInt:
        case TSqlColumnType::Bit:
            return "smallint";
        case TSqlColumnType::Float:
            return "double precision";
        case TSqlColumnType::Text:
            // citext compares without regard to case but comes from an extension, so tables cannot
            // be created until that exists in the database. ServerRights and
            // MissingPermissionsText allow for this.
            return "citext";
        case TSqlColumnType::Blob:
            return "bytea";
        case TSqlColumnType::DateTime:
            return "timestamp(3)";
        case TSqlColumnType::UtcDateTime:
            return "timestamptz";
        case TSqlColumnType::Identity:
            return "integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
        }
        return {};
    }
    // The server fixes this value when the transaction starts, so all rows written in one
    // transaction get the same time. It is in the session's time zone, rounded to milliseconds.
    QString NowExpression() const override { return "LOCALTIMESTAMP(3)"; }

    QStringList ListTables(const QSqlDatabase &db) const override
    {
        QSqlQuery q = Run(db, "SELECT table_name FROM information_schema.tables WHERE table_schema = "
                              "current_schema() AND table_type = 'BASE TABLE' ORDER BY lower(table_name)");
        return Column0(q);
    }
    // Read from the catalog with the rules of information_schema (its kinds of table and its rights), whose views
    // cost a fresh session several milliseconds to plan: every log-on asks this of each table it opens.
    QStringList ListColumns(const QSqlDatabase &db, const QString &table) const override
    {
        // Numbers below 1 are system columns, and a dropped column keeps its catalog row, so both
        // are filtered out. The table name is lower-cased because QuoteIdentifier creates and
        // addresses tables that way.
        QSqlQuery q =
            Run(db,
                "SELECT a.attname FROM pg_catalog.pg_class r "
                "JOIN pg_catalog.pg_attribute a ON a.attrelid = r.oid AND a.attnum > 0 AND NOT a.attisdropped "
                "WHERE r.relnamespace = (SELECT n.oid FROM pg_catalog.pg_namespace n "
                "WHERE n.nspname = current_schema()) AND r.relname = ? AND r.relkind IN ('r', 'v', 'f', 'p') "
                "AND (pg_has_role(r.relowner, 'USAGE') "
                "OR has_column_privilege(r.oid, a.attnum, 'SELECT, INSERT, UPDATE, REFERENCES')) "
                "ORDER BY a.attnum",
                {table.toLower()});
        return Column0(q);
    }
    QStringList PrimaryKeyColumns(const QSqlDatabase &db, const QString &table) const override
    {
        // conkey lists the key's column numbers in key order. WITH ORDINALITY keeps each one's
        // place, so a key (b, a) is returned as b, a even where a comes first in the table.
        QSqlQuery q = Run(db,
                          "SELECT a.attname FROM pg_catalog.pg_class r "
                          "JOIN pg_catalog.pg_constraint k ON k.conrelid = r.oid AND k.contype = 'p' "
                          "CROSS JOIN LATERAL unnest(k.conkey) WITH ORDINALITY AS u (attnum, place) "
                          "JOIN pg_catalog.pg_attribute a ON a.attrelid = r.oid AND a.attnum = u.attnum "
                          "WHERE r.relnamespace = (SELECT n.oid FROM pg_catalog.pg_namespace n "
                          "WHERE n.nspname = current_schema()) AND r.relname = ? AND r.relkind IN ('r', 'p') "
                          "AND (pg_has_role(r.relowner, 'USAGE') "
                          "OR has_table_privilege(r.oid, 'INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER') "
                          "OR has_any_column_privilege(r.oid, 'INSERT, UPDATE, REFERENCES')) "
                          "AND (pg_has_role(r.relowner, 'USAGE') "
                          "OR has_column_privilege(r.oid, a.attnum, 'SELECT, INSERT, UPDATE, REFERENCES')) "
                          "ORDER BY u.place",
                          {table.toLower()});
        return Column0(q);
    }

    bool GetDatabaseInfo(const QSqlDatabase &db, TSQLDatabaseInfo &info) const override
    {
        QSqlQuery q = Run(db, "SELECT current_database(), session_user, current_setting('server_version')");
        if (!q.next())
            return false;
        info.Database = q.value(0).toString();
        info.User = q.value(1).toString();
        info.Version = q.value(2).toString();
        // An empty host name means the client library picks the local server, so that is shown as
        // localhost. Host is the machine the program runs on, which may be a different one.
        info.Server = db.hostName().isEmpty() ? QStringLiteral("localhost") : db.hostName();
        info.Host = QSysInfo::machineHostName();
        return true;
    }

    // The server's own rights that one asked-for permission stands for, each as what a GRANT names ("CREATE ON
    // SCHEMA public"), with whether this login holds it. The server has no CREATE RULE or BACKUP DATABASE: the
    // check asks the server about what it really has, and names that.
    struct TServerRights {
        // The names are stored already quoted by the server, so they can go straight into a GRANT.
        // Held is keyed by the exact text the functions below build, so Schema and Database must
        // be filled in before any key is made.
        QString Schema, Database, Role;
        QMap<QString, bool> Held;
        QString CreateOnSchema() const { return "CREATE ON SCHEMA " + Schema; }
        QString CreateOnDatabase() const { return "CREATE ON DATABASE " + Database; }
        QString OnTables(const QString &right) const { return right + " ON ALL TABLES IN SCHEMA " + Schema; }
        QString OnFunctions() const { return "EXECUTE ON ALL FUNCTIONS IN SCHEMA " + Schema; }
    };
    static TServerRights ServerRights(const QSqlDatabase &db)
    {
        TServerRights r;
        QSqlQuery q = Run(db, "SELECT quote_ident(current_schema()), quote_ident(current_database()), "
                              "quote_ident(current_user), has_schema_privilege(current_schema(), 'CREATE'), "
                              "has_database_privilege(current_database(), 'CREATE') OR "
                              "EXISTS (SELECT 1 FROM pg_extension WHERE extname = 'citext'), "
                              "has_database_privilege(current_database(), 'CONNECT'), "
                              "NOT EXISTS (SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                              "WHERE n.nspname = current_schema() "
                              "AND NOT has_function_privilege(p.oid, 'EXECUTE'))");
        // Without a row, Held stays empty. Lookups then give false, so no permission is reported
        // as held.
        if (!q.next())
            return r;
        r.Schema = q.value(0).toString();
        r.Database = q.value(1).toString();
        r.Role = q.value(2).toString();
        r.Held[r.CreateOnSchema()] = q.value(3).toBool();
        // The text columns' type: the extension is there, or this login may make it (it is a trusted one).
        r.Held[r.CreateOnDatabase()] = q.value(4).toBool();
        r.Held["CONNECT ON DATABASE " + r.Database] = q.value(5).toBool();
        r.Held[r.OnFunctions()] = q.value(6).toBool();
        // A table right holds when it holds on every existing table (a new database has none). The catalogue, not
        // information_schema: that lists only the tables the login already has some right on.
        for (const char *right : {"SELECT", "INSERT", "UPDATE", "DELETE", "REFERENCES"}) {
            // Counts the tables that lack the right, so zero means it holds everywhere. One table
            // without INSERT is enough to make INSERT not held.
            QSqlQuery t = Run(db,
                              "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                              "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p') "
                              "AND NOT has_table_privilege(c.oid, ?)",
                              {QString::fromLatin1(right)});
            r.Held[r.OnTables(right)] = t.next() && t.value(0).toInt() == 0;
        }
        return r;
    }
    // Turns one asked-for permission into the server rights it needs, all of which must be held.
    // An empty list means the name is unknown, and callers must test for that.
    static QStringList RightsFor(const TServerRights &r, const QString &permission)
    {
        const QString name = permission.trimmed().toUpper();
        if (!IsKnownPermission(name))
            return {};
        // Must come before the general "CREATE " test below. A table also needs the database
        // right, because its text columns depend on the citext extension.
        if (name == "CREATE TABLE")
            return {r.CreateOnSchema(), r.CreateOnDatabase()};
        if (name.startsWith("CREATE ") || name == "ALTER")
            return {r.CreateOnSchema()};
        // A backup needs to read the rows, so SELECT on all tables stands for it.
        if (name == "BACKUP DATABASE" || name == "BACKUP LOG")
            return {r.OnTables("SELECT")};
        if (name == "EXECUTE")
            return {r.OnFunctions()};
        if (name == "CONNECT")
            return {"CONNECT ON DATABASE " + r.Database};
        // Left over here are SELECT, INSERT, UPDATE, DELETE and REFERENCES, the same five that
        // ServerRights checks. A name newly added to the known list would end up here and read as
        // not held unless that loop covers it too.
        return {r.OnTables(name)};
    }
    QStringList HeldPermissions(const QSqlDatabase &db, const QStringList &wanted) const override
    {
        const TServerRights rights = ServerRights(db);
        QStringList held;
        for (const QString &p : wanted) {
            const QStringList needs = RightsFor(rights, p);
            // all_of is true for an empty list, so without the isEmpty test an unknown permission
            // would count as held.
            if (!needs.isEmpty() &&
                std::all_of(needs.begin(), needs.end(), [&](const QString &n) { return rights.Held.value(n); }))
                held << p;
        }
        return held;
    }
    // Asks the server for the rights afresh, collects the missing ones once each, and builds one
    // GRANT for each entry. Names the server has no counterpart for are listed as asked but get no
    // GRANT.
    QString MissingPermissionsText(const QSqlDatabase &db, const QStringList &missing) const override
    {
        const TServerRights rights = ServerRights(db);
        QStringList names;
        QStringList unknown;
        for (const QString &p : missing) {
            const QStringList needs = RightsFor(rights, p);
            if (needs.isEmpty())
                unknown << p.trimmed();
            // Several permissions can need the same right: CREATE VIEW and CREATE RULE both need
            // CREATE ON SCHEMA, which is then named once. A right that is held is left out even if
            // its permission was passed as missing.
            for (const QString &n : needs)
                if (!rights.Held.value(n) && !names.contains(n))
                    names << n;
        }
        // The table rights go together, as one GRANT gives them.
        const QString onTables = rights.OnTables(QString()).trimmed();
        // With an empty right, the shared ending is "ON ALL TABLES IN SCHEMA public". Missing
        // INSERT and UPDATE are cut down to those two words and joined again as "INSERT, UPDATE ON
        // ALL TABLES IN SCHEMA public".
        QStringList tableRights;
        for (const QString &n : std::as_const(names))
            if (n.endsWith(onTables))
                tableRights << n.chopped(onTables.size()).trimmed();
        names.removeIf([&](const QString &n) { return n.endsWith(onTables); });
        if (!tableRights.isEmpty())
            names << tableRights.join(", ") + " " + onTables;
        QString text = (names + unknown).join(", ");
        // With nothing to grant, the text is just the unknown names, or empty if there are none.
        if (names.isEmpty())
            return text;
        QStringList statements;
        for (const QString &n : names)
            statements << "GRANT " + n + " TO " + rights.Role + ";";
        text += ". A superuser (or the owner of what is named) can grant them in database " + rights.Database + ": " +
                statements.join(" ");
        if (names.contains(rights.CreateOnDatabase()))
            text += " In place of CREATE ON DATABASE, a superuser may make the extension the text columns need: "
                    "CREATE EXTENSION citext;";
        return text;
    }
    bool IsRoleMember(const QSqlDatabase &db, const QString &role) const override
    {
        // A superuser passes for any role name, including one that does not exist on this server.
        QSqlQuery su = Run(db, "SELECT rolsuper FROM pg_roles WHERE rolname = session_user");
        if (su.next() && su.value(0).toBool())
            return true;
        // db_owner is not a role PostgreSQL defines, so it is read as membership of the role that
        // owns the current database.
        if (role.compare("db_owner", Qt::CaseInsensitive) == 0) {
            QSqlQuery q = Run(db, "SELECT pg_has_role(session_user, d.datdba, 'MEMBER') FROM pg_database d "
                                  "WHERE d.datname = current_database()");
            return q.next() && q.value(0).toBool();
        }
        // Looking the role up in pg_roles makes an unknown name give no row, and so false. Passing
        // the name directly to pg_has_role would raise an error instead.
        QSqlQuery q =
            Run(db, "SELECT pg_has_role(session_user, r.oid, 'MEMBER') FROM pg_roles r WHERE r.rolname = ?", {role});
        return q.next() && q.value(0).toBool();
    }

    QStringList ConnectedUsers(const QSqlDatabase &db) const override
    {
        // Every connection of the program names itself "<product>@<host>" (see PrepareConnection).
        QSqlQuery q = Run(db,
                          "SELECT usename, application_name FROM pg_stat_activity WHERE datname = "
                          "current_database() AND position('@' in application_name) > 0 AND "
                          "left(application_name, length(?) + 1) = ? || '@'",
                          {UdlProductName(), UdlProductName()});
        QStringList out;
        while (q.next()) {
            const QString app = q.value(1).toString();
            // The host is what follows the first @, so login anna with a session named
            // "<product>@desk7" gives "anna on desk7".
            out << q.value(0).toString().trimmed() + " on " + app.mid(app.indexOf('@') + 1).trimmed();
        }
        return out;
    }

    // Plain BEGIN locks nothing, so writers run side by side and number-taking needs the lock
    // statement below.
    QString BeginWriteSql() const override { return "BEGIN"; }
    // The server releases this lock by itself at commit or rollback. Two scopes whose hashes
    // happen to be equal merely wait for each other, which costs time but gives no wrong number.
    QString NextIdLockSql() const override { return QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(:scope))"); }
    QString SharedScopeLockSql() const override
    {
        // The hash expression must stay the same as in NextIdLockSql, or the shared and the
        // exclusive lock would no longer meet.
        return QStringLiteral("SELECT pg_advisory_xact_lock_shared(hashtext(:scope))");
    }
    bool IsUniqueViolation(const QSqlError &error) const override
    {
        return error.nativeErrorCode() == "23505" || error.databaseText().contains("duplicate key value");
    }
    QStringList ShrinkAndReindexStatements(const QSqlDatabase &db) const override
    {
        QSqlQuery q = Run(db, "SELECT current_database()");
        const QString name = q.next() ? q.value(0).toString() : QString();
        // The program's own tables alone: a vacuum of the whole database warns of every shared catalogue that
        // only a superuser may vacuum, and the program does not need those.
        QSqlQuery t = Run(db, "SELECT string_agg(format('%I.%I', schemaname, tablename), ', ') FROM pg_tables "
                              "WHERE schemaname = current_schema()");
        const QString tables = t.next() ? t.value(0).toString() : QString();
        // string_agg gives NULL when the schema has no tables. The VACUUM is then left out,
        // because without a table list it would cover the whole database.
        QStringList statements;
        if (!tables.isEmpty())
            statements << "VACUUM (ANALYZE) " + tables;
        return statements << "REINDEX DATABASE " + QuoteIdentifier(name);
    }
    void PrepareConnection(QSqlDatabase &db) const override
    {
        const QString app = UdlProductName() + "@" + QSysInfo::machineHostName();
        QString options = db.connectOptions();
        // Each option is added only where the connection does not already name it, so a caller's
        // own setting wins. After this step the text is not empty, which is why the later options
        // can begin with a semicolon.
        if (!options.contains("application_name"))
            options = (options.isEmpty() ? QString() : options + ";") + PgApplicationNameOption(app);
        // Without a limit a server machine that takes the connection and never answers (hung, or behind a network
        // that still accepts) holds the program for good.
        if (!options.contains("connect_timeout"))
            options += QStringLiteral(";connect_timeout=15");
        // A network that stops carrying packets ends an open connection within about 30 seconds (ServerWatch.h).
        if (!options.contains("keepalives"))
            options += QLatin1Char(';') + ServerKeepaliveOptions().replace(QLatin1Char(' '), QLatin1Char(';'));
        // Options are read when the connection opens, so setting them on one already open has no
        // effect on that session.
        db.setConnectOptions(options);
    }
    void ConfigureOpenConnection(QSqlDatabase &) const override {}
    QString NullSafeEquals(const QString &column, const QString &ph) const override
    {
        return column + " IS NOT DISTINCT FROM " + ph;
    }
    // The leading space lets this be appended directly to a SELECT. Other transactions may share
    // the rows in the same way, but an update or delete of them waits.
    QString KeepRowsClause() const override { return " FOR SHARE"; }
    QString LeaseNow() const override { return QStringLiteral("now()"); }
    QString LeaseRunOut(const QString &renewed, const QString &leaseSeconds) const override
    {
        // now() is the start of the transaction here and in LeaseNow, so a lease that runs out
        // during a long transaction is still judged by the moment it began.
        return QStringLiteral("(%1 + make_interval(secs => %2) < now())").arg(renewed, leaseSeconds);
    }
};

} // namespace

// The two objects are created on first use, live until the program ends and hold no data, so
// threads can share them. Callers get a reference and must not delete it.
TSqlDialect &TSqlDialect::ForBackend(TSqlBackend backend)
{
    static TSqliteDialect sqlite;
    static TPostgresDialect postgres;
    if (backend == TSqlBackend::PostgreSQL)
        return postgres;
    return sqlite;
}

TSqlDialect &TSqlDialect::ForDatabase(const QSqlDatabase &db)
{
    const QString driver = db.driverName();
    if (driver == "QSQLITE")
        return ForBackend(TSqlBackend::SQLite);
    if (driver == "QPSQL")
        return ForBackend(TSqlBackend::PostgreSQL);
    throw EDatabaseError("Unsupported database driver \"" + driver + "\".");
}

// PostgreSQL folds unquoted names to lower case, so lower-casing here makes quoted and unquoted
// spellings meet. A name My"Col becomes "my""col".
QString TSqlDialect::QuoteIdentifier(const QString &name)
{
    QString n = name.toLower();
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

QString PgApplicationNameOption(const QString &name)
{
    QString value = name;
    // Backslashes must be doubled first. The other way round, the backslash put before a quote
    // would itself be doubled and the quote would end the value early.
    value.replace('\\', "\\\\").replace('\'', "\\'");
    return "application_name='" + value + "'";
}

void NoteCompiledStatement()
{
    ++gCompiled;
}

long long CompiledStatementCount()
{
    return gCompiled;
}

void NoteExecutedStatement(const QString &sql)
{
    ++gExecuted;
    // The key is the statement text with its placeholders, so runs that differ only in bound
    // values add up under one entry. A text seen for the first time starts from 0.
    if (gProfile)
        ++(*gProfile)[sql];
}

long long ExecutedStatementCount()
{
    return gExecuted;
}

void SetStatementProfile(std::map<QString, long long> *profile)
{
    gProfile = profile;
}

// Goes through the text once, copying literals, quoted names and line comments untouched. SELECT
// [Name] FROM [dbo].[QN] WHERE a = '[x]' becomes SELECT "name" FROM "qn" WHERE a = '[x]'.
QString TSqlDialect::Translate(const QString &sql) const
{
    QString out;
    out.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == '\'' || c == '"') {
            // Literal or quoted name: copied as it is, doubled quotes included.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // If the closing quote is absent, j equals n: the rest is copied and i moves past the
            // end, which stops the loop.
            out += sql.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c == '-' && i + 1 < n && sql.at(i + 1) == '-') {
            qsizetype j = sql.indexOf('\n', i);
            if (j < 0)
                j = n;
            out += sql.mid(i, j - i);
            // Stops at the line break, not after it, so the next round copies it and the comment
            // still ends where it did.
            i = j;
            continue;
        }
        if (c == '[') {
            QString name;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (sql.at(j) == ']') {
                    if (j + 1 < n && sql.at(j + 1) == ']') {
                        name += ']';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                name += sql.at(j);
                ++j;
            }
            // A bracket that is never closed is not treated as a name. The rest of the text goes
            // out unchanged, bracket included.
            if (!closed) {
                out += sql.mid(i);
                break;
            }
            i = j + 1;
            // The schema is dropped only when a dot follows directly. A [dbo] standing alone is
            // quoted like any other name.
            if (name.compare("dbo", Qt::CaseInsensitive) == 0 && i < n && sql.at(i) == '.') {
                ++i;
                continue;
            }
            out += QuoteIdentifier(name);
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Copies the script piece by piece into current and cuts at a semicolon or GO line outside any
// block. Quoted text, comments and dollar-quoted bodies are taken whole, so a semicolon inside
// them does not cut.
QStringList TSqlDialect::SplitStatements(const QString &script) const
{
    QStringList out;
    QString current;
    int depth = 0; // BEGIN/CASE ... END nesting inside CREATE TRIGGER and the like
    bool createStatement = false;
    bool statementStarted = false;
    const qsizetype n = script.size();
    qsizetype i = 0;
    // Text holding only blanks and comments never sets statementStarted, so it is dropped here. A
    // comment ahead of a statement stays with it. All state is reset, so nothing carries over into
    // the next statement.
    auto flush = [&]() {
        const QString s = current.trimmed();
        if (statementStarted && !s.isEmpty())
            out << s;
        current.clear();
        depth = 0;
        createStatement = false;
        statementStarted = false;
    };
    auto atLineStart = [&](qsizetype pos) {
        qsizetype k = pos - 1;
        while (k >= 0 && (script.at(k) == ' ' || script.at(k) == '\t'))
            --k;
        return k < 0 || script.at(k) == '\n' || script.at(k) == '\r';
    };
    while (i < n) {
        const QChar c = script.at(i);
        if (c == '\'' || c == '"') {
            qsizetype j = i + 1;
            while (j < n) {
                if (script.at(j) == c) {
                    if (j + 1 < n && script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            current += script.mid(i, j - i + 1);
            statementStarted = true;
            i = j + 1;
            continue;
        }
        if (c == '-' && i + 1 < n && script.at(i + 1) == '-') {
            qsizetype j = script.indexOf('\n', i);
            if (j < 0)
                j = n;
            current += script.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == '/' && i + 1 < n && script.at(i + 1) == '*') {
            qsizetype j = script.indexOf("*/", i + 2);
            j = j < 0 ? n : j + 2;
            current += script.mid(i, j - i);
            i = j;
            continue;
        }
        // A tag is $$ or a form like $body$. A digit may not come first, so $1 remains a
        // placeholder, and a dollar sign inside a name such as a$b starts nothing.
        if (c == '$' && (i == 0 || !IsIdentChar(script.at(i - 1)))) {
            qsizetype j = i + 1;
            while (j < n && (script.at(j).isLetter() || script.at(j) == '_' || (j > i + 1 && script.at(j).isDigit())))
                ++j;
            if (j < n && script.at(j) == '$') {
                const QString tag = script.mid(i, j - i + 1);
                // Only the same tag ends the body, so $$ inside $body$ is plain text. Without an
                // end tag the body runs to the end of the script.
                qsizetype end = script.indexOf(tag, j + 1);
                end = end < 0 ? n : end + tag.size();
                current += script.mid(i, end - i);
                statementStarted = true;
                i = end;
                continue;
            }
        }
        if (c.isLetter() && (i == 0 || !IsIdentChar(script.at(i - 1)))) {
            qsizetype j = i;
            while (j < n && IsIdentChar(script.at(j)))
                ++j;
            const QString word = script.mid(i, j - i).toUpper();
            // GO counts only when alone on its line, blanks aside. "GO 5" or a column called go in
            // mid-line is copied as an ordinary word.
            if (word == "GO" && depth == 0 && atLineStart(i)) {
                qsizetype k = j;
                while (k < n && (script.at(k) == ' ' || script.at(k) == '\t'))
                    ++k;
                if (k >= n || script.at(k) == '\n' || script.at(k) == '\r') {
                    flush();
                    i = k;
                    continue;
                }
            }
            // The first word decides whether blocks are counted. In a script that opens a
            // transaction with BEGIN; the depth stays 0, so the semicolon still cuts.
            if (!statementStarted)
                createStatement = word == "CREATE";
            statementStarted = true;
            // In a trigger, BEGIN makes the depth 1, a CASE inside makes it 2 and its END brings
            // it back to 1, so the semicolon after that is kept. The last END returns it to 0 and
            // the next semicolon cuts.
            if (createStatement && (word == "BEGIN" || word == "CASE"))
                ++depth;
            else if (createStatement && word == "END" && depth > 0)
                --depth;
            current += script.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == ';' && depth == 0) {
            flush();
            ++i;
            continue;
        }
        if (!c.isSpace())
            statementStarted = true;
        current += c;
        ++i;
    }
    // The last statement needs no semicolon. A block left open also comes out here, as one
    // statement.
    flush();
    return out;
}
