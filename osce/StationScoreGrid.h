#pragma once
// The "Text" / "Score" grids of the station dialogs: a heading row, then one grade per row, scores shown with
// the locale's decimal separator and stored with ".".
#include <QString>

class QBoxLayout;
class QPushButton;
class QWidget;
class TOvStringGrid;
class TStringList;

// A two-column grid with its heading row; the score column takes only score keys.
TOvStringGrid *NewScoreGrid(QWidget *parent, const char *name);
// The row buttons of a grid: "&Add", "&Insert" and "&Delete" in a row added to the layout.
struct TScoreGridButtons {
    QPushButton *Add = nullptr, *Insert = nullptr, *Delete = nullptr;
};
TScoreGridButtons NewScoreGridButtons(TOvStringGrid &grid, QWidget *parent, QBoxLayout &layout);
// The texts and scores, at least one (empty) row.
void FillScoreGrid(TOvStringGrid &grid, const TStringList &texts, const TStringList &scores);
// The row buttons: a row added at the end, inserted before the current one, or the current one deleted (the last
// row is emptied instead, so the grid keeps one).
void AddScoreRow(TOvStringGrid &grid);
void InsertScoreRow(TOvStringGrid &grid);
void DeleteScoreRow(TOvStringGrid &grid);
// The cell's score as stored: trimmed, the locale's separator turned into ".".
QString StoredScore(const QString &cell);
