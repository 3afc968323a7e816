/*
 * Works on RTF held in byte arrays, plus a few small helpers for borders, files and digit text.
 * The rich-text functions load the bytes into a TRichDocument, work on its plain text or through a
 * cursor, and save back to the same bytes when they change something. Item labels are built by
 * ItemNumberString and found again by RichTextNumberLength, on which reading, renumbering and the
 * blank test rest. Both sides split the separator with SplitSeparator, so a label must be read
 * with the separator it was made with.
 */
#include "richtext/THOSCETools.h"

#include "richtext/RichTextFieldHelpers.h"
#include "richtext/RtfFormat.h"
#include "util/Exceptions.h"
#include "util/StringList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

namespace
{

const QString kOpeningBrackets = QStringLiteral("(<[{");

bool IsWordBreak(QChar c)
{
    return QStringLiteral(" ,.:?").contains(c);
}

// The separator without an opening bracket in front; the bracket, when there is one, in `bracket`.
QString SplitSeparator(const QString &separator, QString *bracket)
{
    // Blanks are ignored only while looking for the bracket and stay in the rest. "()" gives
    // bracket "(" and rest ")", so number 3 becomes "(3)".
    const QString trimmed = separator.trimmed();
    if (!trimmed.isEmpty() && kOpeningBrackets.contains(trimmed[0])) {
        QString rest = separator;
        rest.remove(rest.indexOf(trimmed[0]), 1);
        if (bracket)
            *bracket = trimmed[0];
        return rest;
    }
    if (bracket)
        bracket->clear();
    return separator;
}

} // namespace

TfrmDummyChild::TfrmDummyChild() = default;

TfrmDummyChild &TfrmDummyChild::Instance()
{
    // A function-local static, so every caller shares one set of documents.
    static TfrmDummyChild instance;
    return instance;
}

void TfrmDummyChild::FindReplace(QByteArray &text, const QString &findText, const QString &withText,
                                 TFindReplaceOptions options, bool &result)
{
    // A search adds to what the caller already has: once result is true, further calls return at
    // once, so one flag can run over several texts. In replace mode result is only ever raised to
    // true, never reset, so the caller must initialise it.
    const bool replace = options & froReplace;
    if (!replace && result)
        return;
    TRichDocument edit;
    LoadRichEditFromStream(edit, text);
    bool replaced = false;
    edit.FindOrReplace(findText, withText, options, replace ? replaced : result);
    if (replace && replaced) {
        result = true;
        SaveRichEditToStream(edit, text);
    }
}

QString TfrmDummyChild::GetTextLine(const QByteArray &text, int aSize, TTextLineOptions options)
{
    QString result;
    // Loads into the shared document, so whatever a caller of RichEdit() had there is gone
    // afterwards.
    LoadRichEditFromStream(fRichEdit, text);
    if (fRichEdit.LineCount() == 0)
        return result;
    QString s = fRichEdit.Text().trimmed();
    if (options & tloTabsToSpaces)
        s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // Passes over blank pieces until one has visible text. Tabs not turned into spaces above also
    // end a piece.
    while (!s.isEmpty() && result.trimmed().isEmpty()) {
        qsizetype cut = s.indexOf(QLatin1Char('\t'));
        if (cut < 0)
            cut = s.indexOf(QLatin1Char('\r'));
        result = cut < 0 ? s : s.left(cut);
        if (result.trimmed().isEmpty())
            s = cut < 0 ? QString() : s.mid(cut + 1);
    }
    // The added blank is a word break, so the chopping loop below stops at once and the last word
    // survives; the final trim takes the blank off again.
    if (aSize == 0 || result.size() <= aSize) {
        result += QLatin1Char(' ');
    } else if (IsWordBreak(result[aSize])) {
        result = result.left(aSize + 1);
    } else if ((options & tloTrailingDots) && result.size() - aSize > 3 && aSize > 3) {
        // Three characters are given up for the dots. A dot counts as a word break, so the loop
        // below leaves this result alone, even when the cut falls inside a word.
        QString head = result.left(aSize - 3);
        while (head.endsWith(QLatin1Char(' ')))
            head.chop(1);
        result = head + QStringLiteral("...");
    } else {
        result = result.left(aSize);
    }
    // Drops a word cut in half: "Heart rate" with aSize 7 is first "Heart r", then "Heart " and,
    // trimmed, "Heart".
    while (!result.isEmpty() && !IsWordBreak(result.back()))
        result.chop(1);
    return result.trimmed();
}

