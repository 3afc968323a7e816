/*
 * Keeps the settings of one root of a database table in memory and writes back only what changed.
 * Load fills two copies: reads and writes work on fData, while fOriginal stands for the rows in
 * the table. UpdateFile compares the two, deletes and upserts the differences and brings fOriginal
 * up to date row by row; until it is called, changes live in memory alone. A template, when set,
 * answers for keys that fData lacks. Section and key names compare without case, values with it.
 */
#include "data/DatabaseIniFile.h"

#include "data/SqlDialect.h"
#include "util/Exceptions.h"

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace
{

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

[[noreturn]] void RaiseQueryError(const QSqlQuery &query, const QString &what)
{
    throw EDatabaseError(QStringLiteral("%1: %2").arg(what, query.lastError().text()));
}

// Reads by the C locale, so "1.5" means the same whatever the user's settings. Empty text, NaN and
// infinity count as unreadable, and value is then left untouched.
bool TryReadFloat(const QString &text, double &value)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    bool ok = false;
    const double parsed = QLocale::c().toDouble(s, &ok);
    if (!ok || std::isnan(parsed) || std::isinf(parsed))
        return false;
    value = parsed;
    return true;
}

// The shortest text that reads back as the same double: 0.1 gives "0.1". The words for NaN and
// infinity are not read back by TryReadFloat, so those values return as the reader's default.
QString FloatText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

int TDatabaseIniFile::TSection::IndexOf(const QString &key) const
{
    for (size_t i = 0; i < Keys.size(); ++i)
        if (SameName(Keys[i].first, key))
            return static_cast<int>(i);
    return -1;
}

int TDatabaseIniFile::TStore::IndexOf(const QString &section) const
{
    for (size_t i = 0; i < Sections.size(); ++i)
        if (SameName(Sections[i].Name, section))
            return static_cast<int>(i);
    return -1;
}

// Null means that the key is absent; a key with an empty value gives a pointer to an empty string.
// The pointer leads into the store's vectors, so it must not be used after a Write, Remove or
// Erase.
const QString *TDatabaseIniFile::TStore::Find(const QString &section, const QString &key) const
{
    const int s = IndexOf(section);
    if (s < 0)
        return nullptr;
    const TSection &sec = Sections[static_cast<size_t>(s)];
    const int k = sec.IndexOf(key);
    return k < 0 ? nullptr : &sec.Keys[static_cast<size_t>(k)].second;
}

// A known name keeps its first spelling and its place, and only the value changes: writing "size"
// after "Size" leaves one key, "Size".
void TDatabaseIniFile::TStore::Write(const QString &section, const QString &key, const QString &value)
{
    int s = IndexOf(section);
    if (s < 0) {
        Sections.push_back(TSection{section, {}});
        s = static_cast<int>(Sections.size()) - 1;
    }
    // Taken after the push_back above, which may move the sections in memory.
    TSection &sec = Sections[static_cast<size_t>(s)];
    const int k = sec.IndexOf(key);
    if (k < 0)
        sec.Keys.emplace_back(key, value);
    else
        sec.Keys[static_cast<size_t>(k)].second = value;
}

// A section stays in the list when its last key goes, so SectionExists still finds it; Erase takes
// the section itself.
void TDatabaseIniFile::TStore::Remove(const QString &section, const QString &key)
{
    const int s = IndexOf(section);
    if (s < 0)
        return;
    TSection &sec = Sections[static_cast<size_t>(s)];
    const int k = sec.IndexOf(key);
    if (k >= 0)
        sec.Keys.erase(sec.Keys.begin() + k);
}

void TDatabaseIniFile::TStore::Erase(const QString &section)
{
    const int s = IndexOf(section);
    if (s >= 0)
        Sections.erase(Sections.begin() + s);
}

// Loads nothing: the data is empty until ChangeRoot or Refresh. The connection is kept by name and
// looked up at each use, so it may be opened or closed in between.
TDatabaseIniFile::TDatabaseIniFile(const QString &connectionName, const QString &tableName)
    : TCustomIniFile(tableName), fConnection(connectionName), fTableName(tableName)
{
}

TDatabaseIniFile::~TDatabaseIniFile() = default;

