// The questions view's add, edit, view, duplicate, delete and undelete commands through the real view, the
// new-question dialog and the question editor, on both backends, with a second connection as another user.
#include "tests/bankui/QuestionCommandsTestSupport.h"

#include "bankui/Columns.h"
#include "bankui/QuestionNew.h"
#include "bankui/editor/QuestionEdit.h"
#include "document/OvCustomRichEdit.h"
#include "document/PrintOptions.h"
#include "document/QuestionReport.h"
#include "model/CategoryStore.h"
#include "model/Question.h"
#include "model/QuestionStore.h"
#include "shell/ViewFile.h"
#include "tests/bankui/BankUiTestSupport.h"
#include "tests/bankui/EditorTestSupport.h"
#include "tests/bankui/QuestionPrintTestSupport.h"
#include "tests/dbsupport/LockSessions.h"
#include "tests/dbsupport/OtherSession.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace
{

using TKind = TScriptedDialogService::TKind;

// Runs the view's commands from start to finish and checks the rows, history, audit lines and
// locks they leave. A test queues on a TScriptedDialogService, in the order the command will ask,
// the steps that drive its dialogs and the answers to its messages and comment prompts; Trigger()
// then runs the command, and the steps run inside that call. The queue must therefore be complete
// before Trigger(), and what the steps capture by reference must outlive it. Another user is
// played by a second connection, which takes locks or changes rows, in some tests while a dialog
// is open.
class QuestionCommands : public QuestionCommandsTest
{
};

// An unchecked cast: use it only in a step where the open dialog is the question editor. The add
// command, for one, opens a TfrmQuestionNew first.
TfrmQuestionEdit &Editor(QDialog &d)
{
    return static_cast<TfrmQuestionEdit &>(d);
}

TEST_P(QuestionCommands, AddsAQuestionOfEveryStyleIntoTheCategoryAndReopensItUnchanged)
{
    Open();
    fPane->tvwCategories->setCurrentItem(Node("Renal"));
    ASSERT_EQ(fView->CurrentCategory(), 4);
    // The bank's highest number is 4, so the first pass expects the dialog to propose 5 and each
    // later pass one more.
    int number = 4;
    for (TQuestionStyle style : EditedStyles()) {
        SCOPED_TRACE(QuestionStyleNames[style].toStdString());
        ++number;
        const QString stem = QStringLiteral("Stem of a %1").arg(QuestionStyleNames[style]);
        {
            // One script per command: the block ends it before the next one is created.
            TScriptedDialogService dialogs;
            dialogs
                .DriveDialog([&](QDialog &d) {
                    auto &n = static_cast<TfrmQuestionNew &>(d);
                    EXPECT_EQ(n.windowTitle(), "Add Question");
                    EXPECT_EQ(n.edtNumber->text(), QString::number(number)) << "the next free number";
                    // Looked up by the style's value, so the test does not depend on the order of
                    // the entries in the box.
                    n.cbxStyle->setCurrentIndex(n.cbxStyle->findData(int(style)));
                    n.edtTitle->setText("Title " + QString::number(number));
                    n.btnOK->click();
                })
                .DriveDialog([&](QDialog &d) {
                    // While the new question is open its header row holds the number.
                    EXPECT_EQ(Status(number), int(qstNew));
                    Editor(d).redQuestion->SetText(stem);
                    Editor(d).btnOK->click();
                })
                .AnswerInput(true, "First version");
            Trigger("actAddQuestion");
            EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
            const auto inputs = dialogs.RequestsOf(TKind::Input);
            ASSERT_EQ(inputs.size(), 1u);
            EXPECT_EQ(inputs[0].Caption, "Change History");
            EXPECT_EQ(inputs[0].Text, "New Question");
            EXPECT_EQ(inputs[0].InputText, "Question created.");
        }
        EXPECT_EQ(Status(number), int(qstActive));
        EXPECT_EQ(Column("style", number).toInt(), int(style));
        EXPECT_EQ(CategoriesOf(number), QList<int>({4}));
        EXPECT_EQ(LastChange(number), "First version");
        EXPECT_EQ(Column("createdby", number), "Writer One");
        // Lines pile up over the passes, so the newest one is compared.
        EXPECT_EQ(AuditLines.last(), QStringLiteral("BANK1: Question %1 added in Bank 'BANK1'").arg(number));
        EXPECT_EQ(fView->CurrentQuestion(), number);
        EXPECT_TRUE(Listed().contains(number));
        EXPECT_EQ(Locks(), 0);
        auto stored = LoadQuestion("BANK1", number);
        ASSERT_TRUE(stored->Text(0));
        EXPECT_EQ(PlainText(stored->Text(0)->Text()), stem);

        // Reopened and accepted untouched: no comment is asked and nothing stored changes.
        const auto before = QuestionRows("BANK1", number);
        {
            TScriptedDialogService dialogs;
            dialogs.DriveDialog([&](QDialog &d) {
                EXPECT_TRUE(Editor(d).btnOK->isVisible());
                Editor(d).btnOK->click();
            });
            // The edit command works on the selected question, so its row is found by key and
            // selected first.
            fView->SelectOnly(fView->QuestionModel->RowOfKey(TDisplayQuestionList::Index("BANK1", number)));
            Trigger("actEditQuestion");
            EXPECT_TRUE(dialogs.RequestsOf(TKind::Input).empty());
            EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
        }
        EXPECT_EQ(RowsDiff(before, QuestionRows("BANK1", number)), "");
        // An untouched OK still writes a "changed" audit line, although no stored row differs.
        EXPECT_EQ(AuditLines.last(), QStringLiteral("BANK1: Question %1 changed in Bank 'BANK1'").arg(number));
    }
}

TEST_P(QuestionCommands, CancellingANewQuestionOrARefusedLockLeavesNoHeaderRow)
{
    Open();
    {
        TScriptedDialogService dialogs;
        // OK in the first dialog leads to a header row with number 5 and opens the editor; Cancel
        // there must remove the row again. Status() gives -1 when there is no row.
        dialogs.DriveDialog([](QDialog &d) { static_cast<TfrmQuestionNew &>(d).btnOK->click(); })
            .DriveDialog([](QDialog &d) { Editor(d).btnCancel->click(); });
        Trigger("actAddQuestion");
    }
    EXPECT_EQ(Status(5), -1) << "the cancelled question's row is gone";
    // Another user holds the lock of the number the dialog proposes.
    TLock &other = OtherUserLocks(5);
    {
        TScriptedDialogService dialogs;
        // Just one dialog is scripted: after the refusal there must be no editor to drive.
        dialogs.DriveDialog([](QDialog &d) { static_cast<TfrmQuestionNew &>(d).btnOK->click(); }).AnswerMessage(mrOK);
        Trigger("actAddQuestion");
        const auto messages = dialogs.RequestsOf(TKind::Message);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].Text.startsWith("This Question is being edited by other."))
            << messages[0].Text.toStdString();
        EXPECT_TRUE(dialogs.RequestsOf(TKind::Dialog).size() == 1u) << "the editor does not open";
    }
    EXPECT_EQ(Status(5), -1);
    EXPECT_TRUE(AuditLines.isEmpty());
    other.Release();
}

