// The long question report: one question with every other question of a generated bank linked to it, "Each
// Question on a New Page", with its details, scores, statistics and their charts, so one question is one page or
// more. It reports, as Measure/Backend/size (the bank is in the embedded database; --backend=postgres puts it on the
// server TOLLHAVEN_TEST_PG names):
//   - Build, at 50 and 500 questions (--bank_sizes= changes them): the report assembled through the print
//     path's own loop, with the heap it holds per question beyond its pictures (the pictures' bytes apart) and
//     the peak of the process's resident memory while it is built, per question, beyond the pictures, and the
//     processor time of each block of 50 linked questions in turn, the later blocks set against the earlier
//     (TOLLHAVEN_BENCH_PROFILE set prints every block's);
//   - RtfAgainstPdf, at 12 and 110 questions (about 50 and 500 pages; --page_sizes=): the report saved as RTF
//     with paper and margins, set against the same report paged and drawn into a PDF file at 1200 dpi;
//   - Preview, at the same sizes: the preview window of the report, the time until its first page is drawn,
//     until every page is known, and then to draw a page three quarters through it and the page after that;
//   - Memory, at 500 questions (--memory_sizes=): the whole process's peak resident memory, per question, with
//     the report held, while the preview shows every page of it, while the preview prints it (to a PDF printer)
//     and while the report is saved as RTF with its margins, each step's peak on its own;
//   - PdfSize, at 130 questions (--pdf_sizes=): the size of the report's PDF file set against the PDF that
//     LibreOffice makes of the same RTF (when soffice is installed), the pictures in each.
// --dump=DIR writes the RTF and the PDF of the first output size there, and the preview of the last printed to
// a PDF file, so two builds can be compared byte for byte;
// --screenshot=FILE saves the preview of the last output size as it first shows, and runs no benchmark.
#include "bankui/QuestionPrint.h"
#include "bench/common/BenchDatabases.h"
#include "bench/common/BenchFolder.h"
#include "bench/common/BenchMeasures.h"
#include "bench/common/GeneratedBank.h"
#include "data/Defaults.h"
#include "data/dmTHADOData.h"
#include "document/OvRichEdit.h"
#include "document/PrintDefs.h"
#include "document/QuestionReport.h"
#include "document/RichEditPreview.h"
#include "document/RichPageView.h"
#include "document/RichPaging.h"
#include "model/Question.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <iostream>
#include <memory>
#include <numeric>
#include <vector>

