/*
 * Checks how a settings object loads, interprets and saves its values in the [userconfig] table,
 * on both database backends. The fixture puts a TDefaults of its own in place of the shared
 * Defaults and restores the former one afterwards. Tests seed rows with Store, act as a newly
 * started program through Restart, and look at written rows with StoredValue, so that many
 * expectations rest on the database and not on an object in memory. Rows are addressed by root,
 * section and key; the root is the shared TLHV, a user, a bank or Format. The last tests need no
 * database.
 */
#include "data/Defaults.h"

#include "data/ListColumns.h"
#include "data/SqlDialect.h"
#include "tests/common/FakeServices.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "util/StringUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>

namespace
{

// A settings object of its own per test, on the test database, logging into a folder of the test.
class SettingsTestBase : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        // The base must come first, because NewDefaults takes its connection name from Db().
        SchemaDbTest::SetUp();
        // A skip inside the base SetUp returns only from that function, so it has to be asked for
        // here before the database is used.
        if (IsSkipped())
            return;
        fDefaults = NewDefaults("admin", true);
        // Replace hands back the object that was in place, which TearDown needs. The unique_ptr
        // stays the owner; Defaults gets only the raw pointer.
        fPrevious = Defaults.Replace(fDefaults.get());
    }
    void TearDown() override
    {
        // The former object goes back before fDefaults is destroyed, so Defaults never points at a
        // deleted object. The base comes last because the settings object works on its connection.
        Defaults.Replace(fPrevious);
        fDefaults.reset();
        SchemaDbTest::TearDown();
    }

    // Connects a new object by hand and loads nothing: the caller decides which scopes to load.
    // The log folder is set here too, so objects made within one test share one thlog.txt.
    std::unique_ptr<TDefaults> NewDefaults(const QString &user, bool administrator)
    {
        auto d = std::make_unique<TDefaults>();
        d->SetConnectionName(Db().connectionName());
        d->SetTempFilesDir(fLogDir.path());
        d->Connected = true;
        d->LastUser = user;
        d->SetCurrentUser(user, administrator);
        return d;
    }

    // A program start by another user: a fresh object that loads everything.
    std::unique_ptr<TDefaults> Restart(const QString &user, bool administrator, const QString &bank = QString())
    {
        auto d = NewDefaults(user, administrator);
        d->LastBank = bank;
        d->LoadSettings(false);
        d->LastUser = user; // the machine scope may hold another last user
        // The bank is set again for the same reason as the user: LoadSettings may have put another
        // value there, and the bank loads below must work on the bank the test asked for.
        d->LastBank = bank;
        d->LoadUserSettings(true);
        d->LoadUserBankSettings(true);
        d->LoadBankSettings(true);
        return d;
    }

    // Writes a row past TDefaults, so a test can store values that SaveSettings would not produce.
    // A failed ASSERT_TRUE leaves only this helper; the calling test goes on, marked as failed.
    void Store(const QString &root, const QString &section, const QString &key, const QString &value)
    {
        QSqlQuery q(Db());
        ASSERT_TRUE(q.prepare(TSqlDialect::ForDatabase(Db()).Translate(
            "INSERT INTO [dbo].[userconfig] ([configroot], [configsection], [configkey], [configvalue]) "
            "VALUES (?, ?, ?, ?)")));
        q.addBindValue(root);
        q.addBindValue(section);
        q.addBindValue(key);
        q.addBindValue(value);
        ASSERT_TRUE(q.exec());
    }

    // Returns a marker for a missing row, so a test can tell "never written" or "deleted" from a
    // value stored as empty text. The check on exec is an EXPECT because a fatal assertion cannot
    // be used in a function that returns a value.
    QString StoredValue(const QString &root, const QString &section, const QString &key)
    {
        QSqlQuery q(Db());
        q.prepare(TSqlDialect::ForDatabase(Db()).Translate(
            "SELECT [configvalue] FROM [dbo].[userconfig] WHERE [configroot] = ? AND [configsection] = ? "
            "AND [configkey] = ?"));
        q.addBindValue(root);
        q.addBindValue(section);
        q.addBindValue(key);
        EXPECT_TRUE(q.exec());
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }

    // Declared before fDefaults and so destroyed after it; QTemporaryDir then removes the folder
    // with the log in it.
    QTemporaryDir fLogDir;
    std::unique_ptr<TDefaults> fDefaults;
    TDefaults *fPrevious = nullptr;
};

class DefaultsTest : public SettingsTestBase
{
};
class VocabularyTest : public SettingsTestBase
{
};
class SettingsScopeTest : public SettingsTestBase
{
};
class StatusTest : public SettingsTestBase
{
};
class PrintFormatTest : public SettingsTestBase
{
};

