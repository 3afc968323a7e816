#pragma once
// The database client of the "sql" value option. A connection string names its backend with the same
// provider keys as the program's data links:
//   Provider=SQLite;Data Source=<file>
//   Provider=PostgreSQL;Data Source=<host[:port]>;Initial Catalog=<db>;User ID=<user>[;Password=<pw>]
// A batch may hold several statements; all of them run, and the batch reports the rows of its last
// row-returning statement, or the rows-affected count of its last statement.
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class TSqlClient
{
public:
    // Items of a connection string, keys case-folded; values unquoted.
    static std::map<QString, QString> ParseConnectionString(const QString &AConnectionString);

    explicit TSqlClient(const QString &AConnectionString);
    ~TSqlClient();
    TSqlClient(const TSqlClient &) = delete;
    TSqlClient &operator=(const TSqlClient &) = delete;

    // Runs one batch. With AResults the output is one line per row (columns separated as the tool
    // always has: a TAB only once the line is not empty, nothing for NULL), each ended by CR LF;
    // otherwise the rows-affected count in decimal. False with the backend's message on failure.
    bool Run(const QString &ABatch, bool AResults, QString &AOutput, QString &AError);

    class TBackend;

private:
    bool EnsureOpen(QString &AError);

    QString FConnectionString;
    std::unique_ptr<TBackend> FBackend;
};
