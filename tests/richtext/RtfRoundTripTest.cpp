// Writing what was read keeps text, formatting and pictures, and saving again gives the same bytes: texts are
// compared by size and visible text, so a writer that drifts would make every unchanged save a change.
#include "richtext/RichDocument.h"
#include "richtext/RtfFormat.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"
#include "tests/richtext/RtfTestUtil.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

namespace
{

using rtftest::Fixture;
using rtftest::FormatSignature;

// The parameter is the name of a fixture, and each one runs as a test of its own.
class RtfRoundTrip : public ::testing::TestWithParam<const char *>
{
};

TEST_P(RtfRoundTrip, KeepsTextFormatsAndPicturesAndIsByteStable)
{
    QTextDocument first;
    rtf::ReadRtf(Fixture(GetParam()), first);
    // Later output is compared with this and not with the fixture, because the writer has its own
    // layout and need not repeat the source's bytes.
    const QByteArray written = rtf::WriteRtf(first);

    QTextDocument second;
    rtf::ReadRtf(written, second);
    // The raw text keeps non-breaking spaces and paragraph and line separators apart, which
    // toPlainText() would turn into ordinary spaces and newlines, hiding a loss.
    EXPECT_EQ(second.toRawText(), first.toRawText());
    EXPECT_EQ(FormatSignature(second), FormatSignature(first)) << written.constData();
    EXPECT_EQ(rtftest::ImageCount(second), rtftest::ImageCount(first));

    // Written from the document that was read back, so anything the reader adds or drops on the
    // writer's own output shows up as a difference.
    const QByteArray again = rtf::WriteRtf(second);
    EXPECT_EQ(again, written);
}

INSTANTIATE_TEST_SUITE_P(RtfFixtures, RtfRoundTrip,
                         ::testing::Values("wordpad.rtf", "word.rtf", "cp1251.rtf", "png.rtf", "jpeg.rtf",
                                           "metafile.rtf", "dib.rtf", "table.rtf", "tabs.rtf", "pagebreaks.rtf",
                                           "lists.rtf", "fields.rtf", "updn.rtf", "lslists.rtf", "symbol.rtf",
                                           "footnotes.rtf", "rtl.rtf", "tables2.rtf"));

TEST(RtfRoundTrip, UnchangedPicturesPassThroughByteForByte)
{
    struct Case {
        const char *File;
        int Groups; // \pict groups that are shown (a \nonshppict copy is not)
    } cases[] = {{"png.rtf", 1}, {"jpeg.rtf", 1}, {"metafile.rtf", 2}, {"dib.rtf", 1}};
    for (const Case &c : cases) {
        const QByteArray source = Fixture(c.File);
        QTextDocument doc;
        rtf::ReadRtf(source, doc);
        const QByteArray written = rtf::WriteRtf(doc);
        qsizetype at = 0;
        for (int n = 0; n < c.Groups; ++n) {
            // Takes the first Groups picture groups in file order, so in a fixture that also has a
            // \nonshppict copy the shown picture must come first.
            at = source.indexOf("{\\pict", at);
            ASSERT_GE(at, 0) << c.File;
            // Finds the brace that closes the group by counting, because a picture group can
            // contain others such as {\*\picprop}. For "{\pict{a}b}" the depth runs 1, 2, 1, 0,
            // and the loop breaks with end on the last brace, hence the + 1 when the group is cut
            // out.
            int depth = 0;
            qsizetype end = at;
            for (; end < source.size(); ++end) {
                if (source[end] == '{')
                    ++depth;
                else if (source[end] == '}' && --depth == 0)
                    break;
            }
            EXPECT_TRUE(written.contains(source.mid(at, end - at + 1))) << c.File << " picture " << n;
            at = end;
        }
    }
}

TEST(RtfRoundTrip, ResizedPictureIsWrittenAnew)
{
    QTextDocument doc;
    rtf::ReadRtf(Fixture("png.rtf"), doc);
    QTextCursor c(&doc);
    // The picture is a single character directly behind "Before ". Selecting it puts the cursor
    // after it, where charFormat() returns the picture's format, and setCharFormat() then changes
    // that character only.
    c.setPosition(doc.find("Before ").selectionEnd());
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    QTextImageFormat f = c.charFormat().toImageFormat();
    ASSERT_TRUE(f.isImageFormat());
    f.setWidth(120);
    f.setHeight(80);
    c.setCharFormat(f);
    const QByteArray written = rtf::WriteRtf(doc);
    // The pixel size stays 6 by 4, and only the goal follows the new size: 120 * 15 = 1800 and 80
    // * 15 = 1200 twips. Passing the stored group through would bring the old size back.
    EXPECT_TRUE(written.contains("\\pngblip\\picw6\\pich4\\picwgoal1800\\pichgoal1200"));

    QTextDocument back;
    rtf::ReadRtf(written, back);
    EXPECT_EQ(FormatSignature(back), FormatSignature(doc));
}

TEST(RtfWriter, KeepsTheLineShapeThatReportsRelyOn)
{
    TRichDocument doc;
    doc.LoadRtf(Fixture("wordpad.rtf"));
    const QByteArray rtf = doc.SaveRtf();
    // Splitting at \n leaves the \r on each line and, as the output ends in \r\n, an empty last
    // element. That one is left out of the loop below and checked at the end.
    const QList<QByteArray> lines = rtf.split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0"));
    for (const QByteArray &line : lines.mid(0, lines.size() - 1))
        EXPECT_TRUE(line.endsWith('\r')) << line.constData();
    int firstBody = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith("\\viewkind4\\uc1")) {
            firstBody = i;
            break;
        }
    ASSERT_GT(firstBody, 0);
    EXPECT_TRUE(lines[firstBody].startsWith("\\viewkind4\\uc1\\pard"));
    // One paragraph per line, each ending in \par, then the closing brace.
    const int paragraphs = doc.Document().blockCount();
    for (int i = firstBody; i < firstBody + paragraphs; ++i)
        EXPECT_TRUE(lines[i].endsWith("\\par\r")) << lines[i].constData();
    EXPECT_EQ(lines[firstBody + paragraphs], "}\r");
    EXPECT_EQ(lines.last(), "");
}

