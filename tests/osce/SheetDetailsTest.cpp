// The details of a mark-sheet definition: pages with their pictures and response scales, extra fields and
// custom reports, in the header file and in their tables; the stored area text; the examination print settings.
#include "data/SqlUtils.h"
#include "osce/ClientDef.h"
#include "osce/CustomOSCE.h"
#include "osce/JpegImage.h"
#include "richtext/BlobStorage.h"
#include "tests/dbsupport/DbTestEnv.h"

#include <QFile>
#include <QPainter>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// The definitions built here are given this label, and the older-areas test expects the name
// "Question 2" made from it and a number, so a change here has to be followed there.
const QString Label = QStringLiteral("Question");

// The block covers x 10 to 29 and y 5 to 24. The tests sample (20, 15), well inside it, and (2,
// 2), on the white margin, because JPEG smears colours along an edge.
QImage Picture(QColor colour)
{
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(10, 5, 20, 20, colour);
    return image;
}

// The colour at a point of a picture that went through JPEG: close to the one painted, not exact.
bool Near(QColor a, QColor b)
{
    // Each channel may be off by at most 23. A red of 250, 4, 4 still counts as 255, 0, 0, while
    // white against red differs by 255 in green and blue and fails. Alpha is not compared.
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

TEST(PageScores, EntriesBelongToTheResponseTheirPrefixNames)
{
    // Entries without a prefix belong to response 0. "13___B" contains "3___" but does not start
    // with it, so a search for response 3 that matched anywhere in the text would wrongly pick up
    // B.
    const QStringList source = {"1", "2", "3___A", "3___", "13___B"};
    struct Case {
        int Response;
        QStringList Expected;
        bool Result;
    };
    // Response 1 finds nothing although "1" stands in the list and "13___B" begins with a 1: the
    // number has to be followed directly by the underscores.
    for (const Case &c : {Case{0, {"1", "2"}, true}, Case{3, {"A"}, true}, Case{13, {"B"}, true}, Case{4, {}, false},
                          Case{1, {}, false}}) {
        SCOPED_TRACE(c.Response);
        // The leftover entry shows that the target is replaced and not added to, and that it is
        // emptied even when the response has no entries and the result is false.
        QStringList target = {"left over"};
        EXPECT_EQ(TPageDef::GetScores(source, &target, c.Response), c.Result);
        EXPECT_EQ(target, c.Expected);
        EXPECT_EQ(TPageDef::HasScores(source, c.Response), c.Result);
    }
    // An entry made of the prefix alone is taken, though it adds nothing.
    QStringList target;
    // True together with an empty target is a valid outcome, so a caller cannot read the result as
    // "the list holds something".
    EXPECT_TRUE(TPageDef::GetScores({"2___"}, &target, 2));
    EXPECT_TRUE(target.isEmpty());
}

TEST(Jpeg, APictureComesBackAndDamagedBytesAreRefusedWithAReason)
{
    const QImage image = Picture(Qt::red);
    const QByteArray bytes = EncodeJpeg(image);
    // These two bytes open every JPEG stream, so the check fails if the encoder writes another
    // picture format.
    ASSERT_TRUE(bytes.startsWith("\xFF\xD8"));
    const QImage back = DecodeJpeg(bytes);
    ASSERT_EQ(back.size(), image.size());
    EXPECT_TRUE(Near(back.pixelColor(20, 15), Qt::red));
    EXPECT_TRUE(Near(back.pixelColor(2, 2), Qt::white));
    // The half picture still opens with the right marker. It has to be refused as a whole, with a
    // reason, and not handed back with its lower part blank.
    for (const QByteArray &bad : {QByteArray(), QByteArray("not a picture"), bytes.left(bytes.size() / 2)}) {
        QString why;
        EXPECT_TRUE(DecodeJpeg(bad, &why).isNull());
        EXPECT_FALSE(why.isEmpty());
    }
}

class SheetHeaderDetails : public ::testing::Test
{
protected:
    // Truncating lets a test write the same name again in a loop. The file is closed when f goes
    // out of scope, so its bytes are on disk before the caller uses the returned path.
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = fDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    QTemporaryDir fDir;
};

TEST_F(SheetHeaderDetails, StationPagesFieldsAndCustomsAreRead)
{
    Write("page1.jpg", EncodeJpeg(Picture(Qt::blue)));
    // Several parts of this header must be passed over: Field2 has neither name nor field,
    // Station10Scores merely begins like Station1, and Station1Other is no known section. Station
    // 2 is counted but has no section of its own.
    const QString header = Write("sheet.ini", "[Definition]\r\nFile=ward.shd\r\nStations=2\r\n"
                                              "[Fields]\r\nCount=3\r\n"
                                              "[Field1]\r\nName=Group\r\nDescription=Group of the candidate\r\n"
                                              "Type=1\r\nSize=10\r\nImport=1\r\nField=grp\r\nCompare=1\r\n"
                                              "BufferStart=4\r\nBufferLength=2\r\nMinLength=1\r\nValidation=2\r\n"
                                              "[Field2]\r\nDescription=no name, no field\r\n"
                                              "[Field3]\r\nName=Site\r\n"
                                              "[Customs]\r\nCount=2\r\n[Custom1]\r\nType=Report\r\nName=Summary\r\n"
                                              "[Custom2]\r\nType=report\r\n"
                                              "[Station1]\r\nTitle=History\r\nStyle=5\r\nImage=page1.jpg\r\n"
                                              "[Station1Scores]\r\nCount=2\r\n1=Done\r\n0=Not done\r\n"
                                              "[Station1Response2Scores]\r\n1=Yes\r\n0=No\r\n"
                                              "[Station1Response3Grades]\r\n"
                                              "[Station10Scores]\r\n9=Not page one's\r\n"
                                              "[Station1Other]\r\n5=ignored\r\n");
    TClientDef def({}, Label);
    // The folder is set before loading because the header gives its picture as a bare file name.
    def.FolderName = fDir.path();
    def.LoadFromFile(header);
    EXPECT_TRUE(def.LoadProblems.isEmpty()) << def.LoadProblems.join('\n').toStdString();
    auto &pages = def.PageDefs();
    // Two stations make three pages: page 0 for the sheet itself, then one for each station, so
    // that a station's number is also its index.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].Number, 0);
    EXPECT_TRUE(pages[0].Image.isNull());
    const TPageDef &p1 = pages[1];
    EXPECT_EQ(p1.Title, "History");
    EXPECT_EQ(p1.Style, 5);
    ASSERT_FALSE(p1.Image.isNull());
    EXPECT_TRUE(Near(p1.Image.pixelColor(20, 15), Qt::blue));
    // The station's shared scores come first, in file order, followed by those of response 2.
    // There "1=Yes" becomes "2___1" in one list and "2___Yes" in the other; both carry the prefix
    // so that equal positions belong together. The Count key is not taken as a score.
    EXPECT_EQ(p1.ScoreList, (QStringList{"1", "0", "2___1", "2___0"}));
    EXPECT_EQ(p1.ScoreText, (QStringList{"Done", "Not done", "2___Yes", "2___No"}));
    // An empty per-response section still gives its response an entry.
    EXPECT_EQ(p1.GradeList, (QStringList{"3___"}));
    EXPECT_EQ(p1.GradeText, (QStringList{"3___"}));
    // Without a section, the title is made from the station's number and the style falls back to
    // 4.
    EXPECT_EQ(pages[2].Title, "Station 2");
    EXPECT_EQ(pages[2].Style, 4);

    auto &fields = def.ExtraFields();
    // Three fields are counted but two arrive. Field3 shows that a name alone is enough to keep a
    // field.
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].Name, "Group");
    EXPECT_EQ(fields[0].ImportField, "grp");
    EXPECT_TRUE(fields[0].Import);
    EXPECT_TRUE(fields[0].Analysis);
    EXPECT_EQ(fields[0].BufferPos, 4);
    EXPECT_EQ(fields[0].Validation, fvMulti);
    EXPECT_EQ(fields[1].Name, "Site");
    // The lookup ignores case. Comparing addresses proves that it returns the element in the list
    // itself and not a copy.
    EXPECT_EQ(def.ExtraFields().FieldByName("SITE"), &fields[1]);
    // Unlike the nameless field, a report with an unrecognised type and no name is kept, so
    // positions here still match the numbers in the header.
    ASSERT_EQ(def.CustomReports().size(), 2u);
    EXPECT_EQ(def.CustomReports()[0].CustomType, TCustomType::ctReport);
    EXPECT_EQ(def.CustomReports()[1].CustomType, TCustomType::ctNone) << "the type names are compared as written";
    EXPECT_EQ(def.CustomReports()[1].Name, "None");
}

