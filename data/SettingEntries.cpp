/*
 * Ties stored settings to fields of TDefaults through one constant table, and walks that table to
 * load, save, reset and look up its rows. ReadSettings, WriteSettings and ResetSettings pick rows
 * by scope; each row then visits its field variant, using Get and Set for an enumeration and the
 * member pointer for the other types. The values themselves live in the caller's TDefaults and
 * TDatabaseIniFile. The order of calls matters where a default is held: Global has to be read
 * before Bank if a bank without a Language key is to take the global language. Lookups return the
 * first matching row that is not read-only.
 */
#include "data/SettingEntries.h"

#include "data/DatabaseIniFile.h"
#include "data/Defaults.h"

#include <cmath>
#include <stdexcept>

namespace
{

using S = TSettingScope;
// Rows with this mark are passed over by a WriteSettings call made for Always and need one made
// for Administrator.
constexpr TSettingWrite kAdmin = TSettingWrite::Administrator;
// Such a row is still read and reset, but lookups pass over it, so a field with two rows is found
// under the one that gets saved.
constexpr TSettingWrite kNever = TSettingWrite::Never;
// For fields with no fixed fallback: without a stored Form/Top, MainTop stays as it was, and Reset
// skips the row.
const TSettingDefault kHeld = THeldValue{};

using D = TDefaults;

// T is deduced from the field's current value, so a fixed default must hold exactly that type. An
// int default on a QString field would compile and then throw std::bad_variant_access here. That
// is why SelectionCategory, a text field, has "0" and not 0 in the table. The result is a copy, so
// the caller may overwrite the field that held refers to.
template <typename T> T DefaultOf(const TSettingEntry &entry, const T &held)
{
    if (std::holds_alternative<THeldValue>(entry.Default))
        return held;
    return std::get<T>(entry.Default);
}

// The ReadValue overloads let the generic lambda in Read pick the ini call by the type of the
// default. A new plain field type needs an overload here, one of WriteValue, and a place in both
// variants of the header.
bool ReadValue(TDatabaseIniFile &ini, const QString &s, const QString &k, bool def)
{
    return ini.ReadBool(s, k, def);
}
int ReadValue(TDatabaseIniFile &ini, const QString &s, const QString &k, int def)
{
    return ini.ReadInteger(s, k, def);
}
QString ReadValue(TDatabaseIniFile &ini, const QString &s, const QString &k, const QString &def)
{
    return ini.ReadString(s, k, def);
}
// NaN is a value of its own here (an unset statistic), so it is read and written as such.
double ReadValue(TDatabaseIniFile &ini, const QString &s, const QString &k, double def)
{
    // The default can itself be NaN, as in the Live Facility and Live Biserial rows. NaN compares
    // unequal even to itself, so code using such a field has to test it with std::isnan and not
    // with ==.
    return ini.ReadFloatNaN(s, k, def);
}
// On the way out the declared type of the field decides the call, since Write passes the field
// itself.
void WriteValue(TDatabaseIniFile &ini, const QString &s, const QString &k, bool value)
{
    ini.WriteBool(s, k, value);
}
void WriteValue(TDatabaseIniFile &ini, const QString &s, const QString &k, int value)
{
    ini.WriteInteger(s, k, value);
}
void WriteValue(TDatabaseIniFile &ini, const QString &s, const QString &k, const QString &value)
{
    ini.WriteString(s, k, value);
}
void WriteValue(TDatabaseIniFile &ini, const QString &s, const QString &k, double value)
{
    // Has to stay paired with ReadFloatNaN, so that an unset statistic is still unset after a save
    // and a load.
    ini.WriteFloatNaN(s, k, value);
}

// Looks a field up by comparing member pointers. get_if gives null for a row whose field has
// another type, so pointers are compared only within one type. Enumeration fields cannot come this
// way, because TEnumField has no ==; they go through WrittenEntry.
template <typename Member> const TSettingEntry &FindEntry(Member field)
{
    // The first match wins. CorrectLabel has a Global and a Bank row; the Global one is read-only
    // and skipped, so the Bank row is returned.
    for (const TSettingEntry &entry : AllSettingEntries())
        if (entry.WrittenBy != TSettingWrite::Never)
            if (const Member *m = std::get_if<Member>(&entry.Field); m && *m == field)
                return entry;
    // Reached when the field is in no row, or only in read-only ones.
    throw std::logic_error("no stored setting for this field");
}

} // namespace

