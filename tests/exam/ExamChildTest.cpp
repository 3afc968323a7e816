// The examinations view and its dialogs, driven offscreen through object names on both databases: the list,
// New and Edit (with a number change that keeps the questions), Delete and Undelete with their rights, Delete
// Version, Save As, New Version, Lock and Unlock of the bank questions; and its action table without a widget.
#include "exam/ExamChild.h"
#include "bankui/BankOverview.h"
#include "bankui/HigherWindows.h"
#include "data/Lock.h"
#include "data/User.h"
#include "document/OvRichEdit.h"
#include "document/QuestionReport.h"
#include "exam/ExamChildLogic.h"
#include "model/exam/ExamStore.h"
#include "shell/MainFormIntf.h"
#include "shell/OvDBGrid.h"
#include "shell/ScriptedDialogService.h"
#include "shell/SharedActions.h"
#include "tests/common/TestSupport.h"
#include "tests/exam/ExamTestSupport.h"
#include "tests/model/QuestionTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

// The names that the view and the tests look up on the main form. A test reaches an action through
// Action(name), so an action missing from this list cannot be driven here.
const char *const kExamActions[] = {"actExamNew",           "actExamDelete",   "actExamEdit",         "actExamUndelete",
                                    "actExamSaveAs",        "actExamOpen",     "actExamNewVersion",   "actExamPrint",
                                    "actExamLock",          "actExamUnlock",   "actExamExport",       "actExamImport",
                                    "actExamVersionReport", "actExamOverview", "actExamViewAuditLog", "actRefresh"};

// A main window that only holds the shared actions and menus the view binds.
class TExamTestMainForm : public TTestMainForm
{
public:
    TExamTestMainForm()
        : TTestMainForm({std::begin(kExamActions), std::end(kExamActions)},
                        {"mnuExam", "mnuExamDeleteVersion", "mnuExamOpenVersion", "mnuExamPrintVersion"})
    {
    }
};

void MakeUser(TUser &user, TUserLevel level, const char *name = "Administrator")
{
    // The level is set first and the default rights of that level follow. A test that needs
    // narrower rights calls SetPrivileges again afterwards, which replaces the whole set.
    user.SetUserName(QString::fromLatin1(name));
    user.SetDescription(QStringLiteral("Ada %1").arg(QLatin1String(name)));
    user.SetUserLevel(level);
    user.SetPrivileges(DefaultUserPrivs(level));
}

