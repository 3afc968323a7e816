/*
 * Turns a QTextDocument into RTF text in two passes over its blocks. The first pass gathers the
 * fonts, colours, pictures and nested lists, because RTF puts its tables ahead of the text that
 * refers to them by index. The second walks the frames and turns paragraphs and table rows into
 * lines, which go to the device in large pieces. Both passes derive their lookup keys with the
 * same helpers, so what the text asks for was entered before. The character format last written is
 * carried from run to run, across paragraphs and cells, and only differences from it are put out.
 */
#include "richtext/RtfWriter.h"

#include "richtext/CodePages.h"
#include "richtext/RtfFormat.h"
#include "richtext/RtfPicture.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>
#include <vector>

namespace rtf
{
namespace
{

// A font table entry is a family together with a charset: Arial with charset 0 and Arial with
// charset 204 are two entries, since the charset decides how the bytes of the text are read.
struct TFontKey {
    QString Family;
    int Charset = 0;
    bool operator==(const TFontKey &) const = default;
};

size_t qHash(const TFontKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.Family, key.Charset);
}

// The character format in force at the current point of the output. Font and size start at -1,
// which no run can have, so the first run always writes both.
struct TRunState {
    int Font = -1;
    int HalfPoints = -1;
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    // 0 on the baseline, 1 raised, 2 lowered.
    int Vertical = 0;
    int Offset = 0; // half points of \up or \dn, 0 for the usual amount
    int Fore = 0, Back = 0;
};

// Serves one document and one call of Run: the tables, the run state and the first-line flag are
// not reset afterwards. It holds references only, so document and device must outlive it, and the
// document must not change between collecting and writing.
class TWriter
{
public:
    TWriter(const QTextDocument &doc, QIODevice &device) : fDoc(doc), fDevice(device) {}
    bool Run();

private:
    const QTextDocument &fDoc;
    QIODevice &fDevice;
    // Set by the first short or failed write and never cleared; Flush then writes nothing more and
    // Run returns false.
    bool fWriteFailed = false;
    std::vector<TFontKey> fFonts;
    QHash<TFontKey, int> fFontIndex;
    std::vector<QColor> fColors; // index 1.. in the table
    QHash<QRgb, int> fColorIndex;
    // -1 without disc bullets; while blocks are collected, 1 merely marks that one was seen, and
    // Collect then replaces it with the real font index.
    int fSymbolFont = -1;
    // Nested lists are also written as lists of the list table (\ls, \ilvl), which is where other readers look
    // for levels: each run of list paragraphs is one list, with the formats of its levels.
    std::vector<std::array<std::optional<QTextListFormat>, 9>> fListDefs;
    QHash<int, int> fListOfBlock; // block number → index in fListDefs
    TRunState fRun;
    // What fRun was when the open link's groups began; CloseLink puts it back.
    TRunState fRunOutsideLink;
    bool fLinkOpen = false;
    QString fLink;
    QByteArray fOut; // written to the device whenever it holds a piece
    // True until LineStart has run; still true at the end, it tells Run that no line was written.
    bool fFirstLine = true;
    // The pictures to be encoded, by resource name: the size of the image and its PNG file, which is written in
    // hexadecimal lines only where the picture stands.
    struct TEncodedPicture {
        bool Valid = false; // the resource is an image
        int Width = 0, Height = 0;
        QByteArray Png;
    };
    QHash<QString, TEncodedPicture> fPictures;
    // The keys of fPictures in order of first appearance, so that pictures can be addressed by
    // index while they are encoded.
    std::vector<QString> fPictureNames;

    void Collect();
    // Adds a line to the output, handing the output to the device once it holds a piece.
    void Emit(const QByteArray &line);
    void Flush();
    void CollectPicture(const QTextImageFormat &f);
    void EncodePictures();
    void CollectLists();
    QByteArray ListTable() const;
    void CollectBlock(const QTextBlock &block);
    int FontIndex(const QTextCharFormat &f) const;
    TFontKey FontOf(const QTextCharFormat &f) const;
    int ColorIndex(const QColor &c) const;
    void AddColor(const QColor &c);
    int AddFont(const TFontKey &key);
    QByteArray CellDefinition(const QTextTableCell &cell, bool covered) const;
    void CloseLink(QByteArray &line);

