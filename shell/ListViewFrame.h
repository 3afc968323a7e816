#pragma once
// The frame the docked list views share: a cool bar holding the view's tool bar, above a grid that fills the view.
#include <QString>

#include <initializer_list>

class QAbstractItemModel;
class QBoxLayout;
class QToolBar;
class QWidget;
class TOvDBGrid;

struct TListViewFrame {
    QWidget *CoolBar = nullptr;
    QToolBar *ToolBar = nullptr;
    TOvDBGrid *Grid = nullptr;
};

// Lays the frame into the view. The grid shows the model (its columns already titled and named), sorts by
// sortRole on a title click, starts sorted as sortState says, asks its owner for a pop-up menu and takes the
// view's focus.
TListViewFrame BuildListViewFrame(QWidget &view, QAbstractItemModel *model, const QString &coolBarName,
                                  const QString &toolBarName, const QString &gridName, int sortRole,
                                  const QString &sortState);

// A cool bar holding an empty tool bar, laid at the top of the view's column layout.
struct TCoolBar {
    QWidget *CoolBar = nullptr;
    QToolBar *ToolBar = nullptr;
};
TCoolBar BuildCoolBar(QWidget &view, QBoxLayout *layout, const QString &coolBarName, const QString &toolBarName);

// A button of the tool bar: its object name and the main window's shared action it runs; a null button name
// puts a separator.
struct TToolButtonSpec {
    const char *Button;
    const char *Action;
};
// Puts the main window's shared actions on the tool bar in order, each button named; actions the main window
// does not have are left out.
void AddSharedToolButtons(QToolBar *toolBar, std::initializer_list<TToolButtonSpec> buttons);
