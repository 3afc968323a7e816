/*
 * Sizes a combo box's list just before it opens, and lets a tree view claim keys that Qt would
 * otherwise use for focus or pass to the dialog. The two widgets are independent of each other.
 */
#include "shell/OvControls.h"

#include "util/SysUtils.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QStyle>

#include <cstdlib>

TOvComboBox::TOvComboBox(QWidget *parent) : QComboBox(parent) {}

void TOvComboBox::SetDropDownWidth(int value)
{
    fDropDownWidth = value;
    if (value > 0)
        view()->setMinimumWidth(value);
}

void TOvComboBox::showPopup()
{
    // Measured anew at each opening, replacing a width set earlier. It starts from the box's own
    // width, so the list is not narrower. With margin -120, a 100 pixel item and a 17 pixel scroll
    // bar need 137.
    if (fAutoDropDownWidth) {
        double scale = 1.0;
        int margin = fAutoDropDownMargin;
        if (margin <= 0) {
            if (margin < 0)
                scale = std::abs(margin) / 100.0;
            margin = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        }
        const QFontMetrics metrics(view()->font());
        fDropDownWidth = width();
        for (int i = 0; i < count(); ++i) {
            const int needed = int(DelphiRound(metrics.horizontalAdvance(itemText(i)) * scale + margin));
            fDropDownWidth = std::max(fDropDownWidth, needed);
        }
    }
    // Has to precede the base call, which lays out and shows the list.
    if (fDropDownWidth > 0)
        view()->setMinimumWidth(fDropDownWidth);
    QComboBox::showPopup();
}

TOvTreeView::TOvTreeView(QWidget *parent) : QTreeView(parent) {}

bool TOvTreeView::event(QEvent *event)
{
    // Tab would otherwise move the focus before the tree sees the key.
    if (fWantAllKeys && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Called directly because QTreeView::event would try the focus change first.
            keyPressEvent(key);
            return true;
        }
    }
    return QTreeView::event(event);
}

void TOvTreeView::keyPressEvent(QKeyEvent *event)
{
    QTreeView::keyPressEvent(event);
    // Accepted keys do not travel on to the dialog's default and cancel buttons. F1 still reaches the form's help.
    if (fWantAllKeys && event->key() != Qt::Key_F1)
        event->accept();
}
