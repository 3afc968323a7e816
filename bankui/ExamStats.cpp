/*
 * Shows, enters and edits the statistics of a question's uses in exams. For viewing, ShowUse takes
 * the record behind the current history row and hands it to the routine for the question's style,
 * which fills boxes, tables and charts. Entry types into a new record and editing into a working
 * copy; a successful save moves or copies that into the question's records and updates the history
 * row. The history rows hold raw pointers to records owned by the question's text, so the two must
 * stay in step. FormShow reads the mode once, at the first show, so the setters must run before
 * it.
 */
#include "bankui/ExamStats.h"

#include "data/Defaults.h"
#include "model/Bank.h"
#include "model/EMQuestion.h"
#include "model/EssayQuestion.h"
#include "model/MTFQuestion.h"
#include "model/OSCEStation.h"
#include "model/OSCEStats.h"
#include "model/Question.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/SWAQuestion.h"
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

// Stands for a figure that cannot be given. The discrimination scale compares cell texts with this
// constant, so tables that feed the scale must use it for missing figures.
const QString kNA = QStringLiteral("n/a");
// The row builders for the thirds tables pass their cells in exactly this order.
const QStringList kThirdsColumns = {QStringLiteral("Response"),
                                    QStringLiteral("No. in Top Third"),
                                    QStringLiteral("No. in Mid Third"),
                                    QStringLiteral("No. in Low Third"),
                                    QStringLiteral("Total"),
                                    QStringLiteral("Mean Score")};

// No column is narrower than its heading, so every heading shows whole.
void FitHeadings(QTreeWidget *list)
{
    QHeaderView *header = list->header();
    for (int c = 0; c < list->columnCount(); ++c)
        header->resizeSection(c, std::max(header->sectionSize(c), header->sectionSizeHint(c)));
}

QTreeWidget *NewList(const QString &name, const QStringList &columns, QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(columns);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Comes after the labels are set, since the width hints are measured from them.
    FitHeadings(list);
    return list;
}

// The discrimination column: each response at its discrimination value (-2 at the left edge, 0 in the middle,
// +2 at the right), labelled with the percentage of candidates who chose it; the correct response is starred.
class TDiscriminationScale : public QStyledItemDelegate
{
public:
    // Keeps a pointer to the correct-answer text, not a copy, because the text changes with the
    // use and the item shown. The string must outlive the delegate; the lists here point it at the
    // form's fCorrectAnswer.
    TDiscriminationScale(QObject *parent, const QString *correct) : QStyledItemDelegate(parent), fCorrect(correct) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() != kScaleColumn) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The scale has no data of its own: it reads the caption, P and R back from the texts in
        // columns 0, 1 and 2 of its row, so those columns must keep their places. The trimming
        // matters because "%6.3f" prints zero with a leading space.
        const QString caption = index.sibling(index.row(), 0).data().toString();
        const QString p = index.sibling(index.row(), 1).data().toString().trimmed();
        const QString r = index.sibling(index.row(), 2).data().toString().trimmed();
        // Rows without a place on the scale draw nothing: the Void total, missing figures, and a
        // share that rounds to 0.000.
        if (caption == QLatin1String("Void") || p == kNA || r == kNA || p.isEmpty() || r.isEmpty() ||
            p == QLatin1String("0.000"))
            return;
        double pv = 0, rv = 0;
        if (!TryStrToFloat(p, pv) || !TryStrToFloat(r, rv))
            return;
        const int x = DiscriminationScaleX(option.rect.left(), option.rect.width(), rv);
        // A row with P 0.634 and caption B is drawn as "63 B", starting at the place of its R
        // value.
        QString text = QString::number(std::lround(pv * 100)) + QLatin1Char(' ') + caption;
        // The first character of the answer is compared, so the caption T matches an answer text
        // that begins with T. Captions from extended-matching items that already end in an
        // asterisk do not match and get no second one.
        if (!fCorrect->isEmpty() && caption == fCorrect->left(1))
            text += QStringLiteral(" *");
        painter->save();
        painter->setPen(option.palette.color(QPalette::Text));
        // The text box reaches 60 pixels past the cell's right edge, so that a label starting near
        // +2 is not cut off by its own rectangle.
        painter->drawText(QRect(x, option.rect.top(), option.rect.right() - x + 60, option.rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->restore();
    }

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
        painter->setClipRect(rect);
        painter->setPen(palette().color(QPalette::ButtonText));
        const QFontMetrics metrics(font());
        for (int value = -2; value <= 2; ++value) {
            const QString label = QString::number(value);
            const int w = metrics.horizontalAdvance(label);
            const int x = DiscriminationScaleX(rect.left(), rect.width(), value);
            // Centres the number on its place but keeps it two pixels inside the column. The inner
            // max covers a column narrower than the number: std::clamp requires that its upper
            // bound is not below its lower one.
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
    // The heading texts live in the tree's model and survive the new header, but section widths
    // belong to the header, so they are fitted again.
    list->setHeader(new TDiscriminationHeader(list));
    FitHeadings(list);
    list->setItemDelegate(new TDiscriminationScale(list, correct));
    // A header view made by hand does not stretch its last section by default, and the scale is
    // meant to fill the width the other columns leave.
    list->header()->setStretchLastSection(true);
    return list;
}

// The tree owns the new item. A row may have fewer cells than the list has columns, as the Void
// rows do; the rest stay empty.
void AddRow(QTreeWidget *list, const QStringList &cells)
{
    new QTreeWidgetItem(list, cells);
}

QChartView *NewChart(const QString &name, const QString &title, QWidget *parent)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    // The view takes ownership of the chart. SetPentiles and SetResponses later refill this same
    // chart instead of putting in another.
    auto *view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setRubberBand(QChartView::NoRubberBand);
    view->setMinimumHeight(160);
    return view;
}

// Picks the record class for a question style; qsSingleCA and qsMultipleCA share one, and so do
// qsEssay and qsPMP. Other styles give null, which leaves entry and editing without a record, and
// btnSaveClick then ends the dialog as cancelled.
std::unique_ptr<TQnStats> NewRecordOfStyle(TQuestionStyle style, const QString &bankName)
{
    switch (style) {
    case qsSingleCA:
    case qsMultipleCA:
        return std::make_unique<TSCAQnStats>(bankName);
    case qsMultipleTF:
        return std::make_unique<TMTFQnStats>(bankName);
    case qsSingleTF:
        return std::make_unique<TSTFQnStats>(bankName);
    case qsExtended:
        return std::make_unique<TEMQnStats>(bankName);
    case qsEssay:
    case qsPMP:
        return std::make_unique<TEssayQnStats>(bankName);
    case qsShortEssay:
        return std::make_unique<TSWAQnStats>(bankName);
    case qsOSCE:
        return std::make_unique<TOSCEQnStats>(bankName);
    default:
        return nullptr;
    }
}

// Zero and negative numbers count as not given: 12 shows as "12", 0 as an empty text.
QString IntText(int value)
{
    return value >= 1 ? QString::number(value) : QString();
}

} // namespace

// Builds the widgets and nothing more. The question, the history and the mode are set after
// construction, so filling waits for the first show.
TfrmExamStats::TfrmExamStats(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmExamStats"));
    setSizeGripEnabled(true);
    setMinimumSize(640, 440);
    resize(760, 560);
    BuildForm();
}

// Defaulted here, where the record classes are complete, because deleting the records still held
// needs their definitions.
TfrmExamStats::~TfrmExamStats() = default;

// Adds a label at the given column and its edit in the next one, so neighbouring boxes start at
// least two columns apart. The label's name is the edit's with its first three characters
// replaced: edtMean gives lblMean. Remembering the pair lets the form retitle or hide a label, or
// quote it in an error message, starting from the edit.
QLineEdit *TfrmExamStats::AddBox(QWidget *parent, QGridLayout *grid, int row, int col, const QString &name,
                                 const QString &caption)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QStringLiteral("lbl") + name.mid(3));
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    label->setBuddy(edit);
    grid->addWidget(label, row, col);
    grid->addWidget(edit, row, col + 1);
    fLabels.insert(edit, label);
    return edit;
}

