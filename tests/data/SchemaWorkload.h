#pragma once
// A small sitting's statistics written, changed and partly taken back, so that the sums the triggers keep (or an
// upgrade rebuilds) can be compared between databases.
#include <QSqlDatabase>
#include <QStringList>

namespace schemaworkload
{

// A bank with multiple true/false and extended-matching uses over three sittings, with zero, missing and
// out-of-range values among them. Raises when a statement fails.
void WriteStatistics(const QSqlDatabase &db);
// Updates, deletes and item rows of a use that was never recorded, each of which the sums must follow or ignore.
void ChangeStatistics(const QSqlDatabase &db);
// The tables that hold the sums.
QStringList SumTables();

} // namespace schemaworkload
