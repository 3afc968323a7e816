#pragma once
// Text routines without state of their own: float and text comparison, the 31-bit text hash, English plurals for
// captions built from vocabulary labels, number and date text in the fixed or the local format, and reading a
// whole stream as text.
#include "util/DateTime.h"
#include "util/Exceptions.h"
#include "util/StringList.h"
#include "util/SysUtils.h"

#include <QString>

class QIODevice;

TH_DECLARE_EXCEPTION(TStringUtilsException, Exception)
TH_DECLARE_EXCEPTION(LoadStringFromStreamException, TStringUtilsException)

// --- comparison and hashing ---
// Equal numbers are equal, two NaNs are equal, a NaN and a number are not.
bool SameFloat(float a, float b);
// A stored double as a single-precision value: NaN when it is not finite or lies beyond what a float holds (the
// conversion of such a value is undefined).
float SingleOrNaN(double value);
// FNV-1 over the UTF-16 code units, kept to 31 bits. Help contexts are built from it, so it must never change.
int HashString(const QString &text);

// --- plurals ---
// The phrase with its last word in the English plural.
QString Pluralise(const QString &phrase);
// The word unchanged for a count of 1 or -1, otherwise its plural.
QString PluraliseByCount(const QString &word, int count);

// --- texts ---
bool StartsWithText(const QString &text, const QString &prefix, bool ignoreCase);

// Reads the stream from its position to its end. A byte-order mark (UTF-8, UTF-16 either way) decides the
// encoding and is skipped; without one the bytes are ANSI (Windows-1252). Nothing left gives an empty text with
// the ANSI encoding. More than 2,147,483,647 bytes raise LoadStringFromStreamException.
QString LoadStringFromStream(QIODevice &stream);
void LoadStringFromStream(QIODevice &stream, QString &text);
void LoadStringFromStream(QIODevice &stream, QString &text, TTextEncoding &encoding, int &preambleLength);

// Whether the text survives conversion to Windows-1252 and back unchanged.
bool IsAnsiText(const QString &text);
QString RemoveSpaces(const QString &text);
// Removes \ / : * ? " < > |
QString RemoveFileNameChars(const QString &text);
// Every CR LF, then every remaining CR, then every remaining LF becomes the replacement.
QString ReplaceLineBreaks(const QString &text, const QString &replacement);
// 1-based position of the first case-insensitive occurrence of part in text at or after start; 0 when part or
// text is empty, start is below 1, or there is none.
int PosText(const QString &part, const QString &text, int start = 1);
// first + separator + second, or only the one that is not empty.
QString JoinNonEmpty(const QString &first, const QString &second, const QString &separator);

// --- dates ---
// The local short date format (when the text holds the local date separator), then dd.mm.yyyy, dd/mm/yyyy and
// mm/dd/yyyy. The overload with settings takes them as the local ones.
bool TryParseDate(const QString &text, TDateTime &date);
bool TryParseDate(const QString &text, TDateTime &date, const TFormatSettings &local);

// --- numbers ---
// Fixed-point text with the given decimals, in the fixed United Kingdom format or the local one; nanText for
// NaN; trailing zeros and a bare separator removed unless keepZeros.
QString FormatFloatText(int decimals, const QString &nanText, bool keepZeros, bool useFixedSettings, double value);
QString FormatFloatText(int decimals, const QString &nanText, bool keepZeros, const TFormatSettings &settings,
                        double value);
// Local format, "0" for NaN, trailing zeros removed. Both argument orders are in use by callers.
QString FloatToDisplayText(double value, int decimals);
QString FloatToDisplayText(int decimals, double value);

// Swaps the first fixed separator "." for the local one (toLocal) or the first local one for "."; unchanged when
// the two are the same. The overloads with settings take them as the local ones.
QString ConvertDecimalSeparator(const QString &text, bool toLocal);
QString ConvertDecimalSeparator(const QString &text, bool toLocal, const TFormatSettings &local);
void ConvertDecimalSeparators(TStringList &list, bool toLocal);
void ConvertDecimalSeparators(TStringList &list, bool toLocal, const TFormatSettings &local);
