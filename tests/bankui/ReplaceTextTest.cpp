// The find-and-replace dialog and its run over the listed questions: the dialog's modes and enabled states,
// a replace across fifty questions under their locks, cancelling part-way, and finding.
#include "tests/bankui/QuestionCommandsTestSupport.h"

#include "bankui/ReplaceText.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace
{

using TKind = TScriptedDialogService::TKind;

// Adds the fifty-question list and a scripted user for the dialog to the command fixture. Rows
// added by AddFifty must be in the database before the list is filled with UpdateQuestions.
class ReplaceText : public QuestionCommandsTest
{
protected:
    // Questions 11 to 60 under Renal, titled "Heart n" for even n when only even ones should match.
    void AddFifty(bool onlyEven)
    {
        // With onlyEven, 11 becomes "Kidney 11" and 12 "Heart 12", so 25 of the 50 titles contain
        // Heart; without it all 50 do.
        for (int n = 11; n <= 60; ++n)
            AddQuestion(n, qstActive, QStringLiteral("%1 %2").arg(!onlyEven || n % 2 == 0 ? "Heart" : "Kidney").arg(n),
                        4);
    }
    static std::function<void(QDialog &)> Search(const QString &find, const QString &replace, const QStringList &boxes)
    {
        // The script runs later, when the command opens its dialog, so the texts and box names are
        // captured by value. The cast requires that dialog to be a TfrmReplaceText.
        return [=](QDialog &d) {
            auto &r = static_cast<TfrmReplaceText &>(d);
            // The dialog starts with the ticks stored in the settings, so all are cleared before
            // the wanted ones are set; otherwise an earlier search would leak into this one.
            for (QCheckBox *b : r.findChildren<QCheckBox *>())
                b->setChecked(false);
            for (const QString &name : boxes)
                r.findChild<QCheckBox *>(name)->setChecked(true);
            r.edFind->setText(find);
            r.edReplace->setText(replace);
            // click() does nothing on a disabled button, so the enabled state is brought up to
            // date with the new texts and ticks before OK is pressed.
            r.UpdateEnabled();
            r.btnOK->click();
        };
    }
};

TEST_P(ReplaceText, TheDialogFollowsItsModeTheTextsAndTheObjectiveTree)
{
    fSettings.FindText = "old";
    // Bit 1 selects replace mode: the two dialogs opened with it can replace, the last one, opened
    // without it, can only find. Bit 24 is the domain tick that must be gone after OK.
    fSettings.FindReplaceOptions = (1 << 1) | (1 << 4) | (1 << 16) | (1 << 24);
    TfrmReplaceText dialog;
    dialog.show();
    EXPECT_TRUE(dialog.ReplaceMode());
    EXPECT_EQ(dialog.windowTitle(), "Find and Replace Text");
    EXPECT_EQ(dialog.btnOK->text(), "&Replace All");
    EXPECT_TRUE(dialog.grpReplace->isVisible());
    EXPECT_EQ(dialog.edFind->text(), "old");
    EXPECT_TRUE(dialog.cbMatchCase->isChecked());
    EXPECT_EQ(dialog.cbQuestionText->text(), "Question Text");
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    EXPECT_GE(dialog.width(), 750);
    // A picture of the dialog is written only when the variable names a directory; a normal run
    // skips this.
    if (const QString dir = qEnvironmentVariable("TH_EDITOR_SHOTS"); !dir.isEmpty())
        dialog.grab().save(dir + "/replace-text.png");
    dialog.edFind->clear();
    EXPECT_FALSE(dialog.btnOK->isEnabled()) << "nothing to find";
    dialog.edFind->setText("old");
    // Title is the one field ticked that counts, so this click leaves nothing to search and the
    // next one restores it.
    dialog.cbTitle->click();
    EXPECT_FALSE(dialog.btnOK->isEnabled()) << "no field to search";
    dialog.cbTitle->click();
    dialog.edReplace->setText("new");
    dialog.btnOK->click();
    EXPECT_EQ(fSettings.ReplaceText, "new");
    EXPECT_EQ(fSettings.FindReplaceOptions, (1 << 1) | (1 << 4) | (1 << 16))
        << "the domain box is disabled without the objective tree, so its tick does not count";

    // With the objective tree, a replace may not touch the tree's names; a find may search them.
    fSettings.ObjectivesTable = true;
    // The options are set before each dialog is built, since it takes its mode and ticks from
    // them.
    fSettings.FindReplaceOptions = (1 << 1) | (1 << 17);
    TfrmReplaceText replace;
    replace.show();
    for (QCheckBox *b : {replace.cbDomain, replace.cbCourse, replace.cbSkill, replace.cbSubject, replace.cbObjective})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // The text to find is still "old", so the lack of a usable field alone keeps OK disabled.
    EXPECT_FALSE(replace.btnOK->isEnabled()) << "the ticked course box is disabled";
    fSettings.FindReplaceOptions = 1 << 17;
    TfrmReplaceText find;
    find.show();
    EXPECT_EQ(find.windowTitle(), "Find Text");
    EXPECT_FALSE(find.grpReplace->isVisible());
    EXPECT_TRUE(find.cbDomain->isEnabled());
    EXPECT_TRUE(find.cbCourse->isEnabled());
}

TEST_P(ReplaceText, ReplaceChangesExactlyTheMatchingQuestionsAndSkipsALockedOne)
{
    AddFifty(true);
    Open();
    fView->UpdateQuestions(4, true, true);
    // The fifty added questions plus Kidney stones, which was seeded under Renal.
    ASSERT_EQ(fView->QuestionList().Count(), 51);
    OtherUserLocks(20);
    TScriptedDialogService dialogs;
    // Match case is not ticked, so "heart" also finds "Heart". The one scripted answer is for the
    // message about the locked question.
    dialogs.DriveDialog(Search("heart", "Cardiac", {"cbTitle"})).AnswerMessage(mrOK);
    Trigger("actReplaceText");
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    const auto messages = dialogs.RequestsOf(TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].Text.startsWith("Cannot change Question number 20, it is being edited by another user "
                                            "(This Question is being edited by other."))
        << messages[0].Text.toStdString();
    QStringList audited;
    for (int n = 11; n <= 60; ++n) {
        SCOPED_TRACE(n);
        // The even numbers from 12 to 60 are 25 matches; without the locked 20, 24 are changed,
        // the count expected below for the found and the selected questions.
        const bool changes = n % 2 == 0 && n != 20;
        EXPECT_EQ(Column("title", n), QStringLiteral("%1 %2")
                                          .arg(changes ? "Cardiac"
                                               : n % 2 ? "Kidney"
                                                       : "Heart")
                                          .arg(n));
        EXPECT_EQ(LastChange(n), changes ? "Automatic Text Replacement." : "");
        if (changes)
            audited << QStringLiteral("BANK1: Question %1 modified using automatic text replacement in Bank 'BANK1'")
                           .arg(n);
    }
    // Comparing whole lists also fixes the order of the audit lines, ascending by number, and
    // rules out a line for question 20.
    EXPECT_EQ(AuditLines, audited);
    EXPECT_EQ(FoundQuestions().Count(), 24);
    EXPECT_EQ(fView->SelectedCount(), 24) << "the changed questions are selected";
    EXPECT_EQ(Locks(), 1) << "only the other user's lock is left";
}

