/*
 * Wraps a QTextDocument, owned or borrowed, as a rich-text field that is loaded, saved, searched
 * and edited by lines. A line is a paragraph, without the empty one in front of a table; Lines
 * also leaves out one empty paragraph at the end, and the methods that find or delete lines follow
 * the same count through LineBlock, LastLineBlock and IsDroppedFinal. Loading fills the document
 * and the page settings together. Append and Replace group their changes into one undo step.
 */
#include "richtext/RichDocument.h"

#include "richtext/RtfFormat.h"
#include "richtext/RtfWriter.h"
#include "util/Ansi.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>

namespace
{

// A picture is one object replacement character in the block text and vanishes here. A line break
// inside a paragraph becomes CR LF, yet the paragraph still counts as one line.
QString VisibleText(const QString &blockText)
{
    QString s = blockText;
    s.remove(QChar::ObjectReplacementCharacter);
    s.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return s;
}

// The empty paragraph Qt keeps in front of a table is structure, not text (the writer leaves it out too).
bool IsTableLeadIn(const QTextBlock &block)
{
    // The length of a block includes its paragraph separator, so an empty paragraph has length 1.
    if (block.length() > 1 || QTextCursor(block).currentTable())
        return false;
    // An empty paragraph between two tables has a table before it as well, and so counts as a
    // line.
    const QTextBlock next = block.next(), before = block.previous();
    return next.isValid() && QTextCursor(next).currentTable() &&
           !(before.isValid() && QTextCursor(before).currentTable());
}

bool HoldsPicture(const QTextBlock &block)
{
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            return true;
    return false;
}

// Stricter than IsBlank: a line of spaces is not blank here, because nothing is trimmed.
bool IsBlankLine(const QTextBlock &block)
{
    return VisibleText(block.text()).isEmpty() && !HoldsPicture(block);
}

} // namespace

bool TRichDocument::IsBlank(int skipLeading) const
{
    for (QTextBlock b = fDoc->begin(); b.isValid(); b = b.next()) {
        if (HoldsPicture(b))
            return false;
        QString text = VisibleText(b.text());
        // The characters to skip come off the first paragraph only, so with skipLeading 3 a
        // document holding just "1. " is blank.
        if (skipLeading > 0) {
            text.remove(0, skipLeading);
            skipLeading = 0;
        }
        if (!text.trimmed().isEmpty())
            return false;
    }
    return true;
}

// Copies the picture data that image formats refer to by name; text copied without it would point
// to pictures the target does not have. The range is in character positions, and a negative last
// means up to the end.
void CopyImages(const QTextDocument &from, QTextDocument &to, int first, int last)
{
    for (QTextBlock b = from.findBlock(std::max(0, first)); b.isValid() && (last < 0 || b.position() <= last);
         b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QUrl name(f.toImageFormat().name());
            const QVariant image = from.resource(QTextDocument::ImageResource, name);
            if (image.isValid())
                to.addResource(QTextDocument::ImageResource, name, image);
        }
}

// Members are initialized in the order of their declaration, so fOwned must stay declared before
// fDoc, which takes its pointer.
TRichDocument::TRichDocument() : fOwned(std::make_unique<QTextDocument>()), fDoc(fOwned.get())
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    fDoc->setDefaultFont(font);
    QTextOption option = fDoc->defaultTextOption();
    option.setTabStopDistance(rtf::TwipsToPixels(rtf::kDefaultTabTwips));
    fDoc->setDefaultTextOption(option);
}

// Borrows the document: fOwned stays empty, so the caller must keep the document alive, and its
// font and tab stops are left alone.
TRichDocument::TRichDocument(QTextDocument *document) : fDoc(document) {}

TRichDocument::~TRichDocument() = default;

void TRichDocument::Clear()
{
    fDoc->clear();
    fPage = {};
}

void TRichDocument::LoadRtf(const QByteArray &bytes, const rtf::TRtfReadOptions &options)
{
    fPage = rtf::ReadRtf(bytes, *fDoc, options).Page;
}

