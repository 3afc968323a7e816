// A small package may hold one XML document of a gigabyte (blanks pack 1000:1). Whatever reads it must refuse it
// or read it within bounded memory; each case runs in a helper of its own under a cap on its memory, so that a
// reader that holds the document whole ends the helper and not the machine.
#include "exchange/office/DocxReader.h"
#include "exchange/office/SheetReader.h"
#include "exchange/qti/Importer.h"
#include "tests/common/TestSupport.h"
#include "tests/exchange/PackageTestSupport.h"
#include "util/Package.h"
#include "util/XmlGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstring>

namespace
{

// The document: its head, that many blanks, its tail, made as libzip asks for the bytes and never held whole.
struct TBlankDocument {
    QByteArray Head;
    qint64 Blanks = 0;
    QByteArray Tail;
    // The read position, counted from the first byte of Head. It runs from 0 to Size(), and
    // BlankSource sets it back to 0 on each open.
    qint64 At = 0;
    zip_error_t Error{};

    qint64 Size() const { return Head.size() + Blanks + Tail.size(); }
    // Copies the bytes from At on into out.
    zip_int64_t Fill(char *out, zip_uint64_t wanted)
    {
        const qint64 n = std::min<qint64>(qint64(wanted), Size() - At);
        // One request may span Head, blanks and Tail, so each pass copies from the one piece that
        // at lies in and stops at its border. With 3 bytes of Head, 5 blanks and 4 of Tail, a
        // request for 10 takes 3, then 5, then 2; the next call takes the last 2, and the one
        // after returns 0, which libzip takes as the end of the data.
        for (qint64 done = 0; done < n;) {
            const qint64 at = At + done;
            qint64 take = 0;
            if (at < Head.size()) {
                take = std::min(n - done, Head.size() - at);
                std::memcpy(out + done, Head.constData() + at, size_t(take));
            } else if (at < Head.size() + Blanks) {
                take = std::min(n - done, Head.size() + Blanks - at);
                std::memset(out + done, ' ', size_t(take));
            } else {
                const qint64 t = at - Head.size() - Blanks;
                take = std::min(n - done, Tail.size() - t);
                std::memcpy(out + done, Tail.constData() + t, size_t(take));
            }
            done += take;
        }
        At += n;
        return n;
    }
};

// libzip calls this for each step of reading the entry, with the document given to
// zip_source_function as state. The document belongs to the caller, so CLOSE and FREE release
// nothing, and it has to live until the archive is closed or discarded.
zip_int64_t BlankSource(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *doc = static_cast<TBlankDocument *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        doc->At = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return doc->Fill(static_cast<char *>(data), length);
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *stat = static_cast<zip_stat_t *>(data);
        zip_stat_init(stat);
        stat->size = zip_uint64_t(doc->Size());
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&doc->Error, data, length);
    case ZIP_SOURCE_SUPPORTS:
        // The list ends with -1, as the function takes a variable number of arguments. No seek is
        // offered, so libzip can read the document only from front to back.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&doc->Error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// The parts, then the document deflated as it is made, then noise stored as it is: enough noise that the package
// stays within the unpack limits' ratio, as a picture of its size would.
bool WriteLargePackage(const QString &fileName, const packagetest::TParts &parts, const QString &documentPart,
                       TBlankDocument &document, qint64 noiseBytes)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return false;
    // libzip reads the buffers in zip_close, so they are held here until the function ends. The
    // vector gets its full size at once, one slot for each part and the last for the noise.
    std::vector<QByteArray> kept(parts.size() + 1);
    const auto add = [&](const QString &name, zip_source_t *src, zip_int32_t method) {
        const zip_int64_t index = src ? zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        // zip_file_add takes over the source only when it succeeds, so after a failure it is freed
        // here; zip_source_free does nothing for a null source.
        if (index < 0) {
            zip_source_free(src);
            return false;
        }
        return zip_set_file_compression(z, zip_uint64_t(index), method, 1) == 0;
    };
    bool ok = true;
    for (size_t i = 0; ok && i < parts.size(); ++i) {
        kept[i] = parts[i].second;
        ok = add(parts[i].first, zip_source_buffer(z, kept[i].constData(), zip_uint64_t(kept[i].size()), 0),
                 ZIP_CM_DEFLATE);
    }
    zip_error_init(&document.Error);
    ok = ok && add(documentPart, zip_source_function(z, BlankSource, &document), ZIP_CM_DEFLATE);
    QByteArray &noise = kept.back();
    noise.resize(noiseBytes);
    // The fixed seed gives the same noise in each run. The fill counts whole 32-bit words: 11 MB
    // of noise is 2,883,584 of them.
    QRandomGenerator random(73);
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    ok = ok && add(QStringLiteral("media/noise.bin"),
                   zip_source_buffer(z, noise.constData(), zip_uint64_t(noise.size()), 0), ZIP_CM_STORE);
    // The packing happens in zip_close, which is skipped when an entry could not be added. A
    // failed zip_close leaves the archive open, so both ways end in zip_discard.
    if (!ok || zip_close(z) != 0) {
        zip_discard(z);
        return false;
    }
    return true;
}

