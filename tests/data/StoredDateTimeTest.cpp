/*
 * Checks how stored date text is read, along two paths that must agree: ParseStoredDateTime()
 * yields a QDateTime and StoredDateTimeValue() a day number. Each table entry goes through both,
 * and the QDateTime is converted to compare them. Text that is no date must give an invalid
 * QDateTime and the day number 0. A separate test hands over date variants and nulls instead of
 * text.
 */
#include "data/Field.h"
#include "util/DateTime.h"

#include <QDateTime>
#include <QVariant>
#include <gtest/gtest.h>

namespace
{

struct TStoredCase {
    const char *text;
    QDateTime expected; // invalid: the text is not a stored date
};

class StoredDateTime : public ::testing::TestWithParam<TStoredCase>
{
};

TEST_P(StoredDateTime, ReadsTheStoredFormsAndRefusesDamagedOnes)
{
    const TStoredCase &c = GetParam();
    const QDateTime got = ParseStoredDateTime(QVariant(QString::fromLatin1(c.text)));
    // Validity is compared first, so a refused text is not compared by value.
    EXPECT_EQ(got.isValid(), c.expected.isValid()) << c.text;
    if (c.expected.isValid()) {
        EXPECT_EQ(got, c.expected) << c.text;
    }
    // The day number, which lists read without a QDateTime, agrees with it, and is 0 for no date.
    const TDateTime day = StoredDateTimeValue(QVariant(QString::fromLatin1(c.text)));
    if (c.expected.isValid())
        EXPECT_DOUBLE_EQ(day, QDateTimeToDateTime(c.expected)) << c.text;
    else
        EXPECT_EQ(day, 0.0) << c.text;
}

TEST(StoredDateTimeValue, TakesTheDriversOwnDateValues)
{
    const QDateTime moment(QDate(2026, 12, 18), QTime(9, 30, 15, 500));
    EXPECT_DOUBLE_EQ(StoredDateTimeValue(QVariant(moment)), QDateTimeToDateTime(moment));
    EXPECT_DOUBLE_EQ(StoredDateTimeValue(QVariant(QDate(2026, 12, 18))), EncodeDate(2026, 12, 18));
    EXPECT_EQ(StoredDateTimeValue(QVariant()), 0.0);
    // A null that still carries the string type, unlike the untyped null above.
    EXPECT_EQ(StoredDateTimeValue(QVariant(QMetaType::fromType<QString>())), 0.0);
    // Fewer places of milliseconds are tenths and hundredths.
    EXPECT_DOUBLE_EQ(StoredDateTimeValue(QVariant(QStringLiteral("2026-12-18 09:30:15.5"))),
                     QDateTimeToDateTime(moment));
}

// A missing time means midnight, missing seconds mean 0, outer blanks are ignored and T may
// separate date and time. Refused are 29 February outside a leap year (2023), month 13, hour 24, a
// letter among the digits, plain words and empty text.
INSTANTIATE_TEST_SUITE_P(
    Forms, StoredDateTime,
    ::testing::Values(TStoredCase{"2024-02-29 23:59:59.999", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999))},
                      TStoredCase{"1899-12-30 00:00:00.000", QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
                      TStoredCase{"2021-07-04 08:05:03", QDateTime(QDate(2021, 7, 4), QTime(8, 5, 3))},
                      TStoredCase{"2021-07-04", QDateTime(QDate(2021, 7, 4), QTime(0, 0))},
                      TStoredCase{"  2021-07-04 08:05  ", QDateTime(QDate(2021, 7, 4), QTime(8, 5))},
                      TStoredCase{"2021-07-04T08:05:03", QDateTime(QDate(2021, 7, 4), QTime(8, 5, 3))},
                      TStoredCase{"2023-02-29 10:00:00.000", QDateTime()},
                      TStoredCase{"2021-13-01 10:00:00", QDateTime()},
                      TStoredCase{"2021-07-04 24:00:00.000", QDateTime()},
                      TStoredCase{"2021-07-04 1a:00:00", QDateTime()}, TStoredCase{"yesterday", QDateTime()},
                      TStoredCase{"", QDateTime()}));

} // namespace
