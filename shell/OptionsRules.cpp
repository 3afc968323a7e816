/*
 * Carries option values between the settings object and the boxes that show them, driven by one
 * table of bindings. A read goes from the binding through SettingOf to the field as a variant,
 * which OptionShown reshapes for the kind of box; StoreOption runs the same path backwards.
 * Captions come from the same table, completed by a list for controls that have no binding. The
 * TOptionsRules methods at the end decide from the settings, the open bank and the user, and
 * accept a null bank or user.
 */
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

using D = TDefaults;
using K = TOptionKind;

// Turns a field into a plain function, so the table can hold it as a pointer and the lookup runs
// only when SettingOf calls it. A std::logic_error from the lookup is thus raised inside
// SettingOf, where the box's name can be added, and not while the table is being built.
template <auto Member> const TSettingEntry &Of()
{
    return SettingEntryOf<Member>();
}

// A caption that names no vocabulary label: Fixed<"Show Sidebar">.
template <std::size_t N> struct TFixedText {
    // Has to stay public: C++ accepts a class value as a template argument only if its members are
    // public. N counts the closing zero, so "Bank" takes 5 chars and can be read back as an
    // ordinary C string.
    char Chars[N];
    constexpr TFixedText(const char (&text)[N]) { std::copy_n(text, N, Chars); }
};
// Each text makes its own function with the signature of a binding's Caption, so fixed captions
// and those built from the vocabulary fit the same column. The settings argument is unused for
// that reason.
template <TFixedText Text> QString Fixed(const TDefaults &)
{
    return QString::fromUtf8(Text.Chars);
}

// The field's value as a variant: bool, int (enumerations by their number), text or double.
QVariant FieldValue(const TSettingEntry &entry, const TDefaults &d)
{
    // The entry's Field is a variant over the kinds of field, and the lambda is compiled once for
    // each of them. The explicit QVariant return type is needed because every branch of a visit
    // must return the same type.
    return std::visit(
        [&](auto field) -> QVariant {
            // An enumeration is read through its own Get, which yields its number; the other
            // alternatives are pointers to members and are read straight from the settings.
            if constexpr (std::is_same_v<decltype(field), TEnumField>)
                return field.Get(d);
            else
                return QVariant::fromValue(d.*field);
        },
        entry.Field);
}

// The reverse of FieldValue. The variant must convert to the field's type: Qt yields a default
// value, such as 0 or an empty text, when it can't, and that would be stored without any error.
void SetFieldValue(const TSettingEntry &entry, TDefaults &d, const QVariant &value)
{
    std::visit(
        [&](auto field) {
            // Keeps the number inside the enumeration: with Last at 3, a 7 is stored as 3 and a -1
            // as 0.
            if constexpr (std::is_same_v<decltype(field), TEnumField>)
                field.Set(d, std::clamp(value.toInt(), 0, field.Last));
            else
                d.*field = value.value<std::remove_reference_t<decltype(d.*field)>>();
        },
        entry.Field);
}

