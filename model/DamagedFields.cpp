#include "model/DamagedFields.h"

#include "data/Recordset.h"
#include "richtext/RichTextFieldHelpers.h"
#include "util/DebugLog.h"
#include "util/Exceptions.h"

#include <QRegularExpression>
#include <algorithm>

namespace
{

thread_local TDamagedFields *CurrentRecorder = nullptr;
thread_local const TDamagedFields *CurrentKeeper = nullptr;

// The table a row came from: the one it writes to, else the one its statement reads.
QString TableOf(const TRecordset &row)
{
    QString table = row.UpdateTable();
    if (table.isEmpty()) {
        static const QRegularExpression from(QStringLiteral(R"(\bFROM\s+(?:\[dbo\]\.)?\[?(\w+)\]?)"),
                                             QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = from.match(row.CommandText());
        if (m.hasMatch())
            table = m.captured(1);
    }
    return table.toLower();
}

int KeyOf(const TRecordset &row, const char *column)
{
    const TField *f = row.FindField(QLatin1String(column));
    return f && !f->IsNull() ? f->AsInteger() : -1;
}

// The place of a column of the current row.
TDamagedField PlaceOf(const TRecordset &row, const TField &field)
{
    TDamagedField place;
    place.Table = TableOf(row);
    place.Column = field.FieldName().toLower();
    if (const TField *bank = row.FindField(QStringLiteral("bank")))
        place.Bank = bank->AsString().trimmed();
    place.Number = KeyOf(row, "qnnumber");
    place.Version = KeyOf(row, "version");
    place.Language = KeyOf(row, "language");
    place.Item = KeyOf(row, "itemnumber");
    place.Option = KeyOf(row, "optnumber");
    place.Response = KeyOf(row, "responseno");
    return place;
}

} // namespace

bool TDamagedField::SamePlace(const TDamagedField &other) const
{
    return Table == other.Table && Column == other.Column && Language == other.Language && Item == other.Item &&
           Option == other.Option && Response == other.Response;
}

void TDamagedFields::Add(const TDamagedField &field)
{
    if (!Find(field))
        fFields.push_back(field);
}

const TDamagedField *TDamagedFields::Find(const TDamagedField &place) const
{
    for (const TDamagedField &f : fFields)
        if (f.SamePlace(place))
            return &f;
    return nullptr;
}

void TDamagedFields::Remove(const TDamagedField &place)
{
    std::erase_if(fFields, [&](const TDamagedField &f) { return f.SamePlace(place); });
}

void TDamagedFields::Removed(int language, int TDamagedField::*key, int index)
{
    std::erase_if(fFields, [&](const TDamagedField &f) { return f.Language == language && f.*key == index; });
    for (TDamagedField &f : fFields)
        if (f.Language == language && f.*key > index)
            --(f.*key);
}

void TDamagedFields::Exchanged(int language, int TDamagedField::*key, int a, int b)
{
    for (TDamagedField &f : fFields)
        if (f.Language == language) {
            if (f.*key == a)
                f.*key = b;
            else if (f.*key == b)
                f.*key = a;
        }
}

void TDamagedFields::ItemRemoved(int language, int item)
{
    Removed(language, &TDamagedField::Item, item);
}

void TDamagedFields::ItemsExchanged(int language, int a, int b)
{
    Exchanged(language, &TDamagedField::Item, a, b);
}

void TDamagedFields::OptionRemoved(int language, int option)
{
    Removed(language, &TDamagedField::Option, option);
}

void TDamagedFields::OptionsExchanged(int language, int a, int b)
{
    Exchanged(language, &TDamagedField::Option, a, b);
}

TDamagedFieldRecorder::TDamagedFieldRecorder(TDamagedFields &into) : fPrevious(CurrentRecorder)
{
    CurrentRecorder = &into;
}

TDamagedFieldRecorder::~TDamagedFieldRecorder()
{
    CurrentRecorder = fPrevious;
}

TDamagedFieldKeeper::TDamagedFieldKeeper(const TDamagedFields &fields) : fPrevious(CurrentKeeper)
{
    CurrentKeeper = &fields;
}

TDamagedFieldKeeper::~TDamagedFieldKeeper()
{
    CurrentKeeper = fPrevious;
}

QByteArray ReadDamageableBlob(const TRecordset &row, const TField &field)
{
    try {
        return ReadBlobField(field);
    } catch (const EReadError &) {
        if (!CurrentRecorder)
            throw;
        TDamagedField place = PlaceOf(row, field);
        place.Stored = field.Value();
        CurrentRecorder->Add(place);
        // Also for loads that no window reports, such as those of an examination.
        WriteDebugLog(QStringLiteral("ReadDamageableBlob"), QString(),
                      QStringLiteral("damaged stored value left empty: %1.%2 of %3 %4 version %5 language %6 item %7 "
                                     "option %8 response %9")
                          .arg(place.Table, place.Column, place.Bank)
                          .arg(place.Number)
                          .arg(place.Version)
                          .arg(place.Language)
                          .arg(place.Item)
                          .arg(place.Option)
                          .arg(place.Response));
        return {};
    }
}

void WriteKeepingDamaged(const TRecordset &row, TField &field, const QByteArray &value)
{
    if (value.isEmpty() && CurrentKeeper && !CurrentKeeper->IsEmpty())
        if (const TDamagedField *damaged = CurrentKeeper->Find(PlaceOf(row, field))) {
            field.SetValue(damaged->Stored);
            return;
        }
    WriteBlobField(field, value);
}
