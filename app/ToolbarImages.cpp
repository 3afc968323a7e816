/*
 * Draws the toolbar pictures as vector shapes and hands them out as icons. ToolbarImage checks the
 * name against the list, looks in a cache, and otherwise renders the picture once and derives the
 * disabled and hot forms from the same pixels. The drawing helpers share a 32 x 32 space with y
 * growing downwards and set the pen and brush they need, so they can be called one after the
 * other, later shapes covering earlier ones. A separate table maps action names to picture names,
 * which lets several actions share one picture.
 */
#include "app/ToolbarImages.h"

#include "app/SideBar.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace
{

const QColor kOutline(45, 62, 80);
const QColor kPaper(255, 255, 255);
const QColor kGreen(46, 160, 67);
const QColor kRed(214, 69, 65);
const QColor kBlue(52, 120, 200);
const QColor kAmber(240, 180, 60);
const QColor kFolder(236, 190, 90);

// Round caps and joins keep the ends and corners of these small shapes from showing points or cut
// edges.
QPen Outline(double width = 1.5)
{
    return QPen(kOutline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Draws a sheet whose top right corner is cut by 30 percent of the width, then the folded flap as
// two lines inside the cut. For a sheet 18 wide from x 6 the fold is 5.4, so the top edge ends at
// x 18.6 and the right edge starts 5.4 below the top.
void Page(QPainter &p, const QRectF &r, const QColor &fill = kPaper)
{
    const double fold = r.width() * 0.3;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(Outline());
    p.setBrush(fill);
    p.drawPath(path);
    p.drawPolyline(QPolygonF({QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
                              QPointF(r.right(), r.top() + fold)}));
}

void TextLines(QPainter &p, const QRectF &r, int lines)
{
    p.setPen(QPen(QColor(150, 160, 170), 1.5, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < lines; ++i) {
        // Dividing by lines + 1 leaves the same gap above the first line and below the last: three
        // lines in a height of 14 from y 8 lie at 11.5, 15 and 18.5.
        const double y = r.top() + (i + 1) * r.height() / (lines + 1);
        // Every second line stops 30 percent short, so the block looks like written text: in a
        // width of 10 from x 9 it ends at 16 instead of 19.
        p.drawLine(QPointF(r.left(), y), QPointF(r.right() - (i % 2) * r.width() * 0.3, y));
    }
}

// A round mark at the lower right: a plus, a cross or a tick.
void Badge(QPainter &p, const QColor &colour, char kind)
{
    // With radius 7 the disc spans 17 to 31, and half of the 1.5 pen takes it to 31.75, just
    // inside the 32 pixel picture. A larger disc would be cut off at the edge.
    const QPointF c(24, 24);
    p.setPen(QPen(kPaper, 1.5));
    p.setBrush(colour);
    p.drawEllipse(c, 7, 7);
    p.setPen(QPen(kPaper, 2.2, Qt::SolidLine, Qt::RoundCap));
    // Any other kind leaves the disc without a mark.
    if (kind == '+') {
        p.drawLine(c + QPointF(-3.5, 0), c + QPointF(3.5, 0));
        p.drawLine(c + QPointF(0, -3.5), c + QPointF(0, 3.5));
    } else if (kind == 'x') {
        p.drawLine(c + QPointF(-3, -3), c + QPointF(3, 3));
        p.drawLine(c + QPointF(-3, 3), c + QPointF(3, -3));
    }
}

// The pencil is laid out along the x axis with its point at the origin, then turned by -45
// degrees, so that it rises to the right from the tip. With length 22 the point takes 0 to 5, the
// body 5 to 18 and the end piece 18 to 22; the length has to be above 9 or no body is left. Save
// and restore keep the turn away from what the caller draws next.
void Pencil(QPainter &p, const QPointF &tip, double length)
{
    p.save();
    p.translate(tip);
    p.rotate(-45);
    p.setPen(Outline(1.2));
    p.setBrush(kAmber);
    p.drawRect(QRectF(5, -2.8, length - 9, 5.6));
    p.setBrush(QColor(230, 120, 120));
    p.drawRect(QRectF(length - 4, -2.8, 4, 5.6));
    p.setBrush(QColor(240, 220, 180));
    p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(5, -2.8), QPointF(5, 2.8)}));
    p.restore();
}

// The handle comes first, so that the lens covers its inner end. It starts 0.75 radius away in
// both directions, about 1.06 radius from the centre, and its round cap closes the small gap to
// the rim. The glass has alpha 220, so text lines below it still show through faintly.
void Magnifier(QPainter &p, const QPointF &centre, double radius)
{
    p.setPen(QPen(kOutline, 3, Qt::SolidLine, Qt::RoundCap));
    const QPointF handle = centre + QPointF(radius * 0.75, radius * 0.75);
    p.drawLine(handle, handle + QPointF(radius * 0.8, radius * 0.8));
    p.setPen(Outline(2));
    p.setBrush(QColor(200, 225, 250, 220));
    p.drawEllipse(centre, radius, radius);
}

// The darker back with its tab is drawn first and the front covers its lower part. The open front
// is slanted: its top edge runs from 7 to 31 and its bottom edge from 3 to 27.
void Folder(QPainter &p, bool open)
{
    p.setPen(Outline());
    p.setBrush(kFolder.darker(110));
    QPainterPath back;
    back.moveTo(3, 8);
    back.lineTo(12, 8);
    back.lineTo(14, 11);
    back.lineTo(28, 11);
    back.lineTo(28, 26);
    back.lineTo(3, 26);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(kFolder);
    if (open)
        p.drawPolygon(QPolygonF({QPointF(7, 15), QPointF(31, 15), QPointF(27, 26), QPointF(3, 26)}));
    else
        p.drawRect(QRectF(3, 14, 25, 12));
}

// The path is built around the origin, which is moved to the middle of the picture, so the angle
// turns the arrow in place: 0 points up, 90 right, 180 down and -90 left. The painter is restored
// afterwards, which lets Tray call this inside its own transformation.
void Arrow(QPainter &p, double angle, const QColor &colour = kBlue)
{
    p.save();
    p.translate(16, 16);
    p.rotate(angle);
    QPainterPath arrow; // pointing up
    arrow.moveTo(0, -13);
    arrow.lineTo(11, 0);
    arrow.lineTo(4.5, 0);
    arrow.lineTo(4.5, 12);
    arrow.lineTo(-4.5, 12);
    arrow.lineTo(-4.5, 0);
    arrow.lineTo(-11, 0);
    arrow.closeSubpath();
    p.setPen(Outline());
    p.setBrush(colour);
    p.drawPath(arrow);
    p.restore();
}

// The shackle is drawn before the body, which then covers the part below y 14. Closed, it starts
// at y 15 behind the body; open, it is moved to the right and starts at y 10, so its left end
// hangs free above the body.
void Padlock(QPainter &p, bool open)
{
    p.setPen(QPen(QColor(120, 130, 140), 3.2, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    const double left = open ? 17 : 9, right = open ? 29 : 23;
    shackle.moveTo(left, open ? 10 : 15);
    // The arc starts at 180 degrees, the left middle of its rectangle, and the negative sweep
    // takes it clockwise over the top. arcTo first joins the current point to that start, which
    // gives the closed lock its left leg from y 15 up to y 10.
    shackle.arcTo(QRectF(left, 3, right - left, 14), 180, -180);
    shackle.lineTo(right, 15);
    p.drawPath(shackle);
    p.setPen(Outline());
    p.setBrush(kAmber);
    p.drawRoundedRect(QRectF(5, 14, 22, 15), 2.5, 2.5);
    p.setBrush(kOutline);
    p.drawEllipse(QPointF(16, 20.5), 2, 2);
    p.drawRect(QRectF(15.2, 21, 1.6, 4.5));
}

// Tray with an arrow into it (import) or out of it (export).
void Tray(QPainter &p, bool out)
{
    p.setPen(Outline());
    p.setBrush(QColor(190, 200, 210));
    p.drawPolygon(QPolygonF({QPointF(3, 19), QPointF(10, 19), QPointF(12, 23), QPointF(20, 23), QPointF(22, 19),
                             QPointF(29, 19), QPointF(29, 29), QPointF(3, 29)}));
    // Arrow draws around (16, 16); these steps shrink it to 62 percent and move that centre to
    // (16, 11). The tip, 13 from the centre, ends at y 2.94 for an export, and turned round at y
    // 19.06, in the dip of the tray, for an import. They apply in reverse order of writing, so
    // swapping them would move the arrow.
    p.save();
    p.translate(16, 11);
    p.scale(0.62, 0.62);
    p.translate(-16, -16);
    Arrow(p, out ? 0 : 180, out ? kGreen : kBlue);
    p.restore();
}

// The blank sheet is drawn before the body and the printed one after it; this order makes one
// stick out behind the printer and the other lie in front.
void Printer(QPainter &p)
{
    p.setPen(Outline());
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 3, 14, 10));
    p.setBrush(QColor(170, 180, 190));
    p.drawRoundedRect(QRectF(3, 11, 26, 12), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(8, 19, 16, 10));
    TextLines(p, QRectF(10, 19, 12, 10), 2);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(25, 15), 1.5, 1.5);
}

