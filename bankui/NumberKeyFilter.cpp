#include "bankui/NumberKeyFilter.h"

#include "shell/UIHelpers.h"
#include "util/SysUtils.h"

#include <QKeyEvent>
#include <QLocale>
#include <QWidget>

TNumberKeyFilter *TNumberKeyFilter::Install(QWidget *edit, TKind kind)
{
    auto *filter = new TNumberKeyFilter(edit, kind);
    edit->installEventFilter(filter);
    return filter;
}

bool TNumberKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const QString text = key->text();
    // Shortcuts (Ctrl+V and the like) and keys without text are the edit's own business.
    if (text.isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    for (QChar c : text) {
        // Enter, Escape and Tab are no typed characters: they go on to the dialog (its default and cancel
        // buttons, the next control).
        if (c.unicode() < 32 && c != QLatin1Char('\b'))
            return false;
        QChar kept = c;
        if (fKind == nkInteger)
            FilterIntegerKey(kept);
        else
            FilterFloatKey(kept);
        if (kept.isNull())
            return true;
    }
    return false;
}

bool AcceptScoreKey(QChar key)
{
    if (key.unicode() >= 256)
        return false;
    // The boxes read a point as well as the locale's separator, as they show scores in the locale the rest of the
    // window uses: a point typed under a comma locale is a decimal point, not a key to swallow (2.5 became 25).
    const TFormatSettings local = FormatSettingsFromLocale(QLocale());
    if (key == local.DecimalSeparator || key == QLatin1Char('.'))
        return true;
    return key == QLatin1Char('\b') || key == QLatin1Char('-') || (key >= QLatin1Char('0') && key <= QLatin1Char('9'));
}
