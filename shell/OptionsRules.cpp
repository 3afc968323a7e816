#include "shell/OptionsRules.h"

#include "data/User.h"
#include "shell/OptionsStore.h"
#include "util/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace
{

using S = TSettingScope;
using K = TOptionKind;

// The field's value as a variant: bool, int (enumerations by their number), text or double.
QVariant FieldValue(const TSettingEntry &entry, const TDefaults &d)
{
    return std::visit(
        [&](auto field) -> QVariant {
            if constexpr (std::is_same_v<decltype(field), TEnumField>)
                return field.Get(d);
            else
                return QVariant::fromValue(d.*field);
        },
        entry.Field);
}

void SetFieldValue(const TSettingEntry &entry, TDefaults &d, const QVariant &value)
{
    std::visit(
        [&](auto field) {
            if constexpr (std::is_same_v<decltype(field), TEnumField>)
                field.Set(d, std::clamp(value.toInt(), 0, field.Last));
            else
                d.*field = value.value<std::remove_reference_t<decltype(d.*field)>>();
        },
        entry.Field);
}

QString FloatBoxText(double value)
{
    return std::isnan(value) ? QString() : FormatFloatText(4, QString(), false, true, value);
}

double FloatBoxValue(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : NAN;
}

} // namespace

const std::vector<TOptionBinding> &OptionBindings()
{
    static const std::vector<TOptionBinding> bindings = {
        // Appearance
        {"chkShowSidebar", S::Machine, "Form", "Sidebar"},
        {"chkShowToolbars", S::Machine, "Form", "Toolbar"},
        {"chkShowLabels", S::Machine, "Form", "ButtonText"},
        {"chkUseWord", S::Machine, "Editor", "Word"},
        {"chkShowSubTests", S::Bank, "Exams", "SubTests"},
        // Behaviour
        {"chkCategorySort", S::Global, "Category", "Sort"},
        {"QuestionTitleFromQuestionTextCheckBox", S::Global, "Question", "Title"},
        {"chkQuestionText", S::Global, "Question", "Validate"},
        {"cbIgnoreEmptyText", S::Global, "Question", "IgnoreEmptyText"},
        {"cbAskBeforeClose", S::User, "Display", "AskBeforeClose"},
        {"chkFeedback", S::Global, "Question", "Feedback"},
        {"chkItemKeywords", S::Global, "Question", "Item Keywords"},
        {"chkLists", S::Global, "Question", "Drop Down"},
        {"chkObjectives", S::Bank, "Question", "Objectives"},
        {"chkShowOmitted", S::Bank, "Questions", "Show Omit"},
        {"cbAngoffMean", S::Global, "Questions", "AngoffMean"},
        // Objects
        {"edtBank", S::Global, "Labels", "Bank", K::Text},
        {"edtExam", S::Global, "Labels", "Exam", K::Text},
        {"edtQuestion", S::Bank, "Labels", "Question", K::Text},
        {"edtCategory", S::Bank, "Labels", "Category", K::Text},
        {"edtItem", S::Bank, "Labels", "Item", K::Text},
        {"edtManifest", S::Global, "Labels", "Manifest", K::Text},
        {"chkManifest", S::Global, "Manifests", "Show"},
        // Description
        {"edtTest", S::Bank, "Labels", "Test Question", K::Text},
        {"edtOmit", S::Bank, "Labels", "Omit", K::Text},
        {"edtPosFeedback", S::Bank, "Labels", "Positive Feedback", K::Text},
        {"edtNegFeedback", S::Bank, "Labels", "Negative Feedback", K::Text},
        {"edtStatsSubject", S::Bank, "Labels", "Statistics Subject", K::Text},
        {"chkStatsSubject", S::Bank, "Labels", "Show Stats Subject"},
        {"edtStatsFilter", S::Bank, "Labels", "Statistics Filter", K::Text},
        {"chkStatsFilter", S::Bank, "Labels", "Show Stats Filter"},
        // Fields
        {"edtCorrect", S::Bank, "Labels", "Correct", K::Text},
        {"edtSubject", S::Bank, "Labels", "Subject", K::Text},
        {"edtSkill", S::Bank, "Labels", "Skill", K::Text},
        {"edtEquipment", S::Bank, "Labels", "Equipment", K::Text},
        {"edtPersonnel", S::Bank, "Labels", "Personnel", K::Text},
        {"edtSynopsis", S::Bank, "Labels", "Synopsis", K::Text},
        {"edtCrossRef", S::Bank, "Labels", "CrossRef", K::Text},
        {"edtPassMark", S::Bank, "Labels", "Pass Mark", K::Text},
        {"edtCCTScore", S::Bank, "Labels", "CCT Score", K::Text},
        // Objectives
        {"edtObjDomain", S::Bank, "Labels", "Domain", K::Text},
        {"edtObjCourse", S::Bank, "Labels", "Course", K::Text},
        {"edtObjSkill", S::Bank, "Labels", "Skill", K::Text},
        {"edtObjSubject", S::Bank, "Labels", "Subject", K::Text},
        {"edtObjObjective", S::Bank, "Labels", "Objective", K::Text},
        // Review
        {"chkWriterCode", S::Bank, "Labels", "ShowWriterCode"},
        {"chkAccessNo", S::Bank, "Labels", "ShowAccessNo"},
        {"chkStage2Ref", S::Bank, "Labels", "ShowStage2Ref"},
        {"chkProofReadingQA", S::Bank, "Labels", "ShowProofReadingQA"},
        {"chkSyllabusQA", S::Bank, "Labels", "ShowSyllabusQA"},
        {"chkStructuralQA", S::Bank, "Labels", "ShowStructuralQA"},
        {"edtWriterCode", S::Bank, "Labels", "WriterCode", K::Text},
        {"edtAccessNo", S::Bank, "Labels", "AccessNo", K::Text},
        {"edtStage2Ref", S::Bank, "Labels", "Stage2Ref", K::Text},
        {"edtProofReadingQA", S::Bank, "Labels", "ProofReadingQA", K::Text},
        {"edtSyllabusQA", S::Bank, "Labels", "SyllabusQA", K::Text},
        {"edtStructuralQA", S::Bank, "Labels", "StructuralQA", K::Text},
        // Export
        {"cbxSubTests", S::Bank, "Export", "SubTest", K::FieldChoice, &SubTestFieldValues},
        {"edtCatLevel", S::Bank, "Export", "SubTestLevel", K::WholeNumber},
        {"cbxFeedback", S::Bank, "Export", "Feedback", K::FieldChoice, &FeedbackFieldValues},
        {"rgpFeedback", S::Bank, "Export", "Feedback Text", K::RadioIndex},
        {"cbxLanguage", S::Bank, "Export", "Language", K::ComboIndex},
        {"rgpTextStyle", S::Bank, "Export", "Text Style", K::RadioIndex},
        {"rgpImageStyle", S::Bank, "Export", "Image Style", K::RadioIndex},
        {"grpXMLOptions", S::Global, "Export", "QTI", K::OptionBits},
        // Import
        {"chkCopyFeedback", S::Global, "Import", "CopyFeedback"},
        {"chkQuestionStatus", S::Global, "Import", "Check"},
        {"cbxLiveStatus", S::Global, "Import", "LiveStatus", K::ComboText},
        {"cbxReviewStatus", S::Global, "Import", "ReviewStatus", K::ComboText},
        {"edtFacilityLow", S::Global, "Import", "Live Facility Low", K::FloatText},
        {"edtFacilityHigh", S::Global, "Import", "Live Facility High", K::FloatText},
        {"edtPointBiser", S::Global, "Import", "Live Biserial", K::FloatText},
        {"grpQTIImport", S::Global, "Import", "QTI", K::OptionBits},
        // Status
        {"chkLock", S::Global, "Questions", "Lock"},
        {"chkChangeStatus", S::Global, "Questions", "Change Status"},
        {"cbxLock", S::Global, "Questions", "Lock Status", K::ComboText},
        {"cbxUnlock", S::Global, "Questions", "Unlock Status", K::ComboText},
        {"cbxTestQns", S::Global, "Questions", "Test Question Status", K::ComboText},
        {"cmbNewStatus", S::Global, "Questions", "New Question Status", K::ComboText},
    };
    return bindings;
}

