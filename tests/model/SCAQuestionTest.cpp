// The single correct answer style: its stages by load level, the option and statistics rows it rewrites, default
// scores, copying, comparing and its means.
#include "tests/model/QuestionTestSupport.h"

#include <gtest/gtest.h>

namespace
{

class SCAStorage : public QuestionDbTest
{
protected:
    // Stores question 5 of BANKA, the number the tests load again. Saving it once more after a
    // load is what exercises the rewriting of rows.
    void Store(int languages = 2, int options = 3, int stats = 2)
    {
        auto q = MakeSCAQuestion(QStringLiteral("BANKA"), languages, options, stats);
        q->SetNumber(5);
        InsertQuestion(*q);
    }
    int Count(const QString &sql) { return CountRows(Db(), sql); }
};

TEST_P(SCAStorage, EachLoadLevelReadsItsStages)
{
    Store();
    // One row gives what a load level leaves in memory. The option objects and ItemsRead are
    // separate: levels 12 and 30 report three items read but create no options. Likewise level 7
    // loads both statistics records without their option rows, while level 31 loads them with
    // three each.
    struct Case {
        int level;
        std::size_t options;
        int itemsRead;
        std::size_t stats;
        std::size_t optionStats;
        bool optionText;
        bool stemText;
    } const cases[] = {
        {4, 3, 3, 0, 0, false, true},   {5, 3, 3, 0, 0, false, false},   {6, 3, 3, 0, 0, true, false},
        {7, 3, 3, 2, 0, true, true},    {8, 3, 3, 0, 0, true, true},     {12, 0, 3, 2, 0, false, false},
        {20, 0, 0, 2, 0, false, false}, {30, 0, 3, 0, 0, false, false},  {31, 0, 0, 2, 3, false, true},
        {999, 3, 3, 2, 3, true, true},  {1000, 0, 0, 2, 3, false, true},
    };
    for (const Case &c : cases) {
        // Adds the level to any failure message, as every row runs through the same checks.
        SCOPED_TRACE(c.level);
        auto q = LoadQuestion(QStringLiteral("BANKA"), 5, c.level);
        ASSERT_TRUE(q->IsLoaded());
        ASSERT_EQ(q->Texts().size(), 2u);
        auto *t = dynamic_cast<TSCAQuestion *>(q->Text(0));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Items().size(), c.options);
        EXPECT_EQ(t->ItemsRead(), c.itemsRead);
        ASSERT_EQ(t->Stats().size(), c.stats);
        // Stats()[0] exists only when the level loads statistics, and the options below need the
        // same guard.
        if (c.stats) {
            EXPECT_EQ(t->Stats()[0]->Items().size(), c.optionStats);
        }
        if (!t->Items().empty()) {
            // Both sides are negated, so the check passes when the text is present exactly where
            // the row expects it.
            EXPECT_EQ(PlainText(t->GetItem(1)->Text()).isEmpty(), !c.optionText);
        }
        EXPECT_EQ(PlainText(t->Text()).isEmpty(), !c.stemText);
    }
}

TEST_P(SCAStorage, OptionsAreStoredByPositionAndTheAnswerCountsFromOne)
{
    Store(1, 3, 0);
    QSqlQuery r = ExecSql(Db(), QStringLiteral("SELECT [itemnumber] FROM [dbo].[scait] ORDER BY [itemnumber]"));
    QList<int> numbers;
    while (r.next())
        numbers << r.value(0).toInt();
    EXPECT_EQ(numbers, QList<int>({0, 1, 2}));
    auto q = LoadQuestion(QStringLiteral("BANKA"), 5);
    auto *t = dynamic_cast<TSCAQuestion *>(q->Text(0));
    EXPECT_EQ(t->Answer(), 2);
    // Items are indexed from zero and the answer from one, hence the subtraction: answer 2 is the
    // row with itemnumber 1.
    EXPECT_EQ(PlainText(t->GetItem(t->Answer() - 1)->Text()), QStringLiteral("Option 1/0"));
}

TEST_P(SCAStorage, EveryLanguageTakesTheStyleFieldsOfTheFirstLanguage)
{
    Store(2, 2, 0);
    // Makes the stored languages disagree, 2 in language 0 and 1 in language 1. Loading gives both
    // texts the 2, and the save then writes it to both rows.
    Exec("UPDATE [dbo].[sca] SET [answer] = 1 WHERE [language] = 1");
    auto q = LoadQuestion(QStringLiteral("BANKA"), 5);
    EXPECT_EQ(dynamic_cast<TSCAQuestion *>(q->Text(0))->Answer(), 2);
    EXPECT_EQ(dynamic_cast<TSCAQuestion *>(q->Text(1))->Answer(), 2);
    q->PartialSaveToDatabase(999);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[sca] WHERE [answer] = 2"), 2);
}

