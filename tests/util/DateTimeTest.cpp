/*
 * Checks dates and times held as one number: whole days counted from 30 December 1899, with the
 * time of day as the fraction. Encoding and decoding come first, then formatting, parsing, the
 * clock and the exchange with QDateTime; the later tests build their expected values with the
 * encoders the first ones check. SetNowOverride fixes the clock for the whole process, so a test
 * that sets it has to clear it again with std::nullopt. The last test works on the TZ variable,
 * which decides what local time means to both the C library and Qt.
 */
#include "util/DateTime.h"
#include "util/Exceptions.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <ctime>

namespace
{

TEST(DateTimeEncode, SerialNumbersOfKnownDates)
{
    // Day 0 is a Saturday, and weekdays count from 1 for Sunday to 7 for Saturday. 1900 has no
    // leap day, so 28 February is 60 and 1 March follows directly as 61.
    const struct {
        int y, m, d;
        double serial;
        int dayOfWeek;
    } cases[] = {
        {1899, 12, 30, 0, 7},   {1899, 12, 29, -1, 6}, {1900, 1, 1, 2, 2},
        {1900, 2, 28, 60, 4},   {1900, 3, 1, 61, 5},   {2000, 2, 29, 36585, 3},
        {2100, 3, 1, 73110, 2}, {1, 1, 1, -693593, 2}, {9999, 12, 31, 2958465, 6},
    };
    for (const auto &c : cases) {
        // Whole days are exact in a double, so plain equality is enough here.
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        DecodeDate(c.serial, y, m, d);
        EXPECT_EQ(QList<int>({y, m, d}), QList<int>({c.y, c.m, c.d})) << c.serial;
        EXPECT_EQ(DayOfWeek(c.serial), c.dayOfWeek) << c.serial;
    }
    // 1900 and 2100 divide by 100 but not by 400 and so have no 29 February. The others step just
    // outside a range: month 13, 31 April, year 0 and day 0.
    const int bad[][3] = {{1900, 2, 29}, {2100, 2, 29}, {2023, 13, 1}, {2023, 4, 31}, {0, 1, 1}, {2023, 1, 0}};
    for (const auto &b : bad) {
        try {
            EncodeDate(b[0], b[1], b[2]);
            ADD_FAILURE() << b[0] << "-" << b[1] << "-" << b[2];
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid argument to date encode"));
        }
    }
    // Hour 24 is an error and does not roll over to the next day.
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST(DateTimeDecode, TimesNearMidnightAndNegativeValues)
{
    // For -1.25 the whole part gives day -1, 29 December, and the fraction 0.25 counts forward as
    // 06:00. That makes 0.5 and -0.5 the same noon. 36585.999999999 lies less than 0.1 ms before
    // midnight, so rounding to milliseconds has to carry into the date, here from 29 February to 1
    // March.
    const struct {
        double value;
        int y, m, d, h, n, s, ms;
    } cases[] = {
        {0.5, 1899, 12, 30, 12, 0, 0, 0},
        {36585.999999999, 2000, 3, 1, 0, 0, 0, 0},     // rounds to the next midnight
        {36585.9999999, 2000, 2, 29, 23, 59, 59, 991}, // 8.64 ms before midnight
        {-1.25, 1899, 12, 29, 6, 0, 0, 0},             // date by truncation, time from the absolute fraction
        {-0.5, 1899, 12, 30, 12, 0, 0, 0},
    };
    for (const auto &c : cases) {
        int y, m, d, h, n, s, ms;
        DecodeDateTime(c.value, y, m, d, h, n, s, ms);
        EXPECT_EQ(QList<int>({y, m, d, h, n, s, ms}), QList<int>({c.y, c.m, c.d, c.h, c.n, c.s, c.ms})) << c.value;
    }
    // Before day 0 the time is subtracted from the date: 06:00 on day -1 is -1 - 0.25 = -1.25,
    // where adding would give -0.75.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2000, 2, 29, 18, 0, 0, 0), 36585.75);
}

struct FormatCase {
    const char *format;
    const char *expected;
};

// Makes each format string a test of its own, so one wrong token does not hide the results of the
// others.
class FormatDateTimeTable : public ::testing::TestWithParam<FormatCase>
{
};

// Tuesday 2001-02-03 04:05:06.007 and a few tokens at other hours below.
TEST_P(FormatDateTimeTable, TokensOfAMorningTime)
{
    // 6 February 2001 is a Tuesday. Day, month, hour, minute and second are different single
    // digits, so a mixed-up token or a missing leading zero shows in the text.
    const TDateTime value = EncodeDateTime(2001, 2, 6, 4, 5, 6, 7);
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(GetParam().format), value), QString::fromUtf8(GetParam().expected))
        << GetParam().format;
}

