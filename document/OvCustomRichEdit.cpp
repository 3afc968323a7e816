/*
 * Gives a QTextEdit the interface of a rich edit control: lines, character and paragraph
 * attributes, selection by position, and loading and saving through fRich, which works on the same
 * document. The attribute classes hold no formatting of their own; they read it from the cursor or
 * document and write it back, converting between points and pixels. Execute edits a copy of the
 * text in a separate window and takes it back only when it was accepted and changed. While that
 * window is open, fRichEditForm points to it, and the picture commands act on its editor. Typing
 * and pasting are each held to fMaxLength at their own entry point.
 */
#include "document/OvCustomRichEdit.h"

#include "data/Colours.h"
#include "document/RichEditForm.h"
#include "richtext/RichTextFieldHelpers.h"
#include "richtext/RtfFormat.h"
#include "shell/BaseForm.h"
#include "shell/UIHelpers.h"
#include "util/OvPathFunctions.h"
#include "util/SysUtils.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCryptographicHash>
#include <QFocusEvent>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace
{

// A point is 1/72 inch and a pixel is taken as 1/96 inch, so 24 pixels are 18 points.
constexpr double kPointsPerPixel = 72.0 / 96.0;
constexpr int kBulletIndentPoints = 18;

int PixelsToPoints(double pixels)
{
    return int(DelphiRound(pixels * kPointsPerPixel));
}

double PointsToPixels(double points)
{
    return points / kPointsPerPixel;
}

// The blocks from the selection's first paragraph to its last (the caret's paragraph without a selection).
template <typename F> void ForEachSelectedBlock(const QTextCursor &cursor, F &&f)
{
    QTextDocument *doc = cursor.document();
    QTextBlock block = doc->findBlock(cursor.selectionStart());
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    // The last block is compared after f has run, so it is formatted too, and a caret without a
    // selection gives exactly one call. A selection that ends at the very start of a paragraph
    // includes that paragraph.
    for (; block.isValid(); block = block.next()) {
        f(block);
        if (block == last)
            break;
    }
}

// Replaces the block's whole format instead of merging into it, so callers start from
// b.blockFormat() and change only what they mean to; an empty format would wipe alignment, margins
// and tabs.
void SetBlockFormat(QTextBlock block, const QTextBlockFormat &format)
{
    QTextCursor c(block);
    c.setBlockFormat(format);
}

bool FocusReasonCounts(Qt::FocusReason reason)
{
    // Switching windows or opening a menu gives the focus back without the user entering the control.
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

// --- lines ---

int TRichEditLines::Count() const
{
    return fEdit.RichDocument().LineCount();
}

QString TRichEditLines::Strings(int index) const
{
    return fEdit.RichDocument().Line(index);
}

void TRichEditLines::SetStrings(int index, const QString &text)
{
    if (index < 0 || index >= Count())
        return;
    QTextCursor c(fEdit.document()->findBlockByNumber(index));
    // Selects the text without its paragraph mark, so the insertion replaces this line and leaves
    // the next one separate.
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(text);
}

void TRichEditLines::Add(const QString &text)
{
    fEdit.RichDocument().AddParagraph(text);
}

void TRichEditLines::Insert(int index, const QString &text)
{
    if (index >= Count()) {
        Add(text);
        return;
    }
    QTextCursor c(fEdit.document()->findBlockByNumber(std::max(0, index)));
    // The new text goes in front of the old line, and the block inserted after it pushes the old
    // line down. A negative index counts as 0.
    c.insertText(text);
    c.insertBlock();
}

void TRichEditLines::Delete(int index)
{
    fEdit.RichDocument().DeleteLine(index);
}

void TRichEditLines::Clear()
{
    fEdit.Clear();
}

int TRichEditLines::IndexOf(const QString &text) const
{
    const QStringList lines = ToStringList();
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TRichEditLines::Text() const
{
    return fEdit.Text();
}

void TRichEditLines::SetText(const QString &text)
{
    fEdit.SetText(text);
}

QStringList TRichEditLines::ToStringList() const
{
    return fEdit.RichDocument().Lines();
}

void TRichEditLines::LoadFromStream(const QByteArray &stream)
{
    fEdit.RichDocument().LoadFromStream(stream);
    // Undo must not lead back to the text from before the load, and the modified flag should
    // report only later edits.
    fEdit.document()->clearUndoRedoStacks();
    fEdit.document()->setModified(false);
}

QByteArray TRichEditLines::SaveToStream() const
{
    return fEdit.RichDocument().SaveToStream();
}

// --- character attributes ---

QTextCharFormat TTextAttributes::Current() const
{
    if (fScope == TScope::Default) {
        QTextCursor c(fEdit.document());
        // charFormat() describes the character before the cursor, so the cursor has to step over
        // the first character to read its format.
        c.movePosition(QTextCursor::NextCharacter);
        return c.charFormat();
    }
    const QTextCursor cursor = fEdit.textCursor();
    // With only a caret, the format for the next typed character counts; it may have been changed
    // without any text having it yet.
    if (!cursor.hasSelection())
        return fEdit.currentCharFormat();
    QTextCursor c(fEdit.document());
    c.setPosition(cursor.selectionStart());
    // For a mixed selection the first selected character speaks for the whole. As above, the
    // cursor must stand behind it.
    c.movePosition(QTextCursor::NextCharacter);
    return c.charFormat();
}

void TTextAttributes::Merge(const QTextCharFormat &format)
{
    // The default scope reaches three places: the text already there, the document's default font,
    // and the format for what is typed next. Leaving one out would let old and new text differ.
    if (fScope == TScope::Default) {
        QTextCursor c(fEdit.document());
        c.select(QTextCursor::Document);
        c.mergeCharFormat(format);
        QFont font = fEdit.document()->defaultFont();
        // Properties set in the format win and the rest come from the present default font, so a
        // change of size alone keeps the family.
        font = format.font().resolve(font);
        fEdit.document()->setDefaultFont(font);
        fEdit.mergeCurrentCharFormat(format);
        return;
    }
    // With a selection this formats it; without one it is the format of what is typed next.
    fEdit.mergeCurrentCharFormat(format);
}

QString TTextAttributes::Name() const
{
    const QStringList families = Current().fontFamilies().toStringList();
    return families.isEmpty() ? fEdit.document()->defaultFont().family() : families.first();
}

void TTextAttributes::SetName(const QString &name)
{
    QTextCharFormat f;
    f.setFontFamilies({name});
    Merge(f);
}

double TTextAttributes::SizeF() const
{
    const double size = Current().fontPointSize();
    // A size of 0 means the text has none of its own and is shown in the default font's size.
    return size > 0 ? size : fEdit.document()->defaultFont().pointSizeF();
}

int TTextAttributes::Size() const
{
    return int(DelphiRound(SizeF()));
}

void TTextAttributes::SetSize(int size)
{
    SetSizeF(size);
}

void TTextAttributes::SetSizeF(double size)
{
    if (size <= 0)
        return;
    QTextCharFormat f;
    f.setFontPointSize(size);
    Merge(f);
}

int TTextAttributes::Style() const
{
    const QTextCharFormat f = Current();
    int style = 0;
    if (f.fontWeight() >= QFont::Bold)
        style |= fsBold;
    if (f.fontItalic())
        style |= fsItalic;
    if (f.fontUnderline())
        style |= fsUnderline;
    if (f.fontStrikeOut())
        style |= fsStrikeOut;
    return style;
}

void TTextAttributes::SetStyle(int style)
{
    // All four properties are set each time, so a flag missing from style is switched off. To
    // change one flag, combine it with Style() first, as keyPressEvent does.
    QTextCharFormat f;
    f.setFontWeight((style & fsBold) ? QFont::Bold : QFont::Normal);
    f.setFontItalic((style & fsItalic) != 0);
    f.setFontUnderline((style & fsUnderline) != 0);
    f.setFontStrikeOut((style & fsStrikeOut) != 0);
    Merge(f);
}

TColor TTextAttributes::Color() const
{
    const QTextCharFormat f = Current();
    // Text without a foreground brush has no colour of its own and is reported as black.
    if (f.foreground().style() == Qt::NoBrush)
        return clBlack;
    return QColorToTColor(f.foreground().color());
}

void TTextAttributes::SetColor(TColor color)
{
    QTextCharFormat f;
    // These values name no fixed colour. An explicit black is merged, because leaving the
    // foreground out would keep the colour the text had before.
    if (color == clDefault || color == clWindowText || color == clNone)
        f.setForeground(QBrush(Qt::black));
    else
        f.setForeground(TColorToQColor(color));
    Merge(f);
}

int TTextAttributes::Charset() const
{
    return Current().property(rtf::FontCharset).toInt();
}

void TTextAttributes::Assign(const TFont &font)
{
    Merge(FormatOf(font));
}

QTextCharFormat TTextAttributes::FormatOf(const TFont &font)
{
    QTextCharFormat f;
    f.setFontFamilies({font.Name});
    // Without a positive size the format carries none, and merging it leaves the text's size as it
    // is.
    if (font.Size > 0)
        f.setFontPointSize(font.Size);
    f.setFontWeight(font.Bold() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(font.Italic());
    f.setFontUnderline(font.Underline());
    f.setFontStrikeOut(font.StrikeOut());
    if (font.Color == clDefault || font.Color == clWindowText || font.Color == clNone)
        f.setForeground(QBrush(Qt::black));
    else
        f.setForeground(TColorToQColor(font.Color));
    // The default character set is stored as 0, the value Charset() also returns for text without
    // this property.
    f.setProperty(rtf::FontCharset, font.Charset == DEFAULT_CHARSET ? 0 : font.Charset);
    return f;
}

// --- paragraph attributes ---

TAlignment TParaAttributes::Alignment() const
{
    // Read from the caret's paragraph alone, even when several are selected. Whatever is neither
    // centred nor right-aligned, justified text included, is reported as left.
    const Qt::Alignment a = fEdit.textCursor().blockFormat().alignment();
    if (a & Qt::AlignHCenter)
        return taCenter;
    if (a & Qt::AlignRight)
        return taRightJustify;
    return taLeftJustify;
}

void TParaAttributes::SetAlignment(TAlignment alignment)
{
    const Qt::Alignment a = alignment == taCenter         ? Qt::AlignHCenter
                            : alignment == taRightJustify ? Qt::AlignRight
                                                          : Qt::AlignLeft;
    ForEachSelectedBlock(fEdit.textCursor(), [&](const QTextBlock &b) {
        QTextBlockFormat f = b.blockFormat();
        // AlignAbsolute keeps left and right as they are; without it Qt swaps them in
        // right-to-left paragraphs.
        f.setAlignment(a | Qt::AlignAbsolute);
        SetBlockFormat(b, f);
    });
}

int TParaAttributes::FirstIndent() const
{
    const QTextBlockFormat f = fEdit.textCursor().blockFormat();
    // The first indent is where the first line starts, and the left indent is how far the other
    // lines stand in from there. Qt instead stores the margin of the other lines and the first
    // line's offset from it. A margin of 48 pixels with an offset of -24 gives a first indent of
    // 24 pixels (18 points) and a left indent of 18 points.
    return PixelsToPoints(f.leftMargin() + f.textIndent());
}

int TParaAttributes::LeftIndent() const
{
    return PixelsToPoints(-fEdit.textCursor().blockFormat().textIndent());
}

int TParaAttributes::RightIndent() const
{
    return PixelsToPoints(fEdit.textCursor().blockFormat().rightMargin());
}

void TParaAttributes::SetFirstIndent(int points)
{
    ForEachSelectedBlock(fEdit.textCursor(), [&](const QTextBlock &b) {
        QTextBlockFormat f = b.blockFormat();
        const double left = -f.textIndent();
        // The distance between the first and the other lines is kept, so the margin has to move
        // along. From margin 48 and offset -24, a first indent of 36 points (48 pixels) gives
        // margin 72 with the offset unchanged.
        rtf::SetIndents(f, std::max(0.0, PointsToPixels(points) + left), f.textIndent());
        SetBlockFormat(b, f);
    });
}

void TParaAttributes::SetLeftIndent(int points)
{
    ForEachSelectedBlock(fEdit.textCursor(), [&](const QTextBlock &b) {
        QTextBlockFormat f = b.blockFormat();
        // Here the first line stays where it is and the others move. From margin 48 and offset
        // -24, a left indent of 36 points gives margin 72 and offset -48, and the first line still
        // starts at 24 pixels.
        const double first = f.leftMargin() + f.textIndent();
        const double left = PointsToPixels(points);
        rtf::SetIndents(f, std::max(0.0, first + left), -left);
        SetBlockFormat(b, f);
    });
}

void TParaAttributes::SetRightIndent(int points)
{
    ForEachSelectedBlock(fEdit.textCursor(), [&](const QTextBlock &b) {
        QTextBlockFormat f = b.blockFormat();
        f.setRightMargin(std::max(0.0, PointsToPixels(points)));
        SetBlockFormat(b, f);
    });
}

TNumberingStyle TParaAttributes::Numbering() const
{
    const QTextList *list = fEdit.textCursor().currentList();
    // A list of whatever style is reported as a bullet.
    return list ? nsBullet : nsNoNumbering;
}

void TParaAttributes::SetNumbering(TNumberingStyle numbering)
{
    QTextCursor cursor = fEdit.textCursor();
    // Groups the list change and the paragraph changes into one undo step.
    cursor.beginEditBlock();
    if (numbering == nsBullet) {
        // A caret already in a list keeps that list, so setting bullets again does not start a new
        // one.
        if (!cursor.currentList()) {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::ListDisc);
            // The list adds no indent of its own; the paragraph margins alone decide where the
            // text stands.
            lf.setIndent(0);
            cursor.createList(lf);
        }
        // The bullet stands in front of the first line, so a paragraph that starts at the edge moves in to make
        // room for it, as in a word processor.
        ForEachSelectedBlock(cursor, [&](const QTextBlock &b) {
            QTextBlockFormat f = b.blockFormat();
            const double first = f.leftMargin() + f.textIndent();
            if (first < PointsToPixels(kBulletIndentPoints)) {
                // Moves the whole paragraph until its first line starts at 24 pixels and keeps the
                // offset between its lines. A margin of 12 with no offset becomes 12 + 24 - 12 =
                // 24.
                rtf::SetIndents(f, f.leftMargin() + PointsToPixels(kBulletIndentPoints) - first, f.textIndent());
                SetBlockFormat(b, f);
            }
        });
    } else {
        ForEachSelectedBlock(cursor, [&](const QTextBlock &b) {
            if (QTextList *list = b.textList())
                list->remove(b);
            // Read only after the removal, because remove() changes the block's format itself. The
            // margins are not moved back, so room made for a bullet stays.
            QTextBlockFormat f = b.blockFormat();
            f.setObjectIndex(-1);
            SetBlockFormat(b, f);
        });
    }
    cursor.endEditBlock();
}

int TParaAttributes::TabCount() const
{
    return int(fEdit.textCursor().blockFormat().tabPositions().size());
}

void TParaAttributes::SetTabCount(int count)
{
    count = std::clamp(count, 0, kMaxTabs);
    ForEachSelectedBlock(fEdit.textCursor(), [&](const QTextBlock &b) {
        QTextBlockFormat f = b.blockFormat();
        QList<QTextOption::Tab> tabs = rtf::StopsFromMargin(f);
        while (tabs.size() > count)
            tabs.removeLast();
        while (tabs.size() < count) {
            const double last = tabs.isEmpty() ? 0 : tabs.last().position;
            // Added stops follow the last one at steps of 36 points (48 pixels): a paragraph with
            // one stop at 48 that is to have three gets 96 and 144.
            tabs.append(QTextOption::Tab(last + PointsToPixels(36), QTextOption::LeftTab));
        }
        rtf::SetStopsFromMargin(f, tabs);
        SetBlockFormat(b, f);
    });
}

int TParaAttributes::Tab(int index) const
{
    const QList<QTextOption::Tab> tabs = rtf::StopsFromMargin(fEdit.textCursor().blockFormat());
    // An index without a stop gives 0.
    return index >= 0 && index < tabs.size() ? PixelsToPoints(tabs[index].position) : 0;
}

void TParaAttributes::SetTab(int index, int points)
{
    if (index < 0 || index >= kMaxTabs)
        return;
    ForEachSelectedBlock(fEdit.textCursor(), [&](const QTextBlock &b) {
        QTextBlockFormat f = b.blockFormat();
        QList<QTextOption::Tab> tabs = rtf::StopsFromMargin(f);
        // Stops missing before the index are filled in at position 0. Setting index 2 to 72 points
        // in a paragraph without stops gives 0, 0 and 96 pixels.
        while (tabs.size() <= index)
            tabs.append(QTextOption::Tab(0, QTextOption::LeftTab));
        tabs[index].position = PointsToPixels(points);
        rtf::SetStopsFromMargin(f, tabs);
        SetBlockFormat(b, f);
    });
}

// --- the control ---

TOvCustomRichEdit::TOvCustomRichEdit(QWidget *owner) : QTextEdit(owner), fRich(document())
{
    // The prompts are shared by the whole program, so a static variable has them installed once,
    // when the first control is created.
    static const bool promptsInstalled = [] {
        InstallPictureCheckPrompts();
        return true;
    }();
    (void)promptsInstalled;
    SetDocumentDefaults();
    connect(this, &QTextEdit::textChanged, this, [this] {
        // The handler is looked up at each change, so it can be set, replaced or cleared after
        // construction.
        if (fOnChange)
            fOnChange(this);
    });
}

TOvCustomRichEdit::~TOvCustomRichEdit() = default;

void TOvCustomRichEdit::SetDocumentDefaults()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    setFont(font);
    document()->setDefaultFont(font);
    QTextOption option = document()->defaultTextOption();
    option.setTabStopDistance(rtf::TwipsToPixels(rtf::kDefaultTabTwips));
    document()->setDefaultTextOption(option);
    setTabStopDistance(rtf::TwipsToPixels(rtf::kDefaultTabTwips));
}

QString TOvCustomRichEdit::Text() const
{
    return fRich.Text();
}

void TOvCustomRichEdit::SetText(const QString &text)
{
    fRich.SetText(text);
}

void TOvCustomRichEdit::Clear()
{
    fRich.Clear();
}

int TOvCustomRichEdit::SelStart() const
{
    return textCursor().selectionStart();
}

void TOvCustomRichEdit::SetSelStart(int position)
{
    QTextCursor c = textCursor();
    // Moving the caret drops the selection, so the start has to be set before the length.
    // Positions outside the text go to its nearest end.
    c.setPosition(std::clamp(position, 0, TextLength()));
    setTextCursor(c);
}

int TOvCustomRichEdit::SelLength() const
{
    const QTextCursor c = textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void TOvCustomRichEdit::SetSelLength(int length)
{
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    c.setPosition(start);
    // The anchor stays at the start and the caret goes to the end. In a text of 10 characters,
    // start 8 with length 5 selects up to 10; a negative length selects nothing.
    c.setPosition(std::clamp(start + std::max(0, length), 0, TextLength()), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QString TOvCustomRichEdit::SelText() const
{
    QString s = textCursor().selectedText();
    // Qt puts this character in the text in place of a picture. Together with the two-character
    // line ends made below, it means the result's length can differ from SelLength().
    s.remove(QChar::ObjectReplacementCharacter);
    s.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    s.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return s;
}

void TOvCustomRichEdit::SetSelText(const QString &text)
{
    QString s = text;
    // The pairs must go first: replacing a lone "\r" before them would turn each "\r\n" into two
    // line breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextCursor c = textCursor();
    c.insertText(s);
    setTextCursor(c);
}

int TOvCustomRichEdit::TextLength() const
{
    // Qt also counts the final paragraph mark, so an empty document has a character count of 1 and
    // a length of 0.
    return std::max(0, document()->characterCount() - 1);
}

int TOvCustomRichEdit::FindText(const QString &text, int start, int length, int findFlags) const
{
    if (text.isEmpty())
        return -1;
    // The backward flag is masked out, so the search runs forward from start whatever the caller
    // passes.
    const QTextCursor found =
        document()->find(text, std::max(0, start), QTextDocument::FindFlags(findFlags & ~QTextDocument::FindBackward));
    if (found.isNull())
        return -1;
    // A match has to end within the range; a negative length sets no limit. Looking at the first
    // match is enough, since later ones end further on.
    if (length >= 0 && found.selectionEnd() > start + length)
        return -1;
    return found.selectionStart();
}

void TOvCustomRichEdit::LoadFromStream(const QByteArray &stream)
{
    LoadRichEditFromStream(fRich, stream);
    document()->clearUndoRedoStacks();
    document()->setModified(false);
}

QByteArray TOvCustomRichEdit::SaveToStream() const
{
    QByteArray bytes;
    SaveRichEditToStream(fRich, bytes);
    return bytes;
}

void TOvCustomRichEdit::LoadFromField(const TField &field)
{
    LoadRichEditFromField(fRich, field);
    document()->clearUndoRedoStacks();
    document()->setModified(false);
}

void TOvCustomRichEdit::SaveToField(TField &field) const
{
    WriteBlobField(field, SaveToStream());
}

void TOvCustomRichEdit::InsertPicture(const QImage &image)
{
    if (image.isNull())
        return;
    // A new picture is named after its pixels, so the same picture inserted twice shares one resource.
    const QByteArray bits(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(bits);
    // The size is hashed as well because equal bytes can have different shapes: 2 x 8 and 4 x 4
    // pixels of 32 bits both take 64 bytes.
    hash.addData(QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height()));
    const QString name = QStringLiteral("newpict:") + QString::fromLatin1(hash.result().toHex());
    // The image format below holds only the name, so the pixels must be in the document under that
    // name to be drawn.
    document()->addResource(QTextDocument::ImageResource, QUrl(name), QVariant(image));
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(image.width());
    f.setHeight(image.height());
    QTextCursor c = textCursor();
    c.insertImage(f);
    setTextCursor(c);
}

bool TOvCustomRichEdit::Execute()
{
    TRichEditForm form(window());
    form.setWindowTitle(fEditorCaption.isEmpty() ? QStringLiteral("Edit Rich Text") : fEditorCaption);
    TOvCustomRichEdit &inner = form.RichEdit1();
    // The plain text setting is passed on before the content is loaded. LoadFromStream then clears
    // the modified flag, which lets the check after the dialog tell whether the copy was edited.
    inner.SetPlainText(PlainText());
    inner.LoadFromStream(fRich.SaveRtf());
    inner.setFont(font());
    inner.SetMaxLength(fMaxLength);
    inner.SetSpellLanguage(fSpellLanguage);
    form.SetEditorReadOnly(ReadOnly());
    DoCreateDialog(form);
    const int result = DialogService().ExecDialog(form);
    DoCloseDialog(form);
    // Cancelled, read-only and unchanged all leave this control's text as it was and return false.
    if (result != mrOK || ReadOnly() || !inner.document()->isModified())
        return false;
    fRich.LoadRtf(inner.RichDocument().SaveRtf());
    document()->setModified(true);
    return true;
}

void TOvCustomRichEdit::DoCreateDialog(TRichEditForm &form)
{
    // Valid only while the dialog is open: the form is a local variable of Execute, and
    // DoCloseDialog clears the pointer before the form is destroyed.
    fRichEditForm = &form;
    form.AddInsertPictureItem([this] { InsertPictureClick(); });
    form.SetPasteHandler([this] { PasteClick(); });
    form.setMinimumSize(640, 440);
    form.RichEdit1().SetOnActivate(fOnActivate);
    form.SetShowButtons(fShowButtons);
}

void TOvCustomRichEdit::DoCloseDialog(TRichEditForm &)
{
    fRichEditForm = nullptr;
}

void TOvCustomRichEdit::PasteClick()
{
    if (!fRichEditForm)
        return;
    TOvCustomRichEdit &inner = fRichEditForm->RichEdit1();
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    // Only pictures take the route with the size check; other content is pasted directly.
    if (mime && mime->hasImage())
        PasteWithSizeCheck(inner);
    else
        inner.paste();
}

void TOvCustomRichEdit::PasteWithSizeCheck(TOvCustomRichEdit &edit)
{
    const TCompressSettings settings = TLargeContentPolicy::Get();
    if (!PictureCheckActive(settings)) {
        edit.paste();
        return;
    }
    // What is measured is the size of the whole text as RTF with the picture in it, so the paste
    // has to happen first. The text and the number of undo steps are noted beforehand to allow a
    // way back.
    const QByteArray backup = edit.RichDocument().SaveRtf();
    const int undoSteps = edit.document()->availableUndoSteps();
    edit.paste();
    const QByteArray after = edit.RichDocument().SaveRtf();
    if (CheckPictureSize(settings, after.size(), QString()))
        return;
    // Undo keeps the user's earlier undo steps; the backup is the fallback when the paste cannot be undone.
    while (edit.document()->availableUndoSteps() > undoSteps)
        edit.document()->undo();
    if (edit.RichDocument().SaveRtf() != backup) {
        edit.RichDocument().LoadRtf(backup);
        // The remaining undo steps belong to the content that was just replaced.
        edit.document()->clearUndoRedoStacks();
    }
}

void TOvCustomRichEdit::InsertPictureClick()
{
    if (!fRichEditForm)
        return;
    TFileRequest request;
    request.Kind = TFileDialogKind::Open;
    request.Title = QStringLiteral("Insert Picture");
    request.InitialDir = PathDecode(QStringLiteral("%MyPictures%"));
    request.Filter = QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif);;PNG (*.png);;JPEG (*.jpg *.jpeg);;"
                                    "Bitmap (*.bmp);;GIF (*.gif);;All files (*)");
    request.Owner = fRichEditForm;
    const TFileAnswer answer = DialogService().ChooseFile(request);
    if (!answer.Accepted || answer.Files.isEmpty())
        return;
    QImageReader reader(answer.Files.first());
    // Applies the orientation stored in the file, so a photo taken sideways comes in upright.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        // What the program's error handler would show for the exception, without leaving the editor.
        TfrmBase::MessageDlg(
            QStringLiteral("Cannot load the picture %1: %2").arg(answer.Files.first(), reader.errorString()), mtError,
            QString(), nullptr, mbOK);
        return;
    }
    // The picture reaches the editor by way of the clipboard and so passes the same size check as
    // a pasted one. This replaces what the user had on the clipboard.
    if (!ScalePictureToClipboard(picture, true))
        return;
    PasteWithSizeCheck(fRichEditForm->RichEdit1());
}

void TOvCustomRichEdit::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    // The base class has handled the event by now, so the cursor and its blinking stay right even
    // when the handlers below are skipped.
    if (!FocusReasonCounts(event->reason()))
        return;
    if (fOnEnter)
        fOnEnter(this);
    if (fOnActivate)
        fOnActivate(this);
    emit Activated(this);
}

void TOvCustomRichEdit::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    if (FocusReasonCounts(event->reason()) && fOnExit)
        fOnExit(this);
}