TEST_P(DefaultsTest, FirstStartShowsEveryDocumentedDefault)
{
    TDefaults &d = *fDefaults;
    d.LoadSettings(false);
    EXPECT_TRUE(d.ForceLogon);
    EXPECT_TRUE(d.AuditEnabled) << "the key default wins over the initial value";
    EXPECT_EQ(d.Languages, 1);
    EXPECT_EQ(d.ImportMethod, imWord);
    EXPECT_EQ(d.QTIImportOptions, 0);
    EXPECT_EQ(d.QTIExportOptions, 3);
    EXPECT_EQ(d.CompressAction, 2);
    EXPECT_EQ(d.CompressSize, 2048);
    EXPECT_EQ(d.LockStatus, "S");
    EXPECT_EQ(d.NewQuestionStatus, "A");
    // NaN stands for "no limit set". It has to be tested with isnan, since NaN compares unequal
    // even to itself.
    EXPECT_TRUE(std::isnan(d.LiveFacilityLow));
    EXPECT_EQ(d.PageMargin, (TRect{50, 50, 50, 50}));
    EXPECT_EQ(d.Font, d.DefaultFont());
    EXPECT_EQ(d.Font.Name, "Arial");
    EXPECT_EQ(d.Font.Size, 12);
    // Day, month and four-digit year around the locale's separator, which is never a blank.
    const QRegularExpression dateFormat(QStringLiteral("^dd([^ a-z])mm\\1yyyy$"));
    // The back-reference demands the same separator in both places: dd/mm/yyyy matches, dd/mm-yyyy
    // does not.
    EXPECT_TRUE(dateFormat.match(d.DateFormat).hasMatch()) << d.DateFormat.toStdString();
    EXPECT_TRUE(d.ShowSidebar && d.ShowToolbar && d.ShowButtonText);
    EXPECT_EQ(d.MainWindowState, wsMaximized);
    EXPECT_EQ(d.SortBanks, "name ASC");
    EXPECT_EQ(d.SortExams, "examno ASC");
    EXPECT_EQ(d.BankLabel, "Bank");
    EXPECT_EQ(d.ExamLabel, "Examination");
    EXPECT_EQ(d.QuestLabel, "Question");
    EXPECT_EQ(d.TestQnLabel, "Marker");
    EXPECT_EQ(d.CorrectLabel, "Correct Response");
    EXPECT_EQ(d.ObjectiveLevels, 4);
    EXPECT_EQ(d.CourseObjectiveLabel(), "Course Objective");
    // StatusCount counts only statuses the users defined. With none defined, the list is filled
    // with the letters A to Z instead, hence 0 here beside 26 entries.
    EXPECT_EQ(d.StatusCount, 0);
    ASSERT_EQ(d.QuestionStatus.Count(), 26);
    EXPECT_EQ(d.QuestionStatus[0], "A");
    EXPECT_EQ(d.QuestionStatus[25], "Z");
    EXPECT_EQ(d.DiscrimDescCount(), 0);
    ASSERT_EQ(d.FacilityDescCount(), 4);
    // The bands leave no gap: each lower bound is the upper bound of the band before it, from 0 up
    // to 1.
    const struct {
        const char *name;
        float lower, upper;
        int colour;
    } bands[] = {{"Difficult", 0, 0.2f, 7}, {"Low", 0.2f, 0.5f, 2}, {"High", 0.5f, 0.8f, 3}, {"Easy", 0.8f, 1.0f, 7}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.FacilityDesc(i)->Description, bands[i].name);
        EXPECT_FLOAT_EQ(d.FacilityDesc(i)->Lower, bands[i].lower);
        EXPECT_FLOAT_EQ(d.FacilityDesc(i)->Upper, bands[i].upper);
        EXPECT_EQ(d.FacilityDesc(i)->Colour, bands[i].colour);
    }
    EXPECT_EQ(d.DatabaseType(), dtMSDE);
}

TEST_P(DefaultsTest, StoredCodesAndBoundsAreInterpreted)
{
    struct Case {
        const char *enforce;
        bool forceLogon;
        const char *languages;
        int expectedLanguages;
    };
    // Of these codes only 592 switches the forced logon off; another number, a plain 1 and
    // unreadable text all leave it on, so a damaged row does not open the program without a logon.
    // Language counts of 0, -3 and x all become 1, while 3 is kept.
    const Case cases[] = {{"592", false, "0", 1}, {"738", true, "-3", 1}, {"1", true, "3", 3}, {"text", true, "x", 1}};
    fDefaults->LoadSettings(false);
    for (const Case &c : cases) {
        // Each case is its own load of the global root.
        QSqlQuery(Db()).exec(
            TSqlDialect::ForDatabase(Db()).Translate("DELETE FROM [dbo].[userconfig] WHERE [configroot] = 'TLHV'"));
        Store("TLHV", "Logon", "Enforce", c.enforce);
        Store("TLHV", "Database", "Languages", c.languages);
        // 5 is binary 101, so the options with values 1 and 4 are on and the one with value 2 is
        // off, as the three mask checks below expect.
        Store("TLHV", "Import", "QTI", "5");
        TDefaults &d = *fDefaults;
        d.LoadGlobalSettings(true);
        EXPECT_EQ(d.ForceLogon, c.forceLogon) << c.enforce;
        EXPECT_EQ(d.Languages, c.expectedLanguages) << c.languages;
        EXPECT_EQ(d.QTIImportOptions & 1, 1);
        EXPECT_EQ(d.QTIImportOptions & 2, 0);
        EXPECT_EQ(d.QTIImportOptions & 4, 4);
    }
}

TEST_P(SettingsScopeTest, UserScopesAreSeparateAndOnlyChangedKeysAreWritten)
{
    auto alice = Restart("alice", false);
    alice->AskBeforeClose = true;
    // Quotes, an equals sign, a line break and a letter outside ASCII would upset a line-based
    // settings file; here the text must come back unchanged.
    alice->FindText = QString::fromUtf8("naïve = \"x\"\r\nline two");
    alice->SaveSettings();
    EXPECT_EQ(StoredValue("alice", "Display", "AskBeforeClose"), "1");

    auto bob = Restart("bob", false);
    EXPECT_FALSE(bob->AskBeforeClose) << "alice's setting is not bob's";
    EXPECT_TRUE(bob->FindText.isEmpty());

    // Another program changes alice's sort order; alice saves again without touching it.
    QSqlQuery(Db()).exec(TSqlDialect::ForDatabase(Db()).Translate(
        "UPDATE [dbo].[userconfig] SET [configvalue] = 'title DESC' WHERE [configroot] = 'alice' AND "
        "[configsection] = 'Sort' AND [configkey] = 'Banks'"));
    // Changing another key gives the second save something to write. If SaveSettings wrote every
    // key, it would put the sort order alice loaded earlier over 'title DESC'. The UPDATE above
    // needs an existing row, so it relies on alice's first start and save having stored one.
    alice->LockExportQuestions = true;
    alice->SaveSettings();
    EXPECT_EQ(StoredValue("alice", "Sort", "Banks"), "title DESC") << "an unchanged key is not written again";
    EXPECT_EQ(StoredValue("alice", "Export", "LockQuestions"), "1");

    auto again = Restart("alice", false);
    EXPECT_TRUE(again->AskBeforeClose);
    EXPECT_EQ(again->FindText, QString::fromUtf8("naïve = \"x\"\r\nline two"));
    EXPECT_EQ(again->SortBanks, "title DESC");
}

