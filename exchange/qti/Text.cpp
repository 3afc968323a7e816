/*
 * Turns the text of QTI materials into RTF and plain text, with the pictures of the package placed
 * in it. ReadMaterial runs the whole path: QTIMaterials finds the materials of an element,
 * CollectPieces lists the texts and breaks of each, and ConvertQTIText makes one RTF text of them,
 * which is then appended to the result. HTML takes two roads there: ReduceHTML gives bare text and
 * the list of pictures, XHTMLToRTF keeps the formatting through an XSLT stylesheet, and the bare
 * text serves when that conversion fails. Placeholders such as "[img0000]" mark the places of
 * pictures on both roads. The reader keeps the missing names and the table of labels between
 * calls.
 */
#include "exchange/qti/Text.h"

#include "richtext/RichDocument.h"
#include "richtext/RtfPicture.h"
#include "util/Package.h"
#include "util/XmlGuard.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <memory>

namespace
{
// Has to be the same string as the xmlns:xhtml2rtf of the stylesheet below: ConvertQTIText binds
// the prefix to it on the html element, and the template for xhtml2rtf:raw matches by namespace,
// not by prefix.
const char kRawNamespace[] = "urn:orvendel:tollhaven:xhtml2rtf";

// XHTML to RTF: paragraphs, line breaks, bold, italic, underline, super- and subscript, list items; the text
// escaped for RTF; xhtml2rtf:raw copied through. Elements are matched by local name so that documents with or
// without the XHTML namespace read alike. No extension functions, no document(), no output files.
const char kStylesheet[] = R"XSL(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:xhtml2rtf="urn:orvendel:tollhaven:xhtml2rtf" exclude-result-prefixes="xhtml2rtf">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:template match="/">
    <xsl:text>{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Arial;}}\viewkind4\uc1\pard\f0\fs20 </xsl:text>
    <xsl:apply-templates select="//*[local-name()='body']/node()"/>
    <xsl:text>}</xsl:text>
  </xsl:template>
  <xsl:template match="*[local-name()='p' or local-name()='div' or local-name()='li' or local-name()='h1'
      or local-name()='h2' or local-name()='h3' or local-name()='tr']">
    <xsl:apply-templates/>
    <xsl:if test="following::node()[self::* or normalize-space()]">
      <xsl:text>\par
</xsl:text>
    </xsl:if>
  </xsl:template>
  <xsl:template match="*[local-name()='span' and contains(@style, ':')]">
    <xsl:variable name="s" select="translate(@style, ' ', '')"/>
    <xsl:variable name="controls">
      <xsl:if test="contains($s, 'font-weight:bold') or contains($s, 'font-weight:700')">\b</xsl:if>
      <xsl:if test="contains($s, 'font-style:italic')">\i</xsl:if>
      <xsl:if test="contains($s, 'underline')">\ul</xsl:if>
      <xsl:if test="contains($s, 'vertical-align:super')">\super</xsl:if>
      <xsl:if test="contains($s, 'vertical-align:sub')">\sub</xsl:if>
    </xsl:variable>
    <xsl:text>{</xsl:text>
    <xsl:if test="string($controls)"><xsl:value-of select="$controls"/><xsl:text> </xsl:text></xsl:if>
    <xsl:apply-templates/>
    <xsl:text>}</xsl:text>
  </xsl:template>
  <xsl:template match="text()[not(normalize-space()) and ../*[local-name()='p' or local-name()='div'
      or local-name()='li' or local-name()='tr' or local-name()='td' or local-name()='table' or local-name()='ul'
      or local-name()='ol']]"/>
  <xsl:template match="*[local-name()='br']"><xsl:text>\line </xsl:text></xsl:template>
  <xsl:template match="*[local-name()='b' or local-name()='strong']">
    <xsl:text>{\b </xsl:text><xsl:apply-templates/><xsl:text>}</xsl:text>
  </xsl:template>
  <xsl:template match="*[local-name()='i' or local-name()='em']">
    <xsl:text>{\i </xsl:text><xsl:apply-templates/><xsl:text>}</xsl:text>
  </xsl:template>
  <xsl:template match="*[local-name()='u']">
    <xsl:text>{\ul </xsl:text><xsl:apply-templates/><xsl:text>}</xsl:text>
  </xsl:template>
  <xsl:template match="*[local-name()='sup']">
    <xsl:text>{\super </xsl:text><xsl:apply-templates/><xsl:text>}</xsl:text>
  </xsl:template>
  <xsl:template match="*[local-name()='sub']">
    <xsl:text>{\sub </xsl:text><xsl:apply-templates/><xsl:text>}</xsl:text>
  </xsl:template>
  <xsl:template match="*[local-name()='td' or local-name()='th']">
    <xsl:apply-templates/><xsl:text>\tab </xsl:text>
  </xsl:template>
  <xsl:template match="*[local-name()='script' or local-name()='style' or local-name()='head']"/>
  <xsl:template match="xhtml2rtf:raw"><xsl:value-of select="." disable-output-escaping="yes"/></xsl:template>
  <xsl:template match="text()">
    <xsl:call-template name="escape">
      <xsl:with-param name="text" select="translate(., '&#10;&#13;&#9;', '   ')"/>
    </xsl:call-template>
  </xsl:template>
  <xsl:template name="escape">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, '\') or contains($text, '{') or contains($text, '}')">
        <xsl:variable name="c1" select="substring-before(concat($text, '\'), '\')"/>
        <xsl:variable name="c2" select="substring-before(concat($text, '{'), '{')"/>
        <xsl:variable name="c3" select="substring-before(concat($text, '}'), '}')"/>
        <xsl:variable name="first">
          <xsl:choose>
            <xsl:when test="string-length($c1) &lt;= string-length($c2) and string-length($c1) &lt;= string-length($c3)">
              <xsl:value-of select="$c1"/></xsl:when>
            <xsl:when test="string-length($c2) &lt;= string-length($c3)"><xsl:value-of select="$c2"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="$c3"/></xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:value-of select="$first"/>
        <xsl:text>\</xsl:text>
        <xsl:value-of select="substring($text, string-length($first) + 1, 1)"/>
        <xsl:call-template name="escape">
          <xsl:with-param name="text" select="substring($text, string-length($first) + 2)"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
)XSL";

