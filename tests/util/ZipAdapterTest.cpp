/*
 * Puts the archive adapter through packing, listing and extracting, and compares results with
 * unzip, zip, zipinfo, tar and libzip itself, so that an error shared by its own writer and reader
 * still shows. Tests run in a temporary folder that is also the current one, since relative names
 * are resolved against it. The usual order is to set the archive name and options, fill
 * FilesToProcess, then call Add or Extract and check the code; either call empties that list.
 * Later tests cover refused entries, a full disk, entries that expand too far and peak memory.
 */
#include "util/ZipAdapter.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <QMap>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zip.h>

#include <algorithm>

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace
{

struct RunResult {
    int exitCode;
    QString output;
};

RunResult RunTool(const QString &program, const QStringList &args, const QString &cwd = QString())
{
    QProcess p;
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    // Error output is merged in, so a failed check can print the tool's own message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(30000);
    // A crashed tool has no meaningful exit code; -999 keeps it from being taken for success.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -999, QString::fromUtf8(p.readAll())};
}

// Works in a folder of its own; Add resolves names against the current folder, which is put back afterwards.
class FakeXceedZipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        // Kept before the change, for TearDown to go back to.
        fOldCwd = QDir::currentPath();
        QDir::setCurrent(fDir.path());
        QDir().mkpath("src/sub");
        WriteFileBytes("src/a.txt", "alpha alpha alpha alpha");
        // 5000 equal bytes shrink well, which the compression level test needs to see a smaller
        // size.
        WriteFileBytes("src/b.jpg", QByteArray(5000, 'b'));
        WriteFileBytes("src/sub/c.txt", "gamma");
    }
    // Leaves the temporary folder before fDir is destroyed and removes it; later tests would
    // otherwise start in a folder that no longer exists.
    void TearDown() override { QDir::setCurrent(fOldCwd); }
    QString P(const QString &rel) const { return fDir.filePath(rel); }

    QTemporaryDir fDir;
    QString fOldCwd;
};

QStringList EntryNames(const QString &zipFile)
{
    TFakeXceedZip zip;
    zip.SetZipFileName(zipFile);
    // Called for its effect, not its count: Items is read once the archive has been gone through.
    zip.GetFileCount();
    return zip.Items().ToQStringList();
}

// An archive written straight through libzip, so that it can hold entries no well-behaved tool writes.
void WriteRawZip(const QString &file, const QList<QPair<QByteArray, QByteArray>> &entries)
{
    int err = 0;
    // ZIP_TRUNCATE starts from an empty archive even if the file exists.
    zip_t *z = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto &e : entries) {
        // The last argument, 0, leaves the buffer with the caller. libzip reads it as late as
        // zip_close, so entries must stay alive and unchanged until then.
        zip_source_t *s = zip_source_buffer(z, e.second.constData(), zip_uint64_t(e.second.size()), 0);
        ASSERT_GE(zip_file_add(z, e.first.constData(), s, 0), 0) << e.first.constData();
    }
    ASSERT_EQ(zip_close(z), 0);
}

} // namespace

TEST_F(FakeXceedZipTest, WrittenZipPassesUnzipTestAndKeepsPaths)
{
    TFakeXceedZip zip;
    zip.SetZipFileName(P("out.zip"));
    zip.FilesToProcess().Add("src/*.txt");
    zip.FilesToProcess().Add("src/b.jpg");
    zip.FilesToProcess().Add("src/sub/c.txt");
    ASSERT_EQ(zip.Add(), 0);
    // The list is emptied after a success too, so a second Add must be given its files again.
    EXPECT_EQ(zip.FilesToProcess().Count(), 0);

    // unzip -t unpacks the entries and compares checksums without writing any files.
    const RunResult test = RunTool("unzip", {"-t", P("out.zip")});
    EXPECT_EQ(test.exitCode, 0) << test.output.toStdString();
    QStringList names = EntryNames(P("out.zip"));
    names.sort();
    EXPECT_EQ(names, (QStringList{"src/a.txt", "src/b.jpg", "src/sub/c.txt"}));

    const RunResult content = RunTool("unzip", {"-p", P("out.zip"), "src/sub/c.txt"});
    EXPECT_EQ(content.output, "gamma");
}

