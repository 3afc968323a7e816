// The statistics of a sitting stored for many questions at once: which records are there already, and the
// questions' rows and new records written together, each replacing the record of its own sitting only.
#include "model/SittingStats.h"
#include "data/DbTransaction.h"
#include "tests/model/QuestionTestSupport.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <iterator>

namespace
{

class SittingStats : public QuestionDbTest
{
protected:
    // Questions 1 to count of BANKA, each with the records of sittings 1 and 2 (two options each).
    void Store(int count)
    {
        for (int n = 1; n <= count; ++n) {
            auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 2, 2);
            q->SetNumber(n);
            InsertQuestion(*q);
        }
    }
    int Count(const QString &sql) { return CountRows(Db(), sql); }
};

TEST_P(SittingStats, TellsWhichQuestionsAndRecordsAreStored)
{
    Store(3);
    EXPECT_EQ(TSittingStats::CurrentNumbers(QStringLiteral("BANKA"), {1, 3, 4}), (QSet<int>{1, 3}));
    EXPECT_TRUE(TSittingStats::CurrentNumbers(QStringLiteral("BANKB"), {1}).isEmpty());
    TSittingStats stored;
    // The bank as the file may spell it.
    stored.ReadStored(2, QStringLiteral("banka "), {2});
    stored.ReadStored(7, QStringLiteral("BANKA"), {2, 3});
    auto q = LoadQuestion(QStringLiteral("BANKA"), 2, 1);
    auto notRead = LoadQuestion(QStringLiteral("BANKA"), 1, 1);
    const auto second = MakeStats(2, EncodeDate(2025, 1, 1), 5, 0.5f, QString(), 0);
    const auto seventh = MakeStats(7, EncodeDate(2025, 1, 1), 5, 0.5f, QString(), 0);
    const auto otherFilter = MakeStats(2, EncodeDate(2025, 1, 1), 5, 0.5f, QStringLiteral("girls"), 0);
    const auto unread = MakeStats(1, EncodeDate(2025, 1, 1), 5, 0.5f, QString(), 0);
    EXPECT_TRUE(stored.Stored(*q, *second));
    EXPECT_FALSE(stored.Stored(*q, *seventh));
    EXPECT_FALSE(stored.Stored(*q, *otherFilter));
    EXPECT_FALSE(stored.Stored(*q, *unread));
    EXPECT_FALSE(stored.Stored(*notRead, *second));
    stored.ReadStored(2, QStringLiteral("BANKA"), {1, 2});
    EXPECT_TRUE(stored.Stored(*notRead, *second));
}

TEST_P(SittingStats, WritesEveryQuestionReplacingOnlyItsOwnSitting)
{
    Store(3);
    std::vector<std::unique_ptr<TQuestion>> questions;
    std::vector<std::unique_ptr<TSCAQnStats>> records;
    std::vector<std::pair<TQuestion *, TQnStats *>> planned;
    for (int n : {1, 3, 4}) {
        auto q = std::make_unique<TQuestion>(QStringLiteral("BANKA"), -1, n);
        if (n != 4)
            ASSERT_TRUE(q->PartialLoadFromDatabase(QStringLiteral("BANKA"), n, 8, -1));
        else {
            q->SetBankName(QStringLiteral("BANKA"));
            q->SetNumber(4);
        }
        // A time of day on the first, no date at all on the second.
        q->SetChangedDate(n == 1 ? EncodeDateTime(2025, 6, 2, 14, 5, 30, 250) : n == 3 ? 0 : EncodeDate(2025, 6, 2));
        q->AddChange(QStringLiteral("Import"), QStringLiteral("Statistics imported."));
        q->SetUserStatus(3);
        // Sitting 2 again for the first two, with three options now; a new sitting 5 for the third.
        records.push_back(MakeStats(n == 4 ? 5 : 2, EncodeDate(2025, 6, 1), 80 + n, 0.6f, QString(), 3));
        planned.emplace_back(q.get(), records.back().get());
        questions.push_back(std::move(q));
    }
    // What another user saves meanwhile in the rest of a row stays.
    Exec("UPDATE [dbo].[qn] SET [title] = 'Renamed meanwhile' WHERE [bank] = 'BANKA' AND [number] = 3");
    TTransaction transaction(Db());
    const std::vector<bool> written = TSittingStats::Write(planned);
    transaction.Commit();
    EXPECT_EQ(written, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[qn] WHERE [userst] = 3 AND [changes] LIKE '%Statistics imported.%'"),
              2);
    auto rewritten = LoadQuestion(QStringLiteral("BANKA"), 1, 1);
    EXPECT_DOUBLE_EQ(rewritten->ChangedDate(), EncodeDateTime(2025, 6, 2, 14, 5, 30, 250));
    EXPECT_EQ(rewritten->Title(), QStringLiteral("Anatomy of the hand"));
    auto third = LoadQuestion(QStringLiteral("BANKA"), 3, 1);
    EXPECT_EQ(third->ChangedDate(), 0);
    EXPECT_EQ(third->Title(), QStringLiteral("Renamed meanwhile"));
    EXPECT_EQ(third->UserStatus(), 3);
    // Question 2 was not written; 1 and 3 keep sitting 1 and have the new sitting 2.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scast] WHERE [testno] = 1"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scaitst] WHERE [testno] = 1"), 6);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scast] WHERE [testno] = 2"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scast] WHERE [testno] = 2 AND [cands] > 80"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scaitst] WHERE [testno] = 2 AND [qnnumber] IN (1, 3)"), 6);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scaitst] WHERE [testno] = 2 AND [qnnumber] = 2"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scast] WHERE [testno] = 5"), 0);
    // The records read back as written.
    auto again = LoadQuestion(QStringLiteral("BANKA"), 3);
    const auto &stats = again->Text(0)->Stats();
    ASSERT_EQ(stats.size(), 2u);
    const auto &latest = stats[0]->TestNo() == 2 ? stats[0] : stats[1];
    EXPECT_TRUE(latest->Compare(records[1].get()));
}

