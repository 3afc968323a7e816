// The program asks for a shared server's password that no password file gives, for that connection only.
#include "app/Program.h"
#include "data/DbConnection.h"
#include "data/Defaults.h"
#include "data/UdlFile.h"
#include "shell/ScriptedDialogService.h"
#include "tests/app/AppTestEnv.h"
#include "tests/common/TestSupport.h"
#include "util/Exceptions.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

using testsupport::ConnectionSetting;

// A data link file that names the guarded role of the test server, without its password.
QString GuardedUdlFile(const QString &guarded, const QString &folder)
{
    TUdlFile udl;
    udl.SetProviderName("PostgreSQL");
    udl.SetIntegratedSecurity("");
    // The data source carries host and port as one value, so "localhost" and "5432" are stored as
    // "localhost:5432".
    udl.SetDataSource(ConnectionSetting(guarded, "host") + ":" + ConnectionSetting(guarded, "port"));
    udl.SetInitialCatalog(ConnectionSetting(guarded, "dbname"));
    udl.SetValue("User ID", ConnectionSetting(guarded, "user"));
    const QString file = folder + "/guarded.udl";
    udl.SaveToFile(file);
    return file;
}

// PGPASSFILE names the given file and PGPASSWORD is unset while it lives.
class TPassFileEnvironment
{
public:
    // Both old values are read in the initialiser list, before the body overwrites them, so that
    // the destructor can put them back.
    explicit TPassFileEnvironment(const QString &passFile)
        : fPassFile(qgetenv("PGPASSFILE")), fPassword(qgetenv("PGPASSWORD"))
    {
        qputenv("PGPASSFILE", passFile.toUtf8());
        qunsetenv("PGPASSWORD");
    }
    ~TPassFileEnvironment()
    {
        // qgetenv gives an empty array for an unset variable as well as for an empty one, so
        // either is put back as unset.
        if (fPassFile.isEmpty())
            qunsetenv("PGPASSFILE");
        else
            qputenv("PGPASSFILE", fPassFile);
        // Nothing to do when it was empty: the constructor has already unset it.
        if (!fPassword.isEmpty())
            qputenv("PGPASSWORD", fPassword);
    }

private:
    QByteArray fPassFile, fPassword;
};

// Opens the same link file three times under one connection name: with the right password, with a
// wrong one, and with the prompt cancelled. Each attempt has to bring up its own prompt, which
// shows that the password typed first is not reused, and the link and password files are compared
// at the end to show it was not written there.
TEST(ProgramPasswordPrompt, AsksForTheServersPasswordWithTheEchoOffAndKeepsItNowhere)
{
    if (qEnvironmentVariableIsEmpty("TOLLHAVEN_TEST_PG"))
        GTEST_SKIP() << "TOLLHAVEN_TEST_PG is not set";
    // A role of the test server that must give its password.
    const QString guarded = qEnvironmentVariable("TOLLHAVEN_TEST_PG_GUARDED");
    // Without a test server the test is skipped, but a server that names no guarded role is a
    // failure, so an incomplete setup doesn't pass unnoticed.
    ASSERT_FALSE(guarded.isEmpty()) << "the test server names no role with a password (TOLLHAVEN_TEST_PG_GUARDED)";
    const QString user = ConnectionSetting(guarded, "user");
    const QString password = ConnectionSetting(guarded, "password");

    TestHome();
    QTemporaryDir dir;
    // An empty password file, so neither it nor ~/.pgpass supplies the password.
    const QString pgpass = dir.filePath("pgpass");
    {
        // The inner block closes the file before a connection reads it. Opening it for writing is
        // enough to create it empty.
        QFile f(pgpass);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Mode 0600, since libpq ignores a password file that its group or others can access.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Declared after the temporary folder, so it is destroyed first and PGPASSFILE is restored
    // before the folder is deleted.
    const TPassFileEnvironment environment(pgpass);
    const QString udlFile = GuardedUdlFile(guarded, dir.path());
    const QByteArray udlBefore = testsupport::ReadFileBytes(udlFile);

    TDefaults defaults;
    // The program's global now points at a local object, so the old pointer has to be put back
    // before this function ends.
    TDefaults *previous = Defaults.Replace(&defaults);
    InstallProgramHooks(*Defaults);
    auto typePassword = [](const QString &typed, bool ok) {
        // Captures by copy, because the returned handler runs after typePassword has returned and
        // its parameters are gone.
        return [=](QDialog &d) {
            auto *edit = d.findChild<QLineEdit *>("edtInput");
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            // An earlier password must not be offered again, so the field has to start empty at
            // each of the three prompts.
            EXPECT_TRUE(edit->text().isEmpty());
            QTest::keyClicks(edit, typed);
            d.findChild<QPushButton *>(ok ? "btnOK" : "btnCancel")->click();
        };
    };
    {
        TScriptedDialogService script;
        // The cancelled prompt also gets the right password typed in, so its refusal can only come
        // from the cancel button.
        script.DriveDialog(typePassword(password, true))
            .DriveDialog(typePassword("wrong", true))
            .DriveDialog(typePassword(password, false));
        {
            // The handle lives only in this block: Qt warns that a connection is still in use if
            // it is removed while a QSqlDatabase refers to it.
            QSqlDatabase db = OpenConnectionString("File Name=" + udlFile, "th_prompted");
            EXPECT_TRUE(db.isOpen());
            EXPECT_EQ(db.userName(), user);
        }
        CloseAndRemoveConnection("th_prompted");
        const auto asked = script.RequestsOf(TScriptedDialogService::TKind::Dialog);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].DialogName, "dlgPgPassword");

        // Asked again at the next connection, since it was kept nowhere; a wrong one is the server's refusal,
        // and a cancelled prompt refuses the connection with what it needs.
        EXPECT_THROW(OpenConnectionString("File Name=" + udlFile, "th_prompted"), EDatabaseError);
        CloseAndRemoveConnection("th_prompted");
        // Stays empty if nothing is thrown, and then the checks on its text fail.
        QString refusal;
        try {
            OpenConnectionString("File Name=" + udlFile, "th_prompted");
        } catch (const EDatabaseError &e) {
            refusal = e.Message();
        }
        CloseAndRemoveConnection("th_prompted");
        // The password file line the message should suggest, in libpq's field order and with the
        // word "password" in the last place, for example "localhost:5432:school:ben:password".
        const QString line = QStringList{ConnectionSetting(guarded, "host"), ConnectionSetting(guarded, "port"),
                                         ConnectionSetting(guarded, "dbname"), user, "password"}
                                 .join(':');
        EXPECT_TRUE(refusal.contains("no password supplied")) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(line) && refusal.contains("~/.pgpass")) << refusal.toStdString();
        // The count covers the whole script: one prompt for each of the three attempts.
        EXPECT_EQ(script.RequestsOf(TScriptedDialogService::TKind::Dialog).size(), 3u);
        EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
    }
    // The hooks come off while Defaults still points at the local object they were installed on;
    // after the next line it would be the previous one.
    RemoveProgramHooks(*Defaults);
    Defaults.Replace(previous);
    EXPECT_EQ(testsupport::ReadFileBytes(udlFile), udlBefore);
    EXPECT_EQ(testsupport::ReadFileBytes(pgpass), QByteArray());
}

