// The page preview as the mark sheet fills it: a document of 40 (and 160) A4 pages, each drawn with a header,
// forty lines of text and a box, stored at every page break, then the window shown. Measured: the time from
// showing the window to its first page on the screen, the time to draw and keep all pages, and the resident
// memory the process gained per kept page, against the bytes of one page image at screen resolution (the goal:
// pages are kept at screen resolution, not at printer resolution).
#include "bench/common/BenchMeasures.h"
#include "osce/PrintPreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace
{

void DrawPage(QImage &page, int number)
{
    QPainter p(&page);
    p.setFont(QFont(QStringLiteral("Sans Serif"), 10));
    p.drawText(QPoint(60, 60), QStringLiteral("Station 4 - page %1").arg(number));
    for (int line = 0; line < 40; ++line)
        p.drawText(QPoint(60, 100 + line * 24),
                   QStringLiteral("%1. Asks about the onset, character and radiation of the pain").arg(line + 1));
    p.drawRect(50, 80, page.width() - 100, 40 * 24 + 30);
}

void BM_PreviewPages(benchmark::State &state)
{
    const int pages = int(state.range(0));
    double firstShown = 0, filled = 0, bytesPerPage = 0, imageBytes = 0;
    for (auto _ : state) {
        ResetPeakResident();
        const long before = ProcStatusKb("VmRSS:");
        QElapsedTimer t;
        t.start();
        auto preview = std::make_unique<TfrmPrintPreview>();
        for (int n = 1; n <= pages; ++n) {
            DrawPage(preview->PageImage(), n);
            if (n < pages)
                preview->NewPage();
        }
        filled = t.nsecsElapsed() / 1e9;
        t.restart();
        preview->show();
        QApplication::processEvents();
        firstShown = t.nsecsElapsed() / 1e9;
        if (preview->LastPage() != pages || preview->CurrentPage() != 1)
            state.SkipWithError("the preview does not hold every page");
        const long after = ProcStatusKb("VmRSS:");
        bytesPerPage = double(after - before) * 1024.0 / pages;
        imageBytes = double(preview->Page(1).sizeInBytes());
        preview->close();
        preview.reset();
        QApplication::processEvents();
    }
    state.counters["pages"] = pages;
    state.counters["fill_s"] = filled;
    state.counters["first_page_shown_s"] = firstShown;
    state.counters["resident_bytes_per_page"] = bytesPerPage;
    state.counters["page_image_bytes"] = imageBytes;
}
BENCHMARK(BM_PreviewPages)->Arg(40)->Arg(160)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
