/*
 * Pins down how a list of strings with attached object pointers behaves: delimited text, sorting
 * and duplicates, name=value lines, line breaks, file encodings, copying and the disposal of
 * objects. The tests share no lists, but inside a test the steps build on each other, so counts
 * and indexes depend on the calls above them. TDisposingList, which records dropped objects, shows
 * which operations give an object up and which merely shift it.
 */
#include "util/StringList.h"
#include "tests/common/TestSupport.h"
#include "util/Exceptions.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Adds to an unsorted list, so the items keep the given order and duplicates stay. Tests that need
// a sorted list switch sorting on afterwards, which also puts the items already there in order.
TStringList ListOf(std::initializer_list<const char *> items)
{
    TStringList list;
    for (const char *s : items)
        list.Add(QString::fromUtf8(s));
    return list;
}

// An item with a blank, tab, comma or quote is put in quotes and its own quotes are doubled: say
// "hi" becomes "say ""hi""". A single empty item must be written as "" because an empty text
// already stands for an empty list; with two items the comma is enough.
TEST(StringListCommaText, WritesAndReadsBackEveryItemExactly)
{
    const struct {
        QStringList items;
        const char *text;
    } cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "", "b"}, "a,,b"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"x,y", "say \"hi\""}, "\"x,y\",\"say \"\"hi\"\"\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"", ""}, ","},
        {{"a", ""}, "a,"},
    };
    for (const auto &c : cases) {
        TStringList list;
        list.AddStrings(c.items);
        EXPECT_EQ(list.CommaText(), QString::fromUtf8(c.text));
        TStringList back;
        // Reading the written text back must restore the same items, including empty ones at the
        // end: "a," is two items.
        back.SetCommaText(list.CommaText());
        EXPECT_EQ(back.ToQStringList(), c.items) << c.text;
    }
}

// Without strict mode a blank outside quotes also ends an item, and so does a closing quote:
// "a"b,c gives a, b and c. A quote that is never closed runs to the end of the text. Strict mode
// splits at the delimiter alone and keeps the blanks around items.
TEST(StringListCommaText, ReadingSplitsAtUnquotedBlanksUnlessStrict)
{
    const struct {
        const char *text;
        bool strict;
        QStringList items;
    } cases[] = {
        {"a b,c", false, {"a", "b", "c"}}, {"  a ,  b  ", false, {"a", "b"}}, {"\"a\"b,c", false, {"a", "b", "c"}},
        {"\"open", false, {"open"}},       {"a b,c", true, {"a b", "c"}},     {" a ; b ", true, {" a ", " b "}},
    };
    for (const auto &c : cases) {
        TStringList list;
        if (c.strict) {
            list.SetStrictDelimiter(true);
            // The delimiter has to be in place before the text is assigned on the next line, or "
            // a ; b " would not be split at the semicolon.
            if (QString::fromUtf8(c.text).contains(QLatin1Char(';')))
                list.SetDelimiter(QLatin1Char(';'));
            list.SetDelimitedText(QString::fromUtf8(c.text));
        } else {
            list.SetCommaText(QString::fromUtf8(c.text));
        }
        EXPECT_EQ(list.ToQStringList(), c.items) << c.text;
    }
    TStringList strict = ListOf({"a b", "c"});
    strict.SetStrictDelimiter(true);
    strict.SetDelimiter(QLatin1Char('|'));
    // With strict mode a blank no longer separates anything, so "a b" is written without quotes.
    EXPECT_EQ(strict.DelimitedText(), QStringLiteral("a b|c"));
    EXPECT_EQ(strict.CommaText(), QStringLiteral("\"a b\",c")); // comma text ignores the delimiter properties
}