namespace
{

// Questions of the assembly and memory benchmark, and of the outputs (about 50 and 500 pages: a question with its
// statistics and charts takes four or five).
std::vector<int> Sizes = {50, 500};
std::vector<int> PageSizes = {12, 110};
std::vector<int> PdfSizes = {130};
std::vector<int> MemorySizes = {500};
QString gBank = QStringLiteral("LONG");
std::string gBackend = "SQLite";
QTemporaryDir *gDir = nullptr;

// The heap in use, with the large blocks (pictures) that are mapped on their own.
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The process's resident memory now ("VmRSS:") or at its peak since the peak was last reset ("VmHWM:"), in bytes.
size_t ResidentBytes(const char *key)
{
    return size_t(std::max(ProcStatusKb(key), 0L)) * 1024;
}

TReportOptions Options()
{
    TReportOptions o;
    o.OutputDevice = sodFile;
    o.PaperSize = opsA4;
    o.BankName = gBank;
    o.LinkedQns = true;
    o.ExamQnNewPage = true;
    o.QuestionText = o.Title = o.Synopsis = o.Status = o.Style = o.Comment = o.CrossRef = o.Category = o.Keywords =
        o.Linked = o.BankQnNo = true;
    o.ShowCorrect = o.ShowScores = o.ShowFeedback = o.EssayModel = o.EssayMarks = true;
    o.AllStats = o.StatsName = o.StatsDate = o.StatsCands = o.StatsMean = o.StatsFacility = o.StatsDiscrim = true;
    o.StatsTimesUsed = o.StatsLastUsed = o.StatsTotalCands = o.StatsMeanFacility = true;
    o.StatsPentiles = o.StatsFreqPie = o.StatsItems = o.StatsResponses = true;
    o.QnNumbering = nsNumeric;
    o.QnSeparator = QStringLiteral(".");
    return o;
}

// The processor seconds of this thread so far: a machine that others load as well moves them less than the clock.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// Questions of a block whose build is timed on its own: a block late in a long report costing more than an early
// one is growth with the position, which a longer report alone cannot tell from the load of the machine.
constexpr int BlockQuestions = 50;

// The report of question 1 with questions 2..n linked to it, as the print path builds it; with `blocks`, the
// processor seconds of each block of linked questions in turn.
std::unique_ptr<TOvRichEdit> BuildReport(int questions, std::vector<double> *blocks = nullptr)
{
    auto report = std::make_unique<TOvRichEdit>();
    report->setVisible(false);
    TReportOptions options = Options();
    options.PrinterRect = report->PageRect();
    TQuestion first(gBank, -1, 1);
    first.PartialLoadFromDatabase(999);
    first.Linked().Clear();
    for (int n = 2; n <= questions; ++n)
        first.Linked().Add(QString::number(n));
    first.PrintToFile(*report, options);
    double blockStart = ThreadCpuSeconds();
    TQuestionPrint::PrintLinkedQuestions(first, *report, options, nullptr, [&](int index, int, int) {
        if (blocks && index > 0 && index % BlockQuestions == 0) {
            const double now = ThreadCpuSeconds();
            blocks->push_back(now - blockStart);
            blockStart = now;
        }
        return true;
    });
    const TRect margins = options.Format ? options.Format->PageMargins : TRect{125, 0, 125, 0};
    report->SetShowPage(PaperWidths[opsA4], PaperHeights[opsA4], margins);
    return report;
}

// The pictures of a report: how often one is shown, how many it holds, and the bytes they take as it holds them
// (32-bit pixels, or the encoded bytes of a chart kept as PNG), each picture once however often it is shown.
struct TReportPictures {
    int Shown = 0, Held = 0;
    size_t Bytes = 0;
};

TReportPictures Pictures(const QTextDocument &doc)
{
    TReportPictures pictures;
    QSet<QString> counted;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            ++pictures.Shown;
            if (counted.contains(f.toImageFormat().name()))
                continue;
            counted.insert(f.toImageFormat().name());
            ++pictures.Held;
            const QVariant v = doc.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()));
            pictures.Bytes += v.userType() == QMetaType::QByteArray ? size_t(v.toByteArray().size())
                                                                    : size_t(v.value<QImage>().sizeInBytes());
        }
    return pictures;
}

// The report paged at 1200 dpi on A4 within its margins and drawn into a PDF file, page by page.
int WritePdf(const TOvRichEdit &report, const QString &file)
{
    TPdfTarget target(file, QPageSize(QPageSize::A4));
    const qreal dpi = target.LogX();
    const QSize paper = target.PageSizePixels();
    const TRect m = report.PreviewMargins();
    const qreal left = m.Left * dpi / 100, right = m.Right * dpi / 100;
    const qreal top = m.Top > 0 ? m.Top * dpi / 100 : dpi, bottom = m.Bottom > 0 ? m.Bottom * dpi / 100 : dpi;
    const qreal width = paper.width() - left - right;
    TRichPager pager(*const_cast<TOvRichEdit &>(report).document(), target.LayoutDevice(), width);
    const QList<TPageFit> pages = pager.Paginate(paper.height() - top - bottom, true);
    target.Begin();
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            target.NewPage();
        pager.Render(*target.Painter(), pages[i], QPointF(left, top), width);
    }
    target.End();
    return int(pages.size());
}

// The processor seconds of the first build measured, and its questions: a longer build is set against it, since
// the assembly's floor is to grow no faster than its questions.
double gFirstBuildSeconds = 0;
int gFirstBuildQuestions = 0;

