/*
 * Feeds .xlsx and .xls workbooks to the sheet readers and checks the cells, formatted texts,
 * damage notes and error messages that come back. The .xlsx packages are mostly put together from
 * XML parts by Workbook and zipped with WriteZip; the .xls files are mostly fixtures, some patched
 * at byte offsets that fit only that one fixture. TSheetReader::ForFile supplies a reader for a
 * path, and its ReadFirstSheet returns TSheetCells, where Cell gives the stored value and Text
 * what the cell's format shows. A refused workbook surfaces as an import error, whose message
 * ImportErrorOf hands back. Files that a test writes go to temporary places of its own, so the
 * tests share only constants and helpers.
 */
#include "exchange/office/SheetReader.h"

#include "bankui/OverviewSheet.h"
#include "bankui/OverviewWorkbook.h"
#include "document/XlsxFile.h"
#include "tests/common/TestSupport.h"
#include "tests/exchange/PackageTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <stdexcept>

using packagetest::ImportErrorOf;
using packagetest::PackageStart;
using packagetest::TParts;
using packagetest::WriteZip;

namespace
{

// List order, sheet ids and part names disagree: the first entry has sheetId 2 and leads through
// rId7 to other.xml, while sheetId 1 and sheet1.xml belong to the second. A reader that went by id
// or part name would pick the wrong sheet.
const QByteArray kWorkbookXml =
    "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
    "<sheet name=\"First\" sheetId=\"2\" r:id=\"rId7\"/><sheet name=\"Second\" sheetId=\"1\" r:id=\"rId1\"/>"
    "</sheets></workbook>";
// One target is relative to xl/ and the other, with its leading slash, starts at the package root,
// so both forms have to resolve. The test with targets outside the package replaces the text
// "/xl/worksheets/other.xml" here and would change nothing if it were spelled differently.
const QByteArray kWorkbookRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId7\" Type=\"worksheet\" Target=\"/xl/worksheets/other.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";

// The rows go in as they are, without escaping or checking, so a test can also pass broken XML.
QByteArray SheetXml(const QByteArray &rows)
{
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" +
           rows + "</sheetData></worksheet>";
}

// A workbook whose first sheet (by the sheet list, not by the part name) holds the given rows.
TParts Workbook(const QByteArray &firstSheetRows, const QByteArray &sharedStrings)
{
    // The shared strings have to stay the last part, because the document type case below
    // overwrites parts.back().
    TParts parts = PackageStart("xl/workbook.xml", "application/vnd.ms-excel.main+xml");
    parts.push_back({"xl/workbook.xml", kWorkbookXml});
    parts.push_back({"xl/_rels/workbook.xml.rels", kWorkbookRels});
    parts.push_back({"xl/worksheets/other.xml", SheetXml(firstSheetRows)});
    // The value 99 marks the second sheet; seeing it in A1 would mean the wrong sheet was read.
    parts.push_back({"xl/worksheets/sheet1.xml", SheetXml("<row r=\"1\"><c r=\"A1\"><v>99</v></c></row>")});
    parts.push_back({"xl/sharedStrings.xml",
                     "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                     "main\">" +
                         sharedStrings + "</sst>"});
    return parts;
}

// Throws when writing a workbook fails, so the running test fails there instead of going on to
// read a file that is not complete.
const auto kFail = [](const QString &why) { throw std::runtime_error(why.toStdString()); };

} // namespace

