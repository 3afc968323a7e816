// RTF as other word processors and converters write it, and hostile pictures: what they say must come in whole,
// go out again so that other readers see the same, and cost no more memory than the file is worth.
#include "richtext/RichDocument.h"
#include "richtext/RtfFormat.h"
#include "richtext/RtfPicture.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"
#include "tests/richtext/RtfTestUtil.h"

#include <QBuffer>
#include <QImage>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>

namespace
{

using rtftest::Fixture;

// The format of the first character of a text.
QTextCharFormat FormatOf(const QTextDocument &doc, const QString &text)
{
    const QTextCursor hit = doc.find(text);
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_FALSE(hit.isNull()) << text.toStdString();
    // A cursor can only be made on a document that is not const. This one just moves and reads, so
    // the document stays as it was.
    QTextCursor probe(const_cast<QTextDocument *>(&doc));
    // The format a cursor reports is that of the character to its left, hence the one step past
    // the start of the match.
    probe.setPosition(hit.selectionStart() + 1);
    return probe.charFormat();
}

// Looks only at the frames directly below the root, so a table inside another table's cell is not
// found. The result belongs to the document and is null if there is no table.
QTextTable *FirstTable(const QTextDocument &doc)
{
    for (QTextFrame *frame : doc.rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame))
            return table;
    return nullptr;
}

TEST(RtfOtherWriters, FieldResultsAreTextAndHyperlinksKeepTheirTarget)
{
    QTextDocument doc;
    rtf::ReadRtf(Fixture("fields.rtf"), doc);
    // The space in the address must come through as it is, neither cut off nor turned into an
    // escape, since the writer puts the same string back between quotes.
    EXPECT_EQ(FormatOf(doc, "the site").anchorHref(), "http://example.org/a b");
    EXPECT_TRUE(FormatOf(doc, "the site").fontUnderline());
    EXPECT_EQ(FormatOf(doc, "part two").anchorHref(), "#part2");
    EXPECT_TRUE(FormatOf(doc, "7 end").anchorHref().isEmpty()) << "only HYPERLINK fields link";
    // The text right behind a link must not inherit its target.
    EXPECT_TRUE(FormatOf(doc, " now").anchorHref().isEmpty());
    const QByteArray written = rtf::WriteRtf(doc);
    EXPECT_TRUE(written.contains("{\\field{\\*\\fldinst{HYPERLINK \"http://example.org/a b\"}}{\\fldrslt{"))
        << written.constData();
}

TEST(RtfOtherWriters, RaisedAndLoweredTextIsSuperAndSubscript)
{
    QTextDocument doc;
    rtf::ReadRtf(Fixture("updn.rtf"), doc);
    struct Case {
        const char *Around; // the character probed is the second one
        QTextCharFormat::VerticalAlignment Vertical;
        int Offset; // 0: the usual amount
    } cases[] = {
        {"210", QTextCharFormat::AlignSuperScript, 0}, {"H2O", QTextCharFormat::AlignSubScript, 0},
        {"xn", QTextCharFormat::AlignSuperScript, 9},  {"yi", QTextCharFormat::AlignSubScript, 3},
        {"xtf", QTextCharFormat::AlignSuperScript, 4}, {"tf", QTextCharFormat::AlignNormal, 0},
    };
    for (const Case &c : cases) {
        const QTextCursor hit = doc.find(QString::fromLatin1(c.Around));
        ASSERT_FALSE(hit.isNull()) << c.Around;
        QTextCursor probe(&doc);
        // Two past the start puts the second character to the left of the cursor.
        probe.setPosition(hit.selectionStart() + 2);
        EXPECT_EQ(probe.charFormat().verticalAlignment(), c.Vertical) << c.Around;
        // A property that was not set reads as 0, so this also checks that \super and \sub leave
        // no amount behind.
        EXPECT_EQ(probe.charFormat().intProperty(rtf::VerticalOffset), c.Offset) << c.Around;
    }
    const QByteArray written = rtf::WriteRtf(doc);
    for (const char *words : {"2\\super 10\\nosupersub ", "H\\sub 2\\nosupersub O", "x\\up9 n\\up0 ", "y\\dn3 i\\dn0"})
        EXPECT_TRUE(written.contains(words)) << words << "\n" << written.constData();
}

