#include "data/DbTransaction.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "util/Exceptions.h"
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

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
    if (!q.exec(sql))
        throw EDatabaseError(q.lastError().text());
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
    if (!db.isOpen())
        throw EDatabaseError("Connection is not open.");
    int &depth = Depths()[db.connectionName()];
    if (depth == 0)
        Run(db, TSqlDialect::ForDatabase(db).BeginWriteSql());
    else
        Run(db, "SAVEPOINT " + SavepointName(depth + 1));
    return ++depth;
}

void CommitTrans(QSqlDatabase &db)
{
    auto it = Depths().find(db.connectionName());
    if (it == Depths().end() || it.value() == 0)
        throw EDatabaseError("No transaction is active.");
    const int depth = it.value();
    // Kept statements go first: the embedded database ends a transaction's unfinished reads with it.
    if (depth == 1)
        ForgetTransactionStatements(db.connectionName());
    Run(db, depth == 1 ? QStringLiteral("COMMIT") : "RELEASE SAVEPOINT " + SavepointName(depth));
    --it.value();
}

void RollbackTrans(QSqlDatabase &db)
{
    auto it = Depths().find(db.connectionName());
    if (it == Depths().end() || it.value() == 0)
        throw EDatabaseError("No transaction is active.");
    const int depth = it.value();
    // The depth goes down even when the server refuses, so the program's count never outlives the server's.
    --it.value();
    if (depth == 1) {
        ForgetTransactionStatements(db.connectionName());
        Run(db, "ROLLBACK");
    } else {
        Run(db, "ROLLBACK TO SAVEPOINT " + SavepointName(depth));
        Run(db, "RELEASE SAVEPOINT " + SavepointName(depth));
    }
}

void ForgetTransactions(const QString &connectionName)
{
    ForgetTransactionStatements(connectionName);
    Depths().remove(connectionName);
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
    fOpen = false;
    CommitTrans(fDb);
}

void TTransaction::Rollback()
{
    fOpen = false;
    RollbackTrans(fDb);
}
