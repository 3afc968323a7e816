/*
 * Keeps a bank's exam template in settings rows: the filter settings in one section for the main
 * template and one per preset, and the group grid in four sections, by kind of group and by way of
 * counting. Loading hands out a change count beside the values; the caller gives it back on
 * saving, and the save runs in a transaction that returns the next count. Groups are built from
 * the bank's present categories or objectives, and the stored grid only supplies their order,
 * numbers and deleted marks. The remaining methods collect distinct values from the question
 * tables as choices for the filters.
 */
#include "exam/ExamTemplateStore.h"

#include "data/DatabaseIniFile.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/RowVersion.h"
#include "data/SqlUtils.h"
#include "data/StoredProcs.h"
#include "data/dmTHADOData.h"
#include "util/StyleTables.h"
#include "util/SysUtils.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <memory>

namespace
{

const QString kTemplate = QStringLiteral("Template");
const QString kPresetPrefix = QStringLiteral("Template_");

// Every save of a template's settings writes this key, so its row carries the template's change count.
const QString kVersionKey = QStringLiteral("New");
// The grid's first row is there after every save: its row carries the grid's count.
const QString kGridVersionKey = QStringLiteral("00000001");
// That row's value in a grid with no group. Without a semicolon it names no group, so the grid reads as empty; the
// row stays so that the grid's count goes on, and a save of the grid read before another user gave it groups (or
// took them away) is refused.
const QString kNoGroups = QStringLiteral("no groups");

// The connection the settings rows are read and written through.
QSqlDatabase SettingsConnection()
{
    // The false keeps Qt from opening the connection here, so it must already be open.
    return QSqlDatabase::database(Defaults->ConnectionName(), false);
}

// The filter is a LIKE pattern, in which the underscore of a preset's section is itself a
// wildcard. Callers that want exactly one section therefore pass its name through LikeLiteral.
std::unique_ptr<TDatabaseIniFile> OpenSettings(const QString &root, const QString &sectionFilter)
{
    auto ini = std::make_unique<TDatabaseIniFile>(Defaults->ConnectionName());
    ini->SetSectionFilter(sectionFilter);
    ini->ChangeRoot(root, true);
    return ini;
}

// "." always; the locale's separator too, as an older version wrote it.
bool ReadNumber(const QString &text, double &value)
{
    // The "." reading is tried first, so "1.250" is 1.25 even where the locale groups thousands
    // with a dot. Only text that fails it, such as "0,5", is read by the locale.
    const QString t = text.trimmed();
    return TryStrToFloat(t, value) || TryStrToFloat(t, value, LocalFormatSettings());
}

} // namespace

// Missing or unreadable text gives NAN rather than 0, because 0 is a usable bound.
float TExamTemplateStore::BoundValue(const QString &text)
{
    double value = 0;
    return ReadNumber(text, value) ? float(value) : NAN;
}

// Seven digits hide the noise of widening a float: 0.1f is written as "0.1", not "0.1000000015".
// QString::number ignores the locale, so BoundValue reads the text back anywhere.
QString TExamTemplateStore::BoundText(float value)
{
    return std::isnan(value) ? QStringLiteral("NAN") : QString::number(double(value), 'g', 7);
}

namespace
{

float ReadBound(TDatabaseIniFile &ini, const QString &section, const QString &key)
{
    return TExamTemplateStore::BoundValue(ini.ReadString(section, key, QString()));
}

void WriteBound(TDatabaseIniFile &ini, const QString &section, const QString &key, float value)
{
    ini.WriteString(section, key, TExamTemplateStore::BoundText(value));
}

// A sorted list of distinct texts that starts with an empty entry.
QStringList SortedWithEmpty(QStringList values)
{
    std::sort(values.begin(), values.end(),
              [](const QString &a, const QString &b) { return AnsiCompareText(a, b) < 0; });
    values.prepend(QString());
    return values;
}

// Trims, drops blanks and keeps the first spelling met: " Heart" followed by "HEART" leaves only
// "Heart". As blanks never get in, the entry SortedWithEmpty puts in front is the only empty one.
void AddDistinct(QStringList &values, const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return;
    for (const QString &known : values)
        if (known.compare(v, Qt::CaseInsensitive) == 0)
            return;
    values << v;
}

} // namespace