// A program that ended while a new question's editor was open (killed, crashed) left the header row the add wrote;
// the next add removes it, but not the row of a question another user is adding now.
TEST_P(QuestionCommands, ANewQuestionLeftByAProgramThatEndedIsGoneAtTheNextAdd)
{
    Open();
    // Two rows in the state an open add leaves them in. Of the two only number 8 gets a lock
    // below, and that lock is what tells an add in progress from one whose program has ended.
    for (int number : {7, 8}) {
        TQuestion left;
        left.SetBankName(QStringLiteral("BANK1"));
        left.SetNumber(number);
        left.SetStyle(qsOSCE);
        left.SetStatus(qstNew);
        ASSERT_TRUE(TQuestionStore::Save(left, 1, TRowWrite::AddOnly));
    }
    TLock &other = OtherUserLocks(8);
    {
        TScriptedDialogService dialogs;
        // The new-question dialog is cancelled, so the leftover row is removed even when the add
        // itself comes to nothing.
        dialogs.DriveDialog([](QDialog &d) { static_cast<TfrmQuestionNew &>(d).btnCancel->click(); });
        Trigger("actAddQuestion");
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    }
    EXPECT_EQ(Status(7), -1) << "no editor holds it any more";
    EXPECT_EQ(Status(8), int(qstNew)) << "another user is adding it";
    other.Release();
}

// The print form opens from within the editor's step: actPrint is triggered there, the third step
// runs while that call is in progress, and only then does the editor get its Cancel. The number is
// read from the first dialog and compared with the heading in the printed file.
TEST_P(QuestionCommands, ANewStationPrintedBeforeItIsSavedIsHeadedWithItsNumber)
{
    InstallQuestionReport();
    Open();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("new.rtf"));
    QString number;
    TScriptedDialogService dialogs;
    dialogs
        .DriveDialog([&](QDialog &d) {
            auto &n = static_cast<TfrmQuestionNew &>(d);
            number = n.edtNumber->text();
            n.cbxStyle->setCurrentIndex(n.cbxStyle->findData(int(qsOSCE)));
            n.btnOK->click();
        })
        .DriveDialog([](QDialog &d) {
            d.findChild<QAction *>(QStringLiteral("actPrint"))->trigger();
            Editor(d).btnCancel->click();
        })
        .DriveDialog([&](QDialog &form) {
            // Prints to an RTF file, which the test can read back as text.
            printui::Click(form, "rbFile");
            printui::Click(form, "rbFileRTF");
            form.findChild<QLineEdit *>(QStringLiteral("edtFileName"))->setText(file);
            QCheckBox *bank = static_cast<TfrmPrintOptions &>(form).Check(QStringLiteral("chkBankName"));
            ASSERT_TRUE(bank);
            // Clicked only when it is off, so the box ends up on whatever its starting state.
            if (!bank->isChecked())
                bank->click();
            printui::Click(form, "btnOK");
        })
        .AnswerMessage(mrNo);
    Trigger("actAddQuestion");
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    const QString text = printui::RtfText(file);
    EXPECT_TRUE(text.contains(QStringLiteral(" - Question ") + number)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Question 0"))) << text.toStdString();
    EXPECT_EQ(Status(number.toInt()), -1) << "cancelled, it leaves no row";
}

// A question of the style stored in the bank, as the editor tests make them.
void StoreEdited(TQuestionStyle style, int number)
{
    auto q = MakeEditorQuestion(style, number);
    q->SetBankName(QStringLiteral("BANK1"));
    q->Linked().Clear();
    InsertQuestion(*q);
}

