/*
 * Shows a vertical bar of checkable buttons, of which one at most is checked, and reports a click
 * as the tag of the button. An item's index is at once its place in fItems, its id in the button
 * group and its position in the layout, so AddItem must keep the three in step. The tag is a
 * separate number that only ItemClicked carries. The item methods accept any index: one out of
 * range reads as empty or false and changes nothing. A free function draws the icons for the first
 * four indexes.
 */
#include "app/SideBar.h"

#include <QButtonGroup>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

TSideBar::TSideBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sbMain"));
    setFixedWidth(97);
    fLayout = new QVBoxLayout(this);
    fLayout->setContentsMargins(4, 10, 4, 10);
    fLayout->setSpacing(6);
    // The stretch stays last and pushes the items to the top: the first is inserted at 0, which
    // moves the stretch to 1, and so on.
    fLayout->addStretch(1);
    fGroup = new QButtonGroup(this);
    fGroup->setExclusive(true);
    // Black stays black when lightened or darkened, so the gradient is not seen until another
    // colour is set.
    SetColour(QColor(0, 0, 0));
}

void TSideBar::AddItem(const QString &caption, int tag, const QIcon &icon)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("sbMainItem%1").arg(fItems.size()));
    button->setText(caption);
    button->setIcon(icon);
    button->setIconSize(QSize(48, 48));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFixedSize(93, 78);
    button->setProperty("Tag", tag);
    button->setProperty("HasIcon", !icon.isNull());
    button->setStyleSheet(QStringLiteral(
        "QToolButton { color: white; font-size: 13px; padding: 0px; border: 1px solid transparent; border-radius: 6px; "
        "}"
        "QToolButton:hover { background: rgba(255,255,255,40); }"
        "QToolButton:checked { background: rgba(255,255,255,70); border: 1px solid rgba(255,255,255,140); }"
        "QToolButton:disabled { color: rgba(255,255,255,110); }"));
    // The id is given explicitly because ids that the group hands out itself are negative and
    // would not serve as indexes.
    fGroup->addButton(button, int(fItems.size()));
    // clicked comes from the user's click and not from setChecked, so selecting an item in code
    // emits nothing.
    connect(button, &QToolButton::clicked, this, [this, button] { emit ItemClicked(button->property("Tag").toInt()); });
    fLayout->insertWidget(int(fItems.size()), button, 0, Qt::AlignHCenter);
    fItems.append(button);
}

QString TSideBar::ItemCaption(int index) const
{
    return fItems.value(index) ? fItems[index]->text() : QString();
}

void TSideBar::SetItemCaption(int index, const QString &caption)
{
    if (QToolButton *b = fItems.value(index))
        b->setText(caption);
}

void TSideBar::SetItemIcon(int index, const QIcon &icon)
{
    if (QToolButton *b = fItems.value(index)) {
        b->setIcon(icon);
        // The property is what ItemHasIcon reads, so it has to change together with the icon.
        b->setProperty("HasIcon", !icon.isNull());
    }
}

bool TSideBar::ItemHasIcon(int index) const
{
    return fItems.value(index) && fItems[index]->property("HasIcon").toBool();
}

void TSideBar::SetItemEnabled(int index, bool enabled)
{
    if (QToolButton *b = fItems.value(index))
        b->setEnabled(enabled);
}

// This is also false while the whole bar is disabled, as during a view change, whatever
// SetItemEnabled has set for the item.
bool TSideBar::ItemEnabled(int index) const
{
    return fItems.value(index) && fItems[index]->isEnabled();
}

// The result is -1 when no item is checked, which the item methods accept as out of range.
int TSideBar::SelectedIndex() const
{
    return fGroup->checkedId();
}

// The exclusive group unchecks the item selected before.
void TSideBar::SelectItem(int index)
{
    if (QToolButton *b = fItems.value(index))
        b->setChecked(true);
}

void TSideBar::SetColour(const QColor &colour)
{
    fColour = colour;
    update();
}

void TSideBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, width(), 0);
    // The factors are percentages of the colour's brightness: a brightness of 100 runs from 112 at
    // the left edge to about 93 at the right.
    g.setColorAt(0, fColour.lighter(112));
    g.setColorAt(1, fColour.darker(108));
    p.fillRect(rect(), g);
}

void TSideBar::mousePressEvent(QMouseEvent *event)
{
    // Buttons ignore a right press and Qt passes it on to the bar, so the menu can be asked for
    // over an item too.
    if (event->button() == Qt::RightButton)
        emit ContextMenuAt(event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

// An index outside 0 to 3 gives a transparent picture. That is still not a null icon, so an item
// given it counts as having one.
QIcon SideBarIcon(int index)
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(255, 255, 255);
    const QColor shade(30, 70, 120);
    p.setPen(QPen(shade, 2));
    switch (index) {
    case 0: { // banks: a stack of three books
        const QColor covers[] = {QColor(231, 111, 81), QColor(244, 162, 97), QColor(42, 157, 143)};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(covers[i]);
            // The books go from the bottom up, with tops at 30, 19 and 8; at a height of 10 this
            // leaves a gap of 1 between them.
            p.drawRoundedRect(QRectF(6 + i * 2, 30 - i * 11, 34, 10), 2, 2);
            p.setPen(QPen(ink, 1.5));
            p.drawLine(QPointF(12 + i * 2, 35 - i * 11), QPointF(34 + i * 2, 35 - i * 11));
            p.setPen(QPen(shade, 2));
        }
        break;
    }
    case 1: { // questions: a page with a question mark
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(9, 4, 30, 40), 3, 3);
        QFont f;
        f.setPixelSize(30);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(36, 99, 170));
        p.drawText(QRectF(9, 4, 30, 40), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case 2: { // examinations: a clipboard with ticks
        p.setBrush(QColor(205, 160, 105));
        p.drawRoundedRect(QRectF(8, 6, 32, 40), 3, 3);
        p.setBrush(ink);
        p.drawRect(QRectF(12, 11, 24, 31));
        p.setBrush(QColor(120, 120, 120));
        p.drawRoundedRect(QRectF(17, 3, 14, 7), 2, 2);
        p.setPen(QPen(QColor(46, 160, 67), 2.5));
        for (int i = 0; i < 3; ++i) {
            // The three rows lie at 18, 26 and 34, within the sheet that reaches from 11 to 42.
            const double y = 18 + i * 8;
            p.drawLine(QPointF(14, y), QPointF(16.5, y + 2.5));
            p.drawLine(QPointF(16.5, y + 2.5), QPointF(20, y - 2));
            p.setPen(QPen(QColor(150, 150, 150), 1.5));
            p.drawLine(QPointF(23, y), QPointF(33, y));
            // Back to the green pen for the next row's tick, after the grey one for the line.
            p.setPen(QPen(QColor(46, 160, 67), 2.5));
        }
        break;
    }
    case 3: { // users: two people
        p.setPen(QPen(shade, 1.5));
        p.setBrush(QColor(120, 170, 220));
        // The person behind is drawn first, so that the one in front covers the overlap.
        p.drawEllipse(QRectF(26, 8, 13, 13));
        QPainterPath back;
        back.addRoundedRect(QRectF(21, 23, 24, 18), 8, 8);
        p.drawPath(back);
        p.setBrush(ink);
        p.drawEllipse(QRectF(10, 12, 14, 14));
        QPainterPath front;
        front.addRoundedRect(QRectF(4, 28, 26, 17), 8, 8);
        p.drawPath(front);
        break;
    }
    default:
        break;
    }
    return QIcon(pm);
}
