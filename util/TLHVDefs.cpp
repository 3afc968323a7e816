/*
 * Holds the constant texts for the enumerations and converts whole numbers to and from the
 * decimal, Roman and letter forms used for numbering. NumberToText picks a converter by style;
 * TextToNumber runs the other way and works out the style itself when the caller names none.
 * FillQuestionStyles puts style ordinals into the object slots of a list, where
 * QuestionStyleFromList reads them back. The converters raise no error on bad input: they answer
 * with an empty text, 0 or -1.
 */
#include "util/TLHVDefs.h"

#include "util/StringList.h"

#include <limits>

// Constant initialization makes these tables ready before any dynamic initializer runs, so static
// objects elsewhere can read them. The position of an entry is its ordinal.
constinit const TNameTable<TBankStatus, 4> BankStatusNames({"", "Inactive", "Active", "Deleted"});
// The texts differ from the enumerators: esInactive reads "Unlocked" and esActive reads "Locked".
constinit const TNameTable<TExamStatus, 5> ExamStatusNames({"", "Unlocked", "Locked", "Complete", "Deleted"});
constinit const TNameTable<TNumberStyle, 6> NumberStyleNames({"no numbers", "Numeric (1,2,3...)", "Roman (i,ii,iii...)",
                                                              "Lower Case (a,b,c...)", "Upper Case (A,B,C...)",
                                                              "Roman (I,II,III...)"});
constinit const TNameTable<int, 3> TrueFalseNames({"Void", "False", "True"});
constinit const TNameTable<TOSCEStnStyle, 7> StationStyleNames({"(none defined)", "Header", "Preparatory", "Written",
                                                                "Interactive", "Role Play", "Rest"});
// The ampersand marks the shortcut letter of a Qt caption; PersonTypeNames holds the same texts
// without it.
constinit const TNameTable<TPersonType, 5> PersonTypeCaptions({"Can&didate", "E&xaminer", "R&ole Player", "Other",
                                                               "All"});
constinit const TNameTable<TPersonType, 5> PersonTypeNames({"Candidate", "Examiner", "Role Player", "Other", "All"});
constinit const TNameTable<TOSCEStyle, 6> OSCEStyleCodes({"", "MEQ", "OSCE", "EMQ", "CRQ", "WWA"});

// Columns: none, SingleCA, MultipleCA, MultipleTF, SingleTF, Extended, Essay, ShortEssay, OSCE, PMP.
constinit const TQuestionStyleTable QuestionStyleNames({"", "Single Correct Answer", "Multiple Correct Answer",
                                                        "Multiple True/False", "Single True/False", "Extended Matching",
                                                        "Modified Essay", "Short Written Answer", "OSCE Station",
                                                        "Patient Management Problem"});
// qsEssay and qsPMP share the essay tables, so a table name alone does not identify the style.
constinit const TQuestionStyleTable StyleTableNames({"", "sca", "", "mtf", "stf", "em", "essay", "swa", "osce",
                                                     "essay"});
constinit const TQuestionStyleTable StyleItemTableNames({"", "scait", "", "mtfit", "", "emit", "essayit", "", "osceit",
                                                         "essayit"});
constinit const TQuestionStyleTable StyleStatsTableNames({"", "scast", "", "mtfst", "stfst", "emst", "essayst", "swast",
                                                          "oscest", "essayst"});
constinit const TQuestionStyleTable StyleItemStatsTableNames({"", "scaitst", "", "mtfitst", "", "emitst", "essayitst",
                                                              "", "osceitst", "essayitst"});
// For qsMultipleTF and qsExtended the question level holds a mean, and the facility is a column of
// the item level instead.
constinit const TQuestionStyleTable StatsFacilityFields({"", "facility", "", "mean", "facility", "mean", "facility",
                                                         "facility", "facility", "facility"});
constinit const TQuestionStyleTable ItemStatsFacilityFields({"", "", "", "facility", "", "facility", "", "", "", ""});
constinit const TQuestionStyleTable StatsBiserialFields({"", "pointbiser", "", "qncorr", "pointbiser", "", "", "", "",
                                                         ""});
constinit const TQuestionStyleTable ItemStatsBiserialFields({"", "", "", "pointbiser", "", "pointbiser", "", "", "",
                                                             ""});
constinit const TQuestionStyleTable StatsDiscriminationFields({"", "itemdisc", "", "", "itemdisc", "", "", "", "", ""});
constinit const TQuestionStyleTable ItemStatsDiscriminationFields({"", "", "", "itemdisc", "", "itemdisc", "", "", "",
                                                                   ""});