TEST(SheetReader, ReadsTheFirstSheetsStringsNumbersAndBooleans)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("made.xlsx");
    // Cells refer to these strings by position: 0 is "Plain" and 1 the rich text. The runs of a
    // rich text are joined into "Rich runs", while the phonetic text in rPh is no part of it.
    const QByteArray shared = "<si><t>Plain</t></si>"
                              "<si><r><t>Rich </t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">runs</t></r>"
                              "<rPh><t>ignored</t></rPh></si>";
    // Cell B1 and row 2 are left out, as a sheet stores only what it uses. The cell after F3 has
    // no address and therefore lands in G3, and H3 holds a date as text where a number would
    // otherwise stand.
    const QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>0</v></c></row>"
                            "<row r=\"3\"><c r=\"B3\"><v>2.5</v></c><c r=\"C3\" t=\"b\"><v>1</v></c>"
                            "<c r=\"D3\" t=\"b\"><v>0</v></c><c r=\"E3\" t=\"inlineStr\"><is><t>inline</t></is></c>"
                            "<c r=\"F3\" t=\"str\"><f>A1</f><v>formula text</v></c><c><v>7</v></c>"
                            "<c r=\"H3\" t=\"d\"><v>2024-03-01T09:30:00</v></c></row>";
    ASSERT_TRUE(WriteZip(file, Workbook(rows, shared)));
    const TSheetCells cells = TSheetReader::ForFile(file)->ReadFirstSheet(file);
    // The counts reach to the last used row and column, gaps included: row 3 makes 3 rows although
    // row 2 is absent, and column H makes 8 columns.
    EXPECT_EQ(cells.RowCount(), 3);
    EXPECT_EQ(cells.ColumnCount(), 8);
    EXPECT_EQ(cells.Cell(0, 0), QVariant(QStringLiteral("Rich runs")));
    // A cell the sheet does not store is an invalid QVariant, not an empty text.
    EXPECT_FALSE(cells.Cell(0, 1).isValid());
    EXPECT_EQ(cells.Cell(0, 2), QVariant(QStringLiteral("Plain")));
    EXPECT_EQ(cells.Cell(2, 1), QVariant(2.5));
    EXPECT_EQ(cells.Cell(2, 2), QVariant(true));
    EXPECT_EQ(cells.Text(2, 3), QStringLiteral("FALSE"));
    EXPECT_EQ(cells.Text(2, 4), QStringLiteral("inline"));
    EXPECT_EQ(cells.Text(2, 5), QStringLiteral("formula text"));
    // A cell without an address follows the one before it.
    EXPECT_EQ(cells.Text(2, 6), QStringLiteral("7"));
    // A date written as its ISO text (openpyxl's iso_dates, strict workbooks) is no bad number that refuses the
    // whole workbook, and reads as the date the .xls reader gives.
    EXPECT_EQ(cells.Text(2, 7), QStringLiteral("2024-03-01 09:30:00"));
}

TEST(SheetReader, ReadsBackAWorkbookTheProgramWrites)
{
    QTemporaryDir dir;
    const QString written = dir.filePath("written.xlsx");
    WriteXlsxFile(
        written,
        [](lxw_workbook *wb) {
            lxw_worksheet *ws = workbook_add_worksheet(wb, "Questions");
            worksheet_write_string(ws, 0, 0, "Stem", nullptr);
            worksheet_write_string(ws, 1, 0, "Ärztliche Frage – “quoted”", nullptr);
            worksheet_write_number(ws, 1, 1, 3, nullptr);
            worksheet_write_number(ws, 1, 2, -0.25, nullptr);
            worksheet_write_boolean(ws, 1, 3, 1, nullptr);
            // Row 4 and column 27, counted from 0, are the cell AB5. It checks a two-letter
            // address and stretches the sheet to 5 rows and 28 columns.
            worksheet_write_string(ws, 4, 27, "far", nullptr);
            lxw_worksheet *second = workbook_add_worksheet(wb, "Other");
            worksheet_write_string(second, 0, 0, "not read", nullptr);
        },
        kFail);
    const TSheetCells cells = TXlsxReader().ReadFirstSheet(written);
    EXPECT_EQ(cells.Text(0, 0), QStringLiteral("Stem"));
    EXPECT_EQ(cells.Text(1, 0), QStringLiteral("Ärztliche Frage – “quoted”"));
    // The integer 3 is stored as a double, yet its text has no decimals.
    EXPECT_EQ(cells.Cell(1, 1), QVariant(3.0));
    EXPECT_EQ(cells.Text(1, 1), QStringLiteral("3"));
    EXPECT_EQ(cells.Text(1, 2), QStringLiteral("-0.25"));
    EXPECT_EQ(cells.Cell(1, 3), QVariant(true));
    EXPECT_EQ(cells.Text(4, 27), QStringLiteral("far"));
    EXPECT_EQ(cells.RowCount(), 5);
    EXPECT_EQ(cells.ColumnCount(), 28);

    // The overview's workbook, merged cells and all.
    const QString overview = dir.filePath("overview.xlsx");
    TOverviewSheet sheet;
    // TOverviewSheet takes the column first and TSheetCells the row first, so Cell(1, 0) here
    // comes back as Text(0, 1) below. The merged heading is read from the left cell of its range.
    sheet.Cell(0, 0).Text = QStringLiteral("Category");
    sheet.Cell(1, 0).Text = QStringLiteral("Heading over two");
    sheet.Merge(1, 0, 2, 0);
    sheet.Cell(0, 1).Text = QStringLiteral("Anatomy\\Heart");
    TOverviewWorkbook::Save(overview, {{&sheet, true}});
    const TSheetCells back = TSheetReader::ForFile(overview)->ReadFirstSheet(overview);
    EXPECT_EQ(back.Text(0, 0), QStringLiteral("Category"));
    EXPECT_EQ(back.Text(0, 1), QStringLiteral("Heading over two"));
    EXPECT_EQ(back.Text(1, 0), QStringLiteral("Anatomy\\Heart"));
}

