// A question list read in parts, as the questions view reads a long one, must end up as the list read at once,
// as must a long list whose details are read on several connections at once; and details are found for their
// questions whatever the case of the bank name in the detail rows.
#include "data/Defaults.h"
#include "data/SqlUtils.h"
#include "model/DisplayQuestion.h"
#include "model/DisplayQuestionQuery.h"
#include "tests/dbsupport/DbTestEnv.h"

#include <QScopeGuard>

#include <cmath>
#include <iomanip>
#include <limits>

namespace
{

class QuestionListParts : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped())
            return;
        fPrevious = Defaults.Replace(&fSettings);
        fSettings.DateFormat = QStringLiteral("dd/mm/yyyy");
        fSettings.ShowOmit = true;
        fSettings.SubTestField = QStringLiteral("none");
        Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES ('BANK1', 'First bank', 2)");
    }
    void TearDown() override
    {
        Defaults.Replace(fPrevious);
        SchemaDbTest::TearDown();
    }
    void AddQuestion(int number, int version = -1, int status = qstActive)
    {
        Sql("INSERT INTO [dbo].[qn] ([bank], [number], [version], [style], [status], [title], [flags], [userst]) "
            "VALUES ('BANK1', ?, ?, ?, ?, ?, 0, 0)",
            {number, version, int(qsSingleCA), status, QStringLiteral("Q%1 v%2").arg(number).arg(version)});
        Sql("INSERT INTO [dbo].[kwd] ([bank], [qnnumber], [qnversion], [keyword], [itemnumber]) VALUES "
            "('BANK1', ?, ?, ?, -1)",
            {number, version, QStringLiteral("kw%1 v%2").arg(number).arg(version)});
    }
    // Title and keywords of every entry, in list order.
    static QStringList Summary(const TDisplayQuestionList &list)
    {
        QStringList lines;
        for (int i = 0; i < list.Count(); ++i)
            lines << list.Strings(i) + ": " + list.Items(i)->Title() + " / " + list.Items(i)->Keywords().Text();
        return lines;
    }

    TDefaults fSettings;
    TDefaults *fPrevious = nullptr;
};

TEST_P(QuestionListParts, PartsTogetherAreTheWholeList)
{
    // Earlier versions follow the current one of their number, so a part can end between the two.
    for (int n = 1; n <= 9; ++n) {
        AddQuestion(n);
        if (n % 3 == 0)
            AddQuestion(n, 1, qstOldVersion);
    }
    AddQuestion(10, -1, qstDeleted);
    const TDisplayQuestionOptions options = {dqoKeywords, dqoAnyStatus};
    TDisplayQuestionList whole;
    whole.SetBankName("BANK1");
    ASSERT_EQ(whole.Fill(options), 10);

    for (int limit : {1, 2, 3, 4, 7, 50}) {
        SCOPED_TRACE(limit);
        TDisplayQuestionList joined;
        joined.SetBankName("BANK1");
        std::optional<int> after;
        int parts = 0;
        for (;;) {
            TDisplayQuestionList part;
            part.SetBankName("BANK1");
            int last = -1;
            part.FillPart(options, {}, after, limit, last);
            ASSERT_LE(part.Count(), limit);
            joined.TakeAll(part);
            EXPECT_EQ(part.Count(), 0);
            ++parts;
            if (last < 0)
                break;
            ASSERT_TRUE(!after || last > *after) << "every part moves on";
            after = last;
            ASSERT_LT(parts, 30);
        }
        EXPECT_EQ(Summary(joined), Summary(whole));
    }
    // The current version is what every list shows, in parts or not.
    EXPECT_EQ(whole.Find("BANK1", 3)->Title(), "Q3 v-1");
    EXPECT_EQ(whole.Find("BANK1", 3)->Keywords().ToQStringList(), QStringList{"kw3 v-1"});
}

