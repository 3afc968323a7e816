// Summaries of a question for lists and reports: statistics strings, last use, sub-tests, report paragraphs and
// the examination's choice of items.
#include "model/MTFQuestion.h"
#include "model/QuestionStyleFactory.h"
#include "tests/model/QuestionTestSupport.h"

#include <gtest/gtest.h>

namespace
{

class QuestionSummaryDb : public QuestionDbTest
{
};

// A question without statistics rows answers in two ways: the string getters give words ("Never",
// "n/a"), the numeric ones give 0 and NaN. The item count comes from the two options and does not
// depend on statistics.
TEST_P(QuestionSummaryDb, WithoutStatisticsNothingIsRecorded)
{
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 2, 0);
    q->SetNumber(5);
    InsertQuestion(*q);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    EXPECT_EQ(back->GetLastUsedDate(), QStringLiteral("Never"));
    EXPECT_EQ(back->TimesUsed(), 0);
    EXPECT_TRUE(std::isnan(back->LastFacility()));
    EXPECT_EQ(back->GetMeanFacilityString(), QStringLiteral("n/a"));
    EXPECT_EQ(back->GetItemCount(), 2);
}

TEST_P(QuestionSummaryDb, TheFirstRowOfTheLatestDateGivesTheLastValues)
{
    Defaults->DateFormat = QStringLiteral("dd/mm/yyyy");
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 1, 0);
    q->SetNumber(5);
    auto *t = q->Text(0);
    // MakeStats uses its mean argument as the facility too, so the facilities are 0.3, 0.7 and
    // 0.9. Their mean is 1.9 / 3 = 0.633, shown as "  0.63" padded to six characters. The last two
    // records share the latest date, and 0.7 against 0.9 tells which of them was taken.
    t->Stats().push_back(MakeStats(1, EncodeDate(2024, 5, 1), 10, 0.3f, QString(), 1));
    t->Stats().push_back(MakeStats(2, EncodeDate(2024, 6, 3), 10, 0.7f, QString(), 1));
    t->Stats().push_back(MakeStats(3, EncodeDate(2024, 6, 3), 10, 0.9f, QString(), 1));
    dynamic_cast<TSCAQnStats *>(t->Stats()[1].get())->SetPointBiser(0.25f);
    InsertQuestion(*q);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    EXPECT_EQ(back->TimesUsed(), 3);
    EXPECT_EQ(back->LastUsedDate(), QStringLiteral("03/06/2024"));
    EXPECT_FLOAT_EQ(back->LastFacility(), 0.7f);
    EXPECT_FLOAT_EQ(back->LastBiserial(), 0.25f);
    EXPECT_EQ(back->GetMeanFacilityString(), QStringLiteral("  0.63"));
}

TEST_P(QuestionSummaryDb, SubTestsComeFromTheCategoryLevelOrTheLegacyText)
{
    // Category 2 hangs below category 1, whose parent of -1 marks a root. The question stores only
    // the number "2"; the full path is resolved through the parent and joined with a backslash.
    Exec("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [parent], [description], [status]) VALUES "
         "('BANKA', 1, 0, -1, 'Medicine', 1), ('BANKA', 2, 1, 1, 'Anatomy', 1)");
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 1, 0);
    q->SetNumber(5);
    q->Categories().Add(QStringLiteral("2"));
    q->SetSkill(QStringLiteral("Palpation"));
    InsertQuestion(*q);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    ASSERT_EQ(back->FullCategories().Count(), 1);
    EXPECT_EQ(back->FullCategories()[0], QStringLiteral("Medicine\\Anatomy"));
    Defaults->SubTestField = QStringLiteral("category");
    // The level counts from one along the path, so 2 picks "Anatomy" out of "Medicine\Anatomy",
    // and 3 goes past its end and adds no entry.
    Defaults->SubTestLevel = 2;
    EXPECT_EQ(back->GetSubTest(0), QStringLiteral("Anatomy"));
    EXPECT_EQ(back->GetSubTest(1), QString()) << "index equal to the count";
    Defaults->SubTestLevel = 3;
    EXPECT_EQ(back->GetSubTestList().Count(), 0) << "hierarchy too short";
    // The skill text ignores SubTestLevel, which is still 3 here, a level that gave nothing for
    // the category.
    Defaults->SubTestField = QStringLiteral("skill");
    EXPECT_EQ(back->GetSubTestList().Text(), QStringLiteral("Palpation\r\n"));
    // A field name that is not recognised yields an empty list instead of an error.
    Defaults->SubTestField = QStringLiteral("colour");
    EXPECT_EQ(back->GetSubTestList().Count(), 0);
}

