// The dataset facade on real tables of both backends: filter, locate, edit, append, post and delete, and the
// field conversions every model object reads and writes through.
#include "data/DbTransaction.h"
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "data/ovDataset.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "util/DateTime.h"
#include "util/Exceptions.h"
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Gives each test two new tables: item, with an identity column and a wide choice of column types,
// and cfg, which has no key at all. The helpers use plain SQL, so rows are prepared and checked
// without the classes under test.
class Dataset : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be looked for here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        const TSqlDialect &d = TSqlDialect::ForDatabase(Db());
        // The type names come from the dialect because the two backends differ in them. The
        // default of 1 on status lets tests see whether a column they never set was left to the
        // database. flag is text and active a bit, so booleans can be tried in both forms.
        Exec("CREATE TABLE [item] ([id] " + d.ColumnType(TSqlColumnType::Identity) + ", [bank] " +
             d.ColumnType(TSqlColumnType::Text) + " NOT NULL, [number] " + d.ColumnType(TSqlColumnType::Int) +
             " NOT NULL, [title] " + d.ColumnType(TSqlColumnType::Text) + ", [score] " +
             d.ColumnType(TSqlColumnType::Float) + ", [active] " + d.ColumnType(TSqlColumnType::Bit) + ", [flag] " +
             d.ColumnType(TSqlColumnType::Text) + ", [changed] " + d.ColumnType(TSqlColumnType::DateTime) +
             ", [body] " + d.ColumnType(TSqlColumnType::Blob) + ", [status] " + d.ColumnType(TSqlColumnType::SmallInt) +
             " DEFAULT 1)");
        Exec("CREATE TABLE [cfg] ([root] " + d.ColumnType(TSqlColumnType::Text) + ", [section] " +
             d.ColumnType(TSqlColumnType::Text) + ", [ckey] " + d.ColumnType(TSqlColumnType::Text) + ", [cvalue] " +
             d.ColumnType(TSqlColumnType::Text) + ")");
    }

    // Sets only the three columns named; the others stay NULL, except id and status, which the
    // database fills.
    void AddItem(const QString &bank, int number, const QString &title)
    {
        ExecSql(Db(), "INSERT INTO [item] ([bank], [number], [title]) VALUES (:b, :n, :t)",
                {{":b", bank}, {":n", number}, {":t", title}});
    }

    // A query without rows gives an invalid QVariant, which reads as 0 or as an empty string. The
    // value is copied out before finish() drops the result.
    QVariant Scalar(const QString &sql, const TSqlParams &params = {})
    {
        QSqlQuery q = ExecSql(Db(), sql, params);
        const QVariant v = q.next() ? q.value(0) : QVariant();
        q.finish();
        return v;
    }
};

TEST_P(Dataset, AppendPostStoresTheRowAndReadsBackIdentityAndDefaults)
{
    TovTable table;
    table.SetTableName("item");
    table.Open();
    EXPECT_TRUE(table.Eof());
    table.Append();
    table.FieldByName("bank")->SetAsString("A");
    // Written with a capital although the column is number: field names are found without regard
    // to case.
    table.FieldByName("Number")->SetAsInteger(4);
    table.FieldByName("score")->SetAsFloat(kNaN);
    table.Post();
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.RecordCount(), 1);
    // The test set neither id nor status, so Post must have fetched them from the row the database
    // made.
    EXPECT_GT(table.FieldByName("id")->AsInteger(), 0);
    EXPECT_EQ(table.FieldByName("status")->AsInteger(), 1) << "the column default comes back";
    // The way back from NULL: AsFloat answers NaN for it, so an unset number stays unset in both
    // directions.
    EXPECT_TRUE(std::isnan(table.FieldByName("score")->AsFloat()));
    // NaN is never stored: the database holds NULL.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [item] WHERE [score] IS NULL AND [number] = 4").toInt(), 1);
}

