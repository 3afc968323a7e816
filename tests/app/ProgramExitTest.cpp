// The whole program from start to end, as its entry point runs it: what it writes to the terminal.
#include "app/Program.h"
#include "data/SchemaScripts.h"
#include "data/UdlFile.h"
#include "shell/ScriptedDialogService.h"
#include "tests/app/AppTestEnv.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <chrono>
#include <functional>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace
{

QStringList gMessages;

void Collect(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        gMessages << text;
}

const QString kChosenPassword = "Fresh-Start1";

QWidget *MainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmMain")
            return w;
    return nullptr;
}

// Logs on; before that, what the test wants done while the log-on dialog is up.
std::function<void(QDialog &)> LogOn(const QString &password, const std::function<void()> &first = {})
{
    return [=](QDialog &d) {
        if (first)
            first();
        d.findChild<QLineEdit *>("edtName")->setText("Administrator");
        d.findChild<QLineEdit *>("edtPassword")->setText(password);
        d.findChild<QPushButton *>("btnOK")->click();
    };
}

// Whether this test program has made its local database with a first start, and whether the runs now go to a
// database of the shared server instead.
bool gInstalled = false;
bool gOnServer = false;

struct TRun {
    QStringList Said; // what the program wrote to the terminal
    bool TimedOut = false;
};

// Runs the program through a start, the first (the installation, the administrator's log-on and new password)
// or a later one (the log-on), until the user closes the window. Without a closer the test closes the main
// window once it is shown and no dialog is up.
TRun RunStart(bool first, const std::function<void()> &atLogOn = {}, bool closer = true,
              std::chrono::milliseconds limit = std::chrono::minutes(1))
{
    TScriptedDialogService dialogs;
    if (first)
        dialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnStart")->click(); })
            .DriveDialog(LogOn(InitialAdministratorPassword(), atLogOn))
            .DriveDialog([](QDialog &d) {
                d.findChild<QLineEdit *>("edtNewPassword")->setText(kChosenPassword);
                d.findChild<QLineEdit *>("edtConfirmPassword")->setText(kChosenPassword);
                d.findChild<QPushButton *>("btnOK")->click();
            })
            .AnswerMessage(mrOK);
    else
        dialogs.DriveDialog(LogOn(kChosenPassword, atLogOn));
    QTimer closing;
    QObject::connect(&closing, &QTimer::timeout, [] {
        if (QApplication::activeModalWidget())
            return;
        if (QWidget *main = MainWindow(); main && main->isVisible())
            main->close();
    });
    if (closer)
        closing.start(200);
    gMessages.clear();
    int code = -1;
    std::string printed;
    TRun run;
    {
        TProgramWatchdog watchdog(limit);
        testsupport::TStderrCapture terminal;
        const QtMessageHandler previous = qInstallMessageHandler(Collect);
        code = RunProgram({});
        qInstallMessageHandler(previous);
        printed = terminal.Text();
        run.TimedOut = watchdog.Fired();
    }
    if (first && !run.TimedOut && !gOnServer)
        gInstalled = true;
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    EXPECT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Dialog).size(), first ? 3u : 1u);
    run.Said = gMessages;
    run.Said += QString::fromStdString(printed).split('\n', Qt::SkipEmptyParts);
    // The offscreen display's own remarks.
    run.Said.removeIf(
        [](const QString &m) { return m.contains("propagateSizeHints") || m.contains("XDG_RUNTIME_DIR"); });
    return run;
}

TEST(ProgramRun, AFirstStartALaterOneAndTheirEndsWriteNothingToTheTerminal)
{
    TestHome();
    const QString settings = qEnvironmentVariable("TOLLHAVEN_TEST_PG");
    if (settings.isEmpty()) {
        EXPECT_EQ(RunStart(true).Said, QStringList());
        EXPECT_EQ(RunStart(false).Said, QStringList());
        return;
    }
    // On the shared server: a new database whose owner is no superuser.
    const QString name = QStringLiteral("th_plain_%1").arg(QCoreApplication::applicationPid());
    {
        QSqlDatabase admin = OpenServerAdmin(settings, "th_admin");
        ASSERT_TRUE(admin.isOpen()) << admin.lastError().text().toStdString();
        QSqlQuery q(admin);
        ASSERT_TRUE(q.exec("CREATE ROLE " + name + " LOGIN NOSUPERUSER")) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec("CREATE DATABASE " + name + " OWNER " + name)) << q.lastError().text().toStdString();
    }
    WriteServerLinkFile(settings, name, name);

    gOnServer = true;
    EXPECT_EQ(RunStart(true).Said, QStringList());
    EXPECT_EQ(RunStart(false).Said, QStringList());
    gOnServer = false;
    // Later runs of this test program start on the local database again.
    QFile::remove(LocateUdlFile());

    {
        QSqlDatabase admin = QSqlDatabase::database("th_admin");
        QSqlQuery q(admin);
        EXPECT_TRUE(q.exec("DROP DATABASE " + name + " WITH (FORCE)")) << q.lastError().text().toStdString();
        EXPECT_TRUE(q.exec("DROP ROLE " + name)) << q.lastError().text().toStdString();
        admin.close();
    }
    QSqlDatabase::removeDatabase("th_admin");
}

// The first start on the local database, once per test program.
bool Installed()
{
    if (!gInstalled)
        RunStart(true);
    return gInstalled;
}

// The user closes the main window while the program is still starting (here while the log-on dialog is up, as a
// close from outside can come at any time): the start is finished and then the program closes, rather than
// closing down half-way and leaving the start to go on in a window no longer shown.
TEST(ProgramRun, AWindowClosedDuringTheStartClosesOnceTheStartIsOver)
{
    TestHome();
    ASSERT_TRUE(Installed());
    bool closedAtLogOn = false;
    const TRun run = RunStart(
        false,
        [&] {
            QWidget *main = MainWindow();
            ASSERT_TRUE(main && main->isVisible());
            closedAtLogOn = main->close();
        },
        false, std::chrono::seconds(20));
    EXPECT_FALSE(run.TimedOut);
    EXPECT_FALSE(closedAtLogOn) << "the window closed before the start was over";
    EXPECT_EQ(run.Said, QStringList());
    QWidget *main = MainWindow();
    EXPECT_TRUE(!main || main->isHidden());
}

// A window that is still shown when the main window closes does not keep the program running.
TEST(ProgramRun, TheProgramEndsWithItsMainWindowWhateverElseIsShown)
{
    TestHome();
    ASSERT_TRUE(Installed());
    QWidget left;
    left.setObjectName("frmLeftShown");
    left.setWindowTitle("Left shown");
    const TRun run = RunStart(
        false, [&] { left.show(); }, true, std::chrono::seconds(20));
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.Said, QStringList());
}

// The watchdog that keeps a hung run from hanging the tests names what is still open.
TEST(ProgramRun, ARunThatDoesNotEndFailsNamingTheWindowsStillOpen)
{
    QWidget open;
    open.setObjectName("frmStillOpen");
    open.setWindowTitle("Still Open");
    open.show();
    EXPECT_NONFATAL_FAILURE(
        {
            TProgramWatchdog watchdog(std::chrono::milliseconds(300));
            QApplication::exec();
        },
        "frmStillOpen (QWidget, \"Still Open\") shown");
}

} // namespace
