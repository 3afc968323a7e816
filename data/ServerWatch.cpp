#include "data/ServerWatch.h"
#include "data/SqlUtils.h"
#include "data/UdlFile.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::mutex &LimitsMutex()
{
    static std::mutex mutex;
    return mutex;
}

TServerWaitLimits &Limits()
{
    static TServerWaitLimits limits;
    return limits;
}

std::atomic<int> gGivenUp{0};

// A connection's settings as the client library holds them, for a connection of the watch's own.
struct TConninfo {
    std::vector<std::string> Keys;
    std::vector<std::string> Values;
};

TConninfo ConninfoOf(PGconn *conn, const QString &applicationName)
{
    TConninfo info;
    PQconninfoOption *options = PQconninfo(conn);
    for (PQconninfoOption *o = options; o && o->keyword; ++o) {
        const std::string key = o->keyword;
        if (!o->val || !*o->val || key == "application_name" || key == "fallback_application_name" ||
            key == "connect_timeout")
            continue;
        info.Keys.push_back(key);
        info.Values.push_back(o->val);
    }
    PQconninfoFree(options);
    info.Keys.push_back("application_name");
    info.Values.push_back(applicationName.toStdString());
    return info;
}

// The watch's own connections are named apart from the program's sessions, so no list of users counts them.
QString WatchApplicationName()
{
    return UdlProductName() + QStringLiteral(" server watch");
}

// Waits until the socket is ready for the events or the deadline passes; false at the deadline.
bool WaitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || fd < 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(left));
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return true; // the client library finds the error itself
    }
}

struct TPgFinish {
    void operator()(PGconn *c) const { PQfinish(c); }
};
using TPgConn = std::unique_ptr<PGconn, TPgFinish>;

// What a look at the server found.
struct TLook {
    // The server took the look's connection and answered its statement.
    bool Answered = false;
    // The server answered, but refused the connection (too many sessions, say): it is there, but says nothing
    // of the sessions. Told by the protocol: the server's error came with its code, or its bytes arrived before
    // the connection failed; a server whose messages are in another language refuses alike.
    bool Refused = false;
    std::string Why;
    struct TSession {
        std::string State, WaitEvent, Start;
    };
    std::map<int, TSession> Sessions;
};

