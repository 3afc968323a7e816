// The extended matching style: stems with one or several answers, shared options, three levels of statistics,
// item lists and the per-stem statistics checks.
#include "model/EMQuestion.h"
#include "tests/model/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// The responder count is the option number plus 2, so a record read back can be matched to its
// option: option 2 must come back with 4. The NAN test mean follows a score with no value through
// saving and loading.
std::unique_ptr<TEMOptionStats> MakeOptionStats(int optionNo, bool correct, float marked)
{
    auto o = std::make_unique<TEMOptionStats>();
    o->SetOptionNo(optionNo);
    o->SetItemNo(77); // replaced by the stem's number when saved
    o->SetCorrect(correct);
    o->SetThisResp(optionNo + 2);
    o->SetTestMean(NAN);
    o->SetMarkedScore(marked);
    return o;
}

// Builds one test's record with a nested record per stem and two option records under each.
// Facility and answer rise with the position, so for three stems they are 0.4, 0.5, 0.6 and 1, 2,
// 3, and a mixed-up stem shows in the values.
std::unique_ptr<TEMQnStats> MakeEMStats(int testNo, int stems, const QString &subject = {})
{
    auto s = std::make_unique<TEMQnStats>();
    s->SetTestNo(testNo);
    s->SetNoOfCands(50);
    s->SetSubject(subject);
    for (int i = 0; i < stems; ++i) {
        auto stem = std::make_unique<TEMItemStats>();
        // Item number 9 and the subject "stale" are the same for each stem and must not reach the
        // database. Saving replaces them with the stem's position and the subject of the test
        // record.
        stem->SetItemNo(9);
        stem->SetSubject(QStringLiteral("stale"));
        stem->SetCandCount(50);
        stem->SetFacility(0.4f + 0.1f * float(i));
        stem->SetAnswer(i + 1);
        // The option numbers are 0 and 2, with a gap, so a save that numbered option records by
        // position would store 0 and 1 and be noticed. The first of the two is the correct one.
        for (int o = 0; o < 2; ++o)
            stem->Options().push_back(MakeOptionStats(o * 2, o == 0, 1.5f));
        // The stem is moved in after its options are filled, because the list owns it from here
        // and the local pointer is empty afterwards.
        s->Items().push_back(std::move(stem));
    }
    return s;
}

// Three stems: a single-answer one (answer option 2), one with three answers and five responses, one with
// several answers allowed but none counted.
std::unique_ptr<TQuestion> MakeEM(int languages, int records)
{
    auto q = NewStyleQuestion(qsExtended, languages, 3);
    for (int k = 0; k < languages; ++k) {
        // Each language gets its own text object with the same structure. The language number k
        // goes into the question and option texts, which lets a test tell which language it has
        // loaded.
        auto *t = TextOf<TEMQuestion>(*q, k);
        t->SetText(Rtf(QStringLiteral("Match the nerve (%1)").arg(k)));
        t->SetColumns(3);
        // The text carries the position counted from 0 and the language, so "Option 3/1" is the
        // fourth option of the second language. The stored option number also counts from 0,
        // although CreateOption is given 1 to 5 here.
        for (int o = 0; o < 5; ++o) {
            auto option = std::make_unique<TEMOption>();
            option->CreateOption(o + 1);
            option->SetText(Rtf(QStringLiteral("Option %1/%2").arg(o).arg(k)));
            t->Options().push_back(std::move(option));
        }
        t->Stem(0)->SetText(Rtf(QStringLiteral("Wrist drop")));
        // An answer counts options from 1, since 0 means that no answer is set. Answer 2 therefore
        // names the option at index 1, whose text is "Option 1/0" in the first language.
        t->Stem(0)->SetAnswer(2);
        t->Stem(0)->SetCorrect(1);
        t->Stem(1)->SetMultiple(true);
        t->Stem(1)->SetMaxAnswers(3);
        t->Stem(1)->SetCorrect(7); // not stored for a multi-answer stem
        // Responses 0, 2 and 4 are correct, which agrees with the maximum of three answers set
        // above. The last one has no marked score and is stored as NULL, while response 0 has a
        // real score of 0, so the two cases stay apart.
        for (int r = 0; r < 5; ++r) {
            auto response = std::make_unique<TEMResponse>();
            response->CreateResponse(r);
            response->SetCorrect(r % 2 == 0);
            response->SetMarkedScore(r == 4 ? NAN : float(r));
            t->Stem(1)->Responses().push_back(std::move(response));
        }
        // A maximum of 0 leaves nothing to tell this stem from a single-answer stem without a key.
        // Both are stored as 0, so it comes back as not multiple.
        t->Stem(2)->SetMultiple(true);
        t->Stem(2)->SetMaxAnswers(0);
        // The same test records, numbered from 1, are added to the text of each language.
        for (int r = 0; r < records; ++r)
            t->Stats().push_back(MakeEMStats(r + 1, 3));
    }
    return q;
}

