// A long text of 150 lines printed by every kind of print, each to a PDF read back with pdftotext: a station's mark
// sheet, a question's report through the rich edit while a page header is written into that edit between pages
// (as the mark sheets do), and a code-drawn report. Every line comes out once, in order, over several pages; the
// sanitizers of the test build see each page being drawn.
#include "document/OvRichEdit.h"
#include "document/PrintDefs.h"
#include "document/QuestionReport.h"
#include "document/ReportEngine.h"
#include "document/ReportRenderers.h"
#include "document/RichPaging.h"
#include "osce/MarkSheetPreview.h"
#include "osce/PrintPreview.h"
#include "tests/bankui/EditorTestSupport.h"
#include "tests/document/PrintTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace
{

QStringList LongLines()
{
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("Line %1 end of a long text pasted from elsewhere").arg(i, 3, 10, QLatin1Char('0'));
    return lines;
}

// The lines are joined by \par with one more at the end, so each is a paragraph of its own. They
// hold no backslash or brace and can go into the RTF unescaped.
QByteArray LongRtf()
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " +
           LongLines().join(QStringLiteral("\\par ")).toUtf8() + "\\par}";
}

class LongTextPrint : public StationEditorTest
{
protected:
    void SetUp() override
    {
        StationEditorTest::SetUp();
        // A skip in the base class only returns from its own SetUp, so without this check the work
        // below would still run.
        if (IsSkipped())
            return;
        InstallQuestionReport();
    }
    QTemporaryDir fDir;
};

TEST_P(LongTextPrint, EveryKindOfPrintPagesALongTextWholeAndInOrder)
{
    using TPrint = std::function<bool(const QString &file)>;
    const QPageSize a4(QPageSize::A4);
    const struct {
        const char *Kind;
        TPrint Print;
    } kinds[] = {
        {"station mark sheet",
         [&](const QString &file) {
             auto q = MakeEditorQuestion(qsOSCE, 50);
             q->Linked().Clear();
             q->Text(0)->SetText(LongRtf());
             TMarkSheetRequest request;
             request.Question = q.get();
             request.Bank = &fBank;
             TMarkSheetPreview sheet(request);
             sheet.Prepare();
             TPdfTarget pdf(file, a4);
             // PrintSheets may be unset, so it is tested before the call. The result is kept aside
             // so that pdf.End() is called even when nothing was drawn.
             const bool drawn = sheet.Preview().PrintSheets && sheet.Preview().PrintSheets(pdf);
             return pdf.End() && drawn;
         }},
        {"question report with a page header written between pages",
         [&](const QString &file) {
             auto q = MakeEditorQuestion(qsSingleCA, 51);
             q->Text(0)->SetText(LongRtf());
             TOvRichEdit report;
             TReportOptions options;
             options.QuestionText = true;
             q->PrintToFile(report, options);
             TPdfTarget pdf(file, a4);
             if (!report.SetPrinterMargins(TRect{100, 100, 100, 100}, pdf))
                 return false;
             // At each page break the whole text is saved, the header line added and the saved
             // text loaded back. Print is still working through this edit, so without the reload
             // the header lines would pile up in the text being printed.
             report.SetNewPageProcedure([&] {
                 pdf.NewPage();
                 const QByteArray text = report.SaveToStream();
                 report.AddLine(QStringLiteral("Page header"));
                 report.LoadFromStream(text);
             });
             report.Print(pdf);
             return pdf.End();
         }},
        {"code-drawn report",
         [&](const QString &file) {
             TReportSystem system;
             system.OnPrint = [](TReportCanvas &c) {
                 c.PrintBlock(LongLines().join(QLatin1Char('\n')), c.SectionLeft(), c.SectionRight());
             };
             RenderReportToPdf(*system.Generate(), file, {});
             return QFileInfo::exists(file);
         }},
    };
    QList<int> expected;
    for (int i = 1; i <= 150; ++i)
        expected << i;
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.Kind);
        const QString file = fDir.filePath(QString::fromLatin1(kind.Kind).replace(' ', '_') + ".pdf");
        // ASSERT leaves the whole test, so a kind that fails to print also stops the kinds after
        // it.
        ASSERT_TRUE(kind.Print(file));
        printtest::KeepOutput(file);
        EXPECT_GE(printtest::PdfInfo(file).Pages, 3);
        // The pages are joined in page order and the numbers found must equal 1 to 150, so a
        // missing, doubled or swapped line makes the lists differ.
        EXPECT_EQ(printtest::LineNumbers(printtest::PdfPages(file).join(QString())), expected);
    }
}

TH_INSTANTIATE_DB_TEST(LongTextPrint);

} // namespace
