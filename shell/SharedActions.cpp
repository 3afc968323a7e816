#include "shell/SharedActions.h"

#include "shell/UIHelpers.h"
#include "util/Exceptions.h"

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QPointer>

namespace
{
struct TBinding {
    QMetaObject::Connection Connection;
    QPointer<QObject> Context;
};

QHash<const QAction *, TBinding> &Bindings()
{
    static QHash<const QAction *, TBinding> bindings;
    return bindings;
}
} // namespace

void BindActionHandler(QAction *action, QObject *context, std::function<void()> handler)
{
    if (!action)
        return;
    auto &bindings = Bindings();
    const auto found = bindings.find(action);
    if (found != bindings.end()) {
        QObject::disconnect(found->Connection);
        bindings.erase(found);
    } else {
        QObject::connect(action, &QObject::destroyed, [action] { Bindings().remove(action); });
    }
    if (!handler || !context)
        return;
    TBinding binding;
    binding.Context = context;
    binding.Connection = QObject::connect(action, &QAction::triggered, context, [handler = std::move(handler)] {
        // An error of a command is reported and the program goes on; only what escapes this is a crash.
        try {
            handler();
        } catch (const Exception &e) {
            ShowErrorDialog(e.Message(), &e, 0);
        } catch (const std::exception &e) {
            const Exception error(QString::fromUtf8(e.what()));
            ShowErrorDialog(error.Message(), &error, 0);
        }
    });
    bindings.insert(action, binding);
}

QObject *ActionHandlerContext(const QAction *action)
{
    const auto found = Bindings().constFind(action);
    return found == Bindings().constEnd() ? nullptr : found->Context.data();
}

void SetActionCaption(QAction *action, const QString &caption)
{
    action->setProperty("Caption", caption);
    // The key is shown in the menu's shortcut column. The action itself gets no Qt shortcut: only the
    // dispatcher runs keys, so that an open menu keeps Enter and Qt never sees two shortcuts on one key.
    const QList<QKeySequence> keys = action->property("Keys").value<QList<QKeySequence>>();
    // Qt calls the main Enter key "Return"; the program's menus name it Enter, as its key tables do.
    const QString key =
        keys.isEmpty()
            ? QString()
            : keys.first().toString(QKeySequence::NativeText).replace(QLatin1String("Return"), QLatin1String("Enter"));
    action->setText(keys.isEmpty() ? caption : caption + QLatin1Char('\t') + key);
    action->setIconText(QString(caption).remove(QLatin1Char('&')));
}

QString ActionCaption(const QAction *action)
{
    return action->property("Caption").toString();
}

QString ActionCategory(const QAction *action)
{
    return action->property("Category").toString();
}

int ActionTag(const QAction *action)
{
    return action->property("Tag").toInt();
}

void SetActionTag(QAction *action, int tag)
{
    action->setProperty("Tag", tag);
}

void SetActionHint(QAction *action, const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    const QString shortHint = bar < 0 ? hint : hint.left(bar);
    const QString longHint = bar < 0 ? hint : hint.mid(bar + 1);
    action->setProperty("Hint", hint);
    action->setToolTip(shortHint.isEmpty() ? ActionCaption(action).remove(QLatin1Char('&')) : shortHint);
    action->setStatusTip(longHint);
}

void SetActionEnabled(QAction *action, bool enabled)
{
    action->setEnabled(enabled);
    action->setProperty("KeyEnabled", enabled);
}

bool ActionTakesKey(const QAction *action)
{
    return action->isVisible() ? action->isEnabled() : action->property("KeyEnabled").toBool();
}