TEST_P(QuestionListParts, PartsOfACategoryAndOfStatusesKeepTheirCondition)
{
    for (int n = 1; n <= 6; ++n)
        AddQuestion(n, -1, n == 4 ? qstDeleted : qstActive);
    for (int n : {2, 3, 4, 6})
        Sql("INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], [itemnumber]) VALUES "
            "('BANK1', ?, -1, 5, -1)",
            {n});
    TDisplayQuestionList list;
    list.SetBankName("BANK1");
    const TDisplayQuestionOptions options = {dqoKeywords, dqoNoSubcategories};
    const TDisplayQuestionCondition condition = list.PrepareByCategory(options, 5);
    QList<int> numbers;
    std::optional<int> after;
    for (int guard = 0; guard < 10; ++guard) {
        int last = -1;
        TDisplayQuestionList part;
        part.SetBankName("BANK1");
        part.FillPart(options, condition, after, 1, last);
        for (int i = 0; i < part.Count(); ++i) {
            numbers << part.Items(i)->Number();
            EXPECT_EQ(part.Items(i)->Keywords().Count(), 1);
        }
        if (last < 0)
            break;
        after = last;
    }
    EXPECT_EQ(numbers, (QList<int>{2, 3, 6}));
}

TEST_P(QuestionListParts, LatestUseAndDetailsOfABankNameInAnotherCase)
{
    AddQuestion(1);
    // Written by an older program in lower case: the rows still belong to the question.
    Sql("UPDATE [dbo].[kwd] SET [bank] = 'bank1'");
    // The latest use: by date, an undated use last of all, the higher test number among uses of one date.
    Sql("INSERT INTO [dbo].[scast] ([bank], [qnnumber], [version], [testno], [testdate], [cands], [facility]) "
        "VALUES ('BANK1', 1, -1, 1, ?, 10, 0.1), ('BANK1', 1, -1, 2, NULL, 10, 0.2), "
        "('BANK1', 1, -1, 4, ?, 10, 0.4), ('BANK1', 1, -1, 3, ?, 10, 0.3)",
        {SqlBindValue(QDateTime(QDate(2024, 5, 1), QTime(9, 0))),
         SqlBindValue(QDateTime(QDate(2024, 5, 1), QTime(9, 0))),
         SqlBindValue(QDateTime(QDate(2023, 1, 1), QTime(9, 0)))});
    TDisplayQuestionList list;
    list.SetBankName("BANK1");
    ASSERT_EQ(list.Fill({dqoKeywords, dqoLastStats}), 1);
    TDisplayQuestion *q = list.Items(0);
    EXPECT_EQ(q->Keywords().ToQStringList(), QStringList{"kw1 v-1"});
    EXPECT_EQ(q->GetLastUsedDateString(), "01/05/2024");
    EXPECT_FLOAT_EQ(q->LastFacilityValue(), 0.4f);
    EXPECT_EQ(q->GetColumnText("timesused"), "4");

    // Only undated uses: the one with the highest test number is the latest.
    Sql("DELETE FROM [dbo].[scast] WHERE [testdate] IS NOT NULL");
    Sql("INSERT INTO [dbo].[scast] ([bank], [qnnumber], [version], [testno], [cands], [facility]) VALUES "
        "('BANK1', 1, -1, 7, 10, 0.7), ('BANK1', 1, -1, 5, 10, 0.5)");
    TDisplayQuestionList again;
    again.SetBankName("BANK1");
    ASSERT_EQ(again.Fill({dqoLastStats}), 1);
    EXPECT_EQ(again.Items(0)->GetLastUsedDateString(), "Never");
    EXPECT_FLOAT_EQ(again.Items(0)->LastFacilityValue(), 0.7f);
}

