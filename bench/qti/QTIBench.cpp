// A generated bank of 2,000 questions (or the first size --bank_sizes names; every tenth stem holds a picture),
// exported as a QTI package in HTML text style and imported again into another bank; beside them the model's own
// full load and save of the same questions, so the time per question of the exchange is seen against them (the
// export reports its time as a multiple of a load alone, x_load). The
// import's peak resident memory is counted from a reset of the peak (Linux clear_refs), so it shows whether the
// import grows with the package. The export is also timed from both backends in turn (ExportQTIBackends), for the
// server's time against the embedded database's.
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
#include <cstdio>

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

TQTIExportOptions ExportOptions(const QString &bank)
{
    TQTIExportOptions o;
    o.ZipFileName = Folder().filePath(bank + QStringLiteral(".zip"));
    o.TextStyle = tsHTML;
    o.ImageStyle = 1;
    o.ShowFeedback = true;
    o.PackageName = bank;
    return o;
}

// One export of the bank's questions handed over unread, as the program exports them (the writer reads them in sets
// and looks up categories and authors itself): its seconds and the statements it ran, the most run printed when
// TOLLHAVEN_BENCH_PROFILE is set. Empty error for success.
struct TExportRun {
    double Seconds = 0;
    long long Statements = 0;
    int Entries = 0;
    QString Error;
};

TExportRun ExportOnce(const QString &bank, const QList<int> &numbers)
{
    TExportRun run;
    const long long statementsBefore = ExecutedStatementCount();
    std::map<QString, long long> profile;
    const bool profiling = qEnvironmentVariableIsSet("TOLLHAVEN_BENCH_PROFILE");
    if (profiling)
        SetStatementProfile(&profile);
    const auto start = std::chrono::steady_clock::now();
    auto all = Unread(bank, numbers);
    std::vector<TQTIExportEntry> entries;
    for (auto &q : all)
        entries.push_back({q.get(), bank});
    TQTIPackageWriter writer(ExportOptions(bank));
    const TQTIExportResult r = writer.SaveToXML(entries);
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.Statements = ExecutedStatementCount() - statementsBefore;
    run.Entries = int(r.Entries.size());
    if (!r.Ok)
        run.Error = r.Error.isEmpty() ? QStringLiteral("the export failed") : r.Error;
    if (profiling) {
        SetStatementProfile(nullptr);
        std::vector<std::pair<long long, QString>> most;
        for (const auto &[sql, count] : profile)
            most.push_back({count, sql});
        std::sort(most.rbegin(), most.rend());
        for (std::size_t i = 0; i < most.size() && i < 12; ++i)
            std::cerr << most[i].first << " x " << most[i].second.left(200).toStdString() << "\n";
    }
    return run;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The machine's load over the last minute, as /proc/loadavg gives it; -1 when it cannot be read.
double LoadAverage()
{
    double load = -1;
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1;
        std::fclose(f);
    }
    return load;
}