void BM_Build(benchmark::State &state)
{
    const int questions = int(state.range(0));
    double held = 0, pictures = 0, peak = 0, processPeak = 0;
    TReportPictures shown;
    // Each run's processor seconds, and its blocks' seconds.
    std::vector<std::pair<double, std::vector<double>>> runs;
    for (auto _ : state) {
        std::vector<double> blocks;
        const double cpu = ThreadCpuSeconds();
        malloc_trim(0);
        if (qEnvironmentVariableIsSet("TOLLHAVEN_BENCH_PROFILE"))
            std::cerr << "resident before the build: " << ProcStatusKb("VmRSS:") / 1024 << " MB, heap "
                      << HeapInUse() / 1024 / 1024 << " MB\n";
        ResetPeakResident();
        const size_t before = HeapInUse(), resident = ResidentBytes("VmRSS:");
        auto report = BuildReport(questions, &blocks);
        held = double(HeapInUse() - before);
        processPeak = double(ResidentBytes("VmHWM:"));
        peak = processPeak - double(resident);
        shown = Pictures(*report->document());
        pictures = double(shown.Bytes);
        runs.emplace_back(ThreadCpuSeconds() - cpu, std::move(blocks));
        state.PauseTiming();
        report.reset();
        state.ResumeTiming();
    }
    state.counters["questions/s"] =
        benchmark::Counter(double(questions), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["KB_per_qn"] = (held - pictures) / 1024.0 / questions;
    state.counters["peak_KB_per_qn"] = (peak - pictures) / 1024.0 / questions;
    state.counters["picture_KB_per_qn"] = pictures / 1024.0 / questions;
    // Goal: at most 300 at 500 questions, the whole process's peak while the report is built, its charts included.
    state.counters["process_peak_KB_per_qn"] = processPeak / 1024.0 / questions;
    state.counters["charts_shown"] = shown.Shown;
    state.counters["charts_held"] = shown.Held;
    // The median of the runs after the first, which pays for the fonts and the charts' first use: the fastest
    // would favour the short build, which a quiet moment of a loaded machine covers more often than a long one.
    if (runs.size() > 1)
        runs.erase(runs.begin());
    std::sort(runs.begin(), runs.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const auto &[seconds, medianBlocks] = runs[runs.size() / 2];
    state.counters["cpu_s"] = seconds;
    if (medianBlocks.size() >= 2) {
        // Goal: near 1, the later half of the blocks built as fast as the earlier half (halves, not single
        // blocks: one block's time moves with the machine's load, and blocks differ a little in their questions).
        const size_t half = medianBlocks.size() / 2;
        const auto mean = [](auto from, auto to) { return std::accumulate(from, to, 0.0) / double(to - from); };
        const double early = mean(medianBlocks.begin(), medianBlocks.begin() + half);
        const double late = mean(medianBlocks.end() - half, medianBlocks.end());
        state.counters["early_block_ms"] = early * 1000;
        state.counters["late_block_ms"] = late * 1000;
        state.counters["block_x"] = late / early;
        if (qEnvironmentVariableIsSet("TOLLHAVEN_BENCH_PROFILE")) {
            std::cerr << "block ms:";
            for (double b : medianBlocks)
                std::cerr << ' ' << int(b * 1000);
            std::cerr << '\n';
        }
    }
    if (gFirstBuildQuestions == 0) {
        gFirstBuildQuestions = questions;
        gFirstBuildSeconds = seconds;
    } else if (gFirstBuildSeconds > 0) {
        // Goal: at most 10.5 times the time for 10 times the questions.
        state.counters["time_x"] = seconds / gFirstBuildSeconds;
        state.counters["questions_x"] = double(questions) / gFirstBuildQuestions;
    }
}

void BM_RtfAgainstPdf(benchmark::State &state)
{
    const int questions = int(state.range(0));
    auto report = BuildReport(questions);
    double rtfSeconds = 0, pdfSeconds = 0;
    int pages = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const QString rtf = gDir->filePath(QStringLiteral("report.rtf"));
        report->SaveWithMargins(rtf, false);
        rtfSeconds += t.nsecsElapsed() / 1e9;
        bytes = QFileInfo(rtf).size();
        t.restart();
        pages = WritePdf(*report, gDir->filePath(QStringLiteral("report.pdf")));
        pdfSeconds += t.nsecsElapsed() / 1e9;
    }
    const double n = double(state.iterations());
    state.counters["pages"] = pages;
    state.counters["rtf_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["rtf_s"] = rtfSeconds / n;
    state.counters["pdf_s"] = pdfSeconds / n;
    state.counters["rtf/pdf"] = rtfSeconds / pdfSeconds;
}

// Waits (handling events) until the condition holds or a minute has gone; the milliseconds it took. With
// `stall`, the longest the window went without answering meanwhile (one pass of its event loop), in ms.
template <typename F> double WaitFor(const QElapsedTimer &t, F condition, double *stall = nullptr)
{
    while (!condition() && t.elapsed() < 60000) {
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (stall)
            *stall = std::max(*stall, pass.nsecsElapsed() / 1e6);
    }
    return t.nsecsElapsed() / 1e6;
}

void BM_Preview(benchmark::State &state)
{
    const int questions = int(state.range(0));
    auto report = BuildReport(questions);
    double first = 0, all = 0, stall = 0, far = 0, next = 0;
    int pages = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        TOvRichEditPreview preview;
        preview.SetRichEdit(report.get());
        preview.SetStartAction(reaPrintPreview);
        preview.show();
        WaitFor(t, [&] { return preview.PageView().PageCount() > 0; });
        benchmark::DoNotOptimize(preview.RenderPage(0, 96));
        first += t.nsecsElapsed() / 1e6;
        all += WaitFor(
            t, [&] { return preview.PagingDone(); }, &stall);
        pages = preview.PageCount();
        // A page far from those drawn so far, then the one after it: what paging through a long report waits for.
        t.restart();
        benchmark::DoNotOptimize(preview.RenderPage(pages * 3 / 4, 96));
        far += t.nsecsElapsed() / 1e6;
        t.restart();
        benchmark::DoNotOptimize(preview.RenderPage(pages * 3 / 4 + 1, 96));
        next += t.nsecsElapsed() / 1e6;
        preview.done(0);
    }
    const double n = double(state.iterations());
    state.counters["pages"] = pages;
    state.counters["first_page_ms"] = first / n;
    state.counters["all_pages_ms"] = all / n;
    state.counters["far_page_ms"] = far / n;
    state.counters["next_page_ms"] = next / n;
    // Goal: the first page in under a second at any length, the window answering while the rest is paged.
    state.counters["longest_stall_ms"] = stall;
}

// The preview's pages printed on A4 to a PDF printer.
void PrintToPdf(const TOvRichEditPreview &preview, const QString &file)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
    TPrinterTarget target(&printer);
    preview.PrintTo(target, 0, -1, printer.pageLayout().fullRect(QPageLayout::Inch).size());
    target.End();
}