// The import's note goes into each row's history as the row holds it when written, not as the question was read,
// and the history comes back as the question's list of lines writes it: each line ended by a CR LF.
TEST_P(SittingStats, ANoteJoinsTheHistoryEachRowHoldsWhenWritten)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString noted = QStringLiteral("u\t1\t2\tStatistics imported.");
    const struct {
        QVariant Stored;
        QString Written;
        bool Noted = false;
    } cases[] = {
        {QVariant(), QString()},
        {QStringLiteral(""), QString()},
        {QStringLiteral("a\nb"), QStringLiteral("a\r\nb\r\n")},
        {QStringLiteral("a\r\nb\r\n"), QStringLiteral("a\r\nb\r\n")},
        {QStringLiteral("a\rb\n\n"), QStringLiteral("a\r\nb\r\n\r\n")},
        {QStringLiteral("x\n\ry\r\r\n"), QStringLiteral("x\r\n\r\ny\r\n\r\n")},
        // Noted already: the note is not added again, the line case counts.
        {noted + QStringLiteral("\nx"), noted + crlf + QStringLiteral("x\r\n"), true},
        {QStringLiteral("statistics imported. (not ours)"), QStringLiteral("statistics imported. (not ours)\r\n")},
    };
    const int count = int(std::size(cases));
    Store(count);
    for (int n = 1; n <= count; ++n)
        ExecSql(Db(), QStringLiteral("UPDATE [dbo].[qn] SET [changes] = :c, [userst] = :s WHERE [number] = :n"),
                {{QStringLiteral(":c"), cases[n - 1].Stored},
                 {QStringLiteral(":s"), n == 1 ? QVariant() : QVariant(5)},
                 {QStringLiteral(":n"), n}});
    std::vector<std::unique_ptr<TQuestion>> questions;
    std::vector<std::unique_ptr<TSCAQnStats>> records;
    std::vector<std::pair<TQuestion *, TQnStats *>> planned;
    for (int n = 1; n <= count; ++n) {
        auto q = std::make_unique<TQuestion>(QStringLiteral("BANKA"), -1, n);
        ASSERT_TRUE(q->PartialLoadFromDatabase(QStringLiteral("BANKA"), n, 8, -1));
        // What the question held when read is not what the row holds now.
        q->GetChanges().SetText(QStringLiteral("read before"));
        q->SetUserStatus(7);
        records.push_back(MakeStats(2, EncodeDate(2025, 6, 1), 80, 0.6f, QString(), 3));
        planned.emplace_back(q.get(), records.back().get());
        questions.push_back(std::move(q));
    }
    const auto stored = [&](int n, const char *column) {
        QSqlQuery q = ExecSql(Db(),
                              QStringLiteral("SELECT [%1] FROM [dbo].[qn] WHERE [number] = :n AND [version] = -1")
                                  .arg(QLatin1String(column)),
                              {{QStringLiteral(":n"), n}});
        return q.next() ? q.value(0) : QVariant(QStringLiteral("no row"));
    };
    TSittingStats::TRowNote note{QStringLiteral("Import\t10:00\t01/06/2025\tStatistics imported."),
                                 QStringLiteral("Statistics imported."), false};
    {
        TTransaction transaction(Db());
        EXPECT_EQ(TSittingStats::Write(planned, &note), std::vector<bool>(size_t(count), true));
        transaction.Commit();
    }
    for (int n = 1; n <= count; ++n) {
        EXPECT_EQ(stored(n, "changes").toString(),
                  (cases[n - 1].Noted ? QString() : note.Line + crlf) + cases[n - 1].Written)
            << n;
        // The row's own status stays, none written as 0.
        EXPECT_EQ(stored(n, "userst").toInt(), n == 1 ? 0 : 5) << n;
        EXPECT_FALSE(stored(n, "userst").isNull()) << n;
    }
    // Written again, each row holds the note already and takes the status its question now carries.
    note.SetsStatus = true;
    for (auto &q : questions)
        q->SetUserStatus(7);
    {
        TTransaction transaction(Db());
        TSittingStats::Write(planned, &note);
        transaction.Commit();
    }
    for (int n = 1; n <= count; ++n) {
        EXPECT_EQ(stored(n, "changes").toString(),
                  (cases[n - 1].Noted ? QString() : note.Line + crlf) + cases[n - 1].Written)
            << n;
        EXPECT_EQ(stored(n, "userst").toInt(), 7) << n;
    }
}

} // namespace

TH_INSTANTIATE_DB_TEST(SittingStats);
