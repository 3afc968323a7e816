// The main window's own commands without the window: which are offered for the view, the bank, the focus and the
// user, and their captions and hints in the settings' vocabulary.
#include "app/MainActionRules.h"
#include "data/Defaults.h"

#include <gtest/gtest.h>

namespace
{

// Builds the baseline state for the tests below: a user who may only look, with a bank at hand.
// Every other field keeps what TMainWindowState starts with, so a case changes just the field it
// is about. A new default there, or a right granted here, shifts the expectations of all cases
// built on it.
TMainWindowState Viewer(TMainFormView view)
{
    TMainWindowState s;
    s.Rights.CanViewQn = true;
    s.Rights.CanViewBank = true;
    s.View = view;
    s.HaveBank = true;
    return s;
}

// Takes a pointer to member, so one helper reads Enabled, Visible or Checked. A name absent from
// the map fails the test, but a part left unset reads as false: an expected false therefore holds
// both for "set to false" and for "not decided".
bool Is(const std::map<QString, TMainActionState> &states, const char *name,
        std::optional<bool> TMainActionState::*part)
{
    const auto it = states.find(QString::fromLatin1(name));
    EXPECT_NE(it, states.end()) << name;
    return it != states.end() && (it->second.*part).value_or(false);
}

} // namespace

TEST(MainActionRules, BankToolsWorkFromTheBankViewsAndTheExaminationsListOnly)
{
    struct TCase {
        const char *Name;
        TMainWindowState State;
        bool Overview, Reports, ImportStats;
    };
    // Shares its view with the examinations list and differs only in ExamOpen, which is enough to
    // turn the overview and the reports from offered to refused.
    TMainWindowState examOpen = Viewer(mvExaminations);
    examOpen.ExamOpen = true;
    TMainWindowState noBank = Viewer(mvQuestions);
    noBank.HaveBank = false;
    TMainWindowState modifier = Viewer(mvQuestions);
    modifier.Rights.CanModifyQn = true;
    // The three flags follow the order Overview, Reports, ImportStats. Without a bank the
    // questions view loses the overview yet keeps the reports, and CanModifyQn alone turns the
    // last flag from false to true there.
    const TCase cases[] = {
        {"the banks view", Viewer(mvBanks), true, false, false},
        {"the questions view", Viewer(mvQuestions), true, true, false},
        {"the examinations list", Viewer(mvExaminations), true, true, false},
        {"an open examination", examOpen, false, false, false},
        {"the users view", Viewer(mvUsers), false, false, false},
        {"no bank", noBank, false, true, false},
        {"a user who may change questions", modifier, true, true, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto states = TMainActionRules::Compute(c.State);
        EXPECT_EQ(Is(states, "actBankOverview", &TMainActionState::Enabled), c.Overview);
        EXPECT_EQ(Is(states, "actReports", &TMainActionState::Enabled), c.Reports);
        EXPECT_EQ(Is(states, "actImportStats", &TMainActionState::Enabled), c.ImportStats);
        // Derived from the view and not from a column: the open examination has all its tools
        // refused and still expects this command checked.
        EXPECT_EQ(Is(states, "actViewExams", &TMainActionState::Checked), c.State.View == mvExaminations);
    }
}

TEST(MainActionRules, WithLogOnEnforcedTheSystemToolsAreAnAdministratorsAndTheAuditNeedsItsSetting)
{
    struct TCase {
        const char *Name;
        bool ForceLogon;
        int Level;
        bool Audit, Backup;
        // Options and Maintenance are separate columns because CanBackup parts them: the
        // supervisor with that right gets maintenance but still no options. AuditLog serves two
        // commands, which must show and hide together.
        bool Options, Maintenance, AuditLog;
    } const cases[] = {
        {"no log-on: everyone", false, ulNone, true, false, true, true, true},
        {"an administrator", true, ulAdministrator, true, false, true, true, true},
        {"a supervisor", true, ulSupervisor, true, false, false, false, false},
        {"a supervisor who may back up", true, ulSupervisor, true, true, false, true, false},
        {"the audit switched off", false, ulNone, false, false, true, true, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TMainWindowState s = Viewer(mvBanks);
        s.ForceLogon = c.ForceLogon;
        s.UserLevel = c.Level;
        s.AuditEnabled = c.Audit;
        s.Rights.CanBackup = c.Backup;
        const auto states = TMainActionRules::Compute(s);
        EXPECT_EQ(Is(states, "actOptions", &TMainActionState::Visible), c.Options);
        EXPECT_EQ(Is(states, "actDatabaseMaintenance", &TMainActionState::Visible), c.Maintenance);
        EXPECT_EQ(Is(states, "actViewAuditLog", &TMainActionState::Visible), c.AuditLog);
        EXPECT_EQ(Is(states, "actToolsAuditMaintenance", &TMainActionState::Visible), c.AuditLog);
    }
}

TEST(MainActionRules, TheClipboardFollowsAnEditFocusAndChangePasswordTheUsersView)
{
    // Being in the users view is not enough: with View at mvUsers but UsersShowing not yet set,
    // the password command must still be disabled.
    TMainWindowState s = Viewer(mvUsers);
    auto states = TMainActionRules::Compute(s);
    for (const char *name : {"actEditCut", "actEditCopy", "actEditPaste", "actChangePassword"})
        EXPECT_FALSE(Is(states, name, &TMainActionState::Enabled)) << name;
    s.EditFocus = true;
    s.UsersShowing = true;
    states = TMainActionRules::Compute(s);
    for (const char *name : {"actEditCut", "actEditCopy", "actEditPaste", "actChangePassword"})
        EXPECT_TRUE(Is(states, name, &TMainActionState::Enabled)) << name;
}

TEST(MainActionRules, CaptionsAndHintsSpeakTheVocabulary)
{
    // Four different words, so that a text built from the wrong label cannot match by chance.
    TDefaults d;
    d.BankLabel = QStringLiteral("Pool");
    d.QuestionLabel = QStringLiteral("Station");
    d.ExamLabel = QStringLiteral("Circuit");
    d.TestQnLabel = QStringLiteral("Pilot");
    const TMainTexts texts = TMainActionRules::Texts(d);
    auto text = [&texts](const char *name, bool caption) {
        for (const TMainActionText &t : texts.Actions)
            if (t.Name == QLatin1String(name) && (caption ? t.Caption : t.Hint))
                return caption ? *t.Caption : *t.Hint;
        return QStringLiteral("<none>");
    };
    EXPECT_EQ(text("actViewBanks", true), QStringLiteral("&Pools"));
    EXPECT_EQ(text("actViewBanks", false), QStringLiteral("Pools|View list of Pools"));
    EXPECT_EQ(text("actExamQnTest", true), QStringLiteral("Pilot Station"));
    // One hint draws on two labels, the question's in both halves and the examination's in the
    // second.
    EXPECT_EQ(text("actExamQnSelect", false), QStringLiteral("Add Stations|Add Station(s) to the Circuit"));
    EXPECT_EQ(text("actBankNew", true), QStringLiteral("<none>")) << "its caption is its own";
    EXPECT_EQ(texts.SideBarCaptions, QStringList({"Pools", "Stations", "Circuits"}));
    bool examMenu = false;
    // The result is carried along with "or", so the menu may stand anywhere in the list, but name
    // and title must match in the same entry.
    for (const auto &[menu, title] : texts.MenuTitles)
        examMenu = examMenu || (menu == QLatin1String("mnuExam") && title == QLatin1String("&Circuit"));
    EXPECT_TRUE(examMenu);
}
