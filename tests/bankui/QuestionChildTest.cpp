// The questions view over a seeded bank: its columns and row colours, the category pane driving what it lists,
// the status text, and the commands following the selection and the user's rights.
#include "tests/bankui/QuestionViewTestSupport.h"

#include "shell/ScriptedDialogService.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <functional>

namespace
{

// Drives the questions view and its category pane over the rows seeded for BANK1 and compares what
// the list, the settings and the shared actions show afterwards. A test sets the user, the
// settings or extra rows, calls Open(), then acts on the tree in fPane, on fView or on an action,
// and reads the outcome through Listed(). Rows changed in the database behind an open view are
// picked up by a forced reload. QuestionClipboard() and FoundQuestions() are lists shared with the
// view, so filling them changes the row colours the model returns.
class QuestionChild : public QuestionViewTest
{
protected:
    // Reads column 0 only and returns the raw variant, so a test can tell "no colour set" (an
    // invalid variant, as for the text of question 4) from a colour.
    QVariant Colour(int row, int role) const
    {
        return fView->QuestionModel->data(fView->QuestionModel->index(row, 0), role);
    }
    // Looks the row up by key each time, because a question's row depends on what is listed:
    // question 4 is row 1 in {2, 4} but row 0 in {4}.
    int RowOf(int number) const { return fView->QuestionModel->RowOfKey(TDisplayQuestionList::Index("BANK1", number)); }
};

TEST_P(QuestionChild, ListsTheFirstCategoryWithTheChosenColumnsColoursAndStatus)
{
    // Question 2 is deleted. The user and the setting go in before Open() so that it is listed;
    // TheCategoryPaneDecidesWhatIsListed makes neither call and gets only question 4 from the same
    // category.
    fSettings.SetCurrentUser("writer", true);
    fSettings.SetDeletedVisible(true);
    Open();
    // Opening the bank read its column settings; choose the columns now and reload.
    ShowColumn(fSettings.ColumnNumber(), 0, 60);
    // The last two arguments are the column's position and width. The widths 10 and 900 lie
    // outside what the list accepts, so it shows 25 and 650 instead.
    ShowColumn(fSettings.ColumnTitle(), 1, 10);
    ShowColumn(fSettings.ColumnStyle(), 2, 900);
    // The final true forces the reload. Category and expansion are the ones already shown, so with
    // false the new columns would not be picked up.
    fView->UpdateQuestions(fView->CurrentCategory(), fView->Expanded(), true);

    // The pane starts on the root's first child, expanded, which lists what is filed in it alone.
    EXPECT_EQ(fPane->CurrentCategory(), 2);
    EXPECT_EQ(Listed(), QList<int>({2, 4}));
    EXPECT_EQ(fView->StatusText(), "2 Questions in this Category");
    QAbstractItemModel *model = fView->lvQuestions->model();
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Number");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Title");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Style");
    EXPECT_EQ(model->data(model->index(1, 1)).toString(), "Mitral valve");
    EXPECT_EQ(model->data(model->index(1, 2)).toString(), "Single Correct Answer");
    EXPECT_EQ(fView->lvQuestions->header()->sectionSize(1), 25);
    EXPECT_EQ(fView->lvQuestions->header()->sectionSize(2), 650);
    EXPECT_EQ(fSettings.ColumnTitle()->sWidth, 25) << "the clamped width goes back into the setting";