TEST(RtfOtherWriters, ListsFromTheListTableKeepTheirLevelsAndOneLabel)
{
    QTextDocument doc;
    rtf::ReadRtf(Fixture("lslists.rtf"), doc);
    // One row for each of the first seven paragraphs, in order. Label is null where the label text
    // is not compared.
    struct Case {
        QTextListFormat::Style Style;
        int Level;
        const char *Label;
    } cases[] = {
        {QTextListFormat::ListDisc, 0, nullptr},    {QTextListFormat::ListLowerAlpha, 1, "a)"},
        {QTextListFormat::ListCircle, 2, nullptr},  {QTextListFormat::ListLowerAlpha, 1, "b)"},
        {QTextListFormat::ListDisc, 0, nullptr},    {QTextListFormat::ListDecimal, 0, nullptr},
        {QTextListFormat::ListDecimal, 0, nullptr},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QTextBlock block = doc.findBlockByNumber(i);
        // An ASSERT, since the lines below would follow a null list.
        ASSERT_NE(block.textList(), nullptr) << block.text().toStdString();
        EXPECT_EQ(block.textList()->format().style(), cases[i].Style) << block.text().toStdString();
        EXPECT_EQ(block.textList()->format().intProperty(rtf::ListLevel), cases[i].Level) << block.text().toStdString();
        if (cases[i].Label) {
            // The paragraphs at 1 and 3 are labelled "a)" and "b)" although a deeper item stands
            // between them, so the count of a level must outlive its nested items.
            EXPECT_EQ(block.textList()->itemText(block), cases[i].Label);
        }
    }
    EXPECT_EQ(doc.findBlockByNumber(0).textList(), doc.findBlockByNumber(4).textList())
        << "the outer level goes on after its nested items";
    // The list starts at 3, and that is why the labels looked for in the written text are "3." and
    // "4.".
    EXPECT_EQ(doc.findBlockByNumber(5).textList()->format().intProperty(rtf::ListStart), 3);
    EXPECT_EQ(doc.findBlockByNumber(7).textList(), nullptr) << "a list the table does not hold keeps its label";
    EXPECT_EQ(doc.findBlockByNumber(7).text(), "9.\tUnknown list");

    const QByteArray written = rtf::WriteRtf(doc);
    // Seven paragraphs are list items and each carries one written label; the eighth, whose list
    // is unknown, holds its label as plain text and adds none.
    EXPECT_EQ(written.count("{\\pntext"), 7) << written.constData();
    EXPECT_FALSE(written.contains("\\tab Fruit")) << "the label is not body text too";
    // Nested levels also go out as lists of the list table, where other readers look for levels.
    for (const char *label : {"{\\pntext\\f0 3.\\tab}", "{\\pntext\\f0 4.\\tab}", "\\pnlvl2", "\\pnlvl3",
                              "}}\\ls1\\ilvl1 Apple", "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23",
                              "{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}", "\\ls2 Third"})
        EXPECT_TRUE(written.contains(label)) << label << "\n" << written.constData();
}

TEST(RtfOtherWriters, SymbolFontCharactersOutsideTheirBytesAreWrittenAsUnicode)
{
    QTextDocument doc;
    rtf::ReadRtf(Fixture("symbol.rtf"), doc);
    const QByteArray written = rtf::WriteRtf(doc);
    // A bullet given as Unicode in a symbol font stays Unicode; the symbol font's own bytes stay bytes.
    EXPECT_TRUE(written.contains("\\u8226?")) << written.constData();
    // 95 is the bullet's place in the Windows Latin code page. In a symbol font the same byte
    // selects another sign, so writing it would change what other readers show.
    EXPECT_FALSE(written.contains("\\'95"));
    EXPECT_EQ(written.count("\\'b7"), 2);

    TRichDocument made;
    QTextCursor c(&made.Document());
    QTextCharFormat symbol;
    symbol.setFontFamilies(QStringList{"Wingdings"});
    // Charset 2 is the one RTF uses to mark symbol fonts; it tells the writer that the usual code
    // page does not apply to this run.
    symbol.setProperty(rtf::FontCharset, 2);
    c.insertText(QString::fromUtf16(u"\u2022 \u00e9"), symbol);
    const QByteArray rtf = made.SaveRtf();
    // U+2022 is 8226 and U+00E9 is 233. The second would fit into one byte, but here it has to go
    // out as Unicode too; the "?" is what readers without Unicode show instead.
    EXPECT_TRUE(rtf.contains("\\u8226? \\u233?")) << rtf.constData();
    TRichDocument back;
    back.LoadRtf(rtf);
    EXPECT_EQ(back.Text(), QString::fromUtf16(u"\u2022 \u00e9"));
}

