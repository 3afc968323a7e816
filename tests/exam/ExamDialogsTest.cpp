// The pass-mark summary over a seeded examination on both databases, and the lock and random-count dialogs.
#include "data/SqlUtils.h"
#include "data/User.h"
#include "exam/ExamEdit.h"
#include "exam/ExamLock.h"
#include "exam/ExamNew.h"
#include "exam/ExamSummary.h"
#include "exam/Random.h"
#include "shell/DialogService.h"
#include "shell/ScriptedDialogService.h"
#include "tests/exam/ExamTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QVariant>
#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Seeds examination 8 with three questions, the last of them a test question. Pass marks are
// written straight to the question table, so a summary that already exists has to pick up a
// changed mark on its next Calculate; the tests rely on that by changing marks between calls on
// the same object.
class ExamSummaryDb : public ExamDbTest
{
protected:
    void SetUp() override
    {
        ExamDbTest::SetUp();
        // A skip or fatal assertion in the base SetUp returns only from that function, so this one
        // has to check for itself before it uses Defaults and stores anything.
        if (!fSettings)
            return;
        Defaults->QuestionLabel = "Question";
        fExam = StoreExam(8);
        for (int n : {41, 42, 43}) {
            auto q = StoreQuestion(qsSingleCA, n, 4);
            // Bank numbers 41 to 43 become examination positions 1 to 3, and the messages quote
            // the position, not the bank number. The last argument is true for 43 alone, which
            // makes position 3 the test question.
            Place(*fExam, *q, n - 40, -1, n == 43);
            fQuestions.push_back(std::move(q));
        }
    }
    void SetPassMark(int number, const QVariant &value)
    {
        // The value is a QVariant so that a mark can be a number or missing. The two read
        // differently in the summary: a null QVariant gives "is not defined.", a stored 0.0 gives
        // "is not defined: 0.00".
        ExecSqlValues(Db(), "UPDATE [dbo].[sca] SET [passmark] = ? WHERE [bank] = ? AND [qnnumber] = ?",
                      {value, "BANKA", number});
    }
    std::unique_ptr<TExam> fExam;
    // Owns the placed questions, so they stay alive until the fixture is destroyed.
    std::vector<std::unique_ptr<TQuestion>> fQuestions;
};

TEST_P(ExamSummaryDb, AngoffIsTheSumOrTheMeanOfThePassMarksAndReportsWhatIsMissing)
{
    SetPassMark(41, 0.6);
    SetPassMark(42, 0.7);
    SetPassMark(43, 0.8);
    TExamSummary summary(fExam.get());
    ASSERT_TRUE(summary.Calculate(true)) << summary.Messages().Text().toStdString();
    // 0.6 + 0.7 + 0.8 = 2.1 as a sum; with AngoffMean the same marks give 2.1 / 3 = 0.7. The
    // tolerance is needed because these decimals have no exact binary form.
    EXPECT_NEAR(summary.Angoff(), 2.1, 1e-5);
    EXPECT_EQ(summary.Counted(), 3);
    Defaults->AngoffMean = true;
    ASSERT_TRUE(summary.Calculate(true));
    EXPECT_NEAR(summary.Angoff(), 0.7, 1e-5);
    // A test question is left out of the sum and the count, but its missing pass mark is still reported.
    Defaults->AngoffMean = false;
    summary.SetIgnoreTestQn(true);
    ASSERT_TRUE(summary.Calculate(true));
    // Position 3 drops out, leaving 0.6 + 0.7 = 1.3 over two questions.
    EXPECT_NEAR(summary.Angoff(), 1.3, 1e-5);
    EXPECT_EQ(summary.Counted(), 2);
    SetPassMark(43, QVariant());
    EXPECT_FALSE(summary.Calculate(true));
    // Just one message: positions 1 and 2 still have marks, so the closing line about no question
    // having a mark must not appear.
    ASSERT_EQ(summary.Messages().Count(), 1);
    EXPECT_EQ(summary.Messages()[0], "For Exam Question 3 Pass Mark is not defined.");
}

