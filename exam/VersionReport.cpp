/*
 * Prints a table that shows, for each position of an examination, which bank question stands there
 * in each version. SetUpVersionReport attaches the callbacks, and PrintBody loads the examination
 * when printing starts, collects the cell texts in one pass and looks them up by version and
 * position. Headings sets the tab stops that the body rows go on using, so it must run before the
 * first row and again after each page break.
 */
#include "exam/VersionReport.h"

#include "data/Defaults.h"
#include "data/Recordset.h"
#include "document/PrintSetup.h"
#include "document/ReportEngine.h"
#include "document/Reports.h"
#include "model/QuestionStyleFactory.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamStore.h"
#include "util/TLHVDefs.h"

#include <QHash>

#include <memory>

namespace
{

// The cell of every stored question row: its bank question number, with the item label of an extended-matching
// row; keyed by examqnno.
QHash<int, QString> Cells(const TExam &exam)
{
    QHash<int, QString> cells;
    for (const TExamQnRef &row : TExamStore().AllRows(exam.ExamNo())) {
        QString cell = QString::number(row.BankQnNo);
        if (QuestionStyleTraits(TQuestionStyle(row.Style)).ItemsAreExamQuestions && row.BankItemNo > 0)
            cell += NumberToText(row.BankItemNo, exam.ItemNumbering());
        cells.insert(row.StoredNumber, cell);
    }
    return cells;
}

void Headings(TReportCanvas &c, double left, int lastVersion)
{
    const TDefaults &d = *Defaults;
    // Stored versions run from -1 to lastVersion, which makes lastVersion + 2 columns. With
    // lastVersion 2 there are four, headed 1 to 4, and stored version -1 appears under 1.
    const int versions = lastVersion + 2;
    c.SetFont(QStringLiteral("Arial"), 12);
    c.SetBold(true);
    c.ClearTabs();
    c.SetTab(left, pjCenter, 1, 0, BOXLINEALL);
    c.SetTab(NA, pjCenter, versions, 0, BOXLINEALL);
    c.PrintTab(d.ExamLabel);
    c.PrintTab(d.BankLabel + QLatin1Char(' ') + d.QuestionLabel + QStringLiteral(" Number"));
    c.NewLine();
    // The first row had one wide cell over all versions; from here each version has its own. These
    // stops are left set for the body.
    c.ClearTabs();
    c.SetTab(left, pjCenter, 1, 0, BOXLINEALL);
    for (int v = 0; v < versions; ++v)
        c.SetTab(NA, pjCenter, 1, 0, BOXLINEALL);
    c.PrintTab(d.QuestionLabel);
    for (int v = 0; v < versions; ++v)
        c.PrintTab(QStringLiteral("Version"));
    c.NewLine();
    c.PrintTab(QStringLiteral("Number"));
    for (int v = 0; v < versions; ++v)
        c.PrintTab(QString::number(v + 1));
    c.NewLine();
    c.SetBold(false);
}

void PrintBody(TReportCanvas &c, int examNo)
{
    if (examNo < 1)
        return;
    auto exam = TExamStore().Load(examNo);
    if (!exam)
        return;
    const int lastVersion = exam->LastVersion();
    const int positions = exam->LastExamQuestionNo();
    if (lastVersion < 0)
        return;
    const QHash<int, QString> cells = Cells(*exam);
    // Centres the table: one column for the number and lastVersion + 2 for the versions, each 1
    // wide. With lastVersion 2 that is 5 in all.
    const double left = (c.PageWidth() - (lastVersion + 3)) / 2.0;
    Headings(c, left, lastVersion);
    for (int p = 1; p <= positions; ++p) {
        // Every other row is shaded.
        c.SetTabShade(p % 2 == 0 ? 15 : 0);
        c.PrintTab(QString::number(exam->GetExamQnNo(p)));
        // A position without a stored row gives an empty text, which is still printed so that the
        // later columns stay in place.
        for (int v = -1; v <= lastVersion; ++v)
            c.PrintTab(cells.value(ExamKey::StoredNumber(v, p)));
        c.NewLine();
        // A page may break only after a full group of five rows, so a new page starts when fewer
        // than 8 lines are left for the next group. The test on positions prevents a last page
        // with headings only.
        if (p % 5 == 0 && p < positions && c.LinesLeft() < 8) {
            c.SetTabShade(-1);
            c.NewPage();
            Headings(c, left, lastVersion);
        }
    }
    c.SetTabShade(-1);
}

} // namespace

void SetUpVersionReport(TReportSystem &report, int examNo)
{
    report.Title = Defaults->ExamLabel + QStringLiteral(" Version Report");
    report.OnBeforePrint = [](TReportCanvas &c) {
        c.SetPaperSize(QStringLiteral("A4"));
        c.SetMargins(0.5, 0.5, 0.5, 0.5);
    };
    report.OnPrintHeader = [](TReportCanvas &c) {
        c.SetFont(QStringLiteral("Arial"), 14);
        c.SetBold(true);
        c.SetYPos(c.SectionTop() + 0.25);
        c.PrintCenter(Defaults->ExamLabel + QStringLiteral(" Version Report"), c.PageWidth() / 2.0);
        c.LineFeed();
        c.LineFeed();
        c.SetBold(false);
    };
    report.OnPrintFooter = [](TReportCanvas &c) { Reports::PrintReportFooter(c); };
    // The number is captured by value because printing happens after this function has returned.
    report.OnPrint = [examNo](TReportCanvas &c) { PrintBody(c, examNo); };
    // From lastVersion 5 on the table is at least 8 columns wide and is laid out in landscape. If
    // the examination cannot be loaded, the orientation stays as it was.
    if (auto exam = TExamStore().Load(examNo))
        report.Orientation = exam->LastVersion() >= 5 ? QPageLayout::Landscape : QPageLayout::Portrait;
}

bool ShowVersionReport(QWidget *owner, int examNo)
{
    // Loaded only to find out whether the examination exists, so that no print dialog opens for a
    // missing one; the report loads it again by number.
    auto exam = TExamStore().Load(examNo);
    if (!exam)
        return false;
    TReportSystem report;
    SetUpVersionReport(report, examNo);
    const QString file = Defaults->ExportFolder() + Defaults->ExamLabel + QStringLiteral(" ") +
                         QString::number(examNo) + QStringLiteral(" Version Report.pdf");
    return ShowPrintSetup(&report, file, ftPDF, owner);
}
