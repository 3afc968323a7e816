/*
 * Turns RTF into HTML whose looks are all inline styles, and writes the pictures out beside it.
 * The RTF is read into a rich document, a writer walks its frames, tables and paragraphs and
 * appends to one string, and a body wrapped by HTMLPage can be saved as a file. Text with tabs is
 * laid out before the walk, because tab widths are read back from the layout. Pictures become
 * numbered files when an image list is given and data URIs when not, and the finished HTML is then
 * passed to that list. The last function hands the conversion to the model through two setters.
 */
#include "document/RtfToHtml.h"
#include "document/TabStops.h"

#include "document/HTMLImage.h"
#include "document/RichPaging.h"
#include "model/ReportBuilder.h"
#include "richtext/QTITools.h"
#include "richtext/RichDocument.h"
#include "richtext/RtfFormat.h"
#include "richtext/RtfPicture.h"
#include "richtext/RtfReader.h"
#include "util/OvPathFunctions.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{

const QString kEol = QStringLiteral("\r\n");
// Default width of the text when the RTF gives no page: A4 less an inch on each side, in layout pixels.
constexpr double kDefaultTextWidth = (8.27 - 2.0) * 96;

// Rounds to hundredths of a point, and the 'g' format drops trailing zeros: 96 pixels give "72pt",
// 1 pixel gives "0.75pt".
QString Pt(double pixels)
{
    // Layout pixels are 1/96 inch; points 1/72.
    const double pt = std::round(pixels * 0.75 * 100) / 100;
    return QString::number(pt, 'g', 10) + QStringLiteral("pt");
}

// Gives "#rrggbb"; any alpha in the colour is lost.
QString ColourName(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

// --- pictures as they were stored

// The picture as the reader took it in from the \pict group it kept; none for a picture the program made.
rtf::TPictData StoredPicture(const QByteArray &group)
{
    // A format without the property yields an empty array, which fails the test and gives the
    // default picture data.
    return group.startsWith('{') ? rtf::ReadPictGroup(group) : rtf::TPictData();
}

// Encodes into memory. The result is empty when Qt cannot write the image, and a negative quality
// leaves the writer's own default in place.
QByteArray ImageBytes(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage source = image;
    if (qstrcmp(format, "jpg") == 0 || qstrcmp(format, "bmp") == 0) {
        // No alpha in these: transparent parts become white.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, image);
        // Qt makes a deep copy of an image that is still being painted on, so the painter is ended
        // before flat is shared with source.
        p.end();
        source = flat;
    }
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(source))
        return QByteArray();
    return bytes;
}

// A picture ready to be saved or embedded. Empty Bytes mean it could not be encoded, which
// ImageTag tests before it uses the rest.
struct TPictFile {
    QByteArray Bytes;
    QString Ext;
    QString Mime;
};

// Picks the output form from the requested format. Stored bytes are passed through untouched when
// they already have that form, which avoids a second lossy JPEG pass; otherwise the decoded image
// is encoded anew.
TPictFile EncodePicture(const QImage &image, const rtf::TPictData &original, int format)
{
    switch (format) {
    case hifJPG:
        if (original.Kind == rtf::TPictKind::Jpeg && !original.Bytes.isEmpty())
            return {original.Bytes, QStringLiteral(".jpg"), QStringLiteral("image/jpeg")};
        return {ImageBytes(image, "jpg", 90), QStringLiteral(".jpg"), QStringLiteral("image/jpeg")};
    case hifPNG:
        if (original.Kind == rtf::TPictKind::Png && !original.Bytes.isEmpty())
            return {original.Bytes, QStringLiteral(".png"), QStringLiteral("image/png")};
        return {ImageBytes(image, "png"), QStringLiteral(".png"), QStringLiteral("image/png")};
    // GIF is encoded from the decoded image whatever the stored form was.
    case hifGIF:
        return {rtfhtml::EncodeGif(image), QStringLiteral(".gif"), QStringLiteral("image/gif")};
    default:
        break;
    }
    // Each picture in its own form: PNG and JPEG as stored, the bitmaps of DIBs and metafiles as BMP, a picture
    // the program made (no stored form) as PNG.
    switch (original.Kind) {
    case rtf::TPictKind::Png:
        // A stored kind without bytes leaves the switch and ends at the PNG encoding below.
        if (!original.Bytes.isEmpty())
            return {original.Bytes, QStringLiteral(".png"), QStringLiteral("image/png")};
        break;
    case rtf::TPictKind::Jpeg:
        if (!original.Bytes.isEmpty())
            return {original.Bytes, QStringLiteral(".jpg"), QStringLiteral("image/jpeg")};
        break;
    case rtf::TPictKind::Emf:
    case rtf::TPictKind::Wmf:
    case rtf::TPictKind::Dib:
    case rtf::TPictKind::Ddb:
        return {ImageBytes(image, "bmp"), QStringLiteral(".bmp"), QStringLiteral("image/bmp")};
    case rtf::TPictKind::Unknown:
        break;
    }
    return {ImageBytes(image, "png"), QStringLiteral(".png"), QStringLiteral("image/png")};
}

