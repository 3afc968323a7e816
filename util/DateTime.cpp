#include "util/DateTime.h"

#include "util/Exceptions.h"

#include <QMutex>

#include <cstring>
#include <ctime>

#include <cmath>

namespace
{

constexpr int kCumulativeDays[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// Julian day of 0001-01-01, day 1 of the Delphi time stamp count.
constexpr qint64 kJulianOfDayOne = 1721426;

struct TTimeStamp {
    qint64 date = 0; // days since 0000-12-31 (1 = 0001-01-01)
    int time = 0;    // milliseconds since midnight
};

// The runtime first rounds to the millisecond, so 0.99999999999 is the next midnight; the time of a negative
// value is taken from its absolute fraction.
TTimeStamp ToTimeStamp(TDateTime value)
{
    const double ms = std::nearbyint(value * MSecsPerDay);
    const qint64 total = qint64(ms);
    TTimeStamp ts;
    ts.date = DateDelta + total / MSecsPerDay;
    ts.time = int(std::llabs(total) % MSecsPerDay);
    return ts;
}

TDateTime Compose(TDateTime date, TDateTime time)
{
    return date < 0 ? date - time : date + time;
}

QMutex gNowMutex;
std::optional<TDateTime> gNowOverride;

} // namespace

bool IsNullDate(TDateTime value)
{
    return value == 0;
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0));
}

int DaysInMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return 0;
    const int leap = IsLeapYear(year) ? 1 : 0;
    return kCumulativeDays[leap][month] - kCumulativeDays[leap][month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime &value)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    const qint64 y = year - 1;
    const qint64 days =
        y * 365 + y / 4 - y / 100 + y / 400 + kCumulativeDays[IsLeapYear(year) ? 1 : 0][month - 1] + day - DateDelta;
    value = double(days);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime v = 0;
    if (!TryEncodeDate(year, month, day, v))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return v;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &value)
{
    if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 || msec >= 1000)
        return false;
    value = double(hour * 3600000 + min * 60000 + sec * 1000 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime v = 0;
    if (!TryEncodeTime(hour, min, sec, msec, v))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return v;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    return Compose(EncodeDate(year, month, day), EncodeTime(hour, min, sec, msec));
}

void DecodeDate(TDateTime value, int &year, int &month, int &day)
{
    const TTimeStamp ts = ToTimeStamp(value);
    if (ts.date <= 0) {
        year = month = day = 0;
        return;
    }
    const QDate d = QDate::fromJulianDay(kJulianOfDayOne + ts.date - 1);
    year = d.year();
    month = d.month();
    day = d.day();
}

void DecodeTime(TDateTime value, int &hour, int &min, int &sec, int &msec)
{
    const int t = ToTimeStamp(value).time;
    hour = t / 3600000;
    min = t / 60000 % 60;
    sec = t / 1000 % 60;
    msec = t % 1000;
}

void DecodeDateTime(TDateTime value, int &year, int &month, int &day, int &hour, int &min, int &sec, int &msec)
{
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, min, sec, msec);
}

int DayOfWeek(TDateTime value)
{
    const qint64 d = ToTimeStamp(value).date;
    return int(((d % 7) + 7) % 7) + 1;
}

TDateTime DateOf(TDateTime value)
{
    return std::trunc(value);
}

TDateTime TimeOf(TDateTime value)
{
    return std::fabs(value - std::trunc(value));
}

TDateTime Now()
{
    {
        QMutexLocker lock(&gNowMutex);
        if (gNowOverride)
            return *gNowOverride;
    }
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    return DateOf(Now());
}

TDateTime Time()
{
    return TimeOf(Now());
}

void SetNowOverride(std::optional<TDateTime> value)
{
    QMutexLocker lock(&gNowMutex);
    gNowOverride = value;
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    int y, m, d, h, n, s, ms;
    DecodeDateTime(value, y, m, d, h, n, s, ms);
    if (y == 0)
        return QDateTime();
    return QDateTime(QDate(y, m, d), QTime(h, n, s, ms), Qt::LocalTime);
}

TDateTime QDateToDateTime(const QDate &value)
{
    TDateTime d = 0;
    if (!value.isValid() || !TryEncodeDate(value.year(), value.month(), value.day(), d))
        return 0;
    return d;
}

TDateTime QDateTimeToDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
    const QDateTime local = value.toLocalTime();
    const QTime t = local.time();
    return Compose(QDateToDateTime(local.date()), EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
}

// ---------------------------------------------------------------------------------------------------------------
// FormatDateTime

