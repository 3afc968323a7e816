/*
 * Checks three things that depend on fixed ordinals and fixed texts: the tables indexed by
 * question style and similar enums, the style lists offered to users, and the conversion between
 * numbers and their numeric, Roman or letter form. The list tests fill a TStringList and read the
 * styles back through QuestionStyleFromList, so writer and reader are held to the same object
 * layout. The numbering tests first try the Roman and letter routines alone, then NumberToText and
 * TextToNumber, which choose between the forms by TNumberStyle. TextToNumber takes its style by
 * reference: nsNone asks it to detect the style and write it back, while another style is obeyed
 * and left as it was.
 */
#include "util/StringList.h"
#include "util/TLHVDefs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace
{

// Packs an ordinal into the pointer-sized object slot of a list line. No object stands behind the
// pointer, so it must not be dereferenced or deleted.
void *StyleObject(std::intptr_t value)
{
    return reinterpret_cast<void *>(value);
}

} // namespace

// --- name tables -----------------------------------------------------------------------------------------------

TEST(LHVDefsNames, StyleTablesAreEmptyForNoneAndForMultipleCorrectAnswerOutsideTheDisplayNames)
{
    // The name travels with its table so that a failure inside the loop says which table was
    // wrong.
    const std::vector<std::pair<const char *, const TQuestionStyleTable *>> tables = {
        {"StyleTableNames", &StyleTableNames},
        {"StyleItemTableNames", &StyleItemTableNames},
        {"StyleStatsTableNames", &StyleStatsTableNames},
        {"StyleItemStatsTableNames", &StyleItemStatsTableNames},
        {"StatsFacilityFields", &StatsFacilityFields},
        {"ItemStatsFacilityFields", &ItemStatsFacilityFields},
        {"StatsBiserialFields", &StatsBiserialFields},
        {"ItemStatsBiserialFields", &ItemStatsBiserialFields},
        {"StatsDiscriminationFields", &StatsDiscriminationFields},
        {"ItemStatsDiscriminationFields", &ItemStatsDiscriminationFields},
        {"StatsPassMarkFields", &StatsPassMarkFields},
        {"ItemStatsPassMarkFields", &ItemStatsPassMarkFields},
        {"StatsEbelFields", &StatsEbelFields},
        {"ItemStatsEbelFields", &ItemStatsEbelFields},
        {"StatsCCTFields", &StatsCCTFields},
        {"ItemStatsCCTFields", &ItemStatsCCTFields},
    };
    for (const auto &[name, table] : tables) {
        SCOPED_TRACE(name);
        // An empty entry stands for a style that has no table or column of its own; code that
        // builds a query from these names has to test for it first.
        EXPECT_TRUE((*table)[qsNone].isEmpty());
        EXPECT_TRUE((*table)[qsMultipleCA].isEmpty());
    }
    // The display names are the exception: Multiple Correct Answer can be shown to the user
    // although the tables above hold nothing for it.
    EXPECT_TRUE(QuestionStyleNames[qsNone].isEmpty());
    EXPECT_EQ(QuestionStyleNames[qsMultipleCA], QStringLiteral("Multiple Correct Answer"));
}

TEST(LHVDefsNames, StylesSharingATableReadTheSameStatisticsColumns)
{
    // Modified essay and patient management problems live in the same tables, so their entries must agree
    // everywhere or the question list would read a column the table lacks.
    const std::vector<const TQuestionStyleTable *> tables = {
        &StyleTableNames,     &StyleItemTableNames, &StyleStatsTableNames, &StyleItemStatsTableNames,
        &StatsFacilityFields, &StatsPassMarkFields, &StatsEbelFields,      &StatsCCTFields};
    for (const TQuestionStyleTable *table : tables)
        EXPECT_EQ((*table)[qsEssay], (*table)[qsPMP]);
    // The loop proves that two entries agree, which two empty or equally wrong entries would do as
    // well. These literals tie some of them to a real name.
    EXPECT_EQ(StyleTableNames[qsPMP], QStringLiteral("essay"));
    EXPECT_EQ(StatsBiserialFields[qsMultipleTF], QStringLiteral("qncorr"));
    EXPECT_EQ(StatsFacilityFields[qsExtended], QStringLiteral("mean"));
    EXPECT_EQ(ItemStatsPassMarkFields[qsExtended], QStringLiteral("passmark"));
}