// Fills the named line edit (as a user would) in a dialog.
void Type(QDialog &d, const char *name, const QString &text)
{
    auto *edit = d.findChild<QLineEdit *>(QString::fromLatin1(name));
    ASSERT_NE(edit, nullptr) << name;
    // Selecting everything makes the first key replace the old text instead of adding to it. The
    // text goes in as key presses, so the edit's own input filter applies, which setText would
    // pass by.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}
// A picture of the window for a person to look at, when the run asks for them.
void Shot(QWidget &w, const char *name)
{
    // Without TH_APP_SHOTS this does nothing. Otherwise the picture is saved under the given name
    // as a PNG; the folder has to exist, because saving does not create it.
    if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
        w.grab().save(dir + "/" + QLatin1String(name) + ".png");
}
void PressOK(QDialog &d)
{
    // The click is handled before this returns, so a caller can check straight away whether the
    // dialog stayed open. The dialog must have a button named btnOK.
    d.findChild<QPushButton *>("btnOK")->click();
}

// Holds one examinations view over the exams table, together with the main form, user and bank it
// works with. Tests queue dialog callbacks and message answers in fDialogs, trigger an action, and
// then compare the grid, the database and the audit lines. The queue has to be filled before the
// trigger, because modal dialogs run inside it.
class ExamChildView : public ExamDbTest
{
protected:
    void SetUp() override
    {
        ExamDbTest::SetUp();
        // The base class can leave the settings empty, and then there is nothing to build the view
        // on, so the rest of the setup is left out.
        if (!fSettings)
            return;
        RecordAudit();
        fMain = std::make_unique<TExamTestMainForm>();
        // The view lists the rows of this query through fTable, which wraps fRows. The update
        // table is named separately from the command text.
        fRows.SetCommandType(cmdText);
        fRows.SetCommandText("SELECT * FROM [dbo].[exams]");
        fRows.SetUpdateTable("exams");
        fTable.SetADODataset(&fRows);
        MakeUser(fAdmin, ulAdministrator);
        fBank.SetFileName("BANKA");
        fBank.SetName("Bank BANKA");
    }
    void TearDown() override
    {
        // The view goes first, since it holds pointers to the table, the user and the bank. It
        // also goes before its host: a Qt parent deletes its children, so a view parented to the
        // host would otherwise be deleted twice. The rows are closed before the base class takes
        // the database down.
        fView.reset();
        fHost.reset();
        fRows.Close();
        fMain.reset();
        ExamDbTest::TearDown();
    }
    // Builds a fresh view in a fresh host for the given user. Each call destroys the view before
    // it, so a reference from an earlier call dangles; a test that calls Show again goes on
    // through fView. The user is handed over by pointer and has to outlive the view.
    TfrmExamChild &Show(TUser &user)
    {
        fView.reset();
        fHost = std::make_unique<QWidget>();
        fHost->resize(1000, 500);
        fView = std::make_unique<TfrmExamChild>();
        fView->SetExamTable(&fTable);
        fView->SetCurrentUser(&user);
        fView->SetCurrentBank(&fBank);
        fView->Embed(fHost.get());
        fHost->show();
        fView->show();
        return *fView;
    }
    QAction *Action(const char *name) const { return fMain->Action(QString::fromLatin1(name)); }
    // Reads what the grid shows, which can lag behind the database until the view is refreshed.
    // Status below asks the database instead, and several tests depend on that difference.
    QString Cell(int row, int column) const { return fView->dbgExams->model()->index(row, column).data().toString(); }
    int Rows() const { return fView->dbgExams->model()->rowCount(); }
    int Status(int examNo) { return Count("SELECT [status] FROM [dbo].[exams] WHERE [examno] = ?", {examNo}); }
    // Gives the text of the newest message box, or an empty string if there was none. The requests
    // add up over the whole test, so an old text can still be the last one; tests that must prove
    // a new message appeared count the requests as well.
    QString LastMessage()
    {
        const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        return messages.empty() ? QString() : messages.back().Text;
    }

    TScriptedDialogService fDialogs;
    std::unique_ptr<TExamTestMainForm> fMain;
    TRecordset fRows;
    TovDataset fTable{dtADO};
    TUser fAdmin;
    TBank fBank;
    std::unique_ptr<QWidget> fHost;
    std::unique_ptr<TfrmExamChild> fView;
};

// Follows one examination through its life, each step building on the rows the step before left:
// number 5 is created, renumbered to 9, refused as 12, deleted, and restored.
TEST_P(ExamChildView, AnExaminationIsCreatedEditedWithANewNumberDeletedAndRestored)
{
    // Examination 4 is the highest number stored, which is why New proposes 5 further down.
    StoreExam(4);
    auto q1 = StoreQuestion(qsSingleCA, 11, 4);
    auto q2 = StoreQuestion(qsSingleCA, 12, 4);
    TfrmExamChild &view = Show(fAdmin);
    EXPECT_EQ(view.windowTitle(), "Close Exams");
    ASSERT_EQ(Rows(), 1);
    EXPECT_TRUE(fMain->Menu("mnuExam")->menuAction()->isVisible());
    const QStringList titles = {"Number", "Date",   "Questions",    "Versions",
                                "Style",  "Locked", "Primary Bank", "Exam Name"};
    // The position in the titles list is the column number, so this pins the order of the columns
    // as well as their names.
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(view.dbgExams->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);

    // New: the proposed number follows the highest; the details dialog comes next, then the row is written.
    QString proposed;
    fDialogs
        .DriveDialog([&](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), "New Exam");
            // The text is copied out inside the callback because the dialog is gone once the
            // trigger returns.
            proposed = d.findChild<QLineEdit *>("edtNumber")->text();
            EXPECT_EQ(d.findChild<QLineEdit *>("edtName")->text(), "New Exam");
            Type(d, "edtName", "Cardiology finals");
            PressOK(d);
        })
        .DriveDialog([&](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), "Edit Exam");
            EXPECT_EQ(d.findChild<QLineEdit *>("edtName")->text(), "Cardiology finals");
            // A new examination has no history to show yet; the same label is checked as not
            // hidden when the stored examination is edited later.
            EXPECT_FALSE(d.findChild<QWidget *>("lblHistory")->isVisible());
            PressOK(d);
        });
    Action("actExamNew")->trigger();
    EXPECT_EQ(proposed, "5");
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(view.CurrentExam(), 5);
    EXPECT_EQ(Cell(1, TfrmExamChild::ecName), "Cardiology finals");
    EXPECT_EQ(Cell(1, TfrmExamChild::ecLocked), "Unlocked");
    // With no questions placed the version cell is blank. After two questions are placed below,
    // the same cell reads 1.
    EXPECT_EQ(Cell(1, TfrmExamChild::ecVersions), "");
    EXPECT_EQ(AuditLines.back(), "Exam 5 added");

    // Two questions placed: the grid counts them and names the first one's bank.
    TExam five(fExamRows.get());
    // Examination 5 was written through the view, so the rows are read again to find it. Replacing
    // fExamRows lets go of the set that five was built on, so five has to be pointed at the new
    // one before it is used.
    fExamRows = TableRows("exams");
    five.SetExamTable(fExamRows.get());
    ASSERT_TRUE(five.FindExam(5));
    five.LoadFromFile();
    Place(five, *q1, 1);
    Place(five, *q2, 2);
    // The questions were placed without the view knowing, so the grid has to read the rows again
    // before its counts can change.
    view.RefreshData(nullptr);
    ASSERT_TRUE(view.SelectExam(5));
    EXPECT_EQ(Cell(1, TfrmExamChild::ecQuestions), "2");
    EXPECT_EQ(Cell(1, TfrmExamChild::ecVersions), "1");
    EXPECT_EQ(Cell(1, TfrmExamChild::ecBank), "Bank BANKA");

    // Edit: a taken number is refused (Retry keeps the dialog), then a free one moves the questions with it.
    fDialogs
        .DriveDialog([&](QDialog &d) {
            EXPECT_FALSE(d.findChild<QWidget *>("lblHistory")->isHidden());
            Type(d, "edtNumber", "4");
            PressOK(d);
            EXPECT_TRUE(d.isVisible());
            // Pasted text passes the key filter.
            d.findChild<QLineEdit *>("edtNumber")->setText("abc");
            PressOK(d);
            EXPECT_TRUE(d.isVisible());
            // The third OK in the same dialog. Number 4 used up the Retry answer and abc the OK
            // answer, both queued below; 9 is free, so it needs no answer and the dialog closes.
            Type(d, "edtNumber", "9");
            PressOK(d);
        })
        .AnswerMessage(mrRetry)
        .AnswerMessage(mrOK);
    Action("actExamEdit")->trigger();
    // The two messages are counted back from the end, so any shown in earlier steps do not shift
    // them.
    const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2].Text, "Exam \"4\" already exists.");
    EXPECT_EQ(messages.back().Text, "'abc' is not a valid integer value");
    EXPECT_EQ(view.CurrentExam(), 9);
    // Question rows carry the examination's number, so renumbering has to move them along: both
    // rows are now under 9, and 5 has neither questions nor a row of its own.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[examqn] WHERE [examno] = ?", {9}), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[examqn] WHERE [examno] = ?", {5}), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[exams] WHERE [examno] = ?", {5}), 0);

    // A number whose question rows are left over from elsewhere is refused by the save: the error is shown, the
    // dialog comes back with what was entered, and nothing has moved.
    auto stray = TableRows("examqn", "[examno] = :e", {{":e", 12}});
    {
        // The object gets number 12 but is never saved itself. The result is one question row for
        // 12 with no examination row, so looking for 12 among the examinations finds nothing and
        // the clash comes up in the save.
        TExam other(fExamRows.get());
        other.SetExamNo(12);
        TExamQn qn(stray.get());
        qn.SetCurrentExam(&other);
        qn.AssignBankQn(1, q1->BankName(), q1.get());
        stray->Append();
        qn.SaveToFile();
    }
    QString again;
    fDialogs
        .DriveDialog([&](QDialog &d) {
            Type(d, "edtNumber", "12");
            Type(d, "edtName", "Cardiology resit");
            PressOK(d);
        })
        .AnswerMessage(mrOK)
        .DriveDialog([&](QDialog &d) {
            // Number and name are taken together to show that the second dialog carries what was
            // typed, 12 and the new name, and not the stored 9 and the old name.
            again = d.findChild<QLineEdit *>("edtNumber")->text() + " " + d.findChild<QLineEdit *>("edtName")->text();
            d.findChild<QPushButton *>("btnCancel")->click();
        });
    Action("actExamEdit")->trigger();
    // This text has no quotes around the number, unlike the dialog's own refusal of 4 above, which
    // tells the two checks apart.
    EXPECT_EQ(LastMessage(), "Exam 12 already exists.");
    EXPECT_EQ(again, "12 Cardiology resit");
    // The failed save must leave no half-moved state: both questions are still under 9 and the row
    // keeps its old name.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[examqn] WHERE [examno] = ?", {9}), 2);
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM [dbo].[exams] WHERE [examno] = ? AND [examname] = ?", {9, "Cardiology finals"}), 1);
    EXPECT_EQ(view.CurrentExam(), 9);

    // Delete asks and marks the row; Undelete needs the right to delete.
    fDialogs.AnswerMessage(mrYes);
    Action("actExamDelete")->trigger();
    EXPECT_EQ(LastMessage(), "Do you want to delete Exam 'Cardiology finals'.");
    // The row stays in the table and only its status changes, which is what makes the later
    // Undelete possible.
    EXPECT_EQ(Status(9), int(esDeleted));
    EXPECT_EQ(AuditLines.back(), "Exam 9 deleted.");
    // Deleted examinations have to be made visible before the refresh, or SelectExam would not
    // find 9 in the list.
    Defaults->SetDeletedVisible(true);
    view.RefreshData(nullptr);
    ASSERT_TRUE(view.SelectExam(9));
    view.SetActions();
    EXPECT_EQ(Cell(1, TfrmExamChild::ecLocked), "Deleted");
    EXPECT_EQ(view.dbgExams->model()->index(1, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_TRUE(Action("actExamUndelete")->isEnabled());
    EXPECT_FALSE(Action("actExamEdit")->isEnabled());

    TUser viewer;
    MakeUser(viewer, ulViewer, "Viewer");
    // Starts from the viewer's default rights and takes away the right to delete, so the refusal
    // below does not depend on what the defaults grant.
    TUserPrivs rights = viewer.Privileges();
    rights.CanDeleteExam = false;
    viewer.SetPrivileges(rights);
    Show(viewer);
    ASSERT_TRUE(fView->SelectExam(9));
    fView->SetActions();
    EXPECT_FALSE(Action("actExamUndelete")->isEnabled());
    // Triggering a disabled action does nothing, so the method is called directly to show that it
    // checks the right itself. No answer is queued, as no question should come up.
    fView->UndeleteExam();
    EXPECT_EQ(Status(9), int(esDeleted));

    // This replaces the viewer's view with the administrator's while the local viewer object still
    // exists. From here on the tests go through fView, since the first reference is no longer
    // valid.
    Show(fAdmin);
    ASSERT_TRUE(fView->SelectExam(9));
    fDialogs.AnswerMessage(mrYes);
    Action("actExamUndelete")->trigger();
    EXPECT_EQ(LastMessage(), "Do you want to restore Exam 'Cardiology finals'.");
    // A restored examination comes back as inactive, that is unlocked.
    EXPECT_EQ(Status(9), int(esInactive));
    EXPECT_EQ(AuditLines.back(), "Exam 9 undeleted.");
}

// Scripted dialogs that note the main window's status whenever a message comes up.
class TStatusAtMessage : public TScriptedDialogService
{
public:
    // The main form is kept by reference and has to outlive this object.
    explicit TStatusAtMessage(const TTestMainForm &main) : fMain(main) {}
    QStringList Seen;
    int MessageDlg(const TMessageRequest &request) override
    {
        // The status is noted before the base class gives the scripted answer, so Seen holds the
        // text as it stood while the message was up.
        Seen << fMain.Status;
        return TScriptedDialogService::MessageDlg(request);
    }

private:
    const TTestMainForm &fMain;
};

// An examination that cannot be read (its connection is gone) is not left "opening": the status bar no longer asks
// the user to wait while the failure is told, nor after.
TEST_P(ExamChildView, AnExaminationThatCannotBeReadIsNotLeftOpening)
{
    StoreExam(4);
    TfrmExamChild &view = Show(fAdmin);
    ASSERT_TRUE(view.SelectExam(4));
    // Made after the fixture's own service. The single entry expected in Seen below shows that the
    // view's message came to this one.
    TStatusAtMessage dialogs(*fMain);
    dialogs.AnswerMessage(mrOK);
    // The connection is closed after the list was read and the row selected, so it is the reading
    // of the examination itself that fails.
    Db().close();
    view.EditExam();
    // Exactly one message is required before Seen is indexed; without it the next line could read
    // past the end.
    ASSERT_EQ(dialogs.Seen.size(), 1);
    EXPECT_FALSE(dialogs.Seen[0].contains("Wait")) << dialogs.Seen[0].toStdString();
    EXPECT_FALSE(fMain->Status.contains("Wait")) << fMain->Status.toStdString();
}

// Three attempts in one dialog take the three ways out: a number outside the range, one in use,
// and one that belongs to a deleted examination.
TEST_P(ExamChildView, NewExaminationRefusesBadInputAndReinstatesOnlyADeletedOne)
{
    StoreExam(1);
    StoreExam(2);
    StoreExam(7);
    TExamStore(Db()).SetStatus(7, esDeleted);
    // The deleted examination still counts: the highest row is 7, so the proposal is 8 and not 3,
    // the number after the highest live one.
    EXPECT_EQ(TExamStore(Db()).ProposedNumber(), 8);
    Show(fAdmin);
    // A live number is refused with Retry; a deleted one is offered back, and Yes reinstates it.
    fDialogs
        .DriveDialog([&](QDialog &d) {
            EXPECT_EQ(d.findChild<QLineEdit *>("edtNumber")->text(), "8");
            Type(d, "edtNumber", "0");
            PressOK(d);
            EXPECT_TRUE(d.isVisible());
            Type(d, "edtNumber", "2");
            PressOK(d);
            EXPECT_TRUE(d.isVisible());
            Type(d, "edtNumber", "7");
            PressOK(d);
        })
        .AnswerMessage(mrOK)
        .AnswerMessage(mrRetry)
        .AnswerMessage(mrYes);
    // The answers are used in the order of the OK presses: OK for 0, Retry for 2, Yes for 7. The
    // first two leave the dialog open, the third ends it.
    Action("actExamNew")->trigger();
    const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].Text, "0 is not within 1 to 2147483647.");
    EXPECT_EQ(messages[1].Text, "Exam \"2\" already exists.");
    EXPECT_EQ(messages[2].Text, "Exam number 7 already exists and has been deleted. Do you want to reinstate it?");
    EXPECT_EQ(Status(2), int(esInactive));
    EXPECT_EQ(Status(7), int(esInactive));
    // Still three rows: reinstating 7 uses its existing row again instead of adding one.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[exams]"), 3);
    EXPECT_TRUE(TestQuestionsFit(40, 38, 3));
    EXPECT_FALSE(TestQuestionsFit(40, 38, 4));
}

