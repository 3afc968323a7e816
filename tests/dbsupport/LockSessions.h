#pragma once
// Two program sessions of this machine as locks record them: one still running and one that was killed.
#include <QProcess>
#include <QString>

class TLockSessions
{
public:
    TLockSessions();
    ~TLockSessions();
    TLockSessions(const TLockSessions &) = delete;
    TLockSessions &operator=(const TLockSessions &) = delete;
    // Empty when the processes could not be started.
    const QString &Running() const { return fRunning; }
    const QString &Killed() const { return fKilled; }

private:
    QProcess fAlive;
    QString fRunning;
    QString fKilled;
};
