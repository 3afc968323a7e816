/*
 * Lets the user pick which items of one question go into an exam, and shows how those items did in
 * past uses. Showing the dialog runs Build, which turns the question into a tickable list and
 * gathers its recorded uses in date order; the arrow buttons then move an index through those uses
 * and ShowUse redraws the lower table. Ticks live only in the list until the dialog closes with
 * OK, when they are written back to the question. The question, bank, display options and
 * read-only state therefore have to be set before the dialog is shown. The free functions hold the
 * rules that need no window: the random draw, the write-back and the layout of a use.
 */
#include "exam/PreviewItems.h"

#include "exam/Random.h"
#include "model/Bank.h"
#include "model/EMQuestion.h"
#include "model/EMStats.h"
#include "model/MTFQuestion.h"
#include "model/QnStats.h"
#include "model/QuestionStyleFactory.h"
#include "model/StyleVisitor.h"
#include "richtext/RichDocument.h"
#include "richtext/RichTextFieldHelpers.h"
#include "shell/DialogService.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"
#include "shell/UIHelpers.h"
#include "util/DateTime.h"
#include "util/SysUtils.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{

// Column positions in the item list; the order has to match the header labels set in the
// constructor.
enum { colItem, colOmit, colTitle, colAnswer, colFacility, colBiserial, colDiscrimination };

// The text of the option an item's answer names (options count from 1), as the item titles are shown; empty
// for no answer. The option's label would come out in the question numbering the items are shown in.
QString OptionText(const TEMQuestion &em, int answer)
{
    // Answers count from 1 and options from 0, so answer 1 reads Option(0); an answer of 0 or less
    // gives an empty text.
    const TEMOption *option = answer >= 1 ? em.Option(answer - 1) : nullptr;
    if (!option)
        return {};
    TRichDocument doc;
    doc.LoadFromStream(option->Text());
    return GetRichEditSummary(doc, 97, QStringLiteral("..."));
}

// What one item record of a use recorded, whatever the style.
struct TUseItem {
    // An answer of -1 means none was recorded, and NAN marks a figure that is absent, so a real 0
    // is never mistaken for a missing value.
    int ItemNo = 0;
    int Answer = -1;
    float Facility = NAN, Biserial = NAN, Discrimination = NAN;
};
// Returns false for a style that keeps no such figures; out then holds only the item number, and
// UseRows drops the record.
bool ReadUseItem(const TItemStats *stats, TUseItem &out)
{
    out.ItemNo = stats->ItemNo();
    // The styles whose items are chosen per examination record the same four figures per item.
    bool read = false;
    const auto take = [&](const auto &record) {
        out.Answer = record.Answer();
        out.Facility = record.Facility();
        out.Biserial = ShownCorrelation(record.PointBiser());
        out.Discrimination = record.ItemDisc();
        read = true;
    };
    // The styles listed in TNothingFor are passed over on purpose, which leaves read false.
    VisitEveryStyle(
        *stats, [&](const TMTFItemStats &mtf) { take(mtf); }, [&](const TEMItemStats &em) { take(em); },
        TNothingFor<TSCAItemStats, TEssayItemStats, TOSCEItemStats>{});
    return read;
}

// A mean as shown in the item list: two decimals, so 0.456 becomes 0.46, or two dashes where there
// is no figure.
QString Mean(float value)
{
    return std::isnan(value) ? QStringLiteral("--") : Format("%.2f", {double(value)});
}

} // namespace

// Draws up to n rows that are not omitted, without repeats. With rows 0 to 3 of which row 1 is
// omitted, the candidates are 0, 2 and 3; n = 2 gives two of them in ascending order, and n = 5
// gives all three.
std::vector<int> RandomItemRows(const std::vector<bool> &omitted, int n, std::mt19937 &generator)
{
    std::vector<int> free;
    for (int i = 0; i < int(omitted.size()); ++i)
        if (!omitted[std::size_t(i)])
            free.push_back(i);
    std::shuffle(free.begin(), free.end(), generator);
    // The shuffle comes first, so cutting the list short leaves a random subset. Clamping turns a
    // negative n into an empty result and limits a large n to the rows there are.
    free.resize(std::size_t(std::clamp(n, 0, int(free.size()))));
    std::sort(free.begin(), free.end());
    return free;
}

