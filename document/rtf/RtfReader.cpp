/*
 * Reads RTF into a QTextDocument, and anything else as plain paragraphs. Run walks the bytes once;
 * ControlWord, Word and TextByte act on fState, the state of the current group, while the states
 * of the enclosing groups wait on fStack. Text bytes collect in fPending and must be flushed
 * before the font, group or paragraph changes, or they would get the wrong code page or format.
 * Body text goes into the document at once through fCursor, but table cells are gathered in
 * fCellPara, fCell and fRow until EndRow. Finish writes what is still open at the end.
 */
#include "document/rtf/RtfReader.h"

#include "document/rtf/CodePages.h"
#include "document/rtf/RtfFormat.h"
#include "document/rtf/RtfPicture.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <optional>
#include <vector>

namespace rtf
{
namespace
{

// Groups nested deeper than this are skipped whole, which bounds the growth of the state stack.
constexpr int kMaxDepth = 1000;
constexpr int kMaxTabs = 64;

// Where the text of the current group goes. An inner group inherits it through Push, so the groups
// inside a font table are read as font table too.
enum class TDest { Text, Skip, FontTable, ColorTable, Pict, PnGroup, PnTextBefore, PnTextAfter };

// The defaults are what \plain restores: the document's font at 24 half-points, which is 12 point,
// with no effects. Fore and Back are indexes into the colour table, and 0 sets no colour.
struct TCharState {
    int Font = -1; // -1: the document's default font
    int HalfPoints = 24;
    bool Bold = false, Italic = false, Underline = false, Strike = false, Hidden = false;
    int Vertical = 0; // 1 super, 2 sub
    int Fore = 0, Back = 0;
    bool operator==(const TCharState &) const = default;
};

// The numbering a \pn group describes. Before and After are the texts around the number, such as
// "(" and ")".
struct TNumbering {
    bool Active = false;
    bool Bullet = false;
    QTextListFormat::Style Style = QTextListFormat::ListDecimal;
    int Start = 1;
    QString Before, After;
};

// Lengths stay in twips until BlockFormat converts them, except Tabs, which is converted to pixels
// as each stop is read. \pard resets the whole struct, numbering and table membership included.
struct TParaState {
    Qt::Alignment Align = Qt::AlignLeft;
    int First = 0, Left = 0, Right = 0, Before = 0, After = 0;
    int LineSpace = 0, LineMult = 0;
    std::vector<QTextOption::Tab> Tabs;
    QTextOption::TabType PendingTabType = QTextOption::LeftTab;
    bool InTable = false;
    bool PageBreakBefore = false;
    TNumbering Numbering;
};

// What a closing brace restores: Push saves a copy and Pop puts it back, so a change made inside a
// group ends with it.
struct TState {
    TDest Dest = TDest::Text;
    TCharState Char;
    TParaState Para;
    int Uc = 1;
    qsizetype GroupStart = 0;
    // These two mark the very group that opened a picture or a font entry. Push clears them for
    // the inner group, so the end of a nested group does not finish the picture or entry early.
    bool OwnsPict = false;
    bool OwnsFontEntry = false;
};

struct TFontEntry {
    QString Name;
    int Charset = 0;
};

struct TRun {
    QString Text;
    QTextCharFormat Format;
};

// A paragraph of a table cell, held until the row is written. A picture is a run whose format is
// an image format.
struct TPara {
    QTextBlockFormat Format;
    std::vector<TRun> Runs;
};

using TCell = std::vector<TPara>;

// Serves a single Run. The stack holds only the enclosing groups, so it is empty while the
// outermost group itself is being read.
class TReader
{
public:
    TReader(const QByteArray &src, QTextDocument &doc) : fSrc(src), fDoc(doc), fCursor(&doc) {}

    TRtfReadResult Run();

private:
    // Held by reference, so the bytes must outlive the reader.
    const QByteArray &fSrc;
    QTextDocument &fDoc;
    QTextCursor fCursor;
    qsizetype fPos = 0;
    std::vector<TState> fStack;
    TState fState;
    TRtfReadResult fResult;

    int fAnsiCodePage = 1252;
    int fDefaultFont = 0;
    QHash<int, TFontEntry> fFonts;
    int fFontNum = 0;
    QByteArray fFontName;
    int fFontCharset = 0;
    // An empty optional is an entry without red, green or blue, which means the automatic colour.
    std::vector<std::optional<QColor>> fColors;
    int fRed = 0, fGreen = 0, fBlue = 0;
    bool fColorSeen = false;

    QByteArray fPending; // text bytes not yet decoded
    int fPendingCodePage = 1252;
    int fSkipFallback = 0;

    TPictData fPict;
    bool fPictWhole = false;
    bool fTruncated = false; // groups are being closed because the input ended
    QByteArray fPictHex;

    // Whether the paragraph at the cursor has received text or a picture. EndRow, PageBreak and
    // Finish use it to tell an unfinished paragraph from an empty one.
    bool fBlockHasContent = false;
    bool fPageBreakPending = false;
    QTextList *fList = nullptr;
    QTextListFormat fListFormat;
    // Set by \* and used up by the next control word, which decides whether the group is read or
    // skipped.
    bool fStar = false;

    // Table rows are collected and written out at \row.
    std::vector<TCell> fRow;
    TCell fCell;
    TPara fCellPara;
    // Right edges of the row's cells in twips, not widths; EndRow takes the differences.
    std::vector<int> fCellX;
    // The table belongs to the document. While fTableOpen is set, the next row is appended to it;
    // body text, a picture or a paragraph mark outside a cell ends that.
    QTextTable *fTable = nullptr;
    bool fTableOpen = false;

    void Push();
    void Pop();
    void ControlWord();
    void Word(const QByteArray &name, bool hasParam, int param);
    void Symbol(char c);
    void TextByte(char c);
    void FlushText();
    void AppendText(const QString &text);
    void AppendBody(const QString &text);
    void AppendUnicode(int value);

