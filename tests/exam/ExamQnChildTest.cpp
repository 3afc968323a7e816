// The examination-questions view with its sub-test pane and move dialog, driven offscreen on both databases:
// what a version lists and which commands it offers, moves by button, dialog and drop (also in a stored version
// with its item rows), removal with linked questions and of one extended-matching item, random order, the test
// flag while another workstation edits the bank question, sub-test filtering, adding chosen questions, and that
// a refresh writes nothing.
#include "exam/ExamQnChild.h"
#include "bankui/Columns.h"
#include "data/Lock.h"
#include "data/SqlDialect.h"
#include "data/User.h"
#include "exam/ExamQnListModel.h"
#include "exam/MoveQuestion.h"
#include "exam/SubTestChild.h"
#include "model/Bank.h"
#include "model/DisplayQuestion.h"
#include "model/exam/ExamQnList.h"
#include "shell/MainFormIntf.h"
#include "shell/ScriptedDialogService.h"
#include "shell/SharedActions.h"
#include "tests/common/HeadingSupport.h"
#include "tests/exam/ExamTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <map>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

const char *const kExamQnActions[] = {
    "actExamQnSelect",  "actExamQnRemove",     "actExamQnView",        "actExamQnItems",       "actExamQnPrint",
    "actExamQnPreview", "actExamQnMoveUp",     "actExamQnMoveDown",    "actExamQnMove",        "actExamQnRandomise",
    "actExamQnTest",    "actExamQnShowBankNo", "actExamQnShowTestQns", "actExamQnShowColumns", "actRefresh"};

// A main window holding only the shared actions and the menu the view binds.
class TExamQnTestMainForm : public TTestMainForm
{
public:
    TExamQnTestMainForm() : TTestMainForm({std::begin(kExamQnActions), std::end(kExamQnActions)}, {"mnuExamQn"}) {}
};

class ExamQnChildView : public ExamDbTest
{
protected:
    void SetUp() override
    {
        ExamDbTest::SetUp();
        if (!fSettings)
            return;
        RecordAudit();
        Defaults->TestQnLabel = "Test";
        Defaults->ItemLabel = "Item";
        fMain = std::make_unique<TExamQnTestMainForm>();
        fAdmin.SetUserName("Administrator");
        fAdmin.SetDescription("Ada Administrator");
        fAdmin.SetUserLevel(ulAdministrator);
        fAdmin.SetPrivileges(DefaultUserPrivs(ulAdministrator));
        // Number, bank number, title and the test flag, in that order.
        for (TShowType *c : Defaults->StandardColumns())
            if (c)
                c->sVisible = false;
        int position = 0;
        for (TShowType *c :
             {Defaults->ColumnNumber(), Defaults->ColumnBankNo(), Defaults->ColumnTitle(), Defaults->ColumnTestQn()}) {
            c->sVisible = true;
            c->sPosition = position++;
        }
        Defaults->ColumnTitle()->sWidth = 2000;
    }
    void TearDown() override
    {
        fPane.reset();
        fView.reset();
        fHost.reset();
        fMain.reset();
        ExamDbTest::TearDown();
    }
    // Five single-answer questions A..E (bank numbers 11..15) in positions 1..5 of the working copy.
    std::unique_ptr<TExam> FiveQuestions(int examNo = 1)
    {
        auto exam = StoreExam(examNo);
        for (int i = 0; i < 5; ++i) {
            auto q = StoreQuestion(qsSingleCA, 11 + i, 4);
            Place(*exam, *q, i + 1);
        }
        return exam;
    }
    TfrmExamQnChild &Show(TExam &exam, int version = -1, int versions = 1, TUser *user = nullptr)
    {
        fPane.reset();
        fView.reset();
        fHost = std::make_unique<QWidget>();
        fHost->resize(900, 400);
        fView = std::make_unique<TfrmExamQnChild>();
        fPane = std::make_unique<TfrmSubTestChild>();
        fPane->SetExam(&exam);
        fPane->SetExamQnView(fView.get());
        fView->SetSubTestPane(fPane.get());
        fView->SetCurrentUser(user ? user : &fAdmin);
        fView->SetCurrentExam(&exam);
        fView->SetCurrentVersion(version);
        fView->SetVersions(versions);
        fView->Embed(fHost.get());
        fHost->show();
        fView->show();
        return *fView;
    }
    QAction *Action(const char *name) const { return fMain->Action(QString::fromLatin1(name)); }
    QString Cell(int row, int column) const { return fView->ExamQnModel->index(row, column).data().toString(); }
    int Rows() const { return fView->ExamQnModel->rowCount(); }
    // The bank numbers of a version in order, as "11 12 13".
    QString Order(int examNo, int version = -1)
    {
        QStringList numbers;
        for (const QString &row : QuestionRows(examNo, version))
            numbers << row.section(':', 1, 1);
        return numbers.join(' ');
    }
    // The bank numbers the view lists.
    QString Listed() const
    {
        QStringList numbers;
        for (int r = 0; r < Rows(); ++r)
            numbers << QString::number(fView->ExamQnModel->Row(r)->BankQnNo());
        return numbers.join(' ');
    }
    QString Changer(int examNo)
    {
        QSqlQuery q = Sql("SELECT [changedby] FROM [dbo].[exams] WHERE [examno] = ?", {examNo});
        return q.next() ? q.value(0).toString() : QStringLiteral("(gone)");
    }
    // The stored user status of a bank question: letters A to Z are 1 to 26.
    int UserStatus(int number)
    {
        return Count("SELECT [userst] FROM [dbo].[qn] WHERE [bank] = 'BANKA' AND [number] = ? AND [version] = -1",
                     {number});
    }
    QString LastMessage()
    {
        const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        return messages.empty() ? QString() : messages.back().Text;
    }
    // Answers the move dialog: after the displayed number, the beginning of the list with 0, or what it
    // offers with -1.
    std::function<void(QDialog &)> MoveAfter(int number, int *offered = nullptr)
    {
        return [=](QDialog &d) {
            auto *spin = d.findChild<QSpinBox *>("speQuestion");
            if (offered)
                *offered = spin->value();
            if (number == 0)
                d.findChild<QRadioButton *>("rbStart")->setChecked(true);
            else if (number > 0)
                spin->setValue(number);
            d.findChild<QPushButton *>("btnOK")->click();
        };
    }
    void Shot(const char *name)
    {
        if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
            fHost->grab().save(dir + "/" + QLatin1String(name) + ".png");
    }

