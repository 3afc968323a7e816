#pragma once
// Number and string routines with the Delphi runtime's semantics. Stored numbers and shown text depend on them
// (NaN prints "NAN", "%6.2f" pads with blanks, FormatFloat rounds halves away from zero), so every layer uses
// these instead of ad-hoc Qt formatting.
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>

// --- format settings ---
struct TFormatSettings {
    QString CurrencyString;
    int CurrencyFormat = 0; // 0 "£1", 1 "1£", 2 "£ 1", 3 "1 £"
    int NegCurrFormat = 1;  // Delphi's 0..15 layouts of a negative amount
    int CurrencyDecimals = 2;
    QChar ThousandSeparator; // QChar() = none
    QChar DecimalSeparator;
    QChar DateSeparator;
    QChar TimeSeparator;
    QChar ListSeparator;
    QString ShortDateFormat; // in FormatDateTime tokens, e.g. "dd/mm/yyyy"
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    QStringList ShortMonthNames; // 12 entries, January first
    QStringList LongMonthNames;
    QStringList ShortDayNames; // 7 entries, Sunday first (as DayOfWeek counts)
    QStringList LongDayNames;
    int TwoDigitYearCenturyWindow = 50;
};

// English (United Kingdom): '.', ',', "dd/mm/yyyy", English names. Used for every number and date that is stored.
const TFormatSettings &FixedFormatSettings();
// The user's regional settings, taken from QLocale::system() (re-read on every call).
TFormatSettings LocalFormatSettings();
// Settings built from any locale (LocalFormatSettings is this for QLocale::system()).
TFormatSettings FormatSettingsFromLocale(const class QLocale &locale);
// What the overloads without settings use: the fixed United Kingdom settings, as the program fixes at start-up.
const TFormatSettings &DefaultFormatSettings();

// --- Format ---
// One argument of Format, the counterpart of an "array of const" entry.
class TVarRec
{
public:
    enum Kind { vtInteger, vtInt64, vtExtended, vtString, vtChar, vtPointer, vtBoolean };
    TVarRec(int v) : fKind(vtInteger), fInt(v) {}
    TVarRec(unsigned v) : fKind(vtInt64), fInt(v) {}
    TVarRec(long v) : fKind(vtInt64), fInt(v) {}
    TVarRec(unsigned long v) : fKind(vtInt64), fInt(std::int64_t(v)) {}
    TVarRec(long long v) : fKind(vtInt64), fInt(v) {}
    TVarRec(unsigned long long v) : fKind(vtInt64), fInt(std::int64_t(v)) {}
    TVarRec(short v) : fKind(vtInteger), fInt(v) {}
    TVarRec(double v) : fKind(vtExtended), fFloat(v) {}
    TVarRec(float v) : fKind(vtExtended), fFloat(v) {}
    TVarRec(const QString &v) : fKind(vtString), fString(v) {}
    TVarRec(const char *v) : fKind(vtString), fString(QString::fromUtf8(v)) {}
    TVarRec(QChar v) : fKind(vtChar), fString(v) {}
    TVarRec(const void *v) : fKind(vtPointer), fPointer(v) {}
    TVarRec(bool v) : fKind(vtBoolean), fInt(v ? 1 : 0) {}

    Kind VType() const { return fKind; }
    std::int64_t AsInt64() const { return fInt; }
    double AsFloat() const { return fFloat; }
    const QString &AsString() const { return fString; }
    const void *AsPointer() const { return fPointer; }

private:
    Kind fKind;
    std::int64_t fInt = 0;
    double fFloat = 0;
    QString fString;
    const void *fPointer = nullptr;
};

// Delphi's Format: "%" [index ":"] ["-"] [width] ["." precision] type, with width and precision also "*", and the
// types d u e f g n m p s x (either case); "%%" is a percent sign. A directive that does not fit its argument, or an
// argument missing, raises EConvertError "Format '%s' invalid or incompatible with argument".
QString Format(const QString &format, std::initializer_list<TVarRec> args);
QString Format(const QString &format, std::initializer_list<TVarRec> args, const TFormatSettings &settings);
QString Format(const QString &format, const QList<TVarRec> &args);
QString Format(const QString &format, const QList<TVarRec> &args, const TFormatSettings &settings);

