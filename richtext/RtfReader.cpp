/*
 * Turns RTF bytes into the content of a QTextDocument in one forward pass, and loads anything that
 * does not start as RTF as plain text. Braces save and restore a copied state, control words
 * change that state, and text bytes wait until their code page is settled, then go to whatever the
 * current group collects. Body text is written at the cursor at once, while table rows are
 * gathered and built when something other than a row follows. Fonts, colours and lists are looked
 * up as text or a paragraph is finished, so their tables have to come before the text that uses
 * them.
 */
#include "richtext/RtfReader.h"

#include "richtext/CodePages.h"
#include "richtext/RtfFormat.h"
#include "richtext/RtfPicture.h"

#include <QCryptographicHash>
#include <QFile>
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
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace rtf
{
namespace
{

// Deeper groups are stepped over whole, which bounds fStack: it holds one full TState, with its
// tabs and strings, for each open group.
constexpr int kMaxDepth = 1000;
// Further stops of a paragraph are dropped.
constexpr int kMaxTabs = 64;
// Word stops at 63 cells a row, other writers do not; the bound only keeps hostile rows finite.
constexpr int kMaxCells = 1024;
// Besides sizing fLists and fListFormats, this separates level numbers from text in \leveltext:
// characters 0-8 stand for levels, anything from 9 up is text.
constexpr int kMaxListLevels = 9;
// Decoded pictures may take this much plus a multiple of the input's size; past it a picture keeps its bytes and
// shows the placeholder, so a small hostile file cannot ask for gigabytes.
constexpr qint64 kPictureBudgetBase = 2 << 20;
// With 1 MiB of input the budget is 2 MiB + 256 MiB = 258 MiB; the 1 GiB cap below takes over from
// just under 4 MiB of input.
constexpr qint64 kPictureBudgetPerByte = 256;
constexpr qint64 kPictureBudgetMax = qint64(1) << 30;

// Where the bytes and words of the current group go. A nested group inherits the value through
// Push, and Pop sees that a destination has ended when the inner and outer values differ.
enum class TDest {
    Text,
    Skip,
    FontTable,
    ColorTable,
    Pict,
    PnGroup,
    PnTextBefore,
    PnTextAfter,
    Label,
    FieldInst,
    ListTable,
    ListDef,
    ListLevelDef,
    LevelText,
    ListOverrideTable,
    ListOverride
};

// Character formatting of one group. \plain puts back these defaults, so 24 half points (12 point)
// is the size of text that names none.
struct TCharState {
    int Font = -1; // -1: the document's default font
    int HalfPoints = 24;
    bool Bold = false, Italic = false, Underline = false, Strike = false, Hidden = false;
    int Vertical = 0; // 1 super, 2 sub
    int Offset = 0;   // half points of \up or \dn when not the usual amount
    // Indexes into fColors. CharFormat sets a colour for indexes above 0 alone, so 0 leaves the
    // document's default.
    int Fore = 0, Back = 0;
    bool operator==(const TCharState &) const = default;
};

// Numbering of a paragraph, filled either by its \pn group or by a level of the list table.
// ParagraphNumbering chooses between the two and AddToList makes a Qt list of the result.
struct TNumbering {
    bool Active = false;
    bool Bullet = false;
    bool KindGiven = false; // a number style word was seen
    QTextListFormat::Style Style = QTextListFormat::ListDecimal;
    int Start = 1;
    // Counted from 0, while \pnlvl counts from 1.
    int Level = 0;
    QString Before, After;
};

// One level of a list of the list table.
struct TListLevel {
    TNumbering Numbering;
    QString Text; // \leveltext: its length, then text with the level numbers as characters 0-8
};

// Paragraph formatting as the words give it, with lengths in twips until BlockFormat converts
// them. \pard replaces the whole struct, so tabs, table membership and numbering go with it.
struct TParaState {
    Qt::Alignment Align = Qt::AlignLeft;
    int First = 0, Left = 0, Right = 0, Before = 0, After = 0;
    // With LineMult 1 a positive LineSpace counts 240ths of a line; otherwise a positive value is
    // a least height and a negative one an exact height, in twips.
    int LineSpace = 0, LineMult = 0;
    std::vector<QTextOption::Tab> Tabs;
    // Set by \tqr, \tqc or \tqdec for the next \tx, which puts it back to a left tab.
    QTextOption::TabType PendingTabType = QTextOption::LeftTab;
    bool InTable = false;
    bool PageBreakBefore = false;
    bool KeepWithNext = false;
    bool RightToLeft = false;
    // 0 means no list from the list table; the paragraph's own \pn numbering then counts.
    int ListOverride = 0; // \ls
    int ListLevel = 0;    // \ilvl
    TNumbering Numbering;
};

// All that a group scopes: '{' copies it and '}' brings the outer copy back. Anything that must
// outlive its group has to be handed over in Pop.
struct TState {
    TDest Dest = TDest::Text;
    TCharState Char;
    TParaState Para;
    int Uc = 1;
    // EndFieldInst stores it in the group around the \fldinst group, so the \fldrslt group that
    // opens next to it gets it through Push.
    QString Href; // hyperlink target of a field result
    // Offset of the group's '{'. EndPict cuts the picture's original text out of the input from
    // here.
    qsizetype GroupStart = 0;
    // Set in the group that holds the \pict or \f word itself. Push clears both flags for nested
    // groups, so closing one of those does not end the picture or the font entry early.
    bool OwnsPict = false;
    bool OwnsFontEntry = false;
};

struct TFontEntry {
    QString Name;
    int Charset = 0;
};

// Text in one format. A picture in a table cell is a run too: the object replacement character
// with an image format.
struct TRun {
    QString Text;
    QTextCharFormat Format;
};

// A paragraph of a table cell, held here until BuildTable can write it.
struct TPara {
    QTextBlockFormat Format;
    std::vector<TRun> Runs;
};

using TCell = std::vector<TPara>;

// Given tells a side the text named from one it did not mention. \cellx fills the sides not given
// from the row's borders, and BuildTable draws borders per cell once one side is given.
struct TBorder {
    bool Given = false;
    QTextFrameFormat::BorderStyle Style = QTextFrameFormat::BorderStyle_None;
    int Width = 0; // twips
    int Color = 0;
};

// A cell's definition in the row's \trowd: its right edge, merges and borders (top, left, bottom, right).
struct TCellDef {
    // Distance from the row's left edge in twips, not a width: cells of 1000 and 2000 twips have
    // 1000 and 3000 here.
    int Right = 0;
    int HMerge = 0, VMerge = 0; // 1 first, 2 continued
    std::array<TBorder, 4> Borders;
};

// One finished row. Defs is what the last \trowd described and may hold fewer or more entries than
// Cells, so BuildTable checks before it pairs them.
struct TRow {
    std::vector<TCell> Cells;
    std::vector<TCellDef> Defs;
};

// The parser of one text. It keeps references to the input and the document, so both must outlive
// it, and control word names are views into the input. CapturePicture and OnPassed have to be
// called before Run to have an effect.
class TReader
{
public:
    TReader(const QByteArray &src, QTextDocument &doc, const TRtfReadOptions &options)
        : fSrc(src), fDoc(doc), fCursor(&doc), fOptions(options)
    {
    }

    TRtfReadResult Run();
    // The first picture read is handed over as data, without being decoded or placed in the document.
    void CapturePicture(TPictData *into) { fCapture = into; }
    // Told, every so often, how far the reader has come through the input.
    void OnPassed(std::function<void(qsizetype)> passed)
    {
        fPassed = std::move(passed);
        // Zero makes Run report at its first step; each report then moves the mark on.
        fNextPassed = 0;
    }

private:
    const QByteArray &fSrc;
    QTextDocument &fDoc;
    QTextCursor fCursor;
    const TRtfReadOptions fOptions;
    std::function<void(qsizetype)> fPassed;
    // The maximum stands for no callback: fPos stays below it, so Run does not call the empty
    // function.
    qsizetype fNextPassed = std::numeric_limits<qsizetype>::max();
    qsizetype fPos = 0;
    qsizetype fWordStart = 0; // the backslash of the control word being read
    // States of the enclosing groups. The outermost group is not pushed, so an empty stack at a
    // '}' means that the document itself ends.
    std::vector<TState> fStack;
    TState fState;
    TRtfReadResult fResult;

    int fAnsiCodePage = 1252;
    int fDefaultFont = 0;
    // Fonts by their \f number. The first definition of a number is kept.
    QHash<int, TFontEntry> fFonts;
    int fFontNum = 0;
    // Raw bytes of the name being read. They are decoded when the entry ends, because the charset
    // that decides their code page is known by then.
    QByteArray fFontName;
    int fFontCharset = 0;
    // The position is the number that \cf and \cb use; an entry without components is kept as
    // nullopt so that later numbers stay right.
    std::vector<std::optional<QColor>> fColors;
    int fRed = 0, fGreen = 0, fBlue = 0;
    bool fColorSeen = false;

    // Kept as bytes because one character of a double-byte code page can arrive as two separate
    // bytes or \'hh escapes. Whatever changes the font or the group has to call FlushText first.
    QByteArray fPending; // text bytes not yet decoded
    int fPendingCodePage = 1252;
    int fSkipFallback = 0;

    TPictData fPict;
    bool fPictWhole = false;
    bool fTruncated = false; // groups are being closed because the input ended
    // Hexadecimal digits of the picture as read, line ends left out; EndPict turns them into
    // bytes. Raw \bin data goes straight into fPict.Bytes.
    QByteArray fPictHex;
    // What decoded pictures may still take, in bytes. Run sets it from the input's size and
    // EndPict lowers it by each image it decodes.
    qint64 fPictureBudget = 0;
    QHash<QString, QSize> fPictNames; // the pictures read: their images' sizes, empty for the placeholder
    // Cleared once it is filled, so that a second picture does not overwrite the first.
    TPictData *fCapture = nullptr;

    // True once text or a picture stands in the cursor's current block. Finish uses it to tell a
    // last paragraph without \par from the empty block that \par leaves behind.
    bool fBlockHasContent = false;
    // Set by PageBreak and used up by the next body paragraph that ends, or by Finish.
    bool fPageBreakPending = false;
    // The open list of each level, null where the next item has to start a new one. The lists
    // belong to the document. fListFormats holds, at the same index, the format each was made
    // with.
    std::array<QTextList *, kMaxListLevels> fLists{};
    std::array<QTextListFormat, kMaxListLevels> fListFormats;
    // Set by \* and used up by the next control word; the end of a group clears it as well.
    bool fStar = false;
    int fFootnotes = 0;

    // A list label ({\listtext}, {\pntext}) is kept until the paragraph ends: it is text only when the paragraph
    // is not a list, or the label would be written twice.
    std::vector<TRun> fLabel;
    QString fFieldInst;

    // The list table: levels by \listid, and the \ls numbers that stand for the lists.
    QHash<int, std::vector<TListLevel>> fListDefs;
    // From \ls numbers to \listid numbers, the keys of fListDefs.
    QHash<int, int> fOverrides;
    std::vector<TListLevel> fListDef;
    int fListId = 0;
    int fOverrideList = 0, fOverrideLs = 0;

    // Table rows are collected and the table is made when it ends, in one go.
    std::vector<TCell> fRow;
    // Table content moves up in steps: runs into fCellPara, paragraphs into fCell, cells into
    // fRow, rows into fTableRows. The document is not touched until CloseTable.
    TCell fCell;
    TPara fCellPara;
    // Stays until the next \trowd, so rows that follow without a definition of their own use the
    // same one.
    std::vector<TCellDef> fCellDefs;
    // Collects the \cl words in front of a \cellx, which stores it and starts a blank one.
    TCellDef fCellDef;
    std::array<TBorder, 4> fRowBorders;
    TBorder *fBorder = nullptr; // the border the \brdr words describe
    std::vector<TRow> fTableRows;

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
    void CloseTable();
    void BuildTable(const std::vector<TRow> &rows);
    void PageBreak();
    void Finish();
    void InsertPara(QTextCursor &cursor, const TPara &para, bool first);
    void AddToList(const TNumbering &numbering);
    TNumbering ParagraphNumbering() const;
    void ResolveLabel(bool isList);
    void EndLevelText();
    void EndFieldInst();
    bool BorderWord(const QByteArray &name, int param);
};

// Control words are told apart by length first: most words a reader meets are none of those it looks for.
inline bool Is(const QByteArray &name, std::string_view word)
{
    // A name read from the input has no NUL after it, so the comparison goes by length and not by
    // string end.
    return size_t(name.size()) == word.size() && std::memcmp(name.constData(), word.data(), word.size()) == 0;
}

// The list style a bullet's mark stands for.
QTextListFormat::Style BulletStyle(const QString &mark)
{
    // 0x25E6 is the white bullet; writers that use a letter for the same mark give "o".
    if (mark == QLatin1String("o") || mark == QChar(0x25E6))
        return QTextListFormat::ListCircle;
    // 0xF0A7 is a private use character, 0xF000 plus the byte 0xA7; the other two are the small
    // and the large black square.
    if (mark == QChar(0xF0A7) || mark == QChar(0x25AA) || mark == QChar(0x25A0))
        return QTextListFormat::ListSquare;
    return QTextListFormat::ListDisc;
}

// ASCII letters, whatever the locale. Bytes above 127, negative where char is signed, are not
// letters and end a control word.
bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Pairs up digits and skips other characters, so line ends may fall inside a pair: "4", line end,
// "8", "6" gives the byte 0x48, and the single digit left over is dropped.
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

// The main loop: it hands each token to Push, Pop, ControlWord or TextByte, then closes what is
// still open and lets Finish settle the last paragraph. The document's former content is lost.
TRtfReadResult TReader::Run()
{
    fResult.WasRtf = true;
    fPictureBudget = std::min(kPictureBudgetMax, kPictureBudgetBase + kPictureBudgetPerByte * fSrc.size());
    fDoc.clear();
    fCursor = QTextCursor(&fDoc);
    QTextOption option = fDoc.defaultTextOption();
    option.setTabStopDistance(TwipsToPixels(kDefaultTabTwips));
    fDoc.setDefaultTextOption(option);
    // One edit block around the whole load, so the document treats it as a single change;
    // endEditBlock has to follow on each way out of the function.
    fCursor.beginEditBlock();

    bool started = false;
    const qsizetype n = fSrc.size();
    // Anything in front of the first brace is passed over. Without a brace indexOf gives -1 and
    // reading starts at 0.
    fPos = std::max<qsizetype>(0, fSrc.indexOf('{'));
    while (fPos < n) {
        if (fPos >= fNextPassed) {
            // Reports come about every 1 MiB. A long skipped group can carry fPos over several
            // steps and then causes one report.
            constexpr qsizetype kPassedStep = 1 << 20;
            fPassed(fPos);
            fNextPassed = fPos + kPassedStep;
        }
        const char c = fSrc[fPos];
        if (c == '{') {
            // The waiting bytes belong to the outer group, so they are written before the state
            // changes.
            FlushText();
            // The first brace opens the document and saves no state; this is what makes the empty
            // stack below mean the end.
            if (started)
                Push();
            started = true;
            // Set after Push, so that the saved outer state keeps its own start.
            fState.GroupStart = fPos;
            ++fPos;
            // SkipGroup stops at the group's closing brace; the next step of the loop then pops
            // the state as for any other group.
            if (int(fStack.size()) > kMaxDepth) {
                fState.Dest = TDest::Skip;
                SkipGroup();
            }
        } else if (c == '}') {
            // Text of the closing group has to be written while its formatting is still in force.
            FlushText();
            ++fPos;
            if (fStack.empty())
                break; // end of the document; anything after it (a trailing NUL) is not text
            Pop();
        } else if (c == '\\') {
            ControlWord();
        } else if (c == '\r' || c == '\n' || c == '\0') {
            // Line ends in the input are layout of the file, not text; paragraphs end with \par.
            ++fPos;
        } else {
            ++fPos;
            TextByte(c);
        }
    }
    FlushText();
    // A truncated text: close what is open, so its content and pictures are kept.
    fTruncated = true;
    // After a regular end the stack is already empty and nothing happens here. Otherwise each Pop
    // ends its picture, font entry or list as a closing brace would have.
    while (!fStack.empty())
        Pop();
    Finish();
    fCursor.endEditBlock();
    return fResult;
}

// The new group starts with a copy of the outer state, apart from the flags for a picture or font
// entry it has not begun itself.
void TReader::Push()
{
    fStack.push_back(fState);
    fState.OwnsPict = false;
    fState.OwnsFontEntry = false;
}

// Ends a group: first what needs the inner state (text, picture, font entry), then the outer state
// returns, and last comes what a finished destination hands to it.
void TReader::Pop()
{
    FlushText();
    fSkipFallback = 0;
    fStar = false;
    if (fState.OwnsPict)
        EndPict();
    // Stores an entry whose name was not closed by ';'. An entry that was has left fFontName empty
    // and is not stored twice.
    if (fState.OwnsFontEntry && fState.Dest == TDest::FontTable && !fFontName.isEmpty())
        EndFontEntry();
    if (fStack.empty())
        return;
    // Numbering text of the \pn group belongs to the paragraph, not to the group.
    const TDest dest = fState.Dest;
    // Copied out before the outer state overwrites it.
    const TNumbering numbering = fState.Para.Numbering;
    fState = fStack.back();
    fStack.pop_back();
    if (dest == TDest::PnGroup || dest == TDest::PnTextBefore || dest == TDest::PnTextAfter) {
        // The numbering climbs one group at a time: in {\pn\pnlvlbody{\pntxta .}} the "." goes
        // from the \pntxta group to the \pn group, and from there to the paragraph's state.
        if (fState.Dest == TDest::PnGroup || fState.Dest == TDest::Text)
            fState.Para.Numbering = numbering;
    }
    if (dest == fState.Dest)
        return; // the inner group of a destination ends, not the destination
    switch (dest) {
    case TDest::FieldInst:
        EndFieldInst();
        break;
    case TDest::LevelText:
        EndLevelText();
        break;
    case TDest::ListDef:
        // Stored when the group ends, since \listid may follow the levels. Lists without a number
        // or without levels are dropped, and a later list with the same number replaces the
        // earlier one.
        if (fListId != 0 && !fListDef.empty() && fListDefs.size() < 4096)
            fListDefs.insert(fListId, fListDef);
        fListDef.clear();
        fListId = 0;
        break;
    case TDest::ListOverride:
        // Stored at the end of the group for the same reason: \listid and \ls may come in either
        // order.
        if (fOverrideLs != 0 && fOverrides.size() < 4096)
            fOverrides.insert(fOverrideLs, fOverrideList);
        fOverrideList = fOverrideLs = 0;
        break;
    default:
        break;
    }
}

// Finds the end of a group without acting on its words. They are still parsed far enough to
// recognise \bin, whose raw bytes could otherwise unbalance the count of braces.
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
                // The word points into the input, which outlives it: no copy for each of the many words.
                const QByteArray name = QByteArray::fromRawData(fSrc.constData() + start, fPos - start);
                bool neg = false;
                if (fPos < n && fSrc[fPos] == '-') {
                    neg = true;
                    ++fPos;
                }
                qint64 value = 0;
                bool digits = false;
                while (fPos < n && IsDigit(fSrc[fPos])) {
                    // Digits past this bound are read but not added, so the value stays below
                    // 1000000000 and cannot overflow.
                    if (value < 100000000)
                        value = value * 10 + (fSrc[fPos] - '0');
                    digits = true;
                    ++fPos;
                }
                // One space belongs to the word. The bytes of \bin start right after it, so it has
                // to be passed before the length is applied.
                if (fPos < n && fSrc[fPos] == ' ')
                    ++fPos;
                if (Is(name, "bin") && digits && !neg)
                    fPos = std::min<qint64>(n, fPos + value);
            } else {
                // Steps over the escaped character, so \{ and \} do not count as braces. Of \'hh
                // this passes the quote; the two digits go by as plain bytes.
                ++fPos;
            }
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) {
                // Run has to meet the brace itself, because it calls Pop there. If the input ends
                // first, the loop after Run's main loop does the popping.
                --fPos; // leave the closing brace to the main loop
                return;
            }
        }
    }
}

