// Each renderer's output, looked at from outside: PDF through pdfinfo and pdftotext, the workbook's XML cells,
// RTF through our reader, HTML and text by content.
#include "document/ReportRenderers.h"
#include "document/ReportOutput.h"
#include "richtext/RtfReader.h"
#include "tests/common/TestSupport.h"
#include "tests/document/PrintTestSupport.h"
#include "tests/document/ReportTestSupport.h"
#include "util/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <iostream>

#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace
{

// Renders sample reports to PDF, workbook, RTF, HTML and text, then checks the files through
// command-line tools or by parsing them instead of asking the renderers. Sample() makes a
// document, a renderer writes it under Path(), and the test compares the result with the sample's
// known rows, where row r holds "Row r", r * 10, "Cr" and "Name r". Later tests run one table of
// renderers through a full disk and through different umasks. Those change process-wide limits,
// which must be put back before other files are written.
class ReportRenderers : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
    QString Path(const QString &name) const { return fDir.filePath(name); }
    // The report system is local and gone on return; the caller owns the document and can render
    // it several times.
    std::unique_ptr<TReportDocument> Sample(int rows, QPageLayout::Orientation o = QPageLayout::Portrait)
    {
        TReportSystem system;
        reporttest::SetUpSample(system, rows, o);
        return system.Generate();
    }
    // Each test gets its own fixture and so its own folder, removed with its files at the end. The
    // full-disk test relies on this when it lists the folder's whole content.
    QTemporaryDir fDir;
};

TEST_F(ReportRenderers, PdfHasThePagesTheirSizeTheTextAndTheDocumentInformation)
{
    const auto doc = Sample(100, QPageLayout::Landscape);
    ASSERT_GE(doc->PageCount(), 3);
    TReportRenderOptions options;
    options.Creator = QStringLiteral("Tollhaven");
    options.Producer = QStringLiteral("Orvendel Software");
    RenderReportToPdf(*doc, Path("r.pdf"), options);
    const QString info = reporttest::PdfInfo(Path("r.pdf"));
    // The line end in the pattern makes the count exact: 3 pages would otherwise also match 30.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(doc->PageCount()))))
        << qPrintable(info);
    // pdfinfo gives points, 72 to the inch. A4 landscape is about 841.9 x 595.3, so either
    // rounding of each side is accepted.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 59[56](\\.\\d+)? "))))
        << "A4 landscape\n"
        << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Tollhaven\\n")))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Producer:\\s+Orvendel Software\\n"))))
        << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Sample Report\\n")))) << qPrintable(info);

    const QString text = reporttest::PdfText(Path("r.pdf"));
    // pdftotext ends each page with a form feed, so the split leaves an extra piece after the last
    // page. The loop therefore runs to PageCount() and not to the size of the list.
    const QStringList pages = text.split(u'\f');
    for (int p = 0; p < doc->PageCount(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(pages[p].contains(QLatin1String("Questions & Answers <Report>")));
        EXPECT_TRUE(pages[p].contains(QLatin1String("Printed on 3 March 2024 at 09:15")));
        // The multiline option lets $ match at the end of the footer's line, so "Page 1" is not
        // satisfied by "Page 10".
        EXPECT_TRUE(pages[p].contains(
            QRegularExpression(QStringLiteral("Page %1\\s*$").arg(p + 1), QRegularExpression::MultilineOption)));
    }
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Row 7\\s+70\\s+C7\\s+Name 7"))));
}

TEST_F(ReportRenderers, PdfTextOfAFontWithLigaturesHoldsTheLettersPrinted)
{
    TReportSystem system;
    system.OnBeforePrint = [](TReportCanvas &c) { c.SetMargins(0.5, 0.5, 0.5, 0.5); };
    system.OnPrint = [](TReportCanvas &c) {
        c.SetFont(QStringLiteral("DejaVu Sans"), 10);
        // The words hold "fi", "ff" and "ffi", which a font may draw as one joined glyph. The PDF
        // must still map such a glyph back to its separate letters, or searching and copying would
        // lose them.
        c.PrintLeft(QStringLiteral("The first-line of Wolff's office file"), c.SectionLeft());
        c.NewLine();
    };
    RenderReportToPdf(*system.Generate(), Path("l.pdf"), {});
    const QString text = reporttest::PdfText(Path("l.pdf"));
    EXPECT_TRUE(text.contains(QLatin1String("The first-line of Wolff's office file"))) << qPrintable(text);
}

