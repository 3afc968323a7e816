/*
 * Turns a snapshot of the questions view into a map from action name to state, using nothing but
 * the snapshot. Compute first derives a few shared conditions, such as exactly one question
 * selected or several sheets, and then combines them with the user's rights for each command. Two
 * small helpers build the plain and the tickable states.
 */
#include "bankui/QuestionActionRules.h"

namespace
{

TActionState Enabled(bool on)
{
    // The other fields keep their defaults: visible, not tickable, and with empty texts that leave
    // the action's own caption and hint in place.
    TActionState a;
    a.Enabled = on;
    return a;
}

TActionState Toggle(bool enabled, bool checked, bool visible, const QString &hint)
{
    TActionState a;
    a.Enabled = enabled;
    a.Checkable = true;
    // The tick is independent of enabling, so a toggle greyed by an empty list still shows its
    // setting.
    a.Checked = checked;
    a.Visible = visible;
    a.Hint = hint;
    return a;
}

} // namespace

TActionStates TQuestionActionRules::Compute(const TQuestionViewState &s)
{
    TActionStates r;
    if (!s.HasUser)
        return r;
    const TUserPrivs &p = s.Rights;
    const QString &q = s.QuestionLabel;
    const bool one = One(s);
    const bool active = Active(s);
    const bool multi = MultiSheet(s);
    const bool notEmpty = s.ListCount > 0;
    // Weaker than one, which also demands a single selection: with three questions selected and a
    // current one, deleting can be enabled while editing is not.
    const bool current = notEmpty && s.HasCurrent;
    const bool selected = s.SelectedCount > 0;

    TActionState edit = Enabled(one && active && (p.CanModifyQn || p.CanViewQn));
    if (p.CanModifyQn) {
        edit.Caption = QStringLiteral("&Edit");
        edit.Hint = "Edit " + q + "|Edit the selected " + q;
    } else {
        // Also the wording for a user with neither right, for whom the command is disabled above.
        edit.Caption = QStringLiteral("&View");
        edit.Hint = "View " + q + "|View the selected " + q;
    }
    r["actEditQuestion"] = edit;
    // A negative category blocks adding, but not importing.
    r["actAddQuestion"] = Enabled(p.CanCreateQn && s.CurrentCategory >= 0);
    r["actImportQuestion"] = Enabled(p.CanCreateQn);
    r["actDeleteQuestion"] = Enabled(current && p.CanDeleteQn && s.CurrentStatus != qstDeleted);
    // The status test is the reverse of the one for deleting, so the two are never enabled
    // together. Undeleting also needs a current entry.
    r["actUndeleteQuestion"] = Enabled(current && p.CanDeleteQn && s.HasCurrentEntry && s.CurrentStatus == qstDeleted);
    r["actDuplicateQuestion"] = Enabled(one && active && p.CanCreateQn);
    r["actFindQuestion"] = Enabled(notEmpty);

    TActionState print = Enabled(one && active);
    // The plain print command and the sheet menus further down replace each other: whichever way
    // multi falls, one is hidden and the other visible.
    print.Visible = !multi;
    print.Hint = "Print " + q;
    r["actPrintQuestion"] = print;
    // The copy takes over the enabling and visibility of printing; only the hint differs.
    TActionState preview = print;
    preview.Hint = "Preview " + q;
    r["actPreviewQuestion"] = preview;

    TActionState exportQn = Enabled(current && active);
    exportQn.Hint = "Export " + q + " as QTI XML";
    r["actExportQuestion"] = exportQn;

    // A cut prepares a move: the source leaves its category or its bank, which only a user who may delete
    // questions can do. Copying writes nothing; the paste checks what it creates or files.
    const bool cut = active && selected && p.CanDeleteQn;
    r["actCutQuestion"] = Enabled(cut);
    r["actCutQuestionAdd"] = Enabled(cut);
    // Copying needs just a selection, so it stays enabled when the current question is deleted.
    r["actCopyQuestion"] = Enabled(selected);
    r["actCopyQuestionAdd"] = Enabled(selected);
    // Either right will do, as a paste may create questions or only file existing ones.
    r["actPasteQuestion"] = Enabled(!s.ClipboardEmpty && (p.CanCreateQn || p.CanModifyQn));
    r["actSelectAllQuestion"] = Enabled(notEmpty);

    TActionState findText = Enabled(notEmpty);
    // The plural is the label plus "s", so "Question" gives "Find Text in Questions".
    findText.Hint = "Find Text in " + q + "s";
    r["actFindText"] = findText;
    // Replace rewrites and saves every question it matches.
    TActionState replace = Enabled(notEmpty && p.CanModifyQn);
    replace.Hint = "Find and Replace Text in " + q + "s";
    r["actReplaceText"] = replace;

    TActionState wizard = Enabled(true);
    wizard.Hint = "Use Wizard to Select " + q + "s";
    r["actSelectionWizard"] = wizard;
    TActionState columns = Enabled(true);
    columns.Hint = "Select " + q + " Columns";
    r["actShowColumns"] = columns;

    r["actShowStatus"] = Toggle(notEmpty, s.ShowStatus, true, "Show " + q + " Status");
    r["actShowStyle"] = Toggle(notEmpty, s.ShowStyle, true, "Show " + q + " Style");
    r["actShowCrossRef"] = Toggle(notEmpty, s.ShowCrossRef, true, "Show " + s.CrossRefLabel);
    r["actShowBiserial"] = Toggle(notEmpty, s.ShowBiserial, true, "Show " + q + " Point Biserial");
    r["actShowLastUsed"] = Toggle(notEmpty, s.ShowLastUsed, true, "Show " + q + " Last Used Date");

    // The sheet menus of a station with separate candidate, examiner and role-player texts.
    TActionState sheetMenu = Enabled(one && active);
    sheetMenu.Visible = multi;
    r["mnuPrint"] = sheetMenu;
    r["mnuPreview"] = sheetMenu;
    // Above is the number of display languages that must be exceeded: two languages give the
    // candidate and examiner sheets, three add the role player's.
    const struct {
        const char *Print;
        const char *Preview;
        const char *Caption;
        int Above;
    } sheets[] = {{"mnuPrintCandidate", "mnuPreviewCandidate", "Can&didate", 1},
                  {"mnuPrintExaminer", "mnuPreviewExaminer", "E&xaminer", 1},
                  {"mnuPrintRolePlayer", "mnuPreviewRolePlayer", "R&ole Player", 2}};
    for (const auto &sheet : sheets) {
        const QString caption = QString::fromLatin1(sheet.Caption) + " Sheet";
        QString plain = caption;
        // The ampersand marks the menu's shortcut letter and would show up in a hint: "Can&didate
        // Sheet" becomes "Candidate Sheet".
        plain.remove(QLatin1Char('&'));
        const bool there = s.DisplayLanguageCount > sheet.Above;
        TActionState printItem;
        printItem.Enabled = true;
        printItem.Visible = there;
        printItem.Caption = caption;
        printItem.Hint = "Print " + plain;
        r[sheet.Print] = printItem;
        TActionState previewItem;
        previewItem.Enabled = there;
        previewItem.Caption = caption;
        previewItem.Hint = "Preview " + plain;
        r[sheet.Preview] = previewItem;
    }
    return r;
}
