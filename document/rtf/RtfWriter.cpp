/*
 * Turns a QTextDocument into RTF bytes in two passes. Run first has Collect gather the fonts and
 * colours the text uses, because their positions in the tables become the numbers that the body's
 * control words name. It then writes both tables and walks the frame tree, building each paragraph
 * or table row as a line of its own and appending it to fOut. fRun remembers the character
 * formatting last written, across paragraphs and cells, so that a run states just what has changed
 * since.
 */
#include "document/rtf/RtfWriter.h"

#include "document/rtf/CodePages.h"
#include "document/rtf/RtfFormat.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <cmath>
#include <vector>

namespace rtf
{
namespace
{

// Family and charset together identify a font table entry: the same family used with two charsets
// gets two entries, since the charset decides how the escaped bytes of the text are read.
struct TFontKey {
    QString Family;
    int Charset = 0;
    bool operator==(const TFontKey &) const = default;
};

// Font and size start at -1, which no real run can have, so the first run states both. The other
// fields start at the values an RTF reader assumes by itself and are written once they differ.
struct TRunState {
    int Font = -1;
    int HalfPoints = -1;
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    int Vertical = 0;
    int Fore = 0, Back = 0;
};

class TWriter
{
public:
    explicit TWriter(const QTextDocument &doc) : fDoc(doc) {}
    QByteArray Run();

private:
    const QTextDocument &fDoc;
    std::vector<TFontKey> fFonts;
    std::vector<QColor> fColors; // index 1.. in the table
    // -1 while no bullet list was met. CollectBlock sets 1 merely as a mark, and Collect replaces
    // the mark with the real position of the Symbol font.
    int fSymbolFont = -1;
    TRunState fRun;
    QByteArray fOut;
    // True until LineStart has written the header words. Run reads it at the end to learn whether
    // the body got any line at all.
    bool fFirstLine = true;

    void Collect();
    void CollectBlock(const QTextBlock &block);
    int FontIndex(const QTextCharFormat &f) const;
    TFontKey FontOf(const QTextCharFormat &f) const;
    int ColorIndex(const QColor &c) const;
    void AddColor(const QColor &c);

