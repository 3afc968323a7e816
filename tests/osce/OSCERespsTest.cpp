// The responses dialog of a station item and of the station's special responses: tabs and captions, adding,
// deleting and moving responses, and the scores of one response, whose Cancel leaves the station as it was.
#include "osce/OSCEResps.h"
#include "bankui/HigherWindows.h"
#include "document/OvCustomRichEdit.h"
#include "document/OvRichEdit.h"
#include "osce/OSCERespScores.h"
#include "osce/OSCEStnPrint.h"
#include "osce/StationItemDialogs.h"
#include "shell/OvStringGrid.h"
#include "shell/OvdButtons.h"
#include "shell/ScriptedDialogService.h"
#include "tests/model/OSCEStationTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QToolBar>
#include <gtest/gtest.h>

namespace
{

// Each test starts from a station holding one item and works the real dialog without a user. Run
// queues a driver with the scripted dialog service, then executes the dialog; the driver acts on
// the open window and OK closes it. Checks on the stored responses come after Run, because by then
// OK has been taken. Any box or window that a driver's command opens needs its own answer, queued
// through Run's `then`.
class OSCEResps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Defaults->ItemLabel = QStringLiteral("Response");
        Defaults->QuestLabel = QStringLiteral("Question");
        Defaults->ShowFeedback = true;
        fQuestion = MakeStationQuestion(1);
        // This numbering with the ")" separator is what makes the third response's text begin with
        // "C) " in the first test.
        Station().SetResponseNumbering(nsUpperCase);
        Station().SetResponseSeparator(QStringLiteral(")"));
        AddItem(Station(), QStringLiteral("Greets the patient"));
    }
    TOSCEStation &Station() { return Sheet(*fQuestion, 0); }
    // The dialog counts items from 1, this look-up from 0: ItemNo 1 in Run is Item(0) here.
    TOSCEItem &Item() { return *Station().Item(0); }

    // Runs the dialog on item 1 with the driver, then OK; what the driver's commands ask comes after.
    void Run(const std::function<void(TfrmOSCEResps &)> &drive, TResponseBorderStyle style = rbsEach,
             const std::function<void()> &then = {})
    {
        TfrmOSCEResps dialog;
        dialog.Station = &Station();
        dialog.ItemNo = 1;
        dialog.ResponseBorderStyle = style;
        // The driver has to be queued before ExecDialog, which does not return until the dialog is
        // closed.
        fDialogs.DriveDialog([&](QDialog &) {
            drive(dialog);
            dialog.fraButtons->btnOK->click();
        });
        if (then)
            then();
        // A failed ASSERT leaves only Run, not the calling test, so the checks after a Run still
        // execute.
        ASSERT_EQ(DialogService().ExecDialog(dialog), int(mrOK));
    }

    // Station() and Item() start from this question at every call, so the fixture holds no second
    // pointer that could go stale.
    std::unique_ptr<TQuestion> fQuestion;
    TScriptedDialogService fDialogs;
};

TEST_F(OSCEResps, AnItemWithoutResponsesShowsNoneAndAddNumbersTheNewOnesInTheStationStyle)
{
    Run([&](TfrmOSCEResps &d) {
        EXPECT_EQ(d.tbcResponse->count(), 0);
        EXPECT_EQ(d.tbcResponse->currentIndex(), -1);
        EXPECT_FALSE(d.pnlResponse->isVisible());
        EXPECT_TRUE(d.windowTitle().endsWith(" Details - No Responses Defined")) << d.windowTitle().toStdString();
        EXPECT_FALSE(d.actDelete->isEnabled());
        // Three adds give tabs 0, 1 and 2, lettered A, B and C. The last one added ends up
        // selected, which is why the current index is 2.
        for (int i = 0; i < 3; ++i)
            d.actAdd->trigger();
        EXPECT_EQ(d.tbcResponse->tabText(2), "Response C");
        EXPECT_EQ(d.tbcResponse->currentIndex(), 2);
        EXPECT_TRUE(d.pnlResponse->isVisible());
        // A picture is kept only when the variable names a folder; no check depends on it.
        if (const QString dir = qEnvironmentVariable("TH_EDITOR_SHOTS"); !dir.isEmpty())
            d.grab().save(dir + "/osce-resps.png");
    });
    // ASSERT rather than EXPECT, because the next lines index response 2 and would read past the
    // end of a shorter list.
    ASSERT_EQ(Item().Responses().size(), 3u);
    EXPECT_TRUE(PlainText(Item().Responses()[2]->Text()).startsWith("C) "))
        << PlainText(Item().Responses()[2]->Text()).toStdString();
    // Response numbers count from 0, as the question report reads them ("Response " + number + 1).
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Item().Responses()[std::size_t(i)]->ResponseNo(), i);
}

TEST_F(OSCEResps, ReadOnlyTheDialogSaysSoAndWhyAndChangesNothing)
{
    TStationResponsesRequest request;
    request.Station = &Station();
    request.ItemNo = 1;
    request.ReadOnly = true;
    request.ReadOnlyReason = QStringLiteral("the Exam is locked.");
    // These are filled while the dialog is open and checked after it has closed: a closed window
    // reports isVisible() as false whatever it showed before.
    QString notice;
    bool shown = false, adding = true;
    fDialogs.DriveDialog([&](QDialog &d) {
        // RunStationResponsesDialog makes the dialog itself, so the driver gets it only as a
        // QDialog. The reference cast throws if another window turns up.
        auto &dialog = dynamic_cast<TfrmOSCEResps &>(d);
        notice = dialog.lblReadOnly->text();
        shown = dialog.lblReadOnly->isVisible();
        adding = dialog.actAdd->isEnabled();
        if (const QString dir = qEnvironmentVariable("TH_EDITOR_SHOTS"); !dir.isEmpty())
            d.grab().save(dir + "/osce-resps-readonly.png");
        d.reject();
    });
    EXPECT_FALSE(RunStationResponsesDialog(request));
    EXPECT_TRUE(shown);
    EXPECT_EQ(notice, "Read only: the Exam is locked.");
    EXPECT_FALSE(adding);
    // An editable dialog has no such line.
    Run([&](TfrmOSCEResps &d) { EXPECT_FALSE(d.lblReadOnly->isVisible()); });
}

