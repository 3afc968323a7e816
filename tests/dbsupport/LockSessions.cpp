/*
 * Builds lock sessions out of real processes and writes their rows. The constructor starts two
 * sleep processes, takes a TSession from each and kills one; Record passes both to
 * RecordLockSession, and LeaveLock adds a lock that names its session by the text given.
 * OwnPidNamespace is independent of these: it gives a command prefix, which PidNamespacesRefused
 * tries out.
 */
#include "tests/dbsupport/LockSessions.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include <QDateTime>

TLockSessions::TLockSessions()
{
    QProcess killed;
    for (QProcess *p : {&fAlive, &killed}) {
        // The running process lasts 60 seconds, so a test that relies on it has to be done by
        // then.
        p->start("sleep", {"60"});
        if (!p->waitForStarted(5000))
            return;
    }
    // Both sessions are read before the kill, while there is still a process to describe.
    fRunning = TLock::SessionOf(fAlive.processId());
    const TLock::TSession ended = TLock::SessionOf(killed.processId());
    killed.kill();
    // Waiting also reaps the process, so its number no longer belongs to a zombie. fKilled stays
    // empty unless the end is confirmed.
    if (killed.waitForFinished(5000) && ended.Pid > 0)
        fKilled = ended;
}

TLockSessions::~TLockSessions()
{
    fAlive.kill();
    fAlive.waitForFinished(5000);
}

void TLockSessions::Record(const QSqlDatabase &db) const
{
    for (const TLock::TSession *session : {&fRunning, &fKilled})
        RecordLockSession(db, *session, 3600);
}

void RecordLockSession(const QSqlDatabase &db, const TLock::TSession &session, int leaseSeconds, int renewedAgo)
{
    const bool sqlite = TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::SQLite;
    // The time is reckoned by the database's clock. For renewedAgo 90, SQLite adds the modifier
    // "-90 seconds", while PostgreSQL subtracts the interval "90 seconds".
    const QString renewed = sqlite ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now', :ago)")
                                   : QStringLiteral("now() - CAST(:ago AS interval)");
    ExecSql(db,
            QStringLiteral("INSERT INTO [locksessions] ([session], [host], [machine], [boot], [pidns], [pid], "
                           "[pidstart], [lease], [renewed]) VALUES (:session, :host, :machine, :boot, :pidns, :pid, "
                           ":start, :lease, %1)")
                .arg(renewed),
            {{":session", session.Id},
             {":host", session.Host},
             {":machine", session.Machine},
             {":boot", session.Boot},
             {":pidns", session.PidNamespace},
             {":pid", session.Pid},
             {":start", session.PidStart},
             {":lease", leaseSeconds},
             {":ago",
              sqlite ? QStringLiteral("-%1 seconds").arg(renewedAgo) : QStringLiteral("%1 seconds").arg(renewedAgo)}});
}

void LeaveLock(const QSqlDatabase &db, const QString &user, const QString &object, const QString &session)
{
    ExecSql(db,
            "INSERT INTO [locks] ([type], [object], [lockedby], [lockedon], [lockedsession]) "
            "VALUES ('qn', :object, :user, :on, :session)",
            {{":object", object}, {":user", user}, {":on", QDateTime::currentDateTime()}, {":session", session}});
}

QStringList OwnPidNamespace()
{
    // unshare itself stays outside the new namespace, so --fork is needed to put the program in
    // it. --kill-child ends that program when unshare dies.
    return {QStringLiteral("unshare"), QStringLiteral("--pid"), QStringLiteral("--fork"),
            QStringLiteral("--mount-proc"), QStringLiteral("--kill-child=SIGKILL")};
}

bool PidNamespacesRefused(QString *why)
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList wrapper = OwnPidNamespace();
    probe.start(wrapper.first(), wrapper.mid(1) << QStringLiteral("true"));
    if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        return false;
    *why = QString::fromLocal8Bit(probe.readAll()).trimmed();
    return true;
}
