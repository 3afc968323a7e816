/*
 * Gives the parts of a zip archive or of a disk folder through one interface. The TZipPackage
 * constructor goes through all entries once, checks names and sizes, and fills fEntries; Open then
 * looks a part up there and wraps it in a TZipPartDevice, and Read drains that stream.
 * TFolderPackage keeps no index: its methods resolve names against the disk at each call through
 * Path. ReadXml and OpenXml put a size check in front of either kind.
 */
#include "util/Package.h"

#include "util/XmlGuard.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>

namespace
{

// The path of a name below a folder (its parts), "." and ".." resolved; false when it climbs above the folder.
bool Walk(QStringList &at, const QString &path)
{
    // Empty segments are dropped, so a leading, doubled or closing "/" has no effect. From "word",
    // "../media/a.png" gives "media", "a.png", while "../../a.png" fails at the second "..". On
    // failure the list stays partly changed.
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (at.isEmpty())
                return false;
            at.removeLast();
            continue;
        }
        at.append(segment);
    }
    return true;
}

// A ":" before the first "/" makes the name a URI of its own ("file:", "http:") or a drive ("C:").
bool NamesSchemeOrDrive(const QString &name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon >= 0 && (name.indexOf(QLatin1Char('/')) < 0 || colon < name.indexOf(QLatin1Char('/')));
}

QString Megabytes(qint64 bytes)
{
    // Rounds up, so that a single byte is reported as 1 MB and not 0.
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

// One part read from its entry as the parse asks for it, never beyond the size the entry declares.
class TZipPartDevice : public QIODevice
{
public:
    // Takes over the open entry and closes it in the destructor. fLeft counts the bytes still to
    // come and turns to -1 after a failure, which makes later reads fail too.
    TZipPartDevice(zip_file_t *file, qint64 size) : fFile(file), fLeft(size) { open(QIODevice::ReadOnly); }
    ~TZipPartDevice() override
    {
        if (fFile)
            zip_fclose(fFile);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + (fLeft > 0 ? fLeft : 0); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (fLeft <= 0 || maxSize <= 0)
            return fLeft < 0 ? -1 : 0;
        // Capped by what is left: a part of 10 bytes read 4 at a time gives 4, 4 and 2, then 0.
        const zip_int64_t n = zip_fread(fFile, data, zip_uint64_t(std::min(maxSize, fLeft)));
        if (n < 0) {
            setErrorString(QString::fromUtf8(zip_file_strerror(fFile)));
            fLeft = -1;
            return -1;
        }
        // Bytes are still due here, so an early end is an error; otherwise a cut-off part would
        // pass for a whole one.
        if (n == 0) {
            setErrorString(QStringLiteral("the part ends before its declared size"));
            fLeft = -1;
            return -1;
        }
        fLeft -= n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *fFile;
    qint64 fLeft;
};

} // namespace

QString ResolvePartName(const QString &from, const QString &reference)
{
    // Decoding comes before every check, so "%2e%2e" and "%5C" are judged as ".." and "\". From
    // "word/document.xml", "media/a.png" becomes "word/media/a.png" and "/media/a.png" becomes
    // "media/a.png".
    QString name = QUrl::fromPercentEncoding(reference.toUtf8());
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.trimmed().isEmpty() || name.contains(QChar(0)) || NamesSchemeOrDrive(name))
        return {};
    QStringList at;
    if (!name.startsWith(QLatin1Char('/')) && !Walk(at, from.section(QLatin1Char('/'), 0, -2)))
        return {};
    if (!Walk(at, name) || at.isEmpty())
        return {};
    return at.join(QLatin1Char('/'));
}

QString TPackage::Fault(const QString &part, const QString &why) const
{
    return QStringLiteral("The file \"%1\" cannot be read:\n%2 (%3).").arg(FileName(), why, part);
}

void TPackage::CheckXmlSize(const QString &part) const
{
    // For a zip this is the declared size, which the part's stream does not exceed, so the check
    // bounds the later read as well.
    const QString why = RefusedXmlSize(Size(part));
    if (!why.isEmpty())
        throw EPackageError(Fault(part, why));
}

QByteArray TPackage::ReadXml(const QString &part) const
{
    CheckXmlSize(part);
    return Read(part);
}

std::unique_ptr<QIODevice> TPackage::OpenXml(const QString &part) const
{
    CheckXmlSize(part);
    return Open(part);
}

// ---- zip ----------------------------------------------------------------------------------------------------

