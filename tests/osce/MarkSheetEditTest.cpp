// Editing a station on its mark sheet in the page preview: what the mouse names, the commands it enables, texts
// edited under a click, and the deletes with their one-step undo, renumbering and recalculated scores.
#include "document/OvCustomRichEdit.h"
#include "document/OvRichEdit.h"
#include "osce/OSCEQnBorder.h"
#include "osce/OSCEQnScores.h"
#include "osce/OSCERespScores.h"
#include "osce/OSCEStnPrint.h"
#include "osce/PrintPreview.h"
#include "shell/OvStringGrid.h"
#include "shell/OvdButtons.h"
#include "shell/ScriptedDialogService.h"
#include "tests/model/OSCEStationTestSupport.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <gtest/gtest.h>

namespace
{

// Reads the RTF into a document and compares only its plain text, trimmed, so the tests do not
// depend on fonts or on a closing paragraph mark.
QString TextOf(const QByteArray &rtf)
{
    TRichDocument doc;
    doc.LoadRtf(rtf);
    return doc.Text().trimmed();
}

// Holds one station question together with the edit, the preview and the engine that draws the
// sheet. A test fills the station with AddItems, calls Open to lay it out, points at a row with
// Hover and then triggers a command. The engine gets pointers into the question and to the other
// members, so edits show up directly in Station(). It is declared after the question, the edit and
// the preview and is therefore destroyed before them.
class MarkSheetEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fQuestion = MakeStationQuestion(1);
        TOSCEStation &s = Sheet(*fQuestion, 0);
        s.SetItemNumbering(nsNumeric);
        s.SetItemSeparator(QStringLiteral("."));
        s.StationDetail()->SetResponseNumbering(nsNumeric);
        s.StationDetail()->SetResponseSeparator(QStringLiteral(")"));
        // One importance group sharing 12 marks: every response's top score is 12 / the number of responses.
        s.StationDetail()->SetMaxScore(12);
        s.StationDetail()->ImportanceText() = Lines({"Key"});
        s.StationDetail()->ImportanceScore() = Lines({"1"});
    }

    TOSCEStation &Station() { return Sheet(*fQuestion, 0); }

    // Numbers the items from 1 and restarts the responses at 1 in each item. With 0 responses the
    // station has item rows only.
    void AddItems(int items, int responses)
    {
        for (int i = 1; i <= items; ++i) {
            TOSCEItem &item = AddItem(Station(), QStringLiteral("%1. Item text %1").arg(i));
            for (int r = 1; r <= responses; ++r) {
                auto resp = MakeResponse({"0", "1"}, 1, QStringLiteral("%1) Response %1 of %2").arg(r).arg(i));
                item.Responses().push_back(std::move(resp));
            }
        }
        // The scores are worked out after the last item is in, because a top score depends on the
        // number of all responses: 2 items with 2 responses each share 12 marks as 3 apiece.
        CalculateResponseScores(*Station().StationDetail(), Station().Items());
    }

    // Connects the engine to the station and the preview, then draws. Everything the drawing reads
    // has to be set before PrintToCanvas. Without a sheet definition the plain sheet is drawn,
    // whose rows Row() counts; a definition passed in must have rows at the same heights for Row()
    // to fit.
    void Open(TClientDef *sheet = nullptr)
    {
        fEngine.Person = ptCandidate;
        fEngine.StationLabel = QStringLiteral("Station");
        fEngine.SetQuestionLabel(QStringLiteral("Question"));
        fEngine.SetItemLabel(QStringLiteral("Item"));
        fEngine.SetSheetDef(sheet);
        fEngine.SetClientDef(sheet);
        fEngine.SetRichEdit(&fEdit);
        fEngine.SetPreview(&fPreview);
        fEngine.StationDetail = Station().StationDetail();
        fEngine.StationItems = &Station().Items();
        fEngine.StationSpecials = &Station().Specials();
        // The engine is given the address of this copy, not of the station's own introduction
        // text.
        fText = Station().Text();
        fEngine.StationText = &fText;
        fEngine.ItemNumbering = Station().ItemNumbering();
        fEngine.ItemSeparator = Station().ItemSeparator();
        fEngine.SetCanvas(&fPreview.Canvas());
        fEngine.PrintToCanvas();
        // The last page drawn is stored before page 1 is made current, so that the mouse tests
        // start on a finished page.
        fPreview.StoreLastPage();
        fPreview.SetCurrentPage(1);
    }

    // The preview's pixel in the middle of a row of the plain sheet (row 1 is the introduction).
    QPoint Row(int row, int x = 300) const
    {
        // Positions are in hundredths of an inch: rows are 40 high, start at 50, and 20 more
        // reaches the middle. Row 3 is at 50 + 80 + 20 = 150, which is pixel 144 at 96 dots per
        // inch.
        const int dpi = fPreview.LogX();
        return QPoint(x * dpi / 100, (50 + 40 * (row - 1) + 20) * dpi / 100);
    }

    // Moves the mouse without a click. This sets the engine's current question and response, which
    // the commands then act on, so it has to come before a trigger.
    void Hover(int row) { fEngine.DisplayArea(Qt::NoModifier, Row(row)); }
    bool Enabled(TfrmOSCEStnPrint::TSheetCommand c) { return fEngine.Command(c)->isEnabled(); }
    QString ItemText(int index) { return TextOf(fEngine.Item(index)->Text()); }
    QString ResponseText(int item, int response)
    {
        return TextOf(fEngine.Item(item)->Responses()[size_t(response)]->Text());
    }
    // The indexes here and in the text helpers count from 0, while CurrentQuestion() and
    // CurrentResponse() count from 1.
    float Top(int item, int response) { return fEngine.Item(item)->Responses()[size_t(response)]->HighestScore(); }

    std::unique_ptr<TQuestion> fQuestion;
    TOvRichEdit fEdit;
    TfrmPrintPreview fPreview;
    TfrmOSCEStnPrint fEngine;
    QByteArray fText;
};