// Examination 3 is locked, grows to three versions, loses one and is then copied to 4. Most checks
// lean on the state left by the step before, so the order of the steps matters.
TEST_P(ExamChildView, VersionsAreMadeAndDeletedAndACopyKeepsTheLock)
{
    auto exam = StoreExam(3);
    auto q1 = StoreQuestion(qsSingleCA, 21, 4);
    Place(*exam, *q1, 1);
    TfrmExamChild &view = Show(fAdmin);
    ASSERT_TRUE(view.SelectExam(3));
    view.SetActions();
    // New Version waits for the lock; Lock is there until it is taken.
    EXPECT_FALSE(Action("actExamNewVersion")->isEnabled());
    EXPECT_TRUE(Action("actExamLock")->isEnabled());
    // The Lock dialog is accepted as it opens, without touching its boxes.
    fDialogs.DriveDialog([](QDialog &d) { PressOK(d); });
    Action("actExamLock")->trigger();
    EXPECT_EQ(Status(3), int(esActive));
    EXPECT_FALSE(Action("actExamLock")->isEnabled());
    ASSERT_TRUE(Action("actExamNewVersion")->isEnabled());
    // New Version asks nothing, so no dialog is queued. One version and two more give the 3
    // expected in the grid.
    Action("actExamNewVersion")->trigger();
    Action("actExamNewVersion")->trigger();
    EXPECT_EQ(Cell(0, TfrmExamChild::ecVersions), "3");
    Shot(*fHost, "exams-versions");
    EXPECT_EQ(ActionCaption(Action("actExamDelete")), "Delete Exam");
    // With several versions the plain Open gives way to the submenu that names them.
    EXPECT_FALSE(Action("actExamOpen")->isVisible());
    QMenu *deleteMenu = fMain->Menu("mnuExamDeleteVersion");
    ASSERT_TRUE(deleteMenu->menuAction()->isVisible());
    // Three versions give two entries, because the first one is the working copy and cannot be
    // deleted on its own. The Open menu lists all three.
    ASSERT_EQ(deleteMenu->actions().size(), 2);
    EXPECT_EQ(deleteMenu->actions()[0]->text(), "Version &2");
    EXPECT_EQ(deleteMenu->actions()[1]->text(), "Version &3");
    EXPECT_EQ(fMain->Menu("mnuExamOpenVersion")->actions().size(), 3);
    EXPECT_EQ(view.pupDeleteVersion->actions().size(), 2);

    // Deleting stored version 3 asks with the exact text and closes the gap.
    fDialogs.AnswerMessage(mrYes);
    deleteMenu->actions()[1]->trigger();
    EXPECT_EQ(LastMessage(), "Delete version 3 of Exam\"Finals 3\"?");
    EXPECT_EQ(AuditLines.back(), "Exam 3 version 3 deleted.");
    EXPECT_EQ(Cell(0, TfrmExamChild::ecVersions), "2");
    // The menu number is the stored number plus two: the deleted Version 3 was stored as 1 and its
    // questions are gone, while Version 2, stored as 0, keeps its question.
    EXPECT_EQ(QuestionRows(3, 0).size(), 1);
    EXPECT_TRUE(QuestionRows(3, 1).isEmpty());

    // Show Overview lists the examination's bank questions (of every version) after its options.
    auto q2 = StoreQuestion(qsSingleCA, 22, 4);
    // Question 23 is in the bank but never placed, so it must not turn up in the overview.
    auto q3 = StoreQuestion(qsSingleCA, 23, 4);
    // Question 22 goes into stored version 0 alone. Finding it in the list proves that the stored
    // versions are searched as well as the working copy.
    Place(*exam, *q2, 2, 0);
    QStringList listed;
    bool fromExam = false;
    // The first callback accepts the options, the second receives the overview window itself and
    // reads its question list while the window is open.
    fDialogs.DriveDialog([](QDialog &d) { PressOK(d); }).DriveDialog([&](QDialog &d) {
        auto *overview = dynamic_cast<TfrmBankOverview *>(&d);
        ASSERT_NE(overview, nullptr) << d.objectName().toStdString();
        fromExam = overview->FromExam();
        for (int i = 0; i < overview->QuestionList()->Count(); ++i)
            listed << QString::number(overview->QuestionList()->Items(i)->Number());
        // The overview has to be closed from inside the callback, or the trigger below would not
        // return.
        d.done(mrCancel);
    });
    ASSERT_TRUE(Action("actExamOverview")->isEnabled());
    Action("actExamOverview")->trigger();
    EXPECT_TRUE(fromExam);
    EXPECT_EQ(listed, (QStringList{"21", "22"}));

    // Save As proposes the next number; the copy has the questions and stays locked.
    QString proposed;
    fDialogs.DriveDialog([&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Save Exam As ...");
        Shot(d, "exam-save");
        proposed = d.findChild<QLineEdit *>("edtNumber")->text();
        Type(d, "edtName", "Finals copy");
        PressOK(d);
    });
    Action("actExamSaveAs")->trigger();
    EXPECT_EQ(proposed, "4");
    EXPECT_EQ(view.CurrentExam(), 4);
    // The copy takes over the lock of examination 3 and does not start as an unlocked one.
    EXPECT_EQ(Status(4), int(esActive));
    EXPECT_EQ(QuestionRows(4, -1).size(), 1);
    EXPECT_EQ(AuditLines.back(), "Exam 3 saved as 4.");
    // Its own number is refused.
    fDialogs.DriveDialog([&](QDialog &d) {
        // The copy is now the selected examination, so 4 is the number of the very examination
        // being saved.
        Type(d, "edtNumber", "4");
        PressOK(d);
    });
    // Cancel on this message gives up the whole Save As: no second dialog step is queued, and the
    // count below stays at two examinations, 3 and 4.
    fDialogs.AnswerMessage(mrCancel);
    Action("actExamSaveAs")->trigger();
    EXPECT_EQ(LastMessage(), "Exam \"4\" already exists.");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[exams]"), 2);
}