TEST_P(SettingsScopeTest, GlobalChangesOfNonAdministratorsStayInMemoryExceptExemptKeys)
{
    auto user = Restart("viewer", false);
    user->BankLabel = "Pool";
    user->AuditEnabled = false;
    // Unlike the two settings above it, this one and the added status belong to the keys that are
    // stored whoever is logged on.
    user->QTIImportOptions = 5;
    user->AddQuestionStatus("Draft");
    user->SetDeletedVisible(true);
    EXPECT_FALSE(user->DeletedVisible()) << "a non-administrator never sees deleted rows";
    user->SaveSettings();
    EXPECT_EQ(user->BankLabel, "Pool") << "kept in memory";

    // A third user reads the result, so a value found here can only come from the shared root and
    // not from rows of viewer's own.
    auto next = Restart("other", false);
    EXPECT_EQ(next->BankLabel, "Bank");
    EXPECT_TRUE(next->AuditEnabled);
    EXPECT_EQ(next->QTIImportOptions, 5) << "QTI options are written for every user";
    ASSERT_EQ(next->StatusCount, 1) << "an automatically added status is written for every user";
    EXPECT_EQ(next->GetUserStatusText(1), "Draft");

    // The same label change is repeated as administrator, and this time it must reach the other
    // user. It shows that the user's rights, not the key, kept it from being stored above.
    auto admin = Restart("admin", true);
    admin->BankLabel = "Pool";
    admin->ForceLogon = false;
    admin->SaveSettings();
    EXPECT_EQ(StoredValue("TLHV", "Logon", "Enforce"), "592");
    auto after = Restart("other", false);
    EXPECT_EQ(after->BankLabel, "Pool");
    EXPECT_FALSE(after->ForceLogon);
}

TEST_P(VocabularyTest, BankVocabularyChangesQuestionLabelAndPlurals)
{
    // BANKA sets three labels, BANKB only the category, and BANKC holds one label that is present
    // but empty. The steps below depend on these differences.
    Store("BANKA", "Labels", "Question", "Item Stem");
    Store("BANKA", "Labels", "Station", "Circuit");
    Store("BANKA", "Labels", "Category", "Topic");
    Store("BANKB", "Labels", "Category", "Theme");
    Store("BANKC", "Labels", "Test Question", "");
    TDefaults &d = *fDefaults;
    QStringList registryCaptions;
    TFakeServices services;
    // The hook notes the question label each time the field registry is rebuilt. The list it fills
    // is declared before the services object, so it outlives the lambda's reference.
    services.RebuildFields = [&registryCaptions](const TDefaults &s) { registryCaptions << s.QuestLabel; };
    d.LoadSettings(false);
    EXPECT_EQ(d.QuestLabel, "Question");

    d.SetBank("BANKA", TQuestionNaming::Questions);
    EXPECT_EQ(d.QuestionLabel, "Item Stem");
    // Exactly two entries are expected: one from LoadSettings with the default label, one from
    // switching to BANKA. A rebuild too many or too few changes the list.
    EXPECT_EQ(registryCaptions, (QStringList{"Question", "Item Stem"})) << "the field registry follows the labels";
    EXPECT_EQ(Pluralise(d.QuestionLabel), "Item Stems");
    EXPECT_EQ(Pluralise(d.CategoryLabel), "Topics");

    // BANKB stores neither a question nor a station label, so both still hold BANKA's texts. The
    // naming argument then picks which of them QuestionLabel shows: Circuit, not Item Stem.
    d.SetBank("BANKB", TQuestionNaming::Stations);
    EXPECT_EQ(d.QuestLabel, "Item Stem") << "a label the bank does not set is carried over";
    EXPECT_EQ(d.QuestionLabel, "Circuit") << "a station bank shows the station label";
    EXPECT_EQ(d.CategoryLabel, "Theme");

    d.SetBank("BANKC", TQuestionNaming::Questions);
    EXPECT_EQ(d.TestQnLabel, "Test Question") << "an empty stored label takes its fall-back";
    EXPECT_EQ(d.LastBank, "BANKC");

    // A text no bank stores makes a reload visible. Although the naming differs from the last
    // call, the bank is the same, so SetBank must leave the label alone.
    d.QuestionLabel = "unchanged";
    d.SetBank("BANKC", TQuestionNaming::Stations);
    EXPECT_EQ(d.QuestionLabel, "unchanged") << "the bank already open changes nothing";
}

