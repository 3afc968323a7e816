/*
 * Works out what the question editor's commands offer, from a snapshot of the editor's state and
 * the labels in the settings, without touching a control. Compute fills a map from object name to
 * command; parts that a helper leaves unset mean that the control keeps what it has. Some entries
 * build on earlier ones, such as the popup's move items on the move actions, so the order inside
 * Compute matters. AddTarget and ChangeTarget say what a command works on and have to agree with
 * the conditions under which Compute enables it. Buttons settles OK, Cancel and the title
 * separately.
 */
#include "bankui/editor/ActionRules.h"

#include "bankui/editor/Layout.h"
#include "data/Defaults.h"
#include "model/QuestionStyleFactory.h"

namespace
{

// The item, option, document and station commands that come with dialogs of their own show where they will be,
// and tell that they are not available yet.
const QString kNotYet = QStringLiteral(" (not available yet)");

// Looks the action up by name and drops the mnemonic mark, so "De&tails" becomes "Details". A name
// that is not in the table gives an empty string.
QString CaptionOf(const char *action)
{
    for (const auto &a : TQuestionEditActionRules::Actions())
        if (qstrcmp(a.Name, action) == 0)
            return QString::fromLatin1(a.Caption).remove(QLatin1Char('&'));
    return QString();
}

// Sets both flags and the hint, and a hidden command is always disabled as well. Code that reads
// Enabled back relies on it being set here.
TEditorCommand Shown(bool visible, bool enabled, const QString &hint)
{
    TEditorCommand c;
    c.Visible = visible;
    c.Enabled = visible && enabled;
    c.Hint = hint;
    return c;
}

// Shows a command that cannot be used yet. With no hint the caption stands in: Details on a fixed
// page reads "Details (not available yet)".
TEditorCommand Later(const char *action, bool visible, const QString &hint)
{
    TEditorCommand c;
    c.Visible = visible;
    c.Enabled = false;
    c.Hint = (hint.isEmpty() ? CaptionOf(action) : hint) + kNotYet;
    return c;
}

// Leaves Visible, Hint and Caption unset, so the control keeps its own.
TEditorCommand Enabled(bool enabled)
{
    TEditorCommand c;
    c.Enabled = enabled;
    return c;
}

TEditorCommand Captioned(const QString &caption)
{
    TEditorCommand c;
    c.Caption = caption;
    return c;
}

TEditorCommand Hidden()
{
    TEditorCommand c;
    c.Visible = false;
    return c;
}

} // namespace

const std::vector<TQuestionEditActionRules::TActionSpec> &TQuestionEditActionRules::Actions()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the reference. An action passed to Later needs its entry here, or it may end up with a hint
    // that names nothing.
    static const std::vector<TActionSpec> actions = {
        {"actPrint", "&Print"},     {"actAddItem", "&Add"},          {"actDeleteItem", "&Delete"},
        {"actEdit", "&Edit"},       {"actMoveLeft", "Left"},         {"actMoveRight", "&Right"},
        {"actPreview", "Pre&view"}, {"actOpenDocument", "Open"},     {"actPrintDocument", "Print"},
        {"actNewDocument", "Add"},  {"actRemoveDocument", "Remove"}, {"actEditResponses", "De&tails"},
        {"actVarel", "Varel"},      {"actBorders", "Border"},        {"actScores", "Scores"}};
    return actions;
}