using C = TfrmOSCEStnPrint;

TEST_F(MarkSheetEdit, TheMouseNamesWhatLiesUnderItAndEnablesItsCommands)
{
    // The rows are the introduction in 1, item 1 in 2 with its responses in 3 and 4, and item 2 in
    // 5 with its responses in 6 and 7.
    AddItems(2, 2);
    Open();
    Hover(1);
    EXPECT_EQ(fPreview.Message(), "Station Introduction");
    EXPECT_TRUE(Enabled(C::scInsertQuestion));
    EXPECT_FALSE(Enabled(C::scDeleteQuestion));
    // Question 0 stands for the introduction: a question can be inserted after it, but there is
    // none to delete.
    EXPECT_EQ(fEngine.CurrentQuestion(), 0);

    Hover(2); // item 1's own row
    EXPECT_EQ(fPreview.Message(), "Question 1");
    EXPECT_TRUE(Enabled(C::scDeleteQuestion));
    EXPECT_FALSE(Enabled(C::scDeleteQuestionOnly)) << "the first item has no item before it";
    EXPECT_FALSE(Enabled(C::scDeleteResponse));
    EXPECT_TRUE(Enabled(C::scEditScores));
    EXPECT_TRUE(Enabled(C::scEditBorders));

    Hover(7); // item 2's second response: rows 5 (item 2), 6 and 7
    EXPECT_EQ(fPreview.Message(), "Question 2 - Item 2");
    EXPECT_EQ(fEngine.CurrentQuestion(), 2);
    EXPECT_EQ(fEngine.CurrentResponse(), 2);
    EXPECT_TRUE(Enabled(C::scDeleteResponse));
    EXPECT_TRUE(Enabled(C::scDeleteQuestionOnly));
    EXPECT_TRUE(Enabled(C::scInsertBlankLine));

    // The sheet ends at row 7, yet the current question and response stay on the last ones, so a
    // response can still be added at the end.
    Hover(12); // below the last response: the last item's end
    EXPECT_EQ(fPreview.Message(), "");
    EXPECT_EQ(fEngine.CurrentQuestion(), 2);
    EXPECT_EQ(fEngine.CurrentResponse(), 2);
    EXPECT_TRUE(Enabled(C::scInsertResponse));

    // Shift held: nothing changes.
    fEngine.DisplayArea(Qt::ShiftModifier, Row(1));
    // Row 1 is the introduction and would have set the current question to 0 if the move had
    // counted.
    EXPECT_EQ(fEngine.CurrentQuestion(), 2);
    EXPECT_EQ(fEngine.Command(C::scInsertQuestion)->text(), "Insert &Question after here");
    EXPECT_EQ(fEngine.Command(C::scDeleteQuestion)->text(), "Delete Question and Item(s)");
    EXPECT_EQ(fPreview.PopupMenu()->actions().size(), 14 + 3) << "fourteen commands and three separators";
}

