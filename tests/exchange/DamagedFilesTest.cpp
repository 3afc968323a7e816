// Every reader of outside files under seeded mutations of small real fixtures (tests/common/Mutation.h): Word and
// Excel files, .xls through its reader program, QTI documents and packages, HTML inside QTI, the data link file and
// the pictures RTF, Word and QTI carry. A case passes when the reader reads what it can or refuses the file with a
// message; a crash, a hang, a sanitizer's report or memory without bound fails it. Each reader's cases are split
// into shards, each its own ctest entry.
#include "data/UdlFile.h"
#include "exchange/office/DocxReader.h"
#include "exchange/office/ExcelValueRules.h"
#include "exchange/office/SheetReader.h"
#include "exchange/office/XlsCellStream.h"
#include "exchange/qti/Importer.h"
#include "exchange/qti/Text.h"
#include "model/BaseQuestion.h"
#include "richtext/RtfPicture.h"
#include "tests/bankui/QuestionViewTestSupport.h"
#include "tests/common/Mutation.h"
#include "tests/common/TestSupport.h"
#include "util/Exceptions.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QDomElement>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextImageFormat>
#include <gtest/gtest.h>

namespace
{

using mutation::TMutator;
using mutation::TRun;

// A missing or empty fixture is recorded as a failure, but the empty bytes are still returned:
// this function has a result, so it cannot use an ASSERT, which returns without one.
QByteArray Fixture(const QString &relative)
{
    const QByteArray bytes = testsupport::ReadFileBytes(testsupport::FixturePath(relative));
    EXPECT_FALSE(bytes.isEmpty()) << relative.toStdString();
    return bytes;
}

std::vector<QByteArray> Fixtures(const QStringList &relative)
{
    std::vector<QByteArray> out;
    for (const QString &r : relative)
        out.push_back(Fixture(r));
    return out;
}

// Shared by the Word, Excel and QTI mutators. Besides whole and half tags it holds a character
// reference to zero, a lone first byte of a two-byte UTF-8 character and a UTF-16 byte order mark,
// so damage can break the encoding as well as the nesting.
const QByteArrayList kXmlTokens = {"<",         ">",         "</",         "/>",       "\"",           "'",
                                   "&",         "&amp;",     "&#65;",      "&#0;",     "&#xFFFF;",     "<![CDATA[",
                                   "]]>",       "<!--",      "-->",        "<?xml ?>", "<!DOCTYPE a>", "xmlns:a=\"b\"",
                                   " r=\"A1\"", " t=\"s\"",  "<v>9</v>",   "<w:p>",    "</w:p>",       "<w:t>",
                                   "<item>",    "</item>",   "<mattext>",  "<setvar>", "ident=\"A\"",  "\xC3",
                                   "\xFF\xFE",  "<section>", "<material>", "r:embed",  "999999999",    "-1"};

// A refused file says why.
void ExpectRefusedWithAMessage(const std::function<void()> &read)
{
    // Reading without an exception passes too. Only EImportError counts as a refusal; any other
    // exception goes past this catch and fails the test.
    try {
        read();
    } catch (const EImportError &e) {
        EXPECT_FALSE(e.Message().trimmed().isEmpty());
    }
}

// ---- readers that need no database ---------------------------------------------------------------------------

struct TReader {
    // Becomes the start of the test's name in the suite below, so it must be unique and hold only
    // letters, digits or underscores.
    const char *Name;
    // The reader's total, divided among its shards and not repeated in each.
    int Cases;
    int Shards;
    // Makes the case's input; checks it in the folder given.
    std::function<QByteArray(std::mt19937 &)> Make;
    // Returns void, so a check may use ASSERT macros; a failed one ends that check only. The
    // folder is the same for all cases of a shard, so a check finds there whatever the case before
    // it left.
    std::function<void(const QByteArray &, const QString &folder)> Check;
};

// Built on the first call and not at program start, so the fixtures are read only in a process
// that runs these cases, and a missing one fails the test that asked for it.
const TMutator &DocxParts()
{
    static const TMutator m(Fixtures({"exchange/word/python-docx-sca.docx", "exchange/word/lists-libreoffice.docx",
                                      "exchange/word/sca-libreoffice-doc.docx", "exchange/libreoffice-bookmarks.docx",
                                      "exchange/word/equation-python-docx.docx"}),
                            kXmlTokens);
    return m;
}

const TMutator &XlsxParts()
{
    static const TMutator m(Fixtures({"exchange/questions.xlsx", "exchange/questions-openpyxl.xlsx",
                                      "exchange/dates-libreoffice.xlsx", "exchange/merged-libreoffice.xlsx"}),
                            kXmlTokens);
    return m;
}

// An .xls file is not a zip, so the damage goes straight into the file's bytes and not through
// PackageCase.
const TMutator &XlsBytes()
{
    static const TMutator m(Fixtures({"exchange/questions.xls", "exchange/questions-openpyxl-libreoffice.xls",
                                      "exchange/dates-libreoffice.xls"}),
                            {QByteArray(2, '\xFF'), QByteArray(4, '\0'), QByteArray::fromHex("fdff"),
                             QByteArray::fromHex("0600"), QByteArray::fromHex("fd00"), QByteArray::fromHex("3c00")});
    return m;
}

// Both the choice of package and its damage draw from the one generator, so a seed gives the same
// case again. With the five Word fixtures a draw of 12 takes index 2. Adding or reordering
// fixtures therefore changes what a known seed produces, and an empty corpus would divide by zero.
QByteArray PackageCase(const TMutator &m, std::mt19937 &rng)
{
    return mutation::DamagePackage(m.Corpus()[rng() % m.Corpus().size()], m, rng);
}

void CheckDocx(const QByteArray &bytes, const QString &folder)
{
    const QString file = folder + "/case.docx";
    ASSERT_TRUE(testsupport::WriteFileBytes(file, bytes));
    ExpectRefusedWithAMessage([&] {
        const TDocxDocument doc(file);
        // These are pointers and not copies, so the paragraphs must live until RichText returns;
        // doc is declared first and outlives them.
        std::vector<const TDocxParagraph *> all;
        for (const TDocxParagraph &p : doc.Paragraphs())
            all.push_back(&p);
        // Opening the file is only half of the check: the paragraphs it gave, however odd, must
        // also pass through the conversion to rich text and the split into parts.
        doc.RichText(all);
        SplitIntoParts(doc.Paragraphs());
    });
}

void CheckSheet(const QString &file, const TSheetReader &reader)
{
    ExpectRefusedWithAMessage([&] {
        const TSheetCells cells = reader.ReadFirstSheet(file);
        TExcelValueRules::ColumnNames(cells, true);
        // A damaged file can claim a very large sheet, so at most 50 x 50 = 2500 cells are
        // visited. A sheet of 3 rows and 7 columns is visited whole, 21 cells.
        for (int r = 0; r < std::min(cells.RowCount(), 50); ++r)
            for (int c = 0; c < std::min(cells.ColumnCount(), 50); ++c)
                cells.Text(r, c);
    });
}

// The sanitizers' reports of the .xls reader program go to files in this folder: a fault inside freexl is the one
// the program of its own is there to take (the import says the workbook is damaged), a fault in this project's
// code around it is not.
void ExpectNoFaultOfOurOwn(const QString &logs)
{
    // The sanitizer runtime adds the process number to the log path set in the test below, giving
    // names such as xls.1234. The workbook itself is case.xls, which this pattern does not match.
    QDirIterator it(logs, {"xls.*"}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString report = QString::fromUtf8(testsupport::ReadFileBytes(path));
        // Removed once read, because the next case uses the same folder and would otherwise be
        // blamed for this report.
        QFile::remove(path);
        // The first line that names either side decides, since a stack trace lists the innermost
        // frame first. With libfreexl at frame 0 and exchange/ at frame 1 the loop stops at once
        // and the report is passed over; the other way round it is a failure. A report that names
        // neither passes.
        for (const QString &line : report.split('\n')) {
            if (line.contains("libfreexl"))
                break;
            // The reader's own sources, named from the build folder ("../exchange/...") or in full.
            if (line.contains(QLatin1String("exchange/")) || line.contains(QLatin1String(TH_SOURCE_DIR "/"))) {
                ADD_FAILURE() << "the .xls reader faulted in its own code:\n" << report.toStdString();
                return;
            }
        }
    }
}

void CheckXls(const QByteArray &bytes, const QString &folder)
{
    const QString file = folder + "/case.xls";
    ASSERT_TRUE(testsupport::WriteFileBytes(file, bytes));
    CheckSheet(file, TXlsReader(TXlsReader::ReaderProgram(), {20000, 512}));
    // Must follow the read in the same case: a reader program that died looks like an ordinary
    // refusal to CheckSheet, and only its log tells whose code faulted.
    ExpectNoFaultOfOurOwn(folder);
}

// What the .xls reader program writes, as the program reads it back.
const TMutator &CellStreams()
{
    // The seeds are real encoder output, one stream of cells and one of an error, so damage starts
    // from both kinds of answer. Making them runs the .xls reader once, on the first call.
    static const TMutator m = [] {
        const QString file = testsupport::FixturePath("exchange/questions-openpyxl-libreoffice.xls");
        TSheetCells cells = TXlsReader().ReadFirstSheet(file);
        // Puts a formula without a read value among the cells, so that the stream carries this
        // kind of cell as well.
        cells.SetUnreadFormula(3, 4, QStringLiteral("SUM(A1:A3)"));
        return TMutator({xlscellstream::EncodeCells(cells), xlscellstream::EncodeError("the workbook is damaged")},
                        {QByteArray(4, '\xFF'), QByteArray(4, '\0'), QByteArray::fromHex("7f000000")});
    }();
    return m;
}

void CheckCellStream(const QByteArray &bytes, const QString &)
{
    TSheetCells cells;
    QString why;
    // Any other outcome is a refusal and passes. When cells do come back, a damaged count must not
    // have carried the table past its limits; a table exactly at a limit is still accepted.
    if (xlscellstream::Decode(bytes, cells, why) == xlscellstream::TDecoded::Cells) {
        EXPECT_LE(cells.RowCount(), TSheetCells::kMaxRows);
        EXPECT_LE(cells.ColumnCount(), TSheetCells::kMaxColumns);
    }
}

const TMutator &Html()
{
    static const TMutator m(
        {"<p>Which <b>chamber</b> &amp; why&#233;?</p><img src=\"pic.png\"/>",
         "<p>Caf&eacute; &mdash; a&nbsp;b<br>c<br/>d <i>e</i></p>",
         "<table><tr><td>a</td><td><p>b</p><p>c</p></td></tr></table><ol "
         "start=\"3\"><li>x<ul><li>y</li></ul></li></ol>",
         "<p style=\"font-weight:bold\">x<sub>2</sub>y<sup>3</sup> <span dir=\"rtl\">\xD7\xA9\xD7\x9C</span></p>",
         Fixture("exchange/word/lists.html"), Fixture("exchange/word/styles.html")},
        {"<p>",      "</p>",    "<b>",      "</b>",    "<br>", "<img src=\"",     "pic.png\"/>", "&nbsp;", "&#",
         "&eacute;", "<table>", "<td>",     "</tr>",   "<li>", "<!DOCTYPE html>", "<![CDATA[",   "<",      ">",
         "\"",       "&",       "<script>", "<?xml?>", "\0"});
    return m;
}

// Sends the same text through three converters: QTI text, HTML reduction and XHTML to RTF. Their
// results are not compared; returning is enough. Nothing is caught here, so an exception fails the
// case. QString::fromUtf8 replaces invalid bytes, so the converters see replacement characters and
// not the broken bytes themselves.
void CheckHtml(const QByteArray &bytes, const QString &folder)
{
    // The name is the one used in the first seed and in the tokens, so an image tag that survives
    // the damage leads to a real file. One picture serves all cases of the shard.
    if (!QFile::exists(folder + "/pic.png")) {
        QImage pic(2, 2, QImage::Format_RGB32);
        pic.fill(Qt::red);
        ASSERT_TRUE(pic.save(folder + "/pic.png"));
    }
    const TQTITextReader reader(folder, 0);
    QString plain;
    reader.ConvertQTIText(QString::fromUtf8(bytes), 2, QDomElement(), &plain);
    QStringList pictures;
    ReduceHTML(QString::fromUtf8(bytes), &pictures);
    QString error;
    XHTMLToRTF(QString::fromUtf8(bytes), &error);
}

const TMutator &Udl()
{
    // A .udl file is UTF-16 text, so the tokens are made of two-byte units. The lengths are given
    // because QByteArray would otherwise stop at the first zero byte and keep only one byte of
    // "=\0".
    static const TMutator m(Fixtures({"data/BlankSqlite.udl", "data/SqlServerEditor.udl"}),
                            {QByteArray("=\0", 2), QByteArray(";\0", 2), QByteArray("\r\0\n\0", 4),
                             QByteArray("\xFF\xFE", 2), QByteArray("[\0", 2), QByteArray("\0\xD8", 2),
                             QByteArray("\"\0", 2)});
    return m;
}

void CheckUdl(const QByteArray &bytes, const QString &)
{
    TUdlFile udl;
    udl.LoadFromBytes(bytes);
    // The values are dropped on purpose: each getter only has to cope with whatever connection
    // string the damage left.
    udl.ProviderName(), udl.DataSource(), udl.InitialCatalog(), udl.UserID(), udl.HasPassword();
    // What the program writes of any file it read is a file it reads back the same.
    TUdlFile back;
    back.LoadFromBytes(udl.ToBytes());
    // Compares the connection strings and not the file bytes, as the bytes written may differ from
    // the damaged ones that were read.
    EXPECT_EQ(back.ConnectionString().toStdString(), udl.ConnectionString().toStdString());
}

// The picture kinds RTF, Word and QTI carry; a case's first byte names its kind.
const std::vector<std::pair<rtf::TPictKind, QByteArray>> &Pictures()
{
    // The position in this list is the number that PictureCase writes and CheckPicture reads, so
    // both must use the same list. It is built once and does not change afterwards.
    static const std::vector<std::pair<rtf::TPictKind, QByteArray>> pictures = [] {
        QImage image(5, 3, QImage::Format_RGB32);
        image.fill(Qt::blue);
        image.setPixel(1, 1, qRgb(255, 255, 0));
        const auto saved = [&](const char *format) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return bytes;
        };
        // A DIB and a WMF holding it as Word writes them into RTF (tests/fixtures/rtf).
        const QByteArray dib = QByteArray::fromHex("2800000004000000020000000100180000000000180000000000000000000000000"
                                                   "000000000000000ff0000ff0000ff0000ff0000ff0000ff0000ff0000ff00");
        const QByteArray wmf = QByteArray::fromHex(
            "0100090000033a00000000002e00000000002e000000430f2000cc000000020004000000000002000400000000002800000004"
            "00000002000000010018000000000018000000000000000000000000000000000000000000ff0000ff0000ff0000ff0000ff00"
            "00ff0000ff0000ff00030000000000");
        // An EMF: its header, the DIB stretched onto the page, its end.
        QByteArray emf = QByteArray::fromHex("01000000") + QByteArray::fromHex("6c000000") + QByteArray(100, '\0');
        // The fixed part of the record that draws the picture; the DIB follows it directly. The
        // header before it is 4 + 4 + 100 = 108 bytes, which is the 0x6c it states as its own
        // size.
        QByteArray stretch(80, '\0');
        // Writes the number lowest byte first, as EMF stores it: 144 becomes 90 00 00 00.
        const auto put = [&](QByteArray &b, int at, quint32 v) {
            for (int i = 0; i < 4; ++i)
                b[at + i] = char(v >> (8 * i));
        };
        // The record's type, then its whole length: 80 bytes of fixed part, 40 of DIB header and
        // 24 of pixels, 144 in all. The pixels are 4 x 2 at three bytes each. Another DIB above
        // would need new numbers here and in the next line.
        put(stretch, 0, 0x51), put(stretch, 4, 80 + 40 + 24);
        // Where the two halves of the DIB lie, counted from the start of the record: the header at
        // 80 with 40 bytes, then the pixels at 80 + 40 = 120 with 24 bytes.
        put(stretch, 48, 80), put(stretch, 52, 40), put(stretch, 56, 120), put(stretch, 60, 24);
        emf += stretch + dib;
        emf += QByteArray::fromHex("0e000000140000000000000010000000"
                                   "14000000");
        // The smallest picture GIF writers make: 1 x 1, two colours.
        const QByteArray gif = QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000"
                                                   "010001000002024401003b");
        // Numbered 0 for PNG to 6 for BMP. GIF and BMP are listed as Unknown, and CheckPicture
        // then hands them over under the PNG kind, so the decoder also meets bytes that do not
        // match their label.
        return std::vector<std::pair<rtf::TPictKind, QByteArray>>{{rtf::TPictKind::Png, saved("PNG")},
                                                                  {rtf::TPictKind::Jpeg, saved("JPEG")},
                                                                  {rtf::TPictKind::Dib, dib},
                                                                  {rtf::TPictKind::Wmf, wmf},
                                                                  {rtf::TPictKind::Emf, emf},
                                                                  {rtf::TPictKind::Unknown, gif},
                                                                  {rtf::TPictKind::Unknown, saved("BMP")}};
    }();
    return pictures;
}

