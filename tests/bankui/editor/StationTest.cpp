// A station's person sheets, responses and column headings as the question editor changes them: alone on a
// question in memory, and through the real editor on a stored station, saved and loaded again.
#include "bankui/editor/Station.h"
#include "bankui/HigherWindows.h"
#include "bankui/editor/ColumnHeadings.h"
#include "model/OSCEResponse.h"
#include "shell/OvdButtons.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/EditorTestSupport.h"
#include "tests/model/OSCEStationTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <optional>

namespace
{

// Sheet 0 is the candidate's, 1 the examiner's and 2 the role player's, and the tests below rely
// on that order. k must name a station sheet that exists in q.
TOSCEStation &SheetOf(TQuestion &q, int k)
{
    return *dynamic_cast<TOSCEStation *>(q.Text(k));
}

// The stored texts are formatted, so they are reduced to plain text and trimmed before being
// compared with labels such as "A)".
QStringList ResponseTexts(const TOSCEItem &item)
{
    QStringList texts;
    for (const auto &r : item.Responses())
        texts << PlainText(r->Text()).trimmed();
    return texts;
}

TEST(QuestionEditStation, TheResponseCountNumbersNewResponsesAndClosesTheBoxWhenRemoving)
{
    auto q = MakeStationQuestion(1);
    TOSCEStation &station = SheetOf(*q, 0);
    // Upper-case numbering with ")" as separator is what turns new responses into "A)", "B)" and
    // "C)".
    station.SetResponseNumbering(nsUpperCase);
    station.SetResponseSeparator(QStringLiteral(")"));
    // The two lists go together line by line: "Done" scores 1 and "Not done" 0.
    station.ResponseText() = Lines({"Done", "Not done"});
    station.ResponseScore() = Lines({"1", "0"});
    TOSCEItem &item = AddItem(station, QStringLiteral("Greets the patient"));
    TQuestionEditStation edit(*q, nullptr);

    EXPECT_EQ(edit.SetResponseCount(0, 1, 3, true), 3);
    ASSERT_EQ(edit.ResponseCount(0, 1), 3);
    EXPECT_EQ(ResponseTexts(item), QStringList({"A)", "B)", "C)"}));
    // Response numbers start at 0, so the response labelled "A)" has number 0. New ones have
    // bsDefault as their border and so follow the item.
    for (int i = 0; i < 3; ++i) {
        const TCustomOSCEResponse &r = *item.Responses()[std::size_t(i)];
        EXPECT_EQ(r.ResponseNo(), i);
        EXPECT_EQ(r.BorderStyle(), TBorder{bsDefault});
        EXPECT_EQ(Strings(r.TextList()), QStringList({"Done", "Not done"})) << "the station's response scale";
    }

    // Count is what is asked for and Expected what comes back and is left in the item.
    // BottomOnLast tells whether the last remaining response must have a bottom side of its own.
    struct TCase {
        const char *Name;
        int Count;
        bool AllBoxed;
        int Expected;
        bool BottomOnLast;
    };
    const TCase cases[] = {
        {"all boxed: the last one left closes the box", 1, true, 1, true},
        {"not all boxed: no side is added", 1, false, 1, false},
        {"a negative count is none", -2, true, 0, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case has to begin with three new responses. Without the clear, the second case
        // would start from the single response left by the first, with the bottom side already
        // added to it.
        item.Responses().clear();
        edit.SetResponseCount(0, 1, 3, false);
        EXPECT_EQ(edit.SetResponseCount(0, 1, c.Count, c.AllBoxed), c.Expected);
        ASSERT_EQ(int(item.Responses().size()), c.Expected);
        // The negative count leaves no response, and back() must not be called on an empty list.
        if (c.Expected > 0) {
            // Going from three boxed responses to one removes the response that had closed the
            // box, so the one left gains bsBottom next to bsDefault.
            const TBorder sides = item.Responses().back()->BorderStyle();
            EXPECT_EQ(sides.Contains(bsBottom), c.BottomOnLast);
            EXPECT_TRUE(sides.Contains(bsDefault)) << "the other sides still follow the item's box style";
        }
    }
    // -1 says that there is no such item or sheet, which keeps it apart from 0, a valid count of
    // no responses.
    EXPECT_EQ(edit.SetResponseCount(0, 2, 3, false), -1) << "no item 2";
    EXPECT_EQ(edit.SetResponseCount(1, 1, 3, false), -1) << "no examiner's sheet";
}

TEST(QuestionEditStation, GroupScoresAreSharedOutAgainAfterAddingAndAfterRemoving)
{
    auto q = MakeStationQuestion(1);
    TOSCEStation &station = SheetOf(*q, 0);
    // The station's 12 points all fall to its single item, which makes the shares easy to follow:
    // 12 / 3 = 4 for each of three responses, then 12 / 2 = 6 for each of two.
    station.SetMaxScore(12);
    station.ImportanceText() = Lines({"Core"});
    station.ImportanceScore() = Lines({"1"});
    station.SetImportanceDefault(1);
    station.ResponseText() = Lines({"Done", "Not done"});
    station.ResponseScore() = Lines({"1", "0"});
    TOSCEItem &item = AddItem(station);
    TQuestionEditStation edit(*q, nullptr);
    // Reads the item anew at each call, so the same lambda serves before and after the count
    // changes.
    auto highest = [&item] {
        QStringList out;
        for (const auto &r : item.Responses())
            out << QString::number(r->HighestScore());
        return out;
    };
    edit.SetResponseCount(0, 1, 3, false);
    EXPECT_EQ(highest(), QStringList({"4", "4", "4"}));
    // Removing a response has to raise the other two from 4 to 6; if they kept their old scores,
    // only 8 of the 12 points could be reached.
    edit.SetResponseCount(0, 1, 2, false);
    EXPECT_EQ(highest(), QStringList({"6", "6"}));
}

TEST(QuestionEditStation, TheStationStyleGivesTheSheetsAndCreatesTheMissingOnesFromTheBank)
{
    // From is the number of sheets before the style is applied and Sheets the number after it. A
    // Style of -1 stands for no choice.
    struct TCase {
        const char *Name;
        int From, Style, Sheets;
    };
    const TCase cases[] = {
        {"role play to written drops the role player", 3, ossWritten, 2},
        {"role play to header keeps the candidate alone", 3, ossHeader, 1},
        {"interactive keeps two", 2, ossInteractive, 2},
        {"rest from two", 2, ossRest, 1},
        {"role play from one creates two", 1, ossRolePlay, 3},
        {"written from one creates the examiner", 1, ossWritten, 2},
        {"no style chosen changes nothing", 3, -1, 3},
    };
    TCustomBank bank;
    // A numbering set on the bank so that a sheet made from it can be recognised.
    bank.SetQnNumbering(nsRomanUpper);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto q = MakeStationQuestion(c.From);
        AddItem(SheetOf(*q, 0), QStringLiteral("Candidate item"));
        EXPECT_EQ(TQuestionEditStation(*q, &bank).ApplyStationStyle(c.Style), c.Sheets);
        ASSERT_EQ(int(q->Texts().size()), c.Sheets);
        EXPECT_EQ(SheetOf(*q, 0).Items().size(), 1u) << "the candidate's sheet keeps its items";
        // Sheets from index From on are the new ones. Role play from one sheet creates 1 and 2, so
        // both must have the bank's numbering; written from one creates only 1. Where sheets are
        // dropped, the inner check does not apply.
        for (int k = 1; k < c.Sheets; ++k) {
            EXPECT_EQ(SheetOf(*q, k).Language(), k);
            if (k >= c.From) {
                EXPECT_EQ(SheetOf(*q, k).ItemNumbering(), nsRomanUpper) << "created from the bank";
            }
        }
    }
}

TEST(QuestionEditStation, ColumnHeadingsAreStationSettingsKeptWithTheCandidatesSheet)
{
    auto q = MakeStationQuestion(3);
    TQuestionEditStation edit(*q, nullptr);
    EXPECT_FALSE(TQuestionEditStation::HasColumnHeadings(0));
    EXPECT_TRUE(edit.ColumnHeadings(0).Caption.isEmpty());
    // The caption is passed in empty and still read back below as "Examiner Sheet", so it comes
    // from the sheet asked for and is not part of what is stored.
    edit.StoreColumnHeadings(1, {QString(), {"Done", "Not done"}, true});
    edit.StoreColumnHeadings(2, {QString(), {"Yes"}, false});
    // Stored through sheet 1, yet the headings must be found on the candidate's sheet as well,
    // since that is where the station's settings are kept.
    for (int k : {0, 1}) {
        EXPECT_EQ(Strings(SheetOf(*q, k).TickBoxHeadingsEx()), QStringList({"Done", "Not done"})) << k;
        EXPECT_TRUE(SheetOf(*q, k).TickBoxEx()) << k;
    }
    // The role player's headings have a list of their own, so storing them after the examiner's
    // leaves "Done" and "Not done" in place.
    EXPECT_EQ(Strings(SheetOf(*q, 0).TickBoxHeadingsRP()), QStringList({"Yes"}));
    const TColumnHeadings examiner = edit.ColumnHeadings(1), player = edit.ColumnHeadings(2);
    EXPECT_EQ(examiner.Caption, QStringLiteral("Examiner Sheet"));
    EXPECT_EQ(examiner.Headings, QStringList({"Done", "Not done"}));
    EXPECT_TRUE(examiner.TickBox);
    EXPECT_EQ(player.Caption, QStringLiteral("Role Player Sheet"));
    EXPECT_EQ(player.Headings, QStringList({"Yes"}));
    EXPECT_FALSE(player.TickBox);
}

// The station dialogs of the program: the header's borders dialog answers OK with what it was given.
class TBordersWindows : public THigherWindows
{
public:
    bool Available(THigherWindow window) const override { return window == hwStationItem; }
    bool EditStationBorders(TStationBordersRequest &request) override
    {
        Shown = request.Sides;
        // With nothing chosen the request goes back as it came, and true still reports OK. That is
        // the case of a user who accepts the sides shown.
        if (Chosen)
            request.Sides = *Chosen;
        return true;
    }
    TBorder Shown;
    std::optional<TBorder> Chosen;
};

class EditorStation : public StationEditorTest
{
protected:
    // A role-play station stored as question `number`, its first item without responses.
    std::unique_ptr<TQuestion> Stored(int number)
    {
        auto q = MakeEditorQuestion(qsOSCE, number);
        q->Linked().Clear();
        // Empties the first item on each of the three sheets, so the response count box starts at
        // 0 and can be used.
        for (int k = 0; k < 3; ++k)
            SheetOf(*q, k).Item(0)->Responses().clear();
        SheetOf(*q, 0).SetResponseNumbering(nsUpperCase);
        SheetOf(*q, 0).SetResponseSeparator(QStringLiteral(")"));
        // Stored and loaded again, so the editor gets a question as it comes from the database and
        // not the one built in memory.
        InsertQuestion(*q);
        return LoadQuestion(QStringLiteral("BANKA"), number);
    }
    // The form must be open on q. OK only puts the edits into q; SaveEdited is the step that
    // writes them, and the fresh load then shows what really reached the database.
    std::unique_ptr<TQuestion> SavedAndLoaded(TfrmQuestionEdit &form, TQuestion &q)
    {
        form.ActivatePage(QStringLiteral("tbsQuestion"));
        form.btnOK->click();
        SaveEdited(q);
        return LoadQuestion(QStringLiteral("BANKA"), q.Number());
    }
    // Returns the captions as set, with the & that marks the shortcut letter, so expected values
    // have to include it.
    static QStringList Tabs(const QTabBar &bar)
    {
        QStringList tabs;
        for (int i = 0; i < bar.count(); ++i)
            tabs << bar.tabText(i);
        return tabs;
    }
};

TEST_P(EditorStation, ColumnHeadingsOfTheExaminersSheetAreStoredOnOKOnlyAndOfferedOnlyForItsSheets)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        auto q = Stored(ok ? 50 : 51);
        // Loaded before the editor opens, so the Cancel run has an unedited question to compare
        // with.
        const auto original = LoadQuestion(QStringLiteral("BANKA"), q->Number());
        auto form = Open(*q);
        QAction *scores = form->findChild<QAction *>(QStringLiteral("actScores"));
        ASSERT_TRUE(scores->isVisible());
        EXPECT_FALSE(scores->isEnabled()) << "not on the candidate's sheet";
        ASSERT_TRUE(form->ChangeLanguageTab(1));
        ASSERT_TRUE(scores->isEnabled());
        TScriptedDialogService dialogs;
        QString caption;
        QStringList shown;
        // Registers what to do with the next dialog; the code runs inside scores->trigger() below.
        // The captured variables are therefore filled only after that call and are checked after
        // it.
        dialogs.DriveDialog([&](QDialog &window) {
            auto &dialog = dynamic_cast<TfrmColumnHeadings &>(window);
            caption = dialog.windowTitle();
            // Splitting an empty text would give one empty entry. Skipping empty parts makes "no
            // headings" an empty list.
            shown = dialog.memHeadings->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // The fields are changed in the Cancel run too, so that there is something for Cancel
            // to throw away.
            dialog.memHeadings->setPlainText(QStringLiteral("Done\nNot done\n"));
            dialog.chkTickBox->setChecked(true);
            if (ok) {
                SaveShot(dialog, "column-headings");
                dialog.fraButtons->btnOK->click();
            } else {
                dialog.reject();
            }
        });
        scores->trigger();
        // Shows that the scripted dialog was really opened, without which the Cancel run could
        // pass with nothing having happened.
        EXPECT_EQ(dialogs.Remaining(), 0);
        EXPECT_EQ(caption, QStringLiteral("Examiner Sheet"));
        EXPECT_TRUE(shown.isEmpty());
        auto again = SavedAndLoaded(*form, *q);
        // Cancel applies to the headings dialog only. The editor itself was closed with OK and
        // saved in both runs, so an unchanged question means the dialog's edits never reached q.
        if (!ok) {
            EXPECT_TRUE(again->Compare(original.get()));
            continue;
        }
        // After loading, the three sheets all have the examiner's headings, and the role player's
        // tick box must not have been switched on along with the examiner's.
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(Strings(SheetOf(*again, k).TickBoxHeadingsEx()), QStringList({"Done", "Not done"})) << k;
            EXPECT_TRUE(SheetOf(*again, k).TickBoxEx()) << k;
            EXPECT_FALSE(SheetOf(*again, k).TickBoxRP()) << k;
        }
    }
}

