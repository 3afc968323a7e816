// Two workstations writing one examination at the same moment: real processes on one database, both backends.
#include "data/dmTHADOData.h"
#include "exam/ExamQuestionsLogic.h"
#include "model/exam/ExamError.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/exam/ExamTestSupport.h"

#include <QProcess>
#include <QSet>

#include <cstdio>

namespace
{

constexpr int kExamNo = 7;

// Another workstation. Arguments after the database: what it does ("add", "remove" or "versions"), the
// examination, and the first and last bank question number (for "versions" the number of rounds). It prepares,
// says "ready", starts on the line "go", and ends by printing "done <successes> <refusals>"; any other failure
// goes to standard error and ends it with 1.
TH_TEST_CHILD(ExamWriter)
{
    try {
        AttachChildDatabase(arguments);
        TScopedTestSettings settings(MainConnection().connectionName());
        UseExamTestDefaults();
        const QString mode = arguments.value(2);
        const int examNo = arguments.value(3).toInt();
        const int first = arguments.value(4).toInt(), last = arguments.value(5).toInt();
        TExam exam;
        exam.SetExamNo(examNo);
        TExamQuestionsLogic logic(MainConnection(), exam, -1);
        std::vector<std::unique_ptr<TQuestion>> questions;
        if (mode == QLatin1String("add"))
            for (int n = first; n <= last; ++n) {
                questions.push_back(std::make_unique<TQuestion>());
                if (!questions.back()->PartialLoadFromDatabase(QStringLiteral("BANKA"), n, 999, -1))
                    throw Exception(QStringLiteral("question %1 did not load").arg(n));
            }
        std::printf("ready\n");
        std::fflush(stdout);
        char go[8];
        if (!std::fgets(go, sizeof go, stdin))
            return 2;
        int done = 0, refused = 0;
        if (mode == QLatin1String("add")) {
            // One question per command, as a user adding them one by one would.
            for (const auto &q : questions) {
                if (logic.Add({q.get()}).isEmpty())
                    ++done;
                else
                    ++refused;
            }
        } else if (mode == QLatin1String("remove")) {
            for (int n = first; n <= last; ++n) {
                if (logic.Remove(QStringLiteral("BANKA"), n, 0))
                    ++done;
                else
                    ++refused;
            }
        } else {
            for (int round = 0; round < last; ++round) {
                try {
                    if (round % 2 == 0)
                        exam.NewVersion();
                    else
                        exam.DeleteVersion(0);
                    ++done;
                } catch (const EExamError &) {
                    ++refused; // the other workstation deleted the last one first
                }
            }
        }
        std::printf("done %d %d\n", done, refused);
        std::fflush(stdout);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "examination writer: %s\n", e.what());
        return 1;
    }
}

