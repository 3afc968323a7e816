// Filling question lists from a real database on both backends: the per-style columns, statistics filters and
// weighted means, statuses per setting, categories, keywords, links, objectives and the refill that keeps
// selections.
#include "data/Defaults.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/Category.h"
#include "model/Course.h"
#include "model/DisplayQuestion.h"
#include "model/DisplayQuestionQuery.h"
#include "richtext/RichDocument.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"

#include <QMap>
#include <QSet>
#include <QSqlQuery>

namespace
{

// Fills TDisplayQuestionList from rows written by plain SQL and checks the columns, statistics and
// selections it then shows. QuestionListFill supplies the insert helpers, and two fixtures build
// on it: one writes the rows of any question style, the other a small category tree. The fixtures
// put their own TDefaults in force, so a test changes a setting before it calls a fill. Rows also
// have to be in place before the fill, because a list keeps what it read until it is filled again.
// One test only builds the statements and needs no database.
QByteArray RtfOf(const QString &text)
{
    TRichDocument doc;
    doc.SetText(text);
    return doc.SaveRtf();
}

// Base of the list tests: an empty schema with the bank BANK1 in it, and settings that belong to
// the test. The helpers write the few columns that a test needs and leave the others to the table
// defaults.
class QuestionListFill : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped())
            return;
        // Replace hands back the settings that were in force, and TearDown puts them in place
        // again. fSettings is a member of the fixture, so Defaults must not point to it once the
        // fixture is gone.
        fPrevious = Defaults.Replace(&fSettings);
        // Fixes how dates are shown, so that 5 March 2024 reads 05/03/2024 in the checks.
        fSettings.DateFormat = QStringLiteral("dd/mm/yyyy");
        fSettings.ShowOmit = true; // no item rows are forced in unless a test asks for them
        fSettings.SubTestField = QStringLiteral("none");
        AddBank(QStringLiteral("BANK1"), QStringLiteral("First bank"));
    }
    void TearDown() override
    {
        Defaults.Replace(fPrevious);
        SchemaDbTest::TearDown();
    }

    void AddBank(const QString &bank, const QString &name)
    {
        Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES (?, ?, 2)", {bank, name});
    }
    // Version -1 is the current version of a question; other numbers are old versions of it.
    // Without a title the question is called after its number, such as Q4, and the tests use this
    // to tell the current row from an old one.
    void AddQuestion(const QString &bank, int number, TQuestionStyle style, int status = qstActive, int version = -1,
                     const QString &title = QString())
    {
        Sql("INSERT INTO [dbo].[qn] ([bank], [number], [version], [style], [status], [title], [flags], [userst]) "
            "VALUES (?, ?, ?, ?, ?, ?, 0, 0)",
            {bank, number, version, int(style), status, title.isEmpty() ? QStringLiteral("Q%1").arg(number) : title});
    }
    // Status 1 is an active category and 2 an inactive one. The number serves as the sort order
    // too.
    void AddCategory(int number, int level, int parent, const QString &description, int status = 1)
    {
        Sql("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], [description], "
            "[status]) VALUES ('BANK1', ?, ?, ?, ?, ?, ?)",
            {number, level, number, parent, description, status});
    }
    // Item -1 links the question as a whole; 0 and above link one of its items.
    void LinkCategory(int question, int category, int item = -1)
    {
        Sql("INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], [itemnumber]) VALUES "
            "('BANK1', ?, -1, ?, ?)",
            {question, category, item});
    }
    void AddKeyword(int question, const QString &keyword, int item = -1)
    {
        Sql("INSERT INTO [dbo].[kwd] ([bank], [qnnumber], [qnversion], [keyword], [itemnumber]) VALUES "
            "('BANK1', ?, -1, ?, ?)",
            {question, keyword, item});
    }
    // Keeps the order of the list, so comparing the result checks the order as well. Items() makes
    // the question it returns, so a test that watches which questions have been made cannot use
    // this helper.
    QList<int> Numbers(const TDisplayQuestionList &list) const
    {
        QList<int> result;
        for (int i = 0; i < list.Count(); ++i)
            result << list.Items(i)->Number();
        return result;
    }

    TDefaults fSettings;
    TDefaults *fPrevious = nullptr;
};

// What one style must show after a fill with every option, from the same two uses of the question:
// test 1 (10 candidates, facility 0.4, point-biserial 0.2, discrimination 0.3) and the later test 2
// (30 candidates, 0.8, 0.4, 0.5).
struct TStyleCase {
    TQuestionStyle Style;
    // The figures are written as the grid shows them: two decimals, padded to six characters, and
    // "n/a" where no value is known for the style.
    const char *LastBiserial;
    const char *LastDiscrimination;
    const char *MeanBiserial;
    const char *MeanDiscrimination;
    const char *ItemCount; // the grid's text
    // True when the pass mark and the two scores are columns of the style's base table. Extended
    // matching keeps a pass mark with each item instead.
    bool PassMarkInBase;
    // True when the style has a table of statistics per item, so that figures of the last use
    // exist for single items too.
    bool ItemStats;
};

