// Statements read on several connections at once are handed over in the order given, each with all its rows; a
// failing statement, or a failure of the caller's own, raises; and a connection in a write transaction, whose changes
// no other connection can see, is not read that way.
#include "data/ParallelReads.h"
#include "data/DbConnection.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/PackedValues.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "util/Exceptions.h"

#include <QDateTime>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <ctime>

#include <memory>
#include <set>
#include <sqlite3.h>
#include <stdexcept>
#include <thread>

namespace
{

class ParallelReads : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        Exec("CREATE TABLE [dbo].[numbers] ([n] INTEGER NOT NULL, [label] TEXT)");
        for (int n = 1; n <= 200; ++n)
            Sql("INSERT INTO [dbo].[numbers] ([n], [label]) VALUES (?, ?)", {n, QStringLiteral("n%1").arg(n)});
    }
};

TEST_P(ParallelReads, EveryStatementComesBackInItsPlaceWithAllItsRows)
{
    ASSERT_TRUE(CanReadInParallel(Db()));
    QList<TReadStatement> statements;
    for (int k = 1; k <= 12; ++k)
        statements.append({QStringLiteral("SELECT [n], [label] FROM [dbo].[numbers] WHERE [n] % :k = 0 ORDER BY [n]"),
                           {{QStringLiteral(":k"), k}}});
    QList<int> order;
    ReadInParallel(Db(), statements, 3, [&](int index, const TReadRows &r) {
        order << index;
        const int k = index + 1;
        SCOPED_TRACE(k);
        ASSERT_EQ(r.Columns(), 2);
        ASSERT_EQ(r.Count(), 200 / k);
        EXPECT_EQ(r.At(0, 0).toInt(), k);
        EXPECT_EQ(r.At(r.Count() - 1, 1).toString(), QStringLiteral("n%1").arg(200 / k * k));
    });
    EXPECT_EQ(order, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// The threads that read twelve statements of sums on `connections` extra connections, each statement checked for
// its rows and its sum as it is taken, and the order they were taken in.
struct TSumsRead {
    QList<int> Order;
    std::set<std::thread::id> Threads;
};

TSumsRead ReadSums(const QSqlDatabase &db, int connections)
{
    struct TSumReader : TRowReader {
        void Row(const TReadRow &row) override
        {
            Threads.insert(std::this_thread::get_id());
            Sum += row.Int(0);
            ++Rows;
        }
        std::set<std::thread::id> Threads;
        int Sum = 0, Rows = 0;
    };
    QList<TReadStatement> statements;
    for (int k = 1; k <= 12; ++k)
        statements.append(
            {QStringLiteral("SELECT [n] FROM [dbo].[numbers] WHERE [n] % :k = 0"), {{QStringLiteral(":k"), k}}});
    const std::thread::id caller = std::this_thread::get_id();
    TSumsRead read;
    ReadInParallel(
        db, statements, connections, [](int) { return std::make_unique<TSumReader>(); },
        [&](int index, TRowReader &rows) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            read.Order << index;
            const auto &r = static_cast<const TSumReader &>(rows);
            const int k = index + 1, count = 200 / k;
            EXPECT_EQ(r.Rows, count) << k;
            EXPECT_EQ(r.Sum, k * count * (count + 1) / 2) << k;
            read.Threads.insert(r.Threads.begin(), r.Threads.end());
        });
    return read;
}

// Rows are converted where they are read; the calling thread reads nothing while a worker can, and only takes.
TEST_P(ParallelReads, ReadersConvertOnTheWorkersAndTheCallerOnlyTakes)
{
    const TSumsRead read = ReadSums(Db(), 3);
    EXPECT_EQ(read.Order, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_FALSE(read.Threads.empty());
    EXPECT_EQ(read.Threads.count(std::this_thread::get_id()), 0u);
}

// With a single reader (all a crowded server leaves room for) the caller's connection reads a share as well,
// instead of waiting while the reader reads every statement in turn; each still comes back in its place.
TEST_P(ParallelReads, WithOneReaderTheCallerReadsAShareToo)
{
    const TSumsRead read = ReadSums(Db(), 1);
    EXPECT_EQ(read.Order, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(read.Threads.count(std::this_thread::get_id()), 1u);
}

TEST_P(ParallelReads, AFailingStatementRaisesAndLeavesTheConnectionFit)
{
    QList<TReadStatement> statements;
    for (int k = 0; k < 6; ++k)
        statements.append({QStringLiteral("SELECT [n] FROM [dbo].[numbers]"), {}});
    statements.insert(3,
                      {QStringLiteral("SELECT [n] FROM [dbo].[nowhere] WHERE [n] = :n"), {{QStringLiteral(":n"), 1}}});
    EXPECT_THROW(ReadInParallel(Db(), statements, 3, [](int, const TReadRows &) {}), EDatabaseError);
    // What the caller raises while it takes rows comes through as it was.
    EXPECT_THROW(ReadInParallel(Db(), statements.mid(0, 3), 3,
                                [](int index, const TReadRows &) {
                                    if (index == 1)
                                        throw std::runtime_error("taken badly");
                                }),
                 std::runtime_error);
    // The connection is still fit for work afterwards.
    QSqlQuery count = Sql("SELECT COUNT(*) FROM [dbo].[numbers]");
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 200);
}

TEST_P(ParallelReads, NotWhileAWriteTransactionIsOpen)
{
    {
        TTransaction transaction(Db());
        Sql("INSERT INTO [dbo].[numbers] ([n], [label]) VALUES (201, 'unseen elsewhere')");
        EXPECT_FALSE(CanReadInParallel(Db()));
    }
    EXPECT_TRUE(CanReadInParallel(Db()));
}

// A row's values come to a reader as the driver gives them, whichever way the rows are read: each kind of stored
// value and none, empty text and bytes, text beyond ASCII, and values bound of each kind the program binds.
TEST_P(ParallelReads, ARowGivesItsValuesAsTheDriverGivesThem)
{
    const TSqlDialect &dialect = TSqlDialect::ForDatabase(Db());
    Exec(QStringLiteral("CREATE TABLE [dbo].[kinds] ([k] %1, [r] %2, [t] %3, [b] %4)")
             .arg(dialect.ColumnType(TSqlColumnType::Int), dialect.ColumnType(TSqlColumnType::Float),
                  dialect.ColumnType(TSqlColumnType::Text), dialect.ColumnType(TSqlColumnType::Blob)));
    Sql("INSERT INTO [dbo].[kinds] ([k], [r], [t], [b]) VALUES (?, ?, ?, ?)",
        {1, 2.5, QStringLiteral("Z\u00fcrich \u2013 \U0001F600"), QByteArray("\0\xff", 2)});
    Sql("INSERT INTO [dbo].[kinds] ([k], [r], [t], [b]) VALUES (?, ?, ?, ?)",
        {2, QVariant(QMetaType::fromType<double>()), QVariant(QMetaType::fromType<QString>()),
         QVariant(QMetaType::fromType<QByteArray>())});
    Sql("INSERT INTO [dbo].[kinds] ([k], [r], [t], [b]) VALUES (?, ?, ?, ?)", {-3, -7.25, QString(""), QByteArray("")});
    const QString sql = QStringLiteral("SELECT [k], [r], [t], [b], [k] * 2 AS [twice] FROM [dbo].[kinds] WHERE [k] "
                                       "<> :none AND [r] IS NOT NULL OR [t] IS NULL OR [t] = :text ORDER BY [k]");
    const TSqlParams params = {{QStringLiteral(":none"), qlonglong(99)},
                               {QStringLiteral("text"), QStringLiteral("Z\u00fcrich")}};
    struct TCopyReader : TRowReader {
        void Start(const QSqlRecord &columns, int) override
        {
            for (int c = 0; c < columns.count(); ++c)
                Names << columns.fieldName(c);
        }
        void Row(const TReadRow &row) override
        {
            QVariantList values;
            for (int c = 0; c < Names.size(); ++c) {
                values << row.Value(c);
                EXPECT_EQ(row.Int(c), values.last().toInt()) << c;
                EXPECT_EQ(row.String(c), values.last().toString()) << c;
                EXPECT_EQ(row.Kind(c) == TReadRow::Null, values.last().isNull()) << c;
            }
            Rows << values;
        }
        QStringList Names;
        QList<QVariantList> Rows;
    };
    QStringList names;
    QList<QVariantList> rows;
    ReadInParallel(
        Db(), {{sql, params}}, 0, [](int) { return std::make_unique<TCopyReader>(); },
        [&](int, TRowReader &read) {
            names = static_cast<TCopyReader &>(read).Names;
            rows = static_cast<TCopyReader &>(read).Rows;
        });
    QSqlQuery q = ExecSql(Db(), sql, params);
    EXPECT_EQ(names, (QStringList{"k", "r", "t", "b", "twice"}));
    int row = 0;
    for (; q.next(); ++row) {
        ASSERT_LT(row, rows.size());
        for (int c = 0; c < 5; ++c) {
            const QVariant expected = q.value(c), actual = rows[row][c];
            EXPECT_EQ(actual.metaType(), expected.metaType()) << row << " " << c;
            EXPECT_EQ(actual.isNull(), expected.isNull()) << row << " " << c;
            EXPECT_EQ(actual, expected) << row << " " << c;
        }
    }
    EXPECT_EQ(row, 3);
    EXPECT_EQ(rows.size(), 3);
}

// A reader that takes values without the driver making them (numbers and text straight from what the database
// gave) gets what the driver would: each column type the schema uses, NULLs of each, text beyond ASCII and a
// large count, the special numbers and a row packed as its values would be.
TEST_P(ParallelReads, TypedReadsAndPackedRowsAgreeWithTheDriversValues)
{
    const TSqlDialect &dialect = TSqlDialect::ForDatabase(Db());
    const auto type = [&](TSqlColumnType t) { return dialect.ColumnType(t); };
    Exec(QStringLiteral("CREATE TABLE [dbo].[typed] ([i] %1, [s] %2, [f] %3, [t] %4, [b] %5, [d] %6, [x] %7)")
             .arg(type(TSqlColumnType::Int), type(TSqlColumnType::SmallInt), type(TSqlColumnType::Float),
                  type(TSqlColumnType::Text), type(TSqlColumnType::Blob), type(TSqlColumnType::DateTime),
                  type(TSqlColumnType::Bit)));
    const QString insert =
        QStringLiteral("INSERT INTO [dbo].[typed] ([i], [s], [f], [t], [b], [d], [x]) VALUES (?, ?, ?, ?, ?, ?, ?)");
    Sql(insert, {-2147483647, -32768, 0.1, QStringLiteral("\u00c5ngstr\u00f6m \U0001F600"), QByteArray("\0\x01", 2),
                 QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123)), 1});
    Sql(insert, {0, 7, -1.5e-300, QString(""), QByteArray(""), QDateTime(QDate(1999, 1, 1), QTime(0, 0)), 0});
    Sql(insert, {QVariant(QMetaType::fromType<int>()), QVariant(QMetaType::fromType<int>()),
                 QVariant(QMetaType::fromType<double>()), QVariant(QMetaType::fromType<QString>()),
                 QVariant(QMetaType::fromType<QByteArray>()), QVariant(QMetaType::fromType<QDateTime>()),
                 QVariant(QMetaType::fromType<int>())});
    const bool pg = dialect.Backend() == TSqlBackend::PostgreSQL;
    // A 64-bit count, the text of a number, and the infinity and not-a-number the server writes by name.
    const QString sql =
        QStringLiteral("SELECT [i], [s], [f], [t], [b], [d], [x], (SELECT COUNT(*) FROM [dbo].[typed]) + 3000000000, "
                       "%1 AS [digits], %2 AS [high], %3 AS [odd] FROM [dbo].[typed] ORDER BY [i]")
            .arg(pg ? QStringLiteral("CAST([i] AS text)") : QStringLiteral("CAST([i] AS TEXT)"),
                 pg ? QStringLiteral("CAST('Infinity' AS float8)") : QStringLiteral("9e999"),
                 pg ? QStringLiteral("CAST('NaN' AS float8)") : QStringLiteral("-9e999"));
    constexpr int Columns = 11;
    struct TTypedReader : TRowReader {
        void Row(const TReadRow &row) override
        {
            QVector<QVariant> values;
            QByteArray packed;
            for (int c = 0; c < Columns; ++c) {
                const QVariant v = row.Value(c);
                values << v;
                row.Pack(c, packed);
                EXPECT_EQ(row.Int(c), v.toInt()) << c;
                EXPECT_EQ(row.String(c), v.toString()) << c;
                EXPECT_EQ(row.Kind(c) == TReadRow::Null, v.isNull()) << c;
                if (row.Kind(c) == TReadRow::Integer) {
                    EXPECT_EQ(row.IntegerAt(c), v.toLongLong()) << c;
                }
                if (row.Kind(c) == TReadRow::Real) {
                    const double d = row.RealAt(c);
                    EXPECT_TRUE(d == v.toDouble() || (std::isnan(d) && std::isnan(v.toDouble()))) << c;
                }
            }
            Values << values;
            EXPECT_EQ(packed, PackValues(values));
        }
        QList<QVector<QVariant>> Values;
    };
    QList<QVector<QVariant>> read;
    ReadInParallel(
        Db(), {{sql, {}}}, 0, [](int) { return std::make_unique<TTypedReader>(); },
        [&](int, TRowReader &rows) { read = static_cast<TTypedReader &>(rows).Values; });
    ASSERT_EQ(read.size(), 3);
    QSqlQuery q = ExecSql(Db(), sql);
    for (int row = 0; q.next(); ++row)
        for (int c = 0; c < Columns; ++c) {
            const QVariant expected = q.value(c), actual = read[row][c];
            EXPECT_EQ(actual.metaType(), expected.metaType()) << row << " " << c;
            EXPECT_EQ(actual.isNull(), expected.isNull()) << row << " " << c;
            if (expected.typeId() == QMetaType::Double && std::isnan(expected.toDouble()))
                EXPECT_TRUE(std::isnan(actual.toDouble())) << row << " " << c;
            else
                EXPECT_EQ(actual, expected) << row << " " << c;
        }
}

