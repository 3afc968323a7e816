// The statistics window driven offscreen: each style's page with its formats, tables and charts, navigation and
// the summary, and typing a use in: the checks, the numbers given, the rows added or rewritten, and a refused
// edit that leaves the record as it was.
#include "bankui/editor/ExamStats.h"
#include "data/Defaults.h"
#include "model/Bank.h"
#include "model/EMQuestion.h"
#include "model/EssayQuestion.h"
#include "model/MTFQuestion.h"
#include "model/OSCEStats.h"
#include "model/Question.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/SWAQuestion.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/InkSupport.h"
#include "util/SysUtils.h"

#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPieSeries>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using inktest::InkRuns;
using inktest::KeepImage;

// Drives the real window the way the question's form does: a question whose text owns the records,
// and a history list whose rows carry the addresses of those records. Make and AddUse keep the two
// matching, and the helpers below turn lists and charts into plain values that can be compared.
class ExamStatsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TDefaults &d = *Defaults;
        d.Language = 0;
        d.Languages = 1;
        d.QuestionLabel = "Question";
        d.ExamLabel = "Exam";
        d.ItemLabel = "Item";
        d.CorrectLabel = "Correct Response";
        d.DateFormat = "dd/mm/yyyy";
        d.ShowStatsSubject = false;
        d.ShowStatsFilter = false;
        // The three columns are date, number and name, in the order in which AddUse fills them.
        fHistory.setColumnCount(3);
    }
    // The description lists live in the shared Defaults, so ranges added by one test would
    // otherwise label the facilities of the next.
    void TearDown() override
    {
        Defaults->FacilityDescList().Clear();
        Defaults->DiscrimDescList().Clear();
    }
    // The history is cleared before the question is replaced, because its rows hold addresses of
    // records that die with the old question. A window opened on the old question must be gone by
    // then as well.
    TQuestion &Make(TQuestionStyle style, int items = 4)
    {
        fHistory.clear();
        fQuestion = std::make_unique<TQuestion>();
        fQuestion->SetBankName("BANKA");
        fQuestion->SetStyle(style);
        TQuestionBankDefaults defaults;
        defaults.DefaultNoItems = items;
        defaults.DefaultNoOptions = 5;
        defaults.ItemNumbering = nsUpperCase;
        fQuestion->CreateQuestion(&defaults);
        Text()->SetItemNumbering(nsUpperCase);
        return *fQuestion;
    }
    TBaseQuestion *Text() const { return fQuestion->Text(0); }
    // Appends a record to the text and a row for it to the history (row 0 the latest use).
    template <class T> T &AddUse(int testNo, const QString &name, TDateTime date, int cands, float mean)
    {
        auto r = std::make_unique<T>("BANKA");
        r->SetTestNo(testNo);
        r->SetTestName(name);
        r->SetTestDate(date);
        r->SetNoOfCands(cands);
        r->SetMean(mean);
        // An unset deviation lets the tests check that a missing value reads "n/a".
        r->SetStdDev(NAN);
        T &ref = *r;
        // Giving the list as parent adds the row at its end and makes the list its owner, so the
        // bare new does not leak.
        auto *row = new QTreeWidgetItem(&fHistory, {FormatDateTime("dd/mm/yyyy", date), QString::number(testNo), name});
        // The row refers to its record by address. Moving the unique_ptr into the text's list on
        // the next line leaves the record where it is, so the address stays valid for as long as
        // the text keeps the record.
        row->setData(0, kStatsRecordRole, QVariant::fromValue(quintptr(r.get())));
        Text()->Stats().push_back(std::move(r));
        return ref;
    }
    // Builds a window without running it as a dialog, so a test can look at it between clicks. The
    // exam is a row of the history, 0 being the latest use. The window works on the fixture's
    // question, bank and list, which must outlive it.
    std::unique_ptr<TfrmExamStats> Window(int exam, bool editing = false)
    {
        auto form = std::make_unique<TfrmExamStats>();
        form->SetQuestion(fQuestion.get());
        form->SetCurrentBank(&fBank);
        form->SetListItems(&fHistory);
        form->SetEditing(editing);
        form->SetExam(exam);
        return form;
    }
    // One line per row, cells joined by a bar. Empty cells at the end are dropped, so a short row
    // reads "Void| 0.050", while empty cells in the middle stay, as in "A|40||  6.50".
    static QStringList Rows(QTreeWidget *list)
    {
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < list->columnCount(); ++c)
                cells << list->topLevelItem(i)->text(c);
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            rows << cells.join('|');
        }
        return rows;
    }
    static QStringList Slices(QChartView *view)
    {
        QStringList labels;
        for (QAbstractSeries *s : view->chart()->series())
            if (auto *pie = qobject_cast<QPieSeries *>(s))
                for (QPieSlice *slice : pie->slices())
                    labels << slice->label();
        return labels;
    }
    // Takes value i of bar set i, so each set contributes the one value that stands in its own
    // category. With five sets that gives five bars, one for each pentile.
    static QList<double> Bars(QChartView *view)
    {
        QList<double> bars;
        for (QAbstractSeries *s : view->chart()->series())
            if (auto *stack = qobject_cast<QStackedBarSeries *>(s))
                for (int i = 0; i < stack->count(); ++i)
                    bars << stack->barSets().at(i)->at(i);
        return bars;
    }
    // Goes through key presses and not setText, which skips a line edit's validator. Filters,
    // change to upper case and enabling of other boxes then act as they do for a user.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    TBank fBank;
    std::unique_ptr<TQuestion> fQuestion;
    QTreeWidget fHistory;
};

