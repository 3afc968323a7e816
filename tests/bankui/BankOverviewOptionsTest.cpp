// The overview options dialog on both databases: which layout it opens on from the stored settings, what the
// user may change, the two ways it is used (its own dialog, embedded in a page) and the settings it stores.
#include "bankui/BankOverviewOptions.h"
#include "model/Bank.h"
#include "shell/OvdButtons.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/BankUiTestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace
{

// Runs the options dialog against one stored bank. Settings() is the live settings object that the
// dialog reads and writes; Stored() reads the same settings back from the database, to tell what
// was saved from what is merely in memory.
class BankOverviewOptionsTest : public BankUiDbTest
{
protected:
    void SetUp() override
    {
        BankUiDbTest::SetUp();
        if (!fSettings)
            return;
        // The row has to exist before the bank can be loaded from it.
        Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES ('BANK1', 'First bank', 2)");
        // Loading the bank makes it the settings' bank, so that its user-and-bank settings can be stored.
        ASSERT_TRUE(fBank.LoadFromDatabase(Db(), "BANK1"));
        // The captions are set after the load, because loading a bank reads its settings and would
        // replace them. The dialog builds its texts from these labels, such as "Course Objectives"
        // from CourseLabel and ObjectiveLabel.
        TDefaults &d = Settings();
        d.QuestionLabel = QStringLiteral("Question");
        d.CategoryLabel = QStringLiteral("Category");
        d.CourseLabel = QStringLiteral("Course");
        d.ObjectiveLabel = QStringLiteral("Objective");
        d.PassMarkLabel = QStringLiteral("Pass Mark");
        d.CCTScoreLabel = QStringLiteral("CCT Score");
    }
    // The first dereference opens the holder, operator-> yields the TDefaults pointer and the
    // outer star makes it a reference. fSettings must not be empty.
    TDefaults &Settings() { return *(*fSettings).operator->(); }
    // The settings as another session of the same user reads them from the database.
    std::unique_ptr<TDefaults> Stored()
    {
        // A second settings object on the same connection shares no values with the live one, so
        // what it returns must have come from the database. The connection and the user are set
        // before LoadSettings, which needs to know whose settings to read.
        auto stored = std::make_unique<TDefaults>();
        stored->SetConnectionName(Db().connectionName());
        stored->Connected = true;
        stored->LastUser = Settings().LastUser;
        stored->SetCurrentUser(Settings().LastUser, true);
        stored->LoadSettings(false);
        return stored;
    }
    TBank fBank;
};

TEST_P(BankOverviewOptionsTest, OpensOnTheStoredLayoutThatMayBeChosen)
{
    // Table says whether the objectives layout can be used at all; the other two flags are the
    // stored choice. Without the table, a stored objectives choice gives way to categories if that
    // flag is set too, and to sub-tests otherwise.
    const struct {
        bool Table, Objectives, Categories;
        const char *Checked;
    } cases[] = {
        {true, true, true, "rbObjectives"},  // both stored: objectives, categories cleared
        {false, true, true, "rbCategories"}, // no objectives table: the stored categories layout
        {false, true, false, "rbSubtests"},  // no objectives table and no categories: sub-tests
        {true, false, false, "rbSubtests"},
    };
    // The settings are written before a new dialog is made for each case, so nothing carries over
    // from the case before.
    for (const auto &c : cases) {
        Settings().ObjectivesTable = c.Table;
        Settings().OverviewObjectives = c.Objectives;
        Settings().OverviewCategories = c.Categories;
        TfrmBankOverviewOptions options;
        options.show();
        // Checked holds the object name of the radio button, which lets one table drive the lookup
        // and both comparisons below.
        EXPECT_TRUE(options.findChild<QRadioButton *>(c.Checked)->isChecked()) << c.Checked;
        EXPECT_EQ(options.rbObjectives->isEnabled(), c.Table);
        EXPECT_EQ(options.UseObjectives(), QString(c.Checked) == "rbObjectives");
        EXPECT_EQ(options.UseCategories(), QString(c.Checked) == "rbCategories");
    }
}

TEST_P(BankOverviewOptionsTest, CaptionsAndTheDisplayChoiceTheUserCannotChange)
{
    Settings().ObjectivesTable = true;
    // The stored choice is shown by the checked button, but both buttons are disabled, so the user
    // can see it and not change it.
    Settings().OverviewDisplaySelected = true;
    Settings().OverviewCellValue = ocvCCT;
    TfrmBankOverviewOptions options;
    options.show();
    EXPECT_EQ(options.windowTitle(), "Overview Options");
    EXPECT_EQ(options.rbObjectives->text(), "Show Course Objectives along the top and Categories down the left");
    EXPECT_EQ(options.rbCategories->text(), "Show Categories along the top");
    EXPECT_EQ(options.gbDisplaySelected->title(), "Display Selected Questions");
    EXPECT_EQ(options.rbDisplaySelected->text(), "Display only selected Questions");
    EXPECT_EQ(options.rbDisplayAll->text(), "Display all found Questions");
    QStringList values;
    // The order of the list matters beyond the texts: other tests choose by index, 2 for the Ebel
    // score and 4 for discrimination.
    for (int i = 0; i < options.cbxCellColour->count(); ++i)
        values << options.cbxCellColour->itemText(i);
    EXPECT_EQ(values, (QStringList{"Facility", "Pass Mark", "Ebel Score", "CCT Score", "Discrimination"}));
    EXPECT_EQ(options.cbxCellColour->currentText(), "CCT Score");
    EXPECT_TRUE(options.rbDisplaySelected->isChecked());
    EXPECT_FALSE(options.rbDisplaySelected->isEnabled());
    EXPECT_FALSE(options.rbDisplayAll->isEnabled());
}

TEST_P(BankOverviewOptionsTest, EmbeddedItReportsEveryChangeWithoutItsButtons)
{
    Settings().ObjectivesTable = true;
    Settings().OverviewObjectives = true;
    Settings().OverviewFiltered = false;
    QWidget page;
    // The page is the parent and deletes the options together with itself, hence the plain new.
    auto *options = new TfrmBankOverviewOptions(&page);
    int changes = 0;
    // The sender is the options widget itself, not the control that was clicked. The handler is
    // set before Embed, so the count of 3 below also shows that embedding and showing report no
    // change.
    options->OnOptionsChanged = [&](QObject *sender) {
        EXPECT_EQ(sender, options);
        ++changes;
    };
    options->Embed(&page);
    page.show();
    EXPECT_FALSE(options->fraButtons1->isVisible());
    EXPECT_TRUE(options->gbFiltering->isVisible());
    // This click switches one radio button off and another on, yet it must count as a single
    // change.
    options->rbCategories->click();
    EXPECT_FALSE(options->UseObjectives());
    EXPECT_TRUE(options->UseCategories());
    options->cbUseTemplate->click();
    EXPECT_TRUE(options->UseTemplate());
    options->cbxCellColour->setCurrentIndex(4);
    EXPECT_EQ(options->CellValue(), ocvDiscrimination);
    EXPECT_EQ(changes, 3);
    // Nothing is stored until the page's owner asks for it.
    EXPECT_TRUE(Settings().OverviewObjectives);
    // Moves the choices into the live settings: categories instead of objectives, and filtering on
    // from the template check box.
    options->StoreSettings();
    EXPECT_FALSE(Settings().OverviewObjectives);
    EXPECT_TRUE(Settings().OverviewCategories);
    EXPECT_TRUE(Settings().OverviewFiltered);
}

TEST_P(BankOverviewOptionsTest, OkStoresTheOptionsForTheUserAndBank)
{
    Settings().ObjectivesTable = true;
    Settings().OverviewObjectives = true;
    Settings().OverviewCategories = false;
    Settings().OverviewFiltered = true;
    // Declared before the dialogs it drives, so it outlives them.
    TScriptedDialogService dialogs;
    {
        TfrmBankOverviewOptions options;
        // Filtering is hidden while its setting is true; the check below shows that OK keeps the
        // value and does not clear it.
        options.SetFilteringVisible(false);
        // The callback is registered before ExecDialog, which runs it on the open dialog. The cast
        // is valid because the dialog executed next is a TfrmBankOverviewOptions.
        dialogs.DriveDialog([](QDialog &d) {
            auto &o = static_cast<TfrmBankOverviewOptions &>(d);
            EXPECT_FALSE(o.gbFiltering->isVisible());
            o.rbSubtests->click();
            o.cbxCellColour->setCurrentIndex(2);
            o.fraButtons1->btnOK->click();
        });
        EXPECT_EQ(DialogService().ExecDialog(options), mrOK);
    }
    std::unique_ptr<TDefaults> stored = Stored();
    // If another bank had been loaded, the values compared below would be the settings of that
    // bank, so the test stops here.
    ASSERT_EQ(stored->LastBank, "BANK1");
    EXPECT_FALSE(stored->OverviewObjectives);
    EXPECT_FALSE(stored->OverviewCategories);
    EXPECT_TRUE(stored->OverviewFiltered);
    EXPECT_EQ(stored->OverviewCellValue, ocvEbel);

    // Cancel stores nothing.
    TfrmBankOverviewOptions options;
    dialogs.DriveDialog([](QDialog &d) {
        auto &o = static_cast<TfrmBankOverviewOptions &>(d);
        o.rbObjectives->click();
        o.fraButtons1->btnCancel->click();
    });
    EXPECT_EQ(DialogService().ExecDialog(options), mrCancel);
    // The objectives button was clicked before Cancel, yet the database still holds the sub-tests
    // choice saved by OK.
    EXPECT_FALSE(Stored()->OverviewObjectives);
}

// Runs the suite once for each database parameter.
TH_INSTANTIATE_DB_TEST(BankOverviewOptionsTest);

} // namespace