TEST_P(VocabularyTest, ColumnsKeepOrderWidthAndVisibilityPerBank)
{
    {
        // The block ends the administrator's object before the viewers start, so they can get the
        // layout only from the database.
        auto admin = Restart("admin", true, "BANKA");
        ASSERT_EQ(admin->CurrentBankName(), "BANKA");
        admin->ColumnTitle()->sWidth = 321;
        admin->ColumnTitle()->sPosition = 2;
        admin->ColumnNumber()->sVisible = false;
        admin->ColumnFacility()->sVisible = true;
        admin->ColumnFacility()->sPosition = 1;
        admin->SaveSettings();
    }
    auto a = Restart("viewer", false, "BANKA");
    EXPECT_EQ(a->ColumnTitle()->sWidth, 321);
    EXPECT_EQ(a->ColumnTitle()->sPosition, 2);
    EXPECT_FALSE(a->ColumnNumber()->sVisible);
    EXPECT_TRUE(a->ColumnFacility()->sVisible);
    EXPECT_EQ(a->ColumnFacility()->sPosition, 1);
    EXPECT_TRUE(a->ColumnItemCount()->InList(cfPreview));
    EXPECT_FALSE(a->ColumnItemCount()->InList(cfQnChild));

    // Nothing was stored for BANKB, so its columns show the built-in layout. BANKA's changes must
    // not leak into it.
    auto b = Restart("viewer", false, "BANKB");
    EXPECT_EQ(b->ColumnTitle()->sWidth, 500);
    EXPECT_EQ(b->ColumnTitle()->sPosition, 4);
    EXPECT_TRUE(b->ColumnNumber()->sVisible);
    EXPECT_FALSE(b->ColumnFacility()->sVisible);

    a->ColumnTitle()->sWidth = 999; // a non-administrator's layout is not written
    a->SaveSettings();
    // A further start reads the row again: 999 lived only in the viewer's object, and the
    // administrator's 321 is still stored.
    EXPECT_EQ(Restart("viewer", false, "BANKA")->ColumnTitle()->sWidth, 321);
}

// Every column of the column table, family members included, keeps its own setting under its own section and
// keys: a row whose setting is not made, loaded or saved, or two rows sharing one, would lose the user's layout.
TEST_P(VocabularyTest, EveryListColumnKeepsItsSettingUnderItsOwnSection)
{
    auto admin = Restart("admin", true, "BANKA");
    admin->Flags.Clear();
    for (const char *flag : {"Reviewed", "Checked"})
        admin->Flags.AddObject(flag, std::make_unique<TFlagType>(flag, true));
    // Flag columns are made from the flags when a bank is loaded, so the two flags are saved and
    // loaded again before ColumnFlags can hold two members.
    admin->SaveSettings();
    admin->LoadBankSettings(true);
    ASSERT_EQ(admin->ColumnFlags().size(), 2u);
    // The category columns are put in by hand, named category0 and category1, so that this family
    // has two members as well.
    for (int n = 0; n < 2; ++n)
        admin->ColumnCategories().push_back(std::make_unique<TShowType>(QStringLiteral("category%1").arg(n), ctString));

    struct Expected {
        const TListColumn *Row;
        QString Field;
        int Number;
    };
    std::vector<Expected> columns;
    // Visits the settings row by row in the order of the column table and, within a row, member by
    // member. A plain column has one member, a family has one per flag or category. Both passes
    // use this order, so a running index identifies a column.
    auto eachSetting = [](TDefaults &d, const auto &visit) {
        for (const TListColumn &row : ListColumns()) {
            for (int n = 0; n < int(d.ColumnMembers(row).size()); ++n)
                visit(row, *d.ColumnMembers(row)[size_t(n)], n);
        }
    };
    int i = 0;
    eachSetting(*admin, [&](const TListColumn &row, TShowType &c, int n) {
        columns.push_back({&row, row.FieldName(n), n});
        EXPECT_EQ(c.sFieldName, row.FieldName(n));
        EXPECT_EQ(c.sColumnType, row.Type) << c.sFieldName.toStdString();
        // Each value is derived from the running index, so two columns sharing a section would
        // show each other's numbers. The column with index 7 is hidden, at position 7, with widths
        // 107, 207 and 307.
        c.sVisible = i % 2 == 0;
        c.sPosition = i;
        c.sWidth = 100 + i;
        c.sExamWidth = 200 + i;
        c.sPreviewWidth = 300 + i;
        ++i;
    });
    // The two family rows drop out of the count and their two members each come in instead: a
    // table of 30 rows would give 30 - 2 + 4 = 32 settings.
    ASSERT_EQ(int(columns.size()), int(ListColumns().size()) - 2 + 4);
    admin->SaveSettings();

    for (int k = 0; k < int(columns.size()); ++k) {
        const QString section = "Column " + columns[size_t(k)].Field;
        EXPECT_EQ(StoredValue("BANKA", section, "Position"), QString::number(k)) << section.toStdString();
        EXPECT_EQ(StoredValue("BANKA", section, "Width"), QString::number(100 + k)) << section.toStdString();
        EXPECT_EQ(StoredValue("BANKA", section, "Exam Width"), QString::number(200 + k)) << section.toStdString();
        EXPECT_EQ(StoredValue("BANKA", section, "Preview Width"), QString::number(300 + k)) << section.toStdString();
        // Starting at -1 shows whether the lookup really sets the member number, since expected
        // numbers begin at 0. The name is passed in capitals because it must be found regardless
        // of case.
        int number = -1;
        EXPECT_EQ(ListColumnOf(columns[size_t(k)].Field.toUpper(), &number), columns[size_t(k)].Row);
        EXPECT_EQ(number, columns[size_t(k)].Number);
    }

    // The category levels count is the settings object's own, so they read back into the object that saved them;
    // everything else reads back at the next start.
    admin->LoadBankSettings(true);
    auto viewer = Restart("viewer", false, "BANKA");
    for (TDefaults *d : {admin.get(), viewer.get()}) {
        // k only moves forward through the expected columns. The viewer has no category columns,
        // so the loop passes over those entries and goes on; a column out of order or unknown runs
        // k to the end and fails the assertion. That assertion leaves the lambda only, not the
        // test.
        int k = 0;
        eachSetting(*d, [&](const TListColumn &row, TShowType &c, int) {
            for (; k < int(columns.size()) && columns[size_t(k)].Field != c.sFieldName; ++k) {
            }
            ASSERT_LT(k, int(columns.size())) << c.sFieldName.toStdString();
            EXPECT_EQ(c.sVisible, k % 2 == 0) << c.sFieldName.toStdString();
            EXPECT_EQ(c.sPosition, k) << c.sFieldName.toStdString();
            EXPECT_EQ(c.sWidth, 100 + k) << c.sFieldName.toStdString();
            // Width picks the stored width by the list that asks: the examination list gets
            // sExamWidth, the preview list sPreviewWidth.
            EXPECT_EQ(c.Width(cfExamQnChild), 200 + k) << c.sFieldName.toStdString();
            EXPECT_EQ(c.Width(cfPreview), 300 + k) << c.sFieldName.toStdString();
            EXPECT_EQ(c.sCalledFrom, row.OfferedTo) << c.sFieldName.toStdString();
        });
    }
    EXPECT_EQ(admin->ColumnCategories().size(), 2u);
    EXPECT_EQ(viewer->ColumnFlags().size(), 2u);
}

