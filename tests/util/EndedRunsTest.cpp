// What a killed test run leaves in the temporary folder goes with the next run (a helper's, once it has ended), and a
// run still going keeps its own.
#include "tests/common/EndedRuns.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

TH_TEST_CHILD(MakeTemporariesAndWait)
{
    Q_UNUSED(arguments);
    QTemporaryDir dir;
    QTemporaryFile file;
    if (!dir.isValid() || !testsupport::WriteFileBytes(dir.filePath("test.db"), "x") || !file.open())
        return 1;
    std::printf("%s\n%s\n", qPrintable(dir.path()), qPrintable(file.fileName()));
    std::fflush(stdout);
    for (;;)
        ::pause();
}

TEST(EndedRuns, WhatAKilledRunLeftGoesAndWhatARunningOneHoldsStays)
{
    auto child = testsupport::StartTestChild("MakeTemporariesAndWait", {});
    ASSERT_TRUE(child);
    QStringList left;
    while (left.size() < 2 && child->waitForReadyRead(30000))
        while (child->canReadLine())
            left << QString::fromLocal8Bit(child->readLine()).trimmed();
    ASSERT_EQ(left.size(), 2);
    for (const QString &path : left)
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("Tollhaven-tests-%1").arg(child->processId())))
            << path.toStdString();
    // A run still going keeps what it made.
    endedruns::RemoveLeftovers("Tollhaven-tests");
    EXPECT_TRUE(QFileInfo::exists(left[0] + "/test.db"));
    EXPECT_TRUE(QFileInfo::exists(left[1]));

    // A killed helper removes nothing itself: what it made goes as soon as it has ended, not at the next run.
    QTemporaryDir mine;
    ASSERT_TRUE(mine.isValid());
    ::kill(pid_t(child->processId()), SIGKILL);
    ASSERT_TRUE(child->waitForFinished(10000));
    EXPECT_FALSE(QFileInfo::exists(left[0]));
    EXPECT_FALSE(QFileInfo::exists(left[1]));
    EXPECT_TRUE(QFileInfo::exists(mine.path()));
}