    TScriptedDialogService fDialogs;
    std::unique_ptr<TExamQnTestMainForm> fMain;
    TUser fAdmin;
    std::unique_ptr<QWidget> fHost;
    std::unique_ptr<TfrmExamQnChild> fView;
    std::unique_ptr<TfrmSubTestChild> fPane;
};

TEST_P(ExamQnChildView, AVersionIsListedWithItsColumnsAndCommandsAndARefreshWritesNothing)
{
    auto exam = FiveQuestions();
    exam->SetStartQn(101);
    Sql("UPDATE [dbo].[exams] SET [changedby] = 'Someone Earlier', [startqn] = 101 WHERE [examno] = 1");
    TfrmExamQnChild &view = Show(*exam);
    EXPECT_EQ(view.windowTitle(), "Close Exam");
    EXPECT_TRUE(fMain->Menu("mnuExamQn")->menuAction()->isVisible());
    ASSERT_EQ(Rows(), 5);
    EXPECT_EQ(view.ExamQnModel->headerData(0, Qt::Horizontal).toString(), "Number");
    EXPECT_EQ(Cell(0, 0), "101");
    EXPECT_EQ(Cell(4, 0), "105");
    EXPECT_EQ(Cell(2, 1), "13");
    EXPECT_EQ(Cell(2, 2), "Question 13");
    // A width beyond the limit is shown and kept at the limit.
    EXPECT_EQ(view.lvExamQns->columnWidth(2), 650);
    EXPECT_EQ(Defaults->ColumnTitle()->Width(cfExamQnChild), 650);
    EXPECT_EQ(fMain->Status, "5 Questions in this Exam");
    // The first row is selected: no Up, but everything else an administrator may do.
    EXPECT_FALSE(Action("actExamQnMoveUp")->isEnabled());
    for (const char *name : {"actExamQnRemove", "actExamQnView", "actExamQnPreview", "actExamQnPrint",
                             "actExamQnMoveDown", "actExamQnMove", "actExamQnRandomise"})
        EXPECT_TRUE(Action(name)->isEnabled()) << name;
    EXPECT_EQ(ActionTag(Action("actExamQnPrint")), 1);
    // Adding runs the question selector on the working copy.
    EXPECT_TRUE(Action("actExamQnSelect")->isEnabled());
    view.SelectRows({4});
    EXPECT_TRUE(Action("actExamQnMoveUp")->isEnabled());
    EXPECT_FALSE(Action("actExamQnMoveDown")->isEnabled());
    view.SelectRows({1, 3});
    EXPECT_FALSE(Action("actExamQnRemove")->isEnabled());
    EXPECT_TRUE(Action("actExamQnMove")->isEnabled());
    Shot("examqn-view");

    // Refreshing reads again and leaves the examination's row as it was.
    view.RefreshData(nullptr);
    EXPECT_EQ(Changer(1), "Someone Earlier");

    // A viewer sees the questions but changes nothing; a locked examination keeps its content.
    TUser viewer;
    viewer.SetUserName("Viewer");
    viewer.SetUserLevel(ulViewer);
    viewer.SetPrivileges(DefaultUserPrivs(ulViewer));
    Show(*exam, -1, 1, &viewer);
    EXPECT_TRUE(Action("actExamQnView")->isEnabled());
    for (const char *name : {"actExamQnRemove", "actExamQnMoveDown", "actExamQnMove", "actExamQnRandomise"})
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    fView->RefreshData(nullptr);
    EXPECT_EQ(Changer(1), "Someone Earlier");
    exam->SetStatus(esActive);
    Show(*exam);
    EXPECT_FALSE(Action("actExamQnRemove")->isEnabled());
    EXPECT_FALSE(Action("actExamQnMoveDown")->isEnabled());
}