TEST_P(VocabularyTest, MissingFoldersFallBackToTheDocumentsFolder)
{
    QTemporaryDir exportDir;
    // The literal is a single backslash. Like BANKB's missing subfolder, it is no usable folder
    // and must give way to the documents folder.
    Store("BANKA", "Import", "Folder", "\\");
    Store("BANKA", "Export", "Folder", exportDir.path());
    Store("BANKB", "Import", "Folder", exportDir.path() + "/no such folder");
    auto a = Restart("viewer", false, "BANKA");
    EXPECT_EQ(a->ImportFolder(), a->DocumentsFolder());
    EXPECT_EQ(a->ExportFolder(), exportDir.path() + "/") << "a folder that exists is kept, with its separator";
    auto b = Restart("viewer", false, "BANKB");
    EXPECT_EQ(b->ImportFolder(), b->DocumentsFolder());
}

TEST_P(VocabularyTest, BadRowsAreSkippedAndTheRestLoads)
{
    // Bounds are stored in thousandths, optionally followed by a colour: "800,35" is an upper
    // bound of 0.8 with colour 35. Colours run from 0 to 55, so 56 is one too many and its row is
    // dropped. The rows are stored out of order on purpose.
    Store("BANKA", "Facility", "Good", "650");
    Store("BANKA", "Facility", "BadBound", "six hundred");
    Store("BANKA", "Facility", "BadColour", "700,56");
    Store("BANKA", "Facility", "Light", "800,35");
    Store("BANKA", "Facility", "First", "300,4");
    Store("BANKA", "Discrimination", "High", "500");
    Store("BANKA", "Discrimination", "Low", "100");
    Store("BANKA", "Discrimination", "Odd", "n/a");
    Store("BANKA", "Discrimination", "Mid", "300");
    Store("BANKA", "Labels", "Question", "Prompt");
    // The key is the status number itself, so "two" cannot be used. Number 5 loads although the
    // count says 2, so the count does not limit the numbers.
    Store("TLHV", "Question Status", "Count", "2");
    Store("TLHV", "Question Status", "2", "Review");
    Store("TLHV", "Question Status", "two", "Broken");
    Store("TLHV", "Question Status", "5", "Live");

    auto d = Restart("admin", true, "BANKA");
    // The three good rows come out sorted by upper bound: 0.3, 0.65, 0.8. Only upper bounds are
    // stored; each lower bound is the one before, and the first band starts at 0.
    ASSERT_EQ(d->FacilityDescCount(), 3);
    EXPECT_EQ(d->FacilityDesc(0)->Description, "First");
    EXPECT_FLOAT_EQ(d->FacilityDesc(0)->Lower, 0);
    EXPECT_EQ(d->FacilityDesc(0)->Colour, 4);
    EXPECT_EQ(d->FacilityDesc(1)->Description, "Good");
    EXPECT_FLOAT_EQ(d->FacilityDesc(1)->Upper, 0.65f);
    EXPECT_FLOAT_EQ(d->FacilityDesc(1)->Lower, 0.3f);
    EXPECT_EQ(d->FacilityDesc(1)->Colour, 1) << "no colour given";
    EXPECT_EQ(d->FacilityDesc(2)->Description, "Light");
    EXPECT_EQ(d->FacilityDesc(2)->Colour, 35) << "any entry of the 56-colour palette";

    ASSERT_EQ(d->DiscrimDescCount(), 3);
    // Discrimination bands chain in the same way but start at -1: 500, 100 and 300 sort to 0.1,
    // 0.3 and 0.5.
    const struct {
        const char *name;
        float lower, upper;
    } bands[] = {{"Low", -1, 0.1f}, {"Mid", 0.1f, 0.3f}, {"High", 0.3f, 0.5f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d->DiscrimDesc(i)->Description, bands[i].name);
        EXPECT_FLOAT_EQ(d->DiscrimDesc(i)->Lower, bands[i].lower) << "lower bounds chain in sorted order";
        EXPECT_FLOAT_EQ(d->DiscrimDesc(i)->Upper, bands[i].upper);
    }
    EXPECT_EQ(d->QuestLabel, "Prompt") << "the rest of the bank loads";
    EXPECT_EQ(d->GetUserStatusNo("review"), 2);
    EXPECT_EQ(d->GetUserStatusText(5), "Live");
    EXPECT_EQ(d->QuestionStatus.IndexOf("Broken"), -1);

    // Skipping must not be silent: the log has to name each of the four rows that were left out.
    const QString log = QString::fromUtf8(testsupport::ReadFileBytes(fLogDir.filePath("thlog.txt")));
    EXPECT_TRUE(log.contains("BadBound") && log.contains("BadColour") && log.contains("Odd") && log.contains("Broken"))
        << log.toStdString();
}

