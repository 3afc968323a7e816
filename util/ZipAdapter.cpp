#include "util/ZipAdapter.h"
#include "util/OvPathFunctions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace
{

// One entry as stored in an archive.
struct TArchiveEntry {
    QString Name;
    bool Directory = false;
    bool Link = false; // links and any other special entry
    qint64 Index = -1; // zip index
    QByteArray Data;   // tar and gzip data, read with the listing
};

// One file to write.
struct TSourceFile {
    QString Path;
    QString EntryName;
    // The file's bytes when they are held in memory, not read from Path.
    std::optional<QByteArray> Content;
};

struct ZipCloser {
    void operator()(zip_t *z) const
    {
        if (z)
            zip_discard(z);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

class TArchiveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// ---- compression levels -----------------------------------------------------------------------------------

int DeflateLevel(int compression)
{
    if (compression <= 0)
        return 0;
    if (compression <= 2)
        return 1;
    if (compression <= 4)
        return 3;
    if (compression >= 8)
        return 9;
    return 6;
}

// ---- tar ----------------------------------------------------------------------------------------------------

void PutOctal(char *field, int width, quint64 value)
{
    const QByteArray digits = QByteArray::number(value, 8).rightJustified(width - 1, '0');
    memcpy(field, digits.constData(), size_t(width - 1));
    field[width - 1] = '\0';
}

QByteArray TarHeader(const QByteArray &name, quint64 size, qint64 mtime, char type)
{
    QByteArray header(512, '\0');
    char *h = header.data();
    QByteArray base = name, prefix;
    if (base.size() > 100) {
        const qsizetype cut = base.lastIndexOf('/', 155);
        if (cut <= 0 || base.size() - cut - 1 > 100)
            throw TArchiveError("name too long for tar");
        prefix = base.left(cut);
        base = base.mid(cut + 1);
    }
    memcpy(h, base.constData(), size_t(base.size()));
    PutOctal(h + 100, 8, type == '5' ? 0755 : 0644);
    PutOctal(h + 108, 8, 0);
    PutOctal(h + 116, 8, 0);
    PutOctal(h + 124, 12, size);
    PutOctal(h + 136, 12, quint64(std::max<qint64>(mtime, 0)));
    memset(h + 148, ' ', 8);
    h[156] = type;
    memcpy(h + 257, "ustar", 6);
    memcpy(h + 263, "00", 2);
    memcpy(h + 345, prefix.constData(), size_t(prefix.size()));
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += static_cast<unsigned char>(h[i]);
    PutOctal(h + 148, 7, sum);
    h[155] = ' ';
    return header;
}

quint64 ReadOctal(const char *field, int width)
{
    quint64 v = 0;
    for (int i = 0; i < width && field[i]; ++i) {
        if (field[i] == ' ')
            continue;
        if (field[i] < '0' || field[i] > '7')
            throw TArchiveError("bad tar number");
        v = v * 8 + quint64(field[i] - '0');
    }
    return v;
}

QString FieldText(const char *field, int width)
{
    return QString::fromUtf8(field, qsizetype(strnlen(field, size_t(width))));
}

std::vector<TArchiveEntry> ParseTar(const QByteArray &bytes)
{
    std::vector<TArchiveEntry> entries;
    qsizetype at = 0;
    while (at + 512 <= bytes.size()) {
        const char *h = bytes.constData() + at;
        if (std::all_of(h, h + 512, [](char c) { return c == '\0'; }))
            break;
        if (memcmp(h + 257, "ustar", 5) != 0 && ReadOctal(h + 148, 8) == 0)
            throw TArchiveError("not a tar archive");
        const quint64 size = ReadOctal(h + 124, 12);
        const char type = h[156];
        QString name = FieldText(h, 100);
        const QString prefix = FieldText(h + 345, 155);
        if (memcmp(h + 257, "ustar", 5) == 0 && !prefix.isEmpty())
            name = prefix + QLatin1Char('/') + name;
        at += 512;
        if (size > quint64(bytes.size() - at))
            throw TArchiveError("truncated tar archive");
        if (type == 'x' || type == 'g' || type == 'L' || type == 'K') {
            // Extended headers of other tar writers: their names are not taken over.
        } else {
            TArchiveEntry e;
            e.Name = name;
            e.Directory = type == '5';
            e.Link = !(type == '0' || type == '\0' || type == '7' || type == '5');
            if (!e.Directory && !e.Link)
                e.Data = bytes.mid(at, qsizetype(size));
            entries.push_back(std::move(e));
        }
        at += qsizetype((size + 511) / 512 * 512);
    }
    return entries;
}

QByteArray BuildTar(const std::vector<TArchiveEntry> &entries, const std::vector<qint64> &mtimes)
{
    QByteArray out;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TArchiveEntry &e = entries[i];
        out += TarHeader(e.Name.toUtf8(), quint64(e.Data.size()), mtimes[i], e.Directory ? '5' : '0');
        out += e.Data;
        out += QByteArray((512 - e.Data.size() % 512) % 512, '\0');
    }
    out += QByteArray(1024, '\0');
    return out;
}

// ---- gzip ---------------------------------------------------------------------------------------------------

QByteArray Gunzip(const QString &fileName)
{
    gzFile gz = gzopen(QFile::encodeName(fileName).constData(), "rb");
    if (!gz)
        throw TArchiveError("cannot open gzip file");
    QByteArray out;
    char buffer[65536];
    int n;
    while ((n = gzread(gz, buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    int err = Z_OK;
    gzerror(gz, &err);
    gzclose(gz);
    if (n < 0 || (err != Z_OK && err != Z_STREAM_END))
        throw TArchiveError("damaged gzip file");
    return out;
}

// Written beside the archive and moved over it when whole, so a full disk leaves the old archive as it was.
void Gzip(const QString &fileName, const QByteArray &data, int compression)
{
    const QString staged = CreateFileBeside(fileName, QString(), false);
    if (staged.isEmpty())
        throw TArchiveError("cannot create gzip file");
    const QByteArray mode = "wb" + QByteArray::number(DeflateLevel(compression));
    gzFile gz = gzopen(QFile::encodeName(staged).constData(), mode.constData());
    if (!gz) {
        QFile::remove(staged);
        throw TArchiveError("cannot create gzip file");
    }
    const bool ok = data.isEmpty() || gzwrite(gz, data.constData(), unsigned(data.size())) == int(data.size());
    if (gzclose(gz) != Z_OK || !ok || !MoveFileIntoPlace(staged, fileName)) {
        QFile::remove(staged);
        throw TArchiveError("cannot write gzip file");
    }
}

// The name kept in a gzip header, else the archive's name less ".gz".
QString GzipEntryName(const QString &fileName)
{
    QFile f(fileName);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray head = f.read(4096);
        if (head.size() > 10 && (uchar(head[3]) & 0x08)) {
            qsizetype at = 10;
            if (uchar(head[3]) & 0x04)
                at += 2 + (uchar(head[10]) | (uchar(head[11]) << 8));
            const qsizetype end = head.indexOf('\0', at);
            if (end > at)
                return QString::fromLatin1(head.mid(at, end - at));
        }
    }
    QString base = QFileInfo(fileName).fileName();
    if (base.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive))
        base.chop(3);
    return base;
}

// ---- reading ------------------------------------------------------------------------------------------------

// The bytes of a tar or gzip archive in their order, a piece at a time: from the file itself or through zlib.
class TArchiveStream
{
public:
    TArchiveStream(const QString &fileName, bool gzipped)
    {
        if (gzipped) {
            fGz = gzopen(QFile::encodeName(fileName).constData(), "rb");
            if (!fGz)
                throw TArchiveError("cannot open gzip file");
        } else {
            fFile.setFileName(fileName);
            if (!fFile.open(QIODevice::ReadOnly))
                throw TArchiveError("cannot open tar file");
        }
    }
    ~TArchiveStream()
    {
        if (fGz)
            gzclose(fGz);
    }
    TArchiveStream(const TArchiveStream &) = delete;
    TArchiveStream &operator=(const TArchiveStream &) = delete;

    // Up to size bytes; fewer only at the end. Raises when the archive is damaged.
    qint64 Read(char *buffer, qint64 size)
    {
        qint64 done = 0;
        while (done < size) {
            const qint64 n = fGz ? gzread(fGz, buffer + done, unsigned(std::min<qint64>(size - done, 1 << 20)))
                                 : fFile.read(buffer + done, size - done);
            if (n < 0)
                throw TArchiveError("damaged archive");
            if (n == 0)
                break;
            done += n;
        }
        if (fGz && done < size) {
            int err = Z_OK;
            gzerror(fGz, &err);
            if (err != Z_OK && err != Z_STREAM_END)
                throw TArchiveError("damaged gzip file");
        }
        return done;
    }
    void Skip(qint64 size)
    {
        char buffer[65536];
        while (size > 0) {
            const qint64 n = Read(buffer, std::min<qint64>(size, qint64(sizeof buffer)));
            if (n == 0)
                throw TArchiveError("truncated archive");
            size -= n;
        }
    }
    // How much of the file lies behind what has been read.
    qint64 CompressedPos() const { return fGz ? qint64(gzoffset(fGz)) : fFile.pos(); }

private:
    gzFile fGz = nullptr;
    QFile fFile;
};

// Walks a tar stream header by header; the data of an entry is read or skipped before the next header.
class TTarStream
{
public:
    explicit TTarStream(TArchiveStream &stream) : fStream(stream) {}

    // The next entry that names a file, folder or link; false at the end of the archive.
    bool Next(TArchiveEntry &entry)
    {
        for (;;) {
            fStream.Skip(fLeft + fPadding);
            fLeft = fPadding = 0;
            char h[512];
            const qint64 n = fStream.Read(h, 512);
            if (n == 0 || std::all_of(h, h + n, [](char c) { return c == '\0'; }))
                return false;
            if (n < 512)
                throw TArchiveError("truncated tar archive");
            if (memcmp(h + 257, "ustar", 5) != 0 && ReadOctal(h + 148, 8) == 0)
                throw TArchiveError("not a tar archive");
            const quint64 size = ReadOctal(h + 124, 12);
            if (size > quint64(std::numeric_limits<qint64>::max() / 2))
                throw TArchiveError("bad tar size");
            fLeft = qint64(size);
            fPadding = qint64((size + 511) / 512 * 512 - size);
            const char type = h[156];
            // Extended headers of other tar writers: their names are not taken over.
            if (type == 'x' || type == 'g' || type == 'L' || type == 'K')
                continue;
            QString name = FieldText(h, 100);
            const QString prefix = FieldText(h + 345, 155);
            if (memcmp(h + 257, "ustar", 5) == 0 && !prefix.isEmpty())
                name = prefix + QLatin1Char('/') + name;
            entry = TArchiveEntry();
            entry.Name = name;
            entry.Directory = type == '5';
            entry.Link = !(type == '0' || type == '\0' || type == '7' || type == '5');
            return true;
        }
    }
    // Up to size bytes of the current entry's data; 0 at its end.
    qint64 ReadData(char *buffer, qint64 size)
    {
        const qint64 n = fStream.Read(buffer, std::min(size, fLeft));
        if (n == 0 && fLeft > 0)
            throw TArchiveError("truncated tar archive");
        fLeft -= n;
        return n;
    }

private:
    TArchiveStream &fStream;
    qint64 fLeft = 0;
    qint64 fPadding = 0;
};

struct TOpenArchive {
    TXcdArchiveType Type = xatZip;
    QString FileName;
    ZipPtr Zip;
    std::vector<TArchiveEntry> Entries;
};

// The archive's entries without their data; for a tar or gzip archive the stream is read through once.
TOpenArchive OpenForReading(const QString &fileName, TXcdArchiveType forced)
{
    TOpenArchive archive;
    archive.FileName = fileName;
    archive.Type = TFakeXceedZip::DetectArchiveType(fileName, forced);
    switch (archive.Type) {
    case xatZip: {
        int error = 0;
        archive.Zip.reset(zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &error));
        if (!archive.Zip)
            throw TArchiveError("cannot open zip file");
        const zip_int64_t count = zip_get_num_entries(archive.Zip.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            TArchiveEntry e;
            e.Index = i;
            const char *name = zip_get_name(archive.Zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            if (!name)
                throw TArchiveError("damaged zip file");
            e.Name = QString::fromUtf8(name);
            e.Directory = e.Name.endsWith(QLatin1Char('/'));
            zip_uint8_t opsys = 0;
            zip_uint32_t attributes = 0;
            if (zip_file_get_external_attributes(archive.Zip.get(), zip_uint64_t(i), 0, &opsys, &attributes) == 0 &&
                opsys == ZIP_OPSYS_UNIX) {
                const mode_t mode = mode_t(attributes >> 16);
                if (S_ISLNK(mode) || (mode & S_IFMT && !S_ISREG(mode) && !S_ISDIR(mode)))
                    e.Link = true;
            }
            archive.Entries.push_back(std::move(e));
        }
        break;
    }
    case xatTar:
    case xatGzippedTar: {
        TArchiveStream stream(fileName, archive.Type == xatGzippedTar);
        TTarStream tar(stream);
        TArchiveEntry e;
        while (tar.Next(e))
            archive.Entries.push_back(e);
        break;
    }
    case xatGzip: {
        TArchiveEntry e;
        e.Name = GzipEntryName(fileName);
        archive.Entries.push_back(std::move(e));
        break;
    }
    default:
        throw TArchiveError("archive type not supported");
    }
    return archive;
}

// The entries of a tar or gzip archive with their data, for an archive that is being added to.
std::vector<TArchiveEntry> ReadWholeTarKind(const QString &fileName, TXcdArchiveType type)
{
    if (type == xatGzip) {
        TArchiveEntry e;
        e.Name = GzipEntryName(fileName);
        e.Data = Gunzip(fileName);
        return {e};
    }
    if (type == xatGzippedTar)
        return ParseTar(Gunzip(fileName));
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw TArchiveError("cannot open tar file");
    return ParseTar(f.readAll());
}

enum class TCopyResult { Written, Failed, TooLarge, WriteFailed };

// Writes entries of an open archive to files a piece at a time, in the order of the archive, and stops an entry
// that expands past the limits.
class TEntryCopier
{
public:
    explicit TEntryCopier(const TOpenArchive &archive) : fArchive(archive)
    {
        if (archive.Type != xatZip) {
            fStream = std::make_unique<TArchiveStream>(archive.FileName, archive.Type != xatTar);
            if (archive.Type != xatGzip)
                fTar = std::make_unique<TTarStream>(*fStream);
        }
    }

    // Entry `index` into out; entries are copied in increasing order.
    TCopyResult Copy(size_t index, QFile &out)
    {
        const TArchiveEntry &entry = fArchive.Entries[index];
        if (fTar) {
            TArchiveEntry header;
            while (fNext <= index) {
                if (!fTar->Next(header))
                    return TCopyResult::Failed;
                ++fNext;
            }
            return Pump(out, [&](char *b, qint64 n) { return fTar->ReadData(b, n); });
        }
        if (fStream)
            return Pump(out, [&](char *b, qint64 n) { return fStream->Read(b, n); });
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(fArchive.Zip.get(), zip_uint64_t(entry.Index), 0, &stat) != 0)
            return TCopyResult::Failed;
        // What the archive says the entry holds is checked before anything is written.
        const qint64 compressed = (stat.valid & ZIP_STAT_COMP_SIZE) ? qint64(stat.comp_size) : 0;
        if ((stat.valid & ZIP_STAT_SIZE) && !WithinLimits(qint64(stat.size), compressed))
            return TCopyResult::TooLarge;
        zip_file_t *file = zip_fopen_index(fArchive.Zip.get(), zip_uint64_t(entry.Index), 0);
        if (!file)
            return TCopyResult::Failed;
        const TCopyResult result = Pump(
            out, [&](char *b, qint64 n) { return qint64(zip_fread(file, b, zip_uint64_t(n))); }, compressed);
        zip_fclose(file);
        return result;
    }

private:
    static bool WithinLimits(qint64 expanded, qint64 compressed)
    {
        if (expanded > kMaxExtractedEntryBytes)
            return false;
        return expanded <= kRatioCheckedFrom || expanded <= std::max<qint64>(compressed, 1) * kMaxCompressionRatio;
    }

    // Copies what read gives until it gives 0; compressed is the entry's compressed size when it is known,
    // else the part of the stream read for it.
    template <class Read> TCopyResult Pump(QFile &out, Read read, qint64 compressed = -1)
    {
        const qint64 start = fStream ? fStream->CompressedPos() : 0;
        char buffer[65536];
        qint64 written = 0;
        for (;;) {
            const qint64 n = read(buffer, qint64(sizeof buffer));
            if (n < 0)
                return TCopyResult::Failed;
            if (n == 0)
                return TCopyResult::Written;
            written += n;
            const qint64 behind = compressed >= 0 ? compressed : fStream->CompressedPos() - start;
            if (!WithinLimits(written, behind))
                return TCopyResult::TooLarge;
            if (out.write(buffer, n) != n) {
                WriteError = errno;
                return TCopyResult::WriteFailed;
            }
        }
    }

    const TOpenArchive &fArchive;
    std::unique_ptr<TArchiveStream> fStream;
    std::unique_ptr<TTarStream> fTar;
    size_t fNext = 0; // the tar entry the stream's next header belongs to

public:
    int WriteError = 0; // errno of the write that failed
};

// ---- masks --------------------------------------------------------------------------------------------------

bool HasWildcards(const QString &s)
{
    return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?'));
}

QRegularExpression MaskExpression(const QString &mask)
{
    return QRegularExpression(
        QRegularExpression::wildcardToRegularExpression(mask, QRegularExpression::UnanchoredWildcardConversion)
            .prepend(QLatin1Char('^'))
            .append(QLatin1Char('$')),
        QRegularExpression::CaseInsensitiveOption);
}

bool MaskMatches(const QRegularExpression &re, const QString &mask, const QString &storedName)
{
    if (re.match(storedName).hasMatch())
        return true;
    // A mask without a folder also matches the entry's bare file name.
    return !mask.contains(QLatin1Char('/')) && re.match(storedName.section(QLatin1Char('/'), -1)).hasMatch();
}

// The files one Add entry names: a file, or the regular files a mask matches in its folder.
std::vector<QFileInfo> FilesForMask(const QString &entry)
{
    QString path = entry;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(path);
    if (!HasWildcards(info.fileName())) {
        if (!info.isFile())
            throw TArchiveError("file to add does not exist");
        return {info};
    }
    QString pattern = info.fileName();
    if (pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    std::vector<QFileInfo> out;
    const auto found =
        QDir(info.path()).entryInfoList(QStringList{pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &f : found)
        out.push_back(f);
    return out;
}

QString EntryNameFor(const QFileInfo &file, bool usePaths)
{
    if (!usePaths)
        return file.fileName();
    const QString absolute = file.absoluteFilePath();
    const QString relative = QDir::current().relativeFilePath(absolute);
    // Entries never start at the root or climb out of the base folder.
    if (relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative))
        return QDir::cleanPath(absolute).mid(1);
    return relative;
}

// ---- writing ------------------------------------------------------------------------------------------------

// An archive with no entries: just the end record. libzip writes no file at all for it.
void WriteEmptyZip(const QString &fileName)
{
    QByteArray eocd(22, '\0');
    memcpy(eocd.data(), "PK\x05\x06", 4);
    if (!WriteWholeFile(fileName, eocd))
        throw TArchiveError("cannot write zip file");
}

// Whether the entry's extension is one of the list (";"-separated, with their full stops, any case): archives
// inside an archive gain nothing from being packed again.
bool IsStoredExtension(const QString &entryName, const QString &storedExtensions)
{
    const int dot = entryName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || entryName.indexOf(QLatin1Char('/'), dot) >= 0)
        return false;
    const QString extension = entryName.mid(dot);
    for (const QString &stored : storedExtensions.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (stored.trimmed().compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The permissions a file made now gets: 0666 less the process's umask, read without setting it (umask() would change
// it for every thread for a moment).
mode_t NewFileMode()
{
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = mode_t(value);
            }
    return 0666 & ~mask;
}

void WriteZip(const QString &fileName, const std::vector<TSourceFile> &files, int compression,
              const QString &storedExtensions)
{
    int error = 0;
    ZipPtr zip(zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE, &error));
    if (!zip)
        throw TArchiveError("cannot open zip file");
    const int level = DeflateLevel(compression);
    const bool anyHeld = std::any_of(files.begin(), files.end(), [](const TSourceFile &f) { return bool(f.Content); });
    const mode_t heldMode = anyHeld ? NewFileMode() : 0;
    for (const TSourceFile &file : files) {
        zip_source_t *source =
            file.Content
                ? zip_source_buffer(zip.get(), file.Content->constData(), zip_uint64_t(file.Content->size()), 0)
                : zip_source_file(zip.get(), QFile::encodeName(file.Path).constData(), 0, -1);
        if (!source)
            throw TArchiveError("cannot read file to add");
        const QByteArray name = file.EntryName.toUtf8();
        const zip_int64_t index =
            zip_file_add(zip.get(), name.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            throw TArchiveError("cannot add file");
        }
        const bool store = level == 0 || IsStoredExtension(file.EntryName, storedExtensions);
        const int rc =
            store ? zip_set_file_compression(zip.get(), zip_uint64_t(index), ZIP_CM_STORE, 0)
                  : zip_set_file_compression(zip.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level));
        if (rc != 0)
            throw TArchiveError("cannot set compression");
        // An entry from memory says what the file written from it would have: a regular file of the umask's mode.
        if (file.Content && zip_file_set_external_attributes(zip.get(), zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                             zip_uint32_t(S_IFREG | heldMode) << 16) != 0)
            throw TArchiveError("cannot set file attributes");
    }
    if (zip_get_num_entries(zip.get(), 0) == 0) {
        WriteEmptyZip(fileName);
        return;
    }
    if (zip_close(zip.get()) != 0)
        throw TArchiveError(std::string("cannot write zip file: ") + zip_strerror(zip.get()));
    (void)zip.release();
}

void WriteTarKind(const QString &fileName, TXcdArchiveType type, const std::vector<TSourceFile> &files, int compression)
{
    std::vector<TArchiveEntry> entries;
    std::vector<qint64> mtimes;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // An existing archive is added to, as a zip is.
    if (QFileInfo(fileName).size() > 0) {
        for (TArchiveEntry &e : ReadWholeTarKind(fileName, type)) {
            if (e.Link)
                continue;
            entries.push_back(std::move(e));
            mtimes.push_back(now);
        }
    }
    for (const TSourceFile &file : files) {
        TArchiveEntry e;
        e.Name = file.EntryName;
        qint64 mtime = now;
        if (file.Content) {
            e.Data = *file.Content;
        } else {
            QFile f(file.Path);
            if (!f.open(QIODevice::ReadOnly))
                throw TArchiveError("cannot read file to add");
            e.Data = f.readAll();
            mtime = QFileInfo(file.Path).lastModified().toSecsSinceEpoch();
        }
        auto same =
            std::find_if(entries.begin(), entries.end(), [&](const TArchiveEntry &x) { return x.Name == e.Name; });
        if (same != entries.end()) {
            mtimes[size_t(same - entries.begin())] = mtime;
            *same = std::move(e);
        } else {
            entries.push_back(std::move(e));
            mtimes.push_back(mtime);
        }
    }
    if (type == xatGzip) {
        if (entries.size() != 1)
            throw TArchiveError("a gzip file holds exactly one file");
        Gzip(fileName, entries.front().Data, compression);
        return;
    }
    const QByteArray tar = BuildTar(entries, mtimes);
    if (type == xatGzippedTar) {
        Gzip(fileName, tar, compression);
        return;
    }
    if (!WriteWholeFile(fileName, tar))
        throw TArchiveError("cannot write tar file");
}

// ---- extraction safety --------------------------------------------------------------------------------------

// The entry's place below the extraction folder, or nothing when it would leave it.
std::optional<QString> SafeRelativeName(const QString &stored, bool usePaths)
{
    QString name = stored;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return std::nullopt;
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts)
        if (part == QLatin1String(".."))
            return std::nullopt;
    if (parts.isEmpty())
        return std::nullopt;
    if (!usePaths)
        return parts.back() == QLatin1String(".") ? std::nullopt : std::optional<QString>(parts.back());
    return parts.join(QLatin1Char('/'));
}

bool IsInside(const QString &canonicalRoot, const QString &canonicalPath)
{
    return canonicalPath == canonicalRoot || canonicalPath.startsWith(canonicalRoot + QLatin1Char('/'));
}

// Makes the folders of a relative path below the extraction folder one at a time, each checked before the next is
// made below it: a link already in the folder must not have folders made at its far end.
bool MakeFolderInside(const QString &canonicalRoot, const QString &relativeFolder)
{
    QString at = canonicalRoot;
    for (const QString &part : relativeFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        at += QLatin1Char('/') + part;
        const QFileInfo info(at);
        if (!info.exists() && !info.isSymLink() && !QDir().mkdir(at))
            return false;
        if (!IsInside(canonicalRoot, QFileInfo(at).canonicalFilePath()))
            return false;
    }
    return true;
}

// Why an entry could not be written, saying so when the disk (or the file size allowed) is full: the reader of
// the message has to free space, not look for a fault in the archive.
QString WriteFailureMessage(const QString &entry, const QString &folder, const QString &systemError, int error)
{
    const bool full = error == ENOSPC || error == EFBIG || error == EDQUOT;
    return full ? QStringLiteral("The archive entry \"%1\" could not be extracted: the disk is full, or the "
                                 "file size allowed is reached, in \"%2\" (%3).")
                      .arg(entry, folder, systemError)
                : QStringLiteral("The archive entry \"%1\" could not be written to \"%2\" (%3).")
                      .arg(entry, folder, systemError);
}

} // namespace

