/*
 * Converts pixels to twips and shifts tab stops between two origins, the left margin and the start
 * of the paragraph's first line.
 */
#include "richtext/RtfFormat.h"

#include <QTextFormat>

#include <cmath>

namespace rtf
{

int PixelsToTwips(double pixels)
{
    return int(std::lround(pixels * kTwipsPerPixel));
}

double LineStart(const QTextBlockFormat &format)
{
    return format.leftMargin() + format.textIndent();
}

QList<QTextOption::Tab> StopsFromMargin(const QTextBlockFormat &format)
{
    QList<QTextOption::Tab> stops = format.tabPositions();
    const double start = LineStart(format);
    for (QTextOption::Tab &stop : stops)
        stop.position += start;
    return stops;
}

void SetStopsFromMargin(QTextBlockFormat &format, QList<QTextOption::Tab> stops)
{
    // A stop before the line start comes out negative, which the layout never reaches, as on paper.
    const double start = LineStart(format);
    for (QTextOption::Tab &stop : stops)
        stop.position -= start;
    format.setTabPositions(stops);
}

void SetIndents(QTextBlockFormat &format, double leftMargin, double textIndent)
{
    // Read while the old indents still hold, or the stops would move with the line start. When the
    // start goes from 24 to 48, a stop held at 72 becomes 48, still 96 from the margin.
    const QList<QTextOption::Tab> stops = StopsFromMargin(format);
    format.setLeftMargin(leftMargin);
    format.setTextIndent(textIndent);
    if (!stops.isEmpty())
        SetStopsFromMargin(format, stops);
}

} // namespace rtf