TEST_P(ExamSummaryDb, NoPassMarkAtAllIsReportedPerQuestionAndAsAWhole)
{
    // A mark of zero counts as missing. Questions 42 and 43 keep what StoreQuestion left, which is
    // reported as missing too, so the list holds three lines for the questions and a fourth for
    // the examination as a whole.
    SetPassMark(41, 0.0);
    TExamSummary summary(fExam.get());
    EXPECT_FALSE(summary.Calculate(true));
    EXPECT_EQ(summary.Angoff(), 0);
    ASSERT_EQ(summary.Messages().Count(), 4);
    EXPECT_EQ(summary.Messages()[0], "For Exam Question 1 Pass Mark is not defined: 0.00");
    EXPECT_EQ(summary.Messages()[3], "None of the Questions in the Exam have Pass Mark filled in.");
}

TEST_P(ExamSummaryDb, TheDetailsDialogPutsTheScoreInThePassMarkBoxAndKeepsTheOldOneForText)
{
    SetPassMark(41, 0.6);
    SetPassMark(42, 0.7);
    SetPassMark(43, 0.8);
    // With a test question on the examination, the Angoff button asks whether to ignore such
    // questions. The next test leaves this count alone and scripts no answer to that question.
    fExam->SetNoOfTestQuestions(1);
    fExam->SetPassmark(1.5);
    TUser admin;
    admin.SetUserLevel(ulAdministrator);
    admin.SetPrivileges(DefaultUserPrivs(ulAdministrator));
    TScriptedDialogService dialogs;
    TfrmExamEdit edit;
    edit.SetExam(fExam.get());
    edit.SetCurrentUser(&admin);
    QString shown, afterNo;
    dialogs
        .DriveDialog([&](QDialog &d) {
            EXPECT_EQ(d.findChild<QLineEdit *>("edtPassmark")->text(), "1.50");
            auto *angoff = d.findChild<QPushButton *>("btnAngoff");
            ASSERT_TRUE(angoff->isEnabled());
            // Each click takes the next scripted answer. Yes leaves out position 3 and gives 1.30,
            // No counts it and gives 2.10, so the order of the two AnswerMessage calls below
            // matters.
            angoff->click();
            shown = d.findChild<QLineEdit *>("edtPassmark")->text();
            angoff->click();
            afterNo = d.findChild<QLineEdit *>("edtPassmark")->text();
            d.findChild<QLineEdit *>("edtPassmark")->setText("abc");
            d.findChild<QPushButton *>("btnOK")->click();
        })
        .AnswerMessage(mrYes)
        .AnswerMessage(mrNo);
    // The whole script must be queued before this call, because the driver and both answers are
    // used up while the dialog runs inside it.
    ASSERT_EQ(DialogService().ExecDialog(edit), mrOK);
    const auto asked = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Text, "Ignore Marker Questions?");
    EXPECT_EQ(asked[0].Caption, "Calculate Angoff Score");
    EXPECT_EQ(shown, "1.30");
    EXPECT_EQ(afterNo, "2.10");
    // "abc" is not a number, so OK still closes the dialog but the examination keeps the 1.5 it
    // had on opening, not the 2.10 last calculated.
    EXPECT_FLOAT_EQ(fExam->Passmark(), 1.5f);
}