TEST_F(SheetHeaderDetails, PicturesOutsideTheFolderMissingOrDamagedAreReportedAndLeaveThePageBare)
{
    QTemporaryDir outside;
    // Opening for writing is enough to create the file. It has to exist, or the absolute path
    // could be turned down for being missing instead of for where it lies.
    QFile(outside.filePath("secret.jpg")).open(QIODevice::WriteOnly);
    // The first 200 bytes begin like a JPEG but do not hold the whole picture, so the damage shows
    // only on decoding.
    Write("broken.jpg", EncodeJpeg(Picture(Qt::green)).left(200));
    struct Case {
        QByteArray Image;
        const char *Reason;
    };
    // In the third path "sub" is entered, left again, and then the folder itself is left. It is
    // caught only if backslashes count as separators, also on systems where they are ordinary
    // characters in a name.
    for (const Case &c : {Case{QFile::encodeName(outside.filePath("secret.jpg")), "not in the definition's folder"},
                          Case{"../secret.jpg", "not in the definition's folder"},
                          Case{"sub\\..\\..\\secret.jpg", "not in the definition's folder"},
                          Case{"missing.jpg", "does not exist"}, Case{"broken.jpg", "is not a JPEG picture"}}) {
        SCOPED_TRACE(c.Image.toStdString());
        // The picture named under [Definition] belongs to page 0, the one page a header without
        // stations has.
        const QString header = Write("sheet.ini", "[Definition]\r\nImage=" + c.Image + "\r\n");
        TSheetDef def({}, Label);
        def.FolderName = fDir.path();
        def.LoadFromFile(header);
        ASSERT_EQ(def.PageDefs().size(), 1u);
        EXPECT_TRUE(def.PageDefs()[0].Image.isNull());
        // One problem for each picture: a path that is refused for its place must not be reported
        // a second time as missing or unreadable.
        ASSERT_EQ(def.LoadProblems.size(), 1);
        EXPECT_TRUE(def.LoadProblems[0].contains(QLatin1String(c.Reason))) << def.LoadProblems[0].toStdString();
        EXPECT_TRUE(def.LoadProblems[0].contains(header));
    }
}