TEST(RtfOtherWriters, RightToLeftParagraphsKeepTheirDirection)
{
    QTextDocument doc;
    rtf::ReadRtf(Fixture("rtl.rtf"), doc);
    EXPECT_EQ(doc.findBlockByNumber(0).blockFormat().layoutDirection(), Qt::RightToLeft);
    // Compared as not right-to-left because a paragraph without a direction of its own reports the
    // automatic one, not left-to-right.
    EXPECT_NE(doc.findBlockByNumber(1).blockFormat().layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(rtf::WriteRtf(doc).contains("\\pard\\rtlpar\\qr"));
}

TEST(RtfOtherWriters, RowsOfMoreThan64CellsKeepEveryCell)
{
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\trowd";
    // The cell edges stand 150 twips apart, so the last one is at 70 * 150 = 10500, the number
    // looked for in the written text.
    for (int c = 1; c <= 70; ++c)
        rtf += "\\cellx" + QByteArray::number(c * 150);
    rtf += "\\pard\\intbl ";
    for (int c = 1; c <= 70; ++c)
        rtf += "c" + QByteArray::number(c) + "\\cell ";
    rtf += "\\row\\pard end\\par}";
    QTextDocument doc;
    rtf::ReadRtf(rtf, doc);
    const QTextTable *table = FirstTable(doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columns(), 70);
    // Columns count from 0, so column 69 must hold "c70". If cells past some fixed number were
    // dropped or merged, this last one would show it first.
    QTextCursor last = table->cellAt(0, 69).firstCursorPosition();
    last.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    EXPECT_EQ(last.selectedText(), "c70");
    const QByteArray written = rtf::WriteRtf(doc);
    EXPECT_TRUE(written.contains("\\cellx10500\\pard\\intbl")) << written.constData();
    QTextDocument back;
    rtf::ReadRtf(written, back);
    // Writing the reread table must give the same bytes, so neither edges nor cells may drift from
    // one round to the next.
    EXPECT_EQ(rtf::WriteRtf(back), written);
}

TEST(RtfOtherWriters, TableBordersMergesAndSpansSurviveAndNestedTablesStayInTheirCell)
{
    QTextDocument doc;
    rtf::ReadRtf(Fixture("tables2.rtf"), doc);
    const QTextTable *table = FirstTable(doc);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows(), 2);
    ASSERT_EQ(table->columns(), 3) << "the second row's edges add no column, its wide cell spans two";
    // The cell at the left reaches down over both rows, so the wide cell of the second row begins
    // in column 1 and covers columns 1 and 2.
    EXPECT_EQ(table->cellAt(0, 0).rowSpan(), 2);
    EXPECT_EQ(table->cellAt(1, 1).columnSpan(), 2);
    const QTextTableCellFormat top = table->cellAt(0, 1).format().toTableCellFormat();
    EXPECT_EQ(top.topBorderStyle(), QTextFrameFormat::BorderStyle_Double);
    // The border width is given in twips and kept in pixels; the writer below has to come back to
    // exactly \brdrw30.
    EXPECT_DOUBLE_EQ(top.topBorder(), 30 / rtf::kTwipsPerPixel);
    EXPECT_EQ(top.topBorderBrush().color(), QColor(255, 0, 0));
    EXPECT_EQ(top.leftBorder(), 0);

    // The nested table's cells are paragraphs of the outer cell, and its edges (far past the page) are not used.
    const QList<QTextFrame *> frames = doc.rootFrame()->childFrames();
    // Two frames below the root: the table checked above and the outer one. A nested table is not
    // made into a frame at this level.
    ASSERT_EQ(frames.size(), 2);
    const auto *outer = qobject_cast<QTextTable *>(frames[1]);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->columns(), 2);
    // Both columns of the outer table are 3000 twips wide. An edge taken from the nested table
    // would show here as a different width.
    for (const QTextLength &w : outer->format().columnWidthConstraints())
        EXPECT_EQ(w.rawValue(), 3000 / rtf::kTwipsPerPixel);
    // Selects from the first to the last position of the cell, so that every paragraph in it is
    // part of the compared text.
    QTextCursor cell = outer->cellAt(0, 1).firstCursorPosition();
    cell.setPosition(outer->cellAt(0, 1).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    // A selection gives paragraph breaks as the Unicode paragraph separator and not as a newline.
    EXPECT_EQ(cell.selectedText(),
              QString("Inner one") + QChar::ParagraphSeparator + "Inner two" + QChar::ParagraphSeparator + "Tail");

    const QByteArray written = rtf::WriteRtf(doc);
    // \clvmgf opens a cell merged downwards and \clvmrg carries it on in the next row. In the last
    // piece the edges go from 2000 straight to 6000: a cell over two columns is written once, with
    // its right edge only.
    for (const char *words : {"\\clvmgf\\clbrdrt\\brdrs\\brdrw10", "\\clbrdrt\\brdrdb\\brdrw30\\brdrcf2", "\\clvmrg",
                              "\\cellx2000\\clbrdrt\\brdrnone\\clbrdrl\\brdrnone\\clbrdrb\\brdrnone"
                              "\\clbrdrr\\brdrnone\\cellx6000"})
        EXPECT_TRUE(written.contains(words)) << words << "\n" << written.constData();
}

