// The printing rich edit: geometry and conversions, texts flowed down PDF pages with the new-page callback,
// page ranges and NoNewPage, RTF files with paper and margins, HTML files, appending, blank lines and indents,
// find and replace.
#include "document/OvRichEdit.h"
#include "document/HTMLImage.h"
#include "document/PrinterRegistry.h"
#include "document/RichPaging.h"
#include "richtext/RtfPicture.h"
#include "richtext/RtfWriter.h"
#include "shell/ScriptedDialogService.h"
#include "tests/common/TestSupport.h"
#include "tests/document/PrintTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace
{

// Margins in hundredths of an inch. One inch comes to 96 pixels on the 96 dpi images and 1200 on
// the PDF target, the figures the tests below count with.
const TRect kInch{100, 100, 100, 100};

QString Numbered(int n)
{
    return QStringLiteral("Line %1 end of a text that is printed on its own").arg(n, 3, 10, QLatin1Char('0'));
}

// A file that cannot be opened reads as empty bytes, so a missing file shows up as a failed
// comparison in the test that asked for it.
QByteArray ReadAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Splits at the line feed and takes off the carriage return. A final line end would leave one
// empty entry, which is dropped so that last() is the last written line; empty lines inside the
// file are kept.
QList<QByteArray> FileLines(const QString &file)
{
    QList<QByteArray> lines = ReadAll(file).split('\n');
    for (QByteArray &l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Makes a one-picture RTF text. The goal sizes are in twips: at 96 pixels per inch a pixel is 1440
// / 96 = 15 twips, so a width of 60 pixels is written as 900.
QByteArray PngRtf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 60, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\viewkind4\\uc1\\pard\\f0\\fs20 {\\pict\\pngblip\\picw" +
           QByteArray::number(width) + "\\pich" + QByteArray::number(height) + "\\picwgoal" +
           QByteArray::number(width * 15) + "\\pichgoal" + QByteArray::number(height * 15) + " " + png.toHex() +
           "}\\par\r\n}";
}

// Gives -1 when there is no such line; callers assert at least 2 before they look at the two lines
// above it.
qsizetype ViewkindLine(const QList<QByteArray> &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith("\\viewkind"))
            return i;
    return -1;
}

// The registry is one shared instance, so the lister that reports no printers has to be taken out
// again after each test, or later tests would run without printers as well.
class NoPrinter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TPrinterRegistry::Instance().SetPrinterLister([] { return QStringList(); });
    }
    void TearDown() override { TPrinterRegistry::Instance().SetPrinterLister(nullptr); }
};

} // namespace

TEST(OvRichEditTest, CreatedWithThePartsDefaults)
{
    TOvRichEdit edit;
    // One less than the largest 32-bit int.
    EXPECT_EQ(edit.MaxLength(), 2147483646);
    EXPECT_FALSE(edit.WantReturns());
    EXPECT_EQ(edit.FirstPage(), 1);
    EXPECT_EQ(edit.LastPage(), 99999);
    EXPECT_EQ(edit.PageNumber(), 1);
    EXPECT_EQ(edit.Paragraph().Alignment(), taLeftJustify);
}

TEST(OvRichEditTest, ConversionsBetweenHundredthsOfAnInchAndPixels)
{
    TOvRichEdit edit;
    edit.SetPixelsPerInch(96, 96);
    const TRect pixels = edit.RectToPixels(TRect{100, 100, 200, 200});
    EXPECT_EQ(pixels, (TRect{96, 96, 192, 192}));
    EXPECT_EQ(edit.PixelsToRect(pixels), (TRect{100, 100, 200, 200}));

    // Offsets are taken off on the way in and added on the way back; the "+ 1" is on the top only.
    edit.SetPixelsPerInch(600, 300);
    edit.SetOffsets(25, 10);
    // Pixels are hundredths * resolution / 100 - offset. Across: 10 * 6 - 25 = 35 and 50 * 6 - 25
    // = 275. Down: 10 * 3 - 10 = 20 and 50 * 3 - 10 = 140.
    EXPECT_EQ(edit.RectToPixels(TRect{10, 10, 50, 50}), (TRect{35, 20, 275, 140}));
    EXPECT_EQ(edit.PointToPixels(QPoint(10, 10)), QPoint(35, 20));
    // top: ((20 + 10) * 100 + 1) / 300 = 10.003; bottom: (140 + 10) * 100 / 300 = 50.
    EXPECT_EQ(edit.PixelsToRect(TRect{35, 20, 275, 140}), (TRect{10, 10, 50, 50}));
    EXPECT_EQ(edit.PixelsToPoint(QPoint(35, 20)), QPoint(10, 10));
    // Halves go to the even neighbour: 25 * 6 = 150, 0.5 * 3 = 1.5 -> 2, 2.5 -> 2.
    edit.SetOffsets(0, 0);
    edit.SetPixelsPerInch(2, 2);
    // At 2 pixels per inch 75 gives 1.5 and becomes 2, 125 gives 2.5 and becomes 2, and 25 gives
    // 0.5 and becomes 0.
    EXPECT_EQ(edit.RectToPixels(TRect{75, 125, 25, 0}), (TRect{2, 2, 0, 0}));

    edit.SetPixelsPerInch(1200, 1200);
    // Times 12 the value no longer fits an int; the conversion throws rather than giving a wrapped
    // coordinate.
    EXPECT_THROW(edit.RectToPixels(TRect{2147483647, 0, 0, 0}), ERangeError);
}

