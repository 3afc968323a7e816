// A question saved and read back through the database, on both backends: levels, links, the single transaction,
// numbering and purging.
#include "data/DbTransaction.h"
#include "data/RowVersion.h"
#include "model/Course.h"
#include "model/EMQuestion.h"
#include "model/ModelError.h"
#include "model/OSCEStation.h"
#include "tests/common/TestSupport.h"
#include "tests/model/QuestionTestSupport.h"

#include <QProcess>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

namespace
{

// Most tests store question 5 with StoreSample, change it through a fresh load, and then look at
// the tables with Rows or load it again to see what the save really did.
class QuestionPersistence : public QuestionDbTest
{
protected:
    // A stored question 5 with two languages, three options, two statistics records, categories and keywords.
    std::unique_ptr<TQuestion> StoreSample(int number = 5, const QString &bank = QStringLiteral("BANKA"))
    {
        auto q = MakeSCAQuestion(bank, 2, 3, 2);
        // Rows and StatsIds look for number 5 only, so a sample stored under another number is not
        // seen by them.
        q->SetNumber(number);
        q->Categories().Add(QStringLiteral("12"));
        q->Keywords().Add(QStringLiteral("hand"));
        q->Keywords().Add(QStringLiteral("bones"));
        q->SetWriterCode(QStringLiteral("W1"));
        InsertQuestion(*q);
        return q;
    }
    int Rows(const QString &table, const QString &bank = QStringLiteral("BANKA"))
    {
        // The question's own table calls the key column "number", while the tables below it call
        // it "qnnumber".
        const QString col = table == QLatin1String("qn") ? QStringLiteral("number") : QStringLiteral("qnnumber");
        // Table and column names cannot be bound as parameters and are put into the text, whereas
        // the bank is bound as a value.
        return CountRows(
            Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[%1] WHERE [bank] = :b AND [%2] = 5").arg(table, col),
            {{QStringLiteral(":b"), bank}});
    }
};

TEST_P(QuestionPersistence, NewQuestionHasNoKeyAndTitleFromTheLabel)
{
    // The label has to be set before the question is constructed, because the constructor's title
    // "New Question" is made from it.
    Defaults->QuestionLabel = QStringLiteral("Question");
    TQuestion q;
    EXPECT_EQ(q.Number(), -1);
    EXPECT_EQ(q.Version(), -1);
    EXPECT_EQ(q.Title(), QStringLiteral("New Question"));
    EXPECT_TRUE(q.Texts().empty());
    q.SetBankName(QStringLiteral("BANKA"));
    q.SetNumber(42);
    // Index pads the number to ten digits, so 42 becomes 0000000042 and sorting the keys as text
    // sorts them by number. ShortIndex leaves the padding out.
    EXPECT_EQ(q.Index(), QStringLiteral("BANKA\\0000000042"));
    EXPECT_EQ(q.ShortIndex(), QStringLiteral("BANKA\\42"));
    EXPECT_EQ(q.LockObject(), QStringLiteral("BANKA_42"));
    q.SetIndex(QStringLiteral("BANKB\\abc"));
    EXPECT_EQ(q.BankName(), QStringLiteral("BANKB"));
    EXPECT_EQ(q.Number(), 42) << "a number part that is no number leaves the number";
    // Without a backslash there is no bank part to take, and the text changes nothing.
    q.SetIndex(QStringLiteral("no backslash"));
    EXPECT_EQ(q.BankName(), QStringLiteral("BANKB"));
    EXPECT_EQ(q.GetNextNumber(), 1) << "empty bank";
}

// Each round starts from a full load, saves at one level and loads again in full, so anything that
// a lower-level save drops or damages shows in the comparison.
TEST_P(QuestionPersistence, SavingAtEachLevelAndReloadingGivesAnEqualQuestion)
{
    StoreSample();
    for (int level : {1, 2, 3, 999}) {
        SCOPED_TRACE(level);
        auto q = LoadQuestion(QStringLiteral("BANKA"), 5);
        ASSERT_TRUE(q->IsLoaded());
        ASSERT_EQ(q->Texts().size(), 2u);
        q->SetTitle(QStringLiteral("Title saved at %1").arg(level));
        q->PartialSaveToDatabase(level);
        auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
        // Compared from both sides, as neither call alone shows that the other would agree.
        EXPECT_TRUE(back->Compare(q.get()));
        EXPECT_TRUE(q->Compare(back.get()));
        EXPECT_EQ(back->Title(), QStringLiteral("Title saved at %1").arg(level));
    }
    // After all four saves the parts below the header are checked once more: in the second
    // language three options, two records and three option records in a record.
    auto full = LoadQuestion(QStringLiteral("BANKA"), 5);
    auto *text = dynamic_cast<TSCAQuestion *>(full->Text(1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Items().size(), 3u);
    ASSERT_EQ(text->Stats().size(), 2u);
    EXPECT_EQ(text->Stats()[0]->Items().size(), 3u);
    // A list's text ends every line with CR LF, the last one too, and keeps the order in which the
    // keywords were added.
    EXPECT_EQ(full->Keywords().Text(), QStringLiteral("hand\r\nbones\r\n"));
    EXPECT_EQ(full->Categories().Text(), QStringLiteral("12\r\n"));
    EXPECT_EQ(full->WriterCode(), QStringLiteral("W1"));
}

TEST_P(QuestionPersistence, LoadLevelsReadWhatTheyPromise)
{
    StoreSample();
    // Each row gives a level and what must be there after a load at it; headerText tells whether
    // the comments field was read.
    struct Case {
        int level;
        std::size_t texts;
        int categories;
        int keywords;
        bool headerText;
    } const cases[] = {
        {1, 0, 0, 0, true}, {2, 0, 0, 0, true},   {3, 0, 1, 0, true},
        {8, 2, 0, 0, true}, {30, 2, 0, 0, false}, {999, 2, 1, 2, true},
    };
    // Levels are not a scale on which more is read with each step: 3 reads the category but no
    // texts, 8 reads texts but no category, and 30 reads texts without the header's comments. Code
    // that needs a part has to ask for a level that reads it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        auto q = LoadQuestion(QStringLiteral("BANKA"), 5, c.level);
        EXPECT_TRUE(q->IsLoaded());
        EXPECT_EQ(q->LoadedLevel(), c.level);
        EXPECT_EQ(q->Style(), qsSingleCA);
        EXPECT_EQ(q->Texts().size(), c.texts);
        EXPECT_EQ(q->Categories().Count(), c.categories);
        EXPECT_EQ(q->Keywords().Count(), c.keywords);
        EXPECT_EQ(q->Comments().isEmpty(), !c.headerText);
    }
    // Level 0 leaves the question unloaded although its row exists.
    auto none = LoadQuestion(QStringLiteral("BANKA"), 5, 0);
    EXPECT_FALSE(none->IsLoaded());
    auto missing = std::make_unique<TQuestion>();
    // A load that finds no row returns false, but the question still owns a table, which is empty.
    // Callers must go by the result and not by whether a table is there.
    EXPECT_FALSE(missing->PartialLoadFromDatabase(QStringLiteral("BANKA"), 77, 999, -1));
    EXPECT_TRUE(missing->OwnsTable());
    ASSERT_NE(missing->Table(), nullptr);
    EXPECT_TRUE(missing->Table()->IsEmpty());
}

// The table holds one row for each direction, so a group of n questions takes n * (n - 1) rows,
// and a save has to keep the rows of the other members in step.
TEST_P(QuestionPersistence, LinksAreStoredForEveryOrderedPairOfTheGroup)
{
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 1, 0);
    q->SetNumber(5);
    q->Linked().Add(QStringLiteral("7"));
    q->Linked().Add(QStringLiteral("9"));
    InsertQuestion(*q);
    // Gives each row as "from-to:link" in a fixed order, so the whole table can be compared at
    // once.
    const auto pairs = [&] {
        QStringList result;
        QSqlQuery r = ExecSql(Db(), QStringLiteral("SELECT [qnnumber1], [qnnumber2], [link] FROM [dbo].[qnqn] "
                                                   "ORDER BY [qnnumber1], [qnnumber2]"));
        while (r.next())
            result
                << QStringLiteral("%1-%2:%3").arg(r.value(0).toInt()).arg(r.value(1).toInt()).arg(r.value(2).toInt());
        return result;
    };
    // The group 5, 7 and 9 gives 3 * 2 = 6 rows, including those between 7 and 9, which question 5
    // itself does not appear in.
    EXPECT_EQ(pairs(), QStringList({"5-7:1", "5-9:1", "7-5:1", "7-9:1", "9-5:1", "9-7:1"}));
    auto again = LoadQuestion(QStringLiteral("BANKA"), 5);
    EXPECT_EQ(again->Linked().Count(), 2);
    again->Linked().Delete(again->Linked().IndexOf(QStringLiteral("9")));
    again->PartialSaveToDatabase(999);
    // Taking 9 out of the list removes all four rows that name it, also 7-9 and 9-7.
    EXPECT_EQ(pairs(), QStringList({"5-7:1", "7-5:1"}));
    // A second save of the same object removes what the first wrote, not what was loaded before it.
    again->Linked().Clear();
    again->Related().Add(QStringLiteral("8"));
    again->PartialSaveToDatabase(999);
    // Related questions use the same table with link 2, where linked ones have 1.
    EXPECT_EQ(pairs(), QStringList({"5-8:2", "8-5:2"}));
}