TZipPackage::TZipPackage(const QString &fileName) : fFileName(fileName)
{
    const auto refuse = [&](const QString &why) {
        return EPackageError(QStringLiteral("The file \"%1\" cannot be read:\n%2.").arg(fileName, why));
    };
    const QFileInfo info(fileName);
    if (!info.isFile())
        throw EPackageError(QStringLiteral("The file \"%1\" does not exist.").arg(fileName));
    int error = 0;
    fZip = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &error);
    if (!fZip) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        // Copied into a QString before zip_error_fini, since the text belongs to e.
        const QString why = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        throw refuse(QStringLiteral("it is not a readable package (%1)").arg(why));
    }
    try {
        qint64 total = 0;
        const zip_int64_t count = zip_get_num_entries(fZip, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(fZip, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
                !(stat.valid & ZIP_STAT_SIZE))
                throw refuse(QStringLiteral("it is not a readable package"));
            // Names are checked before any entry is skipped, so a folder or link entry with a bad
            // name refuses the package too.
            QString stored = QString::fromUtf8(stat.name);
            stored.replace(QLatin1Char('\\'), QLatin1Char('/'));
            QStringList at;
            if (stored.startsWith(QLatin1Char('/')) || stored.contains(QChar(0)) || NamesSchemeOrDrive(stored) ||
                !Walk(at, stored))
                throw refuse(QStringLiteral("the entry \"%1\" lies outside the package").arg(stored));
            if (stored.endsWith(QLatin1Char('/')) || at.isEmpty())
                continue;
            zip_uint8_t opsys = 0;
            zip_uint32_t attributes = 0;
            if (zip_file_get_external_attributes(fZip, zip_uint64_t(i), 0, &opsys, &attributes) == 0 &&
                opsys == ZIP_OPSYS_UNIX) {
                // The Unix mode sits in the upper 16 bits: 0xA1FF0000 gives octal 120777, a link,
                // which is skipped. A mode without type bits counts as a plain file.
                const mode_t mode = mode_t(attributes >> 16);
                if ((mode & S_IFMT) && !S_ISREG(mode))
                    continue; // a link or device is no part
            }
            // Compared unsigned before the cast, so a huge size cannot turn negative. The sum
            // cannot overflow, as total is within the limit before each addition.
            if (stat.size > zip_uint64_t(kMaxPackageBytes))
                total = kMaxPackageBytes + 1;
            else
                total += qint64(stat.size);
            if (total > kMaxPackageBytes)
                throw refuse(QStringLiteral("its entries would expand to more than %1 MB, far more than any real "
                                            "package holds; it is not read")
                                 .arg(Megabytes(kMaxPackageBytes)));
            const QString name = at.join(QLatin1Char('/'));
            // The first of several entries with the same resolved name is kept, though the sizes
            // of all count towards total.
            if (!fEntries.contains(name))
                fEntries.insert(name, {i, qint64(stat.size)});
        }
        // Whole-number division: for an archive of 20000 bytes, 2019999 gives 100 and passes,
        // 2100000 gives 105 and is refused. An empty file counts as one byte to avoid dividing by
        // zero.
        if (total > kPackageRatioFrom && total / std::max<qint64>(info.size(), 1) > kMaxPackageRatio)
            throw refuse(QStringLiteral("its entries would expand to %1 MB from %2 MB, packed far tighter than any "
                                        "real package; it is not read")
                             .arg(Megabytes(total), Megabytes(info.size())));
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the archive is released
        // here.
        zip_discard(fZip);
        fZip = nullptr;
        throw;
    }
}

TZipPackage::~TZipPackage()
{
    if (fZip)
        zip_discard(fZip);
}

QStringList TZipPackage::Names() const
{
    QStringList names = fEntries.keys();
    names.sort();
    return names;
}

std::unique_ptr<QIODevice> TZipPackage::Open(const QString &part) const
{
    const auto it = fEntries.constFind(part);
    if (it == fEntries.cend())
        throw EPackageError(Fault(part, QStringLiteral("the part is missing")));
    // Opened by index, since the resolved name may differ from the one stored in the archive. The
    // stream reads from fZip, so the package must outlive it.
    zip_file_t *file = zip_fopen_index(fZip, zip_uint64_t(it->Index), 0);
    if (!file)
        throw EPackageError(Fault(part, QStringLiteral("the part cannot be unpacked")));
    return std::make_unique<TZipPartDevice>(file, it->Size);
}

QByteArray TZipPackage::Read(const QString &part) const
{
    const qint64 size = fEntries.value(part).Size;
    const std::unique_ptr<QIODevice> device = Open(part);
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    // One read may give less than asked for. The loop fills every byte or throws, so no
    // uninitialized byte is returned.
    while (done < size) {
        const qint64 n = device->read(bytes.data() + done, size - done);
        if (n <= 0)
            throw EPackageError(Fault(part, QStringLiteral("the part is damaged")));
        done += n;
    }
    return bytes;
}

// ---- folder -------------------------------------------------------------------------------------------------

QString TFolderPackage::Path(const QString &part) const
{
    const QString root = QDir(fFolder).canonicalPath();
    // Only a name already in resolved form is accepted: "a//b" and "a%20b" are not found, as
    // resolving changes them.
    if (root.isEmpty() || part.isEmpty() || ResolvePartName(QString(), part) != part)
        return {};
    const QFileInfo info(QDir(root).filePath(part));
    const QString path = info.canonicalFilePath();
    // Links are resolved by now. The added "/" keeps root "/data/set" from matching
    // "/data/set2/a.xml".
    if (path.isEmpty() || !info.isFile() || !path.startsWith(root + QLatin1Char('/')))
        return {};
    return path;
}

qint64 TFolderPackage::Size(const QString &part) const
{
    const QString path = Path(part);
    return path.isEmpty() ? -1 : QFileInfo(path).size();
}

std::unique_ptr<QIODevice> TFolderPackage::Open(const QString &part) const
{
    auto file = std::make_unique<QFile>(Path(part));
    if (file->fileName().isEmpty() || !file->open(QIODevice::ReadOnly))
        throw EPackageError(Fault(part, QStringLiteral("the part is missing")));
    return file;
}

QByteArray TFolderPackage::Read(const QString &part) const
{
    return Open(part)->readAll();
}

QStringList TFolderPackage::Names() const
{
    QStringList names;
    const QDir root(fFolder);
    QDirIterator it(fFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = root.relativeFilePath(it.next());
        // Lists only what Open would find, which leaves out links that lead outside the folder.
        if (Has(name))
            names << name;
    }
    names.sort();
    return names;
}