class ExamConcurrency : public ExamDbTest
{
protected:
    // Runs the helpers at once and returns what each reported (successes, refusals).
    std::vector<std::pair<int, int>> RunAtOnce(const std::vector<QStringList> &jobs)
    {
        std::vector<std::unique_ptr<QProcess>> writers;
        for (const QStringList &job : jobs) {
            writers.push_back(testsupport::StartTestChild("ExamWriter", ChildDatabaseArguments() << job));
            EXPECT_TRUE(writers.back());
            if (!writers.back())
                return {};
        }
        for (auto &w : writers)
            EXPECT_EQ(testsupport::WaitForLine(*w, {QStringLiteral("ready")}), QStringLiteral("ready"));
        for (auto &w : writers) {
            w->write("go\n");
            w->waitForBytesWritten(10000);
        }
        std::vector<std::pair<int, int>> reports;
        for (auto &w : writers) {
            EXPECT_TRUE(w->waitForFinished(50000));
            EXPECT_EQ(w->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(w->exitCode(), 0);
            const QStringList words =
                QString::fromUtf8(w->readAllStandardOutput()).trimmed().split(u'\n').last().split(u' ');
            reports.emplace_back(words.value(1).toInt(), words.value(2).toInt());
        }
        return reports;
    }

    // The working copy's positions in order, and how many distinct bank questions they hold.
    std::vector<int> Positions()
    {
        std::vector<int> out;
        QSqlQuery q = Sql("SELECT [examqnno] FROM [dbo].[examqn] WHERE [examno] = ? AND [version] = -1 ORDER BY "
                          "[examqnno]",
                          {kExamNo});
        while (q.next())
            out.push_back(q.value(0).toInt());
        return out;
    }
    int DistinctQuestions()
    {
        return Count("SELECT COUNT(*) FROM (SELECT DISTINCT [bankname], [bankqnno] FROM [dbo].[examqn] WHERE "
                     "[examno] = ? AND [version] = -1) d",
                     {kExamNo});
    }
    static std::vector<int> OneTo(int n)
    {
        std::vector<int> out;
        for (int i = 1; i <= n; ++i)
            out.push_back(i);
        return out;
    }
};

TEST_P(ExamConcurrency, TwoWorkstationsAddingAndRemovingAtOnceKeepEveryPositionAndQuestionOnce)
{
    for (int n = 1; n <= 90; ++n)
        StoreQuestion(qsSingleCA, n, 3);
    StoreExam(kExamNo);
    const auto s = [](int n) { return QString::number(n); };

    // Different questions: each lands on a position of its own.
    auto reports = RunAtOnce({{"add", s(kExamNo), "1", "30"}, {"add", s(kExamNo), "31", "60"}});
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first + reports[1].first, 60);
    EXPECT_EQ(Positions(), OneTo(60));
    EXPECT_EQ(DistinctQuestions(), 60);

    // The same questions: each is placed once, the other workstation is told it is there already.
    reports = RunAtOnce({{"add", s(kExamNo), "61", "90"}, {"add", s(kExamNo), "61", "90"}});
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first + reports[1].first, 30);
    EXPECT_EQ(reports[0].second + reports[1].second, 30);
    EXPECT_EQ(Positions(), OneTo(90));
    EXPECT_EQ(DistinctQuestions(), 90);

    // Removing at once closes every gap.
    reports = RunAtOnce({{"remove", s(kExamNo), "1", "30"}, {"remove", s(kExamNo), "31", "60"}});
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first + reports[1].first, 60);
    EXPECT_EQ(Positions(), OneTo(30));
    EXPECT_EQ(DistinctQuestions(), 30);
    EXPECT_EQ(Count("SELECT MIN([bankqnno]) FROM [dbo].[examqn] WHERE [examno] = ?", {kExamNo}), 61);
}

TEST_P(ExamConcurrency, MakingAndDeletingVersionsAtOnceLeavesThemNumberedWithoutGaps)
{
    auto exam = StoreExam(kExamNo);
    for (int n = 1; n <= 4; ++n) {
        auto q = StoreQuestion(qsSingleCA, n, 3);
        Place(*exam, *q, n);
    }
    const auto s = [](int n) { return QString::number(n); };
    const auto reports = RunAtOnce({{"versions", s(kExamNo), "0", "40"}, {"versions", s(kExamNo), "0", "40"}});
    ASSERT_EQ(reports.size(), 2u);
    // Every round either made a version or deleted one, or found none to delete.
    const int made = 40, deleted = reports[0].first + reports[1].first - made;
    ASSERT_GT(deleted, 0);
    const int versions = made - deleted;
    EXPECT_EQ(
        Count("SELECT COUNT(DISTINCT [version]) FROM [dbo].[examqn] WHERE [examno] = ? AND [version] >= 0", {kExamNo}),
        versions);
    EXPECT_EQ(Count("SELECT COALESCE(MAX([version]), -1) FROM [dbo].[examqn] WHERE [examno] = ?", {kExamNo}),
              versions - 1);
    // Each stored version holds the four questions in its own block.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[examqn] WHERE [examno] = ? AND [version] >= 0", {kExamNo}),
              4 * versions);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[examqn] WHERE [examno] = ? AND [examqnno] / 10000 - 1 <> [version]",
                    {kExamNo}),
              0);
}

TH_INSTANTIATE_DB_TEST(ExamConcurrency);

} // namespace
