// The objective tree: nodes and their numbering, the bank's objective lists built from the objectives table or
// from the texts of its questions, and filing question numbers into the tree.
#include "model/Objective.h"
#include "data/SqlUtils.h"
#include "data/dmObjective.h"
#include "data/ovDataset.h"
#include "model/Bank.h"
#include "model/Course.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/model/BankTestSettings.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

namespace
{

// Checks the nodes of the objective tree by themselves, then the lists a bank builds from them in
// a database. Node and AddChild make trees in memory, while ObjectiveDb adds objective and
// question rows by SQL and loads bank CARD. BuildObjectiveList turns the rows into a tree or into
// drop-down texts, and AddQuestions then files question numbers into the tree that is there, so
// the tree must come first. A node is known by its level and its number within that level, and a
// parent is given as the number of a node on the level above.
std::unique_ptr<TCourse> Node(int level, int number, const QString &name = QString())
{
    auto n = std::make_unique<TCourse>();
    n->SetLevel(level);
    n->SetNumber(number);
    n->SetName(name.isEmpty() ? QStringLiteral("n%1_%2").arg(level).arg(number) : name);
    return n;
}

// The parent's list takes ownership. The raw pointer and the name are read before the move,
// because child is empty after it. The returned pointer is valid as long as the parent keeps the
// node.
TCourse *AddChild(TCourse &parent, std::unique_ptr<TCourse> child)
{
    TCourse *raw = child.get();
    const QString name = child->Name();
    parent.Items().AddObject(name, std::move(child));
    return raw;
}

TEST(CourseNode, CompareFollowsOnlyTheFirstChildAtEachLevel)
{
    TCourse a, b;
    a.SetLevel(0);
    b.SetLevel(0);
    EXPECT_TRUE(a.Compare(&b)) << "two leaves with the same level and number";
    EXPECT_FALSE(a.Compare(nullptr));
    TCourse *a1 = AddChild(a, Node(1, 1, "Alpha"));
    AddChild(a, Node(1, 2, "Beta"));
    EXPECT_FALSE(a.Compare(&b)) << "only one of them has children";
    // Alpha sorts before Beta, so these are the first children: number 3 here against number 1 in
    // the other tree.
    TCourse *b1 = AddChild(b, Node(1, 3, "Alpha"));
    AddChild(b, Node(1, 2, "Beta"));
    EXPECT_FALSE(a.Compare(&b)) << "first children differ although the later ones agree";
    b1->SetNumber(1);
    EXPECT_TRUE(a.Compare(&b));
    // The trees now differ at level 2 alone, 5 against 6. The full comparison reaches that, a
    // limit of 0 does not, and a limit of 1 does.
    AddChild(*a1, Node(2, 5));
    AddChild(*b1, Node(2, 6));
    EXPECT_FALSE(a.Compare(&b));
    EXPECT_TRUE(a.CompareLevel(&b, 0)) << "does not look below the given level";
    EXPECT_FALSE(a.CompareLevel(&b, 1));
}

TEST(CourseNode, ChildrenAreSortedWithoutCaseAndEveryChildOfAnEqualNameIsKept)
{
    TCourse node;
    AddChild(node, Node(1, 1, "beta"));
    AddChild(node, Node(1, 2, "Alpha"));
    AddChild(node, Node(1, 3, "ALPHA"));
    ASSERT_EQ(node.Items().Count(), 3) << "siblings of one name are distinct nodes";
    EXPECT_EQ(node.Items().Strings(2), "beta");
    // Sorting without case leaves the order of Alpha and ALPHA open, so their numbers are
    // collected and sorted before they are checked.
    QList<int> alphas{node.Items().Items(0)->Number(), node.Items().Items(1)->Number()};
    std::sort(alphas.begin(), alphas.end());
    EXPECT_EQ(alphas, QList<int>({2, 3}));
}

TEST(CourseNode, AssignAndAssignItemsCopyOneLevelDeep)
{
    TCourse source;
    source.SetLevel(1);
    source.SetNumber(4);
    source.SetParent(2);
    source.SetPercent(12.5f);
    TCourse *child = AddChild(source, Node(2, 1, "Skill"));
    AddChild(*child, Node(3, 1, "Subject"));
    // An entry with text but no node, the form in which question numbers are filed. It must be
    // copied too, which makes two entries below.
    source.Items().Add("17");
    TCourse copy;
    copy.Assign(&source);
    EXPECT_EQ(copy.Parent(), 2);
    EXPECT_EQ(copy.Percent(), 12.5f);
    // Assign copies the node's own fields and leaves the children out; AssignItems brings them in
    // a separate step.
    EXPECT_EQ(copy.Items().Count(), 0);
    copy.AssignItems(&source);
    ASSERT_EQ(copy.Items().Count(), 2);
    const int skill = copy.Items().IndexOf("Skill");
    ASSERT_NE(copy.Items().Items(skill), nullptr);
    EXPECT_NE(copy.Items().Items(skill), child) << "a node of its own";
    // The new Skill node comes without its child Subject, since the copy stops one level down.
    EXPECT_EQ(copy.Items().Items(skill)->Items().Count(), 0);
    // Level and parent go back to -1, not to 0, because 0 is the level of a domain.
    copy.Clear();
    EXPECT_EQ(copy.Level(), -1);
    EXPECT_EQ(copy.Parent(), -1);
}

// Fixture with a schema, two banks, test settings and the objective data module. The settings and
// the module work on the test's own connection, so they are made after the base class has opened
// it.
class ObjectiveDb : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip in the base SetUp returns here rather than ending this method, so it has to be
        // asked for before the connection is used.
        if (IsSkipped())
            return;
        fSettings = std::make_unique<TScopedTestSettings>(Db().connectionName());
        fObjectives = std::make_unique<TdmObjective>();
        fObjectives->SetDatabase(Db().connectionName(), dtADO);
        Exec("INSERT INTO [banks] ([filename], [name]) VALUES ('CARD', 'Cardiology'), ('NEUR', 'Neurology')");
    }
    void TearDown() override
    {
        // Released in the reverse order of creation and before the base class takes the database
        // down. After a skipped SetUp both pointers are empty and reset does nothing.
        fObjectives.reset();
        fSettings.reset();
        SchemaDbTest::TearDown();
    }
    // The parent is a number on the level above: level 2, number 1, parent 1 is a skill under
    // course 1. Numbers may repeat on different levels and in different banks.
    void AddObjective(int level, int number, int parent, const QString &name, const QString &bank = "CARD")
    {
        ExecSql(Db(),
                "INSERT INTO [objective] ([bank], [number], [description], [objlevel], [parent], [percent], "
                "[deleted]) VALUES (:bank, :number, :d, :level, :parent, 0, 'F')",
                {{":bank", bank}, {":number", number}, {":d", name}, {":level", level}, {":parent", parent}});
    }
    void AddQuestion(int number, int status, const QString &course, const QString &skill = QString(),
                     const QString &subject = QString(), const QString &objective = QString())
    {
        ExecSql(Db(),
                "INSERT INTO [qn] ([bank], [number], [version], [status], [course], [skill], [subject_memo], "
                "[objective]) VALUES ('CARD', :n, -1, :s, :c, :k, :j, :o)",
                {{":n", number}, {":s", status}, {":c", course}, {":k", skill}, {":j", subject}, {":o", objective}});
    }
    std::unique_ptr<TBank> LoadBank()
    {
        auto bank = std::make_unique<TBank>();
        // EXPECT_TRUE does not end the test, so a bank is returned even when loading fails.
        EXPECT_TRUE(bank->LoadFromDatabase(Db(), "CARD"));
        return bank;
    }

    std::unique_ptr<TScopedTestSettings> fSettings;
    std::unique_ptr<TdmObjective> fObjectives;
};

