/*
 * Reads the first sheet of an .xlsx package into cells. The workbook names the sheet's entry; the
 * shared strings, the style formats and the day the workbook counts from are loaded next, because
 * the sheet's cells refer to them by index or depend on them. The sheet is then streamed once,
 * each cell being placed by its address or by its order. Dates end up as text and other numbers as
 * doubles, while a workbook that cannot be understood is refused with an ESheetError.
 */
#include "exchange/office/NumberFormat.h"
#include "exchange/office/OfficePackage.h"
#include "exchange/office/SheetReader.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>

namespace
{

const QString kWorkbook = QStringLiteral("xl/workbook.xml");

// The entry of the workbook's first sheet, by the order of its sheet list.
QString FirstSheetEntry(const TOfficePackage &package)
{
    const QHash<QString, QString> rels = package.Relationships(kWorkbook);
    TPackageXml xml(package, kWorkbook);
    while (xml.Next() != QXmlStreamReader::EndDocument) {
        QXmlStreamReader &r = xml.Reader();
        if (r.isStartElement() && r.name() == QLatin1String("sheet")) {
            QString id;
            // The attribute is compared by its local name, so the namespace prefix the workbook
            // gives it does not matter; "sheetId" is a different name and is passed over.
            for (const QXmlStreamAttribute &a : r.attributes())
                if (a.name() == QLatin1String("id"))
                    id = a.value().toString();
            const QString entry = rels.value(id);
            if (entry.isEmpty() || !package.Has(entry))
                throw ESheetError(package.Fault(kWorkbook, QStringLiteral("the first sheet is missing")));
            return entry;
        }
    }
    throw ESheetError(package.Fault(kWorkbook, QStringLiteral("the workbook has no sheet")));
}

// The text of a string item: its own text or the runs' texts, leaving out phonetic guides.
QString StringItemText(TPackageXml &xml)
{
    QString text;
    // The reader stands on the start of the string item, which counts as depth 1, so the loop ends
    // at that item's own closing tag and leaves the reader there. Runs "ab" and "cd" followed by a
    // phonetic guide "x" give "abcd": while skip is above 0, text elements are only counted, not
    // read.
    int depth = 1;
    int skip = 0;
    while (depth > 0) {
        const auto t = xml.Next();
        QXmlStreamReader &r = xml.Reader();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (r.name() == QLatin1String("rPh"))
                ++skip;
            else if (skip == 0 && r.name() == QLatin1String("t"))
                text += xml.ElementText(), --depth;
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
            if (r.name() == QLatin1String("rPh"))
                --skip;
        } else if (t == QXmlStreamReader::EndDocument) {
            break;
        }
    }
    return text;
}

// The entry of a part of the workbook as its relationships name it, else where it usually stands; empty when the
// package lacks it.
QString WorkbookPart(const TOfficePackage &package, const QString &name)
{
    const QHash<QString, QString> rels = package.Relationships(kWorkbook);
    QString entry = QStringLiteral("xl/") + name;
    for (auto it = rels.cbegin(); it != rels.cend(); ++it)
        if (it.value().endsWith(name))
            entry = it.value();
    return package.Has(entry) ? entry : QString();
}

// Every string item adds one entry, even an empty one, because cells refer to the strings by
// position. A workbook without this part gives an empty list, and then a cell that names a shared
// string is refused.
QStringList SharedStrings(const TOfficePackage &package)
{
    QStringList strings;
    const QString entry = WorkbookPart(package, QStringLiteral("sharedStrings.xml"));
    if (entry.isEmpty())
        return strings;
    TPackageXml xml(package, entry);
    while (xml.Next() != QXmlStreamReader::EndDocument)
        if (xml.Reader().isStartElement() && xml.Reader().name() == QLatin1String("si"))
            strings << StringItemText(xml);
    return strings;
}

// A cell style's number format: the date parts it shows, and its code where it shows numbers otherwise than
// General does.
struct TStyleFormat {
    int DateParts = sheetformat::dpNone;
    QString Code;
};

