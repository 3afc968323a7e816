// The question editor's rules without its window: which commands each page, focus and mode offer and what they
// say, what Add, Delete and Move work on, what OK, Cancel and the title say, and the tables of key filters, focus
// and vocabulary.
#include "bankui/editor/ActionRules.h"
#include "bankui/editor/Layout.h"
#include "data/Defaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{

// Settings with just the words the expected hints are built from. A test that needs other words
// changes its own copy, so no global settings are touched.
struct TLabels {
    TDefaults D;
    TLabels()
    {
        D.QuestionLabel = QStringLiteral("Question");
        D.QuestLabel = QStringLiteral("Question");
        D.StationLabel = QStringLiteral("Station");
        D.ItemLabel = QStringLiteral("Item");
        D.OptionLabel = QStringLiteral("Option");
        D.PosFeedbackLabel = QStringLiteral("Feedback");
        D.NegFeedbacklabel = QStringLiteral("Negative Feedback");
    }
};

// Item 2 of three of a single-correct question, its text focused.
TEditorCommandState ItemPage(TQuestionStyle style, int tag, int items = 3)
{
    // Tag 0 is the question's own page and 1 to items the item with that number; the fixed pages
    // used in these tests have negative tags. Tests start from this state and change the one or
    // two fields they are about.
    TEditorCommandState s;
    s.Style = style;
    s.Tag = tag;
    s.PageCaption = tag == 0 ? QStringLiteral("Question") : QStringLiteral("Item %1").arg(tag);
    s.ItemCount = items;
    s.HasFocus = true;
    return s;
}

TEditorCommandState OptionsPage(int focused, int options)
{
    TEditorCommandState s;
    s.Style = qsExtended;
    s.Tag = -6;
    s.OptionsPage = true;
    s.PageCaption = QStringLiteral("Options");
    s.OptionCount = options;
    s.FocusedOption = focused;
    // The option's letter follows from its position: 2 gives 'A' + 2 - 1 = B, 4 gives D. Position
    // 0 means no option has the focus; its text is then "@", which must not turn up in a hint.
    s.FocusedOptionText = QString(QChar(u'A' + focused - 1));
    s.HasFocus = true;
    return s;
}

// A rule may leave Enabled or Visible unset, which means the command keeps its state, and that
// counts as on here. A command that is hidden and one that is disabled both count as off. An
// unknown name makes at() throw, so a misspelt command cannot pass unnoticed.
bool On(const TEditorCommands &c, const char *name)
{
    const TEditorCommand &command = c.at(QString::fromLatin1(name));
    return command.Enabled.value_or(true) && command.Visible.value_or(true);
}

QString Hint(const TEditorCommands &c, const char *name)
{
    // Sets a hint the rules leave alone, "<kept>", apart from one they clear, which is an empty
    // string.
    return c.at(QString::fromLatin1(name)).Hint.value_or(QStringLiteral("<kept>"));
}

} // namespace