class Course : public ObjectiveDb
{
};

TEST_P(Course, ANewNodeTakesTheNextNumberOfItsLevelInItsBank)
{
    TovTable table(dtADO);
    table.SetTableName("objective");
    table.Open();
    // Saves a node that has no number yet and returns the number it was given. The row must be
    // appended first, because SaveToFile fills the current row.
    const auto save = [&](int level, const QString &bank) {
        TCourse node;
        node.SetBankName(bank);
        node.SetLevel(level);
        node.SetName("x");
        table.Append();
        EXPECT_TRUE(node.SaveToFile(&table));
        return node.Number();
    };
    EXPECT_EQ(save(2, "CARD"), 1) << "first of its level";
    for (int n = 1; n <= 5; ++n)
        AddObjective(1, n, 0, QStringLiteral("Course %1").arg(n));
    AddObjective(1, 9, 0, "Elsewhere", "NEUR");
    // CARD has courses 1 to 5, so the next is 6; course 9 of NEUR does not count. In NEUR the next
    // is 10, which shows that the highest number is raised by one rather than the rows being
    // counted.
    EXPECT_EQ(save(1, "CARD"), 6);
    EXPECT_EQ(save(1, "NEUR"), 10);

    TCourse found;
    found.SetLevel(1);
    found.SetNumber(3);
    // The courses were inserted by SQL after the table was opened, so it must be read again before
    // the search. No bank is set on the node, but number 3 of level 1 occurs in one bank alone.
    table.Refresh();
    ASSERT_TRUE(found.FindCourse(&table));
    ASSERT_TRUE(found.LoadFromFile(&table));
    EXPECT_EQ(found.Name(), "Course 3");
    EXPECT_FALSE(found.Deleted());
}

