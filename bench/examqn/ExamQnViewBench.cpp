// The examination-questions view on a version of 300 questions drawn from a generated bank of 3,000: opening
// it (the list read, the bank questions for the columns loaded, the rows and columns built, every column the
// settings offer shown) side by side with TExamQnList::Fill of the same rows, bare and with the bank questions
// for those columns, and the question list's own fill of the same bank questions with the same columns (the
// opening prints its ratios to those floors); and one move to the top of the
// version, the last row (every row renumbered) and the second row (two rows renumbered), each with the rows it
// writes as a counter and the list read again as the view does after a move. The embedded database always
// runs; PostgreSQL runs when TOLLHAVEN_TEST_PG names a server.
#include "bankui/SettingsColumns.h"
#include "bench/common/BenchDatabases.h"
#include "bench/common/BenchMeasures.h"
#include "bench/common/GeneratedBank.h"
#include "data/Defaults.h"
#include "data/SqlUtils.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "exam/ExamQnChild.h"
#include "exam/ExamQnListModel.h"
#include "exam/ExamQuestionsLogic.h"
#include "model/DisplayQuestion.h"
#include "model/DisplayQuestionQuery.h"
#include "model/LoadLevels.h"
#include "model/Question.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQnList.h"
#include "util/DateTime.h"

