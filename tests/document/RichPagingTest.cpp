// The paging service: layout at the target's resolution, measuring into a rectangle, rendering page by page
// into PDF files and page images, explicit page breaks, pictures taller than the page.
#include "document/RichPaging.h"
#include "document/PrinterRegistry.h"
#include "document/RichTablePainter.h"
#include "richtext/RichDocument.h"
#include "richtext/RtfFormat.h"
#include "richtext/RtfPicture.h"
#include "tests/document/PrintTestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QMap>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

QString LongLine(int n)
{
    return QStringLiteral("Line %1 end, then words enough to wrap over the width of the page so that one "
                          "paragraph takes two printed lines of text at ten points.")
        .arg(n, 3, 10, QLatin1Char('0'));
}

void FillLongText(TRichDocument &doc, int count)
{
    doc.SetText(LongLine(1));
    for (int i = 2; i <= count; ++i)
        doc.AddParagraph(LongLine(i));
}

// Renders the whole document into a PDF with one-inch margins; returns the number of pages drawn.
int RenderToPdf(const QTextDocument &doc, const QString &file)
{
    TPdfTarget target(file, QPageSize(QPageSize::A4));
    EXPECT_TRUE(target.Begin());
    const int dpi = target.LogX();
    const QSize page = target.PageSizePixels();
    const qreal width = page.width() - 2 * dpi, height = page.height() - 2 * dpi;
    TRichPager pager(doc, target.LayoutDevice(), width);
    const QList<TPageFit> pages = pager.Paginate(height, true);
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            target.NewPage();
        pager.Render(*target.Painter(), pages[i], QPointF(dpi, dpi), width);
    }
    target.End();
    printtest::KeepOutput(file);
    return int(pages.size());
}

} // namespace

TEST(RichPagingTest, LongTextFlowsOverA4PdfPagesInOrderWithoutCutLines)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("long.pdf"));
    TRichDocument doc;
    FillLongText(doc, 120);
    const int drawn = RenderToPdf(doc.Document(), file);
    ASSERT_GT(drawn, 2);

    const printtest::TPdfInfo info = printtest::PdfInfo(file);
    EXPECT_EQ(info.Pages, drawn);
    EXPECT_NEAR(info.Width, 595, 1);
    EXPECT_NEAR(info.Height, 842, 1);

    const QStringList pages = printtest::PdfPages(file);
    ASSERT_EQ(pages.size(), drawn);
    QList<int> all;
    for (const QString &page : pages) {
        const QList<int> numbers = printtest::LineNumbers(page);
        EXPECT_FALSE(numbers.isEmpty());
        all += numbers;
    }
    // Every line once, in order: a line cut by a page end would be drawn (and found) on both pages.
    ASSERT_EQ(all.size(), 120);
    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], i + 1);
}

// A font that joins "fi" and "ff" into one glyph (DejaVu Sans does, as a fallback for a missing font) still leaves
// the PDF's text layer holding the letters, so that a reader finds and copies the words.
TEST(RichPagingTest, ThePdfTextOfWordsWithLigaturesHoldsTheirLetters)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ligatures.pdf"));
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 12));
    QTextCursor cursor(&doc);
    QTextCharFormat joining;
    joining.setFontFamilies({QStringLiteral("DejaVu Sans")});
    joining.setFontPointSize(9);
    cursor.insertText(QStringLiteral("Set the first-line indent as Wolff writes in the office file."), joining);
    RenderToPdf(doc, file);
    const QString text = printtest::PdfPages(file).join(QString());
    for (const char *word : {"first-line", "Wolff", "office", "file."})
        EXPECT_TRUE(text.contains(QLatin1String(word))) << word << ": " << text.toStdString();
    for (QChar ligature : {QChar(0xFB00), QChar(0xFB01), QChar(0xFB03)})
        EXPECT_FALSE(text.contains(ligature)) << text.toStdString();
}