TEST(LHVDefsNames, IndexesOutsideATableReadAsEmptyText)
{
    // Ordinals come from database columns; a damaged row must not read outside the table.
    EXPECT_TRUE(QuestionStyleNames[static_cast<TQuestionStyle>(10)].isEmpty());
    // A plain integer index can also be negative, so the lower bound needs its own check beside
    // the upper one.
    EXPECT_TRUE(QuestionStyleNames[-1].isEmpty());
    EXPECT_TRUE(ExamStatusNames[static_cast<TExamStatus>(99)].isEmpty());
    EXPECT_TRUE(TrueFalseNames[3].isEmpty());

    // The table is indexed by the stored answer plus one, because the answer starts at -1: -1
    // reads entry 0, "Void", and 1 reads entry 2, "True". Entry 3, tried above, is therefore the
    // first one past the end.
    EXPECT_EQ(TrueFalseNames[-1 + 1], QStringLiteral("Void"));
    EXPECT_EQ(TrueFalseNames[1 + 1], QStringLiteral("True"));
    EXPECT_EQ(ExamStatusNames[esActive], QStringLiteral("Locked"));
    // The ampersand is part of the stored caption. Qt widgets take it as the mark of the shortcut
    // letter, but plain text output would show it.
    EXPECT_EQ(PersonTypeCaptions[ptRolePlayer], QStringLiteral("R&ole Player"));
    EXPECT_EQ(StationStyleNames[ossNone], QStringLiteral("(none defined)"));
    EXPECT_EQ(OSCEStyleCodes[osWritten], QStringLiteral("WWA"));
    EXPECT_EQ(NumberStyleNames[nsRomanUpper], QStringLiteral("Roman (I,II,III...)"));
}

TEST(LHVDefsNames, BorderSetKeepsOneBitPerSideInOrdinalOrder)
{
    // bsLeft is ordinal 0 and bsBottom ordinal 3, so the set is 1 + 8 = 0b1001. Adding bsDefault,
    // ordinal 4, gives 0b11001, and taking bsLeft out again leaves 0b11000.
    TBorder border{bsLeft, bsBottom};
    EXPECT_EQ(border.Bits(), 0b1001u);
    EXPECT_TRUE(border.Contains(bsBottom));
    EXPECT_FALSE(border.Contains(bsTop));
    border.Include(bsDefault);
    border.Exclude(bsLeft);
    EXPECT_EQ(border.Bits(), 0b11000u);
    // Bits beyond the five sides are dropped on the way in, so 0xFF becomes 0b11111 and two sets
    // with the same sides have the same bits.
    EXPECT_EQ(TBorder::FromBits(0xFF).Bits(), 0b11111u);
    EXPECT_TRUE(TBorder().IsEmpty());
}

// --- style lists -----------------------------------------------------------------------------------------------

