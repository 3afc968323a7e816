// The stored settings rows are the program's file format: a database written by an earlier build must read into
// the same values, and saving those values must give back the very same rows. The checked-in rows were written
// by an earlier build with every setting away from its default.
#include "data/Defaults.h"
#include "data/SettingEntries.h"

#include "tests/dbsupport/DbTestEnv.h"
#include "tests/dbsupport/SettingsRows.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>

namespace
{

// These two names double as scope roots: Roots() uses "alice" for the user, "bank7.qbk" for the
// bank and the two joined, "alicebank7.qbk", for the user in that bank. A change here changes the
// roots under which rows are looked up.
const QString kUser = QStringLiteral("alice");
const QString kBank = QStringLiteral("bank7.qbk");

using testsupport::TSettingsRow;

// Every stored value away from its default. The visitor sees each setting with the value it must hold, so the
// same list sets the values before a save and checks them after a load.
template <typename Visit> void EachSetting(TDefaults &d, Visit &&visit)
{
    // machine scope (LastUser and LastBank are the scopes' names and set by the test)
    visit("ShowSidebar", d.ShowSidebar, false);
    // The text argument is only a label for failure messages: TSetter ignores it and TChecker
    // prints it. It follows the field's name and need not be the stored key.
    visit("ShowToolbar", d.ShowToolbar, false);
    visit("ShowButtonText", d.ShowButtonText, false);
    visit("MainTop", d.MainTop, 11);
    visit("MainLeft", d.MainLeft, 12);
    visit("MainHeight", d.MainHeight, 613);
    visit("MainWidth", d.MainWidth, 814);
    // Enumerators stand in the same list as plain numbers, as both visitors cast the value to the
    // field's own type before using it.
    visit("MainWindowState", d.MainWindowState, wsMinimized);
    visit("FeedbackHeight", d.FeedbackHeight, 77);
    visit("UseWord", d.UseWord, true);
    // user scope
    visit("SortBanks", d.SortBanks, QStringLiteral("name DESC"));
    visit("SortExams", d.SortExams, QStringLiteral("examno DESC"));
    visit("AskBeforeClose", d.AskBeforeClose, true);
    visit("LockExportQuestions", d.LockExportQuestions, true);
    // The equals sign and the blanks around it belong to the value and must come back unchanged.
    // The next value begins with a blank for the same reason: a reader that trimmed it would
    // return "replaced" and fail the check.
    visit("FindText", d.FindText, QStringLiteral("find = me"));
    visit("ReplaceText", d.ReplaceText, QStringLiteral(" replaced"));
    visit("FindReplaceOptions", d.FindReplaceOptions, 6);
    // user-bank scope
    visit("OverviewFiltered", d.OverviewFiltered, false);
    visit("OverviewObjectives", d.OverviewObjectives, false);
    visit("OverviewCategories", d.OverviewCategories, true);
    visit("OverviewCellValue", d.OverviewCellValue, ocvEbel);
    visit("OverviewDisplaySelected", d.OverviewDisplaySelected, true);
    visit("TemplateFiltered", d.TemplateFiltered, false);
    visit("TemplateGrouping", d.TemplateGrouping, false);
    visit("TemplateObjectives", d.TemplateObjectives, false);
    visit("TemplateDisplaySelected", d.TemplateDisplaySelected, true);
    visit("TemplateRandomQuestions", d.TemplateRandomQuestions, 42);
    visit("TemplateRecursiveGroups", d.TemplateRecursiveGroups, true);
    // The commas are part of one text value here, so the setting must come back as a single string
    // and not as its first number.
    visit("ExpandedCategories", d.ExpandedCategories, QStringLiteral("2,5,9"));
    // global scope
    visit("BankLabel", d.BankLabel, QStringLiteral("Vault"));
    visit("ExamLabel", d.ExamLabel, QStringLiteral("Paper"));
    visit("ManifestLabel", d.ManifestLabel, QStringLiteral("Cargo"));
    visit("AuditEnabled", d.AuditEnabled, false);
    visit("ForceLogon", d.ForceLogon, false);
    visit("Languages", d.Languages, 3);
    visit("Language", d.Language, 2);
    visit("BackupCompression", d.BackupCompression, true);
    visit("BackupInit", d.BackupInit, true);
    visit("Font.Name", d.Font.Name, QStringLiteral("Courier"));
    visit("Font.Size", d.Font.Size, 9);
    // Two style flags are combined so that a save or load keeping just one of them shows up. The
    // cast hands the visitor a plain number, which it casts on to the type of the field.
    visit("Font.Style", d.Font.Style, int(fsBold | fsStrikeOut));
    visit("Font.Color", d.Font.Color, 255);
    visit("Font.Charset", d.Font.Charset, 2);
    visit("QuestionFont.Name", d.QuestionFont.Name, QStringLiteral("Times"));
    visit("QuestionFont.Style", d.QuestionFont.Style, int(fsItalic));
    visit("ItemFont.Size", d.ItemFont.Size, 15);
    visit("ItemFont.Style", d.ItemFont.Style, int(fsUnderline));
    visit("PageMargin.Left", d.PageMargin.Left, 11);
    visit("PageMargin.Right", d.PageMargin.Right, 22);
    visit("PageMargin.Top", d.PageMargin.Top, 33);
    visit("PageMargin.Bottom", d.PageMargin.Bottom, 44);
    visit("LockQuestions", d.LockQuestions, false);
    visit("ChangeStatus", d.ChangeStatus, false);
    visit("LockStatus", d.LockStatus, QStringLiteral("Locked"));
    visit("UnlockStatus", d.UnlockStatus, QStringLiteral("Open"));
    visit("TestQnStatus", d.TestQnStatus, QStringLiteral("Trial"));
    visit("NewQuestionStatus", d.NewQuestionStatus, QStringLiteral("Draft"));
    visit("SkipNullStats", d.SkipNullStats, true);
    visit("AngoffMean", d.AngoffMean, true);
    visit("ShowBankNo", d.ShowBankNo, false);
    visit("CategorySort", d.CategorySort, true);
    visit("QuestionTitle", d.QuestionTitle, true);
    // Here label and stored key differ: the entry for this field has the key "Validate", which the
    // SettingEntries test at the end of the file pins down.
    visit("QuestionValidate", d.QuestionValidate, false);
    visit("IgnoreEmptyText", d.IgnoreEmptyText, true);
    visit("ShowFeedback", d.ShowFeedback, true);
    visit("ShowItemKeywords", d.ShowItemKeywords, true);
    visit("DropDownLists", d.DropDownLists, true);
    visit("ShowManifests", d.ShowManifests, true);
    visit("CheckStatus", d.CheckStatus, true);
    visit("LiveStatus", d.LiveStatus, QStringLiteral("Live"));
    // The three fractions are sums of powers of two (1/4, 1/2 + 1/4 and 1/8), so they have exact
    // binary forms and a difference after loading comes from the storing, not from rounding of the
    // literal.
    visit("LiveFacilityLow", d.LiveFacilityLow, 0.25);
    visit("LiveFacilityHigh", d.LiveFacilityHigh, 0.75);
    visit("LiveBiserial", d.LiveBiserial, 0.125);
    visit("ReviewStatus", d.ReviewStatus, QStringLiteral("Review"));
    visit("CopyFeedback", d.CopyFeedback, true);
    visit("CompressAction", d.CompressAction, 1);
    visit("CompressSize", d.CompressSize, 512);
    visit("QTIImportOptions", d.QTIImportOptions, 5);
    visit("QTIExportOptions", d.QTIExportOptions, 1);
    // bank scope
    visit("ExportLanguage", d.ExportLanguage, lnFrench);
    visit("ExportTextStyle", d.ExportTextStyle, tsHTML);
    visit("ExportImageStyle", d.ExportImageStyle, 1);
    visit("ImportMethod", d.ImportMethod, imQTI);
    visit("StationLabel", d.StationLabel, QStringLiteral("Post"));
    visit("QuestLabel", d.QuestLabel, QStringLiteral("Query"));
    visit("CategoryLabel", d.CategoryLabel, QStringLiteral("Group"));
    visit("ItemLabel", d.ItemLabel, QStringLiteral("Part"));
    visit("OptionLabel", d.OptionLabel, QStringLiteral("Choice"));
    visit("TestQnLabel", d.TestQnLabel, QStringLiteral("Pilot"));
    visit("OmitLabel", d.OmitLabel, QStringLiteral("Skip"));
    visit("DomainLabel", d.DomainLabel, QStringLiteral("Area"));
    visit("CourseLabel", d.CourseLabel, QStringLiteral("Module"));
    visit("SkillLabel", d.SkillLabel, QStringLiteral("Ability"));
    visit("SubjectLabel", d.SubjectLabel, QStringLiteral("Topic"));
    visit("ObjectiveLabel", d.ObjectiveLabel, QStringLiteral("Aim"));
    visit("CorrectLabel", d.CorrectLabel, QStringLiteral("Key"));
    visit("SynopsisLabel", d.SynopsisLabel, QStringLiteral("Summary"));
    visit("CrossRefLabel", d.CrossRefLabel, QStringLiteral("See Also"));
    visit("PersonnelLabel", d.PersonnelLabel, QStringLiteral("Staff"));
    visit("EquipmentLabel", d.EquipmentLabel, QStringLiteral("Kit"));
    visit("PassMarkLabel", d.PassMarkLabel, QStringLiteral("Cut Score"));
    visit("CCTScoreLabel", d.CCTScoreLabel, QStringLiteral("CCT"));
    visit("PosFeedbackLabel", d.PosFeedbackLabel, QStringLiteral("Praise"));
    visit("NegFeedbacklabel", d.NegFeedbacklabel, QStringLiteral("Advice"));
    visit("StatsSubjectLabel", d.StatsSubjectLabel, QStringLiteral("Cohort"));
    visit("StatsFilterLabel", d.StatsFilterLabel, QStringLiteral("Sieve"));
    visit("WriterCodeLabel", d.WriterCodeLabel, QStringLiteral("Author"));
    visit("AccessNoLabel", d.AccessNoLabel, QStringLiteral("Accession"));
    visit("Stage2RefLabel", d.Stage2RefLabel, QStringLiteral("Second Ref"));
    visit("ProofReadingQALabel", d.ProofReadingQALabel, QStringLiteral("Proofs"));
    visit("SyllabusQALabel", d.SyllabusQALabel, QStringLiteral("Syllabus"));
    visit("StructuralQALabel", d.StructuralQALabel, QStringLiteral("Structure"));
    visit("ShowStatsSubject", d.ShowStatsSubject, true);
    visit("ShowStatsFilter", d.ShowStatsFilter, true);
    visit("ShowWriterCode", d.ShowWriterCode, true);
    visit("ShowAccessNo", d.ShowAccessNo, true);
    visit("ShowStage2Ref", d.ShowStage2Ref, true);
    visit("ShowProofReadingQA", d.ShowProofReadingQA, true);
    visit("ShowSyllabusQA", d.ShowSyllabusQA, true);
    visit("ShowStructuralQA", d.ShowStructuralQA, true);
    visit("ObjectivesTable", d.ObjectivesTable, true);
    visit("ShowOmit", d.ShowOmit, true);
    visit("PreviewText", d.PreviewText, false);
    visit("PreviewCorrect", d.PreviewCorrect, true);
    visit("PreviewCorrectLeft", d.PreviewCorrectLeft, true);
    visit("PreviewCategory", d.PreviewCategory, true);
    visit("PreviewStats", d.PreviewStats, true);
    visit("PreviewFacility", d.PreviewFacility, true);
    visit("PreviewFacilityDesc", d.PreviewFacilityDesc, true);
    visit("PreviewPoint", d.PreviewPoint, true);
    visit("PreviewPointDesc", d.PreviewPointDesc, true);
    visit("PreviewLinkedQns", d.PreviewLinkedQns, true);
    visit("PreviewComment", d.PreviewComment, true);
    visit("PreviewExams", d.PreviewExams, 2);
    visit("PreviewTopMargin", d.PreviewTopMargin, 3);
    visit("PreviewSpaces", d.PreviewSpaces, 4);
    visit("PreviewQnItemSpaces", d.PreviewQnItemSpaces, 5);
    visit("PreviewOptionSpaces", d.PreviewOptionSpaces, 6);
    visit("SubTestField", d.SubTestField, QStringLiteral("course"));
    visit("SubTestLevel", d.SubTestLevel, 3);
    visit("FeedbackField", d.FeedbackField, QStringLiteral("feedback"));
    visit("FeedbackTextStyle", d.FeedbackTextStyle, tsRTF);
    visit("ShowSubTests", d.ShowSubTests, false);
    visit("ShowQuestionUsed", d.ShowQuestionUsed, true);
    visit("ShowCrossRef", d.ShowCrossRef, true);
    visit("ShowQuestionStyle", d.ShowQuestionStyle, true);
    visit("ShowBiserial", d.ShowBiserial, true);
    visit("SelectionNumber", d.SelectionNumber, false);
    visit("SelectionTitle", d.SelectionTitle, false);
    visit("SelectionBankName", d.SelectionBankName, true);
    visit("SelectionCourse", d.SelectionCourse, true);
    visit("SelectionSkill", d.SelectionSkill, true);
    visit("SelectionSubject", d.SelectionSubject, true);
    visit("SelectionObjective", d.SelectionObjective, true);
    visit("SelectionFeedback", d.SelectionFeedback, true);
    visit("SelectionTimesUsed", d.SelectionTimesUsed, true);
    visit("SelectionLastUsed", d.SelectionLastUsed, true);
    visit("SelectionLastFacility", d.SelectionLastFacility, true);
    visit("SelectionLastDiscrimination", d.SelectionLastDiscrimination, true);
    visit("SelectionMeanFacility", d.SelectionMeanFacility, true);
    visit("SelectionMeanBiserial", d.SelectionMeanBiserial, true);
    visit("SelectionMeanDiscrimination", d.SelectionMeanDiscrimination, true);
    visit("SelectionStatus", d.SelectionStatus, true);
    visit("SelectionItemCount", d.SelectionItemCount, true);
    visit("SelectionSelectedCount", d.SelectionSelectedCount, true);
    visit("SelectionAvailableCount", d.SelectionAvailableCount, true);
    // No two of the numeric widths below are equal, so a width read into a neighbouring column's
    // field fails the check. The flags above cannot show such a swap, because two of them with the
    // same value look alike.
    visit("SelectionNumberWidth", d.SelectionNumberWidth, 101);
    visit("SelectionTitleWidth", d.SelectionTitleWidth, 502);
    visit("SelectionBankNameWidth", d.SelectionBankNameWidth, 103);
    visit("SelectionCourseWidth", d.SelectionCourseWidth, 104);
    visit("SelectionSkillWidth", d.SelectionSkillWidth, 105);
    visit("SelectionSubjectWidth", d.SelectionSubjectWidth, 206);
    visit("SelectionObjectiveWidth", d.SelectionObjectiveWidth, 207);
    visit("SelectionFeedbackWidth", d.SelectionFeedbackWidth, 208);
    visit("SelectionTimesUsedWidth", d.SelectionTimesUsedWidth, 109);
    visit("SelectionLastUsedWidth", d.SelectionLastUsedWidth, 110);
    visit("SelectionLastFacilityWidth", d.SelectionLastFacilityWidth, 111);
    visit("SelectionLastDiscriminationWidth", d.SelectionLastDiscriminationWidth, 112);
    visit("SelectionMeanFacilityWidth", d.SelectionMeanFacilityWidth, 113);
    visit("SelectionMeanBiserialWidth", d.SelectionMeanBiserialWidth, 114);
    visit("SelectionMeanDiscriminationWidth", d.SelectionMeanDiscriminationWidth, 115);
    visit("SelectionStatusWidth", d.SelectionStatusWidth, 116);
    visit("SelectionItemCountWidth", d.SelectionItemCountWidth, 117);
    visit("SelectionSelectedCountWidth", d.SelectionSelectedCountWidth, 118);
    visit("SelectionAvailableCountWidth", d.SelectionAvailableCountWidth, 119);
    // This value and the width after it are given as text although they look like numbers, so they
    // are compared as strings: "0250" would not pass for "250".
    visit("SelectionCategory", d.SelectionCategory, QStringLiteral("1"));
    visit("SelectionCategoryWidth", d.SelectionCategoryWidth, QStringLiteral("250"));
    // The column is reached through a pointer, and the visitor receives its member by reference,
    // so TSetter writes straight into the column object that the settings hand out.
    visit("ColumnCourse().Visible", d.ColumnCourse()->sVisible, true);
    visit("ColumnCourse().Position", d.ColumnCourse()->sPosition, 4);
    visit("ColumnCourse().Width", d.ColumnCourse()->sWidth, 140);
}

// Visitor for EachSetting that fills the fields before a save. The field arrives as a non-const
// reference, so the assignment changes the TDefaults passed to EachSetting, and the cast lets
// numbers, enumerators, flags and text go through one template.
struct TSetter {
    template <typename F, typename V> void operator()(const char *, F &field, const V &value) const
    {
        field = static_cast<F>(value);
    }
};

// Visitor for EachSetting that compares after a load. The expected value is cast to the field's
// type first, so both sides of the comparison have one type. It uses EXPECT and not ASSERT, so one
// run reports each differing setting with its label instead of stopping at the first.
struct TChecker {
    template <typename F, typename V> void operator()(const char *name, const F &field, const V &value) const
    {
        // The choice has to be made at compile time: the branch not taken is dropped for that
        // field type, whereas an ordinary if would also have to compile double(value) for a text
        // setting, which has no such conversion.
        if constexpr (std::is_floating_point_v<F>)
            EXPECT_DOUBLE_EQ(field, double(value)) << name;
        else
            EXPECT_EQ(field, static_cast<F>(value)) << name;
    }
};

// The lists that are not single values.
void SetLists(TDefaults &d)
{
    // The folder is given without a closing slash on purpose: CheckLists expects "/tmp/" back,
    // while the root folder set next must stay "/" and not become "//".
    d.SetImportFolder(QStringLiteral("/tmp"));
    d.SetExportFolder(QStringLiteral("/"));
    d.SetDeletedVisible(true);
    // The numbering has to begin anew before the six names are added. CheckLists compares the
    // whole list and expects "Review" as number 6, so a status left over from before would fail
    // both checks.
    d.StatusCount = 0;
    // The statuses the status settings name, as the options dialog offers only these.
    for (const char *status : {"Draft", "Live", "Locked", "Open", "Trial", "Review"})
        d.AddQuestionStatus(QString::fromLatin1(status));
    // The list is emptied first because CheckLists expects exactly two flags. Each flag object is
    // handed over as a unique_ptr, so the list owns it from then on; one is visible and one hidden
    // to cover both states.
    d.Flags.Clear();
    d.Flags.AddObject(QStringLiteral("Red"), std::make_unique<TFlagType>(QStringLiteral("Red"), true));
    d.Flags.AddObject(QStringLiteral("Blue"), std::make_unique<TFlagType>(QStringLiteral("Blue"), false));
    d.FacilityDescList().Clear();
    // The ranges join without a gap: "Hard" runs from 0 to 0.3 and "Fair" from 0.3 to 1. The last
    // number is the colour, which differs between the two so that an exchange of the ranges is
    // noticed.
    d.FacilityDescList().Add(std::make_unique<TFacilityRange>(TFacilityRange{QStringLiteral("Hard"), 0, 0.3f, 9}));
    d.FacilityDescList().Add(std::make_unique<TFacilityRange>(TFacilityRange{QStringLiteral("Fair"), 0.3f, 1, 12}));
    d.DiscrimDescList().Clear();
    // The lower end is negative here, unlike in the list above, so the minus sign has to survive
    // the storing as well.
    d.DiscrimDescList().Add(std::make_unique<TFacilityRange>(TFacilityRange{QStringLiteral("Poor"), -1, 0.2f, 1}));
    d.DiscrimDescList().Add(std::make_unique<TFacilityRange>(TFacilityRange{QStringLiteral("Good"), 0.2f, 1, 1}));
}

// Counterpart of SetLists, and the expected values must be changed in both together. The counts
// are asserted before items are fetched by index, so a short list is not read past its end. A
// failed ASSERT leaves just this helper; the calling test goes on to save and compare rows.
void CheckLists(const TDefaults &d)
{
    EXPECT_EQ(d.ImportFolder(), "/tmp/");
    EXPECT_EQ(d.ExportFolder(), "/");
    EXPECT_TRUE(d.DeletedVisible());
    EXPECT_EQ(d.StatusNames(), (QStringList{"Draft", "Live", "Locked", "Open", "Trial", "Review"}));
    // Status numbers count from 1, so the sixth name added has number 6, not its list index 5.
    EXPECT_EQ(d.GetUserStatusNo(QStringLiteral("Review")), 6);
    ASSERT_EQ(d.Flags.Count(), 2);
    EXPECT_EQ(d.Flags.Items(0)->Description(), "Red");
    EXPECT_TRUE(d.Flags.Items(0)->Visible());
    EXPECT_EQ(d.Flags.Items(1)->Description(), "Blue");
    EXPECT_FALSE(d.Flags.Items(1)->Visible());
    ASSERT_EQ(d.FacilityDescCount(), 2);
    EXPECT_EQ(d.FacilityDesc(0)->Description, "Hard");
    // 0.3 has no exact binary form, so the bound is compared as a float, with the few units of
    // rounding that EXPECT_FLOAT_EQ allows.
    EXPECT_FLOAT_EQ(d.FacilityDesc(0)->Upper, 0.3f);
    EXPECT_EQ(d.FacilityDesc(0)->Colour, 9);
    EXPECT_EQ(d.FacilityDesc(1)->Colour, 12);
    ASSERT_EQ(d.DiscrimDescCount(), 2);
    EXPECT_EQ(d.DiscrimDesc(1)->Description, "Good");
    EXPECT_FLOAT_EQ(d.DiscrimDesc(1)->Lower, 0.2f);
}

// Fixture for tests that store settings and read them back. Start() may be called more than once
// in a test: each call asks fStarts for a fresh TDefaults on the same database, so the rows are
// what carries values from one start to the next. The tests work only with the reference from the
// latest call.
class SettingsRoundTripTest : public SchemaDbTest
{
protected:
    // The starts were given the database connection, so they are ended before the base class takes
    // its own set-up down. The reverse order would leave them with a connection that the base may
    // already have finished with.
    void TearDown() override
    {
        fStarts.End();
        SchemaDbTest::TearDown();
    }

