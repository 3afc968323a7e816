#pragma once
// What the main window's own commands offer, without widgets: their captions and hints in the vocabulary of the
// settings, and which are enabled, shown and ticked for the view shown, the open bank, the focus and the user.
// The window applies them to its action list; the views enable the actions of their own categories.
#include "data/User.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class TDefaults;

enum TMainFormView { mvNone, mvBanks, mvQuestions, mvExaminations, mvUsers };

// An action's caption and hint ("short|long"); unset parts are left as the action has them.
struct TMainActionText {
    QString Name;
    std::optional<QString> Caption;
    std::optional<QString> Hint;
};

struct TMainTexts {
    std::vector<TMainActionText> Actions;
    // The menus named by the vocabulary, by object name.
    std::vector<std::pair<QString, QString>> MenuTitles;
    // The side bar's banks, questions and examinations items.
    QStringList SideBarCaptions;
};

// What the enabling rules look at.
struct TMainWindowState {
    TUserPrivs Rights;
    int UserLevel = 0;
    bool ForceLogon = false;
    bool AuditEnabled = false;
    bool MayEditStyles = false; // the user may change the formatting styles
    TMainFormView View = mvNone;
    bool ExamOpen = false;  // the examination-questions view shows
    bool HaveBank = false;  // a bank is open
    bool EditFocus = false; // an edit control has the focus
    bool ShowButtonText = false;
    bool UsersShowing = false;
};

// One action's state; unset parts are left as the action has them.
struct TMainActionState {
    std::optional<bool> Enabled, Visible, Checked;
};

class TMainActionRules
{
public:
    static TMainTexts Texts(const TDefaults &labels);
    static std::map<QString, TMainActionState> Compute(const TMainWindowState &state);
    // The view categories whose actions are off while their view does not show.
    static const QStringList &ViewCategories();
};
