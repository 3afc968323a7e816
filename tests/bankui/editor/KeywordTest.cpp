// The keyword dialog offers the bank's keywords and the caller's, each once and sorted, and gives back what
// was typed; the two control routines of its unit.
#include "bankui/editor/Keyword.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/EditorTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace
{

using KeywordDialog = QuestionDbTest;

// Keeps the combo box order, so one comparison with the expected list checks sorting and
// duplicates together.
QStringList Offered(const TfrmKeyword &dialog)
{
    QStringList items;
    for (int i = 0; i < dialog.cbxKeyword->count(); ++i)
        items << dialog.cbxKeyword->itemText(i);
    return items;
}

TEST_P(KeywordDialog, OffersEachKeywordOnceSortedAndReturnsTheTypedOne)
{
    // Four rows for two keywords: "wrist" is stored twice and once more in capitals, so the dialog
    // has to fold both exact repeats and case variants.
    for (const char *kw : {"wrist", "Elbow", "wrist", "WRIST"})
        Exec(QStringLiteral("INSERT INTO [dbo].[kwd] ([bank], [qnnumber], [qnversion], [keyword], [itemnumber]) "
                            "VALUES ('BANKA', 1, 0, '%1', -1)")
                 .arg(QLatin1String(kw)));
    // Must stay out of the list, which shows that the dialog reads the rows of the bank it was
    // given.
    Exec("INSERT INTO [dbo].[kwd] ([bank], [qnnumber], [qnversion], [keyword], [itemnumber]) "
         "VALUES ('BANKB', 1, 0, 'other bank', -1)");
    TfrmKeyword dialog;
    dialog.SetBankName("BANKA");
    // Clashes with the bank's "wrist" and "WRIST"; the expected list keeps this spelling, the
    // caller's.
    dialog.AddKeyword("Wrist");
    dialog.AddKeyword("ankle");
    TScriptedDialogService dialogs;
    // Set up before ExecDialog, whose mrOK result comes from the btnOK click in this script.
    dialogs.DriveDialog([&](QDialog &) {
        EXPECT_EQ(Offered(dialog), QStringList({"ankle", "Elbow", "Wrist"}))
            << "the caller's keywords and the bank's, once each whatever their case";
        SaveShot(dialog, "keyword");
        // Not one of the offered entries, so Keyword() has to return the edit text and not a
        // picked list item.
        dialog.cbxKeyword->setEditText("shoulder");
        dialog.findChild<QPushButton *>("btnOK")->click();
    });
    EXPECT_EQ(DialogService().ExecDialog(dialog), int(mrOK));
    EXPECT_EQ(dialog.Keyword(), QStringLiteral("shoulder"));

    // Without a bank name the stored rows of both banks stay out and the caller's own keyword
    // remains.
    TfrmKeyword noBank;
    noBank.AddKeyword("only");
    dialogs.DriveDialog([&](QDialog &) { EXPECT_EQ(Offered(noBank), QStringList({"only"})); });
    EXPECT_EQ(DialogService().ExecDialog(noBank), int(mrCancel));
    EXPECT_EQ(noBank.Keyword(), QString()) << "Cancel gives nothing back";
}

TEST(KeywordUnit, ControlIsShowingNeedsEveryParentShownAndOnFormNeedsAWindow)
{
    TfrmKeyword form;
    auto *panel = new QWidget(&form);
    auto *edit = new QLineEdit(panel);
    form.layout()->addWidget(panel);
    EXPECT_FALSE(ControlIsShowing(edit)) << "the form is not shown yet";
    form.show();
    EXPECT_TRUE(ControlIsShowing(edit));
    panel->hide();
    EXPECT_FALSE(ControlIsShowing(edit)) << "a visible edit on a hidden panel";
    EXPECT_TRUE(ControlIsOnForm(edit));
    // A top-level widget that is not a form, so merely having a window is not enough.
    QWidget loose;
    auto *child = new QLineEdit(&loose);
    EXPECT_FALSE(ControlIsOnForm(child)) << "a plain widget is no form";
    EXPECT_TRUE(ControlIsOnForm(&form));
}

TH_INSTANTIATE_DB_TEST(KeywordDialog);

} // namespace