// The export loads the questions and writes them: each round times a load alone and then the export, one after
// the other, so that both meet the same machine, and the median of the rounds' ratios (x_load, goal 1.5 at most)
// shows what the writing costs beside the load. The export is handed the questions unread and reads them in sets,
// as the load alone does; statements counts the export's statements, statements_per_question them shared out.
void BM_ExportBank(benchmark::State &state, const QString &bank)
{
    const QList<int> numbers = Numbers(bank);
    // One load before, which warms the caches as the export's own load finds them.
    benchmark::DoNotOptimize(LoadAll(bank, numbers).size());
    std::vector<double> ratios, loads, exports;
    for (auto _ : state) {
        state.PauseTiming();
        const auto loadStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(LoadInSets(bank, numbers).size());
        const std::chrono::duration<double> load = std::chrono::steady_clock::now() - loadStart;
        state.ResumeTiming();
        const TExportRun run = ExportOnce(bank, numbers);
        if (!run.Error.isEmpty()) {
            state.SkipWithError(run.Error.toStdString().c_str());
            return;
        }
        state.counters["statements"] = double(run.Statements);
        state.counters["statements_per_question"] = double(run.Statements) / double(std::max(1, int(numbers.size())));
        loads.push_back(load.count());
        exports.push_back(run.Seconds);
        ratios.push_back(run.Seconds / load.count());
        if (qEnvironmentVariableIsSet("TOLLHAVEN_BENCH_PROFILE"))
            std::cerr << "load " << load.count() << " s, export " << run.Seconds << " s\n";
        state.counters["entries"] = double(run.Entries);
    }
    state.counters["x_load"] = Median(ratios);
    state.counters["x_load_max"] = ratios.empty() ? 0.0 : *std::max_element(ratios.begin(), ratios.end());
    state.counters["load_s"] = Median(loads);
    state.counters["export_s"] = Median(exports);
    state.counters["machine_load"] = LoadAverage();
    state.counters["per_question"] = benchmark::Counter(
        double(numbers.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["zip_kb"] = double(QFile(ExportOptions(bank).ZipFileName).size()) / 1024.0;
}

// The same export from each backend in turn, round after round, so that both meet the same machine: the median of
// the rounds' ratios of the server's time to the embedded database's (pg_x_sqlite, goal 1.5 at most), each
// backend's median seconds and its statements a question.
void BM_ExportBothBackends(benchmark::State &state, const QString &bank, const QString &sqlite, const QString &pg)
{
    const QString connections[2] = {sqlite, pg};
    QList<int> numbers[2];
    for (int b = 0; b < 2; ++b) {
        dmTHADOData->AttachConnection(QSqlDatabase::database(connections[b]));
        numbers[b] = Numbers(bank);
        // A first export of each, which warms the caches as the timed ones find them.
        ExportOnce(bank, numbers[b]);
    }
    std::vector<double> seconds[2], ratios;
    long long statements[2] = {0, 0};
    const double loadBefore = LoadAverage();
    for (auto _ : state) {
        double round[2] = {0, 0};
        for (int b = 0; b < 2; ++b) {
            dmTHADOData->AttachConnection(QSqlDatabase::database(connections[b]));
            const TExportRun run = ExportOnce(bank, numbers[b]);
            if (!run.Error.isEmpty()) {
                state.SkipWithError(run.Error.toStdString().c_str());
                return;
            }
            round[b] = run.Seconds;
            seconds[b].push_back(run.Seconds);
            statements[b] = run.Statements;
        }
        ratios.push_back(round[1] / round[0]);
    }
    const double questions = double(std::max(1, int(numbers[0].size())));
    state.counters["pg_x_sqlite"] = Median(ratios);
    state.counters["pg_x_sqlite_max"] = ratios.empty() ? 0.0 : *std::max_element(ratios.begin(), ratios.end());
    state.counters["sqlite_s"] = Median(seconds[0]);
    state.counters["pg_s"] = Median(seconds[1]);
    state.counters["sqlite_statements_per_question"] = double(statements[0]) / questions;
    state.counters["pg_statements_per_question"] = double(statements[1]) / questions;
    state.counters["machine_load"] = (loadBefore + LoadAverage()) / 2;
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

// Once both backends are there, the export from each in turn.
void RegisterBothBackends(const TBenchBackend &backend, int size)
{
    static QString sqlite;
    if (backend.Name == QLatin1String("SQLite"))
        sqlite = backend.ConnectionName;
    if (backend.Name != QLatin1String("PostgreSQL") || sqlite.isEmpty())
        return;
    const QString bank = BankOf(size), pg = backend.ConnectionName;
    const std::string name = QStringLiteral("ExportQTIBackends/%1").arg(size).toStdString();
    benchmark::RegisterBenchmark(name.c_str(),
                                 [bank, pg](benchmark::State &s) { BM_ExportBothBackends(s, bank, sqlite, pg); })
        ->UseRealTime()
        ->Unit(benchmark::kSecond)
        ->Iterations(9);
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
        RegisterBothBackends(b, size);
    });
}