TFakeXceedZip::TFakeXceedZip(QObject *owner) : QObject(owner) {}

TFakeXceedZip::~TFakeXceedZip() = default;

TXcdArchiveType TFakeXceedZip::DetectArchiveType(const QString &fileName, TXcdArchiveType forced)
{
    if (forced != xatAuto)
        return forced;
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".zip")) || lower.endsWith(QLatin1String(".jar")))
        return xatZip;
    if (lower.endsWith(QLatin1String(".tar")))
        return xatTar;
    if (lower.endsWith(QLatin1String(".tgz")) || lower.endsWith(QLatin1String(".tar.gz")))
        return xatGzippedTar;
    if (lower.endsWith(QLatin1String(".gz")))
        return xatGzip;
    if (lower.endsWith(QLatin1String(".cab")))
        return xatCab;
    QFile f(fileName);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray head = f.read(512);
        if (head.startsWith("PK"))
            return xatZip;
        if (head.startsWith("MSCF"))
            return xatCab;
        if (head.size() >= 262 && head.mid(257, 5) == "ustar")
            return xatTar;
        if (head.startsWith("\x1f\x8b")) {
            f.close();
            gzFile gz = gzopen(QFile::encodeName(fileName).constData(), "rb");
            char inner[512];
            const int n = gz ? gzread(gz, inner, sizeof inner) : 0;
            if (gz)
                gzclose(gz);
            return n == 512 && memcmp(inner + 257, "ustar", 5) == 0 ? xatGzippedTar : xatGzip;
        }
    }
    return xatZip;
}

