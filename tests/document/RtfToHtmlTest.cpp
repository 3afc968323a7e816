// RTF to HTML: the body element with paragraph and character formats, tabs, tables and line breaks, pictures
// written as files in each picture type, the ".html" file beside an RTF file, and the QTI body text.
#include "document/RtfToHtml.h"
#include "data/Defaults.h"
#include "document/HTMLImage.h"
#include "model/BaseQuestion.h"
#include "model/Question.h"
#include "richtext/QTITools.h"
#include "shell/ScriptedDialogService.h"
#include "util/OvPaths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Wraps a body in a full RTF document. The header sets up what the tests refer to: font 0 is
// Arial, font 1 is Times New Roman and colour 1 is red, while the empty entry before the first
// semicolon is the automatic colour 0. Font sizes are in half-points, so \fs20 makes unformatted
// text 10pt Arial.
QByteArray Rtf(const QByteArray &body)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 Times "
           "New Roman;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 " +
           body + "\r\n}\r\n";
}

// The top row differs from the rest, so a picture that comes back upside down or with its colours
// changed fails the pixel checks at (5, 0) and (5, 5).
QImage TestPicture()
{
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    for (int x = 0; x < 12; ++x)
        image.setPixelColor(x, 0, Qt::red);
    return image;
}

// The buffer writes straight into the byte array, which is therefore complete once save returns.
QByteArray Encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The kind is passed without its backslash and may carry its parameter, as in "dibitmap0". The
// data goes in as hex digits, the plain-text form of RTF picture data. The goal sizes are twips of
// 1/1440 inch: at 96 pixels per inch a pixel is 15 twips, so 12 pixels give 180 and 8 give 120.
QByteArray PictGroup(const char *kind, const QByteArray &data)
{
    return QByteArray("{\\pict{\\*\\picprop}\\") + kind + "\\picw12\\pich8\\picwgoal180\\pichgoal120\r\n" +
           data.toHex() + "}";
}

// A DIB: the BMP file less its 14-byte file header.
QByteArray Dib(const QImage &image)
{
    return Encoded(image, "BMP").mid(14);
}

// Returns the sources in page order and exactly as they stand in the attribute, so a name escaped
// for the page is still escaped here.
QStringList ImgSources(const QString &html)
{
    QStringList sources;
    // Matches only when src is the first attribute of the element, directly after "<img ".
    QRegularExpression re(QStringLiteral("<img src=\"([^\"]*)\""));
    for (auto it = re.globalMatch(html); it.hasNext();)
        sources << it.next().captured(1);
    return sources;
}

} // namespace

TEST(RtfToHtmlTest, EmptyRtfGivesNothing)
{
    EXPECT_TRUE(RTFToHTML(QByteArray(), nullptr).isEmpty());
    EXPECT_TRUE(RTFConverterAvailable());
}

