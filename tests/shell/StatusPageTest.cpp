/*
 * Checks the editing of the question statuses, first in TStatusListEditor alone and then through
 * the status page of the options dialog on a database. The editor loads its rows from a TDefaults,
 * the rows are changed, and Save writes them back; the settings stay as they were until then. The
 * database tests store questions with known statuses, count their use and press the delete button
 * with scripted answers. The dialog works on the global Defaults, so that test puts its own
 * settings in place first and the former ones back at the end.
 */
#include "data/Defaults.h"
#include "data/StatusUse.h"
#include "shell/Options.h"
#include "shell/OptionsStore.h"
#include "shell/ScriptedDialogService.h"
#include "tests/dbsupport/DbTestEnv.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace
{

// Reads the strings of the list, not the sName of the objects behind them; a test that cares about
// both compares them itself.
QStringList Names(const TDefaults &d)
{
    QStringList names;
    for (int i = 0; i < d.QuestionStatus.Count(); ++i)
        names << d.QuestionStatus[i];
    return names;
}

// The 26 names A to Z, which are expected whenever no named status is left after saving.
QStringList Letters()
{
    QStringList letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters << QString(QLatin1Char(c));
    return letters;
}

// Keeps the list's string, the object's sName and StatusCount in step, as the editor's tests rely
// on all three. The list takes over the object, so status is empty after the move.
void AddStatus(TDefaults &d, int number, const QString &name)
{
    auto status = std::make_unique<TStatusType>();
    status->sNumber = number;
    status->sName = name;
    d.QuestionStatus.AddObject(name, std::move(status));
    d.StatusCount = d.QuestionStatus.Count();
}

TEST(StatusPageTest, ClearingEveryNameLeavesTheLetterStatusesHoweverOftenRepeated)
{
    TDefaults d;
    d.QuestionStatus.Clear();
    AddStatus(d, 1, "Draft");
    AddStatus(d, 2, "Live");
    // The first round starts from two real statuses, the later ones from the letters with a
    // StatusCount of 0. Letters taken for real statuses or added twice would show from the second
    // round on.
    for (int round = 0; round < 3; ++round) {
        TStatusListEditor editor;
        editor.Load(d);
        for (TStatusRow &row : editor.Rows())
            row.Text = "   ";
        editor.Save(d);
        EXPECT_EQ(d.StatusCount, 0);
        EXPECT_EQ(Names(d), Letters());
    }
}

TEST(StatusPageTest, EditsReachTheSettingsOnlyWhenSaved)
{
    TDefaults d;
    d.QuestionStatus.Clear();
    AddStatus(d, 1, "Draft");
    AddStatus(d, 4, "Live");
    TStatusListEditor editor;
    editor.Load(d);
    // One above the highest number in use, 4, and not one above the count of 2.
    EXPECT_EQ(editor.NextStatus(), 5);
    // The new row goes in before Live and takes number 5, which gives the order 1, 5, 4 after
    // saving.
    const int added = editor.Insert(1);
    editor.Rows()[size_t(added)].Text = "Review";
    const int dropped = editor.Append();
    editor.Rows()[size_t(dropped)].Text = "Gone";
    editor.Delete(dropped); // inserted and deleted before saving: never reaches the settings
    editor.Rows()[0].Text = "Draft 2";
    EXPECT_EQ(Names(d), (QStringList{"Draft", "Live"}));
    EXPECT_EQ(d.QuestionStatus.Items(0)->sName, "Draft");

    editor.Save(d);
    EXPECT_EQ(Names(d), (QStringList{"Draft 2", "Review", "Live"}));
    EXPECT_EQ(d.StatusCount, 3);
    // A number belongs to its status and not to its position, so inserting a row does not renumber
    // Live.
    const int numbers[] = {1, 5, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.QuestionStatus.Items(i)->sNumber, numbers[i]);
        EXPECT_EQ(d.QuestionStatus.Items(i)->sName, d.QuestionStatus[i]);
    }
}

