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

TEST(QuestionStyleListTest, OneFileForOneStyleElseOneFilePerStyleNamedByItsCaption)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath("exam.csv");
    TQuestionStyleList lists;
    lists[qsSingleCA].Add("a");
    EXPECT_EQ(lists.SaveToFiles(chosen), QStringList{chosen});
    EXPECT_EQ(testsupport::ReadFileBytes(chosen), QByteArray("a\r\n"));

    lists[qsMultipleTF].Add("b");
    lists[qsMultipleCA].Add("never written");
    TQuestionStyleList::DeleteFiles(chosen);
    const QStringList written = lists.SaveToFiles(chosen);
    EXPECT_EQ(written, (QStringList{dir.filePath("exam Single Correct Answer.csv"),
                                    dir.filePath("exam Multiple True-False.csv")}));
    EXPECT_FALSE(QFile::exists(chosen));
    EXPECT_EQ(testsupport::ReadFileBytes(dir.filePath("exam Multiple True-False.csv")), QByteArray("b\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    TQuestionStyleList::DeleteFiles(chosen);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(QuestionStyleListTest, AFileThatCannotBeWrittenIsReportedAndTheOthersAreStillWritten)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath("exam.csv");
    // A folder in the way of one style's file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("exam Single Correct Answer.csv"));
    TQuestionStyleList lists;
    lists[qsSingleCA].Add("a");
    lists[qsExtended].Add("c");
    TScriptedDialogService dialogs;
    dialogs.AnswerMessage(mrOK);
    EXPECT_EQ(lists.SaveToFiles(chosen), QStringList{dir.filePath("exam Extended Matching.csv")});
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Last().Type, mtError);
    EXPECT_TRUE(dialogs.Last().Text.contains("exam Single Correct Answer.csv"));
}

} // namespace
