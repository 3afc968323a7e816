/*
 * Unpacks an Office file into a temporary folder and serves its entries as bytes, as XML or as
 * relationships between parts. The constructor does all the unpacking, so a TOfficePackage that
 * exists has been extracted; later calls read from the folder. TPackageXml streams one entry and
 * borrows the package, which must outlive it because the folder is removed with the package.
 * Faults are raised as EPackageError, with a text that names the file.
 */
#include "exchange/OfficePackage.h"

#include "util/ZipAdapter.h"

#include <QDir>
#include <QFileInfo>

TOfficePackage::TOfficePackage(const QString &fileName) : fFileName(fileName)
{
    if (!QFileInfo(fileName).isFile())
        throw EPackageError(QStringLiteral("The file \"%1\" does not exist.").arg(fileName));
    if (!fDir.isValid())
        throw EPackageError(QStringLiteral("No temporary folder can be made to read \"%1\".").arg(fileName));
    TFakeXceedZip zip;
    zip.SetArchiveType(xatZip);
    zip.SetZipFileName(fileName);
    zip.SetExtractDirectory(fDir.path());
    // Folder names must be kept, since entries are looked up by their full path, such as
    // "xl/workbook.xml".
    zip.SetUsePaths(true);
    zip.SetOverwrite(xowNever);
    const int rc = zip.Extract();
    if (rc != 0) {
        QString why = zip.Message();
        if (why.isEmpty())
            why = QStringLiteral("it is not a readable package or holds an entry that cannot be unpacked safely");
        // Throwing here still removes the temporary folder, because fDir is already constructed.
        // Both texts are filled in by one arg call, so a "%2" in the file name is not taken for a
        // placeholder.
        throw EPackageError(QStringLiteral("The file \"%1\" cannot be read:\n%2.").arg(fileName, why));
    }
}

QString TOfficePackage::EntryPath(const QString &entry) const
{
    return fDir.filePath(entry);
}

bool TOfficePackage::Has(const QString &entry) const
{
    // An empty name is what ResolvePackageTarget gives for a target above the root, so such a
    // relationship counts as a missing entry.
    return !entry.isEmpty() && QFileInfo(fDir.filePath(entry)).isFile();
}

QByteArray TOfficePackage::Read(const QString &entry) const
{
    QFile f(fDir.filePath(entry));
    if (!Has(entry) || !f.open(QIODevice::ReadOnly))
        throw EPackageError(Fault(entry, QStringLiteral("the part is missing")));
    return f.readAll();
}

QString TOfficePackage::Fault(const QString &entry, const QString &why) const
{
    return QStringLiteral("The file \"%1\" cannot be read:\n%2 (%3).").arg(fFileName, why, entry);
}

QString ResolvePackageTarget(const QString &part, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    // For the part "xl/workbook.xml" the target "worksheets/sheet1.xml" gives
    // "xl/worksheets/sheet1.xml", and "../docProps/app.xml" gives "docProps/app.xml".
    const QString folder = part.section(QLatin1Char('/'), 0, -2);
    const QString joined = folder.isEmpty() ? target : folder + QLatin1Char('/') + target;
    const QString clean = QDir::cleanPath(joined);
    // A target above the package root names nothing inside it.
    return clean.startsWith(QLatin1String("..")) ? QString() : clean;
}

QHash<QString, QString> TOfficePackage::Relationships(const QString &part) const
{
    QHash<QString, QString> result;
    const QString folder = part.section(QLatin1Char('/'), 0, -2);
    const QString name = part.section(QLatin1Char('/'), -1);
    // An empty part name yields "_rels/.rels", the relationships of the package itself.
    const QString rels = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/") + name +
                         QStringLiteral(".rels");
    if (!Has(rels))
        return result;
    TPackageXml xml(*this, rels);
    while (xml.Next() != QXmlStreamReader::EndDocument) {
        QXmlStreamReader &r = xml.Reader();
        if (r.isStartElement() && r.name() == QLatin1String("Relationship")) {
            const auto a = r.attributes();
            // External targets are addresses outside the package and have no entry to resolve to.
            // Their ids are therefore absent from the result.
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            result.insert(a.value(QLatin1String("Id")).toString(),
                          ResolvePackageTarget(part, a.value(QLatin1String("Target")).toString()));
        }
    }
    return result;
}

TPackageXml::TPackageXml(const TOfficePackage &package, const QString &entry)
    : fPackage(package), fEntry(entry), fFile(std::make_unique<QFile>())
{
    // Read from the unpacked file as the parse goes, so a large sheet is never held whole.
    fFile->setFileName(package.EntryPath(entry));
    if (!package.Has(entry) || !fFile->open(QIODevice::ReadOnly))
        throw EPackageError(package.Fault(entry, QStringLiteral("the part is missing")));
    // The reader holds a plain pointer to the file; fFile is declared before fReader and so is
    // destroyed after it.
    fReader.setDevice(fFile.get());
}

QXmlStreamReader::TokenType TPackageXml::Next()
{
    // Parsing should advance through this method: moving Reader() directly skips the refusal of a
    // document type, and Finish does not make up for that.
    const QXmlStreamReader::TokenType t = fReader.readNext();
    if (t == QXmlStreamReader::DTD)
        throw EPackageError(fPackage.Fault(fEntry, QStringLiteral("the part declares a document type")));
    if (t == QXmlStreamReader::Invalid)
        throw EPackageError(fPackage.Fault(fEntry, fReader.errorString()));
    return t;
}

QString TPackageXml::ElementText()
{
    QString text;
    // The reader must stand on the element's start tag, which is the 1 counted here. For
    // <a>x<b>y</b></a> the depth goes 1, 2, 1, 0 and the text is "xy"; the reader is left on the
    // closing tag of <a>.
    int depth = 1;
    while (depth > 0) {
        const auto t = Next();
        if (t == QXmlStreamReader::StartElement)
            ++depth;
        else if (t == QXmlStreamReader::EndElement)
            --depth;
        else if (t == QXmlStreamReader::Characters)
            text += fReader.text();
        else if (t == QXmlStreamReader::EndDocument)
            break;
    }
    return text;
}

void TPackageXml::Finish()
{
    // Next throws on an error at once, so this matters to loops that advance Reader() themselves
    // and stop when it reports its end.
    if (fReader.hasError())
        throw EPackageError(fPackage.Fault(fEntry, fReader.errorString()));
}
