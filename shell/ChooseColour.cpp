/*
 * Shows a 4 by 4 grid of fixed colours in a small tool window and ends the dialog on the first
 * valid click. TColourGrid draws the cells and handles the input; as a friend it writes the index
 * into the form's fSelected and then calls done, and Colour looks that index up afterwards.
 */
#include "shell/ChooseColour.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

const TColor TfrmChooseColour::StandardColours[16] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

class TColourGrid : public QWidget
{
public:
    explicit TColourGrid(TfrmChooseColour *form) : QWidget(form), fForm(form)
    {
        setObjectName(QStringLiteral("grdColour"));
        setFixedSize(96, 96);
        setFocusPolicy(Qt::StrongFocus);
    }

    // Index 6 gives column 2 and row 1, so the cell starts at (48, 24); four cells of 24 fill the
    // fixed 96 pixels.
    static QRect Cell(int index) { return QRect((index % 4) * 24, (index / 4) * 24, 24, 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (int i = 0; i < 16; ++i) {
            const QRect cell = Cell(i);
            painter.fillRect(cell.adjusted(1, 1, -1, -1), TColorToQColor(TfrmChooseColour::StandardColours[i]));
            painter.setPen(palette().color(QPalette::Dark));
            // drawRect's outline reaches one pixel further right and down than its rectangle,
            // hence -2 where the fill has -1.
            painter.drawRect(cell.adjusted(1, 1, -2, -2));
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const QPoint p = event->position().toPoint();
        if (event->button() != Qt::LeftButton || !rect().contains(p))
            return;
        // The reverse of Cell: a click at (50, 30) gives 1 * 4 + 2 = 6. The rect() test above
        // keeps the result within 0 to 15.
        fForm->fSelected = (p.y() / 24) * 4 + p.x() / 24;
        fForm->done(QDialog::Accepted);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            fForm->done(QDialog::Rejected);
        else
            QWidget::keyPressEvent(event);
    }

private:
    TfrmChooseColour *fForm;
};

TfrmChooseColour::TfrmChooseColour(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmChooseColour"));
    setWindowTitle(QStringLiteral("Choose Colour"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    grdColour = new TColourGrid(this);
    layout->addWidget(grdColour);
    grdColour->setFocus();
}

TColor TfrmChooseColour::Colour() const
{
    return StandardColours[fSelected];
}
