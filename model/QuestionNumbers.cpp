/*
 * Looks up question numbers, titles and statuses in the qn table for one bank. ConnectionOf picks
 * the connection, which the caller then hands to the look-ups. ParseNumber and NextNumber keep to
 * numbers from 1 up, so 0 can stand for no number.
 */
#include "model/QuestionNumbers.h"

#include "data/Defaults.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "data/ovDataset.h"

#include <QSqlQuery>

namespace QuestionNumbers
{

QString Label()
{
    return Defaults->QuestionLabel.isEmpty() ? Defaults->QuestLabel : Defaults->QuestionLabel;
}

QSqlDatabase ConnectionOf(TovDataset *table)
{
    if (TRecordset *rows = table ? GetUnderlyingDataset(table) : nullptr)
        return rows->Connection();
    return MainConnection();
}

int NextNumber(const QSqlDatabase &db, const QString &bank)
{
    QSqlQuery q = ExecSqlValues(db, QStringLiteral("SELECT MAX([number]) FROM [dbo].[qn] WHERE [bank] = ?"), {bank});
    // MAX without matching rows still returns one row, holding NULL; the null test turns that into
    // 1. A highest number of 41 gives 42.
    return q.next() && !q.value(0).isNull() ? q.value(0).toInt() + 1 : 1;
}

bool Exists(const QSqlDatabase &db, const QString &bank, int number)
{
    QSqlQuery q = ExecSqlValues(
        db, QStringLiteral("SELECT COUNT(*) FROM [dbo].[qn] WHERE [bank] = ? AND [number] = ? AND [version] = -1"),
        {bank, number});
    return q.next() && q.value(0).toInt() > 0;
}

QList<TQuestionListRow> ListRows(const QSqlDatabase &db, const QString &bank)
{
    QList<TQuestionListRow> rows;
    QSqlQuery q = ExecSqlValues(
        db,
        QStringLiteral(
            "SELECT DISTINCT [number], [title], [status] FROM [dbo].[qn] WHERE [bank] = ? ORDER BY [number]"),
        {bank});
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
    return rows;
}

int ParseNumber(const QString &text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    // Text such as "12a", or a value too large for an int, leaves ok false; " 12 " gives 12.
    return ok && number > 0 ? number : 0;
}

} // namespace QuestionNumbers
