// The column chooser: the columns offered to each kind of grid, the moves, the display options, and the choice
// and widths kept per bank in the settings, on both databases.
#include "bankui/Columns.h"
#include "data/SqlUtils.h"
#include "tests/bankui/BankUiTestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"

#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

#include <tuple>

namespace
{

// Keeps the row order, so comparing the result with a list checks the order as well as the
// contents.
QStringList Captions(const QListWidget *list)
{
    QStringList captions;
    for (int i = 0; i < list->count(); ++i)
        captions << list->item(i)->text();
    return captions;
}

// Starts each case with two stored banks and ANATOMY open; the second bank is there to show that
// one bank's choice does not reach the other.
class ColumnsDialog : public BankUiDbTest
{
protected:
    void SetUp() override
    {
        BankUiDbTest::SetUp();
        // The base SetUp returns normally even when it was skipped or failed, and then there is no
        // database to insert into.
        if (!fSettings)
            return;
        for (const char *bank : {"ANATOMY", "PHYSIOL"})
            ExecSqlValues(Db(), "INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES (?, ?, 2)",
                          {bank, bank});
        OpenBank("ANATOMY");
    }
    void TearDown() override { BankUiDbTest::TearDown(); }
    // The bank is set before the load, so that the settings read are those of that bank. Calling
    // it again in the middle of a test switches banks and leaves open dialogs as they are.
    void OpenBank(const QString &file)
    {
        (*fSettings)->SetBank(file, TQuestionNaming::Questions);
        (*fSettings)->LoadSettings(true);
    }
    // Only Number and Title shown, in that order.
    void ShowNumberAndTitle()
    {
        TDefaults &d = *Defaults;
        // Clears the whole set first, so that no column shown by default remains. A hidden column
        // carries position -1, the same value the dialog is expected to write for one.
        for (TShowType *c : d.StandardColumns()) {
            c->sVisible = false;
            c->sPosition = -1;
        }
        d.ColumnNumber()->sVisible = d.ColumnTitle()->sVisible = true;
        d.ColumnNumber()->sPosition = 0;
        d.ColumnTitle()->sPosition = 1;
    }
};

TEST_P(ColumnsDialog, ListsFollowTheKindThePositionsAndTheMoves)
{
    ShowNumberAndTitle();
    TDefaults &d = *Defaults;
    // Status takes position 0 and the other two shift to 1 and 2, so the expected order can only
    // come from the positions and not from the order of the assignments.
    d.ColumnStatus()->sVisible = true;
    d.ColumnStatus()->sPosition = 0;
    d.ColumnNumber()->sPosition = 1;
    d.ColumnTitle()->sPosition = 2;
    TfrmColumns dialog;
    dialog.SetCalledFrom(cfQnChild);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Select Question columns for \"ANATOMY\"");
    EXPECT_EQ(Captions(dialog.lbSelectedColumns), QStringList({"Status", "Number", "Title"}));
    const QStringList available = Captions(dialog.lbAvailableColumns);
    EXPECT_FALSE(available.contains("Bank Question Number")) << "examination-questions view only";
    EXPECT_FALSE(available.contains("Item Count")) << "selector preview only";
    EXPECT_TRUE(available.contains("Mean Discrimination"));
    // Add needs a current row and is off without one; Add All only needs something in the list.
    EXPECT_EQ(dialog.lbAvailableColumns->currentRow(), -1);
    EXPECT_FALSE(dialog.btnAdd->isEnabled());
    EXPECT_TRUE(dialog.btnAddAll->isEnabled());

    // The row is looked up by caption, so the test does not depend on the order of the available
    // list.
    dialog.lbAvailableColumns->setCurrentRow(int(available.indexOf("Mean Discrimination")));
    ASSERT_TRUE(dialog.btnAdd->isEnabled());
    dialog.btnAdd->click();
    EXPECT_EQ(Captions(dialog.lbSelectedColumns).last(), "Mean Discrimination");
    // The three selected columns fill rows 0 to 2, so the new one lands in row 3 and becomes
    // current. It is the last row, which is why Move Down is off.
    EXPECT_EQ(dialog.lbSelectedColumns->currentRow(), 3);
    EXPECT_FALSE(dialog.btnMoveDown->isEnabled());
    // Moves the current row from 3 to 2, changing places with Title.
    dialog.btnMoveUp->click();
    EXPECT_EQ(Captions(dialog.lbSelectedColumns), QStringList({"Status", "Number", "Mean Discrimination", "Title"}));
    dialog.lbSelectedColumns->setCurrentRow(0);
    EXPECT_FALSE(dialog.btnMoveUp->isEnabled());
    // Acts on row 0, which is Status, and must return it to the available list instead of dropping
    // it.
    dialog.btnRemove->click();
    EXPECT_TRUE(Captions(dialog.lbAvailableColumns).contains("Status"));
    dialog.btnRemoveAll->click();
    EXPECT_EQ(dialog.lbSelectedColumns->count(), 0);
    EXPECT_FALSE(dialog.btnOK->isEnabled()) << "no column, no OK";
    dialog.btnAddAll->click();
    EXPECT_EQ(dialog.lbAvailableColumns->count(), 0);
    EXPECT_TRUE(dialog.btnOK->isEnabled());