TEST_F(ExamStatsWindow, SingleCorrectAnswerShowsItsBoxesTablesAndCharts)
{
    Make(qsSingleCA);
    auto &r = AddUse<TSCAQnStats>(7, "Finals", EncodeDate(2024, 6, 3), 200, 61.5f);
    r.SetFacility(0.45f);
    r.SetItemDisc(NAN);
    r.SetPointBiser(0.3f);
    r.SetAnswer(1);
    // The third pentile is left unset; the others are 15, 30, 60 and 75.
    for (int i = 1; i <= 5; ++i)
        r.SetPentiles(i, i == 3 ? NAN : i * 15.0f);
    // Item numbers below zero are no options: -2 counts several answers and -1 none. The counts
    // add up to the 200 candidates, so 4 of them show as 2.0% and 150 as 75.0%.
    const struct {
        int ItemNo, Resp;
        float Disc;
    } responses[] = {{-2, 4, 0}, {-1, 6, 0}, {0, 40, -0.5f}, {1, 150, 0.8f}, {2, 0, 0.1f}};
    for (const auto &resp : responses) {
        auto s = std::make_unique<TSCAItemStats>();
        s->SetItemNo(resp.ItemNo);
        s->SetThisResp(resp.Resp);
        // Half of the responses, by whole-number division, so the first column of the counts table
        // can be told from the total: 150 gives 75.
        s->SetTopThird(resp.Resp / 2);
        s->SetItemDisc(resp.Disc);
        s->SetTestMean(50);
        s->SetTestPCMean(55.25f);
        r.Items().push_back(std::move(s));
    }
    auto form = Window(0);
    form->show();
    QApplication::processEvents();
    KeepImage(form->grab(), QStringLiteral("exam-stats-single-correct.png"));
    EXPECT_EQ(form->windowTitle(), "Question Statistics");
    EXPECT_EQ(form->pgcStyle->currentWidget(), form->tbsSCAGraphs) << "charts first";
    EXPECT_FALSE(form->btnSave->isVisibleTo(form.get()));
    EXPECT_TRUE(form->edtNumber->isReadOnly());
    EXPECT_TRUE(form->btnSCATables->isEnabled()) << "chart and table buttons work in view mode";
    EXPECT_EQ(form->edtNumber->text(), "7");
    EXPECT_EQ(form->edtDate->text(), "03/06/2024");
    EXPECT_EQ(form->edtCandidates->text(), "200");
    EXPECT_EQ(form->edtMean->text(), " 61.50");
    EXPECT_EQ(form->edtStdDev->text(), "n/a");
    EXPECT_EQ(form->edtSCAFacility->text(), "  0.45");
    EXPECT_EQ(form->edtSCADiscrimination->text(), "n/a");
    // The stored answer counts from 0, so 1 is shown as B.
    EXPECT_EQ(form->edtSCAAnswer->text(), "B");
    EXPECT_EQ(form->lblUse->text(), "Use 1 of 1");
    // With a single use there is nowhere to go and nothing to sum up.
    for (QToolButton *b : {form->btnFirst, form->btnPrior, form->btnNext, form->btnLast, form->btnSummary})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(Bars(form->chtPentiles), (QList<double>{15, 30, 0, 60, 75})) << "a missing pentile is charted as 0";
    EXPECT_EQ(Slices(form->chtResponses), (QStringList{"Multi 2.0%", "Blank 3.0%", "A 20.0%", "B 75.0%", "C 0.0%"}));
    EXPECT_EQ(Rows(form->lvItems), (QStringList{"Multi|2|0|0|4| 50.00", "Blank|3|0|0|6| 50.00", "A|20|0|0|40| 50.00",
                                                "B|75|0|0|150| 50.00", "C|0|0|0|0| 50.00"}));
    // The first number is the share of the candidates: 40 of 200 is 0.200. Void joins the blank
    // and the multiple answers, 10 of 200, and has no further values. The mean 55.25 is shown as
    // 55.3.
    EXPECT_EQ(Rows(form->lvSCADiscrim), (QStringList{"A| 0.200|-0.500|  55.3", "B| 0.750| 0.800|  55.3",
                                                     "C| 0.000| 0.100|  55.3", "Void| 0.050"}));
    form->btnSCATables->click();
    EXPECT_EQ(form->pgcStyle->currentWidget(), form->tbsSCATables);
    EXPECT_EQ(form->pgcSCATables->currentWidget(), form->lvItems);
    // The button of the table on view is disabled and the other one enabled, so the pair also
    // tells which table is open.
    EXPECT_FALSE(form->btnSCACounts->isEnabled());
    form->btnSCADiscrim->click();
    EXPECT_EQ(form->pgcSCATables->currentWidget(), form->lvSCADiscrim);
    EXPECT_FALSE(form->btnSCADiscrim->isEnabled());
    EXPECT_TRUE(form->btnSCACounts->isEnabled());
}

