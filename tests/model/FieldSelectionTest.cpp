// The registry of selectable question fields, built from the settings, and the criterion that copies a field.
#include "model/FieldSelection.h"
#include "data/Defaults.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"
#include <QProcess>
#include <QTextStream>

namespace
{

// A question that has never been used, filled without a database by setting the inherited fields
// directly.
class TListedQuestion : public TDisplayQuestion
{
public:
    TListedQuestion()
    {
        fBankName = "BANK";
        fNumber = 7;
        fStyle = qsMultipleTF;
        // The last used date is held as text and may be a word. As it is no date, the registry's
        // date field gives the date 0 for it.
        FLastUsedDate = QStringLiteral("Never");
        fLastFacility = NAN;
    }
};

// Puts a settings object of its own in place for each test. The registry outlives the tests, so
// each of them builds it anew before reading it.
class FieldSelectionRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Replace returns the settings used so far, which TearDown needs to put them back.
        fPrevious = Defaults.Replace(&fSettings);
        // "Summary" and "Topic" differ from the names of the fields they label, so finding them in
        // the list shows that the captions come from the settings.
        fSettings.SynopsisLabel = "Summary";
        fSettings.CategoryLabel = "Topic";
        fSettings.CourseLabel = "Course";
        fSettings.SkillLabel = "Skill";
        fSettings.SubjectLabel = "Subject";
        fSettings.ObjectiveLabel = "Objective";
        fSettings.CrossRefLabel = "Cross Reference";
        fSettings.WriterCodeLabel = "Writer";
        fSettings.AccessNoLabel = "Access";
        fSettings.DateFormat = "dd/mm/yyyy";
    }
    // The settings are a member of the fixture and end with it, so the global pointer must be set
    // back before that happens.
    void TearDown() override { Defaults.Replace(fPrevious); }

    QStringList Captions() const
    {
        QStringList result;
        for (int i = 0; i < FieldSelections().Count(); ++i)
            result << FieldSelections()[i];
        return result;
    }
    // Gives null for a caption that is not in the registry. Tests use this both to show that a
    // field is absent and to stop before using a missing one.
    const TFieldSelection *Entry(const QString &caption) const
    {
        const int at = FieldSelections().IndexOf(caption);
        return at < 0 ? nullptr : FieldSelections().Items(at);
    }

    TDefaults fSettings;
    TDefaults *fPrevious = nullptr;
};

// The order of the captions is part of what is checked, since the list is also read by position.
TEST_F(FieldSelectionRegistry, FixedEntriesInOrderWithTheBanksLabels)
{
    BuildFieldSelections(fSettings);
    const QStringList expected = {"",
                                  "Number",
                                  "Title",
                                  "Summary",
                                  "Topic",
                                  "Style",
                                  "Status",
                                  "Exam Status",
                                  "Export Status",
                                  "Omit",
                                  "Keyword",
                                  "Comments",
                                  "Documents",
                                  "Time",
                                  "Last Used",
                                  "Times Used",
                                  "Creation Date",
                                  "Creator",
                                  "Changer",
                                  "Last Changed Date",
                                  "Changes",
                                  "Course",
                                  "Skill",
                                  "Subject",
                                  "Objective",
                                  "Cross Reference",
                                  "Last Biserial",
                                  "Last Facility",
                                  "Last Discrimination",
                                  "Mean Biserial",
                                  "Mean Facility",
                                  "Mean Discrimination"};
    EXPECT_EQ(Captions(), expected);
    // The first entry stands for no selection. Its function is null, so code that goes through the
    // registry must test for that before calling it.
    const TFieldSelection *none = FieldSelections().Items(0);
    EXPECT_EQ(none->SelFunc(), nullptr);
    EXPECT_EQ(none->SelType(), stNone);
    // Fields with values over several tests carry dqoStats, those of the last test dqoLastStats,
    // and plain question fields such as the number carry no option.
    const struct {
        const char *Caption;
        TSelType Type;
        TDisplayQuestionOptions Options;
    } kinds[] = {{"Number", stInteger, {}},
                 {"Topic", stList, {dqoCategories}},
                 {"Keyword", stList, {dqoKeywords}},
                 {"Last Used", stDate, {dqoLastStats}},
                 {"Times Used", stInteger, {dqoStats}},
                 {"Last Facility", stFloat, {dqoLastStats}},
                 {"Mean Biserial", stFloat, {dqoStats}},
                 {"Creation Date", stDate, {}}};
    for (const auto &k : kinds) {
        const TFieldSelection *e = Entry(k.Caption);
        ASSERT_NE(e, nullptr) << k.Caption;
        EXPECT_EQ(e->SelType(), k.Type) << k.Caption;
        EXPECT_EQ(e->Options(), k.Options) << k.Caption;
        // An index of -1 marks a field that is not a flag.
        EXPECT_EQ(e->Index(), -1) << k.Caption;
    }
}

