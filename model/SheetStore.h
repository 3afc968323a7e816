#pragma once
// The one way to the rows of the mark-sheet definitions: table sheets, and each sheet's rows of areas, pages,
// customreports and extrafields. The definition classes map their fields to columns and back; every statement
// on these tables is here. A read that fails raises; only "no such row" gives nothing.
#include "data/SqlUtils.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

enum class TSheetTable { Sheets, Areas, Pages, CustomReports, ExtraFields };

class TSheetStore
{
public:
    explicit TSheetStore(const QSqlDatabase &db);

    // The id of the first sheet (lowest id) of that file type and file name; -1 when there is none.
    int Find(int fileType, const QString &fileName);
    // The sheet's row of table sheets, every column; next() is false when there is none.
    QSqlQuery Sheet(int sheetId);
    // A sheet's rows of a detail table, every column, in their stored order (pages by page number, the others by
    // id).
    QSqlQuery Rows(TSheetTable table, int sheetId);
    // Whether the table holds a row of that id.
    bool Exists(TSheetTable table, int id);
    // The table's next free id, inside the caller's write transaction.
    int NextId(TSheetTable table);
    // Writes one row of the table from the values (one holds the id): inserted when asked, otherwise updated by
    // id. An update of a sheet's row that names the change count it was read with (expected >= 0) writes only
    // while the row still has it: otherwise nothing is written and EChangedByOther says who saved it since.
    void WriteRow(TSheetTable table, bool insert, const TSqlParams &values, qint64 expected = -1);
    // A record's save: a record whose id is negative takes the table's next free id and is appended; otherwise
    // its row is updated when there is one and appended when not. The values hold everything but the id; the id
    // is left as it was when the write fails.
    void SaveRecord(TSheetTable table, int &id, const TSqlParams &values);
    // Removes every area row of the sheet.
    void DeleteAreas(int sheetId);

private:
    QSqlDatabase fDb;
};
