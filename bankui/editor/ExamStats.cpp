/*
 * Shows the statistics of a question's uses in exams, and lets one use be entered or edited. The
 * form holds widgets only: fLogic decides what to show and hands back a TStatsScreen, which Apply
 * carries out by looking widgets up by object name. In the other direction Input gathers the text
 * of the boxes for fLogic to check and store. The caller's history list supplies the records,
 * whose addresses sit in its rows, and the setters must run before the first show, when FormShow
 * starts fLogic. After a successful save the history row is rewritten from the record.
 */
#include "bankui/editor/ExamStats.h"

#include "data/Defaults.h"
#include "model/Bank.h"
#include "model/Question.h"
#include "shell/FormBuilder.h"
#include "shell/UIHelpers.h"
#include "util/SysUtils.h"
#include "util/TLHVDefs.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPieSeries>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

using namespace StatsEntry;

namespace
{

// The scale painter compares cells with this text to recognise a missing value, so the rows have
// to spell it the same way.
const QString kNA = QStringLiteral("n/a");
const QStringList kThirdsColumns = {QStringLiteral("Response"),
                                    QStringLiteral("No. in Top Third"),
                                    QStringLiteral("No. in Mid Third"),
                                    QStringLiteral("No. in Low Third"),
                                    QStringLiteral("Total"),
                                    QStringLiteral("Mean Score")};

// Makes a flat table that only displays: no tree decoration, no selection and no editing in place.
QTreeWidget *NewList(const QString &name, const QStringList &columns, QWidget *parent)
{
    auto *list = TFormBuilder(parent).Make<QTreeWidget>(name);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(columns);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FitSectionsToHeadings(*list->header());
    return list;
}

// The discrimination column: each response at its discrimination value (-2 at the left edge, 0 in the middle,
// +2 at the right), labelled with the percentage of candidates who chose it; the correct response is starred.
class TDiscriminationScale : public QStyledItemDelegate
{
public:
    // Keeps a pointer to the correct answer, not a copy, so a changed answer shows at the next
    // repaint without a new delegate. The string has to stay at the same address for as long as
    // rows are painted.
    TDiscriminationScale(QObject *parent, const QString *correct) : QStyledItemDelegate(parent), fCorrect(correct) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The first four columns hold ordinary text and are left to the base class; only the scale
        // column is drawn here.
        if (index.column() != kScaleColumn) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The scale cell has no text of its own. Its label and position come from the same row:
        // the response from column 0, P from column 1 and R from column 2.
        const QString caption = index.sibling(index.row(), 0).data().toString();
        const QString p = index.sibling(index.row(), 1).data().toString().trimmed();
        const QString r = index.sibling(index.row(), 2).data().toString().trimmed();
        // These rows have no place on the scale and leave the cell blank. A response nobody chose
        // is recognised by the exact text 0.000, so this test depends on P being written with
        // three decimals.
        if (caption == QLatin1String("Void") || p == kNA || r == kNA || p.isEmpty() || r.isEmpty() ||
            p == QLatin1String("0.000"))
            return;
        double pv = 0, rv = 0;
        if (!TryStrToFloat(p, pv) || !TryStrToFloat(r, rv))
            return;
        const int x = DiscriminationScaleX(option.rect.left(), option.rect.width(), rv);
        // P is a fraction and is shown as a whole percentage: 0.620 with response B gives "62 B",
        // or "62 B *" when the correct answer begins with B.
        QString text = QString::number(std::lround(pv * 100)) + QLatin1Char(' ') + caption;
        // Only the first character of the correct answer is compared, so a caption longer than one
        // letter is not starred.
        if (!fCorrect->isEmpty() && caption == fCorrect->left(1))
            text += QStringLiteral(" *");
        painter->save();
        painter->setPen(option.palette.color(QPalette::Text));
        // The rectangle runs 60 pixels past the right edge of the cell, so that a label placed
        // near +2 is not cut short by its own rectangle.
        painter->drawText(QRect(x, option.rect.top(), option.rect.right() - x + 60, option.rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->restore();
    }

    // Index of the fifth column, the one NewDiscrimList gives an empty heading. The header class
    // tests the same constant, so moving the column means changing the list of headings along with
    // it.
    static constexpr int kScaleColumn = 4;

private:
    const QString *fCorrect;
};

// The heading of the scale column: the numbers -2 to 2 where the rows put those values, each centred on its
// place and kept inside the column at the ends.
class TDiscriminationHeader : public QHeaderView
{
public:
    explicit TDiscriminationHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // The base leaves the painter clipped to nothing, so it draws on a state of its own.
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        if (logicalIndex != TDiscriminationScale::kScaleColumn)
            return;
        painter->save();
        // Keeps the numbers inside this section, so they cannot run into the neighbouring heading.
        painter->setClipRect(rect);
        painter->setPen(palette().color(QPalette::ButtonText));
        const QFontMetrics metrics(font());
        for (int value = -2; value <= 2; ++value) {
            const QString label = QString::number(value);
            const int w = metrics.horizontalAdvance(label);
            // The rows place their labels with the same function, which is what keeps the numbers
            // above the values they stand for.
            const int x = DiscriminationScaleX(rect.left(), rect.width(), value);
            // Centres the number on x but holds it two pixels inside the section. With rect.left()
            // 0, rect.right() 199 and w 10, an x of 0 gives 2 instead of -5, and an x of 200 gives
            // 187 instead of 195. The std::max covers a very narrow section, where the upper bound
            // would otherwise drop below the lower one, which std::clamp does not allow.
            const int left = std::clamp(x - w / 2, rect.left() + 2, std::max(rect.left() + 2, rect.right() - 2 - w));
            painter->drawText(QRect(left, rect.top(), w + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
        }
        painter->restore();
    }
};

QTreeWidget *NewDiscrimList(const QString &name, QWidget *parent, const QString *correct)
{
    QTreeWidget *list = NewList(
        name, {QStringLiteral("Response"), QStringLiteral("P"), QStringLiteral("R"), QStringLiteral("M"), QString()},
        parent);
    // Replaces the header that NewList had already fitted, so the fitting has to be done again on
    // the new one.
    list->setHeader(new TDiscriminationHeader(list));
    FitSectionsToHeadings(*list->header());
    // A view does not take ownership of its delegate; passing the list as parent is what frees it.
    list->setItemDelegate(new TDiscriminationScale(list, correct));
    // The scale is the last column, so it receives the width the others leave over.
    list->header()->setStretchLastSection(true);
    return list;
}

void AddRow(QTreeWidget *list, const QStringList &cells)
{
    // Constructing the item with the list as its parent appends it and hands it to the list, so
    // the pointer need not be kept.
    new QTreeWidgetItem(list, cells);
}

QChartView *NewChart(const QString &name, const QString &title, QWidget *parent)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    // The view takes ownership of the chart it is given.
    auto *view = TFormBuilder(parent).Make<QChartView>(name, chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setRubberBand(QChartView::NoRubberBand);
    view->setMinimumHeight(160);
    return view;
}

} // namespace

TfrmExamStats::TfrmExamStats(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmExamStats"));
    setSizeGripEnabled(true);
    setMinimumSize(640, 440);
    resize(760, 560);
    BuildForm();
}

TfrmExamStats::~TfrmExamStats() = default;

// Adds a caption and its box side by side and returns the box. The caption takes col and the box
// col + 1, so callers place their boxes two columns apart. The label's name replaces the
// three-letter prefix of the box's name, as in edtMean and lblMean, so name must start with such a
// prefix. The pair is also recorded in fLabels.
QLineEdit *TfrmExamStats::AddBox(QWidget *parent, QGridLayout *grid, int row, int col, const QString &name,
                                 const QString &caption)
{
    auto *label = TFormBuilder(parent).Label(QStringLiteral("lbl") + name.mid(3), caption);
    auto *edit = TFormBuilder(parent).Edit(name);
    label->setBuddy(edit);
    grid->addWidget(label, row, col);
    grid->addWidget(edit, row, col + 1);
    fLabels.insert(edit, label);
    return edit;
}

void TfrmExamStats::BuildForm()
{
    const TFormBuilder build(this);
    auto *layout = new QVBoxLayout(this);
    pgcMain = build.Make<QStackedWidget>(QStringLiteral("pgcMain"));
    layout->addWidget(pgcMain, 1);

    tbsExams = new QWidget;
    tbsExams->setObjectName(QStringLiteral("tbsExams"));
    auto *exams = new QVBoxLayout(tbsExams);
    exams->setContentsMargins(0, 0, 0, 0);
    pnlExamTop = TFormBuilder(tbsExams).Make<QWidget>(QStringLiteral("pnlExamTop"));
    auto *top = new QGridLayout(pnlExamTop);
    top->setContentsMargins(0, 0, 0, 0);
    edtNumber = AddBox(pnlExamTop, top, 0, 0, QStringLiteral("edtNumber"), QStringLiteral("Number"));
    edtName = AddBox(pnlExamTop, top, 0, 2, QStringLiteral("edtName"), QStringLiteral("Name"));
    edtDate = AddBox(pnlExamTop, top, 0, 4, QStringLiteral("edtDate"), QStringLiteral("Date"));
    edtCandidates = AddBox(pnlExamTop, top, 1, 0, QStringLiteral("edtCandidates"), QStringLiteral("No. of Candidates"));
    edtMean = AddBox(pnlExamTop, top, 1, 2, QStringLiteral("edtMean"), QStringLiteral("Mean Score"));
    edtStdDev = AddBox(pnlExamTop, top, 1, 4, QStringLiteral("edtStdDev"), QStringLiteral("Standard Deviation"));
    edtExamQnNo = AddBox(pnlExamTop, top, 2, 0, QStringLiteral("edtExamQnNo"), QStringLiteral("Exam Question No."));
    edtSubject = AddBox(pnlExamTop, top, 2, 2, QStringLiteral("edtSubject"), QStringLiteral("Subject"));
    edtFilter = AddBox(pnlExamTop, top, 2, 4, QStringLiteral("edtFilter"), QStringLiteral("Filter"));
    exams->addWidget(pnlExamTop);
    pgcStyle = TFormBuilder(tbsExams).Make<QStackedWidget>(QStringLiteral("pgcStyle"));
    // The style pages have to be built before the chart menu and key filters further down are
    // connected, because those use charts and boxes that the Build functions create.
    pgcStyle->addWidget(BuildSCATables());
    pgcStyle->addWidget(BuildSCAGraphs());
    pgcStyle->addWidget(BuildMTFStats());
    pgcStyle->addWidget(BuildEssayStats());
    exams->addWidget(pgcStyle, 1);
    pgcMain->addWidget(tbsExams);
    pgcMain->addWidget(BuildSummary());

    pnlButtons = build.Make<QWidget>(QStringLiteral("pnlButtons"));
    auto *buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    pnlNavigation = TFormBuilder(pnlButtons).Make<QWidget>(QStringLiteral("pnlNavigation"));
    auto *nav = new QHBoxLayout(pnlNavigation);
    nav->setContentsMargins(0, 0, 0, 0);
    // Takes the member pointer by reference, so that one call both creates the button and stores
    // it in its member.
    auto navButton = [this, nav](QToolButton *&button, const char *name, const QString &hint,
                                 QStyle::StandardPixmap icon) {
        button = TFormBuilder(pnlNavigation).Make<QToolButton>(QString::fromLatin1(name));
        button->setAutoRaise(true);
        button->setToolTip(hint);
        button->setIcon(style()->standardIcon(icon));
        nav->addWidget(button);
    };
    navButton(btnFirst, "btnFirst", QStringLiteral("Show First Use"), QStyle::SP_MediaSkipBackward);
    navButton(btnPrior, "btnPrior", QStringLiteral("Show Previous Use"), QStyle::SP_MediaSeekBackward);
    navButton(btnNext, "btnNext", QStringLiteral("Show Next Use"), QStyle::SP_MediaSeekForward);
    navButton(btnLast, "btnLast", QStringLiteral("Show Latest Use"), QStyle::SP_MediaSkipForward);
    navButton(btnSummary, "btnSummary", QStringLiteral("Show Summary"), QStyle::SP_FileDialogInfoView);
    btnSummary->setCheckable(true);
    lblUse = TFormBuilder(pnlNavigation).Label(QStringLiteral("lblUse"));
    nav->addWidget(lblUse);
    buttons->addWidget(pnlNavigation);
    buttons->addStretch(1);
    btnSave =
        TFormBuilder(pnlButtons).Button(QStringLiteral("btnSave"), QStringLiteral("&Save"), TFormBuilder::adOnFocus);
    btnSave->setDefault(true);
    btnCancel =
        TFormBuilder(pnlButtons).Button(QStringLiteral("btnCancel"), QStringLiteral("&Close"), TFormBuilder::adOnFocus);
    btnCancel->setProperty("cancelButton", true);
    btnHelp =
        TFormBuilder(pnlButtons).Button(QStringLiteral("btnHelp"), QStringLiteral("&Help"), TFormBuilder::adOnFocus);
    btnHelp->setAutoDefault(false);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    layout->addWidget(pnlButtons);

    // Row 0 of the history is the latest use and the last row the first one, so going back in time
    // raises the index. With five rows, btnFirst goes to 4, btnPrior goes from 2 to 3 and stays at
    // 4 once there.
    connect(btnFirst, &QToolButton::clicked, this, [this] { Navigate(fLogic.RowCount() - 1); });
    connect(btnPrior, &QToolButton::clicked, this,
            [this] { Navigate(std::min(fLogic.Exam() + 1, fLogic.RowCount() - 1)); });
    // Going forward lowers the index and stops at 0, the latest use.
    connect(btnNext, &QToolButton::clicked, this, [this] { Navigate(std::max(fLogic.Exam() - 1, 0)); });
    connect(btnLast, &QToolButton::clicked, this, [this] { Navigate(0); });
    connect(btnSummary, &QToolButton::clicked, this, [this] { btnSummaryClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpForForm(); });

    // One menu serves the four charts. The chart that was clicked travels in the menu's "chart"
    // property, set just before the menu opens, and the copy action reads it from there.
    pupCharts = build.Make<QMenu>(QStringLiteral("pupCharts"));
    QAction *copy = pupCharts->addAction(QStringLiteral("Copy as &Bitmap"));
    copy->setObjectName(QStringLiteral("mnuCopyBitmap"));
    connect(copy, &QAction::triggered, this, [this] {
        // The cast gives null when the property holds no chart view, and then nothing is copied.
        if (auto *view = qobject_cast<QChartView *>(pupCharts->property("chart").value<QObject *>()))
            ScalePictureToClipboard(view->grab().toImage(), false);
    });
    for (QChartView *chart : {chtPentiles, chtResponses, chtMTFPentiles, chtMTFResponses}) {
        chart->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(chart, &QWidget::customContextMenuRequested, this, [this, chart](const QPoint &at) {
            pupCharts->setProperty("chart", QVariant::fromValue(static_cast<QObject *>(chart)));
            pupCharts->popup(chart->mapToGlobal(at));
        });
    }
    // The typed values of entry and edit mode.
    const std::pair<QLineEdit *, TKeyFilter> filters[] = {{edtNumber, TKeyFilter::Number},
                                                          {edtCandidates, TKeyFilter::Number},
                                                          {edtExamQnNo, TKeyFilter::Number},
                                                          {edtItemExamQnNo, TKeyFilter::Number},
                                                          {edtMean, TKeyFilter::Decimal},
                                                          {edtStdDev, TKeyFilter::Decimal},
                                                          {edtSCAFacility, TKeyFilter::Decimal},
                                                          {edtSCADiscrimination, TKeyFilter::Decimal},
                                                          {edtSCAPointBiser, TKeyFilter::Decimal},
                                                          {edtMTFFacility, TKeyFilter::Decimal},
                                                          {edtMTFDiscrimination, TKeyFilter::Decimal},
                                                          {edtMTFPointBiser, TKeyFilter::Decimal},
                                                          {edtMTFQnCorr, TKeyFilter::Decimal},
                                                          {edtDate, TKeyFilter::Date}};
    // eventFilter looks the watched box up in fKeyFilters, so a box needs both steps: the entry
    // says which keys pass, and the installed filter lets the form see them.
    for (const auto &[edit, filter] : filters) {
        fKeyFilters.insert(edit, filter);
        edit->installEventFilter(this);
    }
    // textChanged fires for text set by the program as well as for typing, so filling this box
    // from Apply leads to edtMTFAnswerChange too.
    connect(edtMTFAnswer, &QLineEdit::textChanged, this, [this] { edtMTFAnswerChange(); });
}

QWidget *TfrmExamStats::BuildSCATables()
{
    tbsSCATables = new QWidget;
    tbsSCATables->setObjectName(QStringLiteral("tbsSCATables"));
    auto *box = new QVBoxLayout(tbsSCATables);
    auto *boxes = new QWidget(tbsSCATables);
    auto *grid = new QGridLayout(boxes);
    grid->setContentsMargins(0, 0, 0, 0);
    edtSCAFacility = AddBox(boxes, grid, 0, 0, QStringLiteral("edtSCAFacility"), QStringLiteral("Facility"));
    edtSCADiscrimination =
        AddBox(boxes, grid, 0, 2, QStringLiteral("edtSCADiscrimination"), QStringLiteral("Discrimination"));
    edtSCAAnswer = AddBox(boxes, grid, 1, 0, QStringLiteral("edtSCAAnswer"), QStringLiteral("Correct Response"));
    edtSCAPointBiser = AddBox(boxes, grid, 1, 2, QStringLiteral("edtSCAPointBiser"), QStringLiteral("Point Biserial"));
    box->addWidget(boxes);
    auto *row = new QHBoxLayout;
    btnSCACounts = TFormBuilder(tbsSCATables).Make<QToolButton>(QStringLiteral("btnSCACounts"));
    btnSCACounts->setText(QStringLiteral("Counts"));
    btnSCACounts->setToolTip(QStringLiteral("View Response Statistics"));
    btnSCADiscrim = TFormBuilder(tbsSCATables).Make<QToolButton>(QStringLiteral("btnSCADiscrim"));
    btnSCADiscrim->setText(QStringLiteral("Discrimination"));
    btnSCADiscrim->setToolTip(QStringLiteral("View Discrimination Statistics"));
    btnSCAGraphs = TFormBuilder(tbsSCATables)
                       .Button(QStringLiteral("btnSCAGraphs"), QStringLiteral("C&harts >"), TFormBuilder::adOnFocus);
    btnSCAGraphs->setToolTip(QStringLiteral("View Charts"));
    btnSCAGraphs->setAutoDefault(false);
    row->addWidget(btnSCACounts);
    row->addWidget(btnSCADiscrim);
    row->addStretch(1);
    row->addWidget(btnSCAGraphs);
    box->addLayout(row);
    pgcSCATables = TFormBuilder(tbsSCATables).Make<QStackedWidget>(QStringLiteral("pgcSCATables"));
    lvItems = NewList(QStringLiteral("lvItems"), kThirdsColumns, pgcSCATables);
    // Both discrimination lists point at this one string in fLogic, so a single change of the
    // correct answer serves the two of them.
    lvSCADiscrim = NewDiscrimList(QStringLiteral("lvSCADiscrim"), pgcSCATables, &fLogic.CorrectAnswer());
    pgcSCATables->addWidget(lvItems);
    pgcSCATables->addWidget(lvSCADiscrim);
    box->addWidget(pgcSCATables, 1);
    connect(btnSCACounts, &QToolButton::clicked, this, [this] { ShowSCATables(true); });
    connect(btnSCADiscrim, &QToolButton::clicked, this, [this] { ShowSCATables(false); });
    // The clicked button disappears with its page, so the focus is moved to its counterpart on the
    // page now shown.
    connect(btnSCAGraphs, &QPushButton::clicked, this, [this] {
        pgcStyle->setCurrentWidget(tbsSCAGraphs);
        btnSCATables->setFocus();
    });
    return tbsSCATables;
}

QWidget *TfrmExamStats::BuildSCAGraphs()
{
    tbsSCAGraphs = new QWidget;
    tbsSCAGraphs->setObjectName(QStringLiteral("tbsSCAGraphs"));
    auto *box = new QVBoxLayout(tbsSCAGraphs);
    btnSCATables = TFormBuilder(tbsSCAGraphs)
                       .Button(QStringLiteral("btnSCATables"), QStringLiteral("< &Tables"), TFormBuilder::adOnFocus);
    btnSCATables->setToolTip(QStringLiteral("View Tables"));
    btnSCATables->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnSCATables);
    box->addLayout(row);
    auto *charts = new QHBoxLayout;
    chtPentiles = NewChart(QStringLiteral("chtPentiles"), QStringLiteral("Pentiles"), tbsSCAGraphs);
    chtResponses = NewChart(QStringLiteral("chtResponses"), QStringLiteral("Response Frequencies"), tbsSCAGraphs);
    charts->addWidget(chtPentiles);
    charts->addWidget(chtResponses);
    box->addLayout(charts, 1);
    // Coming back from the charts opens the counts table, whichever table was showing before.
    connect(btnSCATables, &QPushButton::clicked, this, [this] {
        pgcStyle->setCurrentWidget(tbsSCATables);
        ShowSCATables(true);
        btnSCAGraphs->setFocus();
    });
    return tbsSCAGraphs;
}

QWidget *TfrmExamStats::BuildMTFStats()
{
    tbsMTFStats = new QWidget;
    tbsMTFStats->setObjectName(QStringLiteral("tbsMTFStats"));
    auto *box = new QVBoxLayout(tbsMTFStats);
    pnlMTFStats = TFormBuilder(tbsMTFStats).Make<QWidget>(QStringLiteral("pnlMTFStats"));
    auto *grid = new QGridLayout(pnlMTFStats);
    grid->setContentsMargins(0, 0, 0, 0);
    edtMTFQnCorr = AddBox(pnlMTFStats, grid, 0, 0, QStringLiteral("edtMTFQnCorr"),
                          QStringLiteral("Question Correlation Coefficient"));
    btnMTFCharts = TFormBuilder(pnlMTFStats)
                       .Button(QStringLiteral("btnMTFCharts"), QStringLiteral("&Tables >"), TFormBuilder::adOnFocus);
    // Tag tells what the page shows: 1 for charts, 0 for tables. It starts at 1 because the charts
    // are added first to pgcMTFStats below and so are its initial page.
    btnMTFCharts->setProperty("Tag", 1);
    btnMTFCharts->setAutoDefault(false);
    grid->addWidget(btnMTFCharts, 0, 3);
    grid->setColumnStretch(2, 1);
    box->addWidget(pnlMTFStats);
    tbsMTFItems = TFormBuilder(tbsMTFStats).Make<QTabBar>(QStringLiteral("tbsMTFItems"));
    tbsMTFItems->setExpanding(false);
    box->addWidget(tbsMTFItems);
    pnlMTFItems = TFormBuilder(tbsMTFStats).Make<QWidget>(QStringLiteral("pnlMTFItems"));
    auto *items = new QGridLayout(pnlMTFItems);
    items->setContentsMargins(0, 0, 0, 0);
    edtMTFFacility = AddBox(pnlMTFItems, items, 0, 0, QStringLiteral("edtMTFFacility"), QStringLiteral("Facility"));
    lblFacilityDesc = TFormBuilder(pnlMTFItems).Label(QStringLiteral("lblFacilityDesc"));
    items->addWidget(lblFacilityDesc, 0, 2);
    edtMTFDiscrimination =
        AddBox(pnlMTFItems, items, 0, 3, QStringLiteral("edtMTFDiscrimination"), QStringLiteral("Discrimination"));
    edtMTFPointBiser =
        AddBox(pnlMTFItems, items, 1, 0, QStringLiteral("edtMTFPointBiser"), QStringLiteral("Point Biserial"));
    lblDiscrimDesc = TFormBuilder(pnlMTFItems).Label(QStringLiteral("lblDiscrimDesc"));
    items->addWidget(lblDiscrimDesc, 1, 2);
    edtMTFAnswer = AddBox(pnlMTFItems, items, 1, 3, QStringLiteral("edtMTFAnswer"), QStringLiteral("Correct Response"));
    edtItemExamQnNo =
        AddBox(pnlMTFItems, items, 2, 0, QStringLiteral("edtItemExamQnNo"), QStringLiteral("Question No."));
    btnMTFCounts = TFormBuilder(pnlMTFItems).Make<QToolButton>(QStringLiteral("btnMTFCounts"));
    btnMTFCounts->setText(QStringLiteral("Counts"));
    btnMTFCounts->setToolTip(QStringLiteral("View Response Statistics"));
    // The two table buttons matter only while the tables are showing; ShowMTFCharts shows and
    // hides them.
    btnMTFCounts->hide();
    btnMTFDiscrim = TFormBuilder(pnlMTFItems).Make<QToolButton>(QStringLiteral("btnMTFDiscrim"));
    btnMTFDiscrim->setText(QStringLiteral("Discrimination"));
    btnMTFDiscrim->setToolTip(QStringLiteral("View Discrimination Statistics"));
    btnMTFDiscrim->hide();
    items->addWidget(btnMTFCounts, 2, 3);
    items->addWidget(btnMTFDiscrim, 2, 4);
    box->addWidget(pnlMTFItems);
    pgcMTFStats = TFormBuilder(tbsMTFStats).Make<QStackedWidget>(QStringLiteral("pgcMTFStats"));
    tbsMTFCharts = new QWidget;
    tbsMTFCharts->setObjectName(QStringLiteral("tbsMTFCharts"));
    auto *charts = new QHBoxLayout(tbsMTFCharts);
    chtMTFPentiles = NewChart(QStringLiteral("chtMTFPentiles"), QStringLiteral("Pentiles"), tbsMTFCharts);
    chtMTFResponses = NewChart(QStringLiteral("chtMTFResponses"), QStringLiteral("Response Frequencies"), tbsMTFCharts);
    charts->addWidget(chtMTFPentiles);
    charts->addWidget(chtMTFResponses);
    tbsMTFTables = new QWidget;
    tbsMTFTables->setObjectName(QStringLiteral("tbsMTFTables"));
    auto *tables = new QVBoxLayout(tbsMTFTables);
    tables->setContentsMargins(0, 0, 0, 0);
    pgcMTFTables = TFormBuilder(tbsMTFTables).Make<QStackedWidget>(QStringLiteral("pgcMTFTables"));
    lvMTFThirds = NewList(QStringLiteral("lvMTFThirds"), kThirdsColumns, pgcMTFTables);
    lvMTFDiscrim = NewDiscrimList(QStringLiteral("lvMTFDiscrim"), pgcMTFTables, &fLogic.CorrectAnswer());
    pgcMTFTables->addWidget(lvMTFThirds);
    pgcMTFTables->addWidget(lvMTFDiscrim);
    tables->addWidget(pgcMTFTables);
    pgcMTFStats->addWidget(tbsMTFCharts);
    pgcMTFStats->addWidget(tbsMTFTables);
    box->addWidget(pgcMTFStats, 1);
    connect(btnMTFCharts, &QPushButton::clicked, this, [this] {
        // The button toggles: Tag 1 passes false and brings up the tables, after which
        // ShowMTFCharts sets Tag to 0 and the next click passes true. The item is then applied
        // again for the page that has just come up.
        ShowMTFCharts(btnMTFCharts->property("Tag").toInt() == 0);
        tbsMTFItemsChange();
    });
    // The button of the table on display is disabled, so it marks the current choice and the other
    // one stays clickable.
    auto tableButton = [this](bool counts) {
        pgcMTFTables->setCurrentWidget(counts ? static_cast<QWidget *>(lvMTFThirds) : lvMTFDiscrim);
        btnMTFCounts->setEnabled(!counts);
        btnMTFDiscrim->setEnabled(counts);
    };
    connect(btnMTFCounts, &QToolButton::clicked, this, [tableButton] { tableButton(true); });
    connect(btnMTFDiscrim, &QToolButton::clicked, this, [tableButton] { tableButton(false); });
    // QTabBar sends this signal after it has switched, so a switch cannot be prevented, only
    // undone. fLogic still holds the old tab at this point, which gives the index to return to.
    connect(tbsMTFItems, &QTabBar::currentChanged, this, [this](int index) {
        if (fInTabChange)
            return;
        // Leaving a tab in entry and edit mode stores its boxes first; a refused tab stays where it is.
        if (fLogic.IsEditable() && index != fLogic.ItemTab() && !tbsMTFItemsChanging()) {
            // The flag keeps the switch back from running this handler again. With ItemTab 1 and a
            // refused click on tab 3, the bar returns to 1 and the item on show is left as it is.
            fInTabChange = true;
            tbsMTFItems->setCurrentIndex(fLogic.ItemTab());
            fInTabChange = false;
            return;
        }
        // fLogic has to know the new tab first, since tbsMTFItemsChange asks it for the current
        // item.
        fLogic.SetItemTab(index);
        tbsMTFItemsChange();
    });
    return tbsMTFStats;
}

QWidget *TfrmExamStats::BuildEssayStats()
{
    tbsEssayStats = new QWidget;
    tbsEssayStats->setObjectName(QStringLiteral("tbsEssayStats"));
    auto *box = new QVBoxLayout(tbsEssayStats);
    auto *boxes = new QWidget(tbsEssayStats);
    auto *grid = new QGridLayout(boxes);
    grid->setContentsMargins(0, 0, 0, 0);
    edtEssayFacility = AddBox(boxes, grid, 0, 0, QStringLiteral("edtEssayFacility"), QStringLiteral("Facility"));
    edtEssayCorr = AddBox(boxes, grid, 0, 2, QStringLiteral("edtEssayCorr"), QStringLiteral("Corr. Coeff."));
    edtEssayPassed = AddBox(boxes, grid, 1, 0, QStringLiteral("edtEssayPassed"), QStringLiteral("No. Passed"));
    edtEssayPassMark = AddBox(boxes, grid, 1, 2, QStringLiteral("edtEssayPassMark"), QStringLiteral("Pass Mark"));
    box->addWidget(boxes);
    tabOSCEItems = TFormBuilder(tbsEssayStats).Make<QTabBar>(QStringLiteral("tabOSCEItems"));
    tabOSCEItems->setExpanding(false);
    // The station's tab bar and item panel start hidden; a screen can bring them up by name
    // through its Visible list.
    tabOSCEItems->hide();
    box->addWidget(tabOSCEItems);
    pnlOSCEItem = TFormBuilder(tbsEssayStats).Make<QWidget>(QStringLiteral("pnlOSCEItem"));
    auto *osce = new QGridLayout(pnlOSCEItem);
    osce->setContentsMargins(0, 0, 0, 0);
    edtOSCEMean = AddBox(pnlOSCEItem, osce, 0, 0, QStringLiteral("edtOSCEMean"), QStringLiteral("Mean Score"));
    edtOSCEStdDev =
        AddBox(pnlOSCEItem, osce, 0, 2, QStringLiteral("edtOSCEStdDev"), QStringLiteral("Standard Deviation"));
    edtOSCEFacility = AddBox(pnlOSCEItem, osce, 0, 4, QStringLiteral("edtOSCEFacility"), QStringLiteral("Facility"));
    edtOSCECorr = AddBox(pnlOSCEItem, osce, 1, 0, QStringLiteral("edtOSCECorr"), QStringLiteral("Correlation Coeff."));
    edtOSCEPassed = AddBox(pnlOSCEItem, osce, 1, 2, QStringLiteral("edtOSCEPassed"), QStringLiteral("No. Passed"));
    edtOSCECands = AddBox(pnlOSCEItem, osce, 1, 4, QStringLiteral("edtOSCECands"), QStringLiteral("No. of Cands"));
    pnlOSCEItem->hide();
    box->addWidget(pnlOSCEItem);
    lvEssayStats = NewList(QStringLiteral("lvEssayStats"),
                           {QStringLiteral("Item"), QStringLiteral("No. Cands."), QStringLiteral("No. Passed"),
                            QStringLiteral("Mean Score"), QStringLiteral("Facility"), QStringLiteral("Std Dev."),
                            QStringLiteral("Corr. Coeff.")},
                           tbsEssayStats);
    box->addWidget(lvEssayStats, 1);
    // Unlike the handler of tbsMTFItems, this one changes tabs without checking or storing the
    // boxes first.
    connect(tabOSCEItems, &QTabBar::currentChanged, this, [this](int index) {
        if (fInTabChange)
            return;
        fLogic.SetItemTab(index);
        tabOSCEItemsChange();
    });
    return tbsEssayStats;
}

QWidget *TfrmExamStats::BuildSummary()
{
    tbsSummary = new QWidget;
    tbsSummary->setObjectName(QStringLiteral("tbsSummary"));
    auto *box = new QVBoxLayout(tbsSummary);
    lblSummary = TFormBuilder(tbsSummary).Label(QStringLiteral("lblSummary"), QStringLiteral("Summary Statistics"));
    QFont bold = lblSummary->font();
    bold.setBold(true);
    lblSummary->setFont(bold);
    box->addWidget(lblSummary);
    auto *boxes = new QWidget(tbsSummary);
    auto *grid = new QGridLayout(boxes);
    edtTimesUsed = AddBox(boxes, grid, 0, 0, QStringLiteral("edtTimesUsed"), QStringLiteral("Times Used"));
    edtLastUsed = AddBox(boxes, grid, 1, 0, QStringLiteral("edtLastUsed"), QStringLiteral("Last Used"));
    edtTotalCands = AddBox(boxes, grid, 2, 0, QStringLiteral("edtTotalCands"), QStringLiteral("Total Candidates"));
    edtSumFacility = AddBox(boxes, grid, 3, 0, QStringLiteral("edtSumFacility"), QStringLiteral("Overall Mean"));
    // The caption of this box is kept in a member of its own besides the fLabels entry.
    lblSumFacility = LabelOf(edtSumFacility);
    box->addWidget(boxes);
    box->addStretch(1);
    // The summary boxes only display, whatever mode the form is in; FormShow sets this again.
    for (QLineEdit *e : {edtTimesUsed, edtLastUsed, edtTotalCands, edtSumFacility})
        e->setReadOnly(true);
    return tbsSummary;
}

// ---------------------------------------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------------------------------

TQnStats *TfrmExamStats::RowRecord(int row) const
{
    if (!fListItems || row < 0 || row >= fListItems->topLevelItemCount())
        return nullptr;
    return reinterpret_cast<TQnStats *>(fListItems->topLevelItem(row)->data(0, kStatsRecordRole).value<quintptr>());
}

int TfrmExamStats::Exam() const
{
    // Until the first show fLogic has not been started, so the value given by the caller is
    // returned; from then on navigation moves the index kept in fLogic.
    return fShown ? fLogic.Exam() : fExam;
}

TQnStats *TfrmExamStats::QnStats() const
{
    return fLogic.NewRecord();
}

void TfrmExamStats::HandleComponentReadOnly(QObject *component, bool readOnly, bool &handled)
{
    // The chart and table buttons go on working in view mode, and the lists only show.
    if (qobject_cast<QAbstractButton *>(component) || qobject_cast<QTreeWidget *>(component)) {
        // Setting handled and returning early keeps these controls away from the base class's own
        // treatment.
        handled = true;
        return;
    }
    // Walks up through the parents, so a control at any depth below pnlButtons is exempt,
    // including those inside pnlNavigation.
    for (QObject *o = component; o; o = o->parent())
        if (o == pnlButtons) {
            handled = true;
            return;
        }
    TfrmBaseDialog::HandleComponentReadOnly(component, readOnly, handled);
}

void TfrmExamStats::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // A dialog can receive more than one show event. Setting up again would restart fLogic and
    // lose the current position and anything typed, so it happens on the first show alone.
    if (fShown)
        return;
    fShown = true;
    FormShow();
}