// A tab whose stop the text has reached (it ends on the stop or a hair before it) goes on to the next stop, as in
// word processors, with the stops measured from the margin also in an indented paragraph; and past the last stop
// the default stops count from the margin too.
TEST(RichPagingTest, ATabWhoseStopTheTextReachesGoesToTheNextStop)
{
    QTextDocument doc;
    doc.setDocumentMargin(0);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(12);
    doc.setDefaultFont(font);
    QTextOption option = doc.defaultTextOption();
    option.setTabStopDistance(48); // half an inch
    doc.setDefaultTextOption(option);
    const QFontMetricsF metrics(font);
    const struct {
        QString label, value;
        double indent, stopAt, next; // layout pixels from the margin; next -1 for the default stop that follows
    } cases[] = {
        {"Ends just before:", "alpha", 0, -1, 192},
        {"Indented label:", "beta", 96, -0.5, 288},
        {"Passes its stop by far:", "gamma", 0, 20, 240},
        {"No stop of its own left:", "delta", 0, -1, -1},
    };
    QTextCursor c(&doc);
    bool first = true;
    for (const auto &k : cases) {
        QTextBlockFormat f;
        f.setLeftMargin(k.indent);
        const double reached = k.stopAt < 0 ? k.indent + metrics.horizontalAdvance(k.label) - k.stopAt : k.stopAt;
        QList<QTextOption::Tab> tabs = {QTextOption::Tab(std::ceil(reached), QTextOption::LeftTab)};
        if (k.next > 0)
            tabs.append(QTextOption::Tab(k.next, QTextOption::LeftTab));
        rtf::SetStopsFromMargin(f, tabs);
        if (!first)
            c.insertBlock();
        first = false;
        c.setBlockFormat(f);
        c.insertText(k.label + QStringLiteral("\t") + k.value);
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("reached-stops.pdf"));
    RenderToPdf(doc, file);
    const QList<printtest::TPdfWord> words = printtest::PdfWords(file);
    const double blank = metrics.horizontalAdvance(QLatin1Char(' ')) * 72 / 96;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.label.toStdString());
        const QString last = k.label.split(' ').last();
        const printtest::TPdfWord end = printtest::Word(words, last);
        const printtest::TPdfWord value = printtest::Word(words, k.value);
        if (value.Text.isEmpty()) {
            ADD_FAILURE() << "the value runs into the label";
            continue;
        }
        EXPECT_GE(value.Left - end.Right, blank * 0.9) << "room before the value";
        if (k.next > 0) {
            EXPECT_NEAR(value.Left, 72 + k.next * 72 / 96, 1.0) << "at the next stop, from the margin";
        } else {
            // The next default stop from the margin: a multiple of half an inch.
            const double fromMargin = (value.Left - 72) / 36;
            EXPECT_NEAR(fromMargin, std::round(fromMargin), 0.03);
        }
    }
}

TEST(RichPagingTest, MeasureTellsWhatFitsAndWhereTheTextEnds)
{
    TRichDocument doc;
    doc.SetText(QStringLiteral("one"));
    doc.AddParagraph(QStringLiteral("two"));
    doc.AddParagraph(QStringLiteral("three"));
    QImage device = MakeLayoutDevice(96);
    TRichPager pager(doc.Document(), &device, 600);
    const int end = pager.TextEnd(false);
    const qreal line = pager.DefaultLineHeight();
    const TPageFit all = pager.Measure(0, 1000, end);
    EXPECT_FALSE(all.More);
    EXPECT_EQ(all.End, end);
    EXPECT_NEAR(all.Height, 3 * line, line * 0.5);

    const TPageFit two = pager.Measure(0, all.Height * 0.7, end);
    EXPECT_TRUE(two.More);
    EXPECT_EQ(two.End, doc.LinePos(2));
    const TPageFit rest = pager.Measure(two.End, 1000, end);
    EXPECT_FALSE(rest.More);
    EXPECT_NEAR(rest.Height, all.Height - two.Height, line * 0.5);
}

TEST(RichPagingTest, StripSpacesLeavesTrailingBlankLinesOut)
{
    TRichDocument doc;
    doc.SetText(QStringLiteral("text\r\n\r\n\r\n \t"));
    QImage device = MakeLayoutDevice(96);
    TRichPager pager(doc.Document(), &device, 600);
    EXPECT_EQ(pager.TextEnd(true), 4);
    const TPageFit stripped = pager.Measure(0, 1000, pager.TextEnd(true));
    const TPageFit whole = pager.Measure(0, 1000, pager.TextEnd(false));
    EXPECT_LT(stripped.Height, whole.Height);
}

TEST(RichPagingTest, EmptyRangeLaysOutNothing)
{
    TRichDocument doc;
    QImage device = MakeLayoutDevice(96);
    TRichPager pager(doc.Document(), &device, 600);
    const TPageFit fit = pager.Measure(0, 100, pager.TextEnd(true));
    EXPECT_EQ(fit.Height, 0);
    EXPECT_FALSE(fit.More);
}

