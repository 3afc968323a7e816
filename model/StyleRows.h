#pragma once
// Row helpers the question styles share: plain floats (NULL reads as 0 and is never written), selections on the
// main connection whose rows can be written back, and the keys of text, item and statistics rows.
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "model/LoadLevels.h"
#include "model/QnStats.h"
#include "model/StyleColumns.h"
#include "util/ScopeGuard.h"
#include "util/StringUtils.h"

#include <cmath>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace stylerows
{

inline float ReadPlainFloat(const TRecordset &t, const QString &column)
{
    const TField *f = t.FieldByName(column);
    if (f->IsNull()) {
        // Written as 0.
        TStoredFormWatch::NoteNotAsWritten();
        return 0.0f;
    }
    const double v = f->AsFloat();
    const float value = std::isnan(v) ? 0.0f : SingleOrNaN(v);
    TStoredFormWatch::NoteIfNoFloat(v, value);
    return value;
}

inline void WritePlainFloat(TRecordset &t, const QString &column, float value)
{
    t.FieldByName(column)->SetAsFloat(std::isnan(value) ? 0.0 : double(value));
}

// The type an object's Assign copies from, so a copy can be made from an entry of a list of its base class.
template <class Member> struct TAssignSource;
template <class C, class Source> struct TAssignSource<void (C::*)(const Source *)> {
    using type = Source;
};

// Appends to target one copy per entry of source, made by make() and filled by its Assign from the entry seen as
// a From.
template <class From, class Target, class Source, class Make>
void AppendCopiesAs(std::vector<std::unique_ptr<Target>> &target, const std::vector<std::unique_ptr<Source>> &source,
                    Make make)
{
    for (const auto &entry : source) {
        auto copy = make();
        copy->Assign(dynamic_cast<const From *>(entry.get()));
        target.push_back(std::move(copy));
    }
}
template <class Target, class Source, class Make>
void AppendCopies(std::vector<std::unique_ptr<Target>> &target, const std::vector<std::unique_ptr<Source>> &source,
                  Make make)
{
    using T = typename std::invoke_result_t<Make>::element_type;
    AppendCopiesAs<typename TAssignSource<decltype(&T::Assign)>::type>(target, source, make);
}
template <class T, class Target, class Source>
void AppendCopies(std::vector<std::unique_ptr<Target>> &target, const std::vector<std::unique_ptr<Source>> &source)
{
    AppendCopies(target, source, [] { return std::make_unique<T>(); });
}

// Loads an object from the current row: items take the row, statistics records read the table they are given.
template <class T> bool LoadFromRow(T &object, TRecordset &rs)
{
    if constexpr (requires { object.LoadFromFile(&rs); }) {
        return object.LoadFromFile(&rs);
    } else {
        object.SetTable(&rs);
        return object.LoadFromFile();
    }
}
template <class T> void SaveToRow(T &object, TRecordset &rs)
{
    if constexpr (requires { object.SaveToFile(&rs); }) {
        object.SaveToFile(&rs);
    } else {
        object.SetTable(&rs);
        object.SaveToFile();
    }
}

// Appends to into one object per row of rs, from the first: make() creates it and load(object) fills it from the
// row. No object keeps pointing at rs. False at the first row that does not load.
template <class List, class Make, class Load> bool LoadEachRow(TRecordset &rs, List &into, Make make, Load load)
{
    for (rs.First(); !rs.Eof(); rs.Next()) {
        auto object = make();
        const bool ok = load(*object);
        object->SetTable(nullptr);
        if (!ok)
            return false;
        into.push_back(std::move(object));
    }
    return true;
}
template <class List, class Make> bool LoadEachRow(TRecordset &rs, List &into, Make make)
{
    return LoadEachRow(rs, into, make, [&rs](auto &object) { return LoadFromRow(object, rs); });
}

// Appends one row to rs per object, in list order; keys(object, index) first gives the object what ties its row
// to the owner. No object keeps pointing at rs, whatever happens.
// The rows are written together at the end, unless rs already keeps its new rows back for its owner to write.
template <class List, class Keys> void AppendEachRow(TRecordset &rs, List &objects, Keys keys)
{
    const bool writeHere = !rs.DeferAppends();
    rs.SetDeferAppends(true);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        auto &object = *objects[i];
        rs.Append();
        keys(object, int(i));
        {
            const TScopeFail undo([&] {
                object.SetTable(nullptr);
                rs.Cancel();
            });
            SaveToRow(object, rs);
        }
        object.SetTable(nullptr);
        rs.Post();
    }
    if (writeHere) {
        rs.SetDeferAppends(false);
        rs.ApplyAppends();
    }
}