TEST_P(Dataset, ARecordsetOpenedForAppendHasTheTablesColumnsAndWritesItsRows)
{
    AddItem("A", 1, "kept");
    TTransaction transaction(Db());
    TRecordset rs;
    // OpenForAppend learns its columns from this table; without a name it throws, as the end of
    // the test shows.
    rs.SetUpdateTable("item");
    rs.OpenForAppend();
    EXPECT_TRUE(rs.Active());
    EXPECT_EQ(rs.RecordCount(), 0) << "the rows already in the table are not read";
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.FieldNames(),
              (QStringList{"id", "bank", "number", "title", "score", "active", "flag", "changed", "body", "status"}));
    // From here on Post only keeps the row, and ApplyAppends writes all those kept.
    rs.SetDeferAppends(true);
    for (int n : {2, 3, 4}) {
        rs.Append();
        rs.FieldByName("bank")->SetAsString("A");
        rs.FieldByName("number")->SetAsInteger(n);
        rs.FieldByName("title")->SetAsString(QStringLiteral("new %1").arg(n));
        rs.Post();
    }
    // Has to come before the commit, or the kept rows would not be part of the transaction.
    rs.ApplyAppends();
    transaction.Commit();
    // The one row from before and the three appended.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [item] WHERE [bank] = 'A'").toInt(), 4);
    EXPECT_EQ(Scalar("SELECT [title] FROM [item] WHERE [number] = 3").toString(), "new 3");
    EXPECT_EQ(Scalar("SELECT [status] FROM [item] WHERE [number] = 4").toInt(), 1) << "unset columns take defaults";

    // Giving an unknown name raises nothing yet; the error comes when the table is opened.
    TRecordset missing;
    missing.SetUpdateTable("nosuchtable");
    EXPECT_THROW(missing.OpenForAppend(), EDatabaseError);
    TRecordset readOnly;
    EXPECT_THROW(readOnly.OpenForAppend(), EDatabaseError);
}

TEST_P(Dataset, RowsAppendedAsOneValueAreStoredAsRowsAppendedValueByValue)
{
    // Values a text form of the rows could change: quotes, escapes, control and astral characters, bytes no text
    // holds, doubles at the ends of their range, NaN and negative numbers; more rows than one statement of the
    // value-by-value form takes, and a run that sets fewer columns and leaves the rest to the table.
    const QByteArray bytes("\x00\x01\xff\\x41\"", 6);
    const QString text = QStringLiteral("\"quoted\" back\\slash\n\ttab \x01 \u00fc \U0001D11E 'apostrophe'");
    // Row n takes entry n % 6, and odd rows negate it: row 1 stores -1/3, row 4 the largest
    // double, row 5 NaN.
    const double doubles[] = {0.1, 1.0 / 3.0, 1e-300, -2.5e17, 1.7976931348623157e308, kNaN};
    // Made beforehand (as on another thread), the statements still take a row kept back after them.
    const auto write = [&](const QString &bank, bool asOneValue, int madeBefore = -1) {
        TTransaction transaction(Db());
        TRecordset rs;
        rs.SetUpdateTable("item");
        rs.OpenForAppend();
        rs.SetDeferAppends(true);
        rs.SetAppendsAsOneValue(asOneValue);
        for (int n = 0; n < 70; ++n) {
            // With madeBefore at 69, rows 0 to 68 are prepared and the last row arrives
            // afterwards. The default of -1 matches no row, so nothing is prepared early.
            if (n == madeBefore)
                rs.PrepareServerAppends();
            rs.Append();
            rs.FieldByName("bank")->SetAsString(bank);
            // Numbers run from -3 to 62 and then from 1066 to 1069. They rise with n, so sorting
            // by number gives the rows back in the order of appending, and index r below is row n.
            rs.FieldByName("number")->SetAsInteger(n < 66 ? n - 3 : 1000 + n);
            // The last four rows set only bank and number, which makes them the run with fewer
            // columns.
            if (n < 66) {
                rs.FieldByName("title")->SetAsString(text + QString::number(n));
                rs.FieldByName("score")->SetAsFloat(n % 2 == 0 ? doubles[n % 6] : -doubles[n % 6]);
                rs.FieldByName("active")->SetAsBoolean(n % 2 == 0);
                rs.FieldByName("changed")->SetAsDateTime(
                    QDateTimeToDateTime(QDateTime(QDate(2026, 6, 1 + n % 28), QTime(9, n % 60, 7, 250))));
                // Every third body is NULL; the others end in a byte of their own, so rows mixed
                // up with one another would show.
                rs.FieldByName("body")->SetValue(n % 3 == 0 ? QVariant() : QVariant(bytes + char(n)));
            }
            rs.Post();
        }
        rs.ApplyAppends();
        transaction.Commit();
    };
    // One bank for each way of writing: P value by value, J as one value, M as one value with a
    // row added after the preparation.
    write("P", false);
    write("J", true);
    write("M", true, 69);
    const auto rows = [this](const QString &bank) {
        // The bank is left out of the columns, being the one thing in which the three sets are
        // meant to differ.
        QSqlQuery q = ExecSql(Db(),
                              "SELECT [number], [title], [score], [active], [flag], [changed], [body], [status] FROM "
                              "[item] WHERE [bank] = :b ORDER BY [number]",
                              {{":b", bank}});
        QList<QVariantList> all;
        while (q.next()) {
            QVariantList row;
            // The 8 is the number of columns in the SELECT above, and the loops that compare the
            // rows rely on it too.
            for (int c = 0; c < 8; ++c)
                row << q.value(c);
            all << row;
        }
        return all;
    };
    const QList<QVariantList> valueByValue = rows("P"), oneValue = rows("J"), madeBefore = rows("M");
    // These must stop the test, as the loops below index 70 rows in each list.
    ASSERT_EQ(valueByValue.size(), 70);
    ASSERT_EQ(oneValue.size(), 70);
    ASSERT_EQ(madeBefore.size(), 70);
    for (qsizetype r = 0; r < 70; ++r)
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(oneValue[r][c], valueByValue[r][c]) << "row " << r << " column " << c;
            EXPECT_EQ(madeBefore[r][c], valueByValue[r][c]) << "row " << r << " column " << c;
        }
    // The comparison above would pass if all three ways were wrong alike, so a few cells are held
    // against the values written. Column 1 is title, 2 score, 6 body and 7 status.
    EXPECT_EQ(valueByValue[1][1].toString(), text + "1");
    EXPECT_EQ(valueByValue[1][6].toByteArray(), bytes + char(1));
    EXPECT_EQ(valueByValue[4][2].toDouble(), 1.7976931348623157e308);
    EXPECT_EQ(valueByValue[1][2].toDouble(), -1.0 / 3.0);
    EXPECT_TRUE(valueByValue[5][2].isNull()) << "NaN is stored as NULL";
    EXPECT_EQ(valueByValue[69][7].toInt(), 1) << "unset columns take defaults";
}