TEST_F(FieldSelectionRegistry, OptionalFieldsAndFlagsFollowTheSettings)
{
    BuildFieldSelections(fSettings);
    EXPECT_EQ(Entry("Writer"), nullptr);
    // Flags are the source of boolean entries, so without any defined flag there must be none.
    // "Omit" is among the fixed entries and is not boolean, although its value reads "True" or
    // "False".
    for (int i = 0; i < FieldSelections().Count(); ++i)
        EXPECT_NE(FieldSelections().Items(i)->SelType(), stBoolean) << "no flags are defined";

    // The settings are changed after the first build, and the second build has to bring in both
    // optional fields and both flags.
    fSettings.ShowWriterCode = true;
    fSettings.ShowAccessNo = true;
    fSettings.Flags.AddObject("Reviewed", std::make_unique<TFlagType>("Reviewed"));
    fSettings.Flags.AddObject("Hard", std::make_unique<TFlagType>("Hard"));
    BuildFieldSelections(fSettings);
    const QStringList captions = Captions();
    // The optional fields have a fixed place directly after the cross reference, with the writer
    // first, while the flags come at the end of the list.
    EXPECT_EQ(captions.indexOf("Writer"), captions.indexOf("Cross Reference") + 1);
    EXPECT_EQ(captions.indexOf("Access"), captions.indexOf("Writer") + 1);
    ASSERT_NE(Entry("Hard"), nullptr);
    EXPECT_EQ(captions.last(), "Hard");
    EXPECT_EQ(Entry("Hard")->SelType(), stBoolean);
    // The index is the flag's position in the settings, so "Hard", added second, has 1.
    EXPECT_EQ(Entry("Hard")->Index(), 1);
    EXPECT_EQ(Entry("Reviewed")->Index(), 0);

    TListedQuestion q;
    // Sets the flag at index 1. The function receives the index of its entry, which is how one
    // kind of function can serve both flags: "Hard" reads 1 and "Reviewed" reads 0.
    q.SetFlag(1, true);
    EXPECT_EQ(Entry("Hard")->SelFunc()(&q, Entry("Hard")->Index()), "True");
    EXPECT_EQ(Entry("Reviewed")->SelFunc()(&q, Entry("Reviewed")->Index()), "False");
}

// Calls the function of each entry on one question and compares the text it gives. Missing numbers
// give an empty text, and dates follow the format in the settings.
TEST_F(FieldSelectionRegistry, ValuesOfADisplayQuestion)
{
    BuildFieldSelections(fSettings);
    TListedQuestion q;
    // The "Omit" field has no value of its own here; it reads "True" because of this status.
    q.SetStatus(qstOmit);
    q.SetExamStatus(estSelected);
    q.SetChanger("Ann");
    q.SetQnTime(90);
    // With the format dd/mm/yyyy the fifth of April becomes 05/04/2023, where day and month cannot
    // be confused unnoticed.
    q.SetCreatedDate(EncodeDate(2023, 4, 5));
    q.Keywords().Add("heart");
    q.Keywords().Add("lung");
    q.SetMeanFacility(0.5f);
    // No value, so the field is empty, unlike the mean facility of 0.5, which is shown with two
    // decimals and padded with spaces to six characters.
    q.SetMeanBiserial(NAN);
    const struct {
        const char *Caption, *Value;
    } cases[] = {
        {"Number", "7"},
        {"Omit", "True"},
        {"Exam Status", "Selected"},
        {"Export Status", ""},
        {"Changer", "Ann"},
        {"Changes", "Ann"},
        {"Time", "90"},
        {"Keyword", "heart,lung"},
        {"Creation Date", "05/04/2023"},
        // Never used: the date 0, which every date comparison puts first.
        {"Last Used", "30/12/1899"},
        {"Last Facility", ""},
        {"Mean Facility", "  0.50"},
        {"Mean Biserial", ""},
        {"Style", "Multiple True/False"},
    };
    for (const auto &c : cases) {
        const TFieldSelection *e = Entry(c.Caption);
        ASSERT_NE(e, nullptr) << c.Caption;
        EXPECT_EQ(e->SelFunc()(&q, e->Index()), c.Value) << c.Caption;
    }
}

} // namespace

