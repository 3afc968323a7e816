// Banks: defaults of a new bank, the round trip through the banks row, finding, renaming and deleting, and
// opening the bank's question tables.
#include "model/Bank.h"
#include "data/SqlUtils.h"
#include "data/dmObjective.h"
#include "data/dmTHData.h"
#include "data/ovDataset.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/model/BankTestSettings.h"
#include "util/DateTime.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

// Tries a bank object in memory first and then against the [banks] table. The BankObject tests
// need no database; the Bank fixture puts its own settings object in place and holds one table
// dataset, fBanks, which the tests hand to the bank for finding, loading and saving. SaveToFile is
// called with that dataset already appending or editing, while SaveBank is called without such a
// step. What was written is checked by separate SQL counts or by loading into a fresh object, not
// by trusting the object that saved it.
TEST(BankObject, ANewBankHasTheDefaultsNewQuestionsTake)
{
    TBank bank;
    EXPECT_EQ(bank.FileName(), "new");
    EXPECT_EQ(bank.Name(), "New Bank");
    EXPECT_EQ(bank.Description(), "New Bank");
    EXPECT_EQ(bank.DefaultQnStyle(), qsSingleCA);
    EXPECT_EQ(bank.Status(), bsActive);
    EXPECT_EQ(bank.QnNumbering(), nsNumeric);
    EXPECT_EQ(bank.ItemNumbering(), nsUpperCase);
    EXPECT_EQ(bank.QnSeparator(), ".");
    EXPECT_EQ(bank.ItemSeparator(), ".");
    EXPECT_EQ(bank.DefaultNoItems(), 4);
    EXPECT_EQ(bank.DefaultNoOptions(), 6);
    EXPECT_EQ(bank.CorrectScore(), 1);
    EXPECT_EQ(bank.IncorrectScore(), 0);
    EXPECT_EQ(bank.VoidScore(), 0);
    EXPECT_EQ(static_cast<int>(bank.DatabaseType()), 1) << "the SQL back end";
    EXPECT_TRUE(bank.Directory().isEmpty());
    EXPECT_EQ(bank.Dataset(), nullptr);
    EXPECT_TRUE(bank.ContainsMultipleStyles());
    // A new bank has no skills, so index 0 is already past the end; the lookup answers with an
    // empty text.
    EXPECT_EQ(bank.GetSkillName(0), "");
}

TEST(BankObject, AssignCopiesTheBankAndItsStationDefaultsButNotTheObjectiveTree)
{
    TBank source;
    source.SetFileName("CARD");
    source.SetKeepOldVersions(true);
    source.SetQnMaxScore(4);
    source.SetHeaderBorder(TBorder{bsTop});
    source.SkillList().Add("Examination");
    source.ObjectiveList().Add("Heart");
    TBank copy;
    copy.Assign(&source);
    // The objective lists differ here, one entry against none, and the banks still compare equal,
    // so that list takes no part in Compare.
    EXPECT_TRUE(copy.Compare(&source));
    EXPECT_EQ(copy.SkillList().Count(), 1);
    EXPECT_EQ(copy.ObjectiveList().Count(), 0);
    copy.ScoreDetail()->SetStationPrint(ospPrint);
    EXPECT_FALSE(copy.Compare(&source)) << "the station defaults take part in the comparison";
    EXPECT_FALSE(copy.Compare(nullptr));
    // Assigning a bank to itself must leave its fields as they are, not clear them before copying.
    copy.Assign(&copy);
    EXPECT_EQ(copy.FileName(), "CARD");
}

class Bank : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip raised in the base SetUp only returns to this point, so without the check the
        // lines below would still run and use the database.
        if (IsSkipped())
            return;
        fSettings = std::make_unique<TScopedTestSettings>(Db().connectionName());
        fBanks = std::make_unique<TovTable>(dtADO);
        fBanks->SetTableName("banks");
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the table goes first, then the program's settings
        // object is put back, and the base fixture closes last.
        fBanks.reset();
        fSettings.reset();
        SchemaDbTest::TearDown();
    }
    // Gives the first column of the first row as a number. Without a row it gives -1, so a missing
    // result cannot pass for a count of 0.
    int Count(const QString &sql)
    {
        QSqlQuery q = ExecSql(Db(), sql);
        return q.next() ? q.value(0).toInt() : -1;
    }

    std::unique_ptr<TScopedTestSettings> fSettings;
    std::unique_ptr<TovTable> fBanks;
};