TEST_P(VocabularyTest, BandsAndFlagsRoundTripThroughTheBankScope)
{
    {
        auto admin = Restart("admin", true, "BANKA");
        admin->Flags.Clear();
        admin->Flags.AddObject("Reviewed", std::make_unique<TFlagType>("Reviewed", true));
        // The equals sign checks that a flag's name survives storing as it is, and false that
        // visibility is stored along with it.
        admin->Flags.AddObject("Hidden = yes", std::make_unique<TFlagType>("Hidden = yes", false));
        admin->SaveSettings();
    }
    // The two saved flags use Name0 and Name1, so Name3 lies behind a gap. Loading stops at the
    // first missing number and never reaches it.
    Store("BANKA", "Flag", "Name3", "After a gap");
    auto d = Restart("viewer", false, "BANKA");
    ASSERT_EQ(d->Flags.Count(), 2) << "the gap at Name2 ends the list";
    EXPECT_EQ(d->Flags.Items(1)->Description(), "Hidden = yes");
    EXPECT_FALSE(d->Flags.Items(1)->Visible());
    ASSERT_EQ(d->ColumnFlags().size(), 2u);
    EXPECT_EQ(d->ColumnFlags()[1]->sFieldName, "flag1");
    EXPECT_EQ(d->ColumnFlags()[1]->sPosition, 19);
    // The bank had no bands of its own, so the built-in ones were saved: 0.2 with colour 7 becomes
    // "200,7" and 1.0 becomes "1000,7". The lower bound is not stored.
    EXPECT_EQ(StoredValue("BANKA", "Facility", "Difficult"), "200,7");
    EXPECT_EQ(StoredValue("BANKA", "Facility", "Easy"), "1000,7");
}

TEST_P(VocabularyTest, SearchPresetsMatchTheirOwnSectionOnly)
{
    TDefaults &d = *fDefaults;
    d.LoadSettings(false);
    // In an SQL LIKE pattern _ stands for any one character and % for any run, so a_b taken as a
    // pattern also matches aXb, and a%b matches both. The names reveal a lookup or delete that
    // fails to escape them.
    const QString presets[] = {"a_b", "aXb", "a%b", "100%"};
    for (const QString &preset : presets) {
        d.SearchStyle = ssFull;
        d.SearchData = preset;
        d.FullSearch = {TSearchType{"title", "contains", preset, "", "AND"}, TSearchType{"number", ">", "5", "", ""}};
        d.SetSearch("BANKA", preset);
    }
    d.SearchStyle = ssKeyword;
    d.SearchData = "current";
    d.FullSearch.clear();
    // The empty name stands for the current search, which is stored beside the presets but does
    // not count as one.
    d.SetSearch("BANKA", "");
    // This section name begins like those of the searches but belongs to none, so the listing must
    // stay at four.
    Store("BANKA", "SearchX", "Style", "1");

    TStringList names;
    EXPECT_EQ(d.GetSearchPresets("BANKA", names), 4);
    QStringList listed;
    for (int i = 0; i < names.Count(); ++i)
        listed << names[i];
    // Sorted here so that the order in which a backend returns the rows does not matter.
    // QStringList sorts by character code, which puts % before X and X before _.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"100%", "a%b", "aXb", "a_b"}));

    d.GetSearch("BANKA", "a_b");
    EXPECT_EQ(d.SearchStyle, ssFull);
    EXPECT_EQ(d.SearchData, "a_b");
    ASSERT_EQ(d.FullSearch.size(), 2u);
    EXPECT_EQ(d.FullSearch[0].sStart, "a_b");

    d.DeleteSearch("BANKA", "a_b");
    d.GetSearch("BANKA", "aXb");
    EXPECT_EQ(d.SearchData, "aXb") << "deleting one preset leaves a look-alike";
    d.DeleteSearch("BANKA", ""); // the current search cannot be deleted
    // The current search must still be there after the attempt to delete it, with the style and
    // text saved above.
    d.GetSearch("BANKA", "");
    EXPECT_EQ(d.SearchStyle, ssKeyword);
    EXPECT_EQ(d.SearchData, "current");
    EXPECT_EQ(d.GetSearchPresets("BANKA", names), 3);
}

TEST_P(PrintFormatTest, BuiltInStylesLoadWithTheirFonts)
{
    TDefaults &d = *fDefaults;
    d.LoadSettings(false);
    ASSERT_EQ(d.FormatStyles.Count(), 3);
    QStringList names;
    for (int i = 0; i < 3; ++i)
        names << d.FormatStyles[i];
    names.sort();
    EXPECT_EQ(names, (QStringList{"EMQ & MTF Examination Style", "Examination Style", "Question Style"}));
    // The name is given in small letters, so this also checks that styles are found regardless of
    // case.
    const TFormat *style = d.FormatStyles.Items(d.FormatStyles.IndexOf("question style"));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->TitleFont, (TFont("Times New Roman", 14, fsBold)));
    EXPECT_EQ(style->QuestionFont, (TFont("Arial", 11, fsBold)));
    EXPECT_EQ(style->ItemFont, (TFont("Arial", 11)));
    EXPECT_EQ(style->ItemPara.FirstIndent, 39);
    EXPECT_EQ(style->Units, suCm);
    EXPECT_EQ(style->PageMargins, (TRect{98, 98, 98, 98}));
}