TEST_P(EditorStation, AReadOnlyEditorShowsTheRolePlayersColumnHeadingsWithoutOKAndAddsNoResponses)
{
    auto q = Stored(52);
    // Set in memory only. The editor shows q itself, so the headings need not be stored first.
    SheetOf(*q, 0).TickBoxHeadingsRP() = Lines({"Calm", "Upset"});
    SheetOf(*q, 2).TickBoxHeadingsRP() = Lines({"Calm", "Upset"});
    auto form = Open(*q, true);
    ASSERT_TRUE(form->ChangeLanguageTab(2));
    QAction *scores = form->findChild<QAction *>(QStringLiteral("actScores"));
    ASSERT_TRUE(scores->isEnabled());
    TScriptedDialogService dialogs;
    // Both start with the value that fails the checks below, so a dialog that never opened cannot
    // pass for a read-only one.
    bool okShown = true, editable = true;
    QString caption, text;
    dialogs.DriveDialog([&](QDialog &window) {
        auto &dialog = dynamic_cast<TfrmColumnHeadings &>(window);
        caption = dialog.windowTitle();
        text = dialog.memHeadings->toPlainText();
        okShown = dialog.fraButtons->btnOK->isVisibleTo(&dialog);
        // True if either control still accepts input, so one check covers both the headings and
        // the tick box.
        editable = !dialog.memHeadings->isReadOnly() || dialog.chkTickBox->isEnabled();
        SaveShot(dialog, "column-headings-readonly");
        dialog.reject();
    });
    scores->trigger();
    EXPECT_EQ(caption, QStringLiteral("Role Player Sheet"));
    EXPECT_EQ(text, QStringLiteral("Calm\nUpset"));
    EXPECT_FALSE(okShown);
    EXPECT_FALSE(editable);
    // The order matters: the sheet can be changed only from the Question page, so that page comes
    // first, then the candidate's tab, then the item.
    form->ActivatePage(QStringLiteral("tbsQuestion"));
    ASSERT_TRUE(form->ChangeLanguageTab(0));
    form->ActivatePage(QStringLiteral("tbsItem1"));
    auto *spin = form->findChild<QSpinBox *>(QStringLiteral("speResponses"));
    // Zero because Stored removed the responses, so the box is disabled by the read-only view and
    // not by responses that already exist.
    EXPECT_EQ(spin->value(), 0);
    EXPECT_FALSE(spin->isEnabled()) << "no responses are added to a question that is only viewed";
}

