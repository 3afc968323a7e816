#pragma once
// When the questions view's shared commands are enabled, ticked, shown, and how they are captioned and hinted,
// from the list's state, the current entry and the user's rights. Computed without widgets; the view applies it
// to the main window's actions.
#include "data/Defaults.h"
#include "data/User.h"
#include "util/TLHVDefs.h"

#include <QString>

#include <map>

struct TQuestionViewState {
    bool HasUser = false;
    TUserPrivs Rights;
    int ListCount = 0;
    int SelectedCount = 0;
    bool HasCurrent = false; // a current question (number) is set
    bool HasCurrentEntry = false;
    TQuestionStatus CurrentStatus = qstActive;
    int DisplayLanguageCount = 0; // of the current entry
    int CurrentCategory = 0;
    bool ClipboardEmpty = true;
    QString QuestionLabel = QStringLiteral("Question");
    QString CrossRefLabel = QStringLiteral("Cross Reference");
    bool ShowStatus = false, ShowStyle = false, ShowCrossRef = false, ShowBiserial = false, ShowLastUsed = false;
};

struct TActionState {
    bool Enabled = false;
    bool Visible = true;
    bool Checked = false;
    bool Checkable = false;
    QString Caption; // empty: the action keeps its caption
    QString Hint;    // "short|long" or one text for both; empty: the action keeps its hint
};

// The states by action name, and by the popup's sheet menu and item names.
using TActionStates = std::map<QString, TActionState>;

class TQuestionActionRules
{
public:
    // Empty when there is no user: nothing is bound then.
    static TActionStates Compute(const TQuestionViewState &state);

    // One item selected of a non-empty list, with a current question.
    static bool One(const TQuestionViewState &s) { return s.ListCount > 0 && s.HasCurrent && s.SelectedCount == 1; }
    // No current entry, or an active one.
    static bool Active(const TQuestionViewState &s) { return !s.HasCurrentEntry || s.CurrentStatus == qstActive; }
    static bool MultiSheet(const TQuestionViewState &s) { return s.HasCurrentEntry && s.DisplayLanguageCount > 1; }
};