TEST(RichPagingTest, ExplicitPageBreaksEndPages)
{
    TRichDocument doc;
    doc.LoadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\viewkind4\\uc1\\pard\\f0\\fs20 first\\par\r\n"
                "\\page second\\par\r\nstill second\\par\r\n\\page third\\par\r\n}");
    QImage device = MakeLayoutDevice(96);
    TRichPager pager(doc.Document(), &device, 600);
    const QList<TPageFit> pages = pager.Paginate(1000, true);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[1].Start, doc.LinePos(1));
    EXPECT_EQ(pages[2].Start, doc.LinePos(3));
}

TEST(RichPagingTest, PictureTallerThanThePageStillAdvances)
{
    TRichDocument doc;
    doc.SetText(QStringLiteral("before"));
    QImage picture(50, 2000, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    doc.Document().addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("test:tall")), picture);
    QTextCursor c(&doc.Document());
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    QTextImageFormat image;
    image.setName(QStringLiteral("test:tall"));
    image.setWidth(50);
    image.setHeight(2000);
    c.insertImage(image);
    c.insertBlock();
    c.insertText(QStringLiteral("after"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tall.pdf"));
    const int drawn = RenderToPdf(doc.Document(), file);
    EXPECT_EQ(drawn, 3); // "before", the picture alone, "after"
    EXPECT_EQ(printtest::PdfInfo(file).Pages, 3);
    const QStringList pages = printtest::PdfPages(file);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("before")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("after")));
}

// A chart drawn four times from two copies of its pixels is embedded once, lossless; a photograph read as JPEG
// stays JPEG, at no more pixels than its place on the page has at the file's resolution.
TEST(RichPagingTest, PicturesAreEmbeddedOnceAtTheirPrintedSizeInTheirOwnCompression)
{
    QImage chart(400, 250, QImage::Format_RGB32);
    chart.fill(Qt::white);
    {
        QPainter p(&chart);
        p.fillRect(40, 100, 60, 150, Qt::darkBlue);
        p.drawLine(0, 249, 399, 249);
    }
    QImage photo(1600, 1600, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x * y) % 256));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPEG", 90);
    }
    // The photograph shown half an inch square (720 twips): 600 pixels at 1200 per inch.
    TRichDocument doc;
    doc.LoadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 photo "
                "{\\pict\\jpegblip\\picw1600\\pich1600\\picwgoal720\\pichgoal720\r\n" +
                jpeg.toHex() + "}\\par\r\n}");
    QTextCursor c(&doc.Document());
    c.movePosition(QTextCursor::End);
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("test:chart%1").arg(i % 2);
        doc.Document().addResource(QTextDocument::ImageResource, QUrl(name), chart.copy());
        QTextImageFormat f;
        f.setName(name);
        f.setWidth(chart.width());
        f.setHeight(chart.height());
        c.insertBlock();
        c.insertImage(f);
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pictures.pdf"));
    RenderToPdf(doc.Document(), file);

    // pdfimages -list: page num type width height color comp bpc enc interp object ...
    const QStringList lines = printtest::RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                  .mid(2);
    ASSERT_EQ(lines.size(), 5);
    QMap<QString, QStringList> objects; // object number: width height encoding
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(f.size(), 11);
        objects.insert(f[10], {f[3], f[4], f[8]});
    }
    ASSERT_EQ(objects.size(), 2);
    QList<QStringList> kinds = objects.values();
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds[0], (QStringList{QStringLiteral("400"), QStringLiteral("250"), QStringLiteral("image")}));
    EXPECT_EQ(kinds[1], (QStringList{QStringLiteral("600"), QStringLiteral("600"), QStringLiteral("jpeg")}));
    EXPECT_TRUE(printtest::PdfPages(file).join(QString()).contains(QStringLiteral("photo")));
}

TEST(RichPagingTest, TableRowsAreNotCut)
{
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\viewkind4\\uc1\\pard\\f0\\fs20 head\\par\r\n";
    for (int r = 1; r <= 80; ++r)
        rtf += "\\trowd\\cellx2000\\cellx5000\\pard\\intbl Row " + QByteArray::number(1000 + r) +
               " end\\cell cell two\\cell\\row\r\n";
    rtf += "\\pard tail\\par\r\n}";
    TRichDocument doc;
    doc.LoadRtf(rtf);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("table.pdf"));
    const int drawn = RenderToPdf(doc.Document(), file);
    EXPECT_GE(drawn, 2);
    const QStringList pages = printtest::PdfPages(file);
    QString all = pages.join(QString());
    QList<int> rows;
    QRegularExpression re(QStringLiteral("Row (\\d{4}) end"));
    for (auto it = re.globalMatch(all); it.hasNext();)
        rows.append(it.next().captured(1).toInt());
    ASSERT_EQ(rows.size(), 80);
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], 1001 + i);
    EXPECT_TRUE(pages.last().contains(QStringLiteral("tail")));
}

