#include "data/ParallelReads.h"

#include "data/DbConnection.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/PackedValues.h"
#include "data/ServerWatch.h"
#include "data/SqlDialect.h"
#include "data/UdlFile.h"
#include "util/Exceptions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <libpq-fe.h>
#include <limits>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

namespace
{

// What a worker needs to open a connection like the main one. Taken on the user-interface thread: a
// connection's objects may only be used on the thread that made them.
struct TConnectionSettings {
    QString Driver, Database, User, Password, Host, Options;
    int Port = -1;
    TSqlBackend Backend = TSqlBackend::SQLite;
    bool operator==(const TConnectionSettings &) const = default;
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
        options << PgApplicationNameOption(UdlProductName() + QStringLiteral(" reader"));
    } else {
        options << QStringLiteral("QSQLITE_OPEN_READONLY");
    }
    s.Options = options.join(';');
    return s;
}

// A connection like the one the settings were taken from, under its own name; not yet open.
QSqlDatabase AddConnection(const TConnectionSettings &s, const QString &name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(s.Driver, name);
    db.setDatabaseName(s.Database);
    db.setUserName(s.User);
    db.setPassword(s.Password);
    db.setHostName(s.Host);
    db.setPort(s.Port);
    db.setConnectOptions(s.Options);
    return db;
}

class TSharedWork
{
public:
    TSharedWork(const QList<TReadStatement> &statements, std::vector<std::unique_ptr<TRowReader>> readers)
        : fStatements(statements), fReaders(std::move(readers)), fReady(std::size_t(statements.size()), false)
    {
    }
    // The next statement nobody has taken, once fewer than `ahead` statements wait to be handed over; -1 when
    // all are taken or one failed. Rows read far ahead of the caller would only wait in memory.
    int Take(int ahead)
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fChanged.wait(lock, [&] {
            return fFailed || !fGivenBack.empty() || fNext >= fStatements.size() || fNext - fHandedOver < ahead;
        });
        if (fFailed)
            return -1;
        if (!fGivenBack.empty()) {
            const int index = fGivenBack.back();
            fGivenBack.pop_back();
            return index;
        }
        if (fNext >= fStatements.size())
            return -1;
        return fNext++;
    }
    // A statement taken by a worker that lost its connection before it read anything, for the others to read.
    void GiveBack(int index)
    {
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            fGivenBack.push_back(index);
        }
        fChanged.notify_all();
    }
    void HandedOver(int index)
    {
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            fHandedOver = index + 1;
        }
        fChanged.notify_all();
    }
    const TReadStatement &At(int index) const { return fStatements.at(index); }
    TRowReader &Reader(int index) { return *fReaders[std::size_t(index)]; }
    void Free(int index) { fReaders[std::size_t(index)].reset(); }
    void Done(int index)
    {
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            fReady[std::size_t(index)] = true;
        }
        fChanged.notify_all();
    }
    void Fail(const QString &message)
    {
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            if (fError.isEmpty())
                fError = message;
            fFailed = true;
        }
        fChanged.notify_all();
    }
    bool Failed() const { return fFailed; }
    // A worker counts from its start until it ends, opened or not.
    void WorkerStarts()
    {
        const std::lock_guard<std::mutex> lock(fMutex);
        ++fWorkers;
    }
    // A worker's last touch of the work: told under the lock, so that the caller, who frees the work once no
    // worker is left, cannot do so before the telling is over.
    void WorkerEnds()
    {
        const std::lock_guard<std::mutex> lock(fMutex);
        --fWorkers;
        fChanged.notify_all();
    }
    void WaitForWorkers()
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fChanged.wait(lock, [&] { return fWorkers == 0; });
    }
    // Waits until the statement's rows are read, a statement failed or no worker is left to read it; true when
    // the statement is ready.
    bool WaitFor(int index)
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fChanged.wait(lock, [&] { return fFailed || fReady[std::size_t(index)] || fWorkers == 0; });
        return fReady[std::size_t(index)];
    }
    bool Ready(int index) const
    {
        const std::lock_guard<std::mutex> lock(fMutex);
        return fReady[std::size_t(index)];
    }
    QString Error() const
    {
        const std::lock_guard<std::mutex> lock(fMutex);
        return fError;
    }

private:
    const QList<TReadStatement> &fStatements;
    std::vector<std::unique_ptr<TRowReader>> fReaders;
    std::vector<bool> fReady;
    std::vector<int> fGivenBack;
    int fNext = 0;
    int fHandedOver = 0;
    int fWorkers = 0;
    std::atomic<bool> fFailed{false};
    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    QString fError;
};

// A row of a query the driver reads. The server's driver converts a value each time it is asked for it, so the
// column last asked for is kept for the reads of it that follow.
class TQueryRow final : public TReadRow
{
public:
    explicit TQueryRow(const QSqlQuery &q) : fQuery(q) {}
    // Before each row.
    void Next() { fColumn = -1; }
    QVariant Value(int column) const override
    {
        if (column != fColumn) {
            fValue = fQuery.value(column);
            fColumn = column;
        }
        return fValue;
    }
    int Int(int column) const override { return Value(column).toInt(); }

private:
    const QSqlQuery &fQuery;
    mutable int fColumn = -1;
    mutable QVariant fValue;
};

