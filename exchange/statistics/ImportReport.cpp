#include "exchange/statistics/ImportReport.h"

#include "data/Defaults.h"
#include "data/dmTHADOData.h"
#include "exchange/statistics/StatsImport.h"
#include "model/Bank.h"
#include "model/QuestionStyleFactory.h"
#include "util/DateTime.h"
#include "util/TLHVDefs.h"

#include <memory>

namespace
{

const QString ReportTitle = QStringLiteral("Discrepancies found when importing Ferncast/Ridgecast/KTR statistics");

// The long name of a bank; the bank found before stays when one is not found.
class TBankNames
{
public:
    QString Name(const QString &shortName)
    {
        if (shortName.trimmed().isEmpty())
            return QString();
        if (shortName.compare(fShort, Qt::CaseInsensitive) != 0) {
            fShort = shortName;
            TCustomBank bank;
            try {
                if (bank.LoadFromDatabase(MainConnection(), shortName.trimmed()))
                    fName = bank.Name();
            } catch (const std::exception &) {
            }
        }
        return fName;
    }

private:
    QString fShort, fName;
};

QString NumberText(TNumberStyle style, const QString &answer, int index)
{
    if (answer.size() <= index)
        return QString();
    return NumberToText(answer.at(index).unicode(), style);
}

void Header(TReportCanvas &c, const QString &fileName)
{
    c.SetFont(QStringLiteral("Arial"), 14);
    c.SetBold(true);
    c.SetYPos(c.MarginTop() + 0.25);
    c.PrintCenter(ReportTitle, c.PageWidth() / 2);
    c.NewLine();
    c.PrintCenter(QStringLiteral("Import File: ") + fileName, c.PageWidth() / 2);
    c.NewLine();
    c.NewLine();
}

void Footer(TReportCanvas &c)
{
    c.SetFont(QStringLiteral("Arial"), 8);
    c.SetBold(false);
    c.GotoFooter();
    const TDateTime now = Now();
    c.PrintLeft(
        QStringLiteral("Printed on %1 at %2")
            .arg(FormatDateTime(QStringLiteral("d mmmm yyyy"), now), FormatDateTime(QStringLiteral("hh:nn"), now)),
        c.SectionLeft());
    c.PrintRight(QStringLiteral("Page %1").arg(c.CurrentPage()), c.SectionRight());
}

// A cell's text cut to the cell (less its inner margins) in the current font, so that it never runs into the
// next column.
QString Fit(const TReportCanvas &c, const QString &text, double width)
{
    const double room = width - 0.04;
    if (c.TextWidth(text) <= room)
        return text;
    const QString dots = QStringLiteral("...");
    QString cut = text;
    while (!cut.isEmpty() && c.TextWidth(cut + dots) > room)
        cut.chop(1);
    return cut.isEmpty() ? QString() : cut + dots;
}

void SetTabs(TReportCanvas &c, const TReportColumns &cols, const std::vector<TPrintJustify> &justify,
             const std::vector<int> &lines)
{
    c.ClearTabs();
    double x = c.SectionLeft() + cols.Left;
    for (size_t i = 0; i < cols.Widths.size(); ++i) {
        c.SetTab(x, justify[i], cols.Widths[i], 2, lines[i], 0);
        x += cols.Widths[i];
    }
}

void BeforePrint(TReportCanvas &c)
{
    c.SetPaperSize(QStringLiteral("A4"));
    c.SetOrientation(QPageLayout::Landscape);
    c.SetMargins(0.5, 0.5, 0.5, 0.5);
}

void Configure(TReportSystem &system)
{
    system.Orientation = QPageLayout::Landscape;
    system.PreviewMaximized = true;
    system.PreviewZoom = 100;
    system.SetupTitle = QStringLiteral("Report Setup");
    system.StatusTitle = QStringLiteral("Report Status");
    system.PreviewTitle = QStringLiteral("Report Preview");
    system.StatusText = QStringLiteral("Generating page %p");
    system.PrintStatusText = QStringLiteral("Printing page %p");
    system.Title = ReportTitle;
    system.OnBeforePrint = BeforePrint;
    system.OnPrintFooter = Footer;
}

constexpr int LRT = BOXLINELEFT | BOXLINERIGHT | BOXLINETOP;
constexpr int LRB = BOXLINELEFT | BOXLINERIGHT | BOXLINEBOTTOM;

} // namespace