// Starts fLogic with what the caller has set and puts up the opening screen. The records are
// collected in row order, so an index in fLogic is also a row index in the history list;
// btnSaveClick relies on this when it finds the edited row.
void TfrmExamStats::FormShow()
{
    std::vector<TQnStats *> rows;
    for (int i = 0; fListItems && i < fListItems->topLevelItemCount(); ++i)
        rows.push_back(RowRecord(i));
    fLogic.Start(fQuestion, fCurrentBank, std::move(rows), fExam, fEditing);
    // Comes after Start, because whether the form can be edited is asked of fLogic.
    SetFormReadOnly(!fLogic.IsEditable());
    // Repeated after SetFormReadOnly, so that these four end up read-only whatever that call did
    // to the boxes.
    for (QLineEdit *e : {edtTimesUsed, edtLastUsed, edtTotalCands, edtSumFacility})
        e->setReadOnly(true);
    setWindowTitle(fLogic.WindowTitle());
    Apply(fLogic.Opening());
}

// Carries out a screen from fLogic step by step. Widgets are found by object name and a name that
// is not found is skipped silently, so renaming a widget in a Build function means renaming it in
// the logic as well. Entries the screen leaves out keep their present state.
void TfrmExamStats::Apply(const TStatsScreen &s)
{
    for (const auto &[name, page] : s.Pages) {
        auto *stack = findChild<QStackedWidget *>(name);
        auto *widget = findChild<QWidget *>(page);
        if (stack && widget)
            stack->setCurrentWidget(widget);
    }
    for (const auto &[name, captions] : s.Tabs)
        if (auto *tabs = findChild<QTabBar *>(name)) {
            // Removing and adding tabs makes the bar report a new current tab several times. The
            // flag mutes the two tab handlers, which would otherwise store or reload items halfway
            // through the rebuild.
            fInTabChange = true;
            while (tabs->count())
                tabs->removeTab(0);
            for (const QString &caption : captions)
                tabs->addTab(caption);
            tabs->setCurrentIndex(0);
            fInTabChange = false;
        }
    // SCACounts is tested before it is read: when unset, the table on display stays, and false
    // still counts as a request for the discrimination table.
    if (s.SCACounts)
        ShowSCATables(*s.SCACounts);
    // Runs before the texts are set, so a caption for btnMTFCharts among them would win over the
    // one ShowMTFCharts writes.
    if (s.MTFCharts)
        ShowMTFCharts(*s.MTFCharts);
    for (const auto &[name, text] : s.Texts) {
        // A text may belong to a box, a label or a button, so the control is looked up as a plain
        // QObject and its type is tried in turn.
        QObject *control = findChild<QObject *>(name);
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            edit->setText(text);
        else if (auto *label = qobject_cast<QLabel *>(control))
            label->setText(text);
        else if (auto *button = qobject_cast<QAbstractButton *>(control))
            button->setText(text);
    }
    for (const auto &[name, rows] : s.Rows)
        if (auto *list = findChild<QTreeWidget *>(name)) {
            // Rows are replaced as a whole; a list the screen does not name keeps its rows.
            list->clear();
            for (const QStringList &cells : rows)
                AddRow(list, cells);
        }
    // The key is a pair: the name of the list and the column whose heading is to change.
    for (const auto &[at, heading] : s.Headings)
        if (auto *list = findChild<QTreeWidget *>(at.first))
            list->headerItem()->setText(at.second, heading);
    // SetPentiles reads five floats from this pointer, so values must hold at least five.
    for (const auto &[name, values] : s.Pentiles)
        if (auto *chart = findChild<QChartView *>(name))
            SetPentiles(chart, values.data());
    for (const auto &[name, slices] : s.Slices)
        if (auto *chart = findChild<QChartView *>(name))
            SetResponses(chart, slices);
    for (const auto &[name, upper] : s.OneLetter)
        if (auto *edit = findChild<QLineEdit *>(name)) {
            // Sets the box up for a single letter. Both case properties are written each time, so
            // a later screen can turn an upper-case box into a lower-case one without leaving the
            // old setting behind. Installing the same event filter again does not make it run
            // twice.
            edit->setMaxLength(1);
            edit->setProperty("upperCase", upper);
            edit->setProperty("lowerCase", !upper);
            edit->installEventFilter(this);
        }
    for (const auto &[name, visible] : s.Visible)
        if (auto *widget = findChild<QWidget *>(name))
            widget->setVisible(visible);
    for (const auto &[name, enabled] : s.Enabled)
        if (auto *widget = findChild<QWidget *>(name))
            widget->setEnabled(enabled);
    // The focus is set after visibility and enabling, because a disabled widget does not accept
    // it.
    if (!s.Focus.isEmpty())
        if (auto *widget = findChild<QWidget *>(s.Focus))
            widget->setFocus();
    // Left to the end because it reads edtMTFAnswer, whose text an earlier step may just have set.
    // It calls Apply again with the screen that answer leads to.
    if (s.RecheckAnswer)
        edtMTFAnswerChange();
}

