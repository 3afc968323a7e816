// What killed runs of the program left in the temporary folder (a version print's work folder, say) goes when the
// program next starts; a running program's folders and anything not named as the program names its own stay.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{

// The id of a process that has ended (and been reaped), so that nothing runs under it for now.
qint64 EndedProcessId()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TEST(ProgramBinary, AtItsStartTheProgramRemovesTheWorkFoldersOfItsEndedRunsOnly)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString temp = root.filePath("tmp");
    const QString ended = temp + QStringLiteral("/Tollhaven-%1-a1B2c3").arg(EndedProcessId());
    const QString running = temp + QStringLiteral("/Tollhaven-%1-d4E5f6").arg(::getpid());
    const QString other = temp + "/Tollhaven-notes";
    for (const QString &folder : {ended, running, other})
        ASSERT_TRUE(QDir().mkpath(folder));
    // The version print's work folder of a killed run, with what it had written.
    QFile left(ended + "/exam.xml");
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *sub : {"config", "data", "shared", "cache", "runtime", "Documents"})
        QDir().mkpath(root.filePath(sub));
    QFile::setPermissions(root.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert("HOME", root.path());
    env.insert("XDG_CONFIG_HOME", root.filePath("config"));
    env.insert("XDG_DATA_HOME", root.filePath("data"));
    env.insert("XDG_DATA_DIRS", root.filePath("shared"));
    env.insert("XDG_CACHE_HOME", root.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
    env.insert("XDG_DOCUMENTS_DIR", root.filePath("Documents"));
    env.insert("TMPDIR", temp);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TH_PROGRAM_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo::exists(ended) && program.state() == QProcess::Running && waited.elapsed() < 30000)
        program.waitForFinished(100);
    // The program is at its first start's question by now; it is not needed further.
    program.kill();
    program.waitForFinished(10000);
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_TRUE(QFileInfo::exists(running));
    EXPECT_TRUE(QFileInfo::exists(other));
}

} // namespace