    QByteArray ParagraphWords(const QTextBlock &block, bool inTable) const;
    // The line ends in a control word: text that follows needs a delimiter.
    void WriteRuns(const QTextBlock &block, QByteArray &line);
    void WriteText(const QString &text, int charset, QByteArray &line) const;
    QByteArray Picture(const QTextImageFormat &f) const;
    QByteArray Numbering(const QTextBlock &block) const;
    void LineStart(QByteArray &line);
    void WriteFrame(const QTextFrame *frame);
    void WriteTable(const QTextTable *table);
};

QByteArray Num(int v)
{
    return QByteArray::number(v);
}

// True when the last thing written is a control word (letters, optional number), which text must not continue.
bool EndsInWord(const QByteArray &line)
{
    // Walks back over an optional number, then over letters, and expects a backslash before them.
    // For "\fs24" it passes "24", then "fs", and stops at the backslash. For "\'e9" it stops at
    // the apostrophe, so a hex escape does not count as a word.
    qsizetype i = line.size() - 1;
    while (i >= 0 && ((line[i] >= '0' && line[i] <= '9') || line[i] == '-'))
        --i;
    const qsizetype letters = i;
    while (i >= 0 && ((line[i] >= 'a' && line[i] <= 'z') || (line[i] >= 'A' && line[i] <= 'Z')))
        --i;
    // No letters were passed, the start of the line was reached, or something other than a
    // backslash stands before the letters: the line ends in text, a symbol or a delimiter.
    if (i == letters || i < 0 || line[i] != '\\')
        return false;
    // An escaped backslash before the letters makes them text.
    qsizetype slashes = 0;
    // An odd run of backslashes leaves one that starts a control word. The text "\b" is written as
    // two backslashes and "b", an even run, and so counts as text.
    for (qsizetype j = i; j >= 0 && line[j] == '\\'; --j)
        ++slashes;
    return slashes % 2 == 1;
}

int Twips(double px)
{
    return PixelsToTwips(px);
}

// Just the first family of the format counts. A format without one takes the document's default
// font, and Arial if that is unnamed too. A charset property that is not set reads as 0.
TFontKey TWriter::FontOf(const QTextCharFormat &f) const
{
    TFontKey key;
    const QStringList families = f.fontFamilies().toStringList();
    key.Family = families.isEmpty() ? fDoc.defaultFont().family() : families.first();
    if (key.Family.isEmpty())
        key.Family = QStringLiteral("Arial");
    key.Charset = f.property(FontCharset).toInt();
    return key;
}

// Relies on Collect having stored a key built by the same FontOf. A font that is not in the table
// falls back to 0, the document's base font, which the header also names as the default.
int TWriter::FontIndex(const QTextCharFormat &f) const
{
    const TFontKey key = FontOf(f);
    for (size_t i = 0; i < fFonts.size(); ++i)
        if (fFonts[i] == key)
            return int(i);
    return 0;
}

// The result counts from 1 because entry 0 of the colour table is the empty, automatic colour. So
// 0 means both "not in the table", which AddColor tests for, and "automatic", which WriteRuns
// writes. rgb() leaves out the alpha, so two colours differing just in transparency share an
// entry.
int TWriter::ColorIndex(const QColor &c) const
{
    for (size_t i = 0; i < fColors.size(); ++i)
        if (fColors[i].rgb() == c.rgb())
            return int(i) + 1;
    return 0;
}

void TWriter::AddColor(const QColor &c)
{
    if (ColorIndex(c) == 0)
        fColors.push_back(c);
}

// Must pick up fonts and colours by the same tests that WriteRuns uses to look them up, or a run
// would silently get font 0 or the automatic colour. Picture fragments are passed over in both, as
// they carry no text of their own.
void TWriter::CollectBlock(const QTextBlock &block)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (!frag.isValid())
            continue;
        const QTextCharFormat f = frag.charFormat();
        if (f.isImageFormat())
            continue;
        const TFontKey key = FontOf(f);
        if (std::find(fFonts.begin(), fFonts.end(), key) == fFonts.end())
            fFonts.push_back(key);
        if (f.foreground().style() != Qt::NoBrush)
            AddColor(f.foreground().color());
        if (f.background().style() != Qt::NoBrush)
            AddColor(f.background().color());
    }
    if (QTextList *list = block.textList(); list && list->format().style() == QTextListFormat::ListDisc)
        fSymbolFont = 1;
}

void TWriter::Collect()
{
    QTextCharFormat base;
    // The empty format gives the document's default font, which thereby takes position 0. The
    // header's \deff0, the list numbers' \f0 and the fallback of FontIndex all count on that.
    fFonts.push_back(FontOf(base));
    // Walking block by block through the document also reaches the blocks inside table cells and
    // nested frames, so no recursion is needed here.
    for (QTextBlock b = fDoc.begin(); b.isValid(); b = b.next())
        CollectBlock(b);
    if (fSymbolFont > 0) {
        // Family and charset must both match, so text set in Symbol under another charset does not
        // serve for the bullets, and a separate entry is added.
        const TFontKey symbol{QStringLiteral("Symbol"), 2};
        auto it = std::find(fFonts.begin(), fFonts.end(), symbol);
        if (it == fFonts.end()) {
            fFonts.push_back(symbol);
            fSymbolFont = int(fFonts.size()) - 1;
        } else {
            fSymbolFont = int(it - fFonts.begin());
        }
    }
}

