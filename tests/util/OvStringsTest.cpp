/*
 * Checks the text, number, date and stream routines, then the helpers that work on a whole
 * TStringList: trimming, separators, sorting and reading an INI section. Most tests run a table of
 * cases through one routine, with a trace that names the failing row. The functions below build
 * the inputs: format settings start from the fixed ones so that the machine's locale has no say,
 * and lists are turned into vectors for comparison. The INI tests write real files to a temporary
 * folder, while the stream tests stay in memory.
 */
#include "tests/common/TestSupport.h"
#include "util/StringUtils.h"
#include "util/StringsHelper.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{

std::string Std(const QString &s)
{
    return s.toStdString();
}

// Starts from the fixed settings and swaps the two number separators together, so that the point
// is free to mean thousands when the comma means decimals.
TFormatSettings CommaSettings()
{
    TFormatSettings s = FixedFormatSettings();
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char('.');
    s.DateSeparator = QLatin1Char('.');
    s.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    return s;
}

// The separator is a field of its own and is not derived from the format, so both have to be given
// to match. The date test depends on it: a text without the local separator skips the local
// format.
TFormatSettings SettingsWithDate(const char *format, char separator)
{
    TFormatSettings s = FixedFormatSettings();
    s.ShortDateFormat = QString::fromLatin1(format);
    s.DateSeparator = QLatin1Char(separator);
    return s;
}

TStringList ListOf(std::initializer_list<const char *> lines)
{
    TStringList list;
    for (const char *line : lines)
        list.Add(QString::fromUtf8(line));
    return list;
}

// A vector can be compared and printed by GoogleTest as a whole, so a wrong count and a wrong line
// both show in one failure.
std::vector<QString> LinesOf(const TStringList &list)
{
    std::vector<QString> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list[i]);
    return lines;
}

std::vector<QString> Expected(std::initializer_list<const char *> lines)
{
    std::vector<QString> v;
    for (const char *line : lines)
        v.push_back(QString::fromUtf8(line));
    return v;
}

QByteArray Utf16LeWithMark(const QString &text)
{
    QByteArray bytes("\xFF\xFE");
    // Iterating a QString yields UTF-16 code units, so characters outside the basic plane are
    // already split in two and need no special care. The low byte goes first, to agree with the FF
    // FE mark.
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// A random-access device that claims more bytes than a stream may hold, without holding any.
class HugeDevice : public QIODevice
{
public:
    // The device opens itself, since both seeking and reading need an open device.
    explicit HugeDevice(qint64 size) : fSize(size) { open(QIODevice::ReadOnly); }
    qint64 size() const override { return fSize; }
    // Saying that the device is not sequential is what makes its size and position count; for a
    // sequential one QIODevice::seek would not work.
    bool isSequential() const override { return false; }

protected:
    qint64 readData(char *, qint64) override
    {
        // Counts the attempts so that a test can show that no read took place. Returning 0 hands
        // over no data.
        ++fReads;
        return 0;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

public:
    int fReads = 0;

private:
    qint64 fSize;
};

} // namespace

// --- comparison and hashing ----------------------------------------------------------------------------------

TEST(OvStringsHash, FnvOverUtf16CodeUnitsKeptTo31Bits)
{
    struct Case {
        QString text;
        int expected;
    };
    // The empty text shows the starting value: the 32-bit FNV offset basis 2166136261 with its top
    // bit cleared is 2166136261 - 2147483648 = 18652613. Clearing that bit keeps the results from
    // being negative in an int. The accented letter and the emoji fix that UTF-16 units are
    // hashed, not UTF-8 bytes.
    const Case cases[] = {
        {"", 18652613},
        {"abc", 1134309195},
        {"TfrmOptions", 284189666},
        {"TfrmOptions_tbsAppearance", 2006162816},
        {QString(QChar(0x00e9)), 84696566},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), 347425414}, // two code units, not one code point
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Std(c.text));
        EXPECT_EQ(HashString(c.text), c.expected);
    }
}

TEST(OvStringsSameFloat, NaNEqualsOnlyNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float a, b;
        bool expected;
    };
    // NaN compares unequal even to itself, so a plain == would report a change between two missing
    // values. Apart from that the result follows ==: 0 and -0 are the same, and infinities match
    // by sign.
    const Case cases[] = {{1.5f, 1.5f, true}, {1.5f, 1.25f, false}, {nan, nan, true}, {nan, 0.0f, false},
                          {0.0f, nan, false}, {0.0f, -0.0f, true},  {inf, inf, true}, {inf, -inf, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        EXPECT_EQ(SameFloat(c.a, c.b), c.expected);
    }
}