TEST(StringListSorted, FindAndAddFollowCaseAndDuplicatesRules)
{
    TStringList list;
    list.SetSorted(true);
    for (const char *s : {"pear", "Apple", "banana", "apple"})
        list.Add(QString::fromLatin1(s));
    // case-insensitive by default: "apple" is a duplicate of "Apple" and is ignored
    EXPECT_EQ(list.ToQStringList(), QStringList({"Apple", "banana", "pear"}));
    // Find reports through index in both cases: the position of the match, or the place where the
    // text would have to be inserted to keep the order.
    int index = -1;
    EXPECT_TRUE(list.Find(QStringLiteral("BANANA"), index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find(QStringLiteral("cherry"), index));
    EXPECT_EQ(index, 2); // where it would go
    // An ignored duplicate is not an error: Add returns the index of the entry already there, here
    // "pear" at 2.
    EXPECT_EQ(list.Add(QStringLiteral("PEAR")), 2);
    EXPECT_EQ(list.Count(), 3);

    // The rule is consulted when something is added; the three entries already in the list are not
    // affected.
    list.SetDuplicates(dupError);
    try {
        list.Add(QStringLiteral("apple"));
        ADD_FAILURE();
    } catch (const EStringListError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("String list does not allow duplicates"));
    }

    // Both spellings now go in beside "Apple", which takes the count from 3 to 5.
    list.SetDuplicates(dupAccept);
    list.Add(QStringLiteral("APPLE"));
    list.Add(QStringLiteral("apple"));
    EXPECT_TRUE(list.Find(QStringLiteral("apple"), index));
    EXPECT_EQ(index, 0); // the first of the equal entries
    EXPECT_EQ(list.Count(), 5);

    list.SetCaseSensitive(true); // re-sorts: lower case before upper case of the same letters
    // "Apple" and "APPLE" first differ at the second letter, where the lower case p goes first.
    EXPECT_EQ(list.ToQStringList().mid(0, 3), QStringList({"apple", "Apple", "APPLE"}));
    // A position chosen by the caller could break the order Find relies on, so a sorted list
    // refuses Insert and Set even for a valid index.
    EXPECT_THROW(list.Insert(0, QStringLiteral("x")), EStringListError);
    EXPECT_THROW(list.Set(0, QStringLiteral("x")), EStringListError);
}

TEST(StringListSort, QuickSortOrderOfEqualEntriesAndObjects)
{
    // Equal keys come out in the order the class library's quicksort leaves them, objects travelling along.
    TStringList list;
    // Each tag holds the starting position of its entry, so the objects read back afterwards show
    // how equal keys were rearranged. The list holds only pointers to them.
    int tags[5] = {0, 1, 2, 3, 4};
    const char *keys[5] = {"b", "a", "b", "a", "b"};
    for (int i = 0; i < 5; ++i)
        list.AddObject(QString::fromLatin1(keys[i]), &tags[i]);
    // The callback gets the list and two indexes, not two strings, and so compares whatever stands
    // at those places at that moment of the sort.
    list.CustomSort([](TStringList &l, int a, int b) { return l[a].compare(l[b]); });
    QList<int> order;
    for (int i = 0; i < list.Count(); ++i)
        order << *list.ObjectAs<int>(i);
    EXPECT_EQ(list.ToQStringList(), QStringList({"a", "a", "b", "b", "b"}));
    // The sort is not stable: a stable one would give 1, 3, 0, 2, 4. Replacing the algorithm fails
    // here even though the keys still come out sorted.
    EXPECT_EQ(order, QList<int>({3, 1, 4, 0, 2})); // traced by hand through the algorithm
}

TEST(StringListEntries, IndexErrorsMoveExchangeAndObjects)
{
    TStringList list = ListOf({"zero", "one", "two"});
    int marker = 0;
    list.SetObject(2, &marker);
    try {
        (void)list[3];
        ADD_FAILURE();
    } catch (const EStringListError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (3)"));
    }
    EXPECT_THROW(list.Delete(-1), EStringListError);
    // Move takes the entry out and puts it back at the new index, so "zero" and "one" slide down
    // by one, whereas Exchange below touches only its two entries. The object stays with its
    // string in Move.
    list.Move(2, 0);
    EXPECT_EQ(list.ToQStringList(), QStringList({"two", "zero", "one"}));
    EXPECT_EQ(list.IndexOfObject(&marker), 0);
    list.Exchange(0, 2);
    EXPECT_EQ(list.ToQStringList(), QStringList({"one", "zero", "two"}));
    EXPECT_EQ(list.IndexOf(QStringLiteral("ZERO")), 1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("three")), -1);
    // Insert accepts an index equal to the count, which appends. The list then has four entries,
    // so 5 is one past the last index allowed.
    list.Insert(3, QStringLiteral("end"));
    EXPECT_EQ(list[3], QStringLiteral("end"));
    EXPECT_THROW(list.Insert(5, QStringLiteral("x")), EStringListError);
}

