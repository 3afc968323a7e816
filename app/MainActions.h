#pragma once
// The main window's one action list: every command of every view, in the list's order, with its category,
// caption, shortcut, hint and Tag; and the dispatcher that gives a shared key to the first enabled action.
#include "shell/SharedActions.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <vector>

class QAction;
class QShortcut;
class QWidget;

struct TActionSpec {
    const char *Name;
    const char *Category; // "" for none
    const char *Caption;
    const char *Shortcut; // "" for none; "Enter" stands for both Enter keys
    const char *Hint;     // short|long; "" for none or a hint that SetActions builds
    int Tag = 0;
};

// The list in its order.
const std::vector<TActionSpec> &MainActionSpecs();

// The keys of a shortcut text ("Ins", "Ctrl+Enter", ...): "Enter" binds the main and the keypad key.
QList<QKeySequence> ShortcutKeys(const QString &shortcut);

// An action made from its row: objectName, caption, hint (tool tip the short part, status tip the long one),
// the properties "Category" and "Tag", and its keys shown in menus (they fire through the dispatcher only).
QAction *CreateAction(const TActionSpec &spec, QObject *owner);
// Qt runs nothing for a key that several actions share. The dispatcher owns one shortcut per key on the
// window and runs the first action in list order that is enabled and visible.
class TShortcutDispatcher : public QObject
{
    Q_OBJECT
public:
    explicit TShortcutDispatcher(QWidget *window);
    void SetActions(const QList<QAction *> &actions);
    // The action the key would run now; nullptr when none would.
    QAction *Target(const QKeySequence &key) const;
    // Runs the action for the key; false when none is enabled.
    bool Dispatch(const QKeySequence &key);
    QList<QKeySequence> Keys() const;

private:
    QWidget *fWindow;
    QList<QAction *> fActions;
    QList<QShortcut *> fShortcuts;
};