    // The examination-questions view gets its own columns and not the preview's.
    dialog.SetCalledFrom(cfExamQnChild);
    // The dialog is already open, so the test refills the lists itself after changing the kind.
    dialog.PopulateListBoxes();
    // Both lists are joined because the question is whether a column is offered at all, on
    // whichever side it stands.
    const QStringList exam = Captions(dialog.lbAvailableColumns) + Captions(dialog.lbSelectedColumns);
    EXPECT_TRUE(exam.contains("Bank Question Number"));
    EXPECT_TRUE(exam.contains("Bank"));
    EXPECT_FALSE(exam.contains("Item Count"));
}

TEST_P(ColumnsDialog, DisplayOptionsFollowTheSelectedColumns)
{
    TDefaults &d = *Defaults;
    // Each case pairs a single selected column with the exact set of options it must yield. Title
    // asks for nothing special and shows that dqoItems is there regardless.
    const std::pair<TShowType *, TDisplayQuestionOptions> cases[] = {
        {d.ColumnMeanDiscrimination(), {dqoStats, dqoItems}},
        {d.ColumnDiscrimination(), {dqoLastStats, dqoItems}},
        {d.ColumnFeedback(), {dqoDetails, dqoFeedback, dqoItems}},
        {d.ColumnTitle(), {dqoItems}},
    };
    for (const auto &[column, expected] : cases) {
        // The caption is filler: the expected options follow from the column setting alone.
        TColumnEntries selected{{QStringLiteral("x"), column}};
        EXPECT_EQ(TColumnsLogic::OptionsFor(selected), expected) << column->sFieldName.toStdString();
    }
    // Missing category columns are made up to the number asked for.
    d.ColumnCategories().clear();
    // One category exists and three are asked for, so Populate has to add category1 and category2.
    d.ColumnCategories().push_back(std::make_unique<TShowType>("category0", ctString));
    TColumnsLogic logic(d);
    logic.SetMaxCategories(3);
    logic.SetCalledFrom(cfPreview);
    logic.Populate();
    ASSERT_EQ(d.ColumnCategories().size(), 3u);
    // Field names count from 0 and captions from 1: index 2 is "category2" and is offered as
    // "Category Level 3".
    EXPECT_EQ(d.ColumnCategories()[2]->sFieldName, "category2");
    QStringList captions;
    for (const TColumnEntry &e : logic.Available())
        captions << e.Caption;
    EXPECT_TRUE(captions.contains("Category Level 3"));
    // With every column selected, the category columns are among them, so the options must include
    // dqoCategories.
    logic.AddAll();
    EXPECT_TRUE(logic.DisplayOptions().Contains(dqoItems));
    EXPECT_TRUE(TColumnsLogic::OptionsFor(logic.Selected()).Contains(dqoCategories));
}

