// Statements and table layouts a connection keeps for its whole session, and new rows written many to a
// statement, on both backends: what is kept must never hold a lock, outlive its session or its table's layout.
#include "data/DbConnection.h"
#include "data/DbTransaction.h"
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "util/Exceptions.h"
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace
{

// Fixture with one table whose unique key is ([bank], [number]). Insert() and Rows() send the same
// SQL text each time and vary at most the bound values, so a repeated call is one a kept statement
// can serve.
class StatementReuse : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure inside DbTest::SetUp() only returns from that function, so it
        // has to be asked for here before the table is created.
        if (IsSkipped() || HasFatalFailure())
            return;
        const TSqlDialect &d = TSqlDialect::ForDatabase(Db());
        Exec("CREATE TABLE [row] ([id] " + d.ColumnType(TSqlColumnType::Identity) + ", [bank] " +
             d.ColumnType(TSqlColumnType::Text) + " NOT NULL, [number] " + d.ColumnType(TSqlColumnType::Int) +
             " NOT NULL, [title] " + d.ColumnType(TSqlColumnType::Text) + ", [score] " +
             d.ColumnType(TSqlColumnType::Float) + ")");
        // The failing insert in AFailedApplyRaisesAndLetsItsRowsGo depends on this index: a second
        // row with the same bank and number must be refused.
        Exec("CREATE UNIQUE INDEX [row_key] ON [row] ([bank], [number])");
    }

    // Bank is fixed to "A", so within a test each number can be inserted once.
    void Insert(const QSqlDatabase &db, int number)
    {
        ExecSql(db, "INSERT INTO [row] ([bank], [number]) VALUES (:b, :n)", {{":b", "A"}, {":n", number}});
    }
    // The condition is pasted into the SQL, so each different condition is a different statement
    // text. A missing result row gives -1, which no expected count equals.
    int Count(const QString &condition = "1 = 1")
    {
        QSqlQuery q = ExecSql(Db(), "SELECT COUNT(*) FROM [row] WHERE " + condition);
        return q.next() ? q.value(0).toInt() : -1;
    }
    static std::unique_ptr<TRecordset> Rows(const QString &connection = QString())
    {
        auto rs = std::make_unique<TRecordset>();
        rs->SetConnectionName(connection);
        rs->SetCommandType(cmdText);
        // Sorting by the identity column returns rows in the order they were written, which the
        // test of deferred appends compares with.
        rs->SetCommandText("SELECT * FROM [row] WHERE [bank] = :b ORDER BY [id]");
        rs->SetParams({{":b", "A"}});
        rs->SetUpdateTable("row");
        rs->Open();
        return rs;
    }
};

TEST_P(StatementReuse, WritesAndFinishedReadsArePreparedOnceAcrossTransactions)
{
    // Insert() and Rows() each run once first, so both texts are prepared before the counter is
    // read.
    Insert(Db(), 1);
    Rows();
    const long long before = CompiledStatementCount();
    for (int n = 2; n <= 4; ++n) {
        Insert(Db(), n);
        BeginTrans(Db());
        Insert(Db(), 10 + n);
        // Row 1 plus two rows a round: for n = 2 the table holds 1, 2 and 12, which is 2 * 2 - 1 =
        // 3; for n = 4 it holds 7.
        EXPECT_EQ(Rows()->RecordCount(), 2 * n - 1);
        CommitTrans(Db());
    }
    // Must come before Count(), whose text has not run in this test and could raise the counter
    // itself.
    EXPECT_EQ(CompiledStatementCount(), before) << "every statement was prepared before";
    EXPECT_EQ(Count(), 7);
}

