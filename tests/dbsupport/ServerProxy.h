#pragma once
// Ways for a test to make the database server go silent under the program without touching the shared test
// server: a TCP proxy in front of it that can stop carrying anything while it keeps its connections (and goes on
// taking new ones), as a hung server or a middlebox does; and a network link of the test's own (a network
// namespace joined to this one by a veth pair) that can stop carrying packets.
#include <QString>
#include <atomic>
#include <mutex>
#include <string>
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
    // While carrying: the first connection whose client sends the bytes given has them carried to the server, and
    // from then on carries nothing more either way, as a network that loses the flow just then (the server gets
    // the statement, the client never its answer, the server never the client's end). With thenSilent the proxy
    // then goes silent as well, so that the server cannot be reached again until the mode is set anew.
    void LoseAnswersAfter(const std::string &marker, bool thenSilent = false);
    // Whether the bytes of the last LoseAnswersAfter were seen.
    bool AnswersLost() const { return fLost.load(); }

private:
    struct TPair {
        int Client = -1;
        int Server = -1;
        bool Held = false;
        // What the client sent last, for a marker that comes in two reads; and held once what it sent is carried.
        std::string Seen;
        bool HoldWhenSent = false;
        bool Lost = false;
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
    std::mutex fMarkerMutex;
    std::string fMarker;
    bool fThenSilent = false;
    std::atomic<bool> fArmed{false};
    std::atomic<bool> fLost{false};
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
