// Questions of every QTI style exported as a package and read back by our importer, on both backends; the files
// checked from outside with xmllint and unzip; hostile packages and other systems' files read safely.
#include "data/Defaults.h"
#include "data/Lock.h"
#include "data/User.h"
#include "document/RtfToHtml.h"
#include "exchange/QTIImporter.h"
#include "exchange/QTIPackageWriter.h"
#include "exchange/QTIText.h"
#include "model/EMQuestion.h"
#include "model/MTFQuestion.h"
#include "model/STFQuestion.h"
#include "tests/common/TestSupport.h"
#include "tests/model/QuestionTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextImageFormat>
#include <gtest/gtest.h>
#include <zip.h>

namespace
{
// Gives the text with a picture of 6 by 4 pixels in one colour after it, as RTF. The image is
// stored as a resource under new:1 and the image format names the same address; with different
// names the document would not find the picture when it is saved.
QByteArray RtfWithPicture(const QString &text, QColor colour)
{
    TRichDocument doc;
    doc.SetText(text);
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(colour);
    doc.Document().addResource(QTextDocument::ImageResource, QUrl("new:1"), image);
    QTextCursor c(&doc.Document());
    // The cursor starts at the beginning of the document, so without this move the picture would
    // stand before the text.
    c.movePosition(QTextCursor::End);
    QTextImageFormat f;
    f.setName("new:1");
    f.setWidth(6);
    f.setHeight(4);
    c.insertImage(f);
    return doc.SaveRtf();
}

std::unique_ptr<TQuestion> BuildQuestion(TQuestionStyle style, int number);

// Stored and loaded back, as the export takes questions from a bank.
std::unique_ptr<TQuestion> MakeQuestion(TQuestionStyle style, int number)
{
    // The question returned is the loaded one and not the one built, so what storing changes has
    // already happened before a test compares it with an imported question.
    auto q = BuildQuestion(style, number);
    InsertQuestion(*q);
    return LoadQuestion(QStringLiteral("MY_BANK"), number);
}

// Fills the fields that the styles share, then those of the one style, chosen by the type of text
// that CreateQuestion made. The texts of the items carry their index, so that an exchange of items
// shows in a comparison.
std::unique_ptr<TQuestion> BuildQuestion(TQuestionStyle style, int number)
{
    auto q = std::make_unique<TQuestion>();
    q->SetBankName(QStringLiteral("MY_BANK"));
    q->SetStyle(style);
    // CreateQuestion makes items and options in the numbers given here. The loops below go over
    // items 0 to 2, and a later test looks for three idents of an extended question, so the 3 must
    // not be lowered on its own.
    TQuestionBankDefaults defaults;
    defaults.DefaultNoItems = 3;
    defaults.DefaultNoOptions = 4;
    q->CreateQuestion(&defaults);
    q->SetNumber(number);
    // The ampersand and the less-than sign have to be escaped in XML; the test of the question
    // file checks this title in its escaped form for number 21.
    q->SetTitle(QStringLiteral("Title & <%1>").arg(number));
    q->SetCrossRef(QStringLiteral("ref %1").arg(number));
    q->SetSkill(QStringLiteral("Recall"));
    q->Categories().Add(QStringLiteral("1"));
    TBaseQuestion *t = q->Text(0);
    // Backslash and braces are control characters in RTF, so the stem also shows whether they are
    // escaped and read back.
    t->SetText(RtfWithPicture(QStringLiteral("Stem of %1 \\ {braces}").arg(number), Qt::red));
    if (auto *sca = dynamic_cast<TSCAQuestion *>(t)) {
        sca->SetAnswer(2);
        sca->SetCorrect(2.5f);
        sca->SetIncorrect(-0.5f);
        for (int i = 0; i < 3; ++i)
            t->GetItem(i)->SetText(Rtf(QStringLiteral("Option %1").arg(i)));
    } else if (auto *mtf = dynamic_cast<TMTFQuestion *>(t)) {
        mtf->SetCorrect(1.5f);
        mtf->SetIncorrect(-1.0f);
        for (int i = 0; i < 3; ++i) {
            t->GetItem(i)->SetText(Rtf(QStringLiteral("Statement %1").arg(i)));
            // The answers come out as 1, 0, 1, so a reader that gave each statement the same
            // answer would be found.
            mtf->MTFItem(i)->SetAnswer(i == 1 ? 0 : 1);
        }
    } else if (auto *stf = dynamic_cast<TSTFQuestion *>(t)) {
        stf->SetAnswer(0);
        stf->SetCorrect(3.0f);
        stf->SetIncorrect(-1.0f);
    } else if (auto *em = dynamic_cast<TEMQuestion *>(t)) {
        for (size_t i = 0; i < em->Options().size(); ++i)
            em->Options()[i]->SetText(Rtf(QStringLiteral("Choice %1").arg(i)));
        for (int s = 0; s < int(em->Items().size()); ++s) {
            em->Stem(s)->SetText(Rtf(QStringLiteral("Stem %1").arg(s)));
            // Stems 0, 1 and 2 get the answers 1, 2 and 3, each its own, within the four options.
            em->Stem(s)->SetAnswer(s + 1);
            em->Stem(s)->SetCorrect(2.0f);
            em->Stem(s)->SetIncorrect(-1.0f);
        }
    }
    return q;
}

QStringList ZipEntries(const QString &path)
{
    QStringList names;
    int error = 0;
    zip_t *z = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
    if (!z)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        names.append(QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0)));
    zip_close(z);
    return names;
}

