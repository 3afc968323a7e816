/*
 * Offers free functions for text, numbers and dates: English plurals, hashing, reading a stream
 * into a string, searching and cleaning text, and converting floats and dates under given format
 * settings. Many come as short overloads that fill in defaults, often the local format settings,
 * and pass on to the one that does the work. The functions keep no state between calls apart from
 * constant tables built on first use. The stream reader recognises the same byte-order marks as
 * TStringList but treats unmarked bytes as ANSI.
 */
#include "util/StringUtils.h"

#include "util/Ansi.h"

#include <QHash>
#include <QIODevice>
#include <QStringDecoder>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace
{

// The largest accepted size, 2147483647 bytes; a stream of exactly this length is still read.
constexpr qint64 MaxStreamBytes = std::numeric_limits<std::int32_t>::max();

// singular=plural; looked up ignoring case.
const char *const PluralPairs[] = {
    "addendum=addenda",
    "alga=algae",
    "alumna=alumnae",
    "alumnus=alumni",
    "analysis=analyses",
    "antenna=antennas",
    "apparatus=apparatuses",
    "appendix=appendixes",
    "axis=axes",
    "bacillus=bacilli",
    "bacterium=bacteria",
    "basis=bases",
    "beau=beaux",
    "bison=bison",
    "buffalo=buffaloes",
    "bureau=bureaux",
    "bus=buses",
    "cactus=cactuses",
    "calf=calves",
    "child=children",
    "corps=corps",
    "corpus=corpuses",
    "crisis=crises",
    "criterion=criteria",
    "curriculum=curricula",
    "datum=data",
    "deer=deer",
    "die=dice",
    "dwarf=dwarfs",
    "diagnosis=diagnoses",
    "echo=echoes",
    "elf=elves",
    "ellipsis=ellipses",
    "embargo=embargoes",
    "emphasis=emphases",
    "erratum=errata",
    "fireman=firemen",
    "fish=fish",
    "focus=focuses",
    "foot=feet",
    "formula=formulas",
    "fungus=fungi",
    "genus=genera",
    "goose=geese",
    "half=halves",
    "hero=heroes",
    "hippopotamus=hippopotamuses",
    "hoof=hoofs",
    "hypothesis=hypotheses",
    "index=indexes",
    "knife=knives",
    "leaf=leaves",
    "life=lives",
    "loaf=loaves",
    "louse=lice",
    "man=men",
    "matrix=matrices",
    "means=means",
    "medium=media",
    "memorandum=memoranda",
    "millennium=millennia",
    "moose=moose",
    "mosquito=mosquitoes",
    "mouse=mice",
    "nebula=nebulae",
    "neurosis=neuroses",
    "nucleus=nuclei",
    "oasis=oases",
    "octopus=octopuses",
    "ovum=ova",
    "ox=oxen",
    "paralysis=paralyses",
    "parenthesis=parentheses",
    "person=people",
    "phenomenon=phenomena",
    "potato=potatoes",
    "radius=radii",
    "scarf=scarfs",
    "self=selves",
    "series=series",
    "sheep=sheep",
    "shelf=shelves",
    "scissors=scissors",
    "species=species",
    "stimulus=stimuli",
    "stratum=strata",
    "syllabus=syllabi",
    "symposium=symposia",
    "synthesis=syntheses",
    "synopsis=synopses",
    "tableau=tableaux",
    "that=those",
    "thesis=theses",
    "thief=thieves",
    "this=these",
    "tomato=tomatoes",
    "tooth=teeth",
    "torpedo=torpedoes",
    "vertebra=vertebrae",
    "veto=vetoes",
    "vita=vitae",
    "watch=watches",
    "wife=wives",
    "wolf=wolves",
    "woman=women",
    "zero=zeroes",
};

const QHash<QString, QString> &PluralTable()
{
    // A function-local static is built at the first call, and the language makes that
    // initialisation thread-safe. The keys are the lower-case words of the pairs, so a look-up
    // must pass a lower-case word.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const char *pair : PluralPairs) {
            const QString line = QString::fromLatin1(pair);
            const qsizetype eq = line.indexOf(u'=');
            t.insert(line.left(eq), line.mid(eq + 1));
        }
        return t;
    }();
    return table;
}