// Each case names a row, a command, what to do in its dialog and what the station must hold after
// OK. The same table runs once with Cancel and once with OK.
TEST_F(MarkSheetEdit, TheScoresAndBordersCommandsStoreOnOKAndCancelLeavesTheStationAsItWas)
{
    AddItems(2, 2);
    Open();
    Station().StationDetail()->SetStationText(Lines({"Fail", "Pass"}));
    Station().StationDetail()->SetStationScore(Lines({"0", "1"}));
    // A response without texts takes the scale of the kind it is given.
    fEngine.Item(1)->Responses()[1]->TextList().Clear();
    TOSCEStation before;
    // Copied after the last change made by the set-up, so any difference found later comes from a
    // dialog.
    before.Assign(&Station());
    struct TCase {
        const char *Name;
        int Row;
        TfrmOSCEStnPrint::TSheetCommand Command;
        std::function<void(QDialog &)> Edit;
        std::function<void()> Expect;
    };
    const TCase cases[] = {
        {"item scores", 2, C::scEditScores,
         [](QDialog &d) {
             auto &dialog = static_cast<TfrmQnScores &>(d);
             EXPECT_EQ(dialog.windowTitle(), "Question 1 Scores");
             dialog.edtBonusMarks->setText("2");
             // Cells are given as column, row. Row 0 is the heading, so this fills the first
             // grade: its text in column 0 and its score in column 1.
             dialog.sgdGrades->SetCells(0, 1, "Well");
             dialog.sgdGrades->SetCells(1, 1, "3");
         },
         [this] {
             EXPECT_FLOAT_EQ(fEngine.Item(0)->BonusMarks(), 2.0f);
             EXPECT_EQ(Strings(fEngine.Item(0)->GradeScore()), QStringList({"3"}));
         }},
        {"response scores", 7, C::scEditScores,
         [](QDialog &d) {
             auto &dialog = static_cast<TfrmRespScores &>(d);
             EXPECT_EQ(dialog.windowTitle(), "Question 2 - Item 2 Scores");
             // A picture of the dialog is saved only when this variable names a folder; otherwise
             // the step does nothing.
             if (const QString dir = qEnvironmentVariable("TH_EDITOR_SHOTS"); !dir.isEmpty())
                 dialog.grab().save(dir + "/resp-scores.png");
             dialog.speBoxSize->setValue(3);
             dialog.chkGrade->setChecked(true); // the default scale gives way to the station grades
             // Below the heading, row 1 holds "Fail" and row 2 "Pass", the station texts set
             // above.
             EXPECT_EQ(dialog.sgdScores->Cells(0, 2), "Pass");
             // Leaving a new initial score writes into the response at once: only OK may keep it.
             dialog.edtInitialScore->setFocus();
             dialog.edtInitialScore->setText("1");
             dialog.sgdScores->setFocus();
         },
         [this] {
             const TCustomOSCEResponse &r = *fEngine.Item(1)->Responses()[1];
             EXPECT_EQ(r.BoxSize(), 3);
             EXPECT_EQ(r.Kind(), rtGrade);
             EXPECT_EQ(Strings(r.TextList()), QStringList({"Fail", "Pass"}));
             EXPECT_FLOAT_EQ(r.InitialScore(), 1.0f);
         }},
        {"response borders", 7, C::scEditBorders,
         [](QDialog &d) {
             auto &dialog = static_cast<TfrmQnBorder &>(d);
             EXPECT_EQ(dialog.grpStyle->checkedButton()->text(), "Continuous") << "inherited from the sheet";
             dialog.findChild<QToolButton *>("btnAll")->click();
             // The id 3 in the button group is the width expected as blwThick after OK.
             dialog.grpWidth->button(3)->click();
         },
         [this] {
             const TCustomOSCEResponse &r = *fEngine.Item(1)->Responses()[1];
             EXPECT_EQ(r.BorderStyle(), (TBorder{bsLeft, bsRight, bsTop, bsBottom}));
             EXPECT_EQ(r.BorderWidth(), blwThick);
             EXPECT_EQ(r.BorderLine(), blDefault) << "the inherited line stays inherited";
         }},
    };
    // Cancel runs first for all the cases, because it compares with the copy taken before. Once an
    // OK has stored something, the station no longer equals that copy.
    for (const bool ok : {false, true})
        for (const TCase &c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (ok ? " OK" : " Cancel"));
            // Row 7 fits in both rounds: the box size of 3 stored by the response scores only
            // extends the last response downwards from there.
            Hover(c.Row);
            ASSERT_TRUE(Enabled(c.Command));
            TScriptedDialogService dialogs;
            // The steps are queued before the trigger, as the dialog is opened and closed inside
            // it. Remaining() being 0 afterwards shows that the dialog did appear.
            dialogs.DriveDialog([&](QDialog &d) {
                c.Edit(d);
                if (ok)
                    d.findChild<TfraButtons *>()->btnOK->click();
                else
                    d.reject();
            });
            fEngine.Command(c.Command)->trigger();
            EXPECT_EQ(dialogs.Remaining(), 0);
            if (ok)
                c.Expect();
            else
                EXPECT_TRUE(Station().Compare(&before)) << "Cancel leaves the station as it was";
        }
}

