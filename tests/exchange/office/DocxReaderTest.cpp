/*
 * Builds small Word packages, or opens stored fixtures, reads them with TDocxDocument and compares
 * the parts, runs, pictures and error messages that come out. Body markup from the fragment
 * helpers goes through WriteDocx into a zip in a temporary directory, and SplitIntoParts then
 * groups the paragraphs read from it under bookmark names. The tests flatten these parts with
 * Names, look at the runs directly, or send them through RichText and load the RTF into a
 * TRichDocument, which checks writing and reading together. Parts refer to their paragraphs by
 * pointer, so the tests that use them keep the document in a named variable meanwhile.
 */
#include "exchange/office/DocxReader.h"

#include "richtext/RichDocument.h"
#include "tests/common/TestSupport.h"
#include "tests/exchange/PackageTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <gtest/gtest.h>

using packagetest::FirstTableCells;
using packagetest::ImportErrorOf;
using packagetest::PackageStart;
using packagetest::TParts;
using packagetest::WriteZip;

namespace
{

// Spliced into the w:document start tag, so each piece but the last ends in a blank to keep the
// attributes apart. The wp and pic prefixes are not declared here; markup that uses them has to
// bind them itself.
const QByteArray kNamespaces = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                               "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                               "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                               "xmlns:v=\"urn:schemas-microsoft-com:vml\"";

// The argument goes in as raw markup, so runs and bookmarks can be nested freely. A literal & or <
// has to arrive already escaped.
QByteArray P(const QByteArray &inner)
{
    return "<w:p>" + inner + "</w:p>";
}
// Empty props leave out w:rPr altogether, which gives a run without any formatting of its own.
// xml:space="preserve" keeps blanks at the edges, so that "What is " followed by "this" reads
// "What is this". The text is not escaped, which lets a test pass an entity reference such as
// "&b;".
QByteArray R(const QByteArray &text, const QByteArray &props = {})
{
    return "<w:r>" + (props.isEmpty() ? QByteArray() : "<w:rPr>" + props + "</w:rPr>") +
           "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}
// The id ties a start to its End; the name appears in the start alone. Several bookmarks may
// therefore share a name as long as their ids differ, which many of the cases below use.
QByteArray Start(int id, const QByteArray &name)
{
    return "<w:bookmarkStart w:id=\"" + QByteArray::number(id) + "\" w:name=\"" + name + "\"/>";
}
QByteArray End(int id)
{
    return "<w:bookmarkEnd w:id=\"" + QByteArray::number(id) + "\"/>";
}
// The template's shape: the part's bookmark starts in its marker paragraph and ends after its content.
QByteArray Part(int id, const QByteArray &name, const QByteArray &content)
{
    // The end tag stands directly in the body, after the last content paragraph and not inside it.
    // The marker paragraph's text equals the bookmark's name, so a marker wrongly taken as content
    // would show up in the expected strings.
    return P(Start(id, name) + R(name)) + content + End(id);
}

// Width and height differ (4 by 3), so swapped dimensions would be noticed. PNG is lossless, which
// lets a test compare a pixel with pure red after the picture has passed through the RTF.
QByteArray Png()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // save() needs an open, writable device, and the format has to be named because a buffer has
    // no file suffix to derive it from.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Returns the path of the written file, or an empty string if the zip could not be written.
// Relationships and media come in through extra; the body is wrapped here, so callers pass only
// paragraphs, tables and bookmarks.
QString WriteDocx(const QTemporaryDir &dir, const QString &name, const QByteArray &body, TParts extra = {})
{
    TParts parts = PackageStart("word/document.xml",
                                "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    // The section properties come last in the body, where WordprocessingML expects them.
    parts.push_back({"word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " + kNamespaces +
                                              "><w:body>" + body + "<w:sectPr/></w:body></w:document>"});
    parts.insert(parts.end(), extra.begin(), extra.end());
    const QString file = dir.filePath(name);
    return WriteZip(file, parts) ? file : QString();
}

// Makes one "name=text" string for each part, with the line ends between paragraphs shown as "|".
// A Stem part of two paragraphs becomes "Stem=What is this?|Line two", and a part without content
// still appears, as "SCA=".
QStringList Names(const std::vector<TWordPart> &parts)
{
    QStringList names;
    for (const TWordPart &p : parts)
        names << p.Name + QLatin1Char('=') + TDocxDocument::PlainText(p.Paragraphs).replace("\r\n", "|");
    return names;
}

} // namespace

// Each case is a bookmark layout with the parts expected from it. The common rule is that the
// paragraph in which a part's bookmark starts is its marker and gives only the name, while the
// paragraphs after it are the content.
TEST(DocxReader, PartsFollowTheMarkerParagraphs)
{
    QTemporaryDir dir;
    struct TCase {
        const char *name;
        QByteArray body;
        QStringList parts;
    };
    // Two ways of ending a part stand side by side. A bookmark closed within its own marker
    // paragraph lets the part run on to the next marker, as in "Title=T|more". One closed further
    // down ends the part there, so the paragraph "after" in the _GoBack case belongs to no part.
    // Markers that repeat the current name continue the part: two Options blocks give
    // "Options=One|Two".
    const std::vector<TCase> cases = {
        {"marker text is not content",
         Part(1, "SCA", "") + Part(2, "Stem", P(R("What is ") + R("this", "<w:b/>") + R("?")) + P(R("Line two"))),
         {"SCA=", "Stem=What is this?|Line two"}},
        {"paragraphs before the first marker belong to no part",
         P(R("Loose")) + Part(1, "Title", P(R("T"))),
         {"Title=T"}},
        {"two markers of one name do not end the part",
         Part(1, "Options", P(R("One"))) + Part(2, "Options", P(R("Two"))) + Part(3, "Correct", P(R("B"))),
         {"Options=One|Two", "Correct=B"}},
        {"a bookmark inside a part does not make a marker",
         P(Start(1, "Stem") + R("Stem")) + P(Start(2, "Inner") + R("inside")) + P(End(2) + End(1)),
         {"Stem=inside"}},
        {"the first bookmark starting in the paragraph names it",
         P(Start(1, "ItemA") + Start(2, "ItemB") + R("m")) + P(R("text")) + P(End(1) + End(2)),
         {"ItemA=text"}},
        {"a bookmark ending at the start of the next paragraph ends there",
         P(Start(1, "Stem") + R("Stem")) + P(R("Which organ?")) + P(End(1) + Start(2, "ItemA") + R("ItemA")) +
             P(R("Kidney")) + P(End(2) + Start(3, "ItemB") + R("ItemB")) + P(R("Liver")) + End(3),
         {"Stem=Which organ?", "ItemA=Kidney", "ItemB=Liver"}},
        {"a heading whose bookmark covers its text alone runs to the next heading",
         P(Start(1, "Title") + R("Title") + End(1)) + P(R("T")) + P(R("more")) +
             P(Start(2, "Stem") + R("Stem") + End(2)) + P(R("S")),
         {"Title=T|more", "Stem=S"}},
        {"LibreOffice's collapsed points of a bookmark make no markers",
         P(Start(1, "Title") + End(1) + R("Title")) + P(R("T") + Start(2, "Title") + Start(3, "Title") + End(3)) +
             P(Start(4, "Stem") + End(4) + R("Stem")) + P(R("S")) + P(R("S2") + Start(5, "Stem") + End(5)),
         {"Title=T", "Stem=S|S2"}},
        {"a bookmark starting between paragraphs starts in the next one",
         Start(1, "Author") + P(R("Author")) + P(R("Ann Smith")) + End(1) + Start(2, "Time") + P(R("Time")) +
             P(R("90") + End(2)),
         {"Author=Ann Smith", "Time=90"}},
        {"Word's hidden bookmarks name no part",
         P(Start(9, "_GoBack") + End(9) + Start(1, "Stem") + R("Stem")) + P(R("Body")) + End(1),
         {"Stem=Body"}},
        {"a paragraph outside every bookmark belongs to no part",
         Part(1, "Stem", P(R("Body"))) + P(Start(9, "_GoBack") + End(9) + R("after")) + Part(2, "Title", P(R("T"))),
         {"Stem=Body", "Title=T"}},
        {"LibreOffice's split bookmarks end with their last piece",
         P(Start(0, "SCA") + R("SCA")) + P(Start(1, "SCA") + R("x") + End(1)) + P(Start(2, "Stem") + R("Stem")) +
             P(R("Which organ?")) + P(Start(3, "Stem") + R("Second") + End(3)) + P(Start(4, "ItemA") + R("ItemA")) +
             P(Start(5, "ItemA") + R("Kidney") + End(5)),
         {"SCA=x", "Stem=Which organ?|Second", "ItemA=Kidney"}},
        {"an empty bookmark between paragraphs opens nothing",
         Start(1, "Gone") + End(1) + P(R("Loose")) + Part(2, "Title", P(R("T"))),
         {"Title=T"}},
    };
    for (const TCase &c : cases) {
        // The cases share one loop and one file name, so the trace is what tells which layout
        // failed.
        SCOPED_TRACE(c.name);
        const QString file = WriteDocx(dir, "case.docx", c.body);
        // An empty path means the zip was not written; stopping here keeps that from looking like
        // a reader error.
        ASSERT_FALSE(file.isEmpty());
        const TDocxDocument doc(file);
        EXPECT_EQ(Names(SplitIntoParts(doc.Paragraphs())), c.parts);
    }
}

// Each formatted run has a text of its own, because the formats are looked up by that text after
// the trip through RTF.
TEST(DocxReader, RunsKeepTheirFormatsThroughTheRichText)
{
    QTemporaryDir dir;
    // The italic run also carries w:b with the value 0, so finding the element must not be enough
    // to make it bold. w:tab and w:br have to become characters between the texts, the text inside
    // the hyperlink stays, and w:delText, which holds text removed by a tracked change, must not
    // appear.
    const QByteArray body = Part(1, "Stem",
                                 "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>" + R("Plain ") + R("bold", "<w:b/>") +
                                     R(" italic", "<w:i/><w:b w:val=\"0\"/>") + R("under", "<w:u w:val=\"single\"/>") +
                                     R("2", "<w:vertAlign w:val=\"superscript\"/>") +
                                     R("big", "<w:sz w:val=\"36\"/><w:color w:val=\"FF0000\"/>") +
                                     "<w:r><w:tab/><w:t>tabbed</w:t><w:br/><w:t>broken</w:t></w:r>"
                                     "<w:hyperlink r:id=\"rId9\">" +
                                     R(" linked") + "</w:hyperlink><w:r><w:delText>deleted</w:delText></w:r></w:p>");
    const QString file = WriteDocx(dir, "formats.docx", body);
    const TDocxDocument doc(file);
    const std::vector<TWordPart> parts = SplitIntoParts(doc.Paragraphs());
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_EQ(parts[0].Paragraphs.size(), 1u);

    // Read back through the program's own RTF reader, as a stored question text is.
    TRichDocument rich;
    rich.LoadRtf(doc.RichText(parts[0].Paragraphs));
    EXPECT_EQ(rich.Text().trimmed(), QStringLiteral("Plain bold italicunder2big\ttabbed\r\nbroken linked"));
    const QTextBlock block = rich.Document().firstBlock();
    // alignment() can carry vertical flags as well; the mask leaves the horizontal part to
    // compare.
    EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QHash<QString, QTextCharFormat> formats;
    // Neighbouring text of equal format forms a single fragment in Qt, so "bold" is a key of its
    // own only if its format really differs from that of the runs around it.
    for (auto it = block.begin(); !it.atEnd(); ++it)
        formats.insert(it.fragment().text().trimmed(), it.fragment().charFormat());
    // operator[] on a missing key would insert a default format, so the key is checked first.
    ASSERT_TRUE(formats.contains("bold"));
    EXPECT_EQ(formats["bold"].fontWeight(), QFont::Bold);
    EXPECT_NE(formats["Plain"].fontWeight(), QFont::Bold);
    EXPECT_TRUE(formats["italic"].fontItalic());
    EXPECT_NE(formats["italic"].fontWeight(), QFont::Bold);
    EXPECT_TRUE(formats["under"].fontUnderline());
    EXPECT_EQ(formats["2"].verticalAlignment(), QTextCharFormat::AlignSuperScript);
    // w:sz counts half points, so 36 in the markup is 18 points here.
    EXPECT_EQ(formats["big"].fontPointSize(), 18.0);
    EXPECT_EQ(formats["big"].foreground().color(), QColor(Qt::red));
}

// A table's rows read as lines of their cells in the parts read as text; the rich text keeps the table.
TEST(DocxReader, TableRowsReadAsTabbedParagraphsAndStayATableInTheRichText)
{
    QTemporaryDir dir;
    // The second cell holds two paragraphs, so that a break inside a cell can be told from a break
    // between cells.
    const QByteArray table = "<w:tbl><w:tblPr/><w:tr><w:tc>" + P(R("A1")) + "</w:tc><w:tc>" + P(R("B1")) +
                             P(R("B1 more")) + "</w:tc></w:tr><w:tr><w:tc>" + P(R("A2")) + "</w:tc><w:tc>" +
                             P(R("B2")) + "</w:tc></w:tr></w:tbl>";
    const TDocxDocument doc(WriteDocx(dir, "table.docx", Part(1, "Stem", table)));
    const std::vector<TWordPart> parts = SplitIntoParts(doc.Paragraphs());
    ASSERT_EQ(parts.size(), 1u);
    // The table has five w:p elements but two rows, and a row counts as one paragraph.
    ASSERT_EQ(parts[0].Paragraphs.size(), 2u);
    // A tab separates cells, and a line separator separates paragraphs of the same cell, so a row
    // stays a single paragraph even when a cell has several lines.
    EXPECT_EQ(parts[0].Paragraphs[0]->Text(), QString("A1\tB1") + QChar::LineSeparator + "B1 more");
    EXPECT_EQ(parts[0].Paragraphs[1]->Text(), QStringLiteral("A2\tB2"));
    EXPECT_EQ(FirstTableCells(doc.RichText(parts[0].Paragraphs)),
              (std::vector<QStringList>{{"A1", "B1\nB1 more"}, {"A2", "B2"}}));
}

// Of three picture references, two must come out: the plain drawing and one for the pair of
// alternatives. The third names an image that is not in the package.
TEST(DocxReader, PicturesComeFromThePackage)
{
    QTemporaryDir dir;
    const QByteArray drawing = "<w:r><w:drawing><wp:inline xmlns:wp=\"wp\"><a:graphic><a:graphicData><pic:pic "
                               "xmlns:pic=\"pic\"><pic:blipFill><a:blip r:embed=\"rId5\"/></pic:blipFill></pic:pic>"
                               "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
    // Word writes a picture twice for older readers; the fallback must not add a second one.
    const QByteArray alternate = "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><a:blip "
                                 "r:embed=\"rId5\"/></w:drawing></mc:Choice><mc:Fallback><w:pict><v:imagedata "
                                 "r:id=\"rId5\"/></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
    // rId6 has a relationship, but no part is stored under its target. The document must still
    // open, and the reference must leave no run behind.
    const QByteArray missing = "<w:r><w:drawing><a:blip r:embed=\"rId6\"/></w:drawing></w:r>";
    // Targets are relative to the folder of document.xml, so "media/image1.png" means the part
    // "word/media/image1.png", the name later given to Picture(). The external hyperlink is there
    // to show that a target which is not a part of the package does no harm.
    const TParts extra = {
        {"word/_rels/document.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
         "relationships\"><Relationship Id=\"rId5\" Type=\"image\" Target=\"media/image1.png\"/>"
         "<Relationship Id=\"rId6\" Type=\"image\" Target=\"media/missing.png\"/>"
         "<Relationship Id=\"rId9\" Type=\"hyperlink\" Target=\"http://example.org\" TargetMode=\"External\"/>"
         "</Relationships>"},
        {"word/media/image1.png", Png()},
    };
    const TDocxDocument doc(
        WriteDocx(dir, "picture.docx", Part(1, "Stem", P(R("See ") + drawing) + P(alternate + missing)), extra));
    const std::vector<TWordPart> parts = SplitIntoParts(doc.Paragraphs());
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_EQ(parts[0].Paragraphs.size(), 2u);
    EXPECT_TRUE(parts[0].Paragraphs[0]->HasPicture());
    // The Choice and Fallback pair gives one run and the missing image none.
    EXPECT_EQ(parts[0].Paragraphs[1]->Runs.size(), 1u);
    EXPECT_EQ(doc.Picture("word/media/image1.png").size(), QSize(4, 3));

    TRichDocument rich;
    rich.LoadRtf(doc.RichText(parts[0].Paragraphs));
    int pictures = 0;
    // An image is a fragment whose character format carries a name, and the pixels are a document
    // resource stored under that name. Checking size and colour shows that the data arrived, not
    // just a placeholder.
    for (QTextBlock b = rich.Document().begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                ++pictures;
                const QImage image =
                    rich.Document()
                        .resource(QTextDocument::ImageResource, QUrl(it.fragment().charFormat().toImageFormat().name()))
                        .value<QImage>();
                EXPECT_EQ(image.size(), QSize(4, 3));
                EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::red));
            }
    EXPECT_EQ(pictures, 2);
}

