// The parts of display questions and their lists that need no database: statistics means and filters, grid
// column texts, look-ups from user input, the change watcher and the progress text.
#include "model/DisplayQuestion.h"
#include "data/Defaults.h"
#include "model/ListColumnValues.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQn.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

// Sets what a fill would have read, without a database.
class TFilledQuestion : public TDisplayQuestion
{
public:
    // Bank and number together make the key a list files the question under, so they are given
    // here, before the question can be added: BANK and 3 become BANK\0000000003.
    TFilledQuestion(const QString &bank, int number, TQuestionStyle style = qsSingleCA)
    {
        fBankName = bank;
        fNumber = number;
        fStyle = style;
    }
    // The date matters as much as the figures: with an empty date or Never the last facility shows
    // as n/a whatever value is passed, so a test that wants to see the figure must give a real
    // date.
    void SetLast(const QString &date, float facility, float biserial, float discrimination)
    {
        FLastUsedDate = date;
        fLastFacility = facility;
        fLastBiserial = biserial;
        fLastDiscrimination = discrimination;
    }
};

// Puts the fixture's own settings in place of the global ones while a test runs. A new fixture is
// built for each test, so flags and labels set in one do not reach the next.
class DisplayQuestionTest : public ::testing::Test
{
protected:
    void SetUp() override { fPrevious = Defaults.Replace(&fSettings); }
    // The fixture's settings die with the fixture, so the previous ones must be back in place
    // before that.
    void TearDown() override { Defaults.Replace(fPrevious); }
    TDefaults fSettings;
    TDefaults *fPrevious = nullptr;
};

using DisplayQuestionStats = DisplayQuestionTest;

// A mean comes from the items or from the whole question's entry. Preferring items works when
// every item has a value: 0.4 and 0.6 give 0.5 although the question says 0.9. Otherwise the
// question's own value is taken, unless it is zero or absent; then the items that have a value are
// averaged, so 0 with 0.4 and NaN gives 0.4. Item values next to zero, such as 0.00005 and 0, do
// not displace a question value of 0.3.
TEST_F(DisplayQuestionStats, MeanPrefersItemsOrTheWholeQuestion)
{
    const struct {
        float Whole; // NaN: no whole-question entry
        std::vector<float> Items;
        bool PreferItems;
        float Expected;
    } cases[] = {
        {0.9f, {0.4f, 0.6f}, true, 0.5f}, // every item has a value
        {0.9f, {0.4f, 0.6f}, false, 0.9f},
        {0.5f, {0.4f, NAN}, true, 0.5f}, // some items lack one: the question's own value
        {0.0f, {0.4f, NAN}, true, 0.4f}, // ... unless that is zero
        {0.3f, {0.00005f, 0.0f}, true, 0.3f},
        {0.0f, {0.0f}, true, 0.0f},
        {NAN, {0.4f, 0.6f}, false, 0.5f},
        {0.0f, {0.2f}, false, 0.2f},
        {NAN, {}, true, NAN},
    };
    for (const auto &c : cases) {
        TDisplayStatsItems stats;
        // Entry -1 holds the whole question, and items count from 0. For NaN the entry is left out
        // altogether, so the case covers a missing entry and not one without a value.
        if (!std::isnan(c.Whole))
            stats.FindOrCreate(-1)->SetStats(dsiFacility, c.Whole);
        // An item with NaN still gets its entry, and that is what makes the set incomplete: 0.4
        // and NaN are two entries with one value.
        for (std::size_t i = 0; i < c.Items.size(); ++i)
            stats.FindOrCreate(int(i))->SetStats(dsiFacility, c.Items[i]);
        const float mean = stats.Mean(dsiFacility, c.PreferItems);
        SCOPED_TRACE(testing::Message() << c.Whole << " prefer " << c.PreferItems);
        // NaN is unequal even to itself, so the comparison below could not pass for it.
        if (std::isnan(c.Expected))
            EXPECT_TRUE(std::isnan(mean));
        else
            EXPECT_FLOAT_EQ(mean, c.Expected);
        // No pass mark was set on any entry, so its mean must be NaN: neither zero nor a value
        // borrowed from the facility.
        EXPECT_TRUE(std::isnan(stats.Mean(dsiPassMark, c.PreferItems)));
    }
}

