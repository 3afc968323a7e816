/*
 * Runs the dialog in which the options of one extended-matching item are ticked as correct and
 * scored. Showing it copies the caller's options and responses into the grid, with unset scores
 * replaced by the bank's; ticks and typed scores then live in the cells. Closing with OK reads the
 * cells back and rebuilds the caller's response list, one response per option row. The option and
 * response lists are borrowed pointers that must outlive their use here, and the setters must run
 * before the dialog is shown.
 */
#include "bankui/EMResponses.h"

#include "bankui/NumberKeyFilter.h"
#include "data/Defaults.h"
#include "model/Bank.h"
#include "richtext/RichDocument.h"
#include "richtext/THOSCETools.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"
#include "util/SysUtils.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace
{

// Grid columns from left to right. colCount sizes the header and the cells array of a row, and
// FillGrid gives columns up to colLabel a fixed width, so the two narrow columns must stay first.
enum { colTick, colLabel, colText, colMarked, colNotMarked, colCount };

// Score cells take digits, the minus sign, backspace and the locale's decimal separator only.
class TScoreKeyFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            // Only a single printable character is judged; control characters and longer texts go
            // on to the base filter. Returning true swallows the key before the edit sees it.
            if (text.size() == 1 && text[0].isPrint() && !AcceptScoreKey(text[0]))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Paints the tick column as a check box in place of its text and puts the score key filter on each
// cell editor. The box is a picture only: presses on it reach ToggleTick through the grid's
// cellPressed signal.
class TResponseDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor)
            InstallScoreKeyFilter(editor);
        return editor;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() != colTick) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The tick column is drawn as a raised cell holding a check box.
        QStyleOptionButton box;
        box.rect = option.rect;
        box.state = QStyle::State_Raised;
        QApplication::style()->drawControl(QStyle::CE_PushButtonBevel, &box, painter);
        QStyleOptionButton check;
        const int side = 13;
        // Centres the box on the cell: side / 2 is 6, so the 13 pixels run from six left of the
        // centre to six right of it.
        check.rect = QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
        check.state = QStyle::State_Enabled |
                      (TfrmEMResponses::IsTicked(index.data().toString()) ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter);
    }
};

} // namespace

void InstallScoreKeyFilter(QWidget *edit)
{
    // The edit is the filter's parent, so the filter is deleted together with it.
    edit->installEventFilter(new TScoreKeyFilter(edit));
}

QString ResponseScoreText(float value)
{
    // In the user's locale, as the question editor's score boxes and the mark sheet show scores.
    return Format(QStringLiteral("%2.2f"), {double(value)}, FormatSettingsFromLocale(QLocale()));
}

float ReadScoreText(const QString &text)
{
    double v = 0;
    // The user's locale is tried first and the program's own format second. With a decimal comma
    // in the locale, "0,5" is read by the first attempt as 0.5.
    if (TryStrToFloat(text.trimmed(), v, FormatSettingsFromLocale(QLocale())) || TryStrToFloat(text.trimmed(), v))
        return float(v);
    // NaN is also how an unset score is held, as the test in ToggleTick shows.
    return NAN;
}

TfrmEMResponses::TfrmEMResponses(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmEMResponses"));
    setWindowTitle(QStringLiteral("Item Responses"));
    setFixedWidth(640);
    resize(640, 360);
    auto *box = new QVBoxLayout(this);
    pnlScores = build.Make<QWidget>(QStringLiteral("pnlScores"));
    auto *scores = new QVBoxLayout(pnlScores);
    scores->setContentsMargins(0, 0, 0, 0);
    lblTick = TFormBuilder(pnlScores).Label(QStringLiteral("lblTick"), QStringLiteral("Tick the correct options"));
    scores->addWidget(lblTick);
    sgdResponses = TFormBuilder(pnlScores).Make<QTableWidget>(QStringLiteral("sgdResponses"), 0, colCount);
    sgdResponses->verticalHeader()->hide();
    sgdResponses->verticalHeader()->setDefaultSectionSize(20);
    sgdResponses->setSelectionMode(QAbstractItemView::SingleSelection);
    sgdResponses->setItemDelegate(new TResponseDelegate(sgdResponses));
    sgdResponses->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scores->addWidget(sgdResponses, 1);
    box->addWidget(pnlScores, 1);
    pnlResponses = build.Make<QWidget>(QStringLiteral("pnlResponses"));
    auto *responses = new QHBoxLayout(pnlResponses);
    responses->setContentsMargins(0, 0, 0, 0);
    lblMaxResponses = TFormBuilder(pnlResponses)
                          .Label(QStringLiteral("lblMaxResponses"), QStringLiteral("Maximum number of responses"));
    responses->addWidget(lblMaxResponses);
    speMaxResponses = TFormBuilder(pnlResponses).Make<QSpinBox>(QStringLiteral("speMaxResponses"));
    responses->addWidget(speMaxResponses);
    responses->addStretch();
    box->addWidget(pnlResponses);
    fraButtons = build.Make<TfraButtons>(QStringLiteral("fraButtons"));
    box->addWidget(fraButtons);
    // The tick cells carry no editable flag, so a press on the cell is what changes them.
    connect(sgdResponses, &QTableWidget::cellPressed, this, [this](int row, int column) {
        if (column == colTick)
            ToggleTick(row);
    });
}