// Collects the boxes by object name, on hidden pages as well as the visible one, so fLogic has to
// pick the names that concern it. Boxes without a name are left out, and a caption is added only
// where the box has a label.
TStatsInput TfrmExamStats::Input() const
{
    TStatsInput input;
    for (QLineEdit *edit : findChildren<QLineEdit *>()) {
        if (edit->objectName().isEmpty())
            continue;
        input.Texts[edit->objectName()] = edit->text();
        if (const QLabel *label = LabelOf(edit))
            input.Captions[edit->objectName()] = label->text();
    }
    return input;
}

void TfrmExamStats::ShowUse()
{
    Apply(fLogic.Use());
}

void TfrmExamStats::SetPentiles(QChartView *view, const float values[5])
{
    QChart *chart = view->chart();
    // Deletes the old series with their bars; the axes are separate objects and stay on the chart
    // until removed below.
    chart->removeAllSeries();
    // A removed axis comes back to the caller.
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    // One set per bar, each non-zero only in its own slot, so that every bar has a colour of its own.
    auto *series = new QStackedBarSeries;
    series->setBarWidth(1.0);
    QStringList categories;
    // Builds five sets of five values. With values 10, 30, 45, 60 and 80 the second set is named
    // 40% and holds 0, 30, 0, 0, 0. Stacking the sets adds only zeros to each bar, so its height
    // is its own value. NaN is drawn as 0.
    for (int i = 0; i < 5; ++i) {
        categories << QString::number((i + 1) * 20) + QLatin1Char('%');
        auto *set = new QBarSet(categories.last());
        for (int j = 0; j < 5; ++j)
            *set << (j == i && !std::isnan(values[i]) ? values[i] : 0.0);
        series->append(set);
    }
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(categories);
    QFont small = x->labelsFont();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    x->setLabelsFont(small);
    auto *y = new QValueAxis;
    // The axis is fixed so that charts of different uses can be compared; six ticks over 0 to 100
    // put one at each 20%.
    y->setRange(0, 100);
    y->setTickCount(6);
    y->setLabelFormat(QStringLiteral("%.0f%%"));
    // The axes and the series must belong to the chart before attachAxis can join them.
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    chart->legend()->hide();
}