bool RichTextEqual(const QByteArray &first, const QByteArray &second)
{
    auto visible = [](const QByteArray &bytes) {
        try {
            TRichDocument doc;
            LoadRichEditFromStream(doc, bytes);
            return doc.Text();
        } catch (const std::exception &) {
            // An unreadable stream becomes empty text, so two unreadable streams compare equal.
            return QString();
        }
    };
    return visible(first) == visible(second);
}

// Packs the sides into bits: left and top give 1 + 4 = 5. An empty border gives 0.
int BorderToColumn(TBorder border)
{
    int value = 0;
    if (border.Contains(bsLeft))
        value |= 1;
    if (border.Contains(bsRight))
        value |= 2;
    if (border.Contains(bsTop))
        value |= 4;
    if (border.Contains(bsBottom))
        value |= 8;
    // The default flag counts only when no side is set, so 16 is never mixed with side bits here.
    if (value == 0 && border.Contains(bsDefault))
        value = 16;
    return value;
}

TBorder ColumnToBorder(int value)
{
    // Bit 16 wins over any side bits stored with it.
    if (value & 16)
        return TBorder{bsDefault};
    TBorder b;
    if (value & 1)
        b.Include(bsLeft);
    if (value & 2)
        b.Include(bsRight);
    if (value & 4)
        b.Include(bsTop);
    if (value & 8)
        b.Include(bsBottom);
    return b;
}

bool RectIsEmpty(const TRect &rect)
{
    return rect.Left == 0 && rect.Top == 0 && rect.Right == 0 && rect.Bottom == 0;
}

void ClearRect(TRect &rect)
{
    rect = TRect{};
}

void DeleteFileList(const TStringList &list, const QString &folder)
{
    for (int i = 0; i < list.Count(); ++i) {
        QString name = list[i];
        if (name.isEmpty())
            continue;
        if (QDir::isRelativePath(name) && !folder.isEmpty())
            name = folder + name;
        // Folders and names that do not exist are passed over.
        if (QFileInfo(name).isFile())
            QFile::remove(name);
    }
}

void DeleteFilesByMask(const QString &mask)
{
    const QFileInfo info(mask);
    // A mask without a slash names no folder and deletes nothing, which keeps the working folder
    // out of reach.
    const QString folder = mask.contains(QLatin1Char('/')) ? info.path() : QString();
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    if (!dir.exists())
        return;
    const QStringList names =
        dir.entryList(QStringList{info.fileName()}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        // Write permission is added first because a read-only file cannot be removed on some
        // platforms.
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
        // Stops at the first failure; files earlier in name order are already gone by then.
        if (!file.remove())
            throw EInOutError(QStringLiteral("Cannot delete file \"%1\". %2").arg(file.fileName(), file.errorString()));
    }
}