// The stem typed into as a user types: clicked into, at its end.
void TypeIntoStem(QDialog &d, const QString &text)
{
    TOvCustomRichEdit *stem = Editor(d).redQuestion;
    stem->setFocus();
    QTest::keyClick(stem, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(stem, text);
}

// Cancel, Esc and the window's close throw typed changes away only when the user says so: Save, Discard or go on
// editing; Ctrl+S saves as OK does.
TEST_P(QuestionCommands, ClosingAnEditorWithChangesAsksAndCtrlSSaves)
{
    StoreEdited(qsMultipleTF, 7);
    Open();
    ListBankAndSelect({7});
    const QString stored = PlainText(LoadQuestion("BANK1", 7)->Text(0)->Text());
    {
        TScriptedDialogService dialogs;
        bool stillOpen = false;
        dialogs
            .DriveDialog([&](QDialog &d) {
                TypeIntoStem(d, " and typed");
                // Esc takes the first queued answer, mrCancel, and the editor must survive it; the
                // click on Cancel takes the second, mrNo, and closes it.
                QTest::keyClick(Editor(d).redQuestion, Qt::Key_Escape);
                // Recorded between the two, since after Trigger() the editor is closed either way.
                stillOpen = d.isVisible();
                QTest::mouseClick(Editor(d).btnCancel, Qt::LeftButton);
            })
            .AnswerMessage(mrCancel) // go on editing
            .AnswerMessage(mrNo);    // discard
        Trigger("actEditQuestion");
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
        // Both answers were used, so Esc and Cancel each asked once.
        EXPECT_EQ(dialogs.Remaining(), 0);
        EXPECT_TRUE(stillOpen) << "Cancel in the question keeps the editor open with what was typed";
        const auto asked = dialogs.RequestsOf(TKind::Message);
        ASSERT_EQ(asked.size(), 2u);
        for (const auto &m : asked) {
            EXPECT_EQ(m.Text, "Question 7 has changes that are not saved.\n\nSave them before closing?");
            EXPECT_EQ(m.Buttons, TMsgDlgButtons(mbYes) | mbNo | mbCancel);
            EXPECT_EQ(m.Captions.value(mbYes), "&Save");
            EXPECT_EQ(m.Captions.value(mbNo), "&Discard");
            EXPECT_EQ(m.DefaultButton, mbYes);
        }
        EXPECT_TRUE(dialogs.RequestsOf(TKind::Input).empty()) << "nothing saved, no history asked";
    }
    EXPECT_EQ(PlainText(LoadQuestion("BANK1", 7)->Text(0)->Text()), stored) << "discarded";
    EXPECT_EQ(Locks(), 0);

    // Save from the question: OK's way, with its history comment.
    {
        TScriptedDialogService dialogs;
        dialogs
            .DriveDialog([&](QDialog &d) {
                TypeIntoStem(d, " saved from the question");
                QTest::mouseClick(Editor(d).btnCancel, Qt::LeftButton);
            })
            .AnswerMessage(mrYes)
            .AnswerInput(true, "Kept on closing");
        Trigger("actEditQuestion");
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
        EXPECT_EQ(dialogs.Remaining(), 0);
    }
    EXPECT_EQ(PlainText(LoadQuestion("BANK1", 7)->Text(0)->Text()), stored + " saved from the question");
    EXPECT_EQ(LastChange(7), "Kept on closing");

    // Ctrl+S saves without a question.
    {
        TScriptedDialogService dialogs;
        dialogs
            .DriveDialog([&](QDialog &d) {
                // The editor is the active window, as the one a user types in is.
                d.activateWindow();
                // Shortcuts work only in the active window, so without this wait Ctrl+S could be
                // lost.
                ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
                TypeIntoStem(d, " and by Ctrl+S");
                QTest::keyClick(Editor(d).redQuestion, Qt::Key_S, Qt::ControlModifier);
            })
            .AnswerInput(true, "Saved by key");
        Trigger("actEditQuestion");
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
        EXPECT_EQ(dialogs.Remaining(), 0);
        EXPECT_TRUE(dialogs.RequestsOf(TKind::Message).empty());
    }
    // The stem now carries both additions that were saved, and nothing of the discarded " and
    // typed".
    EXPECT_EQ(PlainText(LoadQuestion("BANK1", 7)->Text(0)->Text()), stored + " saved from the question and by Ctrl+S");
    EXPECT_EQ(LastChange(7), "Saved by key");
    EXPECT_EQ(Locks(), 0);
}

// An editor of any style opened and left untouched closes on Esc without a question; the setting that asks before
// closing any window still asks its own.
TEST_P(QuestionCommands, AnUntouchedEditorOfEveryStyleClosesWithoutAsking)
{
    int number = 10;
    for (TQuestionStyle style : EditedStyles())
        StoreEdited(style, ++number);
    Open();
    // Counts from 10 again, so that each style meets the number it was stored under, starting with
    // 11.
    number = 10;
    for (TQuestionStyle style : EditedStyles()) {
        SCOPED_TRACE(QuestionStyleNames[style].toStdString());
        ListBankAndSelect({++number});
        TScriptedDialogService dialogs;
        bool closed = false;
        dialogs.DriveDialog([&](QDialog &d) {
            // Every page looked at, as a user looks before deciding to leave it.
            for (int i = 0; i < Editor(d).MainPageControl->count(); ++i)
                if (Editor(d).MainPageControl->isTabVisible(i))
                    Editor(d).MainPageControl->setCurrentIndex(i);
            // Esc goes to whatever has the focus after the page changes, or to the dialog when
            // nothing has.
            QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
            closed = !d.isVisible();
        });
        Trigger("actEditQuestion");
        EXPECT_TRUE(closed);
        // The streamed text is evaluated only when the check fails, so front() is not reached on
        // an empty list.
        EXPECT_TRUE(dialogs.RequestsOf(TKind::Message).empty())
            << dialogs.RequestsOf(TKind::Message).front().Text.toStdString();
    }
    // With this setting on, even an untouched editor asks, with a text of its own and not the one
    // about unsaved changes; mrYes closes it.
    fSettings.AskBeforeClose = true;
    ListBankAndSelect({11});
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([](QDialog &d) { QTest::mouseClick(Editor(d).btnCancel, Qt::LeftButton); })
        .AnswerMessage(mrYes);
    Trigger("actEditQuestion");
    const auto asked = dialogs.RequestsOf(TKind::Message);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, "Do you want to close without saving changes ?");
}

// Saving a question reads the category tree again: it comes back as the user left it, opened out where it was and
// on the same category, so that no row moves under the mouse.
TEST_P(QuestionCommands, SavingAQuestionKeepsTheCategoryTreeAsItWas)
{
    // Categories 5, 6 and 7 go one level below Renal, which is number 4.
    for (int n = 5; n <= 7; ++n)
        AddCategory(n, 2, 4, QStringLiteral("Renal %1").arg(n));
    Open();
    QTreeWidget *tree = fPane->tvwCategories;
    // Cardiology is open as the pane showed it; the user opens Renal out too and clicks its second category.
    ASSERT_TRUE(Node("Cardiology")->isExpanded());
    Node("Renal")->setExpanded(true);
    // Lets the tree finish its layout, so that the rectangle measured next is the one the click
    // and the later comparisons can rely on.
    QApplication::processEvents();
    const QString caption = QStringLiteral("Renal 6");
    const QRect before = tree->visualItemRect(Node(caption));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, before.center());
    const int category = 6;
    ASSERT_EQ(fView->CurrentCategory(), category);
    // Stored behind the view's back, so a refresh has to bring it into the list.
    AddQuestion(20, qstActive, "Nephritis", category);
    fView->RefreshData(nullptr);
    QApplication::processEvents();
    EXPECT_EQ(tree->visualItemRect(Node(caption)), before) << "a refresh of the list keeps the tree";

    // The question clicked in the category's list.
    const int row = fView->QuestionModel->RowOfKey(TDisplayQuestionList::Index("BANK1", 20));
    ASSERT_GE(row, 0);
    QTest::mouseClick(fView->lvQuestions->viewport(), Qt::LeftButton, {},
                      fView->lvQuestions->visualRect(fView->QuestionModel->index(row, 0)).center());
    {
        TScriptedDialogService dialogs;
        dialogs
            .DriveDialog([](QDialog &d) {
                Editor(d).findChild<QLineEdit *>("edtQnTitle")->setText("Interstitial nephritis");
                QTest::mouseClick(Editor(d).btnOK, Qt::LeftButton);
            })
            .AnswerInput(true, "Renamed");
        Trigger("actEditQuestion");
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    }
    QApplication::processEvents();
    EXPECT_EQ(Column("title", 20), "Interstitial nephritis");
    // Nodes are looked up by caption again rather than kept, because a reload of the tree can
    // replace its items.
    ASSERT_TRUE(Node(caption));
    EXPECT_EQ(tree->currentItem(), Node(caption));
    EXPECT_EQ(fView->CurrentCategory(), category);
    EXPECT_TRUE(Node("Renal")->isExpanded());
    EXPECT_TRUE(Node("Cardiology")->isExpanded()) << "open, though nothing listed is in it";
    EXPECT_EQ(tree->visualItemRect(Node(caption)), before) << "the row stays under the mouse";
    EXPECT_TRUE(Listed().contains(20));
    SaveShot(*fHost, QStringLiteral("category-tree-after-save"));
}