// Adds the rows that one question of a given style needs, so that the same checks can run over all
// styles in turn.
class QuestionListStyles : public QuestionListFill
{
protected:
    // Rows of one question of the style, written straight into its tables.
    void WriteStyleRows(int number, TQuestionStyle style)
    {
        // Table and column names are looked up by style. An empty name means that the style has no
        // such table or column, and the step that needs it is left out.
        const QString base = StyleTableNames[style];
        const QString items = StyleItemTableNames[style];
        const QString stats = StyleStatsTableNames[style];
        const QString itemStats = StyleItemStatsTableNames[style];
        // Two languages make the language count 2. Their feedback differs, so the feedback column
        // shows which one it was taken from: language 0, "Well done".
        for (int language = 0; language < 2; ++language) {
            Sql(QStringLiteral("INSERT INTO [dbo].[%1] ([bank], [qnnumber], [version], [language], [feedback]) "
                               "VALUES ('BANK1', ?, -1, ?, ?)")
                    .arg(base),
                {number, language, RtfOf(language == 0 ? QStringLiteral("Well done") : QStringLiteral("Bravo"))});
            // The condition names no language, so the rows of both languages get the same marks.
            if (!StatsPassMarkFields[style].isEmpty())
                Sql(QStringLiteral("UPDATE [dbo].[%1] SET [passmark] = 0.6, [ebelscore] = 0.55, [cctscore] = 0.45 "
                                   "WHERE [qnnumber] = ?")
                        .arg(base),
                    {number});
        }
        if (!items.isEmpty())
            for (int item = 0; item < 3; ++item) {
                // Items are written for one language only; three rows make an item count of 3.
                Sql(QStringLiteral("INSERT INTO [dbo].[%1] ([bank], [qnnumber], [version], [language], "
                                   "[itemnumber], [status]) VALUES ('BANK1', ?, -1, 0, ?, 0)")
                        .arg(items),
                    {number, item});
                // This style has no pass mark in its base table, so the mark goes to the items.
                if (style == qsExtended)
                    Sql("UPDATE [dbo].[emit] SET [answer] = ?, [passmark] = 0.7 WHERE [qnnumber] = ? AND "
                        "[itemnumber] = ?",
                        {item == 2 ? -1 : 1, number, item});
            }
        // The two uses have different numbers of candidates, so that a weighted mean and a plain
        // one differ: for facility, 0.7 weighted against 0.6 plain.
        const struct {
            int TestNo;
            const char *Date;
            int Cands;
            double Facility, Biserial, Disc, ItemFacility;
        } uses[] = {{1, "2024-01-10 09:00:00", 10, 0.4, 0.2, 0.3, 0.2},
                    {2, "2024-03-05 09:00:00", 30, 0.8, 0.4, 0.5, 0.6}};
        for (const auto &u : uses) {
            const QDateTime when = QDateTime::fromString(QString::fromLatin1(u.Date), "yyyy-MM-dd HH:mm:ss");
            Sql(QStringLiteral("INSERT INTO [dbo].[%1] ([bank], [qnnumber], [version], [testno], [testdate], "
                               "[cands]) VALUES ('BANK1', ?, -1, ?, ?, ?)")
                    .arg(stats),
                {number, u.TestNo, SqlBindValue(when), u.Cands});
            const QString facility = StatsFacilityFields[style];
            // A style that keeps a facility column has a mean column beside it that must not be taken.
            const QString mean = facility == QLatin1String("facility") ? QStringLiteral(", [mean] = 99") : QString();
            // The facility column has another name in some styles, so it is set by an update after
            // the insert. The value 99 lies far outside the range of a facility and would show at
            // once in the mean.
            Sql(QStringLiteral("UPDATE [dbo].[%1] SET [%2] = ?%3 WHERE [qnnumber] = ? AND [testno] = ?")
                    .arg(stats, facility, mean),
                {u.Facility, number, u.TestNo});
            if (!StatsBiserialFields[style].isEmpty())
                Sql(QStringLiteral("UPDATE [dbo].[%1] SET [%2] = ? WHERE [qnnumber] = ? AND [testno] = ?")
                        .arg(stats, StatsBiserialFields[style]),
                    {u.Biserial, number, u.TestNo});
            if (!StatsDiscriminationFields[style].isEmpty())
                Sql(QStringLiteral("UPDATE [dbo].[%1] SET [%2] = ? WHERE [qnnumber] = ? AND [testno] = ?")
                        .arg(stats, StatsDiscriminationFields[style]),
                    {u.Disc, number, u.TestNo});
            // Only item 0 gets statistics. Items 1 and 2 exist without any, which is how a real
            // question may look.
            if (!ItemStatsFacilityFields[style].isEmpty())
                Sql(QStringLiteral("INSERT INTO [dbo].[%1] ([bank], [qnnumber], [version], [testno], [itemnumber], "
                                   "[cands], [facility], [pointbiser], [itemdisc]) VALUES ('BANK1', ?, -1, ?, 0, ?, "
                                   "?, 0.1, 0.2)")
                        .arg(itemStats),
                    {number, u.TestNo, u.Cands, u.ItemFacility});
        }
    }
};

TEST_P(QuestionListStyles, EveryStyleFillsItsColumnsFromItsOwnTables)
{
    // The last values are those of test 2. The means of biserial and discrimination are plain
    // averages over the uses, not weighted by candidates: (0.2 + 0.4) / 2 = 0.30 and (0.3 + 0.5) /
    // 2 = 0.40, where weighting would give 0.35 and 0.45.
    const TStyleCase cases[] = {
        {qsSingleCA, "  0.40", "  0.50", "  0.30", "  0.40", "--", true, false},
        {qsMultipleTF, "  0.40", "n/a", "  0.30", "n/a", "3", true, true},
        {qsSingleTF, "  0.40", "  0.50", "  0.30", "  0.40", "--", true, false},
        {qsExtended, "n/a", "n/a", "n/a", "n/a", "3", false, true},
        {qsEssay, "n/a", "n/a", "n/a", "n/a", "--", true, false},
        {qsShortEssay, "n/a", "n/a", "n/a", "n/a", "--", true, false},
        {qsOSCE, "n/a", "n/a", "n/a", "n/a", "--", true, false},
        {qsPMP, "n/a", "n/a", "n/a", "n/a", "--", true, false},
    };
    int number = 0;
    for (const TStyleCase &c : cases) {
        // Numbers follow the order of the cases. The checking loop starts again from 0 and counts
        // the same way, which pairs each case with its question.
        AddQuestion("BANK1", ++number, c.Style);
        WriteStyleRows(number, c.Style);
    }
    TDisplayQuestionList list;
    list.SetBankName("BANK1");
    // Switches every option on, then takes out the one that narrows a category search instead of
    // adding details.
    TDisplayQuestionOptions options = TDisplayQuestionOptions::FromBits(~0u);
    options.Exclude(dqoNoSubcategories);
    {
        // A fill writes nothing to the terminal (a statement built from a pattern without its placeholder
        // made Qt complain on every fill).
        testsupport::TStderrCapture terminal;
        ASSERT_EQ(list.Fill(options), int(std::size(cases)));
        EXPECT_EQ(terminal.Text(), "");
    }
    number = 0;
    for (const TStyleCase &c : cases) {
        SCOPED_TRACE(QuestionStyleNames[c.Style].toStdString());
        TDisplayQuestion *q = list.Find("BANK1", ++number);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->BankLabel(), "First bank");
        EXPECT_EQ(q->DisplayLanguageCount(), 2);
        EXPECT_EQ(q->GetLastUsedDateString(), "05/03/2024");
        // The count is of uses, one for each test, not of candidates.
        EXPECT_EQ(q->GetColumnText("timesused"), "2");
        EXPECT_EQ(q->GetColumnText("facility"), "  0.80");
        EXPECT_EQ(q->GetColumnText("biserial"), c.LastBiserial);
        EXPECT_EQ(q->GetColumnText("discrimination"), c.LastDiscrimination);
        // (0.4 x 10 + 0.8 x 30) / 40
        EXPECT_EQ(q->GetColumnText("meanfacility"), "  0.70");
        EXPECT_EQ(q->GetColumnText("meanbiserial"), c.MeanBiserial);
        EXPECT_EQ(q->GetColumnText("meandiscrimination"), c.MeanDiscrimination);
        EXPECT_EQ(q->GetColumnText("itemcount"), c.ItemCount);
        EXPECT_EQ(q->GetColumnText("feedback"), "Well done");
        EXPECT_EQ(q->GetColumnText("style"), QuestionStyleNames[c.Style]);
        // Entry -1 holds the figures of the question as a whole; entries from 0 on belong to its
        // items.
        const TDisplayStatsItem *whole = q->DisplayStats().Find(-1);
        ASSERT_NE(whole, nullptr);
        EXPECT_FLOAT_EQ(whole->Facility(), 0.7f);
        if (c.PassMarkInBase) {
            EXPECT_FLOAT_EQ(whole->PassMark(), 0.6f);
            EXPECT_FLOAT_EQ(whole->EbelScore(), 0.55f);
            EXPECT_FLOAT_EQ(whole->CCTScore(), 0.45f);
        } else {
            // A mark that is not there is NaN and not zero, since zero would be a valid mark. NaN
            // compares unequal to everything, so it needs isnan.
            EXPECT_TRUE(std::isnan(whole->PassMark()));
            ASSERT_NE(q->DisplayStats().Find(1), nullptr);
            EXPECT_FLOAT_EQ(q->DisplayStats().Find(1)->PassMark(), 0.7f);
        }
        if (c.ItemStats) {
            // Item 0: (0.2 x 10 + 0.6 x 30) / 40 over all uses, 0.6 in the last one.
            ASSERT_NE(q->DisplayStats().Find(0), nullptr);
            EXPECT_FLOAT_EQ(q->DisplayStats().Find(0)->Facility(), 0.5f);
            ASSERT_NE(q->DisplayLastStats().Find(0), nullptr);
            EXPECT_FLOAT_EQ(q->DisplayLastStats().Find(0)->Facility(), 0.6f);
        } else {
            EXPECT_TRUE(q->DisplayLastStats().IsEmpty());
        }
        // Extended matching is the only one of these styles that reports itself as multiple.
        EXPECT_EQ(q->Multiple(), c.Style == qsExtended);
    }
}

