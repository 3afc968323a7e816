#include "document/RichEditRuler.h"

#include "document/OvCustomRichEdit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace
{

constexpr double kPixelsPerPoint = 96.0 / 72.0;
constexpr double kPixelsPerInch = 96.0;
constexpr int kMarkerHalf = 5;

QPainterPath Triangle(double x, double baseY, bool pointingDown)
{
    QPainterPath path;
    const double tip = pointingDown ? baseY + kMarkerHalf : baseY - kMarkerHalf;
    path.moveTo(x - kMarkerHalf, baseY);
    path.lineTo(x + kMarkerHalf, baseY);
    path.lineTo(x, tip);
    path.closeSubpath();
    return path;
}

} // namespace

// Repaints when the caret moves, the text or its formatting changes, or the edit scrolls sideways,
// since each can move the marks. The contentsChanged connection belongs to the document the edit
// holds now, so giving the edit another document would need a new connection.
TRichEditRuler::TRichEditRuler(TOvCustomRichEdit &edit, QWidget *parent) : QWidget(parent), fEdit(edit)
{
    setObjectName(QStringLiteral("Ruler1"));
    setToolTip(
        QStringLiteral("Drag the markers to set the indents; click to add a tab stop, drag it off to remove it"));
    setStatusTip(toolTip());
    connect(&fEdit, &QTextEdit::cursorPositionChanged, this, qOverload<>(&QWidget::update));
    connect(fEdit.document(), &QTextDocument::contentsChanged, this, qOverload<>(&QWidget::update));
    connect(fEdit.horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize TRichEditRuler::sizeHint() const
{
    return {400, fontMetrics().height() + 14};
}

// Goes through the parent's coordinates because the ruler and the edit's viewport are separate
// widgets: parentWidget() must exist and be an ancestor of the viewport. The scroll value is
// subtracted so the marks follow the text when it scrolls sideways.
double TRichEditRuler::ToRuler(double documentX) const
{
    const QPoint origin = fEdit.viewport()->mapTo(parentWidget(), QPoint(0, 0)) - pos();
    return origin.x() + fEdit.document()->documentMargin() + documentX - fEdit.horizontalScrollBar()->value();
}

// One document pixel is one ruler pixel, so the inverse only takes off the place where document
// position 0 falls.
double TRichEditRuler::ToDocument(double rulerX) const
{
    return rulerX - ToRuler(0);
}

// In pixels, not points: callers scale the right indent to pixels before taking it off this width.
// Never negative, even when the viewport is narrower than its two margins.
double TRichEditRuler::TextWidth() const
{
    return std::max(0.0, fEdit.viewport()->width() - 2 * fEdit.document()->documentMargin());
}

void TRichEditRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Window));
    const double left = ToRuler(0), right = ToRuler(TextWidth());
    const QRectF band(left, 3, right - left, r.height() - 6);
    p.fillRect(band, palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(band);

    // Inch numbers with eighth-inch ticks.
    QFont small = font();
    // The floor of 6 also covers a font sized in pixels, for which Qt reports a point size of -1.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
    p.setFont(small);
    p.setPen(palette().color(QPalette::WindowText));
    // Ticks stand 12 pixels apart (96 / 8). Counting starts at 1, so the margin gets no mark; the
    // 8th gives the number 1, the 4th a taller half-inch tick.
    for (int eighth = 1; left + eighth * kPixelsPerInch / 8 < right; ++eighth) {
        const double x = left + eighth * kPixelsPerInch / 8;
        if (eighth % 8 == 0)
            p.drawText(QRectF(x - 10, band.top(), 20, band.height()), Qt::AlignCenter, QString::number(eighth / 8));
        else {
            const double h = eighth % 4 == 0 ? 4 : 2;
            p.drawLine(QPointF(x, band.center().y() - h / 2), QPointF(x, band.center().y() + h / 2));
        }
    }

    TParaAttributes &para = fEdit.Paragraph();
    const double first = para.FirstIndent() * kPixelsPerPoint;
    // The left indent is counted from the first line, not from the margin: a first indent of 36
    // and a left indent of -36 put the other lines at the margin.
    const double rest = first + para.LeftIndent() * kPixelsPerPoint;
    const double rightIndent = TextWidth() - para.RightIndent() * kPixelsPerPoint;
    p.setPen(palette().color(QPalette::Dark));
    p.setBrush(palette().color(QPalette::Button));
    p.drawPath(Triangle(ToRuler(first), band.top(), true));
    p.drawPath(Triangle(ToRuler(rest), band.bottom(), false));
    p.drawPath(Triangle(ToRuler(rightIndent), band.bottom(), false));

    // Tab stops as small "L" marks.
    p.setPen(QPen(palette().color(QPalette::WindowText), 1.5));
    for (int i = 0; i < para.TabCount(); ++i) {
        const double x = ToRuler(para.Tab(i) * kPixelsPerPoint);
        const double y = band.bottom() - 2;
        p.drawLine(QPointF(x, y - 5), QPointF(x, y));
        p.drawLine(QPointF(x, y), QPointF(x + 4, y));
    }
}

