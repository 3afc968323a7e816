/*
 * Checks how the statistics bands move between grid rows and stored bands, and how the options
 * page edits them. CheckBands walks the rows in order, takes each lower bound from the band stored
 * before it and reports the row where the order breaks; BandRowsOf goes the other way. The tests
 * that open TfrmOptions put their own TDefaults in place with Defaults.Replace. They close the
 * dialog's block before they put the previous object back, so the dialog never outlives the
 * settings it was opened on.
 */
#include "data/Defaults.h"
#include "shell/Options.h"
#include "shell/OptionsStore.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Bounds are passed as text, just as a user types them in the grid, so unreadable input can be
// tested as well. Each row starts out white.
std::vector<TBandRow> Rows(std::initializer_list<std::pair<const char *, const char *>> rows)
{
    std::vector<TBandRow> result;
    for (const auto &[description, upper] : rows)
        result.push_back({QString::fromLatin1(description), QString::fromLatin1(upper), Qt::white});
    return result;
}

// Rows carry upper bounds only. From a first lower bound of 0, the uppers 0.3, 0.7 and 1.0 become
// 0 to 0.3, 0.3 to 0.7 and 0.7 to 1. A list with nothing but rows without a description is valid
// and gives no bands.
TEST(BandsTest, LowerBoundsChainFromTheFirstLowerBound)
{
    const struct {
        std::vector<TBandRow> rows;
        float firstLower;
        std::vector<std::pair<float, float>> bounds; // lower, upper per stored band
    } cases[] = {
        {Rows({{"Hard", "0.3"}, {"Mid", "0.7"}, {"Easy", "1.0"}}), 0.0f, {{0.0f, 0.3f}, {0.3f, 0.7f}, {0.7f, 1.0f}}},
        {Rows({{"Poor", "0.2"}, {"Good", "1.0"}}), -1.0f, {{-1.0f, 0.2f}, {0.2f, 1.0f}}},
        // A row without a description is skipped; the next band starts where the stored one before it ended.
        {Rows({{"A", "0.4"}, {"", "0.5"}, {"C", "0.9"}}), 0.0f, {{0.0f, 0.4f}, {0.4f, 0.9f}}},
        // Equal upper bounds are allowed.
        {Rows({{"A", "0.5"}, {"B", "0.5"}}), 0.0f, {{0.0f, 0.5f}, {0.5f, 0.5f}}},
        {Rows({{"", "1.0"}}), 0.0f, {}},
    };
    for (const auto &c : cases) {
        const TBandCheck check = CheckBands(c.rows, c.firstLower, false);
        ASSERT_TRUE(check.Ok);
        ASSERT_EQ(check.Bands.size(), c.bounds.size());
        for (size_t i = 0; i < c.bounds.size(); ++i) {
            EXPECT_FLOAT_EQ(check.Bands[i].Lower, c.bounds[i].first) << i;
            EXPECT_FLOAT_EQ(check.Bands[i].Upper, c.bounds[i].second) << i;
        }
    }
}

// The failing row is the index in the grid, with skipped rows counted: in the second case C is
// compared with the 0.5 of A, not with the 0.1 of the blank row, and is reported as row 2. After a
// failure no bands are returned, not even those before the failing row.
TEST(BandsTest, ADescendingOrUnreadableBoundFailsAtItsRow)
{
    const struct {
        std::vector<TBandRow> rows;
        float firstLower;
        int failingRow;
    } cases[] = {
        {Rows({{"A", "0.5"}, {"B", "0.4"}}), 0.0f, 1},
        {Rows({{"A", "0.5"}, {"", "0.1"}, {"C", "0.3"}}), 0.0f, 2},
        // Unreadable counts as 0: fine after a lower bound of -1, not after a band that ends above 0.
        {Rows({{"A", "0.2"}, {"B", "abc"}}), 0.0f, 1},
        {Rows({{"A", "-0.5"}}), 0.0f, 0},
    };
    for (const auto &c : cases) {
        const TBandCheck check = CheckBands(c.rows, c.firstLower, false);
        EXPECT_FALSE(check.Ok);
        EXPECT_EQ(check.FailingRow, c.failingRow);
        EXPECT_TRUE(check.Bands.empty());
    }
    // "x" counts as 0, which is not below the first lower bound of -1, so the row passes.
    EXPECT_TRUE(CheckBands(Rows({{"A", "x"}}), -1.0f, false).Ok);
}

