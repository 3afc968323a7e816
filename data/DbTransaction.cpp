#include "data/DbTransaction.h"
#include "data/DbConnection.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "util/Exceptions.h"
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace
{

// Depth per Qt connection name. A connection is used only on the thread that opened it, so each thread keeps
// the counts of its own connections.
QHash<QString, int> &Depths()
{
    thread_local QHash<QString, int> depths;
    return depths;
}

void Run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    NoteExecutedStatement(sql);
    if (!q.exec(sql))
        throw EDatabaseError(q.lastError().text());
}

// Levels of transactions the server undid when it ended the connection, with the message a commit of one gives.
struct TLostLevels {
    int Count = 0;
    QString Message;
};

QHash<QString, TLostLevels> &LostLevels()
{
    thread_local QHash<QString, TLostLevels> lost;
    return lost;
}

// True when a lost level took the call: the server has already undone it.
bool TakeLostLevel(const QSqlDatabase &db)
{
    auto it = LostLevels().find(db.connectionName());
    if (it == LostLevels().end())
        return false;
    if (--it->Count <= 0)
        LostLevels().erase(it);
    return true;
}

// Connections with a read transaction open.
QSet<QString> &ReadOpen()
{
    thread_local QSet<QString> open;
    return open;
}

// Ends the connection's read transaction, if one is open.
void EndRead(QSqlDatabase &db)
{
    if (!ReadOpen().remove(db.connectionName()))
        return;
    EndTransactionStatements(db.connectionName());
    Run(db, QStringLiteral("COMMIT"));
}

// What runs when each connection's outermost transaction ends.
QHash<QString, std::vector<std::function<void(bool)>>> &EndHooks()
{
    thread_local QHash<QString, std::vector<std::function<void(bool)>>> hooks;
    return hooks;
}

void RunEndHooks(const QString &connectionName, bool committed)
{
    const std::vector<std::function<void(bool)>> hooks = EndHooks().take(connectionName);
    for (const auto &hook : hooks)
        hook(committed);
}

QString SavepointName(int depth)
{
    return QStringLiteral("th_sp_%1").arg(depth);
}

} // namespace

int TransDepth(const QSqlDatabase &db)
{
    return Depths().value(db.connectionName(), 0);
}
bool InTransaction(const QSqlDatabase &db)
{
    return TransDepth(db) > 0;
}

int BeginTrans(QSqlDatabase &db)
{
    if (!db.isOpen() && !ReopenLostConnection(db))
        throw EDatabaseError("Connection is not open.");
    int &depth = Depths()[db.connectionName()];
    if (depth == 0) {
        LostLevels().remove(db.connectionName());
        EndRead(db);
        try {
            Run(db, TSqlDialect::ForDatabase(db).BeginWriteSql());
        } catch (const EDatabaseError &) {
            // Nothing is lost before the transaction has begun.
            if (!ReopenLostConnection(db))
                throw;
            Run(db, TSqlDialect::ForDatabase(db).BeginWriteSql());
        }
    } else
        Run(db, "SAVEPOINT " + SavepointName(depth + 1));
    return ++depth;
}

void CommitTrans(QSqlDatabase &db)
{
    auto it = Depths().find(db.connectionName());
    if (it == Depths().end() || it.value() == 0) {
        const QString message = LostLevels().value(db.connectionName()).Message;
        if (TakeLostLevel(db))
            throw EDatabaseError(message);
        throw EDatabaseError("No transaction is active.");
    }
    const int depth = it.value();
    // Kept reads go first: the embedded database ends a transaction's unfinished reads with it.
    if (depth == 1)
        EndTransactionStatements(db.connectionName());
    try {
        Run(db, depth == 1 ? QStringLiteral("COMMIT") : "RELEASE SAVEPOINT " + SavepointName(depth));
    } catch (const EDatabaseError &) {
        ReopenLostConnection(db);
        throw;
    }
    --it.value();
    if (depth == 1)
        RunEndHooks(db.connectionName(), true);
}

void RollbackTrans(QSqlDatabase &db)
{
    auto it = Depths().find(db.connectionName());
    if (it == Depths().end() || it.value() == 0) {
        if (TakeLostLevel(db))
            return;
        throw EDatabaseError("No transaction is active.");
    }
    const int depth = it.value();
    // The depth goes down even when the server refuses, so the program's count never outlives the server's.
    --it.value();
    if (depth == 1) {
        RunEndHooks(db.connectionName(), false);
        EndTransactionStatements(db.connectionName());
        Run(db, "ROLLBACK");
    } else {
        Run(db, "ROLLBACK TO SAVEPOINT " + SavepointName(depth));
        Run(db, "RELEASE SAVEPOINT " + SavepointName(depth));
    }
}

bool InReadTransaction(const QSqlDatabase &db)
{
    return ReadOpen().contains(db.connectionName());
}

TReadTransaction::TReadTransaction(QSqlDatabase &db) : fDb(db)
{
    if (TSqlDialect::ForDatabase(db).Backend() != TSqlBackend::SQLite || !db.isOpen() || InTransaction(db) ||
        InReadTransaction(db))
        return;
    // A transaction begun outside this module, or any other refusal, leaves the reads to run one by one.
    QSqlQuery q(db);
    NoteExecutedStatement(QStringLiteral("BEGIN"));
    if (!q.exec(QStringLiteral("BEGIN")))
        return;
    ReadOpen().insert(db.connectionName());
    fOpen = true;
}

TReadTransaction::~TReadTransaction()
{
    if (!fOpen)
        return;
    try {
        EndRead(fDb);
    } catch (const std::exception &) {
        // Only reads ran in it: there is nothing a failed end could lose.
    }
}

void WhenTransactionEnds(const QSqlDatabase &db, std::function<void(bool committed)> then)
{
    if (!InTransaction(db)) {
        then(true);
        return;
    }
    EndHooks()[db.connectionName()].push_back(std::move(then));
}

void ForgetTransactions(const QString &connectionName)
{
    RunEndHooks(connectionName, false);
    ReadOpen().remove(connectionName);
    ForgetTransactionStatements(connectionName);
    Depths().remove(connectionName);
    LostLevels().remove(connectionName);
}

void LoseTransactions(const QString &connectionName, const QString &message)
{
    const int depth = Depths().take(connectionName);
    if (depth > 0)
        LostLevels()[connectionName] = {depth, message};
    RunEndHooks(connectionName, false);
}

TTransaction::TTransaction(QSqlDatabase &db) : fDb(db)
{
    BeginTrans(fDb);
}

TTransaction::~TTransaction()
{
    if (fOpen) {
        try {
            RollbackTrans(fDb);
        } catch (const std::exception &) {
            // A destructor must not throw; the failure that brought us here is the one the caller sees.
        }
    }
}

void TTransaction::Commit()
{
    // A commit that fails leaves the transaction open, and the destructor rolls it back.
    CommitTrans(fDb);
    fOpen = false;
}

void TTransaction::Rollback()
{
    fOpen = false;
    RollbackTrans(fDb);
}
