// How long the bank overview takes to lay out a large list: BuildGrid of the overview window (trees, placing,
// the sheet and the grid's spans) in the objectives, categories and sub-tests layouts, side by side with Fill of
// the question list it shows, on a generated bank of 20,000 questions with a category tree, objective links,
// sub-tests and one use each. The ratio BuildGrid / Fill is reported per layout; the goal is at most 1.5.
#include "bankui/BankOverview.h"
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
#include <memory>

namespace
{

constexpr int BankSize = 20000;
const QString BankName = QStringLiteral("OVERVIEW");
const TDisplayQuestionOptions ListOptions{dqoCategories, dqoStats, dqoObjectives, dqoKeywords, dqoRelated};

QSqlQuery Prepared(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q = PrepareSql(db, sql);
    return q;
}

void Run(QSqlQuery &q, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
}

// Ten areas of ten topics, five domains of four courses, twenty sub-tests; each question in two topics, linked to
// one course and used once.
void GenerateBank(QSqlDatabase &db)
{
    if (!db.transaction())
        throw EDatabaseError(db.lastError().text());
    ExecSql(db, "INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES (:b, 'Overview bank', 2)",
            {{":b", BankName}});
    QSqlQuery cat = Prepared(db, "INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], "
                                 "[description], [status]) VALUES (?, ?, ?, ?, ?, ?, 1)");
    Run(cat, {BankName, 1, 0, 1, -1, "Overview bank"});
    for (int area = 0; area < 10; ++area) {
        const int areaNo = 2 + area * 11;
        Run(cat, {BankName, areaNo, 1, areaNo, 1, QStringLiteral("Area %1").arg(area)});
        for (int topic = 1; topic <= 10; ++topic)
            Run(cat, {BankName, areaNo + topic, 2, areaNo + topic, areaNo,
                      QStringLiteral("Topic %1.%2").arg(area).arg(topic)});
    }
    QSqlQuery objective = Prepared(db, "INSERT INTO [dbo].[objective] ([bank], [number], [description], "
                                       "[objlevel], [parent], [percent], [deleted]) VALUES (?, ?, ?, ?, ?, 0, 'F')");
    for (int domain = 1; domain <= 5; ++domain) {
        Run(objective, {BankName, domain, QStringLiteral("Domain %1").arg(domain), 0, 0});
        for (int course = 1; course <= 4; ++course)
            Run(objective,
                {BankName, domain * 10 + course, QStringLiteral("Course %1.%2").arg(domain).arg(course), 1, domain});
    }
    QSqlQuery qn = Prepared(db, "INSERT INTO [dbo].[qn] ([bank], [number], [version], [style], [status], [title], "
                                "[flags], [userst], [course]) VALUES (?, ?, -1, 1, 2, ?, 0, 0, ?)");
    QSqlQuery qncat = Prepared(db, "INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], "
                                   "[itemnumber]) VALUES (?, ?, -1, ?, -1)");
    QSqlQuery link = Prepared(db, "INSERT INTO [dbo].[qnobjective] ([bank], [qnnumber], [qnversion], [itemnumber], "
                                  "[courseref], [objlevel], [objnumber]) VALUES (?, ?, -1, -1, 1, ?, ?)");
    QSqlQuery stats = Prepared(db, "INSERT INTO [dbo].[scast] ([bank], [qnnumber], [version], [testno], [cands], "
                                   "[mean], [facility], [pointbiser]) VALUES (?, ?, -1, 1, 40, ?, ?, ?)");
    for (int n = 1; n <= BankSize; ++n) {
        Run(qn, {BankName, n, QStringLiteral("Question %1").arg(n), QStringLiteral("Sub-test %1").arg(n % 20)});
        Run(qncat, {BankName, n, 3 + (n % 10) * 11 + n % 10});
        Run(qncat, {BankName, n, 3 + ((n / 10) % 10) * 11 + (n / 7) % 10});
        const int domain = 1 + n % 5;
        Run(link, {BankName, n, 0, domain});
        Run(link, {BankName, n, 1, domain * 10 + 1 + n % 4});
        const double facility = 0.1 + 0.1 * (n % 9);
        Run(stats, {BankName, n, facility, facility, 0.1 * (n % 4)});
    }
    if (!db.commit())
        throw EDatabaseError(db.lastError().text());
}

void SetLayout(TOverviewMode mode)
{
    Defaults->OverviewObjectives = mode == TOverviewMode::Objectives;
    Defaults->OverviewCategories = mode == TOverviewMode::Categories;
}

void BM_Fill(benchmark::State &state)
{
    int count = 0;
    for (auto _ : state) {
        TDisplayQuestionList list;
        list.SetBankName(BankName);
        count = list.Fill(ListOptions);
    }
    state.counters["questions"] = count;
}

// The bank the overview reloads in place; loaded once before the settings of the run are made.
TBank *gBank = nullptr;

void BM_Overview(benchmark::State &state, TOverviewMode mode)
{
    SetLayout(mode);
    TDisplayQuestionList list;
    list.SetBankName(BankName);
    list.Fill(ListOptions);
    double fill = 0, overview = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto a = std::chrono::steady_clock::now();
        TDisplayQuestionList again;
        again.SetBankName(BankName);
        again.Fill(ListOptions);
        fill += std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
        TfrmBankOverview form;
        form.SetBank(gBank);
        form.SetQuestionList(&list);
        state.ResumeTiming();
        const auto b = std::chrono::steady_clock::now();
        form.BuildGrid();
        overview += std::chrono::duration<double>(std::chrono::steady_clock::now() - b).count();
        state.counters["columns"] = double(form.Logic().Columns().size());
        state.counters["rows"] = form.Sheet().RowCount();
    }
    state.counters["ratio_to_fill"] = fill > 0 ? overview / fill : 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TdmTHADOData data;
    QTemporaryDir dir;
    try {
        QSqlDatabase lite = QSqlDatabase::addDatabase("QSQLITE", "bench_overview");
        lite.setDatabaseName(dir.filePath("bench.db"));
        OpenConfigured(lite);
        dmTHADOData->AttachConnection(lite);
        InstallFreshSchema(dmTHADOData->dbADOMain);
        GenerateBank(dmTHADOData->dbADOMain);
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
    TBank bank;
    if (!bank.LoadFromDatabase(dmTHADOData->dbADOMain, BankName)) {
        std::cerr << "cannot load the generated bank\n";
        return 1;
    }
    gBank = &bank;
    Defaults->ObjectivesTable = true;
    Defaults->SubTestField = QStringLiteral("course");
    Defaults->ShowOmit = true;

    benchmark::RegisterBenchmark("Fill/20000", BM_Fill)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    const std::pair<const char *, TOverviewMode> layouts[] = {{"Objectives", TOverviewMode::Objectives},
                                                              {"Categories", TOverviewMode::Categories},
                                                              {"SubTests", TOverviewMode::SubTests}};
    for (const auto &[name, mode] : layouts)
        benchmark::RegisterBenchmark((QStringLiteral("Overview/%1/20000").arg(name)).toStdString().c_str(),
                                     [mode](benchmark::State &s) { BM_Overview(s, mode); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dmTHADOData->AttachConnection(QSqlDatabase());
    return 0;
}