TEST_P(Dataset, RowsAppendedTogetherAreStoredAsRowsPostedOneByOne)
{
    // Appended rows go to the embedded database's statement straight, posted ones through the driver's binding:
    // each value must come out the same, with the same type of stored value (text stays text, a whole number an
    // integer, an empty string no NULL, an empty or null array NULL or empty as the driver stores them).
    const QList<QVariantList> values{
        {QStringLiteral("\u00fc \U0001D11E \"q\""), 2.5, true, QByteArray("\x00\x01\xff", 3), QStringLiteral("x")},
        {QString(), kNaN, false, QByteArray(), QString()},
        {QStringLiteral(""), -1e300, QVariant(), QByteArray(""), QStringLiteral("")},
        {QVariant(), 0.0, true, QVariant(), QVariant(qlonglong(1) << 40)},
    };
    const auto write = [&](const QString &bank, bool together) {
        TTransaction transaction(Db());
        TRecordset rs;
        rs.SetUpdateTable("item");
        rs.OpenForAppend();
        // When false, each Post writes its row at once and the later ApplyAppends has nothing left
        // to do; when true, the rows are kept and written together.
        rs.SetDeferAppends(together);
        for (qsizetype n = 0; n < values.size(); ++n) {
            rs.Append();
            rs.FieldByName("bank")->SetAsString(bank);
            // The index serves as the number, so the ORDER BY below brings the rows back in the
            // order of the list.
            rs.FieldByName("number")->SetAsInteger(int(n));
            rs.FieldByName("title")->SetValue(values[n][0]);
            rs.FieldByName("score")->SetValue(values[n][1]);
            rs.FieldByName("active")->SetValue(values[n][2]);
            rs.FieldByName("body")->SetValue(values[n][3]);
            // flag is a text column, and the last case puts a whole number in it, 2 to the power
            // of 40, which is also too large for 32 bits.
            rs.FieldByName("flag")->SetValue(values[n][4]);
            rs.FieldByName("changed")->SetAsDateTime(
                QDateTimeToDateTime(QDateTime(QDate(2026, 6, 1), QTime(9, int(n), 7, 250))));
            rs.Post();
        }
        rs.ApplyAppends();
        transaction.Commit();
    };
    write("P", false);
    write("A", true);
    const QString columns = QStringLiteral("[title], [score], [active], [body], [flag], [changed], [status]");
    // SQLite keeps a type with each stored value, so two cells can look alike and still differ;
    // typeof brings that into the comparison. In PostgreSQL the column settles the type, so
    // nothing is added there.
    const QString types = IsSQLite() ? QStringLiteral(", typeof([title]), typeof([score]), typeof([active]), "
                                                      "typeof([body]), typeof([flag]), typeof([changed])")
                                     : QString();
    const auto rows = [&](const QString &bank) {
        QSqlQuery q = ExecSql(Db(), "SELECT " + columns + types + " FROM [item] WHERE [bank] = :b ORDER BY [number]",
                              {{":b", bank}});
        QList<QVariantList> all;
        while (q.next()) {
            QVariantList row;
            // The width is taken from the result because it varies: 7 columns on PostgreSQL, and
            // 13 with the six typeof columns on SQLite.
            for (int c = 0; c < q.record().count(); ++c)
                row << q.value(c);
            all << row;
        }
        return all;
    };
    const QList<QVariantList> posted = rows("P"), appended = rows("A");
    // Equal sizes come first, since the loop indexes both lists by the rows of one.
    ASSERT_EQ(posted.size(), values.size());
    ASSERT_EQ(appended.size(), values.size());
    for (qsizetype r = 0; r < posted.size(); ++r)
        for (qsizetype c = 0; c < posted[r].size(); ++c)
            EXPECT_EQ(appended[r][c], posted[r][c]) << "row " << r << " column " << c;
    // Equal results could still be equally wrong, so some cells are checked against the input as
    // well.
    EXPECT_EQ(appended[0][0].toString(), values[0][0].toString());
    EXPECT_EQ(appended[0][3].toByteArray(), values[0][3].toByteArray());
    EXPECT_TRUE(appended[1][0].isNull()) << "a null string is NULL";
    EXPECT_TRUE(appended[1][1].isNull()) << "NaN is NULL";
    EXPECT_FALSE(appended[2][0].isNull()) << "an empty string is no NULL";
    EXPECT_EQ(appended[3][4].toLongLong(), qlonglong(1) << 40);
}

