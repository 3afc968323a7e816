// The schema's functions and procedures on both backends.
#include "data/StoredProcs.h"
#include "data/DbTransaction.h"
#include "data/SchemaScripts.h"
#include "data/SqlDialect.h"
#include "tests/dbsupport/DbTestEnv.h"
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace
{

// Fixture that builds the full schema with two banks, CARDIO and RENAL. The tests reuse the same
// numbers in both, so a query that forgets to filter by bank shows up as extra rows.
class StoredProcTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The base SetUp() may have skipped or failed, and returning from it does not stop this
        // function; the schema must not be installed then.
        if (HasFailure() || IsSkipped())
            return;
        InstallFreshSchema(Db());
        Sql("INSERT INTO [dbo].[banks] ([filename], [name]) VALUES ('CARDIO', 'Cardiology')");
        Sql("INSERT INTO [dbo].[banks] ([filename], [name]) VALUES ('RENAL', 'Renal')");
    }

    // The description is a QVariant so that a test can store NULL.
    void AddCategory(const QString &bank, int number, int level, int parent, const QVariant &description, int status)
    {
        // The number is bound twice, as [catnumber] and as [catorder], so sorting by either gives
        // the same sequence.
        Sql("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], [description], [status]) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            {bank, number, level, number, parent, description, status});
    }
    void AddQuestion(const QString &bank, int number)
    {
        // The version is left to the column's default; the tests read these questions back as
        // version -1.
        Sql("INSERT INTO [dbo].[qn] ([bank], [number]) VALUES (?, ?)", {bank, number});
    }
    void Link(const QString &bank, int number, int category, int item)
    {
        // The version is fixed at -1 to match the rows of AddQuestion(). Only the item number
        // tells two links of a question to the same category apart.
        Sql("INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], [itemnumber]) "
            "VALUES (?, ?, -1, ?, ?)",
            {bank, number, category, item});
    }

    // Cardio (1) > Heart & lungs (2) > Valves (3); Old (4, inactive) > Under old (5); 6 has no description.
    void AddCategoryTree()
    {
        // Arguments after the bank are number, level and parent; the root has level 0 and parent
        // -1. Status 1 is active, and the 2 given to category 4 makes it inactive.
        AddCategory("CARDIO", 1, 0, -1, "Cardio", 1);
        AddCategory("CARDIO", 2, 1, 1, "Heart & lungs", 1);
        AddCategory("CARDIO", 3, 2, 2, "Valves", 1);
        AddCategory("CARDIO", 4, 1, 1, "Old", 2);
        AddCategory("CARDIO", 5, 2, 4, "Under old", 1);
        AddCategory("CARDIO", 6, 2, 2, QVariant(), 1);
        // Another bank with the same numbers must never mix in.
        AddCategory("RENAL", 1, 0, -1, "Renal", 1);
        AddCategory("RENAL", 2, 1, 1, "Kidney", 1);
    }

    void AddExamQuestion(int examno, int version, int examqnno, const QString &bank, int bankqnno, const QString &title)
    {
        // [exqnno] is the number without its version block: 10002 and 2 both give 2. The fixed
        // column values are what the copy test later expects to find unchanged.
        Sql("INSERT INTO [dbo].[examqn] ([examno], [examqnno], [bankname], [bankqnno], [bankitemno], [version], "
            "[style], [title], [testqn], [exqnno], [subtest], [insubtest]) VALUES (?, ?, ?, ?, 0, ?, 1, ?, 'F', ?, "
            "'Part A', 'T')",
            {examno, examqnno, bank, bankqnno, version, title, examqnno % 10000});
    }
    void AddExamItem(int examno, int version, int examqnno, int itemno)
    {
        // Style, subtest and testqn differ from the values AddExamQuestion() stores, so a copy
        // that took them from the question row would be noticed.
        Sql("INSERT INTO [dbo].[examitem] ([examno], [examqnno], [itemno], [version], [style], [title], [subtest], "
            "[testqn]) VALUES (?, ?, ?, ?, 2, 'Item', 'Part B', 'T')",
            {examno, examqnno, itemno, version});
    }
    // "examqnno:title" of an exam version's questions in number order.
    QStringList Questions(int examno, int version)
    {
        QSqlQuery q = Sql("SELECT [examqnno], [title] FROM [dbo].[examqn] WHERE [examno] = ? AND [version] = ? "
                          "ORDER BY [examqnno]",
                          {examno, version});
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toString());
        return out;
    }
    QStringList Items(int examno, int version)
    {
        // Each entry is the question number and item number with a dot between, so item 1 of
        // question 10002 reads "10002.1".
        QSqlQuery q = Sql("SELECT [examqnno], [itemno] FROM [dbo].[examitem] WHERE [examno] = ? AND [version] = ? "
                          "ORDER BY [examqnno], [itemno]",
                          {examno, version});
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1.%2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
        return out;
    }
    // Exam 1, working copy: three questions, the second with two items.
    void AddWorkingCopy()
    {
        // Bank question number 11 occurs in both banks, so a question is only identified by bank
        // and number together.
        AddExamQuestion(1, -1, 1, "CARDIO", 11, "Murmur");
        AddExamQuestion(1, -1, 2, "CARDIO", 12, "Valve");
        AddExamQuestion(1, -1, 3, "RENAL", 11, "Kidney");
        AddExamItem(1, -1, 2, 0);
        AddExamItem(1, -1, 2, 1);
    }
};