#include <QApplication>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace
{

constexpr int ExamNo = 1;
constexpr int Questions = 300;
const QString Bank = QStringLiteral("BEXQN");
std::vector<int> BankSizes = {3000};

// The examination with its questions added through the view's own adding step, in one transaction.
void Prepare(QSqlDatabase &db)
{
    GenerateBank(db, Bank, BankSizes.front());
    ExecSql(db,
            "INSERT INTO [dbo].[exams] ([examno], [version], [examname], [status], [startqn]) "
            "VALUES (:e, -1, 'Finals', 1, 1)",
            {{QStringLiteral(":e"), ExamNo}});
    std::vector<std::unique_ptr<TQuestion>> loaded;
    std::vector<TQuestion *> adding;
    for (int i = 0; i < Questions; ++i) {
        auto question = std::make_unique<TQuestion>();
        // Every seventh bank question, so the styles of the bank take turns; single rows keep the count exact.
        const int number = 1 + (i * 7) % BankSizes.front();
        if (!question->PartialLoadFromDatabase(Bank, number, llAll, -1))
            throw EDatabaseError(QStringLiteral("bank question %1 does not load").arg(number));
        adding.push_back(question.get());
        loaded.push_back(std::move(question));
    }
    TExam exam;
    exam.SetExamNo(ExamNo);
    TExamQuestionsLogic(db, exam, -1).Add(adding);
    ExecSql(db, "ANALYZE");
}

// Every column the settings have, in the examination lists.
void ShowEveryColumn()
{
    int position = 0;
    std::vector<TShowType *> all = Defaults->StandardColumns();
    for (const auto &c : Defaults->ColumnCategories())
        all.push_back(c.get());
    for (const auto &c : Defaults->ColumnFlags())
        all.push_back(c.get());
    for (TShowType *c : all)
        if (c) {
            c->sVisible = true;
            c->sPosition = position++;
            c->sCalledFrom |= CalledFromBit(cfExamQnChild);
        }
}

struct TOpenView {
    TUser User;
    TExam Exam;
    TfrmExamQnChild View;
    TOpenView()
    {
        User.SetUserName(QStringLiteral("Bench"));
        User.SetUserLevel(ulAdministrator);
        User.SetPrivileges(DefaultUserPrivs(ulAdministrator));
        Exam.SetExamNo(ExamNo);
        Exam.SetStartQn(1);
        View.SetCurrentUser(&User);
        View.SetCurrentExam(&Exam);
        View.SetCurrentVersion(-1);
        View.SetVersions(1);
    }
};

// The examination's rows alone, as the view's floor.
void FillExamRows(TExam &exam)
{
    TExamQnList list;
    list.SetConnection(MainConnection());
    list.SetExam(&exam);
    list.Fill();
    benchmark::DoNotOptimize(list.Count());
}

// The bank questions the examination's rows name.
QList<int> ExamBankNumbers()
{
    QList<int> numbers;
    QSqlQuery q = ExecSql(MainConnection(),
                          "SELECT DISTINCT [bankqnno] FROM [dbo].[examqn] WHERE [examno] = :e AND [version] = -1",
                          {{QStringLiteral(":e"), ExamNo}});
    while (q.next())
        numbers << q.value(0).toInt();
    return numbers;
}

// The question list's own fill of the examination's bank questions with the columns the view shows.
int FillBankQuestionList()
{
    TSettingsColumns columns;
    columns.SetCalledFrom(cfExamQnChild);
    columns.PopulateListBoxes();
    TDisplayQuestionCondition condition;
    condition.Numbers = ExamBankNumbers();
    TDisplayQuestionList list;
    list.SetBankName(Bank);
    return list.Fill(
        columns.DisplayOptions() | TDisplayQuestionOptions{dqoCategories, dqoItems, dqoObjectives, dqoBank}, condition);
}

double Seconds(const std::function<void()> &run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Opening the view, with its two floors timed beside each opening (so that the ratios hold when the machine's
// speed drifts): ratio_to_fill against TExamQnList::Fill (goal 12 at most), ratio_to_fill_and_list against that
// Fill plus the question list's own fill of the same bank questions with the same columns (goal 1.2 at most).
void BM_OpenView(benchmark::State &state)
{
    TOpenView open;
    TExam exam;
    exam.SetExamNo(ExamNo);
    int rows = 0, columns = 0;
    double view = 0, fill = 0, list = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill += Seconds([&] { FillExamRows(exam); });
        list += Seconds([] { FillBankQuestionList(); });
        state.ResumeTiming();
        view += Seconds([&] { open.View.RefreshData(nullptr); });
        rows = open.View.ExamQnModel->rowCount();
        columns = open.View.ExamQnModel->columnCount();
    }
    state.counters["questions"] = rows;
    state.counters["columns"] = columns;
    state.counters["ratio_to_fill"] = fill > 0 ? view / fill : 0;
    state.counters["ratio_to_fill_and_list"] = fill + list > 0 ? view / (fill + list) : 0;
}

void BM_BankQuestionListFill(benchmark::State &state)
{
    if (qEnvironmentVariableIsSet("TOLLHAVEN_BENCH_PROFILE")) {
        TSettingsColumns columns;
        columns.SetCalledFrom(cfExamQnChild);
        columns.PopulateListBoxes();
        TDisplayQuestionQueryInput input;
        input.Options =
            columns.DisplayOptions() | TDisplayQuestionOptions{dqoCategories, dqoItems, dqoObjectives, dqoBank};
        input.Condition.Numbers = ExamBankNumbers();
        input.BankName = Bank;
        input.ShowOmit = Defaults->ShowOmit;
        input.ObjectivesTable = Defaults->ObjectivesTable;
        QSqlDatabase &db = MainConnection();
        const TSqlBackend backend = TSqlDialect::ForDatabase(db).Backend();
        input.QuestionRowsOnly = true;
        const TDisplayQuestionQuery query = BuildDisplayQuestionQuery(backend, input);
        QList<QPair<QString, TSqlParams>> statements = {{query.Sql, query.Params}};
        // The details as the list reads them once its question rows are known: by the listed numbers of each style.
        input.QuestionRowsOnly = false;
        std::map<int, QList<int>> numbers;
        QSqlQuery styles = ExecSql(db, "SELECT [number], [style] FROM [dbo].[qn] WHERE [bank] = :b AND [version] = -1",
                                   {{QStringLiteral(":b"), Bank}});
        while (styles.next())
            if (input.Condition.Numbers.contains(styles.value(0).toInt()))
                numbers[styles.value(1).toInt()] << styles.value(0).toInt();
        input.NumbersByStyle = std::move(numbers);
        for (const TDisplayQuestionStatement &d : BuildDisplayQuestionQuery(backend, input).Details)
            statements.append({d.Sql, d.Params});
        ProfileStatements(db, statements);
    }
    int count = 0;
    for (auto _ : state)
        count = FillBankQuestionList();
    state.counters["questions"] = count;
}

void BM_Fill(benchmark::State &state)
{
    TExam exam;
    exam.SetExamNo(ExamNo);
    TimeFill(state, [&exam](int &count) {
        auto list = std::make_shared<TExamQnList>();
        list->SetConnection(MainConnection());
        list->SetExam(&exam);
        list->Fill();
        count = list->Count();
        return list;
    });
}

// The list with the bank questions the columns need, as the view reads them, nothing built for the screen.
void BM_FillWithBankQuestions(benchmark::State &state)
{
    TExam exam;
    exam.SetExamNo(ExamNo);
    TSettingsColumns columns;
    columns.SetCalledFrom(cfExamQnChild);
    columns.PopulateListBoxes();
    int count = 0;
    for (auto _ : state) {
        TExamQnList list;
        list.SetConnection(MainConnection());
        list.SetExam(&exam);
        list.Fill();
        list.FillBankQuestions(ExamNo, -1, columns.DisplayOptions());
        count = list.Count();
    }
    state.counters["questions"] = count;
}

// One move to the top and the list read again; the order is put back untimed.
void BM_MoveToTop(benchmark::State &state, bool last)
{
    TExam exam;
    exam.SetExamNo(ExamNo);
    TExamQuestionsLogic logic(MainConnection(), exam, -1);
    int written = 0;
    for (auto _ : state) {
        TExamQnList list;
        list.SetConnection(MainConnection());
        list.SetExam(&exam);
        list.Fill();
        const int from = last ? list.Count() - 1 : 1;
        written = logic.Move(list, {from}, 1).RowsChanged;
        TExamQnList again;
        again.SetConnection(MainConnection());
        again.SetExam(&exam);
        again.Fill();
        state.PauseTiming();
        logic.Move(again, {0}, from + 1);
        state.ResumeTiming();
    }
    state.counters["rows_written"] = written;
}

void Register(const TBenchBackend &backend)
{
    const auto add = [&backend](const QString &name, std::function<void(benchmark::State &)> run) {
        RegisterOnBackend(backend, name, std::move(run));
    };
    add("ExamQnViewOpen", BM_OpenView);
    add("ExamQnListFill", BM_Fill);
    add("ExamQnListFillWithBankQuestions", BM_FillWithBankQuestions);
    add("BankQuestionListFill", BM_BankQuestionListFill);
    add("MoveLastToTop", [](benchmark::State &s) { BM_MoveToTop(s, true); });
    add("MoveSecondToTop", [](benchmark::State &s) { BM_MoveToTop(s, false); });
}

} // namespace

int main(int argc, char **argv)
{
    NameSystemTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TakeBankSizes(argc, argv, BankSizes);
    QApplication app(argc, argv);
    TdmTHADOData data;
    Defaults->SubTestField = QStringLiteral("none");
    Defaults->ObjectivesTable = true;
    Defaults->Languages = 2;
    Defaults->Language = 0;
    ShowEveryColumn();
    return RunOnBenchDatabases(argc, argv, QStringLiteral("bench_examqn"), [](const TBenchBackend &b) {
        QSqlDatabase db = QSqlDatabase::database(b.ConnectionName);
        dmTHADOData->AttachConnection(db);
        Prepare(db);
        Register(b);
    });
}
