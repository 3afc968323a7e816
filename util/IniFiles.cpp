/*
 * Reads and writes settings files of [section] headers and key=value lines. TCustomIniFile turns
 * numbers, flags and dates into text and passes them through ReadString and WriteString; TIniFile
 * supplies these from a copy of the file in memory. Its constructor loads the file as sections of
 * lines, each line with its raw text beside the parsed key and value, so lines that were not
 * changed are written back as they were. Changes only set fModified until UpdateFile, called
 * directly or by the destructor, saves the whole file. The first entry of fSections has no name
 * and holds the lines above the first header, so searches by name start at index 1.
 */
#include "util/IniFiles.h"

#include "util/Ansi.h"
#include "util/DebugLog.h"
#include "util/Exceptions.h"
#include "util/OvPathFunctions.h"
#include "util/SysUtils.h"

#include <QFile>
#include <QStringConverter>

// ---------------------------------------------------------------------------------------------------------------
// TCustomIniFile

namespace
{
// A stored number or date, always in the fixed format; an empty or unreadable value gives the default.
template <typename T>
T ReadStored(TCustomIniFile &ini, const QString &section, const QString &ident, T defaultValue,
             bool (*tryParse)(const QString &, T &, const TFormatSettings &))
{
    // The empty default makes a missing key and an empty value look the same, and both end in
    // defaultValue.
    const QString s = ini.ReadString(section, ident, QString());
    T v{};
    // The Write methods use the same FixedFormatSettings; the two sides must change together or
    // stored values no longer read back.
    return !s.isEmpty() && tryParse(s, v, FixedFormatSettings()) ? v : defaultValue;
}
} // namespace

TCustomIniFile::TCustomIniFile(const QString &fileName) : fFileName(fileName) {}

TCustomIniFile::~TCustomIniFile() = default;

// Goes by the keys, so a section that has a header but no keys counts as absent.
bool TCustomIniFile::SectionExists(const QString &section)
{
    TStringList keys;
    ReadSection(section, keys);
    return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const QString &section, const QString &ident)
{
    TStringList keys;
    ReadSection(section, keys);
    return keys.IndexOf(ident) >= 0;
}

int TCustomIniFile::ReadInteger(const QString &section, const QString &ident, int defaultValue)
{
    QString s = ReadString(section, ident, QString());
    // "0x1F" becomes "$1F", the Delphi spelling of a hexadecimal number. A bare "0x" has no digits
    // and is left alone.
    if (s.size() > 2 && s[0] == QLatin1Char('0') && (s[1] == QLatin1Char('x') || s[1] == QLatin1Char('X')))
        s = QLatin1Char('$') + s.mid(2);
    return StrToIntDef(s, defaultValue);
}

void TCustomIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const QString &section, const QString &ident, bool defaultValue)
{
    // Any number but 0 is true. A word such as "yes" is not a number and gives the default.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TCustomIniFile::ReadFloat(const QString &section, const QString &ident, double defaultValue)
{
    return ReadStored(*this, section, ident, defaultValue, &TryStrToFloat);
}

void TCustomIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    WriteString(section, ident, FloatToStr(value, FixedFormatSettings()));
}

TDateTime TCustomIniFile::ReadDate(const QString &section, const QString &ident, TDateTime defaultValue)
{
    return ReadStored(*this, section, ident, defaultValue, &TryStrToDate);
}

void TCustomIniFile::WriteDate(const QString &section, const QString &ident, TDateTime value)
{
    WriteString(section, ident, DateToStr(value, FixedFormatSettings()));
}

TDateTime TCustomIniFile::ReadDateTime(const QString &section, const QString &ident, TDateTime defaultValue)
{
    return ReadStored(*this, section, ident, defaultValue, &TryStrToDateTime);
}

void TCustomIniFile::WriteDateTime(const QString &section, const QString &ident, TDateTime value)
{
    WriteString(section, ident, DateTimeToStr(value, FixedFormatSettings()));
}

TDateTime TCustomIniFile::ReadTime(const QString &section, const QString &ident, TDateTime defaultValue)
{
    return ReadStored(*this, section, ident, defaultValue, &TryStrToTime);
}

// ---------------------------------------------------------------------------------------------------------------
// TIniFile

