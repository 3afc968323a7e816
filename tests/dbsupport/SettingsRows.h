#pragma once
// The checked-in settings rows (tests/fixtures/data/settings-rows.tsv: root, section, key and value per line, split
// by tabs), written by an earlier build with every setting away from its default, and the same rows as a
// database holds them.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <vector>

class TDefaults;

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

// A test's program starts, each with a settings object of its own put in place, as the main window makes it. The
// object a start before put in place goes; the one before the test comes back at End (called before the
// database of the test is closed).
class TSettingsStarts
{
public:
    // The new object, logged on as user with the bank open, before any settings are read.
    TDefaults &Fresh(const QSqlDatabase &db, const QString &user, const QString &bank);
    void End();

private:
    QTemporaryDir fLogDir;
    std::unique_ptr<TDefaults> fDefaults;
    TDefaults *fPrevious = nullptr;
};

} // namespace testsupport