TEditorCommands TQuestionEditActionRules::Compute(const TEditorCommandState &s, const TDefaults &d)
{
    TEditorCommands c;
    const TQuestionStyle qs = s.Style;
    const TQuestionStyleTraits &style = QuestionStyleTraits(qs);
    const bool station = style.Station;
    const bool hasItems = StyleHasItems(qs);
    const bool options = s.OptionsPage;
    const int tag = s.Tag;
    const int option = s.FocusedOption;
    const QString &page = s.PageCaption;
    const QString optionName = d.OptionLabel + QLatin1Char(' ') + s.FocusedOptionText;
    const QString view = s.ReadOnly ? QStringLiteral("View ") : QStringLiteral("Edit ");

    // Items from the Question page on, options on the Options page.
    QString hint;
    if (tag >= 0)
        hint = station ? QStringLiteral("Add ") + d.QuestLabel + QStringLiteral(" to ") + d.StationLabel
                       : QStringLiteral("Add ") + d.ItemLabel + QStringLiteral(" to ") + d.QuestionLabel;
    else if (options)
        hint = QStringLiteral("Add ") + d.OptionLabel + QStringLiteral(" to ") + d.QuestionLabel;
    // The style decides whether the command is seen, the page whether it can be used. Adding
    // already works on the Question page (tag 0), while deleting below needs an item page.
    c[QStringLiteral("actAddItem")] = Shown(hasItems, !s.ReadOnly && (tag >= 0 || options), hint);
    // Focus is required as well as the page, and on the Options page it also tells which option is
    // meant. Option 0 means that none has the focus.
    bool enabled = !s.ReadOnly && s.HasFocus && (tag > 0 || (options && option > 0));
    hint = !enabled ? QString() : tag > 0 ? QStringLiteral("Delete ") + page : QStringLiteral("Delete ") + optionName;
    c[QStringLiteral("actDeleteItem")] = Shown(hasItems, enabled, hint);
    // The first item or option has nowhere to go, so moving up starts at 2.
    enabled = !s.ReadOnly && s.HasFocus && (tag > 1 || (options && option > 1));
    hint =
        !enabled ? QString() : QStringLiteral("Move ") + (tag > 1 ? page : optionName) + QStringLiteral(" up the list");
    c[QStringLiteral("actMoveLeft")] = Shown(hasItems, enabled, hint);
    // The last one cannot move down: with three items, item 2 can and item 3 cannot.
    enabled = !s.ReadOnly && s.HasFocus &&
              ((tag > 0 && tag < s.ItemCount) || (options && option > 0 && option < s.OptionCount));
    hint = !enabled ? QString()
                    : QStringLiteral("Move ") + (tag > 0 ? page : optionName) + QStringLiteral(" down the list");
    c[QStringLiteral("actMoveRight")] = Shown(hasItems, enabled, hint);
    // The popup's items have captions of their own; on the Options page they move up and down.
    TEditorCommand left = Enabled(*c[QStringLiteral("actMoveLeft")].Enabled);
    // Enabled is read back from the action's entry, so the popup and the tool bar cannot disagree.
    // The action must already be in the map, or the empty optional would be dereferenced.
    left.Caption = options ? QStringLiteral("&Up") : QStringLiteral("&Left");
    c[QStringLiteral("mnuMoveLeft")] = left;
    TEditorCommand right = Enabled(*c[QStringLiteral("actMoveRight")].Enabled);
    right.Caption = options ? QStringLiteral("&Down") : QStringLiteral("&Right");
    c[QStringLiteral("mnuMoveRight")] = right;

    // Edit names the edit it opens: the text, a feedback or the model answer, or an option's text.
    TEditorCommand edit = Enabled(!s.ReadOnly && (tag >= 0 || (options && option > 0)));
    if (tag >= 0)
        edit.Hint = QStringLiteral("Edit ") + page +
                    (s.InAnswer > 0 && StyleUsesModelAnswer(qs) ? QStringLiteral(" Model Answer")
                     : s.InAnswer == 1                          ? QLatin1Char(' ') + d.PosFeedbackLabel
                     : s.InAnswer == 2                          ? QLatin1Char(' ') + d.NegFeedbacklabel
                                                                : QStringLiteral(" Text"));
    else if (options && option > 0)
        edit.Hint = QStringLiteral("Edit ") + optionName + QStringLiteral(" Text");
    // On a page without anything to edit, the hint is left unset. Otherwise the focus picks the
    // ending: in a style with a model answer both answer edits say "Model Answer"; in other styles
    // 1 and 2 name the positive and negative feedback, and 0 gives "Text".
    c[QStringLiteral("actEdit")] = edit;

    // The same command opens different things, so its hint follows the page: special items on the
    // Question page, and items or responses on an item page. On a fixed page it stays empty, which
    // makes Later fall back on the caption.
    hint.clear();
    if (tag == 0)
        hint = view + d.QuestLabel + QStringLiteral(" Special ") + d.ItemLabel + QLatin1Char('s');
    else if (tag > 0)
        hint = station ? view + d.QuestLabel + QLatin1Char(' ') + d.ItemLabel + QLatin1Char('s')
                       : view + d.ItemLabel + QStringLiteral(" Responses");
    // Extended matching's responses (its stems' answers from the options) open also when read-only: they are
    // then only viewed.
    if (style.HasOptions)
        c[QStringLiteral("actEditResponses")] = Shown(true, tag > 0 && s.MultipleCorrect, hint);
    else if (s.StationWindows)
        c[QStringLiteral("actEditResponses")] = Shown(station, tag >= 0, hint);
    else
        c[QStringLiteral("actEditResponses")] = Later("actEditResponses", station, hint);
    // The border and score dialogs open read-only over a read-only editor. On the Question page the examiner's
    // and role player's sheets have their column headings instead of scores.
    const QString bordersHint = tag >= 0 ? view + page + QStringLiteral(" Borders") : QString();
    const QString scoresHint = tag > 0 ? view + page + QStringLiteral(" Scores") : QString();
    // Only the Question page can have headings; on item pages the same command stands for scores.
    const bool headings = tag == 0 && s.ColumnHeadings;
    if (s.StationWindows) {
        c[QStringLiteral("actBorders")] = Shown(station, tag >= 0, bordersHint);
        c[QStringLiteral("actScores")] = Shown(station, tag > 0 || headings, scoresHint);
    } else {
        c[QStringLiteral("actBorders")] = Later("actBorders", station, bordersHint);
        // Column headings do not wait for the station dialogs, so the command works for them on
        // the Question page even where item scores are still marked as not available.
        c[QStringLiteral("actScores")] =
            headings ? Shown(station, true, scoresHint) : Later("actScores", station, scoresHint);
    }
    // Hidden for every style and page.
    c[QStringLiteral("actVarel")] = Hidden();
    c[QStringLiteral("actPrint")] =
        Shown(true, true,
              QStringLiteral("Print ") + d.QuestionLabel +
                  (hasItems ? QStringLiteral(" and ") + d.ItemLabel + QStringLiteral(" Text") : QString()));
    c[QStringLiteral("actPreview")] = Shown(true, true, QStringLiteral("Quick View"));
    c[QStringLiteral("actOpenDocument")] = Enabled(s.DocumentSelected);
    c[QStringLiteral("actPrintDocument")] = Enabled(s.DocumentSelected);
    // Removing changes the question, so read-only blocks it; opening and printing just need a
    // selected document.
    c[QStringLiteral("actRemoveDocument")] = Enabled(s.DocumentSelected && !s.ReadOnly);
    c[QStringLiteral("actNewDocument")] = Enabled(!s.ReadOnly);
    TEditorCommand separator;
    // The separator goes with the item commands, so a style without items does not show a stray
    // line.
    separator.Visible = hasItems;
    c[QStringLiteral("tbs1")] = separator;

    // These captions are put together from the settings' labels and the page name, so a renamed
    // label or another page needs a new Compute.
    c[QStringLiteral("btnBorders")] = Captioned(d.StationLabel + QStringLiteral(" Settings"));
    c[QStringLiteral("chkOSCEDoubleStation")] = Captioned(QStringLiteral("Double ") + d.StationLabel);
    c[QStringLiteral("redQuestion")] = Captioned(QStringLiteral("Edit ") + page + QStringLiteral(" Text"));
    // Has to choose between model answer and feedback by the same test as the hint of actEdit, or
    // the edit and the command would name the same text differently.
    c[QStringLiteral("redPosFeedback")] =
        Captioned(StyleUsesModelAnswer(qs) ? QStringLiteral("Edit ") + page + QStringLiteral(" Model Answer")
                                           : QStringLiteral("Edit ") + page + QLatin1Char(' ') + d.PosFeedbackLabel);
    c[QStringLiteral("redNegFeedback")] =
        Captioned(QStringLiteral("Edit ") + page + QLatin1Char(' ') + d.NegFeedbacklabel);
    // The layout and hotspot controls have no window of their own here.
    for (const char *name : {"btnSCALayout", "btnMTFLayout", "btnSTFLayout", "chkSCAHotspots"})
        c[QString::fromLatin1(name)] = Hidden();
    // A station item's response count is set once; the responses then change in their dialog.
    c[QStringLiteral("speResponses")] = Enabled(!s.ReadOnly && s.Responses == 0);
    for (const char *name : {"rbTrue", "rbFalse", "edtMarks"})
        c[QString::fromLatin1(name)] = Enabled(!s.ReadOnly);
    // The hint is set in both cases, so a disabled button can still say that the style takes no
    // statistics.
    const bool statsStyle = StatsEntryStyle(qs);
    TEditorCommand add = Enabled(statsStyle && !s.ReadOnly);
    add.Hint =
        statsStyle ? QStringLiteral("Add statistics") : QStringLiteral("No statistics are entered for this style");
    c[QStringLiteral("btnAdd")] = add;
    return c;
}

