// What the questions view costs on generated banks (200, 20,000 and 100,000 questions, or --bank_sizes): the first
// screen of the whole bank (the root category collapsed) from the moment the category is chosen until its
// rows are painted, the whole list read to its end (the view reads a long list in parts on the event loop),
// the question list's own fill of the same rows with the same options, and painting one screen. The embedded
// database by default; --backend=postgres runs on the server TOLLHAVEN_TEST_PG names.
#include "bankui/CategoryChild.h"
#include "bankui/QuestionChild.h"
#include "bench/common/BenchDatabases.h"
#include "bench/common/GeneratedBank.h"
#include "data/Defaults.h"
#include "data/SqlUtils.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "data/dmTHData.h"
#include "model/Bank.h"
#include "util/DateTime.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPixmap>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

std::vector<int> BankSizes = {200, 20000, 100000};

QString BankOf(int size)
{
    return QStringLiteral("V%1").arg(size);
}

// The view and pane docked side by side on one bank, shown offscreen, as the main window shows them.
struct TShownView {
    std::unique_ptr<TBank> Bank = std::make_unique<TBank>();
    TUser User;
    QWidget Host;
    TfrmCategoryChild *Pane;
    TfrmQuestionChild *View;

    explicit TShownView(const QString &bank)
    {
        if (!Bank->LoadFromDatabase(MainConnection(), bank))
            throw EDatabaseError("no bank " + bank);
        TUserPrivs rights;
        rights.CanCreateQn = rights.CanViewQn = rights.CanModifyQn = rights.CanDeleteQn = true;
        User.SetPrivileges(rights);
        Host.resize(1200, 800);
        auto *layout = new QHBoxLayout(&Host);
        auto *left = new QWidget(&Host);
        auto *right = new QWidget(&Host);
        layout->addWidget(left, 1);
        layout->addWidget(right, 3);
        Pane = new TfrmCategoryChild(&Host);
        View = new TfrmQuestionChild(&Host);
        Pane->Embed(left);
        View->Embed(right);
        Pane->SetFormPurpose(fpCategoryPane);
        Pane->SetQuestionView(View);
        View->SetCategoryPane(Pane);
        for (TfrmBaseChild *child : {static_cast<TfrmBaseChild *>(Pane), static_cast<TfrmBaseChild *>(View)})
            child->hide();
        Pane->SetCurrentBank(Bank.get());
        Pane->SetCurrentUser(&User);
        Pane->SetCategoryTable(dmTHData->dsQuestionCat.get());
        Pane->SetEditing(true);
        View->SetCurrentBank(Bank.get());
        View->SetCurrentUser(&User);
        View->SetQuestionTable(dmTHData->dsQuestion.get());
        View->SetEditing(true);
        Host.show();
        Pane->show();
        View->show();
        Drain();
    }
    // Lets the view read the rest of its list.
    void Drain()
    {
        QApplication::processEvents();
        while (View->Filling())
            QApplication::processEvents();
    }
};

std::map<QString, std::unique_ptr<TShownView>> &Views()
{
    static std::map<QString, std::unique_ptr<TShownView>> views;
    return views;
}

TShownView &ViewOf(const QString &bank)
{
    auto &views = Views();
    auto &slot = views[bank];
    if (!slot)
        slot = std::make_unique<TShownView>(bank);
    return *slot;
}

// The whole bank, as the root category collapsed lists it.
void BM_Fill(benchmark::State &state, const QString &bank)
{
    TShownView &shown = ViewOf(bank);
    TDisplayQuestionOptions options = shown.View->ColumnSource().DisplayOptions();
    options.Include(dqoDetails);
    int count = 0;
    for (auto _ : state) {
        TDisplayQuestionList list;
        list.SetBankName(bank);
        count = list.FillByCategory(options, 1);
    }
    state.counters["questions"] = count;
}