// A zip written by hand, its entries named as given (for names the adapter would refuse to write).
void WriteZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    int error = 0;
    zip_t *z = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    // libzip reads the buffers when the archive is closed.
    for (const auto &e : entries) {
        const QByteArray *data = &e.second;
        zip_source_t *src = zip_source_buffer(z, data->constData(), zip_uint64_t(data->size()), 0);
        ASSERT_GE(zip_file_add(z, e.first.toUtf8().constData(), src, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// Runs xmllint on the file and returns its exit code, 0 for a well-formed document. The option
// --nonet keeps it from fetching a DTD over the network. When it cannot be started or does not end
// within 30 seconds, the result is -2 and output is left as it was, so a missing xmllint fails the
// test.
int Xmllint(const QString &file, QString *output)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), file});
    if (!p.waitForFinished(30000))
        return -2;
    *output = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}

// Fixture for the export and import tests. A test typically makes questions in MY_BANK, writes
// them to a zip in fDir with Export or a writer of its own, and reads them back with a new
// importer, checking the result in the database that QuestionDbTest provides.
class QTIPackage : public QuestionDbTest
{
protected:
    void SetUp() override
    {
        QuestionDbTest::SetUp();
        // A skip in the base's SetUp ends only that function, so it has to be asked for here
        // before the database is used.
        if (IsSkipped())
            return;
        InstallRtfToHtml();
        Exec(QStringLiteral("INSERT INTO [dbo].[banks] ([filename], [name]) VALUES ('MY_BANK', 'Mine')"));
        Defaults->SetCurrentUser(QStringLiteral("tester"), true);
        Defaults->QuestionLabel = QStringLiteral("Question");
        Defaults->OptionLabel = QStringLiteral("Option");
        Defaults->CategoryLabel = QStringLiteral("Category");
        Defaults->SkillLabel = QStringLiteral("Skill");
        ASSERT_TRUE(fDir.isValid());
    }

    // Writes the questions to out.zip in fDir with one set of options; tests that need others make
    // a writer of their own. The entries hold plain pointers, so the caller's questions must live
    // until SaveToXML returns.
    TQTIExportResult Export(const std::vector<std::unique_ptr<TQuestion>> &questions, TTextStyle style,
                            bool manifest = true, bool feedback = true)
    {
        TQTIExportOptions o;
        o.ZipFileName = fDir.filePath(QStringLiteral("out.zip"));
        o.Manifest = manifest;
        o.TextStyle = style;
        o.ImageStyle = 1;
        o.ShowFeedback = feedback;
        o.PackageName = QStringLiteral("MY_BANK");
        TQTIPackageWriter writer(o);
        // Category 1, which BuildQuestion gives to each question, becomes a path of three levels,
        // and a test of the manifest looks for its nested taxons. Other numbers have no path.
        writer.CategoryPath = [](const QString &, int n) { return n == 1 ? QStringLiteral("A\\B\\C") : QString(); };
        writer.VCardOf = [](const QString &) { return QStringList(); };
        std::vector<TQTIExportEntry> entries;
        for (const auto &q : questions)
            entries.push_back({q.get(), QStringLiteral("MY_BANK")});
        return writer.SaveToXML(entries);
    }

    TQTIImporter Importer()
    {
        TQTIImportOptions o;
        o.Bank = QStringLiteral("MY_BANK");
        o.Category = 1;
        return TQTIImporter(o);
    }

    // Removed with its contents when the test ends. The zips, and the pictures that loose files
    // refer to, are put here.
    QTemporaryDir fDir;
};

