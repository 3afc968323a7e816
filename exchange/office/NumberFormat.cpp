#include "exchange/office/NumberFormat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace sheetformat
{

int DateParts(int id, const QString &code)
{
    if (id >= 14 && id <= 17)
        return dpDate;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return dpTime;
    if (id == 22)
        return dpDate | dpTime;
    // Only the format's own letters count: not quoted or escaped text, nor colours and locales in brackets, of
    // the section for positive numbers.
    QString letters;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char(';'))
            break;
        if (c == QLatin1Char('"')) {
            const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
            i = end < 0 ? code.size() : end;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
            const QString inside = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            // Elapsed hours, minutes or seconds.
            if (!inside.isEmpty() && inside.count(inside[0]) == inside.size() &&
                QStringLiteral("hms").contains(inside[0]))
                letters += inside;
            i = end < 0 ? code.size() : end;
        } else {
            letters += c.toLower();
        }
    }
    int parts = dpNone;
    if (letters.contains(QLatin1Char('d')) || letters.contains(QLatin1Char('y')))
        parts |= dpDate;
    if (letters.contains(QLatin1Char('h')) || letters.contains(QLatin1Char('s')))
        parts |= dpTime;
    return parts;
}

QString DateText(double serial, int parts, bool from1904)
{
    qint64 seconds = qint64(std::llround(serial * 86400.0));
    const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    seconds -= days * 86400;
    const QDate date = (from1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30)).addDays(days);
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    if (parts == dpTime)
        return time.toString(QStringLiteral("HH:mm:ss"));
    if (parts == dpDate)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

QString BuiltInCode(int id)
{
    switch (id) {
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 5:
        return QStringLiteral("$#,##0_);($#,##0)");
    case 6:
        return QStringLiteral("$#,##0_);[Red]($#,##0)");
    case 7:
        return QStringLiteral("$#,##0.00_);($#,##0.00)");
    case 8:
        return QStringLiteral("$#,##0.00_);[Red]($#,##0.00)");
    case 9:
        return QStringLiteral("0%");
    case 10:
        return QStringLiteral("0.00%");
    case 11:
        return QStringLiteral("0.00E+00");
    case 37:
        return QStringLiteral("#,##0 ;(#,##0)");
    case 38:
        return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39:
        return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40:
        return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 41:
        return QStringLiteral("_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)");
    case 42:
        return QStringLiteral("_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)");
    case 43:
        return QStringLiteral("_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)");
    case 44:
        return QStringLiteral("_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)");
    case 48:
        return QStringLiteral("##0.0E+0");
    default:
        // General, the dates and times, fractions (shown as General here) and text.
        return QString();
    }
}

namespace
{

// Fifteen significant digits, as a spreadsheet's General shows a number: =1/3 reads 0.333333333333333, not the
// sixteen digits that would tell the binary value apart.
QString General(double value)
{
    return QString::number(value, 'g', 15);
}

// The sections of a code, split at the semicolons that stand outside quotes, escapes and brackets.
QStringList Sections(const QString &code)
{
    QStringList sections{QString()};
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"')) {
            const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? code.size() : end + 1;
            sections.last() += code.mid(i, stop - i);
            i = stop - 1;
        } else if ((c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) && i + 1 < code.size()) {
            sections.last() += code.mid(i, 2);
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
            const qsizetype stop = end < 0 ? code.size() : end + 1;
            sections.last() += code.mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char(';')) {
            sections << QString();
        } else {
            sections.last() += c;
        }
    }
    return sections;
}