// --- plurals ---------------------------------------------------------------------------------------------------

TEST(OvStringsPlural, IrregularWordsSuffixRulesAndPhrases)
{
    struct Case {
        const char *phrase;
        const char *expected;
    };
    // In a phrase the last word alone changes. The endings look at what stands before them: a
    // consonant and y gives "ies" as in Category, a vowel and y just adds s as in Day. A word that
    // consists of nothing but the ending, such as "y", "x" or "ch", simply gets an s. Irregular
    // words keep their case pattern, CHILD giving CHILDREN, and outer spaces are trimmed.
    const Case cases[] = {
        {"Child", "Children"},
        {"Mouse", "Mice"},
        {"CHILD", "CHILDREN"},
        {"Category", "Categories"},
        {"Day", "Days"},
        {"Key", "Keys"},
        {"Box", "Boxes"},
        {"Question", "Questions"},
        {"Examination paper", "Examination papers"},
        {"Multiple choice", "Multiple choices"},
        {"s", "ss"},
        {"y", "ys"},
        {"x", "xs"},
        {"ch", "chs"},
        {"Match", "Matches"},
        {"Class", "Classes"},
        {"Reference criterion", "Reference criteria"},
        {"Clinical Station", "Clinical Stations"},
        {"  Bank  ", "Banks"},
        {"Sheep", "Sheep"},
        {"OX", "OXEN"},
        {"This", "These"},
        {"Role Play person", "Role Play people"},
        {"Course objective", "Course objectives"},
        {"", ""},
        {"   ", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phrase);
        EXPECT_EQ(Pluralise(QString::fromLatin1(c.phrase)), QString::fromLatin1(c.expected));
    }
}