// --- floating point to text ---
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Delphi's FormatFloat: up to three sections separated by ';' (positive; negative; zero), the characters
// 0 # . , E+ E- e+ e- and literals in '' or "". Halves round away from zero. NaN gives "NAN", infinities "INF"/"-INF".
QString FormatFloat(const QString &format, double value);
QString FormatFloat(const QString &format, double value, const TFormatSettings &settings);
// ffGeneral with 15 significant digits.
QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings &settings);
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings &settings);

// --- text to numbers ---
// Leading and trailing blanks are allowed; the decimal separator is the settings' one; an exponent may follow.
// "NAN" and "INF"/"-INF" are not accepted. Raise EConvertError "'%s' is not a valid floating point value".
double StrToFloat(const QString &s);
double StrToFloat(const QString &s, const TFormatSettings &settings);
bool TryStrToFloat(const QString &s, double &value);
bool TryStrToFloat(const QString &s, double &value, const TFormatSettings &settings);
double StrToFloatDef(const QString &s, double defaultValue);
double StrToFloatDef(const QString &s, double defaultValue, const TFormatSettings &settings);

// Decimal, or hexadecimal after "$", "0x" or "0X"; an optional sign; blanks before the number only.
// Raise EConvertError "'%s' is not a valid integer value".
int StrToInt(const QString &s);
bool TryStrToInt(const QString &s, int &value);
int StrToIntDef(const QString &s, int defaultValue);
std::int64_t StrToInt64(const QString &s);
bool TryStrToInt64(const QString &s, std::int64_t &value);

QString IntToStr(std::int64_t value);
// Upper-case hexadecimal, zero padded to at least digits; a negative value is shown in two's complement of its
// own width (int: 8 digits, 64-bit: 16).
QString IntToHex(int value, int digits);
QString IntToHex(long value, int digits);
QString IntToHex(long long value, int digits);

// --- strings ---
// Delphi trims every character up to and including the blank (control characters too).
QString Trim(const QString &s);
QString TrimLeft(const QString &s);
QString TrimRight(const QString &s);
// At most length UTF-16 units of s, as a text column of that length keeps them, cut before the character (a
// surrogate pair, a letter with its combining marks, an emoji sequence) that would not fit whole.
QString LeftWhole(const QString &s, qsizetype length);
// ASCII-only case folding, as Delphi's CompareText and SameText do.
int CompareText(const QString &s1, const QString &s2);
bool SameText(const QString &s1, const QString &s2);
int CompareStr(const QString &s1, const QString &s2);
QString UpperCase(const QString &s);
// Linguistic comparison (the class library's "Ansi" routines): punctuation before digits before letters,
// accents secondary; the Text forms ignore case. Fixed English rules, so the order never depends on the machine.
int AnsiCompareText(const QString &s1, const QString &s2);
int AnsiCompareStr(const QString &s1, const QString &s2);
bool AnsiSameText(const QString &s1, const QString &s2);
QString AnsiUpperCase(const QString &s);
// s between single quotes, embedded quotes doubled.
QString QuotedStr(const QString &s);
QString AnsiQuotedStr(const QString &s, QChar quote);
// The reverse of AnsiQuotedStr: when s starts with quote, the text up to the closing quote with doubled quotes
// made single; otherwise s unchanged.
QString AnsiDequotedStr(const QString &s, QChar quote);

enum TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = int;
QString StringReplace(const QString &s, const QString &oldPattern, const QString &newPattern, TReplaceFlags flags);

// --- numbers ---
// Delphi's Round: halves to even (2.5 -> 2, 3.5 -> 4). Raises EInvalidOp for NaN and infinities.
std::int64_t DelphiRound(double value);
// Towards zero. Raises EInvalidOp for NaN and infinities.
std::int64_t Trunc(double value);
double Frac(double value);
bool IsNan(double value);
// Delphi's NaN constant.
double NaN();
