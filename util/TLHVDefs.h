#pragma once
// Enumerations shared by the database columns, the model and the windows, the fixed names that go with them,
// and the numbering styles of questions, items and options. Ordinals are stored in columns: never reorder.
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

class TStringList;

enum TQuestionStyle : int {
    qsNone,
    qsSingleCA,
    qsMultipleCA, // kept for old rows only; never offered for new questions
    qsMultipleTF,
    qsSingleTF,
    qsExtended,
    qsEssay,
    qsShortEssay,
    qsOSCE,
    qsPMP
};
inline constexpr int QuestionStyleCount = qsPMP + 1;
// Whether a stored number (of a row, a setting or a list) is one of the styles; older or damaged data may hold any.
constexpr bool IsQuestionStyleNumber(long long number)
{
    return number >= 0 && number < QuestionStyleCount;
}
// The style a stored number stands for; `otherwise` for a number that is none of them.
constexpr TQuestionStyle QuestionStyleOfNumber(long long number, TQuestionStyle otherwise = qsNone)
{
    return IsQuestionStyleNumber(number) ? static_cast<TQuestionStyle>(number) : otherwise;
}

enum TQuestionStatus : int { qstNone, qstOldVersion, qstActive, qstDeleted, qstOmit, qstNew };
enum TBankStatus : int { bsNone, bsInactive, bsActive, bsDeleted };
enum TExamStatus : int { esNone, esInactive, esActive, esComplete, esDeleted };
enum TQnExamStatus : int { estNone, estSelected };
enum TExportStatus : int { xstNone, xstExported };
enum TNumberStyle : int { nsNone, nsNumeric, nsRoman, nsLowerCase, nsUpperCase, nsRomanUpper };
enum TImportStyle : int { impsNone, impsQuillmar, impsTLHV };
enum TOSCEStyle : int { osNone, osEssay, osOSCE, osExtended, osCritical, osWritten };
enum TOSCEStnStyle : int { ossNone, ossHeader, ossPrep, ossWritten, ossInteractive, ossRolePlay, ossRest };
// One side of a mark-sheet box (not a window border).
enum TBorderStyle : int { bsLeft, bsRight, bsTop, bsBottom, bsDefault };
enum TBorderLine : int { blNone, blContinuous, blDash, blDot, blDashDot, blDashDotDot, blDouble, blDefault };
enum TBorderLineWidth : int { blwNone, blwHairline, blwThin, blwMedium, blwThick, blwDefault };
enum TResponseBorderStyle : int { rbsNone, rbsAll, rbsEach, rbsDefault, rbsOverride, rbsBottom };
enum TResponseType : int { rtNormal, rtGrade, rtDouble, rtSpecial, rtExaminer, rtNone };
enum TPersonType : int { ptCandidate, ptExaminer, ptRolePlayer, ptTotal, ptAll };
enum TSheetType : int { stSheet, stStationHeader, stExamHeader };
enum TExamRecord : int { erCands, erResps, erExaminers };

// The sides of a box that are drawn: a set of TBorderStyle, one bit per member in ordinal order.
class TBorder
{
public:
    constexpr TBorder() = default;
    constexpr TBorder(std::initializer_list<TBorderStyle> sides)
    {
        for (TBorderStyle s : sides)
            fBits = static_cast<std::uint8_t>(fBits | Bit(s));
    }
    static constexpr TBorder FromBits(unsigned bits)
    {
        TBorder b;
        b.fBits = static_cast<std::uint8_t>(bits & AllBits);
        return b;
    }
    constexpr unsigned Bits() const { return fBits; }
    constexpr bool Contains(TBorderStyle s) const { return (fBits & Bit(s)) != 0; }
    constexpr bool IsEmpty() const { return fBits == 0; }
    constexpr void Include(TBorderStyle s) { fBits = static_cast<std::uint8_t>(fBits | Bit(s)); }
    constexpr void Exclude(TBorderStyle s) { fBits = static_cast<std::uint8_t>(fBits & ~Bit(s)); }
    constexpr bool operator==(const TBorder &) const = default;

private:
    static constexpr unsigned AllBits = (1u << (bsDefault + 1)) - 1;
    static constexpr unsigned Bit(TBorderStyle s)
    {
        return (s >= bsLeft && s <= bsDefault) ? (1u << static_cast<unsigned>(s)) : 0u;
    }
    std::uint8_t fBits = 0;
};