TEST(RtfOtherWriters, ShortRowsKeepTheirCellsUnlessTheyAreFilledIn)
{
    // The first row has three cells and the second just one. A QTextTable is a rectangle, so the
    // second row gets two places that were not in the source.
    const QByteArray source = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx1000\\cellx2000\\cellx3000"
                              "\\pard\\intbl a\\cell b\\cell c\\cell\\row\\trowd\\cellx1000\\pard\\intbl d\\cell\\row"
                              "\\pard z\\par}";
    QTextDocument doc;
    rtf::ReadRtf(source, doc);
    QTextTable *table = FirstTable(doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columns(), 3);
    const QByteArray written = rtf::WriteRtf(doc);
    // The row must go out with its single edge and single cell. Writing the two filled-up places
    // as well would give other readers empty cells the source did not have.
    EXPECT_TRUE(written.contains("\r\n\\trowd\\trgaph108\\cellx1000\\pard\\intbl d\\cell\\row\r\n"))
        << written.constData();
    QTextDocument back;
    rtf::ReadRtf(written, back);
    EXPECT_EQ(rtf::WriteRtf(back), written);

    // Text typed into a place the row did not have is written with the row.
    table->cellAt(1, 2).firstCursorPosition().insertText("e");
    const QByteArray edited = rtf::WriteRtf(doc);
    EXPECT_TRUE(edited.contains("\\cellx3000\\pard\\intbl d\\cell\\pard\\intbl\\cell\\pard\\intbl"))
        << edited.constData();
    EXPECT_TRUE(edited.contains(" e\\cell\\row")) << edited.constData();
}

// Picture groups that cannot be decoded, each asking to be shown very large.
QByteArray HostilePictures(int count)
{
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard ";
    // The number of the picture, as four hex digits, is its whole data, so every group has
    // different bytes and sharing cannot come from equal input.
    for (int i = 0; i < count; ++i)
        rtf +=
            "{\\pict\\emfblip\\picwgoal60000\\pichgoal60000 " + QByteArray::number(i, 16).rightJustified(4, '0') + "}";
    return rtf + "\\par}";
}

