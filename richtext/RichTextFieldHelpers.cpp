/*
 * Carries rich text on its way to and from a field. Loading runs through ReadBlobField and
 * ReadBlobValue, which undo the stored form, into LoadRichEditFromStream; saving runs from
 * SaveRichEditToStream through WriteBlobField, which encodes, to WriteFieldFromStream. The QBuffer
 * overloads of the document load and save call the QByteArray ones, so the mode guard sits in just
 * those two places. The picture check stands apart: WriteBlobField does not call it, so a caller
 * has to run it before writing. Its handlers are the only state shared here.
 */
#include "richtext/RichTextFieldHelpers.h"

#include "data/Field.h"
#include "data/ovDataset.h"
#include "richtext/RichDocument.h"
#include "util/Ansi.h"
#include "util/Exceptions.h"
#include "util/StringList.h"
#include "util/StringUtils.h"

#include <QBuffer>
#include <QStringDecoder>
#include <cmath>
#include <limits>

namespace
{

TPictureCheckPrompts gPrompts;

// Plain-text mode off for the duration of a load or save, restored whatever happens.
class TRichModeGuard
{
public:
    // Takes a const document because saving does; the cast is needed to switch the mode, and the
    // destructor puts the old value back.
    explicit TRichModeGuard(const TRichDocument &edit)
        : fEdit(const_cast<TRichDocument &>(edit)), fWas(edit.PlainText())
    {
        fEdit.SetPlainText(false);
    }
    ~TRichModeGuard() { fEdit.SetPlainText(fWas); }

private:
    TRichDocument &fEdit;
    bool fWas;
};

bool IsTextValue(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

} // namespace

QString GetRichEditPlainText(const TRichDocument &edit)
{
    return edit.Text();
}

QString GetRichEditPlainLine(const TRichDocument &edit, int index)
{
    return edit.Line(index);
}

// Lines are joined with nothing between them, and reading stops once there is enough. With lines
// "ab", "cd", "ef" and a maximum of 3 the loop ends at "abcd", which is cut to "abc"; the ellipsis
// comes on top of the maximum.
QString GetRichEditSummary(const TRichDocument &edit, int maxLength, const QString &ellipsis)
{
    QString result;
    const QStringList lines = edit.Lines();
    for (int i = 0; i < lines.size() && result.size() < maxLength; ++i)
        result += lines[i];
    if (result.size() > maxLength)
        result = result.trimmed().left(maxLength) + ellipsis;
    return result;
}

void LoadRichEditFromStream(TRichDocument &edit, const QByteArray &stream)
{
    TRichModeGuard guard(edit);
    edit.Clear();
    edit.LoadFromStream(stream);
}

void LoadRichEditFromStream(TRichDocument &edit, QBuffer &stream)
{
    // The whole buffer is read whatever its position was, and it is left at the start.
    LoadRichEditFromStream(edit, stream.data());
    stream.seek(0);
}

void SaveRichEditToStream(const TRichDocument &edit, QByteArray &stream)
{
    TRichModeGuard guard(edit);
    stream = edit.SaveToStream();
}

void SaveRichEditToStream(const TRichDocument &edit, QBuffer &stream)
{
    QByteArray bytes;
    SaveRichEditToStream(edit, bytes);
    // QBuffer refuses setData while it is open, so it is closed first. Opening for ReadWrite
    // starts at 0, hence the explicit seek to the end.
    stream.close();
    stream.setData(bytes);
    stream.open(QIODevice::ReadWrite);
    stream.seek(stream.size());
}

void LoadRichEditFromField(TRichDocument &edit, const TField &field)
{
    const QVariant v = field.Value();
    if (v.isNull() || v.typeId() == QMetaType::QByteArray || IsTextValue(v)) {
        LoadRichEditFromStream(edit, ReadBlobField(field));
        return;
    }
    edit.SetText(field.AsString());
}

void LoadStringsFromStream(TStringList &list, const QByteArray &stream)
{
    list.Clear();
    if (stream.size() < 2)
        return;
    QString text;
    const auto b0 = static_cast<unsigned char>(stream[0]), b1 = static_cast<unsigned char>(stream[1]);
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
        auto decode = QStringDecoder(b0 == 0xFF ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = decode(stream.mid(2));
    } else if (b1 == 0) {
        // No mark, but a zero second byte: text starting with a Latin letter in little-endian
        // UTF-16, such as the bytes 41 00 for "A".
        auto decode = QStringDecoder(QStringConverter::Utf16LE);
        text = decode(stream);
    } else {
        QByteArray copy = stream;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        text = LoadStringFromStream(buffer);
    }
    list.SetText(text);
}

TField *FindFieldEither(const TovDataset &dataset, const QString &name, const QString &otherName)
{
    if (TField *f = dataset.FindField(name))
        return f;
    return dataset.FindField(otherName);
}

// Counterpart of SetFieldFloatNaN, so an unset number stays distinct from 0. Callers must test
// with std::isnan, as NaN equals nothing, itself included.
double GetFieldFloatNaN(const TField &field)
{
    if (field.IsNull())
        return std::numeric_limits<double>::quiet_NaN();
    return field.AsFloat();
}

void SetFieldFloatNaN(TField &field, double value)
{
    // PostgreSQL would store a NaN as such; unset is NULL on every backend.
    if (std::isnan(value))
        field.SetValue(QVariant(QMetaType::fromType<double>()));
    else
        field.SetAsFloat(value);
}

bool FieldIsBlank(const TField &field)
{
    return field.IsNull() || field.AsString().trimmed().isEmpty();
}

void WriteFieldFromStream(TField &field, const QByteArray &stream)
{
    // A null array is swapped for an empty one that is not null, so empty content is passed on as
    // a value.
    field.SetAsBytes(stream.isNull() ? QByteArray("") : stream);
}

void WriteBlobField(TField &field, const QByteArray &stream, const TCompressSettings &settings)
{
    WriteFieldFromStream(field, blob::Encode(stream, settings.Action, settings.Size));
}

void WriteBlobField(TField &field, const QByteArray &stream)
{
    WriteBlobField(field, stream, TLargeContentPolicy::Get());
}

QByteArray ReadBlobField(const TField &field)
{
    return ReadBlobValue(field.Value());
}

QByteArray ReadBlobValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    const QByteArray stored = IsTextValue(v) ? blob::LegacyTextToBytes(v.toString()) : v.toByteArray();
    return blob::Decode(stored);
}