    // A program start by the administrator with the bank open, as the main window does it.
    TDefaults &Start()
    {
        TDefaults &d = fStarts.Fresh(Db(), kUser, kBank);
        d.LoadSettings(false);
        // The two names are set after LoadSettings, so that this load cannot replace them, and
        // before the three loads below, which read the scopes these names select. With other names
        // the loads would look under roots that hold none of the test's rows.
        d.LastUser = kUser;
        d.LastBank = kBank;
        d.LoadUserSettings(true);
        d.LoadUserBankSettings(true);
        d.LoadBankSettings(true);
        return d;
    }

    // The scopes the test uses; the machine root is the account name of whoever runs the test.
    testsupport::TSettingsRoots Roots() const
    {
        // A throwaway object is enough here: after InitMachineSettings it knows the account name,
        // and no settings are loaded into it.
        TDefaults probe;
        probe.InitMachineSettings();
        // Each pair gives the root as the checked-in rows write it and the root used in this run.
        // Only the machine pair differs: a fixed token stands for the account name, so the same
        // checked-in rows serve whoever runs the test. The other roots map to themselves.
        return {{testsupport::MachineRootToken(), probe.WindowsName},
                {kUser, kUser},
                {kUser + kBank, kUser + kBank},
                {QStringLiteral("TLHV"), QStringLiteral("TLHV")},
                {kBank, kBank}};
    }

