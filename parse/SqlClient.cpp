/*
 * Runs batches of SQL text on SQLite or PostgreSQL and returns the rows, or the count of affected
 * rows, as text. TSqlClient reads its connection string at the first batch, makes the backend that
 * the provider item names and hands the batches on to it. The backend keeps its connection open
 * between batches and closes it when destroyed. Open has to succeed before Run, since neither
 * backend connects within Run. A failure returns false with a message, and the output is set only
 * on success.
 */
#include "parse/SqlClient.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringDecoder>
#include <QVariant>

#include <atomic>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace
{

// The TAB depends on the text so far, not on the column's number, so leading NULL or empty columns
// leave no trace: NULL, a, NULL, b gives a, two TABs, b.
void AppendColumn(QString &ALine, bool AIsNull, const QString &AText)
{
    if (!ALine.isEmpty())
        ALine += u'\t';
    if (!AIsNull)
        ALine += AText;
}

// Column bytes that are not text (a picture in a BLOB) cannot be shown as a column's text.
bool DecodeUtf8(const QByteArray &ABytes, QString &AText)
{
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder returns a proxy that decodes when it turns into a QString, so hasError tells
    // something only after this assignment. On failure AText holds replacement characters, which
    // the callers overwrite.
    AText = dec(ABytes);
    return !dec.hasError();
}

QString Trimmed(const char *AText)
{
    return QString::fromUtf8(AText ? AText : "").trimmed();
}

} // namespace

// What a database has to offer TSqlClient. Open is called before each batch, so it must return
// true at once when the connection already stands.
class TSqlClient::TBackend
{
public:
    virtual ~TBackend() = default;
    virtual bool Open(QString &AError) = 0;
    virtual bool Run(const QString &ABatch, bool AResults, QString &AOutput, QString &AError) = 0;
};

namespace
{

class TSqliteBackend : public TSqlClient::TBackend
{
public:
    explicit TSqliteBackend(QString AFileName) : FFileName(std::move(AFileName)) {}
    ~TSqliteBackend() override
    {
        if (FDb)
            sqlite3_close_v2(FDb);
    }

