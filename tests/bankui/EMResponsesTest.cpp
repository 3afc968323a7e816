// The response grid of a multi-answer extended-matching item: unset scores show the bank's, ticks follow the
// bank's correct and incorrect scores, and scores equal to the defaults are stored unset.
#include "bankui/EMResponses.h"
#include "model/Bank.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/EditorTestSupport.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace
{

// Drives the response grid of the dialog through a scripted dialog service: one test accepts
// edits, the other cancels and then views read-only. The fixture owns the bank, options and
// responses and hands the dialog their addresses, so it is declared before the dialog and outlives
// it. Grid checks run inside the callback given to DriveDialog; checks on the stored responses
// follow ExecDialog.
struct TGridFixture {
    TBank bank;
    TEMOptionList options;
    TEMResponseList responses;
    TGridFixture()
    {
        bank.SetCorrectScore(2.0f);
        bank.SetIncorrectScore(-1.0f);
        bank.SetVoidScore(0.5f);
        for (int o = 0; o < 3; ++o) {
            auto option = std::make_unique<TEMOption>();
            // The same number on all three options lets the first test see that each response ends
            // up with its option's number.
            option->SetNumber(7);
            option->SetText(Rtf(QStringLiteral("Choice %1").arg(o + 1)));
            options.push_back(std::move(option));
        }
        // Option 1 correct with the bank's scores; option 2 incorrect with an explicit marked score; option 3
        // has no response yet.
        auto correct = std::make_unique<TEMResponse>();
        correct->CreateResponse(1);
        correct->SetCorrect(true);
        responses.push_back(std::move(correct));
        auto marked = std::make_unique<TEMResponse>();
        marked->CreateResponse(2);
        marked->SetMarkedScore(-3.0f);
        responses.push_back(std::move(marked));
    }
    void Setup(TfrmEMResponses &d)
    {
        // Defaults is shared by the whole program; this label gives the plural in the caption
        // "Tick the Correct Options".
        Defaults->OptionLabel = QStringLiteral("Option");
        d.SetBank(&bank);
        d.SetItemNo(2);
        d.SetOptionList(&options);
        d.SetOptionNumbering(nsUpperCase);
        d.SetResponseList(&responses);
        d.SetMaxResponses(2);
    }
};

// One grid row as text: tick, option letter, option text, score when marked, score when not
// marked. A cell without an item reads as an empty string, so it compares equal to a blank one.
QStringList Row(const TfrmEMResponses &d, int r)
{
    QStringList cells;
    for (int c = 0; c < d.sgdResponses->columnCount(); ++c)
        cells << (d.sgdResponses->item(r, c) ? d.sgdResponses->item(r, c)->text() : QString());
    return cells;
}

TEST(EMResponses, ShowsTheBankScoresForUnsetOnesAndStoresDefaultsUnset)
{
    TGridFixture f;
    TfrmEMResponses dialog;
    f.Setup(dialog);
    TScriptedDialogService dialogs;
    // The callback is only registered here; it runs once ExecDialog shows the dialog, so the rows
    // are read from a filled grid.
    dialogs.DriveDialog([&](QDialog &) {
        EXPECT_EQ(dialog.lblTick->text(), QStringLiteral("Tick the Correct Options"));
        EXPECT_EQ(Row(dialog, 0), QStringList({"Y", "A", "Choice 1", "2.00", "0.50"}));
        EXPECT_EQ(Row(dialog, 1), QStringList({"", "B", "Choice 2", "-3.00", "0.50"}));
        EXPECT_EQ(Row(dialog, 2), QStringList({"", "C", "Choice 3", "-1.00", "0.50"}))
            << "an option without a response shows the bank's incorrect and void scores";
        // Ticking follows the bank's scores unless a score is stored; unticking gives the incorrect one back.
        SaveShot(dialog, "em-responses");
        // Row 2 has no stored marked score, so its shown value moves from the incorrect -1.00 to
        // the correct 2.00.
        dialog.ToggleTick(2);
        EXPECT_EQ(Row(dialog, 2).mid(0, 4), QStringList({"Y", "C", "Choice 3", "2.00"}));
        dialog.ToggleTick(1);
        EXPECT_EQ(Row(dialog, 1)[3], QStringLiteral("-3.00")) << "a stored score stays when ticked";
        dialog.ToggleTick(0);
        EXPECT_EQ(Row(dialog, 0)[3], QStringLiteral("-1.00"));
        // Ticks row 0 again, since the stored response is expected to be correct at the end.
        dialog.ToggleTick(0);
        // A typed score equal to the default and one that is not a number.
        dialog.sgdResponses->item(2, 4)->setText("0.5");
        // 1.25 differs from the void score 0.5, so unlike the 0.5 typed in row 2 it must be
        // stored.
        dialog.sgdResponses->item(1, 4)->setText("1.25");
        dialog.sgdResponses->item(0, 3)->setText("abc");
        dialog.speMaxResponses->setValue(3);
        dialog.findChild<QPushButton *>("btnOK")->click();
    });
    ASSERT_EQ(DialogService().ExecDialog(dialog), int(mrOK));
    // The list grew from two to three: ticking the option without a response created one. A hard
    // assertion, because the indexing below relies on the size.
    ASSERT_EQ(f.responses.size(), 3u);
    EXPECT_EQ(dialog.MaxResponses(), 3);
    const TEMResponse &r0 = *f.responses[0], &r1 = *f.responses[1], &r2 = *f.responses[2];
    EXPECT_TRUE(r0.Correct());
    EXPECT_TRUE(std::isnan(r0.MarkedScore())) << "not a number: unset";
    EXPECT_TRUE(r1.Correct());
    EXPECT_FLOAT_EQ(r1.MarkedScore(), -3.0f);
    EXPECT_FLOAT_EQ(r1.NotMarkedScore(), 1.25f);
    EXPECT_TRUE(r2.Correct());
    EXPECT_TRUE(std::isnan(r2.MarkedScore())) << "equal to the bank's correct score: unset";
    EXPECT_TRUE(std::isnan(r2.NotMarkedScore())) << "equal to the bank's void score: unset";
    for (int i = 0; i < 3; ++i) {
        // Response numbers count from 0 in list order, while the item number comes from SetItemNo.
        EXPECT_EQ(f.responses[std::size_t(i)]->ResponseNo(), i);
        EXPECT_EQ(f.responses[std::size_t(i)]->ItemNo(), 2);
        EXPECT_EQ(f.responses[std::size_t(i)]->Number(), 7);
    }

    // Shown again, the grid shows the bank's value for what was stored unset.
    TfrmEMResponses again;
    f.Setup(again);
    // Row 2 is stored as correct with no marked score, so 2.00 can only come from the bank.
    dialogs.DriveDialog([&](QDialog &) { EXPECT_EQ(Row(again, 2)[3], QStringLiteral("2.00")); });
    DialogService().ExecDialog(again);
}

TEST(EMResponses, ScoreCellsTakeNumbersOnlyAndReadOnlyChangesNothing)
{
    TGridFixture f;
    TfrmEMResponses dialog;
    f.Setup(dialog);
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([&](QDialog &) {
        dialog.sgdResponses->setCurrentCell(1, 3);
        // The cell's line edit exists only while the cell is being edited, so editing starts
        // before findChild looks for it.
        dialog.sgdResponses->editItem(dialog.sgdResponses->item(1, 3));
        auto *editor = dialog.sgdResponses->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->clear();
        // Taken from the locale so that the test also holds where the decimal separator is a
        // comma.
        const QChar separator = LocalFormatSettings().DecimalSeparator;
        for (const QString &key : {QStringLiteral("4"), QStringLiteral("x"), QString(separator), QStringLiteral("5")}) {
            // The key code is 0, so only the event's text tells the editor what was typed.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
            QApplication::sendEvent(editor, &press);
        }
        EXPECT_EQ(editor->text(), QStringLiteral("4") + separator + QStringLiteral("5"))
            << "the letter is dropped, the locale's separator taken";
        dialog.findChild<QPushButton *>("btnCancel")->click();
    });
    EXPECT_EQ(DialogService().ExecDialog(dialog), int(mrCancel));
    // A third response would mean that merely showing option 3 had added one to the caller's list.
    EXPECT_EQ(f.responses.size(), 2u) << "Cancel leaves the responses as they were";

    TfrmEMResponses viewing;
    f.Setup(viewing);
    viewing.SetReadOnly(true);
    dialogs.DriveDialog([&](QDialog &) {
        // Called directly, as the edit triggers do not stand in the way of this call; the row
        // starts unticked and must stay so.
        viewing.ToggleTick(2);
        EXPECT_EQ(Row(viewing, 2)[0], QString()) << "no ticks when read-only";
        EXPECT_EQ(viewing.sgdResponses->editTriggers(), QAbstractItemView::NoEditTriggers);
        // Checked while the dialog is up, because a child of a window not yet shown is never
        // visible and the check would prove nothing.
        EXPECT_FALSE(viewing.findChild<QPushButton *>("btnOK")->isVisible());
    });
    DialogService().ExecDialog(viewing);
}

} // namespace
