// The item preview as a window over a multiple true/false question held in memory: omitted items stay unticked,
// Random never takes one, the uses page from the latest back with their statistics in their shown formats and
// descriptions, a read-only preview keeps every tick, and OK writes the choice into the question.
#include "exam/PreviewItems.h"
#include "model/EMQuestion.h"
#include "model/MTFQuestion.h"
#include "shell/OvdButtons.h"
#include "shell/ScriptedDialogService.h"
#include "tests/model/BankTestSettings.h"
#include "tests/model/QuestionTestSupport.h"
#include "tests/model/StyleTestSupport.h"
#include "util/DateTime.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

// GoogleTest looks up PrintTo through the argument's own namespace, and QString is global, so this
// overload has to stay outside the unnamed namespace below. With it, a failed comparison prints
// the text in quotes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

// Builds one recorded use in which only item 1 has figures. Item 2 carries answer -1 and gets no
// column in the statistics grid, and items 3 to 6 have no entry at all.
std::unique_ptr<TMTFQnStats> Use(TDateTime date, const QString &name, float facility)
{
    auto use = std::make_unique<TMTFQnStats>();
    use->SetTestDate(date);
    use->SetTestName(name);
    auto used = std::make_unique<TMTFItemStats>();
    used->SetItemNo(1);
    used->SetAnswer(1);
    used->SetFacility(facility);
    used->SetPointBiser(0.3125f);
    used->SetItemDisc(0.21f);
    use->Items().push_back(std::move(used));
    auto unused = std::make_unique<TMTFItemStats>();
    unused->SetItemNo(2);
    unused->SetAnswer(-1);
    use->Items().push_back(std::move(unused));
    return use;
}

// Each test gets a fresh six-item question with two earlier uses. The windows borrow fQuestion by
// raw pointer and are locals of the test body, so they are gone before the fixture releases it.
class PreviewItemsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fSettings = std::make_unique<TScopedTestSettings>(QString());
        Defaults->QuestionLabel = "Question";
        Defaults->ItemLabel = "Item";
        Defaults->CorrectLabel = "Correct";
        Defaults->ExamLabel = "Exam";
        Defaults->OmitLabel = "Omit";
        Defaults->DateFormat = "dd/mm/yyyy";
        // The two ranges meet at 0.5. The facilities used below fall well inside them: 0.25 reads
        // as Hard and 0.756 as Easy.
        for (auto [name, lower, upper] : {std::tuple{"Hard", 0.0f, 0.5f}, std::tuple{"Easy", 0.5f, 1.0f}}) {
            auto r = std::make_unique<TFacilityRange>();
            r->Description = QLatin1String(name);
            r->Lower = lower;
            r->Upper = upper;
            Defaults->FacilityDescList().Add(std::move(r));
        }
        fQuestion = NewStyleQuestion(qsMultipleTF, 1, 6, 3);
        // These are zero-based rows, so items 2 and 5 are omitted and rows 0, 2, 3 and 5 remain
        // tickable.
        for (int omitted : {1, 4})
            ItemOf<TItem>(fQuestion->Text(0), omitted)->SetStatus(isOmit);
        // The later use has no name and the earlier one does, so the tests see the exam panel both
        // with and without a name after the date.
        fQuestion->Text(0)->Stats().push_back(Use(EncodeDate(2025, 1, 10), QString(), 0.756f));
        fQuestion->Text(0)->Stats().push_back(Use(EncodeDate(2024, 3, 1), "Spring", 0.25f));
    }
    void TearDown() override { fSettings.reset(); }
    QStringList Ticks(TfrmPreviewItems &d)
    {
        QStringList out;
        for (int i = 0; i < d.lvItems->topLevelItemCount(); ++i)
            out << (d.lvItems->topLevelItem(i)->checkState(0) == Qt::Checked ? "x" : "-");
        return out;
    }
    // Sends a real key press rather than setting the check state, because a direct set would
    // bypass the key handling that the omitted and read-only cases test.
    void Space(TfrmPreviewItems &d, int row)
    {
        d.lvItems->setCurrentItem(d.lvItems->topLevelItem(row));
        QTest::keyClick(d.lvItems, Qt::Key_Space);
    }
    // Joins each row's cells with a bar. A cell without an item reads as empty text, so a blank
    // label still keeps its place, as in "|Easy".
    QStringList Grid(TfrmPreviewItems &d)
    {
        QStringList rows;
        for (int r = 0; r < d.lvStats->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < d.lvStats->columnCount(); ++c)
                cells << (d.lvStats->item(r, c) ? d.lvStats->item(r, c)->text() : QString());
            rows << cells.join('|');
        }
        return rows;
    }
    std::unique_ptr<TScopedTestSettings> fSettings;
    std::unique_ptr<TQuestion> fQuestion;
};

