#include "data/DbTransaction.h"
#include "data/DbConnection.h"
#include "data/ServerWatch.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "util/Exceptions.h"
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <libpq-fe.h>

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

// Transactions the server has undone, by connection, with the message every commit of them gives.
QHash<QString, QString> &Refused()
{
    thread_local QHash<QString, QString> refused;
    return refused;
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

// The server's id of each connection's outermost transaction, taken when it began.
QHash<QString, QString> &TransactionIds()
{
    thread_local QHash<QString, QString> ids;
    return ids;
}

bool IsServer(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

// The server's functions for a transaction's id and its fate took new names in version 13; the old ones remain.
bool NewTransactionFunctions(const QSqlDatabase &db)
{
    auto *conn = static_cast<PGconn *>(NativeHandle(db, "pg_conn*"));
    return conn && PQserverVersion(conn) >= 130000;
}

// Begins the outermost transaction; on a server it also takes the transaction's id, before anything can be
// committed, so that a commit whose answer is lost can be looked up afterwards.
void RunBegin(QSqlDatabase &db)
{
    Run(db, TSqlDialect::ForDatabase(db).BeginWriteSql());
    if (!IsServer(db))
        return;
    const QString sql = NewTransactionFunctions(db) ? QStringLiteral("SELECT CAST(pg_current_xact_id() AS text)")
                                                    : QStringLiteral("SELECT CAST(txid_current() AS text)");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    NoteExecutedStatement(sql);
    if (!q.exec(sql) || !q.next()) {
        const QString why = q.lastError().text();
        QSqlQuery rollback(db);
        rollback.exec(QStringLiteral("ROLLBACK"));
        throw EDatabaseError(why.isEmpty() ? QStringLiteral("The server gave no transaction id.") : why);
    }
    TransactionIds().insert(db.connectionName(), q.value(0).toString());
}

const char *const kLostWhileSaving = "The connection to the database was lost while the changes were being saved";

enum class TOutcome { Committed, RolledBack, Unknown };

// What the server says of the transaction, on a connection that works: "committed", "aborted", "in progress",
// or empty when it no longer knows (too old); raises when it cannot be asked.
QString TransactionStatus(const QSqlDatabase &db, const QString &id)
{
    const QString sql = NewTransactionFunctions(db) ? QStringLiteral("SELECT pg_xact_status(CAST(:id AS xid8))")
                                                    : QStringLiteral("SELECT txid_status(CAST(:id AS bigint))");
    QSqlQuery q = ExecSql(db, sql, {{QStringLiteral(":id"), id}});
    return q.next() ? q.value(0).toString() : QString();
}

// After the connection lost a commit's answer: opens it again, within the limit, and asks the server what became
// of the transaction. A transaction still in progress after a moment is one whose commit never arrived, held by
// a session the server has not yet seen go: that session is ended, so that it can never commit later, and
// the server asked once more. why is the reason for a rollback or for not knowing.
TOutcome LearnOutcome(QSqlDatabase &db, const QString &id, QString &why)
{
    const auto limit = ServerWaitLimits().Outcome;
    QElapsedTimer took;
    took.start();
    bool ended = false;
    QString lastFailure;
    constexpr qint64 kSettleMs = 1000;
    while (took.elapsed() <= limit.count()) {
        try {
            if (!db.isOpen())
                ReopenLostConnection(db);
            const QString status = TransactionStatus(db, id);
            if (status == QLatin1String("committed"))
                return TOutcome::Committed;
            if (status == QLatin1String("aborted")) {
                why = QStringLiteral("the server rolled the transaction back");
                return TOutcome::RolledBack;
            }
            if (status.isEmpty()) {
                why = QStringLiteral("the server no longer knows the transaction %1").arg(id);
                return TOutcome::Unknown;
            }
            if (!ended && took.elapsed() >= kSettleMs) {
                ended = true;
                EndOrphanedTransaction(db, id);
            }
            lastFailure = QStringLiteral("the transaction %1 was still in progress on the server").arg(id);
            QThread::msleep(100);
        } catch (const EDatabaseError &e) {
            lastFailure = e.Message();
            QThread::msleep(250);
        }
    }
    why = lastFailure.isEmpty() ? QStringLiteral("the server could not be asked") : lastFailure;
    if (!db.isOpen())
        why = QStringLiteral("the server was not back within %1 seconds (%2)")
                  .arg(double(limit.count()) / 1000, 0, 'g', 3)
                  .arg(why);
    return TOutcome::Unknown;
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
        Refused().remove(db.connectionName());
        EndRead(db);
        TransactionIds().remove(db.connectionName());
        try {
            RunBegin(db);
        } catch (const EDatabaseError &) {
            // Nothing is lost before the transaction has begun.
            if (!ReopenLostConnection(db))
                throw;
            RunBegin(db);
        }
    } else {
        try {
            Run(db, "SAVEPOINT " + SavepointName(depth + 1));
        } catch (const EDatabaseError &) {
            // A session the server ended took the outer transaction with it: that says so, and not in the
            // server's bare words.
            ReopenLostConnection(db);
            throw;
        }
    }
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
    // Left open, the transaction is rolled back by its caller.
    if (const auto refused = Refused().constFind(db.connectionName()); refused != Refused().constEnd())
        throw EDatabaseError(refused.value());
    // Kept reads go first: the embedded database ends a transaction's unfinished reads with it.
    if (depth == 1)
        EndTransactionStatements(db.connectionName());
    try {
        Run(db, depth == 1 ? QStringLiteral("COMMIT") : "RELEASE SAVEPOINT " + SavepointName(depth));
    } catch (const EDatabaseError &) {
        const QString id = depth == 1 && !db.isOpen() ? TransactionIds().value(db.connectionName()) : QString();
        // A server that answered refused the commit and ended the transaction itself; a savepoint's release whose
        // answer was lost took the transaction with it before any commit was sent.
        if (id.isEmpty()) {
            ReopenLostConnection(db);
            throw;
        }
        // The commit may or may not have reached the server: running it again could not tell, so the server is
        // asked what became of the transaction.
        it.value() = 0;
        TransactionIds().remove(db.connectionName());
        QString why;
        const TOutcome outcome = LearnOutcome(db, id, why);
        // What waits for the end of the transaction learns it as the server made it; an outcome not known counts
        // as not saved, so that nothing takes the changes for stored.
        RunEndHooks(db.connectionName(), outcome == TOutcome::Committed);
        if (outcome == TOutcome::Committed)
            return;
        const QString message =
            outcome == TOutcome::RolledBack
                ? QString::fromLatin1(kLostWhileSaving) +
                      QStringLiteral(". It has been opened again, and the changes were not saved: %1. Please repeat "
                                     "the last action.")
                          .arg(why)
                : QString::fromLatin1(kLostWhileSaving) +
                      QStringLiteral(", and the outcome is not known: %1. Please check whether the changes are there "
                                     "before you repeat the last action.")
                          .arg(why);
        LostLevels()[db.connectionName()] = {1, message};
        if (outcome == TOutcome::Unknown)
            throw EOutcomeUnknown(message);
        throw EDatabaseError(message);
    }
    if (--it.value() == 0)
        TransactionIds().remove(db.connectionName());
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
        Refused().remove(db.connectionName());
        TransactionIds().remove(db.connectionName());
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
    Refused().remove(connectionName);
    TransactionIds().remove(connectionName);
}

QString LoseTransactions(const QString &connectionName, const QString &message)
{
    const int depth = Depths().take(connectionName);
    Refused().remove(connectionName);
    if (depth > 0)
        LostLevels()[connectionName] = {depth, message};
    RunEndHooks(connectionName, false);
    return TransactionIds().take(connectionName);
}

void RefuseCommits(const QSqlDatabase &db, const QString &message)
{
    if (InTransaction(db))
        Refused().insert(db.connectionName(), message);
}

bool EndOrphanedTransaction(const QSqlDatabase &db, const QString &transactionId)
{
    if (transactionId.isEmpty() || !IsServer(db) || !db.isOpen())
        return false;
    // The server lists a session's transaction by its 32-bit id, the full id less its epoch.
    bool ok = false;
    const qulonglong full = transactionId.toULongLong(&ok);
    if (!ok)
        return false;
    try {
        QSqlQuery q = ExecSql(db,
                              "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE backend_xid = "
                              "CAST(:xid AS xid) AND pid <> pg_backend_pid()",
                              {{QStringLiteral(":xid"), QString::number(full & 0xffffffffULL)}});
        while (q.next()) {
        }
        return true;
    } catch (const EDatabaseError &) {
        return false;
    }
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
