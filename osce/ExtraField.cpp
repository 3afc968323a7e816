/*
 * Keeps the extra fields of a mark sheet in two separate streams. The definition comes from a
 * header section or a query row and is saved as a row of the sheet store; the values travel
 * together as one text of name=value lines. The field's name joins the two, so a definition must
 * be loaded before LoadFromField can find its value.
 */
#include "osce/ExtraField.h"

#include "model/SheetStore.h"
#include "osce/SheetRecord.h"
#include "util/IniFiles.h"
#include "util/StringList.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

// Puts every member back to its default, the name and ids included, but keeps the form's controls.
void TExtraField::Clear()
{
    QLabel *label = ComboLabel;
    QComboBox *box = ComboBox;
    *this = TExtraField();
    ComboLabel = label;
    ComboBox = box;
}

void TExtraField::Assign(const TExtraField &o)
{
    // Saved first because the whole-object copy below overwrites both pointers with those of the
    // other field.
    QLabel *label = ComboLabel;
    QComboBox *box = ComboBox;
    *this = o;
    ComboLabel = label;
    ComboBox = box;
}

// The value counts too, so two fields with the same definition but different values are unequal.
// DatabaseType, ImportLength, ColumnWidth and the controls are not compared.
bool TExtraField::Compare(const TExtraField &o) const
{
    return FieldID == o.FieldID && SheetID == o.SheetID && Name == o.Name && Description == o.Description &&
           FieldType == o.FieldType && Size == o.Size && Import == o.Import && ImportField == o.ImportField &&
           Export == o.Export && Report == o.Report && Analysis == o.Analysis && Value == o.Value &&
           ImportCol == o.ImportCol && BufferPos == o.BufferPos && BufferLength == o.BufferLength &&
           MinLength == o.MinLength && Validation == o.Validation;
}

// Some header keys differ from the members they fill: Field goes to ImportField, Compare to
// Analysis and BufferStart to BufferPos. Missing flags read as false and missing numbers as 0.
bool TExtraField::LoadDef(TIniFile &ini, int count)
{
    const QString s = QStringLiteral("Field%1").arg(count);
    const auto b = [&](const char *key) { return ini.ReadBool(s, QString::fromLatin1(key), false); };
    const auto i = [&](const char *key) { return ini.ReadInteger(s, QString::fromLatin1(key), 0); };
    Name = ini.ReadString(s, QStringLiteral("Name"), {});
    Description = ini.ReadString(s, QStringLiteral("Description"), {});
    FieldType = i("Type");
    Size = i("Size");
    Import = b("Import");
    ImportField = ini.ReadString(s, QStringLiteral("Field"), {});
    Export = b("Export");
    Report = b("Report");
    Analysis = b("Compare");
    BufferPos = i("BufferStart");
    BufferLength = i("BufferLength");
    MinLength = i("MinLength");
    const int validation = i("Validation");
    // Only 0 to 2 are known checks; a 5, for instance, turns into fvNone.
    Validation = validation >= fvNone && validation <= fvMulti ? TFieldValidation(validation) : fvNone;
    return !Name.isEmpty();
}

void TExtraField::LoadFromQuery(const QSqlQuery &q)
{
    const auto i = [&](const char *c) { return q.value(QString::fromLatin1(c)).toInt(); };
    FieldID = i("id");
    SheetID = i("sheetid");
    Name = q.value(QStringLiteral("name")).toString();
    Description = q.value(QStringLiteral("description")).toString();
    FieldType = i("type");
    Size = i("size");
    // Flags are stored as integers: any number but 0 reads as true, and SaveToDatabase writes 1 or
    // 0.
    Import = i("import") != 0;
    ImportField = q.value(QStringLiteral("importfield")).toString();
    Export = i("export") != 0;
    Report = i("report") != 0;
    Analysis = i("analysis") != 0;
    BufferPos = i("bufferpos");
    BufferLength = i("bufferlen");
    MinLength = i("minlength");
    const int validation = i("validation");
    Validation = validation >= fvNone && validation <= fvMulti ? TFieldValidation(validation) : fvNone;
}

// Writes the definition only; Value is not among the columns and leaves through SaveToStrings.
void TExtraField::SaveToDatabase(QSqlDatabase &db)
{
    TSheetStore(db).SaveRecord(TSheetTable::ExtraFields, FieldID,
                               {{"sheetid", SheetID},
                                {"name", Name},
                                {"description", Description},
                                {"type", FieldType},
                                {"size", Size},
                                {"import", Import ? 1 : 0},
                                {"importfield", ImportField},
                                {"export", Export ? 1 : 0},
                                {"report", Report ? 1 : 0},
                                {"analysis", Analysis ? 1 : 0},
                                {"bufferpos", BufferPos},
                                {"bufferlen", BufferLength},
                                {"minlength", MinLength},
                                {"validation", int(Validation)}});
}

bool TExtraField::LoadFromStrings(const TStringList &data)
{
    const int at = data.IndexOfName(Name);
    // Emptied when the line is missing, so the value of the record read before does not linger.
    Value = at >= 0 ? data.ValueFromIndex(at).trimmed() : QString();
    return at >= 0;
}

void TExtraField::SaveToStrings(TStringList &data) const
{
    data.SetValue(Name, Value.trimmed());
}

// The list keeps its length; the fields in it lose their names and definitions as well as their
// values.
void TExtraFields::ClearFields()
{
    for (TExtraField &f : *this)
        f.Clear();
}

// Compares position by position, so the same fields in another order are unequal.
bool TExtraFields::Compare(const TExtraFields &o) const
{
    if (size() != o.size())
        return false;
    for (size_t i = 0; i < size(); ++i)
        if (!(*this)[i].Compare(o[i]))
            return false;
    return true;
}

// The first match wins, whatever the case of its letters; null when there is none. The pointer
// goes into the vector, so adding or removing fields can invalidate it.
TExtraField *TExtraFields::FieldByName(const QString &name)
{
    for (TExtraField &f : *this)
        if (f.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

void TExtraFields::LoadFromField(const QString &text)
{
    TStringList lines;
    lines.SetText(text);
    // With fields Group and Site, the text "Group= A " gives Group the value "A" and empties Site.
    // A line that names no field here is ignored.
    for (TExtraField &f : *this)
        f.LoadFromStrings(lines);
}

QString TExtraFields::SaveToField() const
{
    TStringList lines;
    for (const TExtraField &f : *this)
        f.SaveToStrings(lines);
    return lines.Text();
}
