/*
 * Keeps an ordered list of strings, with one object pointer beside each, and turns it into or out
 * of delimited text, plain text and encoded bytes. Parsing goes through Add, so a sorted list
 * places the parsed strings itself and applies its duplicate rule. Sorting and searching both rest
 * on CompareStrings; Find is meaningful only while the entries stand in the order that comparison
 * gives, which is why the in-place edits refuse a sorted list. Loading runs from bytes through
 * decoding to SetText, and saving runs back through Text. Objects leave through DisposeObject,
 * which does nothing here and is the hook for an owning subclass.
 */
#include "util/StringList.h"
#include "util/QuickSort.h"

#include "util/Ansi.h"
#include "util/Exceptions.h"
#include "util/OvPathFunctions.h"
#include "util/SortedFind.h"
#include "util/SysUtils.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace
{

[[noreturn]] void IndexError(int index)
{
    throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

[[noreturn]] void SortedError()
{
    throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
}

// NUL is left out of the range on purpose: BuildDelimited tests for it separately and quotes it
// even in strict mode.
bool IsBlankOrControl(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= ' ';
}

} // namespace

TStringList::TStringList() = default;

TStringList::TStringList(const TStringList &other) = default;

// Goes through the virtual Assign rather than copying members, so the objects held so far pass
// through DisposeObject before they are replaced.
TStringList &TStringList::operator=(const TStringList &other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

TStringList::~TStringList() = default;

void TStringList::DisposeObject(void *) {}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        IndexError(index);
}

// The reference points into the list's own storage, so it must not be kept across a call that
// adds, removes or reorders entries.
const QString &TStringList::Strings(int index) const
{
    CheckIndex(index);
    return fItems[index].fString;
}

void TStringList::Set(int index, const QString &s)
{
    // Tested before the index, so on a sorted list even a bad index is reported as the sorted
    // error.
    if (fSorted)
        SortedError();
    CheckIndex(index);
    fItems[index].fString = s;
}

void *TStringList::Objects(int index) const
{
    CheckIndex(index);
    return fItems[index].fObject;
}

// Allowed on a sorted list, because objects take no part in the order. The previous object is
// simply overwritten and does not go through DisposeObject.
void TStringList::SetObject(int index, void *object)
{
    CheckIndex(index);
    fItems[index].fObject = object;
}

int TStringList::Add(const QString &s)
{
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const QString &s, void *object)
{
    int index = Count();
    // Lists are often filled in their own order: a string after the last one goes at the end without a search.
    if (fSorted && (index == 0 || CompareStrings(fItems[index - 1].fString, s) >= 0)) {
        // Find moves index to the insertion point. In a sorted "a", "c", adding "b" gives 1. With
        // dupAccept a repeated string goes in front of its equals. With dupIgnore the early return
        // leaves the passed object unstored, so it stays the caller's concern.
        if (Find(s, index)) {
            if (fDuplicates == dupIgnore)
                return index;
            if (fDuplicates == dupError)
                throw EStringListError(QStringLiteral("String list does not allow duplicates"));
        }
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::Insert(int index, const QString &s)
{
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const QString &s, void *object)
{
    if (fSorted)
        SortedError();
    // Count() itself is a valid position here, unlike in CheckIndex, and means appending.
    if (index < 0 || index > Count())
        IndexError(index);
    InsertItem(index, s, object);
}

// Checks neither index nor order. AddObject and SetValue rely on this to insert into a sorted
// list, at a position they have just searched for.
void TStringList::InsertItem(int index, const QString &s, void *object)
{
    fItems.insert(index, Item{s, object});
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    // The pointer is read before the entry goes, and the object is disposed of after it, so an
    // override of DisposeObject already sees the list without that entry.
    void *object = fItems[index].fObject;
    fItems.removeAt(index);
    if (object)
        DisposeObject(object);
}

void TStringList::Clear()
{
    // The entries are swapped into a local list first, so the list is already empty while
    // DisposeObject runs and an override cannot come across a pointer it has just freed.
    QList<Item> items;
    items.swap(fItems);
    for (const Item &item : items)
        if (item.fObject)
            DisposeObject(item.fObject);
}

void TStringList::Exchange(int index1, int index2)
{
    CheckIndex(index1);
    CheckIndex(index2);
    ExchangeItems(index1, index2);
}

// Swaps string and object together without checks. Exchange checks its indexes first; QuickSort
// calls this directly for speed of the inner loop and must be given a range inside the list.
void TStringList::ExchangeItems(int index1, int index2)
{
    fItems.swapItemsAt(index1, index2);
}

void TStringList::Move(int curIndex, int newIndex)
{
    // Equal indexes return before the checks, so such a call raises nothing, even on a sorted
    // list.
    if (curIndex == newIndex)
        return;
    CheckIndex(curIndex);
    if (fSorted)
        SortedError();
    CheckIndex(newIndex);
    // Moved directly, so the entry's object is never disposed on the way as a delete and re-insert would do.
    fItems.move(curIndex, newIndex);
}

// The one ordering shared by sorting, Find, IndexOf and the name look-up. If its result changes
// for stored strings, a sorted list has to be sorted again, as SetCaseSensitive does.
int TStringList::CompareStrings(const QString &s1, const QString &s2) const
{
    return fCaseSensitive ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}

int TStringList::IndexOf(const QString &s) const
{
    if (fSorted) {
        int index = -1;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(fItems[i].fString, s) == 0)
            return i;
    return -1;
}

// Scans from the front even when the list is sorted, because the order is that of whole lines, not
// of names. Lines without a separator are passed over, and "=x" matches an empty name.
int TStringList::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString &s = fItems[i].fString;
        const qsizetype p = s.indexOf(fNameValueSeparator);
        if (p >= 0 && CompareStrings(s.left(p), name) == 0)
            return i;
    }
    return -1;
}

// Compares addresses only; a null argument finds the first entry that has no object.
int TStringList::IndexOfObject(const void *object) const
{
    for (int i = 0; i < Count(); ++i)
        if (fItems[i].fObject == object)
            return i;
    return -1;
}

bool TStringList::Find(const QString &s, int &index) const
{
    // In "a", "b", "b", "b", "c" a search for "b" meets index 2 first. With dupAccept it goes on
    // down to index 1, the start of the run; otherwise it stops at 2.
    return SortedFind(
        Count(), fDuplicates != dupAccept, [&](int i) { return CompareStrings(fItems[i].fString, s); }, index);
}

void TStringList::SetSorted(bool value)
{
    if (fSorted == value)
        return;
    // Sorting must come before the flag is set, because CustomSort does nothing on a list already
    // marked as sorted.
    if (value)
        SortSelf();
    fSorted = value;
}

void TStringList::SetCaseSensitive(bool value)
{
    if (fCaseSensitive == value)
        return;
    fCaseSensitive = value;
    if (fSorted) {
        // The entries are still in the old order. Clearing the flag keeps SetSorted from returning
        // early and lets CustomSort run.
        fSorted = false;
        SetSorted(true);
    }
}

void TStringList::SortSelf()
{
    CustomSort([](TStringList &list, int a, int b) {
        return list.CompareStrings(list.fItems[a].fString, list.fItems[b].fString);
    });
}

void TStringList::CustomSort(const TStringListSortCompare &compare)
{
    if (!fSorted && Count() > 1)
        QuickSort(0, Count() - 1, compare);
}

void TStringList::QuickSort(int l, int r, const TStringListSortCompare &compare)
{
    // The callbacks are named variables because QuickSortRange takes them by non-const reference.
    // Comparison is by index, so a callback reads the entries as they stand after the exchanges
    // made so far.
    auto byIndex = [&](int a, int b) { return compare(*this, a, b); };
    auto exchange = [this](int a, int b) { ExchangeItems(a, b); };
    QuickSortRange(l, r, byIndex, exchange);
}

QString TStringList::Names(int index) const
{
    const QString &s = Strings(index);
    const qsizetype p = s.indexOf(fNameValueSeparator);
    return p >= 0 ? s.left(p) : QString();
}

QString TStringList::Values(const QString &name) const
{
    const int i = IndexOfName(name);
    return i >= 0 ? ValueFromIndex(i) : QString();
}

// The line is rebuilt with the name as passed, so in a case-insensitive list setting "NAME" to "2"
// turns "name=1" into "NAME=2". An entry that is changed keeps its object; one deleted for an
// empty value has its object disposed of.
void TStringList::SetValue(const QString &name, const QString &value)
{
    int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    const QString line = name + fNameValueSeparator + value;
    if (fSorted) {
        // A sorted list cannot take a changed line in place; it goes to its sorted position instead.
        void *object = nullptr;
        if (i >= 0) {
            object = fItems[i].fObject;
            // Removed directly instead of through Delete, which would dispose of the object that
            // the new line is to carry on.
            fItems.removeAt(i);
        }
        int at = 0;
        // Searched after the removal, so the position fits the shortened list. The result is
        // ignored: the line goes in whatever Duplicates says.
        Find(line, at);
        InsertItem(at, line, object);
        return;
    }
    // The empty string is a placeholder that gives the new line an index; the next statement
    // overwrites it.
    if (i < 0)
        i = Add(QString());
    fItems[i].fString = line;
}

QString TStringList::ValueFromIndex(int index) const
{
    // A negative index, the "not found" of the look-ups, gives an empty value, while one past the
    // end raises the index error through Strings.
    if (index < 0)
        return QString();
    const QString &s = Strings(index);
    const qsizetype p = s.indexOf(fNameValueSeparator);
    return p >= 0 ? s.mid(p + 1) : QString();
}

QString TStringList::BuildDelimited(QChar delimiter, QChar quote, bool strict) const
{
    // A single empty entry is written as two quotes, since an empty result already stands for an
    // empty list.
    if (Count() == 1 && fItems[0].fString.isEmpty())
        return QString(2, quote);
    QString result;
    for (int i = 0; i < Count(); ++i) {
        const QString &s = fItems[i].fString;
        bool needsQuotes = false;
        for (QChar c : s) {
            // Quotes go only where reading back would otherwise split or alter the entry. With a
            // comma and non-strict rules, the entries "a b" and "c" give "a b",c with the first in
            // quotes; strict rules leave the blank unquoted.
            if (c == delimiter || c == quote || c.isNull() || (!strict && IsBlankOrControl(c))) {
                needsQuotes = true;
                break;
            }
        }
        if (i > 0)
            result += delimiter;
        result += needsQuotes ? AnsiQuotedStr(s, quote) : s;
    }
    return result;
}

// Replaces the list by the items of text. In non-strict mode blanks separate items as well as the
// delimiter, so a b,c gives three items; in strict mode it gives "a b" and "c".
void TStringList::ParseDelimited(const QString &text, QChar delimiter, QChar quote, bool strict)
{
    Clear();
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto skipBlanks = [&]() {
        if (!strict)
            while (p < n && IsBlankOrControl(text[p]))
                ++p;
    };
    skipBlanks();
    while (p < n) {
        QString s;
        if (text[p] == quote) {
            // Quoted: up to the closing quote, doubled quotes made single; an unclosed quote runs to the end.
            ++p;
            while (p < n) {
                if (text[p] == quote) {
                    // Two quotes in a row stand for one quote character and do not end the item:
                    // "x""y" is read as x"y.
                    if (p + 1 < n && text[p + 1] == quote) {
                        s += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && (strict || text[p].unicode() > ' ') && text[p] != delimiter)
                ++p;
            s = text.mid(start, p - start);
        }
        Add(s);
        skipBlanks();
        if (p < n && text[p] == delimiter) {
            // A delimiter as the last character means one more, empty item: "a," gives "a" and "".
            // It is added here because the outer loop ends before it could read that item.
            if (p + 1 >= n)
                Add(QString());
            do {
                ++p;
            } while (!strict && p < n && IsBlankOrControl(text[p]));
        }
    }
}

QString TStringList::CommaText() const
{
    return BuildDelimited(QLatin1Char(','), QLatin1Char('"'), false);
}

void TStringList::SetCommaText(const QString &text)
{
    ParseDelimited(text, QLatin1Char(','), QLatin1Char('"'), false);
}

QString TStringList::DelimitedText() const
{
    return BuildDelimited(fDelimiter, fQuoteChar, fStrictDelimiter);
}

void TStringList::SetDelimitedText(const QString &text)
{
    ParseDelimited(text, fDelimiter, fQuoteChar, fStrictDelimiter);
}

// The last entry gets a line break too, so one empty entry and an empty list give different texts.
// An entry that itself holds CR or LF comes back from SetText as several lines.
QString TStringList::Text() const
{
    QString result;
    for (const Item &item : fItems) {
        result += item.fString;
        result += fLineBreak;
    }
    return result;
}

void TStringList::SetText(const QString &text)
{
    Clear();
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n) {
        const qsizetype start = p;
        while (p < n && text[p] != QLatin1Char('\r') && text[p] != QLatin1Char('\n'))
            ++p;
        Add(text.mid(start, p - start));
        // CR is tested before LF so that the pair counts as one break: "a", CR LF, LF, "b" gives
        // "a", "" and "b".
        if (p < n && text[p] == QLatin1Char('\r'))
            ++p;
        if (p < n && text[p] == QLatin1Char('\n'))
            ++p;
    }
}

void TStringList::LoadFromBytes(const QByteArray &bytes, TTextEncoding fallback)
{
    TTextEncoding encoding = fallback;
    qsizetype skip = 0;
    // A mark overrides the fallback and is cut off before decoding. Without one, the fallback is
    // also what Encoding() reports afterwards, so a fallback of teUTF8BOM makes a later save add
    // the mark.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = teUTF8BOM;
        skip = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding = teUTF16LE;
        skip = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = teUTF16BE;
        skip = 2;
    }
    const QByteArray body = bytes.mid(skip);
    QString text;
    switch (encoding) {
    case teANSI:
        text = AnsiToUnicode(body);
        break;
    case teUTF16LE:
        text = QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless).decode(body);
        break;
    case teUTF16BE:
        text = QStringDecoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless).decode(body);
        break;
    default:
        text = QString::fromUtf8(body);
        break;
    }
    SetText(text);
    // Set only after the lines are in, since SetText can raise from Add when the list is sorted
    // with dupError.
    fEncoding = encoding;
}