// The server's timestamps are read from their text as the driver reads them, in the local zone: with and without
// a fraction of the second, and the texts the driver is left to (finer than milliseconds, before the year 1, the
// infinities, a year past 9999); in a zone with summer time also the hour its clocks skip and the one they repeat.
TEST_P(ParallelReads, ServerTimestampsReadAsTheDriverReadsThem)
{
    if (IsSQLite())
        GTEST_SKIP() << "the embedded database keeps dates as text";
    const QStringList texts = {"2024-02-29 23:59:58.123",
                               "1999-01-01 00:00:00",
                               "2024-07-01 12:00:00",
                               "2024-01-05 10:11:12.5",
                               "2024-01-05 10:11:12.05",
                               "2024-06-30 12:00:00.123456",
                               "0001-01-01 00:00:00",
                               "0044-03-15 12:00:00 BC",
                               "infinity",
                               "-infinity",
                               "12345-01-01 00:00:00",
                               "2024-03-31 01:30:00",
                               "2024-10-27 01:30:00.25"};
    QStringList columns;
    for (int i = 0; i < texts.size(); ++i)
        columns << QStringLiteral("CAST('%1' AS timestamp)").arg(texts[i]);
    columns << QStringLiteral("CAST(NULL AS timestamp)");
    const QString sql = QStringLiteral("SELECT ") + columns.join(", ");
    const int count = int(columns.size());
    struct TStampReader : TRowReader {
        explicit TStampReader(int count) : Count(count) {}
        void Row(const TReadRow &row) override
        {
            for (int c = 0; c < Count; ++c) {
                Values << row.Value(c);
                QByteArray packed;
                row.Pack(c, packed);
                Packed << packed;
            }
        }
        int Count;
        QVector<QVariant> Values;
        QList<QByteArray> Packed;
    };
    // Whether the driver's value of the hour skipped in spring is a valid one.
    bool skippedHourValid = true;
    const auto check = [&](const char *zone) {
        SCOPED_TRACE(zone);
        QVector<QVariant> values;
        QList<QByteArray> packed;
        ReadInParallel(
            Db(), {{sql, {}}}, 0, [&](int) { return std::make_unique<TStampReader>(count); },
            [&](int, TRowReader &rows) {
                values = static_cast<TStampReader &>(rows).Values;
                packed = static_cast<TStampReader &>(rows).Packed;
            });
        QSqlQuery q = ExecSql(Db(), sql);
        ASSERT_TRUE(q.next());
        ASSERT_EQ(values.size(), count);
        for (int c = 0; c < count; ++c) {
            const QString text = texts.value(c, "NULL");
            const QVariant expected = q.value(c);
            EXPECT_EQ(values[c].metaType(), expected.metaType()) << text.toStdString();
            EXPECT_EQ(values[c].isNull(), expected.isNull()) << text.toStdString();
            EXPECT_EQ(values[c].toDateTime().isValid(), expected.toDateTime().isValid()) << text.toStdString();
            EXPECT_EQ(values[c], expected) << text.toStdString();
            EXPECT_EQ(packed[c], PackValues({expected})) << text.toStdString();
        }
        skippedHourValid = q.value(int(texts.indexOf("2024-03-31 01:30:00"))).toDateTime().isValid();
    };
    check("the process's zone");
    if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/Europe/London")))
        return;
    const QByteArray zone = qgetenv("TZ");
    const bool zoneSet = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/London");
    tzset();
    check("a zone with summer time");
    if (zoneSet)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    tzset();
    // The hour the clocks skip is no local time there: the driver's own conversion was the one compared.
    EXPECT_FALSE(skippedHourValid);
}

