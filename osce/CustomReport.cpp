/*
 * Fills a custom entry of a sheet definition from a header section or a query row, and stores it
 * through the sheet store. Headers give the type as a word and the table as a number, so each way
 * in has its own conversion, and both fall back to ctNone.
 */
#include "osce/CustomReport.h"

#include "model/SheetStore.h"
#include "osce/SheetRecord.h"
#include "util/IniFiles.h"

#include <QSqlQuery>

TCustomType CustomTypeOfName(const QString &name)
{
    if (name == QLatin1String("Export"))
        return TCustomType::ctExport;
    if (name == QLatin1String("Report"))
        return TCustomType::ctReport;
    if (name == QLatin1String("Import"))
        return TCustomType::ctImport;
    return TCustomType::ctNone;
}

void TCustomReport::LoadDef(TIniFile &ini, int count)
{
    // A count of 3 reads section [Custom3].
    const QString s = QStringLiteral("Custom%1").arg(count);
    CustomType = CustomTypeOfName(ini.ReadString(s, QStringLiteral("Type"), QStringLiteral("None")));
    Name = ini.ReadString(s, QStringLiteral("Name"), QStringLiteral("None"));
    Description = ini.ReadString(s, QStringLiteral("Description"), QStringLiteral("None"));
}

// The query must already stand on a valid row.
void TCustomReport::LoadFromQuery(const QSqlQuery &q)
{
    CustomID = q.value(QStringLiteral("id")).toInt();
    SheetID = q.value(QStringLiteral("sheetid")).toInt();
    Name = q.value(QStringLiteral("name")).toString();
    Description = q.value(QStringLiteral("description")).toString();
    const int type = q.value(QStringLiteral("type")).toInt();
    // The column holds the enum's number, so 2 is ctReport and 7 becomes ctNone; reordering
    // TCustomType would change the meaning of stored rows.
    CustomType = type >= int(TCustomType::ctNone) && type <= int(TCustomType::ctImport) ? TCustomType(type)
                                                                                        : TCustomType::ctNone;
}

void TCustomReport::SaveToDatabase(QSqlDatabase &db)
{
    TSheetStore(db).SaveRecord(
        TSheetTable::CustomReports, CustomID,
        {{"sheetid", SheetID}, {"name", Name}, {"description", Description}, {"type", int(CustomType)}});
}