// NaN stands for "no value" and shows as an empty box; FloatBoxValue turns the empty box into NaN
// again, so an unset limit survives the round trip.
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
    using R = TOptionsRules;
    // The columns are control, setting, kind, choices, caption, shown, enabled and label; a
    // nullptr holds the place of one that is skipped. So the rule of chkUseWord, after a nullptr
    // for shown, governs whether it may be changed, while the one of edtEquipment governs whether
    // it is shown. The lambdas must capture nothing, or they would not convert to the function
    // pointers of TOptionBinding. Built on the first call and kept until the program ends.
    static const std::vector<TOptionBinding> bindings = {
        // Appearance
        {"chkShowSidebar", Of<&D::ShowSidebar>, K::Check, nullptr, Fixed<"Show Sidebar">},
        {"chkShowToolbars", Of<&D::ShowToolbar>, K::Check, nullptr, Fixed<"Show Toolbars">},
        {"chkShowLabels", Of<&D::ShowButtonText>, K::Check, nullptr, Fixed<"Show Text on Toolbar Buttons">},
        {"chkUseWord", Of<&D::UseWord>, K::Check, nullptr, Fixed<"Use Microsoft Word as text editor">, nullptr,
         [](const R &r) { return r.Settings().CanUseWord; }},
        {"chkShowSubTests", Of<&D::ShowSubTests>, K::Check, nullptr,
         [](const D &d) { return "Show sub-tests with " + d.ExamLabel; }},
        // Behaviour
        {"chkCategorySort", Of<&D::CategorySort>, K::Check, nullptr,
         [](const D &d) { return "Sort " + d.CategoryLabel + " List in Alphabetical Order (original order is lost)"; }},
        {"QuestionTitleFromQuestionTextCheckBox", Of<&D::QuestionTitle>, K::Check, nullptr,
         [](const D &d) { return "Copy First Line of " + d.QuestLabel + " Text to " + d.QuestLabel + " Title"; }},
        {"chkQuestionText", Of<&D::QuestionValidate>, K::Check, nullptr,
         [](const D &d) { return "Validate " + d.QuestLabel + " and " + d.ItemLabel + " Text"; }},
        {"cbIgnoreEmptyText", Of<&D::IgnoreEmptyText>, K::Check, nullptr,
         [](const D &d) { return "Do not warn of empty " + d.QuestLabel + " Header"; }},
        {"cbAskBeforeClose", Of<&D::AskBeforeClose>, K::Check, nullptr, Fixed<"Ask before closing windows">},
        {"chkFeedback", Of<&D::ShowFeedback>, K::Check, nullptr,
         [](const D &d) { return "Show " + d.QuestionLabel + " and " + d.ItemLabel + " Feedback Text"; }},
        {"chkItemKeywords", Of<&D::ShowItemKeywords>, K::Check, nullptr,
         [](const D &d) { return "Show " + d.ItemLabel + ' ' + d.CategoryLabel + " and Keywords"; }},
        {"chkLists", Of<&D::DropDownLists>, K::Check, nullptr,
         [](const D &d) { return d.SkillLabel + " and " + d.SubjectLabel + " boxes are drop-down lists"; },
         [](const R &r) { return r.ListsShown(r.Settings().ObjectivesTable); }},
        {"chkObjectives", Of<&D::ObjectivesTable>, K::Check, nullptr, Fixed<"Use Course Objectives Table">},
        {"chkShowOmitted", Of<&D::ShowOmit>, K::Check, nullptr,
         [](const D &d) { return "Show Omitted " + d.QuestionLabel + 's'; },
         [](const R &r) { return r.OmittedShown(); }},
        {"cbAngoffMean", Of<&D::AngoffMean>, K::Check, nullptr, Fixed<"Mean Angoff Score">},
        // Objects
        {"edtBank", Of<&D::BankLabel>, K::Text, nullptr, Fixed<"Bank">},
        {"edtExam", Of<&D::ExamLabel>, K::Text, nullptr, Fixed<"Exam">},
        {"edtQuestion", Of<&D::QuestLabel>, K::Text, nullptr, Fixed<"Question">},
        {"edtCategory", Of<&D::CategoryLabel>, K::Text, nullptr, Fixed<"Category">},
        {"edtItem", Of<&D::ItemLabel>, K::Text, nullptr, Fixed<"Item">},
        {"edtManifest", Of<&D::ManifestLabel>, K::Text, nullptr, Fixed<"Manifest">},
        {"chkManifest", Of<&D::ShowManifests>, K::Check, nullptr, Fixed<"Show">},
        // Description
        {"edtTest", Of<&D::TestQnLabel>, K::Text, nullptr, Fixed<"Marker">},
        {"edtOmit", Of<&D::OmitLabel>, K::Text, nullptr, Fixed<"Omit">},
        {"edtPosFeedback", Of<&D::PosFeedbackLabel>, K::Text, nullptr, Fixed<"Positive Feedback">},
        {"edtNegFeedback", Of<&D::NegFeedbacklabel>, K::Text, nullptr, Fixed<"Negative Feedback">},
        {"edtStatsSubject", Of<&D::StatsSubjectLabel>, K::Text, nullptr, Fixed<"Subject">},
        {"chkStatsSubject", Of<&D::ShowStatsSubject>, K::Check, nullptr, Fixed<"Show">},
        {"edtStatsFilter", Of<&D::StatsFilterLabel>, K::Text, nullptr, Fixed<"Filter">},
        {"chkStatsFilter", Of<&D::ShowStatsFilter>, K::Check, nullptr, Fixed<"Show">},
        // Fields
        {"edtCorrect", Of<&D::CorrectLabel>, K::Text, nullptr, Fixed<"Correct Response">},
        {"edtSubject", Of<&D::SubjectLabel>, K::Text, nullptr, Fixed<"Subject">},
        {"edtSkill", Of<&D::SkillLabel>, K::Text, nullptr, Fixed<"Skill">},
        {"edtEquipment", Of<&D::EquipmentLabel>, K::Text, nullptr, Fixed<"Equipment">,
         [](const R &r) { return r.Osce(); }, nullptr, "lblEquipment"},
        {"edtPersonnel", Of<&D::PersonnelLabel>, K::Text, nullptr, Fixed<"Personnel">,
         [](const R &r) { return r.Osce(); }, nullptr, "lblPersonnel"},
        {"edtSynopsis", Of<&D::SynopsisLabel>, K::Text, nullptr, Fixed<"Synopsis">},
        {"edtCrossRef", Of<&D::CrossRefLabel>, K::Text, nullptr, Fixed<"Cross Reference">},
        {"edtPassMark", Of<&D::PassMarkLabel>, K::Text, nullptr, Fixed<"Pass Mark">},
        {"edtCCTScore", Of<&D::CCTScoreLabel>, K::Text, nullptr, Fixed<"CCT Score">},
        // Objectives
        {"edtObjDomain", Of<&D::DomainLabel>, K::Text, nullptr, Fixed<"Domain">},
        {"edtObjCourse", Of<&D::CourseLabel>, K::Text, nullptr, Fixed<"Course">},
        {"edtObjSkill", Of<&D::SkillLabel>, K::Text, nullptr, Fixed<"Skill">},
        {"edtObjSubject", Of<&D::SubjectLabel>, K::Text, nullptr, Fixed<"Subject">},
        {"edtObjObjective", Of<&D::ObjectiveLabel>, K::Text, nullptr, Fixed<"Objective">},
        // Review: each field's box beside its "show" box, which the field names
        {"chkWriterCode", Of<&D::ShowWriterCode>, K::Check, nullptr, Fixed<"Writer Code">},
        {"chkAccessNo", Of<&D::ShowAccessNo>, K::Check, nullptr, Fixed<"Access Number">},
        {"chkStage2Ref", Of<&D::ShowStage2Ref>, K::Check, nullptr, Fixed<"Stage 2 Reference">},
        {"chkProofReadingQA", Of<&D::ShowProofReadingQA>, K::Check, nullptr, Fixed<"Proof Reading Quality Assurance">},
        {"chkSyllabusQA", Of<&D::ShowSyllabusQA>, K::Check, nullptr, Fixed<"Syllabus/Objective Quality Assurance">},
        {"chkStructuralQA", Of<&D::ShowStructuralQA>, K::Check, nullptr, Fixed<"Legal/Structural Quality Assurance">},
        {"edtWriterCode", Of<&D::WriterCodeLabel>, K::Text},
        {"edtAccessNo", Of<&D::AccessNoLabel>, K::Text},
        {"edtStage2Ref", Of<&D::Stage2RefLabel>, K::Text},
        {"edtProofReadingQA", Of<&D::ProofReadingQALabel>, K::Text},
        {"edtSyllabusQA", Of<&D::SyllabusQALabel>, K::Text},
        {"edtStructuralQA", Of<&D::StructuralQALabel>, K::Text},
        // Export
        {"cbxSubTests", Of<&D::SubTestField>, K::FieldChoice, &SubTestFieldValues, Fixed<"Sub-tests are">},
        {"edtCatLevel", Of<&D::SubTestLevel>, K::WholeNumber, nullptr,
         [](const D &d) { return d.CategoryLabel + " Level"; }, nullptr, nullptr, "lblCatLevel"},
        {"cbxFeedback", Of<&D::FeedbackField>, K::FieldChoice, &FeedbackFieldValues, Fixed<"Feedback is">},
        {"rgpFeedback", Of<&D::FeedbackTextStyle>, K::RadioIndex, nullptr, Fixed<"Feedback Text Style">},
        {"cbxLanguage", Of<&D::ExportLanguage>, K::ComboIndex, nullptr, Fixed<"Default Language">},
        {"rgpTextStyle", Of<&D::ExportTextStyle>, K::RadioIndex, nullptr, Fixed<"Text Format">},
        {"rgpImageStyle", Of<&D::ExportImageStyle>, K::RadioIndex, nullptr, Fixed<"Image Format">},
        {"grpXMLOptions", Of<&D::QTIExportOptions>, K::OptionBits, nullptr, Fixed<"XML Options">},
        // Import
        {"chkCopyFeedback", Of<&D::CopyFeedback>, K::Check, nullptr,
         [](const D &d) { return "Copy Feedback from previous " + d.ItemLabel + " if blank"; }},
        {"chkQuestionStatus", Of<&D::CheckStatus>, K::Check, nullptr,
         Fixed<"Check Question Status when importing Statistics">},
        {"cbxLiveStatus", Of<&D::LiveStatus>, K::ComboText, nullptr, Fixed<"Change Question Status to ">},
        {"cbxReviewStatus", Of<&D::ReviewStatus>, K::ComboText, nullptr, Fixed<"Otherwise change Question Status to ">},
        {"edtFacilityLow", Of<&D::LiveFacilityLow>, K::FloatText, nullptr, Fixed<"if Mean Facility between">},
        {"edtFacilityHigh", Of<&D::LiveFacilityHigh>, K::FloatText, nullptr, Fixed<"and">},
        {"edtPointBiser", Of<&D::LiveBiserial>, K::FloatText, nullptr, Fixed<"and Point Biserial greater than">},
        {"grpQTIImport", Of<&D::QTIImportOptions>, K::OptionBits, nullptr, Fixed<"QTI Options">},
        // Status
        {"chkLock", Of<&D::LockQuestions>, K::Check, nullptr,
         [](const D &d) { return "Lock " + d.QuestionLabel + " when Locking " + d.ExamLabel; }},
        {"chkChangeStatus", Of<&D::ChangeStatus>, K::Check, nullptr,
         [](const D &d) { return "Change " + d.QuestionLabel + " Status when Locking " + d.ExamLabel; }},
        {"cbxLock", Of<&D::LockStatus>, K::ComboText, nullptr, Fixed<"Default Lock Status">},
        {"cbxUnlock", Of<&D::UnlockStatus>, K::ComboText, nullptr, Fixed<"Default Unlock Status">},
        {"cbxTestQns", Of<&D::TestQnStatus>, K::ComboText, nullptr,
         [](const D &d) { return d.TestQnLabel + ' ' + d.QuestionLabel + "s have Status"; }, nullptr, nullptr,
         "lblTestQnStatus"},
        {"cmbNewStatus", Of<&D::NewQuestionStatus>, K::ComboText, nullptr,
         [](const D &d) { return "Default New " + d.QuestionLabel + " Status"; }, nullptr, nullptr, "lblNewStatus"},
    };
    return bindings;
}

