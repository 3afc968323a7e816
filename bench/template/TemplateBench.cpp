// An examination template's random draw (TTemplateSelection::SelectRandomQuestions with the grouping grid) on a
// generated bank of 20,000 questions (--bank_sizes for others) with 50 category groups: a 200-question
// examination (four from each group), and a grid the bank cannot fill (no group ever reaches its maximum, so the
// draw runs until no group can take another question), each beside the fill of the bank's list that the
// selection works on. The list is filled and its questions made once; each draw starts from nothing selected.
// Linked questions are declined by a scripted answer. Elapsed time is counted; for medians that load on the
// machine cannot tilt, run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.
#include "bench/common/BenchDatabases.h"
#include "bench/common/BenchMeasures.h"
#include "bench/common/GeneratedBank.h"
#include "data/Defaults.h"
#include "data/SqlUtils.h"
#include "data/StoredProcs.h"
#include "data/dmTHADOData.h"
#include "exam/ExamTemplateLogic.h"
#include "model/ScriptedPrompts.h"

#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

const QString Bank = QStringLiteral("BTEMPLATE");
std::vector<int> BankSizes = {20000};
constexpr int Groups = 50;

// The options a grouped selection run fills its list with.
TDisplayQuestionOptions RunOptions()
{
    TTemplateSelection s;
    s.UseGrouping = true;
    return s.RunOptions({});
}

// Every topic of the first five areas: 50 category groups.
void AddGroups(TTemplateSelection &s, int min, int max)
{
    for (const QSqlRecord &row : sp_bankcat(MainConnection(), Bank, -1)) {
        if (row.value(QStringLiteral("catlevel")).toInt() != 2 || int(s.Rows.size()) == Groups)
            continue;
        auto g = std::make_unique<TTemplateGroup>();
        g->Name = row.value(QStringLiteral("path")).toString().trimmed();
        g->Category = row.value(QStringLiteral("catnumber")).toInt();
        g->Min = min;
        g->Max = max;
        s.Rows.push_back(g.get());
        const QString name = g->Name;
        s.Groups.AddObject(name, std::move(g));
    }
}

void BM_Fill(benchmark::State &state)
{
    TimeFill(state, [](int &count) {
        auto list = std::make_shared<TDisplayQuestionList>();
        list->SetBankName(Bank);
        count = list->Fill(RunOptions());
        for (int i = 0; i < list->Count(); ++i)
            benchmark::DoNotOptimize(list->Items(i));
        return list;
    });
}

void RunDraw(benchmark::State &state, int min, int max, int limit)
{
    // A question about a linked question is answered as declined.
    TScriptedPrompts declineLinked;
    TDisplayQuestionList list;
    list.SetBankName(Bank);
    list.Fill(RunOptions());
    TTemplateSelection s;
    s.UseGrouping = true;
    s.BankName = Bank;
    s.QuestionList = &list;
    s.Prompts = &declineLinked;
    std::uint32_t seed = 1;
    s.SeedSource = [&seed] { return seed++; };
    AddGroups(s, min, max);
    const TTemplateSelection::TTest any = [](TDisplayQuestion &) { return true; };
    int selected = 0, unfilled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < list.Count(); ++i)
            list.Items(i)->SetExamStatus(estNone);
        // Every draw from the same seeds, so the selection counted is the same on every backend whatever the
        // number of iterations each runs.
        seed = 1;
        state.ResumeTiming();
        s.SelectRandomQuestions(limit, any);
        state.PauseTiming();
        selected = unfilled = 0;
        for (int i = 0; i < list.Count(); ++i)
            selected += list.Items(i)->ExamStatus() == estSelected;
        for (const TTemplateGroup *g : s.Rows)
            unfilled += g->Max != 0 && g->Selected < g->Max;
        state.ResumeTiming();
    }
    state.counters["selected"] = selected;
    state.counters["groups_unfilled"] = unfilled;
    state.counters["questions"] = list.Count();
}

// 200 places: four from each of the 50 groups.
void BM_SelectExam(benchmark::State &state)
{
    RunDraw(state, 0, 4, 200);
}

// Maxima no group reaches and no limit that stops the draw: it ends when no group can take more.
void BM_SelectUnfillable(benchmark::State &state)
{
    RunDraw(state, 0, 100000, 1000000);
}

void Register(const TBenchBackend &backend)
{
    const auto add = [&](const QString &name, void (*run)(benchmark::State &)) {
        RegisterOnBackend(backend, name, run);
    };
    add("TemplateListFill", BM_Fill);
    add("TemplateSelect200", BM_SelectExam);
    add("TemplateSelectUnfillable", BM_SelectUnfillable);
}

} // namespace

int main(int argc, char **argv)
{
    const auto configure = [] {
        Defaults->SubTestField = QStringLiteral("none");
        Defaults->ObjectivesTable = false;
        Defaults->Languages = 2;
        Defaults->Language = 0;
        Defaults->QuestionLabel = QStringLiteral("Question");
    };
    return RunOnBackends(
        argc, argv, QStringLiteral("bench_template"), BankSizes, configure,
        [](QSqlDatabase &db) {
            GenerateBank(db, Bank, BankSizes.front());
            // A bank's top category has no parent (-1), which is where the bank's category tree starts.
            ExecSql(db, QStringLiteral("UPDATE [dbo].[cat] SET [parent] = -1 WHERE [bank] = :b AND [catlevel] = 0"),
                    {{QStringLiteral(":b"), Bank}});
        },
        Register);
}