// Each level of the older objective tables names its node and its parent in columns of its own.
TEST_P(Course, OlderRowsAreReadIntoNodesOfTheirLevel)
{
    // One row per loader: the member function to call, the columns peculiar to that kind of row,
    // and the values the node must then hold.
    struct Case {
        bool (TCourse::*load)(TovDataset *);
        const char *columns;
        int level;
        const char *name;
        int parent;
        float percent;
    };
    // Each row offers 12.5 percent, but the domain and the exam loader leave the percentage at 0.
    // Subject and exam both become level 2, with their parent taken from domainno and from
    // subject. A domain has no parent, so 0 is expected.
    const Case cases[] = {
        {&TCourse::LoadFromDomain, "'Cardiology' AS [subdomain], 12.5 AS [percent]", 0, "Cardiology", 0, 0},
        {&TCourse::LoadFromSubject, "'Valves' AS [subject], 4 AS [domainno], 12.5 AS [percent]", 2, "Valves", 4, 12.5f},
        {&TCourse::LoadFromExam, "'Finals' AS [exam], 5 AS [subject], 12.5 AS [percent]", 2, "Finals", 5, 0},
        {&TCourse::LoadFromObjective, "'Murmurs' AS [objective], 6 AS [exam], 12.5 AS [percent]", 3, "Murmurs", 6,
         12.5f},
    };
    for (const Case &c : cases) {
        TovQuery row;
        // A SELECT without a table gives one row with just the columns the loader looks for, so
        // the older tables need not exist.
        row.SQL() << QStringLiteral("SELECT 'CARD' AS [bank], 7 AS [number], 'T' AS [deleted], %1").arg(c.columns);
        row.Open();
        TCourse node;
        ASSERT_TRUE((node.*c.load)(&row)) << c.name;
        EXPECT_EQ(node.BankName(), "CARD") << c.name;
        EXPECT_EQ(node.Number(), 7) << c.name;
        EXPECT_TRUE(node.Deleted()) << c.name;
        EXPECT_EQ(node.Level(), c.level) << c.name;
        EXPECT_EQ(node.Name(), c.name);
        EXPECT_EQ(node.Parent(), c.parent) << c.name;
        EXPECT_FLOAT_EQ(node.Percent(), c.percent) << c.name;
        // A null dataset must be refused with false.
        EXPECT_FALSE((node.*c.load)(nullptr)) << c.name;
    }
}

TH_INSTANTIATE_DB_TEST(Course);

class ObjectiveList : public ObjectiveDb
{
};

TEST_P(ObjectiveList, TheTreeIsBuiltFromTheTableParentsFirstWhateverOrderTheRowsWereStoredIn)
{
    (*fSettings)->ObjectivesTable = true;
    AddObjective(0, 1, 0, "Medicine");
    AddObjective(2, 1, 1, "Auscultation"); // stored before its course
    AddObjective(1, 1, 1, "Cardiology");
    AddObjective(2, 2, 1, "Examination");
    AddObjective(3, 1, 2, "Heart sounds");
    AddObjective(1, 2, 7, "No domain");
    AddObjective(0, 1, 0, "Other bank", "NEUR");
    fObjectives->dsCourse->SetIndexFieldNames("id"); // the rows in the order they were stored
    auto bank = LoadBank();
    bank->BuildObjectiveList(false);
    // The domain of NEUR has the same level and number as Medicine but must not appear in this
    // bank's list.
    ASSERT_EQ(bank->ObjectiveList().Count(), 1);
    const TCourse *medicine = bank->ObjectiveList().Items(0);
    // The course "No domain" names domain 7, which does not exist, so it is left out and
    // Cardiology is the one child.
    ASSERT_EQ(medicine->Items().Count(), 1);
    const TCourse *cardiology = medicine->Items().Items(0);
    EXPECT_EQ(cardiology->Name(), "Cardiology");
    ASSERT_EQ(cardiology->Items().Count(), 2);
    EXPECT_EQ(cardiology->Items().Strings(0), "Auscultation");
    EXPECT_EQ(cardiology->Items().Strings(1), "Examination");
    // Parent 2 of this level 3 row means skill 2, Examination, and not the course numbered 2.
    EXPECT_EQ(cardiology->Items().Items(1)->Items().Strings(0), "Heart sounds");
    EXPECT_EQ(fObjectives->dsCourse->IndexFieldNames(), "id") << "the table's own order is given back";
    EXPECT_FALSE(fObjectives->dsCourse->Active()) << "left closed as it was found";

    // Second run with the tables already open: building must not close what the caller opened.
    ASSERT_TRUE(bank->OpenObjectiveTables());
    bank->BuildObjectiveList(false);
    EXPECT_TRUE(fObjectives->dsCourse->Active()) << "left open as it was found";
}

