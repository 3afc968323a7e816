// The shared dialogs driven offscreen through their object names and the scripted dialog service.
#include "shell/ChooseColour.h"
#include "shell/OvdButtons.h"
#include "shell/PleaseWait.h"
#include "shell/ScriptedDialogService.h"
#include "shell/ViewFile.h"
#include "shell/YesNoToAll.h"
#include "tests/common/TestSupport.h"
#include "tests/shell/ShellTestSupport.h"
#include "util/ScopeGuard.h"
#include "util/StringList.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextOption>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

// --- please wait -----------------------------------------------------------------------------------------------

TEST(PleaseWait, BarMovesOnlyByTheUpdateStepOrBackAndAlwaysShowsTheEnd)
{
    // SetValue leaves the bar alone until the value is at least a step ahead of what is shown, so
    // a long run does not repaint for each item. Going back and reaching the maximum are exempt
    // from that rule.
    TfrmPleaseWait wait;
    wait.SetMaxValue(251);
    EXPECT_EQ(wait.ggeProgress->maximum(), 251);
    EXPECT_FALSE(wait.tmrDisplay->isActive());
    // The step is 2: 251 would fall between two steps.
    const std::vector<std::pair<int, int>> steps{{1, 0}, {2, 2}, {3, 2}, {4, 4}, {0, 0}, {250, 250}, {251, 251}};
    // The order of the pairs matters, because each value is judged against where the one before
    // left the bar. 3 leaves it at 2, being only one ahead; 4 is two ahead and moves it; 0 is
    // behind and shows at once; 251 is one ahead of 250 but is the maximum, so it shows too.
    for (const auto &[value, bar] : steps) {
        wait.SetValue(value);
        EXPECT_EQ(wait.ggeProgress->value(), bar) << "after value " << value;
    }
}

TEST(PleaseWait, WithoutAStepCountTheBarCyclesByItself)
{
    TfrmPleaseWait wait;
    // A maximum of 0 stands for an unknown amount of work: the bar gets a scale of its own, 0 to
    // 100, and the timer moves it instead of SetValue.
    wait.SetMaxValue(0);
    EXPECT_TRUE(wait.tmrDisplay->isActive());
    EXPECT_EQ(wait.tmrDisplay->interval(), 100);
    EXPECT_EQ(wait.ggeProgress->maximum(), 100);
    // The timer slot is called directly, so the test does not wait. No events are processed in
    // this loop, so the running timer cannot add ticks of its own. At 100 ms a tick, 100 ticks
    // stand for ten seconds.
    for (int tick = 0; tick < 100; ++tick)
        wait.tmrDisplayTimer();
    EXPECT_EQ(wait.ggeProgress->value(), 100) << "ten seconds fill the bar";
    wait.tmrDisplayTimer();
    EXPECT_EQ(wait.ggeProgress->value(), 0) << "and it starts again";
    // A real maximum must stop the timer again, or the timer would go on moving a bar that now
    // shows counted progress.
    wait.SetMaxValue(10);
    EXPECT_FALSE(wait.tmrDisplay->isActive());
}

