#include "bench/common/BenchMeasures.h"

#include "data/dmTHADOData.h"
#include "util/Exceptions.h"
#include <QFile>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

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
            const std::shared_ptr<void> list = fill(count);
            state.PauseTiming();
            bytes = HeapInUse() - before;
            state.ResumeTiming();
        }
        state.PauseTiming();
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
