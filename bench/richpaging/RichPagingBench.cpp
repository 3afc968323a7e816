// Paging long rich-text documents into a PDF file through the paging service, page by page as every print does
// it: a document of plain paragraphs (the reference) and one of the same paragraphs with a bordered table of
// 36 rows on every page, read from RTF, at about 100 and 480 pages. The cost of drawing a page is reported for
// the first ten and the last ten pages, so whether it stays flat from the first page to the last shows, and the
// tables' rate is set against the text-only one of the same length. --dump=DIR writes the PDF of the shorter
// document with tables there and runs no benchmark, so the output of two builds can be compared.
#include "bench/common/BenchFolder.h"
#include "document/RichPaging.h"
#include "richtext/RtfReader.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPageSize>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <memory>

namespace
{

QTemporaryDir *gDir = nullptr;

// About one A4 page per section at 10 point: paragraphs only, or fewer paragraphs and a table.
QByteArray Document(int sections, bool tables)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n\\f0\\fs20 ";
    const QByteArray borders =
        "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
    for (int s = 0; s < sections; ++s) {
        const int paragraphs = tables ? 10 : 30;
        for (int p = 0; p < paragraphs; ++p)
            rtf += "\\pard Section " + QByteArray::number(s) + ", paragraph " + QByteArray::number(p) +
                   ": the candidate examines the patient's chest, listens to the heart sounds and reports the "
                   "findings to the examiner in the order they were taught.\\par\r\n";
        if (!tables)
            continue;
        for (int r = 0; r < 36; ++r)
            rtf += "\\trowd\\trgaph108" + borders + "\\cellx1440" + borders + "\\cellx5760" + borders +
                   "\\cellx8640\\pard\\intbl Row " + QByteArray::number(r) + "\\cell Finding " +
                   QByteArray::number(s * 36 + r) + "\\cell " + QByteArray::number(r * 7 % 100) + "\\cell\\row\r\n";
        rtf += "\\pard\\par\r\n";
    }
    return rtf + "}\r\n";
}

struct TPagingResult {
    int Pages = 0;
    double FirstMs = 0, LastMs = 0, AllMs = 0; // per page: the first ten, the last ten, all
    double CpuSeconds = 0;                     // the whole paging, laying out included, in processor time
};

// The processor seconds of this thread so far: a machine that others load as well moves them less than the clock.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

TPagingResult Page(const QTextDocument &doc, const QString &file = QString())
{
    const double cpu = ThreadCpuSeconds();
    TPdfTarget target(file.isEmpty() ? gDir->filePath(QStringLiteral("paged.pdf")) : file, QPageSize(QPageSize::A4));
    const qreal inch = target.LogX();
    const QSize paper = target.PageSizePixels();
    const qreal width = paper.width() - 2 * inch, height = paper.height() - 2 * inch;
    TRichPager pager(doc, target.LayoutDevice(), width);
    const QList<TPageFit> pages = pager.Paginate(height);
    TPagingResult result;
    result.Pages = int(pages.size());
    target.Begin();
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < pages.size(); ++i) {
        QElapsedTimer t;
        t.start();
        if (i > 0)
            target.NewPage();
        pager.Render(*target.Painter(), pages[i], QPointF(inch, inch), width);
        const double ms = t.nsecsElapsed() / 1e6;
        if (i < 10)
            result.FirstMs += ms / std::min<qsizetype>(10, pages.size());
        if (i >= pages.size() - 10)
            result.LastMs += ms / std::min<qsizetype>(10, pages.size());
    }
    result.AllMs = all.nsecsElapsed() / 1e6 / std::max(1, result.Pages);
    target.End();
    result.CpuSeconds = ThreadCpuSeconds() - cpu;
    return result;
}

const QTextDocument &Loaded(int sections, bool tables)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<QTextDocument>> cache;
    auto &doc = cache[{sections, tables}];
    if (!doc) {
        doc = std::make_unique<QTextDocument>();
        rtf::ReadRtf(Document(sections, tables), *doc);
    }
    return *doc;
}

void BM_Paging(benchmark::State &state)
{
    const int sections = int(state.range(0));
    const QTextDocument &text = Loaded(sections, false);
    const QTextDocument &tables = Loaded(sections, true);
    TPagingResult t, tb;
    for (auto _ : state) {
        t = Page(text);
        tb = Page(tables);
    }
    state.counters["text_pages"] = t.Pages;
    state.counters["text_ms/page_first10"] = t.FirstMs;
    state.counters["text_ms/page_last10"] = t.LastMs;
    state.counters["tables_pages"] = tb.Pages;
    state.counters["tables_ms/page_first10"] = tb.FirstMs;
    state.counters["tables_ms/page_last10"] = tb.LastMs;
    state.counters["tables/text_rate"] = tb.AllMs / t.AllMs;
    state.counters["text_cpu_s"] = t.CpuSeconds;
    state.counters["tables_cpu_s"] = tb.CpuSeconds;
    // Against the first length paged: the goal is to grow no faster than the sections (480 at most 5.3 times 100).
    static int firstSections = 0;
    static double firstText = 0, firstTables = 0;
    if (firstSections == 0) {
        firstSections = sections;
        firstText = t.CpuSeconds;
        firstTables = tb.CpuSeconds;
    } else {
        state.counters["sections_x"] = double(sections) / firstSections;
        state.counters["text_time_x"] = t.CpuSeconds / firstText;
        state.counters["tables_time_x"] = tb.CpuSeconds / firstTables;
    }
}
// Measure/Target/sections: the floor is the text-only document's rate (goal: flat, at most twice it).
BENCHMARK(BM_Paging)->Name("Paging/PDF")->Arg(100)->Arg(480)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir(BenchFolderTemplate());
    gDir = &dir;
    for (int i = 1; i < argc; ++i)
        if (const QString arg = QString::fromLocal8Bit(argv[i]); arg.startsWith(QStringLiteral("--dump="))) {
            const QString folder = arg.mid(7);
            const TPagingResult result = Page(Loaded(100, true), folder + QStringLiteral("/tables.pdf"));
            return result.Pages > 0 ? 0 : 1;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
