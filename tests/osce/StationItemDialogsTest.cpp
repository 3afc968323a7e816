// The borders and scores dialogs of a station's header and items: alone, and opened from the real question
// editor on a stored station, where OK stores what was chosen, Cancel leaves the station exactly as it was and
// a score that is no number is refused and keeps the focus.
#include "osce/StationItemDialogs.h"
#include "bankui/HigherWindows.h"
#include "bankui/editor/QuestionEdit.h"
#include "osce/OSCEQnBorder.h"
#include "osce/OSCEQnScores.h"
#include "osce/OSCEResps.h"
#include "shell/OvStringGrid.h"
#include "shell/OvdButtons.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/EditorTestSupport.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

namespace
{

// The program's windows as the start-up installs them, with the station item dialogs there.
class TStationItemWindows : public THigherWindows
{
public:
    // Only the station item window is reported as there; the other higher windows stay unavailable
    // in these tests.
    bool Available(THigherWindow window) const override { return window == hwStationItem; }
    bool EditStationBorders(TStationBordersRequest &request) override { return RunStationBordersDialog(request); }
    bool EditStationScores(TStationScoresRequest &request) override { return RunStationScoresDialog(request); }
    bool EditStationResponses(TStationResponsesRequest &request) override { return RunStationResponsesDialog(request); }
};

QStringList Lines(const TStringList &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list[i];
    return out;
}

TStringList ListOf(const QStringList &lines)
{
    TStringList out;
    for (const QString &line : lines)
        out.Add(line);
    return out;
}

// Pressing the button, instead of calling accept(), runs the dialog's own checks, which the tests
// of refused scores depend on.
void ClickOK(QDialog &dialog)
{
    dialog.findChild<TfraButtons *>()->btnOK->click();
}

TEST(QnScoresDialog, OKStoresTheEditsAndOnlyTheGradesWithTextAndScore)
{
    TfrmQnScores dialog;
    dialog.MaxScore = 4;
    dialog.BonusMarks = 1;
    dialog.PassMark = NAN; // unset: shown empty, and left unset by OK
    dialog.TextList = ListOf({"Poor", "Good"});
    dialog.ScoreList = ListOf({"0", "2.5"});
    dialog.StnTickBox = true;
    dialog.QuestionLabel = QStringLiteral("Question");
    // Each topic pairs an id with its text. Topic holds the id, not the position in the list.
    dialog.Topics = {{3, QStringLiteral("History")}, {7, QStringLiteral("Examination")}};
    dialog.Topic = 3;
    dialog.TopicLabel = QStringLiteral("Learning Objective");
    TScriptedDialogService dialogs;
    // The script is queued first and runs once the dialog is executed. It captures by reference,
    // so what it uses has to live until ExecDialog returns.
    dialogs.DriveDialog([&](QDialog &) {
        EXPECT_EQ(dialog.edtMaxScore->text(), QStringLiteral("4.00"));
        EXPECT_EQ(dialog.edtPassMark->text(), QString());
        // Cells takes the column first. Column 0 holds the text and column 1 the score, and row 0
        // is the heading, so the second grade stands in row 2.
        EXPECT_EQ(dialog.sgdGrades->Cells(1, 2), QStringLiteral("2.5"));
        EXPECT_EQ(dialog.cbxTopic->currentText(), QStringLiteral("History"));
        EXPECT_EQ(dialog.chkTickBox->text(), QStringLiteral("Do not show Tick Boxes for this Question"));
        SaveShot(dialog, "qn-scores");
        dialog.edtMaxScore->setText(QStringLiteral("6.5"));
        dialog.edtBonusMarks->clear(); // empty bonus marks store 0
        // Two grades fill rows 1 and 2, so the added row is row 3 and the next one row 4. The row
        // has to be added before its cells are set.
        dialog.btnAdd->click();
        dialog.sgdGrades->SetCells(0, 3, QStringLiteral("Excellent"));
        dialog.sgdGrades->SetCells(1, 3, QStringLiteral("4"));
        dialog.btnAdd->click();
        dialog.sgdGrades->SetCells(0, 4, QStringLiteral("No score")); // a row without a score is dropped
        // Index 2 stores topic 7, the second in the list, because the box has one entry ahead of
        // the topics.
        dialog.cbxTopic->setCurrentIndex(2);
        dialog.chkTickBox->setChecked(true);
        ClickOK(dialog);
    });
    ASSERT_EQ(DialogService().ExecDialog(dialog), int(mrOK));
    EXPECT_FLOAT_EQ(dialog.MaxScore, 6.5f);
    EXPECT_FLOAT_EQ(dialog.BonusMarks, 0.0f);
    // NaN is unequal even to itself, so an unset mark has to be tested with isnan and cannot be
    // compared.
    EXPECT_TRUE(std::isnan(dialog.PassMark));
    EXPECT_EQ(Lines(dialog.TextList), QStringList({"Poor", "Good", "Excellent"}));
    EXPECT_EQ(Lines(dialog.ScoreList), QStringList({"0", "2.5", "4"}));
    EXPECT_EQ(dialog.Topic, 7);
    EXPECT_TRUE(dialog.QnTickBox);
}

TEST(QnScoresDialog, AScoreThatIsNoNumberRefusesOKAndTakesTheFocus)
{
    struct TCase {
        const char *Name;
        // Spoil enters a bad score that OK has to refuse. Mend repairs the same place so that a
        // second OK can close the dialog; without it ExecDialog would not return.
        std::function<void(TfrmQnScores &)> Spoil, Mend;
        QString Message;
    };
    const TCase cases[] = {
        {"box", [](TfrmQnScores &d) { d.edtPassMark->setText(QStringLiteral("1x")); },
         [](TfrmQnScores &d) { d.edtPassMark->setText(QStringLiteral("1")); }, "Invalid score in score box"},
        {"grid", [](TfrmQnScores &d) { d.sgdGrades->SetCells(1, 1, QStringLiteral("two")); },
         [](TfrmQnScores &d) { d.sgdGrades->SetCells(1, 1, QStringLiteral("2")); }, "Invalid score in score grid"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TfrmQnScores dialog;
        dialog.TextList = ListOf({"Done"});
        dialog.ScoreList = ListOf({"1"});
        TScriptedDialogService dialogs;
        bool stillOpen = false, focused = false;
        dialogs.DriveDialog([&](QDialog &) {
            c.Spoil(dialog);
            ClickOK(dialog);
            // A result of 0 alone would also fit a cancelled dialog, so the window has to be
            // visible as well.
            stillOpen = dialog.isVisible() && dialog.result() == 0;
            QWidget *focus = dialog.focusWidget();
            // In the grid the focus may sit on the grid itself or on a cell editor inside it, so
            // both are accepted, provided the current cell is the bad one in row 1, column 1.
            focused = c.Name == std::string("box")
                          ? focus == dialog.edtPassMark
                          : (focus == dialog.sgdGrades || dialog.sgdGrades->isAncestorOf(focus)) &&
                                dialog.sgdGrades->currentRow() == 1 && dialog.sgdGrades->currentColumn() == 1;
            c.Mend(dialog);
            ClickOK(dialog);
        });
        // The answer is for the message raised by the first OK, and it has to be queued before the
        // dialog runs. The second OK raises none, which is why exactly one message is expected
        // later.
        dialogs.AnswerMessage(mrOK);
        ASSERT_EQ(DialogService().ExecDialog(dialog), int(mrOK));
        EXPECT_TRUE(stillOpen) << "the bad score keeps the dialog open";
        EXPECT_TRUE(focused);
        const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Text, c.Message);
        EXPECT_EQ(dialogs.Remaining(), 0);
    }
}

TEST(QnBorderDialog, ShowsTheValuesAndOKStoresThePressedButtons)
{
    TfrmQnBorder dialog;
    // Left and top are pressed at the start, so the clicks below have to both add sides and take
    // some away.
    dialog.BorderStyle = TBorder{bsLeft, bsTop};
    dialog.BorderLine = blNone;   // none shows continuous
    dialog.BorderWidth = blwNone; // none shows thin
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([&](QDialog &) {
        EXPECT_TRUE(dialog.SideButton(bsLeft)->isChecked());
        EXPECT_TRUE(dialog.SideButton(bsTop)->isChecked());
        EXPECT_FALSE(dialog.SideButton(bsRight)->isChecked());
        EXPECT_EQ(dialog.grpWidth->checkedButton()->text(), QStringLiteral("Thin"));
        EXPECT_EQ(dialog.grpStyle->checkedButton()->text(), QStringLiteral("Continuous"));
        SaveShot(dialog, "qn-border");
        // This button sets the whole combination: left, top becomes left, bottom, right, with top
        // released. The click on the left side then leaves bottom and right, the result expected
        // after OK.
        dialog.findChild<QToolButton *>(QStringLiteral("btnLeftBottomRight"))->click();
        dialog.SideButton(bsLeft)->click(); // toggles the left side off again
        // The number is the button's id in its group: 3 stands for blwThick here, and 2 in the
        // style group for blDash.
        dialog.grpWidth->button(3)->click();
        dialog.grpStyle->button(2)->click();
        ClickOK(dialog);
    });
    ASSERT_EQ(DialogService().ExecDialog(dialog), int(mrOK));
    EXPECT_EQ(dialog.BorderStyle, (TBorder{bsBottom, bsRight}));
    EXPECT_EQ(dialog.BorderWidth, blwThick);
    EXPECT_EQ(dialog.BorderLine, blDash);
}

class StationItemDialogs : public StationEditorTest
{
protected:
    // The station is stored and read back, so a test starts from what the database returns and not
    // from the object built here.
    std::unique_ptr<TQuestion> StoredStation(int number)
    {
        auto q = MakeEditorQuestion(qsOSCE, number);
        q->Linked().Clear();
        if (auto *station = dynamic_cast<TOSCEStation *>(q->Text(0))) {
            station->Item(0)->SetGradeText(ListOf({"Poor", "Good"}));
            station->Item(0)->SetGradeScore(ListOf({"0", "2"}));
            // A dotted line is neither unset nor the continuous one shown for an unset value, so
            // the border dialog proves that it displays the item's own style.
            station->Item(0)->SetBorderLine(blDot);
        }
        InsertQuestion(*q);
        return LoadQuestion(QStringLiteral("BANKA"), number);
    }
    // The cast is not checked, so pass only questions whose first text is a station with at least
    // one item.
    static TOSCEItem &FirstItem(TQuestion &q) { return *dynamic_cast<TOSCEStation *>(q.Text(0))->Item(0); }