// The report serves as the place on the page: its PageRect is the space still free, and each
// PrintRTFText call draws one text there and moves the top down. The numbers read back from the
// finished PDF show that no text was lost, repeated or put out of order.
TEST(OvRichEditTest, LongTextFlowsDownPdfPagesThroughPrintRTFText)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("flow.pdf"));
    TPdfTarget pdf(file, QPageSize(QPageSize::A4));
    TOvRichEdit report;
    // Has to come before the first print, since the resolution and the page rectangle are taken
    // from the target here.
    ASSERT_TRUE(report.SetPrinterMargins(kInch, pdf));
    EXPECT_EQ(report.LogX(), 1200);
    const QSize a4 = pdf.PageSizePixels();
    // A4 is 8.27 by 11.69 inches, about 9924 by 14028 pixels at 1200 per inch; 12 pixels of
    // tolerance are a hundredth of an inch.
    EXPECT_NEAR(a4.width(), 8.27 * 1200, 12);
    EXPECT_NEAR(a4.height(), 11.69 * 1200, 12);
    EXPECT_EQ(report.PageRect(), (TRect{1200, 1200, a4.width() - 1200, a4.height() - 1200}));
    // Copied before anything is printed, because the report's own rectangle shrinks with each text
    // and could not serve as the area of a fresh page.
    const TRect newPage = report.PageRect();
    int callbacks = 0;
    // The report asks for a page through this procedure and the target begins it. Without the
    // NewPage call the text would go on over the page already printed.
    report.SetNewPageProcedure([&] {
        ++callbacks;
        pdf.NewPage();
    });
    int began = 0;
    for (int i = 1; i <= 200; ++i) {
        TOvRichEdit text;
        QString body = Numbered(i);
        if (i % 10 == 0) // some texts of several paragraphs
            body += QStringLiteral("\r\nsecond paragraph of the same text\r\nthird paragraph");
        text.SetText(body);
        const int top = report.PageRect().Top;
        // The result tells whether a page was begun during this text. On a new page the top starts
        // over, so comparing it with the old top makes sense only when the result is false.
        const bool newPageBegun = report.PrintRTFText(pdf, false, text, newPage);
        if (newPageBegun)
            ++began;
        else
            EXPECT_GT(report.PageRect().Top, top); // the space left starts below the text
        EXPECT_EQ(report.PageRect().Bottom, newPage.Bottom);
    }
    // The document has to be ended before the PDF is read back from disk.
    pdf.End();
    // One callback for each text that returned true, so no text here needed more than one new
    // page.
    EXPECT_EQ(began, callbacks);
    ASSERT_GE(callbacks, 2);
    // The page number starts at 1 and goes up by one with each new page.
    EXPECT_EQ(report.PageNumber(), callbacks + 1);

    const printtest::TPdfInfo info = printtest::PdfInfo(file);
    printtest::KeepOutput(file);
    EXPECT_EQ(info.Pages, callbacks + 1);
    // PDF sizes are in points, 72 to the inch: 8.27 * 72 is about 595 and 11.69 * 72 about 842.
    EXPECT_NEAR(info.Width, 595, 1);
    EXPECT_NEAR(info.Height, 842, 1);
    const QStringList pages = printtest::PdfPages(file);
    ASSERT_EQ(pages.size(), info.Pages);
    QList<int> all;
    for (const QString &page : pages) {
        const QList<int> numbers = printtest::LineNumbers(page);
        // A page without any numbered line would mean that a page was begun for nothing.
        ASSERT_FALSE(numbers.isEmpty());
        all += numbers;
    }
    ASSERT_EQ(all.size(), 200); // each line once: none drawn half on one page and half on the next
    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], i + 1);
}

TEST(OvRichEditTest, TextThatFitsNeedsNoNewPage)
{
    TImageTarget canvas(paper::ByCode(ppcA4).Inches, 96);
    TOvRichEdit report;
    report.SetPrinterMargins(kInch, canvas);
    int callbacks = 0;
    report.SetNewPageProcedure([&] { ++callbacks; });
    TOvRichEdit text;
    text.SetText(QStringLiteral("short"));
    EXPECT_FALSE(report.PrintRTFText(canvas, false, text));
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(report.PageNumber(), 1);
    // The top margin is one inch, 96 pixels, so what remains is the height of the one printed
    // line. The bounds are wide because the height depends on the font in use.
    const int line = report.PageRect().Top - 96;
    EXPECT_GT(line, 10);
    EXPECT_LT(line, 25);
    canvas.End();
    ASSERT_EQ(canvas.Pages().size(), 1);
}

TEST(OvRichEditTest, TextThatDoesNotFitStartsOnTheNewPageRectangle)
{
    TImageTarget canvas(paper::ByCode(ppcA4).Inches, 96);
    TOvRichEdit report;
    report.SetPrinterMargins(kInch, canvas);
    const TRect page = report.PageRect();
    int callbacks = 0;
    report.SetNewPageProcedure([&] {
        ++callbacks;
        canvas.NewPage();
    });
    // Only a little space left on this page.
    report.SetPageRect(TRect{page.Left, page.Bottom - 30, page.Right, page.Bottom});
    TOvRichEdit text;
    text.SetText(QStringLiteral("one\r\ntwo\r\nthree\r\nfour"));
    // Set 50 pixels in and 100 down from the page's own area, so the checks below can tell text
    // placed in this rectangle from text placed at the plain margins.
    const TRect continuation{page.Left + 50, page.Top + 100, page.Right, page.Bottom};
    EXPECT_TRUE(report.PrintRTFText(canvas, false, text, continuation));
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(report.PageNumber(), 2);
    EXPECT_GT(report.PageRect().Top, continuation.Top + 40);
    // The report takes over the continuation rectangle as its area, so the next text would go on
    // below this one with the same left edge.
    EXPECT_EQ(report.PageRect().Left, continuation.Left);
    canvas.End();
    ASSERT_EQ(canvas.Pages().size(), 2);
    // Nothing was drawn in the little space on the first page; the text begins at the continuation's left.
    const QImage first = canvas.Pages()[0], second = canvas.Pages()[1];
    for (int y = page.Bottom - 30; y < page.Bottom; ++y)
        for (int x = page.Left; x < page.Left + 100; ++x)
            ASSERT_EQ(first.pixelColor(x, y), QColor(Qt::white));
    // Looks at the first 20 rows of the continuation. Dark pixels left of its edge mean that the
    // page margin was used instead; dark pixels from the edge on show that the text begins there.
    bool inkLeft = false, inkAt = false;
    for (int y = continuation.Top; y < continuation.Top + 20; ++y)
        for (int x = page.Left; x < continuation.Left + 30; ++x) {
            const bool ink = second.pixelColor(x, y).lightness() < 128;
            if (x < continuation.Left)
                inkLeft = inkLeft || ink;
            else
                inkAt = inkAt || ink;
        }
    EXPECT_FALSE(inkLeft);
    EXPECT_TRUE(inkAt);
}

