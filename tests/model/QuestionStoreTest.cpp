// The question store on both backends: a load leaves no table behind, each write mode against a row that is or
// is not there, rows other users changed or took meanwhile, and a failed save leaving the rows as they were.
#include "model/QuestionStore.h"
#include "data/DbTransaction.h"
#include "data/Maintenance.h"
#include "data/RowVersion.h"
#include "model/BankRows.h"
#include "tests/common/TestSupport.h"
#include "tests/model/OSCEStationTestSupport.h"
#include "tests/model/QuestionTestSupport.h"

#include <QProcess>
#include <QSqlError>
#include <QThread>

#include <cstdio>
#include <gtest/gtest.h>

namespace
{

class QuestionStore : public QuestionDbTest
{
protected:
    // Question 5 of BANKA, stored whole with one category and one keyword.
    void StoreFive()
    {
        auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 3, 0);
        q->SetNumber(5);
        q->SetTitle(QStringLiteral("stored"));
        q->Categories().Add(QStringLiteral("12"));
        q->Keywords().Add(QStringLiteral("hand"));
        InsertQuestion(*q);
    }
    // Questions 5 and 6 of BANKA, each linked to the other.
    void StoreFiveAndSixLinked()
    {
        for (const auto &[number, other] : {std::pair{5, 6}, std::pair{6, 5}}) {
            auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 3, 0);
            q->SetNumber(number);
            q->Linked().Add(QString::number(other));
            InsertQuestion(*q);
        }
    }
    QStringList Titles(int number)
    {
        QStringList titles;
        QSqlQuery q = Sql("SELECT [title] FROM [dbo].[qn] WHERE [bank] = 'BANKA' AND [number] = ?", {number});
        while (q.next())
            titles << q.value(0).toString();
        return titles;
    }
    QStringList Categories(int number)
    {
        QStringList list;
        QSqlQuery q = Sql("SELECT [catnumber] FROM [dbo].[qncat] WHERE [bank] = 'BANKA' AND [qnnumber] = ? "
                          "ORDER BY [catnumber]",
                          {number});
        while (q.next())
            list << q.value(0).toString();
        return list;
    }
    void RefuseCategoryRows() { RefuseWrites("qncat", {"INSERT"}, "refused"); }
};

TEST_P(QuestionStore, ALoadReadsTheQuestionAndLeavesNoTableBehind)
{
    StoreFive();
    TQuestion q;
    ASSERT_TRUE(TQuestionStore::Load(q, QStringLiteral("BANKA"), 5, llAll));
    EXPECT_EQ(q.Title(), QStringLiteral("stored"));
    EXPECT_EQ(q.Categories().CommaText(), QStringLiteral("12"));
    EXPECT_EQ(q.Texts().size(), 1u);
    EXPECT_EQ(q.Table(), nullptr);
    EXPECT_FALSE(q.ReadOnly());

    TQuestion missing;
    EXPECT_FALSE(TQuestionStore::Load(missing, QStringLiteral("BANKA"), 6, llAll));
    EXPECT_EQ(missing.Table(), nullptr);
    EXPECT_FALSE(TQuestionStore::Load(missing, QStringLiteral("BANKA"), 5, llAll, 0)) << "no stored version 0";
}

// A title cut to its column keeps whole characters: an emoji across the cut goes whole instead of leaving half
// of it, which each backend stores as a different wrong character.
TEST_P(QuestionStore, ATitleCutToItsColumnKeepsWholeCharacters)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 3, 0);
    q->SetNumber(7);
    q->SetTitle(QString(99, 'a') + emoji + QStringLiteral("tail"));
    InsertQuestion(*q);
    EXPECT_EQ(Titles(7), QStringList{QString(99, 'a')});
    TQuestion loaded;
    ASSERT_TRUE(TQuestionStore::Load(loaded, QStringLiteral("BANKA"), 7, llAll));
    EXPECT_EQ(loaded.Title(), QString(99, 'a'));
}

