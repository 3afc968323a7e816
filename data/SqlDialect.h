#pragma once
// What differs between the embedded database (SQLite) and the shared server (PostgreSQL). Code everywhere else
// writes its SQL once, in the bracketed form "[dbo].[qn]", and lets the dialect say the rest.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <map>

enum class TSqlBackend { SQLite, PostgreSQL };

// Column types of the schema, named after the types the schema scripts declare. BigInt holds counts and process
// start times beyond 32 bits; UtcDateTime is a moment by the database's own clock (a lease), where DateTime is a
// local time the program formatted.
enum class TSqlColumnType { Int, SmallInt, BigInt, Float, Text, Blob, DateTime, UtcDateTime, Bit, Identity };

struct TSQLDatabaseInfo {
    QString Database;
    QString Server;
    QString User;
    QString Host;
    QString Version;
};

// Every statement the data layer has a server compile on this thread is counted, so benchmarks can tell how
// well statements are reused.
void NoteCompiledStatement();
long long CompiledStatementCount();
// Every statement the data layer runs on this thread (transaction control included) is counted as well; while a
// profile is set, each statement text's runs are added to it, so that a benchmark can say where a run's
// statements go. The profile belongs to the caller, who sets nullptr again before it goes.
void NoteExecutedStatement(const QString &sql);
long long ExecutedStatementCount();
void SetStatementProfile(std::map<QString, long long> *profile);

// The PostgreSQL connect option that names a connection in the server's list of sessions, its value quoted as the
// client library reads it.
QString PgApplicationNameOption(const QString &name);

class TSqlDialect
{
public:
    virtual ~TSqlDialect() = default;

    // The dialect of a connection, by its driver ("QSQLITE" or "QPSQL"); any other driver raises EDatabaseError.
    static TSqlDialect &ForDatabase(const QSqlDatabase &db);
    static TSqlDialect &ForBackend(TSqlBackend backend);

    virtual TSqlBackend Backend() const = 0;
    virtual QString DriverName() const = 0;

    // Every bracketed identifier outside string literals and quoted names becomes a double-quoted lower-case
    // name; "[dbo]." goes. "]]" inside brackets is a literal "]".
    QString Translate(const QString &bracketSql) const;
    // A name for SQL text: lower case, double-quoted, embedded quotes doubled, so no name can end the quoting.
    static QString QuoteIdentifier(const QString &name);

    // Column type for DDL; length applies to Text (0 = unlimited).
    virtual QString ColumnType(TSqlColumnType type, int length = 0) const = 0;
    // Expression for the current local time in the stored form.
    virtual QString NowExpression() const = 0;

    // Base tables of the current schema, lower case, sorted.
    virtual QStringList ListTables(const QSqlDatabase &db) const = 0;
    // Columns of a table in table order, lower case; empty when the table does not exist.
    virtual QStringList ListColumns(const QSqlDatabase &db, const QString &table) const = 0;
    // Primary key columns of a table, lower case, in key order.
    virtual QStringList PrimaryKeyColumns(const QSqlDatabase &db, const QString &table) const = 0;

    virtual bool GetDatabaseInfo(const QSqlDatabase &db, TSQLDatabaseInfo &info) const = 0;
    // Of the database permissions asked for (the server product's names), those this login holds.
    virtual QStringList HeldPermissions(const QSqlDatabase &db, const QStringList &wanted) const = 0;
    // The permissions a login lacks (as asked for), named as the server names them and said how to grant them;
    // empty where the server's names are the ones asked for.
    virtual QString MissingPermissionsText(const QSqlDatabase &, const QStringList &) const { return {}; }
    virtual bool IsRoleMember(const QSqlDatabase &db, const QString &role) const = 0;
    // "login on host" of every session of the program on this database, the caller's own included.
    virtual QStringList ConnectedUsers(const QSqlDatabase &db) const = 0;

    // A script cut into single statements: aware of quotes, comments, dollar-quoting, BEGIN...END blocks
    // and "GO" lines. Statements come back trimmed, without their closing semicolon; empty ones are dropped.
    QStringList SplitStatements(const QString &script) const;

    // How a write transaction begins here (SQLite takes the writer lock at once).
    virtual QString BeginWriteSql() const = 0;
    // The statement that serialises number-taking on one table and scope until the transaction ends, its value
    // bound as :scope; empty where BEGIN did it.
    virtual QString NextIdLockSql() const = 0;
    // The same lock taken shared: holders of it do not wait for each other, only for one who takes it whole.
    virtual QString SharedScopeLockSql() const = 0;
    virtual bool IsUniqueViolation(const QSqlError &error) const = 0;
    // Statements of the shrink-and-reindex maintenance, each to run outside a transaction.
    virtual QStringList ShrinkAndReindexStatements(const QSqlDatabase &db) const = 0;

    // Settings a connection needs before it opens, and statements right after.
    virtual void PrepareConnection(QSqlDatabase &db) const = 0;
    virtual void ConfigureOpenConnection(QSqlDatabase &db) const = 0;

    // NULL-safe equality of a column with a bound value, for writing back rows without a key.
    virtual QString NullSafeEquals(const QString &quotedColumn, const QString &placeholder) const = 0;
    // Ends a SELECT inside a write transaction so that the rows it reads cannot be deleted or changed by another
    // transaction until this one ends; empty where the write transaction holds the whole database already.
    virtual QString KeepRowsClause() const = 0;

    // The database's own current time as [locksessions].[renewed] holds it, so that a lease is judged by one
    // clock whichever machine renews or judges it.
    virtual QString LeaseNow() const = 0;
    // A condition on the columns of a [locksessions] row (given quoted): its lease has run out by that clock.
    virtual QString LeaseRunOut(const QString &renewed, const QString &leaseSeconds) const = 0;
};
