// The station settings: the bank's values standing in for a station's inherit markers, the frames' rules for
// rows and group moves, and the dialog opened from the real question editor over both backends.
#include "osce/StationSettings.h"
#include "bankui/HigherWindows.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/TupleList.h"
#include "model/OSCEStation.h"
#include "osce/StationInheritance.h"
#include "osce/StationSettingsFrames.h"
#include "shell/OvStringGrid.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/EditorTestSupport.h"
#include "tests/model/OSCEStationTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

namespace
{

// The pairs come out in list order, so a comparison checks the order of the recorded moves as well
// as their content.
std::vector<std::pair<int, int>> Pairs(const TOvTupleList &list)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < list.Count(); ++i)
        out.emplace_back(list.Items(i), list.Values(i));
    return out;
}

// Grid row 0 is the header, so entry r lands in row r + 1 and the row count is one more than the
// entries. Setting the count first also cuts off rows left from an earlier, longer fill.
void FillRows(TOvStringGrid *grid, const std::vector<std::pair<QString, QString>> &rows)
{
    grid->setRowCount(1 + int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        grid->SetCells(0, r + 1, rows[std::size_t(r)].first);
        grid->SetCells(1, r + 1, rows[std::size_t(r)].second);
    }
}

// Each value the inheritance tests look up is set to something concrete here, such as rbsEach
// rather than rbsDefault, so a result taken from the bank can be told from an inherit marker.
struct TBankDetails {
    TOSCEBorderDetail Border;
    TOSCEScoreDetail Score;
    TBankDetails()
    {
        Border.SetHeaderBorder({bsTop, bsBottom});
        Border.SetQuestionBorder({bsLeft});
        Border.SetResponseBorder(rbsEach);
        Border.SetRespBorderLine(blDot);
        Border.SetRespBorderWidth(blwThick);
        Score.SetQnMaxScore(5);
        Score.SetQnWeightedScore(100);
        Score.SetQnPassMark(2);
    }
};

} // namespace

TEST(StationInheritance, MarkersTakeTheBanksValuesAndValuesEqualToTheBanksBecomeMarkers)
{
    const TBankDetails bank;
    const TStationInheritance inheritance(bank.Border, bank.Score);
    TOSCEBorderDetail border;
    TOSCEScoreDetail score;
    // After CreateQuestion the fields hold inherit markers; only the two set below become the
    // station's own.
    border.CreateQuestion();
    score.CreateQuestion();
    border.SetQuestionBorder({bsRight}); // the station's own
    score.SetQnMaxScore(9);

    // Resolve works in place. The station's bsRight and 9 survive although the bank has bsLeft and
    // 5, and the fields still at their marker are filled in from the bank.
    inheritance.Resolve(border, score);
    EXPECT_EQ(border.HeaderBorder(), TBorder({bsTop, bsBottom}));
    EXPECT_EQ(border.QuestionBorder(), TBorder({bsRight}));
    EXPECT_EQ(border.ResponseBorder(), rbsEach);
    EXPECT_EQ(border.RespBorderLine(), blDot);
    EXPECT_EQ(border.RespBorderWidth(), blwThick);
    EXPECT_EQ(score.QnMaxScore(), 9);
    EXPECT_EQ(score.QnWeightedScore(), 100);
    EXPECT_EQ(score.QnPassMark(), 2);

    // The user changes the header and sets the response boxes to the bank's values explicitly.
    border.SetHeaderBorder({bsLeft, bsRight});
    border.SetRespBorderLine(blDash);
    // Restore is the way back before storing. The response border is still rbsEach, the bank's
    // value, and returns to rbsDefault, while blDash differs from the bank's blDot and stays.
    inheritance.Restore(border, score);
    EXPECT_EQ(border.HeaderBorder(), TBorder({bsLeft, bsRight}));
    EXPECT_EQ(border.QuestionBorder(), TBorder({bsRight}));
    EXPECT_EQ(border.ResponseBorder(), rbsDefault);
    EXPECT_EQ(border.RespBorderLine(), blDash);
    EXPECT_EQ(border.RespBorderWidth(), blwDefault);
    EXPECT_EQ(score.QnMaxScore(), 9);
    // The marker of the score fields is NaN, which compares unequal even to itself, so an equality
    // check could not find it.
    EXPECT_TRUE(std::isnan(score.QnWeightedScore()));
    EXPECT_TRUE(std::isnan(score.QnPassMark()));
}

