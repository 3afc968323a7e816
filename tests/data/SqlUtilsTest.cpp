// The free SQL functions on both backends, with real rows.
#include "data/SqlUtils.h"
#include "data/DbConnection.h"
#include "data/DbTransaction.h"
#include "tests/common/FakeServices.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace
{

// Fixture for the tests that run on each backend. MakeItems gives them a table whose unique index
// can be made to refuse a row, which is how the tests below provoke failing statements.
class SqlUtils : public DbTest
{
protected:
    void MakeItems()
    {
        Exec("CREATE TABLE [item] ([id] integer PRIMARY KEY, [bank] varchar(8), [number] integer, [code] varchar(10))");
        // Numbers are unique within a bank, not across the table: ('A', 1) and ('B', 1) can stand
        // side by side, while a second ('A', 1) is refused.
        Exec("CREATE UNIQUE INDEX [item_key] ON [item] ([bank], [number])");
    }
};

TEST_P(SqlUtils, ServerFactsDescribeTheCurrentDatabase)
{
    TSQLDatabaseInfo info;
    ASSERT_TRUE(GetSQLDatabaseInfo(Db(), info));
    // The embedded database reports a fixed name here, while on the server the name must be that
    // of the database the test is connected to.
    if (IsSQLite())
        EXPECT_EQ(info.Database, "test");
    else
        EXPECT_EQ(info.Database, DatabaseLocation());
    EXPECT_EQ(GetSQLDatabaseName(Db()), info.Database);
    EXPECT_FALSE(info.Version.isEmpty());
    EXPECT_FALSE(info.User.isEmpty());
    EXPECT_FALSE(GetSQLHostName(Db()).isEmpty());
}

TEST_P(SqlUtils, TablesAreListedAndFoundWithOrWithoutBrackets)
{
    MakeItems();
    // Created with a capital letter to show that names are listed in lower case and sorted:
    // "admin" comes before "item" although it was created second.
    Exec("CREATE TABLE [Admin] ([x] integer)");
    QStringList tables;
    EXPECT_EQ(GetUserTables(Db(), &tables), 2);
    EXPECT_EQ(tables, (QStringList{"admin", "item"}));
    // The list is optional; without it the function just counts.
    EXPECT_EQ(GetUserTables(Db()), 2);
    EXPECT_TRUE(TableExists(Db(), "[admin]"));
    EXPECT_TRUE(TableExists(Db(), "admin"));
    EXPECT_TRUE(TableExists(Db(), "ADMIN"));
    EXPECT_FALSE(TableExists(Db(), "[missing]"));
}

TEST_P(SqlUtils, NextIdIsHighestPlusOneWithinTheCondition)
{
    MakeItems();
    // An empty table has no highest number, and counting then starts at 1.
    EXPECT_EQ(GetNextId(Db(), "item", "number"), 1);
    Exec("INSERT INTO [item] VALUES (1, 'A', 5, 'x'), (2, 'A', 9, 'y'), (3, 'B', 2, NULL)");
    // The highest number is 9, so the next is 10. The unused numbers between 5 and 9 are not
    // filled in.
    EXPECT_EQ(GetNextId(Db(), "item", "number"), 10);
    EXPECT_EQ(GetNextId(Db(), "item", "number", "[bank] = :bank", {{":bank", "B"}}), 3);
    // No row meets the condition, which counts as empty even though the table holds rows of other
    // banks. For bank B just above, the highest is 2 and the result 3.
    EXPECT_EQ(GetNextId(Db(), "item", "number", "[bank] = :bank", {{":bank", "C"}}), 1);
    // A value that looks like SQL stays a value; names that are not in the schema are refused.
    EXPECT_EQ(GetNextId(Db(), "item", "number", "[bank] = :bank", {{":bank", "A' OR '1'='1"}}), 1);
    EXPECT_THROW(GetNextId(Db(), "item", "number\") + 1, 1) AS next FROM \"item\" --"), EDatabaseError);
    EXPECT_THROW(GetNextId(Db(), "nosuch", "number"), EDatabaseError);
}

TEST_P(SqlUtils, NextIdFromTwoConnectionsAtOnceNeverRepeats)
{
    // No unique index here: only the writer lock keeps two sessions from committing the same number.
    Exec("CREATE TABLE [ticket] ([bank] varchar(8), [number] integer, [who] integer)");
    // Each round reads the next number, inserts it and commits inside one transaction. The read
    // has to be inside: the writer lock is held until the commit, so the other session cannot read
    // the same maximum in between.
    auto takeNumbers = [](QSqlDatabase db, int who, QList<int> *taken) {
        for (int i = 0; i < 15; ++i) {
            BeginTrans(db);
            const int n = GetNextId(db, "ticket", "number", "[bank] = :bank", {{":bank", "A"}});
            // Give the other session every chance to read the same maximum.
            QThread::msleep(3);
            ExecSql(db, "INSERT INTO [ticket] VALUES ('A', :n, :who)", {{":n", n}, {":who", who}});
            CommitTrans(db);
            taken->append(n);
        }
    };
    QList<int> first, other;
    // An exception that left the thread's function would end the whole program, so its text is
    // carried out in this string and checked after the join.
    std::string failure;
    // A connection belongs to the thread that opened it, so the other session is opened in its own thread.
    std::thread t([&] {
        const QString name = "th_second_session";
        try {
            // This handle lives inside the try block, so it is gone before the connection is
            // removed below; Qt warns when a connection is removed while a handle to it still
            // exists.
            QSqlDatabase second = OpenSiblingConnection(Db(), name);
            takeNumbers(second, 2, &other);
        } catch (const std::exception &e) {
            failure = e.what();
        }
        CloseAndRemoveConnection(name);
    });
    takeNumbers(Db(), 1, &first);
    // The other thread writes its list and the failure text without a lock, so both may be read
    // only after this join.
    t.join();
    ASSERT_EQ(failure, "");
    QSet<int> all;
    for (int id : first + other)
        all.insert(id);
    EXPECT_EQ(all.size(), 30);
    QSqlQuery q = ExecSql(Db(), "SELECT COUNT(*), COUNT(DISTINCT [number]), MAX([number]) FROM [ticket]");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 30);
    EXPECT_EQ(q.value(1).toInt(), 30);
    // Two sessions took 15 numbers each. Thirty different numbers with a highest of 30 also mean
    // that none was skipped: they are exactly 1 to 30.
    EXPECT_EQ(q.value(2).toInt(), 30);
}

