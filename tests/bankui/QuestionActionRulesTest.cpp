// When the questions view's commands are available: selection, the current entry's status and sheets, the
// clipboard and the user's rights, as a table of cases.
#include "bankui/QuestionActionRules.h"

#include <gtest/gtest.h>

namespace
{

// Checks TQuestionActionRules::Compute as a plain calculation from a TQuestionViewState to a map
// of action states, with no window or database. The first test runs a table of cases that vary the
// selection, the status, the clipboard or the rights and compares just the actions each case
// names. The second takes a single state through several changes, so each of its steps builds on
// the one before.
TUserPrivs Rights(bool create, bool view, bool modify, bool remove)
{
    TUserPrivs p;
    p.CanCreateQn = create;
    p.CanViewQn = view;
    p.CanModifyQn = modify;
    p.CanDeleteQn = remove;
    return p;
}

// The starting point for most cases: category 2 with five questions, one of them selected, current
// and active. Fields not set here keep their defaults, among them ClipboardEmpty, which has to
// start as true for Paste to be off in the first case.
TQuestionViewState OneActiveSelected(const TUserPrivs &rights)
{
    TQuestionViewState s;
    s.HasUser = true;
    s.Rights = rights;
    s.ListCount = 5;
    s.SelectedCount = 1;
    s.HasCurrent = true;
    s.HasCurrentEntry = true;
    s.CurrentStatus = qstActive;
    s.DisplayLanguageCount = 1;
    s.CurrentCategory = 2;
    return s;
}

// Enabled lists only the actions a case is about; others in the result are not checked. Name goes
// into the failure message, since all cases share one loop.
struct TCase {
    const char *Name;
    TQuestionViewState State;
    std::map<std::string, bool> Enabled;
};

} // namespace

TEST(QuestionActionRules, EnablingFollowsSelectionStatusClipboardAndRights)
{
    const TUserPrivs all = Rights(true, true, true, true);
    const TUserPrivs viewer = Rights(false, true, false, false);
    std::vector<TCase> cases;
    cases.push_back({"one active question, every right",
                     OneActiveSelected(all),
                     {{"actEditQuestion", true},
                      {"actAddQuestion", true},
                      {"actDeleteQuestion", true},
                      {"actUndeleteQuestion", false},
                      {"actDuplicateQuestion", true},
                      {"actCutQuestion", true},
                      {"actCopyQuestion", true},
                      {"actPasteQuestion", false},
                      {"actReplaceText", true},
                      {"actPrintQuestion", true}}});
    // Edit stays enabled with the view right alone, because the same action then opens the
    // question for viewing; the second test checks its "&View" caption.
    cases.push_back({"a viewer may look and copy, nothing more",
                     OneActiveSelected(viewer),
                     {{"actEditQuestion", true},
                      {"actAddQuestion", false},
                      {"actImportQuestion", false},
                      {"actDeleteQuestion", false},
                      {"actDuplicateQuestion", false},
                      {"actCutQuestion", false},
                      {"actCopyQuestion", true},
                      {"actFindText", true},
                      {"actReplaceText", false}}});
    // The user has every right here, so it is the status alone that turns the commands off. Copy
    // still works, and Undelete is available only now.
    TQuestionViewState deleted = OneActiveSelected(all);
    deleted.CurrentStatus = qstDeleted;
    cases.push_back({"a deleted question",
                     deleted,
                     {{"actEditQuestion", false},
                      {"actDeleteQuestion", false},
                      {"actUndeleteQuestion", true},
                      {"actDuplicateQuestion", false},
                      {"actCutQuestion", false},
                      {"actCopyQuestion", true},
                      {"actExportQuestion", false}}});
    // Commands that work on one question go off with two selected, while Delete and Cut take the
    // whole selection.
    TQuestionViewState two = OneActiveSelected(all);
    two.SelectedCount = 2;
    cases.push_back({"two selected",
                     two,
                     {{"actEditQuestion", false},
                      {"actDuplicateQuestion", false},
                      {"actPrintQuestion", false},
                      {"actDeleteQuestion", true},
                      {"actCutQuestion", true}}});
    // Built from defaults instead of OneActiveSelected, so there is no list, selection or current
    // entry. Add remains possible because a category is chosen.
    TQuestionViewState empty;
    empty.HasUser = true;
    empty.Rights = all;
    empty.CurrentCategory = 3;
    cases.push_back({"an empty category",
                     empty,
                     {{"actAddQuestion", true},
                      {"actEditQuestion", false},
                      {"actDeleteQuestion", false},
                      {"actFindQuestion", false},
                      {"actSelectAllQuestion", false},
                      {"actCopyQuestion", false},
                      {"actShowStatus", false},
                      {"actSelectionWizard", true},
                      {"actShowColumns", true}}});
    // Category -1 means none is chosen. Add needs a category, but Paste does not, as long as the
    // clipboard holds something.
    TQuestionViewState wholeBank = empty;
    wholeBank.CurrentCategory = -1;
    wholeBank.ClipboardEmpty = false;
    cases.push_back({"no category and something on the clipboard",
                     wholeBank,
                     {{"actAddQuestion", false}, {"actPasteQuestion", true}}});
    // The clipboard is still filled in this copy, so only the missing rights can turn Paste off.
    TQuestionViewState pasteViewer = wholeBank;
    pasteViewer.Rights = viewer;
    cases.push_back({"a viewer cannot paste", pasteViewer, {{"actPasteQuestion", false}}});

    for (const TCase &c : cases) {
        const TActionStates states = TQuestionActionRules::Compute(c.State);
        for (const auto &[name, enabled] : c.Enabled) {
            const auto it = states.find(QString::fromStdString(name));
            // A name missing from the result is an error of its own, not the same as a disabled
            // action, and ends the test before the iterator is used.
            ASSERT_NE(it, states.end()) << c.Name << ": " << name;
            EXPECT_EQ(it->second.Enabled, enabled) << c.Name << ": " << name;
        }
    }
}