// Each response stands under the label of the scale nearest to its R: the five labels are spread over the scale
// column as the responses are, with R = 0 under "0", whatever the column's width.
TEST_F(ExamStatsWindow, DiscriminationScaleLabelsStandAboveTheResponsesOfTheirValue)
{
    Make(qsSingleCA, 5);
    auto &r = AddUse<TSCAQnStats>(7, "Finals", EncodeDate(2024, 6, 3), 100, 61.5f);
    r.SetAnswer(2);
    // Rounded to whole numbers these are 0, 0, 1, 0 and -1, the labels the rows must stand nearest
    // to.
    const float discs[] = {-0.25f, -0.20f, 0.9f, 0.0f, -1.1f};
    for (int i = 0; i < 5; ++i) {
        auto s = std::make_unique<TSCAItemStats>();
        s->SetItemNo(i);
        s->SetThisResp(10 + i);
        s->SetItemDisc(discs[i]);
        r.Items().push_back(std::move(s));
    }
    // Two window sizes give the scale column two widths. Labels placed for one fixed width could
    // pass the first and fail the second.
    for (const QSize size : {QSize(760, 520), QSize(1100, 560)}) {
        SCOPED_TRACE(size.width());
        auto form = Window(0);
        form->resize(size);
        form->show();
        form->btnSCATables->click();
        form->btnSCADiscrim->click();
        QTreeWidget *list = form->lvSCADiscrim;
        QApplication::processEvents();
        const QImage image = list->grab().toImage();
        KeepImage(list->grab(), QStringLiteral("exam-stats-scale-%1.png").arg(size.width()));
        QHeaderView *header = list->header();
        const QPoint headerAt = header->mapTo(list, QPoint(0, 0));
        // Column 4 holds the scale. The section's position is relative to the header, so the
        // header's own offset within the list is added to match the picture.
        const int left = headerAt.x() + header->sectionViewportPosition(4);
        const int width = header->sectionSize(4);
        // Three pixels are cut from each side so that the header's border lines are not taken for
        // ink.
        const QRect labels(left + 3, headerAt.y() + 3, width - 6, header->height() - 6);
        // The labels must separate into exactly five runs from left to right, since run k is read
        // as the label k - 2 from here on.
        const QList<QPair<int, int>> runs = InkRuns(image, labels, 8);
        ASSERT_EQ(runs.size(), 5) << "the labels -2, -1, 0, 1 and 2";
        for (int i = 0; i < 5; ++i) {
            QTreeWidgetItem *row = list->topLevelItem(i);
            // The row's rectangle is given relative to the viewport, while the picture covers the
            // whole list with its header. Without the shift the strip searched would lie too high.
            const QRect rowRect = list->visualItemRect(row).translated(list->viewport()->mapTo(list, QPoint(0, 0)));
            const QList<QPair<int, int>> marks =
                InkRuns(image, QRect(left, rowRect.top() + 1, width, rowRect.height() - 2), 30);
            ASSERT_FALSE(marks.isEmpty()) << row->text(0).toStdString();
            const int x = marks.first().first; // the text starts at its value
            int nearest = 0;
            // Compares the middle of each label with the left end of the row's text and keeps the
            // closest. On a tie the label further left stays, because the comparison is strict.
            for (int k = 1; k < 5; ++k)
                if (std::abs((runs[k].first + runs[k].second) / 2 - x) <
                    std::abs((runs[nearest].first + runs[nearest].second) / 2 - x))
                    nearest = k;
            // Index 0 is the label -2, so subtracting 2 gives the label's value. For R = -1.1 the
            // nearest must be index 1, which is -1.
            EXPECT_EQ(nearest - 2, int(std::lround(discs[i]))) << row->text(0).toStdString() << " R " << discs[i];
        }
    }
}

// Every column heading of the counts tables shows whole.
TEST_F(ExamStatsWindow, CountsHeadingsShowWhole)
{
    Make(qsSingleCA);
    AddUse<TSCAQnStats>(7, "Finals", EncodeDate(2024, 6, 3), 100, 61.5f);
    auto form = Window(0);
    form->show();
    form->btnSCATables->click();
    QApplication::processEvents();
    KeepImage(form->grab(), QStringLiteral("exam-stats-counts.png"));
    // The second list belongs to the multiple true/false page and is not on view here, but its
    // header already has its column widths and can be measured all the same.
    for (QTreeWidget *list : {form->lvItems, form->lvMTFThirds}) {
        const QFontMetrics metrics(list->header()->font());
        for (int c = 0; c < list->columnCount(); ++c) {
            const QString heading = list->headerItem()->text(c);
            // The eight extra pixels leave room for the margins around the text. A section exactly
            // as wide as its heading would still cut it off.
            EXPECT_GE(list->header()->sectionSize(c), metrics.horizontalAdvance(heading) + 8)
                << list->objectName().toStdString() << " " << heading.toStdString();
        }
    }
}