// Starts with \pard, which resets the paragraph formatting, so just the values that differ from
// the defaults need stating and nothing leaks in from the paragraph before. The result ends in a
// control word without a delimiter; WriteRuns adds the space if text follows.
QByteArray TWriter::ParagraphWords(const QTextBlock &block, bool inTable) const
{
    const QTextBlockFormat f = block.blockFormat();
    QByteArray w = "\\pard";
    if (inTable)
        w += "\\intbl";
    // The mask removes the vertical flags. Left alignment writes nothing, being what \pard sets.
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        w += "\\qc";
    else if (a & Qt::AlignRight)
        w += "\\qr";
    else if (a & Qt::AlignJustify)
        w += "\\qj";
    // Zero values are left out here and in the tests below, since \pard has already set them to
    // zero.
    if (const int fi = Twips(f.textIndent()))
        w += "\\fi" + Num(fi);
    if (const int li = Twips(f.leftMargin()))
        w += "\\li" + Num(li);
    if (const int ri = Twips(f.rightMargin()))
        w += "\\ri" + Num(ri);
    if (const int sb = Twips(f.topMargin()))
        w += "\\sb" + Num(sb);
    if (const int sa = Twips(f.bottomMargin()))
        w += "\\sa" + Num(sa);
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        // A proportional height is counted in 240ths of a single line: 150 percent gives 150 * 240
        // / 100 = 360, written as \sl360\slmult1. Heights that round to 100 percent are the
        // default and are not written.
        if (std::lround(f.lineHeight()) != 100 && f.lineHeight() > 0)
            w += "\\sl" + Num(int(std::lround(f.lineHeight() * 240.0 / 100.0))) + "\\slmult1";
        break;
    case QTextBlockFormat::MinimumHeight:
        // The sign of \sl tells the two absolute kinds apart: a positive value is the least
        // height, a negative one, as in the fixed case below, is exact. \slmult0 marks both as
        // absolute rather than proportional.
        w += "\\sl" + Num(Twips(f.lineHeight())) + "\\slmult0";
        break;
    case QTextBlockFormat::FixedHeight:
        w += "\\sl-" + Num(Twips(f.lineHeight())) + "\\slmult0";
        break;
    default:
        break;
    }
    // The word for the kind of tab applies to the \tx that follows it, so it must come first. A
    // left tab has no such word.
    for (const QTextOption::Tab &tab : f.tabPositions()) {
        if (tab.type == QTextOption::RightTab)
            w += "\\tqr";
        else if (tab.type == QTextOption::CenterTab)
            w += "\\tqc";
        else if (tab.type == QTextOption::DelimiterTab)
            w += "\\tqdec";
        w += "\\tx" + Num(Twips(tab.position));
    }
    return w;
}

// Gives nothing for a paragraph outside a list. Otherwise it returns two groups: \pntext holds the
// bullet or number as plain text for readers that do not number by themselves, and \pn describes
// the list to those that do. Both must follow the \pard of the paragraph.
QByteArray TWriter::Numbering(const QTextBlock &block) const
{
    const QTextList *list = block.textList();
    if (!list)
        return {};
    const QTextListFormat lf = list->format();
    if (lf.style() == QTextListFormat::ListDisc || lf.style() == QTextListFormat::ListCircle ||
        lf.style() == QTextListFormat::ListSquare) {
        const QByteArray f = Num(std::max(fSymbolFont, 0));
        return "{\\pntext\\f" + f + "\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf" + f + "\\pnindent0{\\pntxtb\\'B7}}";
    }
    // Decimal numbering is the fallback for styles without a case of their own below.
    QByteArray kind = "\\pndec";
    switch (lf.style()) {
    case QTextListFormat::ListLowerAlpha:
        kind = "\\pnlcltr";
        break;
    case QTextListFormat::ListUpperAlpha:
        kind = "\\pnucltr";
        break;
    case QTextListFormat::ListLowerRoman:
        kind = "\\pnlcrm";
        break;
    case QTextListFormat::ListUpperRoman:
        kind = "\\pnucrm";
        break;
    default:
        break;
    }
    // A list that carries no start property begins at 1.
    const int start = lf.hasProperty(ListStart) ? lf.property(ListStart).toInt() : 1;
    QByteArray before, after;
    // Charset 0 is passed because these texts are shown in font 0, and Collect builds that entry
    // from an empty format, whose charset is 0.
    WriteText(lf.numberPrefix(), 0, before);
    WriteText(lf.numberSuffix(), 0, after);
    QByteArray shown;
    // itemText gives the item's number as displayed, prefix and suffix included, so neither is
    // added again in the \pntext group.
    WriteText(list->itemText(block), 0, shown);
    QByteArray out =
        "{\\pntext\\f0 " + shown + "\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart" + Num(start) + kind;
    if (!before.isEmpty())
        out += "{\\pntxtb " + before + "}";
    if (!after.isEmpty())
        out += "{\\pntxta " + after + "}";
    return out + "}";
}

