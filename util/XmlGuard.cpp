#include "util/XmlGuard.h"

#include <QXmlStreamReader>

namespace
{

// Whether the declaration's text opens an internal subset: a "[" outside the quoted identifiers before it.
bool HasInternalSubset(QStringView declaration)
{
    QChar quote;
    for (const QChar c : declaration) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            return true;
        }
    }
    return false;
}

} // namespace

QString RefusedXmlSize(qint64 bytes)
{
    if (bytes <= kMaxXmlDocumentBytes)
        return {};
    return QStringLiteral("the document is larger than %1 MB, far larger than any real one, and is not read")
        .arg(kMaxXmlDocumentBytes / (1024 * 1024));
}

QString RefusedDocumentType(const QXmlStreamReader &reader)
{
    if (reader.tokenType() != QXmlStreamReader::DTD)
        return {};
    if (!reader.entityDeclarations().isEmpty() || !reader.notationDeclarations().isEmpty() ||
        HasInternalSubset(reader.text()))
        return QStringLiteral("it declares a document type with declarations of its own (entities), which are "
                              "not read");
    return {};
}

QString RefusedDocumentType(const QString &text)
{
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD: {
            const QString why = RefusedDocumentType(reader);
            if (!why.isEmpty())
                return why;
            break;
        }
        case QXmlStreamReader::StartElement:
        case QXmlStreamReader::Invalid:
            return {};
        default:
            break;
        }
    }
    return {};
}