    testsupport::TSettingsStarts fStarts;
};

// Goes from values to rows: set, save, start again, check, save again, compare. Checking the
// values alone would not be enough, since a key misspelt in the same way by load and save would
// still round trip; the comparison with the checked-in rows catches that.
TEST_P(SettingsRoundTripTest, SavingEverySettingWritesTheStoredRows)
{
    TDefaults &d = Start();
    EachSetting(d, TSetter());
    SetLists(d);
    d.SaveSettings();
    // The values survive a program start, whose save adds the columns of the flags it read.
    TDefaults &again = Start();
    EachSetting(again, TChecker());
    CheckLists(again);
    // The rows are collected after this second save because the flags' columns are not there after
    // the first one.
    again.SaveSettings();

    const std::vector<TSettingsRow> rows = testsupport::StoredSettingsRows(Db(), Roots());
    // Writing the rows afresh is how the checked-in file was made; it is never done by a normal run.
    if (const QString out = qEnvironmentVariable("TOLLHAVEN_WRITE_SETTINGS_ROWS"); !out.isEmpty()) {
        QFile file(out);
        // Truncating matters when the file already exists: a longer earlier version would
        // otherwise leave its last rows behind the new ones.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const TSettingsRow &row : rows) {
            // A tab separates fields and a newline separates rows, so a value containing either
            // could not be split back into the same row. The run stops instead of writing such a
            // line.
            for (const QString &field : row)
                ASSERT_FALSE(field.contains(QLatin1Char('\t')) || field.contains(QLatin1Char('\n')));
            file.write(row.join(QLatin1Char('\t')).toUtf8() + '\n');
        }
    }
    const std::vector<TSettingsRow> expected = testsupport::SettingsFixtureRows();
    // At least 301 rows must have been read. A checked-in file that is missing or cut short is
    // reported here, before it turns into a long list of row differences.
    ASSERT_GT(expected.size(), 300u);
    testsupport::ExpectSameSettingsRows(rows, expected);
}

