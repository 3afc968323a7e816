#pragma once
// Program sessions as locks record them, for tests: two processes of this machine, one still running and one that
// was killed, and the rows a session's program writes (its session row with a lease, its lock rows).
#include "data/Lock.h"
#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TLockSessions
{
public:
    TLockSessions();
    ~TLockSessions();
    TLockSessions(const TLockSessions &) = delete;
    TLockSessions &operator=(const TLockSessions &) = delete;
    // Without an Id when the processes could not be started.
    const TLock::TSession &Running() const { return fRunning; }
    const TLock::TSession &Killed() const { return fKilled; }
    // Writes both sessions' rows with a lease that does not run out within a test, so that only what can be seen
    // of their processes decides.
    void Record(const QSqlDatabase &db) const;

private:
    QProcess fAlive;
    TLock::TSession fRunning;
    TLock::TSession fKilled;
};

// The row a session's program writes: its lease, last renewed renewedAgo seconds before the database's now.
void RecordLockSession(const QSqlDatabase &db, const TLock::TSession &session, int leaseSeconds, int renewedAgo = 0);
// A lock row of a session, as its program writes it.
void LeaveLock(const QSqlDatabase &db, const QString &user, const QString &object, const QString &session);

// What starts a program in a process-number namespace of its own, so that this machine cannot see its process.
QStringList OwnPidNamespace();
// Whether this machine refuses such a namespace (a container without the right), and why.
bool PidNamespacesRefused(QString *why);