// The process's peak resident memory while `step` runs, from a trimmed heap. TOLLHAVEN_BENCH_PROFILE set prints
// each step's peak, what is resident and the heap in use at its start and its end.
template <typename F> double PeakWhile(const char *name, F step)
{
    malloc_trim(0);
    ResetPeakResident();
    const size_t resident = ResidentBytes("VmRSS:"), heap = HeapInUse();
    step();
    const double peak = double(ResidentBytes("VmHWM:"));
    if (qEnvironmentVariableIsSet("TOLLHAVEN_BENCH_PROFILE"))
        std::cerr << name << ": peak " << int(peak / 1048576) << " MB; resident " << resident / 1048576 << " -> "
                  << ResidentBytes("VmRSS:") / 1048576 << " MB, heap " << heap / 1048576 << " -> "
                  << HeapInUse() / 1048576 << " MB (resident anonymous " << ProcStatusKb("RssAnon:") / 1024
                  << " MB, of files " << ProcStatusKb("RssFile:") / 1024 << " MB)\n";
    return peak;
}

void BM_Memory(benchmark::State &state)
{
    const int questions = int(state.range(0));
    auto report = BuildReport(questions);
    std::vector<double> preview, print, rtf, firstPage;
    malloc_trim(0);
    // The process with the report built, before any preview.
    const double held = double(ResidentBytes("VmRSS:"));
    int pages = 0;
    for (auto _ : state) {
        // The window open until every page is known, its first page drawn, then printed while it is open.
        auto window = std::make_unique<TOvRichEditPreview>();
        preview.push_back(PeakWhile("preview", [&] {
            window->SetRichEdit(report.get());
            QElapsedTimer t;
            t.start();
            window->show();
            WaitFor(t, [&] { return window->PageView().PageCount() > 0; });
            benchmark::DoNotOptimize(window->RenderPage(0, 96));
            firstPage.push_back(t.nsecsElapsed() / 1e6);
            WaitFor(t, [&] { return window->PagingDone(); });
            pages = window->PageCount();
        }));
        print.push_back(
            PeakWhile("print", [&] { PrintToPdf(*window, gDir->filePath(QStringLiteral("printed.pdf"))); }));
        window->done(0);
        window.reset();
        rtf.push_back(
            PeakWhile("rtf", [&] { report->SaveWithMargins(gDir->filePath(QStringLiteral("saved.rtf")), false); }));
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double kb = 1024.0 * questions;
    state.counters["pages"] = pages;
    state.counters["held_KB_per_qn"] = held / kb;
    // Goal: at most 400 each at 500 questions, the whole process's peak, the report and its charts included.
    state.counters["preview_peak_KB_per_qn"] = median(preview) / kb;
    state.counters["print_peak_KB_per_qn"] = median(print) / kb;
    state.counters["rtf_peak_KB_per_qn"] = median(rtf) / kb;
    // Goal: under a second.
    state.counters["first_page_ms"] = median(firstPage);
}

// The pictures of a PDF file ("pdfimages -list"): how often one is drawn, and how many are embedded.
struct TPdfPictures {
    int Drawn = 0, Embedded = 0;
};

TPdfPictures PdfPictures(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    TPdfPictures pictures;
    if (!p.waitForFinished(120000))
        return pictures;
    QSet<QString> objects;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(2)) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() > 10) {
            ++pictures.Drawn;
            objects.insert(f[10]);
        }
    }
    pictures.Embedded = int(objects.size());
    return pictures;
}