// Goes from rows to values: nothing is set by the test, so a value away from its default can only
// have come from the inserted rows. It guards reading on its own, where the other test reads what
// the same run has written.
TEST_P(SettingsRoundTripTest, StoredRowsReadIntoTheirValuesAndSaveUnchanged)
{
    // The rows go in before the first start, since Start() does the loading. The roots are passed
    // along so that the machine token becomes this run's account name, under which the machine
    // settings are looked up.
    testsupport::InsertSettingsRows(Db(), testsupport::SettingsFixtureRows(), Roots());
    TDefaults &d = Start();
    EachSetting(d, TChecker());
    CheckLists(d);
    // One save is enough here: the flags' columns are already among the inserted rows, so saving
    // must neither add a row nor change one.
    d.SaveSettings();
    testsupport::ExpectSameSettingsRows(testsupport::StoredSettingsRows(Db(), Roots()),
                                        testsupport::SettingsFixtureRows());
}

TH_INSTANTIATE_DB_TEST(SettingsRoundTripTest);

// Needs no database, so it is a plain TEST that runs once. It puts root, section and key of each
// entry into a set and relies on emplace reporting a duplicate, which means that two fields would
// write to one stored row.
TEST(SettingEntries, EachStoredKeyBelongsToOneFieldAndUnstoredFieldsHaveNoEntry)
{
    // The selection rows are written into the bank's settings, and keys compare without case.
    auto root = [](TSettingScope scope) { return scope == TSettingScope::Selection ? TSettingScope::Bank : scope; };
    // Section and key are lowered before they are stored, so "Validate" and "validate" in one
    // section count as the same key, while the same key under another root is a different one.
    std::set<std::tuple<int, QString, QString>> keys;
    for (const TSettingEntry &entry : AllSettingEntries())
        EXPECT_TRUE(keys.emplace(int(root(entry.Scope)), QString::fromUtf8(entry.Section).toLower(),
                                 QString::fromUtf8(entry.Key).toLower())
                        .second)
            << entry.Section << "/" << entry.Key;
    // The key is compared with a std::string so that the characters decide; two plain character
    // pointers would be compared by address.
    EXPECT_EQ(SettingEntryOf(&TDefaults::QuestionValidate).Key, std::string("Validate"));
    // The written row of the correct-response label is the bank's; the global one only reads.
    EXPECT_EQ(SettingEntryOf(&TDefaults::CorrectLabel).Scope, TSettingScope::Bank);
    // A field that is not stored has no entry, and asking for one is a programming error: the
    // lookup throws and does not return an empty entry that a caller might write with.
    EXPECT_THROW(SettingEntryOf(&TDefaults::QuestionLabel), std::logic_error);
}

} // namespace
