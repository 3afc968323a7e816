// The scripted prompts that the tests of long work answer with: an unexpected question is caught, not passed.
#include "model/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace
{

// Checks that scripted answers are handed out in the order they were queued, that mismatches are
// collected as problems instead of stopping the run, and that cancelling is tied to the count of
// progress steps.
TEST(ScriptedPrompts, AnswersInOrderAndCatchesWhatTheScriptDidNotExpect)
{
    TScriptedPrompts prompts;
    prompts.Answer(TPromptAnswer::Yes).Answer(TPromptAnswer::YesToAll).ChooseCategoryAnswer(7);
    EXPECT_EQ(prompts.Ask({QStringLiteral("First?")}), TPromptAnswer::Yes);
    // The queued answer is still returned although the question doesn't offer it; the mismatch
    // only shows up in Problems.
    EXPECT_EQ(prompts.Ask({QStringLiteral("Second?")}), TPromptAnswer::YesToAll);
    EXPECT_EQ(prompts.ChooseCategory(QStringLiteral("Choose Category")), 7);
    EXPECT_EQ(prompts.Remaining(), 0);
    ASSERT_EQ(prompts.Problems().size(), 1) << "a to-all answer to a question that offers none";
    EXPECT_TRUE(prompts.Problems()[0].endsWith(QStringLiteral("Second?")));
    // Unanswered: the question is cancelled, no category is chosen, and both are noted.
    EXPECT_EQ(prompts.Ask({QStringLiteral("Third?")}), TPromptAnswer::Cancel);
    EXPECT_EQ(prompts.ChooseCategory(QStringLiteral("Again")), 0);
    // One mismatch from before plus the two unanswered prompts.
    EXPECT_EQ(prompts.Problems().size(), 3);
    EXPECT_EQ(prompts.Texts(TScriptedPrompts::TKind::Question),
              (QStringList{QStringLiteral("First?"), QStringLiteral("Second?"), QStringLiteral("Third?")}));
}

TEST(ScriptedPrompts, CancelComesOnceTheProgressHasTakenItsSteps)
{
    TScriptedPrompts prompts;
    // Opening the progress with "Reading" doesn't count as a step: "one" is the first and "two"
    // the second, which cancels.
    prompts.CancelAfter(2);
    {
        TPromptProgress progress(prompts, QStringLiteral("Reading"), 3, true);
        prompts.Progress(QStringLiteral("one"), 1);
        EXPECT_FALSE(prompts.Cancelled());
        prompts.Progress(QStringLiteral("two"));
        EXPECT_TRUE(prompts.Cancelled());
        // Cancelling leaves the progress open; it closes when the object goes out of scope.
        EXPECT_TRUE(prompts.ProgressOpen());
    }
    EXPECT_FALSE(prompts.ProgressOpen()) << "ended with the work";
    EXPECT_EQ(prompts.Texts(TScriptedPrompts::TKind::Progress),
              (QStringList{QStringLiteral("Reading"), QStringLiteral("one"), QStringLiteral("two")}));
}

} // namespace