int TFakeXceedZip::Add(TXcdCommand command)
{
    int result = 0;
    fMessage.clear();
    try {
        if (command == xecFreshen)
            throw EFakeXceedZipNotImplemented(
                QStringLiteral("xecFreshen mode not implemented for Add method in TFakeXceedZip"));
        if (command == xecUpdate)
            throw EFakeXceedZipNotImplemented(
                QStringLiteral("xecUpdate mode not implemented for Add method in TFakeXceedZip"));
        if (fZipFileName.isEmpty())
            throw TArchiveError("no zip file name");
        std::vector<TSourceFile> files;
        for (int i = 0; i < fFilesToProcess.Count(); ++i) {
            if (const auto held = fContents.constFind(fFilesToProcess[i]); held != fContents.cend()) {
                const QFileInfo file(held.key());
                files.push_back({file.absoluteFilePath(), EntryNameFor(file, fUsePaths), *held});
                continue;
            }
            for (const QFileInfo &file : FilesForMask(fFilesToProcess[i]))
                files.push_back({file.absoluteFilePath(), EntryNameFor(file, fUsePaths), std::nullopt});
        }
        const TXcdArchiveType type = DetectArchiveType(fZipFileName, fArchiveType);
        if (type == xatZip)
            WriteZip(fZipFileName, files, fCompression, fStoredExtensions);
        else if (type == xatTar || type == xatGzip || type == xatGzippedTar)
            WriteTarKind(fZipFileName, type, files, fCompression);
        else
            throw TArchiveError("archive type cannot be written"); // spanned, self-extracting and cabinet archives
    } catch (const std::exception &e) {
        // Kept for the caller's message: a full disk or a vanished file says so.
        fMessage = QString::fromUtf8(e.what());
        result = -1;
    }
    fFilesToProcess.Clear();
    fContents.clear();
    return result;
}

