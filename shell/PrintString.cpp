/*
 * Lays out text lines on pages and either prints them or only counts the pages. Margins in inches
 * become a pixel rectangle inside the printable area, then a loop runs header, lines and footer
 * for each page until the lines run out or a callback clears carryOn. Both modes share that loop;
 * measuring paints into a picture and skips the text and the print job calls.
 */
#include "shell/PrintString.h"

#include "util/ScopeGuard.h"
#include "util/StringList.h"
#include "util/SysUtils.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPicture>
#include <QPrinter>

int PrintString(const TStringList &lines, const QFont &font, bool measureOnly, double leftMargin, double rightMargin,
                double topMargin, double bottomMargin, double linesPerInch, const TPrintStringCallback &header,
                const TPrintStringCallback &footer, QPrinter &printer)
{
    // Physical page and printable area in device pixels; the painter's origin is the printable area's corner.
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect printable = printer.pageRect(QPrinter::DevicePixel).toRect();
    const int dpiX = printer.logicalDpiX();
    const int dpiY = printer.logicalDpiY();
    const int offsetX = printable.left();
    const int offsetY = printable.top();
    const int pageWidth = printable.width();
    const int pageHeight = printable.height();

    // The larger of margin and unprintable edge wins, measured from the paper's corner. At 600 dpi
    // a 0.5 inch margin is 300 pixels; if printing can start at 100, left is 300 here and 200 once
    // offsetX is taken off below.
    int left = std::max(int(DelphiRound(dpiX * leftMargin)), offsetX);
    int top = std::max(int(DelphiRound(dpiY * topMargin)), offsetY);
    int right = std::min(paper.width() - int(DelphiRound(dpiX * rightMargin)), pageWidth + offsetX);
    int bottom = std::min(paper.height() - int(DelphiRound(dpiY * bottomMargin)), pageHeight + offsetY);
    if (left >= right || top >= bottom)
        throw EPrinter(QStringLiteral(
            "PrintString: the supplied margins are too large, there is no area to print left on the page."));
    left -= offsetX;
    right -= offsetX;
    top -= offsetY;
    bottom -= offsetY;
    // QRect takes inclusive corners, hence the - 1; with top at 0 the header area has no height.
    const QRect headerArea(QPoint(left, 0), QPoint(right - 1, top - 1));
    const QRect footerArea(QPoint(left, bottom), QPoint(right - 1, pageHeight - 1));

    const int spacing = std::max(1, int(DelphiRound(dpiY / linesPerInch)));
    // Measured against the printer even when only counting, so both modes break pages at the same
    // lines.
    const QFontMetrics metrics(font, &printer);
    const int textHeight = metrics.boundingRect(QStringLiteral("\u00C4y")).height();

    // Measuring paints into a throw-away picture, so no print job is started and callbacks still get a painter.
    QPicture scratch;
    QPainter painter;
    const bool started = measureOnly ? painter.begin(&scratch) : painter.begin(&printer);
    if (!started)
        throw EPrinter(QStringLiteral("Printing could not be started."));
    painter.setFont(font);

    int page = 1;
    int line = 0;
    bool carryOn = true;
    {
        const TScopeFail abort([&] {
            if (!measureOnly)
                printer.abort();
            painter.end();
        });
        while (line < lines.Count() && carryOn) {
            if (header) {
                painter.save();
                header(painter, page, carryOn, headerArea);
                painter.restore();
                painter.setFont(font);
            }
            if (carryOn) {
                int y = top;
                // A line is taken only if its full text height fits. With top 200, bottom 1000,
                // textHeight 90 and spacing 100, y runs from 200 to 900, which is eight lines.
                while (line < lines.Count() && y <= bottom - textHeight) {
                    if (!measureOnly)
                        painter.drawText(QRect(left, y, right - left, spacing),
                                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, lines[line]);
                    ++line;
                    y += spacing;
                }
            }
            if (carryOn && footer) {
                painter.save();
                footer(painter, page, carryOn, footerArea);
                painter.restore();
                painter.setFont(font);
            }
            // A page is added only when lines remain, so no blank page follows the last one. An
            // empty list skips the loop and returns 1.
            if (line < lines.Count() && carryOn) {
                ++page;
                if (!measureOnly)
                    printer.newPage();
            }
        }
    }
    if (!carryOn && !measureOnly)
        printer.abort();
    painter.end();
    return carryOn ? page : 0;
}
