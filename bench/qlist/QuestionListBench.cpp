// How long a question grid takes to fill: TDisplayQuestionList::Fill with every display option, side by side
// with the same statement run bare through QSqlQuery (every value read, no objects built), on banks of 5,000
// and 20,000 questions (or the sizes --bank_sizes names) of mixed styles with categories, keywords, links, items and
// five uses each. The embedded database always runs; PostgreSQL runs when TOLLHAVEN_TEST_PG names a server (libpq
// key/value text of a role that may create databases).
#include "data/DbConnection.h"
#include "data/Defaults.h"
#include "data/SchemaScripts.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "document/rtf/RichDocument.h"
#include "model/DisplayQuestion.h"
#include "model/DisplayQuestionQuery.h"

#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The bank sizes to generate and list; --bank_sizes=5000,20000,50000 picks others.
std::vector<int> BankSizes = {5000, 20000};

// Takes --bank_sizes=... out of the arguments before the benchmark library reads them.
void TakeBankSizes(int &argc, char **argv)
{
    const std::string flag = "--bank_sizes=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(flag, 0) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        BankSizes.clear();
        for (const QString &v : QString::fromStdString(arg.substr(flag.size())).split(',', Qt::SkipEmptyParts))
            if (v.toInt() > 0)
                BankSizes.push_back(v.toInt());
    }
    argc = kept;
}

QString BankOf(int size)
{
    return QStringLiteral("B%1").arg(size);
}

