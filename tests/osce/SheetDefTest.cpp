// Mark-sheet definitions: the built-in plain sheet, the area look-ups the layout and the sheet editing use, and
// the definitions kept in table sheets with their areas.
#include "osce/SheetDef.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/RowVersion.h"
#include "data/SqlUtils.h"
#include "osce/ClientDef.h"
#include "osce/OSCEData.h"
#include "osce/OSCEStnPrint.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "util/ScopeGuard.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

// The first tests work on definitions in memory, made with an empty database handle: CreateDefault
// lays out a whole sheet, AddAndExpand adds areas by hand, and the look-ups return pointers into
// the definition's own area list, which the tests compare by address. The SheetStore tests save
// definitions to the sheets and areas tables, damage or overtake the rows and load them again.
// There Fill makes the definition to compare with and Count tells how many rows are left. This
// label is the word that question areas are named by, as in "Question 1".
const QString Label = QStringLiteral("Question");

// The four numbers are edges, not a width and height: left, top, right, bottom.
TSheetRect R(int l, int t, int r, int b)
{
    return TSheetRect{l, t, r, b};
}

TEST(SheetDefault, PlainSheetHasTwentySixNumberedRowsOfFortyAndOnePage)
{
    TSheetDef def({}, Label);
    def.CreateDefault(0, 0);
    EXPECT_EQ(def.Description, "Plain A4 Paper");
    EXPECT_EQ(def.Size, 0);
    EXPECT_EQ(def.PageRect, R(50, 50, 50, 50));
    EXPECT_EQ(def.ColumnWidth, 100);
    // This is a setting of its own and not the number of areas: 32 here, against 26 areas laid
    // out.
    EXPECT_EQ(def.NoOfQuestions, 32);
    EXPECT_EQ(def.PageDefs().size(), 1u);
    EXPECT_EQ(def.LoadOptions, sloFields | sloDetails);
    ASSERT_EQ(def.SheetAreas().size(), 26u);
    EXPECT_EQ(def.AreaCount(akResponse), 26);
    EXPECT_EQ(def.AreaCount(akSpecial), 0);
    for (int i = 0; i < 26; ++i) {
        const TSheetArea &a = def.SheetAreas()[size_t(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(a.Number, i + 1);
        EXPECT_EQ(a.Name, QStringLiteral("Question %1").arg(i + 1));
        // Each row's bottom is the next row's top. The last one, i = 25, runs from 1050 to 1090.
        EXPECT_EQ(a.Rect, R(60, 50 + 40 * i, 780, 90 + 40 * i));
        EXPECT_EQ(a.AreaKind, akResponse);
        EXPECT_TRUE(a.Question);
        EXPECT_EQ(a.Person, ptAll);
    }
}

TEST(SheetDefault, SpecialsSplitTheFirstRowsIntoAColumnBesideOneTallQuestionArea)
{
    TSheetDef def({}, QStringLiteral("Item"));
    // The first argument is the number of special areas, the second moves the layout down: 10 puts
    // the first row's top at 60 instead of 50.
    def.CreateDefault(3, 10);
    const auto &areas = def.SheetAreas();
    // The three specials take the place of three of the 26 rows, leaving 23. Beside them stands
    // one tall question area, which makes 27 in all.
    ASSERT_EQ(areas.size(), 3u + 1u + 23u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(areas[size_t(i)].Rect, R(580, 60 + 40 * i, 780, 100 + 40 * i));
        EXPECT_EQ(areas[size_t(i)].Name, QStringLiteral("Special Area %1").arg(i + 1));
        EXPECT_EQ(areas[size_t(i)].AreaKind, akSpecial);
        EXPECT_FALSE(areas[size_t(i)].Question);
    }
    // As tall as the three specials together, 60 + 3 * 40 = 180, and ending 5 short of their left
    // edge at 580.
    EXPECT_EQ(areas[3].Rect, R(60, 60, 575, 180));
    EXPECT_EQ(areas[3].Number, 4);
    // Numbers run on through all areas, while names count within their kind: area number 4 is the
    // first question, "Item 1".
    EXPECT_EQ(areas[3].Name, "Item 1");
    EXPECT_EQ(areas[4].Rect, R(60, 180, 780, 220));
    EXPECT_EQ(areas[4].Number, 5);
    EXPECT_EQ(areas.back().Number, 27);
    // The 23rd full row starts at 180 + 22 * 40 = 1060 and ends at 1100.
    EXPECT_EQ(areas.back().Rect, R(60, 180 + 22 * 40, 780, 220 + 22 * 40));
    EXPECT_EQ(def.AreaCount(akSpecial), 3);
    EXPECT_EQ(def.AreaCount(akResponse), 24);
    EXPECT_EQ(def.FirstSpecialArea(), &areas[0]);
    EXPECT_EQ(def.LastSpecialArea(), &areas[2]);
    EXPECT_EQ(def.FirstQuestionArea(), &areas[3]);
    EXPECT_EQ(def.LastQuestionArea(), &areas.back());
    EXPECT_EQ(def.NextSpecialArea(areas[0]), &areas[1]);
    EXPECT_EQ(def.NextSpecialArea(areas[2]), nullptr);
    // Going on from a special area passes over the other specials to the first question area.
    EXPECT_EQ(def.NextArea(areas[0]), &areas[3]);
    EXPECT_EQ(def.NextArea(areas.back()), nullptr);
    // An area that is not in the definition's list has no successor, so the answer is null.
    EXPECT_EQ(def.NextArea(TSheetArea{}), nullptr);
}

TEST(SheetAreas, RepeatsMoveBothRectanglesAndTheResponseNumberAwayFromZero)
{
    TSheetDef def({}, Label);
    // Passed by reference and moved on by one for each area added, so later calls continue the
    // numbering.
    int counter = 1;
    TSheetArea a;
    a.AreaKind = akGrade;
    // Each rectangle moves down by its own height per repeat: this one by 30 (tops 100, 130, 160),
    // the response rectangle by 10 (tops 100, 110, 120).
    a.Rect = R(10, 100, 200, 130);
    a.RespRect = R(150, 100, 190, 110);
    // A negative number steps downwards, so three repeats give -2, -3 and -4.
    a.ResponseNo = -2;
    a.RepeatCount = 3;
    def.AddAndExpand(a, counter, true);
    a.ResponseNo = 4;
    a.RepeatCount = 2;
    a.Sheet = stStationHeader; // not part of the candidate's sheet: left out
    def.AddAndExpand(a, counter);
    const auto &areas = def.SheetAreas();
    ASSERT_EQ(areas.size(), 3u);
    // Three areas came from the first call and none from the second, so the left-out area used up
    // no number.
    EXPECT_EQ(counter, 4);
    const int responseNos[] = {-2, -3, -4};
    // Only the first of the three is named after its kind; the repeats take the label and their
    // number.
    const char *names[] = {"Grade 1", "Question 2", "Question 3"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(areas[size_t(k)].ResponseNo, responseNos[k]);
        EXPECT_EQ(areas[size_t(k)].Name, names[k]);
        EXPECT_EQ(areas[size_t(k)].Rect, R(10, 100 + 30 * k, 200, 130 + 30 * k));
        EXPECT_EQ(areas[size_t(k)].RespRect, R(150, 100 + 10 * k, 190, 110 + 10 * k));
    }
    EXPECT_EQ(def.GetResponseArea(-3), &areas[1]);
    EXPECT_EQ(def.GetResponseArea(7), nullptr);
}

// Rows 100-140 and 150-190 (a gap between them), an overlapping examiner-only area, a style-2 area.
struct PointCase {
    const char *what;
    int style;
    TPersonType person;
    int x, y;
    bool matchSpace;
    int expected; // index of the area, -1 the default, -2 none
};

class SheetPointToArea : public ::testing::TestWithParam<PointCase>
{
};

TEST_P(SheetPointToArea, FindsTheLastAreaHoldingThePointOrTheRowAboveAGap)
{
    TSheetDef def({}, Label);
    int counter = 1;
    // One object is reused for all four areas and stored as it stands at each call. What an
    // earlier area set, such as RespRect or Person, therefore has to be reset before the next.
    TSheetArea a;
    a.AreaKind = akResponse;
    a.Question = true;
    a.Rect = R(60, 100, 780, 140);
    def.AddAndExpand(a, counter);
    a.Rect = R(60, 150, 780, 190);
    a.RespRect = R(700, 150, 740, 190);
    def.AddAndExpand(a, counter);
    a.Rect = R(400, 120, 500, 160);
    a.RespRect = {};
    a.Person = ptExaminer;
    def.AddAndExpand(a, counter);
    a.Rect = R(60, 300, 780, 340);
    a.Person = ptAll;
    a.Style = 2;
    def.AddAndExpand(a, counter);
    // Lives outside the definition, so its address cannot be mistaken for that of a stored area.
    TSheetArea fallback;

    const PointCase &c = GetParam();
    // The result is compared by address, so an equal copy of the right area would not do.
    const TSheetArea *found = def.PointToArea(c.style, c.person, c.x, c.y, c.matchSpace, &fallback);
    const TSheetArea *want = c.expected == -1   ? &fallback
                             : c.expected == -2 ? nullptr
                                                : &def.SheetAreas()[size_t(c.expected)];
    EXPECT_EQ(found, want) << c.what;
}

// Right and bottom edges lie outside an area: y = 140 is no longer in row 100-140. At (450, 130)
// row 0 and area 2 overlap, and the examiner gets the later one. With space matching, y = 145
// finds the row ending at 140, but 250 does not count as a gap, because the only row further down
// has another style. Cases are named by index, as test names may not contain blanks; the
// description appears in the failure message.
INSTANTIATE_TEST_SUITE_P(
    Points, SheetPointToArea,
    ::testing::Values(PointCase{"inside the first row", 1, ptCandidate, 100, 100, false, 0},
                      PointCase{"bottom edge belongs to the next", 1, ptCandidate, 100, 140, false, -1},
                      PointCase{"overlap: the later area for its person", 1, ptExaminer, 450, 130, false, 2},
                      PointCase{"overlap: another person sees the row", 1, ptCandidate, 450, 130, false, 0},
                      PointCase{"gap with space matching: the row above", 1, ptCandidate, 100, 145, true, 0},
                      PointCase{"gap without space matching: the default", 1, ptCandidate, 100, 145, false, -1},
                      PointCase{"below the last row: the default", 1, ptCandidate, 100, 250, true, -1},
                      PointCase{"an area of another style is passed over", 1, ptCandidate, 100, 310, false, -1},
                      PointCase{"an area of its own style", 2, ptCandidate, 100, 310, false, 3},
                      PointCase{"left of every area", 1, ptCandidate, 10, 145, true, -1}),
    [](const auto &info) { return std::to_string(info.index); });

TEST(SheetAreas, ResponseRectangleLookUpNeedsANonEmptyRectangle)
{
    TSheetDef def({}, Label);
    def.CreateDefault(0, 0);
    // The point lies inside the first row, but the plain sheet's areas have no response rectangle,
    // so there is nothing to hit.
    EXPECT_EQ(def.PointToRespArea(1, ptCandidate, 100, 60), nullptr);
    // Goes on after the 26 areas of the plain sheet.
    int counter = 27;
    TSheetArea a = TSheetArea::CreateDefault();
    a.RepeatCount = 1;
    a.RespRect = R(700, 50, 740, 90);
    def.AddAndExpand(a, counter);
    EXPECT_EQ(def.PointToRespArea(1, ptCandidate, 710, 60), &def.SheetAreas().back());
    // 740 is the right edge and so already outside, as with the area rectangles.
    EXPECT_EQ(def.PointToRespArea(1, ptCandidate, 740, 60), nullptr);
}

TEST(ClientDef, TheCandidateScoresOnlyWhenNoOtherPersonHasAreas)
{
    TClientDef def({}, Label);
    def.CreateDefault(0, 0);
    // Which persons have a sheet is worked out from the areas by this call.
    def.RecalcPersonSheets();
    // The plain sheet's areas are all for ptAll. Such areas count for the candidate; they do not
    // make the examiner a scorer, nor ptAll itself.
    EXPECT_TRUE(def.SupportsScoring(ptCandidate));
    EXPECT_FALSE(def.SupportsScoring(ptExaminer));
    EXPECT_FALSE(def.SupportsScoring(ptAll));

    int counter = 27;
    TSheetArea a = TSheetArea::CreateDefault();
    a.RepeatCount = 1;
    a.Person = ptRolePlayer;
    def.AddAndExpand(a, counter);
    TClientDef copy({}, Label);
    copy.Assign(def); // an assign works the person sheets out again
    EXPECT_TRUE(copy.RolePlayerSheet);
    // One area for the role player is enough to take the scoring away from the candidate, although
    // the 26 areas for everyone are still there.
    EXPECT_FALSE(copy.SupportsScoring(ptCandidate));
    EXPECT_TRUE(copy.SupportsScoring(ptRolePlayer));
    EXPECT_FALSE(copy.SupportsScoring(ptExaminer));
}

TEST(SheetSql, TheStoredTextIsScrambledAndComesBack)
{
    // Two lines, so that a store which lost the line break would give back a list of another
    // length.
    const QStringList sql = {QStringLiteral("SELECT 1"), QStringLiteral("-- second line")};
    const QByteArray image = SheetSqlToImage(sql);
    EXPECT_FALSE(image.contains("SELECT"));
    EXPECT_EQ(SheetSqlFromImage(image), sql);
    EXPECT_TRUE(SheetSqlFromImage(QByteArray()).isEmpty());
}

// ---- table sheets ----

class SheetStore : public SchemaDbTest
{
protected:
    // A client definition with every kind of value set away from its default.
    void Fill(TClientDef &def)
    {
        // Has to come first, since it sets fields such as Description that are given other values
        // below. Two specials make 2 + 1 + 24 = 27 areas, the number the tests expect in the areas
        // table.
        def.CreateDefault(2, 5);
        def.FileName = QStringLiteral("ward round");
        def.Description = QStringLiteral("Ward, round \"B\"");
        def.Title = QStringLiteral("Title");
        def.Name = QStringLiteral("Name");
        // Commas, blanks and, in the description, quotes stand inside the values, so a list that
        // is joined and split without protecting them would not compare equal after loading.
        def.Decode = {QStringLiteral("a,b"), QStringLiteral("c d")};
        def.SQL = {QStringLiteral("SELECT *"), QStringLiteral("FROM x")};
        def.Size = 3;
        def.Status = ssHidden;
        def.PageRect = R(11, 12, 13, 14);
        def.OMRPos = 2;
        def.Overprint = {52, 45, 37, 1, 1, 2, 1125, 6, 17, 11, msLozenge, true, 7, 8};
        def.DocCode = 9;
        def.SheetIDLength = 32;
        def.CandNoLength = 6;
        def.ExaminerNoLength = 4;
        def.StationNoLength = 2;
        def.NoOfColumns = 4;
        def.ColumnWidth = 40;
        def.NoOfSpecials = 2;
        def.NoOfQuestions = 30;
        def.ResponsesOnly = true;
        def.PrePrinted = true;
        def.DecodeList = QStringLiteral("3210");
        def.ScoreList = {QStringLiteral("1"), QStringLiteral("2")};
        def.ScoreText = {QStringLiteral("Poor"), QStringLiteral("Good, very")};
        def.GradeList = {QStringLiteral("P")};
        def.GradeText = {QStringLiteral("Pass")};
        def.SpecialTitle = QStringLiteral("Specials");
        def.SpecialList = {QStringLiteral("Global"), QStringLiteral("Safety")};
        def.ExamStyle = osCritical;
        // The style's name goes along with ExamStyle; it is the text that reads "CRQ" after
        // loading.
        def.Style = OSCEStyleName(osCritical);
        def.StationHeader = true;
        def.FeedbackReport = true;
        // Comes last because it works from the finished areas.
        def.RecalcPersonSheets();
    }

    int Count(const QString &table)
    {
        // The table name is put into the statement as text, so pass only fixed names.
        QSqlQuery q = Sql(QStringLiteral("SELECT COUNT(*) FROM [dbo].[%1]").arg(table));
        // -1 tells a query that returned no row from a table that is really empty.
        return q.next() ? q.value(0).toInt() : -1;
    }
};

TEST_P(SheetStore, AClientDefinitionRoundTripsWithItsAreasAndIsDeletedWithThem)
{
    TClientDef def(Db(), Label);
    Fill(def);
    // ssoFields writes the areas along with the row: all 27 are counted below after this one call.
    def.SaveToDatabase(ssoFields);
    ASSERT_GT(def.SheetID, 0);
    // Ordered by the area's id so that the first row read is the same area each time; the join
    // repeats the sheet's file type beside every area.
    QSqlQuery row = Sql("SELECT [filetype], [person], [style] FROM [dbo].[sheets] s, [dbo].[areas] a "
                        "WHERE a.[sheetid] = s.[id] ORDER BY a.[id]");
    ASSERT_TRUE(row.next());
    // The stored file type keeps client definitions apart from sheet definitions, so both kinds
    // can share the table.
    EXPECT_EQ(row.value(0).toInt(), 2);
    EXPECT_EQ(row.value(1).toInt(), 5); // everyone, stored one up
    EXPECT_EQ(row.value(2).toInt(), int(osCritical));
    // Ends the open result before further statements run on the connection.
    row.finish();
    EXPECT_EQ(Count("areas"), 27);

    TClientDef back(Db(), Label);
    back.FileName = def.FileName;
    // Find looks the row up by file name and sets SheetID, which the load below then goes by.
    ASSERT_TRUE(back.Find());
    EXPECT_EQ(back.SheetID, def.SheetID);
    back.LoadFromDatabase(sloFields);
    EXPECT_TRUE(back.Compare(&def));
    EXPECT_EQ(back.Style, "CRQ");
    EXPECT_EQ(back.AreaCount(akSpecial), 2);
    // Index 2 comes after the two specials, and question names start again at 1.
    EXPECT_EQ(back.SheetAreas()[2].Name, "Question 1");

    // Saved again under its id: the row is edited, not doubled, and the areas replaced.
    back.Title = QStringLiteral("Second");
    back.SaveToDatabase(ssoFields);
    EXPECT_EQ(Count("sheets"), 1);
    EXPECT_EQ(Count("areas"), 27);

    TSheetDef other(Db(), Label);
    other.FileName = def.FileName;
    EXPECT_FALSE(other.Find()) << "a sheet definition does not find a client definition's row";

    back.Delete();
    // -1 is the id of a definition that has no row.
    EXPECT_EQ(back.SheetID, -1);
    EXPECT_EQ(Count("sheets"), 0);
    EXPECT_EQ(Count("areas"), 0);
    TSheetDef::DeleteSheet(Db(), 0); // nothing to do
}

TEST_P(SheetStore, AStoredRowThatDoesNotParseIsReportedAndLeavesTheDefinitionAlone)
{
    TClientDef def(Db(), Label);
    Fill(def);
    def.SaveToDatabase(ssoFields);

    // Every entry puts one value out of range directly in the table and names the words the error
    // must contain, so that the message points at the column or area at fault.
    struct Damage {
        const char *sql;
        const char *message;
    } const damages[] = {
        {"UPDATE [dbo].[sheets] SET [papersize] = 7", "its papersize is 7"},
        {"UPDATE [dbo].[sheets] SET [markstyle] = -1", "its markstyle is -1"},
        {"UPDATE [dbo].[sheets] SET [style] = 40", "its style is 40"},
        {"UPDATE [dbo].[areas] SET [kind] = 9 WHERE [number] = 3", "kind 9"},
        {"UPDATE [dbo].[areas] SET [person] = 6 WHERE [number] = 3", "person 6"},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.sql);
        Exec(QString::fromLatin1(d.sql));
        TClientDef back(Db(), Label);
        // Gives the definition contents that differ from the stored ones, 26 areas against 27, so
        // a load that fails halfway would show.
        back.CreateDefault(0, 0);
        back.SheetID = def.SheetID;
        try {
            back.LoadFromDatabase(sloFields);
            ADD_FAILURE() << "no error";
        } catch (const ESheetDefError &e) {
            EXPECT_TRUE(e.Message().contains("ward round")) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(d.message))) << e.Message().toStdString();
        }
        EXPECT_EQ(back.SheetAreas().size(), 26u) << "the definition in hand is kept";
        EXPECT_EQ(back.Description, "Plain A4 Paper");
        // Works without loading again because the UPDATE statements leave the row's version number
        // as it was, so the save is not taken for an overtaken one.
        def.SaveToDatabase(ssoFields); // repair for the next case
    }
}

