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
#include "document/ReportPreview.h"
#include "document/RichEditPreview.h"
#include "shell/ScriptedDialogService.h"
#include "shell/ViewFile.h"
#include "tests/common/TestSupport.h"
#include "tests/document/CupsTestServer.h"
#include "tests/document/PrintTestSupport.h"
#include "util/StringList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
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

// A control of the print dialog that is open (a scripted driver runs inside its modal loop).
template <class T> T &InPrintDialog(const char *name)
{
    QWidget *dialog = QApplication::activeModalWidget();
    T *control = dialog ? dialog->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    if (!control)
        throw std::runtime_error(std::string("the print dialog has no ") + name);
    return *control;
}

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
    EXPECT_EQ(shown[0], QStringLiteral("The print was not accepted by the printer \"office\": The printer is no longer "
                                       "installed."));
    EXPECT_TRUE(fServer->JobTitles(QStringLiteral("letter")).isEmpty()) << "nothing went to the default printer";
    EXPECT_FALSE(QFileInfo::exists(fServer->Output(QStringLiteral("letter"))));
}

// The program keeps one printer object for every print: the pages, copies and order one print chose are not the
// next one's. What the dialog chooses beyond pages and copies goes to the print service with the job.
TEST_F(CupsPrint, EveryPrintStartsFromAllPagesAndOneCopyAndThePagesPageSetAndOrderChosenReachThePrintService)
{
    const QString queue = QStringLiteral("letter");
    const QString file = fDir.filePath(QStringLiteral("job.pdf"));
    QStringList shown;
    // Prints 300 lines through the dialog; the pages of the PDF the queue received.
    const auto print = [&](const std::function<void()> &inDialog) {
        QFile::remove(fServer->Output(queue));
        shown = PrintText(300, queue, inDialog);
        const QByteArray pdf = fServer->WaitForOutput(queue);
        EXPECT_FALSE(pdf.isEmpty()) << fServer->Log().toStdString();
        EXPECT_TRUE(testsupport::WriteFileBytes(file, pdf));
        return printtest::PdfInfo(file).Pages;
    };
    const int all = print({});
    ASSERT_GE(all, 5);
    const int secondPageStart = printtest::LineNumbers(printtest::PdfPages(file).value(1)).value(0);

    EXPECT_EQ(print([] {
                  InPrintDialog<QRadioButton>("printRange").setChecked(true);
                  InPrintDialog<QSpinBox>("from").setValue(2);
                  InPrintDialog<QSpinBox>("to").setValue(3);
                  InPrintDialog<QSpinBox>("copies").setValue(2);
              }),
              2);
    EXPECT_EQ(printtest::LineNumbers(printtest::PdfPages(file).join(QString())).value(0), secondPageStart)
        << "the second page comes first";
    EXPECT_EQ(fServer->JobAttribute(queue, "copies"), "2");

    bool fresh = false;
    EXPECT_EQ(print([&] {
                  fresh = InPrintDialog<QRadioButton>("printAll").isChecked() &&
                          InPrintDialog<QSpinBox>("copies").value() == 1 &&
                          !InPrintDialog<QCheckBox>("reverse").isChecked();
              }),
              all);
    EXPECT_TRUE(fresh) << "the dialog opens on all pages and one copy";
    EXPECT_EQ(fServer->JobAttribute(queue, "copies"), "1");
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();

    // Pages and ranges in the Pages field: a page the print does not have is said and the dialog stays open.
    bool stayed = false;
    const int picked = print([&] {
        InPrintDialog<QRadioButton>("pagesRadioButton").setChecked(true);
        InPrintDialog<QLineEdit>("pagesLineEdit").setText(QStringLiteral("1-3,99"));
        auto *dialog = static_cast<QDialog *>(QApplication::activeModalWidget());
        dialog->accept();
        stayed = dialog->isVisible() && dialog->result() != QDialog::Accepted;
        InPrintDialog<QLineEdit>("pagesLineEdit").setText(QStringLiteral("1-3,5"));
        auto &pageSet = InPrintDialog<QComboBox>("pageSetCombo");
        pageSet.setCurrentIndex(pageSet.findText(QStringLiteral("Odd Pages")));
        InPrintDialog<QCheckBox>("reverse").setChecked(true);
    });
    EXPECT_TRUE(stayed);
    ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("\"1-3,99\" are not pages of this print.")))
        << shown[0].toStdString();
    // The whole print goes to the service, which picks the pages from it.
    EXPECT_EQ(picked, all);
    EXPECT_TRUE(fServer->JobAttribute(queue, "page-ranges").startsWith(QStringLiteral("1-3,5")))
        << fServer->JobAttribute(queue, "page-ranges").toStdString();
    EXPECT_EQ(fServer->JobAttribute(queue, "page-set"), "odd");
    EXPECT_EQ(fServer->JobAttribute(queue, "outputorder"), "reverse");

    // Printed to a file from the dialog, which the dialog offers, and then again: the second print is the printer's.
    const QString toFile = fDir.filePath(QStringLiteral("to-file.pdf"));
    shown = PrintText(300, queue, [&] {
        auto &printers = InPrintDialog<QComboBox>("printers");
        printers.setCurrentIndex(printers.count() - 1);
        InPrintDialog<QLineEdit>("filename").setText(toFile);
    });
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
    EXPECT_EQ(printtest::PdfInfo(toFile).Pages, all);
    QString opened;
    EXPECT_EQ(print([&] { opened = InPrintDialog<QComboBox>("printers").currentText(); }), all);
    EXPECT_EQ(opened, queue);
}

// The report preview's print has the same dialog: its page set and reverse order reach the print service, and the
// next print opens afresh on all pages.
TEST_F(CupsPrint, AReportPrintedFromItsPreviewTakesTheDialogsChoicesToThePrintService)
{
    TReportSystem system;
    system.OnPrint = [](TReportCanvas &c) {
        for (int page = 1; page <= 3; ++page) {
            if (page > 1)
                c.NewPage();
            c.Print(QStringLiteral("Report page %1").arg(page));
        }
    };
    system.PrinterName = QStringLiteral("office");
    const auto doc = system.Generate();
    TfrmReportPreview preview(system, *doc);
    bool fresh = false;
    for (int run = 0; run < 2; ++run) {
        QFile::remove(fServer->Output(QStringLiteral("office")));
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([&](QDialog &print) {
            fresh = print.findChild<QRadioButton *>(QStringLiteral("printAll"))->isChecked() &&
                    !print.findChild<QCheckBox *>(QStringLiteral("reverse"))->isChecked();
            if (run == 0) {
                auto *pageSet = print.findChild<QComboBox *>(QStringLiteral("pageSetCombo"));
                pageSet->setCurrentIndex(pageSet->findText(QStringLiteral("Even Pages")));
                print.findChild<QCheckBox *>(QStringLiteral("reverse"))->setChecked(true);
            }
            print.accept();
        });
        preview.PrintReport();
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
        EXPECT_FALSE(fServer->WaitForOutput(QStringLiteral("office")).isEmpty()) << fServer->Log().toStdString();
        EXPECT_TRUE(fresh) << "run " << run;
        const QString pageSet = fServer->JobAttribute(QStringLiteral("office"), "page-set");
        EXPECT_TRUE(run == 0 ? pageSet == "even" : pageSet.isEmpty() || pageSet == "all") << pageSet.toStdString();
        EXPECT_EQ(fServer->JobAttribute(QStringLiteral("office"), "outputorder"), run == 0 ? "reverse" : "");
    }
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