// qsExtended has its pass mark at item level only; the Ebel and CCT pairs below follow the same
// split.
constinit const TQuestionStyleTable StatsPassMarkFields({"", "passmark", "", "passmark", "passmark", "", "passmark",
                                                         "passmark", "passmark", "passmark"});
constinit const TQuestionStyleTable ItemStatsPassMarkFields({"", "", "", "", "", "passmark", "", "", "", ""});
constinit const TQuestionStyleTable StatsEbelFields({"", "ebelscore", "", "ebelscore", "ebelscore", "", "ebelscore",
                                                     "ebelscore", "ebelscore", "ebelscore"});
constinit const TQuestionStyleTable ItemStatsEbelFields({"", "", "", "", "", "ebelscore", "", "", "", ""});
constinit const TQuestionStyleTable StatsCCTFields({"", "cctscore", "", "cctscore", "cctscore", "", "cctscore",
                                                    "cctscore", "cctscore", "cctscore"});
constinit const TQuestionStyleTable ItemStatsCCTFields({"", "", "", "", "", "cctscore", "", "", "", ""});

namespace
{

// In rising order, matching RomanDigitValues index by index; RomanToInt also compares these
// positions as ranks.
constexpr char RomanLetters[] = "IVXLCDM";
constexpr int IntegerMax = std::numeric_limits<int>::max();

// |value| without the overflow that negating the most negative value would be.
std::uint64_t Magnitude(std::int64_t value)
{
    // Unsigned subtraction wraps modulo 2^64, so -2^63 gives 2^63, which a signed 64-bit integer
    // cannot hold.
    return value < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

bool TryDecimal(const QString &text, int &value)
{
    bool ok = false;
    // Text that is no decimal number, or one outside the int range, leaves value untouched.
    const int v = text.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

QString AsciiUpper(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return result;
}

// Restricted to ASCII on purpose of the a-z check in LettersToInt: full Unicode lowercasing would
// turn the Kelvin sign into a plain k and let it pass.
QString AsciiLower(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() - u'A' + u'a');
    return result;
}

} // namespace

void FillQuestionStyles(TStringList &list, bool withEmptyEntry)
{
    list.Clear();
    if (withEmptyEntry)
        list.AddObject(QString(), nullptr);
    for (int s = qsSingleCA; s < QuestionStyleCount; ++s) {
        if (s == qsMultipleCA)
            continue;
        // The ordinal itself is stored in the pointer, so the slot must never be dereferenced or
        // freed.
        list.AddObject(QuestionStyleNames[s], reinterpret_cast<void *>(static_cast<std::intptr_t>(s)));
    }
}

TQuestionStyle QuestionStyleFromList(const TStringList &list, int index)
{
    if (index < 0 || index >= list.Count())
        return qsNone;
    // Only the low byte counts. Zero, as in the empty entry, means no ordinal is stored, and the
    // entry's text decides instead.
    const auto tag = static_cast<unsigned>(reinterpret_cast<std::intptr_t>(list.Objects(index)) & 0xFF);
    if (tag != 0)
        return static_cast<TQuestionStyle>(tag);
    const QString text = list[index];
    // The first match wins, so an empty text gives qsNone at once. The name of qsMultipleCA is
    // still recognised here, although FillQuestionStyles leaves it out.
    for (int s = qsNone; s < QuestionStyleCount; ++s)
        if (QString::compare(QuestionStyleNames[s], text, Qt::CaseInsensitive) == 0)
            return static_cast<TQuestionStyle>(s);
    return qsNone;
}

// The sign is dropped, so -4 gives "IV" just as 4 does.
QString IntToRoman(std::int64_t value)
{
    std::uint64_t rest = Magnitude(value);
    if (rest > static_cast<std::uint64_t>(MaxRomanValue))
        return QString();
    QString result;
    std::size_t pair = 0;
    // Takes the largest value that still fits and repeats it: 1994 goes 1000, 900, 90, 4 and gives
    // "MCMXCIV". The index cannot run past the table, because its last value is 1 and fits any
    // rest above 0.
    while (rest > 0) {
        const auto v = static_cast<std::uint64_t>(RomanValues[pair]);
        if (rest >= v) {
            result += QLatin1String(RomanSymbols[pair]);
            rest -= v;
        } else {
            ++pair;
        }
    }
    return result;
}

int RomanToInt(const QString &text)
{
    // A letter counts negative when a higher letter stands anywhere to its right, so IIX reads as 8.
    std::int64_t result = 0;
    int highest = -1;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        char16_t c = text.at(i).unicode();
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        int pos = -1;
        for (int k = 0; k < 7; ++k)
            if (c == static_cast<char16_t>(RomanLetters[k]))
                pos = k;
        if (pos < 0)
            return 0;
        const int digit = RomanDigitValues[static_cast<std::size_t>(pos)];
        // Only a strictly lower letter subtracts, so equal letters add up. "XIV" read from the
        // right is 5, then 5 - 1 = 4, then 4 + 10 = 14.
        if (pos < highest) {
            // The sum can fall below zero: "IIIIIIV" gives 5 - 6 = -1.
            result -= digit;
        } else {
            result += digit;
            highest = pos;
        }
    }
    // A text holds fewer than 2^31 letters of at most 1000 each, so the 64-bit sum cannot overflow.
    if (result > IntegerMax || result < std::numeric_limits<int>::min())
        return 0;
    return static_cast<int>(result);
}

