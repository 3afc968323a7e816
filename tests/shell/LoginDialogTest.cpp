// The log-on dialog and the password dialog, driven through their controls, on both backends.
#include "data/Passwords.h"
#include "data/SchemaScripts.h"
#include "data/SqlUtils.h"
#include "data/User.h"
#include "shell/Login.h"
#include "shell/Password.h"
#include "shell/ScriptedDialogService.h"
#include "tests/common/FixedClock.h"
#include "tests/dbsupport/DbTestEnv.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Each test starts with the seeded administrator, an ordinary user jdoe with the password Secret1,
// and fTable set to the admin table but not opened. The tests script the dialogs first and then
// call ShowLoginDialog, which runs the script.
class LoginDialog : public SchemaDbTest
{
protected:
    // From before the schema seeds its accounts, so "today" is one day for the whole test.
    TFixedClock fClock;
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A return or skip inside the base SetUp does not stop this one, so it has to check for
        // itself before it touches the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The throttle is shared between tests, so failures counted by an earlier one are cleared
        // here. Otherwise the recorded waits would not start at 1000.
        LoginThrottle().Succeeded();
        // The wait is replaced by a recorder: the tests check the milliseconds asked for and no
        // time passes.
        LoginThrottle().SetSleep([this](std::chrono::milliseconds ms) { fDelays.push_back(ms.count()); });
        fTable.SetConnectionName(Db().connectionName());
        fTable.SetCommandText("admin");
        // The administrator is loaded only to be the user on whose behalf jdoe is saved.
        TUser admin;
        admin.LoadFromDatabase(Db(), "Administrator");
        TUser jdoe;
        jdoe.SetUserName("jdoe");
        jdoe.SetDescription("Jane Doe");
        jdoe.SetPassword("Secret1");
        jdoe.SaveToDatabase(Db(), &admin);
    }
    void TearDown() override
    {
        // The recorder holds a pointer to this fixture, so it has to be taken out before the
        // fixture is destroyed.
        LoginThrottle().SetSleep(nullptr);
        fTable.Close();
        SchemaDbTest::TearDown();
    }
    // Types a name and password and presses OK.
    static std::function<void(QDialog &)> Type(const QString &name, const QString &password)
    {
        // The capture is by value because the function runs later, when the dialog is open, and
        // the references passed to Type may be gone by then.
        return [=](QDialog &d) {
            d.findChild<QLineEdit *>("edtName")->setText(name);
            d.findChild<QLineEdit *>("edtPassword")->setText(password);
            d.findChild<QPushButton *>("btnOK")->click();
        };
    }
    int LoginRows()
    {
        QSqlQuery q = ExecSql(Db(), "SELECT COUNT(*) FROM [login]");
        // A query without a row gives -1, so a failed count cannot pass for the 0 that several
        // tests expect.
        return q.next() ? q.value(0).toInt() : -1;
    }
    TRecordset fTable;
    std::vector<long long> fDelays;
};

TEST_P(LoginDialog, TheRightPasswordLogsOnAndStampsTheLogOn)
{
    TScriptedDialogService dialogs;
    dialogs.DriveDialog(Type("JDOE", "Secret1")); // the name in other capitals
    TUser user;
    ASSERT_TRUE(ShowLoginDialog(&fTable, &user, false, false));
    // The user carries the name as it is stored, not in the capitals that were typed.
    EXPECT_EQ(user.UserName(), "jdoe");
    EXPECT_EQ(user.Description(), "Jane Doe");
    EXPECT_TRUE(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).empty());
    EXPECT_EQ(LoginRows(), 1);
    EXPECT_FALSE(fTable.Active()) << "the dialog leaves the table closed";
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("|").toStdString();
}

