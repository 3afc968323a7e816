// Moving rich text between documents and streams, the summary line, quoting, and the large-picture check.
#include "richtext/RichTextFieldHelpers.h"
#include "richtext/RichDocument.h"
#include "util/StringList.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace
{

TEST(RichTextStreams, LoadAndSaveRestorePlainTextModeAndStreamPosition)
{
    TRichDocument edit;
    edit.SetPlainText(true);
    QBuffer stream;
    stream.setData(R"({\rtf1 {\b rich} text\par})");
    stream.open(QIODevice::ReadWrite);
    // Starting in the middle shows that loading rewinds by itself; read from byte 5, the text
    // would lack its "{\rtf1" header.
    stream.seek(5);
    LoadRichEditFromStream(edit, stream);
    EXPECT_EQ(edit.Text(), "rich text") << "loaded as RTF although the edit was in plain-text mode";
    EXPECT_TRUE(edit.PlainText());
    // The stream is left at its start, so the save that follows writes over the old content from
    // the first byte.
    EXPECT_EQ(stream.pos(), 0);

    SaveRichEditToStream(edit, stream);
    EXPECT_TRUE(stream.data().startsWith("{\\rtf1"));
    // Position and size agree after the save, so no tail of the earlier content is left behind the
    // new text.
    EXPECT_EQ(stream.pos(), stream.size());
    EXPECT_TRUE(edit.PlainText());
}

TEST(RichTextStreams, SummaryAndPlainLines)
{
    TRichDocument edit;
    edit.SetText("abc\ndef");
    // The limit counts characters without the line break, so the text is 6 long. At 4 it is cut
    // inside the second line and gets the mark, at 6 it fits whole, and at 3 the first line fills
    // the limit exactly and no mark is added.
    EXPECT_EQ(GetRichEditSummary(edit, 4, "..."), "abcd...");
    EXPECT_EQ(GetRichEditSummary(edit, 6, "..."), "abcdef");
    EXPECT_EQ(GetRichEditSummary(edit, 3, "..."), "abc");
    EXPECT_EQ(GetRichEditPlainLine(edit, 1), "def");
    EXPECT_EQ(GetRichEditPlainLine(edit, 2), "");
    EXPECT_EQ(GetRichEditPlainText(edit), "abc\r\ndef");
}

TEST(RichTextStreams, StringsFromStreamByEncoding)
{
    // The byte arrays with NULs carry an explicit length, because a bare literal would end at its
    // first NUL. The first row has no byte order mark and is still read as 16-bit text, low byte
    // first; FF FE and FE FF set the order and do not show up in the result. A byte E9 in 8-bit
    // text is one letter, and a single byte on its own gives an empty list.
    struct Case {
        QByteArray Bytes;
        QStringList Lines;
    } cases[] = {
        {QByteArray("A\0B\0", 4), {"AB"}},
        {QByteArray("\xff\xfe"
                    "A\0\r\0\n\0B\0",
                    10),
         {"A", "B"}},
        {QByteArray("\xfe\xff\0A\0B", 6), {"AB"}},
        {QByteArray("caf\xe9\r\nx"), {QString::fromUtf16(u"caf\u00e9"), "x"}},
        {QByteArray("Z"), {}},
    };
    for (const Case &c : cases) {
        TStringList list;
        // An entry from before, which loading must replace and not add to.
        list.Add("old");
        LoadStringsFromStream(list, c.Bytes);
        QStringList got;
        for (int i = 0; i < list.Count(); ++i)
            got << list[i];
        EXPECT_EQ(got, c.Lines) << c.Bytes.toHex().constData();
    }
}

TEST(RichTextQuoting, LiteralsAndIdentifiers)
{
    EXPECT_EQ(QuoteSQLString("it's", true), "'it''s'");
    EXPECT_EQ(QuoteSQLString("", true), "''");
    // With false only the inner quotes are doubled and the caller puts the outer ones.
    EXPECT_EQ(QuoteSQLString("it's", false), "it''s");
    TStringList list;
    list.Add("1");
    list.Add("2");
    list.Add("3'");
    // The last entry ends in three quotes: two for the one in the value and one that closes the
    // literal.
    EXPECT_EQ(StringsToSQLList(list, true), "'1','2','3'''");
    EXPECT_EQ(DoubleQuotedStr("qn"), "\"qn\"");
    EXPECT_EQ(DoubleQuotedStr("a\"b"), "\"a\"\"b\"");
}

// Records what the check says to the user and answers for them, so no dialog opens and the tests
// can read the texts back.
class RichTextPictureCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetPictureCheckPrompts({[this](const QString &text) {
                                    fAsked << text;
                                    return fAnswer;
                                },
                                [this](const QString &text) { fTold << text; }});
    }
    // The installed functions hold a pointer to this fixture, so they must be taken out before it
    // is destroyed.
    void TearDown() override { SetPictureCheckPrompts({}); }
    QStringList fAsked, fTold;
    bool fAnswer = true;
};