TH_INSTANTIATE_DB_TEST(ParallelReads);

// A server's reading connections outlive the read that opened them.
class KeptReadingConnections : public ParallelReads
{
protected:
    // Statements that say which session read them and what they saw there.
    static QList<TReadStatement> Statements()
    {
        QList<TReadStatement> statements;
        for (int k = 1; k <= 9; ++k)
            statements.append({QStringLiteral("SELECT pg_backend_pid(), current_database(), COUNT(*) FROM "
                                              "[dbo].[numbers] WHERE [n] % :k = 0"),
                               {{QStringLiteral(":k"), k}}});
        return statements;
    }
    // Reads them on db and three readers; each must count what the table holds. Gives the sessions that read.
    static std::set<int> Read(const QSqlDatabase &db, const QString &database)
    {
        std::set<int> sessions;
        ReadInParallel(db, Statements(), 3, [&](int index, const TReadRows &r) {
            SCOPED_TRACE(index);
            ASSERT_EQ(r.Count(), 1);
            sessions.insert(r.At(0, 0).toInt());
            EXPECT_EQ(r.At(0, 1).toString(), database);
            EXPECT_EQ(r.At(0, 2).toInt(), 200 / (index + 1));
        });
        return sessions;
    }
    // The reading sessions the server has for a database, as another workstation sees them.
    std::set<int> ReaderSessions(const QString &database)
    {
        if (!fOther.isValid())
            fOther = OpenSecondConnection();
        std::set<int> sessions;
        QSqlQuery q = ExecSqlValues(fOther,
                                    "SELECT pid FROM pg_stat_activity WHERE datname = ? AND application_name "
                                    "LIKE '% reader'",
                                    {database});
        while (q.next())
            sessions.insert(q.value(0).toInt());
        return sessions;
    }
    int MainSession()
    {
        QSqlQuery q = ExecSql(Db(), "SELECT pg_backend_pid()");
        return q.next() ? q.value(0).toInt() : -1;
    }
    QSqlDatabase fOther;
};

