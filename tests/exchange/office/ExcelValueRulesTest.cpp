/*
 * Checks the rules that turn spreadsheet cells into question fields: column choices from the first
 * row, texts into numbers, flags, lines and answers, and cells into scores. The rules are called
 * without an object, so the tests share no state. Answer and Score return an empty optional when
 * they refuse a cell and put the reason in the caller's string, which TCellFinding then prefixes
 * with row and column. Column choices count from 1 because entry 0 is "(not imported)", while
 * TSheetCells counts rows and columns from 0.
 */
#include "exchange/office/ExcelValueRules.h"

#include <gtest/gtest.h>

TEST(ExcelValueRules, ColumnsAreNamedAndLetteredAlongTheFirstRow)
{
    // The letters count in 26s without a zero digit: 53 = 2 * 26 + 1 gives "BA" and 702 = 26 * 26
    // + 26 gives "ZZ". 703 would need a third letter and gives an empty text, as 0 does.
    EXPECT_EQ(ColumnLetters(1), "A");
    EXPECT_EQ(ColumnLetters(26), "Z");
    EXPECT_EQ(ColumnLetters(27), "AA");
    EXPECT_EQ(ColumnLetters(52), "AZ");
    EXPECT_EQ(ColumnLetters(53), "BA");
    EXPECT_EQ(ColumnLetters(702), "ZZ");
    EXPECT_EQ(ColumnLetters(703), "");
    EXPECT_EQ(ColumnLetters(0), "");

    TSheetCells cells;
    cells.Set(0, 0, QStringLiteral("Question Text"));
    cells.Set(0, 1, QStringLiteral("Category"));
    cells.Set(0, 2, QStringLiteral("Item 1 Text"));
    cells.Set(0, 3, 12.0);
    // After the first empty cell of the first row nothing counts.
    cells.Set(0, 5, QStringLiteral("Hidden"));
    // Entry 0 is the choice to import nothing, so a name's index equals its column number counted
    // from 1. The number 12.0 names its column "12", and the gap at cell 4 ends both the named and
    // the lettered list.
    const QStringList named = TExcelValueRules::ColumnNames(cells, true);
    EXPECT_EQ(named, QStringList({"(not imported)", "Question Text", "Category", "Item 1 Text", "12"}));
    EXPECT_EQ(TExcelValueRules::ColumnNames(cells, false),
              QStringList({"(not imported)", "Column A", "Column B", "Column C", "Column D"}));

    TSheetCells wide;
    for (int c = 0; c < 800; ++c)
        wide.Set(0, c, QStringLiteral("x"));
    // Of 800 filled cells only 702 get an entry, as the letters end at "ZZ"; with entry 0 that
    // makes 703.
    const QStringList capped = TExcelValueRules::ColumnNames(wide, false);
    EXPECT_EQ(capped.size(), 703);
    EXPECT_EQ(capped[52], "Column AZ");
    EXPECT_EQ(capped[53], "Column BA");
    EXPECT_EQ(capped.last(), "Column ZZ");

    // Case is ignored and part of a name is enough: "Text" stands in both "Question Text" and
    // "Item 1 Text", and the first column wins. No match gives 0, which selects "(not imported)".
    EXPECT_EQ(TExcelValueRules::DefaultColumn(named, "question text"), 1);
    EXPECT_EQ(TExcelValueRules::DefaultColumn(named, "Category"), 2);
    EXPECT_EQ(TExcelValueRules::DefaultColumn(named, "Item 1 Text"), 3);
    EXPECT_EQ(TExcelValueRules::DefaultColumn(named, "Text"), 1);
    EXPECT_EQ(TExcelValueRules::DefaultColumn(named, "Keywords"), 0);
    EXPECT_EQ(TExcelValueRules::DefaultColumn(named, "imported"), 0);
}

