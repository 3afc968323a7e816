/*
 * Shows a question's recorded exam uses as sortable rows and its change log as tab-aligned lines,
 * and lets the user open, edit, add and delete uses. SortHistory is the hub: loading, header
 * clicks, details and deletion all go through it, and it rebuilds the rows from the records of the
 * question's text. Each row carries the address of its record without owning it, so the rows must
 * be rebuilt once records change. A rebuild also drops the selection, after which lvHistoryClick
 * brings the buttons into step.
 */
#include "bankui/editor/History.h"

#include "bankui/editor/ExamStats.h"
#include "bankui/editor/Lists.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/Defaults.h"
#include "model/Question.h"
#include "shell/FormBuilder.h"
#include "util/DateTime.h"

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
    // Painting takes two passes: the style draws the item without its text, for background,
    // selection and focus, then each tab-separated part is drawn at its own stop.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        const QStringList parts = plain.text.split(QLatin1Char('\t'));
        plain.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        const QFontMetrics metrics(option.font);
        const int average =
            metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
        static const int kDesignWidth = 6;
        // Integer division gives 73, 100 and 146 quarter widths. At an average width of 6 they
        // stand at 109, 150 and 219 pixels, at 8 they stand at 146, 200 and 292.
        static const int stops[] = {110 * 4 / kDesignWidth, 150 * 4 / kDesignWidth, 220 * 4 / kDesignWidth};
        const auto stopAt = [&](int i) {
            // Past the third stop the last step of 46 units repeats: index 3 is 146 + 46 = 192
            // units, or 288 pixels at an average of 6.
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
                // At least one space must stay between the previous part and the stop. At an
                // average of 6, a first part 120 pixels wide skips the stop at 109 and the next
                // part starts at 150. An empty part still uses up a stop, because the gap alone
                // pushes the following part on.
                while (stopAt(stop) < x + gap)
                    ++stop;
                x = stopAt(stop);
            }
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
    box->addWidget(TFormBuilder(page).Label(QStringLiteral("lblExamHistory"), QStringLiteral("History")));
    auto *list = TFormBuilder(page).Make<QTreeWidget>(QStringLiteral("lvHistory"));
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
        auto *button = TFormBuilder(page).Button(QString::fromLatin1(b.Name), QString::fromLatin1(b.Caption),
                                                 TFormBuilder::adOnFocus);
        button->setProperty(kEditorTag, b.Tag);
        row->addWidget(button);
        // The lambda outlives the local button table, so it captures a copy of the number instead
        // of going through b.
        const int tag = b.Tag;
        connect(button, &QPushButton::clicked, this, [this, tag] { btnDetailsClick(tag); });
    }
    auto *del =
        TFormBuilder(page).Button(QStringLiteral("btnDelete"), QStringLiteral("Delete"), TFormBuilder::adOnFocus);
    row->addWidget(del);
    row->addStretch();
    box->addLayout(row);
    box->addWidget(TFormBuilder(page).Label(QStringLiteral("lblChangeHistory"), QStringLiteral("Change History")));
    auto *changes = TFormBuilder(page).Make<QListWidget>(QStringLiteral("lbHistory"));
    changes->setItemDelegate(new TTabStopDelegate(changes));
    box->addWidget(changes, 1);
    connect(list, &QTreeWidget::itemSelectionChanged, this, &TQuestionEditHistoryPage::lvHistoryClick);
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { btnDetailsClick(0); });
    connect(list->header(), &QHeaderView::sectionClicked, this, &TQuestionEditHistoryPage::SortHistory);
    connect(del, &QPushButton::clicked, this, &TQuestionEditHistoryPage::btnDeleteClick);
}

void TQuestionEditHistoryPage::LoadHistory()
{
    auto *list = findChild<QTreeWidget *>(QStringLiteral("lvHistory"));
    QStringList headers = {QStringLiteral("Date"), QStringLiteral("No."), QStringLiteral("Name")};
    // The name column gives up 75 pixels for each optional column, so the starting widths add up
    // to 510 either way: 75 + 35 + 400 with none, 75 + 35 + 250 + 75 + 75 with both.
    int name = 400;
    if (Defaults->ShowStatsSubject) {
        headers << Defaults->StatsSubjectLabel;
        name -= 75;
    }
    if (Defaults->ShowStatsFilter) {
        headers << Defaults->StatsFilterLabel;
        name -= 75;
    }
    list->clear();
    list->setColumnCount(int(headers.size()));
    list->setHeaderLabels(headers);
    list->setColumnWidth(0, 75);
    list->setColumnWidth(1, 35);
    list->setColumnWidth(2, name);
    for (int c = 3; c < headers.size(); ++c)
        list->setColumnWidth(c, 75);
    fHistoryColumn = 0;
    SortHistory(0);
}