// Bytes held by the distinct images of a document.
qint64 ImageBytes(const QTextDocument &doc)
{
    // Copies of a QImage that share their data have the same cache key, so an image used by many
    // pictures is counted once.
    QSet<qint64> seen;
    qint64 bytes = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            // The name in the image format is the address of the resource in the document; the
            // pixels are not part of the text.
            const QImage image =
                doc.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name())).value<QImage>();
            if (!seen.contains(image.cacheKey())) {
                seen.insert(image.cacheKey());
                bytes += image.sizeInBytes();
            }
        }
    return bytes;
}

TEST(RtfHostilePictures, UndecodablePicturesShareOnePlaceholder)
{
    const QByteArray source = HostilePictures(200);
    // Keeps the input small, so that the limit on memory below is a measure against the file and
    // not merely a large number.
    ASSERT_LT(source.size(), 10 * 1024);
    QTextDocument doc;
    rtf::ReadRtf(source, doc);
    EXPECT_EQ(rtftest::ImageCount(doc), 200);
    // 60000 twips are 4000 pixels at 15 each. One image of that size at 4 bytes a pixel would take
    // 64 million bytes, while all 200 together must stay below 65536 here, which works only if the
    // shown size is kept apart from the image.
    EXPECT_LT(ImageBytes(doc), 64 * 1024);
    const QTextImageFormat first = FormatOf(doc, QString(QChar::ObjectReplacementCharacter)).toImageFormat();
    EXPECT_EQ(first.width(), 4000) << "each is still shown at its own size";
    // Their bytes go back unchanged.
    const QByteArray written = rtf::WriteRtf(doc);
    // The last picture has index 199, which is 00c7 in hex.
    EXPECT_TRUE(written.contains("{\\pict\\emfblip\\picwgoal60000\\pichgoal60000 00c7}"));
}

TEST(RtfHostilePictures, DecodedPicturesStayWithinABudget)
{
    // A picture that is small as a file but large decoded: past the budget it keeps its bytes and shows the
    // placeholder, while a small picture after it is still decoded.
    auto png = [](QSize size) {
        // One bit for each pixel and all of them equal, so even a very large image packs into a
        // PNG of a few thousand bytes.
        QImage image(size, QImage::Format_Mono);
        image.fill(0);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The size is written next to the data in hex, which takes two characters for each byte of
        // the PNG.
        return "{\\pict\\pngblip\\picw" + QByteArray::number(size.width()) + "\\pich" +
               QByteArray::number(size.height()) + " " + bytes.toHex() + "}";
    };
    const QByteArray large = png({6000, 6000});
    const QByteArray source = "{\\rtf1\\ansi\\pard " + large + png({20, 10}) + "\\par}";
    ASSERT_LT(source.size(), 20 * 1024);
    QTextDocument doc;
    rtf::ReadRtf(source, doc);
    ASSERT_EQ(rtftest::ImageCount(doc), 2);
    // 6000 pixels at one bit are 750 bytes a row, or 4500000 bytes in all. That is already more
    // than 4 << 20 = 4194304, so the limit fails if the large picture is held in its most compact
    // decoded form.
    EXPECT_LT(ImageBytes(doc), 4 << 20);
    std::vector<QImage> images;
    // Both pictures stand in the first paragraph, so its fragments give them in the order of the
    // source.
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            images.push_back(
                doc.resource(QTextDocument::ImageResource, QUrl(it.fragment().charFormat().toImageFormat().name()))
                    .value<QImage>());
    ASSERT_EQ(images.size(), 2u);
    // Equal cache keys mean the one shared placeholder itself, not an image that merely looks like
    // it.
    EXPECT_EQ(images[0].cacheKey(), rtf::PlaceholderImage().cacheKey());
    EXPECT_EQ(images[1].size(), QSize(20, 10));
    // The whole group is searched for, header and hex data together, so a picture that was not
    // decoded must be written back exactly as it came.
    EXPECT_TRUE(rtf::WriteRtf(doc).contains(large));
}

} // namespace