TEST(OvRichEditTest, WithoutANewPageRectangleTheTextStartsAtTheStartingArea)
{
    TImageTarget canvas(paper::ByCode(ppcA4).Inches, 96);
    TOvRichEdit report;
    report.SetPrinterMargins(kInch, canvas);
    const TRect page = report.PageRect();
    int callbacks = 0;
    report.SetNewPageProcedure([&] {
        ++callbacks;
        canvas.NewPage();
    });
    // Only 40 pixels high, too little for four lines. With no rectangle passed for new pages, this
    // same area is used on the following page too.
    const TRect start{page.Left, page.Bottom - 40, page.Right, page.Bottom};
    report.SetPageRect(start);
    TOvRichEdit text;
    text.SetText(QStringLiteral("one\r\ntwo\r\nthree\r\nfour"));
    EXPECT_TRUE(report.PrintRTFText(canvas, false, text));
    // A lower bound, because the line height of the font decides how many areas of 40 pixels the
    // four lines take.
    EXPECT_GE(callbacks, 1);
    canvas.End();
    // After the new page the text went on in the same area of the page, from its top.
    ASSERT_GE(canvas.Pages().size(), 2);
    bool inked = false;
    for (int y = start.Top; y < start.Top + 16; ++y)
        for (int x = start.Left; x < start.Left + 40; ++x)
            inked = inked || canvas.Pages()[1].pixelColor(x, y).lightness() < 128;
    EXPECT_TRUE(inked);
}

TEST(OvRichEditTest, NoNewPageRendersOnlyTheFirstPage)
{
    TImageTarget canvas(paper::ByCode(ppcA4).Inches, 96);
    TOvRichEdit report;
    report.SetPrinterMargins(kInch, canvas);
    int callbacks = 0;
    report.SetNewPageProcedure([&] { ++callbacks; });
    // With this set the text is cut at the end of the area: the procedure is not called, the page
    // number stays 1 and the result is false although lines are left over.
    report.SetNoNewPage(true);
    const TRect page = report.PageRect();
    report.SetPageRect(TRect{page.Left, page.Top, page.Right, page.Top + 40});
    TOvRichEdit text;
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("line %1").arg(i);
    text.SetText(lines.join(QStringLiteral("\r\n")));
    EXPECT_FALSE(report.PrintRTFText(canvas, false, text));
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(report.PageNumber(), 1);
    canvas.End();
    const QImage image = canvas.Pages()[0];
    bool below = false;
    // Starts 5 pixels below the 40 pixel area and looks where the following lines would stand if
    // the cut failed.
    for (int y = page.Top + 45; y < page.Top + 200; ++y)
        for (int x = page.Left; x < page.Left + 60; ++x)
            below = below || image.pixelColor(x, y).lightness() < 128;
    EXPECT_FALSE(below);
}

TEST(OvRichEditTest, PagesOutsideTheRangeAreMeasuredButNotRendered)
{
    TImageTarget canvas(paper::ByCode(ppcA4).Inches, 96);
    TOvRichEdit report;
    report.SetPrinterMargins(kInch, canvas);
    report.SetFirstPage(2);
    report.SetLastPage(2);
    std::vector<int> calledOn;
    report.SetNewPageProcedure([&] {
        // Notes the page number at the time of each call, so a wrong call would show which page
        // asked for it.
        calledOn.push_back(report.PageNumber());
        canvas.NewPage();
    });
    const TRect page = report.PageRect();
    // 100 pixels hold only a few of the twenty lines, so the text needs at least three pages and
    // runs past the range on both sides.
    report.SetPageRect(TRect{page.Left, page.Top, page.Right, page.Top + 100});
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("line %1").arg(i);
    report.SetText(lines.join(QStringLiteral("\r\n")));
    // Prints the report's own text, where the tests above pass a second edit to PrintRTFText.
    report.Print(canvas);
    // Pages 1 and 2 call the procedure only from page 2 up to, not including, the last page 2: never.
    EXPECT_TRUE(calledOn.empty());
    // The count goes on past LastPage, because later pages are still measured.
    EXPECT_GE(report.PageNumber(), 3);
    canvas.End();
    ASSERT_EQ(canvas.Pages().size(), 1);
    // Page 1 was not rendered, page 2 was, onto the same image (no new page was asked for).
    bool inked = false;
    for (int y = page.Top; y < page.Top + 100; ++y)
        for (int x = page.Left; x < page.Left + 60; ++x)
            inked = inked || canvas.Pages()[0].pixelColor(x, y).lightness() < 128;
    EXPECT_TRUE(inked);
}

