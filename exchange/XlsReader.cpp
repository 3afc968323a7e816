/*
 * Turns the first worksheet of an Excel workbook into a TSheetCells by way of the FreeXL library.
 * The workbook is opened, its sheet count checked, sheet 0 selected, its dimensions tested against
 * the TSheetCells limits, and then the cells are copied row by row. A step that fails throws an
 * ESheetError naming the file, and no partial sheet is returned.
 */
#include "exchange/SheetReader.h"

#include <QFile>
#include <freexl.h>

namespace
{

// Owns the FreeXL handle, so the workbook is closed on the normal return and on each throw alike.
class TFreeXl
{
public:
    ~TFreeXl()
    {
        if (fHandle)
            freexl_close(fHandle);
    }
    const void *fHandle = nullptr;
};

} // namespace

TSheetCells TXlsReader::ReadFirstSheet(const QString &fileName) const
{
    const auto fail = [&](const QString &why) {
        // The two-argument arg() fills both places in one pass, so a file name that itself
        // contains "%2" is left as it is.
        return ESheetError(QStringLiteral("The file \"%1\" cannot be read:\n%2.").arg(fileName, why));
    };
    TFreeXl xl;
    const QByteArray path = QFile::encodeName(fileName);
    if (freexl_open(path.constData(), &xl.fHandle) != FREEXL_OK)
        throw fail(QStringLiteral("it is not an Excel workbook that can be opened"));
    unsigned int sheets = 0;
    if (freexl_get_info(xl.fHandle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        throw fail(QStringLiteral("the workbook has no sheet"));
    // FreeXL answers the dimension and cell calls below for the selected sheet, so this has to
    // come first.
    if (freexl_select_active_worksheet(xl.fHandle, 0) != FREEXL_OK)
        throw fail(QStringLiteral("the first sheet cannot be read"));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(xl.fHandle, &rows, &columns) != FREEXL_OK)
        throw fail(QStringLiteral("the first sheet cannot be read"));
    // Must precede the loop: it keeps the int casts of r and c in range.
    if (rows > unsigned(TSheetCells::kMaxRows) || columns > TSheetCells::kMaxColumns)
        throw fail(QStringLiteral("the first sheet is larger than a sheet can be"));
    TSheetCells cells;
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            // FreeXL counts from 0 and the message from 1: r = 0, c = 2 is reported as row 1,
            // column 3.
            if (freexl_get_cell_value(xl.fHandle, r, c, &v) != FREEXL_OK)
                throw fail(QStringLiteral("row %1, column %2 cannot be read").arg(r + 1).arg(c + 1));
            switch (v.type) {
            case FREEXL_CELL_INT:
                cells.Set(int(r), int(c), double(v.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                cells.Set(int(r), int(c), v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            // FreeXL hands dates and times over as formatted text, so they share the text branch.
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                cells.Set(int(r), int(c), QString::fromUtf8(v.value.text_value));
                break;
            // Empty cells, and types not listed above, stay unset in the result.
            default:
                break;
            }
        }
    return cells;
}