void BM_PdfSize(benchmark::State &state)
{
    const int questions = int(state.range(0));
    auto report = BuildReport(questions);
    const QString rtf = gDir->filePath(QStringLiteral("size.rtf"));
    const QString pdf = gDir->filePath(QStringLiteral("size.pdf"));
    int pages = 0;
    for (auto _ : state) {
        report->SaveWithMargins(rtf, false);
        pages = WritePdf(*report, pdf);
    }
    state.counters["pages"] = pages;
    state.counters["pdf_MB"] = double(QFileInfo(pdf).size()) / (1024.0 * 1024.0);
    const TPdfPictures ours = PdfPictures(pdf);
    state.counters["pictures_drawn"] = ours.Drawn;
    state.counters["pictures_embedded"] = ours.Embedded;
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return;
    // LibreOffice's PDF of the same RTF, with a profile of its own so that no other LibreOffice is disturbed.
    const QString out = gDir->filePath(QStringLiteral("libreoffice"));
    QProcess lo;
    lo.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + gDir->filePath(QStringLiteral("lo-profile")),
                       QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                       QStringLiteral("--outdir"), out, rtf});
    lo.waitForFinished(600000);
    const QFileInfo theirs(QDir(out).filePath(QStringLiteral("size.pdf")));
    if (!theirs.exists())
        return;
    state.counters["libreoffice_MB"] = double(theirs.size()) / (1024.0 * 1024.0);
    state.counters["libreoffice_pictures_embedded"] = PdfPictures(theirs.filePath()).Embedded;
    // Goal: at most 2.
    state.counters["pdf/libreoffice"] = double(QFileInfo(pdf).size()) / double(theirs.size());
}

void Register()
{
    for (int size : Sizes)
        benchmark::RegisterBenchmark((std::string("Build/") + gBackend).c_str(), BM_Build)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(4);
    for (int size : PageSizes) {
        benchmark::RegisterBenchmark((std::string("RtfAgainstPdf/") + gBackend).c_str(), BM_RtfAgainstPdf)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark((std::string("Preview/") + gBackend).c_str(), BM_Preview)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    for (int size : MemorySizes)
        benchmark::RegisterBenchmark((std::string("Memory/") + gBackend).c_str(), BM_Memory)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    for (int size : PdfSizes)
        benchmark::RegisterBenchmark((std::string("PdfSize/") + gBackend).c_str(), BM_PdfSize)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
}

QString TakeFlag(int &argc, char **argv, const std::string &flag)
{
    QString dir;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(flag, 0) == 0)
            dir = QString::fromStdString(arg.substr(flag.size()));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return dir;
}

} // namespace

