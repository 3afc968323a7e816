#pragma once
// Ways for a test to make the database server go silent under the program without touching the shared test
// server: a TCP proxy in front of it that can stop carrying anything while it keeps its connections (and goes on
// taking new ones), as a hung server or a middlebox does; and a network link of the test's own (a network
// namespace joined to this one by a veth pair) that can stop carrying packets.
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class TServerProxy
{
public:
    // Forwards connections made to Port() on 127.0.0.1 (or on the listening socket given, which it then owns)
    // to the server at host:port.
    TServerProxy(const QString &host, int port, int listening = -1);
    ~TServerProxy();
    TServerProxy(const TServerProxy &) = delete;
    TServerProxy &operator=(const TServerProxy &) = delete;

    // 0 when it could not be set up.
    int Port() const { return fPort; }
    enum class TMode {
        Carrying,
        // Whatever arrives stays unread on either side, and new connections are taken but go nowhere.
        Silent,
        // The connections it has carry nothing more; new ones are carried (a middlebox that lost its flows).
        StallOpen
    };
    // Carrying again, the held bytes go on and the connections taken meanwhile reach the server. So that a test
    // never hangs on a program that waits for good, the proxy ends every connection it holds once it has been
    // other than carrying for 40 seconds, and carries again.
    void SetMode(TMode mode);
    // How many connections it has taken.
    int Accepted() const { return fAccepted.load(); }

private:
    struct TPair {
        int Client = -1;
        int Server = -1;
        bool Held = false;
    };
    void Run();
    void Connect(TPair &pair);
    void Wake();

    QString fHost;
    int fServerPort = 0;
    int fListening = -1;
    int fPort = 0;
    int fWake[2] = {-1, -1};
    std::atomic<TMode> fMode{TMode::Carrying};
    std::atomic<bool> fStopping{false};
    std::atomic<int> fAccepted{0};
    std::vector<TPair> fPairs;
    std::thread fThread;
};

// A link to a network namespace of the test's own, over which the program reaches a listening socket made inside
// it; Drop() makes the link carry nothing more, as a pulled cable or a dead router does. Needs the rights to make
// network namespaces and links (root on the test machine).
class TDroppableLink
{
public:
    TDroppableLink();
    ~TDroppableLink();
    TDroppableLink(const TDroppableLink &) = delete;
    TDroppableLink &operator=(const TDroppableLink &) = delete;

    // Empty when the link is up; otherwise why it could not be made.
    const QString &Why() const { return fWhy; }
    // The address inside the namespace, and a socket listening there on an own port (-1 when it cannot be made).
    const QString &InsideAddress() const { return fInside; }
    int ListenInside(int *port) const;
    void Drop();

private:
    bool Ip(const QStringList &arguments);
    QString fNamespace;
    QString fOutsideLink;
    QString fInside;
    QString fWhy;
};