// Adds nothing to the base fixture. It gives the parameterised tests below a suite name of their
// own, which the instantiation after them refers to.
class EMStorage : public QuestionDbTest
{
};

// One column holds both kinds of key. A positive value is the option number of a single answer, a
// negative one is the number of answers allowed, and 0 is neither. The test checks the stored form
// first and then how loading takes it apart again.
TEST_P(EMStorage, StemsStoreTheirAnswerKeyAndResponses)
{
    InsertQuestion(*MakeEM(1, 0));
    // The three stems of MakeEM in order: answer 2 as it is, a maximum of three as -3, and a
    // maximum of 0 as 0.
    EXPECT_EQ(IntColumn("SELECT [answer] FROM [dbo].[emit] ORDER BY [itemnumber]"), QList<int>({2, -3, 0}));
    EXPECT_EQ(IntColumn("SELECT [responseno] FROM [dbo].[emresp] ORDER BY [id]"), QList<int>({0, 1, 2, 3, 4}));
    // The NAN score of the last response has to arrive as NULL, on the row of the second stem,
    // which is item number 1.
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[emresp] WHERE [itemnumber] = 1 AND [marked] IS NULL AND "
                       "[responseno] = 4"),
              1);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    auto *t = TextOf<TEMQuestion>(*back);
    EXPECT_EQ(t->Columns(), 3);
    auto *single = t->Stem(0);
    EXPECT_FALSE(single->Multiple());
    // A positive key implies one answer, so the maximum is 1 without being stored separately.
    EXPECT_EQ(single->MaxAnswers(), 1);
    EXPECT_EQ(single->Answer(), 2);
    // The key counts from 1 and Option() from 0, hence the subtraction.
    EXPECT_EQ(PlainText(t->Option(single->Answer() - 1)->Text()), QStringLiteral("Option 1/0"));
    auto *multi = t->Stem(1);
    EXPECT_TRUE(multi->Multiple());
    EXPECT_EQ(multi->MaxAnswers(), 3);
    // From -3 the stem gets its maximum of 3 and the multiple flag, and its answer stays 0. The
    // correct options of such a stem are found in its responses.
    EXPECT_EQ(multi->Answer(), 0);
    EXPECT_EQ(multi->Correct(), 0.0f); // left as a new stem has it, not read
    ASSERT_EQ(multi->Responses().size(), 5u);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(multi->Responses()[r]->ResponseNo(), r);
        EXPECT_EQ(multi->Responses()[r]->Correct(), r % 2 == 0);
    }
    // NULL comes back as NAN and not as 0, which would be a real score.
    EXPECT_TRUE(std::isnan(multi->Responses()[4]->MarkedScore()));
    auto *none = t->Stem(2);
    EXPECT_FALSE(none->Multiple());
    EXPECT_EQ(none->Answer(), 0);
}