TEST_P(KeptReadingConnections, TheNextReadUsesTheSameSessions)
{
    const std::set<int> first = Read(Db(), DatabaseLocation());
    const std::set<int> readers = ReaderSessions(DatabaseLocation());
    ASSERT_EQ(readers.size(), 3u);
    EXPECT_FALSE(first.count(MainSession()));
    const std::set<int> second = Read(Db(), DatabaseLocation());
    EXPECT_EQ(ReaderSessions(DatabaseLocation()), readers);
    EXPECT_TRUE(std::includes(readers.begin(), readers.end(), second.begin(), second.end()));
}

// An administrator's lower setting bounds the readers of every read, however many it asks for.
TEST_P(KeptReadingConnections, NoMoreThanTheSettingAllows)
{
    const int before = Defaults->ReadingConnections;
    Defaults->ReadingConnections = 1;
    const std::set<int> read = Read(Db(), DatabaseLocation());
    Defaults->ReadingConnections = before;
    EXPECT_EQ(ReaderSessions(DatabaseLocation()).size(), 1u);
    EXPECT_LE(read.size(), 2u) << "the main connection and one reader";
}

TEST_P(KeptReadingConnections, SessionsTheServerEndedAreOpenedAgainAndTheReadIsWhole)
{
    Read(Db(), DatabaseLocation());
    const std::set<int> ended = ReaderSessions(DatabaseLocation());
    ASSERT_EQ(ended.size(), 3u);
    for (const int pid : ended)
        ASSERT_TRUE(ExecSqlValues(fOther, "SELECT pg_terminate_backend(?)", {pid}).next());
    for (int i = 0; i < 100 && !ReaderSessions(DatabaseLocation()).empty(); ++i)
        QThread::msleep(20);
    ASSERT_TRUE(ReaderSessions(DatabaseLocation()).empty());
    const std::set<int> read = Read(Db(), DatabaseLocation());
    for (const int pid : read)
        EXPECT_FALSE(ended.count(pid)) << pid;
    EXPECT_FALSE(ReaderSessions(DatabaseLocation()).empty());
}