TEST_P(Bank, ASavedBankLoadsBackEqual)
{
    TBank bank(fBanks.get());
    bank.SetFileName("CARD");
    bank.SetName("Cardiology");
    bank.SetDescription("Heart and vessels");
    bank.SetDefaultQnStyle(qsOSCE);
    bank.SetStatus(bsInactive);
    bank.SetCreateDate(EncodeDateTime(2024, 3, 1, 9, 30, 15, 250));
    bank.SetCreator("Dr Wren");
    bank.SetChangedDate(EncodeDateTime(2025, 1, 2, 17, 0, 0, 0));
    bank.SetChanger("Admin");
    bank.SetQnNumbering(nsRoman);
    bank.SetItemNumbering(nsLowerCase);
    bank.SetQnSeparator(")");
    bank.SetItemSeparator(":");
    bank.SetDefaultNoItems(5);
    bank.SetDefaultNoOptions(8);
    bank.SetKeepOldVersions(true);
    // 2.5 and -0.5 are exact in binary floating point, so the comparison after loading cannot fail
    // through rounding.
    bank.SetCorrectScore(2.5f);
    bank.SetIncorrectScore(-0.5f);
    bank.SetVoidScore(0);
    bank.ScoreDetail()->CreateBank();
    bank.SetMaxScore(bank.IncorrectScore()); // the bank row keeps the station maximum in "incorrect"
    // The weighted score takes the correct score, 2.5, and the pass mark below takes the void
    // score, 0, so the station values already agree with the bank's scores before the save.
    bank.SetWeightedScore(bank.CorrectScore());
    bank.SetPassMark(bank.VoidScore());
    bank.SetStationText(TStringList());
    // The quoted entry holds a blank; the check of Strings(1) after loading shows that it comes
    // back as one text of three.
    bank.StationText().SetCommaText("Fail,\"Borderline pass\",Pass");
    bank.StationScore().SetCommaText("0,1,2");
    bank.SetPrintStation(true);
    bank.SetStationFirstOnly(true);
    bank.SetPrintGradeScore(true);
    bank.ImportanceText().SetCommaText("Essential,Desirable");
    bank.SetImportanceDefault(1);
    bank.SetHeaderBorder(TBorder{bsLeft, bsBottom});
    bank.SetQuestionBorder(TBorder{bsDefault});
    bank.SetResponseBorder(rbsEach);
    // No Append or Edit comes before this call: SaveBank adds the row itself when there is none,
    // and the second save below edits it, leaving the count at 1.
    bank.SaveBank(fBanks.get());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [banks]"), 1);

    TBank loaded;
    ASSERT_TRUE(loaded.LoadFromDatabase(Db(), "CARD"));
    EXPECT_EQ(loaded.Name(), "Cardiology");
    EXPECT_EQ(loaded.StationText().Strings(1), "Borderline pass");
    EXPECT_TRUE(loaded.StationFirstOnly());
    EXPECT_EQ(loaded.QuestionBorder(), TBorder{bsDefault});
    // The directory is copied across so that Compare turns on the values that came from the row.
    loaded.SetDirectory(bank.Directory());
    EXPECT_TRUE(loaded.Compare(&bank));

    // Saving again edits the same row.
    loaded.SetName("Cardiology II");
    loaded.SaveBank(loaded.Dataset());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [banks]"), 1);
    // A fresh object reads the new name from the database, so the value still held in "loaded"
    // cannot make the check pass.
    TCustomBank again;
    ASSERT_TRUE(again.LoadFromDatabase(Db(), "CARD"));
    EXPECT_EQ(again.Name(), "Cardiology II");
}

TEST_P(Bank, StoredTextsAreTrimmedAndKeepOldReadsItsLetters)
{
    Exec("INSERT INTO [banks] ([filename], [name], [qnsep], [keepold], [correct], [incorrect], [void]) "
         "VALUES ('ANAT ', '  Anatomy ', ' ) ', 'y', NULL, 1, 0)");
    TCustomBank bank;
    ASSERT_TRUE(bank.LoadFromDatabase(Db(), "ANAT "));
    EXPECT_EQ(bank.FileName(), "ANAT");
    EXPECT_EQ(bank.Name(), "Anatomy");
    EXPECT_EQ(bank.QnSeparator(), ")");
    EXPECT_TRUE(bank.KeepOldVersions());
    // A NULL score reads as not-a-number rather than as 0 or a new bank's 1. It takes isnan to see
    // this, as NaN is unequal even to itself.
    EXPECT_TRUE(std::isnan(bank.CorrectScore()));
    EXPECT_EQ(bank.MaxScore(), 1) << "the station maximum of a bank is its incorrect score";
}

TEST_P(Bank, FindingABankAndTheCasesThatFindNothing)
{
    TBank bank;
    EXPECT_FALSE(bank.FindBank(fBanks.get(), "CARD")) << "empty table";
    Exec("INSERT INTO [banks] ([filename], [name]) VALUES ('ANAT', 'Anatomy'), ('CARD', 'Cardiology')");
    // The rows were inserted by SQL, past the dataset, so it has to read again before a search can
    // see them.
    fBanks->Refresh();
    EXPECT_FALSE(bank.FindBank(nullptr, "CARD"));
    EXPECT_FALSE(bank.FindBank(fBanks.get(), ""));
    // The search ignores case, and a hit leaves the dataset on the row found, which the next line
    // relies on.
    ASSERT_TRUE(bank.FindBank(fBanks.get(), "card"));
    EXPECT_EQ(fBanks->FieldByName("name")->AsString(), "Cardiology");
    EXPECT_FALSE(bank.FindBank(fBanks.get(), "NEURO"));
}

