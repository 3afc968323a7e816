/*
 * Turns a list of questions into a coverage sheet in three steps that run in order: LoadTrees,
 * PlaceQuestions and LayOut. LoadTrees copies objective or category trees into groups and
 * registers them in fIndex; PlaceQuestions finds the groups there, files questions under a row and
 * a column group and raises the column's FUsedCount. LayOut then gives a sheet column only to
 * groups whose count is above zero. The groups are the shared state: fIndex and FColumns hold bare
 * pointers into the trees, so ClearTrees resets them together. Sub-tests have no tree to load;
 * their columns are made while the questions are placed.
 */
#include "bankui/BankOverviewLogic.h"

#include "model/Bank.h"
#include "model/Category.h"
#include "model/Course.h"
#include "model/DisplayQuestion.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace
{

// Level 2, number 5 becomes "2_5". PlaceQuestions looks up the strings of a question's objective
// links among these keys, so a format that differs from those strings would send the questions to
// the catch-all column.
QString ObjectiveKey(int level, int number)
{
    return QStringLiteral("%1_%2").arg(level).arg(number);
}

// About seven pixels a character and sixteen a line: enough to see that a text needs more lines than one.
int EstimatedHeight(const QString &text, bool bold, int width)
{
    // At least one character a line, so that a very narrow width cannot lead to a division by zero
    // below. A plain text of 25 characters in width 74 gets (74 - 4) / 7 = 10 a line, hence 3
    // lines and a height of 3 * 16 + 4 = 52.
    const int perLine = std::max(1, (width - 4) / (bold ? 8 : 7));
    int lines = 0;
    // Each paragraph is rounded up to whole lines by itself, and an empty one still takes a line.
    for (const QString &paragraph : text.split(QLatin1Char('\n')))
        lines += std::max<qsizetype>(1, (paragraph.size() + perLine - 1) / perLine);
    return lines * 16 + 4;
}

int EstimatedWidth(const QString &text, bool bold)
{
    return int(text.size()) * (bold ? 8 : 7);
}

} // namespace

// Children are found by parent and key many thousand times on a large list, so they are indexed.
struct TBankOverviewLogic::TChildIndex {
    // Keyed by parent and lower-cased key: "Heart" and "heart" under one parent are the same
    // child, while equal keys under different parents stay apart.
    QHash<QPair<const TOverviewGroup *, QString>, TOverviewGroup *> Children;
    // Column groups of the objective tree and row groups by key; the first of a key wins.
    QHash<QString, TOverviewGroup *> Columns, Rows;

    TOverviewGroup *Find(const TOverviewGroup *parent, const QString &key) const
    {
        return Children.value({parent, key.toLower()}, nullptr);
    }
    TOverviewGroup *FindOrAdd(TOverviewGroup &parent, const QString &key, const QString &name)
    {
        if (TOverviewGroup *found = Find(&parent, key))
            return found;
        return Add(parent, key, name);
    }
    // Groups that must be found again by parent have to be added through here; a group added
    // straight to its parent is unknown to Find. A repeated key replaces the entry, so Find
    // returns the group added last.
    TOverviewGroup *Add(TOverviewGroup &parent, const QString &key, const QString &name)
    {
        TOverviewGroup *group = parent.AddGroup(key, name);
        Children.insert({&parent, key.toLower()}, group);
        return group;
    }
};

TBankOverviewLogic::TBankOverviewLogic()
    : MeasureHeight(EstimatedHeight), MeasureWidth(EstimatedWidth), FColumnTree(std::make_unique<TOverviewGroup>()),
      FRows(std::make_unique<TOverviewGroup>()), fIndex(std::make_unique<TChildIndex>())
{
    // The catch-all groups exist from the start, so sub-tests can be placed even when LoadTrees
    // has not run.
    ClearTrees();
}

TBankOverviewLogic::~TBankOverviewLogic() = default;

TOverviewMode TBankOverviewLogic::ModeFromSettings(const TDefaults &settings)
{
    if (settings.OverviewObjectives)
        return TOverviewMode::Objectives;
    return settings.OverviewCategories ? TOverviewMode::Categories : TOverviewMode::SubTests;
}

