#include "osce/SheetRecord.h"

#include "util/ScopeGuard.h"
#include "util/StringList.h"

#include <QSqlQuery>

void WriteSheetRow(QSqlDatabase &db, const QString &table, bool insert, const TSqlParams &values)
{
    QStringList columns, placeholders, assignments;
    for (const auto &[column, value] : values) {
        columns << QStringLiteral("[%1]").arg(column);
        placeholders << ':' + column;
        if (column != QLatin1String("id"))
            assignments << QStringLiteral("[%1] = :%1").arg(column);
    }
    if (insert)
        ExecSql(db,
                QStringLiteral("INSERT INTO [dbo].[%1] (%2) VALUES (%3)")
                    .arg(table, columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
                values);
    else
        ExecSql(db,
                QStringLiteral("UPDATE [dbo].[%1] SET %2 WHERE [id] = :id")
                    .arg(table, assignments.join(QStringLiteral(", "))),
                values);
}

void SaveSheetRecord(QSqlDatabase &db, const QString &table, int &id, const TSqlParams &values)
{
    bool insert = id < 0;
    if (!insert) {
        QSqlQuery q =
            ExecSql(db, QStringLiteral("SELECT [id] FROM [dbo].[%1] WHERE [id] = :id").arg(table), {{"id", id}});
        insert = !q.next();
    }
    const int oldId = id;
    if (id < 0)
        id = GetNextId(db, table, QStringLiteral("id"));
    TSqlParams all = {{"id", id}};
    all += values;
    {
        const TScopeFail undo([&id, oldId] { id = oldId; });
        WriteSheetRow(db, table, insert, all);
    }
}

QString SheetListText(const QStringList &list)
{
    TStringList s;
    for (const QString &item : list)
        s.Add(item);
    return s.CommaText();
}

QStringList SheetListFromText(const QString &text)
{
    TStringList s;
    s.SetCommaText(text);
    QStringList list;
    for (int i = 0; i < s.Count(); ++i)
        list << s[i];
    return list;
}
