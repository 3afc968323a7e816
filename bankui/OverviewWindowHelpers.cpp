/*
 * Looks up icons among the main window's actions and measures the screen space and style sizes
 * that apply to a window.
 */
#include "bankui/OverviewWindowHelpers.h"

#include "shell/MainFormIntf.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

QIcon OverviewIcon(const QString &mainActionName)
{
    // A missing main window and an unknown action name both end in an empty icon.
    const QAction *action = MainFormIntf ? MainFormIntf->Action(mainActionName) : nullptr;
    return action ? action->icon() : QIcon();
}

TOverviewWorkArea OverviewWorkArea(const QWidget &window)
{
    TOverviewWorkArea result;
    // A window without a screen is measured against the primary one.
    QScreen *screen = window.screen() ? window.screen() : QApplication::primaryScreen();
    if (screen)
        result.Area = screen->availableGeometry();
    result.Scroll = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    result.Frame = window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    return result;
}
