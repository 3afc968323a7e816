/*
 * Checks the table that ties option controls to settings, and the rules that decide which options
 * apply to a bank and a user. Binding() finds a table row by its control name; OptionShown turns a
 * setting into what the box displays, and StoreOption takes a shown value back into a TDefaults.
 * The tests work on plain TDefaults, TOptionsBank and TUser objects, so no dialog or database is
 * involved. TOptionsRules is built anew for each question from the current state of those objects.
 */
#include "shell/OptionsRules.h"
#include "data/User.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

const TOptionBinding &Binding(const char *control)
{
    for (const TOptionBinding &binding : OptionBindings())
        if (std::strcmp(binding.Control, control) == 0)
            return binding;
    // A name missing from the table throws, so a misspelt control fails its test instead of
    // quietly using another row.
    throw std::logic_error(control);
}

TEST(OptionBindings, EveryBoxNamesAWrittenSettingOnce)
{
    QStringList controls;
    for (const TOptionBinding &binding : OptionBindings()) {
        EXPECT_NO_THROW(SettingOf(binding)) << binding.Control;
        EXPECT_FALSE(controls.contains(binding.Control)) << binding.Control;
        controls << binding.Control;
    }
    // This binding is made up on the spot and is not in the table. SettingOf has to throw for it,
    // which shows that the EXPECT_NO_THROW above can fail.
    EXPECT_THROW(SettingOf({"edtNone", &SettingEntryOf<&TDefaults::QuestionLabel>, TOptionKind::Text}),
                 std::logic_error);
}

// Each kind of box round trip: the value as shown, and what storing a shown value leaves in the setting.
TEST(OptionBindings, ValuesBecomeBoxContentsAndBack)
{
    TDefaults d;
    d.LiveFacilityLow = 0.25;
    // NaN means that no limit is set. It is shown as an empty box, and text that is not a number
    // is stored as NaN again.
    d.LiveFacilityHigh = NAN;
    d.SubTestLevel = 3;
    // The combo box works with an index, so the name skill is shown as 3.
    d.SubTestField = "skill";
    d.FeedbackTextStyle = tsHTML;
    d.QTIImportOptions = 5;
    EXPECT_EQ(OptionShown(Binding("edtFacilityLow"), d).toString(), "0.25");
    EXPECT_EQ(OptionShown(Binding("edtFacilityHigh"), d).toString(), "");
    EXPECT_EQ(OptionShown(Binding("edtCatLevel"), d).toString(), "3");
    EXPECT_EQ(OptionShown(Binding("cbxSubTests"), d).toInt(), 3);
    EXPECT_EQ(OptionShown(Binding("rgpFeedback"), d).toInt(), int(tsHTML));
    EXPECT_EQ(OptionShown(Binding("grpQTIImport"), d).toInt(), 5);

    // Input that does not fit falls back to a fixed value: a level of -2 or x becomes 1, and an
    // index of -1, meaning no selection, gives objective or plain text. Spaces around a number are
    // dropped.
    const struct {
        const char *control;
        QVariant shown;
        std::function<bool(const TDefaults &)> stored;
    } cases[] = {
        {"edtFacilityLow", QString("abc"), [](const TDefaults &d) { return std::isnan(d.LiveFacilityLow); }},
        {"edtFacilityHigh", QString(" 0.5 "), [](const TDefaults &d) { return d.LiveFacilityHigh == 0.5; }},
        {"edtCatLevel", QString("-2"), [](const TDefaults &d) { return d.SubTestLevel == 1; }},
        {"edtCatLevel", QString("x"), [](const TDefaults &d) { return d.SubTestLevel == 1; }},
        {"cbxSubTests", 5, [](const TDefaults &d) { return d.SubTestField == "objective"; }},
        {"cbxSubTests", -1, [](const TDefaults &d) { return d.SubTestField == "objective"; }},
        {"rgpFeedback", -1, [](const TDefaults &d) { return d.FeedbackTextStyle == tsPlain; }},
        {"cbxLanguage", 4, [](const TDefaults &d) { return d.ExportLanguage == lnItalian; }},
        {"grpXMLOptions", 2, [](const TDefaults &d) { return d.QTIExportOptions == 2; }},
        {"edtObjSkill", QString("Ability"), [](const TDefaults &d) { return d.SkillLabel == "Ability"; }},
        {"chkShowSidebar", false, [](const TDefaults &d) { return !d.ShowSidebar; }},
    };
    // The cases share one TDefaults, so each check looks at just the setting that its own case
    // stores.
    for (const auto &c : cases) {
        StoreOption(Binding(c.control), d, c.shown);
        EXPECT_TRUE(c.stored(d)) << c.control << " " << c.shown.toString().toStdString();
    }
}

TEST(OptionsRules, TheBankStyleAndTheUserDecideWhatIsShownAndStored)
{
    TDefaults d;
    TOptionsBank bank;
    TUser user;
    EXPECT_EQ(TOptionsRules(d, nullptr, &user).StationLabelShown(), nullptr);
    bank.DefaultStyle = qsOSCE;
    // The rules answer with a pointer to a TDefaults member, or nullptr when no label applies.
    EXPECT_EQ(TOptionsRules(d, &bank, &user).StationLabelStored(), &TDefaults::StationLabel);
    bank.DefaultStyle = qsSingleCA;
    bank.ContainsMultipleStyles = false;
    EXPECT_EQ(TOptionsRules(d, &bank, &user).StationLabelShown(), &TDefaults::OptionLabel);
    // A label can be shown without being stored: a bank with the single style qsSingleCA displays
    // OptionLabel but must not write it back.
    EXPECT_EQ(TOptionsRules(d, &bank, &user).StationLabelStored(), nullptr);
    bank.DefaultStyle = qsExtended;
    EXPECT_EQ(TOptionsRules(d, &bank, &user).StationLabelStored(), &TDefaults::OptionLabel);

    d.ForceLogon = true;
    EXPECT_FALSE(TOptionsRules(d, &bank, &user).LogonEditable());
    user.Privileges().CanEditUser = true;
    EXPECT_TRUE(TOptionsRules(d, &bank, &user).LogonEditable());
    // The right to edit users unlocks the log-on option but not the audit option, which needs the
    // administrator level as well.
    EXPECT_FALSE(TOptionsRules(d, &bank, &user).AuditEditable());
    user.SetUserLevel(ulAdministrator);
    EXPECT_TRUE(TOptionsRules(d, &bank, &user).AuditEditable());

    d.DropDownLists = true;
    EXPECT_FALSE(TOptionsRules(d, &bank, &user).RebuildsObjectives(true, false));
    EXPECT_TRUE(TOptionsRules(d, &bank, &user).RebuildsObjectives(false, true));
    // The same arguments gave true with a bank, so the missing bank alone makes this false.
    EXPECT_FALSE(TOptionsRules(d, nullptr, &user).RebuildsObjectives(false, true));
    EXPECT_TRUE(TOptionsRules::FeedbackStyleEditable(true, 2));
    EXPECT_FALSE(TOptionsRules::FeedbackStyleEditable(true, 3));
    EXPECT_FALSE(TOptionsRules::CategoryLevelEditable(false, 1));
}

} // namespace
