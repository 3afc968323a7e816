/*
 * Finds the parts that a package part links to, and streams the XML of a single entry.
 * Relationships builds the name of the part's .rels entry, reads it through a TPackageXml and maps
 * each internal Id to an entry name. Next turns parser errors and refused document types into
 * EPackageError, so Relationships and ElementText, which both pull their tokens through it, need
 * no error checks of their own.
 */
#include "exchange/office/OfficePackage.h"

#include "util/XmlGuard.h"

QHash<QString, QString> TOfficePackage::Relationships(const QString &part) const
{
    QHash<QString, QString> result;
    // A part without a slash has an empty folder, and the separator is then left out so that the
    // entry name gets no leading slash.
    const QString folder = part.section(QLatin1Char('/'), 0, -2);
    const QString name = part.section(QLatin1Char('/'), -1);
    const QString rels = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/") + name +
                         QStringLiteral(".rels");
    if (!Has(rels))
        return result;
    TPackageXml xml(*this, rels);
    while (xml.Next() != QXmlStreamReader::EndDocument) {
        QXmlStreamReader &r = xml.Reader();
        if (r.isStartElement() && r.name() == QLatin1String("Relationship")) {
            const auto a = r.attributes();
            // External and blank targets get no entry in the result, so a lookup by their Id finds
            // nothing.
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            const QString target = a.value(QLatin1String("Target")).toString();
            if (target.trimmed().isEmpty())
                continue;
            const QString entry = ResolvePartName(part, target);
            // A target outside the package is a hostile document, not a missing part.
            if (entry.isEmpty())
                throw EPackageError(
                    Fault(rels, QStringLiteral("the relationship target \"%1\" lies outside the package").arg(target)));
            result.insert(a.value(QLatin1String("Id")).toString(), entry);
        }
    }
    return result;
}

// The package is held by reference and must outlive this object. fDevice is declared before
// fReader, so it is destroyed after the reader that uses it.
TPackageXml::TPackageXml(const TOfficePackage &package, const QString &entry)
    : fPackage(package), fEntry(entry), fDevice(package.fZip.OpenXml(entry))
{
    fReader.setDevice(fDevice.get());
}

QXmlStreamReader::TokenType TPackageXml::Next()
{
    const QXmlStreamReader::TokenType t = fReader.readNext();
    if (t == QXmlStreamReader::DTD) {
        const QString why = RefusedDocumentType(fReader);
        if (!why.isEmpty())
            throw EPackageError(fPackage.Fault(fEntry, why));
    }
    if (t == QXmlStreamReader::Invalid)
        throw EPackageError(fPackage.Fault(fEntry, fReader.errorString()));
    return t;
}

QString TPackageXml::ElementText()
{
    QString text;
    // The reader must already stand on the element's start, which counts as depth 1; it is left on
    // the matching end.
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
    if (fReader.hasError())
        throw EPackageError(fPackage.Fault(fEntry, fReader.errorString()));
}
