#pragma once
// The options dialog's knowledge that needs no widget: which box shows which stored setting and how its value
// becomes the box's content and back, the captions the vocabulary builds, and the rules that show, hide and
// enable parts of the pages. The dialog walks these tables; they are tested here without it.
#include "data/Defaults.h"
#include "data/SettingEntries.h"
#include "model/QuestionStyleFactory.h"
#include "util/TLHVDefs.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class TUser;

// What the dialog needs of the bank open in the main window.
struct TOptionsBank {
    QString FileName;
    QString Name;
    TQuestionStyle DefaultStyle = qsSingleCA;
    bool ContainsMultipleStyles = true;
    // Loads the bank's stored settings into the settings object again.
    std::function<void()> LoadConfiguration;
    // Rebuilds the bank's objective lists.
    std::function<void()> BuildObjectiveList;
};

// How a box shows its setting. The shown value is a bool (Check), a text (Text, ComboText, FloatText,
// WholeNumber), an index (ComboIndex, RadioIndex, FieldChoice) or a bit set (OptionBits: the check boxes of a
// group, each box's Tag its member).
enum class TOptionKind {
    Check,
    Text,
    ComboText,
    ComboIndex,
    RadioIndex,
    FloatText,
    WholeNumber,
    FieldChoice,
    OptionBits
};

class TOptionsRules;

// One box bound to one stored setting: the setting's declaration (by its field), how the box shows it, the
// box's caption (a check box's text, an edit box's label; built from the vocabulary where it names one), and when
// the box is shown and may be changed, with the label that shows and hides with it. The dialog makes, names and
// places the box from this row (shell/OptionsBoxes), so a page names no bound box itself.
struct TOptionBinding {
    const char *Control;
    const TSettingEntry &(*Setting)();
    TOptionKind Kind = TOptionKind::Check;
    // The stored values of a FieldChoice list, in the order of its items.
    const QStringList &(*Choices)() = nullptr;
    QString (*Caption)(const TDefaults &defaults) = nullptr;
    bool (*Shown)(const TOptionsRules &rules) = nullptr;
    bool (*Enabled)(const TOptionsRules &rules) = nullptr;
    const char *Label = nullptr;
};

// Every bound box, page by page. Two boxes showing one setting (the Skill and Subject labels of the Fields and
// Objectives pages) are both listed; the later one's value is the one stored.
const std::vector<TOptionBinding> &OptionBindings();
// The stored setting of a binding; throws std::logic_error when the binding names none that is written.
const TSettingEntry &SettingOf(const TOptionBinding &binding);
// The binding of a box, null for a box that shows no setting; the caption its binding gives it (empty for none).
const TOptionBinding *BindingOf(const QString &control);
QString OptionCaption(const QString &control, const TDefaults &defaults);
// The setting's value as the box shows it, and the box's value written back into the setting.
QVariant OptionShown(const TOptionBinding &binding, const TDefaults &defaults);
void StoreOption(const TOptionBinding &binding, TDefaults &defaults, const QVariant &shown);

// The boxes and labels whose caption the vocabulary builds, with the caption: the bound boxes' own and the rest.
struct TOptionCaption {
    const char *Control;
    QString Caption;
};
std::vector<TOptionCaption> OptionCaptions(const TDefaults &defaults, const TOptionsBank *bank);

// Which boxes are shown and which may be changed.
class TOptionsRules
{
public:
    TOptionsRules(const TDefaults &defaults, const TOptionsBank *bank, const TUser *user)
        : fDefaults(defaults), fBank(bank), fUser(user)
    {
    }

    const TDefaults &Settings() const { return fDefaults; }
    bool Osce() const { return fBank && QuestionStyleTraits(fBank->DefaultStyle).Station; }
    // The label the station box shows (none without a bank), and the one OK stores it in: only the styles that
    // have stations or options name one.
    QString TDefaults::*StationLabelShown() const;
    QString TDefaults::*StationLabelStored() const;
    bool LogonEditable() const;
    bool AuditEditable() const;
    bool DeletedShown() const;
    // The drop-down lists box is pointless once the objectives table takes over the skill and subject lists.
    bool ListsShown(bool objectivesTable) const { return !(fDefaults.ObjectivesTable && objectivesTable); }
    bool OmittedShown() const { return !fDefaults.OmitLabel.isEmpty(); }
    static bool LockStatusEditable(bool changeStatus, bool haveStatuses) { return changeStatus && haveStatuses; }
    static bool CategoryLevelEditable(bool groupEnabled, int subTestIndex) { return groupEnabled && subTestIndex == 1; }
    // Only the two feedback fields hold texts with a style.
    static bool FeedbackStyleEditable(bool groupEnabled, int feedbackIndex)
    {
        return groupEnabled && (feedbackIndex == 1 || feedbackIndex == 2);
    }
    // The bank's objective lists are rebuilt when OK turns on the drop-down lists or the objectives table.
    bool RebuildsObjectives(bool lists, bool objectivesTable) const
    {
        return fBank && ((lists && !fDefaults.DropDownLists) || (objectivesTable && !fDefaults.ObjectivesTable));
    }

private:
    const TDefaults &fDefaults;
    const TOptionsBank *fBank;
    const TUser *fUser;
};
