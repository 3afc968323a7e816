#pragma once
// The rows of one table, gathered and written many to a statement: a generated bank of a national size is
// millions of rows, and one statement (one server round trip) per row would take minutes to write them.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <optional>

class TBulkInsert
{
public:
    // `sql` inserts one row, "INSERT INTO ... VALUES (...)", with a "?" for each value a row gives (and none
    // inside a literal).
    TBulkInsert(const QSqlDatabase &db, const QString &sql);
    ~TBulkInsert() = default;
    TBulkInsert(const TBulkInsert &) = delete;
    TBulkInsert &operator=(const TBulkInsert &) = delete;

    // Gathers one row; a full statement's worth is written at once. Throws EDatabaseError.
    void Run(const QVariantList &values);
    // Writes the rows still gathered.
    void Flush();

private:
    QSqlQuery Prepare(int rows) const;
    void Write();

    const QSqlDatabase &fDb;
    const QString fHead, fRow;
    const int fPerRow, fRowsPerStatement;
    std::optional<QSqlQuery> fFull;
    QVariantList fValues;
    int fRows = 0;
};