QByteArray PictureCase(std::mt19937 &rng)
{
    const size_t kind = rng() % Pictures().size();
    // Has tokens but no corpus, because the picture to damage is chosen here and given to Damage
    // directly.
    static const TMutator m({}, {QByteArray(4, '\xFF'), QByteArray(4, '\0'), QByteArray::fromHex("00000080")});
    QByteArray bytes = Pictures()[kind].second;
    m.Damage(bytes, rng);
    // The kind is put in front after the damage, so it stays correct and the input has at least
    // one byte even if the picture was cut to nothing.
    return char(kind) + bytes;
}

void CheckPicture(const QByteArray &input, const QString &)
{
    // Relies on the kind byte being there. The remainder keeps any value within the list: with
    // seven pictures 9 gives index 2. The cast to uchar stops bytes of 128 and above from turning
    // negative first.
    const auto kind = Pictures()[size_t(uchar(input[0])) % Pictures().size()].first;
    const QByteArray bytes = input.mid(1);
    rtf::TPictData pict;
    pict.Kind = kind == rtf::TPictKind::Unknown ? rtf::TPictKind::Png : kind;
    pict.Bytes = bytes;
    pict.PicW = 4, pict.PicH = 2;
    const QImage shown = rtf::DecodePicture(pict, 64LL * 1024 * 1024);
    // Stricter than for the file readers: even for bytes that are no picture at all the decoder
    // has to hand back an image, and a null one fails the case.
    EXPECT_FALSE(shown.isNull());
    // As Word's and QTI's pictures are taken in.
    QTextImageFormat f;
    // Bytes that cannot be kept as a picture file are given to Qt's own decoder, whose result does
    // not matter as long as it returns.
    if (!rtf::KeepPictureFile(f, bytes))
        QImage::fromData(bytes);
}

