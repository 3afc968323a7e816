#include "document/RichTablePainter.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <array>
#include <cmath>
#include <optional>

namespace
{

// Sides numbered as the layout numbers its edges, so that the vertical ones are the odd ones.
enum TSide { sTop = 0, sRight = 1, sBottom = 2, sLeft = 3, sNone = 4 };

bool IsVertical(int side)
{
    return side % 2 == 1;
}

int Opposite(int side)
{
    return (side + 2) % 4;
}

bool SameAxis(int a, int b)
{
    return a == b || a == Opposite(b);
}

// The kinds of edge in the order the layout ranks them when two edges of the same width meet.
enum TEdgeClass { ecInvalid, ecNone, ecGrid, ecTableBorder, ecExplicit };

struct TEdgeData {
    qreal Width = 0;
    int Cell = -1;
    int Side = sNone;
    TEdgeClass Class = ecInvalid;
};

// Which of two edges that meet wins: the wider, then the stronger kind, then bottom over top and right over left.
bool Weaker(const TEdgeData &a, const TEdgeData &b)
{
    if (a.Width != b.Width)
        return a.Width < b.Width;
    if (a.Class != b.Class)
        return a.Class < b.Class;
    if (a.Side == sTop && b.Side == sBottom)
        return true;
    if (a.Side == sBottom && b.Side == sTop)
        return false;
    return a.Side == sLeft && b.Side == sRight;
}

TEdgeData Stronger(const TEdgeData &a, const TEdgeData &b)
{
    return Weaker(a, b) ? b : a;
}

QTextFormat::Property WidthProperty(int side)
{
    static const QTextFormat::Property p[] = {QTextFormat::TableCellTopBorder, QTextFormat::TableCellRightBorder,
                                              QTextFormat::TableCellBottomBorder, QTextFormat::TableCellLeftBorder};
    return p[side];
}

QTextFormat::Property StyleProperty(int side)
{
    static const QTextFormat::Property p[] = {
        QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellRightBorderStyle,
        QTextFormat::TableCellBottomBorderStyle, QTextFormat::TableCellLeftBorderStyle};
    return p[side];
}

QTextFormat::Property BrushProperty(int side)
{
    static const QTextFormat::Property p[] = {
        QTextFormat::TableCellTopBorderBrush, QTextFormat::TableCellRightBorderBrush,
        QTextFormat::TableCellBottomBorderBrush, QTextFormat::TableCellLeftBorderBrush};
    return p[side];
}

QTextFormat::Property PaddingProperty(int side)
{
    static const QTextFormat::Property p[] = {QTextFormat::TableCellTopPadding, QTextFormat::TableCellRightPadding,
                                              QTextFormat::TableCellBottomPadding, QTextFormat::TableCellLeftPadding};
    return p[side];
}

// The layout keeps lengths in 64ths of a pixel, cut towards zero.
qreal Fixed(qreal value)
{
    return qreal(int(value * 64)) / 64;
}

// Where a length comes out whole after the layout rounded it; nothing when it is not whole.
std::optional<qreal> Whole(qreal value)
{
    const qreal whole = std::round(value);
    if (std::abs(whole - value) > 0.05)
        return std::nullopt;
    return whole;
}

// The cells of a table by grid place, with the rules by which the layout decides which of two meeting edges is
// drawn and where each edge starts and ends.
class TGrid
{
public:
    struct TCell {
        int Row = 0, Column = 0, RowSpan = 1, ColumnSpan = 1;
        QTextTableCellFormat Format;
        QTextTableCell Cell;
    };