TEST(LHVDefsStyleList, FillOffersEveryStyleButNoneAndMultipleCorrectAnswer)
{
    TStringList list;
    // This line has to be gone after the fill; if the list were merely added to, the count below
    // would be nine instead of eight.
    list.Add(QStringLiteral("left over"));
    FillQuestionStyles(list, false);
    const std::vector<std::pair<QString, TQuestionStyle>> expected = {{"Single Correct Answer", qsSingleCA},
                                                                      {"Multiple True/False", qsMultipleTF},
                                                                      {"Single True/False", qsSingleTF},
                                                                      {"Extended Matching", qsExtended},
                                                                      {"Modified Essay", qsEssay},
                                                                      {"Short Written Answer", qsShortEssay},
                                                                      {"OSCE Station", qsOSCE},
                                                                      {"Patient Management Problem", qsPMP}};
    ASSERT_EQ(list.Count(), int(expected.size()));
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list[i], expected[size_t(i)].first);
        // The object slot holds the bare ordinal, which lets a row be turned back into its style
        // without going through the displayed text.
        EXPECT_EQ(reinterpret_cast<std::intptr_t>(list.Objects(i)), expected[size_t(i)].second);
        EXPECT_EQ(QuestionStyleFromList(list, i), expected[size_t(i)].second);
    }

    // Refilling the same list shows again that old rows are replaced: one blank row plus the eight
    // styles gives nine, not seventeen.
    FillQuestionStyles(list, true);
    ASSERT_EQ(list.Count(), 9);
    EXPECT_TRUE(list[0].isEmpty());
    // The blank row has a null object and an empty text, and together these read back as qsNone.
    // The real styles move down by one, so a row number alone does not tell the style.
    EXPECT_EQ(list.Objects(0), nullptr);
    EXPECT_EQ(QuestionStyleFromList(list, 0), qsNone);
    EXPECT_EQ(QuestionStyleFromList(list, 1), qsSingleCA);
}

TEST(LHVDefsStyleList, StyleFromListUsesLowByteOfObjectThenNameIgnoringCase)
{
    TStringList list;
    // A null object carries no style, so the reader falls back on the text of the line and
    // compares it without regard to case.
    list.AddObject(QStringLiteral("extended matching"), nullptr);
    // The object wins over the text, and only its low byte counts: 0x100 + qsOSCE still reads as
    // qsOSCE, although the text names no style.
    list.AddObject(QStringLiteral("whatever text"), StyleObject(0x100 + qsOSCE));
    // The fallback by name knows this style too, even though FillQuestionStyles does not offer it.
    list.AddObject(QStringLiteral("MULTIPLE CORRECT ANSWER"), nullptr);
    list.AddObject(QStringLiteral("Not a style"), nullptr);

    struct Case {
        int index;
        TQuestionStyle expected;
    };
    const Case cases[] = {{0, qsExtended}, {1, qsOSCE}, {2, qsMultipleCA}, {3, qsNone}, {-1, qsNone}, {4, qsNone}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(QuestionStyleFromList(list, c.index), c.expected);
    }
}

// --- numbering -------------------------------------------------------------------------------------------------

TEST(NumberingRoman, WritesAbsoluteValueAndBoundsAbsurdInput)
{
    struct Case {
        std::int64_t value;
        const char *expected;
    };
    // Zero has no Roman form and gives empty text, and the sign is dropped, so -3 writes "III".
    // The magnitude of the smallest 64-bit value does not fit the same type, so a plain negation
    // would overflow; that case and the other values beyond MaxRomanValue come back empty.
    const Case cases[] = {
        {0, ""},
        {1, "I"},
        {4, "IV"},
        {14, "XIV"},
        {1994, "MCMXCIV"},
        {3999, "MMMCMXCIX"},
        {-3, "III"},
        {std::numeric_limits<int>::min(), ""},
        {std::numeric_limits<std::int64_t>::min(), ""},
        {MaxRomanValue + 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IntToRoman(c.value), QString::fromLatin1(c.expected));
    }
    // There is no sign above M, so thousands are written by repeating it. The limit is a whole
    // number of thousands, which is why the expected text holds nothing but M, and it is still
    // written while one more is refused.
    EXPECT_EQ(IntToRoman(MaxRomanValue), QString(int(MaxRomanValue / 1000), QLatin1Char('M')));
    EXPECT_EQ(IntToRoman(-MaxRomanValue), IntToRoman(MaxRomanValue));
}