// Without pass marks the box starts empty, not "NAN"; an Angoff Score that cannot be calculated leaves the box as it
// was and the list of what is missing starts by saying so.
TEST_P(ExamSummaryDb, TheDetailsDialogSaysWhenTheAngoffScoreWasNotCalculated)
{
    SetPassMark(41, 0.6);
    SetPassMark(42, QVariant());
    // NAN is how an examination without a pass mark is represented here; formatted as a number it
    // would show up as text in the box.
    fExam->SetPassmark(NAN);
    TUser admin;
    admin.SetUserLevel(ulAdministrator);
    admin.SetPrivileges(DefaultUserPrivs(ulAdministrator));
    TScriptedDialogService dialogs;
    TfrmExamEdit edit;
    edit.SetExam(fExam.get());
    edit.SetCurrentUser(&admin);
    QString before, after;
    QStringList listed;
    QString caption;
    dialogs
        .DriveDialog([&](QDialog &d) {
            before = d.findChild<QLineEdit *>("edtPassmark")->text();
            if (!qEnvironmentVariableIsEmpty("TH_KEEP_TEST_OUTPUT"))
                d.grab().save(qEnvironmentVariable("TH_KEEP_TEST_OUTPUT") + "/exam-edit-no-passmark.png");
            // The second driver below handles the list this click opens and closes it again, so
            // the box is read only after the failed calculation has been reported.
            d.findChild<QPushButton *>("btnAngoff")->click();
            after = d.findChild<QLineEdit *>("edtPassmark")->text();
            d.reject();
        })
        .DriveDialog([&](QDialog &viewer) {
            caption = viewer.windowTitle();
            listed = viewer.findChild<QPlainTextEdit *>("memFileView")->toPlainText().split('\n');
            if (!qEnvironmentVariableIsEmpty("TH_KEEP_TEST_OUTPUT"))
                viewer.grab().save(qEnvironmentVariable("TH_KEEP_TEST_OUTPUT") + "/angoff-not-calculated.png");
            viewer.reject();
        });
    DialogService().ExecDialog(edit);
    EXPECT_EQ(before, "");
    EXPECT_EQ(after, "");
    EXPECT_EQ(caption, "Calculate Angoff Score");
    // The heading line, then at least one line each for questions 2 and 3, neither of which has a
    // pass mark.
    ASSERT_GE(listed.size(), 3);
    EXPECT_EQ(listed[0], "The Angoff Score was not calculated.");
    EXPECT_TRUE(listed.contains("For Exam Question 2 Pass Mark is not defined.")) << listed.join('|').toStdString();
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
}

// Every entry of the details dialog's boxes shows whole, and so does every caption ("First Marker Question"
// among them), at the program's font and at a larger one.
TEST_P(ExamSummaryDb, TheDetailsDialogShowsItsBoxesAndCaptionsWhole)
{
    // Showing the test question column and naming it "Marker" brings the longer captions into the
    // dialog, which are the ones most likely to be cut off.
    Defaults->ColumnTestQn()->sVisible = true;
    Defaults->TestQnLabel = QStringLiteral("Marker");
    const QFont before = QApplication::font();
    for (const double scale : {1.0, 1.15}) {
        SCOPED_TRACE(scale);
        // Scaled from the saved font, not from the current one, so the factors do not multiply up.
        // The dialog is built after the font is set, so each round lays it out afresh.
        QFont font = before;
        font.setPointSizeF(before.pointSizeF() * scale);
        QApplication::setFont(font);
        TfrmExamEdit edit;
        edit.SetExam(fExam.get());
        edit.show();
        // Lets pending layout events run; widths read earlier might not be the final ones.
        QCoreApplication::processEvents();
        for (const char *name : {"cbxStyle", "cbxStatus", "cbxQnNumbering", "cbxItemNumbering"}) {
            auto *box = edit.findChild<QComboBox *>(QLatin1String(name));
            ASSERT_TRUE(box) << name;
            int longest = 0;
            for (int i = 0; i < box->count(); ++i)
                longest = std::max(longest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
            EXPECT_GE(box->width(), longest) << name;
        }
        for (QLabel *label : edit.findChildren<QLabel *>()) {
            // A wrapping label may rightly be narrower than its text, so only single-line captions
            // are measured. The ampersand that marks a shortcut key is not drawn and is taken out
            // of the text first.
            if (label->isVisible() && !label->wordWrap()) {
                EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text().remove('&')))
                    << label->objectName().toStdString() << " " << label->text().toStdString();
            }
        }
        // No box runs over a caption beside it.
        for (QLabel *label : edit.findChildren<QLabel *>())
            for (QComboBox *box : edit.findChildren<QComboBox *>())
                if (label->isVisible() && box->isVisible() && label->parentWidget() == box->parentWidget()) {
                    // geometry() is relative to the parent widget, so the rectangles can be
                    // compared only between widgets with the same parent.
                    EXPECT_FALSE(label->geometry().intersects(box->geometry()))
                        << box->objectName().toStdString() << " over " << label->objectName().toStdString();
                }
        EXPECT_TRUE(edit.findChild<QLabel *>("lblValidationStart")->text().contains("Marker"));
        if (!qEnvironmentVariableIsEmpty("TH_KEEP_TEST_OUTPUT"))
            edit.grab().save(qEnvironmentVariable("TH_KEEP_TEST_OUTPUT") +
                             QStringLiteral("/exam-edit-%1.png").arg(scale));
        edit.hide();
    }
    // The font belongs to the whole application and would otherwise carry over into later tests.
    QApplication::setFont(before);
}