// The table is built on the first call, which C++ guards against concurrent callers, and lives
// until the program ends. It is constant, so references to its rows, such as those SettingEntryOf
// returns, stay valid and can be kept.
const std::vector<TSettingEntry> &AllSettingEntries()
{
    // The type of a default has to equal the type of its field, or be int for an EnumField. The
    // casts in int(wsMaximized) and double(NAN), and QStringLiteral around texts, select that
    // alternative of the variant. The argument of EnumField is the highest number accepted, not a
    // default. Row order counts too: for a field with two written rows, a lookup finds the upper
    // one. Language is such a field, so SettingEntryOf<&TDefaults::Language>() gives its Global
    // row and not its Bank row.
    static const std::vector<TSettingEntry> entries = {
        // machine: root the account name
        {S::Machine, "Form", "Sidebar", true, &D::ShowSidebar},
        {S::Machine, "Form", "Toolbar", true, &D::ShowToolbar},
        {S::Machine, "Form", "ButtonText", true, &D::ShowButtonText},
        {S::Machine, "Form", "Top", kHeld, &D::MainTop},
        {S::Machine, "Form", "Left", kHeld, &D::MainLeft},
        {S::Machine, "Form", "Height", kHeld, &D::MainHeight},
        {S::Machine, "Form", "Width", kHeld, &D::MainWidth},
        {S::Machine, "Form", "WindowState", int(wsMaximized), EnumField<&D::MainWindowState>(wsMaximized)},
        {S::Machine, "Form", "Feedback Height", kHeld, &D::FeedbackHeight},
        {S::Machine, "Editor", "Word", kHeld, &D::UseWord},
        {S::Machine, "Logon", "LastUser", kHeld, &D::LastUser},
        {S::Machine, "Logon", "LastBank", kHeld, &D::LastBank},

        // user: root LastUser
        {S::User, "Sort", "Banks", QStringLiteral("name ASC"), &D::SortBanks},
        {S::User, "Sort", "Exams", QStringLiteral("examno ASC"), &D::SortExams},
        {S::User, "Display", "AskBeforeClose", false, &D::AskBeforeClose},
        {S::User, "Export", "LockQuestions", false, &D::LockExportQuestions},
        {S::User, "Find", "FindText", QString(), &D::FindText},
        {S::User, "Find", "ReplaceText", QString(), &D::ReplaceText},
        {S::User, "Find", "Options", 0, &D::FindReplaceOptions},

        // user and bank: root LastUser + LastBank
        {S::UserBank, "Questions", "Overview Filtered", true, &D::OverviewFiltered},
        {S::UserBank, "Questions", "Overview Categories", false, &D::OverviewCategories},
        {S::UserBank, "Questions", "Overview Objectives", true, &D::OverviewObjectives},
        {S::UserBank, "Questions", "Overview Cell Colour", int(ocvFacility),
         EnumField<&D::OverviewCellValue>(ocvDiscrimination)},
        {S::UserBank, "Questions", "Overview Display Selected", false, &D::OverviewDisplaySelected},
        {S::UserBank, "Questions", "Template Filtered", true, &D::TemplateFiltered},
        {S::UserBank, "Questions", "Template Grouping", true, &D::TemplateGrouping},
        {S::UserBank, "Questions", "Template Objectives", true, &D::TemplateObjectives},
        {S::UserBank, "Questions", "Template Display Selected", false, &D::TemplateDisplaySelected},
        {S::UserBank, "Questions", "Template Recursive Groups", false, &D::TemplateRecursiveGroups},
        {S::UserBank, "Questions", "Template Random Questions", 100, &D::TemplateRandomQuestions},
        {S::UserBank, "Questions", "Last Category", 0, &D::LastCategory},
        {S::UserBank, "Questions", "Expanded Categories", QString(), &D::ExpandedCategories},

        // global: root "TLHV"
        {S::Global, "Labels", "Bank", QStringLiteral("Bank"), &D::BankLabel, kAdmin},
        {S::Global, "Labels", "Exam", QStringLiteral("Examination"), &D::ExamLabel, kAdmin},
        {S::Global, "Labels", "Manifest", QStringLiteral("Manifest"), &D::ManifestLabel, kAdmin},
        // The bank's own key is the one written; this one only gives the bank's key its default.
        {S::Global, "Labels", "Correct", QStringLiteral("Correct Response"), &D::CorrectLabel, kNever},
        {S::Global, "Audit", "Enabled", true, &D::AuditEnabled, kAdmin},
        {S::Global, "Database", "Languages", 1, &D::Languages, kAdmin},
        {S::Global, "Database", "Language", 0, &D::Language, kAdmin},
        {S::Global, "Database", "Export Language", int(lnEnglish), EnumField<&D::ExportLanguage>(lnPortuguese), kNever},
        {S::Global, "Database", "Import Method", int(imWord), EnumField<&D::ImportMethod>(imExcel), kNever},
        {S::Global, "Database", "DeletedVisible", false, &D::fDeletedVisible, kAdmin},
        {S::Global, "Database", "BackupCompression", false, &D::BackupCompression, kAdmin},
        {S::Global, "Database", "BackupInit", false, &D::BackupInit, kAdmin},
        // An administrator writes it in the table, for every user of the server; nothing the program saves holds it.
        {S::Global, "Database", "Reading Connections", 7, &D::ReadingConnections, kNever},
        {S::Global, "Database", "Lock Lease", 300, &D::LockLeaseSeconds, kNever},
        {S::Global, "Questions", "Lock", true, &D::LockQuestions, kAdmin},
        {S::Global, "Questions", "Change Status", true, &D::ChangeStatus, kAdmin},
        {S::Global, "Questions", "Lock Status", QStringLiteral("S"), &D::LockStatus, kAdmin},
        {S::Global, "Questions", "Unlock Status", QStringLiteral("A"), &D::UnlockStatus, kAdmin},
        {S::Global, "Questions", "Test Question Status", QStringLiteral("T"), &D::TestQnStatus, kAdmin},
        {S::Global, "Questions", "New Question Status", QStringLiteral("A"), &D::NewQuestionStatus, kAdmin},
        {S::Global, "Questions", "Skip Null Stats", false, &D::SkipNullStats, kAdmin},
        {S::Global, "Questions", "AngoffMean", false, &D::AngoffMean, kAdmin},
        {S::Global, "Questions", "Show Bank No", true, &D::ShowBankNo, kAdmin},
        {S::Global, "Category", "Sort", false, &D::CategorySort, kAdmin},
        {S::Global, "Question", "Title", false, &D::QuestionTitle, kAdmin},
        {S::Global, "Question", "Validate", true, &D::QuestionValidate, kAdmin},
        {S::Global, "Question", "IgnoreEmptyText", false, &D::IgnoreEmptyText, kAdmin},
        {S::Global, "Question", "Feedback", false, &D::ShowFeedback, kAdmin},
        {S::Global, "Question", "Item Keywords", false, &D::ShowItemKeywords, kAdmin},
        {S::Global, "Question", "Drop Down", false, &D::DropDownLists, kAdmin},
        {S::Global, "Manifests", "Show", false, &D::ShowManifests, kAdmin},
        {S::Global, "Import", "Check", false, &D::CheckStatus, kAdmin},
        {S::Global, "Import", "LiveStatus", QString(), &D::LiveStatus, kAdmin},
        {S::Global, "Import", "Live Facility Low", double(NAN), &D::LiveFacilityLow, kAdmin},
        {S::Global, "Import", "Live Facility High", double(NAN), &D::LiveFacilityHigh, kAdmin},
        {S::Global, "Import", "Live Biserial", double(NAN), &D::LiveBiserial, kAdmin},
        {S::Global, "Import", "ReviewStatus", QString(), &D::ReviewStatus, kAdmin},
        {S::Global, "Import", "CopyFeedback", false, &D::CopyFeedback, kAdmin},
        {S::Global, "Compress", "Action", 2, &D::CompressAction, kAdmin},
        {S::Global, "Compress", "Size", 2048, &D::CompressSize, kAdmin},
        {S::Global, "Import", "QTI", 0, &D::QTIImportOptions},
        {S::Global, "Export", "QTI", 3, &D::QTIExportOptions},

        // bank: root LastBank; the label defaults are the vocabulary's or the label held before
        {S::Bank, "Database", "Language", kHeld, &D::Language},
        {S::Bank, "Export", "Language", kHeld, EnumField<&D::ExportLanguage>(lnPortuguese)},
        {S::Bank, "Export", "Text Style", int(tsPlain), EnumField<&D::ExportTextStyle>(tsHTML)},
        {S::Bank, "Export", "Image Style", 0, &D::ExportImageStyle},
        {S::Bank, "Import", "Import Method", int(imWord), EnumField<&D::ImportMethod>(imExcel)},
        {S::Bank, "Labels", "Station", kHeld, &D::StationLabel},
        {S::Bank, "Labels", "Question", kHeld, &D::QuestLabel},
        {S::Bank, "Labels", "Category", kHeld, &D::CategoryLabel},
        {S::Bank, "Labels", "Item", kHeld, &D::ItemLabel},
        {S::Bank, "Labels", "Option", kHeld, &D::OptionLabel},
        {S::Bank, "Labels", "Test Question", kHeld, &D::TestQnLabel},
        {S::Bank, "Labels", "Omit", kHeld, &D::OmitLabel},
        {S::Bank, "Labels", "Domain", QStringLiteral("Domain"), &D::DomainLabel},
        {S::Bank, "Labels", "Course", QStringLiteral("Course"), &D::CourseLabel},
        {S::Bank, "Labels", "Skill", QStringLiteral("Skill"), &D::SkillLabel},
        {S::Bank, "Labels", "Subject", QStringLiteral("Subject"), &D::SubjectLabel},
        {S::Bank, "Labels", "Objective", QStringLiteral("Objective"), &D::ObjectiveLabel},
        {S::Bank, "Labels", "Correct", kHeld, &D::CorrectLabel},
        {S::Bank, "Labels", "Synopsis", QStringLiteral("Synopsis"), &D::SynopsisLabel},
        {S::Bank, "Labels", "CrossRef", QStringLiteral("Cross Reference"), &D::CrossRefLabel},
        {S::Bank, "Labels", "Personnel", QStringLiteral("Personnel"), &D::PersonnelLabel},
        {S::Bank, "Labels", "Equipment", QStringLiteral("Equipment"), &D::EquipmentLabel},
        {S::Bank, "Labels", "Pass Mark", QStringLiteral("Pass Mark"), &D::PassMarkLabel},
        {S::Bank, "Labels", "CCT Score", QStringLiteral("CCT Score"), &D::CCTScoreLabel},
        {S::Bank, "Labels", "Positive Feedback", QStringLiteral("Positive Feedback"), &D::PosFeedbackLabel},
        {S::Bank, "Labels", "Negative Feedback", QStringLiteral("Negative Feedback"), &D::NegFeedbacklabel},
        {S::Bank, "Labels", "Statistics Subject", QStringLiteral("Subject"), &D::StatsSubjectLabel},
        {S::Bank, "Labels", "Statistics Filter", QStringLiteral("Filter"), &D::StatsFilterLabel},
        {S::Bank, "Labels", "Show Stats Subject", false, &D::ShowStatsSubject},
        {S::Bank, "Labels", "Show Stats Filter", false, &D::ShowStatsFilter},
        {S::Bank, "Labels", "WriterCode", QStringLiteral("Writer Code"), &D::WriterCodeLabel},
        {S::Bank, "Labels", "AccessNo", QStringLiteral("Access Number"), &D::AccessNoLabel},
        {S::Bank, "Labels", "Stage2Ref", QStringLiteral("Stage 2 Reference"), &D::Stage2RefLabel},
        {S::Bank, "Labels", "ProofReadingQA", QStringLiteral("Proof Reading Quality Assurance"),
         &D::ProofReadingQALabel},
        {S::Bank, "Labels", "SyllabusQA", QStringLiteral("Syllabus/Objective Quality Assurance"), &D::SyllabusQALabel},
        {S::Bank, "Labels", "StructuralQA", QStringLiteral("Legal/Structural Quality Assurance"),
         &D::StructuralQALabel},
        {S::Bank, "Labels", "ShowWriterCode", false, &D::ShowWriterCode},
        {S::Bank, "Labels", "ShowAccessNo", false, &D::ShowAccessNo},
        {S::Bank, "Labels", "ShowStage2Ref", false, &D::ShowStage2Ref},
        {S::Bank, "Labels", "ShowProofReadingQA", false, &D::ShowProofReadingQA},
        {S::Bank, "Labels", "ShowSyllabusQA", false, &D::ShowSyllabusQA},
        {S::Bank, "Labels", "ShowStructuralQA", false, &D::ShowStructuralQA},
        {S::Bank, "Questions", "Show Last Used", false, &D::ShowQuestionUsed},
        {S::Bank, "Questions", "Show Cross Ref", false, &D::ShowCrossRef},
        {S::Bank, "Questions", "Show Style", false, &D::ShowQuestionStyle},
        {S::Bank, "Questions", "Show Biserial", false, &D::ShowBiserial},
        {S::Bank, "Question", "Objectives", kHeld, &D::ObjectivesTable},
        {S::Bank, "Questions", "Show Omit", false, &D::ShowOmit},
        {S::Bank, "Preview", "Text", true, &D::PreviewText},
        {S::Bank, "Preview", "Correct", false, &D::PreviewCorrect},
        {S::Bank, "Preview", "Correct Pos", false, &D::PreviewCorrectLeft},
        {S::Bank, "Preview", "Category", false, &D::PreviewCategory},
        {S::Bank, "Preview", "Stats", false, &D::PreviewStats},
        {S::Bank, "Preview", "Facility", false, &D::PreviewFacility},
        {S::Bank, "Preview", "Facility Desc", false, &D::PreviewFacilityDesc},
        {S::Bank, "Preview", "Point", false, &D::PreviewPoint},
        {S::Bank, "Preview", "Point Desc", false, &D::PreviewPointDesc},
        {S::Bank, "Preview", "Linked Questions", false, &D::PreviewLinkedQns},
        {S::Bank, "Preview", "Exams", 0, &D::PreviewExams},
        {S::Bank, "Preview", "Comment", false, &D::PreviewComment},
        {S::Bank, "Preview", "Top Margin", 0, &D::PreviewTopMargin},
        {S::Bank, "Preview", "Spaces", 0, &D::PreviewSpaces},
        {S::Bank, "Preview", "Item Spaces", 0, &D::PreviewQnItemSpaces},
        {S::Bank, "Preview", "Option Spaces", 0, &D::PreviewOptionSpaces},
        {S::Bank, "Export", "SubTest", QStringLiteral("none"), &D::SubTestField},
        {S::Bank, "Export", "SubTestLevel", 1, &D::SubTestLevel},
        {S::Bank, "Export", "Feedback", QStringLiteral("none"), &D::FeedbackField},
        {S::Bank, "Export", "Feedback Text", int(tsPlain), EnumField<&D::FeedbackTextStyle>(tsHTML)},
        {S::Bank, "Exams", "SubTests", true, &D::ShowSubTests},

        // the defaults of the list columns: section "Selection" of the settings object given
        {S::Selection, "Selection", "Number", true, &D::SelectionNumber},
        {S::Selection, "Selection", "Title", true, &D::SelectionTitle},
        {S::Selection, "Selection", "Bank Name", false, &D::SelectionBankName},
        {S::Selection, "Selection", "Course", false, &D::SelectionCourse},
        {S::Selection, "Selection", "Skill", false, &D::SelectionSkill},
        {S::Selection, "Selection", "Subject", false, &D::SelectionSubject},
        {S::Selection, "Selection", "Objective", false, &D::SelectionObjective},
        {S::Selection, "Selection", "Feedback", false, &D::SelectionFeedback},
        {S::Selection, "Selection", "Category", QStringLiteral("0"), &D::SelectionCategory},
        {S::Selection, "Selection", "Times Used", false, &D::SelectionTimesUsed},
        {S::Selection, "Selection", "Last Used", false, &D::SelectionLastUsed},
        {S::Selection, "Selection", "Last Facility", false, &D::SelectionLastFacility},
        {S::Selection, "Selection", "Last Discrimination", false, &D::SelectionLastDiscrimination},
        {S::Selection, "Selection", "Mean Facility", false, &D::SelectionMeanFacility},
        {S::Selection, "Selection", "Mean Biserial", false, &D::SelectionMeanBiserial},
        {S::Selection, "Selection", "Mean Discrimination", false, &D::SelectionMeanDiscrimination},
        {S::Selection, "Selection", "Status", false, &D::SelectionStatus},
        {S::Selection, "Selection", "Item Count", false, &D::SelectionItemCount},
        {S::Selection, "Selection", "Selected Count", false, &D::SelectionSelectedCount},
        {S::Selection, "Selection", "Available Count", false, &D::SelectionAvailableCount},
        {S::Selection, "Selection", "Number Width", 100, &D::SelectionNumberWidth},
        {S::Selection, "Selection", "Title Width", 500, &D::SelectionTitleWidth},
        {S::Selection, "Selection", "Bank Name Width", 100, &D::SelectionBankNameWidth},
        {S::Selection, "Selection", "Course Width", 100, &D::SelectionCourseWidth},
        {S::Selection, "Selection", "Skill Width", 100, &D::SelectionSkillWidth},
        {S::Selection, "Selection", "Subject Width", 200, &D::SelectionSubjectWidth},
        {S::Selection, "Selection", "Objective Width", 200, &D::SelectionObjectiveWidth},
        {S::Selection, "Selection", "Feedback Width", 200, &D::SelectionFeedbackWidth},
        {S::Selection, "Selection", "Category Width", QStringLiteral("200"), &D::SelectionCategoryWidth},
        {S::Selection, "Selection", "Times Used Width", 100, &D::SelectionTimesUsedWidth},
        {S::Selection, "Selection", "Last Used Width", 100, &D::SelectionLastUsedWidth},
        {S::Selection, "Selection", "Last Facility Width", 100, &D::SelectionLastFacilityWidth},
        {S::Selection, "Selection", "Last Discrimination Width", 100, &D::SelectionLastDiscriminationWidth},
        {S::Selection, "Selection", "Mean Facility Width", 100, &D::SelectionMeanFacilityWidth},
        {S::Selection, "Selection", "Mean Biserial Width", 100, &D::SelectionMeanBiserialWidth},
        {S::Selection, "Selection", "Mean Discrimination Width", 100, &D::SelectionMeanDiscriminationWidth},
        {S::Selection, "Selection", "Status Width", 100, &D::SelectionStatusWidth},
        {S::Selection, "Selection", "Item Count Width", 100, &D::SelectionItemCountWidth},
        {S::Selection, "Selection", "Selected Count Width", 100, &D::SelectionSelectedCountWidth},
        {S::Selection, "Selection", "Available Count Width", 100, &D::SelectionAvailableCountWidth},
    };
    return entries;
}