TEST_P(SheetStore, ValuesOutOfRangeAreRefusedBeforeAnythingIsWritten)
{
    TClientDef def(Db(), Label);
    Fill(def);
    def.SaveToDatabase(ssoFields);
    const int id = def.SheetID;

    // Each entry spoils just one field of a definition that Fill has made valid. The last one is
    // too much only as a whole: 60 short texts, 240 letters before any separators.
    const std::function<void(TClientDef &)> breaks[] = {
        [](TClientDef &d) { d.Size = 4; },
        [](TClientDef &d) { d.Overprint.MarkStyle = TMarkStyle(3); },
        [](TClientDef &d) { d.ExamStyle = TOSCEStyle(9); },
        [](TClientDef &d) { d.FileName = QString(101, 'x'); },
        [](TClientDef &d) { d.ScoreText = QStringList(60, QStringLiteral("Good")); },
    };
    for (size_t i = 0; i < std::size(breaks); ++i) {
        SCOPED_TRACE(i);
        TClientDef bad(Db(), Label);
        Fill(bad);
        // `bad` aims at the existing row and `fresh` at a new one, so both the update and the
        // insert are shown to check first.
        bad.SheetID = id;
        // A new title would give away a row that was written before the check failed.
        bad.Title = QStringLiteral("Overwritten");
        breaks[i](bad);
        EXPECT_THROW(bad.SaveToDatabase(ssoFields), ESheetDefError);
        TClientDef fresh(Db(), Label);
        Fill(fresh);
        fresh.SheetID = -1;
        breaks[i](fresh);
        EXPECT_THROW(fresh.SaveToDatabase(ssoFields), ESheetDefError);
        // A refused insert must not leave an id behind, or the definition would pass for a stored
        // one.
        EXPECT_EQ(fresh.SheetID, -1);
    }
    EXPECT_EQ(Count("sheets"), 1);
    EXPECT_EQ(Count("areas"), 27);
    TClientDef back(Db(), Label);
    back.SheetID = id;
    back.LoadFromDatabase(sloFields);
    EXPECT_EQ(back.Title, "Title");
}

