#pragma once
// Draws the rows of a laid-out table the way the document layout draws them (cell shading, then the four edges
// of each cell, then the cell's text through its own layout), from cell rectangles and edges worked out once per
// table. The layout itself looks every cell's row and column up again for every edge of every cell it draws, a
// walk whose cost grows with the document, so a long report of tables drew ever slower pages.
//
// Only tables whose look this reproduces exactly are taken on: borders collapsed and solid (or absent), no
// margins, frame padding or header rows, cells holding plain paragraphs aligned at the top. For any other
// table Record gives nothing and the layout draws it as before.
#include <QBrush>
#include <QPointF>
#include <QRectF>
#include <QTextBlock>

#include <memory>
#include <vector>

class QAbstractTextDocumentLayout;
class QPainter;
class QTextTable;

class TTablePaint
{
public:
    // The table as laid out on `layout` (whose paint device sets the scale); null when the layout must draw it.
    static std::unique_ptr<TTablePaint> Record(QTextTable &table, QAbstractTextDocumentLayout &layout);

    // The table's frame in document coordinates.
    const QRectF &Frame() const { return fFrame; }

    // Draws the cells of rows [firstRow, lastRow) and the edges of the next row's that reach into `clip`, as the
    // layout does; text lines outside `clip` are left out.
    void Draw(QPainter &painter, int firstRow, int lastRow, const QRectF &clip) const;

private:
    struct TEdge {
        QRectF Rect; // empty: not drawn
        QBrush Brush;
    };
    struct TCell {
        int Row = 0, LastRow = 0; // rows [Row, LastRow]
        QRectF Rect;
        QRectF Reach; // the rectangle with half its edges around it, as the layout tests it against the clip
        QBrush Background;
        TEdge Edges[4]; // top, right, bottom, left
        QPointF Origin; // where the cell's block layouts are drawn from
        std::vector<QTextBlock> Blocks;
    };
    std::vector<TCell> fCells; // in the order the layout draws them: by first row, then column
    QRectF fFrame;
};