TEST_P(EMStorage, EachLoadLevelReadsItsStages)
{
    // Two languages and one test record, so that each level is checked on both texts and the
    // statistics count is either 0 or 1.
    InsertQuestion(*MakeEM(2, 1));
    // What one load level must deliver. The number of stems held and the number reported as read
    // are separate, because level 30 reports three while holding none. Stem text is separate too:
    // level 5 gives three stems with empty texts, level 6 the same stems with their texts.
    struct Case {
        int level;
        bool text;
        std::size_t stems;
        int stemsRead;
        bool stemText;
        std::size_t options;
        std::size_t stats;
    } const cases[] = {
        {4, true, 3, 3, false, 0, 0},  {5, false, 3, 3, false, 0, 0},  {6, false, 3, 3, true, 5, 0},
        {8, true, 3, 3, true, 5, 1},   {9, true, 0, 0, false, 5, 1},   {10, false, 0, 0, false, 0, 1},
        {12, false, 3, 3, true, 0, 1}, {20, false, 3, 3, false, 0, 1}, {30, false, 0, 3, false, 0, 0},
        {40, true, 0, 0, false, 0, 1}, {999, true, 3, 3, true, 5, 1},
    };
    for (const Case &c : cases) {
        // Puts the level into any failure message, since the same assertions run for each row of
        // the table.
        SCOPED_TRACE(c.level);
        auto back = LoadQuestion(QStringLiteral("BANKA"), 5, c.level);
        ASSERT_EQ(back->Texts().size(), 2u);
        for (int k = 0; k < 2; ++k) {
            auto *t = TextOf<TEMQuestion>(*back, k);
            // The text must be empty exactly when the level does not load it, so one comparison
            // covers both directions.
            EXPECT_EQ(PlainText(t->Text()).isEmpty(), !c.text);
            ASSERT_EQ(t->Items().size(), c.stems);
            EXPECT_EQ(t->ItemsRead(), c.stemsRead);
            // Levels 9, 10, 30 and 40 hold no stems, and Stem(0) would have nothing to return
            // there.
            if (c.stems) {
                EXPECT_EQ(PlainText(t->Stem(0)->Text()).isEmpty(), !c.stemText);
            }
            ASSERT_EQ(t->Options().size(), c.options);
            // The last of the five options is checked with its language number, which shows that
            // the options went to the right text and in the right order.
            if (c.options) {
                EXPECT_EQ(PlainText(t->Option(4)->Text()), QStringLiteral("Option 4/%1").arg(k));
            }
            EXPECT_EQ(t->Stats().size(), c.stats);
        }
    }
}