TEST_P(SheetStore, TheMarkSheetsOwnDefinitionsAreStoredThroughTheClinicalConnectionAndItsSheetsDataset)
{
    TdmOSCEData data;
    // Constructing the data module sets the global pointer to it.
    ASSERT_EQ(dmOSCEData, &data);
    EXPECT_TRUE(data.dbOSCEMain().isOpen()) << "the program's own connection, not one that is never opened";
    EXPECT_EQ(data.dbOSCEMain().connectionName(), Db().connectionName());
    data.dsADOSheets.Open();
    EXPECT_TRUE(data.dsADOSheets.Eof());
    // Closed so that the Open further down runs the query again and sees the rows saved in
    // between.
    data.dsADOSheets.Close();

    TfrmOSCEStnPrint engine;
    // After a null is passed, the engine still returns definitions that can be filled and saved,
    // and these are the ones this test stores.
    engine.SetClientDef(nullptr);
    engine.SetSheetDef(nullptr);
    engine.ClientDef()->FileName = QStringLiteral("plain");
    engine.ClientDef()->SaveToDatabase(ssoFields);
    engine.SheetDef()->FileName = QStringLiteral("plain sheet");
    engine.SheetDef()->SaveToDatabase(ssoFields);
    EXPECT_EQ(Count("sheets"), 2);
    data.dsADOSheets.Open();
    int rows = 0;
    for (data.dsADOSheets.First(); !data.dsADOSheets.Eof(); data.dsADOSheets.Next())
        ++rows;
    EXPECT_EQ(rows, 2);
}