// The token m means the month unless it follows an hour: "mm hh mm" gives month 02, hour 04 and
// minute 05. Quoted text between the two does not break that link, as "hh 'h' mm" shows. An empty
// format gives the same text as "c".
INSTANTIATE_TEST_SUITE_P(FormatDateTime, FormatDateTimeTable,
                         ::testing::Values(FormatCase{"d/m/yy", "6/2/01"}, FormatCase{"dd/mm/yyyy", "06/02/2001"},
                                           FormatCase{"ddd dddd", "Tue Tuesday"}, FormatCase{"ddddd", "06/02/2001"},
                                           FormatCase{"dddddd", "06 February 2001"},
                                           FormatCase{"mmm mmmm", "Feb February"}, FormatCase{"h:m:s", "4:5:6"},
                                           FormatCase{"hh:mm:ss.zzz", "04:05:06.007"}, FormatCase{"hh nn", "04 05"},
                                           FormatCase{"mm hh mm", "02 04 05"}, FormatCase{"z", "7"},
                                           FormatCase{"yyyy-mm-dd hh:nn:ss.zzz", "2001-02-06 04:05:06.007"},
                                           FormatCase{"yyyy-mm-dd hh-nn-ss", "2001-02-06 04-05-06"},
                                           FormatCase{"h:nn am/pm", "4:05 am"}, FormatCase{"h:nn AM/PM", "4:05 AM"},
                                           FormatCase{"h:nn a/p", "4:05 a"}, FormatCase{"hh:nn ampm", "04:05 AM"},
                                           FormatCase{"c", "06/02/2001 04:05:06"}, FormatCase{"t|tt", "04:05|04:05:06"},
                                           FormatCase{"'dd' \"mm\" dd", "dd mm 06"},
                                           FormatCase{"d mmmm yyyy", "6 February 2001"},
                                           FormatCase{"", "06/02/2001 04:05:06"}, FormatCase{"hh 'h' mm", "04 h 05"}));

TEST(FormatDateTime, TwelveHourClockAtNoonMidnightAndEvening)
{
    // Hours 0 and 12 both show as 12 and differ only in am and pm; 23 becomes 23 - 12 = 11.
    const struct {
        int hour;
        const char *expected;
    } cases[] = {{0, "12 am 12"}, {12, "12 pm 12"}, {23, "11 pm 11"}};
    for (const auto &c : cases) {
        const TDateTime value = EncodeDateTime(2020, 1, 1, c.hour, 0, 0, 0);
        // the first h is followed by am/pm and becomes a 12-hour clock; the second h sees no am/pm after it,
        // but the clock stays 12-hour for the rest of the format
        EXPECT_EQ(FormatDateTime(QStringLiteral("h am/pm h"), value), QString::fromLatin1(c.expected)) << c.hour;
    }
    // With no time of day in the value, "c" leaves the time out instead of printing 00:00:00.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), EncodeDate(2020, 1, 1)), QStringLiteral("01/01/2020"));
    TFormatSettings us = FixedFormatSettings();
    us.DateSeparator = QLatin1Char('-');
    us.TimeSeparator = QLatin1Char('.');
    // The slash and colon in a format stand for the separators in the settings, so they come out
    // as a hyphen and a full stop.
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm hh:nn"), EncodeDateTime(2020, 1, 2, 3, 4, 0, 0), us),
              QStringLiteral("02-01 03.04"));
}

