/*
 * Paints a row of text panels from a list and reports resizes and clicks to its owner. Changes to
 * the list schedule a repaint, except a new text, which is painted at once. A click is reported as
 * an x position, not as a panel.
 */
#include "app/StatusPanels.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

TStatusPanels::TStatusPanels(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("statStatus"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TStatusPanels::AddPanel(const TPanel &panel)
{
    fPanels.append(panel);
    update();
}

void TStatusPanels::DeletePanel(int index)
{
    if (index >= 0 && index < PanelCount())
        fPanels.removeAt(index);
    update();
}

void TStatusPanels::SetPanelText(int index, const QString &text)
{
    if (index < 0 || index >= PanelCount())
        return;
    fPanels[index].Text = text;
    // Long operations set the text between steps: show it now, not at the next idle moment.
    repaint();
}

void TStatusPanels::SetPanelWidth(int index, int width)
{
    if (index >= 0 && index < PanelCount())
        fPanels[index].Width = width;
    update();
}

QSize TStatusPanels::sizeHint() const
{
    return QSize(400, fontMetrics().height() + 10);
}

void TStatusPanels::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().mid().color());
    p.drawLine(0, 0, width(), 0);
    // x is the left edge of the current panel: widths 100, 80 and 50 in a 400 pixel bar start at
    // 0, 100 and 180, and the last is drawn max(50, 220) = 220 wide.
    int x = 0;
    for (int i = 0; i < PanelCount(); ++i) {
        const TPanel &panel = fPanels[i];
        // The last panel takes whatever is left, as a status bar's last panel does.
        const int w = i == PanelCount() - 1 ? std::max(panel.Width, width() - x) : panel.Width;
        const QRect r(x, 2, w, height() - 3);
        p.setPen(palette().mid().color());
        if (i > 0)
            p.drawLine(r.left(), r.top() + 2, r.left(), r.bottom() - 2);
        p.setPen(palette().windowText().color());
        // The margins take 6 pixels on each side; max keeps a panel under 12 pixels from asking
        // for a negative width.
        p.drawText(r.adjusted(6, 0, -6, 0), int(panel.Alignment),
                   fontMetrics().elidedText(panel.Text, Qt::ElideRight, std::max(0, w - 12)));
        x += w;
    }
}

void TStatusPanels::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit Resized();
}

void TStatusPanels::mousePressEvent(QMouseEvent *event)
{
    emit Clicked(event->button(), int(event->position().x()));
    QWidget::mousePressEvent(event);
}