// 900 MB of blanks are more than the cap of 768 MB, so a reader that holds the document whole runs
// into the cap even at one byte a character.
constexpr qint64 kBlanks = 900LL * 1024 * 1024;
constexpr quint64 kCapMb = 768;

// Suffix names the file, picks the parts that go around the document and tells the helper which
// reader to use. Head and Tail go before and after the blanks, and Part is the document's path in
// the zip, which the message must name.
struct TLargeCase {
    const char *Name;
    const char *Suffix;
    const char *Part;
    const char *Head;
    const char *Tail;
};

void PrintTo(const TLargeCase &c, std::ostream *os)
{
    *os << c.Name;
}

// In each case the blanks fall between two elements, where XML allows them, so head, blanks and
// tail together are well-formed and the refusal must come from the size.
const TLargeCase kCases[] = {
    {"QtiPackage", "zip", "items/q.xml",
     "<questestinterop><item ident=\"x\" title=\"t\"><presentation><material><mattext>Q</mattext></material>",
     "</presentation></item></questestinterop>"},
    {"WordDocument", "docx", "word/document.xml",
     "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r>"
     "<w:t>Q</w:t></w:r></w:p>",
     "</w:body></w:document>"},
    {"ExcelSheet", "xlsx", "xl/worksheets/sheet1.xml",
     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\">"
     "<c r=\"A1\" t=\"inlineStr\"><is><t>Q</t></is></c></row>",
     "</sheetData></worksheet>"},
};

// The helper: reads the file as the kind's import does, under the cap, and writes what it was told.
TH_TEST_CHILD(ReadLargeDocument)
{
    const QString kind = arguments.value(0), file = arguments.value(1);
    // The cap is set before the reader is made. When it cannot be set, exit code 2 makes the test
    // fail instead of letting the read go on without a bound.
    const testsupport::TMemoryCap cap(kCapMb);
    if (!cap.Active())
        return 2;
    QString said;
    if (kind == QLatin1String("zip")) {
        TQTIImporter importer({});
        importer.ImportQTI(file);
        said = importer.Errors().join(QLatin1Char('\n'));
    } else if (kind == QLatin1String("docx")) {
        // The braces matter: TDocxDocument(file) would declare a new variable named file instead
        // of building a document from the path.
        said = packagetest::ImportErrorOf([&] { TDocxDocument{file}; });
    } else {
        said = packagetest::ImportErrorOf([&] { TXlsxReader().ReadFirstSheet(file); });
    }
    std::fputs(said.toUtf8().constData(), stdout);
    return 0;
}

class LargeDocument : public ::testing::TestWithParam<TLargeCase>
{
};

