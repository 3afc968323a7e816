/*
 * Cleans the lines of a string list in place, sorts them, and fills a list from one section of an
 * ini file. ReadIniSection loads the whole file, has DecodeIniBytes settle its encoding, then
 * walks the lines with a flag that is set at the matching header and ends the walk at the next
 * one. It adds to whatever the list already holds.
 */
#include "util/StringsHelper.h"

#include "util/StringUtils.h"
#include "util/SysUtils.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace
{

// The buffer the section is read into holds this many characters, each line taking its length plus one.
constexpr qsizetype MaxSectionChars = 10 * 1024 * 1024;

// UTF-8 is tried before ANSI because ANSI decoding would take UTF-8 bytes as well and give wrong
// letters. Plain ASCII reads the same either way.
QString DecodeIniBytes(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        return LoadStringFromStream(buffer);
    }
    // Files the program writes itself are UTF-8 without a mark; older ones are ANSI. Text that is not valid
    // UTF-8 can only be the latter.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return LoadStringFromStream(buffer);
}

} // namespace

void TrimStringsLines(TStringList &list, bool deleteEmpty)
{
    // Runs backwards so that deleting line i leaves the indexes still to be visited unchanged.
    for (int i = list.Count() - 1; i >= 0; --i) {
        const QString trimmed = Trim(list[i]);
        // Trimming can only shorten a line, so equal lengths mean equal text and no write is
        // needed.
        if (trimmed.size() != list[i].size())
            list.Set(i, trimmed);
        if (deleteEmpty && trimmed.isEmpty())
            list.Delete(i);
    }
}

QString RemoveNulChars(const QString &text)
{
    QString result = text;
    result.remove(QChar(u'\0'));
    return result;
}

void SetStringsText(TStringList &list, const QString &text)
{
    list.SetText(RemoveNulChars(text));
    TrimStringsLines(list, false);
}

void StripNonDigits(TStringList &list)
{
    for (int i = 0; i < list.Count(); ++i) {
        QString digits;
        for (QChar c : list[i])
            if (c >= u'0' && c <= u'9')
                digits.append(c);
        if (digits.size() != list[i].size())
            list.Set(i, digits);
    }
}

void QuickSortStrings(TStringList &list, int first, int last, const TStringListSortCompare &compare)
{
    list.QuickSort(first, last, compare);
}

void SortStrings(TStringList &list, const TStringListSortCompare &compare)
{
    if (list.Count() > 1)
        QuickSortStrings(list, 0, list.Count() - 1, compare);
}

void ReadIniSection(const QString &fileName, const QString &section, TStringList &list)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = DecodeIniBytes(file.readAll());

    bool inSection = false;
    qsizetype used = 0;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &raw : lines) {
        const QString line = Trim(raw);
        if (line.startsWith(u'[')) {
            // A line that opens with a bracket ends the section even when its closing bracket is
            // missing.
            if (inSection)
                break;
            const qsizetype close = line.indexOf(u']');
            // [ Main ] matches main: the name is trimmed and compared without ASCII case.
            if (close > 0 && SameText(Trim(line.mid(1, close - 1)), section))
                inSection = true;
            continue;
        }
        if (!inSection || line.isEmpty())
            continue;
        // The first line that would pass the limit ends the reading; shorter lines after it are
        // not tried.
        if (used + line.size() + 1 > MaxSectionChars)
            break;
        used += line.size() + 1;
        list.Add(line);
    }
}
