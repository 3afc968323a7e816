// "Print Setup" driven offscreen: the destinations offered with and without printers, file types and their
// extensions, page ranges, the suffix rule, Cancel, and Shift for the output options.
#include "document/PrintSetup.h"
#include "document/ReportOutput.h"
#include "document/ReportRenderers.h"
#include "shell/ScriptedDialogService.h"
#include "tests/document/PrintTestSupport.h"
#include "tests/document/ReportTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

// Fixture for driving the print setup without a user. A test first chooses the installed printers
// through the override and queues handlers and answers on a TScriptedDialogService, then calls
// ShowPrintSetup or ExecDialog, during which those handlers click the real widgets. What is
// checked afterwards is the state left in fSystem, the files in fDir, the requests the service
// recorded and the number of report runs in fRuns. Handlers are used up in the order they were
// queued, so the setup's handler must come before that of a preview or of the output options.
class PrintSetup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        reporttest::SetUpSample(fSystem, 150, QPageLayout::Portrait);
        // The capture copies the sample's own handler before the assignment replaces it. Calling
        // fSystem.OnPrint from inside the wrapper instead would make it call itself without end.
        fSystem.OnPrint = [inner = fSystem.OnPrint, this](TReportCanvas &c) {
            ++fRuns;
            inner(c);
        };
    }
    // The override is set through a free function and is not part of the fixture, so it would
    // carry over into later tests. TearDown also runs when an ASSERT has ended the test body
    // early.
    void TearDown() override { SetInstalledPrintersOverride(std::nullopt); }
    QString Path(const QString &name) const { return fDir.filePath(name); }
    // Looks through all descendants of the dialog for both the object name and the type T, so a
    // renamed widget or one of another class gives null. The check is an EXPECT because an ASSERT
    // returns without a value and cannot be used in a function that returns one.
    template <class T> static T *Find(QDialog &d, const char *name)
    {
        T *w = d.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // gtest builds a new fixture for each test, so the folder starts empty and is removed with its
    // files at the end. The checks that a file does not exist depend on this.
    QTemporaryDir fDir;
    TReportSystem fSystem;
    int fRuns = 0;
};

// Without a printer the screen and the files stay offered; the missing printer is said only when it is chosen.
TEST_F(PrintSetup, WithNoPrinterOnlyChoosingThePrinterSaysSoAndPrintWritesThePdf)
{
    // An empty list means "no printers" and is still an override; only std::nullopt lifts it.
    SetInstalledPrintersOverride(QStringList());
    TScriptedDialogService dialogs;
    // The handler is only stored here. It runs inside ShowPrintSetup below, by which time the
    // message answer queued after it is in place too.
    dialogs.DriveDialog([&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Print Setup"));
        EXPECT_TRUE(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).empty()) << "nothing said on opening";
        EXPECT_GE(d.width(), d.sizeHint().width()) << "opens at its laid-out size";
        EXPECT_GE(d.height(), d.sizeHint().height());
        EXPECT_TRUE(Find<QRadioButton>(d, "rbScreen")->isEnabled());
        EXPECT_TRUE(Find<QRadioButton>(d, "rbScreen")->isChecked());
        EXPECT_TRUE(Find<QRadioButton>(d, "rbPrinter")->isEnabled());
        Find<QRadioButton>(d, "rbPrinter")->click();
        Find<QPushButton>(d, "btnOK")->click();
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open for another choice";
        // An ASSERT in a lambda leaves only the lambda, not the test. The checks after
        // ShowPrintSetup still run.
        ASSERT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).size(), 1u);
        Find<QRadioButton>(d, "rbFile")->click();
        EXPECT_TRUE(Find<QRadioButton>(d, "rbFile")->isEnabled());
        EXPECT_TRUE(Find<QRadioButton>(d, "rbFile")->isChecked());
        EXPECT_FALSE(Find<QComboBox>(d, "cbxPrinter")->isEnabled());
        EXPECT_TRUE(Find<QLineEdit>(d, "edtFile")->isEnabled());
        EXPECT_EQ(Find<QLineEdit>(d, "edtFile")->text(), Path("out.pdf"));
        EXPECT_EQ(Find<QSpinBox>(d, "speCopies")->maximum(), 20);
        // isVisibleTo asks whether the box would show if the dialog did, so the result concerns
        // the box's own hidden state and not whether the dialog is on screen.
        EXPECT_FALSE(Find<QCheckBox>(d, "chkSeparate")->isVisibleTo(&d));
        Find<QPushButton>(d, "btnOK")->click();
    });
    dialogs.AnswerMessage(mrOK);
    EXPECT_TRUE(ShowPrintSetup(&fSystem, Path("out.pdf"), ftPDF));
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << qPrintable(dialogs.Problems().join(u'\n'));
    // Still one message: the second OK, with the file chosen, added none to the one raised for the
    // missing printer.
    ASSERT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).size(), 1u);
    EXPECT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Message)[0].Text,
              QStringLiteral("No printer has been installed."));
    // OK was clicked twice, but the refused click with the printer chosen must not have started
    // the report.
    EXPECT_EQ(fRuns, 1);
    EXPECT_EQ(fSystem.FirstPage, 1) << "All Pages";
    EXPECT_EQ(fSystem.LastPage, 99999);
    const QString info = reporttest::PdfInfo(Path("out.pdf"));
    // The page count in the written PDF must equal that of the document in memory. The line end in
    // the pattern makes the match exact: for 4 pages, "Pages: 40" does not pass.
    EXPECT_TRUE(
        info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(fSystem.LastDocument()->PageCount()))))
        << qPrintable(info);
    EXPECT_FALSE(fSystem.OnAfterPrint) << "the dialog's handler does not outlive it";
}