TExamTemplateStore::TExamTemplateStore(const QString &bankFileName, const QString &user)
    : fBank(bankFileName), fUser(user)
{
}

// An empty preset name stands for the main template; "Cardio" gives "Template_Cardio".
QString TExamTemplateStore::SettingsSection(const QString &preset)
{
    return preset.isEmpty() ? kTemplate : kPresetPrefix + preset;
}

QStringList TExamTemplateStore::PresetNames() const
{
    // The pattern also lets through the main section and any other name that merely begins with
    // "Template", so the loop below sorts those out.
    auto ini = OpenSettings(fBank, QStringLiteral("Template%"));
    QStringList sections = ini->ReadSections();
    // Runs backwards so that removing an entry does not shift one that is still to be looked at.
    for (int i = sections.size() - 1; i >= 0; --i) {
        if (sections[i].compare(kTemplate, Qt::CaseInsensitive) == 0 ||
            !sections[i].startsWith(kPresetPrefix, Qt::CaseInsensitive))
            sections.removeAt(i);
        else
            sections[i] = sections[i].mid(kPresetPrefix.size());
    }
    // The empty name in front is the main template, as SettingsSection understands it.
    sections.prepend(QString());
    return sections;
}

bool TExamTemplateStore::PresetExists(const QString &preset) const
{
    // The empty name is ruled out first, because PresetNames lists it for the main template and
    // the search would find it.
    return !preset.isEmpty() && PresetNames().contains(preset);
}