TEST_P(ReplaceText, CancellingStopsAtTheNextTenthQuestionAndKeepsWhatChanged)
{
    AddFifty(false);
    Open();
    fView->UpdateQuestions(4, true, true);
    // Counts the calls of CancelCheck, which answers true on its third call, at row 20. That row,
    // question 30, is still changed; question 31 and those after it are not.
    int checks = 0;
    // The user cancels while the 25th question is being changed: the run looks at rows 0, 10 and 20.
    fView->Commands().CancelCheck = [&] { return ++checks == 3; };
    TScriptedDialogService dialogs;
    dialogs.DriveDialog(Search("Heart", "Cardiac", {"cbTitle"}));
    Trigger("actReplaceText");
    EXPECT_EQ(checks, 3);
    // Row 0 is question 3, rows 1 to 20 questions 11 to 30.
    for (int n = 11; n <= 60; ++n)
        EXPECT_EQ(Column("title", n), QStringLiteral("%1 %2").arg(n <= 30 ? "Cardiac" : "Heart").arg(n)) << n;
    // Question 3 in row 0 has no "Heart" in its title, so 21 visited rows give 20 changes.
    EXPECT_EQ(AuditLines.size(), 20);
    EXPECT_EQ(FoundQuestions().Count(), 20);
}

TEST_P(ReplaceText, FindHighlightsMatchesAppendsOnRequestAndSaysWhenNothingIsFound)
{
    Open();
    fView->UpdateQuestions(1, false, true);
    {
        // Each search has its own dialog service in its own block, so the requests counted belong
        // to that search alone.
        TScriptedDialogService dialogs;
        dialogs.DriveDialog(Search("valve", QString(), {"cbTitle"}));
        Trigger("actFindText");
        EXPECT_TRUE(dialogs.RequestsOf(TKind::Message).empty());
    }
    EXPECT_EQ(FoundQuestions().Count(), 1);
    EXPECT_EQ(fView->SelectedQuestions().value(0)->Number(), 4);
    EXPECT_EQ(Column("changes", 4), "") << "finding writes nothing";
    {
        TScriptedDialogService dialogs;
        // Append adds Kidney stones to the Mitral valve found before, making two; without it the
        // new find would stand alone.
        dialogs.DriveDialog(Search("kidney", QString(), {"cbTitle", "cbAppendSelection"}));
        Trigger("actFindText");
    }
    EXPECT_EQ(FoundQuestions().Count(), 2) << "the earlier find stays";
    EXPECT_EQ(fView->SelectedCount(), 2);

    // Only the selection, with nothing selected: nothing found.
    fView->lvQuestions->selectionModel()->clearSelection();
    TScriptedDialogService dialogs;
    dialogs.DriveDialog(Search("kidney", QString(), {"cbTitle", "cbCurrentSelection"})).AnswerMessage(mrOK);
    fView->SharedAction("actFindText")->trigger();
    ASSERT_EQ(dialogs.RequestsOf(TKind::Message).size(), 1u);
    EXPECT_EQ(dialogs.Last().Text, "No Questions found.");
    EXPECT_EQ(dialogs.Last().Type, mtInformation);
}

} // namespace

// TEST_P bodies run only for the parameters an instantiation supplies.
TH_INSTANTIATE_DB_TEST(ReplaceText);