// A timestamp without a zone as the server writes it in the ISO date style, which the driver sets on every
// connection it opens: "YYYY-MM-DD HH:MM:SS", and a fraction of the second only where it is not 0. The driver
// takes that text apart into a local date and time through a chain of conversions costing several times the
// value's own making; here the common form is read directly into the same value. Anything else (a year before 1 or
// after 9999, the infinities, finer than a millisecond) and a time the local zone skips are left to the driver.
std::optional<QDateTime> LocalTimestamp(const char *text, int size)
{
    if (size < 19 || size > 23 || size == 20 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':' || (size > 19 && text[19] != '.'))
        return std::nullopt;
    const auto number = [&](int at, int count, int &value) {
        value = 0;
        for (int i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
        !number(14, 2, minute) || !number(17, 2, second) || (size > 19 && !number(20, size - 20, msec)))
        return std::nullopt;
    for (int places = size > 19 ? size - 20 : 3; places < 3; ++places)
        msec *= 10;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime value(date, time);
    if (!value.isValid())
        return std::nullopt;
    return value;
}

// A row of the server's result, read straight from the driver's copy of it, which holds every value as the text
// the server sent: the driver would make a QVariant of each value asked for, through several calls, before the
// reader converts it once more. Numbers, texts and timestamps are taken from that text here; values of the other
// types (binary, booleans, dates with a zone) and NULLs are the driver's own, read through the query.
class TPgRow final : public TReadRow
{
public:
    TPgRow(const QSqlQuery &q, const PGresult *result) : fQuery(q), fResult(result)
    {
        const int columns = PQnfields(result);
        fTypes.reserve(std::size_t(columns));
        for (int c = 0; c < columns; ++c)
            fTypes.push_back(TypeOf(PQftype(result, c)));
    }
    // Before each row.
    void Next() { fRow = fQuery.at(); }
    QVariant Value(int column) const override
    {
        if (!IsNull(column))
            switch (fTypes[std::size_t(column)]) {
            case tInt:
                return QVariant(int(IntegerText(column)));
            case tReal:
                return QVariant(RealAt(column));
            case tText:
                return QVariant(String(column));
            case tTimestamp:
                if (const std::optional<QDateTime> value = Timestamp(column))
                    return QVariant(*value);
                break;
            default:
                break;
            }
        return fQuery.value(column);
    }
    TKind Kind(int column) const override
    {
        if (IsNull(column))
            return Null;
        switch (fTypes[std::size_t(column)]) {
        case tInt:
        case tLongLong:
            return Integer;
        case tReal:
            return Real;
        case tText:
            return Text;
        default:
            return TReadRow::Kind(column);
        }
    }
    qint64 IntegerAt(int column) const override
    {
        const TType type = fTypes[std::size_t(column)];
        return (type == tInt || type == tLongLong) && !IsNull(column) ? IntegerText(column)
                                                                      : TReadRow::IntegerAt(column);
    }
    double RealAt(int column) const override
    {
        if (fTypes[std::size_t(column)] != tReal || IsNull(column))
            return TReadRow::RealAt(column);
        const char *text = PQgetvalue(fResult, fRow, column);
        double value = 0;
        const auto [end, error] = std::from_chars(text, text + PQgetlength(fResult, fRow, column), value);
        // The server writes NaN and the infinities by name, which the driver reads too.
        if (error != std::errc() || *end != '\0')
            return TReadRow::RealAt(column);
        return value;
    }
    int Int(int column) const override
    {
        const TType type = fTypes[std::size_t(column)];
        if (IsNull(column))
            return 0;
        return type == tInt || type == tLongLong ? int(IntegerText(column)) : TReadRow::Int(column);
    }
    QString String(int column) const override
    {
        if (fTypes[std::size_t(column)] != tText)
            return TReadRow::String(column);
        if (IsNull(column))
            return QString();
        return QString::fromUtf8(PQgetvalue(fResult, fRow, column), PQgetlength(fResult, fRow, column));
    }
    void Pack(int column, QByteArray &out) const override
    {
        if (!IsNull(column)) {
            const TType type = fTypes[std::size_t(column)];
            if (type == tInt) {
                AppendPackedInt(out, int(IntegerText(column)));
                return;
            }
            // A leading byte-order mark is the one valid text whose QString form does not give its bytes back.
            const char *text = PQgetvalue(fResult, fRow, column);
            if (type == tText && qstrncmp(text, "\xEF\xBB\xBF", 3) != 0) {
                AppendPackedText(out, text, PQgetlength(fResult, fRow, column));
                return;
            }
            if (type == tTimestamp)
                if (const std::optional<QDateTime> value = Timestamp(column)) {
                    AppendPacked(out, QVariant(*value));
                    return;
                }
        }
        TReadRow::Pack(column, out);
    }

private:
    // The columns by the type the driver gives their values (int2 and int4 an int, int8 a 64-bit number, float4,
    // float8 a double, timestamp a local date and time, any type it does not know text); the others are left to it.
    enum TType { tInt, tLongLong, tReal, tText, tTimestamp, tOther };
    static TType TypeOf(Oid type)
    {
        switch (type) {
        case 21: // int2
        case 23: // int4
            return tInt;
        case 20: // int8
            return tLongLong;
        case 700: // float4
        case 701: // float8
            return tReal;
        case 16:   // bool
        case 17:   // bytea
        case 24:   // regproc
        case 26:   // oid
        case 28:   // xid
        case 29:   // cid
        case 702:  // abstime
        case 703:  // reltime
        case 1082: // date
        case 1083: // time
        case 1184: // timestamptz
        case 1266: // timetz
        case 1700: // numeric
            return tOther;
        case 1114: // timestamp
            return tTimestamp;
        default:
            return tText;
        }
    }
    bool IsNull(int column) const { return PQgetisnull(fResult, fRow, column) != 0; }
    std::optional<QDateTime> Timestamp(int column) const
    {
        return LocalTimestamp(PQgetvalue(fResult, fRow, column), PQgetlength(fResult, fRow, column));
    }
    qint64 IntegerText(int column) const
    {
        const char *text = PQgetvalue(fResult, fRow, column);
        qint64 value = 0;
        std::from_chars(text, text + PQgetlength(fResult, fRow, column), value);
        return value;
    }

    const QSqlQuery &fQuery;
    const PGresult *fResult;
    std::vector<TType> fTypes;
    int fRow = 0;
};

// A row of a statement of the embedded database, read through its own handle of the statement: the driver
// would first make a QVariant of every column of every row, and for text a copy in another encoding. Value
// makes the value the driver makes.
class TSqliteRow final : public TReadRow
{
public:
    explicit TSqliteRow(sqlite3_stmt *statement) : fStatement(statement) {}
    QVariant Value(int column) const override
    {
        switch (sqlite3_column_type(fStatement, column)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(fStatement, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(fStatement, column));
        case SQLITE_NULL:
            return QVariant(QMetaType::fromType<QString>());
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(fStatement, column)),
                                       sqlite3_column_bytes(fStatement, column)));
        default:
            return QVariant(TextAt(column));
        }
    }
    TKind Kind(int column) const override
    {
        switch (sqlite3_column_type(fStatement, column)) {
        case SQLITE_INTEGER:
            return Integer;
        case SQLITE_FLOAT:
            return Real;
        case SQLITE_NULL:
            return Null;
        case SQLITE_BLOB:
            return Blob;
        default:
            return Text;
        }
    }
    qint64 IntegerAt(int column) const override { return sqlite3_column_int64(fStatement, column); }
    double RealAt(int column) const override { return sqlite3_column_double(fStatement, column); }
    QString String(int column) const override
    {
        switch (sqlite3_column_type(fStatement, column)) {
        case SQLITE_TEXT:
            return TextAt(column);
        case SQLITE_NULL:
            return QString();
        default:
            return Value(column).toString();
        }
    }

    // Text as the database keeps it, in UTF-8, where that is what its QString packs to.
    void Pack(int column, QByteArray &out) const override
    {
        if (sqlite3_column_type(fStatement, column) == SQLITE_TEXT) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(fStatement, column));
            const QByteArrayView bytes(text, sqlite3_column_bytes(fStatement, column));
            if (text && !bytes.startsWith("\xEF\xBB\xBF") && bytes.isValidUtf8()) {
                AppendPackedText(out, bytes.data(), bytes.size());
                return;
            }
        }
        TReadRow::Pack(column, out);
    }