// Away to a small category (not timed) and back to the whole bank; `untilComplete` waits for the whole list,
// else the first screen is painted and the rest is read untimed.
int SwitchToTheBank(benchmark::State &state, TShownView &shown, bool untilComplete)
{
    state.PauseTiming();
    shown.View->UpdateQuestions(3, true, false);
    shown.Drain();
    state.ResumeTiming();
    shown.View->UpdateQuestions(1, false, false);
    if (untilComplete) {
        shown.Drain();
        return shown.View->QuestionList().Count();
    }
    QPixmap target(shown.View->lvQuestions->viewport()->size());
    shown.View->lvQuestions->viewport()->render(&target);
    state.PauseTiming();
    const int shownRows = shown.View->QuestionList().Count();
    shown.Drain();
    state.ResumeTiming();
    return shownRows;
}

// From choosing the whole bank until its first screen is painted.
void BM_FirstScreen(benchmark::State &state, const QString &bank)
{
    TShownView &shown = ViewOf(bank);
    int shownRows = 0;
    for (auto _ : state)
        shownRows = SwitchToTheBank(state, shown, false);
    state.counters["first_rows"] = shownRows;
    state.counters["questions"] = shown.View->QuestionList().Count();
}

// From choosing the whole bank until the view has read all of it.
void BM_ViewSwitch(benchmark::State &state, const QString &bank)
{
    TShownView &shown = ViewOf(bank);
    for (auto _ : state)
        SwitchToTheBank(state, shown, true);
    state.counters["questions"] = shown.View->QuestionList().Count();
}

void BM_PaintScreen(benchmark::State &state, const QString &bank)
{
    TShownView &shown = ViewOf(bank);
    shown.View->UpdateQuestions(1, false, true);
    shown.Drain();
    QWidget *viewport = shown.View->lvQuestions->viewport();
    QPixmap target(viewport->size());
    for (auto _ : state)
        viewport->render(&target);
    state.counters["questions"] = shown.View->QuestionList().Count();
}

} // namespace

int main(int argc, char **argv)
{
    NameSystemTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TakeBankSizes(argc, argv, BankSizes);
    const bool postgres = TakePostgresFlag(argc, argv);
    QApplication app(argc, argv);
    TdmTHADOData ado;
    Defaults->DateFormat = QStringLiteral("dd/mm/yyyy");
    Defaults->SubTestField = QStringLiteral("none");
    Defaults->ShowOmit = true;
    std::unique_ptr<TBenchDatabases> databases;
    try {
        databases = std::make_unique<TBenchDatabases>(QStringLiteral("bench_qview"), postgres);
        if (postgres && databases->Backends().size() < 2)
            throw EDatabaseError("--backend=postgres needs TOLLHAVEN_TEST_PG");
        QSqlDatabase db = QSqlDatabase::database(databases->Backends().back().ConnectionName);
        dmTHADOData->AttachConnection(db);
        for (int size : BankSizes)
            GenerateBank(dmTHADOData->dbADOMain, BankOf(size), size);
        ExecSql(dmTHADOData->dbADOMain, "ANALYZE");
    } catch (const std::exception &e) {
        std::cerr << "cannot prepare the benchmark database: " << e.what() << '\n';
        return 1;
    }
    auto data = std::make_unique<TdmTHData>();
    data->SetDatasets(dtADO);
    const std::string backend = postgres ? "/PostgreSQL" : "/SQLite";
    for (int size : BankSizes) {
        const QString bank = BankOf(size);
        const std::string suffix = backend + "/" + std::to_string(size);
        // Each run also reads the rest of the bank untimed, seconds for a bank of a national size: a fixed
        // number of runs keeps the benchmark from repeating that until a few milliseconds of timed work add up.
        benchmark::RegisterBenchmark(("FirstScreen" + suffix).c_str(),
                                     [bank](benchmark::State &s) { BM_FirstScreen(s, bank); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(10);
        benchmark::RegisterBenchmark(("ViewSwitch" + suffix).c_str(),
                                     [bank](benchmark::State &s) { BM_ViewSwitch(s, bank); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Fill" + suffix).c_str(), [bank](benchmark::State &s) { BM_Fill(s, bank); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("PaintScreen" + suffix).c_str(),
                                     [bank](benchmark::State &s) { BM_PaintScreen(s, bank); })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Views().clear();
    data.reset();
    dmTHADOData->AttachConnection(QSqlDatabase());
    databases.reset();
    return 0;
}
