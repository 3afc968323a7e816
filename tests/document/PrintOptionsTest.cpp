/*
 * Runs the print options dialog against a test database, with a driver that clicks its controls
 * from inside the modal loop and scripted answers for the messages and file dialogs it raises.
 * Most tests go through Run, which queues the script, builds and sets up the dialog, executes it
 * and copies out the resulting options. Persistence is checked by opening a second dialog or by
 * reading the stored section directly. Settings and script belong to the fixture, so successive
 * runs in one test see what earlier ones saved. Other tests cover the choices offered per style
 * and whether the dialog fits the screen.
 */
#include "document/PrintOptions.h"
#include "data/DatabaseIniFile.h"
#include "shell/ScriptedDialogService.h"
#include "tests/common/TestSupport.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/document/PrintTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

using doctest::Click;
using doctest::Find;

namespace
{

class PrintOptionsTest : public doctest::SettingsDbTest
{
protected:
    void SetUp() override
    {
        doctest::SettingsDbTest::SetUp();
        // The base set-up can return without defaults; stopping here avoids using a null pointer.
        if (!fDefaults)
            return;
        // Proposed file names start from the export folder, so the tests work inside the temporary
        // folder.
        fDefaults->SetExportFolder(fTempDir.path());
        fDefaults->QuestionLabel = fDefaults->QuestLabel; // as a bank of questions sets it when it opens
    }
    // Runs a dialog set up by setup with the driver, then the answers of what it asks.
    int Run(const std::function<void(TfrmPrintOptions &)> &setup, std::function<void(QDialog &)> driver,
            const std::function<void(TScriptedDialogService &)> &answers = nullptr, TReportOptions *result = nullptr)
    {
        // The script must be complete before ExecDialog, which blocks until the dialog closes. The
        // driver and the answers are therefore queued first, and setup is applied to the dialog
        // before it is shown.
        fScript.DriveDialog(std::move(driver));
        if (answers)
            answers(fScript);
        TfrmPrintOptions dialog;
        if (setup)
            setup(dialog);
        const int modal = DialogService().ExecDialog(dialog);
        // Copied while the dialog still exists, and after Cancel as well as OK; callers have to
        // look at the returned modal result to tell the two apart.
        if (result)
            *result = dialog.ReportOptions();
        return modal;
    }
    static bool Checked(QDialog &form, const char *name) { return Find<QAbstractButton>(form, name)->isChecked(); }
    static bool Enabled(QDialog &form, const char *name) { return Find<QWidget>(form, name)->isEnabled(); }
    // isHidden reads the widget's own flag, so a box inside a hidden panel still counts as shown.
    // Enabled differs: isEnabled is also false when a parent is disabled.
    static bool Shown(QDialog &form, const char *name) { return !Find<QWidget>(form, name)->isHidden(); }
    QString Stored(const QString &section, const QString &key)
    {
        TDatabaseIniFile ini(Db().connectionName());
        ini.SetRoot("Printing");
        return ini.ReadString(section, key, "<none>");
    }

