#pragma once
// What the question editor's commands and buttons offer for the page shown: which are shown and enabled, what
// their hints and captions say, what Add, Delete and Move work on, and what OK, Cancel and the title say for a
// question that is edited, viewed or may be unlocked. Computed without widgets; the editor applies it.
#include "util/TLHVDefs.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

class TDefaults;

// What the rules look at: the editor's page, focus and mode as the form sees them.
struct TEditorCommandState {
    TQuestionStyle Style = qsNone;
    int Tag = -1;              // the page shown: negative a fixed page, 0 the Question page, n item n
    bool OptionsPage = false;  // the Options page of an extended-matching question is shown
    QString PageCaption;       // the shown page's tab text, without its mnemonic
    int ItemCount = 0;         // items of the text being edited
    int OptionCount = 0;       // options of an extended-matching question
    int FocusedOption = 0;     // the option whose edit has the focus, 0 for none
    QString FocusedOptionText; // that option's number as the question numbers it
    bool HasFocus = false;     // a control of the editor has the focus
    bool ReadOnly = false;
    int InAnswer = 0;             // the edit with the focus: 0 the text, 1 the positive feedback, 2 the negative
    bool MultipleCorrect = false; // extended matching: several answers per item
    bool StationWindows = false;  // the station item dialogs are installed
    bool ColumnHeadings = false;  // the sheet edited has tick-box columns (examiner's and role player's)
    bool DocumentSelected = false;
    int Responses = 0; // what the response count box of a station item holds
};

// One command, button or edit. Unset parts are left as the control has them.
struct TEditorCommand {
    std::optional<bool> Visible;
    std::optional<bool> Enabled;
    std::optional<QString> Hint;
    std::optional<QString> Caption;
};

// By object name: the editor's actions ("actAddItem"), its popup's items ("mnuMoveLeft"), the tool bar's
// separator ("tbs1"), buttons and boxes of its pages, and the rich edits, whose Caption is their editor's caption.
using TEditorCommands = std::map<QString, TEditorCommand>;

// What Add, Delete or Move work on.
enum TEditorListTarget { ltNone, ltItems, ltOptions };

// What the window's buttons and title say.
struct TEditorButtons {
    bool OKVisible = true;
    QString CancelCaption;
    QString Title;
    bool LocksEnabled = false; // the lock check boxes
    bool ShowsNotice = false;  // the button row says why nothing can be changed
};

class TQuestionEditActionRules
{
public:
    // The editor's actions with their own captions, in the order they are made.
    struct TActionSpec {
        const char *Name, *Caption;
    };
    static const std::vector<TActionSpec> &Actions();

    static TEditorCommands Compute(const TEditorCommandState &state, const TDefaults &labels);

    // Add works on options on the Options page of extended matching, else on items from the Question page on;
    // Delete and Move on the option with the focus there, else on the item page shown.
    static TEditorListTarget AddTarget(const TEditorCommandState &state);
    static TEditorListTarget ChangeTarget(const TEditorCommandState &state);

    // An administrator who may unlock keeps OK and edits; otherwise OK shows while the question can be edited, and
    // Cancel becomes Close while it is only viewed. The title names the question either way.
    static TEditorButtons Buttons(bool editable, bool canUnlock, const QString &questionLabel,
                                  const QString &numberAndTitle);
    // Closing asks first only where there is something to lose.
    static bool AskBeforeClose(bool setting, bool locked, bool readOnly) { return setting && !(locked || readOnly); }
    // The styles whose statistics can be typed in.
    static bool StatsEntryStyle(TQuestionStyle style);
};