TEST_P(QuestionCommands, EditingHoldsTheLockAgainstASecondConnectionAndRecordsTheChange)
{
    Open();
    ListBankAndSelect({4});
    {
        TScriptedDialogService dialogs;
        dialogs
            .DriveDialog([&](QDialog &d) {
                // Another workstation cannot take the question meanwhile, and is told who has it.
                QSqlDatabase other = OpenSecondConnection();
                // The key BANK1_4 is made of bank and number. It is the one the open editor has
                // locked, so Obtain() fails and Message() names the holder, writer.
                TLock theirs(other, "Question", 0, "other", "BANK1_4", "qn");
                EXPECT_FALSE(theirs.Obtain());
                EXPECT_TRUE(theirs.Message().startsWith("This Question is being edited by writer."))
                    << theirs.Message().toStdString();
                Editor(d).findChild<QLineEdit *>("edtQnTitle")->setText("Mitral valve prolapse");
                Editor(d).btnOK->click();
            })
            .AnswerInput(true, QString(300, QLatin1Char('x')));
        Trigger("actEditQuestion");
        const auto inputs = dialogs.RequestsOf(TKind::Input);
        ASSERT_EQ(inputs.size(), 1u);
        EXPECT_EQ(inputs[0].Text, "Description of Changes");
        EXPECT_EQ(inputs[0].InputText, "Question changed.");
    }
    EXPECT_EQ(Column("title", 4), "Mitral valve prolapse");
    // 300 characters were entered, so the last 45 are cut off.
    EXPECT_EQ(LastChange(4), QString(255, QLatin1Char('x'))) << "the comment is at most 255 characters";
    EXPECT_EQ(Column("changedby", 4), "Writer One");
    EXPECT_EQ(AuditLines, QStringList({"BANK1: Question 4 changed in Bank 'BANK1'"}));
    EXPECT_EQ(Locks(), 0) << "the lock goes when the editor closes";

    // Cancelling the comment still saves the edit, without a history line.
    const int lines = ChangeLines(4);
    {
        TScriptedDialogService dialogs;
        dialogs
            .DriveDialog([](QDialog &d) {
                Editor(d).findChild<QLineEdit *>("edtQnTitle")->setText("Mitral valve");
                Editor(d).btnOK->click();
            })
            .AnswerInput(false);
        Trigger("actEditQuestion");
    }
    EXPECT_EQ(Column("title", 4), "Mitral valve");
    // The count is the one taken before this edit, so the new title was stored without a history
    // line.
    EXPECT_EQ(ChangeLines(4), lines);
}

TEST_P(QuestionCommands, AQuestionAnotherUserEditsOpensReadOnlyAndKeepsTheirLock)
{
    Open();
    ListBankAndSelect({4});
    // Taken before the edit command runs, so the command itself meets the lock: first the warning,
    // then the editor without its OK button.
    OtherUserLocks(4);
    {
        TScriptedDialogService dialogs;
        dialogs.AnswerMessage(mrOK).DriveDialog([](QDialog &d) {
            EXPECT_FALSE(Editor(d).btnOK->isVisible());
            EXPECT_TRUE(Editor(d).ReadOnly());
            Editor(d).btnCancel->click();
        });
        Trigger("actEditQuestion");
        const auto messages = dialogs.RequestsOf(TKind::Message);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Type, mtWarning);
        EXPECT_TRUE(
            messages[0].Text.startsWith("This Question is being edited by other. They have been editing it since"));
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    }
    EXPECT_EQ(Locks(), 1) << "closing leaves the other user's lock in place";
    EXPECT_TRUE(AuditLines.isEmpty());
}

TEST_P(QuestionCommands, AViewerSeesViewAndStillKeepsOthersOutWhileViewing)
{
    SetRights(false, true, false, false);
    Open();
    ListBankAndSelect({4});
    QAction *edit = fView->SharedAction("actEditQuestion");
    EXPECT_EQ(edit->text(), "&View");
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([&](QDialog &d) {
        EXPECT_FALSE(Editor(d).btnOK->isVisible());
        QSqlDatabase other = OpenSecondConnection();
        TLock theirs(other, "Question", 0, "other", "BANK1_4", "qn");
        EXPECT_FALSE(theirs.Obtain()) << "the viewer holds the lock while viewing";
        Editor(d).btnCancel->click();
    });
    Trigger("actEditQuestion");
    // The lock taken for viewing goes with the editor, just as after an edit.
    EXPECT_EQ(Locks(), 0);
    EXPECT_TRUE(dialogs.RequestsOf(TKind::Message).empty());
}