void TStringList::LoadFromFile(const QString &fileName, TTextEncoding fallback)
{
    QFile file(fileName);
    // Raised before the list is touched, so a file that cannot be opened leaves the old entries in
    // place.
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    LoadFromBytes(file.readAll(), fallback);
}

QByteArray TStringList::SaveToBytes(TTextEncoding encoding) const
{
    const QString text = Text();
    switch (encoding) {
    case teANSI:
        return UnicodeToAnsi(text);
    case teUTF8BOM:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case teUTF16LE:
        // The encoder writes no byte-order mark unless asked to by a flag, so the mark is put in
        // front by hand, as for big-endian below.
        return QByteArray("\xFF\xFE") +
               QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::Stateless).encode(text);
    case teUTF16BE:
        return QByteArray("\xFE\xFF") +
               QStringEncoder(QStringEncoder::Utf16BE, QStringEncoder::Flag::Stateless).encode(text);
    default:
        return text.toUtf8();
    }
}

void TStringList::SaveToFile(const QString &fileName, TTextEncoding encoding) const
{
    SaveWholeFile(fileName, SaveToBytes(encoding));
}

void TStringList::SaveToFile(const QString &fileName) const
{
    SaveToFile(fileName, fEncoding);
}

void TStringList::Assign(const TStringList &source)
{
    if (&source == this)
        return;
    // Clearing comes first so that the old objects reach DisposeObject; copying over fItems would
    // drop them silently.
    Clear();
    fSorted = source.fSorted;
    fCaseSensitive = source.fCaseSensitive;
    fDuplicates = source.fDuplicates;
    fNameValueSeparator = source.fNameValueSeparator;
    fDelimiter = source.fDelimiter;
    fQuoteChar = source.fQuoteChar;
    fStrictDelimiter = source.fStrictDelimiter;
    fLineBreak = source.fLineBreak;
    fEncoding = source.fEncoding;
    // Copied whole instead of through Add: the entries already stand in the order that the copied
    // flags describe, and no duplicates are filtered out.
    fItems = source.fItems;
}

void TStringList::AddStrings(const TStringList &source)
{
    if (&source == this) {
        // Adding to the list being looped over would invalidate the loop, so a copy is read
        // instead. The copy is a plain TStringList, whose DisposeObject leaves the shared objects
        // alone.
        const TStringList copy(source);
        AddStrings(copy);
        return;
    }
    for (const Item &item : source.fItems)
        AddObject(item.fString, item.fObject);
}

void TStringList::AddStrings(const QStringList &source)
{
    for (const QString &s : source)
        Add(s);
}

bool TStringList::Equals(const TStringList &other) const
{
    if (Count() != other.Count())
        return false;
    // Compares the strings exactly, not through CompareStrings, so "A" and "a" differ even in a
    // case-insensitive list.
    for (int i = 0; i < Count(); ++i)
        if (fItems[i].fString != other.fItems[i].fString)
            return false;
    return true;
}

QStringList TStringList::ToQStringList() const
{
    QStringList list;
    list.reserve(Count());
    for (const Item &item : fItems)
        list << item.fString;
    return list;
}