// A file name as a src value: only what HTML or URLs cannot carry is escaped (UnescapeURL reads it back).
QString EscapeSrc(const QString &name)
{
    // For example "my pic#1.png" becomes "my%20pic%231.png". The percent sign is escaped too, or a
    // name that holds "%20" itself would read back as a blank. Control characters from 0x7F to
    // 0x9F take the four-digit form, so 0x85 gives "%u0085"; letters from 0xA0 up stay as they
    // are.
    QString out;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == ' ' || u == '%' || u == '"' || u == '<' || u == '>' || u == '#' || u == '?' || u == '&' ||
            u == '\'')
            out += QStringLiteral("%%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper();
        else if (u > 0x7E && u < 0xA0)
            out += QStringLiteral("%u") + QStringLiteral("%1").arg(int(u), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

// --- numbering

QString Roman(int n, bool upper)
{
    // The values must stay in falling order with the subtractive pairs among them, since the loop
    // takes the largest that fits each time: 94 takes 90 and then 4, giving "xciv". Zero or a
    // negative number gives an empty string.
    static const std::pair<int, const char *> table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                         {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                         {5, "v"},    {4, "iv"},   {1, "i"}};
    QString s;
    for (const auto &[value, text] : table)
        while (n >= value) {
            s += QLatin1String(text);
            n -= value;
        }
    return upper ? s.toUpper() : s;
}

// Counts a to z, then aa, ab and so on. There is no zero digit, hence the decrement before each
// step: 28 becomes 27, gives 'b' and leaves 1, which becomes 0 and gives 'a', so the result is
// "ab". Numbers below 1 give an empty string.
QString Letters(int n, bool upper)
{
    QString s;
    while (n > 0) {
        --n;
        s.prepend(QChar(char16_t((upper ? 'A' : 'a') + n % 26)));
        n /= 26;
    }
    return s;
}

// The marker is worked out as text because list items are written as ordinary paragraphs, not as
// HTML lists. Bullets return early and so carry no prefix or suffix; a block outside a list gives
// an empty string.
QString ListMarker(const QTextBlock &block)
{
    const QTextList *list = block.textList();
    if (!list)
        return QString();
    const QTextListFormat f = list->format();
    switch (f.style()) {
    case QTextListFormat::ListDisc:
        return QString(QChar(0x2022));
    case QTextListFormat::ListCircle:
        return QString(QChar(0x25E6));
    case QTextListFormat::ListSquare:
        return QString(QChar(0x25AA));
    default:
        break;
    }
    const int start = f.hasProperty(rtf::ListStart) ? f.intProperty(rtf::ListStart) : 1;
    // itemNumber counts from 0, so the first item gets the start value itself: with a start of 3,
    // the third item is 2 + 3 = 5.
    const int n = list->itemNumber(block) + start;
    QString number;
    switch (f.style()) {
    case QTextListFormat::ListLowerAlpha:
        number = Letters(n, false);
        break;
    case QTextListFormat::ListUpperAlpha:
        number = Letters(n, true);
        break;
    case QTextListFormat::ListLowerRoman:
        number = Roman(n, false);
        break;
    case QTextListFormat::ListUpperRoman:
        number = Roman(n, true);
        break;
    default:
        number = QString::number(n);
        break;
    }
    return f.numberPrefix() + number + f.numberSuffix();
}

// --- the writer

class THtmlWriter
{
public:
    // Writes a copy of the document, or (when `scratch`) the document itself, which it then changes.
    THtmlWriter(const QTextDocument &source, THTMLImageList *images, double textWidth, bool scratch = false)
        : fOwned(scratch ? nullptr : source.clone()),
          fDoc(scratch ? const_cast<QTextDocument *>(&source) : fOwned.get()), fImages(images),
          fDevice(MakeLayoutDevice(96))
    {
        // Qt lays text out inside the document margin, so with zero the whole width given below
        // belongs to the text.
        fDoc->setDocumentMargin(0);
        // Tabs are laid out as every output lays them out: stops from the margin, reached stops skipped. Only the
        // widths of tabs come from the layout, so a text without tabs is not laid out at all: the layout is most
        // of the conversion's time.
        if (fDoc->toRawText().contains(QLatin1Char('\t'))) {
            // TextWidthOf gives 0 when the page has no usable width, and the default stands in for
            // it.
            const double width = textWidth > 0 ? textWidth : kDefaultTextWidth;
            tabstops::MeasureFromLineStart(*fDoc, width);
            // The device is made for 96 dpi, so that layout units are the 1/96 inch pixels Pt
            // converts from.
            fDoc->documentLayout()->setPaintDevice(&fDevice);
            fOnDevice = true;
            fDoc->setTextWidth(width);
            // Asking for the size makes Qt finish the layout of the whole document, so the next
            // step finds lines to work on.
            fDoc->size();
            tabstops::SkipReachedStops(*fDoc);
        }
        fDefaultFont = fDoc->defaultFont();
    }
    ~THtmlWriter()
    {
        // A borrowed document outlives the writer while fDevice does not, so its layout must not
        // go on pointing at the device.
        if (!fOwned && fOnDevice)
            fDoc->documentLayout()->setPaintDevice(nullptr);
    }
    THtmlWriter(const THtmlWriter &) = delete;
    THtmlWriter &operator=(const THtmlWriter &) = delete;

    // Gives the body element only; HTMLPage adds the head around it.
    QString Convert()
    {
        fOut = QStringLiteral("<body>") + kEol;
        WriteFrameContent(fDoc->rootFrame()->begin(), false);
        fOut += QStringLiteral("</body>");
        return fOut;
    }

private:
    // Empty when the writer works on the caller's document itself.
    std::unique_ptr<QTextDocument> fOwned;
    // The document being written: the copy in fOwned or the caller's own.
    QTextDocument *fDoc;
    bool fOnDevice = false; // laid out on fDevice
    THTMLImageList *fImages;
    // A member, not a local, because the layout keeps using it while TabWidth asks for positions.
    QImage fDevice;
    QFont fDefaultFont;
    QString fOut;
    QHash<QString, QString> fWritten; // picture resource -> src
    // Files saved by this writer. The image list gets its entries only after the conversion, so
    // its Count alone would give each new file the same number.
    int fFilesWritten = 0;

    // Writes the content of one frame in document order. Tables go to WriteTable, which calls back
    // here for each cell, so nested tables work; other frames are flattened into the surrounding
    // text.
    void WriteFrameContent(QTextFrame::iterator it, bool inCell)
    {
        for (; !it.atEnd(); ++it) {
            if (QTextFrame *frame = it.currentFrame()) {
                if (QTextTable *table = qobject_cast<QTextTable *>(frame))
                    WriteTable(*table);
                else
                    WriteFrameContent(frame->begin(), inCell);
                continue;
            }
            const QTextBlock block = it.currentBlock();
            if (!block.isValid())
                continue;
            // The look-ahead moves a copy, so the loop's own iterator stays in place. A block's
            // length counts its end mark, so a length of 1 means empty. The tests below keep an
            // empty last paragraph inside a cell, and also one with no block before it, so an
            // empty document still gives a paragraph.
            QTextFrame::iterator next = it;
            ++next;
            // The empty paragraph Qt keeps in front of a table is structure: it prints as nothing.
            if (block.length() <= 1 && !next.atEnd() && qobject_cast<QTextTable *>(next.currentFrame()))
                continue;
            // The empty last paragraph of the text (the end mark) shows nothing either.
            if (!inCell && block.length() <= 1 && next.atEnd() && block.previous().isValid())
                continue;
            WriteBlock(block);
        }
    }

    QString BlockStyle(const QTextBlock &block) const
    {
        const QTextBlockFormat f = block.blockFormat();
        // The indent level is a count of steps: a margin of 10 pixels and 2 levels of 40 make 90
        // pixels, written as 67.5pt.
        const double left = f.leftMargin() + f.indent() * fDoc->indentWidth();
        QString style = QStringLiteral("margin:%1 %2 %3 %4")
                            .arg(Pt(f.topMargin()), Pt(f.rightMargin()), Pt(f.bottomMargin()), Pt(left));
        if (!qFuzzyIsNull(f.textIndent()))
            style += QStringLiteral(";text-indent:") + Pt(f.textIndent());
        // Left alignment adds nothing, as it is what a browser does with left-to-right text
        // anyway.
        const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            style += QStringLiteral(";text-align:center");
        else if (a & Qt::AlignJustify)
            style += QStringLiteral(";text-align:justify");
        else if (a & Qt::AlignRight)
            style += QStringLiteral(";text-align:right");
        // A proportional height is already a percentage, while a fixed one is in pixels and has to
        // go through Pt. The other kinds add no line-height.
        switch (f.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            style += QStringLiteral(";line-height:%1%").arg(f.lineHeight());
            break;
        case QTextBlockFormat::FixedHeight:
            style += QStringLiteral(";line-height:") + Pt(f.lineHeight());
            break;
        default:
            break;
        }
        // The policy is a set of flags, so it is masked: a break both before and after still
        // counts here, and a break after alone does not.
        if (f.intProperty(QTextFormat::PageBreakPolicy) & QTextFormat::PageBreak_AlwaysBefore)
            style += QStringLiteral(";page-break-before:always");
        return style;
    }

    // Writes out the full font with each run, so a span does not depend on a style sheet or on its
    // parent. What the format leaves unset comes from the document's default font.
    QString CharStyle(const QTextCharFormat &f) const
    {
        QString family;
        const QVariant families = f.property(QTextFormat::FontFamilies);
        if (families.isValid() && !families.toStringList().isEmpty())
            family = families.toStringList().first();
        if (family.isEmpty())
            family = fDefaultFont.family();
        const double size = f.fontPointSize() > 0 ? f.fontPointSize() : fDefaultFont.pointSizeF();
        QString style = QStringLiteral("font-family:'%1';font-size:%2pt")
                            .arg(family.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;")))
                            .arg(size);
        // HTML gets just bold or not: DemiBold and heavier count as bold, Medium and lighter do
        // not.
        if (f.fontWeight() > QFont::Medium)
            style += QStringLiteral(";font-weight:bold");
        if (f.fontItalic())
            style += QStringLiteral(";font-style:italic");
        // Both lines must share one text-decoration, because a second declaration would replace
        // the first.
        QStringList decoration;
        if (f.fontUnderline())
            decoration << QStringLiteral("underline");
        if (f.fontStrikeOut())
            decoration << QStringLiteral("line-through");
        if (!decoration.isEmpty())
            style += QStringLiteral(";text-decoration:") + decoration.join(QLatin1Char(' '));
        // No brush means the colour was never set, so nothing is written and the browser's own
        // colour applies.
        if (f.foreground().style() != Qt::NoBrush)
            style += QStringLiteral(";color:") + ColourName(f.foreground().color());
        if (f.background().style() != Qt::NoBrush)
            style += QStringLiteral(";background-color:") + ColourName(f.background().color());
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            style += QStringLiteral(";vertical-align:super;font-size:smaller");
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            style += QStringLiteral(";vertical-align:sub;font-size:smaller");
        return style;
    }

    // The tab's width as laid out: from where it starts to where the text goes on.
    double TabWidth(const QTextBlock &block, int position) const
    {
        const QTextLayout *layout = block.layout();
        // The layout counts characters from the start of its block, not of the document.
        const int rel = position - block.position();
        const QTextLine line = layout->lineForTextPosition(rel);
        if (line.isValid()) {
            // A tab that starts at x = 30 with the text going on at 96 is 66 pixels wide. When the
            // line is missing or the difference is not positive, one default tab is used instead.
            const double x1 = line.cursorToX(rel), x2 = line.cursorToX(rel + 1);
            if (x2 > x1)
                return x2 - x1;
        }
        return rtf::TwipsToPixels(rtf::kDefaultTabTwips);
    }

    // atStart and atEnd say that the piece touches the start or end of its paragraph, where a
    // browser would drop plain blanks.
    static QString EscapeText(const QString &text, bool atStart, bool atEnd)
    {
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            switch (c.unicode()) {
            case '&':
                out += QStringLiteral("&amp;");
                break;
            case '<':
                out += QStringLiteral("&lt;");
                break;
            case '>':
                out += QStringLiteral("&gt;");
                break;
            case '"':
                out += QStringLiteral("&quot;");
                break;
            case 0xA0:
                out += QStringLiteral("&nbsp;");
                break;
            case ' ': {
                // Blanks keep their number: every blank after another, and at the ends, is a fixed one.
                const bool first = i == 0 ? atStart : text[i - 1] == QLatin1Char(' ');
                const bool last = i + 1 == text.size() && atEnd;
                // "a  b" becomes "a &nbsp;b": the first blank stays plain so the line can break
                // there, and the second is fixed because it follows one.
                out += first || last ? QStringLiteral("&nbsp;") : QStringLiteral(" ");
                break;
            }
            default:
                // Other control characters, and the mark that stands for an embedded object, have
                // no text form and are left out.
                if (c.unicode() >= 0x20 && c != QChar::ObjectReplacementCharacter)
                    out += c;
                break;
            }
        }
        return out;
    }

    // Builds one paragraph in a local string and appends it whole: the list marker first, then a
    // span for each run of equal formatting, with images placed between the spans.
    void WriteBlock(const QTextBlock &block)
    {
        QString line = QStringLiteral("<p style=\"") + BlockStyle(block) + QStringLiteral("\">");
        const QString marker = ListMarker(block);
        if (!marker.isEmpty())
            line += QStringLiteral("<span style=\"") + CharStyle(block.charFormat()) + QStringLiteral("\">") +
                    EscapeText(marker, false, false) + QStringLiteral("</span>&emsp;");
        bool any = false;
        QTextBlock::iterator it = block.begin();
        // Position of the paragraph's end mark. A block at 10 holding "abc" has length 4, so end
        // is 13, and a piece that reaches 13 is the last one.
        const int end = block.position() + block.length() - 1;
        for (; !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            const QTextCharFormat f = frag.charFormat();
            if (f.isImageFormat()) {
                // Equal images side by side share one fragment with one character each, so a tag
                // is written per character.
                for (qsizetype i = 0; i < frag.text().size(); ++i)
                    line += ImageTag(f.toImageFormat());
                any = true;
                continue;
            }
            const QString text = frag.text();
            QString body;
            qsizetype from = 0;
            // Escapes the plain text gathered since the last tab or line break. It must run before
            // from is moved on, or that text would be lost.
            const auto flush = [&](qsizetype to) {
                if (to > from) {
                    const int startPos = frag.position() + int(from);
                    body += EscapeText(text.mid(from, to - from), startPos == block.position(),
                                       startPos + (to - from) >= end);
                }
            };
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text[i];
                if (c == QLatin1Char('\t')) {
                    flush(i);
                    // HTML has no tab stops, so the tab becomes an empty box as wide as the tab
                    // came out in the layout.
                    body += QStringLiteral("<span style=\"display:inline-block;width:") +
                            Pt(TabWidth(block, frag.position() + int(i))) + QStringLiteral("\"></span>");
                    from = i + 1;
                } else if (c == QChar::LineSeparator) {
                    flush(i);
                    body += QStringLiteral("<br>");
                    from = i + 1;
                }
            }
            flush(text.size());
            // A run made only of dropped characters leaves no body and would give an empty span.
            if (body.isEmpty())
                continue;
            line += QStringLiteral("<span style=\"") + CharStyle(f) + QStringLiteral("\">") + body +
                    QStringLiteral("</span>");
            any = true;
        }
        if (!any) // an empty paragraph keeps the height of its line
            line +=
                QStringLiteral("<span style=\"") + CharStyle(block.charFormat()) + QStringLiteral("\">&nbsp;</span>");
        line += QStringLiteral("</p>");
        fOut += line + kEol;
    }

    void WriteTable(QTextTable &table)
    {
        const QTextTableFormat tf = table.format();
        const QList<QTextLength> widths = tf.columnWidthConstraints();
        // Whatever the border's width in the document, the cells get a line of one pixel.
        const bool border = tf.border() > 0;
        fOut += QStringLiteral("<table style=\"border-collapse:collapse;margin:0\">") + kEol;
        for (int r = 0; r < table.rows(); ++r) {
            fOut += QStringLiteral("<tr>") + kEol;
            for (int c = 0; c < table.columns(); ++c) {
                // cellAt gives the same spanning cell for every position it covers, so a cell is
                // written only at its own top left corner; the others are covered by colspan and
                // rowspan.
                const QTextTableCell cell = table.cellAt(r, c);
                if (!cell.isValid() || cell.row() != r || cell.column() != c)
                    continue;
                QString style = QStringLiteral("vertical-align:top;padding:0 2pt");
                if (border)
                    style += QStringLiteral(";border:1px solid #000000");
                // A cell is as wide as the fixed columns it spans: columns of 100 and 60 pixels
                // give 160, written as 120pt. Columns of other kinds add nothing, and with a sum
                // of 0 the width is left to the browser.
                double width = 0;
                for (int k = c; k < c + cell.columnSpan() && k < widths.size(); ++k)
                    if (widths[k].type() == QTextLength::FixedLength)
                        width += widths[k].rawValue();
                if (width > 0)
                    style += QStringLiteral(";width:") + Pt(width);
                const QTextFormat cf = cell.format();
                if (cf.background().style() != Qt::NoBrush)
                    style += QStringLiteral(";background-color:") + ColourName(cf.background().color());
                QString td = QStringLiteral("<td style=\"") + style + QLatin1Char('"');
                if (cell.columnSpan() > 1)
                    td += QStringLiteral(" colspan=\"%1\"").arg(cell.columnSpan());
                if (cell.rowSpan() > 1)
                    td += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan());
                fOut += td + QLatin1Char('>') + kEol;
                WriteFrameContent(cell.begin(), true);
                fOut += QStringLiteral("</td>") + kEol;
            }
            fOut += QStringLiteral("</tr>") + kEol;
        }
        fOut += QStringLiteral("</table>") + kEol;
    }

    // Saves or embeds a picture the first time its resource name turns up and reuses that src
    // afterwards. The size is taken anew for each use, so one file can be shown at several sizes.
    // A picture that fails gives no tag and is tried again at its next use.
    QString ImageTag(const QTextImageFormat &f)
    {
        const QString name = f.name();
        const QImage image = rtf::ResourceImage(fDoc->resource(QTextDocument::ImageResource, QUrl(name)));
        // A size missing from the format falls back to the image's own pixels.
        const int width = int(std::lround(f.width() > 0 ? f.width() : image.width()));
        const int height = int(std::lround(f.height() > 0 ? f.height() : image.height()));
        QString src = fWritten.value(name);
        if (src.isEmpty()) {
            const rtf::TPictData original = StoredPicture(f.property(rtf::PictOriginalGroup).toByteArray());
            const int format = fImages ? fImages->Format() : hifPNG;
            const TPictFile file = EncodePicture(image, original, format);
            if (file.Bytes.isEmpty())
                return QString();
            if (fImages) {
                // With 3 pictures in the list and 1 file saved by this writer, the next number is
                // 3 + 1 + 1 = 5.
                const QString fileName =
                    fImages->Prefix() + QString::number(fImages->Count() + fFilesWritten + 1) + file.Ext;
                // Folder and name are joined directly, so Dir() has to end with its separator.
                const QString path = fImages->Dir() + fileName;
                // The folder is taken from the full path, so a prefix with a folder part gets its
                // folder as well.
                QDir().mkpath(QFileInfo(path).absolutePath());
                if (QString reason; !WriteWholeFile(path, file.Bytes, &reason)) {
                    // A failed write does not stop the conversion: the error is kept on the list
                    // and the text goes on without this picture.
                    fImages->SetWriteError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
                    return QString();
                }
                ++fFilesWritten;
                // The file itself keeps its plain name; only the src is escaped.
                src = EscapeSrc(fileName);
            } else {
                src = QStringLiteral("data:") + file.Mime + QStringLiteral(";base64,") +
                      QString::fromLatin1(file.Bytes.toBase64());
            }
            fWritten.insert(name, src);
        }
        return QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\" alt=\"\">").arg(src).arg(width).arg(height);
    }
};