TEST_P(EditorStation, TheResponseCountOfANewItemCreatesNumberedResponsesThatAreStored)
{
    auto q = Stored(53);
    auto form = Open(*q);
    form->ActivatePage(QStringLiteral("tbsItem1"));
    auto *spin = form->findChild<QSpinBox *>(QStringLiteral("speResponses"));
    ASSERT_EQ(spin->value(), 0);
    ASSERT_TRUE(spin->isEnabled());
    // Changing the value creates the responses in q at once, as the next checks show before OK is
    // clicked. The box then locks.
    spin->setValue(3);
    EXPECT_FALSE(spin->isEnabled()) << "the item has responses now";
    EXPECT_EQ(ResponseTexts(*SheetOf(*q, 0).Item(0)), QStringList({"A)", "B)", "C)"}));
    // Leaving the page and coming back fills the box again from the item; that must not count as a
    // new entry and create or number responses afresh.
    form->ActivatePage(QStringLiteral("tbsItem2"));
    form->ActivatePage(QStringLiteral("tbsItem1"));
    EXPECT_EQ(spin->value(), 3) << "showing the page again changes nothing";
    auto again = SavedAndLoaded(*form, *q);
    EXPECT_EQ(ResponseTexts(*SheetOf(*again, 0).Item(0)), QStringList({"A)", "B)", "C)"}));
}

