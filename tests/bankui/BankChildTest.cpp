// The banks view and its dialogs, driven offscreen through object names on both databases: creating a bank on
// an empty database, editing it, deleting and restoring it, opening it, the refusals and the rights.
#include "bankui/BankChild.h"
#include "bankui/BankEdit.h"
#include "bankui/BankSave.h"
#include "data/Lock.h"
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/User.h"
#include "data/ovDataset.h"
#include "model/Bank.h"
#include "shell/OvDBGrid.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/BankUiTestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Types the name into the details dialog (as a user would, so the internal name follows) and presses OK.
std::function<void(QDialog &)> NewBankNamed(const QString &name, const QString &internalName = QString())
{
    // The strings are captured by value because the script runs later, when the triggered command
    // opens the dialog and the caller's temporaries are already gone.
    return [=](QDialog &d) {
        auto *edit = d.findChild<QLineEdit *>("edtBankName");
        // A fatal assertion returns only from this closure: the test itself goes on, with OK not
        // pressed.
        ASSERT_NE(edit, nullptr) << d.objectName().toStdString();
        edit->selectAll();
        QTest::keyClicks(edit, name);
        // Null, the default, leaves the internal name as derived from the typed name. An explicit
        // one has to be typed after the name, since typing the name rewrites the internal name
        // field.
        if (!internalName.isNull()) {
            auto *file = d.findChild<QLineEdit *>("edtFileName");
            file->selectAll();
            QTest::keyClicks(file, internalName);
        }
        d.findChild<QPushButton *>("btnOK")->click();
    };
}