TEST(PleaseWait, StepsAsideForEveryMessageOrDialogOfTheProgramAndComesBackAsItWas)
{
    // The real service: its message box is a window of its own.
    IDialogService *previous = SetDialogService(nullptr);
    // Declared before the window, so it runs after the window is destroyed. It also runs when the
    // ASSERT below leaves early, so the following tests still find the service they expect.
    const TScopeExit restore([previous] { SetDialogService(previous); });
    TfrmPleaseWait wait;
    wait.SetShowCancel(true);
    wait.SetText(QStringLiteral("Importing file 3 of 9"));
    wait.Show();
    ASSERT_TRUE(wait.isVisible());
    // Set after Show, because Show clears the flag. With the flag on, the check at the end can
    // tell a window that was merely brought back from one that was started afresh.
    wait.SetCancelled(true);
    // A message of the long run, then a dialog opened from that message: the window is away for both.
    QStringList seen;
    // MessageDlg blocks in its own event loop, so the code that inspects and closes the box has to
    // be queued before the call. The zero timer fires once that loop runs, and the locals captured
    // by reference are still alive then.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The two flags print as 0 or 1: "message: 0 1" means that the window is hidden and knows
        // it stepped aside, which is what sets it apart from a window hidden by its own run.
        seen << QStringLiteral("message: %1 %2").arg(wait.isVisible()).arg(wait.SteppedAside());
        QDialog inner;
        inner.setObjectName(QStringLiteral("inner"));
        // The same trick one level deeper: this fires inside inner.exec() and ends it by
        // accepting. With inner as the context object, the call is dropped if the dialog is
        // already gone.
        QTimer::singleShot(0, &inner, [&] {
            seen << QStringLiteral("dialog: %1").arg(wait.isVisible());
            inner.accept();
        });
        inner.exec();
        // Closing the inner dialog must not bring the window back yet, since the message box below
        // it is still open. Only the end of the outermost one may do that.
        seen << QStringLiteral("back to the message: %1").arg(wait.isVisible());
        if (box)
            box->done(mrOK);
    });
    TMessageRequest request;
    request.Text = QStringLiteral("The file has no questions.");
    request.Type = mtWarning;
    request.Buttons = mbOK;
    DialogService().MessageDlg(request);
    EXPECT_EQ(seen, QStringList({"message: 0 1", "dialog: 0", "back to the message: 0"}));
    EXPECT_TRUE(wait.isVisible());
    EXPECT_FALSE(wait.SteppedAside());
    EXPECT_TRUE(wait.Cancelled()) << "the run's state is kept";
    EXPECT_EQ(wait.pnlMessage->text(), QStringLiteral("Importing file 3 of 9"));
    // Closed by its run, it stays closed, and later windows are none of its business.
    wait.hide();
    QDialog later;
    QTimer::singleShot(0, &later, [&] { later.accept(); });
    later.exec();
    EXPECT_FALSE(wait.isVisible());
}

TEST(PleaseWait, CancelIsSeenByTheOperationAndSaysSo)
{
    // Set before the window exists, because its title is compared with this name below.
    QApplication::setApplicationDisplayName(QStringLiteral("Tollhaven"));
    TScriptedDialogService dialogs;
    TfrmPleaseWait wait;
    wait.SetShowCancel(true);
    // A stale flag, as an earlier cancelled run would leave it. Show has to clear it while keeping
    // the text set on the next line, so callers may prepare the message before showing the window.
    wait.SetCancelled(true);
    wait.SetText(QStringLiteral("Exporting Question 12, Please Wait..."));
    wait.Show();
    // Show goes through the dialog service as a modeless request, so it returns at once and the
    // operation can carry on behind the window.
    ASSERT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Modeless).size(), 1u);
    EXPECT_EQ(wait.windowTitle(), QStringLiteral("Tollhaven"));
    EXPECT_FALSE(wait.Cancelled()) << "showing starts a new operation";
    EXPECT_EQ(wait.pnlMessage->text(), QStringLiteral("Exporting Question 12, Please Wait..."));
    EXPECT_EQ(wait.pnlPleaseWait->text(), QStringLiteral("Please Wait ..."));
    EXPECT_TRUE(wait.fraButtons->btnOK->isHidden());
    EXPECT_TRUE(wait.fraButtons->pnlHelp->isHidden());
    EXPECT_TRUE(shelltest::SaveScreenshot(wait, QStringLiteral("PleaseWait")));
    // Cancelling only sets the flag and changes the message; nothing is interrupted. The operation
    // has to poll Cancelled() and hide the window itself. The button disappears so that the
    // request cannot be made twice.
    QTest::mouseClick(wait.fraButtons->btnCancel, Qt::LeftButton);
    EXPECT_TRUE(wait.Cancelled());
    EXPECT_EQ(wait.pnlMessage->text(), QStringLiteral("Cancelling."));
    EXPECT_TRUE(wait.fraButtons->btnCancel->isHidden());
    EXPECT_TRUE(wait.isVisible()) << "the window stays until the operation ends";
    wait.hide();
}

// --- yes / no / skip to all ------------------------------------------------------------------------------------

struct TAnswerCase {
    // Object name of the button to click; the test looks it up with findChild, so it must match
    // the name set in the dialog.
    const char *Button;
    bool DontAsk;
    TYesNoToAll Expected;
};

// GoogleTest finds this overload through the argument's type and uses it to show the parameter,
// for example btnYes_ToAll. Without it the parameter would be printed as raw bytes.
void PrintTo(const TAnswerCase &c, std::ostream *os)
{
    *os << c.Button << (c.DontAsk ? "_ToAll" : "");
}

