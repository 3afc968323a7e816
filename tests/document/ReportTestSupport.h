#pragma once
// A sample code-drawn report (header, footer with page numbers, a shaded tab table running over several pages)
// and helpers that look at report files from outside with the command-line tools.
#include "document/ReportEngine.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace reporttest
{

// A landscape or portrait A4 report with margins of 0.5 inch; rows lines of a four-column table whose second
// column is right-aligned and whose rows alternate between 0 and 15 % shading.
inline void SetUpSample(TReportSystem &system, int rows, QPageLayout::Orientation orientation)
{
    system.Title = QStringLiteral("Sample Report");
    system.OnBeforePrint = [orientation](TReportCanvas &c) {
        c.SetOrientation(orientation);
        c.SetPaperSize(QStringLiteral("A4"));
        c.SetMargins(0.5, 0.5, 0.5, 0.5);
    };
    system.OnPrintHeader = [](TReportCanvas &c) {
        c.SetFont(QStringLiteral("Arial"), 14);
        c.SetBold(true);
        c.SetYPos(c.SectionTop() + 0.25);
        c.PrintCenter(QStringLiteral("Questions & Answers <Report>"), c.PageWidth() / 2);
        c.NewLine();
        c.NewLine();
        c.SetFont(QStringLiteral("Arial"), 10);
        c.SetBold(false);
    };
    system.OnPrintFooter = [](TReportCanvas &c) {
        c.SetFont(QStringLiteral("Arial"), 8);
        c.SetBold(false);
        c.GotoFooter();
        c.PrintLeft(QStringLiteral("Printed on 3 March 2024 at 09:15"), c.SectionLeft());
        c.PrintRight(QStringLiteral("Page %1").arg(c.CurrentPage()), c.SectionRight());
    };
    system.OnPrint = [rows](TReportCanvas &c) {
        c.ClearTabs();
        c.SetTab(1.0, pjLeft, 1.5, 5, BOXLINEALL, 0);
        c.SetTab(NA, pjRight, 1.0, 5, BOXLINEALL, 0);
        c.SetTab(NA, pjCenter, 1.0, 0, BOXLINENONE, 0);
        c.SetTab(NA, pjLeft, 2.0, 5, BOXLINENONE, 0);
        for (int r = 1; r <= rows; ++r) {
            if (c.LinesLeft() < 2)
                c.NewPage();
            c.SetTabShade(r % 2 == 0 ? 15 : 0);
            c.PrintTab(QStringLiteral("Row %1").arg(r));
            c.PrintTab(QString::number(r * 10));
            c.PrintTab(QStringLiteral("C%1").arg(r));
            c.PrintTab(QStringLiteral("Name %1").arg(r));
            c.NewLine();
        }
        c.SetTabShade(-1);
    };
}

struct TRun {
    int ExitCode = -1;
    QString Out;
};

inline TRun Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput())};
}

inline QString PdfText(const QString &file)
{
    return Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}).Out;
}

inline QString PdfInfo(const QString &file)
{
    return Run(QStringLiteral("pdfinfo"), {file}).Out;
}

// One member of a zip file (an .xlsx) as text.
inline QString ZipMember(const QString &file, const QString &member)
{
    return Run(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member}).Out;
}

} // namespace reporttest
