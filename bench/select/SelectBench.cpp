// The selector's full search reads every question of the bank once and keeps those its conditions match; here
// three conditions over a generated bank of 20,000 questions (--bank_sizes for others), side by side with the
// question-list fill of exactly the rows the search keeps. The goal is at most 1.5 times the plain fill; run
// with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true so that load on the machine cannot
// tilt one side. The second benchmark shows the preview list of 2,000 found questions offscreen and reports the
// resident memory it adds and how much of it is still held once the window and its list are gone.
#include "bench/common/BenchDatabases.h"
#include "bench/common/BenchMeasures.h"
#include "bench/common/GeneratedBank.h"
#include "data/Defaults.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "exam/Preview.h"
#include "exam/SelectLogic.h"
#include "model/FieldSelection.h"
#include "shell/ScriptedDialogService.h"
#include "util/DateTime.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>
#include <vector>

namespace
{

std::vector<int> BankSizes = {20000};

QString BankOf(int size)
{
    return QStringLiteral("S%1").arg(size);
}

// The resident set of the process in kilobytes.
long ResidentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

TFullSearchRow Row(const char *field, int compare, const QString &start, const QString &end, int op)
{
    TFullSearchRow r;
    r.FieldShown = r.CompareShown = r.StartShown = true;
    r.Field = QLatin1String(field);
    r.Compare = compare;
    r.Start = start;
    r.EndShown = compare == 6;
    r.End = end;
    r.Operator = op;
    return r;
}

// Title contains "valve" and Number between a fifth and a half of the bank, or Mean Facility above 0.9.
TFullSearch ThreeRows(int size)
{
    return BuildFullSearch({Row("Title", 7, "VALVE", {}, 1),
                            Row("Number", 6, QString::number(size / 5), QString::number(size / 2), 2),
                            Row("Mean Facility", 4, "0.9", {}, 0)},
                           FieldSelections());
}

void BM_FullSearch(benchmark::State &state, const QString &bank, int size)
{
    const TFullSearch search = ThreeRows(size);
    int kept = 0;
    for (auto _ : state) {
        TDisplayQuestionList list;
        list.SetBankName(bank);
        list.FillByLists(search.Options, nullptr, QString(), nullptr);
        kept = DropUnmatched(list, search.Conditions);
    }
    state.counters["questions"] = kept;
}

void BM_FillMatching(benchmark::State &state, const QString &bank, int size)
{
    const TFullSearch search = ThreeRows(size);
    TDisplayQuestionCondition condition;
    {
        TDisplayQuestionList all;
        all.SetBankName(bank);
        all.Fill(search.Options);
        DropUnmatched(all, search.Conditions);
        for (int i = 0; i < all.Count(); ++i)
            condition.Numbers << all.Items(i)->Number();
    }
    int kept = 0;
    for (auto _ : state) {
        TDisplayQuestionList list;
        list.SetBankName(bank);
        kept = list.Fill(search.Options, condition);
    }
    state.counters["questions"] = kept;
}

// One pass: the 2,000 questions found, the preview shown with every row ticked, then closed and freed. Returns
// what the heap and the resident set held while it was shown, and what they still held afterwards, against
// the start.
struct TPreviewFootprint {
    long RssShown = 0, RssLeft = 0;
    double HeapShownKb = 0, HeapLeftKb = 0;
};
TPreviewFootprint PreviewPass(const QString &bank)
{
    TPreviewFootprint out;
    const long rss = ResidentKb();
    const double heap = double(HeapInUse());
    auto list = std::make_unique<TDisplayQuestionList>();
    list->SetBankName(bank);
    TDisplayQuestionCondition first;
    for (int n = 1; n <= 2000; ++n)
        first.Numbers << n;
    list->Fill({dqoItemStats, dqoLinked, dqoRelated, dqoStats}, first);
    {
        TfrmPreview preview;
        preview.Questions = list.get();
        preview.show();
        QCoreApplication::processEvents();
        preview.Logic().SelectAll();
        preview.grab();
        out.RssShown = ResidentKb() - rss;
        out.HeapShownKb = (double(HeapInUse()) - heap) / 1024.0;
        preview.done(mrCancel);
    }
    list.reset();
    QCoreApplication::processEvents();
    out.RssLeft = ResidentKb() - rss;
    out.HeapLeftKb = (double(HeapInUse()) - heap) / 1024.0;
    return out;
}

void BM_PreviewMemory(benchmark::State &state, const QString &bank)
{
    // The relation questions of the generated links are answered No at once, as a script answers them.
    TScriptedDialogService noAnswers;
    // The first pass fills the caches that live as long as the program (styles, fonts, statements).
    PreviewPass(bank);
    TPreviewFootprint last;
    for (auto _ : state)
        last = PreviewPass(bank);
    state.counters["rss_shown_kb"] = double(last.RssShown);
    state.counters["rss_left_kb"] = double(last.RssLeft);
    state.counters["heap_shown_kb"] = last.HeapShownKb;
    state.counters["heap_left_kb"] = last.HeapLeftKb;
}

void Register(const TBenchBackend &backend)
{
    for (int size : BankSizes) {
        const QString bank = BankOf(size);
        const QString suffix = QStringLiteral("/%1/%2").arg(backend.Name).arg(size);
        const QString connection = backend.ConnectionName;
        auto add = [&](const QString &name, std::function<void(benchmark::State &)> run, double minTime) {
            benchmark::RegisterBenchmark((name + suffix).toStdString().c_str(),
                                         [connection, run](benchmark::State &s) {
                                             dmTHADOData->AttachConnection(QSqlDatabase::database(connection));
                                             run(s);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(minTime);
        };
        add(
            "FullSearch3", [bank, size](benchmark::State &s) { BM_FullSearch(s, bank, size); }, 2.0);
        add(
            "FillMatching", [bank, size](benchmark::State &s) { BM_FillMatching(s, bank, size); }, 2.0);
        benchmark::RegisterBenchmark(("PreviewMemory2000" + suffix).toStdString().c_str(),
                                     [connection, bank](benchmark::State &s) {
                                         dmTHADOData->AttachConnection(QSqlDatabase::database(connection));
                                         BM_PreviewMemory(s, bank);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    }
}

} // namespace

int main(int argc, char **argv)
{
    NameSystemTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TakeBankSizes(argc, argv, BankSizes);
    QApplication app(argc, argv);
    TdmTHADOData data;
    Defaults->DateFormat = QStringLiteral("dd/mm/yyyy");
    Defaults->SubTestField = QStringLiteral("none");
    Defaults->Languages = 2;
    Defaults->QuestionLabel = QStringLiteral("Question");
    BuildFieldSelections();
    return RunOnBenchDatabases(argc, argv, QStringLiteral("bench_select"), [&](const TBenchBackend &b) {
        QSqlDatabase db = QSqlDatabase::database(b.ConnectionName);
        dmTHADOData->AttachConnection(db);
        for (int size : BankSizes)
            GenerateBank(db, BankOf(size), size);
        ExecSql(db, "ANALYZE");
        Register(b);
    });
}