class YesNoToAllAnswers : public ::testing::TestWithParam<TAnswerCase>
{
};

TEST_P(YesNoToAllAnswers, EachButtonGivesItsAnswer)
{
    const TAnswerCase &c = GetParam();
    TfrmYesNoToAll dialog;
    // Skip is off by default, and two of the cases click it.
    dialog.SetShowSkip(true);
    // Constructing the scripted service installs it as the current one, and its destructor puts
    // the former one back. That is why it is never handed to the dialog.
    TScriptedDialogService dialogs;
    QStringList captions;
    // This only queues a step; the function runs later, while Execute has the dialog open.
    // Whatever it captures by reference must therefore outlive the Execute call.
    dialogs.DriveDialog([&](QDialog &d) {
        // The box is ticked before the captions are read, because ticking it is what rewrites
        // them, for example from "&Yes" to "&Yes to All".
        if (c.DontAsk)
            QTest::mouseClick(d.findChild<QCheckBox *>(QStringLiteral("chkDontAsk")), Qt::LeftButton);
        for (const char *name : {"btnYes", "btnNo", "btnSkip"})
            captions << d.findChild<QPushButton *>(QString::fromLatin1(name))->text();
        QTest::mouseClick(d.findChild<QPushButton *>(QString::fromLatin1(c.Button)), Qt::LeftButton);
    });
    // Execute reports its answer twice, as the return value and through this variable, and both
    // are checked. Starting from ynNone shows that the variable really was written.
    TYesNoToAll result = ynNone;
    EXPECT_EQ(dialog.Execute(QStringLiteral("Delete Question 4?"), result), c.Expected);
    EXPECT_EQ(result, c.Expected);
    EXPECT_EQ(dialog.lblMessage->text(), QStringLiteral("Delete Question 4?"));
    EXPECT_EQ(captions, c.DontAsk ? QStringList({"&Yes to All", "&No to All", "&Skip All"})
                                  : QStringList({"&Yes", "&No", "&Skip"}));
    EXPECT_TRUE(dialogs.Problems().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(YesNoToAll, YesNoToAllAnswers,
                         ::testing::Values(TAnswerCase{"btnYes", false, ynYes}, TAnswerCase{"btnYes", true, ynYesToAll},
                                           TAnswerCase{"btnNo", false, ynNo}, TAnswerCase{"btnNo", true, ynNoToAll},
                                           TAnswerCase{"btnSkip", false, ynSkip},
                                           TAnswerCase{"btnSkip", true, ynSkipAll}));

TEST(YesNoToAll, ToAllAnswersAreRememberedAndSkipAllAsksAgain)
{
    TfrmYesNoToAll dialog;
    dialog.SetShowSkip(true);
    TScriptedDialogService dialogs;
    // One scripted step for three calls: if the second or third call opened the dialog again, the
    // request count below would exceed one.
    dialogs.DriveDialog([](QDialog &d) {
        d.findChild<QCheckBox *>(QStringLiteral("chkDontAsk"))->setChecked(true);
        d.findChild<QPushButton *>(QStringLiteral("btnNo"))->click();
    });
    TYesNoToAll answer = ynNone;
    // The memory lies in the caller's variable. The first call leaves ynNoToAll in it, and the
    // next calls see that value and return it without showing the dialog, so a loop must pass the
    // same variable each time.
    EXPECT_EQ(dialog.CheckExecute(QStringLiteral("Replace 1?"), answer), ynNoToAll);
    EXPECT_EQ(dialog.CheckExecute(QStringLiteral("Replace 2?"), answer), ynNoToAll);
    EXPECT_EQ(dialog.CheckExecute(QStringLiteral("Replace 3?"), answer), ynNoToAll);
    EXPECT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Dialog).size(), 1u) << "asked once for all three";

    // Skip all is no answer for the rest: the question comes again, with the box cleared.
    answer = ynSkipAll;
    // The same dialog object had its box ticked in the first run, so finding it clear proves a
    // reset on showing. The false start value makes the check fail if the step never runs.
    bool boxClearedOnShow = false;
    dialogs.DriveDialog([&](QDialog &d) {
        boxClearedOnShow = !d.findChild<QCheckBox *>(QStringLiteral("chkDontAsk"))->isChecked();
        d.findChild<QPushButton *>(QStringLiteral("btnYes"))->click();
    });
    EXPECT_EQ(dialog.CheckExecute(QStringLiteral("Replace 4?"), answer), ynYes);
    EXPECT_TRUE(boxClearedOnShow);
    // The count is cumulative: one dialog from the first three calls and one from this call.
    EXPECT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Dialog).size(), 2u);
}

