// The selected-questions window on its own: Remove follows the selection, the caption counts the entries.
#include "bankui/SelectedQuestions.h"
#include "data/Defaults.h"

#include <QAction>
#include <QListWidget>
#include <gtest/gtest.h>

namespace
{

// The window lives in an inner block so that it is destroyed before the previous settings return
// and the local ones go out of scope. The refused second "3" leaves the caption at two entries,
// and the caption's noun is QuestionLabel with an "s" added.
TEST(SelectedQuestions, RemovingEntriesDownToAnEmptyList)
{
    TDefaults settings;
    settings.QuestionLabel = QStringLiteral("Station");
    TDefaults *previous = Defaults.Replace(&settings);
    {
        TfrmSelectedQuestions window;
        EXPECT_TRUE(window.AddEntry("3"));
        EXPECT_TRUE(window.AddEntry("8"));
        EXPECT_FALSE(window.AddEntry("3"));
        window.show();
        EXPECT_EQ(window.windowTitle(), "2 Stations Selected");
        EXPECT_TRUE(window.tbbRemove->isEnabled()) << "the last entry added is selected";
        // Removing "3" from row 0 moves "8" up into that row, so a second Remove needs no new
        // selection and empties the list.
        window.lbxSelected->setCurrentRow(0);
        window.tbbRemove->trigger();
        EXPECT_EQ(window.Entries(), QStringList{"8"});
        EXPECT_EQ(window.lbxSelected->currentRow(), 0) << "the entry that took its place is selected";
        window.tbbRemove->trigger();
        EXPECT_TRUE(window.Entries().isEmpty());
        EXPECT_FALSE(window.tbbRemove->isEnabled());
        EXPECT_EQ(window.windowTitle(), "0 Stations Selected");
        EXPECT_GE(window.width(), 177);
        EXPECT_LE(window.width(), 179);
    }
    Defaults.Replace(previous);
}

} // namespace