// A file held in memory is packed in its place among the files, with the name and permissions a file written from
// it would have, in a zip and in a tar alike; it need not exist on disk.
TEST_F(FakeXceedZipTest, AFileHeldInMemoryIsPackedAsTheFileWouldBe)
{
    for (const QString &archive : {QStringLiteral("held.zip"), QStringLiteral("held.tar")}) {
        SCOPED_TRACE(archive.toStdString());
        TFakeXceedZip zip;
        zip.SetZipFileName(P(archive));
        zip.SetUsePaths(false);
        zip.FilesToProcess().Add("src/a.txt");
        zip.FilesToProcess().Add(P("src/held.txt"));
        zip.FilesToProcess().Add("src/sub/c.txt");
        // The content is tied to the listed path, so both calls use the same name.
        zip.SetFileContent(P("src/held.txt"), "from memory");
        ASSERT_EQ(zip.Add(), 0) << zip.Message().toStdString();
        EXPECT_FALSE(QFile::exists(P("src/held.txt")));
        // Compared unsorted, as the held file must keep its place between the two others.
        EXPECT_EQ(EntryNames(P(archive)), (QStringList{"a.txt", "held.txt", "c.txt"}));
        const QString out = P(QStringLiteral("out-") + archive);
        zip.SetExtractDirectory(out + QLatin1Char('/'));
        ASSERT_EQ(zip.Extract(), 0) << zip.Message().toStdString();
        EXPECT_EQ(ReadFileBytes(out + QStringLiteral("/held.txt")), QByteArray("from memory"));
        // The contents are forgotten with the list: the next Add needs the file itself.
        zip.SetZipFileName(P(QStringLiteral("again-") + archive));
        zip.FilesToProcess().Add(P("src/held.txt"));
        EXPECT_EQ(zip.Add(), -1);
    }
    const RunResult listing = RunTool("zipinfo", {P("held.zip")});
    ASSERT_EQ(listing.exitCode, 0) << listing.output.toStdString();
    const QStringList lines = listing.output.split(QLatin1Char('\n'));
    // Takes the first column of the zipinfo line that ends with the name, such as "-rw-r--r--". A
    // name not listed gives an empty text, which would make two missing entries look equal; the
    // "-rw" check further down rules that out.
    const auto mode = [&](const QString &name) {
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &l) { return l.endsWith(name); });
        return line == lines.end() ? QString() : line->section(QLatin1Char(' '), 0, 0);
    };
    EXPECT_EQ(mode("held.txt"), mode("a.txt")) << listing.output.toStdString();
    EXPECT_TRUE(mode("held.txt").startsWith("-rw")) << listing.output.toStdString();
}

TEST_F(FakeXceedZipTest, WithoutPathsEntriesHaveBareNames)
{
    TFakeXceedZip zip;
    zip.SetZipFileName(P("flat.zip"));
    zip.SetUsePaths(false);
    zip.FilesToProcess().Add(P("src/sub/c.txt")); // absolute names are fine as well
    zip.FilesToProcess().Add("src/a.txt");
    ASSERT_EQ(zip.Add(), 0);
    QStringList names = EntryNames(P("flat.zip"));
    names.sort();
    EXPECT_EQ(names, (QStringList{"a.txt", "c.txt"}));
}