TEST_P(ExamQnChildView, MovesByButtonDialogAndDropRenumberTheWorkingCopyAndStampTheExamination)
{
    auto exam = FiveQuestions();
    exam->SetStartQn(101);
    TfrmExamQnChild &view = Show(*exam);
    // Up twice from position 3.
    view.SelectRows({2});
    Action("actExamQnMoveUp")->trigger();
    EXPECT_EQ(Order(1), "11 13 12 14 15");
    ASSERT_EQ(view.SelectedRows(), std::vector<int>{1});
    Action("actExamQnMoveUp")->trigger();
    EXPECT_EQ(Order(1), "13 11 12 14 15");
    EXPECT_EQ(Listed(), "13 11 12 14 15");
    EXPECT_EQ(Changer(1), "Ada Administrator");
    EXPECT_TRUE(AuditLines.contains("Moved Questions in Exam 1 version 1"));
    Action("actExamQnMoveDown")->trigger();
    EXPECT_EQ(Order(1), "11 13 12 14 15");

    // The dialog offers the displayed numbers; "after 102" puts the two selected rows at the third place.
    view.SelectRows({0, 2});
    int offered = 0;
    fDialogs.DriveDialog(MoveAfter(102, &offered));
    Action("actExamQnMove")->trigger();
    EXPECT_EQ(offered, 101);
    EXPECT_EQ(Order(1), "13 14 11 12 15");
    EXPECT_EQ(view.SelectedRows(), (std::vector<int>{2, 3}));
    // The beginning of the list.
    view.SelectRows({4});
    fDialogs.DriveDialog(MoveAfter(0));
    Action("actExamQnMove")->trigger();
    EXPECT_EQ(Order(1), "15 13 14 11 12");

    // A drop onto the row at position 4 offers the number before it and moves the row to that place.
    view.SelectRows({0});
    ASSERT_TRUE(view.AcceptsDrop());
    std::unique_ptr<QMimeData> dragged(view.ExamQnModel->mimeData({view.ExamQnModel->index(0, 0)}));
    EXPECT_TRUE(view.ExamQnModel->canDropMimeData(dragged.get(), Qt::MoveAction, -1, -1, {}));
    fDialogs.DriveDialog(MoveAfter(-1, &offered));
    view.DropOnRow(3);
    EXPECT_EQ(offered, 103);
    EXPECT_EQ(Order(1), "13 14 11 15 12");
    QMimeData foreign;
    foreign.setText("11");
    EXPECT_FALSE(view.ExamQnModel->canDropMimeData(&foreign, Qt::MoveAction, -1, -1, {}));

    // A drop outside the rows moves nothing.
    const int messages = int(fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size());
    fDialogs.AnswerMessage(mrOK);
    view.SelectRows({1});
    view.DropOnRow(-1);
    EXPECT_EQ(int(fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size()), messages + 1);
    EXPECT_EQ(Order(1), "13 14 11 15 12");
    EXPECT_EQ(view.SelectedRows(), std::vector<int>{1});
    // The dialog's last choice, after the last question, is the last place; so is a place beyond the list.
    view.SelectRows({0});
    fDialogs.DriveDialog([](QDialog &d) {
        auto *spin = d.findChild<QSpinBox *>("speQuestion");
        spin->selectAll();
        QTest::keyClicks(spin, "105");
        QTest::keyClick(spin, Qt::Key_Return);
    });
    Action("actExamQnMove")->trigger();
    EXPECT_EQ(int(fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size()), messages + 1);
    EXPECT_EQ(Order(1), "14 11 15 12 13");
    EXPECT_EQ(view.SelectedRows(), std::vector<int>{4});
    view.SelectRows({1});
    view.RenumberQuestions(9);
    EXPECT_EQ(Order(1), "14 15 12 13 11");
    view.SelectRows({1});

    // The examination deleted meanwhile: told, nothing written.
    Sql("UPDATE [dbo].[exams] SET [status] = 4 WHERE [examno] = 1");
    fDialogs.AnswerMessage(mrOK);
    Action("actExamQnMoveDown")->trigger();
    EXPECT_EQ(LastMessage(), "Exam 'Finals 1' not found.");
    EXPECT_EQ(Order(1), "14 15 12 13 11");
}

TEST_P(ExamQnChildView, AStoredVersionIsReorderedWhileLockedWithItsItemRowsAndNeverLosesQuestions)
{
    auto exam = StoreExam(2);
    auto a = StoreQuestion(qsSingleCA, 21, 4);
    auto m = StoreQuestion(qsMultipleTF, 22, 4);
    Select(*m, {1, 3});
    auto c = StoreQuestion(qsSingleCA, 23, 4);
    for (int version : {-1, 0}) {
        Place(*exam, *a, 1, version);
        Place(*exam, *m, 2, version);
        Place(*exam, *c, 3, version);
    }
    exam->SetStatus(esActive);
    Sql("UPDATE [dbo].[exams] SET [status] = 2 WHERE [examno] = 2");
    const QStringList itemsBefore = ItemRows(2, 0);
    ASSERT_EQ(itemsBefore, (QStringList{"10002.1", "10002.3"}));

    TfrmExamQnChild &view = Show(*exam, 0, 2);
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(fMain->Status, "3 Questions in Version 2 of this Exam") << "the version shown is named";
    EXPECT_FALSE(Action("actExamQnRemove")->isEnabled());
    EXPECT_FALSE(Action("actExamQnSelect")->isEnabled());
    view.SelectRows({1});
    EXPECT_TRUE(Action("actExamQnMoveUp")->isEnabled());
    Action("actExamQnMoveUp")->trigger();
    EXPECT_EQ(Order(2, 0), "22 21 23");
    EXPECT_EQ(ItemRows(2, 0), (QStringList{"10001.1", "10001.3"}));
    // The working copy is untouched.
    EXPECT_EQ(Order(2, -1), "21 22 23");
    EXPECT_EQ(ItemRows(2, -1), (QStringList{"2.1", "2.3"}));
    EXPECT_TRUE(AuditLines.contains("Moved Questions in Exam 2 version 2"));

    // Random order on the server keeps every row and the items with their question.
    fDialogs.AnswerMessage(mrYes);
    Action("actExamQnRandomise")->trigger();
    QStringList order = Order(2, 0).split(' ');
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (QStringList{"21", "22", "23"}));
    const int mtfAt = Order(2, 0).split(' ').indexOf("22") + 1;
    EXPECT_EQ(ItemRows(2, 0),
              (QStringList{QStringLiteral("%1.1").arg(10000 + mtfAt), QStringLiteral("%1.3").arg(10000 + mtfAt)}));
    EXPECT_TRUE(AuditLines.contains("Randomized Exam 2 version 2"));
    EXPECT_EQ(fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).back().Text,
              "Randomise Question Order.\n\rAre you sure?");
}