bool TRichDocument::LoadRtfFile(const QString &fileName, const rtf::TRtfReadOptions &options)
{
    rtf::TRtfReadResult read;
    if (!rtf::ReadRtfFile(fileName, *fDoc, options, &read))
        return false;
    // Reached only after a successful read, so a failed one keeps the old page settings.
    fPage = read.Page;
    return true;
}

QByteArray TRichDocument::SaveRtf() const
{
    return rtf::WriteRtf(*fDoc);
}

void TRichDocument::LoadFromStream(const QByteArray &bytes)
{
    if (fPlainText) {
        // Plain text brings no page settings, so those of an earlier RTF value must not stay
        // behind.
        fPage = {};
        SetText(rtf::DecodePlainText(bytes));
        return;
    }
    LoadRtf(bytes);
}

QByteArray TRichDocument::SaveToStream() const
{
    if (fPlainText)
        return UnicodeToAnsi(Text());
    return SaveRtf();
}

// Keeps the empty last paragraph that Lines drops: paragraphs "a" and "" give "a" with a CR LF
// after it here, but the single line "a" there.
QString TRichDocument::Text() const
{
    return Lines(false).join(QStringLiteral("\r\n"));
}

void TRichDocument::SetText(const QString &text)
{
    QString s = text;
    // The pairs must go first; replacing lone CRs before them would turn each CR LF into two line
    // feeds and add an empty paragraph.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    fDoc->setPlainText(s);
}

QStringList TRichDocument::Lines() const
{
    return Lines(true);
}

