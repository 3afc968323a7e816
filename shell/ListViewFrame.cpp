/*
 * Assembles the common body of a list view: a bar on top and a sortable grid below.
 * BuildListViewFrame creates the view's layout, has BuildCoolBar append the bar, then configures
 * the grid and returns pointers to the parts. The tool bar comes back empty, and
 * AddSharedToolButtons fills it in a separate call.
 */
#include "shell/ListViewFrame.h"

#include "shell/MainFormIntf.h"
#include "shell/OvDBGrid.h"

#include <QAction>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolBar>
#include <QVBoxLayout>

TCoolBar BuildCoolBar(QWidget &view, QBoxLayout *layout, const QString &coolBarName, const QString &toolBarName)
{
    TCoolBar bar;
    bar.CoolBar = new QWidget(&view);
    bar.CoolBar->setObjectName(coolBarName);
    auto *barLayout = new QHBoxLayout(bar.CoolBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    bar.ToolBar = new QToolBar(bar.CoolBar);
    bar.ToolBar->setObjectName(toolBarName);
    barLayout->addWidget(bar.ToolBar);
    // Appended, so the bar is on top only when this runs before other widgets are added, as
    // BuildListViewFrame does.
    layout->addWidget(bar.CoolBar);
    return bar;
}

TListViewFrame BuildListViewFrame(QWidget &view, QAbstractItemModel *model, const QString &coolBarName,
                                  const QString &toolBarName, const QString &gridName, int sortRole,
                                  const QString &sortState)
{
    TListViewFrame frame;
    auto *layout = new QVBoxLayout(&view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const TCoolBar bar = BuildCoolBar(view, layout, coolBarName, toolBarName);
    frame.CoolBar = bar.CoolBar;
    frame.ToolBar = bar.ToolBar;
    frame.Grid = new TOvDBGrid(&view);
    frame.Grid->setObjectName(gridName);
    frame.Grid->SetDataModel(model);
    frame.Grid->SortModel()->setSortRole(sortRole);
    frame.Grid->SetSortEnabled(true);
    frame.Grid->SetSortState(sortState);
    frame.Grid->horizontalHeader()->setSectionsMovable(false);
    frame.Grid->horizontalHeader()->setStretchLastSection(true);
    frame.Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The stretch of 1 gives the grid the height the bar leaves over.
    layout->addWidget(frame.Grid, 1);
    view.setFocusProxy(frame.Grid);
    return frame;
}

void AddSharedToolButtons(QToolBar *toolBar, std::initializer_list<TToolButtonSpec> buttons)
{
    // Without a main window the actions are skipped, but separators are still added.
    for (const TToolButtonSpec &b : buttons) {
        if (!b.Button) {
            toolBar->addSeparator();
        } else if (QAction *a = MainFormIntf ? MainFormIntf->Action(QString::fromLatin1(b.Action)) : nullptr) {
            toolBar->addAction(a);
            // The name goes on the button this bar made, not on the action, which other menus and
            // bars may share.
            if (QWidget *w = toolBar->widgetForAction(a))
                w->setObjectName(QString::fromLatin1(b.Button));
        }
    }
}