void ApplyPgSettings(QSqlDatabase &db, const QString &settings)
{
    for (const QString &pair : settings.split(' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf('=');
        if (eq <= 0)
            continue;
        const QString key = pair.left(eq).trimmed();
        const QString value = pair.mid(eq + 1).trimmed();
        if (key == "host" || key == "hostaddr")
            db.setHostName(value);
        else if (key == "port")
            db.setPort(value.toInt());
        else if (key == "dbname")
            db.setDatabaseName(value);
        else if (key == "user")
            db.setUserName(value);
        else if (key == "password")
            db.setPassword(value);
    }
}

class TPrepared
{
public:
    TPrepared(const QSqlDatabase &db, const QString &sql) : fQuery(PrepareSql(db, sql)) {}
    void Run(const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            fQuery.bindValue(i, values[i]);
        if (!fQuery.exec())
            throw EDatabaseError(fQuery.lastError().text());
    }

private:
    QSqlQuery fQuery;
};

// Rows only, straight into the tables, in one transaction.
void GenerateBank(QSqlDatabase &db, const QString &bank, int questions)
{
    const QByteArray feedback = [] {
        TRichDocument doc;
        doc.SetText(QStringLiteral("See the chapter on valve disease."));
        return doc.SaveRtf();
    }();
    if (!db.transaction())
        throw EDatabaseError(db.lastError().text());
    ExecSql(db, "INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES (:b, :n, 2)",
            {{":b", bank}, {":n", "Generated " + bank}});
    TPrepared cat(db, "INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], [description], "
                      "[status]) VALUES (?, ?, ?, ?, ?, ?, 1)");
    cat.Run({bank, 1, 0, 1, 0, "Root"});
    for (int top = 0; top < 10; ++top) {
        const int topNo = 2 + top * 11;
        cat.Run({bank, topNo, 1, topNo, 1, QStringLiteral("Area %1").arg(top)});
        for (int sub = 1; sub <= 10; ++sub)
            cat.Run({bank, topNo + sub, 2, topNo + sub, topNo, QStringLiteral("Topic %1.%2").arg(top).arg(sub)});
    }
    TPrepared qn(db, "INSERT INTO [dbo].[qn] ([bank], [number], [version], [style], [status], [title], [synopsis], "
                     "[created], [createdby], [userst], [flags], [course], [skill]) VALUES (?, ?, -1, ?, 2, ?, ?, ?, "
                     "'writer', 1, 0, 'Medicine', 'Diagnosis')");
    TPrepared qncat(db, "INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], [itemnumber]) "
                        "VALUES (?, ?, -1, ?, ?)");
    TPrepared kwd(db, "INSERT INTO [dbo].[kwd] ([bank], [qnnumber], [qnversion], [keyword], [itemnumber]) VALUES "
                      "(?, ?, -1, ?, -1)");
    TPrepared link(db, "INSERT INTO [dbo].[qnqn] ([bank], [qnnumber1], [qnversion1], [qnnumber2], [link]) VALUES "
                       "(?, ?, -1, ?, ?)");
    const TQuestionStyle styles[] = {qsSingleCA, qsMultipleTF, qsSingleTF, qsExtended,
                                     qsEssay,    qsShortEssay, qsOSCE,     qsPMP};
    std::map<QString, std::unique_ptr<TPrepared>> base, items, stats, itemStats;
    for (TQuestionStyle s : styles) {
        const QString b = StyleTableNames[s];
        if (!base.count(b))
            base[b] = std::make_unique<TPrepared>(
                db, QStringLiteral("INSERT INTO [dbo].[%1] ([bank], [qnnumber], [version], [language], [feedback]) "
                                   "VALUES (?, ?, -1, 0, ?)")
                        .arg(b));
        const QString it = StyleItemTableNames[s];
        if (!it.isEmpty() && !items.count(it))
            items[it] = std::make_unique<TPrepared>(
                db, QStringLiteral("INSERT INTO [dbo].[%1] ([bank], [qnnumber], [version], [language], [itemnumber], "
                                   "[status]) VALUES (?, ?, -1, 0, ?, 0)")
                        .arg(it));
        const QString st = StyleStatsTableNames[s];
        if (!stats.count(st)) {
            QString cols = "[bank], [qnnumber], [version], [testno], [testdate], [cands], [mean]";
            QString vals = "?, ?, -1, ?, ?, ?, ?";
            if (StatsFacilityFields[s] == QLatin1String("facility")) {
                cols += ", [facility]";
                vals += ", ?";
            }
            stats[st] = std::make_unique<TPrepared>(
                db, QStringLiteral("INSERT INTO [dbo].[%1] (%2) VALUES (%3)").arg(st, cols, vals));
        }
        const QString ist = StyleItemStatsTableNames[s];
        if (!ItemStatsFacilityFields[s].isEmpty() && !itemStats.count(ist))
            itemStats[ist] = std::make_unique<TPrepared>(
                db, QStringLiteral("INSERT INTO [dbo].[%1] ([bank], [qnnumber], [version], [testno], [itemnumber], "
                                   "[cands], [facility], [pointbiser], [itemdisc]) VALUES (?, ?, -1, ?, ?, ?, ?, "
                                   "0.2, 0.3)")
                        .arg(ist));
    }
    for (int n = 1; n <= questions; ++n) {
        const TQuestionStyle s = styles[n % 8];
        qn.Run({bank, n, int(s), QStringLiteral("Question %1 on valve disease").arg(n),
                QStringLiteral("Synopsis %1").arg(n), SqlBindValue(QDateTime(QDate(2020, 1, 1), QTime(9, 0)))});
        qncat.Run({bank, n, 3 + (n % 110) / 11 * 11 + n % 10, -1});
        qncat.Run({bank, n, 2 + (n % 10) * 11, n % 4});
        kwd.Run({bank, n, QStringLiteral("valve")});
        kwd.Run({bank, n, QStringLiteral("kw%1").arg(n % 500)});
        link.Run({bank, n, n % questions + 1, 1 + n % 2});
        base[StyleTableNames[s]]->Run({bank, n, feedback});
        if (!StyleItemTableNames[s].isEmpty())
            for (int i = 0; i < 4; ++i)
                items[StyleItemTableNames[s]]->Run({bank, n, i});
        const bool facilityColumn = StatsFacilityFields[s] == QLatin1String("facility");
        for (int t = 1; t <= 5; ++t) {
            const double f = 0.3 + 0.1 * ((n + t) % 6);
            QVariantList v = {bank, n, t, SqlBindValue(QDateTime(QDate(2021, t, 10), QTime(9, 0))), 20 + t, f};
            if (facilityColumn)
                v << f;
            stats[StyleStatsTableNames[s]]->Run(v);
            if (!ItemStatsFacilityFields[s].isEmpty())
                for (int i = 0; i < 4; ++i)
                    itemStats[StyleItemStatsTableNames[s]]->Run({bank, n, t, i, 20 + t, f});
        }
    }
    if (!db.commit())
        throw EDatabaseError(db.lastError().text());
}

TDisplayQuestionOptions AllOptions()
{
    return TDisplayQuestionOptions::FromBits(~0u);
}

std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

void BM_Fill(benchmark::State &state, const QString &bank)
{
    std::size_t bytes = 0;
    int count = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        TDisplayQuestionList list;
        list.SetBankName(bank);
        count = list.Fill(AllOptions());
        state.PauseTiming();
        bytes = HeapInUse() - before;
        state.ResumeTiming();
    }
    state.counters["questions"] = count;
    state.counters["bytes_per_question"] = count ? double(bytes) / count : 0;
    state.counters["us_per_question"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BareQuery(benchmark::State &state, const QString &bank)
{
    TDisplayQuestionQueryInput input;
    input.Options = AllOptions();
    input.BankName = bank;
    input.Language = Defaults->Language;
    input.ShowOmit = Defaults->ShowOmit;
    input.ObjectivesTable = Defaults->ObjectivesTable;
    QSqlDatabase &db = MainConnection();
    const TDisplayQuestionQuery query = BuildDisplayQuestionQuery(TSqlDialect::ForDatabase(db).Backend(), input);
    // The same session setting the list runs its statement under.
    if (TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::PostgreSQL)
        ExecSql(db, "SELECT set_config('jit', 'off', false)");
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery q = PrepareSql(db, query.Sql, query.Params);
        q.setForwardOnly(true);
        if (!q.exec())
            throw EDatabaseError(q.lastError().text());
        const int columns = q.record().count();
        rows = 0;
        while (q.next()) {
            for (int i = 0; i < columns; ++i)
                benchmark::DoNotOptimize(q.value(i));
            ++rows;
        }
    }
    state.counters["questions"] = rows;
}

struct TBackendDb {
    QString Name;
    QString ConnectionName;
    QString PgDatabase; // dropped at the end
};

void Register(const TBackendDb &backend)
{
    for (int size : BankSizes) {
        const QString bank = BankOf(size);
        const QString suffix = QStringLiteral("/%1/%2").arg(backend.Name).arg(size);
        const QString connection = backend.ConnectionName;
        benchmark::RegisterBenchmark(("Fill" + suffix).toStdString().c_str(),
                                     [connection, bank](benchmark::State &s) {
                                         dmTHADOData->AttachConnection(QSqlDatabase::database(connection));
                                         BM_Fill(s, bank);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2.0);
        benchmark::RegisterBenchmark(("BareQuery" + suffix).toStdString().c_str(),
                                     [connection, bank](benchmark::State &s) {
                                         dmTHADOData->AttachConnection(QSqlDatabase::database(connection));
                                         BM_BareQuery(s, bank);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2.0);
    }
}

void Prepare(QSqlDatabase &db)
{
    dmTHADOData->AttachConnection(db);
    InstallFreshSchema(dmTHADOData->dbADOMain);
    for (int size : BankSizes)
        GenerateBank(dmTHADOData->dbADOMain, BankOf(size), size);
    // A database in use has planner statistics; a freshly filled one gets them here rather than from a
    // background run that may or may not have come by.
    ExecSql(dmTHADOData->dbADOMain, "ANALYZE");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TakeBankSizes(argc, argv);
    QGuiApplication app(argc, argv);
    TdmTHADOData data;
    Defaults->DateFormat = QStringLiteral("dd/mm/yyyy");
    Defaults->SubTestField = QStringLiteral("none");
    Defaults->ShowOmit = true;

    QTemporaryDir dir;
    std::vector<TBackendDb> backends;
    try {
        QSqlDatabase lite = QSqlDatabase::addDatabase("QSQLITE", "bench_sqlite");
        lite.setDatabaseName(dir.filePath("bench.db"));
        OpenConfigured(lite);
        Prepare(lite);
        backends.push_back({"SQLite", "bench_sqlite", {}});

        const QString pg = qEnvironmentVariable("TOLLHAVEN_TEST_PG");
        if (!pg.isEmpty()) {
            const QString name = QStringLiteral("bench_qlist_%1").arg(getpid());
            {
                QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", "bench_pg_admin");
                ApplyPgSettings(admin, pg);
                if (!admin.open())
                    throw EDatabaseError(admin.lastError().text());
                ExecSql(admin, "CREATE DATABASE " + name);
            }
            QSqlDatabase server = QSqlDatabase::addDatabase("QPSQL", "bench_pg");
            ApplyPgSettings(server, pg);
            server.setDatabaseName(name);
            OpenConfigured(server);
            ExecSql(server, "CREATE EXTENSION IF NOT EXISTS citext");
            Prepare(server);
            backends.push_back({"PostgreSQL", "bench_pg", name});
        }
    } catch (const std::exception &e) {
        std::cerr << "cannot prepare the benchmark databases: " << e.what() << '\n';
        return 1;
    }
    for (const TBackendDb &b : backends)
        Register(b);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    dmTHADOData->AttachConnection(QSqlDatabase());
    for (const TBackendDb &b : backends) {
        QSqlDatabase::database(b.ConnectionName).close();
        if (!b.PgDatabase.isEmpty()) {
            QSqlDatabase admin = QSqlDatabase::database("bench_pg_admin");
            QSqlQuery(admin).exec("DROP DATABASE " + b.PgDatabase);
        }
    }
    return 0;
}