QString IntToLetters(std::int64_t value)
{
    // Bijective base 26; the full 64-bit range needs at most 14 letters, so no bound is needed.
    std::uint64_t magnitude = Magnitude(value);
    QString result;
    while (magnitude > 0) {
        // There is no zero digit: a to z stand for 1 to 26, so 1 is taken off before each
        // division. For 28, n = 27 gives "b" and leaves 1, then n = 0 gives "a": "ab".
        const std::uint64_t n = magnitude - 1;
        result.prepend(QChar(char16_t(u'a' + n % 26)));
        magnitude = n / 26;
    }
    return result;
}

// Inverse of IntToLetters for positive values: "ab" is 2 + 26 * 1 = 28. An empty text gives 0, not
// -1.
int LettersToInt(const QString &text)
{
    const QString lower = AsciiLower(text);
    if (lower.isEmpty())
        return 0;
    std::int64_t result = 0;
    std::int64_t weight = 1;
    bool tooLarge = false;
    for (qsizetype i = lower.size() - 1; i >= 0; --i) {
        const char16_t c = lower.at(i).unicode();
        if (c < u'a' || c > u'z')
            return -1;
        if (tooLarge)
            continue; // keep scanning: a bad character anywhere still decides the answer
        result += weight * (c - u'a' + 1);
        // The largest text accepted is "fxshrxw", exactly 2147483647; "fxshrxx" already gives -1.
        if (result > IntegerMax) {
            tooLarge = true;
            continue;
        }
        if (i > 0)
            weight *= 26; // weight <= result here, so it stays far inside 64 bits
    }
    return tooLarge ? -1 : static_cast<int>(result);
}

QString NumberToText(std::int64_t value, TNumberStyle style, int width)
{
    // Zero means no number and gives an empty text in every style, nsNumeric included.
    if (value == 0)
        return QString();
    QString result;
    // Only nsNumeric keeps a minus sign: -3 gives "-3", but "iii" or "c" in the other styles.
    switch (style) {
    case nsNumeric:
        result = QString::number(value);
        break;
    case nsRoman:
        result = IntToRoman(value).toLower();
        break;
    case nsLowerCase:
        result = IntToLetters(value);
        break;
    case nsUpperCase:
        result = AsciiUpper(IntToLetters(value));
        break;
    case nsRomanUpper:
        result = IntToRoman(value);
        break;
    case nsNone:
    default:
        break;
    }
    // Keeps the rightmost characters, so 1234 at width 2 becomes "34". A width of 0 or less sets
    // no limit.
    if (width > 0 && result.size() > width)
        result = result.right(width);
    return result;
}

// A known style is obeyed and left unchanged; with nsNone or an unknown value the style is
// detected and written back. In a known style, unreadable text gives 0 for numeric and Roman, but
// -1 for letters.
int TextToNumber(const QString &text, TNumberStyle &style)
{
    int value = 0;
    switch (style) {
    case nsNumeric:
        return TryDecimal(text, value) ? value : 0;
    case nsRoman:
    case nsRomanUpper:
        return RomanToInt(text);
    case nsLowerCase:
    case nsUpperCase:
        return LettersToInt(text);
    case nsNone:
    default:
        break;
    }
    if (TryDecimal(text, value)) {
        style = nsNumeric;
        return value;
    }
    // True only when the text has no lower-case letter, so mixed case such as "Iv" is reported as
    // a lower-case style.
    const bool upper = text == text.toUpper();
    // Roman is tried before letters, so a text valid as both is taken as Roman: "c" gives 100,
    // while "b" falls through and gives 2. Callers that mean letters must pass the style.
    value = RomanToInt(text);
    if (value > 0) {
        style = upper ? nsRomanUpper : nsRoman;
        return value;
    }
    value = LettersToInt(text);
    // When nothing matches, style keeps its incoming value and the result is 0 or -1, so only a
    // positive letter value sets it.
    if (value > 0)
        style = upper ? nsUpperCase : nsLowerCase;
    return value;
}