TEST_F(OSCEResps, TheToolBarCaptionsFollowTheSettingsAndTextLabelsSwitchesThem)
{
    for (const bool captions : {true, false}) {
        SCOPED_TRACE(captions ? "captions on" : "captions off");
        Defaults->ShowButtonText = captions;
        auto *bar = static_cast<QToolBar *>(nullptr);
        Run([&](TfrmOSCEResps &d) {
            bar = d.findChild<QToolBar *>();
            ASSERT_TRUE(bar);
            EXPECT_EQ(d.actTextLabels->text(), QStringLiteral("Text &Labels"));
            EXPECT_EQ(d.actTextLabels->isChecked(), captions);
            EXPECT_EQ(bar->toolButtonStyle(), captions ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
            // Triggering flips the checked state. With captions on, the bar goes from text only to
            // icons only, while Defaults->ShowButtonText stays true even after OK.
            d.actTextLabels->trigger();
            EXPECT_EQ(bar->toolButtonStyle(), captions ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
        });
        EXPECT_EQ(Defaults->ShowButtonText, captions) << "the settings are not changed by the window";
    }
}

TEST_F(OSCEResps, DeleteClosesTheSharedBoxAndMoveSwapsWithTheNeighbour)
{
    for (int i = 1; i <= 3; ++i)
        Item().Responses().push_back(MakeResponse({"0", "1"}, 0, QStringLiteral("Resp %1").arg(i)));
    // Raw pointers are taken before the dialog runs so that identity can be compared afterwards:
    // delete and move must shift the owning pointers, not replace the responses with copies.
    TCustomOSCEResponse *second = Item().Responses()[1].get();
    TCustomOSCEResponse *third = Item().Responses()[2].get();
    Run(
        [&](TfrmOSCEResps &d) {
            d.actDelete->trigger(); // the first tab is selected
            EXPECT_EQ(d.tbcResponse->count(), 2);
            // After the delete the order is second, third. Tab 1 is the third; moving it left
            // gives third, second, so tab 1 now shows the second.
            d.tbcResponse->setCurrentIndex(1);
            d.actLeft->trigger();
            EXPECT_EQ(d.tbcResponse->currentIndex(), 1) << "the tab stays and now shows the neighbour";
        },
        rbsAll, [&] { fDialogs.AnswerMessage(mrYes); });
    EXPECT_EQ(fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).at(0).Text, "Delete Response A?");
    ASSERT_EQ(Item().Responses().size(), 2u);
    EXPECT_EQ(Item().Responses()[0].get(), third);
    EXPECT_EQ(Item().Responses()[1].get(), second);
    EXPECT_TRUE(second->BorderStyle().Contains(bsTop)) << "the new first response closes the box at the top";
    // Its sides still follow the item, so it keeps the box's left and right as the first of two.
    EXPECT_TRUE(second->BorderStyle().Contains(bsDefault));
    TOSCEStationDetail detail;
    detail.SetResponseBorder(rbsAll);
    Item().SetRespBorderStyle(rbsAll);
    // Position and count are passed in as 0 of 2, so the answer is that of the first response in a
    // shared box: left, right and top, with no bottom.
    EXPECT_EQ(ResolveResponseBorder(*second, Item(), detail, {}, 0, 2).Sides, (TBorder{bsLeft, bsRight, bsTop}));
}

TEST_F(OSCEResps, ScoresCancelLeavesTheStationAsItWasAndOKKeepsTheChange)
{
    Item().Responses().push_back(MakeResponse({"0", "1"}, 0, QStringLiteral("Resp")));
    Station().CalculateResponseScores();
    // Cancel has to go first: after the OK pass the box size is already 4, and setting 4 again
    // would change nothing for Cancel to undo.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        TOSCEStation before;
        before.Assign(&Station());
        Run([&](TfrmOSCEResps &d) { d.actScores->trigger(); }, rbsEach,
            [&] {
                fDialogs.DriveDialog([&](QDialog &window) {
                    auto &scores = static_cast<TfrmRespScores &>(window);
                    EXPECT_EQ(scores.windowTitle(), "Response A Scores");
                    scores.speBoxSize->setValue(4);
                    // The new size is written to the response before the window closes, so Cancel
                    // has to put the old values back and not merely skip a save.
                    scores.SaveToResponse(); // as leaving a new initial score does
                    if (ok)
                        scores.fraButtons->btnOK->click();
                    else
                        scores.reject();
                });
            });
        // Nothing left in the script proves that the scores window really opened; otherwise the
        // Cancel pass would succeed without testing anything.
        EXPECT_EQ(fDialogs.Remaining(), 0);
        if (ok)
            EXPECT_EQ(Item().Responses()[0]->BoxSize(), 4);
        else
            EXPECT_TRUE(Station().Compare(&before));
    }
}

} // namespace