// A list of named questions reads each style's tables for its own questions only: what it shows of them is what
// the whole bank's list shows.
TEST_P(QuestionListStyles, ANamedListShowsOfItsQuestionsWhatTheWholeBanksListShows)
{
    const TQuestionStyle styles[] = {qsSingleCA, qsMultipleTF, qsSingleTF, qsExtended,
                                     qsEssay,    qsShortEssay, qsOSCE,     qsPMP};
    int number = 0;
    for (TQuestionStyle style : styles) {
        AddQuestion("BANK1", ++number, style);
        WriteStyleRows(number, style);
    }
    TDisplayQuestionOptions options = TDisplayQuestionOptions::FromBits(~0u);
    options.Exclude(dqoNoSubcategories);
    // Turns each question into one line of text: the grid columns, then number, facility and pass
    // mark of every statistics entry, over all uses first and of the last use after that.
    // Comparing these lines covers the details as well as the headers.
    const auto shown = [](TDisplayQuestionList &list) {
        QMap<int, QString> lines;
        for (int i = 0; i < list.Count(); ++i) {
            TDisplayQuestion *q = list.Items(i);
            QStringList line;
            for (const char *column : {"style", "timesused", "facility", "biserial", "discrimination", "meanfacility",
                                       "meanbiserial", "meandiscrimination", "itemcount", "feedback"})
                line << q->GetColumnText(QString::fromLatin1(column));
            for (const TDisplayStatsItems *stats : {&q->DisplayStats(), &q->DisplayLastStats()})
                for (int k = 0; k < stats->Count(); ++k)
                    line << QStringLiteral("%1:%2/%3")
                                .arg(stats->Items(k)->ItemNo())
                                .arg(stats->Items(k)->Facility())
                                .arg(stats->Items(k)->PassMark());
            line << (q->Multiple() ? QStringLiteral("multiple") : QString());
            // The map sorts by question number, so the comparison does not depend on the order in
            // which the two lists hold their questions.
            lines.insert(q->Number(), line.join(QLatin1Char('|')));
        }
        return lines;
    };
    TDisplayQuestionList whole;
    whole.SetBankName("BANK1");
    ASSERT_EQ(whole.Fill(options), int(std::size(styles)));
    const QMap<int, QString> all = shown(whole);
    TStringList numbers;
    // Questions 2, 4 and 7 are a multiple true/false, an extended matching and an OSCE question,
    // so styles with and without item statistics are both named.
    numbers.AddStrings({QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("7")});
    TDisplayQuestionList named;
    named.SetBankName("BANK1");
    ASSERT_EQ(named.FillByLists(options, &numbers, QString(), nullptr), 3);
    const QMap<int, QString> listed = shown(named);
    EXPECT_EQ(listed.keys(), (QList<int>{2, 4, 7}));
    for (int n : listed.keys())
        EXPECT_EQ(listed.value(n).toStdString(), all.value(n).toStdString()) << n;
    // The details were there to be compared: the extended matching question's item statistics among them.
    EXPECT_TRUE(listed.value(4).contains(QStringLiteral("0:0.5/"))) << listed.value(4).toStdString();
}

// Once a named list knows its questions by style, the style tables of one kind of detail are read in one
// statement, a round trip per kind rather than per table; each row says which table, and so which styles, it is of.
TEST(QuestionListStatements, ANamedListReadsEachKindOfDetailOnceAcrossTheStylesItHolds)
{
    // Only the building of statements is tested here, so the input is put together by hand and no
    // table is read.
    TDisplayQuestionQueryInput input;
    input.Options = TDisplayQuestionOptions::FromBits(~0u);
    input.BankName = QStringLiteral("BANK1");
    std::map<int, QList<int>> byStyle;
    int number = 0;
    for (TQuestionStyle style : {qsSingleCA, qsMultipleTF, qsSingleTF, qsExtended, qsEssay, qsOSCE, qsPMP})
        byStyle[int(style)] << ++number;
    for (const auto &[style, numbers] : byStyle)
        input.Condition.Numbers << numbers;
    input.NumbersByStyle = byStyle;
    // The builder takes the backend as an argument, so both dialects are checked in one run
    // without a server.
    for (TSqlBackend backend : {TSqlBackend::SQLite, TSqlBackend::PostgreSQL}) {
        const TDisplayQuestionQuery query = BuildDisplayQuestionQuery(backend, input);
        QSet<int> kinds;
        for (const TDisplayQuestionStatement &s : query.Details) {
            // A kind that turns up a second time would mean a second round trip for the same kind
            // of detail.
            EXPECT_FALSE(kinds.contains(int(s.Detail))) << int(s.Detail) << " read twice";
            kinds.insert(int(s.Detail));
        }
        const auto base = std::find_if(query.Details.begin(), query.Details.end(),
                                       [](const auto &s) { return s.Detail == TDisplayDetail::Base; });
        ASSERT_NE(base, query.Details.end());
        // PartStyles has one bit mask for each part of the combined statement. More than one part
        // shows that several base tables are read together.
        EXPECT_GT(base->PartStyles.size(), 1);
        for (const auto &[style, numbers] : byStyle)
            EXPECT_TRUE(base->Styles & (1u << unsigned(style))) << style;
        // Compares each part with all those before it. If two masks shared a bit, a question of
        // that style would get detail rows from two different base tables.
        for (int k = 0; k < base->PartStyles.size(); ++k)
            for (int other = 0; other < k; ++other)
                EXPECT_EQ(base->PartStyles[k] & base->PartStyles[other], 0u) << k << " " << other;
    }
}

