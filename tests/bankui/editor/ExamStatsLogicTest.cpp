// The statistics window's rules without a window: the page each style's records get, the checks of a typed use,
// which item boxes a correct response enables, and a use typed in, stored, read back and shown again.
#include "bankui/editor/ExamStatsLogic.h"
#include "bankui/editor/StatsEntry.h"
#include "data/Defaults.h"
#include "model/Bank.h"
#include "model/EMQuestion.h"
#include "model/EMStats.h"
#include "model/EssayQuestion.h"
#include "model/MTFQuestion.h"
#include "model/OSCEStats.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/SWAQuestion.h"
#include "tests/model/StyleTestSupport.h"
#include "util/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Defaults is shared by the whole program, so the captions and the date format that the
// expectations spell out are fixed here. "Item A" and "04/04/2023" depend on them.
void SetLabels()
{
    TDefaults &d = *Defaults;
    d.Language = 0;
    d.QuestionLabel = QStringLiteral("Question");
    d.ExamLabel = QStringLiteral("Exam");
    d.ItemLabel = QStringLiteral("Item");
    d.QuestLabel = QStringLiteral("Task");
    d.CorrectLabel = QStringLiteral("Correct Response");
    d.DateFormat = QStringLiteral("dd/mm/yyyy");
    d.ShowStatsSubject = false;
    d.ShowStatsFilter = false;
}

// A missing key gives "<unset>" instead of an empty string, so a text the screen leaves out cannot
// pass for one it sets to empty.
QString Get(const std::map<QString, QString> &texts, const QString &name)
{
    const auto found = texts.find(name);
    return found == texts.end() ? QStringLiteral("<unset>") : found->second;
}

// Three answers are possible: true, false, or no value when the screen does not mention the
// control. Comparing with false therefore fails if the flag was simply left out.
std::optional<bool> Flag(const std::map<QString, bool> &flags, const QString &name)
{
    const auto found = flags.find(name);
    return found == flags.end() ? std::nullopt : std::optional<bool>(found->second);
}

// What the boxes hold, with their labels' captions.
TStatsInput Typed(std::initializer_list<std::pair<const char *, QString>> boxes)
{
    // The caption is the box's name without its first three letters, so "edtSCAFacility" gets
    // "SCAFacility". The messages are built from it, as in "SCAFacility invalid".
    TStatsInput in;
    for (const auto &[box, text] : boxes) {
        in.Texts[QString::fromLatin1(box)] = text;
        in.Captions[QString::fromLatin1(box)] = QString::fromLatin1(box).mid(3);
    }
    return in;
}

// Typed numbers are written with a point in the tests and turned to the machine's own decimal
// separator here, so that they parse under whatever locale the tests run.
QString Decimal(const char *text)
{
    return QString::fromLatin1(text).replace(QLatin1Char('.'), LocalFormatSettings().DecimalSeparator);
}

// The question owns the records and fRows lists the same records as plain pointers, in the way the
// window's rows are handed to the logic. The two are kept in step by Make and AddUse.
class ExamStatsLogic : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLabels();
        Defaults->Languages = 1;
    }
    // Replacing the question destroys the records of the one before, so fRows is emptied with it.
    // References returned by earlier AddUse calls are dead after this call. Upper-case numbering
    // makes the items A, B and so on.
    void Make(TQuestionStyle style, int items = 2)
    {
        fQuestion = NewStyleQuestion(style, 1, items);
        fQuestion->Text(0)->SetItemNumbering(nsUpperCase);
        fRows.clear();
    }
    template <class T> T &AddUse(int testNo, TDateTime date)
    {
        auto r = std::make_unique<T>(QStringLiteral("BANKA"));
        r->SetTestNo(testNo);
        r->SetTestDate(date);
        // The reference is taken before the record is moved into the text's list. The move hands
        // over the pointer only, so the record stays at its address and both the reference and the
        // entry in fRows hold, even as the list grows.
        T &ref = *r;
        fRows.push_back(r.get());
        fQuestion->Text(0)->Stats().push_back(std::move(r));
        return ref;
    }

    std::unique_ptr<TQuestion> fQuestion;
    std::vector<TQnStats *> fRows;
    TBank fBank;
};