TEST_F(FakeXceedZipTest, EmptyFileListWritesAValidEmptyArchive)
{
    TFakeXceedZip zip;
    zip.SetZipFileName(P("empty.zip"));
    ASSERT_EQ(zip.Add(), 0);
    ASSERT_TRUE(QFile::exists(P("empty.zip")));
    EXPECT_EQ(zip.GetFileCount(), 0);
    int err = 0;
    // ZIP_CHECKCONS adds consistency checks on opening, so a file that merely exists does not
    // pass.
    zip_t *z = zip_open(QFile::encodeName(P("empty.zip")).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    ASSERT_NE(z, nullptr) << err;
    EXPECT_EQ(zip_get_num_entries(z, 0), 0);
    zip_discard(z);
}

TEST_F(FakeXceedZipTest, CompressionLevelChoosesStoredOrDeflated)
{
    struct Case {
        int level;
        zip_uint16_t method;
    };
    // Level 0 means stored; 1, 6 and 9 all give the same method, so among them the level does not
    // change how the entry has to be read.
    for (const Case c :
         {Case{0, ZIP_CM_STORE}, Case{1, ZIP_CM_DEFLATE}, Case{6, ZIP_CM_DEFLATE}, Case{9, ZIP_CM_DEFLATE}}) {
        const QString file = P(QString("level%1.zip").arg(c.level));
        TFakeXceedZip zip;
        zip.SetZipFileName(file);
        zip.SetCompression(c.level);
        zip.FilesToProcess().Add("src/b.jpg");
        ASSERT_EQ(zip.Add(), 0);
        int err = 0;
        zip_t *z = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &err);
        ASSERT_NE(z, nullptr);
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(z, 0, 0, &st), 0);
        EXPECT_EQ(st.comp_method, c.method) << "level " << c.level;
        if (c.method == ZIP_CM_DEFLATE) {
            EXPECT_LT(st.comp_size, st.size) << "level " << c.level;
        }
        zip_discard(z);
    }
}

TEST_F(FakeXceedZipTest, StoredExtensionsAreStoredAndTheRestDeflated)
{
    // The last extension decides: "inner.ZIP" is stored, while "inner.arj.txt" is deflated
    // although its name holds ".arj". All three files go into one archive, so the choice is made
    // per entry.
    WriteFileBytes("src/inner.ZIP", QByteArray(5000, 'z'));
    WriteFileBytes("src/inner.arj.txt", QByteArray(5000, 't'));
    TFakeXceedZip zip;
    zip.SetZipFileName(P("stored.zip"));
    zip.SetUsePaths(false);
    EXPECT_EQ(zip.StoredExtensions(), ".ZIP;.LZH;.ARC;.ARJ;.ZOO");
    for (const char *f : {"src/inner.ZIP", "src/inner.arj.txt", "src/b.jpg"})
        zip.FilesToProcess().Add(f);
    ASSERT_EQ(zip.Add(), 0);
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(P("stored.zip")).constData(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr);
    const QMap<QString, zip_uint16_t> expected = {
        {"inner.ZIP", ZIP_CM_STORE}, {"inner.arj.txt", ZIP_CM_DEFLATE}, {"b.jpg", ZIP_CM_DEFLATE}};
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat(z, it.key().toUtf8().constData(), 0, &st), 0) << it.key().toStdString();
        EXPECT_EQ(st.comp_method, it.value()) << it.key().toStdString();
    }
    zip_discard(z);
}

TEST_F(FakeXceedZipTest, AddFailuresGiveMinusOneAndClearTheList)
{
    {
        TFakeXceedZip zip;
        zip.SetZipFileName(P("x.zip"));
        zip.FilesToProcess().Add("src/missing.txt");
        EXPECT_EQ(zip.Add(), -1);
        EXPECT_EQ(zip.FilesToProcess().Count(), 0);
    }
    // These two modes are refused even though the listed file exists, and no empty archive is left
    // behind.
    for (TXcdCommand mode : {xecFreshen, xecUpdate}) {
        TFakeXceedZip zip;
        zip.SetZipFileName(P("y.zip"));
        zip.FilesToProcess().Add("src/a.txt");
        EXPECT_EQ(zip.Add(mode), -1);
        EXPECT_EQ(zip.FilesToProcess().Count(), 0);
        EXPECT_FALSE(QFile::exists(P("y.zip")));
    }
    {
        TFakeXceedZip zip; // cabinets cannot be written here
        zip.SetZipFileName(P("z.cab"));
        zip.FilesToProcess().Add("src/a.txt");
        EXPECT_EQ(zip.Add(), -1);
    }
}