// Replaces the question's chosen items with the ticked ones and sets the status of each item, the
// selected count and the status of the question to match. Ticks are matched by item position, and
// a position beyond the end of ticked counts as not ticked.
void ApplyItemTicks(TQuestion &question, const std::vector<bool> &ticked)
{
    // Emptied first, so applying ticks a second time does not list an item twice.
    question.SelectedItems().Clear();
    TBaseQuestion *text = question.Text(Defaults->Language);
    int count = 0;
    if (text && QuestionStyleTraits(question.Style()).ItemsChosenPerExam) {
        for (int i = 0; i < int(text->Items().size()); ++i) {
            auto *item = dynamic_cast<TItem *>(text->GetItem(i));
            if (!item)
                continue;
            const bool on = i < int(ticked.size()) && ticked[std::size_t(i)];
            item->SetExamStatus(on ? estSelected : estNone);
            if (on) {
                question.SelectedItems().AddObject(QString::number(item->ItemNo()), std::make_unique<TSelectedItem>());
                ++count;
            }
        }
        text->SetSelectedCount(count);
    }
    // A question with no chosen item is itself not selected, which also covers one without a text
    // in the default language.
    question.SetExamStatus(count > 0 ? estSelected : estNone);
}

// A range excludes its lower bound and includes its upper one: with ranges 0 to 0.5 and 0.5 to 1,
// the value 0.5 belongs to the first. If ranges overlap, the last match wins. NAN fails the first
// comparison and gives an empty text.
QString StatsRangeDescription(const TStatsList &ranges, float value)
{
    QString found;
    for (int i = 0; i < ranges.Count(); ++i)
        if (const TFacilityRange *r = ranges.Items(i); r && r->Lower < value && !(r->Upper < value))
            found = r->Description;
    return found;
}

// Lays a use out sideways: each inner list is a table row that starts with its label, and each
// used item adds one cell to every row, so three items make rows of four cells. A use with nothing
// to show becomes the single cell "None".
std::vector<QStringList> UseRows(const TBaseQuestion &text, const TQnStats &use, const TDefaults &settings)
{
    // A stem's use counts by its facility even without an answer; its answers are options.
    const TEMQuestion *em = nullptr;
    VisitSomeStyles(text, [&](const TEMQuestion &stems) { em = &stems; });
    const bool extended = em != nullptr;
    std::vector<TUseItem> used;
    for (const auto &record : use.Items()) {
        TUseItem item;
        if (!record || !ReadUseItem(record.get(), item))
            continue;
        if (item.Answer >= 0 || (extended && !std::isnan(item.Facility)))
            used.push_back(item);
    }
    if (used.empty())
        return {{QStringLiteral("None")}};
    QStringList items{settings.ItemLabel + "s used:"};
    QStringList answers{settings.CorrectLabel + ':'};
    // The description rows start with an empty cell in place of a label, which keeps their texts
    // under the figures they describe.
    QStringList facility{QStringLiteral("Facility:")}, facilityDesc{QString()};
    QStringList biserial{QStringLiteral("Biserial:")}, biserialDesc{QString()};
    QStringList discrimination{QStringLiteral("Discrimination:")};
    for (const TUseItem &item : used) {
        items << text.GetItemString(item.ItemNo);
        if (item.Answer >= 0 || extended)
            answers << (em ? em->GetStatsAnswerOptionString(item.Answer) : StatsTrueFalseAnswer(item.Answer));
        facility << Format("%4.1f", {double(item.Facility)});
        facilityDesc << StatsRangeDescription(settings.FacilityDescList(), item.Facility);
        biserial << Format("%5.3f", {double(item.Biserial)});
        biserialDesc << StatsRangeDescription(settings.DiscrimDescList(), item.Biserial);
        discrimination << Format("%5.3f", {double(item.Discrimination)});
    }
    return {items, answers, facility, facilityDesc, biserial, biserialDesc, discrimination};
}