int main(int argc, char **argv)
{
    NameSystemTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TakeBankSizes(argc, argv, Sizes);
    const bool postgres = TakePostgresFlag(argc, argv);
    if (postgres)
        gBackend = "PostgreSQL";
    TakeSizes(argc, argv, "--page_sizes=", PageSizes);
    TakeSizes(argc, argv, "--pdf_sizes=", PdfSizes);
    TakeSizes(argc, argv, "--memory_sizes=", MemorySizes);
    const QString dump = TakeFlag(argc, argv, "--dump=");
    const QString shot = TakeFlag(argc, argv, "--screenshot=");
    QApplication app(argc, argv);
    TdmTHADOData data;
    Defaults->Languages = 2;
    Defaults->Language = 0;
    // The labels the settings give a report.
    Defaults->QuestLabel = Defaults->QuestionLabel = QStringLiteral("Question");
    Defaults->ItemLabel = QStringLiteral("Item");
    Defaults->OptionLabel = QStringLiteral("Option");
    Defaults->CorrectLabel = QStringLiteral("Correct");
    Defaults->PassMarkLabel = QStringLiteral("Pass Mark");
    Defaults->CCTScoreLabel = QStringLiteral("CCT Score");
    Defaults->CategoryLabel = QStringLiteral("Category");
    Defaults->ExamLabel = QStringLiteral("Examination");
    Defaults->PosFeedbackLabel = QStringLiteral("Feedback");
    Defaults->NegFeedbacklabel = QStringLiteral("Negative Feedback");
    InstallQuestionReport();
    InstallRichEditPrinting();
    QTemporaryDir dir(BenchFolderTemplate());
    gDir = &dir;
    TOvRichEditPreview::SetTempFolder(dir.path());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    int largest = 0;
    for (int s : Sizes)
        largest = std::max(largest, s);
    for (int s : PageSizes)
        largest = std::max(largest, s);
    for (int s : PdfSizes)
        largest = std::max(largest, s);
    for (int s : MemorySizes)
        largest = std::max(largest, s);
    std::unique_ptr<TBenchDatabases> databases;
    try {
        databases = std::make_unique<TBenchDatabases>(QStringLiteral("bench_longreport"), postgres);
        if (postgres && databases->Backends().size() < 2)
            throw EDatabaseError("--backend=postgres needs TOLLHAVEN_TEST_PG");
        QSqlDatabase db = QSqlDatabase::database(databases->Backends().back().ConnectionName);
        if (qEnvironmentVariableIsSet("TOLLHAVEN_BENCH_PROFILE"))
            std::cerr << "resident before the bank: " << ProcStatusKb("VmRSS:") / 1024 << " MB\n";
        GenerateBank(db, gBank, largest);
        dmTHADOData->AttachConnection(db);
    } catch (const std::exception &e) {
        std::cerr << "cannot prepare the benchmark database: " << e.what() << '\n';
        return 1;
    }
    if (!dump.isEmpty()) {
        auto report = BuildReport(PageSizes.front());
        QDir().mkpath(dump);
        report->SaveWithMargins(QDir(dump).filePath(QStringLiteral("report.rtf")), false);
        std::cout << "pages " << WritePdf(*report, QDir(dump).filePath(QStringLiteral("report.pdf"))) << '\n';
        // And the preview of the last output size, printed.
        auto longer = BuildReport(PageSizes.back());
        TOvRichEditPreview preview;
        preview.SetRichEdit(longer.get());
        preview.show();
        QElapsedTimer t;
        t.start();
        WaitFor(t, [&] { return preview.PagingDone(); });
        PrintToPdf(preview, QDir(dump).filePath(QStringLiteral("preview.pdf")));
        std::cout << "preview pages " << preview.PageCount() << '\n';
        preview.done(0);
    }
    if (!shot.isEmpty()) {
        // The preview's window with its first page, taken while the rest of the report is still being paged.
        auto report = BuildReport(PageSizes.back());
        TOvRichEditPreview preview;
        preview.SetRichEdit(report.get());
        preview.resize(900, 1000);
        preview.show();
        QCoreApplication::processEvents();
        std::cout << "pages known " << preview.PageView().PageCount() << ", paging done " << preview.PagingDone()
                  << '\n';
        preview.grab().save(shot);
        QElapsedTimer t;
        t.start();
        WaitFor(t, [&] { return preview.PagingDone(); });
        std::cout << "pages " << preview.PageCount() << '\n';
        preview.done(0);
        return 0;
    }
    Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dmTHADOData->AttachConnection(QSqlDatabase());
    databases.reset();
    return 0;
}