private:
    QString TextAt(int column) const
    {
        const void *text = sqlite3_column_text16(fStatement, column);
        return QString(static_cast<const QChar *>(text),
                       sqlite3_column_bytes16(fStatement, column) / qsizetype(sizeof(QChar)));
    }
    sqlite3_stmt *fStatement;
};

// Binds the values as the driver binds them; false when the statement has a placeholder they do not name.
bool BindSqlite(sqlite3_stmt *statement, const TSqlParams &params)
{
    std::vector<bool> bound(std::size_t(sqlite3_bind_parameter_count(statement)), false);
    for (const auto &[name, raw] : params) {
        const QByteArray key = (name.startsWith(':') ? name : ':' + name).toUtf8();
        const int index = sqlite3_bind_parameter_index(statement, key.constData());
        if (index <= 0)
            continue;
        const QVariant value = SqlBindValue(raw);
        int result = SQLITE_OK;
        if (!value.isValid() || value.isNull()) {
            result = sqlite3_bind_null(statement, index);
        } else {
            switch (value.typeId()) {
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                result = sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Bool:
            case QMetaType::Int:
                result = sqlite3_bind_int(statement, index, value.toInt());
                break;
            case QMetaType::Double:
                result = sqlite3_bind_double(statement, index, value.toDouble());
                break;
            case QMetaType::UInt:
            case QMetaType::LongLong:
                result = sqlite3_bind_int64(statement, index, value.toLongLong());
                break;
            default: {
                const QString text = value.toString();
                result = sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * sizeof(QChar)),
                                             SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (result != SQLITE_OK)
            return false;
        bound[std::size_t(index - 1)] = true;
    }
    return std::all_of(bound.begin(), bound.end(), [](bool b) { return b; });
}

ESqlError SqliteError(sqlite3_stmt *statement, int code)
{
    const QSqlError error(QStringLiteral("Unable to fetch row"),
                          QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement))), QSqlError::StatementError,
                          QString::number(code));
    return ESqlError(error.text(), error);
}