TEST_P(Dataset, RowsPostedInOneTransactionFollowAColumnAddedInIt)
{
    // Each call uses a new TovTable, so the three appends share the connection and the transaction
    // but no table object.
    const auto append = [](int number, bool withNote) {
        TovTable table;
        table.SetTableName("item");
        table.Open();
        table.Append();
        table.FieldByName("bank")->SetAsString("T");
        table.FieldByName("number")->SetAsInteger(number);
        // Asking for note before the column exists would throw, hence the switch.
        if (withNote)
            table.FieldByName("note")->SetAsString("added");
        table.Post();
    };
    BeginTrans(Db());
    // Two rows go in with the old columns first. A column list remembered from them would lack
    // note, and the third append could not set it.
    append(1, false);
    append(2, false);
    ExecSql(Db(), "ALTER TABLE [item] ADD [note] " + TSqlDialect::ForDatabase(Db()).ColumnType(TSqlColumnType::Text));
    append(3, true);
    CommitTrans(Db());
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [item] WHERE [bank] = 'T'").toInt(), 3);
    EXPECT_EQ(Scalar("SELECT [note] FROM [item] WHERE [bank] = 'T' AND [number] = 3").toString(), "added");
}

TEST_P(Dataset, FieldsConvertBetweenStoredAndProgramValues)
{
    const TDateTime when = EncodeDateTime(2026, 3, 14, 15, 9, 26, 535);
    // The length is given because the bytes start and end with NUL: 3 bytes, the four letters and
    // digits, and a last NUL make 8.
    const QByteArray blob("\x00\x01\xFFOVV1\x00", 8);
    TovTable table;
    table.SetTableName("item");
    table.Open();
    table.Append();
    table.FieldByName("bank")->SetAsString("A");
    table.FieldByName("number")->SetAsInteger(1);
    table.FieldByName("score")->SetAsFloat(2.5);
    table.FieldByName("active")->SetAsBoolean(true);
    table.FieldByName("flag")->SetAsString("T");
    table.FieldByName("changed")->SetAsDateTime(when);
    table.FieldByName("body")->SetAsBytes(blob);
    table.Post();

    // A second table object reads the row from the database, so the checks do not merely see
    // values left in the first object's fields.
    TovTable again;
    again.SetTableName("item");
    again.Open();
    ASSERT_EQ(again.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(again.FieldByName("score")->AsFloat(), 2.5);
    EXPECT_TRUE(again.FieldByName("active")->AsBoolean());
    EXPECT_EQ(again.FieldByName("active")->AsInteger(), 1) << "booleans are stored as 1/0";
    // The same text field that holds "T" reads as a boolean; the conversion depends on the
    // accessor called, not on the column's type.
    EXPECT_TRUE(again.FieldByName("flag")->AsBoolean());
    EXPECT_EQ(again.FieldByName("changed")->AsQDateTime(), QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26, 535)));
    // A TDateTime counts in days, so 0.5 / MSecsPerDay allows half a millisecond of rounding.
    EXPECT_NEAR(again.FieldByName("changed")->AsDateTime(), when, 0.5 / MSecsPerDay);
    EXPECT_EQ(again.FieldByName("body")->AsBytes(), blob);
    // title was never set. The readings of a NULL follow: empty text, 0, false, the zero date and
    // an invalid QDateTime, none of which throws.
    EXPECT_TRUE(again.FieldByName("title")->IsNull());
    EXPECT_EQ(again.FieldByName("title")->AsString(), "");
    EXPECT_EQ(again.FieldByName("title")->AsInteger(), 0);
    EXPECT_FALSE(again.FieldByName("title")->AsBoolean());
    EXPECT_EQ(again.FieldByName("title")->AsDateTime(), 0.0);
    EXPECT_FALSE(again.FieldByName("title")->AsQDateTime().isValid());
    // The stored text of a date sorts and compares as text on the embedded database.
    if (IsSQLite()) {
        EXPECT_EQ(Scalar("SELECT [changed] FROM [item]").toString(), "2026-03-14 15:09:26.535");
    }

    again.Edit();
    again.FieldByName("flag")->SetAsString("abc");
    // Setting the text is accepted; only the reading as a number fails. Unlike NULL, which reads
    // as 0, text that is no number throws.
    EXPECT_THROW(again.FieldByName("flag")->AsInteger(), EConvertError);
    // A NaN date and Clear() are two ways to the same end, a NULL in the row.
    again.FieldByName("changed")->SetAsDateTime(kNaN);
    again.FieldByName("active")->Clear();
    again.Post();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [item] WHERE [changed] IS NULL AND [active] IS NULL").toInt(), 1);
    // The two lookups differ on an unknown name: FieldByName throws, FindField returns a null
    // pointer for the caller to test.
    EXPECT_THROW(again.FieldByName("nosuch"), EDatabaseError);
    EXPECT_EQ(again.FindField("nosuch"), nullptr);
}

