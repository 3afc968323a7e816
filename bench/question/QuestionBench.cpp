// Time per question for a full load and a full save of a single correct answer question with 5 options,
// 2 languages and 20 statistics records (each with its option statistics), on a SQLite database file.
#include "data/DbConnection.h"
#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/SchemaScripts.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "document/rtf/RichDocument.h"
#include "model/Question.h"
#include "model/SCAQuestion.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

constexpr int kOptions = 5;
constexpr int kLanguages = 2;
constexpr int kStats = 20;

QByteArray Rtf(const QString &text)
{
    TRichDocument doc;
    doc.SetText(text);
    return doc.SaveRtf();
}

class BenchDatabase
{
public:
    BenchDatabase()
    {
        static TdmTHADOData module;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_question"));
        db.setDatabaseName(fDir.filePath(QStringLiteral("bench.db")));
        OpenConfigured(db);
        module.AttachConnection(db);
        InstallFreshSchema(module.dbADOMain);
        ExecSql(module.dbADOMain,
                QStringLiteral("INSERT INTO [dbo].[banks] ([filename], [name]) VALUES ('BENCH', 'B')"));
        Defaults->Languages = kLanguages;
        Defaults->Language = 0;
    }

private:
    QTemporaryDir fDir;
};

BenchDatabase &Database()
{
    static BenchDatabase db;
    return db;
}

std::unique_ptr<TQuestion> Sample(int number)
{
    auto q = std::make_unique<TQuestion>();
    q->SetBankName(QStringLiteral("BENCH"));
    q->SetNumber(number);
    q->SetStyle(qsSingleCA);
    TQuestionBankDefaults bank;
    bank.DefaultNoItems = kOptions;
    q->CreateQuestion(&bank);
    q->Keywords().Add(QStringLiteral("anatomy"));
    for (int k = 0; k < kLanguages; ++k) {
        TBaseQuestion *t = q->Text(k);
        t->SetText(Rtf(QStringLiteral("Which of these bones lies lateral in the forearm? (%1)").arg(k)));
        for (int i = 0; i < kOptions; ++i)
            t->GetItem(i)->SetText(Rtf(QStringLiteral("Option %1").arg(i)));
        for (int s = 0; s < kStats; ++s) {
            auto stats = std::make_unique<TSCAQnStats>();
            stats->SetTestNo(s + 1);
            stats->SetTestDate(EncodeDate(2020 + s / 12, 1 + s % 12, 1));
            stats->SetNoOfCands(100 + s);
            stats->SetMean(0.5f);
            for (int i = 0; i < kOptions; ++i) {
                auto item = std::make_unique<TSCAItemStats>();
                item->SetItemNo(i);
                item->SetThisResp(10 + i);
                stats->Items().push_back(std::move(item));
            }
            t->Stats().push_back(std::move(stats));
        }
    }
    return q;
}

void StoreSample(int number)
{
    auto q = Sample(number);
    TRecordset table;
    table.SetCommandType(cmdText);
    table.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[qn] WHERE [bank] = 'BENCH' AND [number] = -99"));
    table.SetUpdateTable(QStringLiteral("qn"));
    table.Open();
    table.Append();
    q->SaveToFile(&table);
    q->SetTable(nullptr);
}

void BM_LoadQuestion(benchmark::State &state)
{
    Database();
    StoreSample(1);
    for (auto _ : state) {
        TQuestion q(QStringLiteral("BENCH"), -1, 1);
        if (!q.PartialLoadFromDatabase(QStringLiteral("BENCH"), 1, 999, -1))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(q.Texts().size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadQuestion)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveQuestion(benchmark::State &state)
{
    Database();
    StoreSample(2);
    TQuestion q(QStringLiteral("BENCH"), -1, 2);
    if (!q.PartialLoadFromDatabase(QStringLiteral("BENCH"), 2, 999, -1)) {
        state.SkipWithError("load failed");
        return;
    }
    for (auto _ : state)
        q.PartialSaveToDatabase(999);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaveQuestion)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
