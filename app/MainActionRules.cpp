/*
 * Works out, as plain data, what the main window's commands say and how they stand. One half turns
 * the settings' labels into captions, hints and titles; the other turns a snapshot of the window
 * into enabled, shown and ticked flags. No state is kept between calls and no widget is touched,
 * so the caller has to apply the results. Everything is addressed by name, and the action names
 * have to match those in the table of app/MainActions.cpp.
 */
#include "app/MainActionRules.h"

#include "data/Defaults.h"

// Plurals are made by appending "s" to a label, so labels are expected in the singular: "Bank"
// gives the caption "&Banks" and the hint "Banks|View list of Banks".
TMainTexts TMainActionRules::Texts(const TDefaults &d)
{
    TMainTexts t;
    const QString bank = d.BankLabel, qn = d.QuestionLabel, exam = d.ExamLabel, cat = d.CategoryLabel;
    const QString man = d.ManifestLabel, item = d.ItemLabel, testQn = d.TestQnLabel, cross = d.CrossRefLabel;
    // An action with both a new caption and a new hint gets two entries, one from each helper.
    // Both have to be applied, and the unset half of one must not wipe what the other set.
    auto cap = [&t](const char *name, const QString &caption) {
        t.Actions.push_back({QString::fromLatin1(name), caption, std::nullopt});
    };
    auto hint = [&t](const char *name, const QString &text) {
        t.Actions.push_back({QString::fromLatin1(name), std::nullopt, text});
    };
    auto menu = [&t](const char *name, const QString &title) {
        t.MenuTitles.emplace_back(QString::fromLatin1(name), title);
    };
    // The ampersand marks the next letter as the mnemonic, so the access key follows the label's
    // first letter and changes with the vocabulary.
    cap("actViewBanks", "&" + bank + "s");
    hint("actViewBanks", bank + "s|View list of " + bank + "s");
    menu("mnuBank", "&" + bank);
    hint("actBankNew", "New " + bank + "|Create a new " + bank);
    hint("actBankOpen", "Open " + bank + "|Open the selected " + bank);
    hint("actBankSaveAs", "Copy " + bank + "|Copy the selected " + bank);
    hint("actBankEdit", "Edit " + bank + "|Edit the selected " + bank);
    hint("actBankDelete", "Delete " + bank + "|Delete the selected " + bank);
    cap("actBankOverview", bank + " Overview");
    hint("actBankOverview", bank + " Overview|" + bank + " Overview Report");
    cap("actSelectionWizard", qn + " Selector");
    cap("actViewQuestions", "&" + qn + "s");
    hint("actViewQuestions", qn + "s|View list of " + qn + "s");
    menu("mnuCategory", "&" + cat);
    hint("actAddCategory", "Add " + cat + "|Add child " + cat);
    hint("actDeleteCategory", "Delete " + cat + "|Delete selected " + cat);
    hint("actEditCategory", "Edit " + cat + "|Edit " + cat + " text");
    menu("mnuQuestion", "&" + qn);
    hint("actAddQuestion", "Add " + qn + "|Add a new " + qn);
    hint("actDeleteQuestion", "Remove " + qn + "|Remove the selected " + qn);
    hint("actEditQuestion", "Edit " + qn + "|Edit the selected " + qn);
    hint("actDuplicateQuestion", "Duplicate " + qn + "|Duplicate the selected " + qn);
    hint("actFindQuestion", "Find " + qn + "|Find " + qn);
    hint("actImportQuestion", "Import " + qn + "|Import " + qn + " from Microsoft Word");
    hint("actCutQuestion", "Cut " + qn + "|Cut " + qn);
    hint("actCopyQuestion", "Copy " + qn + "|Copy " + qn);
    hint("actPasteQuestion", "Paste " + qn + "|Paste " + qn);
    hint("actSelectAllQuestion", "Select All " + qn + "s|Select All " + qn + "s");
    cap("actShowStyle", qn + " Style");
    cap("actShowCrossRef", cross);
    cap("actViewExams", "&" + exam + "s");
    hint("actViewExams", exam + "s|View list of " + exam + "s");
    menu("mnuExam", "&" + exam);
    hint("actExamNew", "New " + exam + "|Create a new " + exam);
    hint("actExamOpen", "Open " + exam + "|Open the selected " + exam);
    hint("actExamSaveAs", "Copy " + exam + "|Copy the selected " + exam);
    hint("actExamEdit", "Edit " + exam + "|Edit the selected " + exam);
    hint("actExamDelete", "Delete " + exam + "|Delete the selected " + exam);
    hint("actExamPrint", "Print " + exam + "|Print the selected " + exam);
    hint("actExamLock", "Lock " + exam + "|Lock the selected " + exam);
    hint("actExamUnlock", "Unlock " + exam + "|Unlock the selected " + exam);
    menu("mnuManifest", "&" + man);
    hint("actManifestNew", "New " + man + "|Create a new " + man);
    hint("actManifestDelete", "Delete " + man + "|Delete the selected " + man);
    hint("actManifestEdit", "Edit " + man + "|Edit the selected " + man);
    hint("actManifestOpen", "Open " + man + "|Open the selected " + man);
    hint("actManifestAddExam", "Add " + exam + "|Add " + exam + " to " + man);
    hint("actManifestRemoveExam", "Remove " + exam + "|Remove " + exam + " from " + man);
    hint("actManifestExamUp", "Up|Move the " + exam + " up");
    hint("actManifestExamDown", "Down|Move the " + exam + " down");
    hint("actManifestExport", "Export " + man + "|Export " + man + " to Ferncast");
    hint("actManifestImport", "Import " + man + "|Import " + man + " Statistics from Ferncast");
    menu("mnuExamQn", "&" + qn);
    hint("actExamQnSelect", "Add " + qn + "s|Add " + qn + "(s) to the " + exam);
    hint("actExamQnRemove", "Remove " + qn + "|Remove " + qn + " from the " + exam);
    hint("actExamQnView", "View " + qn + "|View " + qn + " details");
    cap("actExamQnItems", item + "s");
    hint("actExamQnItems", "Show Chosen " + item + "s");
    hint("actExamQnMoveUp", "Move " + qn + " Up");
    hint("actExamQnMoveDown", "Move " + qn + " Down");
    hint("actExamQnMove", "Move " + qn + "(s)");
    hint("actExamQnRandomise", "Randomise " + qn + " Order");
    cap("actExamQnTest", testQn + " " + qn);
    hint("actExamQnTest", testQn + " " + qn + "|Set " + qn + " as " + testQn + " " + qn);
    cap("actExamQnShowBankNo", bank + " " + qn + " Numbers");
    hint("actExamQnShowBankNo", "Show " + bank + " " + qn + " Numbers");
    cap("actExamQnShowTestQns", testQn + " " + qn + "s");
    hint("actExamQnShowTestQns", "Show " + testQn + " " + qn + "s");
    // These captions carry no names; their position alone says which item they belong to, so the
    // order banks, questions, examinations has to stay.
    t.SideBarCaptions = {bank + "s", qn + "s", exam + "s"};
    return t;
}