void TfrmExamStats::SetResponses(QChartView *view, const std::vector<std::pair<QString, double>> &slices)
{
    QChart *chart = view->chart();
    chart->removeAllSeries();
    // Slices are appended first and labelled in a second pass, because a slice's percentage
    // depends on the sum of them all. Values 30 for A and 10 for B give "A 75.0%" and "B 25.0%";
    // percentage() is a fraction, hence the factor of 100.
    auto *series = new QPieSeries;
    for (const auto &[name, value] : slices)
        series->append(name, value);
    // The legend names each slice with its share of the whole.
    for (QPieSlice *slice : series->slices())
        slice->setLabel(slice->label() + QLatin1Char(' ') +
                        FormatFloat(QStringLiteral("##0.0"), slice->percentage() * 100) + QLatin1Char('%'));
    chart->addSeries(series);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignRight);
}

void TfrmExamStats::tbsMTFItemsChange()
{
    Apply(fLogic.Item());
}

void TfrmExamStats::tabOSCEItemsChange()
{
    if (fInTabChange)
        return;
    Apply(fLogic.StationItem());
}

// Shows the counts or the discrimination table and disables the button of the one on display, so
// only the other can be clicked.
void TfrmExamStats::ShowSCATables(bool counts)
{
    pgcSCATables->setCurrentWidget(counts ? static_cast<QWidget *>(lvItems) : lvSCADiscrim);
    btnSCACounts->setEnabled(!counts);
    btnSCADiscrim->setEnabled(counts);
}

