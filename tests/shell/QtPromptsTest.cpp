// The prompts of long work answered by the program's windows: what each prompt shows through the dialog service,
// and what the answers come back as.
#include "shell/QtPrompts.h"
#include "shell/OvdButtons.h"
#include "shell/PleaseWait.h"
#include "shell/ScriptedDialogService.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

TEST(QtPrompts, QuestionsAreYesNoBoxesWithHelpOnlyWhenAskedAndClosingIsCancel)
{
    TScriptedDialogService dialogs;
    TQtPrompts prompts;
    // The answers are used up in the order they are queued, one per box. mrCancel stands for a box
    // closed without choosing Yes or No.
    dialogs.AnswerMessage(mrYes).AnswerMessage(mrNo).AnswerMessage(mrCancel);
    // With no kind given the question shows as a confirmation, while the second one asks for a
    // warning and a Help button with its context number.
    TPromptQuestion plain{QStringLiteral("Add it?")};
    TPromptQuestion helped{QStringLiteral("Add Question 2?"), TPromptKind::Warning};
    helped.Help = true;
    helped.HelpContext = 812;
    EXPECT_EQ(prompts.Ask(plain), TPromptAnswer::Yes);
    EXPECT_EQ(prompts.Ask(helped), TPromptAnswer::No);
    EXPECT_EQ(prompts.Ask(plain), TPromptAnswer::Cancel);
    const auto asked = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    // Fatal, since the lines below index into the list.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].Text, QStringLiteral("Add it?"));
    EXPECT_EQ(asked[0].Type, mtConfirmation);
    EXPECT_EQ(asked[0].Buttons, TMsgDlgButtons(mbYes) | mbNo);
    EXPECT_EQ(asked[1].Type, mtWarning);
    EXPECT_EQ(asked[1].Buttons, TMsgDlgButtons(mbYes) | mbNo | mbHelp);
    EXPECT_EQ(asked[1].HelpContext, 812);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
}

TEST(QtPrompts, AToAllQuestionIsTheYesNoToAllWindowAndItsStandingAnswerIsNotAskedAgain)
{
    TScriptedDialogService dialogs;
    TQtPrompts prompts;
    QString title;
    // Each queued function handles one window when it opens. The box is ticked before No is
    // pressed because the button ends the dialog, and the two together come back as NoToAll.
    dialogs.DriveDialog([&title](QDialog &d) {
        title = d.windowTitle();
        QTest::mouseClick(d.findChild<QCheckBox *>(QStringLiteral("chkDontAsk")), Qt::LeftButton);
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnNo")), Qt::LeftButton);
    });
    prompts.ToAllHelp = QStringLiteral("IMPORTEXCEL");
    prompts.ToAllCaption = QStringLiteral("Exam Statistics Already Imported");
    TToAllAnswer answer;
    EXPECT_EQ(answer.Ask(prompts, {QStringLiteral("Replace 1?")}), TPromptAnswer::NoToAll);
    EXPECT_EQ(title, QStringLiteral("Exam Statistics Already Imported"));
    // The standing answer is returned without a window, so the count below stays at one after two
    // questions.
    EXPECT_EQ(answer.Ask(prompts, {QStringLiteral("Replace 2?")}), TPromptAnswer::NoToAll);
    ASSERT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Dialog).size(), 1u);
    EXPECT_EQ(dialogs.Last().DialogName, QStringLiteral("frmYesNoToAll"));
    // A plain answer stands for one question only.
    dialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>(QStringLiteral("btnYes"))->click(); });
    dialogs.DriveDialog([](QDialog &d) { d.close(); });
    // Forgets the standing NoToAll; without this the next two questions would be answered by it
    // and the queued windows would not open.
    answer.Reset();
    EXPECT_EQ(answer.Ask(prompts, {QStringLiteral("Replace 3?")}), TPromptAnswer::Yes);
    EXPECT_EQ(answer.Ask(prompts, {QStringLiteral("Replace 4?")}), TPromptAnswer::Cancel);
    // One window from before the reset and two after it.
    EXPECT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Dialog).size(), 3u);
    // Skip is offered when the question asks for it, and Skip to all stands like the others.
    bool skipShown = false;
    dialogs.DriveDialog([&skipShown](QDialog &d) {
        auto *skip = d.findChild<QPushButton *>(QStringLiteral("btnSkip"));
        // isHidden tells whether the button was held back on purpose, whatever the state of its
        // window.
        skipShown = skip && !skip->isHidden();
        d.findChild<QCheckBox *>(QStringLiteral("chkDontAsk"))->setChecked(true);
        skip->click();
    });
    answer.Reset();
    TPromptQuestion skippable{QStringLiteral("Row 2?")};
    skippable.Skip = true;
    EXPECT_EQ(answer.Ask(prompts, skippable), TPromptAnswer::SkipToAll);
    EXPECT_EQ(answer.Ask(prompts, skippable), TPromptAnswer::SkipToAll);
    EXPECT_TRUE(skipShown);
    // The fourth window served both skippable questions, since the second took the standing
    // answer.
    EXPECT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Dialog).size(), 4u);
}