// The makers are lambdas so that naming a mutator here does not build it; its fixtures are read
// when the first case is made. A new reader needs only a row in this table, since the shards and
// test names are derived from it.
const TReader kReaders[] = {
    {"Docx", 2000, 4, [](std::mt19937 &rng) { return PackageCase(DocxParts(), rng); }, CheckDocx},
    {"Xlsx", 2000, 4, [](std::mt19937 &rng) { return PackageCase(XlsxParts(), rng); },
     [](const QByteArray &bytes, const QString &folder) {
         const QString file = folder + "/case.xlsx";
         ASSERT_TRUE(testsupport::WriteFileBytes(file, bytes));
         CheckSheet(file, TXlsxReader());
     }},
    {"Xls", 240, 4, [](std::mt19937 &rng) { return XlsBytes().Next(rng); }, CheckXls},
    {"XlsCells", 3000, 2, [](std::mt19937 &rng) { return CellStreams().Next(rng); }, CheckCellStream},
    {"QtiHtml", 3000, 3, [](std::mt19937 &rng) { return Html().Next(rng); }, CheckHtml},
    {"Udl", 3000, 1, [](std::mt19937 &rng) { return Udl().Next(rng); }, CheckUdl},
    {"Pictures", 4000, 2, PictureCase, CheckPicture},
};

