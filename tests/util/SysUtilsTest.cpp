/*
 * Compares number formatting and parsing, string helpers, rounding, locale settings and text
 * cutting with exact expected results. The two large format tables are parameterised suites, in
 * which a fixture names the row type, one body checks a row and the instantiation supplies the
 * rows; the other tables are loops inside their tests. Calls that pass no settings expect a
 * decimal point and commas between thousands, and tests that need other separators change a copy
 * of the fixed settings and pass it on.
 */
#include "util/SysUtils.h"
#include "util/Exceptions.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// The C++ type of each literal in args matters: 1.5 and 3 become different kinds of argument, and
// a specifier accepts only its own kind.
struct FormatCase {
    const char *format;
    QList<TVarRec> args;
    const char *expected;
};

// Empty because it only ties the row type to the suite; each row then runs and fails as a test of
// its own.
class FormatTable : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatTable, GivesDelphiText)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected)) << c.format;
}

// NaN is unequal even to itself, so the tables compare the text it produces and never the value.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// 0.125 is an exact half and rounds away from zero to 0.13, but 2.675 is stored slightly below the
// half and gives 2.67. A value that rounds to zero loses its minus sign. For %e the precision
// counts significant digits, so %.3e shows 1.23. For %d and %x it is a minimum: -1 with %.4x still
// prints all eight digits. A star takes its number from the arguments before the value. An index
// also moves the position for what follows: after %0:s a plain %s takes argument 1, hence "b a b".
INSTANTIATE_TEST_SUITE_P(
    Format, FormatTable,
    ::testing::Values(
        // floats: padding with blanks, NaN and infinities keep the width, halves away from zero
        FormatCase{"%6.2f", {1.5}, "  1.50"}, FormatCase{"%6.2f", {kNaN}, "   NAN"}, FormatCase{"%f", {-kInf}, "-INF"},
        FormatCase{"%.2f", {0.125}, "0.13"}, FormatCase{"%.2f", {-0.125}, "-0.13"}, FormatCase{"%.2f", {2.675}, "2.67"},
        FormatCase{"%.2f", {-0.001}, "0.00"}, FormatCase{"%.2f", {-0.0}, "0.00"}, FormatCase{"%.0f", {2.5}, "3"},
        FormatCase{"%f", {1234567.891}, "1234567.89"}, FormatCase{"%n", {1234567.891}, "1,234,567.89"},
        FormatCase{"%.1n", {-999.96}, "-1,000.0"}, FormatCase{"%m", {-1234.5}, "-\u00a31,234.50"},
        FormatCase{"%e", {1234.5}, "1.23450000000000E+003"}, FormatCase{"%.3e", {-0.000123456}, "-1.23E-004"},
        FormatCase{"%g", {0.5}, "0.5"}, FormatCase{"%g", {1e20}, "1E+020"}, FormatCase{"%.2f%%", {99.5}, "99.50%"},
        // integers: width, zero padding by precision, unsigned and hex views of negatives
        FormatCase{"%5d", {-42}, "  -42"}, FormatCase{"%-5d|", {42}, "42   |"}, FormatCase{"%.3d", {-5}, "-005"},
        FormatCase{"%10.10d", {123}, "0000000123"}, FormatCase{"%s\\%10.10d", {"BANK", 7}, "BANK\\0000000007"},
        FormatCase{"%2.2d", {3}, "03"}, FormatCase{"%u", {-1}, "4294967295"}, FormatCase{"%x", {255}, "FF"},
        FormatCase{"%.4x", {-1}, "FFFFFFFF"}, FormatCase{"%d", {9000000000LL}, "9000000000"},
        // strings: precision truncates, width pads, '*' and indexes
        FormatCase{"%.3s", {"abcdef"}, "abc"}, FormatCase{"[%6s][%-6s]", {"ab", "cd"}, "[    ab][cd    ]"},
        FormatCase{"%*d", {4, 7}, "   7"}, FormatCase{"%-*.*f|", {7, 1, 2.25}, "2.3    |"},
        FormatCase{"%1:s %0:s %s", {"a", "b"}, "b a b"}, FormatCase{"%s", {QChar(u'\u00e9')}, "\u00e9"},
        FormatCase{"Changing %s %d (%.2f%%)", {"Question", 12, 37.5}, "Changing Question 12 (37.50%)"}));