namespace
{

bool StartsWithNoCase(const QString &s, qsizetype at, const char *what)
{
    const qsizetype n = qsizetype(std::strlen(what));
    if (at + n > s.size())
        return false;
    return QStringView(s).mid(at, n).compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
}

class TDateFormatter
{
public:
    TDateFormatter(TDateTime value, const TFormatSettings &settings) : fValue(value), fSettings(settings)
    {
        DecodeDateTime(value, fYear, fMonth, fDay, fHour, fMin, fSec, fMSec);
    }

    QString Result() const { return fOut; }

    void Append(const QString &format, int level = 0)
    {
        // Nested formats (ddddd, c, t ...) are expanded two levels deep at most, so a settings format that names
        // itself cannot recurse without end.
        if (level >= 2)
            return;
        bool use12Hour = false;
        QChar lastToken = QLatin1Char(' ');
        const qsizetype n = format.size();
        qsizetype i = 0;
        auto countRun = [&](QChar starter) {
            int count = 1;
            while (i < n && format[i] == starter) {
                ++i;
                ++count;
            }
            return count;
        };
        while (i < n) {
            const QChar starter = format[i++];
            QChar token = starter.unicode() < 128 ? starter.toUpper() : starter;
            if (token >= QLatin1Char('A') && token <= QLatin1Char('Z')) {
                if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                    token = QLatin1Char('N');
                lastToken = token;
            }
            switch (token.unicode()) {
            case 'Y': {
                const int count = countRun(starter);
                if (count <= 2)
                    Number(fYear % 100, 2);
                else
                    Number(fYear, 4);
                break;
            }
            case 'M': {
                const int count = countRun(starter);
                if (count <= 2)
                    Number(fMonth, count);
                else if (count == 3)
                    fOut += Name(fSettings.ShortMonthNames, fMonth - 1);
                else
                    fOut += Name(fSettings.LongMonthNames, fMonth - 1);
                break;
            }
            case 'D': {
                const int count = countRun(starter);
                switch (count) {
                case 1:
                case 2:
                    Number(fDay, count);
                    break;
                case 3:
                    fOut += Name(fSettings.ShortDayNames, DayOfWeek(fValue) - 1);
                    break;
                case 4:
                    fOut += Name(fSettings.LongDayNames, DayOfWeek(fValue) - 1);
                    break;
                case 5:
                    Append(fSettings.ShortDateFormat, level + 1);
                    break;
                default:
                    Append(fSettings.LongDateFormat, level + 1);
                    break;
                }
                break;
            }
            case 'H': {
                int count = countRun(starter);
                // A 12-hour clock when the next letter outside quotes starts am/pm, a/p or ampm.
                bool inQuotes = false;
                for (qsizetype p = i; p < n; ++p) {
                    const QChar c = format[p];
                    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                        inQuotes = !inQuotes;
                    } else if (!inQuotes && (c == QLatin1Char('A') || c == QLatin1Char('a'))) {
                        if (StartsWithNoCase(format, p, "AM/PM") || StartsWithNoCase(format, p, "A/P") ||
                            StartsWithNoCase(format, p, "AMPM"))
                            use12Hour = true;
                        break;
                    } else if (!inQuotes && (c == QLatin1Char('H') || c == QLatin1Char('h'))) {
                        break;
                    }
                }
                int h = fHour;
                if (use12Hour) {
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                Number(h, std::min(count, 2));
                break;
            }
            case 'N':
                Number(fMin, std::min(countRun(starter), 2));
                break;
            case 'S':
                Number(fSec, std::min(countRun(starter), 2));
                break;
            case 'Z':
                Number(fMSec, std::min(countRun(starter), 3));
                break;
            case 'T':
                if (countRun(starter) == 1)
                    Append(fSettings.ShortTimeFormat, level + 1);
                else
                    Append(fSettings.LongTimeFormat, level + 1);
                break;
            case 'C':
                countRun(starter);
                Append(fSettings.ShortDateFormat, level + 1);
                if (fHour != 0 || fMin != 0 || fSec != 0 || fMSec != 0) {
                    fOut += QLatin1Char(' ');
                    Append(fSettings.LongTimeFormat, level + 1);
                }
                break;
            case 'A': {
                const qsizetype p = i - 1;
                if (StartsWithNoCase(format, p, "AM/PM")) {
                    fOut += format.mid(fHour >= 12 ? p + 3 : p, 2);
                    i = p + 5;
                    use12Hour = true;
                } else if (StartsWithNoCase(format, p, "A/P")) {
                    fOut += format.mid(fHour >= 12 ? p + 2 : p, 1);
                    i = p + 3;
                    use12Hour = true;
                } else if (StartsWithNoCase(format, p, "AMPM")) {
                    fOut += fHour < 12 ? fSettings.TimeAMString : fSettings.TimePMString;
                    i = p + 4;
                    use12Hour = true;
                } else if (StartsWithNoCase(format, p, "AAAA")) {
                    fOut += Name(fSettings.LongDayNames, DayOfWeek(fValue) - 1);
                    i = p + 4;
                } else if (StartsWithNoCase(format, p, "AAA")) {
                    fOut += Name(fSettings.ShortDayNames, DayOfWeek(fValue) - 1);
                    i = p + 3;
                } else {
                    fOut += starter;
                }
                break;
            }
            case '/':
                if (!fSettings.DateSeparator.isNull())
                    fOut += fSettings.DateSeparator;
                break;
            case ':':
                if (!fSettings.TimeSeparator.isNull())
                    fOut += fSettings.TimeSeparator;
                break;
            case '\'':
            case '"': {
                const qsizetype start = i;
                while (i < n && format[i] != starter)
                    ++i;
                fOut += format.mid(start, i - start);
                if (i < n)
                    ++i;
                break;
            }
            default:
                fOut += starter;
                break;
            }
        }
    }

private:
    void Number(int value, int digits) { fOut += QString::number(value).rightJustified(digits, QLatin1Char('0')); }
    static QString Name(const QStringList &names, int index)
    {
        return index >= 0 && index < names.size() ? names[index] : QString();
    }