// Every style's records reach their own page, whether a use is viewed or, for the styles that take typed uses,
// typed in.
TEST_F(ExamStatsLogic, EachStyleGetsItsPage)
{
    // View is the page for looking at a use and Entry the page for typing one. They differ for the
    // two single-answer styles only, which open on charts to view and on tables to type. The flags
    // say which extra controls the page shows.
    const struct {
        TQuestionStyle Style;
        const char *View, *Entry;
        bool QnCorr, Parts, Station;
    } cases[] = {
        {qsSingleCA, "tbsSCAGraphs", "tbsSCATables", false, false, false},
        {qsSingleTF, "tbsSCAGraphs", "tbsSCATables", false, false, false},
        {qsMultipleTF, "tbsMTFStats", "tbsMTFStats", true, false, false},
        {qsExtended, "tbsMTFStats", "tbsMTFStats", false, false, false},
        {qsShortEssay, "tbsEssayStats", "tbsEssayStats", false, false, false},
        {qsEssay, "tbsEssayStats", "tbsEssayStats", false, true, false},
        {qsPMP, "tbsEssayStats", "tbsEssayStats", false, true, false},
        {qsOSCE, "tbsEssayStats", "tbsEssayStats", false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Style));
        Make(c.Style);
        // The record belongs to this loop pass and not to the question. It is declared before both
        // logic objects, so it outlives them.
        auto record = NewStatsRecordOfStyle(c.Style, QStringLiteral("BANKA"));
        ASSERT_NE(record, nullptr);
        fRows = {record.get()};
        TExamStatsLogic view;
        // Row 0 without editing means viewing that row. The -1 passed further down means a new
        // use, which makes the logic create a record of its own.
        view.Start(fQuestion.get(), &fBank, fRows, 0, false);
        const TStatsScreen shown = view.Opening();
        EXPECT_EQ(Get(shown.Pages, "pgcStyle"), c.View);
        EXPECT_EQ(Flag(shown.Visible, "btnSave"), false);
        // Comparing through QLatin1String compares the characters. Two bare char pointers would
        // compare addresses instead.
        if (c.View == QLatin1String("tbsMTFStats")) {
            EXPECT_EQ(Flag(shown.Visible, "edtMTFQnCorr"), c.QnCorr);
            EXPECT_EQ(shown.MTFCharts, true) << "charts first";
        }
        if (c.View == QLatin1String("tbsEssayStats")) {
            EXPECT_EQ(Flag(shown.Visible, "lvEssayStats"), c.Parts);
            EXPECT_EQ(Flag(shown.Visible, "tabOSCEItems"), c.Station);
            EXPECT_EQ(Flag(shown.Visible, "edtEssayPassMark"), c.Station);
        }
        TExamStatsLogic entry;
        entry.Start(fQuestion.get(), &fBank, fRows, -1, false);
        const TStatsScreen typing = entry.Opening();
        EXPECT_EQ(Get(typing.Pages, "pgcStyle"), c.Entry);
        EXPECT_EQ(Get(typing.Texts, "btnSave"), "&OK");
        EXPECT_EQ(typing.Focus, "edtNumber");
        ASSERT_NE(entry.NewRecord(), nullptr);
        // Make was called with its default of two items, so the item page needs two records ready.
        // The single-answer and essay styles start with none.
        EXPECT_EQ(entry.NewRecord()->Items().size(), c.Entry == QLatin1String("tbsMTFStats") ? 2u : 0u)
            << "one record per item to type into";
    }
}