TEST(StationInheritance, AnItemsResponseBoxesFollowItemThenStationThenBank)
{
    const TBankDetails bank;
    const TStationInheritance inheritance(bank.Border, bank.Score);
    TOSCEStationDetail detail;
    TOSCEItem item(&detail);
    // Each case takes one level away: the item's rbsAll beats the station's rbsBottom, an item at
    // rbsDefault takes rbsBottom, and with both at rbsDefault the bank's rbsEach is left.
    const struct {
        TResponseBorderStyle Item, Station, Expected;
    } cases[] = {{rbsAll, rbsBottom, rbsAll}, {rbsDefault, rbsBottom, rbsBottom}, {rbsDefault, rbsDefault, rbsEach}};
    for (const auto &c : cases) {
        item.SetRespBorderStyle(c.Item);
        detail.BorderDetail()->SetResponseBorder(c.Station);
        EXPECT_EQ(inheritance.ItemResponseBorder(item, *detail.BorderDetail()), c.Expected)
            << int(c.Item) << "/" << int(c.Station);
    }
    // The single-value lookups follow the same rule without a Resolve first: 1.5 is the station's
    // own pass mark, and the maximum score, which was not set, comes from the bank as 5. 1.5 has
    // an exact float form, so plain equality is enough.
    TOSCEScoreDetail station;
    station.SetQnPassMark(1.5f);
    EXPECT_EQ(inheritance.QnPassMark(station), 1.5f);
    EXPECT_EQ(inheritance.QnMaxScore(station), 5);
}

TEST(StationSettingsFrames, GradeRowsGetTheirRowNumberOrScoreTextAndEmptyRowsAreDropped)
{
    TfraScoreGrid frame;
    // The number given to a row without a score is its grid row, not its place among the rows
    // kept: "Pass" sits in row 3 and gets 3 although the empty row 2 is dropped. Row 4 has only a
    // score, which then serves as its text too.
    FillRows(frame.Grid(), {{"Fail", ""}, {"", ""}, {"Pass", ""}, {"", "4.5"}});
    TStringList texts, scores;
    frame.Read(texts, scores);
    EXPECT_EQ(Strings(texts), QStringList({"Fail", "Pass", "4.5"}));
    EXPECT_EQ(Strings(scores), QStringList({"1", "3", "4.5"}));

    // Deleting the only row empties it instead.
    FillRows(frame.Grid(), {{"Only", "1"}});
    frame.Grid()->setCurrentCell(1, 0);
    frame.btnDelete->click();
    // The two rows are the header and one blank row, so there is still a row to type into.
    EXPECT_EQ(frame.Grid()->rowCount(), 2);
    // The lists still hold the three entries of the first Read, so a count of 0 also shows that
    // Read replaces their content instead of adding to it.
    frame.Read(texts, scores);
    EXPECT_EQ(texts.Count(), 0);

    // Printing the text and printing the score exclude each other; first-only needs the text printed.
    frame.SetPrintText(true);
    // First-only has to be switched on while the text is still printed; otherwise the change to
    // printing the score would have nothing to clear.
    frame.SetFirstOnly(true);
    frame.SetPrintScore(true);
    EXPECT_FALSE(frame.PrintText());
    EXPECT_FALSE(frame.FirstOnly());
    EXPECT_FALSE(frame.chkFirstOnly->isEnabled());
}