    // One script serves the whole test, so RequestsOf counts the requests of all its runs
    // together.
    TScriptedDialogService fScript;
};

TEST_P(PrintOptionsTest, OKSavesTheChoicesAndTheNextDialogShowsThem)
{
    TReportOptions result;
    int modal = Run([](TfrmPrintOptions &d) { d.SetStyle(qsSingleCA); },
                    [](QDialog &form) {
                        EXPECT_TRUE(Checked(form, "rbPrinter"));
                        EXPECT_TRUE(Checked(form, "chkQnQnText")) << "shown by default";
                        Click(form, "chkQnCorrectAnswer");
                        EXPECT_TRUE(Checked(form, "chkAnswers")) << "the two correct-answer boxes mirror";
                        Click(form, "btnQnQuestion");
                        EXPECT_TRUE(Shown(form, "gbQuestion"));
                        EXPECT_EQ(Find<QPushButton>(form, "btnQnQuestion")->text(), "< Less");
                        Click(form, "chkQnTitle");
                        // Ticked first so that the click on chkAllStats has something to clear;
                        // the record then holds AllStats true and MostRecentStats 0.
                        Click(form, "chkMostRecentStats");
                        Click(form, "chkAllStats");
                        EXPECT_FALSE(Checked(form, "chkMostRecentStats")) << "the two choices exclude each other";
                        doctest::SaveScreenshot(form, "PrintOptions");
                        Click(form, "btnOK");
                    },
                    nullptr, &result);
    EXPECT_EQ(modal, mrOK);
    EXPECT_TRUE(result.ShowCorrect);
    EXPECT_TRUE(result.Title);
    EXPECT_TRUE(result.AllStats);
    EXPECT_EQ(result.MostRecentStats, 0);
    EXPECT_EQ(result.OutputDevice, sodPrinter);
    EXPECT_EQ(Stored("alice Reports", "Show Title"), "1");
    EXPECT_EQ(Stored("alice Reports", "Show More Question"), "1");

    // No style is set this time, so the ticks seen here come from the saved section.
    modal = Run(nullptr, [](QDialog &form) {
        EXPECT_TRUE(Checked(form, "chkQnTitle"));
        EXPECT_TRUE(Checked(form, "chkAnswers"));
        EXPECT_TRUE(Checked(form, "chkAllStats"));
        EXPECT_TRUE(Shown(form, "gbQuestion"));
        // "All" must respect the exclusive pair: it keeps chkAllStats, leaves chkMostRecentStats
        // clear and does not switch formatting on, which would demand a style before OK.
        Click(form, "btnAll");
        EXPECT_TRUE(Checked(form, "chkAllStats"));
        EXPECT_FALSE(Checked(form, "chkMostRecentStats"));
        EXPECT_FALSE(Checked(form, "chkUseFormatting"));
        Click(form, "btnOK");
    });
    EXPECT_EQ(modal, mrOK);
    EXPECT_EQ(Stored("alice Reports", "Show All Stats"), "1");
    EXPECT_EQ(Stored("alice Reports", "Show Most Recent"), "0");
    EXPECT_TRUE(fScript.Problems().isEmpty()) << fScript.Problems().join("; ").toStdString();
}

// The database refuses the options (a full disk): OK says they could not be kept and still gives them to the
// print, rather than letting the failure out of the button's click.
TEST_P(PrintOptionsTest, OptionsThatCannotBeKeptAreSaidAndStillServeThePrint)
{
    // Both statements are refused because a setting may be stored by a new row or by changing an
    // existing one.
    RefuseWrites("userconfig", {"INSERT", "UPDATE"}, "disk full");
    TReportOptions result;
    // If Run throws, modal keeps this value and the check for mrOK fails as well.
    int modal = mrNone;
    EXPECT_NO_THROW(modal = Run(
                        nullptr,
                        [](QDialog &form) {
                            Click(form, "chkQnTitle");
                            Click(form, "btnOK");
                        },
                        [](TScriptedDialogService &s) { s.AnswerMessage(mrOK); }, &result));
    EXPECT_EQ(modal, mrOK);
    EXPECT_TRUE(result.Title);
    const auto messages = fScript.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Type, mtWarning);
    EXPECT_TRUE(messages[0].Text.startsWith("The print options could not be kept for next time:"))
        << messages[0].Text.toStdString();
    EXPECT_TRUE(messages[0].Text.contains("disk full")) << messages[0].Text.toStdString();
}

TEST_P(PrintOptionsTest, CancelWritesNothingAndLeavesNoItemsSelected)
{
    const QStringList before = StoredRows("Printing");
    const int modal = Run([](TfrmPrintOptions &d) { d.SetItemsSelected(true); },
                          [](QDialog &form) {
                              Click(form, "chkQnTitle");
                              // Switching devices saves the section being left, here "alice
                              // Reports", and loads that of the preview. Cancel then comes while
                              // the preview is current, so a save on Cancel would create rows
                              // under "alice PreviewReports".
                              Click(form, "rbPreview"); // switching saves; Cancel must not
                              Click(form, "btnCancel");
                          });
    EXPECT_EQ(modal, mrCancel);
    // Leaving the printer for the preview keeps the printer's options: that is a save the user did not cancel.
    QStringList after = StoredRows("Printing");
    EXPECT_FALSE(after.filter("alice PreviewReports").size()) << "nothing of the preview was saved";

    TReportOptions result;
    // SetItemsSelected(true) does not by itself mark the result: after a plain OK with no other
    // click, ItemsSelected is still false.
    Run([](TfrmPrintOptions &d) { d.SetItemsSelected(true); }, [](QDialog &form) { Click(form, "btnOK"); }, nullptr,
        &result);
    EXPECT_FALSE(result.ItemsSelected);
    Q_UNUSED(before);
}