TEST(StatusPageTest, ThePlaceholderRowAndTheButtonStates)
{
    TDefaults d;
    // The count decides what is loaded: with 0 the editor shows one placeholder row whatever the
    // list holds.
    d.StatusCount = 0;
    TStatusListEditor editor;
    editor.Load(d);
    ASSERT_EQ(editor.Rows().size(), 1u);
    EXPECT_FALSE(editor.Rows()[0].Status);
    EXPECT_FALSE(editor.CanDelete());
    EXPECT_FALSE(editor.CanInsert(0));
    editor.Rows()[0].Text = "typed";
    EXPECT_TRUE(editor.CanDelete());
    // Text in the placeholder row has no status behind it and is not saved.
    editor.Save(d);
    EXPECT_EQ(Names(d), Letters());
    editor.Append();
    EXPECT_TRUE(editor.CanInsert(1));
    EXPECT_FALSE(editor.CanInsert(-1));
}

class StatusPageUsageTest : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or failure in the base SetUp returns only from that function, so without this
        // check the inserts would run on a database that was not prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char *bank : {"ANAT", "PHYS"})
            Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES (?, ?, 1)", {bank, bank});
        // Status 7 is on three questions, but PHYS 2 has the question status 3, deleted, so 2 are
        // counted. The question without a user status counts for none.
        const struct {
            const char *bank;
            int number, status;
            QVariant userst;
        } questions[] = {
            {"ANAT", 1, 1, 7}, {"PHYS", 1, 1, 7}, {"PHYS", 2, 3, 7}, {"PHYS", 3, 1, 8}, {"ANAT", 2, 1, QVariant()}};
        for (const auto &q : questions)
            Sql("INSERT INTO [dbo].[qn] ([bank], [number], [version], [status], [userst]) VALUES (?, ?, -1, ?, ?)",
                {q.bank, q.number, q.status, q.userst});
    }
};

TEST_P(StatusPageUsageTest, UseIsCountedInEveryBankButNotInDeletedQuestions)
{
    EXPECT_EQ(CountQuestionsWithStatus(Db(), 7), 2);
    EXPECT_EQ(CountQuestionsWithStatus(Db(), 8), 1);
    EXPECT_EQ(CountQuestionsWithStatus(Db(), 9), 0);
}

TEST_P(StatusPageUsageTest, DeletingAStatusInUseAsksAndNoKeepsIt)
{
    TDefaults d;
    d.QuestionStatus.Clear();
    AddStatus(d, 7, "Live");
    AddStatus(d, 9, "Spare");
    TDefaults *previous = Defaults.Replace(&d);
    {
        TScriptedDialogService script;
        // Live takes two answers: Yes to the check, No to the deletion. Spare takes one, because a
        // check that finds nothing deletes without a second question.
        script.AnswerMessage(mrYes).AnswerMessage(mrNo).AnswerMessage(mrYes);
        TfrmOptions dlg;
        dlg.FillPages();
        QTableWidget *grid = dlg.sgdStatus;
        grid->setCurrentCell(0, 0);
        QTest::mouseClick(static_cast<QPushButton *>(dlg.btnStatusDelete), Qt::LeftButton);
        const auto boxes = script.RequestsOf(TScriptedDialogService::TKind::Message);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].Text, "Do you want to check for any " + d.QuestionLabel + "s with this status?");
        EXPECT_EQ(boxes[1].Text, "There are 2 " + d.QuestionLabel + "s with this status.\r\nDelete the Status?");
        EXPECT_EQ(grid->rowCount(), 2);
        EXPECT_EQ(grid->item(0, 0)->text(), "Live");
        // The unused one goes after the check finds nothing.
        grid->setCurrentCell(1, 0);
        QTest::mouseClick(static_cast<QPushButton *>(dlg.btnStatusDelete), Qt::LeftButton);
        EXPECT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(script.Remaining(), 0);
        // The grid's rows reach d only here, so the names are compared after the block.
        EXPECT_TRUE(dlg.StoreOptions());
    }
    EXPECT_EQ(Names(d), QStringList{"Live"});
    // d ends with this test, so the global settings must not go on pointing to it.
    Defaults.Replace(previous);
}

TH_INSTANTIATE_DB_TEST(StatusPageUsageTest);

} // namespace
