#include "bench/common/BulkInsert.h"

#include "data/SqlUtils.h"

#include <QSqlError>

#include <algorithm>

namespace
{

constexpr QLatin1StringView ValuesWord{" VALUES "};

// Statements of about 2,000 values: the embedded database's driver looks up each value's place among the
// statement's values, so a much longer statement costs more per value there, and a much shorter one costs the
// server more round trips.
int RowsFor(int perRow)
{
    return std::max(1, 2000 / std::max(1, perRow));
}

} // namespace

TBulkInsert::TBulkInsert(const QSqlDatabase &db, const QString &sql)
    : fDb(db), fHead(sql.left(sql.lastIndexOf(ValuesWord))),
      fRow(sql.mid(sql.lastIndexOf(ValuesWord) + ValuesWord.size())), fPerRow(int(fRow.count(u'?'))),
      fRowsPerStatement(RowsFor(fPerRow))
{
}

void TBulkInsert::Run(const QVariantList &values)
{
    if (values.size() != fPerRow)
        throw EDatabaseError(
            QStringLiteral("%1 values for a row of %2: %3").arg(values.size()).arg(fPerRow).arg(fHead));
    fValues.append(values);
    if (++fRows == fRowsPerStatement)
        Write();
}

void TBulkInsert::Flush()
{
    if (fRows > 0)
        Write();
}

QSqlQuery TBulkInsert::Prepare(int rows) const
{
    QString sql = fHead + ValuesWord;
    sql.reserve(sql.size() + rows * (fRow.size() + 2));
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            sql += QStringLiteral(", ");
        sql += fRow;
    }
    return PrepareSql(fDb, sql);
}

void TBulkInsert::Write()
{
    if (fRows == fRowsPerStatement && !fFull)
        fFull.emplace(Prepare(fRows));
    QSqlQuery partial;
    QSqlQuery &q = fRows == fRowsPerStatement ? *fFull : (partial = Prepare(fRows));
    for (int i = 0; i < fValues.size(); ++i)
        q.bindValue(i, fValues[i]);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    fValues.clear();
    fRows = 0;
}
