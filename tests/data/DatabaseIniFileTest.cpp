/*
 * Checks an ini object whose sections and keys are rows of the userconfig table, found by root,
 * section and key. SetRoot and ChangeRoot load a root's rows into memory, the read and write calls
 * work on that copy, and UpdateFile carries the changes back to the table. So most tests write
 * through one object, flush it, and then look either through a second object that loads the root
 * anew or with the fixture's own SQL. The database tests run on SQLite and PostgreSQL, apart from
 * one for SQLite alone, and the last test uses an object with no connection.
 */
#include "data/DatabaseIniFile.h"

#include "data/SqlDialect.h"
#include "tests/dbsupport/DbTestEnv.h"

#include <QLocale>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Reads and writes the rows with plain SQL, past the object under test, so a mistake it made alike
// in writing and in reading would still show.
class DatabaseIniFileTest : public SchemaDbTest
{
protected:
    QString Name() { return Db().connectionName(); }

    // The value a row holds in the table, or "<none>"; also fails on duplicate rows.
    QString StoredValue(const QString &root, const QString &section, const QString &key)
    {
        QSqlQuery q(Db());
        q.prepare(TSqlDialect::ForDatabase(Db()).Translate(
            "SELECT [configvalue] FROM [dbo].[userconfig] WHERE [configroot] = ? AND [configsection] = ? "
            "AND [configkey] = ?"));
        q.addBindValue(root);
        q.addBindValue(section);
        q.addBindValue(key);
        EXPECT_TRUE(q.exec());
        QStringList values;
        while (q.next())
            values << q.value(0).toString();
        EXPECT_LE(values.size(), 1) << "one row per root, section and key";
        return values.isEmpty() ? QStringLiteral("<none>") : values.first();
    }

    // Counts over all sections of the root. COUNT yields one row even when nothing matches, so
    // next() has to succeed for a count of 0 as well.
    int RowCount(const QString &root)
    {
        QSqlQuery q(Db());
        q.prepare(
            TSqlDialect::ForDatabase(Db()).Translate("SELECT COUNT(*) FROM [dbo].[userconfig] WHERE [configroot] = ?"));
        q.addBindValue(root);
        EXPECT_TRUE(q.exec() && q.next());
        return q.value(0).toInt();
    }

    // Updates first and inserts only when no row matched, so a test can call it for a new key or
    // an existing one. The connection is a parameter because some tests write as another
    // workstation. A failed ASSERT in here leaves only this method, not the calling test.
    void Store(QSqlDatabase db, const QString &root, const QString &section, const QString &key, const QString &value)
    {
        QSqlQuery q(db);
        q.prepare(TSqlDialect::ForDatabase(db).Translate(
            "UPDATE [dbo].[userconfig] SET [configvalue] = ? WHERE [configroot] = ? AND [configsection] = ? "
            "AND [configkey] = ?"));
        q.addBindValue(value);
        q.addBindValue(root);
        q.addBindValue(section);
        q.addBindValue(key);
        ASSERT_TRUE(q.exec());
        if (q.numRowsAffected() > 0)
            return;
        // Preparing again drops the earlier bindings. The value is now the last placeholder, where
        // in the UPDATE it was the first, so the order of the binds differs too.
        q.prepare(TSqlDialect::ForDatabase(db).Translate(
            "INSERT INTO [dbo].[userconfig] ([configroot], [configsection], [configkey], [configvalue]) "
            "VALUES (?, ?, ?, ?)"));
        q.addBindValue(root);
        q.addBindValue(section);
        q.addBindValue(key);
        q.addBindValue(value);
        ASSERT_TRUE(q.exec());
    }
};

TEST_P(DatabaseIniFileTest, ValuesAndNamesRoundTripExactly)
{
    struct Case {
        QString section, key, value;
    };
    // Each case holds something that has a meaning in the text of an ini file: line breaks, equals
    // signs, outer blanks, a leading semicolon, square brackets. Stored as columns, they must come
    // back untouched.
    const Case cases[] = {
        {"Multi", "Text", "first line\r\nsecond line\nthird"},
        {"Multi", "Equals", "a=b=c"},
        {"Multi", "Blanks", "  leading and trailing  "},
        {"Multi", "Unicode", QString::fromUtf8("Zoë – naïve ✓ Ελληνικά")},
        {"Multi", ";semicolon key", "[not a section]"},
        {"Facility", "Hard = very hard", "200,3"},
        {"Search_odd]name", " spaced key ", "x"},
    };
    {
        TDatabaseIniFile ini(Name());
        ini.SetRoot("RoundTrip");
        for (const Case &c : cases)
            ini.WriteString(c.section, c.key, c.value);
        ini.UpdateFile();
    }
    TDatabaseIniFile reread(Name());
    // A new object has no root yet, so this first ChangeRoot loads and returns true without being
    // forced.
    ASSERT_TRUE(reread.ChangeRoot("RoundTrip", false));
    for (const Case &c : cases) {
        EXPECT_TRUE(reread.ValueExists(c.section, c.key)) << c.key.toStdString();
        EXPECT_EQ(reread.ReadString(c.section, c.key, "<default>"), c.value) << c.key.toStdString();
        EXPECT_EQ(StoredValue("RoundTrip", c.section, c.key), c.value);
    }
    EXPECT_EQ(reread.ReadString("multi", "TEXT", "<default>"), cases[0].value) << "names compare without case";
}