// Only the parts decided here are set. An action missing from the map, or a part left unset, means
// "leave as it is", not "off": actOptions, for example, gets Visible but neither Enabled nor
// Checked.
std::map<QString, TMainActionState> TMainActionRules::Compute(const TMainWindowState &s)
{
    std::map<QString, TMainActionState> a;
    // The map's operator[] creates the entry on first use with all three parts unset, so each
    // helper fills in just its own part.
    auto enabled = [&a](const char *name, bool on) { a[QString::fromLatin1(name)].Enabled = on; };
    auto visible = [&a](const char *name, bool on) { a[QString::fromLatin1(name)].Visible = on; };
    auto checked = [&a](const char *name, bool on) { a[QString::fromLatin1(name)].Checked = on; };
    const TUserPrivs &rights = s.Rights;
    // The bank-wide tools work from the banks and questions views and from the examinations list, not from an
    // open examination.
    const bool examsList = s.View == mvExaminations && !s.ExamOpen;
    // With a bank open and CanViewQn held, this is on in the examinations list, but goes off once
    // an examination is open, because examsList is then false.
    enabled("actBankOverview",
            s.HaveBank && rights.CanViewQn && (s.View == mvBanks || s.View == mvQuestions || examsList));
    // Unlike the overview, importing statistics and the reports need no open bank, and both are
    // off in the banks view.
    enabled("actImportStats", rights.CanModifyQn && (s.View == mvQuestions || examsList));
    enabled("actReports", rights.CanViewBank && (s.View == mvQuestions || examsList));
    // With log-on enforced the system's settings are an administrator's.
    const bool notAdmin = s.ForceLogon && s.UserLevel != ulAdministrator;
    // Without enforced log-on notAdmin is false at any user level, so the options then show for
    // everyone.
    visible("actOptions", !notAdmin);
    visible("actFormatting", s.MayEditStyles);
    // The backup right is enough by itself: a user below administrator under enforced log-on still
    // sees database maintenance when CanBackup is set.
    visible("actDatabaseMaintenance", !(notAdmin && !rights.CanBackup));
    // Both conditions must hold for the audit commands to show; with auditing off they are hidden
    // from administrators too.
    const bool auditHidden = !s.AuditEnabled || notAdmin;
    visible("actViewAuditLog", !auditHidden);
    visible("actToolsAuditMaintenance", !auditHidden);
    for (const char *name : {"actEditCut", "actEditCopy", "actEditPaste"})
        enabled(name, s.EditFocus);
    // View holds a single value, so at most one of these four is ticked, and none for mvNone.
    checked("actViewBanks", s.View == mvBanks);
    checked("actViewQuestions", s.View == mvQuestions);
    checked("actViewExams", s.View == mvExaminations);
    checked("actViewUsers", s.View == mvUsers);
    checked("actViewLabels", s.ShowButtonText);
    // Change Password has no view of its own to turn it back on: it is usable while the users view shows.
    enabled("actChangePassword", s.UsersShowing);
    return a;
}

// The strings must equal the action table's categories letter for letter, including the singular
// "Manifest". File, Edit, View, Options, Tools, Help and the empty category are left out, as they
// belong to no single view; the commands that switch views have the empty one and so stay out of
// this rule.
const QStringList &TMainActionRules::ViewCategories()
{
    static const QStringList categories = {"Banks", "Categories", "ExamQns", "Exams", "Manifest", "Questions", "Users"};
    return categories;
}