    QByteArray ParagraphWords(const QTextBlock &block, bool inTable) const;
    // The line ends in a control word: text that follows needs a delimiter.
    void WriteRuns(const QTextBlock &block, QByteArray &line);
    void WriteText(const QString &text, int charset, QByteArray &line) const;
    QByteArray Picture(const QTextImageFormat &f) const;
    QByteArray Numbering(const QTextBlock &block) const;
    void LineStart(QByteArray &line);
    void EndVertical(QByteArray &line);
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
    // Looks backwards over an optional number, then over letters, for the backslash that starts
    // the word. "\fs24" passes the digits and "fs" and finds it; "\'e9" stops at the apostrophe
    // and is text.
    qsizetype i = line.size() - 1;
    while (i >= 0 && ((line[i] >= '0' && line[i] <= '9') || line[i] == '-'))
        --i;
    const qsizetype letters = i;
    while (i >= 0 && ((line[i] >= 'a' && line[i] <= 'z') || (line[i] >= 'A' && line[i] <= 'Z')))
        --i;
    if (i == letters || i < 0 || line[i] != '\\')
        return false;
    // An escaped backslash before the letters makes them text.
    qsizetype slashes = 0;
    // An odd count means the last backslash opens a word. In "\\b" there are two, an escaped
    // backslash followed by the letter b, so the result is false.
    for (qsizetype j = i; j >= 0 && line[j] == '\\'; --j)
        ++slashes;
    return slashes % 2 == 1;
}

int Twips(double px)
{
    return PixelsToTwips(px);
}

// Ties the RTF word for a cell side to the three format properties that describe it. Collecting
// colours and writing cell definitions both loop over the same table of sides, so they cannot
// disagree about which sides count.
struct TBorderSide {
    const char *Word;
    QTextFormat::Property Width, Style, Brush;
};
constexpr TBorderSide kBorderSides[] = {
    {"\\clbrdrt", QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle,
     QTextFormat::TableCellTopBorderBrush},
    {"\\clbrdrl", QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle,
     QTextFormat::TableCellLeftBorderBrush},
    {"\\clbrdrb", QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle,
     QTextFormat::TableCellBottomBorderBrush},
    {"\\clbrdrr", QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle,
     QTextFormat::TableCellRightBorderBrush},
};

// A border side that is drawn: a style and a width of at least one twip.
bool BorderShown(const QTextTableCellFormat &cf, const TBorderSide &side)
{
    // A width without a style property counts as not drawn, because a missing int property reads
    // as 0, which is BorderStyle_None.
    return cf.hasProperty(side.Width) &&
           QTextFrameFormat::BorderStyle(cf.intProperty(side.Style)) != QTextFrameFormat::BorderStyle_None &&
           PixelsToTwips(cf.doubleProperty(side.Width)) > 0;
}

// \levelnfc of a list style: 0 decimal, 1 and 2 upper and lower roman, 3 and 4 upper and lower letters, 23 bullet.
int ListNfc(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListUpperRoman:
        return 1;
    case QTextListFormat::ListLowerRoman:
        return 2;
    case QTextListFormat::ListUpperAlpha:
        return 3;
    case QTextListFormat::ListLowerAlpha:
        return 4;
    case QTextListFormat::ListDisc:
    case QTextListFormat::ListCircle:
    case QTextListFormat::ListSquare:
        return 23;
    default:
        return 0;
    }
}

