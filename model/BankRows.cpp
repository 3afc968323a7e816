/*
 * Runs single SQL statements on the question, bank, lock and keyword tables and hands back plain
 * values, without building a bank object. The functions share no state: each works on the
 * connection it is given or on MainConnection(). Look-ups in the banks table upper-case the file
 * name first, so callers may pass it in either case.
 */
#include "model/BankRows.h"

#include "data/RowVersion.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"

#include <QSqlQuery>

#include <map>

namespace BankRows
{

QHash<QString, int> QuestionCounts(const QSqlDatabase &db)
{
    QHash<QString, int> counts;
    QSqlQuery q =
        ExecSqlValues(db, QStringLiteral("SELECT [bank], COUNT(*) FROM [dbo].[qn] WHERE [status] <> ? GROUP BY [bank]"),
                      {int(qstDeleted)});
    // Adds up instead of assigning, because trimming and upper-casing can fold several groups into
    // one key: "abc" with 3 and "ABC" with 2 give 5.
    while (q.next())
        counts[q.value(0).toString().trimmed().toUpper()] += q.value(1).toInt();
    return counts;
}

TBankStatus StoredStatus(const QSqlDatabase &db, const QString &fileName)
{
    QSqlQuery q = ExecSqlValues(db,
                                QStringLiteral("SELECT [status] FROM [dbo].[banks] WHERE [filename] = ?") +
                                    TSqlDialect::ForDatabase(db).KeepRowsClause(),
                                {fileName.toUpper()});
    return q.next() ? TBankStatus(q.value(0).toInt()) : bsNone;
}

TBankStatus StoredStatus(const QString &fileName)
{
    return StoredStatus(MainConnection(), fileName);
}

void WriteStatus(const QString &fileName, TBankStatus status)
{
    QVariantList values{int(status)};
    // The bump clause stands between the status and the file name in the statement, so its values
    // must be added before the file name is.
    const QString bump = RowVersionBumpValues(values);
    values << fileName.toUpper();
    ExecSqlValues(MainConnection(),
                  QStringLiteral("UPDATE [dbo].[banks] SET [status] = ?, %1 WHERE [filename] = ?").arg(bump), values);
}

QStringList HeldQuestions(const QString &fileName)
{
    // A question's lock is named "<bank>_<number>"; the underscore of the name is literal here, and a bank whose
    // name only begins with this one's is told apart by the number that must follow.
    QString prefix = fileName.trimmed();
    // The escape character itself must come first: done later, it would double the marks just put
    // before "_" and "%", making those wildcards again.
    for (const QChar c : {QLatin1Char('!'), QLatin1Char('_'), QLatin1Char('%')})
        prefix.replace(c, QStringLiteral("!") + c);
    QSqlQuery q = ExecSqlValues(MainConnection(),
                                QStringLiteral("SELECT [object], [lockedby] FROM [dbo].[locks] WHERE [type] = ? AND "
                                               "[object] LIKE ? ESCAPE '!'"),
                                {QStringLiteral("qn"), prefix + QStringLiteral("!_%")});
    std::map<int, QString> held;
    // Skips the name and its underscore: for bank ABC, "ABC_12" leaves 12, while "ABC_X_5" leaves
    // "X_5", which is no number and is dropped.
    const int start = int(fileName.trimmed().size()) + 1;
    while (q.next()) {
        bool number = false;
        const int n = q.value(0).toString().mid(start).toInt(&number);
        if (number)
            held[n] = QStringLiteral("%1 (%2)").arg(n).arg(q.value(1).toString());
    }
    QStringList out;
    for (const auto &[n, line] : held)
        out << line;
    return out;
}

QStringList Keywords(const QSqlDatabase &db, const QString &bank)
{
    QStringList keywords;
    QSqlQuery q = ExecSql(db,
                          QStringLiteral("SELECT DISTINCT [keyword] FROM [dbo].[kwd] WHERE [bank] = :b "
                                         "ORDER BY [keyword]"),
                          {{QStringLiteral(":b"), bank}});
    // DISTINCT still returns one row for NULL, hence the test.
    while (q.next())
        if (!q.value(0).isNull())
            keywords << q.value(0).toString();
    return keywords;
}

} // namespace BankRows