// A section or key that isn't stored yields the defaults given here, so a new template loads with
// its filters off. The keys and defaults have to stay in step with WriteSettings.
TTemplateSettings TExamTemplateStore::LoadSettings(const QString &preset, qint64 *version) const
{
    const QString section = SettingsSection(preset);
    // The count is read before the values: a save that comes between makes the count older than the values,
    // which refuses a save that would have been safe, never the other way round.
    if (version)
        *version = SettingsSectionVersion(SettingsConnection(), fBank, section, kVersionKey);
    auto ini = OpenSettings(fBank, TDatabaseIniFile::LikeLiteral(section));
    TTemplateSettings s;
    s.NewQuestions = ini->ReadInteger(section, QStringLiteral("New"), -1);
    s.TestQuestions = ini->ReadInteger(section, QStringLiteral("Test"), 0);
    s.UsedMonths = ini->ReadInteger(section, QStringLiteral("Months"), -1);
    s.OmitQuestions = ini->ReadInteger(section, QStringLiteral("Omit"), -1);
    const QString status = ini->ReadString(section, QStringLiteral("Status"), QString());
    // "\r\n" comes first in the pattern so that the pair counts as one break. WriteSettings ends
    // every name with a break, which leaves an empty last piece that is skipped here.
    for (const QString &line : status.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        if (!line.isEmpty())
            s.UserStatus << line;
    s.Facility = ini->ReadBool(section, QStringLiteral("Facility"), false);
    s.FacilityLow = ReadBound(*ini, section, QStringLiteral("Facility Low"));
    s.FacilityHigh = ReadBound(*ini, section, QStringLiteral("Facility High"));
    s.PointBiserial = ini->ReadBool(section, QStringLiteral("Point Biserial"), false);
    s.PointBiserialLow = ReadBound(*ini, section, QStringLiteral("Point Biserial Low"));
    s.PointBiserialHigh = ReadBound(*ini, section, QStringLiteral("Point Biserial High"));
    s.Discrimination = ini->ReadBool(section, QStringLiteral("Discrimination"), false);
    s.DiscriminationLow = ReadBound(*ini, section, QStringLiteral("Discrimination Low"));
    s.DiscriminationHigh = ReadBound(*ini, section, QStringLiteral("Discrimination High"));
    s.StatsSubject = ini->ReadString(section, QStringLiteral("Stats Subject"), QString());
    s.StatsFilter = ini->ReadString(section, QStringLiteral("Stats Filter"), QString());
    s.MostRecent = ini->ReadBool(section, QStringLiteral("Most Recent"), false);
    s.CheckQuestion = ini->ReadBool(section, QStringLiteral("Check Question"), false);
    // Unlike the other switches, this one is on when nothing is stored.
    s.CheckItems = ini->ReadBool(section, QStringLiteral("Check Items"), true);
    s.Keyword = ini->ReadString(section, QStringLiteral("Keyword"), QString());
    const int style = ini->ReadInteger(section, QStringLiteral("Style"), 0);
    s.QuestionStyle = QuestionStyleOfNumber(style);
    s.WriterCode = ini->ReadString(section, QStringLiteral("Writer Code"), QString());
    s.Stage2Ref = ini->ReadString(section, QStringLiteral("Stage 2 Ref"), QString());
    return s;
}

// The count passed in is the one LoadSettings gave; the result is the count to pass with the next
// save. WriteSettings opens its own settings object, but on the same named connection, so its rows
// fall inside this transaction.
qint64 TExamTemplateStore::SaveSettings(const QString &preset, const TTemplateSettings &s,
                                        std::optional<qint64> loaded) const
{
    const QString section = SettingsSection(preset);
    QSqlDatabase db = SettingsConnection();
    TTransaction transaction(db);
    const qint64 saved =
        SaveSettingsSection(db, fBank, section, kVersionKey, loaded, [&] { WriteSettings(section, s); });
    transaction.Commit();
    return saved;
}

// Writes every key, also those of filters that are off, so no value from an earlier save stays
// behind. It must run inside SaveSettingsSection's callback, as SaveSettings arranges, for the
// change count to cover it.
void TExamTemplateStore::WriteSettings(const QString &section, const TTemplateSettings &s) const
{
    auto ini = OpenSettings(fBank, TDatabaseIniFile::LikeLiteral(section));
    ini->WriteInteger(section, QStringLiteral("New"), s.NewQuestions);
    ini->WriteInteger(section, QStringLiteral("Test"), s.TestQuestions);
    ini->WriteInteger(section, QStringLiteral("Months"), s.UsedMonths);
    ini->WriteInteger(section, QStringLiteral("Omit"), s.OmitQuestions);
    QString status;
    for (const QString &name : s.UserStatus)
        status += name + QStringLiteral("\r\n");
    ini->WriteString(section, QStringLiteral("Status"), status);
    ini->WriteBool(section, QStringLiteral("Facility"), s.Facility);
    WriteBound(*ini, section, QStringLiteral("Facility Low"), s.FacilityLow);
    WriteBound(*ini, section, QStringLiteral("Facility High"), s.FacilityHigh);
    ini->WriteBool(section, QStringLiteral("Point Biserial"), s.PointBiserial);
    WriteBound(*ini, section, QStringLiteral("Point Biserial Low"), s.PointBiserialLow);
    WriteBound(*ini, section, QStringLiteral("Point Biserial High"), s.PointBiserialHigh);
    ini->WriteBool(section, QStringLiteral("Discrimination"), s.Discrimination);
    WriteBound(*ini, section, QStringLiteral("Discrimination Low"), s.DiscriminationLow);
    WriteBound(*ini, section, QStringLiteral("Discrimination High"), s.DiscriminationHigh);
    ini->WriteString(section, QStringLiteral("Stats Subject"), s.StatsSubject);
    ini->WriteString(section, QStringLiteral("Stats Filter"), s.StatsFilter);
    ini->WriteBool(section, QStringLiteral("Most Recent"), s.MostRecent);
    ini->WriteBool(section, QStringLiteral("Check Question"), s.CheckQuestion);
    ini->WriteBool(section, QStringLiteral("Check Items"), s.CheckItems);
    ini->WriteString(section, QStringLiteral("Keyword"), s.Keyword);
    // Stored as the enum's number and turned back by QuestionStyleOfNumber, so renumbering the
    // styles would change the meaning of stored templates.
    ini->WriteInteger(section, QStringLiteral("Style"), int(s.QuestionStyle));
    ini->WriteString(section, QStringLiteral("Writer Code"), s.WriterCode);
    ini->WriteString(section, QStringLiteral("Stage 2 Ref"), s.Stage2Ref);
    ini->UpdateFile();
}

// Does nothing for a name that isn't stored, nor for the empty name, so the main template can't be
// deleted this way. The erase shares a transaction with the change count, as a save does.
void TExamTemplateStore::DeletePreset(const QString &preset, std::optional<qint64> loaded) const
{
    if (!PresetExists(preset))
        return;
    const QString section = SettingsSection(preset);
    QSqlDatabase db = SettingsConnection();
    TTransaction transaction(db);
    DeleteSettingsSection(db, fBank, section, kVersionKey, loaded, [&] {
        auto ini = OpenSettings(fBank, TDatabaseIniFile::LikeLiteral(section));
        ini->EraseSection(section);
        ini->UpdateFile();
    });
    transaction.Commit();
}

// Each of the four combinations has a grid of its own, for example "CategoriesMinMax" or
// "ObjectivesPercent", so switching mode leaves the other grids' numbers alone.
QString TExamTemplateStore::GridSection(bool objectives, bool percentage)
{
    return QString(objectives ? QStringLiteral("Objectives") : QStringLiteral("Categories")) +
           (percentage ? QStringLiteral("Percent") : QStringLiteral("MinMax"));
}

// The name goes last, after the semicolon, so it may hold commas and semicolons itself:
// ReadGridValue cuts at the first semicolon only. 12.5 percent for "Heart" gives "12.50,0;Heart";
// the percentage is kept to two decimals.
QString TExamTemplateStore::GridValue(const TTemplateGroup &group, bool percentage)
{
    // Format works in the fixed format, so the percentage is written with "." in every locale.
    if (percentage)
        return Format(QStringLiteral("%3.2f,%d;%s"), {double(group.Percent), group.Deleted ? 1 : 0, group.Name});
    // Minimum 2 and maximum 5 for "Heart", not deleted, gives "2,5,0;Heart".
    return Format(QStringLiteral("%d,%d,%d;%s"), {group.Min, group.Max, group.Deleted ? 1 : 0, group.Name});
}

// Returns false, with group and name untouched, only when there is no semicolon. Otherwise it sets
// just the parts the text holds, and Deleted is only ever switched on, so the caller's group must
// start out with the values that missing parts should keep.
bool TExamTemplateStore::ReadGridValue(const QString &value, bool percentage, TTemplateGroup &group, QString &name)
{
    const int semicolon = value.indexOf(QLatin1Char(';'));
    if (semicolon < 0)
        return false;
    name = value.mid(semicolon + 1);
    QStringList parts = value.left(semicolon).split(QLatin1Char(','));
    // A part that can't be read counts as 0 and does not make the row fail.
    auto number = [](const QString &text) {
        double v = 0;
        return ReadNumber(text, v) ? v : 0.0;
    };
    auto integer = [](const QString &text) { return StrToIntDef(text.trimmed(), 0); };
    if (percentage) {
        // Three parts can only be a percentage an older version wrote with a decimal comma: "12,50,0".
        if (parts.size() >= 3)
            parts = {parts[0] + QLatin1Char('.') + parts[1], parts[2]};
        // For "12,50,0" the parts are now "12.50" and "0", giving 12.5 percent and no deleted
        // mark.
        if (!parts.isEmpty())
            group.Percent = float(number(parts[0]));
        if (parts.size() >= 2 && parts[1].trimmed() == QLatin1String("1"))
            group.Deleted = true;
    } else {
        if (!parts.isEmpty())
            group.Min = integer(parts[0]);
        if (parts.size() >= 2)
            group.Max = integer(parts[1]);
        if (parts.size() >= 3 && parts[2].trimmed() == QLatin1String("1"))
            group.Deleted = true;
    }
    return true;
}

// Builds a fresh group for each category or objective the bank has now. The path is trimmed
// because LoadGroups matches it against trimmed stored names; Category is filled in for categories
// only.
std::vector<std::unique_ptr<TTemplateGroup>> TExamTemplateStore::Candidates(bool objectives) const
{
    std::vector<std::unique_ptr<TTemplateGroup>> candidates;
    const QList<QSqlRecord> rows =
        objectives ? sp_bankobjectives(MainConnection(), fBank) : sp_bankcat(MainConnection(), fBank, -1);
    for (const QSqlRecord &row : rows) {
        auto group = std::make_unique<TTemplateGroup>();
        group->Name = row.value(QStringLiteral("path")).toString().trimmed();
        if (!objectives)
            group->Category = row.value(QStringLiteral("catnumber")).toInt();
        candidates.push_back(std::move(group));
    }
    return candidates;
}

// Fills groups with the stored rows first, in their saved order, then with the bank's groups that
// have no row. Stored names the bank no longer has are dropped. With reset the stored grid is not
// read, and all groups come in the bank's order.
void TExamTemplateStore::LoadGroups(bool objectives, bool percentage, bool reset, TTemplateGroups &groups,
                                    qint64 *version) const
{
    groups.Clear();
    // Read before the rows, as the settings' count is; also on a reset, whose save goes over the stored grid.
    if (version)
        *version = SettingsSectionVersion(SettingsConnection(), GridRoot(), GridSection(objectives, percentage),
                                          kGridVersionKey);
    std::vector<std::unique_ptr<TTemplateGroup>> candidates = Candidates(objectives);
    // Looked up by name without regard to case; the first of equal names wins.
    TStringListOf<TTemplateGroup> byName(false);
    // The list holds plain pointers, which stay good when take moves a group's ownership, since
    // the group itself does not move.
    for (const auto &c : candidates)
        byName.AddObject(c->Name, c.get());
    // Moves ownership of one group from candidates to groups, leaving a null entry that the last
    // loop passes over.
    auto take = [&](TTemplateGroup *group) {
        for (auto &c : candidates)
            if (c.get() == group) {
                // Copied before the move, because c is null once its group has been handed over.
                const QString key = c->Name;
                groups.AddObject(key, std::move(c));
                return;
            }
    };
    if (!reset) {
        const QString section = GridSection(objectives, percentage);
        auto ini = OpenSettings(GridRoot(), TDatabaseIniFile::LikeLiteral(section));
        QStringList keys = ini->ReadSection(section);
        // The keys are numbers padded to eight digits, so sorting them as text restores the grid's
        // order: "00000002" comes before "00000010".
        std::sort(keys.begin(), keys.end());
        for (const QString &key : keys) {
            const QString value = ini->ReadString(section, key, QString());
            // The row is read into a throwaway group first, since its name must be known before
            // the real group can be found.
            TTemplateGroup probe;
            QString name;
            if (!ReadGridValue(value, percentage, probe, name))
                continue;
            const int at = byName.IndexOf(name.trimmed());
            if (at < 0)
                continue;
            TTemplateGroup *group = byName.Items(at);
            // A second row for the same group is ignored, so the first one decides its place and
            // its numbers.
            if (groups.IndexOfObject(group) >= 0)
                continue;
            // Only the parts the row holds change the group.
            ReadGridValue(value, percentage, *group, name);
            take(group);
        }
    }
    // What is left here has no stored row, for instance a category added to the bank since the
    // last save, and goes to the end.
    for (auto &c : candidates)
        if (c) {
            const QString key = c->Name;
            groups.AddObject(key, std::move(c));
        }
}

// Stores rows in the given order as the grid, followed by the remaining groups marked as deleted,
// so that a later load still knows their numbers and that they were taken out.
qint64 TExamTemplateStore::SaveGroups(bool objectives, bool percentage, const std::vector<TTemplateGroup *> &rows,
                                      TTemplateGroups &groups, std::optional<qint64> loaded) const
{
    const QString section = GridSection(objectives, percentage);
    std::vector<TTemplateGroup *> ordered(rows.begin(), rows.end());
    for (int i = 0; i < groups.Count(); ++i)
        if (std::find(rows.begin(), rows.end(), groups.Items(i)) == rows.end())
            ordered.push_back(groups.Items(i));
    QSqlDatabase db = SettingsConnection();
    TTransaction transaction(db);
    // The callback uses ordered and rows by reference, which is sound only because it runs before
    // this method returns.
    const qint64 saved = SaveSettingsSection(db, GridRoot(), section, kGridVersionKey, loaded, [&] {
        // Read inside the transaction, after the count moved on, so only what changed since is written.
        auto ini = OpenSettings(GridRoot(), TDatabaseIniFile::LikeLiteral(section));
        // Clears the whole section first; otherwise a grid that shrank from ten groups to seven
        // would keep its last three old rows.
        ini->EraseSection(section);
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            TTemplateGroup *group = ordered[i];
            // Position alone decides: with 2 rows out of 5 groups, the first two are stored as
            // present and the other three as deleted. The caller's group objects are changed as
            // well.
            group->Deleted = i >= rows.size();
            // Keys count from 1, so the first group is written under "00000001", which is
            // kGridVersionKey. Changing the padding would part the two and upset the sorting in
            // LoadGroups.
            ini->WriteString(section, Format(QStringLiteral("%.8d"), {int(i + 1)}), GridValue(*group, percentage));
        }
        if (ordered.empty())
            ini->WriteString(section, kGridVersionKey, kNoGroups);
        ini->UpdateFile();
    });
    transaction.Commit();
    return saved;
}