TReportColumns FitColumns(double offset, const std::vector<double> &widths, double printable)
{
    double total = offset;
    for (double w : widths)
        total += w;
    const double scale = total > printable && total > 0 ? printable / total : 1.0;
    TReportColumns cols;
    cols.Left = offset * scale;
    for (double w : widths)
        cols.Widths.push_back(w * scale);
    return cols;
}

std::vector<TDiscrepancyRow> ImportDiscrepancyRows(TExamStatsImport &import)
{
    const TDefaults &d = *Defaults;
    TBankNames banks;
    std::vector<TDiscrepancyRow> rows;
    const auto &exams = import.ExamMaps();
    const auto &imports = import.ImportMaps();
    for (const TMapPair &p : import.MatchPairs()) {
        const TQuestionMap &e = exams[size_t(p.Exam)];
        TDiscrepancyRow row;
        // A key of one item number (single answer, an extended matching stem) shows as the number; a key of true
        // and false answers (multiple true/false) shows as the file writes it.
        const TQuestionStyleTraits &traits = QuestionStyleTraits(e.fStyle);
        const bool numberKey = traits.KeyedAnswer && traits.HasItems && !traits.MultipleResponse;
        QString correct;
        if (traits.MultipleResponse)
            correct = p.Expected;
        else if (numberKey)
            correct = NumberText(e.fNumberStyle, e.fAnswer, traits.ItemsAreExamQuestions ? p.Index : 0);
        row.Exam = {QString::number(e.fExamQnNo), banks.Name(e.fBankName), QString::number(e.fBankQnNo),
                    QuestionStyleNames[e.fStyle], correct};
        if (p.Import < 0) {
            row.Import = {QStringLiteral("-"), QString(), QString(), QString(), QString()};
            row.Error = d.QuestionLabel + QStringLiteral(" not present in import file");
        } else {
            const TQuestionMap &m = imports[size_t(p.Import)];
            QString answer;
            if (numberKey)
                answer = NumberText(e.fNumberStyle, m.fAnswer, 0);
            else if (traits.MultipleResponse)
                answer = m.fAnswer;
            row.Import = {QString::number(m.fExamQnNo), banks.Name(m.fBankName), QString::number(m.fBankQnNo),
                          QuestionStyleNames[m.fStyle], answer};
            switch (p.Difference) {
            case mdNotOnFile:
                row.Error = d.QuestionLabel + QStringLiteral(" not found in ") + d.BankLabel;
                break;
            case mdBankName:
                row.Error = d.QuestionLabel + QStringLiteral("s are not from the same ") + d.BankLabel;
                break;
            case mdBankNumber:
                row.Error = d.BankLabel + QLatin1Char(' ') + d.QuestionLabel + QStringLiteral(" numbers do not match");
                break;
            case mdStyle:
                row.Error = QStringLiteral("Wrong ") + d.QuestionLabel + QStringLiteral(" Style");
                break;
            case mdAnswer:
                row.Error = d.CorrectLabel + QStringLiteral(" does not match");
                break;
            default:
                row.Error = QStringLiteral("OK");
            }
        }
        rows.push_back(row);
    }
    // Questions of the file that no examination question took are listed too: they are not imported.
    for (const TQuestionMap &m : imports)
        if (m.fListPos < 0) {
            TDiscrepancyRow row;
            row.Exam = {QStringLiteral("-"), QString(), QString(), QString(), QString()};
            row.Import = {QString::number(m.fExamQnNo), banks.Name(m.fBankName), QString::number(m.fBankQnNo),
                          QuestionStyleNames[m.fStyle], QString()};
            row.Error = d.QuestionLabel + QStringLiteral(" not in ") + d.ExamLabel + QStringLiteral(", not imported");
            rows.push_back(row);
        }
    return rows;
}