TEST(StationSettingsFrames, GroupInsertsAndDeletesRecordEachGroupsMoveFromItsFirstRow)
{
    struct TCase {
        const char *Name;
        // Rows are grid rows as they stand after the step before. An insert puts the new row at
        // the given number, which is why 'd' at 2 removes exactly what 'i' at 2 added.
        std::vector<std::pair<char, int>> Steps; // 'i' insert above / 'd' delete, at that row
        std::vector<std::pair<int, int>> Expected;
    };
    // Each pair is old group, new group. The order matters if the pairs are applied one after
    // another: an insert lists 3 to 4 before 2 to 3, since the other way round the responses of
    // group 2 would go on to 4. A delete runs upwards for the same reason, 2 to 1 and then 3 to 2.
    // The deleted group itself gets no pair, so deleting the last one records nothing.
    const std::vector<TCase> cases = {
        {"insert above group 2", {{'i', 2}}, {{3, 4}, {2, 3}}},
        {"insert and delete again", {{'i', 2}, {'d', 2}}, {}},
        {"delete group 1", {{'d', 1}}, {{2, 1}, {3, 2}}},
        {"delete the last group", {{'d', 3}}, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The list is declared before the frame because the frame writes to it through a pointer
        // on later clicks; destruction in reverse order lets the list outlive the frame.
        TOvTupleList changes;
        TfraResponseGroup frame;
        frame.SetChanges(&changes);
        // Filling the grid after the change list is attached must not count as moves: deleting the
        // last group expects an empty list.
        frame.SetText(Lines({"Critical", "Major", "Minor"}));
        frame.SetScore(Lines({"50", "30", "20"}));
        for (const auto &[step, row] : c.Steps) {
            // The buttons act on the current row, so the row is selected before the click.
            frame.Grid()->setCurrentCell(row, 0);
            (step == 'i' ? frame.btnInsert : frame.btnDelete)->click();
        }
        EXPECT_EQ(Pairs(changes), c.Expected);
    }
    // A group without a proportion is dropped.
    TfraResponseGroup frame;
    // In a score grid the missing score of "Major" would become its row number, 2; here the row
    // goes instead. This frame has no change list, and Read does not need one.
    FillRows(frame.Grid(), {{"Critical", "60"}, {"Major", ""}});
    TStringList texts, scores;
    frame.Read(texts, scores);
    EXPECT_EQ(Strings(texts), QStringList({"Critical"}));
}

// A group inserted above group 2 in the dialog moves the responses of groups 2 and 3 down one; Cancel moves none.
TEST(StationSettingsGroups, GroupMovesInTheDialogReachTheStationsResponsesOnOK)
{
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        TBank bank;
        // The question is built anew for each pass, since OK changes its groups and responses.
        auto q = MakeStationQuestion(1);
        TOSCEStation &station = Sheet(*q, 0);
        station.ImportanceText() = Lines({"Critical", "Major", "Minor"});
        station.ImportanceScore() = Lines({"50", "30", "20"});
        TOSCEItem &item = AddItem(station, QStringLiteral("Greets"));
        // One response per group, in group order, so the position in the result tells which group
        // a response started in.
        for (int group : {1, 2, 3})
            item.Responses().push_back(MakeResponse({"1"}, group));
        TScriptedDialogService dialogs;
        // The script has to be in place before EditStationSettings is called, because it runs
        // while that call has the dialog open.
        dialogs.DriveDialog([&](QDialog &window) {
            auto &d = static_cast<TfrmStationSettings &>(window);
            d.fraResponseGroup->Grid()->setCurrentCell(2, 0);
            d.fraResponseGroup->btnInsert->click();
            // The new row needs a proportion as well as a text, since a group without a proportion
            // is dropped when the grid is read.
            d.fraResponseGroup->Grid()->SetCells(0, 2, QStringLiteral("Extra"));
            d.fraResponseGroup->Grid()->SetCells(1, 2, QStringLiteral("10"));
            (ok ? d.btnOK : d.btnCancel)->click();
        });
        EditStationSettings(nullptr, bank, q.get(), false);
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
        std::vector<int> groups;
        for (const auto &r : Sheet(*q, 0).Item(0)->Responses())
            groups.push_back(r->Importance());
        // Group 1 lies above the insert and keeps its number, 2 becomes 3 and 3 becomes 4. No
        // response ends up in the new group 2.
        EXPECT_EQ(groups, ok ? std::vector<int>({1, 3, 4}) : std::vector<int>({1, 2, 3}));
        EXPECT_EQ(Sheet(*q, 0).ImportanceText().Count(), ok ? 4 : 3);
    }
}

