// Report pages per second and memory: a report of shaded tab tables (a header, four framed and shaded columns,
// a footer with the page number on every page) generated, then written to PDF and to a workbook. The PDF time
// is set against QTextDocument::print of a document holding the same text into QPdfWriter, in the same run, and
// the memory the recorded pages hold is measured at 125, 250 and 500 pages to show how it grows.
#include "bench/common/BenchFolder.h"
#include "document/ReportEngine.h"
#include "document/ReportRenderers.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>

namespace
{

// Borrowed from main, which owns the folder on its stack. The benchmarks that write files
// dereference it unchecked, so it must be set before they run.
QTemporaryDir *gDir = nullptr;

// Builds a cell from nothing but its row and column, so every run prints the same text. Row 150
// gives "Question 150", "50" (1050 % 1000), "53.0" and "Examination name for row 150".
QString RowText(int r, int column)
{
    switch (column) {
    case 0:
        return QStringLiteral("Question %1").arg(r);
    case 1:
        return QString::number(r * 7 % 1000);
    case 2:
        return QStringLiteral("%1.%2").arg(r % 97).arg(r % 10);
    default:
        return QStringLiteral("Examination name for row %1").arg(r);
    }
}

// Only stores the settings and callbacks; the page count decides when OnPrint stops, not how many
// rows there are.
void SetUp(TReportSystem &system, int pages)
{
    system.Title = QStringLiteral("Benchmark Report");
    system.OnBeforePrint = [](TReportCanvas &c) {
        c.SetPaperSize(QStringLiteral("A4"));
        c.SetMargins(0.5, 0.5, 0.5, 0.5);
    };
    system.OnPrintHeader = [](TReportCanvas &c) {
        c.SetFont(QStringLiteral("Arial"), 14);
        c.SetBold(true);
        c.SetYPos(c.SectionTop() + 0.25);
        c.PrintCenter(QStringLiteral("Questions in 2 or more Examinations"), c.PageWidth() / 2);
        c.NewLine();
        c.NewLine();
        c.SetFont(QStringLiteral("Arial"), 10);
        c.SetBold(false);
    };
    system.OnPrintFooter = [](TReportCanvas &c) {
        c.SetFont(QStringLiteral("Arial"), 8);
        c.GotoFooter();
        c.PrintLeft(QStringLiteral("Printed on 3 March 2024 at 09:15"), c.SectionLeft());
        c.PrintRight(QStringLiteral("Page %1").arg(c.CurrentPage()), c.SectionRight());
    };
    // The count is captured by value because the callback runs in Generate, after this function
    // has returned.
    system.OnPrint = [pages](TReportCanvas &c) {
        c.ClearTabs();
        // One tab for each column RowText knows; a further column also needs the bound of the cell
        // loop raised.
        c.SetTab(0.75, pjLeft, 1.75, 5, BOXLINEALL, 0);
        c.SetTab(NA, pjRight, 1.0, 5, BOXLINEALL, 0);
        c.SetTab(NA, pjCenter, 1.0, 0, BOXLINEALL, 0);
        c.SetTab(NA, pjLeft, 3.0, 5, BOXLINEALL, 0);
        // The loop has no row limit: it ends when page number `pages` is full. With 125, pages 1
        // to 124 each lead to NewPage and page 125 to the break.
        for (int r = 1;; ++r) {
            if (c.LinesLeft() < 2) {
                if (c.CurrentPage() >= pages)
                    break;
                c.NewPage();
            }
            // Set for odd rows too, so that the shade of an even row doesn't carry over.
            c.SetTabShade(r % 2 == 0 ? 15 : 0);
            for (int col = 0; col < 4; ++col)
                c.PrintTab(RowText(r, col));
            c.NewLine();
        }
    };
}

// The same text as one document: a paragraph per row with its cells between tabs.
std::unique_ptr<QTextDocument> TextDocumentOf(const TReportDocument &report)
{
    QString text;
    for (int p = 0; p < report.PageCount(); ++p) {
        // Below zero means no run yet on this page, so its first run gets no separator.
        double lastY = -1;
        for (const TReportItem *run : report.TextRuns(p)) {
            // Runs at nearly the same height are cells of one row: from 1.00 to 1.01 adds a tab,
            // from 1.00 to 1.20 starts a new paragraph.
            if (lastY >= 0)
                text += run->Y - lastY > 0.02 ? QStringLiteral("\n") : QStringLiteral("\t");
            text += run->Content;
            lastY = run->Y;
        }
        text += u'\n';
    }
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    doc->setPlainText(text);
    return doc;
}

// Counts the live allocations of the whole process, so a difference means something only if
// nothing unrelated allocates in between.
size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

void BM_Generate(benchmark::State &state)
{
    const int pages = int(state.range(0));
    size_t held = 0;
    for (auto _ : state) {
        TReportSystem system;
        SetUp(system, pages);
        // Taken after SetUp, so that the callbacks and title stay out of the figure.
        const size_t before = HeapInUse();
        auto doc = system.Generate();
        // Read while doc is still alive, as its pages are what is measured; the last iteration's
        // value is the one reported.
        held = HeapInUse() - before;
        benchmark::DoNotOptimize(doc->PageCount());
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB_held"] = double(held) / (1024.0 * 1024.0);
    // 1 MB held by 125 pages is 8.2 KB a page; a figure that stays level from 125 to 500 means
    // linear growth.
    state.counters["KB_per_page"] = double(held) / 1024.0 / pages;
}
BENCHMARK(BM_Generate)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_PdfAgainstTextDocument(benchmark::State &state)
{
    const int pages = int(state.range(0));
    TReportSystem system;
    SetUp(system, pages);
    // Serves only to supply the text for the comparison document; the loop generates its own
    // report each time.
    const auto report = system.Generate();
    const auto textDoc = TextDocumentOf(*report);
    double engineSeconds = 0, textSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            // Engine time covers setting up, generating and rendering, and the inner scope adds
            // the release of the system.
            TReportSystem run;
            SetUp(run, pages);
            RenderReportToPdf(*run.Generate(), gDir->filePath(QStringLiteral("engine.pdf")), {});
        }
        engineSeconds += t.nsecsElapsed() / 1e9;
        t.restart();
        {
            // The writer is destroyed before the clock is read, so its closing work counts as
            // well.
            QPdfWriter writer(gDir->filePath(QStringLiteral("textdoc.pdf")));
            writer.setResolution(1200);
            // 12.7 mm is half an inch; keep it in step with the 0.5 margins in SetUp.
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                             QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter));
            textDoc->print(&writer);
        }
        textSeconds += t.nsecsElapsed() / 1e9;
    }
    const double n = double(state.iterations());
    state.counters["engine_s"] = engineSeconds / n;
    state.counters["textdoc_s"] = textSeconds / n;
    // Both sums span the same iterations, so no division by n is needed; below 1 the engine is the
    // faster.
    state.counters["ratio"] = engineSeconds / textSeconds;
    // Worked out from the engine's own stopwatch, because the benchmark's time includes both
    // writers.
    state.counters["pages/s"] = pages / (engineSeconds / n);
}
BENCHMARK(BM_PdfAgainstTextDocument)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Xlsx(benchmark::State &state)
{
    const int pages = int(state.range(0));
    TReportSystem system;
    SetUp(system, pages);
    // Generated once outside the loop, so only writing the workbook is timed.
    const auto report = system.Generate();
    for (auto _ : state)
        RenderReportToXlsx(*report, gDir->filePath(QStringLiteral("report.xlsx")), {});
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Xlsx)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir(BenchFolderTemplate());
    gDir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