TEST(OvStringsPlural, ByCountKeepsTheWordForOneEitherSign)
{
    struct Case {
        int count;
        const char *expected;
    };
    // Zero takes the plural, as in "0 Categories"; just 1 and -1 keep the word.
    const Case cases[] = {{1, "Category"}, {-1, "Category"}, {0, "Categories"}, {2, "Categories"}, {-7, "Categories"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(PluraliseByCount(QStringLiteral("Category"), c.count), QString::fromLatin1(c.expected));
    }
}

// --- text routines ---------------------------------------------------------------------------------------------

TEST(OvStringsText, StartsWithTextComparesThePrefixOnly)
{
    struct Case {
        const char *text, *prefix;
        bool ignoreCase, expected;
    };
    // A text shorter than the prefix does not match, even when it agrees as far as it goes: "Qu"
    // does not start with "Que". An empty prefix matches any text, the empty one included.
    const Case cases[] = {{"Question", "Que", false, true},
                          {"Question", "que", false, false},
                          {"Question", "que", true, true},
                          {"Qu", "Que", true, false},
                          {"", "", false, true},
                          {"abc", "", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << "|" << c.prefix);
        EXPECT_EQ(StartsWithText(QString::fromLatin1(c.text), QString::fromLatin1(c.prefix), c.ignoreCase), c.expected);
    }
}

TEST(OvStringsText, RemovingCharactersAndJoining)
{
    // Only the space character goes; the tab at the end stays.
    EXPECT_EQ(RemoveSpaces(QStringLiteral(" a b  c\t")), QStringLiteral("abc\t"));
    // Nine characters are removed, the ones Windows forbids in file names. The dot stays, so an
    // extension survives.
    EXPECT_EQ(RemoveFileNameChars(QStringLiteral("a\\b/c:d*e?f\"g<h>i|j.k")), QStringLiteral("abcdefghij.k"));

    struct Join {
        const char *first, *second, *expected;
    };
    // The separator appears only between two non-empty parts, so a list can be built up from an
    // empty start without a leading comma.
    const Join joins[] = {{"a", "b", "a, b"}, {"", "b", "b"}, {"a", "", "a"}, {"", "", ""}};
    for (const Join &j : joins)
        EXPECT_EQ(JoinNonEmpty(QString::fromLatin1(j.first), QString::fromLatin1(j.second), QStringLiteral(", ")),
                  QString::fromLatin1(j.expected));
}

TEST(OvStringsText, ReplaceLineBreaksReplacesEachBreakOnce)
{
    struct Case {
        const char *text, *replacement, *expected;
    };
    // CR LF counts as one break and has to be recognised before a lone CR or LF. In "a\n\r\nb" the
    // first LF is one break and the following CR LF another, which gives "a||b"; two CRs in a row
    // are likewise two breaks.
    const Case cases[] = {
        {"a\r\nb\rc\nd", " ", "a b c d"},
        {"a\n\r\nb", "|", "a||b"},
        {"a\r\rb", "", "ab"},
        {"\r\n", "<br>", "<br>"},
        {"no breaks", "x", "no breaks"},
        // Normalising to CR LF must not multiply the breaks.
        {"a\r\nb\nc\rd", "\r\n", "a\r\nb\r\nc\r\nd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReplaceLineBreaks(QString::fromLatin1(c.text), QString::fromLatin1(c.replacement)),
                  QString::fromLatin1(c.expected));
    }
}

TEST(OvStringsText, PosTextFindsCaseInsensitivelyFromStart)
{
    struct Case {
        QString part, text;
        int start, expected;
    };
    // Positions count from 1 and 0 means not found. The result is counted from the start of the
    // text, not from where the search began: looking for "a" in "aXa" from 2 gives 3. An empty
    // part and a start outside the text both give 0. Case is ignored beyond ASCII as well, as the
    // accented pair shows.
    const Case cases[] = {
        {"ab", "xAB", 1, 2},
        {"ab", "xAB", 3, 0},
        {"ab", "xAB", 2, 2},
        {"a", "aXa", 2, 3},
        {"", "abc", 1, 0},
        {"a", "", 1, 0},
        {"a", "a", 0, 0},
        {"a", "a", -3, 0},
        {"a", "a", 5, 0},
        {"abcd", "abc", 1, 0},
        {QString(QChar(0x00e9)), QStringLiteral("x") + QChar(0x00c9), 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << Std(c.part) << "|" << Std(c.text) << "|" << c.start);
        EXPECT_EQ(PosText(c.part, c.text, c.start), c.expected);
    }
}

TEST(OvStringsText, IsAnsiTextTellsWhatWindows1252CanHold)
{
    struct Case {
        QString text;
        bool expected;
    };
    // The euro sign is U+20AC but has a place in Windows-1252, so a test for codes up to 255 would
    // wrongly refuse it.
    const Case cases[] = {
        {"plain", true},
        {"", true},
        {QString(QChar(0x20ac)), true}, // euro sign, 0x80
        {QString(QChar(0x00e9)), true},
        {QString(QChar(0x03a9)), false}, // Greek capital omega
        {QStringLiteral("?"), true},     // the replacement character itself round-trips
        {QStringLiteral("a") + QChar(0x4e2d), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Std(c.text));
        EXPECT_EQ(IsAnsiText(c.text), c.expected);
    }
}

TEST(OvStringsStream, DetectsByteOrderMarkAndReadsFromPosition)
{
    struct Case {
        QByteArray bytes;
        int skip;
        QString text;
        TTextEncoding encoding;
        int preamble;
    };
    // Data with zero bytes is given with its length, since the literal would otherwise end at the
    // first one. The mark and the following "a" are separate literals because a hexadecimal escape
    // would swallow the a as another digit. Text without a mark here is read as ANSI. In the row
    // that starts just behind a mark, the mark no longer counts, so the two bytes become two
    // characters.
    const Case cases[] = {
        {QByteArray(), 0, "", teANSI, 0},
        {"abc", 0, "abc", teANSI, 0},
        {"\x80\xe9", 0, QString(QChar(0x20ac)) + QChar(0x00e9), teANSI, 0},
        {"\xEF\xBB\xBF\xC3\xA9", 0, QString(QChar(0x00e9)), teUTF8BOM, 3},
        {QByteArray("\xFF\xFE"
                    "a\0b\0",
                    6),
         0, "ab", teUTF16LE, 2},
        {QByteArray("\xFE\xFF\0a\0b", 6), 0, "ab", teUTF16BE, 2},
        // The mark is looked for where the stream stands, not at the start of the data.
        {QByteArray("xy\xFF\xFE"
                    "a\0",
                    6),
         2, "a", teUTF16LE, 2},
        {QByteArray("\xFF\xFE"
                    "a\0",
                    4),
         2, QString::fromLatin1("a\0", 2), teANSI, 0},
        {"abc", 3, "", teANSI, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        QBuffer buffer;
        buffer.setData(c.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        ASSERT_TRUE(buffer.seek(c.skip));
        // The three outputs start with values that no expected result has, or that differ from
        // most, so a routine that returned early without setting them would be noticed.
        QString text = QStringLiteral("stale");
        TTextEncoding encoding = teUTF16BE;
        int preamble = -1;
        LoadStringFromStream(buffer, text, encoding, preamble);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(encoding, c.encoding);
        EXPECT_EQ(preamble, c.preamble);
        // The rest of the stream has to be used up, even when there was nothing but a mark or no
        // data at all.
        EXPECT_TRUE(buffer.atEnd());
    }
}

TEST(OvStringsStream, RefusesMoreThanTheLimitBeforeReading)
{
    // One byte more than the largest 32-bit Integer, the smallest size that must be refused.
    HugeDevice huge(qint64(std::numeric_limits<std::int32_t>::max()) + 1);
    // Written out instead of EXPECT_THROW because the message is checked too, including the limit
    // it names.
    try {
        LoadStringFromStream(huge);
        FAIL() << "no exception";
    } catch (const LoadStringFromStreamException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The LoadStringFromStream can only read up to a maximum of "
                                              "2147483647 bytes of data"));
    }
    // No read means that the size was judged first; reading first would try to load two gigabytes
    // before giving up.
    EXPECT_EQ(huge.fReads, 0);

    // The limit counts from the stream's position.
    HugeDevice atLimit(qint64(std::numeric_limits<std::int32_t>::max()) + 10);
    // Ten bytes are skipped, which leaves exactly the limit, and that is still allowed. The device
    // delivers no data, so the call goes through without reading two gigabytes.
    ASSERT_TRUE(atLimit.seek(10));
    EXPECT_NO_THROW(LoadStringFromStream(atLimit));
}

// --- dates -----------------------------------------------------------------------------------------------------

TEST(OvStringsDate, TriesLocalFormatThenTheThreeFixedOnes)
{
    struct Case {
        const char *text;
        TFormatSettings local;
        bool ok;
        int year, month, day;
    };
    const TFormatSettings uk = SettingsWithDate("dd/mm/yyyy", '/');
    const TFormatSettings us = SettingsWithDate("mm/dd/yyyy", '/');
    const TFormatSettings iso = SettingsWithDate("yyyy-mm-dd", '-');
    // The local format is tried when its separator occurs in the text, then the fixed ones in
    // turn. That makes "25.12.2023" readable under US settings, while 31 February fails in all of
    // them instead of rolling over into March.
    const Case cases[] = {
        {"25/12/2023", uk, true, 2023, 12, 25},
        {"12/25/2023", uk, true, 2023, 12, 25}, // not a UK date, read as month first
        {"01/02/2023", us, true, 2023, 1, 2},   // the local order wins when both could be read
        {"25.12.2023", us, true, 2023, 12, 25},
        {"2023-12-25", iso, true, 2023, 12, 25},
        {"25/12/2023", iso, true, 2023, 12, 25}, // no local separator: straight to the fixed formats
        {"31/02/2023", uk, false, 0, 0, 0},
        {"hello", uk, false, 0, 0, 0},
        {"", uk, false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The starting value is no date that the rows expect, so a success that did not set the
        // result would show.
        TDateTime date = -1;
        EXPECT_EQ(TryParseDate(QString::fromLatin1(c.text), date, c.local), c.ok);
        if (c.ok) {
            EXPECT_EQ(date, EncodeDate(c.year, c.month, c.day));
        }
    }
}

// --- numbers ---------------------------------------------------------------------------------------------------

TEST(OvStringsFloat, FormatFloatTextStripsZerosUnlessKept)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int decimals;
        bool keepZeros;
        double value;
        const char *expected;
    };
    // Ties round away from zero: 2.5 gives "3" and 0.125 gives "0.13", where rounding to even
    // would give 2 and 0.12. Both values are exact in binary, so they are real ties. Zeros are
    // stripped behind the decimal separator only, so 100 keeps its own, and a separator with
    // nothing left behind it goes too: 0.04 at one decimal is "0.0" and then "0".
    const Case cases[] = {
        {3, false, 2.5, "2.5"},   {3, false, 3.0, "3"},   {3, true, 2.5, "2.500"},
        {2, false, 10.0, "10"},   {2, false, 0.0, "0"},   {2, false, -0.5, "-0.5"},
        {0, false, 100.0, "100"}, {0, false, 2.5, "3"},   {2, false, 0.125, "0.13"},
        {1, false, 0.04, "0"},    {2, true, 0.0, "0.00"}, {4, false, 1234.5678, "1234.5678"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.decimals);
        EXPECT_EQ(FormatFloatText(c.decimals, QStringLiteral("n/a"), c.keepZeros, true, c.value),
                  QString::fromLatin1(c.expected));
    }
    // The second argument is the text for NaN. It comes back as given, spaces included, and
    // neither trimming nor zero padding is applied to it.
    EXPECT_EQ(FormatFloatText(2, QStringLiteral(" n/a "), false, true, nan), QStringLiteral(" n/a "));
    EXPECT_EQ(FormatFloatText(2, QString(), true, true, nan), QString());
}

