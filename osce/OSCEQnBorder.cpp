/*
 * Lets the user choose which sides of a border are drawn and with what line width and style.
 * Showing the dialog copies the three public values into working state: fSides for the sides, the
 * checked buttons of two groups for width and style. Menu items, side buttons and the preview
 * change the sides through SetSides, which stores the set and has Refresh bring the controls and
 * the preview into line. The public values are written back in done, on OK and when the form is
 * not read-only, so Cancel leaves them alone.
 */
#include "osce/OSCEQnBorder.h"

#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// The position in this array is the button id in grpWidth, so the order must match the width
// captions passed in the constructor. With Medium checked the id is 2, and kWidths[2] is
// blwMedium.
constexpr TBorderLineWidth kWidths[] = {blwHairline, blwThin, blwMedium, blwThick};
// The same rule holds for grpStyle: id 1 is the Dot button and kStyles[1] is blDot. The loops in
// showEvent and the item arrays of the class have fixed sizes, so a new entry here or in kWidths
// means changing them too.
constexpr TBorderLine kStyles[] = {blContinuous, blDot, blDash};
constexpr int kEdge = 12; // how near an edge of the preview a click still toggles that side

// The "Text" preview: the pressed sides drawn round it; a click near an edge toggles that side.
class TBorderPreview : public QWidget
{
public:
    // Keeps a reference to the dialog and asks it for the sides at each paint, so there is no
    // second copy of the set to keep in step.
    TBorderPreview(TfrmQnBorder &dialog, QWidget *parent) : QWidget(parent), fDialog(dialog)
    {
        setObjectName(QStringLiteral("pnlPreview"));
        setMinimumSize(140, 90);
        // Without tracking, move events arrive only while a mouse button is held, and the
        // highlight would not follow the pointer.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect r = rect().adjusted(kEdge, kEdge, -kEdge, -kEdge);
        p.fillRect(rect(), palette().base());
        p.setPen(palette().text().color());
        p.drawText(r, Qt::AlignCenter, QStringLiteral("Text"));
        const TBorder sides = fDialog.Sides();
        auto edge = [&](TBorderStyle side, QPoint a, QPoint b) {
            QPen pen(side == fHover ? palette().highlight().color() : palette().text().color());
            pen.setWidth(side == fHover || sides.Contains(side) ? 2 : 1);
            pen.setStyle(sides.Contains(side) ? Qt::SolidLine : Qt::DotLine);
            if (!sides.Contains(side) && side != fHover)
                pen.setColor(palette().mid().color());
            p.setPen(pen);
            p.drawLine(a, b);
        };
        edge(bsTop, r.topLeft(), r.topRight());
        edge(bsBottom, r.bottomLeft(), r.bottomRight());
        edge(bsLeft, r.topLeft(), r.bottomLeft());
        edge(bsRight, r.topRight(), r.bottomRight());
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const TBorderStyle side = SideAt(event->position().toPoint());
        // Repaints only when the pointer enters another zone, not on each move.
        if (side != fHover) {
            fHover = side;
            update();
        }
    }
    void leaveEvent(QEvent *) override
    {
        fHover = bsDefault;
        update();
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        const TBorderStyle side = SideAt(event->position().toPoint());
        // bsDefault stands for no side, so a click in the middle does nothing. ToggleSide ends in
        // Refresh, which repaints this widget.
        if (side != bsDefault && isEnabled())
            fDialog.ToggleSide(side);
    }

private:
    // Measures the distance to the drawn frame, kEdge / 2 or 6 pixels either way. At the minimum
    // size of 140 by 90 the frame runs from y 12 to y 77, so y 6 to 18 gives bsTop and y 71 to 83
    // gives bsBottom, whatever x is. Top and bottom are tested first, so a corner belongs to them
    // and not to left or right.
    TBorderStyle SideAt(QPoint pos) const
    {
        const QRect r = rect().adjusted(kEdge, kEdge, -kEdge, -kEdge);
        if (std::abs(pos.y() - r.top()) <= kEdge / 2)
            return bsTop;
        if (std::abs(pos.y() - r.bottom()) <= kEdge / 2)
            return bsBottom;
        if (std::abs(pos.x() - r.left()) <= kEdge / 2)
            return bsLeft;
        if (std::abs(pos.x() - r.right()) <= kEdge / 2)
            return bsRight;
        return bsDefault;
    }

