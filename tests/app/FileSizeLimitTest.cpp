// A user's file-size limit (ulimit -f) meets the program like a full disk: the write fails, the program says so
// and goes on, and no partial or temporary file is left. The signal the limit raises by default would end the
// program on the spot, with every open window.
#include "app/Program.h"
#include "data/UdlFile.h"
#include "shell/ScriptedDialogService.h"
#include "tests/app/AppTestEnv.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

namespace
{

// The folder the program makes its blank connection file in, below a home laid out as TestHome lays it out.
QString UdlFolder(const QString &home)
{
    return home + "/shared/Orvendel/Tollhaven/All Versions";
}

// What lies in a folder, "name (size)" each; empty when the folder does not exist.
QStringList Contents(const QString &folder)
{
    QStringList out;
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        out << QStringLiteral("%1 (%2)").arg(f.fileName()).arg(f.size());
    return out;
}

// The program binary itself, started as a user would start it on a first run, under a limit too small for the
// blank connection file it writes first.
TEST(ProgramBinary, AWriteBeyondTheFileSizeLimitFailsWithoutEndingTheProgram)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString root = home.path();
    for (const char *sub : {"config", "data", "shared", "cache", "runtime", "Documents"})
        QDir().mkpath(root + "/" + sub);
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root);
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("XDG_DATA_DIRS", root + "/shared");
    env.insert("XDG_CACHE_HOME", root + "/cache");
    env.insert("XDG_RUNTIME_DIR", root + "/runtime");
    env.insert("XDG_DOCUMENTS_DIR", root + "/Documents");
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess program;
    program.setProcessEnvironment(env);
    // Standard output and error are pipes, which no file-size limit applies to.
    program.setChildProcessModifier([] {
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    program.start(QStringLiteral(TH_PROGRAM_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();

    // The write has failed once the folder is there with nothing in it; the program must still be running a
    // second later (the signal would have ended it at once).
    const QString folder = UdlFolder(root);
    QElapsedTimer waited;
    waited.start();
    qint64 settledSince = -1;
    while (waited.elapsed() < 30000 && program.state() == QProcess::Running) {
        const bool settled = QFileInfo(folder).isDir() && Contents(folder).isEmpty();
        if (!settled)
            settledSince = -1;
        else if (settledSince < 0)
            settledSince = waited.elapsed();
        else if (waited.elapsed() - settledSince >= 1000)
            break;
        program.waitForFinished(50);
    }
    const bool running = program.state() == QProcess::Running;
    const QProcess::ExitStatus status = program.exitStatus();
    const int code = program.exitCode();
    if (running) {
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
    EXPECT_TRUE(running || status == QProcess::NormalExit)
        << "the program ended by signal " << code << ": " << program.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir()) << "the program never got to writing its connection file";
    // Neither half a connection file nor the temporary file it was written into.
    EXPECT_EQ(Contents(folder), QStringList());
}

// In the program: the failed write is reported, and the program ends instead of going on without a connection.
TEST(ProgramBinary, ABlankConnectionFileThatCannotBeWrittenIsReported)
{
    const QString root = TestHome();
    TScriptedDialogService dialogs;
    dialogs.AnswerMessage(mrOK);
    int code = 0;
    {
        testsupport::TFileSizeLimit limit(100);
        ASSERT_TRUE(limit.Active());
        TProgramWatchdog watchdog(std::chrono::seconds(30));
        code = RunProgram({});
    }
    EXPECT_EQ(code, 1);
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].Text.startsWith("Cannot connect to Tollhaven database.")) << messages[0].Text.toStdString();
    EXPECT_TRUE(messages[0].Text.contains("Cannot write file")) << messages[0].Text.toStdString();
    EXPECT_EQ(Contents(UdlFolder(root)), QStringList());
}

} // namespace
