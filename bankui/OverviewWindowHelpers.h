#pragma once
// What the overview's windows share. Their tool buttons show the pictures of the main window's commands that do
// the same kind of thing (without a main window they have none and show their captions only), and the small
// windows place themselves in a corner of the screen's work area, clear of scroll bars and frames.
#include <QIcon>
#include <QRect>
#include <QString>

class QWidget;

QIcon OverviewIcon(const QString &mainActionName);

struct TOverviewWorkArea {
    QRect Area;     // the work area of the window's screen; empty without a screen
    int Scroll = 0; // the width of a scroll bar
    int Frame = 0;  // the width of a window frame
};
TOverviewWorkArea OverviewWorkArea(const QWidget &window);