// Points into kReaders, which lives as long as the program, so copies of a shard stay valid.
struct TShard {
    const TReader *Reader;
    int Shard;
};

// Found by GoogleTest through the namespace of TShard. Without it the parameter would be printed
// as raw bytes, a pointer among them, and that text could change from run to run.
void PrintTo(const TShard &s, std::ostream *os)
{
    *os << s.Reader->Name << " shard " << s.Shard;
}

std::vector<TShard> Shards()
{
    std::vector<TShard> out;
    // One parameter for each reader and shard: the table above gives 4 + 4 + 4 + 2 + 3 + 1 + 2 =
    // 20 tests.
    for (const TReader &r : kReaders)
        for (int s = 0; s < r.Shards; ++s)
            out.push_back({&r, s});
    return out;
}

class DamagedFiles : public ::testing::TestWithParam<TShard>
{
};

TEST_P(DamagedFiles, AreReadOrRefusedWithAMessage)
{
    const TShard &s = GetParam();
    // One folder for the whole shard, removed with everything in it when the test ends.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The .xls reader program's sanitizer reports, kept apart per case.
    const QByteArray asan = qgetenv("ASAN_OPTIONS"), ubsan = qgetenv("UBSAN_OPTIONS");
    const QByteArray log = QFile::encodeName(dir.filePath("xls"));
    // Meant for the reader program, which inherits the environment; a sanitizer in this process
    // has read its options at start and is not affected. The value replaces the old one whole, and
    // leak reports are turned off so that only real faults write a log.
    qputenv("ASAN_OPTIONS", "detect_leaks=0:log_path=" + log);
    qputenv("UBSAN_OPTIONS", "print_stacktrace=1:log_path=" + log);
    TRun run{QString::fromLatin1(s.Reader->Name), s.Reader->Cases, s.Shard, s.Reader->Shards};
    mutation::Run(run, s.Reader->Make, [&](const QByteArray &input) { s.Reader->Check(input, dir.path()); });
    // Put back so that later tests in the same process do not start programs that log into a
    // folder already removed.
    qputenv("ASAN_OPTIONS", asan);
    qputenv("UBSAN_OPTIONS", ubsan);
}

