// An examination of 300 questions of the exchange file's styles (single correct answer, multiple and single
// true/false) from a generated bank, locked, with five stored versions, written as the delivery product's
// exchange file; beside it the load of the same bank questions alone, so the time per question the writer adds
// (examination rows, version maps, records, the file) is seen against the load it cannot avoid.
#include "bench/common/BenchDatabases.h"
#include "bench/common/BenchFolder.h"
#include "bench/common/GeneratedBank.h"
#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "exchange/delivery/FerncastExport.h"
#include "model/Question.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQn.h"
#include "util/DateTime.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{

constexpr int ExamNo = 1;
constexpr int Questions = 300;
constexpr int StoredVersions = 5;
const QString Bank = QStringLiteral("XB");

// The bank numbers placed in the examination, in order.
QList<int> &Placed()
{
    static QList<int> numbers;
    return numbers;
}

QTemporaryDir &Folder()
{
    static QTemporaryDir dir(BenchFolderTemplate());
    return dir;
}

void MakeExam(QSqlDatabase &db)
{
    // The list outlives one call. Without the clear, a second database would find 300 numbers
    // already there, read nothing and place the first database's numbers.
    Placed().clear();
    QSqlQuery q = ExecSql(db,
                          QStringLiteral("SELECT [number] FROM [dbo].[qn] WHERE [bank] = :b AND [version] = -1 AND "
                                         "[style] IN (1, 3, 4) ORDER BY [number]"),
                          {{QStringLiteral(":b"), Bank}});
    // Stops at 300 numbers or at the end of the rows. A bank of 900 questions with three in eight
    // of these styles offers about 337, so the limit is reached and the rest stay unplaced.
    while (q.next() && Placed().size() < Questions)
        Placed().append(q.value(0).toInt());
    TRecordset exams;
    exams.SetCommandType(cmdText);
    exams.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[exams] WHERE [examno] = :e"));
    exams.SetParams({{QStringLiteral(":e"), ExamNo}});
    exams.SetUpdateTable(QStringLiteral("exams"));
    exams.Open();
    TExam exam(&exams);
    exam.SetExamNo(ExamNo);
    exam.SetName(QStringLiteral("Bench finals"));
    exam.SetStatus(esActive);
    exam.SetStartQn(1);
    exams.Append();
    exam.SaveToFile();
    TRecordset rows;
    rows.SetCommandType(cmdText);
    rows.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[examqn] WHERE [examno] = :e"));
    rows.SetParams({{QStringLiteral(":e"), ExamNo}});
    rows.SetUpdateTable(QStringLiteral("examqn"));
    rows.Open();
    for (int p = 0; p < Placed().size(); ++p) {
        TQuestion question;
        question.PartialLoadFromDatabase(Bank, Placed()[p], 999, -1);
        TExamQn qn(&rows);
        qn.SetCurrentExam(&exam);
        // p counts from zero, so the questions are numbered 1 to 300 in the order of their bank
        // numbers.
        qn.AssignBankQn(p + 1, Bank, &question);
        rows.Append();
        qn.SaveToFile();
    }
    // The versions come last, once the question rows have been saved, so the questions are in
    // place when the first version is made.
    for (int v = 0; v < StoredVersions; ++v)
        exam.NewVersion();
}

void BM_LoadQuestions(benchmark::State &state)
{
    for (auto _ : state) {
        int loaded = 0;
        for (int n : Placed()) {
            TQuestion q;
            loaded += q.PartialLoadFromDatabase(Bank, n, 999, -1) ? 1 : 0;
        }
        benchmark::DoNotOptimize(loaded);
    }
    // An inverted rate: the time of one iteration divided by the questions. An iteration of 0.6 s
    // over 300 questions gives 0.002, that is 2 ms each.
    state.counters["per_question"] = benchmark::Counter(
        double(Placed().size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ExportToFerncast(benchmark::State &state)
{
    TFerncastExportRequest r;
    r.ExamNo = ExamNo;
    r.FileName = Folder().filePath(QStringLiteral("bench.exm"));
    r.Style = qsSingleCA;
    int records = 0;
    for (auto _ : state) {
        const TFerncastExportResult result = TFerncastExport().Export(r);
        // A failed export ends the benchmark at once with the exporter's message, and none of the
        // counters below are set.
        if (!result.Ok) {
            state.SkipWithError(result.Error.toStdString().c_str());
            return;
        }
        records = result.RecordsWritten;
    }
    state.counters["records"] = records;
    // Every iteration writes to the same file name, so this is the size the last export left.
    state.counters["file_kb"] = double(QFile(r.FileName).size()) / 1024.0;
    state.counters["per_question"] = benchmark::Counter(
        double(Placed().size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Register(const TBenchBackend &backend)
{
    const QString connection = backend.ConnectionName;
    const std::pair<const char *, std::function<void(benchmark::State &)>> runs[] = {
        {"LoadQuestions", BM_LoadQuestions},
        {"ExportToFerncast", BM_ExportToFerncast},
    };
    for (const auto &[name, body] : runs) {
        const std::string full =
            QStringLiteral("%1/%2/%3").arg(QLatin1String(name), backend.Name).arg(Questions).toStdString();
        // The benchmark runs after Register has returned, so the lambda holds its own copies of
        // the connection name and the function. It attaches the connection itself, because another
        // backend's may be attached by then.
        auto *b = benchmark::RegisterBenchmark(full.c_str(), [connection, body = body](benchmark::State &s) {
            dmTHADOData->AttachConnection(QSqlDatabase::database(connection));
            body(s);
        });
        // Wall time, since a database server's work does not show in this process's CPU time.
        // Iterations are repeated until they fill at least two seconds.
        b->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    NameSystemTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TdmTHADOData data;
    Defaults->Languages = 2;
    Defaults->Language = 0;
    Defaults->QuestionLabel = QStringLiteral("Question");
    Defaults->ExamLabel = QStringLiteral("Exam");
    Defaults->BankLabel = QStringLiteral("Bank");
    Defaults->FeedbackField = QStringLiteral("feedback");
    return RunOnBenchDatabases(argc, argv, QStringLiteral("bench_exchange"), [](const TBenchBackend &b) {
        QSqlDatabase db = QSqlDatabase::database(b.ConnectionName);
        // Three in eight generated questions are of the exchange file's styles.
        GenerateBank(db, Bank, Questions * 3);
        // MakeExam hands db to its first query alone; its recordsets and questions are given no
        // connection, so the main one has to be attached before it runs.
        dmTHADOData->AttachConnection(db);
        MakeExam(db);
        // Refreshes the planner's statistics after the rows were written, so that the queries are
        // planned for the filled tables.
        ExecSql(db, "ANALYZE");
        Register(b);
    });
}
