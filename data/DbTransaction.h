#pragma once
// Transactions on one connection nest: the outermost begins a write transaction, inner ones are savepoints,
// so a model object can save inside its caller's transaction and still undo only its own part.
#include "util/Exceptions.h"
#include <QSqlDatabase>
#include <QString>

#include <functional>

// A change whose answer the connection lost, and whose outcome could not be learned afterwards: the server may
// or may not have made it. Its message says so plainly, so that nobody repeats the change without looking.
class EOutcomeUnknown : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

// Returns the depth after beginning (1 for the outermost). On a server the outermost also learns the
// transaction's id, so that a commit whose answer is lost can be looked up afterwards.
int BeginTrans(QSqlDatabase &db);
// When the connection to a server is lost with the commit's answer, the connection is opened again and the
// server asked what became of the transaction: committed returns as a commit does; rolled back raises
// EDatabaseError saying the changes were not saved; when that cannot be learned within the limit, EOutcomeUnknown.
void CommitTrans(QSqlDatabase &db);
void RollbackTrans(QSqlDatabase &db);
int TransDepth(const QSqlDatabase &db);
bool InTransaction(const QSqlDatabase &db);

// Scoped transaction: rolls back unless committed.
class TTransaction
{
public:
    explicit TTransaction(QSqlDatabase &db);
    ~TTransaction();
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;
    void Commit();
    void Rollback();

private:
    QSqlDatabase &fDb;
    bool fOpen = true;
};

// Several reads that belong together (one object's rows). On the embedded database they run in one read
// transaction, so the file is locked and checked once for all of them rather than at every statement, and they
// all see one state of it; a server reads each statement for itself, so there it does nothing. Nothing happens
// inside a write transaction either, and a write transaction begun while it is open ends it first.
class TReadTransaction
{
public:
    explicit TReadTransaction(QSqlDatabase &db);
    ~TReadTransaction();
    TReadTransaction(const TReadTransaction &) = delete;
    TReadTransaction &operator=(const TReadTransaction &) = delete;

private:
    QSqlDatabase &fDb;
    bool fOpen = false;
};
// Whether a TReadTransaction holds the connection's reads together.
bool InReadTransaction(const QSqlDatabase &db);

// Runs then when the connection's outermost transaction ends, with whether it committed; at once (committed)
// outside a transaction. What a nested save wrote is kept only if the transaction around it commits too, so an
// object that noted what it saved hears here whether it was kept.
void WhenTransactionEnds(const QSqlDatabase &db, std::function<void(bool committed)> then);

// Drops the nesting count of a connection that is being closed.
void ForgetTransactions(const QString &connectionName);
// The server ended the connection with transactions open, so the server has undone them: the callers' rollbacks
// of those levels do nothing more, and a commit of one raises EDatabaseError with the message. Returns the
// server's id of the outermost transaction (empty when it is not known).
QString LoseTransactions(const QString &connectionName, const QString &message);
// The server refused a statement and undid what the transaction had done, so that it could end another
// session's wait on this one (a deadlock) or because another session's change crossed it (a serialization
// failure): nothing of the transaction may be kept. From now until its outermost level is rolled back, every
// commit of it raises EDatabaseError with the message, so that no caller keeps part of it by mistake.
void RefuseCommits(const QSqlDatabase &db, const QString &message);
// On a connection opened again: a session of this program that the server still keeps with the transaction of the
// id given (its connection lost in between) is ended, so that it lets go of what it holds and can never commit
// later. Returns false when it could not be asked.
bool EndOrphanedTransaction(const QSqlDatabase &db, const QString &transactionId);