// Tables the pager paints itself, one row of text before each: thin borders all round with a cell that wraps, thick
// and coloured edges that meet thinner ones, merged cells across and down, sides without borders; and one table
// without border words, which the layout still draws.
QByteArray TablesRtf()
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0\\blue0;"
                     "\\red200\\green30\\blue30;}\\f0\\fs20 ";
    const QByteArray thin =
        "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
    for (int t = 0; t < 3; ++t) {
        rtf += "\\pard Table " + QByteArray::number(t) + " follows.\\par\r\n";
        for (int r = 0; r < 14; ++r) {
            const QByteArray n = QByteArray::number(t * 100 + r);
            if (t == 0) {
                rtf += "\\trowd\\trgaph108" + thin + "\\cellx1440" + thin + "\\cellx5760" + thin +
                       "\\cellx8640\\pard\\intbl Row " + n + "\\cell Finding " + n +
                       (r % 3 == 0 ? " with words enough to wrap onto a second line inside its cell" : "") + "\\cell " +
                       QByteArray::number(r * 7) + "\\cell\\row\r\n";
            } else if (t == 1) {
                const QByteArray thick = "\\clbrdrl\\brdrs\\brdrw40\\brdrcf2\\clbrdrt\\brdrs\\brdrw30\\clbrdrb\\brdrs"
                                         "\\brdrw10\\clbrdrr\\brdrs\\brdrw20";
                const QByteArray under = "\\clbrdrb\\brdrs\\brdrw15";
                const QByteArray down = r % 4 == 1 ? "\\clvmgf" : r % 4 == 2 ? "\\clvmrg" : "";
                if (r % 4 == 3)
                    rtf += "\\trowd" + thick + "\\clmgf\\cellx1440" + thick + "\\clmrg\\cellx5760" + under +
                           "\\cellx8640\\pard\\intbl Joined " + n + "\\cell\\cell tail\\cell\\row\r\n";
                else
                    rtf += "\\trowd" + thick + down + "\\cellx1440" + under + "\\cellx5760" + thin +
                           "\\cellx8640\\pard\\intbl Left " + n + "\\cell Middle " + n + "\\cell Right\\cell\\row\r\n";
            } else {
                rtf += "\\trowd\\cellx3000\\cellx6000\\pard\\intbl Plain " + n + "\\cell grid\\cell\\row\r\n";
            }
        }
    }
    return rtf + "\\pard After the tables.\\par\r\n}";
}

// One page drawn by the pager, or (the reference) by the document layout alone as the pager drew it before.
QImage DrawPage(const TRichPager &pager, const TPageFit &fit, const QSize &size, qreal margin, qreal width, bool own)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (own) {
        pager.Render(painter, fit, QPointF(margin, margin), width);
        return image;
    }
    painter.translate(margin, margin - fit.Top);
    painter.setClipRect(QRectF(-width, fit.Top, 3 * width, fit.Height));
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(-width, fit.Top + 0.5, 3 * width, std::max<qreal>(0.5, fit.Height - 1));
    context.palette.setColor(QPalette::Text, Qt::black);
    pager.Document().documentLayout()->draw(&painter, context);
    return image;
}

