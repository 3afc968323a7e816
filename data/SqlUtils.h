#pragma once
// Small self-contained statements on a connection: server facts, next free keys, distinct values, connected
// users, permission checks, maintenance and stored scripts. Values always travel as bound parameters.
#include "data/SqlDialect.h"
#include "util/Exceptions.h"
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// Named parameters (":bank") with their values, in the order they were given.
using TSqlParams = QList<QPair<QString, QVariant>>;

// A statement the server refused, with the server's error (so callers can tell a unique violation).
struct pg_result;

class ESqlError : public EDatabaseError
{
public:
    ESqlError(const QString &message, const QSqlError &error) : EDatabaseError(message), fError(error) {}
    const QSqlError &SqlError() const { return fError; }

private:
    QSqlError fError;
};
bool IsUniqueViolation(const QSqlDatabase &db, const std::exception &error);

// The value a parameter is bound as: NaN becomes NULL, dates the stored text form.
QVariant SqlBindValue(const QVariant &value);
// Binds each named value (the colon may be left off) in its stored form.
void BindParams(QSqlQuery &q, const TSqlParams &params);

// Translates the bracketed SQL for the connection's dialect, prepares it and binds the parameters.
// Raises EDatabaseError with the server's text when preparing fails. A connection keeps the statements it
// prepared and hands them out again, for as long as its session lasts: every statement inside a write
// transaction, and outside one those that return no rows (and, through ExecKeptSql, the reads of callers that
// finish them). One whose rows may still be read is never handed out twice.
QSqlQuery PrepareSql(const QSqlDatabase &db, const QString &bracketSql, const TSqlParams &params = {});
// As PrepareSql, for a caller that executes the query, reads what it needs and finishes it (QSqlQuery::finish)
// before it lets it go or runs another statement: its statement is kept for the next call outside transactions
// as well, as ExecKeptSql's are.
QSqlQuery PrepareKeptSql(const QSqlDatabase &db, const QString &bracketSql, const TSqlParams &params = {});
// The columns (in order) and the primary key columns of a table, read once per session and kept until a
// statement without values (such as a change of the schema) runs.
QStringList TableColumns(const QSqlDatabase &db, const QString &table);
QStringList TablePrimaryKey(const QSqlDatabase &db, const QString &table);
// Lets the kept columns and key of a table go, for a caller that has seen a column they do not name.
void ForgetTableColumns(const QSqlDatabase &db, const QString &table);
// Lets all of a connection's kept statements and table columns go (when it closes or its session is lost).
void ForgetTransactionStatements(const QString &connectionName);
// At the end of the connection's outermost transaction: lets the kept statements go whose rows may still be read,
// since the embedded database ends a transaction's unfinished reads with it.
void EndTransactionStatements(const QString &connectionName);
// Whether a statement, in the server's form (after the dialect's translation), is known to change nothing: a
// SELECT, WITH, SHOW, VALUES or TABLE that holds no change and calls no function that makes one. Decided by the
// text alone, so anything in doubt (a function of the schema's own among them) counts as a change. Only such a
// statement runs again after its connection was opened again.
bool StatementChangesNothing(const QString &sql);
// As PrepareSql, then executes; raises EDatabaseError when it fails. The query is positioned before its first row.
// On the embedded database an unfinished SELECT holds a read lock: let the query go (or finish it) once read.
// When a server connection was lost, a statement that changes nothing runs again on the connection opened again;
// a change never does: one outside a transaction learns its outcome (CommitTrans), or raises EOutcomeUnknown.
QSqlQuery ExecSql(const QSqlDatabase &db, const QString &bracketSql, const TSqlParams &params = {});
// As ExecSql, for a caller that reads what it needs and then finishes the query (QSqlQuery::finish) before it
// lets it go or runs another statement: its statement is kept for the next call outside transactions as well.
QSqlQuery ExecKeptSql(const QSqlDatabase &db, const QString &bracketSql, const TSqlParams &params = {});
// Deletes the rows each condition selects from its table (a bracketed table name and a condition whose values are
// bound by name from params, which the conditions share). The tables must differ. A server takes them all in one
// statement, so one round trip; the embedded database runs one statement per table, in the order given.
void DeleteRows(const QSqlDatabase &db, const QList<QPair<QString, QString>> &tableConditions,
                const TSqlParams &params);
// As ExecSql with positional "?" values, bound in order.
QSqlQuery ExecSqlValues(const QSqlDatabase &db, const QString &bracketSql, const QVariantList &values);
// As ExecSqlValues, with the statement kept as ExecSql keeps its own: for writes of many rows a statement, whose
// values bound by position cost a fraction of as many named ones and whose text stays short.
QSqlQuery ExecKeptSqlValues(const QSqlDatabase &db, const QString &bracketSql, const QVariantList &values);
// Runs a statement of columns positional values that returns no rows once for each of rows, value(row, column)
// giving each value, in the caller's transaction. On the embedded database the kept statement takes the values
// straight, as the database's own types: binding each through the driver costs more than writing its row.
void ExecKeptSqlEachRow(const QSqlDatabase &db, const QString &bracketSql, std::size_t rows, int columns,
                        const std::function<const QVariant &(std::size_t row, int column)> &value);