    TDateTime fValue;
    const TFormatSettings &fSettings;
    int fYear, fMonth, fDay, fHour, fMin, fSec, fMSec;
    QString fOut;
};

} // namespace

QString FormatDateTime(const QString &format, TDateTime value, const TFormatSettings &settings)
{
    TDateFormatter f(value, settings);
    f.Append(format.isEmpty() ? QStringLiteral("C") : format);
    return f.Result();
}

QString FormatDateTime(const QString &format, TDateTime value)
{
    return FormatDateTime(format, value, DefaultFormatSettings());
}

QString DateToStr(TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTime(QStringLiteral("ddddd"), value, settings);
}

QString DateToStr(TDateTime value)
{
    return DateToStr(value, DefaultFormatSettings());
}

QString TimeToStr(TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTime(QStringLiteral("tt"), value, settings);
}

QString TimeToStr(TDateTime value)
{
    return TimeToStr(value, DefaultFormatSettings());
}

QString DateTimeToStr(TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTime(QStringLiteral("c"), value, settings);
}

QString DateTimeToStr(TDateTime value)
{
    return DateTimeToStr(value, DefaultFormatSettings());
}

// ---------------------------------------------------------------------------------------------------------------
// Text to dates

namespace
{

class TDateScanner
{
public:
    TDateScanner(const QString &s, const TFormatSettings &settings) : fS(s), fSettings(settings) {}

    bool AtEnd()
    {
        Blanks();
        return fPos >= fS.size();
    }

    bool Date(TDateTime &value)
    {
        int n1, n2, n3, l1, l2, l3;
        if (!Number(n1, l1) || !Char(fSettings.DateSeparator) || !Number(n2, l2))
            return false;
        int y, m, d;
        const char order = DateOrder();
        if (Char(fSettings.DateSeparator)) {
            if (!Number(n3, l3))
                return false;
            int yearLen;
            switch (order) {
            case 'D':
                y = n3;
                yearLen = l3;
                m = n2;
                d = n1;
                break;
            case 'Y':
                y = n1;
                yearLen = l1;
                m = n2;
                d = n3;
                break;
            default:
                y = n3;
                yearLen = l3;
                m = n1;
                d = n2;
                break;
            }
            if (yearLen <= 2) {
                int cy, cm, cd;
                DecodeDate(Now(), cy, cm, cd);
                const int centuryBase = cy - fSettings.TwoDigitYearCenturyWindow;
                y += centuryBase / 100 * 100;
                if (fSettings.TwoDigitYearCenturyWindow > 0 && y < centuryBase)
                    y += 100;
            }
        } else {
            int cm, cd;
            DecodeDate(Now(), y, cm, cd);
            if (order == 'D') {
                d = n1;
                m = n2;
            } else {
                m = n1;
                d = n2;
            }
        }
        Char(fSettings.DateSeparator);
        Blanks();
        return TryEncodeDate(y, m, d, value);
    }