TEST(YesNoToAll, ClosedWithoutAnAnswerGivesNone)
{
    TfrmYesNoToAll dialog;
    TScriptedDialogService dialogs;
    // Closing the window presses no button, so no answer is recorded and the caller gets ynNone,
    // not a "No".
    dialogs.DriveDialog([](QDialog &d) { d.close(); });
    EXPECT_EQ(dialog.Execute(), ynNone);
}

TEST(YesNoToAll, ButtonsFollowTheirAnswersAndOptions)
{
    TfrmYesNoToAll dialog;
    dialog.SetShowNo(false);
    // A plain answer and its "to all" form share one button, so disabling ynYesToAll disables
    // btnYes as a whole. ynNone has no button, and passing it must leave the others as they are,
    // which btnNo confirms.
    dialog.SetButtonEnabled(ynYesToAll, false);
    dialog.SetButtonEnabled(ynSkipAll, false);
    dialog.SetButtonEnabled(ynNone, false);
    EXPECT_FALSE(dialog.btnYes->isEnabled());
    EXPECT_TRUE(dialog.btnNo->isEnabled());
    EXPECT_FALSE(dialog.btnSkip->isEnabled());
    dialog.show();
    EXPECT_TRUE(dialog.btnNo->isHidden());
    EXPECT_TRUE(dialog.btnSkip->isHidden()) << "Skip is off unless asked for";
    dialog.hide();

    // A fresh dialog for the pictures, since the first one has disabled and hidden buttons.
    TfrmYesNoToAll shown;
    shown.SetShowSkip(true);
    shown.SetText(QStringLiteral("The Question 12 is in use in 3 examinations. Do you want to delete it anyway?"));
    shown.show();
    EXPECT_TRUE(shelltest::SaveScreenshot(shown, QStringLiteral("YesNoToAll")));
    shown.chkDontAsk->setChecked(true);
    EXPECT_TRUE(shelltest::SaveScreenshot(shown, QStringLiteral("YesNoToAll-toall")));
}

// --- file viewer -----------------------------------------------------------------------------------------------

class ViewFileFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs without
        // its file.
        ASSERT_TRUE(fDir.isValid());
        fFile = fDir.filePath(QStringLiteral("report.txt"));
        ASSERT_TRUE(testsupport::WriteFileBytes(fFile, "<b>Total</b>\tcaf\xC3\xA9\r\nsecond line\r\n"));
    }
    // GoogleTest builds a new fixture object for each test, so each test gets its own directory,
    // which is deleted with its contents when the fixture is destroyed.
    QTemporaryDir fDir;
    QString fFile;
};

TEST_F(ViewFileFixture, PlainTextFileIsShownAsPlainText)
{
    TfrmViewFile viewer;
    viewer.SetFileName(fFile);
    viewer.SetShowOpen(true);
    viewer.show();
    EXPECT_EQ(viewer.memFileView->toPlainText(), QStringLiteral("<b>Total</b>\tcaf\u00E9\nsecond line\n"));
    EXPECT_TRUE(viewer.memFileView->isReadOnly());
    EXPECT_EQ(viewer.pnlFileName->text(), QStringLiteral("  report.txt"));
    EXPECT_FALSE(viewer.pnlFileName->isHidden());
    EXPECT_TRUE(viewer.btnCancel->isHidden()) << "read-only without ShowCancel offers Close only";
    EXPECT_EQ(viewer.btnOK->text(), QStringLiteral("&Close"));
    EXPECT_TRUE(viewer.btnHelp->isHidden()) << "no help category";
    EXPECT_FALSE(viewer.btnOpen->isHidden());
    EXPECT_FALSE(viewer.btnPrint->isHidden());
    EXPECT_TRUE(shelltest::SaveScreenshot(viewer, QStringLiteral("ViewFile")));
    // Esc closes it as its Close button does, the only one it offers.
    QTest::keyClick(viewer.memFileView, Qt::Key_Escape);
    EXPECT_FALSE(viewer.isVisible());
    // A plain QDialog answers Escape with reject(). The result mrOK shows that the key took the
    // path of the Close button instead.
    EXPECT_EQ(viewer.result(), int(mrOK));
}