// How far two pixels are apart in their furthest channel: where two edges overlap, the order in which their
// antialiased fills are added can move a channel by one.
int Apart(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

TEST(RichPagingTest, TablesPaintedFromTheirCellsLookAsTheLayoutDrawsThem)
{
    TRichDocument doc;
    doc.LoadRtf(TablesRtf());
    for (const int dpi : {96, 300, 1200}) {
        SCOPED_TRACE(dpi);
        // Pages short enough that every table runs over a page break.
        const QImage device = MakeLayoutDevice(dpi);
        const qreal width = 6.5 * dpi, height = 2.5 * dpi, margin = dpi / 4.0;
        TRichPager pager(doc.Document(), const_cast<QImage *>(&device), width);
        QList<bool> own;
        for (QTextFrame *frame : pager.Document().rootFrame()->childFrames())
            if (auto *table = qobject_cast<QTextTable *>(frame))
                own.append(TTablePaint::Record(*table, *pager.Document().documentLayout()) != nullptr);
        EXPECT_EQ(own, (QList<bool>{true, true, false}));
        const QList<TPageFit> pages = pager.Paginate(height);
        ASSERT_GE(pages.size(), 4);
        const QSize size(int(width + 2 * margin), int(height + 2 * margin));
        for (int i = 0; i < pages.size(); ++i) {
            const QImage mine = DrawPage(pager, pages[i], size, margin, width, true);
            const QImage layout = DrawPage(pager, pages[i], size, margin, width, false);
            int differ = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    differ += Apart(mine.pixel(x, y), layout.pixel(x, y)) > 2;
            EXPECT_EQ(differ, 0) << "page " << i + 1;
            if (dpi == 96 && differ > 0) {
                printtest::KeepImage(mine, QStringLiteral("tables-own-%1.png").arg(i + 1));
                printtest::KeepImage(layout, QStringLiteral("tables-layout-%1.png").arg(i + 1));
            }
        }
    }
}

// A document read twice from its RTF at 300 dpi, 6.5 by 3 inches a page: one copy laid out at once in place and
// paged, the other readied for the device and paged a stretch at a time.
struct TSteppedAgainstWhole {
    static constexpr int kDpi = 300;
    explicit TSteppedAgainstWhole(const QByteArray &rtf)
    {
        whole.LoadRtf(rtf);
        stepped.LoadRtf(rtf);
        all = std::make_unique<TRichPager>(whole.Document(), const_cast<QImage *>(&device), width,
                                           TRichPager::TInPlace{});
        expected = all->Paginate(height, true);
        TRichPager::PrepareForDevice(stepped.Document(), kDpi, width);
        steps = std::make_unique<TRichPager>(stepped.Document(), const_cast<QImage *>(&device), width,
                                             TRichPager::TStepped{});
    }
    const QImage device = MakeLayoutDevice(kDpi);
    const qreal width = 6.5 * kDpi, height = 3 * kDpi;
    TRichDocument whole, stepped;
    std::unique_ptr<TRichPager> all, steps;
    QList<TPageFit> expected;
};

// A document laid out a stretch at a time gives the pages and the page images of the document laid out at once:
// tables, tab stops that the text reaches, explicit page breaks.
TEST(RichPagingTest, SteppedLayoutGivesThePagesOfTheWholeLayout)
{
    QByteArray rtf = TablesRtf();
    rtf.chop(3); // "}\r\n"
    for (int i = 0; i < 200; ++i)
        rtf += "\\pard\\tx1440\\tx2880 Label " + QByteArray::number(i) +
               " that runs past its stop\\tvalue\\tmore\\par\r\n" + (i % 53 == 52 ? "\\page\r\n" : "");
    rtf += "}\r\n";
    const TSteppedAgainstWhole paged(rtf);
    const QList<TPageFit> &expected = paged.expected;
    const qreal width = paged.width, height = paged.height;
    TRichPager &all = *paged.all, &steps = *paged.steps;
    ASSERT_GE(expected.size(), 10);

    QList<TPageFit> pages;
    int rounds = 0;
    for (bool done = false; !done; ++rounds) {
        done = steps.LayOutSome(1); // one stretch each time
        const qsizetype before = pages.size();
        const bool last = steps.PaginateSoFar(pages, height, true);
        EXPECT_TRUE(!last || done);
        for (qsizetype i = before; i < pages.size(); ++i)
            ASSERT_LT(i, expected.size());
    }
    EXPECT_GE(rounds, 2);
    ASSERT_EQ(pages.size(), expected.size());
    const QSize size(static_cast<int>(width), static_cast<int>(height));
    for (qsizetype i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].Start, expected[i].Start);
        EXPECT_EQ(pages[i].End, expected[i].End);
        EXPECT_DOUBLE_EQ(pages[i].Height, expected[i].Height);
        EXPECT_EQ(DrawPage(steps, pages[i], size, 0, width, true), DrawPage(all, expected[i], size, 0, width, true));
    }
}

