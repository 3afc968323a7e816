// The discrepancy report as a file shows it, and the differences dialog as the user sees it.
#include "exchange/statistics/ImportReport.h"
#include "data/Defaults.h"
#include "document/ReportRenderers.h"
#include "exchange/statistics/ImportError.h"
#include "shell/OvdButtons.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Checks the statistics import's two reports and its differences dialog as they come out. The
// report tests set up a TReportSystem from rows, generate the document and measure its text runs
// and lines; RunTool runs pdfinfo or pdftotext on a rendered PDF and returns what they print. The
// dialog tests set the fields of TfrmImportError and read its labels or geometry. Labels come from
// the global Defaults, so the tests that print them put their own settings in place first and the
// previous ones back at the end.
QString RunTool(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    // The limit is 30 seconds. A program that cannot be started ends here as well, so the callers
    // see an empty string, which fails their checks.
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A settings object of the test's own with the program's own labels, "Examination" among them, put in place for
// the test's scope.
class TProgramLabels
{
public:
    // Replace returns the settings that were in place. The labels are filled in afterwards,
    // straight into the object now installed.
    TProgramLabels() : fPrevious(Defaults.Replace(&fDefaults))
    {
        fDefaults.ExamLabel = "Examination";
        fDefaults.BankLabel = "Bank";
        fDefaults.QuestionLabel = "Question";
        fDefaults.CorrectLabel = "Correct Answer";
    }
    // The body runs before fDefaults is destroyed, so Defaults has let go of it by then.
    ~TProgramLabels() { Defaults.Replace(fPrevious); }
    TProgramLabels(const TProgramLabels &) = delete;
    TProgramLabels &operator=(const TProgramLabels &) = delete;

private:
    // Declared before fPrevious, whose initialiser installs it: members are built in the order of
    // declaration.
    TDefaults fDefaults;
    TDefaults *fPrevious;
};

} // namespace

TEST(ImportReport, ColumnsPastThePrintableWidthAreScaledKeepingTheirProportions)
{
    // The widths add up to 11.25. From a left edge of 0.25 they would end at 11.50, past the limit
    // of 10.69, so they have to shrink until the right edge meets the limit.
    const std::vector<double> widths{1.05, 1.05, 1.5, 1.15, 2, 1.5, 3};
    const TReportColumns cols = FitColumns(0.25, widths, 11.69 - 1.0);
    double right = cols.Left;
    for (double w : cols.Widths)
        right += w;
    EXPECT_NEAR(right, 10.69, 1e-9);
    // The widest and the narrowest column must keep the ratio 3 to 1.05, which shows a common
    // factor rather than one column giving way.
    EXPECT_NEAR(cols.Widths[6] / cols.Widths[0], 3 / 1.05, 1e-9);
    // Columns that fit keep their widths.
    const TReportColumns narrow = FitColumns(0.5, {1, 2}, 10.69);
    EXPECT_DOUBLE_EQ(narrow.Widths[1], 2);
}

TEST(ImportReport, TheReportFitsTheLandscapePageAndRepeatsItsHeader)
{
    TDefaults defaults;
    TDefaults *previous = Defaults.Replace(&defaults);
    Defaults->ExamLabel = "Exam";
    Defaults->BankLabel = "Bank";
    Defaults->QuestionLabel = "Question";
    Defaults->CorrectLabel = "Correct Answer";
    std::vector<TDiscrepancyRow> rows;
    // Every third row, 3 to 30, has a different answer and an error: ten of the thirty, the 10
    // counted below by the word "match".
    for (int i = 1; i <= 30; ++i)
        rows.push_back({{QString::number(i), "Cardiology and Vascular Medicine", QString::number(100 + i),
                         "Multiple True/False", "TFTFT"},
                        {QString::number(i), "Cardiology and Vascular Medicine", QString::number(100 + i),
                         "Multiple True/False", i % 3 ? "TFTFT" : "TFTFF"},
                        i % 3 ? "OK" : "Correct Answer does not match"});
    TReportSystem report;
    SetUpImportReport(report, rows, "/tmp/finals.exp");
    report.Destination = rdFile;
    auto document = report.Generate();
    ASSERT_GE(document->PageCount(), 2);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");
    RenderReportToPdf(*document, pdf, {});
    const QString info = RunTool("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+" + QString::number(document->PageCount()))))
        << info.toStdString();
    // A4 landscape in points; 841.89 points are the 11.69 inches used in the column test.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+842 x 595"))) << info.toStdString();
    // With -bbox each word is written with its box in points; the "-" sends the result to standard
    // output, where RunTool reads it.
    const QString bbox = RunTool("pdftotext", {"-bbox", pdf, "-"});
    ASSERT_FALSE(bbox.isEmpty());
    // Every word stands inside the page less its half-inch margins (36 points).
    const QRegularExpression word("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
    double rightmost = 0;
    int words = 0, headers = 0, errorTexts = 0;
    for (auto it = word.globalMatch(bbox); it.hasNext();) {
        const auto m = it.next();
        ++words;
        EXPECT_GE(m.captured(1).toDouble(), 36 - 0.5) << m.captured(3).toStdString();
        rightmost = std::max(rightmost, m.captured(2).toDouble());
        // The comparison adds 1 or 0. The word is expected once in each page's header, so its
        // count must equal the page count.
        headers += m.captured(3) == "Discrepancies";
        errorTexts += m.captured(3) == "match";
    }
    // Keeps the margin checks from passing because the expression matched nothing.
    EXPECT_GT(words, 100);
    // The page's 841.89 less the margin of 36, with half a point of tolerance: 806.39.
    EXPECT_LE(rightmost, 841.89 - 36 + 0.5);
    EXPECT_EQ(headers, document->PageCount());
    EXPECT_EQ(errorTexts, 10);
    EXPECT_TRUE(bbox.contains(">Page</word>"));
    // A long bank name is cut to its column rather than run into the next.
    EXPECT_TRUE(bbox.contains(">...</word>"));
    // The name's last word falls in the part that is cut, so it must not appear anywhere.
    EXPECT_FALSE(bbox.contains(">Medicine</word>"));
    // Pictures for a person to look at, when the run asks for them.
    if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty()) {
        RenderReportPage(*document, 0, 60).save(QDir(dir).filePath("import-discrepancies.png"));
        QFile::copy(pdf, QDir(dir).filePath("import-discrepancies.pdf"));
    }
    Defaults.Replace(previous);
}

