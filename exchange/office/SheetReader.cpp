/*
 * Parses cell addresses and picks the workbook reader by a file's first bytes, falling back on its
 * suffix.
 */
#include "exchange/office/SheetReader.h"

#include <QFile>
#include <QFileInfo>

bool ParseCellAddress(QStringView address, int &row, int &column)
{
    qsizetype i = 0;
    qint64 col = 0;
    while (i < address.size() && address[i].isLetter() && address[i].unicode() < 128) {
        // Letters count in base 26 with A as 1: "BA" gives 2, then 2 * 26 + 1 = 53, stored as
        // column 52. Testing the limit at each letter keeps a long run from overflowing.
        col = col * 26 + (address[i].toUpper().unicode() - 'A' + 1);
        if (col > TSheetCells::kMaxColumns)
            return false;
        ++i;
    }
    if (i == 0 || i == address.size())
        return false;
    bool ok = false;
    const qint64 r = address.mid(i).toLongLong(&ok);
    // The digit test refuses a sign, as in "A+5", which toLongLong would accept.
    if (!ok || r < 1 || r > TSheetCells::kMaxRows || !address[i].isDigit())
        return false;
    row = int(r - 1);
    column = int(col - 1);
    return true;
}

std::unique_ptr<TSheetReader> TSheetReader::ForFile(const QString &fileName)
{
    QFile f(fileName);
    QByteArray head;
    // A file that cannot be opened leaves head empty, so its name decides.
    if (f.open(QIODevice::ReadOnly))
        head = f.read(8);
    if (head.startsWith("PK"))
        return std::make_unique<TXlsxReader>();
    if (head.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
        return std::make_unique<TXlsReader>();
    if (QFileInfo(fileName).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TXlsReader>();
    return std::make_unique<TXlsxReader>();
}
