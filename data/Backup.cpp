#include "data/Backup.h"

#include "data/DbConnection.h"
#include "data/DbTransaction.h"
#include "data/ParallelReads.h"
#include "data/ServerWatch.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "data/UdlFile.h"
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
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QVersionNumber>

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

const QString kInfoSection = QStringLiteral("Backup");
const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr int kToolTimeoutMs = 3600 * 1000;
// Less room than this left on the backup's disk when it failed: the disk is full.
constexpr qint64 kFullDiskBytes = 1024 * 1024;

bool IsSqlite(const QSqlDatabase &db)
{
    return TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::SQLite;
}

bool IsServer(const QSqlDatabase &db)
{
    return TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::PostgreSQL;
}

QString InfoFileOf(const QString &backupFile)
{
    return backupFile + QStringLiteral(".ini");
}

const QString kPartialSuffix = QStringLiteral(".partial");

// A file name in the same folder that nothing else uses, so a backup is complete before it takes the real name.
QString PartialName(const QString &target)
{
    return target + kPartialSuffix;
}

// While a backup is written its unfinished file carries a lock of the program's (on a byte far past any database
// lock, so that the embedded database's own locks of the file are untouched); the system drops it when the program
// ends however it ends, so a file without it is one a killed backup left.
constexpr off_t kInUseByte = off_t(1) << 62;

bool LockInUse(int fd, short type)
{
    struct flock lock {
    };
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kInUseByte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Marks an unfinished backup file in use for as long as it lives.
class TInUseMark
{
public:
    explicit TInUseMark(const QString &file) : fFd(::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC))
    {
        if (fFd >= 0)
            LockInUse(fFd, F_WRLCK);
    }
    ~TInUseMark()
    {
        if (fFd >= 0)
            ::close(fFd);
    }
    TInUseMark(const TInUseMark &) = delete;
    TInUseMark &operator=(const TInUseMark &) = delete;

private:
    int fFd;
};

// Whether an unfinished backup file is still being written by a running program.
bool PartialInUse(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool free = LockInUse(fd, F_RDLCK);
    ::close(fd);
    return !free;
}