// The Options page is tested before the tag. Neither ReadOnly nor HasFocus is looked at here, so a
// target does not mean that the command is allowed; that is for Compute to say.
TEditorListTarget TQuestionEditActionRules::AddTarget(const TEditorCommandState &s)
{
    if (s.OptionsPage)
        return ltOptions;
    return s.Tag >= 0 ? ltItems : ltNone;
}

// Stricter than AddTarget: on the Question page (tag 0) an item can be added, but there is none to
// delete or move, so the result is ltNone.
TEditorListTarget TQuestionEditActionRules::ChangeTarget(const TEditorCommandState &s)
{
    if (s.OptionsPage)
        return s.FocusedOption > 0 ? ltOptions : ltNone;
    return s.Tag > 0 ? ltItems : ltNone;
}

// Only a question that can be neither edited nor unlocked counts as viewed. One that is locked but
// may be unlocked still gets OK, Cancel and the plain title.
TEditorButtons TQuestionEditActionRules::Buttons(bool editable, bool canUnlock, const QString &questionLabel,
                                                 const QString &numberAndTitle)
{
    TEditorButtons b;
    const QString title = questionLabel + QLatin1Char(' ') + numberAndTitle;
    // Follows the right to unlock alone; being able to edit does not open the lock boxes.
    b.LocksEnabled = canUnlock;
    b.OKVisible = canUnlock || editable;
    const bool viewed = !canUnlock && !editable;
    b.CancelCaption = viewed ? QStringLiteral("&Close") : QStringLiteral("&Cancel");
    b.Title = viewed ? QStringLiteral("View ") + title : title;
    b.ShowsNotice = viewed;
    return b;
}

bool TQuestionEditActionRules::StatsEntryStyle(TQuestionStyle qs)
{
    // The style goes through OldRowsStyleOf first, so the trait is read from the style it maps to,
    // which need not be the one passed in.
    return QuestionStyleTraits(OldRowsStyleOf(qs)).KeyedAnswer;
}
