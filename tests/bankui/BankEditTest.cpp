// The bank details dialog's rules: the internal name made from a name, and the layout and scores per style.
#include "bankui/BankEdit.h"
#include "bankui/BankEditLogic.h"
#include "bankui/HigherWindows.h"
#include "data/User.h"
#include "model/Bank.h"
#include "shell/DialogService.h"
#include "tests/bankui/BankUiTestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

// The name is stripped of everything but letters and digits and put in upper case. If more than
// eight characters are left, the first four and the last four are joined. "Cardiology 2nd Year"
// becomes CARDIOLOGY2NDYEAR, then CARD + YEAR.
TEST(InternalBankName, CleansUpperCasesAndKeepsFourAndFour)
{
    // The lengths lie around the limit: ABCD1234 has eight characters and stays whole, ABCDE1234
    // has nine and loses its E. A name of nothing but punctuation gives an empty string.
    const std::pair<const char *, const char *> cases[] = {
        {"New Bank", "NEWBANK"},  {"a.b c", "ABC"},           {"Cardiology 2nd Year", "CARDYEAR"},
        {"ABCD1234", "ABCD1234"}, {"ABCDE1234", "ABCD1234"},  {"  - . ; ! ", ""},
        {"tab\there", "TABHERE"}, {"Ünïcode ok", "ÜNÏCDEOK"},
    };
    // Both sides are decoded from UTF-8, so the four-and-four cut is checked in characters and not
    // in bytes: ÜNÏCODEOK has nine characters and keeps ÜNÏC and DEOK.
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(InternalBankName(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

class BankEditDialog : public BankUiDbTest
{
protected:
    // Without fSettings the set-up stops early, and fAdmin stays without its name, level and
    // privileges.
    void SetUp() override
    {
        BankUiDbTest::SetUp();
        if (!fSettings)
            return;
        // This description is what the bank's Changer() must return after OK.
        fAdmin.SetDescription("Ada Admin");
        fAdmin.SetUserLevel(ulAdministrator);
        fAdmin.SetPrivileges(DefaultUserPrivs(ulAdministrator));
    }
    void TearDown() override { BankUiDbTest::TearDown(); }
    // The dialog shown on a new bank for the administrator.
    void ShowNew(TfrmBankEdit &dialog, TBank &bank)
    {
        // The dialog is handed plain pointers, so the tests declare the bank before the dialog: it
        // is then destroyed after it. The bank, the user and the new-bank flag are all in place
        // before the dialog is shown.
        dialog.SetBank(&bank);
        dialog.SetCurrentUser(&fAdmin);
        dialog.SetNewBank(true);
        dialog.show();
    }
    TUser fAdmin;
};

// Once the program has the station settings window, the bank's button opens it on the bank.
TEST_P(BankEditDialog, TheStationSettingsButtonOpensTheInstalledWindow)
{
    // Stands in for the station settings window: it claims to offer hwStation alone, opens
    // nothing, and notes the bank and station of each call for the checks below.
    struct TStationWindow : THigherWindows {
        bool Available(THigherWindow window) const override { return window == hwStation; }
        int StationSettings(TBank &bank, TQuestion *station, bool, const QString &) override
        {
            Opened.push_back({&bank, station});
            return mrOK;
        }
        std::vector<std::pair<TBank *, TQuestion *>> Opened;
    } windows;
    // Installed before the dialog exists, and declared after windows so that the scope ends while
    // windows is still alive.
    const THigherWindowsScope installed(windows);
    TBank bank;
    TfrmBankEdit dialog;
    ShowNew(dialog, bank);
    // The entry is looked up by its style value, so the test does not depend on the order of the
    // combo box.
    dialog.cbxQnStyle->setCurrentIndex(dialog.cbxQnStyle->findData(int(qsOSCE)));
    ASSERT_TRUE(dialog.btnBorders->isVisible());
    EXPECT_TRUE(dialog.btnBorders->isEnabled());
    EXPECT_TRUE(dialog.btnBorders->toolTip().isEmpty());
    dialog.btnBorders->click();
    // Asserted rather than expected, because the next lines index the first entry.
    ASSERT_EQ(windows.Opened.size(), 1u);
    EXPECT_EQ(windows.Opened[0].first, &bank);
    EXPECT_EQ(windows.Opened[0].second, nullptr) << "the bank's own settings, no station";
}

// One dialog is taken through several styles in turn, so each step also shows that the captions,
// fields and scores of the style before it are replaced.
TEST_P(BankEditDialog, StyleSetsTheLayoutCaptionsAndANewBanksScores)
{
    (*fSettings)->OptionLabel = "Options";
    TBank bank;
    TfrmBankEdit dialog;
    ShowNew(dialog, bank);
    auto selectStyle = [&](TQuestionStyle style) {
        dialog.cbxQnStyle->setCurrentIndex(dialog.cbxQnStyle->findData(int(style)));
    };
    // Reads the three score fields as shown, with two decimals, in the order correct, incorrect,
    // void.
    auto scores = [&] {
        return QStringList{dialog.edtCorrect->text(), dialog.edtIncorrect->text(), dialog.edtVoid->text()};
    };
    // findText gives -1 for a text that is not in the list, so this style is not offered here.
    EXPECT_EQ(dialog.cbxQnStyle->findText("Multiple Correct Answer"), -1);
    EXPECT_EQ(scores(), QStringList({"1.00", "0.00", "0.00"}));
    EXPECT_FALSE(dialog.btnBorders->isVisible());
    EXPECT_FALSE(dialog.speNoOptions->isVisible());

    selectStyle(qsExtended);
    EXPECT_TRUE(dialog.speNoOptions->isVisible());
    EXPECT_EQ(dialog.lblNoOptions->text(), "Default Number of Options") << "no second s";
    EXPECT_EQ(dialog.lblQnNumbering->text(), "Item Number Style");

    selectStyle(qsOSCE);
    EXPECT_EQ(scores(), QStringList({"100.00", "0.00", "0.00"}));
    EXPECT_EQ(dialog.speNoItems->value(), 0);
    EXPECT_EQ(dialog.lblQnStyle->text(), "Default Station Style");
    EXPECT_EQ(dialog.lblCorrect->text(), "Default Station Weighted Score");
    // Choosing a style also changes the shared settings: QuestionLabel takes the station label
    // here and gets QuestLabel back when the single correct answer style is chosen further down.
    EXPECT_EQ((*fSettings)->QuestionLabel, (*fSettings)->StationLabel);
    // The station settings are not part of this build: the button shows, disabled, and says so.
    EXPECT_TRUE(dialog.btnBorders->isVisible());
    EXPECT_FALSE(dialog.btnBorders->isEnabled());
    EXPECT_EQ(dialog.btnBorders->text(), "Station Settings");
    EXPECT_EQ(dialog.btnBorders->toolTip(), "Station settings cannot be edited in this version.");

    selectStyle(qsEssay);
    EXPECT_EQ(scores(), QStringList({"0.00", "0.00", "0.00"}));
    EXPECT_EQ(dialog.lblIncorrect->text(), "Default Question Maximum Score");
    selectStyle(qsShortEssay);
    EXPECT_FALSE(dialog.edtCorrect->isVisible());
    EXPECT_FALSE(dialog.speNoItems->isVisible());
    selectStyle(qsSingleCA);
    EXPECT_EQ(scores(), QStringList({"0.00", "0.00", "0.00"}));
    EXPECT_EQ((*fSettings)->QuestionLabel, (*fSettings)->QuestLabel);

    // OK takes every field; a score that is not a number takes its fallback.
    dialog.edtCorrect->setText("x");
    dialog.edtVoid->setText("-0.25");
    // Index 2 of the numbering list is the lower case style, as the ItemNumbering() check below
    // confirms.
    dialog.cbxItemNumbering->setCurrentIndex(2);
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), mrOK);
    // The field held 0.00 before the x was typed, so the 1.0 is a fixed fallback and not the
    // previous score.
    EXPECT_EQ(bank.CorrectScore(), 1.0f);
    EXPECT_EQ(bank.VoidScore(), -0.25f);
    EXPECT_EQ(bank.ItemNumbering(), nsLowerCase);
    EXPECT_EQ(bank.DefaultQnStyle(), qsSingleCA);
    // No name is typed in this test; NEWBANK is what InternalBankName makes of "New Bank".
    EXPECT_EQ(bank.FileName(), "NEWBANK");
    EXPECT_EQ(bank.Changer(), "Ada Admin");
}

// TEST_P bodies run only for the parameters a suite is instantiated with, so without this line
// none of the dialog tests would run.
TH_INSTANTIATE_DB_TEST(BankEditDialog);

} // namespace