TEST_P(ObjectiveList, DropDownTextsComeFromListedQuestionsWithoutBlanksOrRepeats)
{
    AddQuestion(1, qstActive, "Cardiology", "Examination", "Valves", "Murmurs");
    // Repeats the course in another case and has a blank skill and an empty objective; none of
    // these may add an entry.
    AddQuestion(2, qstActive, "cardiology", "  ", "Rhythm", "");
    AddQuestion(3, qstOmit, "Omitted course");
    AddQuestion(4, qstDeleted, "Deleted course");
    auto bank = LoadBank();
    bank->SkillList().Add("stale");
    bank->BuildObjectiveList(false);
    EXPECT_EQ(bank->SkillList().CommaText(), "stale") << "no drop-down lists and not forced: nothing changes";

    bank->BuildObjectiveList(true);
    // The first spelling is kept. Questions 3 and 4 are missing because omitted and deleted
    // questions are not listed.
    EXPECT_EQ(bank->CourseList().CommaText(), "Cardiology");
    EXPECT_EQ(bank->SkillList().CommaText(), "Examination");
    // The texts stand in the order of the questions, not in alphabetical order, and the stale
    // skill added above is gone after the build.
    EXPECT_EQ(bank->SubjectList().CommaText(), "Valves,Rhythm");
    EXPECT_EQ(bank->ObjectiveList().CommaText(), "Murmurs");
    // Skill numbers count from 1. There is one skill, so 2 lies past the end and gives an empty
    // text.
    EXPECT_EQ(bank->GetSkillName(1), "Examination");
    EXPECT_EQ(bank->GetSkillName(2), "");

    (*fSettings)->ShowOmit = true;
    (*fSettings)->DropDownLists = true;
    // With drop-down lists switched on the build needs no forcing. ShowOmit lets in the course of
    // question 3, while the deleted question 4 stays out. CommaText quotes an entry that has a
    // space in it.
    bank->BuildObjectiveList(false);
    EXPECT_EQ(bank->CourseList().CommaText(), "Cardiology,\"Omitted course\"");
}

TEST_P(ObjectiveList, QuestionsAreFiledAtTheDeepestNodeTheirObjectivesName)
{
    (*fSettings)->ObjectivesTable = true;
    AddObjective(0, 1, 0, "Medicine");
    AddObjective(1, 1, 1, "Cardiology");
    AddObjective(2, 1, 1, "Examination");
    AddQuestion(10, qstActive, "");
    AddQuestion(11, qstActive, "");
    AddQuestion(12, qstDeleted, "");
    AddQuestion(13, qstActive, "");
    // Question 10: a chain down to the skill; 11: the domain only; 12: not listed; 13: a course not in the tree.
    const int chains[][4] = {{10, 0, 0, 1}, {10, 0, 1, 1}, {10, 0, 2, 1}, {11, 0, 0, 1},
                             {12, 0, 0, 1}, {13, 0, 0, 1}, {13, 0, 1, 9}};
    // The four values are the question, the place in the chain, the level and the number on that
    // level.
    for (const auto &c : chains)
        ExecSql(Db(),
                "INSERT INTO [qnobjective] ([bank], [qnnumber], [qnversion], [itemnumber], [courseref], "
                "[objlevel], [objnumber]) VALUES ('CARD', :q, -1, -1, :r, :l, :n)",
                {{":q", c[0]}, {":r", c[1]}, {":l", c[2]}, {":n", c[3]}});
    auto bank = LoadBank();
    bank->BuildObjectiveList(false);
    // AddQuestions files into the existing nodes, so it must follow BuildObjectiveList.
    bank->AddQuestions();
    const TCourse *medicine = bank->ObjectiveList().Items(0);
    // Medicine holds question 11 beside Cardiology, so the course is found by name and not by
    // position.
    const TCourse *cardiology = medicine->Items().Items(medicine->Items().IndexOf("Cardiology"));
    const TCourse *examination = cardiology->Items().Items(0);
    EXPECT_GE(medicine->Items().IndexOf("11"), 0) << medicine->Items().CommaText().toStdString();
    // Question 13 names Medicine and then course 9, which is missing. It is not filed at all, not
    // even at the domain it did name.
    EXPECT_LT(medicine->Items().IndexOf("13"), 0);
    // Examination is the one entry here: question 10 is filed at the end of its chain and not at
    // the nodes on the way.
    EXPECT_EQ(cardiology->Items().Count(), 1);
    EXPECT_EQ(examination->Items().CommaText(), "10");
}