// With the program's own labels, "Examination" among them, no name the report prints in bold is cut or crossed
// by a box line: not the headings, not the row names "Examination" and "Import" of every row; the cells' data is
// still cut to its column. The Define Examination report keeps its headings whole the same way.
TEST(ImportReport, TheReportsPrintTheirHeadingsAndRowNamesWhole)
{
    const TProgramLabels labels;
    const TDiscrepancyRow row{{"1", "Cardiology and Vascular Medicine", "101", "Single Correct Answer", "B"},
                              {"1", "Cardiology and Vascular Medicine", "101", "Single Correct Answer", "C"},
                              "Correct Answer does not match"};
    TReportSystem discrepancies, defined;
    SetUpImportReport(discrepancies, {row, row}, "/tmp/finals.exp");
    SetUpDefinedImportReport(defined, {{"1", "B", "Cardiology and Vascular Medicine", "101", "C", "Wrong"}},
                             "/tmp/finals.exp");
    for (TReportSystem *report : {&discrepancies, &defined}) {
        report->Destination = rdFile;
        auto document = report->Generate();
        // The checks look at the first page only, so everything has to be on it.
        ASSERT_EQ(document->PageCount(), 1);
        std::vector<const TReportItem *> upright;
        for (const TReportItem &item : document->Pages[0].Items)
            if (item.Kind == TReportItem::Line && std::abs(item.X - item.X2) < 1e-9)
                upright.push_back(&item);
        // Without vertical lines the crossing checks would pass with nothing tested.
        ASSERT_FALSE(upright.empty());
        QStringList runs;
        for (const TReportItem *run : document->TextRuns(0)) {
            runs << run->Content;
            for (const TReportItem *line : upright) {
                // The run's Y has to lie strictly between the ends of the line; a line that stops
                // above or starts below the text cannot cross it.
                const bool beside = run->Y > std::min(line->Y, line->Y2) && run->Y < std::max(line->Y, line->Y2);
                // Crossing means inside the run by more than 1e-6 at both ends, so text that
                // touches a frame line is accepted.
                EXPECT_FALSE(beside && line->X > run->X + 1e-6 && line->X < run->X + run->Width - 1e-6)
                    << run->Content.toStdString() << " is crossed by the box line at " << line->X;
            }
        }
        EXPECT_FALSE(runs.filter(QRegularExpression("^Examinati.*\\.\\.\\.$")).size()) << runs.join('|').toStdString();
        // count compares whole strings, so a cut name does not count. The discrepancy report has
        // two rows, each with the name once, and at least one heading: 3. The other report must
        // show it at least twice.
        EXPECT_GE(runs.count("Examination"), report == &discrepancies ? 3 : 2) << runs.join('|').toStdString();
        EXPECT_FALSE(runs.filter(QRegularExpression("^Cardiology.*\\.\\.\\.$")).isEmpty())
            << "a long bank name is still cut to its column: " << runs.join('|').toStdString();
        if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
            RenderReportPage(*document, 0, 90)
                .save(QDir(dir).filePath(report == &discrepancies ? "import-headings.png" : "defined-headings.png"));
    }
}