// Each file fails at a different stage, and each message must name both the file's path and the
// reason, so that a user importing several files can tell them apart.
TEST(DocxReader, DamagedDocumentsGiveAMessageNamingTheFile)
{
    QTemporaryDir dir;
    struct TCase {
        const char *name;
        TParts parts;
        QByteArray raw;
        const char *why;
    };
    // The common beginning is copied for each case. Missing is left as it is and so has no main
    // document part.
    const TParts start = PackageStart("word/document.xml", "application/xml");
    TParts missing = start;
    TParts escaping = start;
    escaping.push_back({"word/document.xml", "<w:document " + kNamespaces + "><w:body/></w:document>"});
    escaping.push_back({"../../evil.xml", "<x/>"});
    // Entity b repeats a ten times and a is ten letters long, so "&b;" would grow to 100
    // characters. The expected message is about the document type declaration itself, so the size
    // of the expansion does not matter.
    TParts bomb = start;
    bomb.push_back(
        {"word/document.xml", "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                              "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><w:document><w:body>" +
                                  P(R("&b;")) + "</w:body></w:document>"});
    // The paragraph is never closed, so the XML is not well formed, and the message has to name
    // the part inside the package.
    TParts broken = start;
    broken.push_back({"word/document.xml", "<w:document " + kNamespaces + "><w:body><w:p></w:body></w:document>"});
    // Well-formed XML under the right part name but with a foreign root element gets the same
    // message as a package without the part.
    TParts workbook = start;
    workbook.push_back({"word/document.xml", "<workbook><sheets/></workbook>"});
    const std::vector<TCase> cases = {
        {"text.docx", {}, "plain text, no zip", "cannot be read"}, {"missing.docx", missing, {}, "not a Word document"},
        {"escaping.docx", escaping, {}, "cannot be read"},         {"bomb.docx", bomb, {}, "declares a document type"},
        {"broken.docx", broken, {}, "word/document.xml"},          {"other.docx", workbook, {}, "not a Word document"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(c.name);
        // An empty part list selects the raw bytes, which is how text.docx becomes a file that is
        // no zip at all.
        ASSERT_TRUE(c.parts.empty() ? testsupport::WriteFileBytes(file, c.raw) : WriteZip(file, c.parts));
        // Braces are needed: TDocxDocument(file); would declare a new variable called file instead
        // of constructing a document from the path. Construction alone must raise the error, as
        // nothing else is called.
        const QString message = ImportErrorOf([&] { TDocxDocument{file}; });
        EXPECT_TRUE(message.contains(file)) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.why))) << message.toStdString();
    }
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).absoluteFilePath("../evil.xml")));
}

