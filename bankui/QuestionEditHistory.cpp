/*
 * Builds the editor's history page: a tree of examination entries with its row of buttons, above a
 * list of changes. The constructor lays the widgets out and hands clicks, selection changes and
 * header clicks on to the form, so no history data is read or changed here. The list of changes
 * gets its own delegate, which splits an entry's text at its tab characters and paints the parts
 * in columns scaled to the font.
 */
#include "bankui/QuestionEditHistory.h"

#include "bankui/QuestionEdit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

// The change history's user, time, date and comment stand at tab stops made as 110, 150 and 220 pixels for a font
// whose average character is 6 pixels wide; they are kept as quarters of that width (dialog units) and grow with
// the list's font, so the parts fit whatever font the desktop gives. A part that runs past its stop moves the
// next part on to the following stop, as word processors do; past the last stop they come every last step.
class TTabStopDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The style first paints the row with its text emptied, so background and selection come
        // from the application's style and the parts are drawn over them afterwards.
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        const QStringList parts = plain.text.split(QLatin1Char('\t'));
        plain.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        const QFontMetrics metrics(option.font);
        const int average =
            metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
        // With an average of 6 pixels the stops are 73, 100 and 146 units, so 109, 150 and 219
        // pixels after whole-number division; the fourth follows at 192 units, 288 pixels.
        static const int kDesignWidth = 6;
        static const int stops[] = {110 * 4 / kDesignWidth, 150 * 4 / kDesignWidth, 220 * 4 / kDesignWidth};
        const auto stopAt = [&](int i) {
            const int units = i < 3 ? stops[i] : stops[2] + (i - 2) * (stops[2] - stops[1]);
            return units * average / 4;
        };
        const int gap = metrics.horizontalAdvance(QLatin1Char(' '));
        painter->save();
        painter->setPen(
            option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        const int origin = option.rect.left() + 2;
        int x = 0, stop = 0;
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0) {
                // The gap of one blank also pushes an empty part on to a new stop, so a missing
                // time does not shift the date. At 6 pixels average, a user name 120 pixels wide
                // passes the stop at 109 and the time starts at 150.
                while (stopAt(stop) < x + gap)
                    ++stop;
                x = stopAt(stop);
            }
            // A part that starts beyond the right edge gets width 0 instead of a negative one.
            painter->drawText(QRect(origin + x, option.rect.top(), std::max(0, option.rect.right() - origin - x),
                                    option.rect.height()),
                              Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, parts[i]);
            x += metrics.horizontalAdvance(parts[i]);
        }
        painter->restore();
    }
};

} // namespace

TQuestionEditHistoryPage::TQuestionEditHistoryPage(TfrmQuestionEdit &editor)
    : TQuestionEditPage(QStringLiteral("tbsHistory"), editor)
{
    QWidget *page = this;
    auto *box = new QVBoxLayout(page);
    box->addWidget(NewEditorLabel(QStringLiteral("lblExamHistory"), QStringLiteral("History"), page));
    auto *list = Named(new QTreeWidget(page), QStringLiteral("lvHistory"));
    list->setRootIsDecorated(false);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setSectionsClickable(true);
    box->addWidget(list, 1);
    auto *row = new QHBoxLayout;
    struct {
        const char *Name, *Caption;
        int Tag;
    } const buttons[] = {{"btnDetails", "Details", 1}, {"btnEdit", "Edit", 2}, {"btnAdd", "Add", 3}};
    for (const auto &b : buttons) {
        auto *button = Named(new QPushButton(QString::fromLatin1(b.Caption), page), QString::fromLatin1(b.Name));
        button->setProperty(kEditorTag, b.Tag);
        row->addWidget(button);
        // Copied for the lambda, which runs long after the local array of buttons is gone.
        const int tag = b.Tag;
        connect(button, &QPushButton::clicked, this, [this, tag] { fForm.btnDetailsClick(tag); });
    }
    auto *del = Named(new QPushButton(QStringLiteral("Delete"), page), QStringLiteral("btnDelete"));
    row->addWidget(del);
    row->addStretch();
    box->addLayout(row);
    box->addWidget(NewEditorLabel(QStringLiteral("lblChangeHistory"), QStringLiteral("Change History"), page));
    auto *changes = Named(new QListWidget(page), QStringLiteral("lbHistory"));
    // A view does not own its delegate, so the list is made its parent and deletes it.
    changes->setItemDelegate(new TTabStopDelegate(changes));
    box->addWidget(changes, 1);
    connect(list, &QTreeWidget::itemSelectionChanged, &fForm, &TfrmQuestionEdit::lvHistoryClick);
    // A double click passes 0, which none of the three buttons uses as its tag.
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { fForm.btnDetailsClick(0); });
    connect(list->header(), &QHeaderView::sectionClicked, &fForm, &TfrmQuestionEdit::SortHistory);
    connect(del, &QPushButton::clicked, &fForm, &TfrmQuestionEdit::btnDeleteClick);
}