// Another user saves the question while this one has it open (their lock was taken from them, say). This user's
// save writes nothing and says who saved first; going back keeps the edit, and the edit can be kept as a new
// question or dropped for what is stored now.
TEST_P(QuestionCommands, ASaveAnotherUserOvertookKeepsTheEditAndOffersReloadOrANewQuestion)
{
    Open();
    ListBankAndSelect({4});
    // Loads and saves question 4 through the store in a session of its own. The save succeeds
    // although the editor holds the lock, so it can overtake the open editor; the later OK then
    // finds a stored question newer than the copy it started from.
    const auto theySave = [&](const QString &title) {
        TOtherSession other(OpenSecondConnection(), QStringLiteral("other"));
        TQuestion theirs;
        ASSERT_TRUE(TQuestionStore::Load(theirs, QStringLiteral("BANK1"), 4, llAll));
        theirs.SetTitle(title);
        ASSERT_TRUE(TQuestionStore::Save(theirs, llAll));
    };
    const auto title = [](QDialog &d) { return Editor(d).findChild<QLineEdit *>("edtQnTitle"); };
    // Worked out before anything is added: the edit kept as a new question must take the number
    // after the highest, which is 5 for the seeded rows.
    const int nextNumber = Count("SELECT MAX([number]) + 1 FROM [dbo].[qn] WHERE [bank] = 'BANK1'");
    // Copied out of the block, because the recorded messages are needed again after the script has
    // ended.
    std::vector<TScriptedDialogService::TRecord> conflicts;
    {
        TScriptedDialogService dialogs;
        // The answers stand for the three buttons: Cancel returns to the editor with the edit
        // intact, No keeps it as a new question, and Yes, used further down, reloads. OK asks for
        // the history comment before the conflict is reported, so an input answer comes ahead of
        // the message in both tries.
        dialogs
            .DriveDialog([&](QDialog &d) {
                theySave(QStringLiteral("Theirs"));
                title(d)->setText("Mine");
                Editor(d).btnOK->click();
            })
            .AnswerInput(true, "mine")
            .AnswerMessage(mrCancel)
            .DriveDialog([&](QDialog &d) {
                EXPECT_EQ(title(d)->text(), "Mine") << "the editor is back with the user's work";
                Editor(d).btnOK->click();
            })
            .AnswerInput(true, "mine again")
            .AnswerMessage(mrNo);
        Trigger("actEditQuestion");
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
        conflicts = dialogs.RequestsOf(TKind::Message);
    }
    ASSERT_EQ(conflicts.size(), 2u);
    for (const auto &message : conflicts) {
        EXPECT_EQ(message.Type, mtWarning);
        EXPECT_TRUE(message.Text.startsWith("Question 4 was changed by other on ")) << message.Text.toStdString();
        EXPECT_TRUE(message.Text.contains("so your changes have not been saved")) << message.Text.toStdString();
        EXPECT_EQ(message.Buttons, mbYes | mbNo | mbCancel);
        // Cancel is the default, so a hasty Enter neither drops the edit nor adds a question.
        EXPECT_EQ(message.DefaultButton, mbCancel);
    }
    EXPECT_EQ(Column("title", 4), "Theirs") << "the other user's save stands";
    EXPECT_EQ(Column("title", nextNumber), "Mine") << "the edit was kept as a new question";
    EXPECT_EQ(LastChange(nextNumber), "mine again");
    // Just the added question is audited; the refused saves of question 4 leave no line.
    EXPECT_EQ(AuditLines, QStringList({QStringLiteral("BANK1: Question %1 added in Bank 'BANK1'").arg(nextNumber)}));
    EXPECT_EQ(Locks(), 0);

    // The message as it is shown.
    TMessageRequest shown;
    shown.Text = conflicts[0].Text;
    shown.Type = conflicts[0].Type;
    shown.Buttons = conflicts[0].Buttons;
    shown.DefaultButton = conflicts[0].DefaultButton;
    shown.Captions = conflicts[0].Captions;
    const auto box = TQtDialogService::BuildMessageBox(shown);
    QStringList buttons;
    for (QAbstractButton *button : box->buttons())
        buttons << button->text();
    // The order of a message box's buttons depends on the platform, so the captions are compared
    // sorted. The "&" sorts before letters, which puts &Reload first.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"&Reload", "Cancel", "Keep as &New"}));
    if (const QString folder = qEnvironmentVariable("TH_KEEP_TEST_OUTPUT"); !folder.isEmpty()) {
        box->show();
        box->grab().save(folder + "/question-changed-by-other.png");
        box->hide();
    }

    // Reloading drops the edit and opens the editor on what is stored now, which then saves.
    AuditLines.clear();
    ListBankAndSelect({4});
    {
        TScriptedDialogService dialogs;
        dialogs
            .DriveDialog([&](QDialog &d) {
                // Overtakes the editor once more, this time with the answer Yes: the edit is
                // dropped, and the second editor starts from "Theirs again" and can save over it.
                theySave(QStringLiteral("Theirs again"));
                title(d)->setText("Mine, dropped");
                Editor(d).btnOK->click();
            })
            .AnswerInput(true, "dropped")
            .AnswerMessage(mrYes)
            .DriveDialog([&](QDialog &d) {
                EXPECT_EQ(title(d)->text(), "Theirs again");
                title(d)->setText("Mine, after a reload");
                Editor(d).btnOK->click();
            })
            .AnswerInput(true, "reloaded");
        Trigger("actEditQuestion");
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    }
    EXPECT_EQ(Column("title", 4), "Mine, after a reload");
    EXPECT_EQ(LastChange(4), "reloaded");
    EXPECT_EQ(AuditLines, QStringList({"BANK1: Question 4 changed in Bank 'BANK1'"}));
}

TEST_P(QuestionCommands, AFailedSaveIsShownAndTheEditIsKeptForAnotherTry)
{
    Open();
    ListBankAndSelect({4});
    // The title column refuses the next write once.
    if (IsSQLite()) {
        // The trigger refuses the title "Refused" alone, so the second try, with "Accepted",
        // succeeds while the trigger is still in place.
        Exec("CREATE TRIGGER refuse BEFORE UPDATE ON qn WHEN NEW.title = 'Refused' BEGIN SELECT RAISE(ABORT, "
             "'disk full'); END");
    } else {
        // PostgreSQL takes the trigger's body as a separate function, which must exist before the
        // trigger that names it.
        Exec("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF NEW.title = 'Refused' THEN RAISE EXCEPTION "
             "'disk full'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
        Exec("CREATE TRIGGER refuse BEFORE UPDATE ON qn FOR EACH ROW EXECUTE FUNCTION refuse()");
    }
    TScriptedDialogService dialogs;
    dialogs
        .DriveDialog([](QDialog &d) {
            Editor(d).findChild<QLineEdit *>("edtQnTitle")->setText("Refused");
            Editor(d).btnOK->click();
        })
        .AnswerInput(true, "try one")
        .AnswerMessage(mrOK)
        .DriveDialog([&](QDialog &d) {
            // The editor is back with the user's text, and the lock is still held.
            EXPECT_EQ(Editor(d).findChild<QLineEdit *>("edtQnTitle")->text(), "Refused");
            // The lock is kept between the tries, so nobody else can take the question while the
            // user corrects it.
            EXPECT_EQ(Locks(), 1);
            Editor(d).findChild<QLineEdit *>("edtQnTitle")->setText("Accepted");
            Editor(d).btnOK->click();
        })
        .AnswerInput(true, "try two");
    Trigger("actEditQuestion");
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    const auto messages = dialogs.RequestsOf(TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Type, mtError);
    EXPECT_TRUE(messages[0].Text.contains("disk full")) << messages[0].Text.toStdString();
    EXPECT_EQ(Column("title", 4), "Accepted");
    EXPECT_EQ(LastChange(4), "try two");
    // "try one" disappeared together with the refused title, so the count is 1 and not 2.
    EXPECT_EQ(ChangeLines(4), 1) << "the failed try left no history line";
    EXPECT_EQ(AuditLines, QStringList({"BANK1: Question 4 changed in Bank 'BANK1'"})) << "audited once, after the save";
    EXPECT_EQ(Locks(), 0);
}

// While the question is open, another program takes it (this one's connection was away and its lock was removed
// as stale meanwhile). The user is told at once, and OK then refuses to save this older copy over theirs: the
// user's text stays in the editor, nothing is written, and the other's lock stays theirs.
TEST_P(QuestionCommands, ALockLostWhileTheEditorIsOpenIsToldAtOnceAndRefusesTheSave)
{
    Open();
    ListBankAndSelect({4});
    // The running session is recorded in the database because bob's lock is written under its id
    // below.
    const TLockSessions sessions;
    ASSERT_FALSE(sessions.Running().Id.isEmpty());
    sessions.Record(Db());
    const QString title = Column("title", 4);
    TScriptedDialogService dialogs;
    dialogs
        .DriveDialog([&](QDialog &d) {
            Editor(d).findChild<QLineEdit *>("edtQnTitle")->setText("Mine");
            // Three steps play the lost connection: the editor's own lock goes, a lock of bob's on
            // the same key appears, and ReclaimAfterReopen() tries to get the first one back and
            // finds bob's.
            Exec("DELETE FROM [locks]");
            LeaveLock(Db(), "bob", "BANK1_4", sessions.Running().Id);
            TLock::ReclaimAfterReopen(MainConnection());
            // Gives a notice waiting in the event loop its turn before the messages are counted.
            QApplication::processEvents();
            EXPECT_EQ(dialogs.RequestsOf(TKind::Message).size(), 1u) << "told while the editor is open";
            d.grab().save(QDir::temp().filePath("h-lock-editor-lost.png"));
            Editor(d).btnOK->click();
        })
        .AnswerMessage(mrOK)
        .AnswerMessage(mrOK)
        .DriveDialog([&](QDialog &d) {
            EXPECT_EQ(Editor(d).findChild<QLineEdit *>("edtQnTitle")->text(), "Mine");
            Editor(d).btnCancel->click();
        })
        .AnswerMessage(mrNo);
    // Three messages are answered: the notice, the refusal after OK, and the question about
    // unsaved changes on Cancel. No comment prompt is scripted and none is reported as a problem,
    // so the save is refused before the history comment is asked for.
    Trigger("actEditQuestion");
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    const auto messages = dialogs.RequestsOf(TKind::Message);
    ASSERT_GE(messages.size(), 2u);
    for (int i : {0, 1})
        EXPECT_TRUE(messages[size_t(i)].Text.startsWith("Question 4 was taken by bob, who has been editing it since "))
            << messages[size_t(i)].Text.toStdString();
    EXPECT_TRUE(messages[1].Text.contains("your changes cannot be saved over theirs."));
    EXPECT_EQ(messages[1].Type, mtError);
    EXPECT_EQ(Column("title", 4), title);
    EXPECT_TRUE(AuditLines.isEmpty()) << AuditLines.join('|').toStdString();
    // The lock left in the table is bob's: closing the editor must not release a lock that is no
    // longer its own.
    QSqlQuery q = Sql("SELECT [lockedby] FROM [dbo].[locks]");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "bob");
}