// Both OptionShown and StoreOption reach their setting through here, so a wrong binding fails on
// reading as well as on saving. Only std::logic_error is replaced by one that names the box; other
// exceptions pass through unchanged.
const TSettingEntry &SettingOf(const TOptionBinding &binding)
{
    try {
        return binding.Setting();
    } catch (const std::logic_error &) {
        // A box bound to something never saved would lose what the user typed at the next start.
        throw std::logic_error(std::string("no stored setting for the box ") + binding.Control);
    }
}

// Compares the whole name, case included, and returns the first match, so control names in the
// table must be unique. The pointer leads into the static table: it stays valid and the caller
// must not delete it.
const TOptionBinding *BindingOf(const QString &control)
{
    for (const TOptionBinding &binding : OptionBindings())
        if (control == QLatin1String(binding.Control))
            return &binding;
    return nullptr;
}

QString OptionCaption(const QString &control, const TDefaults &defaults)
{
    const TOptionBinding *binding = BindingOf(control);
    // Two cases end in an empty text: a control without a binding, and a binding without a
    // caption, such as edtWriterCode, whose caption is on the check box beside it.
    return binding && binding->Caption ? binding->Caption(defaults) : QString();
}

QVariant OptionShown(const TOptionBinding &binding, const TDefaults &d)
{
    const QVariant value = FieldValue(SettingOf(binding), d);
    switch (binding.Kind) {
    case K::FloatText:
        return FloatBoxText(value.toDouble());
    case K::WholeNumber:
        return QString::number(value.toInt());
    // The index of the stored text among the choices, or -1 when it is not one of them.
    // StoreOption ignores -1, so an unknown stored value outlives opening the dialog and pressing
    // OK unless the user picks an entry.
    case K::FieldChoice:
        return int(binding.Choices().indexOf(value.toString()));
    default:
        return value;
    }
}