QStringList TExamTemplateStore::StatisticsValues(const QString &column) const
{
    // A column name can't be bound as a parameter and goes into the SQL text, so just these two
    // are accepted. Any other gives a list with only the empty entry.
    if (column != QLatin1String("subject") && column != QLatin1String("filter"))
        return {QString()};
    QStringList values;
    for (const QString &table : QuestionStatsTables()) {
        QSqlQuery q = ExecSql(MainConnection(),
                              QStringLiteral("SELECT DISTINCT [%1] FROM [dbo].[%2] WHERE [bank] = :bank ORDER BY [%1]")
                                  .arg(column, table),
                              {{QStringLiteral(":bank"), fBank}});
        // Each query is distinct only within its own table; AddDistinct merges values that several
        // tables share.
        while (q.next())
            AddDistinct(values, q.value(0).toString());
    }
    return SortedWithEmpty(values);
}

QStringList TExamTemplateStore::Keywords() const
{
    QStringList values;
    QSqlQuery q =
        ExecSql(MainConnection(), QStringLiteral("SELECT DISTINCT [keyword] FROM [dbo].[kwd] WHERE [bank] = :bank"),
                {{QStringLiteral(":bank"), fBank}});
    // DISTINCT still tells apart values that differ in leading blanks, so the merging is finished
    // here.
    while (q.next())
        AddDistinct(values, q.value(0).toString());
    return SortedWithEmpty(values);
}

QStringList TExamTemplateStore::QuestionValues(const QString &column) const
{
    // The same restriction as in StatisticsValues, as the column again becomes part of the SQL
    // text.
    if (column != QLatin1String("writercode") && column != QLatin1String("stage2ref"))
        return {QString()};
    QStringList values;
    QSqlQuery q = ExecSql(MainConnection(),
                          QStringLiteral("SELECT DISTINCT [%1] FROM [dbo].[qn] WHERE [bank] = :bank").arg(column),
                          {{QStringLiteral(":bank"), fBank}});
    while (q.next())
        AddDistinct(values, q.value(0).toString());
    return SortedWithEmpty(values);
}