// A question that cannot be read (its connection is gone) is not left "opening": the status bar no longer asks
// the user to wait while the failure is told, nor after, and the message gives the reason.
TEST_P(QuestionCommands, AQuestionThatCannotBeReadIsNotLeftOpening)
{
    Open();
    ListBankAndSelect({4});
    TTestMainForm main;
    // Notes the status text at the moment a message comes up, before handing the request on to the
    // scripted answer. Checking main.Status after Trigger() alone would not show whether the wait
    // text was still up behind the message.
    struct TStatusAtMessage : TScriptedDialogService {
        explicit TStatusAtMessage(const TTestMainForm &form) : Form(form) {}
        int MessageDlg(const TMessageRequest &request) override
        {
            Seen << Form.Status;
            return TScriptedDialogService::MessageDlg(request);
        }
        // Refers to main, which is declared before the service and so outlives it.
        const TTestMainForm &Form;
        QStringList Seen;
    } dialogs(main);
    dialogs.AnswerMessage(mrOK);
    // The view has its list already; it is the read started by the edit command that meets the
    // closed connection.
    Db().close();
    Trigger("actEditQuestion");
    const auto messages = dialogs.RequestsOf(TKind::Message);
    ASSERT_EQ(messages.size(), 1u) << dialogs.Problems().join("; ").toStdString();
    EXPECT_FALSE(messages[0].Text.trimmed().isEmpty());
    EXPECT_FALSE(dialogs.Seen[0].contains("Wait")) << dialogs.Seen[0].toStdString();
    EXPECT_FALSE(main.Status.contains("Wait")) << main.Status.toStdString();
}

// Another user deletes the bank while this one has it open: neither an edit nor a new question is stored under
// it, where the user would no longer find it, and the refusal names the bank and where it is restored.
TEST_P(QuestionCommands, ABankDeletedByAnotherUserTakesNoEditAndNoNewQuestion)
{
    Open();
    ListBankAndSelect({4});
    const QString title = Column("title", 4);
    // Sets the bank's status to deleted through a second connection, while this view still shows
    // the bank. A failing ASSERT in here returns from the lambda only, not from the test.
    const auto deleteBank = [&] {
        QSqlDatabase other = OpenSecondConnection();
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("UPDATE banks SET status = 3 WHERE filename = 'BANK1'"))
            << q.lastError().text().toStdString();
    };
    // Shared by both halves: the edit ends with two messages, the refusal and the question about
    // unsaved changes, while the refused add has the refusal alone.
    const auto expectRefusal = [](const TScriptedDialogService &dialogs) {
        const auto messages = dialogs.RequestsOf(TKind::Message);
        // After the refusal, an editor closed with the user's changes still in it asks before they go.
        ASSERT_GE(messages.size(), 1u);
        ASSERT_LE(messages.size(), 2u);
        if (messages.size() == 2u) {
            EXPECT_TRUE(messages[1].Text.contains("has changes that are not saved")) << messages[1].Text.toStdString();
        }
        EXPECT_EQ(messages[0].Type, mtError);
        EXPECT_TRUE(messages[0].Text.contains("Bank 'BANK1' has been deleted")) << messages[0].Text.toStdString();
        EXPECT_TRUE(messages[0].Text.contains("can restore it in the Banks view")) << messages[0].Text.toStdString();
    };
    {
        TScriptedDialogService dialogs;
        dialogs
            .DriveDialog([&](QDialog &d) {
                // The bank goes while the editor is open, after the command has already let the
                // question be opened, so the save itself has to refuse.
                deleteBank();
                Editor(d).findChild<QLineEdit *>("edtQnTitle")->setText("Written after the delete");
                Editor(d).btnOK->click();
            })
            .AnswerInput(true, "late")
            .AnswerMessage(mrOK)
            .DriveDialog([](QDialog &d) {
                // The user's text is still there to be copied out.
                EXPECT_EQ(Editor(d).findChild<QLineEdit *>("edtQnTitle")->text(), "Written after the delete");
                Editor(d).btnCancel->click();
            })
            .AnswerMessage(mrNo); // the changes discarded
        Trigger("actEditQuestion");
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
        expectRefusal(dialogs);
    }
    EXPECT_EQ(Column("title", 4), title);
    EXPECT_EQ(ChangeLines(4), 0);

    {
        TScriptedDialogService dialogs;
        // No editor step is queued: the add is refused once the new-question dialog closes, and no
        // header row may stay behind.
        dialogs.DriveDialog([](QDialog &d) { static_cast<TfrmQuestionNew &>(d).btnOK->click(); }).AnswerMessage(mrOK);
        Trigger("actAddQuestion");
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
        expectRefusal(dialogs);
        EXPECT_EQ(dialogs.RequestsOf(TKind::Dialog).size(), 1u) << "the editor does not open";
    }
    EXPECT_EQ(Status(5), -1) << "no header row of a new question";
    EXPECT_EQ(Locks(), 0);
    EXPECT_TRUE(AuditLines.isEmpty());
}

