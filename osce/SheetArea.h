#pragma once
// One rectangular area of a mark sheet: where the layout flows a station's texts, and (when it has one) where the
// reader looks for the marks. Distances are in hundredths of an inch from the paper's top left corner.
#include "util/TLHVDefs.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

enum TAreaKind : int { akNone, akHeader, akResponse, akSpecial, akFooter, akGrade };
constexpr int AreaKindCount = akGrade + 1;

struct TSheetRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int x, int y) const { return Left <= x && x < Right && Top <= y && y < Bottom; }
    void MoveDown(int dy)
    {
        Top += dy;
        Bottom += dy;
    }
    bool operator==(const TSheetRect &) const = default;
};

class TSheetArea
{
public:
    // The area every sheet starts from: one response row, 0.4 inch high, repeated 26 times.
    static TSheetArea CreateDefault();

    int AreaID = -1;
    int SheetID = -1;
    int Number = 1;
    int Style = 0; // the station style the area serves; 0 = every style
    TPersonType Person = ptAll;
    TSheetType Sheet = stSheet;
    QString Name;
    bool Question = false;
    TSheetRect Rect;
    int BkColour = 0;
    int Frame = 0;
    int FrColour = 0;
    TAreaKind AreaKind = akNone;
    QByteArray Text;
    TSheetRect RespRect;
    int RepeatCount = 0;
    bool Extensible = false;
    int ResponseNo = 0;

    bool operator==(const TSheetArea &) const = default;

    // Reads the current row of a query over table areas. Raises ESheetDefError naming the sheet when a stored
    // code is out of its range.
    void LoadFromQuery(const class QSqlQuery &q);
    // A row of an older areas table (no id or sheet id; the sheet, person, sheettype and responseno columns may
    // be missing and then take their defaults).
    void LoadFromRecord(const class QSqlRecord &row);
    // Appends the area as a new row of table areas (its id the next free one).
    void SaveToDatabase(QSqlDatabase &db);

private:
    void LoadData(const class QSqlRecord &row);
};
