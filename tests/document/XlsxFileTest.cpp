/*
 * Checks that WriteXlsxFile puts a workbook in place of an existing file when the callback that
 * fills it finishes, and leaves the old bytes alone when the callback throws. The steps share one
 * target file, so the failed write has to come before the successful one.
 */
#include "document/XlsxFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const auto kFail = [](const QString &why) { throw std::runtime_error(why.toStdString()); };

} // namespace

TEST(XlsxFile, AFinishedWorkbookReplacesTheOldFileAndAFailedOneKeepsIt)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("book.xlsx");
    {
        // The inner block closes the file, which flushes its bytes to disk before the first write
        // is tried.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier");
    }
    EXPECT_THROW(WriteXlsxFile(
                     target,
                     [](lxw_workbook *wb) {
                         workbook_add_worksheet(wb, nullptr);
                         throw std::runtime_error("stopped half-way");
                     },
                     kFail),
                 std::runtime_error);
    EXPECT_EQ(ReadAll(target), "earlier");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"book.xlsx"})
        << "no temporary file is left behind";

    WriteXlsxFile(
        target,
        [](lxw_workbook *wb) { worksheet_write_string(workbook_add_worksheet(wb, nullptr), 0, 0, "cell", nullptr); },
        kFail);
    EXPECT_TRUE(ReadAll(target).startsWith("PK")) << "a zip container, not the earlier bytes";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"book.xlsx"});

    // The callback here cannot throw, so the exception has to come from kFail, called because the
    // folder does not exist.
    EXPECT_THROW(WriteXlsxFile(
                     dir.filePath("missing/book.xlsx"), [](lxw_workbook *) {}, kFail),
                 std::runtime_error);
}
