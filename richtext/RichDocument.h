#pragma once
// The headless rich text every model object works through: a QTextDocument with the RTF reader and writer,
// plain text, lines, find and replace and appending. It needs no window; the rich-text control wraps the same
// QTextDocument (the constructor that takes one) so both share these operations.
#include "richtext/FindReplaceOptions.h"
#include "richtext/RtfReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <memory>

class QTextDocument;

// Gives `to` the pictures that the text of `from` shows, in its paragraphs from the one holding position `first`
// to the one holding `last` (-1: to the end).
void CopyImages(const QTextDocument &from, QTextDocument &to, int first = 0, int last = -1);

class TRichDocument
{
public:
    TRichDocument();
    // Works on a document owned elsewhere (a control's); it must outlive this object.
    explicit TRichDocument(QTextDocument *document);
    ~TRichDocument();
    TRichDocument(const TRichDocument &) = delete;
    TRichDocument &operator=(const TRichDocument &) = delete;

    QTextDocument &Document() const { return *fDoc; }

    // In plain-text mode streams are read and written as Windows-1252 text instead of RTF.
    bool PlainText() const { return fPlainText; }
    void SetPlainText(bool value) { fPlainText = value; }

    void Clear();
    // Bytes that are not RTF load as plain text, so texts stored before they were rich still show.
    void LoadFromStream(const QByteArray &bytes);
    QByteArray SaveToStream() const;
    void LoadRtf(const QByteArray &bytes, const rtf::TRtfReadOptions &options = {});
    // An RTF file, as rtf::ReadRtfFile reads it; false when it cannot be opened.
    bool LoadRtfFile(const QString &fileName, const rtf::TRtfReadOptions &options = {});
    QByteArray SaveRtf() const;
    const rtf::TRtfPageSetup &PageSetup() const { return fPage; }

    // Paragraphs joined by CR LF; a line break inside a paragraph is CR LF too; pictures give no character.
    QString Text() const;
    void SetText(const QString &text);

    // Paragraphs, leaving out a final empty one.
    QStringList Lines() const;
    int LineCount() const;
    // Empty when the index is out of range.
    QString Line(int index) const;
    // The last of the lines (empty when there is none). What looks at the end of the text reads back from its
    // end, so appending to a long report costs the same at its end as at its start.
    QString LastLine() const;
    // Lines with neither text nor picture at the start and at the end of the lines.
    int LeadingBlankLines() const;
    int TrailingBlankLines() const;
    bool HasLine(int index) const;
    void DeleteLastLine();
    // A new paragraph at the end with the formats of the last one.
    void AddParagraph(const QString &text);
    void DeleteLine(int index);
    // Inserts the text at the end, without a line break.
    void AddLine(const QString &text);
    // Character position of the first character of a line (one position per paragraph mark); -1 when out of range.
    int LinePos(int line) const;

    // The other text at the end: its first paragraph joins the last one, the rest follow with their paragraph
    // formats, and a fresh empty paragraph ends the text, as streaming RTF into the end of the control did.
    void Append(const TRichDocument &other);

    // Replaces the first (or every) occurrence of a text, ignoring case; returns how many were replaced.
    int ReplaceText(const QString &oldText, const QString &newText);
    int ReplaceTextAll(const QString &oldText, const QString &newText);

    // Find or replace in the rich text; replaced runs keep their formatting. With froReplace every occurrence
    // is replaced and the result set when one was; without it the result tells whether the text occurs, and a
    // search is not run again once the result is already true.
    void FindOrReplace(const QString &findText, const QString &replaceText, TFindReplaceOptions options, bool &result);

    // The same on a plain string. Whole words are words bounded by blanks or the ends of the text.
    static QString FindOrReplaceText(const QString &text, const QString &findText, const QString &replaceText,
                                     TFindReplaceOptions options, bool &result);

    // Same visible text, character for character.
    bool VisibleTextEquals(const TRichDocument &other) const;
    // Nothing a reader would see: no picture and only blanks, once the first characters of the first paragraph
    // (a number the text was made with) are left aside.
    bool IsBlank(int skipLeading = 0) const;

private:
    std::unique_ptr<QTextDocument> fOwned;
    QTextDocument *fDoc;
    bool fPlainText = false;
    rtf::TRtfPageSetup fPage;

    int Replace(const QString &oldText, const QString &newText, bool all, int flags);
    QStringList Lines(bool dropFinalEmpty) const;
    QTextBlock LineBlock(int line) const;
    // The block of the last line; invalid when there are no lines.
    QTextBlock LastLineBlock() const;
    // A final empty paragraph, which is not one of the lines.
    bool IsDroppedFinal(const QTextBlock &block) const;
    void DeleteLineBlock(const QTextBlock &block);
};