// The number of a list item as its label shows it; Qt's own label text does not know the first number.
QString NumberText(int n, QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha: {
        QString text;
        // Letters count without a zero: after z comes aa. For 28, (28 - 1) % 26 = 1 gives b, v
        // becomes 27 / 26 = 1 and gives a, then 0 ends the loop: "ab". Numbers below 1 are shown
        // as 1.
        for (int v = std::max(n, 1); v > 0; v = (v - 1) / 26)
            text.prepend(QChar(char16_t((style == QTextListFormat::ListLowerAlpha ? 'a' : 'A') + (v - 1) % 26)));
        return text;
    }
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman: {
        // Roman numerals are formed for 1 to 3999 only; other numbers are shown in decimal.
        if (n <= 0 || n >= 4000)
            return QString::number(n);
        static const std::pair<int, const char *> parts[] = {
            {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
            {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
        QString text;
        // Takes the largest value that still fits, with the subtractive pairs listed as values of
        // their own: 14 takes x, then iv. The order from large to small is what makes this work.
        for (const auto &[value, letters] : parts)
            for (; n >= value; n -= value)
                text += QLatin1String(letters);
        return style == QTextListFormat::ListUpperRoman ? text.toUpper() : text;
    }
    default:
        return QString::number(n);
    }
}

// Plain super- and subscript are \super and \sub; raised or lowered text of another amount is \upN or \dnN
// alone, which every reader takes as it is. \up0 (\dn0) ends the second, \nosupersub the first.
QByteArray VerticalWords(const TRunState &from, const TRunState &to)
{
    QByteArray w;
    if (to.Offset != 0) {
        if (from.Vertical != 0 && from.Offset == 0)
            w += "\\nosupersub";
        w += (to.Vertical == 1 ? "\\up" : "\\dn") + Num(to.Offset);
        return w;
    }
    if (from.Offset != 0)
        w += from.Vertical == 1 ? "\\up0" : "\\dn0";
    if (to.Vertical != 0)
        w += to.Vertical == 1 ? "\\super" : "\\sub";
    else if (from.Offset == 0 && from.Vertical != 0)
        w += "\\nosupersub";
    return w;
}

// The key under which a format's font is both entered and looked up. Only the first family counts;
// without one the document's default font stands in, and a format without a charset property gets
// charset 0.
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

int TWriter::FontIndex(const QTextCharFormat &f) const
{
    // An unknown font falls back to entry 0, the document's default font.
    return fFontIndex.value(FontOf(f), 0);
}

int TWriter::AddFont(const TFontKey &key)
{
    // A key that is already entered keeps its index, so indices handed out earlier stay valid as
    // the table grows.
    const auto it = fFontIndex.constFind(key);
    if (it != fFontIndex.constEnd())
        return *it;
    fFonts.push_back(key);
    fFontIndex.insert(key, int(fFonts.size()) - 1);
    return int(fFonts.size()) - 1;
}

int TWriter::ColorIndex(const QColor &c) const
{
    // 0 means not in the table, which in RTF is the automatic colour. rgb() leaves the alpha out,
    // so colours that differ only in transparency share an entry.
    return fColorIndex.value(c.rgb(), 0);
}

void TWriter::AddColor(const QColor &c)
{
    if (ColorIndex(c) == 0) {
        fColors.push_back(c);
        // Taken after the push, so the first colour gets index 1 and 0 stays free for the
        // automatic colour.
        fColorIndex.insert(c.rgb(), int(fColors.size()));
    }
}

void TWriter::CollectBlock(const QTextBlock &block)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (!frag.isValid())
            continue;
        const QTextCharFormat f = frag.charFormat();
        if (f.isImageFormat()) {
            // A picture has no text of its own, so its font and colours are not entered; WriteRuns
            // likewise writes none for it.
            CollectPicture(f.toImageFormat());
            continue;
        }
        AddFont(FontOf(f));
        if (f.foreground().style() != Qt::NoBrush)
            AddColor(f.foreground().color());
        if (f.background().style() != Qt::NoBrush)
            AddColor(f.background().color());
    }
    // Only disc bullets are written with the Symbol font; circles and squares use font 0.
    if (QTextList *list = block.textList(); list && list->format().style() == QTextListFormat::ListDisc)
        fSymbolFont = 1;
    // Cell borders are looked up through the blocks inside the cell, so a cell with several
    // paragraphs is visited several times; AddColor drops the repeats.
    if (const QTextTable *table = QTextCursor(block).currentTable()) {
        const QTextTableCellFormat cf = table->cellAt(block.position()).format().toTableCellFormat();
        for (const TBorderSide &side : kBorderSides)
            if (BorderShown(cf, side) && cf.hasProperty(side.Brush))
                AddColor(cf.brushProperty(side.Brush).color());
    }
}

void TWriter::Collect()
{
    QTextCharFormat base;
    // Must come before the blocks: the default font has to be entry 0, which \deff0, the list
    // labels and the fallback of FontIndex all refer to.
    AddFont(FontOf(base));
    for (QTextBlock b = fDoc.begin(); b.isValid(); b = b.next())
        CollectBlock(b);
    // The base font already holds entry 0, so the index is at least 1 and the test for more than 0
    // in later use stays true.
    if (fSymbolFont > 0)
        fSymbolFont = AddFont({QStringLiteral("Symbol"), 2});
    CollectLists();
    EncodePictures();
}

// True when the picture still has the RTF group stored with it and its size equals the one stored
// beside it. A resized picture must be written anew, because the group states the old size.
bool KeepsOriginal(const QTextImageFormat &f)
{
    return !f.property(PictOriginalGroup).toByteArray().isEmpty() &&
           f.property(PictLoadedWidth).toDouble() == f.width() && f.property(PictLoadedHeight).toDouble() == f.height();
}

void TWriter::CollectPicture(const QTextImageFormat &f)
{
    // Picture asks KeepsOriginal too, so what is skipped here is never looked up there. A picture
    // used many times under one name is encoded once.
    if (KeepsOriginal(f) || fPictures.contains(f.name()))
        return;
    // The empty entry marks the name as seen; EncodePictures fills it in later.
    fPictures.insert(f.name(), {});
    fPictureNames.push_back(f.name());
}

