#pragma once
// Bounds on every wait of the program on the database server. A server goes silent in two ways:
// - the network stops carrying packets: the client library's keepalive and user-timeout options (which every
//   server connection carries) make the system end an open connection within about 30 seconds;
// - the server, or something between, keeps the connection but answers nothing: the system still acknowledges
//   what is sent, so only the program can tell. The client library gives no bound on its own waits, so a watch
//   on a thread of its own looks at each server connection twice a second: a connection whose thread is blocked
//   in the client library's wait for something to read, with nothing come from the server since, has been
//   waiting that long (a statement, its first row or the next, a transaction's begin or commit alike). After a
//   while the watch asks the server, over a fresh connection of its own and within a bound, whether the session
//   of the waiting connection is at work. A server that
//   answers and is running the statement (a long import, a backup) is left alone however long it takes; one that
//   does not answer within the bound, or whose session has nothing to do, has gone silent: the watch shuts the
//   waiting connection's socket, the client library's wait returns, and the statement fails as on a stopped
//   server, taking the "connection lost" path from there. A session the server does not list (behind a pooler,
//   whose sessions the program cannot name) is not known to be gone, and is left to the first bound.
#include <QSqlDatabase>
#include <QString>
#include <chrono>

// The client library's keepalive and user-timeout options, as blank-separated key=value text.
QString ServerKeepaliveOptions();

struct TServerWaitLimits {
    // How long a statement may wait for an answer before the watch asks the server about it.
    std::chrono::milliseconds Quiet{10000};
    // How long the server has for that answer, its connection included.
    std::chrono::milliseconds Look{5000};
    // How long, after an attempt to reach a server ran out of time, the next attempts to open a lost connection
    // to it fail at once with the same reason instead of waiting the connect timeout each.
    std::chrono::milliseconds FailFast{10000};
    // How long, after a commit's answer was lost, the program goes on trying to reach the server to learn whether
    // the commit was made, before it says the outcome is not known.
    std::chrono::milliseconds Outcome{20000};
};
TServerWaitLimits ServerWaitLimits();
// For tests that cannot wait the full limits.
void SetServerWaitLimits(const TServerWaitLimits &limits);

// Watches an open server connection from now until the program closes it. Only connections over TCP are
// watched: a socket folder is on this machine, with no network in between. Call it on the connection's thread.
void WatchServerConnection(const QSqlDatabase &db);
// The server's error code (SQLSTATE) in a client library message of the verbose kind, empty when it has none:
// an error the client library made itself (no answer, no route) carries none. The watch tells a server's
// refusal from silence by it, never by the message's words, which the server may write in another language.
QString ServerErrorCode(const QString &message);
// How many connections the watch has given up (shut) since the program started, for tests.
int ServerConnectionsGivenUp();

// Whether the connection's server takes a fresh connection and answers a statement within the Look limit;
// otherwise false with the reason in why. Call it on the connection's thread, between statements.
bool ServerAnswers(const QSqlDatabase &db, QString *why = nullptr);

// The server a connection goes to ("host:port"), and the message for a server that did not answer in time.
QString ServerKeyOf(const QSqlDatabase &db);
QString ServerDidNotAnswer(const QSqlDatabase &db);
// An attempt to reach the server ran out of time (the reason is what a refused reopen says), or reached it.
void NoteServerTimedOut(const QString &serverKey, const QString &reason);
void NoteServerReached(const QString &serverKey);
// Within FailFast of the last attempt that ran out of time, its reason; empty otherwise.
QString RecentServerTimeout(const QString &serverKey);
