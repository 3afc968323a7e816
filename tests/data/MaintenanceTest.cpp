/*
 * Runs the maintenance functions that permanently remove bank locks, deleted questions, deleted
 * examinations and deleted banks against a test database, and checks what is left. One fixture
 * adds rows through small helpers, the function under test runs on the same connection and fills a
 * shared report, and the tests then compare row counts, messages and the return value. Rows that
 * must survive stand next to those that must go, so removing too much fails as well. A second
 * fixture repeats the bank purge at a large scale, on a PostgreSQL server of its own where the
 * suite has one.
 */
#include "data/Maintenance.h"
#include "data/SqlUtils.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/dbsupport/OwnServer.h"
#include "util/StyleTables.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace
{

// Status marks what a purge takes: in these tests 3 is a deleted question or bank, 4 a deleted
// examination version and 1 a live row. fReport and fActions start fresh for each test, because a
// new fixture object is built for it.
class PurgeTest : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so without
        // this check the inserts below would still run.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The names are chosen to be confused: AB is the start of ABC, and the underscore in A_B
        // would match any one character in an SQL LIKE pattern.
        for (const char *bank : {"AB", "ABC", "A_B"})
            AddBank(bank, 1);
    }

    void AddBank(const QString &bank, int status)
    {
        Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES (?, ?, ?)",
            {bank, "Bank " + bank, status});
    }
    // A question with a text, an item, a category link, a keyword and a link to another question.
    void AddQuestion(const QString &bank, int number, int status)
    {
        // Version -1 is used for the question and its child rows alike, so they belong together.
        Sql("INSERT INTO [dbo].[qn] ([bank], [number], [version], [status]) VALUES (?, ?, -1, ?)",
            {bank, number, status});
        Sql("INSERT INTO [dbo].[sca] ([bank], [qnnumber], [version], [language]) VALUES (?, ?, -1, 0)", {bank, number});
        Sql("INSERT INTO [dbo].[scait] ([bank], [qnnumber], [version], [language], [itemnumber]) "
            "VALUES (?, ?, -1, 0, 0)",
            {bank, number});
        Sql("INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber]) VALUES (?, ?, -1, 1)",
            {bank, number});
        Sql("INSERT INTO [dbo].[kwd] ([bank], [qnnumber], [qnversion], [keyword]) VALUES (?, ?, -1, 'k')",
            {bank, number});
    }
    void UseInExam(int examNo, const QString &bank, int number)
    {
        // The bank's question number also serves as the number within the exam.
        Sql("INSERT INTO [dbo].[examqn] ([examno], [examqnno], [bankname], [bankqnno], [version]) "
            "VALUES (?, ?, ?, ?, -1)",
            {examNo, number, bank, number});
    }
    int Count(const QString &bracketSql, const QVariantList &values = {})
    {
        // A query that yields no row gives -1, which no COUNT can return, so it can't pass for an
        // empty table.
        QSqlQuery q = Sql(bracketSql, values);
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Rows of the bank in every table of bank content.
    int BankRows(const QString &bank)
    {
        // The table name goes in as text because an identifier can't be a bound value. Tables that
        // name their bank in another column, such as [banks] with [filename] and [audit] with
        // [bankname], need their own checks in the tests.
        int n = 0;
        for (const QString &table : BankContentTables())
            n += Count(QStringLiteral("SELECT COUNT(*) FROM [dbo].[%1] WHERE [bank] = ?").arg(table), {bank});
        return n;
    }

    TMaintenanceLabels fLabels;
    TMaintenanceReport fReport;
    QStringList fActions;
    void Listen()
    {
        // Call this before the purge, as fActions stays empty otherwise. The texts are kept in the
        // order they are reported.
        fReport.Action = [this](const QString &text) { fActions << text; };
    }
};

