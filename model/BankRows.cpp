#include "model/BankRows.h"

#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"

#include <QSqlQuery>

namespace BankRows
{

QHash<QString, int> QuestionCounts(const QSqlDatabase &db)
{
    QHash<QString, int> counts;
    QSqlQuery q =
        ExecSqlValues(db, QStringLiteral("SELECT [bank], COUNT(*) FROM [dbo].[qn] WHERE [status] <> ? GROUP BY [bank]"),
                      {int(qstDeleted)});
    while (q.next())
        counts[q.value(0).toString().trimmed().toUpper()] += q.value(1).toInt();
    return counts;
}

TBankStatus StoredStatus(const QString &fileName)
{
    QSqlQuery q =
        ExecSqlValues(MainConnection(), QStringLiteral("SELECT [status] FROM [dbo].[banks] WHERE [filename] = ?"),
                      {fileName.toUpper()});
    return q.next() ? TBankStatus(q.value(0).toInt()) : bsNone;
}

void WriteStatus(const QString &fileName, TBankStatus status)
{
    ExecSqlValues(MainConnection(), QStringLiteral("UPDATE [dbo].[banks] SET [status] = ? WHERE [filename] = ?"),
                  {int(status), fileName.toUpper()});
}

QStringList Keywords(const QSqlDatabase &db, const QString &bank)
{
    QStringList keywords;
    QSqlQuery q = ExecSql(db,
                          QStringLiteral("SELECT DISTINCT [keyword] FROM [dbo].[kwd] WHERE [bank] = :b "
                                         "ORDER BY [keyword]"),
                          {{QStringLiteral(":b"), bank}});
    while (q.next())
        if (!q.value(0).isNull())
            keywords << q.value(0).toString();
    return keywords;
}

} // namespace BankRows
