#pragma once
// The zip adapter through which the program writes and reads every archive: the class, property and method
// names (TFakeXceedZip) of the zip component the exports were written against, over libzip (zip) and a small tar
// and gzip layer on zlib.
#include "util/Exceptions.h"
#include "util/StringList.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

enum TXcdArchiveType { xatAuto, xatZip, xatSpannedZip, xatSelfExtZip, xatTar, xatGzip, xatGzippedTar, xatCab };
enum TXcdOverwrite { xowAsk, xowNever, xowAlways };
enum TXcdCommand { xecAll, xecFreshen, xecUpdate };

TH_DECLARE_EXCEPTION(EFakeXceedZipNotImplemented, Exception)

// Limits of one extracted entry, so that a small archive cannot fill the disk: its expanded size, and its
// expanded size over its compressed size once it has grown past kRatioCheckedFrom (a small file of blanks packs
// far tighter than any real content, and is harmless).
constexpr qint64 kMaxExtractedEntryBytes = 512LL * 1024 * 1024;
constexpr qint64 kMaxCompressionRatio = 100;
constexpr qint64 kRatioCheckedFrom = 1024 * 1024;

class TFakeXceedZip : public QObject
{
    Q_OBJECT
public:
    explicit TFakeXceedZip(QObject *owner = nullptr);
    ~TFakeXceedZip() override;

    TXcdArchiveType ArchiveType() const { return fArchiveType; }
    void SetArchiveType(TXcdArchiveType value) { fArchiveType = value; }
    // 0 stores; 1-2, 3-4, 5-7 and 8-9 deflate super-fast, fast, normal and at maximum.
    int Compression() const { return fCompression; }
    void SetCompression(int value) { fCompression = value; }
    const QString &ExtractDirectory() const { return fExtractDirectory; }
    void SetExtractDirectory(const QString &value) { fExtractDirectory = value; }
    // File names or masks (relative to the current folder) for Add; masks of archive entries for Extract.
    TStringList &FilesToProcess() { return fFilesToProcess; }
    // The bytes of a file that FilesToProcess names (by the same path) but that is held in memory instead of on
    // disk: Add packs them as it would the file's, without the file having to exist, and forgets them with the list.
    void SetFileContent(const QString &path, const QByteArray &bytes) { fContents.insert(path, bytes); }
    TXcdOverwrite Overwrite() const { return fOverwrite; }
    void SetOverwrite(TXcdOverwrite value) { fOverwrite = value; }
    // Entries of these extensions (";"-separated, with their full stops, any case) are stored in a zip, not
    // compressed.
    const QString &StoredExtensions() const { return fStoredExtensions; }
    void SetStoredExtensions(const QString &value) { fStoredExtensions = value; }
    bool UsePaths() const { return fUsePaths; }
    void SetUsePaths(bool value) { fUsePaths = value; }
    const QString &ZipFileName() const { return fZipFileName; }
    void SetZipFileName(const QString &value) { fZipFileName = value; }
    bool IncludeDirectoryEntries() const { return false; }
    // Set by Extract when an existing file was left in place.
    bool PreventedOverwrite() const { return fPreventedOverwrite; }
    // Why Extract left an entry out, naming it: past the size limits, or not written (saying so when the disk or
    // the file size allowed is full); empty otherwise.
    const QString &Message() const { return fMessage; }
    // The stored names of the archive's entries, filled by GetFileCount.
    const TStringList &Items() const { return fItems; }

    // Writes every listed file into ZipFileName (adding to an archive that exists): 0, or -1 on any failure.
    // FilesToProcess is cleared in every case.
    int Add(TXcdCommand command = xecAll);
    // Entries are written a piece at a time as they are read. 0 complete; 40 a mask matched nothing new or an
    // existing file was kept; 140 nothing to extract; 400 the extraction folder is missing and cannot be made;
    // -1 failure, among them any entry that would land outside the extraction folder (absolute names, "..",
    // links) and any entry past the size limits, neither of which is left on disk.
    int Extract(TXcdCommand command = xecAll);
    // The number of entries, 0 when the archive cannot be read.
    int GetFileCount();

    // The type used for a file: the forced type, or one told by the name and then by the content (zip when
    // neither tells).
    static TXcdArchiveType DetectArchiveType(const QString &fileName, TXcdArchiveType forced = xatAuto);

private:
    TXcdArchiveType fArchiveType = xatAuto;
    int fCompression = 6;
    QString fExtractDirectory;
    TStringList fFilesToProcess;
    QHash<QString, QByteArray> fContents;
    TXcdOverwrite fOverwrite = xowAsk;
    QString fStoredExtensions = QStringLiteral(".ZIP;.LZH;.ARC;.ARJ;.ZOO");
    bool fUsePaths = true;
    QString fZipFileName;
    bool fPreventedOverwrite = false;
    QString fMessage;
    TStringList fItems;
};