TEST(ExcelValueRules, CellTextsBecomeFieldValues)
{
    EXPECT_EQ(TExcelValueRules::QuestionNumber(" 42 "), 42);
    EXPECT_EQ(TExcelValueRules::QuestionNumber("4a"), 0);
    EXPECT_EQ(TExcelValueRules::QuestionNumber("-4"), 0);
    // Eleven digits are more than a 32-bit int holds, so the result is 0, the same as for text
    // that is no number.
    EXPECT_EQ(TExcelValueRules::QuestionNumber("99999999999"), 0);

    for (const char *yes : {"t", "TRUE", "1", " true"})
        EXPECT_TRUE(TExcelValueRules::Omitted(yes)) << yes;
    // "yes" does not omit a question, although TrueFalseAnswer below takes the same word as true.
    for (const char *no : {"no", "", "0", "FALSE", "yes"})
        EXPECT_FALSE(TExcelValueRules::Omitted(no)) << no;

    // A line ends at "\n", "\r\n" or a lone "\r". Blanks around a line are trimmed and empty lines
    // dropped, while the backslash within a category path stays.
    EXPECT_EQ(TExcelValueRules::Lines(" Anatomy\\Heart \r\n\n  \rPhysiology\n"),
              QStringList({"Anatomy\\Heart", "Physiology"}));

    EXPECT_EQ(TExcelValueRules::TrueFalseAnswer("False"), 0);
    EXPECT_EQ(TExcelValueRules::TrueFalseAnswer("f"), 0);
    EXPECT_EQ(TExcelValueRules::TrueFalseAnswer("0"), 0);
    EXPECT_EQ(TExcelValueRules::TrueFalseAnswer("True"), 1);
    EXPECT_EQ(TExcelValueRules::TrueFalseAnswer("1"), 1);
    // Yes and no as people type them; blanks around the answer do not change it.
    EXPECT_EQ(TExcelValueRules::TrueFalseAnswer("yes"), 1);
    EXPECT_EQ(TExcelValueRules::TrueFalseAnswer("No"), 0);
    EXPECT_EQ(TExcelValueRules::TrueFalseAnswer(" T"), 1);
    // Anything else names no answer, rather than one made up.
    EXPECT_EQ(TExcelValueRules::TrueFalseAnswer("maybe"), std::nullopt);
    EXPECT_EQ(TExcelValueRules::TrueFalseAnswer("  "), std::nullopt);
    // "Void" is a third valid answer with the value -1, so unknown text needs the empty optional
    // to be told apart from it.
    EXPECT_EQ(TExcelValueRules::FixedTrueFalseAnswer("Void"), -1);
    EXPECT_EQ(TExcelValueRules::FixedTrueFalseAnswer("False"), 0);
    EXPECT_EQ(TExcelValueRules::FixedTrueFalseAnswer("True"), 1);
    EXPECT_EQ(TExcelValueRules::FixedTrueFalseAnswer("maybe"), std::nullopt);
}

TEST(ExcelValueRules, AnswersOutsideTheItemsAreReportedNotStoredAsTheFirst)
{
    struct TCase {
        const char *text;
        TNumberStyle numbering;
        std::optional<int> answer;
    };
    // With five items, "vi" and "F" both mean 6 and are refused. Letters match in either case, but
    // a digit is no answer under a letter style; nsNone takes plain numbers.
    const std::vector<TCase> cases = {
        {"2", nsNumeric, 2},   {"5", nsNumeric, 5},    {"6", nsNumeric, {}},  {"0", nsNumeric, {}},
        {"-1", nsNumeric, {}}, {"two", nsNumeric, {}}, {"", nsNumeric, {}},   {"iv", nsRoman, 4},
        {"vi", nsRoman, {}},   {"b", nsLowerCase, 2},  {"B", nsUpperCase, 2}, {"F", nsUpperCase, {}},
        {"b", nsUpperCase, 2}, {"3", nsLowerCase, {}}, {"e", nsLowerCase, 5}, {"3", nsNone, 3},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in style " + std::to_string(int(c.numbering)));
        QString why;
        EXPECT_EQ(TExcelValueRules::Answer(c.text, c.numbering, 5, why), c.answer);
        // The reason is filled exactly when the answer is refused, so a caller may test either
        // one.
        EXPECT_EQ(why.isEmpty(), c.answer.has_value()) << why.toStdString();
    }
    QString why;
    TExcelValueRules::Answer("7", nsNumeric, 5, why);
    // A finding counts row and column from 1: 28 = 26 + 2 gives "AB".
    EXPECT_EQ((TCellFinding{4, 28, why}.Message()),
              "Row 4, column AB: the correct answer \"7\" is not one of the 5 items (1 to 5)");
    // The refusal says what the bank's numbering takes.
    for (const auto &[numbering, range] : {std::pair{nsUpperCase, "A to D"}, std::pair{nsLowerCase, "a to d"},
                                           std::pair{nsRoman, "i to iv"}, std::pair{nsNone, "1 to 4"}}) {
        why.clear();
        EXPECT_FALSE(TExcelValueRules::Answer("9", numbering, 4, why));
        EXPECT_EQ(why, QStringLiteral("the correct answer \"9\" is not one of the 4 items (%1)").arg(range));
    }
}

TEST(ExcelValueRules, ScoresAreNumbersOrReported)
{
    QString why;
    EXPECT_EQ(TExcelValueRules::Score(QVariant(), why), 0.0);
    EXPECT_EQ(TExcelValueRules::Score(QVariant(2.5), why), 2.5);
    EXPECT_EQ(TExcelValueRules::Score(QVariant(QStringLiteral(" -1.25 ")), why), -1.25);
    EXPECT_EQ(TExcelValueRules::Score(QVariant(QStringLiteral("  ")), why), 0.0);
    EXPECT_TRUE(why.isEmpty());
    EXPECT_EQ(TExcelValueRules::Score(QVariant(QStringLiteral("high")), why), std::nullopt);
    EXPECT_EQ(why, "\"high\" is not a score");
    why.clear();
    // Qt's number parsing takes "inf" as infinity, so a successful parse alone does not make a
    // score. The reason was cleared before, so the check below cannot pass on the text left by
    // "high".
    EXPECT_EQ(TExcelValueRules::Score(QVariant(QStringLiteral("inf")), why), std::nullopt);
    EXPECT_FALSE(why.isEmpty());
}
