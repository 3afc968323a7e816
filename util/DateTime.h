#pragma once
// TDateTime is the Delphi double: whole days since 1899-12-30, the fraction the time of day. Binary files and
// settings store it, so it is kept as that number. A negative value is a date before 1899-12-30 whose time of day
// is the absolute fraction (-1.25 is 1899-12-29 06:00), as the Delphi runtime reads it.
#include "util/SysUtils.h"

#include <QDateTime>

#include <optional>

using TDateTime = double;

constexpr int MSecsPerDay = 86400000;
// Days from 0001-01-01 to 1899-12-30 (Delphi's DateDelta).
constexpr int DateDelta = 693594;

// Names the system's own time zone in TZ when nothing names one; for a program's start, before any thread. Without
// it the C library reads the zone file again on every local-time conversion, and the server's driver converts
// every date it reads. With it, a change of the system's zone is seen at the program's next start.
void NameSystemTimeZone();

// 0 stands for "no date" where callers say so.
bool IsNullDate(TDateTime value);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Raise EConvertError "Invalid argument to date encode" / "Invalid argument to time encode".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime &value);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &value);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);

// The value is first rounded to the millisecond, so a time a hair before midnight decodes as the next day.
void DecodeDate(TDateTime value, int &year, int &month, int &day);
void DecodeTime(TDateTime value, int &hour, int &min, int &sec, int &msec);
void DecodeDateTime(TDateTime value, int &year, int &month, int &day, int &hour, int &min, int &sec, int &msec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);
// The date part (Trunc) and the time part (Frac).
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// Local time now, today, and the time of day. Tests fix them with SetNowOverride.
TDateTime Now();
TDateTime Date();
TDateTime Time();
// A fixed value for Now/Date/Time while set; std::nullopt returns to the clock.
void SetNowOverride(std::optional<TDateTime> value);

// Local time both ways. An invalid QDateTime gives 0; 0 gives 1899-12-30 00:00.
QDateTime DateTimeToQDateTime(TDateTime value);
TDateTime QDateTimeToDateTime(const QDateTime &value);
TDateTime QDateToDateTime(const QDate &value);

// Delphi's FormatDateTime: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (m after an h token is minutes), yy yyyy,
// h hh (12-hour when am/pm, a/p or ampm follows), n nn, s ss, z zzz, am/pm a/p ampm, c, t tt, '/' and ':' (the
// settings' separators), text in '' or "" as it is. An empty format means "c".
QString FormatDateTime(const QString &format, TDateTime value);
QString FormatDateTime(const QString &format, TDateTime value, const TFormatSettings &settings);
QString DateToStr(TDateTime value);
QString DateToStr(TDateTime value, const TFormatSettings &settings);
QString TimeToStr(TDateTime value);
QString TimeToStr(TDateTime value, const TFormatSettings &settings);
QString DateTimeToStr(TDateTime value);
QString DateTimeToStr(TDateTime value, const TFormatSettings &settings);

// Numbers in the order of the settings' ShortDateFormat, separated by DateSeparator; a missing year is this year,
// a two-digit year follows TwoDigitYearCenturyWindow. Raise EConvertError "'%s' is not a valid date" (or
// "... valid time", "... valid date and time").
TDateTime StrToDate(const QString &s);
TDateTime StrToDate(const QString &s, const TFormatSettings &settings);
bool TryStrToDate(const QString &s, TDateTime &value);
bool TryStrToDate(const QString &s, TDateTime &value, const TFormatSettings &settings);
TDateTime StrToTime(const QString &s);
TDateTime StrToTime(const QString &s, const TFormatSettings &settings);
bool TryStrToTime(const QString &s, TDateTime &value, const TFormatSettings &settings);
TDateTime StrToDateTime(const QString &s);
TDateTime StrToDateTime(const QString &s, const TFormatSettings &settings);
bool TryStrToDateTime(const QString &s, TDateTime &value);
bool TryStrToDateTime(const QString &s, TDateTime &value, const TFormatSettings &settings);