// The answers a typed correct response may be, and whether it leaves the item's values to type.
TEST_F(ExamStatsLogic, ACorrectResponseEnablesTheItemValuesOnlyWhereItIsAnAnswer)
{
    // Void is a valid answer and still disables the values, because there is nothing to measure
    // for it. Lower case and the whole word "True" are accepted too. For the extended style "D" is
    // past the last of three options.
    const struct {
        TQuestionStyle Style;
        QStringList Answers;
        const char *Typed;
        bool Enabled;
    } cases[] = {
        {qsMultipleTF, {"V", "F", "T"}, "", false}, {qsMultipleTF, {"V", "F", "T"}, "v", false},
        {qsMultipleTF, {"V", "F", "T"}, "f", true}, {qsMultipleTF, {"V", "F", "T"}, "True", true},
        {qsExtended, {"A", "B", "C"}, "B", true},   {qsExtended, {"A", "B", "C"}, "D", false},
        {qsExtended, {"A", "B", "C"}, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 '%2'").arg(int(c.Style)).arg(QLatin1String(c.Typed)).toStdString());
        Make(c.Style);
        // The cast gives null for the multiple true/false style, which needs no options. The
        // extended style gets three, which is what makes A, B and C its answers.
        if (auto *em = TextOf<TEMQuestion>(*fQuestion)) {
            for (int i = 0; i < 3; ++i)
                em->Options().push_back(std::make_unique<TEMOption>());
        }
        TExamStatsLogic logic;
        logic.Start(fQuestion.get(), &fBank, {}, -1, false);
        logic.Opening();
        EXPECT_EQ(logic.CorrectAnswers(), c.Answers);
        const TStatsScreen s = logic.AnswerChanged(QString::fromLatin1(c.Typed));
        for (const char *box : {"edtMTFFacility", "edtMTFDiscrimination", "edtMTFPointBiser"})
            EXPECT_EQ(Flag(s.Enabled, box), c.Enabled) << box;
    }
    // Only viewing: the boxes are left as they are.
    Make(qsMultipleTF);
    AddUse<TMTFQnStats>(1, 0);
    TExamStatsLogic view;
    view.Start(fQuestion.get(), &fBank, fRows, 0, false);
    view.Opening();
    // An empty map means the screen mentions no box at all, which is different from disabling
    // them.
    EXPECT_TRUE(view.AnswerChanged(QStringLiteral("T")).Enabled.empty());
}

// A refused save names each fault once, in the order of the boxes, goes to the first bad box (or to the number
// when the use is already there), and adds nothing.
TEST_F(ExamStatsLogic, AStoreNamesWhatIsWrongAndGoesToIt)
{
    // The question has two items, A and B, and one use with number 12 on 14 March 2024. Both
    // refusals below are measured against these.
    Make(qsSingleCA);
    AddUse<TSCAQnStats>(12, EncodeDate(2024, 3, 14));
    const QString date = StatsEntry::ShortDate(EncodeDate(2024, 3, 14));
    {
        TExamStatsLogic logic;
        logic.Start(fQuestion.get(), &fBank, fRows, -1, false);
        logic.Opening();
        // Number 1 is free, so the complaints come from the boxes alone: three texts that are no
        // numbers, and Q, which labels neither item.
        const TStatsCheck check = logic.Store(Typed({{"edtNumber", "1"},
                                                     {"edtSCAFacility", "x"},
                                                     {"edtSCADiscrimination", "y"},
                                                     {"edtSCAPointBiser", "z"},
                                                     {"edtSCAAnswer", "Q"}}));
        EXPECT_EQ(check.Messages, (QStringList{"SCAFacility invalid", "SCADiscrimination invalid",
                                               "SCAPointBiser invalid", "Correct Response invalid"}));
        EXPECT_EQ(check.Screen.Focus, "edtSCAFacility");
    }
    {
        TExamStatsLogic logic;
        logic.Start(fQuestion.get(), &fBank, fRows, -1, false);
        logic.Opening();
        // Number and date match the existing use and the answer is bad as well. Both faults are
        // named, the answer first, but the focus goes to the number because the duplicate takes
        // precedence.
        const TStatsCheck check = logic.Store(Typed({{"edtNumber", "12"}, {"edtDate", date}, {"edtSCAAnswer", "Z"}}));
        EXPECT_EQ(check.Messages, (QStringList{"Correct Response invalid",
                                               "Statistics already entered for Exam number 12 on " + date}));
        EXPECT_EQ(check.Screen.Focus, "edtNumber");
        EXPECT_EQ(fQuestion->Text(0)->Stats().size(), 1u);
    }
    // A single true/false answer that is no answer brings its box back into view.
    Make(qsSingleTF);
    // Make has emptied fRows, so there is no earlier use to clash with and only the answer can be
    // refused.
    TExamStatsLogic stf;
    stf.Start(fQuestion.get(), &fBank, fRows, -1, false);
    stf.Opening();
    // The number is left out on purpose: a blank one draws no complaint, as the single message
    // shows.
    const TStatsCheck check = stf.Store(Typed({{"edtSCAAnswer", "X"}}));
    EXPECT_EQ(check.Messages, QStringList{"Correct Response invalid"});
    EXPECT_EQ(Get(check.Screen.Pages, "pgcStyle"), "tbsSCATables");
    // A refusal does not end the entry. The same object takes a second Store with the corrected
    // answer, and "t" is stored as 1.
    EXPECT_TRUE(stf.Store(Typed({{"edtSCAAnswer", "t"}})).Ok());
    EXPECT_EQ(dynamic_cast<TSTFQnStats *>(stf.NewRecord())->Answer(), 1);
}

// Editing works on a copy: row Exam's record changes only when the edit is taken over.
TEST_F(ExamStatsLogic, AnEditReachesTheRowOnlyWhenTakenOver)
{
    Make(qsMultipleTF, 1);
    auto &row = AddUse<TMTFQnStats>(4, EncodeDate(2023, 4, 4));
    auto item = std::make_unique<TMTFItemStats>();
    // Answers are stored as numbers: 0 is False, 1 is True and -1 is Void.
    item->SetAnswer(0);
    row.Items().push_back(std::move(item));
    TExamStatsLogic logic;
    logic.Start(fQuestion.get(), &fBank, fRows, 0, true);
    const TStatsScreen opening = logic.Opening();
    EXPECT_TRUE(opening.RecheckAnswer);
    EXPECT_EQ(Get(logic.Item().Texts, "edtMTFAnswer"), "False");
    // Number and date are the row's own. The check for a use already entered must leave out the
    // row being edited, or no edit could be saved without changing one of them.
    ASSERT_TRUE(logic
                    .Store(Typed({{"edtNumber", "4"},
                                  {"edtDate", StatsEntry::ShortDate(EncodeDate(2023, 4, 4))},
                                  {"edtMean", Decimal("61.5")},
                                  {"edtMTFAnswer", "T"},
                                  {"edtMTFQnCorr", Decimal("0.25")}}))
                    .Ok());
    // AddUse sets no mean, so 0 is the untouched value. The 61.5 accepted by Store sits in the
    // copy until CommitEdit.
    EXPECT_EQ(row.Mean(), 0) << "not yet";
    EXPECT_EQ(dynamic_cast<TMTFItemStats *>(row.Items()[0].get())->Answer(), 0);
    // CommitEdit writes into the existing record and returns that same address, so pointers to the
    // row held elsewhere stay good.
    EXPECT_EQ(logic.CommitEdit(), &row);
    EXPECT_FLOAT_EQ(row.Mean(), 61.5f);
    EXPECT_FLOAT_EQ(row.QnCorr(), 0.25f);
    EXPECT_EQ(dynamic_cast<TMTFItemStats *>(row.Items()[0].get())->Answer(), 1);
    // The cells are date, number and name. The name is empty because none was given.
    EXPECT_EQ(TExamStatsLogic::RowCells(row), (QStringList{"04/04/2023", "4", ""}));
}

// Runs the logic against a real question store, once for each parameter of the database test base.
// The base is set up first and the labels after it, so the values fixed here are the last ones
// written.
class ExamStatsLogicStorage : public QuestionDbTest
{
protected:
    void SetUp() override
    {
        QuestionDbTest::SetUp();
        SetLabels();
    }
};

// A multiple true/false use typed in item by item, stored with its question, read back and shown: what was typed
// is what the window shows again.
TEST_P(ExamStatsLogicStorage, ATypedUseIsShownAgainAfterItIsStoredAndReadBack)
{
    auto q = NewStyleQuestion(qsMultipleTF, 1, 2);
    q->Text(0)->SetItemNumbering(nsUpperCase);
    TBank bank;
    TExamStatsLogic entry;
    entry.Start(q.get(), &bank, {}, -1, false);
    const TStatsScreen opening = entry.Opening();
    ASSERT_EQ(opening.Tabs.count(QStringLiteral("tbsMTFItems")), 1u);
    EXPECT_EQ(opening.Tabs.at(QStringLiteral("tbsMTFItems")), (QStringList{"Item A", "Item B"}));
    // A wrong answer keeps the tab; a right one lets it go.
    TStatsCheck leave = entry.LeaveItem(Typed({{"edtMTFAnswer", "X"}}));
    // The message lists the accepted letters, unlike the one Store gives for a single answer. No
    // tab change has been made yet, so the next LeaveItem still speaks for the first item.
    EXPECT_EQ(leave.Messages, QStringList{"Correct Response invalid, please enter one of the following: V,F,T"});
    EXPECT_EQ(leave.Screen.Focus, "edtMTFAnswer");
    leave =
        entry.LeaveItem(Typed({{"edtMTFAnswer", "t"}, {"edtMTFFacility", Decimal("0.8")}, {"edtItemExamQnNo", "5"}}));
    ASSERT_TRUE(leave.Ok()) << leave.Messages.join(';').toStdString();
    // The order matters: LeaveItem first keeps what was typed for the current item, then
    // SetItemTab makes the second item current. Item and Store work on whichever item is current.
    entry.SetItemTab(1);
    EXPECT_EQ(Get(entry.Item().Texts, "edtMTFAnswer"), "Void") << "a new item has no answer yet";
    // The "F" belongs to the second item, which is the current one now. The first item's values
    // were already taken by LeaveItem and are not passed again.
    const TStatsCheck stored = entry.Store(Typed({{"edtNumber", "21"},
                                                  {"edtName", "Finals"},
                                                  {"edtDate", StatsEntry::ShortDate(EncodeDate(2024, 6, 3))},
                                                  {"edtCandidates", "50"},
                                                  {"edtMTFAnswer", "F"},
                                                  {"edtMTFQnCorr", Decimal("0.25")}}));
    ASSERT_TRUE(stored.Ok()) << stored.Messages.join(';').toStdString();
    // The new record joins the question here. It has to happen before InsertQuestion, which would
    // otherwise store a question without the use.
    ASSERT_NE(entry.AddNewRecord(), nullptr);
    InsertQuestion(*q);

    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    // The numbering is set again on the question read back, as it was on the typed one.
    back->Text(0)->SetItemNumbering(nsUpperCase);
    ASSERT_EQ(back->Text(0)->Stats().size(), 1u);
    TExamStatsLogic view;
    // A new logic object over the loaded record, so what it shows can come only from storage and
    // not from what the entry object still holds.
    view.Start(back.get(), &bank, {back->Text(0)->Stats()[0].get()}, 0, false);
    const TStatsScreen shown = view.Opening();
    EXPECT_EQ(Get(shown.Pages, "pgcStyle"), "tbsMTFStats");
    EXPECT_EQ(Get(shown.Texts, "edtNumber"), "21");
    EXPECT_EQ(Get(shown.Texts, "edtName"), "Finals");
    EXPECT_EQ(Get(shown.Texts, "edtDate"), "03/06/2024");
    EXPECT_EQ(Get(shown.Texts, "edtCandidates"), "50");
    // Numbers shown for viewing are padded on the left to six characters, so 0.25 comes out with
    // two leading spaces.
    EXPECT_EQ(Get(shown.Texts, "edtMTFQnCorr"), "  0.25");
    EXPECT_EQ(Get(shown.Texts, "lblUse"), "Use 1 of 1");
    EXPECT_EQ(Get(shown.Texts, "edtMTFAnswer"), "True");
    EXPECT_EQ(Get(shown.Texts, "edtMTFFacility"), "  0.80");
    EXPECT_EQ(Get(shown.Texts, "edtItemExamQnNo"), "5");
    view.SetItemTab(1);
    const TStatsScreen second = view.Item();
    EXPECT_EQ(Get(second.Texts, "edtMTFAnswer"), "False");
    // Only an answer was typed for the second item. A facility never given must come back as unset
    // and not as 0.
    EXPECT_EQ(Get(second.Texts, "edtMTFFacility"), "n/a") << "nothing typed for it";
    EXPECT_EQ(second.Rows.at(QStringLiteral("lvMTFDiscrim")).back(), (QStringList{"Void", "n/a"}));
}

// Supplies the parameters for the TEST_P above. Without an instantiation such a test has nothing
// to run on.
TH_INSTANTIATE_DB_TEST(ExamStatsLogicStorage);

} // namespace