// Switches the item page between charts and tables and keeps the button in step: its caption names
// the page a click leads to, its Tag the page on show. The click handler derives its next call
// from Tag, so both branches have to set it.
void TfrmExamStats::ShowMTFCharts(bool charts)
{
    if (charts) {
        pgcMTFStats->setCurrentWidget(tbsMTFCharts);
        btnMTFCharts->setText(QStringLiteral("&Tables >"));
        btnMTFCounts->hide();
        btnMTFDiscrim->hide();
        btnMTFCharts->setProperty("Tag", 1);
    } else {
        pgcMTFStats->setCurrentWidget(tbsMTFTables);
        // The tables open on the counts each time, and the enabled states of the two buttons are
        // set to match.
        pgcMTFTables->setCurrentWidget(lvMTFThirds);
        btnMTFCounts->setEnabled(false);
        btnMTFDiscrim->setEnabled(true);
        btnMTFCharts->setText(QStringLiteral("< C&harts"));
        btnMTFCounts->show();
        btnMTFDiscrim->show();
        btnMTFCharts->setProperty("Tag", 0);
    }
}

void TfrmExamStats::Navigate(int exam)
{
    // Stepping to a use leaves the summary, so its button must not stay pressed.
    btnSummary->setChecked(false);
    Apply(fLogic.Navigate(exam));
}

