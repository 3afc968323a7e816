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
//   does not answer within the bound, or whose session is no longer there or has nothing to do, has gone silent:
//   the watch shuts the waiting connection's socket, the client library's wait returns, and the statement fails
//   as on a stopped server, taking the "connection lost" path from there.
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
};
TServerWaitLimits ServerWaitLimits();
// For tests that cannot wait the full limits.
void SetServerWaitLimits(const TServerWaitLimits &limits);

// Watches an open server connection from now until the program closes it. Only connections over TCP are
// watched: a socket folder is on this machine, with no network in between. Call it on the connection's thread.
void WatchServerConnection(const QSqlDatabase &db);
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
