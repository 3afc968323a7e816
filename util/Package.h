#pragma once
// The parts of a package that the importers read (a QTI zip or the folder of a loose QTI file, .docx, .xlsx),
// taken straight from the archive as they are asked for: nothing is unpacked to disk, so a package can neither
// fill the disk nor leave files behind. A zip is checked whole when it is opened, before any part is read: an
// entry whose name leaves the package refuses it, and so do entries that would expand together past
// kMaxPackageBytes, or past kMaxPackageRatio times the archive's own size once they pass kPackageRatioFrom; a
// part is never read beyond the size its entry declares.
//
// Every reference a part makes to another (relationship targets, hrefs, picture uris) goes through
// ResolvePartName, so all readers agree on what lies inside the package.
#include "util/Exceptions.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <memory>

TH_DECLARE_EXCEPTION(EPackageError, EImportError)

// Far above any real package (a few thousand questions with their pictures); the ratio is the one the zip adapter
// allows a single entry, here taken over the whole package, since a bomb may be many small entries.
constexpr qint64 kMaxPackageBytes = 1024LL * 1024 * 1024;
constexpr qint64 kMaxPackageRatio = 100;
constexpr qint64 kPackageRatioFrom = 1024 * 1024;

// The part a reference names: relative to the folder of the part `from` (empty: the package root), or to the
// root when it begins with "/"; "%xx" decoded, "\" taken as "/", "." and ".." resolved. Empty when the reference
// names nothing, leaves the package (a ".." above the root at any point), or names a scheme or drive ("file:",
// "C:").
QString ResolvePartName(const QString &from, const QString &reference);

class TPackage
{
public:
    virtual ~TPackage() = default;
    // The package's file (or folder) name, for messages.
    virtual QString FileName() const = 0;
    // Part names are the package's own ("word/document.xml"), as ResolvePartName gives them.
    virtual bool Has(const QString &part) const = 0;
    // The whole part; throws EPackageError when it is missing or cannot be read.
    virtual QByteArray Read(const QString &part) const = 0;
    // The part as a stream that is read as it is parsed; throws EPackageError when it is missing.
    virtual std::unique_ptr<QIODevice> Open(const QString &part) const = 0;
    // An XML document of the package, whole or as a stream, as Read and Open give it; a part larger than
    // kMaxXmlDocumentBytes (util/XmlGuard.h) is refused with EPackageError naming the limit, before it is read.
    QByteArray ReadXml(const QString &part) const;
    std::unique_ptr<QIODevice> OpenXml(const QString &part) const;
    // Every part, in name order.
    virtual QStringList Names() const = 0;

    // Message text for a fault in one part of this package.
    QString Fault(const QString &part, const QString &why) const;

protected:
    // The part's size as the package gives it before it is read; -1 when it is missing.
    virtual qint64 Size(const QString &part) const = 0;

private:
    void CheckXmlSize(const QString &part) const;
};

class TZipPackage : public TPackage
{
public:
    // Throws EPackageError naming the file when it is no readable zip or is refused (see above).
    explicit TZipPackage(const QString &fileName);
    ~TZipPackage() override;
    TZipPackage(const TZipPackage &) = delete;
    TZipPackage &operator=(const TZipPackage &) = delete;

    QString FileName() const override { return fFileName; }
    bool Has(const QString &part) const override { return fEntries.contains(part); }
    QByteArray Read(const QString &part) const override;
    std::unique_ptr<QIODevice> Open(const QString &part) const override;
    QStringList Names() const override;

protected:
    qint64 Size(const QString &part) const override { return fEntries.value(part, {0, -1}).Size; }

private:
    struct TEntry {
        qint64 Index = 0;
        qint64 Size = 0;
    };
    QString fFileName;
    struct zip *fZip = nullptr;
    QHash<QString, TEntry> fEntries;
};

// The files below a folder as a package, for a document read from disk with its pictures beside it: a name
// that leads outside the folder (also through a link) is not there.
class TFolderPackage : public TPackage
{
public:
    explicit TFolderPackage(const QString &folder) : fFolder(folder) {}
    QString FileName() const override { return fFolder; }
    bool Has(const QString &part) const override { return !Path(part).isEmpty(); }
    QByteArray Read(const QString &part) const override;
    std::unique_ptr<QIODevice> Open(const QString &part) const override;
    QStringList Names() const override;

protected:
    qint64 Size(const QString &part) const override;

private:
    // The file's path when it is a file inside the folder; empty otherwise.
    QString Path(const QString &part) const;
    QString fFolder;
};