TEST(OvRichEditTest, GetTextHeightTellsWhetherMorePagesAreNeeded)
{
    TImageTarget canvas(paper::ByCode(ppcA4).Inches, 96);
    TOvRichEdit edit;
    edit.SetPrinterMargins(kInch, canvas);
    const TRect page = edit.PageRect();
    edit.SetText(QStringLiteral("one\r\ntwo"));
    // Measuring writes its result into PageRect: the bottom moves up to the end of the text. The
    // rectangle therefore has to be set again before a second measurement, as is done below.
    edit.GetTextHeight(canvas);
    EXPECT_FALSE(edit.NewPageRequired());
    EXPECT_GT(edit.PageRect().Bottom, page.Top + 20);
    EXPECT_LT(edit.PageRect().Bottom, page.Top + 50);
    // Two lines do not fit into 20 pixels, so the same text now asks for a further page.
    edit.SetPageRect(TRect{page.Left, page.Top, page.Right, page.Top + 20});
    edit.GetTextHeight(canvas);
    EXPECT_TRUE(edit.NewPageRequired());
}

TEST(OvRichEditTest, CheckOnlyMeasuresAndMovesWithoutDrawing)
{
    TImageTarget canvas(paper::ByCode(ppcA4).Inches, 96);
    TOvRichEdit report;
    report.SetPrinterMargins(kInch, canvas);
    const TRect page = report.PageRect();
    TOvRichEdit text;
    text.SetText(QStringLiteral("measured only"));
    // The second argument asks for measuring only. The top still moves down as in a real print, so
    // a caller can lay out several texts in a row before drawing any.
    EXPECT_FALSE(report.PrintRTFText(canvas, true, text));
    EXPECT_FALSE(report.NewPageRequired());
    EXPECT_GT(report.PageRect().Top, page.Top);
    canvas.End();
    for (int y = page.Top; y < page.Top + 30; ++y)
        for (int x = page.Left; x < page.Left + 100; ++x)
            ASSERT_EQ(canvas.Pages()[0].pixelColor(x, y), QColor(Qt::white));

    report.SetPageRect(TRect{page.Left, page.Top, page.Right, page.Top + 5});
    text.SetText(QStringLiteral("too\r\nmuch\r\nfor\r\nfive pixels"));
    // In a measuring run the need for a page is read from NewPageRequired(); this edit has no
    // new-page procedure that could begin one.
    report.PrintRTFText(canvas, true, text);
    EXPECT_TRUE(report.NewPageRequired());
}

TEST(OvRichEditTest, PictureTallerThanTheAreaStillAdvances)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tall.pdf"));
    TPdfTarget pdf(file, QPageSize(QPageSize::A4));
    TOvRichEdit report;
    report.SetPrinterMargins(kInch, pdf);
    const TRect newPage = report.PageRect();
    // A text that fits no page must not make the printing ask for pages without end, so the exact
    // page count is checked below.
    report.SetNewPageProcedure([&] { pdf.NewPage(); });
    TOvRichEdit before, picture, after;
    before.SetText(QStringLiteral("before the picture"));
    picture.LoadFromStream(PngRtf(60, 1400)); // 14.6 inches at 96 per inch: taller than the page
    after.SetText(QStringLiteral("after the picture"));
    report.PrintRTFText(pdf, false, before, newPage);
    // The picture goes on a fresh page and fills it, so the page after it is begun as well.
    EXPECT_TRUE(report.PrintRTFText(pdf, false, picture, newPage));
    // Page 1 holds the text before, page 2 the picture, and page 3 has been begun but is still
    // empty.
    EXPECT_EQ(report.PageNumber(), 3);
    // The fresh page is there already, so this text fits and begins no further one.
    EXPECT_FALSE(report.PrintRTFText(pdf, false, after, newPage));
    pdf.End();
    const QStringList pages = printtest::PdfPages(file);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("before the picture")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("after the picture")));
    EXPECT_EQ(printtest::PdfInfo(file).Pages, 3);
}

TEST_F(NoPrinter, PreviewMarginsUseA4AtScreenResolution)
{
    TOvRichEdit edit;
    edit.SetPreviewMargins(TRect{100, 50, 100, 50});
    const int dpi = TImageTarget::ScreenDpi();
    EXPECT_EQ(edit.LogX(), dpi);
    EXPECT_EQ(edit.OffsetX(), 0);
    // The resolution depends on the screen, so the expected values are worked out from it. At 96
    // they are 96, 48, 794 - 96 = 698 and 1122 - 48 = 1074.
    EXPECT_EQ(edit.PageRect(),
              (TRect{dpi, dpi / 2, int(std::lround(8.27 * dpi)) - dpi, int(std::lround(11.69 * dpi)) - dpi / 2}));
}

TEST_F(NoPrinter, PrinterMarginsWithoutAPrinterSaySoAndKeepThePage)
{
    TScriptedDialogService dialogs;
    TOvRichEdit edit;
    // Odd values that no margin calculation would give, so an unchanged rectangle shows that the
    // failed call left it alone.
    edit.SetPageRect(TRect{1, 2, 3, 4});
    QString problem;
    EXPECT_FALSE(edit.SetPrinterMargins(kInch, &problem));
    EXPECT_EQ(edit.PageRect(), (TRect{1, 2, 3, 4}));
    EXPECT_EQ(problem, QStringLiteral("Can't set printer margins: No printer has been installed."));
    EXPECT_TRUE(dialogs.Requests().empty()) << "the caller shows the problem";
}