TPgConn ConnectWithin(const TConninfo &info, Clock::time_point deadline, TLook &look)
{
    std::vector<const char *> keys, values;
    for (size_t i = 0; i < info.Keys.size(); ++i) {
        keys.push_back(info.Keys[i].c_str());
        values.push_back(info.Values[i].c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    TPgConn conn(PQconnectStartParams(keys.data(), values.data(), 0));
    if (!conn) {
        look.Why = "no memory for a connection";
        return {};
    }
    // A refusal's message then carries the server's error code, which no translation changes.
    PQsetErrorVerbosity(conn.get(), PQERRORS_VERBOSE);
    bool heard = false;
    // Before the first poll the connection waits to write, as the client library's manual says.
    PostgresPollingStatusType status =
        PQstatus(conn.get()) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        const bool reading = status == PGRES_POLLING_READING;
        if (!WaitFor(PQsocket(conn.get()), reading ? POLLIN : POLLOUT, deadline)) {
            look.Why = "no answer in time";
            return {};
        }
        // Something came from the other end: its bytes, or its end of the connection.
        heard = heard || reading;
        status = PQconnectPoll(conn.get());
    }
    if (status == PGRES_POLLING_FAILED) {
        look.Why = PQerrorMessage(conn.get());
        look.Refused = heard || !ServerErrorCode(QString::fromStdString(look.Why)).isEmpty();
        return {};
    }
    return conn;
}

// The state of the sessions (by process number) on a connection of the look's own, within the deadline.
bool AskSessions(PGconn *conn, const std::vector<int> &pids, Clock::time_point deadline, TLook &look)
{
    std::string list = "{";
    for (size_t i = 0; i < pids.size(); ++i)
        list += (i ? "," : "") + std::to_string(pids[i]);
    list += "}";
    const char *params[] = {list.c_str()};
    // Without blocking, so that not even the sending can outlast the deadline.
    PQsetnonblocking(conn, 1);
    if (!PQsendQueryParams(conn,
                           "SELECT pid, coalesce(state, ''), coalesce(wait_event, ''), "
                           "coalesce(backend_start::text, '') FROM pg_stat_activity WHERE pid = ANY($1::int[])",
                           1, nullptr, params, nullptr, nullptr, 0)) {
        look.Why = PQerrorMessage(conn);
        return false;
    }
    for (int flushed = PQflush(conn); flushed != 0; flushed = PQflush(conn)) {
        if (flushed < 0 || !WaitFor(PQsocket(conn), POLLOUT, deadline)) {
            look.Why = flushed < 0 ? PQerrorMessage(conn) : "no answer in time";
            return false;
        }
    }
    for (;;) {
        while (!PQisBusy(conn)) {
            PGresult *result = PQgetResult(conn);
            if (!result)
                return true;
            if (PQresultStatus(result) == PGRES_TUPLES_OK) {
                for (int row = 0; row < PQntuples(result); ++row)
                    look.Sessions[std::atoi(PQgetvalue(result, row, 0))] = {
                        PQgetvalue(result, row, 1), PQgetvalue(result, row, 2), PQgetvalue(result, row, 3)};
            }
            // Any answer, an error's included, is the server answering.
            look.Answered = true;
            PQclear(result);
        }
        if (!WaitFor(PQsocket(conn), POLLIN, deadline)) {
            look.Why = "no answer in time";
            return false;
        }
        if (!PQconsumeInput(conn)) {
            look.Why = PQerrorMessage(conn);
            return false;
        }
    }
}

TLook LookAt(const TConninfo &info, const std::vector<int> &pids, milliseconds within)
{
    TLook look;
    const Clock::time_point deadline = Clock::now() + within;
    TPgConn conn = ConnectWithin(info, deadline, look);
    if (conn && !AskSessions(conn.get(), pids, deadline, look))
        look.Answered = false;
    return look;
}

// One watched connection.
struct TWatched {
    int Id = 0;
    // The client library's socket, and a duplicate of the watch's own. With the duplicate, the socket the watch
    // shuts is always the one it looked at, whatever the program closes meanwhile; the program's descriptor
    // showing another socket, or none, means the program let the connection go.
    int Fd = -1;
    int Own = -1;
    dev_t Device = 0;
    ino_t Inode = 0;
    // The thread that uses the connection, and the server's process of the connection's session as the server
    // itself names it (0 until it has), with the session's start. Behind a pooler, which makes up the process
    // number it hands the client, the session the connection runs its statements in may change with each
    // transaction; a session found with nothing to do then says nothing of the connection.
    pid_t Tid = 0;
    int Pid = 0;
    bool Pooled = false;
    std::string Start;
    TConninfo Info;
    QString Server;
    QString Silent;
    // The wait the watch is following: when the last bytes from the server came (on the steady clock), when the
    // connection is looked at next, and how often its session was found with nothing to do. The client library
    // returns from its wait as soon as anything comes, so a wait with no new bytes is one wait.
    bool Waiting = false;
    long long AnswerMark = 0;
    Clock::time_point NextLook;
    int IdleLooks = 0;
    bool GivenUp = false;
};

long long NowMs(Clock::time_point t)
{
    return std::chrono::duration_cast<milliseconds>(t.time_since_epoch()).count();
}

// Whether the thread is blocked in the client library's wait for something to read on the socket: the system
// names the call a thread is blocked in, with its arguments, and the descriptors it waits on are in this
// process's own memory. A thread sending (waiting to write) is taken care of by the user timeout.
bool ThreadWaitsToRead(pid_t tid, int fd)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/syscall", int(tid));
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char text[256] = {};
    const ssize_t n = ::read(file, text, sizeof text - 1);
    ::close(file);
    if (n <= 0)
        return false;
    // "<call number> <argument> ..." in hexadecimal after the number, or "running".
    char *end = nullptr;
    const long call = std::strtol(text, &end, 10);
    if (end == text)
        return false;
    bool polling = false;
#ifdef SYS_poll
    polling = polling || call == SYS_poll;
#endif
#ifdef SYS_ppoll
    polling = polling || call == SYS_ppoll;
#endif
    if (!polling)
        return false;
    const unsigned long long fds = std::strtoull(end, &end, 16);
    const unsigned long long count = std::strtoull(end, &end, 16);
    constexpr unsigned long long kMostPolled = 64;
    if (fds == 0 || count == 0 || count > kMostPolled)
        return false;
    pollfd polled[kMostPolled];
    iovec local{polled, size_t(count) * sizeof(pollfd)};
    iovec remote{reinterpret_cast<void *>(uintptr_t(fds)), local.iov_len};
    // Read as another process would, so that a call that has just returned leaves a failed read, not a fault.
    if (::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) != ssize_t(local.iov_len))
        return false;
    for (unsigned long long i = 0; i < count; ++i)
        if (polled[i].fd == fd && (polled[i].events & POLLIN) && !(polled[i].events & POLLOUT))
            return true;
    return false;
}