// Builds the widgets and connections only; the rows are filled when the dialog is shown.
TfrmPreviewItems::TfrmPreviewItems(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmPreviewItems"));
    setSizeGripEnabled(true);
    resize(900, 560);
    auto *layout = new QVBoxLayout(this);
    lblItems = TFormBuilder(this).Label(QStringLiteral("lblItems"), QStringLiteral("Items"));
    layout->addWidget(lblItems);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    lvItems = TFormBuilder(splitter).Make<QTreeWidget>(QStringLiteral("lvItems"));
    lvItems->setRootIsDecorated(false);
    lvItems->setAllColumnsShowFocus(true);
    lvItems->setHeaderLabels(
        {"Item", "Omit", "Title", "Answer", "Mean Facility", "Mean Biserial", "Mean Discrimination"});
    lvItems->setColumnWidth(colTitle, 445);
    lvItems->setColumnWidth(colAnswer, 60);
    // Having the splitter as parent makes this its lower pane: QSplitter takes in child widgets in
    // the order they are created, so the item list has to come first.
    auto *lower = new QWidget(splitter);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    auto *history = new QHBoxLayout;
    const TFormBuilder inLower(lower);
    lblHistory = TFormBuilder::Add(history, inLower.Label(QStringLiteral("lblHistory"), QStringLiteral("History")));
    auto tool = [&](const char *name, const char *text, const char *hint) {
        auto *b = TFormBuilder::Add(history, inLower.Make<QToolButton>(QLatin1String(name)));
        b->setText(QLatin1String(text));
        b->setToolTip(QLatin1String(hint));
        return b;
    };
    btnFirst = tool("btnFirst", "|<", "Show First Use");
    btnPrior = tool("btnPrior", "<", "Show Previous Use");
    btnNext = tool("btnNext", ">", "Show Next Use");
    btnLast = tool("btnLast", ">|", "Show Latest Use");
    history->addStretch();
    lowerLayout->addLayout(history);
    pnlExam = TFormBuilder(lower).Label(QStringLiteral("pnlExam"));
    pnlExam->setFrameShape(QFrame::StyledPanel);
    lowerLayout->addWidget(pnlExam);
    lvStats = TFormBuilder(lower).Make<QTableWidget>(QStringLiteral("lvStats"));
    lvStats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Both headers are hidden because the first cell of each row already carries its label.
    lvStats->horizontalHeader()->hide();
    lvStats->verticalHeader()->hide();
    lowerLayout->addWidget(lvStats);
    layout->addWidget(splitter, 1);
    auto *buttons = new QHBoxLayout;
    auto push = [&](const char *name, const char *text) {
        return AddRowButton(buttons, this, name, QLatin1String(text));
    };
    btnAll = push("btnAll", "&All");
    btnNone = push("btnNone", "&None");
    btnRandom = push("btnRandom", "&Random");
    buttons->addStretch();
    fraButtons = new TfraButtons(this);
    buttons->addWidget(fraButtons);
    layout->addLayout(buttons);

    connect(btnAll, &QPushButton::clicked, this, &TfrmPreviewItems::SelectAll);
    connect(btnNone, &QPushButton::clicked, this, &TfrmPreviewItems::SelectNone);
    connect(btnRandom, &QPushButton::clicked, this, &TfrmPreviewItems::SelectRandom);
    connect(btnFirst, &QToolButton::clicked, this, [this] { SetUseIndex(0); });
    connect(btnPrior, &QToolButton::clicked, this, [this] { SetUseIndex(fUseIndex - 1); });
    connect(btnNext, &QToolButton::clicked, this, [this] { SetUseIndex(fUseIndex + 1); });
    connect(btnLast, &QToolButton::clicked, this, [this] { SetUseIndex(UseCount() - 1); });
    // A tick that may not change (read-only, or an omitted item) is put back at once.
    connect(lvItems, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        // Build also raises this signal while it fills the rows, and those changes must stand.
        if (fBuilding || column != colItem)
            return;
        const int row = lvItems->indexOfTopLevelItem(item);
        if (ReadOnly || Omitted(row)) {
            // Setting the check state raises itemChanged again; without the flag the handler would
            // answer its own change and flip the tick back and forth without end.
            fBuilding = true;
            item->setCheckState(colItem, item->checkState(colItem) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            fBuilding = false;
        }
    });
}

// Null when no question is set or it has no text in the default language; callers check for both
// through this one result.
TBaseQuestion *TfrmPreviewItems::BaseQuestion() const
{
    return Question ? Question->Text(Defaults->Language) : nullptr;
}

// Goes by the text Build put in the Omit column, not by the item's status. A row outside the list
// counts as not omitted.
bool TfrmPreviewItems::Omitted(int row) const
{
    const QTreeWidgetItem *item = lvItems->topLevelItem(row);
    return item && !item->text(colOmit).isEmpty();
}

