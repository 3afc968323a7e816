#include "data/Backup.h"

#include "data/DbTransaction.h"
#include "data/ServerWatch.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "util/Exceptions.h"
#include "util/IniFiles.h"
#include "util/OvPathFunctions.h"
#include "util/OvPaths.h"

#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QVersionNumber>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace
{

const QString kInfoSection = QStringLiteral("Backup");
const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr int kToolTimeoutMs = 3600 * 1000;

bool IsSqlite(const QSqlDatabase &db)
{
    return TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::SQLite;
}

QString InfoFileOf(const QString &backupFile)
{
    return backupFile + QStringLiteral(".ini");
}

// A file name in the same folder that nothing else uses, so a backup is complete before it takes the real name.
QString PartialName(const QString &target)
{
    return target + QStringLiteral(".partial");
}

void ReplaceFile(const QString &from, const QString &to)
{
    if (!MoveFileIntoPlace(from, to)) {
        QFile::remove(from);
        throw EDatabaseError(QStringLiteral("Cannot write the backup file %1").arg(to));
    }
}

sqlite3 *SqliteHandle(const QSqlDatabase &db)
{
    auto *handle = static_cast<sqlite3 *>(NativeHandle(db, "sqlite3*"));
    if (!handle)
        throw EDatabaseError(QStringLiteral("The database connection is not open"));
    return handle;
}

// The backup file opened read-only, closed when it goes out of scope.
struct TSqliteFile {
    sqlite3 *Handle = nullptr;
    ~TSqliteFile()
    {
        if (Handle)
            sqlite3_close(Handle);
    }
};

QString SqliteSingleValue(sqlite3 *handle, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    QString result;
    if (sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return result;
}

void CheckSqliteBackup(const QString &file, TSqliteFile &source)
{
    if (!QFileInfo(file).isFile())
        throw EDatabaseError(QStringLiteral("The backup file %1 does not exist").arg(file));
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &source.Handle, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        throw EDatabaseError(QStringLiteral("The backup file %1 cannot be opened").arg(file));
    if (SqliteSingleValue(source.Handle, "PRAGMA integrity_check") != QLatin1String("ok"))
        throw EDatabaseError(QStringLiteral("The backup file %1 is not a sound database").arg(file));
    if (SqliteSingleValue(source.Handle, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                         "name = 'version'") != QLatin1String("1"))
        throw EDatabaseError(QStringLiteral("The file %1 is not a backup of this program's database").arg(file));
}

void RestoreSqlite(QSqlDatabase &db, const QString &file, const TRestoreProgress &progress)
{
    if (InTransaction(db))
        throw EDatabaseError(QStringLiteral("The database cannot be restored inside a transaction"));
    TSqliteFile source;
    CheckSqliteBackup(file, source);
    sqlite3 *dest = SqliteHandle(db);
    sqlite3_backup *backup = sqlite3_backup_init(dest, "main", source.Handle, "main");
    if (!backup)
        throw EDatabaseError(
            QStringLiteral("The database could not be restored: %1").arg(QString::fromUtf8(sqlite3_errmsg(dest))));
    // Small steps, so the caller can repaint; the destination's write lock is held from the first step to the
    // end, so no other connection can write in between.
    int rc = SQLITE_OK;
    int busyTries = 0;
    for (;;) {
        rc = sqlite3_backup_step(backup, 16);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busyTries > 100)
                break;
            QThread::msleep(100);
            continue;
        }
        if (rc != SQLITE_OK)
            break;
        if (progress)
            progress();
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw EDatabaseError(
            QStringLiteral("The database could not be restored: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

void BackupSqlite(QSqlDatabase &db, const QString &partial)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("VACUUM INTO ?"));
    q.addBindValue(partial);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
}

// --- the shared server --------------------------------------------------------------------------------------

// The connection's settings for the client tools, in their environment (never on the command line, where every
// local user can read them). A password goes into a private password file for the run.
class TPgToolEnvironment
{
public:
    explicit TPgToolEnvironment(const QSqlDatabase &db) : fEnv(QProcessEnvironment::systemEnvironment())
    {
        if (!db.hostName().isEmpty())
            fEnv.insert(QStringLiteral("PGHOST"), db.hostName());
        if (db.port() > 0)
            fEnv.insert(QStringLiteral("PGPORT"), QString::number(db.port()));
        if (!db.userName().isEmpty())
            fEnv.insert(QStringLiteral("PGUSER"), db.userName());
        fEnv.insert(QStringLiteral("PGDATABASE"), db.databaseName());
        fEnv.remove(QStringLiteral("PGPASSWORD"));
        if (!db.password().isEmpty()) {
            if (!fDir.isValid())
                throw EDatabaseError(QStringLiteral("Cannot create a private folder for the password file"));
            const QString passFile = fDir.filePath(QStringLiteral("pgpass"));
            QFile f(passFile);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw EDatabaseError(QStringLiteral("Cannot write the password file"));
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QString password = db.password();
            password.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                .replace(QLatin1Char(':'), QStringLiteral("\\:"));
            f.write(QStringLiteral("*:*:*:*:%1\n").arg(password).toUtf8());
            f.close();
            fEnv.insert(QStringLiteral("PGPASSFILE"), passFile);
        }
    }
    const QProcessEnvironment &Env() const { return fEnv; }

private:
    QTemporaryDir fDir{RunWorkFolderTemplate()}; // removed with the password file when the run ends
    QProcessEnvironment fEnv;
};

// Runs a client tool with an argument list (no shell); stdout goes to outputFile when given. Raises with the
// tool's own error text when it fails. A tool that works on the server of `server` is given up when that server
// stops answering while it runs; a server that answers is given the tool's full time.
void RunPgTool(const QString &tool, const QStringList &arguments, const TPgToolEnvironment &env,
               const QString &outputFile = QString(), const QSqlDatabase *server = nullptr)
{
    const QString program = FindPgTool(tool);
    if (program.isEmpty())
        throw EDatabaseError(QStringLiteral("The program %1 is not installed").arg(tool));
    QProcess process;
    process.setProcessEnvironment(env.Env());
    // What the tools write holds password hashes: nobody but the owner may read it.
    process.setChildProcessModifier([] { ::umask(077); });
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile, QIODevice::Truncate);
    process.start(program, arguments);
    if (!process.waitForStarted())
        throw EDatabaseError(QStringLiteral("The program %1 could not be started").arg(tool));
    QElapsedTimer running;
    running.start();
    const int look = int(ServerWaitLimits().Quiet.count());
    while (!process.waitForFinished(server ? look : kToolTimeoutMs)) {
        const bool timedOut = !server || running.elapsed() >= kToolTimeoutMs;
        if (timedOut || !ServerAnswers(*server)) {
            process.kill();
            process.waitForFinished();
            throw EDatabaseError(timedOut ? QStringLiteral("The program %1 did not finish").arg(tool)
                                          : ServerDidNotAnswer(*server));
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        throw EDatabaseError(err.isEmpty() ? QStringLiteral("%1 failed").arg(tool) : err);
    }
}

void BackupPostgres(QSqlDatabase &db, const QString &partial)
{
    TPgToolEnvironment env(db);
    // Row inserts rather than COPY, so the restore can run the archive through the program's own connection.
    // The connection options that bound the program's own waits hold for the dump's connection as well.
    RunPgTool(QStringLiteral("pg_dump"),
              {QStringLiteral("-Fc"), QStringLiteral("--inserts"), QStringLiteral("--rows-per-insert=500"),
               QStringLiteral("--no-password"), QStringLiteral("--dbname=") + ServerKeepaliveOptions(),
               QStringLiteral("-f"), partial},
              env, QString(), &db);
}

// The restore script of an archive: the statements to run, without the client's own meta-commands.
QString PostgresRestoreScript(const QSqlDatabase &db, const QString &file)
{
    if (!QFileInfo(file).isFile())
        throw EDatabaseError(QStringLiteral("The backup file %1 does not exist").arg(file));
    TPgToolEnvironment env(db);
    QTemporaryDir dir(RunWorkFolderTemplate());
    if (!dir.isValid())
        throw EDatabaseError(QStringLiteral("Cannot create a temporary folder"));
    const QString list = dir.filePath(QStringLiteral("toc.txt"));
    try {
        RunPgTool(QStringLiteral("pg_restore"), {QStringLiteral("-l"), file}, env, list);
    } catch (const EDatabaseError &) {
        throw EDatabaseError(QStringLiteral("The file %1 is not a backup of this program's database").arg(file));
    }
    QFile toc(list);
    if (!toc.open(QIODevice::ReadOnly) ||
        !QString::fromUtf8(toc.readAll()).contains(QStringLiteral(" TABLE public version ")))
        throw EDatabaseError(QStringLiteral("The file %1 is not a backup of this program's database").arg(file));
    const QString sqlFile = dir.filePath(QStringLiteral("restore.sql"));
    RunPgTool(QStringLiteral("pg_restore"),
              {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--no-owner"),
               QStringLiteral("--no-privileges"), QStringLiteral("-f"), QStringLiteral("-"), file},
              env, sqlFile);
    QFile script(sqlFile);
    if (!script.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Cannot read the restore script"));
    QStringList lines = QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'));
    // The client tools fence the script with "\restrict" and "\unrestrict" lines, which only psql understands.
    auto dropMeta = [](QString &line, const QString &command) {
        if (line.startsWith(command + QLatin1Char(' ')))
            line.clear();
    };
    for (QString &line : lines) {
        if (!line.trimmed().isEmpty() && !line.startsWith(QStringLiteral("--"))) {
            dropMeta(line, QStringLiteral("\\restrict"));
            break;
        }
    }
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (!it->trimmed().isEmpty() && !it->startsWith(QStringLiteral("--"))) {
            dropMeta(*it, QStringLiteral("\\unrestrict"));
            break;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void RunOrThrow(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw EDatabaseError(q.lastError().text());
}

void RestorePostgres(QSqlDatabase &db, const QString &file, const TRestoreProgress &progress)
{
    if (InTransaction(db))
        throw EDatabaseError(QStringLiteral("The database cannot be restored inside a transaction"));
    const QString script = PostgresRestoreScript(db, file);
    const QStringList statements = TSqlDialect::ForDatabase(db).SplitStatements(script);
    QSqlQuery q(db);
    QString failure;
    // The database is never closed to newcomers: a closed database stays closed when the process that closed it
    // dies, and then nobody, this program included, can connect until an owner opens it by hand. Instead the
    // restore is one transaction that holds every table for itself from its start: the sessions open now are
    // ended, those opened meanwhile wait for its end, and a restore stopped half-way, even by a killed process,
    // is rolled back by the server and leaves the database as it was.
    try {
        RunOrThrow(q, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                     "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
        RunOrThrow(q, QStringLiteral("BEGIN"));
        try {
            RunOrThrow(q, QStringLiteral("SET LOCAL statement_timeout = 0"));
            RunOrThrow(q, QStringLiteral("SELECT string_agg(format('%I.%I', schemaname, tablename), ', ') "
                                         "FROM pg_tables WHERE schemaname = current_schema()"));
            const QString tables = q.next() ? q.value(0).toString() : QString();
            if (!tables.isEmpty())
                RunOrThrow(q, QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(tables));
            int n = 0;
            for (const QString &statement : statements) {
                RunOrThrow(q, statement);
                if (progress && ++n % 50 == 0)
                    progress();
            }
            if (progress)
                progress();
            RunOrThrow(q, QStringLiteral("COMMIT"));
        } catch (const EDatabaseError &) {
            q.exec(QStringLiteral("ROLLBACK"));
            throw;
        }
    } catch (const EDatabaseError &e) {
        failure = e.Message();
    }
    // The script changes session settings (the search path among them).
    q.exec(QStringLiteral("RESET ALL"));
    if (!failure.isEmpty())
        throw EDatabaseError(QStringLiteral("The database could not be restored: %1").arg(failure));
}

QString ServerNameOf(const QSqlDatabase &db)
{
    if (IsSqlite(db))
        return QSysInfo::machineHostName();
    return db.hostName().isEmpty() ? QStringLiteral("localhost") : db.hostName();
}

} // namespace

QString BackupFileName(const QString &databaseName, const QDateTime &when)
{
    return databaseName + when.toString(QStringLiteral("_yyyy-MM-dd_HHmm")) + QStringLiteral(".bak");
}

QString CleanBackupName(const QString &typed)
{
    QString result;
    for (const QChar c : typed) {
        if (c.category() == QChar::Other_Control || QStringLiteral("\\/:*?\"<>|").contains(c))
            continue;
        result += c;
    }
    result = result.trimmed();
    // A name of dots alone would name the folder or its parent.
    if (std::all_of(result.cbegin(), result.cend(), [](QChar c) { return c == QLatin1Char('.'); }))
        result.clear();
    return result;
}

QString BackupDatabaseName(const QSqlDatabase &db)
{
    if (IsSqlite(db))
        return QFileInfo(db.databaseName()).completeBaseName();
    return db.databaseName();
}

TBackupInfo BackupDatabase(QSqlDatabase &db, const QString &folder, const QString &fileName, const QString &description)
{
    if (!db.isOpen())
        throw EDatabaseError(QStringLiteral("The database connection is not open"));
    const QString bare = CleanBackupName(fileName);
    if (bare.isEmpty())
        throw EDatabaseError(QStringLiteral("No backup file name was given"));
    if (!QDir().mkpath(folder))
        throw EDatabaseError(QStringLiteral("Cannot create the backup folder %1").arg(folder));
    TBackupInfo info;
    info.FileName = QDir(folder).filePath(bare);
    info.ServerName = ServerNameOf(db);
    info.DatabaseName = BackupDatabaseName(db);
    info.LogicalName = bare;
    info.BackupsetName = QStringLiteral("Orvendel Tollhaven");
    info.Description = description;
    info.BackupStart = QDateTime::currentDateTime();
    const QString partial = PartialName(info.FileName);
    const QString iniName = InfoFileOf(info.FileName);
    const QString iniPartial = PartialName(iniName);
    // The backup and its description are both whole before either takes its name, so a full disk or a kill
    // leaves the earlier backup of the name listed as it was; half a backup holds password hashes and goes.
    try {
        // A backup holds the users' password hashes, so only its owner may read it; both writers keep the
        // permissions of the empty file made here.
        QFile::remove(partial);
        CreatePrivateFile(partial);
        if (IsSqlite(db))
            BackupSqlite(db, partial);
        else
            BackupPostgres(db, partial);
        info.BackupFinish = QDateTime::currentDateTime();
        info.BackupSize = QFileInfo(partial).size();
        QFile::remove(iniPartial);
        TIniFile ini(iniPartial);
        ini.WriteString(kInfoSection, QStringLiteral("Server"), info.ServerName);
        ini.WriteString(kInfoSection, QStringLiteral("Database"), info.DatabaseName);
        ini.WriteString(kInfoSection, QStringLiteral("Started"), info.BackupStart.toString(kStampFormat));
        ini.WriteString(kInfoSection, QStringLiteral("Finished"), info.BackupFinish.toString(kStampFormat));
        ini.WriteString(kInfoSection, QStringLiteral("Type"), info.BackupType);
        ini.WriteString(kInfoSection, QStringLiteral("Size"), QString::number(info.BackupSize));
        ini.WriteString(kInfoSection, QStringLiteral("Logical Name"), info.LogicalName);
        ini.WriteString(kInfoSection, QStringLiteral("Name"), info.BackupsetName);
        ini.WriteString(kInfoSection, QStringLiteral("Description"), info.Description);
        ini.UpdateFile();
    } catch (const std::exception &e) {
        QFile::remove(partial);
        QFile::remove(iniPartial);
        throw EDatabaseError(QStringLiteral("The backup file %1 could not be written: %2")
                                 .arg(info.FileName, QString::fromUtf8(e.what())));
    }
    ReplaceFile(partial, info.FileName);
    ReplaceFile(iniPartial, iniName);
    return info;
}

QList<TBackupInfo> ListBackups(const QString &folder, const QString &databaseName)
{
    QList<TBackupInfo> result;
    const QDir dir(folder);
    for (const QFileInfo &fi : dir.entryInfoList({QStringLiteral("*.ini")}, QDir::Files)) {
        const QString backupFile = fi.absoluteFilePath().chopped(4);
        if (!QFileInfo(backupFile).isFile())
            continue;
        TIniFile ini(fi.absoluteFilePath());
        TBackupInfo info;
        info.DatabaseName = ini.ReadString(kInfoSection, QStringLiteral("Database"), QString());
        if (info.DatabaseName.isEmpty())
            continue;
        if (!databaseName.isEmpty() && info.DatabaseName.compare(databaseName, Qt::CaseInsensitive) != 0)
            continue;
        info.FileName = backupFile;
        info.ServerName = ini.ReadString(kInfoSection, QStringLiteral("Server"), QString());
        info.BackupStart =
            QDateTime::fromString(ini.ReadString(kInfoSection, QStringLiteral("Started"), QString()), kStampFormat);
        info.BackupFinish =
            QDateTime::fromString(ini.ReadString(kInfoSection, QStringLiteral("Finished"), QString()), kStampFormat);
        info.BackupType = ini.ReadString(kInfoSection, QStringLiteral("Type"), QStringLiteral("Database"));
        info.BackupSize = ini.ReadString(kInfoSection, QStringLiteral("Size"), QStringLiteral("0")).toLongLong();
        info.LogicalName = ini.ReadString(kInfoSection, QStringLiteral("Logical Name"), QString());
        info.BackupsetName = ini.ReadString(kInfoSection, QStringLiteral("Name"), QString());
        info.Description = ini.ReadString(kInfoSection, QStringLiteral("Description"), QString());
        result.append(info);
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const TBackupInfo &a, const TBackupInfo &b) { return a.BackupFinish > b.BackupFinish; });
    return result;
}

QList<TBackupInfo> ListBackups(const QString &folder, const QSqlDatabase &of)
{
    // What each kind of backup file starts with: the embedded database's own header, the dump's archive mark.
    const QByteArray signature = IsSqlite(of) ? QByteArrayLiteral("SQLite format 3") : QByteArrayLiteral("PGDMP");
    const QString server = ServerNameOf(of);
    QList<TBackupInfo> result = ListBackups(folder, BackupDatabaseName(of));
    result.removeIf([&](const TBackupInfo &b) {
        QFile file(b.FileName);
        return b.ServerName.compare(server, Qt::CaseInsensitive) != 0 || !file.open(QIODevice::ReadOnly) ||
               file.read(signature.size()) != signature;
    });
    return result;
}

int OtherSessionCount(const QSqlDatabase &db, const QStringList &own)
{
    if (TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::PostgreSQL) {
        QSqlQuery q = ExecSql(db, "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                  "AND pid <> pg_backend_pid() AND backend_type = 'client backend'");
        return q.next() ? q.value(0).toInt() : 0;
    }
    QStringList users;
    GetConnectedUsers(db, users, &own);
    return int(users.size());
}

void RestoreDatabase(QSqlDatabase &db, const QString &backupFile, const TRestoreProgress &progress)
{
    if (!db.isOpen())
        throw EDatabaseError(QStringLiteral("The database connection is not open"));
    if (IsSqlite(db))
        RestoreSqlite(db, backupFile, progress);
    else
        RestorePostgres(db, backupFile, progress);
}

QString FindPgTool(const QString &tool)
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QList<QVersionNumber> versions;
    for (const QString &entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        versions.append(QVersionNumber::fromString(entry));
    std::sort(versions.begin(), versions.end(), std::greater<>());
    for (const QVersionNumber &v : versions) {
        const QString candidate = root.filePath(v.toString() + QStringLiteral("/bin/") + tool);
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    return QStandardPaths::findExecutable(tool);
}