INSTANTIATE_TEST_SUITE_P(Readers, DamagedFiles, ::testing::ValuesIn(Shards()),
                         [](const ::testing::TestParamInfo<TShard> &info) {
                             // Gives names such as DocxShard0, which can be used to run a single
                             // shard.
                             return std::string(info.param.Reader->Name) + "Shard" + std::to_string(info.param.Shard);
                         });

// The damage must reach the readers: most damaged packages are zips again, and a good share of them still read.
TEST(DamagedFiles, MostDamagedPackagesStillOpenSoTheirPartsAreRead)
{
    QTemporaryDir dir;
    int zips = 0, read = 0;
    for (quint32 i = 0; i < 100; ++i) {
        // Seeds 0 to 99, each with a generator of its own, so the hundred packages are the same on
        // every run and the counts below do not vary by chance.
        std::mt19937 rng(i);
        const QByteArray bytes = PackageCase(DocxParts(), rng);
        zips += mutation::ZipParts(bytes).empty() ? 0 : 1;
        const QString file = dir.filePath("case.docx");
        ASSERT_TRUE(testsupport::WriteFileBytes(file, bytes));
        try {
            // If the constructor throws, nothing is added, so a refused file counts as not read,
            // just like one without paragraphs.
            read += TDocxDocument(file).Paragraphs().empty() ? 0 : 1;
        } catch (const EImportError &) {
        }
    }
    // The limits hold the damage between two extremes. Fewer than 80 zips or 20 readable documents
    // would mean that most cases stop at the container; all 100 readable would mean that the
    // damage hardly reaches what the reader looks at.
    EXPECT_GE(zips, 80);
    EXPECT_GE(read, 20);
    EXPECT_LT(read, 100);
}

