// How long the bank overview takes to lay out a large list: BuildGrid of the overview window (trees, placing,
// the sheet and the grid's spans) in the objectives, categories and sub-tests layouts, side by side with Fill of
// the question list it shows, on generated banks of 20,000 and 100,000 questions (or the sizes --bank_sizes names)
// with a category tree, objective links, sub-tests and one use each. The ratio BuildGrid / Fill is reported per layout;
// the goal is at most 1.5.
#include "bankui/BankOverview.h"
#include "bench/common/BenchDatabases.h"
#include "bench/common/BenchFolder.h"
#include "bench/common/BulkInsert.h"
#include "data/DbConnection.h"
#include "data/Defaults.h"
#include "data/SchemaScripts.h"
#include "data/SqlUtils.h"
#include "data/dmObjective.h"
#include "data/dmTHADOData.h"
#include "data/dmTHData.h"
#include "model/Bank.h"
#include "model/DisplayQuestion.h"

#include <QApplication>
#include <QSqlError>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace
{

// The bank sizes to generate and lay out; --bank_sizes=20000,100000 picks others.
std::vector<int> BankSizes = {20000, 100000};

// The name serves as the key throughout: rows are generated under it, the bank is loaded by it and
// gBanks is indexed by it. A size of 20000 gives OVERVIEW20000.
QString BankOf(int size)
{
    return QStringLiteral("OVERVIEW%1").arg(size);
}
// Shared by the plain fill and both fills of the overview run, so the two sides of the ratio work
// on the same list content.
const TDisplayQuestionOptions ListOptions{dqoCategories, dqoStats, dqoObjectives, dqoKeywords, dqoRelated};

// Ten areas of ten topics, five domains of four courses, twenty sub-tests; each question in two topics, linked to
// one course and used once.
void GenerateBank(QSqlDatabase &db, const QString &bankName, int size)
{
    // One transaction spans all rows of a bank. A failure throws out of the function, and main
    // reports it and ends the program.
    if (!db.transaction())
        throw EDatabaseError(db.lastError().text());
    ExecSql(db, "INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES (:b, 'Overview bank', 2)",
            {{":b", bankName}});
    TBulkInsert cat(db, "INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], "
                        "[description], [status]) VALUES (?, ?, ?, ?, ?, ?, 1)");
    cat.Run({bankName, 1, 0, 1, -1, "Overview bank"});
    for (int area = 0; area < 10; ++area) {
        // Each area takes a block of eleven numbers, its own and then its ten topics: area 0 is 2
        // with topics 3 to 12, area 9 is 101 with topics 102 to 111. Number 1 is the root, the
        // parent of every area.
        const int areaNo = 2 + area * 11;
        cat.Run({bankName, areaNo, 1, areaNo, 1, QStringLiteral("Area %1").arg(area)});
        for (int topic = 1; topic <= 10; ++topic)
            cat.Run({bankName, areaNo + topic, 2, areaNo + topic, areaNo,
                     QStringLiteral("Topic %1.%2").arg(area).arg(topic)});
    }
    TBulkInsert objective(db, "INSERT INTO [dbo].[objective] ([bank], [number], [description], "
                              "[objlevel], [parent], [percent], [deleted]) VALUES (?, ?, ?, ?, ?, 0, 'F')");
    for (int domain = 1; domain <= 5; ++domain) {
        // Domains are 1 to 5 at level 0 and courses domain * 10 + course at level 1, so 11 to 54.
        // The two ranges cannot collide.
        objective.Run({bankName, domain, QStringLiteral("Domain %1").arg(domain), 0, 0});
        for (int course = 1; course <= 4; ++course)
            objective.Run(
                {bankName, domain * 10 + course, QStringLiteral("Course %1.%2").arg(domain).arg(course), 1, domain});
    }
    TBulkInsert qn(db, "INSERT INTO [dbo].[qn] ([bank], [number], [version], [style], [status], [title], "
                       "[flags], [userst], [course]) VALUES (?, ?, -1, 1, 2, ?, 0, 0, ?)");
    TBulkInsert qncat(db, "INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], "
                          "[itemnumber]) VALUES (?, ?, -1, ?, -1)");
    TBulkInsert link(db, "INSERT INTO [dbo].[qnobjective] ([bank], [qnnumber], [qnversion], [itemnumber], "
                         "[courseref], [objlevel], [objnumber]) VALUES (?, ?, -1, -1, 1, ?, ?)");
    TBulkInsert stats(db, "INSERT INTO [dbo].[scast] ([bank], [qnnumber], [version], [testno], [cands], "
                          "[mean], [facility], [pointbiser]) VALUES (?, ?, -1, 1, 40, ?, ?, ?)");
    for (int n = 1; n <= size; ++n) {
        // The sub-test goes into the course column, which main later names as the sub-test field;
        // n % 20 gives the texts Sub-test 0 to Sub-test 19.
        qn.Run({bankName, n, QStringLiteral("Question %1").arg(n), QStringLiteral("Sub-test %1").arg(n % 20)});
        // 3 is the first topic of area 0, 11 the step between areas, and the last term the topic
        // within the area. Question 123 gives 3 + 33 + 3 = 39, the fourth topic of area 3.
        qncat.Run({bankName, n, 3 + (n % 10) * 11 + n % 10});
        // The second topic follows other digits, which spreads it over more of the tree: question
        // 123 gives 3 + 2 * 11 + 7 = 32, the eighth topic of area 2.
        qncat.Run({bankName, n, 3 + ((n / 10) % 10) * 11 + (n / 7) % 10});
        const int domain = 1 + n % 5;
        link.Run({bankName, n, 0, domain});
        // The course must lie under the domain linked just above. Question 7 gets domain 3 and
        // course 3 * 10 + 1 + 3 = 34. As 5 and 4 share no factor, all twenty courses are used.
        link.Run({bankName, n, 1, domain * 10 + 1 + n % 4});
        const double facility = 0.1 + 0.1 * (n % 9);
        stats.Run({bankName, n, facility, facility, 0.1 * (n % 4)});
    }
    // Rows still held by the inserts have to go out before the commit, or they would miss this
    // transaction.
    for (TBulkInsert *table : {&cat, &objective, &qn, &qncat, &link, &stats})
        table->Flush();
    if (!db.commit())
        throw EDatabaseError(db.lastError().text());
}

// The sub-tests layout has no flag of its own here: it is chosen by both flags being false.
void SetLayout(TOverviewMode mode)
{
    Defaults->OverviewObjectives = mode == TOverviewMode::Objectives;
    Defaults->OverviewCategories = mode == TOverviewMode::Categories;
}

void BM_Fill(benchmark::State &state, const QString &bankName)
{
    int count = 0;
    for (auto _ : state) {
        // The list is made inside the loop, so every iteration fills an empty one, and its
        // destruction counts in the time too.
        TDisplayQuestionList list;
        list.SetBankName(bankName);
        count = list.Fill(ListOptions);
    }
    state.counters["questions"] = count;
}

// The banks the overview reloads in place, by name; loaded once before the settings of the run are made.
std::map<QString, std::unique_ptr<TBank>> gBanks;

void BM_Overview(benchmark::State &state, const QString &bankName, TOverviewMode mode)
{
    // The layout is a global setting, so each run sets it again before anything is built; the run
    // before may have left another.
    SetLayout(mode);
    TDisplayQuestionList list;
    list.SetBankName(bankName);
    list.Fill(ListOptions);
    double fill = 0, overview = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto a = std::chrono::steady_clock::now();
        // This list is filled only to be timed, next to the BuildGrid it is compared with. The
        // window shows the list filled before the loop, which outlives every form.
        TDisplayQuestionList again;
        again.SetBankName(bankName);
        again.Fill(ListOptions);
        fill += std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
        TfrmBankOverview form;
        form.SetBank(gBanks.at(bankName).get());
        form.SetQuestionList(&list);
        state.ResumeTiming();
        // The ratio uses this clock around BuildGrid alone. The benchmark's own time also takes in
        // the destruction of the form and the spare list at the end of the iteration.
        const auto b = std::chrono::steady_clock::now();
        form.BuildGrid();
        overview += std::chrono::duration<double>(std::chrono::steady_clock::now() - b).count();
        state.counters["columns"] = double(form.Logic().Columns().size());
        state.counters["rows"] = form.Sheet().RowCount();
    }
    // A ratio of sums over all iterations: 0.75 s of BuildGrid against 0.6 s of Fill gives 1.25.
    state.counters["ratio_to_fill"] = fill > 0 ? overview / fill : 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so this has to come first; it
    // lets the windows be built without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TakeBankSizes(argc, argv, BankSizes);
    QApplication app(argc, argv);
    TdmTHADOData data;
    QTemporaryDir dir(BenchFolderTemplate());
    try {
        QSqlDatabase lite = QSqlDatabase::addDatabase("QSQLITE", "bench_overview");
        lite.setDatabaseName(dir.filePath("bench.db"));
        OpenConfigured(lite);
        dmTHADOData->AttachConnection(lite);
        InstallFreshSchema(dmTHADOData->dbADOMain);
        for (int size : BankSizes)
            GenerateBank(dmTHADOData->dbADOMain, BankOf(size), size);
        // Run once after all banks are in, so that SQLite's planner statistics describe the filled
        // tables.
        ExecSql(dmTHADOData->dbADOMain, "ANALYZE");
    } catch (const std::exception &e) {
        std::cerr << "cannot prepare the benchmark database: " << e.what() << '\n';
        return 1;
    }
    TdmTHData tables;
    tables.SetDatasets(dtADO);
    TdmObjective objectives;
    objectives.SetDatabase(dmTHADOData->dbADOMain.connectionName(), dtADO);
    // Opening the bank reads its settings; the run's own go on top.
    for (int size : BankSizes) {
        auto bank = std::make_unique<TBank>();
        if (!bank->LoadFromDatabase(dmTHADOData->dbADOMain, BankOf(size))) {
            std::cerr << "cannot load the generated bank\n";
            return 1;
        }
        gBanks[BankOf(size)] = std::move(bank);
    }
    Defaults->ObjectivesTable = true;
    Defaults->SubTestField = QStringLiteral("course");
    Defaults->ShowOmit = true;

    // The names become part of the benchmark names, as in Overview/Categories/20000, which a
    // benchmark filter can match.
    const std::pair<const char *, TOverviewMode> layouts[] = {{"Objectives", TOverviewMode::Objectives},
                                                              {"Categories", TOverviewMode::Categories},
                                                              {"SubTests", TOverviewMode::SubTests}};
    for (int size : BankSizes) {
        const QString bank = BankOf(size);
        // Registration only stores the function; it runs later, after this loop has ended, so the
        // bank name and the mode are captured by value.
        benchmark::RegisterBenchmark(QStringLiteral("Fill/%1").arg(size).toStdString().c_str(),
                                     [bank](benchmark::State &s) { BM_Fill(s, bank); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
        for (const auto &[name, mode] : layouts)
            benchmark::RegisterBenchmark(QStringLiteral("Overview/%1/%2").arg(name).arg(size).toStdString().c_str(),
                                         [bank, mode = mode](benchmark::State &s) { BM_Overview(s, bank, mode); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(2.0);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Replaces the attached connection with an empty one while the application, the data modules
    // and the temporary folder still exist.
    dmTHADOData->AttachConnection(QSqlDatabase());
    return 0;
}