// The columns as the driver names them: without quotes, and without a table before a dot.
QSqlRecord SqliteColumns(sqlite3_stmt *statement)
{
    QSqlRecord record;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        QString name = QString::fromUtf8(sqlite3_column_name(statement, c)).remove(QLatin1Char('"'));
        record.append(QSqlField(name.mid(name.lastIndexOf(QLatin1Char('.')) + 1)));
    }
    return record;
}

} // namespace

// Below this many workers the main connection reads its share of the statements too.
constexpr int MainReadsWithFewerWorkers = 3;

class TParallelReader
{
public:
    // Runs the prepared query and gives every row to the reader. The embedded database's statement is run through
    // its own handle, the query only keeping it prepared; the server's driver would fetch the rows one round of
    // the protocol at a time if read forward only, instead of all at once.
    static void Take(QSqlQuery &q, TSqlBackend backend, const TSqlParams &params, TRowReader &reader)
    {
        if (backend == TSqlBackend::SQLite)
            if (auto *statement = static_cast<sqlite3_stmt *>(NativeHandle(q, "sqlite3_stmt*")))
                if (TakeSqlite(statement, params, reader))
                    return;
        q.setForwardOnly(backend != TSqlBackend::PostgreSQL);
        if (!q.exec())
            throw ESqlError(q.lastError().text(), q.lastError());
        const PGresult *result = backend == TSqlBackend::PostgreSQL ? PgResultOf(q) : nullptr;
        reader.Start(ColumnNames(q), q.size());
        if (result) {
            TPgRow row(q, result);
            while (q.next()) {
                row.Next();
                reader.Row(row);
            }
            return;
        }
        TQueryRow row(q);
        while (q.next()) {
            row.Next();
            reader.Row(row);
        }
    }

    // False when the values could not be bound, before anything is read.
    static bool TakeSqlite(sqlite3_stmt *statement, const TSqlParams &params, TRowReader &reader)
    {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        // Reset when done or failed, so that the read holds no lock on the file afterwards.
        struct TReset {
            sqlite3_stmt *Statement;
            ~TReset() { sqlite3_reset(Statement); }
        } reset{statement};
        if (!BindSqlite(statement, params))
            return false;
        // The statement is prepared again on its first step when the schema changed: its columns are known then.
        int result = sqlite3_step(statement);
        reader.Start(SqliteColumns(statement), -1);
        const TSqliteRow row(statement);
        for (; result == SQLITE_ROW; result = sqlite3_step(statement))
            reader.Row(row);
        if (result != SQLITE_DONE)
            throw SqliteError(statement, result);
        return true;
    }

    // A kept connection's share: its statements stay prepared from one fill to the next, as the main connection's
    // do. A connection the server has ended since it was last used is opened again once; one that cannot be
    // leaves the statement in hand to the others, and false says it is of no more use.
    static bool RunKept(const QSqlDatabase &db, TSqlBackend backend, TSharedWork &work, int ahead)
    {
        for (int i = work.Take(ahead); i >= 0; i = work.Take(ahead)) {
            if (!ReadKept(db, backend, work.At(i), work.Reader(i))) {
                work.GiveBack(i);
                return false;
            }
            work.Done(i);
        }
        return true;
    }

    // A kept statement keeps the server driver's copy of the rows it read until it runs again. The rows of a long
    // list would stay in memory between fills: the connection's statements go with them, being prepared again
    // costing far less than reading them.
    static void Finish(const QSqlDatabase &db, QSqlQuery &q)
    {
        constexpr int KeepRowsUpTo = 5000;
        // A finished query knows its size no more.
        const int rows = q.size();
        q.finish();
        if (rows > KeepRowsUpTo)
            ForgetTransactionStatements(db.connectionName());
    }

