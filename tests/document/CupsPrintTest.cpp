// Printing to real queues of a print service the test starts (cupsd with queues that write each job's PDF to a
// file): a queue that refuses jobs and a printer removed while the print dialog is open are said, naming the
// printer and the reason, and nothing goes to another printer; a print laid out on A4 comes out on the Letter
// printer's paper with its margins; a report goes to the printer chosen in Print Setup, which opens on it the next
// time; every print has the one job name.
#include "document/OvRichEdit.h"
#include "document/PrintSetup.h"
#include "document/PrintSpool.h"
#include "document/PrinterRegistry.h"
#include "document/ReportEngine.h"
#include "document/RichEditPreview.h"
#include "shell/ScriptedDialogService.h"
#include "shell/ViewFile.h"
#include "tests/common/TestSupport.h"
#include "tests/document/CupsTestServer.h"
#include "tests/document/PrintTestSupport.h"
#include "util/StringList.h"

#include <QComboBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

class CupsPrint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fServer = std::make_unique<TCupsTestServer>();
        if (!fServer->Running())
            GTEST_SKIP() << "no print service of the test's own: " << fServer->Why().toStdString();
        ASSERT_TRUE(fServer->AddQueue(QStringLiteral("letter"), "Letter"));
        ASSERT_TRUE(fServer->AddQueue(QStringLiteral("office"), "A4"));
        ASSERT_TRUE(fServer->Run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("letter")}));
        TOvRichEditPreview::SetTempFolder(fDir.path());
        TPrinterRegistry::Instance().SetPrinterLister(nullptr);
    }
    void TearDown() override
    {
        TOvRichEditPreview::SetTempFolder(QString());
        TfrmPrintSetup::LastChosenPrinter().clear();
        fServer.reset();
    }

    // A rich-text print of `lines` lines on A4 with 1-inch margins, through the preview's print command and the
    // print dialog, which `inDialog` may act in before it is accepted; the messages it gave.
    QStringList PrintText(int lines, const QString &printer, const std::function<void()> &inDialog = {})
    {
        TOvRichEdit report;
        QStringList text;
        for (int i = 1; i <= lines; ++i)
            text << QStringLiteral("Line %1 end of the examination").arg(i, 3, 10, QLatin1Char('0'));
        report.SetText(text.join(QStringLiteral("\r\n")));
        report.SetShowPage(11907, 16840, TRect{100, 100, 100, 100});
        EXPECT_TRUE(TPrinterRegistry::Instance().SetCurrentPrinter(printer));
        TScriptedDialogService dialogs;
        printtest::DrivePrintThroughPreview(dialogs, inDialog);
        dialogs.AnswerMessage(mrOK);
        report.ShowPrint();
        QStringList shown;
        for (const auto &m : dialogs.RequestsOf(TScriptedDialogService::TKind::Message))
            shown << m.Text;
        return shown;
    }

    std::unique_ptr<TCupsTestServer> fServer;
    QTemporaryDir fDir;
};

TEST_F(CupsPrint, APrintToAQueueThatRefusesJobsOrToAPrinterRemovedMeanwhileIsSaidAndGoesNowhereElse)
{
    ASSERT_TRUE(fServer->Run(QStringLiteral("cupsreject"),
                             {QStringLiteral("-r"), QStringLiteral("Out of paper"), QStringLiteral("office")}));
    QStringList shown = PrintText(5, QStringLiteral("office"));
    ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("The print was not accepted by the printer \"office\": ")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("not accepting jobs"))) << shown[0].toStdString();

    // The printer taken away while the dialog is open: the print does not fall back to the default one.
    ASSERT_TRUE(fServer->Run(QStringLiteral("cupsaccept"), {QStringLiteral("office")}));
    shown = PrintText(5, QStringLiteral("office"), [this] {
        EXPECT_TRUE(fServer->Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("office")}));
    });
    ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("The print was not accepted by the printer \"office\": ")))
        << shown[0].toStdString();
    EXPECT_TRUE(fServer->JobTitles(QStringLiteral("letter")).isEmpty()) << "nothing went to the default printer";
    EXPECT_FALSE(QFileInfo::exists(fServer->Output(QStringLiteral("letter"))));
}

TEST_F(CupsPrint, APrintLaidOutOnA4ComesOutOnTheLetterPrintersPaperWithItsMargins)
{
    const QStringList shown = PrintText(120, QStringLiteral("letter"));
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
    const QByteArray pdf = fServer->WaitForOutput(QStringLiteral("letter"));
    ASSERT_FALSE(pdf.isEmpty()) << fServer->Log().toStdString();
    const QString file = fDir.filePath(QStringLiteral("letter.pdf"));
    ASSERT_TRUE(testsupport::WriteFileBytes(file, pdf));
    printtest::KeepOutput(file);
    const printtest::TPdfInfo info = printtest::PdfInfo(file);
    EXPECT_NEAR(info.Width, 612, 1);
    EXPECT_NEAR(info.Height, 792, 1);
    // Every page keeps the 1-inch bottom margin of the layout: its last line ends above 720 pt, and the lines
    // go on in order on the next page.
    const QStringList pages = printtest::PdfPages(file);
    ASSERT_GE(pages.size(), 2);
    EXPECT_EQ(printtest::LineNumbers(pages.join(QString())).size(), 120);
    for (int page = 1; page <= int(pages.size()); ++page) {
        const QString out = printtest::RunTool(
            QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                          QStringLiteral("-l"), QString::number(page), file, QStringLiteral("-")});
        double lowest = 0;
        const QRegularExpression re(QStringLiteral("<word [^>]*yMax=\"([\\d.]+)\""));
        for (auto it = re.globalMatch(out); it.hasNext();)
            lowest = std::max(lowest, it.next().captured(1).toDouble());
        EXPECT_LE(lowest, 792 - 72 + 1) << "page " << page;
        if (page < int(pages.size())) {
            EXPECT_GT(lowest, 792 - 72 - 40) << "page " << page << " is filled down to its margin";
        }
    }
    EXPECT_EQ(fServer->JobTitles(QStringLiteral("letter")), QStringList{TPrinterRegistry::ReportJobTitle()});
}