// Another database of the same server, with a table like the test's own, on a connection of its own.
class KeptReadingConnectionsOfAnother : public KeptReadingConnections
{
protected:
    void SetUp() override
    {
        KeptReadingConnections::SetUp();
        if (IsSkipped())
            return;
        fName = DatabaseLocation() + QStringLiteral("_other");
        Exec("CREATE DATABASE " + fName);
        QSqlDatabase db = QSqlDatabase::cloneDatabase(Db(), QStringLiteral("th_kept_other"));
        db.setDatabaseName(fName);
        OpenConfigured(db);
        ExecSql(db, "CREATE TABLE [dbo].[numbers] ([n] INTEGER NOT NULL)");
        ExecSql(db, "INSERT INTO [dbo].[numbers] ([n]) SELECT generate_series(1, 200)");
    }
    void TearDown() override
    {
        CloseAndRemoveConnection(QStringLiteral("th_kept_other"));
        if (!fName.isEmpty())
            ExecSql(Db(), "DROP DATABASE IF EXISTS " + fName + " WITH (FORCE)");
        KeptReadingConnections::TearDown();
    }
    QString fName;
};

TEST_P(KeptReadingConnectionsOfAnother, AreNotTheSessionsOfOtherSettings)
{
    const std::set<int> own = Read(Db(), DatabaseLocation());
    const std::set<int> other = Read(QSqlDatabase::database(QStringLiteral("th_kept_other")), fName);
    ASSERT_FALSE(other.empty());
    for (const int pid : other)
        EXPECT_FALSE(own.count(pid)) << pid;
    EXPECT_EQ(ReaderSessions(DatabaseLocation()).size(), 3u);
    EXPECT_EQ(ReaderSessions(fName).size(), 3u);
}