// Assigns the field whether or not the key exists, so when two scopes have a row for one field,
// the scope read last decides. A held default in the later row keeps the earlier result.
// ExportLanguage shows it: with no key in either place, the Global row gives lnEnglish, and the
// Bank row, read afterwards, leaves lnEnglish standing.
void TSettingEntry::Read(TDefaults &d, TDatabaseIniFile &ini) const
{
    // Write converts the names in the same way; the two must agree, or a saved value would not be
    // found again.
    const QString section = QString::fromUtf8(Section), key = QString::fromUtf8(Key);
    // The lambda is compiled once for each of the five alternatives of TSettingField, so a type
    // added to that variant has to fit a branch here and in Write and Reset.
    std::visit(
        [&](auto field) {
            // The parameter is taken by value, so decltype gives the bare type; with a reference
            // parameter the comparison would be false for every alternative. The test must be if
            // constexpr, since d.*field does not compile for a TEnumField.
            if constexpr (std::is_same_v<decltype(field), TEnumField>) {
                // Get supplies the present value as a number, because the fallback, the stored
                // value and Last are all compared as ints.
                const int fallBack = DefaultOf(*this, field.Get(d));
                const int value = ini.ReadInteger(section, key, fallBack);
                // The range is checked before Set, which casts any number to the enumeration. For
                // Export/Text Style, whose Last is tsHTML, a stored -1 or tsHTML + 1 gives
                // tsPlain. With a held default the field simply gets its own value back. The
                // fallback is not checked, so a default in the table has to lie within 0..Last.
                field.Set(d, value >= 0 && value <= field.Last ? value : fallBack);
            } else {
                // The current value is copied as the possible default before the assignment
                // replaces it. Unlike enumerations, these values go into the field as read, with
                // no range applied.
                d.*field = ReadValue(ini, section, key, DefaultOf(*this, d.*field));
            }
        },
        Field);
}