TEST_P(ExamQnChildView, RemovingAsksOnceForEachLinkedQuestionAndOneExtendedMatchingItemCanGoAlone)
{
    auto exam = StoreExam(3);
    exam->SetStartQn(1);
    auto a = NewStyleQuestion(qsSingleCA, 1, 4, 31, "BANKA");
    a->SetTitle("Question 31");
    a->SetStatus(qstActive);
    a->Linked().Add("33");
    a->Linked().Add("34"); // not in the examination
    InsertQuestion(*a);
    auto b = StoreQuestion(qsSingleCA, 32, 4);
    auto c = StoreQuestion(qsSingleCA, 33, 4);
    auto x = StoreQuestion(qsExtended, 35, 3);
    Select(*x, {0, 1, 2});
    Place(*exam, *a, 1);
    Place(*exam, *b, 2);
    Place(*exam, *c, 3);
    Place(*exam, *x, 4);
    ASSERT_EQ(Order(3), "31 32 33 35 35 35");

    TfrmExamQnChild &view = Show(*exam);
    view.SelectRows({0});
    fDialogs.AnswerMessage(mrYes).AnswerMessage(mrNo);
    Action("actExamQnRemove")->trigger();
    const auto asked = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Text, "Do you want to remove Exam Question number 1.");
    EXPECT_EQ(asked[1].Text, "Question 1 is linked to Question 3.\nDo you want to remove Exam Question number 3.");
    EXPECT_EQ(Order(3), "32 33 35 35 35");
    EXPECT_EQ(Listed(), "32 33 35 35 35");
    EXPECT_TRUE(AuditLines.contains("Deleted Question 31 in Bank 'BANKA' from Exam 3 version 1"));
    EXPECT_EQ(Changer(3), "Ada Administrator");

    // The first of the three items alone: the others move up one place.
    view.SelectRows({2});
    fDialogs.AnswerMessage(mrYes).AnswerMessage(mrNo);
    Action("actExamQnRemove")->trigger();
    EXPECT_EQ(fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).back().Text,
              "Remove all Items in this Question?");
    EXPECT_EQ(QuestionRows(3, -1), (QStringList{"1:32:0", "2:33:0", "3:35:2", "4:35:3"}));

    // Saying No to the first question removes nothing.
    view.SelectRows({0});
    fDialogs.AnswerMessage(mrNo);
    Action("actExamQnRemove")->trigger();
    EXPECT_EQ(Order(3), "32 33 35 35");
}

TEST_P(ExamQnChildView, TheTestFlagChangesTheStatusUnlessAnotherWorkstationEditsTheQuestion)
{
    Defaults->TestQnStatus = "T";
    Defaults->UnlockStatus = "A";
    auto exam = FiveQuestions(4);
    TfrmExamQnChild &view = Show(*exam);
    QAction *test = Action("actExamQnTest");
    ASSERT_TRUE(test->isVisible()) << "the test column is shown";
    view.SelectRows({1});
    ASSERT_TRUE(test->isEnabled());
    test->trigger();
    EXPECT_EQ(Cell(1, 3), "Yes");
    EXPECT_TRUE(test->isChecked());
    EXPECT_EQ(QuestionRows(4, -1).size(), 5);
    EXPECT_EQ(UserStatus(12), 20) << "T";
    EXPECT_TRUE(AuditLines.contains("Test Question 12 in Bank 'BANKA' for Exam 4 version 1"));

    // Another workstation is editing question 12: the flag goes, the status stays, and the user is told why.
    QSqlDatabase other = OpenSecondConnection();
    TQuestion held;
    held.SetBankName("BANKA");
    held.SetNumber(12);
    TLock lock(other, "Question", 0, "Editor", held.LockObject(), "qn");
    ASSERT_TRUE(lock.Obtain());
    fDialogs.AnswerMessage(mrOK);
    view.SelectRows({1});
    test->trigger();
    EXPECT_EQ(Cell(1, 3), "");
    EXPECT_TRUE(LastMessage().contains("being edited by Editor")) << LastMessage().toStdString();
    EXPECT_EQ(UserStatus(12), 20) << "T";
    // Free again: clearing the flag moves the question out of the test status.
    lock.Release();
    view.SelectRows({1});
    test->trigger();
    test->trigger();
    EXPECT_EQ(Cell(1, 3), "");
    EXPECT_EQ(UserStatus(12), 1) << "A";
}