// One column of the rows as text, NULL as "NULL".
QStringList Texts(const QList<QSqlRecord> &rows, const char *name)
{
    QStringList out;
    // QSqlRecord::isNull() is also true for a name the record does not have, so a missing column
    // reads as "NULL" here and not as an error.
    for (const QSqlRecord &r : rows)
        out << (r.isNull(name) ? QStringLiteral("NULL") : r.value(name).toString());
    return out;
}

TEST_P(StoredProcTest, CategoriesOfQuestionAsXml)
{
    AddCategoryTree();
    AddQuestion("CARDIO", 5);
    AddQuestion("CARDIO", 6);
    AddQuestion("CARDIO", 7);
    AddQuestion("RENAL", 5);
    // The walk starts at Valves (3) and climbs over 2 to 1, giving distances 0, 1 and 2. Question
    // 6 gets no link at all.
    Link("CARDIO", 5, 3, -1);
    Link("CARDIO", 7, 5, 0); // below an inactive category: the walk stops there
    Link("RENAL", 5, 2, -1);

    // The result is a run of elements without a root, nearest category first. The item number of
    // the link is repeated on every step, and the & in the description must come out escaped.
    EXPECT_EQ(fn_qncatxml(Db(), "CARDIO", 5, -1).value_or("NULL"),
              "<bank>CARDIO</bank><number>5</number><version>-1</version><catnumber>3</catnumber><catlevel>2</catlevel>"
              "<itemnumber>-1</itemnumber><parent>2</parent><description>Valves</description><distance>0</distance>"
              "<bank>CARDIO</bank><number>5</number><version>-1</version><catnumber>2</catnumber><catlevel>1</catlevel>"
              "<itemnumber>-1</itemnumber><parent>1</parent><description>Heart &amp; lungs</description>"
              "<distance>1</distance>"
              "<bank>CARDIO</bank><number>5</number><version>-1</version><catnumber>1</catnumber><catlevel>0</catlevel>"
              "<itemnumber>-1</itemnumber><parent>-1</parent><description>Cardio</description><distance>2</distance>");
    // A question without a category still yields one group, but only of the columns that have a
    // value: number, version and distance 0.
    EXPECT_EQ(fn_qncatxml(Db(), "CARDIO", 6, -1).value_or("NULL"),
              "<number>6</number><version>-1</version><distance>0</distance>");
    // The bank is found whatever its case and is printed as stored. Parent 4 still appears as a
    // value although the inactive category gets no step of its own.
    EXPECT_EQ(fn_qncatxml(Db(), "cardio", 7, -1).value_or("NULL"),
              "<bank>CARDIO</bank><number>7</number><version>-1</version><catnumber>5</catnumber><catlevel>2</catlevel>"
              "<itemnumber>0</itemnumber><parent>4</parent><description>Under old</description><distance>0</distance>");

    struct Missing {
        QVariant bank, number, version;
    };
    // One NULL argument in turn, then a question that does not exist. All must give no value,
    // which is not the same as the short result for question 6.
    const Missing missing[] = {
        {QVariant(), 5, -1}, {"CARDIO", QVariant(), -1}, {"CARDIO", 5, QVariant()}, {"CARDIO", 99, -1}};
    for (const Missing &m : missing)
        EXPECT_FALSE(fn_qncatxml(Db(), m.bank, m.number, m.version).has_value());
}