// Another user deletes an empty category while this one files a question in it: the save is refused inside its
// transaction, naming the category, the editor comes back with the user's work, and filing it elsewhere saves it.
// Nothing is ever filed under the number of a category that is gone.
TEST_P(QuestionCommands, AQuestionIsNotFiledInACategoryAnotherUserDeleted)
{
    // Both new categories sit directly under the root and hold no question, which the other user's
    // delete depends on.
    AddCategory(5, 1, 1, "Neurology");
    AddCategory(6, 1, 1, "Dermatology");
    Open();
    // A result of 0 means that no question was filed there and the category is gone. The second
    // connection is opened on first use and kept for the second call.
    const auto deleteCategory = [&](int number) {
        if (!fOther.isValid())
            fOther = OpenSecondConnection();
        ASSERT_EQ(TCategoryStore(fOther).DeleteUnlessFiled("BANK1", number), 0) << "nothing is filed there yet";
    };
    const auto expectRefusal = [](const TScriptedDialogService &dialogs, const char *name) {
        const auto messages = dialogs.RequestsOf(TKind::Message);
        // After the refusal, an editor closed with the user's changes still in it asks before they go.
        ASSERT_GE(messages.size(), 1u);
        ASSERT_LE(messages.size(), 2u);
        if (messages.size() == 2u) {
            EXPECT_TRUE(messages[1].Text.contains("has changes that are not saved")) << messages[1].Text.toStdString();
        }
        EXPECT_EQ(messages[0].Type, mtError);
        EXPECT_TRUE(messages[0].Text.contains(
            QStringLiteral("Category '%1' has been deleted by another user").arg(QLatin1String(name))))
            << messages[0].Text.toStdString();
    };

    // A new question, added in the category that then goes.
    fPane->tvwCategories->setCurrentItem(Node("Neurology"));
    ASSERT_EQ(fView->CurrentCategory(), 5);
    int number = 0;
    {
        TScriptedDialogService dialogs;
        dialogs
            .DriveDialog([&](QDialog &d) {
                auto &n = static_cast<TfrmQuestionNew &>(d);
                number = n.edtNumber->text().toInt();
                n.edtTitle->setText("Headache");
                n.btnOK->click();
            })
            .DriveDialog([&](QDialog &d) {
                // So far the new question is filed in category 5 only inside the open editor,
                // which is why the category still counts as empty and can be deleted.
                deleteCategory(5);
                Editor(d).redQuestion->SetText("Stem typed before the delete");
                Editor(d).btnOK->click();
            })
            .AnswerInput(true, "created")
            .AnswerMessage(mrOK)
            .DriveDialog([&](QDialog &d) {
                TfrmQuestionEdit &e = Editor(d);
                EXPECT_EQ(e.redQuestion->Text(), "Stem typed before the delete");
                // The editor comes back on the page with this name, ready for the filing to be
                // corrected.
                EXPECT_EQ(e.MainPageControl->currentWidget()->objectName(), "tbsLinks");
                SaveShot(e, "editor-after-category-gone");
                // Filed elsewhere, the deleted one taken off: the save goes through.
                e.SetCategoryPicker([] { return 4; });
                e.findChild<QPushButton *>("btnAddCategory")->click();
                auto *list = e.findChild<QListWidget *>("lbxCategories");
                ASSERT_EQ(list->count(), 2);
                // Row 0 is the deleted category, which the question had from the start; category 4
                // was added behind it.
                list->setCurrentRow(0);
                e.findChild<QPushButton *>("btnDeleteCategory")->click();
                e.btnOK->click();
            })
            .AnswerInput(true, "created");
        Trigger("actAddQuestion");
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
        expectRefusal(dialogs, "Neurology");
    }
    ASSERT_GT(number, 0);
    EXPECT_EQ(Status(number), int(qstActive));
    EXPECT_EQ(CategoriesOf(number), QList<int>({4}));
    EXPECT_EQ(Locks(), 0);

    // An edited question filed in a second category that goes: refused, and its filing stays as it was.
    ListBankAndSelect({3});
    {
        TScriptedDialogService dialogs;
        dialogs
            .DriveDialog([&](QDialog &d) {
                TfrmQuestionEdit &e = Editor(d);
                e.SetCategoryPicker([] { return 6; });
                e.findChild<QPushButton *>("btnAddCategory")->click();
                // Deleted after it was picked: the category existed when it was added to the
                // question, and the save finds it gone.
                deleteCategory(6);
                e.btnOK->click();
            })
            .AnswerInput(true, "filed")
            .AnswerMessage(mrOK)
            .DriveDialog([](QDialog &d) { Editor(d).btnCancel->click(); })
            .AnswerMessage(mrNo); // the changes discarded
        Trigger("actEditQuestion");
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
        expectRefusal(dialogs, "Dermatology");
    }
    EXPECT_EQ(CategoriesOf(3), QList<int>({4}));
    // No filing row exists for either deleted number, neither from the refused saves nor from the
    // one that went through.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[qncat] WHERE [catnumber] IN (5, 6)"), 0);
    EXPECT_EQ(Locks(), 0);
}

TEST_P(QuestionCommands, DuplicateChecksTheNumberBeforeWritingAnyHistory)
{
    Open();
    ListBankAndSelect({4});
    {
        // The number is free when the dialog closes, and taken by another user just after.
        TScriptedDialogService dialogs;
        dialogs
            .DriveDialog([&](QDialog &d) {
                auto &n = static_cast<TfrmQuestionNew &>(d);
                EXPECT_EQ(n.windowTitle(), "Duplicate Question");
                EXPECT_EQ(n.edtTitle->text(), "Copy of Mitral valve");
                n.edtNumber->setText("9");
                n.btnOK->click();
                // OK has already been accepted with 9 free, so this row can only be noticed by a
                // later check in the command, before it writes anything.
                QSqlDatabase other = OpenSecondConnection();
                ExecSqlValues(other,
                              "INSERT INTO [dbo].[qn] ([bank], [number], [version], [style], [status], [title], "
                              "[flags], [userst]) VALUES ('BANK1', 9, -1, 1, 2, 'Theirs', 0, 0)",
                              {});
            })
            .AnswerMessage(mrOK);
        Trigger("actDuplicateQuestion");
        const auto messages = dialogs.RequestsOf(TKind::Message);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Text, "Question \"9\" already exists.");
    }
    EXPECT_EQ(Column("changes", 4), "") << "no false line about a copy";
    EXPECT_EQ(Column("title", 9), "Theirs");
    EXPECT_TRUE(AuditLines.isEmpty());

    ListBankAndSelect({4});
    {
        TScriptedDialogService dialogs;
        // Nothing is typed: the dialog proposes 10, one above the highest number, which is now the
        // other user's 9.
        dialogs.DriveDialog([](QDialog &d) { static_cast<TfrmQuestionNew &>(d).btnOK->click(); });
        Trigger("actDuplicateQuestion");
    }
    EXPECT_EQ(Column("title", 10), "Copy of Mitral valve");
    // A copy is recorded on both sides: the new question names its source, and the source names
    // the copy.
    EXPECT_EQ(LastChange(10), "Question copied from number 4.");
    EXPECT_EQ(LastChange(4), "Question copied to number 10.");
    EXPECT_EQ(CategoriesOf(10), CategoriesOf(4));
    EXPECT_EQ(AuditLines, QStringList({"BANK1: Question 10 duplicated from 4 in Bank 'BANK1'"}));
    EXPECT_EQ(fView->CurrentQuestion(), 10);
    EXPECT_EQ(Locks(), 0);
}

