#pragma once
// Record locks in table locks: one row per locked object (type and object key), naming who holds it and since
// when. A TLock takes and gives back one row; a TLocks list holds the locks of a batch.
#include "util/DateTime.h"
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <vector>

// Tells the program at once of a lock it held that somebody else took while it could not see the database (a
// server restarted, a lease that ran out). The windows that keep an object open under a lock listen.
class TLockEvents : public QObject
{
    Q_OBJECT
public:
    static TLockEvents &Instance();

signals:
    // The lock of that type and object is no longer this program's: holder has held it since `since`.
    void Lost(const QString &type, const QString &object, const QString &holder, TDateTime since);
};

class TLock
{
public:
    // An empty label becomes "Record". A date of 0 means "now" when the lock is taken.
    TLock(const QSqlDatabase &connection, const QString &label, TDateTime date, const QString &userName,
          const QString &object, const QString &type);
    ~TLock();
    TLock(const TLock &) = delete;
    TLock &operator=(const TLock &) = delete;

    // One attempt, no waiting. When another row is there (the same user's included), the lock stays free and
    // takes over the holder's name and time for Message; a row this session left when its release could not
    // reach the database, and that none of its locks holds, is taken again, and so is a stale one.
    bool Obtain();
    // Deletes the row this lock wrote (never one somebody else took since); stays held only when no single
    // row went. Returns whether the lock was held before.
    bool Release();

    bool Valid() const { return fValid; }
    const QString &UserName() const { return fUserName; }
    TDateTime Date() const { return fDate; }
    const QString &Label() const { return fLabel; }
    const QString &Object() const { return fObject; }
    const QString &Type() const { return fType; }

    QString Message() const;
    QString GetMessage() const { return Message(); }
    QString MessageReadOnly() const;

    static bool IsLocked(const QSqlDatabase &connection, const QString &type, const QString &object);

    // Inside the caller's write transaction, before it saves what this lock guards: whether the row is still the
    // one this lock wrote (kept so until the transaction ends). A row another session holds now makes the lock
    // lost, as ReclaimAfterReopen says; an object nobody holds is taken again.
    bool Confirm();

    // A program session as a lock records it: a random identity made when the program starts, and what lets a
    // program of the same machine see whether the session still runs: the machine's and the boot's identity, the
    // process-number namespace, the process number and the moment the process started.
    struct TSession {
        QString Id, Host, Machine, Boot, PidNamespace;
        qint64 Pid = 0, PidStart = -1;
    };
    static const TSession &OwnSession();
    static QString SessionId() { return OwnSession().Id; }
    // The same for another process of this machine, with an identity of its own; a Pid of 0 when there is no such
    // process.
    static TSession SessionOf(qint64 pid);
    // Whether a session is provably gone: it is of this machine, this boot and this process-number namespace, and
    // its process no longer runs. A session of anywhere else cannot be seen from here and is not gone; its lease
    // decides.
    static bool SessionGone(const TSession &session);

    // Removes the stale locks of every user, for a log-on (userName is who the audit trail names): those whose
    // session is provably gone and those whose session's lease has run out by the database's clock; gives how
    // many went. Locks of this session, and of any session that renews its lease, stay, whatever became of the
    // server session that wrote them. Obtain, TLocks::ObtainAll and IsLocked pass over a stale lock they meet and
    // remove it the same way.
    static int ReleaseStale(const QSqlDatabase &connection, const QString &userName);
    // Renews this session's lease on every database where it holds locks; the program does it on a timer while it
    // holds any. A database that cannot be reached is tried again at the next turn. When the lease had run out,
    // the locks are looked at as after a reopen.
    static void RenewLeases();
    // After the connection was opened again: each lock this program holds on it is looked at. A row that is still
    // this session's stays; an object nobody holds is taken again; a row another session holds now means the lock
    // is lost: it is no longer held, names the new holder, and TLockEvents::Lost says so at once.
    static void ReclaimAfterReopen(const QSqlDatabase &connection);
    // Gives back every lock this program holds, for a program told to end; gives how many went.
    static int ReleaseAll();

private:
    friend class TLocks;
    friend struct TLockRows;
    QString fConnectionName;
    TDateTime fDate;
    QString fLabel;
    QString fObject;
    QString fType;
    QString fUserName;
    bool fValid = false;
    // Who takes the lock and when (0 = at the attempt); the fields above name the holder after a refusal, and a
    // later attempt must still write its own name.
    QString fOwnUser;
    TDateTime fOwnDate;
    // What this lock wrote, so that Release deletes only its own row.
    QString fWrittenBy;
    QDateTime fWrittenOn;
    // Where the server put that row when a batch wrote it (empty when not known): a batch gives its rows back by
    // their places, each checked to be still the row it wrote, where a look-up by key compares every object.
    QString fWrittenAt;
};

class TLocks
{
public:
    TLocks(const QSqlDatabase &connection, const QString &label, const QString &userName, const QString &type);
    ~TLocks();
    TLocks(const TLocks &) = delete;
    TLocks &operator=(const TLocks &) = delete;

    // A new lock of the list's type for the object, not yet obtained.
    TLock *AddLock(const QString &object, TDateTime date);
    // Tries every lock of the list not held yet, as Obtain does each, but a few dozen to a statement: one that
    // another row holds (the same user's included, but not a row this session left as Obtain says) stays free
    // and names that holder, and of two locks of one object the first is taken. Returns how many were taken.
    int ObtainAll();
    // Releases every lock, as Release does each but a few dozen to a statement; true when every one was held
    // (an empty list gives true).
    bool ReleaseAll();
    // Whether the table holds a row for any lock of the list not held, as a read sees it now, without waiting for
    // a transaction that writes one: another user's lock (or a leftover of this session's) that ObtainAll would
    // meet.
    bool AnyTaken() const;
    // The rows of the locks held went with a transaction that was rolled back: every lock is free again, without
    // a statement.
    void Forget();
    int Count() const { return int(fLocks.size()); }
    TLock *Items(int index) const { return fLocks.at(size_t(index)).get(); }

private:
    QSqlDatabase fConnection;
    QString fLabel;
    QString fType;
    QString fUserName;
    std::vector<std::unique_ptr<TLock>> fLocks;
};