TEST(OvRichEditTest, SaveWithMarginsOfTheDefaultStyle)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("default.rtf"));
    TOvRichEdit edit;
    edit.SetText(QStringLiteral("Question 1\r\n<<New Page>>\r\nQuestion 2"));
    // A4 from the paper tables and the margins used when there is no format style: 125, 0, 125, 0.
    edit.SetShowPage(11907, 16840, TRect{125, 0, 125, 0});
    // The false keeps the text in the edit after the save; true would clear it.
    ASSERT_TRUE(edit.SaveWithMargins(file, false));
    const QList<QByteArray> lines = FileLines(file);
    const qsizetype view = ViewkindLine(lines);
    ASSERT_GE(view, 2);
    EXPECT_EQ(lines[view - 2], "\\psz9");
    // 125 hundredths of an inch are 1.25 * 1440 = 1800 twips. Margins of zero are left out, so
    // there is no word for the top or the bottom.
    EXPECT_EQ(lines[view - 1], "\\paperw11907\\paperh16840\\margl1800\\margr1800");
    EXPECT_TRUE(lines[view].contains("Question 1\\par"));
    // The marker's whole line gives way to the page break, so its text does not reach the file.
    EXPECT_EQ(lines[view + 1], "\\page");
    EXPECT_TRUE(lines[view + 2].contains("Question 2\\par"));
    EXPECT_EQ(lines.last(), "}");
    EXPECT_EQ(edit.Lines().Count(), 3); // not cleared

    // Read back: A4, the margins, and the page break before the second question.
    TRichDocument back;
    back.LoadRtf(ReadAll(file));
    EXPECT_EQ(back.PageSetup().PaperWidth, 11907);
    EXPECT_EQ(back.PageSetup().MarginLeft, 1800);
    // The break is not a line of its own when read back, so two lines remain of the three that
    // were saved.
    EXPECT_EQ(back.Lines(), QStringList({QStringLiteral("Question 1"), QStringLiteral("Question 2")}));
}

TEST(OvRichEditTest, SaveWithMarginsOfACustomStyleAndWithout)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("custom.rtf"));
    TOvRichEdit edit;
    edit.SetText(QStringLiteral("text"));
    edit.SetShowPage(11907, 16840, TRect{100, 100, 100, 100});
    ASSERT_TRUE(edit.SaveWithMargins(file, true));
    EXPECT_EQ(edit.Lines().Count(), 0); // cleared after the save
    QList<QByteArray> lines = FileLines(file);
    qsizetype view = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith("\\viewkind"))
            view = i;
    ASSERT_GE(view, 2);
    EXPECT_EQ(lines[view - 2], "\\psz9");
    // 100 hundredths are 1440 twips, and as none of the margins is zero, all four are written, in
    // the order left, right, top, bottom.
    EXPECT_EQ(lines[view - 1], "\\paperw11907\\paperh16840\\margl1440\\margr1440\\margt1440\\margb1440");

    // 33 hundredths are 475.2 twips, written 475; no paper, no margins: an empty line.
    edit.SetText(QStringLiteral("text"));
    edit.SetShowPage(0, 0, TRect{33, 0, 0, 0});
    ASSERT_TRUE(edit.SaveWithMargins(file, false));
    lines = FileLines(file);
    EXPECT_TRUE(lines.contains("\\margl475"));
    edit.SetShowPage(0, 0, TRect{});
    ASSERT_TRUE(edit.SaveWithMargins(file, false));
    lines = FileLines(file);
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith("\\viewkind")) {
            // The line for paper and margins is written even when it has nothing to say, so \psz9
            // stays two lines above \viewkind in each case.
            EXPECT_EQ(lines[i - 1], "");
            EXPECT_EQ(lines[i - 2], "\\psz9");
        }
}

// The save runs inside prints that have no window: the failure goes back to the caller, nothing is shown.
TEST(OvRichEditTest, SaveWithMarginsToAFolderThatCannotBeWritten)
{
    TScriptedDialogService dialogs;
    TOvRichEdit edit;
    edit.SetText(QStringLiteral("kept"));
    const QString file = QStringLiteral("/nonexistent-folder/report.rtf");
    TPromptNote failure;
    // Clearing was asked for, but it belongs to a save that succeeded: after a failure the text is
    // still in the edit and can be saved elsewhere.
    EXPECT_FALSE(edit.SaveWithMargins(file, true, &failure));
    EXPECT_EQ(edit.Text(), QStringLiteral("kept"));
    EXPECT_TRUE(dialogs.Requests().empty());
    EXPECT_EQ(failure.Kind, TPromptKind::Error);
    EXPECT_EQ(failure.Text, QStringLiteral("Problem creating file: /nonexistent-folder/report.rtf\r\nPlease check if "
                                           "you have write permissions to this location."));
    EXPECT_FALSE(failure.Detail.isEmpty());
    // The note is optional; without it the result alone tells of the failure.
    EXPECT_FALSE(edit.SaveWithMargins(file, false)) << "a caller may not want the reason";
    EXPECT_TRUE(dialogs.Requests().empty());
}

namespace
{

// The paper and margin words and the page breaks put into RTF that is whole, a line at a time.
QByteArray WithPageSetupOfWhole(const QByteArray &rtf, const QByteArray &page)
{
    QByteArray out;
    QList<QByteArray> lines = rtf.split('\n');
    // The final line end leaves an empty entry after the split, which would otherwise come out as
    // one extra line.
    if (rtf.endsWith('\n'))
        lines.removeLast();
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A marker that is a whole paragraph is replaced together with its \par, so no empty
        // paragraph is left around the break.
        if (line.contains("<<New Page>>\\par")) {
            out += "\\page\r\n";
            continue;
        }
        // The page setup goes directly in front of the \viewkind line, which itself follows
        // unchanged.
        if (line.startsWith("\\viewkind"))
            out += "\\psz9\r\n" + page + "\r\n";
        out += line + "\r\n";
    }
    return out;
}

} // namespace

