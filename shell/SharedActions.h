#pragma once
// The main window's shared actions: the view that is active gives each of them its handler, enabled state,
// caption, hint, visibility and tick. An action carries one handler at a time: binding a handler replaces the
// one bound before, so a view never runs the handler of the view it replaced.
#include <QString>

#include <functional>

class QAction;
class QObject;

// Replaces the action's handler. The handler lives as long as context; an error it raises is shown through the
// error dialog and the program goes on. A null handler leaves the action without one.
void BindActionHandler(QAction *action, QObject *context, std::function<void()> handler);
// Whether a handler is bound, and to which context.
QObject *ActionHandlerContext(const QAction *action);

// The caption without the key that menus show after it.
void SetActionCaption(QAction *action, const QString &caption);
QString ActionCaption(const QAction *action);
QString ActionCategory(const QAction *action);
int ActionTag(const QAction *action);
void SetActionTag(QAction *action, int tag);
// "short|long" into tool tip and status tip; a hint without a bar gives both.
void SetActionHint(QAction *action, const QString &hint);
// Qt turns a hidden action off, yet a hidden command keeps its key (the bank's Save As is never shown and still
// runs by Shift+Ctrl+S): what is set here is what the key goes by while the action is hidden. A command hidden for
// want of a right (Options for a user who is not an administrator) is only hidden, never enabled here, so that its
// key stays off. The commands of the views not on show are turned off here, so they never take a key.
void SetActionEnabled(QAction *action, bool enabled);
// Whether the action's key runs it now; of several actions on one key the main window runs the first that does.
bool ActionTakesKey(const QAction *action);