// Another workstation locks the examination while this view still shows it open to changes: adding, removing,
// moving and the test flag are refused with a message instead of changing a locked examination behind the
// lock's back.
TEST_P(ExamQnChildView, AnExaminationLockedElsewhereMeanwhileTakesNoChangeOfItsQuestions)
{
    auto exam = FiveQuestions(8);
    StoreQuestion(qsSingleCA, 16, 4);
    TfrmExamQnChild &view = Show(*exam);
    {
        QSqlDatabase other = OpenSecondConnection();
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE exams SET status = %1 WHERE examno = 8").arg(int(esActive))));
    }
    size_t seen = 0;
    const auto refused = [&](const char *what) {
        const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        ASSERT_GT(messages.size(), seen) << what << ": nothing was said";
        seen = messages.size();
        EXPECT_TRUE(messages.back().Text.contains("Exam 8 has been locked"))
            << what << ": " << messages.back().Text.toStdString();
        EXPECT_EQ(Order(8), "11 12 13 14 15") << what;
    };

    TDisplayQuestionList chosen;
    chosen.SetBankName("BANKA");
    TDisplayQuestionCondition numbers;
    numbers.Numbers = {16};
    chosen.Fill({dqoItems}, numbers);
    ASSERT_EQ(chosen.Count(), 1);
    chosen.Items(0)->SetExamStatus(estSelected);
    fDialogs.AnswerMessage(mrOK);
    view.AddChosenQuestions(chosen);
    refused("add");

    view.SelectRows({0});
    fDialogs.AnswerMessage(mrYes).AnswerMessage(mrOK);
    Action("actExamQnRemove")->trigger();
    refused("remove");

    fDialogs.AnswerMessage(mrOK);
    view.SelectRows({1});
    Action("actExamQnMoveUp")->trigger();
    refused("move");

    fDialogs.AnswerMessage(mrOK);
    view.SelectRows({1});
    QAction *test = Action("actExamQnTest");
    ASSERT_TRUE(test->isEnabled()) << "the view still shows the examination as it was opened";
    test->trigger();
    refused("test flag");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[examqn] WHERE [examno] = 8 AND [testqn] = 'T'"), 0);
    EXPECT_EQ(fDialogs.Remaining(), 0);
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_P(ExamQnChildView, TheSubTestPaneNarrowsTheListAndTellsASubTestFromTheRootByItsNode)
{
    Defaults->SubTestField = "course";
    auto exam = StoreExam(5);
    const char *courses[] = {"Anatomy", "Finals 5", "anatomy", "", "Physiology"};
    for (int i = 0; i < 5; ++i) {
        auto q = NewStyleQuestion(qsSingleCA, 1, 3, 51 + i, "BANKA");
        q->SetCourse(QLatin1String(courses[i]));
        q->SetStatus(qstActive);
        InsertQuestion(*q);
        Place(*exam, *q, i + 1);
    }
    TfrmExamQnChild &view = Show(*exam);
    QTreeWidget *tree = fPane->tvwSubTests;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Finals 5");
    QStringList children;
    for (int i = 0; i < root->childCount(); ++i)
        children << root->child(i)->text(0);
    EXPECT_EQ(children, (QStringList{"Anatomy", "Finals 5", "Physiology"}));
    EXPECT_EQ(fPane->windowTitle(), "Hide Sub Tests");

    tree->setCurrentItem(root->child(0));
    EXPECT_EQ(view.CurrentSubTest(), "Anatomy");
    EXPECT_EQ(Listed(), "51 53");
    EXPECT_EQ(fMain->Status, "2 Questions in this sub-test");
    EXPECT_FALSE(view.ShowButtons());
    EXPECT_FALSE(Action("actExamQnMoveDown")->isEnabled());
    EXPECT_FALSE(view.AcceptsDrop());
    // The sub-test that carries the examination's name is a sub-test all the same.
    tree->setCurrentItem(root->child(1));
    EXPECT_EQ(Listed(), "52");
    tree->setCurrentItem(root);
    EXPECT_EQ(view.CurrentSubTest(), "");
    EXPECT_EQ(Listed(), "51 52 53 54 55");
    EXPECT_TRUE(view.ShowButtons());
    EXPECT_EQ(fMain->Status, "5 Questions in this Exam");
}

TEST_P(ExamQnChildView, ChosenQuestionsAreAddedWithTheirItemsAndOnesAlreadyThereAreListed)
{
    auto exam = StoreExam(6);
    auto a = StoreQuestion(qsSingleCA, 61, 4);
    Place(*exam, *a, 1);
    StoreQuestion(qsMultipleTF, 62, 4);
    StoreQuestion(qsSingleCA, 63, 4);
    TfrmExamQnChild &view = Show(*exam);
    ASSERT_EQ(Rows(), 1);

    TDisplayQuestionList chosen;
    chosen.SetBankName("BANKA");
    TDisplayQuestionCondition numbers;
    numbers.Numbers = {61, 62, 63};
    chosen.Fill({dqoItems}, numbers);
    ASSERT_EQ(chosen.Count(), 3);
    for (int i = 0; i < chosen.Count(); ++i) {
        TDisplayQuestion *entry = chosen.Items(i);
        entry->SetExamStatus(estSelected);
        if (entry->Number() == 62)
            entry->SelectedItems().Add("2");
    }
    fDialogs.DriveDialog([](QDialog &d) { d.reject(); });
    const QStringList lines = view.AddChosenQuestions(chosen);
    EXPECT_EQ(lines, QStringList{"Bank Question 61 already exists as Exam Question 1."});
    EXPECT_EQ(Order(6), "61 62 63");
    EXPECT_EQ(Listed(), "61 62 63");
    EXPECT_EQ(ItemRows(6, -1), QStringList{"2.2"});
    EXPECT_TRUE(AuditLines.contains("Added Question 62 from Bank 'BANKA' to Exam 6 version 1"));
    EXPECT_EQ(Changer(6), "Ada Administrator");
    EXPECT_EQ(fDialogs.Remaining(), 0) << "the lines are shown";
}

// The questions whose items the examination chooses go in as copies read in full, read together: adding twice
// as many reads them in the same statements.
TEST_P(ExamQnChildView, QuestionsWhoseItemsAreChosenAreReadTogetherWhenTheyAreAdded)
{
    std::map<QString, long long> profiles[2];
    for (int size = 1; size <= 2; ++size) {
        SCOPED_TRACE(size);
        auto exam = StoreExam(30 + size);
        TfrmExamQnChild &view = Show(*exam);
        TDisplayQuestionCondition numbers;
        for (int k = 0; k < 4 * size; ++k) {
            StoreQuestion(qsMultipleTF, 100 * size + k, 4);
            numbers.Numbers << 100 * size + k;
        }
        TDisplayQuestionList chosen;
        chosen.SetBankName("BANKA");
        chosen.Fill({dqoItems}, numbers);
        ASSERT_EQ(chosen.Count(), 4 * size);
        for (int i = 0; i < chosen.Count(); ++i) {
            chosen.Items(i)->SetExamStatus(estSelected);
            chosen.Items(i)->SelectedItems().Add(QString::number(1 + i % 3));
        }
        SetStatementProfile(&profiles[size - 1]);
        const QStringList lines = view.AddChosenQuestions(chosen);
        SetStatementProfile(nullptr);
        EXPECT_TRUE(lines.isEmpty());
        QStringList items;
        for (int i = 0; i < 4 * size; ++i)
            items << QStringLiteral("%1.%2").arg(i + 1).arg(1 + i % 3);
        EXPECT_EQ(ItemRows(30 + size, -1), items);
    }
    // What is read for the questions (not what is written for each of them) does not grow with them.
    QString grown;
    for (const auto &[sql, count] : profiles[1])
        if (sql.trimmed().startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive) && count != profiles[0][sql])
            grown += QStringLiteral("%1 then %2 x %3\n").arg(profiles[0][sql]).arg(count).arg(sql.left(200));
    EXPECT_TRUE(grown.isEmpty()) << grown.toStdString();
}