TH_INSTANTIATE_DB_TEST(ExamSummaryDb);

TEST(ExamDialogs, LockDialogFollowsItsModeAndTheChangeStatusBox)
{
    TScopedTestSettings settings{QString()};
    Defaults->ExamLabel = "Exam";
    Defaults->QuestionLabel = "Question";
    Defaults->AddQuestionStatus("Ready");
    // Added after "Ready", so finding "Frozen" selected shows that the dialog follows its Status
    // field and does not simply show the first entry.
    Defaults->AddQuestionStatus("Frozen");
    Defaults->LockExportQuestions = true;
    TScriptedDialogService dialogs;
    {
        TfrmExamLock lock;
        // These fields carry values both ways: they set up the dialog, and OK writes the user's
        // choices back. ChangeStatus goes in as true and comes out as false once the box is
        // unticked.
        lock.Lock = true;
        lock.ChangeStatus = true;
        lock.Status = "Frozen";
        lock.FirstQn = 5;
        dialogs.DriveDialog([](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), "Lock Exam");
            EXPECT_EQ(d.findChild<QLabel *>("lblLock")->text(), "Lock Questions");
            EXPECT_EQ(d.findChild<QLabel *>("lblFirstQn")->text(), "First Question number");
            EXPECT_EQ(d.findChild<QLineEdit *>("edtFirstQn")->text(), "5");
            // isHidden() tells whether the widget itself was hidden, whereas isVisible() would
            // also depend on its parents being shown.
            EXPECT_TRUE(d.findChild<QWidget *>("chkUnlockExport")->isHidden());
            auto *status = d.findChild<QComboBox *>("cbxStatus");
            EXPECT_EQ(status->currentText(), "Frozen");
            EXPECT_TRUE(status->isEnabled());
            // Unticking turns the list off; OK then reports no change whatever it shows.
            d.findChild<QCheckBox *>("chkChangeStatus")->setChecked(false);
            EXPECT_FALSE(status->isEnabled());
            d.findChild<QCheckBox *>("chkLock")->setChecked(true);
            d.findChild<QPushButton *>("btnOK")->click();
        });
        ASSERT_EQ(DialogService().ExecDialog(lock), mrOK);
        EXPECT_FALSE(lock.ChangeStatus);
        EXPECT_TRUE(lock.LockQuestions);
        EXPECT_EQ(lock.FirstQn, 5);
    }
    // Below administrator the unlock-from-export box is not offered and the default stays.
    for (bool administrator : {false, true}) {
        TfrmExamLock unlock;
        unlock.Lock = false;
        unlock.CanUnlockExport = administrator;
        dialogs.DriveDialog([administrator](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), "Unlock Exam");
            EXPECT_EQ(d.findChild<QLabel *>("lblLock")->text(), "Exam is now complete");
            EXPECT_TRUE(d.findChild<QWidget *>("edtFirstQn")->isHidden());
            EXPECT_EQ(d.findChild<QWidget *>("chkUnlockExport")->isHidden(), !administrator);
            // setChecked works on a hidden box as well, so the round without administrator rights
            // shows that OK ignores a box that was not offered.
            d.findChild<QCheckBox *>("chkUnlockExport")->setChecked(false);
            d.findChild<QPushButton *>("btnOK")->click();
        });
        ASSERT_EQ(DialogService().ExecDialog(unlock), mrOK);
        // Defaults lasts across both rounds, so their order counts: the first must leave the
        // setting true, and the second, as administrator, turns it off. The other way round, the
        // first round would already have cleared it.
        EXPECT_EQ(Defaults->LockExportQuestions, !administrator) << administrator;
    }
}