TEST(SheetReader, BadWorkbooksGiveAMessageNamingTheFile)
{
    QTemporaryDir dir;
    struct TCase {
        const char *name;
        TParts parts;
        QByteArray raw; // written as it stands when there are no parts
        const char *why;
    };
    // The relationship to other.xml stays while the part itself is removed, so the sheet is listed
    // but cannot be found.
    TParts noSheet = Workbook("", "");
    noSheet.erase(std::remove_if(noSheet.begin(), noSheet.end(),
                                 [](const auto &p) { return p.first == "xl/worksheets/other.xml"; }),
                  noSheet.end());
    // The entity b stands for ten times a, each ten letters long, so "&b;" would grow to 100
    // characters. The expected message names the declared document type, so the size of the
    // expansion does not matter.
    TParts bomb = Workbook("", "");
    bomb.back().second = "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                         "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><sst><si><t>&b;</t></si></sst>";
    // The workbook itself is complete; only the name of one extra entry, which climbs out of the
    // package, gets it refused.
    TParts escaping = Workbook("", "");
    escaping.push_back({"../outside.xml", "<x/>"});
    // The list holds one string, so index 0 is the only valid one and 5 points past its end.
    TParts badIndex = Workbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>", "<si><t>one</t></si>");
    // Four letters lie beyond XFD, the last column an .xlsx sheet can have.
    TParts badAddress = Workbook("<row r=\"1\"><c r=\"ZZZZ1\"><v>1</v></c></row>", "");
    TParts badNumber = Workbook("<row r=\"1\"><c r=\"A1\"><v>twelve</v></c></row>", "");
    // The cell is never closed, so the XML is malformed, and the message has to name the part in
    // which that happened.
    TParts broken = Workbook("<row r=\"1\"><c r=\"A1\"><v>1</v></row>", "");
    // A well-formed package whose main part is a text document: being a readable zip is not
    // enough.
    TParts notWorkbook = PackageStart("word/document.xml", "application/xml");
    notWorkbook.push_back({"word/document.xml", "<document/>"});
    const std::vector<TCase> cases = {
        {"text.xlsx", {}, "just some text, no zip at all", "cannot be read"},
        {"empty.xlsx", {}, "", "cannot be read"},
        {"nosheet.xlsx", noSheet, {}, "first sheet is missing"},
        {"bomb.xlsx", bomb, {}, "declares a document type"},
        {"escaping.xlsx", escaping, {}, "cannot be read"},
        {"badindex.xlsx", badIndex, {}, "shared string 5 does not exist"},
        {"badaddress.xlsx", badAddress, {}, "\"ZZZZ1\" is not valid"},
        {"badnumber.xlsx", badNumber, {}, "\"twelve\" is not a number"},
        {"broken.xlsx", broken, {}, "xl/worksheets/other.xml"},
        {"document.xlsx", notWorkbook, {}, "not an Excel workbook"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(c.name);
        // An empty list of parts selects the raw bytes, which is how files that are no zip at all
        // get in.
        ASSERT_TRUE(c.parts.empty() ? testsupport::WriteFileBytes(file, c.raw) : WriteZip(file, c.parts));
        const QString message = ImportErrorOf([&] { TXlsxReader().ReadFirstSheet(file); });
        // Path and reason are looked for separately, so the wording around them may change without
        // breaking the cases.
        EXPECT_TRUE(message.contains(file)) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.why))) << message.toStdString();
    }
    // The entry "../outside.xml" must not have left a file beside the workbooks either.
    EXPECT_FALSE(QFile::exists(dir.filePath("outside.xml")));
}