TEST(OvStringsFloat, LocalSeparatorIsTheOneStripped)
{
    const TFormatSettings comma = CommaSettings();
    // The stripping has to look for the same separator that the formatting wrote; a search for a
    // point would leave "2,50" as it is.
    EXPECT_EQ(FormatFloatText(2, QString(), false, comma, 2.5), QStringLiteral("2,5"));
    EXPECT_EQ(FormatFloatText(2, QString(), false, comma, 10.0), QStringLiteral("10"));
    EXPECT_EQ(FormatFloatText(2, QString(), true, comma, 10.0), QStringLiteral("10,00"));
    // A number written with an exponent keeps its exponent digits.
    const QString big = FormatFloatText(2, QString(), false, true, 1e20);
    // Stripping zeros blindly from the end would turn the exponent 20 into 2 and change the value
    // enormously.
    EXPECT_TRUE(big.endsWith(QStringLiteral("20"))) << Std(big);

    // NaN is shown as "0" here, whereas FormatFloatText lets the caller choose the text.
    EXPECT_EQ(FloatToDisplayText(std::numeric_limits<double>::quiet_NaN(), 4), QStringLiteral("0"));
    EXPECT_EQ(FloatToDisplayText(1.5, 4), QStringLiteral("1.5"));
    EXPECT_EQ(FloatToDisplayText(4, 1.5), QStringLiteral("1.5")) << "the other argument order";
    EXPECT_EQ(FloatToDisplayText(1.0, 4), QStringLiteral("1"));
}

