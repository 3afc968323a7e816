#pragma once
// An Office Open XML package (.xlsx, .docx) opened for reading. The package is unpacked through the zip adapter
// into a private temporary folder, so every entry passes the adapter's checks (names leaving the folder, links,
// expanded size and ratio) before anything here reads it; the folder goes with the object.
#include "util/Exceptions.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <memory>

TH_DECLARE_EXCEPTION(EPackageError, EImportError)

class TOfficePackage
{
public:
    // Throws EPackageError naming the file when it is no readable zip or an entry is refused.
    explicit TOfficePackage(const QString &fileName);
    TOfficePackage(const TOfficePackage &) = delete;
    TOfficePackage &operator=(const TOfficePackage &) = delete;

    const QString &FileName() const { return fFileName; }
    // Entry names are the package's own ("xl/workbook.xml"), without a leading slash.
    bool Has(const QString &entry) const;
    // The whole entry; throws EPackageError when it is missing.
    QByteArray Read(const QString &entry) const;
    // The relationships of a part ("word/document.xml" reads "word/_rels/document.xml.rels"): id to the
    // target's entry name. Empty when the part has none.
    QHash<QString, QString> Relationships(const QString &part) const;

    // Message text for a fault in one entry of this package.
    QString Fault(const QString &entry, const QString &why) const;

private:
    friend class TPackageXml;
    QString EntryPath(const QString &entry) const;

    QString fFileName;
    QTemporaryDir fDir;
};

// A stream reader over one entry that refuses document type declarations: package parts never carry one, and
// entity definitions (the expanding "XML bomb") can only come through it.
class TPackageXml
{
public:
    TPackageXml(const TOfficePackage &package, const QString &entry);
    QXmlStreamReader &Reader() { return fReader; }
    // The next token, throwing EPackageError on a malformed part or a DTD.
    QXmlStreamReader::TokenType Next();
    // The text of the current element up to its end; nested elements give their text too.
    QString ElementText();
    // Throws EPackageError on a read error that ended the loop.
    void Finish();

private:
    const TOfficePackage &fPackage;
    QString fEntry;
    std::unique_ptr<QFile> fFile;
    QXmlStreamReader fReader;
};

// The entry a relationship target names, resolved against the folder of the part that holds it.
QString ResolvePackageTarget(const QString &part, const QString &target);
