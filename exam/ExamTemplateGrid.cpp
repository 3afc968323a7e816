// The template window's grouping grid: its rows from the template's groups, the cells a user types into and the
// checks of what was typed.
#include "data/Defaults.h"
#include "exam/ExamTemplate.h"
#include "util/StringUtils.h"
#include "util/SysUtils.h"

#include <QBrush>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <algorithm>
#include <cmath>

// Leaves the row count to LoadTemplateGrid. fShowingRows is up meanwhile, so that CellChanged
// ignores changes the code itself makes to the table.
void TfrmExamTemplate::SetupGrid()
{
    const TDefaults &d = *Defaults;
    fShowingRows = true;
    sgTemplate->clear();
    sgTemplate->setColumnCount(fSelecting ? 5 : 3);
    QStringList headings;
    headings << (UseObjectives()
                     ? QStringList{d.DomainLabel, d.CourseLabel, d.SkillLabel, d.SubjectLabel, d.ObjectiveLabel}.join(
                           QLatin1Char('/'))
                     : d.CategoryLabel);
    headings << (UsePercentage() ? QStringLiteral("%") : QStringLiteral("Min"));
    headings << (UsePercentage() ? QStringLiteral("Count") : QStringLiteral("Max"));
    // Named from the start, so that the user knows what the two empty columns will show once selected.
    if (fSelecting)
        headings << QStringLiteral("Found") << QStringLiteral("Selected");
    sgTemplate->setHorizontalHeaderLabels(headings);
    fShowingRows = false;
    FitGridColumns();
}

void TfrmExamTemplate::FitGridColumns()
{
    if (!sgTemplate || sgTemplate->columnCount() == 0)
        return;
    // The first column takes what the others leave, also when the window is resized.
    sgTemplate->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    sgTemplate->setColumnWidth(1, 50);
    sgTemplate->setColumnWidth(2, 50);
    if (sgTemplate->columnCount() == 5) {
        sgTemplate->setColumnWidth(3, 50);
        sgTemplate->setColumnWidth(4, 60);
    }
}

// Rebuilds the grid from the stored groups of the section that the objectives and percentage
// options choose. Edits not yet saved are lost, so callers that want them kept call
// SaveTemplateGrid first.
void TfrmExamTemplate::LoadTemplateGrid(bool reset)
{
    Defaults->LoadSettings(false);
    // Rows points at the groups held by Groups, so it is emptied first and never points at groups
    // that are gone.
    fLogic.Rows.clear();
    fLogic.Groups.Clear();
    SetupGrid();
    Store().LoadGroups(UseObjectives(), UsePercentage(), reset, fLogic.Groups, &fLoadedGridVersion);
    fLoadedGridSection = TExamTemplateStore::GridSection(UseObjectives(), UsePercentage());
    for (int i = 0; i < fLogic.Groups.Count(); ++i)
        if (!fLogic.Groups.Items(i)->Deleted)
            fLogic.Rows.push_back(fLogic.Groups.Items(i));
    fShowingRows = true;
    sgTemplate->setRowCount(int(fLogic.Rows.size()));
    fShowingRows = false;
    for (int r = 0; r < int(fLogic.Rows.size()); ++r)
        ShowGroupRow(r);
    ShowPercentTotal();
    UpdateControls();
}

void TfrmExamTemplate::ShowPercentTotal()
{
    if (!lblPercentTotal)
        return;
    // The percentages are kept from the last run for rows whose groups may since have changed; a total that is not
    // 100 % selects more or fewer questions than required, which the user should know before selecting.
    double total = 0;
    for (const TTemplateGroup *g : fLogic.Rows)
        total += double(g->Percent);
    // Half of the last displayed decimal is allowed for float error: three rows of 33.33 make
    // 99.99, which is 0.01 off and is reported.
    const bool off = UsePercentage() && !fLogic.Rows.empty() && std::abs(total - 100.0) > 0.005;
    lblPercentTotal->setText(
        off ? QStringLiteral("The percentages add up to %1 %, not 100 %.").arg(FloatToDisplayText(2, float(total)))
            : QString());
    lblPercentTotal->setVisible(off);
}

void TfrmExamTemplate::SaveTemplateGrid()
{
    // Saved only over the grid as it was read; the rows of another mode than the one read are never shown here,
    // so they are not checked.
    const QString section = TExamTemplateStore::GridSection(UseObjectives(), UsePercentage());
    std::optional<qint64> loaded;
    if (section == fLoadedGridSection)
        loaded = fLoadedGridVersion;
    fLoadedGridVersion = Store().SaveGroups(UseObjectives(), UsePercentage(), fLogic.Rows, fLogic.Groups, loaded);
    fLoadedGridSection = section;
}