TEST(NumberingRoman, ReadsEitherCaseAndRefusesOtherCharacters)
{
    struct Case {
        const char *text;
        int expected;
    };
    // Smaller signs before a larger one are subtracted even when there are several: "IIX" is 10 -
    // 1 - 1 = 8. One foreign character, a space included, refuses the whole text rather than the
    // part after it. Refused and empty text both give 0.
    const Case cases[] = {
        {"xiv", 14}, {"IIX", 8}, {"MCMXCIV", 1994}, {"mcmxciv", 1994}, {"iv", 4},  {"VI", 6},
        {"", 0},     {"XA", 0},  {"X V", 0},        {"1", 0},          {"c", 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RomanToInt(QString::fromLatin1(c.text)), c.expected);
    }
    // 3,000,000 "M"s do not fit an Integer: not a number, rather than a wrapped value.
    EXPECT_EQ(RomanToInt(QString(3000000, QLatin1Char('M'))), 0);
}

TEST(NumberingLetters, BijectiveBaseTwentySixBothWays)
{
    struct Case {
        std::int64_t value;
        const char *letters;
    };
    // Letters are digits from 1 to 26 without a zero: 27 is 1*26 + 1, "aa"; 52 is 1*26 + 26, "az";
    // 702 is 26*26 + 26, "zz"; and 703 needs a third letter. An ordinary base 26 with a zero digit
    // would go wrong at the multiples of 26.
    const Case cases[] = {
        {1, "a"},   {26, "z"},   {27, "aa"},   {52, "az"},
        {53, "ba"}, {702, "zz"}, {703, "aaa"}, {std::numeric_limits<int>::max(), "fxshrxw"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IntToLetters(c.value), QString::fromLatin1(c.letters));
        // The sign is lost in letters, so a negative number does not survive the way back: -27
        // writes "aa", which reads as 27.
        EXPECT_EQ(IntToLetters(-c.value), QString::fromLatin1(c.letters));
        EXPECT_EQ(LettersToInt(QString::fromLatin1(c.letters)), c.value);
        EXPECT_EQ(LettersToInt(QString::fromLatin1(c.letters).toUpper()), c.value);
    }
    EXPECT_EQ(IntToLetters(0), QString());
    // The magnitude of the minimum is one more than the maximum, so the two texts differ by one in
    // the last letter, h against g. The writer must therefore take the magnitude without
    // overflowing 64 bits.
    EXPECT_EQ(IntToLetters(std::numeric_limits<std::int64_t>::min()), QStringLiteral("crpxnlskvljfhh"));
    EXPECT_EQ(IntToLetters(std::numeric_limits<std::int64_t>::max()), QStringLiteral("crpxnlskvljfhg"));
}