// Name is the whole reference, ampersand and semicolon included, as ReduceHTML replaces it
// literally. Char is one UTF-16 unit, so a character beyond U+FFFF has no place in the table.
struct TNamed {
    const char *Name;
    char16_t Char;
};
// "&nbsp;" first, then the markup ones, then Latin-1; applied in order while an ampersand remains.
const TNamed kNamed[] = {
    {"&nbsp;", u' '},   {"&amp;", u'&'},    {"&lt;", u'<'},     {"&gt;", u'>'},     {"&quot;", u'"'},
    {"&iexcl;", 0xA1},  {"&cent;", 0xA2},   {"&pound;", 0xA3},  {"&curren;", 0xA4}, {"&yen;", 0xA5},
    {"&brvbar;", 0xA6}, {"&sect;", 0xA7},   {"&uml;", 0xA8},    {"&copy;", 0xA9},   {"&ordf;", 0xAA},
    {"&laquo;", 0xAB},  {"&not;", 0xAC},    {"&shy;", u'-'},    {"&reg;", 0xAE},    {"&macr;", 0xAF},
    {"&deg;", 0xB0},    {"&plusmn;", 0xB1}, {"&sup2;", 0xB2},   {"&sup3;", 0xB3},   {"&acute;", 0xB4},
    {"&micro;", 0xB5},  {"&para;", 0xB6},   {"&middot;", 0xB7}, {"&cedil;", 0xB8},  {"&sup1;", 0xB9},
    {"&ordm;", 0xBA},   {"&raquo;", 0xBB},  {"&frac14;", 0xBC}, {"&frac12;", 0xBD}, {"&frac34;", 0xBE},
    {"&iquest;", 0xBF}, {"&times;", 0xD7},  {"&divide;", 0xF7}};

// The mark that stands for picture number in the text: four hexadecimal digits, at least, in
// capitals. 26 gives "[img001a]", then "[IMG001A]", then "[img001A]", as toUpper also changes the
// prefix and the last step puts it back. ConvertQTIText searches the converted document for the
// same string.
QString Placeholder(int number)
{
    return QStringLiteral("[img%1]")
        .arg(number, 4, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QStringLiteral("[IMG"), QStringLiteral("[img"));
}

// The character of an HTML named reference ("eacute"), by the browser engine's own table; empty for a name HTML
// does not know.
QString HtmlEntity(const QString &name)
{
    const QString reference = QLatin1Char('&') + name + QLatin1Char(';');
    const QString text = QTextDocumentFragment::fromHtml(reference).toPlainText();
    // Text that comes back unchanged was not taken for a reference, which is how an unknown name
    // is told from a known one.
    return text == reference ? QString() : text;
}

