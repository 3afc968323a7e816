// The files of a question CSV export: one per style with rows, named after the chosen file.
#include "document/QuestionStyleList.h"
#include "shell/ScriptedDialogService.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// A failure in a test that expects none.
const TQuestionStyleList::TFailure kNoFailure = [](const QString &target, const std::exception &e) {
    // ADD_FAILURE marks the test as failed without leaving the callback by an exception, so the
    // message names the target and the checks after the save still run.
    ADD_FAILURE() << qPrintable(target) << ": " << e.what();
};

TEST(QuestionStyleListTest, OneFileForOneStyleElseOneFilePerStyleNamedByItsCaption)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath("exam.csv");
    TQuestionStyleList lists;
    // With rows for a single style the chosen path is used unchanged, without a caption in the
    // name.
    lists[qsSingleCA].Add("a");
    EXPECT_EQ(lists.SaveToFiles(chosen, kNoFailure), QStringList{chosen});
    EXPECT_EQ(testsupport::ReadFileBytes(chosen), QByteArray("a\r\n"));

    lists[qsMultipleTF].Add("b");
    // This row gets no file and is not reported as a failure either; the two names expected below
    // are the whole result.
    lists[qsMultipleCA].Add("never written");
    // Removes exam.csv from the first save. Left in place, it would break both the check that the
    // chosen name is unused and the count of two files.
    TQuestionStyleList::DeleteFiles(chosen);
    const QStringList written = lists.SaveToFiles(chosen, kNoFailure);
    EXPECT_EQ(written, (QStringList{dir.filePath("exam Single Correct Answer.csv"),
                                    dir.filePath("exam Multiple True-False.csv")}));
    EXPECT_FALSE(QFile::exists(chosen));
    EXPECT_EQ(testsupport::ReadFileBytes(dir.filePath("exam Multiple True-False.csv")), QByteArray("b\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // The chosen name is enough to find the files named by caption as well, so the folder ends up
    // empty.
    TQuestionStyleList::DeleteFiles(chosen);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(QuestionStyleListTest, AFileThatCannotBeWrittenGoesToTheCallerAndTheOthersAreStillWritten)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath("exam.csv");
    // A folder in the way of one style's file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("exam Single Correct Answer.csv"));
    TQuestionStyleList lists;
    lists[qsSingleCA].Add("a");
    // The second style serves two ends: it makes the names carry captions, and it comes after the
    // blocked one, so its file proves that saving went on.
    lists[qsExtended].Add("c");
    TScriptedDialogService dialogs;
    QStringList failed;
    const QStringList written = lists.SaveToFiles(
        chosen, [&](const QString &target, const std::exception &e) { failed << target + ": " + e.what(); });
    EXPECT_EQ(written, QStringList{dir.filePath("exam Extended Matching.csv")});
    EXPECT_EQ(testsupport::ReadFileBytes(dir.filePath("exam Extended Matching.csv")), QByteArray("c\r\n"));
    // One failure for two styles: the written file must not be reported, and the blocked one must
    // be reported once.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].startsWith(dir.filePath("exam Single Correct Answer.csv") + ": ")) << qPrintable(failed[0]);
    EXPECT_TRUE(dialogs.Requests().empty()) << "the caller reports it in its own words";
}

} // namespace