void TBankOverviewLogic::ClearTrees()
{
    FColumns.clear();
    FColumnTree->Clear();
    FRows->Clear();
    TChildIndex &index = *fIndex;
    // The old entries point at groups that Clear has just dropped. The catch-alls go in first
    // because PlaceQuestions takes item 0 of each tree for them; as their key is empty, a sub-test
    // with an empty name also finds the catch-all column.
    index = TChildIndex();
    index.Add(*FColumnTree, QString(), QString());
    index.Add(*FRows, QString(), QString());
}

void TBankOverviewLogic::LoadTrees(const QSqlDatabase &connection, TBank &bank, const TDisplayQuestionList &questions)
{
    ClearTrees();
    // For sub-tests both trees keep only their catch-all here, and no bank is loaded.
    if (fMode != TOverviewMode::SubTests) {
        const std::unique_ptr<TStringList> banks = questions.CreateBankList();
        for (int i = 0; i < banks->Count(); ++i) {
            const QString &name = banks->Strings(i);
            // The caller's bank object keeps its own dataset while it already holds the bank wanted.
            if (bank.FileName().compare(name, Qt::CaseInsensitive) != 0)
                bank.LoadFromDatabase(connection, name);
            if (fMode == TOverviewMode::Objectives) {
                bank.BuildObjectiveList(false);
                // The tree is copied into groups because the next pass may load another bank into
                // the same object.
                AddObjectiveTree(bank.ObjectiveList());
            }
            TCategory categories;
            categories.LoadFromDatabase(connection, name, 0);
            if (fMode == TOverviewMode::Objectives)
                AddCategoryRows(categories);
            else
                AddCategoryColumns(categories);
        }
    }
}

void TBankOverviewLogic::AddObjectiveTree(const TStringListOf<TCourse> &roots)
{
    CopyObjectives(*FColumnTree, roots);
}

void TBankOverviewLogic::CopyObjectives(TOverviewGroup &target, const TStringListOf<TCourse> &nodes)
{
    TChildIndex &index = *fIndex;
    for (int i = 0; i < nodes.Count(); ++i) {
        // Entries without a node are the numbers of questions filed at the parent.
        const TCourse *node = nodes.Items(i);
        if (!node)
            continue;
        const QString key = ObjectiveKey(node->Level(), node->Number());
        TOverviewGroup *group = index.Add(target, key, node->Name());
        // With several banks a key can occur again. The first group keeps the entry, so questions
        // linked to that key gather in one column, and a later copy without questions takes no
        // column in LayHeaders.
        if (!index.Columns.contains(key))
            index.Columns.insert(key, group);
        CopyObjectives(*group, node->Items());
    }
}

void TBankOverviewLogic::AddCategoryRows(const TCategory &root)
{
    AddRows(root);
}

// Flattens the tree: a category's row is followed by the rows of its descendants, all directly in
// FRows. Rows are found by category number alone, so categories of several banks with the same
// number share the first one's row.
void TBankOverviewLogic::AddRows(const TCategory &node)
{
    TChildIndex &index = *fIndex;
    for (int i = 0; i < node.Categories().Count(); ++i) {
        const TCategory *child = node.Categories().Items(i);
        if (!child)
            continue;
        const QString key = QString::number(child->Number());
        TOverviewGroup *row = FRows->AddGroup(key, child->Description());
        if (!index.Rows.contains(key))
            index.Rows.insert(key, row);
        AddRows(*child);
    }
}

void TBankOverviewLogic::AddCategoryColumns(const TCategory &root)
{
    CopyCategories(*FColumnTree, root);
}

void TBankOverviewLogic::CopyCategories(TOverviewGroup &target, const TCategory &node)
{
    TChildIndex &index = *fIndex;
    for (int i = 0; i < node.Categories().Count(); ++i) {
        const TCategory *child = node.Categories().Items(i);
        if (!child)
            continue;
        // Matched by description and not by number, so categories with the same path of names in
        // several banks share one column.
        TOverviewGroup *group = index.FindOrAdd(target, child->Description(), child->Description());
        CopyCategories(*group, *child);
    }
}

