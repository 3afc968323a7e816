#include "data/SqlUtils.h"
#include "data/DbConnection.h"
#include "data/DbTransaction.h"
#include "data/Field.h"
#include "data/ProgramServices.h"
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <algorithm>
#include <cmath>
#include <libpq-fe.h>
#include <map>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <vector>

namespace
{

// The embedded database counts every allocation under one lock for the whole program; the program never asks
// for the count, and the readers of a long list, each on a connection of its own, would spend a sixth of their
// time waiting for that lock. Set before the first connection opens, which is the only time it can be.
const bool NoMemoryCounting = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

const char *const kInsufficient =
    "Insufficient permissions for the database. Please add following permissions and try again: %1";

// A list as comma-separated text the way string lists write it: items with blanks, quotes or commas quoted.
QString CommaText(const QStringList &items)
{
    QStringList out;
    for (const QString &item : items) {
        bool quote = item.isEmpty();
        for (QChar c : item)
            if (c.unicode() <= ' ' || c == '"' || c == ',')
                quote = true;
        if (quote) {
            QString q = item;
            q.replace('"', "\"\"");
            out << '"' + q + '"';
        } else {
            out << item;
        }
    }
    return out.join(',');
}

void Warn(const QString &text)
{
    if (IConnectionPrompts *prompts = ProgramServices().ConnectionPrompts)
        prompts->ShowSqlWarning(text);
}

QString Scope(const QString &condition, const TSqlParams &params)
{
    // Text columns compare without case, so "QCASE" and "qcase" are one scope.
    QString scope = condition;
    for (const auto &p : params)
        scope += '|' + p.first + '=' + p.second.toString();
    return scope.toLower();
}

} // namespace