// A constant text table indexed by an enumeration (or by a plain integer for TrueFalseNames). An index outside
// the table reads as an empty text: ordinals come from database columns that an older or damaged row may hold.
template <typename E, std::size_t N> class TNameTable
{
public:
    // Takes exactly one name per entry, so a table left without the name of a value added to its enumeration
    // does not compile.
    template <std::size_t M> constexpr TNameTable(const char *const (&names)[M]) : fNames(std::to_array(names))
    {
        static_assert(M == N, "a name table names every value of its enumeration");
    }

    QString operator[](E index) const { return At(static_cast<long long>(index)); }
    template <typename I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, E>) QString operator[](I index) const
    {
        return At(static_cast<long long>(index));
    }
    static constexpr std::size_t size() { return N; }

private:
    QString At(long long index) const
    {
        if (index < 0 || index >= static_cast<long long>(N))
            return QString();
        return QString::fromLatin1(fNames[static_cast<std::size_t>(index)]);
    }
    std::array<const char *, N> fNames;
};

extern const TNameTable<TBankStatus, 4> BankStatusNames;
extern const TNameTable<TExamStatus, 5> ExamStatusNames;
extern const TNameTable<TNumberStyle, 6> NumberStyleNames;
// Indexed by the true/false answer + 1: answers -1 Void, 0 False, 1 True.
extern const TNameTable<int, 3> TrueFalseNames;
extern const TNameTable<TOSCEStnStyle, 7> StationStyleNames;
extern const TNameTable<TPersonType, 5> PersonTypeCaptions;
extern const TNameTable<TPersonType, 5> PersonTypeNames;
extern const TNameTable<TOSCEStyle, 6> OSCEStyleCodes;

// Per question style: display name, the per-style tables of the schema, and the statistic column names at
// question and item level. An empty entry means the style has no such table or statistic.
using TQuestionStyleTable = TNameTable<TQuestionStyle, QuestionStyleCount>;
extern const TQuestionStyleTable QuestionStyleNames;
extern const TQuestionStyleTable StyleTableNames;
extern const TQuestionStyleTable StyleItemTableNames;
extern const TQuestionStyleTable StyleStatsTableNames;
extern const TQuestionStyleTable StyleItemStatsTableNames;
extern const TQuestionStyleTable StatsFacilityFields;
extern const TQuestionStyleTable ItemStatsFacilityFields;
extern const TQuestionStyleTable StatsBiserialFields;
extern const TQuestionStyleTable ItemStatsBiserialFields;
extern const TQuestionStyleTable StatsDiscriminationFields;
extern const TQuestionStyleTable ItemStatsDiscriminationFields;
extern const TQuestionStyleTable StatsPassMarkFields;
extern const TQuestionStyleTable ItemStatsPassMarkFields;
extern const TQuestionStyleTable StatsEbelFields;
extern const TQuestionStyleTable ItemStatsEbelFields;
extern const TQuestionStyleTable StatsCCTFields;
extern const TQuestionStyleTable ItemStatsCCTFields;

inline constexpr std::array<int, 13> RomanValues = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
inline constexpr std::array<const char *, 13> RomanSymbols = {"M",  "CM", "D",  "CD", "C",  "XC", "L",
                                                              "XL", "X",  "IX", "V",  "IV", "I"};
// Values of the letters I, V, X, L, C, D, M in that order.
inline constexpr std::array<int, 7> RomanDigitValues = {1, 5, 10, 50, 100, 500, 1000};

// Largest absolute value written as a Roman numeral; beyond it the numeral would be thousands of "M"s, so
// IntToRoman gives an empty text, as for 0.
inline constexpr std::int64_t MaxRomanValue = 1000000;

// Clears the list and adds every style offered for new questions, the ordinal as each entry's object.
void FillQuestionStyles(TStringList &list, bool withEmptyEntry);
TQuestionStyle QuestionStyleFromList(const TStringList &list, int index);

QString IntToRoman(std::int64_t value);
// 0 for a text holding anything but Roman letters, or whose value does not fit an Integer.
int RomanToInt(const QString &text);
QString IntToLetters(std::int64_t value);
// -1 for a text with a character outside a-z (either case), or whose value does not fit an Integer.
int LettersToInt(const QString &text);

QString NumberToText(std::int64_t value, TNumberStyle style, int width = 0);
int TextToNumber(const QString &text, TNumberStyle &style);