TEST_P(QuestionListStyles, NoOptionsLoadsHeadersOnlyWithUnsetStatistics)
{
    AddQuestion("BANK1", 1, qsSingleCA);
    // The statistics rows are in the database, so the empty values below show that the fill did
    // not read them, not that there was nothing to read.
    WriteStyleRows(1, qsSingleCA);
    TDisplayQuestionList list;
    ASSERT_EQ(list.Fill({}), 1);
    TDisplayQuestion *q = list.Items(0);
    EXPECT_EQ(q->LastUsedDate(), "Never");
    EXPECT_EQ(q->GetLastFacilityString(), "n/a");
    // The number behind "n/a" is NaN, so an unset mean cannot be taken for a mean of zero.
    EXPECT_TRUE(std::isnan(q->GetMeanFacility()));
    EXPECT_EQ(q->GetColumnText("timesused"), "0");
    EXPECT_TRUE(q->BankLabel().isEmpty());
    EXPECT_EQ(list.DisplayOptions(), TDisplayQuestionOptions{});
}

TEST_P(QuestionListFill, StatisticsFilterAndWeightedMeans)
{
    AddQuestion("BANK1", 1, qsSingleCA);
    // Use 2 is all zeros, to tell a zero that counts from one that is skipped. Use 3 has three
    // times the candidates, to make the weighting visible.
    const struct {
        int TestNo, Cands;
        const char *Subject, *Filter;
        double Facility, Mean, Biserial;
    } rows[] = {{1, 10, "A", "", 0.5, 0.5, 0.2}, {2, 10, "B", "", 0.0, 0.0, 0.0}, {3, 30, "A", "F1", 0.9, 0.9, 0.4}};
    for (const auto &r : rows)
        Sql("INSERT INTO [dbo].[scast] ([bank], [qnnumber], [version], [testno], [cands], [subject], [filter], "
            "[facility], [mean], [pointbiser]) VALUES ('BANK1', 1, -1, ?, ?, ?, ?, ?, ?, ?)",
            {r.TestNo, r.Cands, r.Subject, r.Filter, r.Facility, r.Mean, r.Biserial});
    // The expected mean facility is weighted by candidates, the mean biserial is not: over all
    // three uses the biserial is (0.2 + 0 + 0.4) / 3 = 0.20. An empty subject or filter sets no
    // condition, and the blanks around " A " do not keep it from matching.
    const struct {
        const char *Subject, *Filter;
        bool SkipNull;
        const char *TimesUsed, *MeanFacility, *MeanBiserial;
    } cases[] = {
        {"", "", false, "3", "  0.64", "  0.20"},  // (5 + 0 + 27) / 50
        {"A", "", false, "2", "  0.80", "  0.30"}, // (5 + 27) / 40
        {" A ", "F1", false, "1", "  0.90", "  0.40"},
        {"", "", true, "3", "  0.80", "  0.30"}, // the zero use counts as no value
        {"C", "", false, "0", "n/a", "n/a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Subject) + "/" + c.Filter + (c.SkipNull ? " skip" : ""));
        // The fill reads this setting itself and notes it in the list as the option
        // dqoSkipNullStats, although the caller did not pass that option. The number of uses stays
        // 3; only the means change.
        fSettings.SkipNullStats = c.SkipNull;
        TDisplayQuestionFilter filter;
        filter.Subject = c.Subject;
        filter.Filter = c.Filter;
        TDisplayQuestionList list;
        list.FillByStats({dqoStats, dqoLastStats}, filter);
        // The filter chooses uses, not questions. For subject C the question is still listed, with
        // no uses and no means.
        ASSERT_EQ(list.Count(), 1);
        // The filter is kept as it was given, with its blanks.
        EXPECT_EQ(list.StatsFilter().Subject, c.Subject);
        EXPECT_EQ(list.DisplayOptions().Contains(dqoSkipNullStats), c.SkipNull);
        TDisplayQuestion *q = list.Items(0);
        EXPECT_EQ(q->GetColumnText("timesused"), c.TimesUsed);
        EXPECT_EQ(q->GetColumnText("meanfacility"), c.MeanFacility);
        EXPECT_EQ(q->GetColumnText("meanbiserial"), c.MeanBiserial);
    }
}

// A stored point biserial beyond -1 to 1 came from no analysis: it stays out of the mean as an unset one does, and a
// question with nothing else shows none.
TEST_P(QuestionListFill, ACorrelationOutsideMinusOneToOneStaysOutOfTheMean)
{
    AddQuestion("BANK1", 1, qsSingleCA);
    AddQuestion("BANK1", 2, qsSingleCA);
    // The limit itself is valid, so the -1.0 of test 4 counts, while 7.5 and -3e38 are left out.
    // Question 2 has nothing but such a value.
    const struct {
        int Number, TestNo;
        double Biserial;
    } rows[] = {{1, 1, 0.2}, {1, 2, 7.5}, {1, 3, 0.4}, {1, 4, -1.0}, {2, 1, -3e38}};
    for (const auto &r : rows)
        Sql("INSERT INTO [dbo].[scast] ([bank], [qnnumber], [version], [testno], [cands], [facility], [pointbiser]) "
            "VALUES ('BANK1', ?, -1, ?, 10, 0.5, ?)",
            {r.Number, r.TestNo, r.Biserial});
    TDisplayQuestionList list;
    list.SetBankName("BANK1");
    ASSERT_EQ(list.Fill({dqoStats}), 2);
    // (0.2 + 0.4 - 1.0) / 3
    EXPECT_EQ(list.Find("BANK1", 1)->GetColumnText("meanbiserial"), " -0.13");
    EXPECT_EQ(list.Find("BANK1", 2)->GetColumnText("meanbiserial"), "n/a");
}

TEST_P(QuestionListFill, UseWithoutCandidatesGivesThePlainAverage)
{
    AddQuestion("BANK1", 1, qsSingleCA);
    // One use without candidates is enough to give up the weighting. Weighted, the mean would be
    // 0.8 and the first use would vanish; the plain average is (0.2 + 0.8) / 2 = 0.5.
    Sql("INSERT INTO [dbo].[scast] ([bank], [qnnumber], [version], [testno], [cands], [facility]) VALUES "
        "('BANK1', 1, -1, 1, 0, 0.2), ('BANK1', 1, -1, 2, 90, 0.8)");
    TDisplayQuestionList list;
    list.Fill({dqoStats});
    ASSERT_EQ(list.Count(), 1);
    EXPECT_FLOAT_EQ(list.Items(0)->GetMeanFacility(), 0.5f);
}

TEST_P(QuestionListFill, StatusesListedPerSetting)
{
    AddQuestion("BANK1", 1, qsSingleCA, qstActive);
    AddQuestion("BANK1", 2, qsSingleCA, qstOmit);
    AddQuestion("BANK1", 3, qsSingleCA, qstDeleted);
    AddQuestion("BANK1", 4, qsSingleCA, qstActive);
    // A second row for question 4, an old version with a title of its own. It shows whether the
    // list takes the current row and whether the number comes up twice.
    AddQuestion("BANK1", 4, qsSingleCA, qstOldVersion, 1, "old text");
    // Each setting adds one status to the active questions: ShowOmit brings in question 2 and the
    // deleted setting question 3. The any-status option overrides both, so the last case lists all
    // four with both settings off.
    const struct {
        bool ShowOmit, Deleted, Any;
        QList<int> Expected;
    } cases[] = {
        {false, false, false, {1, 4}},     {true, false, false, {1, 2, 4}},    {false, true, false, {1, 3, 4}},
        {true, true, false, {1, 2, 3, 4}}, {false, false, true, {1, 2, 3, 4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ShowOmit << c.Deleted << c.Any);
        fSettings.ShowOmit = c.ShowOmit;
        // Deleted questions can be made visible only to an administrator, so these cases run as
        // one.
        fSettings.SetCurrentUser("admin", true);
        fSettings.SetDeletedVisible(c.Deleted);
        TDisplayQuestionList list;
        list.Fill(c.Any ? TDisplayQuestionOptions{dqoAnyStatus} : TDisplayQuestionOptions{});
        EXPECT_EQ(Numbers(list), c.Expected);
        // Two versions of one number are listed once, as the current version.
        EXPECT_EQ(list.Find("BANK1", 4)->Title(), "Q4");
    }
    // Deleted questions stay hidden from a user who is not an administrator, whatever the setting says.
    fSettings.ShowOmit = true;
    fSettings.SetCurrentUser("clerk", false);
    fSettings.SetDeletedVisible(true);
    TDisplayQuestionList list;
    list.Fill({});
    EXPECT_EQ(Numbers(list), (QList<int>{1, 2, 4}));
}

TEST_P(QuestionListFill, OneBankOrAllAndDuplicateKeysAcrossBanks)
{
    AddBank("BANK2", "Second bank");
    AddQuestion("BANK1", 1, qsSingleCA);
    AddQuestion("BANK2", 1, qsSingleCA, qstActive, -1, "other");
    AddQuestion("BANK2", 1, qsSingleCA, qstOldVersion, 3, "other old");
    AddQuestion("BANK1", 1, qsSingleCA, qstOldVersion, 2, "old");
    // The old version's details stay with it: the listed question is the current version.
    AddKeyword(1, "now");
    Sql("INSERT INTO [dbo].[kwd] ([bank], [qnnumber], [qnversion], [keyword], [itemnumber]) VALUES "
        "('BANK1', 1, 2, 'then', -1)");
    TDisplayQuestionList all;
    // A list entry is identified by bank and number together. Four rows all have number 1: the two
    // old versions fold into their current ones, and the two banks stay apart, which leaves 2.
    EXPECT_EQ(all.Fill({dqoAnyStatus, dqoBank, dqoKeywords}), 2);
    EXPECT_EQ(all.Find("BANK1", 1)->Title(), "Q1");
    EXPECT_EQ(all.Find("BANK1", 1)->Keywords().Text().trimmed(), "now");
    // The keyword belongs to number 1 of the other bank and must not turn up here, although the
    // question number is the same.
    EXPECT_EQ(all.Find("BANK2", 1)->Keywords().Count(), 0);
    EXPECT_EQ(all.Find("BANK2", 1)->Title(), "other");
    EXPECT_EQ(all.Find("BANK2", 1)->BankLabel(), "Second bank");
    EXPECT_FALSE(all.SameBank());
    TDisplayQuestionList one;
    one.SetBankName("BANK2");
    EXPECT_EQ(one.Fill({}), 1);
    EXPECT_TRUE(one.SameBank());
    TDisplayQuestionList first;
    first.SetBankName("BANK1");
    // The same with the fill limited to one bank: the keyword of version 2 must again stay out.
    EXPECT_EQ(first.Fill({dqoAnyStatus, dqoKeywords}), 1);
    EXPECT_EQ(first.Items(0)->Keywords().Text().trimmed(), "now");
}

TEST_P(QuestionListFill, QuestionsAreMadeWhenFirstAskedForAndLookUpsMakeNone)
{
    AddBank("BANK2", "Second bank");
    for (int n = 1; n <= 3; ++n)
        AddQuestion("BANK1", n, qsSingleCA);
    AddQuestion("BANK2", 7, qsSingleCA);
    TDisplayQuestionList list;
    ASSERT_EQ(list.Fill({dqoBank}), 4);
    // IsMade only asks. Calling Items(i) here would make the questions and spoil what is being
    // tested.
    const auto made = [](const TDisplayQuestionList &l) {
        QList<bool> result;
        for (int i = 0; i < l.Count(); ++i)
            result << l.IsMade(i);
        return result;
    };
    // The fill has read all four rows, but no TDisplayQuestion exists yet.
    EXPECT_EQ(made(list), (QList<bool>{false, false, false, false}));

    // What the keys tell is answered from the keys.
    EXPECT_FALSE(list.SameBank());
    EXPECT_EQ(list.CreateBankList()->ToQStringList(), (QStringList{"BANK1", "BANK2"}));
    // The text names question 7, the entry at index 3, without making it.
    EXPECT_TRUE(list.Progress(3, "Reading").contains(" 7 "));
    EXPECT_EQ(made(list), (QList<bool>{false, false, false, false}));

    // A look-up makes the one question it finds, with its row and details as the fill read them.
    TDisplayQuestion *seven = list.FindNumber(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->BankName(), "BANK2");
    EXPECT_EQ(seven->Title(), "Q7");
    EXPECT_EQ(seven->BankLabel(), "Second bank");
    EXPECT_EQ(seven->Questions(), &list);
    // FindGuess takes the number as text. Together with the look-up before, the questions at index
    // 1 and 3 are now made.
    EXPECT_EQ(list.FindGuess("2")->Title(), "Q2");
    EXPECT_EQ(made(list), (QList<bool>{false, true, false, true}));
    EXPECT_EQ(list.Items(3), seven) << "a made question is made once";
    // A made question answers for itself, whatever key it was listed under.
    seven->SetBankName("BANK1");
    // The bank was changed on the made question only, yet all four now count as BANK1. The next
    // line puts the bank back.
    EXPECT_TRUE(list.SameBank());
    seven->SetBankName("BANK2");

    // Entries move to another list as they are, and are made there.
    seven->SetExamStatus(estSelected);
    TDisplayQuestionList target;
    // Returns how many entries moved, and leaves the source list empty.
    EXPECT_EQ(target.TakeAll(list), 4);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(made(target), (QList<bool>{false, true, false, true}));
    // This entry had not been made when it moved. The target can still make it, so what the fill
    // read must have moved along.
    EXPECT_EQ(target.Items(0)->Title(), "Q1");
    EXPECT_EQ(target.Items(0)->Questions(), &target);
    EXPECT_EQ(target.Items(3), seven);
    // The owner is updated too, so the question does not refer back to the emptied list.
    EXPECT_EQ(seven->Questions(), &target);

    // Only a made question can have been selected; the others go without being made.
    target.Delete(2);
    // Questions 1, 2 and 7 are left at this point. Only question 7 was given the status
    // estSelected, so it alone remains, and it is still the same object.
    target.FilterSelected(false);
    ASSERT_EQ(target.Count(), 1);
    EXPECT_EQ(target.Items(0), seven);
}

// Adds a category tree and five questions. Root 1 holds 2, which holds 3; 4 is inactive, lies
// under the root and holds 5; 6 and 7 name each other as parent. Questions 1 to 5 link categories
// 3, 2, 1, 5 and 6, and item 1 of question 1 also links 2.
class QuestionListCategories : public QuestionListFill
{
protected:
    void SetUp() override
    {
        QuestionListFill::SetUp();
        if (IsSkipped())
            return;
        AddCategory(1, 0, 0, "Root");
        AddCategory(2, 1, 1, "Mid");
        AddCategory(3, 2, 2, "Leaf");
        AddCategory(4, 1, 1, "Closed", 2);
        AddCategory(5, 2, 4, "Under closed");
        // A loop that no proper tree has. A walk to the parents that did not remember where it had
        // been would never end on it.
        AddCategory(6, 1, 7, "Loop A");
        AddCategory(7, 1, 6, "Loop B");
        for (int n = 1; n <= 5; ++n)
            AddQuestion("BANK1", n, qsMultipleTF);
        LinkCategory(1, 3);
        LinkCategory(1, 2, 1); // item 1 of question 1 through its category
        LinkCategory(2, 2);
        LinkCategory(3, 1);
        LinkCategory(4, 5);
        LinkCategory(5, 6);
    }
};

TEST_P(QuestionListCategories, PathsAncestorsAndColumns)
{
    TDisplayQuestionList list;
    list.SetBankName("BANK1");
    list.Fill({dqoCategories});
    TDisplayQuestion *q = list.Find("BANK1", 1);
    ASSERT_NE(q, nullptr);
    // The question has two links and so two paths, one from its own link to 3 and one from the
    // link of its item to 2.
    ASSERT_EQ(q->FullCategories().Count(), 2);
    QStringList paths = q->FullCategories().ToQStringList();
    // The order of the paths is not part of the test, so they are sorted before they are compared.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{"Root\\Mid", "Root\\Mid\\Leaf"}));
    // The display list names the ancestors as well, while Categories, checked below, holds
    // category numbers as text.
    EXPECT_TRUE(q->DisplayCategories().IndexOf("Root") >= 0);
    EXPECT_TRUE(q->DisplayCategories().IndexOf("Leaf") >= 0);
    EXPECT_EQ(q->Categories().IndexOf("3") >= 0, true);
    ASSERT_NE(q->FindCategory(3), nullptr);
    // The hierarchy runs from the root down and stops before the category itself.
    EXPECT_EQ(q->FindCategory(3)->Hierarchy().ToQStringList(), (QStringList{"Root", "Mid"}));
    EXPECT_EQ(q->FindCategory(1), nullptr) << "an ancestor only is no category of the question";
    // The digit in the column name is the level, counted from the root. A level that the question
    // does not reach gives an empty text.
    EXPECT_EQ(q->GetColumnText("category0"), "Root");
    EXPECT_EQ(q->GetColumnText("category5"), "");
    // The walk up stops at an inactive category.
    EXPECT_EQ(list.Find("BANK1", 4)->FullCategories().ToQStringList(), QStringList{"Under closed"});
    // A parent cycle ends the walk instead of hanging the fill.
    TDisplayQuestion *loop = list.Find("BANK1", 5);
    ASSERT_EQ(loop->FullCategories().Count(), 1);
    // The walk goes from 6 up to 7 and ends there, as the parent of 7 is 6 again. Each of the two
    // is named once.
    EXPECT_EQ(loop->FullCategories()[0], "Loop B\\Loop A");
}

TEST_P(QuestionListCategories, FillByCategoryWithAndWithoutSubcategories)
{
    // The root case lists question 5 as well, although its category 6 hangs in the loop and cannot
    // be reached from the root. Question 4 links category 5 below the inactive 4, so asking for 4
    // finds nothing.
    const struct {
        int Category;
        bool NoSub;
        QList<int> Expected;
    } cases[] = {
        {2, false, {1, 2}},                              // 2 and its descendant 3
        {2, true, {1, 2}},                               // question 1 also links 2 through an item
        {3, true, {1}},     {1, false, {1, 2, 3, 4, 5}}, // the root lists the whole bank
        {1, true, {3}},     {4, false, {}}, // an inactive category has no active descendants: only direct links count
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Category << c.NoSub);
        TDisplayQuestionList list;
        list.SetBankName("BANK1");
        TDisplayQuestionOptions options;
        if (c.NoSub)
            options.Include(dqoNoSubcategories);
        list.FillByCategory(options, c.Category);
        EXPECT_EQ(Numbers(list), c.Expected);
    }
}

TEST_P(QuestionListCategories, SubcategoriesOfOneOrSeveral)
{
    TDisplayQuestionList list;
    list.SetBankName("BANK1");
    TStringList one;
    one.Add("2");
    // The list is both input and output: the numbers given stay in it and their descendants are
    // added.
    list.GetSubcategories(one);
    EXPECT_EQ(one.ToQStringList(), (QStringList{"2", "3"}));
    TStringList several;
    several.Add("3");
    several.Add("1");
    list.GetSubcategories(several);
    // Category 3 was given and is also below 1, but it is listed once, and the result is in order.
    // The inactive 4 and the category below it are left out.
    EXPECT_EQ(several.ToQStringList(), (QStringList{"1", "2", "3"}));
    TStringList unknown;
    unknown.Add("99");
    list.GetSubcategories(unknown);
    // A number that the bank does not have is returned as it came, without an error.
    EXPECT_EQ(unknown.ToQStringList(), QStringList{"99"});
}

TEST_P(QuestionListCategories, ItemSelectionsByCategory)
{
    TDisplayQuestionList list;
    list.SetBankName("BANK1");
    TStringList categories;
    categories.Add("2");
    // Question 1 as a whole links 3, which is not asked for. It gets into the list through its
    // item, and with subcategories off only category 2 itself can select.
    list.FillByLists({dqoCategorySelectedItems, dqoNoSubcategories}, nullptr, QString(), &categories);
    EXPECT_EQ(list.StatsFilter().Categories.trimmed(), "2");
    TDisplayQuestion *q = list.Find("BANK1", 1);
    ASSERT_NE(q, nullptr);
    // Only the link of item 1 selects an item; its ancestor (the root) is outside the filter.
    ASSERT_EQ(q->SelectedItems().Count(), 1);
    EXPECT_EQ(q->SelectedItems()[0], "1");
    // The entry is the item number as text, and the object beside it tells which category selected
    // the item.
    EXPECT_EQ(q->SelectedItems().Items(0)->FCategory, 2);
}

TEST_P(QuestionListFill, KeywordsMatchLiterallyAndWithoutCase)
{
    // The keywords come in pairs. The first of each has a character that is special in an SQL LIKE
    // pattern, and the second is what the unescaped pattern would match by mistake: a_b would also
    // find axb.
    const QStringList keywords = {"100%", "100 percent", "a_b", "axb", "back\\slash", "backXslash"};
    for (int i = 0; i < keywords.size(); ++i) {
        AddQuestion("BANK1", i + 1, qsMultipleTF);
        AddKeyword(i + 1, keywords[i]);
    }
    // A keyword of item 2 on the question that already has a_b, in other letter case, so that both
    // rows match the same search.
    AddKeyword(3, "A_B item", 2);
    // A part of a keyword is enough: 100 finds questions 1 and 2, while 100% finds question 1
    // only. A_B finds a_b because letter case does not count.
    const struct {
        const char *Keyword;
        QList<int> Expected;
    } cases[] = {{"100%", {1}}, {"A_B", {3}}, {"a_", {3}}, {"back\\", {5}}, {"100", {1, 2}}, {"nothing", {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Keyword);
        TDisplayQuestionList list;
        list.FillByLists({dqoKeywords, dqoKeywordSelectedItems}, nullptr, c.Keyword, nullptr);
        EXPECT_EQ(Numbers(list), c.Expected);
        EXPECT_EQ(list.StatsFilter().Keyword, c.Keyword);
    }
    TDisplayQuestionList list;
    list.FillByLists({dqoKeywords, dqoKeywordSelectedItems}, nullptr, "a_b", nullptr);
    ASSERT_EQ(list.Count(), 1);
    TDisplayQuestion *q = list.Items(0);
    EXPECT_EQ(q->Keywords().ToQStringList(), (QStringList{"a_b", "A_B item"}));
    // Only the item row selects an item; the question's own keyword row has no item to select.
    ASSERT_EQ(q->SelectedItems().Count(), 1);
    EXPECT_EQ(q->SelectedItems()[0], "2");
    EXPECT_EQ(q->SelectedItems().Items(0)->FKeyword, "A_B item");
}

// A list of named questions, short and long (a long one goes to the server as one value), with numbers the bank
// does not hold and numbers named twice; the details are those of the named questions only.
TEST_P(QuestionListFill, NamedQuestionsShortAndLong)
{
    for (int n = 1; n <= 40; ++n)
        AddQuestion("BANK1", n, qsSingleCA);
    AddKeyword(5, "five");
    AddKeyword(6, "six");
    // Twelve entries that name ten questions of the bank: 5 is there twice and 77 does not exist.
    // The short list has 99 as its unknown number.
    const QList<int> longList = {39, 5, 77, 12, 5, 1, 20, 21, 22, 23, 24, 33};
    for (const QList<int> &named : {QList<int>{6, 5, 99}, longList}) {
        TDisplayQuestionList list;
        list.SetBankName("BANK1");
        TDisplayQuestionCondition condition;
        condition.Numbers = named;
        list.Fill({dqoKeywords}, condition);
        QList<int> expected;
        // Walking through the bank's numbers gives the expected list in rising order, each number
        // once and without the unknown ones, however the request was ordered.
        for (int n = 1; n <= 40; ++n)
            if (named.contains(n))
                expected << n;
        EXPECT_EQ(Numbers(list), expected);
        for (int i = 0; i < list.Count(); ++i) {
            const int number = list.Items(i)->Number();
            // Only questions 5 and 6 have a keyword, so a detail that was given to the wrong
            // question shows here.
            EXPECT_EQ(list.Items(i)->Keywords().Count(), number == 5 || number == 6 ? 1 : 0) << number;
        }
    }
}

// A named list is read by its statements alone: a few numbers need no count to say the list is short, and the
// server's compiler, turned off for the session by the first fill, is not asked about or set again by the next.
TEST_P(QuestionListFill, ANamedListFilledAgainRunsNoCountAndNoSessionSetting)
{
    for (int n = 1; n <= 12; ++n)
        AddQuestion("BANK1", n, qsSingleCA);
    TDisplayQuestionCondition condition;
    condition.Numbers = {1, 3, 5, 7, 9, 11, 2, 4, 6, 10};
    // Runs one fill on a new list and returns the text of every statement that was executed
    // meanwhile.
    const auto fill = [&] {
        std::map<QString, long long> profile;
        SetStatementProfile(&profile);
        TDisplayQuestionList list;
        list.SetBankName("BANK1");
        const int count = list.Fill({dqoDetails, dqoItems}, condition);
        // The profile is a local variable, so the collecting must be switched off before it goes
        // out of scope.
        SetStatementProfile(nullptr);
        EXPECT_EQ(count, 10);
        QStringList run;
        for (const auto &[sql, times] : profile)
            run << sql;
        return run;
    };
    // The order matters: the first fill of the session is the one that switches the compiler off,
    // and the second has to find that done.
    const QStringList first = fill();
    const QStringList again = fill();
    for (const QStringList &run : {first, again})
        EXPECT_TRUE(run.filter(QStringLiteral("COUNT(*)"), Qt::CaseInsensitive).isEmpty())
            << run.join('\n').toStdString();
    // One statement with jit on PostgreSQL, none on SQLite, which has no such setting.
    EXPECT_EQ(first.filter(QStringLiteral("jit")).size(), IsSQLite() ? 0 : 1) << first.join('\n').toStdString();
    EXPECT_TRUE(again.filter(QStringLiteral("jit")).isEmpty()) << again.join('\n').toStdString();
    if (!IsSQLite()) {
        // Asks the server itself, so the test does not rest on the text of the statements alone.
        QSqlQuery q = ExecSql(MainConnection(), "SELECT current_setting('jit')");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "off");
    }
}

TEST_P(QuestionListFill, NumbersLinksAndObjectives)
{
    fSettings.ObjectivesTable = true;
    for (int n = 1; n <= 4; ++n)
        AddQuestion("BANK1", n, qsSingleCA);
    // The last column tells the kind of link: 1 puts the other question under Linked, 2 under
    // Related.
    Sql("INSERT INTO [dbo].[qnqn] ([bank], [qnnumber1], [qnversion1], [qnnumber2], [link]) VALUES "
        "('BANK1', 2, -1, 4, 1), ('BANK1', 2, -1, 3, 1), ('BANK1', 2, -1, 1, 2)");
    // A chain of three levels: 1 holds 7, and 7 holds 9, which is marked as deleted.
    Sql("INSERT INTO [dbo].[objective] ([bank], [number], [description], [objlevel], [parent], [percent], "
        "[deleted]) VALUES ('BANK1', 1, 'Medicine', 0, 0, 50, 'F'), ('BANK1', 7, 'Cardiology', 1, 1, 20, 'F'), "
        "('BANK1', 9, 'Valves', 2, 7, 5, 'T')");
    // Question 2 has one row for each level of the chain, and the list has to recognise them as
    // one path.
    Sql("INSERT INTO [dbo].[qnobjective] ([bank], [qnnumber], [qnversion], [itemnumber], [courseref], [objlevel], "
        "[objnumber]) VALUES ('BANK1', 2, -1, -1, 1, 0, 1), ('BANK1', 2, -1, -1, 1, 1, 7), "
        "('BANK1', 2, -1, -1, 1, 2, 9)");
    TStringList numbers;
    numbers.Add("2");
    numbers.Add("3");
    TDisplayQuestionList list;
    list.FillByLists({dqoLinked, dqoRelated, dqoObjectives}, &numbers, QString(), nullptr);
    EXPECT_EQ(Numbers(list), (QList<int>{2, 3}));
    {
        // A list given whose entries name no question or no category lists nothing, not the whole bank; an empty
        // or absent list sets no condition.
        TStringList none, empty;
        none.Add("x");
        none.Add(" ");
        TDisplayQuestionList other;
        EXPECT_EQ(other.FillByLists({}, &none, QString(), nullptr), 0);
        EXPECT_EQ(other.FillByLists({dqoNoSubcategories}, nullptr, QString(), &none), 0);
        EXPECT_EQ(other.FillByLists({}, &empty, QString(), &empty), 4);
    }
    TDisplayQuestion *q = list.Find("BANK1", 2);
    // The linked questions are not sorted by number: 4 comes before 3, as in the inserted rows.
    EXPECT_EQ(q->Linked().ToQStringList(), (QStringList{"4", "3"}));
    EXPECT_EQ(q->Related().ToQStringList(), QStringList{"1"});
    ASSERT_EQ(q->DisplayObjectives().Count(), 1);
    // The key is made of level and number, here level 2 and objective 9. Of the whole path only
    // the deepest objective is shown.
    EXPECT_EQ(q->DisplayObjectives()[0], "2_9");
    const TCourse *leaf = q->DisplayObjectives().Items(0);
    EXPECT_EQ(leaf->Name(), "Valves");
    // A deleted objective is still loaded for a question that has it, and says that it is deleted.
    EXPECT_TRUE(leaf->Deleted());
    ASSERT_EQ(q->Objectives().Count(), 1);
    const auto *domain = q->Objectives().ObjectAs<TCourse>(0);
    EXPECT_EQ(domain->Name(), "Medicine");
    ASSERT_EQ(domain->Items().Count(), 1);
    // The tree under Objectives and the flat display list hold the same object for the leaf, not
    // two copies, so a change to one is seen in the other.
    EXPECT_EQ(domain->Items().Items(0)->Items().Items(0), leaf);
    // Links go one way: question 2 names 3, but 3 does not name 2.
    EXPECT_TRUE(list.Find("BANK1", 3)->Linked().IsEmpty());
}

TEST_P(QuestionListFill, OmittedItemsAreKnownWhenOmitIsHidden)
{
    AddQuestion("BANK1", 1, qsMultipleTF);
    for (int item = 0; item < 3; ++item)
        Sql("INSERT INTO [dbo].[mtfit] ([bank], [qnnumber], [version], [language], [itemnumber], [status]) VALUES "
            "('BANK1', 1, -1, 0, ?, ?)",
            {item, item == 1 ? 1 : 0});
    fSettings.ShowOmit = false;
    TDisplayQuestionList list;
    // No option is passed, but with omitted items hidden the fill has to know which items are
    // omitted. It therefore adds dqoItems by itself, and the list reports that option as its own.
    list.Fill({});
    ASSERT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.DisplayOptions().Contains(dqoItems));
    TDisplayQuestion *q = list.Items(0);
    EXPECT_EQ(q->OmittedItems().ToQStringList(), QStringList{"1"});
    EXPECT_EQ(q->GetColumnText("itemcount"), "3");
    EXPECT_EQ(q->GetColumnText("availableitems"), "3");
}