// Reads one token that starts with a backslash: a \'hh byte, a symbol, or a word with its optional
// number and closing space. The action is left to TextByte, Symbol or Word.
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
            // \'e9 gives the byte 0xE9. It joins the bytes in fPending without a flush, so two
            // escapes in a row can form one double-byte character.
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
    // Where the backslash stands; \pict compares it with the group's start to see whether it is
    // the first thing in its group.
    fWordStart = start - 1;
    while (fPos < n && IsAlpha(fSrc[fPos]) && fPos - start < 32)
        ++fPos;
    // The word points into the input, which outlives it: no copy for each of the many words.
    const QByteArray name = QByteArray::fromRawData(fSrc.constData() + start, fPos - start);
    while (fPos < n && IsAlpha(fSrc[fPos])) // overlong words are cut, not read as text
        ++fPos;
    bool hasParam = false;
    bool negative = false;
    // A '-' counts as a sign in front of a digit and stays text otherwise: \b-1 has the parameter
    // -1, while "\b-x" is \b and the text "-x".
    if (fPos < n && fSrc[fPos] == '-' && fPos + 1 < n && IsDigit(fSrc[fPos + 1])) {
        negative = true;
        ++fPos;
    }
    qint64 value = 0;
    while (fPos < n && IsDigit(fSrc[fPos])) {
        // The value can reach ten digits here, which fits in 64 bits; the clamp below brings it
        // into the range of int.
        if (value < 1000000000)
            value = value * 10 + (fSrc[fPos] - '0');
        hasParam = true;
        ++fPos;
    }
    // A single space ends the word and is not text; a second one is.
    if (fPos < n && fSrc[fPos] == ' ')
        ++fPos;
    const int param = int(std::clamp<qint64>(negative ? -value : value, -2000000000, 2000000000));

    if (Is(name, "bin")) {
        // A missing, zero or negative length reads nothing, and a length past the end of the input
        // is cut to what is there.
        const qint64 length = hasParam && param > 0 ? std::min<qint64>(param, n - fPos) : 0;
        // Raw bytes count in a picture and are stepped over in any other destination.
        if (fState.Dest == TDest::Pict) {
            fPict.Bytes.append(fSrc.mid(fPos, qsizetype(length)));
        }
        fPos += qsizetype(length);
        return;
    }
    if (!Is(name, "u"))
        FlushText();
    Word(name, hasParam, param);
}

