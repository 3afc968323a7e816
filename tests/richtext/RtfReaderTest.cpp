// Reading RTF as the system's stored texts, WordPad, Word and imports give it.
#include "richtext/RtfReader.h"
#include "richtext/RichDocument.h"
#include "richtext/RtfFormat.h"
#include "richtext/RtfPicture.h"
#include "tests/richtext/RtfTestUtil.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>

namespace
{

using rtftest::Fixture;

struct TextCase {
    const char *File;
    const char16_t *Text;
};

class RtfReadFixtureText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(RtfReadFixtureText, GivesTheVisibleText)
{
    // Goes through TRichDocument rather than rtf::ReadRtf, so this checks the text callers see,
    // with \r\n between paragraphs and for a line break within one.
    TRichDocument doc;
    doc.LoadFromStream(Fixture(GetParam().File));
    EXPECT_EQ(doc.Text(), QString::fromUtf16(GetParam().Text)) << GetParam().File;
}

// A trailing \r\n stands for an empty last paragraph: the six line ends of wordpad.rtf make the
// seven blocks that ParagraphFormats counts. Each table cell gives a line of its own, and a cell
// of two paragraphs gives two, as "first" and "line" in table.rtf. A picture adds no character,
// which leaves the two spaces around it in png.rtf side by side. List markers are not text either,
// except the "9." in lslists.rtf, which must survive as typed text with its tab.
INSTANTIATE_TEST_SUITE_P(
    RtfFixtures, RtfReadFixtureText,
    ::testing::Values(
        TextCase{"wordpad.rtf", u"Plain bold italic under gone H2O x2\r\nCentred red\r\nRight blue\r\n"
                                u"Justified \u00e9t\u00e9 caf\u00e9 \u2014 \u201cquoted\u201d {braces} back\\slash\r\n"
                                u"First bullet\r\nSecond bullet\r\n"},
        TextCase{"word.rtf",
                 u"Gr\u00fc\u00dfe aus K\u00f6ln: \u20ac 5 und \u041f\u0440\u0438\u0432\u0435\u0442; link\r\n"
                 u"Zwei\u2014Striche"},
        TextCase{"cp1251.rtf", u"\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440! Hello \u0439"},
        TextCase{"tabs.rtf",
                 u"Name\tCentre\tRight\r\nHanging indent text that runs on\r\nIndented with space\r\nand a line break"},
        TextCase{"pagebreaks.rtf", u"Page one\r\nPage two\r\nPage three\r\nPage four"},
        TextCase{"table.rtf", u"Name\r\nScore\r\nNote\r\nAnn\r\n12.5\r\nfirst\r\nline\r\nAfter the table"},
        TextCase{"png.rtf", u"Before  after"}, TextCase{"jpeg.rtf", u"Photo:\r\n"},
        TextCase{"lists.rtf", u"One\r\nTwo\r\nAlpha\r\n"},
        TextCase{"fields.rtf", u"See the site now.\r\nOld part two and 7 end."},
        TextCase{"updn.rtf", u"210 and H2O and xn and yi\r\nextf"},
        TextCase{"lslists.rtf",
                 u"Fruit\r\nApple\r\nGreen\r\nPear\r\nNuts\r\nThird\r\nFourth\r\n9.\tUnknown list\r\nAfter"},
        TextCase{"symbol.rtf", u"Mark \uf0b7 and \u2022 and \uf0b7 and a."},
        TextCase{"footnotes.rtf", u"First claim1 and second2."},
        TextCase{"rtl.rtf", u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd world\r\nLeft to right"},
        TextCase{"tables2.rtf",
                 u"Tall\r\nTop\r\nRight\r\nWide\r\nAfter\r\nOuter\r\nInner one\r\nInner two\r\nTail\r\nEnd"}));

TEST(RtfRead, NumberedLists)
{
    QTextDocument doc;
    rtf::ReadRtf(Fixture("lists.rtf"), doc);
    const QTextList *numbers = doc.findBlockByNumber(0).textList();
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(numbers->format().numberSuffix(), ".");
    // Pointer equality is meant: items count on from each other only when their blocks belong to
    // one and the same QTextList, not to two lists with equal formats.
    EXPECT_EQ(doc.findBlockByNumber(1).textList(), numbers);
    const QTextList *letters = doc.findBlockByNumber(2).textList();
    ASSERT_NE(letters, nullptr);
    EXPECT_NE(letters, numbers);
    EXPECT_EQ(letters->format().style(), QTextListFormat::ListLowerAlpha);
    EXPECT_EQ(letters->format().numberSuffix(), ")");
    EXPECT_EQ(doc.findBlockByNumber(3).textList(), nullptr) << "\\pard ends the numbering";
}

TEST(RtfRead, CharacterFormatsOfWordPadText)
{
    QTextDocument doc;
    rtf::ReadRtf(Fixture("wordpad.rtf"), doc);
    // Returns the format of the first hit of a word. The search ignores case and starts at the top
    // of the document, so a word given here must not occur earlier in another format. A failed
    // search is an EXPECT, because ASSERT cannot be used in a lambda that returns a value.
    auto formatOf = [&](const QString &word) {
        const QTextCursor hit = doc.find(word);
        EXPECT_FALSE(hit.isNull()) << word.toStdString();
        QTextCursor probe(&doc);
        // charFormat() describes the character before the cursor, so one step past the start reads
        // the word's first letter and not the space in front of it.
        probe.setPosition(hit.selectionStart() + 1);
        return probe.charFormat();
    };
    EXPECT_TRUE(formatOf("bold").fontWeight() >= QFont::Bold);
    EXPECT_FALSE(formatOf("Plain").fontWeight() >= QFont::Bold);
    EXPECT_TRUE(formatOf("italic").fontItalic());
    EXPECT_TRUE(formatOf("under").fontUnderline());
    EXPECT_TRUE(formatOf("gone").fontStrikeOut());
    EXPECT_EQ(formatOf("Plain").fontPointSize(), 11.0);
    EXPECT_EQ(formatOf("Plain").fontFamilies().toStringList(), QStringList{"Calibri"});
    EXPECT_EQ(formatOf("Centred").fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(formatOf("Centred").fontPointSize(), 14.0);
    EXPECT_EQ(formatOf("Centred").foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatOf("Right").foreground().color(), QColor(0, 0, 255));
    // Text without a colour of its own must carry no brush at all. Storing black instead would
    // look alike on white but would no longer follow the palette.
    EXPECT_EQ(formatOf("Justified").foreground().style(), Qt::NoBrush);

    QTextCursor sub(&doc);
    // Two characters past the start of "H2O" the cursor stands just behind the "2", so the format
    // read is that of the lowered digit. The same offset in "x2" gives the raised one.
    sub.setPosition(doc.find("H2O").selectionStart() + 2);
    EXPECT_EQ(sub.charFormat().verticalAlignment(), QTextCharFormat::AlignSubScript);
    sub.setPosition(doc.find("x2").selectionStart() + 2);
    EXPECT_EQ(sub.charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
}

TEST(RtfRead, ParagraphFormats)
{
    QTextDocument doc;
    rtf::ReadRtf(Fixture("wordpad.rtf"), doc);
    ASSERT_EQ(doc.blockCount(), 7);
    // Expected lengths are written as twips over kTwipsPerPixel, so both sides come from the same
    // division and can be compared exactly, even where the result is not a whole number.
    EXPECT_EQ(doc.findBlockByNumber(0).blockFormat().bottomMargin(), 200 / rtf::kTwipsPerPixel);
    EXPECT_EQ(doc.findBlockByNumber(0).blockFormat().lineHeightType(), QTextBlockFormat::ProportionalHeight);
    // The mask drops any vertical alignment flags, so only the horizontal choice is compared.
    EXPECT_EQ(doc.findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(doc.findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(doc.findBlockByNumber(3).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    const QTextBlock bullet = doc.findBlockByNumber(4);
    ASSERT_NE(bullet.textList(), nullptr);
    EXPECT_EQ(bullet.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(doc.findBlockByNumber(5).textList(), bullet.textList());
    // The indents of a bullet sit on the block itself. At 15 twips to a pixel, 720 twips give a
    // left margin of 48 pixels, and -360 pulls the first line back by 24.
    EXPECT_EQ(bullet.blockFormat().leftMargin(), 720 / rtf::kTwipsPerPixel);
    EXPECT_EQ(bullet.blockFormat().textIndent(), -360 / rtf::kTwipsPerPixel);
    EXPECT_EQ(doc.findBlockByNumber(6).textList(), nullptr);

    QTextDocument tabs;
    rtf::ReadRtf(Fixture("tabs.rtf"), tabs);
    const QList<QTextOption::Tab> stops = tabs.begin().blockFormat().tabPositions();
    ASSERT_EQ(stops.size(), 3);
    // The stops are expected in this order and not sorted by position: the right tab at 5760 comes
    // before the centre tab at 4320. Sorting them in the reader would break this test.
    EXPECT_EQ(stops[0], QTextOption::Tab(1440 / rtf::kTwipsPerPixel, QTextOption::LeftTab));
    EXPECT_EQ(stops[1], QTextOption::Tab(5760 / rtf::kTwipsPerPixel, QTextOption::RightTab));
    EXPECT_EQ(stops[2], QTextOption::Tab(4320 / rtf::kTwipsPerPixel, QTextOption::CenterTab));
    const QTextBlockFormat hanging = tabs.findBlockByNumber(1).blockFormat();
    // A hanging indent is a negative first-line indent against a larger left margin. Here the
    // first line starts at 1440 - 720 = 720 twips and the following lines at 1440.
    EXPECT_EQ(hanging.textIndent(), -720 / rtf::kTwipsPerPixel);
    EXPECT_EQ(hanging.leftMargin(), 1440 / rtf::kTwipsPerPixel);
    EXPECT_EQ(hanging.rightMargin(), 360 / rtf::kTwipsPerPixel);
    EXPECT_TRUE(hanging.tabPositions().isEmpty()) << "\\pard clears the tab stops";
    EXPECT_EQ(tabs.findBlockByNumber(2).blockFormat().topMargin(), 120 / rtf::kTwipsPerPixel);
}

TEST(RtfRead, PageBreaksAndPageSetup)
{
    QTextDocument doc;
    const rtf::TRtfReadResult result = rtf::ReadRtf(Fixture("pagebreaks.rtf"), doc);
    ASSERT_EQ(doc.blockCount(), 4);
    // A break belongs to the paragraph after it, so the first block has none and the three others
    // each carry one.
    EXPECT_FALSE(doc.findBlockByNumber(0).blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(doc.findBlockByNumber(i).blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            << "block " << i;
    // Page setup comes back in the result, not in the document, and is compared without
    // kTwipsPerPixel: unlike paragraph indents, it stays in twips.
    EXPECT_EQ(result.Page.PaperWidth, 11907);
    EXPECT_EQ(result.Page.PaperHeight, 16840);
    EXPECT_EQ(result.Page.MarginLeft, 1417);
    EXPECT_EQ(result.Page.MarginBottom, 1134);
}

TEST(RtfRead, Table)
{
    QTextDocument doc;
    rtf::ReadRtf(Fixture("table.rtf"), doc);
    QTextTable *table = nullptr;
    // Qt keeps a table as a child frame of the root frame. The cast yields null for any other kind
    // of frame, so table is still null after the loop if there was no table, and the ASSERT below
    // catches that.
    for (QTextFrame *frame : doc.rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable *>(frame)))
            break;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 3);
    // Selects from the first to the last cursor position of a cell, which covers all its
    // paragraphs and leaves out the cell's own boundaries.
    auto cellText = [&](int r, int c) {
        QTextCursor cursor = table->cellAt(r, c).firstCursorPosition();
        cursor.setPosition(table->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return cursor.selectedText();
    };
    EXPECT_EQ(cellText(0, 1), "Score");
    EXPECT_EQ(cellText(1, 0), "Ann");
    // selectedText() marks the end of a paragraph inside the selection with U+2029 rather than a
    // newline, so a cell of two paragraphs compares this way.
    EXPECT_EQ(cellText(1, 2), QString("first") + QChar::ParagraphSeparator + "line");
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    EXPECT_EQ(widths[1].rawValue(), 2880 / rtf::kTwipsPerPixel);
    QTextCursor bold = table->cellAt(0, 1).firstCursorPosition();
    // Steps over the first letter, since charFormat() looks at the character before the cursor.
    bold.movePosition(QTextCursor::NextCharacter);
    EXPECT_GE(bold.charFormat().fontWeight(), QFont::Bold);
    // Text behind the last row must land in a block outside the table, and no empty block may
    // follow it.
    EXPECT_EQ(doc.lastBlock().text(), "After the table");
}

// One picture fixture with what the reader must make of it. Count covers all pictures of the file,
// while the other members describe the first one only.
struct PictureCase {
    const char *File;
    int Count;
    QSize Pixels; // of the first picture
    QRgb Corner;  // its top-left pixel
    // The size the text gives the picture, independent of its pixels: png.rtf holds 6 by 4 pixels
    // shown at 60 by 40, and jpeg.rtf holds 16 by 16 shown at 8 by 8.
    QSize Shown;
};

class RtfReadPicture : public ::testing::TestWithParam<PictureCase>
{
};

TEST_P(RtfReadPicture, DecodesThePicture)
{
    const PictureCase &tc = GetParam();
    QTextDocument doc;
    rtf::ReadRtf(Fixture(tc.File), doc);
    ASSERT_EQ(rtftest::ImageCount(doc), tc.Count);
    QTextImageFormat first;
    bool found = false;
    // Both loops test found, so the search ends at the first picture in text order and later ones
    // cannot overwrite it.
    for (QTextBlock b = doc.begin(); b.isValid() && !found; b = b.next())
        for (auto it = b.begin(); !it.atEnd() && !found; ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                first = it.fragment().charFormat().toImageFormat();
                found = true;
            }
    // The text holds only a placeholder character whose format names the image. The pixels are a
    // document resource stored under that name, so a name without a matching resource would give
    // an empty image here.
    const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(first.name())).value<QImage>();
    EXPECT_EQ(image.size(), tc.Pixels);
    const QColor corner = image.pixelColor(0, 0);
    const QColor want = QColor::fromRgb(tc.Corner);
    // JPEG is lossy, so the corner colour may be off by a little: an expected 255 passes from 243
    // upwards. The same tolerance serves the lossless fixtures.
    EXPECT_NEAR(corner.red(), want.red(), 12);
    EXPECT_NEAR(corner.green(), want.green(), 12);
    EXPECT_NEAR(corner.blue(), want.blue(), 12);
    EXPECT_EQ(QSize(int(first.width()), int(first.height())), tc.Shown);
}

INSTANTIATE_TEST_SUITE_P(RtfPictures, RtfReadPicture,
                         ::testing::Values(PictureCase{"png.rtf", 1, {6, 4}, qRgb(0, 0, 255), {60, 40}},
                                           // the \shppict picture, not its \nonshppict copy; scaled to 50 %
                                           PictureCase{"jpeg.rtf", 1, {16, 16}, qRgb(255, 255, 0), {8, 8}},
                                           PictureCase{"metafile.rtf", 2, {4, 2}, qRgb(0, 255, 0), {4, 2}},
                                           PictureCase{"dib.rtf", 1, {4, 2}, qRgb(0, 255, 0), {4, 2}}));

TEST(RtfRead, VectorMetafileBecomesAPlaceholderOfItsShownSize)
{
    QTextDocument doc;
    rtf::ReadRtf(Fixture("metafile.rtf"), doc);
    std::vector<QTextImageFormat> pictures;
    // Looks at the first block only, so the fixture must keep both pictures in its first
    // paragraph.
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            pictures.push_back(it.fragment().charFormat().toImageFormat());
    ASSERT_EQ(pictures.size(), 2u);
    const QImage placeholder = doc.resource(QTextDocument::ImageResource, QUrl(pictures[1].name())).value<QImage>();
    // Equal cache keys mean the same shared image data, which is stricter than equal pixels: the
    // document must hold the common placeholder itself and not an image of its own that looks like
    // it.
    EXPECT_EQ(placeholder.cacheKey(), rtf::PlaceholderImage().cacheKey());
    // The 20 by 20 comes from the file, so text around a picture that cannot be drawn is still
    // laid out as if it were there.
    EXPECT_EQ(pictures[1].width(), 20);
    EXPECT_EQ(pictures[1].height(), 20);
}

TEST(RtfRead, UnicodeFallbackCountsFollowUc)
{
    struct Case {
        const char *Rtf;
        const char16_t *Text;
    } cases[] = {
        {R"({\rtf1\uc1 a\u8364?b})", u"a\u20acb"}, {R"({\rtf1\uc2 a\u8364\'80\'80b})", u"a\u20acb"},
        {R"({\rtf1\uc0 a\u8364 b})", u"a\u20acb"}, {R"({\rtf1 a{\uc3\u1055 xyz}b\u1056?})", u"a\u041fb\u0420"},
        {R"({\rtf1\uc1 \u-4064?})", u"\uf020"},    {R"({\rtf1 a\'e9b\~c\-d\_e})", u"a\u00e9b\u00a0c\u00add\u2011e"},
    };
    for (const Case &c : cases) {
        TRichDocument doc;
        doc.LoadRtf(c.Rtf);
        EXPECT_EQ(doc.Text(), QString::fromUtf16(c.Text)) << c.Rtf;
    }
}

TEST(RtfRead, TextThatIsNotRtfLoadsAsPlainText)
{
    // A byte order mark decides the encoding first: EF BB BF for UTF-8, FF FE for little-endian
    // UTF-16, and the mark itself is not part of the text. Without one, bytes are read as in
    // Windows-1252, where E9 is an e with acute and 80 the euro sign. Empty input gives an empty
    // text.
    struct Case {
        QByteArray Bytes;
        const char16_t *Text;
    } cases[] = {
        {"first line\r\nsecond", u"first line\r\nsecond"},
        {"caf\xe9 \x80", u"caf\u00e9 \u20ac"},
        {"\xef\xbb\xbf\xc3\xa9t\xc3\xa9", u"\u00e9t\u00e9"},
        {QByteArray("\xff\xfe"
                    "A\0B\0",
                    6),
         u"AB"},
        {"", u""},
    };
    for (const Case &c : cases) {
        TRichDocument doc;
        doc.LoadFromStream(c.Bytes);
        // Failing input is shown in hex, because some cases hold zero bytes or bytes that do not
        // print.
        EXPECT_EQ(doc.Text(), QString::fromUtf16(c.Text)) << c.Bytes.toHex().constData();
    }
}

} // namespace

namespace
{

// Every picture of a document in text order: its format and its resource.
std::vector<std::pair<QTextImageFormat, QVariant>> PicturesOf(const QTextDocument &doc)
{
    // The resource stays a QVariant, since it may be a decoded image or the encoded bytes,
    // depending on how the document was read. Blocks inside table cells are visited too.
    std::vector<std::pair<QTextImageFormat, QVariant>> pictures;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                pictures.emplace_back(f, doc.resource(QTextDocument::ImageResource, QUrl(f.name())));
            }
    return pictures;
}

} // namespace

// A document read only to be shown keeps its PNG and JPEG pictures as the file stored them, decoded only when
// painted, and every other picture as before: the same names, shown sizes and pixels, no group kept for writing
// back. A picture that another document holds already takes that document's bytes.
TEST(RtfRead, AShownOnlyDocumentKeepsItsPicturesEncoded)
{
    const struct {
        const char *File;
        // Whether the show-only read must leave the resource as encoded bytes.
        bool Encoded;
    } cases[] = {{"png.rtf", true}, {"jpeg.rtf", true}, {"dib.rtf", false}, {"metafile.rtf", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        QTextDocument decoded, shown;
        rtf::ReadRtf(Fixture(c.File), decoded);
        rtf::ReadRtf(Fixture(c.File), shown, rtf::TRtfReadOptions{true});
        EXPECT_EQ(shown.toPlainText(), decoded.toPlainText());
        const auto want = PicturesOf(decoded), got = PicturesOf(shown);
        // Must stop the test here when it fails: the loop indexes both lists with one counter, and
        // front() below needs at least one entry.
        ASSERT_EQ(got.size(), want.size());
        ASSERT_FALSE(got.empty());
        for (size_t i = 0; i < got.size(); ++i) {
            const auto &[format, resource] = got[i];
            EXPECT_EQ(format.name(), want[i].first.name());
            EXPECT_EQ(format.width(), want[i].first.width());
            EXPECT_EQ(format.height(), want[i].first.height());
            EXPECT_FALSE(format.hasProperty(rtf::PictOriginalGroup));
            EXPECT_EQ(rtf::IsEncodedPicture(resource), c.Encoded);
            // ResourceImage accepts both kinds of resource, and QImage compares by content, so
            // this shows that late decoding gives the same pixels as decoding while reading.
            EXPECT_EQ(rtf::ResourceImage(resource), rtf::ResourceImage(want[i].second));
        }
        if (!c.Encoded)
            continue;
        const QByteArray held = got.front().second.toByteArray();
        // Building the array from pointer and size makes a deep copy. Putting held itself into the
        // set would share its buffer, and the pointer check below could then not tell which bytes
        // the new document took. The set is const, so reading from it does not detach it.
        const QSet<QByteArray> elsewhere = {QByteArray(held.constData(), held.size())};
        QTextDocument sharing;
        rtf::ReadRtf(Fixture(c.File), sharing, rtf::TRtfReadOptions{true, &elsewhere});
        // The same address, not just equal bytes, proves that the document shares the buffer in
        // the set and keeps no second copy of the picture.
        EXPECT_EQ(PicturesOf(sharing).front().second.toByteArray().constData(), elsewhere.begin()->constData());
    }
}

// A file read through its mapping, its pages given back behind the reader, gives the document its bytes give,
// also where a picture group starts far behind the place the reader has reached when the group ends.
TEST(RtfRead, AFileReadThroughItsMappingGivesTheDocumentOfItsBytes)
{
    // Noise hardly compresses, so the PNG stays near its raw size of 1200 * 1000 * 3 = 3,600,000
    // bytes.
    QImage noise(1200, 1000, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            // Unsigned arithmetic wraps at 32 bits by definition, and the fixed start value gives
            // the same picture on every run. The shift drops the low bits, the least random ones
            // of such a generator, and leaves 24 bits for red, green and blue.
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, seed >> 8);
        }
    const QByteArray png = rtf::EncodePng(noise);
    QByteArray text = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 Start\\par\r\n";
    // Puts roughly 870 kB of text in front of the picture, so the reader is well into the file
    // when the group starts.
    for (int i = 0; i < 20000; ++i)
        text += "\\pard Paragraph " + QByteArray::number(i) + " of the long file\\par\r\n";
    text += rtf::PictGroup("pngblip", noise.size(), QSizeF(noise.size()), rtf::PictHexLines(png)) + "\\par\r\n";
    text += "\\pard End\\par\r\n}\r\n";
    // Guards the premise of the test: hex takes two digits per byte, so the group must be longer
    // than 6 MiB. Should the PNG ever become smaller, this fails instead of letting the test pass
    // without its long group.
    ASSERT_GT(png.size() * 2, 6 << 20);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("long.rtf"));
    {
        // The inner scope destroys the QFile, which flushes and closes it, before the file is
        // opened for reading.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(text), text.size());
    }
    // Both ways of reading are run, since they store the picture differently: decoded with its
    // original group, or as encoded bytes without it.
    for (const bool showOnly : {false, true}) {
        SCOPED_TRACE(showOnly);
        QTextDocument fromBytes, fromFile;
        rtf::ReadRtf(text, fromBytes, rtf::TRtfReadOptions{showOnly});
        rtf::TRtfReadResult read;
        ASSERT_TRUE(rtf::ReadRtfFile(file, fromFile, rtf::TRtfReadOptions{showOnly}, &read));
        EXPECT_TRUE(read.WasRtf);
        EXPECT_EQ(fromFile.toPlainText(), fromBytes.toPlainText());
        const auto want = PicturesOf(fromBytes), got = PicturesOf(fromFile);
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(want.size(), 1u);
        EXPECT_EQ(got[0].first.name(), want[0].first.name());
        // In the show-only run neither side has the property, and two invalid QVariants compare
        // equal. In the other run the whole group must match.
        EXPECT_EQ(got[0].first.property(rtf::PictOriginalGroup), want[0].first.property(rtf::PictOriginalGroup));
        // PNG is lossless, so the picture has to match the noise exactly, with no tolerance.
        EXPECT_EQ(rtf::ResourceImage(got[0].second), noise);
    }
    // A file that cannot be opened is reported by the return value alone. The result pointer is
    // optional and left out here.
    QTextDocument none;
    EXPECT_FALSE(rtf::ReadRtfFile(dir.filePath(QStringLiteral("missing.rtf")), none, {}));
}