TEST_P(Dataset, BooleansReadEveryStoredForm)
{
    const struct {
        const char *text;
        bool expected;
    } cases[] = {{"T", true},    {"t", true},      {"Y", true}, {"y", true},  {"F", false}, {"N", false},
                 {"true", true}, {"false", false}, {"1", true}, {"0", false}, {"", false}};
    // Rows are numbered from 1 in the order of the cases. The counter is set back before the
    // second loop, so each case finds its own row again.
    int number = 0;
    for (const auto &c : cases)
        ExecSql(Db(), "INSERT INTO [item] ([bank], [number], [flag]) VALUES ('A', :n, :f)",
                {{":n", ++number}, {":f", QString::fromLatin1(c.text)}});
    // The same question for the bit column, where NULL has to read as false.
    Exec("INSERT INTO [item] ([bank], [number], [active]) VALUES ('B', 1, 1), ('B', 2, 0), ('B', 3, NULL)");
    TovTable table;
    table.SetTableName("item");
    table.Open();
    number = 0;
    for (const auto &c : cases) {
        // Several fields are separated by semicolons, and the values are given in the same order.
        ASSERT_TRUE(table.Locate("bank;number", QVariantList{"A", ++number}));
        EXPECT_EQ(table.FieldByName("flag")->AsBoolean(), c.expected) << "'" << c.text << "'";
    }
    const bool bits[] = {true, false, false};
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(table.Locate("bank;number", QVariantList{"B", n}));
        EXPECT_EQ(table.FieldByName("active")->AsBoolean(), bits[n - 1]) << n;
    }
}

TEST_P(Dataset, BankTableFiltersLocatesEditsAndDeletes)
{
    AddItem("A", 3, "three");
    AddItem("A", 7, "Seven");
    AddItem("A", 9, "nine");
    AddItem("B", 7, "other bank");

    TovBankTable table("A");
    table.SetTableName("item");
    // Of bank A the numbers 7 and 9 pass and 3 does not; row 7 of bank B is there to show whether
    // the bank condition holds.
    table.SetFilter("[number] > :n", {{":n", 4}});
    EXPECT_EQ(table.CompositeFilter(), "([bank] = :ov_bank) AND ([number] > :n)");
    table.Open();
    EXPECT_EQ(table.RecordCount(), 2);

    EXPECT_TRUE(table.Locate("bank;number", QVariantList{"A", 7}));
    EXPECT_EQ(table.FieldByName("title")->AsString(), "Seven");
    EXPECT_FALSE(table.Locate("title", QString("seven"))) << "locating is exact unless told otherwise";
    EXPECT_TRUE(table.Locate("title", QString("seven"), loCaseInsensitive));
    // Partial matching compares the beginning: "Sev" finds "Seven". Case still counts, as the
    // other option is not given.
    EXPECT_TRUE(table.Locate("title", QString("Sev"), loPartialKey));
    EXPECT_FALSE(table.Locate("number", 3)) << "outside the filter";

    // The Locate just before failed and must have left the cursor alone, for it is row 7, found
    // earlier, that is edited here.
    table.Edit();
    table.FieldByName("title")->SetAsString("seven, edited");
    table.Post();
    // Another connection sees only committed data, so this shows that Post finished its write.
    QSqlDatabase other = OpenSecondConnection();
    {
        QSqlQuery q = ExecSql(other, "SELECT [title] FROM [item] WHERE [bank] = 'A' AND [number] = 7");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "seven, edited");
    }
    // This row has the same number, 7, so an update that looked at the number alone would have
    // changed it.
    EXPECT_EQ(Scalar("SELECT [title] FROM [item] WHERE [bank] = 'B'").toString(), "other bank");

    table.Delete();
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [item]").toInt(), 3);
    // After a delete the cursor stands on a remaining row, here 9, without a call to Next.
    EXPECT_EQ(table.FieldByName("number")->AsInteger(), 9);
}

