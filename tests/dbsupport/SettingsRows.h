#pragma once
// The checked-in settings rows (tests/fixtures/data/settings-rows.tsv: root, section, key and value per line, split
// by tabs), written by an earlier build with every setting away from its default, and the same rows as a
// database holds them.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace testsupport
{

using TSettingsRow = QStringList; // root, section, key, value
// The roots of the file and the roots they stand for in the database under test.
using TSettingsRoots = std::map<QString, QString>;

// The file's machine root: the account name of whoever wrote it.
QString MachineRootToken();
QString SettingsRowsFile();
std::vector<TSettingsRow> SettingsFixtureRows();
// The rows of another file of the same form.
std::vector<TSettingsRow> SettingsRowsFrom(const QString &fileName);
void InsertSettingsRows(const QSqlDatabase &db, const std::vector<TSettingsRow> &rows, const TSettingsRoots &roots);
// The stored rows of the mapped roots, named by their roots in the file, in one order on every backend.
std::vector<TSettingsRow> StoredSettingsRows(const QSqlDatabase &db, const TSettingsRoots &roots);
// Fails naming the rows that one side has and the other lacks.
void ExpectSameSettingsRows(const std::vector<TSettingsRow> &actual, const std::vector<TSettingsRow> &expected);

} // namespace testsupport