// Decides by the page on show and not by the button, which has already toggled itself when the
// click arrives; setChecked then brings it in line with the page. On the way back no page is set
// here: switching pgcMain is left to the screen that ShowUse applies.
void TfrmExamStats::btnSummaryClick()
{
    if (pgcMain->currentWidget() == tbsExams) {
        pgcMain->setCurrentWidget(tbsSummary);
        btnSummary->setChecked(true);
        ShowSummary();
    } else {
        btnSummary->setChecked(false);
        ShowUse();
    }
}

void TfrmExamStats::ShowSummary()
{
    Apply(fLogic.Summary());
}

// ---------------------------------------------------------------------------------------------------------------
// Entry and edit mode

bool TfrmExamStats::eventFilter(QObject *watched, QEvent *event)
{
    // Typing is checked only in entry and edit mode; in view mode events go straight to the base
    // class.
    if (event->type() == QEvent::KeyPress && fLogic.IsEditable()) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Considers keys that produce one printable character or a backspace. Arrow keys carry no
        // text, and Tab and Enter are neither printable nor character 8, so these pass through
        // untouched.
        if (text.size() == 1 && (text[0].isPrint() || text[0] == QChar(8))) {
            auto *edit = qobject_cast<QLineEdit *>(watched);
            // A box with an entry in fKeyFilters is judged by that filter alone, and returning
            // true swallows the key. The case properties are looked at only for boxes without an
            // entry.
            if (const auto found = fKeyFilters.constFind(watched); found != fKeyFilters.cend()) {
                if (!KeyAllowed(*found, text[0]))
                    return true;
            } else if (edit && (edit->property("upperCase").toBool() || edit->property("lowerCase").toBool())) {
                // Typing b into an upper-case box inserts B and swallows the original key, so just
                // one letter arrives. A character already in the right case, or one without case
                // such as a digit, is left to the box itself. insert replaces a selection and
                // respects the maximum length, as typing does.
                const QString typed = edit->property("upperCase").toBool() ? text.toUpper() : text.toLower();
                if (typed != text) {
                    edit->insert(typed);
                    return true;
                }
            }
        }
    }
    return TfrmBaseDialog::eventFilter(watched, event);
}

