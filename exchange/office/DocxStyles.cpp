/*
 * Reads a package's styles part once into a table keyed by style id, then answers lookups from
 * that table alone. The constructor records only what each style sets itself, so an unset property
 * stays distinct from one switched off. Inheritance is worked out at lookup: Apply collects the
 * chain of bases and overlays it from the root down, while List stops at the nearest style that
 * names a list.
 */
#include "exchange/office/DocxStyles.h"

#include <vector>

namespace
{
// Deeper chains of bases than this are taken as a loop.
constexpr int kMaxBases = 32;

QString Attribute(const QXmlStreamReader &r, const char *name)
{
    return r.attributes().value(QLatin1String(name)).toString();
}
} // namespace

QString DocxDocumentPart(const TOfficePackage &package, const QString &name)
{
    QString entry = QStringLiteral("word/") + name;
    const QHash<QString, QString> rels = package.Relationships(QStringLiteral("word/document.xml"));
    // A relationship target counts when its last path segment is the name, so a part kept in
    // another folder is still found; the conventional entry stands only if none matches.
    for (auto it = rels.cbegin(); it != rels.cend(); ++it)
        if (it.value().endsWith(QLatin1Char('/') + name))
            entry = it.value();
    return package.Has(entry) ? entry : QString();
}

bool TDocxStyles::ToggleOn(const QXmlStreamReader &r)
{
    // A missing w:val gives an empty view that equals none of these words, so a bare element reads
    // as on. The word "none" serves underline, where a value such as "single" also reads as on.
    const QStringView v = r.attributes().value(QLatin1String("w:val"));
    return !(v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("off") ||
             v == QLatin1String("none"));
}

TDocxStyles::TDocxStyles(const TOfficePackage &package)
{
    const QString entry = DocxDocumentPart(package, QStringLiteral("styles.xml"));
    if (entry.isEmpty())
        return;
    TPackageXml xml(package, entry);
    // Points into fStyles, which may move its entries on insertion. That is sound because entries
    // are added only where a style starts, and the pointer is set anew there.
    TStyle *style = nullptr;
    bool runProperties = false;
    while (xml.Next() != QXmlStreamReader::EndDocument) {
        QXmlStreamReader &r = xml.Reader();
        const QStringView n = r.name();
        if (r.isEndElement()) {
            if (n == QLatin1String("style"))
                style = nullptr;
            else if (n == QLatin1String("rPr"))
                runProperties = false;
            continue;
        }
        if (!r.isStartElement())
            continue;
        // The order of the branches matters. The empty one for no style swallows everything
        // outside a kept style, such as the document defaults' rPr. List settings are tested
        // before the run-property check because they stand outside rPr.
        if (n == QLatin1String("style")) {
            const QString type = Attribute(r, "w:type");
            style = type == QLatin1String("paragraph") || type == QLatin1String("character")
                        ? &fStyles[Attribute(r, "w:styleId")]
                        : nullptr;
        } else if (!style) {
        } else if (n == QLatin1String("basedOn")) {
            style->BasedOn = Attribute(r, "w:val");
        } else if (n == QLatin1String("rPr")) {
            runProperties = true;
        } else if (n == QLatin1String("numId")) {
            style->NumId = Attribute(r, "w:val");
        } else if (n == QLatin1String("ilvl")) {
            style->Level = Attribute(r, "w:val").toInt();
        } else if (!runProperties) {
        } else if (n == QLatin1String("b")) {
            style->Bold = ToggleOn(r);
        } else if (n == QLatin1String("i")) {
            style->Italic = ToggleOn(r);
        } else if (n == QLatin1String("u")) {
            style->Underline = ToggleOn(r);
        } else if (n == QLatin1String("strike")) {
            style->Strike = ToggleOn(r);
        } else if (n == QLatin1String("vertAlign")) {
            const QString v = Attribute(r, "w:val");
            // Any other value is stored as normal rather than left unset, so a style can cancel a
            // raised position it inherits.
            style->Vertical = v == QLatin1String("superscript") ? QTextCharFormat::AlignSuperScript
                              : v == QLatin1String("subscript") ? QTextCharFormat::AlignSubScript
                                                                : QTextCharFormat::AlignNormal;
        }
    }
    xml.Finish();
}

void TDocxStyles::Apply(const QString &styleId, QTextCharFormat &format) const
{
    // Runs from the style itself to its root and ends at an id not in the table; an unknown
    // styleId leaves the format untouched. Two styles based on each other stop at kMaxBases
    // entries.
    std::vector<const TStyle *> chain;
    for (auto it = fStyles.constFind(styleId); it != fStyles.cend() && chain.size() < size_t(kMaxBases);
         it = fStyles.constFind(it->BasedOn))
        chain.push_back(&*it);
    // Goes root first so the nearer style wins: with a bold base and a derived style that sets b
    // to 0, the weight becomes Bold, then Normal.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const TStyle &s = **it;
        if (s.Bold)
            format.setFontWeight(*s.Bold ? QFont::Bold : QFont::Normal);
        if (s.Italic)
            format.setFontItalic(*s.Italic);
        if (s.Underline)
            format.setFontUnderline(*s.Underline);
        if (s.Strike)
            format.setFontStrikeOut(*s.Strike);
        if (s.Vertical)
            format.setVerticalAlignment(*s.Vertical);
    }
}

bool TDocxStyles::List(const QString &styleId, QString &numId, int &level) const
{
    auto it = fStyles.constFind(styleId);
    for (int depth = 0; depth < kMaxBases && it != fStyles.cend(); ++depth, it = fStyles.constFind(it->BasedOn)) {
        // Number and level come from the same style; a level set on a style without a numId is
        // passed over. When no style in the chain has one, both outputs keep the caller's values.
        if (it->NumId) {
            numId = *it->NumId;
            level = it->Level;
            return true;
        }
    }
    return false;
}