// Width between the margins in layout pixels, or 0 when the page says nothing usable, which makes
// the writer take its default.
double TextWidthOf(const rtf::TRtfPageSetup &page)
{
    if (page.PaperWidth <= 0)
        return 0;
    // The sides are swapped only if the paper is still stored upright. A landscape page of 11906
    // by 16838 twips with margins of 1440 gives 16838 - 2880 = 13958 twips.
    int width = page.Landscape && page.PaperHeight > page.PaperWidth ? page.PaperHeight : page.PaperWidth;
    width -= page.MarginLeft + page.MarginRight;
    return width > 0 ? rtf::TwipsToPixels(width) : 0;
}

QString Convert(const QTextDocument &document, THTMLImageList *images, double width, bool scratch = false)
{
    QString html = THtmlWriter(document, images, width, scratch).Convert();
    // Done after the writer has finished, so the list's Count stays still while files are being
    // numbered.
    if (images)
        images->AddFrom(html);
    return html;
}

// --- GIF output through giflib

int GifWrite(GifFileType *gif, const GifByteType *data, int length)
{
    // UserData is the byte array given to EGifOpen. Returning the full length tells giflib that
    // the write succeeded.
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

} // namespace

namespace rtfhtml
{

// Works in two passes over the pixels: the first gathers the colours and settles the palette, the
// second writes each row as palette indices. A null image or an error in giflib gives an empty
// array.
QByteArray EncodeGif(const QImage &source)
{
    if (source.isNull())
        return QByteArray();
    // In this format each pixel is a plain QRgb with colours not multiplied by alpha, so rows can
    // be read directly.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    // An exact palette when the picture has few enough colours, else a 6 x 7 x 6 colour cube.
    std::map<QRgb, int> exact;
    bool transparent = false;
    bool tooMany = false;
    for (int y = 0; y < h && !tooMany; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // GIF has no partial transparency: alpha below 128 counts as fully transparent, the
            // rest as opaque.
            if (qAlpha(row[x]) < 128) {
                transparent = true;
                continue;
            }
            // Alpha is forced to full, so that pixels differing only in alpha share one palette
            // entry.
            const QRgb rgb = row[x] | 0xFF000000u;
            if (!exact.count(rgb)) {
                // 255 colours at most, which leaves the last of the 256 indices for the
                // transparent one.
                if (int(exact.size()) >= 255) {
                    tooMany = true;
                    break;
                }
                // Indices follow first appearance while the map is sorted by colour, so the table
                // below is filled through the index and not in map order.
                const int index = int(exact.size());
                exact.emplace(rgb, index);
            }
        }
    }
    std::vector<GifColorType> colours;
    const auto cube = [](QRgb rgb) {
        // Rounds each channel to its nearest step. Red 200, green 100, blue 255 give steps 4, 2
        // and 5, so the index is (4 * 7 + 2) * 6 + 5 = 185.
        const int r = (qRed(rgb) * 5 + 127) / 255, g = (qGreen(rgb) * 6 + 127) / 255, b = (qBlue(rgb) * 5 + 127) / 255;
        return (r * 7 + g) * 6 + b;
    };
    if (!tooMany) {
        colours.resize(exact.size());
        for (const auto &[rgb, index] : exact)
            colours[size_t(index)] = {GifByteType(qRed(rgb)), GifByteType(qGreen(rgb)), GifByteType(qBlue(rgb))};
    } else {
        // The loops must nest in this order to match the numbering of cube: entry 185 is then red
        // 204, green 85, blue 255. The 252 entries leave room for a transparent one.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 7; ++g)
                for (int b = 0; b < 6; ++b)
                    colours.push_back({GifByteType(r * 255 / 5), GifByteType(g * 255 / 6), GifByteType(b * 255 / 5)});
    }
    // The transparent entry comes right after the real colours and must be added before the
    // padding, or this index would point at a different entry.
    const int transparentIndex = transparent ? int(colours.size()) : -1;
    if (transparent)
        colours.push_back({255, 255, 255});
    // giflib accepts only powers of two as palette sizes, so 5 colours are padded to 8 and 253 to
    // 256.
    int size = 2;
    while (size < int(colours.size()))
        size *= 2;
    colours.resize(size_t(size), GifColorType{0, 0, 0});

