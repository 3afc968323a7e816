/*
 * Stores a sheet's cells sparsely and turns them into display text. Values, number formats and
 * unread formulas lie in separate hashes under the same row and column key, and Text joins a value
 * with its format when asked.
 */
#include "exchange/office/NumberFormat.h"
#include "exchange/office/SheetReader.h"

QString TSheetCells::Text(int row, int column) const
{
    const QVariant v = Cell(row, column);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::Double:
        return sheetformat::NumberText(v.toDouble(), NumberFormat(row, column));
    case QMetaType::QString:
        return sheetformat::TextWithFormat(v.toString(), NumberFormat(row, column));
    default:
        return v.toString();
    }
}

void TSheetCells::Set(int row, int column, const QVariant &value)
{
    if (row < 0 || column < 0 || row >= kMaxRows || column >= kMaxColumns)
        return;
    // Emptying a cell drops its entry but leaves fRows and fColumns as they were, so the counts
    // are an upper bound.
    if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty())) {
        fCells.remove(Key(row, column));
        return;
    }
    fCells.insert(Key(row, column), value);
    fRows = std::max(fRows, row + 1);
    fColumns = std::max(fColumns, column + 1);
}

void TSheetCells::SetNumberFormat(int row, int column, const QString &code)
{
    if (code.isEmpty())
        fFormats.remove(Key(row, column));
    else
        fFormats.insert(Key(row, column), code);
}

void TSheetCells::SetUnreadFormula(int row, int column, const QString &formula)
{
    if (row < 0 || column < 0 || row >= kMaxRows || column >= kMaxColumns)
        return;
    // The value is removed so that the cell reads as empty, yet the extent still grows so that a
    // walk up to RowCount reaches it.
    fCells.remove(Key(row, column));
    fUnreadFormulas.insert(Key(row, column), formula);
    fRows = std::max(fRows, row + 1);
    fColumns = std::max(fColumns, column + 1);
}
