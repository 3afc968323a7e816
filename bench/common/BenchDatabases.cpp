/*
 * Gives benchmark programs their databases and their command-line handling. RunOnBackends takes
 * the program's own flag out of the arguments, makes the Qt application and the data module and
 * hands over to RunOnBenchDatabases, which opens the backends through TBenchDatabases, lets a
 * callback fill them and register benchmarks, and then runs these. Registering and running are
 * separate phases, so a benchmark attaches its connection to the shared dmTHADOData again when it
 * runs. The databases are closed, and the PostgreSQL one dropped, when TBenchDatabases is
 * destroyed.
 */
#include "bench/common/BenchDatabases.h"

#include "data/DbConnection.h"
#include "data/ParallelReads.h"
#include "data/SchemaScripts.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "util/DateTime.h"

#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <iostream>
#include <memory>

TBenchDatabases::TBenchDatabases(const QString &prefix, bool withPostgres)
{
    const QString liteName = prefix + QStringLiteral("_sqlite");
    QSqlDatabase lite = QSqlDatabase::addDatabase("QSQLITE", liteName);
    lite.setDatabaseName(fDir.filePath("bench.db"));
    OpenConfigured(lite);
    InstallFreshSchema(lite);
    fBackends.push_back({"SQLite", liteName, {}});

    const QString pg = qEnvironmentVariable("TOLLHAVEN_TEST_PG");
    if (!withPostgres || pg.isEmpty())
        return;
    // The process id keeps two runs on one server apart: prefix "lists" in process 4711 gives
    // lists_4711. The name goes unquoted into the SQL below, so the prefix must be a plain
    // lower-case identifier.
    const QString name = QStringLiteral("%1_%2").arg(prefix).arg(getpid());
    // This connection stays registered until the destructor, because PostgreSQL cannot drop a
    // database from a connection to that same database.
    fAdminConnection = prefix + QStringLiteral("_pg_admin");
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", fAdminConnection);
        ApplyLibpqSettings(admin, pg);
        if (!admin.open())
            throw EDatabaseError(admin.lastError().text());
        ExecSql(admin, "CREATE DATABASE " + name);
    }
    const QString serverName = prefix + QStringLiteral("_pg");
    QSqlDatabase server = QSqlDatabase::addDatabase("QPSQL", serverName);
    ApplyLibpqSettings(server, pg);
    server.setDatabaseName(name);
    OpenConfigured(server);
    ExecSql(server, "CREATE EXTENSION IF NOT EXISTS citext");
    InstallFreshSchema(server);
    fBackends.push_back({"PostgreSQL", serverName, name});
}

TBenchDatabases::~TBenchDatabases()
{
    for (const TBenchBackend &b : fBackends) {
        // The reading connections kept open for it would keep the database from being dropped.
        CloseKeptReadingConnections(QSqlDatabase::database(b.ConnectionName, false));
        // The false keeps the lookup from opening the connection again. PostgreSQL refuses to drop
        // a database that still has sessions, so the close comes before the DROP.
        QSqlDatabase::database(b.ConnectionName, false).close();
        if (!b.PgDatabase.isEmpty())
            QSqlQuery(QSqlDatabase::database(fAdminConnection)).exec("DROP DATABASE " + b.PgDatabase);
    }
}

void TakeBankSizes(int &argc, char **argv, std::vector<int> &sizes)
{
    TakeSizes(argc, argv, "--bank_sizes=", sizes);
}

void TakeSizes(int &argc, char **argv, const std::string &flag, std::vector<int> &sizes)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(flag, 0) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        // A repeated flag replaces the earlier list. Entries that are not positive numbers are
        // passed over: "5000,x,0,20000" gives 5000 and 20000.
        sizes.clear();
        for (const QString &v : QString::fromStdString(arg.substr(flag.size())).split(',', Qt::SkipEmptyParts))
            if (v.toInt() > 0)
                sizes.push_back(v.toInt());
    }
    argc = kept;
}

int RunOnBenchDatabases(int &argc, char **argv, const QString &prefix,
                        const std::function<void(const TBenchBackend &)> &prepare)
{
    benchmark::Initialize(&argc, argv);
    // Whatever the library did not take is an error here, so a program's own flags must be out of
    // argv before this call.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::unique_ptr<TBenchDatabases> databases;
    try {
        databases = std::make_unique<TBenchDatabases>(prefix);
        for (const TBenchBackend &b : databases->Backends())
            prepare(b);
    } catch (const std::exception &e) {
        std::cerr << "cannot prepare the benchmark databases: " << e.what() << '\n';
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The data module lets go of its connection before the databases behind it are closed and
    // dropped.
    dmTHADOData->AttachConnection(QSqlDatabase());
    databases.reset();
    return 0;
}

int RunOnBackends(int &argc, char **argv, const QString &prefix, std::vector<int> &bankSizes,
                  const std::function<void()> &configure, const std::function<void(QSqlDatabase &)> &prepare,
                  const std::function<void(const TBenchBackend &)> &registerOn)
{
    NameSystemTimeZone();
    // Qt reads the platform name while the application object is built, so this must stand before
    // QGuiApplication.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TakeBankSizes(argc, argv, bankSizes);
    QGuiApplication app(argc, argv);
    TdmTHADOData data;
    configure();
    return RunOnBenchDatabases(argc, argv, prefix, [&](const TBenchBackend &b) {
        QSqlDatabase db = QSqlDatabase::database(b.ConnectionName);
        dmTHADOData->AttachConnection(db);
        prepare(db);
        registerOn(b);
    });
}

void RegisterOnBackend(const TBenchBackend &backend, const QString &name, std::function<void(benchmark::State &)> run)
{
    const QString connection = backend.ConnectionName;
    benchmark::RegisterBenchmark((name + QLatin1Char('/') + backend.Name).toStdString().c_str(),
                                 [connection, run](benchmark::State &s) {
                                     // All backends are prepared before the first benchmark runs,
                                     // which leaves the last one attached; without this line a
                                     // SQLite benchmark could run on PostgreSQL. It stands ahead
                                     // of run's measuring loop and so is not timed.
                                     dmTHADOData->AttachConnection(QSqlDatabase::database(connection));
                                     run(s);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
}

bool TakePostgresFlag(int &argc, char **argv)
{
    bool postgres = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--backend=postgres")
            postgres = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return postgres;
}