TEST_F(PreviewItemsWindow, UsesPageFromTheLatestWithTheirStatistics)
{
    TfrmPreviewItems d;
    d.Question = fQuestion.get();
    d.show();
    EXPECT_EQ(d.windowTitle(), "Question 3 - Hand");
    EXPECT_EQ(d.lblItems->text(), "Items");
    ASSERT_EQ(d.lvItems->topLevelItemCount(), 6);
    EXPECT_EQ(d.lvItems->topLevelItem(1)->text(1), "Omit");
    EXPECT_EQ(d.pnlExam->text(), " Exam Date:   10/01/2025");
    // From the stored figures, 0.756 shows as " 0.8" with a leading space, 0.3125 as 0.313 and
    // 0.21 as 0.210.
    EXPECT_EQ(Grid(d), (QStringList{"Items used:|A", "Correct:|True", "Facility:| 0.8", "|Easy", "Biserial:|0.313", "|",
                                    "Discrimination:|0.210"}));
    EXPECT_TRUE(d.btnFirst->isEnabled() && d.btnLast->isEnabled() && d.btnPrior->isEnabled());
    EXPECT_FALSE(d.btnNext->isEnabled());
    // Saves a picture only when the variable names a folder. The result of the save is not
    // checked, so it can't fail the test.
    if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
        d.grab().save(dir + "/preview-items-uses.png");
    QTest::mouseClick(d.btnPrior, Qt::LeftButton);
    EXPECT_EQ(d.pnlExam->text(), " Exam Date:   01/03/2024   Spring");
    // value() gives an empty string when the row is missing, so a short grid fails the comparison
    // instead of indexing out of range.
    EXPECT_EQ(Grid(d).value(3), "|Hard");
    EXPECT_FALSE(d.btnPrior->isEnabled());
    EXPECT_TRUE(d.btnNext->isEnabled());
}

TEST_F(PreviewItemsWindow, OmittedItemsStayUntickedAndRandomSkipsThem)
{
    TfrmPreviewItems d;
    d.Question = fQuestion.get();
    d.show();
    Space(d, 1); // omitted
    Space(d, 0);
    EXPECT_EQ(Ticks(d), (QStringList{"x", "-", "-", "-", "-", "-"}));
    QTest::mouseClick(d.btnAll, Qt::LeftButton);
    EXPECT_EQ(Ticks(d), (QStringList{"x", "-", "x", "x", "-", "x"}));
    TScriptedDialogService script;
    // Both replies are queued before the first click and answer the two Random clicks in turn. The
    // lambda copies a pointer to a string literal, which outlives the loop.
    for (const char *count : {"3", "10"})
        script.DriveDialog([count](QDialog &random) {
            auto *edit = random.findChild<QLineEdit *>("edtNumber");
            // Selecting first makes the typed count replace whatever the field already holds.
            edit->selectAll();
            QTest::keyClicks(edit, count);
            random.findChild<QPushButton *>("btnOK")->click();
        });
    QTest::mouseClick(d.btnRandom, Qt::LeftButton);
    const QStringList three = Ticks(d);
    // Which rows are drawn is left open, so only the count and the omitted rows are checked. Four
    // were ticked before, so three also shows that the draw replaces the old ticks.
    EXPECT_EQ(three.count("x"), 3);
    EXPECT_EQ(three[1], "-");
    EXPECT_EQ(three[4], "-");
    EXPECT_EQ(script.Requests().at(0).Caption, "Random Items");
    QTest::mouseClick(d.btnRandom, Qt::LeftButton);
    // Ten is more than the four tickable items, so all four are taken and the full pattern is
    // predictable again.
    EXPECT_EQ(Ticks(d), (QStringList{"x", "-", "x", "x", "-", "x"}));
    QTest::mouseClick(d.btnNone, Qt::LeftButton);
    d.done(mrOK);
    EXPECT_EQ(fQuestion->ExamStatus(), estNone);
    EXPECT_TRUE(script.Problems().isEmpty());
}