TEST_P(ColumnsDialog, OrderVisibilityAndWidthsAreKeptPerBank)
{
    ShowNumberAndTitle();
    TfrmColumns dialog;
    dialog.SetCalledFrom(cfQnChild);
    dialog.show();
    // Title first, then Style; everything else hidden.
    dialog.lbSelectedColumns->setCurrentRow(1);
    // Title moves above Number, giving Title, Number.
    dialog.btnMoveUp->click();
    dialog.lbAvailableColumns->setCurrentRow(int(Captions(dialog.lbAvailableColumns).indexOf("Style")));
    // Style is appended, giving Title, Number, Style.
    dialog.btnAdd->click();
    dialog.lbSelectedColumns->setCurrentRow(1);
    // Row 1 is now Number. Removing it leaves Title, Style, so Style must be stored with position
    // 1 and not the 2 it had before.
    dialog.btnRemove->click();
    dialog.btnOK->click();
    ASSERT_EQ(dialog.result(), mrOK);
    TDefaults &d = *Defaults;
    EXPECT_TRUE(d.ColumnTitle()->sVisible);
    EXPECT_EQ(d.ColumnTitle()->sPosition, 0);
    EXPECT_EQ(d.ColumnStyle()->sPosition, 1);
    EXPECT_FALSE(d.ColumnNumber()->sVisible);
    EXPECT_EQ(d.ColumnNumber()->sPosition, -1);

    // The grid's widths go into the columns it shows.
    QStandardItemModel model(0, 2);
    QTableView grid;
    grid.setModel(&model);
    grid.horizontalHeader()->resizeSection(0, 240);
    grid.horizontalHeader()->resizeSection(1, 130);
    // Widths are matched by place: section 0 goes to the first selected column and section 1 to
    // the second.
    dialog.StoreListViewColumnWidths(grid.horizontalHeader());
    EXPECT_EQ(d.ColumnTitle()->sWidth, 240);
    EXPECT_EQ(d.ColumnStyle()->sWidth, 130);

    // The one chooser serves three grids, filled last for whichever asked last; each grid's widths still go to
    // its own list, and a list without widths of its own shows the questions view's.
    EXPECT_EQ(d.ColumnTitle()->Width(cfPreview), 240);
    dialog.SetCalledFrom(cfPreview);
    dialog.PopulateListBoxes();
    // The dialog is set to the preview at this point, yet the widths must go to the list named in
    // the argument.
    dialog.StoreColumnWidths(cfExamQnChild, {310, 90});
    // Changes the kind without refilling the lists, so the next call names a list other than the
    // dialog's current one.
    dialog.SetCalledFrom(cfQnChild);
    dialog.StoreColumnWidths(cfPreview, {180, 70});
    // The first row checks that the questions view kept 240 and 130 after the other two lists were
    // given widths of their own.
    for (const auto &[list, title, style] :
         {std::tuple{cfQnChild, 240, 130}, std::tuple{cfExamQnChild, 310, 90}, std::tuple{cfPreview, 180, 70}}) {
        EXPECT_EQ(d.ColumnTitle()->Width(list), title) << list;
        EXPECT_EQ(d.ColumnStyle()->Width(list), style) << list;
    }
    // Has to come before the switch of bank, since the last part of the test reads these values
    // back.
    d.SaveSettings();

    // Another bank has its own columns; a grid of the first bank's lists stores nothing into it.
    OpenBank("PHYSIOL");
    EXPECT_FALSE(Defaults->ColumnStyle()->sVisible);
    // 77 is used nowhere else in the test, so finding it in a column would mean that the old grid
    // had written into PHYSIOL.
    grid.horizontalHeader()->resizeSection(0, 77);
    dialog.StoreListViewColumnWidths(grid.horizontalHeader());
    EXPECT_NE(Defaults->ColumnTitle()->sWidth, 77);
    dialog.StoreColumnWidths(cfPreview, {77, 77});
    EXPECT_NE(Defaults->ColumnTitle()->Width(cfPreview), 77);

    // Back at the first bank, its choice comes back from the database.
    OpenBank("ANATOMY");
    // A new dialog, so that what it shows comes from the reloaded settings and not from lists the
    // first one still holds.
    TfrmColumns again;
    again.SetCalledFrom(cfQnChild);
    again.PopulateListBoxes();
    EXPECT_EQ(Captions(again.lbSelectedColumns), QStringList({"Title", "Style"}));
    // Compares pointers: the dialog must hand out the setting object itself, not a copy with equal
    // values.
    EXPECT_EQ(again.GetSelectedColumn(0), Defaults->ColumnTitle());
    EXPECT_EQ(again.GetSelectedColumn(0)->sWidth, 240);
    EXPECT_EQ(again.GetSelectedColumn(1)->sWidth, 130);
    EXPECT_EQ(again.GetSelectedColumn(0)->Width(cfExamQnChild), 310);
    EXPECT_EQ(again.GetSelectedColumn(1)->Width(cfPreview), 70);
    // Two columns are selected, so index 2 is one past the end and must give null and an empty
    // name.
    EXPECT_EQ(again.GetSelectedColumn(2), nullptr);
    EXPECT_EQ(again.GetSelectedColumnName(2), "");
}

TH_INSTANTIATE_DB_TEST(ColumnsDialog);