// Named references beyond XML's own five become the characters they name, so that text from HTML editors reads
// the same through the XHTML conversion as through the reduction; unknown names stay as written.
QString ResolveHtmlEntities(const QString &text)
{
    static const QRegularExpression kNamedReference(QStringLiteral("&([A-Za-z][A-Za-z0-9]{1,31});"));
    // These five stay escaped: the result goes on to an XML parser, where a bare "<" or "&" made
    // out of "&lt;" or "&amp;" would be read as markup.
    static const QStringList kXml = {QStringLiteral("amp"), QStringLiteral("lt"), QStringLiteral("gt"),
                                     QStringLiteral("quot"), QStringLiteral("apos")};
    // The output is built from the stretches between matches, so a character put in is never
    // scanned again as part of another reference.
    QString out;
    qsizetype last = 0;
    for (auto it = kNamedReference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString character = kXml.contains(m.captured(1)) ? QString() : HtmlEntity(m.captured(1));
        out += text.mid(last, m.capturedStart() - last);
        out += character.isEmpty() ? m.captured(0) : character;
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

// Whether a tag begins at i, judged by the two characters after the "<", so that a "<" in running
// text stays: "<b>" and "</p>" pass, "1 < 2" does not because a blank follows. With fewer than two
// characters left the answer is no, which also keeps the reads below within the string.
bool IsTagStart(const QString &s, int i)
{
    if (s[i] != QLatin1Char('<') || i + 2 >= s.size())
        return false;
    auto letter = [](QChar c) { return c.isLetter() && c.unicode() < 128; };
    const QChar a = s[i + 1], b = s[i + 2];
    return (a == QLatin1Char('/') || letter(a)) && (b == QLatin1Char('/') || b == QLatin1Char('>') || letter(b));
}

// Inserts the package's picture at the cursor, in its own encoding where the store takes it; false when the part
// is no picture.
bool InsertPicture(QTextCursor &cursor, const TPackage &package, const QString &part)
{
    QByteArray file;
    try {
        file = package.Read(part);
    } catch (const EPackageError &) {
        return false; // a damaged picture is left out as a missing one is
    }
    QTextImageFormat f;
    // The name is also the address under which the image is added as a resource below; the two
    // have to agree for the document to find the picture.
    f.setName(QStringLiteral("qti:%1").arg(part));
    // When the file cannot be kept as it is, the picture is decoded and held as an image instead,
    // with its size in pixels set on the format. A file that does not decode either is no picture,
    // and nothing has been inserted at the cursor by then.
    if (!rtf::KeepPictureFile(f, file)) {
        const QImage image = QImage::fromData(file);
        if (image.isNull())
            return false;
        cursor.document()->addResource(QTextDocument::ImageResource, QUrl(f.name()), image);
        f.setWidth(image.width());
        f.setHeight(image.height());
    }
    cursor.insertImage(f);
    return true;
}
} // namespace

// Reduces HTML to bare text in three steps that depend on their order: tags first, then numeric
// references, then named ones. Were references decoded first, "&lt;b&gt;" would turn into a tag
// and be dropped instead of being shown as "<b>". Pictures are appended to pictures, and each
// leaves a placeholder with its index in that list; with a null list img tags vanish without a
// trace.
QString ReduceHTML(const QString &html, QStringList *pictures)
{
    QString s = html;
    // Line ends in the source are no line breaks in HTML; the newlines added below stand for br
    // and the end of a paragraph.
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\t'));
    QString out;
    // A quoted name runs to its closing quote, blanks and all; an unquoted one to the first blank.
    static const QRegularExpression kSrc(QStringLiteral("src\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\"'\\s>]+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (int i = 0; i < s.size();) {
        if (IsTagStart(s, i)) {
            const int end = s.indexOf(QLatin1Char('>'), i);
            // Without a closing ">" indexOf gives -1, and the "<" is copied as an ordinary
            // character rather than swallowing the rest of the text.
            if (end > 0) {
                const QString tag = s.mid(i, end - i + 1);
                const QString lower = tag.toLower();
                if (lower.startsWith(QLatin1String("</p")) || lower == QLatin1String("<br>") ||
                    lower.startsWith(QLatin1String("<br/")) || lower.startsWith(QLatin1String("<br "))) {
                    out += QLatin1Char('\n');
                } else if (lower.startsWith(QLatin1String("<img"))) {
                    const QRegularExpressionMatch m = kSrc.match(tag);
                    if (m.hasMatch() && pictures) {
                        // Only one of the three groups takes part in a match and the others are
                        // empty, so joining them gives the name however it was quoted.
                        pictures->append(m.captured(1) + m.captured(2) + m.captured(3));
                        out += Placeholder(int(pictures->size()) - 1);
                    }
                }
                // The tag itself is left out whatever it was, while the text between tags stays:
                // "<b>x</b>" gives "x".
                i = end + 1;
                continue;
            }
        }
        out += s[i++];
    }
    // Numeric references: only a number that names a character gives it.
    static const QRegularExpression kNumeric(QStringLiteral("&#([0-9]{1,10});"));
    QString decoded;
    int last = 0;
    for (auto it = kNumeric.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        decoded += out.mid(last, m.capturedStart() - last);
        bool ok = false;
        const qulonglong code = m.captured(1).toULongLong(&ok);
        // The number is checked at 64 bits before it is narrowed: 4294967361 would become 65, an
        // "A", if it were cut to 32 bits first. Zero, the surrogates D800 to DFFF and anything
        // above 10FFFF become the replacement character U+FFFD.
        const bool valid = ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (valid) {
            const char32_t c = char32_t(code);
            // A code above FFFF becomes two UTF-16 units, as 128512 does, which one QChar could
            // not hold.
            decoded += QString::fromUcs4(&c, 1);
        } else {
            decoded += QChar(0xFFFD);
        }
        last = int(m.capturedEnd());
    }
    decoded += out.mid(last);
    // Repeated because text may be escaped more than once: "&amp;nbsp;" becomes "&nbsp;" in the
    // first pass, after the turn of that name has gone by, and a blank in the second. It stops
    // when a pass changes nothing, as with a lone "&", and after 16 passes at the latest. Case is
    // ignored here, which the accented letters could not bear: "&Eacute;" and "&eacute;" differ,
    // and are left to ResolveHtmlEntities.
    for (int guard = 0; decoded.contains(QLatin1Char('&')) && guard < 16; ++guard) {
        const QString before = decoded;
        for (const TNamed &n : kNamed)
            decoded.replace(QLatin1String(n.Name), QString(QChar(n.Char)), Qt::CaseInsensitive);
        if (decoded == before)
            break;
    }
    // The table above is Latin-1's signs only; accented letters, dashes and the like are named too.
    return decoded.contains(QLatin1Char('&')) ? ResolveHtmlEntities(decoded) : decoded;
}

// Runs well-formed XHTML through the stylesheet and returns RTF in pure ASCII. An empty result
// means failure, with the reason in error when the caller passes one; a text that converts is
// never empty, since the stylesheet writes the RTF header around it in any case.
QByteArray XHTMLToRTF(const QString &xhtml, QString *error)
{
    // Parsed at the first call and kept for the life of the program; a failure is kept as well, so
    // each later call reports it again. A parsed stylesheet owns its document, which is why doc is
    // not freed here. The size leaves out the terminating zero, which is no part of the XML.
    static xsltStylesheetPtr sheet = [] {
        xmlDocPtr doc = xmlReadMemory(kStylesheet, int(sizeof(kStylesheet) - 1), "xhtml2rtf.xsl", nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        return doc ? xsltParseStylesheetDoc(doc) : nullptr;
    }();
    if (!sheet) {
        if (error)
            *error = QStringLiteral("The text conversion stylesheet cannot be read.");
        return {};
    }
    // Entities the text declares itself are refused before libxml2 sees them.
    const QString refused = RefusedDocumentType(xhtml);
    if (!refused.isEmpty()) {
        if (error)
            *error = QStringLiteral("The HTML text is not read: ") + refused + QLatin1Char('.');
        return {};
    }
    const QByteArray bytes = xhtml.toUtf8();
    // No network, no DTD loading, no entity substitution beyond the predefined ones.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(bytes.constData(), int(bytes.size()), "text.xhtml", "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    if (!doc) {
        if (error)
            *error = QStringLiteral("The HTML text is not well-formed XHTML.");
        return {};
    }
    // The context refers to these preferences and to doc, so both are declared before it and
    // outlive it: locals are destroyed in reverse order.
    std::unique_ptr<xsltSecurityPrefs, void (*)(xsltSecurityPrefsPtr)> prefs(xsltNewSecurityPrefs(),
                                                                             xsltFreeSecurityPrefs);
    for (xsltSecurityOption option : {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                      XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
        xsltSetSecurityPrefs(prefs.get(), option, xsltSecurityForbid);
    std::unique_ptr<xsltTransformContext, void (*)(xsltTransformContextPtr)> ctxt(
        xsltNewTransformContext(sheet, doc.get()), xsltFreeTransformContext);
    // Has to come before the transformation runs, as the preferences act only through the context
    // handed to it.
    xsltSetCtxtSecurityPrefs(prefs.get(), ctxt.get());
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> result(
        xsltApplyStylesheetUser(sheet, doc.get(), nullptr, nullptr, nullptr, ctxt.get()), xmlFreeDoc);
    if (!result) {
        if (error)
            *error = QStringLiteral("The HTML text could not be converted.");
        return {};
    }
    xmlChar *out = nullptr;
    int size = 0;
    // Serializes by the output method of the stylesheet, here plain text without an XML
    // declaration. The buffer is allocated by libxml2 and has to go back through xmlFree.
    xsltSaveResultToString(&out, &size, result.get(), sheet);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(out), size);
    xmlFree(out);
    // Characters beyond ASCII as RTF Unicode escapes.
    QByteArray rtf;
    for (const QChar c : text) {
        if (c.unicode() < 128)
            rtf += char(c.unicode());
        else
            rtf += "\\u" + QByteArray::number(qint16(c.unicode())) + '?';
    }
    return rtf;
}

TQTITextReader::TQTITextReader(const QString &folder, int importOptions)
    : fPackage(std::make_shared<TFolderPackage>(folder)), fOptions(importOptions)
{
}

// The package is shared, not copied: it lives at least as long as the reader, and the caller may
// go on using it.
TQTITextReader::TQTITextReader(std::shared_ptr<const TPackage> package, int importOptions)
    : fPackage(std::move(package)), fOptions(importOptions)
{
}

// Notes each name once, in the order first missed, however often the texts refer to it.
void TQTITextReader::Missing(const QString &name) const
{
    if (!fMissing.contains(name))
        fMissing.append(name);
}

// The part a file name leads to, or an empty string when the package has none. The folder of the
// document is tried first and the root of the package second, so of two files with the same name
// the one beside the document wins.
QString TQTITextReader::PartName(const QString &name) const
{
    const auto existing = [&](const QString &from) {
        const QString part = ResolvePartName(from, name);
        return !part.isEmpty() && fPackage->Has(part) ? part : QString();
    };
    if (!fDocumentFolder.isEmpty() && fDocumentFolder != QLatin1String(".")) {
        const QString beside = existing(fDocumentFolder + QLatin1Char('/'));
        if (!beside.isEmpty())
            return beside;
    }
    return existing(QString());
}

// Converts one text and places its pictures. mode is what TextMode gives: 0 plain, 1 RTF, 2 HTML;
// plain text is treated as HTML too when kQTIUnescapeHTML is set. The result is empty when the
// text is blank and no picture was placed, which ReadMaterial takes as nothing to add.
QByteArray TQTITextReader::ConvertQTIText(const QString &text, int mode, const QDomElement &material,
                                          QString *plain) const
{
    TRichDocument doc;
    QStringList pictures;
    bool placed = false;
    if (!text.trimmed().isEmpty()) {
        if (mode == 2 || (mode == 0 && (fOptions & kQTIUnescapeHTML))) {
            // Made even when the formatted conversion follows, as this call fills pictures, and
            // its text is what remains if that conversion fails or kQTIStripHTML rules it out.
            const QString reduced = ReduceHTML(text, &pictures);
            bool converted = false;
            if (!(fOptions & kQTIStripHTML)) {
                // Counts the img tags in the order of the text, as ReduceHTML does. Both have to
                // arrive at the same number for a picture, because the placeholder is the only
                // link between the converted text and the list.
                int number = 0;
                static const QRegularExpression kImg(
                    QStringLiteral("<img\\b[^>]*src\\s*=\\s*[\"']?([^\"'\\s>]+)[^>]*>"),
                    QRegularExpression::CaseInsensitiveOption);
                // The placeholders of the reduced form stand in for the pictures in the RTF too.
                QString withRaw = text;
                for (auto it = kImg.globalMatch(text); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    withRaw.replace(m.captured(0),
                                    QStringLiteral("<xhtml2rtf:raw>%1</xhtml2rtf:raw>").arg(Placeholder(number++)));
                }
                // Done before the other names are resolved: HtmlEntity goes through toPlainText,
                // which turns a no-break space into an ordinary blank.
                withRaw.replace(QStringLiteral("&nbsp;"), QString(QChar(0xA0)));
                withRaw = ResolveHtmlEntities(withRaw);
                // A line break as HTML writes it, unclosed, would fail the whole conversion.
                static const QRegularExpression kOpenBreak(QStringLiteral("<(br|hr)(\\s[^>/]*)?>"),
                                                           QRegularExpression::CaseInsensitiveOption);
                // "<br>" becomes "<br/>" and "<br clear="all">" becomes "<br clear="all"/>"; tags
                // already closed do not match, since the pattern allows no slash.
                withRaw.replace(kOpenBreak, QStringLiteral("<\\1\\2/>"));
                // The stylesheet converts only what stands inside a body, so a fragment without
                // one would give an empty document. The html element around it makes a single
                // root, which XML demands, and carries the namespace declaration added next.
                if (!withRaw.contains(QLatin1String("<body"), Qt::CaseInsensitive))
                    withRaw = QStringLiteral("<body>") + withRaw + QStringLiteral("</body>");
                if (!withRaw.contains(QLatin1String("<html"), Qt::CaseInsensitive))
                    withRaw = QStringLiteral("<html>") + withRaw + QStringLiteral("</html>");
                static const QRegularExpression kHtmlTag(QStringLiteral("<html([^>]*)>"),
                                                         QRegularExpression::CaseInsensitiveOption);
                // Attributes already there are kept behind the declaration: "<html lang="en">"
                // keeps its lang.
                withRaw.replace(kHtmlTag, QStringLiteral("<html xmlns:xhtml2rtf=\"%1\"\\1>").arg(kRawNamespace));
                QString error;
                const QByteArray rtf = XHTMLToRTF(withRaw, &error);
                // The error text goes no further: a failed conversion is no failure of the import,
                // it only costs the formatting.
                if (!rtf.isEmpty()) {
                    doc.LoadRtf(rtf);
                    converted = true;
                }
            }
            if (!converted)
                doc.SetText(reduced);
        } else if (mode == 1) {
            // RTF is a byte format that writes other characters as escapes, so a character outside
            // Latin-1 is not expected here and would not survive.
            doc.LoadRtf(text.toLatin1());
        } else {
            doc.SetText(text);
        }
    }
    // Pictures go where their placeholders are; missing files just lose the placeholder.
    QStringList used;
    for (int i = 0; i < pictures.size(); ++i) {
        QTextCursor found = doc.Document().find(Placeholder(i));
        const QString path = PartName(pictures[i]);
        // A placeholder may be absent from the converted text. The picture is then put at the end
        // of the document if the package has it, and only noted as missing if not.
        if (found.isNull()) {
            if (path.isEmpty()) {
                Missing(pictures[i]);
                continue;
            }
            found = QTextCursor(&doc.Document());
            found.movePosition(QTextCursor::End);
        } else {
            // Removing the placeholder leaves the cursor where it stood, which is where the
            // picture goes.
            found.removeSelectedText();
        }
        if (!path.isEmpty() && InsertPicture(found, *fPackage, path)) {
            used.append(path);
            placed = true;
        } else {
            Missing(pictures[i]);
        }
    }
    // An RTF text carries its own pictures; the matimage files beside it are the same ones.
    const bool rtfWithPictures = mode == 1 && doc.SaveRtf().contains("\\pict");
    if (!material.isNull() && !rtfWithPictures) {
        for (QDomElement img = material.firstChildElement(QStringLiteral("matimage")); !img.isNull();
             img = img.nextSiblingElement(QStringLiteral("matimage"))) {
            const QString uri = img.attribute(QStringLiteral("uri"));
            const QString path = PartName(uri);
            // A picture already placed from the text or by an earlier matimage is not repeated. An
            // empty path is let through on purpose of the check below, so that the name is noted
            // as missing.
            if (used.contains(path) && !path.isEmpty())
                continue;
            QTextCursor end(&doc.Document());
            end.movePosition(QTextCursor::End);
            if (!path.isEmpty() && InsertPicture(end, *fPackage, path)) {
                used.append(path);
                placed = true;
            } else {
                Missing(uri.isEmpty() ? QStringLiteral("(a picture held in the document)") : uri);
            }
        }
    }
    // Set before the empty result is decided, so plain is filled on either way out.
    if (plain)
        *plain = doc.Text();
    if (text.trimmed().isEmpty() && !placed)
        return {};
    return doc.SaveRtf();
}

// The materials below an element in document order, looked for only through the containers named
// here. Other elements are not entered, so the texts of a response_label, for one, stay out of the
// text of the question around it.
QList<QDomElement> QTIMaterials(const QDomElement &element)
{
    QList<QDomElement> materials;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("material"))
            materials << e;
        else if (tag == QLatin1String("flow") || tag == QLatin1String("flow_mat") ||
                 tag == QLatin1String("flow_label") || tag == QLatin1String("response_lid") ||
                 tag == QLatin1String("render_choice"))
            materials << QTIMaterials(e);
    }
    return materials;
}

// The kinds of media found directly in the materials of an element, each tag name once. It
// searches the same materials as ReadMaterial, which takes no content from these tags.
QStringList QTIUnreadMedia(const QDomElement &element)
{
    static const QStringList kMedia = {QStringLiteral("mataudio"), QStringLiteral("matvideo"),
                                       QStringLiteral("matapplet"), QStringLiteral("matapplication")};
    QStringList unread;
    for (const QDomElement &material : QTIMaterials(element))
        for (QDomElement e = material.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            if (kMedia.contains(e.tagName()) && !unread.contains(e.tagName()))
                unread << e.tagName();
    return unread;
}

namespace
{
// The mode that ConvertQTIText expects. A missing or unknown texttype counts as plain. The order
// of the numbers matters: ReadMaterial takes the highest of several pieces, so plain text joined
// to HTML is read as HTML.
int TextMode(const QDomElement &text)
{
    const QString type = text.attribute(QStringLiteral("texttype")).toLower();
    return type == QLatin1String("text/html") ? 2 : type == QLatin1String("text/rtf") ? 1 : 0;
}
} // namespace

// The text or material that a matref names, or a null element when no such label exists. The table
// of labels is rebuilt only when a reference comes from another document, so labels changed within
// the same document go unnoticed. This const method fills shared fields, so one reader must not
// serve two threads at once.
QDomElement TQTITextReader::Labelled(const QString &label, const QDomElement &from) const
{
    const QDomDocument doc = from.ownerDocument();
    if (fLabelsOf != doc) {
        // The labelled texts of the document, found once: a walk with its own stack, as files nest deep.
        fLabelsOf = doc;
        fLabels.clear();
        std::vector<QDomElement> open{doc.documentElement()};
        while (!open.empty()) {
            const QDomElement e = open.back();
            open.pop_back();
            if (e.hasAttribute(QStringLiteral("label")) &&
                (e.tagName() == QLatin1String("mattext") || e.tagName() == QLatin1String("matemtext") ||
                 e.tagName() == QLatin1String("material")))
                fLabels[e.attribute(QStringLiteral("label"))].append(e);
            // Children are pushed last to first, so that they are popped first to last and each
            // list in fLabels stands in document order.
            for (QDomElement child = e.lastChildElement(); !child.isNull(); child = child.previousSiblingElement())
                open.push_back(child);
        }
    }
    const QList<QDomElement> found = fLabels.value(label);
    if (found.size() < 2)
        return found.value(0);
    // Of several texts under one label, the one nearest the reference: in its own item, else its section.
    for (QDomNode scope = from.parentNode(); !scope.isNull(); scope = scope.parentNode())
        for (const QDomElement &candidate : found)
            for (QDomNode up = candidate.parentNode(); !up.isNull(); up = up.parentNode())
                if (up == scope)
                    return candidate;
    // Reached only when from hangs outside the tree of its document; otherwise the search above
    // ends at the latest at the document node, which lies above every candidate.
    return found.first();
}

// Lists the texts and breaks of a material in order, following references. With labelled given, a
// labelled text goes there and not into pieces; a null labelled makes it ordinary text.
void TQTITextReader::CollectPieces(const QDomElement &material, std::vector<TOptionText> *labelled,
                                   std::vector<TTextPiece> &pieces, int depth) const
{
    for (QDomElement e = material.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("mattext") || tag == QLatin1String("matemtext")) {
            // A rubric's labelled texts are the options its items name; anywhere else a label only names the text.
            if (labelled && e.hasAttribute(QStringLiteral("label"))) {
                labelled->push_back({e.attribute(QStringLiteral("label")), TextMode(e), e.text()});
                continue;
            }
            pieces.push_back({e.text(), TextMode(e), tag == QLatin1String("matemtext"), false});
        } else if (tag == QLatin1String("matbreak")) {
            // A break is a piece without text; ReadMaterial decides how to write it, as that
            // depends on the pieces around it.
            pieces.push_back({QString(), 0, false, true});
        } else if (tag == QLatin1String("matref") && depth < 4) {
            // Depth counts the materials followed so far and ends a circle of references: the
            // fourth one down still gives its texts, but its own references are dropped. The
            // material reached is read with a null labelled, so its labelled texts count as text
            // and not as options.
            const QDomElement target = Labelled(e.attribute(QStringLiteral("linkrefid")), e);
            if (target.tagName() == QLatin1String("material"))
                CollectPieces(target, nullptr, pieces, depth + 1);
            else if (!target.isNull())
                pieces.push_back(
                    {target.text(), TextMode(target), target.tagName() == QLatin1String("matemtext"), false});
        }
    }
}

// Joins the materials of an element into one RTF text, each starting a paragraph. The result is
// empty when none of them gives a text or a picture. plain receives their plain texts run together
// with nothing between them; labelled, when given, receives the labelled texts, which are then
// left out of both.
QByteArray TQTITextReader::ReadMaterial(const QDomElement &element, QString *plain,
                                        std::vector<TOptionText> *labelled) const
{
    TRichDocument all;
    bool any = false, appended = false;
    QString plainText;
    for (const QDomElement &material : QTIMaterials(element)) {
        std::vector<TTextPiece> pieces;
        CollectPieces(material, labelled, pieces, 0);
        QString joined;
        int mode = -1;
        const bool marked =
            std::any_of(pieces.begin(), pieces.end(), [](const TTextPiece &p) { return p.Emphasis || p.Break; });
        // RTF cannot be wrapped in HTML tags, so one RTF piece is enough to have all of them
        // joined as they stand.
        const bool rtf = std::any_of(pieces.begin(), pieces.end(), [](const TTextPiece &p) { return p.Mode == 1; });
        if (marked && !rtf) {
            // Emphasis and line breaks are kept as HTML would write them, the plain texts escaped into it.
            for (const TTextPiece &p : pieces) {
                if (p.Break) {
                    joined += QStringLiteral("<br/>");
                    continue;
                }
                // Plain text is escaped so that its signs are not read as tags: "a < b" followed
                // by an emphasized "c" gives "a &lt; b<em>c</em>". With kQTIUnescapeHTML set plain
                // text holds HTML itself and goes in as it is.
                QString html = p.Mode == 2 || (fOptions & kQTIUnescapeHTML)
                                   ? p.Text
                                   : p.Text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
                joined += p.Emphasis ? QStringLiteral("<em>") + html + QStringLiteral("</em>") : html;
            }
            mode = pieces.empty() ? -1 : 2;
        } else {
            for (const TTextPiece &p : pieces) {
                if (p.Break) {
                    // A line end in RTF source is no break, so none is added once a piece of RTF
                    // has been joined.
                    if (mode != 1)
                        joined += QLatin1Char('\n');
                    continue;
                }
                joined += p.Text;
                mode = std::max(mode, p.Mode);
            }
        }
        // A mode still at -1 means that no text was found. The material is then worth converting
        // only for its pictures, and goes on as blank plain text.
        if (mode < 0 && material.firstChildElement(QStringLiteral("matimage")).isNull())
            continue;
        QString piece;
        const QByteArray rtfText = ConvertQTIText(joined, std::max(mode, 0), material, &piece);
        if (rtfText.isEmpty())
            continue;
        TRichDocument part;
        part.LoadRtf(rtfText);
        if (any) {
            // Each material begins a paragraph of its own (a response's prompt is not run on to the text).
            QTextCursor end(&all.Document());
            end.movePosition(QTextCursor::End);
            // An empty last paragraph is used as it is; starting another would leave a blank line
            // between the materials.
            if (!end.block().text().isEmpty())
                end.insertBlock();
            all.Append(part);
        } else
            all.LoadRtf(rtfText);
        plainText += piece;
        // Reads any before it is set below, so it stays false for the first material and turns
        // true from the second on.
        appended = any;
        any = true;
    }
    // A single material is left alone, so an empty paragraph that ends its own text is kept.
    if (appended) {
        // Each material appended ends in a paragraph of its own for the next: after the last one it would be an
        // empty paragraph at the text's end.
        QTextCursor end(&all.Document());
        end.movePosition(QTextCursor::End);
        // The check for a previous paragraph spares a document that consists of one empty
        // paragraph, where there is nothing to delete.
        if (end.block().text().isEmpty() && end.block().previous().isValid())
            end.deletePreviousChar();
    }
    if (plain)
        *plain = plainText;
    return any ? all.SaveRtf() : QByteArray();
}
