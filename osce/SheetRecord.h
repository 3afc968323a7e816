#pragma once
// How the records of a mark-sheet definition (the sheet row and its pages, extra fields and custom reports)
// reach their tables, and the comma-text lists their rows hold.
#include "data/SqlUtils.h"

#include <QStringList>

// Writes one row of the table from the values (the first holds the id): inserted when asked, otherwise updated
// by id.
void WriteSheetRow(QSqlDatabase &db, const QString &table, bool insert, const TSqlParams &values);
// A record's save: a record whose id is negative takes the table's next free id and is appended; otherwise its
// row is updated when there is one and appended when not. The values hold everything but the id.
void SaveSheetRecord(QSqlDatabase &db, const QString &table, int &id, const TSqlParams &values);

QString SheetListText(const QStringList &list);
QStringList SheetListFromText(const QString &text);