TEST_P(QuestionListFill, SetDisplayOptionsRefillsOnlyForNewOptionsAndKeepsSelections)
{
    AddQuestion("BANK1", 1, qsMultipleTF);
    AddQuestion("BANK1", 2, qsMultipleTF);
    Sql("INSERT INTO [dbo].[mtfst] ([bank], [qnnumber], [version], [testno], [cands], [mean]) VALUES "
        "('BANK1', 1, -1, 1, 10, 0.5)");
    TDisplayQuestionList list;
    list.SetBankName("BANK1");
    list.Fill({dqoStats});
    ASSERT_EQ(list.Count(), 2);
    // The selection is put on the question and on its item 2, since the refill has to carry both
    // over to a new object.
    TDisplayQuestion *first = list.Find("BANK1", 1);
    first->SetExamStatus(estSelected);
    first->SelectedItems().AddObject("2", std::make_unique<TSelectedItem>());
    AddQuestion("BANK1", 3, qsMultipleTF); // only a refill can bring it in
    Sql("DELETE FROM [dbo].[qn] WHERE [number] = 2");

    // Taking options away needs no new data, so the list only notes the new set. The added
    // question 3 stays out and the deleted question 2 stays in.
    list.SetDisplayOptions({});
    EXPECT_EQ(Numbers(list), (QList<int>{1, 2})) << "fewer options must not refill";
    EXPECT_EQ(list.DisplayOptions(), TDisplayQuestionOptions{});

    // The bank label has not been read yet, so this call refills. Question 2 no longer has a row,
    // and question 3 has one but was not in the list before, so only question 1 remains.
    list.SetDisplayOptions({dqoStats, dqoBank});
    EXPECT_EQ(Numbers(list), (QList<int>{1})) << "entries without a partner in the old list are dropped";
    TDisplayQuestion *again = list.Find("BANK1", 1);
    // The refill made a new object. The old pointer may be compared here but not used any more.
    EXPECT_NE(again, first);
    EXPECT_EQ(again->ExamStatus(), estSelected);
    // The item selection was moved to the new object together with the exam status.
    EXPECT_EQ(again->SelectedItems().ToQStringList(), QStringList{"2"});
    EXPECT_EQ(again->BankLabel(), "First bank");
    EXPECT_FLOAT_EQ(again->GetMeanFacility(), 0.5f);
    EXPECT_EQ(list.DisplayOptions(), (TDisplayQuestionOptions{dqoStats, dqoBank}));
}