// The irregular plural with the case of the given word copied wherever the letters agree; a word written all in
// capitals gets its whole plural in capitals (CHILD -> CHILDREN).
QString CopyCase(const QString &word, const QString &plural)
{
    QString result = plural;
    const qsizetype n = std::min(word.size(), plural.size());
    // Letters are compared position by position: "Foot" with "feet" takes the F and the t from the
    // word and gives "Feet".
    for (qsizetype i = 0; i < n; ++i)
        if (word.at(i).toLower() == plural.at(i).toLower())
            result[i] = word.at(i);
    // Copying alone would turn CHILD into CHILDren, as the added letters have no counterpart. The
    // second test leaves out words without any cased letter, which equal their own upper case.
    if (word == word.toUpper() && word != word.toLower())
        result = result.toUpper();
    return result;
}

// Asking for more than the ending itself guarantees a character in front of it, which Pluralise
// reads when it looks at the letter before a final y.
bool EndsWithLonger(const QString &phrase, const QString &ending)
{
    return phrase.size() > ending.size() && phrase.endsWith(ending, Qt::CaseInsensitive);
}

bool IsVowel(QChar c)
{
    switch (c.toLower().unicode()) {
    case u'a':
    case u'e':
    case u'i':
    case u'o':
    case u'u':
        return true;
    default:
        return false;
    }
}

// Every UTF-16 code unit mapped to its upper-case unit, built once.
const std::array<char16_t, 65536> &UpperTable()
{
    // The table takes 128 KB, so it is created on the heap and the static holds only a pointer to
    // it.
    static const std::unique_ptr<std::array<char16_t, 65536>> table = [] {
        auto t = std::make_unique<std::array<char16_t, 65536>>();
        // The counter is wider than char16_t, which would wrap to 0 after 65535 and never end the
        // loop.
        for (std::uint32_t u = 0; u < 65536; ++u)
            (*t)[u] = QChar::toUpper(char16_t(u));
        return t;
    }();
    return *table;
}

TDateTime TryDateWith(const QString &text, const TFormatSettings &base, const QString &format, QChar separator,
                      bool &ok)
{
    // Works on a copy, so settings other than the format and separator stay those of the caller.
    // The outcome has to be read from ok, because 0 is itself a valid date value.
    TFormatSettings settings = base;
    settings.ShortDateFormat = format;
    settings.DateSeparator = separator;
    TDateTime value = 0;
    ok = TryStrToDate(text, value, settings);
    return value;
}

QString StripTrailingZeros(const QString &text, QChar separator)
{
    // An exponent ends in digits that are not fraction digits; such a text is left as it is.
    if (!text.contains(separator) || text.contains(u'E', Qt::CaseInsensitive))
        return text;
    // "12.500" becomes "12.5", and "3.00" loses its zeros and then the bare separator to become
    // "3". "100" never gets here, as it has no separator. At least one character is kept.
    qsizetype end = text.size();
    while (end > 1 && text.at(end - 1) == u'0')
        --end;
    if (end > 1 && text.at(end - 1) == separator)
        --end;
    return text.left(end);
}

} // namespace

// --- comparison and hashing ---

float SingleOrNaN(double value)
{
    // The range is tested before the cast because converting a double beyond the float range is
    // undefined. Infinities therefore come out as NaN too, not as a float infinity.
    if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(value);
}

// Treats two NaNs as the same value, which == never does; otherwise a value that stays NaN would
// look changed at each comparison.
bool SameFloat(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b;
}