TEST_F(ViewFileFixture, WindowsTextWithoutUtf8IsReadAsAnsi)
{
    const QString legacy = fDir.filePath(QStringLiteral("legacy.txt"));
    // These bytes are not valid UTF-8: E9 would need two continuation bytes but a space follows,
    // and 80 cannot start a character. The reader then falls back to the Windows code page, where
    // 80 is the euro sign; in Latin-1 it would be a control character.
    ASSERT_TRUE(testsupport::WriteFileBytes(legacy, "caf\xE9 \x80"));
    bool ok = false;
    EXPECT_EQ(ReadPlainTextFile(legacy, ok), QStringLiteral("caf\u00E9 \u20AC"));
    EXPECT_TRUE(ok);
    // ok is still true from the call before, so this also shows that a failure writes false and
    // does not just leave the variable alone.
    ReadPlainTextFile(fDir.filePath(QStringLiteral("missing.txt")), ok);
    EXPECT_FALSE(ok);
}

TEST_F(ViewFileFixture, CancelShowsWhenEditableOrAskedFor)
{
    // One reason at a time: first an editable viewer that did not ask for Cancel, then a read-only
    // one that did. Either is enough to show Cancel and to turn the "&Close" caption into "OK".
    for (const auto &[readOnly, showCancel] : {std::pair{false, false}, std::pair{true, true}}) {
        TfrmViewFile viewer;
        viewer.SetReadOnly(readOnly);
        viewer.SetShowCancel(showCancel);
        viewer.show();
        EXPECT_FALSE(viewer.btnCancel->isHidden());
        EXPECT_EQ(viewer.btnOK->text(), QStringLiteral("OK"));
        EXPECT_LT(viewer.btnOK->x(), viewer.btnCancel->x());
        viewer.hide();
    }
}

TEST_F(ViewFileFixture, StringsAreShownWithAtMostEightCumulativeTabStops)
{
    TStringList lines;
    lines.Add(QStringLiteral("a\tb\tc"));
    lines.Add(QStringLiteral("second"));
    TfrmViewFile viewer;
    viewer.SetStrings(&lines);
    // The numbers are widths, not positions: each stop lies at the sum of the widths so far,
    // giving 10, 30, 60 and so on to 360. The ninth width would put a stop at 450 and is dropped
    // by the limit of eight.
    viewer.SetTabs({10, 20, 30, 40, 50, 60, 70, 80, 90});
    viewer.SetHelpCategory(QStringLiteral("AUDIT"));
    viewer.show();
    EXPECT_EQ(viewer.memFileView->toPlainText(), QStringLiteral("a\tb\tc\nsecond"));
    EXPECT_TRUE(viewer.pnlFileName->text().isEmpty());
    EXPECT_TRUE(viewer.pnlFileName->isHidden());
    EXPECT_FALSE(viewer.btnHelp->isHidden());
    // The help category becomes part of the base name, after the class name and an underscore, so
    // one viewer class can have separate help for each use.
    EXPECT_EQ(viewer.GetHashBase(nullptr), QStringLiteral("TfrmViewFile_AUDIT"));
    const QList<QTextOption::Tab> stops = viewer.memFileView->document()->defaultTextOption().tabs();
    ASSERT_EQ(stops.size(), 8);
    EXPECT_EQ(stops.first().position, 10);
    EXPECT_EQ(stops[1].position, 30);
    EXPECT_EQ(stops.last().position, 360);
    viewer.hide();
}

