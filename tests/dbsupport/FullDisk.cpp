/*
 * Runs a helper process against a database copy on a tiny tmpfs and judges what it printed.
 * RunOnFullDisk wraps the helper in a shell script that mounts and copies, then collects its exit
 * code and output lines. Inside the helper, FillDiskOf uses up the space and WriteDatabaseState
 * prints the closing lines; back in the test, RefusedWithStateKept compares them. The prefixes
 * "rows: ", "sound: " and "left: " and their order tie the last two together, so they must change
 * together.
 */
#include "tests/dbsupport/FullDisk.h"

#include "data/SqlUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>

#include <cstdio>

namespace
{
const QString kCopyName = QStringLiteral("full.db");
}

TFullDiskRun RunOnFullDisk(const QString &child, const QString &databaseFile, const QString &folder,
                           const QStringList &arguments)
{
    TFullDiskRun run;
    if (!QDir().mkpath(folder))
        return run;
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TH_TEST_CHILD"), child);
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // $1 is the folder and $2 the database file; after shift 2 only the helper's command line is
    // left. exec replaces the shell, so exit code and output are the helper's own, while 97 and 98
    // mean that the setup failed.
    const QString script = QStringLiteral("mount -t tmpfs -o size=8m tollhaven-full \"$1\" || exit 97\n"
                                          "cp \"$2\" \"$1/%1\" || exit 98\n"
                                          "shift 2; exec \"$@\"\n")
                               .arg(kCopyName);
    // -r maps the user to root in a new user namespace, which the mount needs. The "sh" after the
    // script becomes $0, so that folder lands in $1.
    helper.start(QStringLiteral("unshare"),
                 QStringList{QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                             QStringLiteral("sh"), folder, databaseFile, QCoreApplication::applicationFilePath(),
                             QStringLiteral("SQLite"), QDir(folder).filePath(kCopyName)}
                     << arguments);
    // On a timeout or a failed start ExitCode stays -1, which RefusedWithStateKept reports as a
    // failure.
    if (!helper.waitForFinished(60000)) {
        helper.kill();
        helper.waitForFinished();
        return run;
    }
    run.ExitCode = helper.exitCode();
    run.Lines = QString::fromUtf8(helper.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

::testing::AssertionResult RefusedWithStateKept(const TFullDiskRun &run, const QString &rows)
{
    const QString said = run.Lines.join(QStringLiteral(" | "));
    if (run.ExitCode != 0)
        return ::testing::AssertionFailure() << "the helper ended with " << run.ExitCode << ": " << said.toStdString();
    const QStringList expected{QStringLiteral("rows: ") + rows, QStringLiteral("sound: ok"),
                               QStringLiteral("left: ") + kCopyName};
    if (run.Lines.size() != 4 || !run.Lines[0].startsWith(QLatin1String("failed: ")) || run.Lines.mid(1) != expected)
        return ::testing::AssertionFailure()
               << "the helper said: " << said.toStdString() << "\nexpected a refusal, then "
               << expected.join(QStringLiteral(" | ")).toStdString();
    return ::testing::AssertionSuccess();
}

bool FillDiskOf(const QString &databaseFile)
{
    QFile filler(QFileInfo(databaseFile).dir().filePath(QStringLiteral(".filler")));
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(64 * 1024, 'x');
    // The flush makes each block reach the file system, so a full disk shows up here instead of
    // staying in QFile's buffer.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    // Whatever a whole block no longer fits into.
    while (filler.write("x", 1) == 1 && filler.flush()) {
    }
    return true;
}

void WriteDatabaseState(QSqlDatabase &db, const QString &rows)
{
    std::printf("rows: %s\n", qPrintable(rows));
    {
        QSqlQuery check = ExecSql(db, "PRAGMA integrity_check");
        std::printf("sound: %s\n", check.next() ? qPrintable(check.value(0).toString()) : "?");
    }
    const QDir folder = QFileInfo(db.databaseName()).dir();
    // SQLite removes its side files on closing, so the listing comes after it, and the check query
    // ends in its own block before. The listing omits hidden files, so .filler does not appear.
    db.close();
    std::printf("left: %s\n", qPrintable(folder.entryList(QDir::Files).join(QLatin1Char(','))));
    std::fflush(stdout);
}