// An error longer than its column wraps within it and its row grows, in both reports: every word of it is on the
// page (as the preview and the printer replay it, and in the PDF), no line of it crosses the column's frame, and
// the row after it starts below its last line.
TEST(ImportReport, ALongErrorWrapsWithinItsColumnAndItsRowGrows)
{
    const TProgramLabels labels;
    const QString error = "Multiple choice examination question not in End of year written examination paper of the "
                          "second session, not imported";
    const TDiscrepancyRow wrapped{
        {"-", "", "", "", ""}, {"7", "Cardiology", "107", "Single Correct Answer", ""}, error};
    const TDiscrepancyRow after{{"8", "Cardiology", "108", "Single Correct Answer", "B"},
                                {"8", "Cardiology", "108", "Single Correct Answer", "B"},
                                "OK"};
    TReportSystem discrepancies, defined;
    SetUpImportReport(discrepancies, {wrapped, after}, "/tmp/finals.exp");
    SetUpDefinedImportReport(defined,
                             {{"7", "B", "Cardiology", "107", "C", error}, {"8", "B", "Cardiology", "108", "B", "OK"}},
                             "/tmp/finals.exp");
    for (TReportSystem *report : {&discrepancies, &defined}) {
        const std::string name = report == &discrepancies ? "discrepancies" : "defined";
        SCOPED_TRACE(name);
        report->Destination = rdFile;
        auto document = report->Generate();
        ASSERT_EQ(document->PageCount(), 1);
        const std::vector<const TReportItem *> runs = document->TextRuns(0);
        // The error's lines are the runs that start where its first word does.
        const auto first = std::find_if(runs.begin(), runs.end(),
                                        [](const TReportItem *r) { return r->Content.startsWith("Multiple"); });
        ASSERT_NE(first, runs.end());
        QStringList lines;
        double lastTop = 0;
        // Same left edge as the first line, at its height or below. The next row's error column
        // starts there too, so its "OK" is left out.
        for (const TReportItem *r : runs)
            if (std::abs(r->X - (*first)->X) < 1e-6 && r->Top >= (*first)->Top - 1e-9 && r->Content != "OK") {
                lines << r->Content;
                lastTop = std::max(lastTop, r->Top);
            }
        EXPECT_GE(lines.size(), 2) << "the error takes more than one line";
        // Joining with single spaces gives the error back only if lines break at spaces and no
        // word is lost, doubled or moved.
        EXPECT_EQ(lines.join(' ').toStdString(), error.toStdString()) << "the whole error, in order";
        EXPECT_FALSE(lines.join(' ').contains("...")) << "nothing is cut";
        for (const TReportItem &item : document->Pages[0].Items)
            if (item.Kind == TReportItem::Line && std::abs(item.X - item.X2) < 1e-9)
                for (const TReportItem *r : runs) {
                    const bool beside = r->Y > std::min(item.Y, item.Y2) && r->Y < std::max(item.Y, item.Y2);
                    EXPECT_FALSE(beside && item.X > r->X + 1e-6 && item.X < r->X + r->Width - 1e-6)
                        << r->Content.toStdString() << " is crossed by the box line at " << item.X;
                }
        // The next row starts below the error's last line.
        const auto next =
            std::find_if(runs.begin(), runs.end(), [](const TReportItem *r) { return r->Content == "108"; });
        ASSERT_NE(next, runs.end());
        // Top grows down the page, so a larger value is lower. It is compared with the last line
        // of the error, not the first, as that shows that the row grew.
        EXPECT_GT((*next)->Top, lastTop + 1e-6);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QString::fromStdString(name) + ".pdf");
        RenderReportToPdf(*document, pdf, {});
        const QString text = RunTool("pdftotext", {"-layout", pdf, "-"});
        ASSERT_FALSE(text.isEmpty());
        // pdftotext puts the error's lines among the other columns' text; its words come in order.
        QStringList words;
        for (const QString &line : text.split('\n'))
            for (const QString &word : line.split(' ', Qt::SkipEmptyParts))
                words << word;
        const QStringList wanted = error.split(' ');
        qsizetype at = words.indexOf(wanted.first());
        ASSERT_GE(at, 0) << text.toStdString();
        // Each search starts at the previous match, and words of other columns may lie between.
        // Starting on the match itself does no harm, as the error has no word twice in a row.
        for (const QString &word : wanted) {
            at = words.indexOf(word, at);
            // Has to stop the test: indexOf takes a negative start as counted from the end, so
            // going on after a miss would search from the wrong place.
            ASSERT_GE(at, 0) << word.toStdString() << " is missing from the PDF:\n" << text.toStdString();
        }
        if (const QString shots = qEnvironmentVariable("TH_APP_SHOTS"); !shots.isEmpty())
            RenderReportPage(*document, 0, 90)
                .save(QDir(shots).filePath(QString::fromStdString(name) + "-wrapped.png"));
    }
}