// One entry per list row, in list order, as ApplyItemTicks expects.
std::vector<bool> TfrmPreviewItems::Ticks() const
{
    std::vector<bool> out;
    for (int i = 0; i < lvItems->topLevelItemCount(); ++i)
        out.push_back(lvItems->topLevelItem(i)->checkState(colItem) == Qt::Checked);
    return out;
}

// Spontaneous events come from the window system, for example when a minimised window is restored.
// Rebuilding then would reload the ticks from the question and lose what the user has changed.
void TfrmPreviewItems::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        Build();
    TfrmBaseDialog::showEvent(event);
}

// Fills the list from the question and collects its uses, starting at the latest. It can run again
// on a later show, since both the list and the uses are cleared first.
void TfrmPreviewItems::Build()
{
    TBaseQuestion *text = BaseQuestion();
    if (!Question || !text)
        return;
    const TDefaults &d = *Defaults;
    setWindowTitle(d.QuestionLabel + ' ' + QString::number(Question->Number()) + " - " + Question->Title());
    lblItems->setText(d.ItemLabel + 's');
    TEMQuestion *em = nullptr;
    VisitSomeStyles(*text, [&](TEMQuestion &stems) { em = &stems; });
    // The numbering is set on the question itself, before the rows below ask it for their item
    // strings.
    if (em && CurrentBank)
        em->SetItemNumbering(CurrentBank->QnNumbering());
    const bool stats = DisplayOptions.Contains(dqoStats) && DisplayOptions.Contains(dqoItemStats);
    auto *display = dynamic_cast<TDisplayQuestion *>(Question);
    // Keeps the itemChanged handler quiet while rows are made; otherwise a read-only list would
    // have each loaded tick undone at once.
    fBuilding = true;
    lvItems->clear();
    for (int i = 0; i < int(text->Items().size()); ++i) {
        auto *item = dynamic_cast<TItem *>(text->GetItem(i));
        if (!item)
            continue;
        auto *row = new QTreeWidgetItem(lvItems);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        // Item strings count from 1, while the loop counts from 0.
        row->setText(colItem, text->GetItemString(i + 1));
        row->setText(colOmit, item->Status() == isOmit ? d.OmitLabel : QString());
        TRichDocument doc;
        doc.LoadFromStream(item->Text());
        row->setText(colTitle, GetRichEditSummary(doc, 97, QStringLiteral("...")));
        VisitEveryStyle(
            *text,
            [&](const TEMQuestion &stems) {
                row->setText(colAnswer, OptionText(stems, stems.Stem(i) ? stems.Stem(i)->Answer() : 0));
            },
            [&](const TMTFQuestion &mtf) {
                if (const TMTFItem *statement = mtf.MTFItem(i))
                    row->setText(colAnswer, TrueFalseAnswerString(statement->Answer()));
            },
            TNothingFor<TSCAQuestion, TSTFQuestion, TEssayQuestion, TSWAQuestion, TOSCEStation>{});
        // The mean columns need both options, and their figures exist only on a TDisplayQuestion;
        // for another kind of question the columns show but stay blank.
        if (stats && display)
            if (const TDisplayStatsItem *s = display->DisplayStats().Find(item->ItemNo())) {
                row->setText(colFacility, Mean(s->Facility()));
                row->setText(colBiserial, Mean(s->Biserial()));
                row->setText(colDiscrimination, Mean(s->Discrimination()));
            }
        // Set for unticked rows too, because Qt draws a check box only once an item has a check
        // state.
        row->setCheckState(colItem, item->ExamStatus() == estSelected ? Qt::Checked : Qt::Unchecked);
    }
    fBuilding = false;
    for (int c : {colItem, colOmit, colAnswer})
        lvItems->resizeColumnToContents(c);
    for (int c : {colFacility, colBiserial, colDiscrimination})
        lvItems->setColumnHidden(c, !stats);
    // These are borrowed pointers into the question's own statistics, so they hold only as long as
    // the question keeps those records.
    fUses.clear();
    for (const auto &use : text->Stats())
        if (use)
            fUses.push_back(use.get());
    // Compares days as text, which sorts correctly with the year first: 20230105 comes before
    // 20231201. The stable sort keeps uses of the same day in their stored order.
    std::stable_sort(fUses.begin(), fUses.end(), [](const TQnStats *a, const TQnStats *b) {
        return FormatDateTime("yyyymmdd", a->TestDate()) < FormatDateTime("yyyymmdd", b->TestDate());
    });
    // Opens at the latest use; with no uses this is -1, which ShowUse shows as an empty table.
    fUseIndex = UseCount() - 1;
    ShowUse();
    lblItems->setVisible(!ReadOnly);
    btnAll->setVisible(!ReadOnly);
    btnNone->setVisible(!ReadOnly);
    btnRandom->setVisible(!ReadOnly);
    fraButtons->SetReadOnly(ReadOnly);
}

