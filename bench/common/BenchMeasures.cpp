/*
 * Measures what a list fill costs in time and heap, and what its SQL costs without the list.
 * TimeFill brackets each fill with two readings of HeapInUse, while ReadBare runs a statement and
 * discards its values, which gives the share of the database and driver alone. ProfileStatements
 * prints such bare runs one by one, and the last two functions read and reset the process's memory
 * figures under /proc.
 */
#include "bench/common/BenchMeasures.h"

#include "data/SqlDialect.h"
#include "data/dmTHADOData.h"
#include "util/Exceptions.h"
#include <QElapsedTimer>
#include <QFile>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <iostream>
#include <malloc.h>

std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

void TimeFill(benchmark::State &state, const std::function<std::shared_ptr<void>(int &count)> &fill)
{
    std::size_t bytes = 0;
    double left = 0;
    int count = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        {
            // The inner block sets the list's lifetime: the heap is read with the clock stopped
            // while the list lives, then the closing brace frees it with the clock running.
            const std::shared_ptr<void> list = fill(count);
            state.PauseTiming();
            bytes = HeapInUse() - before;
            state.ResumeTiming();
        }
        state.PauseTiming();
        // Both readings become doubles first, since an unsigned difference would wrap when the
        // heap ends lower than it began. The counters show the last iteration's figures.
        left = double(HeapInUse()) - double(before);
        state.ResumeTiming();
    }
    state.counters["questions"] = count;
    state.counters["bytes_per_question"] = count ? double(bytes) / count : 0;
    state.counters["bytes_left_per_question"] = count ? left / count : 0;
}

int ReadBare(QSqlDatabase &db, const QString &bracketSql, const TSqlParams &params)
{
    QSqlQuery q = PrepareSql(db, bracketSql, params);
    q.setForwardOnly(true);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    const int columns = q.record().count();
    int rows = 0;
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            benchmark::DoNotOptimize(q.value(i));
        ++rows;
    }
    return rows;
}

void ProfileStatements(QSqlDatabase &db, const QList<QPair<QString, TSqlParams>> &statements)
{
    if (!qEnvironmentVariableIsSet("TOLLHAVEN_BENCH_PROFILE"))
        return;
    // EXPLAIN QUERY PLAN is SQLite's syntax, so "plan" on another backend prints the times alone.
    const bool plans = qEnvironmentVariable("TOLLHAVEN_BENCH_PROFILE") == QLatin1String("plan") &&
                       TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::SQLite;
    for (const auto &[sql, params] : statements) {
        QElapsedTimer clock;
        clock.start();
        const int read = ReadBare(db, sql, params);
        std::cerr << clock.nsecsElapsed() / 1e6 << " ms, " << read << " rows: " << sql.left(160).toStdString() << '\n';
        if (plans) {
            QSqlQuery plan = PrepareSql(db, QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params);
            if (plan.exec())
                while (plan.next())
                    std::cerr << "    " << plan.value(3).toString().toStdString() << '\n';
        }
    }
}

long ProcStatusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

void ResetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}