TEST_P(SCAStorage, StatisticsAreWrittenFromTheFirstLanguageOnly)
{
    Store(2, 2, 1);
    auto q = LoadQuestion(QStringLiteral("BANKA"), 5);
    auto *first = dynamic_cast<TSCAQnStats *>(q->Text(0)->Stats()[0].get());
    first->SetFacility(0.8f);
    first->SetNoOfCands(99);
    // Language 1 still holds the copy it loaded; saving must not put that back.
    q->PartialSaveToDatabase(999);
    // One record for two languages is a single row, carrying the values changed in language 0.
    QSqlQuery r = ExecSql(Db(), QStringLiteral("SELECT [cands], [facility] FROM [dbo].[scast]"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toInt(), 99);
    EXPECT_FLOAT_EQ(r.value(1).toFloat(), 0.8f);
    EXPECT_FALSE(r.next());
    // Two options of one record give two rows, not four, so the option statistics are not repeated
    // per language either.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scaitst]"), 2);
}

TEST_P(SCAStorage, UnsetScoresAndStatisticsStayNull)
{
    Store(1, 2, 1);
    // NULL is read as NaN, and NaN has to go back as NULL, or a save would turn an unknown value
    // into a number.
    Exec("UPDATE [dbo].[sca] SET [correct] = NULL");
    Exec("UPDATE [dbo].[scast] SET [mean] = NULL, [stddev] = NULL");
    auto q = LoadQuestion(QStringLiteral("BANKA"), 5);
    auto *t = dynamic_cast<TSCAQuestion *>(q->Text(0));
    EXPECT_TRUE(std::isnan(t->Correct()));
    EXPECT_TRUE(std::isnan(t->GetMaxScore()));
    EXPECT_TRUE(std::isnan(t->Stats()[0]->Mean()));
    EXPECT_TRUE(std::isnan(t->Stats()[0]->StdDev()));
    TQuestionBankDefaults bank;
    bank.CorrectScore = 2;
    // Fills the unset score with the bank's 2, so GetMaxScore has a value to return.
    t->GetDefaultScores(bank);
    EXPECT_FLOAT_EQ(t->GetMaxScore(), 2);
    // Turns the 2 back into NaN because it equals the bank's score. Without this step the save
    // would store 2 in the row, and the question would no longer follow the bank.
    t->SetDefaultScores(bank);
    q->PartialSaveToDatabase(999);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[sca] WHERE [correct] IS NULL"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scast] WHERE [mean] IS NULL AND [stddev] IS NULL"), 1);
}

TEST_P(SCAStorage, AHotspotOptionStoresItsTextAsThePicture)
{
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 2, 0);
    q->SetNumber(5);
    auto *spot = dynamic_cast<TSCAItem *>(q->Text(0)->GetItem(1));
    // This QRect constructor takes two corner points, so right is 30 and bottom is 40, the numbers
    // expected in the columns.
    spot->SetHotspot(QRect(QPoint(10, 20), QPoint(30, 40)));
    InsertQuestion(*q);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scait] WHERE [image] IS NOT NULL"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scait] WHERE [hotleft] = 10 AND [hottop] = 20 AND [hotright] = 30 "
                    "AND [hotbottom] = 40"),
              1);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    // Nothing set this flag before the insert; it follows from the hotspot stored with the option.
    EXPECT_TRUE(back->Hotspots());
    EXPECT_TRUE(dynamic_cast<TSCAQuestion *>(back->Text(0))->Hotspots());
    EXPECT_EQ(PlainText(back->Text(0)->GetItem(1)->Text()), QStringLiteral("Option 1/0"));
}

TEST_P(SCAStorage, RecordsThatDifferOnlyInTheirFilterAreTwoRows)
{
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 2, 0);
    q->SetNumber(5);
    auto *t = q->Text(0);
    t->Stats().push_back(MakeStats(1, EncodeDate(2024, 5, 1), 10, 0.5f, QString(), 2));
    // Test number, date and figures equal those of the record before; only the filter differs, so
    // it has to be part of what identifies a row.
    t->Stats().push_back(MakeStats(1, EncodeDate(2024, 5, 1), 10, 0.5f, QStringLiteral("girls"), 2));
    InsertQuestion(*q);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    // Saves once more from loaded data, which would show records overwriting or doubling each
    // other when rows are rewritten.
    back->PartialSaveToDatabase(999);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scast]"), 2);
    auto again = LoadQuestion(QStringLiteral("BANKA"), 5);
    const auto &stats = again->Text(0)->Stats();
    ASSERT_EQ(stats.size(), 2u);
    // Each record reads only the option rows of its own filter.
    EXPECT_EQ(stats[0]->Items().size(), 2u);
    EXPECT_EQ(stats[1]->Items().size(), 2u);
    EXPECT_EQ(stats[1]->Items()[0]->Filter(), QStringLiteral("girls"));
    EXPECT_TRUE(stats[0]->Items()[0]->Filter().isEmpty());
}