const TSettingEntry &SettingOf(const TOptionBinding &binding)
{
    for (const TSettingEntry &entry : AllSettingEntries())
        if (entry.WrittenBy != TSettingWrite::Never && entry.Scope == binding.Scope &&
            std::strcmp(entry.Section, binding.Section) == 0 && std::strcmp(entry.Key, binding.Key) == 0)
            return entry;
    // A box bound to something never saved would lose what the user typed at the next start.
    throw std::logic_error(std::string("no stored setting for the box ") + binding.Control);
}

QVariant OptionShown(const TOptionBinding &binding, const TDefaults &d)
{
    const QVariant value = FieldValue(SettingOf(binding), d);
    switch (binding.Kind) {
    case K::FloatText:
        return FloatBoxText(value.toDouble());
    case K::WholeNumber:
        return QString::number(value.toInt());
    case K::FieldChoice:
        return int(binding.Choices().indexOf(value.toString()));
    default:
        return value;
    }
}

void StoreOption(const TOptionBinding &binding, TDefaults &d, const QVariant &shown)
{
    const TSettingEntry &entry = SettingOf(binding);
    switch (binding.Kind) {
    case K::FloatText:
        SetFieldValue(entry, d, FloatBoxValue(shown.toString()));
        break;
    case K::WholeNumber:
        if (const std::optional<int> number = ParseCategoryLevel(shown.toString()))
            SetFieldValue(entry, d, *number);
        break;
    case K::FieldChoice:
        // No choice made keeps the stored field.
        if (shown.toInt() >= 0 && shown.toInt() < binding.Choices().size())
            SetFieldValue(entry, d, binding.Choices().at(shown.toInt()));
        break;
    case K::ComboIndex:
    case K::RadioIndex:
        SetFieldValue(entry, d, std::max(0, shown.toInt()));
        break;
    default:
        SetFieldValue(entry, d, shown);
    }
}

