#pragma once
// Reading statements on several connections at once. A list of tens of thousands of questions reads a few dozen
// independent detail statements; one connection runs them one after the other, and on a server each waits for
// the last to be sent and converted. Here each statement runs on a connection of its own worker thread, opened
// with the settings of the main connection, and hands back its rows as plain values for the user-interface thread
// to use. The connections are kept with their threads for the next read with the same settings: a server's log-on,
// and the embedded database's reading of its schema and preparing of each statement, cost more than a short list's
// statements take to run. A server's are given back a few seconds after their read, so that a user who is not reading
// holds one session of the server's few; the embedded database's stay for half a minute. A kept connection of the
// embedded database whose file was replaced since it opened it opens the file now there.
#include "data/SqlUtils.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QSqlQuery;
class QSqlRecord;

// The rows of one statement, row after row, Columns values each.
class TReadRows
{
public:
    int Columns() const { return fColumns; }
    // The columns' names, as the statement gives them.
    const QStringList &Names() const { return fNames; }
    int Count() const { return fColumns > 0 ? int(fValues.size() / std::size_t(fColumns)) : 0; }
    const QVariant &At(int row, int column) const { return fValues[std::size_t(row) * std::size_t(fColumns) + column]; }

private:
    friend class TReadRowsReader;
    int fColumns = 0;
    QStringList fNames;
    std::vector<QVariant> fValues;
};

struct TReadStatement {
    QString Sql; // bracketed form
    TSqlParams Params;
};

// Closes the reading connections kept for db's settings, or every kept one, and returns once they are closed: a
// database may be dropped only when no connection to it is left.
void CloseKeptReadingConnections(const QSqlDatabase &db);
void CloseKeptReadingConnections();

// Whether statements of this connection may be read on connections of their own: not while it holds a write
// transaction, whose changes other connections cannot see, nor for a database that lives in its memory only.
bool CanReadInParallel(const QSqlDatabase &db);

// How many reading connections kept from an earlier read wait idle for db's statements: a read takes them before it
// opens any session of its own.
int KeptReadingConnections(const QSqlDatabase &db);

// One row as it is read. Value gives a column as the driver gives it; the others read it without making that
// value where the embedded database's own handle of the statement can say it directly, and otherwise from it.
class TReadRow
{
public:
    enum TKind { Null, Integer, Real, Text, Blob, Other };
    virtual ~TReadRow() = default;
    virtual QVariant Value(int column) const = 0;
    virtual TKind Kind(int column) const;
    // For an Integer and a Real column; any other reads as 0.
    virtual qint64 IntegerAt(int column) const;
    virtual double RealAt(int column) const;
    // As Value(column).toInt() and .toString() give it.
    virtual int Int(int column) const;
    virtual QString String(int column) const;
    // Appends the column's value to a row of packed values, as PackValues packs Value(column).
    virtual void Pack(int column, QByteArray &out) const;
};

// What one statement's rows are turned into while they are read, on the thread that reads them: a worker's, or
// the caller's when it reads a statement itself. Converting there leaves the caller's thread only the taking of
// what is made, instead of making and freeing a QVariant for every value.
class TRowReader
{
public:
    virtual ~TRowReader() = default;
    // Before the first row; rows is their number where the driver knows it up front, else -1.
    virtual void Start(const QSqlRecord &columns, int rows);
    // Once per row, in the order read.
    virtual void Row(const TReadRow &row) = 0;
};

// Runs the statements on db and at most `connections` extra connections like it (none: db alone), and gives `take` each
// statement's rows on the calling thread, in the order given, as soon as they are read; they are freed after.
// Raises EDatabaseError when a statement failed (or take raised). The extra connections are no more than the
// setting ReadingConnections allows, and on a server no more new ones than its limits of sessions (its own, the
// role's, the database's) leave room for, with two sessions left free for someone else's log-on. Extra connections
// that cannot be opened all the same (the server full meanwhile) leave their share to the others, and db reads
// whatever is left, and beside only one or two of them a share of the rest as well.
void ReadInParallel(const QSqlDatabase &db, const QList<TReadStatement> &statements, int connections,
                    const std::function<void(int index, const TReadRows &rows)> &take);

// The same, with each statement's rows going through the reader that `reader` makes for it; the readers are all
// made on the calling thread before any statement runs, and what they read may only change through them. `take`
// gets each reader, on the calling thread, in the order given, as soon as its statement is read; it is freed
// after. While three or more extra connections are still reading, the calling thread only takes: the caller's share
// of the work is then what it does with what is made. Beside one or two it reads a share of the statements too.
void ReadInParallel(const QSqlDatabase &db, const QList<TReadStatement> &statements, int connections,
                    const std::function<std::unique_ptr<TRowReader>(int index)> &reader,
                    const std::function<void(int index, TRowReader &rows)> &take);
