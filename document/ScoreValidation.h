#pragma once
// The score boxes and score grids of the station dialogs: a score is empty or a number in the user's locale.
// The validators report a bad score, put the focus back on it and raise nothing.
class QLineEdit;
class TOvStringGrid;

// "Invalid score in score box" when the edit's text is not empty and not a number; the edit gets the focus back.
// Returns whether the score was valid.
bool ValidateScoreEdit(QLineEdit *sender);
// Only for a grid of more than one column: column 1 of rows 1 to the last; at the first non-empty cell that is not
// a number, "Invalid score in score grid", the grid focused with that cell selected. Returns whether all were valid.
bool ValidateScoreGrid(TOvStringGrid *sender);