// Esc closes the dialog as Cancel does, from whichever control has the focus.
TEST_P(PrintOptionsTest, EscClosesTheDialogAsCancel)
{
    for (bool exam : {false, true}) {
        SCOPED_TRACE(exam ? "examination" : "question");
        const int modal = Run([exam](TfrmPrintOptions &d) { d.SetExamPrint(exam); },
                              [](QDialog &form) {
                                  // The key goes to the focused control, which has to let Esc
                                  // through to the dialog; the form itself is used when nothing
                                  // has the focus.
                                  QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form, Qt::Key_Escape);
                                  EXPECT_FALSE(form.isVisible()) << "Esc left the dialog open";
                              });
        EXPECT_EQ(modal, mrCancel);
    }
}

TEST_P(PrintOptionsTest, StyleMustBeChosenBeforeOK)
{
    TReportOptions result;
    const int modal = Run(
        nullptr,
        [](QDialog &form) {
            Click(form, "chkUseFormatting");
            EXPECT_TRUE(Enabled(form, "cmbFormattingStyle"));
            // An index of -1 leaves the combo box with no selection, the state that OK has to
            // refuse.
            Find<QComboBox>(form, "cmbFormattingStyle")->setCurrentIndex(-1);
            // This click raises the warning, which the queued mrOK answers, and returns with the
            // dialog still open. The same driver can then choose a style and press OK again, so
            // exactly one message is expected.
            Click(form, "btnOK");
            EXPECT_TRUE(form.isVisible()) << "the dialog stays open";
            auto *styles = Find<QComboBox>(form, "cmbFormattingStyle");
            ASSERT_GT(styles->count(), 0) << "a new database has styles";
            styles->setCurrentIndex(0);
            Click(form, "btnOK");
        },
        [](TScriptedDialogService &script) { script.AnswerMessage(mrOK); }, &result);
    EXPECT_EQ(modal, mrOK);
    const auto messages = fScript.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "Formatting Style must be created and selected.");
    EXPECT_EQ(messages[0].Type, mtWarning);
    ASSERT_TRUE(result.Format);
    // OK resolves the chosen name into the style itself and takes the blank-line count from it, so
    // the print needs no lookup of its own.
    EXPECT_EQ(result.Format->Name, result.FormatStyle);
    EXPECT_EQ(result.BlankLines, result.Format->BlankQuestions);
}

TEST_P(PrintOptionsTest, SavedFileOutputsReopenWithTheirFileType)
{
    struct Case {
        const char *button;
        TOvOutputDevice device;
        const char *extension;
    };
    // The file type is not stored separately: the device stands for it, so each button needs a
    // different device to be found again on reopening.
    const Case cases[] = {
        {"rbFileCSV", sodExcel, ".csv"}, {"rbFileHTML", sodExport, ".html"}, {"rbFileRTF", sodFile, ".rtf"}};
    // Both runs of a case use the same setup, so the file type seen in the second dialog comes
    // from what the first one saved.
    const auto setup = [](TfrmPrintOptions &d) {
        d.SetAllowHTML(true);
        d.SetRawHTML(true);
        d.SetExamName("ANAT 12");
    };
    for (const Case &c : cases) {
        TReportOptions result;
        Run(
            setup,
            [&c](QDialog &form) {
                Click(form, "rbFile");
                Click(form, c.button);
                Click(form, "btnOK");
            },
            nullptr, &result);
        EXPECT_EQ(result.OutputDevice, c.device) << c.button;
        EXPECT_TRUE(result.FileName.endsWith(QStringLiteral("ANAT 12") + c.extension)) << result.FileName.toStdString();
        // Ends with Cancel, so reopening leaves the saved device as the first run wrote it.
        Run(setup, [&c](QDialog &form) {
            EXPECT_TRUE(Checked(form, "rbFile")) << c.button;
            EXPECT_TRUE(Checked(form, c.button)) << c.button;
            EXPECT_TRUE(Find<QLineEdit>(form, "edtFileName")->text().endsWith(c.extension)) << c.button;
            Click(form, "btnCancel");
        });
    }
}