// A long report with pictures goes to its file a piece at a time, lines cut anywhere between the pieces, and the
// file is what the whole text with its page setup gives. Beyond the file-size limit (as on a full disk) the save
// fails and the file that was there stays as it was, with nothing left beside it.
TEST(OvRichEditTest, ALongReportIsSavedInPiecesAndWholeOrNotAtAll)
{
    TOvRichEdit edit;
    QTextCursor c(edit.document());
    for (int i = 0; i < 60; ++i) {
        QImage chart(160 + i, 90, QImage::Format_RGB32); // noise, so that the pictures take room
        // A fixed seed for each picture makes the noise differ between pictures but come out the
        // same on each run.
        quint32 seed = quint32(i) + 1;
        for (int y = 0; y < chart.height(); ++y)
            for (int x = 0; x < chart.width(); ++x)
                chart.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
        const QString name = QStringLiteral("chart%1").arg(i);
        // Odd pictures are stored as PNG bytes and even ones as images, so the save has to handle
        // both kinds of resource.
        edit.document()->addResource(QTextDocument::ImageResource, QUrl(name),
                                     i % 2 ? QVariant(rtf::EncodePng(chart)) : QVariant(chart));
        for (int line = 0; line < 40; ++line)
            c.insertText(QStringLiteral("Question %1 line %2 of the long report\n").arg(i).arg(line));
        QTextImageFormat f;
        f.setName(name);
        c.insertImage(f);
        // The line break in front keeps the marker in a paragraph of its own, apart from the
        // picture. Sixty rounds give the sixty \page lines counted below.
        c.insertText(QStringLiteral("\n<<New Page>>\n"));
    }
    edit.SetShowPage(11907, 16840, TRect{100, 100, 100, 100});
    const QByteArray whole = rtf::WriteRtf(*edit.document());
    // Above 1 MiB the text is also well past the 256 KiB limit set further down, so the second
    // save is certain to run into it.
    ASSERT_GT(whole.size(), 1 << 20);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("long.rtf"));
    ASSERT_TRUE(edit.SaveWithMargins(file, false));
    // The expected bytes come from the same writer run in one go, with the page setup put in
    // afterwards, so a line damaged where two pieces meet would show as a difference.
    const QByteArray expected = WithPageSetupOfWhole(whole, edit.PageSetupWords());
    EXPECT_TRUE(ReadAll(file) == expected);
    EXPECT_EQ(ReadAll(file).count("\\page\r\n"), 60);

    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write("the old file");
    old.close();
    struct rlimit was {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    struct rlimit small = was;
    // Only the soft limit is lowered. The hard limit stays, which is what allows the old value to
    // be put back without special rights.
    small.rlim_cur = 256 * 1024;
    // Writing past the limit raises this signal, which ends the process by default. Ignored, it
    // leaves the write to fail with an error that the save can report.
    const auto signal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TPromptNote failure;
    const bool saved = edit.SaveWithMargins(file, false, &failure);
    // The limit holds for the whole process, so it is lifted before the checks, which may read and
    // write files or report failures themselves.
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, signal);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(failure.Detail.isEmpty());
    EXPECT_EQ(ReadAll(file), "the old file");
    // Hidden files are listed too, so a temporary file left beside the report would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("long.rtf")}));
}

TEST(OvRichEditTest, SaveToHtmlWritesUtf8WithBomAndItsPictures)
{
    QTemporaryDir dir;
    TOvRichEdit edit;
    edit.LoadFromStream(PngRtf(20, 10));
    TOvRichEdit words;
    // A letter outside ASCII shows the UTF-8 encoding, and the ampersand and angle brackets show
    // that text is escaped and not taken for markup.
    words.SetText(QString::fromUtf8("Straße & <tags>"));
    edit.Append(words);
    THTMLImageList images(dir.path(), hifDefault, QStringLiteral("report"));
    const QString file = dir.filePath(QStringLiteral("report.htm"));
    ASSERT_TRUE(edit.SaveToHTML(file, &images));
    const QByteArray bytes = ReadAll(file);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The byte order mark takes three bytes, which are skipped before the text is decoded.
    const QString html = QString::fromUtf8(bytes.mid(3));
    EXPECT_TRUE(html.contains(QStringLiteral("<body>")));
    EXPECT_TRUE(html.contains(QString::fromUtf8("Straße &amp; &lt;tags&gt;")));
    QRegularExpression img(QStringLiteral("<img src=\"([^\"]+)\""));
    int count = 0;
    // The src in the page is an escaped name, so it is unescaped before the file is looked for.
    // The loop's own step counts the tags.
    for (auto it = img.globalMatch(html); it.hasNext(); ++count)
        EXPECT_TRUE(QFile::exists(dir.filePath(THTMLImageList::UnescapeImageName(it.next().captured(1)))));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(images.Count(), 1);
}

// A page whose picture cannot be written is no page: nothing is written, and the reason names the picture.
TEST(OvRichEditTest, SaveToHtmlWritesNothingWhenAPictureCannotBeWritten)
{
    QTemporaryDir dir;
    TOvRichEdit edit;
    edit.LoadFromStream(PngRtf(20, 10));
    // The pictures' folder stands where a file already is.
    const QString notAFolder = dir.filePath(QStringLiteral("pictures"));
    // A plain file in place of the folder makes the write fail whatever rights the test runs with,
    // which a read-only folder would not do for root.
    ASSERT_TRUE(testsupport::WriteFileBytes(notAFolder, "a file"));
    THTMLImageList images(notAFolder, hifPNG, QStringLiteral("report"));
    const QString file = dir.filePath(QStringLiteral("report.htm"));
    QString reason;
    EXPECT_FALSE(edit.SaveToHTML(file, &images, &reason));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Cannot create file \"%1/report").arg(notAFolder)))
        << reason.toStdString();
    // The reason ends in the system's own words, so the reader learns why the picture failed and
    // not only which one.
    EXPECT_TRUE(reason.contains(QStringLiteral("Not a directory"))) << reason.toStdString();
}

