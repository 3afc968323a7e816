/*
 * Builds and edits a two-column grid of texts and scores whose row 0 is a heading, so that list
 * entry 0 sits in grid row 1. NewScoreGrid makes the grid, NewScoreGridButtons ties three buttons
 * to the row functions, and FillScoreGrid loads the lists. Scores go in with the locale's decimal
 * sign, and StoredScore turns a cell back to the point form.
 */
#include "osce/StationScoreGrid.h"

#include "bankui/EMResponses.h"
#include "shell/FormBuilder.h"
#include "shell/OvStringGrid.h"
#include "util/StringList.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace
{

// Score cells are edited with the same key filter as the score boxes.
class TScoreDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Row 0 is the heading, so the key filter starts with the first data row.
        if (index.row() > 0)
            InstallScoreKeyFilter(editor);
        return editor;
    }
};

void Heading(TOvStringGrid &grid)
{
    grid.SetCells(0, 0, QStringLiteral("Text"));
    grid.SetCells(1, 0, QStringLiteral("Score"));
    // With the enabled flag alone the heading cells can be neither edited nor selected.
    for (int c = 0; c < 2; ++c)
        if (QTableWidgetItem *item = grid.item(0, c))
            item->setFlags(Qt::ItemIsEnabled);
}

} // namespace

TOvStringGrid *NewScoreGrid(QWidget *parent, const char *name)
{
    auto *grid = TFormBuilder::Named(new TOvStringGrid(2, 2, parent), QString::fromLatin1(name));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The grid is the delegate's parent and deletes it; the view itself does not take ownership.
    grid->setItemDelegateForColumn(1, new TScoreDelegate(grid));
    Heading(*grid);
    return grid;
}

TScoreGridButtons NewScoreGridButtons(TOvStringGrid &grid, QWidget *parent, QBoxLayout &layout)
{
    auto *row = new QHBoxLayout;
    auto button = [parent, row](const char *name, const QString &caption, void (*act)(TOvStringGrid &),
                                TOvStringGrid *target) {
        QPushButton *b =
            TFormBuilder(parent).AddButton(row, QString::fromLatin1(name), caption, TFormBuilder::adOnFocus);
        // The grid is the connection's context object, so the click handler goes away with the
        // grid it refers to.
        QObject::connect(b, &QPushButton::clicked, target, [act, target] { act(*target); });
        return b;
    };
    TScoreGridButtons buttons;
    buttons.Add = button("btnAdd", QStringLiteral("&Add"), AddScoreRow, &grid);
    buttons.Insert = button("btnInsert", QStringLiteral("&Insert"), InsertScoreRow, &grid);
    buttons.Delete = button("btnDelete", QStringLiteral("&Delete"), DeleteScoreRow, &grid);
    layout.addLayout(row);
    return buttons;
}

void FillScoreGrid(TOvStringGrid &grid, const TStringList &texts, const TStringList &scores)
{
    // The longer list sets the row count: three texts and two scores give three rows, the last
    // with an empty score.
    const int rows = std::max({1, texts.Count(), scores.Count()});
    grid.setRowCount(rows + 1);
    const QString point = QLocale().decimalPoint();
    for (int r = 0; r < rows; ++r) {
        grid.SetCells(0, r + 1, r < texts.Count() ? texts[r] : QString());
        QString score = r < scores.Count() ? scores[r] : QString();
        // With a decimal comma, a stored "2.5" is shown as "2,5".
        grid.SetCells(1, r + 1, score.replace(QLatin1Char('.'), point));
    }
    Heading(grid);
}

void AddScoreRow(TOvStringGrid &grid)
{
    grid.setRowCount(grid.rowCount() + 1);
    grid.setCurrentCell(grid.rowCount() - 1, 0);
}

void InsertScoreRow(TOvStringGrid &grid)
{
    // With no current cell the row is -1, and on the heading it is 0; both become 1, which keeps
    // the heading on top.
    const int row = std::max(1, grid.currentRow());
    grid.insertRow(row);
    grid.setCurrentCell(row, 0);
}

void DeleteScoreRow(TOvStringGrid &grid)
{
    const int row = grid.currentRow();
    // Unlike inserting, deleting does nothing when no data row is current.
    if (row < 1)
        return;
    // Two rows mean the heading and one grade, which is cleared in place.
    if (grid.rowCount() <= 2) {
        grid.SetCells(0, 1, QString());
        grid.SetCells(1, 1, QString());
        return;
    }
    grid.removeRow(row);
}

// With a decimal comma, " 2,5 " becomes "2.5"; an empty cell stays empty.
QString StoredScore(const QString &cell)
{
    QString score = cell.trimmed();
    return score.replace(QLocale().decimalPoint(), QStringLiteral("."));
}