// A line is split at its first equals sign, so "Other=a=b" has the value "a=b". A line without one
// has neither name nor value, while "=empty" is found under the empty name. Names are looked up
// without regard to case.
TEST(StringListNameValue, NamesValuesAndSetValue)
{
    TStringList list = ListOf({"Key=1", "novalue", "Other=a=b", "=empty"});
    EXPECT_EQ(list.Names(0), QStringLiteral("Key"));
    EXPECT_EQ(list.Names(1), QString());
    EXPECT_EQ(list.ValueFromIndex(1), QString());
    EXPECT_EQ(list.Values(QStringLiteral("other")), QStringLiteral("a=b"));
    EXPECT_EQ(list.Values(QStringLiteral("")), QStringLiteral("empty"));
    EXPECT_EQ(list.IndexOfName(QStringLiteral("KEY")), 0);
    // The whole line is rewritten, so the name takes the caller's spelling: "Key=1" becomes
    // "key=2". An unknown name is added as a new line at the end.
    list.SetValue(QStringLiteral("key"), QStringLiteral("2"));
    EXPECT_EQ(list[0], QStringLiteral("key=2"));
    list.SetValue(QStringLiteral("New"), QStringLiteral("x"));
    EXPECT_EQ(list[list.Count() - 1], QStringLiteral("New=x"));
    list.SetValue(QStringLiteral("Other"), QString()); // empty value deletes the line
    EXPECT_EQ(list.IndexOfName(QStringLiteral("Other")), -1);

    // Set throws on a sorted list, so SetValue has to change a line some other way and still leave
    // the list in order: "a=0" lands in front.
    TStringList sorted = ListOf({"b=1", "c=2"});
    sorted.SetSorted(true);
    sorted.SetValue(QStringLiteral("a"), QStringLiteral("0"));
    sorted.SetValue(QStringLiteral("c"), QStringLiteral("9"));
    EXPECT_EQ(sorted.ToQStringList(), QStringList({"a=0", "b=1", "c=9"}));
}

TEST(StringListText, LineBreaksBothWays)
{
    TStringList list;
    // CR LF counts as one break, but LF CR as two, which leaves the empty line between d and e.
    // The break after e ends that line and does not start another.
    list.SetText(QStringLiteral("a\r\nb\nc\rd\n\re\r\n"));
    EXPECT_EQ(list.ToQStringList(), QStringList({"a", "b", "c", "d", "", "e"}));
    EXPECT_EQ(list.Text(), QStringLiteral("a\r\nb\r\nc\r\nd\r\n\r\ne\r\n"));
    list.SetLineBreak(QStringLiteral("\n"));
    // A new list still writes CR LF: the line break set above belongs to that one list.
    EXPECT_EQ(ListOf({"x", "y"}).Text(), QStringLiteral("x\r\ny\r\n"));
    list.SetText(QString());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Text(), QString());
}

