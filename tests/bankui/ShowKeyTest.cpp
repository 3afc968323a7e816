// The colour key: the legend it paints for the ranges and statistic in use, and its small window.
#include "bankui/ShowKey.h"
#include "bankui/BankOverviewLogic.h"

#include <QTableView>
#include <gtest/gtest.h>

namespace
{

class ShowKeyTest : public ::testing::Test
{
protected:
    void SetUp() override { fPrevious = Defaults.Replace(&fSettings); }
    void TearDown() override { Defaults.Replace(fPrevious); }
    QString Text(const TOverviewSheet &sheet, int column, int row) const
    {
        const TOverviewCell *cell = sheet.FindCell(column, row);
        return cell ? cell->Text : QStringLiteral("<none>");
    }
    int Background(const TOverviewSheet &sheet, int column, int row) const
    {
        const TOverviewCell *cell = sheet.FindCell(column, row);
        return cell ? cell->Background : -2;
    }
    TDefaults fSettings;
    TDefaults *fPrevious = nullptr;
};

TEST_F(ShowKeyTest, LegendOfTheRanges)
{
    fSettings.FacilityDescList().Clear();
    // The legend shows a range's limits in column 0 and its colour, here 3, as the background of
    // column 1; the name "Hard" does not appear. Limits are padded to six characters, hence the
    // leading blanks expected below.
    fSettings.FacilityDescList().Add(std::make_unique<TFacilityRange>(TFacilityRange{"Hard", 0.0f, 0.25f, 3}));
    fSettings.FacilityDescList().Add(std::make_unique<TFacilityRange>(TFacilityRange{"Easy", 0.25f, 1.0f, 9}));
    fSettings.OverviewCellValue = ocvFacility;
    TOverviewSheet sheet;
    TfrmShowKey::PaintSheet(sheet, fSettings);
    EXPECT_EQ(Text(sheet, 0, 0), "Facility");
    EXPECT_TRUE(sheet.FindCell(0, 0)->Bold);
    EXPECT_EQ(Text(sheet, 0, 1), "  0.00 to   0.25");
    EXPECT_EQ(Background(sheet, 1, 1), 3);
    EXPECT_EQ(Text(sheet, 0, 2), "  0.25 to   1.00");
    EXPECT_EQ(Background(sheet, 1, 2), 9);
    // The fixed rows follow the ranges: with two ranges they start at row 3, with none at row 1,
    // as the next test checks.
    EXPECT_EQ(Text(sheet, 0, 3), "No History");
    EXPECT_EQ(Background(sheet, 1, 3), ocLightYellow);
    EXPECT_EQ(Text(sheet, 0, 4), "Out Of Range");
    EXPECT_EQ(Background(sheet, 1, 4), ocGrey);
    EXPECT_EQ(Text(sheet, 0, 5), "Mean Point Biserial");
    EXPECT_TRUE(sheet.FindCell(0, 5)->Bold);
    EXPECT_EQ(Text(sheet, 0, 6), "< 0.2");
    EXPECT_EQ(sheet.FindCell(0, 6)->FontColour, ocBlack);
    EXPECT_EQ(Text(sheet, 1, 6), ">= 0.2");
    EXPECT_EQ(sheet.FindCell(1, 6)->FontColour, ocWhite);
    EXPECT_EQ(Background(sheet, 1, 6), ocGrey);
}

TEST_F(ShowKeyTest, WithoutRangesAndForAnotherStatistic)
{
    fSettings.FacilityDescList().Clear();
    fSettings.OverviewCellValue = ocvDiscrimination;
    TOverviewSheet sheet;
    TfrmShowKey::PaintSheet(sheet, fSettings);
    EXPECT_EQ(Text(sheet, 0, 0), "Discrimination");
    EXPECT_EQ(Text(sheet, 0, 1), "No Data");
    EXPECT_EQ(Text(sheet, 0, 2), "Out Of Range");
    EXPECT_EQ(Text(sheet, 0, 3), "Mean Point Biserial");
    EXPECT_EQ(Text(sheet, 0, 4), "< 0.2");
    // Heading, No Data, Out Of Range, second heading and its colour row: five rows when there are
    // no ranges.
    EXPECT_EQ(sheet.RowCount(), 5);

    TfrmShowKey key;
    key.show();
    EXPECT_EQ(key.windowTitle(), "Key");
    EXPECT_TRUE(key.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_GE(key.width(), 177);
    EXPECT_LE(key.width(), 179);
    // Qt's index takes the row first, FindCell the column first, so this is the cell checked above
    // as (0, 1).
    EXPECT_EQ(key.xlsKey->model()->data(key.xlsKey->model()->index(1, 0)).toString(), "No Data");
    EXPECT_EQ(key.xlsKey->selectionMode(), QAbstractItemView::NoSelection);
}

} // namespace