TEST_P(Dataset, CustomFilterWithOrStaysInsideTheBank)
{
    AddItem("A", 1, "one");
    AddItem("A", 2, "two");
    AddItem("B", 1, "other one");
    AddItem("B", 2, "other two");
    TovBankTable table("A");
    table.SetTableName("item");
    // AND binds more tightly than OR. Without brackets the condition would read as bank A with
    // number 1, or number 2 in whichever bank, and "other two" would appear.
    table.SetFilter("[number] = :x OR [number] = :y", {{":x", 1}, {":y", 2}});
    table.Open();
    QStringList seen;
    for (table.First(); !table.Eof(); table.Next())
        seen << table.FieldByName("title")->AsString();
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"one", "two"}));
    // Emptying what the table shows leaves the other bank alone.
    table.First();
    // There is no Next in the loop because Delete itself moves on; calling both would pass over
    // rows.
    while (!table.Eof())
        table.Delete();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [item] WHERE [bank] = 'B'").toInt(), 2);
    // Both counts are 2, so what is left is bank B and nothing of bank A.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [item]").toInt(), 2);
}

TEST_P(Dataset, NavigationFollowsTheDatasetRules)
{
    for (int n : {1, 2, 3})
        AddItem("A", n, QString::number(n));
    TovTable table;
    table.SetTableName("item");
    // Without a sort order the database may return rows in any order, and the sequence checked
    // below would rest on chance.
    table.SetIndexFieldNames("number");
    table.Open();
    EXPECT_TRUE(table.Bof());
    EXPECT_FALSE(table.Eof());
    QStringList seen;
    while (!table.Eof()) {
        seen << table.FieldByName("title")->AsString();
        table.Next();
    }
    EXPECT_EQ(seen, (QStringList{"1", "2", "3"}));
    // Last sets Eof at once while the last row stays current. A loop that should see that row must
    // therefore not test Eof first.
    table.Last();
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(table.FieldByName("number")->AsInteger(), 3);
    // From row 3 the first two steps reach rows 2 and 1. The third finds nothing before row 1,
    // stays there and sets Bof.
    table.Prior();
    table.Prior();
    table.Prior();
    EXPECT_TRUE(table.Bof());
    EXPECT_EQ(table.FieldByName("number")->AsInteger(), 1);
    // Deleting every row one by one ends on an empty dataset.
    table.First();
    while (!table.Eof())
        table.Delete();
    EXPECT_EQ(table.RecordCount(), 0);
    // On an empty dataset both ends are true at once.
    EXPECT_TRUE(table.Bof());
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [item]").toInt(), 0);
}

TEST_P(Dataset, FilterChangesReopenOnlyWhenTheyMatter)
{
    AddItem("A", 1, "x");
    AddItem("A", 5, "y");
    TovBankTable table("A");
    table.SetTableName("item");
    int opens = 0;
    // Called ahead of each opening, so the counter shows whether a change of filter ran the query
    // again.
    table.SetBeforeOpen([&](TRecordset &) { ++opens; });
    table.SetFilter("[number] > :n", {{":n", 0}});
    table.Open();
    EXPECT_EQ(table.RecordCount(), 2);
    // The count is remembered rather than assumed to be 1, as only a further opening matters here.
    const int afterOpen = opens;
    table.SetFilter("[NUMBER] > :n", {{":n", 0}});
    EXPECT_EQ(opens, afterOpen) << "a change of letter case only is the same filter";
    // The same text with another value is another filter.
    table.SetFilter("[NUMBER] > :n", {{":n", 2}});
    // Nobody called Open again: changing the filter of an open table reopens it by itself. Only
    // number 5 is above 2.
    EXPECT_EQ(table.RecordCount(), 1);
    table.SetFilter("");
    EXPECT_EQ(table.CompositeFilter(), "[bank] = :ov_bank");
    // Filtered speaks of the custom filter alone; the bank condition is still in force.
    EXPECT_FALSE(table.Filtered());
    EXPECT_EQ(table.RecordCount(), 2);

    // This type has no condition of its own, so the composite is the custom text as given, without
    // brackets.
    TovFilteredTable customOnly;
    customOnly.SetTableName("item");
    customOnly.SetFilter("[title] = :t", {{":t", "y"}});
    EXPECT_EQ(customOnly.CompositeFilter(), "[title] = :t");
    customOnly.Open();
    EXPECT_EQ(customOnly.RecordCount(), 1);
}

