// Rich-text and picture values through real columns of both backends: binary columns keep every byte (NULs and
// the bytes Windows-1252 leaves undefined included), below and above the compression threshold; unset numbers
// are NULL.
#include "data/Field.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "data/ovDataset.h"
#include "richtext/BlobStorage.h"
#include "richtext/RichDocument.h"
#include "richtext/RichTextFieldHelpers.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "util/Exceptions.h"

#include <QBuffer>
#include <QSqlQuery>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{

// Each test works on a table of its own making. WriteAndReadBack goes through the field helpers,
// while StoredBody reads the column with plain SQL, so a test can tell the stored form from the
// decoded one.
class BlobField : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it must be
        // checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Column types come from the dialect, so one statement serves both backends.
        const TSqlDialect &d = TSqlDialect::ForDatabase(Db());
        Exec("CREATE TABLE [rt] ([id] " + d.ColumnType(TSqlColumnType::Identity) + ", [body] " +
             d.ColumnType(TSqlColumnType::Blob) + ", [legacy] " + d.ColumnType(TSqlColumnType::Text) + ", [score] " +
             d.ColumnType(TSqlColumnType::Float) + ")");
    }

    // Reads the first row only, and gives an empty array both for no row and for NULL.
    QByteArray StoredBody()
    {
        QSqlQuery q = ExecSql(Db(), "SELECT [body] FROM [rt]", {});
        const QByteArray v = q.next() ? q.value(0).toByteArray() : QByteArray();
        q.finish();
        return v;
    }

    QByteArray WriteAndReadBack(const QByteArray &value, const TCompressSettings &settings)
    {
        {
            TovTable table;
            table.SetTableName("rt");
            table.Open();
            table.Append();
            WriteBlobField(*table.FieldByName("body"), value, settings);
            table.Post();
        }
        // The writing table is already destroyed here, so the value must come from the database
        // and not from a row still held in memory.
        TovTable again;
        again.SetTableName("rt");
        again.Open();
        return ReadBlobField(*again.FieldByName("body"));
    }
};

// Appends whole 32-byte chunks until the size is reached, then cuts: 3000 bytes take 94 chunks,
// 3008 bytes, less the last 8. The chunk's length is passed explicitly because a plain C string
// would end at its NUL.
QByteArray Body(qsizetype size)
{
    QByteArray b;
    b.reserve(size);
    // NUL and the undefined Windows-1252 bytes in every value.
    const QByteArray chunk("{\\rtf1\\ansi \x00\x81\x8D\x8F\x90\x9D\xFF text\\par}\r\n", 32);
    while (b.size() < size)
        b += chunk;
    return b.left(size);
}

TEST_P(BlobField, BelowThresholdIsStoredRaw)
{
    // The threshold of 4 is in units of 1024 bytes, so 3000 lies below 4096.
    const QByteArray value = Body(3000);
    EXPECT_EQ(WriteAndReadBack(value, {caCompress, 4}), value);
    EXPECT_EQ(StoredBody(), value);
}

TEST_P(BlobField, AtThresholdIsStoredCompressed)
{
    // Exactly 4 * 1024 bytes: the threshold itself already compresses, and caAsk does so just as
    // caCompress would.
    const QByteArray value = Body(4096);
    EXPECT_EQ(WriteAndReadBack(value, {caAsk, 4}), value);
    const QByteArray stored = StoredBody();
    EXPECT_TRUE(stored.startsWith("OVV1"));
    EXPECT_LT(stored.size(), value.size());
}

TEST_P(BlobField, NullAndEmptyReadAsEmpty)
{
    // Naming only score leaves body NULL.
    Exec("INSERT INTO [rt] ([score]) VALUES (1)");
    TovTable table;
    table.SetTableName("rt");
    table.Open();
    EXPECT_TRUE(ReadBlobField(*table.FieldByName("body")).isEmpty());
    QBuffer buffer;
    // The old content shows that reading NULL empties the buffer instead of leaving it untouched.
    buffer.setData("old content");
    ReadBlobField(*table.FieldByName("body"), buffer);
    EXPECT_TRUE(buffer.data().isEmpty());
}

TEST_P(BlobField, LegacyTextValueIsReadAsWindows1252Bytes)
{
    // A value moved over from a text column: each character stands for one byte.
    const QString plain = blob::BytesToLegacyText("{\\rtf1 caf\xe9 \x80}");
    // Here the column holds the euro sign as a character; reading must turn it back into the
    // single byte 80.
    ExecSql(Db(), "INSERT INTO [rt] ([legacy]) VALUES (:v)", {{":v", plain}});
    TovTable table;
    table.SetTableName("rt");
    table.Open();
    EXPECT_EQ(ReadBlobField(*table.FieldByName("legacy")), QByteArray("{\\rtf1 caf\xe9 \x80}"));
    TRichDocument doc;
    LoadRichEditFromField(doc, *table.FieldByName("legacy"));
    EXPECT_EQ(doc.Text(), QString::fromUtf16(u"caf\u00e9 \u20ac"));
}

TEST_P(BlobField, UnsetNumbersAreNull)
{
    // NaN stands for an unset number. Zero is a real value and must not end up as NULL.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double Value;
        bool Null;
    } cases[] = {{nan, true}, {0.0, false}, {-2.5, false}};
    for (const Case &c : cases) {
        // Leaves the row appended below as the only one, so the NULL count is 0 or 1 and the later
        // read finds that row.
        Exec("DELETE FROM [rt]");
        {
            TovTable table;
            table.SetTableName("rt");
            table.Open();
            table.Append();
            SetFieldFloatNaN(*table.FieldByName("score"), c.Value);
            table.Post();
        }
        // Asks the database itself, since GetFieldFloatNaN alone would not show how the unset
        // value was stored.
        QSqlQuery q = ExecSql(Db(), "SELECT COUNT(*) FROM [rt] WHERE [score] IS NULL", {});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), c.Null ? 1 : 0) << c.Value;
        q.finish();
        TovTable again;
        again.SetTableName("rt");
        again.Open();
        const double back = GetFieldFloatNaN(*again.FieldByName("score"));
        // NaN is not equal to itself, so an equality check could not confirm it.
        if (c.Null)
            EXPECT_TRUE(std::isnan(back));
        else
            EXPECT_EQ(back, c.Value);
    }
}

TH_INSTANTIATE_DB_TEST(BlobField);

} // namespace
