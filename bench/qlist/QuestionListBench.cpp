// How long a question grid takes to fill: TDisplayQuestionList::Fill with every display option, side by side
// with the same statements run bare through QSqlQuery (every value read, no objects built), on generated banks
// of 5,000, 20,000 and 100,000 questions (or the sizes --bank_sizes names). The embedded database always runs;
// PostgreSQL runs when TOLLHAVEN_TEST_PG names a server (libpq key/value text of a role that may create
// databases). Elapsed time is counted, so the server's share shows. For medians that load on the machine
// cannot tilt, run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.
#include "bench/common/BenchDatabases.h"
#include "bench/common/BenchMeasures.h"
#include "bench/common/GeneratedBank.h"
#include "data/Defaults.h"
#include "data/ParallelReads.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/DisplayQuestion.h"
#include "model/DisplayQuestionQuery.h"
#include "model/ListColumnValues.h"
#include "util/DateTime.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The bank sizes to generate and list; --bank_sizes=5000,50000 picks others.
std::vector<int> BankSizes = {5000, 20000, 100000};

QString BankOf(int size)
{
    return QStringLiteral("B%1").arg(size);
}

// The benchmark running, "Fill/PostgreSQL/100000" say.
std::string CurrentRun;

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The whole program's processor time of each repetition, by benchmark name without its repetition's
// suffix: Fill's and BareQuery's of one backend and bank are set side by side at the end.
std::map<std::string, std::vector<double>> &ProcessCpuOf()
{
    static std::map<std::string, std::vector<double>> runs;
    return runs;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Prints, per backend and bank, the median processor time of a fill over that of its statements run bare.
void PrintCpuRatios()
{
    for (const auto &[name, fill] : ProcessCpuOf()) {
        if (name.rfind("Fill/", 0) != 0)
            continue;
        const auto bare = ProcessCpuOf().find("BareQuery/" + name.substr(5));
        if (bare == ProcessCpuOf().end() || Median(bare->second) <= 0)
            continue;
        std::cout << name << ": processor time " << Median(fill) / Median(bare->second)
                  << " x that of the statements run bare (medians of " << fill.size() << " and " << bare->second.size()
                  << " repetitions)\n";
    }
}

TDisplayQuestionOptions AllOptions()
{
    return TDisplayQuestionOptions::FromBits(~0u);
}

// The server's reading sessions of this database (every one the list's reads keep open, as the server lists them).
int ReaderSessions(QSqlDatabase &db)
{
    if (TSqlDialect::ForDatabase(db).Backend() != TSqlBackend::PostgreSQL)
        return 0;
    QSqlQuery q = ExecSql(db, "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                              "application_name LIKE '% reader'");
    return q.next() ? q.value(0).toInt() : 0;
}

// With makeAll every question of the fill is then made, as the bank overview or an examination's selection
// does: what the deferred making of questions costs when nothing is left deferred. With newReaders the reading
// connections kept from the last fill are closed before each, as they are once they have been idle a few seconds:
// what a fill costs that opens its readers again.
void BM_Fill(benchmark::State &state, const QString &bank, bool makeAll, bool newReaders = false)
{
    // The CPU column is the interface thread's time; this is the whole program's, the readers' included (a
    // server's own work is not).
    double processSeconds = 0;
    long peakGrowthKb = 0;
    int readers = 0;
    TimeFill(state, [&](int &count) {
        if (newReaders) {
            state.PauseTiming();
            CloseKeptReadingConnections(MainConnection());
            state.ResumeTiming();
        }
        ResetPeakResident();
        const long resident = ProcStatusKb("VmRSS:");
        const double start = ProcessCpuSeconds();
        auto list = std::make_shared<TDisplayQuestionList>();
        list->SetBankName(bank);
        count = list->Fill(AllOptions());
        if (makeAll)
            for (int i = 0; i < list->Count(); ++i)
                benchmark::DoNotOptimize(list->Items(i));
        processSeconds += ProcessCpuSeconds() - start;
        peakGrowthKb = std::max(peakGrowthKb, ProcStatusKb("VmHWM:") - resident);
        state.PauseTiming();
        readers = std::max(readers, ReaderSessions(MainConnection()));
        state.ResumeTiming();
        return list;
    });
    // The server's sessions the user holds right after a fill, the user's own one included: the most a fill takes.
    if (TSqlDialect::ForDatabase(MainConnection()).Backend() == TSqlBackend::PostgreSQL)
        state.counters["sessions_after_fill"] = readers + 1;
    state.counters["process_cpu_ms"] = benchmark::Counter(processSeconds * 1000, benchmark::Counter::kAvgIterations);
    if (state.iterations() > 0)
        ProcessCpuOf()[CurrentRun].push_back(processSeconds / double(state.iterations()));
    // The most the resident memory rose above where a fill started, the rows waiting to be taken included.
    state.counters["peak_growth_mb"] = double(peakGrowthKb) / 1024.0;
    const double count = state.counters["questions"];
    state.counters["us_per_question"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The text of every cell of every question once the list is filled and its questions made, as a grid or an
// export takes them: each column the settings hold (the feedback left out, whose rich-text reading would hide
// the rest), flags and two category levels included. What a column's value costs per cell: byColumn finds each
// column's getter once and asks it per cell, as the grids do; otherwise each cell is asked by its field name.
void BM_CellTexts(benchmark::State &state, const QString &bank, bool byColumn)
{
    auto list = std::make_shared<TDisplayQuestionList>();
    list->SetBankName(bank);
    list->Fill(AllOptions());
    for (int i = 0; i < list->Count(); ++i)
        benchmark::DoNotOptimize(list->Items(i));
    QStringList fields;
    for (const TShowType *column : Defaults->StandardColumns())
        if (column->FieldName() != QLatin1String("feedback"))
            fields << column->FieldName();
    fields << QStringLiteral("flag0") << QStringLiteral("flag1") << QStringLiteral("category0")
           << QStringLiteral("category1");
    std::vector<TColumnGetter> columns;
    if (byColumn)
        for (const QString &field : std::as_const(fields))
            columns.emplace_back(field);
    qint64 characters = 0;
    for (auto _ : state) {
        characters = 0;
        for (int i = 0; i < list->Count(); ++i) {
            TDisplayQuestion *q = list->Items(i);
            if (byColumn)
                for (const TColumnGetter &column : columns)
                    characters += column.Text(*q).size();
            else
                for (const QString &field : std::as_const(fields))
                    characters += q->GetColumnText(field).size();
        }
        benchmark::DoNotOptimize(characters);
    }
    state.counters["cells"] = double(list->Count()) * double(fields.size());
    state.counters["ns_per_cell"] =
        benchmark::Counter(double(list->Count()) * double(fields.size()) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BareQuery(benchmark::State &state, const QString &bank)
{
    TDisplayQuestionQueryInput input;
    input.Options = AllOptions();
    input.BankName = bank;
    input.Language = Defaults->Language;
    input.ShowOmit = Defaults->ShowOmit;
    input.ObjectivesTable = Defaults->ObjectivesTable;
    QSqlDatabase &db = MainConnection();
    const TDisplayQuestionQuery query = BuildDisplayQuestionQuery(TSqlDialect::ForDatabase(db).Backend(), input);
    // The same session setting the list runs its statement under.
    if (TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::PostgreSQL)
        ExecSql(db, "SELECT set_config('jit', 'off', false)");
    QList<QPair<QString, TSqlParams>> statements = {{query.Sql, query.Params}};
    for (const TDisplayQuestionStatement &d : query.Details)
        statements.append({d.Sql, d.Params});
    ProfileStatements(db, statements);
    int rows = 0;
    double processSeconds = 0;
    for (auto _ : state) {
        rows = 0;
        const double start = ProcessCpuSeconds();
        for (const auto &[sql, params] : statements) {
            const int read = ReadBare(db, sql, params);
            if (sql == query.Sql)
                rows = read;
        }
        processSeconds += ProcessCpuSeconds() - start;
    }
    state.counters["questions"] = rows;
    state.counters["process_cpu_ms"] = benchmark::Counter(processSeconds * 1000, benchmark::Counter::kAvgIterations);
    if (state.iterations() > 0)
        ProcessCpuOf()[CurrentRun].push_back(processSeconds / double(state.iterations()));
}

void Register(const TBenchBackend &backend)
{
    for (int size : BankSizes) {
        const QString bank = BankOf(size);
        const QString suffix = QStringLiteral("/%1/%2").arg(backend.Name).arg(size);
        const QString connection = backend.ConnectionName;
        const auto add = [&](const QString &name, void (*run)(benchmark::State &, const QString &)) {
            const std::string runName = (name + suffix).toStdString();
            benchmark::RegisterBenchmark(runName.c_str(),
                                         [connection, bank, run, runName](benchmark::State &s) {
                                             dmTHADOData->AttachConnection(QSqlDatabase::database(connection));
                                             CurrentRun = runName;
                                             run(s, bank);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(2.0);
        };
        add("Fill", [](benchmark::State &s, const QString &b) { BM_Fill(s, b, false); });
        add("FillAndMakeAll", [](benchmark::State &s, const QString &b) { BM_Fill(s, b, true); });
        add("FillWithNewReaders", [](benchmark::State &s, const QString &b) { BM_Fill(s, b, false, true); });
        add("BareQuery", BM_BareQuery);
        add("CellTexts", [](benchmark::State &s, const QString &b) { BM_CellTexts(s, b, false); });
        add("CellTextsByColumn", [](benchmark::State &s, const QString &b) { BM_CellTexts(s, b, true); });
    }
}

void Prepare(QSqlDatabase &db)
{
    for (int size : BankSizes)
        GenerateBank(db, BankOf(size), size);
    // A database in use has planner statistics; a freshly filled one gets them here rather than from a
    // background run that may or may not have come by.
    ExecSql(db, "ANALYZE");
}

} // namespace

int main(int argc, char **argv)
{
    const auto configure = [] {
        Defaults->DateFormat = QStringLiteral("dd/mm/yyyy");
        Defaults->SubTestField = QStringLiteral("none");
        Defaults->ShowOmit = true;
        Defaults->ObjectivesTable = true;
        Defaults->Languages = 2;
    };
    const int result =
        RunOnBackends(argc, argv, QStringLiteral("bench_qlist"), BankSizes, configure, Prepare, Register);
    PrintCpuRatios();
    return result;
}