TEST_P(SqlUtils, InsertWithNextIdRetriesOnceAfterAUniqueViolation)
{
    MakeItems();
    Exec("INSERT INTO [item] VALUES (1, 'A', 1, NULL)");
    // The count of attempts steers the callback. The first is offered 2 but inserts 1, which bank
    // A already has; the second inserts the number it is given, again 2, since the failed row was
    // undone. The row ids 11 and 12 are both free, so only the bank and number can collide.
    int calls = 0;
    // The first attempt collides (as if another user had just used the number); the retry takes a fresh one.
    const int id = InsertWithNextId(Db(), "item", "number", "[bank] = 'A'", {}, [&](int n) {
        ++calls;
        ExecSql(Db(), "INSERT INTO [item] ([id], [bank], [number]) VALUES (:id, 'A', :n)",
                {{":id", 10 + calls}, {":n", calls == 1 ? 1 : n}});
        if (calls == 1)
            FAIL() << "the colliding insert should have raised";
    });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(id, 2);
    // The function opens its own transaction and must leave none open, whether it succeeds or, as
    // checked again below, gives up after the retry.
    EXPECT_FALSE(InTransaction(Db()));
    // A second collision is the caller's to handle.
    EXPECT_THROW(InsertWithNextId(Db(), "item", "number", "", {},
                                  [&](int) { ExecSql(Db(), "INSERT INTO [item] VALUES (20, 'A', 1, NULL)"); }),
                 EDatabaseError);
    EXPECT_FALSE(InTransaction(Db()));
}

