#pragma once
// The columns the question grids may show, one row each: the field the question list reads, its caption, type,
// the grids it is offered to, its default place and width, what the question list must load for it, and the
// settings object's own column setting (section "Column " + the field name). The settings object makes, loads
// and saves the column settings from these rows; the column chooser, the grids and their exports list and caption
// them from here; the display options the question list's query is built with come from their load levels.
// Adding a column is a row here and its value (TDisplayQuestion::GetColumnText).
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
    // The settings object's column setting, or for a family its list of them.
    std::unique_ptr<TShowType> TDefaults::*Setting = nullptr;
    std::vector<std::unique_ptr<TShowType>> TDefaults::*Family = nullptr;
    // Offered by the chooser only while this holds (the review fields, while shown); null: always.
    bool (*Offered)(const TDefaults &d) = nullptr;
    // How many members of a family the bank's settings load.
    int (*Members)(const TDefaults &d) = nullptr;

    bool IsFamily() const { return Family != nullptr; }
    // The field name of member n of a family; the field itself otherwise.
    QString FieldName(int n) const;
    // A new column setting for member n (defaults of a new setting: hidden, unplaced, width 100, every grid).
    std::unique_ptr<TShowType> NewSetting(int n) const;
};

// Every column, in the column chooser's order.
const std::vector<TListColumn> &ListColumns();
// The row of a field name (a family's member by its prefix and number, ignoring case); null for none, with the
// member's number in n.
const TListColumn *ListColumnOf(const QString &fieldName, int *n = nullptr);
// The column's load level; Row for a field no row knows.
TColumnLoad ListColumnLoad(const QString &fieldName);
