/*
 * Checks paper names and sizes, the conversion of lengths held in hundredths of an inch, and the
 * table that ties option keys to record fields. The first two tests run lists of cases through the
 * conversion functions and name the case that fails. The last walks ReportOptionKeys itself, so a
 * new entry is checked at once and only the total needs changing.
 */
#include "document/PrintDefs.h"
#include "util/SysUtils.h"

#include <QSet>

#include <climits>

#include <gtest/gtest.h>

TEST(PrintDefsTest, PaperNamesMatchExactlyElseA4)
{
    struct Case {
        const char *name;
        TOvPaperSize paper;
    };
    // Names are neither trimmed nor case-folded: "letter" and " A5" fall back to A4 just as an
    // unknown name does.
    const Case cases[] = {{"A4", opsA4},     {"A5", opsA5},  {"Letter", opsLetter}, {"Legal", opsLegal},
                          {"letter", opsA4}, {" A5", opsA4}, {"", opsA4},           {"Tabloid", opsA4}};
    for (const Case &c : cases)
        EXPECT_EQ(PaperSizeFromName(QString::fromLatin1(c.name)), c.paper) << c.name;
    // A4 in twips and inches describe the same sheet.
    EXPECT_NEAR(PaperWidths[opsA4] / 1440.0, PaperWidthsInch[opsA4], 0.01);
    EXPECT_NEAR(PaperHeights[opsLegal] / 1440.0, PaperHeightsInch[opsLegal], 0.01);
}

TEST(PrintDefsTest, LengthsShowAndReadInInchesAndCentimetres)
{
    // Cases are written with a point and changed to the local separator, so they also hold where
    // the locale uses a comma.
    const QChar dp = LocalFormatSettings().DecimalSeparator;
    const auto local = [dp](const char *text) { return QString::fromLatin1(text).replace('.', dp); };
    EXPECT_EQ(LengthToText(98, suInch), local("0.98"));
    EXPECT_EQ(LengthToText(98, suCm), local("2.49"));
    EXPECT_EQ(LengthToText(0, suCm), local("0.00"));
    EXPECT_EQ(LengthToText(-50, suInch), local("-0.50"));

    struct Case {
        const char *text;
        TOvUnits units;
        int hundredths;
    };
    // 1e12 inches would be 1e14 hundredths, beyond an int, so the result stops at INT_MAX.
    const Case cases[] = {
        {"2.5", suCm, 98}, // 2.5 / 2.54 * 100 = 98.43
        {"0.98", suInch, 98},  {"2.49", suCm, 98},        {"1", suInch, 100},       {"abc", suInch, 0},
        {"", suCm, 0},         {"0.125", suInch, 12}, // a tie goes to the even neighbour
        {"0.135", suInch, 14}, {"1e12", suInch, INT_MAX}, {"-1e12", suCm, INT_MIN},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LengthFromText(local(c.text), c.units), c.hundredths) << c.text << " " << c.units;
}

TEST(PrintDefsTest, EveryOptionKeyIsDistinctAndNamesItsOwnField)
{
    QSet<QString> keys;
    QSet<const void *> fields;
    TReportOptions record;
    for (const TReportOptionKey &k : ReportOptionKeys) {
        EXPECT_FALSE(keys.contains(QString::fromLatin1(k.Key))) << k.Key;
        keys.insert(QString::fromLatin1(k.Key));
        if (k.Flag) {
            // Applying the member pointer to one record gives an address per field, so two keys
            // tied to the same flag show up as a repeated address.
            const void *field = &(record.*k.Flag);
            EXPECT_FALSE(fields.contains(field)) << k.Key;
            fields.insert(field);
        }
    }
    // Output Device, Paper Size, Show More Question, Show More Stats and Format Style are read on their own.
    EXPECT_EQ(keys.size() + 5, 74);
}