// A long copy is laid out in parts and gives the pages and page images of one layout: tables, spacing before and
// after, lists that run on, tab stops the text reaches, page breaks and a chart shown in every part, which a PDF
// still embeds once.
TEST(RichPagingTest, ALongCopyLaidOutInPartsGivesThePagesOfOneLayout)
{
    QByteArray rtf = TablesRtf();
    rtf.chop(3); // "}\r\n"
    for (int i = 0; i < 900; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (i % 40 < 6) // a numbered list now and then, whose numbers go on over many paragraphs
            rtf += "{\\pntext " + n +
                   ".\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent360}\\pard\\fi-360\\li360 "
                   "Item " +
                   n + " of a list\\par\r\n";
        else if (i % 7 == 3)
            rtf += "\\pard\\sb120\\sa240 Spaced paragraph " + n + " with room before and after it.\\par\r\n";
        else
            rtf += "\\pard\\tx1440\\tx2880 Label " + n +
                   " that runs past its stop\\tvalue\\tmore text to wrap the "
                   "line over the width of the page at ten points\\par\r\n";
        if (i % 97 == 96)
            rtf += "\\page\r\n";
    }
    rtf += "}\r\n";
    QImage chart(120, 80, QImage::Format_RGB32);
    chart.fill(Qt::white);
    QPainter(&chart).fillRect(20, 30, 30, 50, Qt::darkBlue);
    TRichDocument whole, parted, again;
    for (TRichDocument *doc : {&whole, &parted, &again}) {
        doc->LoadRtf(rtf);
        // Kept encoded, as a report keeps its charts: each part's layout would decode a picture of its own.
        doc->Document().addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("test:chart")),
                                    rtf::EncodePng(chart));
        QTextImageFormat f;
        f.setName(QStringLiteral("test:chart"));
        f.setWidth(chart.width());
        f.setHeight(chart.height());
        QTextCursor c(&doc->Document());
        for (int i = 0; i < 8; ++i) { // at the start of a paragraph every so far through the text
            c.setPosition(doc->Document().findBlock(doc->Document().characterCount() * i / 8).position());
            c.insertImage(f);
        }
    }
    const int dpi = 300;
    const QImage device = MakeLayoutDevice(dpi);
    const qreal width = 6.5 * dpi, height = 3 * dpi;
    TRichPager one(whole.Document(), const_cast<QImage *>(&device), width, TRichPager::TInPlace{});
    const TRichPager parts(parted.Document(), const_cast<QImage *>(&device), width);
    EXPECT_EQ(one.PartCount(), 1);
    EXPECT_GE(parts.PartCount(), 4);
    EXPECT_EQ(parts.TextEnd(true), one.TextEnd(true));
    const QList<TPageFit> expected = one.Paginate(height, true), pages = parts.Paginate(height, true);
    ASSERT_GE(expected.size(), 40);
    ASSERT_EQ(pages.size(), expected.size());
    const QSize size(static_cast<int>(width), static_cast<int>(height));
    const auto draw = [&](const TRichPager &pager, const TPageFit &fit) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        pager.Render(painter, fit, QPointF(0, 0), width);
        return image;
    };
    for (qsizetype i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].Start, expected[i].Start);
        EXPECT_EQ(pages[i].End, expected[i].End);
        EXPECT_DOUBLE_EQ(pages[i].Height, expected[i].Height);
        EXPECT_DOUBLE_EQ(pages[i].Top, expected[i].Top);
        const QImage mine = draw(parts, pages[i]), reference = draw(one, expected[i]);
        EXPECT_EQ(mine, reference);
        if (mine != reference) {
            printtest::KeepImage(mine, QStringLiteral("parts-%1.png").arg(i + 1));
            printtest::KeepImage(reference, QStringLiteral("one-%1.png").arg(i + 1));
        }
    }
    // The chart of every part is one picture of the file, the text is the text of one layout.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("parts.pdf")), reference = dir.filePath(QStringLiteral("one.pdf"));
    RenderToPdf(parted.Document(), file);
    {
        TPdfTarget target(reference, QPageSize(QPageSize::A4));
        const QSize page = target.PageSizePixels();
        const qreal inch = target.LogX();
        TRichPager pager(again.Document(), target.LayoutDevice(), page.width() - 2 * inch, TRichPager::TInPlace{});
        ASSERT_TRUE(target.Begin());
        const QList<TPageFit> fits = pager.Paginate(page.height() - 2 * inch, true);
        for (qsizetype i = 0; i < fits.size(); ++i) {
            if (i > 0)
                target.NewPage();
            pager.Render(*target.Painter(), fits[i], QPointF(inch, inch), page.width() - 2 * inch);
        }
        target.End();
    }
    QSet<QString> objects;
    const QStringList lines = printtest::RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                  .mid(2);
    for (const QString &line : lines)
        objects.insert(line.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(10));
    EXPECT_EQ(lines.size(), 8);
    EXPECT_EQ(objects.size(), 1);
    const QStringList text = printtest::PdfPages(file);
    EXPECT_GE(text.size(), 10);
    EXPECT_EQ(text, printtest::PdfPages(reference));
}