TEST_P(QuestionListParts, DetailsReadOnSeveralConnectionsAreTheDetailsReadOnOne)
{
    Sql("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [parent], [description], [status]) VALUES "
        "('BANK1', 1, 0, 1, 'All', 1), ('BANK1', 2, 1, 1, 'Cardiology', 1), ('BANK1', 3, 2, 2, 'Valves', 1)");
    for (int n = 1; n <= 30; ++n) {
        AddQuestion(n);
        Sql("INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], [itemnumber]) VALUES "
            "('BANK1', ?, -1, ?, -1)",
            {n, 2 + n % 2});
        Sql("INSERT INTO [dbo].[qnqn] ([bank], [qnnumber1], [qnversion1], [qnnumber2], [link]) VALUES "
            "('BANK1', ?, -1, ?, ?)",
            {n, n % 30 + 1, 1 + n % 2});
        for (int use = 1; use <= n % 4; ++use)
            Sql("INSERT INTO [dbo].[scast] ([bank], [qnnumber], [version], [testno], [testdate], [cands], "
                "[facility], [pointbiser]) VALUES ('BANK1', ?, -1, ?, ?, 20, ?, ?)",
                {n, use, SqlBindValue(QDateTime(QDate(2024, 1, use), QTime(9, 0))), 0.1 * use + 0.01 * n, 0.05 * use});
    }
    const auto read = [](std::size_t parallelFrom, const TDisplayQuestionCondition &condition = {}) {
        TDisplayQuestionList::SetParallelReadsFrom(parallelFrom);
        TDisplayQuestionList list;
        list.SetBankName("BANK1");
        list.Fill(TDisplayQuestionOptions::FromBits(~0u), condition);
        QStringList lines;
        for (int i = 0; i < list.Count(); ++i) {
            TDisplayQuestion *q = list.Items(i);
            QStringList line = {
                list.Strings(i),    q->Keywords().Text(), q->DisplayCategories().Text(), q->FullCategories().Text(),
                q->Linked().Text(), q->Related().Text(),  q->GetLastUsedDateString()};
            for (const char *column : {"title", "timesused", "facility", "biserial", "lastfacility"})
                line << q->GetColumnText(QString::fromLatin1(column));
            lines << line.join(" | ");
        }
        return lines;
    };
    const auto restore = qScopeGuard([] { TDisplayQuestionList::SetParallelReadsFrom(2000); });
    const QStringList oneConnection = read(std::numeric_limits<std::size_t>::max());
    const QStringList several = read(0);
    ASSERT_EQ(oneConnection.size(), 30);
    EXPECT_EQ(several, oneConnection);
    // The details were there to be compared.
    EXPECT_TRUE(oneConnection.at(2).contains("All\\Cardiology\\Valves")) << oneConnection.at(2).toStdString();
    EXPECT_TRUE(oneConnection.at(2).contains("03/01/2024")) << oneConnection.at(2).toStdString();
    // Named questions, in no order, one twice and one that is not there: their rows may be read in parts.
    TDisplayQuestionCondition named;
    for (int n = 31; n >= 2; --n)
        named.Numbers << n;
    named.Numbers << 7;
    const QStringList namedOnOne = read(std::numeric_limits<std::size_t>::max(), named);
    ASSERT_EQ(namedOnOne, oneConnection.mid(1));
    EXPECT_EQ(read(0, named), namedOnOne);
    // Too few for the whole list's way, enough for the kept connections: a twentieth of the threshold.
    EXPECT_EQ(read(20 * std::size_t(named.Numbers.size()), named), namedOnOne);
    // With the styles the caller expects the details are read beside the question rows; a question whose style
    // is not the one expected (or none was) still has its own.
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right);
        TDisplayQuestionCondition expecting = named;
        for (const int n : expecting.Numbers)
            expecting.ExpectedStyles[n] = right || n % 3 ? qsSingleCA : qsMultipleTF;
        EXPECT_EQ(read(20 * std::size_t(named.Numbers.size()), expecting), namedOnOne);
    }
}

// The server sends its means unrounded and the list rounds them as the server's decimal rounding would have.
TEST_P(QuestionListParts, MeansAreRoundedAsTheServerRoundsThem)
{
    if (IsSQLite())
        GTEST_SKIP() << "the embedded database rounds its means itself";
    const double values[] = {0,
                             0.12345,
                             -0.12345,
                             0.00005,
                             -0.00005,
                             0.000049999,
                             0.99995,
                             9.99995,
                             0.1 + 0.2,
                             1.0 / 3,
                             -2.0 / 3,
                             1e-20,
                             123456.78905,
                             0.6394999999999999,
                             0.64,
                             -1e-5,
                             0.55555555555555558,
                             1.23456789012345678e10,
                             5e-5 * (1 + 1e-15)};
    for (const double v : values) {
        QSqlQuery q = ExecSql(Db(), QStringLiteral("SELECT round(CAST(:v AS float8)::numeric, 4)::float8"),
                              {{QStringLiteral(":v"), v}});
        ASSERT_TRUE(q.next());
        const double server = q.value(0).toDouble();
        const double list = RoundedAsServerNumeric(v);
        EXPECT_EQ(list, server) << std::setprecision(17) << v;
        EXPECT_EQ(std::signbit(list), std::signbit(server)) << std::setprecision(17) << v;
    }
    EXPECT_TRUE(std::isnan(RoundedAsServerNumeric(std::nan(""))));
}

TH_INSTANTIATE_DB_TEST(QuestionListParts);

} // namespace