// Writes the value even when it equals the default. Once saved, a key no longer follows a change
// to the table: a bank saved with Template Random Questions at 100 keeps 100 if the default
// becomes 50.
void TSettingEntry::Write(const TDefaults &d, TDatabaseIniFile &ini) const
{
    const QString section = QString::fromUtf8(Section), key = QString::fromUtf8(Key);
    std::visit(
        [&](auto field) {
            // Enumerations are stored by number, so the order of their enumerators is part of the
            // stored format. Inserting one in the middle would change what existing keys mean, and
            // a new last one needs a higher Last in its row, or Read turns it back into the
            // default.
            if constexpr (std::is_same_v<decltype(field), TEnumField>)
                ini.WriteInteger(section, key, field.Get(d));
            else
                WriteValue(ini, section, key, d.*field);
        },
        Field);
}

// Changes the field in memory only; the stored key keeps its value until a later Write.
void TSettingEntry::Reset(TDefaults &d) const
{
    // Has to come before the visit: a held default contains no value, so std::get below would
    // throw.
    if (std::holds_alternative<THeldValue>(Default))
        return;
    std::visit(
        [&](auto field) {
            // Set makes no range check, so the number comes straight from the table. In the other
            // branch, decltype(d.*field) is a reference type, which std::get does not accept;
            // remove_cvref_t reduces it to the type the variant holds.
            if constexpr (std::is_same_v<decltype(field), TEnumField>)
                field.Set(d, std::get<int>(Default));
            else
                d.*field = std::get<std::remove_cvref_t<decltype(d.*field)>>(Default);
        },
        Field);
}