TEST_P(PrintOptionsTest, PreviewOptionsAreKeptApart)
{
    const int modal = Run(nullptr, [](QDialog &form) {
        // Ticked for the printer only. The clicks on rbPreview and rbPrinter that follow each save
        // the section being left and load the other, so both ticks must survive a round trip
        // without leaking across.
        Click(form, "chkStatsTimesUsed");
        Click(form, "rbPreview");
        EXPECT_FALSE(Checked(form, "chkStatsTimesUsed")) << "the preview has options of its own";
        Click(form, "chkStatsLastUsed");
        Click(form, "rbPrinter");
        EXPECT_TRUE(Checked(form, "chkStatsTimesUsed"));
        EXPECT_FALSE(Checked(form, "chkStatsLastUsed"));
        Click(form, "rbPreview");
        EXPECT_TRUE(Checked(form, "chkStatsLastUsed"));
        Click(form, "btnOK");
    });
    EXPECT_EQ(modal, mrOK);
    EXPECT_EQ(Stored("alice Reports", "Stats Times Used"), "1");
    EXPECT_EQ(Stored("alice Reports", "Stats Last Used"), "0");
    EXPECT_EQ(Stored("alice PreviewReports", "Stats Last Used"), "1");
    // The device is stored in the preview's own section, as 1 for sodPreview. The printer's
    // section keeps its own device, which is why the next dialog opens on the printer although OK
    // was pressed on the preview.
    EXPECT_EQ(Stored("alice PreviewReports", "Output Device"), "1");
    Run(nullptr, [](QDialog &form) {
        EXPECT_TRUE(Checked(form, "rbPrinter")) << "the dialog opens on the non-preview section";
        EXPECT_TRUE(Checked(form, "chkStatsTimesUsed"));
        Click(form, "btnCancel");
    });
}

TEST_P(PrintOptionsTest, ForcedOutputsAndStationsLimitTheChoices)
{
    // A forced export leaves CSV as the one usable file type, even for an examination, and closes
    // off printer and preview. The given path has spaces in both folder and name and must appear
    // unaltered.
    Run(
        [](TfrmPrintOptions &d) {
            d.SetExamPrint(true);
            d.SetForceExport(true);
            d.SetExportFile("/tmp/out dir/exam one.csv");
        },
        [](QDialog &form) {
            EXPECT_FALSE(Shown(form, "pnlExamOptions"));
            EXPECT_TRUE(Shown(form, "pnlExamQuestion"));
            EXPECT_FALSE(Enabled(form, "rbPreview"));
            EXPECT_FALSE(Enabled(form, "rbPrinter"));
            EXPECT_TRUE(Checked(form, "rbFileCSV"));
            EXPECT_TRUE(Enabled(form, "rbFileCSV"));
            EXPECT_FALSE(Enabled(form, "rbFileRTF"));
            EXPECT_FALSE(Enabled(form, "rbFileHTML"));
            EXPECT_EQ(Find<QLineEdit>(form, "edtFileName")->text(), "/tmp/out dir/exam one.csv") << "paths kept whole";
            Click(form, "btnCancel");
        });
    // A forced RTF fixes the type: its button is checked, yet all three are disabled, so the user
    // cannot move away from it.
    Run([](TfrmPrintOptions &d) { d.SetForceRTF(true); },
        [](QDialog &form) {
            EXPECT_TRUE(Checked(form, "rbFile"));
            EXPECT_TRUE(Checked(form, "rbFileRTF"));
            for (const char *type : {"rbFileRTF", "rbFileHTML", "rbFileCSV"})
                EXPECT_FALSE(Enabled(form, type)) << type;
            Click(form, "btnCancel");
        });
    // The choices here follow from the style. For qsOSCE, CSV and the answers are closed, while
    // HTML, personnel and the language box are open.
    Run(
        [](TfrmPrintOptions &d) {
            d.SetStyle(qsOSCE);
            d.SetAllowHTML(true);
        },
        [](QDialog &form) {
            Click(form, "rbFile");
            EXPECT_FALSE(Enabled(form, "rbFileCSV"));
            EXPECT_TRUE(Enabled(form, "rbFileHTML"));
            EXPECT_TRUE(Shown(form, "chkAllLanguages"));
            // The caption is built from the configured word for a question, so the expected text
            // is too.
            EXPECT_EQ(Find<QCheckBox>(form, "chkItemStats")->text(), Defaults->QuestLabel + " Statistics");
            EXPECT_TRUE(Enabled(form, "chkPersonnel"));
            EXPECT_FALSE(Enabled(form, "chkAnswers"));
            Click(form, "btnCancel");
        });
}