TEST_F(ExamStatsWindow, TrueFalseStylesShowRightWrongAndTheItemDescriptions)
{
    Make(qsSingleTF);
    auto &stf = AddUse<TSTFQnStats>(3, "Mock", 0, 0, NAN);
    // A facility is stored although the answer is void. The box must still read "n/a", because an
    // unanswered item has no facility to show.
    stf.SetAnswer(-1);
    stf.SetFacility(0.5f);
    {
        // The inner block closes this window before Make below destroys the question it works on.
        auto form = Window(0);
        form->show();
        EXPECT_EQ(form->edtDate->text(), "");
        EXPECT_EQ(form->edtCandidates->text(), "n/a");
        EXPECT_EQ(form->edtSCAFacility->text(), "n/a") << "unanswered";
        EXPECT_EQ(form->edtSCAAnswer->text(), "Void");
        EXPECT_FALSE(form->chtResponses->isVisibleTo(form.get())) << "no responses counted";
        // With no candidates there is nothing to divide by, so the shares read "n/a" as well and
        // not 0.
        EXPECT_EQ(Rows(form->lvSCADiscrim),
                  (QStringList{"D|n/a|n/a|n/a", "F|n/a|n/a|n/a", "T|n/a|n/a|n/a", "Void|n/a"}));
    }

    Make(qsMultipleTF, 2);
    // The two ranges meet at 0.5, and the item's facility is set to exactly that value to show
    // which of them wins.
    Defaults->FacilityDescList().Add(std::make_unique<TFacilityRange>(TFacilityRange{"Hard", 0.0f, 0.5f, 1}));
    Defaults->FacilityDescList().Add(std::make_unique<TFacilityRange>(TFacilityRange{"Fair", 0.5f, 0.8f, 2}));
    auto &mtf = AddUse<TMTFQnStats>(4, "Finals", EncodeDate(2024, 1, 9), 50, 70);
    mtf.SetQnCorr(0.25f);
    auto item = std::make_unique<TMTFItemStats>();
    item->SetAnswer(1);
    item->SetFacility(0.5f); // on the upper bound of the first range only
    // 30 true, 15 false and 5 blank make the 50 candidates of the use. The percentages and shares
    // below are all taken from that total.
    item->SetCandsTrue(30);
    item->SetCandsFalse(15);
    item->SetCandsBlank(5);
    item->SetTopThirdRight(12);
    item->SetMidThirdRight(10);
    item->SetLowThirdRight(8);
    item->SetTestMeanRight(72.5f);
    item->SetItemDiscTrue(0.4f);
    mtf.Items().push_back(std::move(item));
    auto unanswered = std::make_unique<TMTFItemStats>();
    unanswered->SetAnswer(-1);
    mtf.Items().push_back(std::move(unanswered));
    auto form = Window(0);
    form->show();
    QApplication::processEvents();
    KeepImage(form->grab(), QStringLiteral("exam-stats-true-false.png"));
    EXPECT_EQ(form->pgcStyle->currentWidget(), form->tbsMTFStats);
    EXPECT_EQ(form->pgcMTFStats->currentWidget(), form->tbsMTFCharts);
    ASSERT_EQ(form->tbsMTFItems->count(), 2);
    EXPECT_EQ(form->tbsMTFItems->tabText(1), "Item B");
    EXPECT_EQ(form->edtMTFQnCorr->text(), "  0.25");
    EXPECT_EQ(form->edtMTFFacility->text(), "  0.50");
    EXPECT_EQ(form->lblFacilityDesc->text(), "Hard");
    EXPECT_EQ(form->edtMTFAnswer->text(), "True");
    // The test never sets this count. Showing the window fills it in from the answers: 30 + 15 +
    // 5.
    EXPECT_EQ(dynamic_cast<TMTFItemStats *>(mtf.Items()[0].get())->CandCount(), 50) << "recounted on show";
    EXPECT_EQ(Slices(form->chtMTFResponses),
              (QStringList{"Multi 0.0%", "Blank 10.0%", "Don't Know 0.0%", "False 30.0%", "True 60.0%"}));
    form->btnMTFCharts->click();
    EXPECT_EQ(form->btnMTFCharts->text(), "< C&harts");
    // The thirds add up to the total in the fourth column, 12 + 10 + 8 = 30. Only the right
    // answers were given figures, so the other rows are zero.
    EXPECT_EQ(Rows(form->lvMTFThirds),
              (QStringList{"Right|12|10|8|30| 72.50", "Wrong|0|0|0|0|  0.00", "No Answer|0|0|0|0|  0.00"}));
    form->btnMTFDiscrim->click();
    // The shares are 15 of 50 for F, 30 of 50 for T and 5 of 50 for Void. R was set for the true
    // answers only.
    EXPECT_EQ(Rows(form->lvMTFDiscrim), (QStringList{"D| 0.000| 0.000|   0.0", "F| 0.300| 0.000|   0.0",
                                                     "T| 0.600| 0.400|   0.0", "Void| 0.100"}));
    // Moving to the unanswered item must clear what the first one showed. A description left
    // standing would belong to the wrong item.
    form->tbsMTFItems->setCurrentIndex(1);
    EXPECT_EQ(form->edtMTFFacility->text(), "n/a");
    EXPECT_EQ(form->lblFacilityDesc->text(), "");
    EXPECT_EQ(form->edtMTFAnswer->text(), "Void");
}