std::vector<TOptionCaption> OptionCaptions(const TDefaults &d, const TOptionsBank *bank)
{
    const QString s = QStringLiteral("s");
    std::vector<TOptionCaption> captions = {
        {"lblQuestionFont", d.QuestLabel + " Number"},
        {"lblItemFont", d.ItemLabel + " Number"},
        {"chkTestQns", "Show " + d.TestQnLabel + ' ' + d.QuestLabel + s},
        {"chkShowSubTests", "Show sub-tests with " + d.ExamLabel},
        {"lblCategoryList", d.CategoryLabel + " List"},
        {"chkCategorySort", "Sort " + d.CategoryLabel + " List in Alphabetical Order (original order is lost)"},
        {"QuestionTitleFromQuestionTextCheckBox",
         "Copy First Line of " + d.QuestLabel + " Text to " + d.QuestLabel + " Title"},
        {"chkQuestionText", "Validate " + d.QuestLabel + " and " + d.ItemLabel + " Text"},
        {"cbIgnoreEmptyText", "Do not warn of empty " + d.QuestLabel + " Header"},
        {"chkFeedback", "Show " + d.QuestionLabel + " and " + d.ItemLabel + " Feedback Text"},
        {"chkItemKeywords", "Show " + d.ItemLabel + ' ' + d.CategoryLabel + " and Keywords"},
        {"cbDeletedVisible", "Show Deleted " + d.BankLabel + "s/" + d.QuestionLabel + "s/" + d.ExamLabel + s},
        {"chkLists", d.SkillLabel + " and " + d.SubjectLabel + " boxes are drop-down lists"},
        {"lblShowOmitted", d.QuestionLabel + s},
        {"chkShowOmitted", "Show Omitted " + d.QuestionLabel + s},
        {"lblDescription", d.QuestionLabel + " Descriptions:"},
        {"lMarkerQuestion", d.QuestionLabel},
        {"lblFeedback", d.QuestionLabel + " Feedback:"},
        {"lblFacility", d.GetCellValueName(d.OverviewCellValue)},
        {"lblDiscrim", QStringLiteral("Point-Biserial")},
        {"lblCatLevel", d.CategoryLabel + " Level"},
        {"chkCopyFeedback", "Copy Feedback from previous " + d.ItemLabel + " if blank"},
        {"lblStatus", d.QuestionLabel + " Status"},
        {"lblNewStatus", "Default New " + d.QuestionLabel + " Status"},
        {"chkLock", "Lock " + d.QuestionLabel + " when Locking " + d.ExamLabel},
        {"chkChangeStatus", "Change " + d.QuestionLabel + " Status when Locking " + d.ExamLabel},
        {"lblTestQnStatus", d.TestQnLabel + ' ' + d.QuestionLabel + "s have Status"},
    };
    if (bank)
        captions.push_back({"lblStation", TOptionsRules(d, bank, nullptr).Osce() ? QStringLiteral("OSCE Station")
                                                                                 : QStringLiteral("Options")});
    return captions;
}

QString TDefaults::*TOptionsRules::StationLabelShown() const
{
    if (!fBank)
        return nullptr;
    return Osce() ? &TDefaults::StationLabel : &TDefaults::OptionLabel;
}

QString TDefaults::*TOptionsRules::StationLabelStored() const
{
    if (!fBank)
        return nullptr;
    if (Osce())
        return &TDefaults::StationLabel;
    if (fBank->DefaultStyle == qsExtended || (fBank->DefaultStyle == qsSingleCA && fBank->ContainsMultipleStyles))
        return &TDefaults::OptionLabel;
    return nullptr;
}

bool TOptionsRules::LogonEditable() const
{
    return !fDefaults.ForceLogon || (fUser && fUser->Privileges().CanEditUser);
}

bool TOptionsRules::AuditEditable() const
{
    return fUser && fUser->UserLevel() == ulAdministrator;
}

bool TOptionsRules::DeletedShown() const
{
    return fDefaults.UserLevel == ulAdministrator;
}
