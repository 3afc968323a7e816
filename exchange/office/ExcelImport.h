#pragma once
// Questions from the rows of a workbook's first sheet through a mapping of question fields to columns: one row
// is one question of single correct answer or multiple true/false style. A row whose cells do not fit their
// fields (an answer that names no item, text in a score) is reported with its row and column and left out
// whole; an existing question is overwritten only when the user says so and nobody has it open.
#include "exchange/office/ExcelValueRules.h"
#include "model/Prompts.h"
#include "util/DateTime.h"

#include <QList>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class TBank;
class TQuestion;

enum TExcelField : int {
    efQuestionNo,
    efCategory,
    efKeywords,
    efQuestionText,
    efStatus,
    efCorrectAnswer,
    efOmit,
    efComments,
    efDocuments,
    efPosFeedback,
    efNegFeedback,
    efCourse,
    efSkill,
    efSubject,
    efObjective,
    efCrossRef,
    efTitle,
    efSynopsis,
    efCorrectScore,
    efIncorrectScore,
    efVoidScore,
    efEbelScore,
    efPassMark,
    efProofReadingQA,
    efStructuralQA,
    efSyllabusQA,
    efAccessNo,
    efWriterCode,
    efStage2Ref,
    efFieldCount
};

// The columns of one item; 0 is "(not imported)", n the sheet's column n.
struct TExcelItemMapping {
    int Text = 0;
    int Feedback = 0;
    int NegFeedback = 0;
    int Answer = 0;
    // Multiple true/false without an answer column: -1 void, 0 false, 1 true.
    int FixedAnswer = 0;
};

struct TExcelMapping {
    std::array<int, efFieldCount> Columns{};
    std::vector<TExcelItemMapping> Items;
    TQuestionStyle Style = qsSingleCA;
    bool NamesInFirstRow = true;
    // Single correct answer without an answer column: the answer in the bank's item numbering.
    QString FixedAnswer;

    // Why the mapping cannot import anything; empty when it can.
    QString Problem(const TBank &bank) const;
};

class TExcelImport
{
public:
    TExcelImport(TBank &bank, int category);

    // Imports the rows from the first question row down to the first row whose column A is empty. Returns
    // false when the mapping cannot be used (the reason in Problems) or Cancelled ended the run early.
    bool Import(const TSheetCells &cells, const TExcelMapping &mapping, TDateTime workbookDate);
    // The question one row makes, without saving it; false with the findings when a cell does not fit. Notes
    // name what a row that does fit comes in without (an answer left empty).
    bool ReadRow(const TSheetCells &cells, int row, const TExcelMapping &mapping, TQuestion &question,
                 QStringList &findings, QStringList &notes);

    const QList<int> &Imported() const { return fImported; }
    const QStringList &Problems() const { return fProblems; }

    // Asked whether a row whose number is taken overwrites the question (or is skipped), told each row saved, and
    // asked between rows whether the run was cancelled, which stops it after the row in hand. Without prompts
    // nothing is overwritten.
    IPrompts *Prompts = nullptr;

private:
    bool SaveRow(TQuestion &question, int row);

    TBank &fBank;
    int fCategory;
    TToAllAnswer fOverwrite;
    QList<int> fImported;
    QStringList fProblems;
};
