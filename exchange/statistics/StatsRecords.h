#pragma once
// Turns the style records of the statistics file's question blocks into the statistics objects of the bank
// question they belong to: one object per bank question and section, built from its first block and extended
// by every later block of the same bank question (a question delivered more than once, or item by item). The
// bank question's style decides which records feed which figures; the file's style only has to fit it.
#include "exchange/statistics/StatsFile.h"
#include "util/TLHVDefs.h"

#include <memory>

class TEMQnStats;
class TMTFQnStats;
class TQnStats;
class TRecordset;

// What one block is given besides its records.
struct TStatsBlockContext {
    // The run: test number, and the section's date, name, subject and filter.
    int TestNo = 0;
    TDateTime TestDate = 0;
    QString TestName;
    QString Subject;
    QString Filter;
    // The bank question: its bank's short name, number, version, and the 1-based stem of an extended-matching
    // question placed as its own question.
    QString BankName;
    int Number = 0;
    int Version = 0;
    int BankItemNo = 0;
    // The bank question's style, its number of items where the examination carries it, and the examination's
    // own style.
    TQuestionStyle Style = qsNone;
    int Items = 0;
    TQuestionStyle ExamStyle = qsNone;
    TRecordset *Table = nullptr;
    // The block starts another bank question than the block before; it is the last block of its bank question.
    bool NewQuestion = true;
    bool LastBlock = true;
    // The statistics of an examination defined by the user: station items and responses carry their sheet, and
    // nothing is combined.
    bool SheetNumbers = false;
};

// Whether there is a mapping from the file style to the bank question style.
bool HasStatsMapping(TQuestionStyle style, int fileStyle);

class TStatsCombiner
{
public:
    // Builds the statistics of the block (found is nullptr) or extends found with it. Returns the new object,
    // or nullptr when found was extended or the styles have no mapping.
    std::unique_ptr<TQnStats> AddBlock(const TStatsQuestionBlock &block, const TStatsBlockContext &context,
                                       TQnStats *found);

private:
    void AddMTF(const TStatsQuestionBlock &block, const TStatsBlockContext &context, TMTFQnStats &stats, bool fresh);
    void AddEM(const TStatsQuestionBlock &block, const TStatsBlockContext &context, TEMQnStats &stats, bool fresh);
    // Per bank question while its blocks come in a row: the last item or stem placed, and the running mean of
    // the extended-matching stems.
    int fLastItem = -1;
    double fMeanSum = 0;
    int fMeanCount = 0;
    bool fMeanMissing = false;
    int fBlockCands = 0;
};

// The weighted mean of a stored figure over its count and a file figure over its count. With no candidates on
// either side the stored figure stays; a missing figure on either side makes the result missing.
float WeightedMean(float stored, int storedCount, float file, int fileCount);
