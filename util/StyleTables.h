#pragma once
// The tables that hold a question style's rows, by style. The style's descriptor in the model (its traits,
// model/QuestionStyleFactory.h) sits above the database layer; deleting, purging and copying rows happen below it,
// so the table names of every style are kept here, once, beside the statistics tables and fields of util/TLHVDefs.h.
#include "util/TLHVDefs.h"

#include <QStringList>

// The tables of a style's options and responses (extended matching's options and their answers, a station's
// responses) and of their statistics.
extern const TQuestionStyleTable StyleOptionTableNames;
extern const TQuestionStyleTable StyleResponseTableNames;
extern const TQuestionStyleTable StyleOptionStatsTableNames;
extern const TQuestionStyleTable StyleResponseStatsTableNames;

// Every table that holds rows of a question of the style, keyed by bank, question number and version: its text,
// items, options, responses, then their statistics; empty for the styles without tables (none, multiple correct
// answer).
QStringList StyleRowTables(TQuestionStyle style);
// The row tables of every style, each once, in the order of the styles.
const QStringList &QuestionRowTables();
// The statistics table of every style, each once, in the order of the styles.
QStringList QuestionStatsTables();