// Does not check the range itself: ShowUse leaves the table blank for an index outside the uses,
// and enables the arrow buttons only where a move stays inside.
void TfrmPreviewItems::SetUseIndex(int index)
{
    fUseIndex = index;
    ShowUse();
}

// Clears the header and table before anything else, so that nothing of the previous use remains
// when there is none to show.
void TfrmPreviewItems::ShowUse()
{
    pnlExam->clear();
    lvStats->clear();
    lvStats->setRowCount(0);
    lvStats->setColumnCount(0);
    const TBaseQuestion *text = BaseQuestion();
    if (text && fUseIndex >= 0 && fUseIndex < UseCount()) {
        const TQnStats &use = *fUses[std::size_t(fUseIndex)];
        QString header = ' ' + Defaults->ExamLabel + " Date:   " + FormatDateTime(Defaults->DateFormat, use.TestDate());
        if (!use.TestName().isEmpty())
            header += "   " + use.TestName();
        pnlExam->setText(header);
        const std::vector<QStringList> rows = UseRows(*text, use, *Defaults);
        int columns = 0;
        for (const QStringList &r : rows)
            columns = std::max(columns, int(r.size()));
        // The table has to be sized before the cells are set, since an item placed outside it is
        // not stored. The table owns the items it is given.
        lvStats->setColumnCount(columns);
        lvStats->setRowCount(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r)
            for (int c = 0; c < rows[std::size_t(r)].size(); ++c)
                lvStats->setItem(r, c, new QTableWidgetItem(rows[std::size_t(r)][c]));
        lvStats->resizeColumnsToContents();
    }
    btnFirst->setEnabled(UseCount() > 0);
    btnLast->setEnabled(UseCount() > 0);
    // With three uses and index 2, Previous is on and Next is off; with none the index is -1 and
    // all four buttons are off.
    btnPrior->setEnabled(fUseIndex > 0);
    btnNext->setEnabled(fUseIndex < UseCount() - 1);
}

void TfrmPreviewItems::SelectAll()
{
    for (int i = 0; i < lvItems->topLevelItemCount(); ++i)
        if (!Omitted(i))
            lvItems->topLevelItem(i)->setCheckState(colItem, Qt::Checked);
}

void TfrmPreviewItems::SelectNone()
{
    for (int i = 0; i < lvItems->topLevelItemCount(); ++i)
        lvItems->topLevelItem(i)->setCheckState(colItem, Qt::Unchecked);
}

// Replaces the ticks with a random choice among the items that are not omitted. Cancelling, or
// asking for none, leaves the present ticks alone.
void TfrmPreviewItems::SelectRandom()
{
    std::vector<bool> omitted;
    for (int i = 0; i < lvItems->topLevelItemCount(); ++i)
        omitted.push_back(Omitted(i));
    const int available = int(std::count(omitted.begin(), omitted.end(), false));
    if (available <= 0)
        return;
    TfrmRandom random(this);
    random.setWindowTitle("Random " + Defaults->ItemLabel + 's');
    if (auto *label = random.findChild<QLabel *>(QStringLiteral("lblNumber")))
        label->setText("Number of " + Defaults->ItemLabel + 's');
    // Goes in as the number of items available and is read back after OK as the number wanted.
    random.MaxRandom = available;
    if (DialogService().ExecDialog(random) != mrOK || random.MaxRandom <= 0)
        return;
    std::mt19937 generator(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
    // Without this the draw would add to the ticks already there instead of replacing them.
    SelectNone();
    for (int row : RandomItemRows(omitted, random.MaxRandom, generator))
        lvItems->topLevelItem(row)->setCheckState(colItem, Qt::Checked);
}

// Every way of closing passes through here, but only OK on an editable dialog writes the ticks to
// the question; Cancel drops them.
void TfrmPreviewItems::done(int result)
{
    if (result == mrOK && Question && !ReadOnly)
        ApplyItemTicks(*Question, Ticks());
    TfrmBaseDialog::done(result);
}
