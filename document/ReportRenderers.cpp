/*
 * Turns a laid-out report into screen images, PDF, HTML, RTF, plain text, a spreadsheet or a print
 * job. The document's positions are in inches from the corner of the paper, and each output scales
 * them to its own unit. Images and PDF share PaintReportPage, and printing submits the same PDF
 * bytes that the PDF export starts from. RTF, text and the spreadsheet have no free placement, so
 * they first regroup the text runs into lines with LinesOf and leave out fills and rules. Page
 * numbers from callers pass through RangeOf, and failed exports end in CannotWrite.
 */
#include "document/ReportRenderers.h"

#include "document/PrintSpool.h"
#include "document/PrinterRegistry.h"
#include "document/XlsxFile.h"
#include "richtext/RtfWriter.h"
#include "util/Exceptions.h"
#include "util/OvPathFunctions.h"
#include "util/OvPaths.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{

struct TPageRange {
    // The defaults make an empty range: loops from First to Last do not run.
    int First = 0, Last = -1; // 0-based, inclusive
};

// Turns 1-based page numbers into 0-based ones. In a 10-page document 3 to 99 becomes 2..9, and a
// last page below 1 counts as page 1. A first page past the end is not pulled back: 12 to 15 gives
// 11..9, an empty range, and a document without pages gives 0..-1. Callers must therefore test
// First <= Last before they use Pages[First].
TPageRange RangeOf(const TReportDocument &doc, int firstPage, int lastPage)
{
    TPageRange r;
    r.First = std::max(1, firstPage) - 1;
    r.Last = std::min(doc.PageCount(), std::max(1, lastPage)) - 1;
    return r;
}

// The common failure of the file exports. It never returns, so callers need no return statement
// after it.
[[noreturn]] void CannotWrite(const QString &fileName, const QString &why)
{
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), why));
}

void WriteWhole(const QString &fileName, const QByteArray &bytes)
{
    QString reason;
    if (!WriteWholeFile(fileName, bytes, &reason))
        CannotWrite(fileName, reason);
}

QPageLayout LayoutOf(const TReportPage &page)
{
    // The paper is given upright; a landscape page is that paper turned.
    const double w = std::min(page.Width, page.Height), h = std::max(page.Width, page.Height);
    // An 11 x 8.5 page becomes 8.5 x 11 paper in landscape. The fuzzy match lets a size that is
    // slightly off still count as a standard paper. The margins are zero because item positions
    // already count from the edge of the paper; a margin here would shift everything painted.
    return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Inch, QString(), QPageSize::FuzzyMatch),
                       page.Width > page.Height ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Inch);
}

// A line of text as it stood on the page: its runs, left to right.
struct TTextLine {
    // Inches from the top of the paper, taken from the first run of the line.
    double Top = 0;
    double Height = 0;
    // These point at the document's items and do not own them, so the document must stay alive and
    // unchanged while the lines are in use.
    std::vector<const TReportItem *> Runs;
};

// Gives the font's line spacing in inches. It measures on a one-pixel image set to 1200 dots per
// inch, so the result does not depend on the screen and loses little to rounding: a spacing of 200
// dots is 200 / 1200 = 0.167 inch.
double LineSpacingOf(const TReportFont &font)
{
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(int(std::lround(1200 / 0.0254)));
    device.setDotsPerMeterY(int(std::lround(1200 / 0.0254)));
    return QFontMetricsF(MakeQFont(font), &device).lineSpacing() / 1200.0;
}

