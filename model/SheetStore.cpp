/*
 * Builds and runs the SQL for the mark-sheet tables. Table names come from a fixed switch, while
 * ids and column values are passed as bound parameters. SaveRecord chooses between insert and
 * update and hands the row to WriteRow, which builds the statement from the column and value
 * pairs. Rows of the sheets table also carry a change count, which WriteRow raises on each update
 * and can check against the count the caller read.
 */
#include "model/SheetStore.h"

#include "data/RowVersion.h"

#include "util/ScopeGuard.h"

#include <QStringList>

namespace
{

QString TableName(TSheetTable table)
{
    switch (table) {
    case TSheetTable::Sheets:
        return QStringLiteral("sheets");
    case TSheetTable::Areas:
        return QStringLiteral("areas");
    case TSheetTable::Pages:
        return QStringLiteral("pages");
    case TSheetTable::CustomReports:
        return QStringLiteral("customreports");
    case TSheetTable::ExtraFields:
        return QStringLiteral("extrafields");
    }
    return QString();
}

} // namespace

TSheetStore::TSheetStore(const QSqlDatabase &db) : fDb(db) {}

int TSheetStore::Find(int fileType, const QString &fileName)
{
    QSqlQuery q = ExecSql(fDb,
                          QStringLiteral("SELECT [id] FROM [dbo].[sheets] WHERE [filetype] = :filetype AND "
                                         "[filename] = :filename ORDER BY [id]"),
                          {{"filetype", fileType}, {"filename", fileName}});
    return q.next() ? q.value(0).toInt() : -1;
}

QSqlQuery TSheetStore::Sheet(int sheetId)
{
    return ExecSql(fDb, QStringLiteral("SELECT * FROM [dbo].[sheets] WHERE [id] = :id"), {{"id", sheetId}});
}

QSqlQuery TSheetStore::Rows(TSheetTable table, int sheetId)
{
    // Page numbers may repeat, so the id settles the order of pages that share one.
    const QString order = table == TSheetTable::Pages ? QStringLiteral("[pageno], [id]") : QStringLiteral("[id]");
    return ExecSql(
        fDb, QStringLiteral("SELECT * FROM [dbo].[%1] WHERE [sheetid] = :id ORDER BY %2").arg(TableName(table), order),
        {{"id", sheetId}});
}

bool TSheetStore::Exists(TSheetTable table, int id)
{
    QSqlQuery q = ExecSql(fDb, QStringLiteral("SELECT [id] FROM [dbo].[%1] WHERE [id] = :id").arg(TableName(table)),
                          {{"id", id}});
    return q.next();
}

int TSheetStore::NextId(TSheetTable table)
{
    return GetNextId(fDb, TableName(table), QStringLiteral("id"));
}

void TSheetStore::WriteRow(TSheetTable table, bool insert, const TSqlParams &values, qint64 expected)
{
    QStringList columns, placeholders, assignments;
    for (const auto &[column, value] : values) {
        columns << QStringLiteral("[%1]").arg(column);
        placeholders << ':' + column;
        // The id is part of an INSERT, but in an UPDATE it only selects the row and must stay out
        // of the SET list.
        if (column != QLatin1String("id"))
            assignments << QStringLiteral("[%1] = :%1").arg(column);
    }
    if (insert) {
        ExecSql(fDb,
                QStringLiteral("INSERT INTO [dbo].[%1] (%2) VALUES (%3)")
                    .arg(TableName(table), columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
                values);
        return;
    }
    // A mark-sheet definition's row counts its saves, as every edited row does.
    const bool sheet = table == TSheetTable::Sheets;
    // Other tables ignore the expected count, and a negative count turns the check off for sheets.
    const bool checked = sheet && expected >= 0;
    TSqlParams params = values;
    // The bump may need parameters of its own, so it works on the copy and not on the caller's
    // values.
    if (sheet)
        assignments << RowVersionBump(params);
    if (checked)
        params << qMakePair(QStringLiteral(":rv_loaded"), QVariant(expected));
    QSqlQuery q = ExecSql(fDb,
                          QStringLiteral("UPDATE [dbo].[%1] SET %2 WHERE [id] = :id%3")
                              .arg(TableName(table), assignments.join(QStringLiteral(", ")),
                                   checked ? QStringLiteral(" AND [rowversion] = :rv_loaded") : QString()),
                          params);
    // If the row was read at count 4 and another save made it 5, the condition matches no row. A
    // missing row gives the same zero, so Exists tells the two apart and only a row that is still
    // there raises the error.
    if (checked && q.numRowsAffected() == 0) {
        QVariant id;
        for (const auto &[column, value] : values)
            if (column == QLatin1String("id"))
                id = value;
        if (Exists(table, id.toInt()))
            throw ChangedByOtherFor(fDb, TableName(table), QStringLiteral("[id] = :id"), {{QStringLiteral(":id"), id}});
    }
}

void TSheetStore::SaveRecord(TSheetTable table, int &id, const TSqlParams &values)
{
    // Decided before the id is replaced below, since a new id would no longer show that the record
    // was unsaved. An id of 0 or more without a row is inserted under that same id.
    const bool insert = id < 0 || !Exists(table, id);
    const int oldId = id;
    if (id < 0)
        id = NextId(table);
    // The values must not hold an id themselves, or the INSERT would name that column twice.
    TSqlParams all = {{"id", id}};
    all += values;
    // Set up before the write, so a throwing WriteRow leaves a new record with its negative id,
    // and the next attempt takes a fresh one.
    const TScopeFail undo([&id, oldId] { id = oldId; });
    // No expected count is passed, so this path updates a row without checking for changes by
    // others.
    WriteRow(table, insert, all);
}

void TSheetStore::DeleteAreas(int sheetId)
{
    ExecSql(fDb, QStringLiteral("DELETE FROM [dbo].[areas] WHERE [sheetid] = :id"), {{"id", sheetId}});
}
