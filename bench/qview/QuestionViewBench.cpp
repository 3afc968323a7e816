// What the questions view adds to the question list's fill, on the embedded database: the view reloading the
// whole bank (as a category switch does) next to TDisplayQuestionList::Fill of the same rows with the same
// options, and the cost of painting one screen of rows in a bank of 200 and of 20,000 questions.
#include "bankui/CategoryChild.h"
#include "bankui/QuestionChild.h"
#include "data/DbConnection.h"
#include "data/Defaults.h"
#include "data/SchemaScripts.h"
#include "data/SqlUtils.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "data/dmTHData.h"
#include "model/Bank.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPixmap>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <memory>

namespace
{

const int BankSizes[] = {200, 20000};

QString BankOf(int size)
{
    return QStringLiteral("V%1").arg(size);
}

// Questions of mixed styles in ten areas of ten topics each, one topic per question.
void GenerateBank(QSqlDatabase &db, const QString &bank, int questions)
{
    if (!db.transaction())
        throw EDatabaseError(db.lastError().text());
    ExecSql(db, "INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES (:b, :n, 2)",
            {{":b", bank}, {":n", "Generated " + bank}});
    QSqlQuery cat = PrepareSql(db, "INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], "
                                   "[description], [status]) VALUES (?, ?, ?, ?, ?, ?, 1)");
    const auto run = [](QSqlQuery &q, const QVariantList &values) {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            throw EDatabaseError(q.lastError().text());
    };
    run(cat, {bank, 1, 0, 0, -1, "Generated " + bank});
    for (int area = 0; area < 10; ++area) {
        const int areaNo = 2 + area * 11;
        run(cat, {bank, areaNo, 1, areaNo, 1, QStringLiteral("Area %1").arg(area)});
        for (int topic = 1; topic <= 10; ++topic)
            run(cat,
                {bank, areaNo + topic, 2, areaNo + topic, areaNo, QStringLiteral("Topic %1.%2").arg(area).arg(topic)});
    }
    QSqlQuery qn = PrepareSql(db, "INSERT INTO [dbo].[qn] ([bank], [number], [version], [style], [status], [title], "
                                  "[flags], [userst]) VALUES (?, ?, -1, ?, 2, ?, 0, 0)");
    QSqlQuery qncat = PrepareSql(db, "INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], "
                                     "[itemnumber]) VALUES (?, ?, -1, ?, -1)");
    const TQuestionStyle styles[] = {qsSingleCA, qsMultipleTF, qsSingleTF, qsExtended, qsEssay, qsShortEssay};
    for (int n = 1; n <= questions; ++n) {
        run(qn, {bank, n, int(styles[n % 6]), QStringLiteral("Question %1 on valve disease").arg(n)});
        run(qncat, {bank, n, 3 + (n % 10) * 11 + n % 10});
    }
    if (!db.commit())
        throw EDatabaseError(db.lastError().text());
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

void BM_ViewSwitch(benchmark::State &state, const QString &bank)
{
    TShownView &shown = ViewOf(bank);
    for (auto _ : state) {
        // Away to a small category and back to the whole bank: the back switch is what is measured.
        state.PauseTiming();
        shown.View->UpdateQuestions(3, true, false);
        state.ResumeTiming();
        shown.View->UpdateQuestions(1, false, false);
        QApplication::processEvents();
    }
    state.counters["questions"] = shown.View->QuestionList().Count();
}

void BM_PaintScreen(benchmark::State &state, const QString &bank)
{
    TShownView &shown = ViewOf(bank);
    shown.View->UpdateQuestions(1, false, true);
    QWidget *viewport = shown.View->lvQuestions->viewport();
    QPixmap target(viewport->size());
    for (auto _ : state)
        viewport->render(&target);
    state.counters["questions"] = shown.View->QuestionList().Count();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TdmTHADOData ado;
    Defaults->DateFormat = QStringLiteral("dd/mm/yyyy");
    Defaults->SubTestField = QStringLiteral("none");
    Defaults->ShowOmit = true;
    QTemporaryDir dir;
    try {
        QSqlDatabase lite = QSqlDatabase::addDatabase("QSQLITE", "bench_qview");
        lite.setDatabaseName(dir.filePath("bench.db"));
        OpenConfigured(lite);
        dmTHADOData->AttachConnection(lite);
        InstallFreshSchema(dmTHADOData->dbADOMain);
        for (int size : BankSizes)
            GenerateBank(dmTHADOData->dbADOMain, BankOf(size), size);
        ExecSql(dmTHADOData->dbADOMain, "ANALYZE");
    } catch (const std::exception &e) {
        std::cerr << "cannot prepare the benchmark database: " << e.what() << '\n';
        return 1;
    }
    TdmTHData data;
    data.SetDatasets(dtADO);
    for (int size : BankSizes) {
        const QString bank = BankOf(size);
        const std::string suffix = "/" + std::to_string(size);
        benchmark::RegisterBenchmark(("Fill" + suffix).c_str(), [bank](benchmark::State &s) {
            BM_Fill(s, bank);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ViewSwitch" + suffix).c_str(), [bank](benchmark::State &s) {
            BM_ViewSwitch(s, bank);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PaintScreen" + suffix).c_str(), [bank](benchmark::State &s) {
            BM_PaintScreen(s, bank);
        })->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Views().clear();
    dmTHADOData->AttachConnection(QSqlDatabase());
    return 0;
}