TEST_P(Bank, NothingIsWrittenWithoutAFileNameAndAMissingBankDoesNotLoad)
{
    TBank bank(fBanks.get());
    bank.SetFileName("");
    fBanks->Append();
    // With an empty file name the save returns without posting. The appended row stays pending, so
    // the test has to cancel it.
    bank.SaveToFile(fBanks.get());
    EXPECT_EQ(fBanks->State(), dsInsert) << "nothing was posted";
    fBanks->Cancel();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [banks]"), 0);

    TCustomBank missing;
    // The object takes the name asked for even when the load fails, so only the result tells
    // whether the bank exists.
    EXPECT_FALSE(missing.LoadFromDatabase(Db(), "NONE"));
    EXPECT_EQ(missing.FileName(), "NONE");
    EXPECT_EQ(missing.CorrectScore(), 1) << "the other fields keep a new bank's values";
}

TEST_P(Bank, RenamingOrDeletingABankCarriesItsContentAlong)
{
    Exec("INSERT INTO [banks] ([filename], [name]) VALUES ('OLD', 'Old name'), ('KEEP', 'Other')");
    Exec("INSERT INTO [cat] ([bank], [catnumber], [catlevel], [parent], [description], [status]) "
         "VALUES ('OLD', 1, 0, -1, 'Old name', 1), ('KEEP', 1, 0, -1, 'Other', 1)");
    Exec("INSERT INTO [qn] ([bank], [number], [version], [status]) VALUES ('OLD', 1, -1, 2), ('OLD', 2, -1, 2)");

    TBank bank;
    ASSERT_TRUE(bank.FindBank(fBanks.get(), "OLD"));
    // Loading first gives the object the stored values, so the save that follows changes the file
    // name and not the rest.
    ASSERT_TRUE(bank.LoadFromFile(fBanks.get()));
    fBanks->Edit();
    bank.SetFileName("NEW");
    bank.SaveToFile(fBanks.get());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [qn] WHERE [bank] = 'NEW'"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [cat] WHERE [bank] = 'NEW'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [qn] WHERE [bank] = 'OLD'"), 0);

    ASSERT_TRUE(bank.FindBank(fBanks.get(), "NEW"));
    // The delete goes through the dataset, not the bank object, and still takes the two questions
    // and the category of NEW with it.
    fBanks->Delete();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [qn]"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [cat]"), 1) << "the other bank keeps its categories";
}

TEST_P(Bank, OpeningTheQuestionTablesShowsOnlyThisBanksRows)
{
    // The doubled quote is SQL for a single one, so the bank is O'K, a name that would break a
    // filter text built without quoting. Both banks have a question number 1, so the number alone
    // cannot tell their rows apart.
    Exec("INSERT INTO [banks] ([filename], [name]) VALUES ('O''K', 'Quoted'), ('X', 'Other')");
    Exec("INSERT INTO [qn] ([bank], [number], [version], [status]) VALUES ('O''K', 1, -1, 2), ('X', 1, -1, 2), "
         "('X', 2, -1, 2)");
    // Both data modules are set up before the tables are opened; the bank is not handed either of
    // them, yet its question table turns out to be dsQuestion of this one.
    TdmTHData data;
    data.SetDatasets(dtADO);
    TdmObjective objectives;
    objectives.SetDatabase(Db().connectionName(), dtADO);
    TBank bank;
    ASSERT_TRUE(bank.LoadFromDatabase(Db(), "O'K"));
    ASSERT_TRUE(bank.OpenQuestionTables());
    EXPECT_EQ(bank.QuestionTable(), data.dsQuestion.get());
    EXPECT_EQ(data.dsQuestion->RecordCount(), 1);
    EXPECT_EQ(data.dsQuestion->FieldByName("bank")->AsString(), "O'K");
    EXPECT_TRUE(data.dsQnKeyword->Active());
    EXPECT_EQ((*fSettings)->LastBank, "O'K");

    bank.SetSaveDefaults(false);
    bank.CloseQuestionTables();
    EXPECT_FALSE(data.dsQuestion->Active());
    EXPECT_TRUE(bank.SaveDefaults()) << "the next close saves the settings again";

    TovQuery notATable(dtADO);
    // Having no dataset to open counts as success, while a query passed where a table is needed is
    // refused.
    EXPECT_TRUE(bank.OpenQuestionTable(nullptr, "qn"));
    EXPECT_FALSE(bank.OpenQuestionTable(&notATable, "qn"));
}

TH_INSTANTIATE_DB_TEST(Bank);

} // namespace