void TfrmEMResponses::SetBank(const TCustomBank *bank)
{
    // The scores are taken over at this moment and the bank itself is not kept.
    fBank = bank ? QuestionBankDefaults(*bank) : TQuestionBankDefaults();
}

bool TfrmEMResponses::IsTicked(const QString &cell)
{
    return !cell.isEmpty() && QStringLiteral("1TYty").contains(cell[0]);
}

QString TfrmEMResponses::CellText(int row, int column) const
{
    const QTableWidgetItem *item = sgdResponses->item(row, column);
    return item ? item->text() : QString();
}

void TfrmEMResponses::SetCellText(int row, int column, const QString &text)
{
    // A cell without an item is left alone; FillGrid is what creates the items.
    if (QTableWidgetItem *item = sgdResponses->item(row, column))
        item->setText(text);
}

void TfrmEMResponses::showEvent(QShowEvent *event)
{
    // The setters just store their values; here they reach the widgets.
    FillGrid();
    TfrmBaseDialog::showEvent(event);
}

void TfrmEMResponses::FillGrid()
{
    const QString option = Defaults->OptionLabel;
    // The plural s is added unless the label ends in one: Option becomes Options, and Options
    // stays as it is.
    lblTick->setText(QStringLiteral("Tick the Correct ") + option +
                     (option.endsWith(QLatin1Char('s')) ? QString() : QStringLiteral("s")));
    const int count = fOptions ? int(fOptions->size()) : 0;
    // This drops the header items too, so the headings are set again before their widths are
    // measured below.
    sgdResponses->clear();
    sgdResponses->setRowCount(count);
    sgdResponses->setHorizontalHeaderLabels({QStringLiteral("\u2713"), QString(), option,
                                             QStringLiteral("Score if marked"), QStringLiteral("Score if not marked")});
    QHeaderView *header = sgdResponses->horizontalHeader();
    const QFontMetrics metrics(header->font());
    int used = 0;
    for (int column : {int(colTick), int(colLabel), int(colMarked), int(colNotMarked)}) {
        const int width = column <= colLabel
                              ? 20
                              : metrics.horizontalAdvance(sgdResponses->horizontalHeaderItem(column)->text()) + 30;
        sgdResponses->setColumnWidth(column, width);
        used += width;
    }
    sgdResponses->setColumnWidth(colText, std::max(60, sgdResponses->viewport()->width() - used - 8));
    // With a viewport under 200 pixels the dialog's own width is used instead. At 640 pixels, with
    // 260 used by the other columns, the text column gets 640 - 40 - 260 - 8 = 332.
    if (sgdResponses->viewport()->width() < 200)
        sgdResponses->setColumnWidth(colText, std::max(60, width() - 40 - used - 8));
    for (int r = 0; r < count; ++r) {
        const TEMOption *o = (*fOptions)[std::size_t(r)].get();
        TRichDocument doc;
        doc.LoadFromStream(o->Text());
        QString ticked, marked, notMarked;
        // Responses are matched to options by position. Where the response list is missing or
        // shorter, the remaining rows start unticked with the bank's incorrect and void scores.
        if (fResponses && r < int(fResponses->size())) {
            const TEMResponse *resp = (*fResponses)[std::size_t(r)].get();
            if (resp->Correct())
                ticked = QStringLiteral("Y");
            float m = resp->MarkedScore();
            InheritBankScore(m, resp->Correct() ? fBank.CorrectScore : fBank.IncorrectScore);
            float n = resp->NotMarkedScore();
            InheritBankScore(n, fBank.VoidScore);
            marked = ResponseScoreText(m);
            notMarked = ResponseScoreText(n);
        } else {
            marked = ResponseScoreText(fBank.IncorrectScore);
            notMarked = ResponseScoreText(fBank.VoidScore);
        }
        const QString cells[colCount] = {ticked, ItemNumberString(fOptionNumbering, r + 1, QString()),
                                         doc.Text().simplified(), marked, notMarked};
        for (int c = 0; c < colCount; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            Qt::ItemFlags flags = Qt::ItemIsEnabled;
            if (c == colMarked || c == colNotMarked)
                flags |= Qt::ItemIsSelectable | (fReadOnly ? Qt::NoItemFlags : Qt::ItemIsEditable);
            // The label and text columns are shown as they are but never selected.
            item->setFlags(flags);
            sgdResponses->setItem(r, c, item);
        }
    }
    sgdResponses->setEditTriggers(fReadOnly ? QAbstractItemView::NoEditTriggers : QAbstractItemView::AllEditTriggers);
    if (count > 0)
        sgdResponses->setCurrentCell(0, colMarked);
    // The inner max keeps the range valid when there are no options. The spin box clamps the value
    // set next, so a maximum of 0 appears as 1.
    speMaxResponses->setRange(1, std::max(1, count));
    speMaxResponses->setValue(fMaxResponses);
    speMaxResponses->setReadOnly(fReadOnly);
    fraButtons->SetReadOnly(fReadOnly);
}

