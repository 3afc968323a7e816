// The rows below a question's statistics records, read and written for all of its records at once: each record
// still gets exactly the rows its own statement would select, and saves leave what saving record by record left.
#include "model/StyleRows.h"
#include "tests/model/QuestionTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Each test stores a question, reads it back with LoadQuestion or counts table rows, and compares
// the two sides. A statistics record is a row of scast; the option rows below it are in scaitst
// and are matched to it here by bank, question number, version, test, subject and filter. The
// tests cover awkward key values, two records under one key, many records in one load, and several
// languages and versions under one number. Counts run over whole tables in places, so a test
// relies on finding only the rows it stored itself.
class StatsRowsBatch : public QuestionDbTest
{
protected:
    int Count(const QString &sql, const TSqlParams &params = {}) { return CountRows(Db(), sql, params); }
};

TEST_P(StatsRowsBatch, EachRecordReadsTheRowsItsOwnStatementSelects)
{
    // Made without records of its own, so the only statistics rows are those inserted below by
    // plain SQL, which can hold keys a normal save might not write.
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 2, 0);
    q->SetNumber(5);
    InsertQuestion(*q);
    // Records and option rows keyed by test, subject and filter as imports leave them: empty and NULL alike,
    // case differences, a blank inside the value.
    const struct {
        // Subject and filter are variants because an empty QVariant binds as NULL, while
        // QString("") binds as an empty string; both forms have to reach the table.
        int TestNo;
        QVariant Subject;
        QVariant Filter;
    } records[] = {
        {1, QVariant(), QVariant()},
        {1, QString(""), QString("girls")},
        {1, QString("Physics"), QVariant()},
        {2, QString("physics"), QString("")},
        {2, QString(" Physics"), QString("Boys")},
    };
    // Each key is stored for both tests, 16 rows in all. No record has the filter x or the subject
    // Chemistry, so those rows show whether a load picks up strays.
    const QVariant rowKeys[][2] = {
        {QVariant(), QVariant()},           {QString(""), QString("")},         {QVariant(), QString("GIRLS")},
        {QString("Physics"), QVariant()},   {QString("PHYSICS"), QString("")},  {QString(" Physics"), QString("boys")},
        {QString("Physics"), QString("x")}, {QString("Chemistry"), QVariant()},
    };
    for (const auto &r : records)
        Sql("INSERT INTO [dbo].[scast] ([bank], [qnnumber], [version], [testno], [subject], [filter], [cands]) "
            "VALUES ('BANKA', 5, -1, ?, ?, ?, 10)",
            {r.TestNo, r.Subject, r.Filter});
    // Runs on across both tests, 0 to 7 for test 1 and 8 to 15 for test 2, so an item number names
    // exactly one row and a row from the wrong test is noticed.
    int item = 0;
    for (int testNo : {1, 2})
        for (const auto &key : rowKeys)
            Sql("INSERT INTO [dbo].[scaitst] ([bank], [qnnumber], [version], [testno], [itemnumber], [subject], "
                "[filter]) VALUES ('BANKA', 5, -1, ?, ?, ?, ?)",
                {testNo, item++, key[0], key[1]});
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    ASSERT_TRUE(back->IsLoaded());
    const auto &stats = back->Text(0)->Stats();
    ASSERT_EQ(stats.size(), std::size(records));
    int read = 0;
    for (const auto &s : stats) {
        SCOPED_TRACE(QString("test %1, subject '%2', filter '%3'")
                         .arg(s->TestNo())
                         .arg(s->Subject(), s->Filter())
                         .toStdString());
        // StatsRowsWhere fills the parameters along with the condition, and both queries below
        // need the pair. The expected rows thus come from the same database, whose own comparison
        // decides which cases and blanks are equal.
        TSqlParams params;
        const QString where = stylerows::StatsRowsWhere(*s, params);
        EXPECT_EQ(int(s->Items().size()), Count("SELECT COUNT(*) FROM [dbo].[scaitst] WHERE " + where, params));
        QSqlQuery ids =
            ExecSql(Db(), "SELECT [itemnumber] FROM [dbo].[scaitst] WHERE " + where + " ORDER BY [id]", params);
        for (const auto &row : s->Items()) {
            ASSERT_TRUE(ids.next());
            EXPECT_EQ(row->ItemNo(), ids.value(0).toInt()) << "in stored order";
        }
        read += int(s->Items().size());
    }
    // Without this, a condition that matches nothing and a load that reads nothing would agree at
    // 0 for every record and the test would pass.
    EXPECT_GT(read, 0);
}