TEST_P(LoginDialog, AnUnknownNameOffersRetryAndNeverChecksThePassword)
{
    TScriptedDialogService dialogs;
    QString nameAfterRetry = "unset";
    // The script runs while the dialog is open. The click returns once the message has been
    // answered, so the next line sees the edits as Retry left them.
    dialogs.DriveDialog([&](QDialog &d) {
        Type("nobody", "Secret1")(d);
        nameAfterRetry = d.findChild<QLineEdit *>("edtName")->text();
        Type("nobody", "Secret1")(d);
    });
    // Answers are used up in order: the first try is answered with Retry and keeps the dialog
    // open, the second with Cancel and ends it.
    dialogs.AnswerMessage(mrRetry).AnswerMessage(mrCancel);
    TUser user;
    // The user starts with full rights on purpose. With an empty user, the checks at the end would
    // pass even if a cancelled log-on cleared nothing.
    user.SetUserLevel(ulAdministrator);
    user.SetPrivileges(DefaultUserPrivs(ulAdministrator));
    EXPECT_FALSE(ShowLoginDialog(&fTable, &user, false, false));
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 2u) << "one message per try, none about the password";
    EXPECT_EQ(messages[0].Text, "User nobody not found.");
    EXPECT_EQ(messages[0].Buttons, TMsgDlgButtons(mbRetry | mbCancel));
    EXPECT_TRUE(nameAfterRetry.isEmpty());
    EXPECT_EQ(user.UserLevel(), ulNone) << "a cancelled log-on leaves no rights behind";
    EXPECT_FALSE(user.Privileges().CanEditUser);
    EXPECT_EQ(LoginRows(), 0);
}

TEST_P(LoginDialog, AWrongPasswordIsRefusedAndSlowsTheNextTry)
{
    TScriptedDialogService dialogs;
    QString passwordAfterRetry = "unset";
    dialogs.DriveDialog([&](QDialog &d) {
        Type("jdoe", "secret1")(d); // the password compares with regard to case
        passwordAfterRetry = d.findChild<QLineEdit *>("edtPassword")->text();
        Type("jdoe", "")(d); // an empty password is always wrong
        Type("jdoe", "Secret1")(d);
    });
    dialogs.AnswerMessage(mrRetry).AnswerMessage(mrRetry);
    TUser user;
    ASSERT_TRUE(ShowLoginDialog(&fTable, &user, false, false));
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Text, "The password provided was incorrect.");
    EXPECT_TRUE(passwordAfterRetry.isEmpty());
    // The two failed tries ask for two waits, the second twice as long as the first. The correct
    // third try adds none.
    EXPECT_EQ(fDelays, (std::vector<long long>{1000, 2000}));
    EXPECT_EQ(user.UserName(), "jdoe");
}

TEST_P(LoginDialog, AnEmptyNameIsAskedForAndTheNameIsAsLongAsTheEditorAllows)
{
    TScriptedDialogService dialogs;
    int maxLength = 0;
    dialogs.DriveDialog([&](QDialog &d) {
        maxLength = d.findChild<QLineEdit *>("edtName")->maxLength();
        // Two spaces count as an empty name. After the message the dialog is still open, so the
        // second entry can log on and leave the single row counted below.
        Type("  ", "Secret1")(d);
        Type("jdoe", "Secret1")(d);
    });
    dialogs.AnswerMessage(mrOK);
    TUser user;
    ASSERT_TRUE(ShowLoginDialog(&fTable, &user, false, false));
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "Please type your Login Name.");
    EXPECT_EQ(maxLength, MaxLoginNameLength);
    EXPECT_EQ(LoginRows(), 1);
}