    bool Time(TDateTime &value)
    {
        int baseHour = AmPm();
        if (baseHour >= 0)
            Blanks();
        int hour, min = 0, sec = 0, msec = 0, len;
        if (!Number(hour, len))
            return false;
        if (Char(fSettings.TimeSeparator)) {
            if (!Number(min, len))
                return false;
            if (Char(fSettings.TimeSeparator)) {
                if (!Number(sec, len))
                    return false;
                if (Char(fSettings.DecimalSeparator) && !Number(msec, len))
                    return false;
            }
        }
        if (baseHour < 0)
            baseHour = AmPm();
        if (baseHour >= 0) {
            if (hour == 0 || hour > 12)
                return false;
            if (hour == 12)
                hour = 0;
            hour += baseHour;
        }
        Blanks();
        return TryEncodeTime(hour, min, sec, msec, value);
    }

private:
    void Blanks()
    {
        while (fPos < fS.size() && fS[fPos] == QLatin1Char(' '))
            ++fPos;
    }
    bool Number(int &value, int &length)
    {
        Blanks();
        const qsizetype start = fPos;
        value = 0;
        while (fPos < fS.size() && fS[fPos] >= QLatin1Char('0') && fS[fPos] <= QLatin1Char('9') && value < 1000)
            value = value * 10 + (fS[fPos++].unicode() - '0');
        length = int(fPos - start);
        return length > 0;
    }
    bool Char(QChar c)
    {
        Blanks();
        if (fPos < fS.size() && fS[fPos] == c) {
            ++fPos;
            return true;
        }
        return false;
    }
    bool Word(const QString &w)
    {
        Blanks();
        if (w.isEmpty() || fPos + w.size() > fS.size())
            return false;
        if (QStringView(fS).mid(fPos, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        fPos += w.size();
        return true;
    }
    int AmPm()
    {
        if (Word(fSettings.TimeAMString) || Word(QStringLiteral("AM")))
            return 0;
        if (Word(fSettings.TimePMString) || Word(QStringLiteral("PM")))
            return 12;
        return -1;
    }
    char DateOrder() const
    {
        for (QChar c : fSettings.ShortDateFormat) {
            const QChar u = c.toUpper();
            if (u == QLatin1Char('D') || u == QLatin1Char('M') || u == QLatin1Char('Y'))
                return char(u.unicode());
        }
        return 'M';
    }

    const QString &fS;
    const TFormatSettings &fSettings;
    qsizetype fPos = 0;
};

} // namespace

bool TryStrToDate(const QString &s, TDateTime &value, const TFormatSettings &settings)
{
    TDateScanner scan(s, settings);
    TDateTime v = 0;
    if (!scan.Date(v) || !scan.AtEnd())
        return false;
    value = v;
    return true;
}

bool TryStrToDate(const QString &s, TDateTime &value)
{
    return TryStrToDate(s, value, DefaultFormatSettings());
}

TDateTime StrToDate(const QString &s, const TFormatSettings &settings)
{
    TDateTime v = 0;
    if (!TryStrToDate(s, v, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(s));
    return v;
}

TDateTime StrToDate(const QString &s)
{
    return StrToDate(s, DefaultFormatSettings());
}

bool TryStrToTime(const QString &s, TDateTime &value, const TFormatSettings &settings)
{
    TDateScanner scan(s, settings);
    TDateTime v = 0;
    if (!scan.Time(v) || !scan.AtEnd())
        return false;
    value = v;
    return true;
}

TDateTime StrToTime(const QString &s, const TFormatSettings &settings)
{
    TDateTime v = 0;
    if (!TryStrToTime(s, v, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(s));
    return v;
}

TDateTime StrToTime(const QString &s)
{
    return StrToTime(s, DefaultFormatSettings());
}

bool TryStrToDateTime(const QString &s, TDateTime &value, const TFormatSettings &settings)
{
    TDateScanner scan(s, settings);
    TDateTime date = 0, time = 0;
    if (scan.Date(date)) {
        if (scan.AtEnd() || (scan.Time(time) && scan.AtEnd())) {
            value = Compose(date, time);
            return true;
        }
        return false;
    }
    return TryStrToTime(s, value, settings);
}

bool TryStrToDateTime(const QString &s, TDateTime &value)
{
    return TryStrToDateTime(s, value, DefaultFormatSettings());
}

TDateTime StrToDateTime(const QString &s, const TFormatSettings &settings)
{
    TDateTime v = 0;
    if (!TryStrToDateTime(s, v, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(s));
    return v;
}

TDateTime StrToDateTime(const QString &s)
{
    return StrToDateTime(s, DefaultFormatSettings());
}

void NameSystemTimeZone()
{
    // An empty TZ is a choice (UTC), so only an unset one is named; ":/etc/localtime" is the file the library
    // reads without TZ, and Qt takes that value for the system's zone as well.
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}
