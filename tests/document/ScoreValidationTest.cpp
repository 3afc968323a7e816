// The score box and score grid checks of the station dialogs: what they accept, their messages and where they
// put the focus.
#include "document/ScoreValidation.h"
#include "shell/OvStringGrid.h"
#include "shell/ScriptedDialogService.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace
{

TEST(ScoreValidation, ScoreBoxAcceptsEmptyAndNumbersInTheUsersLocale)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new QLineEdit(&window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(box);
    layout->addWidget(other);
    window.show();
    // Only a widget in the active window can have the focus, so without this the hasFocus check at
    // the end could not succeed.
    QApplication::setActiveWindow(&window);
    TScriptedDialogService dialogs;
    for (const char *good : {"", "1.5", "-2", "0"}) {
        box->setText(good);
        EXPECT_TRUE(ValidateScoreEdit(box)) << good;
    }
    EXPECT_TRUE(dialogs.Requests().empty());
    // Moves the focus away first, so that the final check shows that the validation brought it
    // back.
    other->setFocus();
    // The "x" makes the text invalid whether or not the locale uses a comma as its decimal sign.
    box->setText("1,5x");
    dialogs.AnswerMessage(mrOK);
    EXPECT_FALSE(ValidateScoreEdit(box));
    EXPECT_EQ(dialogs.Last().Text, "Invalid score in score box");
    EXPECT_EQ(dialogs.Last().Type, mtError);
    EXPECT_TRUE(box->hasFocus());
}

TEST(ScoreValidation, ScoreGridChecksColumnOneBelowTheTitleRow)
{
    TScriptedDialogService dialogs;
    // The constructor takes rows and then columns, while SetCells takes the column first and then
    // the row.
    TOvStringGrid single(3, 1);
    single.SetCells(0, 1, "not a number");
    EXPECT_TRUE(ValidateScoreGrid(&single)); // one column: nothing is checked

    TOvStringGrid grid(4, 2);
    grid.SetCells(1, 0, "Score"); // the title row is not a score
    grid.SetCells(0, 2, "text in column 0");
    grid.SetCells(1, 1, "2");
    grid.SetCells(1, 2, "");
    EXPECT_TRUE(ValidateScoreGrid(&grid));
    grid.SetCells(1, 2, "two");
    grid.SetCells(1, 3, "three");
    dialogs.AnswerMessage(mrOK);
    EXPECT_FALSE(ValidateScoreGrid(&grid));
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Last().Text, "Invalid score in score grid");
    // Rows 2 and 3 are both wrong. The check stops at the first, so there is a single message and
    // the current cell is in row 2.
    EXPECT_EQ(grid.currentRow(), 2);
    EXPECT_EQ(grid.currentColumn(), 1);
}

} // namespace