// Counts and placements add up, so the trees have to be cleared before the questions are placed
// anew. FUsedCount counts placements and not questions: a question in three categories raises its
// objective's column by three.
void TBankOverviewLogic::PlaceQuestions(const TDisplayQuestionList &questions)
{
    TChildIndex &index = *fIndex;
    TOverviewGroup *catchAllColumn = FColumnTree->Items(0);
    TOverviewGroup *catchAllRow = FRows->Items(0);
    FColumns.clear();
    // Only a provisional list: LayOut empties it and LayHeaders fills it with the groups that got
    // questions.
    FColumnTree->GetBranches(FColumns, true);
    for (int i = 0; i < questions.Count(); ++i) {
        TDisplayQuestion *q = questions.Items(i);
        if (!q)
            continue;
        switch (fMode) {
        case TOverviewMode::Objectives: {
            std::vector<TOverviewGroup *> columns;
            const TStringListOf<TCourse> &links = q->DisplayObjectives();
            for (int k = 0; k < links.Count(); ++k) {
                const TCourse *link = links.Items(k);
                // A link with a real node below it is only a step on the way to a deeper
                // objective, so the question is not filed there. A link without a node counts as
                // deepest, and a key unknown to the index leads to the catch-all column.
                bool deeper = false;
                if (link)
                    for (int c = 0; c < link->Items().Count() && !deeper; ++c)
                        deeper = link->Items().Items(c) != nullptr;
                if (!deeper)
                    columns.push_back(index.Columns.value(links.Strings(k), catchAllColumn));
            }
            if (columns.empty())
                columns.push_back(catchAllColumn);
            TStringListOf<TCategory> &categories = q->FullCategories();
            // The question goes into every pairing of its columns and categories: two objectives
            // and three categories give six cells.
            for (TOverviewGroup *column : columns) {
                if (categories.Count() == 0) {
                    catchAllRow->AddQuestion(column, q);
                    ++column->FUsedCount;
                    continue;
                }
                for (int c = 0; c < categories.Count(); ++c) {
                    const TCategory *category = categories.Items(c);
                    TOverviewGroup *row =
                        category ? index.Rows.value(QString::number(category->Number()), catchAllRow) : catchAllRow;
                    row->AddQuestion(column, q);
                    ++column->FUsedCount;
                }
            }
            break;
        }
        case TOverviewMode::Categories: {
            TStringListOf<TCategory> &categories = q->FullCategories();
            if (categories.Count() == 0) {
                catchAllRow->AddQuestion(catchAllColumn, q);
                ++catchAllColumn->FUsedCount;
            }
            for (int c = 0; c < categories.Count(); ++c) {
                const TCategory *category = categories.Items(c);
                if (!category)
                    continue;
                // Walks down from the root by the names CopyCategories used as keys, adding levels
                // that are not there yet. A hierarchy of "Medicine", "Cardiology" with the
                // description "Angina" ends three levels down.
                TOverviewGroup *at = FColumnTree.get();
                for (int h = 0; h < category->Hierarchy().Count(); ++h)
                    at = index.FindOrAdd(*at, category->Hierarchy()[h], category->Hierarchy()[h]);
                at = index.FindOrAdd(*at, category->Description(), category->Description());
                catchAllRow->AddQuestion(at, q);
                ++at->FUsedCount;
            }
            break;
        }
        case TOverviewMode::SubTests: {
            TStringList &subTests = q->GetSubTestList();
            if (subTests.Count() == 0) {
                catchAllRow->AddQuestion(catchAllColumn, q);
                ++catchAllColumn->FUsedCount;
            }
            for (int s = 0; s < subTests.Count(); ++s) {
                // The first question that names a sub-test creates its column. Without category
                // rows, everything goes into the catch-all row.
                TOverviewGroup *column = index.FindOrAdd(*FColumnTree, subTests[s], subTests[s]);
                catchAllRow->AddQuestion(column, q);
                ++column->FUsedCount;
            }
            break;
        }
        }
    }
}

TDisplayStatsItemType TBankOverviewLogic::StatOf(TOverviewCellValue value)
{
    switch (value) {
    case ocvPassMark:
        return dsiPassMark;
    case ocvEbel:
        return dsiEbelScore;
    case ocvCCT:
        return dsiCCTScore;
    case ocvDiscrimination:
        return dsiDiscrimination;
    case ocvFacility:
        break;
    }
    // Facility is also the answer for a value outside the enumeration.
    return dsiFacility;
}

float TBankOverviewLogic::ValueOf(const TDisplayQuestion &question, TOverviewCellValue value)
{
    // Items that all carry the statistic give their own mean; the whole-question entry is not preferred.
    return question.DisplayStats().Mean(StatOf(value), true);
}

