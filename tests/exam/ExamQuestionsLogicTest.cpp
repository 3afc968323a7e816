// The examination-questions view's moves, adding and removing, without a window; the writes on both backends.
#include "exam/ExamQuestionsLogic.h"
#include "model/exam/ExamError.h"
#include "model/exam/ExamQnList.h"
#include "tests/exam/ExamTestSupport.h"

#include <functional>

namespace
{

// Rows named by letters; a digit after a letter is one chosen item of that (extended-matching) question.
std::vector<TExamQnRowKey> Rows(const QStringList &names)
{
    std::vector<TExamQnRowKey> rows;
    for (const QString &name : names)
        rows.push_back({QStringLiteral("BANKA"), int(name.at(0).unicode()), name.size() > 1 ? name.mid(1).toInt() : 0});
    return rows;
}

QString Order(const QStringList &names, const std::vector<int> &order)
{
    QStringList out;
    for (int i : order)
        out << names.at(i);
    return out.join(' ');
}

TEST(ExamQuestionsMove, SelectedRowsLandAtTheTargetAndQuestionsMoveAsUnits)
{
    const QStringList five{"A", "B", "C", "D", "E"};
    const QStringList em{"A", "X1", "X2", "X3", "B"};
    const struct {
        QStringList rows;
        std::vector<int> selected;
        int target;
        QString expected;
        int reselected;
    } table[] = {
        {five, {2}, 4, "A B D C E", 1},
        {five, {2}, 2, "A C B D E", 1},
        {five, {1, 4}, 1, "B E A C D", 2},
        {five, {0, 2}, 2, "B A C D E", 2},
        {five, {0}, 5, "B C D E A", 1},
        // Onto its own place: nothing moves.
        {five, {0}, 1, "A B C D E", 1},
        {five, {2}, 3, "A B C D E", 1},
        {five, {1, 3}, 2, "A B D C E", 2},
        // Far beyond either end the block stops at the end.
        {five, {0}, 99, "B C D E A", 1},
        {five, {4}, -3, "E A B C D", 1},
        {em, {0}, 2, "X1 X2 X3 A B", 1},
        {em, {4}, 4, "A B X1 X2 X3", 1},
        // The question's other rows follow the one moved and are selected with it.
        {em, {1}, 1, "X1 X2 X3 A B", 3},
        {em, {2}, 2, "A X2 X1 X3 B", 1},
        {em, {1}, 3, "A X2 X1 X3 B", 1},
        {em, {3}, 5, "A X1 X2 X3 B", 1},
    };
    for (const auto &c : table) {
        QStringList reselect;
        const auto order = MovedOrder(Rows(c.rows), c.selected, c.target, &reselect);
        EXPECT_EQ(Order(c.rows, order), c.expected) << c.expected.toStdString() << " target " << c.target;
        EXPECT_EQ(reselect.size(), c.reselected) << c.expected.toStdString();
    }
    // C up twice from the third place.
    auto once = MovedOrder(Rows(five), {2}, MoveUpTarget(3));
    QStringList after;
    for (int i : once)
        after << five.at(i);
    EXPECT_EQ(Order(after, MovedOrder(Rows(after), {1}, MoveUpTarget(2))), "C A B D E");
    EXPECT_TRUE(MovedOrder(Rows(five), {}, 2).empty());
    EXPECT_TRUE(MovedOrder(Rows({}), {0}, 1).empty());
    // A key names bank, number and item.
    EXPECT_EQ((TExamQnRowKey{"BANKA", 12, 3}.Key()), "BANKA\\12\\3");
    EXPECT_TRUE((TExamQnRowKey{"BankA", 12, 1}.SameQuestion({"BANKA", 12, 2})));
}

TEST(ExamQuestionsMove, DialogAndDropShareTheDisplayedNumberRule)
{
    EXPECT_EQ(MoveUpTarget(1), 0);
    EXPECT_EQ(MoveUpTarget(3), 2);
    EXPECT_EQ(MoveDownTarget(5, 5), 0);
    EXPECT_EQ(MoveDownTarget(2, 5), 3);
    for (int startQn : {1, 101}) {
        // Beginning of List is StartQn - 1; "after n" puts the block behind row n.
        EXPECT_EQ(MoveDialogTarget(startQn - 1, startQn), 1) << startQn;
        EXPECT_EQ(MoveDialogTarget(startQn + 2, startQn), 4) << startQn;
        // A drop onto a row puts the block in that row's place, whatever the first number.
        for (int row : {1, 3, 5})
            EXPECT_EQ(MoveDialogTarget(DropDialogDefault(row, startQn), startQn), row) << startQn << "/" << row;
    }
    EXPECT_EQ(DropDialogDefault(1, 101), 100);
}

// "+" enabled, "-" disabled, "h" hidden, for Add Remove View Up Down Move Random Test Items, in that order.
QString Enabled(const TExamQnViewState &view)
{
    const TExamQnActionRules rules(view);
    QString out;
    for (const char *name :
         {"actExamQnSelect", "actExamQnRemove", "actExamQnView", "actExamQnMoveUp", "actExamQnMoveDown",
          "actExamQnMove", "actExamQnRandomise", "actExamQnTest", "actExamQnItems"}) {
        const TExamActionState state = rules.State(QLatin1String(name));
        out += !state.Visible ? 'h' : state.Enabled ? '+' : '-';
    }
    return out;
}

TEST(ExamQuestionsRules, ContentChangesOnlyInASingleVersionAndReorderingFollowsRuleR)
{
    TExamQnViewState base;
    base.Rows = 5;
    base.Selected = 1;
    base.Current = true;
    base.Position = 3;
    base.CanModifyExam = base.CanViewExam = true;
    base.Versions = 1;
    base.TestColumnShown = true;
    base.CurrentStyle = qsMultipleTF;
    const struct {
        const char *what;
        std::function<void(TExamQnViewState &)> change;
        const char *expected;
    } table[] = {
        {"working copy, middle row", [](TExamQnViewState &) {}, "+++++++++"},
        {"first row", [](TExamQnViewState &v) { v.Position = 1; }, "+++-+++++"},
        {"last row", [](TExamQnViewState &v) { v.Position = 5; }, "++++-++++"},
        {"empty", [](TExamQnViewState &v) { v = {.CanModifyExam = true, .CanViewExam = true, .Versions = 1}; },
         "+------h-"},
        {"locked", [](TExamQnViewState &v) { v.ExamStatus = esActive; }, "--+-----+"},
        {"stored versions, working copy", [](TExamQnViewState &v) { v.Versions = 2; }, "--+----++"},
        {"stored version while locked",
         [](TExamQnViewState &v) {
             v.Versions = 2;
             v.CurrentVersion = 0;
             v.ExamStatus = esActive;
         },
         "--+++++-+"},
        {"two selected", [](TExamQnViewState &v) { v.Selected = 2; }, "---+++---"},
        {"one sub-test", [](TExamQnViewState &v) { v.ShowButtons = false; }, "+++----++"},
        {"viewer", [](TExamQnViewState &v) { v.CanModifyExam = false; }, "--+-----+"},
        {"no test column, single choice",
         [](TExamQnViewState &v) {
             v.TestColumnShown = false;
             v.CurrentStyle = qsSingleCA;
         },
         "+++++++h-"},
    };
    for (const auto &c : table) {
        TExamQnViewState view = base;
        c.change(view);
        EXPECT_EQ(Enabled(view), QLatin1String(c.expected)) << c.what;
    }
    TExamQnViewState test = base;
    test.CurrentTest = true;
    EXPECT_TRUE(TExamQnActionRules(test).TestChecked());
    EXPECT_FALSE(TExamQnActionRules(base).TestChecked());
    // The display switches belong to the database type.
    EXPECT_FALSE(TExamQnActionRules(base).State("actExamQnShowBankNo").Visible);
    EXPECT_TRUE(TExamQnActionRules(base).State("actExamQnShowColumns").Visible);
    test.DatabaseType = dtParadox;
    EXPECT_TRUE(TExamQnActionRules(test).State("actExamQnShowTestQns").Visible);
    EXPECT_FALSE(TExamQnActionRules(test).State("actExamQnShowColumns").Visible);
}

TEST(ExamQuestionsAdding, OrdinaryQuestionsComeBeforeTheTestPlacesAndTestQuestionsFillThem)
{
    auto steps = [](const std::vector<TChosenQuestion> &chosen, int first, int places, int start) {
        const QStringList names{"O1", "O2", "O3", "X1", "X2", "X3", "E"};
        QStringList out;
        for (const TAddingStep &step : AddingOrder(chosen, first, places, start, "Test"))
            out << names.at(step.Index) + (step.Test ? "*" : "");
        return out.join(' ');
    };
    const TChosenQuestion ordinary{false, "Active", 1}, test{false, "Test", 1};
    const std::vector<TChosenQuestion> six{ordinary, ordinary, ordinary, test, test, test};
    // 38 questions, five test places of which three are taken, the test questions from 41.
    EXPECT_EQ(steps(six, 39, 2, 41), "O1 O2 X1* X2* O3 X3");
    // No test place missing: selector order, nobody marked.
    EXPECT_EQ(steps(six, 39, 0, 41), "O1 O2 O3 X1 X2 X3");
    // A question taking three places reaches the test start at once; one already there is not counted.
    std::vector<TChosenQuestion> wide = six;
    wide[0].Capacity = 3;
    wide[1].InExam = true;
    EXPECT_EQ(steps(wide, 39, 2, 41), "O1 X1* X2* O2 O3 X3");
    // Without a test status nothing is reordered.
    EXPECT_TRUE(AddingOrder(six, 39, 2, 41, QString()).front().Index == 0);
    EXPECT_FALSE(AddingOrder(six, 39, 2, 41, QString())[3].Test);
}

class ExamQuestionsLogic : public ExamDbTest
{
protected:
    void SetUp() override
    {
        ExamDbTest::SetUp();
        if (!fSettings)
            return;
        RecordAudit();
        fExam = StoreExam(1);
    }
    // Five questions 11 .. 15 at positions 1 .. 5 of the version; 12 is multiple true/false with two items chosen.
    void PlaceFive(int version)
    {
        for (int n = 11; n <= 15; ++n) {
            auto &q = fQuestions[n];
            if (!q) {
                q = StoreQuestion(n == 12 ? qsMultipleTF : qsSingleCA, n, 4);
                if (n == 12)
                    Select(*q, {0, 2});
            }
            Place(*fExam, *q, n - 10, version);
        }
    }
    std::unique_ptr<TExamQnList> List(int version)
    {
        fExam->SetVersion(version);
        auto list = std::make_unique<TExamQnList>();
        list->SetExam(fExam.get());
        list->Fill();
        return list;
    }
    std::unique_ptr<TExam> fExam;
    std::map<int, std::unique_ptr<TQuestion>> fQuestions;
};

TEST_P(ExamQuestionsLogic, AMoveRenumbersOnlyChangedRowsAndTheirItemsInItsOwnVersion)
{
    PlaceFive(-1);
    PlaceFive(0);
    const QStringList working = QuestionRows(1, -1);
    ASSERT_EQ(ItemRows(1, 0), QStringList({"10002.0", "10002.2"}));

    TExamQuestionsLogic logic(Db(), *fExam, 0);
    auto list = List(0);
    // Question 12 (second) behind the fourth: 13, 14 and 12 change, 11 and 15 keep their numbers.
    const auto moved = logic.Move(*list, {1}, 4);
    EXPECT_TRUE(moved.Written);
    EXPECT_EQ(moved.RowsChanged, 3);
    EXPECT_EQ(moved.Reselect, QStringList({"BANKA\\12\\0"}));
    EXPECT_EQ(QuestionRows(1, 0), QStringList({"10001:11:0", "10002:13:0", "10003:14:0", "10004:12:0", "10005:15:0"}));
    EXPECT_EQ(ItemRows(1, 0), QStringList({"10004.0", "10004.2"}));
    EXPECT_EQ(QuestionRows(1, -1), working);
    EXPECT_EQ(ItemRows(1, -1), QStringList({"2.0", "2.2"}));
    EXPECT_EQ(AuditLines, QStringList({"Moved Questions in Exam 1 version 2"}));

    // A move that changes nothing writes nothing.
    AuditLines.clear();
    list = List(0);
    const auto still = logic.Move(*list, {0}, 1);
    EXPECT_FALSE(still.Written);
    EXPECT_EQ(still.RowsChanged, 0);
    EXPECT_TRUE(AuditLines.isEmpty());
    EXPECT_EQ(QuestionRows(1, 0).at(0), "10001:11:0");
}

TEST_P(ExamQuestionsLogic, ExtendedMatchingRowsMoveTogether)
{
    auto a = StoreQuestion(qsSingleCA, 21, 3);
    auto x = StoreQuestion(qsExtended, 22, 5);
    Select(*x, {0, 2, 4});
    auto b = StoreQuestion(qsSingleCA, 23, 3);
    Place(*fExam, *a, 1);
    Place(*fExam, *x, 2);
    Place(*fExam, *b, 5);
    TExamQuestionsLogic logic(Db(), *fExam, -1);
    auto list = List(-1);
    ASSERT_EQ(list->Count(), 5);
    // Up on the first of the question's rows takes all three up and selects them.
    const auto moved = logic.Move(*list, {1}, MoveUpTarget(2));
    EXPECT_EQ(QuestionRows(1, -1), QStringList({"1:22:1", "2:22:3", "3:22:5", "4:21:0", "5:23:0"}));
    EXPECT_EQ(moved.Reselect.size(), 3);
    EXPECT_EQ(moved.RowsChanged, 4);
    // Down on the last row of the question changes nothing.
    list = List(-1);
    EXPECT_FALSE(logic.Move(*list, {2}, MoveDownTarget(3, 5)).Written);
    EXPECT_EQ(QuestionRows(1, -1).at(3), "4:21:0");
}

TEST_P(ExamQuestionsLogic, AFailedMoveChangesNothingAndIsRaised)
{
    PlaceFive(-1);
    TExamQuestionsLogic logic(Db(), *fExam, -1);
    auto list = List(-1);
    // The item rows are renumbered first; when the question rows then cannot be, the items go back too.
    Sql("ALTER TABLE [dbo].[examqn] RENAME TO [examqn_away]");
    EXPECT_ANY_THROW(logic.Move(*list, {1}, 5));
    Sql("ALTER TABLE [dbo].[examqn_away] RENAME TO [examqn]");
    EXPECT_EQ(ItemRows(1, -1), QStringList({"2.0", "2.2"}));
    EXPECT_EQ(QuestionRows(1, -1).at(1), "2:12:0");
    EXPECT_TRUE(AuditLines.isEmpty());
}

TEST_P(ExamQuestionsLogic, AMoveOnAListAnotherWorkstationHasChangedIsRefusedAndWritesNothing)
{
    PlaceFive(-1);
    TExamQuestionsLogic logic(Db(), *fExam, -1);
    auto shown = List(-1);
    // Meanwhile the other workstation takes question 13 out.
    TExamQuestionsLogic other(Db(), *fExam, -1);
    ASSERT_TRUE(other.Remove(QStringLiteral("BANKA"), 13, 0));
    const QStringList before = QuestionRows(1, -1);
    AuditLines.clear();
    EXPECT_THROW(logic.Move(*shown, {0}, 5), EExamError);
    EXPECT_EQ(QuestionRows(1, -1), before);
    EXPECT_TRUE(AuditLines.isEmpty());
}

TEST_P(ExamQuestionsLogic, RemovingClosesTheGapAndItemsFollow)
{
    PlaceFive(-1);
    // Question 12 carries item rows at position 2; moving it to the end first lets them follow a removal.
    TExamQuestionsLogic logic(Db(), *fExam, -1);
    auto list = List(-1);
    ASSERT_TRUE(logic.Move(*list, {1}, 5).Written);
    ASSERT_EQ(ItemRows(1, -1), QStringList({"5.0", "5.2"}));
    AuditLines.clear();

    EXPECT_TRUE(logic.Remove("banka", 13, 2));
    EXPECT_EQ(QuestionRows(1, -1), QStringList({"1:11:0", "2:14:0", "3:15:0", "4:12:0"}));
    EXPECT_EQ(ItemRows(1, -1), QStringList({"4.0", "4.2"}));
    EXPECT_EQ(AuditLines, QStringList({"Deleted Question 13 in Bank 'banka' from Exam 1 version 1"}));
    EXPECT_EQ(AuditPlaces.back(), "banka|1");

    // Removing the question with item rows takes them too.
    EXPECT_TRUE(logic.Remove("BANKA", 12, 4));
    EXPECT_TRUE(ItemRows(1, -1).isEmpty());
    EXPECT_EQ(QuestionRows(1, -1).size(), 3);

    // A question that is gone: nothing is written.
    AuditLines.clear();
    EXPECT_FALSE(logic.Remove("BANKA", 13, 2));
    EXPECT_FALSE(logic.Remove("BANKB", 11, 1));
    EXPECT_EQ(QuestionRows(1, -1), QStringList({"1:11:0", "2:14:0", "3:15:0"}));
    EXPECT_TRUE(AuditLines.isEmpty());
}

TEST_P(ExamQuestionsLogic, RemovingExtendedMatchingRowsOneOrAll)
{
    auto a = StoreQuestion(qsSingleCA, 21, 3);
    auto x = StoreQuestion(qsExtended, 22, 5);
    Select(*x, {0, 2, 4});
    Place(*fExam, *x, 1);
    Place(*fExam, *a, 4);
    TExamQuestionsLogic logic(Db(), *fExam, -1);
    // Only the first chosen item: the other two and the next question move up by one.
    EXPECT_TRUE(logic.Remove("BANKA", 22, 1, true));
    EXPECT_EQ(QuestionRows(1, -1), QStringList({"1:22:3", "2:22:5", "3:21:0"}));
    // The row at a position that holds another question is not this question's: nothing goes.
    EXPECT_FALSE(logic.Remove("BANKA", 22, 3, true));
    EXPECT_TRUE(logic.Remove("BANKA", 22, 1));
    EXPECT_EQ(QuestionRows(1, -1), QStringList({"1:21:0"}));
}

TEST_P(ExamQuestionsLogic, AddingAppendsEveryVersionAndSkipsQuestionsAlreadyThere)
{
    auto a = StoreQuestion(qsSingleCA, 31, 3);
    auto x = StoreQuestion(qsExtended, 32, 5);
    Select(*x, {1, 3});
    auto t = StoreQuestion(qsMultipleTF, 33, 4);
    Select(*t, {0, 3});
    t->SetState(1u << qsTest);
    TExamQuestionsLogic logic(Db(), *fExam, -1);
    // The first question of an empty examination takes position 1.
    EXPECT_TRUE(logic.Add({a.get()}).isEmpty());
    EXPECT_EQ(QuestionRows(1, -1), QStringList({"1:31:0"}));
    EXPECT_EQ(AuditLines, QStringList({"Added Question 31 from Bank 'BANKA' to Exam 1 version 1"}));
    EXPECT_EQ(AuditPlaces, QStringList({"BANKA|1"}));

    // With a stored version every question gets a row set in each.
    Place(*fExam, *a, 1, 0);
    AuditLines.clear();
    const QStringList lines = logic.Add({x.get(), a.get(), t.get()});
    EXPECT_EQ(lines, QStringList({"Bank Question 31 already exists as Exam Question 1."}));
    EXPECT_EQ(QuestionRows(1, -1), QStringList({"1:31:0", "2:32:2", "3:32:4", "4:33:0"}));
    EXPECT_EQ(QuestionRows(1, 0), QStringList({"10001:31:0", "10002:32:2", "10003:32:4", "10004:33:0"}));
    EXPECT_EQ(ItemRows(1, -1), QStringList({"4.0", "4.3"}));
    EXPECT_EQ(ItemRows(1, 0), QStringList({"10004.0", "10004.3"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[examqn] WHERE [examno] = 1 AND [testqn] IN ('T', 'Y') AND "
                    "[bankqnno] = 33"),
              2);
    EXPECT_EQ(AuditLines.size(), 4);
    EXPECT_EQ(AuditLines.at(3), "Added Question 33 from Bank 'BANKA' to Exam 1 version 2");
}

TEST_P(ExamQuestionsLogic, AFailedAddLeavesNothingBehind)
{
    auto a = StoreQuestion(qsSingleCA, 31, 3);
    auto t = StoreQuestion(qsMultipleTF, 33, 4);
    Select(*t, {0, 3});
    TExamQuestionsLogic logic(Db(), *fExam, -1);
    // The second question's item rows cannot be written: the first question's row goes too.
    Sql("ALTER TABLE [dbo].[examitem] RENAME TO [examitem_away]");
    EXPECT_ANY_THROW(logic.Add({a.get(), t.get()}));
    Sql("ALTER TABLE [dbo].[examitem_away] RENAME TO [examitem]");
    EXPECT_TRUE(QuestionRows(1, -1).isEmpty());
    EXPECT_TRUE(AuditLines.isEmpty());
}

TH_INSTANTIATE_DB_TEST(ExamQuestionsLogic);

} // namespace