void SetUpImportReport(TReportSystem &system, const std::vector<TDiscrepancyRow> &rows, const QString &fileName)
{
    Configure(system);
    const std::vector<double> widths{1.05, 1.05, 1.5, 1.15, 2, 1.5, 3};
    system.OnPrintHeader = [fileName, widths](TReportCanvas &c) {
        const TDefaults &d = *Defaults;
        Header(c, fileName);
        const TReportColumns cols = FitColumns(0.25, widths, c.SectionRight() - c.SectionLeft());
        c.SetFont(QStringLiteral("Arial"), 12);
        c.SetBold(true);
        const std::vector<TPrintJustify> centred(7, pjCenter);
        SetTabs(c, cols, centred, {BOXLINENONE, LRT, LRT, LRT, LRT, LRT, LRT});
        for (const QString &t :
             {QString(), d.ExamLabel, d.BankLabel, d.BankLabel, d.QuestionLabel, QString(), QString()})
            c.PrintTab(t);
        c.NewLine();
        SetTabs(c, cols, centred, {BOXLINENONE, LRB, LRB, LRB, LRB, LRB, LRB});
        for (const QString &t : {QString(), QStringLiteral("Number"), QStringLiteral("Name"), QStringLiteral("Number"),
                                 QStringLiteral("Style"), d.CorrectLabel, QStringLiteral("Error")})
            c.PrintTab(t);
        c.NewLine();
        c.SetBold(false);
    };
    system.OnPrint = [rows, widths](TReportCanvas &c) {
        const TDefaults &d = *Defaults;
        const TReportColumns cols = FitColumns(0.25, widths, c.SectionRight() - c.SectionLeft());
        const std::vector<TPrintJustify> justify{pjLeft, pjRight, pjLeft, pjRight, pjLeft, pjRight, pjLeft};
        c.SetFont(QStringLiteral("Arial"), 12);
        for (const TDiscrepancyRow &row : rows) {
            if (c.LinesLeft() < 5)
                c.NewPage();
            c.SetFont(QStringLiteral("Arial"), 12);
            auto print = [&c, &cols](const QString &first, const QStringList &cells, const QString &last) {
                c.SetBold(true);
                c.PrintTab(Fit(c, first, cols.Widths[0]));
                c.SetBold(false);
                for (int i = 0; i < int(cells.size()); ++i)
                    c.PrintTab(Fit(c, cells[i], cols.Widths[size_t(i + 1)]));
                c.PrintTab(Fit(c, last, cols.Widths.back()));
                c.NewLine();
            };
            SetTabs(c, cols, justify, {BOXLINENONE, LRT, LRT, LRT, LRT, LRT, LRT});
            print(d.ExamLabel, row.Exam, QString());
            SetTabs(c, cols, justify, {BOXLINENONE, LRB, LRB, LRB, LRB, LRB, LRB});
            print(QStringLiteral("Import"), row.Import, row.Error);
        }
    };
}

void SetUpDefinedImportReport(TReportSystem &system, const std::vector<TDefinedReportRow> &rows,
                              const QString &fileName)
{
    Configure(system);
    const std::vector<double> widths{1.5, 1.5, 1.5, 1.5, 1.5, 3.5};
    system.OnPrintHeader = [fileName, widths](TReportCanvas &c) {
        const TDefaults &d = *Defaults;
        Header(c, fileName);
        const TReportColumns cols = FitColumns(0.5, widths, c.SectionRight() - c.SectionLeft());
        c.SetFont(QStringLiteral("Arial"), 12);
        c.SetBold(true);
        const std::vector<TPrintJustify> centred(6, pjCenter);
        SetTabs(c, cols, centred, std::vector<int>(6, LRT));
        for (const QString &t : {d.ExamLabel, d.ExamLabel, d.BankLabel, d.BankLabel, d.BankLabel, QString()})
            c.PrintTab(t);
        c.NewLine();
        SetTabs(c, cols, centred, std::vector<int>(6, LRB));
        for (const QString &t : {QStringLiteral("Number"), d.CorrectLabel, QStringLiteral("Name"),
                                 QStringLiteral("Number"), d.CorrectLabel, QStringLiteral("Error")})
            c.PrintTab(t);
        c.NewLine();
        c.SetBold(false);
    };
    system.OnPrint = [rows, widths](TReportCanvas &c) {
        const TReportColumns cols = FitColumns(0.5, widths, c.SectionRight() - c.SectionLeft());
        c.SetFont(QStringLiteral("Arial"), 12);
        for (const TDefinedReportRow &row : rows) {
            if (c.LinesLeft() < 5)
                c.NewPage();
            c.SetFont(QStringLiteral("Arial"), 12);
            SetTabs(c, cols, {pjRight, pjRight, pjCenter, pjRight, pjRight, pjLeft}, std::vector<int>(6, BOXLINEALL));
            for (int i = 0; i < int(row.size()) && i < int(cols.Widths.size()); ++i)
                c.PrintTab(Fit(c, row[i], cols.Widths[size_t(i)]));
            c.NewLine();
        }
    };
}