// Encoding the pictures is most of the work of saving a long report with charts, and each picture is encoded on
// its own, so they are encoded side by side before the text is written. A picture the document keeps encoded as
// PNG (a report's charts) is written as it is, and shares its bytes with the document meanwhile.
void TWriter::EncodePictures()
{
    // The resources are fetched here, on the calling thread, because a QTextDocument may not be
    // used from several threads at once and resource() may load and cache what it is asked for.
    std::vector<QVariant> resources;
    resources.reserve(fPictureNames.size());
    for (const QString &name : fPictureNames)
        resources.push_back(fDoc.resource(QTextDocument::ImageResource, QUrl(name)));
    // One slot per picture, in the order of fPictureNames. Each task writes only the slot of its
    // own index and the vector is never resized meanwhile, so no lock is needed.
    std::vector<TEncodedPicture> encoded(resources.size());
    const auto encode = [&](size_t i) {
        if (IsEncodedPng(resources[i])) {
            const QSize size = ResourceImageSize(resources[i]);
            // A PNG whose size cannot be read leaves its slot invalid, and the picture is then
            // left out of the text.
            if (size.isValid() && !size.isEmpty())
                encoded[i] = {true, size.width(), size.height(), resources[i].toByteArray()};
            return;
        }
        const QImage image = resources[i].value<QImage>();
        // A missing resource or one that is not an image ends here; Valid stays false.
        if (image.isNull())
            return;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        encoded[i] = {true, image.width(), image.height(), png};
    };
    // With no picture or a single one, or on one processor, the work is done in place without
    // starting a pool.
    const int threads = std::min<int>(QThread::idealThreadCount(), int(resources.size()));
    if (threads <= 1) {
        for (size_t i = 0; i < resources.size(); ++i)
            encode(i);
    } else {
        // Hands each index out exactly once, to whichever thread is free. With three pictures and
        // two threads, 0 and 1 are taken at once and 2 goes to the first to finish, so a large
        // picture does not hold up the rest.
        std::atomic<size_t> next{0};
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        for (int t = 0; t < threads; ++t)
            pool.start([&] {
                for (size_t i = next++; i < resources.size(); i = next++)
                    encode(i);
            });
        // The tasks refer to local variables of this function, so they must all have ended before
        // the results are moved out and the function returns.
        pool.waitForDone();
    }
    for (size_t i = 0; i < fPictureNames.size(); ++i)
        fPictures[fPictureNames[i]] = std::move(encoded[i]);
}

void TWriter::CollectLists()
{
    bool nested = false;
    for (QTextBlock b = fDoc.begin(); b.isValid() && !nested; b = b.next())
        nested = b.textList() && b.textList()->format().intProperty(ListLevel) > 0;
    // Without a nested level the list table is not written and Numbering finds no entry for the
    // block, so the lists are described by \pn alone.
    if (!nested)
        return;
    int current = -1;
    for (QTextBlock b = fDoc.begin(); b.isValid(); b = b.next()) {
        const QTextList *list = b.textList();
        if (!list) {
            // A paragraph outside lists ends the run; the next list paragraph starts a new list.
            current = -1;
            continue;
        }
        const QTextListFormat lf = list->format();
        const size_t level = size_t(std::clamp(lf.intProperty(ListLevel), 0, 8));
        // A level can hold one format per list. Decimal at level 0, letters at level 1 and the
        // same decimal again stay one list; a bullet at level 0 after that differs from the stored
        // format and opens another.
        if (current < 0 || (fListDefs[size_t(current)][level] && *fListDefs[size_t(current)][level] != lf)) {
            fListDefs.emplace_back();
            current = int(fListDefs.size()) - 1;
        }
        if (!fListDefs[size_t(current)][level])
            fListDefs[size_t(current)][level] = lf;
        fListOfBlock.insert(b.blockNumber(), current);
    }
}

// Writes the lists and then the overrides, since \ls in a paragraph names an override, which in
// turn names the list. Returns nothing when no list was collected.
QByteArray TWriter::ListTable() const
{
    if (fListDefs.empty())
        return {};
    QByteArray table = "{\\*\\listtable";
    QByteArray overrides = "{\\*\\listoverridetable";
    for (size_t i = 0; i < fListDefs.size(); ++i) {
        // One number serves as template, list and override id. It is the index plus 1, the same
        // sum that Numbering writes after \ls.
        const QByteArray id = Num(int(i) + 1);
        table += "{\\list\\listtemplateid" + id;
        // All nine levels are written, as a full RTF list has them; levels the document does not
        // use become plain decimal starting at 1.
        for (size_t level = 0; level < fListDefs[i].size(); ++level) {
            const QTextListFormat lf = fListDefs[i][level].value_or(QTextListFormat());
            const QTextListFormat::Style style = fListDefs[i][level] ? lf.style() : QTextListFormat::ListDecimal;
            table += "{\\listlevel\\levelnfc" + Num(ListNfc(style)) + "\\levelnfcn" + Num(ListNfc(style)) +
                     "\\leveljc0\\levelfollow0\\levelstartat" +
                     Num(lf.hasProperty(ListStart) ? lf.intProperty(ListStart) : 1);
            // The level text counts its characters first; \'0N stands for the number of level N.
            QByteArray text;
            QByteArray numbers;
            if (style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                style == QTextListFormat::ListSquare) {
                // A bullet level has a text of one character and no placeholder, so its
                // \levelnumbers stays empty.
                text = "\\'01" + QByteArray(style == QTextListFormat::ListDisc     ? "\\u8226 ?"
                                            : style == QTextListFormat::ListCircle ? "\\u9702 ?"
                                                                                   : "\\u9642 ?");
            } else {
                const QString prefix = lf.numberPrefix(), suffix = lf.numberSuffix();
                QByteArray before, after;
                WriteText(prefix, 0, before);
                WriteText(suffix, 0, after);
                const auto hex = [](qsizetype n) {
                    return "\\'" + QByteArray::number(int(n), 16).rightJustified(2, '0');
                };
                // At level 1, prefix "(" and suffix ")" give the text \'03(\'01): three
                // characters, the middle one standing for the number. The count is of characters,
                // not of the bytes their escapes take.
                text = hex(prefix.size() + 1 + suffix.size()) + before + hex(qsizetype(level)) + after;
                // The position of the placeholder within the text, counted from 1: \'02 in the
                // example above.
                numbers = hex(prefix.size() + 1);
            }
            table += "{\\leveltext" + text + ";}{\\levelnumbers" + numbers + ";}}";
        }
        table += "\\listid" + id + "}";
        overrides += "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + "}";
    }
    return table + "}\r\n" + overrides + "}\r\n";
}