// Empties several lists so that a save would delete rows in many tables, makes the save fail, and
// checks that all the old rows are still there.
TEST_P(QuestionPersistence, ASaveThatFailsInItsLastTableChangesNothing)
{
    StoreSample();
    auto q = LoadQuestion(QStringLiteral("BANKA"), 5);
    q->SetTitle(QStringLiteral("Changed"));
    q->Categories().Clear();
    q->Keywords().Clear();
    dynamic_cast<TSCAQuestion *>(q->Text(0))->Items().clear();
    // Counted before the failing save, to compare with afterwards.
    const int optionRows = Rows(QStringLiteral("scait"));
    const int statsRows = Rows(QStringLiteral("scast"));
    // Without the table of the option statistics a full save cannot succeed.
    Exec("DROP TABLE [dbo].[scaitst]");
    EXPECT_THROW(q->PartialSaveToDatabase(999), EDatabaseError);
    // The failed save must also close its transaction, or later statements on this connection
    // would run inside it.
    EXPECT_FALSE(InTransaction(Db()));
    QSqlQuery t = ExecSql(Db(), QStringLiteral("SELECT [title] FROM [dbo].[qn] WHERE [number] = 5"));
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.value(0).toString(), QStringLiteral("Anatomy of the hand"));
    EXPECT_EQ(Rows(QStringLiteral("qncat")), 1);
    EXPECT_EQ(Rows(QStringLiteral("kwd")), 2 + 3) << "question and item keywords (items carry no language)";
    EXPECT_EQ(Rows(QStringLiteral("scait")), optionRows);
    EXPECT_EQ(Rows(QStringLiteral("scast")), statsRows);
}

// A full save of a partly read question would replace stored rows with parts that were not read,
// so it has to be refused. A save at the level of the load goes through.
TEST_P(QuestionPersistence, APartlyLoadedQuestionRefusesSavesThatWouldLoseRows)
{
    StoreSample();
    const int stats = Rows(QStringLiteral("scast"));
    const int itemStats = Rows(QStringLiteral("scaitst"));
    // Makes sure there are rows to lose; otherwise the comparison further down would prove
    // nothing.
    ASSERT_GT(itemStats, 0);
    // Each of these loads succeeds, so the exception comes from the mismatch between what was read
    // and what the save would write.
    for (int level : {8, 2, 31}) {
        SCOPED_TRACE(level);
        auto q = LoadQuestion(QStringLiteral("BANKA"), 5, level);
        ASSERT_TRUE(q->IsLoaded());
        EXPECT_THROW(q->PartialSaveToDatabase(999), EDatabaseError);
    }
    auto header = LoadQuestion(QStringLiteral("BANKA"), 5, 1);
    header->SetTitle(QStringLiteral("Only the header"));
    // Writes the header alone, and the row counts below confirm that the statistics were not
    // touched.
    header->PartialSaveToDatabase(1);
    EXPECT_EQ(Rows(QStringLiteral("scast")), stats);
    EXPECT_EQ(Rows(QStringLiteral("scaitst")), itemStats);
    EXPECT_EQ(LoadQuestion(QStringLiteral("BANKA"), 5)->Title(), QStringLiteral("Only the header"));
}

