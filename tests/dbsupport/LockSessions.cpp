#include "tests/dbsupport/LockSessions.h"
#include "data/Lock.h"

TLockSessions::TLockSessions()
{
    QProcess killed;
    for (QProcess *p : {&fAlive, &killed}) {
        p->start("sleep", {"60"});
        if (!p->waitForStarted(5000))
            return;
    }
    fRunning = TLock::SessionIdOf(fAlive.processId());
    const QString ended = TLock::SessionIdOf(killed.processId());
    killed.kill();
    if (killed.waitForFinished(5000))
        fKilled = ended;
}

TLockSessions::~TLockSessions()
{
    fAlive.kill();
    fAlive.waitForFinished(5000);
}