// A long document paged a part at a time keeps only a few parts laid out and never lays out the document itself,
// yet gives the pages and page images of the document laid out at once, whichever page is drawn first and however
// often: tables, tab stops the text reaches and page breaks in every part.
TEST(RichPagingTest, ASteppedLongDocumentKeepsFewPartsLaidOutAndGivesThePagesOfTheWholeLayout)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";
    const QByteArray thin =
        "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
    for (int t = 0; t < 120; ++t) {
        const QByteArray n = QByteArray::number(t);
        rtf += "\\pard Table " + n + " follows.\\par\r\n";
        for (int r = 0; r < 4; ++r)
            rtf += "\\trowd\\trgaph108" + thin + "\\cellx1440" + thin + "\\cellx5760\\pard\\intbl Row " + n + "." +
                   QByteArray::number(r) + "\\cell Finding" +
                   (r == 1 ? " with words enough to wrap onto a second line" : "") + "\\cell\\row\r\n";
        for (int i = 0; i < 25; ++i)
            rtf += "\\pard\\tx1440\\tx2880 Label " + n + "." + QByteArray::number(i) +
                   " that runs past its stop\\tvalue\\tmore\\par\r\n";
        if (t % 6 == 5)
            rtf += "\\page\r\n";
    }
    rtf += "}\r\n";
    const TSteppedAgainstWhole paged(rtf);
    const QList<TPageFit> &expected = paged.expected;
    const qreal width = paged.width, height = paged.height;
    TRichPager &steps = *paged.steps;
    QList<TPageFit> pages;
    int mostLaidOut = 0;
    for (bool done = false; !done;) {
        done = steps.LayOutSome(1);
        steps.PaginateSoFar(pages, height, true);
        mostLaidOut = std::max(mostLaidOut, steps.PartsLaidOut());
    }
    ASSERT_GE(steps.PartCount(), 4);
    EXPECT_LE(mostLaidOut, 5) << "the first part and four more";
    int linesOfTheDocument = 0;
    for (QTextBlock b = paged.stepped.Document().begin(); b.isValid(); b = b.next())
        linesOfTheDocument += b.layout()->lineCount();
    EXPECT_EQ(linesOfTheDocument, 0);
    ASSERT_GE(expected.size(), 20);
    ASSERT_EQ(pages.size(), expected.size());
    const QSize size(static_cast<int>(width), static_cast<int>(height));
    // From the last page back to the first, then two far apart again, each part laid out anew when drawn.
    QList<qsizetype> order;
    for (qsizetype i = pages.size() - 1; i >= 0; --i)
        order.append(i);
    order.append({pages.size() - 2, 1});
    for (const qsizetype i : order) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].Start, expected[i].Start);
        EXPECT_EQ(pages[i].End, expected[i].End);
        EXPECT_DOUBLE_EQ(pages[i].Height, expected[i].Height);
        // A table's edges drawn a part's offset down may take one level more or less of grey where they overlap.
        const QImage mine = DrawPage(steps, pages[i], size, 0, width, true);
        const QImage reference = DrawPage(*paged.all, expected[i], size, 0, width, true);
        int differ = 0;
        for (int y = 0; y < size.height(); ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(mine.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(reference.constScanLine(y));
            if (std::equal(a, a + size.width(), b))
                continue;
            for (int x = 0; x < size.width(); ++x)
                differ += Apart(a[x], b[x]) > 1;
        }
        EXPECT_EQ(differ, 0);
        if (differ > 0) {
            printtest::KeepImage(mine, QStringLiteral("stepped-parts-%1.png").arg(i + 1));
            printtest::KeepImage(reference, QStringLiteral("stepped-whole-%1.png").arg(i + 1));
        }
        EXPECT_LE(steps.PartsLaidOut(), 5);
    }
}

TEST(RichPagingTest, ImageTargetGivesWhitePagesAtItsResolution)
{
    TImageTarget target(paper::ByCode(ppcA4).Inches, 96);
    EXPECT_EQ(target.PageSizePixels(), QSize(794, 1122));
    ASSERT_TRUE(target.Begin());
    TRichDocument doc;
    doc.SetText(QStringLiteral("Visible text"));
    TRichPager pager(doc.Document(), target.LayoutDevice(), 600);
    pager.Render(*target.Painter(), pager.Measure(0, 1000, pager.TextEnd(true)), QPointF(96, 96), 600);
    target.NewPage();
    target.End();
    ASSERT_EQ(target.Pages().size(), 2);
    const QImage first = target.Pages()[0];
    EXPECT_EQ(first.size(), QSize(794, 1122));
    EXPECT_EQ(first.pixelColor(5, 5), QColor(Qt::white));
    bool inked = false;
    for (int y = 96; y < 120 && !inked; ++y)
        for (int x = 96; x < 200 && !inked; ++x)
            inked = first.pixelColor(x, y).lightness() < 128;
    EXPECT_TRUE(inked);
}