// The false keeps Qt from opening a closed connection as a side effect of asking.
bool TDatabaseIniFile::HasConnection() const
{
    if (fConnection.isEmpty() || !QSqlDatabase::contains(fConnection))
        return false;
    return QSqlDatabase::database(fConnection, false).isOpen();
}

// Makes text match itself in a LIKE pattern, with the backslash that Load declares as its escape:
// "a_50%" becomes "a\_50\%".
QString TDatabaseIniFile::LikeLiteral(const QString &text)
{
    QString result;
    result.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            result += QLatin1Char('\\');
        result += c;
    }
    return result;
}

// Returns whether a load was asked for. The root must be set before Load, which selects by it;
// changes not yet written by UpdateFile are lost when the new data comes in.
bool TDatabaseIniFile::ChangeRoot(const QString &root, bool refresh)
{
    if (!refresh && root == fRootKey)
        return false;
    fRootKey = root;
    Load();
    return true;
}

void TDatabaseIniFile::Refresh()
{
    Load();
}

// Without an open connection the data in memory stays as it was.
void TDatabaseIniFile::Load()
{
    if (!HasConnection())
        return;
    QSqlDatabase db = QSqlDatabase::database(fConnection, false);
    const TSqlDialect &dialect = TSqlDialect::ForDatabase(db);
    QString sql =
        QStringLiteral("SELECT [configsection], [configkey], [configvalue] FROM [dbo].%1 WHERE [configroot] = ?")
            .arg(TSqlDialect::QuoteIdentifier(fTableName));
    if (!fSectionFilter.isEmpty()) {
        // PostgreSQL's LIKE honours case; the settings compare without it everywhere.
        sql += dialect.Backend() == TSqlBackend::PostgreSQL ? QStringLiteral(" AND [configsection] ILIKE ? ESCAPE '\\'")
                                                            : QStringLiteral(" AND [configsection] LIKE ? ESCAPE '\\'");
    }
    // Within a section the rows come back in the order they were first written.
    sql += QStringLiteral(" ORDER BY [configsection], [rid]");
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(dialect.Translate(sql)))
        RaiseQueryError(query, QStringLiteral("Reading settings"));
    // Bound in the order of the question marks: the root, then the filter if the statement has
    // one.
    query.addBindValue(fRootKey);
    if (!fSectionFilter.isEmpty())
        query.addBindValue(fSectionFilter);
    if (!query.exec())
        RaiseQueryError(query, QStringLiteral("Reading settings"));

    // Collected apart, so fData and fOriginal are replaced together once the rows are read.
    TStore loaded;
    bool any = false;
    while (query.next()) {
        any = true;
        QString value = query.value(2).toString();
        // Both copies get the value without its null characters, so this alone does not count as a
        // change to write.
        value.remove(QChar(0));
        loaded.Write(query.value(0).toString(), query.value(1).toString(), value);
    }
    fData = loaded;
    fOriginal = std::move(loaded);
    // Set only when rows came, so that RootPresent can skip its query. No rows prove nothing,
    // since the section filter may have hidden them.
    if (any)
        fLoadedKey = fRootKey;
}

bool TDatabaseIniFile::RootPresent() const
{
    if (!HasConnection())
        return false;
    if (fLoadedKey == fRootKey)
        return true;
    QSqlDatabase db = QSqlDatabase::database(fConnection, false);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT 1 FROM [dbo].%1 WHERE [configroot] = ? LIMIT 1")
                            .arg(TSqlDialect::QuoteIdentifier(fTableName));
    if (!query.prepare(TSqlDialect::ForDatabase(db).Translate(sql)))
        RaiseQueryError(query, QStringLiteral("Reading settings"));
    query.addBindValue(fRootKey);
    if (!query.exec())
        RaiseQueryError(query, QStringLiteral("Reading settings"));
    return query.next();
}

// A key that is present with an empty value is the file's own and does not fall back.
// fForceTemplate sends all reads to the template.
bool TDatabaseIniFile::IsTemplate(const QString &section, const QString &key) const
{
    return fTemplate != nullptr && (fForceTemplate || fData.Find(section, key) == nullptr);
}

// Looks at the template's own keys alone, not at those it would take from a template of its own.
bool TDatabaseIniFile::EqualTemplate(const QString &section, const QString &key) const
{
    if (fTemplate == nullptr || fTemplate->fData.Find(section, key) == nullptr)
        return false;
    const QString *mine = fData.Find(section, key);
    const QString *theirs = fTemplate->fData.Find(section, key);
    return mine != nullptr && theirs != nullptr && *mine == *theirs;
}