// ---- QTI, which stores what it reads ----------------------------------------------------------------------------

class DamagedQti : public QuestionViewTest
{
protected:
    void SetUp() override
    {
        QuestionViewTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for here
        // before going on without what the base would have prepared.
        if (IsSkipped())
            return;
        ASSERT_TRUE(fDir.isValid());
        fSettings.Languages = 1;
    }

    // Imports one case into the same bank and category as the cases before it. The suffix becomes
    // the file's extension, xml or zip. Nothing is caught, so the importer has to report a bad
    // file through Errors(); an exception fails the test.
    void Import(const QByteArray &bytes, const char *suffix)
    {
        TQTIImportOptions options;
        options.Bank = QStringLiteral("BANK1");
        options.Category = 2;
        options.BankDefaults = QuestionBankDefaults(*fBank);
        TQTIImporter importer(options);
        const QString file = fDir.filePath(QStringLiteral("case.") + suffix);
        ASSERT_TRUE(testsupport::WriteFileBytes(file, bytes));
        importer.ImportQTI(file);
        // What was not imported is said.
        EXPECT_TRUE(!importer.Imported().isEmpty() || !importer.Errors().isEmpty());
    }

    void Documents(int shard)
    {
        static const TMutator documents(
            Fixtures({"exchange/qti/bare-items.xml", "exchange/qti/wrapped-latin1.xml", "exchange/qti/prefixed.xml",
                      "exchange/qti/html-editor.xml", "exchange/qti/pictures-package/items/q.xml"}),
            kXmlTokens);
        // The 4 must agree with the Documents lines below, shards 0 to 3. Raising it without
        // adding a line would leave a part of the cases that no test runs.
        mutation::Run({QStringLiteral("QtiDocuments"), 1600, shard, 4}, documents,
                      [&](const QByteArray &input) { Import(input, "xml"); });
    }