TEST(OvStringsFloat, ConvertDecimalSeparatorTouchesTheFirstOnly)
{
    const TFormatSettings comma = CommaSettings();
    const TFormatSettings point = FixedFormatSettings();
    struct Case {
        const char *text;
        bool toLocal;
        const TFormatSettings *local;
        const char *expected;
    };
    // Only the first separator is exchanged, so "1.5.2" becomes "1,5.2". Text already in the
    // wanted form stays as it is, and with a point as the local separator neither direction
    // changes anything, not even a comma.
    const Case cases[] = {
        {"1.5.2", true, &comma, "1,5.2"}, {"1,5,2", false, &comma, "1.5,2"}, {"12", true, &comma, "12"},
        {"1,5", true, &comma, "1,5"},     {"1.5", true, &point, "1.5"},      {"1,5", false, &point, "1,5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConvertDecimalSeparator(QString::fromLatin1(c.text), c.toLocal, *c.local),
                  QString::fromLatin1(c.expected));
    }

    TStringList list = ListOf({"1.5", "2", "3.25.1"});
    ConvertDecimalSeparators(list, true, comma);
    EXPECT_EQ(LinesOf(list), Expected({"1,5", "2", "3,25.1"}));
    // Converting back restores the original lines, because each direction touches just the first
    // separator that it looks for.
    ConvertDecimalSeparators(list, false, comma);
    EXPECT_EQ(LinesOf(list), Expected({"1.5", "2", "3.25.1"}));
}

// --- string-list helpers ---------------------------------------------------------------------------------------