TEST(ImportReport, TheDifferencesDialogShowsBothSidesAndTheExcludedTestQuestions)
{
    TDefaults defaults;
    TDefaults *previous = Defaults.Replace(&defaults);
    Defaults->ExamLabel = "Exam";
    Defaults->QuestionLabel = "Question";
    Defaults->TestQnLabel = "Test";
    Defaults->DateFormat = "dd/mm/yyyy";
    {
        // The inner block destroys the dialog before the local settings are taken out of Defaults.
        TfrmImportError dialog;
        dialog.fExamNo = 12;
        dialog.fExamName = "Finals";
        dialog.fExamDate = EncodeDate(2026, 3, 5);
        dialog.fExamQnCount = 50;
        dialog.fExamTestQnCount = 5;
        dialog.fImportRec.TestNo = 12;
        dialog.fImportRec.TestName = "Finals (resit)";
        dialog.fImportRec.TestDate = "06/03/2026";
        dialog.fImportRec.NoOfQuestions = 50;
        dialog.FormShow();
        EXPECT_EQ(dialog.lblHeading->text(), "There are differences between the Import File and the Current Exam.");
        // 50 questions less the 5 test questions, as TestQnsIncluded has not been set.
        EXPECT_EQ(dialog.lblExamQns->text(), "45");
        EXPECT_EQ(dialog.lblTestQuestions->text(), "Test Questions excluded");
        EXPECT_EQ(dialog.lblFileDate->text(), "06/03/2026");
        dialog.resize(dialog.sizeHint());
        if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
            dialog.grab().save(QDir(dir).filePath("import-differences.png"));
        // The same dialog is filled a second time, so FormShow must also undo what the first call
        // wrote.
        dialog.fImportRec.TestQnsIncluded = true;
        dialog.fManifest = true;
        Defaults->ManifestLabel = "Manifest";
        dialog.FormShow();
        // Test questions are now included, so all 50 count and none are subtracted.
        EXPECT_EQ(dialog.lblExamQns->text(), "50");
        EXPECT_TRUE(dialog.lblTestQuestions->isHidden());
        EXPECT_EQ(dialog.lblNumber->text(), "Manifest Number");
    }
    Defaults.Replace(previous);
}

// A name of 250 characters wraps in its cell: the dialog stays inside the screen's available area with its
// buttons in reach.
TEST(ImportReport, TheDifferencesDialogWithALongNameFitsTheScreen)
{
    TDefaults defaults;
    TDefaults *previous = Defaults.Replace(&defaults);
    Defaults->ExamLabel = "Exam";
    Defaults->QuestionLabel = "Question";
    Defaults->DateFormat = "dd/mm/yyyy";
    {
        TfrmImportError dialog;
        dialog.fExamNo = 12;
        // 14 times 18 characters make 252, cut to 250. The file's name below adds 7 more.
        dialog.fExamName = QString("Clinical Sciences ").repeated(14).left(250);
        dialog.fImportRec.TestNo = 12;
        dialog.fImportRec.TestName = dialog.fExamName + "(resit)";
        dialog.show();
        // Layout and placement by the window system can need events, so the geometry is measured
        // after them.
        QCoreApplication::processEvents();
        const QRect area = dialog.screen()->availableGeometry();
        // frameGeometry takes in the title bar and borders, which have to fit as well.
        EXPECT_LE(dialog.frameGeometry().width(), area.width());
        EXPECT_LE(dialog.frameGeometry().height(), area.height());
        EXPECT_TRUE(area.contains(dialog.frameGeometry()))
            << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y() << " " << dialog.frameGeometry().width()
            << "x" << dialog.frameGeometry().height() << " in " << area.width() << "x" << area.height();
        QPushButton *yes = dialog.fraButtons->btnOK;
        // The button sits in a nested frame, so its corner is mapped to the dialog's coordinates
        // before the two rectangles are compared.
        const QRect button(yes->mapTo(&dialog, QPoint(0, 0)), yes->size());
        EXPECT_TRUE(dialog.rect().contains(button));
        EXPECT_TRUE(dialog.lblExamName->text().endsWith(QChar(0x2026))) << "cut with an ellipsis";
        EXPECT_EQ(dialog.lblExamName->toolTip(), dialog.fExamName);
        if (!qEnvironmentVariableIsEmpty("TH_KEEP_TEST_OUTPUT"))
            dialog.grab().save(qEnvironmentVariable("TH_KEEP_TEST_OUTPUT") + "/import-long-name.png");
        dialog.hide();
    }
    Defaults.Replace(previous);
}