// Builds the paragraph's format from scratch. \pard resets the paragraph properties but not the
// character format, so zero values need no word here and fRun stays valid across paragraphs.
QByteArray TWriter::ParagraphWords(const QTextBlock &block, bool inTable) const
{
    const QTextBlockFormat f = block.blockFormat();
    QByteArray w = "\\pard";
    if (inTable)
        w += "\\intbl";
    if (f.layoutDirection() == Qt::RightToLeft)
        w += "\\rtlpar";
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        w += "\\qc";
    else if (a & Qt::AlignRight)
        w += "\\qr";
    else if (a & Qt::AlignJustify)
        w += "\\qj";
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
    if (f.boolProperty(KeepWithNext))
        w += "\\keepn";
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        // Single spacing is the default after \pard and is left out. With \slmult1 a single line
        // is 240, so 150 percent becomes 150 * 240 / 100 = 360.
        if (std::lround(f.lineHeight()) != 100 && f.lineHeight() > 0)
            w += "\\sl" + Num(int(std::lround(f.lineHeight() * 240.0 / 100.0))) + "\\slmult1";
        break;
    case QTextBlockFormat::MinimumHeight:
        // A positive \sl with \slmult0 is a least height, which taller text may exceed.
        w += "\\sl" + Num(Twips(f.lineHeight())) + "\\slmult0";
        break;
    case QTextBlockFormat::FixedHeight:
        // The minus sign is what makes the height exact; without it the line could grow.
        w += "\\sl-" + Num(Twips(f.lineHeight())) + "\\slmult0";
        break;
    default:
        break;
    }
    for (const QTextOption::Tab &tab : StopsFromMargin(f)) {
        // The kind of a tab stop has to stand before its \tx; a left tab is the default and has no
        // word.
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

// Gives the label in two forms: \pntext holds it as ready text for readers without numbering, \pn
// describes it for those that number by themselves. Both are groups, so their fonts do not leak
// into the paragraph and fRun needs no change. A block outside a list gets nothing.
QByteArray TWriter::Numbering(const QTextBlock &block) const
{
    const QTextList *list = block.textList();
    if (!list)
        return {};
    const QTextListFormat lf = list->format();
    // The outer level is \pnlvlbody or \pnlvlblt; nested levels are \pnlvl2 to \pnlvl9.
    const int level = std::clamp(lf.intProperty(ListLevel), 0, 8);
    // Readers that know the list table take \ls and \ilvl, which come last so they win over \pn.
    QByteArray listWords;
    if (const auto it = fListOfBlock.constFind(block.blockNumber()); it != fListOfBlock.constEnd())
        listWords = "\\ls" + Num(*it + 1) + (level > 0 ? "\\ilvl" + Num(level) : QByteArray());
    if (lf.style() == QTextListFormat::ListDisc || lf.style() == QTextListFormat::ListCircle ||
        lf.style() == QTextListFormat::ListSquare) {
        const bool disc = lf.style() == QTextListFormat::ListDisc;
        const QByteArray f = Num(disc ? std::max(fSymbolFont, 0) : 0);
        // The disc is byte B7 of the Symbol font. The space before the circle's "o" ends the font
        // word in front of it, which would otherwise run on into the letter.
        const QByteArray mark = disc ? "\\'B7" : lf.style() == QTextListFormat::ListCircle ? " o" : "\\u9642?";
        const QByteArray kind = level == 0 ? QByteArray("\\pnlvlblt") : "\\pnlvl" + Num(level + 1);
        return "{\\pntext\\f" + f + mark + "\\tab}{\\*\\pn" + kind + "\\pnf" + f + "\\pnindent0{\\pntxtb" + mark +
               "}}" + listWords;
    }
    const QByteArray kind = lf.style() == QTextListFormat::ListLowerAlpha   ? "\\pnlcltr"
                            : lf.style() == QTextListFormat::ListUpperAlpha ? "\\pnucltr"
                            : lf.style() == QTextListFormat::ListLowerRoman ? "\\pnlcrm"
                            : lf.style() == QTextListFormat::ListUpperRoman ? "\\pnucrm"
                                                                            : "\\pndec";
    // itemNumber counts from 0, so with a start of 3 the second item shows 1 + 3 = 4.
    const int start = lf.hasProperty(ListStart) ? lf.property(ListStart).toInt() : 1;
    QByteArray before, after;
    WriteText(lf.numberPrefix(), 0, before);
    WriteText(lf.numberSuffix(), 0, after);
    QByteArray shown;
    WriteText(lf.numberPrefix() + NumberText(list->itemNumber(block) + start, lf.style()) + lf.numberSuffix(), 0,
              shown);
    QByteArray out = "{\\pntext\\f0 " + shown + "\\tab}{\\*\\pn" +
                     (level == 0 ? QByteArray("\\pnlvlbody") : "\\pnlvl" + Num(level + 1)) +
                     "\\pnf0\\pnindent0\\pnstart" + Num(start) + kind;
    // An empty prefix or suffix has no group at all.
    if (!before.isEmpty())
        out += "{\\pntxtb " + before + "}";
    if (!after.isEmpty())
        out += "{\\pntxta " + after + "}";
    return out + "}" + listWords;
}

// Escapes text for the RTF body in the code page of the given charset. The result is plain 7-bit
// text, whatever the input.
void TWriter::WriteText(const QString &text, int charset, QByteArray &line) const
{
    // A charset without a code page is written as 1252, the page the header declares.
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
            // The space ends the control word and is swallowed by the reader; without it "\tab"
            // and a following letter would read as another word.
            line += "\\tab ";
            continue;
        // U+2028 is how Qt stores a line break inside a paragraph.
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
        // The placeholder Qt keeps for an embedded object; pictures are written by WriteRuns from
        // their format instead.
        case 0xFFFC:
            continue;
        default:
            break;
        }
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
    if (KeepsOriginal(f))
        return f.property(PictOriginalGroup).toByteArray();
    const auto picture = fPictures.constFind(f.name());
    // A picture that could not be encoded gives no text, and the paragraph goes on without it.
    if (picture == fPictures.constEnd() || !picture->Valid)
        return {};
    // A format without a size shows the picture at its own size in pixels.
    const double w = f.width() > 0 ? f.width() : picture->Width;
    const double h = f.height() > 0 ? f.height() : picture->Height;
    return PictGroup("pngblip", QSize(picture->Width, picture->Height), QSizeF(w, h), PictHexLines(picture->Png));
}

