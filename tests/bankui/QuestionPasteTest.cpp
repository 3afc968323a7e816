// Pasting cut and copied questions through the questions view: filing and moving within the bank, copies of
// questions already filed in the target, copies and moves across banks with their numbers and texts, the
// "to all" answers, locked sources and the user's rights.
#include "tests/bankui/QuestionCommandsTestSupport.h"

#include "bankui/QuestionPaste.h"
#include "shell/ViewFile.h"
#include "shell/YesNoToAll.h"
#include "tests/bankui/EditorTestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace
{

using TKind = TScriptedDialogService::TKind;

// Adds a second bank and one question with texts to the seeded bank. After set-up BANK1 holds five
// questions with 6 as the highest number, and BANK2 holds one, so the numbers that copies receive
// can be foretold.
class QuestionPaste : public QuestionCommandsTest
{
protected:
    void SetUp() override
    {
        QuestionCommandsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES ('BANK2', 'Second bank', 2)");
        Sql("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], [description], "
            "[status]) VALUES ('BANK2', 1, 0, 1, -1, 'Second bank', 1), ('BANK2', 2, 1, 2, 1, 'Imported', 1)");
        // Number 4 is taken in BANK2 on purpose: a copy of question 4 from BANK1 collides with it,
        // while 3 and 6 are free there.
        Sql("INSERT INTO [dbo].[qn] ([bank], [number], [version], [style], [status], [title], [flags], [userst]) "
            "VALUES ('BANK2', 4, -1, 1, 2, 'Already here', 0, 0)");
        // A question with texts, filed under Renal.
        auto q = MakeSCAQuestion("BANK1", 1, 4, 0);
        q->SetNumber(6);
        q->SetStatus(qstActive);
        q->Categories().Add("4");
        InsertQuestion(*q);
        // Loaded after the inserts above, so that the bank object is read with the new rows in
        // place.
        fBank2 = std::make_unique<TBank>();
        ASSERT_TRUE(fBank2->LoadFromDatabase(Db(), "BANK2"));
    }
    void TearDown() override
    {
        // The view may still have fBank2 as its current bank, handed over as a plain pointer, so
        // the window is destroyed before the bank.
        fHost.reset();
        fBank2.reset();
        QuestionCommandsTest::TearDown();
    }
    // Pastes and checks what has to hold after each paste that meets no foreign lock, refused ones
    // included: the script was followed, the clipboard is empty and the lock table too.
    void Paste(TScriptedDialogService &dialogs)
    {
        Trigger("actPasteQuestion");
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
        EXPECT_TRUE(QuestionClipboard().IsEmpty());
        EXPECT_EQ(Locks(), 0) << "every source lock is given back";
    }
    // Builds the handler that answers one yes/no/to-all question by clicking the named button. On
    // request it first reports the text of the question and whether Yes could be chosen.
    static std::function<void(QDialog &)> Answer(const char *button, bool dontAsk = false, QString *text = nullptr,
                                                 bool *yesEnabled = nullptr)
    {
        // Everything is captured by value, the pointers as well, because the handler runs later,
        // when the dialog opens. What text and yesEnabled point to must still exist then.
        return [=](QDialog &d) {
            auto &yn = static_cast<TfrmYesNoToAll &>(d);
            if (text)
                *text = yn.Text();
            if (yesEnabled)
                *yesEnabled = yn.btnYes->isEnabled();
            // The box is set before the button is clicked, because the click ends the dialog.
            yn.chkDontAsk->setChecked(dontAsk);
            // Saves a picture of the dialog when the environment variable names a folder;
            // otherwise nothing is written.
            if (const QString dir = qEnvironmentVariable("TH_EDITOR_SHOTS"); !dir.isEmpty())
                yn.grab().save(dir + "/paste-question.png");
            yn.findChild<QPushButton *>(QString::fromLatin1(button))->click();
        };
    }
    // Counts rows of every status and version, so a question that is merely marked deleted is
    // still included.
    int Questions(const QString &bank) { return Count("SELECT COUNT(*) FROM [dbo].[qn] WHERE [bank] = ?", {bank}); }

    std::unique_ptr<TBank> fBank2;
};

// The steps build on each other: the first paste files question 3 under category 2 as well, and
// the last step relies on finding it there.
TEST_P(QuestionPaste, WithinTheBankCopyFilesCutMovesAndAFiledQuestionAsksForACopy)
{
    Open();
    ListBankAndSelect({3});
    Trigger("actCopyQuestion");
    // Category 2 becomes the target. The list is loaded anew between copy and paste, and the
    // copied question has to survive that on the clipboard.
    fView->UpdateQuestions(2, true, true);
    {
        TScriptedDialogService dialogs;
        Paste(dialogs);
        EXPECT_TRUE(dialogs.Requests().empty()) << "filing asks nothing";
    }
    EXPECT_EQ(CategoriesOf(3), QList<int>({2, 4})) << "filed under both";
    EXPECT_EQ(LastChange(3), "Question Categories changed.");
    EXPECT_EQ(Questions("BANK1"), 5) << "no new question";

    // Cut from Rhythm and pasted into Renal: the question leaves the category it was cut from.
    fView->UpdateQuestions(3, true, true);
    // Row 0 of Rhythm (category 3) is question 1. After the paste category 3 is gone from its
    // links and Renal (4) has taken its place.
    fView->SelectOnly(0);
    Trigger("actCutQuestion");
    fView->UpdateQuestions(4, true, true);
    {
        TScriptedDialogService dialogs;
        Paste(dialogs);
    }
    EXPECT_EQ(CategoriesOf(1), QList<int>({4}));

    // Pasted where it is filed already: Yes makes a copy with the next number.
    fView->UpdateQuestions(2, true, true);
    fView->SelectOnly(fView->QuestionModel->RowOfKey(TDisplayQuestionList::Index("BANK1", 4)));
    Trigger("actCopyQuestion");
    QString asked;
    {
        TScriptedDialogService dialogs;
        dialogs.DriveDialog(Answer("btnYes", false, &asked));
        Paste(dialogs);
    }
    EXPECT_EQ(asked, "Question 4 already exists in this Category. Create a copy?");
    // The highest number in BANK1 was 6, so the copy becomes 7. It is filed only in the category
    // it was pasted into.
    EXPECT_EQ(Column("title", 7), "Mitral valve");
    EXPECT_EQ(CategoriesOf(7), QList<int>({2}));
    EXPECT_EQ(LastChange(7), "Question copied from Question number 4");
    EXPECT_EQ(LastChange(4), "Question copied to Question number 7");
    // Exactly one line: making a copy is audited, while the filing and the move before it left no
    // entry.
    EXPECT_EQ(AuditLines, QStringList({"BANK1: Question 4 in Bank 'BANK1' copied to number 7 in Bank 'BANK1'"}));

    // Skip with "don't ask again" leaves this and every later filed question alone.
    ListBankAndSelect({3, 4});
    Trigger("actCopyQuestion");
    fView->UpdateQuestions(2, true, true);
    {
        TScriptedDialogService dialogs;
        dialogs.DriveDialog(Answer("btnSkip", true));
        Paste(dialogs);
        // One dialog for two questions shows that the ticked box carried the answer over to the
        // second.
        EXPECT_EQ(dialogs.RequestsOf(TKind::Dialog).size(), 1u);
    }
    // The five questions from the start and the copy 7, with nothing added by this paste.
    EXPECT_EQ(Questions("BANK1"), 6);
    EXPECT_EQ(LastChange(3), "Question Categories changed.");
}

// In BANK2 only number 4 is taken. Question 4 therefore has to become 5 there, while 6 and later 3
// can keep their own numbers.
TEST_P(QuestionPaste, AcrossBanksCopiesRenumberKeepTheirTextsAndACutSourceIsDeleted)
{
    Open();
    ListBankAndSelect({4, 6});
    Trigger("actCopyQuestion");
    // Each key is the bank, a backslash and the number padded to ten digits, one to a line.
    // Carriage returns are dropped first, so the comparison does not depend on the kind of line
    // ending.
    EXPECT_EQ(QGuiApplication::clipboard()->text().remove(QLatin1Char('\r')), "BANK1\\0000000004\nBANK1\\0000000006\n")
        << "the system clipboard holds the keys as text";
    // Changing the bank between copy and paste is what makes this a paste across banks.
    fView->SetCurrentBank(fBank2.get());
    fView->UpdateQuestions(2, true, true);
    QString askedFirst;
    // Both start with the opposite of what is expected, so a handler that never ran would fail the
    // test.
    bool yesFirst = true, yesSecond = false;
    {
        TScriptedDialogService dialogs;
        // Question 4 is answered with No, which asks for the next free number; question 6 is
        // answered with Yes and keeps its own.
        dialogs.DriveDialog(Answer("btnNo", false, &askedFirst, &yesFirst))
            .DriveDialog(Answer("btnYes", false, nullptr, &yesSecond));
        Paste(dialogs);
    }
    EXPECT_EQ(askedFirst, "Copy Question 4 using the Question Number from the Source Bank?");
    EXPECT_FALSE(yesFirst) << "number 4 is taken in the target bank";
    EXPECT_TRUE(yesSecond);
    EXPECT_EQ(Column("title", 4, "BANK2"), "Already here");
    EXPECT_EQ(Column("title", 5, "BANK2"), "Mitral valve") << "renumbered to the next free number";
    EXPECT_EQ(CategoriesOf(5, "BANK2"), QList<int>({2}));
    EXPECT_EQ(LastChange(5, "BANK2"), "Question copied from BANK1, No. 4");
    EXPECT_EQ(LastChange(4), "Question copied to BANK2, No. 5");
    auto source = LoadQuestion("BANK1", 6);
    auto copy = LoadQuestion("BANK2", 6);
    ASSERT_TRUE(copy->Text(0));
    // The plain texts are compared and not the stored rich text, so only the wording has to agree.
    EXPECT_EQ(PlainText(copy->Text(0)->Text()), PlainText(source->Text(0)->Text()));
    EXPECT_EQ(PlainText(copy->Text(0)->GetItem(2)->Text()), "Option 2/0");
    EXPECT_EQ(Status(6), int(qstActive)) << "a copied source stays";
    // The entries are booked under the bank that receives the copy, not under the one it came
    // from.
    EXPECT_EQ(AuditLines, QStringList({"BANK2: Question 4 in Bank 'BANK1' copied to number 5 in Bank 'BANK2'",
                                       "BANK2: Question 6 in Bank 'BANK1' copied to number 6 in Bank 'BANK2'"}));

    // A cut question moves: the copy in the target, the source marked deleted.
    fView->SetCurrentBank(fBank.get());
    // ListBankAndSelect looks for keys of BANK1, so the first bank had to be made current again
    // before this call.
    ListBankAndSelect({3});
    Trigger("actCutQuestion");
    fView->SetCurrentBank(fBank2.get());
    fView->UpdateQuestions(2, true, true);
    QString asked;
    {
        TScriptedDialogService dialogs;
        dialogs.DriveDialog(Answer("btnYes", false, &asked));
        Paste(dialogs);
    }
    EXPECT_EQ(asked, "Move Question 3 using the Question Number from the Source Bank?");
    EXPECT_EQ(Column("title", 3, "BANK2"), "Kidney stones");
    // The source row is still there to be read; the move changed its status and did not remove it.
    EXPECT_EQ(Status(3), int(qstDeleted));
    EXPECT_EQ(LastChange(3), "Question moved to BANK2, No. 3");
}

TEST_P(QuestionPaste, IntoACategoryAnotherUserHasJustDeletedIsRefusedAndTheTreeShowsItGone)
{
    // Added before the window opens, so that the tree reads the category with the others.
    AddCategory(9, 1, 1, "Doomed");
    Open();
    const auto *tree = fPane->findChild<QTreeWidget *>("tvwCategories");
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->findItems("Doomed", Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
    // Copy and cut are tried in turn. Each round ends by putting category 9 back, so the second
    // starts from the same state as the first.
    for (const char *action : {"actCopyQuestion", "actCutQuestion"}) {
        SCOPED_TRACE(action);
        ListBankAndSelect({3});
        Trigger(action);
        // The node is looked up again in every round, because the tree is read anew in between and
        // an item kept from before would no longer exist.
        fPane->tvwCategories->setCurrentItem(tree->findItems("Doomed", Qt::MatchExactly | Qt::MatchRecursive)[0]);
        ASSERT_EQ(fView->CurrentCategory(), 9);
        // Another user deletes the category while this one has it chosen.
        Sql("DELETE FROM [dbo].[cat] WHERE [bank] = 'BANK1' AND [catnumber] = 9");
        const QList<int> before = CategoriesOf(3);
        TScriptedDialogService dialogs;
        dialogs.AnswerMessage(mrOK);
        // Paste also checks that a refused paste empties the clipboard and gives its locks back.
        Paste(dialogs);
        const auto messages = dialogs.RequestsOf(TKind::Message);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Text, "The Category you are pasting into has been deleted by another user. Nothing "
                                    "more was pasted into it.");
        EXPECT_EQ(messages[0].Type, mtWarning);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[qncat] WHERE [bank] = 'BANK1' AND [catnumber] = 9"), 0)
            << "no link to the missing category";
        EXPECT_EQ(CategoriesOf(3), before) << "the question stays where it was";
        EXPECT_EQ(Questions("BANK1"), 5) << "no copy was made";
        EXPECT_TRUE(tree->findItems("Doomed", Qt::MatchExactly | Qt::MatchRecursive).isEmpty())
            << "the tree was read again";
        ASSERT_NE(tree->currentItem(), nullptr);
        EXPECT_NE(fView->CurrentCategory(), 9) << "the list follows the node the tree now shows selected";
        EXPECT_FALSE(Listed().isEmpty()) << "and lists its questions";
        if (const QString dir = qEnvironmentVariable("TH_EDITOR_SHOTS"); !dir.isEmpty())
            fHost->grab().save(dir + "/paste-into-deleted-category.png");
        // The row and then the tree are restored for the next round, which searches for "Doomed"
        // again.
        AddCategory(9, 1, 1, "Doomed");
        fPane->RefreshData(nullptr);
    }
}

TEST_P(QuestionPaste, LockedSourcesAreListedAndAViewerCannotPasteAtAll)
{
    Open();
    ListBankAndSelect({4});
    // The copy comes before the foreign lock, so it is the paste that finds the question locked.
    Trigger("actCopyQuestion");
    OtherUserLocks(4);
    fView->UpdateQuestions(3, true, true);
    QString listed;
    {
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([&](QDialog &d) {
            listed = static_cast<TfrmViewFile &>(d).memFileView->toPlainText();
            d.reject();
        });
        // Triggered directly and not through Paste, because the other user's lock is still in the
        // table and the helper expects none.
        Trigger("actPasteQuestion");
    }
    EXPECT_TRUE(listed.startsWith("This Question is being edited by other.")) << listed.toStdString();
    EXPECT_EQ(CategoriesOf(4), QList<int>({2}));
    // The foreign lock is given up, so that the refusal below can come from the rights alone.
    fOtherLocks.clear();

    // Someone who may only view questions: paste is not offered, and the paste itself refuses as well (the
    // category pane's drop reaches the same paste).
    SetRights(false, true, false, false);
    // The rights are changed before the selection, because ListBankAndSelect ends by working out
    // the action states.
    ListBankAndSelect({4});
    Trigger("actCopyQuestion");
    fView->UpdateQuestions(3, true, true);
    EXPECT_FALSE(fView->SharedAction("actPasteQuestion")->isEnabled());
    EXPECT_FALSE(fView->SharedAction("actReplaceText")->isEnabled());
    {
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([&](QDialog &d) {
            listed = static_cast<TfrmViewFile &>(d).memFileView->toPlainText();
            d.reject();
        });
        // The commands are called directly, since their actions are disabled and could not be
        // triggered. The 3 is the target category.
        fView->Commands().PasteQuestions(3, QuestionClipboard());
        fView->Commands().FindReplaceText(1);
        // The single dialog is the report of the paste. A second one would mean that find and
        // replace had opened.
        EXPECT_EQ(dialogs.RequestsOf(TKind::Dialog).size(), 1u) << "replace does not even open";
    }
    EXPECT_EQ(listed, "Question 4: you may not file Questions.");
    EXPECT_EQ(CategoriesOf(4), QList<int>({2}));
    EXPECT_EQ(Questions("BANK1"), 5);
    EXPECT_TRUE(AuditLines.isEmpty());
}

TEST_P(QuestionPaste, CtrlDropOnACategoryFilesAndCtrlShiftDropMovesForThoseWhoMay)
{
    Open();
    fPane->tvwCategories->setCurrentItem(Node("Renal"));
    // Row 0 is question 3 and row 1 is question 6; the selections below go by these rows.
    ASSERT_EQ(Listed(), QList<int>({3, 6}));
    const QObject *list = fView->lvQuestions->viewport();
    EXPECT_FALSE(fPane->AcceptsDrop(list, Qt::NoModifier)) << "a plain drag is not a drop on a category";
    EXPECT_TRUE(fPane->AcceptsDrop(list, Qt::ControlModifier));
    EXPECT_FALSE(fPane->AcceptsDrop(fPane->tvwCategories, Qt::ControlModifier)) << "only questions are dropped";

    fView->SelectOnly(1);
    {
        TScriptedDialogService dialogs;
        // Ctrl alone files: question 6 joins Rhythm (3) and stays in Renal (4), without a question
        // to the user.
        EXPECT_TRUE(fPane->DropQuestions(Node("Rhythm"), Qt::ControlModifier));
        EXPECT_TRUE(dialogs.Requests().empty());
    }
    EXPECT_EQ(CategoriesOf(6), QList<int>({3, 4}));
    fView->SelectOnly(0);
    {
        TScriptedDialogService dialogs;
        // Ctrl with Shift moves: question 3 leaves Renal (4) and is filed under Cardiology (2)
        // instead.
        EXPECT_TRUE(fPane->DropQuestions(Node("Cardiology"), Qt::ControlModifier | Qt::ShiftModifier));
    }
    EXPECT_EQ(CategoriesOf(3), QList<int>({2})) << "moved out of Renal";
    EXPECT_EQ(Listed(), QList<int>({6})) << "the list is reloaded after a move";
    EXPECT_TRUE(QuestionClipboard().IsEmpty()) << "a drop leaves the clipboard alone";
    EXPECT_EQ(Locks(), 0);

    // Someone who may only view questions drops nothing.
    SetRights(false, true, false, false);
    EXPECT_FALSE(fPane->AcceptsDrop(list, Qt::ControlModifier));
    EXPECT_FALSE(fPane->AcceptsDrop(list, Qt::ControlModifier | Qt::ShiftModifier));
}

} // namespace

TH_INSTANTIATE_DB_TEST(QuestionPaste);