void TfrmEMResponses::ToggleTick(int row)
{
    if (fReadOnly || row < 0 || row >= sgdResponses->rowCount())
        return;
    // The response list is not touched before OK, so this tells whether the option came with a
    // marked score of its own. Such a score stays in its cell when the tick changes; otherwise the
    // cell is rewritten with the bank's score for the new state.
    const bool stored =
        fResponses && row < int(fResponses->size()) && !std::isnan((*fResponses)[std::size_t(row)]->MarkedScore());
    if (IsTicked(CellText(row, colTick))) {
        SetCellText(row, colTick, QString());
        if (!stored)
            SetCellText(row, colMarked, ResponseScoreText(fBank.IncorrectScore));
    } else {
        SetCellText(row, colTick, QStringLiteral("Y"));
        if (!stored)
            SetCellText(row, colMarked, ResponseScoreText(fBank.CorrectScore));
    }
}

void TfrmEMResponses::done(int result)
{
    // Saving comes before the base ends the dialog, so the caller finds the list updated when the
    // dialog returns. With another result, or in read-only mode, the list is not rewritten.
    if (result == mrOK && !fReadOnly) {
        if (QWidget *editor = QApplication::focusWidget(); editor && sgdResponses->isAncestorOf(editor))
            sgdResponses->setFocus(); // commits a cell still being edited
        SaveResponses();
    }
    TfrmBaseDialog::done(result);
}

void TfrmEMResponses::SaveResponses()
{
    if (!fResponses || !fOptions)
        return;
    // The old response objects are destroyed here, so a pointer to one of them must not be kept
    // across OK.
    fResponses->clear();
    for (int r = 0; r < sgdResponses->rowCount() && r < int(fOptions->size()); ++r) {
        const TEMOption *o = (*fOptions)[std::size_t(r)].get();
        auto resp = std::make_unique<TEMResponse>();
        resp->SetNumber(o->Number());
        resp->SetVersion(o->Version());
        resp->SetLanguage(o->Language());
        resp->SetItemNo(fItemNo);
        // The response number is the 0-based row, the same position by which FillGrid finds the
        // response again.
        resp->SetResponseNo(r);
        resp->SetCorrect(IsTicked(CellText(r, colTick)));
        float marked = ReadScoreText(CellText(r, colMarked));
        float notMarked = ReadScoreText(CellText(r, colNotMarked));
        // This needs SetCorrect to have run, because the tick decides which bank score the marked
        // score is compared with.
        UnsetBankScore(marked, resp->Correct() ? fBank.CorrectScore : fBank.IncorrectScore);
        UnsetBankScore(notMarked, fBank.VoidScore);
        resp->SetMarkedScore(marked);
        resp->SetNotMarkedScore(notMarked);
        fResponses->push_back(std::move(resp));
    }
    fMaxResponses = speMaxResponses->value();
}