TEST_P(ObjectiveList, WithoutTheTableTheQuestionsOwnNumberColumnsNameThePath)
{
    auto bank = LoadBank();
    // The tree is made by hand because the setting for the objectives table is off. The child is
    // added before root is moved into the bank's list, since root is empty afterwards.
    auto root = Node(0, 1, "Medicine");
    AddChild(*root, Node(1, 2, "Cardiology"));
    bank->ObjectiveList().AddObject("Medicine", std::move(root));
    // 0 means no node on that level. Question 5 ends at course 2 of domain 1, question 6 asks for
    // course 3, which does not exist, and question 7 names nothing; so 5 alone is filed.
    Exec("INSERT INTO [qn] ([bank], [number], [version], [status], [domain_no], [course_no], [skill_no], "
         "[subject_no], [objective_no]) VALUES ('CARD', 5, -1, 2, 1, 2, 0, 0, 0), "
         "('CARD', 6, -1, 2, 1, 3, 0, 0, 0), ('CARD', 7, -1, 2, 0, 0, 0, 0, 0)");
    bank->AddQuestions();
    const TCourse *medicine = bank->ObjectiveList().Items(0);
    EXPECT_EQ(medicine->Items().CommaText(), "Cardiology") << "6 names a course that is not there";
    EXPECT_EQ(medicine->Items().Items(0)->Items().CommaText(), "5");
}

TEST_P(ObjectiveList, TheOlderHierarchyIsEmptyAndItsLookupsWorkOnWhatIsInMemory)
{
    auto bank = LoadBank();
    // Set to 9 so that the 1 expected after the build proves a reset and not a starting value.
    bank->SetNextDomainNo(9);
    bank->BuildDomainList();
    EXPECT_EQ(bank->DomainList().Count(), 0);
    EXPECT_EQ(bank->NextDomainNo(), 1);

    // The chain is put together from the bottom up, because each AddObject gives the object away
    // and leaves its pointer empty.
    auto domain = std::make_unique<TDomain>();
    auto subject = std::make_unique<TSubject>();
    subject->SetNumber(4);
    subject->SetName("Cardiology");
    auto exam = std::make_unique<Objective::TExamType>();
    auto objective = std::make_unique<TObjective>();
    objective->SetName("Murmurs");
    exam->Objectives().AddObject("Murmurs", std::move(objective));
    subject->Exams().AddObject("Finals", std::move(exam));
    domain->Subjects().AddObject("Cardiology", std::move(subject));
    bank->DomainList().AddObject("Medicine", std::move(domain));

    TCourse element;
    element.SetNumber(4);
    // The element carries a number alone, so subject 4 is found by that. The list is then filled
    // with the objectives beneath its exams, not with subject names.
    bank->BuildSubjectList(&element);
    EXPECT_EQ(bank->SubjectList().CommaText(), "Murmurs");
    bank->AddQuestionToObjective(31, "Cardiology", "Murmurs");
    // The subject has no objective called Rhythm, so question 32 is dropped without creating one,
    // and 31 stays alone below.
    bank->AddQuestionToObjective(32, "Cardiology", "Rhythm");
    TObjective *stored = bank->DomainList().Items(0)->Subjects().Items(0)->Exams().Items(0)->Objectives().Items(0);
    EXPECT_EQ(stored->Questions().CommaText(), "31");

    TBank copy;
    copy.Assign(bank.get());
    EXPECT_EQ(copy.DomainList().Count(), 1);
    EXPECT_NE(copy.DomainList().Items(0), bank->DomainList().Items(0)) << "a copy of each domain";
}

TH_INSTANTIATE_DB_TEST(ObjectiveList);

} // namespace