// The connecting lines come first, so that the boxes cover their ends.
void Tree(QPainter &p)
{
    p.setPen(Outline(1.5));
    p.drawLine(QPointF(8, 9), QPointF(8, 24));
    p.drawLine(QPointF(8, 16), QPointF(15, 16));
    p.drawLine(QPointF(8, 24), QPointF(15, 24));
    p.setBrush(kFolder);
    p.drawRoundedRect(QRectF(3, 3, 11, 7), 1.5, 1.5);
    p.setBrush(QColor(150, 200, 240));
    p.drawRoundedRect(QRectF(14, 12.5, 10, 7), 1.5, 1.5);
    p.drawRoundedRect(QRectF(14, 20.5, 10, 7), 1.5, 1.5);
}

void Floppy(QPainter &p)
{
    p.setPen(Outline());
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF({QPointF(4, 4), QPointF(24, 4), QPointF(28, 8), QPointF(28, 28), QPointF(4, 28)}));
    p.setBrush(kPaper);
    p.drawRect(QRectF(8, 4, 14, 9));
    p.drawRect(QRectF(8, 18, 16, 10));
    p.setBrush(kOutline);
    p.drawRect(QRectF(17, 6, 3, 5));
}

void Refresh(QPainter &p, bool both)
{
    p.setPen(QPen(kGreen, 3.2, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    const QRectF ring(6, 6, 20, 20);
    // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock. This arc
    // runs from 100 to 250 degrees, and the second one from 280 to 430, which is the same as 70.
    p.drawArc(ring, 100 * 16, 150 * 16);
    if (both)
        p.drawArc(ring, 280 * 16, 150 * 16);
    p.setPen(Outline(1));
    p.setBrush(kGreen);
    auto head = [&p](const QPointF &at, double angle) {
        p.save();
        p.translate(at);
        p.rotate(angle);
        p.drawPolygon(QPolygonF({QPointF(-5, -1), QPointF(5, -1), QPointF(0, 6)}));
        p.restore();
    };
    // The heads sit where the arcs end (counter-clockwise from 100 degrees to 250 degrees, and opposite).
    head(QPointF(16 + 10 * std::cos(250 * M_PI / 180), 16 - 10 * std::sin(250 * M_PI / 180)), -20);
    // The ring has its centre at (16, 16) and radius 10. The sine is subtracted because y grows
    // downwards: 70 degrees gives x = 16 + 3.42 = 19.42 and y = 16 - 9.40 = 6.60.
    if (both)
        head(QPointF(16 + 10 * std::cos(70 * M_PI / 180), 16 - 10 * std::sin(70 * M_PI / 180)), 160);
}

// Names are compared exactly, including case. A name without a branch draws nothing and leaves the
// picture transparent, so a new picture needs a branch here as well as an entry in
// ToolbarImageNames.
void Draw(QPainter &p, const QString &name)
{
    if (name == "New") {
        Page(p, QRectF(6, 3, 18, 24));
        TextLines(p, QRectF(9, 8, 10, 14), 3);
        Badge(p, kGreen, '+');
    } else if (name == "Delete") {
        Page(p, QRectF(6, 3, 18, 24));
        TextLines(p, QRectF(9, 8, 10, 14), 3);
        Badge(p, kRed, 'x');
    } else if (name == "Edit") {
        Page(p, QRectF(4, 3, 18, 24));
        TextLines(p, QRectF(7, 8, 10, 14), 3);
        // At 45 degrees a length of 22 covers about 15.6 each way, so the pencil runs from (12,
        // 27) to about (27.6, 11.4), across the right edge of the page at x 22.
        Pencil(p, QPointF(12, 27), 22);
    } else if (name == "CopyExamination") {
        // The shaded page lies behind the board; the board, its sheet and the clip follow from
        // back to front, so the clip ends up on top.
        Page(p, QRectF(4, 2, 16, 21), QColor(235, 240, 245));
        p.setPen(Outline());
        p.setBrush(QColor(205, 160, 105));
        p.drawRoundedRect(QRectF(11, 8, 17, 22), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(13.5, 11.5, 12, 16));
        p.setBrush(QColor(120, 120, 120));
        p.drawRoundedRect(QRectF(16, 6.5, 7, 3.5), 1, 1);
        TextLines(p, QRectF(15, 12, 9, 14), 3);
    } else if (name == "Open") {
        Folder(p, true);
    } else if (name == "AddCategory" || name == "DeleteCategory" || name == "EditCategory") {
        Tree(p);
        if (name == "EditCategory")
            Pencil(p, QPointF(17, 30), 15);
        else
            Badge(p, name == "AddCategory" ? kGreen : kRed, name == "AddCategory" ? '+' : 'x');
    } else if (name == "Add") {
        p.setPen(Outline());
        p.setBrush(kGreen);
        p.drawRoundedRect(QRectF(12, 3, 8, 26), 2, 2);
        p.drawRoundedRect(QRectF(3, 12, 26, 8), 2, 2);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(12.8, 12.8, 6.4, 6.4));
    } else if (name == "Duplicate") {
        Page(p, QRectF(4, 2, 16, 21), QColor(235, 240, 245));
        Page(p, QRectF(11, 8, 17, 22));
        TextLines(p, QRectF(14, 13, 9, 13), 3);
    } else if (name == "Find") {
        Magnifier(p, QPointF(13, 13), 8.5);
    } else if (name == "Import" || name == "Export") {
        Tray(p, name == "Export");
    } else if (name == "Preview") {
        Page(p, QRectF(4, 2, 19, 26));
        TextLines(p, QRectF(7, 7, 11, 16), 4);
        Magnifier(p, QPointF(19, 18), 6);
    } else if (name == "Print") {
        Printer(p);
    } else if (name == "Lock" || name == "Unlock") {
        Padlock(p, name == "Unlock");
    } else if (name == "Up" || name == "Down" || name == "Left" || name == "Right") {
        Arrow(p, name == "Up" ? 0 : name == "Down" ? 180 : name == "Left" ? -90 : 90);
    } else if (name == "Random") {
        p.setPen(Outline());
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 5, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        for (const QPointF &pip : {QPointF(10, 10), QPointF(16, 16), QPointF(22, 22), QPointF(22, 10), QPointF(10, 22)})
            p.drawEllipse(pip, 2.3, 2.3);
    } else if (name == "Banks" || name == "Questions" || name == "Examinations" || name == "Users") {
        // These four pictures come from the side bar. The position in this list is the index given
        // to SideBarIcon, so the order must stay in step with that function. The 48 x 48 picture
        // is scaled to 32 x 32, two thirds of its size.
        const int index = QStringList({"Banks", "Questions", "Examinations", "Users"}).indexOf(name);
        p.drawPixmap(QRectF(0, 0, 32, 32), SideBarIcon(index).pixmap(48, 48), QRectF(0, 0, 48, 48));
    } else if (name == "Move") {
        // One arrow is drawn four times, a quarter turn apart around the centre. Each tip reaches
        // 14 from the centre, so the cross spans 2 to 30, and the shafts end 2.2 from it.
        for (double angle : {0.0, 90.0, 180.0, 270.0}) {
            p.save();
            p.translate(16, 16);
            p.rotate(angle);
            p.setPen(Outline(1.2));
            p.setBrush(kBlue);
            p.drawPolygon(QPolygonF({QPointF(0, -14), QPointF(6, -7), QPointF(2.2, -7), QPointF(2.2, -2.2),
                                     QPointF(-2.2, -2.2), QPointF(-2.2, -7), QPointF(-6, -7)}));
            p.restore();
        }
    } else if (name == "Responses") {
        p.setPen(Outline());
        p.setBrush(QColor(200, 225, 250));
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(3, 4, 26, 18), 6, 6);
        bubble.moveTo(9, 21);
        bubble.lineTo(7, 29);
        bubble.lineTo(16, 21.5);
        p.drawPath(bubble.simplified());
        p.setPen(Qt::NoPen);
        p.setBrush(kOutline);
        for (double x : {10.0, 16.0, 22.0})
            p.drawEllipse(QPointF(x, 13), 1.8, 1.8);
    } else if (name == "Borders") {
        p.setPen(QPen(kOutline, 1, Qt::DotLine));
        p.drawRect(QRectF(4, 4, 24, 24));
        p.drawLine(QPointF(16, 4), QPointF(16, 28));
        p.drawLine(QPointF(4, 16), QPointF(28, 16));
        // Square caps lengthen each thick line by half its width, so the bottom and left lines
        // fill their common corner at (4, 28).
        p.setPen(QPen(kBlue, 3, Qt::SolidLine, Qt::SquareCap));
        p.drawLine(QPointF(4, 28), QPointF(28, 28));
        p.drawLine(QPointF(4, 4), QPointF(4, 28));
    } else if (name == "Scores") {
        p.setPen(Outline());
        const double heights[] = {9, 16, 23};
        const QColor colours[] = {kRed, kAmber, kGreen};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(colours[i]);
            // The bars stand on y 28, so the height is subtracted to get the top: 16 high starts
            // at y 12. Left edges at 5, 13 and 21 with a width of 6 leave gaps of 2.
            p.drawRect(QRectF(5 + i * 8, 28 - heights[i], 6, heights[i]));
        }
    } else if (name == "HTML") {
        Page(p, QRectF(4, 2, 22, 28));
        QFont f;
        // A size in pixels keeps the text in proportion to the page; a size in points would change
        // with the screen's resolution.
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(kBlue);
        p.drawText(QRectF(4, 10, 20, 14), Qt::AlignCenter, QStringLiteral("</>"));
    } else if (name == "Key") {
        p.setPen(Outline());
        p.setBrush(kAmber);
        QPainterPath key;
        key.addEllipse(QPointF(10, 11), 7, 7);
        // A path is filled by the odd-even rule unless told otherwise, so the smaller circle
        // inside the first becomes a hole.
        key.addEllipse(QPointF(10, 11), 2.5, 2.5);
        p.drawPath(key);
        p.save();
        p.translate(14, 15);
        p.rotate(45);
        p.drawPolygon(QPolygonF({QPointF(0, -2), QPointF(16, -2), QPointF(16, 5), QPointF(13, 5), QPointF(13, 2),
                                 QPointF(10, 2), QPointF(10, 5), QPointF(7, 5), QPointF(7, 2), QPointF(0, 2)}));
        p.restore();
    } else if (name == "View") {
        p.setPen(Outline());
        p.setBrush(kPaper);
        QPainterPath eye;
        eye.moveTo(2, 16);
        // The curve rises only half way to its control point: between ends at y 16 and a control
        // point at y 2 the lid peaks at y 9, and the lower one reaches 23.
        eye.quadTo(16, 2, 30, 16);
        eye.quadTo(16, 30, 2, 16);
        p.drawPath(eye);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(16, 16), 5.5, 5.5);
        p.setBrush(kOutline);
        p.drawEllipse(QPointF(16, 16), 2.2, 2.2);
    } else if (name == "SaveAs") {
        Floppy(p);
        Pencil(p, QPointF(14, 31), 19);
    } else if (name == "Save") {
        Floppy(p);
    } else if (name == "Reset") {
        Refresh(p, false);
    } else if (name == "Notepad Search") {
        p.setPen(Outline());
        p.setBrush(QColor(255, 248, 200));
        p.drawRect(QRectF(4, 5, 19, 24));
        p.setBrush(QColor(120, 130, 140));
        for (double x : {8.0, 13.0, 18.0})
            p.drawRoundedRect(QRectF(x - 1, 2.5, 2, 5), 1, 1);
        TextLines(p, QRectF(7, 9, 13, 16), 4);
        Magnifier(p, QPointF(20, 19), 6);
    } else if (name == "Refresh") {
        Refresh(p, true);
    }
}