TEST_F(ExamStatsWindow, ExtendedMatchingStemWithTwoCorrectOptionsShowsBothAndNoPie)
{
    Make(qsExtended, 2);
    auto &r = AddUse<TEMQnStats>(9, "Finals", EncodeDate(2024, 2, 1), 10, 55);
    auto stem = std::make_unique<TEMItemStats>();
    // With two correct options there is no single answer to store, so the answer stays -1 and the
    // options carry their own correct flags.
    stem->SetAnswer(-1);
    stem->SetFacility(0.7f);
    // Starts at -1, the record for candidates who left the stem blank. The three options 0, 1 and
    // 2 follow it.
    for (int o = -1; o < 3; ++o) {
        auto option = std::make_unique<TEMOptionStats>();
        option->SetOptionNo(o);
        option->SetThisResp(o == -1 ? 1 : 3);
        option->SetCorrect(o == 0 || o == 2);
        stem->Options().push_back(std::move(option));
    }
    r.Items().push_back(std::move(stem));
    auto form = Window(0);
    form->show();
    EXPECT_FALSE(form->edtExamQnNo->isVisibleTo(form.get()));
    EXPECT_FALSE(form->edtMTFQnCorr->isVisibleTo(form.get()));
    EXPECT_EQ(form->edtMTFAnswer->text(), "BD") << "the labels of the correct options by their position";
    // The chart is hidden for this stem, although responses were counted for it.
    EXPECT_FALSE(form->chtMTFResponses->isVisibleTo(form.get()));
    form->btnMTFCharts->click();
    EXPECT_EQ(Rows(form->lvMTFThirds),
              (QStringList{"Blank*|0|0|0|1|  0.00", "A*|0|0|0|3|  0.00", "B|0|0|0|3|  0.00", "C*|0|0|0|3|  0.00"}));
}

TEST_F(ExamStatsWindow, EssayAndStationPagesShowTheirPartsAndItems)
{
    Make(qsEssay, 2);
    auto &essay = AddUse<TEssayQnStats>(6, "Essay paper", 0, 40, 12);
    essay.SetNoPassed(30);
    essay.SetFacility(0.55f);
    essay.SetCorrCoeff(NAN);
    for (int i = 0; i < 2; ++i) {
        auto part = std::make_unique<TEssayItemStats>();
        // A count of -1 means not known. It shows as "n/a" in the second row, while the figures
        // beside it still appear.
        part->SetCandCount(i == 0 ? 40 : -1);
        part->SetMean(6.5f);
        part->SetFacility(0.65f);
        part->SetStdDev(1.2f);
        part->SetCorrCoeff(0.3f);
        essay.Items().push_back(std::move(part));
    }
    {
        auto form = Window(0);
        form->show();
        EXPECT_EQ(form->pgcStyle->currentWidget(), form->tbsEssayStats);
        EXPECT_TRUE(form->lvEssayStats->isVisibleTo(form.get()));
        EXPECT_FALSE(form->tabOSCEItems->isVisibleTo(form.get()));
        EXPECT_EQ(form->edtEssayPassed->text(), "30");
        EXPECT_EQ(form->edtEssayFacility->text(), "  0.55");
        EXPECT_EQ(form->edtEssayCorr->text(), "n/a");
        EXPECT_EQ(form->lvEssayStats->headerItem()->text(0), "Item");
        // Essay parts make no use of this column, so its heading is blank and its cells give the
        // double bar in the rows below.
        EXPECT_EQ(form->lvEssayStats->headerItem()->text(2), "");
        EXPECT_EQ(Rows(form->lvEssayStats),
                  (QStringList{"A|40||  6.50|  0.65|  1.20|  0.30", "B|n/a||  6.50|  0.65|  1.20|  0.30"}));
    }

    // The station's tabs are captioned with this label. The fixture's SetUp does not set it, so it
    // is given here.
    Defaults->QuestLabel = "Task";
    Make(qsOSCE, 2);
    auto &station = AddUse<TOSCEQnStats>(8, "OSCE", 0, 20, 14);
    station.SetPassMark(12);
    station.SetNoPassed(15);
    // Both records are for the same item but for different sheets. They get a tab each, and the
    // prefix on the second caption keeps the two apart.
    for (int sheet : {1, 2}) {
        auto item = std::make_unique<TOSCEItemStats>();
        item->SetItemNo(1);
        item->SetSheetNo(sheet);
        item->SetCandCount(20);
        item->SetMean(3.5f);
        for (int r = 0; r < 2; ++r) {
            auto resp = std::make_unique<TOSCERespStats>();
            // The two responses get different counts, 10 and 11, so that the order of the rows can
            // be checked.
            resp->SetCandCount(10 + r);
            item->Resps().push_back(std::move(resp));
        }
        station.Items().push_back(std::move(item));
    }
    auto form = Window(0);
    form->show();
    QApplication::processEvents();
    KeepImage(form->grab(), QStringLiteral("exam-stats-station.png"));
    EXPECT_TRUE(form->tabOSCEItems->isVisibleTo(form.get()));
    ASSERT_EQ(form->tabOSCEItems->count(), 2);
    EXPECT_EQ(form->tabOSCEItems->tabText(0), "Task A");
    EXPECT_EQ(form->tabOSCEItems->tabText(1), "ETask A") << "the examiner's sheet";
    EXPECT_EQ(form->edtEssayPassMark->text(), " 12.00");
    EXPECT_EQ(form->edtOSCECands->text(), "20");
    EXPECT_EQ(form->edtOSCEMean->text(), "  3.50");
    // No facility was set on the item, so it reads "n/a" beside a mean that was.
    EXPECT_EQ(form->edtOSCEFacility->text(), "n/a");
    // The list shows the responses of the tab that is open, not the items of the station: two rows
    // for the first sheet.
    EXPECT_EQ(form->lvEssayStats->topLevelItemCount(), 2);
    EXPECT_EQ(form->lvEssayStats->topLevelItem(1)->text(1), "11");
}