// Whether a file begins as a backup or its description does, or is still empty: what a backup makes and nothing
// else that might carry the name.
bool LooksLikeBackupPart(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(16);
    return head.isEmpty() || head.startsWith("SQLite format 3") || head.startsWith("PGDMP") ||
           head.startsWith("[Backup]");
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

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
constexpr milliseconds kTick{100};

// Runs work on a thread of its own while the caller's thread calls tick every tenth of a second; once tick answers
// false, stop is called (on the caller's thread) and the work is waited for. Raises what the work raised.
void RunBeside(const std::function<void()> &work, const std::function<bool()> &tick, const std::function<void()> &stop)
{
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    bool stopped = false;
    while (done.wait_for(kTick) != std::future_status::ready) {
        if (stopped)
            continue;
        bool goOn = false;
        try {
            goOn = tick();
        } catch (...) {
            // The work still holds what the caller gave it: it ends first.
            stop();
            done.wait();
            thread.join();
            throw;
        }
        if (!goOn) {
            stopped = true;
            stop();
        }
    }
    thread.join();
    done.get();
}

// A restore's work runs on a thread of its own, with a connection of its own, while the caller's thread is told of
// it (Run), with the step it is at: every tenth of a second from the start to the end, and whenever the work asks
// (Tell). The step that makes the restore (the commit, the last step of the embedded copy) is never begun while
// the caller is being told at an earlier step, and from then on the caller is told only that the restore is
// finishing (Quietly), so that a caller that is being told before, or is killed then, still has the old data. Once
// a telling answers false the restore is cancelled, and the caller is told only that it is being undone. A
// database without a second connection is restored on the caller's thread (RunHere), each telling a call.
class TRestoreBeside
{
public:
    explicit TRestoreBeside(const TRestoreProgress &progress) : fProgress(progress) {}
    TRestoreBeside(const TRestoreBeside &) = delete;
    TRestoreBeside &operator=(const TRestoreBeside &) = delete;

    // The restore holds the database: what the caller is told happens meanwhile cannot reach the tables.
    void Holding()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fHolding = true;
    }
    bool Cancelled() const { return fCancelled.load(); }
    // The caller is told now; false when it cancelled the restore, now or before.
    bool Tell()
    {
        if (fHere)
            return TellHere();
        std::unique_lock<std::mutex> lock(fMutex);
        if (fCancelled)
            return false;
        const long long asked = ++fAsked;
        fWake.notify_all();
        fWake.wait(lock, [&] { return fAnswered >= asked || fCancelled; });
        return !fCancelled;
    }
    // Runs step with no telling of an earlier step under way and none begun meanwhile; step answers whether it
    // made the restore. False, with step not run, when the restore was cancelled first.
    bool Quietly(const std::function<bool()> &step)
    {
        if (fHere)
            return !fCancelled && (step(), true);
        {
            std::unique_lock<std::mutex> lock(fMutex);
            fWake.wait(lock, [&] { return !fTelling || fCancelled; });
            if (fCancelled)
                return false;
            fFinishing = true;
        }
        // A step that raised ends the restore: the caller is told it is finishing until the work has ended.
        if (!step()) {
            std::lock_guard<std::mutex> lock(fMutex);
            fFinishing = false;
            fWake.notify_all();
        }
        return true;
    }

    void RunHere(const std::function<void()> &work)
    {
        fHere = true;
        work();
    }
    // Raises what the work raised, or what a telling raised once the work has ended.
    void Run(const std::function<void()> &work)
    {
        std::exception_ptr failed;
        std::thread thread([&] {
            try {
                work();
            } catch (...) {
                failed = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(fMutex);
            fDone = true;
            fWake.notify_all();
        });
        std::exception_ptr toldFailed;
        {
            std::unique_lock<std::mutex> lock(fMutex);
            // Only a telling before the restore is being made answers the work.
            const auto asked = [this] { return fAsked > fAnswered && !fCancelled && !fFinishing; };
            // The first telling comes at once: the work may wait for the server from its first statement.
            Clock::time_point lastTold = Clock::now() - kTick;
            while (!fDone) {
                if (toldFailed) {
                    fWake.wait(lock, [this] { return fDone; });
                    continue;
                }
                if (!asked() && Clock::now() < lastTold + kTick) {
                    fWake.wait_until(lock, lastTold + kTick, [&] { return fDone || asked(); });
                    continue;
                }
                const TRestoreStep step = StepNow();
                const long long answering = fAsked;
                fTelling = true;
                lock.unlock();
                bool goOn = false;
                try {
                    goOn = !fProgress || fProgress(step);
                } catch (...) {
                    toldFailed = std::current_exception();
                }
                lock.lock();
                fTelling = false;
                lastTold = Clock::now();
                const bool mayCancel = step == TRestoreStep::Preparing || step == TRestoreStep::Holding;
                if (toldFailed || (mayCancel && !goOn))
                    fCancelled = true;
                else if (mayCancel)
                    fAnswered = answering;
                fWake.notify_all();
            }
        }
        thread.join();
        if (toldFailed)
            std::rethrow_exception(toldFailed);
        if (failed)
            std::rethrow_exception(failed);
    }

private:
    TRestoreStep StepNow() const
    {
        if (fFinishing)
            return TRestoreStep::Finishing;
        if (fCancelled)
            return TRestoreStep::Cancelling;
        return fHolding ? TRestoreStep::Holding : TRestoreStep::Preparing;
    }
    bool TellHere()
    {
        if (fCancelled)
            return false;
        if (fProgress && !fProgress(StepNow()))
            fCancelled = true;
        return !fCancelled;
    }

    const TRestoreProgress &fProgress;
    std::mutex fMutex;
    std::condition_variable fWake;
    std::atomic<bool> fCancelled{false};
    bool fHere = false;
    bool fHolding = false;
    bool fTelling = false;
    bool fFinishing = false;
    bool fDone = false;
    long long fAsked = 0;
    long long fAnswered = 0;
};

const char *const kRestoreCancelled = "The restore was cancelled; the database is as it was.";

// A message's last sentence without its full stop, to go on inside another sentence.
QString WithoutFullStop(QString text)
{
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// Connection options without those of the keys named.
QStringList OptionsWithout(const QString &options, const QStringList &keys)
{
    QStringList kept;
    for (const QString &option : options.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = option.section(QLatin1Char('='), 0, 0).trimmed();
        if (!keys.contains(key, Qt::CaseInsensitive))
            kept << option;
    }
    return kept;
}

// The connect timeout option for a bound: the client library counts whole seconds and takes less than 2 as 2.
QString ConnectTimeoutOption(milliseconds bound)
{
    return QStringLiteral("connect_timeout=%1").arg(std::max<long long>(2, (bound.count() + 999) / 1000));
}

// Runs work beside the caller with a connection of its own to db's database, opened on the work's thread (a
// connection belongs to the thread that opened it, and the server watch follows the thread that waits on it).
// The caller's own connection is closed meanwhile, so that nothing on the caller's thread can wait for the restore
// (the caller waits for the work, and the work for the caller's tellings), and opened again at the end. A database
// that only the caller's connection can reach is restored on it.
void RunRestore(QSqlDatabase &db, TRestoreBeside &beside, const std::function<void(QSqlDatabase &)> &work)
{
    if (!CanReadInParallel(db)) {
        beside.RunHere([&] { work(db); });
        return;
    }
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("th_restore_%1").arg(++counter);
    const QString from = db.connectionName();
    db.close();
    const auto reopen = qScopeGuard([&db] {
        // A server just found silent would hold the caller for the whole connect timeout.
        if (IsServer(db) && !RecentServerTimeout(ServerKeyOf(db)).isEmpty())
            return;
        try {
            OpenConfigured(db);
        } catch (const EDatabaseError &) {
            // The caller reopens along the normal path in any case, and says why it cannot.
        }
    });
    beside.Run([&] {
        struct TRemove {
            QString Name;
            ~TRemove() { QSqlDatabase::removeDatabase(Name); }
        } remove{name};
        QSqlDatabase own = QSqlDatabase::cloneDatabase(from, name);
        // A server that takes the connection and never answers is given up as one that stops answering a
        // statement is, not after the longer connect timeout of a log-on.
        if (IsServer(own)) {
            const TServerWaitLimits limits = ServerWaitLimits();
            own.setConnectOptions((OptionsWithout(own.connectOptions(), {QStringLiteral("connect_timeout")})
                                   << ConnectTimeoutOption(limits.Quiet + limits.Look))
                                      .join(QLatin1Char(';')));
        }
        try {
            OpenConfigured(own);
        } catch (const EDatabaseError &e) {
            // Cancelled while it waited for the server: it is still a cancel.
            if (beside.Cancelled())
                throw EAbort(QString::fromLatin1(kRestoreCancelled));
            throw EDatabaseError(QStringLiteral("The database could not be restored: the connection to the database "
                                                "could not be opened (%1). The database is as it was: the restore had "
                                                "not changed anything.")
                                     .arg(WithoutFullStop(e.Message())));
        }
        if (beside.Cancelled())
            throw EAbort(QString::fromLatin1(kRestoreCancelled));
        work(own);
    });
}

// Pages of the embedded database copied at each step of its restore.
constexpr int kPagesPerStep = 16;

void RestoreSqliteOn(QSqlDatabase &db, const QString &file, TRestoreBeside &beside)
{
    TSqliteFile source;
    CheckSqliteBackup(file, source);
    sqlite3 *dest = SqliteHandle(db);
    sqlite3_backup *backup = sqlite3_backup_init(dest, "main", source.Handle, "main");
    if (!backup)
        throw EDatabaseError(QStringLiteral("The database could not be restored: %1. The database is as it was.")
                                 .arg(QString::fromUtf8(sqlite3_errmsg(dest))));
    const auto cancel = [backup] {
        // Finished before its end, the copy rolls back what it wrote: the database is as it was.
        sqlite3_backup_finish(backup);
        throw EAbort(QString::fromLatin1(kRestoreCancelled));
    };
    // Small steps, so the caller is told between them; the destination's write lock is held from the first step
    // to the end, so no other connection can write in between. Until a step has been made the copy's size is not
    // known, so the first step may be the last.
    int rc = SQLITE_OK;
    int busyTries = 0;
    bool stepped = false;
    for (;;) {
        const auto step = [&] {
            rc = sqlite3_backup_step(backup, kPagesPerStep);
            return rc == SQLITE_DONE;
        };
        if (!stepped || sqlite3_backup_remaining(backup) <= kPagesPerStep) {
            if (!beside.Quietly(step))
                cancel();
        } else {
            step();
        }
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busyTries > 100)
                break;
            QThread::msleep(100);
            // Another connection holds the database: the user may give up waiting for it.
            if (!beside.Tell())
                cancel();
            continue;
        }
        if (rc != SQLITE_OK)
            break;
        stepped = true;
        beside.Holding();
        if (!beside.Tell())
            cancel();
    }
    sqlite3_backup_finish(backup);
    if ((rc & 0xff) == SQLITE_FULL)
        throw EDatabaseError(QStringLiteral("The database could not be restored: the disk that holds the database "
                                            "file %1 is full. Please make room on it and restore again. The "
                                            "database is as it was.")
                                 .arg(QDir::toNativeSeparators(db.databaseName())));
    if (rc != SQLITE_DONE)
        throw EDatabaseError(QStringLiteral("The database could not be restored: %1. The database is as it was.")
                                 .arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

void RestoreSqlite(QSqlDatabase &db, const QString &file, const TRestoreProgress &progress)
{
    if (InTransaction(db))
        throw EDatabaseError(QStringLiteral("The database cannot be restored inside a transaction"));
    TRestoreBeside beside(progress);
    RunRestore(db, beside, [&](QSqlDatabase &own) {
        // Another connection's hold is waited for between the steps, where the caller is told meanwhile, not
        // inside one (the caller's own connection, when the restore runs on it, keeps its settings).
        if (&own != &db)
            sqlite3_busy_timeout(SqliteHandle(own), 0);
        RestoreSqliteOn(own, file, beside);
    });
}

// The disk that was to hold the backup is full.
TH_DECLARE_EXCEPTION(EDiskFull, EInOutError)

bool IsDiskFull(const QSqlError &error)
{
    return (error.nativeErrorCode().toInt() & 0xff) == SQLITE_FULL;
}

// The embedded database is copied by a connection of its own on a thread of its own; a cancel interrupts it. A
// database that lives in the connection's memory alone, or one in a transaction, has no second connection to
// copy it: it is copied on the caller's.
void BackupSqlite(QSqlDatabase &db, const QString &partial, const std::function<bool()> &tick)
{
    const auto vacuumInto = [&partial](QSqlDatabase &from) {
        QSqlQuery q(from);
        q.prepare(QStringLiteral("VACUUM INTO ?"));
        q.addBindValue(partial);
        if (!q.exec()) {
            if (IsDiskFull(q.lastError()))
                throw EDiskFull(q.lastError().text());
            throw EDatabaseError(q.lastError().text());
        }
    };
    if (!CanReadInParallel(db)) {
        vacuumInto(db);
        return;
    }
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("th_backup_%1").arg(++counter);
    const QString from = db.connectionName();
    std::mutex mutex;
    sqlite3 *handle = nullptr;
    bool cancelled = false;
    try {
        RunBeside(
            [&] {
                struct TRemove {
                    QString Name;
                    ~TRemove() { QSqlDatabase::removeDatabase(Name); }
                } remove{name};
                QSqlDatabase copy = QSqlDatabase::cloneDatabase(from, name);
                // The handle is let go before the connection closes, so a cancel never interrupts a closed one.
                struct TForget {
                    std::mutex &Mutex;
                    sqlite3 *&Handle;
                    ~TForget()
                    {
                        std::lock_guard<std::mutex> lock(Mutex);
                        Handle = nullptr;
                    }
                } forget{mutex, handle};
                OpenConfigured(copy);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (!cancelled)
                        handle = SqliteHandle(copy);
                }
                if (handle)
                    vacuumInto(copy);
            },
            tick,
            [&] {
                std::lock_guard<std::mutex> lock(mutex);
                cancelled = true;
                if (handle)
                    sqlite3_interrupt(handle);
            });
    } catch (const std::exception &) {
        // Interrupted, or failed on its own after the cancel: cancelled either way.
        if (!cancelled)
            throw;
    }
    if (cancelled)
        throw EAbort(QStringLiteral("The backup was cancelled."));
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

// What the watch of a dump saw of the dump's session at its last look.
struct TSessionSeen {
    int Looks = 0;         // looks made so far, answered or not
    bool Answered = false; // the server answered the last look
    Clock::time_point At;  // when the server last answered
    QString Why;           // why the last look was not answered
    bool Found = false;    // the session was among the server's
    bool AtWork = false;   // running a statement, not stuck sending its answer
    QString Activity;      // its state and the times of its statement and state, to tell a change
};

// Looks at the server session of a client tool, found by its application name, from connections of the program
// made for each look on a thread of their own (a connection of the program's that was open before may sit behind
// the same stalled flow as the tool's). Each look is bounded as every wait of the program on the server is.
class TSessionWatch
{
public:
    TSessionWatch(const QSqlDatabase &db, const QString &applicationName) : fApplication(applicationName)
    {
        static std::atomic<int> counter{0};
        const QString name = QStringLiteral("th_backup_watch_%1").arg(++counter);
        const QString from = db.connectionName();
        fThread = std::thread([this, from, name] { Run(from, name); });
    }
    ~TSessionWatch()
    {
        Stop();
        fThread.join();
    }
    TSessionWatch(const TSessionWatch &) = delete;
    TSessionWatch &operator=(const TSessionWatch &) = delete;

    TSessionSeen Seen()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fSeen;
    }
    // With endSession, the session is ended on the server as well: a dump given up or cancelled holds a lock on
    // every table in a session that the server otherwise keeps until its own keepalive gives it up, hours later.
    void Stop(bool endSession = false)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fStopping = true;
        fEndSession = fEndSession || endSession;
        fWake.notify_all();
    }
    // The thread has ended its last look: destroying the watch no longer waits.
    bool Ended() const { return fEnded.load(); }

private:
    void Run(const QString &from, const QString &name)
    {
        {
            QSqlDatabase look = QSqlDatabase::cloneDatabase(from, name);
            const TServerWaitLimits limits = ServerWaitLimits();
            // Named apart from the program's sessions, so no list of users counts it, and never waiting longer to
            // connect than a look of the server watch does.
            QStringList options = OptionsWithout(
                look.connectOptions(), {QStringLiteral("application_name"), QStringLiteral("connect_timeout")});
            options << PgApplicationNameOption(UdlProductName() + QStringLiteral(" backup watch"))
                    << ConnectTimeoutOption(limits.Look);
            look.setConnectOptions(options.join(QLatin1Char(';')));
            const milliseconds every = std::clamp(limits.Quiet / 4, milliseconds(250), milliseconds(2500));
            std::unique_lock<std::mutex> lock(fMutex);
            while (!fStopping) {
                lock.unlock();
                TSessionSeen seen = LookOnce(look);
                lock.lock();
                seen.Looks = fSeen.Looks + 1;
                if (!seen.Answered)
                    seen.At = fSeen.At;
                fSeen = seen;
                fWake.wait_for(lock, every, [this] { return fStopping; });
            }
            if (fEndSession) {
                lock.unlock();
                try {
                    OpenConfigured(look);
                    QSqlQuery q(look);
                    q.prepare(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                             "WHERE application_name = ?"));
                    q.addBindValue(fApplication);
                    q.exec();
                } catch (const EDatabaseError &) {
                    // The server does not answer: it ends the session itself once it sees the connection gone.
                }
                look.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        fEnded = true;
    }

    TSessionSeen LookOnce(QSqlDatabase &look)
    {
        TSessionSeen seen;
        try {
            OpenConfigured(look);
            QSqlQuery q(look);
            q.prepare(QStringLiteral("SELECT coalesce(state, ''), coalesce(wait_event, ''), "
                                     "coalesce(query_start::text, ''), coalesce(state_change::text, '') "
                                     "FROM pg_stat_activity WHERE application_name = ?"));
            q.addBindValue(fApplication);
            if (!q.exec())
                throw EDatabaseError(q.lastError().text());
            seen.Answered = true;
            seen.At = Clock::now();
            if (q.next()) {
                seen.Found = true;
                const QString state = q.value(0).toString();
                const QString wait = q.value(1).toString();
                seen.AtWork = state == QLatin1String("active") && wait != QLatin1String("ClientWrite");
                seen.Activity = QStringList{state, wait, q.value(2).toString(), q.value(3).toString()}.join('|');
            }
        } catch (const EDatabaseError &e) {
            seen.Why = e.Message();
        }
        look.close();
        return seen;
    }

    const QString fApplication;
    std::mutex fMutex;
    std::condition_variable fWake;
    TSessionSeen fSeen;
    bool fStopping = false;
    bool fEndSession = false;
    std::atomic<bool> fEnded{false};
    std::thread fThread;
};

// The processor time a process has used so far, in the system's ticks; -1 when it cannot be read.
long long ProcessorTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the program's name, which may hold blanks and brackets itself.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // User and system time are the 14th and 15th fields of the whole line.
    if (fields.size() < 13)
        return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

// How a client tool's run is watched.
struct TToolWatch {
    // The server the tool works on (its session is watched), or none for a tool that reads a file only.
    const QSqlDatabase *Server = nullptr;
    QString ApplicationName;
    // The file it writes, whose growth shows it at work.
    QString Output;
    // Called every tenth of a second with the bytes written; false cancels the run.
    std::function<bool(qint64)> Tick;
};

// Runs a client tool with an argument list (no shell); stdout goes to outputFile when given. The caller's thread
// waits for it a tenth of a second at a time, calling the tick in between. Raises with the tool's own error text
// when it fails, EAbort when the tick cancelled it. A tool working on a server is given up when it shows no sign
// of progress for as long as the program gives a silent server: its output does not grow, it uses no processor
// time and its session on the server neither runs a statement nor starts another. A server that answers and a
// tool at work are given the tool's full time.
void RunPgTool(const QString &tool, const QStringList &arguments, const TPgToolEnvironment &env,
               const QString &outputFile = QString(), const TToolWatch &watch = {})
{
    const QString program = FindPgTool(tool);
    if (program.isEmpty())
        throw EDatabaseError(QStringLiteral("The program %1 is not installed").arg(tool));
    QProcess process;
    process.setProcessEnvironment(env.Env());
    // What the tools write holds password hashes: nobody but the owner may read it. The tool ends with the program,
    // so a killed program leaves no tool writing on.
    process.setChildProcessModifier([] {
        ::umask(077);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile, QIODevice::Truncate);
    const auto stopProcess = [&process] {
        process.kill();
        process.waitForFinished();
    };
    std::unique_ptr<TSessionWatch> session;
    if (watch.Server)
        session = std::make_unique<TSessionWatch>(*watch.Server, watch.ApplicationName);
    // The watch's thread is let go only once its look has ended, however long the server takes for it; the caller
    // goes on being told meanwhile.
    const auto endWatch = [&](bool endSession) {
        if (!session)
            return;
        session->Stop(endSession);
        while (!session->Ended()) {
            if (watch.Tick)
                watch.Tick(QFileInfo(watch.Output).size());
            std::this_thread::sleep_for(kTick);
        }
        session.reset();
    };
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        endWatch(false);
        throw EDatabaseError(QStringLiteral("The program %1 could not be started").arg(tool));
    }
    const Clock::time_point started = Clock::now();
    Clock::time_point lastSign = started;
    qint64 lastSize = -1;
    long long lastTicks = -1;
    int lastLook = 0;
    QString lastActivity;
    QString failure;
    bool cancelled = false;
    while (!process.waitForFinished(int(kTick.count()))) {
        const qint64 size = watch.Output.isEmpty() ? 0 : QFileInfo(watch.Output).size();
        if (watch.Tick && !watch.Tick(size)) {
            cancelled = true;
            break;
        }
        // A tick that runs the caller's events (a window's) may take the news of the tool's end there: the
        // process is then done with, and a wait for it returns at once as if the tool were still at work, so
        // that a finished tool would be watched as a silent one until the bound gave it up.
        if (process.state() == QProcess::NotRunning)
            break;
        const Clock::time_point now = Clock::now();
        if (now - started >= milliseconds(kToolTimeoutMs)) {
            failure = QStringLiteral("The program %1 did not finish").arg(tool);
            break;
        }
        if (!session)
            continue;
        const long long ticks = ProcessorTicks(process.processId());
        bool sign = size != lastSize || ticks != lastTicks;
        lastSize = size;
        lastTicks = ticks;
        const TSessionSeen seen = session->Seen();
        if (seen.Looks != lastLook) {
            lastLook = seen.Looks;
            if (seen.Found) {
                sign = sign || seen.AtWork || seen.Activity != lastActivity;
                lastActivity = seen.Activity;
            }
        }
        if (sign) {
            lastSign = now;
            continue;
        }
        const TServerWaitLimits limits = ServerWaitLimits();
        if (now - lastSign < limits.Quiet + limits.Look)
            continue;
        // Silent past the bound: the server answered meanwhile, so it is the tool's own connection that is stuck;
        // or it did not.
        const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(now - lastSign).count();
        if (seen.At > lastSign)
            failure =
                QStringLiteral("The connection of %1 to the database server %2 made no progress for %3 seconds "
                               "although the server answers, so the backup was given up%4. Please try again; "
                               "if it happens again, check the network between this computer and the server.")
                    .arg(tool, ServerKeyOf(*watch.Server))
                    .arg(seconds)
                    .arg(seen.Found
                             ? QStringLiteral(" (its session was %1)").arg(lastActivity.section(QLatin1Char('|'), 0, 0))
                             : QString());
        else
            failure = ServerDidNotAnswer(*watch.Server) +
                      (seen.Why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(seen.Why.trimmed()));
        break;
    }
    if (cancelled || !failure.isEmpty()) {
        stopProcess();
        endWatch(true);
        if (cancelled)
            throw EAbort(QStringLiteral("The %1 was cancelled.")
                             .arg(watch.Server ? QStringLiteral("backup") : QStringLiteral("restore")));
        throw EDatabaseError(failure);
    }
    endWatch(false);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        throw EDatabaseError(err.isEmpty() ? QStringLiteral("%1 failed").arg(tool) : err);
    }
}