TEST_F(ViewFileFixture, ShowStringsInViewerIsModalWithoutPrint)
{
    TStringList lines;
    lines.Add(QStringLiteral("only line"));
    TScriptedDialogService dialogs;
    bool printHidden = false;
    QString shown;
    // ShowStringsInViewer returns no viewer to look at, so the step notes what it needs while the
    // dialog is open. It must also click OK, as the call blocks until the dialog ends.
    dialogs.DriveDialog([&](QDialog &d) {
        printHidden = d.findChild<QPushButton *>(QStringLiteral("btnPrint"))->isHidden();
        shown = d.findChild<QPlainTextEdit *>(QStringLiteral("memFileView"))->toPlainText();
        d.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    ShowStringsInViewer(lines, QStringLiteral("Errors"), QString());
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Last().Caption, QStringLiteral("Errors"));
    EXPECT_TRUE(printHidden);
    EXPECT_EQ(shown, QStringLiteral("only line"));
}

TEST_F(ViewFileFixture, PrintGoesToThePrinterChosenForThisJob)
{
    const QString pdf = fDir.filePath(QStringLiteral("printed.pdf"));
    TfrmViewFile viewer;
    viewer.SetFileName(fFile);
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([&](QDialog &d) {
        // The cast is unchecked and holds only because the print dialog is the first one
        // btnPrintClick runs; the check of the name dlgPrint below confirms it. Writing to a PDF
        // file means that no real printer is needed.
        auto &print = static_cast<QPrintDialog &>(d);
        print.printer()->setOutputFormat(QPrinter::PdfFormat);
        print.printer()->setOutputFileName(pdf);
        // The qualified call ends the dialog through QDialog itself and bypasses the print
        // dialog's own override of done, which could act on its on-screen settings.
        print.QDialog::done(QDialog::Accepted);
    });
    // Steps are used in the order they were queued: the first serves the first print click, and
    // this one cancels the second.
    dialogs.DriveDialog([](QDialog &d) { d.reject(); });
    viewer.btnPrintClick();
    EXPECT_EQ(dialogs.Requests().front().DialogName, QStringLiteral("dlgPrint"));
    EXPECT_TRUE(testsupport::ReadFileBytes(pdf).startsWith("%PDF")) << "the job reached the chosen printer";
    // The first job's file has to go, or its presence would hide whether the cancelled job printed
    // anything.
    QFile::remove(pdf);
    viewer.btnPrintClick();
    EXPECT_FALSE(QFile::exists(pdf)) << "a cancelled print dialog prints nothing";
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ViewFileFixture, OpenHandsTheFileToTheDesktopOpener)
{
    // The recorder is not passed to the viewer; while it exists it receives the open request in
    // place of the desktop, so no outside program starts.
    shelltest::TRecordingLauncher launcher;
    TfrmViewFile viewer;
    viewer.SetFileName(fFile);
    viewer.SetShowOpen(true);
    viewer.btnOpen->click();
    EXPECT_EQ(launcher.Opened, QStringList{QFileInfo(fFile).absoluteFilePath()});
}

// --- colour chooser --------------------------------------------------------------------------------------------

TEST(ChooseColour, ClickPicksTheColourAndEscapeCancels)
{
    TScriptedDialogService dialogs;
    TfrmChooseColour chooser;
    // The grid is 96 pixels square with cells of 24, so four to a row. The click at (36, 60) is
    // the centre of column 1 and row 2, counted from zero: 2 * 4 + 1 = 9, the tenth colour.
    dialogs.DriveDialog([](QDialog &d) {
        EXPECT_TRUE(shelltest::SaveScreenshot(d, QStringLiteral("ChooseColour")));
        // Second row, second column: maroon is first, red is the tenth colour.
        QTest::mouseClick(d.findChild<QWidget *>(QStringLiteral("grdColour")), Qt::LeftButton, {},
                          QPoint(24 + 12, 48 + 12));
    });
    EXPECT_EQ(DialogService().ExecDialog(chooser), QDialog::Accepted);
    // TColor keeps red in the lowest byte, so 0x0000FF is red, not blue as it would be in the
    // usual RGB order.
    EXPECT_EQ(chooser.Colour(), TColor(0x0000FF));
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Choose Colour"));
    EXPECT_EQ(chooser.grdColour->size(), QSize(96, 96));

    TfrmChooseColour again;
    dialogs.DriveDialog(
        [](QDialog &d) { QTest::keyClick(d.findChild<QWidget *>(QStringLiteral("grdColour")), Qt::Key_Escape); });
    EXPECT_EQ(DialogService().ExecDialog(again), QDialog::Rejected);
    EXPECT_TRUE(dialogs.Problems().isEmpty());
}

// --- the dialog service ----------------------------------------------------------------------------------------

TEST(DialogService, MessageBoxShowsTheAskedButtonsAndDefault)
{
    TMessageRequest request;
    request.Text = QStringLiteral("Export complete.\r\n\r\n/tmp/x.rtf\r\n\r\nWould you like to open this document?");
    request.Type = mtConfirmation;
    request.Buttons = TMsgDlgButtons(mbYes) | mbNo | mbCancel;
    // Without this the default for Yes, No and Cancel would be Yes, so finding No below shows that
    // the request overrides the rule.
    request.DefaultButton = mbNo;
    // Building the box apart from running it lets the test inspect it without a modal loop.
    auto box = TQtDialogService::BuildMessageBox(request);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Confirm"));
    EXPECT_EQ(box->text(), QStringLiteral("Export complete.\n\n/tmp/x.rtf\n\nWould you like to open this document?"));
    ASSERT_EQ(box->buttons().size(), 3);
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("&No"));
    EXPECT_EQ(box->escapeButton()->text(), QStringLiteral("Cancel"));
    // The button carries its answer as a dynamic property, which links a Qt button to the mr value
    // that callers expect.
    EXPECT_EQ(box->defaultButton()->property("modalResult").toInt(), mrNo);
    box->show();
    EXPECT_TRUE(shelltest::SaveScreenshot(*box, QStringLiteral("MessageBox")));
}

