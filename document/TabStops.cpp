#include "document/TabStops.h"

#include "richtext/RtfFormat.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tabstops
{

namespace
{

// The stops of a laid-out block that one of its tabs reaches with too little room, by their index.
QList<int> ReachedStops(const QTextBlock &block)
{
    QList<int> reached;
    const QTextLayout *layout = block.layout();
    const QList<QTextOption::Tab> stops = block.blockFormat().tabPositions();
    if (!layout || stops.isEmpty())
        return reached;
    const QString text = block.text();
    const QTextDocument *document = block.document();
    QPaintDevice *device = document->documentLayout()->paintDevice();
    for (qsizetype i = text.indexOf(QLatin1Char('\t')); i >= 0; i = text.indexOf(QLatin1Char('\t'), i + 1)) {
        const QTextLine line = layout->lineForTextPosition(int(i));
        if (!line.isValid())
            continue;
        const double before = line.cursorToX(int(i)), after = line.cursorToX(int(i) + 1);
        QTextCursor at(block);
        at.setPosition(block.position() + int(i) + 1);
        const QFontMetricsF metrics(at.charFormat().font(), device);
        if (after - before >= metrics.horizontalAdvance(QLatin1Char(' ')))
            continue;
        // Only a stop of the block's own can be skipped; the default stops beyond them stay as they are.
        const double position = after - line.x();
        const double scale = device ? device->logicalDpiX() / 96.0 : 1.0;
        for (int s = 0; s < stops.size(); ++s)
            if (std::abs(stops[s].position * scale - position) < 0.75 && !reached.contains(s))
                reached.append(s);
    }
    return reached;
}

} // namespace

QList<QTextOption::Tab> FromLineStart(const QTextBlockFormat &format, double distance, double limit)
{
    const double start = rtf::LineStart(format);
    QList<QTextOption::Tab> tabs;
    double last = start;
    for (QTextOption::Tab tab : rtf::StopsFromMargin(format))
        if (tab.position > start) {
            last = std::max(last, tab.position);
            tab.position -= start;
            tabs.append(tab);
        }
    if (distance > 0)
        for (double at = (std::floor(last / distance + 1e-6) + 1) * distance; at <= limit; at += distance)
            tabs.append(QTextOption::Tab(at - start, QTextOption::LeftTab));
    return tabs;
}

double DefaultTabDistance(const QTextDocument &document)
{
    const double distance = document.defaultTextOption().tabStopDistance();
    return distance > 0 ? distance : rtf::TwipsToPixels(rtf::kDefaultTabTwips);
}

void MeasureFromLineStart(QTextDocument &document, double limit)
{
    const double distance = DefaultTabDistance(document);
    QTextCursor c(&document);
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        if (!b.text().contains(QLatin1Char('\t')))
            continue;
        QTextBlockFormat f = b.blockFormat();
        f.setTabPositions(FromLineStart(f, distance, limit));
        c.setPosition(b.position());
        c.setBlockFormat(f);
    }
}

bool SkipReachedStops(QTextDocument &document)
{
    return SkipReachedStops(document, document.begin(), QTextBlock());
}

bool SkipReachedStops(QTextDocument &document, const QTextBlock &from, const QTextBlock &to)
{
    bool any = false;
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    // Each pass can move later text onto a further stop that it then reaches; a line has only so many stops.
    for (int pass = 0; pass < 8; ++pass) {
        bool changed = false;
        QTextCursor c(&document);
        QTextBlock last;
        for (QTextBlock b = from; b.isValid() && b != to; b = b.next()) {
            last = b;
            const QList<int> reached = ReachedStops(b);
            if (reached.isEmpty())
                continue;
            QTextBlockFormat f = b.blockFormat();
            QList<QTextOption::Tab> tabs = f.tabPositions();
            for (qsizetype k = tabs.size() - 1; k >= 0; --k)
                if (reached.contains(int(k)))
                    tabs.removeAt(k);
            f.setTabPositions(tabs);
            c.setPosition(b.position());
            c.setBlockFormat(f);
            changed = true;
        }
        if (!changed)
            break;
        any = true;
        // Lays the changed blocks out again: the whole document, or up to the end of the stretch.
        if (to.isValid())
            layout->blockBoundingRect(last);
        else
            document.size();
    }
    return any;
}

void SkipReachedStopsFromMargin(QTextDocument &document, double width)
{
    std::unique_ptr<QTextDocument> laidOut(document.clone());
    laidOut->setDocumentMargin(0);
    MeasureFromLineStart(*laidOut, width);
    laidOut->setTextWidth(width);
    laidOut->size();
    if (!SkipReachedStops(*laidOut))
        return;
    // A block whose stops changed gets the stops left in the layout, the default ones among them (so that a default
    // stop the text reached is skipped too); those before the line start stay as they were.
    QTextCursor c(&document);
    QTextBlock laid = laidOut->begin();
    for (QTextBlock b = document.begin(); b.isValid() && laid.isValid(); b = b.next(), laid = laid.next()) {
        if (!b.text().contains(QLatin1Char('\t')))
            continue;
        QTextBlockFormat f = b.blockFormat();
        if (laid.blockFormat().tabPositions() == FromLineStart(f, DefaultTabDistance(document), width))
            continue;
        QList<QTextOption::Tab> tabs;
        for (const QTextOption::Tab &tab : f.tabPositions())
            if (tab.position <= 0)
                tabs.append(tab);
        tabs.append(laid.blockFormat().tabPositions());
        f.setTabPositions(tabs);
        c.setPosition(b.position());
        c.setBlockFormat(f);
    }
}

} // namespace tabstops