void TfrmExamStats::edtMTFAnswerChange()
{
    Apply(fLogic.AnswerChanged(edtMTFAnswer->text()));
}

// Tries to store the boxes of the tab being left and returns whether the change may go ahead. On
// false the caller puts the tab bar back to the old item.
bool TfrmExamStats::tbsMTFItemsChanging()
{
    // Taking the focus away first makes the box being edited finish before Input reads the texts.
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    const TStatsCheck check = fLogic.LeaveItem(Input());
    if (check.Ok())
        return true;
    // The screen is applied before the message appears, so the form already shows its new state
    // behind the message box.
    Apply(check.Screen);
    ShowMessages(check.Messages);
    return false;
}

void TfrmExamStats::ShowMessages(const QStringList &messages)
{
    // Gathers the messages in one box, one per line. Its only button is Retry, so there is no
    // answer to evaluate and the form simply stays open.
    MessageDlg(messages.join(u'\n'), mtError, 0, mbRetry);
}

void TfrmExamStats::btnSaveClick()
{
    // In view mode there is nothing to store and the button just closes the form, still with mrOK.
    if (!fLogic.IsEditable()) {
        done(mrOK);
        return;
    }
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    // Checked before anything is stored: with nothing to save, or no history list to receive the
    // row, the form closes as cancelled.
    if (!fLogic.CanSave() || !fListItems) {
        done(mrCancel);
        return;
    }
    // Store checks the input before a record is added or changed below. If it objects, the form
    // stays open with the messages and the history remains as it was.
    const TStatsCheck check = fLogic.Store(Input());
    Apply(check.Screen);
    if (!check.Ok()) {
        ShowMessages(check.Messages);
        return;
    }
    QTreeWidgetItem *row = nullptr;
    const TQnStats *record = nullptr;
    if (fLogic.IsEntry()) {
        // No record means nothing was added; the form then stays open and no row is created.
        record = fLogic.AddNewRecord();
        if (!record)
            return;
        row = new QTreeWidgetItem(fListItems);
        // The address lets RowRecord and RebuildStatsFromRows find the record again from its row.
        row->setData(0, kStatsRecordRole, QVariant::fromValue(quintptr(record)));
    } else {
        record = fLogic.CommitEdit();
        // The edited record keeps its row. topLevelItem gives null for an index outside the list,
        // which the next test catches.
        row = fListItems->topLevelItem(fLogic.Exam());
    }
    if (record && row) {
        // The cells are written from column 0 upwards, so RowCells has to follow the column order
        // of the history list. The same step fills a new row and refreshes an edited one.
        const QStringList cells = TExamStatsLogic::RowCells(*record);
        for (int c = 0; c < cells.size(); ++c)
            row->setText(c, cells[c]);
    }
    done(mrOK);
}

