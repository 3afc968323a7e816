#pragma once
// Ordered strings with one untyped object pointer per entry, with the behaviour of the Delphi class library's string
// list: stored settings, comma texts and sorted look-ups depend on its exact rules, so they are reproduced here.
// The list never owns its objects; TStringListOf<T> (TypedStringList.h) adds typed and owning access on top.
#include <QList>
#include <QString>

#include <functional>

enum TDuplicates { dupIgnore, dupAccept, dupError };

// Encoding of text files. Reading detects a byte-order mark and otherwise takes the fallback the caller gives.
enum TTextEncoding {
    teUTF8,    // UTF-8 without byte-order mark
    teUTF8BOM, // UTF-8 with byte-order mark
    teANSI,    // Windows-1252
    teUTF16LE, // UTF-16 little-endian with byte-order mark
    teUTF16BE  // UTF-16 big-endian with byte-order mark
};

class TStringList;
// Compare callback of CustomSort: the list and two indexes; negative, zero or positive.
using TStringListSortCompare = std::function<int(TStringList &list, int index1, int index2)>;

class TStringList
{
public:
    TStringList();
    TStringList(const TStringList &other);
    TStringList &operator=(const TStringList &other);
    virtual ~TStringList();

    // --- entries ---
    int Count() const { return int(fItems.size()); }
    bool IsEmpty() const { return fItems.isEmpty(); }
    // Raises EStringListError "List index out of bounds (%d)" for a bad index.
    const QString &Strings(int index) const;
    const QString &operator[](int index) const { return Strings(index); }
    // Replaces the string at index; on a sorted list raises EStringListError "Operation not allowed on sorted list".
    void Set(int index, const QString &s);
    void *Objects(int index) const;
    void SetObject(int index, void *object);
    template <typename T> T *ObjectAs(int index) const { return static_cast<T *>(Objects(index)); }

    // Adds s (at its sorted place when Sorted, honouring Duplicates) and returns its index. With dupIgnore a
    // duplicate is not added and the index of the existing entry is returned; dupError raises EStringListError
    // "String list does not allow duplicates".
    int Add(const QString &s);
    int AddObject(const QString &s, void *object);
    // On a sorted list raises EStringListError "Operation not allowed on sorted list".
    void Insert(int index, const QString &s);
    void InsertObject(int index, const QString &s, void *object);
    void Delete(int index);
    void Clear();
    void Exchange(int index1, int index2);
    // Moves the entry (with its object) from curIndex to newIndex.
    void Move(int curIndex, int newIndex);

    // --- look-up ---
    // Sorted: binary search (Find); otherwise the first entry that compares equal under CaseSensitive. -1 when none.
    int IndexOf(const QString &s) const;
    // First entry whose name (text before NameValueSeparator) compares equal to name; -1 when none.
    int IndexOfName(const QString &name) const;
    int IndexOfObject(const void *object) const;
    // Binary search on a sorted list. True when found. index is the position found, or where s would be inserted;
    // with dupAccept the first of several equal entries.
    bool Find(const QString &s, int &index) const;

    // --- ordering ---
    bool Sorted() const { return fSorted; }
    // Switching on sorts the list.
    void SetSorted(bool value);
    bool CaseSensitive() const { return fCaseSensitive; }
    // Changing it re-sorts a sorted list.
    void SetCaseSensitive(bool value);
    TDuplicates Duplicates() const { return fDuplicates; }
    void SetDuplicates(TDuplicates value) { fDuplicates = value; }
    // Sorts with the class library's quicksort; the order of equal entries follows that algorithm exactly.
    void CustomSort(const TStringListSortCompare &compare);
    // The comparison the list uses: locale-style, case-insensitive unless CaseSensitive.
    int CompareStrings(const QString &s1, const QString &s2) const;

    // --- name=value lines ---
    QChar NameValueSeparator() const { return fNameValueSeparator; }
    void SetNameValueSeparator(QChar c) { fNameValueSeparator = c; }
    // The text before the first separator; empty when the line has none.
    QString Names(int index) const;
    // The value of the first line with that name; empty when none.
    QString Values(const QString &name) const;
    // Sets the value of the named line; an empty value deletes the line; a missing name is added.
    void SetValue(const QString &name, const QString &value);
    // The text after the first separator; empty when the line has none.
    QString ValueFromIndex(int index) const;