// PostgreSQL text cannot hold NUL at all, so such rows exist only in the embedded database.
class DatabaseIniFileSQLiteTest : public DatabaseIniFileTest
{
};

TEST_P(DatabaseIniFileSQLiteTest, NulCharactersAreDroppedOnLoad)
{
    // The explicit length of 4 takes in a, NUL, b, NUL; without it the string would end at the
    // first NUL. The characters lost on load are thus one in the middle and one at the end.
    Store(Db(), "Nul", "S", "K", QString::fromUtf16(u"a\0b\0", 4));
    TDatabaseIniFile ini(Name());
    ini.SetRoot("Nul");
    EXPECT_EQ(ini.ReadString("S", "K", "<default>"), "ab");
}

TEST_P(DatabaseIniFileTest, OnlyChangedKeysAreWritten)
{
    {
        TDatabaseIniFile ini(Name());
        ini.SetRoot("Shared");
        ini.WriteString("S", "A", "a1");
        ini.WriteString("S", "B", "b1");
        ini.UpdateFile();
    }
    // From here on, mine holds a1 and b1 as the loaded values, and later writes are measured
    // against them.
    TDatabaseIniFile mine(Name());
    mine.SetRoot("Shared");

    // Another workstation changes both keys after this one loaded them.
    QSqlDatabase other = OpenSecondConnection();
    Store(other, "Shared", "S", "A", "theirs-a");
    Store(other, "Shared", "S", "B", "theirs-b");

    mine.WriteString("S", "A", "a1"); // the loaded value: no change
    mine.WriteString("S", "B", "x");  // changed and changed back: no change
    // What counts at the flush is the difference from the loaded value, not whether the key was
    // written to: B went b1, x, b1 and so leaves the other workstation's theirs-b in place.
    mine.WriteString("S", "B", "b1");
    mine.WriteString("S", "C", "mine"); // new
    mine.UpdateFile();
    EXPECT_EQ(StoredValue("Shared", "S", "A"), "theirs-a");
    EXPECT_EQ(StoredValue("Shared", "S", "B"), "theirs-b");
    EXPECT_EQ(StoredValue("Shared", "S", "C"), "mine");

    // Now A does differ from the loaded a1, so the flush overwrites theirs-a without regard to the
    // change made in between.
    mine.WriteString("S", "A", "mine-a");
    mine.UpdateFile();
    mine.UpdateFile(); // a second flush has nothing new to write
    EXPECT_EQ(StoredValue("Shared", "S", "A"), "mine-a");
    EXPECT_EQ(StoredValue("Shared", "S", "B"), "theirs-b") << "last writer wins key by key";
}

TEST_P(DatabaseIniFileTest, EmptiedKeysAndErasedSectionsLoseTheirRows)
{
    {
        TDatabaseIniFile ini(Name());
        ini.SetRoot("Del");
        for (const char *key : {"K1", "K2", "K3"})
            ini.WriteString("Gone", key, "v");
        ini.WriteString("Keep", "Blank", "v");
        ini.WriteString("Keep", "Deleted", "v");
        ini.WriteString("Keep", "Stays", "v");
        ini.UpdateFile();
    }
    // Three keys under Gone and three under Keep.
    ASSERT_EQ(RowCount("Del"), 6);
    TDatabaseIniFile ini(Name());
    ini.SetRoot("Del");
    ini.EraseSection("Gone");
    ini.WriteString("Keep", "Blank", "");
    ini.DeleteKey("Keep", "Deleted");
    ini.WriteString("Keep", "NewEmpty", "");
    ini.UpdateFile();
    // Of the six rows, three go with the section, one with the emptied key and one with the
    // deleted key; NewEmpty adds none, which leaves 6 - 3 - 1 - 1 = 1.
    EXPECT_EQ(RowCount("Del"), 1);
    EXPECT_EQ(StoredValue("Del", "Keep", "Stays"), "v");
    EXPECT_EQ(StoredValue("Del", "Keep", "NewEmpty"), "<none>") << "an empty value is never stored";
}

