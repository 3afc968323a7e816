// The objectives window on both backends: a tree built by hand, saved and read back; picking a chain; the
// questions asked before a node with linked questions changes; deleting and purging; leaving without saving; the
// report's pages and the workbook's cells.
#include "bankui/Objectives.h"
#include "data/dmObjective.h"
#include "document/ReportRenderers.h"
#include "model/Bank.h"
#include "model/Course.h"
#include "shell/OvdButtons.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/BankUiTestSupport.h"
#include "tests/document/ReportTestSupport.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace
{

// Drives TfrmObjectives against a test database and checks both what the widgets show and which
// rows end up in [objective], [qn] and [qnobjective]. Each test adds its rows first, then opens a
// window on the shared fBank, works it through its actions and buttons, and reads the tables back.
// Questions the window asks go to TScriptedDialogService, so a reply has to be queued before the
// action that raises the question. Labels are set after the bank is loaded, because the expected
// tooltips, hints and messages are built from them.
class ObjectivesWindow : public BankUiDbTest
{
protected:
    // When fSettings is null after the base set-up, neither the data module nor the bank is
    // created, and TearDown then just resets two empty pointers. The bank rows have to be inserted
    // before LoadFromDatabase looks for CARD, and Vocabulary comes last.
    void SetUp() override
    {
        BankUiDbTest::SetUp();
        if (!fSettings)
            return;
        fObjectives = std::make_unique<TdmObjective>();
        fObjectives->SetDatabase(Db().connectionName(), dtADO);
        Exec("INSERT INTO [banks] ([filename], [name]) VALUES ('CARD', 'Cardiology'), ('NEUR', 'Neurology')");
        fBank = std::make_unique<TBank>();
        ASSERT_TRUE(fBank->LoadFromDatabase(Db(), "CARD"));
        Vocabulary();
    }
    // Releases in the reverse order of SetUp: the bank, then the data module that was given the
    // connection name, and only then the base fixture.
    void TearDown() override
    {
        fBank.reset();
        fObjectives.reset();
        BankUiDbTest::TearDown();
    }
    // Loading a bank reads the vocabulary, so it is set afterwards.
    void Vocabulary()
    {
        TDefaults &d = *Defaults;
        // These words surface in the compared texts: DomainLabel gives "Add Domain", SkillLabel
        // gives "Delete Skill" and "have this Skill". Changing one here breaks expectations in
        // several tests.
        d.ObjectivesTable = true;
        d.DomainLabel = "Domain";
        d.CourseLabel = "Course";
        d.SkillLabel = "Skill";
        d.SubjectLabel = "Subject";
        d.ObjectiveLabel = "Objective";
        d.QuestionLabel = "Question";
    }
    // The parent is only a number; its level is understood to be one above. AddObjective(2, 2, 1,
    // "Examination") is therefore skill 2 under course 1, and a domain passes 0. Rows start
    // unmarked, with [deleted] as 'F'.
    void AddObjective(int level, int number, int parent, const QString &name, const QString &bank = "CARD")
    {
        Sql("INSERT INTO [objective] ([bank], [number], [description], [objlevel], [parent], [percent], [deleted]) "
            "VALUES (?, ?, ?, ?, ?, 0, 'F')",
            {bank, number, name, level, parent});
    }
    // A question filed at a chain of node numbers (domain first), in the link table and the old columns.
    void AddQuestion(int number, const std::vector<int> &chain)
    {
        // Levels the chain does not reach stay 0, which means not filed there. The chain may hold
        // at most five numbers, the size of this array. {1, 1, 3} gives the columns 1, 1, 3, 0, 0.
        int cols[5] = {0, 0, 0, 0, 0};
        for (size_t l = 0; l < chain.size(); ++l)
            cols[l] = chain[l];
        Sql("INSERT INTO [qn] ([bank], [number], [version], [status], [domain_no], [course_no], [skill_no], "
            "[subject_no], [objective_no]) VALUES ('CARD', ?, -1, ?, ?, ?, ?, ?, ?)",
            {number, int(qstActive), cols[0], cols[1], cols[2], cols[3], cols[4]});
        // One link row per level, with the same version -1 as the question row. A question at {1,
        // 1, 1} gets links 0/1, 1/1 and 2/1, so purging a skill can remove its link and leave
        // those of the domain and course.
        for (size_t l = 0; l < chain.size(); ++l)
            Sql("INSERT INTO [qnobjective] ([bank], [qnnumber], [qnversion], [itemnumber], [courseref], [objlevel], "
                "[objnumber]) VALUES ('CARD', ?, -1, -1, 1, ?, ?)",
                {number, int(l), chain[l]});
    }
    // Medicine > Cardiology > Auscultation (questions 1 to 7) and Examination; Surgery without courses.
    void SeedTree()
    {
        // Both skills name course 1 as their parent. The NEUR domain deliberately shares level 0
        // and number 1 with Medicine, so a query that forgot the bank would mix the two trees.
        AddObjective(0, 1, 0, "Medicine");
        AddObjective(1, 1, 1, "Cardiology");
        AddObjective(2, 1, 1, "Auscultation");
        AddObjective(2, 2, 1, "Examination");
        AddObjective(0, 2, 0, "Surgery");
        AddObjective(0, 1, 0, "Elsewhere", "NEUR");
        for (int n = 1; n <= 7; ++n)
            AddQuestion(n, {1, 1, 1});
    }
    // Gives each row as level/number<parent name deleted, such as "2/1<1 Auscultation F". Marked
    // rows are listed with T instead of being filtered out, so a test can tell a node that is
    // marked from one that is purged. The sort order makes whole lists comparable.
    QStringList Rows(const QString &bank = "CARD")
    {
        QStringList rows;
        QSqlQuery q = Sql("SELECT [objlevel], [number], [parent], [description], [deleted] FROM [objective] WHERE "
                          "[bank] = ? ORDER BY [objlevel], [number]",
                          {bank});
        while (q.next())
            rows << QStringLiteral("%1/%2<%3 %4 %5")
                        .arg(q.value(0).toInt())
                        .arg(q.value(1).toInt())
                        .arg(q.value(2).toInt())
                        .arg(q.value(3).toString(), q.value(4).toString());
        return rows;
    }
    // The window is not shown yet; the caller does that. HideCloseButton leaves OK as the way out,
    // so tests that need btnCancel build their own window instead.
    std::unique_ptr<TfrmObjectives> EditWindow()
    {
        auto form = std::make_unique<TfrmObjectives>();
        form->SetBank(fBank.get());
        form->SetShowMenus(true);
        form->HideCloseButton();
        return form;
    }
    // Follows the names down from the root item, which is not part of the path. An empty path
    // gives the root, a name that is not found gives null, and among siblings of one name the
    // first wins. Names are compared with the current text, so a renamed node must be looked up by
    // its new name.
    static QTreeWidgetItem *Node(TfrmObjectives &form, const QStringList &path)
    {
        QTreeWidgetItem *node = form.TreeView->topLevelItem(0);
        for (const QString &name : path) {
            QTreeWidgetItem *next = nullptr;
            for (int i = 0; node && i < node->childCount() && !next; ++i)
                if (node->child(i)->text(0) == name)
                    next = node->child(i);
            node = next;
        }
        return node;
    }
    // Types a name into the node being edited in place and presses Enter.
    static void TypeName(TfrmObjectives &form, const QString &name)
    {
        // Editors of earlier edits linger hidden until the event loop deletes them.
        QLineEdit *editor = nullptr;
        for (QLineEdit *e : form.TreeView->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_NE(editor, nullptr) << "no node is being edited";
        // setText replaces the whole name, whatever the editor was opened with.
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the view commits the edit from its event queue
    }
    // Walks depth first and indents by two spaces a level, so one string list checks names, order
    // and nesting together. The root stands first without indent.
    static QStringList Tree(QTreeWidgetItem *node, int depth = 0)
    {
        QStringList lines{QString(depth * 2, u' ') + node->text(0)};
        for (int i = 0; i < node->childCount(); ++i)
            lines << Tree(node->child(i), depth + 1);
        return lines;
    }

    std::unique_ptr<TdmObjective> fObjectives;
    std::unique_ptr<TBank> fBank;
};

// Starts from an empty CARD tree. Add works one level below the current node, and the node just
// typed stays current, so three Adds in a row make a domain, a course and a skill. Another domain
// needs the root to be made current first.
TEST_P(ObjectivesWindow, ATreeBuiltByHandIsSavedOnOkAndReadBack)
{
    AddObjective(0, 1, 0, "Elsewhere", "NEUR");
    auto form = EditWindow();
    form->show();
    EXPECT_EQ(form->windowTitle(), "Course Objectives");
    EXPECT_TRUE(form->tbObjectives->isVisibleTo(form.get()));
    EXPECT_FALSE(form->fraButtons->btnCancel->isVisibleTo(form.get())) << "OK takes the place of Close";
    EXPECT_EQ(form->HintLabel->text(), "Bank Name: Cardiology");
    EXPECT_EQ(form->actAddObjective->toolTip(), "Add Domain");
    EXPECT_FALSE(form->actDeleteObjective->isEnabled()) << "the root is never deleted";

    form->actAddObjective->trigger();
    // The ampersand has to come through unchanged in the hint, the stored row and the reloaded
    // tree, although Qt reads it as a shortcut mark in some captions.
    TypeName(*form, "Medicine & Surgery");
    EXPECT_EQ(form->HintLabel->text(), "Domain: Medicine & Surgery");
    EXPECT_TRUE(Rows().isEmpty()) << "a new node stays in the tree";
    form->actAddObjective->trigger(); // below the new domain: the domain is stored first
    EXPECT_EQ(Rows(), QStringList{"0/1<0 Medicine & Surgery F"});
    TypeName(*form, "Cardiology");
    form->actAddObjective->trigger();
    TypeName(*form, "Auscultation");
    // With a skill current, Add speaks of the level below it and Delete of the skill's own level.
    EXPECT_EQ(form->actAddObjective->toolTip(), "Add Subject");
    EXPECT_EQ(form->actDeleteObjective->toolTip(), "Delete Skill");
    form->TreeView->setCurrentItem(form->TreeView->topLevelItem(0));
    form->actAddObjective->trigger();
    TypeName(*form, "Anaesthetics");
    form->fraButtons->btnOK->click();

    // Anaesthetics was typed last but takes number 2 among the domains, and Rows sorts by level
    // first, so it comes before the course.
    EXPECT_EQ(Rows(), (QStringList{"0/1<0 Medicine & Surgery F", "0/2<0 Anaesthetics F", "1/1<1 Cardiology F",
                                   "2/1<1 Auscultation F"}));
    EXPECT_EQ(Rows("NEUR"), QStringList{"0/1<0 Elsewhere F"}) << "another bank's tree is not touched";

    auto again = EditWindow();
    again->show();
    EXPECT_EQ(
        Tree(again->TreeView->topLevelItem(0)),
        (QStringList{"Cardiology", "  Medicine & Surgery", "    Cardiology", "      Auscultation", "  Anaesthetics"}));
}

// A node is identified by its level and number, not by its name. If saving or loading matched
// siblings by name, the two Auscultation skills would merge and question 8 would end up with the
// other seven.
TEST_P(ObjectivesWindow, TwoSiblingsOfOneNameBothSurviveASaveAndAReload)
{
    SeedTree();
    AddObjective(2, 3, 1, "Auscultation"); // a second skill of the same name beside the first
    AddQuestion(8, {1, 1, 3});
    // Skill 3 is expected next to skill 1 and ahead of Examination, which has number 2, so the
    // order on screen is not that of the numbers.
    const QStringList expected{"Cardiology",         "  Medicine",        "    Cardiology", "      Auscultation",
                               "      Auscultation", "      Examination", "  Surgery"};
    {
        // The inner block destroys the first window before the list is rebuilt and a second window
        // opens on the same bank.
        auto form = EditWindow();
        form->show();
        EXPECT_EQ(Tree(form->TreeView->topLevelItem(0)), expected);
        form->fraButtons->btnOK->click();
    }
    EXPECT_EQ(Rows(), (QStringList{"0/1<0 Medicine F", "0/2<0 Surgery F", "1/1<1 Cardiology F", "2/1<1 Auscultation F",
                                   "2/2<1 Examination F", "2/3<1 Auscultation F"}));
    fBank->BuildObjectiveList(true);
    auto again = EditWindow();
    again->show();
    EXPECT_EQ(Tree(again->TreeView->topLevelItem(0)), expected);
    // Each keeps its own questions.
    const TCourse *cardiology = fBank->ObjectiveList().Items(0)->Items().Items(0);
    ASSERT_TRUE(cardiology);
    QStringList skills;
    // A skill's own entries in the list are its questions, so "1:7" reads as skill 1 with seven
    // questions and "3:1" as skill 3 with question 8 alone.
    for (int i = 0; i < cardiology->Items().Count(); ++i)
        if (const TCourse *skill = cardiology->Items().Items(i))
            skills << QStringLiteral("%1:%2").arg(skill->Number()).arg(skill->Items().Count());
    // Sorting makes the check independent of sibling order; as text it is enough while the numbers
    // have one digit.
    skills.sort();
    EXPECT_EQ(skills, (QStringList{"1:7", "2:0", "3:1"}));
}

TEST_P(ObjectivesWindow, PickModeReturnsTheChainFromTheDomainToTheChosenNode)
{
    SeedTree();
    TScriptedDialogService dialogs;
    // Both start as true and are expected false afterwards, so the test also fails if the driver
    // below never runs.
    bool okOnRoot = true, toolbar = true;
    QString title;
    // The driver is only queued here. It runs while PickCourseObjective has its dialog open, which
    // is why the captured variables can be checked once that call returns.
    dialogs.DriveDialog([&](QDialog &d) {
        auto &form = static_cast<TfrmObjectives &>(d);
        title = form.windowTitle();
        okOnRoot = form.fraButtons->btnOK->isEnabled();
        toolbar = form.tbObjectives->isVisibleTo(&form);
        EXPECT_FALSE(form.actAddObjective->isVisible());
        EXPECT_FALSE(form.actDeleteObjective->isVisible());
        EXPECT_EQ(Node(form, {"Medicine", "Cardiology", "Auscultation"})->childCount(), 0)
            << "no question numbers in pick mode";
        form.TreeView->setCurrentItem(Node(form, {"Medicine", "Cardiology", "Auscultation"}));
        EXPECT_TRUE(form.fraButtons->btnOK->isEnabled());
        form.fraButtons->btnOK->click();
    });
    std::unique_ptr<TCourse> chain = PickCourseObjective(nullptr, fBank.get(), nullptr);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    EXPECT_EQ(title, "Select Course Objectives");
    EXPECT_FALSE(okOnRoot) << "OK waits for a node below the root";
    EXPECT_FALSE(toolbar);
    ASSERT_NE(chain, nullptr);
    QStringList names;
    // The chain is a list made of tree nodes: each holds the next level as its first item, and the
    // last holds none. The caller owns the head through the unique_ptr.
    for (const TCourse *n = chain.get(); n; n = n->Items().Count() ? n->Items().Items(0) : nullptr)
        names << QStringLiteral("%1:%2 %3").arg(n->Level()).arg(n->Number()).arg(n->Name());
    EXPECT_EQ(names, (QStringList{"0:1 Medicine", "1:1 Cardiology", "2:1 Auscultation"}));

    // A double click on a node picks it; Close picks nothing.
    dialogs.DriveDialog([&](QDialog &d) {
        auto &form = static_cast<TfrmObjectives &>(d);
        // Pending events are worked off first so that the tree is laid out before the node's
        // rectangle is asked for.
        QCoreApplication::processEvents();
        QTreeWidgetItem *surgery = Node(form, {"Surgery"});
        const QRect at = form.TreeView->visualItemRect(surgery);
        // As with a real mouse, a plain click comes before the double click and makes Surgery
        // current. visualItemRect is in viewport coordinates, so the events go to the viewport.
        QTest::mouseClick(form.TreeView->viewport(), Qt::LeftButton, {}, at.center());
        QTest::mouseDClick(form.TreeView->viewport(), Qt::LeftButton, {}, at.center());
    });
    chain = PickCourseObjective(nullptr, fBank.get(), nullptr);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->Name(), "Surgery");
    EXPECT_EQ(chain->Items().Count(), 0);
    dialogs.DriveDialog([](QDialog &d) { static_cast<TfrmObjectives &>(d).fraButtons->btnCancel->click(); });
    // Cancelling gives a null pointer, not an empty chain, so callers have to test for it.
    EXPECT_EQ(PickCourseObjective(nullptr, fBank.get(), nullptr), nullptr);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
}

// Deletion has two stages. Confirming removes the node from the tree and sets its row to T at
// once; OK then purges the marked rows and clears the questions and links that referred to them.
TEST_P(ObjectivesWindow, DeletingANodeWithLinkedQuestionsAsksFirstAndOkPurgesIt)
{
    SeedTree();
    AddQuestion(10, {2}); // filed at a domain without courses
    auto form = EditWindow();
    form->show();
    TScriptedDialogService dialogs;
    dialogs.AnswerMessage(mrNo);
    form->TreeView->setCurrentItem(Node(*form, {"Medicine", "Cardiology", "Auscultation"}));
    EXPECT_TRUE(form->actDeleteObjective->isEnabled()) << "its entries are question numbers, not nodes";
    form->actDeleteObjective->trigger();
    ASSERT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).size(), 1u);
    // Seven questions are linked, but only the first five are listed before "(more...)".
    EXPECT_EQ(dialogs.Last().Text, "The following Questions have this Skill:\n1\n2\n3\n4\n5\n(more...)\nOK to "
                                   "delete it?");
    EXPECT_EQ(dialogs.Last().Buttons, TMsgDlgButtons(mbYes | mbNo));
    EXPECT_NE(Node(*form, {"Medicine", "Cardiology", "Auscultation"}), nullptr) << "No keeps the node";

    form->TreeView->setCurrentItem(Node(*form, {"Medicine", "Cardiology"}));
    EXPECT_FALSE(form->actDeleteObjective->isEnabled()) << "a node with children cannot be deleted";

    // A domain with a linked question asks like any other node.
    dialogs.AnswerMessage(mrYes);
    form->TreeView->setCurrentItem(Node(*form, {"Surgery"}));
    form->actDeleteObjective->trigger();
    // With a single linked question the sentence turns to the singular, and no "(more...)"
    // follows.
    EXPECT_EQ(dialogs.Last().Text, "The following Question has this Domain:\n10\nOK to delete it?");
    EXPECT_EQ(Node(*form, {"Surgery"}), nullptr);
    EXPECT_TRUE(Rows().contains("0/2<0 Surgery T")) << "marked at once";

    dialogs.AnswerMessage(mrYes);
    form->TreeView->setCurrentItem(Node(*form, {"Medicine", "Cardiology", "Auscultation"}));
    form->actDeleteObjective->trigger();
    form->fraButtons->btnOK->click();
    // Both marked rows are gone, not merely marked: Surgery with question 10 and Auscultation with
    // questions 1 to 7.
    EXPECT_EQ(Rows(), (QStringList{"0/1<0 Medicine F", "1/1<1 Cardiology F", "2/2<1 Examination F"}));
    QSqlQuery q = Sql("SELECT [number], [domain_no], [course_no], [skill_no] FROM [qn] WHERE [number] IN (1, 10) "
                      "ORDER BY [number]");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(QStringLiteral("%1 %2 %3").arg(q.value(1).toInt()).arg(q.value(2).toInt()).arg(q.value(3).toInt()),
              "1 1 0")
        << "a skill clears the skill column down";
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toInt(), 0) << "a domain clears all five";
    // The purged nodes' links go too, so the next node to take a purged number starts without questions.
    QSqlQuery links = Sql("SELECT [objlevel], [objnumber], COUNT(*) FROM [qnobjective] WHERE [bank] = 'CARD' "
                          "GROUP BY [objlevel], [objnumber] ORDER BY [objlevel], [objnumber]");
    QStringList kept;
    while (links.next())
        kept << QStringLiteral("%1/%2 x%3")
                    .arg(links.value(0).toInt())
                    .arg(links.value(1).toInt())
                    .arg(links.value(2).toInt());
    // Of the links, the seven at skill 1 and the one at domain 2 are gone. Questions 1 to 7 keep
    // their domain and course links, hence seven at each of those two levels.
    EXPECT_EQ(kept, (QStringList{"0/1 x7", "1/1 x7"}));
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
}