TEST_P(SqlUtils, NestedTransactionsUndoOnlyTheInnerPart)
{
    MakeItems();
    BeginTrans(Db());
    Exec("INSERT INTO [item] VALUES (1, 'A', 1, NULL)");
    // The return value is the nesting level, so 2 means that this part lies inside the transaction
    // already begun.
    EXPECT_EQ(BeginTrans(Db()), 2);
    Exec("INSERT INTO [item] VALUES (2, 'A', 2, NULL)");
    // A failed statement inside the inner part must not doom the outer one (the server aborts on error).
    EXPECT_THROW(ExecSql(Db(), "INSERT INTO [item] VALUES (3, 'A', 1, NULL)"), EDatabaseError);
    // Takes back row 2 and clears the failed statement, but leaves row 1 and the outer transaction
    // alone, so the insert after it still works. After the commit, rows 1 and 4 remain.
    RollbackTrans(Db());
    Exec("INSERT INTO [item] VALUES (4, 'A', 4, NULL)");
    CommitTrans(Db());
    QStringList ids;
    EXPECT_EQ(GetDistinctValues(Db(), ids, "item", "", "id", true), 2);
    EXPECT_EQ(ids, (QStringList{"1", "4"}));
    // Both levels are closed by now, and a commit without a matching begin is an error, not a
    // silent no-op.
    EXPECT_THROW(CommitTrans(Db()), EDatabaseError);
}

// The server stops a change that another session's crossed and undoes the transaction: the user is told that
// nothing of it was saved and the work is still there, and no level of the transaction can keep what it did
// before, the part a savepoint would otherwise save included.
TEST_P(SqlUtils, ATransactionTheServerUndidForAnotherSessionsChangeSaysSoAndKeepsNothing)
{
    if (IsSQLite())
        GTEST_SKIP() << "the embedded database lets one writer in at a time";
    MakeItems();
    Exec("INSERT INTO [item] VALUES (1, 'A', 1, 'old')");
    // A transaction that sees one state of the data throughout is stopped when another session changes a row
    // it then changes.
    QSqlQuery isolation(Db());
    // This changes the default for transactions begun later in this session only, so it has to
    // come before BeginTrans and is set back further down.
    ASSERT_TRUE(isolation.exec("SET default_transaction_isolation = 'repeatable read'"));
    QSqlDatabase other = OpenSecondConnection();

    BeginTrans(Db());
    // The order matters: the first statement fixes the state of the data that this transaction
    // sees, so it must run before the other session's update. Otherwise the update would already
    // be visible and nothing would cross.
    ExecSql(Db(), "INSERT INTO [item] VALUES (2, 'A', 2, 'mine')");
    EXPECT_EQ(BeginTrans(Db()), 2);
    QSqlQuery theirs(other);
    // Runs outside a transaction and is therefore committed at once. The update below then fails
    // straight away instead of waiting for the other session to finish.
    ASSERT_TRUE(theirs.exec("UPDATE item SET code = 'theirs' WHERE id = 1"));
    try {
        ExecSql(Db(), "UPDATE [item] SET [code] = :c WHERE [id] = 1", {{":c", "mine"}});
        ADD_FAILURE() << "the crossed change was not refused";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains("nothing of it was saved, and the work is still here"))
            << e.Message().toStdString();
    }
    // Rolling back the inner level would normally make the outer one usable again. Here the server
    // has undone the whole transaction, so the commit that follows must raise and not report
    // success.
    RollbackTrans(Db());
    try {
        CommitTrans(Db());
        ADD_FAILURE() << "the undone transaction committed";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains("nothing of it was saved")) << e.Message().toStdString();
    }
    // The refused commit still leaves a level to close; after this the connection is outside a
    // transaction.
    RollbackTrans(Db());
    EXPECT_FALSE(InTransaction(Db()));
    ASSERT_TRUE(isolation.exec("SET default_transaction_isolation = 'read committed'"));

    QStringList codes;
    GetDistinctValues(Db(), codes, "item", "", "code", true);
    // Neither 'mine' from row 2 nor the 'old' value of row 1 is left: the first was undone with
    // its transaction and the second replaced by the other session.
    EXPECT_EQ(codes, QStringList{"theirs"});
    // The next transaction is the connection's own again.
    BeginTrans(Db());
    ExecSql(Db(), "INSERT INTO [item] VALUES (3, 'A', 3, 'later')");
    CommitTrans(Db());
    EXPECT_EQ(GetDistinctValues(Db(), codes, "item", "", "code", true), 2);
}