int TBankOverviewLogic::RangeOf(const TStatsList *ranges, float value)
{
    if (!ranges || std::isnan(value))
        return -1;
    // Both bounds are inclusive, so the order of the ranges decides on a shared bound: with 0 to
    // 0.3 followed by 0.3 to 0.6, the value 0.3 gives index 0.
    for (int i = 0; i < ranges->Count(); ++i) {
        const TFacilityRange *r = ranges->Items(i);
        if (!r || (std::isnan(r->Lower) && std::isnan(r->Upper)))
            continue;
        if ((std::isnan(r->Lower) || r->Lower <= value) && (std::isnan(r->Upper) || value <= r->Upper))
            return i;
    }
    return -1;
}

TOverviewCell TBankOverviewLogic::QuestionCell(TDisplayQuestion &question, bool sameBank, TOverviewCellValue value,
                                               const TStatsList *ranges)
{
    TOverviewCell cell;
    cell.Question = &question;
    cell.Text = sameBank ? QString::number(question.Number()) : question.ShortIndex();
    cell.Align = TOverviewAlign::Centre;
    const float v = ValueOf(question, value);
    const int range = RangeOf(ranges, v);
    // Light yellow means that there is no statistic, grey that there is one but no range holds it.
    // Both leave range at -1 and so are underlined further down.
    if (std::isnan(v))
        cell.Background = ocLightYellow;
    else if (range >= 0)
        cell.Background = ranges->Items(range)->Colour;
    else
        cell.Background = ocGrey;
    // White text marks a mean biserial of 0.2 or more: 0.25 gives white, 0.15 or a missing value
    // black.
    const float biserial = question.GetMeanBiserial();
    cell.FontColour = !std::isnan(biserial) && biserial >= 0.2f ? ocWhite : ocBlack;
    cell.Bold = question.ExamStatus() == estSelected;
    cell.Underline = range < 0;
    return cell;
}

TOverviewGroup *TBankOverviewLogic::DataColumnGroup(int sheetColumn) const
{
    // Column 0 holds the row titles, so sheet column 3 belongs to FColumns[2].
    if (sheetColumn < 1 || sheetColumn > int(FColumns.size()))
        return nullptr;
    return FColumns[std::size_t(sheetColumn - 1)];
}

// The column counter is shared by the whole recursion and moves right for each used group, while
// row grows by one a level. A used group met at column 1 with two used leaf children takes column
// 1 itself, the children take 2 and 3, and its header is merged over 1 to 3.
void TBankOverviewLogic::LayHeaders(TOverviewGroup &group, int &column, int row, TOverviewSheet &sheet)
{
    // Sub-test columns arise in the order the questions mention them, so they are sorted here; the
    // other modes keep the order of their trees.
    if (fMode == TOverviewMode::SubTests)
        group.SortByKey();
    for (int i = 0; i < group.Count(); ++i) {
        TOverviewGroup *child = group.Items(i);
        if (!child)
            continue;
        const int first = column;
        TOverviewCell &header = sheet.Cell(column, row);
        header = TOverviewCell();
        header.Text = child->FDisplayName;
        header.Bold = true;
        header.Align = TOverviewAlign::Centre;
        header.Wrap = true;
        if (child->FUsedCount >= 1) {
            // Pushed in step with the column counter, which keeps FColumns[n - 1] the group of
            // sheet column n.
            FColumns.push_back(child);
            // A leaf above the lowest header row is stretched down to the data, so no blank header
            // cells remain under it.
            if (child->Count() == 0 && row < FFirstDataRow - 1)
                sheet.Merge(column, row, column, FFirstDataRow - 1);
            ++column;
        }
        LayHeaders(*child, column, row + 1, sheet);
        if (column == first)
            sheet.EraseCell(first, row); // took no column: the next header goes here
        else if (column - 1 > first)
            sheet.Merge(first, row, column - 1, row);
    }
}

int TBankOverviewLogic::WidthOf(const TOverviewSheet &sheet, int column, int row) const
{
    int last = column;
    if (const TOverviewRange *merge = sheet.MergeAt(column, row))
        last = merge->LastColumn;
    int width = 0;
    for (int c = column; c <= last; ++c)
        width += sheet.ColumnWidth(c);
    return width;
}