// Whether the connection's thread waits for an answer on it, and when its last bytes came (steady-clock ms).
bool IsWaiting(const TWatched &w, long long &answerMark)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(w.Own, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || info.tcpi_state != TCP_ESTABLISHED)
        return false;
    answerMark = NowMs(Clock::now()) - info.tcpi_last_data_recv;
    return ThreadWaitsToRead(w.Tid, w.Fd);
}

// An answer within this of the one seen before is the same answer: the kernel counts in its own ticks.
constexpr long long kSameAnswerMs = 50;
// A session found with nothing to do while its connection waits is looked at once more after this, since its
// answer may have been on the way.
constexpr milliseconds kIdleAgain{2000};
constexpr milliseconds kTick{500};

class TWatch
{
public:
    static TWatch &Get()
    {
        // Never destroyed: the thread may be in a look when the program ends.
        static TWatch *watch = new TWatch;
        return *watch;
    }

    int Add(TWatched watched)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        watched.Id = ++fLastId;
        fWatched.push_back(std::move(watched));
        if (!fThread.joinable())
            fThread = std::thread([this] { Run(); });
        return fLastId;
    }

    void SetSession(int id, int pid, bool pooled, const std::string &start)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        for (TWatched &w : fWatched)
            if (w.Id == id) {
                w.Pid = pid;
                w.Pooled = pooled;
                w.Start = start;
            }
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(fMutex);
        for (;;) {
            fWake.wait_for(lock, kTick);
            Tick(lock);
        }
    }

    static bool SameSocket(const TWatched &w)
    {
        struct stat st {
        };
        return ::fstat(w.Fd, &st) == 0 && st.st_dev == w.Device && st.st_ino == w.Inode;
    }

    void Tick(std::unique_lock<std::mutex> &lock)
    {
        const TServerWaitLimits limits = ServerWaitLimits();
        const Clock::time_point now = Clock::now();
        // Connections due for a look, by server.
        std::map<QString, std::vector<int>> due;
        for (auto it = fWatched.begin(); it != fWatched.end();) {
            if (!SameSocket(*it)) {
                ::close(it->Own);
                it = fWatched.erase(it);
                continue;
            }
            TWatched &w = *it++;
            long long mark = 0;
            if (w.GivenUp || !IsWaiting(w, mark)) {
                w.Waiting = false;
                continue;
            }
            if (!w.Waiting || std::llabs(mark - w.AnswerMark) > kSameAnswerMs) {
                w.Waiting = true;
                w.AnswerMark = mark;
                w.IdleLooks = 0;
                w.NextLook = now + limits.Quiet;
            }
            if (now >= w.NextLook)
                due[w.Server].push_back(w.Id);
        }
        for (const auto &[server, ids] : due) {
            TConninfo info;
            std::vector<int> pids;
            for (const TWatched &w : fWatched)
                for (int id : ids)
                    if (w.Id == id) {
                        info = w.Info;
                        pids.push_back(w.Pid);
                    }
            lock.unlock();
            const TLook look = LookAt(info, pids, limits.Look);
            lock.lock();
            Judge(look, ids, limits);
        }
    }

    void Judge(const TLook &look, const std::vector<int> &ids, const TServerWaitLimits &limits)
    {
        const Clock::time_point now = Clock::now();
        for (TWatched &w : fWatched) {
            if (std::find(ids.begin(), ids.end(), w.Id) == ids.end() || w.GivenUp || !SameSocket(w))
                continue;
            long long mark = 0;
            // The answer came while the watch looked.
            if (!IsWaiting(w, mark) || std::llabs(mark - w.AnswerMark) > kSameAnswerMs) {
                w.Waiting = false;
                continue;
            }
            bool silent = false, giveUp = false;
            const auto s = look.Sessions.find(w.Pid);
            if (look.Refused) {
                w.NextLook = now + limits.Quiet;
            } else if (!look.Answered) {
                silent = giveUp = true;
            } else if (w.Pid == 0 || s == look.Sessions.end() ||
                       (!w.Start.empty() && !s->second.Start.empty() && s->second.Start != w.Start)) {
                // A session the server does not list under that number (a pooler's, or one whose number was not
                // learnt) says nothing of the connection: it is left to the system's keepalive and user timeout.
                w.IdleLooks = 0;
                w.NextLook = now + limits.Quiet;
            } else if (s->second.State == "active" && s->second.WaitEvent != "ClientWrite") {
                // At work on the statement: a long statement on a live server is never cut.
                w.IdleLooks = 0;
                w.NextLook = now + limits.Quiet;
            } else if (w.Pooled) {
                // Behind a pooler the statement may run in another of the server's sessions.
                w.IdleLooks = 0;
                w.NextLook = now + limits.Quiet;
            } else if (++w.IdleLooks >= 2) {
                // Nothing to do, or stuck sending, while the connection still waits: the answer is lost between.
                giveUp = true;
            } else {
                w.NextLook = now + kIdleAgain;
            }
            if (!giveUp)
                continue;
            // Noted before the socket is shut: the waiting thread wakes at once and opens the connection again,
            // and must find the server's silence on record, or it waits the whole connect timeout for it.
            if (silent)
                NoteServerTimedOut(w.Server, w.Silent);
            w.GivenUp = true;
            ++gGivenUp;
            ::shutdown(w.Own, SHUT_RDWR);
        }
    }

    std::mutex fMutex;
    std::condition_variable fWake;
    std::thread fThread;
    std::vector<TWatched> fWatched;
    int fLastId = 0;
};