// Nothing is converted to fit: an integer is refused by %f, a floating point number or a boolean
// by %d. Too few arguments, an unknown letter and a lone percent sign at the end raise the same
// error.
TEST(Format, MismatchOrMissingArgumentRaisesConvertErrorNamingTheFormat)
{
    const struct {
        const char *format;
        QList<TVarRec> args;
    } cases[] = {
        {"%d", {1.5}}, {"%f", {3}}, {"%s", {3}}, {"%d", {true}}, {"%d %d", {1}}, {"%q", {1}}, {"abc%", {}},
    };
    for (const auto &c : cases) {
        try {
            Format(QString::fromUtf8(c.format), c.args);
            ADD_FAILURE() << "no error for " << c.format;
        } catch (const EConvertError &e) {
            // The message quotes the format string as a whole, not the specifier that failed.
            EXPECT_EQ(e.Message(), QStringLiteral("Format '%1' invalid or incompatible with argument").arg(c.format));
        }
    }
}

TEST(Format, SettingsDecideSeparators)
{
    // This is a copy, so changing its separators leaves the fixed settings used by the other tests
    // alone.
    TFormatSettings german = FixedFormatSettings();
    german.DecimalSeparator = QLatin1Char(',');
    german.ThousandSeparator = QLatin1Char('.');
    // %.2f takes only the decimal separator from the settings; %n takes the thousands separator as
    // well.
    EXPECT_EQ(Format(QStringLiteral("%.2f|%n"), {1.5, 1234.5}, german), QStringLiteral("1,50|1.234,50"));
    EXPECT_EQ(FloatToStr(0.25, german), QStringLiteral("0,25"));
}

struct FloatCase {
    const char *format;
    double value;
    const char *expected;
};

// Needs its own fixture because a parameterised suite has a single row type, and these rows hold
// one double in place of an argument list.
class FormatFloatTable : public ::testing::TestWithParam<FloatCase>
{
};

TEST_P(FormatFloatTable, GivesDelphiText)
{
    const FloatCase &c = GetParam();
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected))
        << c.format << " " << c.value;
}

// A 0 prints a digit in any case and a # only one that is needed, so "#" gives nothing for 0 and
// "#.##" gives ".5" for 0.5. Sections stand for positive, negative and zero; the negative one
// supplies its own sign, as in "(1.50)". A value that rounds to zero moves to the zero section:
// -0.001 with two decimals gives "nil". Text between digit places stays where it is, so 1234 in
// "00-00" is "12-34". E+ writes the sign of a positive exponent and E- leaves it out.
INSTANTIATE_TEST_SUITE_P(
    FormatFloat, FormatFloatTable,
    ::testing::Values(FloatCase{"0.00", 1.005, "1.00"}, FloatCase{"0.00", 0.125, "0.13"},
                      FloatCase{"0.00", -0.125, "-0.13"}, FloatCase{"0", 2.5, "3"}, FloatCase{"0", -2.5, "-3"},
                      FloatCase{"#.##", 0.5, ".5"}, FloatCase{"#.##", 1, "1"}, FloatCase{"0.##", 1.5, "1.5"},
                      FloatCase{"000", 7, "007"}, FloatCase{"#", 0, ""},
                      FloatCase{"#,##0.00", 1234567.891, "1,234,567.89"}, FloatCase{"#,##0", 999.5, "1,000"},
                      FloatCase{"0.00;(0.00)", -1.5, "(1.50)"}, FloatCase{"0.00;;\"zero\"", 0, "zero"},
                      FloatCase{"0.00;(0.00);\"nil\"", -0.001, "nil"}, FloatCase{"0.0", -0.01, "0.0"},
                      FloatCase{"\"$\"0.00", -1, "-$1.00"}, FloatCase{"0.00 'pts'", 3, "3.00 pts"},
                      FloatCase{"00-00", 1234, "12-34"}, FloatCase{"0.00E+00", 1234.5, "1.23E+03"},
                      FloatCase{"0.00E-00", 1234.5, "1.23E03"}, FloatCase{"0.0E+0", 0.000123, "1.2E-4"},
                      FloatCase{"0.00", kNaN, "NAN"}, FloatCase{"0.00", kInf, "INF"}, FloatCase{"", 1.25, "1.25"}));