    static bool ReadKept(const QSqlDatabase &db, TSqlBackend backend, const TReadStatement &s, TRowReader &reader)
    {
        if (backend == TSqlBackend::SQLite) {
            // The embedded database hands rows to the reader as it reads them, so a failed read is not run again.
            QSqlQuery q = PrepareKeptSql(db, s.Sql, s.Params);
            Take(q, backend, s.Params, reader);
            Finish(db, q);
            return true;
        }
        for (int attempt = 0;; ++attempt) {
            try {
                TurnOffJit(db);
                QSqlQuery q = PrepareKeptSql(db, s.Sql, s.Params);
                Take(q, TSqlBackend::PostgreSQL, s.Params, reader);
                Finish(db, q);
                return true;
            } catch (const EDatabaseError &) {
                // The server's driver has every row before the reader is given any, so a failed statement has
                // given the reader nothing and may run again. A kept statement the server no longer takes (a
                // table changed meanwhile) is prepared afresh on the second attempt.
                if (attempt > 0)
                    throw;
                try {
                    ReopenLostConnection(db);
                } catch (const EDatabaseError &) {
                    return false;
                }
            }
        }
    }

    // As on the main connection: compiling these statements would cost many times their running time. A
    // session is known by the driver's handle of it, so a connection opened again is set again.
    static void TurnOffJit(const QSqlDatabase &db)
    {
        thread_local const void *session = nullptr;
        const void *handle = NativeHandle(db);
        if (handle && handle == session)
            return;
        QSqlQuery jit(db);
        if (!jit.exec(QStringLiteral("SELECT set_config('jit', 'off', false)")))
            throw ESqlError(jit.lastError().text(), jit.lastError());
        session = handle;
    }

    // One statement on the main connection, through its kept statements, on the user-interface thread. It is
    // read to its end and finished, so the connection keeps it prepared for the next fill that runs it.
    static void RunMain(const QSqlDatabase &db, TSharedWork &work, int index)
    {
        const TReadStatement &s = work.At(index);
        QSqlQuery q = PrepareKeptSql(db, s.Sql, s.Params);
        Take(q, TSqlDialect::ForDatabase(db).Backend(), s.Params, work.Reader(index));
        Finish(db, q);
        work.Done(index);
    }

    // Hands the statements' rows over in order, each as soon as it is read, and frees them. Beside three workers or
    // more the main connection reads only what no worker is left to read: the calling thread's time goes to taking
    // what the workers made, and a statement it read itself would hold back the handing over of the others
    // meanwhile. When there are no more statements than connections, though, the first one to hand over is read
    // meanwhile anyway, and one the workers would only start once another is done is read by the main connection
    // at once.
    static void HandOver(const QSqlDatabase &db, TSharedWork &work, int count, int workers,
                         const std::function<void(int, TRowReader &)> &take)
    {
        if (workers > 0 && count <= workers + 1)
            if (const int index = work.Take(std::numeric_limits<int>::max()); index >= 0)
                RunMain(db, work, index);
        // Beside only a reader or two (all a crowded server had room for) the reading, not the taking, is what the
        // caller waits for: the main connection reads a share as well instead of waiting idle for the next statement.
        const bool mainReads = workers > 0 && workers < MainReadsWithFewerWorkers;
        for (int next = 0; next < count && !work.Failed();) {
            if (mainReads && !work.Ready(next))
                if (const int index = work.Take(std::numeric_limits<int>::max()); index >= 0) {
                    RunMain(db, work, index);
                    continue;
                }
            if (work.WaitFor(next)) {
                take(next, work.Reader(next));
                work.Free(next);
                work.HandedOver(next);
                ++next;
            } else if (const int index = work.Take(std::numeric_limits<int>::max()); index >= 0) {
                RunMain(db, work, index);
            }
        }
    }
};

namespace
{

// How long a kept reading connection may stay unused before it is closed. Someone working through lists fills
// them again within seconds (another sort, another filter, the view opened again). A server's connection counts
// against the server's and the role's limits of sessions for as long as it is kept, and users who are only looking
// at their lists would hold them from others who want to log on: it goes back a few seconds after its read. It costs
// some 10-30 ms to open again, on its own thread while the main connection reads, against a second or so that a long
// list takes. The embedded database's connections hold nothing of anybody else's and cost more to open (its schema
// read, each statement prepared again): they stay for half a minute.
constexpr std::chrono::milliseconds ServerIdleTime{3000};
constexpr std::chrono::milliseconds EmbeddedIdleTime{30000};

std::chrono::milliseconds IdleTimeOf(TSqlBackend backend)
{
    return backend == TSqlBackend::PostgreSQL ? ServerIdleTime : EmbeddedIdleTime;
}

// Which file a path names: a database file replaced by another (or removed) since a connection opened it is not
// the one that connection reads.
struct TFileIdentity {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    bool operator==(const TFileIdentity &) const = default;
};

TFileIdentity FileIdentity(const QString &path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino};
}

// One worker thread with the reading connection it made and keeps, for statements of the main connections
// with its settings.
struct TKeptReader {
    explicit TKeptReader(const TConnectionSettings &settings) : Settings(settings) {}
    const TConnectionSettings Settings;
    // Under the pool's lock.
    TSharedWork *Work = nullptr;
    int Ahead = 0;
    bool Stopping = false;
    // Given back as soon as its read is done, instead of waiting for the next: the server had no room for more.
    bool LeaveAfterWork = false;
    bool Ended = false;
    std::chrono::steady_clock::time_point IdleSince = std::chrono::steady_clock::now();
    // The embedded database's file the connection has open, as it was when opened.
    TFileIdentity File;
    std::condition_variable Wake;
    std::thread Thread;
};