TEST_F(PrintSetup, WithPrintersTheListFollowsTheDeviceAndThePreviewRuns)
{
    SetInstalledPrintersOverride(QStringList{QStringLiteral("Office"), QStringLiteral("Lab")});
    fSystem.OnBeforePrint = [](TReportCanvas &c) { c.SetMargins(0.5, 0.5, 0.5, 0.5); }; // orientation left to the user
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([&](QDialog &d) {
        auto *printers = Find<QComboBox>(d, "cbxPrinter");
        EXPECT_EQ(printers->count(), 2);
        EXPECT_EQ(printers->currentText(), QStringLiteral("Office")) << "the current printer";
        EXPECT_TRUE(Find<QRadioButton>(d, "rbPrinter")->isChecked());
        EXPECT_TRUE(printers->isEnabled());
        EXPECT_FALSE(Find<QLineEdit>(d, "edtFile")->isEnabled());
        // ShowPrintSetup is given an empty file name below, so the box shows a default name.
        EXPECT_TRUE(Find<QLineEdit>(d, "edtFile")->text().endsWith(QLatin1String("/report.pdf")));
        Find<QRadioButton>(d, "rbFile")->click();
        EXPECT_FALSE(printers->isEnabled());
        EXPECT_TRUE(Find<QPushButton>(d, "btnBrowse")->isEnabled());
        Find<QRadioButton>(d, "rbPages")->click();
        EXPECT_TRUE(Find<QSpinBox>(d, "speFromPage")->isEnabled());
        Find<QSpinBox>(d, "speFromPage")->setValue(5);
        // Raising the first page to 5 lifts the lower limit of the last page to 5, so the range
        // cannot run backwards.
        EXPECT_EQ(Find<QSpinBox>(d, "speToPage")->minimum(), 5);
        // The file was chosen a few steps earlier; the last choice counts, so OK must lead to the
        // preview.
        Find<QRadioButton>(d, "rbScreen")->click();
        Find<QRadioButton>(d, "rbLandscape")->click();
        Find<QPushButton>(d, "btnOK")->click();
    });
    bool previewed = false;
    // This second handler receives the preview that follows the accepted setup. It has to close
    // it, or ShowPrintSetup would not return. The flag stays false if no second dialog appears.
    dialogs.DriveDialog([&](QDialog &d) {
        previewed = d.objectName() == QLatin1String("frmReportPreview");
        d.done(mrClose);
    });
    EXPECT_TRUE(ShowPrintSetup(&fSystem, QString(), ftPDF));
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << qPrintable(dialogs.Problems().join(u'\n'));
    EXPECT_TRUE(previewed);
    EXPECT_EQ(fSystem.Orientation, QPageLayout::Landscape);
    EXPECT_NEAR(fSystem.LastDocument()->Pages[0].Width, 11.69, 0.01);
    // The printer selected in the list is handed on even though the output went to the screen.
    EXPECT_EQ(fSystem.PrinterName, QStringLiteral("Office"));
}