void TWriter::WriteText(const QString &text, int charset, QByteArray &line) const
{
    int cp = codepage::FromCharset(charset);
    if (cp == 0)
        cp = 1252;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        switch (u) {
        case '\\':
            line += "\\\\";
            continue;
        case '{':
            line += "\\{";
            continue;
        case '}':
            line += "\\}";
            continue;
        case '\t':
            // The space ends the control word and is swallowed by the reader. Without it, a tab
            // before "le" would be read as the word \table. Symbols such as \~ below need no
            // delimiter.
            line += "\\tab ";
            continue;
        case 0x2028:
            line += "\\line ";
            continue;
        case 0x00A0:
            line += "\\~";
            continue;
        case 0x00AD:
            line += "\\-";
            continue;
        case 0x2011:
            line += "\\_";
            continue;
        // The placeholder Qt keeps in the text for an embedded object has no meaning as a
        // character and is dropped.
        case 0xFFFC:
            continue;
        default:
            break;
        }
        // Remaining control characters are dropped; the tab was dealt with above.
        if (u < 0x20)
            continue;
        if (u < 0x80) {
            line += char(u);
            continue;
        }
        QByteArray bytes;
        if (!c.isSurrogate() && codepage::EncodeChar(u, cp, bytes)) {
            for (char b : bytes) {
                static const char hex[] = "0123456789abcdef";
                line += "\\'";
                // The cast to unsigned keeps a byte above 127 from turning negative before the
                // shift: 0xE9 becomes "\'e9".
                line += hex[(static_cast<unsigned char>(b) >> 4) & 0xF];
                line += hex[static_cast<unsigned char>(b) & 0xF];
            }
            continue;
        }
        line += "\\u" + Num(u > 32767 ? int(u) - 65536 : int(u)) + "?";
    }
}

QByteArray TWriter::Picture(const QTextImageFormat &f) const
{
    // The picture group as it was read is given back unchanged while the size still equals the
    // loaded one. After resizing, its stored measures would be out of date, so the picture is
    // encoded anew.
    const QByteArray original = f.property(PictOriginalGroup).toByteArray();
    if (!original.isEmpty() && f.property(PictLoadedWidth).toDouble() == f.width() &&
        f.property(PictLoadedHeight).toDouble() == f.height())
        return original;
    const QVariant resource = fDoc.resource(QTextDocument::ImageResource, QUrl(f.name()));
    QImage image = resource.value<QImage>();
    // Without an image there is nothing to encode; the empty result simply adds nothing to the
    // line.
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // \picw and \pich give the size in pixels of the image itself, the goal words the size at
    // which it is shown. A format without a width or height shows the image at its own pixel size.
    const double w = f.width() > 0 ? f.width() : image.width();
    const double h = f.height() > 0 ? f.height() : image.height();
    QByteArray out = "{\\pict{\\*\\picprop}\\pngblip\\picw" + Num(image.width()) + "\\pich" + Num(image.height()) +
                     "\\picwgoal" + Num(Twips(w)) + "\\pichgoal" + Num(Twips(h)) + "\r\n";
    const QByteArray hex = png.toHex();
    // Breaks the hex digits into lines of 128, that is 64 bytes of picture each. Line ends inside
    // the data are ignored by readers.
    for (qsizetype i = 0; i < hex.size(); i += 128)
        out += hex.mid(i, 128) + "\r\n";
    return out + "}";
}