    // --- whole-list texts ---
    QChar Delimiter() const { return fDelimiter; }
    void SetDelimiter(QChar c) { fDelimiter = c; }
    QChar QuoteChar() const { return fQuoteChar; }
    void SetQuoteChar(QChar c) { fQuoteChar = c; }
    bool StrictDelimiter() const { return fStrictDelimiter; }
    void SetStrictDelimiter(bool value) { fStrictDelimiter = value; }
    // DelimitedText with ',', '"' and blanks separating items, whatever the properties say.
    QString CommaText() const;
    void SetCommaText(const QString &text);
    QString DelimitedText() const;
    void SetDelimitedText(const QString &text);
    QString LineBreak() const { return fLineBreak; }
    void SetLineBreak(const QString &value) { fLineBreak = value; }
    // Every line followed by LineBreak.
    QString Text() const;
    // Replaces the list by the lines of text, split at CR LF, LF or CR; a final line break adds no empty line.
    void SetText(const QString &text);

    // --- files ---
    // Reads the file: a byte-order mark decides the encoding, otherwise fallback. Raises EFOpenError
    // "Cannot open file \"%s\". %s" when it cannot be read. Encoding() then tells what the file had.
    void LoadFromFile(const QString &fileName, TTextEncoding fallback = teUTF8);
    // Decodes bytes the same way LoadFromFile does.
    void LoadFromBytes(const QByteArray &bytes, TTextEncoding fallback = teUTF8);
    // Writes Text() in Encoding(); raises EFCreateError "Cannot create file \"%s\". %s" on failure.
    void SaveToFile(const QString &fileName) const;
    void SaveToFile(const QString &fileName, TTextEncoding encoding) const;
    QByteArray SaveToBytes(TTextEncoding encoding) const;
    TTextEncoding Encoding() const { return fEncoding; }
    void SetEncoding(TTextEncoding value) { fEncoding = value; }

    // --- copying ---
    // Strings and objects of source, and its delimiters, separators and line break; from another TStringList
    // also Sorted, CaseSensitive and Duplicates.
    virtual void Assign(const TStringList &source);
    void AddStrings(const TStringList &source);
    // Same strings in the same order (objects are not compared).
    bool Equals(const TStringList &other) const;
    QStringList ToQStringList() const;
    void AddStrings(const QStringList &source);

public:
    // The class library's quicksort over the entries l..r, whether or not the list is sorted; CustomSort and the
    // string-list helpers share it so the order of equal entries is the same everywhere.
    void QuickSort(int l, int r, const TStringListSortCompare &compare);

protected:
    // Called for the object of an entry that Delete or Clear removes. An owning subclass frees it here, and must
    // call Clear() from its own destructor, because this class's destructor cannot reach the override. Copying and
    // Assign copy the object pointers as they are; an owning subclass that copies must copy the objects itself.
    virtual void DisposeObject(void *object);

private:
    struct Item {
        QString fString;
        void *fObject = nullptr;
    };
    void CheckIndex(int index) const;
    void InsertItem(int index, const QString &s, void *object);
    void ExchangeItems(int index1, int index2);
    void SortSelf();
    QString BuildDelimited(QChar delimiter, QChar quote, bool strict) const;
    void ParseDelimited(const QString &text, QChar delimiter, QChar quote, bool strict);

    QList<Item> fItems;
    bool fSorted = false;
    bool fCaseSensitive = false;
    TDuplicates fDuplicates = dupIgnore;
    QChar fNameValueSeparator = QLatin1Char('=');
    QChar fDelimiter = QLatin1Char(',');
    QChar fQuoteChar = QLatin1Char('"');
    bool fStrictDelimiter = false;
    QString fLineBreak = QStringLiteral("\r\n");
    TTextEncoding fEncoding = teUTF8;
};