TEST_F(PreviewItemsWindow, AReadOnlyPreviewKeepsEveryTickAndOffersClose)
{
    // Selected before the window opens, so row 2 starts ticked.
    ItemOf<TItem>(fQuestion->Text(0), 2)->SetExamStatus(estSelected);
    fQuestion->Text(0)->Stats().clear();
    TfrmPreviewItems d;
    d.Question = fQuestion.get();
    d.ReadOnly = true;
    d.show();
    // One press on a ticked row and one on an unticked row, so neither clearing nor setting gets
    // through.
    Space(d, 2);
    Space(d, 3);
    EXPECT_EQ(Ticks(d), (QStringList{"-", "-", "x", "-", "-", "-"}));
    EXPECT_FALSE(d.btnAll->isVisible());
    EXPECT_FALSE(d.fraButtons->btnOK->isVisible());
    EXPECT_EQ(d.fraButtons->btnCancel->text(), "&Close");
    // No use recorded: an empty panel and no paging.
    EXPECT_EQ(d.pnlExam->text(), "");
    for (QToolButton *b : {d.btnFirst, d.btnPrior, d.btnNext, d.btnLast})
        EXPECT_FALSE(b->isEnabled());
}

TEST_F(PreviewItemsWindow, OkWritesTheTickedItems)
{
    TfrmPreviewItems d;
    d.Question = fQuestion.get();
    d.show();
    Space(d, 2);
    Space(d, 5);
    d.done(mrOK);
    EXPECT_EQ(fQuestion->ExamStatus(), estSelected);
    // Rows count from 0 but the selection holds item numbers from 1, so rows 2 and 5 come back as
    // 3 and 6.
    EXPECT_EQ(fQuestion->SelectedItems().ToQStringList(), (QStringList{"3", "6"}));
}

// An extended-matching item's answer shows as the text of the option it names, not as that option's label.
TEST_F(PreviewItemsWindow, AnExtendedMatchingAnswerShowsTheOptionsText)
{
    auto q = NewStyleQuestion(qsExtended, 1, 2, 4);
    auto *em = dynamic_cast<TEMQuestion *>(q->Text(0));
    // Stops here if the cast gives null, as em is dereferenced below.
    ASSERT_TRUE(em);
    for (int o = 0; o < 3; ++o) {
        auto option = std::make_unique<TEMOption>();
        option->CreateOption(o + 1);
        option->SetText(Rtf(QStringLiteral("Option %1 text").arg(o + 1)));
        em->Options().push_back(std::move(option));
    }
    // Answers name options from 1, so 2 shows "Option 2 text", while 0 names none and leaves the
    // cell blank.
    em->Stem(0)->SetAnswer(2);
    em->Stem(1)->SetAnswer(0);
    TfrmPreviewItems d;
    d.Question = q.get();
    d.show();
    ASSERT_EQ(d.lvItems->topLevelItemCount(), 2);
    const int answer = 3;
    EXPECT_EQ(d.lvItems->headerItem()->text(answer), "Answer");
    EXPECT_EQ(d.lvItems->topLevelItem(0)->text(answer), "Option 2 text");
    EXPECT_EQ(d.lvItems->topLevelItem(1)->text(answer), "");
}

} // namespace