    TStationItemWindows fWindows;
    // The scope refers to fWindows and has to be declared after it: members are destroyed in
    // reverse order, so the windows are still there when the scope ends.
    THigherWindowsScope fScope{fWindows};
};

TEST_P(StationItemDialogs, TheEditorsScoresAndBordersStoreOnOKAndCancelChangesNothing)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // Each pass has its own station number, so what the OK pass stores cannot affect the
        // comparison in the Cancel pass.
        auto q = StoredStation(ok ? 40 : 41);
        // The editor changes q itself, so a second copy is loaded to have something untouched to
        // compare with.
        const auto original = LoadQuestion(QStringLiteral("BANKA"), ok ? 40 : 41);
        auto form = Open(*q);
        form->ActivatePage(QStringLiteral("tbsItem1"));
        QAction *scores = form->findChild<QAction *>(QStringLiteral("actScores"));
        QAction *borders = form->findChild<QAction *>(QStringLiteral("actBorders"));
        ASSERT_TRUE(scores->isEnabled());
        ASSERT_TRUE(borders->isEnabled());
        EXPECT_TRUE(scores->toolTip().startsWith(QStringLiteral("Edit ")) &&
                    scores->toolTip().endsWith(QStringLiteral(" Scores")))
            << scores->toolTip().toStdString();
        TScriptedDialogService dialogs;
        QString scoresCaption, bordersCaption;
        // Scripts are used up in the order they were queued, and each casts its window without a
        // check. The scores action therefore has to be triggered before the borders action.
        dialogs.DriveDialog([&](QDialog &window) {
            auto &dialog = static_cast<TfrmQnScores &>(window);
            scoresCaption = dialog.windowTitle();
            EXPECT_EQ(dialog.sgdGrades->Cells(0, 2), QStringLiteral("Good"));
            dialog.edtWeighted->setText(QStringLiteral("3"));
            dialog.sgdGrades->SetCells(1, 2, QStringLiteral("5"));
            // Both passes make the same edits and differ only in how they leave the dialog, so a
            // value written before OK would show up in the Cancel pass.
            if (ok)
                ClickOK(dialog);
            else
                dialog.reject();
        });
        dialogs.DriveDialog([&](QDialog &window) {
            auto &dialog = static_cast<TfrmQnBorder &>(window);
            bordersCaption = dialog.windowTitle();
            EXPECT_EQ(dialog.grpStyle->checkedButton()->text(), QStringLiteral("Dot"));
            SaveShot(dialog, "qn-border-editor");
            dialog.findChild<QToolButton *>(QStringLiteral("btnAll"))->click();
            dialog.grpStyle->button(2)->click();
            if (ok)
                ClickOK(dialog);
            else
                dialog.reject();
        });
        scores->trigger();
        borders->trigger();
        EXPECT_EQ(dialogs.Remaining(), 0);
        EXPECT_TRUE(scoresCaption.endsWith(QStringLiteral(" Scores"))) << scoresCaption.toStdString();
        EXPECT_TRUE(bordersCaption.endsWith(QStringLiteral(" Borders"))) << bordersCaption.toStdString();
        // The editor is still open here: OK in a dialog has already changed the question in hand,
        // while the database changes only with the save further down.
        const TOSCEItem &item = FirstItem(*q);
        if (ok) {
            EXPECT_FLOAT_EQ(item.WeightedScore(), 3.0f);
            EXPECT_EQ(Lines(item.GradeScore()), QStringList({"0", "5"}));
            EXPECT_EQ(item.BorderStyle(), (TBorder{bsLeft, bsRight, bsTop, bsBottom}));
            EXPECT_EQ(item.BorderLine(), blDash);
        } else {
            EXPECT_TRUE(q->Compare(original.get())) << "Cancel leaves the station as it was";
        }
        // The editor is confirmed in both passes. After Cancel this shows that saving does not
        // bring the rejected edits back.
        form->btnOK->click();
        SaveEdited(*q);
        const auto stored = LoadQuestion(QStringLiteral("BANKA"), ok ? 40 : 41);
        if (ok)
            EXPECT_EQ(Lines(FirstItem(*stored).GradeScore()), QStringList({"0", "5"}));
        else
            EXPECT_TRUE(stored->Compare(original.get()));
    }
}