    EXPECT_EQ(fView->CurrentQuestion(), 2) << "the first entry is current";
    // Red text marks the deleted question. Question 4 has no text colour of its own, yet its
    // background is an explicit white rather than unset.
    EXPECT_EQ(Colour(RowOf(2), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_FALSE(Colour(RowOf(4), Qt::ForegroundRole).isValid());
    EXPECT_EQ(Colour(RowOf(4), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));

    // Copy the deleted question, then cut the other: the clipboard colours replace the red.
    fView->SelectOnly(RowOf(2));
    // With false the selection replaces what is on the clipboard, with true it is added. So the
    // clipboard holds 2, then 2 and 4, then, after the last copy, 4 alone, and question 2 falls
    // back to the deleted red.
    fView->CopyQuestions(false);
    EXPECT_EQ(Colour(RowOf(2), Qt::ForegroundRole).value<QColor>(), QColor(68, 68, 136));
    fView->SelectOnly(RowOf(4));
    fView->CutQuestions(true);
    EXPECT_EQ(Colour(RowOf(4), Qt::ForegroundRole).value<QColor>(), QColor(136, 68, 68));
    EXPECT_EQ(QuestionClipboard().Count(), 2) << "the add variant keeps what was there";
    fView->CopyQuestions(false);
    EXPECT_EQ(QuestionClipboard().Count(), 1);
    EXPECT_EQ(Colour(RowOf(4), Qt::ForegroundRole).value<QColor>(), QColor(68, 68, 136))
        << "copying after a cut makes it a copied entry";
    EXPECT_EQ(Colour(RowOf(2), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));

    // Found questions get the background, are selected after a reload and leave no current question.
    FoundQuestions().Add(TDisplayQuestionList::Index("BANK1", 4));
    fView->UpdateQuestions(fView->CurrentCategory(), fView->Expanded(), true);
    EXPECT_EQ(Colour(RowOf(4), Qt::BackgroundRole).value<QColor>(), QColor(201, 228, 255));
    EXPECT_EQ(fView->SelectedCount(), 1);
    EXPECT_EQ(fView->SelectedQuestions().first()->Number(), 4);
    EXPECT_EQ(fView->CurrentQuestion(), 0);
    // The Refresh command clears them.
    fView->RefreshData(fView->SharedAction("actRefresh"));
    EXPECT_TRUE(FoundQuestions().IsEmpty());
    EXPECT_EQ(Colour(RowOf(4), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
}

TEST_P(QuestionChild, TheCategoryPaneDecidesWhatIsListed)
{
    Open();
    // A model reset stands for a reload of the list; the checks further down compare the counts
    // before and after a call.
    QSignalSpy resets(fView->QuestionModel, &QAbstractItemModel::modelReset);
    QTreeWidgetItem *renal = Node("Renal");
    ASSERT_TRUE(renal);
    // Changing the tree's current item is enough: the view takes over the new category and reloads
    // without being called.
    fPane->tvwCategories->setCurrentItem(renal);
    EXPECT_EQ(fView->CurrentCategory(), 4);
    EXPECT_EQ(Listed(), QList<int>({3}));
    EXPECT_EQ(fView->StatusText(), "1 Question in this Category");

    // The deleted question is hidden from a user who may not see deleted questions.
    fPane->tvwCategories->setCurrentItem(Node("Cardiology"));
    EXPECT_EQ(Listed(), QList<int>({4}));
    // Collapsing a category lists it with its subcategories.
    Node("Cardiology")->setExpanded(false);
    EXPECT_FALSE(fView->Expanded());
    EXPECT_EQ(Listed(), QList<int>({1, 4}));

    // The root expanded lists what is filed in the root itself; collapsed, the whole bank.
    QTreeWidgetItem *root = fPane->tvwCategories->topLevelItem(0);
    fPane->tvwCategories->setCurrentItem(root);
    EXPECT_TRUE(Listed().isEmpty());
    EXPECT_EQ(fView->StatusText(), "0 Questions in this Category");
    EXPECT_EQ(fView->CurrentQuestion(), 0);
    root->setExpanded(false);
    EXPECT_EQ(Listed(), QList<int>({1, 3, 4}));

    // The same category with the same expansion does not reload; Refresh always does.
    const qsizetype before = resets.size();
    fView->UpdateQuestions(1, false, false);
    EXPECT_EQ(resets.size(), before);
    fView->RefreshData(fView->SharedAction("actRefresh"));
    EXPECT_GT(resets.size(), before);

    // The current question survives a reload while it is listed, else the first takes its place.
    fView->SelectOnly(RowOf(3));
    fView->UpdateQuestions(1, false, true);
    EXPECT_EQ(fView->CurrentQuestion(), 3);
    // Status 3 marks the question deleted directly in the table. The forced reload then drops it
    // from {1, 3, 4}, and question 1, the first one left, becomes current.
    Sql("UPDATE [dbo].[qn] SET [status] = 3 WHERE [number] = 3");
    fView->UpdateQuestions(1, false, true);
    EXPECT_EQ(fView->CurrentQuestion(), 1);
}

TEST_P(QuestionChild, ANewBanksRootCategoryIsWrittenWhenTheTreeFirstLoads)
{
    // A new database's first bank: no category and no filed question anywhere yet.
    Sql("DELETE FROM [dbo].[qncat]");
    Sql("DELETE FROM [dbo].[cat]");
    Open();
    ASSERT_EQ(fPane->tvwCategories->topLevelItemCount(), 1);
    EXPECT_EQ(fPane->tvwCategories->topLevelItem(0)->text(0), "First bank");
    QSqlQuery row = Sql("SELECT [catnumber], [catlevel], [catorder], [parent], [description], [status] FROM "
                        "[dbo].[cat] WHERE [bank] = 'BANK1'");
    ASSERT_TRUE(row.next()) << "the root the tree shows is a row before anything is saved";
    EXPECT_EQ(row.value(0).toInt(), 1);
    EXPECT_EQ(row.value(1).toInt(), 0);
    EXPECT_EQ(row.value(2).toInt(), 0);
    // The root has no parent, which is stored as -1, and its level and order are 0.
    EXPECT_EQ(row.value(3).toInt(), -1);
    EXPECT_EQ(row.value(4).toString(), "First bank");
    EXPECT_EQ(row.value(5).toInt(), 1);
    EXPECT_FALSE(row.next());
    // Ends the open SELECT before the pane uses the database again.
    row.finish();
    // Loading again writes no second root.
    fPane->RefreshData(nullptr);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[cat] WHERE [bank] = 'BANK1'"), 1);
}

TEST_P(QuestionChild, ANewCategoryIsSelectedWithItsCaptionOpenForTyping)
{
    Open();
    // QApplication::focusWidget() is null unless one of the program's windows is active, and the
    // caption editor is found through it below.
    QApplication::setActiveWindow(fHost.get());
    fPane->tvwCategories->setCurrentItem(Node("Cardiology"));
    fPane->tvwCategories->setFocus();
    fPane->AddCategory();
    QTreeWidgetItem *added = fPane->tvwCategories->currentItem();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->parent(), Node("Cardiology"));
    EXPECT_EQ(added->text(0), "New Category");
    // What the user types next names the category.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "the caption is not open for typing";
    EXPECT_TRUE(fPane->tvwCategories->isAncestorOf(editor));
    // The result is "Valves" and not "New CategoryValves", so the editor has to open with the
    // proposed caption selected for replacement.
    QTest::keyClicks(editor, "Valves");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the editor hands its text over after the key
    EXPECT_EQ(added->text(0), "Valves");
    EXPECT_EQ(fPane->tvwCategories->currentItem(), added);
    const QString dir = qEnvironmentVariable("TH_KEEP_TEST_OUTPUT");
    // Runs only when the variable names a folder. The extra category comes after the checks and
    // puts an open caption into the picture.
    if (!dir.isEmpty()) {
        fPane->AddCategory();
        fHost->grab().save(dir + QStringLiteral("/category-added.png"));
    }
}

TEST_P(QuestionChild, ThePickerChoosesWithOKEnterOrADoubleClickAndCancelsWithCancelOrEsc)
{
    // One way of closing the picker and the number Pick() must return for it: 4 is Renal, 0 means
    // cancelled. Renal is selected before closing in each case, so a 0 shows that cancelling
    // ignores the selection.
    struct TCase {
        const char *Name;
        std::function<void(TfrmCategoryChild &)> Close;
        int Chosen;
    };
    const auto node = [](TfrmCategoryChild &p) {
        return p.tvwCategories->findItems("Renal", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    // Return and Esc are sent to the tree rather than to a button, so the picker has to act on
    // keys that arrive there.
    const TCase cases[] = {
        {"OK", [](TfrmCategoryChild &p) { p.btnOK->click(); }, 4},
        {"Cancel", [](TfrmCategoryChild &p) { p.btnCancel->click(); }, 0},
        {"Enter", [](TfrmCategoryChild &p) { QTest::keyClick(p.tvwCategories, Qt::Key_Return); }, 4},
        {"Esc", [](TfrmCategoryChild &p) { QTest::keyClick(p.tvwCategories, Qt::Key_Escape); }, 0},
        {"double-click",
         [&](TfrmCategoryChild &p) {
             const QRect r = p.tvwCategories->visualItemRect(node(p));
             // Item views take mouse events on their viewport, and visualItemRect() is in viewport
             // coordinates.
             QTest::mouseDClick(p.tvwCategories->viewport(), Qt::LeftButton, {}, r.center());
         },
         4},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedDialogService dialogs;
        bool shown = false;
        // Only queues the step; it runs when Pick() opens the dialog. If it never ran, the checks
        // in it would be skipped silently, which is what shown is there to catch.
        dialogs.DriveDialog([&](QDialog &d) {
            auto &picker = static_cast<TfrmCategoryChild &>(d);
            shown = true;
            EXPECT_EQ(picker.windowTitle(), "Choose Category");
            EXPECT_GE(picker.width(), TitleBarWidth(picker, picker.windowTitle())) << "the title is whole";
            EXPECT_TRUE(picker.btnOK->isVisible());
            EXPECT_TRUE(picker.btnOK->isDefault());
            EXPECT_TRUE(picker.btnCancel->isVisible());
            EXPECT_EQ(picker.lblPickerHint->text(), "Select a Category and press OK, or double-click it.");
            picker.tvwCategories->setCurrentItem(node(picker));
            if (std::string(c.Name) == "OK") {
                const QString dir = qEnvironmentVariable("TH_KEEP_TEST_OUTPUT");
                if (!dir.isEmpty())
                    picker.grab().save(dir + QStringLiteral("/category-picker.png"));
            }
            c.Close(picker);
        });
        // A new picker per case, set up completely before Pick(), starts without the previous
        // case's selection.
        TfrmCategoryChild picker;
        picker.SetFormPurpose(fpCategoryPicker);
        picker.SetCurrentBank(fBank.get());
        picker.SetCurrentUser(fUser.get());
        picker.SetCategoryTable(fData->dsQuestionCat.get());
        picker.SetEditing(false);
        picker.SetCurrentCategory(0);
        EXPECT_EQ(picker.Pick(), c.Chosen);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    }
}

TEST_P(QuestionChild, CommandsFollowTheSelectionAndTheUsersRights)
{
    // With question 2 hidden, Cardiology lists questions 4 and 5, so selecting all covers more
    // than one row and the later click has something to deselect.
    AddQuestion(5, qstActive, "Aortic stenosis", 2);
    Open();
    QAction *edit = fView->SharedAction("actEditQuestion");
    QAction *copy = fView->SharedAction("actCopyQuestion");
    QAction *cut = fView->SharedAction("actCutQuestion");
    QAction *add = fView->SharedAction("actAddQuestion");
    QAction *paste = fView->SharedAction("actPasteQuestion");
    QAction *selectAll = fView->SharedAction("actSelectAllQuestion");
    ASSERT_TRUE(edit && copy && cut && add && paste && selectAll);
    EXPECT_EQ(edit->text(), "&Edit");
    EXPECT_EQ(edit->toolTip(), "Edit Question");
    EXPECT_EQ(edit->statusTip(), "Edit the selected Question");
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(cut->isEnabled());
    EXPECT_TRUE(fView->SharedAction("actPrintQuestion")->isEnabled());
    EXPECT_TRUE(fView->SharedAction("actPreviewQuestion")->isEnabled());
    // Commands whose windows are not in this version are shown, cannot be used, and say why.
    for (const char *later : {"actExportQuestion", "actImportQuestion", "actSelectionWizard"}) {
        QAction *a = fView->SharedAction(later);
        EXPECT_TRUE(a->isVisible()) << later;
        EXPECT_FALSE(a->isEnabled()) << later;
        EXPECT_TRUE(a->toolTip().endsWith("is not available in this version")) << later;
    }
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(edit->isEnabled());

    selectAll->trigger();
    EXPECT_EQ(fView->SelectedCount(), fView->QuestionList().Count());
    copy->trigger();
    EXPECT_EQ(QuestionClipboard().Count(), fView->QuestionList().Count());
    // Clicking one row of a wider selection deselects the others only: that row is the current question.
    QItemSelectionModel *selection = fView->lvQuestions->selectionModel();
    ASSERT_GE(fView->QuestionList().Count(), 2);
    const QModelIndex first = fView->lvQuestions->model()->index(0, 0);
    // Imitates a click in two steps: the current row is set without touching the selection, then
    // the selection shrinks to that row. The view has to follow the selection change itself.
    selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selection->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(fView->SelectedCount(), 1);
    EXPECT_EQ(fView->CurrentQuestion(), fView->QuestionList().Items(0)->Number());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(fView->SharedAction("actPrintQuestion")->isEnabled());
    // clearSelection() leaves the selection model's current index where it is, so the 0 below has
    // to come from the empty selection.
    fView->lvQuestions->selectionModel()->clearSelection();
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_EQ(fView->CurrentQuestion(), 0) << "deselecting clears the current question";

    // A viewer: View in place of Edit, no cut (it prepares a move) and no add.
    SetRights(false, true, false, false);
    fView->SelectOnly(0);
    // The rights changed under an open view, so an explicit call brings the actions in line with
    // them.
    fView->SetActions();
    EXPECT_EQ(edit->text(), "&View");
    EXPECT_EQ(edit->toolTip(), "View Question");
    EXPECT_FALSE(cut->isEnabled());
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(add->isEnabled());
}

TEST_P(QuestionChild, TheShowTogglesStoreTheirSettingAndRebuildTheList)
{
    Open();
    // The baseline before the toggle: turning the status column on must add exactly one.
    const int columns = fView->lvQuestions->model()->columnCount();
    QAction *status = fView->SharedAction("actShowStatus");
    ASSERT_TRUE(status->isEnabled());
    EXPECT_FALSE(status->isChecked());
    status->trigger();
    EXPECT_TRUE(fSettings.ColumnStatus()->sVisible);
    EXPECT_TRUE(status->isChecked());
    EXPECT_EQ(fView->lvQuestions->model()->columnCount(), columns + 1) << "the status column is listed now";
    QAction *lastUsed = fView->SharedAction("actShowLastUsed");
    lastUsed->trigger();
    EXPECT_TRUE(fSettings.ShowQuestionUsed);
    EXPECT_EQ(lastUsed->toolTip(), "Show Question Last Used Date");
}

TEST_P(QuestionChild, ATableThatCannotBeReadIsReportedAndLeavesTheListEmpty)
{
    Open();
    TScriptedDialogService dialogs;
    dialogs.AnswerMessage(mrOK);
    Db().close();
    // Category 2, expanded, is what the view already shows, so it is the true at the end that
    // makes it read the closed database. The answer is queued beforehand because the message comes
    // up inside this call.
    fView->UpdateQuestions(2, true, true);
    EXPECT_TRUE(Listed().isEmpty());
    ASSERT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).size(), 1u);
    // With the reason, so that a lost connection is told from missing tables.
    EXPECT_TRUE(dialogs.Last().Text.startsWith("Cannot open Question tables.\n\n"))
        << dialogs.Last().Text.toStdString();
    // A text longer than the fixed part means that a reason follows it.
    EXPECT_GT(dialogs.Last().Text.size(), QString("Cannot open Question tables.\n\n").size());
    EXPECT_TRUE(fView->isEnabled());
}

// TEST_P only defines the tests; this line supplies the database backends they run on.
TH_INSTANTIATE_DB_TEST(QuestionChild);

} // namespace
