/*
 * Settles the state of each command once, in the constructor, as a visible and enabled pair stored
 * under the command's name; later lookups only read that map. The version lists are built on
 * demand from the row, which is kept as a pointer, so the row must outlive the rules. The two
 * functions at the end stand alone and check numbers for the dialogs.
 */
#include "exam/ExamChildLogic.h"

#include "data/User.h"
#include "util/TLHVDefs.h"

#include <algorithm>

TExamActionRules::TExamActionRules(const TExamRow *row, bool hasBank, const TUser &user, bool auditEnabled,
                                   bool forceLogon)
    : fRow(row)
{
    // A null row makes each of the flags below false, so on an empty list only New and the audit
    // log can still be enabled.
    const TUserPrivs &may = user.Privileges();
    const bool selected = row && !row->Deleted();
    const bool withBank = selected && hasBank;
    const bool free = row && !row->InUse;
    const bool stored = row && row->Stored();
    const bool locked = row && row->Status == esActive;
    // Visibility is folded into the enabled state, so a hidden command is never enabled, whatever
    // its caller passes.
    auto set = [this](const char *name, bool visible, bool enabled) {
        fStates[QString::fromLatin1(name)] = {visible, visible && enabled};
    };
    // A row in use turns this off, yet leaves actExamEdit enabled.
    fEditMode = may.CanModifyExam && free;
    set("actExamEdit", true, withBank && (may.CanViewExam || may.CanModifyExam));
    set("actExamNew", true, may.CanCreateExam && hasBank);
    const bool deletable = selected && free && may.CanDeleteExam;
    set("actExamDelete", true, deletable);
    set("mnuExamDeleteVersion", stored, deletable);
    // Restoring undoes a delete, so it takes the same right, and an examination someone has open stays as it is.
    set("actExamUndelete", true, row && row->Deleted() && free && may.CanDeleteExam);
    set("actExamViewAuditLog", auditEnabled && (!forceLogon || user.UserLevel() == ulAdministrator), true);
    set("actExamSaveAs", true, withBank && free && may.CanCreateExam);
    // Shared by the plain command and its version menu; stored decides which of the two shows.
    const bool openable = withBank && free && may.CanViewExam;
    set("actExamOpen", !stored, openable);
    set("mnuExamOpenVersion", stored, openable);
    set("actExamOverview", true, openable);
    // A stored version of an examination without questions would hold nothing.
    set("actExamNewVersion", true, withBank && free && may.CanModifyExam && locked && row->Questions > 0);
    set("actExamVersionReport", stored, withBank && may.CanViewExam);
    set("actExamPrint", !stored, openable);
    set("mnuExamPrintVersion", stored, openable);
    set("actExamLock", true, selected && free && may.CanModifyExam && !locked);
    set("actExamUnlock", true, selected && free && may.CanModifyExam && locked);
    set("actExamExport", true, withBank && free && may.CanModifyExam && locked);
    set("actExamImport", true, withBank && free && may.CanModifyExam && locked);
}

TExamActionState TExamActionRules::State(const QString &name) const
{
    const auto found = fStates.find(name);
    // An unknown name is hidden and disabled, unlike a default TExamActionState, which is visible.
    return found == fStates.end() ? TExamActionState{false, false} : found->second;
}

std::vector<int> TExamActionRules::DeletableVersions() const
{
    std::vector<int> versions;
    for (int v = 0; fRow && v <= fRow->HighestVersion(); ++v)
        versions.push_back(v);
    return versions;
}

std::vector<int> TExamActionRules::OpenableVersions() const
{
    std::vector<int> versions;
    // Starts at -1, the working copy; with a highest version of 1 the list is -1, 0, 1.
    for (int v = -1; fRow && fRow->Stored() && v <= fRow->HighestVersion(); ++v)
        versions.push_back(v);
    return versions;
}

bool ParseWholeNumber(const QString &text, int &value, int low, int high)
{
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok);
    ok = ok && parsed >= low && parsed <= high;
    // On failure value keeps what it held.
    if (ok)
        value = parsed;
    return ok;
}

bool TestQuestionsFit(int questions, int firstTestPosition, int testQuestions)
{
    // With 50 questions and first position 41, 10 test questions end at 50 and fit; 11 would end
    // at 51.
    return questions >= firstTestPosition + testQuestions - 1;
}