void TOvCustomRichEdit::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && !fWantReturns) {
        // An ignored key goes on to the parent widget, where a dialog can use it for its default
        // button.
        event->ignore();
        return;
    }
    // The usual formatting keys switch bold, italic or underline of the selection (or of what is typed next). A
    // window that binds the keys to commands of its own (the "Edit Rich Text" window) keeps them: its shortcut
    // comes first.
    if (event->modifiers() == Qt::ControlModifier && !isReadOnly() && !PlainText()) {
        const int flag = event->key() == Qt::Key_B   ? fsBold
                         : event->key() == Qt::Key_I ? fsItalic
                         : event->key() == Qt::Key_U ? fsUnderline
                                                     : 0;
        if (flag) {
            // Flips one flag and keeps the others: bold and italic with Ctrl+B leaves italic.
            // Style() reads the first selected character, so a mixed selection follows that one.
            fSelAttributes.SetStyle(fSelAttributes.Style() ^ flag);
            event->accept();
            return;
        }
    }
    if (fMaxLength > 0 && !isReadOnly()) {
        const QString text = event->text();
        // Backspace, arrows and other keys without printable text pass, so a full text can still
        // be edited and shortened.
        const bool inserts = isReturn || (!text.isEmpty() && text.at(0).isPrint());
        // Typing replaces the selection, so its length is taken off first. At a limit of 10 with
        // 10 characters, a key is refused without a selection (11) but accepted with one character
        // selected (10).
        if (inserts && TextLength() - SelLength() + std::max<qsizetype>(1, text.size()) > fMaxLength) {
            QApplication::beep();
            event->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

bool TOvCustomRichEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source && (source->hasImage() || QTextEdit::canInsertFromMimeData(source));
}

void TOvCustomRichEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source || isReadOnly())
        return;
    QTextCursor group = textCursor();
    const int undoSteps = document()->availableUndoSteps();
    // Makes replacing the selection and inserting the content one undo step.
    group.beginEditBlock();
    // Tested before the picture case, so a plain text control takes only the text of what is
    // pasted.
    if (PlainText())
        insertPlainText(source->text());
    else if (source->hasImage())
        InsertPicture(qvariant_cast<QImage>(source->imageData()));
    else
        QTextEdit::insertFromMimeData(source);
    group.endEditBlock();
    // The length is known only after the insertion. Content that is too long is taken back whole,
    // not cut to fit, by undoing until the earlier number of steps is reached.
    if (fMaxLength > 0 && TextLength() > fMaxLength) {
        QApplication::beep();
        while (document()->availableUndoSteps() > undoSteps)
            document()->undo();
    }
}

void InstallPictureCheckPrompts()
{
    TPictureCheckPrompts prompts;
    prompts.Confirm = [](const QString &text) {
        // Only Yes confirms; No, or closing the message with another result, counts as a refusal.
        return TfrmBase::MessageDlg(text, mtConfirmation, QString(), nullptr, TMsgDlgButtons(mbYes) | mbNo) == mrYes;
    };
    prompts.Inform = [](const QString &text) { TfrmBase::MessageDlg(text, mtInformation, QString(), nullptr, mbOK); };
    SetPictureCheckPrompts(std::move(prompts));
}