TEST_P(ObjectivesWindow, EditingANodeWithQuestionsAsksAndCloseAsksToSave)
{
    SeedTree();
    auto form = std::make_unique<TfrmObjectives>();
    form->SetBank(fBank.get());
    form->SetShowMenus(true);
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([&](QDialog &d) {
        auto &f = static_cast<TfrmObjectives &>(d);
        // This reply serves the question asked by the edit below. Examination has no questions, so
        // deleting it uses up no reply.
        dialogs.AnswerMessage(mrYes);
        f.TreeView->setCurrentItem(Node(f, {"Medicine", "Cardiology"}));
        f.actEditObjective->trigger();
        TypeName(f, "Heart");
        // Deleting a node and then leaving without saving puts its mark back.
        f.TreeView->setCurrentItem(Node(f, {"Medicine", "Heart", "Examination"}));
        f.actDeleteObjective->trigger();
        dialogs.AnswerMessage(mrCancel);
        f.fraButtons->btnCancel->click();
        EXPECT_TRUE(f.isVisible()) << "Cancel keeps the window";
        dialogs.AnswerMessage(mrNo);
        f.fraButtons->btnCancel->click();
    });
    EXPECT_EQ(DialogService().ExecDialog(*form), mrCancel);
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    // One question before the edit and the save question twice, first answered with Cancel and
    // then with No.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].Text, "The following Questions have this Course:\n1\n2\n3\n4\n5\n(more...)\nOK to edit it?");
    EXPECT_EQ(messages[1].Text, "Save changes to the Course Objectives?");
    EXPECT_EQ(messages[1].Buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel));
    EXPECT_TRUE(Rows().contains("1/1<1 Cardiology F")) << "the rename was not saved";
    // A deletion mark is written at once while a rename waits for the save, so leaving without
    // saving has to undo the mark in the database but can simply drop the rename.
    EXPECT_TRUE(Rows().contains("2/2<1 Examination F")) << "the deletion was taken back";

    // Close with Yes saves.
    auto second = std::make_unique<TfrmObjectives>();
    second->SetBank(fBank.get());
    second->SetShowMenus(true);
    dialogs.DriveDialog([&](QDialog &d) {
        auto &f = static_cast<TfrmObjectives &>(d);
        f.TreeView->setCurrentItem(Node(f, {"Surgery"}));
        f.actEditObjective->trigger(); // no questions: nothing asked
        TypeName(f, "General Surgery");
        // Queued only after the edit, which asks nothing here, so this reply is left for the save
        // question.
        dialogs.AnswerMessage(mrYes);
        f.fraButtons->btnCancel->click();
    });
    // The result is mrCancel although the changes were saved, so a caller cannot tell from it
    // whether anything was stored.
    EXPECT_EQ(DialogService().ExecDialog(*second), mrCancel);
    EXPECT_TRUE(Rows().contains("0/2<0 General Surgery F"));
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
}