TEST(NumberingLetters, ReadingRefusesForeignCharactersAndValuesBeyondInteger)
{
    struct Case {
        QString text;
        int expected;
    };
    // Empty text gives 0 but unusable text gives -1, unlike the Roman reader, which gives 0 for
    // both. An accented letter counts as foreign. The last row has both faults at once, an
    // overflow and a foreign character, and still has to end in -1.
    const Case cases[] = {
        {"", 0},
        {"a1", -1},
        {"a b", -1},
        {"\u00e9", -1},
        {"fxshrxx", -1},                     // one past the largest Integer
        {QString(40, QLatin1Char('z')), -1}, // would overflow 64 bits too
        {QString(40, QLatin1Char('z')) + "1", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(LettersToInt(c.text), c.expected);
    }
}

TEST(NumberingRoundTrip, EveryNumberReadsBackInEveryStyle)
{
    const TNumberStyle styles[] = {nsNumeric, nsRoman, nsLowerCase, nsUpperCase, nsRomanUpper};
    for (TNumberStyle style : styles) {
        // The range starts at 1 because 0 is written as empty text and would not show a style. It
        // ends at 5000 to take in letter texts of one, two and three letters and Roman numerals
        // beyond 3999.
        for (int n = 1; n <= 5000; ++n) {
            // TextToNumber may write to its style argument, so it gets a copy and the loop's own
            // style stays as the value to compare with.
            TNumberStyle given = style;
            const QString text = NumberToText(n, style);
            // ASSERT ends the test at the first mismatch; EXPECT could report thousands of
            // follow-on failures from one fault.
            ASSERT_EQ(TextToNumber(text, given), n) << text.toStdString() << " style " << style;
            ASSERT_EQ(given, style);
        }
    }
}

TEST(NumberingText, WritesInStyleAndKeepsTheLastWidthCharacters)
{
    struct Case {
        std::int64_t value;
        TNumberStyle style;
        int width;
        const char *expected;
    };
    // Width 0 means no cut; otherwise the rightmost characters are kept and shorter text is not
    // padded. So 1994 is "mcmxciv" and width 3 leaves "civ", while -12 at width 2 loses its sign
    // and reads "12". Zero is empty even in numeric style. The last row, 2 to the power of 40,
    // needs the full 64-bit argument.
    const Case cases[] = {
        {-3, nsNumeric, 0, "-3"},     {-3, nsRoman, 0, "iii"},
        {1234, nsNumeric, 2, "34"},   {1234, nsNumeric, 4, "1234"},
        {1234, nsNumeric, 9, "1234"}, {0, nsNumeric, 0, ""},
        {0, nsUpperCase, 0, ""},      {5, nsNone, 0, ""},
        {28, nsLowerCase, 0, "ab"},   {28, nsUpperCase, 0, "AB"},
        {-28, nsUpperCase, 0, "AB"},  {14, nsRomanUpper, 0, "XIV"},
        {1994, nsRoman, 3, "civ"},    {703, nsUpperCase, 2, "AA"},
        {-12, nsNumeric, 2, "12"},    {std::int64_t(1) << 40, nsNumeric, 0, "1099511627776"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        SCOPED_TRACE(c.style);
        EXPECT_EQ(NumberToText(c.value, c.style, c.width), QString::fromLatin1(c.expected));
    }
}

TEST(NumberingText, DetectsTheStyleWhenNoneIsGiven)
{
    struct Case {
        const char *text;
        int value;
        TNumberStyle style;
    };
    // Text made up of Roman signs is taken as Roman before letters are tried: "c" is 100, not 3,
    // and "iv" is 4. "ab" holds a letter that is no Roman sign, so it reads as 1*26 + 2 = 28.
    // Upper case is reported when the whole text is in capitals; mixed case counts as the
    // lower-case style. Empty or unusable text leaves nsNone.
    const Case cases[] = {
        {"iv", 4, nsRoman},      {"IV", 4, nsRomanUpper}, {"c", 100, nsRoman}, {"ab", 28, nsLowerCase},
        {"Ab", 28, nsLowerCase}, {"AB", 28, nsUpperCase}, {"a1", -1, nsNone},  {"12", 12, nsNumeric},
        {"-3", -3, nsNumeric},   {"", 0, nsNone},         {"Xi", 11, nsRoman}, {"Z", 26, nsUpperCase},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // nsNone on entry is what asks for detection; the variable then receives the style found.
        TNumberStyle style = nsNone;
        EXPECT_EQ(TextToNumber(QString::fromLatin1(c.text), style), c.value);
        EXPECT_EQ(style, c.style);
    }
}

TEST(NumberingText, ReadsInTheGivenStyleWithoutChangingIt)
{
    struct Case {
        const char *text;
        TNumberStyle style;
        int value;
    };
    // A given style settles texts that detection would read otherwise: "iv" as letters is 9*26 +
    // 22 = 256. The case of the text does not have to match the style. What a refused text returns
    // depends on the style, 0 for numeric and Roman but -1 for letters.
    const Case cases[] = {
        {"12x", nsNumeric, 0},   {"99999999999", nsNumeric, 0}, {"xiv", nsRomanUpper, 14}, {"XIV", nsRoman, 14},
        {"ab", nsUpperCase, 28}, {"iv", nsLowerCase, 256},      {"7", nsRoman, 0},         {"7", nsLowerCase, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TNumberStyle style = c.style;
        EXPECT_EQ(TextToNumber(QString::fromLatin1(c.text), style), c.value);
        // The style stays put even when the text could not be read, or was written in the other
        // case.
        EXPECT_EQ(style, c.style);
    }
}