// A condition in brackets at a section's start ("[<0]", "[>=100]"), which chooses the section.
bool Condition(const QString &section, double value, bool &holds)
{
    if (!section.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype end = section.indexOf(QLatin1Char(']'));
    const QString inside = section.mid(1, end - 1).trimmed();
    QString op;
    while (op.size() < 2 && op.size() < inside.size() && QStringLiteral("<>=").contains(inside[op.size()]))
        op += inside[op.size()];
    if (op.isEmpty())
        return false;
    bool ok = false;
    const double bound = inside.mid(op.size()).trimmed().toDouble(&ok);
    if (!ok)
        return false;
    holds = op == QLatin1String("<")    ? value < bound
            : op == QLatin1String("<=") ? value <= bound
            : op == QLatin1String(">")  ? value > bound
            : op == QLatin1String(">=") ? value >= bound
            : op == QLatin1String("<>") ? value != bound
                                        : value == bound;
    return true;
}

// One section laid out: the text before, between and after its number, and how the number is written.
struct TPattern {
    QString Before, After;
    int IntegerPlaces = 0;  // placeholders before the point
    int IntegerZeros = 0;   // of them "0": digits always written
    int Decimals = 0;       // placeholders after the point
    int DecimalZeros = 0;   // of them "0": written even when they are zeros
    bool Thousands = false; // "," between the integer placeholders
    int Scale = 0;          // "," after the last placeholder: thousands divided out
    int Percent = 0;
    bool Exponent = false;
    bool ExponentPlus = false;
    int ExponentDigits = 0;
    bool Placeholders = false;
    bool Fraction = false;
    bool Text = false;    // "@"
    qsizetype TextAt = 0; // where in Before the text goes, in a section of text
};

TPattern Parse(const QString &section)
{
    TPattern p;
    bool inNumber = false, afterPoint = false, inExponent = false, numberDone = false;
    QString *literal = &p.Before;
    const auto addLiteral = [&](const QString &text) {
        if (inNumber && !numberDone) {
            // Text after the number's first placeholder goes after it.
            numberDone = true;
            literal = &p.After;
        }
        *literal += text;
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?');
        if (placeholder && !numberDone) {
            inNumber = p.Placeholders = true;
            if (inExponent)
                ++p.ExponentDigits;
            else if (afterPoint) {
                ++p.Decimals;
                if (c == QLatin1Char('0'))
                    ++p.DecimalZeros;
            } else {
                ++p.IntegerPlaces;
                if (c == QLatin1Char('0'))
                    ++p.IntegerZeros;
                // Commas met so far stood between placeholders: thousands.
                if (p.Scale > 0)
                    p.Thousands = true, p.Scale = 0;
            }
            continue;
        }
        if (c == QLatin1Char('.') && inNumber && !numberDone && !afterPoint && !inExponent) {
            afterPoint = true;
            continue;
        }
        if (c == QLatin1Char('.') && !inNumber) {
            // ".00" starts the number at its point.
            inNumber = p.Placeholders = afterPoint = true;
            continue;
        }
        if (c == QLatin1Char(',') && inNumber && !numberDone && !inExponent) {
            ++p.Scale;
            continue;
        }
        if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && inNumber && !numberDone && i + 1 < section.size() &&
            (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-'))) {
            p.Exponent = inExponent = true;
            p.ExponentPlus = section[i + 1] == QLatin1Char('+');
            ++i;
            continue;
        }
        if (c == QLatin1Char('/') && inNumber && !numberDone) {
            p.Fraction = true;
            continue;
        }
        if (c == QLatin1Char('%')) {
            ++p.Percent;
            addLiteral(QStringLiteral("%"));
            continue;
        }
        if (c == QLatin1Char('@')) {
            if (!p.Text)
                p.TextAt = literal->size();
            p.Text = true;
            continue;
        }
        if (c == QLatin1Char('"')) {
            const qsizetype end = section.indexOf(QLatin1Char('"'), i + 1);
            addLiteral(section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1));
            i = end < 0 ? section.size() : end;
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < section.size()) {
            addLiteral(section.mid(++i, 1));
            continue;
        }
        if (c == QLatin1Char('_') && i + 1 < section.size()) {
            // Room as wide as the next character, which lines numbers up with the parentheses of negative ones:
            // nothing in a text.
            ++i;
            continue;
        }
        if (c == QLatin1Char('*') && i + 1 < section.size()) {
            // Repeated to fill the cell: nothing in a text.
            ++i;
            continue;
        }
        if (c == QLatin1Char('[')) {
            const qsizetype end = section.indexOf(QLatin1Char(']'), i + 1);
            const QString inside = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
            // A currency and its locale ("[$£-809]", "[$€-407]"): the symbol; colours, conditions and locales
            // alone show nothing.
            if (inside.startsWith(QLatin1Char('$')))
                addLiteral(inside.mid(1).section(QLatin1Char('-'), 0, 0));
            i = end < 0 ? section.size() : end;
            continue;
        }
        addLiteral(QString(c));
    }
    return p;
}

