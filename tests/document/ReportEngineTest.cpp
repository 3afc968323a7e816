// The report engine: events, paging, tabs, text blocks and what each page records.
#include "document/ReportEngine.h"
#include "tests/document/ReportTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Copies the contents in the order in which TextRuns gives them, so that the first element can be
// checked as the header.
std::vector<QString> PageTexts(const TReportDocument &doc, int page)
{
    std::vector<QString> texts;
    for (const TReportItem *run : doc.TextRuns(page))
        texts.push_back(run->Content);
    return texts;
}

bool Contains(const std::vector<QString> &texts, const QString &text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(ReportEngine, PagesCarryHeaderFooterAndNumberAndTheBodyStaysAboveTheBottomMargin)
{
    TReportSystem system;
    reporttest::SetUpSample(system, 120, QPageLayout::Portrait);
    const auto doc = system.Generate();
    // The paging checks need at least one page break, so the test stops here if the 120 rows fit
    // on one page.
    ASSERT_GE(doc->PageCount(), 2);
    int rowsSeen = 0;
    for (int p = 0; p < doc->PageCount(); ++p) {
        SCOPED_TRACE(p);
        const TReportPage &page = doc->Pages[size_t(p)];
        // The sizes are in inches; A4 is 210 x 297 mm, which is 8.27 x 11.69.
        EXPECT_NEAR(page.Width, 8.27, 0.01);
        EXPECT_NEAR(page.Height, 11.69, 0.01);
        const auto texts = PageTexts(*doc, p);
        EXPECT_EQ(texts.front(), QStringLiteral("Questions & Answers <Report>"));
        EXPECT_TRUE(Contains(texts, QStringLiteral("Page %1").arg(p + 1)));
        for (const TReportItem *run : doc->TextRuns(p)) {
            if (run->Content.startsWith(QLatin1String("Row "))) {
                ++rowsSeen;
                // The 0.15 inch leaves room for the row's own height. Checking the top edge alone
                // would accept a row that starts above the margin and prints into the footer.
                EXPECT_LE(run->Top + 0.15, page.Height - page.MarginBottom + 1e-6) << run->Content.toStdString();
            }
            if (run->Content.startsWith(QLatin1String("Page "))) {
                EXPECT_GE(run->Top, page.Height - page.MarginBottom - 1e-6) << "the footer sits below the body";
                EXPECT_NEAR(run->X + run->Width, page.Width - page.MarginRight, 1e-6) << "right-aligned";
            }
        }
    }
    EXPECT_EQ(rowsSeen, 120) << "every row printed exactly once";
}

TEST(ReportEngine, LandscapeFromBeforePrintTurnsThePage)
{
    TReportSystem system;
    // Three rows keep the sample on one page even at the smaller height of a landscape sheet.
    reporttest::SetUpSample(system, 3, QPageLayout::Landscape);
    const auto doc = system.Generate();
    ASSERT_EQ(doc->PageCount(), 1);
    EXPECT_NEAR(doc->Pages[0].Width, 11.69, 0.01);
    EXPECT_NEAR(doc->Pages[0].Height, 8.27, 0.01);
    EXPECT_EQ(doc->Pages[0].Orientation, QPageLayout::Landscape);
}

TEST(ReportEngine, TabCellsFollowEachOtherWithJustificationShadeAndFrames)
{
    TReportSystem system;
    system.OnPrint = [](TReportCanvas &c) {
        c.SetFont(QStringLiteral("Arial"), 12);
        // The cell starts at 0.75 inch and is 1.5 wide. The inner margin of 10 hundredths puts
        // left-aligned text at 0.85.
        c.SetTab(0.75, pjLeft, 1.5, 10, BOXLINEALL, 0);
        // NA places a cell directly after the one before it, here from 2.25 to 3.75, so
        // right-aligned text ends at 3.65.
        c.SetTab(NA, pjRight, 1.5, 10, BOXLINELEFT | BOXLINETOP, 15);
        // This cell runs from 3.75 to 5.75 and its centred text has its middle at 4.75.
        c.SetTab(NA, pjCenter, 2.0, 0, BOXLINENONE, 0);
        c.PrintTab(QStringLiteral("left"));
        c.PrintTab(QStringLiteral("right"));
        c.PrintTab(QStringLiteral("centre"));
        c.PrintTab(QStringLiteral("beyond the last tab"));
        c.NewLine();
        c.PrintTab(QStringLiteral("next line"));
    };
    const auto doc = system.Generate();
    std::vector<const TReportItem *> texts, lines, fills;
    // Sorts the page's items by kind; what is neither text nor line is counted as a fill.
    for (const TReportItem &i : doc->Pages[0].Items)
        (i.Kind == TReportItem::Text ? texts : i.Kind == TReportItem::Line ? lines : fills).push_back(&i);
    ASSERT_EQ(texts.size(), 4u) << "text for a tab that does not exist is dropped";
    EXPECT_NEAR(texts[0]->X, 0.85, 1e-9) << "inner margin in hundredths of an inch";
    EXPECT_NEAR(texts[1]->X + texts[1]->Width, 0.75 + 3.0 - 0.1, 1e-9);
    EXPECT_NEAR(texts[2]->X + texts[2]->Width / 2, 3.75 + 1.0, 1e-9);
    EXPECT_NEAR(texts[3]->X, 0.85, 1e-9) << "a new line starts at the first tab again";
    EXPECT_GT(texts[3]->Top, texts[0]->Top);
    // Four lines frame the first cell and two the second, the third has none, and the first cell
    // on the new line adds four more.
    EXPECT_EQ(lines.size(), 4u + 2u + 4u);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]->Shade, 15);
    // The shade covers the full cell, without the inner margin that applies to text.
    EXPECT_NEAR(fills[0]->X, 2.25, 1e-9);
    EXPECT_NEAR(fills[0]->X2, 3.75, 1e-9);
    // A shade of 15 percent leaves 85 percent of white: 255 x 0.85 = 216.75, rounded to 217.
    EXPECT_EQ(fills[0]->Color, QColor(217, 217, 217));
}