namespace
{

// The program's windows with the station settings in place, as the start-up installs them.
class TStationWindows : public THigherWindows
{
public:
    // Only the station window is reported as available, so the editor can reach no other higher
    // window in these tests.
    bool Available(THigherWindow window) const override { return window == hwStation; }
    int StationSettings(TBank &bank, TQuestion *station, bool readOnly, const QString &readOnlyReason) override
    {
        return EditStationSettings(nullptr, bank, station, readOnly, readOnlyReason);
    }
};

// Runs the dialog from the real question editor against a database. SetUp stores known bank
// defaults, StoredStation gives a station as the database returns it, and ClickSettings opens the
// dialog through the editor's own button, which arrives at EditStationSettings by way of fWindows.
// A test therefore queues its dialog script first and clicks afterwards.
class StationSettingsDialog : public StationEditorTest
{
protected:
    void SetUp() override
    {
        StationEditorTest::SetUp();
        // A skip in the base class only ends the base SetUp, so it is checked here before the code
        // below touches the database.
        if (IsSkipped())
            return;
        Defaults->ItemLabel = QStringLiteral("Response");
        StoreBankDefaults(2);
    }
    // The bank's station defaults as stored, and the editor's bank loaded from them.
    void StoreBankDefaults(float passMark)
    {
        // Each arg call replaces the lowest numbered marker still left, so the calls must stay in
        // the order %1 to %4.
        Exec(QStringLiteral("UPDATE [dbo].[banks] SET [hborder] = %1, [qborder] = %2, [rborder] = %3, "
                            "[qnmaxscore] = 5, [qnweightedscore] = 100, [qnpassmark] = %4 WHERE [filename] = 'BANKA'")
                 .arg(BorderToColumn(TBorder{bsTop, bsBottom}))
                 .arg(BorderToColumn(TBorder{bsLeft}))
                 .arg(int(rbsEach))
                 .arg(double(passMark)));
        // The bank is read back from its row, so fBank and the table agree. A failed assertion
        // leaves only this helper, not the calling test.
        ASSERT_TRUE(fBank.LoadFromDatabase(Db(), QStringLiteral("BANKA")));
    }
    // The question is saved and loaded again, so a test starts from stored values and not from
    // what was built in memory. The caller owns the result.
    std::unique_ptr<TQuestion> StoredStation(int number)
    {
        auto q = MakeEditorQuestion(qsOSCE, number);
        q->Linked().Clear();
        InsertQuestion(*q);
        return LoadQuestion(QStringLiteral("BANKA"), number);
    }
    // Text 0 of the question must be a TOSCEStation. Within the fixture's tests this one-argument
    // form hides the two-argument Sheet used further up.
    static TOSCEStation &Sheet(TQuestion &q) { return *dynamic_cast<TOSCEStation *>(q.Text(0)); }
    // The click returns only once the dialog has closed, so its script must already be queued.
    static void ClickSettings(TfrmQuestionEdit &form)
    {
        auto *button = form.findChild<QPushButton *>(QStringLiteral("btnBorders"));
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isEnabled());
        button->click();
    }

    // fWindows must stay declared before fScope: members are built in this order and destroyed in
    // reverse, and the scope refers to the windows.
    TStationWindows fWindows;
    THigherWindowsScope fScope{fWindows};
};

} // namespace

