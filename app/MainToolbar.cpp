// The program's toolbar look, given to the tool bars of every view, and the commands that change it.
#include "app/Main.h"
#include "data/Defaults.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>

namespace
{

// Keeps a toolbar's buttons 44 pixels wide, also for buttons added and captions changed after the bar took its
// look. A text label too long for the button is drawn smaller, down to a size still read with ease, and cut with
// an ellipsis only when even that is too wide; the button's tip names the command whole. A bar of words only
// (a dialog's, whose commands have no pictures) has nothing under its labels to line up with: its buttons grow
// to their labels instead, so that every label there is drawn at one size.
class TToolbarButtonWidths : public QObject
{
public:
    explicit TToolbarButtonWidths(QToolBar *bar) : QObject(bar), fBar(bar)
    {
        setObjectName(QStringLiteral("ToolbarButtonWidths"));
        bar->installEventFilter(this);
        // Dialogs switch their bar to words only after it took the look.
        connect(bar, &QToolBar::toolButtonStyleChanged, this, &TToolbarButtonWidths::Apply);
    }

    static TToolbarButtonWidths &Of(QToolBar *bar)
    {
        auto *widths = dynamic_cast<TToolbarButtonWidths *>(
            bar->findChild<QObject *>(QStringLiteral("ToolbarButtonWidths"), Qt::FindDirectChildrenOnly));
        return widths ? *widths : *new TToolbarButtonWidths(bar);
    }

    void Apply()
    {
        const bool labels = fBar->toolButtonStyle() != Qt::ToolButtonIconOnly;
        const bool wordsOnly = fBar->toolButtonStyle() == Qt::ToolButtonTextOnly;
        for (QAction *action : fBar->actions()) {
            auto *button = qobject_cast<QToolButton *>(fBar->widgetForAction(action));
            if (!button)
                continue;
            int size = kLabelPixels;
            if (wordsOnly) {
                button->setMinimumWidth(kWidth);
                button->setMaximumWidth(QWIDGETSIZE_MAX);
                if (button->text() != action->iconText())
                    button->setText(action->iconText());
            } else if (labels) {
                button->setFixedWidth(kWidth);
                button->ensurePolished();
                QFont font = button->font();
                const QString text = action->iconText(); // the button's own may be cut already
                const auto wide = [&font, &text](int pixels) {
                    font.setPixelSize(pixels);
                    return QFontMetrics(font).horizontalAdvance(text);
                };
                while (size > kSmallestLabelPixels && wide(size) > kLabelRoom)
                    --size;
                const QString shown =
                    wide(size) > kLabelRoom ? QFontMetrics(font).elidedText(text, Qt::ElideRight, kLabelRoom) : text;
                if (button->text() != shown)
                    button->setText(shown);
            } else {
                button->setFixedWidth(kWidth);
            }
            const QString look = size == kLabelPixels ? QString() : QStringLiteral("font-size: %1px;").arg(size);
            if (button->styleSheet() != look)
                button->setStyleSheet(look);
        }
    }

    static constexpr int kWidth = 44;
    static constexpr int kLabelPixels = 14;
    static constexpr int kSmallestLabelPixels = 9;
    // Inside the button's border of one pixel a side.
    static constexpr int kLabelRoom = kWidth - 2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The bar makes a new action's button after the event, so the widths follow once it is there.
        if (watched == fBar && (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionChanged))
            QMetaObject::invokeMethod(this, &TToolbarButtonWidths::Apply, Qt::QueuedConnection);
        return false;
    }

private:
    QToolBar *fBar;
};

} // namespace

void TfrmMain::ConfigureToolbar(QWidget *bar)
{
    auto *toolbar = qobject_cast<QToolBar *>(bar);
    if (!toolbar)
        throw std::runtime_error("TToolbar or TCoolbar instance must be passed");
    const bool captions = Defaults->ShowButtonText;
    const int height = 44 + (captions ? 14 : 0);
    // The owning form is not re-laid out button by button while the look changes, also when a step fails.
    QWidget *form = toolbar->window();
    const bool formUpdates = form->updatesEnabled();
    form->setUpdatesEnabled(false);
    struct TResume {
        QWidget *Form;
        bool Updates;
        ~TResume() { Form->setUpdatesEnabled(Updates); }
    } resume{form, formUpdates};
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setOrientation(Qt::Horizontal);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    toolbar->setIconSize(QSize(32, 32));
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->setFixedHeight(height);
    toolbar->setToolTip(QString());
    toolbar->setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    // Flat buttons on the button face; with text labels the bar is transparent and the hot button takes the
    // highlight colour in a gradient, without labels the hot colour is a light blue.
    const QString hot = captions ? QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 palette(light), "
                                                  "stop:1 palette(button))")
                                 : QStringLiteral("rgb(198, 211, 239)");
    toolbar->setStyleSheet(
        QStringLiteral("QToolBar { border: none; padding: 0px; margin: 0px; spacing: 0px; background: %1; }"
                       "QToolBar QToolButton { font-size: 14px; min-width: 42px; min-height: %2px; max-height: %2px;"
                       " padding: 0px; margin: 0px; border: 1px solid transparent; border-radius: 3px; }"
                       "QToolBar QToolButton:hover { background: %3; border-color: rgb(120, 150, 200); }"
                       "QToolBar QToolButton:pressed, QToolBar QToolButton:checked {"
                       " background: rgb(170, 190, 230); border-color: rgb(90, 120, 180); }"
                       "QToolBar QToolButton:disabled { color: palette(mid); }")
            .arg(captions ? QStringLiteral("transparent") : QStringLiteral("palette(button)"))
            .arg(height - 2) // the sizes count inside the border of one pixel
            .arg(hot));
    TToolbarButtonWidths::Of(toolbar).Apply();
    toolbar->update();
}

void TfrmMain::ApplyToolbarSettings()
{
    for (const auto &entry : fViews) {
        entry.second->SetShowToolbar(Defaults->ShowToolbar);
        entry.second->SetShowToolbarCaptions(Defaults->ShowButtonText);
    }
    for (QWidget *w : QApplication::allWidgets())
        if (auto *toolbar = qobject_cast<QToolBar *>(w))
            ConfigureToolbar(toolbar);
    SetActions();
}

void TfrmMain::actViewSidebarExecute(QObject *)
{
    Defaults->ShowSidebar = !Defaults->ShowSidebar;
    Defaults->SaveSettings();
    ApplyToolbarSettings();
}

void TfrmMain::actViewToolbarExecute(QObject *)
{
    Defaults->ShowToolbar = !Defaults->ShowToolbar;
    Defaults->SaveSettings();
    ApplyToolbarSettings();
}

void TfrmMain::actViewLabelsExecute(QObject *)
{
    Defaults->ShowButtonText = !Defaults->ShowButtonText;
    Defaults->SaveSettings();
    ApplyToolbarSettings();
}