QVariant SqlBindValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return value.isValid() ? value : QVariant(QMetaType::fromType<QString>());
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        if (std::isnan(value.toDouble()))
            return QVariant(QMetaType::fromType<double>());
        return value.toDouble();
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? QVariant(FormatStoredDateTime(dt)) : QVariant(QMetaType::fromType<QString>());
    }
    case QMetaType::QDate:
        return FormatStoredDateTime(QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

bool IsConnected(const QSqlDatabase &db)
{
    return db.isValid() && db.isOpen();
}

namespace
{

void *PointerOf(const QVariant &handle, const char *typeName)
{
    if (!handle.isValid() || handle.metaType().sizeOf() != sizeof(void *) ||
        (typeName && qstrcmp(handle.typeName(), typeName) != 0))
        return nullptr;
    return *static_cast<void *const *>(handle.constData());
}

} // namespace

void *NativeHandle(const QSqlDatabase &db, const char *typeName)
{
    const QSqlDriver *driver = db.isValid() ? db.driver() : nullptr;
    return PointerOf(driver ? driver->handle() : QVariant(), typeName);
}

void *NativeHandle(const QSqlQuery &q, const char *typeName)
{
    return PointerOf(q.result() ? q.result()->handle() : QVariant(), typeName);
}

const pg_result *PgResultOf(const QSqlQuery &q)
{
    if (!q.isForwardOnly())
        for (const char *name : {"PGresult*", "pg_result*"})
            if (const void *result = NativeHandle(q, name))
                return static_cast<const PGresult *>(result);
    return nullptr;
}

QSqlRecord ColumnNames(const QSqlQuery &q)
{
    const PGresult *result = PgResultOf(q);
    if (!result)
        return q.record();
    QSqlRecord record;
    for (int c = 0; c < PQnfields(result); ++c)
        record.append(QSqlField(QString::fromUtf8(PQfname(result, c))));
    return record;
}

bool IsUniqueViolation(const QSqlDatabase &db, const std::exception &error)
{
    const auto *sql = dynamic_cast<const ESqlError *>(&error);
    return sql && IsConnected(db) && TSqlDialect::ForDatabase(db).IsUniqueViolation(sql->SqlError());
}

namespace
{

// The same few statements run once per row (a question's items, its statistics and their rows) and once per
// question loaded or saved, so each connection keeps the statements it prepared, with the columns and keys of
// the tables it wrote. Per thread, like the connections and their transaction depths. What is kept belongs to
// one session of one driver: a connection opened anew under the same name starts with nothing kept.
struct TConnectionKept {
    QPointer<QSqlDriver> Driver;
    const void *Handle = nullptr;
    std::map<QString, QSqlQuery> Statements;
    std::map<QString, QStringList> Columns;
    std::map<QString, QStringList> Keys;
    // The embedded database's schema cookie when the statements were last checked against it, and whether that
    // check holds for the rest of the current write transaction (no one else can change a table meanwhile).
    int SchemaVersion = -1;
    bool SchemaChecked = false;
};
// More than this many statements on a connection means statement texts that vary with their values: the idle
// ones are let go.
constexpr std::size_t kMostKeptStatements = 256;

std::map<QString, TConnectionKept> &KeptByConnection()
{
    thread_local std::map<QString, TConnectionKept> kept;
    return kept;
}

TConnectionKept &KeptFor(const QSqlDatabase &db)
{
    TConnectionKept &kept = KeptByConnection()[db.connectionName()];
    const void *handle = NativeHandle(db);
    if (kept.Driver != db.driver() || kept.Handle != handle) {
        kept = TConnectionKept();
        kept.Driver = db.driver();
        kept.Handle = handle;
    }
    return kept;
}

// The embedded database's schema cookie, which every change of a table's layout moves on, whichever process
// made it; -1 when it cannot be read.
int SqliteSchemaVersion(sqlite3 *handle)
{
    sqlite3_stmt *stmt = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(handle, "PRAGMA schema_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return version;
}

// After another process changed a table's layout, the embedded database prepares a read against the layout it
// knew and only notices the change when the read runs, handing back another set of columns than the driver
// was given; the driver does not survive that. So before a read the schema cookie is compared with the one last
// seen, and on a change the connection reads the new layout (a statement over the schema table makes it) and
// lets its kept statements and layouts go.
void CheckSchema(const QSqlDatabase &db)
{
    if (TSqlDialect::ForDatabase(db).Backend() != TSqlBackend::SQLite)
        return;
    TConnectionKept &kept = KeptFor(db);
    if (kept.SchemaChecked)
        return;
    auto *handle = static_cast<sqlite3 *>(NativeHandle(db, "sqlite3*"));
    if (!handle)
        return;
    const int version = SqliteSchemaVersion(handle);
    if (version != kept.SchemaVersion || version < 0) {
        sqlite3_exec(handle, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
        // What was kept before the first look returns no rows, so it cannot be caught out.
        if (kept.SchemaVersion != -1 || version < 0) {
            kept.Statements.clear();
            kept.Columns.clear();
            kept.Keys.clear();
        }
        kept.SchemaVersion = version;
    }
    // No one else changes a table during this connection's transaction.
    kept.SchemaChecked = InTransaction(db) || InReadTransaction(db);
}

QStringList KeptColumns(std::map<QString, QStringList> TConnectionKept::*list, const QSqlDatabase &db,
                        const QString &table, const std::function<QStringList()> &read)
{
    CheckSchema(db);
    auto &kept = KeptFor(db).*list;
    const QString key = table.toLower();
    auto it = kept.find(key);
    if (it == kept.end())
        it = kept.emplace(key, read()).first;
    return it->second;
}

// The caller and the list of kept statements share one prepared statement: that sharing is the point here.
QSqlQuery SharedStatement(const QSqlQuery &kept)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return kept;
    QT_WARNING_POP
}

QSqlQuery FreshStatement(const QSqlDatabase &db, const QString &sql)
{
    NoteCompiledStatement();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw ESqlError(q.lastError().text(), q.lastError());
    return q;
}

// A statement that may hand rows back. Outside a write transaction only the caller knows when it is done with
// them, and on the embedded database an unfinished read holds a lock against every other user's writes; so such
// a statement is kept only for a caller that finishes it.
bool MayReturnRows(const QString &sql)
{
    const QStringView text = QStringView(sql).trimmed();
    for (const char *verb : {"INSERT", "UPDATE", "DELETE", "REPLACE"})
        if (text.startsWith(QLatin1String(verb), Qt::CaseInsensitive))
            return text.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive);
    return true;
}

// Anything but reading and writing rows.
bool MayChangeSchema(const QString &sql)
{
    const QStringView text = QStringView(sql).trimmed();
    for (const char *verb : {"SELECT", "INSERT", "UPDATE", "DELETE"})
        if (text.startsWith(QLatin1String(verb), Qt::CaseInsensitive))
            return false;
    return true;
}

// A kept statement is handed out again unless a reader may still be going through its rows, or its last run
// failed (the embedded driver may then have let it go); otherwise a fresh one takes its place.
QSqlQuery KeptStatement(const QSqlDatabase &db, const QString &sql, bool *reused)
{
    std::map<QString, QSqlQuery> &kept = KeptFor(db).Statements;
    auto it = kept.find(sql);
    if (it != kept.end()) {
        const QSqlQuery &q = it->second;
        if (!(q.isSelect() && q.isActive()) && !q.lastError().isValid()) {
            *reused = true;
            return SharedStatement(q);
        }
        kept.erase(it);
    }
    if (kept.size() >= kMostKeptStatements)
        std::erase_if(kept, [](const auto &entry) { return !entry.second.isActive(); });
    it = kept.emplace(sql, FreshStatement(db, sql)).first;
    return SharedStatement(it->second);
}

void ForgetStatement(const QSqlDatabase &db, const QString &sql)
{
    auto it = KeptByConnection().find(db.connectionName());
    if (it != KeptByConnection().end())
        it->second.Statements.erase(sql);
}

// How a caller uses a statement: reads rows it may leave unfinished, or finishes every query it is handed.
enum class TUse { Plain, Finished };

QSqlQuery Statement(const QSqlDatabase &db, const QString &bracketSql, const TSqlParams &params, TUse use, bool *reused)
{
    if (!IsConnected(db))
        throw EDatabaseError("Connection is not open.");
    const QString sql = TSqlDialect::ForDatabase(db).Translate(bracketSql);
    *reused = false;
    if (MayReturnRows(sql))
        CheckSchema(db);
    const bool keep = use == TUse::Finished || InTransaction(db) || !MayReturnRows(sql);
    QSqlQuery q = keep ? KeptStatement(db, sql, reused) : FreshStatement(db, sql);
    BindParams(q, params);
    return q;
}

} // namespace

namespace
{

// Goes through a statement's words outside literals, dollar-quoted texts and comments, upper-cased, with the depth
// of parentheses they stand at and whether they are called (a "(" follows). A quoted name comes as the word "\"".
// The visit returns false to stop; so does this, then, and when the statement cannot be read to its end.
template <class Visit> bool ForEachWord(const QString &sql, Visit visit)
{
    const qsizetype n = sql.size();
    const auto nextIsCall = [&](qsizetype at) {
        while (at < n && sql.at(at).isSpace())
            ++at;
        return at < n && sql.at(at) == QLatin1Char('(');
    };
    int depth = 0;
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Doubled quotes stand for one.
            qsizetype j = i + 1;
            for (; j < n; ++j)
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c)
                        ++j;
                    else
                        break;
                }
            if (j >= n)
                return false;
            if (c == QLatin1Char('"') && !visit(QStringLiteral("\""), depth, nextIsCall(j + 1)))
                return false;
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return false;
            i = end + 2;
        } else if (c == QLatin1Char('$') && i + 1 < n && !sql.at(i + 1).isDigit()) {
            const qsizetype close = sql.indexOf(QLatin1Char('$'), i + 1);
            if (close < 0)
                return false;
            const QString tag = sql.mid(i, close - i + 1);
            const qsizetype end = sql.indexOf(tag, close + 1);
            if (end < 0)
                return false;
            i = end + tag.size();
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < n &&
                   (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') || sql.at(j) == QLatin1Char('$')))
                ++j;
            if (!visit(sql.mid(i, j - i).toUpper(), depth, nextIsCall(j)))
                return false;
            i = j;
        } else {
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
            ++i;
        }
    }
    return true;
}