// A report whose page set-up turns the page shows that orientation and offers no other; one that leaves it to the
// user offers both. The printer chosen is the one the dialog opens on the next time.
TEST_F(PrintSetup, TheOrientationShownIsTheOneTheReportPrintsInAndTheChosenPrinterIsKept)
{
    SetInstalledPrintersOverride(QStringList{QStringLiteral("Office"), QStringLiteral("Lab")});
    // LastChosenPrinter gives access to a value shared by all setup dialogs. It is cleared here so
    // that an earlier choice has no influence, and again at the end so that "Lab" is not
    // preselected in other tests.
    TfrmPrintSetup::LastChosenPrinter().clear();
    fSystem.OnBeforePrint = [](TReportCanvas &c) {
        c.SetOrientation(QPageLayout::Landscape);
        c.SetMargins(0.5, 0.5, 0.5, 0.5);
    };
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([&](QDialog &d) {
        EXPECT_TRUE(Find<QRadioButton>(d, "rbLandscape")->isChecked());
        EXPECT_FALSE(Find<QWidget>(d, "rgpOrientation")->isEnabled()) << "the report prints landscape whatever";
        printtest::KeepImage(d.grab().toImage(), QStringLiteral("print-setup-landscape.png"));
        Find<QComboBox>(d, "cbxPrinter")->setCurrentText(QStringLiteral("Lab"));
        Find<QPushButton>(d, "btnOK")->click();
    });
    // The test's printers are no printers of the system: the print service says it does not know "Lab".
    dialogs.AnswerMessage(mrOK);
    // The setup was accepted, yet the result is false because the print itself failed.
    EXPECT_FALSE(ShowPrintSetup(&fSystem, QString(), ftPDF));
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].Text.startsWith(QStringLiteral("The print was not accepted by the printer \"Lab\": ")))
        << messages[0].Text.toStdString();

    fSystem.OnBeforePrint = [](TReportCanvas &c) { c.SetMargins(0.5, 0.5, 0.5, 0.5); };
    // Set explicitly so that the portrait button expected below does not depend on what the
    // landscape run left behind.
    fSystem.Orientation = QPageLayout::Portrait;
    TScriptedDialogService again;
    again.DriveDialog([&](QDialog &d) {
        EXPECT_EQ(Find<QComboBox>(d, "cbxPrinter")->currentText(), QStringLiteral("Lab"));
        EXPECT_TRUE(Find<QRadioButton>(d, "rbPortrait")->isChecked());
        EXPECT_TRUE(Find<QWidget>(d, "rgpOrientation")->isEnabled());
        Find<QPushButton>(d, "btnCancel")->click();
    });
    EXPECT_FALSE(ShowPrintSetup(&fSystem, QString(), ftPDF));
    TfrmPrintSetup::LastChosenPrinter().clear();
}