TEST_F(MarkSheetEdit, AResponseScoreThatIsNoNumberRefusesOK)
{
    AddItems(1, 1);
    Open();
    Hover(3);
    TScriptedDialogService dialogs;
    bool stillOpen = false;
    dialogs.DriveDialog([&](QDialog &d) {
        auto &dialog = static_cast<TfrmRespScores &>(d);
        dialog.sgdScores->SetCells(1, 1, "lots");
        dialog.fraButtons->btnOK->click();
        // An accepted dialog would have the result 1, so 0 after the click on OK means that OK was
        // refused. The grid has also gone to the row with the bad score.
        stillOpen = dialog.result() == 0;
        EXPECT_EQ(dialog.sgdScores->currentRow(), 1);
        dialog.sgdScores->SetCells(1, 1, "4");
        dialog.fraButtons->btnOK->click();
    });
    // This answers the message raised by the first OK, while the dialog steps above are still
    // running. The second OK, with "4", raises none.
    dialogs.AnswerMessage(mrOK);
    fEngine.Command(C::scEditScores)->trigger();
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).size(), 1u);
    EXPECT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Message)[0].Text, "Invalid score in score grid");
    // value(0) gives an empty string for an empty list, which reads as 0, so a missing score fails
    // the check instead of going out of range.
    EXPECT_FLOAT_EQ(Strings(fEngine.Item(0)->Responses()[0]->ScoreList()).value(0).toFloat(), 4.0f);
}

