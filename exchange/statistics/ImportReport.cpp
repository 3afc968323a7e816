#include "exchange/statistics/ImportReport.h"

#include "data/Defaults.h"
#include "data/dmTHADOData.h"
#include "exchange/statistics/StatsImport.h"
#include "model/Bank.h"
#include "model/QuestionStyleFactory.h"
#include "util/DateTime.h"
#include "util/TLHVDefs.h"

#include <QStringList>

#include <algorithm>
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

// What a cell's text leaves free: the inner margin of its tab on each side.
constexpr double kCellMargins = 0.04;

// A cell's text cut to the cell (less its inner margins) in the current font, so that it never runs into the
// next column.
QString Fit(const TReportCanvas &c, const QString &text, double width)
{
    const double room = width - kCellMargins;
    // A column made as wide as a name plus the margins holds that name, whatever the rounding.
    if (c.TextWidth(text) <= room + 1e-9)
        return text;
    const QString dots = QStringLiteral("...");
    QString cut = text;
    while (!cut.isEmpty() && c.TextWidth(cut + dots) > room)
        cut.chop(1);
    return cut.isEmpty() ? QString() : cut + dots;
}

// An error broken into the lines of its column (less the cell's inner margins) in the current font: a long error
// wraps within the column and its row grows, where a cut would lose the end of what went wrong.
QStringList Wrapped(const TReportCanvas &c, const QString &text, double width)
{
    return c.WrapText(text, std::max(0.0, width - kCellMargins));
}

// The frame of line i of a row n lines high: the sides on every line, the top on the first, the bottom on the last.
int RowLines(int i, int n)
{
    return BOXLINELEFT | BOXLINERIGHT | (i == 0 ? BOXLINETOP : 0) | (i == n - 1 ? BOXLINEBOTTOM : 0);
}

