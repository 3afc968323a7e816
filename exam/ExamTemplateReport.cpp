// The examination template's printed definition: what the template window's Print puts on the page.
#include "data/Defaults.h"
#include "exam/ExamTemplate.h"
#include "util/DateTime.h"
#include "util/StringUtils.h"
#include "util/SysUtils.h"

#include <QString>
#include <QStringList>

// Draws the report on a TReportCanvas: margins, page header, body and footer each have their own
// function, and all they share is the canvas with its font, colour, tabs and position. The body
// writes one sentence for each filter it finds switched on, then a table with one row per entry of
// r.Rows, in that order. The header and body take their wording from the global Defaults, which
// must exist before they run. When r.Selecting is set, the table grows from three columns to five
// and marks the groups whose selection misses their limits.
void SetUpTemplateReport(TReportCanvas &c)
{
    c.SetMargins(0.5, 0.5, 0.5, 0.5);
}

// Leaves the canvas at 11 point, not bold, one blank line below the titles.
void PrintTemplateHeader(TReportCanvas &c, const QString &bankFileName)
{
    const TDefaults &d = *Defaults;
    c.SetFont(QStringLiteral("Arial"), 14);
    c.SetBold(true);
    c.SetFontColor(Qt::black);
    c.SetYPos(c.SectionTop() + 0.25);
    const double middle = (c.SectionLeft() + c.SectionRight()) / 2;
    c.PrintCenter(d.ExamLabel + QStringLiteral(" Template Definition"), middle);
    c.NewLine();
    c.PrintCenter(d.BankLabel + QStringLiteral(" Name: ") + bankFileName, middle);
    c.NewLine();
    c.NewLine();
    c.SetBold(false);
    c.SetFont(QStringLiteral("Arial"), 11);
}

void PrintTemplateFooter(TReportCanvas &c)
{
    c.SetFont(QStringLiteral("Arial"), 8);
    c.SetBold(false);
    c.SetFontColor(Qt::black);
    c.GotoFooter();
    // Read once, so the date and the time printed belong to the same moment.
    const TDateTime now = Now();
    c.PrintLeft(QStringLiteral("Report prepared on ") +
                    FormatDateTime(QStringLiteral("dddddd"), now, LocalFormatSettings()) + QStringLiteral(" at ") +
                    FormatDateTime(QStringLiteral("hh:nn"), now),
                c.SectionLeft());
    c.PrintRight(QStringLiteral("Page %1").arg(c.CurrentPage()), c.SectionRight());
}

namespace
{

// Sets one tab per entry of shades, which must not be empty because the first entry is read
// unconditionally. The name column is 4 wide and the number columns 0.75 each.
void TableTabs(TReportCanvas &c, const TTemplateReport &r, const std::vector<int> &shades)
{
    c.ClearTabs();
    // The same choice as in PrintTemplateBody, so the table starts level with the filter
    // sentences.
    const double x = r.Selecting ? 0.5 : 1.0;
    c.SetTab(x, pjLeft, 4, 5, BOXLINENONE, shades[0]);
    for (std::size_t i = 1; i < shades.size(); ++i)
        c.SetTab(NA, pjLeft, 0.75, 5, BOXLINENONE, shades[i]);
}

// Replaces the tabs with unshaded ones, so a row printed afterwards has to set its own again.
void TableHeading(TReportCanvas &c, const TTemplateReport &r)
{
    const std::size_t columns = r.Selecting ? 5 : 3;
    TableTabs(c, r, std::vector<int>(columns, 0));
    c.SetBold(true);
    c.SetFontColor(Qt::black);
    c.PrintTab(r.FirstHeading);
    c.PrintTab(r.Percentage ? QStringLiteral("Percent") : QStringLiteral("Min."));
    c.PrintTab(r.Percentage ? QStringLiteral("Count") : QStringLiteral("Max."));
    if (r.Selecting) {
        c.PrintTab(QStringLiteral("Found"));
        c.PrintTab(QStringLiteral("Selected"));
    }
    c.SetBold(false);
    c.NewLine();
}

} // namespace