// The template answers by the same rule, so templates may be chained. The flag is set even when
// the template lacks the key too and the default comes back.
QString TDatabaseIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue)
{
    if (IsTemplate(section, key)) {
        fLoadedFromTemplate = true;
        return fTemplate->ReadString(section, key, defaultValue);
    }
    const QString *value = fData.Find(section, key);
    return value ? *value : defaultValue;
}

// Changes memory only; a template written along with it needs its own UpdateFile to store the
// value.
void TDatabaseIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    fData.Write(section, key, value);
    if (fUpdateTemplate && fTemplate != nullptr)
        fTemplate->WriteString(section, key, value);
}

// A missing key reads as empty text, which does not parse and so gives the default, as "2.5x"
// does; " 2.50 " gives 2.5.
double TDatabaseIniFile::ReadFloat(const QString &section, const QString &key, double defaultValue)
{
    double value = 0;
    return TryReadFloat(ReadString(section, key, QString()), value) ? value : defaultValue;
}

void TDatabaseIniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    WriteString(section, key, FloatText(value));
}

double TDatabaseIniFile::ReadFloatNaN(const QString &section, const QString &key, double defaultValue)
{
    // "NAN" never parses as a number here, so it takes the default like any unreadable text.
    return ReadFloat(section, key, defaultValue);
}

void TDatabaseIniFile::WriteFloatNaN(const QString &section, const QString &key, double value)
{
    WriteString(section, key, FloatText(value));
}

// Gaps do not end the search, because UpdateFile stores no empty values and an empty line
// therefore comes back as a missing key. With keys 1 and 3 the result is three lines, the second
// empty, and 3 is returned. When none is found, lines is left alone and 0 returned.
int TDatabaseIniFile::ReadLines(const QString &section, const QString &prefix, QStringList &lines, int maximum)
{
    int last = 0;
    QStringList result;
    for (int n = 1; n <= maximum; ++n) {
        const QString name = prefix + QString::number(n);
        if (fData.Find(section, name) == nullptr)
            continue;
        while (result.size() < n - 1)
            result.append(QString());
        result.append(ReadString(section, name, QString()));
        last = n;
    }
    if (last > 0)
        lines = result;
    return last;
}

// Keys beyond the list are deleted so that a shorter list leaves no old lines behind: two lines
// with a maximum of 4 write keys 1 and 2 and delete 3 and 4. Lines past maximum are not written.
void TDatabaseIniFile::WriteLines(const QString &section, const QString &prefix, const QStringList &lines, int maximum)
{
    for (int n = 1; n <= maximum; ++n) {
        const QString name = prefix + QString::number(n);
        if (n <= lines.size())
            WriteString(section, name, lines.at(n - 1));
        else
            DeleteKey(section, name);
    }
}

bool TDatabaseIniFile::SectionExists(const QString &section)
{
    return fData.IndexOf(section) >= 0;
}

// Asks this file's own data; a key that only the template has counts as absent, though ReadString
// would return its value.
bool TDatabaseIniFile::ValueExists(const QString &section, const QString &key)
{
    return fData.Find(section, key) != nullptr;
}

QStringList TDatabaseIniFile::ReadSections() const
{
    QStringList result;
    for (const TSection &s : fData.Sections)
        result.append(s.Name);
    return result;
}

QStringList TDatabaseIniFile::ReadSection(const QString &section) const
{
    QStringList result;
    const int s = fData.IndexOf(section);
    if (s >= 0)
        for (const auto &kv : fData.Sections[static_cast<size_t>(s)].Keys)
            result.append(kv.first);
    return result;
}

// Returns a copy in stored order, so the caller may change the settings while walking through it.
std::vector<std::pair<QString, QString>> TDatabaseIniFile::SectionPairs(const QString &section) const
{
    const int s = fData.IndexOf(section);
    if (s < 0)
        return {};
    return fData.Sections[static_cast<size_t>(s)].Keys;
}

void TDatabaseIniFile::ReadSection(const QString &section, TStringList &strings)
{
    strings.Clear();
    for (const QString &key : ReadSection(section))
        strings.Add(key);
}