TEST_P(SCAStorage, ReplacingTheLatestRecordKeepsTheOthers)
{
    Store(1, 2, 2);
    auto q = LoadQuestion(QStringLiteral("BANKA"), 5);
    // Store left the tests 1 and 2 with 10 and 11 candidates. The new record has number 2, so it
    // takes the place of that row and its two option rows, while test 1 keeps its own.
    auto fresh = MakeStats(2, EncodeDate(2025, 1, 1), 50, 0.7f, QString(), 2);
    q->SaveLatestStats(fresh.get());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scast]"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scast] WHERE [testno] = 2 AND [cands] = 50"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scaitst] WHERE [testno] = 2"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scaitst] WHERE [testno] = 1"), 2);
    // The table name becomes part of the SQL text, so anything but a plain name raises, and the
    // question row is still there afterwards.
    EXPECT_THROW(q->Text(0)->SaveLatestStats(QStringLiteral("scast; DROP TABLE qn"), fresh.get()), EDatabaseError);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[qn]"), 1);
}

// Statistics no number of their kind holds (another program wrote them) read as unknown, which every window and
// report shows as "n/a", instead of being converted into a number they do not fit.
TEST_P(SCAStorage, StatisticsThatNoNumberOfTheirKindHoldsReadAsUnknown)
{
    Store(1, 2, 1);
    const bool lite = IsSQLite();
    // 1e308 is finite as a double but far beyond the largest float, about 3.4e38. SQLite has no
    // word for infinity, so a literal too large for a double produces it; the other database takes
    // the quoted word.
    Exec(QStringLiteral("UPDATE [dbo].[scast] SET [facility] = 1e308, [pointbiser] = %1, [mean] = %2")
             .arg(QLatin1String(lite ? "9e999" : "'Infinity'"), QLatin1String(lite ? "-9e999" : "'-Infinity'")));
    // Only SQLite keeps a number too large for an integer in an integer column.
    if (IsSQLite())
        Exec("UPDATE [dbo].[scast] SET [cands] = 1e308, [correct] = -1e300");
    auto q = LoadQuestion(QStringLiteral("BANKA"), 5);
    ASSERT_TRUE(q->IsLoaded());
    auto *s = dynamic_cast<TSCAQnStats *>(q->Text(0)->Stats()[0].get());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(std::isnan(s->Facility()));
    EXPECT_TRUE(std::isnan(s->PointBiser()));
    EXPECT_TRUE(std::isnan(s->Mean()));
    if (IsSQLite()) {
        // Whole numbers have no NaN, so -1 stands for unknown, the value IntegerString prints as
        // "n/a".
        EXPECT_EQ(s->NoOfCands(), -1);
        EXPECT_EQ(s->Answer(), -1);
    }
}

TH_INSTANTIATE_DB_TEST(SCAStorage);

// --- in memory ---

TEST(SCAQuestionText, NewTextTakesTheBankNumberingAndLeavesScoresToTheBank)
{
    TQuestionBankDefaults bank;
    bank.ItemNumbering = nsLowerCase;
    bank.ItemSeparator = QStringLiteral(")");
    TSCAQuestion t;
    t.CreateQuestion(&bank, 1);
    EXPECT_EQ(t.Language(), 1);
    // NaN means the bank's score applies.
    EXPECT_TRUE(std::isnan(t.Correct()) && std::isnan(t.Incorrect()) && std::isnan(t.Void()));
    EXPECT_EQ(t.Columns(), 1);
    // Answers count from one, so 0 means no option has been chosen.
    EXPECT_EQ(t.Answer(), 0);
    // Item numbers count from one here as well, so 3 gives "c".
    EXPECT_EQ(t.GetItemString(3), QStringLiteral("c"));
    EXPECT_EQ(t.GetFullItemString(3), QStringLiteral("c)"));
    t.SetItemSeparator(QStringLiteral("(."));
    EXPECT_EQ(t.GetFullItemString(2), QStringLiteral("(b."));
}