TEST_P(EditorStation, ChangingTheStationStyleChangesTheSheetsAndTheirTabs)
{
    auto q = Stored(54);
    auto form = Open(*q);
    ASSERT_EQ(form->tabLanguage->count(), 3);
    // The strip takes room in the page, not only a place in its layout.
    QApplication::processEvents();
    EXPECT_GT(form->tabLanguage->height(), 0);
    form->ActivatePage(QStringLiteral("tbsStyle"));
    auto *style = form->findChild<QComboBox *>(QStringLiteral("cbxOSCEStationStyle"));
    style->setCurrentIndex(ossWritten);
    EXPECT_EQ(Tabs(*form->tabLanguage), QStringList({"Can&didate", "E&xaminer"}));
    EXPECT_EQ(q->Texts().size(), 2u);
    // Only the candidate's sheet is left, but the strip stays and the editor must be on sheet 0,
    // the one that still exists.
    style->setCurrentIndex(ossHeader);
    EXPECT_EQ(Tabs(*form->tabLanguage), QStringList({"Can&didate"}));
    // The Style page is in front, so the strip could not be visible in any case. isHidden tells
    // whether it was hidden itself, and isVisible is checked once its own page is back.
    EXPECT_FALSE(form->tabLanguage->isHidden());
    EXPECT_EQ(form->Language(), 0);
    // The two sheets dropped by the header style have to be created again, together with their
    // tabs.
    style->setCurrentIndex(ossRolePlay);
    EXPECT_EQ(Tabs(*form->tabLanguage), QStringList({"Can&didate", "E&xaminer", "R&ole Player"}));
    SaveShot(*form, "editor-station-style");
    style->setCurrentIndex(ossWritten);
    form->ActivatePage(QStringLiteral("tbsQuestion"));
    EXPECT_TRUE(form->tabLanguage->isVisible());
    QApplication::processEvents();
    EXPECT_GT(form->tabLanguage->height(), 0);
    SaveShot(*form, "editor-station-written");
    auto again = SavedAndLoaded(*form, *q);
    // The last style chosen was written, so candidate and examiner are stored and the role
    // player's sheet from the step before must be gone. ASSERT protects the access that follows.
    ASSERT_EQ(again->Texts().size(), 2u);
    EXPECT_EQ(SheetOf(*again, 0).StnStyle(), ossWritten);
}