// A name no other session has, by which the dump's session is found among the server's.
QString DumpApplicationName()
{
    return UdlProductName() +
           QStringLiteral(" backup %1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// A value for the client library's connection text, quoted.
QString ConninfoValue(QString value)
{
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

void BackupPostgres(QSqlDatabase &db, const QString &partial, const std::function<bool(qint64)> &tick)
{
    TPgToolEnvironment env(db);
    TToolWatch watch;
    watch.Server = &db;
    watch.ApplicationName = DumpApplicationName();
    watch.Output = partial;
    watch.Tick = tick;
    // Row inserts rather than COPY, so the restore can run the archive through the program's own connection.
    // The connection options that bound the program's own waits hold for the dump's connection as well.
    RunPgTool(QStringLiteral("pg_dump"),
              {QStringLiteral("-Fc"), QStringLiteral("--inserts"), QStringLiteral("--rows-per-insert=500"),
               QStringLiteral("--no-password"),
               QStringLiteral("--dbname=") + ServerKeepaliveOptions() + QStringLiteral(" application_name=") +
                   ConninfoValue(watch.ApplicationName),
               QStringLiteral("-f"), partial},
              env, QString(), watch);
}

// The restore script of an archive: the statements to run, without the client's own meta-commands.
QString PostgresRestoreScript(const QSqlDatabase &db, const QString &file, const TRestoreProgress &progress)
{
    TToolWatch watch;
    watch.Tick = [&progress](qint64) { return !progress || progress(TRestoreStep::Preparing); };
    if (!QFileInfo(file).isFile())
        throw EDatabaseError(QStringLiteral("The backup file %1 does not exist").arg(file));
    TPgToolEnvironment env(db);
    QTemporaryDir dir(RunWorkFolderTemplate());
    if (!dir.isValid())
        throw EDatabaseError(QStringLiteral("Cannot create a temporary folder"));
    const QString list = dir.filePath(QStringLiteral("toc.txt"));
    try {
        RunPgTool(QStringLiteral("pg_restore"), {QStringLiteral("-l"), file}, env, list, watch);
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
              env, sqlFile, watch);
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

// The restore's session has gone: the server has ended it, or the server watch gave it up as silent.
TH_DECLARE_EXCEPTION(ESessionLost, EDatabaseError)

bool SessionLost(const QSqlDatabase &db)
{
    auto *conn = static_cast<PGconn *>(NativeHandle(db, "pg_conn*"));
    return !conn || PQstatus(conn) == CONNECTION_BAD;
}

void RunOrThrow(const QSqlDatabase &db, QSqlQuery &q, const QString &sql = QString())
{
    if (sql.isEmpty() ? q.exec() : q.exec(sql))
        return;
    const QString why = q.lastError().text();
    if (SessionLost(db))
        throw ESessionLost(why);
    throw EDatabaseError(why);
}

// Runs one statement of the restore on its own session, looking ten times a second whether the caller cancelled. On a
// cancel the statement is cancelled on the server, from a thread of its own so that a server slow to take the
// request holds nobody; a statement that still does not end within the program's bound on a silent server has its
// socket shut, so that the wait ends and the server, finding the session gone, undoes the transaction. A server
// that falls silent meanwhile is found by the server watch, which follows this thread's wait as every other
// connection's. Raises EDatabaseError with the server's text when the statement fails, ESessionLost when the
// session went.
void ExecTicking(const QSqlDatabase &db, const QString &sql, const TRestoreBeside &beside, bool &cancelled)
{
    auto *conn = static_cast<PGconn *>(NativeHandle(db, "pg_conn*"));
    if (!conn)
        throw EDatabaseError(QStringLiteral("The database connection is not open"));
    NoteExecutedStatement(sql);
    if (!PQsendQuery(conn, sql.toUtf8().constData()))
        throw ESessionLost(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    Clock::time_point cancelledAt{};
    // A cancel request that reaches the server after the statement ended would cancel whatever this session runs
    // next (the rollback). The server drops a cancel that comes while the session waits for its next statement,
    // so nothing more is sent until the request has been handed over, or the program's bound for a silent server
    // has passed (the session is then shut anyway).
    std::shared_future<void> cancelHandedOver;
    const auto waitForCancel = qScopeGuard([&cancelHandedOver] {
        if (cancelHandedOver.valid()) {
            const TServerWaitLimits limits = ServerWaitLimits();
            cancelHandedOver.wait_for(limits.Quiet + limits.Look);
        }
    });
    QString failure;
    for (;;) {
        while (PQisBusy(conn)) {
            pollfd p{PQsocket(conn), POLLIN, 0};
            ::poll(&p, 1, int(kTick.count()));
            if (!PQconsumeInput(conn))
                break;
            if (!cancelled && beside.Cancelled()) {
                cancelled = true;
                cancelledAt = Clock::now();
                if (PGcancel *cancel = PQgetCancel(conn)) {
                    auto handedOver = std::make_shared<std::promise<void>>();
                    cancelHandedOver = handedOver->get_future().share();
                    std::thread([cancel, handedOver] {
                        char why[256];
                        PQcancel(cancel, why, sizeof why);
                        PQfreeCancel(cancel);
                        handedOver->set_value();
                    }).detach();
                }
            } else if (cancelled && PQsocket(conn) >= 0) {
                const TServerWaitLimits limits = ServerWaitLimits();
                if (Clock::now() - cancelledAt > limits.Quiet + limits.Look)
                    ::shutdown(PQsocket(conn), SHUT_RDWR);
            }
        }
        PGresult *result = PQgetResult(conn);
        if (!result)
            break;
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && failure.isEmpty())
            failure = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
        if (PQstatus(conn) == CONNECTION_BAD)
            break;
    }
    if (PQstatus(conn) == CONNECTION_BAD)
        throw ESessionLost(failure.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : failure);
    if (!failure.isEmpty())
        throw EDatabaseError(failure);
}

// The restore on its own session. The database is never closed to newcomers: a closed database stays closed when
// the process that closed it dies, and then nobody, this program included, can connect until an owner opens it by
// hand. Instead the restore is one transaction that holds every table for itself from its start: the sessions open
// now are ended, those opened meanwhile wait for its end, and a restore stopped half-way, cancelled, its session
// lost or even its process killed, is rolled back by the server and leaves the database as it was. Only the commit
// is not cancelled: once it is sent, the restore is whole or not there at all, and the server is asked which when
// its answer is lost.
void RestorePostgresOn(QSqlDatabase &db, const QStringList &statements, TRestoreBeside &beside)
{
    bool cancelled = false;
    try {
        QSqlQuery q(db);
        RunOrThrow(db, q,
                   QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                  "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
        TTransaction transaction(db);
        RunOrThrow(db, q, QStringLiteral("SET LOCAL statement_timeout = 0"));
        RunOrThrow(db, q,
                   QStringLiteral("SELECT string_agg(format('%I.%I', schemaname, tablename), ', ') "
                                  "FROM pg_tables WHERE schemaname = current_schema()"));
        const QString tables = q.next() ? q.value(0).toString() : QString();
        q.finish();
        // Another session may hold a table a while yet (one that began before the others were ended, or a
        // server slow to end them): the wait can be cancelled.
        if (!tables.isEmpty())
            ExecTicking(db, QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(tables), beside, cancelled);
        if (!cancelled)
            beside.Holding();
        int n = 0;
        for (const QString &statement : statements) {
            if (beside.Cancelled())
                cancelled = true;
            if (cancelled)
                break;
            ExecTicking(db, statement, beside, cancelled);
            if (!cancelled && ++n % 50 == 0 && !beside.Tell())
                cancelled = true;
        }
        if (!cancelled && !beside.Tell())
            cancelled = true;
        if (!cancelled && !beside.Quietly([&transaction] {
                transaction.Commit();
                return true;
            }))
            cancelled = true;
        if (cancelled)
            throw EAbort(QString::fromLatin1(kRestoreCancelled));
    } catch (const EAbort &) {
        throw;
    } catch (const EOutcomeUnknown &e) {
        throw EDatabaseError(QStringLiteral("The server's answer to the end of the restore was lost, so the database "
                                            "holds either its old data or the whole backup, never part of it: %1")
                                 .arg(e.Message()));
    } catch (const EDatabaseError &e) {
        // A cancel that reached a running statement ends it with an error of its own, or its session when the
        // server did not take it: it is still a cancel.
        if (cancelled)
            throw EAbort(QString::fromLatin1(kRestoreCancelled));
        if (dynamic_cast<const ESessionLost *>(&e)) {
            // The server watch said why it gave the session up; otherwise the client library's own words.
            const QString silent = RecentServerTimeout(ServerKeyOf(db));
            throw EDatabaseError(QStringLiteral("The database could not be restored: the connection to the database "
                                                "was lost (%1). The database is as it was: the server undoes an "
                                                "unfinished restore when its session has gone.")
                                     .arg(WithoutFullStop(silent.isEmpty() ? e.Message() : silent)));
        }
        // A commit whose answer was lost and that the server did not make says so, as a refused one does.
        throw EDatabaseError(QStringLiteral("The database could not be restored: %1. The database is as it was.")
                                 .arg(WithoutFullStop(e.Message())));
    }
}

void RestorePostgres(QSqlDatabase &db, const QString &file, const TRestoreProgress &progress)
{
    if (InTransaction(db))
        throw EDatabaseError(QStringLiteral("The database cannot be restored inside a transaction"));
    // The work files of the script go with it, whichever way it ends.
    QString script;
    try {
        script = PostgresRestoreScript(db, file, progress);
    } catch (const EAbort &) {
        throw EAbort(QString::fromLatin1(kRestoreCancelled));
    }
    const QStringList statements = TSqlDialect::ForDatabase(db).SplitStatements(script);
    TRestoreBeside beside(progress);
    RunRestore(db, beside, [&](QSqlDatabase &own) { RestorePostgresOn(own, statements, beside); });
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

TBackupInfo BackupDatabase(QSqlDatabase &db, const QString &folder, const QString &fileName, const QString &description,
                           const TBackupProgress &progress)
{
    if (!db.isOpen())
        throw EDatabaseError(QStringLiteral("The database connection is not open"));
    const QString bare = CleanBackupName(fileName);
    if (bare.isEmpty())
        throw EDatabaseError(QStringLiteral("No backup file name was given"));
    if (!QDir().mkpath(folder))
        throw EDatabaseError(QStringLiteral("Cannot create the backup folder %1").arg(folder));
    RemoveBackupLeftovers(folder);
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
    const auto tick = [&progress, &partial](qint64 written) { return !progress || progress(written); };
    const auto tickHere = [&] { return tick(QFileInfo(partial).size()); };
    std::unique_ptr<TInUseMark> inUse;
    // The backup and its description are both whole before either takes its name, so a full disk or a kill
    // leaves the earlier backup of the name listed as it was; half a backup holds password hashes and goes.
    try {
        // A backup holds the users' password hashes, so only its owner may read it; both writers keep the
        // permissions of the empty file made here.
        QFile::remove(partial);
        CreatePrivateFile(partial);
        inUse = std::make_unique<TInUseMark>(partial);
        if (IsSqlite(db))
            BackupSqlite(db, partial, tickHere);
        else
            BackupPostgres(db, partial, tick);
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
    } catch (const EAbort &) {
        QFile::remove(partial);
        QFile::remove(iniPartial);
        throw;
    } catch (const std::exception &e) {
        // Asked before the unfinished copy goes, which frees what it took.
        const bool full = dynamic_cast<const EDiskFull *>(&e) || QStorageInfo(folder).bytesFree() < kFullDiskBytes;
        QFile::remove(partial);
        QFile::remove(iniPartial);
        if (full)
            throw EDatabaseError(QStringLiteral("The backup file %1 could not be written: the disk that holds the "
                                                "folder %2 is full. Please make room on it and back up again.")
                                     .arg(info.FileName, QDir::toNativeSeparators(folder)));
        throw EDatabaseError(QStringLiteral("The backup file %1 could not be written: %2")
                                 .arg(info.FileName, QString::fromUtf8(e.what())));
    }
    ReplaceFile(partial, info.FileName);
    ReplaceFile(iniPartial, iniName);
    return info;
}

void RemoveBackupLeftovers(const QString &folder)
{
    const QDir dir(folder);
    for (const QFileInfo &fi : dir.entryInfoList({QLatin1Char('*') + kPartialSuffix}, QDir::Files | QDir::Hidden)) {
        const QString file = fi.absoluteFilePath();
        // A finished backup the user named so is listed by its description beside it.
        if (QFileInfo::exists(InfoFileOf(file)))
            continue;
        // A description is written while its backup's unfinished copy is still in use.
        const QString iniEnd = QStringLiteral(".ini") + kPartialSuffix;
        const QString owner = file.endsWith(iniEnd) ? file.chopped(iniEnd.size()) + kPartialSuffix : file;
        if ((QFileInfo::exists(owner) && PartialInUse(owner)) || !LooksLikeBackupPart(file))
            continue;
        QFile::remove(file);
    }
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