bool IsAllDigits(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Only the ASCII digits pass, so signs, decimal points and other scripts' digits are refused.
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString TrimRightText(const QString &text)
{
    qsizetype n = text.size();
    // Cuts control characters as well as blanks; a no-break space (160) stays.
    while (n > 0 && text[n - 1].unicode() <= 32)
        --n;
    return text.left(n);
}

bool IsValidScoreText(const QString &text)
{
    if (text.isEmpty())
        return true;
    QLocale locale;
    // With group separators refused, "1,000" fails in an English locale instead of being read as
    // 1000. Text of blanks alone fails too; only truly empty text is accepted.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    locale.toDouble(text.trimmed(), &ok);
    return ok;
}

QString NumberString(TNumberStyle style, int number)
{
    return NumberToText(number, style);
}

QString ItemNumberString(TNumberStyle style, int number, const QString &separator)
{
    QString bracket;
    const QString rest = SplitSeparator(separator, &bracket);
    return bracket + NumberString(style, number) + rest;
}

void BuildNumberRichText(QByteArray &stream, TNumberStyle style, const QString &separator, double indentCm, int number,
                         const TFont &font)
{
    if (style == nsNone && !(indentCm > 0))
        return;
    TRichDocument edit;
    QTextCharFormat f;
    f.setFontFamilies(QStringList{font.Name});
    f.setFontPointSize(font.Size);
    if (font.Style & fsBold)
        f.setFontWeight(QFont::Bold);
    if (font.Style & fsItalic)
        f.setFontItalic(true);
    if (font.Style & fsUnderline)
        f.setFontUnderline(true);
    if (font.Style & fsStrikeOut)
        f.setFontStrikeOut(true);
    QTextCursor c(&edit.Document());
    if (style != nsNone)
        c.insertText(ItemNumberString(style, number, separator) + QLatin1Char(' '), f);
    // Rounded to whole points, then turned into units of 96 per inch: 1.27 cm is 36 points, which
    // is 48 units. With nsNone the document has just one empty paragraph, and that one carries the
    // indent.
    if (indentCm > 0) {
        // First-line indent in points, the whole paragraph starting there.
        const double points = std::round(indentCm * 72.0 / 2.54);
        for (QTextBlock b = edit.Document().begin(); b.isValid(); b = b.next()) {
            QTextCursor bc(b);
            QTextBlockFormat bf = b.blockFormat();
            rtf::SetIndents(bf, points * 96.0 / 72.0, 0);
            bf.setRightMargin(0);
            bc.setBlockFormat(bf);
        }
    }
    SaveRichEditToStream(edit, stream);
}

// Finds the separator, without its opening bracket, in the first line: "(12) Text" with "()" has
// ")" at index 3, so the length is 3, bracket included. Only the place is tested; whether the
// characters in front form a number is decided in GetRichTextNumber.
int RichTextNumberLength(const QByteArray &stream, const QString &separator)
{
    TRichDocument edit;
    LoadRichEditFromStream(edit, stream);
    if (edit.LineCount() == 0)
        return 0;
    const QString sep = SplitSeparator(separator, nullptr);
    if (sep.isEmpty())
        return 0;
    const qsizetype at = edit.Line(0).indexOf(sep); // 0-based: positions 2 to 7 are 1 to 6
    return at >= 1 && at <= 6 ? int(at) : 0;
}

int GetRichTextNumber(const QByteArray &stream, const QString &separator, TNumberStyle &style)
{
    const int length = RichTextNumberLength(stream, separator);
    if (length == 0)
        return 0;
    TRichDocument edit;
    LoadRichEditFromStream(edit, stream);
    QString bracket;
    SplitSeparator(separator, &bracket);
    QString number = edit.Line(0).left(length);
    // The bracket is optional in the text, so a label typed without it is still read.
    if (!bracket.isEmpty() && number.startsWith(bracket))
        number.remove(0, 1);
    const int value = TextToNumber(number.trimmed(), style);
    return value > 0 ? value : 0;
}

bool NumberedRichTextIsBlank(const QByteArray &stream, const QString &separator)
{
    TRichDocument edit;
    LoadRichEditFromStream(edit, stream);
    int skip = 0;
    TNumberStyle style = nsNone;
    // The label is skipped only when it really parses as a number; otherwise those characters
    // count as content. For "(12)" the skip is 3 + 1 = 4.
    if (const int length = RichTextNumberLength(stream, separator);
        length > 0 && GetRichTextNumber(stream, separator, style) > 0)
        skip = length + int(SplitSeparator(separator, nullptr).size());
    return edit.IsBlank(skip);
}

bool RenumberRichText(QByteArray &stream, const QString &separator, int number, TNumberStyle style)
{
    const int length = RichTextNumberLength(stream, separator);
    if (length == 0)
        return false;
    TRichDocument edit;
    LoadRichEditFromStream(edit, stream);
    QString bracket;
    SplitSeparator(separator, &bracket);
    const QTextBlock first = edit.Document().begin();
    int from = 0;
    if (!bracket.isEmpty() && first.text().startsWith(bracket))
        from = 1;
    // Nothing but the bracket stands before the separator, as in "()", so there is no number to
    // replace.
    if (from >= length)
        return false;
    QTextCursor c(&edit.Document());
    c.setPosition(first.position() + from);
    c.setPosition(first.position() + length, QTextCursor::KeepAnchor);
    QTextCursor probe(&edit.Document());
    // A cursor reports the format of the character before it, so one place past the start gives
    // the format of the old number's first character. It is read before insertText removes the
    // selection, and the new number takes it over: "(9) x" becomes "(10) x" in the same font.
    probe.setPosition(first.position() + from + 1);
    c.insertText(NumberToText(number, style), probe.charFormat());
    stream.clear();
    SaveRichEditToStream(edit, stream);
    return true;
}
