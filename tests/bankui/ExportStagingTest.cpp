// The staging folder an export builds its files in: a killed export's folder goes at the next export into the
// same folder, a running export's folder and the user's own hidden folders stay.
#include "bankui/ExportStaging.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace
{

// An export that is killed half-way: it prints its staging folder and waits to be killed.
TH_TEST_CHILD(ExportKilledHalfWay)
{
    TExportStaging staging(arguments.value(0));
    if (!staging.IsValid())
        return 1;
    testsupport::WriteFileBytes(staging.Path(QStringLiteral("half.rtf")), "{\\rtf1 half");
    std::printf("staged\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

QStringList Hidden(const QString &folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(ExportStaging, AKilledExportsFolderGoesAtTheNextExportAndALiveOneStays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto child = testsupport::StartTestChild("ExportKilledHalfWay", {dir.path()});
    ASSERT_TRUE(child);
    ASSERT_EQ(testsupport::WaitForLine(*child, {QStringLiteral("staged")}), QStringLiteral("staged"));
    ASSERT_EQ(Hidden(dir.path()).size(), 1);
    const QString killed = Hidden(dir.path()).first();
    ::kill(pid_t(child->processId()), SIGKILL);
    ASSERT_TRUE(child->waitForFinished(10000));
    // Hidden folders of the user's own, and one of a name like ours, stay.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".export-settings-of-mine")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".config")));

    TExportStaging running(dir.path());
    ASSERT_TRUE(running.IsValid());
    const QString live = QFileInfo(running.Path(QStringLiteral("x"))).absolutePath();
    QStringList left = Hidden(dir.path());
    EXPECT_FALSE(left.contains(killed)) << "the killed export's folder is removed";
    EXPECT_TRUE(left.contains(QStringLiteral(".export-settings-of-mine")));
    EXPECT_TRUE(left.contains(QStringLiteral(".config")));
    // A second export beside the running one leaves the running one alone.
    {
        TExportStaging second(dir.path());
        ASSERT_TRUE(second.IsValid());
        EXPECT_TRUE(QFileInfo::exists(live));
    }
    EXPECT_TRUE(QFileInfo::exists(live));
    QStringList moved;
    QString error;
    ASSERT_TRUE(testsupport::WriteFileBytes(running.Path(QStringLiteral("done.rtf")), "{\\rtf1 done}"));
    ASSERT_TRUE(running.Commit(moved, error)) << error.toStdString();
    EXPECT_EQ(moved, QStringList{dir.filePath(QStringLiteral("done.rtf"))}) << "the lock is never delivered";
}

} // namespace

namespace
{

// A commit that fails half-way leaves the target folder as it was: the files it had replaced hold their old bytes
// again, the file it had removed is back, and the message names the file that failed and why.
TEST(ExportStaging, ACommitThatFailsHalfWayPutsBackWhatItHadReplacedOrRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    ASSERT_TRUE(testsupport::WriteFileBytes(path("a.csv"), "old a"));
    ASSERT_TRUE(testsupport::WriteFileBytes(path("c.csv"), "old c"));
    // A folder of the user's under a name the export would remove: it is never moved away.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("d.csv/kept")));
    {
        TExportStaging staging(dir.path());
        ASSERT_TRUE(testsupport::WriteFileBytes(staging.Path(QStringLiteral("a.csv")), "new a"));
        ASSERT_TRUE(testsupport::WriteFileBytes(staging.Path(QStringLiteral("b.csv")), "new b"));
        staging.Retire(path("c.csv"));
        staging.Retire(path("d.csv"));
        QStringList moved{QStringLiteral("before")};
        QString error;
        EXPECT_FALSE(staging.Commit(moved, error));
        EXPECT_EQ(moved, QStringList{QStringLiteral("before")}) << "nothing is reported as written";
        EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path("d.csv"))))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("Is a directory"))) << error.toStdString();
    }
    EXPECT_EQ(testsupport::ReadFileBytes(path("a.csv")), QByteArray("old a"));
    EXPECT_EQ(testsupport::ReadFileBytes(path("c.csv")), QByteArray("old c"));
    EXPECT_FALSE(QFileInfo::exists(path("b.csv")));
    EXPECT_TRUE(QFileInfo(path("d.csv/kept")).isDir());
    EXPECT_TRUE(Hidden(dir.path()) == QStringList{QStringLiteral("d.csv")})
        << Hidden(dir.path()).join(' ').toStdString();

    // Without the folder in the way the same commit replaces, adds and removes, and leaves nothing of its own.
    ASSERT_TRUE(QDir(path("d.csv")).removeRecursively());
    TExportStaging staging(dir.path());
    ASSERT_TRUE(testsupport::WriteFileBytes(staging.Path(QStringLiteral("a.csv")), "new a"));
    ASSERT_TRUE(testsupport::WriteFileBytes(staging.Path(QStringLiteral("b.csv")), "new b"));
    staging.Retire(path("c.csv"));
    QStringList moved;
    QString error;
    ASSERT_TRUE(staging.Commit(moved, error)) << error.toStdString();
    EXPECT_EQ(moved, (QStringList{path("a.csv"), path("b.csv")}));
    EXPECT_EQ(testsupport::ReadFileBytes(path("a.csv")), QByteArray("new a"));
    EXPECT_EQ(testsupport::ReadFileBytes(path("b.csv")), QByteArray("new b"));
    EXPECT_FALSE(QFileInfo::exists(path("c.csv")));
}

} // namespace