TEST_F(FakeXceedZipTest, ReadsZipMadeByZipCommand)
{
    const RunResult made = RunTool("zip", {"-r", "-q", P("tool.zip"), "src"}, fDir.path());
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();

    TFakeXceedZip zip;
    zip.SetZipFileName(P("tool.zip"));
    EXPECT_EQ(zip.GetFileCount(), 5); // src/, src/sub/ and three files
    EXPECT_TRUE(zip.Items().ToQStringList().contains("src/sub/c.txt"));

    zip.SetExtractDirectory(P("out"));
    ASSERT_EQ(zip.Extract(), 0);
    EXPECT_EQ(ReadFileBytes(P("out/src/a.txt")), "alpha alpha alpha alpha");
    EXPECT_EQ(ReadFileBytes(P("out/src/b.jpg")), QByteArray(5000, 'b'));
    EXPECT_EQ(ReadFileBytes(P("out/src/sub/c.txt")), "gamma");
}

TEST_F(FakeXceedZipTest, ExtractMasksAndResultCodes)
{
    RunTool("zip", {"-r", "-q", P("tool.zip"), "src"}, fDir.path());
    struct Case {
        const char *name;
        QStringList masks;
        bool usePaths;
        int expected;
        QStringList present;
    };
    // The code tells how the masks fared: 0 when each took something, 40 when one took nothing
    // new, 140 when no entry was chosen. With "*.txt" then "a.txt", the first mask takes both text
    // files, the second has nothing left to add, and the result is 40 although both are written.
    const Case cases[] = {
        {"mask on bare name", {"*.txt"}, false, 0, {"a.txt", "c.txt"}},
        {"mask with folder", {"src/sub/*"}, true, 0, {"src/sub/c.txt"}},
        {"one mask matches nothing", {"*.jpg", "*.doc"}, false, 40, {"b.jpg"}},
        {"second mask finds nothing new", {"*.txt", "a.txt"}, false, 40, {"a.txt", "c.txt"}},
        {"nothing tagged", {"*.doc"}, true, 140, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A folder of its own per case, so files from an earlier one cannot satisfy or spoil the
        // checks.
        const QString out = P(QString("x%1").arg(n++));
        TFakeXceedZip zip;
        zip.SetZipFileName(P("tool.zip"));
        zip.SetExtractDirectory(out);
        zip.SetUsePaths(c.usePaths);
        for (const QString &m : c.masks)
            zip.FilesToProcess().Add(m);
        EXPECT_EQ(zip.Extract(), c.expected) << c.name;
        EXPECT_EQ(zip.FilesToProcess().Count(), 0) << c.name;
        for (const QString &f : c.present)
            EXPECT_TRUE(QFile::exists(out + "/" + f)) << c.name << " " << f.toStdString();
        if (c.present.isEmpty()) {
            EXPECT_TRUE(QDir(out).isEmpty()) << c.name;
        }
    }
}

TEST_F(FakeXceedZipTest, OverwriteOnlyWithAlways)
{
    // -j drops the folder, so the entry is plain "a.txt" and meets the old file written below.
    RunTool("zip", {"-j", "-q", P("one.zip"), "src/a.txt"}, fDir.path());
    struct Case {
        TXcdOverwrite mode;
        int expected;
        QByteArray content;
    };
    // xowAsk ends like xowNever: the old file stays, the code is 40 and PreventedOverwrite is set.
    for (const Case &c :
         {Case{xowAsk, 40, "old"}, Case{xowNever, 40, "old"}, Case{xowAlways, 0, "alpha alpha alpha alpha"}}) {
        const QString out = P(QString("ow%1").arg(int(c.mode)));
        QDir().mkpath(out);
        WriteFileBytes(out + "/a.txt", "old");
        TFakeXceedZip zip;
        zip.SetZipFileName(P("one.zip"));
        zip.SetExtractDirectory(out);
        zip.SetOverwrite(c.mode);
        EXPECT_EQ(zip.Extract(), c.expected) << int(c.mode);
        EXPECT_EQ(zip.PreventedOverwrite(), c.mode != xowAlways);
        EXPECT_EQ(ReadFileBytes(out + "/a.txt"), c.content) << int(c.mode);
    }
}

// On a full disk neither a gzipped archive nor an extracted file that replaces an old one takes the old one's
// place half-written: the old one stays and nothing is left beside it.
TEST_F(FakeXceedZipTest, AFullDiskKeepsTheOldArchiveAndTheOldExtractedFile)
{
    // Random bytes do not compress, so 8000 of them stay far above the limit of 1024 set below,
    // packed or not.
    QByteArray noise(8000, '\0');
    for (char &c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    WriteFileBytes(P("src/noise.bin"), noise);
    // Packed before the limit applies, as this archive would itself exceed it.
    RunTool("zip", {"-j", "-q", P("noise.zip"), "src/noise.bin"}, fDir.path());
    QDir().mkpath(P("full"));
    WriteFileBytes(P("full/archive.tgz"), "old archive");
    WriteFileBytes(P("full/noise.bin"), "old file");
    // Declared outside the block, so the results can be checked after the limit object is gone.
    int added = 0, extracted = 0;
    QString message;
    {
        const testsupport::TFileSizeLimit limit(1024);
        ASSERT_TRUE(limit.Active());
        TFakeXceedZip gz;
        gz.SetZipFileName(P("full/archive.tgz"));
        gz.FilesToProcess().Add("src/noise.bin");
        added = gz.Add();
        TFakeXceedZip unzip;
        unzip.SetZipFileName(P("noise.zip"));
        unzip.SetExtractDirectory(P("full"));
        unzip.SetOverwrite(xowAlways);
        extracted = unzip.Extract();
        message = unzip.Message();
    }
    EXPECT_EQ(added, -1);
    EXPECT_EQ(extracted, -1);
    EXPECT_TRUE(message.contains("\"noise.bin\"") && message.contains("the disk is full")) << message.toStdString();
    EXPECT_EQ(ReadFileBytes(P("full/archive.tgz")), "old archive");
    EXPECT_EQ(ReadFileBytes(P("full/noise.bin")), "old file");
    // Hidden files are listed too, so a leftover temporary file would show.
    EXPECT_EQ(QDir(P("full")).entryList(QDir::Files | QDir::Hidden), QStringList({"archive.tgz", "noise.bin"}));
}

TEST_F(FakeXceedZipTest, EntriesLeavingTheFolderAreRefused)
{
    // The names climb out with "..", start at the root, climb out after an ordinary folder, or use
    // a backslash; "ok.txt" shows that a refused entry does not stop the rest.
    WriteRawZip(P("evil.zip"), {{"../evil", "x"},
                                {"/tmp/abs-evil-utilb", "x"},
                                {"good/../../evil2", "x"},
                                {"..\\evil3", "x"},
                                {"ok.txt", "fine"}});
    // Two levels deep, so a name such as "good/../../evil2" would land in target, still inside the
    // temporary folder, where the checks below look.
    const QString out = P("target/inner");
    TFakeXceedZip zip;
    zip.SetZipFileName(P("evil.zip"));
    zip.SetExtractDirectory(out);
    // -1 reports the refusals even though "ok.txt" is written.
    EXPECT_EQ(zip.Extract(), -1);
    EXPECT_EQ(ReadFileBytes(out + "/ok.txt"), "fine");
    EXPECT_FALSE(QFile::exists(P("target/evil")));
    EXPECT_FALSE(QFile::exists(P("target/evil2")));
    EXPECT_FALSE(QFile::exists(P("target/evil3")));
    EXPECT_FALSE(QFile::exists("/tmp/abs-evil-utilb"));
    // An absolute name is not moved under the extraction folder either.
    EXPECT_FALSE(QFile::exists(out + "/tmp/abs-evil-utilb"));
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"ok.txt"});
}