TEST_P(Dataset, KeylessTableWritesTheRowItRead)
{
    // Two rows share section and key and differ in root, and one value is NULL. With no key to go
    // by, a row can be told apart only by the values read from it.
    Exec("INSERT INTO [cfg] VALUES ('TLHV', 'Audit', 'Enabled', '1'), ('TLHV', 'Audit', 'Days', NULL), "
         "('Ann', 'Audit', 'Enabled', '0')");
    TovTable table;
    table.SetTableName("cfg");
    table.SetFilter("[root] = :r", {{":r", "TLHV"}});
    table.Open();
    ASSERT_TRUE(table.Locate("ckey", QString("Days")));
    table.Edit();
    table.FieldByName("cvalue")->SetAsString("30");
    // The row was read with a NULL in cvalue. In SQL a comparison with = NULL is never true, so
    // finding the row again needs IS NULL for that column.
    table.Post();
    ASSERT_TRUE(table.Locate("ckey", QString("Enabled")));
    table.Delete();
    EXPECT_EQ(Scalar("SELECT [cvalue] FROM [cfg] WHERE [ckey] = 'Days'").toString(), "30");
    // Ann's row has the same section and key, so the delete must have taken the root into account
    // as well.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [cfg] WHERE [ckey] = 'Enabled'").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT [root] FROM [cfg] WHERE [ckey] = 'Enabled'").toString(), "Ann");
}

TEST_P(Dataset, ARowChangedByAnotherUserIsReportedNotLost)
{
    AddItem("A", 1, "mine");
    TovTable table;
    table.SetTableName("item");
    table.Open();
    QSqlDatabase other = OpenSecondConnection();
    // The table still holds the row it read, so the edit below starts normally and the loss shows
    // only on writing.
    ExecSql(other, "DELETE FROM [item]");
    table.Edit();
    table.FieldByName("title")->SetAsString("changed");
    // An update that matches no row is no error to the database; Post has to notice it and throw.
    EXPECT_THROW(table.Post(), EDatabaseError);
    // Drops the edit that could not be posted, so that Delete and the last check run outside edit
    // mode.
    table.Cancel();
    EXPECT_THROW(table.Delete(), EDatabaseError);
    EXPECT_THROW(table.FieldByName("title")->SetAsString("not editing"), EDatabaseError);
}

TEST_P(Dataset, RefreshSeesNewRowsAndKeepsThePlace)
{
    AddItem("A", 1, "one");
    AddItem("A", 2, "two");
    TovTable table;
    table.SetTableName("item");
    table.SetIndexFieldNames("number");
    table.Open();
    ASSERT_TRUE(table.Locate("number", 2));
    // Sorts ahead of the current row on purpose. A refresh that kept the position by index would
    // land on "one", since "two" has moved from index 1 to 2.
    AddItem("A", 0, "zero");
    table.Refresh();
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(table.FieldByName("title")->AsString(), "two");
}

TEST_P(Dataset, QueryRunsItsCurrentLinesWithBoundValues)
{
    AddItem("A", 1, "one");
    AddItem("A", 2, "it's two");
    TovQuery query;
    query.SQL() << "SELECT [number] FROM [dbo].[item]"
                << "WHERE [title] = :t";
    // The name may be given with or without its colon, as the next call shows.
    query.ParamByName("t", "it's two");
    query.Open();
    ASSERT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.FieldByName("number")->AsInteger(), 2);
    // The value is bound and never becomes part of the SQL text, so its quotes and OR are compared
    // as plain characters and match no title. Pasted into the text, it would have matched both
    // rows.
    query.ParamByName(":t", "one' OR '1'='1");
    // Opening an open query runs it again with the values now set.
    query.Open();
    EXPECT_EQ(query.RecordCount(), 0);
    query.SQL().clear();
    query.SQL() << "UPDATE [item] SET [status] = 3 WHERE [bank] = :b";
    // The :t of the earlier statement has no place in the new one, so the old parameters are
    // cleared along with the text.
    query.Params().clear();
    query.ParamByName("b", "A");
    // The result is the number of rows changed, here both rows of bank A.
    EXPECT_EQ(query.ExecSQL(), 2);
}

