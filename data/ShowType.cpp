/*
 * Loads and saves the visibility, position and widths of a grid column, and chooses the width for
 * each list. Loading first gets defaults by field name from the list columns, then lets stored
 * keys override them. The widths of the two other lists stay 0 until set, and until then those
 * lists follow sWidth.
 */
#include "data/ShowType.h"

#include "data/DatabaseIniFile.h"
#include "data/Defaults.h"
#include "data/ListColumns.h"

TShowType::TShowType(const QString &fieldName, TShowDataType columnType)
    : sFieldName(fieldName), sColumnType(columnType)
{
}

namespace
{

// A field name without a row gets an empty TColumnDefault, so an unknown column still loads.
TColumnDefault DefaultFor(const TShowType &column, const TDefaults &d)
{
    int n = 0;
    const TListColumn *row = ListColumnOf(column.sFieldName, &n);
    return row ? row->Default(column, d, n) : TColumnDefault{};
}

} // namespace

void TShowType::LoadFromIni(TDatabaseIniFile *iniFile, const TDefaults &defaults)
{
    const TColumnDefault def = DefaultFor(*this, defaults);
    // Without a settings object the members are still all assigned, so nothing from an earlier
    // load remains.
    if (!iniFile) {
        sVisible = def.Visible;
        sPosition = def.Position;
        sWidth = def.Width;
        sExamWidth = sPreviewWidth = 0;
        return;
    }
    const QString section = SectionName();
    sVisible = iniFile->ReadBool(section, QStringLiteral("Visible"), def.Visible);
    sPosition = iniFile->ReadInteger(section, QStringLiteral("Position"), def.Position);
    sWidth = iniFile->ReadInteger(section, QStringLiteral("Width"), def.Width);
    sExamWidth = iniFile->ReadInteger(section, QStringLiteral("Exam Width"), 0);
    sPreviewWidth = iniFile->ReadInteger(section, QStringLiteral("Preview Width"), 0);
}

void TShowType::SaveToIni(TDatabaseIniFile *iniFile) const
{
    const QString section = SectionName();
    iniFile->WriteBool(section, QStringLiteral("Visible"), sVisible);
    iniFile->WriteInteger(section, QStringLiteral("Position"), sPosition);
    iniFile->WriteInteger(section, QStringLiteral("Width"), sWidth);
    // Written only once the list has a width of its own, so a bank whose lists never showed the column reads as
    // before.
    if (sExamWidth > 0)
        iniFile->WriteInteger(section, QStringLiteral("Exam Width"), sExamWidth);
    if (sPreviewWidth > 0)
        iniFile->WriteInteger(section, QStringLiteral("Preview Width"), sPreviewWidth);
}

int TShowType::Width(TCalledFrom list) const
{
    // With sWidth 100 and sPreviewWidth 0, cfPreview gets 100; after SetWidth(cfPreview, 60) it
    // gets 60, while cfQnChild still gets 100.
    const int own = list == cfExamQnChild ? sExamWidth : list == cfPreview ? sPreviewWidth : 0;
    return own > 0 ? own : sWidth;
}

void TShowType::SetWidth(TCalledFrom list, int width)
{
    if (list == cfExamQnChild)
        sExamWidth = width;
    else if (list == cfPreview)
        sPreviewWidth = width;
    else
        sWidth = width;
}
