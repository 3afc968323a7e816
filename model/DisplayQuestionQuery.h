#pragma once
// The statements that fill a question list, for the backend of the connection: one for the question rows, and
// one per detail table for what the list asked for. Each detail statement reads its table once for all the
// listed questions (its first three columns are bank, question number and version, the rest in the order its
// kind gives below), so a list of any size costs a fixed number of round trips and no statement runs a
// subquery per question.
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "model/DisplayQuestion.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>

struct TDisplayQuestionQueryInput {
    TDisplayQuestionOptions Options;
    TDisplayQuestionCondition Condition;
    TDisplayQuestionFilter StatsFilter;
    QString BankName;
    int Language = 0;
    bool ShowOmit = false;
    bool DeletedVisible = false;
    bool ObjectivesTable = false;
    // The question rows start after this number, and at most Limit of them are read (0: all).
    std::optional<int> AfterNumber;
    int Limit = 0;
    // The count of the question rows stops at this many (0: counts them all).
    int CountUpTo = 0;
    // The number the question rows stop at, and the detail statements once the question rows are known.
    std::optional<int> LastNumber;
    // Once the question rows of a restricted list of one bank are known: the numbers listed, by style. The
    // detail statements then read the rows of those numbers, each style's tables those of its own questions
    // only (and none for a style the list does not hold), instead of picking the listed questions again.
    std::optional<std::map<int, QList<int>>> NumbersByStyle;
    // The statements of the question rows only (Sql and CountSql), for a caller that reads the details later.
    bool QuestionRowsOnly = false;
};

enum class TDisplayDetail {
    Categories,    // catnumber, itemnumber; by category, item
    Keywords,      // keyword, itemnumber, whether the keyword matches the filter's (1/0); by id
    Links,         // linked number, link kind (1 linked, 2 related); by id
    Objectives,    // courseref, objnumber, objlevel, id, in no order (the nodes are in table objective)
    Base,          // of the list's language (1/0), feedback, pass mark, Ebel score, CCT score; one row per language
    Stats,         // uses, weighted mean facility, mean biserial, mean discrimination
    LastUse,       // testno, testdate, facility, biserial, discrimination of every use, in no order
    LastItemStats, // itemnumber, facility, biserial, discrimination of the last use, in no order
    ItemMeans,     // itemnumber, weighted mean facility, mean biserial, mean discrimination, in no order
    ItemCounts,    // item rows in all languages, rows with a negative answer
    Items,         // itemnumber, status, pass mark, Ebel score, CCT score of language 0, in no order
    // The item rows of every language, for the counts and the rows of language 0 at once: Items' columns, then
    // whether the row is of language 0 (1/0) and whether its answer is negative (1/0); in no order.
    ItemRows
};

struct TDisplayQuestionStatement {
    TDisplayDetail Detail = TDisplayDetail::Categories;
    // The style table read (empty for the tables every style shares); only questions of the styles in
    // Styles (bit per style) take its rows.
    QString Table;
    TQuestionStyle Style = qsNone;
    std::uint32_t Styles = ~0u;
    // A statement that reads several style tables at once (Table names them all): the last column of a row
    // says which one it came from, as a place in this list of each one's styles.
    QList<std::uint32_t> PartStyles;
    QString Sql; // bracketed form
    TSqlParams Params;
};

struct TDisplayQuestionQuery {
    // The question rows, the current version of a number first.
    QString Sql; // bracketed form
    TSqlParams Params;
    // How many question rows Sql reads (up to CountUpTo), and their lowest and highest number (for a query without
    // a Limit).
    QString CountSql;
    TSqlParams CountParams;
    QList<TDisplayQuestionStatement> Details;
};

// The table of item-statistics sums per question and item that the schema keeps (by triggers) for a style whose
// items carry a facility, read for the item means of a list without a statistics subject or filter.
QString ItemStatsSummaryTable(TQuestionStyle style);

TDisplayQuestionQuery BuildDisplayQuestionQuery(TSqlBackend backend, const TDisplayQuestionQueryInput &input);

// Whether the means of a statement of this kind of detail come unrounded from the backend, for the reader to round
// with RoundedAsServerNumeric: the server's conversions of each mean to its decimal type and back cost more than
// the rest of those statements, and the reading threads round them for a fraction of that.
bool ReaderRoundsMeans(TSqlBackend backend, TDisplayDetail detail);
// The value as the server's round(value::numeric, 4)::float8 gives it: its 15 significant digits rounded half away
// from zero to four places.
double RoundedAsServerNumeric(double value);

// A value for LIKE that matches itself only: the escape character, % and _ are escaped with "\".
QString EscapeLikeValue(const QString &text);