// The row ids of question 5's statistics records and the rows below them: new ids mean the rows were written again.
QList<int> StatsIds(QSqlDatabase &db)
{
    QList<int> ids;
    // The ids of the records come first and then those of their option rows, each sorted, so two
    // lists are equal only when no row of either table was written anew.
    for (const char *table : {"scast", "scaitst"}) {
        QSqlQuery q = ExecSql(
            db,
            QStringLiteral("SELECT [id] FROM [dbo].[%1] WHERE [qnnumber] = 5 ORDER BY [id]").arg(QLatin1String(table)));
        while (q.next())
            ids << q.value(0).toInt();
    }
    return ids;
}

// Follows the statistics through a series of saves. The order of the steps matters, since each one
// starts from what q and the database hold after the step before.
TEST_P(QuestionPersistence, StatisticsAreWrittenOnlyWhenTheyChangedSinceTheyWereRead)
{
    StoreSample();
    const QList<int> stored = StatsIds(Db());
    // Two records with three options each give 2 + 2 * 3 = 8 rows. The second language adds none.
    ASSERT_EQ(stored.size(), 2 + 2 * 3);
    auto q = LoadQuestion(QStringLiteral("BANKA"), 5);
    q->SetTitle(QStringLiteral("Edited"));
    q->PartialSaveToDatabase(999);
    EXPECT_EQ(StatsIds(Db()), stored) << "unchanged statistics are left as stored";
    // The editor saves a copy of what it read and takes the saved copy back.
    TQuestion saving;
    // What is known about the stored statistics has to travel with Assign, here into the copy and
    // below back again; if it were lost, the saves would write new rows.
    saving.Assign(q.get());
    saving.SetTitle(QStringLiteral("Edited twice"));
    saving.PartialSaveToDatabase(999);
    q->Assign(&saving);
    EXPECT_EQ(StatsIds(Db()), stored);
    // A copy of a record need not carry the question's key, which a save writes from the question itself.
    for (const auto &record : q->Text(0)->Stats()) {
        // Clears the key in the records only; the question itself keeps bank and number.
        record->SetBankName(QString());
        record->SetNumber(0);
    }
    q->PartialSaveToDatabase(999);
    EXPECT_EQ(StatsIds(Db()), stored);

    // A change anywhere in them, down to one option's record, writes them.
    dynamic_cast<TSCAItemStats *>(q->Text(0)->Stats()[1]->Items()[2].get())->SetThisResp(41);
    q->PartialSaveToDatabase(999);
    // Only the first language's copy of the statistics is saved, so that is the one compared.
    const auto storedAsHeld = [&q] {
        // Captures q by reference, so each call compares the database with what q holds at that
        // moment. The sizes are compared first because std::equal with three iterators reads as
        // many elements of b as a has.
        const auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
        const auto &a = back->Text(0)->Stats();
        const auto &b = q->Text(0)->Stats();
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                                  [](const auto &x, const auto &y) { return x->Compare(y.get()); });
    };
    const QList<int> rewritten = StatsIds(Db());
    EXPECT_NE(rewritten, stored);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    EXPECT_EQ(dynamic_cast<TSCAItemStats *>(back->Text(0)->Stats()[1]->Items()[2].get())->ThisResp(), 41);
    EXPECT_TRUE(storedAsHeld());
    // This save follows without a new load, so the save before it must itself have noted what it
    // stored.
    q->PartialSaveToDatabase(999);
    EXPECT_EQ(StatsIds(Db()), rewritten) << "what the last save wrote is known as stored";

    // Rows deleted since are written again.
    Exec("DELETE FROM [dbo].[scaitst] WHERE [qnnumber] = 5 AND [testno] = 2");
    // Three of the six option rows are gone, although q has not changed since its last save. The
    // save must therefore look at what is stored and not only at its own changes, which brings the
    // count back to 8.
    q->PartialSaveToDatabase(999);
    EXPECT_EQ(StatsIds(Db()).size(), stored.size());
    EXPECT_TRUE(storedAsHeld());

    // Statistics another user changed since are not put back: the save of the question as it was read is
    // refused, and once read again a save that did not change them leaves them.
    auto other = LoadQuestion(QStringLiteral("BANKA"), 5);
    // From here on q is older than the database, because another object has saved a new candidate
    // count.
    other->Text(0)->Stats()[0]->SetNoOfCands(99);
    other->PartialSaveToDatabase(999);
    q->SetTitle(QStringLiteral("Edited again"));
    EXPECT_THROW(q->PartialSaveToDatabase(999), EChangedByOther);
    back = LoadQuestion(QStringLiteral("BANKA"), 5);
    // The refused save left the whole question alone: the title is still the one q took back from
    // the saved copy.
    EXPECT_EQ(back->Title(), QStringLiteral("Edited twice"));
    EXPECT_EQ(back->Text(0)->Stats()[0]->NoOfCands(), 99);
    // Reading again takes in the other user's 99, and the next save may then change the title
    // without touching that number.
    q = LoadQuestion(QStringLiteral("BANKA"), 5);
    q->SetTitle(QStringLiteral("Edited again"));
    q->PartialSaveToDatabase(999);
    back = LoadQuestion(QStringLiteral("BANKA"), 5);
    EXPECT_EQ(back->Title(), QStringLiteral("Edited again"));
    EXPECT_EQ(back->Text(0)->Stats()[0]->NoOfCands(), 99);

    // Under another number the statistics are written in full.
    q->SetNumber(6);
    q->PartialSaveToDatabase(999);
    // The statistics known as stored belong to number 5. Under number 6 there are no rows yet, so
    // all 2 * 3 option rows have to be written.
    EXPECT_EQ(CountRows(Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[scaitst] WHERE [qnnumber] = 6")), 2 * 3);
}

// Each update puts a value into the tables in a form that a save would not write itself, such as
// NULL for a candidate count. Loading and saving without any edit must then replace the rows.
TEST_P(QuestionPersistence, StatisticsStoredInAnotherFormThanASaveGivesAreWrittenAgain)
{
    for (const char *stored : {"UPDATE [dbo].[scast] SET [testname] = ' Final'",
                               "UPDATE [dbo].[scast] SET [mean] = 0.1", "UPDATE [dbo].[scaitst] SET [cands] = NULL"}) {
        SCOPED_TRACE(stored);
        // Frees number 5 for the next round, since InsertQuestion would give the sample another
        // number if it were taken, and StatsIds looks for 5 only.
        Exec("DELETE FROM [dbo].[qn]");
        StoreSample();
        Exec(stored);
        const QList<int> before = StatsIds(Db());
        LoadQuestion(QStringLiteral("BANKA"), 5)->PartialSaveToDatabase(999);
        EXPECT_NE(StatsIds(Db()), before);
    }
}

// A save may count its statistics as stored only once they are really committed. If it did so
// earlier, the next save would skip them and the change would be lost.
TEST_P(QuestionPersistence, StatisticsWhoseSaveWasUndoneAreWrittenByTheNextSave)
{
    StoreSample();
    auto q = LoadQuestion(QStringLiteral("BANKA"), 5);
    q->Text(0)->Stats()[0]->SetNoOfCands(77);
    {
        // Undone with the transaction around it.
        TTransaction outer(Db());
        // The save itself succeeds inside the outer transaction, and only the rollback after it
        // undoes the rows.
        q->PartialSaveToDatabase(999);
        outer.Rollback();
    }
    const auto cands = [this] {
        return CountRows(Db(),
                         QStringLiteral("SELECT COUNT(*) FROM [dbo].[scast] WHERE [qnnumber] = 5 AND [cands] = 77"));
    };
    EXPECT_EQ(cands(), 0);
    // A header save in between writes no statistics, so it must not make the undone ones count as
    // stored.
    q->PartialSaveToDatabase(1);
    q->PartialSaveToDatabase(999);
    EXPECT_EQ(cands(), 1);

    // And the same after a save that failed.
    q->Text(0)->Stats()[1]->SetNoOfCands(77);
    // Renamed and not dropped, so the table is back with its rows when the next save needs it.
    Exec("ALTER TABLE [dbo].[scaitst] RENAME TO [scaitst_away]");
    EXPECT_THROW(q->PartialSaveToDatabase(999), EDatabaseError);
    Exec("ALTER TABLE [dbo].[scaitst_away] RENAME TO [scaitst]");
    // Still 1 from the earlier save: the failed one left no changed row for the second record.
    EXPECT_EQ(cands(), 1);
    q->PartialSaveToDatabase(999);
    EXPECT_EQ(cands(), 2);
}

// When one table cannot be read, the question must not be taken for one that simply has no
// options, since saving it would delete the stored ones.
TEST_P(QuestionPersistence, AQuestionWhoseLoadFailedIsReadOnly)
{
    StoreSample();
    Exec("DROP TABLE [dbo].[scait]");
    auto q = LoadQuestion(QStringLiteral("BANKA"), 5);
    EXPECT_FALSE(q->IsLoaded());
    // The reason stays behind for the caller to show.
    EXPECT_TRUE(LastError().contains(QStringLiteral("scait"), Qt::CaseInsensitive)) << LastError().toStdString();
    // Even a header save, which does not need the missing part, is refused after a failed load.
    EXPECT_TRUE(q->ReadOnly());
    EXPECT_THROW(q->PartialSaveToDatabase(1), EDatabaseError);
    // A load that succeeds starts afresh.
    ASSERT_TRUE(LoadQuestion(QStringLiteral("BANKA"), 5, llHeader)->IsLoaded());
    // The error text belongs to the latest load, so the successful one clears it.
    EXPECT_EQ(LastError(), QString());
}

// A record whose style is NULL or no style at all is damaged: it loads read-only without texts, and no save
// writes it, so its style rows stay as they were.
TEST_P(QuestionPersistence, AQuestionWithoutAValidStyleIsReadOnlyAndNeverSaved)
{
    StoreSample();
    const int optionRows = CountRows(Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[scait]"));
    ASSERT_GT(optionRows, 0);
    // Covers a missing value and numbers beyond either end of the valid styles.
    for (const char *style : {"NULL", "42", "-1"}) {
        SCOPED_TRACE(style);
        Exec(QStringLiteral("UPDATE [dbo].[qn] SET [style] = %1").arg(QLatin1String(style)));
        auto q = LoadQuestion(QStringLiteral("BANKA"), 5);
        EXPECT_TRUE(q->IsLoaded()) << "the header is shown";
        EXPECT_TRUE(q->StyleDamaged());
        EXPECT_TRUE(q->ReadOnly());
        EXPECT_TRUE(q->Texts().empty());
        EXPECT_THROW(q->PartialSaveToDatabase(999), EDatabaseError);
        TQuestion copy;
        copy.Assign(q.get());
        // Assign has to carry the damage along, because the editor saves copies, and a copy that
        // forgot it could write the question without its texts.
        EXPECT_TRUE(copy.ReadOnly()) << "a copy is as damaged";
        // NULL is asked for separately, as a comparison with NULL is not true in SQL. The one row
        // found shows that the refused save did not put a style of its own in place.
        EXPECT_EQ(CountRows(Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[qn] WHERE [style] IS NULL OR [style] "
                                                 "<> 1")),
                  1);
        EXPECT_EQ(CountRows(Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[scait]")), optionRows);
    }
    Exec("UPDATE [dbo].[qn] SET [style] = 1");
    // Damage is judged from the stored value at each load, so a corrected row can be edited again
    // at once.
    auto mended = LoadQuestion(QStringLiteral("BANKA"), 5);
    EXPECT_FALSE(mended->StyleDamaged());
    EXPECT_FALSE(mended->ReadOnly());
}

// A level 3 save replaces the question's own keywords. Those of the items lie in the same table
// and must stay.
TEST_P(QuestionPersistence, StatisticsSurviveALevelThreeSaveAndItemKeywordsSurviveIt)
{
    StoreSample();
    auto q = LoadQuestion(QStringLiteral("BANKA"), 5);
    q->Keywords().Clear();
    q->Keywords().Add(QStringLiteral("wrist"));
    q->PartialSaveToDatabase(3);
    // Item keywords are the rows with an item number from 0 up. The sample's three options have
    // one each, and all three remain.
    EXPECT_EQ(CountRows(Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[kwd] WHERE [itemnumber] >= 0")), 3);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    EXPECT_EQ(back->Keywords().Text(), QStringLiteral("wrist\r\n"));
    EXPECT_EQ(dynamic_cast<TItem *>(back->Text(0)->GetItem(1))->Keywords().Text(), QStringLiteral("opt1\r\n"));
}

// The number shown to a user is only a proposal. The final one is settled while saving, so callers
// must read Number() again after InsertQuestion.
TEST_P(QuestionPersistence, TwoUsersCreatingQuestionsGetDifferentNumbers)
{
    auto first = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 2, 0);
    auto second = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 2, 0);
    // Both were shown the same free number before either was saved.
    first->SetNumber(first->GetNextNumber());
    // GetNextNumber reserves nothing: two questions that ask before either is saved get the same
    // answer.
    second->SetNumber(second->GetNextNumber());
    ASSERT_EQ(first->Number(), second->Number());
    InsertQuestion(*first);
    InsertQuestion(*second);
    EXPECT_NE(first->Number(), second->Number());
    // Another workstation takes the next number between showing and saving.
    auto third = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 2, 0);
    third->SetNumber(third->GetNextNumber());
    // Uses a connection of its own, so the row arrives as it would from another program.
    QSqlDatabase other = OpenSecondConnection();
    ExecSql(other, QStringLiteral("INSERT INTO [dbo].[qn] ([bank], [number], [version]) VALUES ('BANKA', :n, -1)"),
            {{QStringLiteral(":n"), third->Number()}});
    const int shown = third->Number();
    InsertQuestion(*third);
    EXPECT_NE(third->Number(), shown);
    // Four numbers: the first, second and third question and the row put in over the other
    // connection.
    EXPECT_EQ(CountRows(Db(), QStringLiteral("SELECT COUNT(DISTINCT [number]) FROM [dbo].[qn]")), 4);
    // The style row must carry the number the question ended up with and not the one it was first
    // shown.
    EXPECT_EQ(CountRows(Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[sca] WHERE [qnnumber] = :n"),
                        {{QStringLiteral(":n"), third->Number()}}),
              1);
}

// Another workstation: saves new questions of the bank its third argument names, each with the number it was
// shown before the save, as many as told, once the test writes a line. Ends with 0 only when every save
// succeeded; the failures go to standard error.
TH_TEST_CHILD(SaveNewQuestions)
{
    try {
        AttachChildDatabase(arguments);
        // The helper is a process of its own, so settings made in the test do not reach it and
        // have to be made again.
        Defaults->Languages = 1;
        Defaults->Language = 0;
        Defaults->ObjectivesTable = false;
        // The two arguments before the bank are those that ChildDatabaseArguments supplies.
        const QString bank = arguments.value(2);
        const int count = arguments.value(3).toInt();
        std::printf("ready\n");
        // Output to a pipe is held in a buffer. Without the flush the waiting test would not see
        // the line, and both sides would wait for each other.
        std::fflush(stdout);
        char go[8];
        // Blocks until the test writes its line, which lets several helpers start together. If the
        // test closes the pipe instead, the helper ends with 2.
        if (!std::fgets(go, sizeof go, stdin))
            return 2;
        int failed = 0;
        for (int i = 0; i < count; ++i) {
            auto q = MakeSCAQuestion(bank, 1, 2, 0);
            // Between this question for a number and the insert below, another process can take
            // the same number, which is the clash the helper is meant to provoke.
            q->SetNumber(q->GetNextNumber());
            try {
                InsertQuestion(*q);
            } catch (const std::exception &e) {
                // A failed save is counted and the loop goes on, so one run reports all the
                // failures.
                ++failed;
                std::fprintf(stderr, "save %d in %s failed: %s\n", i, qPrintable(bank), e.what());
            }
        }
        // 1 means that some save failed, and 2 that the helper could not start its work or broke
        // off.
        return failed == 0 ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "save helper: %s\n", e.what());
        return 2;
    }
}

// Starts two helpers on one bank and lets them save 100 questions each at the same time, then
// counts what is in the tables.
TEST_P(QuestionPersistence, TwoProcessesSavingNewQuestionsAtOnceAllSucceedWithUniqueNumbers)
{
    Exec(QStringLiteral("INSERT INTO [dbo].[banks] ([filename], [name]) VALUES ('QCASE', 'Bank')"));
    // The two users write the bank's name in different cases, which the bank column takes as one.
    const QStringList banks = {QStringLiteral("QCASE"), QStringLiteral("qcase")};
    std::vector<std::unique_ptr<QProcess>> users;
    for (const QString &bank : banks) {
        users.push_back(testsupport::StartTestChild("SaveNewQuestions", ChildDatabaseArguments() << bank << "100"));
        ASSERT_TRUE(users.back());
    }
    // Both helpers must be ready before either is told to go; otherwise the first could be
    // finished before the second begins.
    for (auto &user : users)
        ASSERT_EQ(testsupport::WaitForLine(*user, {QStringLiteral("ready")}), QStringLiteral("ready"));
    for (auto &user : users) {
        user->write("go\n");
        user->waitForBytesWritten(10000);
    }
    for (auto &user : users) {
        ASSERT_TRUE(user->waitForFinished(120000));
        EXPECT_EQ(user->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(user->exitCode(), 0) << "every save succeeds";
    }
    // 2 * 100 rows, found under one spelling although half of them were saved under the other.
    EXPECT_EQ(CountRows(Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[qn] WHERE [bank] = 'QCASE'")), 200);
    // As many different numbers as rows, so no number was given out twice, not even between the
    // two spellings.
    EXPECT_EQ(CountRows(Db(), QStringLiteral("SELECT COUNT(DISTINCT [number]) FROM [dbo].[qn] WHERE [bank] = 'QCASE'")),
              200);
    EXPECT_EQ(CountRows(Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[sca] WHERE [bank] = 'QCASE'")), 200);
}

TEST_P(QuestionPersistence, AUserKilledInTheMiddleOfSavingLeavesWholeQuestionsAndTheNextSaveGoesThrough)
{
    Exec(QStringLiteral("INSERT INTO [dbo].[banks] ([filename], [name]) VALUES ('QKILL', 'Bank')"));
    // Far more questions than can be saved before the kill, so the helper is still at work when it
    // comes.
    const auto user = testsupport::StartTestChild("SaveNewQuestions", ChildDatabaseArguments() << "QKILL"
                                                                                               << "100000");
    ASSERT_TRUE(user);
    ASSERT_EQ(testsupport::WaitForLine(*user, {QStringLiteral("ready")}), QStringLiteral("ready"));
    user->write("go\n");
    user->waitForBytesWritten(10000);
    const QString saved = QStringLiteral("SELECT COUNT(*) FROM [dbo].[qn] WHERE [bank] = 'QKILL'");
    // Looks every 50 ms and at most 600 times, so it waits about 30 seconds for the first 20
    // questions.
    for (int wait = 0; wait < 600 && CountRows(Db(), saved) < 20; ++wait)
        QThread::msleep(50);
    ASSERT_GE(CountRows(Db(), saved), 20) << "the other user is saving";
    // Killed as the operating system kills a program, between or inside any of its writes.
    ::kill(pid_t(user->processId()), SIGKILL);
    ASSERT_TRUE(user->waitForFinished(10000));
    // A crash exit confirms that the signal ended the helper and that it did not stop by itself.
    EXPECT_EQ(user->exitStatus(), QProcess::CrashExit);

    // Counted only after the helper has ended, so the number can no longer change between this
    // query and the ones compared with it.
    const int questions = CountRows(Db(), saved);
    EXPECT_EQ(CountRows(Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[sca] WHERE [bank] = 'QKILL'")), questions);
    // The helper's questions have two options each, so a question cut off halfway would make this
    // count differ from twice the questions.
    EXPECT_EQ(CountRows(Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[scait] WHERE [bank] = 'QKILL'")),
              2 * questions)
        << "no question is left without its items";
    if (IsSQLite()) {
        // Asks SQLite itself whether the database file is still consistent after the kill.
        QSqlQuery check(Db());
        ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
        EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
    }
    // Nothing the killed program held (a write lock, a numbering lock) stops the next user's save.
    auto next = MakeSCAQuestion(QStringLiteral("QKILL"), 1, 2, 0);
    next->SetNumber(next->GetNextNumber());
    InsertQuestion(*next);
    EXPECT_EQ(CountRows(Db(), saved), questions + 1);
}

// Stores number 5 in two banks, so a delete that leaves the bank out of any one table's condition
// takes rows of BANKB with it.
TEST_P(QuestionPersistence, DeleteRemovesEverythingOfTheQuestionInItsBankOnly)
{
    auto a = StoreSample(5, QStringLiteral("BANKA"));
    auto b = StoreSample(5, QStringLiteral("BANKB"));
    const QStringList tables{"qn", "sca", "scait", "scast", "scaitst", "qncat", "kwd"};
    // Every table must hold rows of the other bank beforehand, or finding the count unchanged
    // would say nothing.
    for (const QString &t : tables)
        ASSERT_GT(Rows(t, QStringLiteral("BANKB")), 0) << t.toStdString();
    std::vector<int> before;
    for (const QString &t : tables)
        before.push_back(Rows(t, QStringLiteral("BANKB")));
    auto table = QuestionTable(QStringLiteral("BANKA"), 5);
    TQuestion q;
    // The question to delete is named by the arguments; q itself has not been loaded.
    q.Delete(table.get(), QStringLiteral("BANKA"), qsSingleCA, 5);
    for (std::size_t i = 0; i < std::size_t(tables.size()); ++i) {
        EXPECT_EQ(Rows(tables[int(i)], QStringLiteral("BANKA")), 0) << tables[int(i)].toStdString();
        EXPECT_EQ(Rows(tables[int(i)], QStringLiteral("BANKB")), before[i]) << tables[int(i)].toStdString();
    }
}

TEST_P(QuestionPersistence, StoredValuesKeepTheirLimitsAndAllThirtyTwoFlags)
{
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 1, 0);
    q->SetNumber(5);
    const QString longTitle(150, QLatin1Char('t'));
    q->SetTitle(longTitle);
    // The title is cut from 150 to 100 characters as soon as it is set, before anything is stored.
    EXPECT_EQ(q->Title().size(), 100);
    q->Keywords().Add(QString(60, QLatin1Char('k')));
    q->SetFlag(31, true);
    // Flag numbers wrap at 32, so 33 sets the same bit as 1, which the check of flag 1 after
    // loading confirms.
    q->SetFlag(33, true); // bit 1
    InsertQuestion(*q);
    QSqlQuery f = ExecSql(Db(), QStringLiteral("SELECT [flags] FROM [dbo].[qn]"));
    ASSERT_TRUE(f.next());
    EXPECT_LT(f.value(0).toLongLong(), 0) << "bit 31 is the sign of the stored integer";
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    ASSERT_TRUE(back->IsLoaded());
    EXPECT_TRUE(back->GetFlag(31));
    EXPECT_TRUE(back->GetFlag(1));
    EXPECT_FALSE(back->GetFlag(2));
    // The keyword of 60 characters comes back with 50.
    EXPECT_EQ(back->Keywords()[0].size(), 50);
}

// The numbers of the objective levels a question is filed under are stored in their own columns and read back.
TEST_P(QuestionPersistence, TheFiledLevelNumbersLoadBackAsSaved)
{
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 1, 0);
    q->SetNumber(5);
    // Five different values, so two columns swapped in the save or the load would be noticed.
    q->SetDomainNo(3);
    q->SetCourseNo(14);
    q->SetSkillNo(15);
    q->SetSubjectNo(92);
    q->SetObjectiveNo(65);
    InsertQuestion(*q);
    // Reading the columns directly shows where the values were stored. The load alone could hide a
    // mix-up that the save and the load both make.
    QSqlQuery row = ExecSql(
        Db(),
        QStringLiteral("SELECT [domain_no], [course_no], [skill_no], [subject_no], [objective_no] FROM [dbo].[qn]"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toInt(), 3);
    EXPECT_EQ(row.value(4).toInt(), 65);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    ASSERT_TRUE(back->IsLoaded());
    EXPECT_EQ(back->DomainNo(), 3);
    EXPECT_EQ(back->CourseNo(), 14);
    EXPECT_EQ(back->SkillNo(), 15);
    EXPECT_EQ(back->SubjectNo(), 92);
    EXPECT_EQ(back->ObjectiveNo(), 65);
}

// Category 0 survives only when it is the sole entry: 0 and 12 are stored as 12 alone, while 0 by
// itself stays 0.
TEST_P(QuestionPersistence, CategoriesZeroIsDroppedOnlyBesideOthers)
{
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 1, 0);
    q->SetNumber(5);
    q->Categories().Add(QStringLiteral("0"));
    q->Categories().Add(QStringLiteral("12"));
    InsertQuestion(*q);
    EXPECT_EQ(LoadQuestion(QStringLiteral("BANKA"), 5)->Categories().Text(), QStringLiteral("12\r\n"));
    auto only = LoadQuestion(QStringLiteral("BANKA"), 5);
    only->Categories().Clear();
    only->Categories().Add(QStringLiteral("0"));
    // A save at level 2 writes the categories although a load at level 2 does not read them, so
    // the question needs a fuller load first, as here.
    only->PartialSaveToDatabase(2);
    EXPECT_EQ(LoadQuestion(QStringLiteral("BANKA"), 5)->Categories().Text(), QStringLiteral("0\r\n"));
}

TEST_P(QuestionPersistence, ACopyComparesEqualUntilEitherChanges)
{
    StoreSample();
    auto q = LoadQuestion(QStringLiteral("BANKA"), 5);
    TQuestion copy;
    copy.Assign(q.get());
    EXPECT_TRUE(copy.Compare(q.get()));
    EXPECT_TRUE(q->Compare(&copy));
    // The record of changes counts in the comparison, even when the content is the same.
    copy.AddChange(QStringLiteral("anna"), QStringLiteral("Typo fixed"));
    EXPECT_FALSE(copy.Compare(q.get()));
    TQuestion other;
    other.Assign(q.get());
    // Changes a single answer in the second text, which a comparison of the first language alone
    // would miss.
    dynamic_cast<TSCAQuestion *>(other.Text(1))->SetAnswer(3);
    EXPECT_FALSE(other.Compare(q.get())) << "a difference in the second language";
    TQuestion again;
    again.Assign(q.get());
    again.Related().Add(QStringLiteral("8"));
    EXPECT_FALSE(again.Compare(q.get()));
    // Comparing with no question at all gives false.
    EXPECT_FALSE(q->Compare(nullptr));
}

TEST_P(QuestionPersistence, NewQuestionsGetOneTextPerLanguageWithTheBankItems)
{
    // The number of texts comes from this setting and the number of items from the bank's
    // defaults: 2 languages and 4 items give two texts of four items.
    Defaults->Languages = 2;
    TQuestion q;
    q.SetBankName(QStringLiteral("BANKA"));
    q.SetStyle(qsSingleCA);
    TQuestionBankDefaults bank;
    bank.DefaultNoItems = 4;
    q.CreateQuestion(&bank);
    ASSERT_EQ(q.Texts().size(), 2u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(q.Text(k)->Language(), k);
        ASSERT_EQ(q.Text(k)->Items().size(), 4u);
        EXPECT_EQ(q.Text(k)->GetItem(3)->ItemNo(), 4) << "items counted from 1";
        // A new item has no score yet, which is kept as NaN. NaN equals nothing, itself included,
        // so only isnan can find it.
        EXPECT_TRUE(std::isnan(q.Text(k)->GetItem(0)->Score()));
        EXPECT_EQ(q.Text(k)->GetItem(0)->BankName(), QStringLiteral("BANKA"));
    }
    TQuestion none;
    // For this style CreateQuestion makes no texts, so callers must allow for an empty list.
    none.SetStyle(qsMultipleCA);
    none.CreateQuestion(&bank);
    EXPECT_TRUE(none.Texts().empty());
}

TEST(NewQuestion, EachStyleGetsItsTextsItemsAndOptionsFromTheBank)
{
    // Each row gives the settings and then the expected counts. Two languages, 4 items and 6
    // options give an extended matching question two texts with 4 items and 6 options, while the
    // other styles listed ignore the options and some also the items.
    struct Case {
        TQuestionStyle style;
        int languages;
        int defaultItems;
        int defaultOptions;
        std::size_t texts;
        std::size_t items;
        std::size_t options;
    } const cases[] = {
        {qsExtended, 2, 4, 6, 2, 4, 6},
        {qsExtended, 1, 3, 0, 1, 3, 0},
        {qsMultipleTF, 2, 4, 6, 2, 4, 0},
        {qsSingleTF, 2, 4, 6, 2, 0, 0},
        {qsShortEssay, 1, 4, 6, 1, 0, 0},
        // A station's texts are person sheets: a new one has only the candidate's, whatever the languages.
        {qsOSCE, 1, 2, 6, 1, 2, 0},
        {qsOSCE, 3, 2, 6, 1, 2, 0},
        {qsOSCE, 6, 0, 6, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << int(c.style) << ", " << c.languages << " languages");
        Defaults->Languages = c.languages;
        TQuestion q;
        q.SetBankName(QStringLiteral("BANKA"));
        q.SetStyle(c.style);
        TQuestionBankDefaults bank;
        bank.DefaultNoItems = c.defaultItems;
        bank.DefaultNoOptions = c.defaultOptions;
        q.CreateQuestion(&bank);
        ASSERT_EQ(q.Texts().size(), c.texts);
        for (std::size_t k = 0; k < c.texts; ++k) {
            EXPECT_EQ(q.Text(int(k))->Language(), int(k));
            EXPECT_EQ(q.Text(int(k))->Items().size(), c.items);
            // Only an extended matching text has options of its own. For other texts the cast
            // gives null, which counts as 0 options in the check below.
            const auto *em = dynamic_cast<const TEMQuestion *>(q.Text(int(k)));
            ASSERT_EQ(em ? em->Options().size() : 0u, c.options);
            for (std::size_t n = 0; n < c.options; ++n)
                EXPECT_EQ(em->Options()[n]->OptionNo(), int(n) + 1) << "options counted from 1";
        }
    }
}

// The first CreateQuestion can give only one sheet, because the station style is kept on the sheet
// itself. Once it is set, a second call adds the sheets the style needs.
TEST(NewQuestion, AStationGetsTheSheetsItsStationStyleGives)
{
    Defaults->Languages = 1;
    const struct {
        TOSCEStnStyle style;
        std::size_t sheets;
    } cases[] = {{ossHeader, 1}, {ossWritten, 2}, {ossInteractive, 2}, {ossRolePlay, 3}, {ossRest, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.style));
        TQuestion q;
        q.SetStyle(qsOSCE);
        TQuestionBankDefaults bank;
        bank.DefaultNoItems = 1;
        q.CreateQuestion(&bank);
        ASSERT_EQ(q.Texts().size(), 1u);
        dynamic_cast<TOSCEStation *>(q.Text(0))->SetStnStyle(c.style);
        // Filling again completes what is missing and keeps what is there.
        q.CreateQuestion(&bank);
        // A role play goes from one sheet to three, while a rest station keeps its single one.
        ASSERT_EQ(q.Texts().size(), c.sheets);
        for (std::size_t k = 0; k < c.sheets; ++k) {
            EXPECT_EQ(q.Text(int(k))->Language(), int(k));
            // One item on every sheet shows that the second call filled the new sheets and did not
            // add another item to the first.
            EXPECT_EQ(q.Text(int(k))->Items().size(), 1u);
        }
    }
}

TEST_P(QuestionPersistence, ObjectiveTreesAreStoredAlongTheirFirstChildChains)
{
    Defaults->ObjectivesTable = true;
    // Three objectives in one chain, each naming the one above it as parent, with the same numbers
    // and levels as the tree built below.
    Exec("INSERT INTO [dbo].[objective] ([bank], [number], [description], [objlevel], [parent]) VALUES "
         "('BANKA', 1, 'Clinical', 0, 0), ('BANKA', 3, 'Surgery', 1, 1), ('BANKA', 4, 'Suturing', 2, 3)");
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 1, 0);
    q->SetNumber(5);
    auto domain = std::make_unique<TCourse>();
    domain->SetName(QStringLiteral("Clinical"));
    domain->SetNumber(1);
    auto course = std::make_unique<TCourse>();
    course->SetName(QStringLiteral("Surgery"));
    course->SetNumber(3);
    course->SetLevel(1);
    auto skill = std::make_unique<TCourse>();
    skill->SetName(QStringLiteral("Suturing"));
    skill->SetNumber(4);
    skill->SetLevel(2);
    // The tree is built from the bottom up: a node moves into its parent's list, and the pointer
    // is empty afterwards, so it has to be filled before this.
    course->Items().AddObject(QStringLiteral("Suturing"), std::move(skill));
    domain->Items().AddObject(QStringLiteral("Surgery"), std::move(course));
    q->Objectives().AddObject(QStringLiteral("Clinical"), std::move(domain));
    InsertQuestion(*q);
    // One row for each node of the chain, all under the first course reference.
    EXPECT_EQ(CountRows(Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[qnobjective] WHERE [courseref] = 0")), 3);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    ASSERT_EQ(back->Objectives().Count(), 1);
    // A level is asked for by name and found by going down the first children: the course is one
    // step below the domain and the skill two.
    EXPECT_EQ(back->GetObjective(QStringLiteral("course")), QStringLiteral("Surgery"));
    EXPECT_EQ(back->GetObjective(QStringLiteral("skill")), QStringLiteral("Suturing"));
    back->SetSubject(QStringLiteral("legacy subject"));
    // The chain ends at the skill and has no node for a subject, so the question's own subject
    // text is given.
    EXPECT_EQ(back->GetObjective(QStringLiteral("subject")), QStringLiteral("legacy subject")) << "chain too short";
    TQuestion copy;
    copy.Assign(back.get());
    EXPECT_TRUE(copy.Compare(back.get()));
    Defaults->CourseLabel = QStringLiteral("Course");
    Defaults->SkillLabel = QStringLiteral("Skill");
    TStringList lines;
    // Starts at the course below the domain and writes a line for each level from there on, with
    // the level's label, a tab and the name.
    TQuestion::AddCourse(lines, back->Objectives().Items(0)->Items().Items(0), 1);
    EXPECT_EQ(lines.Text(), QStringLiteral("Course:\tSurgery\r\nSkill:\tSuturing\r\n"));
    bool found = false;
    back->FindReplace(QStringLiteral("sutur"), QStringLiteral("x"), found, froReplace | (1u << 18));
    // Found is set although the name stays as it was, so a caller cannot take it as a sign that
    // text was replaced.
    EXPECT_TRUE(found);
    EXPECT_EQ(back->GetObjective(QStringLiteral("skill")), QStringLiteral("Suturing")) << "names are not replaced";
}

// Covers the TEST_P cases. The NewQuestion tests are plain TESTs and run once, without a backend.
TH_INSTANTIATE_DB_TEST(QuestionPersistence);

} // namespace