// Takes one question of each style through export, deletion and import, and compares what comes
// back with what was exported. The questions in qs stay in memory, which makes the comparison
// possible after the bank is emptied.
TEST_P(QTIPackage, EveryStyleComesBackEqualUnderItsNumber)
{
    std::vector<std::unique_ptr<TQuestion>> qs;
    qs.push_back(MakeQuestion(qsSingleCA, 11));
    qs.push_back(MakeQuestion(qsMultipleTF, 12));
    qs.push_back(MakeQuestion(qsSingleTF, 13));
    qs.push_back(MakeQuestion(qsExtended, 14));
    const TQTIExportResult r = Export(qs, tsRTF);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    const QStringList entries = ZipEntries(fDir.filePath("out.zip"));
    for (const char *name : {"MY_BANK11.xml", "MY_BANK12.xml", "MY_BANK13.xml", "MY_BANK14.xml", "imsmanifest.xml"})
        EXPECT_TRUE(entries.contains(QLatin1String(name))) << name << " in " << entries.join(' ').toStdString();
    // Each stem was built with a picture, so four questions need at least four picture entries.
    EXPECT_GE(entries.filter(QStringLiteral(".png")).size(), 4) << entries.join(' ').toStdString();
    EXPECT_EQ(QDir(fDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("out.zip")})
        << "nothing but the zip is left in the user's folder";

    // The bank is emptied, so the questions come back under their own numbers.
    for (const auto &q : qs) {
        TQuestion purge;
        auto table = QuestionTable("MY_BANK", q->Number());
        purge.Delete(table.get(), "MY_BANK", q->Style(), q->Number());
    }
    ASSERT_EQ(CountRows(Db(), "SELECT COUNT(*) FROM [dbo].[qn] WHERE [bank] = 'MY_BANK'"), 0);
    TQTIImporter importer = Importer();
    ASSERT_TRUE(importer.ImportQTI(fDir.filePath("out.zip")));
    EXPECT_TRUE(importer.Errors().isEmpty()) << importer.Errors().join('\n').toStdString();
    EXPECT_EQ(importer.Imported(), (QList<int>{11, 12, 13, 14}));
    for (const auto &q : qs) {
        SCOPED_TRACE(q->Number());
        auto back = LoadQuestion(QStringLiteral("MY_BANK"), q->Number());
        ASSERT_TRUE(back->IsLoaded());
        EXPECT_EQ(back->Style(), q->Style());
        EXPECT_EQ(back->Title(), q->Title());
        EXPECT_EQ(back->CrossRef(), q->CrossRef());
        EXPECT_EQ(back->Skill(), q->Skill());
        EXPECT_TRUE(back->Text(0)->Compare(q->Text(0))) << "texts, pictures, items, answers and scores";
    }
}

// Unpacks the export with unzip and looks at the text of the files without our importer, so that
// an error made in the same way by writer and reader cannot hide. Question 21 shows the elements
// of a single item, question 22 those of an extended question.
TEST_P(QTIPackage, QuestionFileIsUtf16WithEveryElementAndReadsInXmllint)
{
    std::vector<std::unique_ptr<TQuestion>> qs;
    qs.push_back(MakeQuestion(qsSingleCA, 21));
    qs.push_back(MakeQuestion(qsExtended, 22));
    const TQTIExportResult r = Export(qs, tsHTML);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    QTemporaryDir out;
    ASSERT_EQ(QProcess::execute("unzip", {"-q", "-o", fDir.filePath("out.zip"), "-d", out.path()}), 0);
    const QByteArray bytes = testsupport::ReadFileBytes(out.filePath("MY_BANK21.xml"));
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE<\0?\0x\0m\0l\0")) << "UTF-16 LE with BOM";
    const QString xml = DecodeXmlBytes(bytes);
    // The scores and the title come from BuildQuestion: 2.5 is written as 2.50 and -0.5 as -0.50,
    // and in the title the ampersand and the less-than sign are escaped while the greater-than
    // sign stays.
    for (const char *tag :
         {"<questestinterop", "<item ", "<itemmetadata>", "<qtimetadatafield>", "<presentation>", "<response_lid ",
          "rcardinality=\"Single\"", "<render_choice shuffle=\"No\"", "<response_label ident=\"A\"", "<resprocessing>",
          "vartype=\"Decimal\"", "<setvar varname=\"Score\">2.50</setvar>", "<setvar varname=\"Score\">-0.50</setvar>",
          "texttype=\"text/html\"", "<![CDATA[", "<matimage ", "imagtype=\"image/png\"",
          "title=\"Title &amp; &lt;21>\""})
        EXPECT_TRUE(xml.contains(QLatin1String(tag))) << tag;
    const QString em = DecodeXmlBytes(testsupport::ReadFileBytes(out.filePath("MY_BANK22.xml")));
    EXPECT_TRUE(em.contains(QLatin1String(":qtiasiv1p2:S_MY_BANK_22\""))) << "section ident";
    // An extended question becomes a section with an item for each stem, numbered from 1, so the
    // three stems give _1 to _3.
    for (const char *suffix : {"I_MY_BANK_22_1\"", "I_MY_BANK_22_2\"", "I_MY_BANK_22_3\""})
        EXPECT_TRUE(em.contains(QLatin1String(suffix))) << suffix;
    const QString manifest = QString::fromUtf8(testsupport::ReadFileBytes(out.filePath("imsmanifest.xml")));
    EXPECT_TRUE(manifest.contains(QLatin1String(":imsmd_v1p2:S_MY_BANK_22\""))) << "EM manifest identifier";
    EXPECT_TRUE(manifest.contains(QLatin1String(":imsmd_v1p2:I_MY_BANK_22<"))) << "catalog entry is I_";
    EXPECT_TRUE(manifest.contains(QLatin1String("<imsmd:catalog>Orvendel Tollhaven</imsmd:catalog>")));
    // The pattern lets white space stand between the tags, and asks that the next taxon opens
    // before the first is closed. A is the first level of the path that Export gives for category
    // 1.
    EXPECT_TRUE(manifest.contains(QRegularExpression("<imsmd:taxon>\\s*<imsmd:entry>\\s*<imsmd:langstring "
                                                     "xml:lang=\"en-GB\">A</imsmd:langstring>\\s*</imsmd:entry>\\s*"
                                                     "<imsmd:taxon>")))
        << "nested taxon path" << manifest.toStdString();
    for (const char *file : {"MY_BANK21.xml", "MY_BANK22.xml", "imsmanifest.xml"}) {
        QString lint;
        EXPECT_EQ(Xmllint(out.filePath(file), &lint), 0) << file << ": " << lint.toStdString();
    }
}

