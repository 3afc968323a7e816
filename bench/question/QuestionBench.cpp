// Time per question for a full load and a full save (with its statistics as read, and with one of them changed) of
// a single correct answer question with 5 options, 2 languages and 20 statistics records (each with its option
// statistics), kept in a generated bank of 5,000 questions (or the first size --bank_sizes names); and the time to
// copy that whole bank into another one and to convert it (its multiple true/false questions become single
// true/false ones), each question through the model's own load and save. The embedded database always runs;
// PostgreSQL runs when TOLLHAVEN_TEST_PG names a server. Elapsed time is counted, so the server's share shows;
// "prepared" is the statements compiled per save.
#include "bench/common/BenchDatabases.h"
#include "bench/common/GeneratedBank.h"
#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/Bank.h"
#include "model/Question.h"
#include "model/SCAQuestion.h"
#include "richtext/RichDocument.h"
#include "util/DateTime.h"

#include <QApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace
{

constexpr int kOptions = 5;
constexpr int kLanguages = 2;
constexpr int kStats = 20;
std::vector<int> BankSizes = {5000};

QString BankOf(int size)
{
    return QStringLiteral("B%1").arg(size);
}

// Numbers of the benchmark's own questions, above the generated ones.
int LoadNumber(int size)
{
    return size + 1;
}
int SaveNumber(int size)
{
    return size + 2;
}

QByteArray Rtf(const QString &text)
{
    TRichDocument doc;
    doc.SetText(text);
    return doc.SaveRtf();
}

std::unique_ptr<TQuestion> Sample(const QString &bank, int number)
{
    auto q = std::make_unique<TQuestion>();
    q->SetBankName(bank);
    q->SetNumber(number);
    q->SetStyle(qsSingleCA);
    TQuestionBankDefaults defaults;
    defaults.DefaultNoItems = kOptions;
    q->CreateQuestion(&defaults);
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

void StoreSample(const QString &bank, int number)
{
    auto q = Sample(bank, number);
    TRecordset table;
    table.SetCommandType(cmdText);
    table.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[qn] WHERE [bank] = :b AND [number] = -99"));
    table.SetParams({{QStringLiteral(":b"), bank}});
    table.SetUpdateTable(QStringLiteral("qn"));
    table.Open();
    table.Append();
    q->SaveToFile(&table);
    q->SetTable(nullptr);
}

void AddBank(const QString &bank)
{
    ExecSql(MainConnection(),
            QStringLiteral("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES (:b, :n, 2)"),
            {{QStringLiteral(":b"), bank}, {QStringLiteral(":n"), bank}});
}

void BM_LoadQuestion(benchmark::State &state, const QString &bank, int number)
{
    for (auto _ : state) {
        TQuestion q(bank, -1, number);
        if (!q.PartialLoadFromDatabase(bank, number, llAll, -1)) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(q.Texts().size());
    }
    state.SetItemsProcessed(state.iterations());
}

// With changedStats every save also changes one statistic, so that all of the question's statistics are written
// again, as when an analysis or the user changed them; otherwise they are left as they were read.
void BM_SaveQuestion(benchmark::State &state, const QString &bank, int number, bool changedStats)
{
    TQuestion q(bank, -1, number);
    if (!q.PartialLoadFromDatabase(bank, number, llAll, -1) || q.Texts().empty() || q.Text(0)->Stats().empty()) {
        state.SkipWithError("load failed");
        return;
    }
    TQnStats &first = *q.Text(0)->Stats().front();
    const long long before = CompiledStatementCount();
    for (auto _ : state) {
        if (changedStats)
            first.SetNoOfCands(first.NoOfCands() + 1);
        q.PartialSaveToDatabase(llAll);
    }
    state.counters["prepared"] = double(CompiledStatementCount() - before) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

QList<QPair<int, int>> QuestionKeys(const QString &bank, int size)
{
    QList<QPair<int, int>> keys;
    QSqlQuery q = ExecSql(MainConnection(),
                          QStringLiteral("SELECT [number], [version] FROM [dbo].[qn] WHERE [bank] = :b AND [number] "
                                         "<= :s ORDER BY [number], [version]"),
                          {{QStringLiteral(":b"), bank}, {QStringLiteral(":s"), size}});
    while (q.next())
        keys.append({q.value(0).toInt(), q.value(1).toInt()});
    return keys;
}

// Every question of the generated bank read in full and saved as a new question of another bank, as pasting a
// copied question does.
void BM_CopyBank(benchmark::State &state, const QString &bank, int size)
{
    const QList<QPair<int, int>> keys = QuestionKeys(bank, size);
    // Repetitions run the function again: every run needs target banks of its own.
    static int round = 0;
    for (auto _ : state) {
        const QString target = QStringLiteral("C%1_%2").arg(size).arg(++round);
        AddBank(target);
        for (const auto &[number, version] : keys) {
            TQuestion full;
            if (!full.PartialLoadFromDatabase(bank, number, llAll, version)) {
                state.SkipWithError("load failed");
                return;
            }
            full.SetTable(nullptr);
            TQuestion copy;
            copy.Assign(&full);
            copy.SetBankName(target);
            TRecordset row;
            row.SetCommandType(cmdText);
            row.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[qn] WHERE [bank] = :b AND [number] = :n AND "
                                              "[version] = :v"));
            row.SetParams(
                {{QStringLiteral(":b"), target}, {QStringLiteral(":n"), number}, {QStringLiteral(":v"), version}});
            row.SetUpdateTable(QStringLiteral("qn"));
            row.Open();
            row.Append();
            copy.PartialSaveToFile(&row, llAll);
            copy.SetTable(nullptr);
        }
    }
    state.counters["questions"] = double(keys.size());
}

// The bank converted into another one through the bank's own conversion.
void BM_ConvertBank(benchmark::State &state, const QString &bank, int size)
{
    TBank source;
    source.SetFileName(bank);
    // Repetitions run the function again: every run needs target banks of its own.
    static int round = 0;
    int count = 0;
    for (auto _ : state) {
        TBank target;
        target.SetFileName(QStringLiteral("V%1_%2").arg(size).arg(++round));
        AddBank(target.FileName());
        QStringList failures;
        source.Convert(&target, qsMultipleTF, qsSingleTF, &failures, [&](int, int all) { count = all; });
        if (!failures.isEmpty()) {
            state.SkipWithError(failures.first().toStdString().c_str());
            return;
        }
    }
    state.counters["questions"] = count;
}

void Register(const TBenchBackend &backend, int size)
{
    const QString bank = BankOf(size);
    const QString connection = backend.ConnectionName;
    struct TRun {
        const char *Name;
        std::function<void(benchmark::State &)> Body;
        bool WholeBank;
    };
    const TRun runs[] = {
        {"LoadQuestion", [=](benchmark::State &s) { BM_LoadQuestion(s, bank, LoadNumber(size)); }, false},
        {"SaveQuestion", [=](benchmark::State &s) { BM_SaveQuestion(s, bank, SaveNumber(size), false); }, false},
        {"SaveQuestionAndStatistics", [=](benchmark::State &s) { BM_SaveQuestion(s, bank, SaveNumber(size), true); },
         false},
        {"CopyBank", [=](benchmark::State &s) { BM_CopyBank(s, bank, size); }, true},
        {"ConvertBank", [=](benchmark::State &s) { BM_ConvertBank(s, bank, size); }, true},
    };
    for (const TRun &run : runs) {
        const std::string name = QStringLiteral("%1/%2/%3").arg(run.Name, backend.Name).arg(size).toStdString();
        auto *b = benchmark::RegisterBenchmark(name.c_str(), [connection, body = run.Body](benchmark::State &s) {
            dmTHADOData->AttachConnection(QSqlDatabase::database(connection));
            body(s);
        });
        b->UseRealTime();
        if (run.WholeBank)
            b->Unit(benchmark::kSecond)->Iterations(1);
        else
            b->Unit(benchmark::kMillisecond);
    }
}

void Prepare(const TBenchBackend &backend, int size)
{
    QSqlDatabase db = QSqlDatabase::database(backend.ConnectionName);
    GenerateBank(db, BankOf(size), size);
    dmTHADOData->AttachConnection(db);
    StoreSample(BankOf(size), LoadNumber(size));
    StoreSample(BankOf(size), SaveNumber(size));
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
    Defaults->Languages = kLanguages;
    Defaults->Language = 0;
    const int size = BankSizes.empty() ? 5000 : BankSizes.front();
    return RunOnBenchDatabases(argc, argv, QStringLiteral("bench_question"), [size](const TBenchBackend &b) {
        Prepare(b, size);
        Register(b, size);
    });
}
