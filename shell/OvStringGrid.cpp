/*
 * Remembers one cell and the text it held when entered, and compares the two when that cell is
 * left. A move of the current cell or a loss of focus starts the comparison, which must run before
 * the tracked position is overwritten or reset. Painting is separate: the delegate offers each
 * cell's background to the owner's callbacks, then has the style draw the text over it.
 */
#include "shell/OvStringGrid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace
{

// A text no cell is expected to hold, so the first cell entered always counts as unchanged until edited.
const QString kNoText = QString(QChar(0x00A0));

class TOvStringGridDelegate : public QStyledItemDelegate
{
public:
    explicit TOvStringGridDelegate(TOvStringGrid *grid) : QStyledItemDelegate(grid), fGrid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const bool selected = opt.state.testFlag(QStyle::State_Selected);
        const int col = index.column();
        const int row = index.row();
        QColor colour;
        if (!selected)
            colour = opt.backgroundBrush.style() != Qt::NoBrush ? opt.backgroundBrush.color()
                                                                : opt.palette.color(QPalette::Base);
        if (fGrid->BeforeDrawBackground)
            fGrid->BeforeDrawBackground(*fGrid, *painter, opt.rect, colour, opt.state, col, row);
        if (fGrid->OnDrawBackground) {
            fGrid->OnDrawBackground(*fGrid, *painter, opt.rect, colour, opt.state, col, row);
        } else {
            // An invalid colour falls back to the highlight; a valid one set by
            // BeforeDrawBackground wins even in a selected cell.
            const QColor fill = colour.isValid() ? colour : opt.palette.color(QPalette::Highlight);
            painter->fillRect(opt.rect, fill);
        }
        if (fGrid->AfterDrawBackground)
            fGrid->AfterDrawBackground(*fGrid, *painter, opt.rect, colour, opt.state, col, row);
        // The text on top of the background drawn above.
        opt.backgroundBrush = Qt::NoBrush;
        // With the selected flag left on, the style would paint its own highlight over the
        // background just drawn. Only the highlighted text colour is kept.
        if (selected) {
            opt.state &= ~QStyle::State_Selected;
            opt.palette.setColor(QPalette::Text, opt.palette.color(QPalette::HighlightedText));
        }
        opt.state &= ~QStyle::State_HasFocus;
        const QWidget *widget = opt.widget;
        (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

private:
    TOvStringGrid *fGrid;
};

} // namespace

TOvStringGrid::TOvStringGrid(QWidget *parent) : QTableWidget(parent)
{
    Init();
}

TOvStringGrid::TOvStringGrid(int rows, int columns, QWidget *parent) : QTableWidget(rows, columns, parent)
{
    Init();
}

void TOvStringGrid::Init()
{
    setItemDelegate(new TOvStringGridDelegate(this));
    ResetTracking();
}

// Takes the column first, while item() takes the row first. A position without an item reads as
// empty.
QString TOvStringGrid::Cells(int col, int row) const
{
    const QTableWidgetItem *cell = item(row, col);
    return cell ? cell->text() : QString();
}

void TOvStringGrid::SetCells(int col, int row, const QString &text)
{
    if (QTableWidgetItem *cell = item(row, col))
        cell->setText(text);
    else
        setItem(row, col, new QTableWidgetItem(text));
}

void TOvStringGrid::ResetTracking()
{
    fCol = -1;
    fRow = -1;
    fCellValue = kNoText;
}

void TOvStringGrid::ReportTracked()
{
    // If column 2, row 5 was entered with "a" and now holds "b", the owner gets (2, 5). A text
    // changed and changed back is not reported.
    if (OnCellChanged && fCol >= 0 && fRow >= 0 && Cells(fCol, fRow) != fCellValue)
        OnCellChanged(*this, fCol, fRow);
}

void TOvStringGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The base class commits an open editor of the cell being left, so it must run before the
    // texts are compared.
    QTableWidget::currentChanged(current, previous);
    if (!current.isValid())
        return;
    if (current.column() == fCol && current.row() == fRow)
        return;
    ReportTracked();
    fCol = current.column();
    fRow = current.row();
    fCellValue = Cells(fCol, fRow);
}

void TOvStringGrid::focusInEvent(QFocusEvent *event)
{
    // Coming back from the grid's own cell editor is no new entry.
    if (!fFocusInEditor)
        ResetTracking();
    fFocusInEditor = false;
    QTableWidget::focusInEvent(event);
    // After a reset the current cell is entered afresh. After an editor closes, the text from
    // before the edit is kept, so the edit still shows as a change.
    if (fCol < 0 && currentIndex().isValid()) {
        fCol = currentIndex().column();
        fRow = currentIndex().row();
        fCellValue = Cells(fCol, fRow);
    }
}

void TOvStringGrid::focusOutEvent(QFocusEvent *event)
{
    // The focus widget is already the next one here. Null, as when the whole program loses the
    // focus, also ends the entry.
    QWidget *next = QApplication::focusWidget();
    if (next && isAncestorOf(next)) {
        fFocusInEditor = true;
    } else {
        ReportTracked();
        ResetTracking();
    }
    QTableWidget::focusOutEvent(event);
}

void TOvStringGrid::paintEvent(QPaintEvent *event)
{
    QTableWidget::paintEvent(event);
    if (AfterPaint)
        AfterPaint(*this);
}