TEST(RtfWriter, EscapesAndEncodesCharacters)
{
    struct Case {
        const char16_t *Text;
        const char *Expected; // inside the paragraph
    } cases[] = {
        {u"a\\b{c}d", "a\\\\b\\{c\\}d"},         {u"x\ty", "x\\tab y"},
        {u"caf\u00e9 \u20ac", "caf\\'e9 \\'80"}, {u"\u041f\u0440", "\\u1055?\\u1088?"},
        {u"\U0001F600", "\\u-10179?\\u-8704?"},  {u"a\u00a0b", "a\\~b"},
    };
    for (const Case &c : cases) {
        TRichDocument doc;
        doc.SetText(QString::fromUtf16(c.Text));
        const QByteArray rtf = doc.SaveRtf();
        EXPECT_TRUE(rtf.contains(c.Expected)) << rtf.constData();
        TRichDocument back;
        back.LoadRtf(rtf);
        EXPECT_EQ(back.Text(), QString::fromUtf16(c.Text)) << c.Expected;
    }
}

TEST(RtfWriter, CyrillicFontKeepsItsCodePage)
{
    TRichDocument doc;
    doc.LoadRtf(Fixture("cp1251.rtf"));
    const QByteArray rtf = doc.SaveRtf();
    EXPECT_TRUE(rtf.contains("\\fcharset204 Arial;"));
    EXPECT_TRUE(rtf.contains("\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2")) << rtf.constData();
}

TEST(RtfWriter, NewPictureIsWrittenAsPngAndReadsBack)
{
    TRichDocument doc;
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    // The image format inserted below refers to the picture by this name only, so the two must
    // match.
    doc.Document().addResource(QTextDocument::ImageResource, QUrl("new:1"), image);
    QTextCursor c(&doc.Document());
    c.insertText("x");
    QTextImageFormat f;
    f.setName("new:1");
    f.setWidth(50);
    f.setHeight(30);
    c.insertImage(f);
    const QByteArray rtf = doc.SaveRtf();
    // 5 by 3 are the image's pixels, while the goals come from the shown size: 50 * 15 = 750 and
    // 30 * 15 = 450 twips.
    EXPECT_TRUE(rtf.contains("{\\pict{\\*\\picprop}\\pngblip\\picw5\\pich3\\picwgoal750\\pichgoal450\r\n"));
    TRichDocument back;
    back.LoadRtf(rtf);
    ASSERT_EQ(rtftest::ImageCount(back.Document()), 1);
    EXPECT_EQ(back.SaveRtf(), rtf);
}

TEST(RtfWriter, EmptyDocumentIsOneEmptyParagraph)
{
    TRichDocument doc;
    const QByteArray rtf = doc.SaveRtf();
    // A QTextDocument has at least one block, so even an empty one is written with one \par.
    // Reading must not open a further block after that last \par, or the document would grow by a
    // paragraph with each save.
    EXPECT_TRUE(rtf.contains("\r\n\\viewkind4\\uc1\\pard\\par\r\n}\r\n")) << rtf.constData();
    TRichDocument back;
    back.LoadRtf(rtf);
    EXPECT_EQ(back.Text(), "");
    // No text counts as no lines, although the document still has its one block.
    EXPECT_EQ(back.LineCount(), 0);
    EXPECT_EQ(back.SaveRtf(), rtf);
}

} // namespace