TEST_F(FakeXceedZipTest, LinksInArchiveOrFolderDoNotCarryFilesOutside)
{
    // An archive holding a link to a folder outside, then a file "through" it (zip -y stores the link itself).
    QDir().mkpath(P("outside"));
    QDir().mkpath(P("pack"));
    ASSERT_TRUE(QFile::link(P("outside"), P("pack/link")));
    WriteFileBytes(P("pack/plain.txt"), "p");
    ASSERT_EQ(RunTool("zip", {"-y", "-q", P("links.zip"), "link", "plain.txt"}, P("pack")).exitCode, 0);
    {
        TFakeXceedZip zip;
        zip.SetZipFileName(P("links.zip"));
        zip.SetExtractDirectory(P("e1"));
        // The link entry is refused and not recreated; the plain file beside it still comes out.
        EXPECT_EQ(zip.Extract(), -1);
        EXPECT_FALSE(QFileInfo(P("e1/link")).isSymLink());
        EXPECT_TRUE(QFile::exists(P("e1/plain.txt")));
    }
    // A link that already sits in the extraction folder.
    QDir().mkpath(P("e2"));
    ASSERT_TRUE(QFile::link(P("outside"), P("e2/link")));
    // A file directly behind the link, a file that needs a new folder there, and a bare folder
    // entry: three ways to create something outside. "kept/in.txt" stays within the extraction
    // folder.
    WriteRawZip(
        P("through.zip"),
        {{"link/planted.txt", "x"}, {"link/made/planted.txt", "x"}, {"link/folder/", ""}, {"kept/in.txt", "i"}});
    TFakeXceedZip zip;
    zip.SetZipFileName(P("through.zip"));
    zip.SetExtractDirectory(P("e2"));
    EXPECT_EQ(zip.Extract(), -1);
    // Neither files nor folders appear at the far end of the link; what stays inside is still written.
    EXPECT_EQ(QDir(P("outside")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(ReadFileBytes(P("e2/kept/in.txt")), "i");
}

TEST_F(FakeXceedZipTest, ExtractErrorsAndUnimplementedModes)
{
    WriteRawZip(P("one.zip"), {{"a.txt", "a"}});
    WriteFileBytes(P("blocker"), "file");
    {
        TFakeXceedZip zip;
        zip.SetZipFileName(P("one.zip"));
        // No folder can be made beneath a plain file, so the extraction folder cannot be prepared;
        // that has its own code, 400, apart from the general -1.
        zip.SetExtractDirectory(P("blocker/sub"));
        EXPECT_EQ(zip.Extract(), 400);
    }
    {
        WriteFileBytes(P("notzip.zip"), "this is no archive");
        TFakeXceedZip zip;
        zip.SetZipFileName(P("notzip.zip"));
        zip.SetExtractDirectory(P("e"));
        EXPECT_EQ(zip.Extract(), -1);
        // A file that is no archive counts 0 entries, the same as an empty archive, so the count
        // alone does not tell them apart.
        EXPECT_EQ(zip.GetFileCount(), 0);
    }
    for (TXcdCommand mode : {xecFreshen, xecUpdate}) {
        TFakeXceedZip zip;
        zip.SetZipFileName(P("one.zip"));
        zip.FilesToProcess().Add("*");
        // Extract throws for these modes, whereas Add returns -1; the list is emptied on this way
        // out too.
        EXPECT_THROW(zip.Extract(mode), EFakeXceedZipNotImplemented);
        EXPECT_EQ(zip.FilesToProcess().Count(), 0);
    }
    {
        TFakeXceedZip zip; // an empty extraction folder means the current one
        zip.SetZipFileName(P("one.zip"));
        EXPECT_EQ(zip.Extract(), 0);
        // SetUp made the temporary folder current, so the entry lands there.
        EXPECT_EQ(ReadFileBytes(P("a.txt")), "a");
    }
}

TEST_F(FakeXceedZipTest, TgzIsWrittenAsGzippedTarAndReadBack)
{
    TFakeXceedZip zip;
    zip.SetZipFileName(P("archive.tgz"));
    zip.FilesToProcess().Add("src/a.txt");
    zip.FilesToProcess().Add("src/sub/c.txt");
    ASSERT_EQ(zip.Add(), 0);
    EXPECT_EQ(TFakeXceedZip::DetectArchiveType(P("archive.tgz")), xatGzippedTar);

    // -t lists the names and -z unpacks gzip first, so tar confirms both layers.
    const RunResult listing = RunTool("tar", {"-tzf", P("archive.tgz")});
    ASSERT_EQ(listing.exitCode, 0) << listing.output.toStdString();
    EXPECT_EQ(listing.output.split('\n', Qt::SkipEmptyParts), (QStringList{"src/a.txt", "src/sub/c.txt"}));

    // Renamed, the content still tells the type.
    QFile::copy(P("archive.tgz"), P("renamed.bin"));
    TFakeXceedZip reader;
    reader.SetZipFileName(P("renamed.bin"));
    EXPECT_EQ(TFakeXceedZip::DetectArchiveType(P("renamed.bin")), xatGzippedTar);
    reader.SetExtractDirectory(P("t"));
    ASSERT_EQ(reader.Extract(), 0);
    EXPECT_EQ(ReadFileBytes(P("t/src/sub/c.txt")), "gamma");
}

TEST_F(FakeXceedZipTest, DetectsTypeByNameThenContent)
{
    WriteRawZip(P("zipdata.bin"), {{"a", "a"}});
    WriteFileBytes(P("plain.dat"), "neither");
    struct Case {
        QString file;
        TXcdArchiveType forced;
        TXcdArchiveType expected;
    };
    // The files with a known extension do not exist, so the name alone decides for them. ".tar.gz"
    // has to win over ".gz", or "a.tar.gz" would pass as xatGzip. "zipdata.bin" is known by its
    // content, a file that gives no clue or is missing falls back to xatZip, and a type given by
    // the caller beats the extension.
    const Case cases[] = {
        {P("a.ZIP"), xatAuto, xatZip},       {P("a.jar"), xatAuto, xatZip},           {P("a.tar"), xatAuto, xatTar},
        {P("a.gz"), xatAuto, xatGzip},       {P("a.tar.gz"), xatAuto, xatGzippedTar}, {P("a.cab"), xatAuto, xatCab},
        {P("zipdata.bin"), xatAuto, xatZip}, {P("plain.dat"), xatAuto, xatZip},       {P("missing"), xatAuto, xatZip},
        {P("a.zip"), xatTar, xatTar},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFakeXceedZip::DetectArchiveType(c.file, c.forced), c.expected) << c.file.toStdString();
}

namespace
{

// A file of the given size made a megabyte at a time: zeros, or letters that pack about two to one.
void WriteLargeFile(const QString &path, qint64 size, bool letters)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray chunk(1024 * 1024, '\0');
    // A fixed start gives the same letters on each run.
    quint32 seed = 1;
    for (qint64 done = 0; done < size; done += chunk.size()) {
        if (letters)
            for (char &c : chunk) {
                // Unsigned arithmetic wraps on overflow, which this generator relies on.
                seed = seed * 1103515245u + 12345u;
                // The low bits of such a generator repeat quickly, hence the shift. Sixteen
                // letters carry 4 bits in an 8-bit byte, which gives the ratio of two to one.
                c = char('a' + (seed >> 16) % 16);
            }
        // The last chunk is cut to what remains: a file of 512 KB is written as one half chunk.
        ASSERT_EQ(f.write(chunk.left(qsizetype(std::min<qint64>(chunk.size(), size - done)))),
                  std::min<qint64>(chunk.size(), size - done));
    }
}

// The highest resident size so far, in kilobytes on Linux. It never falls, so the difference of
// two readings shows how far the peak has grown, not what is in use at the moment.
long PeakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST_F(FakeXceedZipTest, AnEntryThatExpandsPastTheLimitsIsRefusedByNameAndTheRestIsExtracted)
{
    // 64 MB of zeros packs into some 64 KB: far past the ratio; a small blank file packs as tight but is harmless.
    WriteLargeFile("src/bomb.bin", 64 * 1024 * 1024, false);
    WriteLargeFile("src/blank.txt", 512 * 1024, false);
    for (const char *archiveName : {"bomb.zip", "bomb.tgz", "bomb.tar", "bomb.gz"}) {
        const QString archive = P(archiveName);
        // The gzip case packs a single file, so the companion files and their checks are left out.
        const bool single = QString(archiveName).endsWith(".gz");
        TFakeXceedZip writer;
        writer.SetZipFileName(archive);
        writer.FilesToProcess().Add("src/bomb.bin");
        if (!single) {
            writer.FilesToProcess().Add("src/blank.txt");
            writer.FilesToProcess().Add("src/a.txt");
        }
        ASSERT_EQ(writer.Add(), 0) << archiveName;
        const QString out = P(QString("out-") + archiveName);
        TFakeXceedZip zip;
        zip.SetZipFileName(archive);
        zip.SetExtractDirectory(out);
        if (QString(archiveName).endsWith(".tar")) {
            // Stored without compression the entry is within the limits.
            EXPECT_EQ(zip.Extract(), 0) << archiveName;
            EXPECT_EQ(QFileInfo(out + "/src/bomb.bin").size(), 64 * 1024 * 1024);
            EXPECT_TRUE(zip.Message().isEmpty());
            continue;
        }
        // One refused entry sets -1 for the whole call, though the other entries are written.
        EXPECT_EQ(zip.Extract(), -1) << archiveName;
        // A gzip file's one entry is named after the archive.
        EXPECT_TRUE(zip.Message().contains(single ? "\"bomb\"" : "\"src/bomb.bin\""))
            << archiveName << ": " << zip.Message().toStdString();
        // No part of the refused entry may be left, not even bytes written before the limit was
        // reached.
        EXPECT_FALSE(QFile::exists(out + (single ? "/bomb" : "/src/bomb.bin"))) << archiveName;
        if (!single) {
            EXPECT_EQ(QFileInfo(out + "/src/blank.txt").size(), 512 * 1024) << archiveName;
            EXPECT_EQ(ReadFileBytes(out + "/src/a.txt"), "alpha alpha alpha alpha") << archiveName;
        }
    }
}

TEST_F(FakeXceedZipTest, ALargeEntryIsWrittenWithoutBeingHeldInMemory)
{
    constexpr qint64 size = 48 * 1024 * 1024;
    // Letters and not zeros: at about two to one the entry stays within the expansion limits,
    // while zeros would be refused as in the test above.
    WriteLargeFile("src/large.txt", size, true);
    TFakeXceedZip writer;
    writer.SetZipFileName(P("large.zip"));
    writer.FilesToProcess().Add("src/large.txt");
    ASSERT_EQ(writer.Add(), 0);
    // Each case runs in a process of its own, so the peak is this case's.
    const long before = PeakResidentKb();
    TFakeXceedZip zip;
    zip.SetZipFileName(P("large.zip"));
    zip.SetExtractDirectory(P("large"));
    ASSERT_EQ(zip.Extract(), 0);
    EXPECT_EQ(QFileInfo(P("large/src/large.txt")).size(), size);
    // 16 * 1024 is in kilobytes, so 16 MB, a third of the 48 MB entry: room for buffers, but too
    // little to hold the entry whole.
    EXPECT_LT(PeakResidentKb() - before, 16 * 1024) << "the peak memory grew by about the entry's size";
}