TEST(SCAQuestionText, SetDefaultScoresFoldsOnlyValuesEqualToTheBank)
{
    TQuestionBankDefaults bank; // 1, 0, 0
    TSCAQuestion t;
    t.SetCorrect(1);
    t.SetIncorrect(-0.25f);
    t.SetVoid(0);
    // Compares each score with the bank's: 1 and 0 match and become NaN, -0.25 differs and stays.
    // GetDefaultScores reverses this, so the pair loses nothing while the bank's scores stay the
    // same.
    t.SetDefaultScores(bank);
    EXPECT_TRUE(std::isnan(t.Correct()));
    EXPECT_FLOAT_EQ(t.Incorrect(), -0.25f);
    EXPECT_TRUE(std::isnan(t.Void()));
    t.GetDefaultScores(bank);
    EXPECT_FLOAT_EQ(t.Correct(), 1);
    EXPECT_FLOAT_EQ(t.Incorrect(), -0.25f);
    EXPECT_FLOAT_EQ(t.Void(), 0);
}

TEST(SCAQuestionText, CompareIgnoresHotspotsButNotScores)
{
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 2, 1);
    auto *a = dynamic_cast<TSCAQuestion *>(q->Text(0));
    TSCAQuestion b;
    b.Assign(a);
    EXPECT_TRUE(a->Compare(&b));
    b.SetHotspots(true);
    EXPECT_TRUE(a->Compare(&b));
    // NaN never equals itself in a plain comparison, so two unset scores need a test of their own
    // to count as equal. An unset score against 1 is a difference.
    a->SetCorrect(NAN);
    b.SetCorrect(NAN);
    EXPECT_TRUE(a->Compare(&b));
    b.SetCorrect(1);
    EXPECT_FALSE(a->Compare(&b));
    b.SetCorrect(NAN);
    // Only the flag on the question is ignored; the rectangle of an option is compared. The score
    // was set back to NaN first so that this is the one difference left.
    dynamic_cast<TSCAItem *>(b.GetItem(0))->SetHotspot(QRect(QPoint(1, 1), QPoint(2, 2)));
    EXPECT_FALSE(a->Compare(&b));
    TSCAQuestion c;
    c.Assign(a);
    // The comparison reaches down to a single pentile, 0.3 against NaN. It also shows that Assign
    // gave c its own record, since a shared one would have changed in both.
    dynamic_cast<TSCAQnStats *>(c.Stats()[0].get())->SetPentiles(3, NAN);
    EXPECT_FALSE(a->Compare(&c));
}

TEST(SCAQuestionText, PentilesOutsideOneToFiveRaise)
{
    TSCAQnStats s;
    s.SetPentiles(5, 0.5f);
    EXPECT_FLOAT_EQ(s.Pentiles(5), 0.5f);
    EXPECT_THROW(s.Pentiles(0), ERangeError);
    EXPECT_THROW(s.SetPentiles(6, 1), ERangeError);
}

TEST(SCAQuestionText, PointBiserialFallsBackToDiscriminationPerRecord)
{
    TSCAQuestion t;
    auto first = std::make_unique<TSCAQnStats>();
    first->SetPointBiser(0.3f);
    first->SetItemDisc(0.9f);
    auto second = std::make_unique<TSCAQnStats>();
    second->SetPointBiser(NAN);
    second->SetItemDisc(0.5f);
    // A point biserial that is no correlation stays out of the mean, as an unset one does.
    auto nonsense = std::make_unique<TSCAQnStats>();
    // A correlation lies between -1 and 1, so 4 is rejected. With no discrimination to fall back
    // on, this record adds nothing to either mean.
    nonsense->SetPointBiser(4.0f);
    nonsense->SetItemDisc(NAN);
    t.Stats().push_back(std::move(nonsense));
    t.Stats().push_back(std::move(first));
    t.Stats().push_back(std::move(second));
    // The first record gives its point biserial 0.3 and the second its discrimination 0.5, so the
    // mean is 0.4. The discriminations alone are 0.9 and 0.5, mean 0.7.
    EXPECT_NEAR(t.GetMeanPointBiserial(), 0.4f, 1e-6);
    EXPECT_NEAR(t.GetMeanDiscrimination(), 0.7f, 1e-6);
    // Narrows the mean to one record. None has a date set here, and the one used is the last in
    // the list, which falls back to 0.5.
    t.SetMostRecentOnly(true);
    EXPECT_NEAR(t.GetMeanPointBiserial(), 0.5f, 1e-6);
    TSCAQuestion empty;
    EXPECT_TRUE(std::isnan(empty.GetMeanPointBiserial()));
    // Without statistics there is no mean to compare, so even the lowest possible bound of -1 is
    // not met.
    EXPECT_FALSE(empty.CheckMeanDiscrimination(-1));
}

} // namespace
