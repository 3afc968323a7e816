/*
 * Converts between the variant a recordset holds for one column and the C++ types callers work
 * with. Typed reads start from Value() and typed writes end in SetValue(), which hand the column
 * index to the owning recordset, so no value is kept here. NULL is written as a typed null variant
 * and tested before each conversion, because QVariant would otherwise turn it into an ordinary
 * zero or empty value. Dates stored as text have two readers: ParseStoredDateTime gives a
 * QDateTime, and StoredDateTimeValue gives a day number and falls back on the former for forms it
 * cannot take apart itself.
 */
#include "data/Field.h"
#include "data/Recordset.h"
#include "util/Exceptions.h"
#include <cmath>
#include <limits>
#include <optional>

// The owner is kept as a plain pointer and used on each read and write, so the recordset must
// outlive the field.
TField::TField(TRecordset *owner, int index, QString name) : fOwner(owner), fIndex(index), fName(std::move(name)) {}

QVariant TField::Value() const
{
    return fOwner->FieldValue(fIndex);
}
void TField::SetValue(const QVariant &value)
{
    fOwner->SetFieldValue(fIndex, value);
}

bool TField::IsNull() const
{
    // Both tests are needed: a variant made from just a type, as Clear() writes, is valid and yet
    // null.
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

void TField::Clear()
{
    SetValue(QVariant(QMetaType::fromType<QString>()));
}

QString TField::AsString() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return FormatStoredDateTime(v.toDateTime());
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 reads as "0.3", not
        // "0.30000000000000004".
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

void TField::SetAsString(const QString &value)
{
    SetValue(value);
}

namespace
{
// A number rounded to the nearest int, or nothing when no int holds it (converting it would be undefined).
std::optional<int> RoundedInt(double d)
{
    // NaN would pass both range comparisons below, as any comparison with it is false, and reach
    // the cast.
    if (!std::isfinite(d))
        return std::nullopt;
    // Rounding comes before the range test, so 2147483647.4 still fits while 2147483647.5 becomes
    // 2147483648 and is refused. Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    const double r = std::round(d);
    if (r < double(std::numeric_limits<int>::min()) || r > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(r);
}
std::optional<int> WholeInt(qlonglong n)
{
    // Compared while still 64 bits wide; narrowing first would wrap a large number into a
    // plausible int.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(n);
}
} // namespace

bool TField::FitsInteger() const
{
    // Runs the real conversion and drops its result, so the two methods cannot disagree about what
    // fits. Exceptions other than EConvertError pass through to the caller.
    try {
        AsInteger();
        return true;
    } catch (const EConvertError &) {
        return false;
    }
}

int TField::AsInteger() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return 0;
    const auto noInteger = [&v] { return EConvertError("'" + v.toString() + "' is not a valid integer value"); };
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        if (const std::optional<int> i = RoundedInt(v.toDouble()))
            return *i;
        throw noInteger();
    case QMetaType::LongLong:
        if (const std::optional<int> i = WholeInt(v.toLongLong()))
            return *i;
        throw noInteger();
    case QMetaType::ULongLong:
        // An unsigned value needs just the upper bound, compared as unsigned so that the limit is
        // not misread as negative.
        if (v.toULongLong() <= qulonglong(std::numeric_limits<int>::max()))
            return int(v.toULongLong());
        throw noInteger();
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        // Text is parsed strictly after trimming: " 42 " gives 42, but "2.5" raises although a
        // stored double 2.5 rounds to 3. Empty text raises too, unlike NULL.
        const int i = v.toString().trimmed().toInt(&ok);
        if (!ok)
            throw EConvertError("'" + v.toString() + "' is not a valid integer value");
        return i;
    }
    default:
        return v.toInt();
    }
}

void TField::SetAsInteger(int value)
{
    SetValue(value);
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return std::numeric_limits<double>::quiet_NaN();
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        bool ok = false;
        // QString parses in the C locale whatever the user's settings, so "3.5" is read and "3,5"
        // raises.
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw EConvertError("'" + v.toString() + "' is not a valid floating point value");
        return d;
    }
    return v.toDouble();
}

void TField::SetAsFloat(double value)
{
    if (std::isnan(value))
        SetValue(QVariant(QMetaType::fromType<double>()));
    else
        SetValue(value);
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return false;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString s = v.toString().trimmed().toUpper();
        // Guards s.at(0) below, which needs at least one character.
        if (s.isEmpty())
            return false;
        bool ok = false;
        // Numbers are tried before letters, so "0.0" is false and "2" is true. Other text counts
        // by its first letter: "yes" is true, and "no" or an unknown word is false without an
        // error.
        const double d = s.toDouble(&ok);
        if (ok)
            return d != 0;
        return s == "TRUE" || s.at(0) == 'T' || s.at(0) == 'Y';
    }
    default:
        return v.toDouble() != 0;
    }
}

void TField::SetAsBoolean(bool value)
{
    SetValue(value ? 1 : 0);
}

TDateTime TField::AsDateTime() const
{
    return StoredDateTimeValue(Value());
}

void TField::SetAsDateTime(TDateTime value)
{
    // Just NaN becomes NULL. A NULL date read through AsDateTime() arrives as 0, and writing that
    // 0 back takes the other branch, so callers copying dates should test IsNull() first.
    if (std::isnan(value))
        SetValue(QVariant(QMetaType::fromType<QDateTime>()));
    else
        SetValue(DateTimeToQDateTime(value));
}

