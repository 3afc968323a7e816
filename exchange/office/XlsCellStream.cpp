/*
 * Turns a sheet's cells into a tagged byte stream and back. A stream starts with kMagic and holds
 * either C records for cells, an optional D record and a closing E record, or a single X record
 * with a reason. Encoding and decoding share the tags, field order and byte order, so both sides
 * must change together. Decode collects into a sheet of its own and hands it over only once the E
 * record agrees.
 */
#include "exchange/office/XlsCellStream.h"

#include <cstring>

namespace xlscellstream
{
namespace
{

const QByteArray kMagic = QByteArrayLiteral("THXLSCELLS1\n");

// Lowest byte first, whatever the machine's own order: 258 is written as 2, 1, 0, 0.
void PutU32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// The length counts UTF-8 bytes, not characters: "é" is written with length 2.
void PutText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    PutU32(out, quint32(utf8.size()));
    out += utf8;
}

// A reading position over bytes it does not own, which must outlive it. After a failed read the
// position may already be past a length, so the caller has to give up rather than try again.
class TInput
{
public:
    explicit TInput(const QByteArray &bytes) : fBytes(bytes) {}
    bool AtEnd() const { return fAt == fBytes.size(); }
    bool Take(qsizetype count, const char *&data)
    {
        // Compared with what is left instead of adding count to fAt, so a huge length cannot
        // overflow. Where qsizetype has 32 bits, a length from 2^31 up arrives negative.
        if (count < 0 || count > fBytes.size() - fAt)
            return false;
        data = fBytes.constData() + fAt;
        fAt += count;
        return true;
    }
    bool U8(quint8 &v)
    {
        const char *p;
        if (!Take(1, p))
            return false;
        v = quint8(*p);
        return true;
    }
    bool U32(quint32 &v)
    {
        const char *p;
        if (!Take(4, p))
            return false;
        // Read through uchar, since a signed char of 0xFF would widen to 0xFFFFFFFF and spoil the
        // higher bytes.
        const auto *u = reinterpret_cast<const uchar *>(p);
        v = quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
        return true;
    }
    bool Text(QString &text)
    {
        quint32 size;
        const char *p;
        if (!U32(size) || !Take(qsizetype(size), p))
            return false;
        text = QString::fromUtf8(p, qsizetype(size));
        return true;
    }

private:
    const QByteArray &fBytes;
    qsizetype fAt = 0;
};

} // namespace

QByteArray EncodeCells(const TSheetCells &cells)
{
    QByteArray out = kMagic;
    quint32 count = 0;
    for (int r = 0; r < cells.RowCount(); ++r)
        for (int c = 0; c < cells.ColumnCount(); ++c) {
            const QVariant v = cells.Cell(r, c);
            if (!v.isValid())
                continue;
            out += 'C';
            PutU32(out, quint32(r));
            PutU32(out, quint32(c));
            // The bits of the double are copied, low half first, so the number comes back exactly.
            // F announces that a format text follows the number, N that none does.
            if (v.typeId() == QMetaType::Double) {
                const double number = v.toDouble();
                quint64 bits;
                std::memcpy(&bits, &number, sizeof bits);
                const QString format = cells.NumberFormat(r, c);
                out += format.isEmpty() ? 'N' : 'F';
                PutU32(out, quint32(bits));
                PutU32(out, quint32(bits >> 32));
                if (!format.isEmpty())
                    PutText(out, format);
            } else if (v.typeId() == QMetaType::Bool) {
                out += 'B';
                out += char(v.toBool() ? 1 : 0);
            } else {
                out += 'S';
                PutText(out, v.toString());
            }
            ++count;
        }
    if (!cells.Damage().isEmpty()) {
        out += 'D';
        PutText(out, cells.Damage());
    }
    out += 'E';
    PutU32(out, count);
    return out;
}

QByteArray EncodeError(const QString &why)
{
    QByteArray out = kMagic;
    out += 'X';
    PutText(out, why);
    return out;
}

TDecoded Decode(const QByteArray &bytes, TSheetCells &cells, QString &why)
{
    if (!bytes.startsWith(kMagic))
        return TDecoded::Malformed;
    TInput in(bytes);
    const char *skip;
    in.Take(kMagic.size(), skip);
    TSheetCells read;
    quint32 count = 0;
    // Left only by a return: a stream cut short fails at its next read and is Malformed, with
    // cells and why unchanged.
    for (;;) {
        quint8 tag;
        if (!in.U8(tag))
            return TDecoded::Malformed;
        if (tag == 'X') {
            QString text;
            if (!in.Text(text) || !in.AtEnd())
                return TDecoded::Malformed;
            why = text;
            return TDecoded::Error;
        }
        if (tag == 'D') {
            QString damage;
            if (!in.Text(damage))
                return TDecoded::Malformed;
            read.SetDamage(damage);
            continue;
        }
        // The count must match and nothing may follow: three C records with a written count of 4
        // are Malformed.
        if (tag == 'E') {
            quint32 written;
            if (!in.U32(written) || written != count || !in.AtEnd())
                return TDecoded::Malformed;
            cells = std::move(read);
            return TDecoded::Cells;
        }
        quint32 row, column;
        quint8 kind;
        // Tested left to right, so row and column are compared only once read. The comparison is
        // unsigned, which also refuses values that would turn negative as an int.
        if (tag != 'C' || !in.U32(row) || !in.U32(column) || !in.U8(kind) || row >= quint32(TSheetCells::kMaxRows) ||
            column >= quint32(TSheetCells::kMaxColumns))
            return TDecoded::Malformed;
        QVariant value;
        QString format;
        if (kind == 'N' || kind == 'F') {
            quint32 low, high;
            if (!in.U32(low) || !in.U32(high) || (kind == 'F' && !in.Text(format)))
                return TDecoded::Malformed;
            const quint64 bits = quint64(high) << 32 | low;
            double number;
            std::memcpy(&number, &bits, sizeof number);
            value = number;
        } else if (kind == 'B') {
            quint8 b;
            if (!in.U8(b) || b > 1)
                return TDecoded::Malformed;
            value = b == 1;
        } else if (kind == 'S') {
            QString text;
            if (!in.Text(text))
                return TDecoded::Malformed;
            value = text;
        } else {
            return TDecoded::Malformed;
        }
        read.Set(int(row), int(column), value);
        read.SetNumberFormat(int(row), int(column), format);
        ++count;
    }
}

} // namespace xlscellstream