// Writes new rows to a table, as few statements as their count allows; each row gives the columns' values in order.
// For a table whose rows of the key were just deleted.
inline void AppendRows(const QString &table, const QStringList &columns, const QList<QVariantList> &rows)
{
    if (rows.isEmpty())
        return;
    TRecordset rs;
    rs.SetUpdateTable(table);
    rs.OpenForAppend();
    rs.SetDeferAppends(true);
    QVector<TField *> fields;
    for (const QString &column : columns)
        fields << rs.FieldByName(column);
    for (const QVariantList &row : rows) {
        rs.Append();
        for (qsizetype i = 0; i < fields.size() && i < row.size(); ++i)
            fields[i]->SetValue(row[i]);
        rs.Post();
    }
    rs.ApplyAppends();
}

inline void OpenSelection(TRecordset &rs, const QString &table, const QString &where, const TSqlParams &params,
                          const QString &order = QString())
{
    rs.SetCommandType(cmdText);
    rs.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[%1] WHERE %2%3")
                          .arg(table, where, order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order));
    rs.SetParams(params);
    rs.SetUpdateTable(table);
    rs.Open();
}

// Reads the columns a text keeps in its style table from the first row the condition selects; with
// lowestLanguageFirst the rows are ordered by language, so every language of a version reads the same row.
// The values stay as they are when there is no row.
inline void ReadStyleRow(const QString &table, const QString &where, const TSqlParams &params, bool lowestLanguageFirst,
                         const std::function<void(TStyleColumns &)> &columns)
{
    TColumnNames names;
    columns(names);
    TRecordset rs;
    rs.SetCommandType(cmdText);
    // The whole key is read, so a damaged value in the row is named by its row.
    rs.SetCommandText(QStringLiteral("SELECT [qnnumber], [version], [language], [bank], %1 FROM [dbo].[%2] WHERE %3%4")
                          .arg(names.SelectList(), table, where,
                               lowestLanguageFirst ? QStringLiteral(" ORDER BY [language]") : QString()));
    rs.SetParams(params);
    rs.Open();
    if (rs.IsEmpty())
        return;
    rs.First();
    TColumnReader reader(rs);
    columns(reader);
}
inline void WriteColumns(TRecordset &table, const std::function<void(TStyleColumns &)> &columns)
{
    TColumnWriter writer(table);
    columns(writer);
}
inline void ReadColumns(const TRecordset &table, const std::function<void(TStyleColumns &)> &columns)
{
    TColumnReader reader(table);
    columns(reader);
}

// number, version, bank
inline TSqlParams VersionKey(int number, int version, const QString &bank)
{
    return {{QStringLiteral(":n"), number}, {QStringLiteral(":v"), version}, {QStringLiteral(":b"), bank.trimmed()}};
}
inline const QString &VersionWhere()
{
    static const QString w = QStringLiteral("[qnnumber] = :n AND [version] = :v AND [bank] = :b");
    return w;
}

// number, version, language, bank
inline TSqlParams LanguageKey(int number, int version, int language, const QString &bank)
{
    return VersionKey(number, version, bank) + TSqlParams{{QStringLiteral(":l"), language}};
}
inline const QString &LanguageWhere()
{
    static const QString w = QStringLiteral("[qnnumber] = :n AND [version] = :v AND [language] = :l AND [bank] = :b");
    return w;
}

// The rows below a statistics record: its number, version, test and bank, and its subject and filter (a
// non-empty value equal, an empty one matching empty or NULL).
inline QString StatsRowsWhere(const TQnStats &s, TSqlParams &params)
{
    params = {{QStringLiteral(":n"), s.Number()},
              {QStringLiteral(":v"), s.Version()},
              {QStringLiteral(":t"), s.TestNo()},
              {QStringLiteral(":b"), s.BankName().trimmed()}};
    return QStringLiteral("[qnnumber] = :n AND [version] = :v AND [testno] = :t AND [bank] = :b AND %1 AND %2")
        .arg(StatsKeyCondition(QStringLiteral("subject"), s.Subject().trimmed(), QStringLiteral(":s"), params),
             StatsKeyCondition(QStringLiteral("filter"), s.Filter().trimmed(), QStringLiteral(":f"), params));
}

// Whether a text load at this level reads the protocol columns (text, feedback, numbering).
inline bool LevelReadsProtocolTexts(unsigned level)
{
    switch (level) {
    case 5:
    case 6:
    case 10:
    case 11:
    case 12:
    case 20:
    case 30:
        return false;
    default:
        return true;
    }
}

} // namespace stylerows