TEST_F(ExamStatsWindow, NavigationOverUsesAndTheSummary)
{
    Make(qsShortEssay);
    // Rows run from the latest use to the oldest, but uses are counted from the oldest. Row 2 is
    // therefore "Use 1 of 3", and First leads to the last row.
    AddUse<TSWAQnStats>(3, "Latest", EncodeDate(2024, 5, 1), 0, 50);
    AddUse<TSWAQnStats>(2, "Middle", EncodeDate(2023, 5, 1), 300, 70);
    // The third use has no mean, and -1 marks its number of passes as unknown.
    AddUse<TSWAQnStats>(1, "First", EncodeDate(2022, 5, 1), 100, NAN).SetNoPassed(-1);
    auto form = Window(1);
    form->show();
    EXPECT_EQ(form->pgcStyle->currentWidget(), form->tbsEssayStats);
    EXPECT_FALSE(form->lvEssayStats->isVisibleTo(form.get()));
    EXPECT_EQ(form->lblUse->text(), "Use 2 of 3");
    EXPECT_EQ(form->edtName->text(), "Middle");
    form->btnFirst->click();
    EXPECT_EQ(form->edtName->text(), "First");
    EXPECT_EQ(form->edtEssayPassed->text(), "n/a");
    EXPECT_FALSE(form->btnFirst->isEnabled());
    EXPECT_FALSE(form->btnPrior->isEnabled());
    EXPECT_TRUE(form->btnNext->isEnabled());
    form->btnNext->click();
    form->btnNext->click();
    EXPECT_EQ(form->lblUse->text(), "Use 3 of 3");
    EXPECT_FALSE(form->btnLast->isEnabled());
    // The summary replaces the page of single uses, and its button stays down for as long as it is
    // shown.
    form->btnSummary->click();
    EXPECT_EQ(form->pgcMain->currentWidget(), form->tbsSummary);
    EXPECT_TRUE(form->btnSummary->isChecked());
    EXPECT_EQ(form->lblUse->text(), "Summary");
    EXPECT_EQ(form->edtTimesUsed->text(), "3");
    EXPECT_EQ(form->edtLastUsed->text(), "01/05/2024");
    // 0 + 300 + 100 candidates.
    EXPECT_EQ(form->edtTotalCands->text(), "400");
    EXPECT_EQ(form->lblSumFacility->text(), "Mean Facility") << "a use with no candidates";
    KeepImage(form->grab(), "exam-stats-summary.png");
    // The mean of 50 and 70. The use without a mean is left out and does not count as 0, which
    // would have given 40.
    EXPECT_EQ(form->edtSumFacility->text(), " 60.00");
    EXPECT_TRUE(form->edtSumFacility->isReadOnly());
    // A navigation button also leads out of the summary, back to the page of single uses.
    form->btnFirst->click();
    EXPECT_EQ(form->pgcMain->currentWidget(), form->tbsExams);
    EXPECT_FALSE(form->btnSummary->isChecked());
}