TEST_P(Dataset, TableNamesAndTypes)
{
    TovTable table;
    table.SetTableName("item");
    EXPECT_EQ(table.TableName(), "item");
    table.SetTableName("[dbo].[item]");
    EXPECT_EQ(table.Dataset()->CommandText(), "[dbo].[item]");
    table.Open();
    EXPECT_TRUE(table.Active());
    // A plain table refuses a name that begins with a digit; such names are for TovExamTable
    // below.
    EXPECT_THROW(table.SetTableName("9item"), EDatabaseError);
    // That it throws is checked just above; here only the wording is looked at, which EXPECT_THROW
    // cannot do.
    try {
        table.SetTableName("12x");
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "Exam table detected: 12x");
    }

    TovExamTable exam(0);
    // The leading digits are split off: 123item becomes exam number 123 and table item, and the
    // number returns as a condition in the base filter.
    exam.SetTableName("123item");
    EXPECT_EQ(exam.ExamNo(), 123);
    EXPECT_EQ(exam.TableName(), "item");
    EXPECT_EQ(exam.BaseFilter(), "[examno] = :ov_examno");

    // A recordset handed in by its owner survives the facade's change of type; an own one is replaced.
    TRecordset moduleDataset;
    TovTable facade;
    // moduleDataset is a local variable, so a facade that deleted it on the change of type would
    // break the test when the variable goes out of scope.
    facade.SetADODataset(&moduleDataset);
    facade.SetDatasetType(dtBDE);
    EXPECT_EQ(facade.Dataset(), nullptr);
    facade.SetDatasetType(dtADO);
    ASSERT_NE(facade.Dataset(), nullptr);
    EXPECT_NE(facade.Dataset(), &moduleDataset);
}

// A table made beside a dataset works on the dataset's connection, also when that is not the main one; the
// table facts are what a caller needs to make such a companion.
TEST_P(Dataset, ACompanionGivenADatasetsConnectionReadsThroughIt)
{
    AddItem("A", 1, "one");
    QSqlDatabase second = OpenSecondConnection();
    TovTable source;
    source.SetDatabaseName(second.connectionName());
    source.SetTableName("item");

    TovTable companion;
    EXPECT_EQ(companion.DatabaseName(), TdmTHADOData::MainConnectionName());
    // Done before the table name is set and the table opened, so the companion does all its work
    // on the second connection.
    CopyDatasetConnection(&source, &companion);
    EXPECT_EQ(companion.DatabaseName(), second.connectionName());
    companion.SetTableName("item");
    companion.Open();
    ASSERT_EQ(companion.RecordCount(), 1);
    EXPECT_EQ(companion.FieldByName("title")->AsString(), "one");

    // The outputs start with values that differ from the expected ones, so one left unwritten
    // would be noticed; session, for one, has to be emptied.
    TRecordset *underlying = nullptr;
    TDatasetType type = dtNoDataset;
    QString session = "stale", table, database;
    GetUnderlyingTableInfo(&source, underlying, type, session, table, database);
    EXPECT_EQ(underlying, source.Dataset());
    EXPECT_EQ(type, dtADO);
    EXPECT_EQ(session, QString());
    EXPECT_EQ(table, "item");
    EXPECT_EQ(database, second.connectionName());
    TovQuery query;
    query.SQL() << "SELECT [title] FROM [dbo].[item]";
    query.Open();
    GetUnderlyingTableInfo(&query, underlying, type, session, table, database);
    // For a query there is no table name, and the SQL text comes back in its place.
    EXPECT_EQ(table, "SELECT [title] FROM [dbo].[item]");

    // A facade without a dataset has no connection to give or take.
    TovTable none(dtNoDataset);
    TovTable other;
    CopyDatasetConnection(&none, &other);
    // With nothing to copy from, the target keeps the main connection it started with.
    EXPECT_EQ(other.DatabaseName(), TdmTHADOData::MainConnectionName());
    CopyDatasetConnection(&source, &none);
    EXPECT_EQ(none.DatabaseName(), QString());
}

TEST_P(Dataset, AFacadeWithoutADatasetAnswersEmpty)
{
    // Neither type has a dataset behind it. The calls must then do nothing rather than throw.
    for (TDatasetType type : {dtBDE, dtNoDataset}) {
        TovBankTable table(type, "A");
        table.SetTableName("item");
        table.Open();
        table.Next();
        table.Append();
        table.Post();
        EXPECT_FALSE(table.Active());
        // Eof is false here even after Next, so a loop that runs until Eof would not end; Active
        // is what tells such a facade apart.
        EXPECT_FALSE(table.Eof());
        EXPECT_FALSE(table.Bof());
        EXPECT_FALSE(table.Locate("number", 1));
        EXPECT_EQ(table.RecordCount(), 0);
        EXPECT_EQ(table.FieldCount(), 0);
        // Returns a null pointer here, whereas with a dataset an unknown field throws.
        EXPECT_EQ(table.FieldByName("number"), nullptr);
        EXPECT_EQ(table.DatabaseName(), "");
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [item]").toInt(), 0);
}

TH_INSTANTIATE_DB_TEST(Dataset);

} // namespace