struct TTimedOut {
    Clock::time_point At;
    QString Reason;
};

std::mutex &TimeoutsMutex()
{
    static std::mutex mutex;
    return mutex;
}

QHash<QString, TTimedOut> &Timeouts()
{
    static QHash<QString, TTimedOut> timeouts;
    return timeouts;
}

PGconn *PgHandle(const QSqlDatabase &db)
{
    if (!db.isValid() || db.driverName() != QLatin1String("QPSQL") || !db.isOpen())
        return nullptr;
    auto *conn = static_cast<PGconn *>(NativeHandle(db, "pg_conn*"));
    return conn && PQstatus(conn) == CONNECTION_OK ? conn : nullptr;
}

} // namespace

QString ServerKeepaliveOptions()
{
    // An idle connection is probed after 10 seconds and given up 25 seconds after the last sign of the server;
    // the user timeout does the same for what was sent and never acknowledged.
    return QStringLiteral("keepalives=1 keepalives_idle=10 keepalives_interval=5 keepalives_count=3 "
                          "tcp_user_timeout=25000");
}

TServerWaitLimits ServerWaitLimits()
{
    std::lock_guard<std::mutex> lock(LimitsMutex());
    return Limits();
}

void SetServerWaitLimits(const TServerWaitLimits &limits)
{
    std::lock_guard<std::mutex> lock(LimitsMutex());
    Limits() = limits;
}