TEST_P(LargeDocument, IsRefusedNamingTheLimitWithinBoundedMemory)
{
    const TLargeCase &c = GetParam();
    QTemporaryDir dir;
    packagetest::TParts parts;
    if (QByteArray(c.Suffix) == "docx") {
        parts = packagetest::PackageStart(c.Part, "application/vnd.openxmlformats-officedocument.wordprocessingml."
                                                  "document.main+xml");
    } else if (QByteArray(c.Suffix) == "xlsx") {
        // For Excel the main part is the small workbook. It leads through rId1 to
        // worksheets/sheet1.xml, relative to xl/, which is the large sheet in c.Part.
        parts = packagetest::PackageStart("xl/workbook.xml", "application/vnd.openxmlformats-officedocument."
                                                             "spreadsheetml.sheet.main+xml");
        parts.push_back({"xl/workbook.xml",
                         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\""
                         "http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet "
                         "name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"});
        parts.push_back({"xl/_rels/workbook.xml.rels",
                         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"});
    }
    const QString file = dir.filePath(QStringLiteral("large.") + c.Suffix);
    TBlankDocument document{c.Head, kBlanks, c.Tail};
    // Packed about 80:1, within the limits of what may be unpacked.
    ASSERT_TRUE(WriteLargePackage(file, parts, c.Part, document, 11LL * 1024 * 1024));
    ASSERT_LT(QFileInfo(file).size(), 16LL * 1024 * 1024);

    auto helper = testsupport::StartTestChild("ReadLargeDocument", {c.Suffix, file});
    ASSERT_TRUE(helper);
    ASSERT_TRUE(helper->waitForFinished(120000)) << "the read did not end within two minutes";
    // A helper that breaks down for want of memory does not exit normally, so that case is told
    // apart from exit code 2, which means that the cap was not set.
    ASSERT_EQ(helper->exitStatus(), QProcess::NormalExit)
        << "the read ended the helper under its cap of " << kCapMb << " MB";
    ASSERT_EQ(helper->exitCode(), 0);
    const QString said = QString::fromUtf8(helper->readAllStandardOutput());
    EXPECT_TRUE(said.contains(QStringLiteral("The file \"%1\" cannot be read").arg(file))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("the document is larger than 64 MB, far larger than any real one, and is "
                                             "not read (%1)")
                                  .arg(c.Part)))
        << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Packages, LargeDocument, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TLargeCase> &info) { return std::string(info.param.Name); });

TEST(LargeDocument, TheLimitIsKeptAtTheUnpackLayerForZipsAndFolders)
{
    QTemporaryDir dir;
    const QString refused =
        QStringLiteral("the document is larger than 64 MB, far larger than any real one, and is not read (%1).");
    // A part one byte over the limit is refused before it is read, whole or as a stream.
    TBlankDocument over{"<a>", kMaxXmlDocumentBytes - 6, "</a>"};
    const QString zip = dir.filePath("over.zip");
    // 3 bytes of head, the limit less 6 of blanks and 4 of tail make the limit plus 1.
    ASSERT_TRUE(WriteLargePackage(zip, {}, "over.xml", over, 1024 * 1024));
    const TZipPackage package(zip);
    EXPECT_TRUE(packagetest::ImportErrorOf([&] { package.ReadXml("over.xml"); }).endsWith(refused.arg("over.xml")));
    EXPECT_TRUE(packagetest::ImportErrorOf([&] { package.OpenXml("over.xml"); }).endsWith(refused.arg("over.xml")));
    // In a folder, a file of the limit is read and one byte more is not.
    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile big(folder + "/doc.xml");
    // The file needs no real XML, as ReadXml gives back the bytes and only their number is
    // checked.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(kMaxXmlDocumentBytes));
    big.close();
    const TFolderPackage loose(folder);
    EXPECT_EQ(loose.ReadXml("doc.xml").size(), kMaxXmlDocumentBytes);
    ASSERT_TRUE(big.resize(kMaxXmlDocumentBytes + 1));
    EXPECT_TRUE(packagetest::ImportErrorOf([&] { loose.ReadXml("doc.xml"); }).endsWith(refused.arg("doc.xml")));
    // The loose QTI document is held to the same limit.
    TQTIImporter importer({});
    // The file still has the limit plus one byte from the step before. This message starts with
    // the file's name and has no part in brackets at its end.
    EXPECT_FALSE(importer.ImportQTI(folder + "/doc.xml"));
    EXPECT_EQ(importer.Errors().value(0),
              "doc.xml: the document is larger than 64 MB, far larger than any real one, and is not read.");
}

} // namespace