TEST_P(SqlUtils, StatementsKeptInATransactionServeEveryRowSavepointAndLaterTransaction)
{
    MakeItems();
    const QString insert = "INSERT INTO [item] ([id], [bank], [number]) VALUES (:id, :b, :n)";
    // The SQL text is the same for each call and only the values change, which is what lets one
    // statement serve all the rows.
    const auto add = [&](int id, int number) { ExecSql(Db(), insert, {{":id", id}, {":b", "A"}, {":n", number}}); };
    const auto ids = [&] {
        QStringList list;
        GetDistinctValues(Db(), list, "item", "", "id", true);
        return list;
    };
    BeginTrans(Db());
    add(1, 1);
    add(2, 2);
    add(3, 3);
    BeginTrans(Db());
    add(4, 4);
    // A run that fails leaves the statement usable for the next row.
    EXPECT_THROW(add(5, 1), EDatabaseError);
    // Undoes row 4 and the failed attempt. The next line uses id 5 again, this time with a free
    // number, to show that the statement works after a rollback to a savepoint.
    RollbackTrans(Db());
    add(5, 5);
    const QString update = "UPDATE [item] SET [code] = :c WHERE [bank] = :b AND [number] <= :n";
    EXPECT_EQ(ExecSql(Db(), update, {{":c", "x"}, {":b", "A"}, {":n", 1}}).numRowsAffected(), 1);
    // Rows 1 to 3 match, row 1 included although the update before had already given it 'x'. That
    // is why the count of 'y' at the end is 3; row 5 has number 5 and is not touched.
    EXPECT_EQ(ExecSql(Db(), update, {{":c", "y"}, {":b", "A"}, {":n", 3}}).numRowsAffected(), 3);
    // The same query run again while its rows are being read does not disturb the reader. The server streams
    // the rows of a forward-only query and drops them when another statement runs, so there the reader takes
    // all its rows first; the embedded database reads on between the inner runs.
    const QString select = "SELECT [id] FROM [item] WHERE [bank] = :b ORDER BY [id]";
    QSqlQuery outer = ExecSql(Db(), select, {{":b", "A"}});
    QStringList read, readFirst;
    if (!IsSQLite())
        while (outer.next())
            readFirst << outer.value(0).toString();
    // The four rounds match the four rows, so on the embedded database the outer reader takes one
    // row before each inner run and has all of them at the end.
    for (int i = 0; i < 4; ++i) {
        if (IsSQLite() && outer.next())
            read << outer.value(0).toString();
        QSqlQuery inner = ExecSql(Db(), select, {{":b", "A"}});
        QStringList rows;
        while (inner.next())
            rows << inner.value(0).toString();
        EXPECT_EQ(rows, (QStringList{"1", "2", "3", "5"}));
    }
    outer.finish();
    EXPECT_EQ(IsSQLite() ? read : readFirst, (QStringList{"1", "2", "3", "5"}));
    CommitTrans(Db());
    EXPECT_EQ(ids(), (QStringList{"1", "2", "3", "5"}));
    // One transaction is rolled back and one committed with the same insert, so the statement must
    // outlive both endings. Row 6 is gone and row 7 stays.
    BeginTrans(Db());
    add(6, 6);
    RollbackTrans(Db());
    BeginTrans(Db());
    add(7, 7);
    CommitTrans(Db());
    EXPECT_EQ(ids(), (QStringList{"1", "2", "3", "5", "7"}));
    QSqlQuery codes = ExecSql(Db(), "SELECT COUNT(*) FROM [item] WHERE [code] = :c", {{":c", "y"}});
    ASSERT_TRUE(codes.next());
    EXPECT_EQ(codes.value(0).toInt(), 3);
}