// A heading wider than its tab cell does not run into the next one: the next text goes to the next cell it clears
// by a blank, and past the last cell to the next half inch, as a word processor passes a stop the text reached.
// Framed cells of a table stay where they are.
TEST(ReportEngine, TextThatReachesTheNextPlainCellPushesTheRestOn)
{
    TReportSystem system;
    system.OnPrint = [](TReportCanvas &c) {
        c.SetFont(QStringLiteral("Arial"), 12);
        c.SetBold(true);
        // The four plain cells start at 0.75, 2.25, 3.75 and 5.25 inches.
        c.SetTab(0.75, pjLeft, 1.5);
        c.SetTab(NA, pjLeft, 1.5);
        c.SetTab(NA, pjLeft, 1.5);
        c.SetTab(NA, pjLeft, 6.0);
        for (const char *heading : {"Examination No:", "Examination Date and Time:", "Question No:", "Name:"})
            c.PrintTab(QString::fromLatin1(heading));
        c.NewLine();
        c.SetBold(false);
        for (const char *value : {"1", "19/12/2026", "5", "Finals"})
            c.PrintTab(QString::fromLatin1(value));
        c.NewLine();
        c.SetTab(0.75, pjLeft, 0.5, 0, BOXLINEALL);
        // Drops the plain cells together with the framed one just added, so the two calls that
        // follow define the whole line.
        c.ClearTabs();
        c.SetTab(0.75, pjLeft, 0.5, 0, BOXLINEALL);
        c.SetTab(NA, pjLeft, 0.5, 0, BOXLINEALL);
        c.PrintTab(QStringLiteral("A framed cell too narrow"));
        c.PrintTab(QStringLiteral("next"));
    };
    const auto doc = system.Generate();
    std::vector<const TReportItem *> texts;
    for (const TReportItem &i : doc->Pages[0].Items)
        if (i.Kind == TReportItem::Text)
            texts.push_back(&i);
    ASSERT_EQ(texts.size(), 10u) << "no text is lost";
    // The least gap between two texts: 12 points are 1/6 inch, and 0.27 of that is 0.045 inch.
    const double blank = 12.0 / 72 * 0.27;
    for (int i = 0; i + 1 < 4; ++i)
        EXPECT_GE(texts[size_t(i) + 1]->X - (texts[size_t(i)]->X + texts[size_t(i)]->Width), blank)
            << texts[size_t(i)]->Content.toStdString() << " runs into " << texts[size_t(i) + 1]->Content.toStdString();
    EXPECT_NEAR(texts[0]->X, 0.75, 1e-9);
    EXPECT_NEAR(texts[1]->X, 2.25, 1e-9);
    // The heading starting at 2.25 reaches beyond 3.75, so the next one takes the fourth cell.
    // That leaves no cell for the last heading.
    EXPECT_NEAR(texts[2]->X, 5.25, 1e-9) << "the date heading passes the third cell";
    // The tiny addition keeps a position a hair below a multiple of 0.5 from giving a remainder of
    // nearly 0.5 instead of 0.
    EXPECT_NEAR(std::fmod(texts[3]->X + 1e-9, 0.5), 0, 1e-6) << "past the last cell: the next half inch";
    // The values of a line whose cells all clear stay in their cells.
    EXPECT_NEAR(texts[4]->X, 0.75, 1e-9);
    EXPECT_NEAR(texts[5]->X, 2.25, 1e-9);
    EXPECT_NEAR(texts[6]->X, 3.75, 1e-9);
    EXPECT_NEAR(texts[7]->X, 5.25, 1e-9);
    // Table cells keep their place.
    EXPECT_NEAR(texts[9]->X, 1.25, 1e-9);
}