void TWriter::CloseLink(QByteArray &line)
{
    if (!fLinkOpen)
        return;
    // Closes the inner group of the result, the \fldrslt group and the \field group, in the order
    // WriteRuns opened them in reverse.
    line += "}}}";
    fRun = fRunOutsideLink; // the field's groups end every format set inside them
    fLinkOpen = false;
    fLink.clear();
}

// Appends the fragments of one block, each preceded by the words that change the format from fRun.
// It may leave a link open at the end of the block, so callers must call CloseLink before they end
// the paragraph or cell.
void TWriter::WriteRuns(const QTextBlock &block, QByteArray &line)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (!frag.isValid())
            continue;
        const QTextCharFormat f = frag.charFormat();
        // Linked text is a HYPERLINK field whose result is the text.
        const QString href = f.isAnchor() ? f.anchorHref() : QString();
        // Neighbouring fragments with the same target stay in one field even when their format
        // differs, for example when one word of the link is bold.
        if (href != fLink) {
            CloseLink(line);
            if (!href.isEmpty()) {
                QString target = href;
                // The target stands in quotes inside the field instruction, so a quote of its own
                // would end it early.
                target.replace(QLatin1Char('"'), QLatin1String("%22"));
                QByteArray escaped;
                WriteText(target, 0, escaped);
                line += "{\\field{\\*\\fldinst{HYPERLINK \"" + escaped + "\"}}{\\fldrslt{";
                // Must be taken before any format is written inside the field, since the closing
                // braces bring exactly this state back.
                fRunOutsideLink = fRun;
                fLinkOpen = true;
                fLink = href;
            }
        }
        if (f.isImageFormat()) {
            // One fragment may hold several equal pictures.
            for (qsizetype i = 0; i < frag.text().size(); ++i)
                line += Picture(f.toImageFormat());
            continue;
        }
        TRunState s;
        s.Font = FontIndex(f);
        double pt = f.fontPointSize();
        // No size in the format means the default font's size; a default font set in pixels
        // reports none in points, and then 12 is used.
        if (pt <= 0)
            pt = fDoc.defaultFont().pointSizeF() > 0 ? fDoc.defaultFont().pointSizeF() : 12.0;
        // \fs counts half points: 10.5 pt is written as 21.
        s.HalfPoints = int(std::lround(pt * 2));
        s.Bold = f.fontWeight() >= QFont::DemiBold;
        s.Italic = f.fontItalic();
        s.Underline = f.fontUnderline();
        s.Strike = f.fontStrikeOut();
        s.Vertical = f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 1
                     : f.verticalAlignment() == QTextCharFormat::AlignSubScript ? 2
                                                                                : 0;
        if (s.Vertical != 0)
            s.Offset = std::clamp(f.intProperty(VerticalOffset), 0, 3276);
        // Without a brush the index is 0, which also switches a colour left by an earlier run back
        // to automatic.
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
        if (s.Vertical != fRun.Vertical || s.Offset != fRun.Offset)
            words += VerticalWords(fRun, s);
        if (s.Fore != fRun.Fore)
            words += "\\cf" + Num(s.Fore);
        if (s.Back != fRun.Back)
            words += "\\highlight" + Num(s.Back);
        fRun = s;
        if (!words.isEmpty())
            line += words;
        QByteArray text;
        // The charset must be that of the font just selected, because the reader decodes the \'hh
        // bytes by the current font.
        WriteText(frag.text(), FontOf(f).Charset, text);
        // Without the space, \b and the text "old" would merge into \bold. Text that itself begins
        // with a space needs it too, since the reader swallows the first one.
        if (!text.isEmpty() && EndsInWord(line))
            line += ' ';
        line += text;
    }
}

