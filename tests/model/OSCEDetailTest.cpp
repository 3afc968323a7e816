// Station settings: border and score settings with their inheritance from the bank, and the station detail
// that writes them with its own columns into a station row.
#include "data/SqlUtils.h"
#include "data/ovDataset.h"
#include "model/OSCEBorderDetail.h"
#include "model/OSCEScoreDetail.h"
#include "model/OSCEStationDetail.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "util/Exceptions.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace
{

// Marks a score as unset. NaN never equals itself, so the tests check for it with std::isnan and
// not with EXPECT_EQ.
constexpr float NaN = TOSCEScoreDetail::NaN;

// Builds one list entry per literal, so commas, spaces and quotes inside a literal stay part of
// that entry.
TStringList Lines(std::initializer_list<const char *> lines)
{
    TStringList list;
    for (const char *line : lines)
        list.Add(QString::fromUtf8(line));
    return list;
}

// ---- stored border sets ----

struct BorderCase {
    TBorder border;
    int stored;
    // Kept apart from border because the trip through the column can lose something: left, top and
    // inherit together are stored as 5 and come back as left and top alone.
    TBorder reloaded;
};

class OSCEBorderColumn : public ::testing::TestWithParam<BorderCase>
{
};

TEST_P(OSCEBorderColumn, StoresSidesOrTheInheritBitAndReadsThemBack)
{
    const BorderCase &c = GetParam();
    // The stored number is a sum of bits: left 1, right 2, top 4, bottom 8 and inherit 16. Left
    // and top give 1 + 4 = 5, and all four sides give 15.
    EXPECT_EQ(BorderToColumn(c.border), c.stored);
    EXPECT_EQ(ColumnToBorder(c.stored), c.reloaded);
}

// The stored value becomes the test name, and names must be unique within a suite, so a new case
// with a number already in the table needs another naming scheme.
INSTANTIATE_TEST_SUITE_P(OSCEBorderColumn, OSCEBorderColumn,
                         ::testing::Values(BorderCase{TBorder{}, 0, TBorder{}},
                                           BorderCase{TBorder{bsDefault}, 16, TBorder{bsDefault}},
                                           // Sides win over the inherit member, which is dropped.
                                           BorderCase{TBorder{bsLeft, bsTop, bsDefault}, 5, TBorder{bsLeft, bsTop}},
                                           BorderCase{TBorder{bsLeft, bsRight, bsTop, bsBottom}, 15,
                                                      TBorder{bsLeft, bsRight, bsTop, bsBottom}}),
                         [](const auto &info) { return "Stored" + std::to_string(info.param.stored); });

TEST(OSCEBorderColumn, AStoredValueWithTheInheritBitReadsAsInheritAlone)
{
    // Reading gives the opposite precedence to writing. 16 + 1 + 8 = 25 holds left and bottom as
    // well, yet the inherit bit wins and the sides are dropped, whereas on writing the sides win
    // over the inherit member.
    EXPECT_EQ(ColumnToBorder(16 | 1 | 8), TBorder{bsDefault});
}

// ---- print modes ----

struct PrintCase {
    const char *what;
    TOSCEScorePrint before;
    // A pointer to the setter under test, so that one table can drive all three boolean views of
    // the grade mode.
    void (TOSCEScoreDetail::*set)(bool);
    bool value;
    TOSCEScorePrint after;
};

class OSCEScorePrintViews : public ::testing::TestWithParam<PrintCase>
{
};

// Three booleans are views of one stored mode, so a setter has to look at the current mode before
// it changes it. Switching a view off must leave a mode that belongs to another view as it was;
// otherwise clearing "print" would also wipe out a print-score or inherited setting.
TEST_P(OSCEScorePrintViews, WritingAViewChangesOnlyTheModesItNames)
{
    const PrintCase &c = GetParam();
    TOSCEScoreDetail d;
    // The starting mode is set directly, because the result of a view setter depends on what was
    // there before.
    d.SetGradePrint(c.before);
    (d.*c.set)(c.value);
    EXPECT_EQ(d.GradePrint(), c.after) << c.what;
}

// Switching off is where the views differ. First-only off falls back from ospPrintFirst to
// ospPrint, while print off turns the same mode into ospNone. Score off gives ospNone from
// ospPrintScore and does not bring back an earlier print mode. The tests are named by index
// because the descriptions contain spaces, which test names may not.
INSTANTIATE_TEST_SUITE_P(
    OSCEScorePrintViews, OSCEScorePrintViews,
    ::testing::Values(
        PrintCase{"print on", ospNone, &TOSCEScoreDetail::SetPrintGrade, true, ospPrint},
        PrintCase{"print on over first-only", ospPrintFirst, &TOSCEScoreDetail::SetPrintGrade, true, ospPrint},
        PrintCase{"print off", ospPrintFirst, &TOSCEScoreDetail::SetPrintGrade, false, ospNone},
        PrintCase{"print off keeps print-score", ospPrintScore, &TOSCEScoreDetail::SetPrintGrade, false, ospPrintScore},
        PrintCase{"print off keeps default", ospDefault, &TOSCEScoreDetail::SetPrintGrade, false, ospDefault},
        PrintCase{"first only on", ospPrint, &TOSCEScoreDetail::SetGradeFirstOnly, true, ospPrintFirst},
        PrintCase{"first only off", ospPrintFirst, &TOSCEScoreDetail::SetGradeFirstOnly, false, ospPrint},
        PrintCase{"first only off keeps print", ospPrint, &TOSCEScoreDetail::SetGradeFirstOnly, false, ospPrint},
        PrintCase{"score on", ospPrint, &TOSCEScoreDetail::SetPrintGradeScore, true, ospPrintScore},
        PrintCase{"score off", ospPrintScore, &TOSCEScoreDetail::SetPrintGradeScore, false, ospNone},
        PrintCase{"score off keeps first only", ospPrintFirst, &TOSCEScoreDetail::SetPrintGradeScore, false,
                  ospPrintFirst}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

TEST(OSCEScoreDetail, ReadsTheThreeViewsOfAMode)
{
    TOSCEScoreDetail d;
    // First-only is a form of printing, so this mode answers true to two views at once. The
    // print-score mode below is exclusive: PrintStation is false although the score is printed.
    d.SetStationPrint(ospPrintFirst);
    EXPECT_TRUE(d.PrintStation());
    EXPECT_TRUE(d.StationFirstOnly());
    EXPECT_FALSE(d.PrintStationScore());
    d.SetStationPrint(ospPrintScore);
    EXPECT_FALSE(d.PrintStation());
    EXPECT_TRUE(d.PrintStationScore());
}

TEST(OSCEScoreDetail, NewBankAndNewStationDefaults)
{
    TOSCEScoreDetail d;
    // A newly constructed object has its scores unset and its print mode on inherit, so it can act
    // as a station that takes over the settings of a bank.
    EXPECT_TRUE(std::isnan(d.MaxScore()));
    EXPECT_TRUE(std::isnan(d.QnWeightedScore()));
    EXPECT_TRUE(std::isnan(d.EbelScore()));
    EXPECT_TRUE(std::isnan(d.CCTScore()));
    EXPECT_EQ(d.StationPrint(), ospDefault);
    // A bank has nothing above it to inherit from, so its question scores get real starting values
    // here: 100 for the weighted score and 0 for the maximum and the pass mark. The overall
    // maximum score stays unset.
    d.CreateBank();
    EXPECT_EQ(d.QnWeightedScore(), 100);
    EXPECT_EQ(d.QnMaxScore(), 0);
    EXPECT_EQ(d.QnPassMark(), 0);
    EXPECT_TRUE(std::isnan(d.MaxScore()));
}

TEST(OSCEScoreDetail, CompareTreatsTwoUnsetScoresAsEqualAndListsLineByLine)
{
    TOSCEScoreDetail a, b;
    // Both objects are full of NaN scores. A plain == on the floats would report a difference
    // here, so Compare has to treat two unset values as a match.
    EXPECT_TRUE(a.Compare(&b));
    // A null argument is a valid call and counts as different.
    EXPECT_FALSE(a.Compare(nullptr));
    // Zero is a real pass mark and must not be confused with an unset one.
    b.SetPassMark(0);
    EXPECT_FALSE(a.Compare(&b)) << "an unset score equals no number";
    // Puts the pass mark back to unset, so that the grade texts are the one remaining difference
    // when the next comparison fails.
    b.SetPassMark(NaN);
    a.SetGradeText(Lines({"Pass", "Fail"}));
    b.SetGradeText(Lines({"Pass", "fail"}));
    EXPECT_FALSE(a.Compare(&b)) << "lines compare exactly";
    b.Assign(&a);
    EXPECT_TRUE(a.Compare(&b));
}

TEST(OSCEScoreDetail, SettingAListCopiesItAndHandingBackItsOwnChangesNothing)
{
    TOSCEScoreDetail d;
    TStringList given = Lines({"Excellent", "Good"});
    d.SetResponseText(given);
    // Changes the caller's list after the setter has run. The detail still has two entries, which
    // shows that it took a copy.
    given.Add("Poor");
    EXPECT_EQ(d.ResponseText().Count(), 2);
    // The argument is the detail's own list. A setter that cleared its list before copying would
    // empty the source too and end with a count of 0.
    d.SetResponseText(d.ResponseText());
    EXPECT_EQ(d.ResponseText().Count(), 2);
}

// ---- persistence on a station row under a bank row ----

class OSCEDetailDb : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so it has to be checked here
        // before any SQL is run.
        if (IsSkipped())
            return;
        // One bank row and one station row that names it. The tests rely on there being just one
        // of each: Open() goes to the first row, and Stored() looks for question number 1.
        Exec("INSERT INTO [banks] ([filename], [name]) VALUES ('STN', 'Stations')");
        Exec("INSERT INTO [osce] ([bank], [qnnumber], [version], [language]) VALUES ('STN', 1, -1, 0)");
    }

    // Gives a freshly opened table positioned on its first row. Callers open it after their UPDATE
    // statements so that they read the changed values, and closing follows from the unique_ptr
    // going out of scope.
    std::unique_ptr<TovTable> Open(const char *table)
    {
        auto t = std::make_unique<TovTable>(dtADO);
        t->SetTableName(table);
        t->Open();
        t->First();
        return t;
    }

    // The bank's settings as a bank row gives them.
    void LoadBank(TOSCEBorderDetail &border, TOSCEScoreDetail &score)
    {
        auto banks = Open("banks");
        // The ASSERT macros need a void function, which is why the details are filled through
        // references. A failure here leaves LoadBank but not the calling test.
        ASSERT_TRUE(border.LoadFromFile(banks.get()));
        ASSERT_TRUE(score.LoadFromFile(banks.get()));
    }

    // Wraps a save in the order a dataset needs: edit state first, then the field writes, then
    // Post to store them. The table is local, so it is gone by the time Stored() reads the row.
    void SaveStation(const std::function<void(TovTable &)> &write)
    {
        auto osce = Open("osce");
        osce->Edit();
        write(*osce);
        osce->Post();
    }

    QVariant Stored(const QString &column)
    {
        // Reads the raw column and not a loaded detail, because a detail would already have
        // replaced NULL with the bank's value and the two could no longer be told apart.
        QSqlQuery q = ExecSql(Db(), "SELECT [" + column + "] FROM [osce] WHERE [qnnumber] = 1");
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(q.next());
        return q.value(0);
    }
};

class OSCEBorder : public OSCEDetailDb
{
};

TEST_P(OSCEBorder, InheritValueIsStoredAndInheritsAgainWhileAnEqualValueIsStoredAsNull)
{
    // As bits, 3 is left and right, and 12 is top and bottom. The response border is a plain
    // choice and not a bit set; 1 reads as rbsAll.
    Exec("UPDATE [banks] SET [hborder] = 3, [qborder] = 12, [rborder] = 1");
    TOSCEBorderDetail bankBorder;
    TOSCEScoreDetail bankScore;
    LoadBank(bankBorder, bankScore);
    ASSERT_EQ(bankBorder.HeaderBorder(), (TBorder{bsLeft, bsRight}));

    TOSCEBorderDetail station;
    // Starts the borders off as "inherit". The header and response borders and the response line
    // width are left that way, while the question border and the response line style get values of
    // their own.
    station.CreateQuestion();
    station.SetQuestionBorder(TBorder{bsTop, bsBottom});
    station.SetRespBorderLine(blDash);
    station.SetParent(&bankBorder);
    SaveStation([&](TovTable &t) { station.SaveToFile(&t); });

    // An explicit inherit setting is written as 16 and not as NULL. NULL is kept for a value that
    // equals the bank's, as for the question border, which was set to the same top and bottom.
    EXPECT_EQ(Stored("hborder").toInt(), 16);
    EXPECT_TRUE(Stored("qborder").isNull()) << "equal to the bank's";
    EXPECT_EQ(Stored("rborder").toInt(), rbsDefault);
    EXPECT_EQ(Stored("rline").toInt(), blDash);
    EXPECT_EQ(Stored("rwidth").toInt(), blwDefault);

    TOSCEBorderDetail reloaded;
    // The bank is attached before loading. Both stored forms then lead to its settings: 16 in
    // hborder gives left and right, and NULL in qborder gives top and bottom.
    reloaded.SetParent(&bankBorder);
    auto osce = Open("osce");
    ASSERT_TRUE(reloaded.LoadFromFile(osce.get()));
    EXPECT_EQ(reloaded.HeaderBorder(), (TBorder{bsLeft, bsRight}));
    EXPECT_EQ(reloaded.QuestionBorder(), (TBorder{bsTop, bsBottom}));
    EXPECT_EQ(reloaded.ResponseBorder(), rbsAll);
    EXPECT_EQ(reloaded.RespBorderLine(), blDash);
    EXPECT_EQ(reloaded.RespBorderWidth(), bankBorder.RespBorderWidth());
}

TEST_P(OSCEBorder, ABankRowCarriesOnlyTheThreeBorderSets)
{
    // 21 is 16 + 4 + 1, so the header border has the inherit bit together with left and top, and
    // it reads as inherit alone.
    Exec("UPDATE [banks] SET [hborder] = 21, [qborder] = 0, [rborder] = 2");
    TOSCEBorderDetail border;
    // Set before loading so that it can be seen to survive: a column missing from the row must
    // leave the member untouched and must not make the load fail.
    border.SetHeaderBorderLine(blDot);
    auto banks = Open("banks");
    ASSERT_TRUE(border.LoadFromFile(banks.get()));
    EXPECT_EQ(border.HeaderBorder(), TBorder{bsDefault});
    EXPECT_EQ(border.ResponseBorder(), rbsEach);
    EXPECT_EQ(border.HeaderBorderLine(), blDot) << "no hline column in a bank row";
    banks->Edit();
    // Left together with inherit is stored as 1, because the inherit member is dropped as soon as
    // a side is present. The save also has to cope with the line columns that a bank row lacks.
    border.SetHeaderBorder(TBorder{bsLeft, bsDefault});
    border.SaveToFile(banks.get());
    banks->Post();
    QSqlQuery q = ExecSql(Db(), "SELECT [hborder] FROM [banks]");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

TH_INSTANTIATE_DB_TEST(OSCEBorder);

class OSCEScore : public OSCEDetailDb
{
};

TEST_P(OSCEScore, NullScoresInheritFromTheBankUnlessTheyNeverInherit)
{
    // The bank row keeps some scores under older column names. The weighted score, for one, is
    // read from [correct], which is why it is 7 below.
    Exec("UPDATE [banks] SET [incorrect] = NULL, [correct] = 7, [void] = NULL, [qnmaxscore] = 2");
    TOSCEBorderDetail bankBorder;
    TOSCEScoreDetail bank;
    LoadBank(bankBorder, bank);
    EXPECT_EQ(bank.MaxScore(), 0) << "a bank's maximum score is never unset after loading";
    EXPECT_EQ(bank.WeightedScore(), 7);
    EXPECT_TRUE(std::isnan(bank.PassMark()));

    TOSCEScoreDetail station;
    station.SetParent(&bank);
    auto osce = Open("osce");
    ASSERT_TRUE(station.LoadFromFile(osce.get()));
    // The station row has NULL in these columns, so the three values come from the bank: 0, 7 and
    // 2.
    EXPECT_EQ(station.MaxScore(), 0);
    EXPECT_EQ(station.WeightedScore(), 7);
    EXPECT_EQ(station.QnMaxScore(), 2);

    TOSCEScoreDetail own;
    own.SetParent(&bank);
    // Has to be set before the load, because that is where NULL is replaced by the bank's value.
    // With these two members excluded, both scores stay unset although the bank has 0 and 7.
    own.SetNoInherit({oniMaxScore, oniWeightedScore});
    ASSERT_TRUE(own.LoadFromFile(osce.get()));
    EXPECT_TRUE(std::isnan(own.MaxScore())) << "neither inherited nor turned into 0";
    EXPECT_TRUE(std::isnan(own.WeightedScore()));
}

struct PrintLetterCase {
    // Holds a complete SQL literal with its quotes, so that NULL can stand in the same table as
    // the letters.
    const char *sql; // the stored value of printstn
    bool withParent;
    TOSCEScorePrint expected;
};

TEST_P(OSCEScore, PrintLettersDecodeWithAndWithoutAParent)
{
    // NULL means "inherit": it reads as ospDefault when there is no parent and as the bank's
    // ospPrintFirst when there is one. A stored N is a real choice and reads as ospNone. A letter
    // the decoder does not know, such as q, also ends as ospNone and does not raise an error.
    const PrintLetterCase cases[] = {{"'N'", false, ospNone},       {"'X'", false, ospPrintScore},
                                     {"'Z'", true, ospPrintFirst},  {"''", true, ospPrintFirst},
                                     {"''", false, ospNone},        {"NULL", false, ospDefault},
                                     {"NULL", true, ospPrintFirst}, {"'q'", false, ospNone}};
    TOSCEScoreDetail bank;
    bank.SetStationPrint(ospPrintFirst);
    for (const PrintLetterCase &c : cases) {
        Exec(QStringLiteral("UPDATE [osce] SET [printstn] = %1").arg(c.sql));
        TOSCEScoreDetail station;
        if (c.withParent)
            station.SetParent(&bank);
        // Opened inside the loop, after the UPDATE, so that each case reads its own letter.
        auto osce = Open("osce");
        ASSERT_TRUE(station.LoadFromFile(osce.get()));
        EXPECT_EQ(station.StationPrint(), c.expected) << c.sql << (c.withParent ? " under a bank" : "");
    }
}

TEST_P(OSCEScore, ValuesEqualToTheBanksAreStoredAsNullAndComeBackFromTheBank)
{
    TOSCEScoreDetail bank;
    bank.SetMaxScore(10);
    bank.SetStationText(Lines({"Clear fail", "Borderline", "Clear pass"}));
    bank.SetStationPrint(ospPrint);
    bank.SetImportanceDefault(2);

    TOSCEScoreDetail station;
    station.SetParent(&bank);
    // Holds the same lines as the bank, so the save compares contents and writes NULL. Later
    // changes to the bank then still reach this station.
    station.SetStationText(bank.StationText());
    station.SetStationPrint(ospPrint);
    station.SetImportanceDefault(2);
    station.SetGradeText(Lines({"A", "B plus"}));
    SaveStation([&](TovTable &t) { station.SaveToFile(&t); });

    EXPECT_TRUE(Stored("maxscore").isNull()) << "unset under a bank of 10";
    EXPECT_TRUE(Stored("stntext").isNull());
    EXPECT_TRUE(Stored("printstn").isNull());
    EXPECT_TRUE(Stored("importancedefault").isNull());
    // Lists are stored as comma text. An entry with a space is put in quotes, so "B plus" is
    // quoted and A is not.
    EXPECT_EQ(Stored("gradetext").toString(), "A,\"B plus\"");

    // Edits the station's own list in place. Had SetStationText shared the bank's list, both would
    // change together, they would still be equal, and the column would stay NULL.
    station.StationText().Set(1, "Borderline pass");
    SaveStation([&](TovTable &t) { station.SaveToFile(&t); });
    EXPECT_EQ(Stored("stntext").toString(), "\"Clear fail\",\"Borderline pass\",\"Clear pass\"");

    TOSCEScoreDetail reloaded;
    reloaded.SetParent(&bank);
    auto osce = Open("osce");
    ASSERT_TRUE(reloaded.LoadFromFile(osce.get()));
    // This score was never set on the station. NULL was stored, and the reload takes the 10 from
    // the bank.
    EXPECT_EQ(reloaded.MaxScore(), 10);
    EXPECT_EQ(reloaded.StationPrint(), ospPrint);
    EXPECT_EQ(reloaded.ImportanceDefault(), 2);
    EXPECT_TRUE(reloaded.StationText().Equals(station.StationText()));
}

TEST_P(OSCEScore, StandardSettingScoresAndTheGradeFlagAgainstTheBanks)
{
    struct Case {
        const char *what;
        bool withParent;
        float ebel;       // the station's
        float parentEbel; // the bank's
        bool usesGrade;
        bool parentUsesGrade;
        // A null variant here or in storedGrade means that the column itself must be NULL.
        QVariant storedEbel;
        QVariant storedGrade;
    };
    const QVariant null;
    // Without a bank the grade flag is written out, even when it is false, and so is an Ebel score
    // of 0. Under a bank both are written where they differ: 6 against 4 is stored as 6, while 4
    // against 4 becomes NULL. An unset score gives NULL in either situation.
    const Case cases[] = {
        {"no bank: stored as they are", false, 0, 0, false, false, 0.0, "F"},
        {"equal to the bank's", true, 4, 4, true, true, null, null},
        {"different from the bank's", true, 6, 4, true, false, 6.0, "T"},
        {"unset without a bank", false, NaN, NaN, false, false, null, "F"},
        {"set under a bank that has none", true, 6, NaN, false, false, 6.0, null},
        {"unset under a bank", true, NaN, 4, false, false, null, null},
    };
    for (const Case &c : cases) {
        TOSCEScoreDetail bank;
        bank.SetEbelScore(c.parentEbel);
        // The CCT score gets the same numbers as the Ebel score, so one expected value serves for
        // both columns.
        bank.SetCCTScore(c.parentEbel);
        bank.SetPassMarkUsesGrade(c.parentUsesGrade);
        TOSCEScoreDetail station;
        if (c.withParent)
            station.SetParent(&bank);
        station.SetEbelScore(c.ebel);
        station.SetCCTScore(c.ebel);
        station.SetPassMarkUsesGrade(c.usesGrade);
        // The same row serves all cases in turn, so a save must also clear what the case before
        // left behind. The third case stores 6 and T, and the fourth has to turn them into NULL
        // and F.
        SaveStation([&](TovTable &t) { station.SaveToFile(&t); });
        EXPECT_EQ(Stored("ebelscore").isNull(), c.storedEbel.isNull()) << c.what;
        if (!c.storedEbel.isNull()) {
            EXPECT_EQ(Stored("ebelscore").toDouble(), c.storedEbel.toDouble()) << c.what;
        }
        EXPECT_EQ(Stored("cctscore").isNull(), c.storedEbel.isNull()) << c.what;
        EXPECT_EQ(Stored("passmarkusesgrade").isNull(), c.storedGrade.isNull()) << c.what;
        if (!c.storedGrade.isNull()) {
            EXPECT_EQ(Stored("passmarkusesgrade").toString(), c.storedGrade.toString()) << c.what;
        }
    }
    // A NULL comes back as the bank's value, or unset and False without a bank.
    TOSCEScoreDetail bank;
    bank.SetEbelScore(4);
    bank.SetPassMarkUsesGrade(true);
    TOSCEScoreDetail inherited, alone;
    inherited.SetParent(&bank);
    // The last case of the loop left NULL in the Ebel and grade columns, so the row needs no
    // preparation for this part.
    auto osce = Open("osce");
    ASSERT_TRUE(inherited.LoadFromFile(osce.get()));
    ASSERT_TRUE(alone.LoadFromFile(osce.get()));
    EXPECT_EQ(inherited.EbelScore(), 4);
    EXPECT_TRUE(inherited.PassMarkUsesGrade());
    EXPECT_TRUE(std::isnan(alone.EbelScore()));
    EXPECT_FALSE(alone.PassMarkUsesGrade());
}

TEST_P(OSCEScore, ACommaTextTooLongForItsColumnIsRefusedBeforeAnythingIsWritten)
{
    // Known values to find again afterwards. If the save had stored anything before it failed, the
    // maximum score would have become 9.
    Exec("UPDATE [osce] SET [stnscore] = 'kept', [maxscore] = 3");
    TOSCEScoreDetail station;
    station.SetMaxScore(9);
    // Thirty quoted entries with their commas come to 559 characters, which is more than the
    // column takes.
    for (int i = 0; i < 30; ++i)
        station.ResponseText().Add(QStringLiteral("Response text %1").arg(i));
    auto osce = Open("osce");
    osce->Edit();
    try {
        station.SaveToFile(osce.get());
        // Reached when no exception was thrown. FAIL returns from the test and is not caught by
        // the handler below.
        FAIL() << "the save went through";
    } catch (const EDatabaseError &e) {
        // The message has to name the column, so that the user can tell which list is too long.
        EXPECT_TRUE(e.Message().contains("'resptext'")) << e.Message().toStdString();
    }
    // Leaves the edit state without posting, since the row is still being edited after the
    // exception.
    osce->Cancel();
    EXPECT_EQ(Stored("maxscore").toDouble(), 3);
    EXPECT_EQ(Stored("stnscore").toString(), "kept");
}

TH_INSTANTIATE_DB_TEST(OSCEScore);

// ---- the station detail ----

class StationDetail : public OSCEDetailDb
{
};

TEST_P(StationDetail, TickBoxHeadingsAndFlagsAreStoredAsTheirOldForms)
{
    // Left at its defaults. It merely supplies the border and score details that the save and the
    // load compare against.
    TOSCEStationDetail bank;
    TOSCEStationDetail station;
    station.SetTickBoxEx(true);
    station.SetTickBoxRP(false);
    station.SetDoubleStn(true);
    station.SetTickBoxHeadingsEx(Lines({"Done", "Not done", "Yes, partly"}));
    station.SetTickBoxHeadingsRP(Lines({"Say \"ouch\""}));
    station.SetResponseSeparator(")");
    station.SetResponseNumbering(nsLowerCase);
    station.SetStnStyle(ossRolePlay);
    station.SetMaxScore(5); // an unset maximum would load as 0
    // The station detail takes the bank's two details as arguments here, so a save does not depend
    // on SetParent having been called.
    SaveStation([&](TovTable &t) { station.SaveToFile(&t, bank.BorderDetail(), bank.ScoreDetail()); });

    EXPECT_EQ(Stored("tickbox").toString(), "T");
    EXPECT_EQ(Stored("tickboxrp").toString(), "F");
    // The double station flag uses Y where the tick box flags use T and F, so the columns cannot
    // share one way of writing.
    EXPECT_EQ(Stored("doublestn").toString(), "Y");
    EXPECT_EQ(Stored("tickboxheader").toString(), "Done,\"Not done\",\"Yes, partly\"");
    // A quote inside an entry is doubled, and the entry as a whole is then quoted.
    EXPECT_EQ(Stored("tickboxheaderrp").toString(), "\"Say \"\"ouch\"\"\"");

    TOSCEStationDetail reloaded;
    auto osce = Open("osce");
    ASSERT_TRUE(reloaded.LoadFromFile(osce.get(), bank.BorderDetail(), bank.ScoreDetail()));
    EXPECT_TRUE(reloaded.Compare(&station));
    // The comma inside this heading must not split it, which is what the quotes in the stored text
    // are for.
    EXPECT_EQ(reloaded.TickBoxHeadingsEx().Strings(2), "Yes, partly");
}

TEST_P(StationDetail, OneCharacterFlagsFollowTheirOwnReadingRules)
{
    // The same lower-case y goes into two columns that read it differently: as true for the tick
    // box and as false for the double station.
    Exec("UPDATE [osce] SET [doublestn] = 'y', [tickbox] = 'y', [tickboxrp] = 'N'");
    TOSCEStationDetail station;
    auto osce = Open("osce");
    // Null for both bank details is allowed and means that there is nothing to inherit from.
    ASSERT_TRUE(station.LoadFromFile(osce.get(), nullptr, nullptr));
    EXPECT_FALSE(station.DoubleStn()) << "only an upper-case Y makes a double station";
    EXPECT_TRUE(station.TickBoxEx());
    EXPECT_FALSE(station.TickBoxRP());
}

TEST_P(StationDetail, ShortTitleFallsBackToTheNumberColumnAndIsStoredCutToFifty)
{
    Exec("UPDATE [osce] SET [shorttitle] = '', [number] = 'Stn 12'");
    TOSCEStationDetail station;
    {
        // The inner block closes this table before SaveStation opens its own on the same row.
        auto osce = Open("osce");
        ASSERT_TRUE(station.LoadFromFile(osce.get(), nullptr, nullptr));
    }
    // The number column supplied the title. The save that follows writes it to the title column as
    // well, so from then on the row no longer depends on the fallback.
    EXPECT_EQ(station.ShortTitle(), "Stn 12");
    SaveStation([&](TovTable &t) { station.SaveToFile(&t, nullptr, nullptr); });
    EXPECT_EQ(Stored("shorttitle").toString(), "Stn 12");

    const QString sixty = QString(60, QChar('x'));
    station.SetShortTitle(sixty);
    SaveStation([&](TovTable &t) { station.SaveToFile(&t, nullptr, nullptr); });
    // Both columns get the first 50 of the 60 characters. The cut is made for the row alone, and
    // the object keeps its full title, as the last check shows.
    EXPECT_EQ(Stored("shorttitle").toString(), sixty.left(50));
    EXPECT_EQ(Stored("number").toString(), sixty.left(50));
    EXPECT_EQ(station.ShortTitle(), sixty);
}

TEST_P(StationDetail, ARowWithoutTheStationColumnsLoadsAsFailure)
{
    auto q = std::make_unique<TovQuery>(dtADO);
    // The border columns are there, so that part of the row could be read. The columns of the
    // station itself are missing, and that must make the whole load fail.
    q->SQL() << "SELECT [id], [hborder], [qborder], [rborder] FROM [osce]";
    q->Open();
    TOSCEStationDetail station;
    EXPECT_FALSE(station.LoadFromFile(q.get(), nullptr, nullptr));
    EXPECT_FALSE(station.LoadFromFile(nullptr, nullptr, nullptr));
}

TH_INSTANTIATE_DB_TEST(StationDetail);

TEST(StationDetailObject, CompareIgnoresLayoutStampsAndAssignKeepsTheParent)
{
    TOSCEStationDetail parent, a, b;
    // The page and the first area are stamps left by the layout and not settings. They count
    // neither for equality nor for a copy, so b still has page 0 after the assignment.
    a.SetPage(3);
    a.SetFirstArea(7);
    EXPECT_TRUE(a.Compare(&b));
    // Attached before the assignment, because a has no parent and Assign must not carry that over
    // to b.
    b.SetParent(&parent);
    a.SetShortTitle("History");
    a.ScoreDetail()->SetGradeScore(Lines({"1", "0"}));
    b.Assign(&a);
    EXPECT_EQ(b.Parent(), &parent);
    EXPECT_EQ(b.ScoreDetail()->Parent(), parent.ScoreDetail()) << "setting Parent chains the owned details";
    EXPECT_TRUE(a.Compare(&b));
    EXPECT_EQ(b.Page(), 0);
    // Goes into b's own list, so a keeps its empty headings and the two now differ.
    b.TickBoxHeadingsEx().Add("Done");
    EXPECT_FALSE(a.Compare(&b));
}

TEST(StationDetailObject, GroupsAreUsedOnlyWhenImportanceGroupsHaveNames)
{
    TOSCEStationDetail d;
    // Scores without names are not enough to form groups. The names set below are what switches
    // them on.
    d.SetImportanceScore(Lines({"3", "1"}));
    EXPECT_FALSE(d.UseGroups());
    d.SetImportanceText(Lines({"Essential", "Desirable"}));
    EXPECT_TRUE(d.UseGroups());
}

} // namespace