TEST_P(QuestionStore, EachWriteModeAgainstARowThatIsOrIsNotThere)
{
    const struct {
        TRowWrite Mode;
        bool There;
        bool Written;
        QStringList Five; // titles of number 5 afterwards
        int NumberAfter;
    } cases[] = {
        {TRowWrite::EditOrAdd, true, true, {"mine"}, 5},
        {TRowWrite::EditOrAdd, false, true, {"mine"}, 5},
        {TRowWrite::EditOnly, true, true, {"mine"}, 5},
        {TRowWrite::EditOnly, false, false, {}, 5},
        {TRowWrite::AddOnly, true, false, {"stored"}, 5},
        {TRowWrite::AddOnly, false, true, {"mine"}, 5},
        // The number is taken: the question goes in under the bank's next one.
        {TRowWrite::Add, true, true, {"stored"}, 6},
        {TRowWrite::Add, false, true, {"mine"}, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Mode) << (c.There ? " there" : " not there"));
        Exec("DELETE FROM [dbo].[qn]");
        Exec("DELETE FROM [dbo].[qncat]");
        if (c.There)
            StoreFive();
        auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 3, 0);
        q->SetNumber(5);
        q->SetTitle(QStringLiteral("mine"));
        q->Categories().Add(QStringLiteral("30"));
        EXPECT_EQ(TQuestionStore::Save(*q, llAll, c.Mode), c.Written);
        EXPECT_EQ(q->Table(), nullptr);
        EXPECT_EQ(Titles(5), c.Five);
        EXPECT_EQ(q->Number(), c.NumberAfter);
        if (c.Written) {
            EXPECT_EQ(Titles(c.NumberAfter).value(0), QStringLiteral("mine"));
            EXPECT_EQ(Categories(c.NumberAfter), QStringList{"30"});
        }
        EXPECT_FALSE(InTransaction(Db()));
    }
}

TEST_P(QuestionStore, AWriteGoesToTheRowAsAnotherUserLeftIt)
{
    StoreFive();
    TQuestion mine;
    ASSERT_TRUE(TQuestionStore::Load(mine, QStringLiteral("BANKA"), 5, llAll));
    QSqlDatabase other = OpenSecondConnection();
    ExecSql(other, QStringLiteral("UPDATE [dbo].[qn] SET [comments] = 'theirs' WHERE [bank] = 'BANKA' AND "
                                  "[number] = 5"));
    mine.SetTitle(QStringLiteral("mine"));
    EXPECT_TRUE(TQuestionStore::Save(mine, llAll));
    EXPECT_EQ(Titles(5), QStringList{"mine"}) << "one row, replaced, not a second one";

    // Removed by another user since the load: a write that only edits leaves it gone.
    ExecSql(other, QStringLiteral("DELETE FROM [dbo].[qn] WHERE [bank] = 'BANKA' AND [number] = 5"));
    mine.SetStatus(qstDeleted);
    EXPECT_FALSE(TQuestionStore::Save(mine, 1, TRowWrite::EditOnly));
    EXPECT_TRUE(Titles(5).isEmpty());

    // A number another user took after it was chosen: adding only is refused, adding takes the next one.
    ExecSql(other, QStringLiteral("INSERT INTO [dbo].[qn] ([bank], [number], [version], [title], [status], [style]) "
                                  "VALUES ('BANKA', 7, -1, 'theirs', 2, 0)"));
    auto late = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 3, 0);
    late->SetNumber(7);
    late->SetTitle(QStringLiteral("late"));
    EXPECT_FALSE(TQuestionStore::Save(*late, 1, TRowWrite::AddOnly));
    EXPECT_EQ(Titles(7), QStringList{"theirs"});
    EXPECT_TRUE(TQuestionStore::Save(*late, llAll, TRowWrite::Add));
    EXPECT_EQ(late->Number(), 8);
    EXPECT_EQ(Titles(8), QStringList{"late"});
}

