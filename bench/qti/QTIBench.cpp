// A generated bank of 2,000 questions (or the first size --bank_sizes names; every tenth stem holds a picture),
// exported as a QTI package in HTML text style and imported again into another bank; beside them the model's own
// full load and save of the same questions, so the time per question of the exchange is seen against them (the
// export reports its time as a multiple of a load alone, x_load). The
// import's peak resident memory is counted from a reset of the peak (Linux clear_refs), so it shows whether the
// import grows with the package.
#include "bench/common/BenchDatabases.h"
#include "bench/common/BenchFolder.h"
#include "bench/common/BenchMeasures.h"
#include "bench/common/GeneratedBank.h"
#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "document/RtfToHtml.h"
#include "exchange/qti/Importer.h"
#include "exchange/qti/PackageWriter.h"
#include "model/Question.h"
#include "model/QuestionStore.h"
#include "util/DateTime.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace
{
std::vector<int> BankSizes = {2000};

QString BankOf(int size)
{
    return QStringLiteral("Q%1").arg(size);
}

void AddBank(const QString &name)
{
    ExecSql(dmTHADOData->dbADOMain, QStringLiteral("INSERT INTO [dbo].[banks] ([filename], [name]) VALUES (:f, :n)"),
            {{QStringLiteral(":f"), name}, {QStringLiteral(":n"), name}});
}

QList<int> Numbers(const QString &bank)
{
    QList<int> numbers;
    QSqlQuery q = ExecSql(dmTHADOData->dbADOMain,
                          QStringLiteral("SELECT [number] FROM [dbo].[qn] WHERE [bank] = :b AND [version] = -1 "
                                         "ORDER BY [number]"),
                          {{QStringLiteral(":b"), bank}});
    while (q.next())
        numbers.append(q.value(0).toInt());
    return numbers;
}

std::vector<std::unique_ptr<TQuestion>> LoadAll(const QString &bank, const QList<int> &numbers)
{
    std::vector<std::unique_ptr<TQuestion>> all;
    for (int n : numbers) {
        auto q = std::make_unique<TQuestion>();
        if (q->PartialLoadFromDatabase(bank, n, llAll, -1))
            all.push_back(std::move(q));
    }
    return all;
}

// The questions as the export is handed them, not yet read: the writer reads them in sets.
std::vector<std::unique_ptr<TQuestion>> Unread(const QString &bank, const QList<int> &numbers)
{
    std::vector<std::unique_ptr<TQuestion>> all;
    for (int n : numbers)
        all.push_back(std::make_unique<TQuestion>(bank, -1, n));
    return all;
}

// The same questions read in sets, a statement per table for all of them, as the export reads them.
std::vector<std::unique_ptr<TQuestion>> LoadInSets(const QString &bank, const QList<int> &numbers)
{
    std::vector<std::unique_ptr<TQuestion>> all = Unread(bank, numbers);
    std::vector<TQuestion *> each;
    for (auto &q : all)
        each.push_back(q.get());
    TQuestionStore::LoadEach(each, llAll);
    return all;
}

QTemporaryDir &Folder()
{
    static QTemporaryDir dir(BenchFolderTemplate());
    return dir;
}

void BM_LoadBank(benchmark::State &state, const QString &bank)
{
    const QList<int> numbers = Numbers(bank);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadAll(bank, numbers).size());
    state.counters["per_question"] = benchmark::Counter(
        double(numbers.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SaveBank(benchmark::State &state, const QString &bank)
{
    const QList<int> numbers = Numbers(bank);
    auto all = LoadAll(bank, numbers);
    for (auto _ : state)
        for (auto &q : all)
            q->PartialSaveToDatabase(llAll);
    state.counters["per_question"] = benchmark::Counter(
        double(all.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The export loads the questions and writes them: each round times a load alone and then the export, one after
// the other, so that both meet the same machine, and the median of the rounds' ratios (x_load, goal 1.5 at most)
// shows what the writing costs beside the load. The export is handed the questions unread and reads them in sets,
// as the load alone does; statements counts the export's statements.
void BM_ExportBank(benchmark::State &state, const QString &bank)
{
    const QList<int> numbers = Numbers(bank);
    // One load before, which warms the caches as the export's own load finds them.
    benchmark::DoNotOptimize(LoadAll(bank, numbers).size());
    std::vector<double> ratios, loads, exports;
    TQTIExportOptions o;
    o.ZipFileName = Folder().filePath(bank + QStringLiteral(".zip"));
    o.TextStyle = tsHTML;
    o.ImageStyle = 1;
    o.ShowFeedback = true;
    o.PackageName = bank;
    for (auto _ : state) {
        state.PauseTiming();
        const auto loadStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(LoadInSets(bank, numbers).size());
        const std::chrono::duration<double> load = std::chrono::steady_clock::now() - loadStart;
        state.ResumeTiming();
        const long long statementsBefore = ExecutedStatementCount();
        // Where the export's statements go, the most run first, when asked.
        std::map<QString, long long> profile;
        const bool profiling = qEnvironmentVariableIsSet("TOLLHAVEN_BENCH_PROFILE");
        if (profiling)
            SetStatementProfile(&profile);
        const auto start = std::chrono::steady_clock::now();
        auto all = Unread(bank, numbers);
        std::vector<TQTIExportEntry> entries;
        for (auto &q : all)
            entries.push_back({q.get(), bank});
        // The writer's own look-ups of categories and authors, as the program exports.
        TQTIPackageWriter writer(o);
        const TQTIExportResult r = writer.SaveToXML(entries);
        if (!r.Ok) {
            state.SkipWithError(r.Error.toStdString().c_str());
            return;
        }
        const std::chrono::duration<double> exported = std::chrono::steady_clock::now() - start;
        state.counters["statements"] = double(ExecutedStatementCount() - statementsBefore);
        if (profiling) {
            SetStatementProfile(nullptr);
            std::vector<std::pair<long long, QString>> most;
            for (const auto &[sql, count] : profile)
                most.push_back({count, sql});
            std::sort(most.rbegin(), most.rend());
            for (std::size_t i = 0; i < most.size() && i < 12; ++i)
                std::cerr << most[i].first << " x " << most[i].second.left(200).toStdString() << "\n";
        }
        loads.push_back(load.count());
        exports.push_back(exported.count());
        ratios.push_back(exported.count() / load.count());
        if (qEnvironmentVariableIsSet("TOLLHAVEN_BENCH_PROFILE"))
            std::cerr << "load " << load.count() << " s, export " << exported.count() << " s\n";
        state.counters["entries"] = double(r.Entries.size());
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["x_load"] = median(ratios);
    state.counters["x_load_max"] = ratios.empty() ? 0.0 : *std::max_element(ratios.begin(), ratios.end());
    state.counters["load_s"] = median(loads);
    state.counters["export_s"] = median(exports);
    state.counters["per_question"] = benchmark::Counter(
        double(numbers.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["zip_kb"] = double(QFile(o.ZipFileName).size()) / 1024.0;
}

void BM_ImportBank(benchmark::State &state, const QString &bank)
{
    static int round = 0;
    int imported = 0;
    long peakGrowth = 0;
    for (auto _ : state) {
        const QString target = QStringLiteral("I%1_%2").arg(bank).arg(++round);
        AddBank(target);
        TQTIImportOptions o;
        o.Bank = target;
        TQTIImporter importer(o);
        ResetPeakResident();
        const long before = ProcStatusKb("VmRSS:");
        importer.ImportQTI(Folder().filePath(bank + QStringLiteral(".zip")));
        peakGrowth = ProcStatusKb("VmHWM:") - before;
        imported = int(importer.Imported().size());
    }
    state.counters["questions"] = imported;
    state.counters["peak_growth_kb"] = double(peakGrowth);
    state.counters["per_question"] = benchmark::Counter(
        double(imported), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Register(const TBenchBackend &backend, int size)
{
    const QString bank = BankOf(size);
    const QString connection = backend.ConnectionName;
    struct TRun {
        const char *Name;
        std::function<void(benchmark::State &)> Body;
    };
    const TRun runs[] = {
        {"LoadBank", [=](benchmark::State &s) { BM_LoadBank(s, bank); }},
        {"SaveBank", [=](benchmark::State &s) { BM_SaveBank(s, bank); }},
        {"ExportQTI", [=](benchmark::State &s) { BM_ExportBank(s, bank); }},
        {"ImportQTI", [=](benchmark::State &s) { BM_ImportBank(s, bank); }},
    };
    for (const TRun &run : runs) {
        const std::string name = QStringLiteral("%1/%2/%3").arg(run.Name, backend.Name).arg(size).toStdString();
        auto *b = benchmark::RegisterBenchmark(name.c_str(), [connection, body = run.Body](benchmark::State &s) {
            dmTHADOData->AttachConnection(QSqlDatabase::database(connection));
            body(s);
        });
        b->UseRealTime()->Unit(benchmark::kSecond)->Iterations(QLatin1String(run.Name) == "ExportQTI" ? 9 : 1);
    }
}

void Prepare(const TBenchBackend &backend, int size)
{
    QSqlDatabase db = QSqlDatabase::database(backend.ConnectionName);
    GenerateBank(db, BankOf(size), size);
    dmTHADOData->AttachConnection(db);
    ExecSql(db, "ANALYZE");
}

} // namespace

int main(int argc, char **argv)
{
    NameSystemTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TakeBankSizes(argc, argv, BankSizes);
    QApplication app(argc, argv);
    TdmTHADOData data;
    InstallRtfToHtml();
    Defaults->Languages = 2;
    Defaults->Language = 0;
    Defaults->QuestionLabel = QStringLiteral("Question");
    const int size = BankSizes.empty() ? 2000 : BankSizes.front();
    return RunOnBenchDatabases(argc, argv, QStringLiteral("bench_qti"), [size](const TBenchBackend &b) {
        Prepare(b, size);
        Register(b, size);
    });
}