// A change that hands back no rows (no RETURNING, and a WITH whose own statement is a change), so that it can
// be held in a transaction of its own and committed before the caller reads its result.
bool ChangeReturnsNoRows(const QString &sql)
{
    QString first, last;
    bool returning = false;
    const bool read = ForEachWord(sql, [&](const QString &word, int depth, bool) {
        if (word == QLatin1String("RETURNING"))
            returning = true;
        if (first.isEmpty())
            first = word;
        if (depth == 0 &&
            (word == QLatin1String("SELECT") || word == QLatin1String("INSERT") || word == QLatin1String("UPDATE") ||
             word == QLatin1String("DELETE") || word == QLatin1String("VALUES") || word == QLatin1String("TABLE")))
            last = word;
        return true;
    });
    if (!read || returning)
        return false;
    if (first == QLatin1String("INSERT") || first == QLatin1String("UPDATE") || first == QLatin1String("DELETE"))
        return true;
    return first == QLatin1String("WITH") &&
           (last == QLatin1String("INSERT") || last == QLatin1String("UPDATE") || last == QLatin1String("DELETE"));
}

} // namespace

bool StatementChangesNothing(const QString &sql)
{
    // Words that change something wherever they stand (FOR UPDATE locks rows, SELECT INTO makes a table, a WITH
    // may hold a change), and the server's own functions that change something when called.
    static const QSet<QString> changing = {
        "INSERT", "UPDATE",  "DELETE",   "MERGE",     "INTO",    "COPY",    "CALL",    "DO",       "TRUNCATE",
        "CREATE", "DROP",    "ALTER",    "GRANT",     "REVOKE",  "NOTIFY",  "LISTEN",  "UNLISTEN", "LOCK",
        "VACUUM", "ANALYZE", "CLUSTER",  "REINDEX",   "SET",     "RESET",   "DISCARD", "PREPARE",  "EXECUTE",
        "BEGIN",  "COMMIT",  "ROLLBACK", "SAVEPOINT", "RELEASE", "REFRESH", "COMMENT", "SECURITY", "IMPORT"};
    static const char *const changingCalls[] = {"NEXTVAL",
                                                "SETVAL",
                                                "SET_CONFIG",
                                                "PG_ADVISORY",
                                                "PG_TRY_ADVISORY",
                                                "PG_NOTIFY",
                                                "PG_TERMINATE",
                                                "PG_CANCEL",
                                                "PG_RELOAD",
                                                "PG_ROTATE",
                                                "PG_SWITCH",
                                                "PG_CREATE",
                                                "PG_DROP",
                                                "PG_STAT_RESET",
                                                "PG_REPLICATION",
                                                "PG_LOGICAL",
                                                "PG_PROMOTE",
                                                "PG_FILE",
                                                "PG_IMPORT",
                                                "PG_WAL_REPLAY",
                                                "LO_",
                                                "DBLINK",
                                                "PG_CURRENT_XACT_ID",
                                                "TXID_CURRENT"};
    bool first = true;
    const bool read = ForEachWord(sql, [&](const QString &word, int, bool called) {
        if (first) {
            first = false;
            if (word != QLatin1String("SELECT") && word != QLatin1String("WITH") && word != QLatin1String("SHOW") &&
                word != QLatin1String("VALUES") && word != QLatin1String("TABLE"))
                return false;
        }
        if (changing.contains(word))
            return false;
        // A function of the schema's own is called by its quoted name, and what it does is not known here.
        if (called && word == QLatin1String("\""))
            return false;
        if (called)
            for (const char *call : changingCalls)
                if (word.startsWith(QLatin1String(call)))
                    return false;
        return true;
    });
    return read && !first;
}

void BindParams(QSqlQuery &q, const TSqlParams &params)
{
    for (const auto &p : params)
        q.bindValue(p.first.startsWith(':') ? p.first : ':' + p.first, SqlBindValue(p.second));
}

void ForgetTransactionStatements(const QString &connectionName)
{
    KeptByConnection().erase(connectionName);
}

