#pragma once
// How the cells of a workbook row become question fields in the Excel import: the column names and letters,
// the default choice of a column for a field, and the value of each kind of field. A cell that does not fit
// its field gives a finding naming its row and column instead of a made-up value, so the row can be reported
// and left out rather than stored with a wrong answer or score.
#include "exchange/office/SheetReader.h"
#include "util/TLHVDefs.h"

#include <QString>
#include <QStringList>
#include <optional>

// Columns are walked along the first row up to ZZ.
constexpr int kMaxImportColumns = 702;

// 1-based: 1 "A", 26 "Z", 27 "AA", 52 "AZ", 53 "BA", 702 "ZZ"; empty outside 1 to 702.
QString ColumnLetters(int column);

struct TCellFinding {
    int Row = 0;    // 1-based, as the sheet shows it
    int Column = 0; // 1-based
    QString Why;
    // "Row 3, column B: ..." for the import's summary.
    QString Message() const;
};

class TExcelValueRules
{
public:
    static const QString &NotImported();

    // "(not imported)" followed by the columns' names: the first row's texts, or "Column A", "Column B" ...
    // Either way the columns end at the first empty cell of the first row.
    static QStringList ColumnNames(const TSheetCells &cells, bool namesInFirstRow);
    // The entry of names that first contains the caption, ignoring case; 0 ("(not imported)") when none does.
    static int DefaultColumn(const QStringList &names, const QString &caption);

    // A question number: its value when the text is all digits, 0 (a new number at saving) otherwise.
    static int QuestionNumber(const QString &text);
    // Omitted when the text, upper-cased, begins with 1 or T.
    static bool Omitted(const QString &text);
    // Lines trimmed, empty ones dropped (categories, keywords).
    static QStringList Lines(const QString &text);
    // A true/false answer as people type it, by its first character in either case: 1, T (True) or Y (Yes) true
    // (1); 0, F (False) or N (No) false (0); nothing for a blank text or any other, which names no answer.
    static std::optional<int> TrueFalseAnswer(const QString &text);
    // The fixed answer of an item: "Void" -1, "False" 0, "True" 1; nullopt for anything else.
    static std::optional<int> FixedTrueFalseAnswer(const QString &text);
    // A single correct answer in the bank's item numbering, 1 to itemCount; nullopt and the reason otherwise.
    static std::optional<int> Answer(const QString &text, TNumberStyle numbering, int itemCount, QString &why);
    // A score: 0 for a blank cell, the number of a numeric cell or text; nullopt and the reason otherwise.
    static std::optional<double> Score(const QVariant &cell, QString &why);
};