TEST_P(StationSettingsDialog, SettingsEditedInTheEditorAreStoredAndWhatWasLeftKeepsFollowingTheBank)
{
    auto q = StoredStation(40);
    auto form = Open(*q);
    TScriptedDialogService dialogs;
    QString caption;
    // What the script sees is copied into locals and checked after the dialog has closed. The
    // flags start opposite to the expected result, so a script that never ran fails the test.
    bool lineStyleShown = false, inheritedHeader = false;
    QString maxScore, passMark;
    dialogs.DriveDialog([&](QDialog &window) {
        auto &d = static_cast<TfrmStationSettings &>(window);
        caption = d.windowTitle();
        // isVisible would be false for a panel on a tab page that is not in front, hence isHidden.
        lineStyleShown = !d.fraResponseBox->pnlLineStyle->isHidden();
        inheritedHeader = d.fraStationBorder->Border() == TBorder({bsTop, bsBottom});
        maxScore = d.fraQuestionScores->edtMaxScore->text();
        passMark = d.fraQuestionScores->edtPassMark->text();
        SaveShot(d, QStringLiteral("StationSettingsStations"));
        // The click adds the left side to the inherited top and bottom. The set now differs from
        // the bank's and is stored whole as the station's own.
        d.fraStationBorder->SideButton(bsLeft)->click();
        FillRows(d.fraStationGrades->Grid(), {{"Fail", ""}, {"", ""}, {"Pass", ""}});
        d.pgcSettings->setCurrentWidget(d.tbsQuestions);
        d.fraQuestionScores->edtMaxScore->setText(QStringLiteral("7"));
        SaveShot(d, QStringLiteral("StationSettingsQuestions"));
        d.pgcSettings->setCurrentWidget(d.tbsResponses);
        d.fraResponseBox->rbUnderline->click();
        // The text has to be switched on first: the first-only box is disabled while no text is
        // printed, and a click on a disabled box does nothing.
        d.fraResponseScore->chkPrintText->click();
        d.fraResponseScore->chkFirstOnly->click();
        SaveShot(d, QStringLiteral("StationSettingsResponses"));
        d.btnOK->click();
    });
    form->ActivatePage(QStringLiteral("tbsStyle"));
    ClickSettings(*form);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    EXPECT_EQ(caption, "OSCE Station Settings");
    EXPECT_TRUE(lineStyleShown);
    EXPECT_TRUE(inheritedHeader) << "the bank's header border shown for the station";
    EXPECT_EQ(maxScore, "5");
    EXPECT_EQ(passMark, "2");

    form->ActivatePage(QStringLiteral("tbsQuestion"));
    form->btnOK->click();
    SaveEdited(*q);
    // The bank's pass mark changes after the save: the station, which left it alone, follows.
    StoreBankDefaults(3);
    auto stored = LoadQuestion(QStringLiteral("BANKA"), 40);
    TOSCEStation &s = Sheet(*stored);
    EXPECT_EQ(s.HeaderBorder(), TBorder({bsTop, bsBottom, bsLeft}));
    EXPECT_EQ(s.QuestionBorder(), TBorder({bsLeft}));
    EXPECT_EQ(s.ResponseBorder(), rbsBottom);
    EXPECT_EQ(s.QnMaxScore(), 7);
    // The dialog showed 2 and nobody changed it, so the marker was stored and not the number.
    // After the bank's change the same station gives 3, while its own maximum score stays 7.
    EXPECT_EQ(s.QnPassMark(), 3);
    EXPECT_EQ(s.ScoreDetail()->ResponsePrint(), ospPrintFirst);
    EXPECT_EQ(Strings(s.StationText()), QStringList({"Fail", "Pass"}));
    EXPECT_EQ(Strings(s.StationScore()), QStringList({"1", "3"}));

    // Opened again on the stored station, the dialog shows what was saved.
    auto again = Open(*stored);
    TScriptedDialogService second;
    QString shownMax;
    TBorder shownHeader;
    second.DriveDialog([&](QDialog &window) {
        auto &d = static_cast<TfrmStationSettings &>(window);
        shownMax = d.fraQuestionScores->edtMaxScore->text();
        shownHeader = d.fraStationBorder->Border();
        d.btnCancel->click();
    });
    ClickSettings(*again);
    EXPECT_EQ(shownMax, "7");
    EXPECT_EQ(shownHeader, TBorder({bsTop, bsBottom, bsLeft}));
}

TEST_P(StationSettingsDialog, CancelAndScoresThatAreNotNumbersLeaveTheStationAsItWas)
{
    auto q = StoredStation(41);
    auto form = Open(*q);
    TOSCEStation before;
    // A copy taken before any dialog opens, as the measure for the comparison at the end.
    before.Assign(&Sheet(*q));
    TScriptedDialogService dialogs;
    bool stillOpen = false;
    QString focusedPage;
    int badRow = -1;
    // Two scripts are queued, one for each ClickSettings below. This first one makes valid changes
    // and cancels, so only Cancel can be what discards them.
    dialogs.DriveDialog([&](QDialog &window) {
        auto &d = static_cast<TfrmStationSettings &>(window);
        d.fraStationBorder->SideButton(bsRight)->click();
        d.fraQuestionScores->edtPassMark->setText(QStringLiteral("4"));
        d.btnCancel->click();
    });
    dialogs.DriveDialog([&](QDialog &window) {
        auto &d = static_cast<TfrmStationSettings &>(window);
        FillRows(d.fraResponseScore->Grid(), {{"Done", "1"}, {"Partly", "half"}});
        // "half" is not a number, so OK is refused: the dialog stays open, brings the page with
        // the grid to the front and selects row 2, where the bad score is.
        d.btnOK->click();
        stillOpen = d.isVisible();
        focusedPage = d.pgcSettings->currentWidget()->objectName();
        badRow = d.fraResponseScore->Grid()->currentRow();
        // The grid is put right so that the next OK gets past it and stops at "1x" in the score
        // box.
        FillRows(d.fraResponseScore->Grid(), {{"Done", "1"}});
        d.fraQuestionScores->edtMaxScore->setText(QStringLiteral("1x"));
        d.btnOK->click();
        // Both attempts at OK were refused, so Cancel is needed to close the dialog and let
        // ClickSettings return.
        d.btnCancel->click();
    });
    // One answer for each of the two refusals in the second dialog; the cancelled first dialog
    // shows no message.
    dialogs.AnswerMessage(mrOK).AnswerMessage(mrOK);
    ClickSettings(*form);
    ClickSettings(*form);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    // An assertion that ends the test, because the lines below index both messages.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Text, "Invalid score in score grid");
    EXPECT_EQ(messages[1].Text, "Invalid score in score box");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(focusedPage, "tbsResponses");
    EXPECT_EQ(badRow, 2);
    EXPECT_TRUE(Sheet(*q).Compare(&before)) << "the station is exactly as it was";
}