TEST_P(QuestionSummaryDb, FeedbackOfTheCurrentLanguageIsReadForExport)
{
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 2, 1, 0);
    q->SetNumber(5);
    // Only language 1 gets this text; language 0 keeps "Radius" from MakeSCAQuestion, so the
    // result shows which language was read.
    q->Text(1)->SetFeedback(Rtf(QStringLiteral("Speiche")));
    InsertQuestion(*q);
    QByteArray feedback;
    Defaults->Language = 1;
    ASSERT_TRUE(q->GetFeedbackText(QStringLiteral("BANKA"), qsSingleCA, feedback));
    EXPECT_EQ(PlainText(feedback), QStringLiteral("Speiche"));
    // The question has languages 0 and 1 only, so language 3 finds no feedback and the call
    // returns false.
    Defaults->Language = 3;
    EXPECT_FALSE(q->GetFeedbackText(QStringLiteral("BANKA"), qsSingleCA, feedback));
    // Defaults is shared by the tests of the process, and the plain TEST cases below have no
    // fixture that resets the language.
    Defaults->Language = 0;
}

TH_INSTANTIATE_DB_TEST(QuestionSummaryDb);

TEST(QuestionSummaryText, NumbersForReports)
{
    EXPECT_EQ(TQuestion::FloatString(0.5f), QStringLiteral("0.50"));
    EXPECT_EQ(TQuestion::FloatString(NAN), QStringLiteral("n/a"));
    // For whole numbers -1 means unknown, while 0 is a real count and must be printed.
    EXPECT_EQ(TQuestion::IntegerString(-1), QStringLiteral("n/a"));
    EXPECT_EQ(TQuestion::IntegerString(0), QStringLiteral("0"));
    // With a separator of several characters the first goes before the number and the rest after
    // it: "[" + "iv" + ".]". A single character only follows the number, as in "12)".
    EXPECT_EQ(TQuestion::FormatNumber(nsRoman, 4, QStringLiteral("[.]")), QStringLiteral("[iv.]"));
    EXPECT_EQ(TQuestion::FormatNumber(nsNumeric, 12, QStringLiteral(")")), QStringLiteral("12)"));
    TQuestion q;
    q.SetCourse(QStringLiteral("Year 1"));
    EXPECT_EQ(q.GetObjective(QStringLiteral("course")), QStringLiteral("Year 1"));
    EXPECT_EQ(q.GetObjective(QStringLiteral("domain")), QString());
}

// A report that records what the question hands it.
class RecordingReport : public IReportBuilder
{
public:
    bool document = true;
    std::vector<TReportParagraph> paragraphs;
    // TReportParagraph holds its body by pointer, so the text is copied during the call and later
    // checks do not depend on how long that document lives. A null body is recorded as an empty
    // string.
    std::vector<QString> bodies;
    int top = 0, bottom = 1000, page = 1, first = 1, last = 10;
    std::vector<int> newPages;

    bool BuildsDocument() const override { return document; }
    void AppendParagraph(const TReportParagraph &p) override
    {
        paragraphs.push_back(p);
        bodies.push_back(p.Body ? p.Body->Text() : QString());
    }
    int PageTop() const override { return top; }
    int PageBottom() const override { return bottom; }
    int PageNumber() const override { return page; }
    int FirstPage() const override { return first; }
    int LastPage() const override { return last; }
    // Acts like a real page break, with the position back at the top and the page number one
    // higher, because CheckNewPage works from these values.
    void StartNewPage(int left) override
    {
        newPages.push_back(left);
        top = 0;
        ++page;
    }
};