QStringList TRichDocument::Lines(bool dropFinalEmpty) const
{
    QStringList lines;
    for (QTextBlock b = fDoc->begin(); b.isValid(); b = b.next())
        if (!IsTableLeadIn(b))
            lines.append(VisibleText(b.text()));
    // At most one entry goes: "a", "", "" becomes "a", "".
    if (dropFinalEmpty && !lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

int TRichDocument::LineCount() const
{
    return int(Lines().size());
}

QString TRichDocument::Line(int index) const
{
    const QStringList lines = Lines();
    return index >= 0 && index < lines.size() ? lines[index] : QString();
}

void TRichDocument::AddParagraph(const QString &text)
{
    QTextCursor c(fDoc);
    c.movePosition(QTextCursor::End);
    // An empty last paragraph is filled rather than followed by another, so the first call on an
    // empty document leaves no blank line on top.
    if (!c.block().text().isEmpty())
        c.insertBlock();
    c.insertText(text);
}

QString TRichDocument::LastLine() const
{
    const QTextBlock b = LastLineBlock();
    return b.isValid() ? VisibleText(b.text()) : QString();
}

// True for the empty paragraph at the end that Lines leaves out; table lead-ins after it do not
// count as lines.
bool TRichDocument::IsDroppedFinal(const QTextBlock &block) const
{
    if (!VisibleText(block.text()).isEmpty())
        return false;
    for (QTextBlock b = block.next(); b.isValid(); b = b.next())
        if (!IsTableLeadIn(b))
            return false;
    return true;
}

QTextBlock TRichDocument::LastLineBlock() const
{
    bool final = true;
    for (QTextBlock b = fDoc->lastBlock(); b.isValid(); b = b.previous()) {
        if (IsTableLeadIn(b))
            continue;
        // Only the first counted paragraph from the end may be passed over as empty. With "a", "",
        // "" the middle one is returned, and with a single empty paragraph none is.
        if (final && VisibleText(b.text()).isEmpty()) {
            final = false;
            continue;
        }
        return b;
    }
    return {};
}

int TRichDocument::LeadingBlankLines() const
{
    int n = 0;
    for (QTextBlock b = fDoc->begin(); b.isValid(); b = b.next()) {
        if (IsTableLeadIn(b))
            continue;
        if (!IsBlankLine(b))
            return n;
        ++n;
    }
    // Every paragraph is blank: the last one is not a line.
    return std::max(0, n - 1);
}

// Starts at the last real line, so the dropped final paragraph is not counted: "a", "", "" gives
// 1.
int TRichDocument::TrailingBlankLines() const
{
    int n = 0;
    const QTextBlock last = LastLineBlock();
    for (QTextBlock b = last; b.isValid(); b = b.previous()) {
        if (IsTableLeadIn(b))
            continue;
        if (!IsBlankLine(b))
            break;
        ++n;
    }
    return n;
}

bool TRichDocument::HasLine(int index) const
{
    const QTextBlock b = index >= 0 ? LineBlock(index) : QTextBlock();
    return b.isValid() && !IsDroppedFinal(b);
}

void TRichDocument::DeleteLastLine()
{
    const QTextBlock b = LastLineBlock();
    if (b.isValid())
        DeleteLineBlock(b);
}

void TRichDocument::DeleteLine(int index)
{
    const QTextBlock b = index >= 0 ? LineBlock(index) : QTextBlock();
    if (b.isValid() && !IsDroppedFinal(b))
        DeleteLineBlock(b);
}

// Takes the text together with one paragraph separator, since removing the text alone would leave
// an empty line.
void TRichDocument::DeleteLineBlock(const QTextBlock &b)
{
    QTextCursor c(b);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    if (b.next().isValid())
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    else if (b.previous().isValid()) {
        // The last paragraph has no separator after it, so the one before it goes instead. With
        // "ab" and "cd" the second block starts at 3 and has length 3, so 2 to 5 is removed. A
        // sole paragraph is only emptied.
        c.setPosition(b.position() - 1);
        c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
    }
    c.removeSelectedText();
}

// Unlike AddParagraph, continues the last paragraph without a break; a line feed inside the text
// opens a new one.
void TRichDocument::AddLine(const QString &text)
{
    QTextCursor c(fDoc);
    c.movePosition(QTextCursor::End);
    c.insertText(text);
}

QTextBlock TRichDocument::LineBlock(int line) const
{
    int n = 0;
    // The test order matters: n grows only for paragraphs that are not table lead-ins, which keeps
    // the index in step with Lines.
    for (QTextBlock b = fDoc->begin(); b.isValid(); b = b.next())
        if (!IsTableLeadIn(b) && n++ == line)
            return b;
    return {};
}

int TRichDocument::LinePos(int line) const
{
    const QTextBlock b = line >= 0 ? LineBlock(line) : QTextBlock();
    return b.isValid() ? b.position() : -1;
}

void TRichDocument::Append(const TRichDocument &other)
{
    const QTextDocument &src = other.Document();
    if (src.isEmpty())
        return;
    CopyImages(src, *fDoc);
    QTextCursor c(fDoc);
    c.movePosition(QTextCursor::End);
    c.beginEditBlock();
    // Maps each source list to its copy here, so that items of one list stay in one list and keep
    // counting on instead of each starting a new one.
    QHash<const QTextList *, QTextList *> lists;
    bool first = true;
    // The root frame yields top-level paragraphs one by one and a table as a single frame, so
    // cells are not visited as paragraphs.
    for (QTextFrame::iterator it = src.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *frame = it.currentFrame()) {
            QTextCursor sel(const_cast<QTextDocument *>(&src));
            // One position beyond each end takes in the frame's own boundary characters; the
            // contents alone would not bring the table along.
            sel.setPosition(frame->firstPosition() - 1);
            sel.setPosition(frame->lastPosition() + 1, QTextCursor::KeepAnchor);
            c.insertFragment(QTextDocumentFragment(sel));
            c.movePosition(QTextCursor::End);
            first = true; // the paragraph after the table is already there
            continue;
        }
        const QTextBlock block = it.currentBlock();
        if (!block.isValid())
            continue;
        // The first paragraph continues the one already at the end, and gives it its format only
        // when that one is still empty, so existing text keeps its alignment and indents.
        if (!first)
            c.insertBlock(block.blockFormat(), block.charFormat());
        else if (c.block().text().isEmpty())
            c.setBlockFormat(block.blockFormat());
        first = false;
        if (const QTextList *list = block.textList()) {
            if (QTextList *mine = lists.value(list))
                mine->add(c.block());
            else
                lists.insert(list, c.createList(list->format()));
        }
        for (auto f = block.begin(); !f.atEnd(); ++f) {
            const QTextFragment frag = f.fragment();
            // Neighbouring pictures of equal format can share one fragment with one character for
            // each, hence one insertion per character.
            if (frag.charFormat().isImageFormat())
                for (qsizetype i = 0; i < frag.text().size(); ++i)
                    c.insertImage(frag.charFormat().toImageFormat());
            else
                c.insertText(frag.text(), frag.charFormat());
        }
    }
    // Leaves an empty paragraph with plain block format at the end, which the next Append fills
    // and Lines does not report.
    c.insertBlock(QTextBlockFormat(), c.charFormat());
    c.endEditBlock();
}

// Returns the number of replacements. The flags are those of QTextDocument; 0 ignores case and
// also matches inside words.
int TRichDocument::Replace(const QString &oldText, const QString &newText, bool all, int flags)
{
    if (oldText.isEmpty())
        return 0;
    int count = 0;
    QTextCursor from(fDoc);
    from.beginEditBlock();
    int position = 0;
    for (;;) {
        QTextCursor hit = fDoc->find(oldText, position, QTextDocument::FindFlags(flags));
        if (hit.isNull())
            break;
        // The replacement takes the format of the first replaced character.
        QTextCursor probe(fDoc);
        // A cursor reports the format of the character before it, so it has to stand one past the
        // start of the match.
        probe.setPosition(hit.selectionStart() + 1);
        const QTextCharFormat format = probe.charFormat();
        hit.insertText(newText, format);
        // The search goes on behind the inserted text; otherwise replacing "a" by "aa" would find
        // its own output and never end.
        position = hit.position();
        ++count;
        if (!all)
            break;
    }
    from.endEditBlock();
    return count;
}

int TRichDocument::ReplaceText(const QString &oldText, const QString &newText)
{
    return Replace(oldText, newText, false, 0);
}

int TRichDocument::ReplaceTextAll(const QString &oldText, const QString &newText)
{
    return Replace(oldText, newText, true, 0);
}

void TRichDocument::FindOrReplace(const QString &findText, const QString &replaceText, TFindReplaceOptions options,
                                  bool &result)
{
    const bool replace = options & froReplace;
    // result carries over between calls, so one search can run across several documents: once
    // something is found, later searches return at once, while replacing still goes through each
    // document.
    if (!replace && result)
        return;
    int flags = 0;
    if (options & froWholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (options & froMatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (findText.isEmpty())
        return;
    if (replace) {
        if (Replace(findText, replaceText, true, flags) > 0)
            result = true;
        return;
    }
    // result is false on arrival here, so a miss can overwrite it without losing an earlier hit.
    // The replace branch only ever raises it.
    result = !fDoc->find(findText, 0, QTextDocument::FindFlags(flags)).isNull();
}

QString TRichDocument::FindOrReplaceText(const QString &text, const QString &findText, const QString &replaceText,
                                         TFindReplaceOptions options, bool &result)
{
    const bool replace = options & froReplace;
    if ((!replace && result) || findText.isEmpty())
        return text;
    // Escaping makes the search text literal: "a.b" does not match "axb".
    QString pattern = QRegularExpression::escape(findText);
    // A neighbouring blank is looked at, not taken, so "cat cat" has two whole-word matches.
    if (options & froWholeWord)
        pattern = QStringLiteral("(?<=^| )") + pattern + QStringLiteral("(?= |$)");
    QRegularExpression re(pattern, options & froMatchCase ? QRegularExpression::NoPatternOption
                                                          : QRegularExpression::CaseInsensitiveOption);
    if (!re.match(text).hasMatch())
        return text;
    result = true;
    if (!replace)
        return text;
    // The replacement is literal text, never a pattern with references.
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies the stretch between two matches. For "a cat" with "cat" to "dog" the match is 2
        // to 5: "a " is copied, "dog" added, and the rest after 5 is empty.
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += replaceText;
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// Formatting and pictures do not count, since Text drops both; an additional empty paragraph at
// the end does make a difference.
bool TRichDocument::VisibleTextEquals(const TRichDocument &other) const
{
    return Text() == other.Text();
}