    TGrid(QTextTable &table, qreal scale) : fRows(table.rows()), fColumns(table.columns()), fScale(scale)
    {
        fPlaces.assign(size_t(fRows * fColumns), -1);
        for (int r = 0; r < fRows; ++r)
            for (int c = 0; c < fColumns; ++c) {
                const QTextTableCell cell = table.cellAt(r, c);
                int &place = fPlaces[size_t(r * fColumns + c)];
                if (r > 0 && cell == fCells[size_t(At(r - 1, c))].Cell)
                    place = At(r - 1, c);
                else if (c > 0 && cell == fCells[size_t(At(r, c - 1))].Cell)
                    place = At(r, c - 1);
                else {
                    place = int(fCells.size());
                    fCells.push_back({r, c, std::max(1, cell.rowSpan()), std::max(1, cell.columnSpan()),
                                      cell.format().toTableCellFormat(), cell});
                }
            }
        fAxis.assign(fCells.size() * 4, std::nullopt);
    }

    int Rows() const { return fRows; }
    int Columns() const { return fColumns; }
    const std::vector<TCell> &Cells() const { return fCells; }
    int At(int row, int column) const { return fPlaces[size_t(row * fColumns + column)]; }

    // The cell beyond one side of a cell, or -1 at the table's edge.
    int Beyond(int cell, int side) const
    {
        const TCell &c = fCells[size_t(cell)];
        int row = c.Row, column = c.Column;
        switch (side) {
        case sLeft:
            --column;
            break;
        case sRight:
            column += c.ColumnSpan;
            break;
        case sTop:
            --row;
            break;
        default:
            row += c.RowSpan;
            break;
        }
        if (row < 0 || column < 0 || row >= fRows || column >= fColumns)
            return -1;
        return At(row, column);
    }

    // Whether the given sides of two cells lie on one line of the grid.
    bool SharesAxis(int a, int side, int b, int otherSide) const
    {
        const TCell &x = fCells[size_t(a)], &y = fCells[size_t(b)];
        switch (side) {
        case sTop:
            return x.Row == y.Row + (otherSide == sBottom ? y.RowSpan : 0);
        case sBottom:
            return x.Row + x.RowSpan == y.Row + (otherSide == sTop ? 0 : y.RowSpan);
        case sLeft:
            return x.Column == y.Column + (otherSide == sRight ? y.ColumnSpan : 0);
        default:
            return x.Column + x.ColumnSpan == y.Column + (otherSide == sLeft ? 0 : y.ColumnSpan);
        }
    }

    // The edge a cell's format gives one side.
    TEdgeData CellEdge(int cell, int side) const
    {
        if (cell < 0)
            return {};
        const QTextTableCellFormat &f = fCells[size_t(cell)].Format;
        if (!f.hasProperty(StyleProperty(side)))
            return {0, cell, side, ecNone};
        // A style without a width is three pixels wide, as in a browser.
        const qreal width = f.hasProperty(WidthProperty(side)) ? f.property(WidthProperty(side)).toDouble() : 3;
        return {width, cell, side, ecExplicit};
    }

    // The edge drawn on one side of a cell: the stronger of its own and its neighbour's, and where the neighbour
    // is offset along the line, of the cell beyond the neighbour's corner too.
    TEdgeData Axis(int cell, int side)
    {
        std::optional<TEdgeData> &known = fAxis[size_t(cell * 4 + side)];
        if (known)
            return *known;
        TEdgeData result = CellEdge(cell, side);
        const int next = Beyond(cell, side);
        result = Stronger(result, CellEdge(next, Opposite(side)));
        if (next >= 0) {
            const bool third =
                IsVertical(side) ? !SharesAxis(cell, sTop, next, sTop) : !SharesAxis(cell, sLeft, next, sLeft);
            if (third)
                result = Stronger(result, CellEdge(Beyond(next, Opposite(side)), side));
        }
        known = result;
        return result;
    }

    // The padding inside one side of a cell: its own (or the table's) and half the edge.
    qreal Padding(int cell, int side, qreal tablePadding)
    {
        const QVariant own = fCells[size_t(cell)].Format.property(PaddingProperty(side));
        const qreal padding = own.isNull() ? tablePadding : Fixed(own.toReal() * fScale);
        return padding + Fixed(Axis(cell, side).Width / 2 * fScale);
    }

