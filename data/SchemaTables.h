#pragma once
// Every table of the database, described once for both backends: its columns in order (type, nullability,
// default, key, the row of another table it belongs to), its key and its indexes; the views; and the sums the
// triggers keep over the item statistics. CreateTablesScript writes each backend's script from this description,
// so a table or a column is added here (and in the numbered step that gives it to a stored database).
#include "data/SqlDialect.h"
#include <QString>
#include <QStringList>
#include <vector>

// The row of another table a column names; with Cascade, renaming or deleting that row carries to this one.
struct TSchemaReference {
    QString Table;
    QString Column;
    bool Cascade = false;
};

struct TSchemaColumn {
    QString Name;
    TSqlColumnType Type = TSqlColumnType::Int;
    bool NotNull = false;
    // The table's key on its own, declared with the column (an Identity column is its table's key as well).
    bool PrimaryKey = false;
    // A literal both backends read alike ("0", "-1"), or empty for none.
    QString Default;
    // The moment the row is added, by the backend's local clock.
    bool DefaultNow = false;
    // Empty Table: the column names no other row.
    TSchemaReference Reference;
};

struct TSchemaIndex {
    QString Name;
    QStringList Columns;
    bool Unique = false;
};

struct TSchemaTable {
    QString Name;
    std::vector<TSchemaColumn> Columns;
    // The key declared after the columns; empty when a column declares it.
    QStringList PrimaryKey;
    std::vector<TSchemaIndex> Indexes;
    // The embedded database keeps the rows in their key's order alone (the server has no such choice).
    bool WithoutRowId = false;
};

// A view: its name and the query both backends run.
struct TSchemaView {
    QString Name;
    QString Select;
};

// One figure of the item statistics sums: its column in the sums tables and what it sums over the item rows
// (alias "i", where "biserial" is the correlation that counts). StartsLine only lays the script out.
struct TStatisticsSumColumn {
    QString Name;
    TSqlColumnType Type = TSqlColumnType::Int;
    bool NotNull = false;
    QString Sum;
    bool StartsLine = false;
};

// A sums table over the item rows of a style's item statistics, counted while the use that the question
// statistics table records is there.
struct TStatisticsSums {
    QString Table;
    QString Items;
    QString Uses;
};

// The ordinary tables in the order they are made (a table a reference names comes first).
const std::vector<TSchemaTable> &SchemaTables();
const std::vector<TSchemaView> &SchemaViews();

// The sums kept by triggers, the figures of every sums table, the item columns whose change changes a sum, the
// correlation that counts (an analysis gives none beyond -1 to 1 by more than 0.0001), and the table a writer of
// many questions' statistics holds the triggers off with while it writes.
const std::vector<TStatisticsSums> &StatisticsSums();
const std::vector<TStatisticsSumColumn> &StatisticsSumColumns();
const QStringList &StatisticsSumInputs();
QString StatisticsSumBiserial();
const TSchemaTable &StatisticsSumsHold();
// A sums table as a table: the question and item it belongs to, then the figures.
TSchemaTable StatisticsSumsTable(const TStatisticsSums &sums);

// The script that makes whatever of the description a database lacks and leaves what it has alone, for a
// backend.
QString CreateTablesScript(TSqlBackend backend);