    QByteArray out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, GifWrite, &error);
    if (!gif)
        return QByteArray();
    ColorMapObject *map = GifMakeMapObject(size, colours.data());
    bool ok = map != nullptr;
    if (ok) {
        // Transparency needs the GIF89a form, and the version goes out with the screen descriptor,
        // so it is set first.
        EGifSetGifVersion(gif, true);
        ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK;
    }
    if (ok && transparent) {
        // The first byte switches transparency on and the last names the index. The block applies
        // to the image that follows it, hence its place before the image descriptor.
        const GifByteType ext[4] = {0x01, 0, 0, GifByteType(transparentIndex)};
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
    }
    if (ok)
        ok = EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(size_t(std::max(1, w)));
    for (int y = 0; ok && y < h; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        // An exact lookup finds each opaque pixel only because the colour key is built as in the
        // first pass; a key not in the map would be added with index 0.
        for (int x = 0; x < w; ++x) {
            if (qAlpha(row[x]) < 128)
                line[size_t(x)] = GifPixelType(transparentIndex);
            else if (!tooMany)
                line[size_t(x)] = GifPixelType(exact[row[x] | 0xFF000000u]);
            else
                line[size_t(x)] = GifPixelType(cube(row[x]));
        }
        ok = EGifPutLine(gif, line.data(), w) == GIF_OK;
    }
    // Closing also frees gif, so it is done after a failure too, and a failed close spoils the
    // result.
    if (EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    // giflib made its own copy of the palette, so this one is still ours to free.
    if (map)
        GifFreeMapObject(map);
    // After an error, out may hold part of a file, which is not passed on.
    return ok ? out : QByteArray();
}

} // namespace rtfhtml