// Multiplies, then mixes in one UTF-16 unit at a time, so the result depends on order and case.
// The arithmetic is unsigned because it is meant to wrap around. The mask clears the sign bit, so
// the result is never negative; an empty text gives 18652613.
int HashString(const QString &text)
{
    std::uint32_t h = 2166136261u;
    for (QChar c : text)
        h = (h * 16777619u) ^ c.unicode();
    return static_cast<int>(h & 0x7FFFFFFFu);
}

// --- plurals ---

QString Pluralise(const QString &phrase)
{
    const QString trimmed = Trim(phrase);
    if (trimmed.isEmpty())
        return QString();
    // Only the last word decides the irregular plural: "Red Leaf" splits into "Red " and "Leaf"
    // and gives "Red Leaves". Without a blank lastIndexOf returns -1, so the head is empty and the
    // word is the whole phrase.
    const qsizetype lastBlank = trimmed.lastIndexOf(u' ');
    const QString head = trimmed.left(lastBlank + 1);
    const QString word = trimmed.mid(lastBlank + 1);

    const auto &table = PluralTable();
    // The table comes before the ending rules, as these would give "leafs" for "leaf".
    const auto found = table.constFind(word.toLower());
    if (found != table.constEnd())
        return head + CopyCase(word, found.value());

    // Each ending rule cuts the ending off and writes it again with the plural: "Class" gives
    // "Classes", "Box" gives "Boxes" and "Batch" gives "Batches".
    if (EndsWithLonger(trimmed, QStringLiteral("s")))
        return trimmed.left(trimmed.size() - 1) + QStringLiteral("ses");
    if (EndsWithLonger(trimmed, QStringLiteral("x")))
        return trimmed.left(trimmed.size() - 1) + QStringLiteral("xes");
    if (EndsWithLonger(trimmed, QStringLiteral("y"))) {
        // Day -> Days, Key -> Keys; only a consonant before the y makes it "ies".
        if (IsVowel(trimmed.at(trimmed.size() - 2)))
            return trimmed + QStringLiteral("s");
        return trimmed.left(trimmed.size() - 1) + QStringLiteral("ies");
    }
    if (EndsWithLonger(trimmed, QStringLiteral("ch")))
        return trimmed.left(trimmed.size() - 2) + QStringLiteral("ches");
    return trimmed + QStringLiteral("s");
}

// Only 1 and -1 keep the word, which is then returned untouched; 0 takes the plural, and Pluralise
// also trims the word.
QString PluraliseByCount(const QString &word, int count)
{
    if (count == 1 || count == -1)
        return word;
    return Pluralise(word);
}

// --- texts ---

bool StartsWithText(const QString &text, const QString &prefix, bool ignoreCase)
{
    if (text.size() < prefix.size())
        return false;
    // Cuts out just as many characters as the prefix has and compares the two as wholes; an empty
    // prefix matches any text.
    const QString start = text.left(prefix.size());
    if (ignoreCase)
        return start.toLower() == prefix.toLower();
    return start == prefix;
}

QString LoadStringFromStream(QIODevice &stream)
{
    QString text;
    LoadStringFromStream(stream, text);
    return text;
}

void LoadStringFromStream(QIODevice &stream, QString &text)
{
    TTextEncoding encoding = teANSI;
    int preamble = 0;
    LoadStringFromStream(stream, text, encoding, preamble);
}

