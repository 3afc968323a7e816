/*
 * Tests the flags page of the options dialog against a private TDefaults that the fixture swaps in
 * for the current one. The tests script the dialog service's answers first, then fill the dialog's
 * pages, press the add button or edit rows, and call StoreOptions. Rows are found by object names
 * ending in a zero-based number, and the result is read back from the fixture's flag list.
 */
#include "data/Defaults.h"
#include "shell/Options.h"
#include "shell/OptionsStore.h"
#include "shell/ScriptedDialogService.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

class FlagsPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fDefaults.Flags.AddObject("Urgent", std::make_unique<TFlagType>("Urgent", true));
        fDefaults.Flags.AddObject("Hidden", std::make_unique<TFlagType>("Hidden", false));
        // Replace hands back the former object, which TearDown must put back; otherwise Defaults
        // would go on using a member of a destroyed fixture.
        fPrevious = Defaults.Replace(&fDefaults);
    }
    void TearDown() override { Defaults.Replace(fPrevious); }
    // The visible state prints as 1 or 0, so the second flag reads "Hidden:0".
    QStringList Flags() const
    {
        QStringList result;
        for (int i = 0; i < fDefaults.Flags.Count(); ++i)
            result << QStringLiteral("%1:%2")
                          .arg(fDefaults.Flags.Items(i)->fDescription)
                          .arg(fDefaults.Flags.Items(i)->fVisible);
        return result;
    }
    void ClickAdd(TfrmOptions &dlg) { QTest::mouseClick(dlg.findChild<QPushButton *>("btnAddFlag"), Qt::LeftButton); }

    TDefaults fDefaults;
    TDefaults *fPrevious = nullptr;
};

TEST_F(FlagsPageTest, RowsShowTheFlagsAndAddedOnesAreStoredInOrder)
{
    TScriptedDialogService script;
    // One answer for each ClickAdd below: the first is accepted, the second cancelled.
    script.AnswerInput(true, "New one").AnswerInput(false);
    TfrmOptions dlg;
    dlg.FillPages();
    ASSERT_NE(dlg.findChild<QCheckBox *>("chkFlag1"), nullptr);
    EXPECT_EQ(dlg.findChild<QLineEdit *>("edtFlag0")->text(), "Urgent");
    EXPECT_FALSE(dlg.findChild<QCheckBox *>("chkFlag1")->isChecked());
    ClickAdd(dlg);
    ClickAdd(dlg); // cancelled
    const auto inputs = script.RequestsOf(TScriptedDialogService::TKind::Input);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].Caption, "New Flag");
    EXPECT_EQ(inputs[0].Text, "Flag Name");
    ASSERT_NE(dlg.findChild<QCheckBox *>("chkFlag2"), nullptr);
    // Two initial rows and one added row take the numbers 0 to 2, so a row 3 would come from the
    // cancelled input.
    EXPECT_EQ(dlg.findChild<QCheckBox *>("chkFlag3"), nullptr);
    dlg.findChild<QLineEdit *>("edtFlag0")->setText("Very urgent");
    ASSERT_TRUE(dlg.StoreOptions());
    EXPECT_EQ(Flags(), (QStringList{"Very urgent:1", "Hidden:0", "New one:1"}));
}

TEST_F(FlagsPageTest, ACommaIsRefusedWhenAddedAndWhenTypedLater)
{
    TScriptedDialogService script;
    // The first message answer serves the refusal in ClickAdd, the second the refusal in
    // StoreOptions.
    script.AnswerInput(true, "a,b").AnswerMessage(mrOK).AnswerMessage(mrOK);
    TfrmOptions dlg;
    dlg.FillPages();
    ClickAdd(dlg);
    EXPECT_EQ(dlg.findChild<QCheckBox *>("chkFlag2"), nullptr);
    auto boxes = script.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Flag names cannot contain the comma character.");
    EXPECT_EQ(boxes[0].Type, mtWarning);
    EXPECT_EQ(boxes[0].Caption, "Add Flag");

    // The same text typed into a row would split the flag when read back: OK is refused.
    const QStringList before = Flags();
    dlg.findChild<QLineEdit *>("edtFlag1")->setText("x,y");
    EXPECT_FALSE(dlg.StoreOptions());
    EXPECT_EQ(Flags(), before);
    // The refused store brings up the page with the offending row.
    EXPECT_EQ(dlg.ActivePage(), dlg.tbsFlags);
    // Requests add up over the test: one box from adding, one from storing.
    EXPECT_EQ(script.RequestsOf(TScriptedDialogService::TKind::Message).size(), 2u);
}

} // namespace