bool ShowQuestionStatistics(QWidget *owner, TQuestion *question, TBank *bank, QTreeWidget *history, int exam,
                            bool editing)
{
    // The form lives on the stack for this one call. All setters run before ExecDialog, because
    // the first show reads them.
    TfrmExamStats form(owner);
    form.SetQuestion(question);
    form.SetCurrentBank(bank);
    form.SetListItems(history);
    form.SetEditing(editing);
    form.SetExam(exam);
    // True means closed with mrOK, which includes the Save button in view mode, so it does not by
    // itself prove that a record changed.
    return DialogService().ExecDialog(form) == mrOK;
}

// Puts the question's records for the current language into the order of the history rows. Records
// A, B, C with rows showing C and A end up as C, A, B. Nothing happens without a question, a text
// in that language or a history list.
void RebuildStatsFromRows(TQuestion *question, QTreeWidget *history)
{
    TBaseQuestion *text = question ? question->Text(Defaults->Language) : nullptr;
    if (!text || !history)
        return;
    TQnStatsList &stats = text->Stats();
    TQnStatsList ordered;
    for (int i = 0; i < history->topLevelItemCount(); ++i) {
        // The address serves only for comparison and is not followed, so a row left pointing at a
        // record that no longer exists does no harm here.
        auto *record =
            reinterpret_cast<TQnStats *>(history->topLevelItem(i)->data(0, kStatsRecordRole).value<quintptr>());
        for (auto &owned : stats)
            if (owned.get() == record) {
                // Moving leaves an empty pointer behind in stats, which does two jobs: a second
                // row for the same record finds no match, and the last loop can tell which records
                // are still waiting.
                ordered.push_back(std::move(owned));
                break;
            }
    }
    // Records no row shows any more stay at the end rather than being freed under a row that may point at them.
    for (auto &owned : stats)
        if (owned)
            ordered.push_back(std::move(owned));
    // stats is a reference to the text's own list, so this assignment is what puts the new order
    // into the question. Until here its records were split between the two lists.
    stats = std::move(ordered);
}