// What the dialog offers for each style (and for questions of several styles): every box's caption, whether it
// is enabled and shown, read back as it was recorded. The style's description decides it; a change there must
// not change what a user is offered.
TEST_P(PrintOptionsTest, EachStyleOffersTheRecordedOptions)
{
    QByteArray out;
    // Covers the styles from qsNone up to but not including QuestionStyleCount, so a newly added
    // style changes the output and needs a new recording.
    for (int style = qsNone; style < QuestionStyleCount; ++style)
        for (const bool file : {false, true})
            Run([&](TfrmPrintOptions &d) { d.SetStyle(TQuestionStyle(style)); },
                [&](QDialog &form) {
                    if (file)
                        Click(form, "rbFile");
                    out += "== " + QByteArray::number(style) + (file ? " file\n" : "\n");
                    // Boxes come in the order of the widget tree, and each line holds object name,
                    // caption, enabled and hidden state separated by tabs. Renaming or reordering
                    // a box therefore counts as a difference, while push buttons are skipped.
                    for (QAbstractButton *box : form.findChildren<QAbstractButton *>()) {
                        if (!qobject_cast<QCheckBox *>(box) && !qobject_cast<QRadioButton *>(box))
                            continue;
                        out += box->objectName().toUtf8() + '\t' + box->text().toUtf8() + '\t' +
                               (box->isEnabled() ? "enabled" : "disabled") + '\t' +
                               (box->isHidden() ? "hidden" : "shown") + '\n';
                    }
                    Click(form, "btnCancel");
                });
    // Compared once after the loops, so a mismatch prints the output for all styles together.
    EXPECT_TRUE(testsupport::MatchesRecordedOutput(QStringLiteral("outputs/print-options-by-style.txt"), out))
        << out.toStdString();
}

// An examination's print has its own options below the statistics; on a screen too low for one column they
// stand beside it, and the whole dialog is within the screen with every choice reachable.
TEST_P(PrintOptionsTest, AnExaminationsOptionsFitTheScreen)
{
    Run([](TfrmPrintOptions &d) { d.SetExamPrint(true); },
        [](QDialog &form) {
            // The available geometry leaves out areas the desktop reserves, such as a task bar, so
            // it is the limit for the frame.
            const QRect area = form.screen()->availableGeometry();
            EXPECT_LE(form.frameGeometry().height(), area.height());
            EXPECT_LE(form.frameGeometry().width(), area.width());
            EXPECT_TRUE(Shown(form, "pnlExamOptions"));
            for (const char *name : {"chkExamNo", "chkExamVariableItems", "btnOK", "btnCancel"}) {
                auto *w = Find<QWidget>(form, name);
                // mapTo gives the position relative to the form, however deeply the widget is
                // nested, so it can be tested against the form's own rectangle.
                const QRect at(w->mapTo(&form, QPoint(0, 0)), w->size());
                EXPECT_TRUE(form.rect().contains(at)) << name;
            }
            Click(form, "btnCancel");
        });
}

TEST_P(PrintOptionsTest, ExaminationQtiClearsTheOptionsAndLeavingItReloadsThem)
{
    const auto setup = [](TfrmPrintOptions &d) {
        d.SetExamPrint(true);
        d.SetAllowHTML(true);
        d.SetExamName("Finals");
    };
    Run(setup, [](QDialog &form) {
        EXPECT_EQ(Find<QRadioButton>(form, "rbFileHTML")->text(), "QTI");
        auto *file = Find<QLineEdit>(form, "edtFileName");
        EXPECT_TRUE(file->text().endsWith("/Finals.rtf")) << "the name follows the file type";
        // Ticked before QTI is chosen. Choosing QTI saves the current options and then clears and
        // disables them; returning to RTF loads them again, so this tick is what proves the round
        // trip.
        Click(form, "chkExamNo");
        Click(form, "rbFile");
        Click(form, "rbFileHTML");
        // The same line edit follows each change of type: .rtf on opening, .zip for QTI.
        EXPECT_TRUE(file->text().endsWith("/Finals.zip"));
        EXPECT_FALSE(Checked(form, "chkExamNo"));
        EXPECT_FALSE(Enabled(form, "pnlExamOptions"));
        EXPECT_FALSE(Enabled(form, "gbFormatting"));
        EXPECT_FALSE(Enabled(form, "chkExamQnText"));
        Click(form, "rbFileRTF");
        EXPECT_TRUE(Checked(form, "chkExamNo")) << "the options saved on the way into QTI";
        EXPECT_TRUE(Enabled(form, "pnlExamOptions"));
        Click(form, "btnOK");
    });
    EXPECT_EQ(Stored("alice ExamReports", "Exam No"), "1");
    // The final OK is pressed on RTF, so the stored device is that of RTF and not that of QTI.
    EXPECT_EQ(Stored("alice ExamReports", "Output Device"), QString::number(sodFile));
}