namespace
{

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString Unquote(const QString &value)
{
    // Takes off one pair of equal quotes, so "a" in quotes gives a, while a value that opens with
    // " and ends with ' is kept. The size check stops a single quote character from counting as
    // both ends.
    if (value.size() >= 2) {
        const QChar first = value[0];
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value[value.size() - 1] == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : TCustomIniFile(fileName)
{
    // When an existing file cannot be opened, Load throws and the object never comes into being,
    // so no destructor runs that could save an empty copy over the file.
    Load();
}

TIniFile::~TIniFile()
{
    if (!fModified)
        return;
    try {
        UpdateFile();
    } catch (const std::exception &e) {
        // A destructor must not throw; callers that need to know call UpdateFile themselves. The debug log keeps
        // the failure, so a setting that did not stick can be traced.
        WriteDebugLog(QStringLiteral("TIniFile.UpdateFile"), FileName(), QString::fromUtf8(e.what()));
    } catch (...) {
        WriteDebugLog(QStringLiteral("TIniFile.UpdateFile"), FileName(), QStringLiteral("unknown error"));
    }
}

void TIniFile::Load()
{
    fSections.clear();
    // The nameless first entry has to exist before any line is read: the loop below appends to
    // fSections.last(), and so does WriteString on a file that is new.
    fSections.append(Section{});
    QFile file(FileName());
    // A missing file is no error; the object starts empty, with fEncoding and fLineBreak as they
    // were initialised.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName(), file.errorString()));
    const QByteArray bytes = file.readAll();

    // Without a byte-order mark, text that is not valid UTF-8 was written by an ANSI program.
    TTextEncoding fallback = teUTF8;
    if (!bytes.startsWith("\xEF\xBB\xBF") && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF")) {
        // Stateless makes a sequence cut off at the end of the bytes count as an error too,
        // instead of being held back for a next call.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString probe = utf8.decode(bytes); // decoding is lazy until it becomes a QString
        if (utf8.hasError())
            fallback = teANSI;
    }
    TStringList lines;
    lines.LoadFromBytes(bytes, fallback);
    // Remembered so that UpdateFile saves in the encoding the file came in.
    fEncoding = lines.Encoding();

    // Keep the file's own line break.
    const qsizetype lf = bytes.indexOf('\n');
    if (fEncoding == teUTF16LE || fEncoding == teUTF16BE) {
        // The lengths are given because the texts contain zero bytes, at which a plain C string
        // would end. A UTF-16 file with no line feed at all gets "\r\n".
        const QByteArray crlf = fEncoding == teUTF16LE ? QByteArray("\r\0\n\0", 4) : QByteArray("\0\r\0\n", 4);
        fLineBreak = bytes.contains(crlf) ||
                             !bytes.contains(fEncoding == teUTF16LE ? QByteArray("\n\0", 2) : QByteArray("\0\n", 2))
                         ? QStringLiteral("\r\n")
                         : QStringLiteral("\n");
    } else if (lf > 0 && bytes[lf - 1] != '\r') {
        // The first line feed decides: in "a=1\nb=2" it is at 3 and the byte before it is '1', so
        // the break is "\n".
        fLineBreak = QStringLiteral("\n");
    } else if (lf < 0 && bytes.contains('\r')) {
        fLineBreak = QStringLiteral("\r");
    }

    for (int i = 0; i < lines.Count(); ++i) {
        const QString &raw = lines[i];
        const QString trimmed = Trim(raw);
        if (trimmed.startsWith(QLatin1Char('['))) {
            qsizetype close = trimmed.indexOf(QLatin1Char(']'));
            // A header without its bracket runs to the end of the line: for "[Main" close becomes
            // 5, and the 4 characters from 1 on give "Main". The raw line is stored too, so text
            // after a bracket is not lost on saving.
            if (close < 0)
                close = trimmed.size();
            fSections.append(Section{Trim(trimmed.mid(1, close - 1)), raw, {}});
            continue;
        }
        Line line{raw, QString(), QString()};
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        // Comments, blank lines, lines without '=' and lines that begin with '=' keep an empty
        // fKey, by which the searches skip them. The first '=' divides, so "a=b=c" has the key a
        // and the value b=c.
        if (!trimmed.startsWith(QLatin1Char(';')) && eq > 0) {
            line.fKey = Trim(trimmed.left(eq));
            line.fValue = Unquote(Trim(trimmed.mid(eq + 1)));
        }
        fSections.last().fLines.append(line);
    }
}

// Expects a trimmed name and gives the first match, so a later section of the same name is not
// searched. Starting at 1 also keeps an empty name from finding the nameless first entry. The
// pointer leads into fSections and must not be used after sections are added or removed.
TIniFile::Section *TIniFile::FindSection(const QString &section)
{
    for (qsizetype i = 1; i < fSections.size(); ++i)
        if (SameName(fSections[i].fName, section))
            return &fSections[i];
    return nullptr;
}

const TIniFile::Line *TIniFile::FindKey(const QString &section, const QString &ident)
{
    Section *s = FindSection(Trim(section));
    if (!s)
        return nullptr;
    const QString key = Trim(ident);
    // With duplicate keys the first one counts.
    for (const Line &line : s->fLines)
        if (!line.fKey.isEmpty() && SameName(line.fKey, key))
            return &line;
    return nullptr;
}

QString TIniFile::ReadString(const QString &section, const QString &ident, const QString &defaultValue)
{
    const Line *line = FindKey(section, ident);
    // A key that is there with nothing after '=' gives an empty text, not the default.
    return line ? line->fValue : defaultValue;
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    const QString sectionName = Trim(section);
    const QString key = Trim(ident);
    Section *s = FindSection(sectionName);
    if (!s) {
        // A new section goes at the end, after a blank line when the file has text.
        Section &last = fSections.last();
        const bool hasText = fSections.size() > 1 || !last.fLines.isEmpty();
        // A last section without lines needs the blank line only if it has a header; otherwise its
        // last line must not be blank already. Adding section B after "[A]" and "x=1" gives an
        // empty line and then "[B]".
        if (hasText && (last.fLines.isEmpty() ? !last.fRawHeader.isEmpty() : !Trim(last.fLines.last().fRaw).isEmpty()))
            last.fLines.append(Line{});
        fSections.append(Section{sectionName, QLatin1Char('[') + sectionName + QLatin1Char(']'), {}});
        // Fetched anew because the append may move the sections in memory; last must not be used
        // from here on.
        s = &fSections.last();
    }
    for (Line &line : s->fLines) {
        if (!line.fKey.isEmpty() && SameName(line.fKey, key)) {
            // An unchanged value leaves fModified alone, so the file is not rewritten, and x="5"
            // keeps its quotes when 5 is written.
            if (line.fValue == value && Trim(value) == value)
                return;
            line.fRaw = line.fKey + QLatin1Char('=') + value;
            // Stored the way Load would read the new raw line, so a read now and a read after
            // reloading give the same text.
            line.fValue = Unquote(Trim(value));
            fModified = true;
            return;
        }
    }
    // A new key follows the last line of the section that has text, so trailing blank lines stay where they are.
    qsizetype at = s->fLines.size();
    // With the lines "x=1", "" and "", at goes from 3 to 1 and the new key lands right below
    // "x=1".
    while (at > 0 && Trim(s->fLines[at - 1].fRaw).isEmpty())
        --at;
    s->fLines.insert(at, Line{key + QLatin1Char('=') + value, key, Unquote(Trim(value))});
    fModified = true;
}

void TIniFile::ReadSection(const QString &section, TStringList &strings)
{
    strings.Clear();
    Section *s = FindSection(Trim(section));
    if (!s)
        return;
    QStringList seen;
    for (const Line &line : s->fLines) {
        // A repeated key is listed once, in its first spelling, which matches FindKey's choice.
        if (line.fKey.isEmpty() || seen.contains(line.fKey, Qt::CaseInsensitive))
            continue;
        seen << line.fKey;
        strings.Add(line.fKey);
    }
}

void TIniFile::ReadSections(TStringList &strings)
{
    strings.Clear();
    QStringList seen;
    for (qsizetype i = 1; i < fSections.size(); ++i) {
        const QString &name = fSections[i].fName;
        // Sections of the same name are listed once; those without keys are listed too.
        if (seen.contains(name, Qt::CaseInsensitive))
            continue;
        seen << name;
        strings.Add(name);
    }
}

void TIniFile::ReadSectionValues(const QString &section, TStringList &strings)
{
    strings.Clear();
    Section *s = FindSection(Trim(section));
    if (!s)
        return;
    QStringList seen;
    for (const Line &line : s->fLines) {
        if (line.fKey.isEmpty() || seen.contains(line.fKey, Qt::CaseInsensitive))
            continue;
        seen << line.fKey;
        // The value is the unquoted one that ReadString gives, not the raw text of the line.
        strings.Add(line.fKey + QLatin1Char('=') + line.fValue);
    }
}

void TIniFile::EraseSection(const QString &section)
{
    const QString name = Trim(section);
    // Removes all sections of that name; if one stayed, FindSection would find it next. Going
    // backwards keeps the indexes still to be visited valid, and stopping at 1 spares the lines
    // above the first header.
    for (qsizetype i = fSections.size() - 1; i >= 1; --i) {
        if (SameName(fSections[i].fName, name)) {
            fSections.removeAt(i);
            fModified = true;
        }
    }
}

void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    Section *s = FindSection(Trim(section));
    if (!s)
        return;
    const QString key = Trim(ident);
    for (qsizetype i = 0; i < s->fLines.size(); ++i) {
        if (!s->fLines[i].fKey.isEmpty() && SameName(s->fLines[i].fKey, key)) {
            // The return must follow the removal; only the first match goes, so a later duplicate
            // of the key then answers reads.
            s->fLines.removeAt(i);
            fModified = true;
            return;
        }
    }
}

bool TIniFile::SectionExists(const QString &section)
{
    const Section *s = FindSection(Trim(section));
    if (!s)
        return false;
    // Same rule as the base class, a section needs at least one key, but without building a list
    // of them.
    for (const Line &line : s->fLines)
        if (!line.fKey.isEmpty())
            return true;
    return false;
}

bool TIniFile::ValueExists(const QString &section, const QString &ident)
{
    return FindKey(section, ident) != nullptr;
}

void TIniFile::UpdateFile()
{
    TStringList lines;
    lines.SetLineBreak(fLineBreak);
    for (qsizetype i = 0; i < fSections.size(); ++i) {
        // Entry 0 has no header line; writing one would put an empty line at the top of the file
        // at each save.
        if (i > 0)
            lines.Add(fSections[i].fRawHeader);
        for (const Line &line : fSections[i].fLines)
            lines.Add(line.fRaw);
    }
    SaveWholeFile(FileName(), lines.SaveToBytes(fEncoding));
    // Cleared only after the save, so if that throws, the changes still count as unsaved and the
    // destructor tries again.
    fModified = false;
}