void TRichEditRuler::mousePressEvent(QMouseEvent *event)
{
    if (fEdit.isReadOnly() || event->button() != Qt::LeftButton)
        return;
    // The hit test computes the marker positions as paintEvent does; a change to one has to be
    // made in the other.
    TParaAttributes &para = fEdit.Paragraph();
    const double x = event->position().x(), y = event->position().y();
    const double first = ToRuler(para.FirstIndent() * kPixelsPerPoint);
    const double rest = ToRuler((para.FirstIndent() + para.LeftIndent()) * kPixelsPerPoint);
    const double right = ToRuler(TextWidth() - para.RightIndent() * kPixelsPerPoint);
    // The first-line marker hangs from the top and the other two stand at the bottom, so the half
    // that was pressed tells them apart when they share an x. Where the left and right markers
    // overlap, the left one is taken.
    const bool upper = y < height() / 2.0;
    fDrag = TDrag::None;
    if (upper && std::abs(x - first) <= kMarkerHalf + 1)
        fDrag = TDrag::First;
    else if (!upper && std::abs(x - rest) <= kMarkerHalf + 1)
        fDrag = TDrag::Left;
    else if (!upper && std::abs(x - right) <= kMarkerHalf + 1)
        fDrag = TDrag::Right;
    if (fDrag != TDrag::None)
        return;
    // Runs before a stop is added, so a click within 3 pixels of an existing stop picks that one
    // up instead of placing another beside it.
    for (int i = 0; i < para.TabCount(); ++i)
        if (std::abs(x - ToRuler(para.Tab(i) * kPixelsPerPoint)) <= 3) {
            fDrag = TDrag::Tab;
            fTabIndex = i;
            return;
        }
    // A click on free ruler adds a tab stop there, kept in order.
    const int points = int(std::lround(ToDocument(x) / kPixelsPerPoint));
    // Nothing is added at or left of the margin, or once the paragraph holds kMaxTabs stops. A
    // click 96 pixels into the text gives 96 / (96 / 72) = 72 points.
    if (points <= 0 || para.TabCount() >= TParaAttributes::kMaxTabs)
        return;
    QList<int> tabs;
    for (int i = 0; i < para.TabCount(); ++i)
        tabs.append(para.Tab(i));
    tabs.append(points);
    std::sort(tabs.begin(), tabs.end());
    para.SetTabCount(int(tabs.size()));
    for (int i = 0; i < tabs.size(); ++i)
        para.SetTab(i, tabs[i]);
    update();
}

// A tab stop waits for the release: ApplyDrag sorts the stops again, after which fTabIndex could
// point at a different one.
void TRichEditRuler::mouseMoveEvent(QMouseEvent *event)
{
    if (fDrag != TDrag::None && fDrag != TDrag::Tab)
        ApplyDrag(event->position().x(), false);
}

void TRichEditRuler::mouseReleaseEvent(QMouseEvent *event)
{
    if (fDrag != TDrag::None) {
        const double y = event->position().y();
        // Only a tab stop can be pulled off, by letting go more than 8 pixels above or below the
        // ruler.
        ApplyDrag(event->position().x(), fDrag == TDrag::Tab && (y < -8 || y > height() + 8));
    }
    fDrag = TDrag::None;
    fTabIndex = -1;
}

void TRichEditRuler::ApplyDrag(double rulerX, bool remove)
{
    TParaAttributes &para = fEdit.Paragraph();
    const int points = std::max(0, int(std::lround(ToDocument(rulerX) / kPixelsPerPoint)));
    switch (fDrag) {
    case TDrag::First:
        // The other lines stay where they are.
        {
            // With first 36 and left -36 the other lines start at 0; dragging the first line to 18
            // stores left as 0 - 18 = -18, which still puts them at 0.
            const int rest = para.FirstIndent() + para.LeftIndent();
            para.SetFirstIndent(points);
            para.SetLeftIndent(rest - points);
        }
        break;
    case TDrag::Left:
        // Negative when the marker is dragged left of the first line, which makes a hanging
        // indent.
        para.SetLeftIndent(points - para.FirstIndent());
        break;
    case TDrag::Right:
        para.SetRightIndent(std::max(0, int(std::lround((TextWidth() - ToDocument(rulerX)) / kPixelsPerPoint))));
        break;
    case TDrag::Tab: {
        // Takes the dragged stop out and puts it back at its new place, then sorts. Letting go at
        // or left of the margin gives 0 points, and the stop is dropped as if pulled off.
        QList<int> tabs;
        for (int i = 0; i < para.TabCount(); ++i)
            if (i != fTabIndex)
                tabs.append(para.Tab(i));
        if (!remove && points > 0)
            tabs.append(points);
        std::sort(tabs.begin(), tabs.end());
        para.SetTabCount(int(tabs.size()));
        for (int i = 0; i < tabs.size(); ++i)
            para.SetTab(i, tabs[i]);
        break;
    }
    case TDrag::None:
        break;
    }
    update();
}