// The first two records share test 1 and filter girls. Both stay in scast, but test 1 keeps 3
// option rows, not 2 + 3 = 5, and their cands of 12 shows that they are the second record's.
TEST_P(StatsRowsBatch, ASecondRecordUnderTheSameKeyReplacesTheRowsOfTheFirst)
{
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 3, 0);
    q->SetNumber(5);
    auto *t = q->Text(0);
    t->Stats().push_back(MakeStats(1, EncodeDate(2024, 5, 1), 10, 0.5f, QStringLiteral("girls"), 2));
    t->Stats().push_back(MakeStats(1, EncodeDate(2024, 5, 1), 12, 0.5f, QStringLiteral("girls"), 3));
    t->Stats().push_back(MakeStats(2, EncodeDate(2024, 6, 1), 12, 0.5f, QString(), 3));
    InsertQuestion(*q);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scast]"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scaitst] WHERE [testno] = 1"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scaitst] WHERE [testno] = 1 AND [cands] = 12"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scaitst] WHERE [testno] = 2"), 3);
}

TEST_P(StatsRowsBatch, ManyRecordsAreWrittenAndReadBackAsTheyWere)
{
    constexpr int kRecords = 70;
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 2, 3, kRecords);
    q->SetNumber(5);
    auto *t = q->Text(0);
    // The record at index 10 is test 11. Its option rows must take the subject too, since they are
    // found by it; the last count looks for these 3 rows.
    t->Stats()[10]->SetSubject(QStringLiteral("Physics"));
    for (auto &row : t->Stats()[10]->Items())
        row->SetSubject(QStringLiteral("Physics"));
    InsertQuestion(*q);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scast]"), kRecords);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scaitst]"), kRecords * 3);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    ASSERT_TRUE(back->IsLoaded());
    const auto &stats = back->Text(0)->Stats();
    ASSERT_EQ(stats.size(), std::size_t(kRecords));
    for (int i = 0; i < kRecords; ++i) {
        SCOPED_TRACE(i);
        // Compared index by index, so the records must also come back in the order they were
        // saved.
        EXPECT_TRUE(stats[std::size_t(i)]->Compare(t->Stats()[std::size_t(i)].get()));
    }
    // Saving the loaded question must replace its 210 option rows; adding to them would give 420.
    back->PartialSaveToDatabase(999);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scaitst]"), kRecords * 3) << "saved again, nothing doubles";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scaitst] WHERE [subject] = 'Physics' AND [testno] = 11"), 3);
}

TEST_P(StatsRowsBatch, EveryLanguageOfAQuestionLoadReadsItsOwnOptionsAndTheVersionsRecords)
{
    // Language 1 has one option fewer, and an earlier version has rows of its own under the same number.
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 2, 3, 2);
    q->SetNumber(5);
    q->Text(1)->Items().pop_back();
    InsertQuestion(*q);
    // Four options and three records under version 1, against at most three options and two
    // records in the version loaded, so rows leaking between versions change the sizes checked
    // below.
    auto older = MakeSCAQuestion(QStringLiteral("BANKA"), 2, 4, 3);
    older->SetNumber(5);
    older->SetVersion(1);
    InsertQuestion(*older);

    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    ASSERT_TRUE(back->IsLoaded());
    ASSERT_EQ(back->Texts().size(), 2u);
    // Each label is the option's index, then its language; language 1 lacks "Option 2/1", removed
    // above.
    const QList<QStringList> options{{"Option 0/0", "Option 1/0", "Option 2/0"}, {"Option 0/1", "Option 1/1"}};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const TBaseQuestion *text = back->Text(k);
        EXPECT_EQ(PlainText(text->Text()), QStringLiteral("Which bone is lateral? (%1)").arg(k));
        QStringList read;
        for (int i = 0; i < int(text->Items().size()); ++i)
            read << PlainText(text->GetItem(i)->Text());
        EXPECT_EQ(read, options[k]);
        EXPECT_EQ(text->ItemCount(), int(options[k].size()));
        ASSERT_EQ(text->Stats().size(), 2u);
        for (std::size_t s = 0; s < 2; ++s) {
            // Both languages are compared with the records of text 0, because records belong to
            // the version and not to a language.
            EXPECT_TRUE(text->Stats()[s]->Compare(q->Text(0)->Stats()[s].get())) << "record " << s;
            EXPECT_EQ(text->Stats()[s]->Items().size(), 3u);
        }
    }
    // The texts hold copies of their own, not one shared record.
    EXPECT_NE(back->Text(0)->Stats()[0].get(), back->Text(1)->Stats()[0].get());
    // Options are stored per language, 3 + 2 = 5. The two texts hold four record copies between
    // them, yet the save must leave 2 records with 3 option rows each, 6 in all.
    back->PartialSaveToDatabase(999);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scait] WHERE [version] = -1"), 5);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scast] WHERE [version] = -1"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scaitst] WHERE [version] = -1"), 6);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scast] WHERE [version] = 1"), 3) << "the earlier version stays";
}

TH_INSTANTIATE_DB_TEST(StatsRowsBatch);

} // namespace