// Runs lock, unlock with completion, and lock again on three bank questions: 31 with an earlier
// history, 32 placed as a test question, and 33 held by another user during the first lock.
TEST_P(ExamChildView, LockAndUnlockMarkTheBankQuestionsAndSkipOneHeldByAnotherUser)
{
    auto exam = StoreExam(6);
    auto q1 = StoreQuestion(qsSingleCA, 31, 4);
    auto q2 = StoreQuestion(qsSingleCA, 32, 4);
    auto q3 = StoreQuestion(qsSingleCA, 33, 4);
    Place(*exam, *q1, 1);
    // The last argument makes 32 the test question, which is why it ends up with the status Trial
    // while 31 gets Ready.
    Place(*exam, *q2, 2, -1, true);
    Place(*exam, *q3, 3);
    ExecSqlValues(Db(), "UPDATE [dbo].[qn] SET [changes] = ? WHERE [bank] = ? AND [number] = ?",
                  {QStringLiteral("older line"), "BANKA", 31});
    // Someone else has question 33 open in the editor.
    TLock held(Db(), "Question", 0, "Someone", q3->LockObject(), "qn");
    // The lock has to be held before the examination is locked. It is taken on the object name
    // that question 33 itself reports, so the view's own attempt meets it.
    ASSERT_TRUE(held.Obtain());
    // Both names have to be known beforehand: the Unlock dialog offers them in its status box, and
    // the numbers compared below are looked up from them.
    Defaults->AddQuestionStatus("Ready");
    Defaults->AddQuestionStatus("Trial");
    TfrmExamChild &view = Show(fAdmin);
    ASSERT_TRUE(view.SelectExam(6));
    view.SetActions();
    fDialogs
        .DriveDialog([](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), "Lock Exam");
            Shot(d, "exam-lock");
            d.findChild<QCheckBox *>("chkLock")->setChecked(true);
            PressOK(d);
        })
        .AnswerMessage(mrOK);
    Action("actExamLock")->trigger();
    // One question that cannot be marked does not stop the lock. The examination becomes active,
    // and the message names the bank, the question and who holds it.
    EXPECT_EQ(Status(6), int(esActive));
    EXPECT_EQ(AuditLines.back(), "Exam 6 locked");
    EXPECT_TRUE(LastMessage().contains("BANKA 33 (Someone)")) << LastMessage().toStdString();
    auto marked = [this](int number) {
        return Count("SELECT [exam] FROM [dbo].[qn] WHERE [bank] = ? AND [number] = ?", {"BANKA", number});
    };
    auto history = [this](int number) {
        QSqlQuery q = ExecSqlValues(Db(), "SELECT [changes] FROM [dbo].[qn] WHERE [bank] = ? AND [number] = ?",
                                    {"BANKA", number});
        return q.next() ? q.value(0).toString() : QString();
    };
    EXPECT_EQ(marked(31), 1);
    EXPECT_EQ(marked(32), 1);
    // This says only that 33 did not get the mark, without fixing which value it had before.
    EXPECT_NE(marked(33), 1);
    // The new history line is put above the older one, with a carriage return and line feed
    // between them.
    EXPECT_TRUE(history(31).contains("Question locked for Exam 6\r\nolder line")) << history(31).toStdString();
    EXPECT_FALSE(history(33).contains("locked for"));

    // Unlock with the complete box: status Complete, questions unmarked, test question gets its own status.
    held.Release();
    Defaults->ChangeStatus = true;
    fDialogs.DriveDialog([](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Unlock Exam");
        Shot(d, "exam-unlock");
        EXPECT_FALSE(d.findChild<QWidget *>("chkUnlockExport")->isHidden());
        auto *status = d.findChild<QComboBox *>("cbxStatus");
        // The entry is found by its text, so the test does not depend on the order in which the
        // box lists the statuses.
        status->setCurrentIndex(status->findText("Ready"));
        // In the Unlock dialog this box is the one for complete. Ticked, it leaves the examination
        // as esComplete, whereas in the Lock dialog the box of the same name decides whether the
        // questions are marked.
        d.findChild<QCheckBox *>("chkLock")->setChecked(true);
        PressOK(d);
    });
    // Setting this after the callback is queued is early enough, because nothing runs until the
    // action is triggered.
    Defaults->TestQnStatus = "Trial";
    Action("actExamUnlock")->trigger();
    EXPECT_EQ(Status(6), int(esComplete));
    EXPECT_EQ(AuditLines.back(), "Exam 6 unlocked");
    for (int n : {31, 32, 33})
        EXPECT_EQ(marked(n), 0) << n;
    auto userStatus = [this](int number) {
        return Count("SELECT [userst] FROM [dbo].[qn] WHERE [bank] = ? AND [number] = ?", {"BANKA", number});
    };
    EXPECT_EQ(userStatus(31), Defaults->GetUserStatusNo("Ready"));
    EXPECT_EQ(userStatus(32), Defaults->GetUserStatusNo("Trial"));
    // The question that was never marked keeps its history.
    EXPECT_FALSE(history(33).contains("unlocked from"));
    EXPECT_TRUE(history(31).contains("unlocked from Exam 6"));
    view.SetActions();
    // A completed examination can be locked again, which the next step makes use of.
    EXPECT_TRUE(Action("actExamLock")->isEnabled());

    // Locking without locking the questions leaves a mark another examination gave them.
    ExecSqlValues(Db(), "UPDATE [dbo].[qn] SET [exam] = 1 WHERE [bank] = ? AND [number] = ?", {"BANKA", 31});
    fDialogs.DriveDialog([](QDialog &d) {
        d.findChild<QCheckBox *>("chkLock")->setChecked(false);
        PressOK(d);
    });
    Action("actExamLock")->trigger();
    EXPECT_EQ(Status(6), int(esActive));
    // Question 31 keeps the mark set just above by hand, and 32 gets none, although the
    // examination itself is locked. The history of 32 still gains a line saying that it was
    // selected.
    EXPECT_EQ(marked(31), 1);
    EXPECT_EQ(marked(32), 0);
    EXPECT_TRUE(history(32).contains("Question selected.\r\n")) << history(32).toStdString();

    // An examination someone has open is refused with the reason, and nothing changes.
    ExecSqlValues(Db(), "UPDATE [dbo].[exams] SET [inuse] = 1 WHERE [examno] = ?", {6});
    // The flag was set directly in the database, so the list has to be read again before the
    // actions can follow it.
    view.RefreshData(nullptr);
    ASSERT_TRUE(view.SelectExam(6));
    EXPECT_FALSE(Action("actExamLock")->isEnabled());
    EXPECT_EQ(ActionCaption(Action("actExamEdit")), "&View");
    fDialogs.AnswerMessage(mrOK);
    // The Lock action is disabled now, so the method is called directly to reach its own check and
    // the message that gives the reason. NewVersion below is tested the same way.
    view.LockExam();
    EXPECT_EQ(LastMessage(), "Cannot lock Exam.\nIt is currently in use by someone else.");
    fDialogs.AnswerMessage(mrOK);
    view.NewVersion();
    EXPECT_EQ(LastMessage(), "Cannot add a new version of the Exam.\nIt is currently in use by someone else.");
    EXPECT_EQ(Status(6), int(esActive));
}

