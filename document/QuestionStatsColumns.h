#pragma once
// The statistics column groups of a question CSV export: per statistics entry for the question, for each item
// (and the "Multi" and "Blank" pseudo-items of single correct answer questions) and for each response of an
// extended-matching item, each group with its headings and the empty lead-in cells of its continuation rows.
#include "util/TLHVDefs.h"

class TQnStats;
class TQuestionExport;
struct TReportOptions;

// Pseudo-items of the item statistics: candidates who marked more than one item, and none.
inline constexpr int MultiPseudoItem = -2;
inline constexpr int BlankPseudoItem = -1;

// Whether the options ask for any item statistics of the style.
bool ItemStatsSwitchesOn(const TReportOptions &options, TQuestionStyle style);
// Whether the options ask for any response statistics of extended-matching items.
bool ResponseStatsSwitchesOn(const TReportOptions &options);

void AddQuestionStatsColumns(TQuestionExport &e, const TQnStats &entry);
// The rows of item statistics for item index (or a pseudo-item), on a new row when asked.
void AddItemStatsRows(TQuestionExport &e, int item, bool newRow);
// The rows of response statistics for response index of extended-matching item index.
void AddResponseStatsRows(TQuestionExport &e, int item, int response, bool newRow);
