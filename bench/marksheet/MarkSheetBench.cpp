// The mark-sheet layout of a station of 40 items with 5 responses each (and 80 and 160 items, to see the cost
// and the memory per page stay flat as the sheets grow), for the candidate, the examiner (with two tick-box
// columns) and the role player, to page images at screen resolution and to a PDF file. The same item and
// response texts rendered one after the other with PrintRTFText and no sheet give the reference rate; the ratio
// is the sheet's own cost (areas, borders, boxes, shading, stamps). Memory is the resident set the process
// gained per laid-out page, with the pages kept (the preview keeps every page as an image).
#include "bench/common/BenchFolder.h"
#include "document/OvRichEdit.h"
#include "document/RichPaging.h"
#include "model/OSCEItem.h"
#include "model/OSCEStationDetail.h"
#include "osce/OSCEStnPrint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPageSize>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>
#include <vector>

namespace
{

QTemporaryDir *gDir = nullptr;
constexpr QSizeF A4(8.27, 11.69);

QByteArray Rtf(const QString &text)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 " + text.toLatin1() + "\\par}";
}

// Resident memory of the process in bytes.
double Resident()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

struct TStation {
    TOSCEStationDetail Detail;
    TCustomItemList Items;
    TCustomItemList Specials;
    // The items as made, for printing their texts bare.
    std::vector<TOSCEItem *> Made;
    QByteArray Text = Rtf(QStringLiteral("The candidate takes a history from a patient with chest pain."));

    explicit TStation(int items)
    {
        Detail.SetTickBoxEx(true);
        Detail.TickBoxHeadingsEx().Add(QStringLiteral("Yes"));
        Detail.TickBoxHeadingsEx().Add(QStringLiteral("No"));
        for (int i = 1; i <= items; ++i) {
            auto item = std::make_unique<TOSCEItem>(&Detail);
            item->CreateItem(i - 1);
            item->SetText(Rtf(QStringLiteral("%1. Asks about the onset, character and radiation of the pain").arg(i)));
            for (int r = 1; r <= 5; ++r) {
                auto resp = std::make_unique<TCustomOSCEResponse>();
                resp->CreateResponse(r - 1);
                resp->SetText(Rtf(QStringLiteral("%1) Response %1 of item %2").arg(r).arg(i)));
                for (int m = 0; m < 3; ++m) {
                    resp->ScoreList().Add(QString::number(m));
                    resp->TextList().Add(QStringLiteral("m%1").arg(m));
                }
                item->Responses().push_back(std::move(resp));
            }
            Made.push_back(item.get());
            Items.push_back(std::move(item));
        }
    }
};

// Lays the station out for each person on targets made by make; the pages and the seconds. Page images are
// kept in kept when it is given.
template <class TMake> std::pair<int, double> LayOut(TStation &station, TMake make, std::vector<QImage> *kept = nullptr)
{
    int pages = 0;
    QElapsedTimer t;
    t.start();
    for (TPersonType person : {ptCandidate, ptExaminer, ptRolePlayer}) {
        auto target = make();
        TOvRichEdit edit;
        TfrmOSCEStnPrint engine;
        engine.Person = person;
        engine.DefaultQuestionBorder = TBorder{bsLeft, bsRight, bsTop, bsBottom};
        engine.DefaultResponseBorderStyle = rbsAll;
        engine.SetQuestionLabel(QStringLiteral("Question"));
        engine.SetSheetDef(nullptr);
        engine.SetClientDef(nullptr);
        engine.SetRichEdit(&edit);
        engine.SetCanvas(target.get());
        engine.StationDetail = &station.Detail;
        engine.StationItems = &station.Items;
        engine.StationSpecials = &station.Specials;
        engine.StationText = &station.Text;
        engine.PrintToCanvas();
        target->End();
        pages += target->PageCount();
        if (auto *images = dynamic_cast<TImageTarget *>(target.get()); images && kept)
            for (const QImage &page : images->Pages())
                kept->push_back(page);
    }
    return {pages, t.nsecsElapsed() / 1e9};
}

// The same texts without the sheet: each rendered below the last in one column, new pages as they fill.
template <class TMake> std::pair<int, double> Bare(TStation &station, TMake make)
{
    int pages = 0;
    QElapsedTimer t;
    t.start();
    for (int person = 0; person < 3; ++person) {
        auto target = make();
        target->Begin();
        TOvRichEdit edit, source;
        edit.SetPixelsPerInch(target->LogX(), target->LogY());
        const TRect area = edit.RectToPixels(TRect{60, 50, 780, 1090});
        edit.SetPageRect(area);
        edit.SetNewPageProcedure([&] { target->NewPage(); });
        const auto print = [&](const QByteArray &rtf) {
            source.LoadFromStream(rtf);
            edit.PrintRTFText(*target, false, source, area);
        };
        print(station.Text);
        for (TOSCEItem *item : station.Made) {
            print(item->Text());
            for (auto &r : item->Responses())
                print(r->Text());
        }
        target->End();
        pages += target->PageCount();
    }
    return {pages, t.nsecsElapsed() / 1e9};
}

void Report(benchmark::State &state, const char *kind, std::pair<int, double> sheet, std::pair<int, double> bare,
            double bytesPerPage)
{
    state.counters[std::string(kind) + "_pages"] = sheet.first;
    state.counters[std::string(kind) + "_pages/s"] = sheet.first / sheet.second;
    state.counters[std::string(kind) + "_bare_pages/s"] = bare.first / bare.second;
    // The time of the sheet against the time of the same texts bare, and the same per page (the bare texts fill
    // their pages closer, so they take fewer).
    state.counters[std::string(kind) + "_sheet/bare_time"] = sheet.second / bare.second;
    state.counters[std::string(kind) + "_sheet/bare_per_page"] =
        (sheet.second / sheet.first) / (bare.second / bare.first);
    if (bytesPerPage > 0)
        state.counters[std::string(kind) + "_KiB_resident/page"] = bytesPerPage / 1024;
}

void BM_MarkSheet(benchmark::State &state)
{
    TStation station(int(state.range(0)));
    const auto images = [] { return std::make_unique<TImageTarget>(A4); };
    const auto pdf = [] {
        return std::make_unique<TPdfTarget>(gDir->filePath(QStringLiteral("sheet.pdf")), QPageSize(QPageSize::A4));
    };
    std::pair<int, double> sheetImages, bareImages, sheetPdf, barePdf;
    double perPage = 0;
    for (auto _ : state) {
        // The pages of the three sheets kept together, as the preview keeps them.
        const double before = Resident();
        std::vector<QImage> kept;
        sheetImages = LayOut(station, images, &kept);
        perPage = (Resident() - before) / std::max<double>(1, double(kept.size()));
        bareImages = Bare(station, images);
        sheetPdf = LayOut(station, pdf);
        barePdf = Bare(station, pdf);
    }
    Report(state, "images", sheetImages, bareImages, perPage);
    Report(state, "pdf", sheetPdf, barePdf, 0);
}
BENCHMARK(BM_MarkSheet)->Arg(40)->Arg(80)->Arg(160)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir(BenchFolderTemplate());
    gDir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