TEST_P(DatabaseIniFileTest, RootReloadsOnlyWhenItChangesOrRefreshIsAsked)
{
    TDatabaseIniFile ini(Name());
    // The result tells whether a load took place, not whether rows were found: it is true for a
    // root that has none.
    EXPECT_TRUE(ini.ChangeRoot("alice", false));
    EXPECT_FALSE(ini.RootPresent()) << "a root without rows";
    Store(Db(), "alice", "S", "K", "late");
    // True without a reload, so RootPresent asks the table, while ReadString below still answers
    // from memory.
    EXPECT_TRUE(ini.RootPresent());
    EXPECT_FALSE(ini.ChangeRoot("alice", false));
    EXPECT_EQ(ini.ReadString("S", "K", "<default>"), "<default>") << "no reload for the same root";
    // The second argument forces a load although the root is the same.
    EXPECT_TRUE(ini.ChangeRoot("alice", true));
    EXPECT_EQ(ini.ReadString("S", "K", "<default>"), "late");
    EXPECT_TRUE(ini.ChangeRoot("bob", false));
    EXPECT_EQ(ini.ReadString("S", "K", "<default>"), "<default>") << "one root's rows are not another's";
}

TEST_P(DatabaseIniFileTest, TwoProgramsWritingOneNewKeyLeaveOneRow)
{
    QSqlDatabase other = OpenSecondConnection();
    TDatabaseIniFile first(Name());
    TDatabaseIniFile second(other.connectionName());
    // Both objects load the empty root before either one writes, so to each of them the key is
    // new.
    first.SetRoot("Race");
    second.SetRoot("Race");
    first.WriteString("S", "New", "first");
    // The other letter case is deliberate: the second flush must recognise the row of the first
    // despite it, or there would be two.
    second.WriteString("s", "new", "second");
    first.UpdateFile();
    second.UpdateFile();
    EXPECT_EQ(RowCount("Race"), 1);
    EXPECT_EQ(StoredValue("Race", "S", "New"), "second");
}

TEST_P(DatabaseIniFileTest, SectionFilterMatchesLiteralNamesWithWildcardCharacters)
{
    // Each section name is stored with itself as the value; only the names matter here.
    for (const char *section : {"Search_a_b", "Search_aXb", "Search_a%", "Search_a%b", "Other"})
        Store(Db(), "Bank1", section, "Style", section);
    struct Case {
        QString filter;
        QStringList sections;
    };
    // The filter is a LIKE pattern, in which _ stands for one character and % for a run of them.
    // Unescaped, Search_a_b would also match Search_aXb and Search_a%b. The last case escapes the
    // prefix alone and appends a live %, which takes in all but Other.
    const Case cases[] = {
        {TDatabaseIniFile::LikeLiteral("Search_a_b"), {"Search_a_b"}},
        {TDatabaseIniFile::LikeLiteral("search_A%"), {"Search_a%"}},
        {TDatabaseIniFile::LikeLiteral("Search_") + "%", {"Search_a%", "Search_a%b", "Search_a_b", "Search_aXb"}},
    };
    for (const Case &c : cases) {
        TDatabaseIniFile ini(Name());
        // The filter has to be set before the root, since setting the root does the loading.
        ini.SetSectionFilter(c.filter);
        ini.SetRoot("Bank1");
        QStringList loaded = ini.ReadSections();
        loaded.sort(Qt::CaseInsensitive);
        QStringList expected = c.sections;
        expected.sort(Qt::CaseInsensitive);
        EXPECT_EQ(loaded, expected) << c.filter.toStdString();
    }
}

TEST_P(DatabaseIniFileTest, FloatsUseTheFixedFormatAndNanStaysUnset)
{
    // A decimal comma locale must not change how stored numbers read or write.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        QString text;
        double expected;
    };
    const Case cases[] = {{"NAN", NAN}, {"nan", NAN}, {"", NAN},        {"abc", NAN},
                          {"0,5", NAN}, {"0.5", 0.5}, {" 1.25 ", 1.25}, {"-3e2", -300}};
    TDatabaseIniFile ini(Name());
    ini.SetRoot("Floats");
    for (const Case &c : cases) {
        ini.WriteString("F", "V", c.text);
        const double read = ini.ReadFloatNaN("F", "V", NAN);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(read)) << c.text.toStdString();
        else
            EXPECT_DOUBLE_EQ(read, c.expected) << c.text.toStdString();
        // With NAN as its default, the read above cannot tell a stored NaN from unreadable text.
        // The default of 7.0 shows that ReadFloat treats both as unset.
        EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "V", 7.0), std::isnan(c.expected) ? 7.0 : c.expected);
    }
    ini.WriteFloatNaN("F", "Unset", NAN);
    ini.WriteFloat("F", "Half", 0.5);
    ini.WriteFloat("F", "Third", 1.0 / 3.0);
    ini.UpdateFile();
    // The default locale belongs to the whole process, so a German one would reach later tests.
    // The read below also runs under another locale than the write did.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(StoredValue("Floats", "F", "Unset"), "NAN");
    EXPECT_EQ(StoredValue("Floats", "F", "Half"), "0.5");
    TDatabaseIniFile reread(Name());
    reread.SetRoot("Floats");
    EXPECT_EQ(reread.ReadFloat("F", "Third", 0), 1.0 / 3.0) << "the written text reads back to the same double";
}