// The registry lives as long as the process, so its first use is seen only in a process of its own: this one
// installs a settings object, reads the synopsis entry, renames the label, reads it again and rebuilds, saying
// each caption read on a line of its own.
TH_TEST_CHILD(FieldRegistryFirstUse)
{
    Q_UNUSED(arguments);
    TDefaults settings;
    // The settings must be installed before the first access below, because that access builds the
    // registry from them.
    Defaults.Replace(&settings);
    settings.SynopsisLabel = "Abstract";
    QTextStream out(stdout);
    out << FieldSelections()[3] << '\n';
    settings.SynopsisLabel = "Later";
    // The label has changed but the registry has not been rebuilt, so this still prints the old
    // caption.
    out << FieldSelections()[3] << '\n';
    // Without an argument the build uses the installed settings, and the new label takes effect.
    BuildFieldSelections();
    out << FieldSelections()[3] << '\n';
    out.flush();
    // The settings object is local to this function, so the global pointer is cleared before it
    // goes out of scope.
    Defaults.Replace(nullptr);
    return 0;
}

namespace
{

TEST(FieldSelectionRegistryFirstUse, BuiltOnFirstUseFromTheProgramsSettings)
{
    auto child = testsupport::StartTestChild("FieldRegistryFirstUse", {});
    ASSERT_TRUE(child);
    // Waits up to 60 seconds, given in milliseconds. The output and exit code are complete only
    // after the process has ended.
    ASSERT_TRUE(child->waitForFinished(60000));
    EXPECT_EQ(child->exitCode(), 0);
    // Each caption ends with a line break, so splitting leaves an empty piece at the end, which is
    // skipped.
    const QStringList read = QString::fromUtf8(child->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The second read comes after the label changed: an existing registry is not rebuilt on a read.
    EXPECT_EQ(read, QStringList({"Abstract", "Abstract", "Later"}));
}

// A criterion must not change when the field it was made from does, so it keeps its own copy. A
// null field is allowed and gives an empty one.
TEST(Selection, CopiesItsField)
{
    TFieldSelection field("Title", -1, {dqoKeywords}, nullptr, stString);
    auto selection = std::make_unique<TSelection>(&field);
    // The rename comes after the criterion was made. A stored pointer would show "Changed" below.
    field.SetSelName("Changed");
    EXPECT_EQ(selection->Field().SelName(), "Title");
    EXPECT_EQ(selection->Field().Options(), TDisplayQuestionOptions{dqoKeywords});
    EXPECT_EQ(selection->Comparison(), TComparison::ctNone);
    // A new criterion starts without a type of its own and does not take the field's stString.
    EXPECT_EQ(selection->SelectionType(), stNull);

    // Without a field the criterion still returns a usable one, with no name, no function and the
    // type stNone.
    TSelection empty(nullptr);
    EXPECT_TRUE(empty.Field().SelName().isEmpty());
    EXPECT_EQ(empty.Field().SelFunc(), nullptr);
    EXPECT_EQ(empty.Field().SelType(), stNone);

    TFieldSelection copy;
    copy.Assign(field);
    EXPECT_EQ(copy.SelName(), "Changed");
    EXPECT_EQ(copy.SelType(), stString);
}

// Loading a bank's settings rebuilds the registry through the program's field registry service.
class FieldSelectionBankSettings : public SchemaDbTest
{
};

TEST_P(FieldSelectionBankSettings, LoadingABanksSettingsRebuildsTheRegistry)
{
    TDefaults settings;
    TDefaults *previous = Defaults.Replace(&settings);
    // Loading the settings reaches the registry through this service. The scope that installs it
    // is declared after it and so is destroyed first, which keeps the service alive while it is
    // installed.
    TFieldSelectionService registry;
    TProgramServicesScope installed({nullptr, nullptr, nullptr, &registry, nullptr});
    settings.SetConnectionName(Db().connectionName());
    settings.SetTempFilesDir(TempPath("log"));
    settings.Connected = true;
    // The bank's name is also the configroot of the rows inserted below, which is how they are
    // found for this bank.
    settings.LastBank = "BANK1";
    settings.LoadSettings(false);
    // The label is looked up at each call, since loading the settings may change it between the
    // two checks.
    const auto hasWriter = [&] { return FieldSelections().IndexOf(settings.WriterCodeLabel) >= 0; };
    EXPECT_FALSE(hasWriter());
    // Added after the first load, so the registry built then cannot contain the writer field or
    // the flag.
    Sql("INSERT INTO [dbo].[userconfig] ([configroot], [configsection], [configkey], [configvalue]) VALUES "
        "('BANK1', 'Labels', 'ShowWriterCode', '1'), ('BANK1', 'Flag', 'Name0', 'Checked')");
    // No build is called here; the new entries can appear only if loading the bank's settings
    // triggers it.
    settings.LoadBankSettings(true);
    EXPECT_TRUE(hasWriter());
    EXPECT_GE(FieldSelections().IndexOf("Checked"), 0);
    // The settings are local to the test, so the earlier ones are put back before it returns.
    Defaults.Replace(previous);
}

// Runs the test above as a parameterised database test; the other tests here need no database.
TH_INSTANTIATE_DB_TEST(FieldSelectionBankSettings);

} // namespace
