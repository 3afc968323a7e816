#pragma once
// A string grid that tells its owner which cell was edited (once the selection leaves it, or the grid loses the
// focus) and lets the owner colour or paint cell backgrounds.
#include <QColor>
#include <QStyle>
#include <QTableWidget>

#include <functional>

class QPainter;
class TOvStringGrid;

// colour is proposed and may be changed; for a selected cell it starts invalid ("none": the highlight colour).
using TOvStringGridDrawBackgroundEvent = std::function<void(TOvStringGrid &grid, QPainter &painter, const QRect &rect,
                                                            QColor &colour, QStyle::State state, int col, int row)>;

class TOvStringGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit TOvStringGrid(QWidget *parent = nullptr);
    TOvStringGrid(int rows, int columns, QWidget *parent = nullptr);

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString &text);

    TOvStringGridDrawBackgroundEvent BeforeDrawBackground;
    // Paints the background in place of the grid when assigned.
    TOvStringGridDrawBackgroundEvent OnDrawBackground;
    TOvStringGridDrawBackgroundEvent AfterDrawBackground;
    std::function<void(TOvStringGrid &grid)> AfterPaint;
    std::function<void(TOvStringGrid &grid, int col, int row)> OnCellChanged;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void Init();
    void ResetTracking();
    void ReportTracked();

    QString fCellValue;
    int fCol = -1;
    int fRow = -1;
    bool fFocusInEditor = false;
};