class TKeptReaders
{
public:
    ~TKeptReaders()
    {
        Close([](const TKeptReader &) { return true; });
    }

    // Hands the work to `count` readers with these settings, idle ones first and new ones for the rest. Each
    // counts as one of the work's workers until it is done with it.
    void Assign(const TConnectionSettings &settings, int count, TSharedWork &work, int ahead, bool leaveAfterWork)
    {
        std::vector<std::unique_ptr<TKeptReader>> ended;
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            for (auto it = fReaders.begin(); it != fReaders.end();)
                if ((*it)->Ended) {
                    ended.push_back(std::move(*it));
                    it = fReaders.erase(it);
                } else {
                    ++it;
                }
            // The program works on one embedded database at a time: idle readers of another file let it go.
            if (settings.Backend == TSqlBackend::SQLite)
                for (auto &reader : fReaders)
                    if (!reader->Work && !reader->Stopping && reader->Settings.Backend == TSqlBackend::SQLite &&
                        !(reader->Settings == settings)) {
                        reader->Stopping = true;
                        reader->Wake.notify_all();
                    }
            for (auto &reader : fReaders)
                if (count > 0 && !reader->Work && !reader->Stopping && reader->Settings == settings) {
                    reader->LeaveAfterWork = leaveAfterWork;
                    Give(*reader, work, ahead);
                    --count;
                }
            if (count > 0 && !fAtExit) {
                // The program's end closes them while the driver is still there to close them with.
                qAddPostRoutine(CloseKeptReadingConnections);
                fAtExit = true;
            }
            for (; count > 0; --count) {
                auto reader = std::make_unique<TKeptReader>(settings);
                reader->LeaveAfterWork = leaveAfterWork;
                Give(*reader, work, ahead);
                TKeptReader *r = reader.get();
                reader->Thread = std::thread([this, r] { Serve(*r); });
                fReaders.push_back(std::move(reader));
            }
        }
        for (auto &reader : ended)
            reader->Thread.join();
    }

    // How many readers with these settings wait for work: a read takes them before it opens new ones.
    int Idle(const TConnectionSettings &settings)
    {
        const std::lock_guard<std::mutex> lock(fMutex);
        return int(std::count_if(fReaders.begin(), fReaders.end(), [&](const std::unique_ptr<TKeptReader> &r) {
            return !r->Work && !r->Stopping && !r->Ended && r->Settings == settings;
        }));
    }

    // Lets the idle readers with these settings go now, without waiting for their connections to close.
    void Release(const TConnectionSettings &settings)
    {
        const std::lock_guard<std::mutex> lock(fMutex);
        for (auto &reader : fReaders)
            if (!reader->Work && !reader->Stopping && reader->Settings == settings) {
                reader->Stopping = true;
                reader->Wake.notify_all();
            }
    }

    // Closes the readers `which` names and waits until their connections are gone.
    void Close(const std::function<bool(const TKeptReader &)> &which)
    {
        std::vector<std::unique_ptr<TKeptReader>> closing;
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            for (auto it = fReaders.begin(); it != fReaders.end();)
                if (which(**it)) {
                    (*it)->Stopping = true;
                    (*it)->Wake.notify_all();
                    closing.push_back(std::move(*it));
                    it = fReaders.erase(it);
                } else {
                    ++it;
                }
        }
        for (auto &reader : closing)
            reader->Thread.join();
    }

private:
    static void Give(TKeptReader &reader, TSharedWork &work, int ahead)
    {
        reader.Work = &work;
        reader.Ahead = ahead;
        reader.Wake.notify_all();
    }

    void Serve(TKeptReader &reader)
    {
        static std::atomic<int> counter{0};
        const QString name = QStringLiteral("th_kept_read_%1").arg(++counter);
        {
            QSqlDatabase db = AddConnection(reader.Settings, name);
            std::unique_lock<std::mutex> lock(fMutex);
            for (;;) {
                reader.Wake.wait_until(lock, reader.IdleSince + IdleTimeOf(reader.Settings.Backend),
                                       [&] { return reader.Work || reader.Stopping; });
                if (reader.Stopping || !reader.Work)
                    break;
                TSharedWork &work = *reader.Work;
                const int ahead = reader.Ahead;
                lock.unlock();
                bool fit = false;
                const bool embedded = reader.Settings.Backend == TSqlBackend::SQLite;
                // A file put in the place of the one the connection has open (or none there now) is opened afresh.
                if (embedded && db.isOpen() && FileIdentity(reader.Settings.Database) != reader.File) {
                    ForgetTransactionStatements(name);
                    db.close();
                }
                try {
                    if (!db.isOpen() && !embedded)
                        OpenConfigured(db);
                    // Opened read-only, as its settings say, with the default page cache: a kept reader holds
                    // little memory while it waits.
                    if (!db.isOpen() && embedded) {
                        reader.File = FileIdentity(reader.Settings.Database);
                        if (!db.open())
                            throw EDatabaseError(db.lastError().text());
                    }
                } catch (const EDatabaseError &) {
                    // Not opened (the server's limit reached, say): the others read this one's share.
                }
                if (db.isOpen()) {
                    try {
                        fit = TParallelReader::RunKept(db, reader.Settings.Backend, work, ahead);
                    } catch (const std::exception &e) {
                        // The statement in hand is read by nobody else.
                        work.Fail(QString::fromUtf8(e.what()));
                        fit = db.isOpen();
                    }
                }
                lock.lock();
                reader.Work = nullptr;
                reader.IdleSince = std::chrono::steady_clock::now();
                work.WorkerEnds();
                if (!fit || reader.LeaveAfterWork)
                    break;
            }
            reader.Ended = true;
            lock.unlock();
            // Kept statements go while the server can still be told to let them go.
            ForgetTransactionStatements(name);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    std::mutex fMutex;
    std::vector<std::unique_ptr<TKeptReader>> fReaders;
    bool fAtExit = false;
};

TKeptReaders &KeptReaders()
{
    static TKeptReaders readers;
    return readers;
}

} // namespace