QStringList gDebugNotes;
void CollectDebugNote(QtMsgType, const QMessageLogContext &, const QString &message)
{
    gDebugNotes << message;
}

// The selector's preview fills the program's one column chooser for itself while the view waits: the view still
// stores its widths when the chosen questions come in, without a note, and each list keeps and shows its own.
TEST_P(ExamQnChildView, TheSelectorsPreviewAndTheViewEachKeepTheirColumnWidths)
{
    TfrmColumns chooser; // the program's one chooser while it exists
    auto exam = FiveQuestions();
    StoreQuestion(qsSingleCA, 21, 4);
    StoreQuestion(qsSingleCA, 22, 4);
    TBank bank;
    bank.SetFileName("BANKA");
    // The bank is the open one already, so the selector keeps the columns set up here.
    Defaults->SetBank(bank.FileName());
    TfrmExamQnChild &view = Show(*exam);
    view.SetCurrentBank(&bank);
    ASSERT_EQ(view.ExamQnModel->headerData(2, Qt::Horizontal).toString(), "Title");
    view.lvExamQns->horizontalHeader()->resizeSection(2, 300);

    // Picks the question in the selector and ticks it in the preview, whose title column is first given
    // width when that is not 0; the preview's title width as it opened.
    const auto pick = [&](int number, int width) {
        int opened = -1;
        fDialogs.DriveDialog([number](QDialog &d) {
            auto *numbers = d.findChild<QPlainTextEdit *>("edtNumber");
            ASSERT_NE(numbers, nullptr);
            numbers->clear(); // the last search is offered again
            QTest::keyClicks(numbers, QString::number(number));
            QTest::mouseClick(d.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        });
        fDialogs.DriveDialog([&](QDialog &preview) {
            auto *list = preview.findChild<QTableView *>("lvQuestions");
            ASSERT_NE(list, nullptr);
            int title = -1;
            for (int c = 0; c < list->model()->columnCount(); ++c)
                if (list->model()->headerData(c, Qt::Horizontal).toString() == "Title")
                    title = c;
            ASSERT_GE(title, 0);
            opened = list->columnWidth(title);
            if (width > 0)
                list->horizontalHeader()->resizeSection(title, width);
            list->setCurrentIndex(list->model()->index(0, 0));
            QTest::keyClick(list, Qt::Key_Space);
            QTest::mouseClick(preview.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        });
        Action("actExamQnSelect")->trigger();
        return opened;
    };
    gDebugNotes.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CollectDebugNote);
    pick(21, 180);
    EXPECT_EQ(Listed(), "11 12 13 14 15 21");
    EXPECT_EQ(view.lvExamQns->columnWidth(2), 300) << "the preview's width is not the view's";
    EXPECT_EQ(pick(22, 0), 180) << "the preview reads back its own width";
    qInstallMessageHandler(previous);
    EXPECT_EQ(Listed(), "11 12 13 14 15 21 22");
    EXPECT_EQ(view.lvExamQns->columnWidth(2), 300);
    EXPECT_EQ(Defaults->ColumnTitle()->Width(cfExamQnChild), 300);
    EXPECT_EQ(Defaults->ColumnTitle()->Width(cfPreview), 180);
    EXPECT_TRUE(gDebugNotes.filter("Unable to save columns").isEmpty()) << gDebugNotes.join("\n").toStdString();
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

// Every heading of the list opens whole, "Marker Question" and "Bank Question Number" among them, though their
// stored widths (the 100 pixels they open with) are narrower than their text, at the program's font and a larger
// one; a column wider than its heading keeps its width.
TEST_P(ExamQnChildView, EveryColumnHeadingOpensWhole)
{
    Defaults->TestQnLabel = "Marker";
    int position = 0;
    for (TShowType *c :
         {Defaults->ColumnNumber(), Defaults->ColumnTestQn(), Defaults->ColumnBankNo(), Defaults->ColumnTitle()}) {
        c->sPosition = position++;
        c->SetWidth(cfExamQnChild, 100);
    }
    auto exam = FiveQuestions();
    const QFont before = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    for (const double scale : {1.0, 1.15}) {
        SCOPED_TRACE(scale);
        QFont font = before;
        font.setPointSizeF(before.pointSizeF() * scale);
        QApplication::setFont(font);
        TfrmExamQnChild &view = Show(*exam);
        QHeaderView *header = view.lvExamQns->horizontalHeader();
        const QStringList cut = testsupport::CutHeadings(*header);
        EXPECT_TRUE(cut.isEmpty()) << cut.join("; ").toStdString();
        QStringList captions;
        for (int c = 0; c < header->count(); ++c)
            captions << view.ExamQnModel->headerData(c, Qt::Horizontal).toString();
        EXPECT_TRUE(captions.contains("Marker Question")) << captions.join('|').toStdString();
        EXPECT_TRUE(captions.contains("Bank Question Number")) << captions.join('|').toStdString();
        EXPECT_EQ(header->sectionSize(int(captions.indexOf("Number"))), 100);
        Shot(scale == 1.0 ? "examqn-headings" : "examqn-headings-larger");
    }
}

// Another user deletes the bank while its questions are listed in the selector: none of the chosen questions go
// into the examination, which would otherwise name questions nobody can open, and the user is told why.
TEST_P(ExamQnChildView, TheSelectorAddsNothingFromABankAnotherUserDeletedMeanwhile)
{
    auto exam = FiveQuestions(9);
    StoreQuestion(qsSingleCA, 21, 4);
    StoreQuestion(qsSingleCA, 22, 4);
    TBank bank;
    bank.SetFileName("BANKA");
    Defaults->SetBank(bank.FileName());
    TfrmExamQnChild &view = Show(*exam);
    view.SetCurrentBank(&bank);
    fDialogs
        .DriveDialog([](QDialog &d) {
            auto *numbers = d.findChild<QPlainTextEdit *>("edtNumber");
            ASSERT_NE(numbers, nullptr);
            numbers->clear();
            QTest::keyClicks(numbers, "21");
            QTest::keyClick(numbers, Qt::Key_Return);
            QTest::keyClicks(numbers, "22");
            QTest::mouseClick(d.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        })
        .DriveDialog([&](QDialog &preview) {
            auto *list = preview.findChild<QTableView *>("lvQuestions");
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->model()->rowCount(), 2);
            for (int row = 0; row < 2; ++row) {
                list->setCurrentIndex(list->model()->index(row, 0));
                QTest::keyClick(list, Qt::Key_Space);
            }
            QSqlDatabase other = OpenSecondConnection();
            QSqlQuery q(other);
            ASSERT_TRUE(
                q.exec(QStringLiteral("UPDATE banks SET status = %1 WHERE filename = 'BANKA'").arg(int(bsDeleted))))
                << q.lastError().text().toStdString();
            QTest::mouseClick(preview.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        })
        .AnswerMessage(mrOK);
    Action("actExamQnSelect")->trigger();
    EXPECT_EQ(Order(9), "11 12 13 14 15");
    EXPECT_EQ(Listed(), "11 12 13 14 15");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[examqn] WHERE [examno] = 9 AND [bankqnno] IN (21, 22)"), 0);
    EXPECT_TRUE(AuditLines.filter("Added Question").isEmpty());
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
    EXPECT_EQ(fDialogs.Remaining(), 0);
    const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].Text.contains("Bank 'BANKA' has been deleted by another user, so no Questions were added "
                                          "to Exam 9"))
        << messages[0].Text.toStdString();
}

// Items: the item preview shows the row's chosen items ticked; OK stores the new choice in one transaction with
// its audit line, and a locked examination opens it read-only and stores nothing.
TEST_P(ExamQnChildView, ItemsChosenInTheItemPreviewAreStoredForTheRow)
{
    auto exam = StoreExam(7);
    auto m = StoreQuestion(qsMultipleTF, 71, 4);
    Select(*m, {1, 2});
    Place(*exam, *m, 1);
    TfrmExamQnChild &view = Show(*exam);
    ASSERT_EQ(Rows(), 1);
    view.SelectRows({0});
    ASSERT_TRUE(Action("actExamQnItems")->isEnabled());
    QStringList ticked;
    fDialogs.DriveDialog([&ticked](QDialog &d) {
        auto *items = d.findChild<QTreeWidget *>("lvItems");
        ASSERT_NE(items, nullptr);
        for (int i = 0; i < items->topLevelItemCount(); ++i)
            if (items->topLevelItem(i)->checkState(0) == Qt::Checked)
                ticked << QString::number(i);
        items->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        items->topLevelItem(3)->setCheckState(0, Qt::Checked);
        d.findChild<QPushButton *>("btnOK")->click();
    });
    Action("actExamQnItems")->trigger();
    EXPECT_EQ(ticked, QStringList({"1", "2"}));
    EXPECT_EQ(ItemRows(7, -1), QStringList({"1.2", "1.3"}));
    EXPECT_TRUE(AuditLines.contains("Items edited in Exam 7 version 1 Question 71 from Bank 'BANKA'."))
        << AuditLines.join("; ").toStdString();

    Sql("UPDATE [dbo].[exams] SET [status] = ? WHERE [examno] = 7", {int(esActive)});
    exam->SetStatus(esActive);
    fDialogs.DriveDialog([](QDialog &d) {
        auto *items = d.findChild<QTreeWidget *>("lvItems");
        items->topLevelItem(0)->setCheckState(0, Qt::Checked);
        d.findChild<QPushButton *>("btnOK")->click();
    });
    Action("actExamQnItems")->trigger();
    EXPECT_EQ(ItemRows(7, -1), QStringList({"1.2", "1.3"}));
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_P(ExamQnChildView, ViewShowsTheBankQuestionReadOnlyAndSaysSoWhenItIsGone)
{
    auto exam = FiveQuestions(9);
    TfrmExamQnChild &view = Show(*exam);
    view.SelectRows({2});
    QString form, title, notice;
    bool okShown = true;
    const auto look = [&](QDialog &d) {
        form = d.objectName();
        title = d.windowTitle();
        okShown = d.findChild<QPushButton *>("btnOK") && d.findChild<QPushButton *>("btnOK")->isVisible();
        notice = d.findChild<QLabel *>("lblButtons") ? d.findChild<QLabel *>("lblButtons")->text() : QString();
        d.reject();
    };
    fDialogs.DriveDialog(look);
    Action("actExamQnView")->trigger();
    EXPECT_EQ(form, "frmQuestionEdit");
    EXPECT_FALSE(okShown) << "read-only";
    EXPECT_TRUE(title.contains("13")) << title.toStdString();
    EXPECT_EQ(notice, "Read only: shown from the Exam; change it in its Bank.");
    // In a locked examination the editor says so.
    exam->SetStatus(esActive);
    fDialogs.DriveDialog(look);
    Action("actExamQnView")->trigger();
    EXPECT_EQ(notice, "Read only: the Exam is locked.");
    exam->SetStatus(esInactive);

    Sql("DELETE FROM [dbo].[qn] WHERE [number] = 13");
    fDialogs.AnswerMessage(mrOK);
    Action("actExamQnView")->trigger();
    EXPECT_EQ(LastMessage(), "Error opening question");
}

TEST(MoveQuestionDialog, OffersTheDisplayedNumbersAndTheBeginningOfTheList)
{
    TScriptedDialogService dialogs;
    const QString label = Defaults->QuestionLabel;
    Defaults->QuestionLabel = "Question";
    for (bool start : {false, true}) {
        TfrmMoveQuestion dialog;
        dialog.FirstQuestion = 101;
        dialog.LastQuestion = 120;
        int offered = 0, lowest = 0, highest = 0;
        QString caption;
        dialogs.DriveDialog([&](QDialog &d) {
            auto *spin = d.findChild<QSpinBox *>("speQuestion");
            offered = spin->value();
            lowest = spin->minimum();
            highest = spin->maximum();
            caption = d.windowTitle();
            if (start)
                d.findChild<QRadioButton *>("rbStart")->setChecked(true);
            EXPECT_EQ(spin->isEnabled(), !start);
            d.findChild<QPushButton *>("btnOK")->click();
        });
        ASSERT_EQ(DialogService().ExecDialog(dialog), mrOK);
        EXPECT_EQ(caption, "Move Question(s)");
        EXPECT_EQ(offered, 101);
        EXPECT_EQ(lowest, 101);
        EXPECT_EQ(highest, 120);
        EXPECT_EQ(dialog.ToQuestion, start ? 100 : 101);
    }
    Defaults->QuestionLabel = label;
}

TH_INSTANTIATE_DB_TEST(ExamQnChildView);

} // namespace