void TWriter::EndVertical(QByteArray &line)
{
    // Super- and subscript end with the paragraph, as word processors expect.
    if (fRun.Vertical == 0)
        return;
    // Only the vertical state changes; font, size and the rest stay in force. Storing it in fRun
    // makes a raised run in the next paragraph write its word again.
    TRunState plain = fRun;
    plain.Vertical = 0;
    plain.Offset = 0;
    line += VerticalWords(fRun, plain);
    fRun = plain;
}

void TWriter::LineStart(QByteArray &line)
{
    if (fFirstLine) {
        line += "\\viewkind4\\uc1";
        fFirstLine = false;
    }
}

// Describes a cell for the row definition, up to but not including its \cellx. For a covered place
// the cell is the one that began above, so its borders are repeated in each row it spans.
QByteArray TWriter::CellDefinition(const QTextTableCell &cell, bool covered) const
{
    QByteArray w;
    // \clvmgf opens a vertical merge and \clvmrg continues it in the rows below.
    if (covered)
        w += "\\clvmrg";
    else if (cell.rowSpan() > 1)
        w += "\\clvmgf";
    const QTextTableCellFormat cf = cell.format().toTableCellFormat();
    for (const TBorderSide &side : kBorderSides) {
        // A side without a width says nothing, while one that has a width but is not drawn is
        // written as \brdrnone.
        if (!cf.hasProperty(side.Width))
            continue;
        w += side.Word;
        if (!BorderShown(cf, side)) {
            w += "\\brdrnone";
            continue;
        }
        const int width = Twips(cf.doubleProperty(side.Width));
        switch (QTextFrameFormat::BorderStyle(cf.intProperty(side.Style))) {
        case QTextFrameFormat::BorderStyle_Double:
            w += "\\brdrdb";
            break;
        case QTextFrameFormat::BorderStyle_Dotted:
            w += "\\brdrdot";
            break;
        case QTextFrameFormat::BorderStyle_Dashed:
            w += "\\brdrdash";
            break;
        default:
            w += "\\brdrs";
            break;
        }
        w += "\\brdrw" + Num(width);
        if (cf.hasProperty(side.Brush))
            if (const int color = ColorIndex(cf.brushProperty(side.Brush).color()))
                w += "\\brdrcf" + Num(color);
    }
    return w;
}

void TWriter::WriteTable(const QTextTable *table)
{
    const QTextTableFormat tf = table->format();
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    std::vector<int> edges;
    int x = 0;
    for (int c = 0; c < table->columns(); ++c) {
        // Only fixed widths can be turned into twips; other columns, or those without a
        // constraint, get 2880 twips, which is two inches.
        const double w = c < widths.size() && widths[c].type() == QTextLength::FixedLength ? widths[c].rawValue()
                                                                                           : TwipsToPixels(2880);
        // \cellx takes right edges, not widths: columns of 1000 and 2000 twips give the edges 1000
        // and 3000.
        x += Twips(w);
        edges.push_back(x);
    }
    for (int r = 0; r < table->rows(); ++r) {
        // Each cell has its right edge at the end of the columns it spans; a cell covered from the row above is
        // an empty cell that continues the merge.
        QByteArray def = "\\trowd\\trgaph108";
        // Kept apart from the definitions because RTF wants all \cellx of a row before the first
        // cell's content, while the loop produces both for one cell at a time.
        QByteArray cells;
        // Places at the row's end that its text did not fill stay out while nothing was written into them.
        int end = table->columns();
        // At least one cell is kept, so a row is never written without any.
        while (end > 1) {
            const QTextTableCell last = table->cellAt(r, end - 1);
            if (!last.format().boolProperty(CellAbsent) || last.row() != r ||
                last.firstPosition() != last.lastPosition())
                break;
            // Goes to the first column of the dropped cell, so a cell spanning several columns is
            // dropped whole.
            end = last.column();
        }
        for (int c = 0; c < end;) {
            const QTextTableCell cell = table->cellAt(r, c);
            const int span = std::max(1, cell.columnSpan());
            const bool covered = cell.row() != r;
            // The edge of the last spanned column: from column 1 with a span of 2 it is edges[2].
            def += CellDefinition(cell, covered) + "\\cellx" +
                   Num(edges[size_t(std::min(c + span, table->columns()) - 1)]);
            c += span;
            if (covered) {
                cells += "\\pard\\intbl\\cell";
                continue;
            }
            bool first = true;
            for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                const QTextBlock block = it.currentBlock();
                if (!block.isValid())
                    continue;
                // \par only separates paragraphs; the last one is ended by \cell, so a \par before
                // it would add an empty line.
                if (!first)
                    cells += "\\par";
                first = false;
                cells += ParagraphWords(block, true);
                WriteRuns(block, cells);
                // The field's groups have to close before \par or \cell.
                CloseLink(cells);
            }
            cells += "\\cell";
        }
        QByteArray line;
        LineStart(line);
        line += def + cells + "\\row\r\n";
        Emit(line);
    }
}