    void Packages(int shard)
    {
        static const TMutator packages(Fixtures({"exchange/qti/pictures-package.zip"}), kXmlTokens);
        mutation::Run(
            {QStringLiteral("QtiPackages"), 1200, shard, 3},
            [&](std::mt19937 &rng) { return PackageCase(packages, rng); },
            [&](const QByteArray &input) { Import(input, "zip"); });
    }

    QTemporaryDir fDir;
};

// The test parameter of this class is already the database, so the shard goes into the test's
// name: Documents and 2 make the test DocumentsShard2, which calls Documents(2).
#define TH_QTI_SHARD(kind, n)                                                                                          \
    TEST_P(DamagedQti, kind##Shard##n)                                                                                 \
    {                                                                                                                  \
        kind(n);                                                                                                       \
    }
TH_QTI_SHARD(Documents, 0)
TH_QTI_SHARD(Documents, 1)
TH_QTI_SHARD(Documents, 2)
TH_QTI_SHARD(Documents, 3)
TH_QTI_SHARD(Packages, 0)
TH_QTI_SHARD(Packages, 1)
TH_QTI_SHARD(Packages, 2)

// The readers' damage is the same on either database.
INSTANTIATE_TEST_SUITE_P(Readers, DamagedQti, ::testing::Values(TestBackend::SQLite), TestBackendName);

} // namespace
