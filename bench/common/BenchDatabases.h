#pragma once
// The databases a benchmark runs on: a fresh embedded database in a temporary folder always, and a fresh
// database on the PostgreSQL server that TOLLHAVEN_TEST_PG names (libpq key/value text of a role that may
// create databases), dropped again at the end.
#include "bench/common/BenchFolder.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

struct TBenchBackend {
    QString Name;           // "SQLite" or "PostgreSQL"
    QString ConnectionName; // of QSqlDatabase::database
    QString PgDatabase;     // dropped at the end
};

class TBenchDatabases
{
public:
    // Opens the backends, each with a fresh schema; throws EDatabaseError. `prefix` names the connections
    // and the PostgreSQL database.
    explicit TBenchDatabases(const QString &prefix, bool withPostgres = true);
    ~TBenchDatabases();
    TBenchDatabases(const TBenchDatabases &) = delete;
    TBenchDatabases &operator=(const TBenchDatabases &) = delete;

    const std::vector<TBenchBackend> &Backends() const { return fBackends; }

private:
    QTemporaryDir fDir{BenchFolderTemplate()};
    QString fAdminConnection;
    std::vector<TBenchBackend> fBackends;
};

// Takes --bank_sizes=5000,20000 out of the arguments before the benchmark library reads them; `sizes` keeps
// its value when the flag is absent.
void TakeBankSizes(int &argc, char **argv, std::vector<int> &sizes);
// The same for another flag (its whole text up to the values, "--page_sizes=").
void TakeSizes(int &argc, char **argv, const std::string &flag, std::vector<int> &sizes);
// Takes --backend=postgres out of the arguments; true when it was given.
bool TakePostgresFlag(int &argc, char **argv);

// The frame of a benchmark program over the backends: names the time zone, runs offscreen, takes --bank_sizes into
// bankSizes, makes the application and the data module, lets configure set the settings, opens the backends
// (connections and database named by prefix), prepares each with the main connection attached to it, registers
// each benchmark set, runs what the arguments select and closes the backends again. Returns the program's exit
// code (1 when preparing fails).
int RunOnBackends(int &argc, char **argv, const QString &prefix, std::vector<int> &bankSizes,
                  const std::function<void()> &configure, const std::function<void(QSqlDatabase &)> &prepare,
                  const std::function<void(const TBenchBackend &)> &registerOn);

// Registers run as name + "/" + the backend's name, on the backend's connection, in milliseconds of elapsed time
// measured for at least a second.
void RegisterOnBackend(const TBenchBackend &backend, const QString &name, std::function<void(benchmark::State &)> run);

// The rest of a benchmark's main once its settings are made: the benchmark library's arguments read, the
// databases opened, each backend prepared and its benchmarks registered by prepare, the benchmarks run and the
// databases dropped. 0, or 1 for unknown arguments or databases that cannot be prepared.
int RunOnBenchDatabases(int &argc, char **argv, const QString &prefix,
                        const std::function<void(const TBenchBackend &)> &prepare);