// Reads from the stream's current position to its end and decodes the bytes by their mark. The
// size limit is enforced before text, encoding or preambleLength is assigned, so the exception
// leaves the caller's variables as they were. preambleLength counts the bytes of the mark, 0 when
// there is none.
void LoadStringFromStream(QIODevice &stream, QString &text, TTextEncoding &encoding, int &preambleLength)
{
    const auto tooLarge = [] {
        return LoadStringFromStreamException(
            QStringLiteral("The LoadStringFromStream can only read up to a maximum of %1 bytes of data")
                .arg(MaxStreamBytes));
    };
    QByteArray bytes;
    if (!stream.isSequential()) {
        // Only the part not yet read counts: a stream of 100 bytes at position 40 has 60
        // remaining. A position past the end gives a negative number, which is raised to 0 for the
        // read.
        const qint64 remaining = stream.size() - stream.pos();
        if (remaining > MaxStreamBytes)
            throw tooLarge();
        bytes = stream.read(std::max<qint64>(remaining, 0));
    } else {
        // A pipe or socket tells no size: read in pieces and stop as soon as the limit is passed.
        char buffer[65536];
        for (;;) {
            const qint64 got = stream.read(buffer, sizeof buffer);
            if (got <= 0)
                break;
            // Tested before the piece is appended, so the buffer never grows past the limit.
            if (bytes.size() + got > MaxStreamBytes)
                throw tooLarge();
            bytes.append(buffer, got);
        }
    }

    // Reset before the test for an empty stream, so that case also returns defined values: no
    // text, teANSI and no mark.
    encoding = teANSI;
    preambleLength = 0;
    text.clear();
    if (bytes.isEmpty())
        return;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = teUTF8BOM;
        preambleLength = 3;
        text = QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding = teUTF16LE;
        preambleLength = 2;
        QStringDecoder decode(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        text = decode(QByteArrayView(bytes).sliced(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = teUTF16BE;
        preambleLength = 2;
        QStringDecoder decode(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        text = decode(QByteArrayView(bytes).sliced(2));
    } else {
        text = AnsiToUnicode(bytes);
    }
}

bool IsAnsiText(const QString &text)
{
    // Converts there and back: a character that the ANSI code page cannot hold does not return as
    // itself, and the texts then differ.
    return AnsiToUnicode(UnicodeToAnsi(text)) == text;
}

QString RemoveSpaces(const QString &text)
{
    QString result = text;
    // Removes only the ordinary space U+0020; tabs, line breaks and no-break spaces stay.
    result.remove(u' ');
    return result;
}

// Drops the nine characters that Windows forbids in file names, path separators and the drive
// colon among them. It is therefore for a single name, not a path: "C:\a" becomes "Ca". The result
// can be empty.
QString RemoveFileNameChars(const QString &text)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        if (!forbidden.contains(c))
            result.append(c);
    return result;
}

QString ReplaceLineBreaks(const QString &text, const QString &replacement)
{
    // One pass over the given text: the same result as replacing CR LF, then CR, then LF, except that a
    // replacement holding CR or LF itself is not replaced again.
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        out += QStringView(text).mid(start, i - start);
        out += replacement;
        // Steps over the LF of a CR LF pair so that it counts as one break: "a", CR LF, "b", CR,
        // "c" with "|" gives "a|b|c".
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // Adds what follows the last break, which is the entire text when it holds none.
    out += QStringView(text).mid(start);
    return out;
}

// Positions count from 1, both in start and in the result, and 0 means not found. Looking for "B"
// in "abcb" from 3 checks the c, then finds the b and returns 4. Comparing unit by unit through
// the table avoids making upper-case copies of both texts.
int PosText(const QString &part, const QString &text, int start)
{
    if (part.isEmpty() || text.isEmpty() || start <= 0)
        return 0;
    const auto &upper = UpperTable();
    const qsizetype m = part.size();
    // Negative when part is longer than text; the loop then does not run and the result is 0.
    const qsizetype last = text.size() - m;
    for (qsizetype i = start - 1; i <= last; ++i) {
        qsizetype k = 0;
        while (k < m && upper[text.at(i + k).unicode()] == upper[part.at(k).unicode()])
            ++k;
        if (k == m)
            return int(i + 1);
    }
    return 0;
}

// The separator appears only between two non-empty texts, so calls can be chained without leaving
// a stray one at either end; two empty texts give an empty result.
QString JoinNonEmpty(const QString &first, const QString &second, const QString &separator)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return first + separator + second;
}

// --- dates ---

bool TryParseDate(const QString &text, TDateTime &date)
{
    return TryParseDate(text, date, LocalFormatSettings());
}

// Tries the local format first, then the fixed ones in order, and writes date only on success, so
// the caller's value survives a failure.
bool TryParseDate(const QString &text, TDateTime &date, const TFormatSettings &local)
{
    bool ok = false;
    TDateTime value = 0;
    if (!local.DateSeparator.isNull() && text.contains(local.DateSeparator)) {
        value = TryDateWith(text, local, local.ShortDateFormat, local.DateSeparator, ok);
        if (ok) {
            date = value;
            return true;
        }
    }
    // The order settles ambiguous dates: unless the local format has already accepted it,
    // "03/04/2024" is read day first as 3 April. Month first gets its turn only when that fails,
    // as for "12/25/2024".
    const std::pair<const char *, char> attempts[] = {{"dd.mm.yyyy", '.'}, {"dd/mm/yyyy", '/'}, {"mm/dd/yyyy", '/'}};
    for (const auto &[format, separator] : attempts) {
        value = TryDateWith(text, local, QString::fromLatin1(format), QLatin1Char(separator), ok);
        if (ok) {
            date = value;
            return true;
        }
    }
    return false;
}

// --- numbers ---

QString FormatFloatText(int decimals, const QString &nanText, bool keepZeros, bool useFixedSettings, double value)
{
    if (useFixedSettings)
        return FormatFloatText(decimals, nanText, keepZeros, FixedFormatSettings(), value);
    return FormatFloatText(decimals, nanText, keepZeros, LocalFormatSettings(), value);
}

QString FormatFloatText(int decimals, const QString &nanText, bool keepZeros, const TFormatSettings &settings,
                        double value)
{
    const QString text = FloatToStrF(value, ffFixed, 18, decimals, settings);
    // NaN is recognised by the text it formats to, and nanText is returned as given, without zero
    // stripping.
    if (text.compare(QLatin1String("NAN"), Qt::CaseInsensitive) == 0)
        return nanText;
    if (keepZeros)
        return text;
    // With two decimals 2.5 is formatted as "2.50" and shortened to "2.5". The separator must come
    // from the same settings that formatted the number, or the zeros would not be found.
    return StripTrailingZeros(text, settings.DecimalSeparator);
}

QString FloatToDisplayText(double value, int decimals)
{
    return FormatFloatText(decimals, QStringLiteral("0"), false, false, value);
}

// The same function with its arguments swapped. Overload resolution goes by the types, so a call
// with two ints or two doubles is ambiguous and does not compile.
QString FloatToDisplayText(int decimals, double value)
{
    return FloatToDisplayText(value, decimals);
}

QString ConvertDecimalSeparator(const QString &text, bool toLocal)
{
    return ConvertDecimalSeparator(text, toLocal, LocalFormatSettings());
}

QString ConvertDecimalSeparator(const QString &text, bool toLocal, const TFormatSettings &local)
{
    const QChar fixed = FixedFormatSettings().DecimalSeparator;
    const QChar mine = local.DecimalSeparator;
    if (fixed == mine)
        return text;
    const QChar from = toLocal ? fixed : mine;
    const QChar to = toLocal ? mine : fixed;
    QString result = text;
    // Only the first separator is replaced, which suits a text holding one number: with "." as the
    // fixed and "," as the local separator, "1.5" becomes "1,5". Nothing checks that the text is a
    // number.
    const qsizetype at = result.indexOf(from);
    if (at >= 0)
        result[at] = to;
    return result;
}

void ConvertDecimalSeparators(TStringList &list, bool toLocal)
{
    ConvertDecimalSeparators(list, toLocal, LocalFormatSettings());
}

void ConvertDecimalSeparators(TStringList &list, bool toLocal, const TFormatSettings &local)
{
    for (int i = 0; i < list.Count(); ++i) {
        const QString converted = ConvertDecimalSeparator(list[i], toLocal, local);
        // Unchanged entries are not written back. Set refuses a sorted list, so there the first
        // entry that needs converting raises EStringListError. Objects stay with their entries.
        if (converted != list[i])
            list.Set(i, converted);
    }
}
