#include "exchange/tools/XlsWorkbook.h"

#include <QFile>
#include <QHash>
#include <QPair>
#include <algorithm>
#include <cstring>
#include <freexl.h>
#include <functional>
#include <optional>
#include <vector>

namespace
{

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

// What freexl leaves out: the values formulas were saved with. freexl reads a formula cell as empty, which would
// turn a computed score into 0 and end the import at a computed first column, so the first worksheet's formula
// records are read here from the compound file's workbook stream. Any file that does not read as expected gives
// no values, and the cells stay as freexl read them.
class TXlsFormulas
{
public:
    // The saved value of each formula cell by (row, column): a double, a bool, a QString (errors as their text),
    // or an invalid QVariant when the formula was saved without one.
    QHash<QPair<int, int>, QVariant> Values;

    explicit TXlsFormulas(const QString &fileName)
    {
        QFile f(fileName);
        // A workbook larger than this is read by freexl alone.
        if (f.size() > 256 * 1024 * 1024 || !f.open(QIODevice::ReadOnly))
            return;
        fFile = f.readAll();
        const QByteArray book = WorkbookStream();
        if (!book.isEmpty())
            ReadFirstWorksheet(book);
    }

private:
    static constexpr quint32 kEnd = 0xFFFFFFFE;
    QByteArray fFile;
    int fShift = 9;
    std::vector<quint32> fFat;

    static quint32 U32(const QByteArray &b, qsizetype at)
    {
        if (at < 0 || at + 4 > b.size())
            return kEnd;
        const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
        return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    }
    static int U16(const QByteArray &b, qsizetype at)
    {
        if (at < 0 || at + 2 > b.size())
            return -1;
        const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
        return int(p[0]) | int(p[1]) << 8;
    }
    // UTF-16 read a unit at a time, since it may start at an odd offset.
    static QString Utf16(const QByteArray &b, qsizetype at, int count)
    {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QChar(char16_t(U16(b, at + 2 * i)));
        return text;
    }
    QByteArray Sector(quint32 n) const
    {
        const qint64 at = (qint64(n) + 1) << fShift;
        return at + (qint64(1) << fShift) <= fFile.size() ? fFile.mid(at, qsizetype(1) << fShift) : QByteArray();
    }
    // The sectors of a chain joined; empty when the chain runs outside the file or loops.
    QByteArray Chain(quint32 start, const std::vector<quint32> &fat, const std::function<QByteArray(quint32)> &sector)
    {
        QByteArray out;
        for (size_t steps = 0; start != kEnd; ++steps) {
            const QByteArray s = sector(start);
            if (s.isEmpty() || start >= fat.size() || steps > fat.size())
                return {};
            out += s;
            start = fat[start];
        }
        return out;
    }
    QByteArray WorkbookStream()
    {
        if (!fFile.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")) || fFile.size() < 512)
            return {};
        fShift = U16(fFile, 0x1E);
        if (fShift != 9 && fShift != 12)
            return {};
        const int perSector = (1 << fShift) / 4;
        std::vector<quint32> fatSectors;
        for (int i = 0; i < 109; ++i)
            fatSectors.push_back(U32(fFile, 0x4C + 4 * i));
        // The header's count of list sectors is believed only as far as the file has sectors: a damaged count
        // with a list that names itself as its next would otherwise grow the list without end.
        const quint32 sectors = quint32(std::min<qint64>(fFile.size() >> fShift, 0xFFFFFFFF));
        quint32 dif = U32(fFile, 0x44);
        for (quint32 n = 0; dif != kEnd && dif < 0xFFFFFFFA && n < std::min(U32(fFile, 0x48), sectors); ++n) {
            const QByteArray s = Sector(dif);
            if (s.isEmpty())
                return {};
            for (int i = 0; i < perSector - 1; ++i)
                fatSectors.push_back(U32(s, 4 * i));
            dif = U32(s, 4 * (perSector - 1));
        }
        const quint32 fatCount = U32(fFile, 0x2C);
        if (fatCount > fatSectors.size())
            return {};
        for (quint32 i = 0; i < fatCount; ++i) {
            const QByteArray s = Sector(fatSectors[i]);
            if (s.isEmpty())
                return {};
            for (int k = 0; k < perSector; ++k)
                fFat.push_back(U32(s, 4 * k));
        }
        const auto big = [this](quint32 n) { return Sector(n); };
        const QByteArray dir = Chain(U32(fFile, 0x30), fFat, big);
        QByteArray rootStream;
        for (qsizetype at = 0; at + 128 <= dir.size(); at += 128) {
            const int nameBytes = U16(dir, at + 0x40);
            const int type = uchar(dir[at + 0x42]);
            const quint32 start = U32(dir, at + 0x74), size = U32(dir, at + 0x78);
            if (type == 5)
                rootStream = Chain(start, fFat, big).left(size);
            if (type != 2 || nameBytes < 2 || nameBytes > 64)
                continue;
            const QString name = Utf16(dir, at, nameBytes / 2 - 1);
            if (name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) != 0)
                continue;
            if (size >= U32(fFile, 0x38))
                return Chain(start, fFat, big).left(size);
            // A small stream lies in the root's mini stream, in sectors of 64 bytes named by the mini FAT.
            std::vector<quint32> miniFat;
            const QByteArray mf = Chain(U32(fFile, 0x3C), fFat, big);
            for (qsizetype k = 0; k + 4 <= mf.size(); k += 4)
                miniFat.push_back(U32(mf, k));
            const auto mini = [&rootStream](quint32 n) {
                const qint64 pos = qint64(n) * 64;
                return pos + 64 <= rootStream.size() ? rootStream.mid(pos, 64) : QByteArray();
            };
            return Chain(start, miniFat, mini).left(size);
        }
        return {};
    }
    void ReadFirstWorksheet(const QByteArray &book)
    {
        // The globals list the sheets; the first worksheet's records start where its entry says.
        qsizetype at = 0, sheet = -1;
        while (at + 4 <= book.size()) {
            const int type = U16(book, at), length = U16(book, at + 2);
            if (at + 4 + length > book.size())
                break;
            if (type == 0x0085 && length >= 6 && uchar(book[at + 4 + 5]) == 0) {
                sheet = qsizetype(U32(book, at + 4));
                break;
            }
            if (type == 0x000A)
                break;
            at += 4 + length;
        }
        if (sheet <= 0 || U16(book, sheet) != 0x0809 || U16(book, sheet + 4) != 0x0600)
            return;
        std::optional<QPair<int, int>> pendingString;
        for (at = sheet; at + 4 <= book.size();) {
            const int type = U16(book, at), length = U16(book, at + 2);
            const qsizetype data = at + 4;
            if (data + length > book.size() || (type == 0x000A && at > sheet))
                break;
            if (type == 0x0006 && length >= 14) {
                const QPair<int, int> cell{U16(book, data), U16(book, data + 2)};
                const auto *v = reinterpret_cast<const uchar *>(book.constData() + data + 6);
                pendingString.reset();
                if (v[6] != 0xFF || v[7] != 0xFF) {
                    double number;
                    std::memcpy(&number, v, sizeof number);
                    Values.insert(cell, number);
                } else if (v[0] == 0) {
                    pendingString = cell;
                } else if (v[0] == 1) {
                    Values.insert(cell, v[2] != 0);
                } else if (v[0] == 2) {
                    Values.insert(cell, ErrorText(v[2]));
                } else {
                    Values.insert(cell, QString());
                }
            } else if (type == 0x0207 && pendingString && length >= 3) {
                const int count = U16(book, data);
                const bool wide = uchar(book[data + 2]) & 1;
                if (3 + qsizetype(count) * (wide ? 2 : 1) <= length)
                    Values.insert(*pendingString, wide ? Utf16(book, data + 3, count)
                                                       : QString::fromLatin1(book.constData() + data + 3, count));
                pendingString.reset();
            }
            at = data + length;
        }
    }
    static QString ErrorText(uchar code)
    {
        switch (code) {
        case 0x00:
            return QStringLiteral("#NULL!");
        case 0x07:
            return QStringLiteral("#DIV/0!");
        case 0x0F:
            return QStringLiteral("#VALUE!");
        case 0x17:
            return QStringLiteral("#REF!");
        case 0x1D:
            return QStringLiteral("#NAME?");
        case 0x24:
            return QStringLiteral("#NUM!");
        default:
            return QStringLiteral("#N/A");
        }
    }
};

} // namespace