// Cancel and Esc both close the setup without running the report; Esc closes the output options as well.
TEST_F(PrintSetup, CancelAndEscRunNothing)
{
    SetInstalledPrintersOverride(QStringList{QStringLiteral("Office")});
    // The key goes to the focused widget, as a real key press would, and has to travel up from
    // there to the dialog. The dialog itself gets it only when nothing has the focus.
    const auto pressEsc = [](QDialog &d) {
        QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible()) << qPrintable(d.objectName()) << " stays open after Esc";
    };
    for (bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "Cancel");
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([&](QDialog &d) {
            if (esc)
                pressEsc(d);
            else
                Find<QPushButton>(d, "btnCancel")->click();
        });
        EXPECT_FALSE(ShowPrintSetup(&fSystem, Path("out.pdf"), ftPDF));
        // The counter is not reset between the passes, so zero here covers Cancel and Esc
        // together.
        EXPECT_EQ(fRuns, 0);
        EXPECT_FALSE(QFile::exists(Path("out.pdf")));
    }

    SetInstalledPrintersOverride(QStringList());
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([&](QDialog &d) {
        Find<QRadioButton>(d, "rbFile")->click();
        QTest::mouseClick(Find<QPushButton>(d, "btnOK"), Qt::LeftButton, Qt::ShiftModifier);
    });
    dialogs.DriveDialog(pressEsc);
    ShowPrintSetup(&fSystem, Path("out.pdf"), ftPDF);
    // Two dialogs show that the output options did open. Without this count, the missing file
    // could also mean that the setup never got that far.
    EXPECT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Dialog).size(), 2u);
    EXPECT_FALSE(QFile::exists(Path("out.pdf"))) << "Esc in the output options writes no file";
}

TEST_F(PrintSetup, BrowseGivesTheFileTheExtensionOfTheChosenTypeAndAPageRangeIsWritten)
{
    SetInstalledPrintersOverride(QStringList());
    // FilterIndex counts the file types from 1: 1 is PDF, 2 HTML, 3 RTF, 4 plain text and 5 Excel.
    struct TCase {
        int FilterIndex;
        const char *Expected;
    };
    for (const TCase &c :
         {TCase{5, "out.xlsx"}, TCase{2, "out.htm"}, TCase{3, "out.rtf"}, TCase{4, "out.txt"}, TCase{1, "out.pdf"}}) {
        SCOPED_TRACE(c.Expected);
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([&](QDialog &d) {
            Find<QRadioButton>(d, "rbFile")->click();
            Find<QPushButton>(d, "btnBrowse")->click();
            EXPECT_EQ(Find<QLineEdit>(d, "edtFile")->text(), Path(c.Expected));
            Find<QRadioButton>(d, "rbPages")->click();
            Find<QSpinBox>(d, "speFromPage")->setValue(2);
            Find<QSpinBox>(d, "speToPage")->setValue(3);
            Find<QPushButton>(d, "btnOK")->click();
        });
        // The scripted file dialog returns "out.pdf" in every case, so the extension can only come
        // from the filter index: with 5, "out.pdf" has to become "out.xlsx". The setup opens with
        // "report.pdf", so the base name "out" shows that the answer was taken over.
        dialogs.AnswerFile({Path("out.pdf")}, c.FilterIndex);
        ASSERT_TRUE(ShowPrintSetup(&fSystem, Path("report.pdf"), ftPDF));
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << qPrintable(dialogs.Problems().join(u'\n'));
        const auto files = dialogs.RequestsOf(TScriptedDialogService::TKind::File);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].Text, QStringLiteral("Save Report As ..."));
        ASSERT_TRUE(QFile::exists(Path(c.Expected)));
        EXPECT_EQ(fSystem.FirstPage, 2);
        EXPECT_EQ(fSystem.LastPage, 3);
    }
    // Written by the pass with filter 4; the folder keeps the files of all passes until the test
    // ends.
    QFile txt(Path("out.txt"));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(txt.readAll());
    // With the line end the pattern does not match "Page 10" or "Page 12", which a bare "Page 1"
    // would.
    EXPECT_FALSE(text.contains(QLatin1String("Page 1\r\n")));
    EXPECT_TRUE(text.contains(QLatin1String("Page 2")));
    EXPECT_TRUE(text.contains(QLatin1String("Page 3")));
    EXPECT_FALSE(text.contains(QLatin1String("Page 4")));
}