TEST_F(MarkSheetEdit, ASheetOfResponsesOnlyNamesOnlyResponsesAndAClickOnlyRebuilds)
{
    // The plain rows with their marks on the right, 600 to 780: such a sheet reacts only on the marks.
    TClientDef sheet({}, QStringLiteral("Question"));
    sheet.CreateDefault(0, 0);
    sheet.Clear(sloFields);
    sheet.ResponsesOnly = true;
    int counter = 1;
    // The area is 40 high and starts at 50, like the plain rows, so Row() still finds its rows.
    // Only x tells the two parts apart: 300 falls in the texts and 700 in the marks.
    TSheetArea rows = TSheetArea::CreateDefault();
    rows.Rect = {60, 50, 590, 90};
    rows.RespRect = {600, 50, 780, 90};
    sheet.AddAndExpand(rows, counter);
    AddItems(1, 2);
    Open(&sheet);
    fEngine.DisplayArea(Qt::NoModifier, Row(2, 300));
    EXPECT_EQ(fPreview.Message(), "") << "the texts name nothing";
    fEngine.DisplayArea(Qt::NoModifier, Row(3, 700));
    EXPECT_EQ(fPreview.Message(), "Item 1");
    EXPECT_FALSE(Enabled(C::scDeleteResponse)) << "the first response of an item stays";
    fEngine.DisplayArea(Qt::NoModifier, Row(4, 700));
    EXPECT_EQ(fPreview.Message(), "Item 2");
    EXPECT_TRUE(Enabled(C::scDeleteResponse));
    TScriptedDialogService none;
    // A click on a text opens no dialog here. No answer is queued, so the empty request list is
    // the proof.
    fEngine.PreviewMouseDown(Qt::LeftButton, Qt::NoModifier, Row(3, 300));
    EXPECT_TRUE(none.Requests().empty()) << "no editor";
    // The count is still 1, so the rebuild replaced the page and did not add one behind it.
    EXPECT_EQ(fPreview.LastPage(), 1) << "the sheet was built again";
}