// Fixture that runs the real view against a test database, with a test main form for the commands
// and scripted answers in place of modal dialogs. The view works on fTable, which wraps fRows, so
// both must outlive it. Checks read the grid through Cell() and the database through Status(), so
// a list that differs from what is stored shows up.
class BankChildView : public BankUiDbTest
{
protected:
    void SetUp() override
    {
        BankUiDbTest::SetUp();
        // The base can return without settings. Nothing more is set up then, but GoogleTest still
        // calls TearDown, which therefore has to cope with empty pointers.
        if (!fSettings)
            return;
        // Must exist before Show() and Action(), as the commands the tests trigger are looked up
        // in it.
        fMainForm = std::make_unique<TTestMainForm>();
        fRows.SetCommandType(cmdText);
        fRows.SetCommandText("SELECT * FROM [dbo].[banks]");
        fRows.SetUpdateTable("banks");
        // Only the starting filter: after SetDeletedVisible(true) the tests expect deleted rows in
        // the grid as well, so it cannot stay as it is set here.
        fRows.SetFilter("status = :bankstatus", {{":bankstatus", 2}});
        fRows.SetFiltered(true);
        fTable.SetADODataset(&fRows);
        fAdmin.SetUserName("Administrator");
        // The description, not the user name, is what the tests expect in a bank's creator and
        // changedby.
        fAdmin.SetDescription("Ada Admin");
        fAdmin.SetUserLevel(ulAdministrator);
        fAdmin.SetPrivileges(DefaultUserPrivs(ulAdministrator));
    }
    void TearDown() override
    {
        // The view goes first: it works on fTable and sits in fHost, and a QWidget deletes its
        // children, so destroying the host first could leave fView pointing at a deleted object.
        // Member destructors run only after TearDown, too late for this, so the recordset is also
        // closed here, before the base takes down its part.
        fView.reset();
        fHost.reset();
        fRows.Close();
        fMainForm.reset();
        BankUiDbTest::TearDown();
    }
    // Builds a fresh host and view for the user. Banks added before this call are in the grid when
    // it returns; a test that changes rows or settings later has to call RefreshData and
    // SetActions itself.
    TfrmBankChild &Show(TUser &user)
    {
        fHost = std::make_unique<QWidget>();
        fHost->resize(900, 500);
        fView = std::make_unique<TfrmBankChild>();
        // Table and user are handed over before the view is embedded and shown, so that it comes
        // up with the right rows and rights.
        fView->SetBankTable(&fTable);
        fView->SetCurrentUser(&user);
        fView->Embed(fHost.get());
        fHost->show();
        fView->show();
        return *fView;
    }
    QAction *Action(const char *name) const { return fMainForm->Action(name); }
    // Reads the status straight from the table, past the view's recordset, so it also finds banks
    // the grid hides. Gives -1 when there is no such row.
    int Status(const QString &file)
    {
        QSqlQuery q = ExecSqlValues(Db(), "SELECT [status] FROM [dbo].[banks] WHERE [filename] = ?", {file});
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Inserts behind the view's back: the grid does not learn of it and no audit line is written,
    // so the audit checks see only what the view itself did.
    void AddBank(const QString &file, const QString &name, int status = bsActive)
    {
        ExecSqlValues(Db(), "INSERT INTO [dbo].[banks] ([filename], [name], [status], [qnstyle]) VALUES (?, ?, ?, 1)",
                      {file, name, status});
    }
    QString Cell(int row, int column) const { return fView->dbgBanks->model()->index(row, column).data().toString(); }

    // Answers are queued before the command that needs them and are used up in order. Most tests
    // end by checking that Problems() is empty.
    TScriptedDialogService fDialogs;
    std::unique_ptr<TTestMainForm> fMainForm;
    TRecordset fRows;
    TovDataset fTable{dtADO};
    TUser fAdmin;
    std::unique_ptr<QWidget> fHost;
    std::unique_ptr<TfrmBankChild> fView;
};

// One continuous story: each stage works on the bank the previous one left, and the audit lines
// pile up, so the stages cannot be reordered or run alone.
TEST_P(BankChildView, ABankIsCreatedEditedDeletedRestoredAndOpenedFromAnEmptyDatabase)
{
    TfrmBankChild &view = Show(fAdmin);
    EXPECT_EQ(view.dbgBanks->model()->rowCount(), 0);
    EXPECT_TRUE(Action("actBankNew")->isEnabled());
    // With no row to work on, only New is available.
    for (const char *name : {"actBankEdit", "actBankDelete", "actBankOpen", "actBankSaveAs", "actBankUndelete"})
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    // Save As is not even visible in the menu, which is why its own test calls the click handler
    // directly.
    EXPECT_FALSE(Action("actBankSaveAs")->isVisible());
    EXPECT_TRUE(fMainForm->Menu("mnuBank")->menuAction()->isVisible());
    EXPECT_EQ(view.windowTitle(), "Close Banks");

    // New: the internal name follows the name as it is typed.
    QString shownInternal;
    // Queued before the trigger, because trigger() runs the command to its end and comes back only
    // once the dialog is closed.
    fDialogs.DriveDialog([&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Bank Details");
        EXPECT_TRUE(d.findChild<QLineEdit *>("edtFileName")->isEnabled());
        EXPECT_FALSE(d.findChild<QLabel *>("lblHistory")->isVisible());
        auto *edit = d.findChild<QLineEdit *>("edtBankName");
        edit->selectAll();
        QTest::keyClicks(edit, "Cardiology 2nd Year");
        // Taken before OK, while the dialog is still there, to show that the name is derived
        // during typing and not at saving.
        shownInternal = d.findChild<QLineEdit *>("edtFileName")->text();
        d.findChild<QPushButton *>("btnOK")->click();
    });
    Action("actBankNew")->trigger();
    // "Cardiology 2nd Year" gives CARD from the first word and YEAR from the last, in capitals,
    // with nothing of "2nd". A single short word is kept whole, as Physiol becomes PHYSIOL in a
    // later test.
    EXPECT_EQ(shownInternal, "CARDYEAR");
    ASSERT_EQ(view.dbgBanks->model()->rowCount(), 1);
    EXPECT_EQ(Cell(0, TfrmBankChild::bcName), "Cardiology 2nd Year");
    EXPECT_EQ(Cell(0, TfrmBankChild::bcFileName), "CARDYEAR");
    EXPECT_EQ(Cell(0, TfrmBankChild::bcQuestions), "0");
    EXPECT_EQ(Cell(0, TfrmBankChild::bcStyle), "Single Correct Answer");
    ASSERT_NE(view.CurrentBank(), nullptr);
    EXPECT_EQ(view.CurrentBank()->FileName(), "CARDYEAR");
    EXPECT_EQ(view.CurrentBank()->Creator(), "Ada Admin");
    // Compares pointers: the main form refers to the view's own bank object and not to a copy, so
    // it must be told when that object goes.
    EXPECT_EQ(fMainForm->CurrentBank(), view.CurrentBank());
    EXPECT_EQ(fSettings->AuditLines, QStringList({"CARDYEAR: New Bank 'CARDYEAR' added."}));
    EXPECT_TRUE(Action("actBankEdit")->isEnabled());
    EXPECT_EQ(ActionCaption(Action("actBankEdit")), "&Edit");

    // Edit: a changed description is written and audited; OK without a change writes no audit line.
    fDialogs.DriveDialog([](QDialog &d) {
        // The internal name can be set only while the bank is new; other tables and commands find
        // the bank by it.
        EXPECT_FALSE(d.findChild<QLineEdit *>("edtFileName")->isEnabled());
        EXPECT_TRUE(d.findChild<QLabel *>("lblHistory")->text().startsWith("Bank created by Ada Admin on "));
        d.findChild<QPlainTextEdit *>("memDescription")->setPlainText("Heart and vessels");
        d.findChild<QPushButton *>("btnOK")->click();
    });
    Action("actBankEdit")->trigger();
    // The second round presses OK with nothing changed; the audit check below proves that it left
    // no trace.
    fDialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnOK")->click(); });
    Action("actBankEdit")->trigger();
    QSqlQuery q =
        ExecSqlValues(Db(), "SELECT [description], [changedby] FROM [dbo].[banks] WHERE [filename] = ?", {"CARDYEAR"});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Heart and vessels");
    EXPECT_EQ(q.value(1).toString(), "Ada Admin");
    // mid(1) skips the line from creating the bank. One line remains for two edits.
    EXPECT_EQ(fSettings->AuditLines.mid(1), QStringList({"CARDYEAR: Bank 'CARDYEAR' details changed."}));

    // Open hands the current bank to the main window.
    Action("actBankOpen")->trigger();
    EXPECT_EQ(fMainForm->OpenedBanks, QStringList({"CARDYEAR"}));

    // Delete: asked first, then the row goes from the list (deleted banks hidden) and its status is 3.
    fDialogs.AnswerMessage(mrYes);
    Action("actBankDelete")->trigger();
    EXPECT_EQ(fDialogs.Last().Text, "Do you want to delete Bank 'Cardiology 2nd Year'.");
    // Deleting only changes the status. The row stays in the table, which is what makes the
    // restore further down possible.
    EXPECT_EQ(Status("CARDYEAR"), bsDeleted);
    EXPECT_EQ(view.dbgBanks->model()->rowCount(), 0);
    EXPECT_EQ(view.CurrentBank(), nullptr);
    // The main form has to let go of the bank together with the view, or it would keep a pointer
    // to a bank that is no longer current.
    EXPECT_EQ(fMainForm->CurrentBank(), nullptr);
    EXPECT_EQ(fSettings->AuditLines.last(), "CARDYEAR: Bank 'CARDYEAR' deleted.");

    // With deleted banks visible an administrator sees it in red and may restore it.
    (*fSettings)->SetDeletedVisible(true);
    // Changing the setting does not reload an open view. RefreshData brings in the deleted rows,
    // then SetActions works out the commands for the row now current.
    view.RefreshData(nullptr);
    view.SetActions();
    ASSERT_EQ(view.dbgBanks->model()->rowCount(), 1);
    EXPECT_EQ(view.dbgBanks->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(Action("actBankUndelete")->isEnabled());
    EXPECT_FALSE(Action("actBankEdit")->isEnabled());
    EXPECT_FALSE(Action("actBankOpen")->isEnabled());
    fDialogs.AnswerMessage(mrYes);
    Action("actBankUndelete")->trigger();
    EXPECT_EQ(fDialogs.Last().Text, "Do you want to restore Bank 'Cardiology 2nd Year'.");
    EXPECT_EQ(Status("CARDYEAR"), bsActive);
    EXPECT_EQ(fSettings->AuditLines.last(), "CARDYEAR: Bank 'CARDYEAR' undeleted.");
    EXPECT_NE(view.dbgBanks->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(Action("actBankOpen")->isEnabled());
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

// Enter on the banks list opens the bank on the cursor's row, as a double click does, from the grid itself: no
// window around this view holds the Open command's Enter. The key goes where the focus is, as a user's does. A
// deleted bank's row, shown to an administrator, is not opened, as Open is off for it.
TEST_P(BankChildView, EnterInTheGridOpensTheBankOnTheCursorsRow)
{
    // The key moves below rely on Anatomy and Heart being neighbours in the grid, in that order.
    AddBank("ANATOMY", "Anatomy");
    AddBank("HEART", "Heart");
    AddBank("OLDBANK", "Old Bank", bsDeleted);
    (*fSettings)->SetDeletedVisible(true);
    TfrmBankChild &view = Show(fAdmin);
    ASSERT_EQ(view.dbgBanks->model()->rowCount(), 3);
    // Qt gives keyboard focus only within an active window; without this wait focusWidget() could
    // be null and the keys would go nowhere.
    fHost->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fHost.get()));
    const auto rowOf = [&](const QString &file) {
        for (int r = 0; r < view.dbgBanks->model()->rowCount(); ++r)
            if (Cell(r, TfrmBankChild::bcFileName) == file)
                return r;
        return -1;
    };
    // In the first case ANATOMY is clicked, Down moves the cursor to HEART, and Return must open
    // HEART: the cursor's row counts, not the clicked one. Key_unknown means that the cursor is
    // not moved.
    const struct {
        const char *Clicked;
        Qt::Key Move, Enter;
        QStringList Opened;
    } cases[] = {{"ANATOMY", Qt::Key_Down, Qt::Key_Return, {"HEART"}},
                 {"HEART", Qt::Key_Up, Qt::Key_Enter, {"ANATOMY"}},
                 {"HEART", Qt::Key_unknown, Qt::Key_Return, {"HEART"}},
                 {"OLDBANK", Qt::Key_unknown, Qt::Key_Return, {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Clicked);
        // Cleared for each case, so that an expected empty list really means that nothing was
        // opened.
        fMainForm->OpenedBanks.clear();
        const int row = rowOf(QLatin1String(c.Clicked));
        ASSERT_GE(row, 0);
        // A single click sets both the focus and the current row, and must not open the bank
        // itself.
        QTest::mouseClick(view.dbgBanks->viewport(), Qt::LeftButton, {},
                          view.dbgBanks->visualRect(view.dbgBanks->model()->index(row, 0)).center());
        ASSERT_EQ(QApplication::focusWidget(), view.dbgBanks);
        if (c.Move != Qt::Key_unknown)
            QTest::keyClick(QApplication::focusWidget(), c.Move);
        // Qt reports the keypad's Enter with KeypadModifier, so a handler that insists on no
        // modifiers would miss it.
        QTest::keyClick(QApplication::focusWidget(), c.Enter,
                        c.Enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(fMainForm->OpenedBanks, c.Opened);
    }
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

// Another user deletes the bank while its details dialog is open here: OK keeps it deleted instead of bringing it
// back with the list's old status.
TEST_P(BankChildView, DetailsSavedOverADeleteMadeMeanwhileKeepTheBankDeleted)
{
    AddBank("CARDIO", "Cardiology");
    TfrmBankChild &view = Show(fAdmin);
    ASSERT_EQ(view.dbgBanks->model()->rowCount(), 1);
    // A disabled QAction ignores trigger(), so the commands must be up to date for the current row
    // or the dialog would never open.
    view.SetActions();
    fDialogs.DriveDialog([&](QDialog &d) {
        // The second connection plays the other user. The view's recordset still holds the bank as
        // active when OK is pressed.
        QSqlDatabase other = OpenSecondConnection();
        QSqlQuery q(other);
        // Only the status is changed and rowversion is left alone, so this save is not refused as
        // in the next test. It goes through without a question and must leave the status out.
        ASSERT_TRUE(
            q.exec(QStringLiteral("UPDATE banks SET status = %1 WHERE filename = 'CARDIO'").arg(int(bsDeleted))));
        d.findChild<QPlainTextEdit *>("memDescription")->setPlainText("Written meanwhile");
        d.findChild<QPushButton *>("btnOK")->click();
    });
    Action("actBankEdit")->trigger();
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
    EXPECT_EQ(Status("CARDIO"), bsDeleted);
}

// A bank whose questions are open in someone's editor is not deleted under them, where their save would have
// nowhere to go: the delete is refused, naming the questions and who has them; once they are closed it goes.
// Another user saves the bank's details while this one has them open: this save writes nothing, says who changed
// them and when, and offers Reload (the dialog comes back with what is stored) or Cancel (it comes back with this
// user's work); a save after Reload goes through.
TEST_P(BankChildView, DetailsChangedByAnotherUserMeanwhileAreNeverOverwrittenUnseen)
{
    AddBank("CARDIO", "Cardiology");
    const auto stored = [&] {
        QSqlQuery q = ExecSqlValues(Db(), "SELECT [description] FROM [dbo].[banks] WHERE [filename] = ?", {"CARDIO"});
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    };
    const struct {
        int Answer;
        const char *ShownAgain;
    } cases[] = {{mrYes, "Theirs"}, {mrCancel, "Mine"}};
    TfrmBankChild &view = Show(fAdmin);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Answer);
        // Puts the description back for the second case; the refresh that follows loads it along
        // with the current row version, so the first case's changes do not cause a conflict of
        // their own.
        ExecSqlValues(Db(), "UPDATE [dbo].[banks] SET [description] = 'Original' WHERE [filename] = ?", {"CARDIO"});
        view.RefreshData(nullptr);
        view.SetActions();
        fDialogs
            .DriveDialog([&](QDialog &d) {
                auto *description = d.findChild<QPlainTextEdit *>("memDescription");
                EXPECT_EQ(description->toPlainText(), "Original");
                // The other user's save happens while the dialog is open. Raising rowversion is
                // what sets it apart from the version this dialog was opened with, and
                // rowchangedby and rowchanged supply the name and time for the message.
                ExecSqlValues(OpenSecondConnection(),
                              "UPDATE [dbo].[banks] SET [description] = 'Theirs', [rowversion] = [rowversion] + 1, "
                              "[rowchangedby] = 'Ann Other', [rowchanged] = ? WHERE [filename] = 'CARDIO'",
                              {QDateTime::currentDateTime()});
                description->setPlainText("Mine");
                d.findChild<QPushButton *>("btnOK")->click();
            })
            .AnswerMessage(c.Answer)
            .DriveDialog([&](QDialog &d) {
                // After Yes the dialog shows the stored "Theirs"; after Cancel it shows the
                // unsaved "Mine".
                EXPECT_EQ(d.findChild<QPlainTextEdit *>("memDescription")->toPlainText(), c.ShownAgain);
                EXPECT_EQ(stored(), "Theirs") << "nothing of the refused save is written";
                if (c.Answer == mrYes) {
                    // Saves a picture of the reloaded dialog only when the variable names a
                    // folder; the outcome of the test does not depend on it.
                    if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
                        d.grab().save(dir + "/bank-details-reloaded.png");
                    d.findChild<QPlainTextEdit *>("memDescription")->setPlainText("Mine, having seen theirs");
                    d.findChild<QPushButton *>("btnOK")->click();
                } else {
                    d.reject();
                }
            });
        // The service keeps its requests from both cases, so messages are counted from here.
        const size_t seen = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size();
        Action("actBankEdit")->trigger();
        EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
        // Nothing left in the queue proves that the dialog did open a second time.
        EXPECT_EQ(fDialogs.Remaining(), 0);
        const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        // Exactly one message: the save after Reload raised no second conflict.
        ASSERT_EQ(messages.size(), seen + 1);
        const auto &asked = messages.back();
        EXPECT_TRUE(asked.Text.startsWith("Bank 'CARDIO' was changed by Ann Other on ")) << asked.Text.toStdString();
        EXPECT_EQ(asked.Buttons, TMsgDlgButtons(mbYes) | mbCancel) << "a bank is not kept as a new one";
        EXPECT_EQ(stored(), c.Answer == mrYes ? "Mine, having seen theirs" : "Theirs");
    }
}

TEST_P(BankChildView, ABankIsNotDeletedWhileItsQuestionsAreBeingEdited)
{
    AddBank("CARDIO", "Cardiology");
    AddBank("CARDIOLOGY", "Cardiology old");
    QSqlDatabase other = OpenSecondConnection();
    // The lock key is the bank's internal name, an underscore and the question number: CARDIO_4 is
    // question 4 of CARDIO, shown as "4 (writer)" in the refusal.
    TLock editing(other, "Question", 0, "writer", "CARDIO_4", "qn");
    ASSERT_TRUE(editing.Obtain());
    // CARDIOLOGY begins with CARDIO, so a search by bare prefix would wrongly count this lock too.
    // It stays held to the end, and the second delete must succeed in spite of it.
    TLock elsewhere(other, "Question", 0, "writer", "CARDIOLOGY_5", "qn");
    ASSERT_TRUE(elsewhere.Obtain());
    TfrmBankChild &view = Show(fAdmin);
    ASSERT_TRUE(view.SelectRow("CARDIO"));
    view.SetActions();
    // Yes to the question whether to delete, then OK to the warning that refuses it.
    fDialogs.AnswerMessage(mrYes).AnswerMessage(mrOK);
    Action("actBankDelete")->trigger();
    EXPECT_EQ(fDialogs.Last().Type, mtWarning);
    EXPECT_EQ(fDialogs.Last().Text, "Bank 'Cardiology' cannot be deleted while these Questions of it are being "
                                    "edited:\n4 (writer)");
    EXPECT_EQ(Status("CARDIO"), bsActive);
    EXPECT_TRUE(fSettings->AuditLines.filter("deleted").isEmpty());

    editing.Release();
    ASSERT_TRUE(view.SelectRow("CARDIO"));
    view.SetActions();
    fDialogs.AnswerMessage(mrYes);
    Action("actBankDelete")->trigger();
    EXPECT_EQ(Status("CARDIO"), bsDeleted);
    EXPECT_EQ(Status("CARDIOLOGY"), bsActive);
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_P(BankChildView, NewBankNamesThatAreTakenDeletedOrEmptyAreRefused)
{
    AddBank("ANATOMY", "Anatomy");
    AddBank("PHYSIOL", "Physiology", bsDeleted);
    Show(fAdmin);
    // The deleted PHYSIOL is not in the list, so finding that its name is taken needs more than a
    // look at the loaded rows.
    ASSERT_EQ(fView->dbgBanks->model()->rowCount(), 1);

    // A name in the list: the dialog says so and Retry keeps it open, Cancel closes it.
    int result = mrNone;
    fDialogs
        .DriveDialog([&](QDialog &d) {
            // This first OK meets Retry, so the dialog is still open when the call returns, with
            // the focus on the internal name to be corrected. The second OK meets Cancel, which
            // closes the dialog.
            NewBankNamed("Anatomy")(d);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.focusWidget(), d.findChild<QLineEdit *>("edtFileName"));
            d.findChild<QPushButton *>("btnOK")->click();
            // Read inside the script, while the dialog object still exists.
            result = d.result();
        })
        .AnswerMessage(mrRetry)
        .AnswerMessage(mrCancel);
    Action("actBankNew")->trigger();
    EXPECT_EQ(result, mrCancel);
    const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Text, "Bank \"ANATOMY\" already exists.");
    EXPECT_EQ(messages[0].Buttons, TMsgDlgButtons(mbRetry | mbCancel));

    // A deleted bank's name is not written over: the user is offered to restore it instead.
    fDialogs.DriveDialog(NewBankNamed("Physiol")).AnswerMessage(mrNo);
    Action("actBankNew")->trigger();
    EXPECT_EQ(fDialogs.Last().Text, "Bank \"PHYSIOL\" was deleted. Do you want to restore it?");
    EXPECT_EQ(Status("PHYSIOL"), bsDeleted);
    QSqlQuery q = ExecSqlValues(Db(), "SELECT [name] FROM [dbo].[banks] WHERE [filename] = ?", {"PHYSIOL"});
    ASSERT_TRUE(q.next());
    // The typed name was "Physiol"; the stored "Physiology" shows that the refused bank wrote
    // nothing over the deleted one.
    EXPECT_EQ(q.value(0).toString(), "Physiology");
    fDialogs.DriveDialog(NewBankNamed("Physiol")).AnswerMessage(mrYes);
    Action("actBankNew")->trigger();
    EXPECT_EQ(Status("PHYSIOL"), bsActive);
    EXPECT_EQ(fView->dbgBanks->model()->rowCount(), 2);
    EXPECT_EQ(fView->CurrentRowFileName(), "PHYSIOL");

    // A name that cleans to nothing is refused in the dialog.
    fDialogs.DriveDialog([](QDialog &d) {
        auto *edit = d.findChild<QLineEdit *>("edtBankName");
        edit->selectAll();
        QTest::keyClicks(edit, "- . -");
        EXPECT_EQ(d.findChild<QLineEdit *>("edtFileName")->text(), "");
        d.findChild<QPushButton *>("btnOK")->click();
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
        d.findChild<QPushButton *>("btnCancel")->click();
    });
    // Queued after the dialog but before the trigger: the message appears while the dialog script
    // is running.
    fDialogs.AnswerMessage(mrOK);
    Action("actBankNew")->trigger();
    EXPECT_EQ(fDialogs.Last().Text, "Please enter an internal name made of letters or digits.");
    // Counts deleted rows too, so a bank created by one of the refused attempts would show up
    // here.
    QSqlQuery count = ExecSql(Db(), "SELECT COUNT(*) FROM [dbo].[banks]");
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 2);
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_P(BankChildView, AViewOnlyUserSeesViewAndReadOnlyDetails)
{
    AddBank("ANATOMY", "Anatomy");
    TUser reader;
    reader.SetUserName("reader");
    reader.SetDescription("Rita Reader");
    TUserPrivs rights;
    // The single right granted. It is enough for opening a bank and looking at its details, not
    // for creating, changing or deleting.
    rights.CanViewBank = true;
    reader.SetPrivileges(rights);
    Show(reader);
    EXPECT_FALSE(Action("actBankNew")->isEnabled());
    EXPECT_FALSE(Action("actBankDelete")->isEnabled());
    EXPECT_TRUE(Action("actBankOpen")->isEnabled());
    ASSERT_TRUE(Action("actBankEdit")->isEnabled());
    EXPECT_EQ(ActionCaption(Action("actBankEdit")), "&View");
    EXPECT_EQ(Action("actBankEdit")->toolTip(), "View Bank");
    fDialogs.DriveDialog([](QDialog &d) {
        EXPECT_FALSE(d.findChild<QPushButton *>("btnOK")->isEnabled());
        for (const char *name : {"edtBankName", "edtFileName", "edtCorrect"})
            EXPECT_FALSE(d.findChild<QLineEdit *>(name)->isEnabled()) << name;
        EXPECT_FALSE(d.findChild<QComboBox *>("cbxQnStyle")->isEnabled());
        d.findChild<QPushButton *>("btnCancel")->click();
    });
    Action("actBankEdit")->trigger();
    EXPECT_EQ(fDialogs.RequestsOf(TScriptedDialogService::TKind::Dialog).size(), 1u);
    // Commands the user may not run do nothing even when called.
    fView->mnuBankDeleteClick();
    EXPECT_EQ(Status("ANATOMY"), bsActive);
    EXPECT_TRUE(fSettings->AuditLines.isEmpty());
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_P(BankChildView, SaveAsCopiesTheSettingsUnderACleanNewNameAndRefusesTakenOnes)
{
    AddBank("ANATOMY", "Anatomy");
    AddBank("OLDBANK", "Old", bsDeleted);
    // Settings that AddBank does not fill in, so finding them in the new bank shows they were
    // copied from the source.
    ExecSql(Db(), "UPDATE [dbo].[banks] SET [numitems] = 7, [qnsep] = ')' WHERE [filename] = 'ANATOMY'");
    Show(fAdmin);
    auto saveAs = [](const QString &name, const QString &file) {
        return [=](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), "Save Bank As ...");
            d.findChild<QLineEdit *>("edtBankName")->setText(name);
            d.findChild<QLineEdit *>("edtFileName")->setText(file);
            d.findChild<QPushButton *>("btnOK")->click();
        };
    };
    // The source's own name is refused by the dialog; a deleted bank's name by the view.
    fDialogs.DriveDialog(saveAs("Anatomy copy", "anatomy")).AnswerMessage(mrCancel);
    fView->mnuBankSaveAsClick();
    EXPECT_EQ(fDialogs.Last().Text, "Bank \"ANATOMY\" already exists.");
    // Unlike New, Save As offers no restore for a deleted bank's name; it refuses, and OK is the
    // only answer needed.
    fDialogs.DriveDialog(saveAs("Anatomy copy", "oldbank")).AnswerMessage(mrOK);
    fView->mnuBankSaveAsClick();
    EXPECT_EQ(fDialogs.Last().Text, "Bank \"OLDBANK\" already exists.");
    EXPECT_EQ(Status("OLDBANK"), bsDeleted);
    // Cleaning drops the dot and raises the case, so "an.copy" is stored as ANCOPY, the name the
    // query below looks for.
    fDialogs.DriveDialog(saveAs("Anatomy copy", "an.copy"));
    fView->mnuBankSaveAsClick();
    QSqlQuery q =
        ExecSqlValues(Db(), "SELECT [name], [numitems], [qnsep] FROM [dbo].[banks] WHERE [filename] = ?", {"ANCOPY"});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Anatomy copy");
    EXPECT_EQ(q.value(1).toInt(), 7);
    EXPECT_EQ(q.value(2).toString(), ")");
    EXPECT_TRUE(fSettings->AuditLines.isEmpty());
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

// Makes the parameterised tests above run on the databases; without it GoogleTest would have no
// instances of them to run.
TH_INSTANTIATE_DB_TEST(BankChildView);

} // namespace
