// The control's text through a real rich-text column of both backends: a large text with a picture is stored
// compressed under the policy and reads back into the control with the same bytes and picture size.
#include "data/Field.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "data/ovDataset.h"
#include "document/OvCustomRichEdit.h"
#include "richtext/BlobStorage.h"
#include "tests/dbsupport/DbTestEnv.h"

#include <QImage>
#include <QSqlQuery>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace
{

// Gives each test a table with an identity and a blob column, typed by the dialect of the backend
// under test, and a policy that compresses large content.
class RichEditField : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or failure in the base leaves only the base's own SetUp, so without this check
        // the code below would still run.
        if (IsSkipped() || HasFatalFailure())
            return;
        const TSqlDialect &d = TSqlDialect::ForDatabase(Db());
        Exec("CREATE TABLE [rt] ([id] " + d.ColumnType(TSqlColumnType::Identity) + ", [body] " +
             d.ColumnType(TSqlColumnType::Blob) + ")");
        TLargeContentPolicy::Set({caCompress, 4});
    }
    void TearDown() override
    {
        // The policy is static and would carry over into later tests.
        TLargeContentPolicy::Reset();
        DbTest::TearDown();
    }
};

TEST_P(RichEditField, SavedAndReloadedThroughTheColumn)
{
    TOvCustomRichEdit edit;
    // 17 characters 300 times make 5100, over the limit of 4 KB even before the picture is added.
    edit.SetText(QString("A question text. ").repeated(300));
    edit.moveCursor(QTextCursor::End);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(10, 120, 200));
    edit.InsertPicture(picture);
    const QByteArray rtf = edit.SaveToStream();
    {
        // The table lives in its own block, so it is gone before the column is read back.
        TovTable table;
        table.SetTableName("rt");
        table.Open();
        table.Append();
        edit.SaveToField(*table.FieldByName("body"));
        table.Post();
    }
    QSqlQuery q = ExecSql(Db(), "SELECT [body] FROM [rt]", {});
    ASSERT_TRUE(q.next());
    // Plain SQL shows the stored bytes: they begin with the storage mark and not with RTF.
    EXPECT_TRUE(q.value(0).toByteArray().startsWith("OVV1"));
    // Ends the statement before the table is opened again.
    q.finish();

    TovTable again;
    again.SetTableName("rt");
    again.Open();
    TOvCustomRichEdit loaded;
    loaded.LoadFromField(*again.FieldByName("body"));
    EXPECT_EQ(loaded.SaveToStream(), rtf);
    EXPECT_FALSE(loaded.document()->isModified());
    bool picturesMatch = false;
    for (QTextBlock b = loaded.document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                picturesMatch = f.width() == 64 && f.height() == 48;
            }
    EXPECT_TRUE(picturesMatch);
}

TH_INSTANTIATE_DB_TEST(RichEditField);

} // namespace