int TBankOverviewLogic::AutoHeight(const TOverviewSheet &sheet, int row, int firstColumn, int lastColumn) const
{
    int height = TOverviewSheet::DefaultRowHeight;
    for (int c = firstColumn; c <= lastColumn; ++c) {
        const TOverviewCell *cell = sheet.FindCell(c, row);
        if (!cell || cell->Text.isEmpty())
            continue;
        // A cell merged down shares its height with the rows below.
        if (const TOverviewRange *merge = sheet.MergeAt(c, row); merge && merge->LastRow > row)
            continue;
        height = std::max(height, MeasureHeight(cell->Text, cell->Bold, WidthOf(sheet, c, row)));
    }
    return height;
}

// Runs before the question cells are written, so the bank and number texts are taken from the
// placed questions and not from the sheet.
void TBankOverviewLogic::FitColumns(TOverviewSheet &sheet) const
{
    // A data column is as wide as the longest word of a header it holds alone, so that wrapping never cuts a word;
    // with several banks also as wide as its longest bank and number.
    for (int c = 1; c < sheet.ColumnCount(); ++c) {
        int width = TOverviewSheet::DefaultColumnWidth;
        for (int r = 0; r < FFirstDataRow; ++r) {
            const TOverviewCell *cell = sheet.FindCell(c, r);
            const TOverviewRange *merge = sheet.MergeAt(c, r);
            if (!cell || (merge && merge->LastColumn > c))
                continue;
            // With the default estimate a bold word of 12 letters asks for 12 * 8 + 10 = 106; the
            // default column width stays the minimum.
            for (const QString &word : cell->Text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                width = std::max(width, MeasureWidth(word, cell->Bold) + 10);
        }
        if (!FSameBank && c - 1 < int(FColumns.size()))
            for (int i = 0; i < FRows->Count(); ++i)
                if (const TOverviewQuestions *placed = FRows->Items(i)->QuestionsOf(FColumns[std::size_t(c - 1)]))
                    for (const TDisplayQuestion *q : *placed)
                        width = std::max(width, MeasureWidth(q->ShortIndex(), q->ExamStatus() == estSelected) + 10);
        sheet.SetColumnWidth(c, width);
    }
}

// The order matters: the header depth fixes where leaf headers end, the headers fix the columns,
// the widths depend on the headers, and the wrapped heights depend on the widths.
void TBankOverviewLogic::LayOut(const TDisplayQuestionList &questions, TOverviewSheet &sheet)
{
    sheet.Clear();
    FFirstDataRow = std::max(1, FColumnTree->TreeDepth());
    FSameBank = questions.SameBank();
    FColumns.clear();
    sheet.SetColumnWidth(0, 300);
    int column = 1;
    LayHeaders(*FColumnTree, column, 0, sheet);
    FitColumns(sheet);

    int row = FFirstDataRow;
    for (int i = 0; i < FRows->Count(); ++i) {
        TOverviewGroup *group = FRows->Items(i);
        if (!group)
            continue;
        TOverviewCell &title = sheet.Cell(0, row);
        title.Text = group->FDisplayName;
        title.Bold = true;
        title.Wrap = true;
        sheet.SetRowHeight(row, AutoHeight(sheet, row, 0, 0));
        // A row group is as high as its fullest column: 3 questions in one and 5 in another take 5
        // rows. It starts at 1 so that a group without questions still has a row for its title.
        std::size_t band = 1;
        for (std::size_t c = 0; c < FColumns.size(); ++c) {
            const TOverviewQuestions *placed = group->QuestionsOf(FColumns[c]);
            if (!placed)
                continue;
            band = std::max(band, placed->size());
            for (std::size_t k = 0; k < placed->size(); ++k)
                sheet.Cell(int(c) + 1, row + int(k)) = QuestionCell(*(*placed)[k], FSameBank, fCellValue, fRanges);
        }
        row += int(band);
    }

    std::vector<int> heights;
    for (int r = 0; r < FFirstDataRow; ++r)
        heights.push_back(AutoHeight(sheet, r, 1, std::max(1, sheet.ColumnCount() - 1)));
    // No header row stays below three times the lowest one: measured heights of 20 and 84 become
    // 60 and 84. FFirstDataRow is at least 1, so the list is not empty.
    const int lowest = *std::min_element(heights.begin(), heights.end());
    for (int r = 0; r < FFirstDataRow; ++r)
        sheet.SetRowHeight(r, std::max(heights[std::size_t(r)], 3 * lowest));
}