// The one caption the chooser and every grid show for a column of the column table, each vocabulary label wired
// to its own column.
TEST(ColumnCaptions, EachColumnTakesItsOwnLabelOfTheVocabulary)
{
    // A local object that is never installed as Defaults and needs no database. The labels are all
    // different words, so a column wired to the wrong label shows up as a wrong caption.
    TDefaults d;
    d.BankLabel = "Vault";
    d.QuestionLabel = "Prompt";
    d.QuestLabel = "Quest";
    d.TestQnLabel = "Trial";
    d.CategoryLabel = "Topic";
    d.CrossRefLabel = "See";
    d.CourseLabel = "Module";
    d.SkillLabel = "Ability";
    d.SubjectLabel = "Area";
    d.ObjectiveLabel = "Aim";
    d.PosFeedbackLabel = "Praise";
    d.SynopsisLabel = "Gist";
    d.WriterCodeLabel = "Author";
    d.AccessNoLabel = "Access";
    d.Stage2RefLabel = "Stage";
    d.ProofReadingQALabel = "Proof";
    d.SyllabusQALabel = "Syllabus";
    d.StructuralQALabel = "Structure";
    d.ItemLabel = "Option";
    // These columns depend on their Show switches; without them the lookups below would give the
    // "not offered" marker.
    d.ShowWriterCode = d.ShowAccessNo = d.ShowStage2Ref = true;
    d.ShowProofReadingQA = d.ShowSyllabusQA = d.ShowStructuralQA = true;
    // Covers both sources of a flag's caption: "Red" has an object and appears as "Reddish", while
    // "Blue" has none and appears under its own name. The columns flag0 and flag1 match the flags
    // by index.
    d.Flags.AddObject("Red", std::make_unique<TFlagType>("Reddish", true));
    d.Flags.Add("Blue");
    for (const char *flag : {"flag0", "flag1"})
        d.ColumnFlags().push_back(std::make_unique<TShowType>(flag, ctBoolean));
    d.ColumnCategories().push_back(std::make_unique<TShowType>("category0", ctString));
    // Builds the column list anew on each call, so later changes to the labels and switches take
    // effect. A missing field returns a marker, which makes the failure readable.
    const auto captionOf = [&d](const char *field) {
        for (const TColumnEntry &entry : TColumnsLogic::AllColumns(d, 0))
            if (entry.Setting->sFieldName == QLatin1String(field))
                return entry.Caption;
        return QStringLiteral("<not offered>");
    };
    // Some captions are composed: bankno joins BankLabel and QuestionLabel into "Vault Prompt
    // Number", and selecteditems uses the plural of ItemLabel, "Selected Options".
    const std::pair<const char *, const char *> captions[] = {
        {"number", "Number"},
        {"bankno", "Vault Prompt Number"},
        {"testqn", "Trial Prompt"},
        {"title", "Title"},
        {"category0", "Topic"},
        {"userst", "Status"},
        {"crossref", "See"},
        {"style", "Style"},
        {"course", "Module"},
        {"skill", "Ability"},
        {"subject_memo", "Area"},
        {"objective", "Aim"},
        {"feedback", "Praise"},
        {"synopsis", "Gist"},
        {"writercode", "Author"},
        {"accessno", "Access"},
        {"stage2ref", "Stage"},
        {"proofreadingqa", "Proof"},
        {"syllabusqa", "Syllabus"},
        {"structuralqa", "Structure"},
        {"flag0", "Reddish"},
        {"flag1", "Blue"},
        {"timesused", "Times Used"},
        {"lastused", "Last Used Date"},
        {"facility", "Last Facility"},
        {"biserial", "Last Point Biserial"},
        {"discrimination", "Last Discrimination"},
        {"meanfacility", "Mean Facility"},
        {"meanbiserial", "Mean Point Biserial"},
        {"meandiscrimination", "Mean Discrimination"},
        {"itemcount", "Option Count"},
        {"selecteditems", "Selected Options"},
        {"availableitems", "Available Options"},
        {"bankname", "Vault"},
    };
    for (const auto &[field, caption] : captions)
        EXPECT_EQ(captionOf(field), caption) << field;
    // A lone category column bears the plain label "Topic"; with a second one, category1 gets its
    // level added.
    d.ColumnCategories().push_back(std::make_unique<TShowType>("category1", ctString));
    EXPECT_EQ(captionOf("category1"), "Topic Level 2");
    d.ShowStage2Ref = false;
    EXPECT_EQ(captionOf("stage2ref"), "<not offered>") << "a review field is offered only while it is shown";
    // With QuestionLabel empty the caption falls back on QuestLabel, so "Prompt" becomes "Quest".
    d.QuestionLabel.clear();
    EXPECT_EQ(captionOf("bankno"), "Vault Quest Number");
}

} // namespace