TEST_F(DisplayQuestionStats, FindOrCreateKeepsOneEntryPerItem)
{
    TDisplayStatsItems stats;
    TDisplayStatsItem *a = stats.FindOrCreate(3);
    // The same pointer shows that the second call found the existing entry and did not replace it.
    EXPECT_EQ(stats.FindOrCreate(3), a);
    // A plain look-up must not create what it fails to find; the count of 1 below would show an
    // extra entry.
    EXPECT_EQ(stats.Find(4), nullptr);
    EXPECT_EQ(stats.Count(), 1);
    // A new entry starts with NaN, which keeps "no value" apart from a real score of zero.
    EXPECT_TRUE(std::isnan(a->EbelScore()));
}

// A NaN bound is not set, and a filter with no bounds at all passes nothing. One statistic within
// its bounds is enough: facility 0.5 misses a minimum of 0.9, but biserial 0.2 reaches its minimum
// of 0.1, so the question passes. Values are rounded before they are compared, so 0.496 meets a
// minimum of 0.5, and a missing value fails a set bound.
TEST_F(DisplayQuestionStats, CheckFilterOnTheQuestion)
{
    const struct {
        const char *Name;
        // Chooses which figures are tested: the means when false, those of the last test when
        // true. The "within" case has a last facility of 0.1, which would fail if the wrong one
        // were read.
        bool Last;
        float MinF, MaxF, MinB;
        float MeanF, MeanB, LastF;
        bool Expected;
    } cases[] = {
        {"no bounds", false, NAN, NAN, NAN, 0.5f, 0.2f, 0.5f, false},
        {"within", false, 0.3f, 0.8f, NAN, 0.5f, 0.2f, 0.1f, true},
        {"below", false, 0.6f, NAN, NAN, 0.5f, 0.2f, 0.9f, false},
        {"rounded onto the bound", false, 0.5f, NAN, NAN, 0.496f, NAN, NAN, true},
        {"above", false, NAN, 0.4f, NAN, 0.5f, NAN, NAN, false},
        {"another statistic passes", false, 0.9f, NAN, 0.1f, 0.5f, 0.2f, NAN, true},
        {"no value", false, 0.1f, NAN, NAN, NAN, NAN, 0.5f, false},
        {"last test", true, 0.8f, NAN, NAN, 0.5f, NAN, 0.85f, true},
        {"last test below", true, 0.8f, NAN, NAN, 0.9f, NAN, 0.5f, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TFilledQuestion q("BANK", 1);
        q.SetMeanFacility(c.MeanF);
        q.SetMeanBiserial(c.MeanB);
        // Left without a value so that a pass can come from nothing but the facility or the
        // biserial.
        q.SetMeanDiscrimination(NAN);
        q.SetLast("01/02/2024", c.LastF, NAN, NAN);
        TDisplayQuestionFilter f;
        f.Last = c.Last;
        f.MinFacility = c.MinF;
        f.MaxFacility = c.MaxF;
        f.MinBiserial = c.MinB;
        // Item checking is on by default. With it off the question's own figures are tested,
        // without CheckQuestion having to be set.
        f.CheckItems = false;
        EXPECT_EQ(q.CheckFilter(f), c.Expected);
        // Passing on the question's own figures selects no items.
        EXPECT_TRUE(q.SelectedItems().IsEmpty());
    }
}

// With items checked, the filter passes when at least one item does, and the passing items become
// the selection. Against 0.4 to 0.7, items 0 (0.5) and 2 (0.6) pass and item 1 (0.2) does not.
TEST_F(DisplayQuestionStats, CheckFilterOnItemsSelectsThePassingOnes)
{
    TFilledQuestion q("BANK", 1, qsMultipleTF);
    q.SetMeanFacility(0.9f);
    // The whole question's 0.9 lies outside the bounds, so it can neither cause the pass nor put
    // -1 among the selected items.
    q.DisplayStats().FindOrCreate(-1)->SetStats(dsiFacility, 0.9f);
    q.DisplayStats().FindOrCreate(0)->SetStats(dsiFacility, 0.5f);
    q.DisplayStats().FindOrCreate(1)->SetStats(dsiFacility, 0.2f);
    q.DisplayStats().FindOrCreate(2)->SetStats(dsiFacility, 0.6f);
    // Within the bounds, but a last-test figure: item 1 would be selected here if the means and
    // the last figures were mixed up.
    q.DisplayLastStats().FindOrCreate(1)->SetStats(dsiFacility, 0.55f);
    TDisplayQuestionFilter f;
    f.MinFacility = 0.4f;
    f.MaxFacility = 0.7f;
    EXPECT_TRUE(q.CheckFilter(f));
    EXPECT_EQ(q.SelectedItems().ToQStringList(), (QStringList{"0", "2"}));

    TFilledQuestion last("BANK", 2, qsMultipleTF);
    last.DisplayStats().FindOrCreate(0)->SetStats(dsiFacility, 0.5f);
    last.DisplayLastStats().FindOrCreate(1)->SetStats(dsiFacility, 0.55f);
    // The same bounds now read the last-test figures, so item 0 with its mean of 0.5 drops out and
    // item 1 with 0.55 is selected.
    f.Last = true;
    EXPECT_TRUE(last.CheckFilter(f));
    EXPECT_EQ(last.SelectedItems().ToQStringList(), QStringList{"1"});

    // Only the question's own value would pass, and it is not looked at while item statistics exist.
    TFilledQuestion whole("BANK", 3, qsMultipleTF);
    whole.SetMeanFacility(0.5f);
    whole.DisplayStats().FindOrCreate(0)->SetStats(dsiFacility, 0.1f);
    // The filter is reused and still asks for the last test; the question below has means only.
    f.Last = false;
    EXPECT_FALSE(whole.CheckFilter(f));
    // Now the question's own mean of 0.5 is tested as well, and it passes although item 0 with 0.1
    // still fails.
    f.CheckQuestion = true;
    EXPECT_TRUE(whole.CheckFilter(f));
}

using DisplayQuestionColumns = DisplayQuestionTest;

// Whether the item columns show numbers depends on both styles. A multiple true/false question
// fills one place in an examination of its own style and shows dashes, but counts its 5 items when
// the examination style is none or single true/false.
TEST_F(DisplayQuestionColumns, ItemCountsShowOnlyWhereAQuestionTakesSeveralPlaces)
{
    const struct {
        TQuestionStyle Style;
        TQuestionStyle ExamStyle;
        const char *ItemCount, *Selected, *Available;
        // Three different counts: for a multiple true/false question in a list without an
        // examination style they are 5, 1 and 5, so one cannot stand in for another.
        int ItemCapacity, ExamCapacity, Capacity;
    } cases[] = {
        {qsSingleCA, qsNone, "--", "--", "--", 1, 1, -1},        {qsExtended, qsSingleCA, "5", "2", "3", 5, 5, 5},
        {qsMultipleTF, qsNone, "5", "2", "3", 5, 1, 5},          {qsMultipleTF, qsSingleTF, "5", "2", "3", 5, 1, 5},
        {qsMultipleTF, qsMultipleTF, "--", "--", "--", 1, 1, 5}, {qsEssay, qsNone, "--", "--", "--", 1, 1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Style << "/" << c.ExamStyle);
        TDisplayQuestionList list;
        // The column texts and ItemCapacity take no style argument, so the question has to learn
        // the examination style from the list it is in.
        list.SetExamStyle(c.ExamStyle);
        auto owned = std::make_unique<TFilledQuestion>("BANK", 1, c.Style);
        // Taken before the move, since the list owns the question afterwards and the unique_ptr is
        // empty.
        TFilledQuestion *q = owned.get();
        list.Add(std::move(owned));
        q->SetDisplayItemCount(5);
        // Two of the five items are selected, which leaves the 3 expected as available.
        q->SelectedItems().AddObject("0", std::make_unique<TSelectedItem>());
        q->SelectedItems().AddObject("3", std::make_unique<TSelectedItem>());
        EXPECT_EQ(q->GetColumnText("itemcount"), c.ItemCount);
        EXPECT_EQ(q->GetColumnText("selecteditems"), c.Selected);
        EXPECT_EQ(q->GetColumnText("availableitems"), c.Available);
        EXPECT_EQ(q->ItemCapacity(), c.ItemCapacity);
        EXPECT_EQ(q->GetExamCapacity(c.ExamStyle), c.ExamCapacity);
        EXPECT_EQ(q->GetCapacity(c.ExamStyle), c.Capacity);
        // The count of selected items is 2 in every case, even where the column shows dashes.
        EXPECT_EQ(q->GetSelected(c.ExamStyle), 2);
    }
}

TEST_F(DisplayQuestionColumns, FieldFlagCategoryAndStatisticTexts)
{
    // Three flag types make 0 to 2 the valid flag numbers. Flag 5 is set below and still reads
    // False, as does flag -1.
    fSettings.Flags.AddObject("Red", std::make_unique<TFlagType>("Red"));
    fSettings.Flags.AddObject("Green", std::make_unique<TFlagType>("Green"));
    fSettings.Flags.AddObject("Blue", std::make_unique<TFlagType>("Blue"));
    TFilledQuestion q("BANK", 42, qsSingleCA);
    q.SetTitle("A title");
    q.SetWriterCode("W1");
    q.SetSubject("Anatomy");
    q.SetFlag(1, true);
    q.SetFlag(5, true);
    q.SetFeedbackString("Read chapter 2");
    // Each category column shows one level of the path: 0 is Root, 2 is Valves, and 3 lies past
    // the end and is empty.
    q.FullCategories().Add("Root\\Heart\\Valves");
    q.SetLast("Never", 0.5f, NAN, NAN);
    const struct {
        const char *Column, *Text;
    } cases[] = {
        {"number", "42"},
        {"title", "A title"},
        {"WriterCode", "W1"},
        {"subject_memo", "Anatomy"},
        {"flag1", "True"},
        {"flag0", "False"},
        {"flag5", "False"},
        {"flag-1", "False"},
        {"category0", "Root"},
        {"category2", "Valves"},
        {"category3", ""},
        {"feedback", "Read chapter 2"},
        {"facility", "n/a"},
        {"lastused", "Never"},
        {"style", "Single Correct Answer"},
        {"whatever", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(q.GetColumnText(c.Column), c.Text) << c.Column;

    // Figures are shown with two decimals and padded on the left, so 0.456 becomes 0.46 after two
    // spaces; a NaN becomes n/a.
    q.SetLast("05/03/2024", 0.456f, NAN, 0.1f);
    EXPECT_EQ(q.GetLastFacilityString(), "  0.46");
    EXPECT_EQ(q.GetLastBiserialString(), "n/a");
    EXPECT_EQ(q.GetLastDiscriminationString(), "  0.10");
    q.SetLast("", 0.456f, NAN, NAN);
    EXPECT_EQ(q.GetLastFacilityString(), "n/a") << "no use recorded";

    // Every field column shows its own field: the values all differ, so a column given another's getter shows
    // the wrong one.
    q.SetCourse("Cardiology");
    q.SetSkill("Suturing");
    q.SetObjective("Objective 3");
    q.SetSynopsis("In short");
    q.SetCrossRef("X-7");
    q.SetAccessNo("A-9");
    q.SetStage2Ref("S2-1");
    q.SetProofReadingQA("Proofread");
    q.SetSyllabusQA("On syllabus");
    q.SetStructuralQA("Well built");
    // These figures differ from the means set below, so a last-test column that read a mean would
    // be noticed.
    q.SetLast("05/03/2024", 0.41f, 0.52f, 0.63f);
    q.SetMeanFacility(0.14f);
    q.SetMeanBiserial(0.25f);
    q.SetMeanDiscrimination(0.36f);
    const struct {
        const char *Column;
        QString Text;
    } fields[] = {
        {"course", "Cardiology"},
        {"skill", "Suturing"},
        {"objective", "Objective 3"},
        {"synopsis", "In short"},
        {"crossref", "X-7"},
        {"accessno", "A-9"},
        {"stage2ref", "S2-1"},
        {"proofreadingqa", "Proofread"},
        {"syllabusqa", "On syllabus"},
        {"structuralqa", "Well built"},
        {"lastused", "05/03/2024"},
        {"facility", "  0.41"},
        {"biserial", "  0.52"},
        {"discrimination", "  0.63"},
        {"meanfacility", q.GetMeanFacilityString()},
        {"meanbiserial", q.GetMeanBiserialString()},
        {"meandiscrimination", q.GetMeanDiscriminationString()},
    };
    std::set<QString> shown;
    for (const auto &c : fields) {
        EXPECT_EQ(q.GetColumnText(c.Column).toStdString(), c.Text.toStdString()) << c.Column;
        // Guards the table itself: insert reports false for a repeated text, so a new row that
        // reuses a value fails here instead of quietly weakening the check.
        EXPECT_TRUE(shown.insert(c.Text).second) << c.Column << " shows what another column shows";
    }
}

// A column whose row gives neither getter shows empty cells without a word.
TEST_F(DisplayQuestionColumns, EveryColumnRowHasAGetter)
{
    // Runs over the shared column table, so a row added there is covered without a change here.
    // One getter is enough, as some columns belong to the examination grid alone.
    for (const TListColumn &row : ListColumns()) {
        const TListColumnValue &value = TDisplayQuestion::ColumnValue(row);
        EXPECT_TRUE(value.Question || value.ExamQn) << row.Field;
    }
}

// The examination grid shows the examination question's own number (counted from the examination's first),
// bank number, test mark, title and style, and everything else from its bank question, when the bank still
// holds it.
TEST_F(DisplayQuestionColumns, ExamGridCellsReadTheExaminationRowOrItsBankQuestion)
{
    fSettings.Flags.AddObject("Red", std::make_unique<TFlagType>("Red"));
    TExam exam;
    // The displayed number is the start plus the question's place less one: 11 + 3 - 1 = 13.
    exam.SetStartQn(11);
    TExamQn qn;
    qn.SetExamQnNo(3);
    qn.SetBankQnNo(42);
    qn.SetTestQn(true);
    // Title and style differ from those of the bank question below, so the text tells which of the
    // two a cell was read from.
    qn.SetTitle("Exam title");
    qn.SetStyle(qsMultipleTF);
    TFilledQuestion bank("BANK", 42, qsSingleCA);
    bank.SetTitle("Bank title");
    bank.SetCourse("Cardiology");
    // The bankname column shows this label and not the bank's name, BANK.
    bank.SetBankLabel("Heart bank");
    bank.SetFlag(0, true);
    const struct {
        const char *Field, *WithQuestion, *Without;
    } cases[] = {
        {"number", "13", "13"},
        {"bankno", "42", "42"},
        {"testqn", "Yes", "Yes"},
        {"title", "Exam title", "Exam title"},
        {"style", "Multiple True/False", "Multiple True/False"},
        {"bankname", "Heart bank", ""},
        {"course", "Cardiology", ""},
        {"flag0", "True", ""},
        {"nosuchfield", "", ""},
    };
    for (const auto &c : cases) {
        const TColumnGetter column{QString::fromLatin1(c.Field)};
        EXPECT_EQ(column.Text(TExamQnCell{qn, exam, &bank}), c.WithQuestion) << c.Field;
        // Without a bank question the cells that depend on it must come out empty and not follow
        // the null pointer.
        EXPECT_EQ(column.Text(TExamQnCell{qn, exam, nullptr}), c.Without) << c.Field;
    }
    // An ordinary question leaves the test mark blank; it does not say No.
    qn.SetTestQn(false);
    EXPECT_EQ(TColumnGetter(QStringLiteral("testqn")).Text(TExamQnCell{qn, exam, &bank}), "");
    // The question grids show none of the examination's own columns.
    for (const char *field : {"bankno", "testqn", "bankname"})
        EXPECT_EQ(bank.GetColumnText(QString::fromLatin1(field)), "") << field;
}

TEST_F(DisplayQuestionColumns, FilterOmittedAndAssignSelection)
{
    TFilledQuestion a("BANK", 1, qsMultipleTF);
    for (const char *item : {"0", "1", "2"})
        a.SelectedItems().AddObject(item, std::make_unique<TSelectedItem>());
    a.OmittedItems().Add("1");
    // Takes the omitted items out of the selection, here item 1, and leaves the list of omitted
    // items as it was.
    a.FilterOmitted();
    EXPECT_EQ(a.SelectedItems().ToQStringList(), (QStringList{"0", "2"}));

    TFilledQuestion b("BANK", 1, qsMultipleTF);
    auto chosen = std::make_unique<TSelectedItem>();
    chosen->FKeyword = "heart";
    b.SelectedItems().AddObject("3", std::move(chosen));
    b.SetExamStatus(estSelected);
    // Adds to the selection already there and does not replace it: 0 and 2 stay and 3 joins them
    // with its keyword. The examination status is taken over too, while the omitted items remain
    // those of the receiving question.
    a.AssignSelection(&b);
    EXPECT_EQ(a.SelectedItems().ToQStringList(), (QStringList{"0", "2", "3"}));
    EXPECT_EQ(a.SelectedItems().Items(2)->FKeyword, "heart");
    EXPECT_EQ(a.ExamStatus(), estSelected);
    EXPECT_EQ(a.OmittedItems().ToQStringList(), QStringList{"1"});
}

TEST_F(DisplayQuestionColumns, DatabaseTypeStaysTheServerType)
{
    TDisplayQuestion q;
    EXPECT_EQ(q.DatabaseType(), dtMSDE);
    // The setter accepts the value without effect; the type read back is the same as before.
    q.SetDatabaseType(dtParadox);
    EXPECT_EQ(q.DatabaseType(), dtMSDE);
    EXPECT_FALSE(q.Undelete()) << "only a deleted question of a bank can be undeleted";
}

// Four questions from two banks, added out of order. The list sorts them by key into BANK 3, BANK
// 12, OTHER 7, OTHER 12, and the positions used in the tests rely on that order.
class FindGuess : public DisplayQuestionTest
{
protected:
    void SetUp() override
    {
        DisplayQuestionTest::SetUp();
        for (const auto &[bank, number] :
             std::vector<std::pair<QString, int>>{{"BANK", 12}, {"BANK", 3}, {"OTHER", 12}, {"OTHER", 7}})
            fList.Add(std::make_unique<TFilledQuestion>(bank, number));
    }
    TDisplayQuestionList fList;
};

// A bare number is looked for in the bank of the first entry alone: 12 finds the one in BANK,
// while 7 finds nothing because it exists only in OTHER. With a bank given, neither its case nor
// leading zeros in the number matter.
TEST_F(FindGuess, BankAndNumberOrNumberInTheFirstEntrysBank)
{
    const struct {
        const char *Text;
        const char *Bank; // nullptr: nothing found
        int Number;
    } cases[] = {
        {"BANK\\12", "BANK", 12}, {"OTHER\\12", "OTHER", 12}, {"other\\7", "OTHER", 7}, {"BANK\\0000000003", "BANK", 3},
        {"12", "BANK", 12},       {"7", nullptr, 0},          {"x", nullptr, 0},        {"", nullptr, 0},
        {"BANK\\x", nullptr, 0},  {"NONE\\12", nullptr, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        const TDisplayQuestion *q = fList.FindGuess(c.Text);
        if (!c.Bank) {
            EXPECT_EQ(q, nullptr);
            continue;
        }
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->BankName(), c.Bank);
        EXPECT_EQ(q->Number(), c.Number);
    }
    // An empty list has no first entry to take the bank from, so the look-up must return null.
    TDisplayQuestionList empty;
    EXPECT_EQ(empty.FindGuess("12"), nullptr);
}

TEST_F(FindGuess, KeysLookUpsAndBankLists)
{
    // The number is padded to ten digits so that keys sorted as text are also in number order;
    // unpadded, 12 would come before 3.
    EXPECT_EQ(TDisplayQuestionList::Index("BANK", 12), "BANK\\0000000012");
    EXPECT_EQ(fList[0], "BANK\\0000000003");
    EXPECT_EQ(fList.Items(0)->Questions(), &fList);
    EXPECT_EQ(fList.FindNumber(12)->BankName(), "BANK");
    EXPECT_EQ(fList.FindNumber(99), nullptr);
    EXPECT_EQ(fList.CreateBankList()->ToQStringList(), (QStringList{"BANK", "OTHER"}));
    EXPECT_FALSE(fList.SameBank());
    // The caller becomes the owner of the detached question, and the list shrinks from 4 to 3.
    std::unique_ptr<TDisplayQuestion> detached = fList.Detach(0);
    EXPECT_EQ(detached->Number(), 3);
    EXPECT_EQ(fList.Count(), 3);
    // With BANK 3 gone, position 1 is OTHER 7. It alone survives the filter, which also sets its
    // status back to estNone.
    fList.Items(1)->SetExamStatus(estSelected);
    fList.FilterSelected(true);
    ASSERT_EQ(fList.Count(), 1);
    EXPECT_EQ(fList.Items(0)->ExamStatus(), estNone);
    EXPECT_TRUE(fList.SameBank());
}

TEST_F(FindGuess, ProgressText)
{
    fSettings.QuestionLabel = "Question";
    // The first argument is a position counted from 0: position 1 is BANK 12, and 1 of 4 gives
    // 25.0%.
    EXPECT_EQ(fList.Progress(1, "Printing"), "Printing Question 12 (25.0%). Please Wait...");
}

TEST(DisplayQuestionListChange, TheWatcherRunsOnEveryChangeOutsideUpdates)
{
    TDisplayQuestionList list;
    list.SetSorted(false);
    QStringList seen;
    // Noting the count at each call shows that the watcher runs after the change: the first Add is
    // seen as 1, not 0.
    list.OnChange = [&] { seen << QString::number(list.Count()); };
    list.Add(std::make_unique<TFilledQuestion>("BANK", 2));
    list.Add(std::make_unique<TFilledQuestion>("BANK", 1));
    EXPECT_EQ(seen, (QStringList{"1", "2"}));

    list.BeginUpdate();
    list.Delete(0);
    // The remaining question has moved up to position 0, so the same index empties the list.
    list.Delete(0);
    EXPECT_EQ(seen.size(), 2) << "nothing inside the bracket";
    list.EndUpdate();
    EXPECT_EQ(seen, (QStringList{"1", "2", "0"})) << "once at its end";
}

TEST(DisplayQuestionOptions, SetsAndFilters)
{
    const TDisplayQuestionOptions a{dqoStats, dqoBank};
    EXPECT_TRUE(a.Contains(dqoBank));
    EXPECT_FALSE(a.Contains(dqoDetails));
    // Pins the two options to bits 6 and 16, so an enumerator inserted ahead of them would fail
    // here.
    EXPECT_EQ(a.Bits(), (1u << 6) | (1u << 16));
    EXPECT_TRUE(TDisplayQuestionOptions{dqoStats}.IsSubsetOf(a));
    EXPECT_FALSE(a.IsSubsetOf({dqoStats}));
    TDisplayQuestionFilter f;
    // The fields are first moved away from their cleared values, otherwise a clear that did
    // nothing could pass.
    f.Subject = "x";
    f.Last = true;
    f.MinFacility = 1;
    f.CheckItems = false;
    ClearDisplayQuestionFilter(f);
    EXPECT_TRUE(f.Subject.isEmpty());
    EXPECT_FALSE(f.Last);
    // A cleared bound is NaN and not 0, because 0 would count as a real bound.
    EXPECT_TRUE(std::isnan(f.MinFacility));
    EXPECT_TRUE(f.CheckItems);
    EXPECT_FALSE(f.CheckQuestion);
}

} // namespace