TEST_P(LoginDialog, OneEnterIsOneAttemptAndEscapeCancels)
{
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([](QDialog &d) {
        auto *name = d.findChild<QLineEdit *>("edtName");
        auto *password = d.findChild<QLineEdit *>("edtPassword");
        name->setText("jdoe");
        QTest::keyClick(password, Qt::Key_Return); // no password yet: nothing happens
        password->setText("wrong");
        QTest::keyClick(password, Qt::Key_Return);
        // The name edit has no use for Escape, so the key travels up to the dialog, which closes
        // as cancelled.
        QTest::keyClick(name, Qt::Key_Escape);
    });
    dialogs.AnswerMessage(mrRetry);
    TUser user;
    EXPECT_FALSE(ShowLoginDialog(&fTable, &user, false, false));
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    // An Enter handled both by the edit and by the default button would make two attempts and show
    // two messages.
    ASSERT_EQ(messages.size(), 1u) << "one key press, one attempt";
    EXPECT_EQ(messages[0].Text, "The password provided was incorrect.");
    EXPECT_EQ(LoginRows(), 0);
}

// Two dialogs open one after the other here, the log-on dialog and then the password dialog, and
// the two DriveDialog scripts are queued in that order.
TEST_P(LoginDialog, AnExpiredPasswordMustBeReplacedAndTheNewOneExpiresACycleLater)
{
    // The seeded administrator is created expired, with a lifetime of 30 days.
    TScriptedDialogService dialogs;
    bool oldRowHidden = false;
    dialogs.DriveDialog(Type("Administrator", InitialAdministratorPassword()));
    dialogs.DriveDialog([&](QDialog &d) {
        // Visibility has to be read while the dialog is open, because a child of a hidden window
        // reports itself as not visible.
        oldRowHidden = !d.findChild<QLineEdit *>("edtOldPassword")->isVisible() &&
                       d.findChild<QLabel *>("lblExpired")->isVisible();
        // The expired password itself is not accepted as the new one.
        d.findChild<QLineEdit *>("edtNewPassword")->setText(InitialAdministratorPassword());
        d.findChild<QLineEdit *>("edtConfirmPassword")->setText(InitialAdministratorPassword());
        d.findChild<QPushButton *>("btnOK")->click();
        d.findChild<QLineEdit *>("edtNewPassword")->setText("Fresh-Start1");
        d.findChild<QLineEdit *>("edtConfirmPassword")->setText("Fresh-Start1");
        d.findChild<QPushButton *>("btnOK")->click();
    });
    // Retry answers the refusal of the unchanged password and leaves the dialog open for
    // Fresh-Start1. OK then closes the notice about the new expiry date.
    dialogs.AnswerMessage(mrRetry).AnswerMessage(mrOK);
    TUser user;
    ASSERT_TRUE(ShowLoginDialog(&fTable, &user, true, false));
    EXPECT_TRUE(oldRowHidden);
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Text, "Your new password is the same as the old one.");
    // TDateTime counts in days, so + 30 is thirty days on. The fixed clock makes Date() the same
    // day here as when the dialog worked out its own date, even around midnight.
    const TDateTime expiry = Date() + 30;
    EXPECT_EQ(messages[1].Text, "Your new password expires on " + FormatDateTime("d mmmm yyyy", expiry) + ".");
    EXPECT_EQ(messages[1].Type, mtInformation);

    // A second object is loaded from the database, so the checks cover what was stored and not
    // merely what the dialog left in user.
    TUser stored;
    ASSERT_TRUE(stored.LoadFromDatabase(Db(), "Administrator"));
    EXPECT_TRUE(stored.CheckPassword("Fresh-Start1"));
    EXPECT_FALSE(stored.CheckPassword(InitialAdministratorPassword()));
    EXPECT_DOUBLE_EQ(stored.ExpiryDate(), expiry);
    EXPECT_EQ(LoginRows(), 1);
}

// The name and password are right, yet giving up the second dialog undoes the log-on: no row is
// written and the user is left without a level.
TEST_P(LoginDialog, CancellingTheForcedChangeCancelsTheLogOn)
{
    TScriptedDialogService dialogs;
    dialogs.DriveDialog(Type("Administrator", InitialAdministratorPassword()));
    dialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnCancel")->click(); });
    TUser user;
    EXPECT_FALSE(ShowLoginDialog(&fTable, &user, false, false));
    EXPECT_EQ(LoginRows(), 0);
    EXPECT_EQ(user.UserLevel(), ulNone);
}