TEST_P(StoredProcTest, QuestionCategoryRowsFollowTheView)
{
    AddCategoryTree();
    AddQuestion("CARDIO", 5);
    AddQuestion("CARDIO", 6);
    // Categories 3 and 6 share parent 2, so the two walks meet there, and categories 2 and 1 are
    // each returned twice, once per item number.
    Link("CARDIO", 5, 3, 1);
    Link("CARDIO", 5, 6, 2);
    Link("CARDIO", 6, 4, -1); // only an inactive category

    const QList<QSqlRecord> rows = sp_qncat(Db(), "CARDIO", 5, -1);
    QStringList walk;
    for (const QSqlRecord &r : rows)
        walk << QStringLiteral("%1@%2/%3")
                    .arg(r.value("catnumber").toInt())
                    .arg(r.value("distance").toInt())
                    .arg(r.value("itemnumber").toInt());
    // Each entry is category@distance/item, sorted by distance, then category, then item.
    EXPECT_EQ(walk, QStringList({"3@0/1", "6@0/2", "2@1/1", "2@1/2", "1@2/1", "1@2/2"}));
    // The rows leave out the level, unlike the XML above, which contains it.
    EXPECT_EQ(rows.first().indexOf("catlevel"), -1);

    // A view has no order of its own, so the procedure's order is spelled out here to make the two
    // lists comparable.
    QSqlQuery q = Sql("SELECT [catnumber], [distance], [itemnumber] FROM [dbo].[v_qncat] WHERE [bank] = 'CARDIO' "
                      "AND [number] = 5 AND [version] = -1 ORDER BY [distance], [catnumber], [itemnumber]");
    QStringList view;
    while (q.next())
        view << QStringLiteral("%1@%2/%3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
    EXPECT_EQ(view, walk);

    // The inactive link counts as none, but the question keeps one row: its number and distance 0,
    // with bank and category NULL. An unknown question, checked last, gives no row.
    const QList<QSqlRecord> none = sp_qncat(Db(), "CARDIO", 6, -1);
    ASSERT_EQ(none.size(), 1);
    EXPECT_TRUE(none[0].isNull("bank"));
    EXPECT_TRUE(none[0].isNull("catnumber"));
    EXPECT_EQ(none[0].value("number").toInt(), 6);
    EXPECT_EQ(none[0].value("distance").toInt(), 0);
    EXPECT_TRUE(sp_qncat(Db(), "CARDIO", 99, -1).isEmpty());
}

TEST_P(StoredProcTest, CategoryTreesUpAndDown)
{
    AddCategoryTree();
    // A category that names itself as parent must not hang the walks.
    AddCategory("CARDIO", 7, 3, 7, "Loop", 1);

    // The walk up begins with the category itself at distance 0 and ends at the root.
    EXPECT_EQ(Texts(sp_cat_parent(Db(), "CARDIO", 3), "description"),
              QStringList({"Valves", "Heart & lungs", "Cardio"}));
    EXPECT_EQ(Texts(sp_cat_parent(Db(), "CARDIO", 3), "distance"), QStringList({"0", "1", "2"}));
    // Parent 4 is inactive, so the walk from 5 stops after its first row; starting at 4 itself
    // gives nothing.
    EXPECT_EQ(Texts(sp_cat_parent(Db(), "CARDIO", 5), "catnumber"), QStringList({"5"}));
    EXPECT_EQ(Texts(sp_cat_parent(Db(), "CARDIO", 4), "catnumber"), QStringList());
    // Category 7 is its own parent and must be listed once, not again for each turn of the loop.
    EXPECT_EQ(Texts(sp_cat_parent(Db(), "CARDIO", 7), "catnumber"), QStringList({"7"}));
    EXPECT_EQ(sp_cat_parent(Db(), "RENAL", 2).size(), 2);
    const QSqlRecord self = sp_cat_parent(Db(), "CARDIO", 2).first();
    for (const char *column : {"id", "bank", "catnumber", "catlevel", "catorder", "parent", "description", "status"})
        EXPECT_GE(self.indexOf(column), 0) << column;

    // Downwards, "child" is the category reached, while "catnumber" stays the one asked for, hence
    // 2, 2, 2 further down. Category 5 is missing because its only way up leads through the
    // inactive 4.
    EXPECT_EQ(Texts(sp_cat(Db(), "CARDIO", 1), "child"), QStringList({"1", "2", "3", "6"}));
    EXPECT_EQ(Texts(sp_cat(Db(), "CARDIO", 1), "distance"), QStringList({"0", "1", "2", "2"}));
    EXPECT_EQ(Texts(sp_cat(Db(), "CARDIO", 2), "catnumber"), QStringList({"2", "2", "2"}));
    EXPECT_TRUE(sp_cat(Db(), "CARDIO", 4).isEmpty());
    EXPECT_EQ(Texts(sp_cat(Db(), "CARDIO", 7), "child"), QStringList({"7"}));
}

TEST_P(StoredProcTest, BankCategoryPaths)
{
    AddCategoryTree();
    // The roots have parent -1, so asking for that number lists the whole bank.
    const QList<QSqlRecord> all = sp_bankcat(Db(), "CARDIO", -1);
    // Descriptions are joined with a backslash. Category 6 has none and adds an empty part, which
    // leaves the path ending in a backslash.
    EXPECT_EQ(Texts(all, "path"), QStringList({"Cardio", "Cardio\\Heart & lungs", "Cardio\\Heart & lungs\\Valves",
                                               "Cardio\\Heart & lungs\\"}));
    EXPECT_EQ(Texts(all, "catnumber"), QStringList({"1", "2", "3", "6"}));
    for (const char *column : {"bank", "catlevel", "catorder", "parent", "description"})
        EXPECT_GE(all.first().indexOf(column), 0) << column;

    // Paths begin below the category asked for, which is not listed itself. Category 6 therefore
    // has an empty path here, and a category without children, such as 3 at the end, gives no
    // rows.
    EXPECT_EQ(Texts(sp_bankcat(Db(), "CARDIO", 2), "path"), QStringList({"Valves", ""}));
    EXPECT_EQ(Texts(sp_bankcat(Db(), "RENAL", 1), "path"), QStringList({"Kidney"}));
    // Below an inactive category its active children still count; the category itself is not listed.
    EXPECT_EQ(Texts(sp_bankcat(Db(), "CARDIO", 4), "path"), QStringList({"Under old"}));
    EXPECT_TRUE(sp_bankcat(Db(), "CARDIO", 3).isEmpty());
}

TEST_P(StoredProcTest, BankObjectivePaths)
{
    struct Objective {
        int number, level, parent;
        const char *description;
        const char *deleted;
    };
    // The same number recurs on different levels, so a parent must be looked up one level above.
    // Murmurs (number 1, level 2, parent 1) leads to cardiology on level 1 and then to Medicine on
    // level 0. Three entries must not appear: Renal is deleted, "Skips a level" finds only the
    // deleted Renal on level 1 under number 2, and Orphan sits on level 0 but names a parent.
    const Objective objectives[] = {
        {1, 0, 0, "Medicine", "F"}, {2, 0, 0, "Surgery", "F"},       {1, 1, 1, "cardiology", "F"},
        {2, 1, 1, "Renal", "T"},    {5, 2, 2, "Skips a level", "F"}, {1, 2, 1, "Murmurs", "F"},
        {9, 0, 5, "Orphan", "F"},   {3, 0, 0, "anatomy", "F"},
    };
    for (const Objective &o : objectives)
        Sql("INSERT INTO [dbo].[objective] ([bank], [number], [objlevel], [parent], [description], [deleted]) "
            "VALUES ('CARDIO', ?, ?, ?, ?, ?)",
            {o.number, o.level, o.parent, o.description, o.deleted});
    // Number 1 on level 0 also exists in CARDIO, so this row would show if the banks were mixed.
    Sql("INSERT INTO [dbo].[objective] ([bank], [number], [objlevel], [parent], [description], [deleted]) "
        "VALUES ('RENAL', 1, 0, 0, 'Nephrology', 'F')");

    const QList<QSqlRecord> rows = sp_bankobjectives(Db(), "CARDIO");
    // Ordered by path without regard to case.
    EXPECT_EQ(Texts(rows, "path"),
              QStringList({"anatomy", "Medicine", "Medicine\\cardiology", "Medicine\\cardiology\\Murmurs", "Surgery"}));
    // Levels in path order, which shows that each child directly follows its parent here.
    EXPECT_EQ(Texts(rows, "objlevel"), QStringList({"0", "0", "1", "2", "0"}));
    for (const char *column : {"bank", "number", "parent", "description"})
        EXPECT_GE(rows.first().indexOf(column), 0) << column;
}

TEST_P(StoredProcTest, CopyTakesItemsIntoTheTargetsBlock)
{
    AddWorkingCopy();
    // Already occupies number 10001 in the first target, so the copy has to clear that version
    // before it writes.
    AddExamQuestion(1, 0, 10001, "CARDIO", 40, "Replaced");
    AddExamQuestion(2, -1, 1, "CARDIO", 50, "Other exam");

    struct Case {
        int newExamNo, newVersion;
        QStringList questions, items;
    };
    // A version's numbers start at (version + 1) * 10000: version 0 turns question 2 into 10002,
    // version 4 into 50002, and the working copy, version -1, keeps plain 2. Items must move with
    // their question.
    const Case cases[] = {
        {1, 0, {"10001:Murmur", "10002:Valve", "10003:Kidney"}, {"10002.0", "10002.1"}},
        {1, 4, {"50001:Murmur", "50002:Valve", "50003:Kidney"}, {"50002.0", "50002.1"}},
        {3, -1, {"1:Murmur", "2:Valve", "3:Kidney"}, {"2.0", "2.1"}},
    };
    for (const Case &c : cases) {
        // The return value is the version written to, so -1 in the last case is a result and not
        // an error code.
        EXPECT_EQ(sp_ExamCopy(Db(), 1, -1, c.newExamNo, c.newVersion), c.newVersion);
        EXPECT_EQ(Questions(c.newExamNo, c.newVersion), c.questions) << c.newExamNo << "/" << c.newVersion;
        EXPECT_EQ(Items(c.newExamNo, c.newVersion), c.items) << c.newExamNo << "/" << c.newVersion;
    }
    // The source and other exams are untouched.
    EXPECT_EQ(Questions(1, -1), QStringList({"1:Murmur", "2:Valve", "3:Kidney"}));
    EXPECT_EQ(Items(1, -1), QStringList({"2.0", "2.1"}));
    EXPECT_EQ(Questions(2, -1), QStringList({"1:Other exam"}));

    // Every other column travels unchanged.
    QSqlQuery q = Sql("SELECT [bankname], [bankqnno], [bankitemno], [style], [testqn], [exqnno], [subtest], "
                      "[insubtest] FROM [dbo].[examqn] WHERE [examno] = 1 AND [version] = 0 AND [title] = 'Kidney'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "RENAL");
    EXPECT_EQ(q.value(1).toInt(), 11);
    EXPECT_EQ(q.value(2).toInt(), 0);
    EXPECT_EQ(q.value(3).toInt(), 1);
    EXPECT_EQ(q.value(4).toString(), "F");
    // [exqnno] stays 3 although [examqnno] became 10003, because it does not contain the version
    // block.
    EXPECT_EQ(q.value(5).toInt(), 3);
    EXPECT_EQ(q.value(6).toString(), "Part A");
    EXPECT_EQ(q.value(7).toString(), "T");
    // Checked in version 4, so the items of a second target are covered as well as the questions
    // of the first.
    q = Sql("SELECT [style], [title], [subtest], [testqn] FROM [dbo].[examitem] WHERE [examno] = 1 AND [version] = 4");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toString(), "Item");
    EXPECT_EQ(q.value(2).toString(), "Part B");
    EXPECT_EQ(q.value(3).toString(), "T");
}

TEST_P(StoredProcTest, CopyBackIntoWorkingCopyReplacesItsRows)
{
    AddWorkingCopy();
    // Version 2 numbers its questions from 30001, and this one has no items.
    AddExamQuestion(1, 2, 30001, "CARDIO", 60, "Stored");
    EXPECT_EQ(sp_ExamCopy(Db(), 1, 2, 1, -1), -1);
    // All three old questions are gone and 30001 has become 1 again. The old items must go too,
    // although the source has none to put in their place.
    EXPECT_EQ(Questions(1, -1), QStringList({"1:Stored"}));
    EXPECT_EQ(Items(1, -1), QStringList());
    EXPECT_EQ(Questions(1, 2), QStringList({"30001:Stored"}));

    // Copying a version onto itself keeps its rows.
    EXPECT_EQ(sp_ExamCopy(Db(), 1, 2, 1, 2), 2);
    // Clearing the target before reading the source would leave nothing here, since both are the
    // same rows.
    EXPECT_EQ(Questions(1, 2), QStringList({"30001:Stored"}));
}

TEST_P(StoredProcTest, CopyInsideCallersTransactionIsUndoneWithIt)
{
    AddWorkingCopy();
    BeginTrans(Db());
    // The copy must work inside the transaction that is already open and leave the commit to the
    // caller; otherwise the rollback below could not undo it.
    sp_ExamCopy(Db(), 1, -1, 1, 0);
    EXPECT_EQ(Questions(1, 0).size(), 3);
    RollbackTrans(Db());
    EXPECT_TRUE(Questions(1, 0).isEmpty());
}

TEST_P(StoredProcTest, DeleteVersionRemovesOnlyItsQuestionsAndItems)
{
    AddWorkingCopy();
    // Two stored versions and the working copy hold the same questions, so only exam and version
    // tell the delete which rows to take.
    sp_ExamCopy(Db(), 1, -1, 1, 0);
    sp_ExamCopy(Db(), 1, -1, 1, 1);
    sp_ExamDeleteVersion(Db(), 1, 0);
    EXPECT_TRUE(Questions(1, 0).isEmpty());
    EXPECT_TRUE(Items(1, 0).isEmpty());
    EXPECT_EQ(Questions(1, 1).size(), 3);
    // Version 1 uses the block from 20000, so question 2 is still 20002 with both of its items.
    EXPECT_EQ(Items(1, 1), QStringList({"20002.0", "20002.1"}));
    EXPECT_EQ(Questions(1, -1).size(), 3);
    EXPECT_EQ(Items(1, -1).size(), 2);
}

TEST_P(StoredProcTest, RandomOrderKeepsQuestionsTogetherAndItemsWithThem)
{
    // Version 0 of exam 1: bank question CARDIO 11 has three rows (its items), the others one each.
    const struct {
        int examqnno;
        const char *bank;
        int bankqnno;
    } rows[] = {{10001, "CARDIO", 11}, {10002, "CARDIO", 11}, {10003, "CARDIO", 11}, {10004, "CARDIO", 12},
                {10005, "RENAL", 11},  {10006, "cardio", 13}, {10007, "RENAL", 14}};
    for (const auto &r : rows)
        AddExamQuestion(1, 0, r.examqnno, r.bank, r.bankqnno, QStringLiteral("%1/%2").arg(r.bank).arg(r.bankqnno));
    // The two items have different numbers, 0 and 3, so each can be recognised after its question
    // has moved.
    AddExamItem(1, 0, 10004, 0);
    AddExamItem(1, 0, 10007, 3);
    // The working copy belongs to the same exam but must not be shuffled; its order is remembered
    // here for the check at the end.
    AddWorkingCopy();
    const QStringList workingCopy = Questions(1, -1);

    QSet<QString> orders;
    // Fixed seeds make each run repeat the last one. The rows are not reset between rounds, so
    // every shuffle starts from the order the one before left behind.
    for (quint32 seed = 1; seed <= 12; ++seed) {
        QRandomGenerator random(seed);
        sp_ExamRandomize(Db(), 1, 0, &random);

        QSqlQuery q = Sql("SELECT [examqnno], [exqnno], [bankname], [bankqnno] FROM [dbo].[examqn] "
                          "WHERE [examno] = 1 AND [version] = 0 ORDER BY [examqnno]");
        QStringList order;
        QStringList seen;
        int expected = 10001;
        while (q.next()) {
            // Shuffling must hand out the same numbers again, 10001 to 10007 without gaps, and the
            // line below checks that [exqnno] follows the new place.
            EXPECT_EQ(q.value(0).toInt(), expected++);
            EXPECT_EQ(q.value(1).toInt(), q.value(0).toInt() % 10000);
            // One row stores its bank as "cardio", so the case is evened out before questions are
            // compared.
            const QString question = q.value(2).toString().toUpper() + "/" + q.value(3).toString();
            // The rows of one bank question follow one another.
            if (order.isEmpty() || order.last() != question) {
                // A question is noted when its group begins. Meeting it again after another
                // question means its rows were torn apart.
                EXPECT_FALSE(seen.contains(question)) << "seed " << seed << ": " << question.toStdString();
                seen << question;
            }
            order << question;
        }
        EXPECT_EQ(order.size(), 7);
        EXPECT_EQ(order.count("CARDIO/11"), 3);
        orders.insert(order.join(","));

        // Each item still belongs to the question row it belonged to.
        q = Sql("SELECT i.[itemno], e.[bankname], e.[bankqnno] FROM [dbo].[examitem] i JOIN [dbo].[examqn] e "
                "ON e.[examno] = i.[examno] AND e.[version] = i.[version] AND e.[examqnno] = i.[examqnno] "
                "WHERE i.[examno] = 1 AND i.[version] = 0 ORDER BY i.[itemno]");
        QStringList items;
        while (q.next())
            items << QStringLiteral("%1:%2/%3")
                         .arg(q.value(0).toInt())
                         .arg(q.value(1).toString())
                         .arg(q.value(2).toInt());
        // The join goes through the question number. Had only the questions been renumbered, item
        // 0 would turn up under whichever question now holds 10004.
        EXPECT_EQ(items, QStringList({"0:CARDIO/12", "3:RENAL/14"})) << "seed " << seed;
    }
    // Single seeds may repeat an order, so only one difference among the twelve is asked for; a
    // procedure that leaves the order alone would fail here.
    EXPECT_GT(orders.size(), 1);
    EXPECT_EQ(Questions(1, -1), workingCopy);
    EXPECT_EQ(Items(1, -1), QStringList({"2.0", "2.1"}));
}

// The TEST_P bodies above run only through this instantiation.
TH_INSTANTIATE_DB_TEST(StoredProcTest);

} // namespace