// Follows one test record down three tables. The stem and option rows take over the keys of the
// record above them, and loading has to rebuild the same nesting.
TEST_P(EMStorage, StatisticsNestStemAndOptionRecordsUnderTheirRecordsKey)
{
    auto q = MakeEM(1, 0);
    // MakeEM is asked for no records, so this is the single one and the row counts below need no
    // filter on the test number.
    TextOf<TEMQuestion>(*q)->Stats().push_back(MakeEMStats(3, 3, QStringLiteral("Resit")));
    InsertQuestion(*q);
    // The 9 that each stem record carried is gone, and the position stands in its place.
    EXPECT_EQ(IntColumn("SELECT [itemnumber] FROM [dbo].[emitst] ORDER BY [id]"), QList<int>({0, 1, 2}));
    // All three stem rows have the subject of the test record, so none kept "stale".
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[emitst] WHERE [subject] = 'Resit'"), 3);
    // Option records take the stem's number, subject and filter and keep their own option numbers.
    EXPECT_EQ(IntColumn("SELECT [itemnumber] FROM [dbo].[emopst] ORDER BY [id]"), QList<int>({0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(IntColumn("SELECT [optnumber] FROM [dbo].[emopst] ORDER BY [id]"), QList<int>({0, 2, 0, 2, 0, 2}));
    // Each of the three stems has one correct and one wrong option record, which makes three rows
    // of each kind.
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[emopst] WHERE [subject] = 'Resit' AND [correct] = 'T'"), 3);
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[emopst] WHERE [correct] = 'F'"), 3);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    // The list holds the statistics by their base type, and the stem records with options are
    // reached through the extended matching type.
    auto *entry = dynamic_cast<TEMQnStats *>(back->Text(0)->Stats()[0].get());
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->Items().size(), 3u);
    auto *stem = entry->Stem(1);
    // The second stem has index 1, so its answer is 1 + 1 = 2 and its facility 0.4 + 0.1 = 0.5.
    EXPECT_EQ(stem->Answer(), 2);
    EXPECT_FLOAT_EQ(stem->Facility(), 0.5f);
    ASSERT_EQ(stem->Options().size(), 2u);
    // The second option record has number 2, not its index 1, and 2 + 2 = 4 responders.
    EXPECT_EQ(stem->Options()[1]->OptionNo(), 2);
    EXPECT_EQ(stem->Options()[1]->ThisResp(), 4);
    EXPECT_TRUE(std::isnan(stem->Options()[1]->TestMean()));
    EXPECT_FLOAT_EQ(stem->Options()[1]->MarkedScore(), 1.5f);
}

// A change in the innermost level has to be noticed by a save that starts at the question, and a
// save without changes has to leave the rows alone. Row ids serve as the witness for the second
// part.
TEST_P(EMStorage, AChangeToOneOptionRecordIsSaved)
{
    InsertQuestion(*MakeEM(1, 2));
    const QList<int> ids = IntColumn("SELECT [id] FROM [dbo].[emopst] ORDER BY [id]");
    auto q = LoadQuestion(QStringLiteral("BANKA"), 5);
    q->PartialSaveToDatabase(999);
    EXPECT_EQ(IntColumn("SELECT [id] FROM [dbo].[emopst] ORDER BY [id]"), ids) << "unchanged, so not written";
    // The second test record is the one with test number 2, because MakeEM numbers them from 1.
    auto *entry = dynamic_cast<TEMQnStats *>(q->Text(0)->Stats()[1].get());
    ASSERT_NE(entry, nullptr);
    // The helper gives 2 or 4 responders, so 31 can belong to this record alone. Index 1 in the
    // option list is option number 2, which the query below asks for.
    entry->Stem(2)->Options()[1]->SetThisResp(31);
    q->PartialSaveToDatabase(999);
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[emopst] WHERE [thisresp] = 31 AND [testno] = 2 AND "
                       "[itemnumber] = 2 AND [optnumber] = 2"),
              1);
    // Two tests, three stems and two options make 12 rows. The count stays the same, so the
    // changed record replaced its old row and was not added beside it.
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[emopst]"), 2 * 3 * 2);
}

// Covers stored values that the program does not write itself: other letters for the flag, and
// NULL. They are put in by SQL, read, and then saved again to see which form they end up in.
TEST_P(EMStorage, OptionRecordFlagsAndPlainScoresReadAsStored)
{
    auto q = MakeEM(1, 1);
    InsertQuestion(*q);
    // The three updates hit the first option record of three different stems, one case for each
    // stem. That record was saved as correct, so a result of false below must come from the
    // changed value.
    Exec("UPDATE [dbo].[emopst] SET [correct] = 'y' WHERE [itemnumber] = 0 AND [optnumber] = 0");
    Exec("UPDATE [dbo].[emopst] SET [correct] = 'N' WHERE [itemnumber] = 1 AND [optnumber] = 0");
    Exec("UPDATE [dbo].[emopst] SET [correct] = NULL, [marked] = NULL WHERE [itemnumber] = 2 AND [optnumber] = 0");
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    auto *entry = dynamic_cast<TEMQnStats *>(back->Text(0)->Stats()[0].get());
    EXPECT_TRUE(entry->Stem(0)->Options()[0]->Correct());
    EXPECT_FALSE(entry->Stem(1)->Options()[0]->Correct());
    // A missing flag counts as wrong, the same as 'N'.
    EXPECT_FALSE(entry->Stem(2)->Options()[0]->Correct());
    // NULL reads as 0 here, unlike the marked score of a response, which becomes NAN. A caller
    // cannot tell a missing option record score from a real 0.
    EXPECT_EQ(entry->Stem(2)->Options()[0]->MarkedScore(), 0.0f);
    // Saving straight after loading brings the rows to the usual form: the missing score is
    // written as 0, and 'y' becomes 'T'.
    back->PartialSaveToDatabase(999);
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[emopst] WHERE [marked] IS NULL"), 0);
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[emopst] WHERE [itemnumber] = 0 AND [optnumber] = 0 AND "
                       "[correct] = 'T'"),
              1);
}