TEST_P(StationItemDialogs, AReadOnlyEditorOpensTheDialogsReadOnlyAndKeepsTheStation)
{
    auto q = StoredStation(42);
    const auto original = LoadQuestion(QStringLiteral("BANKA"), 42);
    // The second argument opens the editor read-only.
    auto form = Open(*q, true);
    form->ActivatePage(QStringLiteral("tbsItem1"));
    QAction *scores = form->findChild<QAction *>(QStringLiteral("actScores"));
    ASSERT_TRUE(scores->isEnabled()) << "viewing stays possible";
    EXPECT_TRUE(scores->toolTip().startsWith(QStringLiteral("View "))) << scores->toolTip().toStdString();
    TScriptedDialogService dialogs;
    // Both start with the value that fails the checks, so a script that never ran cannot pass for
    // a read-only dialog.
    bool okShown = true, editable = true;
    dialogs.DriveDialog([&](QDialog &window) {
        auto &dialog = static_cast<TfrmQnScores &>(window);
        // isVisibleTo asks whether the button would show along with the dialog, so the answer does
        // not depend on the dialog being on screen at that moment.
        okShown = dialog.fraButtons->btnOK->isVisibleTo(&dialog);
        editable = !dialog.edtMaxScore->isReadOnly();
        SaveShot(dialog, "qn-scores-readonly");
        dialog.reject();
    });
    scores->trigger();
    EXPECT_EQ(dialogs.Remaining(), 0);
    EXPECT_FALSE(okShown);
    EXPECT_FALSE(editable);
    EXPECT_TRUE(q->Compare(original.get()));
}

