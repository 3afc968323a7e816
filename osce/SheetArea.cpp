#include "osce/SheetArea.h"

#include "data/SqlUtils.h"
#include "osce/SheetDef.h"

#include <QSqlQuery>
#include <QSqlRecord>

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

int Code(const QSqlQuery &q, const char *column, int low, int high, int sheetId)
{
    const QVariant v = q.value(QString::fromLatin1(column));
    const int code = v.toInt();
    if (code < low || code > high)
        throw ESheetDefError(QStringLiteral("The area %1 of mark sheet %2 holds %3 %4, which is not one of %5 to %6.")
                                 .arg(q.value(QStringLiteral("number")).toInt())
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
    TSheetArea a;
    a.AreaID = q.value(QStringLiteral("id")).toInt();
    a.SheetID = q.value(QStringLiteral("sheetid")).toInt();
    a.Number = q.value(QStringLiteral("number")).toInt();
    a.Style = Code(q, "sheet", 0, 255, a.SheetID);
    // The person is stored one up; 0 (a row written before persons existed) reads as everyone.
    const int person = Code(q, "person", 0, ptAll + 1, a.SheetID);
    a.Person = person == 0 ? ptAll : TPersonType(person - 1);
    a.Sheet = TSheetType(Code(q, "sheettype", stSheet, stExamHeader, a.SheetID));
    a.Name = q.value(QStringLiteral("name")).toString();
    a.Question = q.value(QStringLiteral("question")).toInt() != 0;
    a.Rect = {q.value(QStringLiteral("left")).toInt(), q.value(QStringLiteral("top")).toInt(),
              q.value(QStringLiteral("right")).toInt(), q.value(QStringLiteral("bottom")).toInt()};
    a.BkColour = q.value(QStringLiteral("bkcolour")).toInt();
    a.Frame = q.value(QStringLiteral("frame")).toInt();
    a.FrColour = q.value(QStringLiteral("frcolour")).toInt();
    a.AreaKind = TAreaKind(Code(q, "kind", akNone, akGrade, a.SheetID));
    a.Text = q.value(QStringLiteral("text")).toByteArray();
    a.RespRect = {q.value(QStringLiteral("respleft")).toInt(), q.value(QStringLiteral("resptop")).toInt(),
                  q.value(QStringLiteral("respright")).toInt(), q.value(QStringLiteral("respbottom")).toInt()};
    a.RepeatCount = q.value(QStringLiteral("repeat")).toInt();
    a.Extensible = q.value(QStringLiteral("extensible")).toInt() != 0;
    a.ResponseNo = q.value(QStringLiteral("responseno")).toInt();
    *this = a;
}

void TSheetArea::SaveToDatabase(QSqlDatabase &db)
{
    AreaID = GetNextId(db, QStringLiteral("areas"), QStringLiteral("id"));
    ExecSql(db,
            QStringLiteral("INSERT INTO [dbo].[areas] ([id], [sheetid], [number], [sheet], [person], [sheettype], "
                           "[name], [question], [top], [left], [bottom], [right], [bkcolour], [frame], [frcolour], "
                           "[kind], [text], [resptop], [respleft], [respbottom], [respright], [repeat], [extensible], "
                           "[responseno]) VALUES (:id, :sheetid, :number, :sheet, :person, :sheettype, :name, "
                           ":question, :top, :left, :bottom, :right, :bkcolour, :frame, :frcolour, :kind, :text, "
                           ":resptop, :respleft, :respbottom, :respright, :repeat, :extensible, :responseno)"),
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