// Marking the bank questions fails (a full disk, the server gone): the examination is not left locked with its
// questions unmarked, and the user is told.
TEST_P(ExamChildView, ALockWhoseQuestionsCannotBeMarkedLeavesTheExaminationUnlocked)
{
    auto exam = StoreExam(6);
    auto q1 = StoreQuestion(qsSingleCA, 31, 4);
    Place(*exam, *q1, 1);
    // Set up after the questions are stored, so that the preparation is not refused. Just updates
    // of the exam column fail, which is the write that marks a question.
    RefuseWrites("qn", {"UPDATE OF exam"}, "disk full");
    TfrmExamChild &view = Show(fAdmin);
    ASSERT_TRUE(view.SelectExam(6));
    view.SetActions();
    fDialogs
        .DriveDialog([](QDialog &d) {
            d.findChild<QCheckBox *>("chkLock")->setChecked(true);
            PressOK(d);
        })
        .AnswerMessage(mrOK);
    Action("actExamLock")->trigger();
    // An empty problem list means that the dialog and the message came up as scripted, with
    // nothing unexpected in between.
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
    EXPECT_TRUE(LastMessage().contains("disk full")) << LastMessage().toStdString();
    // The status must be back at inactive, no audit line may speak of a lock, and the locks table
    // must be empty, so that a later attempt finds nothing in its way.
    EXPECT_EQ(Status(6), int(esInactive));
    EXPECT_TRUE(AuditLines.filter("locked").isEmpty()) << AuditLines.join('\n').toStdString();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[locks]"), 0);
}