// Compares each fragment's formatting with fRun and writes words just for the differences. \pard
// does not reset character formatting, so fRun is deliberately kept from one block to the next; a
// word written to the output elsewhere must be matched by a change to fRun.
void TWriter::WriteRuns(const QTextBlock &block, QByteArray &line)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (!frag.isValid())
            continue;
        const QTextCharFormat f = frag.charFormat();
        if (f.isImageFormat()) {
            // One fragment may hold several equal pictures.
            for (qsizetype i = 0; i < frag.text().size(); ++i)
                line += Picture(f.toImageFormat());
            continue;
        }
        TRunState s;
        s.Font = FontIndex(f);
        // A size that is not set reads as 0. The document's default size stands in, and 12 points
        // if that is given in pixels and so has no point size.
        double pt = f.fontPointSize();
        if (pt <= 0)
            pt = fDoc.defaultFont().pointSizeF() > 0 ? fDoc.defaultFont().pointSizeF() : 12.0;
        // \fs counts half points, so 10.5 points become \fs21.
        s.HalfPoints = int(std::lround(pt * 2));
        s.Bold = f.fontWeight() >= QFont::DemiBold;
        s.Italic = f.fontItalic();
        s.Underline = f.fontUnderline();
        s.Strike = f.fontStrikeOut();
        s.Vertical = f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 1
                     : f.verticalAlignment() == QTextCharFormat::AlignSubScript ? 2
                                                                                : 0;
        // The same brush test as in CollectBlock. No brush means 0, the automatic colour, which
        // also switches off a colour left from the run before.
        s.Fore = f.foreground().style() != Qt::NoBrush ? ColorIndex(f.foreground().color()) : 0;
        s.Back = f.background().style() != Qt::NoBrush ? ColorIndex(f.background().color()) : 0;
        QByteArray words;
        if (s.Font != fRun.Font)
            words += "\\f" + Num(s.Font);
        if (s.HalfPoints != fRun.HalfPoints)
            words += "\\fs" + Num(s.HalfPoints);
        if (s.Bold != fRun.Bold)
            words += s.Bold ? "\\b" : "\\b0";
        if (s.Italic != fRun.Italic)
            words += s.Italic ? "\\i" : "\\i0";
        if (s.Underline != fRun.Underline)
            words += s.Underline ? "\\ul" : "\\ulnone";
        if (s.Strike != fRun.Strike)
            words += s.Strike ? "\\strike" : "\\strike0";
        if (s.Vertical != fRun.Vertical)
            words += s.Vertical == 1 ? "\\super" : s.Vertical == 2 ? "\\sub" : "\\nosupersub";
        if (s.Fore != fRun.Fore)
            words += "\\cf" + Num(s.Fore);
        if (s.Back != fRun.Back)
            words += "\\highlight" + Num(s.Back);
        fRun = s;
        if (!words.isEmpty())
            line += words;
        QByteArray text;
        // Encoded apart from the line, so that it is known whether any text is left before a
        // delimiter is decided on.
        WriteText(frag.text(), FontOf(f).Charset, text);
        // The delimiter keeps text from running into the word before it: "\fs24" followed by "5"
        // would otherwise read as size 245. It is added just when text follows, and the reader
        // swallows it.
        if (!text.isEmpty() && EndsInWord(line))
            line += ' ';
        line += text;
    }
}

void TWriter::LineStart(QByteArray &line)
{
    if (fFirstLine) {
        line += "\\viewkind4\\uc1";
        fFirstLine = false;
    }
}

void TWriter::WriteTable(const QTextTable *table)
{
    const QTextTableFormat tf = table->format();
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    // The row definition is built once and repeated in front of each row, because RTF has no table
    // object: a row carries its own cell edges.
    QByteArray def = "\\trowd\\trgaph108";
    int x = 0;
    for (int c = 0; c < table->columns(); ++c) {
        const double w = c < widths.size() && widths[c].type() == QTextLength::FixedLength ? widths[c].rawValue()
                                                                                           : TwipsToPixels(2880);
        // \cellx wants the right edge of a cell, not its width, so the widths are summed: columns
        // of 2880 and 1440 twips give \cellx2880 and \cellx4320.
        x += Twips(w);
        def += "\\cellx" + Num(x);
    }
    for (int r = 0; r < table->rows(); ++r) {
        QByteArray line;
        LineStart(line);
        line += def;
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() != r || cell.column() != c)
                continue; // covered by a merged cell
            bool first = true;
            for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                const QTextBlock block = it.currentBlock();
                if (!block.isValid())
                    continue;
                // \par stands between the paragraphs of a cell; the last one is closed by \cell
                // instead, so that no empty paragraph is added.
                if (!first)
                    line += "\\par";
                first = false;
                line += ParagraphWords(block, true);
                WriteRuns(block, line);
            }
            line += "\\cell";
        }
        line += "\\row\r\n";
        fOut += line;
    }
}