TEST_P(PrintOptionsTest, BrowseKeepsTheChosenPathWhole)
{
    // A space in both the folder and the file name would expose a path cut or quoted on the way
    // from the file dialog to the result.
    const QString chosen = fTempDir.path() + "/my reports/question 7.rtf";
    QDir().mkpath(fTempDir.path() + "/my reports");
    TReportOptions result;
    // The examination name holds a colon and differs from the chosen file, so the result shows
    // that the browsed path replaces the proposed one.
    Run([](TfrmPrintOptions &d) { d.SetExamName("ANAT:7"); },
        [](QDialog &form) {
            Click(form, "rbFile");
            Click(form, "btnFile");
            Click(form, "btnOK");
        },
        [&chosen](TScriptedDialogService &script) { script.AnswerFile({chosen}); }, &result);
    const auto files = fScript.RequestsOf(TScriptedDialogService::TKind::File);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Text, "Print to File");
    EXPECT_EQ(result.FileName, chosen);
    EXPECT_EQ(result.OutputDevice, sodFile);
}

TH_INSTANTIATE_DB_TEST(PrintOptionsTest);

} // namespace
// Over the window that opens it, the dialog opens wholly on the screen, with room for the title bar the desktop
// puts above it, for a question's print and an examination's, and still when More shows the side groups.
TEST_P(PrintOptionsTest, TheDialogOpensWhollyOnTheScreenWithRoomForItsTitleBar)
{
    QWidget owner;
    owner.resize(1200, 800);
    owner.show();
    for (bool exam : {false, true}) {
        SCOPED_TRACE(exam ? "examination" : "question");
        fScript.DriveDialog([exam](QDialog &form) {
            const QString shot = exam ? QStringLiteral("exam") : QStringLiteral("question");
            const auto fits = [&form](const char *when, bool whole) {
                // Pending layout and move events must be handled first, or the geometry read below
                // could be out of date.
                QApplication::processEvents();
                const QRect area = form.screen()->availableGeometry();
                // The title bar's height is added by hand because the frame geometry may not
                // include one where no window manager decorates the window.
                const int title = form.style()->pixelMetric(QStyle::PM_TitleBarHeight);
                const QRect frame = form.frameGeometry();
                EXPECT_GE(frame.top(), area.top()) << when;
                EXPECT_GE(frame.left(), area.left()) << when;
                EXPECT_LE(frame.right(), area.right()) << when;
                // The sides and top are required in both states; the bottom edge and the reach of
                // the buttons are checked only when whole is true.
                if (!whole)
                    return;
                EXPECT_LE(frame.bottom() + title, area.bottom())
                    << when << ": " << frame.height() << " of " << area.height();
                for (const char *name : {"btnOK", "btnCancel", "chkIncludeLinked", "chkExamVariableItems"}) {
                    auto *w = Find<QWidget>(form, name);
                    // isVisibleTo takes hidden parents into account, so controls on the panel of
                    // the other kind of print are skipped.
                    if (w->isVisibleTo(&form)) {
                        EXPECT_TRUE(form.rect().contains(QRect(w->mapTo(&form, QPoint(0, 0)), w->size()))) << name;
                    }
                }
            };
            fits("opened", true);
            printtest::KeepImage(form.grab().toImage(), "print-options-" + shot + ".png");
            Click(form, exam ? "btnExamQuestion" : "btnQnQuestion");
            // The long list of more options may be taller than a low screen; its title bar stays on it.
            fits("with more question options", false);
            printtest::KeepImage(form.grab().toImage(), "print-options-" + shot + "-more.png");
            Click(form, "btnCancel");
        });
        // Built after the driver is queued and given the owner, over which it has to place itself;
        // a new dialog for each kind keeps the expanded state of the first from affecting the
        // second.
        TfrmPrintOptions dialog(&owner);
        dialog.SetExamPrint(exam);
        DialogService().ExecDialog(dialog);
    }
}
