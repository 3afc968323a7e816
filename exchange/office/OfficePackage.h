#pragma once
// An Office Open XML package (.xlsx, .docx) opened for reading: its parts are read straight from the archive as
// the readers ask for them (the archive's checks are those of TZipPackage), and the targets its relationships
// name are resolved inside it.
#include "util/Package.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QXmlStreamReader>
#include <memory>

class TOfficePackage
{
public:
    // Throws EPackageError naming the file when it is no readable zip or is refused.
    explicit TOfficePackage(const QString &fileName) : fZip(fileName) {}
    TOfficePackage(const TOfficePackage &) = delete;
    TOfficePackage &operator=(const TOfficePackage &) = delete;

    QString FileName() const { return fZip.FileName(); }
    // Entry names are the package's own ("xl/workbook.xml"), without a leading slash.
    bool Has(const QString &entry) const { return fZip.Has(entry); }
    // The whole entry; throws EPackageError when it is missing.
    QByteArray Read(const QString &entry) const { return fZip.Read(entry); }
    // The relationships of a part ("word/document.xml" reads "word/_rels/document.xml.rels"): id to the
    // target's entry name. Empty when the part has none. Throws EPackageError when a target leaves the package.
    QHash<QString, QString> Relationships(const QString &part) const;

    // Message text for a fault in one entry of this package.
    QString Fault(const QString &entry, const QString &why) const { return fZip.Fault(entry, why); }

private:
    friend class TPackageXml;
    TZipPackage fZip;
};

// A stream reader over one entry that refuses a document type declaration with an internal subset (the rule of
// util/XmlGuard.h); the entry is unpacked as the parse goes, so a large sheet is never held whole.
class TPackageXml
{
public:
    TPackageXml(const TOfficePackage &package, const QString &entry);
    QXmlStreamReader &Reader() { return fReader; }
    // The next token, throwing EPackageError on a malformed part or a refused DTD.
    QXmlStreamReader::TokenType Next();
    // The text of the current element up to its end; nested elements give their text too.
    QString ElementText();
    // Throws EPackageError on a read error that ended the loop.
    void Finish();

private:
    const TOfficePackage &fPackage;
    QString fEntry;
    std::unique_ptr<QIODevice> fDevice;
    QXmlStreamReader fReader;
};