// Groups the text runs of a page into lines by their baseline. Each run is compared with the last
// line only, so the runs of one line must arrive one after another from TextRuns.
std::vector<TTextLine> LinesOf(const TReportDocument &doc, int pageIndex)
{
    std::map<int, double> spacing; // per font
    std::vector<TTextLine> lines;
    for (const TReportItem *run : doc.TextRuns(pageIndex)) {
        // The comparison is with the first run of the line, not the previous one, so small
        // differences cannot add up. Baselines 1.000, 1.015 and 1.030 make two lines: the second
        // is 0.015 from the first and joins it, the third is 0.030 away and starts a new line.
        if (lines.empty() || std::abs(run->Y - lines.back().Runs.front()->Y) > 0.02)
            lines.push_back({run->Top, 0, {}});
        auto it = spacing.find(run->Font);
        // Measuring a font is costly next to a map lookup, so each font index is measured once per
        // call.
        if (it == spacing.end())
            it = spacing.emplace(run->Font, LineSpacingOf(doc.FontOf(*run))).first;
        // The tallest font on the line sets its height.
        lines.back().Height = std::max(lines.back().Height, it->second);
        lines.back().Runs.push_back(run);
    }
    return lines;
}

QString HtmlColor(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

QString Inch(double v)
{
    return QString::number(v, 'f', 3) + QStringLiteral("in");
}

// PDF text strings in UTF-16 so that any name survives.
QByteArray PdfString(const QString &text)
{
    // A hex string needs no escaping of brackets or backslashes. FEFF is the byte order mark that
    // tells a reader the text is UTF-16, so "A" becomes <FEFF0041>. A character outside the basic
    // plane is two QChars and comes out as its two surrogates.
    QByteArray hex = "<FEFF";
    for (QChar ch : text)
        hex += QByteArray::number(ch.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + ">";
}

// QPdfWriter always names itself as producer; an incremental update gives the document its own information
// dictionary (title, creator, producer) without rewriting what Qt wrote.
QByteArray WithDocumentInfo(const QByteArray &pdf, const QString &title, const QString &creator,
                            const QString &producer)
{
    // The last trailer and the last startxref describe the file as a whole. If either is absent or
    // they stand in the wrong order, the PDF is returned as it came, still readable but without
    // the new information.
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    const qsizetype startXrefAt = pdf.lastIndexOf("startxref");
    if (trailerAt < 0 || startXrefAt < trailerAt)
        return pdf;
    const QByteArray trailer = pdf.mid(trailerAt, startXrefAt - trailerAt);
    static const QRegularExpression sizeRe(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression rootRe(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression xrefRe(QStringLiteral("startxref\\s+(\\d+)"));
    const auto size = sizeRe.match(QString::fromLatin1(trailer));
    const auto root = rootRe.match(QString::fromLatin1(trailer));
    const auto prev = xrefRe.match(QString::fromLatin1(pdf.mid(startXrefAt)));
    if (!size.hasMatch() || !root.hasMatch() || !prev.hasMatch())
        return pdf;
    // /Size is one more than the highest object number in use, so it is itself the next free
    // number. With /Size 20 the new dictionary becomes object 20 and the new trailer says /Size
    // 21.
    const int object = size.captured(1).toInt();
    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    // Cross-reference offsets count bytes from the start of the file, so the position is taken
    // after the newline above and just before the object is added.
    const qsizetype objectAt = out.size();
    const QDateTime now = QDateTime::currentDateTime();
    out += QByteArray::number(object) + " 0 obj\n<<\n/Title " + PdfString(title) + "\n/Creator " + PdfString(creator) +
           "\n/Producer " + PdfString(producer) +
           "\n/CreationDate (D:" + now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + ")\n>>\nendobj\n";
    const qsizetype xrefAt = out.size();
    // The table lists the single new object. An entry must be exactly 20 bytes long: ten digits, a
    // blank, five digits, a blank, the letter n and a two-byte line end, here a blank and a
    // newline.
    out += "xref\n" + QByteArray::number(object) + " 1\n" + QByteArray::number(objectAt).rightJustified(10, '0') +
           " 00000 n \n";
    // Readers start from the last trailer, so it has to repeat /Root. /Prev leads them to the
    // earlier table, where the other objects are found.
    out += "trailer\n<<\n/Size " + QByteArray::number(object + 1) + "\n/Root " + root.captured(1).toLatin1() +
           "\n/Info " + QByteArray::number(object) + " 0 R\n/Prev " + prev.captured(1).toLatin1() +
           "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Painting

void PaintReportPage(QPainter &painter, const TReportDocument &document, int pageIndex, double dpiX, double dpiY)
{
    if (pageIndex < 0 || pageIndex >= document.PageCount())
        return;
    const TReportPage &page = document.Pages[size_t(pageIndex)];
    // The pen, font and hints changed below are put back by the restore at the end, so the
    // caller's painter keeps its state.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // No item has been drawn yet, so the first text sets its font whatever its index. After that
    // the font and its metrics change only when the index does.
    int currentFont = -1;
    QFontMetricsF metrics(painter.font());
    for (const TReportItem &item : page.Items) {
        switch (item.Kind) {
        case TReportItem::Fill:
            painter.fillRect(QRectF(QPointF(item.X * dpiX, item.Y * dpiY), QPointF(item.X2 * dpiX, item.Y2 * dpiY)),
                             item.Color);
            break;
        case TReportItem::Line: {
            QPen pen(Qt::black);
            // A thin rule never falls below one device unit: 0.01 inch is 12 units at 1200 dpi,
            // but at 48 dpi it would be 0.48 and is raised to 1.
            pen.setWidthF(std::max(1.0, item.Width * dpiX));
            // Square caps run half the pen's width past each end, so rules that meet at a corner
            // leave no notch.
            pen.setCapStyle(Qt::SquareCap);
            painter.setPen(pen);
            painter.drawLine(QPointF(item.X * dpiX, item.Y * dpiY), QPointF(item.X2 * dpiX, item.Y2 * dpiY));
            break;
        }
        case TReportItem::Text: {
            const TReportFont &font = document.FontOf(item);
            if (item.Font != currentFont) {
                painter.setFont(MakeQFont(font));
                // The metrics must come from the painter's own device; widths measured for the
                // screen would misplace centred and right-aligned text in a PDF.
                metrics = QFontMetricsF(painter.font(), painter.device());
                currentFont = item.Font;
            }
            painter.setPen(font.Color);
            // Aligned text is placed by its width on this device, so right edges and centres stay exact.
            const double width = metrics.horizontalAdvance(item.Content);
            // Anchor is the left edge, centre or right edge of the text, depending on Justify.
            // Right-aligned text 40 units wide, anchored at 7.5 inches on a 100 dpi device, starts
            // at 750 - 40 = 710.
            double x = item.Anchor * dpiX;
            if (item.Justify == pjCenter)
                x -= width / 2;
            else if (item.Justify == pjRight)
                x -= width;
            // drawText takes the baseline, so Y is the baseline here, while Top is the upper edge
            // used by the outputs that place text in boxes or lines.
            painter.drawText(QPointF(x, item.Y * dpiY), item.Content);
            break;
        }
        }
    }
    painter.restore();
}

// Gives a null image for a page that does not exist. A page of 8.5 x 11 inches at 96 dpi becomes
// 816 x 1056 pixels.
QImage RenderReportPage(const TReportDocument &document, int pageIndex, double dpi)
{
    if (pageIndex < 0 || pageIndex >= document.PageCount())
        return {};
    const TReportPage &page = document.Pages[size_t(pageIndex)];
    QImage image(int(std::lround(page.Width * dpi)), int(std::lround(page.Height * dpi)), QImage::Format_RGB32);
    // Fonts are sized in points, which the painter converts by the image's resolution. This must
    // be set before the painter starts, or the text would not grow with the page: 10 points are 20
    // pixels at 144 dpi.
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    // A new image holds undefined pixels, and the page items do not paint the paper itself.
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintReportPage(painter, document, pageIndex, dpi, dpi);
    return image;
}

// ---------------------------------------------------------------------------------------------------------------
// PDF

namespace
{
// The pages of the range as a PDF of their own papers at 1200 per inch; empty when the writer cannot start.
QByteArray ReportPdfBytes(const TReportDocument &document, int firstPage, int lastPage, const QString &title,
                          const QString &creator)
{
    const TPageRange range = RangeOf(document, firstPage, lastPage);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        constexpr int dpi = 1200;
        writer.setResolution(dpi);
        writer.setTitle(title);
        writer.setCreator(creator);
        // The first page's paper must be set before the painter begins, because begin opens that
        // page.
        if (range.First <= range.Last)
            writer.setPageLayout(LayoutOf(document.Pages[size_t(range.First)]));
        QPainter painter;
        if (!painter.begin(&writer))
            return QByteArray();
        for (int p = range.First; p <= range.Last; ++p) {
            if (p > range.First) {
                // A new layout takes effect with the next page, so it is set before newPage. Pages
                // of different sizes or orientations can follow each other this way.
                writer.setPageLayout(LayoutOf(document.Pages[size_t(p)]));
                writer.newPage();
            }
            PaintReportPage(painter, document, p, dpi, dpi);
        }
        // The painter ends first and the writer goes at the close of the block; only then is the
        // PDF complete in the buffer and may be read.
        painter.end();
    }
    return buffer.data();
}
} // namespace

void RenderReportToPdf(const TReportDocument &document, const QString &fileName, const TReportRenderOptions &options)
{
    const QByteArray pdf =
        ReportPdfBytes(document, options.FirstPage, options.LastPage, document.Title, options.Creator);
    // This is checked before the file is touched, so a file already there under that name is left
    // as it was.
    if (pdf.isEmpty())
        CannotWrite(fileName, QStringLiteral("The PDF writer could not start."));
    WriteWhole(fileName, WithDocumentInfo(pdf, document.Title, options.Creator, options.Producer));
}

// ---------------------------------------------------------------------------------------------------------------
// HTML

QString ReportToHtml(const TReportDocument &document, const TReportRenderOptions &options)
{
    const TPageRange range = RangeOf(document, options.FirstPage, options.LastPage);
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
            document.Title.toHtmlEscaped() + QStringLiteral("</title>\n<style>\n");
    html += QStringLiteral("body { background: transparent; }\n"
                           ".page { position: relative; margin: 0.2in auto; border: 1px solid #c0c0c0; "
                           "overflow: hidden; }\n"
                           ".page span { position: absolute; white-space: pre; line-height: 1; }\n"
                           ".page div { position: absolute; }\n</style>\n</head>\n<body>\n");
    html += QStringLiteral("<div class=\"toc\">\n<h2>Table Of Contents</h2>\n<ul>\n");
    for (int p = range.First; p <= range.Last; ++p)
        html += QStringLiteral("<li><a href=\"#page%1\">Page %1</a></li>\n").arg(p + 1);
    html += QStringLiteral("</ul>\n</div>\n");
    for (int p = range.First; p <= range.Last; ++p) {
        const TReportPage &page = document.Pages[size_t(p)];
        html += QStringLiteral("<div class=\"page\" id=\"page%1\" style=\"width: %2; height: %3;\">\n")
                    .arg(p + 1)
                    .arg(Inch(page.Width), Inch(page.Height));
        for (const TReportItem &item : page.Items) {
            switch (item.Kind) {
            case TReportItem::Fill:
                html += QStringLiteral("<div style=\"left: %1; top: %2; width: %3; height: %4; background: %5;\">"
                                       "</div>\n")
                            .arg(Inch(item.X), Inch(item.Y), Inch(item.X2 - item.X), Inch(item.Y2 - item.Y),
                                 HtmlColor(item.Color));
                break;
            case TReportItem::Line: {
                // A rule is drawn as one border of an empty box, so it has to be taken as either
                // vertical or horizontal; the longer extent decides. From (1, 2) to (1, 5) it is
                // vertical and 3 inches high. The smaller coordinates give the corner, whichever
                // way the line was drawn.
                const bool vertical = std::abs(item.X2 - item.X) < std::abs(item.Y2 - item.Y);
                const double x = std::min(item.X, item.X2), y = std::min(item.Y, item.Y2);
                html += vertical ? QStringLiteral("<div style=\"left: %1; top: %2; height: %3; border-left: 1px "
                                                  "solid #000;\"></div>\n")
                                       .arg(Inch(x), Inch(y), Inch(std::abs(item.Y2 - item.Y)))
                                 : QStringLiteral("<div style=\"left: %1; top: %2; width: %3; border-top: 1px "
                                                  "solid #000;\"></div>\n")
                                       .arg(Inch(x), Inch(y), Inch(std::abs(item.X2 - item.X)));
                break;
            }
            case TReportItem::Text: {
                const TReportFont &f = document.FontOf(item);
                // CSS places the upper left corner of the box, so X and Top are used here instead
                // of the anchor and the baseline. Apostrophes are taken out of the font name
                // because it stands between apostrophes in the style.
                QString style = QStringLiteral("left: %1; top: %2; font-family: '%3'; font-size: %4pt;")
                                    .arg(Inch(item.X), Inch(item.Top), QString(f.Name).remove(u'\''))
                                    .arg(f.Size);
                if (f.Bold)
                    style += QStringLiteral(" font-weight: bold;");
                if (f.Italic)
                    style += QStringLiteral(" font-style: italic;");
                if (f.Underline)
                    style += QStringLiteral(" text-decoration: underline;");
                if (f.Color != QColor(Qt::black))
                    style += QStringLiteral(" color: %1;").arg(HtmlColor(f.Color));
                // Both values go into one arg call, which fills the places in a single pass. With
                // two calls, a "%2" inside the style or the report's text could be taken for a
                // place to fill.
                html += QStringLiteral("<span style=\"%1\">%2</span>\n").arg(style, item.Content.toHtmlEscaped());
                break;
            }
            }
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html;
}

void RenderReportToHtml(const TReportDocument &document, const QString &fileName, const TReportRenderOptions &options)
{
    WriteWhole(fileName, "\xEF\xBB\xBF" + ReportToHtml(document, options).toUtf8());
}

// ---------------------------------------------------------------------------------------------------------------
// RTF: one paragraph per line of the page, its runs placed by tab stops, a page break before every page but the
// first.

QByteArray ReportToRtf(const TReportDocument &document, const TReportRenderOptions &options)
{
    const TPageRange range = RangeOf(document, options.FirstPage, options.LastPage);
    constexpr double px = 96.0; // the document's layout unit
    // The report prints headers and footers inside the page's margins, where a word processor puts no text of the
    // body: the file's margins leave room for every line, so that each page's lines stay on their page.
    double marginTop = 0, marginBottom = 0;
    // The first pass finds the margins for the whole file, since the second one needs marginTop to
    // place the first line of each page. With a top margin of 1 inch and a header at 0.5, the
    // file's margin becomes 0.5. On an 11 inch page, a footer at 10.4 that is 0.2 high leaves 0.4
    // at the bottom.
    for (int p = range.First; p <= range.Last; ++p) {
        const TReportPage &page = document.Pages[size_t(p)];
        if (p == range.First)
            marginTop = page.MarginTop, marginBottom = page.MarginBottom;
        for (const TTextLine &line : LinesOf(document, p)) {
            marginTop = std::min(marginTop, line.Top);
            marginBottom = std::min(marginBottom, page.Height - (line.Top + line.Height));
        }
    }
    marginTop = std::max(0.0, marginTop);
    // A little below the last line, for the word processor's rounding of each line to its own units.
    marginBottom = std::max(0.0, marginBottom - 0.02);
    QTextDocument doc;
    QTextCursor cursor(&doc);
    bool firstBlock = true;
    for (int p = range.First; p <= range.Last; ++p) {
        const TReportPage &page = document.Pages[size_t(p)];
        double previousBottom = marginTop;
        bool firstOnPage = true;
        for (const TTextLine &line : LinesOf(document, p)) {
            QTextBlockFormat bf;
            QList<QTextOption::Tab> tabs;
            // Word processors take no tab stop at the margin itself, and a tab would carry the text to the next
            // stop: a line's first run that starts at the margin goes in without one.
            const auto atMargin = [&](const TReportItem *run) {
                // Runs left of the margin pass this test too, as the difference is then negative.
                return run == line.Runs.front() && run->Justify == pjLeft && run->Anchor - page.MarginLeft < 0.005;
            };
            // One tab stop is made for each run that is not at the margin, in the order of the
            // runs. The text loop below writes one tab character by the same test; if the two
            // disagreed, later runs would land on the wrong stops.
            for (const TReportItem *run : line.Runs) {
                if (atMargin(run))
                    continue;
                // Tab stops count from the left margin: an anchor at 4.25 with a margin of 1 gives
                // 3.25 * 96 = 312.
                const double at = std::max(0.0, run->Anchor - page.MarginLeft) * px;
                const QTextOption::TabType type = run->Justify == pjRight    ? QTextOption::RightTab
                                                  : run->Justify == pjCenter ? QTextOption::CenterTab
                                                                             : QTextOption::LeftTab;
                tabs.append(QTextOption::Tab(at, type));
            }
            bf.setTabPositions(tabs);
            // The gap above a line is what remains after the previous one. Lines that overlap on
            // the page get no gap, since a negative one is cut to zero.
            bf.setTopMargin(std::max(0.0, line.Top - previousBottom) * px);
            // Each line as high as on the report's page: a word processor's own line height for the font would
            // add up down the page and push its last lines (the footer) onto a page of their own.
            bf.setLineHeight(line.Height * px, QTextBlockFormat::FixedHeight);
            if (firstOnPage && p > range.First)
                bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            // A new QTextDocument already has one empty block. The first line takes it over;
            // inserting a block there would leave an empty paragraph at the top.
            if (firstBlock)
                cursor.setBlockFormat(bf);
            else
                cursor.insertBlock(bf);
            firstBlock = false;
            firstOnPage = false;
            for (const TReportItem *run : line.Runs) {
                const TReportFont &f = document.FontOf(*run);
                QTextCharFormat cf;
                cf.setFontFamilies({f.Name});
                cf.setFontPointSize(f.Size);
                cf.setFontWeight(f.Bold ? QFont::Bold : QFont::Normal);
                cf.setFontItalic(f.Italic);
                cf.setFontUnderline(f.Underline);
                cf.setForeground(f.Color);
                cursor.insertText(atMargin(run) ? run->Content : QStringLiteral("\t") + run->Content, cf);
            }
            previousBottom = line.Top + line.Height;
        }
    }
    QByteArray rtf = rtf::WriteRtf(doc);
    // The paper and margins go on a line of their own before the first paragraph, where report files carry them.
    if (range.First <= range.Last) {
        const TReportPage &page = document.Pages[size_t(range.First)];
        // RTF measures in twips, 1440 to the inch, so 8.5 inches become 12240.
        auto tw = [](double inches) { return QByteArray::number(int(std::lround(inches * 1440))); };
        QByteArray setup = "\\paperw" + tw(page.Width) + "\\paperh" + tw(page.Height) + "\\margl" +
                           tw(page.MarginLeft) + "\\margr" + tw(page.MarginRight) + "\\margt" + tw(marginTop) +
                           "\\margb" + tw(marginBottom);
        if (page.Width > page.Height)
            setup += "\\landscape";
        // The setup goes in just before this control word, which is looked up in the finished
        // text. If the writer stops producing it, the paper and margins are left out.
        const qsizetype at = rtf.indexOf("\\viewkind4");
        if (at >= 0)
            rtf.insert(at, setup + "\r\n");
    }
    return rtf;
}

void RenderReportToRtf(const TReportDocument &document, const QString &fileName, const TReportRenderOptions &options)
{
    WriteWhole(fileName, ReportToRtf(document, options));
}

// ---------------------------------------------------------------------------------------------------------------
// Text: each page as a grid of characters, ten to the inch and six lines to the inch, with at least one blank
// between runs; a form feed ends every page but the last.

QString ReportToText(const TReportDocument &document, const TReportRenderOptions &options)
{
    const TPageRange range = RangeOf(document, options.FirstPage, options.LastPage);
    constexpr double columnsPerInch = 10.0, rowsPerInch = 6.0;
    QString out;
    for (int p = range.First; p <= range.Last; ++p) {
        const TReportPage &page = document.Pages[size_t(p)];
        QStringList rows;
        for (const TTextLine &line : LinesOf(document, p)) {
            // The row a line belongs on, counted from the top margin: 2 inches down with a margin
            // of 0.5 gives 1.5 * 6 = row 9. Headers above the margin come out negative and get no
            // blank rows before them. A line whose row is already taken goes on the next free one,
            // so no line overwrites another.
            const int wanted = int(std::lround((line.Top - page.MarginTop) * rowsPerInch));
            while (rows.size() < wanted)
                rows << QString();
            QString text;
            for (const TReportItem *run : line.Runs) {
                // Characters stand in for width here. Right-aligned "123.45" anchored 4.5 inches
                // from the margin ends at column 45 and so starts at 45 - 6 = 39.
                int column = int(std::lround((run->Anchor - page.MarginLeft) * columnsPerInch));
                if (run->Justify == pjRight)
                    column -= int(run->Content.size());
                else if (run->Justify == pjCenter)
                    column -= int(run->Content.size()) / 2;
                const int free = text.isEmpty() ? 0 : int(text.size()) + 1;
                // A run that would touch or overlap the text before it is moved right, which costs
                // alignment but loses no characters. The zero for an empty row also catches
                // columns left of the margin.
                column = std::max(column, free);
                text = text.leftJustified(column, u' ') + run->Content;
            }
            rows << text;
        }
        out += rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        if (p < range.Last)
            out += QStringLiteral("\f\r\n");
    }
    return out;
}

void RenderReportToText(const TReportDocument &document, const QString &fileName, const TReportRenderOptions &options)
{
    QString text = ReportToText(document, options);
    // The whole text in one 8-bit code page when it fits, as other report files are; otherwise UTF-8 with a mark.
    bool latin = true;
    // One character above 0xFF switches the whole file: "é" still fits in one byte, while "€"
    // makes everything UTF-8.
    for (QChar ch : text)
        if (ch.unicode() > 0xFF) {
            latin = false;
            break;
        }
    WriteWhole(fileName, latin ? text.toLatin1() : "\xEF\xBB\xBF" + text.toUtf8());
}

// ---------------------------------------------------------------------------------------------------------------
// Spreadsheet: every line of every page is a row; the columns are the positions runs are aligned at, gathered
// over the whole report so that one column of a table stays one column of the sheet.

void RenderReportToXlsx(const TReportDocument &document, const QString &fileName, const TReportRenderOptions &options)
{
    const TPageRange range = RangeOf(document, options.FirstPage, options.LastPage);
    std::vector<std::vector<TTextLine>> pages;
    std::vector<double> anchors;
    for (int p = range.First; p <= range.Last; ++p) {
        pages.push_back(LinesOf(document, p));
        for (const TTextLine &line : pages.back())
            for (const TReportItem *run : line.Runs)
                anchors.push_back(run->Justify == pjLeft ? run->X : run->Anchor);
    }
    std::sort(anchors.begin(), anchors.end());
    std::vector<double> columns; // the first anchor of each cluster
    for (double a : anchors)
        if (columns.empty() || a - columns.back() > 0.1)
            columns.push_back(a);
    auto columnOf = [&](const TReportItem *run) {
        const double a = run->Justify == pjLeft ? run->X : run->Anchor;
        // Finds the last column that starts at or before the run: for 1.04 upper_bound stops at
        // 1.50, and one step back is column 0. The tiny addition keeps an anchor equal to a
        // column's start in that column.
        const auto it = std::upper_bound(columns.begin(), columns.end(), a + 1e-9);
        return lxw_col_t(std::max<std::ptrdiff_t>(0, (it - columns.begin()) - 1));
    };

    const auto fill = [&](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Report");
        lxw_format *bold = workbook_add_format(wb);
        format_set_bold(bold);
        // Matches plain decimals only. Text such as "007" or "1,234.50" stays a string, so leading
        // zeros and grouping are kept as printed.
        static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?$"));
        // The extra element keeps the vector from being empty when the report has no text. Widths
        // start at 8 characters.
        std::vector<int> widths(columns.size() + 1, 8);
        std::vector<lxw_row_t> breaks;
        lxw_row_t row = 0;
        for (const auto &lines : pages) {
            // The break goes before the first row of each later page: after a first page of 20
            // lines row is 20, and the break falls below the twentieth row. Zero is left out
            // because it marks the end of the list.
            if (row > 0)
                breaks.push_back(row);
            for (const TTextLine &line : lines) {
                for (const TReportItem *run : line.Runs) {
                    const lxw_col_t col = columnOf(run);
                    lxw_format *format = document.FontOf(*run).Bold ? bold : nullptr;
                    const QByteArray text = run->Content.toUtf8();
                    if (number.match(run->Content).hasMatch())
                        worksheet_write_number(ws, row, col, run->Content.toDouble(), format);
                    else
                        worksheet_write_string(ws, row, col, text.constData(), format);
                    // The present width is the lower bound, so a column can only grow, up to 60.
                    // Ten characters ask for 12, and a later run of three asks for 5 but leaves
                    // 12.
                    widths[col] = std::clamp(int(run->Content.size()) + 2, widths[col], 60);
                }
                ++row;
            }
        }
        for (size_t c = 0; c < widths.size(); ++c)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
        if (!breaks.empty()) {
            // The library takes no count; it reads the breaks up to a zero.
            breaks.push_back(0);
            worksheet_set_h_pagebreaks(ws, breaks.data());
        }
        // The properties hold bare pointers, so the bytes need named variables that live until
        // workbook_set_properties has run.
        const QByteArray title = document.Title.toUtf8();
        const QByteArray author = options.Producer.toUtf8();
        lxw_doc_properties props{};
        props.title = const_cast<char *>(title.constData());
        props.company = const_cast<char *>(author.constData());
        workbook_set_properties(wb, &props);
    };
    WriteXlsxFile(fileName, fill, [&](const QString &why) { CannotWrite(fileName, why); });
}

// ---------------------------------------------------------------------------------------------------------------
// Printer

namespace
{
// No value means the system is asked. An empty list is a value of its own and stands for a machine
// without printers.
std::optional<QStringList> gPrintersOverride;
}

void SetInstalledPrintersOverride(std::optional<QStringList> printers)
{
    gPrintersOverride = std::move(printers);
}

QStringList InstalledPrinters()
{
    return gPrintersOverride ? *gPrintersOverride : QPrinterInfo::availablePrinterNames();
}

QString DefaultPrinterName()
{
    // The first name in the override counts as the default printer.
    if (gPrintersOverride)
        return gPrintersOverride->isEmpty() ? QString() : gPrintersOverride->front();
    return QPrinterInfo::defaultPrinterName();
}

// Sends the chosen pages to the print service as one PDF. Having no printer, no PDF or a refused
// job raises an exception, while a range that holds no pages returns quietly with nothing sent.
void PrintReport(const TReportDocument &document, const TReportPrintJob &job)
{
    const QStringList printers = InstalledPrinters();
    if (printers.isEmpty())
        throw Exception(QStringLiteral("No printer has been installed."));
    // The chosen printer or, when none was chosen, the default one; never another in place of a chosen one that
    // is gone: the print service then says it does not know it.
    const QString printer = job.PrinterName.isEmpty() ? DefaultPrinterName() : job.PrinterName;
    const TPageRange range = RangeOf(document, job.FirstPage, job.LastPage);
    if (range.First > range.Last)
        return;
    // The PDF holds just the pages of the range, so the submission needs no page numbers of its
    // own.
    const QByteArray pdf = ReportPdfBytes(document, job.FirstPage, job.LastPage, job.JobTitle, GetProductName());
    if (pdf.isEmpty())
        throw Exception(QStringLiteral("The printer \"%1\" could not be started.").arg(printer));
    TPrintSubmission submission;
    submission.Printer = printer;
    submission.Title = job.JobTitle.isEmpty() ? TPrinterRegistry::ReportJobTitle() : job.JobTitle;
    // A count of zero or less still prints one copy.
    submission.Copies = std::max(1, job.Copies);
    submission.Options = job.Options;
    QString error;
    if (!SubmitPdfPrint(submission, pdf, &error))
        throw EPrintNotAccepted(error);
}