TEST(PrinterRegistryTest, NoPrinterIsANormalState)
{
    TPrinterRegistry &registry = TPrinterRegistry::Instance();
    registry.SetPrinterLister([] { return QStringList(); });
    EXPECT_FALSE(registry.HasPrinter());
    EXPECT_TRUE(registry.CurrentPrinterName().isEmpty());
    EXPECT_EQ(registry.Printer(), nullptr);
    EXPECT_EQ(registry.PaperCode(), int(ppcA4));
    EXPECT_NEAR(registry.PaperSizeInches().width(), 8.27, 1e-9);
    TPrinterTarget target;
    EXPECT_FALSE(target.Begin());
    EXPECT_EQ(target.ErrorText(), QStringLiteral("No printer has been installed."));
    registry.SetPrinterLister(nullptr);
}

TEST(PrinterRegistryTest, CurrentPrinterFollowsTheList)
{
    TPrinterRegistry &registry = TPrinterRegistry::Instance();
    registry.SetPrinterLister([] { return QStringList{QStringLiteral("Office"), QStringLiteral("Lab")}; });
    EXPECT_EQ(registry.CurrentPrinterName(), QStringLiteral("Office"));
    EXPECT_TRUE(registry.SetCurrentPrinter(QStringLiteral("Lab")));
    EXPECT_EQ(registry.CurrentPrinterName(), QStringLiteral("Lab"));
    EXPECT_FALSE(registry.SetCurrentPrinter(QStringLiteral("Nowhere")));
    EXPECT_EQ(registry.CurrentPrinterName(), QStringLiteral("Lab"));
    registry.SetPrinterLister(nullptr);
}

TEST(PrinterRegistryTest, UnknownPaperFallsBackToItsRealSizeOrA4)
{
    EXPECT_EQ(paper::ByCode(ppcA5).WidthTwips, 8420);
    EXPECT_EQ(paper::ByCode(ppcLegal).HeightTwips, 20160);
    EXPECT_EQ(paper::ByCode(42).Code, 0);
    const QSizeF b5 = paper::InchesFor(QPageSize(QPageSize::B5));
    EXPECT_NEAR(b5.width(), 176 / 25.4, 0.05);
    EXPECT_NEAR(b5.height(), 250 / 25.4, 0.05);
    const QSizeF none = paper::InchesFor(QPageSize());
    EXPECT_NEAR(none.width(), 8.27, 1e-9);
    EXPECT_NEAR(none.height(), 11.69, 1e-9);
    EXPECT_EQ(paper::ByTwips(11907, 16840).Code, int(ppcA4));
    EXPECT_EQ(paper::ByTwips(16840, 11907).Code, int(ppcA4));
    EXPECT_EQ(paper::ByTwips(1000, 1000).Code, 0);
}

// An inch of indent and a stop at three inches from the margin, as RTF counts them, on a 300 dpi page: the
// text starts an inch in and the text after the tab at three inches, not at four and not shrunk.
TEST(RichPagingTest, IndentsAndTabStopsKeepTheirPlaceAtThePrinterResolution)
{
    constexpr int dpi = 300;
    TImageTarget target(paper::ByCode(ppcA4).Inches, dpi);
    ASSERT_TRUE(target.Begin());
    TRichDocument doc;
    doc.SetText(QStringLiteral("ab\tX"));
    QTextCursor c(&doc.Document());
    QTextBlockFormat f;
    f.setLeftMargin(96);
    rtf::SetStopsFromMargin(f, {QTextOption::Tab(288, QTextOption::LeftTab)});
    c.setBlockFormat(f);
    TRichPager pager(doc.Document(), target.LayoutDevice(), 7 * dpi);
    pager.Render(*target.Painter(), pager.Measure(0, 1000, pager.TextEnd(true)), QPointF(0, 0), 7 * dpi);
    target.End();
    const QImage page = target.Pages().value(0);
    QList<int> inkedColumns;
    for (int x = 0; x < 7 * dpi; ++x)
        for (int y = 0; y < dpi / 2; ++y)
            if (page.pixelColor(x, y).lightness() < 128) {
                inkedColumns.append(x);
                break;
            }
    ASSERT_FALSE(inkedColumns.isEmpty());
    EXPECT_NEAR(inkedColumns.first(), dpi, dpi / 20) << "the indent";
    const auto afterGap = std::find_if(inkedColumns.begin(), inkedColumns.end(), [&](int x) { return x > 2 * dpi; });
    ASSERT_NE(afterGap, inkedColumns.end());
    EXPECT_NEAR(*afterGap, 3 * dpi, dpi / 20) << "the tab stop";
}