TEST_F(CupsPrint, AReportGoesToThePrinterChosenInPrintSetupWhichOpensOnItNextTimeOrSaysWhyNot)
{
    TReportSystem system;
    system.OnBeforePrint = [](TReportCanvas &c) {
        c.SetOrientation(QPageLayout::Landscape);
        c.SetMargins(0.5, 0.5, 0.5, 0.5);
    };
    system.OnPrint = [](TReportCanvas &c) { c.Print(QStringLiteral("Course Objectives")); };
    const auto choose = [](const QString &printer) {
        return [printer](QDialog &dialog) {
            dialog.findChild<QRadioButton *>(QStringLiteral("rbPrinter"))->setChecked(true);
            auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("cbxPrinter"));
            if (!printer.isEmpty())
                printers->setCurrentText(printer);
            EXPECT_TRUE(dialog.findChild<QRadioButton *>(QStringLiteral("rbLandscape"))->isChecked())
                << "the report prints landscape, and the dialog says so";
            dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        };
    };
    {
        TScriptedDialogService dialogs;
        dialogs.DriveDialog(choose(QStringLiteral("office")));
        EXPECT_TRUE(ShowPrintSetup(&system, fDir.filePath(QStringLiteral("r.pdf")), ftPDF, nullptr));
        EXPECT_TRUE(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).empty());
    }
    EXPECT_FALSE(fServer->WaitForOutput(QStringLiteral("office")).isEmpty()) << fServer->Log().toStdString();
    EXPECT_EQ(fServer->JobTitles(QStringLiteral("office")), QStringList{TPrinterRegistry::ReportJobTitle()});
    // The next time the dialog opens on that printer; removed meanwhile, the report says so and goes nowhere.
    {
        TScriptedDialogService dialogs;
        QString opened;
        dialogs.DriveDialog([&](QDialog &dialog) {
            opened = dialog.findChild<QComboBox *>(QStringLiteral("cbxPrinter"))->currentText();
            EXPECT_TRUE(fServer->Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("office")}));
            choose(QString())(dialog);
        });
        dialogs.AnswerMessage(mrOK);
        EXPECT_FALSE(ShowPrintSetup(&system, fDir.filePath(QStringLiteral("r.pdf")), ftPDF, nullptr));
        EXPECT_EQ(opened, QStringLiteral("office"));
        const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].Text.startsWith(QStringLiteral("The print was not accepted by the printer \"office\"")))
            << messages[0].Text.toStdString();
    }
    EXPECT_TRUE(fServer->JobTitles(QStringLiteral("letter")).isEmpty()) << "nothing went to the default printer";
}

// The problems of Database Maintenance, shown in the text viewer, print through the program's print dialog as a
// job named by the viewer; a queue that refuses the job is said, naming the printer and its reason.
TEST_F(CupsPrint, AViewedProblemLogPrintsAsANamedJobAndARefusedPrintIsSaid)
{
    InstallTextLinesPrinting();
    const auto uninstall = qScopeGuard([] { TfrmViewFile::SetLinesPrinter(nullptr); });
    TStringList lines;
    for (int i = 1; i <= 80; ++i)
        lines.Add(QStringLiteral("Backing up error: line %1 of the log").arg(i));
    const auto print = [&] {
        EXPECT_TRUE(TPrinterRegistry::Instance().SetCurrentPrinter(QStringLiteral("office")));
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([](QDialog &viewer) { static_cast<TfrmViewFile &>(viewer).btnPrint->click(); });
        dialogs.DriveDialog([](QDialog &dialog) {
            EXPECT_EQ(dialog.objectName(), QStringLiteral("dlgPrint"));
            dialog.accept();
        });
        dialogs.AnswerMessage(mrOK);
        TfrmViewFile viewer;
        viewer.setWindowTitle(QStringLiteral("Database Maintenance Problems"));
        viewer.SetStrings(&lines);
        viewer.SetReadOnly(true);
        DialogService().ExecDialog(viewer);
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join(u'|').toStdString();
        QStringList shown;
        for (const auto &m : dialogs.RequestsOf(TScriptedDialogService::TKind::Message))
            shown << m.Text;
        return shown;
    };
    EXPECT_EQ(print(), QStringList());
    EXPECT_FALSE(fServer->WaitForOutput(QStringLiteral("office")).isEmpty()) << fServer->Log().toStdString();
    EXPECT_EQ(fServer->JobTitles(QStringLiteral("office")),
              QStringList{QStringLiteral("Database Maintenance Problems")});

    ASSERT_TRUE(fServer->Run(QStringLiteral("cupsreject"),
                             {QStringLiteral("-r"), QStringLiteral("Out of paper"), QStringLiteral("office")}));
    const QStringList shown = print();
    ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("The print was not accepted by the printer \"office\": ")))
        << shown[0].toStdString();
    EXPECT_TRUE(fServer->JobTitles(QStringLiteral("letter")).isEmpty()) << "nothing went to the default printer";
}

} // namespace