// The in-use flag is set after the list was read, so the actions still look available. Each
// command has to read the row again when it is triggered.
TEST_P(ExamChildView, AnExaminationOpenedElsewhereSinceTheListWasReadIsRefusedByOpenPrintAndLock)
{
    auto exam = StoreExam(3);
    auto q = StoreQuestion(qsSingleCA, 11, 4);
    Place(*exam, *q, 1);
    TfrmExamChild &view = Show(fAdmin);
    ASSERT_TRUE(view.SelectExam(3));
    int opened = 0;
    view.OnOpenExam = [&] { ++opened; };
    // The actions are worked out while the examination is still free. Doing this after the update,
    // with a refreshed list, would disable them and the checks in the loop would never be reached.
    view.SetActions();
    // Another workstation opens it now; the list still shows it free.
    ExecSqlValues(Db(), "UPDATE [dbo].[exams] SET [inuse] = 1 WHERE [examno] = ?", {3});
    // Each action is paired with the verb its message uses, so one expected text serves all three
    // commands.
    const struct {
        const char *action, *verb;
    } cases[] = {{"actExamOpen", "open"}, {"actExamPrint", "print"}, {"actExamLock", "lock"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        ASSERT_TRUE(Action(c.action)->isEnabled());
        fDialogs.AnswerMessage(mrOK);
        Action(c.action)->trigger();
        EXPECT_EQ(LastMessage(),
                  QStringLiteral("Cannot %1 Exam.\nIt is currently in use by someone else.").arg(c.verb));
        // The refusal has to come before any window: neither the print dialog nor the Lock dialog
        // may open first.
        EXPECT_TRUE(fDialogs.RequestsOf(TScriptedDialogService::TKind::Dialog).empty());
    }
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(Status(3), int(esInactive));
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

// An examination the list shows in use is not opened by a double click or Enter, and the user is told why, as Open
// would tell; one given back since the list was read opens.
TEST_P(ExamChildView, ADoubleClickOrEnterOnAnExaminationInUseSaysWhyItDoesNotOpen)
{
    auto exam = StoreExam(3);
    auto q = StoreQuestion(qsSingleCA, 11, 4);
    Place(*exam, *q, 1);
    // Set before the view is shown, so here the list itself knows that the examination is in use.
    ExecSqlValues(Db(), "UPDATE [dbo].[exams] SET [inuse] = 1 WHERE [examno] = ?", {3});
    TfrmExamChild &view = Show(fAdmin);
    int opened = 0;
    view.OnOpenExam = [&] { ++opened; };
    ASSERT_TRUE(view.SelectExam(3));
    view.SetActions();
    ASSERT_FALSE(Action("actExamOpen")->isEnabled()) << "Open is not offered for it";
    // The first cell of the current row is the place to click; SelectExam made that row current.
    const QRect cell = view.dbgExams->visualRect(view.dbgExams->model()->index(view.dbgExams->currentIndex().row(), 0));
    const QString why = QStringLiteral("Cannot open Exam.\nIt is currently in use by someone else.");
    fDialogs.AnswerMessage(mrOK);
    // Item views receive mouse events through their viewport, while the key press below goes to
    // the grid itself.
    QTest::mouseDClick(view.dbgExams->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(LastMessage(), why);
    fDialogs.AnswerMessage(mrOK);
    view.dbgExams->setFocus();
    QTest::keyClick(view.dbgExams, Qt::Key_Return);
    // Counting the messages shows that Enter raised one of its own, since its text is the same as
    // that of the double click.
    EXPECT_EQ(fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size(), 2u);
    EXPECT_EQ(LastMessage(), why);
    EXPECT_EQ(opened, 0);

    // Given back meanwhile: the double click opens it.
    ExecSqlValues(Db(), "UPDATE [dbo].[exams] SET [inuse] = 0 WHERE [examno] = ?", {3});
    // The list is not refreshed after the flag is cleared, so this opens only if the double click
    // reads the row again instead of trusting what the grid shows.
    QTest::mouseDClick(view.dbgExams->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size(), 2u);
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

// The details dialog shows the status it read and cannot change it: another workstation locking or deleting the
// examination while the dialog is open keeps its status when the details are saved over it.
TEST_P(ExamChildView, DetailsSavedOverALockOrDeleteMadeMeanwhileKeepTheStatus)
{
    StoreExam(3);
    TfrmExamChild &view = Show(fAdmin);
    for (const TExamStatus meanwhile : {esActive, esDeleted}) {
        SCOPED_TRACE(int(meanwhile));
        // Every round starts from an unlocked examination. The first round leaves it active, which
        // would otherwise carry over into the second.
        ExecSqlValues(Db(), "UPDATE [dbo].[exams] SET [status] = ? WHERE [examno] = ?", {int(esInactive), 3});
        view.RefreshData(nullptr);
        ASSERT_TRUE(view.SelectExam(3));
        view.SetActions();
        // The name differs between the rounds, so finding it stored proves that this round's save
        // went through.
        const QString name = QStringLiteral("Renamed %1").arg(int(meanwhile));
        fDialogs.DriveDialog([&](QDialog &d) {
            // The other workstation is played by a second connection inside the callback. At that
            // moment the dialog has already read the old status and has not yet saved.
            QSqlDatabase other = OpenSecondConnection();
            QSqlQuery q(other);
            ASSERT_TRUE(q.exec(QStringLiteral("UPDATE exams SET status = %1 WHERE examno = 3").arg(int(meanwhile))));
            Type(d, "edtName", name);
            PressOK(d);
        });
        Action("actExamEdit")->trigger();
        EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
        // The save writes the new name without writing back the status it read: the row ends with
        // this user's name and the other workstation's status.
        EXPECT_EQ(Status(3), int(meanwhile));
        EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[exams] WHERE [examno] = ? AND [examname] = ?", {3, name}), 1);
    }
}

// Another user saves the examination's details while this one has them open: this save writes nothing, says who
// changed them and when, and offers Reload (the dialog comes back with what is stored) or Cancel (it comes back
// with this user's work); a save after Reload goes through.
TEST_P(ExamChildView, DetailsChangedByAnotherUserMeanwhileAreNeverOverwrittenUnseen)
{
    StoreExam(3);
    TfrmExamChild &view = Show(fAdmin);
    // Yes stands for Reload, after which the dialog shows the other user's name; Cancel brings
    // back this user's own text.
    const struct {
        int Answer;
        const char *ShownAgain;
    } cases[] = {{mrYes, "Theirs"}, {mrCancel, "Mine"}};
    const auto storedAs = [&](const QString &name) {
        return Count("SELECT COUNT(*) FROM [dbo].[exams] WHERE [examno] = ? AND [examname] = ?", {3, name});
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Answer);
        // Puts the name back for the second round, and the refresh below makes the view read the
        // row as it now stands.
        ExecSqlValues(Db(), "UPDATE [dbo].[exams] SET [examname] = 'Original' WHERE [examno] = ?", {3});
        view.RefreshData(nullptr);
        ASSERT_TRUE(view.SelectExam(3));
        view.SetActions();
        fDialogs
            .DriveDialog([&](QDialog &d) {
                EXPECT_EQ(d.findChild<QLineEdit *>("edtName")->text(), "Original");
                // Acts as the other user while this dialog is open. Raising rowversion marks the
                // row as changed since it was read, and the two other columns supply the name and
                // time for the message.
                ExecSqlValues(OpenSecondConnection(),
                              "UPDATE [dbo].[exams] SET [examname] = 'Theirs', [rowversion] = [rowversion] + 1, "
                              "[rowchangedby] = 'Ann Other', [rowchanged] = ? WHERE [examno] = 3",
                              {QDateTime::currentDateTime()});
                Type(d, "edtName", "Mine");
                PressOK(d);
            })
            .AnswerMessage(c.Answer)
            .DriveDialog([&](QDialog &d) {
                EXPECT_EQ(d.findChild<QLineEdit *>("edtName")->text(), c.ShownAgain);
                EXPECT_EQ(storedAs("Theirs"), 1) << "nothing of the refused save is written";
                // After Reload a second save is accepted, because it starts from the row as now
                // stored. After Cancel the test closes the dialog without saving, so the other
                // user's name stays in the table.
                if (c.Answer == mrYes) {
                    Shot(d, "exam-details-reloaded");
                    Type(d, "edtName", "Mine, having seen theirs");
                    PressOK(d);
                } else {
                    d.findChild<QPushButton *>("btnCancel")->click();
                }
            });
        // The requests of the first round are still in the list, so the one new message is
        // measured against the count taken here.
        const size_t seen = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size();
        Action("actExamEdit")->trigger();
        EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
        // Nothing may be left in the script. This proves that the second dialog really came up,
        // since its checks would otherwise be passed over in silence.
        EXPECT_EQ(fDialogs.Remaining(), 0);
        const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        ASSERT_EQ(messages.size(), seen + 1);
        EXPECT_TRUE(messages.back().Text.startsWith("Exam 3 was changed by Ann Other on "))
            << messages.back().Text.toStdString();
        EXPECT_EQ(messages.back().Buttons, TMsgDlgButtons(mbYes) | mbCancel);
        // Reload followed by a save leaves this user's new name, Cancel leaves the other user's.
        EXPECT_EQ(storedAs(c.Answer == mrYes ? "Mine, having seen theirs" : "Theirs"), 1);
    }
}

// Moves the selection from an examination with one version to one with two and back, comparing the
// tool bar each time.
TEST_P(ExamChildView, TheToolBarKeepsItsButtonsInPlaceAndOffersTheVersionsOnTheSameButtons)
{
    auto plain = StoreExam(3);
    auto versioned = StoreExam(4);
    auto q = StoreQuestion(qsSingleCA, 11, 4);
    Place(*plain, *q, 1);
    Place(*versioned, *q, 1);
    // The second placing goes to stored version 0, which gives this examination two versions while
    // the plain one keeps a single one.
    Place(*versioned, *q, 1, 0);
    TfrmExamChild &view = Show(fAdmin);
    view.OnOpenExam = [] {};
    // Describes the visible buttons as name, horizontal position and caption, in tool bar order.
    // Equal lists therefore mean that nothing moved, vanished or changed its text. Pending events
    // are handled first so that the positions are settled.
    const auto layout = [&] {
        QApplication::processEvents();
        QStringList out;
        for (QAction *a : view.tbExam->actions())
            if (QWidget *w = view.tbExam->widgetForAction(a); w && w->isVisible())
                out << QStringLiteral("%1@%2:%3").arg(w->objectName()).arg(w->x()).arg(a->text());
        return out;
    };
    ASSERT_TRUE(view.SelectExam(3));
    view.SetActions();
    const QStringList first = layout();
    // The buttons are looked up once and the same pointers are checked to the end, so a menu has
    // to be added to and taken from these very buttons.
    auto *open = view.tbExam->findChild<QToolButton *>("tbbExamOpen");
    auto *print = view.tbExam->findChild<QToolButton *>("tbbExamPrint");
    ASSERT_TRUE(open && print);
    EXPECT_EQ(open->menu(), nullptr);
    ASSERT_TRUE(view.SelectExam(4));
    view.SetActions();
    EXPECT_EQ(layout(), first);
    EXPECT_EQ(ActionCaption(Action("actExamDelete")), "Delete Exam") << "the menus say what is deleted";
    ASSERT_NE(open->menu(), nullptr);
    ASSERT_NE(print->menu(), nullptr);
    QStringList items;
    for (QAction *a : open->menu()->actions())
        items << a->text();
    EXPECT_EQ(items, QStringList({"Version &1", "Version &2"}));
    Shot(*fHost, "exams-toolbar-versions");
    EXPECT_TRUE(open->isEnabled());
    EXPECT_EQ(print->menu()->actions().size(), 2);
    ASSERT_TRUE(view.SelectExam(3));
    view.SetActions();
    // Going back to a single version takes the menu away again, so a click does not offer versions
    // of the examination selected before.
    EXPECT_EQ(open->menu(), nullptr);
    EXPECT_EQ(layout(), first);
}

// A read of the examination that fails (its table gone from under the list that shows it) is not taken for a missing
// examination: the view says why, and the examination is there again once the table is.
TEST_P(ExamChildView, AnExaminationThatCannotBeReadIsReportedWithTheReasonNotAsMissing)
{
    StoreExam(3);
    TfrmExamChild &view = Show(fAdmin);
    ASSERT_TRUE(view.SelectExam(3));
    view.SetActions();
    {
        // The table is renamed over a second connection after the list was loaded, so the view
        // still has a selected row to edit when its read fails.
        QSqlDatabase other = OpenSecondConnection();
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("ALTER TABLE exams RENAME TO exams_away")) << q.lastError().text().toStdString();
    }
    fDialogs.AnswerMessage(mrOK);
    Action("actExamEdit")->trigger();
    const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Type, mtError);
    EXPECT_FALSE(messages[0].Text.contains("not found")) << messages[0].Text.toStdString();
    // The reason shown has to name the table, so the database's own error text must reach the
    // user.
    EXPECT_TRUE(messages[0].Text.contains("exams")) << messages[0].Text.toStdString();
    EXPECT_TRUE(fDialogs.RequestsOf(TScriptedDialogService::TKind::Dialog).empty());
    {
        QSqlDatabase other = OpenSecondConnection();
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("ALTER TABLE exams_away RENAME TO exams")) << q.lastError().text().toStdString();
    }
    // Loads the examination from the database and not from the list, which shows that it can be
    // read again once the table has its name back.
    EXPECT_NE(TExamStore().Load(3), nullptr);
}

