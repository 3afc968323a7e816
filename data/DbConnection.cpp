#include "data/DbConnection.h"
#include "data/DbTransaction.h"
#include "data/Lock.h"
#include "data/ParallelReads.h"
#include "data/ProgramServices.h"
#include "data/ServerWatch.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "util/Exceptions.h"
#include "util/OvPathFunctions.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <algorithm>
#include <libpq-fe.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>

namespace
{

QString LocalDataFolder()
{
    return QDir::cleanPath(TextDecode("%LocalAppData%/%CompanyName%/%ProductName%/All Versions")) + "/";
}

// A value of the client library's connection text, quoted as it reads them.
std::string ConninfoValue(const QString &value)
{
    std::string quoted = "'";
    for (const char c : value.toStdString()) {
        if (c == '\\' || c == '\'')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

// What the client library learns when it opens the connection once more with the same settings, straight
// through, which the driver does not let one ask after a failed open: whether it got in, the code of the
// server's refusal (its ErrorResponse's SQLSTATE, which the library writes into its message at the verbose
// level), and whether the server asked for a password and whether one was given. None of it depends on the
// language the server or the client library writes in.
struct TOpenProbe {
    bool Opened = false;
    QString Code;
    bool NeedsPassword = false;
    bool UsedPassword = false;
};

std::optional<TOpenProbe> ProbeOpen(const QSqlDatabase &db)
{
    // A server that did not answer is not asked again: the attempt would wait the connect timeout once more.
    if (db.driverName() != QLatin1String("QPSQL") || !RecentServerTimeout(ServerKeyOf(db)).isEmpty())
        return std::nullopt;
    std::string conninfo;
    const auto add = [&conninfo](const char *key, const QString &value) {
        if (!value.isEmpty())
            conninfo += std::string(key) + '=' + ConninfoValue(value) + ' ';
    };
    add("host", db.hostName());
    if (db.port() > 0)
        add("port", QString::number(db.port()));
    add("dbname", db.databaseName());
    add("user", db.userName());
    add("password", db.password());
    // The driver's own options (timeouts, keepalives, the program's name), as it passes them on.
    for (const QString &option : db.connectOptions().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        conninfo += option.trimmed().toStdString() + ' ';
    const char *keys[] = {"dbname", nullptr};
    const char *values[] = {conninfo.c_str(), nullptr};
    PGconn *conn = PQconnectStartParams(keys, values, 1);
    if (!conn)
        return std::nullopt;
    // The refusal's message then carries the server's code.
    PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
    PostgresPollingStatusType status = PQstatus(conn) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        pollfd p{PQsocket(conn), short(status == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        // The options carry the connect timeout; this bound only keeps a socket that never turns ready from
        // holding the log-on.
        if (::poll(&p, 1, 30000) == 0)
            break;
        status = PQconnectPoll(conn);
    }
    TOpenProbe probe;
    probe.Opened = status == PGRES_POLLING_OK;
    if (status == PGRES_POLLING_FAILED) {
        probe.Code = ServerErrorCode(QString::fromUtf8(PQerrorMessage(conn)));
        probe.NeedsPassword = PQconnectionNeedsPassword(conn);
        probe.UsedPassword = PQconnectionUsedPassword(conn);
    }
    PQfinish(conn);
    return probe;
}

// Whether the server refused a log-on for its password: none was given though the server asked for one, or the
// one given was refused (SQLSTATE 28P01, or 28000 after a password).
bool WantsPassword(const QSqlDatabase &db)
{
    const std::optional<TOpenProbe> probe = ProbeOpen(db);
    return probe && (probe->NeedsPassword || (probe->UsedPassword && (probe->Code == QLatin1String("28P01") ||
                                                                      probe->Code == QLatin1String("28000"))));
}

// What a connection refused for want of a password needs, in the terms of the password file's lines.
QString PasswordNeeded(const QSqlDatabase &db)
{
    const QString host = db.hostName().isEmpty() ? QStringLiteral("localhost") : db.hostName();
    const QString port = db.port() > 0 ? QString::number(db.port()) : QStringLiteral("5432");
    const QString user = db.userName().isEmpty() ? qEnvironmentVariable("USER") : db.userName();
    return QStringLiteral("The server wants the password of %1 for the database %2. Give it in a line "
                          "\"%3:%4:%2:%1:password\" of ~/.pgpass (or of the file that PGPASSFILE names), or type it "
                          "when it is asked for.")
               .arg(user, db.databaseName(), host, port) +
           PasswordFileNotice();
}

// Server connections lost and not yet opened again.
QSet<QString> &StillLost()
{
    static QSet<QString> names;
    return names;
}

} // namespace

QString PasswordFileNotice()
{
    const QString named = qEnvironmentVariable("PGPASSFILE");
    const QString file = named.isEmpty() ? QDir::homePath() + "/.pgpass" : named;
    struct stat st {
    };
    if (stat(QFile::encodeName(file).constData(), &st) != 0)
        return {};
    // libpq passes over a password file that is not a plain file or that its group or others may open.
    if (S_ISREG(st.st_mode) && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return {};
    return QStringLiteral(" The password file %1 is not read: its mode is %2.\nIt is read only when its owner alone "
                          "may open it: chmod 0600 %1")
        .arg(file, QString::number(st.st_mode & 07777, 8).rightJustified(4, '0'));
}

QString DefaultSqliteFile(const QString &catalog)
{
    return LocalDataFolder() + (catalog.isEmpty() ? UdlProductName() : catalog) + ".db";
}

void OpenConfigured(QSqlDatabase &db)
{
    const TSqlDialect &dialect = TSqlDialect::ForDatabase(db);
    dialect.PrepareConnection(db);
    // Statements and table layouts kept under this name belong to an earlier session.
    ForgetTransactionStatements(db.connectionName());
    const bool server = db.driverName() == QLatin1String("QPSQL");
    if (!db.open()) {
        const QString why = db.lastError().text();
        if (server && why.contains(QLatin1String("timeout expired"))) {
            const QString message = ServerDidNotAnswer(db);
            NoteServerTimedOut(ServerKeyOf(db), message);
            throw EDatabaseError(message);
        }
        throw EDatabaseError(why);
    }
    if (server) {
        NoteServerReached(ServerKeyOf(db));
        WatchServerConnection(db);
    }
    dialect.ConfigureOpenConnection(db);
}

namespace
{
// Whether the server refused a session for want of room: its own limit of connections, the role's or the
// database's (SQLSTATE 53300). The open path's text carries the code where the client library gives it; otherwise
// the library, asked once more, gives the code of the server's refusal whatever language the server writes in. A
// session it gets this time means room has come free since: the log-on is tried again.
bool RefusedForRoom(const QSqlDatabase &db, const QString &why)
{
    if (ServerErrorCode(why) == QLatin1String("53300"))
        return true;
    const std::optional<TOpenProbe> probe = ProbeOpen(db);
    return probe && (probe->Opened || probe->Code == QLatin1String("53300"));
}

} // namespace

// A user's log-on waits a little for room on the server instead of failing at once: the extra readers of other
// users' long lists go back within seconds of their read, and a school's server is sized for its users' own
// sessions, not for every list read at the same moment. A server that stays full is said as before.
void OpenWaitingForRoom(QSqlDatabase &db)
{
    constexpr int kWaitMilliseconds = 10000;
    QElapsedTimer waited;
    waited.start();
    for (int pause = 200;; pause = std::min(pause * 2, 1000)) {
        try {
            OpenConfigured(db);
            return;
        } catch (const EDatabaseError &e) {
            if (!RefusedForRoom(db, e.Message()) || waited.elapsed() + pause > kWaitMilliseconds)
                throw;
        }
        QThread::msleep(pause);
    }
}

QSqlDatabase OpenUdlConnection(const TUdlFile &udl, const QString &connectionName)
{
    const QString provider = udl.ProviderName().trimmed();
    if (IsSqlServerProvider(provider))
        throw EDatabaseError("The data link file names the SQL Server provider \"" + provider +
                             "\", which this version does not use. Please choose SQLite or PostgreSQL in the "
                             "connection settings.");
    if (provider.compare("SQLite", Qt::CaseInsensitive) == 0) {
        QString file = udl.DataSource().trimmed();
        if (file.isEmpty() || file == ".") {
            file = DefaultSqliteFile(udl.InitialCatalog());
            QDir().mkpath(QFileInfo(file).absolutePath());
        } else if (!QFileInfo(file).isFile()) {
            // Only the program's own default place is made on demand: a named file that is not there may sit on a
            // share that is not mounted, and an empty database in its place would look like a lost one.
            throw EDatabaseError("The database file \"" + file +
                                 "\" named in the data link file does not exist. Please check the path in the "
                                 "connection settings.");
        }
        // The database holds the users' password hashes: a new one is private to its owner. SQLite gives its
        // journal files the database file's permissions.
        if (!QFileInfo::exists(file))
            CreatePrivateFile(file);
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connectionName);
        db.setDatabaseName(file);
        OpenConfigured(db);
        return db;
    }
    if (provider.compare("PostgreSQL", Qt::CaseInsensitive) == 0) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connectionName);
        const QString source = udl.DataSource().trimmed();
        if (source.startsWith('/')) {
            db.setHostName(source);
        } else if (!source.isEmpty() && source != ".") {
            const qsizetype colon = source.lastIndexOf(':');
            bool ok = false;
            const int port = colon > 0 ? source.mid(colon + 1).toInt(&ok) : 0;
            if (ok) {
                db.setHostName(source.left(colon));
                db.setPort(port);
            } else {
                db.setHostName(source);
            }
        }
        db.setDatabaseName(udl.InitialCatalog());
        // Integrated security: the operating-system user, as libpq takes it by default.
        if (udl.IntegratedSecurity().compare("SSPI", Qt::CaseInsensitive) != 0 && !udl.UserID().isEmpty())
            db.setUserName(udl.UserID());
        if (udl.HasPassword())
            db.setPassword(udl.Value("Password"));
        try {
            OpenWaitingForRoom(db);
        } catch (const EDatabaseError &e) {
            if (!WantsPassword(db))
                throw;
            QString password;
            IConnectionPrompts *prompts = ProgramServices().ConnectionPrompts;
            if (!prompts || !prompts->AskPassword(db.hostName(), db.databaseName(), db.userName(), password))
                throw EDatabaseError(e.Message() + "\r\n" + PasswordNeeded(db));
            db.setPassword(password);
            OpenWaitingForRoom(db);
        }
        return db;
    }
    throw EDatabaseError("The data link file names the provider \"" + provider +
                         "\", which is not known. Use Provider=SQLite or Provider=PostgreSQL.");
}

QSqlDatabase OpenConnectionString(const QString &connectionString, const QString &connectionName)
{
    TUdlFile udl;
    const QString text = connectionString.trimmed();
    if (text.startsWith("File Name=", Qt::CaseInsensitive)) {
        QString path = text.mid(10);
        if (path.endsWith(';'))
            path.chop(1);
        udl.LoadFromFile(path);
    } else {
        udl.SetConnectionString(text);
    }
    return OpenUdlConnection(udl, connectionName);
}

QSqlDatabase OpenSiblingConnection(const QSqlDatabase &db, const QString &connectionName)
{
    QSqlDatabase copy = QSqlDatabase::cloneDatabase(db, connectionName);
    OpenConfigured(copy);
    return copy;
}

void CloseAndRemoveConnection(const QString &connectionName)
{
    StillLost().remove(connectionName);
    // Kept statements go while the server can still be told to let them go.
    ForgetTransactions(connectionName);
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        // Nothing of the database stays open once the program has let go of it: it may be dropped next.
        CloseKeptReadingConnections(db);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
}

bool ReopenLostConnection(const QSqlDatabase &db)
{
    // A lost server connection still has its client handle but is no longer good; one the program closed has
    // no handle left, and neither has one whose opening again failed while the server was away, which must
    // still come back once the server does.
    if (!db.isValid() || db.driverName() != QLatin1String("QPSQL") || db.isOpen() ||
        (!NativeHandle(db, "pg_conn*") && !StillLost().contains(db.connectionName())))
        return false;
    QSqlDatabase connection(db);
    const bool hadTransaction = InTransaction(connection);
    const QString lost = QStringLiteral("The connection to the database was lost");
    // No commit was sent for it, so none of it was saved, whatever became of the old session.
    const QString transactionLost = lost + QStringLiteral(" and has been opened again. The changes of the current "
                                                          "transaction were not saved: please repeat the last action.");
    // Statements and table layouts kept for the old session mean nothing to the new one.
    ForgetTransactionStatements(connection.connectionName());
    connection.close();
    QString orphan;
    if (hadTransaction)
        orphan = LoseTransactions(connection.connectionName(), transactionLost);
    try {
        // A server that let the last attempt run out of time is not tried again for a while: a window that runs
        // many statements would wait the connect timeout for each.
        const QString timedOut = RecentServerTimeout(ServerKeyOf(connection));
        if (!timedOut.isEmpty())
            throw EDatabaseError(timedOut);
        OpenConfigured(connection);
    } catch (const EDatabaseError &e) {
        StillLost().insert(connection.connectionName());
        throw EDatabaseError(lost + QStringLiteral(" and could not be opened again: ") + e.Message());
    }
    StillLost().remove(connection.connectionName());
    // While the connection was away somebody may have taken an object this program held: that lock is lost.
    try {
        TLock::ReclaimAfterReopen(connection);
    } catch (const EDatabaseError &) {
        // The connection stands; the locks are as another user's log-on left them.
    }
    // The old session may still hold the transaction's locks until the server sees it gone, and a repeat of the
    // last action would wait for them.
    if (hadTransaction) {
        EndOrphanedTransaction(connection, orphan);
        throw EDatabaseError(transactionLost);
    }
    return true;
}

bool IsSqlServerProvider(const QString &provider)
{
    const QString p = provider.trimmed().toLower();
    return p.startsWith("sqloledb") || p.startsWith("sqlncli") || p.startsWith("msoledbsql") ||
           p.startsWith("sqlserver") || p == "sql server";
}

void ApplyLibpqSettings(QSqlDatabase &db, const QString &settings)
{
    for (const QString &pair : settings.split(' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf('=');
        if (eq <= 0)
            continue;
        const QString key = pair.left(eq).trimmed();
        QString value = pair.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('\'') && value.endsWith('\''))
            value = value.mid(1, value.size() - 2);
        if (key == "host" || key == "hostaddr")
            db.setHostName(value);
        else if (key == "port")
            db.setPort(value.toInt());
        else if (key == "dbname")
            db.setDatabaseName(value);
        else if (key == "user")
            db.setUserName(value);
        else if (key == "password")
            db.setPassword(value);
    }
}