// The list selects stems by item number and also sets their order, both for the stems of the text
// and for the stem records in the statistics.
TEST_P(EMStorage, AnItemListLoadsTheListedStemsInItsOrderAndOnlyTheirPlainRecords)
{
    auto q = MakeEM(1, 0);
    auto *t = TextOf<TEMQuestion>(*q);
    // Both records belong to test 1 and differ in their subject, so the subject has to decide
    // which stem records go with the plain entry.
    t->Stats().push_back(MakeEMStats(1, 3));
    t->Stats().push_back(MakeEMStats(1, 3, QStringLiteral("Resit")));
    InsertQuestion(*q);
    TStringList list;
    // Item numbers are given as text and against the stored order, and number 1 is left out. A
    // load that ignored either the order or the selection would fail below.
    list.Add(QStringLiteral("2"));
    list.Add(QStringLiteral("0"));
    auto back = std::make_unique<TQuestion>(QStringLiteral("BANKA"), -1, 5);
    // The list must be in place before loading, so the question is created and loaded by hand
    // here.
    back->SetItemList(&list);
    ASSERT_TRUE(back->PartialLoadFromDatabase(QStringLiteral("BANKA"), 5, 999, -1));
    auto *b = TextOf<TEMQuestion>(*back);
    ASSERT_EQ(b->Items().size(), 2u);
    // Stem() takes the position in the loaded list while ItemNo() keeps the stored number. With a
    // list the two differ: position 0 holds item 2.
    EXPECT_EQ(b->Stem(0)->ItemNo(), 2);
    EXPECT_EQ(b->Stem(1)->ItemNo(), 0);
    EXPECT_EQ(PlainText(b->Stem(1)->Text()), QStringLiteral("Wrist drop"));
    ASSERT_EQ(b->Stats().size(), 2u);
    auto *plain = dynamic_cast<TEMQnStats *>(b->Stats()[0].get());
    // The statistics follow the list as well, so the stem record at a position belongs to the stem
    // at the same position.
    ASSERT_EQ(plain->Items().size(), 2u);
    EXPECT_EQ(plain->Stem(0)->ItemNo(), 2);
    EXPECT_EQ(plain->Stem(1)->ItemNo(), 0);
    // The plain entry has taken its stem record from the rows without a subject, not from the
    // "Resit" rows with the same test and item numbers.
    EXPECT_TRUE(plain->Stem(0)->Subject().isEmpty());
    // A text that holds only some stems would lose the others when saved; the save refuses.
    EXPECT_THROW(back->PartialSaveToDatabase(999), EDatabaseError);
    // All three stems are still stored, so the refusal came before any of them was lost.
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[emit]"), 3);
}

