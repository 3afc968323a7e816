#pragma once
// Backing up and restoring the whole database. The embedded database is copied page by page (VACUUM INTO for the
// backup, the online backup API for the restore); the shared server is dumped with pg_dump and restored through
// the program's own connection while every other session is kept out. There is no server-side history of
// backups here, so each backup file gets a small ".ini" beside it that the list of earlier backups is read from.
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

struct TBackupInfo {
    QString FileName; // the backup file with its folder
    QString ServerName;
    QString DatabaseName;
    QDateTime BackupStart;
    QDateTime BackupFinish;
    QString BackupType = QStringLiteral("Database");
    qint64 BackupSize = 0;
    QString LogicalName;
    QString BackupsetName;
    QString Description;
};

// "<database>_yyyy-mm-dd_hhnn.bak".
QString BackupFileName(const QString &databaseName, const QDateTime &when);
// What the user typed as a backup name, as a bare file name: control characters and \ / : * ? " < > | go, so the
// file always lands in the backup folder.
QString CleanBackupName(const QString &typed);
// The name a database is known by in backups: the file's base name (embedded) or the database name (server).
QString BackupDatabaseName(const QSqlDatabase &db);

// Told on the caller's thread, about ten times a second while a backup runs, how many bytes of the backup are
// written so far; answering false cancels the backup.
using TBackupProgress = std::function<bool(qint64 written)>;

// Writes a full backup of the connection's database to folder/fileName (an earlier file of that name is
// replaced only once the new backup is complete) with its description file, and returns what was recorded.
// The copy is made on a thread or in a process of its own, so the caller's thread only waits for it between
// calls of progress. The server's dump tool is watched as the program's own connections are: when neither its
// output, nor its own work, nor its session on the server moves for the program's bound on a silent server, it
// is ended. Raises EDatabaseError with the reason when the backup cannot be made (a full disk is said as
// such), EAbort when progress cancelled it; no part of the new backup is left behind either way.
TBackupInfo BackupDatabase(QSqlDatabase &db, const QString &folder, const QString &fileName, const QString &description,
                           const TBackupProgress &progress = {});
// Removes what backups that were killed left in folder (their unfinished copies, each a whole database), leaving
// alone those still being written by a running program and every file of another name.
void RemoveBackupLeftovers(const QString &folder);
// The backups recorded in folder, newest finish first; an empty database name lists every database's.
QList<TBackupInfo> ListBackups(const QString &folder, const QString &databaseName = QString());
// The backups of the connection's database alone: its name on its server, in its own kind of file (an embedded
// database and a server one may share a name and a folder).
QList<TBackupInfo> ListBackups(const QString &folder, const QSqlDatabase &of);

// Where a restore stands when it tells its caller.
enum class TRestoreStep {
    // The backup is read and checked, and the restore takes hold of the database (its connection, bounded as every
    // wait on a silent server is, and its first statements): nothing has been changed yet.
    Preparing,
    // The restore holds the database: other sessions cannot write (embedded) or reach the tables (server).
    Holding,
    // The restore is being made (its commit sent, or the last step of the embedded copy under way, or the outcome
    // of a commit whose answer was lost being learnt): it can no longer be cancelled.
    Finishing,
    // The restore was cancelled and is being undone: the database stays as it was.
    Cancelling
};
// Called on the caller's thread about ten times a second from the restore's first moment to its end, and at least
// every fifty of its statements, with the step it is at. Answering false cancels the restore while it is preparing
// or holding the database; the answer is passed over at the later steps. The restore is never made while a call at
// Preparing or Holding is under way, and no such call follows it (tests look at other connections then, or kill the
// program).
using TRestoreProgress = std::function<bool(TRestoreStep step)>;
// Replaces the content of the connection's database by the backup. The backup is checked first (it must be a
// complete backup of this program's schema); other sessions cannot write (embedded) or reach the tables
// (server: they wait) until the restore has ended, and server sessions open at the start are ended. The work (the
// client tool's process, the server's statements, small steps of the embedded copy) runs beside the caller's
// thread, on a connection of its own that the server watch follows as every other and that waits no longer to
// connect than the watch's bound on a silent server: the caller's thread only waits for it between calls of
// progress, at every step. The caller's connection is closed meanwhile (nothing on the caller's thread can then
// wait for the restore) and open again at the end, unless its server was just found silent; an embedded database
// that lives in that connection's memory alone is restored on it, on the caller's thread. A restore that stops
// part-way, cancelled, failed, its session lost or its process killed, leaves the old data whole and the database
// open to all, and removes its work files. The caller must reopen the connection along the normal path so the
// schema check runs again. Raises EAbort when progress cancelled it and EDatabaseError on failure, both saying
// that the database is as it was (a lost session, or a server that did not answer the restore's connection, says
// that the connection to the database was lost or could not be opened, and why). When the server's answer to its
// commit was lost, the server is asked what became of it: a restore the server made returns as any other, one it
// did not make says so; only when that cannot be learnt does the message say that the database holds either the
// old data or the whole backup.
void RestoreDatabase(QSqlDatabase &db, const QString &backupFile, const TRestoreProgress &progress = {});
// The other sessions a restore would end or keep out: on the server every other client session of the database,
// whoever opened it; embedded, the connected users other than those named in own.
int OtherSessionCount(const QSqlDatabase &db, const QStringList &own);

// The program that runs a tool of the server's client (pg_dump, pg_restore): the newest installed version first,
// then the search path; empty when there is none.
QString FindPgTool(const QString &tool);