// Two workstations open the same question or station; the first saves. The second one's save then writes
// nothing, neither the row nor its style table, and says who saved first; after a reload it saves, and kept as a
// new question its work goes in whole under the next number.
TEST_P(QuestionStore, ASaveOvertakenByAnotherSessionWritesNothingAndSaysWho)
{
    struct Kind {
        const char *name;
        std::function<std::unique_ptr<TQuestion>()> make;
        const char *styleTable;
    };
    const std::vector<Kind> kinds = {
        {"question",
         [] {
             auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 3, 0);
             q->SetNumber(5);
             return q;
         },
         "sca"},
        {"station", [] { return MakeStationQuestion(2, 5); }, "osce"},
    };
    const auto stem = [](TQuestion &q) { return PlainText(q.Text(0)->Text()); };
    const auto edit = [](TQuestion &q, const QString &text) {
        q.SetTitle(text);
        q.Text(0)->SetText(Rtf(text));
    };
    const auto stored = [&](int number) {
        TQuestion q;
        EXPECT_TRUE(TQuestionStore::Load(q, QStringLiteral("BANKA"), number, llAll));
        return std::make_pair(q.Title(), stem(q));
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        Exec("DELETE FROM [dbo].[qn]");
        Exec("DELETE FROM [dbo].[kwd]");
        Exec(QStringLiteral("DELETE FROM [dbo].[%1]").arg(kind.styleTable));
        auto original = kind.make();
        InsertQuestion(*original);
        const int styleRows = CountRows(
            Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[%1] WHERE [qnnumber] = 5").arg(kind.styleTable));

        TQuestion mine;
        ASSERT_TRUE(TQuestionStore::Load(mine, QStringLiteral("BANKA"), 5, llAll));
        {
            TOtherSession alice(OpenSecondConnection(), QStringLiteral("alice"));
            TQuestion theirs;
            ASSERT_TRUE(TQuestionStore::Load(theirs, QStringLiteral("BANKA"), 5, llAll));
            edit(theirs, QStringLiteral("alice's"));
            ASSERT_TRUE(TQuestionStore::Save(theirs, llAll));
        }
        const QDateTime afterAlice = QDateTime::currentDateTime();

        edit(mine, QStringLiteral("mine"));
        mine.Keywords().Add(QStringLiteral("added"));
        try {
            TQuestionStore::Save(mine, llAll);
            ADD_FAILURE() << "the overtaken save was not refused";
        } catch (const EChangedByOther &e) {
            EXPECT_EQ(e.Who(), QStringLiteral("alice"));
            EXPECT_TRUE(e.When().isValid());
            EXPECT_LE(std::abs(e.When().secsTo(afterAlice)), 60);
            EXPECT_TRUE(e.Message().contains(QStringLiteral("alice on "))) << e.Message().toStdString();
        }
        EXPECT_FALSE(InTransaction(Db()));
        EXPECT_EQ(stored(5), std::make_pair(QStringLiteral("alice's"), QStringLiteral("alice's")));
        EXPECT_EQ(
            CountRows(Db(),
                      QStringLiteral("SELECT COUNT(*) FROM [dbo].[%1] WHERE [qnnumber] = 5").arg(kind.styleTable)),
            styleRows);
        EXPECT_EQ(CountRows(Db(), "SELECT COUNT(*) FROM [dbo].[kwd] WHERE [qnnumber] = 5 AND [keyword] = 'added'"), 0);
        EXPECT_EQ(mine.Title(), QStringLiteral("mine")) << "the user's work stays with the question";
        EXPECT_EQ(stem(mine), QStringLiteral("mine"));

        // Kept as a new question: the user's text goes in under the bank's next number, the other's stays.
        TQuestion kept;
        kept.Assign(&mine);
        TQuestionStore::SaveAsNew(kept);
        EXPECT_EQ(kept.Number(), 6);
        EXPECT_EQ(stored(6), std::make_pair(QStringLiteral("mine"), QStringLiteral("mine")));
        EXPECT_EQ(stored(5), std::make_pair(QStringLiteral("alice's"), QStringLiteral("alice's")));

        // Reloaded, the question is the other's and saves over it; saved again, it still does.
        ASSERT_TRUE(TQuestionStore::Load(mine, QStringLiteral("BANKA"), 5, llAll));
        EXPECT_EQ(mine.Title(), QStringLiteral("alice's"));
        edit(mine, QStringLiteral("mine, after a reload"));
        EXPECT_TRUE(TQuestionStore::Save(mine, llAll));
        edit(mine, QStringLiteral("mine, twice"));
        EXPECT_TRUE(TQuestionStore::Save(mine, llAll));
        EXPECT_EQ(stored(5), std::make_pair(QStringLiteral("mine, twice"), QStringLiteral("mine, twice")));
    }
}

// Another program's session as its user (the third argument): reads question 5 of BANKA, says "loaded", and on a
// line from the test saves it with its user's name as the title. Ends with 0 when saved, 3 when refused because
// someone else saved first (saying who on standard output), 1 on any other failure.
// In another program's session on the test's database (its user named when given): reads the question of BANKA
// with the number, says "loaded" and waits for a line from the test. Gives 0 then, 1 when the question could not
// be read, 2 when the test ended first.
int LoadAndAwaitGo(const QStringList &arguments, TQuestion &question, int number, const QString &user = {})
{
    AttachChildDatabase(arguments);
    Defaults->Languages = 1;
    Defaults->Language = 0;
    Defaults->ObjectivesTable = false;
    if (!user.isEmpty())
        Defaults->SetCurrentUser(user, false);
    if (!TQuestionStore::Load(question, QStringLiteral("BANKA"), number, llAll))
        return 1;
    std::printf("loaded\n");
    std::fflush(stdout);
    char go[8];
    return std::fgets(go, sizeof go, stdin) ? 0 : 2;
}

