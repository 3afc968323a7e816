/*
 * Carries settings rows from a tab-separated file into the userconfig table and back, and compares
 * two sets of them. A map from file roots to database roots is applied on insert and turned round
 * on reading, so that both sides use the file's names. Separately, TSettingsStarts swaps a new
 * TDefaults into the global Defaults for each start and puts the earlier one back at the end.
 */
#include "tests/dbsupport/SettingsRows.h"

#include "data/Defaults.h"
#include "data/SqlUtils.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace testsupport
{

QString MachineRootToken()
{
    return QStringLiteral("@machine");
}

QString SettingsRowsFile()
{
    return FixturePath(QStringLiteral("data/settings-rows.tsv"));
}

std::vector<TSettingsRow> SettingsFixtureRows()
{
    return SettingsRowsFrom(SettingsRowsFile());
}

std::vector<TSettingsRow> SettingsRowsFrom(const QString &fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    std::vector<TSettingsRow> rows;
    // The newline at the end of a file leaves an empty piece, which is skipped. split keeps empty
    // fields, so a row with an empty value still has the four that InsertSettingsRows indexes.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            rows.push_back(QString::fromUtf8(line).split(QLatin1Char('\t')));
    return rows;
}

void InsertSettingsRows(const QSqlDatabase &db, const std::vector<TSettingsRow> &rows, const TSettingsRoots &roots)
{
    for (const TSettingsRow &row : rows) {
        // A root missing from the map is written as it stands, but StoredSettingsRows leaves such
        // rows out.
        const auto root = roots.find(row[0]);
        ExecSqlValues(db,
                      "INSERT INTO [dbo].[userconfig] ([configroot], [configsection], [configkey], [configvalue]) "
                      "VALUES (?, ?, ?, ?)",
                      {root == roots.end() ? row[0] : root->second, row[1], row[2], row[3]});
    }
}

std::vector<TSettingsRow> StoredSettingsRows(const QSqlDatabase &db, const TSettingsRoots &roots)
{
    QSqlQuery q =
        ExecSql(db, "SELECT [configroot], [configsection], [configkey], [configvalue] FROM [dbo].[userconfig]");
    std::vector<TSettingsRow> rows;
    while (q.next()) {
        const QString root = q.value(0).toString();
        const auto named = std::find_if(roots.begin(), roots.end(), [&](const auto &r) { return r.second == root; });
        if (named != roots.end())
            rows.push_back({named->first, q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ExpectSameSettingsRows(const std::vector<TSettingsRow> &actual, const std::vector<TSettingsRow> &expected)
{
    auto text = [](const std::vector<TSettingsRow> &rows) {
        std::vector<std::string> lines;
        for (const TSettingsRow &row : rows)
            lines.push_back(row.join(QLatin1Char('|')).toStdString());
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    const std::vector<std::string> a = text(actual), e = text(expected);
    std::vector<std::string> extra, missing;
    // set_difference needs both lists sorted and counts duplicates: a row twice in actual and once
    // in expected is reported once as extra.
    std::set_difference(a.begin(), a.end(), e.begin(), e.end(), std::back_inserter(extra));
    std::set_difference(e.begin(), e.end(), a.begin(), a.end(), std::back_inserter(missing));
    EXPECT_TRUE(extra.empty() && missing.empty()) << "rows not expected: " << ::testing::PrintToString(extra)
                                                  << "\nrows missing: " << ::testing::PrintToString(missing);
    EXPECT_EQ(a.size(), e.size());
}

TDefaults &TSettingsStarts::Fresh(const QSqlDatabase &db, const QString &user, const QString &bank)
{
    auto fresh = std::make_unique<TDefaults>();
    TDefaults *replaced = Defaults.Replace(fresh.get());
    // Only the first start since End meets the object from before the test. The move below
    // destroys the previous start's object, after Defaults has stopped pointing to it, so
    // references returned earlier end there.
    if (!fDefaults)
        fPrevious = replaced;
    fDefaults = std::move(fresh);
    TDefaults &d = *fDefaults;
    d.SetConnectionName(db.connectionName());
    d.SetTempFilesDir(fLogDir.path());
    d.Connected = true;
    d.SetCurrentUser(user, true);
    d.LastUser = user;
    d.LastBank = bank;
    return d;
}

void TSettingsStarts::End()
{
    // The earlier object is back in place before the last one is destroyed; without a start,
    // nothing changes.
    if (fDefaults)
        Defaults.Replace(fPrevious);
    fDefaults.reset();
}

} // namespace testsupport
