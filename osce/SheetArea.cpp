/*
 * Turns one area of a mark sheet into a row of table areas and back. Both loading methods fill a
 * fresh TSheetArea through LoadData and copy it over this object only at the end, so a row that
 * raises an error leaves the object as it was. Codes are checked against their ranges when read,
 * but SaveToDatabase writes without checking, which TSheetDef::CheckForSave has to do beforehand.
 */
#include "osce/SheetArea.h"

#include "data/SqlUtils.h"
#include "model/SheetStore.h"
#include "osce/SheetDef.h"
#include "richtext/RichTextFieldHelpers.h"

#include <QSqlQuery>
#include <QSqlRecord>

// The height of 40 is also the step between the repeats: 26 rows from 50 downwards end at 50 + 26
// * 40 = 1090.
TSheetArea TSheetArea::CreateDefault()
{
    TSheetArea a;
    a.Number = 1;
    a.Name = QStringLiteral("Default");
    a.Question = true;
    a.Rect = {60, 50, 780, 90};
    a.AreaKind = akResponse;
    a.RepeatCount = 26;
    a.Extensible = true;
    return a;
}

namespace
{

// A code of the row; a column the row does not have gives the fallback.
int Code(const QSqlRecord &r, const char *column, int low, int high, int sheetId, int fallback)
{
    const int at = r.indexOf(QString::fromLatin1(column));
    if (at < 0)
        return fallback;
    // Only a missing column gives the fallback. A null value turns into 0 and has to pass the
    // range check like a stored number.
    const int code = r.value(at).toInt();
    if (code < low || code > high)
        throw ESheetDefError(QStringLiteral("The area %1 of mark sheet %2 holds %3 %4, which is not one of %5 to %6.")
                                 .arg(r.value(QStringLiteral("number")).toInt())
                                 .arg(sheetId)
                                 .arg(QString::fromLatin1(column))
                                 .arg(code)
                                 .arg(low)
                                 .arg(high));
    return code;
}

} // namespace

void TSheetArea::LoadFromQuery(const QSqlQuery &q)
{
    const QSqlRecord r = q.record();
    TSheetArea a;
    // The ids are set before LoadData runs because its error messages name SheetID.
    a.AreaID = r.value(QStringLiteral("id")).toInt();
    a.SheetID = r.value(QStringLiteral("sheetid")).toInt();
    a.LoadData(r);
    *this = a;
}

void TSheetArea::LoadFromRecord(const QSqlRecord &r)
{
    TSheetArea a;
    a.LoadData(r);
    *this = a;
}

void TSheetArea::LoadData(const QSqlRecord &r)
{
    const auto i = [&](const char *column) { return r.value(QString::fromLatin1(column)).toInt(); };
    Number = i("number");
    // Column sheet holds the style, while the type of sheet is in sheettype.
    Style = Code(r, "sheet", 0, 255, SheetID, 0);
    // The person is stored one up; 0 (a row written before persons existed) reads as everyone.
    const int person = Code(r, "person", 0, ptAll + 1, SheetID, 0);
    // A stored 1 is person code 0 and a stored ptAll + 1 is ptAll.
    Person = person == 0 ? ptAll : TPersonType(person - 1);
    Sheet = TSheetType(Code(r, "sheettype", stSheet, stExamHeader, SheetID, stSheet));
    Name = r.value(QStringLiteral("name")).toString();
    Question = i("question") != 0;
    Rect = {i("left"), i("top"), i("right"), i("bottom")};
    BkColour = i("bkcolour");
    Frame = i("frame");
    FrColour = i("frcolour");
    AreaKind = TAreaKind(Code(r, "kind", akNone, akGrade, SheetID, akNone));
    try {
        // Written as plain bytes, but a value stored compressed by another writer is expanded.
        Text = ReadBlobValue(r.value(QStringLiteral("text")));
    } catch (const Exception &e) {
        // Raised again as ESheetDefError, the type LoadFromDatabase of the sheet catches, with the
        // area named; Number has been read by then.
        throw ESheetDefError(QStringLiteral("The text of area %1 of mark sheet %2 cannot be read: %3")
                                 .arg(Number)
                                 .arg(SheetID)
                                 .arg(e.Message()));
    }
    RespRect = {i("respleft"), i("resptop"), i("respright"), i("respbottom")};
    RepeatCount = i("repeat");
    Extensible = i("extensible") != 0;
    ResponseNo = i("responseno");
}

// Takes a new id on each call, whatever AreaID held. Saving an area again therefore adds a second
// row unless the old one was deleted first, as TSheetDef::SaveToDatabase does.
void TSheetArea::SaveToDatabase(QSqlDatabase &db)
{
    TSheetStore store(db);
    AreaID = store.NextId(TSheetTable::Areas);
    store.WriteRow(TSheetTable::Areas, true,
                   {{"id", AreaID},
                    {"sheetid", SheetID},
                    {"number", Number},
                    {"sheet", Style},
                    {"person", int(Person) + 1},
                    {"sheettype", int(Sheet)},
                    {"name", Name},
                    {"question", Question ? 1 : 0},
                    {"top", Rect.Top},
                    {"left", Rect.Left},
                    {"bottom", Rect.Bottom},
                    {"right", Rect.Right},
                    {"bkcolour", BkColour},
                    {"frame", Frame},
                    {"frcolour", FrColour},
                    {"kind", int(AreaKind)},
                    {"text", Text.isNull() ? QByteArray("") : Text},
                    {"resptop", RespRect.Top},
                    {"respleft", RespRect.Left},
                    {"respbottom", RespRect.Bottom},
                    {"respright", RespRect.Right},
                    {"repeat", RepeatCount},
                    {"extensible", Extensible ? 1 : 0},
                    {"responseno", ResponseNo}});
}