    TfrmQnBorder &fDialog;
    TBorderStyle fHover = bsDefault;
};

} // namespace

TfrmQnBorder::TfrmQnBorder(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmQnBorder"));
    setWindowTitle(QStringLiteral("Borders"));
    auto *box = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    box->setMenuBar(menu);
    QMenu *borders = menu->addMenu(QStringLiteral("&Borders"));
    const std::pair<TBorderStyle, const char *> sideItems[] = {
        {bsTop, "&Top"}, {bsLeft, "&Left"}, {bsBottom, "&Bottom"}, {bsRight, "&Right"}};
    for (const auto &[side, text] : sideItems) {
        QAction *a = borders->addAction(QString::fromLatin1(text));
        a->setCheckable(true);
        // triggered comes from the user's choice and not from setChecked, so Refresh can set the
        // check marks without toggling the side again.
        connect(a, &QAction::triggered, this, [this, side] { ToggleSide(side); });
        // The side's own value is the index, so the four sides must have the values 0 to 3.
        fSideItems[side] = a;
    }
    connect(borders->addAction(QStringLiteral("&All")), &QAction::triggered, this, [this] {
        SetSides({bsLeft, bsRight, bsTop, bsBottom});
    });
    connect(borders->addAction(QStringLiteral("&None")), &QAction::triggered, this, [this] { SetSides({}); });

    auto *picker = new QHBoxLayout;
    auto *sides = new QGridLayout;
    auto sideButton = [this](const QString &hint, const char *name) {
        auto *b = TFormBuilder(this).Make<QToolButton>(QString::fromLatin1(name));
        b->setText(hint);
        b->setToolTip(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return b;
    };
    const std::tuple<TBorderStyle, const char *, const char *> sideButtons[] = {
        {bsTop, "Top Border", "btnTop"},
        {bsBottom, "Bottom Border", "btnBottom"},
        {bsLeft, "Left Border", "btnLeft"},
        {bsRight, "Right Border", "btnRight"}};
    int row = 0;
    for (const auto &[side, hint, name] : sideButtons) {
        QToolButton *b = sideButton(QString::fromLatin1(hint), name);
        b->setCheckable(true);
        // Qt has already flipped the button when clicked arrives. Refresh then sets it from
        // fSides, so the set decides and not the button.
        connect(b, &QToolButton::clicked, this, [this, side] { ToggleSide(side); });
        fSideButtons[side] = b;
        sides->addWidget(b, row++, 0);
    }
    const std::tuple<const char *, const char *, TBorder> setButtons[] = {
        {"Left, Top and Right Borders", "btnLeftTopRight", TBorder{bsLeft, bsTop, bsRight}},
        {"Left, Bottom and Right Borders", "btnLeftBottomRight", TBorder{bsLeft, bsBottom, bsRight}},
        {"Left and Right Borders", "btnLeftRight", TBorder{bsLeft, bsRight}},
        {"All Borders", "btnAll", TBorder{bsLeft, bsRight, bsTop, bsBottom}},
        {"No Borders", "btnNone", TBorder{}}};
    row = 0;
    for (const auto &[hint, name, set] : setButtons) {
        QToolButton *b = sideButton(QString::fromLatin1(hint), name);
        // Replaces the whole set instead of adding to it: with Top pressed, "Left and Right
        // Borders" leaves just left and right.
        connect(b, &QToolButton::clicked, this, [this, set] { SetSides(set); });
        sides->addWidget(b, row++, 1);
    }
    picker->addLayout(sides);
    pnlPreview = new TBorderPreview(*this, this);
    picker->addWidget(pnlPreview, 1);
    box->addLayout(picker);

    // Width and style: exclusive buttons with radio items of the menu bar beside them.
    auto exclusive = [this, menu, box](const QString &title, const QString &menuTitle, QButtonGroup *&group,
                                       std::initializer_list<std::pair<const char *, const char *>> entries,
                                       QAction **items) {
        auto *frame = TFormBuilder(this).Group(QString(), title);
        auto *line = new QHBoxLayout(frame);
        // group is a reference to the public member, so this line is what sets grpWidth or
        // grpStyle.
        group = new QButtonGroup(this);
        group->setExclusive(true);
        QMenu *m = menu->addMenu(menuTitle);
        auto *radio = new QActionGroup(this);
        int id = 0;
        for (const auto &[caption, item] : entries) {
            auto *b = new QToolButton(frame);
            b->setText(QString::fromLatin1(caption));
            b->setCheckable(true);
            // Ids count up from 0 in the order of the entries; showEvent and done use them as
            // indexes into kWidths and kStyles.
            group->addButton(b, id);
            line->addWidget(b);
            QAction *a = m->addAction(QString::fromLatin1(item));
            a->setCheckable(true);
            radio->addAction(a);
            connect(a, &QAction::triggered, b, [b] { b->setChecked(true); });
            // Only the button being checked passes its state on, as the action group unchecks the
            // former item itself. Setting the item emits no triggered, so the two connections do
            // not run in a circle.
            connect(b, &QToolButton::toggled, a, [a](bool on) {
                if (on)
                    a->setChecked(true);
            });
            items[id++] = a;
        }
        box->addWidget(frame);
    };
    exclusive(QStringLiteral("Border Width"), QStringLiteral("&Width"), grpWidth,
              {{"Hairline", "&Hairline"}, {"Thin", "&Thin"}, {"Medium", "&Medium"}, {"Thick", "Thic&k"}}, fWidthItems);
    exclusive(QStringLiteral("Border Style"), QStringLiteral("&Style"), grpStyle,
              {{"Continuous", "&Continuous"}, {"Dot", "&Dot"}, {"Dash", "Das&h"}}, fStyleItems);
    fraButtons = TFormBuilder(this).Make<TfraButtons>(QStringLiteral("fraButtons"));
    box->addWidget(fraButtons);
}

// Changes a copy and hands it to SetSides, so the read-only test and the refresh apply here too.
void TfrmQnBorder::ToggleSide(TBorderStyle side)
{
    TBorder sides = fSides;
    if (sides.Contains(side))
        sides.Exclude(side);
    else
        sides.Include(side);
    SetSides(sides);
}

void TfrmQnBorder::SetSides(TBorder sides)
{
    // A click has already flipped the button or menu item, so a refused change still needs Refresh
    // to put it back.
    if (FormReadOnly())
        return Refresh();
    sides.Exclude(bsDefault);
    fSides = sides;
    Refresh();
}

void TfrmQnBorder::Refresh()
{
    for (TBorderStyle side : {bsLeft, bsRight, bsTop, bsBottom}) {
        fSideButtons[side]->setChecked(fSides.Contains(side));
        fSideItems[side]->setChecked(fSides.Contains(side));
    }
    pnlPreview->update();
}

void TfrmQnBorder::showEvent(QShowEvent *event)
{
    fSides = BorderStyle;
    fSides.Exclude(bsDefault);
    // No button stands for "none", so a missing width starts as thin and a missing style as
    // continuous. OK then stores these values.
    const TBorderLineWidth width = BorderWidth == blwNone ? blwThin : BorderWidth;
    const TBorderLine line = BorderLine == blNone ? blContinuous : BorderLine;
    for (int i = 0; i < 4; ++i)
        if (kWidths[i] == width)
            grpWidth->button(i)->setChecked(true);
    for (int i = 0; i < 3; ++i)
        if (kStyles[i] == line)
            grpStyle->button(i)->setChecked(true);
    Refresh();
    fraButtons->SetReadOnly(FormReadOnly());
    // The search goes through all levels of children. The buttons inside fraButtons are left out
    // because SetReadOnly has just dealt with them.
    for (QAbstractButton *b : findChildren<QAbstractButton *>())
        if (b->parent() != fraButtons && !fraButtons->isAncestorOf(b))
            b->setEnabled(!FormReadOnly());
    for (QAction *a : findChildren<QAction *>())
        a->setEnabled(!FormReadOnly());
    pnlPreview->setEnabled(!FormReadOnly());
    TfrmBaseDialog::showEvent(event);
}

void TfrmQnBorder::done(int result)
{
    if (result == mrOK && !FormReadOnly()) {
        BorderStyle = fSides;
        const int w = grpWidth->checkedId();
        // checkedId is -1 when no button is checked; the test keeps that from being used as an
        // index.
        BorderWidth = w >= 0 ? kWidths[w] : blwThin;
        const int s = grpStyle->checkedId();
        BorderLine = s >= 0 ? kStyles[s] : blContinuous;
    }
    TfrmBaseDialog::done(result);
}