int TFakeXceedZip::Extract(TXcdCommand command)
{
    if (command == xecFreshen || command == xecUpdate) {
        fFilesToProcess.Clear();
        throw EFakeXceedZipNotImplemented(
            command == xecFreshen
                ? QStringLiteral("xecFreshen mode not implemented for Extract method in TFakeXceedZip")
                : QStringLiteral("xecUpdate mode not implemented for Extract method in TFakeXceedZip"));
    }
    int result = 0;
    fPreventedOverwrite = false;
    fMessage.clear();
    try {
        if (fExtractDirectory.isEmpty())
            fExtractDirectory = QDir::currentPath() + QLatin1Char('/');
        if (!QDir().mkpath(fExtractDirectory)) {
            result = 400;
        } else {
            const QString root = QFileInfo(fExtractDirectory).canonicalFilePath();
            if (root.isEmpty())
                throw TArchiveError("extraction folder cannot be resolved");
            TOpenArchive archive = OpenForReading(fZipFileName, fArchiveType);
            std::vector<bool> tagged(archive.Entries.size(), fFilesToProcess.Count() == 0);
            bool incomplete = false;
            for (int m = 0; m < fFilesToProcess.Count(); ++m) {
                const QString mask = fFilesToProcess[m];
                const QRegularExpression re = MaskExpression(mask);
                bool any = false;
                for (size_t i = 0; i < archive.Entries.size(); ++i)
                    if (!tagged[i] && MaskMatches(re, mask, archive.Entries[i].Name))
                        tagged[i] = any = true;
                if (!any)
                    incomplete = true;
            }
            if (std::none_of(tagged.begin(), tagged.end(), [](bool t) { return t; })) {
                result = 140;
            } else {
                bool refused = false, failed = false;
                TEntryCopier copier(archive);
                for (size_t i = 0; i < archive.Entries.size(); ++i) {
                    if (!tagged[i])
                        continue;
                    const TArchiveEntry &entry = archive.Entries[i];
                    const auto relative = SafeRelativeName(entry.Name, fUsePaths);
                    if (!relative || entry.Link) {
                        refused = true;
                        continue;
                    }
                    const QString target = root + QLatin1Char('/') + *relative;
                    if (entry.Directory) {
                        if (fUsePaths && !MakeFolderInside(root, *relative))
                            failed = true;
                        continue;
                    }
                    // A link already inside the folder must not carry the file elsewhere.
                    if (!MakeFolderInside(root, relative->section(QLatin1Char('/'), 0, -2))) {
                        refused = true;
                        continue;
                    }
                    const QFileInfo existing(target);
                    if (existing.exists() || existing.isSymLink()) {
                        if (fOverwrite != xowAlways || existing.isDir()) {
                            fPreventedOverwrite = true;
                            incomplete = true;
                            continue;
                        }
                    }
                    // Written beside its place and moved there when whole: a file it replaces goes only for a
                    // complete one, and nothing half-written is left behind.
                    const QString staged = CreateFileBeside(target, QString(), false);
                    QFile out(staged);
                    if (staged.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::ExistingOnly)) {
                        if (!staged.isEmpty())
                            QFile::remove(staged);
                        failed = true;
                        continue;
                    }
                    copier.WriteError = 0;
                    const TCopyResult copied = copier.Copy(i, out);
                    const bool flushed = out.flush();
                    if (!flushed && copier.WriteError == 0)
                        copier.WriteError = errno;
                    out.close();
                    const bool writeFailed =
                        copied == TCopyResult::WriteFailed || (copied == TCopyResult::Written && !flushed);
                    const QString writeError = out.errorString();
                    const bool whole = copied == TCopyResult::Written && flushed && out.error() == QFile::NoError;
                    if (!whole || !MoveFileIntoPlace(staged, target)) {
                        QFile::remove(staged);
                        failed = true;
                        if (copied == TCopyResult::TooLarge)
                            fMessage = QStringLiteral("The archive entry \"%1\" is larger than allowed when "
                                                      "expanded and was not extracted.")
                                           .arg(entry.Name);
                        else if (writeFailed)
                            fMessage = WriteFailureMessage(entry.Name, root, writeError, copier.WriteError);
                    }
                }
                result = refused || failed ? -1 : incomplete ? 40 : 0;
            }
        }
    } catch (const std::exception &) {
        result = -1;
    }
    fFilesToProcess.Clear();
    return result;
}

int TFakeXceedZip::GetFileCount()
{
    fItems.Clear();
    try {
        const TOpenArchive archive = OpenForReading(fZipFileName, fArchiveType);
        for (const TArchiveEntry &e : archive.Entries)
            fItems.Add(e.Name);
    } catch (const std::exception &) {
        fItems.Clear();
        return 0;
    }
    return fItems.Count();
}