TEST(OvRichEditTest, AppendKeepsTheFirstParagraphsFormat)
{
    TOvRichEdit report, part;
    report.SetText(QStringLiteral("title"));
    // The first paragraph is centred and indented by 720 twips, half an inch or 48 pixels at 96
    // per inch; \pard resets both for the second.
    part.LoadFromStream(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\viewkind4\\uc1\\pard\\qc\\li720\\f0\\fs20 centred\\par\r\n"
        "\\pard plain\\par\r\n}");
    // The blank line keeps the appended text apart from the title, so the centred paragraph is
    // block 2, counted from 0.
    report.AddTrailingBlankLines(1);
    report.Append(part);
    EXPECT_EQ(report.RichDocument().Lines(), QStringList({"title", "", "centred", "plain"}));
    const QTextBlock centred = report.document()->findBlockByNumber(2);
    EXPECT_TRUE(centred.blockFormat().alignment() & Qt::AlignHCenter);
    EXPECT_NEAR(centred.blockFormat().leftMargin(), 48, 0.5);
    EXPECT_FALSE(report.document()->findBlockByNumber(3).blockFormat().alignment() & Qt::AlignHCenter);

    // Joined to a paragraph that has text, the first paragraph brings its format along.
    TOvRichEdit joined;
    joined.SetText(QStringLiteral("lead "));
    // With no blank line in between, the part's first paragraph runs on in the paragraph that ends
    // in "lead ", and that paragraph becomes centred.
    joined.Append(part);
    EXPECT_EQ(joined.RichDocument().Line(0), QStringLiteral("lead centred"));
    EXPECT_TRUE(joined.document()->firstBlock().blockFormat().alignment() & Qt::AlignHCenter);
}

TEST(OvRichEditTest, BlankLines)
{
    TOvRichEdit edit;
    const auto lines = [&] { return edit.RichDocument().Lines(); };
    edit.SetText(QStringLiteral("a\r\n\r\n\r\n\r\nb"));
    // The run of three blank lines shrinks to one. In the next case nothing is put in, because the
    // count applies where there is a blank line already.
    edit.SetBlankLinesBetweenParagraphs(1);
    EXPECT_EQ(lines(), QStringList({"a", "", "b"}));
    edit.SetText(QStringLiteral("a\r\nb"));
    edit.SetBlankLinesBetweenParagraphs(1);
    EXPECT_EQ(lines(), QStringList({"a", "b"}));
    edit.SetText(QStringLiteral("\r\na\r\n\r\nb\r\n\r\n\r\n"));
    // Runs at the start and the end are set as well: one blank line in front grows to two.
    edit.SetBlankLinesBetweenParagraphs(2);
    EXPECT_EQ(lines(), QStringList({"", "", "a", "", "", "b", "", ""}));
    // Zero takes out the blank lines in front and in between, but the two at the end stay.
    edit.SetBlankLinesBetweenParagraphs(0);
    EXPECT_EQ(lines(), QStringList({"a", "b", "", ""}));

    edit.SetText(QStringLiteral("a"));
    edit.AddLeadingBlankLines(2);
    edit.AddTrailingBlankLines(1);
    EXPECT_EQ(lines(), QStringList({"", "", "a", ""}));
    // The Min calls only fill up: two lines in front already satisfy 1, while the single line at
    // the end grows to three. The Add calls above put in their number on top of what is there.
    edit.MinLeadingBlankLines(1);
    edit.MinTrailingBlankLines(3);
    EXPECT_EQ(lines(), QStringList({"", "", "a", "", "", ""}));
    // With true the blank lines at both ends are trimmed first, so the counts are what remains.
    // With false, below, they are added to what is there.
    edit.SetBlankLines(1, 0, true);
    EXPECT_EQ(lines(), QStringList({"", "a"}));
    edit.SetBlankLines(0, 2, false);
    EXPECT_EQ(lines(), QStringList({"", "a", "", ""}));

    TOvRichEdit empty;
    // The one empty line of an empty text counts as blank, so a single line is added to reach two.
    empty.MinLeadingBlankLines(2);
    EXPECT_EQ(empty.RichDocument().Lines(), QStringList({"", ""}));

    // A line that holds only a picture is not blank: trimming keeps it and it counts as text at the end.
    TOvRichEdit pictured;
    pictured.SetText(QStringLiteral("a\r\n"));
    // The text ends in a line break, so the end of the document is an empty second line and the
    // picture becomes the only content there.
    QTextCursor end(pictured.document());
    end.movePosition(QTextCursor::End);
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    pictured.setTextCursor(end);
    pictured.InsertPicture(image);
    pictured.AddTrailingBlankLines(2);
    pictured.SetBlankLines(0, 0, true);
    EXPECT_EQ(pictured.RichDocument().Lines(), QStringList({"a", ""}));
    // The picture's line reads as empty in Lines(), so the list above cannot tell it from a blank
    // line; the RTF shows that the picture is still there.
    EXPECT_TRUE(pictured.RichDocument().SaveRtf().contains("\\pict"));
    pictured.MinTrailingBlankLines(1);
    EXPECT_EQ(pictured.RichDocument().Lines(), QStringList({"a", "", ""}));
}