TEST_P(SqlUtils, AStatementRunForEachRowWritesEveryRowAndFailsAsTheDriverDoes)
{
    MakeItems();
    const QString insert = "INSERT INTO [item] ([id], [bank], [number], [code]) VALUES (?, ?, ?, ?)";
    // The second and third rows hold a null string and an empty one in the last column. They look
    // alike in most Qt code but must be stored differently, as the checks at the end show.
    const QList<QVariantList> rows{{1, "A", 1, "x"}, {2, "A", 2, QString()}, {3, "B", 1, ""}};
    // Passes the row count, the column count and a callback that fetches one value by row and
    // column. The return type is written out because the lambda would otherwise return a copy of
    // the value instead of a reference to it.
    const auto run = [&](const QList<QVariantList> &values) {
        ExecKeptSqlEachRow(Db(), insert, std::size_t(values.size()), 4,
                           [&](std::size_t r, int c) -> const QVariant & { return values[qsizetype(r)][c]; });
    };
    BeginTrans(Db());
    run(rows);
    // With no rows the callback has nothing to fetch and the call does nothing; the final count of
    // four rows would show a stray one.
    run({});
    // A row the unique key refuses fails as a statement through the driver fails, and the statement serves on.
    BeginTrans(Db());
    try {
        // The first of these rows is accepted and the second repeats bank A, number 2. The
        // rollback removes both, so id 4 is missing from the result.
        run({{4, "C", 1, "y"}, {5, "A", 2, "z"}});
        ADD_FAILURE() << "the second row repeats a key";
    } catch (const std::exception &e) {
        EXPECT_TRUE(IsUniqueViolation(Db(), e)) << e.what();
    }
    RollbackTrans(Db());
    run({{6, "C", 2, "w"}});
    CommitTrans(Db());
    QSqlQuery q = ExecSql(Db(), "SELECT [id], [bank], [number], [code] FROM [item] ORDER BY [id]");
    QList<QVariantList> stored;
    while (q.next())
        stored << QVariantList{q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3)};
    // Rows 1, 2, 3 and 6 remain.
    ASSERT_EQ(stored.size(), 4);
    EXPECT_EQ(stored[0], (QVariantList{1, "A", 1, "x"}));
    EXPECT_TRUE(stored[1][3].isNull()) << "a null string is NULL";
    EXPECT_EQ(stored[2][3].toString(), "");
    EXPECT_FALSE(stored[2][3].isNull()) << "an empty string is no NULL";
    EXPECT_EQ(stored[3], (QVariantList{6, "C", 2, "w"}));
}

TEST_P(SqlUtils, RowsDeletedFromSeveralTablesAreExactlyThoseEachConditionSelects)
{
    MakeItems();
    Exec("CREATE TABLE [note] ([id] integer PRIMARY KEY, [bank] varchar(8), [number] integer)");
    Exec("INSERT INTO [item] VALUES (1, 'A', 1, 'x'), (2, 'A', 2, 'y'), (3, 'B', 1, 'z'), (4, 'A', 3, NULL)");
    Exec("INSERT INTO [note] VALUES (1, 'A', 1), (2, 'A', 2), (3, 'B', 2)");
    TTransaction transaction(Db());
    // ":n" begins ":number" in the first condition's text without being one of its values.
    DeleteRows(Db(), {{"item", "[bank] = :bank AND [number] >= :number"}, {"note", "[bank] = :bank AND [number] = :n"}},
               {{":bank", "A"}, {":number", 2}, {":n", 1}, {":unused", 7}});
    // Without this call the deletes would be taken back when the transaction object goes, as the
    // failing case further down relies on.
    transaction.Commit();
    const auto ids = [&](const QString &table) {
        QList<int> result;
        QSqlQuery q = ExecSql(Db(), "SELECT [id] FROM [" + table + "] ORDER BY [id]");
        while (q.next())
            result << q.value(0).toInt();
        return result;
    };
    // Bank A has rows numbered 1, 2 and 3; those from 2 upwards go, which are ids 2 and 4. In the
    // other table only id 1 has bank A and number 1. The value for ":unused" appears in neither
    // condition and is simply ignored.
    EXPECT_EQ(ids("item"), (QList<int>{1, 3}));
    EXPECT_EQ(ids("note"), (QList<int>{2, 3}));
    // A refused delete leaves every table as it was.
    Exec("INSERT INTO [note] VALUES (4, 'C', 1)");
    {
        // The inner block ends this transaction without a commit. Row 3 of bank B would meet the
        // first condition, so finding it still there afterwards shows that nothing was deleted.
        TTransaction failing(Db());
        EXPECT_THROW(DeleteRows(Db(), {{"item", "[bank] = :b"}, {"missing", "[bank] = :b"}}, {{":b", "B"}}),
                     EDatabaseError);
    }
    EXPECT_EQ(ids("item"), (QList<int>{1, 3}));
    DeleteRows(Db(), {}, {});
}