// A target that leaves the package makes the whole document fail, unlike a target inside the
// package that merely does not exist, which only loses its picture.
TEST(DocxReader, ARelationshipTargetOutsideThePackageRefusesTheDocument)
{
    QTemporaryDir dir;
    // A picture where a target that climbs out of the package would find it.
    QTemporaryFile outside(QDir::tempPath() + "/outside-XXXXXX.png");
    // The file gets its final name when it is opened, so fileName() is read only after this.
    ASSERT_TRUE(outside.open());
    outside.write(Png());
    // Closing writes the picture out; the file itself stays on disk until the object is destroyed
    // at the end of the test.
    outside.close();
    const QString name = QFileInfo(outside.fileName()).fileName();
    const QByteArray drawing = "<w:r><w:drawing><a:blip r:embed=\"rId5\"/></w:drawing></w:r>";
    // Four spellings of a way out: climbing from the package root, climbing to the file system's
    // root and down the full path, climbing from the word folder, and the same with
    // percent-encoded dots. The last starts in word/media and so needs three steps up. It is
    // caught only if "%2e" is decoded before the path is judged. mid(1) drops the leading slash,
    // as the prefix already ends in one.
    for (const QString &target : {"/../" + name, "/../../../../../../" + outside.fileName().mid(1), "../../" + name,
                                  "media/%2e%2e/%2e%2e/%2e%2e/" + name}) {
        SCOPED_TRACE(target.toStdString());
        const TParts rels = {{"word/_rels/document.xml.rels",
                              "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
                              "package/2006/relationships\"><Relationship Id=\"rId5\" Type=\"image\" Target=\"" +
                                  target.toUtf8() + "\"/></Relationships>"}};
        const QString file = WriteDocx(dir, "escaping.docx", Part(1, "Stem", P(drawing)), rels);
        const QString message = ImportErrorOf([&] { TDocxDocument{file}; });
        EXPECT_TRUE(message.contains(file)) << message.toStdString();
        EXPECT_TRUE(message.contains("lies outside the package")) << message.toStdString();
    }
}