void EndTransactionStatements(const QString &connectionName)
{
    auto it = KeptByConnection().find(connectionName);
    if (it == KeptByConnection().end())
        return;
    std::erase_if(it->second.Statements,
                  [](const auto &entry) { return entry.second.isSelect() && entry.second.isActive(); });
    it->second.SchemaChecked = false;
}

void ForgetTableColumns(const QSqlDatabase &db, const QString &table)
{
    auto it = KeptByConnection().find(db.connectionName());
    if (it == KeptByConnection().end())
        return;
    it->second.Columns.erase(table.toLower());
    it->second.Keys.erase(table.toLower());
}

QStringList TableColumns(const QSqlDatabase &db, const QString &table)
{
    return KeptColumns(&TConnectionKept::Columns, db, table,
                       [&] { return TSqlDialect::ForDatabase(db).ListColumns(db, table); });
}

QStringList TablePrimaryKey(const QSqlDatabase &db, const QString &table)
{
    return KeptColumns(&TConnectionKept::Keys, db, table,
                       [&] { return TSqlDialect::ForDatabase(db).PrimaryKeyColumns(db, table); });
}

QSqlQuery PrepareSql(const QSqlDatabase &db, const QString &bracketSql, const TSqlParams &params)
{
    bool reused = false;
    return Statement(db, bracketSql, params, TUse::Plain, &reused);
}

QSqlQuery PrepareKeptSql(const QSqlDatabase &db, const QString &bracketSql, const TSqlParams &params)
{
    bool reused = false;
    return Statement(db, bracketSql, params, TUse::Finished, &reused);
}

namespace
{

// A statement the server refused. One it refused only to undo the whole transaction, for the crossing of another
// session's change, is said as what it means to the user: the server kept nothing of it, and the work that was
// being saved is still in the program. The transaction can then only be rolled back.
[[noreturn]] void RaiseStatementError(const QSqlDatabase &db, const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    const bool deadlock = code == QLatin1String("40P01"), crossed = code == QLatin1String("40001");
    if (db.driverName() != QLatin1String("QPSQL") || (!deadlock && !crossed))
        throw ESqlError(error.text(), error);
    const QString message =
        (deadlock ? QStringLiteral("Another user was saving some of the same records at the same moment, and the "
                                   "server stopped this save so that neither would wait for the other for ever")
                  : QStringLiteral("Another user changed some of the same records while this change was being made, "
                                   "and the server stopped this change")) +
        QStringLiteral(": nothing of it was saved, and the work is still here to be saved again.");
    RefuseCommits(db, message);
    throw ESqlError(message, error);
}

// Prepares (or takes the kept statement), binds and executes.
template <class Bind> QSqlQuery ExecPreparedOnce(const QSqlDatabase &db, const QString &bracketSql, TUse use, Bind bind)
{
    for (;;) {
        bool reused = false;
        QSqlQuery q = Statement(db, bracketSql, {}, use, &reused);
        bind(q);
        NoteExecutedStatement(q.lastQuery());
        if (q.exec())
            return q;
        const QSqlError error = q.lastError();
        ForgetStatement(db, q.lastQuery());
        // A kept statement the server no longer takes (another session changed a table it reads) is prepared
        // afresh once; inside a transaction the failure has already spoilt the transaction.
        if (!reused || InTransaction(db))
            RaiseStatementError(db, error);
    }
}

QSqlQuery ExecSqlOnce(const QSqlDatabase &db, const QString &bracketSql, const TSqlParams &params, TUse use)
{
    if (params.isEmpty()) {
        // Statements without values run unprepared: the server cannot prepare DDL and other utility statements.
        if (!IsConnected(db))
            throw EDatabaseError("Connection is not open.");
        // A change of the schema may change what a kept statement returns, and which columns a table has: every
        // connection prepares and reads them afresh after one.
        if (MayChangeSchema(bracketSql)) {
            for (auto &entry : KeptByConnection()) {
                entry.second.Columns.clear();
                entry.second.Keys.clear();
            }
            ForgetTransactionStatements(db.connectionName());
        }
        const QString sql = TSqlDialect::ForDatabase(db).Translate(bracketSql);
        if (MayReturnRows(sql) && !MayChangeSchema(sql))
            CheckSchema(db);
        NoteCompiledStatement();
        NoteExecutedStatement(sql);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(sql))
            RaiseStatementError(db, q.lastError());
        return q;
    }
    return ExecPreparedOnce(db, bracketSql, use, [&params](QSqlQuery &q) { BindParams(q, params); });
}

QSqlQuery ExecKeptSqlValuesOnce(const QSqlDatabase &db, const QString &bracketSql, const QVariantList &values)
{
    return ExecPreparedOnce(db, bracketSql, TUse::Plain, [&values](QSqlQuery &q) {
        for (qsizetype i = 0; i < values.size(); ++i)
            q.bindValue(int(i), SqlBindValue(values.at(i)));
    });
}