TEST(QuestionReport, ParagraphsPlaceTheTitleAndLayOutTabs)
{
    RecordingReport report;
    TQuestion q;
    q.SetRichEdit(&report);
    // Widths are hundredths of an inch, turned into points by * 72 / 100. The first, 50, gives 36
    // and is also the hanging indent. The stops add up: 36, 36 + 72 = 108, the zero width is
    // skipped, 108 + 18 = 126, 126 + 57 = 183.
    q.SetTabs({50, 100, 0, 25, 80}); // 80 hundredths are 57 whole points
    q.AddParagraph(QStringLiteral("&Title"), QStringLiteral("one line"), 0);
    q.AddParagraph(QStringLiteral("Title"), QStringLiteral("one line"), apForceNewLine);
    q.AddParagraph(QStringLiteral("Title"), QStringLiteral("first\r\nsecond"), apDontSetTabs | apDontApplyDefaultFont);
    // A paragraph with an empty body is dropped, which is why four calls leave three paragraphs.
    q.AddParagraph(QStringLiteral("Empty"), QString(), 0);
    ASSERT_EQ(report.paragraphs.size(), 3u);
    // This refers into the vector, so use it only before another paragraph is recorded; push_back
    // may move the elements.
    const TReportParagraph &a = report.paragraphs[0];
    EXPECT_EQ(a.Title, QStringLiteral("Title"));
    EXPECT_FALSE(a.TitleOnOwnLine);
    EXPECT_TRUE(a.ApplyBodyFont);
    EXPECT_DOUBLE_EQ(a.HangingIndent, 36.0);
    EXPECT_EQ(a.TabStops, std::vector<double>({36.0, 108.0, 126.0, 183.0}));
    EXPECT_EQ(report.bodies[0], QStringLiteral("one line"));
    EXPECT_TRUE(report.paragraphs[1].TitleOnOwnLine);
    EXPECT_TRUE(report.paragraphs[2].TitleOnOwnLine) << "more than one line";
    EXPECT_FALSE(report.paragraphs[2].SetTabs);
    EXPECT_FALSE(report.paragraphs[2].ApplyBodyFont);
    report.document = false;
    q.AddParagraph(QStringLiteral("Title"), QStringLiteral("text"), 0);
    EXPECT_EQ(report.paragraphs.size(), 3u) << "not a device paragraphs are built for";
}

TEST(QuestionReport, NewPageOnlyWhenTheLinesDoNotFit)
{
    RecordingReport report;
    TQuestion q;
    q.SetRichEdit(&report);
    q.SetLineHeight(100);
    q.SetLogX(200);
    // The margin is in hundredths of an inch and LogX in units per inch, so the left edge given to
    // StartNewPage is 50 * 200 / 100 = 100.
    Defaults->PageMargin.Left = 50;
    std::vector<int> called;
    q.NewPageProc() = [&](int page) { called.push_back(page); };
    // Ten lines of 100 fill the space from 0 to 1000 exactly and still fit; the eleventh would
    // need 1100.
    q.CheckNewPage(10);
    EXPECT_TRUE(report.newPages.empty());
    q.CheckNewPage(11);
    EXPECT_EQ(report.newPages, std::vector<int>({100}));
    EXPECT_EQ(called, std::vector<int>({1}));
    // The break from page 10 leads to page 11, beyond LastPage. The report still starts the page,
    // but the callback is not run.
    report.page = 10;
    q.CheckNewPage(11);
    EXPECT_EQ(called.size(), 1u) << "page outside the printed range";
    EXPECT_EQ(report.newPages.size(), 2u);
}

// Items that an examination can choose among, as the true/false and matching styles have.
class TChoiceText : public TGenericBaseQuestion
{
public:
    using TGenericBaseQuestion::TGenericBaseQuestion;
    // The selection code and the checks below read the exam status from TItem, so the items made
    // here have to be of that type.
    std::unique_ptr<TCustomItem> NewItem() const override { return std::make_unique<TItem>(); }
};