TEST(StrToDate, FollowsTheShortDateOrderAndCenturyWindow)
{
    // Dates without a full year are completed from the current date, so the clock is fixed in
    // 2024. "1/3" takes that year; "1/3/73" goes to 2073 and "1/3/80" to 1980, so the century
    // changes between those two.
    SetNowOverride(EncodeDateTime(2024, 6, 15, 10, 0, 0, 0));
    const struct {
        const char *text;
        bool ok;
        int y, m, d;
    } cases[] = {
        {"29/02/2000", true, 2000, 2, 29}, {" 1/3/2024 ", true, 2024, 3, 1}, {"1/3", true, 2024, 3, 1},
        {"1/3/80", true, 1980, 3, 1},      {"1/3/73", true, 2073, 3, 1},     {"29/02/2100", false, 0, 0, 0},
        {"2024-03-01", false, 0, 0, 0},    {"1/3/2024x", false, 0, 0, 0},    {"", false, 0, 0, 0},
    };
    for (const auto &c : cases) {
        TDateTime v = -1;
        EXPECT_EQ(TryStrToDate(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, EncodeDate(c.y, c.m, c.d)) << c.text;
        }
    }
    TFormatSettings ymd = FixedFormatSettings();
    ymd.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    ymd.DateSeparator = QLatin1Char('-');
    // The order of day, month and year comes from ShortDateFormat: the same text is refused under
    // the default settings above.
    EXPECT_EQ(StrToDate(QStringLiteral("2024-03-01"), ymd), EncodeDate(2024, 3, 1));
    try {
        StrToDate(QStringLiteral("31/02/2024"));
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'31/02/2024' is not a valid date"));
    }
    EXPECT_DOUBLE_EQ(StrToDateTime(QStringLiteral("01/03/2024 18:30:15")), EncodeDateTime(2024, 3, 1, 18, 30, 15, 0));
    EXPECT_DOUBLE_EQ(StrToDateTime(QStringLiteral("01/03/2024 6:30 PM")), EncodeDateTime(2024, 3, 1, 18, 30, 0, 0));
    // Digits after the seconds count as milliseconds, not as a decimal fraction: "01.5" is 1 s and
    // 5 ms. 12 am is hour 0.
    EXPECT_DOUBLE_EQ(StrToTime(QStringLiteral("12:00:01.5 am")), EncodeTime(0, 0, 1, 5));
    // An hour above 12 cannot be combined with pm.
    EXPECT_THROW(StrToTime(QStringLiteral("13:00 pm")), EConvertError);
    EXPECT_THROW(StrToDateTime(QStringLiteral("01/03/2024 25:00")), EConvertError);
    EXPECT_EQ(DateTimeToStr(StrToDateTime(DateTimeToStr(45000.75))), QStringLiteral("15/03/2023 18:00:00"));
    // Without this the clock would stay in June 2024 for whatever runs next in the process.
    SetNowOverride(std::nullopt);
}

TEST(DateTimeClock, OverrideAndQDateTimeRoundTrip)
{
    // The last millisecond of a leap day: any rounding up in Date() or Time() would show as 1
    // March or 00:00.
    SetNowOverride(EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
    EXPECT_EQ(Date(), EncodeDate(2024, 2, 29));
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), Time()), QStringLiteral("23:59:59.999"));
    SetNowOverride(std::nullopt);
    EXPECT_GT(Now(), EncodeDate(2024, 1, 1));

    const QDateTime q(QDate(2000, 2, 29), QTime(13, 14, 15, 16), Qt::LocalTime);
    const TDateTime v = QDateTimeToDateTime(q);
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), v), QStringLiteral("2000-02-29 13:14:15.016"));
    EXPECT_EQ(DateTimeToQDateTime(v), q);
    // An invalid QDateTime becomes 0, the value that IsNullDate takes as no date.
    EXPECT_EQ(QDateTimeToDateTime(QDateTime()), 0);
    EXPECT_TRUE(IsNullDate(QDateTimeToDateTime(QDateTime())));
    EXPECT_EQ(DateTimeToQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::LocalTime));
    EXPECT_FALSE(DateTimeToQDateTime(-700000).isValid()); // before year 1
}

} // namespace

// Each case runs in a process of its own, so a case may change the environment.
TEST(NameSystemTimeZone, NamesTheSystemsZoneOnlyWhenNothingNamesOne)
{
    // qgetenv returns an empty array both for an unset TZ and for an empty one. The two mean
    // different things, so wasSet records which it was for the restore at the end.
    const QByteArray before = qgetenv("TZ");
    const bool wasSet = qEnvironmentVariableIsSet("TZ");
    qunsetenv("TZ");
    // Makes the C library drop the zone it read from TZ, so the values taken next describe the
    // system's own zone.
    tzset();
    const QByteArray systemZone = QTimeZone::systemTimeZoneId();
    // A fixed date, so both readings concern the same moment; in July a northern zone with summer
    // time is away from its standard offset.
    const int systemOffset = QDateTime(QDate(2026, 7, 1), QTime(12, 0)).offsetFromUtc();
    NameSystemTimeZone();
    EXPECT_EQ(qgetenv("TZ"), ":/etc/localtime");
    // The same zone as before, for the C library and for Qt.
    EXPECT_EQ(QTimeZone::systemTimeZoneId(), systemZone);
    EXPECT_EQ(QDateTime(QDate(2026, 7, 1), QTime(12, 0)).offsetFromUtc(), systemOffset);

    // A zone the user named, or an empty TZ (UTC), stays.
    for (const QByteArray &named : {QByteArray("Europe/Berlin"), QByteArray("")}) {
        qputenv("TZ", named);
        NameSystemTimeZone();
        EXPECT_EQ(qgetenv("TZ"), named);
    }
    if (wasSet)
        qputenv("TZ", before);
    else
        qunsetenv("TZ");
    tzset();
}