TEST(ExamDialogs, RandomCountOffersTheMostAndTakesWhatIsTyped)
{
    TScriptedDialogService dialogs;
    struct TCase {
        QString Typed; // null: leave the offer
        int Expected;
    };
    for (const TCase &c : {TCase{QString(), 12}, TCase{"20", 20}, TCase{"", 0}}) {
        TfrmRandom random;
        // Holds the offer on the way in and the chosen number on the way out. The offer is no
        // limit on typing: 20 is accepted although the spin box stops at 12, and an empty box
        // gives 0.
        random.MaxRandom = 12;
        dialogs.DriveDialog([&c](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), "Random Questions");
            if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
                d.grab().save(dir + "/random.png");
            auto *edit = d.findChild<QLineEdit *>("edtNumber");
            EXPECT_EQ(edit->text(), "12");
            EXPECT_EQ(d.findChild<QSpinBox *>("udNumber")->maximum(), 12);
            // Null and empty differ here: a null string leaves the offered 12 alone, while an
            // empty one clears the box first.
            if (!c.Typed.isNull()) {
                edit->clear();
                // The extra "x-" must not affect the result, so "20x-" still has to give 20.
                QTest::keyClicks(edit, c.Typed + "x-");
            }
            d.findChild<QPushButton *>("btnOK")->click();
        });
        ASSERT_EQ(DialogService().ExecDialog(random), mrOK);
        EXPECT_EQ(random.MaxRandom, c.Expected) << c.Typed.toStdString();
    }
}

} // namespace

namespace
{
class ExamNewDialog : public ExamDbTest
{
};

TEST_P(ExamNewDialog, TabLeavesTheDateInOneStepSoTypingLandsInTheNextBox)
{
    TfrmExamNew dialog;
    dialog.show();
    // A widget reports focus only while its window is the active one.
    QApplication::setActiveWindow(&dialog);
    dialog.dtpDate->setFocus();
    ASSERT_TRUE(dialog.dtpDate->hasFocus());
    // A date edit normally uses Tab to step through day, month and year before letting go of the
    // focus; here a single Tab, and likewise a single Backtab, has to leave it.
    QTest::keyClick(dialog.dtpDate, Qt::Key_Tab);
    EXPECT_TRUE(dialog.edtName->hasFocus());
    dialog.edtName->selectAll();
    // The keys go to whichever widget has the focus, not to edtName by name, so the text check
    // proves where typing really lands.
    QTest::keyClicks(QApplication::focusWidget(), "Finals");
    EXPECT_EQ(dialog.edtName->text(), "Finals");
    QTest::keyClick(dialog.edtName, Qt::Key_Backtab);
    EXPECT_TRUE(dialog.dtpDate->hasFocus());
    QTest::keyClick(dialog.dtpDate, Qt::Key_Backtab);
    EXPECT_TRUE(dialog.edtNumber->hasFocus());
}

TEST_P(ExamNewDialog, DigitsTypedStraightAfterClickingAPartOfTheDateReplaceThatPart)
{
    TfrmExamNew dialog;
    // A fixed format keeps the click positions independent of the system's locale.
    dialog.dtpDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dialog.dtpDate->setDate(QDate(2026, 12, 19));
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto *line = dialog.dtpDate->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    // A click inside a part (after its first character, where the cursor alone would refuse the digits).
    auto clickInside = [&](const QString &before) {
        // Measures the text before the part plus one digit, which puts the click just behind the
        // part's first character. With "05/" that is between the two digits of the month.
        QTest::mouseClick(line, Qt::LeftButton, {},
                          QPoint(line->fontMetrics().horizontalAdvance(before + u'1') + 2, line->height() / 2));
    };
    const struct {
        QString before, typed;
        QDate expected;
    } cases[] = {{QString(), QStringLiteral("05"), QDate(2026, 12, 5)},
                 {QStringLiteral("05/"), QStringLiteral("03"), QDate(2026, 3, 5)},
                 {QStringLiteral("05/03/20"), QStringLiteral("2031"), QDate(2031, 3, 5)}};
    // The cases build on one another in the same dialog, and each "before" is the text the
    // previous one left: 19/12/2026 becomes 05/12/2026, then 05/03/2026, then 05/03/2031. They
    // cannot be reordered or run singly.
    for (const auto &c : cases) {
        clickInside(c.before);
        QTest::keyClicks(dialog.dtpDate, c.typed);
        EXPECT_EQ(dialog.dtpDate->date(), c.expected) << c.before.toStdString() << " " << c.typed.toStdString();
    }
}

TH_INSTANTIATE_DB_TEST(ExamNewDialog);
} // namespace