TEST_P(StatementReuse, AReadLeftUnfinishedOutsideATransactionHoldsNoLockOnceLetGo)
{
    for (int n = 1; n <= 3; ++n)
        Insert(Db(), n);
    QSqlDatabase other = OpenSecondConnection();
    // The first round runs the SELECT for the first time; the second repeats its text, so a
    // statement kept from the first is put to the test as well.
    for (int round = 0; round < 2; ++round) {
        {
            // Only one of at least three rows is fetched, so the read is still unfinished when q
            // leaves its scope.
            QSqlQuery q = ExecSql(Db(), "SELECT [number] FROM [row] WHERE [bank] = :b", {{":b", "A"}});
            ASSERT_TRUE(q.next());
        }
        // Another user writes while nothing of the read is left.
        EXPECT_NO_THROW(Insert(other, 10 + round));
    }
    BeginTrans(Db());
    {
        QSqlQuery q = ExecSql(Db(), "SELECT [number] FROM [row] WHERE [bank] = :b", {{":b", "A"}});
        ASSERT_TRUE(q.next());
    }
    CommitTrans(Db());
    EXPECT_NO_THROW(Insert(other, 20)) << "a read kept in the transaction ended with it";
    // Three rows at the start, 10 and 11 from the rounds, and 20 after the commit.
    EXPECT_EQ(Count(), 6);
}

TEST_P(StatementReuse, AConnectionOpenedAgainStartsWithNothingKept)
{
    Insert(Db(), 1);
    ASSERT_EQ(Rows()->RecordCount(), 1);
    // Closing ends the session that both statements were prepared in. Row 1 survives it, as the
    // count of 2 below shows.
    Db().close();
    OpenConfigured(Db());
    // Read after reopening, so statements run by OpenConfigured() are not mistaken for those of
    // Insert() and Rows().
    const long long before = CompiledStatementCount();
    Insert(Db(), 2);
    EXPECT_EQ(Rows()->RecordCount(), 2);
    EXPECT_GT(CompiledStatementCount(), before) << "the new session prepares its own statements";
}

TEST_P(StatementReuse, KeptStatementsAndLayoutsFollowAChangedTable)
{
    // Opening and posting once before the change gives the connection a statement and a table
    // layout that the ALTER TABLE makes out of date.
    auto rs = Rows();
    rs->Append();
    rs->FieldByName("bank")->SetAsString("A");
    rs->FieldByName("number")->SetAsInteger(1);
    rs->Post();
    // Changed on this connection, and then on another one, as an upgrade run elsewhere would.
    Exec("ALTER TABLE [row] ADD [extra] " + TSqlDialect::ForDatabase(Db()).ColumnType(TSqlColumnType::Text));
    // Same SELECT * text as before the change: the new column must be found, and the Post() below
    // must write it too.
    rs = Rows();
    ASSERT_NE(rs->FindField("extra"), nullptr);
    rs->Append();
    rs->FieldByName("bank")->SetAsString("A");
    rs->FieldByName("number")->SetAsInteger(2);
    rs->FieldByName("extra")->SetAsString("written");
    rs->Post();
    EXPECT_EQ(Count("[extra] = 'written'"), 1);
    // This change goes through another connection, so nothing executed on Db() announces it.
    QSqlDatabase other = OpenSecondConnection();
    ExecSql(other, "ALTER TABLE [row] ADD [more] " + TSqlDialect::ForDatabase(other).ColumnType(TSqlColumnType::Int));
    {
        // This text differs from the one in Rows() and is new to the test, so it shows the layout
        // without a statement kept from before.
        QSqlQuery fresh = ExecSql(Db(), "SELECT * FROM [row] WHERE [bank] = :b", {{":b", "A"}});
        int rows = 0;
        while (fresh.next())
            ++rows;
        EXPECT_EQ(rows, 2);
        // Five columns from SetUp() plus extra and more.
        EXPECT_EQ(fresh.record().count(), 7) << "a read prepared after the change sees the new layout";
    }
    rs = Rows();
    EXPECT_NE(rs->FindField("more"), nullptr) << "a statement kept from before the change is prepared afresh";
    EXPECT_EQ(rs->RecordCount(), 2);
}