    int CodePageOfCurrentFont() const;
    QTextCharFormat CharFormat() const;
    QTextBlockFormat BlockFormat() const;
    bool StartDestination(const QByteArray &name);
    void SkipGroup();
    void EndFontEntry();
    void EndColorEntry();
    void EndPict();
    void EndParagraph();
    void EndCell();
    void EndRow();
    void PageBreak();
    void Finish();
    void InsertPara(QTextCursor &cursor, const TPara &para, bool first);
    void AddToList(const TNumbering &numbering);
};

// Tested by range, since isalpha depends on the locale and RTF control words consist of ASCII
// letters.
bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Pairs up hex digits and passes over everything else, so blanks may stand anywhere: "4 d5A" gives
// the bytes 4D and 5A. A last digit without a partner is dropped.
QByteArray HexToBytes(const QByteArray &hex)
{
    QByteArray out;
    out.reserve(hex.size() / 2);
    int high = -1;
    for (char c : hex) {
        const int v = HexValue(c);
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.append(char(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

TRtfReadResult TReader::Run()
{
    fResult.WasRtf = true;
    fDoc.clear();
    // The cursor is made anew after the document has been cleared.
    fCursor = QTextCursor(&fDoc);
    QTextOption option = fDoc.defaultTextOption();
    option.setTabStopDistance(TwipsToPixels(kDefaultTabTwips));
    fDoc.setDefaultTextOption(option);
    // The whole read is one edit, so the document reports its change once, at the end.
    fCursor.beginEditBlock();

    bool started = false;
    const qsizetype n = fSrc.size();
    // Anything before the first brace is passed over; with no brace at all, the -1 becomes 0.
    fPos = std::max<qsizetype>(0, fSrc.indexOf('{'));
    while (fPos < n) {
        const char c = fSrc[fPos];
        if (c == '{') {
            FlushText();
            // The outermost brace saves no state, so its closing brace is the one that finds the
            // stack empty and ends the loop.
            if (started)
                Push();
            started = true;
            fState.GroupStart = fPos;
            ++fPos;
            // SkipGroup leaves the closing brace unread, so the loop pops this group like any
            // other and the stack stays balanced.
            if (int(fStack.size()) > kMaxDepth) {
                fState.Dest = TDest::Skip;
                SkipGroup();
            }
        } else if (c == '}') {
            FlushText();
            ++fPos;
            if (fStack.empty())
                break; // end of the document; anything after it (a trailing NUL) is not text
            Pop();
        } else if (c == '\\') {
            ControlWord();
        } else if (c == '\r' || c == '\n' || c == '\0') {
            // Line ends in the source only break up the file; paragraphs come from \par.
            ++fPos;
        } else {
            ++fPos;
            TextByte(c);
        }
    }
    FlushText();
    // A truncated text: close what is open, so its content and pictures are kept.
    fTruncated = true;
    // Each Pop finishes what its group owns, such as a picture cut off half-way.
    while (!fStack.empty())
        Pop();
    Finish();
    fCursor.endEditBlock();
    return fResult;
}

void TReader::Push()
{
    fStack.push_back(fState);
    fState.OwnsPict = false;
    fState.OwnsFontEntry = false;
}

// Text, picture and font entry are finished while fState is still that of the inner group; only
// then does the outer state come back.
void TReader::Pop()
{
    FlushText();
    fSkipFallback = 0;
    fStar = false;
    if (fState.OwnsPict)
        EndPict();
    // Accepts a font name that has no semicolon before the closing brace.
    if (fState.OwnsFontEntry && fState.Dest == TDest::FontTable && !fFontName.isEmpty())
        EndFontEntry();
    if (fStack.empty())
        return;
    // Numbering text of the \pn group belongs to the paragraph, not to the group.
    const TDest dest = fState.Dest;
    const TNumbering numbering = fState.Para.Numbering;
    fState = fStack.back();
    fStack.pop_back();
    // In "{\*\pn\pndec{\pntxta .}}" the "." is read in the innermost group, passes to the \pn
    // group and from there to the paragraph. Restoring the outer state alone would lose it at the
    // first brace.
    if (dest == TDest::PnGroup || dest == TDest::PnTextBefore || dest == TDest::PnTextAfter) {
        if (fState.Dest == TDest::PnGroup || fState.Dest == TDest::Text)
            fState.Para.Numbering = numbering;
    }
}

void TReader::SkipGroup()
{
    // Called just after a '{' (or inside a group); returns after its matching '}', keeping the group on the stack
    // for Pop to remove. Raw \bin data may hold braces, so it is stepped over by length.
    int depth = 1;
    const qsizetype n = fSrc.size();
    while (fPos < n) {
        const char c = fSrc[fPos++];
        if (c == '\\') {
            if (fPos >= n)
                break;
            if (IsAlpha(fSrc[fPos])) {
                const qsizetype start = fPos;
                while (fPos < n && IsAlpha(fSrc[fPos]))
                    ++fPos;
                const QByteArray name = fSrc.mid(start, fPos - start);
                bool neg = false;
                if (fPos < n && fSrc[fPos] == '-') {
                    neg = true;
                    ++fPos;
                }
                qint64 value = 0;
                bool digits = false;
                while (fPos < n && IsDigit(fSrc[fPos])) {
                    // Stops growing at nine digits, so the value cannot overflow; it is cut to the
                    // rest of the input below.
                    if (value < 100000000)
                        value = value * 10 + (fSrc[fPos] - '0');
                    digits = true;
                    ++fPos;
                }
                // The one blank after a control word belongs to the word, so the raw data of \bin
                // starts behind it.
                if (fPos < n && fSrc[fPos] == ' ')
                    ++fPos;
                if (name == "bin" && digits && !neg)
                    fPos = std::min<qint64>(n, fPos + value);
            } else {
                // Steps over the escaped character, so that \{ and \} do not change the depth.
                ++fPos;
            }
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) {
                --fPos; // leave the closing brace to the main loop
                return;
            }
        }
    }
}

// Reads one backslash sequence and leaves fPos on the byte after it. A \'hh goes on as a text
// byte, other non-letters go to Symbol, and a word with its number goes to Word.
void TReader::ControlWord()
{
    const qsizetype n = fSrc.size();
    ++fPos; // backslash
    if (fPos >= n)
        return;
    const char c = fSrc[fPos];
    if (!IsAlpha(c)) {
        ++fPos;
        if (c == '\'') {
            // Nothing is flushed here: a double-byte character can come as two such escapes, and
            // its bytes have to be decoded together.
            if (fPos + 1 < n && HexValue(fSrc[fPos]) >= 0 && HexValue(fSrc[fPos + 1]) >= 0) {
                const char byte = char(HexValue(fSrc[fPos]) * 16 + HexValue(fSrc[fPos + 1]));
                fPos += 2;
                TextByte(byte);
            }
            return;
        }
        FlushText();
        Symbol(c);
        return;
    }
    const qsizetype start = fPos;
    while (fPos < n && IsAlpha(fSrc[fPos]) && fPos - start < 32)
        ++fPos;
    const QByteArray name = fSrc.mid(start, fPos - start);
    while (fPos < n && IsAlpha(fSrc[fPos])) // overlong words are cut, not read as text
        ++fPos;
    bool hasParam = false;
    bool negative = false;
    // A minus belongs to the word only if a digit follows; in "\b-" it is text.
    if (fPos < n && fSrc[fPos] == '-' && fPos + 1 < n && IsDigit(fSrc[fPos + 1])) {
        negative = true;
        ++fPos;
    }
    qint64 value = 0;
    while (fPos < n && IsDigit(fSrc[fPos])) {
        // Further digits are read but no longer added. The value stays below 10,000,000,000, which
        // qint64 holds, and is then clamped to fit an int.
        if (value < 1000000000)
            value = value * 10 + (fSrc[fPos] - '0');
        hasParam = true;
        ++fPos;
    }
    if (fPos < n && fSrc[fPos] == ' ')
        ++fPos;
    const int param = int(std::clamp<qint64>(negative ? -value : value, -2000000000, 2000000000));

    if (name == "bin") {
        // A missing or negative length counts as 0, and a length beyond the input is cut to what
        // is left. The bytes are stepped over in every destination, as they may hold braces and
        // backslashes.
        const qint64 length = hasParam && param > 0 ? std::min<qint64>(param, n - fPos) : 0;
        if (fState.Dest == TDest::Pict) {
            fPict.Bytes.append(fSrc.mid(fPos, qsizetype(length)));
        }
        fPos += qsizetype(length);
        return;
    }
    if (name != "u")
        FlushText();
    Word(name, hasParam, param);
}

void TReader::Symbol(char c)
{
    if (fState.Dest == TDest::Skip)
        return;
    switch (c) {
    case '\\':
    case '{':
    case '}':
        TextByte(c);
        return;
    // The three cases from here are the no-break space, the optional hyphen and the no-break
    // hyphen.
    case '~':
        AppendText(QString(QChar(0x00A0)));
        return;
    case '-':
        AppendText(QString(QChar(0x00AD)));
        return;
    case '_':
        AppendText(QString(QChar(0x2011)));
        return;
    case '*':
        fStar = true;
        return;
    case '\r':
    case '\n':
        EndParagraph();
        return; // an escaped line end is a paragraph mark
    default:
        return;
    }
}

// Returns true when the word was a destination and Word has nothing more to do. Just the current
// group's Dest changes, so its closing brace brings the former one back.
bool TReader::StartDestination(const QByteArray &name)
{
    // Dropped with all they hold. \pntext is the number already written out as text, and
    // \nonshppict is a second copy of a \shppict picture, so reading them would double that
    // content.
    static const QSet<QByteArray> skipped = {"stylesheet",
                                             "info",
                                             "listtable",
                                             "listoverridetable",
                                             "rsidtbl",
                                             "header",
                                             "headerl",
                                             "headerr",
                                             "headerf",
                                             "footer",
                                             "footerl",
                                             "footerr",
                                             "footerf",
                                             "pgdsctbl",
                                             "xmlnstbl",
                                             "themedata",
                                             "colorschememapping",
                                             "latentstyles",
                                             "datastore",
                                             "bkmkstart",
                                             "bkmkend",
                                             "pntext",
                                             "fldinst",
                                             "objdata",
                                             "nonshppict",
                                             "footnote",
                                             "annotation",
                                             "atnid",
                                             "atnauthor",
                                             "revtbl",
                                             "filetbl",
                                             "fchars",
                                             "lchars",
                                             "private",
                                             "pnseclvl",
                                             "xe",
                                             "tc",
                                             "txe",
                                             "author",
                                             "operator",
                                             "title",
                                             "subject",
                                             "comment",
                                             "company",
                                             "doccomm",
                                             "keywords",
                                             "generator",
                                             "picprop",
                                             "blipuid",
                                             "falt",
                                             "panose",
                                             "shpinst",
                                             "objclass",
                                             "objname",
                                             "template",
                                             "userprops",
                                             "mmathPr",
                                             "wgrffmtfilter",
                                             "ftnsep",
                                             "ftnsepc",
                                             "aftnsep",
                                             "aftnsepc",
                                             "listpicture",
                                             "sp",
                                             "sn",
                                             "sv"};
    if (skipped.contains(name)) {
        fState.Dest = TDest::Skip;
        SkipGroup();
        return true;
    }
    if (name == "fonttbl") {
        fState.Dest = TDest::FontTable;
        return true;
    }
    if (name == "colortbl") {
        fState.Dest = TDest::ColorTable;
        fColors.clear();
        fColorSeen = false;
        fRed = fGreen = fBlue = 0;
        return true;
    }
    if (name == "pict") {
        // Inside a picture another \pict goes on with the same data instead of starting over.
        if (fState.Dest == TDest::Pict)
            return true;
        // Only a group that is the picture and nothing else can be given back as it was read.
        fPictWhole = fSrc.mid(fState.GroupStart, 6) == "{\\pict" && fState.Dest == TDest::Text;
        fState.Dest = TDest::Pict;
        // Makes Pop call EndPict when this very group closes.
        fState.OwnsPict = true;
        fPict = TPictData{};
        fPictHex.clear();
        return true;
    }
    return false;
}

// The destination is looked at first, because a word can mean different things: \f begins an entry
// in the font table but selects a font in body text. A word without a number arrives with param 0
// and hasParam false.
void TReader::Word(const QByteArray &name, bool hasParam, int param)
{
    TState &s = fState;
    const bool star = fStar;
    fStar = false;
    if (s.Dest == TDest::Skip)
        return;
    // "{\*\name": keep only the destinations this reader knows, skip the rest whole.
    if (star && name != "pn" && name != "shppict" && name != "pntxta" && name != "pntxtb") {
        s.Dest = TDest::Skip;
        SkipGroup();
        return;
    }
    if (StartDestination(name))
        return;

    if (s.Dest == TDest::FontTable) {
        if (name == "f") {
            // Several entries may stand in one group; a new \f finishes an entry whose semicolon
            // is missing.
            if (!fFontName.isEmpty())
                EndFontEntry();
            fFontNum = param;
            fFontCharset = 0;
            fFontName.clear();
            s.OwnsFontEntry = true;
        } else if (name == "fcharset") {
            fFontCharset = param;
        }
        return;
    }
    // The parts are only noted here. The entry is stored when TextByte meets its semicolon.
    if (s.Dest == TDest::ColorTable) {
        if (name == "red")
            fRed = std::clamp(param, 0, 255), fColorSeen = true;
        else if (name == "green")
            fGreen = std::clamp(param, 0, 255), fColorSeen = true;
        else if (name == "blue")
            fBlue = std::clamp(param, 0, 255), fColorSeen = true;
        return;
    }
    // Only the picture's properties are noted here; EndPict decodes once all the data has been
    // read.
    if (s.Dest == TDest::Pict) {
        if (name == "pngblip")
            fPict.Kind = TPictKind::Png;
        else if (name == "jpegblip")
            fPict.Kind = TPictKind::Jpeg;
        else if (name == "emfblip")
            fPict.Kind = TPictKind::Emf;
        else if (name == "wmetafile")
            fPict.Kind = TPictKind::Wmf;
        else if (name == "dibitmap")
            fPict.Kind = TPictKind::Dib;
        else if (name == "wbitmap")
            fPict.Kind = TPictKind::Ddb;
        else if (name == "picw")
            fPict.PicW = param;
        else if (name == "pich")
            fPict.PicH = param;
        else if (name == "picwgoal")
            fPict.GoalW = param;
        else if (name == "pichgoal")
            fPict.GoalH = param;
        else if (name == "picscalex")
            fPict.ScaleX = param;
        else if (name == "picscaley")
            fPict.ScaleY = param;
        else if (name == "wbmbitspixel")
            fPict.BitsPixel = std::clamp(param, 1, 32);
        else if (name == "wbmplanes")
            fPict.Planes = std::clamp(param, 1, 4);
        else if (name == "wbmwidthbytes")
            fPict.WidthBytes = std::clamp(param, 0, 1 << 20);
        return;
    }
    if (s.Dest == TDest::PnGroup || s.Dest == TDest::PnTextBefore || s.Dest == TDest::PnTextAfter) {
        // Changes this group's copy of the numbering, which Pop then hands outwards to the
        // paragraph.
        TNumbering &num = s.Para.Numbering;
        if (name == "pnlvlblt") {
            num.Bullet = true;
            num.Style = QTextListFormat::ListDisc;
        } else if (name == "pnlvlbody" || name == "pnlvl") {
            num.Bullet = false;
        } else if (name == "pndec") {
            num.Style = QTextListFormat::ListDecimal;
        } else if (name == "pnlcltr") {
            num.Style = QTextListFormat::ListLowerAlpha;
        } else if (name == "pnucltr") {
            num.Style = QTextListFormat::ListUpperAlpha;
        } else if (name == "pnlcrm") {
            num.Style = QTextListFormat::ListLowerRoman;
        } else if (name == "pnucrm") {
            num.Style = QTextListFormat::ListUpperRoman;
        } else if (name == "pnstart") {
            num.Start = param;
        } else if (name == "pntxtb") {
            s.Dest = TDest::PnTextBefore;
            num.Before.clear();
        } else if (name == "pntxta") {
            s.Dest = TDest::PnTextAfter;
            num.After.clear();
        }
        return;
    }

    // Body text.
    TCharState &ch = s.Char;
    TParaState &para = s.Para;
    // A switch word is on without a number and off with 0: \b and \b1 begin bold, \b0 ends it.
    const bool on = !hasParam || param != 0;
    if (name == "rtf" || name == "ansi") {
        if (name == "ansi")
            fAnsiCodePage = 1252;
    } else if (name == "ansicpg") {
        fAnsiCodePage = param > 0 ? param : 1252;
    } else if (name == "mac") {
        fAnsiCodePage = 10000;
    } else if (name == "pc") {
        fAnsiCodePage = 437;
    } else if (name == "pca") {
        fAnsiCodePage = 850;
    } else if (name == "deff") {
        fDefaultFont = param;
    } else if (name == "uc") {
        s.Uc = std::clamp(param, 0, 10);
    } else if (name == "u") {
        AppendUnicode(param);
    } else if (name == "pn") {
        s.Dest = TDest::PnGroup;
        // Starts from a blank numbering, so nothing of an earlier \pn carries over.
        para.Numbering = TNumbering{};
        para.Numbering.Active = true;
    } else if (name == "plain") {
        ch = TCharState{};
    } else if (name == "f") {
        ch.Font = param;
    } else if (name == "fs") {
        // Half-points: \fs20 is 10 point. A size that is missing, zero or negative counts as 24,
        // the default.
        ch.HalfPoints = hasParam && param > 0 ? std::min(param, 3276) : 24;
    } else if (name == "b") {
        ch.Bold = on;
    } else if (name == "i") {
        ch.Italic = on;
    } else if (name == "ul" || name == "uld" || name == "uldb" || name == "ulw" || name == "uldash" || name == "ulth" ||
               name == "ulwave") {
        ch.Underline = on;
    } else if (name == "ulnone") {
        ch.Underline = false;
    } else if (name == "strike" || name == "striked") {
        ch.Strike = on;
    } else if (name == "super") {
        ch.Vertical = on ? 1 : 0;
    } else if (name == "sub") {
        ch.Vertical = on ? 2 : 0;
    } else if (name == "nosupersub") {
        ch.Vertical = 0;
    } else if (name == "cf") {
        ch.Fore = param;
    } else if (name == "cb" || name == "highlight" || name == "chcbpat") {
        ch.Back = param;
    } else if (name == "v") {
        ch.Hidden = on;
    } else if (name == "pard") {
        para = TParaState{}; // \intbl too: a row's paragraphs say it again
    } else if (name == "par") {
        EndParagraph();
    } else if (name == "line") {
        AppendText(QString(QChar::LineSeparator));
    } else if (name == "tab") {
        AppendText(QStringLiteral("\t"));
    } else if (name == "ql") {
        para.Align = Qt::AlignLeft;
    } else if (name == "qr") {
        para.Align = Qt::AlignRight;
    } else if (name == "qc") {
        para.Align = Qt::AlignHCenter;
    } else if (name == "qj") {
        para.Align = Qt::AlignJustify;
    } else if (name == "fi") {
        para.First = param;
    } else if (name == "li") {
        para.Left = param;
    } else if (name == "ri") {
        para.Right = param;
    } else if (name == "sb") {
        para.Before = param;
    } else if (name == "sa") {
        para.After = param;
    } else if (name == "sl") {
        para.LineSpace = param;
    } else if (name == "slmult") {
        para.LineMult = param;
    } else if (name == "tqr") {
        para.PendingTabType = QTextOption::RightTab;
    } else if (name == "tqc") {
        para.PendingTabType = QTextOption::CenterTab;
    } else if (name == "tqdec") {
        para.PendingTabType = QTextOption::DelimiterTab;
    } else if (name == "tx" || name == "tb") {
        // The kind set by \tqr, \tqc or \tqdec holds for one stop: \tqr\tx720\tx1440 gives a right
        // stop and then a left one. Stops beyond the limit are ignored, but still use the kind up.
        if (int(para.Tabs.size()) < kMaxTabs) {
            QTextOption::Tab tab(TwipsToPixels(param), para.PendingTabType);
            if (tab.type == QTextOption::DelimiterTab)
                tab.delimiter = QLatin1Char('.');
            para.Tabs.push_back(tab);
        }
        para.PendingTabType = QTextOption::LeftTab;
    } else if (name == "pagebb") {
        para.PageBreakBefore = true;
    } else if (name == "page" || name == "sect") {
        // A section's end is taken as a page break.
        PageBreak();
    } else if (name == "intbl") {
        para.InTable = true;
    } else if (name == "trowd") {
        fCellX.clear();
    } else if (name == "cellx") {
        // The same limit as for the cells in EndCell, so that the two counts can still match in
        // EndRow.
        if (fCellX.size() < 64)
            fCellX.push_back(param);
    } else if (name == "cell" || name == "nestcell") {
        if (para.InTable)
            EndCell();
    } else if (name == "row" || name == "nestrow") {
        // A \pard in front of \row clears the table flag, so cells already gathered are reason
        // enough to end the row.
        if (para.InTable || !fRow.empty())
            EndRow();
    } else if (name == "paperw") {
        fResult.Page.PaperWidth = param;
    } else if (name == "paperh") {
        fResult.Page.PaperHeight = param;
    } else if (name == "margl") {
        fResult.Page.MarginLeft = param;
    } else if (name == "margr") {
        fResult.Page.MarginRight = param;
    } else if (name == "margt") {
        fResult.Page.MarginTop = param;
    } else if (name == "margb") {
        fResult.Page.MarginBottom = param;
    } else if (name == "landscape") {
        fResult.Page.Landscape = true;
    } else if (name == "emdash") {
        AppendText(QString(QChar(0x2014)));
    } else if (name == "endash") {
        AppendText(QString(QChar(0x2013)));
    } else if (name == "emspace") {
        AppendText(QString(QChar(0x2003)));
    } else if (name == "enspace") {
        AppendText(QString(QChar(0x2002)));
    } else if (name == "qmspace") {
        AppendText(QString(QChar(0x2005)));
    } else if (name == "bullet") {
        AppendText(QString(QChar(0x2022)));
    } else if (name == "lquote") {
        AppendText(QString(QChar(0x2018)));
    } else if (name == "rquote") {
        AppendText(QString(QChar(0x2019)));
    } else if (name == "ldblquote") {
        AppendText(QString(QChar(0x201C)));
    } else if (name == "rdblquote") {
        AppendText(QString(QChar(0x201D)));
    }
    // Every other word (\lang, \deflang, \viewkind, \nouicompat, \keep, \expnd, \field, \fldrslt, \shppict,
    // \object, \result and the unknown) changes nothing we keep.
}

// The font's charset comes before the document's code page, because the same byte is a different
// letter in, say, a Cyrillic font and a Western one. An unknown font, or a charset that gives 0,
// falls back to the document's.
int TReader::CodePageOfCurrentFont() const
{
    const int font = fState.Char.Font < 0 ? fDefaultFont : fState.Char.Font;
    const auto it = fFonts.constFind(font);
    if (it != fFonts.constEnd()) {
        const int cp = codepage::FromCharset(it->Charset);
        if (cp != 0)
            return cp;
    }
    return fAnsiCodePage;
}

// Sends one byte where the destination wants it: picture data, a font name or body text. In a
// colour table only the semicolon counts.
void TReader::TextByte(char c)
{
    switch (fState.Dest) {
    case TDest::Skip:
    case TDest::PnGroup:
        return;
    case TDest::Pict:
        fPictHex.append(c);
        return;
    case TDest::ColorTable:
        if (c == ';')
            EndColorEntry();
        return;
    case TDest::FontTable:
        if (c == ';')
            EndFontEntry();
        else
            fFontName.append(c);
        return;
    default:
        break;
    }
    if (fSkipFallback > 0) {
        --fSkipFallback;
        return;
    }
    const int cp = CodePageOfCurrentFont();
    // Bytes decoded together must share one code page.
    if (!fPending.isEmpty() && cp != fPendingCodePage)
        FlushText();
    fPendingCodePage = cp;
    fPending.append(c);
}

// Decodes the waiting bytes in one go and appends them under the current state, so it has to run
// before that state changes. The swap leaves fPending empty before the text is passed on.
void TReader::FlushText()
{
    if (fPending.isEmpty())
        return;
    QByteArray bytes;
    bytes.swap(fPending);
    AppendText(codepage::Decode(bytes, fPendingCodePage));
}

void TReader::AppendUnicode(int value)
{
    FlushText();
    if (value < 0)
        value += 65536;
    if (value >= 0 && value <= 0xFFFF && value != 0)
        AppendText(QString(QChar(char16_t(value))));
    fSkipFallback = fState.Uc;
}

// The name is decoded in the code page of the font's own charset, or the document's if it has
// none. The first entry for a number wins, and one with an empty name is not stored.
void TReader::EndFontEntry()
{
    QByteArray name = fFontName.trimmed();
    fFontName.clear();
    TFontEntry entry;
    entry.Charset = fFontCharset;
    int cp = codepage::FromCharset(fFontCharset);
    entry.Name = codepage::Decode(name, cp ? cp : fAnsiCodePage);
    if (!entry.Name.isEmpty() && !fFonts.contains(fFontNum) && fFonts.size() < 4096)
        fFonts.insert(fFontNum, entry);
}

// In ";\red255\green0\blue0;" entry 0 is empty and entry 1 is red, so \cf1 is red. fColorSeen
// tells a black written as three zeros from an empty entry.
void TReader::EndColorEntry()
{
    if (fColors.size() < 4096)
        fColors.push_back(fColorSeen ? std::optional<QColor>(QColor(fRed, fGreen, fBlue)) : std::nullopt);
    fColorSeen = false;
    fRed = fGreen = fBlue = 0;
}

QTextCharFormat TReader::CharFormat() const
{
    const TCharState &ch = fState.Char;
    QTextCharFormat f;
    const int font = ch.Font < 0 ? fDefaultFont : ch.Font;
    const auto it = fFonts.constFind(font);
    if (it != fFonts.constEnd()) {
        f.setFontFamilies(QStringList{it->Name});
        // Kept as a property of its own, since QTextCharFormat has no place for a charset.
        if (it->Charset != 0)
            f.setProperty(FontCharset, it->Charset);
    }
    f.setFontPointSize(ch.HalfPoints / 2.0);
    if (ch.Bold)
        f.setFontWeight(QFont::Bold);
    if (ch.Italic)
        f.setFontItalic(true);
    if (ch.Underline)
        f.setFontUnderline(true);
    if (ch.Strike)
        f.setFontStrikeOut(true);
    if (ch.Vertical == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (ch.Vertical == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // Index 0, an index past the table and an empty entry all leave the colour unset.
    if (ch.Fore > 0 && ch.Fore < int(fColors.size()) && fColors[size_t(ch.Fore)])
        f.setForeground(*fColors[size_t(ch.Fore)]);
    if (ch.Back > 0 && ch.Back < int(fColors.size()) && fColors[size_t(ch.Back)])
        f.setBackground(*fColors[size_t(ch.Back)]);
    return f;
}

// Sets only what differs from the defaults, so a plain paragraph gets an empty format.
QTextBlockFormat TReader::BlockFormat() const
{
    const TParaState &p = fState.Para;
    QTextBlockFormat f;
    if (p.Align != Qt::AlignLeft)
        f.setAlignment(p.Align);
    if (p.Left)
        f.setLeftMargin(TwipsToPixels(p.Left));
    if (p.First)
        f.setTextIndent(TwipsToPixels(p.First));
    if (p.Right)
        f.setRightMargin(TwipsToPixels(p.Right));
    if (p.Before)
        f.setTopMargin(TwipsToPixels(p.Before));
    if (p.After)
        f.setBottomMargin(TwipsToPixels(p.After));
    // \sl360\slmult1 is 360 * 100 / 240 = 150 percent. Without \slmult1 a positive value is a
    // minimum height in twips, and a negative one, such as \sl-240, a fixed height of 240 twips.
    if (p.LineSpace != 0) {
        if (p.LineMult == 1 && p.LineSpace > 0)
            f.setLineHeight(p.LineSpace * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.LineSpace > 0)
            f.setLineHeight(TwipsToPixels(p.LineSpace), QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(TwipsToPixels(-p.LineSpace), QTextBlockFormat::FixedHeight);
    }
    if (!p.Tabs.empty())
        f.setTabPositions(QList<QTextOption::Tab>(p.Tabs.begin(), p.Tabs.end()));
    if (p.PageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    return f;
}

// The one way for text into the result. Numbering text goes to the paragraph state, body text is
// cleaned and passed to AppendBody, and in other destinations it is dropped.
void TReader::AppendText(const QString &text)
{
    switch (fState.Dest) {
    case TDest::PnTextBefore:
        fState.Para.Numbering.Before += text;
        return;
    case TDest::PnTextAfter:
        fState.Para.Numbering.After += text;
        return;
    case TDest::Text:
        break;
    default:
        return;
    }
    if (fState.Char.Hidden || text.isEmpty())
        return;
    // Control characters and the marks the document uses for its own structure are not text.
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The tab is the one character below U+0020 that stays. U+2029 separates paragraphs,
        // U+FFFC stands for an object, and U+FDD0 and U+FDD1 mark frames in QTextDocument. U+2028
        // passes, because \line inserts it.
        if ((u < 0x20 && u != '\t') || u == 0x2029 || u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1)
            continue;
        clean.append(c);
    }
    if (clean.isEmpty())
        return;
    AppendBody(clean);
}

void TReader::AppendBody(const QString &text)
{
    if (fState.Para.InTable) {
        // Neighbouring pieces of the same format join into one run, since each flush brings its
        // own piece.
        if (!fCellPara.Runs.empty() && fCellPara.Runs.back().Format == CharFormat())
            fCellPara.Runs.back().Text += text;
        else
            fCellPara.Runs.push_back({text, CharFormat()});
        return;
    }
    fTableOpen = false; // body text after a row ends the table
    fCursor.insertText(text, CharFormat());
    fBlockHasContent = true;
}

// Runs from Pop, when the picture's group closes: decodes the data, stores the image in the
// document and puts it at the place of the group.
void TReader::EndPict()
{
    // Data can come as raw \bin bytes or as hex digits; the digits are turned into bytes here.
    fPict.Bytes.append(HexToBytes(fPictHex));
    fPictHex.clear();
    // Pop is called with fPos just behind the closing brace, so the copy holds the group from
    // brace to brace.
    const qsizetype end = std::min<qsizetype>(fPos, fSrc.size());
    const QByteArray original = fSrc.mid(fState.GroupStart, end - fState.GroupStart);
    const QImage image = DecodePicture(fPict);
    const QSize shown = ShownSize(fPict, image);
    // Named by the hash of the group's source, so a picture that occurs twice uses one resource
    // name.
    const QString name = QStringLiteral("rtfpict:") +
                         QString::fromLatin1(QCryptographicHash::hash(original, QCryptographicHash::Sha1).toHex());
    fDoc.addResource(QTextDocument::ImageResource, QUrl(name), QVariant(image));
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(shown.width());
    f.setHeight(shown.height());
    if (!fPictWhole || fTruncated) {
        // A truncated group is not given back as it was read: the writer makes a whole one.
    } else {
        f.setProperty(PictOriginalGroup, original);
        f.setProperty(PictLoadedWidth, double(shown.width()));
        f.setProperty(PictLoadedHeight, double(shown.height()));
    }
    // The picture goes where the group stood: the enclosing destination decides whether it is text.
    TState &outer = fStack.empty() ? fState : fStack.back();
    if (outer.Dest != TDest::Text || outer.Char.Hidden)
        return;
    const QString object(QChar::ObjectReplacementCharacter);
    if (outer.Para.InTable) {
        fCellPara.Runs.push_back({object, f});
        return;
    }
    fTableOpen = false;
    fCursor.insertImage(f);
    fBlockHasContent = true;
}

void TReader::PageBreak()
{
    // Inside a row a page break has no place; after the row's end it belongs to the paragraph that follows.
    if (fState.Dest != TDest::Text || !fRow.empty() || !fCell.empty() || !fCellPara.Runs.empty())
        return;
    // EndParagraph uses up a pending break, so the new one is noted after it: the text before
    // \page ends its paragraph and the break falls on the next.
    if (fBlockHasContent) {
        EndParagraph();
    }
    fPageBreakPending = true;
}

// Joins consecutive paragraphs of equal numbering into one QTextList. A paragraph without
// numbering ends the list, so the next numbered one starts a new list.
void TReader::AddToList(const TNumbering &numbering)
{
    if (!numbering.Active) {
        fList = nullptr;
        return;
    }
    QTextListFormat lf;
    lf.setStyle(numbering.Bullet ? QTextListFormat::ListDisc : numbering.Style);
    // The list adds no indent of its own; that comes from the paragraph's margins, set by \li and
    // \fi.
    lf.setIndent(0);
    if (!numbering.Bullet) {
        lf.setNumberPrefix(numbering.Before);
        lf.setNumberSuffix(numbering.After);
        lf.setProperty(ListStart, numbering.Start);
    }
    if (fList && fListFormat == lf) {
        fList->add(fCursor.block());
    } else {
        fList = fCursor.createList(lf);
        fListFormat = lf;
    }
}

// Gives the finished paragraph its format and list, then opens the next block. Formats are set at
// the end because the RTF state at the paragraph mark is the one that counts.
void TReader::EndParagraph()
{
    if (fState.Dest != TDest::Text)
        return;
    FlushText();
    if (fState.Para.InTable) {
        // A paragraph mark inside a cell: the cell goes on with another paragraph.
        fCellPara.Format = BlockFormat();
        fCell.push_back(std::move(fCellPara));
        // A moved-from paragraph has no dependable content, so it is set anew.
        fCellPara = TPara{};
        return;
    }
    fTableOpen = false;
    QTextBlockFormat f = BlockFormat();
    if (fPageBreakPending) {
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        fPageBreakPending = false;
    }
    fCursor.setBlockFormat(f);
    AddToList(fState.Para.Numbering);
    // The empty block format keeps the new paragraph from inheriting the margins, page break and
    // list of the one just finished.
    fCursor.insertBlock(QTextBlockFormat(), CharFormat());
    fBlockHasContent = false;
}

// Closes the cell with its last paragraph, even an empty one: "\cell\cell" gives two cells, and
// the following ones keep their columns. Cells beyond 64 are dropped.
void TReader::EndCell()
{
    if (fState.Dest != TDest::Text)
        return;
    FlushText();
    fCellPara.Format = BlockFormat();
    fCell.push_back(std::move(fCellPara));
    fCellPara = TPara{};
    if (fRow.size() < 64)
        fRow.push_back(std::move(fCell));
    fCell.clear();
}

// A fresh table cell already has one empty block, which the first paragraph takes over; each
// further paragraph opens its own.
void TReader::InsertPara(QTextCursor &cursor, const TPara &para, bool first)
{
    if (!first)
        cursor.insertBlock();
    cursor.setBlockFormat(para.Format);
    for (const TRun &run : para.Runs) {
        if (run.Format.isImageFormat())
            cursor.insertImage(run.Format.toImageFormat());
        else
            cursor.insertText(run.Text, run.Format);
    }
}

// Writes the gathered cells as one row, either of a new table or appended to the table just before
// it, and leaves the cursor behind that table.
void TReader::EndRow()
{
    if (fState.Dest != TDest::Text)
        return;
    FlushText();
    // The last cell counts even when its \cell is missing.
    if (!fCell.empty() || !fCellPara.Runs.empty())
        EndCell();
    if (fRow.empty())
        return;
    const int columns = int(fRow.size());
    if (!fTableOpen || !fTable) {
        // A table stands in an empty paragraph of its own (Qt keeps that paragraph in front of it). Right after
        // another table an extra one keeps the two tables apart, so the written text reads back the same.
        if (fBlockHasContent || fCursor.block().length() > 1) {
            // The paragraph in front of the row had no mark of its own; the row's state is the table's.
            fCursor.insertBlock();
            fBlockHasContent = false;
        } else if (const QTextBlock before = fCursor.block().previous();
                   before.isValid() && QTextCursor(before).currentTable()) {
            fCursor.insertBlock();
        }
        QTextTableFormat tf;
        tf.setCellPadding(0);
        tf.setCellSpacing(0);
        tf.setBorder(1);
        // Edges become widths: \cellx2000\cellx5000 gives columns of 2000 and 3000 twips. They are
        // used only if there is one edge per cell, and only by the row that starts the table.
        if (int(fCellX.size()) == columns) {
            QList<QTextLength> widths;
            int left = 0;
            for (int x : fCellX) {
                widths.append(QTextLength(QTextLength::FixedLength, TwipsToPixels(std::max(0, x - left))));
                left = x;
            }
            tf.setColumnWidthConstraints(widths);
        }
        fTable = fCursor.insertTable(1, columns, tf);
    } else {
        // A row longer than the table widens it; a shorter one leaves its last cells empty.
        fTable->appendRows(1);
        if (columns > fTable->columns())
            fTable->appendColumns(columns - fTable->columns());
    }
    const int row = fTable->rows() - 1;
    for (int c = 0; c < columns; ++c) {
        QTextCursor cell = fTable->cellAt(row, c).firstCursorPosition();
        bool first = true;
        for (const TPara &para : fRow[size_t(c)]) {
            InsertPara(cell, para, first);
            first = false;
        }
    }
    fRow.clear();
    // From the end of the last cell, the next block is the paragraph behind the table, where body
    // text goes on.
    fCursor = fTable->lastCursorPosition();
    fCursor.movePosition(QTextCursor::NextBlock);
    fTableOpen = true;
    fBlockHasContent = false;
}

// Runs once all groups are closed, and writes the row or paragraph that the input left without an
// end mark.
void TReader::Finish()
{
    FlushText();
    // EndRow and EndCell do nothing in other destinations, so body text is set first.
    fState.Dest = TDest::Text;
    if (!fRow.empty() || !fCell.empty() || !fCellPara.Runs.empty())
        EndRow();
    // Text without a final \par still gets its format and list. EndParagraph is not used here, as
    // it would open one more block.
    if (fBlockHasContent) {
        QTextBlockFormat f = BlockFormat();
        if (fPageBreakPending)
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        fCursor.setBlockFormat(f);
        AddToList(fState.Para.Numbering);
        return;
    }
    // Every paragraph ends in \par, so the mark of the last one opens no paragraph of its own.
    QTextBlock last = fDoc.lastBlock();
    QTextBlock before = last.previous();
    // A length of 1 is just the paragraph mark, so the block is empty.
    if (before.isValid() && last.length() <= 1) {
        QTextCursor probe(before);
        // Directly behind a table the empty paragraph stays; after ordinary text, deleting its
        // mark merges it away.
        if (!probe.currentTable()) {
            QTextCursor c(&fDoc);
            c.movePosition(QTextCursor::End);
            c.deletePreviousChar();
        }
    }
}

} // namespace

// Decides which way ReadRtf goes. Blanks and line ends may come first, as Run looks for the
// opening brace itself.
bool LooksLikeRtf(const QByteArray &bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.mid(i, 5) == "{\\rtf";
}

// A byte order mark selects UTF-8 or UTF-16 and is cut off; without one the bytes are taken as
// Windows-1252.
QString DecodePlainText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        auto decoder =
            QStringDecoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return decoder(bytes.mid(2));
    }
    return codepage::DecodeCp1252(bytes);
}

// Either way the document's former content is replaced. WasRtf is set by Run alone, so plain text
// returns a default result.
TRtfReadResult ReadRtf(const QByteArray &bytes, QTextDocument &document)
{
    if (!LooksLikeRtf(bytes)) {
        QString text = DecodePlainText(bytes);
        text.remove(QChar(0));
        // The pairs go first: if single carriage returns were replaced before them, "a\r\nb" would
        // become "a\n\nb", with an extra empty paragraph.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // One final line end closes the last line and opens no new one: "a\nb\n" gives two
        // paragraphs, not three.
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        // Drops control characters and the document's own marks, but keeps line feeds, which
        // setPlainText turns into paragraphs.
        text.removeIf([](QChar c) {
            const char16_t u = c.unicode();
            return (u < 0x20 && u != '\t' && u != '\n') || u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1;
        });
        document.setPlainText(text);
        return {};
    }
    TReader reader(bytes, document);
    return reader.Run();
}

} // namespace rtf