TEST_F(SheetHeaderDetails, AnOlderAreasTableIsReportedAndItsRowsExpandWithTheirMissingColumnsDefaulted)
{
    // The bytes are no real table. The header names ward.shd while the problem names ward.db, so
    // the two are matched by their base name.
    Write("ward.db", "older table");
    TSheetDef def({}, Label);
    def.FolderName = fDir.path();
    def.LoadFromFile(Write("sheet.ini", "[Definition]\r\nFile=ward.shd\r\n"));
    EXPECT_TRUE(def.SheetAreas().empty());
    ASSERT_EQ(def.LoadProblems.size(), 1);
    EXPECT_TRUE(def.LoadProblems[0].contains("ward.db"));

    // The row has no columns for person, sheet or style, and its number and name stay unset; the
    // checks below show what is filled in for them.
    QSqlRecord row;
    for (const char *c : {"number", "name", "question", "top", "left", "bottom", "right", "kind", "repeat"})
        row.append(QSqlField(QString::fromLatin1(c), QMetaType(QMetaType::Int)));
    row.setValue("question", 0);
    row.setValue("top", 100);
    row.setValue("left", 60);
    row.setValue("bottom", 140);
    row.setValue("right", 300);
    row.setValue("kind", int(akGrade));
    // A repeat of 2 turns this single row into two areas.
    row.setValue("repeat", 2);
    def.LoadAreaRows({row});
    ASSERT_EQ(def.SheetAreas().size(), 2u);
    const TSheetArea &a = def.SheetAreas()[0];
    EXPECT_EQ(a.Person, ptAll);
    EXPECT_EQ(a.Sheet, stSheet);
    EXPECT_EQ(a.Style, 0);
    EXPECT_EQ(a.Name, "Grade 1") << "the first area of a table row is named as a grade";
    EXPECT_EQ(def.SheetAreas()[1].Name, "Question 2");
    // The row runs from 100 to 140, which is 40 high, so the second area starts where the first
    // ends and reaches 180. Left and right stay at 60 and 300.
    EXPECT_EQ(def.SheetAreas()[1].Rect, (TSheetRect{60, 140, 300, 180}));
}