TEST_P(StatementReuse, AppendsKeptBackAreWrittenInOrderWhateverTheirCount)
{
    // Only the run of 100 mixes rows with and without a title, because the first row to set one is
    // n = 3, followed by 10, 17 and so on up to 94.
    for (int total : {1, 3, 100}) {
        SCOPED_TRACE(total);
        Exec("DELETE FROM [row]");
        auto rs = Rows();
        rs->SetDeferAppends(true);
        for (int n = 0; n < total; ++n) {
            rs->Append();
            rs->FieldByName("bank")->SetAsString("A");
            rs->FieldByName("number")->SetAsInteger(n);
            // Some rows set a column the others leave alone.
            if (n % 7 == 3)
                rs->FieldByName("title")->SetAsString(QString("title %1").arg(n));
            rs->Post();
        }
        // Count() asks the database and not the recordset, so posted rows that are still held back
        // do not show.
        EXPECT_EQ(Count(), 0) << "nothing is written before ApplyAppends";
        rs->ApplyAppends();
        auto back = Rows();
        ASSERT_EQ(back->RecordCount(), total);
        int n = 0;
        for (back->First(); !back->Eof(); back->Next(), ++n) {
            EXPECT_EQ(back->FieldByName("number")->AsInteger(), n);
            // QString() compares equal to an empty string, so this accepts a title that was left
            // alone whether it reads back as null or as empty.
            EXPECT_EQ(back->FieldByName("title")->AsString(), n % 7 == 3 ? QString("title %1").arg(n) : QString());
        }
    }
}

TEST_P(StatementReuse, AFailedApplyRaisesAndLetsItsRowsGo)
{
    Insert(Db(), 5);
    auto rs = Rows();
    rs->SetDeferAppends(true);
    // Number 5 is already stored and breaks the unique key in the middle of the batch. Post() does
    // not raise here, since the rows are only written by ApplyAppends().
    for (int n : {4, 5, 6}) {
        rs->Append();
        rs->FieldByName("bank")->SetAsString("A");
        rs->FieldByName("number")->SetAsInteger(n);
        rs->Post();
    }
    // The rollback takes back anything the failed call had written, such as row 4, so the count of
    // 1 below holds however the rows were grouped into statements.
    BeginTrans(Db());
    EXPECT_THROW(rs->ApplyAppends(), EDatabaseError);
    RollbackTrans(Db());
    EXPECT_NO_THROW(rs->ApplyAppends()) << "nothing is left to write";
    EXPECT_EQ(Count(), 1);
    // The kept statement that failed is not handed out broken.
    Insert(Db(), 7);
    EXPECT_EQ(Count(), 2);
}

TEST_P(StatementReuse, ReadsHeldTogetherGiveWayToAWriteAndLeaveNoLock)
{
    Insert(Db(), 1);
    QSqlDatabase other = OpenSecondConnection();
    {
        TReadTransaction reads(Db());
        EXPECT_EQ(InReadTransaction(Db()), IsSQLite()) << "a server reads each statement for itself";
        EXPECT_EQ(Rows()->RecordCount(), 1);
        // BeginTrans() has to end the held reads before it starts the write, and they are not
        // taken up again after the commit.
        BeginTrans(Db());
        Insert(Db(), 2);
        CommitTrans(Db());
        EXPECT_FALSE(InReadTransaction(Db())) << "the write ended the reads first";
        // Reading still works with the guard in scope although its transaction has ended; the
        // guard's destructor must cope with that as well.
        EXPECT_EQ(Rows()->RecordCount(), 2);
    }
    {
        TReadTransaction reads(Db());
        // Guards may be nested: once both are gone, no read transaction may be left open, which
        // the check after the block confirms.
        TReadTransaction inner(Db());
        EXPECT_EQ(Rows()->RecordCount(), 2);
    }
    EXPECT_FALSE(InReadTransaction(Db()));
    EXPECT_NO_THROW(Insert(other, 3)) << "nothing of the reads holds a lock";
    EXPECT_EQ(Count(), 3);
}

TH_INSTANTIATE_DB_TEST(StatementReuse);

} // namespace
