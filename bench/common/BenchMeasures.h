#pragma once
// What the list benchmarks measure alike: the time and heap of a fill, and the same statements run bare.
#include "data/SqlUtils.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <memory>

// The bytes malloc has handed out and not had back.
std::size_t HeapInUse();

// Times fill, which builds a list, sets count to its entries and hands the list over; the list is freed inside
// the timing. Sets the counters "questions", "bytes_per_question" (the heap the list held) and
// "bytes_left_per_question" (what its freeing left behind: signed, the heap may end below where it started).
void TimeFill(benchmark::State &state, const std::function<std::shared_ptr<void>(int &count)> &fill);

// The kilobytes a line of /proc/self/status gives ("VmRSS:" now, "VmHWM:" the peak); -1 when it cannot be read.
long ProcStatusKb(const char *key);
// Starts a new peak: "VmHWM:" falls back to the resident memory of this moment.
void ResetPeakResident();

// Runs the statement once, forward only, reading every value of every row and building nothing; returns the rows.
int ReadBare(QSqlDatabase &db, const QString &bracketSql, const TSqlParams &params);

// With TOLLHAVEN_BENCH_PROFILE set, runs each statement once and prints its time, rows and start to standard
// error (with the embedded database's plan too when the variable says "plan"): where the time of a fill goes,
// statement by statement.
void ProfileStatements(QSqlDatabase &db, const QList<QPair<QString, TSqlParams>> &statements);