QPixmap Render(const QString &name)
{
    QPixmap pm(32, 32);
    // A new pixmap starts with undefined pixels, so it is cleared before anything is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    Draw(p, name);
    return pm;
}

// Grey and faded, as a disabled button should look on any background.
QPixmap Disabled(const QPixmap &normal)
{
    // This format keeps colour and alpha apart in 32 bits, so a scan line can be read as QRgb
    // values and its alpha changed without touching the colour.
    QImage image = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The grey is squeezed into 96 to 223: black gives 96 and white 96 + 127 = 223. Alpha
            // falls to 45 percent, so 255 becomes 114 and clear pixels stay clear.
            const int grey = 96 + qGray(line[x]) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 45 / 100);
        }
    }
    return QPixmap::fromImage(image);
}

// A little brighter under the pointer.
QPixmap Hot(const QPixmap &normal)
{
    QImage image = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            // Moves a channel a fifth of the way to 255: 45 becomes 45 + 42 = 87, while 255 stays.
            // Alpha is passed on unchanged, so the shape keeps its soft edges.
            auto up = [](int v) { return std::min(255, v + (255 - v) / 5); };
            line[x] = qRgba(up(qRed(c)), up(qGreen(c)), up(qBlue(c)), qAlpha(c));
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace

// The list is made at the first call and lives until the process ends, so the returned reference
// stays valid.
const QStringList &ToolbarImageNames()
{
    static const QStringList names = {"New",
                                      "Delete",
                                      "Edit",
                                      "CopyExamination",
                                      "Open",
                                      "AddCategory",
                                      "DeleteCategory",
                                      "EditCategory",
                                      "Add",
                                      "Duplicate",
                                      "Find",
                                      "Import",
                                      "Preview",
                                      "Print",
                                      "Lock",
                                      "Unlock",
                                      "Up",
                                      "Down",
                                      "Random",
                                      "Export",
                                      "Banks",
                                      "Questions",
                                      "Examinations",
                                      "Users",
                                      "Left",
                                      "Right",
                                      "Move",
                                      "Responses",
                                      "Borders",
                                      "Scores",
                                      "HTML",
                                      "Key",
                                      "View",
                                      "SaveAs",
                                      "Reset",
                                      "Save",
                                      "Notepad Search",
                                      "Refresh"};
    return names;
}

QIcon ToolbarImage(const QString &name)
{
    // Pixmaps belong to the GUI thread, and so does this cache, which has no lock of its own.
    static QHash<QString, QIcon> cache;
    // Unknown names stop here; otherwise each would be rendered as an empty picture and kept in
    // the cache.
    if (!ToolbarImageNames().contains(name))
        return QIcon();
    auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    const QPixmap normal = Render(name);
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(Disabled(normal), QIcon::Disabled);
    icon.addPixmap(Hot(normal), QIcon::Active);
    cache.insert(name, icon);
    return icon;
}

QString ActionImageName(const QString &actionName)
{
    static const QHash<QString, QString> images = {
        {"actBankNew", "New"},
        {"actExamNew", "New"},
        {"actNewUser", "New"},
        {"actManifestNew", "New"},
        {"actExamNewVersion", "New"},
        {"actBankDelete", "Delete"},
        {"actDeleteUser", "Delete"},
        {"actExamDelete", "Delete"},
        {"actManifestDelete", "Delete"},
        {"actDeleteQuestion", "Delete"},
        {"actExamQnRemove", "Delete"},
        {"actManifestRemoveExam", "Delete"},
        {"actBankEdit", "Edit"},
        {"actEditUser", "Edit"},
        {"actExamEdit", "Edit"},
        {"actManifestEdit", "Edit"},
        {"actEditQuestion", "Edit"},
        {"actExamSaveAs", "CopyExamination"},
        {"actBankSaveAs", "SaveAs"},
        {"actBankOpen", "Open"},
        {"actExamOpen", "Open"},
        {"actManifestOpen", "Open"},
        {"actAddCategory", "AddCategory"},
        {"actDeleteCategory", "DeleteCategory"},
        {"actEditCategory", "EditCategory"},
        {"actAddQuestion", "Add"},
        {"actExamQnSelect", "Add"},
        {"actManifestAddExam", "Add"},
        {"actDuplicateQuestion", "Duplicate"},
        {"actFindQuestion", "Find"},
        {"actFindText", "Find"},
        {"actReplaceText", "Notepad Search"},
        {"actImportQuestion", "Import"},
        {"actExamImport", "Import"},
        {"actManifestImport", "Import"},
        {"actImportStats", "Import"},
        {"actExportQuestion", "Export"},
        {"actExamExport", "Export"},
        {"actManifestExport", "Export"},
        {"actPreviewQuestion", "Preview"},
        {"actExamQnPreview", "Preview"},
        {"actPrintQuestion", "Print"},
        {"actExamPrint", "Print"},
        {"actExamQnPrint", "Print"},
        {"actExamVersionReport", "Print"},
        {"actReports", "Print"},
        {"actExamLock", "Lock"},
        {"actExamUnlock", "Unlock"},
        {"actExamQnMoveUp", "Up"},
        {"actExamQnMoveDown", "Down"},
        {"actManifestExamUp", "Up"},
        {"actManifestExamDown", "Down"},
        {"actExamQnRandomise", "Random"},
        {"actExamQnMove", "Move"},
        {"actExamQnView", "View"},
        {"actExamOverview", "View"},
        {"actBankOverview", "View"},
        {"actViewBanks", "Banks"},
        {"actViewQuestions", "Questions"},
        {"actViewExams", "Examinations"},
        {"actViewUsers", "Users"},
        {"actChangePassword", "Key"},
        {"actRefresh", "Refresh"},
    };
    // An action without an entry gives an empty name, which ToolbarImage answers with a null icon
    // because it is not in the list.
    return images.value(actionName);
}