// Handles a backslash followed by a character that is not a letter. Symbols without a meaning here
// are dropped without a trace in the text.
void TReader::Symbol(char c)
{
    if (fState.Dest == TDest::Skip)
        return;
    switch (c) {
    case '\\':
    case '{':
    case '}':
        // An escaped brace or backslash is an ordinary text byte: it goes through the same
        // destination, fallback and code page handling.
        TextByte(c);
        return;
    // \~, \- and \_ become the no-break space, the soft hyphen and the non-breaking hyphen.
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

// Handles words that change what their group collects. True means that the word is dealt with;
// false leaves it to Word. List words count inside their parent destination alone, so \list
// outside \listtable is not taken here.
bool TReader::StartDestination(const QByteArray &name)
{
    static const QSet<QByteArray> skipped = {
        "stylesheet",   "info",      "rsidtbl",      "header",        "headerl",
        "headerr",      "headerf",   "footer",       "footerl",       "footerr",
        "footerf",      "pgdsctbl",  "xmlnstbl",     "themedata",     "colorschememapping",
        "latentstyles", "datastore", "bkmkstart",    "bkmkend",       "objdata",
        "nonshppict",   "footnote",  "annotation",   "atnid",         "atnauthor",
        "revtbl",       "filetbl",   "fchars",       "lchars",        "private",
        "pnseclvl",     "xe",        "tc",           "txe",           "author",
        "operator",     "title",     "subject",      "comment",       "company",
        "doccomm",      "keywords",  "generator",    "picprop",       "blipuid",
        "falt",         "panose",    "shpinst",      "objclass",      "objname",
        "template",     "userprops", "mmathPr",      "wgrffmtfilter", "ftnsep",
        "ftnsepc",      "aftnsep",   "aftnsepc",     "listpicture",   "sp",
        "sn",           "sv",        "nonesttables", "listname",      "levelnumbers",
        "lfolevel"};
    // fPos ends at the group's closing brace, so the state set to Skip lasts just until Pop.
    if (skipped.contains(name)) {
        fState.Dest = TDest::Skip;
        SkipGroup();
        return true;
    }
    if (Is(name, "fonttbl")) {
        fState.Dest = TDest::FontTable;
        return true;
    }
    // In body text the label is held back until the paragraph ends. Elsewhere Word gets the name,
    // which it does not act on.
    if (Is(name, "listtext") || Is(name, "pntext")) {
        if (fState.Dest != TDest::Text)
            return false;
        fState.Dest = TDest::Label;
        return true;
    }
    if (Is(name, "fldinst")) {
        // Only a field in body text can make a link; the instruction of any other one is skipped.
        fState.Dest = fState.Dest == TDest::Text ? TDest::FieldInst : TDest::Skip;
        if (fState.Dest == TDest::Skip)
            SkipGroup();
        fFieldInst.clear();
        return true;
    }
    if (Is(name, "listtable") || Is(name, "listoverridetable")) {
        fState.Dest = Is(name, "listtable") ? TDest::ListTable : TDest::ListOverrideTable;
        return true;
    }
    if (Is(name, "list") && fState.Dest == TDest::ListTable) {
        fState.Dest = TDest::ListDef;
        fListDef.clear();
        fListId = 0;
        return true;
    }
    if (Is(name, "listlevel") && fState.Dest == TDest::ListDef) {
        fState.Dest = TDest::ListLevelDef;
        // Added at the start of the group, so that the words and the text inside it can fill in
        // the last entry.
        if (fListDef.size() < size_t(kMaxListLevels))
            fListDef.push_back(TListLevel{});
        return true;
    }
    if (Is(name, "leveltext") && fState.Dest == TDest::ListLevelDef) {
        fState.Dest = TDest::LevelText;
        if (!fListDef.empty())
            fListDef.back().Text.clear();
        return true;
    }
    if (Is(name, "listoverride") && fState.Dest == TDest::ListOverrideTable) {
        fState.Dest = TDest::ListOverride;
        fOverrideList = fOverrideLs = 0;
        return true;
    }
    if (Is(name, "colortbl")) {
        fState.Dest = TDest::ColorTable;
        // A new table replaces the one before it. Text already written keeps its colours, which
        // are stored in its formats as values.
        fColors.clear();
        fColorSeen = false;
        fRed = fGreen = fBlue = 0;
        return true;
    }
    if (Is(name, "pict")) {
        // A second \pict inside the same picture must not throw away what has been read of it.
        if (fState.Dest == TDest::Pict)
            return true;
        // Only a group that is the picture and nothing else can be given back as it was read.
        fPictWhole = fWordStart == fState.GroupStart + 1 && fState.Dest == TDest::Text;
        fState.Dest = TDest::Pict;
        // Makes Pop call EndPict when this group closes, not when one nested in it does.
        fState.OwnsPict = true;
        fPict = TPictData{};
        fPictHex.clear();
        return true;
    }
    return false;
}

// Acts on one control word. Skipping comes first, then words that open a destination, then the
// words of the current destination; what gets past all these is body text formatting. Each
// destination returns early, so a \b or \f inside a list or font table does not reach the text
// state.
void TReader::Word(const QByteArray &name, bool hasParam, int param)
{
    TState &s = fState;
    const bool star = fStar;
    // The mark is good for one word, even when that word is ignored.
    fStar = false;
    if (s.Dest == TDest::Skip)
        return;
    // "{\*\name": keep only the destinations this reader knows, skip the rest whole.
    static const QSet<QByteArray> starredKnown = {"pn",      "shppict",   "pntxta",   "pntxtb", "fldrslt",
                                                  "fldinst", "listtable", "listtext", "pntext", "listoverridetable"};
    if (star && !starredKnown.contains(name)) {
        s.Dest = TDest::Skip;
        SkipGroup();
        return;
    }
    // From here on the group's destination is settled; words that do not open one are read
    // according to it.
    if (StartDestination(name))
        return;

    switch (s.Dest) {
    case TDest::ListTable:
    case TDest::ListOverrideTable:
        return;
    case TDest::ListDef:
        if (Is(name, "listid"))
            fListId = param;
        return;
    case TDest::ListOverride:
        if (Is(name, "listid"))
            fOverrideList = param;
        else if (Is(name, "ls"))
            fOverrideLs = param;
        return;
    case TDest::ListLevelDef:
        // The group being read is the last level added, so its words go to the back of fListDef.
        if (!fListDef.empty()) {
            TNumbering &num = fListDef.back().Numbering;
            if (Is(name, "levelnfc") || Is(name, "levelnfcn")) {
                // Numbers without a case of their own, 0 among them, give decimal. For a bullet
                // the style is settled later by the mark in \leveltext.
                num.Bullet = param == 23;
                num.Style = param == 1   ? QTextListFormat::ListUpperRoman
                            : param == 2 ? QTextListFormat::ListLowerRoman
                            : param == 3 ? QTextListFormat::ListUpperAlpha
                            : param == 4 ? QTextListFormat::ListLowerAlpha
                                         : QTextListFormat::ListDecimal;
            } else if (Is(name, "levelstartat")) {
                num.Start = param;
            }
        }
        return;
    default:
        break;
    }

    if (s.Dest == TDest::FontTable) {
        if (Is(name, "f")) {
            // An entry not closed by ';' ends where the next \f begins, so its name is stored
            // under its own number before fFontNum changes.
            if (!fFontName.isEmpty())
                EndFontEntry();
            fFontNum = param;
            fFontCharset = 0;
            fFontName.clear();
            // Lets Pop store an entry that the end of its group closes.
            s.OwnsFontEntry = true;
        } else if (Is(name, "fcharset")) {
            fFontCharset = param;
        }
        return;
    }
    if (s.Dest == TDest::ColorTable) {
        // fColorSeen tells black, given as three zeros, from an entry without components.
        if (Is(name, "red"))
            fRed = std::clamp(param, 0, 255), fColorSeen = true;
        else if (Is(name, "green"))
            fGreen = std::clamp(param, 0, 255), fColorSeen = true;
        else if (Is(name, "blue"))
            fBlue = std::clamp(param, 0, 255), fColorSeen = true;
        return;
    }
    // Picture words are noted here and used in EndPict, after the data. The \wbm values are
    // clamped to ranges that can be calculated with; sizes and scales are stored as given and may
    // be zero or negative.
    if (s.Dest == TDest::Pict) {
        if (Is(name, "pngblip"))
            fPict.Kind = TPictKind::Png;
        else if (Is(name, "jpegblip"))
            fPict.Kind = TPictKind::Jpeg;
        else if (Is(name, "emfblip"))
            fPict.Kind = TPictKind::Emf;
        else if (Is(name, "wmetafile"))
            fPict.Kind = TPictKind::Wmf;
        else if (Is(name, "dibitmap"))
            fPict.Kind = TPictKind::Dib;
        else if (Is(name, "wbitmap"))
            fPict.Kind = TPictKind::Ddb;
        else if (Is(name, "picw"))
            fPict.PicW = param;
        else if (Is(name, "pich"))
            fPict.PicH = param;
        else if (Is(name, "picwgoal"))
            fPict.GoalW = param;
        else if (Is(name, "pichgoal"))
            fPict.GoalH = param;
        else if (Is(name, "picscalex"))
            fPict.ScaleX = param;
        else if (Is(name, "picscaley"))
            fPict.ScaleY = param;
        else if (Is(name, "wbmbitspixel"))
            fPict.BitsPixel = std::clamp(param, 1, 32);
        else if (Is(name, "wbmplanes"))
            fPict.Planes = std::clamp(param, 1, 4);
        else if (Is(name, "wbmwidthbytes"))
            fPict.WidthBytes = std::clamp(param, 0, 1 << 20);
        return;
    }
    // The words change the copy of the numbering in this group's state; Pop carries it out to the
    // paragraph.
    if (s.Dest == TDest::PnGroup || s.Dest == TDest::PnTextBefore || s.Dest == TDest::PnTextAfter) {
        TNumbering &num = s.Para.Numbering;
        if (Is(name, "pnlvlblt")) {
            num.Bullet = true;
            num.Style = QTextListFormat::ListDisc;
        } else if (Is(name, "pnlvlbody")) {
            num.Bullet = false;
        } else if (Is(name, "pnlvl")) {
            // Levels 2-9 are nested; a level without a number style and with one mark before it is a bullet.
            num.Bullet = false;
            // \pnlvl2 gives level 1; numbers outside 1-9 go to the nearest end.
            num.Level = std::clamp(param, 1, kMaxListLevels) - 1;
        } else if (Is(name, "pndec")) {
            num.Style = QTextListFormat::ListDecimal;
            // Keeps ParagraphNumbering from taking a nested level for a bullet because of its
            // single mark.
            num.KindGiven = true;
        } else if (Is(name, "pnlcltr")) {
            num.Style = QTextListFormat::ListLowerAlpha;
            num.KindGiven = true;
        } else if (Is(name, "pnucltr")) {
            num.Style = QTextListFormat::ListUpperAlpha;
            num.KindGiven = true;
        } else if (Is(name, "pnlcrm")) {
            num.Style = QTextListFormat::ListLowerRoman;
            num.KindGiven = true;
        } else if (Is(name, "pnucrm")) {
            num.Style = QTextListFormat::ListUpperRoman;
            num.KindGiven = true;
        } else if (Is(name, "pnstart")) {
            num.Start = param;
        } else if (Is(name, "pntxtb")) {
            // The text that follows in the group now goes to Before through AppendText, until Pop
            // restores the outer destination.
            s.Dest = TDest::PnTextBefore;
            num.Before.clear();
        } else if (Is(name, "pntxta")) {
            s.Dest = TDest::PnTextAfter;
            num.After.clear();
        }
        return;
    }

    // Body text.
    TCharState &ch = s.Char;
    TParaState &para = s.Para;
    // Toggle words: \b and \b1 switch on, \b0 switches off.
    const bool on = !hasParam || param != 0;
    if (Is(name, "rtf") || Is(name, "ansi")) {
        if (Is(name, "ansi"))
            fAnsiCodePage = 1252;
    } else if (Is(name, "ansicpg")) {
        fAnsiCodePage = param > 0 ? param : 1252;
    } else if (Is(name, "mac")) {
        fAnsiCodePage = 10000;
    } else if (Is(name, "pc")) {
        fAnsiCodePage = 437;
    } else if (Is(name, "pca")) {
        fAnsiCodePage = 850;
    } else if (Is(name, "deff")) {
        fDefaultFont = param;
    } else if (Is(name, "uc")) {
        s.Uc = std::clamp(param, 0, 10);
    } else if (Is(name, "u")) {
        AppendUnicode(param);
    } else if (Is(name, "pn")) {
        s.Dest = TDest::PnGroup;
        // Starts from the defaults, so that nothing of an earlier paragraph's numbering remains.
        para.Numbering = TNumbering{};
        para.Numbering.Active = true;
    } else if (Is(name, "plain")) {
        // Clears the character formatting alone; the link target is kept in TState and goes on.
        ch = TCharState{};
    } else if (Is(name, "f")) {
        ch.Font = param;
    } else if (Is(name, "fs")) {
        // A missing, zero or negative size gives 12 point; the upper bound is 1638 point.
        ch.HalfPoints = hasParam && param > 0 ? std::min(param, 3276) : 24;
    } else if (Is(name, "b")) {
        ch.Bold = on;
    } else if (Is(name, "i")) {
        ch.Italic = on;
    } else if (Is(name, "ul") || Is(name, "uld") || Is(name, "uldb") || Is(name, "ulw") || Is(name, "uldash") ||
               Is(name, "ulth") || Is(name, "ulwave")) {
        ch.Underline = on;
    } else if (Is(name, "ulnone")) {
        ch.Underline = false;
    } else if (Is(name, "strike") || Is(name, "striked")) {
        ch.Strike = on;
    } else if (Is(name, "super")) {
        ch.Vertical = on ? 1 : 0;
        ch.Offset = 0;
    } else if (Is(name, "sub")) {
        ch.Vertical = on ? 2 : 0;
        ch.Offset = 0;
    } else if (Is(name, "nosupersub")) {
        ch.Vertical = 0;
        ch.Offset = 0;
    } else if (Is(name, "up") || Is(name, "dn")) {
        // Raised and lowered text is how several writers give super- and subscript.
        const int amount = hasParam ? std::clamp(param, 0, 3276) : kDefaultVerticalOffset;
        ch.Vertical = amount == 0 ? 0 : Is(name, "up") ? 1 : 2;
        ch.Offset = amount == kDefaultVerticalOffset ? 0 : amount;
    } else if (Is(name, "chftn")) {
        // The mark carries no number in the input, so the marks are counted as they are met. Those
        // inside \footnote groups do not count, because these groups are skipped.
        AppendText(QString::number(++fFootnotes));
    } else if (Is(name, "rtlpar")) {
        para.RightToLeft = true;
    } else if (Is(name, "ltrpar")) {
        para.RightToLeft = false;
    } else if (Is(name, "ls")) {
        para.ListOverride = param;
    } else if (Is(name, "ilvl")) {
        para.ListLevel = std::clamp(param, 0, kMaxListLevels - 1);
    } else if (BorderWord(name, param)) {
    } else if (Is(name, "clmgf")) {
        fCellDef.HMerge = 1;
    } else if (Is(name, "clmrg")) {
        fCellDef.HMerge = 2;
    } else if (Is(name, "clvmgf")) {
        fCellDef.VMerge = 1;
    } else if (Is(name, "clvmrg")) {
        fCellDef.VMerge = 2;
    } else if (Is(name, "cf")) {
        ch.Fore = param;
    } else if (Is(name, "cb") || Is(name, "highlight") || Is(name, "chcbpat")) {
        ch.Back = param;
    } else if (Is(name, "v")) {
        ch.Hidden = on;
    } else if (Is(name, "pard")) {
        para = TParaState{}; // \intbl too: a row's paragraphs say it again
    } else if (Is(name, "par")) {
        EndParagraph();
    } else if (Is(name, "line")) {
        // A line break stays inside its paragraph, so it becomes a character and not a new block.
        AppendText(QString(QChar::LineSeparator));
    } else if (Is(name, "tab")) {
        AppendText(QStringLiteral("\t"));
    } else if (Is(name, "ql")) {
        para.Align = Qt::AlignLeft;
    } else if (Is(name, "qr")) {
        para.Align = Qt::AlignRight;
    } else if (Is(name, "qc")) {
        para.Align = Qt::AlignHCenter;
    } else if (Is(name, "qj")) {
        para.Align = Qt::AlignJustify;
    } else if (Is(name, "fi")) {
        para.First = param;
    } else if (Is(name, "li")) {
        para.Left = param;
    } else if (Is(name, "ri")) {
        para.Right = param;
    } else if (Is(name, "sb")) {
        para.Before = param;
    } else if (Is(name, "sa")) {
        para.After = param;
    } else if (Is(name, "sl")) {
        para.LineSpace = param;
    } else if (Is(name, "slmult")) {
        para.LineMult = param;
    } else if (Is(name, "tqr")) {
        para.PendingTabType = QTextOption::RightTab;
    } else if (Is(name, "tqc")) {
        para.PendingTabType = QTextOption::CenterTab;
    } else if (Is(name, "tqdec")) {
        para.PendingTabType = QTextOption::DelimiterTab;
    } else if (Is(name, "tx") || Is(name, "tb")) {
        // \tqr\tx2880 gives a right tab at 2880 twips, and a \tx after it without a type word a
        // left tab. The type is put back even when the stop itself is dropped.
        if (int(para.Tabs.size()) < kMaxTabs) {
            QTextOption::Tab tab(TwipsToPixels(param), para.PendingTabType);
            if (tab.type == QTextOption::DelimiterTab)
                tab.delimiter = QLatin1Char('.');
            para.Tabs.push_back(tab);
        }
        para.PendingTabType = QTextOption::LeftTab;
    } else if (Is(name, "pagebb")) {
        para.PageBreakBefore = true;
    } else if (Is(name, "keepn")) {
        para.KeepWithNext = true;
    } else if (Is(name, "page") || Is(name, "sect")) {
        // A new section is treated as a page break; nothing else of a section is kept.
        PageBreak();
    } else if (Is(name, "intbl")) {
        para.InTable = true;
    } else if (Is(name, "trowd")) {
        // Starts the definition of a row. The border target is cleared too, so that a stray \brdr
        // word cannot change a border of the row before.
        fCellDefs.clear();
        fCellDef = TCellDef{};
        fRowBorders = {};
        fBorder = nullptr;
    } else if (Is(name, "cellx")) {
        fCellDef.Right = param;
        // A side the cell did not name takes the row's border. This happens as each \cellx is
        // read, so the row's borders have to be given before its cells.
        for (size_t side = 0; side < 4; ++side)
            if (!fCellDef.Borders[side].Given)
                fCellDef.Borders[side] = fRowBorders[side];
        if (fCellDefs.size() < size_t(kMaxCells))
            fCellDefs.push_back(fCellDef);
        fCellDef = TCellDef{};
        fBorder = nullptr;
    } else if (Is(name, "cell")) {
        // Outside a row \cell is ignored; the text around it simply runs on.
        if (para.InTable)
            EndCell();
    } else if (Is(name, "nestcell")) {
        // A table inside a cell: the document holds no nesting, so its cells become paragraphs of the outer cell
        // and the outer table keeps its width.
        if (para.InTable)
            EndParagraph();
    } else if (Is(name, "row")) {
        // A \pard before \row has already cleared InTable, so cells waiting in fRow also show that
        // there is a row to end.
        if (para.InTable || !fRow.empty())
            EndRow();
    } else if (Is(name, "paperw")) {
        fResult.Page.PaperWidth = param;
    } else if (Is(name, "paperh")) {
        fResult.Page.PaperHeight = param;
    } else if (Is(name, "margl")) {
        fResult.Page.MarginLeft = param;
    } else if (Is(name, "margr")) {
        fResult.Page.MarginRight = param;
    } else if (Is(name, "margt")) {
        fResult.Page.MarginTop = param;
    } else if (Is(name, "margb")) {
        fResult.Page.MarginBottom = param;
    } else if (Is(name, "landscape")) {
        fResult.Page.Landscape = true;
    } else if (Is(name, "emdash")) {
        AppendText(QString(QChar(0x2014)));
    } else if (Is(name, "endash")) {
        AppendText(QString(QChar(0x2013)));
    } else if (Is(name, "emspace")) {
        AppendText(QString(QChar(0x2003)));
    } else if (Is(name, "enspace")) {
        AppendText(QString(QChar(0x2002)));
    } else if (Is(name, "qmspace")) {
        AppendText(QString(QChar(0x2005)));
    } else if (Is(name, "bullet")) {
        AppendText(QString(QChar(0x2022)));
    } else if (Is(name, "lquote")) {
        AppendText(QString(QChar(0x2018)));
    } else if (Is(name, "rquote")) {
        AppendText(QString(QChar(0x2019)));
    } else if (Is(name, "ldblquote")) {
        AppendText(QString(QChar(0x201C)));
    } else if (Is(name, "rdblquote")) {
        AppendText(QString(QChar(0x201D)));
    }
    // Every other word (\lang, \deflang, \viewkind, \nouicompat, \keep, \expnd, \field, \fldrslt, \shppict,
    // \object, \result and the unknown) changes nothing we keep.
}

// The code page for bytes of text: the current font's charset decides, and the document's code
// page steps in when the font is unknown or its charset gives 0.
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

// Sends one byte to what the current group collects. Text destinations share fPending; the others
// take their bytes here or drop them.
void TReader::TextByte(char c)
{
    switch (fState.Dest) {
    case TDest::Skip:
    case TDest::PnGroup:
    case TDest::ListTable:
    case TDest::ListDef:
    case TDest::ListLevelDef:
    case TDest::ListOverrideTable:
    case TDest::ListOverride:
        return;
    case TDest::Pict:
        fPictHex.append(c);
        return;
    case TDest::ColorTable:
        if (c == ';')
            EndColorEntry();
        return;
    case TDest::FontTable:
        // The ';' ends an entry, so several fonts can stand in one group.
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
    // One decoding call handles one code page, so a change writes out what has gathered under the
    // old one.
    if (!fPending.isEmpty() && cp != fPendingCodePage)
        FlushText();
    fPendingCodePage = cp;
    fPending.append(c);
}

// Decodes the waiting bytes and passes them on. AppendText formats with the current state, so this
// has to run before the state changes. The bytes are taken out first, which leaves fPending empty
// while they are being written.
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
    // The parameter is a signed 16-bit number: -3913 stands for 65536 - 3913 = 61623, the
    // character 0xF0B7.
    if (value < 0)
        value += 65536;
    if (value >= 0 && value <= 0xFFFF && value != 0)
        AppendText(QString(QChar(char16_t(value))));
    fSkipFallback = fState.Uc;
}

void TReader::EndFontEntry()
{
    QByteArray name = fFontName.trimmed();
    fFontName.clear();
    TFontEntry entry;
    entry.Charset = fFontCharset;
    int cp = codepage::FromCharset(fFontCharset);
    // A symbol font's code page is meant for its text and would garble its name, so the name is
    // read in the document's code page; the same goes for a charset without one.
    entry.Name = codepage::Decode(name, cp && cp != codepage::kSymbolCodePage ? cp : fAnsiCodePage);
    // An empty name or a number already in use adds nothing, so text formatted later still finds
    // the first font of that number.
    if (!entry.Name.isEmpty() && !fFonts.contains(fFontNum) && fFonts.size() < 4096)
        fFonts.insert(fFontNum, entry);
}

// In {\colortbl;\red255\green0\blue0;} the first ';' stores an entry without a colour and the
// second stores red, so \cf1 is red.
void TReader::EndColorEntry()
{
    if (fColors.size() < 4096)
        fColors.push_back(fColorSeen ? std::optional<QColor>(QColor(fRed, fGreen, fBlue)) : std::nullopt);
    fColorSeen = false;
    fRed = fGreen = fBlue = 0;
}

// The current character state as a Qt format, built anew on each call. Fonts and colours are
// resolved at this moment; one defined later does not change text already written.
QTextCharFormat TReader::CharFormat() const
{
    const TCharState &ch = fState.Char;
    QTextCharFormat f;
    const int font = ch.Font < 0 ? fDefaultFont : ch.Font;
    const auto it = fFonts.constFind(font);
    if (it != fFonts.constEnd()) {
        f.setFontFamilies(QStringList{it->Name});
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
    if (ch.Vertical != 0 && ch.Offset != 0) {
        // The exact half points are kept as a property next to Qt's percentage. An offset of 4
        // with text of 24 half points gives a share of 100 * 4 / 24, about 16.7 percent.
        f.setProperty(VerticalOffset, ch.Offset);
        // Qt places super- and subscript by a share of the font's height.
        const double share = 100.0 * ch.Offset / std::max(1, ch.HalfPoints);
        if (ch.Vertical == 1)
            f.setSuperScriptBaseline(share);
        else
            f.setSubScriptBaseline(share);
    }
    if (!fState.Href.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(fState.Href);
    }
    // Index 0, an index past the table and an entry without a colour all leave the property unset.
    if (ch.Fore > 0 && ch.Fore < int(fColors.size()) && fColors[size_t(ch.Fore)])
        f.setForeground(*fColors[size_t(ch.Fore)]);
    if (ch.Back > 0 && ch.Back < int(fColors.size()) && fColors[size_t(ch.Back)])
        f.setBackground(*fColors[size_t(ch.Back)]);
    return f;
}

// The current paragraph state as a Qt format. Zero values are left unset rather than written as 0,
// so the format holds just what the text asked for.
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
    // \sl360\slmult1 gives 360 * 100 / 240 = 150 percent, \sl360 alone a least height of 360
    // twips, and \sl-360 a height of exactly 360 twips.
    if (p.LineSpace != 0) {
        if (p.LineMult == 1 && p.LineSpace > 0)
            f.setLineHeight(p.LineSpace * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.LineSpace > 0)
            f.setLineHeight(TwipsToPixels(p.LineSpace), QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(TwipsToPixels(-p.LineSpace), QTextBlockFormat::FixedHeight);
    }
    if (!p.Tabs.empty())
        SetStopsFromMargin(f, QList<QTextOption::Tab>(p.Tabs.begin(), p.Tabs.end()));
    if (p.PageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (p.KeepWithNext)
        f.setProperty(KeepWithNext, true);
    if (p.RightToLeft)
        f.setLayoutDirection(Qt::RightToLeft);
    return f;
}

// Routes decoded text by destination. Field instructions, level texts and \pn marks are stored
// uncleaned, which \leveltext needs since its level numbers are control characters; labels and
// body text are cleaned first.
void TReader::AppendText(const QString &text)
{
    switch (fState.Dest) {
    case TDest::PnTextBefore:
        fState.Para.Numbering.Before += text;
        return;
    case TDest::PnTextAfter:
        fState.Para.Numbering.After += text;
        return;
    case TDest::FieldInst:
        // The size is tested before adding, so the last piece may carry the text past the limit,
        // but nothing is added after it.
        if (fFieldInst.size() < 4096)
            fFieldInst += text;
        return;
    case TDest::LevelText:
        if (!fListDef.empty() && fListDef.back().Text.size() < 256)
            fListDef.back().Text += text;
        return;
    case TDest::Label:
    case TDest::Text:
        break;
    default:
        return;
    }
    // Hidden text is left out altogether and will not be there when the document is written again.
    if (fState.Char.Hidden || text.isEmpty())
        return;
    // Control characters and the marks the document uses for its own structure are not text.
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t') || u == 0x2029 || u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1)
            continue;
        clean.append(c);
    }
    if (clean.isEmpty())
        return;
    if (fState.Dest == TDest::Label) {
        // Pieces in the same format are joined, so flushes in the middle of a word do not split it
        // into runs. When 64 runs are stored, text in a new format is dropped.
        if (!fLabel.empty() && fLabel.back().Format == CharFormat())
            fLabel.back().Text += clean;
        else if (fLabel.size() < 64)
            fLabel.push_back({clean, CharFormat()});
        return;
    }
    AppendBody(clean);
}

void TReader::AppendBody(const QString &text)
{
    // Cell text waits in fCellPara because the table's shape is known only after its last row.
    if (fState.Para.InTable) {
        if (!fCellPara.Runs.empty() && fCellPara.Runs.back().Format == CharFormat())
            fCellPara.Runs.back().Text += text;
        else
            fCellPara.Runs.push_back({text, CharFormat()});
        return;
    }
    CloseTable(); // body text after a row ends the table
    fCursor.insertText(text, CharFormat());
    fBlockHasContent = true;
}

// Ends a picture. Pop calls this while fState is still the picture's group and the top of fStack
// the one around it, and both are needed: the first for the group's extent, the second for where
// the picture goes.
void TReader::EndPict()
{
    fPict.Bytes.append(HexToBytes(fPictHex));
    fPictHex.clear();
    // Only the data is wanted: no decoding, and nothing is put into the document.
    if (fCapture) {
        *fCapture = fPict;
        fCapture = nullptr;
        return;
    }
    // At a closing brace fPos is already past it, so the cut text runs from '{' to '}' inclusive.
    const qsizetype end = std::min<qsizetype>(fPos, fSrc.size());
    // The picture goes where the group stood: the enclosing destination decides whether it is text.
    const TState &outer = fStack.empty() ? fState : fStack.back();
    // Pictures in skipped, hidden or non-text surroundings are dropped before any decoding is paid
    // for.
    if (outer.Dest != TDest::Text || outer.Char.Hidden)
        return;
    // The name is a hash of the whole group, so a picture repeated byte for byte is decoded once
    // and shares one resource. A different size in the group's words makes a different name.
    const QByteArray original = fSrc.mid(fState.GroupStart, end - fState.GroupStart);
    const QString name = QStringLiteral("rtfpict:") +
                         QString::fromLatin1(QCryptographicHash::hash(original, QCryptographicHash::Sha1).toHex());
    auto known = fPictNames.constFind(name);
    if (known == fPictNames.constEnd()) {
        QSize pixels;
        // A document that is only shown keeps the file's own bytes. An empty result, such as for a
        // metafile, leads to the decoding below.
        const QByteArray encoded = fOptions.ShowOnly ? EncodedPicture(fPict, fPictureBudget, &pixels) : QByteArray();
        if (!encoded.isEmpty()) {
            const auto shared = fOptions.SharedPictures ? fOptions.SharedPictures->constFind(encoded)
                                                        : QSet<QByteArray>::const_iterator();
            const bool found = fOptions.SharedPictures && shared != fOptions.SharedPictures->constEnd();
            // Taking the set's own QByteArray shares its data, so a picture that other documents
            // also hold is in memory once.
            fDoc.addResource(QTextDocument::ImageResource, QUrl(name), QVariant(found ? *shared : encoded));
        } else {
            const QImage image = DecodePicture(fPict, fPictureBudget);
            // Copies of one QImage have the same cache key, so this recognises the shared
            // placeholder without comparing pixels.
            const bool placeholder = image.cacheKey() == PlaceholderImage().cacheKey();
            if (!placeholder) {
                // The placeholder costs no budget, and its size stays empty in fPictNames, which
                // ShownSize expects for it.
                fPictureBudget -= image.sizeInBytes();
                pixels = image.size();
            }
            fDoc.addResource(QTextDocument::ImageResource, QUrl(name), QVariant(image));
        }
        known = fPictNames.insert(name, pixels);
    }
    const QSize shown = ShownSize(fPict, *known);
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(shown.width());
    f.setHeight(shown.height());
    if (!fPictWhole || fTruncated || fOptions.ShowOnly) {
        // A truncated group is not given back as it was read: the writer makes a whole one.
    } else {
        f.setProperty(PictOriginalGroup, original);
        f.setProperty(PictLoadedWidth, double(shown.width()));
        f.setProperty(PictLoadedHeight, double(shown.height()));
    }
    const QString object(QChar::ObjectReplacementCharacter);
    if (outer.Para.InTable) {
        // In a cell the picture is a run like text; InsertPara recognises it by its image format.
        fCellPara.Runs.push_back({object, f});
        return;
    }
    CloseTable();
    fCursor.insertImage(f);
    fBlockHasContent = true;
}

// Notes a page break for the paragraph that comes next, as the document has no break inside a
// paragraph.
void TReader::PageBreak()
{
    // Inside a row a page break has no place; after the row's end it belongs to the paragraph that follows.
    if (fState.Dest != TDest::Text || !fRow.empty() || !fCell.empty() || !fCellPara.Runs.empty())
        return;
    // A break in the middle of a paragraph ends it there. The flag is set after that, or
    // EndParagraph would spend it on the text in front of the break.
    if (fBlockHasContent) {
        EndParagraph();
    }
    fPageBreakPending = true;
}

// Border words work in pairs: one names a side and aims fBorder at it, the \brdr words after it
// describe that side. Returns true for each word it recognises, even when the word has no effect,
// so that Word looks no further.
bool TReader::BorderWord(const QByteArray &name, int param)
{
    // 0-3 are the cell's sides and 4-7 the row's, both in the order of TCellDef::Borders; -1 marks
    // words that are known but not kept.
    static const QHash<QByteArray, int> sides = {{"clbrdrt", 0},  {"clbrdrl", 1},  {"clbrdrb", 2},  {"clbrdrr", 3},
                                                 {"trbrdrt", 4},  {"trbrdrl", 5},  {"trbrdrb", 6},  {"trbrdrr", 7},
                                                 {"trbrdrh", -1}, {"trbrdrv", -1}, {"brdrt", -1},   {"brdrl", -1},
                                                 {"brdrb", -1},   {"brdrr", -1},   {"brdrbox", -1}, {"box", -1}};
    if (const auto it = sides.constFind(name); it != sides.constEnd()) {
        // Inner row borders and paragraph borders are not kept; their \brdr words go nowhere.
        fBorder = *it < 0 ? nullptr : *it < 4 ? &fCellDef.Borders[size_t(*it)] : &fRowBorders[size_t(*it - 4)];
        // A side named without further words gets a solid line of 15 twips, three quarters of a
        // point. Naming it again starts from there once more.
        if (fBorder) {
            *fBorder = TBorder{};
            fBorder->Given = true;
            fBorder->Style = QTextFrameFormat::BorderStyle_Solid;
            fBorder->Width = 15;
        }
        return true;
    }
    if (!name.startsWith("brdr"))
        return false;
    if (!fBorder)
        return true;
    if (Is(name, "brdrw"))
        fBorder->Width = std::clamp(param, 0, 255);
    else if (Is(name, "brdrcf"))
        fBorder->Color = param;
    else if (Is(name, "brdrnone") || Is(name, "brdrnil"))
        fBorder->Style = QTextFrameFormat::BorderStyle_None;
    else if (Is(name, "brdrdb"))
        fBorder->Style = QTextFrameFormat::BorderStyle_Double;
    else if (Is(name, "brdrdot"))
        fBorder->Style = QTextFrameFormat::BorderStyle_Dotted;
    else if (Is(name, "brdrdash") || Is(name, "brdrdashsm"))
        fBorder->Style = QTextFrameFormat::BorderStyle_Dashed;
    else if (Is(name, "brdrs") || Is(name, "brdrth") || Is(name, "brdrsh"))
        fBorder->Style = QTextFrameFormat::BorderStyle_Solid;
    // Line styles without a case above leave the side as it is, solid unless another word changed
    // it.
    return true;
}

// Splits the instruction into words and takes the link target from them. Pop has already restored
// the enclosing state, so Href lands in the \field group. HYPERLINK "a.doc" \l "part2" gives
// a.doc#part2.
void TReader::EndFieldInst()
{
    // HYPERLINK "target" [\l "bookmark"]: the result text of the field links to the target.
    struct TWord {
        QString Text;
        bool Quoted = false;
    };
    std::vector<TWord> words;
    QString word;
    bool quoted = false;
    for (QChar c : std::as_const(fFieldInst)) {
        if (c == QLatin1Char('"')) {
            // A closing quote stores its word even when empty, so "" still counts as the argument
            // of the switch in front of it.
            if (quoted || !word.isEmpty())
                words.push_back({word, quoted});
            word.clear();
            quoted = !quoted;
        } else if (c.isSpace() && !quoted) {
            if (!word.isEmpty())
                words.push_back({word, false});
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words.push_back({word, quoted});
    fFieldInst.clear();
    // Other fields, such as page numbers, set no target; their result is read as plain text.
    if (words.empty() || words.front().Text.compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) != 0)
        return;
    QString target, bookmark;
    for (size_t i = 1; i < words.size(); ++i) {
        const TWord &w = words[i];
        // A quoted word is an argument even if it starts with a backslash, as a network path does.
        if (!w.Quoted && w.Text.startsWith(QLatin1Char('\\'))) {
            if (w.Text == QLatin1String("\\l") && i + 1 < words.size())
                bookmark = words[++i].Text;
            else if (w.Text != QLatin1String("\\m") && w.Text != QLatin1String("\\n") && i + 1 < words.size())
                ++i; // a switch with an argument (\o tip, \t frame)
        } else if (target.isEmpty()) {
            target = w.Text;
        }
    }
    if (!bookmark.isEmpty())
        target += QLatin1Char('#') + bookmark;
    // Control characters could not be part of a target and are taken out wherever they stand.
    target.removeIf([](QChar c) { return c.unicode() < 0x20; });
    fState.Href = target.trimmed();
}

// Splits a level's text into what stands before and after its own number. It runs when the
// \leveltext group closes and relies on \levelnfc having been read, as bullets are handled apart.
// For the first level, the characters 2, 0, "." give an empty Before and "." as After.
void TReader::EndLevelText()
{
    // The first character counts the characters that follow; those below 9 stand for the number of that level.
    if (fListDef.empty())
        return;
    TListLevel &level = fListDef.back();
    const int levelIndex = int(fListDef.size()) - 1;
    QString text = level.Text;
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'));
    // The ';' closes the text in the input and is not part of it.
    if (semicolon >= 0)
        text.truncate(semicolon);
    // Takes as many characters as the first one says. A first character of 0x100 or more cannot be
    // a count, so such a text is kept whole.
    if (!text.isEmpty() && text[0].unicode() < 0x100)
        text = text.mid(1, text[0].unicode());
    TNumbering &num = level.Numbering;
    if (num.Bullet) {
        num.Style = BulletStyle(text.trimmed());
        return;
    }
    // The level's number is marked by its own index, 0 for the first level and 1 for the second.
    const qsizetype at = text.indexOf(QChar(char16_t(levelIndex)));
    if (at < 0) {
        num.Before = text; // a level without its number shows only its text
        num.Style = QTextListFormat::ListDisc;
        num.Bullet = true;
        return;
    }
    qsizetype from = at;
    // Text on either side is followed up to the nearest other level number. For the second level,
    // the characters 0, ".", 1 give from = 1: the "." belongs to the number above it, so Before
    // stays empty.
    while (from > 0 && text[from - 1].unicode() >= kMaxListLevels)
        --from;
    qsizetype to = at + 1;
    while (to < text.size() && text[to].unicode() >= kMaxListLevels)
        ++to;
    num.Before = from == 0 ? text.left(at) : QString();
    num.After = text.mid(at + 1, to - at - 1);
}

// Picks the numbering of the paragraph that is ending. A list from the list table wins over \pn;
// an \ls that leads to no stored list falls back to \pn.
TNumbering TReader::ParagraphNumbering() const
{
    const TParaState &p = fState.Para;
    if (p.ListOverride != 0) {
        const auto ov = fOverrides.constFind(p.ListOverride);
        if (ov != fOverrides.constEnd()) {
            const auto def = fListDefs.constFind(*ov);
            if (def != fListDefs.constEnd() && !def->empty()) {
                // A level deeper than the list defines uses its last one. The list is not empty
                // here, so the subtraction cannot wrap around.
                const size_t level = std::min(size_t(p.ListLevel), def->size() - 1);
                TNumbering num = (*def)[level].Numbering;
                num.Active = true;
                num.Level = int(level);
                return num;
            }
        }
    }
    TNumbering num = p.Numbering;
    if (num.Active && num.Level > 0 && !num.Bullet && !num.KindGiven && num.After.isEmpty() &&
        num.Before.trimmed().size() == 1)
        num.Bullet = true; // a nested \pn level that shows only one mark
    // The mark in front decides the bullet's shape; Before is not shown as a prefix for bullets.
    if (num.Bullet)
        num.Style = BulletStyle(num.Before.trimmed());
    return num;
}

// Settles the label held back for the paragraph. In a list it is dropped, as the list draws its
// own; elsewhere it becomes text in front of the paragraph. Either way it is taken out of fLabel,
// so it cannot reach the next one.
void TReader::ResolveLabel(bool isList)
{
    std::vector<TRun> label;
    label.swap(fLabel);
    if (isList || label.empty())
        return;
    if (fState.Para.InTable) {
        fCellPara.Runs.insert(fCellPara.Runs.begin(), label.begin(), label.end());
        return;
    }
    // This cursor starts at the beginning of the block, so the label goes in front of the text
    // already there; it moves along with each run, which keeps them in order.
    QTextCursor at(fCursor.block());
    for (const TRun &run : label)
        at.insertText(run.Text, run.Format);
    fBlockHasContent = true;
}

// Puts the current block into the open list of its level or starts a new one. A sublist does not
// interrupt its parent: after items 1, 2 and then a, b one level down, the next item on the first
// level still finds its list and becomes 3.
void TReader::AddToList(const TNumbering &numbering)
{
    if (!numbering.Active) {
        // An ordinary paragraph closes all levels, so a numbered one after it opens a new list.
        fLists.fill(nullptr);
        return;
    }
    QTextListFormat lf;
    lf.setStyle(numbering.Bullet
                    ? (numbering.Style == QTextListFormat::ListCircle || numbering.Style == QTextListFormat::ListSquare
                           ? numbering.Style
                           : QTextListFormat::ListDisc)
                    : numbering.Style);
    // The paragraph's own margins place the item; a list indent would be added to them.
    lf.setIndent(0);
    if (!numbering.Bullet) {
        lf.setNumberPrefix(numbering.Before);
        lf.setNumberSuffix(numbering.After);
        lf.setProperty(ListStart, numbering.Start);
    }
    const size_t level = size_t(std::clamp(numbering.Level, 0, kMaxListLevels - 1));
    if (level > 0)
        lf.setProperty(ListLevel, int(level));
    // A deeper level starts again under each item of the level above it.
    for (size_t deeper = level + 1; deeper < fLists.size(); ++deeper)
        fLists[deeper] = nullptr;
    // The whole format is compared, so another style, prefix or start value begins a new list even
    // on the same level.
    if (fLists[level] && fListFormats[level] == lf) {
        fLists[level]->add(fCursor.block());
    } else {
        fLists[level] = fCursor.createList(lf);
        fListFormats[level] = lf;
    }
}

// Ends a paragraph, giving it the formatting in force at its mark, whatever applied when its text
// began. Inside a row it only closes a paragraph of the current cell.
void TReader::EndParagraph()
{
    if (fState.Dest != TDest::Text)
        return;
    FlushText();
    if (fState.Para.InTable) {
        // A paragraph mark inside a cell: the cell goes on with another paragraph.
        ResolveLabel(false);
        fCellPara.Format = BlockFormat();
        fCell.push_back(std::move(fCellPara));
        fCellPara = TPara{};
        return;
    }
    // Has to come before the label and the format, since it may add blocks and move the cursor.
    CloseTable();
    const TNumbering numbering = ParagraphNumbering();
    ResolveLabel(numbering.Active);
    QTextBlockFormat f = BlockFormat();
    if (fPageBreakPending) {
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        fPageBreakPending = false;
    }
    fCursor.setBlockFormat(f);
    AddToList(numbering);
    // The new block starts with a plain block format, so margins, page break and alignment do not
    // carry over. Its own are set when it ends.
    fCursor.insertBlock(QTextBlockFormat(), CharFormat());
    fBlockHasContent = false;
}

// Ends the cell's last paragraph and then the cell, so a cell has at least one paragraph, even if
// it is empty. Labels stay as text, because cells hold no Qt lists.
void TReader::EndCell()
{
    if (fState.Dest != TDest::Text)
        return;
    FlushText();
    ResolveLabel(false);
    fCellPara.Format = BlockFormat();
    fCell.push_back(std::move(fCellPara));
    fCellPara = TPara{};
    if (fRow.size() < size_t(kMaxCells))
        fRow.push_back(std::move(fCell));
    // Needed in both cases: a cell past the bound was not moved away, and a moved-from vector has
    // no promised content.
    fCell.clear();
}

void TReader::InsertPara(QTextCursor &cursor, const TPara &para, bool first)
{
    // A cell already has one empty block, which takes the first paragraph.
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

void TReader::EndRow()
{
    if (fState.Dest != TDest::Text)
        return;
    FlushText();
    // Content after the last \cell still counts as a cell, so text of a row cut short is kept.
    if (!fCell.empty() || !fCellPara.Runs.empty())
        EndCell();
    if (fRow.empty())
        return;
    TRow row;
    row.Cells.swap(fRow);
    // Copied, not moved: the next row may come without a \trowd and needs the same definition.
    row.Defs = fCellDefs;
    fTableRows.push_back(std::move(row));
    fBlockHasContent = false;
}

// Builds the collected rows as a table at the cursor. Everything that writes to the document calls
// it first, so it returns at once when there are no rows.
void TReader::CloseTable()
{
    if (fTableRows.empty())
        return;
    std::vector<TRow> rows;
    // Emptied before building, so that the table cannot be built a second time.
    rows.swap(fTableRows);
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
    BuildTable(rows);
    fBlockHasContent = false;
}

// Works in stages: find the columns, insert the table, fill the cells while noting merges, merge,
// then clear the borders of places left empty. The cursor ends in the paragraph after the table.
void TReader::BuildTable(const std::vector<TRow> &rows)
{
    // The columns are the union of every row's cell edges, so a cell that spans the edges of other rows spans
    // their columns. Rows whose edges do not rise give one column per cell instead.
    std::vector<int> edges;
    bool grid = true;
    for (const TRow &row : rows) {
        // A cell without a definition has no known edge, so the rows cannot share a grid.
        if (row.Defs.size() < row.Cells.size()) {
            grid = false;
            break;
        }
        int last = 0; // a row starts at the left edge, so an edge at or before it spans nothing
        for (size_t c = 0; c < row.Cells.size(); ++c) {
            if (row.Defs[c].Right <= last) {
                grid = false;
                break;
            }
            last = row.Defs[c].Right;
            edges.push_back(last);
        }
        if (!grid)
            break;
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    if (edges.size() > size_t(kMaxCells))
        grid = false;
    // Without a grid the widest row sets the number of columns. EndRow stores no row without
    // cells, so this is at least 1.
    size_t columns = 0;
    for (const TRow &row : rows)
        columns = std::max(columns, row.Cells.size());
    if (grid)
        columns = edges.size();

    QTextTableFormat tf;
    tf.setCellPadding(0);
    tf.setCellSpacing(0);
    tf.setBorder(1);
    QList<QTextLength> widths;
    if (grid) {
        int left = 0;
        for (int x : edges) {
            // The edges are distances from the left, so each width is the step from the edge
            // before: 1000, 2000, 3000 give three columns of 1000 twips.
            widths.append(QTextLength(QTextLength::FixedLength, TwipsToPixels(std::max(0, x - left))));
            left = x;
        }
    } else {
        // The widths of the first row that defines every column.
        const auto full =
            std::find_if(rows.begin(), rows.end(), [&](const TRow &row) { return row.Defs.size() == columns; });
        int left = 0;
        for (const TCellDef &d : full != rows.end() ? full->Defs : std::vector<TCellDef>{}) {
            widths.append(QTextLength(QTextLength::FixedLength, TwipsToPixels(std::max(0, d.Right - left))));
            left = d.Right;
        }
    }
    if (!widths.isEmpty())
        tf.setColumnWidthConstraints(widths);
    bool anyBorder = false;
    for (const TRow &row : rows)
        for (const TCellDef &d : row.Defs)
            for (const TBorder &b : d.Borders)
                anyBorder = anyBorder || b.Given;
    if (anyBorder) {
        // Borders drawn per cell, as the text gives them; a table without border words keeps the thin grid.
        tf.setBorder(0);
        tf.setBorderCollapse(true);
    }
    QTextTable *table = fCursor.insertTable(int(rows.size()), int(columns), tf);

    struct TMerge {
        int Row, Column, Rows, Columns;
    };
    std::vector<TMerge> merges;
    std::vector<int> openVertical(columns, -1); // per first column: the merge that continues downwards
    for (size_t r = 0; r < rows.size(); ++r) {
        const TRow &row = rows[r];
        // Filled anew for each row and swapped in at its end, so a merge that a row does not
        // continue is closed there.
        std::vector<int> stillOpen(columns, -1);
        size_t filled = 0; // columns up to the end of the row's last cell
        int left = grid ? 0 : -1;
        for (size_t c = 0; c < row.Cells.size(); ++c) {
            int first = int(c), span = 1;
            if (grid) {
                const int right = row.Defs[c].Right;
                // With the edges 1000, 2000 and 3000, a cell from 1000 to 3000 starts at index 1
                // and ends at index 2, so it spans two columns.
                first = int(std::upper_bound(edges.begin(), edges.end(), left) - edges.begin());
                const int last = int(std::lower_bound(edges.begin(), edges.end(), right) - edges.begin());
                span = std::max(1, last - first + 1);
                left = right;
            }
            const TCellDef def = c < row.Defs.size() ? row.Defs[c] : TCellDef{};
            // A cell that says it continues a merge, but has none above it in the same column, is
            // filled as an ordinary cell and its content is kept.
            if (def.VMerge == 2 && openVertical[size_t(first)] >= 0) {
                TMerge &m = merges[size_t(openVertical[size_t(first)])];
                // A merged area is a rectangle, so a cell of another width cannot join it.
                if (m.Columns == span) {
                    ++m.Rows;
                    stillOpen[size_t(first)] = openVertical[size_t(first)];
                    filled = std::max(filled, size_t(first + span));
                    continue; // the cell is covered; its content, if any, is not shown by other readers either
                }
            }
            filled = std::max(filled, size_t(first + span));
            QTextTableCell cell = table->cellAt(int(r), first);
            QTextCursor cursor = cell.firstCursorPosition();
            bool firstPara = true;
            for (const TPara &para : row.Cells[c]) {
                InsertPara(cursor, para, firstPara);
                firstPara = false;
            }
            if (anyBorder) {
                QTextTableCellFormat cf = cell.format().toTableCellFormat();
                const auto set = [&](int side, const TBorder &b) {
                    const double width = b.Style == QTextFrameFormat::BorderStyle_None ? 0 : TwipsToPixels(b.Width);
                    // Colour 0, a number outside the table and an entry without a colour are drawn
                    // in black.
                    const QBrush brush(b.Color > 0 && b.Color < int(fColors.size()) && fColors[size_t(b.Color)]
                                           ? *fColors[size_t(b.Color)]
                                           : QColor(Qt::black));
                    if (side == 0) {
                        cf.setTopBorder(width), cf.setTopBorderStyle(b.Style), cf.setTopBorderBrush(brush);
                    } else if (side == 1) {
                        cf.setLeftBorder(width), cf.setLeftBorderStyle(b.Style), cf.setLeftBorderBrush(brush);
                    } else if (side == 2) {
                        cf.setBottomBorder(width), cf.setBottomBorderStyle(b.Style), cf.setBottomBorderBrush(brush);
                    } else {
                        cf.setRightBorder(width), cf.setRightBorderStyle(b.Style), cf.setRightBorderBrush(brush);
                    }
                };
                // All four sides are written, sides not given with a width of 0. The last pass
                // over the table recognises filled cells by this.
                for (int side = 0; side < 4; ++side)
                    set(side, def.Borders[size_t(side)]);
                cell.setFormat(cf);
            }
            if (span > 1 || def.VMerge == 1) {
                // Noted for now, as later rows may still lengthen it. Open merges are kept as
                // indexes, since the vector may move its elements when it grows.
                merges.push_back({int(r), first, 1, span});
                if (def.VMerge == 1)
                    stillOpen[size_t(first)] = int(merges.size()) - 1;
            }
        }
        openVertical.swap(stillOpen);
        // Marks the columns to the right of a short row's last cell, so they can be told from
        // cells that are merely empty.
        for (size_t c = filled; c < columns; ++c) {
            QTextTableCell cell = table->cellAt(int(r), int(c));
            QTextTableCellFormat cf = cell.format().toTableCellFormat();
            cf.setProperty(CellAbsent, true);
            cell.setFormat(cf);
        }
    }
    // Done after the rows are all read, when each merge has its final height. A vertical merge
    // that no row continued covers one cell and needs nothing.
    for (const TMerge &m : merges)
        if (m.Rows > 1 || m.Columns > 1)
            table->mergeCells(m.Row, m.Column, m.Rows, m.Columns);
    if (anyBorder) {
        // Places a short row leaves empty have no borders, as they will have when the text is read again.
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                QTextTableCellFormat cf = cell.format().toTableCellFormat();
                // Filled cells have a top border width, if only 0, and keep what they have.
                if (cf.hasProperty(QTextFormat::TableCellTopBorder))
                    continue;
                cf.setBorder(0);
                cf.setBorderStyle(QTextFrameFormat::BorderStyle_None);
                cf.setBorderBrush(QColor(Qt::black));
                cell.setFormat(cf);
            }
    }
    // The last position is inside the last cell; the next block is the paragraph Qt keeps after
    // the table, where body text goes on.
    fCursor = table->lastCursorPosition();
    fCursor.movePosition(QTextCursor::NextBlock);
}

// Settles what the input left open: an unfinished row, a label without a paragraph mark, a last
// paragraph without \par, and rows not yet built.
void TReader::Finish()
{
    FlushText();
    // The input may have ended inside another destination, and EndRow works in body text alone.
    fState.Dest = TDest::Text;
    if (!fRow.empty() || !fCell.empty() || !fCellPara.Runs.empty())
        EndRow();
    const TNumbering numbering = ParagraphNumbering();
    if (!fLabel.empty() && !numbering.Active) {
        CloseTable();
        ResolveLabel(false);
    }
    fLabel.clear();
    // The last paragraph had no mark of its own, so it gets its format and list here, as
    // EndParagraph would have done.
    if (fBlockHasContent) {
        CloseTable();
        QTextBlockFormat f = BlockFormat();
        if (fPageBreakPending)
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        fCursor.setBlockFormat(f);
        AddToList(numbering);
        return;
    }
    CloseTable();
    // Every paragraph ends in \par, so the mark of the last one opens no paragraph of its own.
    QTextBlock last = fDoc.lastBlock();
    QTextBlock before = last.previous();
    // A length of 1 is the block's separator alone, so the block is empty. Deleting the character
    // before it joins it to the paragraph in front. After a table the block stays, because Qt
    // needs a paragraph there.
    if (before.isValid() && last.length() <= 1) {
        QTextCursor probe(before);
        if (!probe.currentTable()) {
            QTextCursor c(&fDoc);
            c.movePosition(QTextCursor::End);
            c.deletePreviousChar();
        }
    }
}

} // namespace

// White space in front is allowed. Empty or shorter input gives false, since mid then returns
// fewer than five bytes.
bool LooksLikeRtf(const QByteArray &bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.mid(i, 5) == "{\\rtf";
}

// A byte order mark decides between UTF-8 and the two forms of UTF-16 and is cut off; without one
// the text is read as Windows-1252.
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

// Reads RTF or, failing that, plain text; the document's former content is replaced in both cases.
// The input has to stay valid during the call, as the reader refers to it.
TRtfReadResult ReadRtf(const QByteArray &bytes, QTextDocument &document, const TRtfReadOptions &options)
{
    if (!LooksLikeRtf(bytes)) {
        QString text = DecodePlainText(bytes);
        text.remove(QChar(0));
        // CR LF pairs go first; done the other way round, each would turn into two line ends.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // The last line end closes a line and would otherwise add an empty paragraph; just one is
        // removed.
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        text.removeIf([](QChar c) {
            const char16_t u = c.unicode();
            return (u < 0x20 && u != '\t' && u != '\n') || u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1;
        });
        document.setPlainText(text);
        return {};
    }
    TReader reader(bytes, document, options);
    return reader.Run();
}

// Reads the file through a memory mapping, so that a large one need not be copied into memory.
// False means that it could not be opened; result may be null.
bool ReadRtfFile(const QString &fileName, QTextDocument &document, const TRtfReadOptions &options,
                 TRtfReadResult *result)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // An empty file cannot be mapped. It goes the same way as a file whose mapping fails and is
    // read in the ordinary manner.
    uchar *map = size > 0 ? file.map(0, size) : nullptr;
    if (!map) {
        const TRtfReadResult read = ReadRtf(file.readAll(), document, options);
        if (result)
            *result = read;
        return true;
    }
    // A view without ownership: the mapping has to stay until the reader is done, and nothing kept
    // beyond unmap may still point into it.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(map), qsizetype(size));
    TRtfReadResult read;
    if (!LooksLikeRtf(bytes)) {
        read = ReadRtf(bytes, document, options);
    } else {
        TReader reader(bytes, document, options);
        // What lies far enough behind the reader is given back; a page it looks at again (the start of a long
        // picture group) is read again from the file.
        const qsizetype page = qsizetype(sysconf(_SC_PAGESIZE));
        constexpr qsizetype kKeepBehind = 4 << 20;
        qsizetype released = 0;
        reader.OnPassed([&](qsizetype at) {
            // Rounded down to whole pages, as madvise needs an aligned start: at 10 MiB everything
            // before 6 MiB is given back. Up to 4 MiB behind the reader the result is 0 and
            // nothing happens.
            const qsizetype upTo = std::max<qsizetype>(0, at - kKeepBehind) / page * page;
            if (upTo > released) {
                madvise(map + released, size_t(upTo - released), MADV_DONTNEED);
                // Each page is given back once; the next call starts where this one stopped.
                released = upTo;
            }
        });
        read = reader.Run();
    }
    file.unmap(map);
    if (result)
        *result = read;
    return true;
}

// Gives the data of a single \pict group without decoding it. A group that holds no picture leaves
// the defaults, with Kind Unknown.
TPictData ReadPictGroup(const QByteArray &group)
{
    TPictData pict;
    QTextDocument scratch;
    // The outer group is needed: the closing brace of the outermost group ends the reading without
    // a Pop, and a picture is finished in Pop. The text is kept in a variable because the reader
    // holds a reference to it.
    const QByteArray source = "{\\rtf1" + group + '}';
    TReader reader(source, scratch, {});
    reader.CapturePicture(&pict);
    reader.Run();
    return pict;
}

} // namespace rtf