TEST(QuestionActionRules, CaptionsHintsTicksAndSheetsFollowTheLabelsAndTheStation)
{
    TQuestionViewState s = OneActiveSelected(Rights(false, true, false, false));
    // The label runs through the hints, and the plural is formed from it: "Station" becomes
    // "Stations" in the Find Text hint.
    s.QuestionLabel = "Station";
    s.ShowLastUsed = true;
    TActionStates states = TQuestionActionRules::Compute(s);
    EXPECT_EQ(states["actEditQuestion"].Caption, "&View");
    EXPECT_EQ(states["actEditQuestion"].Hint, "View Station|View the selected Station");
    EXPECT_EQ(states["actFindText"].Hint, "Find Text in Stations");
    EXPECT_EQ(states["actExportQuestion"].Hint, "Export Station as QTI XML");
    EXPECT_TRUE(states["actShowLastUsed"].Checked);
    EXPECT_FALSE(states["actShowStatus"].Checked);
    EXPECT_FALSE(states["mnuPrintCandidate"].Visible) << "one text has no sheets";
    EXPECT_FALSE(states["mnuPrint"].Visible) << "a single text prints through the plain command";
    EXPECT_TRUE(states["actPrintQuestion"].Visible);

    s.Rights.CanModifyQn = true;
    // The count decides which sheets exist: one text has none, two give candidate and examiner,
    // three add the role player. From two on, the sheet menus take over from the plain commands.
    s.DisplayLanguageCount = 3;
    states = TQuestionActionRules::Compute(s);
    EXPECT_EQ(states["actEditQuestion"].Caption, "&Edit");
    EXPECT_FALSE(states["actPrintQuestion"].Visible);
    EXPECT_FALSE(states["actPreviewQuestion"].Visible);
    EXPECT_TRUE(states["mnuPrint"].Visible);
    EXPECT_TRUE(states["mnuPreview"].Enabled);
    for (const char *item : {"mnuPrintCandidate", "mnuPrintExaminer", "mnuPrintRolePlayer"})
        EXPECT_TRUE(states[item].Visible) << item;
    EXPECT_EQ(states["mnuPreviewRolePlayer"].Caption, "R&ole Player Sheet");
    EXPECT_EQ(states["mnuPreviewRolePlayer"].Hint, "Preview Role Player Sheet");

    // Back from three to two: only the role player entries go, while the examiner sheet stays
    // available.
    s.DisplayLanguageCount = 2;
    states = TQuestionActionRules::Compute(s);
    EXPECT_FALSE(states["mnuPrintRolePlayer"].Visible);
    EXPECT_FALSE(states["mnuPreviewRolePlayer"].Enabled);
    EXPECT_TRUE(states["mnuPreviewExaminer"].Enabled);

    // The rights and the selection are still set, so the empty result comes from HasUser alone.
    s.HasUser = false;
    EXPECT_TRUE(TQuestionActionRules::Compute(s).empty()) << "nothing is bound without a user";
}