bool RTFConverterAvailable()
{
    return true;
}

// Blank input gives an empty string, not an empty body. RTFFileToHTML relies on this to report
// failure.
QString RTFToHTML(const QByteArray &rtf, THTMLImageList *images)
{
    if (rtf.trimmed().isEmpty())
        return QString();
    TRichDocument doc;
    doc.LoadRtf(rtf);
    // The document read here is the writer's to change: no copy of it is needed.
    return Convert(doc.Document(), images, TextWidthOf(doc.PageSetup()), true);
}

QString RTFStreamToHTML(const QByteArray &stream, THTMLImageList *images)
{
    return RTFToHTML(stream, images);
}

// The title is plain text and is escaped; the body must already be HTML and goes in as it is.
QString HTMLPage(const QString &body, const QString &title)
{
    return QStringLiteral("<!DOCTYPE html>") + kEol + QStringLiteral("<html>") + kEol + QStringLiteral("<head>") +
           kEol + QStringLiteral("<meta charset=\"utf-8\">") + kEol + QStringLiteral("<title>") +
           title.toHtmlEscaped() + QStringLiteral("</title>") + kEol + QStringLiteral("</head>") + kEol + body + kEol +
           QStringLiteral("</html>") + kEol;
}

QByteArray HTMLFileBytes(const QString &html)
{
    // The three bytes are the UTF-8 byte order mark, in agreement with the charset named in the
    // page.
    return QByteArray("\xEF\xBB\xBF") + html.toUtf8();
}