TEST_F(ExamStatsWindow, EnteringSingleCorrectAnswerUsesNumbersThemAndRefusesADuplicate)
{
    Make(qsSingleCA);
    // The number -1 is what a use typed without a number carries. Having one in place forces the
    // next such use to take another number.
    AddUse<TSCAQnStats>(-1, "Typed before", 0, 0, NAN);
    const QString date = StatsEntry::ShortDate(EncodeDate(2024, 3, 14));
    TScriptedDialogService dialogs;
    // A new use without a number: it gets -2, since -1 is taken; the empty answer keeps the first item.
    dialogs.DriveDialog([&](QDialog &d) {
        auto &f = static_cast<TfrmExamStats &>(d);
        EXPECT_EQ(f.btnSave->text(), "&OK");
        EXPECT_EQ(f.btnCancel->text(), "&Cancel");
        EXPECT_FALSE(f.pnlNavigation->isVisibleTo(&f));
        EXPECT_EQ(f.pgcStyle->currentWidget(), f.tbsSCATables);
        EXPECT_FALSE(f.btnSCAGraphs->isVisibleTo(&f));
        QTest::keyClicks(f.edtNumber, "1a2");
        EXPECT_EQ(f.edtNumber->text(), "12") << "letters are dropped";
        // The number is emptied again so that the use is saved without one.
        f.edtNumber->clear();
        Type(f.edtName, "Resit");
        Type(f.edtCandidates, "40");
        Type(f.edtMean, "55");
        f.btnSave->click();
    });
    // Row -1 asks for a new use. The call returns true once a save was accepted, and by then both
    // the text and the history hold the new record.
    ASSERT_TRUE(ShowQuestionStatistics(nullptr, fQuestion.get(), &fBank, &fHistory, -1, false));
    ASSERT_EQ(Text()->Stats().size(), 2u);
    auto *added = dynamic_cast<TSCAQnStats *>(Text()->Stats().back().get());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->TestNo(), -2);
    EXPECT_EQ(added->NoOfCands(), 40);
    EXPECT_FLOAT_EQ(added->Mean(), 55);
    EXPECT_TRUE(std::isnan(added->StdDev()));
    EXPECT_EQ(added->Answer(), 0);
    ASSERT_EQ(fHistory.topLevelItemCount(), 2);
    // The blank cells stand before the name and are therefore kept by Rows, which drops them only
    // at the end.
    EXPECT_EQ(Rows(&fHistory).last(), "||Resit") << "no date and a negative number show empty";

    // A use with number and date; then the same number on the same date is refused and nothing is added.
    dialogs.DriveDialog([&](QDialog &d) {
        auto &f = static_cast<TfrmExamStats &>(d);
        Type(f.edtNumber, "12");
        Type(f.edtDate, date);
        Type(f.edtSCAAnswer, "c");
        EXPECT_EQ(f.edtSCAAnswer->text(), "C") << "upper-case letters number the items";
        f.btnSave->click();
    });
    ASSERT_TRUE(ShowQuestionStatistics(nullptr, fQuestion.get(), &fBank, &fHistory, -1, false));
    // "C" is the third item, stored as 2 because answers count from 0.
    EXPECT_EQ(dynamic_cast<TSCAQnStats *>(Text()->Stats().back().get())->Answer(), 2);
    EXPECT_EQ(fHistory.topLevelItem(2)->text(0), "14/03/2024");
    // Set from inside the dialog, because whether a refused save left it open can only be seen
    // while it is still running.
    bool stayed = false;
    dialogs.DriveDialog([&](QDialog &d) {
        auto &f = static_cast<TfrmExamStats &>(d);
        Type(f.edtNumber, "12");
        Type(f.edtDate, date);
        Type(f.edtSCAAnswer, "Z");
        // A facility written with the machine's own separator is valid, so it must not add a
        // message. Only the answer and the duplicate are named.
        Type(f.edtSCAFacility, "0" + QString(LocalFormatSettings().DecimalSeparator) + "5");
        f.btnSave->click();
        stayed = f.isVisible();
        f.btnCancel->click();
    });
    // The reply to the refusal's message has to be queued before the dialog runs, since the
    // message comes up during the click on Save.
    dialogs.AnswerMessage(mrRetry);
    EXPECT_FALSE(ShowQuestionStatistics(nullptr, fQuestion.get(), &fBank, &fHistory, -1, false));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(fHistory.topLevelItemCount(), 3);
    EXPECT_EQ(Text()->Stats().size(), 3u);
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    // The same service also served the two saves before. A count of one therefore shows that
    // neither of them raised a message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "Correct Response invalid\nStatistics already entered for Exam number 12 on " + date);
    EXPECT_EQ(messages[0].Buttons, TMsgDlgButtons(mbRetry));

    // The same number on another date is a use of its own.
    dialogs.DriveDialog([&](QDialog &d) {
        auto &f = static_cast<TfrmExamStats &>(d);
        Type(f.edtNumber, "12");
        // A duplicate needs both number and date to match. One day later with the same number is
        // accepted.
        Type(f.edtDate, StatsEntry::ShortDate(EncodeDate(2024, 3, 15)));
        f.btnSave->click();
    });
    EXPECT_TRUE(ShowQuestionStatistics(nullptr, fQuestion.get(), &fBank, &fHistory, -1, false));
    EXPECT_EQ(fHistory.topLevelItemCount(), 4);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
}

TEST_F(ExamStatsWindow, EnteringMultipleTrueFalseChecksEachItemAsItsTabIsLeft)
{
    Make(qsMultipleTF, 3);
    TScriptedDialogService dialogs;
    // These are filled while the dialog runs and checked after it has closed. They start out as
    // failures, so a script that never got that far cannot pass.
    bool voidDisables = false, stayedOnTab = false;
    QString tabCaption;
    dialogs.DriveDialog([&](QDialog &d) {
        auto &f = static_cast<TfrmExamStats &>(d);
        // An ASSERT inside the lambda leaves the lambda only. The test itself goes on after the
        // dialog.
        ASSERT_EQ(f.tbsMTFItems->count(), 3);
        QApplication::processEvents();
        KeepImage(f.grab(), QStringLiteral("exam-stats-typing-true-false.png"));
        tabCaption = f.tbsMTFItems->tabText(2);
        EXPECT_EQ(f.pgcMTFStats->currentWidget(), f.tbsMTFTables);
        EXPECT_FALSE(f.edtMTFFacility->isEnabled()) << "no answer yet";
        Type(f.edtMTFAnswer, "t");
        EXPECT_EQ(f.edtMTFAnswer->text(), "T");
        EXPECT_TRUE(f.edtMTFFacility->isEnabled());
        Type(f.edtMTFFacility, "0" + QString(LocalFormatSettings().DecimalSeparator) + "8");
        Type(f.edtItemExamQnNo, "5");
        // Changing the tab is what starts the check of the item being left. The valid T lets it
        // go, and its values are kept for later.
        f.tbsMTFItems->setCurrentIndex(1);
        Type(f.edtMTFAnswer, "v");
        voidDisables = !f.edtMTFFacility->isEnabled();
        f.tbsMTFItems->setCurrentIndex(2);
        Type(f.edtMTFAnswer, "X");
        // X is no answer, so the change is refused and the tab bar returns to index 2. The bad
        // text can then be replaced with F, after which the same change succeeds.
        f.tbsMTFItems->setCurrentIndex(0);
        stayedOnTab = f.tbsMTFItems->currentIndex() == 2;
        Type(f.edtMTFAnswer, "F");
        f.tbsMTFItems->setCurrentIndex(0);
        EXPECT_EQ(f.edtMTFAnswer->text(), "T") << "what was typed for the tab comes back";
        // The facility was typed as 0.8 and comes back with two decimals, which shows it was read
        // as a number and formatted again. In entry mode it has no padding.
        EXPECT_EQ(f.edtMTFFacility->text(), "0.80");
        Type(f.edtNumber, "21");
        // Saved from the first tab. The other two items were already taken as their tabs were
        // left, so they need no visit before the save.
        f.btnSave->click();
    });
    dialogs.AnswerMessage(mrRetry);
    ASSERT_TRUE(ShowQuestionStatistics(nullptr, fQuestion.get(), &fBank, &fHistory, -1, false));
    EXPECT_EQ(tabCaption, "Item C");
    EXPECT_TRUE(voidDisables);
    EXPECT_TRUE(stayedOnTab);
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    // One message for the X alone: leaving the second item with Void was accepted.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "Correct Response invalid, please enter one of the following: V,F,T");
    ASSERT_EQ(Text()->Stats().size(), 1u);
    const auto &items = Text()->Stats()[0]->Items();
    ASSERT_EQ(items.size(), 3u);
    auto *first = dynamic_cast<TMTFItemStats *>(items[0].get());
    EXPECT_EQ(first->Answer(), 1);
    EXPECT_FLOAT_EQ(first->Facility(), 0.8f);
    EXPECT_EQ(first->TestQnNo(), 5);
    // Void is stored as -1 and False as 0, so the two remain distinct.
    EXPECT_EQ(dynamic_cast<TMTFItemStats *>(items[1].get())->Answer(), -1);
    EXPECT_EQ(dynamic_cast<TMTFItemStats *>(items[2].get())->Answer(), 0);
    EXPECT_EQ(Text()->Stats()[0]->TestNo(), 21);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
}