TEST_P(QuestionCommands, DeleteSkipsWhatAnotherUserHoldsAndUndeleteRestores)
{
    Open();
    QuestionClipboard().Clear();
    ListBankAndSelect({1, 3, 4});
    // The three questions are put on the clipboard, so the check after the delete shows that it is
    // emptied, question 3 included although that one was not deleted.
    fView->CopyQuestions(false);
    OtherUserLocks(3);
    QString listed;
    {
        TScriptedDialogService dialogs;
        // After the confirmation a text window lists what was skipped, with the reason. Its text
        // is copied out here, while the window is still open, because Trigger() returns only after
        // it has closed.
        dialogs.AnswerMessage(mrYes).DriveDialog([&](QDialog &d) {
            listed = static_cast<TfrmViewFile &>(d).memFileView->toPlainText();
            d.reject();
        });
        Trigger("actDeleteQuestion");
        const auto messages = dialogs.RequestsOf(TKind::Message);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Text, "Remove these 3 Questions?");
        EXPECT_EQ(messages[0].Type, mtConfirmation);
    }
    EXPECT_TRUE(listed.startsWith("Question 3: This Question is being edited by other.")) << listed.toStdString();
    EXPECT_EQ(Status(1), int(qstDeleted));
    EXPECT_EQ(Status(3), int(qstActive)) << "the question another user edits is left alone";
    EXPECT_EQ(Status(4), int(qstDeleted));
    EXPECT_EQ(LastChange(1), "Question removed.");
    EXPECT_EQ(AuditLines, QStringList({"BANK1: Question 1 deleted from Bank 'BANK1'",
                                       "BANK1: Question 4 deleted from Bank 'BANK1'"}));
    EXPECT_TRUE(QuestionClipboard().IsEmpty());
    // The one lock left is the other user's on question 3; none stays behind on 1 or 4.
    EXPECT_EQ(Locks(), 1);

    // Deleted questions are listed for a user who may see them; undelete one.
    fSettings.SetCurrentUser("writer", true);
    // Question 4 is deleted by now, so without the user and this setting it would not be listed
    // and could not be selected for the undelete.
    fSettings.SetDeletedVisible(true);
    AuditLines.clear();
    ListBankAndSelect({4});
    {
        TScriptedDialogService dialogs;
        dialogs.AnswerMessage(mrYes);
        Trigger("actUndeleteQuestion");
        EXPECT_EQ(dialogs.Last().Text, "Do you want to restore Question '4'.");
    }
    EXPECT_EQ(Status(4), int(qstActive));
    EXPECT_EQ(AuditLines, QStringList({"BANK1: Question 4 undeleted in Bank 'BANK1'"}));
}

TEST_P(QuestionCommands, FindByNumberOpensTheQuestionAndOKReinstatesADeletedOne)
{
    // Question 2 is deleted and hidden from this user's list, yet finding it by number opens it.
    Open();
    TScriptedDialogService dialogs;
    dialogs
        .DriveDialog([](QDialog &d) {
            d.findChild<QLineEdit *>("edtNumber")->setText("2");
            d.findChild<QPushButton *>("btnOK")->click();
        })
        .DriveDialog([](QDialog &d) { Editor(d).btnOK->click(); })
        .AnswerInput(true, "Back again");
    Trigger("actFindQuestion");
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    // OK without any change stores the active status, and unlike an untouched edit of an active
    // question it asks for a history comment.
    EXPECT_EQ(Status(2), int(qstActive));
    EXPECT_EQ(LastChange(2), "Back again");

    // Without the right to delete, OK keeps the deleted status.
    Sql("UPDATE [dbo].[qn] SET [status] = 3 WHERE [number] = 2");
    SetRights(true, true, true, false);
    TScriptedDialogService again;
    again
        .DriveDialog([](QDialog &d) {
            d.findChild<QLineEdit *>("edtNumber")->setText("2");
            d.findChild<QPushButton *>("btnOK")->click();
        })
        .DriveDialog([](QDialog &d) {
            // The changed title gives the save something to store, which shows that the edit goes
            // in while the status stays deleted.
            Editor(d).findChild<QLineEdit *>("edtQnTitle")->setText("Changed");
            Editor(d).btnOK->click();
        })
        .AnswerInput(true, "edited");
    Trigger("actFindQuestion");
    EXPECT_EQ(Status(2), int(qstDeleted));
    EXPECT_EQ(Column("title", 2), "Changed");
}

TEST_P(QuestionCommands, ShowColumnsUsesTheColumnChooserAndRebuildsTheList)
{
    // Created before Open(); the first check shows that the view uses it as its column source.
    TfrmColumns chooser;
    Open();
    // Compared as IQuestionColumns, because the address of that base within the object can differ
    // from the object's own.
    EXPECT_EQ(&fView->ColumnSource(), static_cast<IQuestionColumns *>(&chooser));
    const int before = fView->lvQuestions->model()->columnCount();
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([](QDialog &d) {
        auto &c = static_cast<TfrmColumns &>(d);
        // The last of the selected columns is Style, as the settings check at the end shows.
        c.lbSelectedColumns->setCurrentRow(c.lbSelectedColumns->count() - 1);
        c.btnRemove->click();
        c.btnOK->click();
    });
    Trigger("actShowColumns");
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    // The count falls by the one removed column without a further call, so OK in the chooser is
    // enough to rebuild the list.
    EXPECT_EQ(fView->lvQuestions->model()->columnCount(), before - 1);
    EXPECT_FALSE(fSettings.ColumnStyle()->sVisible) << "the choice is kept in the settings";
}

} // namespace

TH_INSTANTIATE_DB_TEST(QuestionCommands);