// Before a row of n lines: a new page unless the row and the room kept below a row fit; a row taller than a page
// starts on a page of its own and goes on over the next.
void KeepRowTogether(TReportCanvas &c, int lines, int room)
{
    if (c.LinesLeft() < lines + room)
        c.NewPage();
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

// The columns fitted to the printable width, then widened where a column would cut a name it prints in bold
// (its headings, and the first column's row names): "Examination" is wider than its inch in bold 12 point. What
// the widened columns take comes from the others, in proportion to the room each has beyond its own names.
TReportColumns HeadedColumns(TReportCanvas &c, double offset, const std::vector<double> &widths,
                             const std::vector<QStringList> &names)
{
    TReportColumns cols = FitColumns(offset, widths, c.SectionRight() - c.SectionLeft());
    c.SetFont(QStringLiteral("Arial"), 12);
    c.SetBold(true);
    std::vector<double> needs(cols.Widths.size(), 0.0);
    double missing = 0, spare = 0;
    for (size_t i = 0; i < cols.Widths.size(); ++i) {
        for (const QString &name : i < names.size() ? names[i] : QStringList())
            needs[i] = std::max(needs[i], c.TextWidth(name) + kCellMargins);
        if (cols.Widths[i] < needs[i])
            missing += needs[i] - cols.Widths[i];
        else
            spare += cols.Widths[i] - needs[i];
    }
    if (missing > 0 && spare > 0) {
        const double share = std::min(1.0, missing / spare);
        for (size_t i = 0; i < cols.Widths.size(); ++i)
            cols.Widths[i] =
                cols.Widths[i] < needs[i] ? needs[i] : cols.Widths[i] - (cols.Widths[i] - needs[i]) * share;
    }
    // Measured in bold; the rows go on in normal weight unless they ask for bold.
    c.SetBold(false);
    return cols;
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
    const auto columns = [widths](TReportCanvas &c) {
        const TDefaults &d = *Defaults;
        return HeadedColumns(c, 0.25, widths,
                             {{d.ExamLabel, QStringLiteral("Import")},
                              {d.ExamLabel, QStringLiteral("Number")},
                              {d.BankLabel, QStringLiteral("Name")},
                              {d.BankLabel, QStringLiteral("Number")},
                              {d.QuestionLabel, QStringLiteral("Style")},
                              {d.CorrectLabel},
                              {QStringLiteral("Error")}});
    };
    system.OnPrintHeader = [fileName, columns](TReportCanvas &c) {
        const TDefaults &d = *Defaults;
        Header(c, fileName);
        const TReportColumns cols = columns(c);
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
    system.OnPrint = [rows, columns](TReportCanvas &c) {
        const TDefaults &d = *Defaults;
        const TReportColumns cols = columns(c);
        const std::vector<TPrintJustify> justify{pjLeft, pjRight, pjLeft, pjRight, pjLeft, pjRight, pjLeft};
        c.SetFont(QStringLiteral("Arial"), 12);
        for (const TDiscrepancyRow &row : rows) {
            c.SetFont(QStringLiteral("Arial"), 12);
            c.SetBold(false);
            // The examination's line, the file's line, and one more for each further line of the error.
            const QStringList error = Wrapped(c, row.Error, cols.Widths.back());
            const int height = 1 + int(error.size());
            KeepRowTogether(c, height, 3);
            auto print = [&](int line, const QString &first, const QStringList &cells, const QString &last) {
                if (line > 0 && c.LinesLeft() < 1)
                    c.NewPage();
                const int frame = RowLines(line, height);
                SetTabs(c, cols, justify, {BOXLINENONE, frame, frame, frame, frame, frame, frame});
                c.SetBold(true);
                c.PrintTab(Fit(c, first, cols.Widths[0]));
                c.SetBold(false);
                for (int i = 0; i < 5; ++i)
                    c.PrintTab(i < int(cells.size()) ? Fit(c, cells[i], cols.Widths[size_t(i + 1)]) : QString());
                c.PrintTab(last);
                c.NewLine();
            };
            print(0, d.ExamLabel, row.Exam, QString());
            print(1, QStringLiteral("Import"), row.Import, error.value(0));
            for (int i = 1; i < int(error.size()); ++i)
                print(i + 1, QString(), {}, error[i]);
        }
    };
}

void SetUpDefinedImportReport(TReportSystem &system, const std::vector<TDefinedReportRow> &rows,
                              const QString &fileName)
{
    Configure(system);
    const std::vector<double> widths{1.5, 1.5, 1.5, 1.5, 1.5, 3.5};
    const auto columns = [widths](TReportCanvas &c) {
        const TDefaults &d = *Defaults;
        return HeadedColumns(c, 0.5, widths,
                             {{d.ExamLabel, QStringLiteral("Number")},
                              {d.ExamLabel, d.CorrectLabel},
                              {d.BankLabel, QStringLiteral("Name")},
                              {d.BankLabel, QStringLiteral("Number")},
                              {d.BankLabel, d.CorrectLabel},
                              {QStringLiteral("Error")}});
    };
    system.OnPrintHeader = [fileName, columns](TReportCanvas &c) {
        const TDefaults &d = *Defaults;
        Header(c, fileName);
        const TReportColumns cols = columns(c);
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
    system.OnPrint = [rows, columns](TReportCanvas &c) {
        const TReportColumns cols = columns(c);
        c.SetFont(QStringLiteral("Arial"), 12);
        for (const TDefinedReportRow &row : rows) {
            c.SetFont(QStringLiteral("Arial"), 12);
            c.SetBold(false);
            const int last = int(cols.Widths.size()) - 1;
            // The last cell is the error, which wraps within its column; the others are cut to theirs.
            const QStringList error = Wrapped(c, row.value(last), cols.Widths.back());
            const int height = int(error.size());
            KeepRowTogether(c, height, 4);
            for (int line = 0; line < height; ++line) {
                if (line > 0 && c.LinesLeft() < 1)
                    c.NewPage();
                SetTabs(c, cols, {pjRight, pjRight, pjCenter, pjRight, pjRight, pjLeft},
                        std::vector<int>(size_t(last + 1), RowLines(line, height)));
                for (int i = 0; i < last; ++i)
                    c.PrintTab(line == 0 ? Fit(c, row.value(i), cols.Widths[size_t(i)]) : QString());
                c.PrintTab(error[line]);
                c.NewLine();
            }
        }
    };
}