TEST(HelpersLines, TrimAndDeleteEmptyKeepObjectsWithTheirLines)
{
    // The values do not matter; the addresses serve as distinct marks that tell which original
    // line an object came from.
    int tags[5] = {};
    // TrimStringsLines changes the list in place, so each variant starts from a newly built one.
    const auto build = [&] {
        TStringList list = ListOf({" a ", "", " \t ", "b\t", "c"});
        for (int i = 0; i < list.Count(); ++i)
            list.SetObject(i, &tags[i]);
        return list;
    };
    TStringList kept = build();
    // Without deletion a line of blanks turns into an empty line but keeps its place, so line
    // numbers stay valid.
    TrimStringsLines(kept, false);
    EXPECT_EQ(LinesOf(kept), Expected({"a", "", "", "b", "c"}));

    TStringList pruned = build();
    TrimStringsLines(pruned, true);
    EXPECT_EQ(LinesOf(pruned), Expected({"a", "b", "c"}));
    EXPECT_EQ(pruned.Objects(0), &tags[0]);
    EXPECT_EQ(pruned.Objects(1), &tags[3]);
    EXPECT_EQ(pruned.Objects(2), &tags[4]);
}

TEST(HelpersLines, SetTextDropsNulsTrimsAndKeepsEmptyLines)
{
    TStringList list = ListOf({"old"});
    // The length of 12 is given because the literal has a NUL as its second character and would
    // end there. The blank line in the middle is kept, while the break at the very end does not
    // add a fourth line. The former content, "old", is replaced.
    SetStringsText(list, QString::fromLatin1("a\0b \r\n\r\n  c\n", 12));
    EXPECT_EQ(LinesOf(list), Expected({"ab", "", "c"}));
    EXPECT_EQ(RemoveNulChars(QString::fromLatin1("\0x\0\0y\0", 6)), QStringLiteral("xy"));

    TStringList numbers = ListOf({"a1b2", "-3.5", "", "none"});
    // Signs and decimal points go as well, so "-3.5" becomes "35" and is no longer the same
    // number. Lines without digits are emptied but not removed.
    StripNonDigits(numbers);
    EXPECT_EQ(LinesOf(numbers), Expected({"12", "35", "", ""}));
}

TEST(HelpersSort, QuickSortLeavesEqualKeysInTheClassLibraryOrder)
{
    // Compares the first letter only, so the digits behind it show where lines with equal keys end
    // up.
    const auto byFirstChar = [](TStringList &list, int a, int b) {
        return int(list[a].at(0).unicode()) - int(list[b].at(0).unicode());
    };
    TStringList list = ListOf({"b1", "a1", "b2", "a2", "a3", "b3", "a4"});
    int tags[7] = {};
    for (int i = 0; i < list.Count(); ++i)
        list.SetObject(i, &tags[i]);
    SortStrings(list, byFirstChar);
    // The order among equal keys is part of what is expected. A stable sort would give a1, a2, a3,
    // a4, b1, b2, b3 and fail here, so the algorithm cannot be exchanged for one that merely sorts
    // correctly.
    EXPECT_EQ(LinesOf(list), Expected({"a2", "a3", "a4", "a1", "b1", "b3", "b2"}));
    // Objects travel with their lines: "a2" was line 3.
    EXPECT_EQ(list.Objects(0), &tags[3]);
    EXPECT_EQ(list.Objects(6), &tags[2]);

    TStringList part = ListOf({"c", "b", "a", "e", "d"});
    QuickSortStrings(part, 1, 3, [](TStringList &l, int a, int b) { return QString::compare(l[a], l[b]); });
    EXPECT_EQ(LinesOf(part), Expected({"c", "a", "b", "e", "d"}));
}

TEST(HelpersSort, AgreesWithTheListsOwnCustomSortOnRandomKeys)
{
    // The fixed seed repeats the same lists in every run, so a failing round can be reproduced.
    std::mt19937 random(20240611);
    const auto byKey = [](TStringList &list, int a, int b) {
        return int(list[a].at(0).unicode()) - int(list[b].at(0).unicode());
    };
    for (int round = 0; round < 50; ++round) {
        TStringList mine;
        const int n = 2 + int(random() % 40);
        // Five letters over up to 41 lines make equal keys common, and the number behind the
        // letter makes every line unique, so a different order among equals shows up.
        for (int i = 0; i < n; ++i)
            mine.Add(QString(QChar(char16_t(u'a' + random() % 5))) + QString::number(i));
        // The copy has to be taken before the first sort, as both sorts must start from the same
        // order for their ties to be comparable.
        TStringList theirs(mine);
        SortStrings(mine, byKey);
        theirs.CustomSort(byKey);
        ASSERT_EQ(LinesOf(mine), LinesOf(theirs)) << "round " << round;
    }
}

