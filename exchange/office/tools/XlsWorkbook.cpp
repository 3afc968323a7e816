#include "exchange/office/tools/XlsWorkbook.h"
#include "exchange/office/NumberFormat.h"

#include <QFile>
#include <QHash>
#include <QPair>
#include <QSet>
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
    // The number format of each cell that holds a number (a formula's too), by its cell style: the code and the
    // date parts it shows. freexl reads a number's dates but neither its other formats nor a formula's date.
    struct TFormat {
        QString Code;
        int DateParts = sheetformat::dpNone;
    };
    QHash<QPair<int, int>, TFormat> Formats;
    bool From1904 = false;
    // The cells the first worksheet's records give a value, and whether its records run to their end record:
    // what freexl reads is measured against them, for a damaged workbook that reads only in part.
    QSet<QPair<int, int>> Cells;
    bool SheetWhole = false;
    bool SheetRead = false;
    // The rows the sheet's dimensions say its cells fill (one after the last; -1 when it gives none), and the last
    // row a cell record names, a blank one with a format too.
    int DimensionRows = -1;
    int LastRow = -1;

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
    // The code of a FORMAT record (BIFF8: its number, then the code as a unicode string).
    static void ReadFormat(const QByteArray &book, qsizetype data, int length, QHash<int, QString> &codes)
    {
        if (length < 5)
            return;
        const int id = U16(book, data), count = U16(book, data + 2);
        const uchar flags = uchar(book[data + 4]);
        qsizetype chars = data + 5;
        if (flags & 0x08)
            chars += 2;
        if (flags & 0x04)
            chars += 4;
        const bool wide = flags & 0x01;
        if (chars + qsizetype(count) * (wide ? 2 : 1) > data + length)
            return;
        codes.insert(id, wide ? Utf16(book, chars, count) : QString::fromLatin1(book.constData() + chars, count));
    }

    void ReadFirstWorksheet(const QByteArray &book)
    {
        // The globals list the sheets, the number formats and the cell styles; the first worksheet's records
        // start where its entry says.
        qsizetype at = 0, sheet = -1;
        QHash<int, QString> codes;
        std::vector<int> styleFormats;
        while (at + 4 <= book.size()) {
            const int type = U16(book, at), length = U16(book, at + 2);
            if (at + 4 + length > book.size())
                break;
            if (type == 0x041E)
                ReadFormat(book, at + 4, length, codes);
            else if (type == 0x00E0 && length >= 4)
                styleFormats.push_back(U16(book, at + 4 + 2));
            else if (type == 0x0022 && length >= 2)
                From1904 = U16(book, at + 4) == 1;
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
        SheetRead = true;
        const auto formatOf = [&](int style) {
            TFormat f;
            if (style < 0 || size_t(style) >= styleFormats.size())
                return f;
            const int id = styleFormats[size_t(style)];
            f.Code = codes.contains(id) ? codes.value(id) : sheetformat::BuiltInCode(id);
            f.DateParts = sheetformat::DateParts(id, f.Code);
            return f;
        };
        const auto styled = [&](const QPair<int, int> &cell, int style) {
            const TFormat f = formatOf(style);
            if (!f.Code.isEmpty() || f.DateParts != sheetformat::dpNone)
                Formats.insert(cell, f);
        };
        const auto numberCell = [&](const QPair<int, int> &cell, int style) {
            Cells.insert(cell);
            styled(cell, style);
        };
        std::optional<QPair<int, int>> pendingString;
        for (at = sheet; at + 4 <= book.size();) {
            const int type = U16(book, at), length = U16(book, at + 2);
            const qsizetype data = at + 4;
            if (data + length > book.size())
                break;
            if (type == 0x000A && at > sheet) {
                SheetWhole = true;
                break;
            }
            if (type == 0x0200 && length >= 14)
                DimensionRows = int(std::min<quint32>(U32(book, data + 4), 0x7FFFFFFF));
            if ((type == 0x0201 || type == 0x00BE || type == 0x0203 || type == 0x027E || type == 0x00BD ||
                 type == 0x00FD || type == 0x0204 || type == 0x00D6 || type == 0x0205 || type == 0x0006) &&
                length >= 6)
                LastRow = std::max(LastRow, U16(book, data));
            if ((type == 0x0203 && length >= 14) || (type == 0x027E && length >= 10)) {
                // A number (NUMBER, RK).
                numberCell({U16(book, data), U16(book, data + 2)}, U16(book, data + 4));
            } else if (type == 0x00BD && length >= 6) {
                // Numbers side by side (MULRK): a style and a number for each column from the first.
                const int row = U16(book, data), first = U16(book, data + 2);
                for (int k = 0; 6 + 6 * (k + 1) <= length; ++k)
                    numberCell({row, first + k}, U16(book, data + 4 + 6 * k));
            } else if ((type == 0x00FD || type == 0x0204 || type == 0x00D6) && length >= 6) {
                // Text (LABELSST, LABEL, RSTRING).
                Cells.insert({U16(book, data), U16(book, data + 2)});
            } else if (type == 0x0205 && length >= 8 && book[data + 7] == 0) {
                // A boolean (BOOLERR that is no error, which reads as no value).
                Cells.insert({U16(book, data), U16(book, data + 2)});
            }
            if (type == 0x0006 && length >= 14) {
                const QPair<int, int> cell{U16(book, data), U16(book, data + 2)};
                styled(cell, U16(book, data + 4));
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
        // A formula is a cell with a value where it was saved with one.
        for (auto it = Values.cbegin(); it != Values.cend(); ++it)
            if (it.value().isValid())
                Cells.insert(it.key());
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
    int read = 0;
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xl.fHandle, r, c, &v) != FREEXL_OK)
                throw fail(QStringLiteral("row %1, column %2 cannot be read").arg(r + 1).arg(c + 1));
            if (v.type != FREEXL_CELL_NULL)
                ++read;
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
    // A number freexl read as a number is shown by its format (freexl gives dates as their text).
    for (auto it = formulas.Formats.cbegin(); it != formulas.Formats.cend(); ++it)
        if (cells.Cell(it.key().first, it.key().second).typeId() == QMetaType::Double)
            cells.SetNumberFormat(it.key().first, it.key().second, it.value().Code);
    for (auto it = formulas.Values.cbegin(); it != formulas.Values.cend(); ++it) {
        const auto [row, column] = it.key();
        if (cells.Cell(row, column).isValid() || !it.value().isValid())
            continue;
        ++read;
        const TXlsFormulas::TFormat format = formulas.Formats.value(it.key());
        if (it.value().typeId() == QMetaType::Double && format.DateParts != sheetformat::dpNone &&
            it.value().toDouble() >= 0) {
            // A formula's date, as freexl gives a date.
            cells.Set(row, column, sheetformat::DateText(it.value().toDouble(), format.DateParts, formulas.From1904));
        } else {
            cells.Set(row, column, it.value());
            if (it.value().typeId() == QMetaType::Double)
                cells.SetNumberFormat(row, column, format.Code);
        }
    }
    // A damaged workbook can read in part without an error from freexl: the cells its sheet's records give, or a
    // sheet that stops before its end, say so.
    const int given = int(formulas.Cells.size());
    if (formulas.SheetRead && read < given)
        cells.SetDamage(QStringLiteral("only %1 of its %2 cells could be read").arg(read).arg(given));
    else if (formulas.SheetRead && !formulas.SheetWhole)
        cells.SetDamage(QStringLiteral("its first sheet stops before its end"));
    else if (formulas.SheetRead && formulas.LastRow + 1 < formulas.DimensionRows)
        cells.SetDamage(QStringLiteral("its first sheet breaks off after row %1 of its %2")
                            .arg(formulas.LastRow + 1)
                            .arg(formulas.DimensionRows));
    return cells;
}