TEST_P(SqlUtils, DistinctValuesAreGroupedSortedAndFiltered)
{
    MakeItems();
    Exec("INSERT INTO [item] VALUES (1, 'A', 1, 'w2'), (2, 'A', 2, 'w1'), (3, 'A', 3, 'w2'), (4, 'B', 4, 'w9')");
    QStringList codes;
    // Bank A has the codes w2, w1 and w2, which makes two different ones; w9 belongs to bank B and
    // is filtered out.
    EXPECT_EQ(GetDistinctValues(Db(), codes, "item", "[bank] = :b", "code", true, {{":b", "A"}}), 2);
    EXPECT_EQ(codes, (QStringList{"w1", "w2"}));
    EXPECT_THROW(GetDistinctValues(Db(), codes, "item", "", "code; DROP TABLE item", false), EDatabaseError);
}

TEST_P(SqlUtils, PermissionsAndRoles)
{
    // Blank entries ask for nothing, so a list made up of them is granted.
    QStringList blanks{"", "  "};
    EXPECT_TRUE(CheckDatabasePermissions(Db(), blanks));
    QStringList wanted{"CREATE TABLE", "select", "INSERT", "Backup Database", ""};
    EXPECT_TRUE(CheckDatabasePermissions(Db(), wanted)) << wanted.join(",").toStdString();
    // Granted permissions are taken off the list, whatever their case, so an empty list means that
    // nothing is missing.
    EXPECT_TRUE(wanted.isEmpty());
    QString shown;
    TFakeServices services;
    services.SqlWarning = [&](const QString &text) { shown = text; };
    EXPECT_TRUE(RequirePermissions(Db(), "CREATE TABLE\nSELECT", false));
    EXPECT_TRUE(IsRoleMember(Db(), "db_owner", false));
    EXPECT_TRUE(shown.isEmpty());
    QStringList unknown{"FLY"};
    EXPECT_FALSE(RequirePermissions(Db(), "FLY\nCREATE VIEW", false));
    // Only the missing permission is named: CREATE VIEW was asked for too, but it is granted. With
    // true as the last argument, as below, the answer is the same but no warning is shown.
    EXPECT_EQ(shown, "Insufficient permissions for the database. Please add following permissions and try again: FLY");
    shown.clear();
    EXPECT_FALSE(RequirePermissions(Db(), "FLY", true));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_P(SqlUtils, ConnectedUsersAreListedOncePerLoginAndHost)
{
    if (IsSQLite()) {
        // The embedded database knows its users from their open log-on stamps.
        Exec("CREATE TABLE [login] ([windowsname] text, [computername] text, [username] text, [login] text, "
             "[logout] text)");
        Exec("INSERT INTO [login] VALUES ('u1', 'pc1', 'Ann', '2026-01-01', NULL), ('u1', 'pc1', 'Ann', "
             "'2026-01-02', NULL), ('u2', 'pc2', 'Bob', '2026-01-01', NULL), ('u3', 'pc3', 'Cy', '2026-01-01', "
             "'2026-01-01')");
        QStringList users;
        GetConnectedUsers(Db(), users);
        // Ann has two open stamps from the same computer and is listed once. Cy's only stamp has a
        // log-out time, so he does not count as connected.
        EXPECT_EQ(users, (QStringList{"Ann on pc1", "Bob on pc2"}));
        QStringList without;
        const QStringList exclude{"Bob on pc2"};
        GetConnectedUsers(Db(), without, &exclude);
        EXPECT_EQ(without, (QStringList{"Ann on pc1"}));
        return;
    }
    // Both handles must stay alive during the query. With the test's own connection they make
    // three sessions of one login on one host, which have to appear as a single entry.
    QSqlDatabase second = OpenSecondConnection();
    QSqlDatabase third = OpenSecondConnection();
    QStringList users;
    GetConnectedUsers(Db(), users);
    ASSERT_EQ(users.size(), 1) << users.join(" | ").toStdString();
    EXPECT_TRUE(users.first().startsWith(GetSQLUserName(Db()) + " on "));
    QStringList none;
    GetConnectedUsers(Db(), none, &users);
    EXPECT_TRUE(none.isEmpty());
}

TEST_P(SqlUtils, ScriptsRunStatementByStatement)
{
    const int affected = ExecuteSQLCommand(Db(), "CREATE TABLE [s] ([v] varchar(20));\n"
                                                 "INSERT INTO [s] VALUES ('a;b');\nGO\n"
                                                 "INSERT INTO [s] VALUES ('c'), ('d');");
    // One row from the first insert and two from the second; creating the table adds none. The
    // semicolon inside 'a;b' must not split the statement, and the GO line separates statements
    // without being run as one.
    EXPECT_EQ(affected, 3);
    EXPECT_THROW(RunSQLResource(Db(), "NoSuchScript"), EDatabaseError);
    EXPECT_NO_THROW(ShrinkAndReindexDatabase(Db()));
}

TEST_P(SqlUtils, ShrinkingAsAnOwnerWhoIsNoSuperuserPrintsNoWarnings)
{
    ExecuteSQLCommand(Db(), "CREATE TABLE [s] ([v] varchar(20))");
    // Roles belong to the whole server and not to one database, so the process id keeps test runs
    // at the same time from creating the same role.
    const QString role = QStringLiteral("th_plain_%1").arg(QCoreApplication::applicationPid());
    if (!IsSQLite()) {
        // The owner's rights without a superuser's, as a first installation by an ordinary login has them.
        ExecuteSQLCommand(Db(), "CREATE ROLE " + role + " NOSUPERUSER");
        // Membership gives the new role the owner's rights over the tables, but the superuser
        // attribute is not passed on by a grant.
        ExecuteSQLCommand(Db(), "GRANT " + GetSQLUserName(Db()) + " TO " + role);
        ExecuteSQLCommand(Db(), "SET ROLE " + role);
    }
    // Capturing starts after the role is set up, so only what the shrinking itself prints is
    // compared.
    testsupport::TStderrCapture printed;
    EXPECT_NO_THROW(ShrinkAndReindexDatabase(Db()));
    EXPECT_EQ(printed.Text(), "");
    if (!IsSQLite()) {
        // The session has to leave the role first, as the server refuses to drop the role
        // currently in use.
        ExecuteSQLCommand(Db(), "RESET ROLE");
        ExecuteSQLCommand(Db(), "DROP ROLE " + role);
    }
}

TEST_P(SqlUtils, AClosedConnectionGivesEmptyResults)
{
    QSqlDatabase closed;
    TSQLDatabaseInfo info;
    QStringList list;
    EXPECT_FALSE(GetSQLDatabaseInfo(closed, info));
    EXPECT_EQ(GetSQLDatabaseName(closed), "");
    EXPECT_EQ(GetUserTables(closed, &list), 0);
    EXPECT_FALSE(TableExists(closed, "admin"));
    // Zero and not 1, because 1 is the proper answer for an empty table and a caller could not
    // tell the two apart.
    EXPECT_EQ(GetNextId(closed, "item", "id"), 0);
    EXPECT_EQ(GetDistinctValues(closed, list, "item", "", "id", true), 0);
    GetConnectedUsers(closed, list);
    // The list is empty, which on an open connection would be granted; without a connection the
    // answer is no regardless.
    EXPECT_FALSE(CheckDatabasePermissions(closed, list));
    EXPECT_FALSE(IsRoleMember(closed, "db_owner", true));
    EXPECT_EQ(ExecuteSQLCommand(closed, "SELECT 1"), 0);
    EXPECT_TRUE(list.isEmpty());
}

TH_INSTANTIATE_DB_TEST(SqlUtils);

TEST(SqlXmlEntities, EachEntityIsDecodedOnce)
{
    // The second case is the telling one: "&amp;lt;" must give "&lt;" and not "<", which is what
    // replacing the ampersands first and the other entities afterwards would produce. The last
    // case shows that an unknown name, a lone ampersand and an entity without its semicolon stay
    // as they are.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {{"a &lt;b&gt; &quot;c&quot; &amp; d", "a <b> \"c\" & d"},
                 {"&amp;lt;", "&lt;"},
                 {"&amp;amp;", "&amp;"},
                 {"&unknown; & &lt", "&unknown; & &lt"}};
    for (const auto &c : cases)
        EXPECT_EQ(DecodeXMLEntities(QString::fromLatin1(c.in)).toStdString(), c.out) << c.in;
}

} // namespace