TEST_F(RichTextPictureCheck, AsksRefusesOrPasses)
{
    // The limit is given in units of 1024 bytes: 2048 stands for 2097152 bytes. A picture of
    // exactly that size already counts as too large, one byte less passes.
    const qint64 big = 2048LL * 1024, small = big - 1;
    EXPECT_TRUE(CheckPictureSize({caOff, 2048}, big, ""));
    EXPECT_TRUE(CheckPictureSize({caCompress, 2048}, big, ""));
    EXPECT_TRUE(CheckPictureSize({caAsk, 2048}, small, ""));
    EXPECT_TRUE(fAsked.isEmpty());

    EXPECT_TRUE(CheckPictureSize({caAsk, 2048}, big, "Question 3: "));
    ASSERT_EQ(fAsked.size(), 1);
    EXPECT_EQ(fAsked[0], "Question 3: When saved to the database, the picture will be over 2MB, and may affect the "
                         "performance of the application.\r\nDo you want to continue?");
    fAnswer = false;
    // 1536 / 1024 shows as "1.5MB", while a whole number, as 2048 / 1024 above, shows without
    // decimals.
    EXPECT_FALSE(CheckPictureSize({caAsk, 1536}, 1536LL * 1024, ""));
    EXPECT_TRUE(fAsked[1].contains("over 1.5MB,"));

    // Refusing goes through the telling function alone; there is no question to answer.
    EXPECT_FALSE(CheckPictureSize({caRefuse, 2048}, big, "P: "));
    ASSERT_EQ(fTold.size(), 1);
    EXPECT_EQ(fTold[0], "P: When saved to the database, the picture will be over 2MB, and will not be saved.");
    // Sizes beyond 2 GB are measured, not refused with a range error.
    EXPECT_FALSE(CheckPictureSize({caRefuse, 2048}, 5LL * 1024 * 1024 * 1024, ""));
}

TEST_F(RichTextPictureCheck, RichEditIsMeasuredOnlyWhenTheCheckIsActive)
{
    TRichDocument edit;
    // 4000 letters save to a little over 4000 bytes of RTF, which lies between the limits of 3 *
    // 1024 = 3072 and 5 * 1024 = 5120 used below. With caCompress even a limit of 1 lets it pass.
    edit.SetText(QString(4000, QLatin1Char('x')));
    EXPECT_TRUE(CheckRichEditPictureSize({caCompress, 1}, edit, ""));
    EXPECT_FALSE(CheckRichEditPictureSize({caRefuse, 3}, edit, ""));
    EXPECT_TRUE(CheckRichEditPictureSize({caRefuse, 5}, edit, ""));
    EXPECT_EQ(fTold.size(), 1);
    EXPECT_TRUE(PictureCheckActive({caAsk, 1}));
    EXPECT_FALSE(PictureCheckActive({caCompress, 1}));
}

} // namespace
