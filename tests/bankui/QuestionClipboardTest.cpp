// The program's cut-and-copy list writes its keys to the system clipboard; other question lists never do.
#include "bankui/QuestionClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <memory>

namespace
{

// Sets only bank and number, which is what a list key is made of: bank BANK and number 2 give
// BANK\0000000002.
std::unique_ptr<TDisplayQuestion> Question(const QString &bank, int number)
{
    auto question = std::make_unique<TDisplayQuestion>();
    question->SetBankName(bank);
    question->SetNumber(number);
    return question;
}

TEST(QuestionClipboard, ItsKeysFollowEveryChangeOutsideUpdatesAndOtherListsLeaveTheClipboardAlone)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText("before");
    TDisplayQuestionList other;
    other.Add(Question("BANK", 7));
    EXPECT_EQ(clipboard->text(), "before") << "a list of a window of its own";

    TDisplayQuestionList &list = QuestionClipboard();
    // The list is shared by the whole program, so entries left from earlier use go first.
    list.Clear();
    auto two = Question("BANK", 2), one = Question("BANK", 1);
    CopyQuestionsTo(list, {two.get(), one.get()}, false);
    EXPECT_EQ(clipboard->text(), "BANK\\0000000002\r\nBANK\\0000000001\r\n") << "in the order they were put in";

    // Between BeginUpdate() and EndUpdate() changes are held back: after Delete(0) the clipboard
    // still has both lines, and EndUpdate() writes the one that is left.
    list.BeginUpdate();
    list.Delete(0);
    EXPECT_EQ(clipboard->text(), "BANK\\0000000002\r\nBANK\\0000000001\r\n");
    list.EndUpdate();
    EXPECT_EQ(clipboard->text(), "BANK\\0000000001\r\n");
    // The bank part of a key is matched without regard to case.
    EXPECT_EQ(ClipboardMarkOf("bank\\0000000001"), TClipboardMark::Copied);
    list.Clear();
    EXPECT_EQ(clipboard->text(), "");
    EXPECT_EQ(ClipboardMarkOf("BANK\\0000000001"), TClipboardMark::None);
}

} // namespace