TEST_P(PrintFormatTest, RenamingAndDroppingStylesLeavesNoOldRows)
{
    TDefaults &d = *fDefaults;
    d.LoadSettings(false);
    ASSERT_EQ(d.FormatStyles.Count(), 3);
    const int examination = d.FormatStyles.IndexOf("Examination Style");
    d.FormatStyles.Delete(d.FormatStyles.IndexOf("EMQ & MTF Examination Style"));
    // The style is looked up again because deleting an entry can shift the ones behind it, which
    // makes an index taken earlier unreliable.
    TFormat *renamed = d.FormatStyles.Items(d.FormatStyles.IndexOf("Examination Style"));
    ASSERT_GE(examination, 0);
    // Rows are stored under the style's name, so a rename has to remove the sections of the old
    // name as well as write the new ones.
    renamed->Name = "Paper Style";
    renamed->TitleFont.Size = 18;
    renamed->TitleFont.SetColour(QColor(255, 0, 0));
    d.SaveFormatStyles();

    EXPECT_EQ(StoredValue("Format", "Styles", "Count"), "2");
    // With two styles left, the third name entry must be gone, not merely hidden behind the lower
    // count.
    EXPECT_EQ(StoredValue("Format", "Styles", "Name 3"), "<none>");
    EXPECT_EQ(StoredValue("Format", "Examination Style", "Units"), "<none>");
    EXPECT_EQ(StoredValue("Format", "EMQ & MTF Examination Style Title Font", "Size"), "<none>");
    // The colour is stored as one number with red in the lowest byte, so pure red is 255; with red
    // in the highest byte it would be 16711680.
    EXPECT_EQ(StoredValue("Format", "Paper Style Title Font", "Colour"), "255");

    // Loading again into the same object must replace the list; adding to it would give four
    // styles.
    d.LoadFormatStyles(true);
    ASSERT_EQ(d.FormatStyles.Count(), 2);
    const TFormat *paper = d.FormatStyles.Items(d.FormatStyles.IndexOf("Paper Style"));
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(paper->TitleFont.Size, 18);
    EXPECT_EQ(paper->TitleFont.Colour(), QColor(255, 0, 0));
}

TEST_P(DefaultsTest, AddToLogRewritesTheWholeLogFile)
{
    TDefaults &d = *fDefaults;
    d.InitMachineSettings();
    d.AddToLog("first");
    d.AddToLog("second");
    TStringList lines;
    lines.LoadFromFile(fLogDir.filePath("thlog.txt"));
    // Exactly two lines: the second call must keep the first line without writing it twice. The
    // checks look at the line ends because something precedes the message.
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_TRUE(lines[0].endsWith(" first"));
    EXPECT_TRUE(lines[1].endsWith(" second"));
}

// The empty first argument leaves the test names without a prefix. Each suite needs its own
// instantiation, as a TEST_P suite without one runs on no backend.
INSTANTIATE_TEST_SUITE_P(, DefaultsTest, ::testing::Values(TestBackend::SQLite, TestBackend::PostgreSQL),
                         TestBackendName);
INSTANTIATE_TEST_SUITE_P(, SettingsScopeTest, ::testing::Values(TestBackend::SQLite, TestBackend::PostgreSQL),
                         TestBackendName);
INSTANTIATE_TEST_SUITE_P(, VocabularyTest, ::testing::Values(TestBackend::SQLite, TestBackend::PostgreSQL),
                         TestBackendName);
INSTANTIATE_TEST_SUITE_P(, PrintFormatTest, ::testing::Values(TestBackend::SQLite, TestBackend::PostgreSQL),
                         TestBackendName);

} // namespace

// The status rules need no database.
TEST(StatusListTest, LetterAndUserStatuses)
{
    TDefaults d;
    QTemporaryDir log;
    d.SetTempFilesDir(log.path());
    // Nothing is loaded here, so the letters that stand in for missing statuses are added by hand.
    for (char c = 'A'; c <= 'Z'; ++c)
        d.QuestionStatus.Add(QString(QLatin1Char(c)));
    struct Case {
        QString text;
        int number;
    };
    // A single character must match a capital letter exactly, and its number is its place in the
    // alphabet: C is 3, Z is 26. Blanks are not trimmed, and 0 means no such status.
    for (const Case &c : {Case{"C", 3}, Case{" C ", 0}, Case{"c", 0}, Case{"Z", 26}, Case{"", 0}, Case{"ab", 0}})
        EXPECT_EQ(d.GetUserStatusNo(c.text), c.number) << c.text.toStdString();
    EXPECT_EQ(d.GetUserStatusText(3), "C");
    EXPECT_EQ(d.GetUserStatusText(27), "");
    // The letters do not count as own statuses, so the first own one gets number 1 and not 27.
    EXPECT_EQ(d.NextStatusNo(), 1);

    d.AddQuestionStatus("AB");
    EXPECT_EQ(d.QuestionStatus.Count(), 1) << "the first own status drops the letters";
    EXPECT_EQ(d.GetUserStatusText(1), "AB");
    d.AddQuestionStatus("Second");
    EXPECT_EQ(d.GetUserStatusNo("second"), 2);
    // The numbers become 1, 5 and 3, out of order and with gaps. The next number is the highest
    // plus one, 5 + 1 = 6; counting entries or taking the last one would give 4, and later reuse
    // 5.
    d.QuestionStatus.Items(1)->sNumber = 5;
    d.AddQuestionStatus("Third");
    d.QuestionStatus.Items(2)->sNumber = 3;
    EXPECT_EQ(d.NextStatusNo(), 6);
    EXPECT_EQ(d.GetUserStatusNo("ab"), 1) << "two characters match by name without case";
    EXPECT_EQ(d.StatusCount, 3);
}