TEST(CustomOSCE, ReadsStyleAndNumberOfTheExaminationRowAndFailsWithoutThem)
{
    // The object works on this record through a pointer and writes back into it, so the row has to
    // outlive it.
    QSqlRecord row;
    row.append(QSqlField("examno", QMetaType(QMetaType::Int)));
    row.append(QSqlField("style", QMetaType(QMetaType::Int)));
    row.setValue("examno", 42);
    row.setValue("style", int(osCritical));
    TCustomOSCE osce(&row);
    ASSERT_TRUE(osce.LoadFromFile());
    EXPECT_EQ(osce.ExamNo(), 42);
    EXPECT_EQ(osce.FileName(), "42");
    EXPECT_EQ(osce.Style(), osCritical);
    osce.SetDirectory("/tmp/");
    EXPECT_TRUE(osce.Directory().isEmpty()) << "only the older back end keeps a folder";
    TCustomOSCE copy;
    copy.Assign(osce);
    EXPECT_TRUE(copy.Compare(osce));
    osce.SetExamNo(7);
    // Despite its name this writes to the record: the caller's row changes from 42 to 7.
    osce.SaveToFile();
    EXPECT_EQ(row.value("examno").toInt(), 7);
    EXPECT_FALSE(TCustomOSCE().LoadFromFile());
    // A number that is no known style makes loading fail, just as having no record does; it is not
    // replaced by a default.
    row.setValue("style", 99);
    EXPECT_FALSE(TCustomOSCE(&row).LoadFromFile());
}

// ---- tables pages, extrafields, customreports ----

class SheetDetailStore : public SchemaDbTest
{
protected:
    // The table name is put into the text because an identifier cannot be bound as a parameter. A
    // query without a result gives -1, which cannot be mistaken for an empty table.
    int Count(const QString &table)
    {
        QSqlQuery q = Sql(QStringLiteral("SELECT COUNT(*) FROM [dbo].[%1]").arg(table));
        return q.next() ? q.value(0).toInt() : -1;
    }
};

TEST_P(SheetDetailStore, PagesFieldsAndCustomsRoundTripAndAPageWithoutPictureKeepsTheStoredOne)
{
    TClientDef def(Db(), Label);
    def.CreateDefault(0, 0);
    def.FileName = QStringLiteral("ward");
    def.PageDefs()[0].Image = Picture(Qt::red);
    def.PageDefs()[0].ScoreList = {"1", "2___1"};
    // The comma belongs to the entry. A store that joined the list with commas would bring back
    // three entries instead of two.
    def.PageDefs()[0].ScoreText = {"Done", "2___Yes, fully"};
    // The first argument is -1, the id a sheet has until it is stored; the second is the page
    // number.
    TPageDef second(-1, 1);
    second.Title = QStringLiteral("History");
    def.PageDefs().push_back(second);
    TExtraField group;
    group.Name = QStringLiteral("Group");
    group.Validation = fvMissing;
    group.Export = true;
    group.BufferLength = 3;
    def.ExtraFields().push_back(group);
    TCustomReport report;
    report.Name = QStringLiteral("Summary");
    report.CustomType = TCustomType::ctExport;
    def.CustomReports().push_back(report);
    def.SaveToDatabase(AllSheetSaveOptions);
    EXPECT_EQ(Count("pages"), 2);
    EXPECT_EQ(Count("extrafields"), 1);
    EXPECT_EQ(Count("customreports"), 1);

    TClientDef back(Db(), Label);
    back.SheetID = def.SheetID;
    // Asking for the details here brings pages, fields and reports in with the load, whereas the
    // later load leaves them to be fetched on first use.
    back.LoadFromDatabase(sloFields | sloDetails);
    EXPECT_TRUE(back.Compare(&def));
    ASSERT_EQ(back.PageDefs().size(), 2u);
    const TPageDef &p0 = back.PageDefs()[0];
    EXPECT_EQ(p0.SheetID, def.SheetID);
    EXPECT_EQ(p0.ScoreText, (QStringList{"Done", "2___Yes, fully"}));
    ASSERT_FALSE(p0.Image.isNull());
    EXPECT_TRUE(Near(p0.Image.pixelColor(20, 15), Qt::red));
    EXPECT_TRUE(back.PageDefs()[1].Image.isNull());
    EXPECT_EQ(back.PageDefs()[1].Title, "History");
    ASSERT_EQ(back.ExtraFields().size(), 1u);
    EXPECT_EQ(back.ExtraFields()[0].Validation, fvMissing);
    EXPECT_EQ(back.ExtraFields()[0].BufferLength, 3);
    EXPECT_TRUE(back.ExtraFields()[0].Export);
    EXPECT_EQ(back.CustomReports()[0].CustomType, TCustomType::ctExport);

    // The page's picture dropped in memory: saving again keeps the stored one, and the rows are not doubled.
    back.PageDefs()[0].Image = QImage();
    back.PageDefs()[0].Title = QStringLiteral("Front");
    // A null picture on saving means "leave the stored one", so clearing Image in memory does not
    // remove a picture from the table. The changed title is written all the same.
    back.SaveToDatabase(AllSheetSaveOptions);
    EXPECT_EQ(Count("pages"), 2);
    TSheetDef again(Db(), Label);
    again.SheetID = def.SheetID;
    again.LoadFromDatabase(sloFields);
    // The details come when first asked for.
    ASSERT_EQ(again.PageDefs().size(), 2u);
    EXPECT_EQ(again.PageDefs()[0].Title, "Front");
    EXPECT_FALSE(again.PageDefs()[0].Image.isNull());

    // Deleting the sheet has to take its rows in all three detail tables with it.
    again.Delete();
    EXPECT_EQ(Count("pages") + Count("extrafields") + Count("customreports"), 0);
}

