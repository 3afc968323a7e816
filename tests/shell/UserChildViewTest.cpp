// The users view and the user editor, driven offscreen: adding, editing, renaming and deleting accounts.
#include "data/Passwords.h"
#include "data/SqlUtils.h"
#include "data/User.h"
#include "shell/ScriptedDialogService.h"
#include "shell/UserChild.h"
#include "shell/UserEditor.h"
#include "tests/common/FixedClock.h"
#include "tests/dbsupport/DbTestEnv.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace
{

// Every test starts with two accounts, Administrator and jdoe. The view reads them through fTable,
// while Logins and RidOf ask the database itself, so a test can tell what is shown from what is
// stored.
class UserChildView : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The administrator is loaded first because jdoe is saved in his name.
        fAdmin.LoadFromDatabase(Db(), "Administrator");
        TUser jdoe;
        jdoe.SetUserName("jdoe");
        jdoe.SetDescription("Jane Doe");
        jdoe.SetPassword("Secret1");
        jdoe.SaveToDatabase(Db(), &fAdmin);
        fTable.SetConnectionName(Db().connectionName());
        fTable.SetCommandType(cmdText);
        // The view lists the accounts by login, whereas Logins sorts by rid; the two orders need
        // not agree.
        fTable.SetCommandText("select * from [admin] order by [username]");
        fTable.SetUpdateTable("admin");
    }
    void TearDown() override
    {
        // The view holds the address of fTable, so it goes first; the table is closed before the
        // base class takes the database down.
        fView.reset();
        fTable.Close();
        SchemaDbTest::TearDown();
    }
    // Has to be called before Select or Action, which use fView. The view gets the address of the
    // current user, so the caller's object must outlive its use.
    TfrmUserChild &View(TUser &current)
    {
        fView = std::make_unique<TfrmUserChild>();
        current.SetLoggedOn(true);
        fView->SetCurrentUser(&current);
        fView->SetUserTable(&fTable);
        fView->RefreshData(nullptr);
        return *fView;
    }
    // Compares column 0 exactly, capitals included. SetActions comes after the selection because
    // the enabled actions depend on the selected row; for an unknown login the selection stays as
    // it was.
    void Select(const QString &login)
    {
        for (int row = 0; row < fView->dsUsers->rowCount(); ++row)
            if (fView->dsUsers->item(row, 0)->text() == login)
                fView->dbgUsers->selectRow(row);
        fView->SetActions();
    }
    QAction *Action(const char *name) { return fView->findChild<QAction *>(name); }
    QStringList Logins()
    {
        QStringList out;
        QSqlQuery q = ExecSql(Db(), "SELECT [username] FROM [admin] ORDER BY [rid]");
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Gives -1 when no account has this login.
    int RidOf(const QString &login)
    {
        QSqlQuery q = ExecSql(Db(), "SELECT [rid] FROM [admin] WHERE [username] = :u", {{":u", login}});
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Queues the answer to the password dialog, which opens from inside the user editor, so it
    // must be queued after the editor's own callback. The password is captured by value because
    // the callback runs long after this function has returned.
    static void SetPasswordIn(TScriptedDialogService &dialogs, const QString &password)
    {
        dialogs.DriveDialog([password](QDialog &d) {
            d.findChild<QLineEdit *>("edtNewPassword")->setText(password);
            d.findChild<QLineEdit *>("edtConfirmPassword")->setText(password);
            d.findChild<QPushButton *>("btnOK")->click();
        });
    }
    TUser fAdmin;
    TRecordset fTable;
    std::unique_ptr<TfrmUserChild> fView;
};

TEST_P(UserChildView, AnAdministratorAddsAUserWhoseOKWaitsForAPassword)
{
    View(fAdmin);
    TScriptedDialogService dialogs;
    bool okBeforePassword = true, okAfterPassword = false;
    dialogs.DriveDialog([&](QDialog &d) {
        d.findChild<QLineEdit *>("edtUserName")->setText("John Roe");
        d.findChild<QLineEdit *>("edtLoginName")->setText("jroe");
        okBeforePassword = d.findChild<QPushButton *>("btnOK")->isEnabled();
        // Opens a second modal dialog while this callback is still running. The click returns when
        // the queued password callback has closed it, so the next line sees the state of OK
        // afterwards.
        d.findChild<QPushButton *>("btnPassword")->click();
        okAfterPassword = d.findChild<QPushButton *>("btnOK")->isEnabled();
        d.findChild<QPushButton *>("btnOK")->click();
    });
    SetPasswordIn(dialogs, "Welcome1");
    Action("actUserNew")->trigger();
    EXPECT_FALSE(okBeforePassword);
    EXPECT_TRUE(okAfterPassword);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("|").toStdString();
    TUser added;
    ASSERT_TRUE(added.LoadFromDatabase(Db(), "jroe"));
    EXPECT_EQ(added.Description(), "John Roe");
    EXPECT_TRUE(added.CheckPassword("Welcome1"));
    // The database holds a hash and not the password as typed.
    EXPECT_TRUE(IsPasswordHash(added.StoredPassword()));
    // No level was chosen in the editor, so the new account has the rights of an author.
    EXPECT_TRUE(added.Privileges() == DefaultUserPrivs(ulAuthor));
    // Administrator, jdoe and jroe: the view has read the table again without being asked to.
    EXPECT_EQ(fView->dsUsers->rowCount(), 3);
}

TEST_P(UserChildView, ANameAlreadyOnFileIsRefusedAndTheEditorStaysOpen)
{
    View(fAdmin);
    TScriptedDialogService dialogs;
    bool stillOpen = false;
    dialogs.DriveDialog([&](QDialog &d) {
        d.findChild<QLineEdit *>("edtUserName")->setText("Someone");
        d.findChild<QLineEdit *>("edtLoginName")->setText("JDOE"); // in other capitals
        d.findChild<QPushButton *>("btnPassword")->click();
        d.findChild<QPushButton *>("btnOK")->click();
        // Read right after the refused OK. Cancel must follow, because the editor would otherwise
        // stay open and the trigger below would not return.
        stillOpen = d.isVisible();
        d.findChild<QPushButton *>("btnCancel")->click();
    });
    SetPasswordIn(dialogs, "Welcome1");
    // Answers the refusal, which appears while the editor is still open behind it.
    dialogs.AnswerMessage(mrOK);
    Action("actUserNew")->trigger();
    EXPECT_TRUE(stillOpen);
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "User JDOE already on file.");
    EXPECT_EQ(Logins(), (QStringList{"Administrator", "jdoe"}));
}