TEST(StringListFiles, EncodingsAreDetectedAndKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    // A byte order mark decides the encoding; the fallback counts only where there is none. The
    // literals are split after the mark because a hex escape would otherwise swallow the "c" that
    // follows. The UTF-16 row gives its length of 16, since its zero bytes would otherwise end it
    // early.
    const struct {
        QByteArray bytes;
        TTextEncoding fallback;
        TTextEncoding detected;
    } cases[] = {
        {QByteArray("\xEF\xBB\xBF"
                    "caf\xC3\xA9\r\n\xE2\x82\xAC"),
         teUTF8, teUTF8BOM},
        {QByteArray("caf\xC3\xA9\r\n\xE2\x82\xAC"), teUTF8, teUTF8},
        {QByteArray("caf\xE9\r\n\x80"), teANSI, teANSI},
        {QByteArray("\xFF\xFE"
                    "c\0a\0f\0\xE9\0\r\0\n\0\xAC\x20",
                    16),
         teUTF8, teUTF16LE},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(testsupport::WriteFileBytes(path, c.bytes));
        TStringList list;
        list.LoadFromFile(path, c.fallback);
        EXPECT_EQ(list.ToQStringList(), QStringList({QStringLiteral("caf\u00e9"), QStringLiteral("\u20ac")}));
        EXPECT_EQ(list.Encoding(), c.detected);
        list.SaveToFile(path);
        // Saving must use the encoding found on loading, mark included. The only difference is the
        // break after the last line, which the source bytes lack; in UTF-16 it takes four bytes.
        const QByteArray expected = c.bytes + (c.detected == teUTF16LE ? QByteArray("\r\0\n\0", 4) : "\r\n");
        EXPECT_EQ(testsupport::ReadFileBytes(path), expected);
    }
    TStringList missing;
    EXPECT_THROW(missing.LoadFromFile(dir.filePath(QStringLiteral("none.txt"))), EFOpenError);
    // Saving does not create missing folders; it fails with a different exception from the one for
    // loading.
    EXPECT_THROW(missing.SaveToFile(dir.filePath(QStringLiteral("no/such/dir.txt"))), EFCreateError);
}

TEST(StringListCopy, AssignAddStringsAndEquals)
{
    TStringList source = ListOf({"b", "a"});
    source.SetSorted(true);
    source.SetDelimiter(QLatin1Char(';'));
    TStringList copy;
    // Assign takes over the settings as well as the items; the sorted flag it copies is what makes
    // the later AddStrings sort and skip "A".
    copy.Assign(source);
    EXPECT_TRUE(copy.Sorted());
    EXPECT_EQ(copy.Delimiter(), QLatin1Char(';'));
    EXPECT_TRUE(copy.Equals(source));
    copy.AddStrings(ListOf({"c", "A"})); // through Add: sorted, duplicate ignored
    EXPECT_EQ(copy.ToQStringList(), QStringList({"a", "b", "c"}));
    EXPECT_FALSE(copy.Equals(source));
    // Adding a list to itself must end and change nothing here, as each item is already present.
    copy.AddStrings(copy);
    EXPECT_EQ(copy.Count(), 3);
}

// An owning subclass sees every object that Delete and Clear drop.
class TDisposingList : public TStringList
{
public:
    // Clear has to be called here: once the base destructor runs, a virtual call no longer reaches
    // the DisposeObject below. The member disposed is still alive in this body.
    ~TDisposingList() override { Clear(); }
    QList<void *> disposed;

protected:
    // Only records the pointer and frees nothing, as the test passes addresses of local variables.
    void DisposeObject(void *object) override { disposed << object; }
};

TEST(StringListEntries, DeleteAndClearHandObjectsToTheOwnerButMoveDoesNot)
{
    int a = 0, b = 0, c = 0;
    TDisposingList list;
    list.AddObject(QStringLiteral("a"), &a);
    list.AddObject(QStringLiteral("b"), &b);
    list.AddObject(QStringLiteral("c"), &c);
    // The order is now b, c, a, which is why Delete(0) drops b and Clear then hands over c before
    // a. A Move built on Delete would wrongly dispose of the entry it carries.
    list.Move(0, 2);
    EXPECT_TRUE(list.disposed.isEmpty());
    list.Delete(0);
    EXPECT_EQ(list.disposed, QList<void *>({&b}));
    list.Clear();
    EXPECT_EQ(list.disposed, QList<void *>({&b, &c, &a}));
}

} // namespace