// An option's row is found among a dataset's rows by question, version, language and option number (counted from
// 0), the dataset left on it; another question's, language's or a number past the last is no row, nor is a
// missing dataset.
TEST_P(EMStorage, AnOptionsRowIsFoundByItsQuestionVersionLanguageAndNumber)
{
    InsertQuestion(*MakeEM(2, 0));
    // The search needs the exact version. It is read from the rows so that the test does not
    // depend on which number a new question gets.
    const QList<int> versions = IntColumn("SELECT DISTINCT [version] FROM [dbo].[emop]");
    ASSERT_EQ(versions.size(), 1);
    const int version = versions.first();
    TRecordset rows;
    rows.SetCommandType(cmdText);
    // The dataset is opened on the whole bank, with 2 languages times 5 options making 10 rows, so
    // the search itself has to tell the rows apart.
    rows.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[emop] WHERE [bank] = 'BANKA'"));
    rows.Open();
    ASSERT_EQ(rows.RecordCount(), 10);
    TEMOption option;
    ASSERT_TRUE(option.FindOption(&rows, 5, version, 1, 3));
    // After a successful search the option refers to the caller's dataset, which must stay open
    // while the option reads from it.
    EXPECT_EQ(option.Table(), &rows);
    EXPECT_EQ(rows.FieldByName("language")->AsInteger(), 1);
    EXPECT_EQ(rows.FieldByName("optnumber")->AsInteger(), 3);
    // Loading takes the row the dataset stands on, so it depends on the search having been made
    // first.
    ASSERT_TRUE(option.LoadFromFile(&rows));
    EXPECT_EQ(PlainText(option.Text()), QStringLiteral("Option 3/1"));
    const struct {
        // Each entry differs from an existing row in one key part: question 6, the next version,
        // language 2 where 0 and 1 exist, and option 5 where the last is 4.
        int Number, Version, Language, Option;
    } missing[] = {{6, version, 0, 0}, {5, version + 1, 0, 0}, {5, version, 2, 0}, {5, version, 0, 5}};
    for (const auto &m : missing)
        EXPECT_FALSE(option.FindOption(&rows, m.Number, m.Version, m.Language, m.Option))
            << m.Number << " " << m.Version << " " << m.Language << " " << m.Option;
    EXPECT_FALSE(option.FindOption(nullptr, 5, version, 0, 0));
    // The failed search also clears the dataset kept from the earlier success, so no stale pointer
    // remains.
    EXPECT_EQ(option.Table(), nullptr);
}

// Parameterised tests run only through an instantiation of their suite, so the name here must
// match the fixture above.
TH_INSTANTIATE_DB_TEST(EMStorage);

// --- in memory ---

std::unique_ptr<TEMItem> SingleStem(float correct)
{
    // The argument is the score for a right answer, not a flag. NAN means that no score is set,
    // which the maximum skips and the bank's defaults fill in.
    auto stem = std::make_unique<TEMItem>();
    stem->CreateItem(1);
    stem->SetCorrect(correct);
    return stem;
}

// Stems are numbered in the bank's question style and options in the text's own item style. Before
// the defaults are applied there is no style, and the strings are empty.
TEST(EMText, NumberingComesFromTheBankOnceDefaultsAreApplied)
{
    TEMQuestion t;
    t.CreateQuestion(nullptr, 0);
    EXPECT_EQ(t.GetItemString(2), QString());
    EXPECT_EQ(t.GetFullItemString(2), QString());
    TQuestionBankDefaults bank;
    bank.QnNumbering = nsRoman;
    bank.QnSeparator = QStringLiteral(")");
    bank.ItemNumbering = nsUpperCase;
    t.SetItemNumbering(nsUpperCase);
    t.SetItemSeparator(QStringLiteral("."));
    t.GetDefaultScores(bank);
    EXPECT_EQ(t.GetItemString(4), QStringLiteral("iv"));
    EXPECT_EQ(t.GetFullItemString(4), QStringLiteral("iv)"));
    // Numbers count from 1, so 0 has no numeral and gives an empty string.
    EXPECT_EQ(t.GetItemString(0), QString());
    // The third option becomes C in upper case letters, followed by the separator set on the text.
    EXPECT_EQ(t.GetFullOptionString(3), QStringLiteral("C."));
}

TEST(EMText, MaximumScoreSumsTheSetStemScores)
{
    TEMQuestion t;
    // The middle stem has no score. Adding its NAN would turn the whole sum into NAN, so it has to
    // be left out: 1 + 2 = 3.
    for (float c : {1.0f, float(NAN), 2.0f})
        t.Items().push_back(SingleStem(c));
    EXPECT_FLOAT_EQ(t.GetMaxScore(), 3);
}