TEST_F(ExamStatsWindow, EditingKeepsTheRowInPlaceAndCancelAfterARefusalChangesNothing)
{
    Make(qsSingleCA);
    AddUse<TSCAQnStats>(5, "Latest", EncodeDate(2024, 4, 4), 80, 60);
    auto &edited = AddUse<TSCAQnStats>(4, "Older", EncodeDate(2023, 4, 4), 90, 65);
    edited.SetFacility(0.6f);
    TScriptedDialogService dialogs;
    // A refused save: the mean is read before the duplicate is found; Cancel must leave the record as it was.
    dialogs.DriveDialog([&](QDialog &d) {
        auto &f = static_cast<TfrmExamStats &>(d);
        EXPECT_EQ(f.edtName->text(), "Older");
        EXPECT_FALSE(f.edtName->isReadOnly());
        Type(f.edtMean, "99");
        // Number 5 on 4 April 2024 is exactly the other row's use, so this save must be refused.
        Type(f.edtNumber, "5");
        Type(f.edtDate, StatsEntry::ShortDate(EncodeDate(2024, 4, 4)));
        f.btnSave->click();
        f.btnCancel->click();
    });
    dialogs.AnswerMessage(mrRetry);
    EXPECT_FALSE(ShowQuestionStatistics(nullptr, fQuestion.get(), &fBank, &fHistory, 1, true));
    // The typed 99 must not show here. The edit works on a copy that Cancel throws away, even
    // though the mean itself was valid.
    EXPECT_FLOAT_EQ(edited.Mean(), 65);
    EXPECT_EQ(edited.TestNo(), 4);
    EXPECT_EQ(edited.TestDate(), EncodeDate(2023, 4, 4));

    // A second edit of the same row, this time accepted. The number is not retyped, so it is the
    // one the box was filled with.
    dialogs.DriveDialog([&](QDialog &d) {
        auto &f = static_cast<TfrmExamStats &>(d);
        Type(f.edtName, "Older, corrected");
        Type(f.edtDate, StatsEntry::ShortDate(EncodeDate(2023, 4, 5)));
        f.btnSave->click();
    });
    EXPECT_TRUE(ShowQuestionStatistics(nullptr, fQuestion.get(), &fBank, &fHistory, 1, true));
    EXPECT_EQ(edited.TestName(), "Older, corrected");
    // The facility was not touched. It must come through the save unchanged although the boxes are
    // read as a whole.
    EXPECT_FLOAT_EQ(edited.Facility(), 0.6f);
    // The edited row is rewritten where it stands and does not move to the end as an added one
    // would.
    EXPECT_EQ(Rows(&fHistory), (QStringList{"04/04/2024|5|Latest", "05/04/2023|4|Older, corrected"}));
    EXPECT_EQ(Text()->Stats().size(), 2u);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
}

TEST_F(ExamStatsWindow, TheTextsStatisticsFollowTheRowsAfterASave)
{
    Make(qsSingleCA);
    TQnStats *a = &AddUse<TSCAQnStats>(1, "A", 0, 0, NAN);
    TQnStats *b = &AddUse<TSCAQnStats>(2, "B", 0, 0, NAN);
    // Turns the rows round by their number column, so the history now starts with use 2 while the
    // text still starts with use 1.
    fHistory.sortItems(1, Qt::DescendingOrder);
    // Puts the text's records into the order of the rows. The same objects are kept and only
    // change places, as the pointer checks below show.
    RebuildStatsFromRows(fQuestion.get(), &fHistory);
    ASSERT_EQ(Text()->Stats().size(), 2u);
    EXPECT_EQ(Text()->Stats()[0].get(), b);
    EXPECT_EQ(Text()->Stats()[1].get(), a);
}

} // namespace
