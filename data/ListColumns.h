#pragma once
// The columns the question grids may show, as this layer knows them: the field the question list reads, its
// caption, type, the grids it is offered to, its default place and width, and what the question list must load
// for it. The rows, each with its getters, are written once in data/ListColumnTable.h; ListColumns() holds their
// descriptions. The settings object keeps one column setting per row (section "Column " + the field name; a
// family's members, one per number) and makes, loads and saves them from these rows; the column chooser, the
// grids and their exports list and caption them from here; the display options the question list's query is
// built with come from their load levels.
#include "data/ShowType.h"

#include <QString>

#include <memory>
#include <vector>

class TDefaults;

// What the question list must load for a column beyond the question's own row.
enum class TColumnLoad { Row, Feedback, Statistics, LastStatistics, Categories };

struct TColumnDefault {
    bool Visible = false;
    int Position = -1; // -1 = not placed
    int Width = 100;
};

struct TListColumn {
    // The field name; for a family of numbered columns (category0, category1, ...; flag0, ...) its prefix.
    const char *Field;
    TShowDataType Type;
    // The grids a loaded column setting is offered to.
    TCalledFromSet OfferedTo;
    // The caption; n is the member's number in a family and count how many the family has (0 and 1 otherwise).
    QString (*Caption)(const TDefaults &d, int n, int count);
    // The place and width before the settings name any, from the older "Selection" settings; column is the
    // setting as it stands before loading.
    TColumnDefault (*Default)(const TShowType &column, const TDefaults &d, int n);
    TColumnLoad Load = TColumnLoad::Row;
    // Offered by the chooser only while this holds (the review fields, while shown); null: always.
    bool (*Offered)(const TDefaults &d) = nullptr;
    // For a family of numbered columns, how many members the bank's settings load; null for one column.
    int (*Members)(const TDefaults &d) = nullptr;

    bool IsFamily() const { return Members != nullptr; }
    // The row's place in the table.
    int Index() const;
    // The field name of member n of a family; the field itself otherwise.
    QString FieldName(int n) const;
    // A new column setting for member n (defaults of a new setting: hidden, unplaced, width 100, every grid).
    std::unique_ptr<TShowType> NewSetting(int n) const;
};

// Every column, in the column chooser's order.
const std::vector<TListColumn> &ListColumns();
// The row of a column's field name as the table spells it; null for none. Ignores family members.
const TListColumn *ListColumnNamed(QLatin1String field);
// The row of a field name (a family's member by its prefix and number, ignoring case); null for none, with the
// member's number in n.
const TListColumn *ListColumnOf(const QString &fieldName, int *n = nullptr);
// The column's load level; Row for a field no row knows.
TColumnLoad ListColumnLoad(const QString &fieldName);

// The column settings of one bank, one entry per row of the table: a column's one setting, or a family's
// members, member n at place n. A column's setting is made with the entry, hidden and unplaced, in the grids
// the row is offered to; a family starts with none.
class TColumnSettings
{
public:
    using TMembers = std::vector<std::unique_ptr<TShowType>>;

    TColumnSettings();
    TColumnSettings(const TColumnSettings &) = delete;
    TColumnSettings &operator=(const TColumnSettings &) = delete;
    ~TColumnSettings();

    // The setting of a column, or of member n of a family; null for a member not made.
    TShowType *Of(const TListColumn &row, int n = 0) const;
    // The setting of a field name (a family's member by its prefix and number, ignoring case); null for none.
    TShowType *Of(const QString &fieldName) const;
    TMembers &Members(const TListColumn &row) { return fEntries[std::size_t(row.Index())]; }
    const TMembers &Members(const TListColumn &row) const { return fEntries[std::size_t(row.Index())]; }

private:
    std::vector<TMembers> fEntries;
};
