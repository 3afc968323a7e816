#pragma once
// What the bank overview shows, worked out without a widget: the column tree and row list for the layout in
// use (course objectives, categories or sub-tests), the placing of every question of the list under them, and
// the sheet that results (headers merged by tree, one cell per placed question, coloured by a statistic against
// the facility description ranges).
#include "bankui/OverviewGroup.h"
#include "bankui/OverviewSheet.h"
#include "data/Defaults.h"
#include "model/DisplayQuestion.h"

#include <QSqlDatabase>

#include <functional>
#include <memory>
#include <vector>

class TBank;
class TCategory;
class TCourse;

enum class TOverviewMode { Objectives, Categories, SubTests };

// Palette indexes of the overview's fixed colours.
constexpr int ocBlack = 0, ocWhite = 1, ocGrey = 15, ocLightYellow = 35;

class TBankOverviewLogic
{
public:
    TBankOverviewLogic();
    ~TBankOverviewLogic();

    // Objectives when OverviewObjectives is on, else categories when OverviewCategories is on, else sub-tests.
    static TOverviewMode ModeFromSettings(const TDefaults &settings);
    TOverviewMode Mode() const { return fMode; }
    void SetMode(TOverviewMode mode) { fMode = mode; }
    TOverviewCellValue CellValue() const { return fCellValue; }
    void SetCellValue(TOverviewCellValue value) { fCellValue = value; }
    // The ranges that colour the cells (not owned); none means every value is out of range.
    void SetRanges(const TStatsList *ranges) { fRanges = ranges; }
    // How tall a text is when wrapped into a width; the default estimates from the text's length.
    std::function<int(const QString &text, bool bold, int width)> MeasureHeight;
    // How wide a text is on one line; the default estimates from the text's length.
    std::function<int(const QString &text, bool bold)> MeasureWidth;

    // --- the three steps of a build ---
    // Empties the trees and gives each its catch-all group (empty key and name).
    void ClearTrees();
    // Loads each bank of the list into bank (in place) and copies its objective tree or category tree.
    void LoadTrees(const QSqlDatabase &connection, TBank &bank, const TDisplayQuestionList &questions);
    // The copies LoadTrees makes, for one bank's trees.
    void AddObjectiveTree(const TStringListOf<TCourse> &roots);
    void AddCategoryRows(const TCategory &root);
    void AddCategoryColumns(const TCategory &root);
    void PlaceQuestions(const TDisplayQuestionList &questions);
    // Writes the headers, row titles and question cells into the sheet.
    void LayOut(const TDisplayQuestionList &questions, TOverviewSheet &sheet);

    // --- one question cell ---
    static TDisplayStatsItemType StatOf(TOverviewCellValue value);
    // The mean of the chosen statistic over the question's uses; NaN when it has none.
    static float ValueOf(const TDisplayQuestion &question, TOverviewCellValue value);
    // The first range with Lower <= value <= Upper (a NaN bound is open; both NaN matches nothing); -1 when none.
    static int RangeOf(const TStatsList *ranges, float value);
    // Text, colours, bold and underline of a question's cell.
    static TOverviewCell QuestionCell(TDisplayQuestion &question, bool sameBank, TOverviewCellValue value,
                                      const TStatsList *ranges);

    TOverviewGroup &Rows() { return *FRows; }
    // The groups that own a data column, column 1 first.
    const std::vector<TOverviewGroup *> &Columns() const { return FColumns; }
    // The group of a sheet column that holds data; nullptr for column 0 and columns without data.
    TOverviewGroup *DataColumnGroup(int sheetColumn) const;
    int FirstDataRow() const { return FFirstDataRow; }
    bool SameBank() const { return FSameBank; }

private:
    struct TChildIndex;
    void CopyObjectives(TOverviewGroup &target, const TStringListOf<TCourse> &nodes);
    void CopyCategories(TOverviewGroup &target, const TCategory &node);
    void AddRows(const TCategory &node);
    void LayHeaders(TOverviewGroup &group, int &column, int row, TOverviewSheet &sheet);
    int AutoHeight(const TOverviewSheet &sheet, int row, int firstColumn, int lastColumn) const;
    int WidthOf(const TOverviewSheet &sheet, int column, int row) const;
    void FitColumns(TOverviewSheet &sheet) const;

    TOverviewMode fMode = TOverviewMode::SubTests;
    TOverviewCellValue fCellValue = ocvFacility;
    const TStatsList *fRanges = nullptr;
    std::unique_ptr<TOverviewGroup> FColumnTree, FRows;
    std::vector<TOverviewGroup *> FColumns;
    int FFirstDataRow = 1;
    bool FSameBank = true;
    std::unique_ptr<TChildIndex> fIndex;
};