    bool Open(QString &AError) override
    {
        if (FDb)
            return true;
        if (FFileName.isEmpty()) {
            AError = QStringLiteral("No database file given (Data Source).");
            return false;
        }
        const int rc =
            sqlite3_open_v2(FFileName.toUtf8().constData(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            // A failed open mostly still yields a handle, which carries the message and has to be
            // closed. It is null when memory ran out; then the text of the code serves, and
            // closing null does nothing.
            AError = FDb ? Trimmed(sqlite3_errmsg(FDb)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close_v2(FDb);
            FDb = nullptr;
            return false;
        }
        // Other users may hold the file for a moment.
        sqlite3_busy_timeout(FDb, 5000);
        return true;
    }

    bool Run(const QString &ABatch, bool AResults, QString &AOutput, QString &AError) override
    {
        const QByteArray sql = ABatch.toUtf8();
        const char *tail = sql.constData();
        const char *end = tail + sql.size();
        QString rows;
        qint64 affected = 0;
        // SQLite compiles one statement at a time and reports where the next begins. Each one runs
        // before the next is compiled, so a statement can use a table that an earlier one created.
        // An error ends the loop without undoing the earlier statements here.
        while (tail < end) {
            sqlite3_stmt *st = nullptr;
            const char *next = nullptr;
            if (sqlite3_prepare_v2(FDb, tail, int(end - tail), &st, &next) != SQLITE_OK) {
                AError = Trimmed(sqlite3_errmsg(FDb));
                return false;
            }
            tail = next;
            if (!st) // only blanks or a comment were left
                continue;
            const int columns = sqlite3_column_count(st);
            const qint64 totalBefore = sqlite3_total_changes64(FDb);
            QString stmtRows;
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                if (!AResults || columns == 0)
                    continue;
                QString line;
                for (int c = 0; c < columns; ++c) {
                    // The type is read before the value, because it is undefined once SQLite has
                    // converted the value.
                    const int type = sqlite3_column_type(st, c);
                    if (type == SQLITE_NULL) {
                        AppendColumn(line, true, QString());
                        continue;
                    }
                    // A number comes back as its text. The length is asked for after this call,
                    // which may convert the value, and QByteArray copies the bytes before the next
                    // step invalidates them.
                    const char *data = static_cast<const char *>(sqlite3_column_blob(st, c));
                    const QByteArray bytes(data, sqlite3_column_bytes(st, c));
                    QString text;
                    if (type == SQLITE_BLOB && !DecodeUtf8(bytes, text))
                        text = QStringLiteral("[ERROR]");
                    else if (type != SQLITE_BLOB)
                        text = QString::fromUtf8(bytes);
                    AppendColumn(line, false, text);
                }
                stmtRows += line;
                stmtRows += QLatin1String("\r\n");
            }
            if (rc != SQLITE_DONE) {
                AError = Trimmed(sqlite3_errmsg(FDb));
                sqlite3_finalize(st);
                return false;
            }
            sqlite3_finalize(st);
            // A statement with columns replaces the kept rows even if it found none; one without
            // columns leaves them. SELECT followed by INSERT therefore still returns the rows of
            // the SELECT.
            if (columns > 0)
                rows = stmtRows;
            // sqlite3_changes keeps the count of the last data change, so a later statement that
            // changed nothing must not report it again.
            affected = sqlite3_total_changes64(FDb) != totalBefore ? sqlite3_changes64(FDb) : 0;
        }
        // For an UPDATE of 3 rows followed by a SELECT, the total does not move during the SELECT,
        // so the count given is 0, not 3.
        AOutput = AResults ? rows : QString::number(affected);
        return true;
    }

private:
    QString FFileName;
    sqlite3 *FDb = nullptr;
};

class TPostgresBackend : public TSqlClient::TBackend
{
public:
    TPostgresBackend(const std::map<QString, QString> &AItems)
    {
        auto item = [&](const char *AKey) {
            auto it = AItems.find(QString::fromLatin1(AKey));
            return it == AItems.end() ? QString() : it->second;
        };
        // Qt's connection names are shared by the whole process, and adding a name already in use
        // replaces that connection. The counter gives each backend its own name, across threads
        // too.
        static std::atomic<int> counter{0};
        FName = QStringLiteral("parse-sql-%1").arg(++counter);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), FName);
        QString host = item("data source");
        // host:port; a folder of the server's socket is a path and keeps any colon it holds.
        const qsizetype colon = host.lastIndexOf(u':');
        // dbhost:5433 becomes host dbhost and port 5433. If no number follows the last colon, the
        // host stays whole and no port is set.
        if (!host.startsWith(u'/') && colon > 0) {
            bool ok = false;
            const int port = host.mid(colon + 1).toInt(&ok);
            if (ok) {
                db.setPort(port);
                host.truncate(colon);
            }
        }
        if (!host.isEmpty())
            db.setHostName(host);
        db.setDatabaseName(item("initial catalog"));
        // Without a user name libpq takes the operating-system user; without a password it reads
        // ~/.pgpass (or PGPASSFILE).
        db.setUserName(item("user id"));
        const QString password = item("password");
        if (!password.isEmpty())
            db.setPassword(password);
    }
    ~TPostgresBackend() override
    {
        {
            // The inner block ends this copy before removeDatabase runs; Qt requires that no copy
            // of a connection is alive when it is removed.
            QSqlDatabase db = QSqlDatabase::database(FName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(FName);
    }

    bool Open(QString &AError) override
    {
        QSqlDatabase db = QSqlDatabase::database(FName, false);
        if (db.isOpen())
            return true;
        if (!db.isValid()) {
            AError = QStringLiteral("The PostgreSQL driver is not available.");
            return false;
        }
        if (!db.open()) {
            const QSqlError err = db.lastError();
            AError = err.databaseText().trimmed().isEmpty() ? err.text().trimmed() : err.databaseText().trimmed();
            return false;
        }
        return true;
    }

    bool Run(const QString &ABatch, bool AResults, QString &AOutput, QString &AError) override
    {
        QSqlDatabase db = QSqlDatabase::database(FName, false);
        // The handle is the driver's own libpq connection, borrowed for this batch, so it must not
        // be closed here. The variant stores the pointer itself, hence the extra level of
        // indirection below.
        const QVariant handle = db.driver()->handle();
        PGconn *conn = nullptr;
        // The driver registers the handle under libpq's struct name.
        if (handle.isValid() &&
            (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0))
            conn = *static_cast<PGconn *const *>(handle.data());
        if (!conn) {
            AError = QStringLiteral("The PostgreSQL connection is not available.");
            return false;
        }
        // The simple-query protocol runs every statement of the text and hands back the last
        // result, or the first error, which Qt's own query object would not report.
        PGresult *res = PQexec(conn, ABatch.toUtf8().constData());
        // A null result, as when memory runs out, reads as a fatal error and takes the failure
        // path. There the connection supplies the message, and PQclear accepts null. An empty
        // batch counts as success.
        const ExecStatusType status = PQresultStatus(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
            AError = Trimmed(res ? PQresultErrorMessage(res) : PQerrorMessage(conn));
            PQclear(res);
            return false;
        }
        if (AResults) {
            QString out;
            const int rowCount = PQntuples(res);
            const int columns = PQnfields(res);
            for (int r = 0; r < rowCount; ++r) {
                QString line;
                for (int c = 0; c < columns; ++c) {
                    const bool isNull = PQgetisnull(res, r, c);
                    QString text;
                    if (!isNull && !DecodeUtf8(QByteArray(PQgetvalue(res, r, c), PQgetlength(res, r, c)), text))
                        text = QStringLiteral("[ERROR]");
                    AppendColumn(line, isNull, text);
                }
                out += line;
                out += QLatin1String("\r\n");
            }
            AOutput = out;
        } else {
            // The count is text inside the result, so it is read before PQclear. It is empty for a
            // command without a count, such as CREATE TABLE, which then reports 0.
            const char *tuples = PQcmdTuples(res);
            AOutput = QString::number(tuples && *tuples ? QByteArray(tuples).toLongLong() : 0);
        }
        PQclear(res);
        return true;
    }

private:
    QString FName;
};

} // namespace

// Only the first equals sign of a part separates, so User ID=a=b gives the value a=b. Parts
// without one, or with an empty key, are dropped; of two equal keys the later wins.
std::map<QString, QString> TSqlClient::ParseConnectionString(const QString &AConnectionString)
{
    std::map<QString, QString> items;
    const QStringList parts = AConnectionString.split(u';', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = part.left(eq).trimmed().toCaseFolded();
        QString value = part.mid(eq + 1).trimmed();
        // Only a matching pair of quotes is removed, and after the trimming, so blanks inside the
        // quotes survive.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        if (!key.isEmpty())
            items[key] = value;
    }
    return items;
}

TSqlClient::TSqlClient(const QString &AConnectionString) : FConnectionString(AConnectionString) {}

// Defined here because destroying FBackend needs the complete TBackend, which the header only
// declares.
TSqlClient::~TSqlClient() = default;

// The backend is kept even when its Open fails, so the next batch tries the same one again. An
// unknown or missing provider creates none and fails anew at each batch.
bool TSqlClient::EnsureOpen(QString &AError)
{
    if (!FBackend) {
        const auto items = ParseConnectionString(FConnectionString);
        auto it = items.find(QStringLiteral("provider"));
        const QString provider = it == items.end() ? QString() : it->second;
        if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
            auto ds = items.find(QStringLiteral("data source"));
            FBackend = std::make_unique<TSqliteBackend>(ds == items.end() ? QString() : ds->second);
        } else if (provider.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0) {
            FBackend = std::make_unique<TPostgresBackend>(items);
        } else {
            AError = QStringLiteral("Provider not supported: \"%1\" (use SQLite or PostgreSQL).").arg(provider);
            return false;
        }
    }
    return FBackend->Open(AError);
}

bool TSqlClient::Run(const QString &ABatch, bool AResults, QString &AOutput, QString &AError)
{
    if (!EnsureOpen(AError))
        return false;
    return FBackend->Run(ABatch, AResults, AOutput, AError);
}
