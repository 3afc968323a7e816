/*
 * Relays TCP bytes between clients and one server on a background thread, and can stop on command
 * while the sockets stay open. The thread's loop accepts clients, connects them to the server and
 * moves bytes through two buffers per pair. The public setters store flags and write to a pipe
 * that wakes the loop; the list of pairs belongs to the thread until the destructor has joined it.
 * A second class runs the ip tool to build a veth link into a network namespace, where it can open
 * a listening socket.
 */
#include "tests/dbsupport/ServerProxy.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// What one side has read and the other not yet taken is held up to this much before reading stops.
constexpr size_t kHeldAtMost = 1 << 20;

void NonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

sockaddr_in Address(const QString &host, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    const QString ip = host == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : host;
    ::inet_pton(AF_INET, ip.toLatin1().constData(), &address.sin_addr);
    return address;
}

// A socket listening on an own port of the address; -1 when it cannot be made.
int Listen(const QString &host, int *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Address(host, 0);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

int PortOf(int listening)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(listening, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

} // namespace

TServerProxy::TServerProxy(const QString &host, int port, int listening) : fHost(host), fServerPort(port)
{
    fListening = listening >= 0 ? listening : Listen(QStringLiteral("127.0.0.1"), &fPort);
    if (fListening < 0 || ::pipe2(fWake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    fPort = PortOf(fListening);
    NonBlocking(fListening);
    // Started last, because Run uses the listening socket and the wake pipe from its first round.
    fThread = std::thread([this] { Run(); });
}

TServerProxy::~TServerProxy()
{
    // The flag comes before the wake-up, so that the loop finds it set when poll returns; while
    // carrying, poll has no timeout. The descriptors are closed after the join, as the loop uses
    // them until then.
    fStopping = true;
    Wake();
    if (fThread.joinable())
        fThread.join();
    for (const TPair &pair : fPairs)
        for (int fd : {pair.Client, pair.Server})
            if (fd >= 0)
                ::close(fd);
    for (int fd : {fListening, fWake[0], fWake[1]})
        if (fd >= 0)
            ::close(fd);
}

void TServerProxy::SetMode(TMode mode)
{
    fMode = mode;
    Wake();
}

void TServerProxy::LoseAnswersAfter(const std::string &marker, bool thenSilent)
{
    {
        std::lock_guard<std::mutex> lock(fMarkerMutex);
        fMarker = marker;
        fThenSilent = thenSilent;
    }
    // Arming comes last: the loop looks at the marker once fArmed is set, and a reset of fLost
    // after that could wipe out a match already found.
    fLost = false;
    fArmed = true;
    Wake();
}

void TServerProxy::Wake()
{
    if (fWake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(fWake[1], &byte, 1);
    }
}

void TServerProxy::Connect(TPair &pair)
{
    pair.Server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Address(fHost, fServerPort);
    // The connect blocks, so its outcome is known here, and the loop stands still meanwhile. On
    // failure the client is closed too, and -1 in both fields makes the loop pass the pair over.
    if (pair.Server >= 0 && ::connect(pair.Server, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        NonBlocking(pair.Server);
    else {
        ::close(pair.Client);
        if (pair.Server >= 0)
            ::close(pair.Server);
        pair.Client = pair.Server = -1;
    }
}

void TServerProxy::Run()
{
    // Per pair: what the client sent and the server has not taken yet, and the other way round.
    struct THeld {
        std::string ToServer, ToClient;
    };
    std::vector<THeld> held;
    std::vector<char> buffer(64 * 1024);
    TMode was = TMode::Carrying;
    constexpr std::chrono::seconds kBackstop{40};
    std::chrono::steady_clock::time_point since;
    while (!fStopping) {
        if (fMode != TMode::Carrying && was != TMode::Carrying &&
            std::chrono::steady_clock::now() - since > kBackstop) {
            for (size_t i = 0; i < fPairs.size(); ++i) {
                for (int fd : {fPairs[i].Client, fPairs[i].Server})
                    if (fd >= 0)
                        ::close(fd);
                fPairs[i] = TPair();
                if (i < held.size())
                    held[i] = THeld();
            }
            fMode = TMode::Carrying;
        }
        // One reading of the mode serves the whole round, since a setter may change fMode at any
        // moment and the list given to poll must fit the branches taken after it.
        const TMode mode = fMode;
        if (mode != was)
            since = std::chrono::steady_clock::now();
        const bool silent = mode == TMode::Silent;
        // StallOpen marks the pairs present at the change; a pair accepted later starts with Held
        // false and is carried. Leaving it frees them again, except a pair whose answers were
        // lost, which stays held until it is closed.
        if (mode != was)
            for (TPair &pair : fPairs)
                pair.Held = mode == TMode::StallOpen || pair.Lost;
        was = mode;
        if (!silent)
            for (TPair &pair : fPairs)
                if (pair.Client >= 0 && pair.Server < 0)
                    Connect(pair);
        held.resize(fPairs.size());
        std::vector<pollfd> fds{{fWake[0], POLLIN, 0}, {fListening, POLLIN, 0}};
        if (!silent) {
            for (size_t i = 0; i < fPairs.size(); ++i) {
                const TPair &pair = fPairs[i];
                if (pair.Client < 0 || pair.Held)
                    continue;
                // Input is asked for while less than 1048576 bytes are held. One read brings up to
                // 65536, so a buffer at 1048575 can grow to 1114111. POLLOUT is left out with
                // nothing to send, or poll would return at once.
                fds.push_back({pair.Client,
                               short((held[i].ToServer.size() < kHeldAtMost ? POLLIN : 0) |
                                     (held[i].ToClient.empty() ? 0 : POLLOUT)),
                               0});
                fds.push_back({pair.Server,
                               short((held[i].ToClient.size() < kHeldAtMost ? POLLIN : 0) |
                                     (held[i].ToServer.empty() ? 0 : POLLOUT)),
                               0});
            }
        }
        // Outside Carrying the wait ends after a second, so that the 40-second limit is looked at
        // even when nothing arrives.
        if (::poll(fds.data(), fds.size(), mode == TMode::Carrying ? -1 : 1000) < 0 && errno != EINTR)
            break;
        if (fds[0].revents) {
            while (::read(fWake[0], buffer.data(), buffer.size()) > 0) {
            }
        }
        if (fds[1].revents & POLLIN) {
            for (int client = ::accept4(fListening, nullptr, nullptr, SOCK_CLOEXEC); client >= 0;
                 client = ::accept4(fListening, nullptr, nullptr, SOCK_CLOEXEC)) {
                NonBlocking(client);
                TPair pair;
                pair.Client = client;
                fPairs.push_back(pair);
                ++fAccepted;
            }
        }
        if (silent)
            continue;
        // The pairs polled, in the order of fds from its third entry on.
        size_t at = 2;
        // The test that skips a pair has to match the one that filled fds, or at would point to
        // another pair's sockets. Pairs accepted in this round lie beyond held.size() and have no
        // entries yet.
        for (size_t i = 0; i < fPairs.size() && i < held.size(); ++i) {
            TPair &pair = fPairs[i];
            if (pair.Client < 0 || pair.Held)
                continue;
            const pollfd &client = fds[at++];
            const pollfd &server = fds[at++];
            bool ended = false;
            const auto carry = [&](const pollfd &from, std::string &into) {
                if (!(from.revents & (POLLIN | POLLHUP | POLLERR)))
                    return;
                const ssize_t n = ::recv(from.fd, buffer.data(), buffer.size(), 0);
                if (n > 0)
                    into.append(buffer.data(), size_t(n));
                else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    ended = true;
            };
            const auto deliver = [&](const pollfd &to, std::string &from) {
                if (!(to.revents & POLLOUT) || from.empty())
                    return;
                // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of
                // a signal that would end the program.
                const ssize_t n = ::send(to.fd, from.data(), from.size(), MSG_NOSIGNAL);
                if (n > 0)
                    from.erase(0, size_t(n));
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    ended = true;
            };
            const size_t before = held[i].ToServer.size();
            carry(client, held[i].ToServer);
            if (fArmed && held[i].ToServer.size() > before) {
                std::lock_guard<std::mutex> lock(fMarkerMutex);
                pair.Seen += held[i].ToServer.substr(before);
                if (pair.Seen.find(fMarker) != std::string::npos) {
                    fArmed = false;
                    fLost = true;
                    pair.HoldWhenSent = true;
                }
                // Keeps a tail as long as the marker, so that one split over two reads is found.
                // With marker ABCD, a read of xxxAB leaves xxAB, and CDy then makes it xxABCDy,
                // which contains the marker.
                if (pair.Seen.size() > fMarker.size())
                    pair.Seen.erase(0, pair.Seen.size() - fMarker.size());
            }
            // Once the marker is seen, nothing is taken from the server or handed to the client,
            // while the client's bytes go out until ToServer is empty. Then the pair is held and
            // no longer polled, so even the client's closing goes unnoticed.
            if (!pair.HoldWhenSent)
                carry(server, held[i].ToClient);
            if (!pair.HoldWhenSent)
                deliver(client, held[i].ToClient);
            deliver(server, held[i].ToServer);
            if (pair.HoldWhenSent && held[i].ToServer.empty()) {
                pair.Held = pair.Lost = true;
                pair.HoldWhenSent = false;
                std::lock_guard<std::mutex> lock(fMarkerMutex);
                if (fThenSilent)
                    fMode = TMode::Silent;
            }
            if (ended) {
                ::close(pair.Client);
                ::close(pair.Server);
                pair.Client = pair.Server = -1;
                held[i] = THeld();
            }
        }
    }
}

TDroppableLink::TDroppableLink()
{
    if (::geteuid() != 0) {
        fWhy = QStringLiteral("a network namespace of the test's own needs root");
        return;
    }
    const qint64 pid = ::getpid();
    fNamespace = QStringLiteral("thsrv%1").arg(pid);
    fOutsideLink = QStringLiteral("thso%1").arg(pid);
    const QString insideLink = QStringLiteral("thsi%1").arg(pid);
    // A /30 of its own per process, so that runs side by side do not meet.
    const int n = int(pid % 16384);
    // Process id 20000 gives n = 3616, so the third number is 56 and the hosts are 129 and 130.
    // The highest n, 16383, gives 255 with hosts 253 and 254.
    const QString prefix = QStringLiteral("10.251.%1.").arg(n / 64);
    const QString outside = prefix + QString::number((n % 64) * 4 + 1);
    fInside = prefix + QString::number((n % 64) * 4 + 2);
    // The chain stops at the first command that fails, and fWhy keeps its error. The inner end
    // gets its address after the move, because an interface loses its addresses when it changes
    // namespace.
    const bool made =
        Ip({"netns", "add", fNamespace}) &&
        Ip({"link", "add", fOutsideLink, "type", "veth", "peer", "name", insideLink}) &&
        Ip({"link", "set", insideLink, "netns", fNamespace}) &&
        Ip({"addr", "add", outside + "/30", "dev", fOutsideLink}) && Ip({"link", "set", fOutsideLink, "up"}) &&
        Ip({"-n", fNamespace, "addr", "add", fInside + "/30", "dev", insideLink}) &&
        Ip({"-n", fNamespace, "link", "set", insideLink, "up"}) && Ip({"-n", fNamespace, "link", "set", "lo", "up"});
    if (!made)
        fInside.clear();
}

TDroppableLink::~TDroppableLink()
{
    if (fNamespace.isEmpty())
        return;
    const QString why = fWhy;
    // The namespace takes its end of the pair along, and the pair's other end with it.
    Ip({"netns", "del", fNamespace});
    // Needed when the setup stopped before the inner end was moved; otherwise the link may be gone
    // already, and a failure is not looked at.
    Ip({"link", "del", fOutsideLink});
    fWhy = why;
}

bool TDroppableLink::Ip(const QStringList &arguments)
{
    QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
    for (const char *place : {"/usr/sbin/ip", "/sbin/ip"})
        if (ip.isEmpty() && QFile::exists(QString::fromLatin1(place)))
            ip = QString::fromLatin1(place);
    if (ip.isEmpty()) {
        fWhy = QStringLiteral("the program ip is not installed");
        return false;
    }
    QProcess p;
    p.start(ip, arguments);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        fWhy = QStringLiteral("ip %1: %2").arg(arguments.join(' '), QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}

// The caller owns the socket returned and can hand it to TServerProxy, which closes it. The join
// makes the helper thread's writes to fd and *port complete before they are used.
int TDroppableLink::ListenInside(int *port) const
{
    if (fInside.isEmpty())
        return -1;
    int fd = -1;
    // Only this thread joins the namespace; the socket it makes stays there.
    std::thread inside([&] {
        const int ns =
            ::open(QStringLiteral("/var/run/netns/%1").arg(fNamespace).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        if (ns < 0)
            return;
        if (::setns(ns, CLONE_NEWNET) == 0)
            fd = Listen(fInside, port);
        ::close(ns);
    });
    inside.join();
    return fd;
}

void TDroppableLink::Drop()
{
    // The name must be the one the constructor gave the inner end. Taking an interface down closes
    // no sockets, so neither side is told of an end.
    Ip({"-n", fNamespace, "link", "set", QStringLiteral("thsi%1").arg(::getpid()), "down"});
}