TEST_P(QTIPackage, SingleFileFormHoldsItemsAndPicturesAndFeedbackCanBeHidden)
{
    std::vector<std::unique_ptr<TQuestion>> qs;
    qs.push_back(MakeQuestion(qsSingleCA, 31));
    // The feedback is set on the question in memory, so there is something to hide; without it the
    // checks below for missing feedback would prove nothing.
    qs.back()->Text(0)->SetFeedback(Rtf("Because"));
    const TQTIExportResult r = Export(qs, tsPlain, false, false);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    const QStringList entries = ZipEntries(fDir.filePath("out.zip"));
    EXPECT_TRUE(entries.contains("items.xml"));
    EXPECT_FALSE(entries.contains("imsmanifest.xml"));
    EXPECT_EQ(entries.filter(".png").size(), 1) << "the single file carries its pictures";
    QTemporaryDir out;
    ASSERT_EQ(QProcess::execute("unzip", {"-q", "-o", fDir.filePath("out.zip"), "-d", out.path()}), 0);
    const QString xml = DecodeXmlBytes(testsupport::ReadFileBytes(out.filePath("items.xml")));
    EXPECT_FALSE(xml.contains("displayfeedback"));
    EXPECT_FALSE(xml.contains("itemfeedback"));
    EXPECT_TRUE(xml.contains("<fieldentry>No</fieldentry>"));
}

// The zip then holds just the picture of the stem, with no question file. The writer is made here
// because Export fixes options that this test needs otherwise, among them ImageStyle, which is 1
// there and 0 here.
TEST_P(QTIPackage, VendorModeZipsOnlyTheJpegPictures)
{
    std::vector<std::unique_ptr<TQuestion>> qs;
    qs.push_back(MakeQuestion(qsSingleCA, 35));
    TQTIExportOptions o;
    o.ZipFileName = fDir.filePath("vue.zip");
    o.VUE = true;
    o.ImageStyle = 0;
    o.TextStyle = tsHTML;
    TQTIPackageWriter writer(o);
    writer.CategoryPath = [](const QString &, int) { return QString(); };
    writer.VCardOf = [](const QString &) { return QStringList(); };
    ASSERT_TRUE(writer.SaveToXML({{qs[0].get(), "MY_BANK"}}).Ok);
    const QStringList entries = ZipEntries(fDir.filePath("vue.zip"));
    ASSERT_EQ(entries.size(), 1) << entries.join(' ').toStdString();
    EXPECT_TRUE(entries.first().endsWith(".jpg")) << entries.first().toStdString();
}

// Two exports that must fail: one without questions, aimed at an existing file, and one with a
// question, aimed at a folder that does not exist. The existing file must hold the same bytes
// after both.
TEST_P(QTIPackage, AFailedZipLeavesTheOldFileAndNothingBeside)
{
    const QString target = fDir.filePath("out.zip");
    ASSERT_TRUE(testsupport::WriteFileBytes(target, "old"));
    std::vector<std::unique_ptr<TQuestion>> none;
    EXPECT_FALSE(Export(none, tsRTF).Ok);
    TQTIExportOptions o;
    o.ZipFileName = fDir.filePath("missing/out.zip");
    auto q = MakeQuestion(qsSingleCA, 5);
    TQTIPackageWriter writer(o);
    writer.CategoryPath = [](const QString &, int) { return QString(); };
    writer.VCardOf = [](const QString &) { return QStringList(); };
    const TQTIExportResult r = writer.SaveToXML({{q.get(), "MY_BANK"}});
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Error.isEmpty());
    EXPECT_EQ(testsupport::ReadFileBytes(target), QByteArray("old"));
}