TEST_F(MarkSheetEdit, AnEmptySpecialAreaOnTheFirstPageTakesANewSpecialWhenItsTextIsEdited)
{
    TClientDef sheet({}, QStringLiteral("Question"));
    sheet.CreateDefault(0, 0);
    sheet.Clear(sloFields);
    int counter = 1;
    // The special area is added before the item rows and so becomes area 1, which FirstArea() is
    // checked against below. It takes the place of row 1, from x 400 to 780, and the point at x
    // 500 lies inside it.
    TSheetArea special = TSheetArea::CreateDefault();
    special.AreaKind = akSpecial;
    special.Question = false;
    special.Rect = {400, 50, 780, 90};
    special.RepeatCount = 1;
    sheet.AddAndExpand(special, counter);
    TSheetArea rows = TSheetArea::CreateDefault();
    // The repeated rows start at 90, directly under the special area, so the first of them is row
    // 2 for Row().
    rows.Rect = {60, 90, 780, 130};
    rows.RepeatCount = 20;
    sheet.AddAndExpand(rows, counter);
    AddItems(1, 1);
    Open(&sheet);
    fEngine.DisplayArea(Qt::NoModifier, Row(1, 500));
    EXPECT_EQ(fPreview.Message(), "Special Area 1") << "an empty special area is named after itself";
    QString caption;
    TScriptedDialogService script;
    script.DriveDialog([&](QDialog &d) {
        caption = d.windowTitle();
        d.findChild<TOvCustomRichEdit *>(QStringLiteral("RichEdit1"))->SetText(QStringLiteral("Global rating"));
        d.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    // The station has no special yet. Editing the text of the empty area creates one of kind
    // rtSpecial, adds it to the station's list and lays the sheet out again.
    fEngine.PreviewMouseDown(Qt::LeftButton, Qt::NoModifier, Row(1, 500));
    EXPECT_EQ(caption, "Edit Special Area 1 Text");
    ASSERT_EQ(Station().Specials().size(), 1u);
    auto *added = dynamic_cast<TCustomOSCEResponse *>(Station().Specials()[0].get());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Kind(), rtSpecial);
    EXPECT_EQ(TextOf(added->Text()), "Global rating");
    EXPECT_EQ(added->FirstArea(), 1) << "laid out in its area at the rebuild";
    fEngine.DisplayArea(Qt::NoModifier, Row(1, 500));
    EXPECT_EQ(fPreview.Message(), "Special Area 1");
}

TEST_F(MarkSheetEdit, DeletingAnItemRenumbersTheRestAndUndoPutsItBackWithTheScoresWorkedOutAgain)
{
    AddItems(4, 1);
    Open();
    // Four responses share 12 marks, 3 each. Deleting item 2 takes its only response along and
    // leaves 12 / 3 = 4 for each of the others.
    EXPECT_FLOAT_EQ(Top(0, 0), 3);
    Hover(4); // item 2: rows 4 and 5
    ASSERT_EQ(fEngine.CurrentQuestion(), 2);
    fEngine.Command(C::scDeleteQuestion)->trigger();
    ASSERT_EQ(fEngine.ItemCount(), 3);
    EXPECT_EQ(ItemText(1), "2. Item text 3");
    EXPECT_EQ(ItemText(2), "3. Item text 4");
    EXPECT_FLOAT_EQ(Top(0, 0), 4) << "three responses share the marks";
    // Item 2 had rows 4 and 5, so the item that follows it moves up to row 4.
    EXPECT_EQ(fEngine.Item(1)->FirstArea(), 4) << "the sheet was laid out again";
    EXPECT_TRUE(Enabled(C::scRestoreQuestion));

    // Undo returns the deleted item with the text it had and leaves the others as the delete
    // renumbered them, so two items now start with "2.".
    fEngine.Command(C::scRestoreQuestion)->trigger();
    ASSERT_EQ(fEngine.ItemCount(), 4);
    EXPECT_EQ(ItemText(1), "2. Item text 2") << "back at its own place";
    EXPECT_EQ(ItemText(2), "2. Item text 3") << "the numbers the delete lowered are not raised again";
    EXPECT_FLOAT_EQ(Top(1, 0), 3);
    EXPECT_FALSE(Enabled(C::scRestoreQuestion)) << "one step only";
}

TEST_F(MarkSheetEdit, DeletingAnItemOnlyGivesItsResponsesToThePreviousItemUntilUndone)
{
    // Items 2 and 3 are built by hand because AddItems gives every item the same number of
    // responses. Their scores are not worked out, and this test checks none.
    AddItems(1, 1);
    {
        TOSCEItem &item2 = AddItem(Station(), QStringLiteral("2. Second"));
        for (int r = 1; r <= 4; ++r)
            item2.Responses().push_back(MakeResponse({"0", "1"}, 1, QStringLiteral("%1) Of two").arg(r)));
        TOSCEItem &item3 = AddItem(Station(), QStringLiteral("3. Third"));
        for (int r = 1; r <= 2; ++r)
            item3.Responses().push_back(MakeResponse({"0", "1"}, 1, QStringLiteral("%1) Of three").arg(r)));
    }
    Open();
    ASSERT_EQ(fEngine.Item(2)->FirstArea(), 9); // rows: intro 1, item 1 2-3, item 2 4-8, item 3 from 9
    Hover(9);
    ASSERT_EQ(fEngine.CurrentQuestion(), 3);
    // Only the question of item 3 goes. Its 2 responses are appended to the 4 of item 2 and
    // numbered on from there, as 5 and 6.
    fEngine.Command(C::scDeleteQuestionOnly)->trigger();
    ASSERT_EQ(fEngine.ItemCount(), 2);
    const auto &responses = fEngine.Item(1)->Responses();
    ASSERT_EQ(responses.size(), 6u);
    EXPECT_EQ(ResponseText(1, 4), "5) Of three");
    EXPECT_EQ(ResponseText(1, 5), "6) Of three");

    // Undo has to take the two responses away from item 2 again as well as bring item 3 back;
    // otherwise they would be on the sheet twice.
    fEngine.Command(C::scRestoreQuestion)->trigger();
    ASSERT_EQ(fEngine.ItemCount(), 3);
    EXPECT_EQ(fEngine.Item(1)->Responses().size(), 4u);
    EXPECT_EQ(fEngine.Item(2)->Responses().size(), 2u);
    EXPECT_EQ(ItemText(2), "3. Third");
}

TEST_F(MarkSheetEdit, DeletingAResponseRenumbersOnAcrossItemsAndUndoRestoresItsScores)
{
    AddItems(2, 3);
    // AddItems restarts at 1 in each item. Giving item 2's first response the number 4 makes it
    // follow item 1's three, which is the run of numbers the delete has to carry on.
    Station().Item(1)->Responses()[0]->SetText(Rtf("4) Response 1 of 2"));
    Open();
    EXPECT_FLOAT_EQ(Top(0, 0), 2);
    Hover(4); // item 1's second response
    ASSERT_EQ(fEngine.CurrentResponse(), 2);
    fEngine.Command(C::scDeleteResponse)->trigger();
    EXPECT_EQ(ResponseText(0, 1), "2) Response 3 of 1");
    EXPECT_EQ(ResponseText(1, 0), "3) Response 1 of 2") << "the numbers run on into the next item";
    // Six responses had 2 marks each; the remaining five share 12 as 2.4.
    EXPECT_FLOAT_EQ(Top(0, 0), 2.4f);
    fEngine.Command(C::scRestoreResponse)->trigger();
    EXPECT_EQ(fEngine.Item(0)->Responses().size(), 3u);
    EXPECT_EQ(ResponseText(0, 1), "2) Response 2 of 1");
    // With six responses again the share is 12 / 6 = 2, for the restored response too.
    EXPECT_FLOAT_EQ(Top(0, 1), 2) << "undo works the scores out again";
}

// The editor for a new item opens with the next number already in it. If the number is kept, the
// items behind are raised by one; if it is removed, they keep theirs.
TEST_F(MarkSheetEdit, InsertingAnItemKeepsOrDropsTheRenumberingByTheNumberTheUserLeft)
{
    AddItems(4, 0);
    Open();
    struct Case {
        const char *Typed;
        const char *Third, *Fifth;
    };
    // The new item goes in after item 2. With "3." kept, old item 4 becomes "5. Item text 4";
    // without it the same item still reads "4. Item text 4" in fifth place.
    for (const Case &c : {Case{" New", "3. New", "5. Item text 4"}, Case{"", "New", "4. Item text 4"}}) {
        SCOPED_TRACE(c.Typed);
        TScriptedDialogService script;
        script.DriveDialog([&](QDialog &d) {
            auto *edit = d.findChild<TOvCustomRichEdit *>(QStringLiteral("RichEdit1"));
            ASSERT_NE(edit, nullptr);
            if (*c.Typed) {
                // Typing at the end leaves the offered number in front, while the other branch
                // replaces the whole text and the number with it.
                edit->moveCursor(QTextCursor::End);
                edit->insertPlainText(QString::fromLatin1(c.Typed).trimmed());
            } else {
                edit->SetText(QStringLiteral("New"));
            }
            d.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        });
        // There are no responses, so the items follow the introduction directly and item 2 is in
        // row 3.
        Hover(3); // item 2
        ASSERT_EQ(fEngine.CurrentQuestion(), 2);
        const int before = fEngine.ItemCount();
        fEngine.Command(C::scInsertQuestion)->trigger();
        EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
        ASSERT_EQ(fEngine.ItemCount(), before + 1);
        EXPECT_EQ(ItemText(2), QString::fromLatin1(c.Third));
        EXPECT_EQ(ItemText(4), QString::fromLatin1(c.Fifth));
        // Back to four items numbered 1 to 4 for the next case.
        Station().Items().erase(Station().Items().begin() + 2);
        // The new item is gone, but the ones behind it may still have raised numbers, so their
        // texts are written afresh: index 2 gets "3. Item text 3". The rebuild then brings the
        // rows back in line for the next Hover.
        for (int i = 2; i < fEngine.ItemCount(); ++i)
            fEngine.Item(i)->SetText(Rtf(QStringLiteral("%1. Item text %1").arg(i + 1)));
        fEngine.RebuildPreview(1);
    }
}

TEST_F(MarkSheetEdit, ClickingAnItemEditsItsTextAndALockedStationIsOnlyNamed)
{
    AddItems(1, 1);
    Open();
    QString caption;
    {
        TScriptedDialogService script;
        script.DriveDialog([&](QDialog &d) {
            caption = d.windowTitle();
            auto *edit = d.findChild<TOvCustomRichEdit *>(QStringLiteral("RichEdit1"));
            edit->SetText(QStringLiteral("1. Asks about pain"));
            d.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        });
        // The click both selects the item and opens its editor, so no Hover is needed first. The
        // script is queued before it and ends with this block.
        fEngine.PreviewMouseDown(Qt::LeftButton, Qt::NoModifier, Row(2));
    }
    EXPECT_EQ(caption, "Edit Question 1 Text");
    EXPECT_EQ(ItemText(0), "1. Asks about pain");
    EXPECT_EQ(fPreview.LastPage(), 1);

    // With the station locked, the same click still names the question in the message but asks for
    // nothing.
    fEngine.Locked = true;
    TScriptedDialogService none;
    fEngine.PreviewMouseDown(Qt::LeftButton, Qt::NoModifier, Row(2));
    EXPECT_TRUE(none.Requests().empty());
    EXPECT_EQ(fPreview.Message(), "Question 1");
}

TEST_F(MarkSheetEdit, TheLinesOfAResponseAreAskedForAndChecked)
{
    AddItems(1, 1);
    Open();
    Hover(3);
    ASSERT_EQ(fEngine.CurrentResponse(), 1);
    EXPECT_EQ(fEngine.MaxLines(), 25);
    {
        TScriptedDialogService script;
        // One trigger uses all three answers in order: 0 is refused with a message, the question
        // is asked again, and 3 is taken.
        script.AnswerInput(true, "0").AnswerMessage(mrOK).AnswerInput(true, "3");
        fEngine.Command(C::scInsertMultipleBlankLines)->trigger();
        ASSERT_EQ(script.RequestsOf(TScriptedDialogService::TKind::Message).size(), 1u);
        EXPECT_EQ(script.RequestsOf(TScriptedDialogService::TKind::Message)[0].Text,
                  "Number of blank lines must be a positive number");
        EXPECT_EQ(script.RequestsOf(TScriptedDialogService::TKind::Input)[0].Caption, "Insert Multiple blank lines");
    }
    EXPECT_EQ(fEngine.Item(0)->Responses()[0]->BoxSize(), 3);
    // The response starts in row 3, so a box size of 3 takes rows 3 to 5.
    EXPECT_EQ(fEngine.Item(0)->Responses()[0]->LastArea(), 5) << "three rows reserved";
    {
        TScriptedDialogService script;
        // 26 is one above MaxLines(). The message is the last request, so the input is not asked
        // for a second time, and the box size stays at 3.
        script.AnswerInput(true, "26").AnswerMessage(mrOK);
        Hover(3);
        fEngine.Command(C::scInsertMultipleBlankLines)->trigger();
        EXPECT_EQ(script.Last().Text, "Number of blank lines cannot exceed 25");
    }
    EXPECT_EQ(fEngine.Item(0)->Responses()[0]->BoxSize(), 3);
    Hover(3);
    // The single blank line is added to what is there, 3 + 1 = 4, while the multiple command sets
    // the number entered.
    fEngine.Command(C::scInsertBlankLine)->trigger();
    EXPECT_EQ(fEngine.Item(0)->Responses()[0]->BoxSize(), 4);
}

} // namespace