TEST_P(UserChildView, RenamingKeepsTheRowAndNeverTakesAnotherAccountsName)
{
    View(fAdmin);
    const int rid = RidOf("jdoe");
    Select("jdoe");
    TScriptedDialogService dialogs;
    // Both attempts happen in one opening of the editor: the first OK is refused because the name
    // is taken, the second saves the new login and the new description together.
    dialogs.DriveDialog([](QDialog &d) {
        d.findChild<QLineEdit *>("edtLoginName")->setText("Administrator");
        d.findChild<QPushButton *>("btnOK")->click();
        d.findChild<QLineEdit *>("edtLoginName")->setText("jsmith");
        d.findChild<QLineEdit *>("edtUserName")->setText("Jane Smith");
        d.findChild<QPushButton *>("btnOK")->click();
    });
    dialogs.AnswerMessage(mrOK);
    Action("actUserEdit")->trigger();
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "User Administrator already on file.");
    EXPECT_EQ(Logins(), (QStringList{"Administrator", "jsmith"}));
    // An unchanged rid shows that the rename did not delete the account and insert another.
    EXPECT_EQ(RidOf("jsmith"), rid) << "the same row, updated in place";
    TUser renamed;
    ASSERT_TRUE(renamed.LoadFromDatabase(Db(), "jsmith"));
    EXPECT_EQ(renamed.Description(), "Jane Smith");
    // The password was not touched in the editor, so the one from SetUp must still be accepted.
    EXPECT_TRUE(renamed.CheckPassword("Secret1"));
    TUser admin;
    ASSERT_TRUE(admin.LoadFromDatabase(Db(), "Administrator"));
    EXPECT_TRUE(admin.MasterRec()) << "the administrator's row is untouched";
}

TEST_P(UserChildView, DeletingAsksFirstAndTheMasterAccountCannotGo)
{
    View(fAdmin);
    Select("Administrator");
    EXPECT_FALSE(Action("actUserDelete")->isEnabled());
    Select("jdoe");
    EXPECT_TRUE(Action("actUserDelete")->isEnabled());
    TScriptedDialogService dialogs;
    dialogs.AnswerMessage(mrNo).AnswerMessage(mrYes);
    Action("actUserDelete")->trigger();
    EXPECT_EQ(Logins().size(), 2);
    // Selected again so that the second attempt does not depend on what the first one left
    // selected.
    Select("jdoe");
    Action("actUserDelete")->trigger();
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 2u);
    // The question names the user by description, not by the login jdoe.
    EXPECT_EQ(messages[0].Text, "Do you want to delete user Jane Doe?");
    EXPECT_EQ(Logins(), QStringList{"Administrator"});
}

