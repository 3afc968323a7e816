// Sheet definition headers: the ini file a definition is described by, its defaults, and the headers that
// cannot be used.
#include "osce/ClientDef.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Each test has its own temporary folder with a single header in it. Writing again replaces that
// header, so load one before writing the next.
class SheetHeader : public ::testing::Test
{
protected:
    QString Write(const QByteArray &text)
    {
        const QString path = fDir.filePath(QStringLiteral("sheet.ini"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return path;
    }
    QTemporaryDir fDir;
};

TEST_F(SheetHeader, AHeaderWithoutKeysTakesTheDefaults)
{
    // The empty first argument stands where the stored tests pass their database; reading a header
    // works without one.
    TClientDef def({}, QStringLiteral("Question"));
    def.FolderName = fDir.path();
    def.LoadHeader(Write("[Definition]\r\n"));
    EXPECT_EQ(def.FileName, "plain paper");
    EXPECT_EQ(def.Description, "Plain A4 Paper");
    EXPECT_EQ(def.Size, 0);
    EXPECT_EQ(def.PageRect, (TSheetRect{50, 50, 50, 50}));
    EXPECT_EQ(def.ColumnWidth, 40);
    EXPECT_EQ(def.NoOfQuestions, 32);
    EXPECT_EQ(def.SheetIDLength, 32);
    EXPECT_EQ(def.DecodeList, "0");
    EXPECT_EQ(def.SpecialTitle, "Special Areas");
    EXPECT_EQ(def.Overprint, (TOverprintRec{52, 45, 37, 0, 1, 2, 1125, 5, 16, 10, msAcrossBox, true, 0, 0}));
    // The decode file takes its name from FileName and its place from FolderName. The name is set
    // even though no such file exists.
    EXPECT_EQ(def.DecodeFileName, QDir(fDir.path()).filePath("plain paper.dec"));
    EXPECT_EQ(def.PageDefs().size(), 1u);
    EXPECT_TRUE(def.SQL.isEmpty());
    EXPECT_EQ(def.Style, "OSCE");
    // A missing Type key means OSCE, which differs from a key with nothing after it: that gives
    // osNone in the cases below.
    EXPECT_EQ(def.ExamStyle, osOSCE);
    EXPECT_TRUE(def.StationHeader);
    EXPECT_TRUE(def.ExamHeader);
    EXPECT_FALSE(def.FeedbackReport);
    EXPECT_TRUE(def.LoadOptions & sloFields);
}

struct HeaderCase {
    const char *text;
    int size;
    const char *decodeList;
    TOSCEStyle style;
};

class SheetHeaderValues : public SheetHeader, public ::testing::WithParamInterface<HeaderCase>
{
};

TEST_P(SheetHeaderValues, SizeDecodeListAndStyleFollowTheirRules)
{
    const HeaderCase &c = GetParam();
    TClientDef def({}, QStringLiteral("Question"));
    def.LoadHeader(Write(c.text));
    EXPECT_EQ(def.Size, c.size);
    EXPECT_EQ(def.DecodeList, c.decodeList);
    EXPECT_EQ(def.ExamStyle, c.style);
}

// Size names are matched with their case: "Legal" gives 3, "legal" falls back to 0. Spaces around
// EMQ do not matter, and an unknown type becomes osOSCE. Up to ten columns count down in digits,
// so 4 gives "3210"; 12 columns use letters from A to L. An explicit DecodeList is taken as it
// stands.
INSTANTIATE_TEST_SUITE_P(
    Values, SheetHeaderValues,
    ::testing::Values(HeaderCase{"[Definition]\nSize=Legal\n[Decode]\nNoOfColumns=4\n", 3, "3210", osOSCE},
                      HeaderCase{"[Definition]\nSize=legal\nType= EMQ \n[Decode]\nNoOfColumns=12\n", 0, "ABCDEFGHIJKL",
                                 osExtended},
                      HeaderCase{"[Definition]\nSize=Letter\nType=Other\n[Sheet]\nDecodeList=XY\n", 2, "XY", osOSCE},
                      HeaderCase{"[Definition]\nSize=A5\nType=\n[Decode]\nNoOfColumns=10\n", 1, "9876543210", osNone}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(SheetHeader, ScoresGradesSpecialsAndTheSqlSectionAreReadInFileOrder)
{
    const QByteArray sql = SheetSqlToImage({QStringLiteral("SELECT 1"), QStringLiteral("FROM t")}).toBase64();
    // The empty special 2 is dropped, so three counted give two. The base64 text is cut after 8
    // characters, which means its lines have to be joined before decoding, with the Loaded key
    // kept out of them.
    const QByteArray text = "[Decode]\nNoOfSpecials=3\n[Specials]\nTitle=Global\n1=Safety\n2=\n3=Manner\n"
                            "[Scores]\nCount=2\nz=Zero\na=All\n[Grades]\nCount=0\nP=Pass\n[SQL]\nLoaded=1\n" +
                            sql.left(8) + "\n" + sql.mid(8) + "\n";
    TSheetDef def({}, QStringLiteral("Question"));
    def.LoadHeader(Write(text));
    EXPECT_EQ(def.SpecialTitle, "Global");
    EXPECT_EQ(def.SpecialList, (QStringList{"Safety", "Manner"}));
    EXPECT_EQ(def.ScoreList, (QStringList{"z", "a"}));
    EXPECT_EQ(def.ScoreText, (QStringList{"Zero", "All"}));
    EXPECT_TRUE(def.GradeList.isEmpty()) << "a count of 0 leaves the grades out";
    EXPECT_TRUE(def.Loaded);
    EXPECT_EQ(def.SQL, (QStringList{"SELECT 1", "FROM t"}));

    TSheetDef blank({}, QStringLiteral("Question"));
    // Lines of nothing but blanks count as no SQL and not as bad base64.
    blank.LoadHeader(Write("[SQL]\n   \n\t\n"));
    EXPECT_TRUE(blank.SQL.isEmpty());
}

TEST_F(SheetHeader, AHeaderThatCannotBeUsedIsNamedAndLeavesTheDefinitionAsItWas)
{
    // Forty columns are too many because columns beyond ten are lettered, and the alphabet ends at
    // 26.
    const struct {
        const char *text;
        const char *says;
    } bad[] = {
        {"[Definition]\nStations=-1\n", "Stations is -1"},
        {"[Decode]\nNoOfSpecials=100000\n", "NoOfSpecials is 100000"},
        {"[Scores]\nCount=-3\n", "Count is -3"},
        {"[Decode]\nNoOfColumns=40\n", "more than 26 columns"},
        {"[Overprint]\nMarkStyle=7\n", "MarkStyle is 7"},
        {"[SQL]\n@@not base64@@\n", "not base64"},
        {"[Definition]\nFile=../elsewhere\n", "not a plain name"},
        {"[Definition]\nFile=/etc/passwd\n", "not a plain name"},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.text);
        TClientDef def({}, QStringLiteral("Question"));
        // The default definition has a column width of 100 and 26 areas, while a header without
        // keys sets 40. A load that applied values before it failed would therefore show in the
        // checks below.
        def.CreateDefault(0, 0);
        def.FileName = QStringLiteral("kept");
        const QString path = Write(b.text);
        try {
            def.LoadHeader(path);
            // This records the failure without leaving the test, so the remaining headers are
            // still tried.
            ADD_FAILURE() << "no error";
        } catch (const ESheetDefError &e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(b.says))) << e.Message().toStdString();
        }
        EXPECT_EQ(def.FileName, "kept");
        EXPECT_EQ(def.ColumnWidth, 100);
        EXPECT_EQ(def.SheetAreas().size(), 26u);
    }
    TSheetDef def({}, QStringLiteral("Question"));
    EXPECT_THROW(def.LoadHeader(fDir.filePath(QStringLiteral("missing.ini"))), ESheetDefError);
}

TEST_F(SheetHeader, TheSqlTextSavedAsASectionAndTheDecodeFileComeBackFromTheFolder)
{
    TSheetDef def({}, QStringLiteral("Question"));
    // The long second line makes the packed text run over several lines, so reading it back also
    // tests the joining.
    def.SQL = {QStringLiteral("SELECT [a] FROM [b]"), QString(150, 'x')};
    const QString sqlFile = fDir.filePath(QStringLiteral("sql.txt"));
    def.SaveToFile(sqlFile);
    QFile f(sqlFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray section = f.readAll();
    EXPECT_FALSE(section.contains("SELECT"));
    EXPECT_GT(section.count('\n'), 2);
    {
        // The inner block closes the decode file before the definition reads it.
        QFile dec(fDir.filePath(QStringLiteral("ward.dec")));
        ASSERT_TRUE(dec.open(QIODevice::WriteOnly));
        dec.write("1=A\r\n2=B\r\n");
    }
    TSheetDef back({}, QStringLiteral("Question"));
    back.FolderName = fDir.path();
    // The header names ward.db, yet ward.dec is read: the extension is exchanged and the base name
    // kept.
    back.LoadFromFile(Write("[Definition]\nFile=ward.db\n[SQL]\n" + section));
    EXPECT_EQ(back.SQL, def.SQL);
    EXPECT_EQ(back.Decode, (QStringList{"1=A", "2=B"}));
    EXPECT_EQ(back.LoadOptions, sloFields | sloDetails);
}

} // namespace
