/*
 * Turns numbers into text and text into numbers in the manner of the Delphi runtime, and trims,
 * compares, quotes and replaces strings. Number output takes one path: FloatToDecimal makes a
 * rounded record of decimal digits, the layout routines turn it into text, and FloatToStrF,
 * FormatFloat and Format are the ways in. Separators and currency style come from a
 * TFormatSettings handed down through the calls; an overload without one uses the fixed United
 * Kingdom settings. The Try functions report bad input with false, while StrToInt, StrToInt64 and
 * StrToFloat raise EConvertError.
 */
#include "util/SysUtils.h"

#include "util/Exceptions.h"

#include <QCollator>
#include <QLocale>
#include <QTextBoundaryFinder>
#include <algorithm>

#include <cmath>
#include <cstdio>
#include <limits>

// ---------------------------------------------------------------------------------------------------------------
// Format settings

namespace
{

QStringList EnglishNames(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *n : names)
        list << QString::fromLatin1(n);
    return list;
}

// Also the starting point for FormatSettingsFromLocale, which leaves the currency positions and
// decimals, the list separator and the two-digit year window as set here. The name lists must keep
// twelve months and seven days, Sunday first, because that function overwrites them by index.
TFormatSettings MakeFixedSettings()
{
    TFormatSettings s;
    s.CurrencyString = QStringLiteral("\u00a3");
    s.CurrencyFormat = 0;
    s.NegCurrFormat = 1;
    s.CurrencyDecimals = 2;
    s.ThousandSeparator = QLatin1Char(',');
    s.DecimalSeparator = QLatin1Char('.');
    s.DateSeparator = QLatin1Char('/');
    s.TimeSeparator = QLatin1Char(':');
    s.ListSeparator = QLatin1Char(',');
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    s.LongDateFormat = QStringLiteral("dd mmmm yyyy");
    s.ShortTimeFormat = QStringLiteral("hh:nn");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    s.TimeAMString = QStringLiteral("AM");
    s.TimePMString = QStringLiteral("PM");
    s.ShortMonthNames =
        EnglishNames({"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"});
    s.LongMonthNames = EnglishNames({"January", "February", "March", "April", "May", "June", "July", "August",
                                     "September", "October", "November", "December"});
    s.ShortDayNames = EnglishNames({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"});
    s.LongDayNames = EnglishNames({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
    s.TwoDigitYearCenturyWindow = 50;
    return s;
}

// Qt's date pattern letters to the FormatDateTime tokens: M is the month, m the minute, AP the am/pm marker.
QString QtPatternToDelphi(const QString &pattern)
{
    QString out;
    // Works through runs of one repeated letter, since the length of the run carries meaning.
    // dd/MM/yyyy becomes dd/mm/yyyy and h:mm AP becomes h:nn ampm; separators, blanks and letters
    // without a rule below are copied.
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        qsizetype n = 1;
        while (i + n < pattern.size() && pattern[i + n] == c)
            ++n;
        const QString run(pattern.mid(i, n));
        if (c == QLatin1Char('\'')) {
            // Qt quotes literals with '' and doubles a quote inside; our format keeps quoted text as it is.
            qsizetype j = i + 1;
            QString lit;
            while (j < pattern.size()) {
                if (pattern[j] == QLatin1Char('\'')) {
                    if (j + 1 < pattern.size() && pattern[j + 1] == QLatin1Char('\'')) {
                        lit += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                lit += pattern[j++];
            }
            // The literal changes from single to double quotes: d 'de' MMMM becomes d "de" mmmm.
            // Copied bare, its d would be read as the day.
            out += QLatin1Char('"') + lit + QLatin1Char('"');
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('M'))
            out += QString(n, QLatin1Char('m'));
        else if (c == QLatin1Char('m'))
            out += QString(qMin<qsizetype>(n, 2), QLatin1Char('n'));
        else if (c == QLatin1Char('H'))
            out += QString(qMin<qsizetype>(n, 2), QLatin1Char('h'));
        else if (c == QLatin1Char('a') || c == QLatin1Char('A'))
            out += QStringLiteral("ampm");
        else if (c == QLatin1Char('p') || c == QLatin1Char('P'))
            ; // the second letter of Qt's "AP"
        else if (c == QLatin1Char('y'))
            out += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        else if (c == QLatin1Char('t'))
            ; // time zone: FormatDateTime has none
        else
            out += run;
        i += n;
    }
    return out.trimmed();
}

// Takes the first character that is no letter, digit, single quote or blank: dd.MM.yyyy gives a
// full stop. A pattern without one gives the fallback.
QChar FirstSeparator(const QString &pattern, QChar fallback)
{
    for (QChar c : pattern)
        if (!c.isLetterOrNumber() && c != QLatin1Char('\'') && !c.isSpace())
            return c;
    return fallback;
}

} // namespace

const TFormatSettings &FixedFormatSettings()
{
    static const TFormatSettings settings = MakeFixedSettings();
    return settings;
}

// The overloads without a settings argument come through here, so the text they write and the
// input they accept stay the same whatever the system locale is.
const TFormatSettings &DefaultFormatSettings()
{
    return FixedFormatSettings();
}

TFormatSettings FormatSettingsFromLocale(const QLocale &locale)
{
    TFormatSettings s = MakeFixedSettings();
    // Only the first character of each separator is kept. A locale without a group separator gets
    // a null one, which GroupThousands and ApplySection read as no grouping.
    s.DecimalSeparator = locale.decimalPoint().isEmpty() ? QLatin1Char('.') : locale.decimalPoint()[0];
    s.ThousandSeparator = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator()[0];
    s.CurrencyString = locale.currencySymbol();
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    s.ShortDateFormat = QtPatternToDelphi(shortDate);
    s.LongDateFormat = QtPatternToDelphi(locale.dateFormat(QLocale::LongFormat));
    s.ShortTimeFormat = QtPatternToDelphi(locale.timeFormat(QLocale::ShortFormat));
    s.LongTimeFormat = QtPatternToDelphi(locale.timeFormat(QLocale::LongFormat));
    // The Qt pattern is searched, not the converted one: conversion puts literals in double
    // quotes, and FirstSeparator would take such a quote for the separator.
    s.DateSeparator = FirstSeparator(shortDate, QLatin1Char('/'));
    s.TimeSeparator = FirstSeparator(locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
    s.TimeAMString = locale.amText();
    s.TimePMString = locale.pmText();
    for (int m = 1; m <= 12; ++m) {
        s.ShortMonthNames[m - 1] = locale.monthName(m, QLocale::ShortFormat);
        s.LongMonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d; // Qt counts Monday = 1 ... Sunday = 7
        s.ShortDayNames[d] = locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames[d] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return s;
}

TFormatSettings LocalFormatSettings()
{
    return FormatSettingsFromLocale(QLocale::system());
}

// ---------------------------------------------------------------------------------------------------------------
// Decimal digits of a double, the way the Delphi runtime takes them: first to 18 significant digits, then rounded
// half away from zero at the place the caller asks for.

namespace
{

struct TFloatRec {
    enum Special { Finite, IsNaN, IsInf };
    Special special = Finite;
    bool negative = false;
    int exponent = 0;   // value = 0.d1d2d3... * 10^exponent
    std::string digits; // no trailing zeros; empty = zero
};

// precision: at most that many significant digits; decimals: at most that many after the point.
TFloatRec FloatToDecimal(double value, int precision, int decimals)
{
    TFloatRec rec;
    if (std::isnan(value)) {
        rec.special = TFloatRec::IsNaN;
        return rec;
    }
    rec.negative = std::signbit(value);
    if (std::isinf(value)) {
        rec.special = TFloatRec::IsInf;
        return rec;
    }
    if (value == 0) {
        rec.negative = false;
        return rec;
    }
    char buf[64];
    // Seventeen digits after the point and one before make 18. The second rounding works on this
    // text: 1.005 is stored slightly low and gives 1.00499999999999989, so two decimals make it
    // 1.00.
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));
    // buf = "d.ddddddddddddddddde[+-]xx"
    std::string digits;
    const char *p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    const int exp10 = std::atoi(p + 1);
    // The text has one digit before the point and the record has none, hence the one added:
    // 1.2345e+03 becomes 0.12345 with exponent 4.
    rec.exponent = exp10 + 1;
    precision = std::clamp(precision, 1, 18);
    // The number of digits that survive: 1234.5 with one decimal keeps 4 + 1 = 5. Callers that
    // want only the precision to limit the digits pass 9999 decimals.
    int keep = std::min<int>(precision, rec.exponent + decimals);
    // Below zero the first digit lies at least two places past the last one wanted, so it cannot
    // round up: 0.05 with no decimals has keep -1. A keep of exactly 0 goes on, since 0.5 must
    // still become 1.
    if (keep < 0) {
        rec.negative = false;
        rec.exponent = 0;
        return rec;
    }
    bool roundUp = keep < int(digits.size()) && digits[keep] >= '5';
    digits.resize(keep);
    if (roundUp) {
        int i = keep - 1;
        while (i >= 0 && digits[i] == '9') {
            digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++digits[i];
        } else {
            // Every kept digit was 9, or none was kept, so the carry makes a new leading 1 and
            // moves the point. 9.5 with no decimals keeps the 9, turns it into 0, then gives the
            // digit 1 with exponent 2, which is 10.
            digits.insert(digits.begin(), '1');
            digits.resize(keep > 0 ? keep : 1);
            ++rec.exponent;
        }
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty()) {
        // Rounded away entirely: zero, shown without a sign.
        rec.negative = false;
        rec.exponent = 0;
    }
    rec.digits = digits;
    return rec;
}

QString SpecialText(const TFloatRec &rec)
{
    if (rec.special == TFloatRec::IsNaN)
        return QStringLiteral("NAN");
    return rec.negative ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// A separator goes in front of each digit, except the first, that has a multiple of three digits
// from itself to the end: in 1234567 those are the 2 and the 5, giving 1,234,567. Expects plain
// digits without a sign.
QString GroupThousands(const QString &intPart, QChar separator)
{
    if (separator.isNull() || intPart.size() <= 3)
        return intPart;
    QString out;
    const qsizetype n = intPart.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += intPart[i];
    }
    return out;
}

QString ExponentText(int exponent, int minDigits, bool alwaysSign)
{
    QString digits = QString::number(std::abs(exponent));
    if (digits.size() < minDigits)
        digits = QString(minDigits - digits.size(), QLatin1Char('0')) + digits;
    QString sign;
    if (exponent < 0)
        sign = QStringLiteral("-");
    else if (alwaysSign)
        sign = QStringLiteral("+");
    return QLatin1Char('E') + sign + digits;
}

// Integer and fraction digit strings of a rounded record (fraction with exactly decimals digits).
void SplitFixed(const TFloatRec &rec, int decimals, QString &intPart, QString &fracPart)
{
    const QString d = QString::fromLatin1(rec.digits.c_str());
    // The digits can run out before the point: 12 with exponent 4 gives 1200. With an exponent of
    // 0 or less the integer part stays empty, and the caller decides whether a 0 is shown.
    if (rec.exponent > 0) {
        intPart = d.left(rec.exponent);
        if (intPart.size() < rec.exponent)
            intPart += QString(rec.exponent - intPart.size(), QLatin1Char('0'));
        fracPart = d.mid(rec.exponent);
    } else {
        intPart = QString();
        fracPart = QString(-rec.exponent, QLatin1Char('0')) + d;
    }
    if (fracPart.size() < decimals)
        fracPart += QString(decimals - fracPart.size(), QLatin1Char('0'));
    fracPart.truncate(decimals);
}

// Uses ordinary notation unless the number has more integer digits than the precision, or four or
// more zeros between the point and its first digit. With precision 15, 0.0001 stays as it is,
// 0.00001 becomes 1E-5, and a 1 with fifteen zeros, being 16 digits long, becomes 1E15. An
// expDigits of 0 writes a positive exponent bare; a larger one pads it and adds a plus.
QString FormatGeneral(double value, int precision, int expDigits, const TFormatSettings &settings)
{
    const TFloatRec rec = FloatToDecimal(value, precision, 9999);
    if (rec.special != TFloatRec::Finite)
        return SpecialText(rec);
    if (rec.digits.empty())
        return QStringLiteral("0");
    const QString d = QString::fromLatin1(rec.digits.c_str());
    QString out = rec.negative ? QStringLiteral("-") : QString();
    if (rec.exponent > precision || rec.exponent < -3) {
        out += d[0];
        if (d.size() > 1)
            out += settings.DecimalSeparator + d.mid(1);
        out += ExponentText(rec.exponent - 1, expDigits, expDigits > 0);
        return out;
    }
    QString intPart, fracPart;
    SplitFixed(rec, std::max<int>(0, int(d.size()) - rec.exponent), intPart, fracPart);
    out += intPart.isEmpty() ? QStringLiteral("0") : intPart;
    if (!fracPart.isEmpty())
        out += settings.DecimalSeparator + fracPart;
    return out;
}

QString FormatExponent(double value, int precision, int expDigits, const TFormatSettings &settings)
{
    precision = std::clamp(precision, 1, 18);
    const TFloatRec rec = FloatToDecimal(value, precision, 9999);
    if (rec.special != TFloatRec::Finite)
        return SpecialText(rec);
    QString d = QString::fromLatin1(rec.digits.c_str());
    const int exponent = d.isEmpty() ? 0 : rec.exponent - 1;
    // Zero has no digits at all, so this padding is also what makes d[0] below valid; the clamp
    // has made precision at least 1.
    if (d.size() < precision)
        d += QString(precision - d.size(), QLatin1Char('0'));
    QString out = rec.negative ? QStringLiteral("-") : QString();
    out += d[0];
    if (precision > 1)
        out += settings.DecimalSeparator + d.mid(1);
    return out + ExponentText(exponent, expDigits, true);
}

// Fixed, number and currency: the digits without any sign, or the general form when the value has more integer
// digits than the precision allows.
bool FixedDigits(double value, int precision, int decimals, bool thousands, const TFormatSettings &settings,
                 QString &text, bool &negative)
{
    decimals = std::clamp(decimals, 0, 18);
    // The first pass, at the full 18 digits, only measures the size and catches NaN and infinity.
    // FloatToStrF answers a false result with the general form: 12345.678 at precision 3 becomes
    // 1.23E4.
    const TFloatRec rec = FloatToDecimal(value, 18, decimals);
    negative = rec.negative;
    if (rec.special != TFloatRec::Finite || rec.exponent > std::clamp(precision, 1, 18))
        return false;
    // The second pass applies the precision as well, and zeros fill the places it leaves: 1234.56
    // with precision 5 and two decimals is rounded to 1234.6 and written 1234.60.
    const TFloatRec limited = FloatToDecimal(value, precision, decimals);
    // Taken from the rounded record, so -0.001 with two decimals gives 0.00 without a minus.
    negative = limited.negative;
    QString intPart, fracPart;
    SplitFixed(limited, decimals, intPart, fracPart);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    text = thousands ? GroupThousands(intPart, settings.ThousandSeparator) : intPart;
    if (decimals > 0)
        text += settings.DecimalSeparator + fracPart;
    return true;
}

// Places the symbol by the numeric codes of the settings; the digits come in grouped and unsigned.
// For 5 and the pound sign, CurrencyFormat 0 gives £5 and 2 gives £ 5; NegCurrFormat 0 gives (£5)
// and 1 gives -£5. Codes without a case of their own use the defaults.
QString ApplyCurrency(const QString &digits, bool negative, const TFormatSettings &s)
{
    const QString &c = s.CurrencyString;
    if (!negative) {
        switch (s.CurrencyFormat) {
        case 1:
            return digits + c;
        case 2:
            return c + QLatin1Char(' ') + digits;
        case 3:
            return digits + QLatin1Char(' ') + c;
        default:
            return c + digits;
        }
    }
    const QString d = digits;
    switch (s.NegCurrFormat) {
    case 0:
        return QLatin1Char('(') + c + d + QLatin1Char(')');
    case 2:
        return c + QLatin1Char('-') + d;
    case 3:
        return c + d + QLatin1Char('-');
    case 4:
        return QLatin1Char('(') + d + c + QLatin1Char(')');
    case 5:
        return QLatin1Char('-') + d + c;
    case 6:
        return d + QLatin1Char('-') + c;
    case 7:
        return d + c + QLatin1Char('-');
    case 8:
        return QLatin1Char('-') + d + QLatin1Char(' ') + c;
    case 9:
        return QLatin1Char('-') + c + QLatin1Char(' ') + d;
    case 10:
        return d + QLatin1Char(' ') + c + QLatin1Char('-');
    case 11:
        return c + QLatin1Char(' ') + d + QLatin1Char('-');
    case 12:
        return c + QStringLiteral(" -") + d;
    case 13:
        return d + QStringLiteral("- ") + c;
    case 14:
        return QStringLiteral("(") + c + QLatin1Char(' ') + d + QLatin1Char(')');
    case 15:
        return QLatin1Char('(') + d + QLatin1Char(' ') + c + QLatin1Char(')');
    default:
        return QLatin1Char('-') + c + d;
    }
}

} // namespace

// The meaning of digits depends on the format: decimals for fixed, number and currency, but the
// least number of exponent digits, 0 to 4, for general and exponent. Number and currency group
// thousands, fixed does not.
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings &settings)
{
    precision = std::clamp(precision, 1, 18);
    switch (format) {
    case ffGeneral:
        return FormatGeneral(value, precision, std::clamp(digits, 0, 4), settings);
    case ffExponent:
        return FormatExponent(value, precision, std::clamp(digits, 0, 4), settings);
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        QString text;
        bool negative = false;
        if (!FixedDigits(value, precision, digits, format != ffFixed, settings, text, negative))
            return FormatGeneral(value, precision, 0, settings);
        if (format == ffCurrency)
            return ApplyCurrency(text, negative, settings);
        return negative ? QLatin1Char('-') + text : text;
    }
    }
    return QString();
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    return FloatToStrF(value, format, precision, digits, DefaultFormatSettings());
}

// Fifteen digits hide the binary rounding error: 0.1 + 0.2 is shown as 0.3. In exchange, doubles
// that differ only past the fifteenth digit give the same text, and reading it back need not
// restore the value.
QString FloatToStr(double value, const TFormatSettings &settings)
{
    return FloatToStrF(value, ffGeneral, 15, 0, settings);
}

QString FloatToStr(double value)
{
    return FloatToStr(value, DefaultFormatSettings());
}

// ---------------------------------------------------------------------------------------------------------------
// FormatFloat

namespace
{

// The sections of a FormatFloat format, split at ';' outside quotes.
QStringList SplitSections(const QString &format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        // Quotes stay in the section, because ScanSection and ApplySection look for them again:
        // "a;b";0 splits into "a;b" and 0.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

// What the placeholders of one section ask for. #,##0.00 has intPlaces 4, minIntDigits 1,
// decPlaces 2, minDecDigits 2 and thousands set. ApplySection walks the section again and must
// treat quotes, point and exponent as ScanSection did, or digits land in the wrong slots.
struct TSectionLayout {
    int intPlaces = 0;    // digit placeholders before the point
    int minIntDigits = 0; // from the first '0' before the point
    int decPlaces = 0;    // placeholders after the point
    int minDecDigits = 0; // up to the last '0' after the point
    bool thousands = false;
    bool scientific = false;
    bool hasPoint = false;
    int expDigits = 0;
    bool expPlus = false; // "E+" shows the sign of a positive exponent, "E-" only a minus
};

TSectionLayout ScanSection(const QString &section)
{
    TSectionLayout l;
    QChar quote;
    int firstZero = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (l.scientific) {
            continue;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (l.hasPoint) {
                ++l.decPlaces;
                if (c == QLatin1Char('0'))
                    l.minDecDigits = l.decPlaces;
            } else {
                // The first 0 fixes the least width: every place from it to the point must show a
                // digit, even a later #. In #0## it is the second of four places, so minIntDigits
                // is 4 - 1 = 3.
                if (c == QLatin1Char('0') && firstZero < 0)
                    firstZero = l.intPlaces;
                ++l.intPlaces;
            }
        } else if (c == QLatin1Char('.')) {
            l.hasPoint = true;
        } else if (c == QLatin1Char(',')) {
            l.thousands = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < section.size() &&
                   (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-'))) {
            l.scientific = true;
            l.expPlus = section[i + 1] == QLatin1Char('+');
            qsizetype j = i + 2;
            while (j < section.size() && section[j] == QLatin1Char('0') && l.expDigits < 4) {
                ++l.expDigits;
                ++j;
            }
        }
    }
    l.minIntDigits = firstZero < 0 ? 0 : l.intPlaces - firstZero;
    return l;
}

// Lays the digits over the section's placeholders, keeping every literal where it stands.
QString ApplySection(const QString &section, const TSectionLayout &l, const QString &intDigits,
                     const QString &decDigits, const QString &exponentText, const TFormatSettings &settings)
{
    QString intPart = intDigits;
    if (intPart.size() < l.minIntDigits)
        intPart = QString(l.minIntDigits - intPart.size(), QLatin1Char('0')) + intPart;
    QString decPart = decDigits;
    // Optional decimals go from the end: 1.50 under 0.0# becomes 1.5, and 1.00 under 0.## loses
    // both.
    while (decPart.size() > l.minDecDigits && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);

    QString out;
    QChar quote;
    bool afterPoint = false;
    bool pointDone = false;
    int intIndex = 0; // placeholders before the point seen so far
    int decIndex = 0;
    // Copies a stretch of integer digits and puts a separator after each one that has a multiple
    // of three still behind it. The count is made in the number and not in the section, so the
    // position of the comma in the format does not matter.
    auto emitInt = [&](int from, int to) {
        for (int k = from; k < to; ++k) {
            out += intPart[k];
            const int remaining = int(intPart.size()) - k - 1;
            if (l.thousands && remaining > 0 && remaining % 3 == 0 && !settings.ThousandSeparator.isNull())
                out += settings.ThousandSeparator;
        }
    };
    bool exponentDone = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (l.scientific && !exponentDone && (c == QLatin1Char('E') || c == QLatin1Char('e')) &&
            i + 1 < section.size() && (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-'))) {
            // The section's own E or e is written, which is why exponentText comes without the
            // letter. The sign and the zeros after it are stepped over, and unquoted characters
            // behind them count as literals.
            out += c + exponentText;
            i += 1;
            while (i + 1 < section.size() && section[i + 1] == QLatin1Char('0'))
                ++i;
            exponentDone = true;
            continue;
        }
        if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && !exponentDone) {
            if (!afterPoint) {
                // The first placeholder takes every digit the placeholders cannot hold.
                const int slot = intIndex++;
                // How far the number's digits outnumber the places before the point. 1234567 under
                // 0.00 has offset 6, so slot 0 writes all seven. 5 under #,##0 has offset -3, so
                // only the last of the four slots, 3 - 3 = 0, writes a digit.
                const int offset = int(intPart.size()) - l.intPlaces;
                if (slot == 0)
                    emitInt(0, std::max(0, offset + 1));
                else if (slot + offset >= 0)
                    emitInt(slot + offset, slot + offset + 1);
            } else {
                const int slot = decIndex++;
                if (slot < decPart.size()) {
                    // The separator waits for the first decimal digit, so 3 under 0.## is shown
                    // without a bare point.
                    if (!pointDone) {
                        out += settings.DecimalSeparator;
                        pointDone = true;
                    }
                    out += decPart[slot];
                }
            }
            continue;
        }
        if (c == QLatin1Char('.') && !exponentDone) {
            if (!afterPoint) {
                afterPoint = true;
                // Without a place before the point, as in .00, the integer digits go here: 12.5
                // gives 12.50. They would otherwise be lost.
                if (intIndex == 0)
                    emitInt(0, int(intPart.size()));
                continue;
            }
            continue;
        }
        if (c == QLatin1Char(',') && !exponentDone)
            continue;
        out += c;
    }
    return out;
}

QString FormatFloatSection(const QString &section, double absValue, bool negative, const TFormatSettings &settings)
{
    const TSectionLayout l = ScanSection(section);
    QString intDigits, decDigits, exponentText;
    if (l.scientific) {
        // All places take part in the rounding. 1234.5 under 0.00E+00 has three: the digits are
        // 123 with exponent 4, one goes before the point, so the exponent shown is 4 - 1 = 3 and
        // the text 1.23E+03.
        const int places = std::max(1, l.intPlaces + l.decPlaces);
        const TFloatRec rec = FloatToDecimal(absValue, std::min(places, 18), 9999);
        QString d = QString::fromLatin1(rec.digits.c_str());
        const int intCount = std::max(l.intPlaces, 0);
        const int exponent = d.isEmpty() ? 0 : rec.exponent - intCount;
        if (d.size() < intCount + l.decPlaces)
            d += QString(intCount + l.decPlaces - d.size(), QLatin1Char('0'));
        intDigits = d.left(intCount);
        // Happens only for zero, whose digits are all padding; minIntDigits then decides whether a
        // 0 is shown.
        while (intDigits.startsWith(QLatin1Char('0')))
            intDigits.remove(0, 1);
        decDigits = d.mid(intCount, l.decPlaces);
        exponentText = ExponentText(exponent, l.expDigits, l.expPlus).mid(1);
    } else {
        const TFloatRec rec = FloatToDecimal(absValue, 18, l.decPlaces);
        SplitFixed(rec, l.decPlaces, intDigits, decDigits);
    }
    QString text = ApplySection(section, l, intDigits, decDigits, exponentText, settings);
    return negative ? QLatin1Char('-') + text : text;
}

} // namespace

// Chooses among up to three sections, for positive, negative and zero values, and has
// FormatFloatSection lay the number out. NaN, infinity and a chosen section that is empty fall
// back to general text with 15 digits.
QString FormatFloat(const QString &format, double value, const TFormatSettings &settings)
{
    if (std::isnan(value) || std::isinf(value))
        return FloatToStr(value, settings);
    const QStringList sections = SplitSections(format);
    auto section = [&](int i) { return i < sections.size() ? sections[i] : QString(); };

    const bool negative = value < 0;
    QString chosen = section(0);
    bool useMinus = negative;
    // A negative section brings its own sign, so the minus is dropped: -5 under 0;(0) gives (5).
    // Without one, the first section gets a minus in front.
    if (negative && !section(1).isEmpty()) {
        chosen = section(1);
        useMinus = false;
    }
    if (value == 0 && !section(2).isEmpty())
        chosen = section(2);
    if (chosen.isEmpty())
        return FloatToStrF(value, ffGeneral, 15, 0, settings);

    const TSectionLayout l = ScanSection(chosen);
    if (!l.scientific) {
        // A trial rounding with the decimals of the chosen section. It finds numbers with more
        // than 18 integer digits, which go to the general form, and values that vanish: -0.001
        // under 0.00 gives 0.00.
        const TFloatRec rec = FloatToDecimal(std::fabs(value), 18, l.decPlaces);
        if (rec.exponent > 18)
            return FloatToStrF(value, ffGeneral, 15, 0, settings);
        if (rec.digits.empty() && value != 0) {
            // Rounds to zero: shown by the zero section when there is one, and never with a minus sign.
            if (!section(2).isEmpty())
                return FormatFloatSection(section(2), 0, false, settings);
            return FormatFloatSection(chosen, 0, false, settings);
        }
    }
    return FormatFloatSection(chosen, std::fabs(value), useMinus, settings);
}

QString FormatFloat(const QString &format, double value)
{
    return FormatFloat(format, value, DefaultFormatSettings());
}

// ---------------------------------------------------------------------------------------------------------------
// Format

namespace
{

[[noreturn]] void FormatError(const QString &format)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

QString PadZeros(const QString &digits, int precision)
{
    if (precision > digits.size())
        return QString(precision - digits.size(), QLatin1Char('0')) + digits;
    return digits;
}

// One pass over the format: plain text is copied, %% gives one percent sign, and any other %
// starts a specifier that takes one argument, plus one for each *. The two helpers below move i
// and argIndex for the loop, so the order of their calls is the order in which arguments are used
// up. Arguments left over are ignored; a missing one or one of the wrong type raises
// EConvertError.
QString FormatImpl(const QString &format, const TVarRec *args, int count, const TFormatSettings &settings)
{
    QString out;
    int argIndex = 0;
    const qsizetype n = format.size();
    qsizetype i = 0;
    auto nextArg = [&]() -> const TVarRec & {
        if (argIndex >= count)
            FormatError(format);
        return args[argIndex++];
    };
    // A number, or '*' taking an integer argument; -1 when neither is there.
    auto readNumber = [&]() -> int {
        if (i < n && format[i] == QLatin1Char('*')) {
            ++i;
            const TVarRec &a = nextArg();
            if (a.VType() != TVarRec::vtInteger)
                FormatError(format);
            return int(a.AsInt64());
        }
        if (i >= n || !format[i].isDigit())
            return -1;
        qint64 v = 0;
        while (i < n && format[i] >= QLatin1Char('0') && format[i] <= QLatin1Char('9')) {
            v = v * 10 + (format[i].unicode() - '0');
            if (v > 100000000)
                FormatError(format);
            ++i;
        }
        return int(v);
    };

    while (i < n) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i >= n)
            FormatError(format);
        if (format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // [index ":"] ["-"] [width] ["." prec] type
        int first = readNumber();
        // The first number may be an argument index or the width, and only the colon tells which.
        // %1:s jumps to the second argument, and a later %s goes on with the third, because
        // argIndex itself is moved.
        if (i < n && format[i] == QLatin1Char(':')) {
            if (first < 0)
                first = 0;
            argIndex = first;
            ++i;
            first = -1;
        }
        bool left = false;
        if (first < 0 && i < n && format[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = first >= 0 ? first : readNumber();
        int prec = -1;
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            prec = readNumber();
            // A point without a number means precision 0, which differs from no point at all: %.f
            // shows no decimals, %f shows two.
            if (prec < 0)
                prec = 0;
        }
        if (i >= n)
            FormatError(format);
        const QChar type = format[i].toUpper();
        ++i;
        // Taken only after width and precision, so a * uses its argument before the value: %*d
        // with 5 and 42 gives 42 behind three blanks.
        const TVarRec &a = nextArg();
        QString text;
        const bool isInt = a.VType() == TVarRec::vtInteger || a.VType() == TVarRec::vtInt64;
        switch (type.unicode()) {
        case 'D': {
            if (!isInt)
                FormatError(format);
            const qint64 v = a.AsInt64();
            // Negated as unsigned, because the smallest qint64 has no positive counterpart. The
            // minus is added after the zeros, so %.5d of -42 is -00042.
            const quint64 mag = v < 0 ? quint64(0) - quint64(v) : quint64(v);
            text = PadZeros(QString::number(mag), prec);
            if (v < 0)
                text.prepend(QLatin1Char('-'));
            break;
        }
        case 'U': {
            if (!isInt)
                FormatError(format);
            // A 32-bit argument is first cut to 32 bits, so -1 prints as 4294967295 and not as the
            // 20-digit value of its 64-bit form.
            const quint64 v =
                a.VType() == TVarRec::vtInteger ? quint64(quint32(qint32(a.AsInt64()))) : quint64(a.AsInt64());
            text = PadZeros(QString::number(v), prec);
            break;
        }
        case 'X': {
            if (!isInt)
                FormatError(format);
            const quint64 v =
                a.VType() == TVarRec::vtInteger ? quint64(quint32(qint32(a.AsInt64()))) : quint64(a.AsInt64());
            text = PadZeros(QString::number(v, 16).toUpper(), prec);
            break;
        }
        case 'E':
        case 'F':
        case 'G':
        case 'N':
        case 'M': {
            if (a.VType() != TVarRec::vtExtended)
                FormatError(format);
            const double v = a.AsFloat();
            switch (type.unicode()) {
            case 'E':
                text = FloatToStrF(v, ffExponent, prec < 0 ? 15 : std::min(prec, 18), 3, settings);
                break;
            case 'F':
                text = FloatToStrF(v, ffFixed, 18, prec < 0 ? 2 : std::min(prec, 18), settings);
                break;
            case 'G':
                text = FloatToStrF(v, ffGeneral, prec < 0 ? 15 : std::clamp(prec, 1, 18), 3, settings);
                break;
            case 'N':
                text = FloatToStrF(v, ffNumber, 18, prec < 0 ? 2 : std::min(prec, 18), settings);
                break;
            default:
                text =
                    FloatToStrF(v, ffCurrency, 18, prec < 0 ? settings.CurrencyDecimals : std::min(prec, 18), settings);
                break;
            }
            break;
        }
        case 'P': {
            if (a.VType() != TVarRec::vtPointer)
                FormatError(format);
            text = QString::number(quintptr(a.AsPointer()), 16)
                       .toUpper()
                       .rightJustified(int(sizeof(void *) * 2), QLatin1Char('0'));
            break;
        }
        case 'S': {
            if (a.VType() != TVarRec::vtString && a.VType() != TVarRec::vtChar)
                FormatError(format);
            text = a.AsString();
            // For text the precision is a maximum length: %.3s of abcdef gives abc.
            if (prec >= 0 && prec < text.size())
                text.truncate(prec);
            break;
        }
        default:
            FormatError(format);
        }
        if (width > text.size())
            text = left ? text.leftJustified(width, QLatin1Char(' ')) : text.rightJustified(width, QLatin1Char(' '));
        out += text;
    }
    return out;
}

} // namespace

QString Format(const QString &format, std::initializer_list<TVarRec> args)
{
    return FormatImpl(format, args.begin(), int(args.size()), DefaultFormatSettings());
}

QString Format(const QString &format, std::initializer_list<TVarRec> args, const TFormatSettings &settings)
{
    return FormatImpl(format, args.begin(), int(args.size()), settings);
}

QString Format(const QString &format, const QList<TVarRec> &args)
{
    return FormatImpl(format, args.constData(), int(args.size()), DefaultFormatSettings());
}

QString Format(const QString &format, const QList<TVarRec> &args, const TFormatSettings &settings)
{
    return FormatImpl(format, args.constData(), int(args.size()), settings);
}

// ---------------------------------------------------------------------------------------------------------------
// Text to numbers

bool TryStrToFloat(const QString &s, double &value, const TFormatSettings &settings)
{
    // Checks the shape by hand and rebuilds the number with a full stop, so that the C locale can
    // convert it whatever separator the settings name: with a comma as DecimalSeparator, 1,5
    // becomes 1.5. Thousand separators and anything else left over fail, and value is written only
    // on success.
    const QString t = Trim(s);
    QString plain;
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        plain += t[i++];
    int mantissaDigits = 0;
    while (i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) {
        plain += t[i++];
        ++mantissaDigits;
    }
    if (i < n && t[i] == settings.DecimalSeparator) {
        plain += QLatin1Char('.');
        ++i;
        while (i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) {
            plain += t[i++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (t[i] == QLatin1Char('E') || t[i] == QLatin1Char('e'))) {
        plain += QLatin1Char('e');
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            plain += t[i++];
        int expDigits = 0;
        while (i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) {
            plain += t[i++];
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(plain, &ok);
    // A number too large for a double, such as 1E999, counts as invalid.
    if (!ok || std::isinf(v))
        return false;
    value = v;
    return true;
}

bool TryStrToFloat(const QString &s, double &value)
{
    return TryStrToFloat(s, value, DefaultFormatSettings());
}

double StrToFloat(const QString &s, const TFormatSettings &settings)
{
    double v = 0;
    if (!TryStrToFloat(s, v, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return v;
}

double StrToFloat(const QString &s)
{
    return StrToFloat(s, DefaultFormatSettings());
}

double StrToFloatDef(const QString &s, double defaultValue, const TFormatSettings &settings)
{
    double v = 0;
    return TryStrToFloat(s, v, settings) ? v : defaultValue;
}

double StrToFloatDef(const QString &s, double defaultValue)
{
    return StrToFloatDef(s, defaultValue, DefaultFormatSettings());
}

namespace
{

// Delphi's Val for integers: leading blanks, a sign, decimal or $/0x hexadecimal; nothing may follow.
// Hexadecimal takes up to the type's bit width and wraps, as Val does.
bool ParseInteger(const QString &s, std::int64_t &value, std::int64_t minValue, std::int64_t maxValue, int hexBits)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < n && s[i] == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == QLatin1Char('0') &&
               (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    if (i >= n)
        return false;
    quint64 mag = 0;
    if (hex) {
        int digits = 0;
        for (; i < n; ++i) {
            const int d = QChar(s[i]).isDigit() ? s[i].unicode() - '0'
                          : (s[i].toUpper() >= QLatin1Char('A') && s[i].toUpper() <= QLatin1Char('F'))
                              ? s[i].toUpper().unicode() - 'A' + 10
                              : -1;
            if (d < 0 || s[i].unicode() > 127)
                return false;
            mag = (mag << 4) | quint64(d);
            // Counting starts at the first digit that is not 0, so $00000000FF fits 32 bits, while
            // a ninth significant digit fails.
            if (mag != 0 && ++digits > hexBits / 4)
                return false;
        }
        std::int64_t v;
        // Read as the signed type of the same width: $FFFFFFFF is -1 in 32 bits but 4294967295 in
        // 64.
        if (hexBits == 32)
            v = qint32(quint32(mag));
        else
            v = std::int64_t(mag);
        value = negative ? -v : v;
        return true;
    }
    // The largest magnitude allowed, one more on the negative side: 2147483648 against 2147483647
    // for int. The subtraction is unsigned because the smallest 64-bit value cannot be negated as
    // signed.
    const quint64 limit = negative ? quint64(0) - quint64(minValue) : quint64(maxValue);
    for (; i < n; ++i) {
        if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9'))
            return false;
        const unsigned d = s[i].unicode() - '0';
        // Tests before multiplying, so mag cannot overflow. For int, 214748364 followed by 8
        // compares with (2147483647 - 8) / 10 = 214748363 and fails; followed by 7 it compares
        // with 214748364 and passes.
        if (mag > (limit - d) / 10)
            return false;
        mag = mag * 10 + d;
    }
    value = negative ? std::int64_t(quint64(0) - mag) : std::int64_t(mag);
    return true;
}

} // namespace

bool TryStrToInt(const QString &s, int &value)
{
    std::int64_t v = 0;
    if (!ParseInteger(s, v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 32))
        return false;
    value = int(v);
    return true;
}

int StrToInt(const QString &s)
{
    int v = 0;
    if (!TryStrToInt(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

int StrToIntDef(const QString &s, int defaultValue)
{
    int v = 0;
    return TryStrToInt(s, v) ? v : defaultValue;
}

bool TryStrToInt64(const QString &s, std::int64_t &value)
{
    return ParseInteger(s, value, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                        64);
}

std::int64_t StrToInt64(const QString &s)
{
    std::int64_t v = 0;
    if (!TryStrToInt64(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

QString IntToStr(std::int64_t value)
{
    return QString::number(value);
}

// The digits argument is the least width, never a limit. Going through quint32 keeps a negative
// int at eight digits: -1 gives FFFFFFFF. The two overloads below go through quint64 and give
// sixteen.
QString IntToHex(int value, int digits)
{
    return QString::number(quint32(value), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString IntToHex(long value, int digits)
{
    return QString::number(quint64(value), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString IntToHex(long long value, int digits)
{
    return QString::number(quint64(value), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------------------------------------------
// Strings

QString TrimLeft(const QString &s)
{
    // Everything up to U+0020 goes, so tabs, line ends and NUL are removed as well as blanks; a
    // no-break space, U+00A0, stays.
    qsizetype i = 0;
    while (i < s.size() && s[i].unicode() <= ' ')
        ++i;
    return s.mid(i);
}

QString TrimRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].unicode() <= ' ')
        --n;
    return s.left(n);
}

// Cuts to at most length UTF-16 units without splitting what a reader sees as one character. An e
// followed by a combining accent, cut at 1, gives an empty text, because the boundary before
// position 1 is 0.
QString LeftWhole(const QString &s, qsizetype length)
{
    if (length <= 0)
        return {};
    if (s.size() <= length)
        return s;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, s);
    characters.setPosition(int(length));
    if (!characters.isAtBoundary())
        characters.toPreviousBoundary();
    return s.left(std::max<qsizetype>(characters.position(), 0));
}

QString Trim(const QString &s)
{
    return TrimLeft(TrimRight(s));
}

namespace
{
// Changes only a to z and never the length of a text. CompareText, SameText and UpperCase rest on
// it, so to them an accented letter and its capital are different.
char16_t AsciiUpper(char16_t c)
{
    return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
}
} // namespace

// Only the sign of the result has meaning, as it is a difference of codes or lengths. Folding to
// upper case puts the underscore, code 95, after the letters. Where one text begins the other, the
// shorter comes first.
int CompareText(const QString &s1, const QString &s2)
{
    const qsizetype n = std::min(s1.size(), s2.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = int(AsciiUpper(s1[i].unicode())) - int(AsciiUpper(s2[i].unicode()));
        if (d != 0)
            return d;
    }
    return int(s1.size() - s2.size());
}

bool SameText(const QString &s1, const QString &s2)
{
    return s1.size() == s2.size() && CompareText(s1, s2) == 0;
}

int CompareStr(const QString &s1, const QString &s2)
{
    return s1.compare(s2, Qt::CaseSensitive);
}

QString UpperCase(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        c = QChar(AsciiUpper(c.unicode()));
    return r;
}

namespace
{
// Fixed to British English so that the order does not follow the system locale. The reference
// belongs to the calling thread and must not be handed to another.
QCollator &Collator(bool caseSensitive)
{
    // One per thread: a collator is not safe to share between threads.
    thread_local QCollator sensitive = [] {
        QCollator c(QLocale(QLocale::English, QLocale::UnitedKingdom));
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    thread_local QCollator insensitive = [] {
        QCollator c(QLocale(QLocale::English, QLocale::UnitedKingdom));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return caseSensitive ? sensitive : insensitive;
}
int Sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}
} // namespace

int AnsiCompareText(const QString &s1, const QString &s2)
{
    return Sign(Collator(false).compare(s1, s2));
}

int AnsiCompareStr(const QString &s1, const QString &s2)
{
    const int r = Sign(Collator(true).compare(s1, s2));
    // The collation calls some different strings equal; a case-sensitive comparison must not.
    return r != 0 ? r : Sign(s1.compare(s2, Qt::CaseSensitive));
}

// Compares case-folded text and does not ask the collator, so it can say no where AnsiCompareText
// gives 0.
bool AnsiSameText(const QString &s1, const QString &s2)
{
    return s1.compare(s2, Qt::CaseInsensitive) == 0;
}

// Full Unicode upper case, unlike UpperCase: é becomes É, and the length can change, as ß becomes
// SS.
QString AnsiUpperCase(const QString &s)
{
    return s.toUpper();
}

// Inner quotes are doubled before the outer ones go on: it's becomes 'it''s'. AnsiDequotedStr
// undoes it.
QString AnsiQuotedStr(const QString &s, QChar quote)
{
    QString r = s;
    r.replace(quote, QString(2, quote));
    return quote + r + quote;
}

QString QuotedStr(const QString &s)
{
    return AnsiQuotedStr(s, QLatin1Char('\''));
}

QString AnsiDequotedStr(const QString &s, QChar quote)
{
    if (s.isEmpty())
        return s;
    QString result;
    qsizetype i = 0;
    bool atEnd = true;
    // Reads up to the closing quote, turning doubled quotes into one. Text behind the closing
    // quote is dropped: 'abc'def gives abc. atEnd tells whether the quoted part reached the end of
    // the text.
    if (s[0] == quote) {
        i = 1;
        while (i < s.size()) {
            if (s[i] == quote) {
                if (i + 1 < s.size() && s[i + 1] == quote) {
                    result += quote;
                    i += 2;
                    continue;
                }
                ++i; // past the closing quote
                break;
            }
            result += s[i++];
        }
        atEnd = i >= s.size();
    }
    // Not quoted, or the quote never closed: the text stays as it was.
    if ((result.isEmpty() || atEnd) && (s[0] != quote || s[s.size() - 1] != quote || s.size() == 1))
        return s;
    return result;
}

QString StringReplace(const QString &s, const QString &oldPattern, const QString &newPattern, TReplaceFlags flags)
{
    // For an empty pattern QString::replace would insert the new text around every character.
    if (oldPattern.isEmpty())
        return s;
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (flags & rfReplaceAll) {
        QString r = s;
        return r.replace(oldPattern, newPattern, cs);
    }
    const qsizetype at = s.indexOf(oldPattern, 0, cs);
    if (at < 0)
        return s;
    return s.left(at) + newPattern + s.mid(at + oldPattern.size());
}

// ---------------------------------------------------------------------------------------------------------------
// Numbers

namespace
{
// The constant is 2 to the power 63, the first double too large for a 64-bit integer; converting
// such a value is undefined. The test is on the magnitude, so -2 to the power 63 is refused as
// well.
void CheckRange(double value)
{
    if (std::isnan(value) || std::isinf(value) || std::fabs(value) >= 9.2233720368547758e18)
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
}
} // namespace

// Rounds halves to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives
// 4. This differs from FloatToDecimal, where 2.5 with no decimals becomes 3.
std::int64_t DelphiRound(double value)
{
    CheckRange(value);
    return std::int64_t(std::nearbyint(value));
}

std::int64_t Trunc(double value)
{
    CheckRange(value);
    return std::int64_t(std::trunc(value));
}

// Keeps the sign: -2.75 gives -0.75. There is no range check; an infinity gives NaN, as infinity
// minus infinity does.
double Frac(double value)
{
    return value - std::trunc(value);
}

bool IsNan(double value)
{
    return std::isnan(value);
}

double NaN()
{
    return std::numeric_limits<double>::quiet_NaN();
}
