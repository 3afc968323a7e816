#pragma once
// What the question selector decides without a widget: the six match routines of the full search and the chain
// of its operators, the check of the typed rows, the clean-up of a pasted number list and the order of a number
// search. The selector window only shows the rows and forwards them here.
#include "data/Defaults.h"
#include "model/FieldSelection.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TDisplayQuestion;

// Each compares the field's text of one question with the condition's values; the comparison numbers are
// those of TComparison. A text that does not fit the routine's type never matches.
bool MatchString(const QString &text, TComparison comparison, const QString &value1, const QString &value2);
bool MatchList(const QString &text, TComparison comparison, const QString &value1, const QString &value2);
bool MatchInteger(const QString &text, TComparison comparison, const QString &value1, const QString &value2);
bool MatchFloat(const QString &text, TComparison comparison, const QString &value1, const QString &value2);
// Empty values stand for today.
bool MatchDate(const QString &text, TComparison comparison, const QString &value1, const QString &value2);
bool MatchBoolean(const QString &text, TComparison comparison, const QString &value1);
// The routine of the condition's field type over the question's text for that field.
bool MatchSelection(const TSelection &condition, TDisplayQuestion *question);

// Strictly left to right, without precedence: the first match is the start, each later one joins by the
// operator of the condition before it (stNull gives false). No match at all gives true.
bool ChainMatches(const std::vector<bool> &matches, const std::vector<TSelectionType> &operators);
bool MatchSelections(const std::vector<std::unique_ptr<TSelection>> &conditions, TDisplayQuestion *question);
// Takes every entry out of the list for which the conditions do not hold (from the last to the first); the
// entries left.
int DropUnmatched(TDisplayQuestionList &list, const std::vector<std::unique_ptr<TSelection>> &conditions);

// The captions the comparison box of a row offers for a field type; empty for a type the selector cannot compare.
QStringList ComparisonCaptions(TSelType type);
// The operator box entries: empty, "and", "or", "nand", "nor", "xor".
QStringList OperatorCaptions();

// One row of the full search as the window shows it.
struct TFullSearchRow {
    bool FieldShown = false;
    QString Field; // the chosen field's caption; empty when none is chosen
    bool CompareShown = false;
    int Compare = -1; // index into the comparison box; -1 none
    QString CompareText;
    bool StartShown = false;
    QString Start;
    bool EndShown = false;
    QString End;
    int Operator = 0; // index into the operator box
    QString OperatorText;
};

enum class TSearchBox { None, Start, End };

// What the rows make: the conditions, the rows as the settings keep them, the list data the fields need, and
// the first row that failed its check (the search must not run then, and that box gets the focus).
struct TFullSearch {
    std::vector<std::unique_ptr<TSelection>> Conditions;
    std::vector<TSearchType> Recorded;
    TDisplayQuestionOptions Options;
    QString Error; // "Invalid numeric value." or "Invalid date."; empty when every row was valid
    int ErrorRow = -1;
    TSearchBox ErrorBox = TSearchBox::None;
    bool Failed() const { return !Error.isEmpty(); }
};
TFullSearch BuildFullSearch(const std::vector<TFullSearchRow> &rows, TFieldSelectionList &fields);

// The lines of the number box after a paste: keys "BANK\12" of the current bank (case-insensitive) become
// their number, those of another bank go, blank lines go. Anything else stays as typed, for the search to
// take or refuse by name, so that no two numbers are ever joined into one.
QStringList CleanNumberLines(const QStringList &lines, const QString &currentBank);
// The numbers of a number search in the order typed: whole numbers separated by line breaks, commas or blanks,
// and ranges "a-b" (a up to b). An entry that is none of these (letters, a range backwards, zero, too large)
// makes the whole list refused: the result is empty and bad names the first such entry.
struct TTypedNumbers {
    QList<int> Numbers;
    QString Bad;
    bool Refused() const { return !Bad.isEmpty(); }
};
TTypedNumbers TypedNumbers(const QString &text);
// What the number box takes, for the message that refuses an entry.
QString TypedNumbersRule(const QString &questionLabel, const QString &bad);
// The keywords the bank's questions carry, each once, in no particular order.
QStringList BankKeywords(const QString &bankName);