// The number formats of the cell styles, in the order the cells number them.
QList<TStyleFormat> StyleFormats(const TOfficePackage &package)
{
    QList<TStyleFormat> styles;
    const QString entry = WorkbookPart(package, QStringLiteral("styles.xml"));
    if (entry.isEmpty())
        return styles;
    QHash<int, QString> codes;
    // Elements named xf also stand in cellStyleXfs, which cells do not number. Only those inside
    // cellXfs may be added, or every later style index would be shifted.
    bool cellFormats = false;
    TPackageXml xml(package, entry);
    while (xml.Next() != QXmlStreamReader::EndDocument) {
        QXmlStreamReader &r = xml.Reader();
        if (r.isEndElement() && r.name() == QLatin1String("cellXfs"))
            cellFormats = false;
        if (!r.isStartElement())
            continue;
        const QXmlStreamAttributes a = r.attributes();
        if (r.name() == QLatin1String("numFmt")) {
            codes.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
        } else if (r.name() == QLatin1String("cellXfs")) {
            cellFormats = true;
        } else if (cellFormats && r.name() == QLatin1String("xf")) {
            const int id = a.value(QLatin1String("numFmtId")).toInt();
            // A code the workbook defines itself goes before the built-in one of the same number.
            // The lookup works during the single pass because the numFmt elements stand ahead of
            // cellXfs in the styles part.
            const QString code = codes.contains(id) ? codes.value(id) : sheetformat::BuiltInCode(id);
            styles << TStyleFormat{sheetformat::DateParts(id, code), code};
        }
    }
    return styles;
}

// Whether the workbook counts its days from 1904, as workbooks made on old Macintosh computers do.
bool CountsFrom1904(const TOfficePackage &package)
{
    TPackageXml xml(package, kWorkbook);
    while (xml.Next() != QXmlStreamReader::EndDocument) {
        QXmlStreamReader &r = xml.Reader();
        if (r.isStartElement() && r.name() == QLatin1String("workbookPr")) {
            const auto v = r.attributes().value(QLatin1String("date1904"));
            return v == QLatin1String("1") || v == QLatin1String("true");
        }
        // The workbookPr element stands ahead of the sheet list, so there is no need to read
        // further; without it the days do not count from 1904.
        if (r.isStartElement() && r.name() == QLatin1String("sheets"))
            break;
    }
    return false;
}

// A date cell written as ISO 8601 text (t="d"), as the .xls reader gives a date: by the cell's number format, else
// by what the text holds; text that is no date is taken as it stands.
QString IsoDateText(const QString &value, int parts, bool from1904)
{
    const QString text = value.trimmed();
    // A date is recognised by its shape, four digits' width and then a dash, as in "2024-01-01";
    // the length test comes first so that the character at 4 exists.
    const bool hasDate = text.size() >= 10 && text[4] == QLatin1Char('-');
    const bool hasTime = text.contains(QLatin1Char(':'));
    // Cutting to 19 characters keeps "2024-01-01T06:00:00" and drops fractions of a second and a
    // zone mark. A time alone is set on 1899-12-30, which only serves to carry it.
    const QDateTime at = hasDate ? QDateTime::fromString(text.left(19), Qt::ISODate)
                                 : QDateTime(QDate(1899, 12, 30), QTime::fromString(text.left(8), Qt::ISODate));
    if (!at.isValid())
        return value;
    const QDate epoch = from1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // Days since the epoch plus the fraction of the day: 2024-01-01 at 06:00 gives 45292.25, or
    // 43830.25 when counting from 1904. A time alone gives just the fraction, 0.25, under either
    // epoch.
    const double serial = hasDate ? double(epoch.daysTo(at.date())) + at.time().msecsSinceStartOfDay() / 86400000.0
                                  : at.time().msecsSinceStartOfDay() / 86400000.0;
    // The cell's own format decides what is shown; only when it names no date parts does the
    // text's content choose them.
    if (parts == sheetformat::dpNone)
        parts = (hasDate ? sheetformat::dpDate : sheetformat::dpNone) |
                (hasTime ? sheetformat::dpTime : sheetformat::dpNone);
    return sheetformat::DateText(serial, parts, from1904);
}

} // namespace