class QuestionSelection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The style registry is global. This replaces the entry for qsMultipleTF and has to happen
        // before q takes that style and creates its texts.
        RegisterQuestionStyle(qsMultipleTF, [](TQuestion *owner) -> std::unique_ptr<TBaseQuestion> {
            return std::make_unique<TChoiceText>(owner);
        });
        Defaults->Languages = 1;
        Defaults->Language = 0;
        q.SetStyle(qsMultipleTF);
        TQuestionBankDefaults bank;
        bank.DefaultNoItems = 5;
        q.CreateQuestion(&bank);
    }
    // The real style again, for the tests that run after these in the same process.
    void TearDown() override { RegisterMTFStyle(); }
    // Gives one character per item, 'x' for selected and '-' for anything else. It always reads
    // five items and dereferences the cast, so it needs a question with at least five TItem
    // objects.
    QString Selected()
    {
        QString s;
        for (int i = 0; i < 5; ++i)
            s += dynamic_cast<TItem *>(q.Text(0)->GetItem(i))->ExamStatus() == estSelected ? QLatin1Char('x')
                                                                                           : QLatin1Char('-');
        return s;
    }
    TQuestion q;
};

TEST_F(QuestionSelection, ListedItemsAreSelectedAndOmittedOnesNever)
{
    ASSERT_EQ(q.Text(0)->Items().size(), 5u);
    // The names in the list are item numbers counted from one: "2" and "3" select the indexes 1
    // and 2.
    q.SelectedItems().AddObject(QStringLiteral("2"), std::make_unique<TSelectedItem>());
    q.SelectedItems().AddObject(QStringLiteral("3"), std::make_unique<TSelectedItem>());
    q.ApplySelectedItems(false);
    EXPECT_EQ(Selected(), QStringLiteral("-xx--"));
    dynamic_cast<TItem *>(q.Text(0)->GetItem(0))->SetExamStatus(estSelected);
    TSelectedItems four;
    four.AddObject(QStringLiteral("4"), std::make_unique<TSelectedItem>());
    // A list passed in is used in place of the question's own. With merge on, items 2 and 3 from
    // the first call and item 1 set by hand stay selected, and item 4 joins them.
    q.ApplySelectedItems(true, &four);
    EXPECT_EQ(Selected(), QStringLiteral("xxxx-")) << "merge keeps what was chosen";
    // Without merge the earlier choice is cleared first, so only item 4 remains.
    q.ApplySelectedItems(false, &four);
    EXPECT_EQ(Selected(), QStringLiteral("---x-"));
}

TEST_F(QuestionSelection, WhenEveryListedItemIsLeftOutAllOthersAreTaken)
{
    dynamic_cast<TItem *>(q.Text(0)->GetItem(4))->SetStatus(isOmit);
    q.OmittedItems().Add(QStringLiteral("2"));
    TSelectedItems two;
    two.AddObject(QStringLiteral("2"), std::make_unique<TSelectedItem>());
    // The only listed item is also in OmittedItems, so the list leaves nothing to choose and the
    // selection falls back to the items by their status. Items 1 to 4 are taken, number 2 among
    // them; only item 5, with status isOmit, stays out.
    q.ApplySelectedItems(false, &two);
    EXPECT_EQ(Selected(), QStringLiteral("xxxx-"));
    TQuestion copy;
    copy.SetStyle(qsMultipleTF);
    TQuestionBankDefaults bank;
    bank.DefaultNoItems = 3;
    copy.CreateQuestion(&bank);
    q.SetExamStatus(estSelected);
    // The selection is carried over by position, along with the exam status of the question
    // itself. The copy has three items against five in the source, so the lengths need not match.
    copy.AssignSelection(&q);
    EXPECT_EQ(copy.ExamStatus(), estSelected);
    EXPECT_EQ(dynamic_cast<TItem *>(copy.Text(0)->GetItem(2))->ExamStatus(), estSelected);
}

TEST(QuestionSelectionScope, SingleCorrectAnswerQuestionsIgnoreItemLists)
{
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 3, 0);
    // Item "1" exists, so only the question's style can keep it from being selected.
    q->SelectedItems().AddObject(QStringLiteral("1"), std::make_unique<TSelectedItem>());
    q->ApplySelectedItems(false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dynamic_cast<TItem *>(q->Text(0)->GetItem(i))->ExamStatus(), estNone);
}

} // namespace