void ReadBlobField(const TField &field, QBuffer &stream)
{
    // Read before the stream is touched: if a damaged value throws, the stream keeps its old
    // content.
    const QByteArray bytes = ReadBlobField(field);
    stream.close();
    stream.setData(bytes);
    stream.open(QIODevice::ReadWrite);
}

QString QuoteSQLString(const QString &text, bool enclose)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return enclose ? QLatin1Char('\'') + s + QLatin1Char('\'') : s;
}

// The items a and b'c give a','b''c, and 'a','b''c' when enclosed. An empty list enclosed gives
// '', one empty string, so an IN list built from it still parses.
QString StringsToSQLList(const TStringList &list, bool enclose)
{
    QStringList parts;
    for (int i = 0; i < list.Count(); ++i)
        parts << QuoteSQLString(list[i], false);
    const QString joined = parts.join(QStringLiteral("','"));
    return enclose ? QLatin1Char('\'') + joined + QLatin1Char('\'') : joined;
}

QString DoubleQuotedStr(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

void SetPictureCheckPrompts(TPictureCheckPrompts prompts)
{
    gPrompts = std::move(prompts);
}

bool PictureCheckActive(const TCompressSettings &settings)
{
    return settings.Action == caAsk || settings.Action == caRefuse;
}

// True means the picture may be stored. The threshold is in kilobytes and the division rounds
// down: with a Size of 1024, 1048575 bytes pass and 1048576 do not.
bool CheckPictureSize(const TCompressSettings &settings, qint64 sizeInBytes, const QString &prefix)
{
    if (!PictureCheckActive(settings) || sizeInBytes / 1024 < settings.Size)
        return true;
    // "0.##": at most two decimals, no trailing zeros.
    QString n = QString::number(settings.Size / 1024.0, 'f', 2);
    // The test for the point stops the loop once it is gone, so "10.00" ends as "10" and not as
    // "1"; "1.50" becomes "1.5".
    while (n.contains(QLatin1Char('.')) && (n.endsWith(QLatin1Char('0')) || n.endsWith(QLatin1Char('.'))))
        n.chop(1);
    const QString start = prefix + QStringLiteral("When saved to the database, the picture will be over ") + n;
    if (settings.Action == caAsk) {
        const QString text = start + QStringLiteral("MB, and may affect the performance of the application.") +
                             QStringLiteral("\r\nDo you want to continue?");
        return gPrompts.Confirm ? gPrompts.Confirm(text) : false;
    }
    if (gPrompts.Inform)
        gPrompts.Inform(start + QStringLiteral("MB, and will not be saved."));
    return false;
}

bool CheckRichEditPictureSize(const TCompressSettings &settings, const TRichDocument &edit, const QString &prefix)
{
    // Tested here as well, to spare writing the whole document as RTF when no check would follow.
    if (!PictureCheckActive(settings))
        return true;
    QByteArray rtf;
    SaveRichEditToStream(edit, rtf);
    return CheckPictureSize(settings, rtf.size(), prefix);
}