TEST_P(QuestionListFill, UndeleteWritesTheRowOnly)
{
    AddQuestion("BANK1", 1, qsSingleCA, qstDeleted);
    AddQuestion("BANK1", 2, qsSingleCA, qstActive);
    TDisplayQuestionList list;
    list.Fill({dqoAnyStatus});
    TDisplayQuestion *deleted = list.Find("BANK1", 1);
    EXPECT_TRUE(deleted->Undelete());
    // The object in the list keeps its old status; only the table has changed. A fill that reads
    // the row again would show the question as active.
    EXPECT_EQ(deleted->Status(), qstDeleted);
    QSqlQuery q = Sql("SELECT [status] FROM [dbo].[qn] WHERE [number] = 1");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), int(qstActive));
    // Question 2 is not deleted, so there is nothing to undo and the result is false.
    EXPECT_FALSE(list.Find("BANK1", 2)->Undelete());
    // The object still says deleted, so this failure comes from the missing row and not from the
    // status.
    deleted->SetBankName("NOBANK");
    EXPECT_FALSE(deleted->Undelete()) << "no row of that key changed";
}

TH_INSTANTIATE_DB_TEST(QuestionListFill);
// The derived fixtures are suites of their own and need their own line here; without it their
// tests would not be run with any backend.
TH_INSTANTIATE_DB_TEST(QuestionListStyles);
TH_INSTANTIATE_DB_TEST(QuestionListCategories);

} // namespace