// Runs a table of page states through Compute and compares five commands and four hints for each.
// The popup's move entries must agree with the main commands, so a change to the move rules has to
// reach both.
TEST(QuestionEditActionRules, ItemAndOptionCommandsFollowThePageTheFocusAndTheMode)
{
    const TLabels labels;
    struct TCase {
        const char *Name;
        TEditorCommandState State;
        bool Add, Delete, Left, Right, Edit;
        const char *DeleteHint, *LeftHint, *RightHint, *EditHint;
    };
    // Focus decides what Delete and Move may work on, but not Add or Edit: without it, item 2 can
    // still be edited and its hint still names it.
    TEditorCommandState noFocus = ItemPage(qsSingleCA, 2);
    noFocus.HasFocus = false;
    TEditorCommandState readOnly = ItemPage(qsSingleCA, 2);
    readOnly.ReadOnly = true;
    TEditorCommandState feedback = ItemPage(qsSingleCA, 2);
    // InAnswer tells which feedback has the focus: 1 the positive, 2 the negative. It changes only
    // the wording of the Edit hint; an essay calls the positive one Model Answer.
    feedback.InAnswer = 2;
    TEditorCommandState modelAnswer = ItemPage(qsEssay, 1);
    modelAnswer.InAnswer = 1;
    // Each row gives the state, then whether Add, Delete, Left, Right and Edit are on, then the
    // hints of Delete, Left, Right and Edit. Moves stop at the ends: with three items, item 1 has
    // no Left and item 3 no Right, and option 4 of 4 has no Right either. A move that is not
    // possible has an empty hint, while Edit keeps its hint even when read-only switches it off.
    const TCase cases[] = {
        {"the Question page adds items only", ItemPage(qsSingleCA, 0), true, false, false, false, true, "", "", "",
         "Edit Question Text"},
        {"a middle item goes either way", ItemPage(qsSingleCA, 2), true, true, true, true, true, "Delete Item 2",
         "Move Item 2 up the list", "Move Item 2 down the list", "Edit Item 2 Text"},
        {"the first item cannot move up", ItemPage(qsSingleCA, 1), true, true, false, true, true, "Delete Item 1", "",
         "Move Item 1 down the list", "Edit Item 1 Text"},
        {"the last item cannot move down", ItemPage(qsSingleCA, 3), true, true, true, false, true, "Delete Item 3",
         "Move Item 3 up the list", "", "Edit Item 3 Text"},
        {"nothing focused: nothing to delete or move", noFocus, true, false, false, false, true, "", "", "",
         "Edit Item 2 Text"},
        {"read-only: only viewing", readOnly, false, false, false, false, false, "", "", "", "Edit Item 2 Text"},
        {"the negative feedback is named", feedback, true, true, true, true, true, "Delete Item 2",
         "Move Item 2 up the list", "Move Item 2 down the list", "Edit Item 2 Negative Feedback"},
        {"an essay's positive feedback is the model answer", modelAnswer, true, true, false, true, true,
         "Delete Item 1", "", "Move Item 1 down the list", "Edit Item 1 Model Answer"},
        {"a middle option", OptionsPage(2, 4), true, true, true, true, true, "Delete Option B",
         "Move Option B up the list", "Move Option B down the list", "Edit Option B Text"},
        {"the last option", OptionsPage(4, 4), true, true, true, false, true, "Delete Option D",
         "Move Option D up the list", "", "Edit Option D Text"},
        {"no option focused", OptionsPage(0, 4), true, false, false, false, false, "", "", "", "<kept>"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TEditorCommands commands = TQuestionEditActionRules::Compute(c.State, labels.D);
        EXPECT_EQ(On(commands, "actAddItem"), c.Add);
        EXPECT_EQ(On(commands, "actDeleteItem"), c.Delete);
        EXPECT_EQ(On(commands, "actMoveLeft"), c.Left);
        EXPECT_EQ(On(commands, "actMoveRight"), c.Right);
        EXPECT_EQ(On(commands, "mnuMoveLeft"), c.Left) << "the popup's items follow the commands";
        EXPECT_EQ(On(commands, "mnuMoveRight"), c.Right);
        EXPECT_EQ(On(commands, "actEdit"), c.Edit);
        EXPECT_EQ(Hint(commands, "actDeleteItem"), QString::fromLatin1(c.DeleteHint));
        EXPECT_EQ(Hint(commands, "actMoveLeft"), QString::fromLatin1(c.LeftHint));
        EXPECT_EQ(Hint(commands, "actMoveRight"), QString::fromLatin1(c.RightHint));
        EXPECT_EQ(Hint(commands, "actEdit"), QString::fromLatin1(c.EditHint));
        // The same command is called Up on the options page and Left elsewhere, so the rules must
        // set the caption on both kinds of page; an unset one would be dereferenced here.
        EXPECT_EQ(*commands.at(QStringLiteral("mnuMoveLeft")).Caption,
                  c.State.OptionsPage ? QStringLiteral("&Up") : QStringLiteral("&Left"));
    }
    const TEditorCommands options = TQuestionEditActionRules::Compute(OptionsPage(1, 4), labels.D);
    EXPECT_EQ(Hint(options, "actAddItem"), QStringLiteral("Add Option to Question"));
    // In a station the things added are called questions and the whole is a station, so both nouns
    // of the hint change with the style.
    const TEditorCommands station = TQuestionEditActionRules::Compute(ItemPage(qsOSCE, 0), labels.D);
    EXPECT_EQ(Hint(station, "actAddItem"), QStringLiteral("Add Question to Station"));
}

TEST(QuestionEditActionRules, StylesWithoutItemsHideTheItemCommandsAndTheirSeparator)
{
    const TLabels labels;
    // Visible is read directly rather than through On, because On would also be false for a
    // command that is shown but disabled. The rules therefore have to set Visible explicitly for
    // these commands, and for the separator as well, or an empty optional would be read.
    for (TQuestionStyle style : {qsSingleTF, qsMultipleCA, qsShortEssay}) {
        SCOPED_TRACE(int(style));
        const TEditorCommands c = TQuestionEditActionRules::Compute(ItemPage(style, 0), labels.D);
        for (const char *name : {"actAddItem", "actDeleteItem", "actMoveLeft", "actMoveRight", "tbs1"})
            EXPECT_FALSE(*c.at(QString::fromLatin1(name)).Visible) << name;
        EXPECT_EQ(Hint(c, "actPrint"), QStringLiteral("Print Question"));
    }
    const TEditorCommands sca = TQuestionEditActionRules::Compute(ItemPage(qsSingleCA, 0), labels.D);
    EXPECT_TRUE(*sca.at(QStringLiteral("tbs1")).Visible);
    // The print hint mentions item text only for a style that has items.
    EXPECT_EQ(Hint(sca, "actPrint"), QStringLiteral("Print Question and Item Text"));
}

TEST(QuestionEditActionRules, ResponsesBordersAndScoresFollowTheStyleThePageAndTheInstalledDialogs)
{
    const TLabels labels;
    // Extended matching: the responses of an item with several answers, also when read-only.
    TEditorCommandState em = ItemPage(qsExtended, 1);
    // Read-only alone does not decide this command: with one correct answer there are no responses
    // to show, with several they can be opened, and the hint says View.
    em.ReadOnly = true;
    EXPECT_FALSE(On(TQuestionEditActionRules::Compute(em, labels.D), "actEditResponses"));
    em.MultipleCorrect = true;
    TEditorCommands c = TQuestionEditActionRules::Compute(em, labels.D);
    EXPECT_TRUE(On(c, "actEditResponses"));
    EXPECT_EQ(Hint(c, "actEditResponses"), QStringLiteral("View Item Responses"));
    EXPECT_FALSE(*c.at(QStringLiteral("actBorders")).Visible);

    // A station without its item dialogs shows where they will be and says they are not there yet.
    TEditorCommandState station = ItemPage(qsOSCE, 2);
    c = TQuestionEditActionRules::Compute(station, labels.D);
    // Visible and enabled are checked apart here: the command stays in sight but cannot be used,
    // and its hint ends in the note that it is not available yet.
    EXPECT_TRUE(*c.at(QStringLiteral("actBorders")).Visible);
    EXPECT_FALSE(On(c, "actBorders"));
    EXPECT_EQ(Hint(c, "actBorders"), QStringLiteral("Edit Item 2 Borders (not available yet)"));
    EXPECT_EQ(Hint(c, "actEditResponses"), QStringLiteral("Edit Question Items (not available yet)"));
    station.Tag = -1;
    EXPECT_EQ(Hint(TQuestionEditActionRules::Compute(station, labels.D), "actEditResponses"),
              QStringLiteral("Details (not available yet)"))
        << "without a hint of its own the caption tells what is missing";

    // The same state object is carried through the rest of the test, so each step builds on the
    // fields set before it. With the item dialogs installed, borders and scores of item 2 open up
    // and the note disappears from the hint.
    station.StationWindows = true;
    station.Tag = 2;
    c = TQuestionEditActionRules::Compute(station, labels.D);
    EXPECT_TRUE(On(c, "actBorders"));
    EXPECT_TRUE(On(c, "actScores"));
    EXPECT_EQ(Hint(c, "actScores"), QStringLiteral("Edit Item 2 Scores"));
    // The header page has scores only where its sheet has column headings.
    station.Tag = 0;
    EXPECT_FALSE(On(TQuestionEditActionRules::Compute(station, labels.D), "actScores"));
    // On page 0 the scores command depends on the column headings and not on StationWindows: it
    // comes on with the headings and stays on when the item dialogs are taken away again.
    station.ColumnHeadings = true;
    EXPECT_TRUE(On(TQuestionEditActionRules::Compute(station, labels.D), "actScores"));
    station.StationWindows = false;
    EXPECT_TRUE(On(TQuestionEditActionRules::Compute(station, labels.D), "actScores"))
        << "the column headings dialog is the editor's own";

    // The response count is set once, while an item has none.
    station.Tag = 1;
    // Zero responses leaves the count open for entry; once it is 3 the field is locked.
    station.Responses = 0;
    EXPECT_TRUE(On(TQuestionEditActionRules::Compute(station, labels.D), "speResponses"));
    station.Responses = 3;
    EXPECT_FALSE(On(TQuestionEditActionRules::Compute(station, labels.D), "speResponses"));
}

TEST(QuestionEditActionRules, DocumentsAndStatisticsFollowTheSelectionTheModeAndTheStyle)
{
    const TLabels labels;
    // Opening and removing need a selected document, adding a new one does not. Read-only then
    // takes away Remove and New but leaves Open and Print, which change nothing in the question.
    TEditorCommandState s = ItemPage(qsSingleCA, -3);
    TEditorCommands c = TQuestionEditActionRules::Compute(s, labels.D);
    EXPECT_FALSE(On(c, "actOpenDocument"));
    EXPECT_FALSE(On(c, "actRemoveDocument"));
    EXPECT_TRUE(On(c, "actNewDocument"));
    s.DocumentSelected = true;
    s.ReadOnly = true;
    c = TQuestionEditActionRules::Compute(s, labels.D);
    EXPECT_TRUE(On(c, "actOpenDocument"));
    EXPECT_TRUE(On(c, "actPrintDocument"));
    EXPECT_FALSE(On(c, "actRemoveDocument"));
    EXPECT_FALSE(On(c, "actNewDocument"));

    // For these four styles the button is off and its hint gives the reason, so the user is not
    // left with a dead button; multiple true/false shows the normal hint.
    for (TQuestionStyle style : {qsEssay, qsShortEssay, qsOSCE, qsPMP}) {
        c = TQuestionEditActionRules::Compute(ItemPage(style, -5), labels.D);
        EXPECT_FALSE(On(c, "btnAdd"));
        EXPECT_EQ(Hint(c, "btnAdd"), QStringLiteral("No statistics are entered for this style"));
    }
    c = TQuestionEditActionRules::Compute(ItemPage(qsMultipleTF, -5), labels.D);
    EXPECT_TRUE(On(c, "btnAdd"));
    EXPECT_EQ(Hint(c, "btnAdd"), QStringLiteral("Add statistics"));
}

TEST(QuestionEditActionRules, AddDeleteAndMoveWorkOnOptionsOnTheOptionsPageAndOnItemsElsewhere)
{
    // Add needs no focus, since a new option can be added without choosing one, whereas Delete and
    // Move need a particular option. In the same way page 0 can add an item but has none to
    // change, and a fixed page such as -1 offers no target for Add.
    EXPECT_EQ(TQuestionEditActionRules::AddTarget(OptionsPage(0, 3)), ltOptions);
    EXPECT_EQ(TQuestionEditActionRules::ChangeTarget(OptionsPage(0, 3)), ltNone);
    EXPECT_EQ(TQuestionEditActionRules::ChangeTarget(OptionsPage(2, 3)), ltOptions);
    EXPECT_EQ(TQuestionEditActionRules::AddTarget(ItemPage(qsSingleCA, 0)), ltItems);
    EXPECT_EQ(TQuestionEditActionRules::ChangeTarget(ItemPage(qsSingleCA, 0)), ltNone);
    EXPECT_EQ(TQuestionEditActionRules::ChangeTarget(ItemPage(qsSingleCA, 2)), ltItems);
    EXPECT_EQ(TQuestionEditActionRules::AddTarget(ItemPage(qsSingleCA, -1)), ltNone);
}

TEST(QuestionEditActionRules, OkCancelAndTheTitleSayWhetherTheQuestionIsEditedViewedOrMayBeUnlocked)
{
    // A question that cannot be edited but may be unlocked looks like an editable one, with OK,
    // Cancel and a plain title, and differs only in that its locks are enabled. Without that right
    // it is a view: no OK, Close instead of Cancel, "View" before the title, and the notice shown.
    struct TCase {
        bool Editable, CanUnlock;
        bool OK, Locks, Notice;
        const char *Cancel, *Title;
    } const cases[] = {
        {true, false, true, false, false, "&Cancel", "Question 7 - Wrist"},
        {false, false, false, false, true, "&Close", "View Question 7 - Wrist"},
        {false, true, true, true, false, "&Cancel", "Question 7 - Wrist"},
    };
    for (const TCase &c : cases) {
        const TEditorButtons b =
            TQuestionEditActionRules::Buttons(c.Editable, c.CanUnlock, QStringLiteral("Question"), "7 - Wrist");
        EXPECT_EQ(b.OKVisible, c.OK);
        EXPECT_EQ(b.LocksEnabled, c.Locks);
        EXPECT_EQ(b.ShowsNotice, c.Notice);
        EXPECT_EQ(b.CancelCaption, QString::fromLatin1(c.Cancel));
        EXPECT_EQ(b.Title, QString::fromLatin1(c.Title));
    }
    // Asking takes a true first argument and false for both others; each of the next three lines
    // changes one argument and must silence the question.
    EXPECT_TRUE(TQuestionEditActionRules::AskBeforeClose(true, false, false));
    EXPECT_FALSE(TQuestionEditActionRules::AskBeforeClose(true, true, false));
    EXPECT_FALSE(TQuestionEditActionRules::AskBeforeClose(true, false, true));
    EXPECT_FALSE(TQuestionEditActionRules::AskBeforeClose(false, false, false));
}

TEST(QuestionEditLayout, KeyFiltersFocusAndStylePagesByName)
{
    // The filter is found from the edit's name, so renaming a widget can change which keys it
    // accepts. The last three are the counterexamples: memScore contains "Score" and still gets no
    // filter, and neither do the title and the separator.
    const std::pair<const char *, TKeyFilter> filters[] = {
        {"edtTime", kfTime},          {"edtAnswer", kfAnswer},      {"edtEMItemAnswer", kfAnswer},
        {"edtCorrect", kfScore},      {"edtMTFIncorrect", kfScore}, {"edtSTFVoid", kfScore},
        {"edtOSCEPassMark", kfScore}, {"edtSCACCTScore", kfScore},  {"edtMarks", kfScore},
        {"edtQnTitle", kfNone},       {"memScore", kfNone},         {"edtSCAItemSeparator", kfNone}};
    for (const auto &[name, filter] : filters)
        EXPECT_EQ(KeyFilterOf(QString::fromLatin1(name)), filter) << name;

    // The result lists the names of widgets that can take the focus on a fixed page. An empty list
    // is valid and means the page has none, as for the history.
    EXPECT_EQ(FixedPageFocus(QStringLiteral("tbsProperties")), QStringList{QStringLiteral("edtQnTitle")});
    EXPECT_EQ(FixedPageFocus(QStringLiteral("tbsReview")).size(), 6);
    EXPECT_TRUE(FixedPageFocus(QStringLiteral("tbsHistory")).isEmpty());

    // Styles can share a page: single and multiple correct answers use one, and PMP uses the essay
    // page. A change to a shared page affects each style on it.
    EXPECT_EQ(StylePageName(qsSingleCA), QStringLiteral("tbsSCAQuestion"));
    EXPECT_EQ(StylePageName(qsMultipleCA), QStringLiteral("tbsSCAQuestion"));
    EXPECT_EQ(StylePageName(qsPMP), QStringLiteral("tbsEssayQuestion"));
    EXPECT_EQ(StylePageName(qsOSCE), QStringLiteral("tbsOSCEQuestion"));
}

TEST(QuestionEditLayout, TheVocabularyCaptionsTheLabelsAndTheChangeLinesNameWhoAndWhen)
{
    // Not const, unlike in the other tests, because the words are changed first. Captions are put
    // together from them, so "Choice" must come out as "Choices" and "Choice Number Style", and
    // "Key" as "Multiple Keys".
    TLabels labels;
    labels.D.OptionLabel = QStringLiteral("Choice");
    labels.D.CorrectLabel = QStringLiteral("Key");
    labels.D.ShowAccessNo = true;
    labels.D.AccessNoLabel = QStringLiteral("Access");
    // The map makes the checks independent of the order of the vocabulary. A name missing from it
    // yields an empty string, so the comparison fails instead of throwing.
    std::map<QString, QString> captions;
    for (const auto &[name, caption] : EditorVocabulary(labels.D))
        captions[name] = caption;
    EXPECT_EQ(captions[QStringLiteral("lblOptions")], QStringLiteral("Choices"));
    EXPECT_EQ(captions[QStringLiteral("chkOptionsOnPicture")], QStringLiteral("Choices are on Picture"));
    EXPECT_EQ(captions[QStringLiteral("lblEMItemNumbering")], QStringLiteral("Choice Number Style"));
    EXPECT_EQ(captions[QStringLiteral("rbEMMultipleCorrect")], QStringLiteral("Multiple Keys"));
    EXPECT_EQ(captions[QStringLiteral("lblSTFAnswer")], QStringLiteral("Key"));
    EXPECT_EQ(captions[QStringLiteral("lblAccessNo")], QStringLiteral("Access"));
    const std::vector<TReviewField> review = ReviewFields(labels.D);
    // ShowAccessNo is the one field switched on above, so exactly one review field may be shown;
    // the others must stay in the list, marked as not shown.
    EXPECT_EQ(std::count_if(review.begin(), review.end(), [](const TReviewField &f) { return f.Shown; }), 1);

    // Names arrive one per line and are joined with commas, and the month is written as a word, so
    // 2025, 2, 3 reads 3 Feb 2025.
    EXPECT_EQ(ChangeLine(QStringLiteral("Last changed"), QStringLiteral("anna\r\nbob"), EncodeDate(2025, 2, 3)),
              QStringLiteral("Last changed by anna, bob on 3 Feb 2025"));
    // With no name and a date of 0 the line is the bare text, without a dangling "by" or "on".
    EXPECT_EQ(ChangeLine(QStringLiteral("Question entered"), QString(), 0), QStringLiteral("Question entered"));
}