// Applying and removing the defaults are opposite steps. The first fills scores that are not set,
// and the second unsets those equal to what the bank would give.
TEST(EMText, DefaultScoresReachResponsesByTheirCorrectness)
{
    TQuestionBankDefaults bank;
    bank.CorrectScore = 2;
    bank.IncorrectScore = -1;
    bank.VoidScore = 0.5f;
    TEMQuestion t;
    auto stem = SingleStem(NAN);
    // The first response is right and the second wrong, and the checks below rely on that order.
    for (bool correct : {true, false}) {
        auto r = std::make_unique<TEMResponse>();
        r->CreateResponse(0);
        r->SetCorrect(correct);
        stem->Responses().push_back(std::move(r));
    }
    t.Items().push_back(std::move(stem));
    t.GetDefaultScores(bank);
    const auto &responses = t.Stem(0)->Responses();
    EXPECT_FLOAT_EQ(responses[0]->MarkedScore(), 2);
    EXPECT_FLOAT_EQ(responses[1]->MarkedScore(), -1);
    EXPECT_FLOAT_EQ(responses[1]->NotMarkedScore(), 0.5f);
    EXPECT_FLOAT_EQ(t.Stem(0)->Correct(), 2);
    responses[1]->SetMarkedScore(2); // a wrong option scored like a right one is not the default
    // The second response is wrong, so its default is -1. Its score of 2 differs from that and is
    // kept, while the other three scores match their defaults and become NAN again.
    t.SetDefaultScores(bank);
    EXPECT_TRUE(std::isnan(responses[0]->MarkedScore()));
    EXPECT_FLOAT_EQ(responses[1]->MarkedScore(), 2);
    EXPECT_TRUE(std::isnan(responses[1]->NotMarkedScore()));
    EXPECT_TRUE(std::isnan(t.Stem(0)->Correct()));
}

// Stem means of 0.2, 0.1 and none over one test.
TEMQuestion &WithStemRecords(TEMQuestion &t, std::initializer_list<float> values, bool discrimination)
{
    auto entry = std::make_unique<TEMQnStats>();
    entry->SetNoOfCands(10);
    // Stems and stem records are added in step, because a record belongs to the stem at the same
    // position. With a single test the mean of a stem is its own value.
    for (float v : values) {
        t.Items().push_back(SingleStem(1));
        auto record = std::make_unique<TEMItemStats>();
        record->SetCandCount(10);
        if (discrimination)
            record->SetItemDisc(v);
        else
            record->SetFacility(v);
        entry->Items().push_back(std::move(record));
    }
    t.Stats().push_back(std::move(entry));
    return t;
}

// The check succeeds as soon as one stem reaches the limit, and the exam status shows which ones
// did. A value equal to the limit passes, as 0.2 does here, and a stem without a value does not.
TEST(EMText, StemChecksMarkOnlyThePassingStems)
{
    TEMQuestion t;
    WithStemRecords(t, {0.2f, 0.1f, float(NAN)}, true);
    EXPECT_TRUE(t.CheckMeanDiscrimination(0.2f));
    EXPECT_EQ(t.Stem(0)->ExamStatus(), estSelected);
    EXPECT_EQ(t.Stem(1)->ExamStatus(), estNone);
    EXPECT_EQ(t.Stem(2)->ExamStatus(), estNone);
    TEMQuestion low;
    WithStemRecords(low, {0.1f, 0.15f}, true);
    EXPECT_FALSE(low.CheckMeanDiscrimination(0.2f));
    EXPECT_EQ(low.Stem(0)->ExamStatus(), estNone);
    // The point-biserial check falls back to the discrimination when a record has none.
    EXPECT_TRUE(low.CheckMeanPointBiserial(0.15f));
    EXPECT_EQ(low.Stem(1)->ExamStatus(), estSelected);
}

TEST(EMText, AFacilityGivenAsAPercentageIsNormalisedInTheRecord)
{
    TEMQuestion t;
    WithStemRecords(t, {65.0f, 0.9f}, false);
    // The 65 is read as 65 percent, which is 0.65 and lies between the limits. The 0.9 is already
    // a fraction and lies above them.
    EXPECT_TRUE(t.CheckMeanFacility(0.6f, 0.7f));
    EXPECT_EQ(t.Stem(0)->ExamStatus(), estSelected);
    EXPECT_EQ(t.Stem(1)->ExamStatus(), estNone);
    // The check changes the record it reads: the facility held there is 0.65 afterwards, not 65.
    EXPECT_FLOAT_EQ(dynamic_cast<TEMQnStats *>(t.Stats()[0].get())->Stem(0)->Facility(), 0.65f);
}