TSheetCells ReadXlsWorkbook(const QString &fileName)
{
    const auto fail = [](const QString &why) { return ESheetError(why); };
    TFreeXl xl;
    const QByteArray path = QFile::encodeName(fileName);
    if (freexl_open(path.constData(), &xl.fHandle) != FREEXL_OK)
        throw fail(QStringLiteral("it is not an Excel workbook that can be opened"));
    unsigned int sheets = 0;
    if (freexl_get_info(xl.fHandle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        throw fail(QStringLiteral("the workbook has no sheet"));
    if (freexl_select_active_worksheet(xl.fHandle, 0) != FREEXL_OK)
        throw fail(QStringLiteral("the first sheet cannot be read"));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(xl.fHandle, &rows, &columns) != FREEXL_OK)
        throw fail(QStringLiteral("the first sheet cannot be read"));
    if (rows > unsigned(TSheetCells::kMaxRows) || columns > TSheetCells::kMaxColumns)
        throw fail(QStringLiteral("the first sheet is larger than a sheet can be"));
    TSheetCells cells;
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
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
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                cells.Set(int(r), int(c), QString::fromUtf8(v.value.text_value));
                break;
            default:
                break;
            }
        }
    const TXlsFormulas formulas(fileName);
    for (auto it = formulas.Values.cbegin(); it != formulas.Values.cend(); ++it) {
        const auto [row, column] = it.key();
        if (cells.Cell(row, column).isValid())
            continue;
        if (it.value().isValid())
            cells.Set(row, column, it.value());
    }
    return cells;
}
