// An examination of 300 questions of mixed styles (extended-matching questions placed item by item, multiple
// true/false questions with chosen items) and 5 stored versions, drawn from a generated bank of 3,000 questions
// (--bank_sizes for another size): filling its question list (TExamQnList::Fill) side by side with the same
// statements run bare through QSqlQuery; New Version (the copy of the working copy with its items) per question;
// and the heap a listed question takes and what the freed list leaves. Elapsed time is counted, so a server's
// share shows. The embedded database always runs; PostgreSQL runs when TOLLHAVEN_TEST_PG names a server. For
// medians that load on the machine cannot tilt, run with --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true.
#include "bench/common/BenchDatabases.h"
#include "bench/common/BenchMeasures.h"
#include "bench/common/ExamRows.h"
#include "bench/common/GeneratedBank.h"
#include "bench/exam/GeneratedExam.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/BaseQuestion.h"
#include "model/Item.h"
#include "model/Question.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQn.h"
#include "model/exam/ExamQnList.h"
#include "util/DateTime.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int ExamNo = 1;
constexpr int ExamQuestions = 300;
constexpr int StoredVersions = 5;
const QString Bank = QStringLiteral("BEXAM");
std::vector<int> BankSizes = {3000};

// The examination, its working copy placed through the model and its stored versions.
void Prepare(QSqlDatabase &db, int bankSize)
{
    GenerateBank(db, Bank, bankSize);
    auto exams = ExamTableRows(QStringLiteral("exams"), ExamNo);
    TExam exam(exams.get());
    exam.SetExamNo(ExamNo);
    exam.SetName(QStringLiteral("Finals"));
    PlaceGeneratedExam(db, exam, *exams, Bank, bankSize, ExamQuestions);
    for (int v = 0; v < StoredVersions; ++v)
        exam.NewVersion();
    ExecSql(db, "ANALYZE");
}

int WorkingCopyRows()
{
    QSqlQuery q = ExecSql(MainConnection(),
                          QStringLiteral("SELECT COUNT(*) FROM [dbo].[examqn] WHERE [examno] = :e "
                                         "AND [version] = -1"),
                          {{QStringLiteral(":e"), ExamNo}});
    return q.next() ? q.value(0).toInt() : 0;
}

void BM_Fill(benchmark::State &state)
{
    TExam exam;
    exam.SetExamNo(ExamNo);
    TimeFill(state, [&exam](int &count) {
        auto list = std::make_shared<TExamQnList>();
        list->SetExam(&exam);
        list->Fill();
        count = list->Count();
        return list;
    });
}

// The two statements the list runs, every value read, nothing built.
void BM_BareQuery(benchmark::State &state)
{
    QSqlDatabase &db = MainConnection();
    const TSqlParams params = {{QStringLiteral(":e"), ExamNo}, {QStringLiteral(":v"), -1}};
    const QString statements[] = {
        QStringLiteral("SELECT [examqnno], [itemno] FROM [dbo].[examitem] WHERE [examno] = :e AND [version] = :v "
                       "ORDER BY [examqnno], [itemno]"),
        QStringLiteral("SELECT * FROM [dbo].[examqn] WHERE [examno] = :e AND [version] = :v ORDER BY [examqnno]")};
    int rows = 0;
    for (auto _ : state) {
        for (const QString &sql : statements)
            rows = ReadBare(db, sql, params);
    }
    state.counters["questions"] = rows;
}

// A new stored version each round; taking it away again is not timed.
void BM_NewVersion(benchmark::State &state)
{
    TExam exam;
    exam.SetExamNo(ExamNo);
    const int rows = WorkingCopyRows();
    for (auto _ : state) {
        const int version = exam.NewVersion();
        state.PauseTiming();
        exam.DeleteVersion(version);
        state.ResumeTiming();
    }
    state.counters["questions"] = rows;
    state.counters["us_per_question"] =
        benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Register(const TBenchBackend &backend)
{
    const auto add = [&](const QString &name, void (*run)(benchmark::State &)) {
        RegisterOnBackend(backend, name, run);
    };
    add("ExamQnListFill", BM_Fill);
    add("ExamQnBareQuery", BM_BareQuery);
    add("NewVersion", BM_NewVersion);
}

} // namespace

int main(int argc, char **argv)
{
    const auto configure = [] {
        Defaults->SubTestField = QStringLiteral("none");
        Defaults->ObjectivesTable = true;
        Defaults->Languages = 2;
        Defaults->Language = 0;
    };
    return RunOnBackends(
        argc, argv, QStringLiteral("bench_exam"), BankSizes, configure,
        [](QSqlDatabase &db) { Prepare(db, BankSizes.front()); }, Register);
}