// What happens to unusable input depends on the kind: a number box for decimals clears its
// setting, a whole number or field choice keeps the stored one, and an index falls back to the
// first entry.
void StoreOption(const TOptionBinding &binding, TDefaults &d, const QVariant &shown)
{
    const TSettingEntry &entry = SettingOf(binding);
    switch (binding.Kind) {
    case K::FloatText:
        SetFieldValue(entry, d, FloatBoxValue(shown.toString()));
        break;
    // A text that ParseCategoryLevel does not accept gives no number, and the stored level stays
    // as it was.
    case K::WholeNumber:
        if (const std::optional<int> number = ParseCategoryLevel(shown.toString()))
            SetFieldValue(entry, d, *number);
        break;
    case K::FieldChoice:
        // No choice made keeps the stored field.
        if (shown.toInt() >= 0 && shown.toInt() < binding.Choices().size())
            SetFieldValue(entry, d, binding.Choices().at(shown.toInt()));
        break;
    // Qt reports -1 when nothing is selected; it is stored as 0, the first entry. Unlike a field
    // choice, this replaces the stored value.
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
    // For example chkManifest gets "Show" as its own text, edtEquipment puts "Equipment" on
    // lblEquipment, and edtBank adds nothing because it names no label. The control names are
    // pointers to literals, so the result may outlive this call.
    std::vector<TOptionCaption> captions;
    // A bound box's caption: a check box's own text, else its named label's; the unnamed labels of edit rows
    // keep the text they were built with.
    for (const TOptionBinding &binding : OptionBindings())
        if (binding.Caption && (binding.Kind == K::Check || binding.Label))
            captions.push_back({binding.Kind == K::Check ? binding.Control : binding.Label, binding.Caption(d)});
    const QString s = QStringLiteral("s");
    // Controls that appear in no binding, neither as the box nor as its label, so the loop above
    // can't have captioned them. Plurals just append the s: a QuestionLabel of "Question" makes
    // lblShowOmitted read "Questions".
    const TOptionCaption labels[] = {
        {"lblQuestionFont", d.QuestLabel + " Number"},
        {"lblItemFont", d.ItemLabel + " Number"},
        {"chkTestQns", "Show " + d.TestQnLabel + ' ' + d.QuestLabel + s},
        {"lblCategoryList", d.CategoryLabel + " List"},
        {"cbDeletedVisible", "Show Deleted " + d.BankLabel + "s/" + d.QuestionLabel + "s/" + d.ExamLabel + s},
        {"lblShowOmitted", d.QuestionLabel + s},
        {"lblDescription", d.QuestionLabel + " Descriptions:"},
        {"lMarkerQuestion", d.QuestionLabel},
        {"lblFeedback", d.QuestionLabel + " Feedback:"},
        {"lblFacility", d.GetCellValueName(d.OverviewCellValue)},
        {"lblDiscrim", QStringLiteral("Point-Biserial")},
        {"lblStatus", d.QuestionLabel + " Status"},
    };
    captions.insert(captions.end(), std::begin(labels), std::end(labels));
    // Without a bank there is no style to choose by, so lblStation is left out and the caller gets
    // no entry for it. The rules object can do with a null user here because Osce looks only at
    // the bank.
    if (bank)
        captions.push_back({"lblStation", TOptionsRules(d, bank, nullptr).Osce() ? QStringLiteral("OSCE Station")
                                                                                 : QStringLiteral("Options")});
    return captions;
}

// Returns which field to use, not its text, so the caller can apply it to any TDefaults object.
// Null means no bank is open and must be checked before use.
QString TDefaults::*TOptionsRules::StationLabelShown() const
{
    if (!fBank)
        return nullptr;
    return Osce() ? &TDefaults::StationLabel : &TDefaults::OptionLabel;
}

// Narrower than StationLabelShown: for a bank whose style has neither stations nor options the box
// still shows OptionLabel, but null here means there is no field to store it in.
QString TDefaults::*TOptionsRules::StationLabelStored() const
{
    if (!fBank)
        return nullptr;
    if (Osce())
        return &TDefaults::StationLabel;
    // A single-answer bank counts as having options when it mixes styles. With qsSingleCA and
    // ContainsMultipleStyles true the result is OptionLabel; with it false, the style's own
    // HasOptions decides.
    if (QuestionStyleTraits(fBank->DefaultStyle).HasOptions ||
        (fBank->DefaultStyle == qsSingleCA && fBank->ContainsMultipleStyles))
        return &TDefaults::OptionLabel;
    return nullptr;
}

// While logon is not forced, anyone may change it, even with no user present. Once it is forced,
// only a user with the CanEditUser privilege may, and a null user may not.
bool TOptionsRules::LogonEditable() const
{
    return !fDefaults.ForceLogon || (fUser && fUser->Privileges().CanEditUser);
}

// Asks the user object itself, so without a user the answer is no.
bool TOptionsRules::AuditEditable() const
{
    return fUser && fUser->UserLevel() == ulAdministrator;
}

// Goes by the level held in the settings, not by the user object as AuditEditable does, so it also
// works when the rules were made with a null user.
bool TOptionsRules::DeletedShown() const
{
    return fDefaults.UserLevel == ulAdministrator;
}