QDateTime TField::AsQDateTime() const
{
    return ParseStoredDateTime(Value());
}

QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    // Text is encoded as UTF-8, the reverse of how AsString() decodes bytes.
    return v.toString().toUtf8();
}

void TField::SetAsBytes(const QByteArray &value)
{
    // A null array and an empty one differ here: the first is written as NULL, the second as a
    // value of length zero.
    if (value.isNull())
        SetValue(QVariant(QMetaType::fromType<QByteArray>()));
    else
        SetValue(value);
}

namespace
{

// Digits at [from, from + count) as a number, or -1 when any is not a digit.
int DigitsAt(const QString &s, int from, int count)
{
    // The range is not checked, so callers must know that the text reaches from + count. Digits of
    // other scripts are refused as well, since just '0' to '9' are compared.
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd HH:mm:ss.zzz"; anything else gives an invalid value.
QDateTime ParseStoredFormQuickly(const QString &s)
{
    const int n = int(s.size());
    // The length is tested first, which makes the fixed positions in the rest of the function
    // valid indexes.
    if ((n != 10 && n != 19 && n != 23) || s.at(4) != u'-' || s.at(7) != u'-')
        return {};
    const QDate date(DigitsAt(s, 0, 4), DigitsAt(s, 5, 2), DigitsAt(s, 8, 2));
    if (!date.isValid())
        return {};
    if (n == 10)
        return QDateTime(date, QTime(0, 0));
    if (s.at(10) != u' ' || s.at(13) != u':' || s.at(16) != u':' || (n == 23 && s.at(19) != u'.'))
        return {};
    const QTime time(DigitsAt(s, 11, 2), DigitsAt(s, 14, 2), DigitsAt(s, 17, 2), n == 23 ? DigitsAt(s, 20, 3) : 0);
    // A non-digit in a time part arrives as -1, which QTime rejects along with values such as hour
    // 25.
    if (!time.isValid())
        return {};
    return QDateTime(date, time);
}

} // namespace

QDateTime ParseStoredDateTime(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    const QString s = value.toString().trimmed();
    // The stored form is read for every date of every listed row, so it is parsed by hand first.
    if (const QDateTime quick = ParseStoredFormQuickly(s); quick.isValid())
        return quick;
    // Reached by forms the quick parse leaves out: "2024-03-05 09:07" has 16 characters, not 10,
    // 19 or 23, and is taken by the fifth format.
    static const char *const kFormats[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                                           "yyyy-MM-ddTHH:mm:ss",     "yyyy-MM-dd HH:mm",    "yyyy-MM-dd"};
    for (const char *format : kFormats) {
        const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(format));
        if (dt.isValid())
            return dt;
    }
    return {};
}

TDateTime StoredDateTimeValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    // The slower way through QDateTime, used for typed dates and for text the steps below do not
    // accept. A value that is no date ends as 0, the same as NULL.
    const auto parsed = [&] {
        const QDateTime dt = ParseStoredDateTime(value);
        return dt.isValid() ? QDateTimeToDateTime(dt) : 0.0;
    };
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
        return parsed();
    // Lists read a date or two for every row. Going through a local QDateTime would cost a look-up of the time
    // zone each time, so the stored forms are taken apart here; a stored text names local time already.
    const QString s = value.toString().trimmed();
    const int n = int(s.size());
    const auto digits = [&](int from, int count, int &out) {
        // Keeps DigitsAt inside the text, so a cut-off form such as "2024-03-05 09:07:3" fails
        // here instead of reading past the end.
        if (from + count > n)
            return false;
        out = DigitsAt(s, from, count);
        return out >= 0;
    };
    // "yyyy-MM-dd", optionally followed by " HH:mm", ":ss" and ".z" to ".zzz" (or "T" for the blank).
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    TDateTime date = 0, time = 0;
    // The length test must stay first, because the operands after it index up to position 9.
    if (n < 10 || s[4] != u'-' || s[7] != u'-' || !digits(0, 4, y) || !digits(5, 2, mo) || !digits(8, 2, d) ||
        !TryEncodeDate(y, mo, d, date))
        return parsed();
    if (n == 10)
        return date;
    // Sixteen characters is the shortest form with a time. Lengths 11 to 15 leave ok false and go
    // to the fallback.
    bool ok = n >= 16 && (s[10] == u' ' || s[10] == u'T') && s[13] == u':' && digits(11, 2, h) && digits(14, 2, mi);
    if (ok && n > 16)
        ok = s[16] == u':' && digits(17, 2, sec);
    if (ok && n > 19) {
        // The 20 characters before the fraction include its point, so a text of 23 has three
        // places. A bare point gives 0 places and is refused.
        const int places = n - 20;
        ok = s[19] == u'.' && places >= 1 && places <= 3 && digits(20, places, ms);
        // Scales a short fraction to milliseconds: ".5" is read as 5, then becomes 50 and 500.
        for (int p = places; ok && p < 3; ++p)
            ms *= 10;
    }
    // The day number carries the date in its whole part and the time as a fraction of a day, so
    // noon adds 0.5.
    if (ok && TryEncodeTime(h, mi, sec, ms, time))
        return date + time;
    return parsed();
}

QString FormatStoredDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    // Stored text names no time zone, so a value in UTC is turned into local time first. The
    // result has the 23-character form that both readers take without trying the format list.
    return value.toLocalTime().toString("yyyy-MM-dd HH:mm:ss.zzz");
}