// Builds the pages of every style once; FormShow decides later which of them the question needs.
// The pages come before the chart menu and the key filters, because those are attached to widgets
// the page builders create.
void TfrmExamStats::BuildForm()
{
    auto *layout = new QVBoxLayout(this);
    pgcMain = new QStackedWidget(this);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    layout->addWidget(pgcMain, 1);

    tbsExams = new QWidget;
    tbsExams->setObjectName(QStringLiteral("tbsExams"));
    auto *exams = new QVBoxLayout(tbsExams);
    exams->setContentsMargins(0, 0, 0, 0);
    pnlExamTop = new QWidget(tbsExams);
    pnlExamTop->setObjectName(QStringLiteral("pnlExamTop"));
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
    pgcStyle = new QStackedWidget(tbsExams);
    pgcStyle->setObjectName(QStringLiteral("pgcStyle"));
    pgcStyle->addWidget(BuildSCATables());
    pgcStyle->addWidget(BuildSCAGraphs());
    pgcStyle->addWidget(BuildMTFStats());
    pgcStyle->addWidget(BuildEssayStats());
    exams->addWidget(pgcStyle, 1);
    pgcMain->addWidget(tbsExams);
    pgcMain->addWidget(BuildSummary());

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto *buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    pnlNavigation = new QWidget(pnlButtons);
    pnlNavigation->setObjectName(QStringLiteral("pnlNavigation"));
    auto *nav = new QHBoxLayout(pnlNavigation);
    nav->setContentsMargins(0, 0, 0, 0);
    auto navButton = [this, nav](QToolButton *&button, const char *name, const QString &hint,
                                 QStyle::StandardPixmap icon) {
        button = new QToolButton(pnlNavigation);
        button->setObjectName(QString::fromLatin1(name));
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
    // A click toggles the button before its handler runs, so btnSummaryClick and Navigate set the
    // checked state explicitly to keep it in line with the page on view.
    btnSummary->setCheckable(true);
    lblUse = new QLabel(pnlNavigation);
    lblUse->setObjectName(QStringLiteral("lblUse"));
    nav->addWidget(lblUse);
    buttons->addWidget(pnlNavigation);
    buttons->addStretch(1);
    btnSave = new QPushButton(QStringLiteral("&Save"), pnlButtons);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Close"), pnlButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setProperty("cancelButton", true);
    btnHelp = new QPushButton(QStringLiteral("&Help"), pnlButtons);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setAutoDefault(false);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    layout->addWidget(pnlButtons);

    // The history runs from the latest use in row 0 to the first use in the last row, so going
    // back in time means a higher index. With four rows and row 1 on view, First goes to row 3,
    // Prior to 2, Next and Last to 0.
    connect(btnFirst, &QToolButton::clicked, this, [this] { Navigate(RowCount() - 1); });
    connect(btnPrior, &QToolButton::clicked, this, [this] { Navigate(std::min(fExam + 1, RowCount() - 1)); });
    connect(btnNext, &QToolButton::clicked, this, [this] { Navigate(std::max(fExam - 1, 0)); });
    connect(btnLast, &QToolButton::clicked, this, [this] { Navigate(0); });
    connect(btnSummary, &QToolButton::clicked, this, [this] { btnSummaryClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpForForm(); });

    // One menu serves the four charts. The chart that was right-clicked is stored in the menu's
    // "chart" property before the menu opens, and the copy action reads it back from there.
    pupCharts = new QMenu(this);
    pupCharts->setObjectName(QStringLiteral("pupCharts"));
    QAction *copy = pupCharts->addAction(QStringLiteral("Copy as &Bitmap"));
    copy->setObjectName(QStringLiteral("mnuCopyBitmap"));
    connect(copy, &QAction::triggered, this, [this] {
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
    for (const auto &[edit, filter] : filters) {
        // The map tells eventFilter which characters a box takes. The form itself is the event
        // filter of these boxes, so no separate filter objects are needed.
        fKeyFilters.insert(edit, filter);
        edit->installEventFilter(this);
    }
    // An answer being typed decides at once whether the item's figures can be entered. When
    // viewing, the handler returns straight away, so texts set by the show routines have no effect
    // through it.
    connect(edtMTFAnswer, &QLineEdit::textChanged, this, [this] { edtMTFAnswerChange(); });
}

// Builds the page with the four result boxes above a stack of two tables, counts and
// discrimination. The qsSingleTF style uses the page as well: ShowSTF fills the same boxes and
// lists with rows of its own.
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
    btnSCACounts = new QToolButton(tbsSCATables);
    btnSCACounts->setObjectName(QStringLiteral("btnSCACounts"));
    btnSCACounts->setText(QStringLiteral("Counts"));
    btnSCACounts->setToolTip(QStringLiteral("View Response Statistics"));
    btnSCADiscrim = new QToolButton(tbsSCATables);
    btnSCADiscrim->setObjectName(QStringLiteral("btnSCADiscrim"));
    btnSCADiscrim->setText(QStringLiteral("Discrimination"));
    btnSCADiscrim->setToolTip(QStringLiteral("View Discrimination Statistics"));
    btnSCAGraphs = new QPushButton(QStringLiteral("C&harts >"), tbsSCATables);
    btnSCAGraphs->setObjectName(QStringLiteral("btnSCAGraphs"));
    btnSCAGraphs->setToolTip(QStringLiteral("View Charts"));
    btnSCAGraphs->setAutoDefault(false);
    row->addWidget(btnSCACounts);
    row->addWidget(btnSCADiscrim);
    row->addStretch(1);
    row->addWidget(btnSCAGraphs);
    box->addLayout(row);
    pgcSCATables = new QStackedWidget(tbsSCATables);
    pgcSCATables->setObjectName(QStringLiteral("pgcSCATables"));
    lvItems = NewList(QStringLiteral("lvItems"), kThirdsColumns, pgcSCATables);
    // The scale gets the address of fCorrectAnswer, which lvMTFDiscrim shares. Changing that text
    // therefore changes which row is starred at the next paint, without touching the delegates.
    lvSCADiscrim = NewDiscrimList(QStringLiteral("lvSCADiscrim"), pgcSCATables, &fCorrectAnswer);
    pgcSCATables->addWidget(lvItems);
    pgcSCATables->addWidget(lvSCADiscrim);
    box->addWidget(pgcSCATables, 1);
    connect(btnSCACounts, &QToolButton::clicked, this, [this] { ShowSCATables(true); });
    connect(btnSCADiscrim, &QToolButton::clicked, this, [this] { ShowSCATables(false); });
    // btnSCATables is made later, by BuildSCAGraphs, but the member is read when the click comes,
    // so the order of building does no harm. The focus goes to the button that leads back, since
    // the clicked one is on the page being hidden.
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
    btnSCATables = new QPushButton(QStringLiteral("< &Tables"), tbsSCAGraphs);
    btnSCATables->setObjectName(QStringLiteral("btnSCATables"));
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
    // Coming back opens the counts table, whichever table was on view before.
    connect(btnSCATables, &QPushButton::clicked, this, [this] {
        pgcStyle->setCurrentWidget(tbsSCATables);
        ShowSCATables(true);
        btnSCAGraphs->setFocus();
    });
    return tbsSCAGraphs;
}

// Builds the page for styles whose figures are kept per item. The tab bar picks the item; the
// panel below it shows the item's boxes, and the stack under that shows either its two charts or
// its two tables.
QWidget *TfrmExamStats::BuildMTFStats()
{
    tbsMTFStats = new QWidget;
    tbsMTFStats->setObjectName(QStringLiteral("tbsMTFStats"));
    auto *box = new QVBoxLayout(tbsMTFStats);
    pnlMTFStats = new QWidget(tbsMTFStats);
    pnlMTFStats->setObjectName(QStringLiteral("pnlMTFStats"));
    auto *grid = new QGridLayout(pnlMTFStats);
    grid->setContentsMargins(0, 0, 0, 0);
    edtMTFQnCorr = AddBox(pnlMTFStats, grid, 0, 0, QStringLiteral("edtMTFQnCorr"),
                          QStringLiteral("Question Correlation Coefficient"));
    btnMTFCharts = new QPushButton(QStringLiteral("&Tables >"), pnlMTFStats);
    btnMTFCharts->setObjectName(QStringLiteral("btnMTFCharts"));
    // Tag holds what the stack shows: 1 for the charts, 0 for the tables. A click on the button
    // passes Tag == 0 to ShowMTFCharts and so turns it over.
    btnMTFCharts->setProperty("Tag", 1);
    btnMTFCharts->setAutoDefault(false);
    grid->addWidget(btnMTFCharts, 0, 3);
    grid->setColumnStretch(2, 1);
    box->addWidget(pnlMTFStats);
    tbsMTFItems = new QTabBar(tbsMTFStats);
    tbsMTFItems->setObjectName(QStringLiteral("tbsMTFItems"));
    tbsMTFItems->setExpanding(false);
    box->addWidget(tbsMTFItems);
    pnlMTFItems = new QWidget(tbsMTFStats);
    pnlMTFItems->setObjectName(QStringLiteral("pnlMTFItems"));
    auto *items = new QGridLayout(pnlMTFItems);
    items->setContentsMargins(0, 0, 0, 0);
    edtMTFFacility = AddBox(pnlMTFItems, items, 0, 0, QStringLiteral("edtMTFFacility"), QStringLiteral("Facility"));
    lblFacilityDesc = new QLabel(pnlMTFItems);
    lblFacilityDesc->setObjectName(QStringLiteral("lblFacilityDesc"));
    items->addWidget(lblFacilityDesc, 0, 2);
    edtMTFDiscrimination =
        AddBox(pnlMTFItems, items, 0, 3, QStringLiteral("edtMTFDiscrimination"), QStringLiteral("Discrimination"));
    edtMTFPointBiser =
        AddBox(pnlMTFItems, items, 1, 0, QStringLiteral("edtMTFPointBiser"), QStringLiteral("Point Biserial"));
    lblDiscrimDesc = new QLabel(pnlMTFItems);
    lblDiscrimDesc->setObjectName(QStringLiteral("lblDiscrimDesc"));
    items->addWidget(lblDiscrimDesc, 1, 2);
    edtMTFAnswer = AddBox(pnlMTFItems, items, 1, 3, QStringLiteral("edtMTFAnswer"), QStringLiteral("Correct Response"));
    edtItemExamQnNo =
        AddBox(pnlMTFItems, items, 2, 0, QStringLiteral("edtItemExamQnNo"), QStringLiteral("Question No."));
    btnMTFCounts = new QToolButton(pnlMTFItems);
    btnMTFCounts->setObjectName(QStringLiteral("btnMTFCounts"));
    btnMTFCounts->setText(QStringLiteral("Counts"));
    btnMTFCounts->setToolTip(QStringLiteral("View Response Statistics"));
    // Starts hidden because the charts come first; ShowMTFCharts reveals both table switches
    // together with the tables.
    btnMTFCounts->hide();
    btnMTFDiscrim = new QToolButton(pnlMTFItems);
    btnMTFDiscrim->setObjectName(QStringLiteral("btnMTFDiscrim"));
    btnMTFDiscrim->setText(QStringLiteral("Discrimination"));
    btnMTFDiscrim->setToolTip(QStringLiteral("View Discrimination Statistics"));
    btnMTFDiscrim->hide();
    items->addWidget(btnMTFCounts, 2, 3);
    items->addWidget(btnMTFDiscrim, 2, 4);
    box->addWidget(pnlMTFItems);
    pgcMTFStats = new QStackedWidget(tbsMTFStats);
    pgcMTFStats->setObjectName(QStringLiteral("pgcMTFStats"));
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
    pgcMTFTables = new QStackedWidget(tbsMTFTables);
    pgcMTFTables->setObjectName(QStringLiteral("pgcMTFTables"));
    lvMTFThirds = NewList(QStringLiteral("lvMTFThirds"), kThirdsColumns, pgcMTFTables);
    lvMTFDiscrim = NewDiscrimList(QStringLiteral("lvMTFDiscrim"), pgcMTFTables, &fCorrectAnswer);
    pgcMTFTables->addWidget(lvMTFThirds);
    pgcMTFTables->addWidget(lvMTFDiscrim);
    tables->addWidget(pgcMTFTables);
    pgcMTFStats->addWidget(tbsMTFCharts);
    pgcMTFStats->addWidget(tbsMTFTables);
    box->addWidget(pgcMTFStats, 1);
    connect(btnMTFCharts, &QPushButton::clicked, this, [this] {
        ShowMTFCharts(btnMTFCharts->property("Tag").toInt() == 0);
        tbsMTFItemsChange();
    });
    // Captured by value in the two connections below, because this local function object is gone
    // once the page is built.
    auto tableButton = [this](bool counts) {
        pgcMTFTables->setCurrentWidget(counts ? static_cast<QWidget *>(lvMTFThirds) : lvMTFDiscrim);
        btnMTFCounts->setEnabled(!counts);
        btnMTFDiscrim->setEnabled(counts);
    };
    connect(btnMTFCounts, &QToolButton::clicked, this, [tableButton] { tableButton(true); });
    connect(btnMTFDiscrim, &QToolButton::clicked, this, [tableButton] { tableButton(false); });
    connect(tbsMTFItems, &QTabBar::currentChanged, this, [this](int index) {
        // Set while code moves the tabs itself, as when they are rebuilt or a refused change is
        // undone; such moves must neither store nor show an item.
        if (fInTabChange)
            return;
        // Leaving a tab in entry and edit mode stores its boxes first; a refused tab stays where it is.
        if (IsEditable() && index != fItemTab && !tbsMTFItemsChanging()) {
            fInTabChange = true;
            tbsMTFItems->setCurrentIndex(fItemTab);
            fInTabChange = false;
            return;
        }
        // The signal comes after the tab bar has moved, so fItemTab keeps the tab being left until
        // its boxes are stored. It must be updated before the new item is shown, or the next
        // change would store into the wrong item.
        fItemTab = index;
        tbsMTFItemsChange();
    });
    return tbsMTFStats;
}

// Builds one page for the essay-like styles and for qsOSCE. The tab bar and the item panel that
// qsOSCE needs start hidden, and FormShow reveals them for that style.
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
    tabOSCEItems = new QTabBar(tbsEssayStats);
    tabOSCEItems->setObjectName(QStringLiteral("tabOSCEItems"));
    tabOSCEItems->setExpanding(false);
    tabOSCEItems->hide();
    box->addWidget(tabOSCEItems);
    pnlOSCEItem = new QWidget(tbsEssayStats);
    pnlOSCEItem->setObjectName(QStringLiteral("pnlOSCEItem"));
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
    connect(tabOSCEItems, &QTabBar::currentChanged, this, [this] { tabOSCEItemsChange(); });
    return tbsEssayStats;
}

QWidget *TfrmExamStats::BuildSummary()
{
    tbsSummary = new QWidget;
    tbsSummary->setObjectName(QStringLiteral("tbsSummary"));
    auto *box = new QVBoxLayout(tbsSummary);
    lblSummary = new QLabel(QStringLiteral("Summary Statistics"), tbsSummary);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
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
    lblSumFacility = LabelOf(edtSumFacility);
    box->addWidget(boxes);
    box->addStretch(1);
    for (QLineEdit *e : {edtTimesUsed, edtLastUsed, edtTotalCands, edtSumFacility})
        e->setReadOnly(true);
    return tbsSummary;
}

// ---------------------------------------------------------------------------------------------------------------

TBaseQuestion *TfrmExamStats::Text() const
{
    return fQuestion ? fQuestion->Text(Defaults->Language) : nullptr;
}

int TfrmExamStats::RowCount() const
{
    return fListItems ? fListItems->topLevelItemCount() : 0;
}

// The row holds the record's address as an integer, in the form btnSaveClick writes it. The
// pointer is not owned and is good only as long as the question's text keeps the record. A row out
// of range gives null, so fExam may be passed without a check.
TQnStats *TfrmExamStats::RowRecord(int row) const
{
    if (!fListItems || row < 0 || row >= RowCount())
        return nullptr;
    return reinterpret_cast<TQnStats *>(fListItems->topLevelItem(row)->data(0, kStatsRecordRole).value<quintptr>());
}

// Rows without a record are skipped, so an index into this list need not be the row's number.
std::vector<const TQnStats *> TfrmExamStats::Records() const
{
    std::vector<const TQnStats *> rows;
    for (int i = 0; i < RowCount(); ++i)
        if (const TQnStats *r = RowRecord(i))
            rows.push_back(r);
    return rows;
}

// Gives the record the show routines and the item tabs work on: the new one during entry, the
// working copy while editing, otherwise the row's own. Typed values thus stay out of the stored
// records until the save succeeds.
TQnStats *TfrmExamStats::Shown() const
{
    if (IsEntry())
        return fQnStats.get();
    if (fEditing && fWork)
        return fWork.get();
    return RowRecord(fExam);
}

// Takes a number counted from 1, whereas the records count answers and items from 0; that is why
// callers add one. A question without a numbering of its own, or without a text, is labelled 1, 2,
// 3.
QString TfrmExamStats::ItemLabel(int number) const
{
    const TBaseQuestion *text = Text();
    const TNumberStyle style = text && text->ItemNumbering() != nsNone ? text->ItemNumbering() : nsNumeric;
    return NumberToText(number, style);
}

// Answers to extended-matching items point at the question's options, which are labelled
// separately from its items; other questions fall back to the item label.
QString TfrmExamStats::OptionLabel(int number) const
{
    if (const auto *em = dynamic_cast<const TEMQuestion *>(Text()))
        return em->GetOptionString(number);
    return ItemLabel(number);
}

void TfrmExamStats::HandleComponentReadOnly(QObject *component, bool readOnly, bool &handled)
{
    // The chart and table buttons go on working in view mode, and the lists only show.
    if (qobject_cast<QAbstractButton *>(component) || qobject_cast<QTreeWidget *>(component)) {
        handled = true;
        return;
    }
    // Walks up the parents so that a widget nested at whatever depth in the button panel is
    // exempted, not just the panel's direct children.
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
    // Setting up happens at the first show only. Running it again would make a new record or
    // working copy and lose what has been typed.
    if (fShown)
        return;
    fShown = true;
    FormShow();
}

// Fits the form to its mode and to the question's style. PrepareEntry must come before the boxes
// are filled, because it builds fCorrectAnswers, which edtMTFAnswerChange looks answers up in. The
// working copy must exist before ShowUse, so that Shown returns the copy and not the stored
// record. Entry has no use to show yet and leaves through EntryLayout.
void TfrmExamStats::FormShow()
{
    const TDefaults &d = *Defaults;
    const bool view = !IsEditable();
    SetFormReadOnly(view);
    // The summary figures are worked out from the history, so these boxes stay read-only in entry
    // and edit mode too; this has to follow SetFormReadOnly.
    for (QLineEdit *e : {edtTimesUsed, edtLastUsed, edtTotalCands, edtSumFacility})
        e->setReadOnly(true);
    btnSave->setVisible(!view);
    pnlNavigation->setVisible(view);
    setWindowTitle(d.QuestionLabel + QStringLiteral(" Statistics"));
    LabelOf(edtNumber)->setText(QStringLiteral("Number"));
    LabelOf(edtName)->setText(QStringLiteral("Name"));
    LabelOf(edtDate)->setText(QStringLiteral("Date"));
    LabelOf(edtExamQnNo)->setText(d.QuestionLabel + QStringLiteral(" No."));
    LabelOf(edtItemExamQnNo)->setText(d.QuestionLabel + QStringLiteral(" No."));
    LabelOf(edtSCAAnswer)->setText(d.CorrectLabel);
    LabelOf(edtMTFAnswer)->setText(d.CorrectLabel);
    LabelOf(edtMTFQnCorr)->setText(d.QuestionLabel + QStringLiteral(" Correlation Coefficient"));
    LabelOf(edtSubject)->setText(d.StatsSubjectLabel);
    LabelOf(edtFilter)->setText(d.StatsFilterLabel);
    for (QWidget *w : {static_cast<QWidget *>(edtSubject), static_cast<QWidget *>(LabelOf(edtSubject))})
        w->setVisible(d.ShowStatsSubject);
    for (QWidget *w : {static_cast<QWidget *>(edtFilter), static_cast<QWidget *>(LabelOf(edtFilter))})
        w->setVisible(d.ShowStatsFilter);
    if (IsEditable())
        PrepareEntry();
    const TQuestionStyle style = fQuestion ? fQuestion->Style() : qsNone;
    if (fEditing && !IsEntry())
        if (const TQnStats *row = RowRecord(fExam)) {
            // Without a record class for the style the copy stays empty, and saving then ends the
            // dialog with mrCancel.
            fWork = NewRecordOfStyle(style, row->BankName());
            if (fWork) {
                fWork->Assign(row);
                fWork->SetBankName(row->BankName());
            }
        }
    if (IsEntry()) {
        EntryLayout();
        return;
    }
    // Navigating calls ShowUse alone, without the page choice below. The charts or tables page the
    // user has switched to is therefore kept when moving from one use to another.
    ShowUse();
    switch (style) {
    case qsSingleCA:
    case qsMultipleCA:
    case qsSingleTF:
        pgcStyle->setCurrentWidget(tbsSCAGraphs);
        break;
    case qsMultipleTF:
    case qsExtended:
        pgcStyle->setCurrentWidget(tbsMTFStats);
        ShowMTFCharts(true);
        pnlMTFStats->setVisible(true);
        edtMTFQnCorr->setVisible(style == qsMultipleTF);
        LabelOf(edtMTFQnCorr)->setVisible(style == qsMultipleTF);
        break;
    default:
        pgcStyle->setCurrentWidget(tbsEssayStats);
        // qsShortEssay shows its totals without the table of items.
        lvEssayStats->setVisible(style == qsEssay || style == qsPMP || style == qsOSCE);
        tabOSCEItems->setVisible(style == qsOSCE);
        pnlOSCEItem->setVisible(style == qsOSCE);
        LabelOf(edtEssayPassMark)->setVisible(style == qsOSCE);
        edtEssayPassMark->setVisible(style == qsOSCE);
        break;
    }
    if (fEditing)
        edtMTFAnswerChange();
}

// Builds fCorrectAnswers and limits the answer boxes to match. The order of the list is part of
// the data format: the store routines turn an answer's position in it into the number kept in the
// record.
void TfrmExamStats::PrepareEntry()
{
    btnSave->setText(QStringLiteral("&OK"));
    btnCancel->setText(QStringLiteral("&Cancel"));
    fCorrectAnswers.clear();
    const TBaseQuestion *text = Text();
    const TQuestionStyle style = fQuestion ? fQuestion->Style() : qsNone;
    // When labels are letters, one character is enough, and the property tells eventFilter which
    // case to put it in. Other numberings get no limit, since a label such as 10 needs more than
    // one character.
    auto caseFor = [this](TNumberStyle numbering, QLineEdit *edit) {
        if (numbering == nsUpperCase || numbering == nsLowerCase) {
            edit->setMaxLength(1);
            edit->setProperty("upperCase", numbering == nsUpperCase);
            edit->setProperty("lowerCase", numbering == nsLowerCase);
            edit->installEventFilter(this);
        }
    };
    if (style == qsSingleCA || style == qsMultipleCA) {
        // The position is stored as it is: with items A to E, the answer C is kept as 2.
        for (int i = 1; text && i <= int(text->Items().size()); ++i)
            fCorrectAnswers << text->GetItemString(i);
        caseFor(text ? text->ItemNumbering() : nsNone, edtSCAAnswer);
    } else if (style == qsMultipleTF || style == qsSingleTF) {
        // Keep this order. The store routines save position - 1, so V becomes -1, F becomes 0 and
        // T becomes 1, and edtMTFAnswerChange treats positions 1 and 2 as real answers.
        fCorrectAnswers << QStringLiteral("V") << QStringLiteral("F") << QStringLiteral("T");
        for (QLineEdit *e : {edtMTFAnswer, edtSCAAnswer}) {
            e->setMaxLength(1);
            e->setProperty("upperCase", true);
            e->installEventFilter(this);
        }
    } else if (style == qsExtended) {
        const auto *em = dynamic_cast<const TEMQuestion *>(text);
        for (int i = 1; em && i <= int(em->Options().size()); ++i)
            fCorrectAnswers << em->GetOptionString(i);
        caseFor(text ? text->ItemNumbering() : nsNone, edtMTFAnswer);
    }
}

// Creates the blank record for entry and opens the page for the style, hiding what cannot be typed
// in. Nothing reaches the question here; btnSaveClick hands the record over.
void TfrmExamStats::EntryLayout()
{
    const TQuestionStyle style = fQuestion ? fQuestion->Style() : qsNone;
    TBaseQuestion *text = Text();
    lblUse->hide();
    fQnStats = NewRecordOfStyle(style, fQuestion ? fQuestion->BankName() : QString());
    // Marks an item as not filled in: -1 means no answer, 0 no question number, and NaN a missing
    // figure, which the tab shows as an empty box.
    auto resetItem = [](TItemStats *item) {
        if (auto *mtf = dynamic_cast<TMTFItemStats *>(item)) {
            mtf->SetAnswer(-1);
            mtf->SetTestQnNo(0);
            mtf->SetFacility(NAN);
            mtf->SetItemDisc(NAN);
            mtf->SetPointBiser(NAN);
        } else if (auto *em = dynamic_cast<TEMItemStats *>(item)) {
            em->SetAnswer(-1);
            em->SetTestQnNo(0);
        }
    };
    auto itemTabs = [&](bool em) {
        // Removing and adding tabs emits currentChanged, which would otherwise store or show items
        // while the record is still being filled.
        fInTabChange = true;
        while (tbsMTFItems->count())
            tbsMTFItems->removeTab(0);
        const int n = text ? int(text->Items().size()) : 0;
        for (int i = 1; i <= n; ++i) {
            std::unique_ptr<TItemStats> item;
            if (em)
                item = std::make_unique<TEMItemStats>();
            else
                item = std::make_unique<TMTFItemStats>();
            item->SetBankName(fQnStats->BankName());
            resetItem(item.get());
            // Item records and tabs are added in step, because the tab's index is used directly as
            // the index into Items when showing and storing.
            fQnStats->Items().push_back(std::move(item));
            tbsMTFItems->addTab(Defaults->ItemLabel + QLatin1Char(' ') + ItemLabel(i));
        }
        fItemTab = 0;
        tbsMTFItems->setCurrentIndex(0);
        fInTabChange = false;
    };
    switch (style) {
    case qsSingleCA:
    case qsMultipleCA:
    case qsSingleTF:
        pgcStyle->setCurrentWidget(tbsSCATables);
        ShowSCATables(true);
        // The pentiles and response counts behind the charts have no boxes to type them into, so
        // the charts page is not offered during entry.
        btnSCAGraphs->hide();
        lvSCADiscrim->hide();
        // With the discrimination table hidden there is nothing for its switch to show.
        btnSCACounts->hide();
        btnSCADiscrim->hide();
        edtExamQnNo->show();
        LabelOf(edtExamQnNo)->show();
        break;
    case qsMultipleTF:
    case qsExtended: {
        const bool em = style == qsExtended;
        if (em && text)
            if (auto *emText = dynamic_cast<TEMQuestion *>(text); emText && fCurrentBank)
                emText->SetQnNumbering(fCurrentBank->QnNumbering());
        itemTabs(em);
        pgcStyle->setCurrentWidget(tbsMTFStats);
        pgcMTFStats->setCurrentWidget(tbsMTFTables);
        edtExamQnNo->setVisible(!em);
        LabelOf(edtExamQnNo)->setVisible(!em);
        btnMTFCharts->hide();
        lvMTFThirds->hide();
        edtMTFQnCorr->setVisible(!em);
        LabelOf(edtMTFQnCorr)->setVisible(!em);
        lblFacilityDesc->clear();
        lblDiscrimDesc->clear();
        // The tab signal was held back while the tabs were made, so the first item has to be shown
        // by a direct call.
        tbsMTFItemsChange();
        edtMTFAnswerChange();
        break;
    }
    default:
        // Statistics of the other styles come only from imports.
        pgcStyle->setCurrentWidget(tbsEssayStats);
        break;
    }
    edtNumber->setFocus();
}

// ---------------------------------------------------------------------------------------------------------------
// Showing a use

void TfrmExamStats::ShowUse()
{
    // Leaves the summary page as well, which is how navigating or a second click on the summary
    // button returns to the single uses.
    pgcMain->setCurrentWidget(tbsExams);
    // During entry the boxes hold what is being typed, and there is no history row for it yet.
    if (IsEntry())
        return;
    const TQnStats *r = Shown();
    if (!r)
        return;
    const TDefaults &d = *Defaults;
    edtNumber->setText(IntText(r->TestNo()));
    edtName->setText(r->TestName());
    edtDate->setText(r->TestDate() > 0 ? FormatDateTime(d.DateFormat, r->TestDate()) : QString());
    edtExamQnNo->setText(IntText(r->TestQnNo()));
    edtCandidates->setText(r->NoOfCands() <= 0 ? kNA : QString::number(r->NoOfCands()));
    edtMean->setText(FloatText(r->Mean()));
    edtStdDev->setText(FloatText(r->StdDev()));
    if (d.ShowStatsSubject)
        edtSubject->setText(r->Subject());
    if (d.ShowStatsFilter)
        edtFilter->setText(r->Filter());
    // Must run before the item routines below, which take the current tab as an index into this
    // record's items.
    RebuildItemTabs(*r);
    const TQuestionStyle style = fQuestion ? fQuestion->Style() : qsNone;
    switch (style) {
    case qsSingleCA:
    case qsMultipleCA:
        ShowSCA(*r);
        break;
    case qsSingleTF:
        ShowSTF(*r);
        break;
    case qsMultipleTF:
        if (const auto *m = dynamic_cast<const TMTFQnStats *>(r))
            edtMTFQnCorr->setText(FloatText(m->QnCorr()));
        tbsMTFItemsChange();
        break;
    case qsExtended:
        edtExamQnNo->hide();
        LabelOf(edtExamQnNo)->hide();
        tbsMTFItemsChange();
        break;
    case qsOSCE:
        ShowOSCE(*r);
        break;
    default:
        ShowEssay(*r);
        break;
    }
    const int count = RowCount();
    // Rows count from the latest use and the text counts from the first: with four rows, row 0
    // reads "Use 4 of 4" and row 3 reads "Use 1 of 4".
    lblUse->setText(QStringLiteral("Use %1 of %2").arg(count - fExam).arg(count));
    // A higher row is an older use, so First and Prior need a row below the current one, and Next
    // and Last a row above it.
    btnFirst->setEnabled(fExam < count - 1);
    btnPrior->setEnabled(fExam < count - 1);
    btnNext->setEnabled(fExam > 0);
    btnLast->setEnabled(fExam > 0);
    btnSummary->setEnabled(count > 1);
}

void TfrmExamStats::RebuildItemTabs(const TQnStats &record)
{
    const TQuestionStyle style = fQuestion ? fQuestion->Style() : qsNone;
    QTabBar *tabs = style == qsOSCE ? tabOSCEItems : tbsMTFItems;
    if (style != qsOSCE && style != qsMultipleTF && style != qsExtended)
        return;
    // With an unchanged number of items the tabs and the selected one are kept, so the same item
    // stays on view while the user moves between uses.
    if (tabs->count() == int(record.Items().size()))
        return;
    fInTabChange = true;
    while (tabs->count())
        tabs->removeTab(0);
    static const QStringList sheets = {QStringLiteral("Candidate"), QStringLiteral("Examiner"),
                                       QStringLiteral("Role Player"), QStringLiteral("Other"), QStringLiteral("All")};
    for (size_t i = 0; i < record.Items().size(); ++i) {
        if (style == qsOSCE) {
            const auto *item = dynamic_cast<const TOSCEItemStats *>(record.Items()[i].get());
            QString caption = Defaults->QuestLabel + QLatin1Char(' ') + ItemLabel(item ? item->ItemNo() : int(i) + 1);
            // Items of a sheet after the first get the sheet's initial in front. With the label Q
            // and plain numbers, item 3 of sheet 2 becomes "EQ 3". A sheet number past the list
            // adds nothing.
            if (item && item->SheetNo() > 1)
                caption = sheets.value(item->SheetNo() - 1).left(1) + caption;
            tabs->addTab(caption);
        } else {
            tabs->addTab(Defaults->ItemLabel + QLatin1Char(' ') + ItemLabel(int(i) + 1));
        }
    }
    fItemTab = 0;
    tabs->setCurrentIndex(0);
    fInTabChange = false;
}

// Redraws the five bars from percentages. The axis is fixed at 0 to 100, so the bars of different
// uses can be compared by eye. A NaN value is drawn as an empty slot, because bar sets need a
// number.
void TfrmExamStats::SetPentiles(QChartView *view, const float values[5])
{
    QChart *chart = view->chart();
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
    for (int i = 0; i < 5; ++i) {
        // Slot 0 is labelled 20%, slot 4 is labelled 100%.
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
    y->setRange(0, 100);
    y->setTickCount(6);
    y->setLabelFormat(QStringLiteral("%.0f%%"));
    // The axes must belong to the chart before the series is attached to them, and so must the
    // series, which was added above.
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    chart->legend()->hide();
}

// Replaces the pie. The labels are completed after the last slice is in, because a slice's share
// depends on the sum of them: the values 30 and 10 give 75 and 25 percent, whether or not the
// values themselves add up to 100.
void TfrmExamStats::SetResponses(QChartView *view, const std::vector<std::pair<QString, double>> &slices)
{
    QChart *chart = view->chart();
    chart->removeAllSeries();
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

// Fills the four boxes, both tables and both charts from one record. A record of another class is
// ignored.
void TfrmExamStats::ShowSCA(const TQnStats &record)
{
    const auto *r = dynamic_cast<const TSCAQnStats *>(&record);
    if (!r)
        return;
    edtSCAFacility->setText(FloatText(r->Facility()));
    edtSCADiscrimination->setText(FloatText(r->ItemDisc()));
    edtSCAPointBiser->setText(FloatText(r->PointBiser()));
    // The answer counts from 0 and a negative one means none, so 2 becomes ItemLabel(3), which is
    // C under letter numbering. The text must be set for the scale to star the right row.
    fCorrectAnswer = r->Answer() >= 0 ? ItemLabel(r->Answer() + 1) : QString();
    edtSCAAnswer->setText(fCorrectAnswer);
    float pentiles[5];
    for (int i = 0; i < 5; ++i)
        pentiles[i] = r->Pentiles(i + 1);
    SetPentiles(chtPentiles, pentiles);
    lvItems->clear();
    lvSCADiscrim->clear();
    std::vector<std::pair<QString, double>> slices;
    int voidCount = 0;
    bool any = false;
    for (const auto &item : r->Items()) {
        const auto *s = dynamic_cast<const TSCAItemStats *>(item.get());
        // A record can carry rows for other filters or subjects; those that differ from the
        // record's own are left out of the tables and the chart.
        if (!s || s->Filter() != r->Filter() || s->Subject() != r->Subject())
            continue;
        any = true;
        const QString caption = s->ItemNo() == -2   ? QStringLiteral("Multi")
                                : s->ItemNo() == -1 ? QStringLiteral("Blank")
                                                    : ItemLabel(s->ItemNo() + 1);
        AddRow(lvItems, {caption, CountText(s->TopThird()), CountText(s->MidThird()), CountText(s->LowThird()),
                         CountText(s->ThisResp()), FloatText(s->TestMean())});
        // The slice is a percentage of the candidates: 30 responses from 120 candidates give 25.
        // Without candidates there is no slice and no division by zero.
        if (r->NoOfCands() > 0)
            slices.emplace_back(caption, s->ThisResp() * 100.0 / r->NoOfCands());
        // Item numbers below 0 are the Multi and Blank rows, not options. They appear in the
        // counts table and the pie, but in the discrimination table they are added together for
        // the Void row. The max leaves a negative count out of that sum.
        if (s->ItemNo() < 0) {
            voidCount += std::max(0, s->ThisResp());
        } else {
            // The share is a fraction here, not a percentage: 30 of 120 prints as 0.250. The scale
            // column multiplies it by 100 again for its label.
            const QString p = s->ThisResp() < 0 || r->NoOfCands() < 1
                                  ? kNA
                                  : FloatText(float(double(s->ThisResp()) / r->NoOfCands()), QStringLiteral("%6.3f"));
            AddRow(lvSCADiscrim, {caption, p, FloatText(s->ItemDisc(), QStringLiteral("%6.3f")),
                                  FloatText(s->TestPCMean(), QStringLiteral("%6.1f"))});
        }
    }
    // The Void row follows the options and has no R or M value. It is left out when no row matched
    // the record's filter and subject.
    if (any)
        AddRow(
            lvSCADiscrim,
            {QStringLiteral("Void"),
             r->NoOfCands() < 1 ? kNA : FloatText(float(double(voidCount) / r->NoOfCands()), QStringLiteral("%6.3f"))});
    SetResponses(chtResponses, slices);
    ShowSCATables(true);
}

// Shared by qsSingleTF records and the items of qsMultipleTF ones. The first table groups
// candidates by right, wrong and no answer within each third; the second groups them by the answer
// they chose. The count is the whole that the shares and slices refer to, and the caller works it
// out.
void TfrmExamStats::ShowTrueFalseTables(const TTrueFalseAnswerStats &s, int count, QTreeWidget *thirds,
                                        QTreeWidget *discrim, QChartView *responses)
{
    thirds->clear();
    discrim->clear();
    auto sum = [](int a, int b, int c) { return CountText(a + b + c); };
    AddRow(thirds, {QStringLiteral("Right"), CountText(s.TopThirdRight()), CountText(s.MidThirdRight()),
                    CountText(s.LowThirdRight()), sum(s.TopThirdRight(), s.MidThirdRight(), s.LowThirdRight()),
                    FloatText(s.TestMeanRight())});
    AddRow(thirds, {QStringLiteral("Wrong"), CountText(s.TopThirdWrong()), CountText(s.MidThirdWrong()),
                    CountText(s.LowThirdWrong()), sum(s.TopThirdWrong(), s.MidThirdWrong(), s.LowThirdWrong()),
                    FloatText(s.TestMeanWrong())});
    AddRow(thirds, {QStringLiteral("No Answer"), CountText(s.TopThirdVoid()), CountText(s.MidThirdVoid()),
                    CountText(s.LowThirdVoid()), sum(s.TopThirdVoid(), s.MidThirdVoid(), s.LowThirdVoid()),
                    FloatText(s.TestMeanVoid())});
    auto share = [count](int n) {
        return count <= 0 ? kNA : FloatText(float(double(n) / count), QStringLiteral("%6.3f"));
    };
    // The scale stars the row whose caption equals the first character of the correct answer, so
    // these captions must stay single letters.
    const struct {
        const char *Caption;
        int Cands;
        float Disc, Mean;
    } rows[] = {{"D", s.CandsDontKnow(), s.ItemDiscDK(), s.TestPCMeanDK()},
                {"F", s.CandsFalse(), s.ItemDiscFalse(), s.TestPCMeanFalse()},
                {"T", s.CandsTrue(), s.ItemDiscTrue(), s.TestPCMeanTrue()}};
    for (const auto &row : rows) {
        if (count <= 0)
            AddRow(discrim, {QString::fromLatin1(row.Caption), kNA, kNA, kNA});
        else
            AddRow(discrim,
                   {QString::fromLatin1(row.Caption), share(row.Cands), FloatText(row.Disc, QStringLiteral("%6.3f")),
                    FloatText(row.Mean, QStringLiteral("%6.1f"))});
    }
    AddRow(discrim, {QStringLiteral("Void"), share(s.CandsBlank() + s.CandsMulti())});
    // Without candidates the pie is hidden, and the divisions by count below are skipped.
    responses->setVisible(count >= 1);
    if (count >= 1)
        SetResponses(responses, {{QStringLiteral("Multi"), s.CandsMulti() * 100.0 / count},
                                 {QStringLiteral("Blank"), s.CandsBlank() * 100.0 / count},
                                 {QStringLiteral("Don't Know"), s.CandsDontKnow() * 100.0 / count},
                                 {QStringLiteral("False"), s.CandsFalse() * 100.0 / count},
                                 {QStringLiteral("True"), s.CandsTrue() * 100.0 / count}});
}

void TfrmExamStats::ShowSTF(const TQnStats &record)
{
    const auto *r = dynamic_cast<const TSTFQnStats *>(&record);
    if (!r)
        return;
    // Without a known correct answer, which is held as a negative number, these three figures are
    // shown as n/a whatever the record holds.
    const bool answered = r->Answer() >= 0;
    edtSCAFacility->setText(answered ? FloatText(r->Facility()) : kNA);
    edtSCADiscrimination->setText(answered ? FloatText(r->ItemDisc()) : kNA);
    edtSCAPointBiser->setText(answered ? FloatText(r->PointBiser()) : kNA);
    fCorrectAnswer = TrueFalseAnswerString(r->Answer());
    edtSCAAnswer->setText(fCorrectAnswer);
    float pentiles[5];
    for (int i = 0; i < 5; ++i)
        pentiles[i] = r->Pentile(i + 1);
    SetPentiles(chtPentiles, pentiles);
    // The total is the sum of the five response counts, not NoOfCands, so the shares and the
    // slices add up to the whole.
    const int d = r->CandsMulti() + r->CandsBlank() + r->CandsDontKnow() + r->CandsFalse() + r->CandsTrue();
    ShowTrueFalseTables(*r, d, lvItems, lvSCADiscrim, chtResponses);
    ShowSCATables(true);
}

// Shows the item of the current tab in the boxes, tables and charts. It is called from the tab
// signal and also directly, whenever a use has changed while the tab stayed the same.
void TfrmExamStats::tbsMTFItemsChange()
{
    const TQuestionStyle style = fQuestion ? fQuestion->Style() : qsNone;
    TQnStats *r = Shown();
    lblFacilityDesc->clear();
    lblDiscrimDesc->clear();
    const int index = tbsMTFItems->currentIndex();
    // Null when there is no record, no current tab, or no item at that index. The casts below then
    // give null too, and each style handles that case.
    TItemStats *item = r && index >= 0 && index < int(r->Items().size()) ? r->Items()[size_t(index)].get() : nullptr;
    // With shown false the three boxes read n/a. The trimmed form is for entry, where a missing
    // figure must leave an empty box to type into.
    auto setValues = [this](float facility, float disc, float biser, bool shown, bool trimmed) {
        auto text = [trimmed](float v) {
            return trimmed ? (std::isnan(v) ? QString() : TQuestion::FloatString(v)) : FloatText(v);
        };
        edtMTFFacility->setText(shown ? text(facility) : kNA);
        edtMTFDiscrimination->setText(shown ? text(disc) : kNA);
        edtMTFPointBiser->setText(shown ? text(biser) : kNA);
    };
    if (IsEntry()) {
        // Typing in: the boxes show what was typed for the tab so far.
        if (auto *m = dynamic_cast<TMTFItemStats *>(item)) {
            setValues(m->Facility(), m->ItemDisc(), m->PointBiser(), true, true);
            edtMTFAnswer->setText(m->Answer() >= -1 && m->Answer() <= 1 ? TrueFalseAnswerString(m->Answer())
                                                                        : QString());
            // A question number on the item takes the place of the number for the whole record, so
            // the box at the top is emptied.
            if (m->TestQnNo() > 0) {
                edtItemExamQnNo->setText(QString::number(m->TestQnNo()));
                edtExamQnNo->clear();
            } else {
                edtItemExamQnNo->clear();
            }
        } else if (auto *e = dynamic_cast<TEMItemStats *>(item)) {
            setValues(e->Facility(), e->ItemDisc(), e->PointBiser(), true, true);
            edtMTFAnswer->setText(e->Answer() >= 0 ? OptionLabel(e->Answer() + 1) : QString());
            if (e->Answer() >= 0)
                fCorrectAnswer = edtMTFAnswer->text();
            edtItemExamQnNo->setText(IntText(e->TestQnNo()));
        }
        edtMTFAnswerChange();
        return;
    }
    if (style == qsMultipleTF) {
        const auto *m = dynamic_cast<const TMTFItemStats *>(item);
        if (!m) {
            setValues(NAN, NAN, NAN, false, false);
            return;
        }
        const bool shown = m->Answer() >= 0;
        setValues(m->Facility(), m->ItemDisc(), m->PointBiser(), shown, false);
        // A range excludes its lower bound and includes its upper one. With ranges from 0.25 to
        // 0.5 and from 0.5 to 0.75, a facility of 0.5 belongs to the first. If ranges overlap, the
        // last match stays, since each match sets the label again.
        if (shown && !std::isnan(m->Facility()))
            for (int i = 0; i < Defaults->FacilityDescCount(); ++i)
                if (const TFacilityRange *range = Defaults->FacilityDesc(i);
                    range->Lower < m->Facility() && m->Facility() <= range->Upper)
                    lblFacilityDesc->setText(range->Description);
        // The text beside the point biserial is found the same way, in the discrimination ranges.
        if (shown && !std::isnan(m->PointBiser()))
            for (int i = 0; i < Defaults->DiscrimDescCount(); ++i)
                if (const TFacilityRange *range = Defaults->DiscrimDesc(i);
                    range->Lower < m->PointBiser() && m->PointBiser() <= range->Upper)
                    lblDiscrimDesc->setText(range->Description);
        edtMTFAnswer->setText(TrueFalseAnswerString(m->Answer()));
        fCorrectAnswer = edtMTFAnswer->text().left(1);
        edtItemExamQnNo->setText(IntText(m->TestQnNo()));
        float pentiles[5];
        for (int i = 0; i < 5; ++i)
            pentiles[i] = m->Pentile(i + 1);
        SetPentiles(chtMTFPentiles, pentiles);
        const int count = m->CandsMulti() + m->CandsBlank() + m->CandsDontKnow() + m->CandsFalse() + m->CandsTrue();
        // Showing an item keeps its count of candidates up to date with its response counts.
        const_cast<TMTFItemStats *>(m)->SetCandCount(count);
        ShowTrueFalseTables(*m, count, lvMTFThirds, lvMTFDiscrim, chtMTFResponses);
    } else if (style == qsExtended) {
        const auto *e = dynamic_cast<const TEMItemStats *>(item);
        // Emptied before the item is tested, so that a missing item does not leave the rows of the
        // previous one on view.
        lvMTFThirds->clear();
        lvMTFDiscrim->clear();
        if (!e) {
            setValues(NAN, NAN, NAN, false, false);
            edtMTFAnswer->clear();
            edtItemExamQnNo->clear();
            SetResponses(chtMTFResponses, {});
            chtMTFResponses->hide();
            return;
        }
        setValues(e->Facility(), e->ItemDisc(), e->PointBiser(), true, false);
        fCorrectAnswer = e->Answer() >= 0 ? OptionLabel(e->Answer() + 1) : QString();
        // This text starts from the single answer and gains the label of each option marked
        // correct, while fCorrectAnswer keeps the single one.
        QString answer = fCorrectAnswer;
        edtItemExamQnNo->setText(IntText(e->TestQnNo()));
        float pentiles[5];
        for (int i = 0; i < 5; ++i)
            pentiles[i] = e->Pentile(i + 1);
        SetPentiles(chtMTFPentiles, pentiles);
        std::vector<std::pair<QString, double>> slices;
        int voidCount = 0;
        // The item was taken out of r, so r cannot be null here. Shares are taken of the whole
        // record's candidates.
        const int cands = r->NoOfCands();
        for (size_t i = 0; i < e->Options().size(); ++i) {
            const TEMOptionStats *o = e->Options()[i].get();
            if (o->Subject() != e->Subject() || o->Filter() != e->Filter())
                continue;
            if (o->Correct())
                answer += OptionLabel(int(i) + 1);
            QString caption = o->OptionNo() == -2   ? QStringLiteral("Multi")
                              : o->OptionNo() == -1 ? QStringLiteral("Blank")
                                                    : OptionLabel(o->OptionNo() + 1);
            // The asterisk becomes part of the caption and so shows in both tables and in the pie.
            if (o->Correct() || o->OptionNo() == e->Answer())
                caption += QLatin1Char('*');
            AddRow(lvMTFThirds, {caption, CountText(o->TopThird()), CountText(o->MidThird()), CountText(o->LowThird()),
                                 CountText(o->ThisResp()), FloatText(o->TestMean())});
            if (o->ThisResp() >= 0 && cands > 0)
                slices.emplace_back(caption, o->ThisResp() * 100.0 / cands);
            if (o->OptionNo() < 0) {
                voidCount += std::max(0, o->ThisResp());
            } else {
                const QString p = o->ThisResp() < 0 || cands < 1
                                      ? kNA
                                      : FloatText(float(double(o->ThisResp()) / cands), QStringLiteral("%6.3f"));
                AddRow(lvMTFDiscrim, {caption, p, FloatText(o->ItemDisc(), QStringLiteral("%6.3f")),
                                      FloatText(o->TestPCMean(), QStringLiteral("%6.1f"))});
            }
        }
        if (!e->Options().empty())
            AddRow(lvMTFDiscrim,
                   {QStringLiteral("Void"),
                    cands < 1 ? kNA : FloatText(float(double(voidCount) / cands), QStringLiteral("%6.3f"))});
        edtMTFAnswer->setText(answer);
        SetResponses(chtMTFResponses, slices);
        // The pie is shown while the answer text is no longer than one character. An item whose
        // options A and C are correct has the answer "AC" and goes without it.
        chtMTFResponses->setVisible(answer.size() <= 1 && !slices.empty());
    }
    edtMTFAnswerChange();
}

void TfrmExamStats::ShowEssay(const TQnStats &record)
{
    int passed = 0;
    float facility = NAN, corr = NAN;
    // Both classes offer the same three figures but are reached by separate casts. The item rows
    // below are read through the common base and need neither.
    if (const auto *e = dynamic_cast<const TEssayQnStats *>(&record)) {
        passed = e->NoPassed();
        facility = e->Facility();
        corr = e->CorrCoeff();
    } else if (const auto *s = dynamic_cast<const TSWAQnStats *>(&record)) {
        passed = s->NoPassed();
        facility = s->Facility();
        corr = s->CorrCoeff();
    }
    edtEssayPassed->setText(CountText(passed));
    edtEssayFacility->setText(FloatText(facility));
    edtEssayCorr->setText(FloatText(corr));
    lvEssayStats->clear();
    lvEssayStats->headerItem()->setText(0, Defaults->ItemLabel);
    // This table has no passed count per item, so the heading is blanked to match the empty cell
    // in each row. The form serves one question at a time, so the qsOSCE table, which does fill
    // the column, keeps its heading.
    lvEssayStats->headerItem()->setText(2, QString());
    int position = 0;
    for (const auto &item : record.Items()) {
        // Counted before the test below, so an item keeps the label of its place in the record
        // even when earlier ones are skipped.
        ++position;
        const auto *s = dynamic_cast<const TEssayItemStats *>(item.get());
        if (!s || s->Filter() != record.Filter() || s->Subject() != record.Subject())
            continue;
        AddRow(lvEssayStats, {ItemLabel(position), CountText(s->CandCount()), QString(), FloatText(s->Mean()),
                              FloatText(s->Facility()), FloatText(s->StdDev()), FloatText(s->CorrCoeff())});
    }
}

void TfrmExamStats::ShowOSCE(const TQnStats &record)
{
    const auto *r = dynamic_cast<const TOSCEQnStats *>(&record);
    if (!r)
        return;
    edtEssayPassed->setText(CountText(r->NoPassed()));
    edtEssayFacility->setText(FloatText(r->Facility()));
    edtEssayCorr->setText(FloatText(r->CorrCoeff()));
    edtEssayPassMark->setText(FloatText(r->PassMark()));
    // The tabs were either kept or rebuilt with the signal held back, so the current item has to
    // be shown by a direct call.
    tabOSCEItemsChange();
}

void TfrmExamStats::tabOSCEItemsChange()
{
    if (fInTabChange)
        return;
    const TQnStats *r = Shown();
    const int index = tabOSCEItems->currentIndex();
    // Stays null without a record, a tab or an item of this class; the boxes then read n/a and the
    // table is left empty.
    const auto *item = r && index >= 0 && index < int(r->Items().size())
                           ? dynamic_cast<const TOSCEItemStats *>(r->Items()[size_t(index)].get())
                           : nullptr;
    lvEssayStats->clear();
    lvEssayStats->headerItem()->setText(0, Defaults->ItemLabel);
    if (!item) {
        for (QLineEdit *e : {edtOSCECands, edtOSCEPassed, edtOSCEMean, edtOSCEFacility, edtOSCEStdDev, edtOSCECorr})
            e->setText(kNA);
        return;
    }
    edtOSCECands->setText(CountText(item->CandCount()));
    edtOSCEPassed->setText(CountText(item->NoPassed()));
    edtOSCEMean->setText(FloatText(item->Mean()));
    edtOSCEFacility->setText(FloatText(item->Facility()));
    edtOSCEStdDev->setText(FloatText(item->StdDev()));
    edtOSCECorr->setText(FloatText(item->CorrCoeff()));
    // The rows are responses, so they take the station's response numbering and not its item
    // numbering. Without one they are numbered 1, 2, 3.
    const auto *station = dynamic_cast<const TOSCEStation *>(Text());
    const TNumberStyle numbering = station ? station->ResponseNumbering() : nsNone;
    int position = 0;
    for (const auto &resp : item->Resps()) {
        ++position;
        AddRow(lvEssayStats, {NumberToText(position, numbering == nsNone ? nsNumeric : numbering),
                              CountText(resp->CandCount()), CountText(resp->NoPassed()), FloatText(resp->Mean()),
                              FloatText(resp->Facility()), FloatText(resp->StdDev()), FloatText(resp->CorrCoeff())});
    }
}

// Brings one of the two tables forward. The button of the table on view is disabled, which marks
// the current choice and leaves the other as the one to press.
void TfrmExamStats::ShowSCATables(bool counts)
{
    pgcSCATables->setCurrentWidget(counts ? static_cast<QWidget *>(lvItems) : lvSCADiscrim);
    btnSCACounts->setEnabled(!counts);
    btnSCADiscrim->setEnabled(counts);
}

// Keeps the page, the button's Tag and caption and the two table switches in step. The caption
// names the page a click leads to, not the one on view. Changing to the tables starts with the
// thirds table, so its switch is disabled.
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
        pgcMTFTables->setCurrentWidget(lvMTFThirds);
        btnMTFCounts->setEnabled(false);
        btnMTFDiscrim->setEnabled(true);
        btnMTFCharts->setText(QStringLiteral("< C&harts"));
        btnMTFCounts->show();
        btnMTFDiscrim->show();
        btnMTFCharts->setProperty("Tag", 0);
    }
}

// An index outside the history, such as the -1 that First gives for an empty list, leaves the
// current row in place. The use is shown again in either case, which also closes the summary.
void TfrmExamStats::Navigate(int exam)
{
    if (exam >= 0 && exam < RowCount())
        fExam = exam;
    btnSummary->setChecked(false);
    ShowUse();
}

void TfrmExamStats::btnSummaryClick()
{
    // The page on view decides the direction, not the button's checked state, which the click has
    // already changed.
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
    lblUse->setText(QStringLiteral("Summary"));
    // Worked out from the history rows at each showing, so there is no stored total to keep up to
    // date. The caption of the last box changes with the result.
    const TSummary s = Summarise(Records(), Defaults->DateFormat);
    edtTimesUsed->setText(s.TimesUsed);
    edtLastUsed->setText(s.LastUsed);
    edtTotalCands->setText(s.TotalCands);
    lblSumFacility->setText(s.Label);
    edtSumFacility->setText(s.Value);
}

// ---------------------------------------------------------------------------------------------------------------
// Entry and edit mode

bool TfrmExamStats::eventFilter(QObject *watched, QEvent *event)
{
    // Serves two kinds of box. Those in fKeyFilters lose the characters KeyAllowed refuses; answer
    // boxes with a case property get a letter in the right case.
    if (event->type() == QEvent::KeyPress && IsEditable()) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Backspace arrives as character 8 and is let through to the check as well, so KeyAllowed
        // decides about it. Keys without a single-character text, such as the arrows, are not
        // judged.
        if (text.size() == 1 && (text[0].isPrint() || text[0] == QChar(8))) {
            auto *edit = qobject_cast<QLineEdit *>(watched);
            if (const auto found = fKeyFilters.constFind(watched); found != fKeyFilters.cend()) {
                if (!KeyAllowed(*found, text[0]))
                    return true;
            } else if (edit && (edit->property("upperCase").toBool() || edit->property("lowerCase").toBool())) {
                // Typing b into an upper-case box inserts B and swallows the key; a typed B needs
                // no change and takes the normal way.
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

// Opens the three figure boxes when the answer is usable. For qsMultipleTF that means F or T, at
// positions 1 and 2 of fCorrectAnswers; V, at position 0, and an empty box close them. For
// qsExtended the text must be one of the option labels. Closed boxes keep their text, and
// StoreItemStats still reads it.
void TfrmExamStats::edtMTFAnswerChange()
{
    if (!IsEditable())
        return;
    const TQuestionStyle style = fQuestion ? fQuestion->Style() : qsNone;
    bool enabled = true;
    const QString text = edtMTFAnswer->text();
    if (style == qsMultipleTF) {
        const int position = text.isEmpty() ? -1 : int(fCorrectAnswers.indexOf(text.left(1).toUpper()));
        enabled = position == 1 || position == 2;
    } else if (style == qsExtended) {
        enabled = fCorrectAnswers.contains(text);
    }
    for (QLineEdit *e : {edtMTFFacility, edtMTFDiscrimination, edtMTFPointBiser})
        e->setEnabled(enabled);
}

// Collects the message but moves the focus for the first bad box only, so the user lands at the
// top of the list of errors. A new round of checks must reset fFirstInvalid first, as the two
// callers that start one do.
void TfrmExamStats::Invalid(QLineEdit *edit, const QString &message, QStringList &messages)
{
    messages << message;
    if (!fFirstInvalid && edit) {
        fFirstInvalid = edit;
        edit->setFocus();
    }
}

// A text that is not a number adds a message named after the box's label, and the caller carries
// on, so one attempt reports the bad boxes together.
float TfrmExamStats::ReadFloatField(QLineEdit *edit, QStringList &messages)
{
    float value = NAN;
    if (!ReadFloat(edit->text(), value))
        Invalid(edit, LabelOf(edit)->text() + QStringLiteral(" invalid"), messages);
    return value;
}

// Copies the item boxes into an item of the new record or of the working copy. The list may
// already hold messages from other boxes, so success means that none was added here, not that the
// list is empty. Values are written even when one is invalid; the user is kept on the tab and they
// are read again at the next attempt.
bool TfrmExamStats::StoreItemStats(TItemStats *item, QStringList &messages)
{
    const int before = int(messages.size());
    auto readAnswer = [&](bool trueFalse, int &answer) {
        const QString text = edtMTFAnswer->text().trimmed();
        // An empty box leaves the answer the item already has.
        if (text.isEmpty())
            return;
        // For true/false items the first letter is looked up in upper case: t is found as T at
        // position 2 and stored as 1. Option labels have to match in full, and their position is
        // stored unchanged, so the third option gives 2.
        const int position = int(fCorrectAnswers.indexOf(trueFalse ? text.left(1).toUpper() : text));
        if (position < 0)
            Invalid(edtMTFAnswer,
                    Defaults->CorrectLabel + QStringLiteral(" invalid, please enter one of the following: ") +
                        fCorrectAnswers.join(u','),
                    messages);
        else
            answer = trueFalse ? position - 1 : position;
    };
    auto readQnNo = [&](int &number) {
        number = 0;
        if (!ReadInteger(edtItemExamQnNo->text(), number))
            Invalid(edtItemExamQnNo, LabelOf(edtItemExamQnNo)->text() + QStringLiteral(" invalid"), messages);
    };
    if (auto *m = dynamic_cast<TMTFItemStats *>(item)) {
        m->SetFacility(ReadFloatField(edtMTFFacility, messages));
        m->SetPointBiser(ReadFloatField(edtMTFPointBiser, messages));
        m->SetItemDisc(ReadFloatField(edtMTFDiscrimination, messages));
        int answer = m->Answer();
        readAnswer(true, answer);
        m->SetAnswer(answer);
        int number = 0;
        readQnNo(number);
        m->SetTestQnNo(number);
    } else if (auto *e = dynamic_cast<TEMItemStats *>(item)) {
        e->SetFacility(ReadFloatField(edtMTFFacility, messages));
        e->SetPointBiser(ReadFloatField(edtMTFPointBiser, messages));
        e->SetItemDisc(ReadFloatField(edtMTFDiscrimination, messages));
        int answer = e->Answer();
        readAnswer(false, answer);
        e->SetAnswer(answer);
        int number = 0;
        readQnNo(number);
        e->SetTestQnNo(number);
    }
    return int(messages.size()) == before;
}

// Stores the boxes of the tab being left and tells whether the change may go ahead. On false the
// messages have been shown, and the caller puts the tab bar back.
bool TfrmExamStats::tbsMTFItemsChanging()
{
    TQnStats *r = Shown();
    // The tab bar already stands on the new tab, so the item to store comes from fItemTab and not
    // from the current index.
    const int index = fItemTab;
    if (!r || index < 0 || index >= int(r->Items().size()))
        return true;
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    fFirstInvalid = nullptr;
    QStringList messages;
    if (StoreItemStats(r->Items()[size_t(index)].get(), messages))
        return true;
    ShowMessages(messages);
    return false;
}

// Reads the boxes into the record and checks them, gathering the errors instead of stopping at the
// first. The target is the new record or the working copy, so a refused save leaves the question's
// stored records as they were. Returns true when no message was added by the end.
bool TfrmExamStats::StoreQnStats(TQnStats &t, QStringList &messages)
{
    const TDefaults &d = *Defaults;
    const TQuestionStyle style = fQuestion ? fQuestion->Style() : qsNone;
    auto readInt = [&](QLineEdit *edit) {
        int value = 0;
        if (!ReadInteger(edit->text(), value))
            Invalid(edit, LabelOf(edit)->text() + QStringLiteral(" invalid"), messages);
        return value;
    };
    t.SetTestNo(readInt(edtNumber));
    // An empty name, like an empty question number or candidate count below, is not written, so
    // the record keeps what it has.
    if (!edtName->text().isEmpty())
        t.SetTestName(edtName->text());
    TDateTime date = 0;
    if (!ReadDate(edtDate->text(), date))
        Invalid(edtDate, LabelOf(edtDate)->text() + QStringLiteral(" invalid"), messages);
    t.SetTestDate(date);
    if (!edtExamQnNo->text().trimmed().isEmpty())
        t.SetTestQnNo(readInt(edtExamQnNo));
    if (!edtCandidates->text().trimmed().isEmpty())
        t.SetNoOfCands(readInt(edtCandidates));
    t.SetMean(ReadFloatField(edtMean, messages));
    t.SetStdDev(ReadFloatField(edtStdDev, messages));
    if (d.ShowStatsSubject)
        t.SetSubject(edtSubject->text().trimmed());
    if (d.ShowStatsFilter)
        t.SetFilter(edtFilter->text().trimmed());
    const QString answer = edtSCAAnswer->text().trimmed();
    if (auto *s = dynamic_cast<TSCAQnStats *>(&t)) {
        s->SetFacility(ReadFloatField(edtSCAFacility, messages));
        s->SetItemDisc(ReadFloatField(edtSCADiscrimination, messages));
        s->SetPointBiser(ReadFloatField(edtSCAPointBiser, messages));
        if (!answer.isEmpty()) {
            const int position = int(fCorrectAnswers.indexOf(answer));
            if (position < 0)
                Invalid(edtSCAAnswer, d.CorrectLabel + QStringLiteral(" invalid"), messages);
            else
                s->SetAnswer(position);
        }
    } else if (auto *stf = dynamic_cast<TSTFQnStats *>(&t)) {
        stf->SetFacility(ReadFloatField(edtSCAFacility, messages));
        stf->SetItemDisc(ReadFloatField(edtSCADiscrimination, messages));
        stf->SetPointBiser(ReadFloatField(edtSCAPointBiser, messages));
        if (!answer.isEmpty()) {
            // Uses the V, F, T list of PrepareEntry: F is at position 1 and is stored as 0.
            const int position = int(fCorrectAnswers.indexOf(answer.left(1).toUpper()));
            if (position < 0) {
                Invalid(edtSCAAnswer, d.CorrectLabel + QStringLiteral(" invalid"), messages);
                // Editing opens on the charts page, so the page that holds the refused box has to
                // be brought forward.
                pgcStyle->setCurrentWidget(tbsSCATables);
            } else {
                stf->SetAnswer(position - 1);
            }
        }
    } else if (style == qsMultipleTF || style == qsExtended) {
        // The current tab is the only one left to store; the others were stored when the user left
        // them.
        const int index = tbsMTFItems->currentIndex();
        if (index >= 0 && index < int(t.Items().size()))
            StoreItemStats(t.Items()[size_t(index)].get(), messages);
        if (auto *m = dynamic_cast<TMTFQnStats *>(&t))
            m->SetQnCorr(ReadFloatField(edtMTFQnCorr, messages));
    }
    const std::vector<const TQnStats *> rows = Records();
    // The row being edited is passed along so that it does not count as its own duplicate, which
    // would block a save with number and date unchanged. During entry there is no such row.
    const TQnStats *editedRow = IsEntry() ? nullptr : RowRecord(fExam);
    // A use is recognised by its number and date together, so the check is skipped when either is
    // missing.
    if (t.TestNo() != 0 && t.TestDate() != 0 && IsDuplicateUse(rows, t.TestNo(), t.TestDate(), editedRow)) {
        messages << QStringLiteral("Statistics already entered for ") + d.ExamLabel + QStringLiteral(" number ") +
                        QString::number(t.TestNo()) + QStringLiteral(" on ") + ShortDate(t.TestDate());
        edtNumber->setFocus();
        if (!fFirstInvalid)
            fFirstInvalid = edtNumber;
    }
    // Comes after the duplicate check, which ignores the number 0, so a use left without a number
    // gets a free one instead of an error.
    if (t.TestNo() == 0)
        t.SetTestNo(NextFreeTestNo(rows));
    return messages.isEmpty();
}

void TfrmExamStats::ShowMessages(const QStringList &messages)
{
    MessageDlg(messages.join(u'\n'), mtError, 0, mbRetry);
}

// Validates first and changes the question afterwards. If a check fails, the dialog stays open
// with the messages shown and nothing stored; otherwise the record is handed over, its history row
// is refreshed and the dialog ends with mrOK.
void TfrmExamStats::btnSaveClick()
{
    if (!IsEditable()) {
        done(mrOK);
        return;
    }
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    fFirstInvalid = nullptr;
    TQnStats *target = IsEntry() ? fQnStats.get() : fWork.get();
    // Without a record to fill, or a history to list it in, there is nothing to save, and the
    // caller is told so by mrCancel.
    if (!target || !fListItems) {
        done(mrCancel);
        return;
    }
    QStringList messages;
    if (!StoreQnStats(*target, messages)) {
        ShowMessages(messages);
        return;
    }
    const TDefaults &d = *Defaults;
    // The columns for subject and filter exist only when their options are on, so the column
    // number is counted along. With the subject off and the filter on, the filter goes into column
    // 3, right after the name. The order must match the history's own columns.
    auto fillRow = [&](QTreeWidgetItem *row, const TQnStats &r) {
        row->setText(0, r.TestDate() > 0 ? FormatDateTime(d.DateFormat, r.TestDate()) : QString());
        int col = 1;
        row->setText(col++, r.TestNo() >= 1 ? QString::number(r.TestNo()) : QString());
        row->setText(col++, r.TestName());
        if (d.ShowStatsSubject)
            row->setText(col++, r.Subject());
        if (d.ShowStatsFilter)
            row->setText(col++, r.Filter());
    };
    if (IsEntry()) {
        TBaseQuestion *text = Text();
        if (!text)
            return;
        // The address is taken before the move, since fQnStats is empty afterwards. From then on
        // the question's text owns the record and the new row merely points at it.
        TQnStats *record = fQnStats.get();
        text->Stats().push_back(std::move(fQnStats));
        auto *row = new QTreeWidgetItem(fListItems);
        row->setData(0, kStatsRecordRole, QVariant::fromValue(quintptr(record)));
        fillRow(row, *record);
    } else {
        // The working copy was made from this row's record in FormShow, so the record exists here.
        // Its contents are replaced but the object stays, which keeps the row's pointer valid.
        TQnStats *record = RowRecord(fExam);
        record->Assign(fWork.get());
        fillRow(fListItems->topLevelItem(fExam), *record);
    }
    done(mrOK);
}

// Runs the dialog modally and returns true when it ended with mrOK. The setters come before the
// dialog is executed because FormShow reads them at the first show. The history is both the source
// of the uses and the list a save writes to.
bool ShowQuestionStatistics(QWidget *owner, TQuestion *question, TBank *bank, QTreeWidget *history, int exam,
                            bool editing)
{
    TfrmExamStats form(owner);
    form.SetQuestion(question);
    form.SetCurrentBank(bank);
    form.SetListItems(history);
    form.SetEditing(editing);
    form.SetExam(exam);
    return DialogService().ExecDialog(form) == mrOK;
}

// Puts the question's records into the order of the history rows. With records A, B, C and rows
// showing C and A, the result is C, A, B.
void RebuildStatsFromRows(TQuestion *question, QTreeWidget *history)
{
    TBaseQuestion *text = question ? question->Text(Defaults->Language) : nullptr;
    if (!text || !history)
        return;
    TQnStatsList &stats = text->Stats();
    TQnStatsList ordered;
    for (int i = 0; i < history->topLevelItemCount(); ++i) {
        auto *record =
            reinterpret_cast<TQnStats *>(history->topLevelItem(i)->data(0, kStatsRecordRole).value<quintptr>());
        // Compares addresses, so the row's pointer is never followed and a stale one simply finds
        // no match. A record already moved leaves an empty entry behind, which the last loop
        // passes over.
        for (auto &owned : stats)
            if (owned.get() == record) {
                ordered.push_back(std::move(owned));
                break;
            }
    }
    // Records no row shows any more stay at the end rather than being freed under a row that may point at them.
    for (auto &owned : stats)
        if (owned)
            ordered.push_back(std::move(owned));
    // The records themselves were not copied, just their ownership moved, so the addresses held by
    // the rows remain right.
    stats = std::move(ordered);
}