// Two attempts with the same password file, where only its mode changes between them: the first
// prompts and is cancelled, the second connects without asking.
TEST(ProgramPasswordPrompt, APasswordFileOthersMayReadIsNamedWithItsModeUntilItIsPrivate)
{
    if (qEnvironmentVariableIsEmpty("TOLLHAVEN_TEST_PG"))
        GTEST_SKIP() << "TOLLHAVEN_TEST_PG is not set";
    const QString guarded = qEnvironmentVariable("TOLLHAVEN_TEST_PG_GUARDED");
    ASSERT_FALSE(guarded.isEmpty()) << "the test server names no role with a password (TOLLHAVEN_TEST_PG_GUARDED)";
    TestHome();
    QTemporaryDir dir;
    // The right line, in a file its group may read: libpq passes over it.
    const QString pgpass = dir.filePath("pgpass");
    {
        QFile f(pgpass);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringList{ConnectionSetting(guarded, "host"), ConnectionSetting(guarded, "port"),
                            ConnectionSetting(guarded, "dbname"), ConnectionSetting(guarded, "user"),
                            ConnectionSetting(guarded, "password")}
                    .join(':')
                    .toUtf8() +
                "\n");
    }
    // Owner read and write make 6, group read makes 4 and others have nothing, which gives the
    // 0640 expected in the notice.
    QFile::setPermissions(pgpass, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    const TPassFileEnvironment environment(pgpass);
    const QString udlFile = GuardedUdlFile(guarded, dir.path());

    TDefaults defaults;
    TDefaults *previous = Defaults.Replace(&defaults);
    InstallProgramHooks(*Defaults);
    const QString notice = "The password file " + pgpass + " is not read: its mode is 0640";
    {
        TScriptedDialogService script;
        QString prompt;
        // Captures by reference are fine here, as the handler runs inside OpenConnectionString
        // below, while prompt is still in scope.
        script.DriveDialog([&](QDialog &d) {
            prompt = d.findChild<QLabel *>("lblPrompt")->text();
            // A picture of the prompt is saved only when TH_APP_SHOTS names a folder; the checks
            // don't depend on it.
            if (const QString png = qEnvironmentVariable("TH_APP_SHOTS"); !png.isEmpty())
                d.grab().save(png + "/pgpass-prompt.png");
            d.findChild<QPushButton *>("btnCancel")->click();
        });
        QString refusal;
        try {
            OpenConnectionString("File Name=" + udlFile, "th_pgpass");
        } catch (const EDatabaseError &e) {
            refusal = e.Message();
        }
        CloseAndRemoveConnection("th_pgpass");
        EXPECT_TRUE(prompt.contains(notice) && prompt.contains("chmod 0600")) << prompt.toStdString();
        EXPECT_TRUE(refusal.contains(notice) && refusal.contains("chmod 0600")) << refusal.toStdString();

        // Private, the same file gives the password: no prompt, no notice.
        QFile::setPermissions(pgpass, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The returned handle is a temporary that is gone at the end of this statement, before the
        // connection is removed.
        EXPECT_TRUE(OpenConnectionString("File Name=" + udlFile, "th_pgpass").isOpen());
        CloseAndRemoveConnection("th_pgpass");
        // Still the one prompt of the first attempt, so the second raised none.
        EXPECT_EQ(script.RequestsOf(TScriptedDialogService::TKind::Dialog).size(), 1u);
        EXPECT_TRUE(PasswordFileNotice().isEmpty());
    }
    RemoveProgramHooks(*Defaults);
    Defaults.Replace(previous);
}

} // namespace
