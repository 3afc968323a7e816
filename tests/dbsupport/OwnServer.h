#pragma once
// A PostgreSQL server of a test's or a benchmark's own (scripts/pg-test-server.sh in a temporary folder), for what
// must never be done to the suite's shared server: restarting it, ending every session of a user, a connection
// limit of its own. Free of the test framework, so that benchmarks use it too.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TOwnPgServer
{
public:
    // Starts the server; settings are name=value pairs of the server's configuration, applied before it takes
    // its first session.
    explicit TOwnPgServer(const QStringList &settings = {});
    ~TOwnPgServer();
    TOwnPgServer(const TOwnPgServer &) = delete;
    TOwnPgServer &operator=(const TOwnPgServer &) = delete;

    // Empty while the server runs as it should; otherwise why it does not.
    const QString &Why() const { return fWhy; }
    // The libpq "key=value" settings of a session as the role given (the test role when empty).
    QString Settings(const QString &user = QString()) const;
    // A role that may log on without a password and create what it needs.
    bool AddUser(const QString &name);
    // Stops the server as an administrator's fast restart does (every session ends), leaves it down for the
    // milliseconds given, and starts it again; false (with Why) when it does not come back.
    bool Restart(int downMilliseconds);
    // Ends every server session of the role (pg_terminate_backend); gives how many, -1 when it could not ask.
    int EndSessionsOf(const QString &user);
    // The client sessions the server holds now (without the one that asks), -1 when it could not ask.
    int Sessions();
    // Runs SQL as the server's superuser in the test database and gives its output, one row a line.
    QString Query(const QString &sql, bool *ok = nullptr);

private:
    bool RunAsOwner(const QString &program, const QStringList &arguments, QString *output = nullptr);
    QTemporaryDir fParent;
    QString fDir;
    QString fBin;
    QString fScript;
    int fPort = 0;
    QString fWhy;
    bool fStarted = false;
};