void PrintTemplateBody(TReportCanvas &c, const TTemplateReport &r)
{
    const TDefaults &d = *Defaults;
    const QString q = d.QuestionLabel;
    const TTemplateSettings &s = r.Settings;
    const double x = r.Selecting ? 0.5 : 1.0;
    c.SetFont(QStringLiteral("Arial"), 11);
    auto line = [&](const QString &text, double at) {
        c.PrintLeft(text, at);
        c.NewLine();
    };
    // -1 means the filter is off, while 0 is a real limit and is printed.
    if (s.NewQuestions >= 0)
        line(QStringLiteral("Include all new ") + q + QStringLiteral("s up to a maximum of ") +
                 QString::number(s.NewQuestions),
             x);
    // Here 0 is the off value, unlike the filters around it, which use -1.
    if (s.TestQuestions >= 1)
        line(QStringLiteral("Include all ") + d.TestQnLabel + QLatin1Char(' ') + q +
                 QStringLiteral("s up to a maximum of ") + QString::number(s.TestQuestions),
             x);
    if (s.UsedMonths >= 0)
        line(QStringLiteral("Exclude all ") + q + QStringLiteral("s used in the past ") +
                 QString::number(s.UsedMonths) + QStringLiteral(" months"),
             x);
    if (s.OmitQuestions >= 0)
        line(QStringLiteral("Include ") + q + QStringLiteral("s marked '") + d.OmitLabel + QLatin1Char('\''), x);
    // The format pads to six characters, so 0.5 becomes "  0.50" and is trimmed to "0.50".
    auto bound = [](float v) { return Format(QStringLiteral("%6.2f"), {double(v)}).trimmed(); };
    auto statistic = [&](bool on, const char *what, float low, float high) {
        if (on)
            line(QStringLiteral("Include only ") + q + QLatin1String(what) + bound(low) + QStringLiteral(" and ") +
                     bound(high),
                 x);
    };
    statistic(s.Facility, "s with mean facility between ", s.FacilityLow, s.FacilityHigh);
    statistic(s.PointBiserial, "s with mean point biserial correlation coefficient between ", s.PointBiserialLow,
              s.PointBiserialHigh);
    statistic(s.Discrimination, "s with mean discrimination between ", s.DiscriminationLow, s.DiscriminationHigh);
    if (s.MostRecent && s.AnyStatistics())
        line(QStringLiteral("Most recent statistics only"), x + 0.25);
    c.NewLine();

    TableHeading(c, r);
    int index = 0;
    for (const TTemplateGroup *g : r.Rows) {
        // Breaks the page before the row is started, so the heading is repeated above it. The
        // index runs on, which keeps the shading alternating across pages.
        if (c.LinesLeft() < 5) {
            c.NewPage();
            TableHeading(c, r);
        }
        const int shade = index++ % 2 == 0 ? 15 : 0;
        const QString first =
            r.Percentage ? Format(QStringLiteral("%3.2f"), {double(g->Percent)}).trimmed() : QString::number(g->Min);
        const QString second = QString::number(r.Percentage ? TemplatePercentCount(r.Required, g->Percent) : g->Max);
        // One flag per column, in the order of the cells below: name, first number, second number,
        // found, selected.
        std::vector<bool> red(r.Selecting ? 5 : 3, false);
        // A negative Found means there is no result for the group, so nothing is marked and both
        // result cells stay blank.
        if (r.Selecting && g->Found >= 0) {
            // A Max of 0 sets no upper limit. With Max 5 and 6 selected, the second number and the
            // selected count turn red.
            if (!r.Objectives && g->Max != 0 && g->Selected > g->Max)
                red[2] = red[4] = true;
            if (r.Objectives && g->Selected < g->Min)
                red[1] = red[2] = red[4] = true;
        }
        std::vector<int> shades;
        for (bool mark : red)
            shades.push_back(mark ? 50 : shade);
        TableTabs(c, r, shades);
        QStringList cells{g->Name, first, second};
        // Blank cells are still added, so that each cell meets its own tab and its own flag in
        // red.
        if (r.Selecting)
            cells << (g->Found < 0 ? QString() : QString::number(g->Found))
                  << (g->Found < 0 ? QString() : QString::number(g->Selected));
        for (int i = 0; i < cells.size(); ++i) {
            c.SetFontColor(red[std::size_t(i)] ? Qt::red : Qt::black);
            c.PrintTab(cells[i]);
        }
        c.SetFontColor(Qt::black);
        c.NewLine();
    }
}