TEST_P(PurgeTest, BankLocksAreMatchedByLiteralPrefix)
{
    const char *objects[] = {"AB_1", "AB_22", "ab_3", "ABC_1", "A_B_1", "AXB_1", "AB"};
    for (const char *object : objects)
        Sql("INSERT INTO [dbo].[locks] ([type], [object], [lockedby], [lockedon]) VALUES ('qn', ?, 'u', ?)",
            {object, "2026-01-01 10:00:00.000"});
    // AB takes AB_1, AB_22 and ab_3, so case is ignored. ABC_1, A_B_1, AXB_1 and the bare AB,
    // which has no underscore after the name, make up the four that stay.
    EXPECT_EQ(RemoveBankLocks(Db(), "AB"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[locks]"), 4);
    // "_" in the bank name is no wildcard: A_B must not take AXB's locks.
    EXPECT_EQ(RemoveBankLocks(Db(), "A_B"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[locks] WHERE [object] = 'AXB_1'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[locks] WHERE [object] = 'ABC_1'"), 1);
    // Three locks are still there, and an empty bank name must take none of them.
    EXPECT_EQ(RemoveBankLocks(Db(), ""), 0);
}

TEST_P(PurgeTest, DeletedQuestionsGoWithTheirRowsUnlessAnExamUsesThem)
{
    AddQuestion("AB", 1, 1);  // live
    AddQuestion("AB", 2, 3);  // deleted, free
    AddQuestion("AB", 3, 3);  // deleted, used by exams 7 and 9
    AddQuestion("ABC", 2, 3); // deleted, in another bank
    // The link belongs to live question 1 and points to deleted question 2, so the purge has to
    // find it by its target and not by its owner.
    Sql("INSERT INTO [dbo].[qnqn] ([bank], [qnnumber1], [qnversion1], [qnnumber2]) VALUES ('AB', 1, -1, 2)");
    // Exam 9 is added before exam 7, while the message expected below lists 7 first.
    UseInExam(9, "AB", 3);
    UseInExam(7, "AB", 3);
    Listen();
    std::vector<int> progress;
    fReport.Progress = [&](int p) { progress.push_back(p); };

    // The result is true although question 3 stays behind: one removed question is enough.
    EXPECT_TRUE(RemoveDeletedQuestions(Db(), "AB", fLabels, fReport));

    const char *perQuestion[] = {"sca", "scait", "qncat", "kwd"};
    for (const char *table : perQuestion) {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM [dbo].[%1] WHERE [bank] = ? AND [qnnumber] = ?")
                                .arg(QString::fromLatin1(table));
        EXPECT_EQ(Count(sql, {"AB", 1}), 1) << table;
        EXPECT_EQ(Count(sql, {"AB", 2}), 0) << table;
        EXPECT_EQ(Count(sql, {"AB", 3}), 1) << table;
        EXPECT_EQ(Count(sql, {"ABC", 2}), 1) << table;
    }
    // Of the four questions, AB 1, AB 3 and ABC 2 remain.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[qn]"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[qnqn]"), 0);
    EXPECT_EQ(fReport.Problems,
              QStringList{"Question 3 from bank AB was not removed because it is in use by exam(s): 7,9."});
    // The question that was kept appears among the problems and must not be reported as an action
    // too.
    EXPECT_EQ(fActions, QStringList{"Permanently deleting Question 2 from Bank AB"});
    EXPECT_EQ(progress.back(), 100);
}

TEST_P(PurgeTest, NothingDeletedMeansNothingRemoved)
{
    AddQuestion("AB", 1, 1);
    // False tells the caller that there was nothing to remove. The banks hold one live question
    // and there are no exams at all.
    EXPECT_FALSE(RemoveDeletedQuestions(Db(), "AB", fLabels, fReport));
    EXPECT_FALSE(RemoveDeletedExaminations(Db(), fLabels, fReport));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[qn]"), 1);
    EXPECT_TRUE(fReport.Problems.isEmpty());
}

TEST_P(PurgeTest, DeletedExaminationsGoWithTheirQuestionsItemsAndAuditLines)
{
    AddQuestion("AB", 1, 1);
    // Exam 1 is live, exam 2 has its one version deleted, exam 3 has both versions deleted, and
    // exam 5 has version 1 deleted but version 2 live.
    struct {
        int examNo, version, status;
    } exams[] = {{1, 1, 1}, {2, 1, 4}, {3, 1, 4}, {3, 2, 4}, {5, 1, 4}, {5, 2, 1}};
    for (const auto &e : exams) {
        Sql("INSERT INTO [dbo].[exams] ([examno], [version], [status]) VALUES (?, ?, ?)",
            {e.examNo, e.version, e.status});
        // The item number is taken from the version, so exams 3 and 5 get two item rows each,
        // numbered 1 and 2.
        Sql("INSERT INTO [dbo].[examitem] ([examno], [examqnno], [itemno]) VALUES (?, 1, ?)", {e.examNo, e.version});
        Sql("INSERT INTO [dbo].[audit] ([examno], [comment]) VALUES (?, 'x')", {e.examNo});
    }
    // The exam's question is added once per exam, not per version, which is why a single row is
    // expected for exam 5.
    for (int examNo : {1, 2, 3, 5})
        UseInExam(examNo, "AB", 1);
    Listen();

    EXPECT_TRUE(RemoveDeletedExaminations(Db(), fLabels, fReport));

    // Exam 3 is reported once although two of its versions go, and exam 5 is reported although one
    // of its versions stays.
    EXPECT_EQ(fActions, (QStringList{"Permanently deleting Exam 2", "Permanently deleting Exam 3",
                                     "Permanently deleting Exam 5"}));
    // The second number is the count of versions left, the third the content rows left: exam 5
    // starts with two versions and keeps one.
    const struct {
        int examNo, exams, rows;
    } expected[] = {{1, 1, 1}, {2, 0, 0}, {3, 0, 0}, {5, 1, 1}};
    for (const auto &e : expected) {
        EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[exams] WHERE [examno] = ?", {e.examNo}), e.exams) << e.examNo;
        // Exam 5 keeps a live version, and with it the content that all its versions share.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[examqn] WHERE [examno] = ?", {e.examNo}), e.rows) << e.examNo;
        // This is a lower bound because exam 5 has two items and two audit lines while its
        // expected number is 1.
        EXPECT_GE(Count("SELECT COUNT(*) FROM [dbo].[examitem] WHERE [examno] = ?", {e.examNo}), e.rows) << e.examNo;
        EXPECT_GE(Count("SELECT COUNT(*) FROM [dbo].[audit] WHERE [examno] = ?", {e.examNo}), e.rows) << e.examNo;
        // With an expected 0 the bounds above would accept leftover rows, so a removed exam is
        // checked for exactly none.
        if (e.rows == 0) {
            EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[examitem] WHERE [examno] = ?", {e.examNo}), 0);
            EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[audit] WHERE [examno] = ?", {e.examNo}), 0);
        }
    }
}

TEST_P(PurgeTest, DeletedBanksGoWithAllTheirContentUnlessAnExamUsesThem)
{
    // OLD is deleted and free, USED is deleted but needed by exam 4, and AB is the live bank from
    // SetUp.
    AddBank("OLD", 3);
    AddBank("USED", 3);
    for (const char *bank : {"OLD", "USED", "AB"}) {
        // The questions are live even in the deleted banks, so they must go because of their bank
        // and not their own status. All three banks get the same content, which lets AB's row
        // count serve as the expected one for USED.
        AddQuestion(bank, 1, 1);
        Sql("INSERT INTO [dbo].[cat] ([bank], [catnumber]) VALUES (?, 1)", {bank});
        Sql("INSERT INTO [dbo].[objective] ([bank], [objlevel], [number]) VALUES (?, 1, 1)", {bank});
        Sql("INSERT INTO [dbo].[audit] ([bankname], [comment]) VALUES (?, 'x')", {bank});
    }
    UseInExam(4, "USED", 1);
    // Without rows to begin with, the check for 0 after the purge would prove nothing.
    ASSERT_GT(BankRows("OLD"), 0);
    const int abRows = BankRows("AB");
    Listen();

    EXPECT_TRUE(RemoveDeletedBanks(Db(), fLabels, fReport));

    EXPECT_EQ(BankRows("OLD"), 0);
    // Asking for [cat] by name keeps this check independent of the table list that BankRows goes
    // through.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[cat] WHERE [bank] = 'OLD'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[audit] WHERE [bankname] = 'OLD'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[banks] WHERE [filename] = 'OLD'"), 0);
    EXPECT_EQ(BankRows("USED"), abRows);
    EXPECT_EQ(BankRows("AB"), abRows);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[audit] WHERE [bankname] = 'USED'"), 1);
    EXPECT_EQ(fActions, QStringList{"Permanently deleting Bank OLD"});
    // One heading line comes first, then a line for each bank that was kept, here with its name
    // and its file name in brackets.
    EXPECT_EQ(fReport.Problems,
              (QStringList{"Some Banks are used in Exams and cannot be removed:", "Bank USED (USED)"}));
}

TEST_P(PurgeTest, TheStylesRowTablesAreEveryTableKeyedByAQuestionsNumberAndVersion)
{
    // Deleting, purging and copying a question read the styles' row tables: a table the schema keys by question
    // number and version that no style names would keep rows of questions that are gone.
    // The sums over item statistics are kept by triggers from the item statistics' rows.
    QStringList sums;
    for (int s = 0; s < QuestionStyleCount; ++s)
        if (!StyleItemStatsTableNames[s].isEmpty())
            sums.append(StyleItemStatsTableNames[s] + QStringLiteral("sum"));
    QStringList keyed;
    for (QString table : Db().tables()) {
        // A driver may put the schema before the name: "dbo.SCA" becomes "sca", the form the
        // comparison needs.
        table = table.section(QLatin1Char('.'), -1).toLower();
        if (sums.contains(table))
            continue;
        const QSqlRecord columns = Db().record(table);
        // All three columns are required. Tables such as qncat and kwd hold the version in
        // [qnversion] and so don't count as row tables of a style.
        if (columns.contains(QStringLiteral("qnnumber")) && columns.contains(QStringLiteral("version")) &&
            columns.contains(QStringLiteral("bank")))
            keyed.append(table);
    }
    QStringList named = QuestionRowTables();
    keyed.sort();
    named.sort();
    // The comparison works both ways: it fails for a keyed table that no style names and for a
    // named table that the schema doesn't key like this. Sorting first makes the order irrelevant.
    EXPECT_EQ(keyed, named);
    for (int s = 0; s < QuestionStyleCount; ++s)
        for (const QString &table : StyleRowTables(TQuestionStyle(s)))
            EXPECT_TRUE(table.startsWith(StyleTableNames[s])) << table.toStdString();
}

TH_INSTANTIATE_DB_TEST(PurgeTest);

// On a server as it comes (64 locks a session in the shared lock table), a deleted bank whose questions link
// twenty thousand others, more than that table holds for all sessions together (a lock a question gave "out of
// shared memory" from fifteen thousand on), is purged whole.
class BigBankPurge : public PurgeTest
{
protected:
    void SetUp() override
    {
        // The variable has to point to the new server before PurgeTest::SetUp runs, so that the
        // base fixture finds that server. Other backends, and runs without the variable, use the
        // suite's database and leave fServer null.
        if (GetParam() == TestBackend::PostgreSQL && !qEnvironmentVariableIsEmpty("TOLLHAVEN_TEST_PG")) {
            // The suite's server takes more sessions, and so more locks, than a server as it comes.
            fServer = std::make_unique<TOwnPgServer>(QStringList{QStringLiteral("max_connections=100")});
            ASSERT_TRUE(fServer->Why().isEmpty()) << fServer->Why().toStdString();
            fSuiteServer = qgetenv("TOLLHAVEN_TEST_PG");
            qputenv("TOLLHAVEN_TEST_PG", fServer->Settings().toUtf8());
        }
        PurgeTest::SetUp();
    }
    void TearDown() override
    {
        // The base fixture is torn down first, while the server it worked on still exists. The
        // environment belongs to the whole process, so later tests would otherwise look for a
        // server that is gone.
        PurgeTest::TearDown();
        if (fServer) {
            qputenv("TOLLHAVEN_TEST_PG", fSuiteServer);
            fServer.reset();
        }
    }
    std::unique_ptr<TOwnPgServer> fServer;
    QByteArray fSuiteServer;
};

TEST_P(BigBankPurge, ADeletedBankWithTwentyThousandLinkedQuestionsIsPurgedWhole)
{
    // A server with more room would pass without testing anything. PostgreSQL sizes its lock table
    // from the product of these settings, about 64 * 100 = 6400 locks, far below the 20000 links.
    if (fServer) {
        QSqlQuery q = Sql("SELECT current_setting('max_locks_per_transaction'), current_setting('max_connections')");
        ASSERT_TRUE(q.next());
        ASSERT_EQ(q.value(0).toString() + "/" + q.value(1).toString(), "64/100");
    }
    constexpr int kLinks = 20000;
    AddBank("BIG", 3);
    // The recursion adds 1 while the current number is at most 20000, so it yields 1 to 20001. The
    // extra number is the question that the last link points to.
    const QString numbers = QStringLiteral("WITH RECURSIVE [n]([i]) AS (SELECT 1 UNION ALL SELECT [i] + 1 FROM [n] "
                                           "WHERE [i] <= %1) ")
                                .arg(kLinks);
    Sql("INSERT INTO [dbo].[qn] ([bank], [number], [version], [status]) " + numbers +
        "SELECT 'BIG', [i], -1, 1 FROM [n]");
    // Each question links to the next one, 1 to 2 up to 20000 to 20001. The condition leaves out
    // 20001, which has no successor.
    Sql("INSERT INTO [dbo].[qnqn] ([bank], [qnnumber1], [qnversion1], [qnnumber2], [link]) " + numbers +
            "SELECT 'BIG', [i], -1, [i] + 1, 1 FROM [n] WHERE [i] <= ?",
        {kLinks});
    AddQuestion("AB", 1, 1);
    ASSERT_EQ(Count("SELECT COUNT(*) FROM [dbo].[qnqn] WHERE [bank] = 'BIG'"), kLinks);
    const int abRows = BankRows("AB");

    // Listen isn't called here, so the purge runs without an Action from the fixture.
    EXPECT_TRUE(RemoveDeletedBanks(Db(), fLabels, fReport));

    EXPECT_EQ(BankRows("BIG"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[banks] WHERE [filename] = 'BIG'"), 0);
    EXPECT_EQ(BankRows("AB"), abRows);
}

// A parameterized suite needs its own instantiation; the one for PurgeTest doesn't cover tests
// declared with this derived fixture.
TH_INSTANTIATE_DB_TEST(BigBankPurge);

} // namespace