// Follows the frame in reading order, goes into plain child frames by calling itself and hands
// tables to WriteTable. What is left are blocks, each written as one paragraph.
void TWriter::WriteFrame(const QTextFrame *frame)
{
    for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame *child = it.currentFrame()) {
            if (const auto *table = qobject_cast<const QTextTable *>(child))
                WriteTable(table);
            else
                WriteFrame(child);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        if (!block.isValid())
            continue;
        // A table stands after an empty paragraph of its own, which the reader makes again: it is not written
        // (unless another table comes just before it, where it is what keeps the two apart).
        if (block.length() <= 1) {
            // The length of a block counts its paragraph separator, so 1 means empty. The look
            // ahead uses a copy of the iterator and leaves the loop's own place alone.
            QTextFrame::iterator next = it;
            ++next;
            const bool tableNext = !next.atEnd() && qobject_cast<const QTextTable *>(next.currentFrame());
            const QTextBlock before = block.previous();
            const bool tableBefore = before.isValid() && QTextCursor(before).currentTable();
            if (tableNext && !tableBefore)
                continue;
        }
        QByteArray line;
        LineStart(line);
        if (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            line += "\\page";
        // The order matters: paragraph words begin with \pard, the numbering groups belong to the
        // paragraph so set up, and the text comes last.
        line += ParagraphWords(block, false);
        line += Numbering(block);
        WriteRuns(block, line);
        // Super- and subscript end with the paragraph, as word processors expect.
        if (fRun.Vertical != 0) {
            line += "\\nosupersub";
            // Kept in step with the word just written, so that a superscript at the start of the
            // next paragraph is stated again.
            fRun.Vertical = 0;
        }
        line += "\\par\r\n";
        fOut += line;
    }
}

// Meant for one call per writer: Collect appends to the font and colour lists, and fRun and
// fFirstLine are not set back. WriteRtf makes a new writer each time.
QByteArray TWriter::Run()
{
    Collect();
    fOut = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl";
    for (size_t i = 0; i < fFonts.size(); ++i) {
        // A font name is bytes of its own code page up to the ";": what cannot be written so becomes "?".
        QByteArray name;
        int cp = codepage::FromCharset(fFonts[i].Charset);
        for (QChar ch : fFonts[i].Family) {
            QByteArray bytes;
            // ";" ends a name in the font table, and braces and backslashes are RTF syntax, so
            // these are replaced along with control characters and those the code page lacks.
            if (ch.unicode() < 0x20 || QStringLiteral(";{}\\").contains(ch) ||
                !codepage::EncodeChar(ch.unicode(), cp ? cp : 1252, bytes))
                bytes = "?";
            for (char b : bytes) {
                if (static_cast<unsigned char>(b) >= 0x80)
                    name += "\\'" + QByteArray::number(static_cast<unsigned char>(b), 16).rightJustified(2, '0');
                else
                    name += b;
            }
        }
        // The position in fFonts is the number given out here, the same one that FontIndex returns
        // for the text.
        fOut += "{\\f" + Num(int(i)) + "\\fnil\\fcharset" + Num(fFonts[i].Charset) + " " + name + ";}";
    }
    fOut += "}\r\n";
    if (!fColors.empty()) {
        // The ";" straight after the word is the empty entry 0, the automatic colour; fColors[0]
        // therefore becomes number 1.
        fOut += "{\\colortbl ;";
        for (const QColor &c : fColors)
            fOut += "\\red" + Num(c.red()) + "\\green" + Num(c.green()) + "\\blue" + Num(c.blue()) + ";";
        fOut += "}\r\n";
    }
    WriteFrame(fDoc.rootFrame());
    // No paragraph or row was written, so one empty paragraph gives the file a body.
    if (fFirstLine)
        fOut += "\\viewkind4\\uc1\\pard\\par\r\n";
    fOut += "}\r\n";
    return fOut;
}

} // namespace

QByteArray WriteRtf(const QTextDocument &document)
{
    return TWriter(document).Run();
}

} // namespace rtf