    // How far an edge's end moves along it where it meets the edges of the side `across`: back when it wins the
    // corner, on when it yields.
    qreal AnchorOffset(int cell, const TEdgeData &edge, int across, bool continues)
    {
        TEdgeData competing, orthogonal;
        Join(cell, across, edge, false, competing, &orthogonal);
        const int beside = Beyond(cell, across);
        if (beside >= 0)
            Join(beside, edge.Side, edge, continues, competing, nullptr);
        const int beyond = Beyond(cell, edge.Side);
        if (beyond >= 0 && SharesAxis(cell, across, beyond, across))
            Join(beyond, across, edge, false, competing, &orthogonal);
        const qreal offset = fScale * orthogonal.Width / 2;
        return Weaker(competing, edge) ? -offset : offset;
    }

private:
    void Join(int cell, int side, const TEdgeData &edge, bool continues, TEdgeData &competing, TEdgeData *orthogonal)
    {
        const TEdgeData other = Axis(cell, side);
        if (Weaker(edge, other))
            competing = other;
        else if (other.Width == edge.Width &&
                 ((SameAxis(edge.Side, side) && continues) || (!IsVertical(edge.Side) && IsVertical(side))))
            competing = other;
        if (orthogonal && other.Width > orthogonal->Width)
            *orthogonal = other;
    }

    int fRows, fColumns;
    qreal fScale;
    std::vector<int> fPlaces;
    std::vector<TCell> fCells;
    std::vector<std::optional<TEdgeData>> fAxis;
};

// The text of a cell as plain paragraphs the painter can draw through their layouts alone.
bool PlainBlocks(const QTextTableCell &cell, std::vector<QTextBlock> &blocks)
{
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
        if (it.currentFrame())
            return false;
        const QTextBlock block = it.currentBlock();
        if (!block.isValid())
            continue;
        const QTextBlockFormat f = block.blockFormat();
        if (f.background().style() != Qt::NoBrush || f.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) ||
            block.textList())
            return false;
        blocks.push_back(block);
    }
    return true;
}

} // namespace

