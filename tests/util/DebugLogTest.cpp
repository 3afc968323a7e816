/*
 * Checks a debug log that "/d" on the command line switches on, that appends a stamped UTF-8 line
 * for each write, and that switches itself off when its file cannot be written.
 */
#include "util/DebugLog.h"
#include "tests/common/TestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(DebugLogSwitch, FileNameFollowsTheFirstSwitch)
{
    struct Case {
        const char *commandLine;
        bool found;
        const char *file;
    };
    // All text after "/d " is the name, trimmed at both ends but with inner spaces kept, so "my
    // log.txt" needs no quotes. The switch is case-sensitive and needs the space; with nothing
    // after it, it still counts as found.
    const Case cases[] = {
        {"/d log.txt", true, "log.txt"},
        {"-x /d   my log.txt  \t", true, "my log.txt"},
        {"/D log.txt", false, ""},
        {"/dlog.txt", false, ""},
        {"/d ", true, ""},
        {"", false, ""},
    };
    for (const Case &c : cases) {
        // Starts as the wrong answer, so a call that leaves the flag alone fails.
        bool found = !c.found;
        EXPECT_EQ(TDebugLog::ParseCommandLine(c.commandLine, &found), QString(c.file)) << c.commandLine;
        EXPECT_EQ(found, c.found) << c.commandLine;
        EXPECT_EQ(TDebugLog::FromCommandLine(c.commandLine).Enabled(), c.found) << c.commandLine;
    }
}

TEST(DebugLogWrite, AppendsStampedUtf8Lines)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("debug.log");
    TDebugLog log(file);
    log.Write("PathDecode", "%AppDir%", "/opt/é/");
    // The colon is added even after a caption that ends in one, and an empty last value still
    // leaves the arrow.
    log.Write("Invalid pidl: ", "25", "");
    const QString text = QString::fromUtf8(testsupport::ReadFileBytes(file));
    const QRegularExpression re(
        "^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} PathDecode: %AppDir% -> /opt/é/\r\n"
        "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} Invalid pidl: : 25 -> \r\n$");
    EXPECT_TRUE(re.match(text).hasMatch()) << text.toStdString();
    EXPECT_FALSE(testsupport::ReadFileBytes(file).startsWith("\xEF\xBB\xBF"));
}

TEST(DebugLogWrite, UnwritableLogSwitchesOffWithoutThrowing)
{
    QTemporaryDir dir;
    // A missing folder, an empty name and a folder in place of a file; the null string picks the
    // command line route.
    for (const QString &name : {dir.filePath("no/such/folder/log.txt"), QString(), dir.path()}) {
        TDebugLog log = name.isNull() ? TDebugLog::FromCommandLine("/d ") : TDebugLog(name);
        ASSERT_TRUE(log.Enabled());
        EXPECT_NO_THROW(log.Write("PathDecode", "a", "b"));
        EXPECT_FALSE(log.Enabled()) << name.toStdString();
    }
}
