/*
 * Shows one page at a time as an image inside a scroll area, asking a renderer callback for the
 * page at the resolution the zoom calls for. SetPages supplies the count, paper size and renderer;
 * until then blank paper is drawn. Changes of page, zoom or mode end in Redraw, with Fit first
 * working out the percentage when the zoom follows the window. Signals report the new page or zoom
 * to whoever shows them.
 */
#include "document/RichPageView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 800;
// Must stay in ascending order, with kMinZoom first and kMaxZoom last: ZoomIn and ZoomOut take the
// first step they find beyond the present zoom.
constexpr int kSteps[] = {10, 25, 50, 75, 100, 125, 150, 200, 300, 400, 600, 800};
constexpr int kBorder = 16; // grey around the paper
} // namespace

TRichPageView::TRichPageView(QWidget *parent) : QScrollArea(parent), fPageLabel(new QLabel)
{
    setObjectName(QStringLiteral("pgvPages"));
    fPageLabel->setObjectName(QStringLiteral("imgPage"));
    fPageLabel->setAlignment(Qt::AlignCenter);
    fPageLabel->setFrameShape(QFrame::Box);
    fPageLabel->setLineWidth(1);
    setWidget(fPageLabel);
    setAlignment(Qt::AlignCenter);
    // The label keeps the size Redraw gives it, so a page larger than the viewport gets scroll
    // bars.
    setWidgetResizable(false);
    setBackgroundRole(QPalette::Dark);
    QPalette p = palette();
    p.setColor(QPalette::Dark, QColor(128, 128, 128));
    setPalette(p);
    setFocusPolicy(Qt::StrongFocus);
}

qreal TRichPageView::ScreenDpi()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY();
    return 96;
}

void TRichPageView::SetPages(int count, const QSizeF &paperInches, TPageRenderer renderer)
{
    fCount = std::max(0, count);
    // A size with an empty side is ignored and the former paper kept, as Fit divides by both
    // sides.
    if (paperInches.width() > 0 && paperInches.height() > 0)
        fPaper = paperInches;
    fRenderer = std::move(renderer);
    fCurrent = 0;
    Fit();
    Redraw();
    emit CurrentPageChanged(fCurrent);
}

// For a count that changes while pages are on show: the renderer, zoom and current page stay, and
// a growing count leaves the picture alone. If 5 pages become 3 while page 4 is shown, the view
// moves to page 2.
void TRichPageView::SetPageCount(int count)
{
    fCount = std::max(0, count);
    if (fCurrent >= fCount)
        SetCurrentPage(fCount - 1);
    else if (fImage.isNull())
        Redraw();
}

void TRichPageView::SetCurrentPage(int page)
{
    // The inner max keeps the upper bound at 0 when there are no pages, since std::clamp needs
    // bounds in order.
    page = std::clamp(page, 0, std::max(0, fCount - 1));
    if (page == fCurrent && !fImage.isNull())
        return;
    fCurrent = page;
    Redraw();
    verticalScrollBar()->setValue(0);
    emit CurrentPageChanged(fCurrent);
}

void TRichPageView::SetZoom(int percent)
{
    // Set before the early return, so choosing the percentage already shown still stops the zoom
    // from following the window.
    fMode = zmPercent;
    percent = std::clamp(percent, kMinZoom, kMaxZoom);
    if (percent == fZoom && !fImage.isNull())
        return;
    fZoom = percent;
    Redraw();
    emit ZoomChanged(fZoom);
}

void TRichPageView::SetZoomMode(TZoomMode mode)
{
    fMode = mode;
    const int before = fZoom;
    Fit();
    Redraw();
    if (fZoom != before)
        emit ZoomChanged(fZoom);
}

void TRichPageView::ZoomIn()
{
    // A fitted zoom can lie between steps: from 87 this goes to 100, and ZoomOut goes to 75.
    for (int step : kSteps)
        if (step > fZoom) {
            SetZoom(step);
            return;
        }
    SetZoom(kMaxZoom);
}

void TRichPageView::ZoomOut()
{
    for (auto it = std::rbegin(kSteps); it != std::rend(kSteps); ++it)
        if (*it < fZoom) {
            SetZoom(*it);
            return;
        }
    SetZoom(kMinZoom);
}

void TRichPageView::Fit()
{
    if (fMode == zmPercent)
        return;
    const QSize area = viewport()->size() - QSize(2 * kBorder, 2 * kBorder);
    const qreal dpi = ScreenDpi();
    const qreal byWidth = area.width() / (fPaper.width() * dpi);
    const qreal byHeight = area.height() / (fPaper.height() * dpi);
    const qreal scale = fMode == zmPageWidth ? byWidth : std::min(byWidth, byHeight);
    // Rounded down so the page does not outgrow the area. Paper 8.5 inches wide at 96 dpi is 816
    // pixels; an area of 668 gives 0.818, so 81 percent. A viewport smaller than its borders ends
    // at kMinZoom.
    fZoom = std::clamp(int(std::floor(scale * 100)), kMinZoom, kMaxZoom);
}

void TRichPageView::Redraw()
{
    const qreal dpi = ScreenDpi() * fZoom / 100.0;
    if (fCount > 0 && fRenderer)
        fImage = fRenderer(fCurrent, dpi);
    else
        fImage = QImage();
    // With no page to draw, white paper of the same size stands in. fImage is therefore not null
    // after a Redraw, which the setters read as already drawn.
    if (fImage.isNull()) {
        const QSize size(int(std::lround(fPaper.width() * dpi)), int(std::lround(fPaper.height() * dpi)));
        fImage = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        fImage.fill(Qt::white);
    }
    fPageLabel->setPixmap(QPixmap::fromImage(fImage));
    // The 2 extra pixels hold the label's one-pixel frame on each side.
    fPageLabel->resize(fImage.size() + QSize(2, 2));
}

void TRichPageView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    if (fMode != zmPercent) {
        const int before = fZoom;
        Fit();
        // The page is rendered again only when the whole percentage changes, not at every pixel of
        // a window drag.
        if (fZoom != before) {
            Redraw();
            emit ZoomChanged(fZoom);
        }
    }
}

void TRichPageView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        NextPage();
        return;
    case Qt::Key_PageUp:
        PriorPage();
        return;
    case Qt::Key_Home:
        // Without Ctrl, Home and End fall through to the scroll area's own handling, as other keys
        // do.
        if (event->modifiers() & Qt::ControlModifier) {
            FirstPage();
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            LastPage();
            return;
        }
        break;
    default:
        break;
    }
    QScrollArea::keyPressEvent(event);
}