// A short message under a longer title: the box is as wide as its title bar needs, for every kind of box.
TEST(DialogService, AMessageBoxIsWideEnoughForItsTitle)
{
    // The display name belongs to the whole application, so it is saved here and put back at the
    // end. The checks in between are EXPECTs, which do not leave the function; a failing ASSERT
    // would skip the restoring line.
    const QString name = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tollhaven"));
    // With an empty title the caption comes from the message type, as "Confirm" does in the test
    // above.
    const struct {
        TMsgDlgType Type;
        const char *Title;
    } cases[] = {{mtInformation, ""}, {mtWarning, ""}, {mtConfirmation, "Search for Question"}};
    for (const auto &c : cases) {
        TMessageRequest request;
        request.Text = QStringLiteral("Done.");
        request.Type = c.Type;
        request.Title = QString::fromLatin1(c.Title);
        auto box = TQtDialogService::BuildMessageBox(request);
        box->show();
        SCOPED_TRACE(box->windowTitle().toStdString());
        QFont bold = box->font();
        bold.setBold(true);
        // On some platforms Qt itself adds a dash and the display name to the title. windowTitle()
        // does not include them, so they are added here to measure the full text.
        const int titleText = QFontMetrics(bold).horizontalAdvance(box->windowTitle() + " \u2014 Tollhaven");
        // The title in the title bar's bolder font, with room for the window's icon and three buttons.
        EXPECT_GE(box->width(), titleText + 64);
        if (c.Type == mtInformation) {
            EXPECT_TRUE(shelltest::SaveScreenshot(*box, QStringLiteral("MessageBoxTitle")));
        }
    }
    QGuiApplication::setApplicationDisplayName(name);
}

// A set of buttons with the one that Enter should press and the one that Escape should stand for.
struct TButtonRule {
    TMsgDlgButtons Buttons;
    TMsgDlgBtn Default;
    TMsgDlgBtn Cancel;
};

void PrintTo(const TButtonRule &c, std::ostream *os)
{
    *os << "buttons" << c.Buttons.toInt();
}

class DialogServiceButtons : public ::testing::TestWithParam<TButtonRule>
{
};

TEST_P(DialogServiceButtons, DefaultAndEscapeFollowTheClassLibrary)
{
    EXPECT_EQ(DefaultButtonFor(GetParam().Buttons), GetParam().Default);
    EXPECT_EQ(CancelButtonFor(GetParam().Buttons), GetParam().Cancel);
}

// For Escape, Cancel comes first, then No. With neither present the answer is mbOK, even for
// Abort, Retry and Ignore, where no such button is shown, so callers must not assume that the
// result is in the set.
INSTANTIATE_TEST_SUITE_P(DialogService, DialogServiceButtons,
                         ::testing::Values(TButtonRule{TMsgDlgButtons(mbYes) | mbNo, mbYes, mbNo},
                                           TButtonRule{TMsgDlgButtons(mbOK) | mbCancel, mbOK, mbCancel},
                                           TButtonRule{TMsgDlgButtons(mbOK), mbOK, mbOK},
                                           TButtonRule{TMsgDlgButtons(mbAbort) | mbRetry | mbIgnore, mbRetry, mbOK},
                                           TButtonRule{TMsgDlgButtons(mbYes) | mbNo | mbCancel, mbYes, mbCancel}));