void TQuestionEditHistoryPage::SortHistory(int column)
{
    auto *list = findChild<QTreeWidget *>(QStringLiteral("lvHistory"));
    // Kept so that a deletion can restore the same order; btnDetailsClick saves it first, because
    // its own sort by date overwrites it.
    fHistoryColumn = column;
    std::vector<TQnStats *> records;
    if (const TBaseQuestion *text = fForm.fQuestion ? fForm.fQuestion->Text(fForm.fLogic->SettingsLanguage()) : nullptr)
        for (const auto &stats : text->Stats())
            records.push_back(stats.get());
    // Only borrowed pointers are reordered, never the text's own records, and uses that compare
    // equal keep the order the text has them in.
    std::stable_sort(records.begin(), records.end(), [column](const TQnStats *a, const TQnStats *b) {
        return TQuestionEditLists::CompareHistory(*a, *b, column) < 0;
    });
    const QString format = Defaults->DateFormat.isEmpty() ? QStringLiteral("d mmm yyyy") : Defaults->DateFormat;
    list->clear();
    for (TQnStats *stats : records) {
        // A date of 0 and a number below 1 show as empty cells. Subject and filter must follow in
        // the order in which LoadHistory adds their headings.
        QStringList cells = {stats->TestDate() > 0 ? FormatDateTime(format, stats->TestDate()) : QString(),
                             stats->TestNo() >= 1 ? QString::number(stats->TestNo()) : QString(), stats->TestName()};
        if (Defaults->ShowStatsSubject)
            cells << stats->Subject();
        if (Defaults->ShowStatsFilter)
            cells << stats->Filter();
        auto *row = new QTreeWidgetItem(list, cells);
        // Details and Delete find the record again through this value in column 0; it is good only
        // while the record exists.
        row->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(stats)));
    }
    // Dates in the settings' format may need more than the column's width.
    list->resizeColumnToContents(0);
    list->setColumnWidth(0, std::max(75, list->columnWidth(0)));
    lvHistoryClick();
}

void TQuestionEditHistoryPage::lvHistoryClick()
{
    auto *list = findChild<QTreeWidget *>(QStringLiteral("lvHistory"));
    // A tree's current item can be unselected, for example after a Ctrl+click on it, so being
    // current is not enough.
    const bool selected = list && list->currentItem() && list->currentItem()->isSelected();
    if (auto *b = findChild<QPushButton *>(QStringLiteral("btnDetails")))
        b->setEnabled(selected);
    if (auto *b = findChild<QPushButton *>(QStringLiteral("btnEdit")))
        b->setEnabled(selected && !fForm.fReadOnly && fForm.StatsEntryStyle());
    if (auto *del = findChild<QPushButton *>(QStringLiteral("btnDelete")))
        del->setEnabled(selected && !fForm.fReadOnly);
}

void TQuestionEditHistoryPage::btnDetailsClick(int tag)
{
    auto *list = findChild<QTreeWidget *>(QStringLiteral("lvHistory"));
    if (!list || !fForm.fQuestion)
        return;
    QTreeWidgetItem *row = list->currentItem();
    const bool selected = row && row->isSelected();
    if (!selected && tag != 3)
        return;
    // lvHistoryClick does not switch the Add button and this method is public, so the conditions
    // for changing anything are tested here too.
    if ((tag == 2 || tag == 3) && (fForm.fReadOnly || !fForm.StatsEntryStyle()))
        return;
    // The window walks the rows in date order; the user's own sort comes back afterwards.
    const quintptr record = selected ? row->data(0, Qt::UserRole).value<quintptr>() : 0;
    const int column = fHistoryColumn;
    // This recreates every row, so the pointer in row is dead from here on and the use is looked
    // up by the address saved above. A use at row 4 in name order may come back at row 1, which
    // makes exam 1. Add skips the search and keeps -1.
    SortHistory(0);
    int exam = -1;
    for (int i = 0; tag != 3 && i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->data(0, Qt::UserRole).value<quintptr>() == record)
            exam = i;
    if (exam < 0 && tag != 3)
        return;
    try {
        // The user's sort has to wait until after this call, since exam is a row number that holds
        // only in date order.
        if (ShowQuestionStatistics(&fForm, fForm.fQuestion, fForm.fCurrentBank, list, exam, tag == 2 || tag == 3))
            RebuildStatsFromRows(fForm.fQuestion, list);
    } catch (const std::exception &e) {
        fForm.MessageDlg(QString::fromUtf8(e.what()), mtError, 0, mbOK);
    }
    SortHistory(column);
    lvHistoryClick();
}

void TQuestionEditHistoryPage::btnDeleteClick()
{
    auto *list = findChild<QTreeWidget *>(QStringLiteral("lvHistory"));
    QTreeWidgetItem *row = list->currentItem();
    if (fForm.fReadOnly || !row || !row->isSelected())
        return;
    const auto *stats = reinterpret_cast<const TQnStats *>(row->data(0, Qt::UserRole).value<quintptr>());
    if (!stats)
        return;
    QString text = QStringLiteral("Delete statistics for ") + stats->TestName();
    if (stats->TestDate() != 0)
        text += QStringLiteral(" on ") + FormatDateTime(QStringLiteral("dd/mm/yyyy"), stats->TestDate());
    text += QStringLiteral("?");
    if (fForm.MessageDlg(text, mtConfirmation, 0, mbYes | mbNo) != mrYes)
        return;
    // Copied out before the deletion, because stats may no longer be read once DeleteStats has
    // run; the record is identified to it by date and number.
    const TDateTime date = stats->TestDate();
    const int testNo = stats->TestNo();
    delete row;
    fForm.fLists->DeleteStats(date, testNo);
    SortHistory(fHistoryColumn);
}

// The items keep their tabs as given; they are split only when TTabStopDelegate paints them.
void TQuestionEditHistoryPage::FillChangeHistory(const QStringList &lines)
{
    // Tab stops are drawn by the list's own delegate, so setting them cannot fail.
    auto *list = findChild<QListWidget *>(QStringLiteral("lbHistory"));
    list->clear();
    list->addItems(lines);
}