std::unique_ptr<TTablePaint> TTablePaint::Record(QTextTable &table, QAbstractTextDocumentLayout &layout)
{
    const QTextTableFormat tf = table.format();
    if (!tf.borderCollapse() || tf.border() != 0 || tf.headerRowCount() > 0 || tf.padding() != 0 ||
        tf.leftMargin() != 0 || tf.rightMargin() != 0 || tf.topMargin() != 0 || tf.bottomMargin() != 0 ||
        table.rows() == 0 || table.columns() == 0 || !table.parentFrame() || table.parentFrame()->parentFrame())
        return nullptr;
    const QPaintDevice *device = layout.paintDevice();
    const qreal scale = device ? device->logicalDpiY() / 96.0 : 1.0;
    const qreal tablePadding = Fixed(tf.cellPadding() * scale);
    TGrid grid(table, scale);
    const int rows = grid.Rows(), columns = grid.Columns();
    const int count = int(grid.Cells().size());

    // The outer edges reach into the frame by half the widest of them, rounded as the layout rounds it.
    qreal widest[4] = {0, 0, 0, 0};
    for (int r = 0; r < rows; ++r) {
        widest[sLeft] = std::max(widest[sLeft], grid.CellEdge(grid.At(r, 0), sLeft).Width);
        widest[sRight] = std::max(widest[sRight], grid.CellEdge(grid.At(r, columns - 1), sRight).Width);
    }
    for (int c = 0; c < columns; ++c) {
        widest[sTop] = std::max(widest[sTop], grid.CellEdge(grid.At(0, c), sTop).Width);
        widest[sBottom] = std::max(widest[sBottom], grid.CellEdge(grid.At(rows - 1, c), sBottom).Width);
    }
    qreal outer[4];
    for (int side = 0; side < 4; ++side)
        outer[side] = std::round(Fixed(scale * widest[side] / 2));
    // The layout gives a table's place as that of its first cell's text; the table starts before it by that
    // cell's padding and the outer edge.
    const QRectF laid = layout.frameBoundingRect(&table);
    const QRectF frame(laid.topLeft() - QPointF(outer[sLeft] + grid.Padding(0, sLeft, tablePadding),
                                                outer[sTop] + grid.Padding(0, sTop, tablePadding)),
                       laid.size());
    auto paint = std::make_unique<TTablePaint>();
    paint->fFrame = frame;
    paint->fCells.resize(size_t(count));
    // Each cell's text starts inside its rectangle by the padding; the rectangles start on whole pixels.
    std::vector<std::optional<qreal>> lefts(static_cast<size_t>(columns)), tops(static_cast<size_t>(rows));
    std::vector<QPointF> origins(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TGrid::TCell &c = grid.Cells()[size_t(i)];
        if (c.Format.verticalAlignment() == QTextCharFormat::AlignMiddle ||
            c.Format.verticalAlignment() == QTextCharFormat::AlignBottom)
            return nullptr;
        TCell &cell = paint->fCells[size_t(i)];
        if (!PlainBlocks(c.Cell, cell.Blocks) || cell.Blocks.empty())
            return nullptr;
        const QTextBlock first = cell.Blocks.front();
        const QPointF origin = layout.blockBoundingRect(first).topLeft() - first.layout()->position() - frame.topLeft();
        origins[size_t(i)] = origin;
        const std::optional<qreal> left = Whole(origin.x() - grid.Padding(i, sLeft, tablePadding));
        const std::optional<qreal> top = Whole(origin.y() - grid.Padding(i, sTop, tablePadding));
        if (!left || !top)
            return nullptr;
        std::optional<qreal> &columnLeft = lefts[size_t(c.Column)], &rowTop = tops[size_t(c.Row)];
        if ((columnLeft && *columnLeft != *left) || (rowTop && *rowTop != *top))
            return nullptr;
        columnLeft = left;
        rowTop = top;
    }
    const std::optional<qreal> right = Whole(frame.width() - outer[sRight]);
    const std::optional<qreal> bottom = Whole(frame.height() - outer[sBottom]);
    if (!right || !bottom)
        return nullptr;
    for (const auto &v : lefts)
        if (!v)
            return nullptr;
    for (const auto &v : tops)
        if (!v)
            return nullptr;
    const auto columnEdge = [&](int c) { return c < columns ? *lefts[size_t(c)] : *right; };
    const auto rowEdge = [&](int r) { return r < rows ? *tops[size_t(r)] : *bottom; };

    // The layout draws a table from its position rounded to whole pixels.
    const QPointF drawn = QPointF(frame.topLeft().toPoint());

    for (int i = 0; i < count; ++i) {
        const TGrid::TCell &c = grid.Cells()[size_t(i)];
        TCell &cell = paint->fCells[size_t(i)];
        cell.Row = c.Row;
        cell.LastRow = std::min(rows, c.Row + c.RowSpan) - 1;
        const qreal l = columnEdge(c.Column), t = rowEdge(c.Row);
        const qreal r = columnEdge(std::min(columns, c.Column + c.ColumnSpan));
        const qreal b = rowEdge(std::min(rows, c.Row + c.RowSpan));
        if (r <= l || b <= t)
            return nullptr;
        cell.Rect = QRectF(QPointF(l, t), QPointF(r, b)).translated(drawn);
        cell.Origin = origins[size_t(i)] + drawn;
        cell.Background = c.Format.background();
        cell.Reach = cell.Rect.adjusted(-grid.Axis(i, sLeft).Width / 2, -grid.Axis(i, sTop).Width / 2,
                                        grid.Axis(i, sRight).Width / 2, grid.Axis(i, sBottom).Width / 2);

        // The edges in the layout's order (top, left, right, bottom), each a filled rectangle.
        const QRectF &rect = cell.Rect;
        int slot = 0;
        for (int side : {sTop, sLeft, sRight, sBottom}) {
            TEdge &out = cell.Edges[slot++];
            const TEdgeData edge = grid.Axis(i, side);
            if (edge.Width == 0)
                continue;
            const QTextTableCellFormat &owner = grid.Cells()[size_t(edge.Cell)].Format;
            const auto style = QTextFrameFormat::BorderStyle(owner.intProperty(StyleProperty(edge.Side)));
            if (style == QTextFrameFormat::BorderStyle_None)
                continue;
            if (style != QTextFrameFormat::BorderStyle_Solid)
                return nullptr;
            out.Brush = owner.brushProperty(BrushProperty(edge.Side));
            if (out.Brush.style() == Qt::NoBrush)
                out.Brush = QBrush(Qt::black);
            const qreal w = scale * edge.Width;
            const qreal half = scale * edge.Width / 2;
            QPointF p1, p2;
            qreal wh = 0, wv = 0;
            switch (side) {
            case sTop:
                wv = w;
                p1 = rect.topLeft() + QPointF(std::floor(grid.AnchorOffset(i, edge, sLeft, false)), 0);
                p2 = rect.topRight() + QPointF(-std::ceil(grid.AnchorOffset(i, edge, sRight, true)), 0);
                p1.ry() -= std::ceil(half), p2.ry() -= std::ceil(half);
                break;
            case sBottom:
                wv = w;
                p1 = rect.bottomLeft() + QPointF(std::floor(grid.AnchorOffset(i, edge, sLeft, false)), -wv);
                p2 = rect.bottomRight() + QPointF(-std::ceil(grid.AnchorOffset(i, edge, sRight, true)), -wv);
                p1.ry() += std::floor(half), p2.ry() += std::floor(half);
                break;
            case sLeft:
                wh = w;
                p1 = rect.topLeft() + QPointF(0, std::floor(grid.AnchorOffset(i, edge, sTop, false)));
                p2 = rect.bottomLeft() + QPointF(0, -std::ceil(grid.AnchorOffset(i, edge, sBottom, true)));
                p1.rx() -= std::ceil(half), p2.rx() -= std::ceil(half);
                break;
            default:
                wh = w;
                p1 = rect.topRight() + QPointF(-wh, std::floor(grid.AnchorOffset(i, edge, sTop, false)));
                p2 = rect.bottomRight() + QPointF(-wh, -std::ceil(grid.AnchorOffset(i, edge, sBottom, true)));
                p1.rx() += std::floor(half), p2.rx() += std::floor(half);
                break;
            }
            out.Rect = QRectF(p1.x(), p1.y(), p2.x() + wh - p1.x(), p2.y() + wv - p1.y());
        }
    }
    return paint;
}