TEST(OvRichEditTest, IndentsOfAllParagraphsWithAHangingFirst)
{
    TOvRichEdit edit;
    edit.SetText(QStringLiteral("first\r\nsecond"));
    // The arguments are first, left and right indent. Only the first paragraph keeps them apart;
    // the following ones get 10 + 20 = 30 as first indent and a left indent of 0, with a tab at
    // 30.
    edit.SetIndentsAllParagraphs(10, 20, 5);
    edit.SetSelStart(0);
    EXPECT_EQ(edit.Paragraph().FirstIndent(), 10);
    EXPECT_EQ(edit.Paragraph().LeftIndent(), 20);
    EXPECT_EQ(edit.Paragraph().RightIndent(), 5);
    edit.SetSelStart(edit.LinePos(1));
    EXPECT_EQ(edit.Paragraph().FirstIndent(), 30);
    EXPECT_EQ(edit.Paragraph().LeftIndent(), 0);
    EXPECT_EQ(edit.Paragraph().RightIndent(), 5);
    ASSERT_EQ(edit.Paragraph().TabCount(), 2);
    EXPECT_EQ(edit.Paragraph().Tab(0), 30);
}

TEST(OvRichEditTest, TextToolsAndReplace)
{
    TOvRichEdit edit;
    edit.SetText(QStringLiteral("  \tMarks: &StnMarks of &stnmarks\r\n\r\n"));
    // Spaces, tabs and line breaks go from both ends of the returned text only; the document keeps
    // its leading blanks, as the line after the replacement shows.
    EXPECT_EQ(edit.TrimText(), QStringLiteral("Marks: &StnMarks of &stnmarks"));
    // Both spellings are replaced, so the search ignores case and does not stop at the first hit.
    edit.ReplaceText(QStringLiteral("&StnMarks"), QStringLiteral("10"));
    EXPECT_EQ(edit.RichDocument().Line(0), QStringLiteral("  \tMarks: 10 of 10"));
    // The break between two lines counts as one position, not as two for \r\n.
    EXPECT_EQ(edit.LinePos(1), edit.RichDocument().Line(0).size() + 1);
    edit.AddLine(QStringLiteral("tail"));
    EXPECT_TRUE(edit.Text().endsWith(QStringLiteral("tail")));
}

TEST(OvRichEditTest, FindOrReplaceTextWithWholeWords)
{
    bool found = false;
    // Without froReplace the call only searches, so the returned text does not matter and the
    // answer is in the last argument.
    TOvRichEdit::FindOrReplaceText(QStringLiteral("concatenate"), QStringLiteral("cat"), QString(), froWholeWord,
                                   found);
    EXPECT_FALSE(found);
    TOvRichEdit::FindOrReplaceText(QStringLiteral("the cat sat"), QStringLiteral("cat"), QString(), froWholeWord,
                                   found);
    EXPECT_TRUE(found);
    bool replaced = false;
    // Cat is replaced too: whole words are asked for, but case is still ignored.
    EXPECT_EQ(TOvRichEdit::FindOrReplaceText(QStringLiteral("cat cat Cat"), QStringLiteral("cat"),
                                             QStringLiteral("dog"), froReplace | froWholeWord, replaced),
              QStringLiteral("dog dog dog"));
    EXPECT_TRUE(replaced);
}

TEST(OvRichEditTest, FindOrReplaceInsideRtfKeepsTheFormatting)
{
    TOvRichEdit edit;
    QByteArray stream =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\viewkind4\\uc1\\pard\\f0\\fs20 a \\b bold\\b0  word\\par\r\n}";
    bool result = false;
    // Flags of 0 mean a plain search, so the empty replacement does not delete the word.
    edit.FindOrReplace(stream, QStringLiteral("bold"), QString(), 0, result);
    EXPECT_TRUE(result);
    const QByteArray before = stream;
    result = false;
    edit.FindOrReplace(stream, QStringLiteral("absent"), QStringLiteral("x"), froReplace, result);
    EXPECT_FALSE(result);
    // Without a hit the stream stays the same byte for byte and is not written anew.
    EXPECT_EQ(stream, before);
    edit.FindOrReplace(stream, QStringLiteral("bold"), QStringLiteral("strong"), froReplace, result);
    EXPECT_TRUE(result);
    // The new word stands between the same \b words, so it takes over the bold of the one it
    // replaced.
    EXPECT_TRUE(stream.contains("\\b strong\\b0"));
}

TEST(OvRichEditTest, ReportFileReadsBackWithItsPaperAndPictures)
{
    QTemporaryDir dir;
    TOvRichEdit report, picture;
    report.SetText(QStringLiteral("Report with a picture"));
    picture.LoadFromStream(PngRtf(40, 30));
    report.AddTrailingBlankLines(1);
    report.Append(picture);
    report.SetShowPage(11907, 16840, TRect{125, 0, 125, 0});
    const QString file = dir.filePath(QStringLiteral("report.rtf"));
    ASSERT_TRUE(report.SaveWithMargins(file, false));
    printtest::KeepOutput(file);
    const QByteArray bytes = ReadAll(file);
    EXPECT_TRUE(bytes.contains("{\\pict"));
    TRichDocument back;
    back.LoadRtf(bytes);
    EXPECT_EQ(back.PageSetup().PaperWidth, 11907);
    EXPECT_EQ(back.PageSetup().PaperHeight, 16840);
    int pictures = 0;
    // Pictures are fragments with an image format inside the blocks, so the whole document is
    // walked to see that the picture came back exactly once.
    for (QTextBlock b = back.Document().begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                ++pictures;
    EXPECT_EQ(pictures, 1);
}