// Read only, as for a station of a locked examination: no OK, and the window says why its boxes are greyed.
TEST_P(StationSettingsDialog, AReadOnlyEditorShowsTheSettingsWithoutOKAndSaysWhy)
{
    auto q = StoredStation(42);
    auto form = Open(*q, true);
    form->SetReadOnlyReason(QStringLiteral("the Exam is locked."));
    TOSCEStation before;
    before.Assign(&Sheet(*q));
    TScriptedDialogService dialogs;
    bool okShown = true, noticeShown = false;
    QString notice;
    dialogs.DriveDialog([&](QDialog &window) {
        auto &d = static_cast<TfrmStationSettings &>(window);
        // isVisibleTo asks whether the button would show if the dialog did, so only hiding within
        // the dialog counts.
        okShown = d.btnOK->isVisibleTo(&d);
        noticeShown = d.lblReadOnly->isVisibleTo(&d);
        notice = d.lblReadOnly->text();
        // The picture is written only when the variable names a folder; a normal run leaves no
        // file.
        if (const QString dir = qEnvironmentVariable("TH_KEEP_TEST_OUTPUT"); !dir.isEmpty())
            d.grab().save(dir + QStringLiteral("/station-settings-read-only.png"));
        // The dialog ends with the OK result although it shows no OK button, so the comparison
        // below also covers that result in read-only mode.
        d.done(mrOK);
    });
    ClickSettings(*form);
    EXPECT_FALSE(okShown);
    EXPECT_TRUE(noticeShown);
    EXPECT_EQ(notice, "Read only: the Exam is locked.");
    EXPECT_TRUE(Sheet(*q).Compare(&before));
}

TEST_P(StationSettingsDialog, TheBanksOwnSettingsAreEditedWithoutTheResponseLineStyle)
{
    TScriptedDialogService dialogs;
    bool lineStyleShown = true;
    dialogs.DriveDialog([&](QDialog &window) {
        auto &d = static_cast<TfrmStationSettings &>(window);
        lineStyleShown = !d.fraResponseBox->pnlLineStyle->isHidden();
        FillRows(d.fraResponseGroup->Grid(), {{"Critical", "60"}, {"Minor", "40"}});
        d.fraResponseGroup->SetDefault(2);
        d.btnOK->click();
    });
    // A null station means the bank's own settings are edited, and the result is the dialog's
    // return code.
    EXPECT_EQ(EditStationSettings(nullptr, fBank, nullptr, false), int(mrOK));
    EXPECT_FALSE(lineStyleShown);
    EXPECT_EQ(Strings(fBank.ScoreDetail()->ImportanceText()), QStringList({"Critical", "Minor"}));
    EXPECT_EQ(fBank.ScoreDetail()->ImportanceDefault(), 2);
    // The bank has nothing to inherit from, so a border left alone must come back as a real value
    // and not as a marker.
    EXPECT_EQ(fBank.HeaderBorder(), TBorder({bsTop, bsBottom}));
}

// Without this line the TEST_P cases above would have no parameters and would not run.
TH_INSTANTIATE_DB_TEST(StationSettingsDialog);