void CloseKeptReadingConnections()
{
    KeptReaders().Close([](const TKeptReader &) { return true; });
}

namespace
{

// Whether readers may be kept for db's statements: only the drivers whose settings a reader copies.
bool KeepsReaders(const QSqlDatabase &db)
{
    return db.isValid() && (db.driverName() == QLatin1String("QPSQL") || db.driverName() == QLatin1String("QSQLITE"));
}

} // namespace

void CloseKeptReadingConnections(const QSqlDatabase &db)
{
    if (!KeepsReaders(db))
        return;
    const TConnectionSettings settings = SettingsOf(db);
    KeptReaders().Close([&](const TKeptReader &reader) { return reader.Settings == settings; });
}

int KeptReadingConnections(const QSqlDatabase &db)
{
    return KeepsReaders(db) ? KeptReaders().Idle(SettingsOf(db)) : 0;
}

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

void TRowReader::Start(const QSqlRecord &, int) {}

TReadRow::TKind TReadRow::Kind(int column) const
{
    const QVariant value = Value(column);
    if (!value.isValid() || value.isNull())
        return Null;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return Integer;
    case QMetaType::Double:
        return Real;
    case QMetaType::QString:
        return Text;
    case QMetaType::QByteArray:
        return Blob;
    default:
        return Other;
    }
}

qint64 TReadRow::IntegerAt(int column) const
{
    return Value(column).toLongLong();
}

double TReadRow::RealAt(int column) const
{
    return Value(column).toDouble();
}

int TReadRow::Int(int column) const
{
    switch (Kind(column)) {
    case Integer:
        return int(IntegerAt(column));
    case Null:
        return 0;
    default:
        return Value(column).toInt();
    }
}

QString TReadRow::String(int column) const
{
    return Value(column).toString();
}

void TReadRow::Pack(int column, QByteArray &out) const
{
    AppendPacked(out, Value(column));
}

// Keeps every value of every row, for the callers that take the rows as they were read.
class TReadRowsReader : public TRowReader
{
public:
    void Start(const QSqlRecord &record, int rows) override
    {
        fRows.fColumns = record.count();
        for (int i = 0; i < fRows.fColumns; ++i)
            fRows.fNames << record.fieldName(i);
        if (rows > 0)
            fRows.fValues.reserve(std::size_t(rows) * std::size_t(fRows.fColumns));
    }
    void Row(const TReadRow &row) override
    {
        for (int i = 0; i < fRows.fColumns; ++i)
            fRows.fValues.push_back(row.Value(i));
    }
    const TReadRows &Rows() const { return fRows; }

private:
    TReadRows fRows;
};

void ReadInParallel(const QSqlDatabase &db, const QList<TReadStatement> &statements, int connections,
                    const std::function<void(int, const TReadRows &)> &take)
{
    ReadInParallel(
        db, statements, connections, [](int) { return std::make_unique<TReadRowsReader>(); },
        [&](int index, TRowReader &rows) { take(index, static_cast<TReadRowsReader &>(rows).Rows()); });
}

// How many statements may wait to be handed over, per worker. A worker that stops at the limit idles until the
// caller takes the first statement still waiting, which is often the longest of them.
constexpr int AheadPerWorker = 4;

// Sessions a read leaves free of each of the server's limits, for others to log on meanwhile: a fifth of the limit,
// and never fewer than two. Readers come and go within seconds, but a school's users log on in bursts (the start of
// a lesson), and a log-on that finds the server full has to wait for a reader to go back; with a fifth kept free a
// server sized at two sessions a user takes that burst while the users already on still read in parallel.
int SessionsLeftFree(int limit)
{
    return std::max(2, limit / 5);
}