TEST_F(ReportRenderers, APageRangeWritesOnlyThosePagesInEveryFormat)
{
    const auto doc = Sample(250);
    // The fourth page matters: it is the one after the range whose absence is checked below.
    ASSERT_GE(doc->PageCount(), 4);
    TReportRenderOptions options;
    // Pages count from 1 and both ends are included, so 2 to 3 gives two pages. They keep their
    // own numbers: the footers read "Page 2" and "Page 3", not 1 and 2.
    options.FirstPage = 2;
    options.LastPage = 3;
    RenderReportToPdf(*doc, Path("r.pdf"), options);
    EXPECT_TRUE(reporttest::PdfInfo(Path("r.pdf")).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    EXPECT_TRUE(
        reporttest::PdfInfo(Path("r.pdf")).contains(QRegularExpression(QStringLiteral("59[56](\\.\\d+)? x 84[12]"))));
    const QString pdfText = reporttest::PdfText(Path("r.pdf"));
    EXPECT_FALSE(pdfText.contains(QLatin1String("Page 1\n")));
    EXPECT_TRUE(pdfText.contains(QLatin1String("Page 3")));
    const QString text = ReportToText(*doc, options);
    // In the text format the form feed stands between pages, not after each one, so two pages hold
    // one.
    EXPECT_EQ(text.count(u'\f'), 1);
    EXPECT_TRUE(text.contains(QLatin1String("Page 2")));
    EXPECT_FALSE(text.contains(QLatin1String("Page 4")));
    EXPECT_EQ(ReportToHtml(*doc, options).count(QLatin1String("<div class=\"page\"")), 2);
}

// The workbook's cells as "A1" -> text, read from the sheet's XML and the shared strings.
std::map<QString, QString> Cells(const QString &file)
{
    // Cells refer to shared strings by position, counted from 0, so the entries must be kept in
    // file order, duplicates included.
    std::vector<QString> shared;
    const QString sst = reporttest::ZipMember(file, QStringLiteral("xl/sharedStrings.xml"));
    static const QRegularExpression si(QStringLiteral("<si>.*?<t[^>]*>(.*?)</t>.*?</si>"));
    for (auto it = si.globalMatch(sst); it.hasNext();)
        shared.push_back(it.next().captured(1));
    std::map<QString, QString> cells;
    const QString sheet = reporttest::ZipMember(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    static const QRegularExpression c(QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"([^>]*)><v>([^<]*)</v></c>"));
    for (auto it = c.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        const QString v = m.captured(3);
        // A cell marked t="s" holds an index into the shared strings; otherwise the value itself
        // is stored. Thus a number cell with 10 yields "10", while a text cell with 10 yields the
        // eleventh string. An index out of range throws from at().
        cells[m.captured(1)] = m.captured(2).contains(QLatin1String("t=\"s\"")) ? shared.at(size_t(v.toInt())) : v;
    }
    return cells;
}

TEST_F(ReportRenderers, WorkbookPutsEachLineInARowAndEachTableColumnInOneSheetColumn)
{
    const auto doc = Sample(80);
    ASSERT_GE(doc->PageCount(), 2);
    RenderReportToXlsx(*doc, Path("r.xlsx"), {});
    const auto cells = Cells(Path("r.xlsx"));
    // Find the column letters of row 1's cells and check that every row uses the same ones.
    QString rowCol, numCol, nameCol;
    // Row 1's three values are unique in the sample: only r = 1 gives 10, as the other numbers are
    // 20, 30 and so on. Their references fix the columns that the remaining rows are held to.
    for (const auto &[ref, value] : cells) {
        if (value == QLatin1String("Row 1"))
            rowCol = ref;
        if (value == QLatin1String("10"))
            numCol = ref;
        if (value == QLatin1String("Name 1"))
            nameCol = ref;
    }
    ASSERT_FALSE(rowCol.isEmpty());
    ASSERT_FALSE(numCol.isEmpty()) << "numbers are written as numbers";
    // These split a reference into its parts: "B12" gives the column "B" here and the row 12
    // below.
    auto letters = [](const QString &ref) { return QString(ref).remove(QRegularExpression(QStringLiteral("[0-9]"))); };
    auto number = [](const QString &ref) {
        return ref.mid(ref.indexOf(QRegularExpression(QStringLiteral("[0-9]")))).toInt();
    };
    EXPECT_EQ(number(rowCol), number(numCol));
    EXPECT_EQ(number(rowCol), number(nameCol));
    int rowsFound = 0;
    int lastRow = 0;
    // The map sorts references as text, with "A10" before "A2", so walking it once would not give
    // sheet order. Looking up each report row by its number lets the order be checked.
    for (int r = 1; r <= 80; ++r) {
        for (const auto &[ref, value] : cells)
            if (value == QStringLiteral("Row %1").arg(r)) {
                ++rowsFound;
                EXPECT_EQ(letters(ref), letters(rowCol));
                EXPECT_GT(number(ref), lastRow) << "rows keep their order over page ends";
                lastRow = number(ref);
                // The neighbours are fetched by building the reference from row 1's column and
                // this row's number. A value that slid into another column makes at() throw or the
                // comparison fail. For r = 7 the row must hold 70 and "Name 7".
                EXPECT_EQ(cells.at(letters(numCol) + QString::number(number(ref))), QString::number(r * 10));
                EXPECT_EQ(cells.at(letters(nameCol) + QString::number(number(ref))), QStringLiteral("Name %1").arg(r));
            }
    }
    // Exactly 80 hits also rules out a row repeated at a page end.
    EXPECT_EQ(rowsFound, 80);
    int pageCells = 0;
    for (const auto &[ref, value] : cells)
        pageCells += value.startsWith(QLatin1String("Page ")) ? 1 : 0;
    // The footer's page number must get a cell of its own on each page, beginning with "Page ".
    EXPECT_EQ(pageCells, doc->PageCount());
}

TEST_F(ReportRenderers, RtfReadsBackWithPaperTabsAndAPageBreakBeforeEachPage)
{
    const auto doc = Sample(80, QPageLayout::Landscape);
    ASSERT_GE(doc->PageCount(), 2);
    RenderReportToRtf(*doc, Path("r.rtf"), {});
    QFile f(Path("r.rtf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QTextDocument back;
    const rtf::TRtfReadResult result = rtf::ReadRtf(f.readAll(), back);
    ASSERT_TRUE(result.WasRtf);
    EXPECT_TRUE(result.Page.Landscape);
    // RTF measures in twips, 1440 to the inch. The long side of A4 is 11.69 inches, about 16834,
    // and the half-inch margin is 720.
    EXPECT_NEAR(result.Page.PaperWidth, 16834, 5);
    EXPECT_EQ(result.Page.MarginLeft, 720);
    int breaks = 0;
    bool sawRow = false;
    for (QTextBlock b = back.begin(); b.isValid(); b = b.next()) {
        // The break belongs to the first paragraph of a page. The first page needs none, which is
        // why the total is one less than the page count.
        if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            ++breaks;
        // The leading tab carries the first column to its own tab stop, so four columns need four
        // tabs and four stops.
        if (b.text() == QLatin1String("\tRow 3\t30\tC3\tName 3")) {
            sawRow = true;
            const auto tabs = b.blockFormat().tabPositions();
            ASSERT_EQ(tabs.size(), 4);
            EXPECT_EQ(tabs[1].type, QTextOption::RightTab);
            EXPECT_EQ(tabs[2].type, QTextOption::CenterTab);
            // Tab stops count from the margin, not the paper edge: 1.0 inch for the column plus
            // 0.05 before its text, less the 0.5 margin, is 0.55 inch, or 52.8 pixels at 96 to the
            // inch.
            EXPECT_NEAR(tabs[0].position, (1.0 + 0.05 - 0.5) * 96, 1.0);
        }
    }
    EXPECT_TRUE(sawRow);
    EXPECT_EQ(breaks, doc->PageCount() - 1);
}

// A word processor lays the file out as the report's pages: each page's rows and its footer, printed inside the
// page's margin and starting at the margin, stay on that page.
TEST_F(ReportRenderers, RtfOpenedByAWordProcessorKeepsEachPageWithItsFooter)
{
    if (!printtest::OfficeInstalled()) {
        std::cout << "soffice is not installed: the file is not opened in LibreOffice here\n";
        return;
    }
    // The row count also names the file, so the counts must differ for each case to keep its own
    // RTF.
    for (const auto &[rows, orientation] : {std::pair{60, QPageLayout::Portrait}, std::pair{130, QPageLayout::Portrait},
                                            std::pair{100, QPageLayout::Landscape}}) {
        SCOPED_TRACE(rows);
        const auto doc = Sample(rows, orientation);
        const QString file = Path(QStringLiteral("r%1.rtf").arg(rows));
        RenderReportToRtf(*doc, file, {});
        const QString pdf = printtest::OfficePdf(file, fDir.path());
        ASSERT_FALSE(pdf.isEmpty()) << "LibreOffice made no PDF of " << file.toStdString();
        const QStringList pages = printtest::PdfPages(pdf);
        // This must stop the test on a mismatch, because the loop below indexes the pages by the
        // document's count.
        ASSERT_EQ(pages.size(), doc->PageCount()) << pages.join("\n----\n").toStdString();
        // Without the dot-all option ".*" stays on one line, so date and page number must share
        // it. Without multiline, $ is the end of the page's text, so nothing may follow the
        // footer.
        for (int p = 0; p < doc->PageCount(); ++p)
            EXPECT_TRUE(
                QRegularExpression(QStringLiteral("Printed on .*Page %1\\s*$").arg(p + 1)).match(pages[p]).hasMatch())
                << pages[p].toStdString();
    }
}

TEST_F(ReportRenderers, HtmlAndTextCarryTheTextEscapedAndInColumns)
{
    const auto doc = Sample(60);
    RenderReportToHtml(*doc, Path("r.htm"), {});
    QFile f(Path("r.htm"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file starts with the UTF-8 byte order mark.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString html = QString::fromUtf8(bytes);
    EXPECT_TRUE(html.contains(QLatin1String("Questions &amp; Answers &lt;Report&gt;")));
    EXPECT_FALSE(html.contains(QLatin1String("<Report>")));
    EXPECT_TRUE(html.contains(QLatin1String("Table Of Contents")));
    EXPECT_EQ(html.count(QLatin1String("<div class=\"page\"")), doc->PageCount());
    // The 15 % shade of the even rows: 85 % of 255 is about 217, which is d9 in hex.
    EXPECT_TRUE(html.contains(QLatin1String("background: #d9d9d9")));

    RenderReportToText(*doc, Path("r.txt"), {});
    QFile t(Path("r.txt"));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(t.readAll()).split(QStringLiteral("\r\n"));
    qsizetype rowAt = -1, nameAt = -1;
    // The first table row found sets both columns and the later ones must match it, although their
    // texts grow from "Row 1" to "Row 60". Headers and footers hold no "Row " and are passed over.
    for (const QString &line : lines) {
        const qsizetype r = line.indexOf(QLatin1String("Row ")), n = line.indexOf(QLatin1String("Name "));
        if (r < 0)
            continue;
        if (rowAt < 0) {
            rowAt = r;
            nameAt = n;
        }
        EXPECT_EQ(r, rowAt) << qPrintable(line);
        EXPECT_EQ(n, nameAt) << qPrintable(line);
    }
    // The expected 5.5 is 0.55 inch at ten characters to the inch; the tolerance takes column 5 or
    // 6.
    EXPECT_NEAR(double(rowAt), 5.5, 0.6) << "1.05 inch from the paper edge is 0.55 inch into the text";
    // The form feed has a line to itself, and a report of one page must have none.
    EXPECT_TRUE(lines.contains(QStringLiteral("\f")) == (doc->PageCount() > 1));
}

TEST_F(ReportRenderers, AFileThatCannotBeWrittenIsAnErrorAndLeavesNoFile)
{
    const auto doc = Sample(3);
    const QString missing = Path("no/such/folder/r.pdf");
    EXPECT_THROW(RenderReportToPdf(*doc, missing, {}), EFCreateError);
    EXPECT_THROW(RenderReportToXlsx(*doc, Path("no/such/folder/r.xlsx"), {}), EFCreateError);
    EXPECT_THROW(RenderReportToRtf(*doc, Path("no/such/folder/r.rtf"), {}), EFCreateError);
    EXPECT_FALSE(QFile::exists(missing));
}

using TRenderer = void (*)(const TReportDocument &, const QString &, const TReportRenderOptions &);
// The renderers share one signature, so the tests below can run them in a loop; a new format is
// covered by adding it here. The name is the file written as well as the label in failure traces.
const std::pair<const char *, TRenderer> kRenderers[] = {
    {"r.pdf", RenderReportToPdf},  {"r.html", RenderReportToHtml}, {"r.rtf", RenderReportToRtf},
    {"r.txt", RenderReportToText}, {"r.xlsx", RenderReportToXlsx},
};

TEST_F(ReportRenderers, AFullDiskKeepsTheOldFileInEveryFormatAndSaysWhy)
{
    const auto doc = Sample(40);
    for (const auto &[name, render] : kRenderers) {
        SCOPED_TRACE(name);
        const QString file = Path(name);
        const QByteArray old = "The report of last week, which must survive.";
        ASSERT_TRUE(testsupport::WriteFileBytes(file, old));
        QString message;
        {
            // The old text is 44 bytes, so the limit is 52: enough for the file already there, too
            // little for a report. The inner block ends the limit before the files are read back.
            const testsupport::TFileSizeLimit full(old.size() + 8);
            ASSERT_TRUE(full.Active());
            try {
                render(*doc, file, {});
            } catch (const EFCreateError &e) {
                // If nothing is thrown the message stays empty, and the check of its start below
                // fails.
                message = e.Message();
            }
        }
        EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot create file \"") + file + QStringLiteral("\". ")))
            << message.toStdString();
        EXPECT_EQ(testsupport::ReadFileBytes(file), old);
        // Hidden entries are listed too, so a temporary file left beside the target would show up.
        EXPECT_EQ(QDir(fDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QString::fromLatin1(name)})
            << "nothing half-written is left";
        // The next format expects to find only its own file in the folder.
        QFile::remove(file);
    }
}

TEST_F(ReportRenderers, EveryFormatIsWrittenWithThePermissionsTheUmaskLeaves)
{
    const auto doc = Sample(3);
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        // The umask belongs to the whole process; the call returns the old one, which is set again
        // after the formats have run.
        const mode_t previous = umask(mask);
        for (const auto &[name, render] : kRenderers) {
            SCOPED_TRACE(name);
            const QString file = Path(name);
            // A file that already exists could keep its mode from the round before, so each one is
            // made anew.
            QFile::remove(file);
            render(*doc, file, {});
            struct stat info {
            };
            ASSERT_EQ(stat(QFile::encodeName(file).constData(), &info), 0);
            // New files ask for 0666 and the mask takes bits away: 022 leaves 0644, 077 leaves
            // 0600. A renderer that writes through a private temporary file must still end with
            // these bits.
            EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << std::oct << (info.st_mode & 0777);
        }
        umask(previous);
    }
}

TEST(ReportPrinting, WithNoPrinterInstalledPrintingSaysSo)
{
    // This case uses the machine's real printer list, without an override, and is skipped where
    // the run would actually print.
    if (!InstalledPrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed here";
    TReportSystem system;
    reporttest::SetUpSample(system, 3, QPageLayout::Portrait);
    system.Destination = rdPrinter;
    try {
        RunReport(system);
        FAIL() << "printing without a printer went through";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No printer has been installed."));
    }
}

} // namespace
