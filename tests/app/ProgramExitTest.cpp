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

#include <functional>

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

std::function<void(QDialog &)> LogOn(const QString &password)
{
    return [=](QDialog &d) {
        d.findChild<QLineEdit *>("edtName")->setText("Administrator");
        d.findChild<QLineEdit *>("edtPassword")->setText(password);
        d.findChild<QPushButton *>("btnOK")->click();
    };
}

// Runs the program through a start, the first (the installation, the administrator's log-on and new password)
// or a later one (the log-on), until the user closes the window. Returns what it wrote to the terminal.
QStringList RunStart(bool first)
{
    TScriptedDialogService dialogs;
    if (first)
        dialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnStart")->click(); })
            .DriveDialog(LogOn(InitialAdministratorPassword()))
            .DriveDialog([](QDialog &d) {
                d.findChild<QLineEdit *>("edtNewPassword")->setText(kChosenPassword);
                d.findChild<QLineEdit *>("edtConfirmPassword")->setText(kChosenPassword);
                d.findChild<QPushButton *>("btnOK")->click();
            })
            .AnswerMessage(mrOK);
    else
        dialogs.DriveDialog(LogOn(kChosenPassword));
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QApplication::activeModalWidget())
            return;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmMain" && w->isVisible())
                w->close();
    });
    closer.start(200);
    gMessages.clear();
    int code = -1;
    std::string printed;
    {
        testsupport::TStderrCapture terminal;
        const QtMessageHandler previous = qInstallMessageHandler(Collect);
        code = RunProgram({});
        qInstallMessageHandler(previous);
        printed = terminal.Text();
    }
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    EXPECT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Dialog).size(), first ? 3u : 1u);
    QStringList said = gMessages;
    said += QString::fromStdString(printed).split('\n', Qt::SkipEmptyParts);
    // The offscreen display's own remarks.
    said.removeIf([](const QString &m) { return m.contains("propagateSizeHints") || m.contains("XDG_RUNTIME_DIR"); });
    return said;
}

TEST(ProgramRun, AFirstStartALaterOneAndTheirEndsWriteNothingToTheTerminal)
{
    TestHome();
    const QString settings = qEnvironmentVariable("TOLLHAVEN_TEST_PG");
    if (settings.isEmpty()) {
        EXPECT_EQ(RunStart(true), QStringList());
        EXPECT_EQ(RunStart(false), QStringList());
        return;
    }
    // On the shared server: a new database whose owner is no superuser.
    using testsupport::ConnectionSetting;
    const QString name = QStringLiteral("th_plain_%1").arg(QCoreApplication::applicationPid());
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", "th_admin");
        admin.setHostName(ConnectionSetting(settings, "host"));
        admin.setPort(ConnectionSetting(settings, "port").toInt());
        admin.setDatabaseName(ConnectionSetting(settings, "dbname"));
        admin.setUserName(ConnectionSetting(settings, "user"));
        admin.setPassword(ConnectionSetting(settings, "password"));
        ASSERT_TRUE(admin.open()) << admin.lastError().text().toStdString();
        QSqlQuery q(admin);
        ASSERT_TRUE(q.exec("CREATE ROLE " + name + " LOGIN NOSUPERUSER")) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec("CREATE DATABASE " + name + " OWNER " + name)) << q.lastError().text().toStdString();
    }
    TUdlFile udl;
    udl.SetProviderName("PostgreSQL");
    udl.SetIntegratedSecurity("");
    udl.SetDataSource(ConnectionSetting(settings, "host") + ":" + ConnectionSetting(settings, "port"));
    udl.SetInitialCatalog(name);
    udl.SetValue("User ID", name);
    udl.SaveToFile(LocateUdlFile());

    EXPECT_EQ(RunStart(true), QStringList());
    EXPECT_EQ(RunStart(false), QStringList());

    {
        QSqlDatabase admin = QSqlDatabase::database("th_admin");
        QSqlQuery q(admin);
        EXPECT_TRUE(q.exec("DROP DATABASE " + name + " WITH (FORCE)")) << q.lastError().text().toStdString();
        EXPECT_TRUE(q.exec("DROP ROLE " + name)) << q.lastError().text().toStdString();
        admin.close();
    }
    QSqlDatabase::removeDatabase("th_admin");
}

} // namespace