void TDatabaseIniFile::ReadSections(TStringList &strings)
{
    strings.Clear();
    for (const QString &name : ReadSections())
        strings.Add(name);
}

void TDatabaseIniFile::ReadSectionValues(const QString &section, TStringList &strings)
{
    strings.Clear();
    for (const auto &[key, value] : SectionPairs(section))
        strings.Add(key + QLatin1Char('=') + value);
}

// The row itself goes at the next UpdateFile. The template is not touched, so its value shows
// through again.
void TDatabaseIniFile::DeleteKey(const QString &section, const QString &key)
{
    fData.Remove(section, key);
}

void TDatabaseIniFile::EraseSection(const QString &section)
{
    fData.Erase(section);
}

// Starts no transaction of its own. fOriginal follows after each statement that succeeded, so when
// one raises, a later call goes on with what is still different. Step 1 must come before step 2,
// which deletes the rows of the keys that step 1 dropped.
void TDatabaseIniFile::UpdateFile()
{
    if (!HasConnection())
        return;
    QSqlDatabase db = QSqlDatabase::database(fConnection, false);
    const TSqlDialect &dialect = TSqlDialect::ForDatabase(db);
    const QString table = TSqlDialect::QuoteIdentifier(fTableName);

    // 1. Keys equal to the template's fall back to it instead of being stored.
    if (fTemplate != nullptr && !fTemplateReadOnly) {
        for (TSection &section : fData.Sections) {
            // Runs backwards so that erasing does not shift keys still to be visited; with three
            // keys k takes 2, 1 and 0, and with none the loop does not start.
            for (size_t k = section.Keys.size(); k-- > 0;) {
                if (EqualTemplate(section.Name, section.Keys[k].first))
                    section.Keys.erase(section.Keys.begin() + static_cast<long>(k));
            }
        }
    }

    // 2. Keys that now read as empty lose their rows.
    QSqlQuery remove(db);
    if (!remove.prepare(dialect.Translate(
            QStringLiteral("DELETE FROM [dbo].%1 WHERE [configroot] = ? AND [configsection] = ? AND [configkey] = ?")
                .arg(table))))
        RaiseQueryError(remove, QStringLiteral("Writing settings"));
    for (size_t s = 0; s < fOriginal.Sections.size(); ++s) {
        TSection &original = fOriginal.Sections[s];
        for (size_t k = original.Keys.size(); k-- > 0;) {
            // Null covers keys deleted, erased with their section or dropped in step 1; an empty
            // value loses its row as well.
            const QString *now = fData.Find(original.Name, original.Keys[k].first);
            if (now != nullptr && !now->isEmpty())
                continue;
            remove.bindValue(0, fRootKey);
            remove.bindValue(1, original.Name);
            remove.bindValue(2, original.Keys[k].first);
            if (!remove.exec())
                RaiseQueryError(remove, QStringLiteral("Writing settings"));
            original.Keys.erase(original.Keys.begin() + static_cast<long>(k));
        }
    }

    // 3. Changed and new keys, one upsert each under the table's unique key, so two programs writing the same
    // new key at once still leave one row.
    QSqlQuery upsert(db);
    if (!upsert.prepare(dialect.Translate(
            QStringLiteral("INSERT INTO [dbo].%1 ([configroot], [configsection], [configkey], [configvalue]) "
                           "VALUES (?, ?, ?, ?) ON CONFLICT ([configroot], [configsection], [configkey]) "
                           "DO UPDATE SET [configvalue] = excluded.[configvalue]")
                .arg(table))))
        RaiseQueryError(upsert, QStringLiteral("Writing settings"));
    for (const TSection &section : fData.Sections) {
        for (const auto &[key, value] : section.Keys) {
            if (value.isEmpty())
                continue;
            const QString *before = fOriginal.Find(section.Name, key);
            // An unchanged key is not written, so a value that another program stored meanwhile is
            // not overwritten with the older one.
            if (before != nullptr && *before == value)
                continue;
            upsert.bindValue(0, fRootKey);
            upsert.bindValue(1, section.Name);
            upsert.bindValue(2, key);
            upsert.bindValue(3, value);
            if (!upsert.exec())
                RaiseQueryError(upsert, QStringLiteral("Writing settings"));
            fOriginal.Write(section.Name, key, value);
        }
    }
}