TEST_P(LoginDialog, AnAdministratorIsRequiredAndAReadOnlyCheckWritesNothing)
{
    TScriptedDialogService dialogs;
    dialogs.DriveDialog(Type("jdoe", "Secret1"));
    dialogs.AnswerMessage(mrOK);
    TUser user;
    // Both flags are true here and jdoe, who logs on when they are false, is turned away. The last
    // one makes the check read-only: with it false, the same expired administrator has to change
    // the password.
    EXPECT_FALSE(ShowLoginDialog(&fTable, &user, true, true));
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].Text.startsWith("The database needs to be updated and you don't have the appropriate "
                                            "privileges to complete this task.\r\nPlease contact somebody"));
    EXPECT_FALSE(user.Privileges().CanViewBank);
    EXPECT_EQ(LoginRows(), 0);

    // Read-only, an expired administrator is only checked: no forced change, no stamp.
    dialogs.DriveDialog(Type("Administrator", InitialAdministratorPassword()));
    TUser admin;
    EXPECT_TRUE(ShowLoginDialog(&fTable, &admin, true, true));
    EXPECT_TRUE(admin.IsAdmin());
    EXPECT_EQ(LoginRows(), 0);
}

TEST_P(LoginDialog, AnOlderScrambledPasswordIsReplacedByAHashAtLogOn)
{
    // The older form is written straight into the column by SQL, replacing what SetUp stored
    // through TUser.
    ExecSql(Db(), "UPDATE [admin] SET [password] = :p WHERE [username] = 'jdoe'",
            {{":p", ScramblePassword("Legacy1")}});
    TScriptedDialogService dialogs;
    dialogs.DriveDialog(Type("jdoe", "Legacy1"));
    TUser user;
    ASSERT_TRUE(ShowLoginDialog(&fTable, &user, false, false));
    QSqlQuery q = ExecSql(Db(), "SELECT [password] FROM [admin] WHERE [username] = 'jdoe'");
    ASSERT_TRUE(q.next());
    // The column must now hold a hash that still matches the same password, so the user notices
    // nothing of the change.
    EXPECT_TRUE(IsPasswordHash(q.value(0).toString()));
    EXPECT_TRUE(VerifyPassword(q.value(0).toString(), "Legacy1"));
}

TH_INSTANTIATE_DB_TEST(LoginDialog);

// The password dialog on its own: its rules and its Retry and Cancel paths.
TEST(PasswordDialog, AWrongOldPasswordIsRefusedBeforeAnyChange)
{
    TScriptedDialogService dialogs;
    TfrmPassword dialog;
    // The dialog is given the hash of the current password, and the old password that is typed
    // gets checked against it.
    dialog.SetPassword(HashPassword("Current1"));
    dialogs.DriveDialog([](QDialog &d) {
        EXPECT_TRUE(d.findChild<QLineEdit *>("edtOldPassword")->isVisible());
        d.findChild<QLineEdit *>("edtOldPassword")->setText("wrong");
        d.findChild<QLineEdit *>("edtNewPassword")->setText("Another1");
        d.findChild<QLineEdit *>("edtConfirmPassword")->setText("Another1");
        d.findChild<QPushButton *>("btnOK")->click();
        // Nothing is typed again, so the second click fails in the same way and uses up the Cancel
        // answer, which also closes the dialog.
        d.findChild<QPushButton *>("btnOK")->click();
    });
    dialogs.AnswerMessage(mrRetry).AnswerMessage(mrCancel);
    EXPECT_EQ(DialogService().ExecDialog(dialog), mrCancel);
    // An empty NewPassword tells the caller that there is nothing to store.
    EXPECT_TRUE(dialog.NewPassword().isEmpty());
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Text, "Invalid Password.");
}

