/*
 * Answers a view's questions straight from the sheet, holding no copy of the cells. The sheet must
 * therefore outlive its use here, and a change to it needs Reset so that views read again, then
 * SpanView, since spans and sizes are set on the view and not served by the model.
 */
#include "bankui/OverviewSheetModel.h"

#include "bankui/OverviewSheet.h"
#include "shell/OptionsStore.h"

#include <QBrush>
#include <QFont>
#include <QTableView>

TOverviewSheetModel::TOverviewSheetModel(QObject *parent) : QAbstractTableModel(parent) {}

void TOverviewSheetModel::SetSheet(const TOverviewSheet *sheet)
{
    beginResetModel();
    fSheet = sheet;
    endResetModel();
}

void TOverviewSheetModel::Reset()
{
    beginResetModel();
    endResetModel();
}

void TOverviewSheetModel::SpanView(QTableView &view) const
{
    // Old spans go first, even without a sheet, or those of the previous one would remain.
    view.clearSpans();
    if (!fSheet)
        return;
    // Qt wants the row first and counts instead of last positions: columns 1 to 3 of row 0 become
    // a span of 1 row and 3 columns.
    for (const TOverviewRange &m : fSheet->Merges())
        view.setSpan(m.Row, m.Column, m.LastRow - m.Row + 1, m.LastColumn - m.Column + 1);
    for (int c = 0; c < fSheet->ColumnCount(); ++c)
        view.setColumnWidth(c, fSheet->ColumnWidth(c));
    // Rows without a height of their own are left to the view, whereas every column is set, if
    // need be to the default width.
    for (int r = 0; r < fSheet->RowCount(); ++r)
        if (fSheet->HasRowHeight(r))
            view.setRowHeight(r, fSheet->RowHeight(r));
}

int TOverviewSheetModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a cell, and cells in a table have no children.
    return parent.isValid() || !fSheet ? 0 : fSheet->RowCount();
}

int TOverviewSheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !fSheet ? 0 : fSheet->ColumnCount();
}

QVariant TOverviewSheetModel::data(const QModelIndex &index, int role) const
{
    const TOverviewCell *cell = fSheet ? fSheet->FindCell(index.column(), index.row()) : nullptr;
    if (!cell)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cell->Text;
    case Qt::FontRole: {
        // An empty answer lets the view use its own font.
        if (!cell->Bold && !cell->Underline)
            return {};
        QFont font;
        font.setBold(cell->Bold);
        font.setUnderline(cell->Underline);
        return font;
    }
    case Qt::BackgroundRole:
        // Index 0 is a real colour; only negative values fall back to the view's background.
        return cell->Background >= 0 ? QVariant(QBrush(OverviewPaletteColour(cell->Background))) : QVariant();
    case Qt::ForegroundRole:
        return cell->FontColour >= 0 ? QVariant(QBrush(OverviewPaletteColour(cell->FontColour))) : QVariant();
    case Qt::TextAlignmentRole:
        return int((cell->Align == TOverviewAlign::Centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        return {};
    }
}

Qt::ItemFlags TOverviewSheetModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