// How many more sessions of this connection's role, in its database, the server takes before one of its limits is
// reached (its connections less those kept for superusers, the role's limit, the database's), less those left free
// for others; none when that cannot be read. Counted from the sessions the server lists, which every role may see.
int RoomForReaders(const QSqlDatabase &db)
{
    QSqlQuery q = PrepareKeptSql(
        db,
        QStringLiteral("SELECT CAST(current_setting('max_connections') AS integer) - CASE WHEN r.rolsuper THEN 0 "
                       "ELSE CAST(current_setting('superuser_reserved_connections') AS integer) + "
                       "COALESCE(CAST(current_setting('reserved_connections', true) AS integer), 0) END, a.clients, "
                       "CASE WHEN r.rolsuper OR r.rolconnlimit < 0 THEN NULL ELSE r.rolconnlimit END, a.own, "
                       "CASE WHEN r.rolsuper OR d.datconnlimit < 0 THEN NULL ELSE d.datconnlimit END, a.here "
                       "FROM pg_roles r, pg_database d, (SELECT COUNT(*) AS clients, "
                       "COUNT(*) FILTER (WHERE usename = session_user) AS own, "
                       "COUNT(*) FILTER (WHERE datname = current_database()) AS here FROM pg_stat_activity "
                       "WHERE datid IS NOT NULL AND usesysid IS NOT NULL "
                       "AND COALESCE(backend_type, 'client backend') = 'client backend') a "
                       "WHERE r.rolname = session_user AND d.datname = current_database()"));
    if (!q.exec() || !q.next())
        return 0;
    int room = std::numeric_limits<int>::max();
    for (int limit = 0; limit < 6; limit += 2)
        if (!q.value(limit).isNull()) {
            const int most = q.value(limit).toInt();
            room = std::min(room, most - q.value(limit + 1).toInt() - SessionsLeftFree(most));
        }
    q.finish();
    return std::max(0, room);
}

// How many extra connections a read of `statements` gets of the `asked`: no more than the setting allows, nor than
// a server has room for beside the readers already kept for it. crowded says the server had less room than the
// read asked for: other users are reading or logging on, and a reader kept idle would hold a session one of them
// is waiting for.
int ReadersFor(const QSqlDatabase &db, const TConnectionSettings &settings, int statements, int asked, bool &crowded)
{
    crowded = false;
    int extra = std::max(0, std::min({asked, Defaults->ReadingConnections, statements - 1}));
    if (extra > 0 && settings.Backend == TSqlBackend::PostgreSQL)
        if (const int kept = KeptReaders().Idle(settings); extra > kept) {
            // Half the room at most: the users who start reading after this one get readers too, fewer each as
            // the room shrinks, where the first few would have taken it all and left the rest to read alone.
            const int room = RoomForReaders(db);
            const int share = std::max(room / 2, std::min(room, 1));
            crowded = share < extra - kept;
            extra = kept + std::min(extra - kept, share);
        }
    return extra;
}

void ReadInParallel(const QSqlDatabase &db, const QList<TReadStatement> &statements, int connections,
                    const std::function<std::unique_ptr<TRowReader>(int index)> &reader,
                    const std::function<void(int index, TRowReader &rows)> &take)
{
    std::vector<std::unique_ptr<TRowReader>> readers;
    readers.reserve(std::size_t(statements.size()));
    for (int i = 0; i < statements.size(); ++i)
        readers.push_back(reader(i));
    TSharedWork work(statements, std::move(readers));
    const TConnectionSettings settings = SettingsOf(db);
    std::exception_ptr failure;
    bool crowded = false;
    const int extra = ReadersFor(db, settings, int(statements.size()), connections, crowded);
    {
        for (int i = 0; i < extra; ++i)
            work.WorkerStarts();
        // The connections are kept for the next fill: opening one costs more than the statements of a short list
        // take to run (a server's log-on; the embedded database reading its schema and preparing each statement).
        if (extra > 0)
            KeptReaders().Assign(settings, extra, work, AheadPerWorker * extra, crowded);
        try {
            TParallelReader::HandOver(db, work, int(statements.size()), extra, take);
        } catch (...) {
            failure = std::current_exception();
            work.Fail(QString());
        }
        // The workers end with their statement in hand before anything they read is gone.
        work.WaitForWorkers();
    }
    // Kept idle, the readers hold sessions that other users' reads wait for: where the server, with them, would no
    // longer give another user's read its whole set, they go back now instead of a few seconds later.
    // The rows are read by then: a server that cannot say how much room it has lets them go, and the read stands.
    if (extra > 0 && !crowded && !failure && settings.Backend == TSqlBackend::PostgreSQL) {
        bool tight = true;
        try {
            tight = RoomForReaders(db) < 2 * Defaults->ReadingConnections;
        } catch (const std::exception &) {
        }
        if (tight)
            KeptReaders().Release(settings);
    }
    if (failure)
        std::rethrow_exception(failure);
    if (work.Failed())
        throw EDatabaseError(work.Error());
}