TEST_P(SheetDetailStore, ADamagedStoredPictureIsReportedAndThePageHasNone)
{
    TSheetDef def(Db(), Label);
    def.CreateDefault(0, 0);
    def.FileName = QStringLiteral("ward");
    def.PageDefs()[0].Image = Picture(Qt::red);
    def.SaveToDatabase(ssoFields | ssoPages);
    // The new bytes begin with the JPEG marker, so a test of the first two bytes alone would let
    // them through.
    ExecSql(Db(), "UPDATE [dbo].[pages] SET [image] = :image", {{"image", QByteArray("\xFF\xD8 not the rest")}});
    TSheetDef back(Db(), Label);
    back.SheetID = def.SheetID;
    // A damaged picture costs the page its picture and leaves a problem behind, but the load
    // succeeds. A damaged area text, in the next test, fails the whole load.
    back.LoadFromDatabase(sloFields | sloDetails);
    ASSERT_EQ(back.PageDefs().size(), 1u);
    EXPECT_TRUE(back.PageDefs()[0].Image.isNull());
    ASSERT_EQ(back.LoadProblems.size(), 1);
    EXPECT_TRUE(back.LoadProblems[0].contains("picture of page 0")) << back.LoadProblems[0].toStdString();
}

TEST_P(SheetDetailStore, AreaTextStoredCompressedIsExpandedAndADamagedOneIsRefused)
{
    TSheetDef def(Db(), Label);
    def.CreateDefault(0, 0);
    def.FileName = QStringLiteral("ward");
    def.SaveToDatabase(ssoFields | ssoAreas);
    const QByteArray rtf = R"({\rtf1 Area text})";
    // The tag in front marks the text as compressed. Area numbers start at 1, so this row comes
    // back as SheetAreas()[0], expanded and without the tag.
    ExecSql(Db(), "UPDATE [dbo].[areas] SET [text] = :text WHERE [number] = 1",
            {{"text", QByteArray(blob::kTag) + blob::Compress(rtf)}});
    TSheetDef back(Db(), Label);
    back.SheetID = def.SheetID;
    back.LoadFromDatabase(sloFields);
    EXPECT_EQ(back.SheetAreas()[0].Text, rtf);

    // Area 1 keeps its good text, so a load that filled the definition row by row would leave that
    // area behind when it stops at area 2.
    ExecSql(Db(), "UPDATE [dbo].[areas] SET [text] = :text WHERE [number] = 2", {{"text", QByteArray("OVV1broken")}});
    TSheetDef damaged(Db(), Label);
    damaged.SheetID = def.SheetID;
    try {
        damaged.LoadFromDatabase(sloFields);
        FAIL() << "a damaged text loaded";
    } catch (const ESheetDefError &e) {
        EXPECT_TRUE(e.Message().contains("area 2")) << e.Message().toStdString();
    }
    EXPECT_TRUE(damaged.SheetAreas().empty()) << "the definition in hand stays as it was";
}

TEST_P(SheetDetailStore, DetailsOfASheetNeverStoredAreRefusedAndNothingIsWritten)
{
    TSheetDef def(Db(), Label);
    def.CreateDefault(0, 0);
    def.FileName = QStringLiteral("ward");
    // None of these choices includes ssoFields, so there is no sheet row for the details to belong
    // to. The passes share one definition: an id left over from a refused save would let the next
    // one through.
    for (int options : {int(ssoAreas), int(ssoPages), int(ssoAreas | ssoExtraFields)}) {
        SCOPED_TRACE(options);
        EXPECT_THROW(def.SaveToDatabase(options), ESheetDefError);
        EXPECT_EQ(def.SheetID, -1);
    }
    EXPECT_EQ(Count("areas") + Count("pages") + Count("sheets"), 0);
}

TH_INSTANTIATE_DB_TEST(SheetDetailStore);

} // namespace