TEST(SheetReader, ASheetOutsideThePackageIsNeverRead)
{
    QTemporaryDir dir;
    // A sheet where a target that climbs out of the package would find it.
    QTemporaryFile outside(QDir::tempPath() + "/outside-XXXXXX.xml");
    ASSERT_TRUE(outside.open());
    // The file exists and holds a valid sheet, so a refusal cannot come from a target that is
    // missing or unreadable. Closing it flushes the content, and the file stays on disk until the
    // QTemporaryFile is destroyed.
    outside.write(SheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>secret</t></is></c></row>"));
    outside.close();
    const QString name = QFileInfo(outside.fileName()).fileName();
    // Three ways out: from the package root, from xl/ by two steps up, and by first going down
    // into worksheets. In the last one the three steps up lead to xl/, to the root and then out of
    // it, so looking only at how the target begins would not catch it.
    for (const QString &target : {"/../" + name, "../../" + name, "worksheets/../../../" + name}) {
        SCOPED_TRACE(target.toStdString());
        TParts parts = Workbook("", "");
        for (auto &part : parts)
            if (part.first == "xl/_rels/workbook.xml.rels")
                part.second = QString::fromUtf8(kWorkbookRels).replace("/xl/worksheets/other.xml", target).toUtf8();
        const QString file = dir.filePath("escaping.xlsx");
        ASSERT_TRUE(WriteZip(file, parts));
        const QString message = ImportErrorOf([&] { TXlsxReader().ReadFirstSheet(file); });
        EXPECT_TRUE(message.contains(file)) << message.toStdString();
        EXPECT_TRUE(message.contains("lies outside the package")) << message.toStdString();
    }
}

TEST(SheetReader, BigEntriesAreRefusedBeforeTheyAreUnpacked)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("huge.xlsx");
    TParts parts = Workbook("", "");
    // Far tighter than any real sheet packs: the adapter's ratio check refuses it.
    parts.push_back({"xl/media/blank.bin", QByteArray(8 * 1024 * 1024, ' ')});
    // No relationship points to this entry, so the refusal has to come from looking at the whole
    // package and not just at the parts a sheet needs.
    ASSERT_TRUE(WriteZip(file, parts));
    const QString message = ImportErrorOf([&] { TXlsxReader().ReadFirstSheet(file); });
    EXPECT_TRUE(message.contains(file)) << message.toStdString();
}

TEST(SheetReader, ReadsTheSameCellsFromXlsAndXlsxMadeByASpreadsheetProgram)
{
    // The same rows saved as .xls (read through freexl) and as .xlsx by LibreOffice Calc.
    for (const char *name : {"exchange/questions.xls", "exchange/questions.xlsx"}) {
        SCOPED_TRACE(name);
        const QString fixture = testsupport::FixturePath(name);
        ASSERT_TRUE(QFile::exists(fixture));
        const TSheetCells cells = TSheetReader::ForFile(fixture)->ReadFirstSheet(fixture);
        EXPECT_EQ(cells.RowCount(), 3);
        EXPECT_EQ(cells.ColumnCount(), 4);
        EXPECT_EQ(cells.Text(0, 0), QStringLiteral("Stem"));
        EXPECT_EQ(cells.Text(1, 0), QStringLiteral("Which organ, first?"));
        EXPECT_EQ(cells.Text(2, 0), QStringLiteral("Ärztliche Frage"));
        EXPECT_EQ(cells.Text(1, 1), QStringLiteral("B"));
        // The score is compared as a stored number here and as a text in the next line, where 3
        // shows without decimals from either format.
        EXPECT_EQ(cells.Cell(1, 2), QVariant(2.5));
        EXPECT_EQ(cells.Text(2, 2), QStringLiteral("3"));
    }

    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.xls");
    // The file begins with the signature of a compound file, as an .xls does, and goes on with 600
    // filler bytes. The start alone therefore looks right, and the error has to come from what
    // follows.
    ASSERT_TRUE(testsupport::WriteFileBytes(bad, QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(600, 'x')));
    const QString message = ImportErrorOf([&] { TSheetReader::ForFile(bad)->ReadFirstSheet(bad); });
    EXPECT_TRUE(message.contains(bad)) << message.toStdString();
}