TEST_P(EditorStation, AHeaderBorderEqualToTheBanksFollowsTheBankAndAnotherIsKept)
{
    // Changes the bank's row and then loads fBank again, so that the stored bank and the one in
    // memory agree.
    auto bankHeader = [this](TBorder sides) {
        Exec(QStringLiteral("UPDATE [dbo].[banks] SET [hborder] = %1 WHERE [filename] = 'BANKA'")
                 .arg(BorderToColumn(sides)));
        ASSERT_TRUE(fBank.LoadFromDatabase(Db(), QStringLiteral("BANKA")));
    };
    TBordersWindows windows;
    // Declared after windows, so it is destroyed first and windows outlives its use.
    THigherWindowsScope scope(windows);
    struct TCase {
        const char *Name;
        std::optional<TBorder> Chosen;
        // InEditor is the border q holds after the dialog, AfterBankChange the one read once the
        // bank has moved to a left side only. A header left at bsDefault then reads as left, while
        // one set to left and right keeps both.
        TBorder InEditor, AfterBankChange;
    };
    const TCase cases[] = {
        {"the bank's, left as shown", std::nullopt, TBorder{bsDefault}, TBorder{bsLeft}},
        {"another choice", TBorder{bsLeft, bsRight}, TBorder{bsLeft, bsRight}, TBorder{bsLeft, bsRight}},
    };
    int number = 55;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The case before ended with the bank changed to its left side, so each case first puts
        // top and bottom back.
        bankHeader(TBorder{bsTop, bsBottom});
        auto q = Stored(number++);
        windows.Chosen = c.Chosen;
        auto form = Open(*q);
        form->findChild<QAction *>(QStringLiteral("actBorders"))->trigger();
        EXPECT_EQ(windows.Shown, (TBorder{bsTop, bsBottom})) << "shown as the bank's";
        EXPECT_EQ(SheetOf(*q, 0).HeaderBorder(), c.InEditor);
        SavedAndLoaded(*form, *q);
        // Changed only after saving, so the load below shows whether the stored header follows the
        // bank or has sides of its own.
        bankHeader(TBorder{bsLeft});
        EXPECT_EQ(SheetOf(*LoadQuestion(QStringLiteral("BANKA"), q->Number()), 0).HeaderBorder(), c.AfterBankChange);
    }
}

TH_INSTANTIATE_DB_TEST(EditorStation);

} // namespace
