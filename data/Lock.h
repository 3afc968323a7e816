#pragma once
// Record locks in table locks: one row per locked object (type and object key), naming who holds it and since
// when. A TLock takes and gives back one row; a TLocks list holds the locks of a batch.
#include "util/DateTime.h"
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <vector>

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
    // This program's session as a lock records it: the machine, the process and the moment it started, so that
    // a process number used again later is not taken for the session.
    static QString SessionId();
    // The same for another process of this machine; empty when no such process runs.
    static QString SessionIdOf(qint64 pid);
    // Whether a session recorded by SessionId is still running; a session of another machine cannot be seen
    // from here and counts as running.
    static bool SessionRuns(const QString &session);
    // Removes the stale locks of every user, for a log-on (userName is who the audit trail names): those of
    // sessions of this machine that no longer run (a program that was killed or crashed) and, on a server, those
    // whose server session has ended, whatever machine took them; gives how many went. Locks taken by this
    // session, by a session still running or by one of another machine whose server session is still there stay.
    // Obtain, TLocks::ObtainAll and IsLocked pass over a stale lock they meet and remove it the same way.
    static int ReleaseStale(const QSqlDatabase &connection, const QString &userName);
    // After the connection was opened again on the server: the rows of this program's locks on it name the new
    // server session, and a row another user removed as stale meanwhile is written again where nobody took the
    // object.
    static void ReclaimAfterReopen(const QSqlDatabase &connection);
    // Gives back every lock this program holds, for a program told to end; gives how many went.
    static int ReleaseAll();

private:
    friend class TLocks;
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
    int Count() const { return int(fLocks.size()); }
    TLock *Items(int index) const { return fLocks.at(size_t(index)).get(); }

private:
    QSqlDatabase fConnection;
    QString fLabel;
    QString fType;
    QString fUserName;
    std::vector<std::unique_ptr<TLock>> fLocks;
};