TEST(HelpersSort, ShortListsNeverCallTheComparison)
{
    int calls = 0;
    const auto counting = [&](TStringList &, int, int) {
        ++calls;
        return 0;
    };
    TStringList empty;
    SortStrings(empty, counting);
    TStringList one = ListOf({"x"});
    SortStrings(one, counting);
    // With fewer than two lines there is nothing to compare. Comparisons like the ones above read
    // list[a] and list[b], so a call for an empty list would go past its end.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(LinesOf(one), Expected({"x"}));
}

class HelpersIniSection : public testing::Test
{
protected:
    // A failed ASSERT in SetUp skips the test body, so no test goes on to write without a folder.
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
    // The path is the same for each call, so a test has one file at a time and has to read it
    // before writing the next.
    QString Write(const QByteArray &bytes)
    {
        const QString path = fDir.filePath(QStringLiteral("section.ini"));
        EXPECT_TRUE(testsupport::WriteFileBytes(path, bytes));
        return path;
    }
    QTemporaryDir fDir;
};

TEST_F(HelpersIniSection, AddsTheLinesOfTheFirstMatchingSection)
{
    // The section name matches without regard to case and the first match counts, so the later
    // [LOGIN] is not merged in. Lines are trimmed outside, but the spaces around the equals sign
    // stay; comments, quotes and lines without an equals sign come through unchanged, and blank
    // lines are dropped.
    const QString path = Write("top=1\r\n[Other]\r\nx=1\r\n[login]\r\n  User = anna  \r\n\r\n;note\r\n"
                               "Flag=\"quoted\"\r\nbare line\r\n[Next]\r\ny=2\r\n[LOGIN]\r\nlater=3\r\n");
    // The result is added to what the list already holds, so a caller who wants the section alone
    // has to pass an empty list.
    TStringList list = ListOf({"kept"});
    ReadIniSection(path, QStringLiteral("Login"), list);
    EXPECT_EQ(LinesOf(list), Expected({"kept", "User = anna", ";note", "Flag=\"quoted\"", "bare line"}));

    TStringList none;
    ReadIniSection(path, QStringLiteral("Missing"), none);
    // A missing file is treated like a missing section: nothing is added and no exception is
    // raised.
    ReadIniSection(fDir.filePath(QStringLiteral("absent.ini")), QStringLiteral("Login"), none);
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(HelpersIniSection, DecodesMarkedUtf8AndAnsiFiles)
{
    struct Case {
        QByteArray bytes;
        const char *name;
    };
    // The first two files have no mark and differ in content only: the lone E9 byte is not valid
    // UTF-8 and is read as ANSI, while C3 A9 is valid and read as UTF-8. The last file also ends
    // without a line break, and its final line still has to arrive.
    const Case cases[] = {
        {"[S]\r\nName=Ren\xe9\r\n", "ANSI"},
        {"[S]\r\nName=Ren\xc3\xa9\r\n", "UTF-8"},
        {"\xEF\xBB\xBF[S]\r\nName=Ren\xc3\xa9\r\n", "UTF-8 with mark"},
        {Utf16LeWithMark(QStringLiteral("[S]\nName=Ren") + QChar(0x00e9)), "UTF-16"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TStringList list;
        ReadIniSection(Write(c.bytes), QStringLiteral("S"), list);
        EXPECT_EQ(LinesOf(list), std::vector<QString>{QStringLiteral("Name=Ren") + QChar(0x00e9)});
    }
}

TEST_F(HelpersIniSection, StopsAtTenMebibytesOfSectionText)
{
    const QByteArray line = "k=" + QByteArray(998, 'v'); // 1000 characters, 1001 with its terminator
    QByteArray bytes = "[Big]\n";
    // 11000 lines of 1001 bytes are 11,011,000 bytes, more than the 10,485,760 allowed, so the
    // limit is reached before the section ends.
    for (int i = 0; i < 11000; ++i)
        bytes += line + "\n";
    TStringList list;
    ReadIniSection(Write(bytes), QStringLiteral("Big"), list);
    // 10,485,760 / 1001 is 10,475 whole lines with 285 characters to spare. The line that would
    // cross the limit is left out entirely, not cut short.
    EXPECT_EQ(list.Count(), 10 * 1024 * 1024 / 1001);
}