TEST_P(UserChildView, AUserWithoutTheEditRightMayOnlyOpenHisOwnRow)
{
    TUser jdoe;
    ASSERT_TRUE(jdoe.LoadFromDatabase(Db(), "jdoe"));
    View(jdoe);
    EXPECT_FALSE(Action("actUserNew")->isEnabled());
    Select("Administrator");
    EXPECT_FALSE(Action("actUserEdit")->isEnabled());
    EXPECT_FALSE(Action("actUserDelete")->isEnabled());
    TScriptedDialogService dialogs;
    fView->EditUser(); // even when asked directly, another's row does not open
    // No request at all: neither an editor nor a message came up.
    EXPECT_TRUE(dialogs.Requests().empty());
    Select("jdoe");
    EXPECT_TRUE(Action("actUserEdit")->isEnabled());
    bool securityEnabled = true;
    // His own row does open, but with the panel of levels and rights switched off.
    dialogs.DriveDialog([&](QDialog &d) {
        securityEnabled = d.findChild<QWidget *>("pnlSecurity")->isEnabled();
        d.findChild<QPushButton *>("btnCancel")->click();
    });
    fView->EditUser();
    EXPECT_FALSE(securityEnabled) << "he cannot raise his own rights";
}

TH_INSTANTIATE_DB_TEST(UserChildView);

TEST(UserEditorDialog, TheLifetimeProposesThirtyDaysAndTheLevelItsRights)
{
    // Holds the date still, so the dialog and the expectations below agree on Date() even when the
    // test runs across midnight.
    const TFixedClock clock;
    TUser current;
    current.SetUserLevel(ulAdministrator);
    current.SetPrivileges(DefaultUserPrivs(ulAdministrator));
    // Declared before the editor, which is given the addresses of both users, so they are
    // destroyed after it.
    TUser edited;
    TfrmUserEdit editor;
    editor.SetCurrentUser(&current);
    editor.SetUser(&edited);
    editor.SetNewUser(true);
    // The labels are given in the singular; the editor forms its titles from them, such as
    // Stations from Station.
    editor.SetLabels("Bank", "Exam", "Station");
    // isVisible is false for the children of a hidden window, so the checks of lblExpires mean
    // something only once the editor is shown.
    editor.show();
    EXPECT_EQ(editor.gbxQuestion->title(), "Stations");
    EXPECT_EQ(editor.chkRights[2][0]->text(), "Create Station");
    EXPECT_FALSE(editor.lblExpires->isVisible());
    editor.chkPassword->setChecked(true);
    EXPECT_EQ(editor.speDays->value(), 30);
    EXPECT_TRUE(editor.lblExpires->isVisible());
    EXPECT_EQ(editor.lblExpires->text(),
              "Your password expires on " + FormatDateTime("d mmmm yyyy", Date() + 30) + ".");
    // The level itself serves as the index, so the entries of the box must stay in the order of
    // the enumeration. Choosing one sets the check boxes to that level's rights.
    editor.cbxLevel->setCurrentIndex(ulViewer);
    EXPECT_FALSE(editor.chkRights[0][2]->isChecked());
    EXPECT_TRUE(editor.chkRights[0][1]->isChecked());
    EXPECT_FALSE(editor.chkBackup->isChecked());
    editor.cbxLevel->setCurrentIndex(ulSupervisor);
    EXPECT_TRUE(editor.chkRights[2][0]->isChecked());
    EXPECT_FALSE(editor.chkRights[2][3]->isChecked());
    EXPECT_EQ(editor.GetFormKey(), "NEW");

    // OK stores the lifetime; without a lifetime there is no date at all.
    edited.SetPassword("Secret1");
    editor.edtUserName->setText("A");
    editor.edtLoginName->setText("a");
    // Clicking a disabled button does nothing, so the stored values below also prove that the
    // password and the two names were enough to enable OK.
    editor.btnOK->click();
    EXPECT_EQ(edited.ExpiryCycle(), 30);
    // Dates are counted in days, so a cycle of 30 is simply added to today.
    EXPECT_DOUBLE_EQ(edited.ExpiryDate(), Date() + 30);
    EXPECT_EQ(edited.UserLevel(), ulSupervisor);
    editor.chkPassword->setChecked(false);
    editor.btnOK->click();
    EXPECT_EQ(edited.ExpiryCycle(), 0);
    // 0.0 stands for no expiry date; a date left from the first OK would still lock the account
    // out later.
    EXPECT_EQ(edited.ExpiryDate(), 0.0);
}

} // namespace