TH_TEST_CHILD(EditQuestionFive)
{
    try {
        const QString user = arguments.value(2);
        TQuestion question;
        if (const int notReady = LoadAndAwaitGo(arguments, question, 5, user))
            return notReady;
        question.SetTitle(user);
        try {
            TQuestionStore::Save(question, llAll);
        } catch (const EChangedByOther &e) {
            std::printf("refused: %s\n", qPrintable(e.Who()));
            std::fflush(stdout);
            return 3;
        }
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

// Two program processes open the same question; the one that saves second is refused and told who saved first,
// and the first one's title stands.
TEST_P(QuestionStore, OfTwoProgramsThatOpenedAQuestionTheSecondToSaveIsRefused)
{
    StoreFive();
    std::vector<std::unique_ptr<QProcess>> users;
    for (const char *user : {"anna", "ben"}) {
        users.push_back(testsupport::StartTestChild("EditQuestionFive", ChildDatabaseArguments() << user));
        ASSERT_TRUE(users.back());
    }
    for (auto &user : users)
        ASSERT_EQ(testsupport::WaitForLine(*user, {QStringLiteral("loaded")}), QStringLiteral("loaded"));
    for (auto &user : users) {
        user->write("go\n");
        user->waitForBytesWritten(10000);
        ASSERT_TRUE(user->waitForFinished(60000)) << "a save did not end";
    }
    EXPECT_EQ(users[0]->exitCode(), 0) << users[0]->readAllStandardError().toStdString();
    EXPECT_EQ(users[1]->exitCode(), 3) << users[1]->readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(users[1]->readAllStandardOutput()).trimmed(), QStringLiteral("refused: anna"));
    EXPECT_EQ(Titles(5), QStringList{"anna"});
}

// Another program's session: reads the question of the bank whose number is the third argument, says "loaded",
// and on a line from the test saves it as it was read, links and all. Ends with 0 when saved; otherwise says
// "failed: " and the message on standard output and ends with 1 (2 when the test ended first).
TH_TEST_CHILD(SaveLinkedQuestion)
{
    try {
        TQuestion question;
        if (const int notReady = LoadAndAwaitGo(arguments, question, arguments.value(2).toInt()))
            return notReady;
        TQuestionStore::Save(question, llAll);
        return 0;
    } catch (const std::exception &e) {
        std::printf("failed: %s\n", e.what());
        std::fflush(stdout);
        return 1;
    }
}

// Two programs save two questions linked to each other at the same moment, each naming the other first. A third
// session holds the link rows until both saves wait for them, so both start on them together: whichever order
// each names its links in, both saves go in and the pair of links is stored once each way.
TEST_P(QuestionStore, TwoProgramsSavingQuestionsLinkedToEachOtherBothGoIn)
{
    if (IsSQLite())
        GTEST_SKIP() << "the embedded database lets one writer in at a time";
    StoreFiveAndSixLinked();
    const QString links = QStringLiteral("SELECT COUNT(*) FROM [dbo].[qnqn] WHERE [bank] = 'BANKA' AND [link] = 1 "
                                         "AND (([qnnumber1] = 5 AND [qnnumber2] = 6) OR ([qnnumber1] = 6 AND "
                                         "[qnnumber2] = 5))");
    ASSERT_EQ(CountRows(Db(), links), 2);

    std::vector<std::unique_ptr<QProcess>> users;
    for (const char *number : {"5", "6"}) {
        users.push_back(testsupport::StartTestChild("SaveLinkedQuestion", ChildDatabaseArguments() << number));
        ASSERT_TRUE(users.back());
    }
    for (auto &user : users)
        ASSERT_EQ(testsupport::WaitForLine(*user, {QStringLiteral("loaded")}), QStringLiteral("loaded"));

    QSqlDatabase holder = OpenSecondConnection();
    QSqlQuery hold(holder);
    ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN")));
    ASSERT_TRUE(hold.exec(QStringLiteral("SELECT id FROM qnqn FOR UPDATE"))) << hold.lastError().text().toStdString();
    for (auto &user : users) {
        user->write("go\n");
        user->waitForBytesWritten(10000);
    }
    // Both saves are waiting on a lock (the rows the holder has, or each other's) before the rows are let go.
    int waiting = 0;
    for (int tries = 0; tries < 200 && waiting < 2; ++tries) {
        QThread::msleep(50);
        QSqlQuery q = Sql(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                         "AND wait_event_type = 'Lock'"));
        waiting = q.next() ? q.value(0).toInt() : 0;
    }
    EXPECT_EQ(waiting, 2) << "the two saves did not both come to the link rows";
    ASSERT_TRUE(hold.exec(QStringLiteral("COMMIT")));

    for (auto &user : users) {
        ASSERT_TRUE(user->waitForFinished(60000)) << "a save did not end";
        EXPECT_EQ(user->exitCode(), 0) << user->readAllStandardOutput().toStdString()
                                       << user->readAllStandardError().toStdString();
    }
    EXPECT_EQ(CountRows(Db(), links), 2);
    EXPECT_EQ(CountRows(Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[qnqn]")), 2);
}

// Another program's session, the administrator's: says "ready", and on a line from the test purges what is
// deleted, the bank's deleted questions ("question"), or deletes the bank and purges it ("bank"). Ends with 0 when the
// purge went through; otherwise says "failed: " and the message on standard output and ends with 1.
TH_TEST_CHILD(PurgeDeleted)
{
    try {
        AttachChildDatabase(arguments);
        std::printf("ready\n");
        std::fflush(stdout);
        char go[8];
        if (!std::fgets(go, sizeof go, stdin))
            return 2;
        TMaintenanceLabels labels;
        TMaintenanceReport report;
        if (arguments.value(2) == QLatin1String("bank")) {
            BankRows::WriteStatus(QStringLiteral("BANKA"), bsDeleted);
            RemoveDeletedBanks(MainConnection(), labels, report);
        } else
            RemoveDeletedQuestions(MainConnection(), QStringLiteral("BANKA"), labels, report);
        return 0;
    } catch (const std::exception &e) {
        std::printf("failed: %s\n", e.what());
        std::fflush(stdout);
        return 1;
    }
}

class QuestionPurge : public QuestionStore
{
protected:
    // Questions 5 and 6 are linked to each other. A program saves 5 with its links while another purges (the
    // deleted question 6, which beforeSql marks so, or the bank it deletes then), both let in at the same moment: a
    // third session holds the link rows until the save waits for them and the purge waits too, then lets go. Both go
    // through, one after the other, and what the purge removes is gone.
    void PurgeWhileALinkSaveWaits(const char *purge, const char *beforeSql = nullptr)
    {
        if (IsSQLite())
            GTEST_SKIP() << "the embedded database lets one writer in at a time";
        StoreFiveAndSixLinked();
        if (beforeSql)
            Sql(beforeSql);
        std::unique_ptr<QProcess> saver =
            testsupport::StartTestChild("SaveLinkedQuestion", ChildDatabaseArguments() << QStringLiteral("5"));
        std::unique_ptr<QProcess> purger =
            testsupport::StartTestChild("PurgeDeleted", ChildDatabaseArguments() << QLatin1String(purge));
        ASSERT_TRUE(saver && purger);
        ASSERT_EQ(testsupport::WaitForLine(*saver, {QStringLiteral("loaded")}), QStringLiteral("loaded"));
        ASSERT_EQ(testsupport::WaitForLine(*purger, {QStringLiteral("ready")}), QStringLiteral("ready"));

        QSqlDatabase holder = OpenSecondConnection();
        QSqlQuery hold(holder);
        ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(hold.exec(QStringLiteral("SELECT id FROM qnqn FOR UPDATE")))
            << hold.lastError().text().toStdString();
        const auto waitFor = [&](int sessions) {
            int waiting = 0;
            for (int tries = 0; tries < 200 && waiting < sessions; ++tries) {
                QThread::msleep(50);
                QSqlQuery q = Sql(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                 "current_database() AND wait_event_type = 'Lock'"));
                waiting = q.next() ? q.value(0).toInt() : 0;
            }
            return waiting;
        };
        saver->write("go\n");
        saver->waitForBytesWritten(10000);
        EXPECT_EQ(waitFor(1), 1) << "the save did not come to the link rows";
        purger->write("go\n");
        purger->waitForBytesWritten(10000);
        EXPECT_EQ(waitFor(2), 2) << "the purge did not wait";
        ASSERT_TRUE(hold.exec(QStringLiteral("COMMIT")));

        for (QProcess *p : {saver.get(), purger.get()}) {
            ASSERT_TRUE(p->waitForFinished(60000)) << "a session did not end";
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString()
                                        << p->readAllStandardError().toStdString();
        }
    }
};

// The purge waits for the save, so no link of the save is left pointing at the question it removed.
TEST_P(QuestionPurge, ADeletedQuestionsPurgeAndALinkSaveOfItBothGoIn)
{
    PurgeWhileALinkSaveWaits("question", "UPDATE [dbo].[qn] SET [status] = 3 WHERE [bank] = 'BANKA' AND [number] = 6");
    if (IsSkipped() || HasFatalFailure())
        return;
    EXPECT_EQ(CountRows(Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[qn] WHERE [number] = 6")), 0);
    EXPECT_EQ(CountRows(Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[qn] WHERE [number] = 5")), 1);
    EXPECT_EQ(CountRows(Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[qnqn]")), 0);
}

// The bank is deleted only once the save that holds it has ended; its purge then takes everything.
TEST_P(QuestionPurge, ABankDeletedAndPurgedWhileALinkSaveInItWaitsTakesAllOfIt)
{
    PurgeWhileALinkSaveWaits("bank");
    if (IsSkipped() || HasFatalFailure())
        return;
    for (const QString &table : BankContentTables())
        EXPECT_EQ(CountRows(Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[%1] WHERE [bank] = 'BANKA'").arg(table)),
                  0)
            << table.toStdString();
}

TEST_P(QuestionStore, AFailedSaveLeavesTheStoredRowsAsTheyWere)
{
    StoreFive();
    RefuseCategoryRows();
    TQuestion q;
    ASSERT_TRUE(TQuestionStore::Load(q, QStringLiteral("BANKA"), 5, llAll));
    q.SetTitle(QStringLiteral("mine"));
    q.Categories().Clear();
    q.Categories().Add(QStringLiteral("30"));
    EXPECT_ANY_THROW(TQuestionStore::Save(q, llAll));
    EXPECT_EQ(q.Table(), nullptr);
    EXPECT_FALSE(InTransaction(Db()));
    EXPECT_EQ(Titles(5), QStringList{"stored"});
    EXPECT_EQ(Categories(5), QStringList{"12"}) << "the old categories were not removed";
    EXPECT_EQ(q.Title(), QStringLiteral("mine")) << "the question keeps what was being saved";

    // A new question whose save fails leaves no row to hold its number.
    auto fresh = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 3, 0);
    fresh->SetNumber(9);
    fresh->Categories().Add(QStringLiteral("30"));
    EXPECT_ANY_THROW(TQuestionStore::Save(*fresh, llAll, TRowWrite::AddOnly));
    EXPECT_TRUE(Titles(9).isEmpty());
}

TEST_P(QuestionStore, UndeleteAndTheRemovalOfAnUnsavedHeader)
{
    StoreFive();
    TQuestion q;
    ASSERT_TRUE(TQuestionStore::Load(q, QStringLiteral("BANKA"), 5, 1));
    EXPECT_FALSE(TQuestionStore::Undelete(q)) << "not deleted";
    Exec("UPDATE [dbo].[qn] SET [status] = 3 WHERE [number] = 5");
    ASSERT_TRUE(TQuestionStore::Load(q, QStringLiteral("BANKA"), 5, 1));
    EXPECT_TRUE(TQuestionStore::Undelete(q));
    EXPECT_EQ(q.Table(), nullptr);
    QSqlQuery status = Sql("SELECT [status] FROM [dbo].[qn] WHERE [number] = 5");
    ASSERT_TRUE(status.next());
    EXPECT_EQ(status.value(0).toInt(), int(qstActive));

    // Only a header still new goes: one saved since stays.
    TQuestionStore::RemoveUnsaved(QStringLiteral("BANKA"), 5);
    EXPECT_EQ(Titles(5), QStringList{"stored"});
    Exec("UPDATE [dbo].[qn] SET [status] = 5 WHERE [number] = 5");
    TQuestionStore::RemoveUnsaved(QStringLiteral("BANKA"), 5);
    EXPECT_TRUE(Titles(5).isEmpty());
}

} // namespace

TH_INSTANTIATE_DB_TEST(QuestionStore);
TH_INSTANTIATE_DB_TEST(QuestionPurge);