TEST(RtfToHtmlTest, BodyWithParagraphAndCharacterFormats)
{
    // Lengths in the RTF are twips, 20 to the point: \li720 must become 36pt and \fi-360 must
    // become -18pt. \fs28 is 14pt. After a control word such as \b0 the first space only ends the
    // word, and the second is text that belongs to the unformatted run.
    const QString html = RTFToHTML(Rtf("\\qc Centre\\par\r\n\\pard\\li720\\fi-360 Hang\\par\r\n"
                                       "\\pard\\qr\\b Bold\\b0  \\i italic\\i0  \\ul under\\ulnone  "
                                       "\\cf1 red\\cf0  \\f1\\fs28 times\\f0\\fs20\\par\r\n"
                                       "\\pard one\\line two\\par\r\n\\pard a < b & c > \"d\"  e\\par\r\n"),
                                   nullptr);
    // The result is a bare body element, not a whole page; RTFFileToHTML is what adds the document
    // type and the head.
    EXPECT_TRUE(html.startsWith(QStringLiteral("<body>")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</body>")));
    EXPECT_TRUE(html.contains(QStringLiteral("text-align:center\"><span style=\"font-family:'Arial';font-size:10pt\">"
                                             "Centre</span></p>")));
    EXPECT_TRUE(html.contains(QStringLiteral("margin:0pt 0pt 0pt 36pt;text-indent:-18pt")));
    EXPECT_TRUE(html.contains(QStringLiteral("text-align:right")));
    EXPECT_TRUE(html.contains(QStringLiteral("font-weight:bold\">Bold</span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("font-style:italic\">italic</span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("text-decoration:underline\">under</span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("color:#ff0000\">red</span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("font-family:'Times New Roman';font-size:14pt\">times</span>")));
    // \line breaks within the paragraph, so it has to give a br and not a second p element.
    EXPECT_TRUE(html.contains(QStringLiteral("one<br>two")));
    // The source has two spaces before the "e". HTML folds a run of spaces into one, so one of
    // them has to become a non-breaking space to keep the width.
    EXPECT_TRUE(html.contains(QStringLiteral("a &lt; b &amp; c &gt; &quot;d&quot; &nbsp;e")));
}

// The width in points of the tab between "Label:" and "value" on the HTML page of the RTF; -1 when there is none.
double TabWidthAfterLabel(const QByteArray &rtf)
{
    const QString html = RTFToHTML(rtf, nullptr);
    // The span must stand directly between the label and the value, so a page that adds a space or
    // another element there does not match.
    QRegularExpression re(QStringLiteral("Label:<span style=\"display:inline-block;width:([\\d.]+)pt\"></span>value"));
    const QRegularExpressionMatch m = re.match(html);
    // This has to be EXPECT and not ASSERT, because the ASSERT macros return without a value and
    // the function returns a double. On a miss the -1 also fails the lower bound in the calling
    // test.
    EXPECT_TRUE(m.hasMatch()) << html.toStdString();
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

TEST(RtfToHtmlTest, TabsTakeTheirLaidOutWidth)
{
    // The stop is at two inches (144 pt): the tab fills what the label leaves of it.
    const double width = TabWidthAfterLabel(Rtf("\\tx2880 Label:\\tab value\\par\r\n"));
    // The label's width depends on the fonts of the machine, so the test sets bounds instead of an
    // exact value. The short 10pt label must take some of the 144 pt, but less than 64.
    EXPECT_GT(width, 80);
    EXPECT_LT(width, 144);
}

// Stops count from the margin, as in the RTF and every other output: in a paragraph indented by an inch, a stop at
// two inches leaves one inch for the label and its tab, not two.
TEST(RtfToHtmlTest, TabStopsCountFromTheMarginInAnIndentedParagraph)
{
    const double width = TabWidthAfterLabel(Rtf("\\li1440\\tx2880 Label:\\tab value\\par\r\n"));
    EXPECT_GT(width, 10);
    // The indent of 1440 twips is 72 pt and the stop is at 144 pt, so label and tab share 72 pt.
    // If the stop counted from the indent, the tab would be about as wide as in the previous test,
    // above 80, and would fail here.
    EXPECT_LT(width, 72) << "the label starts at one inch and the value at two";
}

TEST(RtfToHtmlTest, TablesBecomeTables)
{
    // \cellx gives the right edge of a cell, not its width. The first cell is 1440 twips or 72pt
    // wide, and the second 4320 - 1440 = 2880 twips or 144pt. Each row has its own \trowd, yet
    // adjacent rows must join into one table.
    const QString html =
        RTFToHTML(Rtf("before\\par\r\n\\trowd\\cellx1440\\cellx4320\\pard\\intbl A1\\cell B1\\cell\\row\r\n"
                      "\\trowd\\cellx1440\\cellx4320\\pard\\intbl A2\\cell B2\\cell\\row\r\n\\pard after\\par\r\n"),
                  nullptr);
    EXPECT_EQ(html.count(QStringLiteral("<table")), 1);
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), 2);
    EXPECT_EQ(html.count(QStringLiteral("<td")), 4);
    EXPECT_TRUE(html.contains(QStringLiteral("width:72pt")));
    EXPECT_TRUE(html.contains(QStringLiteral("width:144pt")));
    const qsizetype a1 = html.indexOf(QStringLiteral("A1")), b2 = html.indexOf(QStringLiteral("B2"));
    // The positions show that the table stays in its place between the two paragraphs and that its
    // cells keep their order.
    EXPECT_LT(html.indexOf(QStringLiteral("before")), a1);
    EXPECT_LT(a1, b2);
    EXPECT_LT(b2, html.indexOf(QStringLiteral("after")));
}

TEST(RtfToHtmlTest, PicturesAreWrittenAsFilesInTheirOwnForm)
{
    QTemporaryDir dir;
    const QByteArray png = Encoded(TestPicture(), "PNG");
    const QByteArray jpeg = Encoded(TestPicture(), "JPG");
    const QByteArray rtf = Rtf("one " + PictGroup("pngblip", png) + " two " + PictGroup("jpegblip", jpeg) + " three " +
                               PictGroup("dibitmap0", Dib(TestPicture())) + "\\par\r\n");
    // With hifDefault each picture keeps its stored type, and the extension follows from that
    // type. The prefix is completed by a number that starts at 1, while the index into the list
    // starts at 0.
    THTMLImageList images(dir.path(), hifDefault, QStringLiteral("BANK12Q1I"));
    const QString html = RTFToHTML(rtf, &images);
    // Stops the test when the count is wrong, since the lines below index all three entries.
    ASSERT_EQ(images.Count(), 3);
    EXPECT_EQ(images[0], QStringLiteral("BANK12Q1I1.png"));
    EXPECT_EQ(images[1], QStringLiteral("BANK12Q1I2.jpg"));
    EXPECT_EQ(images[2], QStringLiteral("BANK12Q1I3.bmp"));
    QFile first(images.FilePath(0));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), png); // as stored
    QFile second(images.FilePath(1));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    // Equal bytes show that the JPEG was not decoded and saved again, which would lose quality.
    EXPECT_EQ(second.readAll(), jpeg);
    // The RTF holds the DIB without its file header. That the file loads as an image shows that a
    // header was put in front again.
    EXPECT_EQ(QImage(images.FilePath(2)).size(), QSize(12, 8));
    EXPECT_EQ(images.Items(0)->Mime(), QStringLiteral("image/png"));
    EXPECT_EQ(images.Items(1)->Mime(), QStringLiteral("image/jpeg"));
    EXPECT_EQ(images.Items(2)->Mime(), QStringLiteral("image/bmp"));
    // The shown size: 180 x 120 twips are 12 x 8 pixels.
    EXPECT_EQ(images.Items(0)->Width(), QStringLiteral("12"));
    EXPECT_EQ(images.Items(0)->Height(), QStringLiteral("8"));
    // The page holds the names escaped for a URL, so they have to be unescaped before they can be
    // looked up on disk.
    for (const QString &src : ImgSources(html))
        EXPECT_TRUE(QFile::exists(dir.filePath(THTMLImageList::UnescapeImageName(src)))) << src.toStdString();
}

TEST(RtfToHtmlTest, PictureTypesOfTheList)
{
    // One PNG source serves all the cases, so for JPG and GIF the picture has to be converted, not
    // just renamed.
    const QByteArray rtf = Rtf(PictGroup("pngblip", Encoded(TestPicture(), "PNG")) + "\\par\r\n");
    const struct {
        int Format;
        const char *Ext;
        // The first bytes of a file of that type. They are checked besides the extension and the
        // MIME type, because those two could be right on a file whose content was never converted.
        const char *Magic;
        const char *Mime;
    } cases[] = {{hifJPG, ".jpg", "\xFF\xD8", "image/jpeg"},
                 {hifPNG, ".png", "\x89PNG", "image/png"},
                 {hifGIF, ".gif", "GIF89a", "image/gif"}};
    for (const auto &c : cases) {
        // A new folder and list for each turn, so that the numbering starts again and the name is
        // "pic1" each time.
        QTemporaryDir dir;
        THTMLImageList images(dir.path(), c.Format, QStringLiteral("pic"));
        RTFToHTML(rtf, &images);
        ASSERT_EQ(images.Count(), 1);
        EXPECT_EQ(images[0], QStringLiteral("pic1") + QLatin1String(c.Ext));
        EXPECT_EQ(images.Items(0)->Mime(), QLatin1String(c.Mime));
        QFile file(images.FilePath(0));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith(c.Magic)) << c.Ext;
        const QImage read = QImage::fromData(bytes);
        ASSERT_FALSE(read.isNull()) << c.Ext;
        EXPECT_EQ(read.size(), QSize(12, 8));
        if (c.Format != hifJPG) { // lossless: the colours come back
            EXPECT_EQ(read.pixelColor(5, 5), QColor(10, 200, 30)) << c.Ext;
            EXPECT_EQ(read.pixelColor(5, 0), QColor(Qt::red)) << c.Ext;
        }
    }
}

TEST(RtfToHtmlTest, GifOfManyColoursAndTransparency)
{
    // Columns 4 to 63 hold 60 x 64 = 3840 different opaque colours, far more than the 256 of a GIF
    // palette, so the encoder must reduce them. The four columns on the left are fully
    // transparent.
    QImage image(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixelColor(x, y, x < 4 ? QColor(0, 0, 0, 0) : QColor(x * 4, y * 4, (x + y) * 2));
    const QByteArray gif = rtfhtml::EncodeGif(image);
    ASSERT_TRUE(gif.startsWith("GIF89a"));
    const QImage read = QImage::fromData(gif, "GIF");
    ASSERT_EQ(read.size(), QSize(64, 64));
    // A GIF pixel is either transparent or opaque, so the alpha has to come back as exactly 0.
    EXPECT_EQ(read.pixelColor(1, 1).alpha(), 0);
    const QColor c = read.pixelColor(40, 20);
    // The pixel at (40, 20) was set to red 40 x 4 = 160 and green 20 x 4 = 80. The tolerance of 30
    // leaves room for the reduced palette.
    EXPECT_NEAR(c.red(), 160, 30);
    EXPECT_NEAR(c.green(), 80, 30);
}

TEST(RtfToHtmlTest, SamePictureTwiceIsOneFileAndTwoEntries)
{
    QTemporaryDir dir;
    const QByteArray pict = PictGroup("pngblip", Encoded(TestPicture(), "PNG"));
    THTMLImageList images(dir.path(), hifDefault, QStringLiteral("p"));
    RTFToHTML(Rtf(pict + " and " + pict + "\\par\r\n"), &images);
    // The list has an entry for each place where a picture appears, so the count is not the number
    // of files. Both entries carry the same name.
    ASSERT_EQ(images.Count(), 2);
    EXPECT_EQ(images[0], images[1]);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(RtfToHtmlTest, WithoutAListPicturesAreEmbedded)
{
    const QString html = RTFToHTML(Rtf(PictGroup("pngblip", Encoded(TestPicture(), "PNG")) + "\\par\r\n"), nullptr);
    // With no list there is no folder to write to, so the picture's bytes go into the page itself
    // as a data URI.
    EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"data:image/png;base64,")));
}