TEST(QtPrompts, MessagesAreOkBoxesAndAFailureShowsItsDetailOnRequest)
{
    TScriptedDialogService dialogs;
    TQtPrompts prompts;
    // Two messages need three answers: the failure takes two boxes, first its text with the offer
    // of details, then, after Yes, the detail itself.
    dialogs.AnswerMessage(mrOK).AnswerMessage(mrYes).AnswerMessage(mrOK);
    prompts.Tell(QStringLiteral("Export Complete."), TPromptKind::Information);
    prompts.Tell(TPromptNote{QStringLiteral("Cannot create file x"), TPromptKind::Error, QStringLiteral("disk full")});
    const auto shown = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Type, mtInformation);
    EXPECT_EQ(shown[0].Buttons, TMsgDlgButtons(mbOK));
    EXPECT_EQ(shown[1].Text,
              QStringLiteral("Cannot create file x\r\n\r\nDo you want to see the details of this problem ?"));
    EXPECT_EQ(shown[1].Buttons, TMsgDlgButtons(mbYes) | mbNo);
    EXPECT_EQ(shown[2].Text, QStringLiteral("disk full"));
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
}

TEST(QtPrompts, ProgressIsThePleaseWaitWindowWhoseCancelTheWorkSees)
{
    TScriptedDialogService dialogs;
    TQtPrompts prompts;
    QStringList status;
    prompts.Status = [&status](const QString &text) { status << text; };
    // Asking is allowed while no progress is running and gives false.
    EXPECT_FALSE(prompts.Cancelled()) << "no progress, nothing to cancel";
    {
        // The wait window lives as long as this object, so the braces mark the length of the work.
        TPromptProgress progress(prompts, QStringLiteral("Reading Word Documents"), 3, true);
        // Wait() is dereferenced from here on, so a missing window has to end the test.
        ASSERT_TRUE(prompts.Wait());
        EXPECT_EQ(prompts.Wait()->Text(), QStringLiteral("Reading Word Documents"));
        EXPECT_EQ(prompts.Wait()->MaxValue(), 3);
        EXPECT_TRUE(prompts.Wait()->ShowCancel());
        prompts.Progress(QStringLiteral("Importing Question 7"), 1);
        EXPECT_EQ(prompts.Wait()->Text(), QStringLiteral("Importing Question 7"));
        EXPECT_EQ(prompts.Wait()->Value(), 1);
        // An empty text moves the work on without replacing the message, and it is not passed to
        // Status either, as the single entry checked at the end shows.
        prompts.Progress(QString(), 2);
        EXPECT_EQ(prompts.Wait()->Text(), QStringLiteral("Importing Question 7")) << "a step without text keeps it";
        EXPECT_FALSE(prompts.Cancelled());
        // The click does not stop anything by itself; the work learns of it by asking Cancelled().
        prompts.Wait()->fraButtons->btnCancel->click();
        EXPECT_TRUE(prompts.Cancelled());
    }
    EXPECT_EQ(prompts.Wait(), nullptr) << "gone when the work ends";
    // The opening caption is absent too: Status received the text of the one step that had any.
    EXPECT_EQ(status, QStringList{QStringLiteral("Importing Question 7")});
    EXPECT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Modeless).size(), 1u);
}

TEST(QtPrompts, ACategoryIsChosenOnlyThroughTheWindowsPicker)
{
    TQtPrompts prompts;
    // Without a picker installed the answer is 0, meaning that no category was chosen.
    EXPECT_EQ(prompts.ChooseCategory(QStringLiteral("Choose Category")), 0);
    QString caption;
    // Once installed, the picker gets the caption as given, and its number, here 12, comes back
    // unchanged.
    prompts.CategoryPicker = [&caption](const QString &c) {
        caption = c;
        return 12;
    };
    EXPECT_EQ(prompts.ChooseCategory(QStringLiteral("Choose Category")), 12);
    EXPECT_EQ(caption, QStringLiteral("Choose Category"));
}

} // namespace