TEST_P(DatabaseIniFileTest, KeysEqualToTheTemplateFallBackToIt)
{
    // Declared before ini, so it outlives the object that is given its address.
    TDatabaseIniFile defaults; // in memory, as a template would be
    defaults.WriteString("S", "Shared", "same");
    defaults.WriteString("S", "Only There", "template value");
    TDatabaseIniFile ini(Name());
    ini.SetRoot("WithTemplate");
    ini.SetTemplate(&defaults);
    EXPECT_EQ(ini.ReadString("S", "Only There", "<default>"), "template value");
    EXPECT_TRUE(ini.LoadedFromTemplate());
    ini.WriteString("S", "Shared", "same");
    ini.WriteString("S", "Own", "mine");
    EXPECT_TRUE(ini.EqualTemplate("S", "Shared"));
    EXPECT_FALSE(ini.EqualTemplate("S", "Own"));
    ini.UpdateFile();
    EXPECT_EQ(StoredValue("WithTemplate", "S", "Shared"), "<none>") << "equal to the template: not stored";
    EXPECT_EQ(StoredValue("WithTemplate", "S", "Own"), "mine");

    ini.SetTemplateReadOnly(true);
    ini.WriteString("S", "Shared", "same");
    ini.UpdateFile();
    EXPECT_EQ(StoredValue("WithTemplate", "S", "Shared"), "same") << "a read-only template prunes nothing";
}

// Parameters are given per suite, so a test for SQLite alone needs a suite of its own, derived
// from the common fixture.
INSTANTIATE_TEST_SUITE_P(, DatabaseIniFileSQLiteTest, ::testing::Values(TestBackend::SQLite), TestBackendName);
INSTANTIATE_TEST_SUITE_P(, DatabaseIniFileTest, ::testing::Values(TestBackend::SQLite, TestBackend::PostgreSQL),
                         TestBackendName);

} // namespace

// Without a connection the object is a plain in-memory ini and every database step is skipped.
TEST(DatabaseIniFileMemoryTest, LinesAndTypedValuesWithoutConnection)
{
    TDatabaseIniFile ini;
    EXPECT_TRUE(ini.ChangeRoot("Nowhere", false));
    EXPECT_FALSE(ini.RootPresent());
    ini.WriteString("L", "Line1", "one");
    ini.WriteString("L", "Line3", "three");
    QStringList lines{"untouched"};
    // The count reaches to the last key found: Line1 and Line3 exist, so it is 3, and the missing
    // Line4 and Line5 add no empty lines.
    EXPECT_EQ(ini.ReadLines("L", "Line", lines, 5), 3);
    EXPECT_EQ(lines, (QStringList{"one", "", "three"})) << "a gap before a found key is an empty line";
    QStringList none{"untouched"};
    EXPECT_EQ(ini.ReadLines("L", "Missing", none, 5), 0);
    EXPECT_EQ(none, QStringList{"untouched"});

    // Line3 still held "three" from above. Writing two lines with a limit of 3 clears it, so a
    // shorter text leaves no tail of the longer one.
    ini.WriteLines("L", "Line", {"a", "b"}, 3);
    EXPECT_EQ(ini.ReadSection("L"), (QStringList{"Line1", "Line2"}));

    struct Case {
        QString text;
        int asInteger;
        bool asBool;
    };
    // Both $ and 0x mark hexadecimal, so $1F is 16 + 15 = 31. Text that is no number gives the
    // caller's default, here -1 and true, and a number other than 0 is true, -4 included.
    const Case cases[] = {{"12", 12, true}, {"0", 0, false},   {"$1F", 31, true}, {"0x10", 16, true},
                          {"-4", -4, true}, {"abc", -1, true}, {"", -1, true}};
    for (const Case &c : cases) {
        ini.WriteString("T", "V", c.text);
        EXPECT_EQ(ini.ReadInteger("T", "V", -1), c.asInteger) << c.text.toStdString();
        EXPECT_EQ(ini.ReadBool("T", "V", true), c.asBool) << c.text.toStdString();
    }
    ini.WriteBool("T", "B", false);
    EXPECT_EQ(ini.ReadString("T", "B", ""), "0");
    ini.UpdateFile(); // nothing to write to, and no error
}