// The fixture's tests further down are included too, because GoogleTest combines tests and
// parameters when the program starts and not at the place of this line.
TH_INSTANTIATE_DB_TEST(ExamChildView);

// The enabling table, without a widget.
TEST(ExamActionRules, FollowTheRowTheUserAndTheBank)
{
    TUser admin;
    MakeUser(admin, ulAdministrator);
    TUser viewer;
    MakeUser(viewer, ulViewer, "Viewer");
    // Starts from an empty set of rights with viewing switched on, replacing the defaults of the
    // level, so the viewer row below tests the view right alone.
    TUserPrivs viewOnly;
    viewOnly.CanViewExam = true;
    viewer.SetPrivileges(viewOnly);
    // Builds the row for examination 1. The number of questions defaults to two, so a case names
    // it only when having none is the point.
    auto row = [](int status, bool inUse, int versions, int questions = 2) {
        TExamRow r;
        r.ExamNo = 1;
        r.Status = status;
        r.InUse = inUse;
        r.Versions = versions;
        r.Questions = questions;
        return r;
    };
    // Enabled lists the actions that matter for a case; those left out are not checked.
    struct TCase {
        const char *Name;
        TExamRow Row;
        const TUser *User;
        bool HasBank;
        std::map<QString, bool> Enabled;
    };
    // The checks after the loop use cases 0, 3 and 6 by position, which are unlocked, in use and
    // viewer. A new case belongs at the end, or those numbers have to change with it.
    const std::vector<TCase> cases = {
        {"unlocked",
         row(esInactive, false, 1),
         &admin,
         true,
         {{"actExamLock", true},
          {"actExamUnlock", false},
          {"actExamNewVersion", false},
          {"actExamDelete", true},
          {"actExamUndelete", false},
          {"actExamEdit", true},
          {"actExamSaveAs", true}}},
        {"locked",
         row(esActive, false, 1),
         &admin,
         true,
         {{"actExamLock", false}, {"actExamUnlock", true}, {"actExamNewVersion", true}, {"actExamExport", true}}},
        {"locked without questions", row(esActive, false, 0, 0), &admin, true, {{"actExamNewVersion", false}}},
        {"in use",
         row(esActive, true, 1),
         &admin,
         true,
         {{"actExamUnlock", false}, {"actExamDelete", false}, {"actExamEdit", true}, {"actExamSaveAs", false}}},
        {"deleted",
         row(esDeleted, false, 1),
         &admin,
         true,
         {{"actExamUndelete", true}, {"actExamEdit", false}, {"actExamOpen", false}, {"actExamLock", false}}},
        {"deleted and in use", row(esDeleted, true, 1), &admin, true, {{"actExamUndelete", false}}},
        {"viewer",
         row(esInactive, false, 1),
         &viewer,
         true,
         {{"actExamEdit", true}, {"actExamNew", false}, {"actExamDelete", false}, {"actExamLock", false}}},
        {"no bank",
         row(esInactive, false, 1),
         &admin,
         false,
         {{"actExamNew", false}, {"actExamEdit", false}, {"actExamLock", true}}},
    };
    for (const TCase &c : cases) {
        const TExamActionRules rules(&c.Row, c.HasBank, *c.User, true, false);
        for (const auto &[name, enabled] : c.Enabled)
            EXPECT_EQ(rules.State(name).Enabled, enabled) << c.Name << ": " << name.toStdString();
    }
    // Edit reads View for a viewer and for an examination someone has open.
    EXPECT_FALSE(TExamActionRules(&cases[6].Row, true, viewer, true, false).EditMode());
    EXPECT_FALSE(TExamActionRules(&cases[3].Row, true, admin, true, false).EditMode());
    EXPECT_TRUE(TExamActionRules(&cases[0].Row, true, admin, true, false).EditMode());
    // Three versions: stored versions 0 and 1; Open offers the working copy too.
    TExamRow three = row(esActive, false, 3);
    const TExamActionRules stored(&three, true, admin, true, false);
    // Three versions are the working copy, numbered -1, and the stored ones 0 and 1. The working
    // copy can be opened but not deleted as a version, so it appears in the second list alone.
    EXPECT_EQ(stored.DeletableVersions(), (std::vector<int>{0, 1}));
    EXPECT_EQ(stored.OpenableVersions(), (std::vector<int>{-1, 0, 1}));
    // The plain action and the submenu take turns: one is hidden whenever the other is shown. The
    // single version below gives the opposite result.
    EXPECT_FALSE(stored.State("actExamOpen").Visible);
    EXPECT_TRUE(stored.State("mnuExamOpenVersion").Visible);
    // No stored version: the plain Open, no sub-menus.
    const TExamActionRules plain(&cases[0].Row, true, admin, true, false);
    EXPECT_TRUE(plain.State("actExamOpen").Visible);
    EXPECT_FALSE(plain.State("mnuExamDeleteVersion").Visible);
    EXPECT_TRUE(plain.DeletableVersions().empty());
    // The audit log is offered to administrators only while log-on is enforced.
    EXPECT_FALSE(TExamActionRules(&cases[6].Row, true, viewer, true, true).State("actExamViewAuditLog").Visible);
    // The last argument stands for enforced log-on. It is true in both checks, so the difference
    // comes from the user.
    EXPECT_TRUE(TExamActionRules(&cases[0].Row, true, admin, true, true).State("actExamViewAuditLog").Visible);
    // An empty list offers only New.
    const TExamActionRules empty(nullptr, true, admin, true, false);
    // A null row stands for an empty list, and the rules must cope with it without reading any row
    // data.
    EXPECT_TRUE(empty.State("actExamNew").Enabled);
    EXPECT_FALSE(empty.State("actExamEdit").Enabled);
    EXPECT_FALSE(empty.State("actExamUndelete").Enabled);
}