// A list of numbers bound as one value: the subquery (for "IN (...)") that takes apart the JSON array bound to
// placeholder, and that array. Hundreds of placeholders cost more to bind than a statement costs to run, and
// one statement text serves every count.
QString NumberListSelect(const QSqlDatabase &db, const QString &placeholder);
QString NumberListSelect(TSqlBackend backend, const QString &placeholder);
QString NumberListValue(const QList<int> &numbers);
// The same for texts: the subquery takes apart the JSON array bound to placeholder (on the server as citext, as the
// schema's text columns compare), and the array.
QString TextListSelect(const QSqlDatabase &db, const QString &placeholder);
QString TextListValue(const QStringList &texts);
// The condition that `column` is one of the numbers bound to placeholder, and the value to bind for them. The
// server compares each row with the whole list at once and can look the numbers up in an index on the column;
// a subquery over a JSON array it takes for a join it would rather run against every row of the table.
QString NumberListCondition(TSqlBackend backend, const QString &column, const QString &placeholder);
QString NumberListConditionValue(TSqlBackend backend, const QList<int> &numbers);

// A table or column name that did not come from the program's own text: checked against the schema (raises
// EDatabaseError "Table 'x' does not exist" / "Column 'y' does not exist in table 'x'") and quoted.
QString CheckedTableName(const QSqlDatabase &db, const QString &table);
QString CheckedColumnName(const QSqlDatabase &db, const QString &table, const QString &column);

bool IsConnected(const QSqlDatabase &db);
// The driver's own handle of the connection (sqlite3*, pg_conn*): null without a driver, without a handle, or
// when typeName is given and the handle is of another type.
void *NativeHandle(const QSqlDatabase &db, const char *typeName = nullptr);
// The same for the driver's own handle of a prepared query's statement (sqlite3_stmt*).
void *NativeHandle(const QSqlQuery &q, const char *typeName = nullptr);
// The driver's copy of the server's whole result of an executed query: null for another driver, or for a query
// read forward only, whose rows the driver takes one at a time.
const pg_result *PgResultOf(const QSqlQuery &q);
// The columns of an executed query's rows, by name only. The server's driver, for a result it keeps whole, looks
// up the name of each table its columns come from, the first time on each connection, one round trip a table;
// this asks nothing of the server.
QSqlRecord ColumnNames(const QSqlQuery &q);

bool GetSQLDatabaseInfo(const QSqlDatabase &db, TSQLDatabaseInfo &info);
QString GetSQLDatabaseName(const QSqlDatabase &db);
QString GetSQLServerName(const QSqlDatabase &db);
QString GetSQLUserName(const QSqlDatabase &db);
QString GetSQLHostName(const QSqlDatabase &db);
QString GetSQLServerVersion(const QSqlDatabase &db);

int GetUserTables(const QSqlDatabase &db, QStringList *list = nullptr);
bool TableExists(const QSqlDatabase &db, const QString &tableName);

// The highest value of the column among the rows meeting the condition, plus one; 1 when there are none;
// 0 when the connection is not open. Inside a write transaction the number-taking is serialised per table and
// scope, so the number stays free until that transaction ends.
int GetNextId(QSqlDatabase &db, const QString &table, const QString &column, const QString &condition = {},
              const TSqlParams &params = {});
// Inside a write transaction: the lock GetNextId takes for the table and scope, held until the transaction
// ends, for a caller that checks a number of its own before it would take one. Does nothing outside one.
void LockNextId(QSqlDatabase &db, const QString &table, const QString &condition = {}, const TSqlParams &params = {});
// Inside a write transaction: a lock of the table's rows that the condition and its values name, held until the
// transaction ends. Writers that change rows of several such scopes take their locks in one order (sorted keys)
// before they touch a row, so that no two of them each hold what the other waits for. Does nothing outside a
// transaction, nor on the embedded database, which lets one writer in at a time.
void LockScope(QSqlDatabase &db, const QString &table, const QString &condition, const TSqlParams &params);
// The same lock taken shared: writers that each hold it go on side by side, and one who takes it with LockScope
// waits until none holds it, as they wait for that one.
void LockScopeShared(QSqlDatabase &db, const QString &table, const QString &condition, const TSqlParams &params);
// Takes a number with GetNextId inside a write transaction and hands it to insert, which writes the row(s)
// in that transaction; a unique violation rolls back and tries once more with a fresh number. Returns the
// number used.
int InsertWithNextId(QSqlDatabase &db, const QString &table, const QString &column, const QString &condition,
                     const TSqlParams &params, const std::function<void(int)> &insert);

int GetDistinctValues(const QSqlDatabase &db, QStringList &list, const QString &table, const QString &condition,
                      const QString &column, bool sort, const TSqlParams &params = {});

void GetConnectedUsers(const QSqlDatabase &db, QStringList &list, const QStringList *exclude = nullptr);

bool CheckDatabasePermissions(const QSqlDatabase &db, QStringList &permissions);
// Shows its warning through the program's IConnectionPrompts when one is installed.
bool RequirePermissions(const QSqlDatabase &db, const QString &permissions, bool quiet);
bool IsRoleMember(const QSqlDatabase &db, const QString &role, bool quiet);

void ShrinkAndReindexDatabase(QSqlDatabase &db);

// The text of a stored script ("SQL" resource): the Qt resource ":/sql/<name>" or ":/sql/<name>.sql", read as
// 7-bit text; empty when there is none.
QString LoadSQLResource(const QString &resourceName);
// Runs the text statement by statement (as the dialect splits it); returns the rows affected in all.
int ExecuteSQLCommand(QSqlDatabase &db, const QString &text);
// Looks for the script of the connection's backend first (":/sql/sqlite/<name>", ":/sql/postgres/<name>").
// A script that cannot be found raises EDatabaseError.
int RunSQLResource(QSqlDatabase &db, const QString &resourceName);

QString DecodeXMLEntities(const QString &text);