TEST(RtfToHtmlTest, FileToHtmlWritesAPageBesideTheRtf)
{
    QTemporaryDir dir;
    // Not const, because RTFFileToHTML takes the name of the RTF file and on success replaces it
    // with the name of the page.
    QString name = dir.filePath(QStringLiteral("report.rtf"));
    QFile rtf(name);
    ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
    // \'e9 is a byte in code page 1252 and stands for an accented e. The page is UTF-8, so the
    // letter has to be recoded on the way.
    rtf.write(Rtf(QByteArray("caf\\'e9 ") + PictGroup("pngblip", Encoded(TestPicture(), "PNG")) + "\\par\r\n"));
    // Closing flushes the file, so that the converter reads all of it from disk.
    rtf.close();
    THTMLImageList images(dir.path(), hifDefault, QStringLiteral("img"));
    ASSERT_TRUE(RTFFileToHTML(name, &images));
    EXPECT_EQ(name, dir.filePath(QStringLiteral("report.html")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("report.rtf"))));
    // The variable now names the HTML page, not the RTF file opened above.
    QFile html(name);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QByteArray bytes = html.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<!DOCTYPE html>"));
    // Skips the three bytes of the UTF-8 byte order mark checked above.
    const QString text = QString::fromUtf8(bytes.mid(3));
    EXPECT_TRUE(text.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("<body>")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("café")));
    for (const QString &src : ImgSources(text))
        EXPECT_TRUE(QFile::exists(dir.filePath(src)));

    // On failure the function returns false and leaves the name as it was, so a caller can still
    // use it for its message.
    QString missing = dir.filePath(QStringLiteral("none.rtf"));
    EXPECT_FALSE(RTFFileToHTML(missing, nullptr));
    EXPECT_EQ(missing, dir.filePath(QStringLiteral("none.rtf")));
}