// Print and the Print-version items print the version they name; Version Report runs through the print setup.
TEST_P(ExamChildView, PrintAndVersionReportRunFromTheView)
{
    InstallQuestionReport();
    InstallRichEditPrinting();
    auto exam = StoreExam(3);
    std::unique_ptr<TQuestion> q[2];
    for (int i = 0; i < 2; ++i) {
        // The two questions differ in number and stem, 21 and 22, so the text in the printed file
        // shows which version was printed.
        q[i] = NewStyleQuestion(qsSingleCA, 1, 3, 21 + i);
        q[i]->Text(0)->SetText(Rtf(QStringLiteral("Stem of question %1").arg(21 + i)));
        InsertQuestion(*q[i]);
    }
    Place(*exam, *q[0], 1);
    // Question 22 goes to stored version 0, which the menus call Version 2, while 21 stays in the
    // working copy.
    Place(*exam, *q[1], 1, 0);
    TfrmExamChild &view = Show(fAdmin);
    ASSERT_TRUE(view.SelectExam(3));
    view.SetActions();
    ASSERT_TRUE(Action("actExamVersionReport")->isEnabled());
    QMenu *printMenu = fMain->Menu("mnuExamPrintVersion");
    ASSERT_TRUE(printMenu->menuAction()->isVisible());
    ASSERT_TRUE(printMenu->isEnabled());
    ASSERT_EQ(printMenu->actions().size(), 2);
    EXPECT_EQ(printMenu->actions()[1]->text(), "Version &2");
    ASSERT_TRUE(printMenu->actions()[1]->isEnabled());
    EXPECT_EQ(view.pupPrintVersion->actions().size(), 2);

    QTemporaryDir dir;
    const QString rtf = dir.filePath("version2.rtf");
    fDialogs.DriveDialog([&](QDialog &d) {
        d.findChild<QAbstractButton *>("rbFile")->click();
        d.findChild<QAbstractButton *>("rbFileRTF")->click();
        d.findChild<QLineEdit *>("edtFileName")->setText(rtf);
        PressOK(d);
    });
    // Answers the message that follows the printing to a file; it is queued before the trigger
    // like the dialog.
    fDialogs.AnswerMessage(mrNo);
    printMenu->actions()[1]->trigger();
    const QByteArray bytes = testsupport::ReadFileBytes(rtf);
    EXPECT_TRUE(bytes.contains("Stem of question 22")) << bytes.left(600).toStdString();
    EXPECT_FALSE(bytes.contains("Stem of question 21")) << "the stored version only";
    // The view must be usable again after printing.
    EXPECT_TRUE(fView->isEnabled());

    const QString pdf = dir.filePath("versions.pdf");
    fDialogs.DriveDialog([&](QDialog &d) {
        EXPECT_EQ(d.objectName(), "frmPrintSetup");
        d.findChild<QAbstractButton *>("rbFile")->click();
        // This window names its file box edtFile, where the print dialog above uses edtFileName.
        d.findChild<QLineEdit *>("edtFile")->setText(pdf);
        PressOK(d);
    });
    fDialogs.AnswerMessage(mrOK);
    Action("actExamVersionReport")->trigger();
    EXPECT_TRUE(QFile::exists(pdf));
}

// The exchange windows as a program installs them, recording the examinations handed over.
class TRecordingExchangeWindows : public THigherWindows
{
public:
    // Export is the one window reported as available, which is enough for the view to enable its
    // command.
    bool Available(THigherWindow window) const override { return window == hwExamExport; }
    void ExportExam(QWidget *, int examNo, TUser *user) override
    {
        Exported.push_back(examNo);
        Users.push_back(user);
    }
    // The two lists grow together, so the same position in each describes one call.
    std::vector<int> Exported;
    std::vector<TUser *> Users;
};

// Checks the command in three situations: with no window installed, with one installed, and with
// the examination in use.
TEST_P(ExamChildView, ExportGoesToTheInstalledExchangeWindowAndRefusesAnExaminationInUse)
{
    auto exam = StoreExam(4);
    TExamStore(Db()).SetStatus(4, esActive);
    TfrmExamChild &view = Show(fAdmin);
    ASSERT_TRUE(view.SelectExam(4));
    view.SetActions();
    // Without the exchange library the command stays off and says why.
    EXPECT_FALSE(Action("actExamExport")->isEnabled());
    EXPECT_EQ(Action("actExamExport")->statusTip(),
              QStringLiteral("The exam export window is not available in this version"));
    TRecordingExchangeWindows windows;
    // Installs the windows for the rest of the test. It is declared after them, so it is destroyed
    // first and never outlasts the object it refers to.
    THigherWindowsScope installed(windows);
    // The state of the command has to be worked out again, since it was last set before the
    // windows were installed.
    view.SetActions();
    ASSERT_TRUE(Action("actExamExport")->isEnabled());
    Action("actExamExport")->trigger();
    EXPECT_EQ(windows.Exported, std::vector<int>{4});
    EXPECT_EQ(windows.Users, std::vector<TUser *>{&fAdmin});
    Exec(QStringLiteral("UPDATE [dbo].[exams] SET [inuse] = 1 WHERE [examno] = 4"));
    view.RefreshData(nullptr);
    ASSERT_TRUE(view.SelectExam(4));
    fDialogs.AnswerMessage(mrOK);
    view.ExportExam();
    // Still the one export from before: the refused call must not reach the window at all.
    EXPECT_EQ(windows.Exported.size(), 1u);
    EXPECT_EQ(LastMessage(), QStringLiteral("Cannot export Exam.\nIt is currently in use by someone else."));
}

} // namespace