TEST_P(ObjectivesWindow, PrintStoresPendingEditsAndWritesALandscapeReport)
{
    // An empty printer list keeps the test independent of the machine's printers. The override is
    // lifted again right after printing.
    SetInstalledPrintersOverride(QStringList());
    SeedTree();
    for (int n = 20; n < 80; ++n)
        AddQuestion(n, {1, 1, 2}); // enough lines for a second page
    auto form = EditWindow();
    form->show();
    form->TreeView->setCurrentItem(form->TreeView->topLevelItem(0));
    form->actAddObjective->trigger();
    TypeName(*form, "Paediatrics"); // not saved yet: Print stores it
    const QString pdf = TempPath("objectives.pdf");
    TScriptedDialogService dialogs;
    QString proposed;
    dialogs.DriveDialog([&](QDialog &d) {
        // The proposed name is read before setText overwrites it. The widgets are found by object
        // name, and findChild gives null for a name that no longer exists.
        proposed = d.findChild<QLineEdit *>("edtFile")->text();
        d.findChild<QRadioButton *>("rbFile")->click();
        d.findChild<QLineEdit *>("edtFile")->setText(pdf);
        d.findChild<QPushButton *>("btnOK")->click();
    });
    form->actPrint->trigger();
    SetInstalledPrintersOverride(std::nullopt);
    EXPECT_TRUE(proposed.endsWith("Course Objectives.pdf")) << proposed.toStdString();
    // The new domain takes number 3, after Medicine and Surgery.
    EXPECT_TRUE(Rows().contains("0/3<0 Paediatrics F"));
    EXPECT_EQ(form->ReportTitle(), "Course Objectives");

    const QString info = reporttest::PdfInfo(pdf);
    // 842 x 595 points is A4 on its side.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+842 x 595"))) << info.toStdString();

    const QString text = reporttest::PdfText(pdf);
    for (const char *expected : {"Course Objectives", "Cardiology", "Domain", "Course", "Skill", "Subject", "Objective",
                                 "Question", "Auscultation", "Printed on", "Page 1", "Page 2"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected;

    const TReportDocument *doc = form->ReportSystem().LastDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->PageCount(), 3) << "60 questions of a skill run over three pages";
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+3"))) << info.toStdString();
    EXPECT_EQ(doc->Pages[0].Orientation, QPageLayout::Landscape);
    // Each line of the first page as its texts; the second page repeats the path of the line it continues.
    auto lineTexts = [&](int page) {
        // Runs that follow each other with exactly the same Top form one line, joined by "|".
        // Starting at -1 makes the first run open a line.
        QStringList lines;
        double top = -1;
        for (const TReportItem *run : doc->TextRuns(page)) {
            if (run->Top != top)
                lines << QString();
            top = run->Top;
            lines.last() += (lines.last().isEmpty() ? "" : "|") + run->Content;
        }
        return lines;
    };
    const QStringList first = lineTexts(0), second = lineTexts(1);
    EXPECT_TRUE(first.contains("Domain|Course|Skill|Subject|Objective|Question")) << first.join("\n").toStdString();
    // The path is printed once with its first question; question 2 then stands alone on its line,
    // which is what the next check looks for as a whole line.
    EXPECT_TRUE(first.contains("Medicine|Cardiology|Auscultation|1")) << first.join("\n").toStdString();
    EXPECT_TRUE(first.contains("2"));
    EXPECT_TRUE(second.contains("Domain|Course|Skill|Subject|Objective|Question"));
    // The row below the heading is the first data row. Were the heading absent, indexOf would give
    // -1 and this would point at row 0.
    const int continued = int(second.indexOf("Domain|Course|Skill|Subject|Objective|Question")) + 1;
    ASSERT_LT(continued, second.size());
    EXPECT_TRUE(second[continued].startsWith("Medicine|Cardiology|Examination|")) << second.join("\n").toStdString();
    const QStringList last = lineTexts(2);
    // The two pages are searched together, so the test does not depend on where the page break
    // falls around Surgery.
    EXPECT_TRUE((second + last).contains("Surgery")) << "a domain without entries ends its own line";
    EXPECT_TRUE(last.contains("Paediatrics")) << last.join("\n").toStdString();
}

TEST_P(ObjectivesWindow, ExportWritesTheTreeAsLastLoadedIntoAWorkbook)
{
    SeedTree();
    auto form = EditWindow();
    form->show();
    form->TreeView->setCurrentItem(Node(*form, {"Surgery"}));
    form->actEditObjective->trigger();
    TypeName(*form, "Renamed later"); // not saved: the export shows the tree as loaded
    const QString file = TempPath("CARDObjectives.xlsx");
    TScriptedDialogService dialogs;
    // The export asks for a file name first and reports completion afterwards, so both replies are
    // queued before it is triggered.
    dialogs.AnswerFile({file});
    dialogs.AnswerMessage(mrOK);
    form->actExport->trigger();
    const auto files = dialogs.RequestsOf(TScriptedDialogService::TKind::File);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].FileKind, TFileDialogKind::Save);
    EXPECT_EQ(dialogs.Last().Text, "Export Complete\r\n" + file);

    // A workbook is a zip archive of XML parts. Text cells hold an index into the shared strings,
    // so both parts are needed to read the sheet.
    const QString sheet = reporttest::ZipMember(file, "xl/worksheets/sheet1.xml");
    const QString strings = reporttest::ZipMember(file, "xl/sharedStrings.xml");
    QStringList shared;
    QRegularExpression si("<t[^>]*>([^<]*)</t>");
    for (auto it = si.globalMatch(strings); it.hasNext();)
        shared << it.next().captured(1);
    // Every cell as "A1=text"; numbers as they stand.
    QStringList cells;
    QRegularExpression cell("<c r=\"([A-Z]+[0-9]+)\"( s=\"\\d+\")?( t=\"s\")?><v>([^<]*)</v></c>");
    for (auto it = cell.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        // A cell typed "s" is looked up by its index, so value 0 gives the first shared string. A
        // cell without that type, such as F2 with question number 1, keeps its own value.
        cells << m.captured(1) + "=" + (m.captured(3).isEmpty() ? m.captured(4) : shared.value(m.captured(4).toInt()));
    }
    EXPECT_EQ(cells.mid(0, 6),
              (QStringList{"A1=Domain", "B1=Course", "C1=Skill", "D1=Subject", "E1=Objective", "F1=Question No."}));
    // Blank cells do not appear, so F2 follows C2 directly. Row 3 has only its question number, as
    // the path is written just once.
    EXPECT_EQ(cells.mid(6, 5), (QStringList{"A2=Medicine", "B2=Cardiology", "C2=Auscultation", "F2=1", "F3=2"}));
    // Questions 1 to 7 fill rows 2 to 8, so Examination, which has none, gets row 9 and Surgery
    // row 10. Nothing follows, hence no A11.
    EXPECT_TRUE(cells.contains("C9=Examination")) << cells.join(" ").toStdString();
    EXPECT_TRUE(cells.contains("A10=Surgery")) << cells.join(" ").toStdString();
    EXPECT_FALSE(sheet.contains("A11"));
    EXPECT_TRUE(sheet.contains("<c r=\"A1\" s=\"1\"")) << "the heading row has the bold format";
    EXPECT_TRUE(reporttest::ZipMember(file, "xl/styles.xml").contains("<b/>"));
    EXPECT_TRUE(sheet.contains("<cols>"));
}

TH_INSTANTIATE_DB_TEST(ObjectivesWindow);

} // namespace