TEST_P(KeptReadingConnectionsOfAnother, CloseWithTheirConnectionSoItsDatabaseCanBeDropped)
{
    Read(QSqlDatabase::database(QStringLiteral("th_kept_other")), fName);
    Read(Db(), DatabaseLocation());
    ASSERT_EQ(ReaderSessions(fName).size(), 3u);
    CloseAndRemoveConnection(QStringLiteral("th_kept_other"));
    // Without the force that would end whatever is still connected.
    EXPECT_NO_THROW(ExecSql(Db(), "DROP DATABASE " + fName));
    // The readers of the other settings are still there.
    EXPECT_EQ(ReaderSessions(DatabaseLocation()).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(KeptReadingConnections, KeptReadingConnections, ::testing::Values(TestBackend::PostgreSQL),
                         TestBackendName);
INSTANTIATE_TEST_SUITE_P(KeptReadingConnectionsOfAnother, KeptReadingConnectionsOfAnother,
                         ::testing::Values(TestBackend::PostgreSQL), TestBackendName);

// When no extra connection opens (here: the database file is gone, so only the connection that had it open can
// read it), the main connection reads every statement itself.
TEST(ParallelReadsAlone, TheMainConnectionReadsWhatNoWorkerCan)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gone.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("parallel_alone"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE numbers (n INTEGER)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO numbers VALUES (1), (2), (3)")));
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(CanReadInParallel(db));
        QList<TReadStatement> statements;
        for (int k = 0; k < 5; ++k)
            statements.append(
                {QStringLiteral("SELECT [n] FROM [numbers] WHERE [n] > :k"), {{QStringLiteral(":k"), k}}});
        QList<int> counts;
        ReadInParallel(db, statements, 3, [&](int, const TReadRows &r) { counts << r.Count(); });
        EXPECT_EQ(counts, (QList<int>{3, 2, 1, 0, 0}));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("parallel_alone"));
}

// The embedded database's reading connections are kept too; one whose file was replaced since it opened it reads
// the file now in its place, not the one it still has open.
TEST(ParallelReadsAlone, AKeptReaderOfTheEmbeddedDatabaseReadsTheFileNowInItsPlace)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bank.db"));
    const auto make = [](const QString &path, int rows) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("parallel_make"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE numbers (n INTEGER)")));
            for (int n = 1; n <= rows; ++n)
                ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO numbers VALUES (%1)").arg(n)));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("parallel_make"));
    };
    const auto counts = [](const QSqlDatabase &db) {
        QList<TReadStatement> statements;
        for (int k = 0; k < 4; ++k)
            statements.append(
                {QStringLiteral("SELECT COUNT(*) FROM [numbers] WHERE [n] > :k"), {{QStringLiteral(":k"), k}}});
        QList<int> read;
        ReadInParallel(db, statements, 3, [&](int, const TReadRows &r) { read << r.At(0, 0).toInt(); });
        return read;
    };
    // Each time on a connection of its own to the same file, as the program opens it again.
    const auto read = [&](const QString &name, bool closeReaders) {
        QList<int> read;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            if (db.open())
                read = counts(db);
            if (closeReaders)
                CloseKeptReadingConnections(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return read;
    };
    make(file, 3);
    EXPECT_EQ(read(QStringLiteral("parallel_kept_1"), false), (QList<int>{3, 2, 1, 0}));
    // Another file takes the database's place, as a copy put back from elsewhere would.
    make(dir.filePath(QStringLiteral("other.db")), 6);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("other.db")), file));
    EXPECT_EQ(read(QStringLiteral("parallel_kept_2"), true), (QList<int>{6, 5, 4, 3}));
}

// Readers on connections of their own would otherwise queue for the one lock under which the embedded database
// counts every allocation; the program switches the count off before its first connection opens.
TEST(ParallelReadsAlone, TheEmbeddedDatabaseCountsNoAllocations)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("parallel_count"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (n INTEGER)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO t VALUES (1), (2)")));
        EXPECT_EQ(sqlite3_memory_used(), 0);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("parallel_count"));
}

} // namespace