TEST(PasswordDialog, EnterInTheConfirmEditIsOneTryAndEscapeCancels)
{
    TScriptedDialogService dialogs;
    TfrmPassword dialog;
    dialog.SetPassword(HashPassword("Current1"));
    dialogs.DriveDialog([](QDialog &d) {
        d.findChild<QLineEdit *>("edtOldPassword")->setText("Current1");
        d.findChild<QLineEdit *>("edtNewPassword")->setText("abcdef");
        d.findChild<QLineEdit *>("edtConfirmPassword")->setText("abcdeX");
        // Enter counts as one press of OK, so the mismatch is reported once. The Escape that
        // follows then cancels the dialog.
        QTest::keyClick(d.findChild<QLineEdit *>("edtConfirmPassword"), Qt::Key_Return);
        QTest::keyClick(d.findChild<QLineEdit *>("edtNewPassword"), Qt::Key_Escape);
    });
    dialogs.AnswerMessage(mrRetry);
    EXPECT_EQ(DialogService().ExecDialog(dialog), mrCancel);
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "Your new passwords do not match.");
    EXPECT_TRUE(dialog.NewPassword().isEmpty());
}

TEST(PasswordDialog, RulesOfTheNewPassword)
{
    struct Case {
        const char *newPw, *confirm;
        const char *message; // nullptr: accepted
    };
    // The lengths sit right at the limit: abcde has 5 characters and is refused, abcdef has 6 and
    // is accepted. Each refused row breaks one rule, so its message shows which check fired.
    const Case cases[] = {
        {"abcdef", "abcdeX", "Your new passwords do not match."},
        {"abcde", "abcde", "Your password must be at least 6 characters."},
        {"Current1", "Current1", "Your new password is the same as the old one."},
        {"abcdef", "abcdef", nullptr},
    };
    for (const Case &c : cases) {
        TScriptedDialogService dialogs;
        TfrmPassword dialog;
        dialog.SetPassword(HashPassword("Current1"));
        dialogs.DriveDialog([&](QDialog &d) {
            d.findChild<QLineEdit *>("edtOldPassword")->setText("Current1");
            d.findChild<QLineEdit *>("edtNewPassword")->setText(c.newPw);
            d.findChild<QLineEdit *>("edtConfirmPassword")->setText(c.confirm);
            d.findChild<QPushButton *>("btnOK")->click();
        });
        // Cancel on the message ends a refused case at once. In the accepted case no message
        // appears and this answer is not used.
        dialogs.AnswerMessage(mrCancel);
        const int result = DialogService().ExecDialog(dialog);
        const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        if (c.message) {
            EXPECT_EQ(result, mrCancel) << c.newPw;
            ASSERT_EQ(messages.size(), 1u) << c.newPw;
            EXPECT_EQ(messages[0].Text, c.message);
        } else {
            EXPECT_EQ(result, mrOK);
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(dialog.NewPassword(), c.newPw);
        }
    }
}

TEST(PasswordDialog, OKWaitsForWindows1252Text)
{
    TfrmPassword dialog;
    // Cyrillic letters do not exist in Windows-1252, while é and € both do. Both edits hold the
    // same text each time, so a mismatch cannot be what keeps OK disabled.
    dialog.edtNewPassword->setText(QString::fromUtf8("пароль12"));
    dialog.edtConfirmPassword->setText(QString::fromUtf8("пароль12"));
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    dialog.edtNewPassword->setText("Café€12");
    dialog.edtConfirmPassword->setText("Café€12");
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    // The form key depends on how the dialog is used: a fresh one answers NEW, and marking the
    // password as expired turns it into CHANGE.
    EXPECT_EQ(dialog.GetFormKey(), "NEW");
    dialog.SetExpired(true, "x");
    EXPECT_EQ(dialog.GetFormKey(), "CHANGE");
}

} // namespace