TEST(RtfToHtmlTest, QtiBodyTextOfModeTwo)
{
    InstallRtfToHtml();
    QTemporaryDir dir;
    THTMLImageList images(dir.path(), hifPNG, QStringLiteral("q"));
    TQTIStringList list;
    const QByteArray rtf = Rtf("Look " + PictGroup("pngblip", Encoded(TestPicture(), "PNG")) + "\\par\r\n");
    // The text is both returned and appended to the list. In this mode it is wrapped in a CDATA
    // section, which lets the HTML stand in XML without escaping, and the body tags are removed
    // because the text becomes part of a larger document.
    const QString text = AddQTIText(rtf, &list, 2, &images, true);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<![CDATA[")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("]]>")));
    EXPECT_FALSE(text.contains(QStringLiteral("<body>")));
    EXPECT_FALSE(text.contains(QStringLiteral("</body>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<img src=\"q1.png\"")));
    EXPECT_EQ(images.Count(), 1);

    // Without a string list the pictures are still written and collected.
    THTMLImageList more(dir.path(), hifPNG, QStringLiteral("r"));
    AddQTIText(rtf, nullptr, 0, &more, false);
    EXPECT_EQ(more.Count(), 1);
    EXPECT_TRUE(QFile::exists(more.FilePath(0)));
}