TEST(FloatToStr, ShortestGeneralFormWithFifteenDigits)
{
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is slightly more than 0.3 but prints
    // as 0.3. A whole number of fifteen digits is still written out, while 1e15 has sixteen and
    // switches to an exponent. On the small side the switch lies between 0.0001 and 0.00001.
    const struct {
        double value;
        const char *expected;
    } cases[] = {{0, "0"},           {-0.0, "0"},       {1.5, "1.5"},
                 {0.1 + 0.2, "0.3"}, {1e15, "1E15"},    {123456789012345.0, "123456789012345"},
                 {0.0001, "0.0001"}, {0.00001, "1E-5"}, {-2.5e-7, "-2.5E-7"},
                 {kNaN, "NAN"},      {-kInf, "-INF"},   {1.0 / 3, "0.333333333333333"}};
    for (const auto &c : cases)
        EXPECT_EQ(FloatToStr(c.value), QString::fromLatin1(c.expected)) << c.value;
    EXPECT_EQ(FloatToStrF(1234.5678, ffFixed, 15, 2), QStringLiteral("1234.57"));
    EXPECT_EQ(FloatToStrF(1234.5678, ffNumber, 15, 1), QStringLiteral("1,234.6"));
    // The value has more digits before the point than the precision of 15, so even ffFixed falls
    // back to the exponent form.
    EXPECT_EQ(FloatToStrF(1e20, ffFixed, 15, 2), QStringLiteral("1E20"));
}

TEST(StrToFloat, AcceptsDelphiNumbersAndRejectsTheRest)
{
    // Blanks on both sides are skipped and a digit may be missing before or after the point, but
    // not after the e. Text that parses but exceeds the range of a double, such as 1e999, is
    // refused rather than turned into infinity, and so is the word NAN.
    const struct {
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},  {"  -2.25  ", true, -2.25}, {"+3", true, 3},    {".5", true, 0.5},   {"1.", true, 1},
        {"1e3", true, 1000}, {"2.5E-1", true, 0.25},     {"", false, 0},     {"1,5", false, 0},   {"abc", false, 0},
        {"1e", false, 0},    {"NAN", false, 0},          {"1.5x", false, 0}, {"1e999", false, 0}, {"-", false, 0},
    };
    for (const auto &c : cases) {
        // No row expects -99, so it reveals whether a failed call wrote to its output. Callers may
        // rely on their old value surviving a failure.
        double v = -99;
        EXPECT_EQ(TryStrToFloat(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        } else {
            EXPECT_EQ(v, -99) << "value touched on failure: " << c.text;
        }
    }
    // The same "1,5" that fails in the table is valid once the comma is the decimal separator.
    TFormatSettings comma = FixedFormatSettings();
    comma.DecimalSeparator = QLatin1Char(',');
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("1,5"), comma), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloatDef(QStringLiteral("x"), 7.5), 7.5);
    try {
        StrToFloat(QStringLiteral("x1"));
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'x1' is not a valid floating point value"));
    }
}