QString Grouped(const QString &digits)
{
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

// The number under a pattern, without its sign.
QString Number(double magnitude, const TPattern &p)
{
    if (p.Exponent) {
        // More integer places than zeros among them keep the exponent a multiple of the places (##0.0E+0).
        const int step = p.IntegerPlaces > p.IntegerZeros ? p.IntegerPlaces : 1;
        int exponent = 0;
        if (magnitude != 0) {
            exponent = int(std::floor(std::log10(magnitude)));
            exponent -= ((exponent % step) + step) % step;
        }
        QString mantissa = QString::number(magnitude / std::pow(10.0, exponent), 'f', p.Decimals);
        if (step == 1 && mantissa.toDouble() >= 10) {
            // Rounded up to ten.
            ++exponent;
            mantissa = QString::number(magnitude / std::pow(10.0, exponent), 'f', p.Decimals);
        }
        const QString digits =
            QString::number(std::abs(exponent)).rightJustified(std::max(1, p.ExponentDigits), QLatin1Char('0'));
        return mantissa + QLatin1Char('E') +
               (exponent < 0     ? QStringLiteral("-")
                : p.ExponentPlus ? QStringLiteral("+")
                                 : QString()) +
               digits;
    }
    const QString fixed = QString::number(magnitude, 'f', p.Decimals);
    QString integer = fixed.section(QLatin1Char('.'), 0, 0);
    QString decimals = p.Decimals > 0 ? fixed.section(QLatin1Char('.'), 1, 1) : QString();
    // "#" writes no leading zero, "0" writes as many digits as it has.
    if (integer == QLatin1String("0") && p.IntegerZeros == 0)
        integer.clear();
    integer = integer.rightJustified(p.IntegerZeros, QLatin1Char('0'));
    if (p.Thousands)
        integer = Grouped(integer);
    // Decimals beyond the "0" placeholders are written only where they are not trailing zeros.
    while (decimals.size() > p.DecimalZeros && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    return decimals.isEmpty() && p.DecimalZeros == 0 ? integer : integer + QLatin1Char('.') + decimals;
}

} // namespace

QString NumberText(double value, const QString &code)
{
    if (!std::isfinite(value))
        return General(value);
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return General(value);
    if (DateParts(0, trimmed) != dpNone)
        return DateText(value, DateParts(0, trimmed), false);
    const QStringList sections = Sections(trimmed);
    // The section that shows the number: by the conditions where the code has them, else positive (and zero
    // without a section of its own), negative, zero.
    QString section = sections[0];
    bool signShown = true;
    bool holds = false;
    if (Condition(sections[0], value, holds)) {
        if (holds)
            section = sections[0];
        else if (sections.size() > 1 && (!Condition(sections[1], value, holds) || holds))
            section = sections[1], signShown = false;
        else if (sections.size() > 2)
            section = sections[2];
    } else if (value < 0 && sections.size() > 1) {
        section = sections[1];
        signShown = false;
    } else if (value == 0 && sections.size() > 2) {
        section = sections[2];
    }
    const TPattern p = Parse(section);
    if (p.Fraction || (!p.Placeholders && p.Text))
        return General(value);
    const double magnitude = std::fabs(value) * std::pow(100.0, p.Percent) / std::pow(1000.0, p.Scale);
    if (!p.Placeholders)
        // A section of text alone ("-" for zero in the accounting formats).
        return p.Before + p.After;
    const QString number = Number(magnitude, p);
    // The minus of a negative number under a section of its own is the section's; under the first it comes first,
    // unless the number rounds to zero.
    const bool negative = value < 0 && signShown &&
                          std::any_of(number.begin(), number.end(), [](QChar c) { return c >= '1' && c <= '9'; });
    return (negative ? QStringLiteral("-") : QString()) + p.Before + number + p.After;
}

QString TextWithFormat(const QString &text, const QString &code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return text;
    // The fourth section shows text; with fewer, a section holding "@" (as "@" alone or "\"Name: \"@" does).
    const QStringList sections = Sections(trimmed);
    QString section;
    if (sections.size() >= 4)
        section = sections[3];
    else if (sections.size() == 1)
        section = sections[0];
    else
        return text;
    const TPattern p = Parse(section);
    if (!p.Text || p.Placeholders)
        return sections.size() >= 4 && !p.Placeholders ? p.Before + p.After : text;
    return p.Before.left(p.TextAt) + text + p.Before.mid(p.TextAt) + p.After;
}

} // namespace sheetformat