TEST(ReportEngine, TextBlocksWrapInsideTheirEdgesAndGoOnOverPageBreaks)
{
    QString words;
    for (int i = 0; i < 400; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    // The last word is wider than the two-inch block and has no blank to wrap at, so it has to be
    // broken inside the word.
    words += QStringLiteral("averyveryveryverylongwordwithoutanyblankatallthatcannotfitontoasinglelineofthebox");
    int lines = 0;
    TReportSystem system;
    system.OnBeforePrint = [](TReportCanvas &c) { c.SetMargins(0.5, 0.5, 0.5, 0.5); };
    system.OnPrintHeader = [](TReportCanvas &c) {
        c.SetFont(QStringLiteral("Arial"), 12);
        c.PrintLn(QStringLiteral("Header"));
        c.NewPage(); // ignored inside the header
    };
    system.OnPrint = [&](TReportCanvas &c) {
        // Starting five lines above the bottom forces a page break early in the block.
        c.SetYPos(c.SectionBottom() - 5 * c.LineHeight());
        EXPECT_EQ(c.LinesLeft(), 5);
        // The block has to stay between 2.0 and 4.0 inches. The number of lines it returns is
        // compared below with the text runs found on the pages.
        lines = c.PrintBlock(words, 2.0, 4.0);
    };
    const auto doc = system.Generate();
    ASSERT_GE(doc->PageCount(), 2);
    int printed = 0;
    QString joined;
    for (int p = 0; p < doc->PageCount(); ++p)
        for (const TReportItem *run : doc->TextRuns(p)) {
            if (run->Content == QLatin1String("Header"))
                continue;
            ++printed;
            // The pieces are joined without a separator, so the parts of the broken word form the
            // whole word again.
            joined += run->Content;
            EXPECT_GE(run->X, 2.0 - 1e-9);
            EXPECT_LE(run->X + run->Width, 4.0 + 1e-6) << run->Content.toStdString();
            EXPECT_LE(run->Top, doc->Pages[size_t(p)].Height - 0.5 + 1e-6);
        }
    EXPECT_EQ(printed, lines);
    EXPECT_TRUE(joined.startsWith(QLatin1String("word0 word1")));
    EXPECT_TRUE(joined.endsWith(QLatin1String("asinglelineofthebox"))) << "nothing lost in the broken word";
    for (int p = 0; p < doc->PageCount(); ++p)
        EXPECT_EQ(doc->TextRuns(p).front()->Content, QStringLiteral("Header")) << "one header per page";
}

TEST(ReportEngine, AnEmptyBodyStillGivesOnePageAndAFailingEventReachesTheCaller)
{
    TReportSystem system;
    int footers = 0;
    system.OnPrintFooter = [&](TReportCanvas &) { ++footers; };
    // There is no OnPrint handler at this point, yet the page and its footer are still produced.
    EXPECT_EQ(system.Generate()->PageCount(), 1);
    EXPECT_EQ(footers, 1);
    // The same system is used again with a body that throws; Generate must pass the exception on
    // instead of returning a partial document.
    system.OnPrint = [](TReportCanvas &) { throw std::runtime_error("query failed"); };
    EXPECT_THROW(system.Generate(), std::runtime_error);
}

} // namespace