// Writes one row's cells from its group. In percentage mode this is more than display: Min and Max
// of the group are worked out again, so that 25 % of 40 required questions sets both to 10.
void TfrmExamTemplate::ShowGroupRow(int row)
{
    if (row < 0 || row >= int(fLogic.Rows.size()))
        return;
    TTemplateGroup &g = *fLogic.Rows[std::size_t(row)];
    // The flag is put back rather than cleared, so that a caller that raised it still finds it up.
    const bool wasShowing = fShowingRows;
    fShowingRows = true;
    auto cell = [&](int column, const QString &text) {
        QTableWidgetItem *item = sgTemplate->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            sgTemplate->setItem(row, column, item);
        }
        item->setText(text);
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        // In percentage mode column 2 is the derived count, so only the percentage can be typed.
        if (!fReadOnly && (column == 1 || (column == 2 && !UsePercentage())))
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        return item;
    };
    cell(0, g.Name);
    if (UsePercentage()) {
        TTemplateSelection::ApplyPercent(g, RequiredQuestions());
        cell(1, FloatToDisplayText(2, g.Percent));
        cell(2, QString::number(g.Min));
    } else {
        cell(1, QString::number(g.Min));
        cell(2, QString::number(g.Max));
    }
    if (sgTemplate->columnCount() == 5) {
        cell(3, g.Found < 0 ? QString() : QString::number(g.Found));
        QTableWidgetItem *selected = cell(4, g.Found < 0 ? QString() : QString::number(g.Selected));
        // Found is -1 until a run has counted the row, which leaves both cells blank and not red.
        // After a run, 3 selected against a minimum of 5 is red.
        const bool short_ = g.Found >= 0 && g.Min > 0 && g.Selected < g.Min;
        selected->setBackground(short_ ? QBrush(Qt::red) : QBrush());
    }
    fShowingRows = wasShowing;
}

// Takes a typed cell into its group and redraws the row, so that the text becomes the value as
// understood: a count that is not a number turns into 0.
void TfrmExamTemplate::CellChanged(int row, int column)
{
    if (fShowingRows || row < 0 || row >= int(fLogic.Rows.size()))
        return;
    TTemplateGroup &g = *fLogic.Rows[std::size_t(row)];
    const QString text = sgTemplate->item(row, column) ? sgTemplate->item(row, column)->text().trimmed() : QString();
    if (UsePercentage()) {
        if (column == 1) {
            const float value = TExamTemplateStore::BoundValue(text);
            // A NaN would spread into the total, where the comparison with 100 fails and the
            // warning would stay hidden.
            g.Percent = std::isnan(value) ? 0 : value;
        }
    } else if (column == 1) {
        g.Min = StrToIntDef(text, 0);
        // A Max of 0 sets no upper limit and is left alone; raising Min to 8 over a Max of 5 makes
        // Max 8 as well.
        if (g.Max != 0 && g.Max < g.Min)
            g.Max = g.Min;
    } else if (column == 2) {
        g.Max = StrToIntDef(text, 0);
    }
    ShowGroupRow(row);
    ShowPercentTotal();
}

void TfrmExamTemplate::CurrentCellChanged(int, int)
{
    UpdateControls();
}

// Swaps the two groups in Rows only, not in Groups. The current cell follows the moved group, so
// that repeated moves carry the same one.
void TfrmExamTemplate::MoveGroupRow(int delta)
{
    const int row = sgTemplate->currentRow();
    const int other = row + delta;
    if (row < 0 || other < 0 || other >= int(fLogic.Rows.size()))
        return;
    std::swap(fLogic.Rows[std::size_t(row)], fLogic.Rows[std::size_t(other)]);
    ShowGroupRow(row);
    ShowGroupRow(other);
    sgTemplate->setCurrentCell(other, std::max(0, sgTemplate->currentColumn()));
    UpdateControls();
}

void TfrmExamTemplate::RemoveGroupRow()
{
    const int row = sgTemplate->currentRow();
    if (row < 0 || row >= int(fLogic.Rows.size()))
        return;
    // The group is marked, not destroyed: Groups still holds it and goes to the store with the
    // next save, while LoadTemplateGrid gives marked groups no row.
    fLogic.Rows[std::size_t(row)]->Deleted = true;
    fLogic.Rows.erase(fLogic.Rows.begin() + row);
    fShowingRows = true;
    sgTemplate->removeRow(row);
    fShowingRows = false;
    ShowPercentTotal();
    UpdateControls();
}

void TfrmExamTemplate::ResetGrid()
{
    fSelected = false;
    // If saving throws, Run shows the error and the load is skipped, so the grid keeps its rows.
    Run([this] {
        SaveTemplateGrid();
        LoadTemplateGrid(true);
    });
}

// The save comes first because the reload rebuilds Rows from the store, and cells just typed would
// otherwise be gone before the draw.
void TfrmExamTemplate::RefreshGrid()
{
    if (!fSelecting || !ValidateGrid())
        return;
    Run([this] {
        SaveTemplateGrid();
        LoadTemplateGrid(false);
        SelectQuestions();
        fSelected = true;
    });
    UpdateControls();
}

// --- validation -------------------------------------------------------------------------------------------------
