// The program binary on a full disk: its database on a small file system of its own that is filled up once the
// database is there. No write reaches the disk any more (SQLite answers "database or disk is full"); every failure
// of the start is shown and the program stays up, and told to end (SIGTERM) it ends, each failure of its end a
// line in the debug log. The file system is a tmpfs mounted in a mount namespace of the program's own (unshare),
// so that the test needs no mount of the machine's and leaves none behind.
#include "app/Program.h"
#include "data/Defaults.h"
#include "data/SchemaScripts.h"
#include "shell/ScriptedDialogService.h"
#include "tests/app/AppTestEnv.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

// The password the other whole-program tests of this binary choose at the first start.
const QString kPassword = "Fresh-Start1";

QWidget *MainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmMain")
            return w;
    return nullptr;
}

// A run of the program in this process on the test home, as a user runs it: the installation and the new
// password on the first, the log-on on a later one; before the window is closed, what the test wants changed.
void RunInHome(const std::function<void()> &beforeClose = {})
{
    const bool first = !QDirIterator(TestHome(), {"*.db"}, QDir::Files, QDirIterator::Subdirectories).hasNext();
    TScriptedDialogService dialogs;
    if (first)
        dialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnStart")->click(); })
            .DriveDialog(LogOnAs("Administrator", InitialAdministratorPassword()))
            .DriveDialog(ChoosePassword(InitialAdministratorPassword(), kPassword))
            .AnswerMessage(mrOK);
    else
        dialogs.DriveDialog(LogOnAs("Administrator", kPassword));
    QTimer closing;
    QObject::connect(&closing, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget())
            return;
        if (QWidget *main = MainWindow(); main && main->isVisible()) {
            if (beforeClose)
                beforeClose();
            main->close();
        }
    });
    closing.start(200);
    TProgramWatchdog watchdog(std::chrono::minutes(1));
    EXPECT_EQ(RunProgram({}), 0);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
}

// A copy of the test home as it is now.
QString Snapshot(const QString &folder)
{
    QDir().mkpath(folder);
    QProcess copy;
    copy.start("cp", {"-a", TestHome() + "/.", folder});
    return copy.waitForFinished(60000) && copy.exitCode() == 0 ? folder : QString();
}

// The failures the debug log holds (its other lines trace the folders and the connection).
QStringList LogLines(const QString &log)
{
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts).filter(" Failure: ");
    for (QString &line : lines)
        line = line.trimmed();
    return lines;
}

struct TFullDiskRun {
    QProcess Program;
    QString Log;
    QString Fill;   // made by the test: the disk is to fill now
    QString Filled; // made on the test's side of the namespace once it has
};

// Starts the program binary on a disk holding a copy of the home: the home is a tmpfs of 48 MB, filled with a file
// of zeros before the program starts or, with later, once the test asks for it. The runtime folder, the temporary
// folder and the debug log lie outside it, as they do on a machine whose home disk is full. SIGTERM to the process
// started reaches the program.
bool StartOnDisk(TFullDiskRun &run, const QString &source, const QString &outside, bool later)
{
    const QString home = outside + "/home";
    const QString runtime = outside + "/runtime";
    const QString temp = outside + "/tmp";
    for (const QString &f : {home, runtime, temp})
        QDir().mkpath(f);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    run.Log = outside + "/debug.log";
    run.Fill = outside + "/fill";
    run.Filled = outside + "/filled";
    if (!later)
        QFile(run.Fill).open(QIODevice::WriteOnly);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_DATA_DIRS", home + "/shared");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("XDG_DOCUMENTS_DIR", home + "/Documents");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("TMPDIR", temp);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    run.Program.setProcessEnvironment(env);
    run.Program.setProcessChannelMode(QProcess::MergedChannels);
    const QString script = "mount -t tmpfs -o size=48m tollhaven-full \"$1\" || exit 97\n"
                           "cp -a \"$2\"/. \"$1\"/ || exit 98\n"
                           "fill() { dd if=/dev/zero of=\"$1/filler\" bs=64k 2>/dev/null; : > \"$6\"; }\n"
                           "[ -e \"$5\" ] && fill \"$@\"\n"
                           "\"$3\" /d \"$4\" &\n"
                           "program=$!\n"
                           "trap 'kill -TERM $program' TERM\n"
                           "if [ ! -e \"$6\" ]; then\n"
                           "  while [ ! -e \"$5\" ] && kill -0 $program 2>/dev/null; do sleep 0.1; done\n"
                           "  fill \"$@\"\n"
                           "fi\n"
                           "wait $program\n"
                           "status=$?\n"
                           "kill -0 $program 2>/dev/null && { wait $program; status=$?; }\n"
                           "exit $status\n";
    run.Program.start(
        "unshare", {"-rm", "sh", "-c", script, "sh", home, source, TH_PROGRAM_BINARY, run.Log, run.Fill, run.Filled});
    return run.Program.waitForStarted(10000);
}