// Walks a frame in document order. A child frame that is no table is walked the same way, so its
// paragraphs are written in sequence without any frame around them.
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
        // Stands before \pard, so the break comes ahead of the paragraph rather than inside it.
        if (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            line += "\\page";
        line += ParagraphWords(block, false);
        line += Numbering(block);
        WriteRuns(block, line);
        // The link goes first: CloseLink restores the state from outside the field, and
        // EndVertical must compare with that state and write its words outside the groups.
        CloseLink(line);
        EndVertical(line);
        line += "\\par\r\n";
        Emit(line);
    }
}

void TWriter::Emit(const QByteArray &line)
{
    // A piece is large enough that the device is written to seldom, small beside a long report's text.
    constexpr qsizetype kPiece = 256 * 1024;
    fOut += line;
    if (fOut.size() >= kPiece)
        Flush();
}

void TWriter::Flush()
{
    // After a failure the pieces are dropped instead of kept, so the buffer does not grow while
    // the rest of the document is walked.
    if (!fOut.isEmpty() && !fWriteFailed && fDevice.write(fOut) != fOut.size())
        fWriteFailed = true;
    fOut.resize(0); // keeps its room for the next piece
}

bool TWriter::Run()
{
    // Has to finish before the header is begun, as the tables below are written from what it
    // gathers.
    Collect();
    fOut = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl";
    for (size_t i = 0; i < fFonts.size(); ++i) {
        // A font name is bytes of its own code page up to the ";": what cannot be written so becomes "?".
        QByteArray name;
        // The name is encoded in the font's own code page; an unknown one and the symbol page are
        // replaced by 1252.
        int cp = codepage::FromCharset(fFonts[i].Charset);
        for (QChar ch : fFonts[i].Family) {
            QByteArray bytes;
            // A ";" would end the entry and braces or a backslash would break the group, so these
            // become "?" as well.
            if (ch.unicode() < 0x20 || QStringLiteral(";{}\\").contains(ch) ||
                !codepage::EncodeChar(ch.unicode(), cp && cp != codepage::kSymbolCodePage ? cp : 1252, bytes))
                bytes = "?";
            for (char b : bytes) {
                if (static_cast<unsigned char>(b) >= 0x80)
                    name += "\\'" + QByteArray::number(static_cast<unsigned char>(b), 16).rightJustified(2, '0');
                else
                    name += b;
            }
        }
        // The number after \f is the position in fFonts, which is what FontIndex returns.
        fOut += "{\\f" + Num(int(i)) + "\\fnil\\fcharset" + Num(fFonts[i].Charset) + " " + name + ";}";
    }
    fOut += "}\r\n";
    if (!fColors.empty()) {
        // The lone ";" is the empty entry 0, the automatic colour; the first collected colour
        // therefore becomes number 1.
        fOut += "{\\colortbl ;";
        for (const QColor &c : fColors)
            fOut += "\\red" + Num(c.red()) + "\\green" + Num(c.green()) + "\\blue" + Num(c.blue()) + ";";
        fOut += "}\r\n";
    }
    fOut += ListTable();
    WriteFrame(fDoc.rootFrame());
    // Nothing was written by WriteFrame, so one empty paragraph gives the file a body.
    if (fFirstLine)
        fOut += "\\viewkind4\\uc1\\pard\\par\r\n";
    fOut += "}\r\n";
    Flush();
    return !fWriteFailed;
}

} // namespace

// Collects the whole text in memory; the variant with a device needs only about a piece of it at a
// time, besides the pictures.
QByteArray WriteRtf(const QTextDocument &document)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    TWriter(document, buffer).Run();
    return out;
}

// The device must already be open for writing. False means that a write failed or came short, and
// what was written up to then stays in the device.
bool WriteRtf(const QTextDocument &document, QIODevice &out)
{
    return TWriter(document, out).Run();
}

} // namespace rtf