TEST_P(StationItemDialogs, TheEditorsDetailsEditAWorkingStationThatOnlyOKKeeps)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        auto q = StoredStation(ok ? 43 : 44);
        const auto original = LoadQuestion(QStringLiteral("BANKA"), ok ? 43 : 44);
        // The count is taken before the editor opens, because q is changed in place and the later
        // checks need the old number.
        const size_t responses = FirstItem(*q).Responses().size();
        auto form = Open(*q);
        form->ActivatePage(QStringLiteral("tbsItem1"));
        QAction *details = form->findChild<QAction *>(QStringLiteral("actEditResponses"));
        ASSERT_TRUE(details->isEnabled());
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([&](QDialog &window) {
            auto &dialog = static_cast<TfrmOSCEResps &>(window);
            EXPECT_EQ(dialog.tbcResponse->count(), int(responses));
            // The new response appears in the dialog at once, in both passes. It lives in a
            // working copy of the station until OK hands it over.
            dialog.actAdd->trigger();
            EXPECT_EQ(dialog.tbcResponse->count(), int(responses) + 1);
            if (ok)
                dialog.fraButtons->btnOK->click();
            else
                dialog.reject();
        });
        details->trigger();
        EXPECT_EQ(dialogs.Remaining(), 0);
        if (ok) {
            EXPECT_EQ(FirstItem(*q).Responses().size(), responses + 1);
            // The editor's own counter has to follow the change made in the dialog, or it would
            // show the old number beside the new responses.
            EXPECT_EQ(form->findChild<QSpinBox *>(QStringLiteral("speResponses"))->value(), int(responses) + 1);
        } else {
            EXPECT_TRUE(q->Compare(original.get())) << "Cancel leaves the station as it was";
        }
    }
}

TH_INSTANTIATE_DB_TEST(StationItemDialogs);

} // namespace