// Waits until the predicate holds or the program has ended; whether it holds.
bool WaitFor(QProcess &program, const std::function<bool()> &holds, int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < milliseconds) {
        if (holds())
            return true;
        if (program.state() != QProcess::Running)
            return holds();
        program.waitForFinished(100);
    }
    return holds();
}

struct TCase {
    const char *Name;
    bool FullAtStart;       // the disk is full before the program starts, else it fills once the program is up
    bool AskForLogOn;       // users log on; otherwise the start goes through to the views without a dialog
    const char *EndFailure; // a failure the end must have logged
};

class FullDisk : public ::testing::TestWithParam<TCase>
{
};

TEST_P(FullDisk, TheProgramShowsWhatFailedAndStaysUpAndSigtermEndsIt)
{
    const TCase c = GetParam();
    TestHome();
    RunInHome();
    if (!c.AskForLogOn)
        RunInHome([] { Defaults->ForceLogon = false; });
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString source = Snapshot(outside.filePath("source"));
    ASSERT_FALSE(source.isEmpty());

    TFullDiskRun run;
    ASSERT_TRUE(StartOnDisk(run, source, outside.path(), !c.FullAtStart));
    const auto failed = [&] { return !LogLines(run.Log).isEmpty(); };
    if (c.FullAtStart) {
        // Until the program is at its message, then a while more: it must still be running.
        WaitFor(run.Program, failed, 30000);
    } else {
        // The start is through well within this; then the disk fills under the running program.
        run.Program.waitForFinished(4000);
        QFile(run.Fill).open(QIODevice::WriteOnly);
        WaitFor(
            run.Program, [&] { return QFileInfo::exists(run.Filled); }, 30000);
    }
    run.Program.waitForFinished(2000);
    const bool up = run.Program.state() == QProcess::Running;
    if (!up && run.Program.exitCode() == 97)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << run.Program.readAll().toStdString();
    ASSERT_TRUE(up) << "the program ended on the full disk (" << run.Program.exitCode()
                    << "): " << run.Program.readAll().toStdString() << LogLines(run.Log).join('\n').toStdString();
    const QStringList started = LogLines(run.Log);
    if (c.FullAtStart) {
        // The audit line of the start failed, and the user was shown why.
        ASSERT_EQ(started.size(), 1) << started.join('\n').toStdString();
        EXPECT_TRUE(started[0].contains("Failure: The audit line \"Tollhaven started.\" could not be written. -> "
                                        "database or disk is full"))
            << started[0].toStdString();
        EXPECT_TRUE(started[0].endsWith("(shown)")) << started[0].toStdString();
    } else {
        EXPECT_EQ(started, QStringList());
    }

    run.Program.terminate();
    const bool ended = run.Program.waitForFinished(30000);
    if (!ended) {
        run.Program.kill();
        run.Program.waitForFinished(5000);
    }
    const QString said = QString::fromUtf8(run.Program.readAll());
    ASSERT_TRUE(ended) << "SIGTERM did not end the program: " << said.toStdString();
    EXPECT_EQ(run.Program.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_EQ(run.Program.exitCode(), 0) << said.toStdString();
    EXPECT_FALSE(said.contains("exception")) << said.toStdString();
    // The end's writes failed one by one, each logged and none shown, and the end went on to its last step.
    const QStringList lines = LogLines(run.Log).mid(started.size());
    for (const QString &line : lines)
        EXPECT_TRUE(line.contains("database or disk is full") && !line.endsWith("(shown)")) << line.toStdString();
    EXPECT_TRUE(lines.join('\n').contains(QString::fromLatin1(c.EndFailure))) << lines.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(ProgramBinary, FullDisk,
                         ::testing::Values(TCase{"FullAtTheStart", true, true, "Saving the settings"},
                                           TCase{"FullOnceTheProgramIsUp", false, false,
                                                 "The audit line \"Tollhaven closed.\""}),
                         [](const ::testing::TestParamInfo<TCase> &info) { return std::string(info.param.Name); });

} // namespace