TEST(ShowTypeTest, CategoryColumnsFollowTheSelectionLists)
{
    TDefaults d;
    // Both lists are read by category number: category0 is on with width 150, category1 is off,
    // category2 is on with width 90. A category that is off, or lies past the end like category3,
    // gets position -1 and, without a width, 200. Visible ones are placed at 20 plus their number.
    d.SelectionCategory = "1,0,1";
    d.SelectionCategoryWidth = "150,,90";
    struct Case {
        const char *field;
        bool visible;
        int position;
        int width;
    };
    const Case cases[] = {{"category0", true, 20, 150},  {"category1", false, -1, 200}, {"category2", true, 22, 90},
                          {"category3", false, -1, 200}, {"flag4", false, 19, 100},     {"unknown", false, -1, 100}};
    for (const Case &c : cases) {
        TShowType column(c.field, ctString);
        // No settings file is passed, so the values can come only from the lists in d and from the
        // built-in defaults.
        column.LoadFromIni(nullptr, d);
        EXPECT_EQ(column.sVisible, c.visible) << c.field;
        EXPECT_EQ(column.sPosition, c.position) << c.field;
        EXPECT_EQ(column.sWidth, c.width) << c.field;
    }
    TShowType fresh("anything", ctDate);
    EXPECT_FALSE(fresh.sVisible);
    EXPECT_EQ(fresh.sPosition, -1);
    EXPECT_EQ(fresh.sWidth, 100);
    EXPECT_EQ(fresh.sCalledFrom, cfAllLists);
}

TEST(DefaultsCaptionTest, CellNamesAndColumnChooserCaption)
{
    TDefaults d;
    d.PassMarkLabel = "Cut Score";
    d.CCTScoreLabel = "CCT";
    EXPECT_EQ(d.GetCellValueName(ocvPassMark), "Cut Score");
    EXPECT_EQ(d.GetCellValueName(ocvEbel), "Ebel Score");
    EXPECT_EQ(d.GetCellValueName(ocvCCT), "CCT");
    // Caught by hand because the message is checked too, which EXPECT_THROW does not do.
    // ADD_FAILURE reports the case where the call returns normally.
    try {
        d.GetCellValueName(static_cast<TOverviewCellValue>(9));
        ADD_FAILURE() << "no error for an unknown cell value";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Unknown CellValue: 9");
    }
    d.QuestionLabel = "Question";
    d.ExamLabel = "Examination";
    d.LastBank = "CARDIO";
    EXPECT_EQ(d.GetColumnSelectorCaption(cfQnChild), "Select Question columns for \"CARDIO\"");
    // Without the hook the caption shows the bank's file name, as above. With it the caption shows
    // the title the hook returns.
    d.BankNameHook = [](const QString &file) { return file == "CARDIO" ? QString("Cardiology") : QString(); };
    EXPECT_EQ(d.GetColumnSelectorCaption(cfExamQnChild), "Select Examination columns for \"Cardiology\"");
    EXPECT_EQ(d.GetColumnSelectorCaption(cfPreview), "Select Question Selector columns for \"Cardiology\"");
    d.LastBank.clear();
    // 0 names no list, so the caption leaves out the kind of column; with no bank open the quotes
    // stay empty.
    EXPECT_EQ(d.GetColumnSelectorCaption(0), "Select columns for \"\"");
}

// Callers write their audit lines without asking whether auditing is on: the line goes out only while it is.
TEST(DefaultsAudit, ALineIsWrittenOnlyWhileAuditingIsOnAndNamesTheUser)
{
    TDefaults d;
    QStringList lines;
    d.AuditHook = [&lines](const QString &text, const QString &user, const QString &bank, int exam) {
        lines << QStringLiteral("%1|%2|%3|%4").arg(text, user, bank).arg(exam);
    };
    d.SetCurrentUser(QStringLiteral("wanda"), false);
    d.AuditEnabled = false;
    d.Audit(QStringLiteral("while off"), QStringLiteral("BANKA"), 3);
    d.AuditEnabled = true;
    d.Audit(QStringLiteral("while on"), QStringLiteral("BANKA"), 3);
    // Comparing the whole list also proves that the first call wrote nothing. The caller passes no
    // user: wanda comes from SetCurrentUser.
    EXPECT_EQ(lines, QStringList{QStringLiteral("while on|wanda|BANKA|3")});
}

// The help file and the user guide are named after the program beside it, and only when they are there.
TEST(DefaultsHelpFiles, NamedBesideTheProgramOnlyWhenPresent)
{
    TDefaults d;
    // The process number keeps test programs running at the same time from finding or removing
    // each other's files in the shared program folder.
    d.AppName = QStringLiteral("th-help-%1").arg(QCoreApplication::applicationPid());
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString help = folder + d.AppName + ".chm";
    const QString guide = folder + d.AppName + " User Guide.pdf";
    EXPECT_EQ(d.HelpFile(), QString());
    EXPECT_EQ(d.UserGuide(), QString());
    for (const QString &file : {help, guide}) {
        // An empty file is enough, since only its presence counts. QFile closes it at the end of
        // each round, before it is removed below.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    }
    EXPECT_EQ(d.HelpFile(), help);
    EXPECT_EQ(d.UserGuide(), guide);
    // Removing one file at a time shows that each name is looked up anew on every call and does
    // not depend on the other file.
    QFile::remove(help);
    EXPECT_EQ(d.HelpFile(), QString());
    EXPECT_EQ(d.UserGuide(), guide);
    QFile::remove(guide);
}