// Two workstations hold the same definition: the second save, whether of the row or of its details alone, writes
// nothing and says who saved first and when; read again, it saves. A client definition writes its own columns in
// the same statement, so one save moves the count on once.
TEST_P(SheetStore, ASaveOverADefinitionSomeoneElseSavedSinceWritesNothingAndSaysWho)
{
    const QString user = Defaults->CurrentUserName();
    // The current user is shared by the whole program, so it is put back however the test ends,
    // including by a failed ASSERT.
    const TScopeExit back([&] { Defaults->SetCurrentUser(user, Defaults->IsAdministrator()); });
    for (const bool client : {false, true}) {
        SCOPED_TRACE(client ? "client definition" : "sheet definition");
        // Both tables are emptied for each pass, because stored() reads the single row without a
        // condition. The areas go first, as they refer to the sheets.
        Exec("DELETE FROM [dbo].[areas]");
        Exec("DELETE FROM [dbo].[sheets]");
        // Both kinds are handled through the base class, so the same steps check that a client
        // definition's save keeps the rule too.
        const auto make = [&](const QSqlDatabase &db) -> std::unique_ptr<TSheetDef> {
            if (client)
                return std::make_unique<TClientDef>(db, Label);
            return std::make_unique<TSheetDef>(db, Label);
        };
        std::unique_ptr<TSheetDef> made = make(Db());
        made->CreateDefault(0, 0);
        made->FileName = QStringLiteral("ward round");
        made->SaveToDatabase(ssoFields);
        // Loading also takes in the row's version number, which a later save compares with the one
        // stored.
        const auto open = [&](const QSqlDatabase &db) {
            std::unique_ptr<TSheetDef> def = make(db);
            def->SheetID = made->SheetID;
            def->LoadFromDatabase(sloFields);
            return def;
        };
        const auto stored = [&] {
            QSqlQuery q = Sql("SELECT [title], [rowversion] FROM [dbo].[sheets]");
            return q.next() ? std::make_pair(q.value(0).toString(), q.value(1).toInt())
                            : std::make_pair(QStringLiteral("<none>"), -1);
        };
        // Loaded before the other user saves: this is the copy that gets overtaken.
        std::unique_ptr<TSheetDef> mine = open(Db());
        const int before = stored().second;
        const int areas = Count("areas");
        QSqlDatabase other = OpenSecondConnection();
        Defaults->SetCurrentUser(QStringLiteral("alice"), false);
        std::unique_ptr<TSheetDef> theirs = open(other);
        theirs->Title = QStringLiteral("theirs");
        theirs->SaveToDatabase(ssoFields);
        EXPECT_EQ(stored(), std::make_pair(QStringLiteral("theirs"), before + 1));
        Defaults->SetCurrentUser(QStringLiteral("ben"), false);
        // ssoAreas alone would not touch the title, yet it must be refused as well, or one user's
        // areas could end up under another user's row.
        for (const int options : {int(ssoFields), int(ssoAreas)}) {
            mine->Title = QStringLiteral("mine");
            try {
                mine->SaveToDatabase(options);
                ADD_FAILURE() << "the overtaken save was not refused, options " << options;
            } catch (const EChangedByOther &e) {
                EXPECT_EQ(e.Who(), QStringLiteral("alice"));
                EXPECT_TRUE(e.When().isValid());
            }
            // A refusal must also end the transaction it began; left open, it would take in
            // whatever the connection does next.
            EXPECT_FALSE(InTransaction(Db()));
            EXPECT_EQ(stored(), std::make_pair(QStringLiteral("theirs"), before + 1));
            EXPECT_EQ(Count("areas"), areas);
        }
        std::unique_ptr<TSheetDef> reloaded = open(Db());
        reloaded->Title = QStringLiteral("mine");
        reloaded->SaveToDatabase(ssoFields);
        // No reload is needed between these saves: a successful save moves the definition's own
        // version number on with the row's.
        reloaded->SaveToDatabase(ssoAreas);
        reloaded->Title = QStringLiteral("mine, twice");
        reloaded->SaveToDatabase(ssoFields);
        // The other user's save made it before + 1, and the three here add one each, the
        // areas-only save included: before + 4.
        EXPECT_EQ(stored(), std::make_pair(QStringLiteral("mine, twice"), before + 4));
    }
}

// The SheetStore tests are written with TEST_P and get their database parameter from this line.
TH_INSTANTIATE_DB_TEST(SheetStore);

} // namespace
