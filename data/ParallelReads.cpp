#include "data/ParallelReads.h"

#include "data/DbTransaction.h"
#include "data/SqlDialect.h"
#include "data/UdlFile.h"
#include "util/Exceptions.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

namespace
{

// What a worker needs to open a connection like the main one. Taken on the user-interface thread: a
// connection's objects may only be used on the thread that made them.
struct TConnectionSettings {
    QString Driver, Database, User, Password, Host, Options;
    int Port = -1;
    TSqlBackend Backend = TSqlBackend::SQLite;
};

TConnectionSettings SettingsOf(const QSqlDatabase &db)
{
    TConnectionSettings s;
    s.Driver = db.driverName();
    s.Database = db.databaseName();
    s.User = db.userName();
    s.Password = db.password();
    s.Host = db.hostName();
    s.Port = db.port();
    s.Backend = TSqlDialect::ForDatabase(db).Backend();
    QStringList options;
    for (const QString &option : db.connectOptions().split(';', Qt::SkipEmptyParts))
        if (!option.trimmed().startsWith(QLatin1String("application_name"), Qt::CaseInsensitive))
            options << option;
    if (s.Backend == TSqlBackend::PostgreSQL) {
        // The list of logged-on users counts the connections named "<product>@<host>"; a reader is nobody's log-on.
        QString app = UdlProductName() + QStringLiteral(" reader");
        app.replace('\\', "\\\\").replace('\'', "\\'");
        options << QStringLiteral("application_name='%1'").arg(app);
    } else {
        options << QStringLiteral("QSQLITE_OPEN_READONLY");
    }
    s.Options = options.join(';');
    return s;
}

class TSharedWork
{
public:
    explicit TSharedWork(const QList<TReadStatement> &statements) : fStatements(statements) {}
    // The next statement nobody has taken; -1 when all are.
    int Take()
    {
        const int index = fNext.fetch_add(1);
        return index < fStatements.size() ? index : -1;
    }
    const TReadStatement &At(int index) const { return fStatements.at(index); }
    void Fail(const QString &message)
    {
        const std::lock_guard<std::mutex> lock(fMutex);
        if (fError.isEmpty())
            fError = message;
        fFailed = true;
    }
    bool Failed() const { return fFailed; }
    QString Error() const
    {
        const std::lock_guard<std::mutex> lock(fMutex);
        return fError;
    }

private:
    const QList<TReadStatement> &fStatements;
    std::atomic<int> fNext{0};
    std::atomic<bool> fFailed{false};
    mutable std::mutex fMutex;
    QString fError;
};

} // namespace

class TParallelReader
{
public:
    // Reads the query's rows into the slot, all values of every row.
    static void Take(QSqlQuery &q, TReadRows &rows)
    {
        rows.fColumns = q.record().count();
        if (q.size() > 0)
            rows.fValues.reserve(std::size_t(q.size()) * std::size_t(rows.fColumns));
        while (q.next())
            for (int i = 0; i < rows.fColumns; ++i)
                rows.fValues.push_back(q.value(i));
    }

    // Takes statements until none is left, on a connection of its own.
    static void Work(const TConnectionSettings &settings, TSharedWork &work, std::vector<TReadRows> &results)
    {
        static std::atomic<int> counter{0};
        const QString name = QStringLiteral("th_parallel_read_%1").arg(++counter);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(settings.Driver, name);
            db.setDatabaseName(settings.Database);
            db.setUserName(settings.User);
            db.setPassword(settings.Password);
            db.setHostName(settings.Host);
            db.setPort(settings.Port);
            db.setConnectOptions(settings.Options);
            // A connection that cannot be opened (the server's limit reached, say) leaves its share to the others.
            if (db.open()) {
                try {
                    Run(db, settings.Backend, work, results);
                } catch (const std::exception &e) {
                    work.Fail(QString::fromUtf8(e.what()));
                }
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

    static void Run(const QSqlDatabase &db, TSqlBackend backend, TSharedWork &work, std::vector<TReadRows> &results)
    {
        const TSqlDialect &dialect = TSqlDialect::ForBackend(backend);
        if (backend == TSqlBackend::PostgreSQL) {
            // As on the main connection: compiling these statements would cost many times their running time.
            QSqlQuery jit(db);
            jit.exec(QStringLiteral("SELECT set_config('jit', 'off', false)"));
        }
        for (int i = work.Take(); i >= 0 && !work.Failed(); i = work.Take()) {
            const TReadStatement &s = work.At(i);
            QSqlQuery q(db);
            // The server's driver reads a forward-only result one round of the protocol at a time.
            q.setForwardOnly(backend != TSqlBackend::PostgreSQL);
            if (!q.prepare(dialect.Translate(s.Sql)))
                throw ESqlError(q.lastError().text(), q.lastError());
            BindParams(q, s.Params);
            if (!q.exec())
                throw ESqlError(q.lastError().text(), q.lastError());
            Take(q, results[std::size_t(i)]);
        }
    }

    // The user-interface thread's own share, on the main connection and through its kept statements.
    static void RunMain(const QSqlDatabase &db, TSharedWork &work, std::vector<TReadRows> &results)
    {
        const bool server = TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::PostgreSQL;
        for (int i = work.Take(); i >= 0 && !work.Failed(); i = work.Take()) {
            const TReadStatement &s = work.At(i);
            QSqlQuery q = PrepareSql(db, s.Sql, s.Params);
            q.setForwardOnly(!server);
            if (!q.exec())
                throw ESqlError(q.lastError().text(), q.lastError());
            Take(q, results[std::size_t(i)]);
        }
    }
};

bool CanReadInParallel(const QSqlDatabase &db)
{
    if (!db.isOpen() || InTransaction(db))
        return false;
    const TSqlBackend backend = TSqlDialect::ForDatabase(db).Backend();
    if (backend == TSqlBackend::PostgreSQL)
        return true;
    const QString file = db.databaseName().trimmed();
    return !file.isEmpty() && file != QLatin1String(":memory:") && !file.contains(QLatin1String("mode=memory"));
}

std::vector<TReadRows> ReadInParallel(const QSqlDatabase &db, const QList<TReadStatement> &statements, int connections)
{
    std::vector<TReadRows> results(std::size_t(statements.size()));
    TSharedWork work(statements);
    const TConnectionSettings settings = SettingsOf(db);
    const int extra = std::max(0, std::min(connections, int(statements.size()) - 1));
    {
        std::vector<std::jthread> workers;
        workers.reserve(std::size_t(extra));
        for (int i = 0; i < extra; ++i)
            workers.emplace_back([&] { TParallelReader::Work(settings, work, results); });
        try {
            TParallelReader::RunMain(db, work, results);
        } catch (const std::exception &e) {
            work.Fail(QString::fromUtf8(e.what()));
        }
    }
    if (work.Failed())
        throw EDatabaseError(work.Error());
    return results;
}