// The picture bytes must reach the RTF as they are in the package; decoding and saving a JPEG
// again would lose quality.
TEST(DocxReader, APngOrJpegPictureKeepsItsOwnEncoding)
{
    QTemporaryDir dir;
    // The 5 by 4 size differs from that of Png(), so the list of sizes at the end also shows which
    // picture came first.
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    const QByteArray drawing = "<w:r><w:drawing><a:blip r:embed=\"rId5\"/></w:drawing></w:r>"
                               "<w:r><w:drawing><a:blip r:embed=\"rId6\"/></w:drawing></w:r>";
    const TParts extra = {
        {"word/_rels/document.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
         "relationships\"><Relationship Id=\"rId5\" Type=\"image\" Target=\"media/image1.jpeg\"/>"
         "<Relationship Id=\"rId6\" Type=\"image\" Target=\"media/image2.png\"/></Relationships>"},
        {"word/media/image1.jpeg", jpeg},
        {"word/media/image2.png", Png()},
    };
    const TDocxDocument doc(WriteDocx(dir, "kept.docx", Part(1, "Stem", P(drawing)), extra));
    const std::vector<TWordPart> parts = SplitIntoParts(doc.Paragraphs());
    ASSERT_EQ(parts.size(), 1u);
    const QByteArray rtf = doc.RichText(parts[0].Paragraphs);
    // The RTF gives the picture's width and height in pixels after the keyword for its encoding.
    EXPECT_TRUE(rtf.contains("\\jpegblip\\picw5\\pich4")) << rtf.left(400).toStdString();
    // RTF carries pictures as hex digits, two to a byte, so 128 digits compare the first 64 bytes
    // of the file. The digits must be lower case and unbroken over that length, as toHex() writes
    // them.
    EXPECT_TRUE(rtf.contains(jpeg.toHex().left(128))) << "the file's own bytes";
    // Png() is called afresh, which works because the same image encodes to the same bytes.
    EXPECT_TRUE(rtf.contains(Png().toHex().left(128)));
    TRichDocument rich;
    rich.LoadRtf(rtf);
    QList<QSize> sizes;
    for (QTextBlock b = rich.Document().begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                sizes << rich.Document()
                             .resource(QTextDocument::ImageResource,
                                       QUrl(it.fragment().charFormat().toImageFormat().name()))
                             .value<QImage>()
                             .size();
    EXPECT_EQ(sizes, QList<QSize>({QSize(5, 4), QSize(4, 3)}));
}

TEST(DocxReader, ReadsTheBookmarksOfADocumentLibreOfficeConverted)
{
    // The expected parts equal those of the split bookmarks case in the table of layouts above,
    // here read from a real converted file.
    const TDocxDocument doc(testsupport::FixturePath("exchange/libreoffice-bookmarks.docx"));
    EXPECT_EQ(Names(SplitIntoParts(doc.Paragraphs())),
              QStringList({"SCA=x", "Stem=Which organ?|Second", "ItemA=Kidney"}));
}

// The labels are those LibreOffice itself shows for the same documents (soffice --convert-to txt).
TEST(DocxReader, ListsComeInWithTheNumbersAndBulletsWordShows)
{
    // The rich text shows them; the plain text, which header fields such as keywords are read from, leaves them
    // out as Word's own text of the paragraphs does.
    const auto stem = [](const QString &fixture) {
        const TDocxDocument doc(testsupport::FixturePath(QStringLiteral("exchange/word/") + fixture));
        for (const TWordPart &part : SplitIntoParts(doc.Paragraphs()))
            if (part.Name == QLatin1String("Stem")) {
                TRichDocument rich;
                rich.LoadRtf(doc.RichText(part.Paragraphs));
                // A numbered label ends in a full stop and a tab, so finding that pair in the
                // plain text would mean that labels had leaked into it.
                EXPECT_FALSE(TDocxDocument::PlainText(part.Paragraphs).contains(QStringLiteral(".\t")));
                return rich.Document().toPlainText().split(QLatin1Char('\n'));
            }
        // Without a Stem part the list is empty, and the comparison fails with a readable
        // difference.
        return QStringList();
    };
    // Only the first nine lines are compared. The roman items carry on the outer count, so "III."
    // follows "2.", and the inner a and b do not advance it.
    EXPECT_EQ(stem("lists-libreoffice.docx").mid(0, 9),
              QStringList({"Which of these, H2O or x2, is “wet”?", "1.\tfirst numbered", "a.\tinner a", "b.\tinner b",
                           "2.\tsecond numbered", "III.\tthird in roman", "IV.\tfourth in roman", "•\ta bullet",
                           "•\tanother bullet"}));
    // The nested item counts for itself, so it is "1." as well, and the outer list goes on with
    // "2.".
    EXPECT_EQ(stem("lists-python-docx.docx"),
              QStringList({"Put these in order:", "1.\tfirst", "1.\tunder first", "2.\tsecond", "•\ta point"}));
}

// LibreOffice writes a superscript or subscript it read from HTML as text raised or lowered by a height of its own.
TEST(DocxReader, RaisedAndLoweredTextIsSuperscriptAndSubscript)
{
    // Looks at the runs as the reader made them, without the RTF in between. The two hits are the
    // digits of H2O and x2, in document order.
    const TDocxDocument doc(testsupport::FixturePath(QStringLiteral("exchange/word/lists-libreoffice.docx")));
    QStringList shifted;
    for (const TDocxParagraph &p : doc.Paragraphs())
        for (const TDocxRun &run : p.Runs)
            if (run.Format.verticalAlignment() != QTextCharFormat::AlignNormal)
                shifted << run.Text + (run.Format.verticalAlignment() == QTextCharFormat::AlignSuperScript
                                           ? QStringLiteral("^")
                                           : QStringLiteral("_"));
    EXPECT_EQ(shifted, QStringList({"2_", "2^"}));
}

// LibreOffice's own text export of the fixture gives the same characters: the symbol fonts' above U+F000.
TEST(DocxReader, SymbolsInsertedByWordComeInInTheirFonts)
{
    const TDocxDocument doc(testsupport::FixturePath(QStringLiteral("exchange/word/symbols-python-docx.docx")));
    const std::vector<TWordPart> parts = SplitIntoParts(doc.Paragraphs());
    // The Stem part is reached by index below, so the count and the name are settled first.
    ASSERT_EQ(parts.size(), 3u);
    ASSERT_EQ(parts[1].Name, QStringLiteral("Stem"));
    TRichDocument rich;
    rich.LoadRtf(doc.RichText(parts[1].Paragraphs));
    // Keeps fragments of a single character from U+2000 up, which leaves out the Latin letters,
    // digits and blanks around the symbols. Each is noted as its hexadecimal code and first font
    // family, such as "f0b3 Symbol".
    QStringList runs;
    for (QTextBlock b = rich.Document().begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QString text = it.fragment().text();
            const QStringList families = it.fragment().charFormat().fontFamilies().toStringList();
            if (text.size() == 1 && text[0].unicode() >= 0x2000)
                runs << QStringLiteral("%1 %2").arg(text[0].unicode(), 0, 16).arg(families.value(0));
        }
    // The plain text keeps the private-use code points unchanged, though without their font they
    // do not say which symbol is meant.
    EXPECT_EQ(TDocxDocument::PlainText(parts[1].Paragraphs), QStringLiteral("x \uF0B3 5 \uF0E0 y \u2264 z"));
    EXPECT_EQ(runs.mid(0, 2), QStringList({"f0b3 Symbol", "f0e0 Wingdings"}));
}

TEST(DocxReader, TrackedChangesReadAsAcceptedAndRightToLeftAndGuidedTextIsKept)
{
    // The escapes spell a Hebrew word in its stored, logical order, followed by two CJK
    // characters. Text reversed for display would fail the comparison.
    const TDocxDocument doc(testsupport::FixturePath(QStringLiteral("exchange/word/tracked-python-docx.docx")));
    EXPECT_EQ(Names(SplitIntoParts(doc.Paragraphs())),
              QStringList({"SCA=", "Stem=Which new moved word? \u05e9\u05dc\u05d5\u05dd\u5fc3\u81d3", "ItemA=Liver"}));
}

// Each run of the question text marked *bold* or /italic/, as the document's styles give them.
TEST(DocxReader, BoldAndItalicComeFromTheParagraphAndCharacterStyles)
{
    const auto stem = [](const QString &fixture) {
        const TDocxDocument doc(testsupport::FixturePath(QStringLiteral("exchange/word/") + fixture));
        QStringList lines;
        for (const TWordPart &part : SplitIntoParts(doc.Paragraphs()))
            for (const TDocxParagraph *p : part.Paragraphs)
                if (part.Name == QLatin1String("Stem")) {
                    QString line;
                    // Bold is tested first, so a run that is both bold and italic would be marked
                    // with asterisks only.
                    for (const TDocxRun &run : p->Runs)
                        line += run.Format.fontWeight() == QFont::Bold ? '*' + run.Text + '*'
                                : run.Format.fontItalic()              ? '/' + run.Text + '/'
                                                                       : run.Text;
                    lines << line;
                }
        return lines;
    };
    // The second line is marked as a whole, which shows a paragraph's style reaching its runs,
    // while in the first line only single words are marked.
    EXPECT_EQ(stem("styles-libreoffice.docx"), QStringList({"Plain *strong* and /emphasis/ end", "*A heading*"}));
    EXPECT_EQ(stem("styles-python-docx.docx"), QStringList({"Plain *strong* and /emphasis/ end", "/A quotation/"}));
}

// An equation of Word's equation editor, as the line of text one would type for it, exponents raised (^...^) and
// indices lowered (_..._).
TEST(DocxReader, AnEquationComesInAsItsLineOfText)
{
    const TDocxDocument doc(testsupport::FixturePath(QStringLiteral("exchange/word/equation-python-docx.docx")));
    const std::vector<TWordPart> parts = SplitIntoParts(doc.Paragraphs());
    ASSERT_EQ(parts.size(), 3u);
    TRichDocument rich;
    rich.LoadRtf(doc.RichText(parts[1].Paragraphs));
    QStringList lines;
    // Works on the document loaded back from the RTF, so a raised or lowered piece has to survive
    // writing and reading to get its mark. Text at normal height gets an empty mark and is added
    // unchanged.
    for (QTextBlock b = rich.Document().begin(); b.isValid(); b = b.next()) {
        QString line;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const auto shift = it.fragment().charFormat().verticalAlignment();
            const QString mark = shift == QTextCharFormat::AlignSuperScript ? QStringLiteral("^")
                                 : shift == QTextCharFormat::AlignSubScript ? QStringLiteral("_")
                                                                            : QString();
            line += mark + it.fragment().text() + mark;
        }
        lines << line;
    }
    // A fraction becomes numerator and denominator in brackets with a slash between, and a root
    // puts its content in brackets after the sign. The limits of the sum appear as an index and an
    // exponent: "i=1" lowered, then "n" raised.
    EXPECT_EQ(lines, QStringList({"Solve x=(−b±√(b^2^−4ac))/(2a) for x.", "∑_i=1_^n^a_i_(1|2)"}));
}