// A colour that is not in the palette, such as 0x123456, gives index 0, the same as black. The
// QColor constructor used here ignores the alpha bits, so 0x000000 means opaque black.
TEST(BandsTest, ColoursMapToTheLowestPaletteIndex)
{
    const struct {
        QRgb colour;
        int index;
    } cases[] = {{0x000000, 0},
                 {0xFFFFFF, 1},
                 {0xFF0000, 2},
                 {0x00FFFF, 7},
                 {0x808080, 15},
                 // The whole palette counts, also the entries beyond the first 16.
                 {0x9999FF, 16},
                 {0xFFFF99, 35},
                 {0x333333, 55},
                 {0x123456, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(OverviewPaletteIndex(QColor(c.colour)), c.index) << std::hex << c.colour;
    std::vector<TBandRow> rows = Rows({{"A", "0.5"}});
    rows[0].Colour = QColor(0x00FF00);
    EXPECT_EQ(CheckBands(rows, 0.0f, true).Bands.at(0).Colour, 3);

    // A band of light yellow (35) shown in the grid and stored again keeps its colour.
    TStatsList bands;
    bands.Add(std::make_unique<TFacilityRange>(TFacilityRange{"Mid", 0.0f, 0.5f, 35}));
    EXPECT_EQ(CheckBands(BandRowsOf(bands), 0.0f, true).Bands.at(0).Colour, 35);
}

// Bounds are rounded to at most three decimals and lose trailing zeros: 0.33333 shows as 0.333 and
// 1 as "1". An empty list still gives one blank row with the upper bound "1.0", so the grid has a
// row to edit.
TEST(BandsTest, GridRowsShowBoundsToThreeDecimals)
{
    TStatsList bands;
    bands.Add(std::make_unique<TFacilityRange>(TFacilityRange{"Low", 0.0f, 0.33333f, 2}));
    bands.Add(std::make_unique<TFacilityRange>(TFacilityRange{"High", 0.33333f, 1.0f, 5}));
    const std::vector<TBandRow> rows = BandRowsOf(bands);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Upper, "0.333");
    EXPECT_EQ(rows[1].Upper, "1");
    EXPECT_EQ(rows[0].Colour, QColor(Qt::red));
    TStatsList none;
    const std::vector<TBandRow> empty = BandRowsOf(none);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].Upper, "1.0");
    EXPECT_TRUE(empty[0].Description.isEmpty());
}

// The Statistics page shows a band of a colour beyond the first sixteen (35, light yellow) in that colour.
TEST(BandsTest, ThePageShowsAColourFromTheWholePalette)
{
    TDefaults d;
    d.FacilityDescList().Clear();
    d.FacilityDescList().Add(std::make_unique<TFacilityRange>(TFacilityRange{"Mid", 0.0f, 0.5f, 35}));
    // Replace hands back the object that was in use, which must be put back at the end because
    // Defaults is shared by the whole test program.
    TDefaults *previous = Defaults.Replace(&d);
    {
        TfrmOptions dlg;
        dlg.FillPages();
        dlg.SetActivePage(dlg.tbsStatistics);
        dlg.resize(760, 560);
        dlg.show();
        EXPECT_EQ(dlg.RowColour(0), QColor(0xFFFF99));
        // The picture is saved only when the variable names a folder; the checks do not depend on
        // it.
        const QString folder = qEnvironmentVariable("TH_KEEP_TEST_OUTPUT");
        if (!folder.isEmpty())
            dlg.grab().save(folder + QStringLiteral("/options-statistics.png"));
    }
    Defaults.Replace(previous);
}

TEST(BandsTest, GridButtonsInsertAppendAndResetTheLastBand)
{
    TDefaults d;
    d.FacilityDescList().Clear();
    // An empty list is what gives the second grid its single blank row, checked further down.
    d.DiscrimDescList().Clear();
    d.FacilityDescList().Add(std::make_unique<TFacilityRange>(TFacilityRange{"Low", 0.0f, 0.5f, 2}));
    d.FacilityDescList().Add(std::make_unique<TFacilityRange>(TFacilityRange{"High", 0.5f, 1.0f, 3}));
    TDefaults *previous = Defaults.Replace(&d);
    {
        TfrmOptions dlg;
        dlg.FillPages();
        auto click = [&](const char *name) {
            QTest::mouseClick(dlg.findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
        };
        QTableWidget *facility = dlg.sgdFacility;
        // Insert works at the current row, so "High" moves from row 1 to row 2.
        facility->setCurrentCell(1, 0);
        click("btnInsertFacility");
        ASSERT_EQ(facility->rowCount(), 3);
        EXPECT_TRUE(facility->item(1, 0)->text().isEmpty());
        EXPECT_EQ(dlg.RowColour(1), QColor(Qt::white));
        EXPECT_EQ(facility->item(2, 0)->text(), "High");
        EXPECT_EQ(dlg.RowColour(2), QColor(Qt::green)); // the colour moves down with its row
        click("btnAppendFacility");
        EXPECT_EQ(facility->rowCount(), 4);
        // Three of the four rows go; the last one is the special case below.
        for (int i = 0; i < 3; ++i)
            click("btnDeleteFacility");
        ASSERT_EQ(facility->rowCount(), 1);
        // The last row cannot be removed. Deleting it clears the description and resets the upper
        // bound, to 100 in this grid and to 1 in the other.
        click("btnDeleteFacility");
        EXPECT_EQ(facility->rowCount(), 1);
        EXPECT_TRUE(facility->item(0, 0)->text().isEmpty());
        EXPECT_EQ(facility->item(0, 1)->text(), "100");

        QTableWidget *discrim = dlg.sgdDiscrim;
        ASSERT_EQ(discrim->rowCount(), 1);
        EXPECT_EQ(discrim->item(0, 1)->text(), "1.0");
        click("btnDeleteDiscrim");
        EXPECT_EQ(discrim->item(0, 1)->text(), "1");
        // Empty descriptions store no bands at all.
        EXPECT_TRUE(dlg.StoreOptions());
    }
    // The two bands put in at the start are gone as well, so storing replaces the list and does
    // not add to it.
    EXPECT_EQ(d.FacilityDescCount(), 0);
    EXPECT_EQ(d.DiscrimDescCount(), 0);
    Defaults.Replace(previous);
}

} // namespace