TSheetCells TXlsxReader::ReadFirstSheet(const QString &fileName) const
{
    const TOfficePackage package(fileName);
    if (!package.Has(kWorkbook))
        throw ESheetError(package.Fault(kWorkbook, QStringLiteral("it is not an Excel workbook")));
    const QString sheet = FirstSheetEntry(package);
    const QStringList strings = SharedStrings(package);
    const QList<TStyleFormat> styles = StyleFormats(package);
    const bool from1904 = CountsFrom1904(package);

    TSheetCells cells;
    TPackageXml xml(package, sheet);
    // The 0-based position of the last cell seen, -1 before the first. It is kept between elements
    // because rows and cells may leave out their r attribute and then follow on from the one
    // before.
    int row = -1, column = -1;
    while (xml.Next() != QXmlStreamReader::EndDocument) {
        QXmlStreamReader &r = xml.Reader();
        if (!r.isStartElement())
            continue;
        if (r.name() == QLatin1String("row")) {
            bool ok = false;
            const int number = r.attributes().value(QLatin1String("r")).toInt(&ok);
            // A row numbered 3 becomes 2, and a row without a number after it becomes 3.
            row = ok ? number - 1 : row + 1;
            if (row < 0 || row >= TSheetCells::kMaxRows)
                throw ESheetError(package.Fault(sheet, QStringLiteral("a row number is out of range")));
            column = -1;
            continue;
        }
        if (r.name() != QLatin1String("c"))
            continue;
        const QXmlStreamAttributes a = r.attributes();
        const QString address = a.value(QLatin1String("r")).toString();
        // The next free place is the default, and an address overrides both row and column. After
        // a cell at B3, one without an address goes to C3.
        int cellRow = row, cellColumn = column + 1;
        if (!address.isEmpty() && !ParseCellAddress(address, cellRow, cellColumn))
            throw ESheetError(
                package.Fault(sheet, QStringLiteral("the cell address \"%1\" is not valid").arg(address)));
        // The row is still -1 when a cell without an address comes before any row element.
        if (cellRow < 0 || cellColumn >= TSheetCells::kMaxColumns)
            throw ESheetError(package.Fault(sheet, QStringLiteral("a cell lies outside the sheet")));
        row = cellRow;
        column = cellColumn;
        const QString type = a.value(QLatin1String("t")).toString();
        QString value, inlineText, formula;
        bool hasInline = false, hasValue = false, hasFormula = false;
        // Depth 1 is the cell itself. The value, formula and inline string are read through to
        // their closing tags, so they leave the depth alone; any other child raises it until its
        // end is met.
        int depth = 1;
        while (depth > 0) {
            const auto t = xml.Next();
            if (t == QXmlStreamReader::StartElement) {
                if (r.name() == QLatin1String("v"))
                    value = xml.ElementText(), hasValue = true;
                else if (r.name() == QLatin1String("f"))
                    formula = xml.ElementText(), hasFormula = true;
                else if (r.name() == QLatin1String("is"))
                    inlineText = StringItemText(xml), hasInline = true;
                else
                    ++depth;
            } else if (t == QXmlStreamReader::EndElement) {
                --depth;
            } else if (t == QXmlStreamReader::EndDocument) {
                break;
            }
        }
        const auto bad = [&](const QString &why) {
            return ESheetError(package.Fault(sheet, QStringLiteral("cell %1: %2").arg(address, why)));
        };
        // A formula saved without a result is recorded as such instead of passing for an empty
        // cell. This must come before the tests by type, where an empty value would be refused or
        // stored. Type "str" is left out because an empty text is a proper result for it.
        if (hasFormula && !hasInline && (!hasValue || value.isEmpty()) && type != QLatin1String("str")) {
            cells.SetUnreadFormula(row, column, formula);
        } else if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.toInt(&ok);
            // A bad index is refused rather than read as blank, since the cell's text would be
            // lost unnoticed.
            if (!ok || index < 0 || index >= strings.size())
                throw bad(QStringLiteral("the shared string %1 does not exist").arg(value));
            cells.Set(row, column, strings[index]);
            // A missing style attribute reads as style 0, and an index past the list gives a
            // default format with an empty code.
            cells.SetNumberFormat(row, column, styles.value(a.value(QLatin1String("s")).toInt()).Code);
        } else if (type == QLatin1String("inlineStr")) {
            cells.Set(row, column, hasInline ? inlineText : value);
            cells.SetNumberFormat(row, column, styles.value(a.value(QLatin1String("s")).toInt()).Code);
        } else if (type == QLatin1String("b")) {
            cells.Set(row, column, value.trimmed() == QLatin1String("1"));
        } else if (type == QLatin1String("d")) {
            cells.Set(row, column,
                      IsoDateText(value, styles.value(a.value(QLatin1String("s")).toInt()).DateParts, from1904));
        } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
            // Text results of formulas and error values such as "#DIV/0!" are both kept as the
            // text they hold.
            cells.Set(row, column, value);
        } else if (!value.isEmpty()) {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok)
                throw bad(QStringLiteral("\"%1\" is not a number").arg(value));
            const TStyleFormat format = styles.value(a.value(QLatin1String("s")).toInt());
            // With a date format, 45292 is stored as date text and needs no number format. A
            // negative number stays a number even then, and keeps its format code.
            if (format.DateParts != sheetformat::dpNone && number >= 0) {
                cells.Set(row, column, sheetformat::DateText(number, format.DateParts, from1904));
            } else {
                cells.Set(row, column, number);
                cells.SetNumberFormat(row, column, format.Code);
            }
        }
    }
    xml.Finish();
    return cells;
}
