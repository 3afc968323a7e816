// Examination templates without a window, on both databases: the generator, counts from percentages, the group
// rules, selection runs over a seeded bank (fixed seed, weights, related and linked questions, a bank that cannot
// fill its groups) and the settings and grid rows in userconfig, also under a decimal-comma locale.
#include "exam/ExamTemplateLogic.h"
#include "data/Backup.h"
#include "data/DbConnection.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/RowVersion.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "exam/ExamTemplateStore.h"
#include "model/ScriptedPrompts.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/FullDisk.h"
#include "tests/dbsupport/OtherSession.h"
#include "tests/exam/ExamTemplateTestSupport.h"
#include "tests/model/BankTestSettings.h"

#include <QProcess>
#include <QSqlQuery>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>

namespace
{

// The draw comes from the high half of a 64-bit product, so the range scales the seed instead of
// dividing it.
TEST(TemplateRandom, DrawsAreTheUpperBitsOfTheNextSeedTimesTheRange)
{
    // 0xFFFFFFFF * 134775813 + 1 wraps to 4160191484; 4160191484 * 1000 / 2^32 = 968.6.
    TTemplateRandom random(0xFFFFFFFFu);
    EXPECT_EQ(random.Random(1000), 968);
    // The state after a draw is the full 32-bit value the draw was scaled from, so a run can be
    // followed from its seed alone.
    EXPECT_EQ(random.Seed(), 4160191484u);
    // Two generators with one seed must stay in step while the ranges grow from 1 to 344; the
    // first range, 1, leaves 0 as the only possible result.
    TTemplateRandom a(42), b(42);
    for (int i = 0; i < 50; ++i) {
        const int n = 1 + i * 7;
        const int x = a.Random(n);
        EXPECT_EQ(x, b.Random(n));
        EXPECT_GE(x, 0);
        EXPECT_LT(x, n);
    }
    // A range of zero gives 0, so drawing from an empty pool needs no guard against a division.
    EXPECT_EQ(a.Random(0), 0);
}

TEST(TemplatePercent, CountsRoundHalfToEven)
{
    struct Case {
        int required;
        float percent;
        int count;
    };
    // The halves show the rule: 25% of 50 is 12.5 and becomes 12, 75% is 37.5 and becomes 38, 27%
    // is 13.5 and becomes 14, 25% of 10 is 2.5 and becomes 2. Away from a half it is plain
    // rounding, 0.7 to 1.
    for (const Case &c : {Case{50, 25, 12}, Case{50, 75, 38}, Case{7, 10, 1}, Case{50, 27, 14}, Case{10, 25, 2},
                          Case{0, 50, 0}, Case{200, 100, 200}}) {
        EXPECT_EQ(TemplatePercentCount(c.required, c.percent), c.count) << c.required << " " << c.percent;
        TTemplateGroup g;
        g.Percent = c.percent;
        // Applying a percentage sets both bounds to the same count, so the group then asks for
        // exactly that many questions.
        TTemplateSelection::ApplyPercent(g, c.required);
        EXPECT_EQ(g.Min, c.count);
        EXPECT_EQ(g.Max, c.count);
    }
}

TEST(TemplateGroup, CanSelectFollowsBoundsAndCounts)
{
    // Declared outside the loop because the groups hold only its address; it has to outlive each
    // of them.
    TDisplayQuestion member;
    struct Case {
        int members, found, selected, related, min, max;
        bool expected;
    };
    // A bound of 0 means that the bound is not set. In the last case 3 of 4 are taken and the
    // minimum of 2 is already passed, yet selection goes on, because without a maximum the group
    // runs up to what it found.
    for (const Case &c : {
             Case{0, 0, 0, 0, 1, 0, false}, // no members
             Case{1, 4, 2, 2, 1, 0, false}, // selected + related reach found
             Case{1, 4, 0, 0, 0, 0, false}, // no bounds
             Case{1, 4, 3, 0, 0, 3, false}, // maximum reached
             Case{1, 4, 1, 0, 0, 3, true},  // only a maximum
             Case{1, 4, 0, 0, 5, 0, false}, // members weigh less than the minimum
             Case{1, 4, 3, 0, 2, 0, true},  // minimum without maximum takes every member
         }) {
        TTemplateGroup g;
        // The members column only decides whether the group is empty. The weight that the bounds
        // are compared with comes from Found, so one member can stand for a found weight of 4.
        if (c.members)
            g.Questions.AddObject(QStringLiteral("1"), &member);
        g.Found = c.found;
        g.Selected = c.selected;
        g.Related = c.related;
        g.Min = c.min;
        g.Max = c.max;
        EXPECT_EQ(g.CanSelect(), c.expected) << c.found << " " << c.selected << " " << c.min << " " << c.max;
    }
}

class ExamTemplateLogicTest : public TemplateBankTest
{
protected:
    // Adds a grid row to the selection and returns it, so that a test can read its counts after
    // the run.
    TTemplateGroup *Row(const QString &name, int min, int max)
    {
        auto g = std::make_unique<TTemplateGroup>();
        g->Name = name;
        g->Min = min;
        g->Max = max;
        // The plain pointer has to be taken before the move on the next line, which leaves g
        // empty.
        TTemplateGroup *raw = g.get();
        // Groups takes ownership, while Rows keeps only the address, in the order in which the
        // rows were added. A group must therefore stay in Groups for as long as Rows names it.
        fSelection.Groups.AddObject(name, std::move(g));
        fSelection.Rows.push_back(raw);
        return raw;
    }
    // Has to run before SelectQuestions: it gives the selection its bank, list, prompts and seed.
    // Tests that need particular questions or numbers pass their own seed or accept any draw.
    void Prepare(bool grouping, std::uint32_t seed = 7)
    {
        fSelection.BankName = QStringLiteral("CARD");
        fSelection.QuestionList = &fList;
        fSelection.Prompts = &fPrompts;
        fSelection.UseGrouping = grouping;
        // The seed is captured by value because the function is called later, after Prepare has
        // returned, and once more for each further run.
        fSelection.SeedSource = [seed] { return seed; };
    }
    QList<int> Selected()
    {
        QList<int> numbers;
        for (int i = 0; i < fList.Count(); ++i)
            if (fList.Items(i)->ExamStatus() == estSelected)
                numbers << fList.Items(i)->Number();
        // Sorted so that expectations name the chosen questions without depending on the order of
        // the list.
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    TDisplayQuestionList fList;
    // Points at fList and fPrompts, but only once Prepare has connected them.
    TTemplateSelection fSelection;
    TScriptedPrompts fPrompts;
};

TEST_P(ExamTemplateLogicTest, FixedSeedGivesTheBoundsAndTheSameQuestions)
{
    // Questions 1 to 6 go into A and 7 to 12 into C; the next loop puts 13 to 16 into A\B.
    for (int n = 1; n <= 12; ++n)
        AddQuestion(n, {n <= 6 ? 1 : 4});
    for (int n = 13; n <= 16; ++n)
        AddQuestion(n, {2});
    // Without recursive groups the questions of A\B do not count for A, which is why A finds 6
    // below and not 10.
    Prepare(true, 12345);
    TTemplateGroup *a = Row("A", 2, 3);
    TTemplateGroup *c = Row("C", 0, 4);
    TTemplateGroup *ab = Row("A\\B", 5, 0); // four members weigh less than the minimum
    ASSERT_TRUE(fSelection.SelectQuestions({}));
    // The list keeps the questions that were not drawn as well; a drawn one is told apart by its
    // status, not by being in the list.
    EXPECT_EQ(fList.Count(), 16);
    EXPECT_EQ(a->Found, 6);
    // Both groups with a maximum are filled up to it, 3 for A and 4 for C, which makes the seven
    // questions expected below. A\B cannot start, since 4 found are fewer than its minimum of 5.
    EXPECT_EQ(a->Selected, 3);
    EXPECT_EQ(c->Found, 6);
    EXPECT_EQ(c->Selected, 4);
    EXPECT_EQ(ab->Found, 4);
    EXPECT_EQ(ab->Selected, 0);
    const QList<int> first = Selected();
    EXPECT_EQ(first.size(), 7);
    // The generator is fixed: the seed names the questions on every backend.
    EXPECT_EQ(first, (QList<int>{1, 2, 3, 7, 8, 9, 10}));
    // A second run on the same object starts afresh: counts and statuses from the first must not
    // carry over, and the seed is asked for again, so the same questions come out.
    ASSERT_TRUE(fSelection.SelectQuestions({}));
    EXPECT_EQ(Selected(), first);
    EXPECT_TRUE(fPrompts.Problems().isEmpty()) << fPrompts.Problems().join("; ").toStdString();
    // A run without linked questions asks nothing; it says that A\B found fewer than asked for, each time.
    EXPECT_EQ(fPrompts.Texts(TScriptedPrompts::TKind::Note),
              QStringList(2, QStringLiteral("Fewer Questions could be found than were asked for:\nA\\B: 0 of 5")));
    EXPECT_TRUE(fPrompts.RecordsOf(TScriptedPrompts::TKind::Question).empty());
}

// The questions the examination holds already are never drawn, not even as test questions; where fewer are left
// than the template asks for, the run says so, before the window's OK, naming what it could not fill.
TEST_P(ExamTemplateLogicTest, QuestionsAlreadyInTheExaminationAreNeverDrawnAndAShortfallIsSaid)
{
    for (int n = 1; n <= 6; ++n)
        AddQuestion(n, {1});
    for (int n = 7; n <= 9; ++n)
        AddQuestion(n, {4}, 1, "Pilot");
    Prepare(true, 99);
    // Takes four of A's six questions and one of C's three out of the draw.
    fSelection.Placed = {1, 2, 3, 4, 7};
    fSelection.UseTemplate = true;
    // Asks for three test questions where only 8 and 9 remain, so this wish falls short as well as
    // group A's.
    fSelection.Settings.TestQuestions = 3;
    TTemplateGroup *a = Row("A", 3, 4);
    TTemplateGroup *c = Row("C", 1, 3);
    ASSERT_TRUE(fSelection.SelectQuestions({}));
    for (int i = 0; i < fList.Count(); ++i)
        EXPECT_FALSE(fSelection.Placed.contains(fList.Items(i)->Number())) << fList.Items(i)->Number();
    // Found counts only what may still be drawn: 5 and 6 for A, 8 and 9 for C. With 2 found
    // against a minimum of 3, A takes nothing at all rather than a part.
    EXPECT_EQ(a->Found, 2);
    EXPECT_EQ(c->Found, 2);
    EXPECT_EQ(Selected(), (QList<int>{8, 9})) << "the test questions left, in C; A has fewer than its minimum";
    // The test questions come first, then the groups that missed their minimum. C is not named,
    // because its two questions satisfy the minimum of 1 even though its maximum is 3.
    EXPECT_EQ(fSelection.Shortfalls(), (QStringList{"Test Questions: 2 of 3", "A: 0 of 3"}));
    EXPECT_EQ(fPrompts.Texts(TScriptedPrompts::TKind::Note),
              QStringList{"Fewer Questions could be found than were asked for:\nTest Questions: 2 of 3\nA: 0 of 3\n"
                          "(Questions already in the Examination are not drawn again.)"});
    // Asserted before the record is read, since indexing an empty vector would be undefined.
    ASSERT_EQ(fPrompts.RecordsOf(TScriptedPrompts::TKind::Note).size(), 1u);
    EXPECT_EQ(fPrompts.RecordsOf(TScriptedPrompts::TKind::Note)[0].PromptKind, TPromptKind::Warning);
}

TEST_P(ExamTemplateLogicTest, RecursiveGroupsCountSubPathsOnly)
{
    AddQuestion(1, {2}); // A\B
    AddQuestion(2, {3}); // AB
    AddQuestion(3, {1}); // A
    Prepare(true);
    // The group checks below work on the category paths loaded here; no selection run is needed
    // for them.
    fList.Fill({dqoCategories});
    TTemplateGroup a, aCase, b;
    a.Name = "A";
    aCase.Name = "a\\b";
    b.Name = "A\\B";
    TDisplayQuestion &inB = *fList.FindNumber(1), &inAB = *fList.FindNumber(2), &inA = *fList.FindNumber(3);
    // A recursive group takes its own path and everything below it. The match must end at a
    // separator: A\B lies under A, while AB merely begins with the same letter.
    fSelection.RecursiveGroups = true;
    EXPECT_TRUE(fSelection.QuestionInGroup(inB, a));
    EXPECT_TRUE(fSelection.QuestionInGroup(inB, b));
    EXPECT_TRUE(fSelection.QuestionInGroup(inB, aCase)); // equality ignores case
    EXPECT_FALSE(fSelection.QuestionInGroup(inAB, a));
    EXPECT_TRUE(fSelection.QuestionInGroup(inA, a));
    // A second selection with recursion left at its default matches whole paths only, so A no
    // longer takes a question filed under A\B.
    TTemplateSelection plain;
    plain.QuestionList = &fList;
    EXPECT_FALSE(plain.QuestionInGroup(inB, a));
    EXPECT_TRUE(plain.QuestionInGroup(inB, b));
}

TEST_P(ExamTemplateLogicTest, WithoutAnObjectivesTableTheObjectivePathIsTheQuestionsCourseDown)
{
    AddQuestion(1, {1});
    AddQuestion(2, {1});
    // The subject is left out on purpose of the case: course and skill are filled and so is the
    // objective, which makes a gap in the middle of the levels.
    Sql("UPDATE [dbo].[qn] SET [course] = 'Medicine', [skill] = 'Cardiology', [objective] = 'Murmurs' "
        "WHERE [number] = 1");
    Sql("UPDATE [dbo].[qn] SET [course] = 'Medicine', [skill] = 'Renal' WHERE [number] = 2");
    Prepare(true);
    fList.Fill({dqoDetails, dqoCategories});
    fSelection.UseObjectives = true;
    TDisplayQuestion &first = *fList.FindNumber(1), &second = *fList.FindNumber(2);
    // The levels stop at the first empty one: the subject is empty, so the objective is not reached.
    EXPECT_EQ(fSelection.QuestionPaths(first), QStringList{"Medicine\\Cardiology"});
    EXPECT_EQ(fSelection.QuestionPaths(second), QStringList{"Medicine\\Renal"});
    TTemplateGroup medicine;
    medicine.Name = "Medicine";
    // The question's only path here is Medicine\Cardiology, and without recursion a group named
    // after its first level does not match it.
    EXPECT_FALSE(fSelection.QuestionInGroup(first, medicine));
    TTemplateSelection recursive;
    recursive.QuestionList = &fList;
    recursive.UseObjectives = true;
    recursive.RecursiveGroups = true;
    EXPECT_TRUE(recursive.QuestionInGroup(first, medicine));
    EXPECT_TRUE(recursive.QuestionInGroup(second, medicine));
}

TEST_P(ExamTemplateLogicTest, ObjectiveGroupsComeFromTheObjectiveTreeAndMatchItsPaths)
{
    // Numbers start again on each level, so number 1 stands for Medicine, Cardiology and
    // Auscultation in turn. A node is known by level and number together, and the parent is a
    // number on the level above.
    for (auto [level, number, parent, name] : {std::tuple{0, 1, 0, "Medicine"}, std::tuple{1, 1, 1, "Cardiology"},
                                               std::tuple{2, 1, 1, "Auscultation"}, std::tuple{0, 2, 0, "Surgery"}})
        Sql("INSERT INTO [dbo].[objective] ([bank], [number], [description], [objlevel], [parent], [percent], "
            "[deleted]) VALUES ('CARD', ?, ?, ?, ?, 0, 'F')",
            {number, QString::fromLatin1(name), level, parent});
    AddQuestion(1, {1});
    // One row for each level, all with the same course reference, together describe a single path
    // three levels deep and not three separate objectives.
    for (int level = 0; level < 3; ++level)
        Sql("INSERT INTO [dbo].[qnobjective] ([bank], [qnnumber], [qnversion], [itemnumber], [courseref], "
            "[objlevel], [objnumber]) VALUES ('CARD', 1, -1, -1, 1, ?, 1)",
            {level});
    // Set before the candidates and the list are read, so that both take their paths from the
    // objective tables instead of the question's own course fields.
    Defaults->ObjectivesTable = true;
    std::vector<std::unique_ptr<TTemplateGroup>> candidates =
        TExamTemplateStore("CARD", "Administrator").Candidates(true);
    QStringList names;
    for (const auto &c : candidates) {
        names << c->Name;
        // Groups made from objectives belong to no category and carry -1 in its place.
        EXPECT_EQ(c->Category, -1);
    }
    // The tree is walked depth first, so each parent stands directly before its children and
    // Surgery follows the whole of Medicine.
    EXPECT_EQ(names,
              (QStringList{"Medicine", "Medicine\\Cardiology", "Medicine\\Cardiology\\Auscultation", "Surgery"}));
    Prepare(true);
    fSelection.UseObjectives = true;
    fList.Fill({dqoObjectives, dqoCategories});
    TDisplayQuestion &q = *fList.FindNumber(1);
    // Without recursion a question has only its full path.
    EXPECT_EQ(fSelection.QuestionPaths(q), QStringList{"Medicine\\Cardiology\\Auscultation"});
    TTemplateSelection recursive;
    recursive.QuestionList = &fList;
    recursive.UseObjectives = recursive.RecursiveGroups = true;
    // With recursion each beginning of the path counts as a path of its own, which is how a
    // question reaches the groups above it.
    EXPECT_EQ(recursive.QuestionPaths(q),
              (QStringList{"Medicine", "Medicine\\Cardiology", "Medicine\\Cardiology\\Auscultation"}));
    // Needed for the run below: Medicine is only the beginning of the question's path, so without
    // recursion the group would find nothing.
    fSelection.RecursiveGroups = true;
    TTemplateGroup *medicine = Row("Medicine", 1, 0);
    ASSERT_TRUE(fSelection.SelectQuestions({}));
    EXPECT_EQ(medicine->Found, 1);
    EXPECT_EQ(Selected(), QList<int>{1});
}

TEST_P(ExamTemplateLogicTest, ExtendedMatchingWeighsItsItemsAndTrueFalseOnlyInASingleTrueFalseExam)
{
    AddQuestion(1, {1}, int(qsExtended));
    AddQuestion(2, {1}, int(qsMultipleTF));
    Prepare(false);
    fList.Fill({dqoDetails, dqoCategories});
    TDisplayQuestion &em = *fList.FindNumber(1), &mtf = *fList.FindNumber(2);
    // The item counts are set by hand, so the weights below do not depend on the items AddQuestion
    // stored.
    em.SetDisplayItemCount(3);
    mtf.SetDisplayItemCount(4);
    EXPECT_EQ(fSelection.QuestionWeight(em), 3);
    // The exam style has not been set to single true/false yet, so the four items count as one
    // question; setting it two lines on makes the same question weigh 4.
    EXPECT_EQ(fSelection.QuestionWeight(mtf), 1);
    fSelection.ExamStyle = qsSingleTF;
    EXPECT_EQ(fSelection.QuestionWeight(mtf), 4);
}

TEST_P(ExamTemplateLogicTest, RelatedQuestionsInOneGroupStopTheGroup)
{
    AddQuestion(1, {4});
    AddQuestion(2, {4});
    // The last argument is the kind of link: 2 makes the questions related, 1, used further down,
    // makes them linked. The relation is stored from both sides, so it holds whichever question is
    // drawn first.
    Link(1, 2, 2);
    Link(2, 1, 2);
    Prepare(true);
    TTemplateGroup *c = Row("C", 2, 0);
    // The run succeeds although the minimum of 2 is missed. One question is drawn and the other
    // becomes related to it, so selected plus related, 1 + 1, reach the 2 found and the group
    // stops.
    ASSERT_TRUE(fSelection.SelectQuestions({}));
    EXPECT_EQ(Selected().size(), 1);
    EXPECT_EQ(c->Selected, 1);
    EXPECT_EQ(c->Related, 1);
    EXPECT_EQ(c->RelatedQuestions.Count(), 1);
}

TEST_P(ExamTemplateLogicTest, GroupedRandomSelectionEndsWhenOnlyRefusedQuestionsAreLeft)
{
    // Ten test questions, each related to every other: once one is drawn the rest are refused, and no group can
    // ever reach its maximum.
    for (int n = 1; n <= 10; ++n)
        AddQuestion(n, {4}, 1, "Pilot");
    // Stores 90 links, one for each ordered pair, so any first draw rules out the other nine.
    for (int n = 1; n <= 10; ++n)
        for (int m = 1; m <= 10; ++m)
            if (n != m)
                Link(n, m, 2);
    AddQuestion(11, {1});
    Prepare(true);
    fSelection.UseTemplate = true;
    fSelection.Settings.TestQuestions = 8;
    // Neither the maximum of 9 nor the 8 test questions can be reached, so the loop has to end
    // through the related count: 1 selected and 9 related make up the 10 found.
    TTemplateGroup *c = Row("C", 0, 9);
    TTemplateGroup *a = Row("A", 3, 0); // one member against a minimum of three
    ASSERT_TRUE(fSelection.SelectQuestions({}));
    const QList<int> chosen = Selected();
    ASSERT_EQ(chosen.size(), 1);
    // Which of the ten is drawn depends on the seed; the test only needs it to be a test question
    // and not question 11.
    EXPECT_LE(chosen[0], 10);
    EXPECT_EQ(c->Selected, 1);
    EXPECT_EQ(c->Related, 9);
    EXPECT_EQ(a->Selected, 0);
    EXPECT_FALSE(c->CanSelect());
}

TEST_P(ExamTemplateLogicTest, UngroupedRandomSelectionKeepsToTheLimitAndTheTemplateFilters)
{
    // Only 2, 3 and 4, at 0.4, 0.6 and 0.8, lie within the bounds set below; 1, 5 and 6 lie
    // outside. The drafts at 0.5 are all inside.
    for (int n = 1; n <= 6; ++n)
        AddQuestion(n, {1}, 1, "Pilot", 0.2 * n); // facilities 0.2 .. 1.2
    for (int n = 7; n <= 9; ++n)
        AddQuestion(n, {1}, 1, "Draft", 0.5);
    Prepare(false);
    fSelection.UseTemplate = true;
    fSelection.Settings.TestQuestions = 2;
    fSelection.Settings.Facility = true;
    fSelection.Settings.FacilityLow = 0.3f;
    fSelection.Settings.FacilityHigh = 0.9f;
    ASSERT_TRUE(fSelection.SelectQuestions({}));
    const QList<int> chosen = Selected();
    ASSERT_EQ(chosen.size(), 2);
    for (int n : chosen)
        EXPECT_LE(n, 6) << "only test questions are drawn";
    // Kept: the drawn test questions and the questions within the bounds (2, 3, 4 and 7, 8, 9).
    for (int i = 0; i < fList.Count(); ++i) {
        TDisplayQuestion &q = *fList.Items(i);
        // Drawn questions are passed over because a test question may be drawn with a facility
        // outside the bounds; the rest have to satisfy the filter.
        if (q.ExamStatus() != estSelected) {
            EXPECT_TRUE((q.Number() >= 2 && q.Number() <= 4) || q.Number() >= 7) << q.Number();
        }
    }
}

TEST_P(ExamTemplateLogicTest, EmptyResultWarnsAndSelectsNothing)
{
    AddQuestion(1, {1}, 1, "Draft");
    Prepare(false);
    fSelection.UseTemplate = true;
    // The bank's only question is a draft, so asking for Pilot leaves nothing to choose from.
    fSelection.Settings.UserStatus = QStringList{"Pilot"};
    // An empty result is the case in which a run returns false; a group that merely falls short
    // still returns true, as the tests above show.
    EXPECT_FALSE(fSelection.SelectQuestions({}));
    EXPECT_EQ(fList.Count(), 0);
    ASSERT_EQ(fPrompts.Records().size(), 1u);
    EXPECT_EQ(fPrompts.Records()[0].Kind, TScriptedPrompts::TKind::Note);
    EXPECT_EQ(fPrompts.Records()[0].Text, QStringLiteral("No Questions found."));
    EXPECT_EQ(fPrompts.Records()[0].PromptKind, TPromptKind::Warning);
}

TEST_P(ExamTemplateLogicTest, LinkedQuestionsAreOfferedAndDecliningChangesNothing)
{
    AddQuestion(1, {4});
    AddQuestion(2, {4}, 1, "Draft");
    AddQuestion(3, {1}); // not in the list
    Link(1, 3, 1);
    Link(1, 2, 1);
    Prepare(false);
    fList.SetBankName("CARD");
    // The condition names 1 and 2 only, so question 3 is in the bank but outside the list and has
    // to be read before it can be offered.
    fList.Fill({dqoDetails, dqoLinked, dqoRelated, dqoCategories}, TDisplayQuestionCondition{{1, 2}, {}, {}});
    ASSERT_EQ(fList.Count(), 2);
    TTemplateGroup pool;
    pool.Found = 1;
    fSelection.HelpContext = 4711;
    // Answers are used up in the order in which the questions are asked, one for each linked
    // question.
    fPrompts.Answer(TPromptAnswer::No).Answer(TPromptAnswer::No);
    // Declining is not a failure: the call returns true for No just as it does for Yes below.
    EXPECT_TRUE(fSelection.CheckLinkedQuestions(*fList.FindNumber(1), pool));
    EXPECT_EQ(fList.Count(), 2);
    EXPECT_EQ(Selected(), QList<int>{});
    const auto asked = fPrompts.RecordsOf(TScriptedPrompts::TKind::Question);
    // The total equals the number of questions, which shows that declining brings up no further
    // note.
    ASSERT_EQ(fPrompts.Records().size(), 2u);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Text,
              QStringLiteral("Linked Question 3 is not in the current selection.\nDo you want to add it?"));
    // Only the second kind of prompt passes on the help context; the one for a question outside
    // the list offers no help although the context is set.
    EXPECT_FALSE(asked[0].Help);
    EXPECT_EQ(asked[1].Text, QStringLiteral("Question 1 is linked to Question 2.\nAdd Question 2?"));
    EXPECT_TRUE(asked[1].Help);
    EXPECT_EQ(asked[1].HelpContext, 4711);
    EXPECT_EQ(asked[1].PromptKind, TPromptKind::Confirmation);
    fPrompts.Answer(TPromptAnswer::Yes).Answer(TPromptAnswer::Yes);
    EXPECT_TRUE(fSelection.CheckLinkedQuestions(*fList.FindNumber(1), pool));
    EXPECT_EQ(fList.Count(), 3);
    // Question 1 itself is not marked. The check deals with its linked questions and leaves
    // selecting the question to the caller.
    EXPECT_EQ(Selected(), (QList<int>{2, 3}));
    // Two questions were taken, yet Found rises only from 1 to 2 and Selected stands at 1, so the
    // pool does not count both of them in both figures.
    EXPECT_EQ(pool.Found, 2);
    EXPECT_EQ(pool.Selected, 1);
}

// The linked questions outside the list are read together when the first is wanted: a list of twice the
// questions, each linked to one outside it, runs the same statements, fewer than one a question.
TEST_P(ExamTemplateLogicTest, LinkedQuestionsFromOutsideAreReadInStatementsThatDoNotGrowWithThem)
{
    long long statements[2] = {0, 0};
    for (int size = 1; size <= 2; ++size) {
        SCOPED_TRACE(size);
        // The rounds use 12 and 24 questions numbered from 100 and from 200. Listed and linked
        // ones alternate, giving 100 to 123 and 200 to 247, so the rounds do not overlap.
        const int count = 12 * size;
        QList<int> inList;
        for (int k = 0; k < count; ++k) {
            const int number = 100 * size + 2 * k;
            AddQuestion(number, {4});
            AddQuestion(number + 1, {1});
            Link(number, number + 1, 1);
            // A deleted one is not offered.
            if (k % 3 == 0)
                Sql("UPDATE [dbo].[qn] SET [status] = ? WHERE [bank] = 'CARD' AND [number] = ?",
                    {int(qstDeleted), number + 1});
            inList << number;
        }
        // List, prompts and selection are new in each round, so nothing read in the first can
        // lower the statement count of the second.
        TDisplayQuestionList list;
        list.SetBankName("CARD");
        list.Fill({dqoDetails, dqoLinked, dqoRelated, dqoCategories}, TDisplayQuestionCondition{inList, {}, {}});
        ASSERT_EQ(list.Count(), count);
        TScriptedPrompts prompts;
        TTemplateSelection selection;
        selection.BankName = QStringLiteral("CARD");
        selection.QuestionList = &list;
        selection.Prompts = &prompts;
        // One answer for each listed question is more than enough: a third of the linked ones are
        // deleted and bring up no prompt, so 8 of 12 are used, then 16 of 24.
        for (int k = 0; k < count; ++k)
            prompts.Answer(TPromptAnswer::No);
        // Taken after the list was filled, so only the statements of the linked-question checks
        // are counted.
        const long long before = ExecutedStatementCount();
        for (int number : inList) {
            TTemplateGroup pool;
            pool.Found = 1;
            EXPECT_TRUE(selection.CheckLinkedQuestions(*list.FindNumber(number), pool));
        }
        statements[size - 1] = ExecutedStatementCount() - before;
        // This bound alone would still allow growth with the list; the comparison of both rounds
        // at the end is what rules it out.
        EXPECT_LE(statements[size - 1], count);
        // Each active linked question was read and offered, under its own number; none was added.
        QStringList offered;
        for (int k = 0; k < count; ++k)
            if (k % 3 != 0)
                offered << QStringLiteral("Linked Question %1 is not in the current selection.\nDo you want to add it?")
                               .arg(100 * size + 2 * k + 1);
        QStringList asked;
        for (const auto &record : prompts.RecordsOf(TScriptedPrompts::TKind::Question))
            asked << record.Text;
        // The prompts follow the order of the calls, so the texts are compared as lists and not as
        // sets.
        EXPECT_EQ(asked, offered);
        EXPECT_EQ(list.Count(), count);
    }
    EXPECT_EQ(statements[0], statements[1]);
}

TEST_P(ExamTemplateLogicTest, SettingsAndPresetsRoundTripAndStayPerBank)
{
    TExamTemplateStore store("CARD", "Administrator");
    // An empty name stands for the unnamed template. With nothing stored it reads as a
    // default-constructed set of settings.
    TTemplateSettings defaults = store.LoadSettings(QString());
    EXPECT_EQ(defaults, TTemplateSettings());
    TTemplateSettings s;
    s.NewQuestions = 3;
    s.TestQuestions = 2;
    s.UsedMonths = 6;
    s.OmitQuestions = 0;
    s.UserStatus = {"Draft", "Pilot"};
    // Only the lower facility bound and the upper point-biserial bound are given. An open bound is
    // stored as NAN, so comparing settings must treat two open bounds as equal for the round trip
    // below to hold.
    s.Facility = true;
    s.FacilityLow = 0.25f;
    s.PointBiserial = true;
    s.PointBiserialHigh = 0.5f;
    s.StatsSubject = "Year 2";
    s.MostRecent = true;
    s.CheckItems = false;
    s.Keyword = "ecg";
    s.QuestionStyle = qsExtended;
    s.WriterCode = "JB";
    s.Stage2Ref = "S2";
    store.SaveSettings("Finals_1", s);
    EXPECT_EQ(store.LoadSettings("Finals_1"), s);
    EXPECT_EQ(store.LoadSettings(QString()), TTemplateSettings()) << "a preset leaves the unnamed template alone";
    store.SaveSettings(QString(), s);
    // The unnamed template is listed under an empty name, and it is there even for a bank with
    // nothing stored, as the last line of this test shows.
    EXPECT_EQ(store.PresetNames(), (QStringList{"", "Finals_1"}));
    // Template rows are kept under the bank alone, with the name in the section, so they are
    // shared by the bank's users; the grid rows in the next test also carry the user name in their
    // root.
    QSqlQuery q = Sql("SELECT [configvalue] FROM [dbo].[userconfig] WHERE [configroot] = 'CARD' AND "
                      "[configsection] = 'Template_Finals_1' AND [configkey] = 'Facility High'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("NAN"));
    q = Sql("SELECT [configvalue] FROM [dbo].[userconfig] WHERE [configroot] = 'CARD' AND "
            "[configsection] = 'Template_Finals_1' AND [configkey] = 'Facility Low'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("0.25"));
    // The underscore of the name is no wildcard: a preset "FinalsX1" is another preset.
    store.SaveSettings("FinalsX1", TTemplateSettings());
    store.DeletePreset("Finals_1");
    EXPECT_EQ(store.PresetNames(), (QStringList{"", "FinalsX1"}));
    EXPECT_EQ(store.LoadSettings(QString()), s);
    EXPECT_EQ(TExamTemplateStore("OTHER", "Administrator").PresetNames(), QStringList{""});
}

TEST_P(ExamTemplateLogicTest, GridRowsKeepTheirOrderAndDeletedRowsAfterThem)
{
    TExamTemplateStore store("CARD", "Administrator");
    TTemplateGroups groups;
    store.LoadGroups(false, false, false, groups);
    ASSERT_EQ(groups.Count(), 4);
    EXPECT_EQ(groups[0], QStringLiteral("A"));
    EXPECT_EQ(groups[1], QStringLiteral("A\\B"));
    EXPECT_EQ(groups.Items(1)->Category, 2);
    // Rows C, A with bounds; A\B and AB removed from the grid.
    TTemplateGroup *a = groups.Items(0), *c = groups.Items(3);
    a->Min = 2;
    a->Max = 5;
    c->Max = 1;
    // The first list is what the grid shows, in its order; the second holds all the groups. Those
    // missing from the first are written after it and marked as deleted.
    store.SaveGroups(false, false, {c, a}, groups);
    QSqlQuery rows = Sql("SELECT [configkey], [configvalue] FROM [dbo].[userconfig] WHERE [configroot] = "
                         "'CARDAdministrator' AND [configsection] = 'CategoriesMinMax' ORDER BY [configkey]");
    QStringList stored;
    while (rows.next())
        stored << rows.value(0).toString() + "=" + rows.value(1).toString();
    // A value is minimum, maximum, deleted flag and name: A comes second in the grid with bounds 2
    // and 5, hence 00000002=2,5,0;A. The zero-padded keys make the text order of the query the
    // order of the rows.
    EXPECT_EQ(stored,
              (QStringList{"00000001=0,1,0;C", "00000002=2,5,0;A", "00000003=0,0,1;A\\B", "00000004=0,0,1;AB"}));
    TTemplateGroups again;
    store.LoadGroups(false, false, false, again);
    ASSERT_EQ(again.Count(), 4);
    EXPECT_EQ(again[0], QStringLiteral("C"));
    EXPECT_EQ(again.Items(1)->Min, 2);
    EXPECT_EQ(again.Items(1)->Max, 5);
    EXPECT_TRUE(again.Items(2)->Deleted);
    TTemplateGroups reset;
    // The last flag asks for a reset: stored order, bounds and deletions are ignored and the
    // groups come back as the category tree gives them.
    store.LoadGroups(false, false, true, reset);
    EXPECT_EQ(reset[0], QStringLiteral("A"));
    EXPECT_FALSE(reset.Items(1)->Deleted);
    EXPECT_EQ(reset.Items(0)->Min, 0);
}

// A grid whose mode offers no group (no objectives yet) is versioned as one with groups: saved, it keeps one row
// that names no group and reads as empty. The same user's save from another workstation, giving the grid groups or
// taking them away and giving them again, refuses this workstation's save of its grid as it read it, empty or
// edited, naming who saved and when.
TEST_P(ExamTemplateLogicTest, AGridWithNoGroupsIsVersionedAsOneWithGroups)
{
    const TExamTemplateStore store("CARD", "Administrator");
    const auto load = [&](TTemplateGroups &groups) {
        // Starts at a value that is neither -1, which means nothing stored, nor a real version, so
        // a load that failed to set it would be noticed.
        qint64 version = -2;
        store.LoadGroups(true, false, false, groups, &version);
        return version;
    };
    const auto rowsOf = [](TTemplateGroups &groups) {
        std::vector<TTemplateGroup *> rows;
        for (int i = 0; i < groups.Count(); ++i)
            rows.push_back(groups.Items(i));
        return rows;
    };
    const auto stored = [&] {
        QStringList rows;
        for (QSqlQuery q = Sql("SELECT [configkey], [configvalue] FROM [dbo].[userconfig] WHERE [configroot] = "
                               "'CARDAdministrator' AND [configsection] = 'ObjectivesMinMax' ORDER BY [configkey]");
             q.next();)
            rows << q.value(0).toString() + "=" + q.value(1).toString();
        return rows;
    };
    // Adds or removes the bank's one objective, which decides whether a freshly loaded grid has a
    // group.
    const auto objectives = [&](bool there) {
        if (there)
            Sql("INSERT INTO [dbo].[objective] ([bank], [number], [description], [objlevel], [parent], [deleted]) "
                "VALUES ('CARD', 1, 'Heart', 0, 0, 'F')");
        else
            Sql("DELETE FROM [dbo].[objective] WHERE [bank] = 'CARD'");
    };
    // Alice saves through the same store, so her rows land in the same grid under
    // CARDAdministrator; only the session differs. Her version is read just before, so her own
    // save is not refused.
    const auto aliceSaves = [&] {
        TOtherSession alice(OpenSecondConnection(), QStringLiteral("alice"));
        TTemplateGroups theirs;
        const qint64 version = load(theirs);
        store.SaveGroups(true, false, rowsOf(theirs), theirs, version);
    };
    const auto refused = [&](const char *what, TTemplateGroups &mine, qint64 version) {
        SCOPED_TRACE(what);
        const QStringList before = stored();
        // A minute of slack allows for a small difference between the clock that stamps the save
        // and the local one.
        const QDateTime since = QDateTime::currentDateTime().addSecs(-60);
        try {
            store.SaveGroups(true, false, rowsOf(mine), mine, version);
            // Reached only when the save went through; without it a missing refusal would pass
            // unnoticed.
            ADD_FAILURE() << "saved over alice's grid";
        } catch (const EChangedByOther &e) {
            EXPECT_EQ(e.Who(), QStringLiteral("alice"));
            EXPECT_TRUE(e.When().isValid() && e.When() >= since) << e.WhoAndWhen().toStdString();
        }
        // A refusal must come before any row is replaced, so the stored grid has to read exactly
        // as it did.
        EXPECT_EQ(stored(), before);
    };

    TTemplateGroups mine;
    qint64 version = load(mine);
    ASSERT_EQ(mine.Count(), 0);
    EXPECT_EQ(version, -1);
    // Saving an empty grid returns a real version, because the one row it writes gives the version
    // a place to be kept.
    version = store.SaveGroups(true, false, {}, mine, version);
    EXPECT_GE(version, 0);
    EXPECT_EQ(stored(), QStringList{"00000001=no groups"});
    TTemplateGroups empty;
    EXPECT_EQ(load(empty), version);
    EXPECT_EQ(empty.Count(), 0) << "the row names no group";

    objectives(true);
    aliceSaves();
    ASSERT_EQ(stored(), QStringList{"00000001=0,0,0;Heart"});
    // This workstation still holds the version of its own empty save. Alice's grid has replaced
    // that row, so saving nothing over it would wipe her group.
    refused("empty", mine, version);

    TTemplateGroups edited;
    version = load(edited);
    ASSERT_EQ(edited.Count(), 1);
    // Alice empties the grid and then fills it again, so the stored text ends up just as it was
    // when it was read here. Only the version can tell that it was saved in between; comparing
    // contents would let this save through.
    objectives(false);
    aliceSaves();
    EXPECT_EQ(stored(), QStringList{"00000001=no groups"});
    objectives(true);
    aliceSaves();
    edited.Items(0)->Min = 3;
    refused("edited", edited, version);

    TTemplateGroups again;
    // The way out of a refusal is to load again and repeat the edit on the new version.
    version = load(again);
    again.Items(0)->Min = 3;
    store.SaveGroups(true, false, rowsOf(again), again, version);
    EXPECT_EQ(stored(), QStringList{"00000001=3,0,0;Heart"}) << "read afresh, the grid is saved";
}

TEST_P(ExamTemplateLogicTest, StoredGridRowsReadTolerantly)
{
    struct Case {
        QString value;
        bool percentage;
        bool read;
        float percent;
        int min, max;
        bool deleted;
    };
    // Percentage rows hold percent, deleted flag and name; the others hold minimum, maximum,
    // deleted flag and name. In 12,50,0 the additional field shows that the first comma is a
    // decimal one, while 7,1 is 7 percent and deleted. Unreadable or missing numbers become 0;
    // only a row without a semicolon is rejected.
    for (const Case &c : {
             Case{"12.50,0;Cardiology", true, true, 12.5f, 0, 0, false},
             Case{"12,50,0;Cardiology", true, true, 12.5f, 0, 0, false}, // an older version's decimal comma
             Case{"7,1;Cardiology", true, true, 7, 0, 0, true},
             Case{"x,0;Cardiology", true, true, 0, 0, 0, false},
             Case{"3,abc,1;Cardiology", false, true, 0, 3, 0, true},
             Case{"4;Cardiology", false, true, 0, 4, 0, false},
             Case{"4,5,0", false, false, 0, 0, 0, false},
         }) {
        TTemplateGroup g;
        QString name;
        EXPECT_EQ(TExamTemplateStore::ReadGridValue(c.value, c.percentage, g, name), c.read) << c.value.toStdString();
        // For a rejected row neither the name nor the group is looked at.
        if (!c.read)
            continue;
        EXPECT_EQ(name, QStringLiteral("Cardiology"));
        EXPECT_FLOAT_EQ(g.Percent, c.percent) << c.value.toStdString();
        EXPECT_EQ(g.Min, c.min) << c.value.toStdString();
        EXPECT_EQ(g.Max, c.max) << c.value.toStdString();
        EXPECT_EQ(g.Deleted, c.deleted) << c.value.toStdString();
    }
    TTemplateGroup g;
    // The name may contain the semicolon that ends the numbers. Reading splits at the first one,
    // so the rest of the text stays in the name.
    g.Name = "A;B";
    g.Percent = 12.5f;
    EXPECT_EQ(TExamTemplateStore::GridValue(g, true), QStringLiteral("12.50,0;A;B"));
    QString name;
    TTemplateGroup back;
    ASSERT_TRUE(TExamTemplateStore::ReadGridValue(TExamTemplateStore::GridValue(g, true), true, back, name));
    EXPECT_EQ(name, QStringLiteral("A;B"));
}

} // namespace

// Run under a decimal-comma locale: writes a percentage row and bounds, then prints what was stored and read.
TH_TEST_CHILD(TemplateCommaLocale)
{
    Q_UNUSED(arguments);
    TTemplateGroup g;
    g.Name = "Cardiology";
    g.Percent = 12.5f;
    const QString stored = TExamTemplateStore::GridValue(g, true);
    TTemplateGroup back;
    QString name;
    TExamTemplateStore::ReadGridValue(stored, true, back, name);
    TTemplateGroup local;
    // A row with a decimal comma: 37,5 is the percentage and the 1 after it marks the row as
    // deleted.
    TExamTemplateStore::ReadGridValue(QStringLiteral("37,5,1;Renal"), true, local, name);
    const QString bound = TExamTemplateStore::BoundText(0.25f);
    // Typed text uses the locale's comma, while the stored text read on the next line uses a
    // point; both have to be understood under the same locale.
    const float typed = TExamTemplateStore::BoundValue(QStringLiteral("0,75"));
    const float fixed = TExamTemplateStore::BoundValue(bound);
    const QString line = QStringList{stored,
                                     QString::number(double(back.Percent), 'f', 2),
                                     QString::number(double(local.Percent), 'f', 2),
                                     local.Deleted ? "1" : "0",
                                     bound,
                                     QString::number(double(fixed), 'f', 2),
                                     QString::number(double(typed), 'f', 2),
                                     QString(LocalFormatSettings().DecimalSeparator)}
                             .join('|');
    // Everything goes out as one line, with the decimal separator last. That field proves that the
    // child really ran under a comma locale; without it the other values would prove nothing.
    std::printf("%s\n", qPrintable(line));
    return 0;
}

TEST(ExamTemplateLocale, GridRowsUseAPointUnderACommaLocale)
{
    // The child takes over the environment when it starts, so the variable is needed only around
    // the start. It is removed before the assertions, so that a failed start does not leave it set
    // for later tests.
    qputenv("LC_ALL", "de_DE.UTF-8");
    auto child = testsupport::StartTestChild("TemplateCommaLocale", {});
    qunsetenv("LC_ALL");
    ASSERT_TRUE(child);
    ASSERT_TRUE(child->waitForFinished(60000));
    const QString out = QString::fromUtf8(child->readAllStandardOutput()).trimmed();
    EXPECT_EQ(out, QStringLiteral("12.50,0;Cardiology|12.50|37.50|1|0.25|0.25|0.75|,"));
}

namespace
{

// The template's settings rows, one text per row.
QString TemplateRows(const QSqlDatabase &db)
{
    // The row version is part of each text, so a row written again with the same value would still
    // show up as changed.
    QStringList rows;
    QSqlQuery q = ExecSql(db, "SELECT [configkey], [configvalue], [rowversion] FROM [userconfig] WHERE [configroot] = "
                              "'CARD' AND [configsection] = 'Template_Finals' ORDER BY [configkey]");
    while (q.next())
        rows << q.value(0).toString() + "=" + q.value(1).toString() + "@" + q.value(2).toString();
    return rows.join(" / ");
}

} // namespace

// Saves the template "Finals" of bank CARD, changed, into the embedded database named by the arguments once its disk
// is full, and writes what the save said and what the database then holds and is.
TH_TEST_CHILD(TemplateSaveOnFullDisk)
{
    try {
        // Opened under the connection name that Defaults gives, so that the store finds this
        // database as its own.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", Defaults->ConnectionName());
        db.setDatabaseName(arguments.value(1));
        OpenConfigured(db);
        // The disk is filled only after the database is open, so that it is the save that runs out
        // of room and not the opening.
        if (!FillDiskOf(arguments.value(1)))
            return 98;
        TExamTemplateStore store("CARD", "Administrator");
        qint64 version = -1;
        // The version read here goes along with the save, so a refusal because of someone else's
        // change is ruled out and a failure comes from the disk.
        TTemplateSettings s = store.LoadSettings("Finals", &version);
        s.Keyword = "changed";
        s.NewQuestions = 9;
        // Caught separately because the failure is the expected outcome: the state of the database
        // still has to be written after it.
        try {
            store.SaveSettings("Finals", s, version);
            std::printf("saved\n");
        } catch (const std::exception &e) {
            // Line breaks in the message are replaced because the test reads the output line by
            // line and takes the message from the first.
            std::printf("failed: %s\n", qPrintable(QString::fromUtf8(e.what()).replace('\n', ' ')));
        }
        WriteDatabaseState(db, TemplateRows(db));
    } catch (const std::exception &e) {
        std::printf("helper: %s\n", e.what());
    }
    std::fflush(stdout);
    return 0;
}

// Another workstation of the same user, logged on as ben: reads the category grid of bank CARD while none is
// stored, says "loaded" ("found stored" when one is), and on a line from the test saves it over what it read. Says
// "saved", or "refused: " and who the refusal names; any other failure goes to standard error and ends it with 1.
TH_TEST_CHILD(FirstGridSave)
{
    try {
        AttachChildDatabase(arguments);
        TScopedTestSettings settings(MainConnection().connectionName());
        // The session belongs to ben, but the store below is opened for Administrator, so both
        // processes save the same grid and the refusal can tell them apart by the session's user.
        Defaults->SetCurrentUser(QStringLiteral("ben"), false);
        const TExamTemplateStore store("CARD", "Administrator");
        TTemplateGroups groups;
        qint64 version = -2;
        store.LoadGroups(false, false, false, groups, &version);
        std::printf(version == -1 ? "loaded\n" : "found stored\n");
        // Output to a pipe is buffered, so without the flush the test would wait for a line that
        // has not left this process.
        std::fflush(stdout);
        char go[8];
        // Holds the child between reading and saving until the test has its own save under way; if
        // the input ends instead, it stops with 2.
        if (!std::fgets(go, sizeof go, stdin))
            return 2;
        std::vector<TTemplateGroup *> rows;
        for (int i = 0; i < groups.Count(); ++i)
            rows.push_back(groups.Items(i));
        try {
            store.SaveGroups(false, false, rows, groups, version);
            std::printf("saved\n");
        } catch (const EChangedByOther &e) {
            std::printf("refused: %s\n", qPrintable(e.Who()));
        }
        std::fflush(stdout);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "grid writer: %s\n", e.what());
        return 1;
    }
}

namespace
{

// Two workstations save a grid that neither found stored, at once: the one whose save the server takes second
// waits for the first and is then refused, naming who saved, and the first one's grid stands.
TEST_P(ExamTemplateLogicTest, OfTwoFirstSavesOfAGridAtOnceTheSecondIsRefused)
{
    if (IsSQLite())
        GTEST_SKIP() << "the embedded database lets one writer in at a time";
    std::unique_ptr<QProcess> ben = testsupport::StartTestChild("FirstGridSave", ChildDatabaseArguments());
    ASSERT_TRUE(ben);
    // Waiting for this line makes sure ben has read the empty state before anything is saved here.
    // Otherwise he could read the first grid and would rightly not be refused.
    ASSERT_EQ(testsupport::WaitForLine(*ben, {QStringLiteral("loaded"), QStringLiteral("found stored")}),
              QStringLiteral("loaded"));

    const TExamTemplateStore store("CARD", "Administrator");
    TTemplateGroups mine;
    qint64 version = -2;
    store.LoadGroups(false, false, false, mine, &version);
    ASSERT_EQ(version, -1);
    std::vector<TTemplateGroup *> rows;
    for (int i = 0; i < mine.Count(); ++i)
        rows.push_back(mine.Items(i));
    // Marks this side's grid: ben's rows all have a minimum of 0, so the 4 read back at the end
    // shows whose save stands.
    rows.front()->Min = 4;
    {
        // Saved, not yet committed, while ben's save comes.
        TTransaction open(Db());
        store.SaveGroups(false, false, rows, mine, version);
        ben->write("go\n");
        ben->waitForBytesWritten(10000);
        int waiting = 0;
        // Polls for at most 200 times 50 ms, ten seconds, until the server shows a session of this
        // database waiting for a lock. Committing before that would let ben's save simply come
        // later instead of at the same time.
        for (int tries = 0; tries < 200 && waiting < 1; ++tries) {
            QThread::msleep(50);
            QSqlQuery q = Sql("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                              "wait_event_type = 'Lock'");
            waiting = q.next() ? q.value(0).toInt() : 0;
        }
        // A soft check, so the commit below still happens and ben is not left waiting for a lock
        // until the transaction unwinds.
        EXPECT_EQ(waiting, 1) << "ben's save did not wait for this one";
        // Releases the lock. Ben's save then goes on, finds a stored version where he had read
        // none, and is refused.
        open.Commit();
    }
    ASSERT_TRUE(ben->waitForFinished(50000)) << "ben's save did not end";
    EXPECT_EQ(ben->exitCode(), 0) << ben->readAllStandardError().toStdString();
    // Only the last line counts, because earlier output such as the loaded message may still be in
    // front of it.
    EXPECT_EQ(QString::fromUtf8(ben->readAllStandardOutput()).trimmed().split('\n').last(),
              QStringLiteral("refused: ") + Defaults->CurrentUserName());
    TTemplateGroups stored;
    store.LoadGroups(false, false, false, stored);
    EXPECT_EQ(stored.Items(0)->Min, 4);
}

TH_INSTANTIATE_DB_TEST(ExamTemplateLogicTest);

} // namespace

namespace
{

// The embedded database's own disk (the server's disk is the server's).
class ExamTemplateEmbedded : public ExamTemplateLogicTest
{
};

// A template saved while the embedded database's disk is full says so, and the stored template keeps its rows.
TEST_P(ExamTemplateEmbedded, ASaveOnAFullDiskSaysSoAndKeepsTheStoredTemplate)
{
    TExamTemplateStore store("CARD", "Administrator");
    TTemplateSettings s;
    s.Keyword = "ecg";
    s.NewQuestions = 3;
    store.SaveSettings("Finals", s);
    const QString before = TemplateRows(Db());
    // Makes sure the rows to compare with are really there; two empty texts would also be equal.
    ASSERT_TRUE(before.contains("Keyword=ecg")) << before.toStdString();
    // The child works on a copy, because filling the disk needs a file system of its own; the
    // test's database stays out of it.
    const TBackupInfo copy = BackupDatabase(Db(), TempPath("stored"), "stored.db", QString());

    const TFullDiskRun run = RunOnFullDisk("TemplateSaveOnFullDisk", copy.FileName, TempPath("full"));
    // The exit code 97 means that no such file system could be set up, which skips the test; the
    // child's own 98, for a disk that could not be filled, does not skip it.
    if (run.ExitCode == 97)
        GTEST_SKIP() << "no file system of the test's own can be mounted here";
    // Checks both halves of the promise: the save was reported as failed, and the rows with their
    // versions equal those taken before.
    ASSERT_TRUE(RefusedWithStateKept(run, before));
    EXPECT_TRUE(run.Lines[0].contains("disk is full")) << run.Lines[0].toStdString();
}

// Only this suite's own test runs here; the tests of the base class belong to its suite and are
// not repeated for the derived one.
INSTANTIATE_TEST_SUITE_P(ExamTemplateEmbedded, ExamTemplateEmbedded, ::testing::Values(TestBackend::SQLite),
                         TestBackendName);

} // namespace