TEST_F(PrintSetup, CsvIsOfferedOnlyWhenAllowedAndIsLeftToTheReport)
{
    // The dialog is built directly here because AllowCSV and the other settings must be in place
    // before it is executed.
    TfrmPrintSetup dialog;
    SetInstalledPrintersOverride(QStringList{QStringLiteral("Office")});
    dialog.SetReportSystem(&fSystem);
    dialog.AllowCSV = true;
    dialog.OutputFile = Path("list.csv");
    dialog.OutputFileType = ftCSV;
    dialog.DefaultAfterPrint = true;
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([&](QDialog &d) {
        Find<QRadioButton>(d, "rbFile")->click();
        Find<QPushButton>(d, "btnOK")->click();
    });
    ASSERT_EQ(DialogService().ExecDialog(dialog), mrOK);
    // The filter is a list of description and pattern pairs split by "|". The CSV pair comes last,
    // behind the other types.
    EXPECT_TRUE(dialog.dlgFile.Filter.endsWith(QLatin1String("|Comma Separated Values (*.csv)|*.csv")));
    EXPECT_EQ(fSystem.OutputFileName, Path("list.csv")) << "the report writes its own CSV there";
    // Accepting the dialog only passes the settings to the report system; the run is started here,
    // and the count of one below confirms that the dialog did not start one itself.
    RunReport(fSystem);
    // The report did run, but the sample's handler writes no CSV, and the output side must not
    // create the file in its place.
    EXPECT_FALSE(QFile::exists(Path("list.csv")));
    EXPECT_EQ(fRuns, 1);
}

TEST_F(PrintSetup, TheSuffixGoesBeforeTheExtension)
{
    TfrmPrintSetup dialog;
    dialog.SetReportSystem(&fSystem);
    // The second path has a dot only in its folder, so the suffix goes at the very end; cutting at
    // the last dot of the whole path would give "/tmp/out_3.d/report". The third has two dots and
    // an empty suffix and must stay unchanged.
    for (auto [file, suffix, expected] : {std::tuple{"/tmp/out/report.pdf", "_2", "/tmp/out/report_2.pdf"},
                                          std::tuple{"/tmp/out.d/report", "_3", "/tmp/out.d/report_3"},
                                          std::tuple{"/tmp/out/report.final.htm", "", "/tmp/out/report.final.htm"}}) {
        dialog.OutputFile = QString::fromLatin1(file);
        dialog.SetOutputFileSuffix(QString::fromLatin1(suffix));
        EXPECT_EQ(dialog.TargetFileName(), QString::fromLatin1(expected));
        // No dialog is executed in this test: setting the suffix alone must already pass the
        // finished name to the report system.
        EXPECT_EQ(fSystem.OutputFileName, QString::fromLatin1(expected));
    }
}

TEST_F(PrintSetup, ShiftOnPrintShowsTheOutputOptionsBeforeTheFileIsWritten)
{
    SetInstalledPrintersOverride(QStringList());
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([&](QDialog &d) {
        Find<QRadioButton>(d, "rbFile")->click();
        QTest::mouseClick(Find<QPushButton>(d, "btnOK"), Qt::LeftButton, Qt::ShiftModifier);
    });
    // Declared outside the handler so that the name shown in the output options can be checked
    // once that dialog is gone.
    QString shownFile;
    dialogs.DriveDialog([&](QDialog &d) {
        shownFile = Find<QLineEdit>(d, "edtFile")->text();
        Find<QLineEdit>(d, "edtFile")->setText(Path("other.pdf"));
        Find<QPushButton>(d, "btnOK")->click();
    });
    EXPECT_TRUE(ShowPrintSetup(&fSystem, Path("out.pdf"), ftPDF));
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << qPrintable(dialogs.Problems().join(u'\n'));
    const auto shown = dialogs.RequestsOf(TScriptedDialogService::TKind::Dialog);
    // Stops the test before shown[1] is read from a list that is too short.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].DialogName, QStringLiteral("frmOutputOptions"));
    EXPECT_EQ(shown[1].Caption, QStringLiteral("Output Options"));
    EXPECT_EQ(shownFile, Path("out.pdf"));
    // The name entered in the output options replaces the one from the setup: "out.pdf" was shown
    // there, but only "other.pdf" may be written.
    EXPECT_TRUE(QFile::exists(Path("other.pdf")));
    EXPECT_FALSE(QFile::exists(Path("out.pdf")));
}

} // namespace