TEST(EMText, DeletingAnOptionKeepsEveryAnswerKeyOnItsOption)
{
    // Deleting option 2 leaves lower answers as they are, turns an answer of 2 into 0, and lowers
    // the higher ones by one, so that 4 becomes 3.
    struct Case {
        int answer;
        int afterDeletingOption2; // option numbers count from 1 here, as answers do
    } const cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 2}, {4, 3}};
    TEMQuestion t;
    for (int o = 0; o < 4; ++o) {
        auto option = std::make_unique<TEMOption>();
        option->CreateOption(o);
        option->SetText(Rtf(QStringLiteral("Option %1").arg(o + 1)));
        t.Options().push_back(std::move(option));
    }
    // One stem per case, in the same order, so that index i finds both. The stem with several
    // answers comes after these five and has index 5.
    for (const Case &c : cases) {
        auto stem = SingleStem(1);
        stem->SetAnswer(c.answer);
        t.Items().push_back(std::move(stem));
    }
    auto multi = SingleStem(NAN);
    multi->SetMultiple(true);
    multi->SetMaxAnswers(2);
    // One response per option, with the second and third correct. Losing the second must leave the
    // third correct in its new place.
    for (int r = 0; r < 4; ++r) {
        auto response = std::make_unique<TEMResponse>();
        response->SetResponseNo(r);
        response->SetCorrect(r == 1 || r == 2);
        multi->Responses().push_back(std::move(response));
    }
    t.Items().push_back(std::move(multi));
    // The argument counts from 0, so 1 removes the option that answers call 2.
    t.DeleteOption(1);
    ASSERT_EQ(t.Options().size(), 3u);
    EXPECT_EQ(PlainText(t.Option(1)->Text()), QStringLiteral("Option 3"));
    // The remaining options are renumbered without a gap, and the last one goes from 3 to 2.
    EXPECT_EQ(t.Option(2)->OptionNo(), 2);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(t.Stem(int(i))->Answer(), cases[i].afterDeletingOption2) << "answer " << cases[i].answer;
    const auto &responses = t.Stem(5)->Responses();
    // The response of the deleted option goes with it, and the rest move up and are renumbered
    // like the options.
    ASSERT_EQ(responses.size(), 3u);
    EXPECT_FALSE(responses[0]->Correct());
    EXPECT_TRUE(responses[1]->Correct()); // the old third option
    EXPECT_EQ(responses[2]->ResponseNo(), 2);
}

TEST(EMText, ACopyComparesEqualAndOptionsAreSearchedWithTheirOwnBit)
{
    TEMQuestion t;
    auto option = std::make_unique<TEMOption>();
    option->SetText(Rtf(QStringLiteral("Ulnar nerve")));
    t.Options().push_back(std::move(option));
    auto stem = SingleStem(1);
    stem->Keywords().Add(QStringLiteral("ulnar"));
    t.Items().push_back(std::move(stem));
    t.Stats().push_back(std::make_unique<TEMQnStats>());
    TEMQuestion copy;
    copy.Assign(&t);
    EXPECT_TRUE(copy.Compare(&t));
    bool found = false;
    // The word occurs in the option text alone, so a search with bit 11 finds nothing.
    copy.FindReplace(QStringLiteral("nerve"), QString(), found, 1u << 11);
    EXPECT_FALSE(found);
    // The two bits together reach the option text and the keywords. The search ignores case, since
    // the keyword "ulnar" is replaced as well.
    copy.FindReplace(QStringLiteral("Ulnar"), QStringLiteral("Median"), found, froReplace | (1u << 12) | (1u << 15));
    EXPECT_TRUE(found);
    EXPECT_EQ(PlainText(copy.Option(0)->Text()), QStringLiteral("Median nerve"));
    EXPECT_EQ(copy.Stem(0)->Keywords()[0], QStringLiteral("Median"));
    // The replacement changed the copy alone. If the two shared their options or stems, they would
    // still compare equal.
    EXPECT_FALSE(copy.Compare(&t));
}

} // namespace