void WatchServerConnection(const QSqlDatabase &db)
{
    PGconn *conn = PgHandle(db);
    if (!conn)
        return;
    const int fd = PQsocket(conn);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        (address.ss_family != AF_INET && address.ss_family != AF_INET6))
        return;
    TWatched watched;
    watched.Fd = fd;
    watched.Own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    struct stat st {
    };
    if (watched.Own < 0 || ::fstat(watched.Own, &st) != 0) {
        if (watched.Own >= 0)
            ::close(watched.Own);
        return;
    }
    watched.Device = st.st_dev;
    watched.Inode = st.st_ino;
    watched.Tid = pid_t(::syscall(SYS_gettid));
    watched.Info = ConninfoOf(conn, WatchApplicationName());
    watched.Server = ServerKeyOf(db);
    watched.Silent = ServerDidNotAnswer(db);
    const int id = TWatch::Get().Add(std::move(watched));
    // The session's process number as the server names it (the client library's is a pooler's own behind one),
    // and its start, which tells it from a later one the server gives the same number. Asked once the watch is on,
    // so that a server that falls silent now is seen as well.
    PGresult *session = PQexec(conn, "SELECT pg_backend_pid(), coalesce(backend_start::text, '') "
                                     "FROM pg_stat_get_activity(pg_backend_pid())");
    if (PQresultStatus(session) == PGRES_TUPLES_OK && PQntuples(session) == 1) {
        const int pid = std::atoi(PQgetvalue(session, 0, 0));
        TWatch::Get().SetSession(id, pid, pid != PQbackendPID(conn), PQgetvalue(session, 0, 1));
    }
    PQclear(session);
}

QString ServerErrorCode(const QString &message)
{
    // "<severity>:  <code>: <text>", the severity in the server's language; the code is five digits or capitals.
    static const QRegularExpression code(QStringLiteral(":  ([0-9A-Z]{5}): "));
    for (auto it = code.globalMatch(message); it.hasNext();) {
        const QString found = it.next().captured(1);
        if (std::any_of(found.begin(), found.end(), [](QChar c) { return c.isDigit(); }))
            return found;
    }
    return {};
}

int ServerConnectionsGivenUp()
{
    return gGivenUp.load();
}

bool ServerAnswers(const QSqlDatabase &db, QString *why)
{
    PGconn *conn = PgHandle(db);
    if (!conn)
        return true;
    const TLook look = LookAt(ConninfoOf(conn, WatchApplicationName()), {}, ServerWaitLimits().Look);
    if (look.Answered || look.Refused)
        return true;
    if (why)
        *why = QString::fromStdString(look.Why).trimmed();
    return false;
}

QString ServerKeyOf(const QSqlDatabase &db)
{
    return (db.hostName().isEmpty() ? QStringLiteral("localhost") : db.hostName()) + QLatin1Char(':') +
           QString::number(db.port() > 0 ? db.port() : 5432);
}

QString ServerDidNotAnswer(const QSqlDatabase &db)
{
    return QStringLiteral("The database server %1 did not answer in time. Please check that it is running and can be "
                          "reached from this computer.")
        .arg(ServerKeyOf(db));
}

void NoteServerTimedOut(const QString &serverKey, const QString &reason)
{
    std::lock_guard<std::mutex> lock(TimeoutsMutex());
    Timeouts().insert(serverKey, {Clock::now(), reason});
}

void NoteServerReached(const QString &serverKey)
{
    std::lock_guard<std::mutex> lock(TimeoutsMutex());
    Timeouts().remove(serverKey);
}

QString RecentServerTimeout(const QString &serverKey)
{
    const milliseconds window = ServerWaitLimits().FailFast;
    std::lock_guard<std::mutex> lock(TimeoutsMutex());
    const auto it = Timeouts().constFind(serverKey);
    if (it == Timeouts().constEnd() || Clock::now() - it->At > window)
        return {};
    return it->Reason;
}
