// The rules of one overview cell (text, background from the facility ranges, font colour from the point
// biserial, bold and underline) and the tree helpers of the overview groups, without a database or a window.
#include "bankui/BankOverviewLogic.h"
#include "bankui/OverviewGroup.h"
#include "model/DisplayQuestion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// A NAN bound means that the range is open on that side. The caption is the same for all ranges
// because no test here looks at it.
void AddRange(TStatsList &list, float lower, float upper, int colour)
{
    list.Add(std::make_unique<TFacilityRange>(TFacilityRange{QStringLiteral("r"), lower, upper, colour}));
}

// Builds a question of BANK1 with just the values a cell depends on. A NAN facility leaves the
// statistic out altogether, as for a question that was never used, while the biserial is set even
// when it is NAN.
std::unique_ptr<TDisplayQuestion> Question(int number, float facility, float biserial)
{
    auto q = std::make_unique<TDisplayQuestion>();
    q->SetBankName(QStringLiteral("BANK1"));
    q->SetNumber(number);
    if (!std::isnan(facility))
        q->DisplayStats().FindOrCreate(-1)->SetStats(dsiFacility, facility);
    q->SetMeanBiserial(biserial);
    return q;
}

// The facility picks the background and the biserial picks the font colour, independently. A
// biserial of 0.2 or more gives white; a lower one or NAN gives black. A question without a
// facility is light yellow yet still white on a biserial of 0.5. A cell that falls in no range is
// underlined.
TEST(OverviewCell, ColoursFollowTheFirstMatchingRangeAndTheBiserial)
{
    TStatsList ranges;
    AddRange(ranges, 0.0f, 0.5f, 2);
    AddRange(ranges, 0.5f, 1.0f, 3);
    const struct {
        float Facility, Biserial;
        int Background, Font;
        bool Underline;
    } cases[] = {
        {0.3f, 0.25f, 2, ocWhite, false}, {0.5f, 0.2f, 2, ocWhite, false}, // both bounds count: the first range wins
        {0.9f, 0.1f, 3, ocBlack, false},  {1.5f, NAN, ocGrey, ocBlack, true}, {NAN, 0.5f, ocLightYellow, ocWhite, true},
    };
    for (const auto &c : cases) {
        auto q = Question(7, c.Facility, c.Biserial);
        // The true says that all questions come from one bank, so the text is the bare number.
        const TOverviewCell cell = TBankOverviewLogic::QuestionCell(*q, true, ocvFacility, &ranges);
        EXPECT_EQ(cell.Text, "7");
        EXPECT_EQ(cell.Background, c.Background) << c.Facility;
        EXPECT_EQ(cell.FontColour, c.Font) << c.Facility;
        EXPECT_EQ(cell.Underline, c.Underline) << c.Facility;
        EXPECT_FALSE(cell.Bold);
        EXPECT_EQ(cell.Question, q.get());
    }
}

// RangeOf returns the position in the list, not the colour: -3 meets the range open below at index
// 1, and 7 the one open above at index 2. NAN matches no range and gives -1.
TEST(OverviewCell, OpenBoundsNoRangesSelectionAndSeveralBanks)
{
    TStatsList open;
    AddRange(open, NAN, NAN, 4); // matches nothing
    AddRange(open, NAN, 0.4f, 5);
    AddRange(open, 0.4f, NAN, 6);
    EXPECT_EQ(TBankOverviewLogic::RangeOf(&open, -3.0f), 1);
    EXPECT_EQ(TBankOverviewLogic::RangeOf(&open, 7.0f), 2);
    EXPECT_EQ(TBankOverviewLogic::RangeOf(&open, NAN), -1);

    // With an empty list, even an ordinary facility of 0.7 counts as out of range: grey and
    // underlined.
    TStatsList none;
    auto q = Question(12, 0.7f, NAN);
    q->SetExamStatus(estSelected);
    const TOverviewCell cell = TBankOverviewLogic::QuestionCell(*q, false, ocvFacility, &none);
    EXPECT_EQ(cell.Background, ocGrey);
    EXPECT_TRUE(cell.Underline);
    EXPECT_TRUE(cell.Bold);
    // With the same-bank argument false, the bank name and a backslash come before the number.
    EXPECT_EQ(cell.Text, "BANK1\\12");
}

// ValueOf reads the statistic that was asked for and gives NAN for one the question does not have,
// here the Ebel score.
TEST(OverviewCell, TheChosenStatisticColoursTheCell)
{
    auto q = Question(1, 0.9f, NAN);
    q->DisplayStats().FindOrCreate(-1)->SetStats(dsiDiscrimination, 0.3f);
    EXPECT_FLOAT_EQ(TBankOverviewLogic::ValueOf(*q, ocvDiscrimination), 0.3f);
    EXPECT_FLOAT_EQ(TBankOverviewLogic::ValueOf(*q, ocvFacility), 0.9f);
    EXPECT_TRUE(std::isnan(TBankOverviewLogic::ValueOf(*q, ocvEbel)));
    // Items that all carry the statistic give their own mean rather than the whole question's.
    q->DisplayStats().FindOrCreate(0)->SetStats(dsiFacility, 0.4f);
    // Both items now have a facility, so the value is (0.4 + 0.6) / 2 = 0.5 and the 0.9 stored
    // under -1 for the whole question no longer counts.
    q->DisplayStats().FindOrCreate(1)->SetStats(dsiFacility, 0.6f);
    EXPECT_FLOAT_EQ(TBankOverviewLogic::ValueOf(*q, ocvFacility), 0.5f);
}

// The depth counts the levels below a group: three under the root, none under the leaf. A path
// leaves out the unnamed root.
TEST(OverviewGroup, DepthPathsAndBranches)
{
    TOverviewGroup root;
    TOverviewGroup *blank = root.AddGroup(QString(), QString());
    TOverviewGroup *top = root.AddGroup("a", "Top");
    TOverviewGroup *mid = top->AddGroup("b", "Middle");
    TOverviewGroup *leaf = mid->AddGroup("c", "Leaf");
    EXPECT_EQ(root.TreeDepth(), 3);
    EXPECT_EQ(leaf->TreeDepth(), 0);
    EXPECT_EQ(leaf->GetTreePath("\\"), "Top\\Middle\\Leaf");
    EXPECT_EQ(blank->GetTreePath("\\"), "");
    // The used count decides what GetBranches returns with false: just the leaf, although its
    // parents lead to it.
    leaf->FUsedCount = 2;
    std::vector<TOverviewGroup *> all, counted;
    root.GetBranches(all, true);
    root.GetBranches(counted, false);
    // With true, the groups come parent first and in the order they were added, without the root
    // itself.
    EXPECT_EQ(all, (std::vector<TOverviewGroup *>{blank, top, mid, leaf}));
    EXPECT_EQ(counted, std::vector<TOverviewGroup *>{leaf});
    // The key was added as "a", so the search ignores case.
    EXPECT_EQ(root.FindChild("A"), top);
    EXPECT_EQ(root.FindChild("x"), nullptr);
}

} // namespace