TEST_P(QTIPackage, HostilePackagesAreRefusedWithAMessage)
{
    // A complete item, used where the name of an entry or its packing is at fault, so that the
    // refusal cannot come from the item.
    const QByteArray item = "<questestinterop><item ident=\"x\" title=\"t\"><presentation><material><mattext>Q"
                            "</mattext></material><response_lid ident=\"1\" rcardinality=\"Single\"><render_choice>"
                            "<response_label ident=\"A\"><material><mattext>a</mattext></material></response_label>"
                            "</render_choice></response_lid></presentation></item></questestinterop>";
    struct Case {
        const char *Name;
        QList<QPair<QString, QByteArray>> Entries;
        const char *Why = "";
    };
    const QByteArray entity = "<?xml version=\"1.0\"?><!DOCTYPE questestinterop [<!ENTITY x SYSTEM "
                              "\"file:///etc/passwd\">]><questestinterop><item><presentation><material><mattext>&x;"
                              "</mattext></material></presentation></item></questestinterop>";
    // Why is a piece of the message that the case must give. The truncated item ends after 80
    // characters, within the closing tag of mattext. In the entity expansion, b stands for eight
    // times the ten letters of a, 80 characters in all. The picture of the zip bomb is 3 MB of
    // zero bytes, which deflate packs about 1000:1.
    const QList<Case> cases = {
        {"dot-dot entry", {{"../evil.xml", item}}, "lies outside the package"},
        {"absolute entry", {{"/tmp/evil-qti.xml", item}}, "lies outside the package"},
        {"external entity", {{"a.xml", entity}}},
        {"truncated file", {{"a.xml", item.left(80)}}},
        {"entity expansion",
         {{"a.xml", "<!DOCTYPE questestinterop [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                    "<questestinterop>&b;</questestinterop>"}}},
        {"zip bomb", {{"a.xml", item}, {"big.png", QByteArray(3 * 1024 * 1024, '\0')}}, "packed far tighter"},
        // Entities the old text search missed: a "]" in a comment or a quoted value before the declaration.
        {"entity behind a comment",
         {{"a.xml",
           "<!DOCTYPE questestinterop [<!-- ] --><!ENTITY x \"EXPANDED\">]>" + QByteArray(item).replace("Q<", "&x;<")}},
         "declares a document type"},
        {"entity behind a quoted bracket",
         {{"a.xml", "<!DOCTYPE questestinterop [<!ATTLIST item title CDATA \"]\"><!ENTITY x \"EXPANDED\">]>" +
                        QByteArray(item).replace("Q<", "&x;<")}},
         "declares a document type"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString zip = fDir.filePath("bad.zip");
        WriteZip(zip, c.Entries);
        TQTIImporter importer = Importer();
        importer.ImportQTI(zip);
        EXPECT_FALSE(importer.Errors().isEmpty());
        EXPECT_TRUE(importer.Errors().join('\n').contains(c.Why)) << importer.Errors().join('\n').toStdString();
        EXPECT_TRUE(importer.Imported().isEmpty());
        EXPECT_FALSE(QFile::exists(QDir(fDir.path()).filePath("../evil.xml")));
        EXPECT_FALSE(QFile::exists("/tmp/evil-qti.xml"));
    }
    EXPECT_EQ(CountRows(Db(), "SELECT COUNT(*) FROM [dbo].[qn] WHERE [bank] = 'MY_BANK'"), 0);
}

TEST_P(QTIPackage, ABombOfManySmallEntriesIsRefused)
{
    const QByteArray item = "<questestinterop><item ident=\"x\" title=\"t\"><presentation><material><mattext>Q"
                            "</mattext></material><response_lid ident=\"1\" rcardinality=\"Single\"><render_choice>"
                            "<response_label ident=\"A\"><material><mattext>a</mattext></material></response_label>"
                            "</render_choice></response_lid></presentation></item></questestinterop>";
    // 200 entries of a megabyte each, under 200 KB in all: no entry alone looks like a bomb.
    const QString zip = fDir.filePath("bomb.zip");
    // 200 times 1 MB makes 200 MB unpacked, so it is the sum over the entries that has to be
    // measured.
    ASSERT_TRUE(testsupport::WriteZipBomb(zip, {{"a.xml", item}}, 200, 1024 * 1024));
    TQTIImporter importer = Importer();
    importer.ImportQTI(zip);
    const QString errors = importer.Errors().join('\n');
    EXPECT_TRUE(errors.contains(zip)) << errors.toStdString();
    EXPECT_TRUE(errors.contains("packed far tighter than any real package")) << errors.toStdString();
    EXPECT_TRUE(importer.Imported().isEmpty());
}

// A loose XML file as another program might write it. Nothing in it gives a question number or the
// name of a style, so the style has to be found from the content, and the test takes the number
// from Imported().
TEST_P(QTIPackage, AnotherSystemsFileWithHtmlAndAPictureImports)
{
    QImage picture(3, 3, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(fDir.filePath("pic.png")));
    // UTF-16 without a byte-order mark, no metadata, HTML texts, scores 2, 0 and -1.
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
        "<!DOCTYPE questestinterop SYSTEM \"ims_qtiasiv1p2.dtd\">"
        "<questestinterop><item ident=\"foreign-1\" title=\"Heart\"><presentation><material>"
        "<mattext texttype=\"text/html\"><![CDATA[<p>Which <b>chamber</b> &amp; why&#233;?</p><img "
        "src=\"pic.png\"/>]]></mattext></material>"
        "<response_lid ident=\"R\" rcardinality=\"Single\"><render_choice>"
        "<response_label ident=\"a1\"><material><mattext>Left</mattext></material></response_label>"
        "<response_label ident=\"a2\"><material><mattext>Right</mattext></material></response_label>"
        "<response_label ident=\"a3\"><material><mattext>Both</mattext></material></response_label>"
        "</render_choice></response_lid></presentation><resprocessing><outcomes><decvar defaultval=\"0\"/></outcomes>"
        "<respcondition><conditionvar><varequal respident=\"R\">a1</varequal></conditionvar><setvar>0</setvar>"
        "</respcondition><respcondition><conditionvar><varequal respident=\"R\">a2</varequal></conditionvar>"
        "<setvar>2</setvar></respcondition><respcondition><conditionvar><varequal respident=\"R\">a3</varequal>"
        "</conditionvar><setvar>-1</setvar></respcondition></resprocessing></item></questestinterop>");
    QByteArray bytes;
    // Each character is written low byte first, so the opening less-than sign becomes 3C 00. With
    // no byte-order mark the importer has to find this order from the bytes themselves.
    for (QChar c : xml) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    ASSERT_TRUE(testsupport::WriteFileBytes(fDir.filePath("foreign.xml"), bytes));
    TQTIImporter importer = Importer();
    ASSERT_TRUE(importer.ImportQTI(fDir.filePath("foreign.xml")));
    EXPECT_TRUE(importer.Errors().isEmpty()) << importer.Errors().join('\n').toStdString();
    ASSERT_EQ(importer.Imported().size(), 1);
    auto back = LoadQuestion("MY_BANK", importer.Imported().first());
    ASSERT_EQ(back->Style(), qsSingleCA);
    auto *sca = dynamic_cast<TSCAQuestion *>(back->Text(0));
    ASSERT_NE(sca, nullptr);
    // The options a1, a2 and a3 score 0, 2 and -1. The highest score makes the second option the
    // answer, and the -1, not the 0, becomes the score for a wrong one.
    EXPECT_EQ(sca->Answer(), 2);
    EXPECT_EQ(sca->Correct(), 2.0f);
    EXPECT_EQ(sca->Incorrect(), -1.0f);
    EXPECT_EQ(back->Title(), "Heart");
    // The expected text is 20 characters long; left(20) cuts off whatever follows it, such as what
    // the picture leaves in the plain text.
    EXPECT_EQ(PlainText(sca->Text()).trimmed().left(20), QString::fromUtf8("Which chamber & why\u00e9"))
        << PlainText(sca->Text()).toStdString();
    EXPECT_TRUE(sca->Text().contains("\\pict")) << "the picture is in the text";
    EXPECT_TRUE(sca->Text().contains("\\b")) << "bold came through the stylesheet";
    EXPECT_EQ(int(sca->Items().size()), 3);
}

// The question is still in the bank when its own export is imported. Answering no to all keeps
// number 41 and stores the import as a new question: 42 in the first run and 43 in the second,
// since 42 is then taken.
TEST_P(QTIPackage, ExistingNumberIsAskedAndNoToAllTakesNewNumbers)
{
    std::vector<std::unique_ptr<TQuestion>> qs;
    qs.push_back(MakeQuestion(qsSingleCA, 41));
    ASSERT_TRUE(Export(qs, tsRTF).Ok);
    for (int run = 0; run < 2; ++run) {
        // A new importer in each run, so the answer for all from the run before is not carried
        // over and the question is asked again.
        TQTIImporter importer = Importer();
        int asked = 0;
        importer.AskOverwrite = [&asked](const QString &m) {
            ++asked;
            EXPECT_TRUE(m.contains("Question number 41 already exists in this ")) << m.toStdString();
            return ynNoToAll;
        };
        ASSERT_TRUE(importer.ImportQTI(fDir.filePath("out.zip")));
        EXPECT_EQ(asked, 1);
        ASSERT_EQ(importer.Imported().size(), 1);
        EXPECT_EQ(importer.Imported().first(), 42 + run) << "a new number at the end of the bank";
    }
}

TEST_P(QTIPackage, BadItemsAreListedAndTheOthersGoOn)
{
    auto item = [](const QString &ident, const QString &labels, const QString &meta = QString(),
                   const QString &stem = QStringLiteral("<mattext>Q</mattext>")) {
        // The four texts go in with one call of arg, so a percent sign in one of them cannot be
        // taken for a place marker. The ident is used twice, also in the title.
        return QStringLiteral(
                   "<item ident=\"%1\" title=\"T%1\"><itemmetadata><qtimetadata>%3</qtimetadata></itemmetadata>"
                   "<presentation><material>%4</material><response_lid ident=\"1\" rcardinality=\"Single\">"
                   "<render_choice>%2</render_choice></response_lid></presentation></item>")
            .arg(ident, labels, meta, stem);
    };
    const QString ab = "<response_label ident=\"A\"><material><mattext>a</mattext></material></response_label>"
                       "<response_label ident=\"B\"><material><mattext>b</mattext></material></response_label>";
    const QString twice = "<response_label ident=\"A\"><material><mattext>a</mattext></material></response_label>"
                          "<response_label ident=\"A\"><material><mattext>b</mattext></material></response_label>";
    const QString xy = "<qtimetadatafield><fieldlabel>qmd_itemtype</fieldlabel><fieldentry>XY-coordinate</fieldentry>"
                       "</qtimetadatafield>";
    // Five items: good, twice, xy, empty and nopic. Three are refused, for an ident used twice,
    // for an item type that is not supported and for having no question in it. The other two are
    // stored; the pictures that nopic lacks add no error of their own.
    const QString doc = "<questestinterop>" + item("good", ab) + item("twice", twice) + item("xy", ab, xy) +
                        "<item ident=\"empty\" title=\"Tempty\"/>" +
                        item("nopic", ab, QString(),
                             "<matimage uri=\"missing.png\"/><matimage uri=\"../../etc/x.png\"/><mattext>P</mattext>") +
                        "</questestinterop>";
    TQTIImporter importer = Importer();
    importer.ImportDocument(doc.toUtf8(), "doc.xml", fDir.path());
    EXPECT_EQ(importer.Imported().size(), 2) << "the good item and the one whose pictures are missing";
    const QString errors = importer.Errors().join('\n');
    EXPECT_TRUE(errors.contains("declares the ident \"A\" twice")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("At present, only Logical Identifier Questions may be imported."))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains("Question not supported: Tempty")) << errors.toStdString();
    EXPECT_EQ(importer.Errors().size(), 3);
    EXPECT_EQ(CountRows(Db(), "SELECT COUNT(*) FROM [dbo].[qn] WHERE [bank] = 'MY_BANK'"), 2);
}

// First an export that fails for its missing folder, then one that succeeds with question 52
// locked by another user. Together they show that a question is marked as exported only when the
// zip was written and its lock could be had.
TEST_P(QTIPackage, LockForExportMarksOnlyAfterTheZipAndSkipsAHeldQuestion)
{
    std::vector<std::unique_ptr<TQuestion>> qs;
    qs.push_back(MakeQuestion(qsSingleCA, 51));
    qs.push_back(MakeQuestion(qsSingleCA, 52));
    TLock held(Db(), QString(), 0, "someone", qs[1]->LockObject(), "qn");
    ASSERT_TRUE(held.Obtain());
    TQTIExportOptions o;
    o.ZipFileName = fDir.filePath("missing/out.zip");
    o.LockForExport = true;
    {
        TQTIPackageWriter failing(o);
        failing.CategoryPath = [](const QString &, int) { return QString(); };
        failing.VCardOf = [](const QString &) { return QStringList(); };
        EXPECT_FALSE(failing.SaveToXML({{qs[0].get(), "MY_BANK"}}).Ok);
    }
    EXPECT_EQ(LoadQuestion("MY_BANK", 51)->ExportStatus(), xstNone) << "a failed export marks nothing";
    o.ZipFileName = fDir.filePath("out.zip");
    TQTIPackageWriter writer(o);
    writer.CategoryPath = [](const QString &, int) { return QString(); };
    writer.VCardOf = [](const QString &) { return QStringList(); };
    const TQTIExportResult r = writer.SaveToXML({{qs[0].get(), "MY_BANK"}, {qs[1].get(), "MY_BANK"}});
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    // A held question does not fail the export: Ok stays true, the question gets a message and
    // keeps its status.
    EXPECT_EQ(r.Messages.size(), 1);
    EXPECT_TRUE(r.Messages.value(0).contains("Question 52 was not locked for export"))
        << r.Messages.join('\n').toStdString();
    auto first = LoadQuestion("MY_BANK", 51);
    EXPECT_EQ(first->ExportStatus(), xstExported);
    EXPECT_TRUE(first->GetChanges().Strings(0).contains("Question locked for export."));
    EXPECT_EQ(LoadQuestion("MY_BANK", 52)->ExportStatus(), xstNone);
    EXPECT_FALSE(TLock::IsLocked(Db(), "qn", qs[0]->LockObject())) << "the export's own lock is given back";
}

// The export carries the creator's card. The import makes a user from it only when
// MayAdministerUsers is set, though kQTIImportUsers asks for users in both rounds.
TEST_P(QTIPackage, UsersComeFromVCardsOnlyForAnAdministrator)
{
    auto q = MakeQuestion(qsSingleCA, 61);
    q->SetCreator("Anna Smith");
    TQTIExportOptions o;
    o.ZipFileName = fDir.filePath("out.zip");
    TQTIPackageWriter writer(o);
    writer.CategoryPath = [](const QString &, int) { return QString(); };
    writer.VCardOf = [](const QString &name) {
        return name == "Anna Smith" ? QStringList{"BEGIN:vcard", "FN:Anna Smith", "UID:asmith", "END:vcard"}
                                    : QStringList();
    };
    ASSERT_TRUE(writer.SaveToXML({{q.get(), "MY_BANK"}}).Ok);
    const QString count = "SELECT COUNT(*) FROM [dbo].[admin] WHERE [username] = 'asmith'";
    // The order matters: the round with true stores the user, and after it a count of 0 could no
    // longer be found.
    for (bool admin : {false, true}) {
        SCOPED_TRACE(admin);
        TQTIImportOptions io;
        io.Bank = "MY_BANK";
        io.Flags = kQTIImportUsers;
        io.MayAdministerUsers = admin;
        TQTIImporter importer(io);
        ASSERT_TRUE(importer.ImportQTI(fDir.filePath("out.zip")));
        EXPECT_EQ(CountRows(Db(), count), admin ? 1 : 0);
        ASSERT_EQ(importer.Imported().size(), 1);
        // The number is taken from Imported() and not assumed to be 61, which is still in the
        // bank. The changer is the UID of the card, whether or not the user was made.
        EXPECT_EQ(LoadQuestion("MY_BANK", importer.Imported().first())->Changer(), "asmith");
    }
    TUser made;
    ASSERT_TRUE(made.LoadFromDatabase(Db(), "asmith"));
    EXPECT_EQ(made.Description(), "Anna Smith");
    EXPECT_FALSE(made.HasPassword());
    EXPECT_FALSE(made.CheckPassword("")) << "a user made from a file cannot log on";
}

TEST(QTIText, HtmlReducedToPlainText)
{
    QStringList pictures;
    EXPECT_EQ(ReduceHTML("<p>A</p><p>B</p>", &pictures), "A\nB\n");
    // 1114112 is 0x110000, one past the last code point, and 55296 is 0xD800, the first surrogate;
    // neither is a character, so both become U+FFFD. The doubly escaped less-than sign is resolved
    // down to the sign itself.
    EXPECT_EQ(ReduceHTML("&frac12; &#233; &amp;lt; &#1114112; &#55296;", &pictures),
              QString::fromUtf8("\u00bd \u00e9 < \uFFFD \uFFFD"));
    // The marker holds the place of the picture and counts from 0, matching its index in pictures.
    EXPECT_EQ(ReduceHTML("x<img src=\"a.png\">y", &pictures), "x[img0000]y");
    EXPECT_EQ(pictures, QStringList{"a.png"});
    EXPECT_EQ(ReduceHTML("1 < 2", nullptr), "1 < 2") << "a lone less-than sign is no tag";
}

TEST(QTIText, HtmlGoesThroughTheStylesheetOrFallsBackToPlainText)
{
    QTemporaryDir dir;
    struct Case {
        const char *Html;
        int Options;
        const char *Plain;
        bool Bold;
    };
    const Case cases[] = {
        {"<p>A <b>B</b> \\ {C}</p><p>D</p>", 0, "A B \\ {C}\r\nD", true},
        {"<p>A<br>B</p>", 0, "A\r\nB", false},              // no XHTML: the reduced text
        {"<p>A <b>B</b></p>", kQTIStripHTML, "A B", false}, // formatting removed on request
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Html);
        TQTITextReader reader(dir.path(), c.Options);
        QString plain;
        const QByteArray rtf = reader.ConvertQTIText(QString::fromUtf8(c.Html), 2, QDomElement(), &plain);
        EXPECT_EQ(plain.trimmed(), QString::fromUtf8(c.Plain));
        // The blank after the control word keeps the search from matching \b0 or longer words that
        // begin with b.
        EXPECT_EQ(rtf.contains("\\b "), c.Bold) << rtf.constData();
    }
    TQTITextReader reader(dir.path(), 0);
    QString plain;
    reader.ConvertQTIText("<b>x</b>", 0, QDomElement(), &plain);
    EXPECT_EQ(plain.trimmed(), "<b>x</b>") << "a plain text keeps its tags unless option 4 is set";
    TQTITextReader unescaping(dir.path(), kQTIUnescapeHTML);
    unescaping.ConvertQTIText("<b>x</b>", 0, QDomElement(), &plain);
    EXPECT_EQ(plain.trimmed(), "x");
}

// The reader's folder is sub, and dir around it stands for the world outside. PartName gives the
// path within the folder, or an empty text for a name that is not accepted.
TEST(QTIText, PicturesOnlyFromInsideThePackageFolder)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("sub");
    QImage(2, 2, QImage::Format_RGB32).save(dir.filePath("sub/p.png"));
    TQTITextReader reader(dir.filePath("sub"), 0);
    EXPECT_EQ(reader.PartName("p.png"), "p.png");
    EXPECT_EQ(reader.PartName("./x/../p.png"), "p.png");
    // This names the very file that was accepted above, but by a way through the parent folder;
    // the next line does so by an absolute path. Both are refused for their form.
    EXPECT_TRUE(reader.PartName("../sub/p.png").isEmpty());
    EXPECT_TRUE(reader.PartName(dir.filePath("sub/p.png")).isEmpty());
    EXPECT_TRUE(reader.PartName("missing.png").isEmpty());
    QImage(2, 2, QImage::Format_RGB32).save(dir.filePath("secret.png"));
    // The link lies inside sub and its name has nothing unusual, so it can be found out only by
    // following it to its target.
    ASSERT_TRUE(QFile::link(dir.filePath("secret.png"), dir.filePath("sub/out.png")));
    EXPECT_TRUE(reader.PartName("out.png").isEmpty()) << "a link that leads out of the folder";
}

// Sets up the TEST_P tests of QTIPackage for the database backends; the QTIText tests are plain
// TESTs and need no database.
TH_INSTANTIATE_DB_TEST(QTIPackage);

} // namespace