// Writes the page beside the RTF file and, only on success, changes fileName to the new path. A
// file that is missing, unreadable or blank gives false. Pictures are saved during the conversion,
// so they can remain even if writing the page fails.
bool RTFFileToHTML(QString &fileName, THTMLImageList *images)
{
    QFile in(fileName);
    if (!QFileInfo(fileName).isFile() || !in.open(QIODevice::ReadOnly))
        return false;
    const QString html = RTFToHTML(in.readAll(), images);
    in.close();
    if (html.isEmpty())
        return false;
    const QFileInfo info(fileName);
    // Only the last extension is replaced: "a.b.rtf" becomes "a.b.html".
    const QString target = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".html");
    if (!WriteWholeFile(target, HTMLFileBytes(HTMLPage(html, info.completeBaseName()))))
        return false;
    fileName = target;
    return true;
}

// An empty result means success. The RTF is saved under fileName first, because the conversion
// reads it from there, and it stays beside the HTML. A copy of the name takes the changed path, so
// the caller does not learn it from here.
QString SaveQTITextToHTML(const QByteArray &text, const QString &fileName, THTMLImageList *images)
{
    QString name = fileName;
    if (WriteWholeFile(fileName, text) && RTFFileToHTML(name, images))
        return QString();
    return QStringLiteral("Failed to convert from RTF to HTML");
}

namespace
{

// The model's picture writer (SaveTextImages, GetHotSpotTempImage): the conversion with an image list.
class TTextImageWriter : public ITextImageWriter
{
public:
    // Runs a full conversion for its side effect, the saved picture files, and drops the HTML.
    QStringList WriteTextImages(const QByteArray &rtf, const QString &folder, int format,
                                const QString &prefix) override
    {
        THTMLImageList images(folder, format, prefix);
        RTFToHTML(rtf, &images);
        // A name the list holds several times is returned once, at its first place.
        QStringList names;
        for (int i = 0; i < images.Count(); ++i)
            if (!names.contains(images[i]))
                names << images[i];
        return names;
    }
};

} // namespace

void InstallRtfToHtml()
{
    // Static, so the address handed over below stays valid after this function returns.
    static TTextImageWriter writer;
    SetQTIHtmlConverter([](const QByteArray &rtf, THTMLImageList *images) { return RTFToHTML(rtf, images); });
    SetTextImageWriter(&writer);
}