TEST(DialogService, InputBoxIsLaidOutAroundItsPrompt)
{
    TInputRequest request;
    request.Caption = QStringLiteral("Help Context");
    request.Prompt = QStringLiteral("TfrmOptions_tbsAppearance");
    request.Text = QStringLiteral("284189666");
    auto dialog = TQtDialogService::BuildInputDialog(request);
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("edtInput"));
    auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("btnOK"));
    auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("btnCancel"));
    ASSERT_TRUE(edit && ok && cancel);
    // The layout is anchored to the right edge, so positions are checked relative to the width,
    // which may grow with the prompt. At the minimum of 240, OK would start at 64 and Cancel at
    // 152, each 80 wide with 8 between them and 8 to the edge.
    const int clientWidth = dialog->width();
    EXPECT_GE(clientWidth, 240);
    EXPECT_EQ(edit->x(), 8);
    EXPECT_EQ(edit->maxLength(), 255);
    // The whole text starts out selected, so typing replaces it.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("284189666"));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap of 15 is
    // added.
    EXPECT_EQ(ok->geometry(), QRect(clientWidth - 176, edit->geometry().bottom() + 1 + 15, 80, 24));
    EXPECT_EQ(cancel->x(), clientWidth - 88);
    EXPECT_EQ(dialog->height(), ok->geometry().bottom() + 1 + 13);
    dialog->show();
    EXPECT_TRUE(shelltest::SaveScreenshot(*dialog, QStringLiteral("InputQuery")));
}

TEST(DialogService, UnscriptedRequestsAreCancelledAndReported)
{
    TScriptedDialogService dialogs;
    // A step for an input box, which cannot serve the message request that follows. The script
    // must report the mismatch and not block or use the answer.
    dialogs.AnswerInput(true, QStringLiteral("x"));
    TMessageRequest request;
    request.Buttons = TMsgDlgButtons(mbYes) | mbNo;
    // The fallback is the same as for Escape: of Yes and No, No is the cancelling button.
    EXPECT_EQ(DialogService().MessageDlg(request), mrNo) << "a step of the wrong kind answers like Escape";
    EXPECT_EQ(dialogs.Problems().size(), 1);
    TfrmYesNoToAll dialog;
    EXPECT_EQ(DialogService().ExecDialog(dialog), mrCancel);
    EXPECT_EQ(dialogs.Problems().size(), 2);
    {
        TScriptedDialogService inner;
        // The newest scripted service is the current one, so they nest like a stack and must be
        // destroyed in reverse order, as scopes do.
        EXPECT_EQ(&DialogService(), &inner);
    }
    EXPECT_EQ(&DialogService(), &dialogs) << "a finished script puts back the service it replaced";
}

// A filter as the program writes it, and the text Qt's file dialogs expect for it.
struct TFilterCase {
    const char *Delphi;
    const char *Qt;
};

void PrintTo(const TFilterCase &c, std::ostream *os)
{
    *os << '"' << c.Delphi << '"';
}

class DialogServiceFilters : public ::testing::TestWithParam<TFilterCase>
{
};

TEST_P(DialogServiceFilters, FilterTextBecomesQtForm)
{
    EXPECT_EQ(QtFilterFromDelphi(QString::fromLatin1(GetParam().Delphi)), QString::fromLatin1(GetParam().Qt));
}

// The source form alternates descriptions and patterns, split by bars. Qt wants the patterns in
// brackets, spaces for semicolons, and ";;" between entries. "*.*" becomes "*", so that names
// without a dot match as well. Brackets in a description count as its patterns only if they hold
// them: "(tab separated)" stays and "(*.txt)" is added after it.
INSTANTIATE_TEST_SUITE_P(DialogService, DialogServiceFilters,
                         ::testing::Values(TFilterCase{"", ""}, TFilterCase{"Text files|*.txt", "Text files (*.txt)"},
                                           TFilterCase{"Statistics|*.exp;*.wex|All files|*.*",
                                                       "Statistics (*.exp *.wex);;All files (*)"},
                                           // A description that shows its patterns already gets them once.
                                           TFilterCase{"Portable Document Format (*.pdf)|*.pdf|Excel Workbooks "
                                                       "(*.xlsx)|*.xlsx|All Files (*.*)|*.*",
                                                       "Portable Document Format (*.pdf);;Excel Workbooks "
                                                       "(*.xlsx);;All Files (*)"},
                                           TFilterCase{"Data (tab separated)|*.txt", "Data (tab separated) (*.txt)"}));

} // namespace