void TTablePaint::Draw(QPainter &painter, int firstRow, int lastRow, const QRectF &clip) const
{
    const QPen pen = painter.pen();
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    for (const TCell &cell : fCells) {
        if (cell.Row > lastRow || cell.LastRow < firstRow || !cell.Reach.intersects(clip))
            continue;
        if (cell.Background.style() != Qt::NoBrush) {
            painter.save();
            painter.setBrushOrigin(cell.Rect.topLeft());
            painter.fillRect(cell.Rect, cell.Background);
            painter.restore();
        }
        painter.setRenderHint(QPainter::Antialiasing);
        for (const TEdge &edge : cell.Edges) {
            if (edge.Rect.isNull())
                continue;
            painter.save();
            painter.setPen(Qt::NoPen);
            painter.setBrush(edge.Brush);
            painter.drawRect(edge.Rect);
            painter.restore();
        }
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        painter.setPen(QPen(QColor(Qt::black)));
        for (const QTextBlock &block : cell.Blocks) {
            const QTextLayout *tl = block.layout();
            const QRectF r = tl->boundingRect().translated(cell.Origin + tl->position());
            if (!block.isVisible() || r.bottom() < clip.y() || r.top() > clip.bottom())
                continue;
            tl->draw(&painter, cell.Origin, {}, clip);
        }
        painter.setPen(pen);
    }
}