TEST(RtfToHtmlTest, QuestionPicturesThroughTheModelsWriter)
{
    InstallRtfToHtml();
    const QByteArray png = Encoded(TestPicture(), "PNG");
    const QByteArray text = Rtf("two pictures " + PictGroup("pngblip", png) + " and " +
                                PictGroup("jpegblip", Encoded(TestPicture(), "JPG")) + "\\par\r\n");
    // One language with index 0, so that Text(Defaults->Language) below is the question's first
    // text.
    Defaults->Languages = 1;
    Defaults->Language = 0;
    TQuestion question;
    question.SetStyle(qsSingleCA);
    TQuestionBankDefaults defaults;
    question.CreateQuestion(&defaults);
    question.Text(Defaults->Language)->SetText(text);

    // SaveTextImages: the names in the ExportImageStyle type (1: PNG), the files gone again.
    const int style = Defaults->ExportImageStyle;
    // Defaults is shared with the other tests, so the old style is kept and put back right after
    // the call that needs it.
    Defaults->ExportImageStyle = hifPNG;
    const QString names = question.SaveTextImages(text, QStringLiteral("BANK7Q1I"));
    Defaults->ExportImageStyle = style;
    // The second picture is a JPEG in the RTF, but takes the .png extension because the export
    // style decides the type. The names are joined by a comma without a space.
    EXPECT_EQ(names, QStringLiteral("BANK7Q1I1.png,BANK7Q1I2.png"));
    EXPECT_FALSE(QFile::exists(GetTempFolder(QStringLiteral("qti/")) + QStringLiteral("BANK7Q1I1.png")));
    EXPECT_TRUE(question.SaveTextImages(Rtf("no pictures\\par\r\n"), QStringLiteral("X")).isEmpty());

    // GetHotSpotTempImage: the first picture of the current text, kept for the caller.
    const QString hotspot = question.GetHotSpotTempImage();
    ASSERT_FALSE(hotspot.isEmpty());
    EXPECT_TRUE(hotspot.startsWith(GetTempFolder(QStringLiteral("hotspots/"))));
    QFile file(hotspot);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the first picture with its bytes unchanged, not the JPEG that follows it.
    EXPECT_EQ(file.readAll(), png);
    // Windows does not delete a file that is still open, so it is closed before it is removed.
    file.close();
    QFile::remove(hotspot);
    // Looks for leftovers of the same call: the part of the file name before the first underscore
    // serves as a pattern, so "abc_1.png" would search for "abc*". With the returned file removed,
    // nothing may match.
    EXPECT_EQ(QDir(GetTempFolder(QStringLiteral("hotspots/")))
                  .entryList({QFileInfo(hotspot).fileName().section(QLatin1Char('_'), 0, 0) + QStringLiteral("*")},
                             QDir::Files)
                  .size(),
              0);
}

TEST(RtfToHtmlTest, QtiTextSavedAsHtml)
{
    QTemporaryDir dir;
    THTMLImageList images(dir.path(), hifPNG, QStringLiteral("qti"));
    const QString file = dir.filePath(QStringLiteral("item.rtf"));
    TScriptedDialogService dialogs;
    // A null string means success; otherwise the result is the message for the user.
    EXPECT_EQ(SaveQTITextToHTML(Rtf(PictGroup("pngblip", Encoded(TestPicture(), "PNG")) + "\\par\r\n"), file, &images),
              QString());
    // The path passed in ends in ".rtf", but the page is written beside it with the extension
    // ".html".
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("item.html"))));
    EXPECT_EQ(images.Count(), 1);

    // The failure comes back for the caller to show; the converter shows nothing itself.
    EXPECT_EQ(SaveQTITextToHTML(Rtf("x\\par\r\n"), QStringLiteral("/nonexistent-folder/item.rtf"), nullptr),
              QStringLiteral("Failed to convert from RTF to HTML"));
    const QString empty = dir.filePath(QStringLiteral("empty.rtf"));
    EXPECT_EQ(SaveQTITextToHTML(QByteArray(), empty, nullptr), QStringLiteral("Failed to convert from RTF to HTML"))
        << "an empty text gives no page";
    // Covers all three calls above, the two failing ones included, because the scripted service is
    // in place before the first.
    EXPECT_TRUE(dialogs.Requests().empty());
}