TEST(StrToInt, DecimalHexSignsAndLimits)
{
    // Leading blanks are skipped but a trailing one is an error, unlike for floating point
    // numbers. Hex digits after $ or 0x are taken as a 32-bit pattern, so $FFFFFFFF is -1, while
    // nine hex digits are too many. Decimal text must fit the signed range: 2147483648 is one too
    // high. The last row is a digit from another script, which is refused.
    const struct {
        const char *text;
        bool ok;
        int value;
    } cases[] = {
        {"42", true, 42},
        {"  -7", true, -7},
        {"+7", true, 7},
        {"$1F", true, 31},
        {"0x1f", true, 31},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, std::numeric_limits<int>::min()},
        {"2147483648", false, 0},
        {"7 ", false, 0},
        {"", false, 0},
        {"$", false, 0},
        {"1.0", false, 0},
        {"$123456789", false, 0},
        {"\u0661", false, 0},
    };
    for (const auto &c : cases) {
        int v = -99;
        EXPECT_EQ(TryStrToInt(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(StrToIntDef(QStringLiteral("x"), 5), 5);
    try {
        StrToInt(QStringLiteral("12a"));
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'12a' is not a valid integer value"));
    }
    // Lies outside the 32-bit range, so it shows that the 64-bit version does not go through int.
    EXPECT_EQ(StrToInt64(QStringLiteral("-9000000000")), -9000000000LL);
}

TEST(Strings, TrimQuoteCompareAndReplace)
{
    // Control characters count as blanks at the ends, including \x01; the blank between a and b
    // stays.
    EXPECT_EQ(Trim(QStringLiteral("\t\r\n a b \x01")), QStringLiteral("a b"));
    EXPECT_EQ(TrimLeft(QStringLiteral("  a ")), QStringLiteral("a "));
    EXPECT_EQ(TrimRight(QStringLiteral("  a \n")), QStringLiteral("  a"));
    EXPECT_EQ(Trim(QStringLiteral("\u00a0a\u00a0")), QStringLiteral("\u00a0a\u00a0")); // only chars up to blank

    EXPECT_EQ(QuotedStr(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    // Text that does not start with a quote, or never closes it, comes back unchanged. Otherwise
    // the result ends at the closing quote and the rest is dropped: 'a'b gives a.
    const struct {
        const char *in;
        const char *out;
    } dequote[] = {{"'it''s'", "it's"}, {"plain", "plain"}, {"'open", "'open"}, {"''", ""}, {"'a'b", "a"}};
    for (const auto &c : dequote)
        EXPECT_EQ(AnsiDequotedStr(QString::fromLatin1(c.in), QLatin1Char('\'')), QString::fromLatin1(c.out)) << c.in;

    EXPECT_TRUE(SameText(QStringLiteral("Bank"), QStringLiteral("bANK")));
    EXPECT_FALSE(SameText(QStringLiteral("\u00c9"), QStringLiteral("\u00e9"))); // ASCII folding only
    EXPECT_TRUE(AnsiSameText(QStringLiteral("\u00c9"), QStringLiteral("\u00e9")));
    // Folded to upper case, z is 90 and the underscore 95, hence greater. The locale-aware
    // comparison on the next line puts the underscore before letters instead, so lists sorted with
    // one cannot be searched with the other.
    EXPECT_GT(CompareText(QStringLiteral("_"), QStringLiteral("z")), 0); // upper-case folding puts '_' after letters
    EXPECT_LT(AnsiCompareText(QStringLiteral("_"), QStringLiteral("a")), 0);
    // The accented letter belongs between e and f; by its character code, 233, it would come after
    // f.
    EXPECT_LT(AnsiCompareText(QStringLiteral("e"), QStringLiteral("\u00e9")), 0);
    EXPECT_LT(AnsiCompareText(QStringLiteral("\u00e9"), QStringLiteral("f")), 0);
    EXPECT_EQ(AnsiCompareText(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
    EXPECT_NE(AnsiCompareStr(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
    EXPECT_EQ(UpperCase(QStringLiteral("a\u00e9")), QStringLiteral("A\u00e9"));
    EXPECT_EQ(AnsiUpperCase(QStringLiteral("a\u00e9")), QStringLiteral("A\u00c9"));

    EXPECT_EQ(StringReplace(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("-"), rfReplaceAll),
              QStringLiteral("aXb-c"));
    EXPECT_EQ(
        StringReplace(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("-"), rfReplaceAll | rfIgnoreCase),
        QStringLiteral("a-b-c"));
    // Without rfReplaceAll only the first match is replaced, which is the upper-case X because
    // case is ignored.
    EXPECT_EQ(StringReplace(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("-"), rfIgnoreCase),
              QStringLiteral("a-bxc"));
    // An empty search text matches nothing, so the input comes back unchanged.
    EXPECT_EQ(StringReplace(QStringLiteral("abc"), QString(), QStringLiteral("-"), rfReplaceAll),
              QStringLiteral("abc"));
    EXPECT_EQ(IntToHex(255, 4), QStringLiteral("00FF"));
    // The digit count is a minimum and never cuts. Negative numbers show the full width of their
    // type, so the int overload gives 8 digits and the 64-bit one 16.
    EXPECT_EQ(IntToHex(-1, 2), QStringLiteral("FFFFFFFF"));
    EXPECT_EQ(IntToHex(-1LL, 2), QStringLiteral("FFFFFFFFFFFFFFFF"));
}

TEST(Rounding, BankersRoundTruncAndFrac)
{
    // Halves go to the even neighbour: 1.5 and 2.5 both round to 2, and -3.5 to -4. This differs
    // from Format and FormatFloat, which turn 2.5 into 3. Trunc just drops the fraction, toward
    // zero.
    const struct {
        double value;
        long long round;
        long long trunc;
    } cases[] = {{0.5, 0, 0}, {1.5, 2, 1}, {2.5, 2, 2}, {-2.5, -2, -2}, {-3.5, -4, -3}, {2.4999, 2, 2}, {-0.7, -1, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(DelphiRound(c.value), c.round) << c.value;
        EXPECT_EQ(Trunc(c.value), c.trunc) << c.value;
    }
    // The fraction keeps the sign of the number, so Trunc and Frac add up to it again: -2 and
    // -0.25.
    EXPECT_DOUBLE_EQ(Frac(-2.25), -0.25);
    // Neither NaN nor 1e300 has a 64-bit integer value, so both calls throw instead of returning
    // an arbitrary number.
    EXPECT_THROW(DelphiRound(kNaN), EInvalidOp);
    EXPECT_THROW(Trunc(1e300), EInvalidOp);
    EXPECT_TRUE(IsNan(NaN()));
}

TEST(FormatSettings, FixedIsUnitedKingdomAndLocalFollowsTheLocale)
{
    const TFormatSettings &f = FixedFormatSettings();
    EXPECT_EQ(f.DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(f.ThousandSeparator, QLatin1Char(','));
    EXPECT_EQ(f.ShortDateFormat, QStringLiteral("dd/mm/yyyy"));
    // The name lists count from 0, so 8 is the ninth month, and the day lists start with Sunday.
    EXPECT_EQ(f.LongMonthNames.value(8), QStringLiteral("September"));
    EXPECT_EQ(f.ShortDayNames.value(0), QStringLiteral("Sun"));

    // Locales are named explicitly, so the result does not depend on the settings of the machine
    // running the test.
    const TFormatSettings de = FormatSettingsFromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(de.ThousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(de.DateSeparator, QLatin1Char('.'));
    EXPECT_EQ(de.ShortDateFormat, QStringLiteral("dd.mm.yy"));
    EXPECT_EQ(de.LongDayNames.value(0), QStringLiteral("Sonntag"));
    const TFormatSettings us = FormatSettingsFromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Only parts of the formats are compared here: a twelve-hour clock and the month in first
    // place.
    EXPECT_TRUE(us.ShortTimeFormat.contains(QStringLiteral("ampm"))) << us.ShortTimeFormat.toStdString();
    EXPECT_TRUE(us.ShortDateFormat.startsWith(QLatin1Char('m'))) << us.ShortDateFormat.toStdString();
    // A locale that spells the month out between blanks has no date separator of its own: dates shown as
    // numbers keep the slash rather than becoming "18 12 2026".
    EXPECT_EQ(FormatSettingsFromLocale(QLocale::c()).DateSeparator, QLatin1Char('/'));
    EXPECT_EQ(FormatSettingsFromLocale(QLocale(QLocale::Dutch, QLocale::Netherlands)).DateSeparator, QLatin1Char('-'));
}

} // namespace

// A name cut to its column's length keeps whole characters: a character that would be split goes whole.
TEST(LeftWhole, CutsBeforeACharacterThatWouldNotFit)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");                // one character, two units
    const QString accented = QStringLiteral("e") + QChar(0x0301);               // e and its combining accent
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAC\xF0\x9F\x87\xA7"); // two regional indicators
    // With the two units of the emoji this makes 251, so a limit of 250 falls in the middle of the
    // character and 251 just holds it.
    const QString a249 = QString(249, 'a');
    // Length counts UTF-16 units, not visible characters. In "ab" + accented a limit of 3 would
    // keep the e but lose its accent, so both go. The flag takes four units: after "x" it fits at
    // 5, and at 3 neither of its halves may remain.
    struct TCase {
        QString Text;
        qsizetype Length;
        QString Kept;
    } cases[] = {
        {"abcdef", 3, "abc"},
        {"abc", 3, "abc"},
        {"abc", 10, "abc"},
        {"abc", 0, ""},
        {a249 + emoji + "z", 250, a249},
        {a249 + emoji + "z", 251, a249 + emoji},
        {"ab" + accented + "c", 3, "ab"},
        {"ab" + accented + "c", 4, "ab" + accented},
        {"x" + flag, 3, "x"},
        {"x" + flag, 5, "x" + flag},
    };
    for (const TCase &c : cases) {
        const QString kept = LeftWhole(c.Text, c.Length);
        EXPECT_EQ(kept, c.Kept) << c.Text.toStdString() << " to " << c.Length;
        // Keeping characters whole may only shorten the text; one unit over the limit would no
        // longer fit the column.
        EXPECT_LE(kept.size(), c.Length);
    }
}