// Numbers under format codes as LibreOffice Calc 7.4 shows them (each case read back from a cell of Calc given the
// value and the code): sections, conditions, currencies in brackets, thousands and their scaling, exponents. The
// room a "_" keeps is left out, as it holds nothing.
TEST(SheetReader, ANumberReadsAsItsFormatShowsIt)
{
    // Each case gives a value, a format code and the text expected. In "#,##0,\"k\"" the last
    // comma divides by a thousand: 1234567 becomes 1234.567 and shows as "1,235k". Three digit
    // places before the exponent, as in "##0.0E+0", make it move in steps of three, so 12345 is
    // 12.3E+3. A negative section replaces the minus sign by what it spells out, so -7 gives
    // "($7.00)", and -0.001 rounded to "0.00" loses its sign.
    const struct {
        double value;
        const char *code;
        const char *text;
    } cases[] = {
        {0.5, "0.00%", "50.00%"},
        {0.125, "0.0%", "12.5%"},
        {12.5, "[$£-809]#,##0.00", "£12.50"},
        {1234.5, "#,##0.00\\ [$€-407]", "1,234.50 €"},
        {-7, "[$$-409]#,##0.00;\\([$$-409]#,##0.00\\)", "($7.00)"},
        {-7, "0.00", "-7.00"},
        {0, "0.00;-0.00;\"none\"", "none"},
        {12723, "#,##0", "12,723"},
        {1234567, "#,##0,\"k\"", "1,235k"},
        {0.000123, "0.00E+00", "1.23E-04"},
        {12345, "##0.0E+0", "12.3E+3"},
        {150, "[>=100]\"big\";\"small\"", "big"},
        {5, "[>=100]\"big\";\"small\"", "small"},
        {3.5, "General", "3.5"},
        // General shows 15 significant digits, as the spreadsheet does (=1/3, =2/3, =0.1+0.2).
        {1.0 / 3, "General", "0.333333333333333"},
        {2.0 / 3, "", "0.666666666666667"},
        {0.1 + 0.2, "General", "0.3"},
        {123456789012.5, "General", "123456789012.5"},
        {12.5, "[Red]0.00", "12.50"},
        {-0.001, "0.00", "0.00"},
        {7, "0.0#", "7.0"},
        {7.25, "0.0#", "7.25"},
        {0.5, ".00", ".50"},
        {1.5, "#", "2"},
        {45352, "0\" days\"", "45352 days"},
        {-1.5, "#,##0.00_);(#,##0.00)", "(1.50)"},
        {2.5, "$#,##0.00_);($#,##0.00)", "$2.50"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        TSheetCells cells;
        cells.Set(0, 0, c.value);
        cells.SetNumberFormat(0, 0, QString::fromUtf8(c.code));
        EXPECT_EQ(cells.Text(0, 0), QString::fromUtf8(c.text)) << c.value;
        // Formatting touches only the text: 1234567 may show as "1,235k", but calculations still
        // get the full number from Cell.
        EXPECT_EQ(cells.Cell(0, 0), QVariant(c.value)) << "the number itself stays";
    }
}

// A text cell shows through its format's text section (the fourth, or the one section holding "@"); other codes
// leave it as typed.
TEST(SheetReader, ATextReadsAsItsFormatsTextSectionShowsIt)
{
    // A fourth section without "@" replaces the text altogether, so "abc" shows as "n/a". With one
    // or two sections and no "@" there is no section for text, and the cell reads as typed.
    const struct {
        const char *code, *text;
    } cases[] = {
        {"\"Ref \"@", "Ref abc"},
        {"0.00;-0.00;0;\"<\"@\">\"", "<abc>"},
        {"@\" units\"", "abc units"},
        {"0;-0;0;\"n/a\"", "n/a"},
        {"0.00", "abc"},
        {"0.00;-0.00", "abc"},
        {"General", "abc"},
        {"", "abc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        TSheetCells cells;
        cells.Set(0, 0, QStringLiteral("abc"));
        cells.SetNumberFormat(0, 0, QString::fromUtf8(c.code));
        EXPECT_EQ(cells.Text(0, 0), QString::fromUtf8(c.text));
    }
}

// A damaged .xls from which freexl reads only a part without an error (one byte of large-libreoffice.xls changed
// where a record's length is kept) says so, by the rows its sheet should have or by its records stopping short.
TEST(SheetReader, AnXlsReadInPartSaysItIsDamaged)
{
    const QString whole = testsupport::FixturePath("exchange/large-libreoffice.xls");
    // An empty Damage() means the sheet was read whole. Checking the intact file first shows that
    // the notes below come from the changed byte.
    EXPECT_EQ(TSheetReader::ForFile(whole)->ReadFirstSheet(whole).Damage(), QString());
    const struct {
        qsizetype at;
        const char *damage;
    } cases[] = {{0xdfdc, "its first sheet breaks off after row 101 of its 200"},
                 {0xdfce, "its first sheet stops before its end"}};
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const QString file = dir.filePath(QStringLiteral("damaged-%1.xls").arg(c.at, 0, 16));
        QByteArray bytes = testsupport::ReadFileBytes(whole);
        // The offsets fit only this very fixture. If it is ever saved anew, this stops the test
        // before a byte with some other meaning is overwritten.
        ASSERT_EQ(bytes[c.at], char(0x0a)) << "a record's length of 10";
        // The length grows from 10 to 128, so the reader looks for the next record in the wrong
        // place.
        bytes[c.at] = char(0x80);
        ASSERT_TRUE(testsupport::WriteFileBytes(file, bytes));
        // Nothing is thrown here: the rows read so far are returned together with the note, and
        // the caller has to ask Damage() to learn that some are missing.
        const TSheetCells cells = TSheetReader::ForFile(file)->ReadFirstSheet(file);
        EXPECT_EQ(cells.Damage(), QString::fromLatin1(c.damage));
        EXPECT_GT(cells.RowCount(), 100);
        EXPECT_LT(cells.RowCount(), 200);
    }
}

TEST(SheetReader, ADateReadsAsTheSameTextFromXlsAndXlsx)
{
    // A date, a time, or both, by the cell's number format, from a workbook saved by LibreOffice Calc; letters
    // that are quoted or stand in brackets make no date of a number, which reads as its format shows it.
    const QStringList shown{"2024-03-01", "2024-03-01 09:30:00", "14:05:00", "2023-12-31",
                            "45352",      "45352 days",          "12.50"};
    for (const char *name :
         {"exchange/dates-libreoffice.xls", "exchange/dates-libreoffice.xlsx", "exchange/dates-iso-openpyxl.xlsx"}) {
        SCOPED_TRACE(name);
        const QString fixture = testsupport::FixturePath(name);
        const TSheetCells cells = TSheetReader::ForFile(fixture)->ReadFirstSheet(fixture);
        QStringList texts;
        // Row 0 is skipped, so entry n of the expected list stands in row n + 1; the plain 45352
        // at entry 4 is the cell in row 5 checked below.
        for (int row = 1; row < cells.RowCount(); ++row)
            texts << cells.Text(row, 1);
        EXPECT_EQ(texts, shown) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(cells.Cell(5, 1), QVariant(45352.0)) << "a number stays a number";
    }

    // A format the workbook does not spell out, and days counted from 1904.
    QTemporaryDir dir;
    const QString file = dir.filePath("mac.xlsx");
    // The s attribute picks a cell's style. B1 and C1 hold the same 1.5, and only the style makes
    // one a date; C1 has no s and falls back to style 0.
    TParts parts = Workbook("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" s=\"2\"><v>1.5</v></c>"
                            "<c r=\"C1\"><v>1.5</v></c></row>",
                            "");
    for (auto &part : parts)
        if (part.first == "xl/workbook.xml")
            part.second.replace("<sheets>", "<workbookPr date1904=\"1\"/><sheets>");
    // s counts within cellXfs only. The one entry in cellStyleXfs has a date format, so a reader
    // that counted both lists together would shift each style by one: A1 would get format 0 and C1
    // a date. Formats 14 and 22 are built in, a date and a date with time, so no format code is
    // given for them.
    parts.push_back({"xl/styles.xml", "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/"
                                      "spreadsheetml/2006/main\"><cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/>"
                                      "</cellStyleXfs><cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>"
                                      "<xf numFmtId=\"22\"/></cellXfs></styleSheet>"});
    ASSERT_TRUE(WriteZip(file, parts));
    const TSheetCells mac = TSheetReader::ForFile(file)->ReadFirstSheet(file);
    // Day 0 is 1904-01-01 itself, so 1.5 is one day and twelve hours later: 1904-01-02 12:00:00.
    EXPECT_EQ(mac.Text(0, 0), QStringLiteral("1904-01-01"));
    EXPECT_EQ(mac.Text(0, 1), QStringLiteral("1904-01-02 12:00:00"));
    EXPECT_EQ(mac.Cell(0, 2), QVariant(1.5));
}

TEST(SheetReader, AnXlsWhoseListOfFatSectorsLoopsIsStillRead)
{
    // The header claims ever more sectors of the list of FAT sectors, and the last one names itself as the next.
    QFile fixture(testsupport::FixturePath("exchange/questions.xls"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QByteArray bytes = fixture.readAll();
    // Writes a 32-bit number with its lowest byte first, the order that compound files use.
    const auto put = [&bytes](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    // Sectors have 512 bytes and are numbered from 0 after a header of the same size. A file of
    // 5120 bytes has 10 such blocks, so its last sector is 10 - 2 = 8 and starts at (8 + 1) * 512
    // = 4608.
    const quint32 last = quint32(bytes.size() >> 9) - 2;
    put(0x44, last);
    put(0x48, 0xFFFFFFFF);
    // The last four bytes of such a sector name the next one. As it names itself and the header
    // claims 0xFFFFFFFF sectors, neither the end of the chain nor the count would stop a walk in
    // reasonable time.
    put((qsizetype(last) + 1) * 512 + 508, last);
    QTemporaryDir dir;
    const QString looped = dir.filePath("looped.xls");
    ASSERT_TRUE(testsupport::WriteFileBytes(looped, bytes));
    // freexl takes the file; the saved formula values are then looked for within the file's own sectors only.
    const TSheetCells cells = TSheetReader::ForFile(looped)->ReadFirstSheet(looped);
    EXPECT_EQ(cells.Text(0, 0), QStringLiteral("Stem"));
    EXPECT_EQ(cells.Cell(1, 2), QVariant(2.5));
}

namespace
{

// The LibreOffice fixture with bytes put in; empty when the fixture cannot be read.
QByteArray PatchedFixture(const QList<QPair<qsizetype, QByteArray>> &patches)
{
    QByteArray bytes =
        testsupport::ReadFileBytes(testsupport::FixturePath("exchange/questions-openpyxl-libreoffice.xls"));
    for (const auto &[at, put] : patches) {
        // A patch that would reach past the end gives an empty result, since replace() would
        // otherwise lengthen the file. This also covers a fixture that could not be read, as its
        // bytes are empty.
        if (at + put.size() > bytes.size())
            return {};
        // As many bytes are taken out as are put in, so the offsets of later patches stay right.
        bytes.replace(at, put.size(), put);
    }
    return bytes;
}

// Writes a shell script that stands in for the program reading .xls files and returns its path, or
// an empty string when it cannot be written. The script lives in the caller's temporary directory,
// so that has to outlast its use.
QString FakeReader(const QTemporaryDir &dir, const QString &name, const QByteArray &script)
{
    const QString path = dir.filePath(name);
    if (!testsupport::WriteFileBytes(path, "#!/bin/sh\n" + script + "\n"))
        return {};
    // Without the execute permission the script could not be started, and each case would end in
    // the message meant for a missing program.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(SheetReader, AnXlsOnWhichTheLibraryFaultsIsAReadErrorAndTheProgramStaysUp)
{
    // One byte of the workbook changed, each found among randomly damaged copies (make-damaged-xls.py) as one on
    // which freexl reads outside its memory.
    const QList<QPair<qsizetype, char>> faults{
        {0x19fc, char(0x85)}, {0x14fb, char(0x27)}, {0x2380, char(0x5f)}, {0x1d05, char(0x95)}, {0x2299, char(0x8e)}};
    QTemporaryDir dir;
    for (const auto &[at, byte] : faults) {
        const QString file = dir.filePath(QStringLiteral("damaged-%1.xls").arg(at, 0, 16));
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(testsupport::WriteFileBytes(file, PatchedFixture({{at, QByteArray(1, byte)}})));
        // The .xls is read by a program of its own, so a fault in freexl ends that process and not
        // this one. What arrives here is an ordinary import error, the same for each of the
        // faults.
        const QString message = ImportErrorOf([&] { TSheetReader::ForFile(file)->ReadFirstSheet(file); });
        EXPECT_EQ(message, QStringLiteral("The file \"%1\" cannot be read:\nthe workbook is damaged.").arg(file));
    }
    const QString whole = testsupport::FixturePath("exchange/questions-openpyxl-libreoffice.xls");
    // The unpatched fixture still reads after all the faults, so it was the single changed byte
    // that got each copy refused.
    EXPECT_GT(TXlsReader().ReadFirstSheet(whole).RowCount(), 1);
}

TEST(SheetReader, AnXlsReaderThatHangsStopsOrWritesAnythingButCellsGivesAReadError)
{
    QTemporaryDir dir;
    const QString file = testsupport::FixturePath("exchange/questions.xls");
    const QByteArray real = QFile::encodeName(TXlsReader::ReaderProgram());
    // The first limit is the time in milliseconds, which the message gives as 0.3 seconds; the
    // second is the memory the reader may take.
    const TXlsReader::TLimits quick{300, 2048};
    // Each script fails in its own way. "hangs" uses exec, so the process to be stopped is the
    // sleep itself and not a shell waiting for it. "cut" passes on 40 bytes of the real output and
    // still ends with status 0, so only the missing rest gives it away. "fails" delivers the
    // complete output but ends with status 3, so good output alone is not accepted either.
    const struct {
        QString program;
        QString why;
    } cases[] = {
        {FakeReader(dir, "hangs", "exec sleep 30"), "reading it took longer than 0.3 seconds"},
        {FakeReader(dir, "faults", "kill -SEGV $$"), "the workbook is damaged"},
        {FakeReader(dir, "garbage", "echo 'Stem,Answer'"), "the workbook is damaged"},
        {FakeReader(dir, "cut", "\"" + real + "\" \"$@\" | head -c 40"), "the workbook is damaged"},
        {FakeReader(dir, "fails", "\"" + real + "\" \"$@\"; exit 3"), "the workbook is damaged"},
        {dir.filePath("missing"),
         QStringLiteral("the reader of .xls workbooks \"%1\" cannot be started").arg(dir.filePath("missing"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        // An empty path means the script could not be written, and the case would then test
        // something else.
        ASSERT_FALSE(c.program.isEmpty());
        QElapsedTimer clock;
        clock.start();
        const QString message = ImportErrorOf([&] { TXlsReader(c.program, quick).ReadFirstSheet(file); });
        EXPECT_EQ(message, QStringLiteral("The file \"%1\" cannot be read:\n%2.").arg(file, c.why));
        // Ten seconds leave a slow machine plenty of room and are still well below the 30 the
        // script sleeps, so passing means the reader was stopped and not waited for.
        EXPECT_LT(clock.elapsed(), 10000);
    }
    // The real reader with the same limits reads the file.
    EXPECT_EQ(TXlsReader(QString::fromLocal8Bit(real), quick).ReadFirstSheet(file).Text(0, 0), QStringLiteral("Stem"));
}

TEST(SheetReader, AnXlsThatNeedsMoreMemoryThanTheReaderMayTakeIsAReadError)
{
    // The first sheet's dimensions claim every row and column an .xls sheet can have (rows 0 to 65536 and columns 0
    // to 256, each as the end after the last), so freexl sets aside room for 16 million cells.
    const QByteArray dimensions = QByteArray::fromHex("00000000"
                                                      "00000100"
                                                      "0000"
                                                      "0001"
                                                      "0000");
    QTemporaryDir dir;
    const QString file = dir.filePath("wide.xls");
    // The patch begins 4 bytes into the record, after its type and length, so the record keeps its
    // size. The numbers have their lowest byte first: 00000100 is 65536 and 0001 is 256, and 65536
    // * 256 makes 16,777,216 cells.
    ASSERT_TRUE(testsupport::WriteFileBytes(file, PatchedFixture({{0x2d0d + 4, dimensions}})));
    // A whole minute is allowed, so that the small memory limit is what ends the reading and not
    // the time. Only the start of the message is compared below, which leaves the stated reason
    // open.
    const QString message = ImportErrorOf([&] {
        TXlsReader(TXlsReader::ReaderProgram(), {60000, 64}).ReadFirstSheet(file);
    });
    EXPECT_TRUE(message.startsWith(QStringLiteral("The file \"%1\" cannot be read:\n").arg(file)))
        << message.toStdString();
    // With the default limits the same file reads, so the oversized dimensions are no damage in
    // themselves; the tight memory limit alone made the difference.
    EXPECT_EQ(TXlsReader().ReadFirstSheet(file).Text(0, 0), QStringLiteral("QUESTION TEXT"));
}