QSqlQuery ExecSqlValuesOnce(const QSqlDatabase &db, const QString &bracketSql, const QVariantList &values)
{
    if (!IsConnected(db))
        throw EDatabaseError("Connection is not open.");
    const QString sql = TSqlDialect::ForDatabase(db).Translate(bracketSql);
    if (MayReturnRows(sql))
        CheckSchema(db);
    NoteCompiledStatement();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw ESqlError(q.lastError().text(), q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(SqlBindValue(v));
    NoteExecutedStatement(sql);
    if (!q.exec())
        RaiseStatementError(db, q.lastError());
    return q;
}

// Whether a server connection that the program has not used since the server ended it (a restart or an
// administrator, while the connection was idle) says so already: the server's farewell (an error it sends
// unasked only when it ends the session) and the end of the connection then wait unread, and a statement sent
// now would reach nobody. Reads only what has come, and after a farewell waits a moment for the end.
bool EndedWhileIdle(const QSqlDatabase &db)
{
    auto *conn = static_cast<PGconn *>(NativeHandle(db, "pg_conn*"));
    if (!conn)
        return false;
    if (PQstatus(conn) != CONNECTION_OK)
        return true;
    pollfd p{PQsocket(conn), POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    char first = 0;
    const bool farewell = ::recv(p.fd, &first, 1, MSG_PEEK | MSG_DONTWAIT) == 1 && first == 'E';
    constexpr int kEndWithinMs = 1000, kStepMs = 50;
    for (int waited = 0; PQstatus(conn) == CONNECTION_OK && PQconsumeInput(conn);) {
        if (::poll(&p, 1, farewell ? kStepMs : 0) > 0)
            continue;
        waited += kStepMs;
        if (!farewell || waited >= kEndWithinMs)
            break;
    }
    return PQstatus(conn) != CONNECTION_OK;
}

const char *const kOutcomeUnknown =
    "The connection to the database was lost while a change was being made, and the outcome is not known: the "
    "server may or may not have made it. Please check whether the change is there before you repeat the last action.";

// Runs a statement; when the server has ended the connection it is opened again once. Only a statement that
// changes nothing runs again: one whose answer was lost may have been carried out, and a second run would
// carry it out twice. So outside a transaction a change that returns no rows runs in a transaction of its own,
// whose commit, when its answer is lost, is looked up on the server (CommitTrans); a change that returns rows
// cannot be held for its commit, and when its answer is lost the outcome is not known. Inside a transaction a
// lost connection took the whole transaction with it, uncommitted, and ReopenLostConnection says so.
template <class Run> QSqlQuery RunReopeningOnce(const QSqlDatabase &db, const QString &bracketSql, Run run)
{
    if (db.driverName() != QLatin1String("QPSQL"))
        return run();
    const QString sql = TSqlDialect::ForDatabase(db).Translate(bracketSql);
    if (InTransaction(db) || StatementChangesNothing(sql)) {
        try {
            return run();
        } catch (const EDatabaseError &) {
            if (!ReopenLostConnection(db))
                throw;
        }
        return run();
    }
    // A connection known to be lost is opened again before the change is sent, not after.
    if (!db.isOpen() || EndedWhileIdle(db))
        ReopenLostConnection(db);
    if (ChangeReturnsNoRows(sql)) {
        QSqlDatabase connection(db);
        TTransaction own(connection);
        try {
            QSqlQuery q = run();
            own.Commit();
            return q;
        } catch (const EOutcomeUnknown &) {
            throw;
        } catch (const EDatabaseError &) {
            // Lost before its commit was sent, the change was not made: that raises saying so.
            ReopenLostConnection(db);
            throw;
        }
    }
    try {
        return run();
    } catch (const EDatabaseError &) {
        if (!ReopenLostConnection(db))
            throw;
    }
    throw EOutcomeUnknown(QString::fromLatin1(kOutcomeUnknown));
}

} // namespace

QSqlQuery ExecSql(const QSqlDatabase &db, const QString &bracketSql, const TSqlParams &params)
{
    return RunReopeningOnce(db, bracketSql, [&] { return ExecSqlOnce(db, bracketSql, params, TUse::Plain); });
}

QSqlQuery ExecKeptSql(const QSqlDatabase &db, const QString &bracketSql, const TSqlParams &params)
{
    return RunReopeningOnce(db, bracketSql, [&] { return ExecSqlOnce(db, bracketSql, params, TUse::Finished); });
}

void DeleteRows(const QSqlDatabase &db, const QList<QPair<QString, QString>> &tableConditions, const TSqlParams &params)
{
    if (tableConditions.isEmpty())
        return;
    // Only the values a statement names are bound to it.
    const auto valuesOf = [&params](const QString &sql) {
        TSqlParams used;
        for (const auto &p : params) {
            const QString name = p.first.startsWith(':') ? p.first : ':' + p.first;
            for (qsizetype at = sql.indexOf(name); at >= 0; at = sql.indexOf(name, at + 1)) {
                const qsizetype end = at + name.size();
                if (end == sql.size() || !(sql.at(end).isLetterOrNumber() || sql.at(end) == '_')) {
                    used.append(p);
                    break;
                }
            }
        }
        return used;
    };
    const auto deleteText = [](const QPair<QString, QString> &entry) {
        return QStringLiteral("DELETE FROM [dbo].[%1] WHERE %2").arg(entry.first, entry.second);
    };
    if (tableConditions.size() == 1 || TSqlDialect::ForDatabase(db).Backend() != TSqlBackend::PostgreSQL) {
        for (const auto &entry : tableConditions) {
            const QString sql = deleteText(entry);
            ExecSql(db, sql, valuesOf(sql));
        }
        return;
    }
    // Every delete but the last runs as a data-modifying WITH: all of them see one state of the tables, which
    // for different tables is the state each would have seen in turn.
    QStringList parts;
    for (qsizetype i = 0; i + 1 < tableConditions.size(); ++i)
        parts << QStringLiteral("[th_d%1] AS (%2)").arg(i).arg(deleteText(tableConditions.at(i)));
    const QString sql = QStringLiteral("WITH ") + parts.join(QStringLiteral(", ")) + QLatin1Char(' ') +
                        deleteText(tableConditions.last());
    ExecSql(db, sql, valuesOf(sql));
}

QSqlQuery ExecSqlValues(const QSqlDatabase &db, const QString &bracketSql, const QVariantList &values)
{
    if (values.isEmpty())
        return ExecSql(db, bracketSql);
    return RunReopeningOnce(db, bracketSql, [&] { return ExecSqlValuesOnce(db, bracketSql, values); });
}

QSqlQuery ExecKeptSqlValues(const QSqlDatabase &db, const QString &bracketSql, const QVariantList &values)
{
    if (values.isEmpty())
        return ExecSql(db, bracketSql);
    return RunReopeningOnce(db, bracketSql, [&] { return ExecKeptSqlValuesOnce(db, bracketSql, values); });
}

namespace
{

// Binds one value as the driver would: a null string or array, or a value without one, is NULL; a type the
// database has no word for goes as its text. The value bound is held in held, which must outlive the statement's
// run, since text and bytes are bound without a copy. Returns the database's result code.
int BindSqliteValue(sqlite3_stmt *statement, int index, const QVariant &value, QVariant &held)
{
    held = SqlBindValue(value);
    if (held.isNull())
        return sqlite3_bind_null(statement, index);
    switch (held.typeId()) {
    case QMetaType::Int:
        return sqlite3_bind_int(statement, index, held.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, index, held.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, held.toDouble());
    case QMetaType::QByteArray: {
        const auto *bytes = static_cast<const QByteArray *>(held.constData());
        if (bytes->isNull())
            return sqlite3_bind_null(statement, index);
        return sqlite3_bind_blob(statement, index, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
    }
    case QMetaType::QString:
        break;
    default:
        held = held.toString();
        break;
    }
    const auto *text = static_cast<const QString *>(held.constData());
    if (text->isNull())
        return sqlite3_bind_null(statement, index);
    return sqlite3_bind_text16(statement, index, text->utf16(), int(text->size() * qsizetype(sizeof(QChar))),
                               SQLITE_STATIC);
}

} // namespace

void ExecKeptSqlEachRow(const QSqlDatabase &db, const QString &bracketSql, std::size_t rows, int columns,
                        const std::function<const QVariant &(std::size_t row, int column)> &value)
{
    if (rows == 0)
        return;
    if (TSqlDialect::ForDatabase(db).Backend() != TSqlBackend::SQLite) {
        for (std::size_t r = 0; r < rows; ++r) {
            QVariantList values;
            values.reserve(columns);
            for (int c = 0; c < columns; ++c)
                values << value(r, c);
            ExecKeptSqlValues(db, bracketSql, values);
        }
        return;
    }
    // The driver prepares and keeps the statement (and lets it go with its connection); its rows are run here.
    bool reused = false;
    QSqlQuery q = Statement(db, bracketSql, {}, TUse::Plain, &reused);
    auto *statement = static_cast<sqlite3_stmt *>(NativeHandle(q, "sqlite3_stmt*"));
    auto *handle = static_cast<sqlite3 *>(NativeHandle(db, "sqlite3*"));
    if (!statement || !handle)
        throw EDatabaseError("Connection is not open.");
    const QString sql = q.lastQuery();
    const auto fail = [&] {
        const QSqlError error(QStringLiteral("Unable to execute statement"), QString::fromUtf8(sqlite3_errmsg(handle)),
                              QSqlError::StatementError, QString::number(sqlite3_extended_errcode(handle)));
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        ForgetStatement(db, sql);
        throw ESqlError(error.text(), error);
    };
    std::vector<QVariant> held(std::size_t(std::max(0, columns)));
    sqlite3_reset(statement);
    for (std::size_t r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            if (const int rc = BindSqliteValue(statement, c + 1, value(r, c), held[std::size_t(c)]); rc != SQLITE_OK)
                fail();
        NoteExecutedStatement(sql);
        if (const int rc = sqlite3_step(statement); rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail();
        sqlite3_reset(statement);
    }
    sqlite3_clear_bindings(statement);
}

QString NumberListSelect(const QSqlDatabase &db, const QString &placeholder)
{
    return NumberListSelect(TSqlDialect::ForDatabase(db).Backend(), placeholder);
}

QString NumberListSelect(TSqlBackend backend, const QString &placeholder)
{
    if (backend == TSqlBackend::PostgreSQL)
        return QStringLiteral("SELECT CAST(j.value AS integer) FROM json_array_elements_text(CAST(%1 AS json)) j")
            .arg(placeholder);
    return QStringLiteral("SELECT j.value FROM json_each(%1) j").arg(placeholder);
}

QString NumberListValue(const QList<int> &numbers)
{
    QString text(QLatin1Char('['));
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QString::number(numbers.at(i));
    }
    return text + QLatin1Char(']');
}

QString TextListSelect(const QSqlDatabase &db, const QString &placeholder)
{
    if (TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::PostgreSQL)
        return QStringLiteral("SELECT CAST(j.value AS citext) FROM json_array_elements_text(CAST(%1 AS json)) j")
            .arg(placeholder);
    return QStringLiteral("SELECT j.value FROM json_each(%1) j").arg(placeholder);
}

QString TextListValue(const QStringList &texts)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

QString NumberListCondition(TSqlBackend backend, const QString &column, const QString &placeholder)
{
    if (backend == TSqlBackend::PostgreSQL)
        // The array type by its own name: brackets in the statement's text are names.
        return QStringLiteral("%1 = ANY(CAST(%2 AS _int4))").arg(column, placeholder);
    return QStringLiteral("%1 IN (%2)").arg(column, NumberListSelect(backend, placeholder));
}

QString NumberListConditionValue(TSqlBackend backend, const QList<int> &numbers)
{
    QString text = NumberListValue(numbers);
    if (backend == TSqlBackend::PostgreSQL) {
        text.front() = QLatin1Char('{');
        text.back() = QLatin1Char('}');
    }
    return text;
}

// Both checks go by the columns kept for the connection: asking the server's catalogue on every numbering (each
// imported question takes a number) costs more than the insert itself. A table that has none is not kept, so
// one made later is seen.
QString CheckedTableName(const QSqlDatabase &db, const QString &table)
{
    if (TableColumns(db, table).isEmpty()) {
        ForgetTableColumns(db, table);
        throw EDatabaseError("Table '" + table + "' does not exist");
    }
    return TSqlDialect::QuoteIdentifier(table);
}

QString CheckedColumnName(const QSqlDatabase &db, const QString &table, const QString &column)
{
    const QStringList columns = TableColumns(db, table);
    if (columns.isEmpty())
        ForgetTableColumns(db, table);
    if (!columns.contains(column.toLower(), Qt::CaseInsensitive))
        throw EDatabaseError("Column '" + column + "' does not exist in table '" + table + "'");
    return TSqlDialect::QuoteIdentifier(column);
}

bool GetSQLDatabaseInfo(const QSqlDatabase &db, TSQLDatabaseInfo &info)
{
    if (!IsConnected(db))
        return false;
    return TSqlDialect::ForDatabase(db).GetDatabaseInfo(db, info);
}

static TSQLDatabaseInfo InfoOf(const QSqlDatabase &db)
{
    TSQLDatabaseInfo info;
    if (!GetSQLDatabaseInfo(db, info))
        return {};
    return info;
}

QString GetSQLDatabaseName(const QSqlDatabase &db)
{
    return InfoOf(db).Database;
}
QString GetSQLServerName(const QSqlDatabase &db)
{
    return InfoOf(db).Server;
}
QString GetSQLUserName(const QSqlDatabase &db)
{
    return InfoOf(db).User;
}
QString GetSQLHostName(const QSqlDatabase &db)
{
    return InfoOf(db).Host;
}
QString GetSQLServerVersion(const QSqlDatabase &db)
{
    return InfoOf(db).Version;
}

int GetUserTables(const QSqlDatabase &db, QStringList *list)
{
    if (!IsConnected(db))
        return 0;
    const QStringList tables = TSqlDialect::ForDatabase(db).ListTables(db);
    if (list)
        *list << tables;
    return int(tables.size());
}

bool TableExists(const QSqlDatabase &db, const QString &tableName)
{
    if (!IsConnected(db))
        return false;
    QString name = tableName;
    if (name.startsWith('['))
        name.remove(0, 1);
    if (name.endsWith(']'))
        name.chop(1);
    return TSqlDialect::ForDatabase(db).ListTables(db).contains(name.toLower());
}

int GetNextId(QSqlDatabase &db, const QString &table, const QString &column, const QString &condition,
              const TSqlParams &params)
{
    if (!IsConnected(db))
        return 0;
    LockNextId(db, table, condition, params);
    QString sql = "SELECT COALESCE(MAX(" + CheckedColumnName(db, table, column) + ") + 1, 1) AS next FROM " +
                  CheckedTableName(db, table);
    if (!condition.trimmed().isEmpty())
        sql += "\nWHERE " + condition;
    QSqlQuery q = ExecSql(db, sql, params);
    return q.next() ? q.value(0).toInt() : 1;
}

void LockNextId(QSqlDatabase &db, const QString &table, const QString &condition, const TSqlParams &params)
{
    LockScope(db, table, condition, params);
}

namespace
{

void TakeScopeLock(QSqlDatabase &db, bool shared, const QString &table, const QString &condition,
                   const TSqlParams &params)
{
    if (!IsConnected(db) || !InTransaction(db))
        return;
    const TSqlDialect &dialect = TSqlDialect::ForDatabase(db);
    const QString sql = shared ? dialect.SharedScopeLockSql() : dialect.NextIdLockSql();
    if (sql.isEmpty())
        return;
    // Inside the transaction the statement is kept, so a server prepares it once for every number taken.
    QSqlQuery q =
        ExecSql(db, sql, {{QStringLiteral(":scope"), table.toLower() + QLatin1Char(':') + Scope(condition, params)}});
    q.finish();
}

} // namespace

void LockScope(QSqlDatabase &db, const QString &table, const QString &condition, const TSqlParams &params)
{
    TakeScopeLock(db, false, table, condition, params);
}

void LockScopeShared(QSqlDatabase &db, const QString &table, const QString &condition, const TSqlParams &params)
{
    TakeScopeLock(db, true, table, condition, params);
}

int InsertWithNextId(QSqlDatabase &db, const QString &table, const QString &column, const QString &condition,
                     const TSqlParams &params, const std::function<void(int)> &insert)
{
    for (int attempt = 0;; ++attempt) {
        BeginTrans(db);
        try {
            const int id = GetNextId(db, table, column, condition, params);
            insert(id);
            CommitTrans(db);
            return id;
        } catch (const std::exception &e) {
            const bool retry = attempt == 0 && IsUniqueViolation(db, e);
            RollbackTrans(db);
            if (!retry)
                throw;
        }
    }
}

int GetDistinctValues(const QSqlDatabase &db, QStringList &list, const QString &table, const QString &condition,
                      const QString &column, bool sort, const TSqlParams &params)
{
    if (!IsConnected(db))
        return 0;
    const QString col = CheckedColumnName(db, table, column);
    QString sql = "SELECT " + col + " AS val FROM " + CheckedTableName(db, table);
    if (!condition.trimmed().isEmpty())
        sql += "\nWHERE " + condition;
    sql += "\nGROUP BY " + col;
    if (sort)
        sql += "\nORDER BY " + col;
    QSqlQuery q = ExecSql(db, sql, params);
    int count = 0;
    while (q.next()) {
        list << q.value(0).toString();
        ++count;
    }
    return count;
}

void GetConnectedUsers(const QSqlDatabase &db, QStringList &list, const QStringList *exclude)
{
    if (!IsConnected(db))
        return;
    for (const QString &entry : TSqlDialect::ForDatabase(db).ConnectedUsers(db)) {
        if (list.contains(entry) || (exclude && exclude->contains(entry)))
            continue;
        list << entry;
    }
}

bool CheckDatabasePermissions(const QSqlDatabase &db, QStringList &permissions)
{
    if (!IsConnected(db))
        return false;
    const QStringList held = TSqlDialect::ForDatabase(db).HeldPermissions(db, permissions);
    for (const QString &h : held)
        permissions.removeIf(
            [&](const QString &p) { return p.trimmed().compare(h.trimmed(), Qt::CaseInsensitive) == 0; });
    permissions.removeIf([](const QString &p) { return p.trimmed().isEmpty(); });
    return permissions.isEmpty();
}

bool RequirePermissions(const QSqlDatabase &db, const QString &permissions, bool quiet)
{
    QStringList list = permissions.split(QRegularExpression("\r\n|\n|\r"));
    const bool ok = CheckDatabasePermissions(db, list);
    if (!ok && !quiet) {
        const QString named = TSqlDialect::ForDatabase(db).MissingPermissionsText(db, list);
        Warn(QString::fromLatin1(kInsufficient).arg(named.isEmpty() ? CommaText(list) : named));
    }
    return ok;
}

bool IsRoleMember(const QSqlDatabase &db, const QString &role, bool quiet)
{
    const bool ok = IsConnected(db) && TSqlDialect::ForDatabase(db).IsRoleMember(db, role);
    if (!ok && !quiet)
        Warn(QString::fromLatin1(kInsufficient).arg(role));
    return ok;
}

void ShrinkAndReindexDatabase(QSqlDatabase &db)
{
    if (!IsConnected(db))
        return;
    // Neither backend runs these inside a transaction block.
    if (InTransaction(db))
        throw EDatabaseError("The database cannot be reindexed inside a transaction.");
    for (const QString &statement : TSqlDialect::ForDatabase(db).ShrinkAndReindexStatements(db)) {
        QSqlQuery q(db);
        if (!q.exec(statement))
            throw ESqlError(q.lastError().text(), q.lastError());
    }
}

QString LoadSQLResource(const QString &resourceName)
{
    for (const QString &path : {":/sql/" + resourceName, ":/sql/" + resourceName + ".sql"}) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QByteArray bytes = f.readAll();
        for (char &b : bytes)
            b = char(uchar(b) & 0x7F);
        QString text = QString::fromLatin1(bytes);
        return text.split(QRegularExpression("\r\n|\n|\r")).join("\r\n");
    }
    return {};
}

int ExecuteSQLCommand(QSqlDatabase &db, const QString &text)
{
    if (!IsConnected(db))
        return 0;
    int affected = 0;
    for (const QString &statement : TSqlDialect::ForDatabase(db).SplitStatements(text)) {
        QSqlQuery q = ExecSql(db, statement);
        if (q.numRowsAffected() > 0)
            affected += q.numRowsAffected();
    }
    return affected;
}

int RunSQLResource(QSqlDatabase &db, const QString &resourceName)
{
    if (!IsConnected(db))
        return 0;
    const QString folder = TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::SQLite ? QStringLiteral("sqlite/")
                                                                                         : QStringLiteral("postgres/");
    QString text = LoadSQLResource(folder + resourceName);
    if (text.isEmpty())
        text = LoadSQLResource(resourceName);
    if (text.isEmpty())
        throw EDatabaseError("SQL script \"" + resourceName + "\" not found.");
    return ExecuteSQLCommand(db, text);
}

QString DecodeXMLEntities(const QString &text)
{
    static const struct {
        const char *entity;
        QChar ch;
    } kEntities[] = {{"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        bool matched = false;
        if (text.at(i) == '&') {
            for (const auto &e : kEntities) {
                const QLatin1String entity(e.entity);
                if (text.mid(i, entity.size()) == entity) {
                    out += e.ch;
                    i += entity.size();
                    matched = true;
                    break;
                }
            }
        }
        if (!matched)
            out += text.at(i++);
    }
    return out;
}
