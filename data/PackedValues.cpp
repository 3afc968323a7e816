/*
 * Packs a row of variants into one compact byte array and reads it back. Each value is written as
 * a kind byte followed by whatever that kind needs, with no count and no separators, so the reader
 * finds the next value only by consuming exactly what the writer put down. Whole numbers and
 * lengths go through PutNumber, signed ones through ZigZag first, and TUnpacker undoes both. A
 * change to how AppendPacked writes a kind therefore needs the matching change in UnpackValues.
 * Data that cannot be read, and values that cannot be streamed, raise EReadError.
 */
#include "data/PackedValues.h"

#include "util/Exceptions.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <cstring>

namespace
{

// The position in this list is the byte written, so inserting or reordering kinds changes how
// bytes packed before are read.
enum TPackedKind : char {
    pkInvalid,
    pkNull,
    pkInt,
    pkLongLong,
    pkBool,
    pkDouble,
    pkString,
    pkBytes,
    // A date-time in local time, in UTC or at an offset from it: the time spec, the instant and the offset.
    pkDateTime,
    // Any other type, as QDataStream writes the variant.
    pkStreamed
};

// Fixed for writer and reader alike, since the layout QDataStream gives a variant depends on the
// version set.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_0;

// Writes seven bits a byte, lowest first; the high bit says that more follow. 300 becomes 0xAC
// 0x02, and 0 still takes one byte because the test comes after the append.
void PutNumber(QByteArray &out, std::uint64_t value)
{
    do {
        char byte = char(value & 0x7f);
        value >>= 7;
        if (value)
            byte = char(byte | 0x80);
        out.append(byte);
    } while (value);
}

// Small negative numbers stay short.
std::uint64_t ZigZag(std::int64_t value)
{
    // The shift by 63 gives all ones for a negative value and zero otherwise, so the sign ends up
    // in the lowest bit: 0, -1, 1, -2 become 0, 1, 2, 3.
    return (std::uint64_t(value) << 1) ^ std::uint64_t(value >> 63);
}

std::int64_t UnZigZag(std::uint64_t value)
{
    return std::int64_t(value >> 1) ^ -std::int64_t(value & 1);
}

void PutBytes(QByteArray &out, const char *data, qsizetype size)
{
    PutNumber(out, std::uint64_t(size));
    out.append(data, size);
}

// A forward-only cursor that points into the packed array without copying it, so the array must
// outlive it and stay unchanged. Every read goes through Take, which checks the bounds.
class TUnpacker
{
public:
    explicit TUnpacker(const QByteArray &packed) : fData(packed.constData()), fEnd(fData + packed.size()) {}
    bool AtEnd() const { return fData == fEnd; }
    char Kind() { return *Take(1); }
    std::uint64_t Number()
    {
        std::uint64_t value = 0;
        // Ten bytes, at shifts 0 to 63, are enough for 64 bits; if the tenth still announces
        // another, the loop ends and the number is refused.
        for (int shift = 0; shift < 64; shift += 7) {
            const auto byte = std::uint8_t(*Take(1));
            value |= std::uint64_t(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return value;
        }
        throw EReadError(QStringLiteral("Packed values: number too long"));
    }
    // The view returned points into the packed array; UnpackValues copies it at once.
    QByteArrayView Bytes()
    {
        const std::uint64_t size = Number();
        // Compared unsigned, before the cast: a huge length could turn negative as qsizetype and
        // pass the check in Take.
        if (size > std::uint64_t(fEnd - fData))
            throw EReadError(QStringLiteral("Packed values: value runs past the end"));
        return QByteArrayView(Take(qsizetype(size)), qsizetype(size));
    }
    const char *Take(qsizetype size)
    {
        if (size > fEnd - fData)
            throw EReadError(QStringLiteral("Packed values: value runs past the end"));
        const char *at = fData;
        fData += size;
        return at;
    }

private:
    const char *fData;
    const char *fEnd;
};

} // namespace

// Expects text that is UTF-8 already, with its size in bytes; it reads back as a QString, just as
// a string variant does.
void AppendPackedText(QByteArray &out, const char *utf8, qsizetype size)
{
    out.append(pkString);
    PutBytes(out, utf8, size);
}

void AppendPackedInt(QByteArray &out, int value)
{
    // An int of -3 becomes two bytes: the kind 2, then 5.
    out.append(pkInt);
    PutNumber(out, ZigZag(value));
}

void AppendPacked(QByteArray &out, const QVariant &v)
{
    if (!v.isValid()) {
        out.append(pkInvalid);
        return;
    }
    const int type = v.typeId();
    // A null keeps only its type, so it reads back as a null variant of that same type. This must
    // precede the switch, which would store it as an ordinary value.
    if (v.isNull()) {
        out.append(pkNull);
        PutNumber(out, std::uint64_t(type));
        return;
    }
    switch (type) {
    case QMetaType::Int:
        AppendPackedInt(out, v.toInt());
        break;
    case QMetaType::LongLong:
        out.append(pkLongLong);
        PutNumber(out, ZigZag(v.toLongLong()));
        break;
    case QMetaType::Bool:
        out.append(pkBool);
        out.append(v.toBool() ? '\1' : '\0');
        break;
    case QMetaType::Double: {
        out.append(pkDouble);
        const double d = v.toDouble();
        char raw[sizeof d];
        // Copies the bits as they are, in the machine's own byte order, so no precision is lost.
        std::memcpy(raw, &d, sizeof d);
        out.append(raw, sizeof d);
        break;
    }
    case QMetaType::QString: {
        const QByteArray utf8 = v.toString().toUtf8();
        AppendPackedText(out, utf8.constData(), utf8.size());
        break;
    }
    case QMetaType::QByteArray: {
        out.append(pkBytes);
        const QByteArray bytes = v.toByteArray();
        PutBytes(out, bytes.constData(), bytes.size());
        break;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        const Qt::TimeSpec spec = dt.timeSpec();
        // An invalid date-time, or one in a named time zone, falls through to the streamed form,
        // as an instant and an offset cannot describe it.
        if (dt.isValid() && (spec == Qt::LocalTime || spec == Qt::UTC || spec == Qt::OffsetFromUTC)) {
            out.append(pkDateTime);
            out.append(char(spec));
            PutNumber(out, ZigZag(dt.toMSecsSinceEpoch()));
            // The offset, in seconds, is written for this spec only, and the reader asks for it
            // under the same condition; +02:00 is 7200, stored as 14400.
            if (spec == Qt::OffsetFromUTC)
                PutNumber(out, ZigZag(dt.offsetFromUtc()));
            break;
        }
        [[fallthrough]];
    }
    default: {
        QByteArray streamed;
        QDataStream stream(&streamed, QIODevice::WriteOnly);
        stream.setVersion(StreamVersion);
        stream << v;
        if (stream.status() != QDataStream::Ok)
            throw EReadError(
                QStringLiteral("Packed values: cannot keep a value of type %1").arg(QString::fromLatin1(v.typeName())));
        // Appended only once streaming has succeeded, so a throw leaves the output without a
        // half-written value.
        out.append(pkStreamed);
        PutBytes(out, streamed.constData(), streamed.size());
        break;
    }
    }
}

QByteArray PackValues(const QVector<QVariant> &values)
{
    QByteArray out;
    out.reserve(values.size() * 3);
    for (const QVariant &v : values)
        AppendPacked(out, v);
    // Rows are kept by the thousand: the room reserved while packing is given back.
    out.squeeze();
    return out;
}

QVector<QVariant> UnpackValues(const QByteArray &packed)
{
    QVector<QVariant> values;
    TUnpacker in(packed);
    // The end of the array is looked for only between values; one cut off in the middle makes Take
    // throw.
    while (!in.AtEnd()) {
        switch (in.Kind()) {
        case pkInvalid:
            values.append(QVariant());
            break;
        case pkNull:
            values.append(QVariant(QMetaType(int(in.Number()))));
            break;
        case pkInt:
            values.append(QVariant(int(UnZigZag(in.Number()))));
            break;
        case pkLongLong:
            values.append(QVariant(qlonglong(UnZigZag(in.Number()))));
            break;
        case pkBool:
            values.append(QVariant(*in.Take(1) != '\0'));
            break;
        case pkDouble: {
            double d;
            std::memcpy(&d, in.Take(sizeof d), sizeof d);
            values.append(QVariant(d));
            break;
        }
        case pkString:
            values.append(QVariant(QString::fromUtf8(in.Bytes())));
            break;
        case pkBytes:
            values.append(QVariant(in.Bytes().toByteArray()));
            break;
        case pkDateTime: {
            const auto spec = Qt::TimeSpec(*in.Take(1));
            // Read in its own statement because the offset may follow, and the evaluation order of
            // call arguments is not fixed.
            const qint64 msecs = UnZigZag(in.Number());
            if (spec == Qt::OffsetFromUTC)
                values.append(QDateTime::fromMSecsSinceEpoch(msecs, spec, int(UnZigZag(in.Number()))));
            else if (spec == Qt::LocalTime || spec == Qt::UTC)
                values.append(QDateTime::fromMSecsSinceEpoch(msecs, spec));
            else
                throw EReadError(QStringLiteral("Packed values: unknown kind of date-time"));
            break;
        }
        case pkStreamed: {
            const QByteArray streamed = in.Bytes().toByteArray();
            QDataStream stream(streamed);
            stream.setVersion(StreamVersion);
            QVariant v;
            stream >> v;
            if (stream.status() != QDataStream::Ok)
                throw EReadError(QStringLiteral("Packed values: a kept value does not read back"));
            values.append(v);
            break;
        }
        default:
            throw EReadError(QStringLiteral("Packed values: unknown kind of value"));
        }
    }
    return values;
}