// Filters by scope alone, so read-only rows are loaded as well. A row knows just its section and
// key, and the caller has to pass an ini object opened on the root of the scope. Global and Bank
// both have a Database/Language row, and nothing but that root keeps them apart.
void ReadSettings(TDefaults &defaults, TDatabaseIniFile &ini, TSettingScope scope)
{
    for (const TSettingEntry &entry : AllSettingEntries())
        if (entry.Scope == scope)
            entry.Read(defaults, ini);
}

// The writer is matched by equality, not by rank: Administrator does not include the Always rows.
// In Global, a call for Always writes only the two QTI rows, and a call for Administrator writes
// the kAdmin rows without them. Saving both groups takes two calls.
void WriteSettings(const TDefaults &defaults, TDatabaseIniFile &ini, TSettingScope scope, TSettingWrite writer)
{
    for (const TSettingEntry &entry : AllSettingEntries())
        if (entry.Scope == scope && entry.WrittenBy == writer)
            entry.Write(defaults, ini);
}

// Fields with held defaults keep what they contain. A reset of Bank sets DomainLabel to "Domain"
// but leaves QuestLabel alone, so values from a previous bank remain in such fields unless the
// caller replaces them. Read-only rows are reset too: LockLeaseSeconds goes back to 300.
void ResetSettings(TDefaults &defaults, TSettingScope scope)
{
    for (const TSettingEntry &entry : AllSettingEntries())
        if (entry.Scope == scope)
            entry.Reset(defaults);
}

// The lambdas in the SettingEntryOf template capture nothing, so they convert to this plain
// function pointer, and a single walk serves every member and type. For an enumeration they
// compare the Get functions, which differ for each member, and ignore Last.
const TSettingEntry &settingentries::WrittenEntry(bool (*matches)(const TSettingField &field))
{
    // The read-only test comes first, so ImportMethod is found in its Bank row although its Global
    // row stands higher in the table.
    for (const TSettingEntry &entry : AllSettingEntries())
        if (entry.WrittenBy != TSettingWrite::Never && matches(entry.Field))
            return entry;
    // LockLeaseSeconds and ReadingConnections end here: they have rows, but read-only ones.
    throw std::logic_error("no stored setting for this field");
}

// For callers that have the member pointer only at run time; the template form needs it as a
// compile-time constant. &TDefaults::ShowSidebar gives the Machine row Form/Sidebar.
const TSettingEntry &SettingEntryOf(bool TDefaults::*field)
{
    return FindEntry(field);
}

// Fields of other types have no overload of this kind and are looked up through the template form.
const TSettingEntry &SettingEntryOf(QString TDefaults::*field)
{
    return FindEntry(field);
}
