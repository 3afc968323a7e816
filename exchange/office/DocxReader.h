#pragma once
// A Word document (.docx) read straight from its package: the body's paragraphs in order, each with its runs
// (text with the character formats that survive into our rich text, and pictures from the package) and the
// bookmarks that start in it. A table row reads as one paragraph, its cells separated by tabs, which knows its
// table, so the rich text keeps the rows as a table.
//
// A marker paragraph is one whose start lies outside every bookmark but which holds the start of one; the
// first bookmark starting in it names it. Bookmarks that start between paragraphs count as starting in the
// paragraph after them, and a bookmark that ends at the start of a paragraph, before any of its text, ends
// before that paragraph. Word's own hidden bookmarks (names beginning with "_", such as the "_GoBack" it adds
// on every save) are not the document's and are left out.
#include "data/Format.h"
#include "exchange/office/OfficePackage.h"

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <array>
#include <vector>

struct TDocxRun {
    QString Text;
    QTextCharFormat Format;
    // The package entry of a picture run (no text then); its image is TDocxDocument::Picture.
    QString Picture;
    // A list's number or bullet, shown before the paragraph's text as Word shows it: part of the rich text, not
    // of the paragraph's own text, as Word keeps it apart.
    bool Label = false;
    // The tab that ends a table cell in its row's paragraph (its text is "\t").
    bool CellEnd = false;
};

// A table cell's borders in twips, top, left, bottom and right: 0 none.
using TDocxCellBorders = std::array<int, 4>;

// What a table holds besides its rows: the widths of its columns in twips (none when the document gives none).
struct TDocxTable {
    std::vector<int> ColumnTwips;
};

struct TDocxParagraph {
    std::vector<TDocxRun> Runs;
    Qt::Alignment Alignment = Qt::AlignLeft;
    bool StartsInsideBookmark = false;
    QStringList BookmarksStarted;
    // Whether the bookmark naming the paragraph is still open where the paragraph ends.
    bool NameOpenAtEnd = false;
    // The table whose row the paragraph is (an index of TDocxDocument::Tables), -1 for none, and the borders of
    // the row's cells in order.
    int Table = -1;
    std::vector<TDocxCellBorders> CellBorders;
    // Where the bookmark naming the paragraph ends in its text (list labels left out): after the heading it covers,
    // 0 for one that covers nothing, -1 when it does not end in the paragraph.
    int NameEnd = -1;

    bool IsMarker() const { return !StartsInsideBookmark && !BookmarksStarted.isEmpty(); }
    // The name of a marker paragraph; empty for any other.
    QString MarkerName() const { return IsMarker() ? BookmarksStarted.first() : QString(); }
    // The paragraph's own text, list labels left out.
    QString Text() const;
    bool HasPicture() const;
};

class TDocxDocument
{
public:
    // Throws EPackageError naming the file when it is no readable Word document. Text whose runs name no font or
    // size of their own is written in `base` (the document's own defaults are a template's, not the author's).
    explicit TDocxDocument(const QString &fileName, const QFont &base = TFont().ToQFont());

    const std::vector<TDocxParagraph> &Paragraphs() const { return fParagraphs; }
    const std::vector<TDocxTable> &Tables() const { return fTables; }
    // A null image for an entry that is missing or no picture Qt can read.
    QImage Picture(const QString &entry) const { return QImage::fromData(fPictures.value(entry)); }

    // The paragraphs as rich text (RTF bytes through the program's writer), pictures included: a PNG or JPEG
    // picture keeps its own encoding, any other is stored as PNG. Rows of one table that follow each other are a
    // table.
    QByteArray RichText(const std::vector<const TDocxParagraph *> &paragraphs) const;
    // The paragraphs' text joined by CR LF.
    static QString PlainText(const std::vector<const TDocxParagraph *> &paragraphs);

private:
    std::vector<TDocxParagraph> fParagraphs;
    std::vector<TDocxTable> fTables;
    QFont fBase;
    // The picture files by entry, as the package holds them.
    QHash<QString, QByteArray> fPictures;
};

// One part of a document filled in from the template: it begins at a marker paragraph and runs up to the next
// marker paragraph with another name. A marker paragraph's own text belongs to no part. Where the marker's
// bookmark runs on past it, the part holds the paragraphs that start inside a bookmark; where it ends within
// its marker paragraph (the template's headings, and every bookmark LibreOffice keeps only as collapsed
// points), the part holds every paragraph up to the next marker, and further pieces of the same bookmark do
// not make markers. Any other paragraph that starts outside every bookmark belongs to no part.
struct TWordPart {
    QString Name;
    std::vector<const TDocxParagraph *> Paragraphs;
    // The marker paragraph the part begins at.
    const TDocxParagraph *Marker = nullptr;
};

std::vector<TWordPart> SplitIntoParts(const std::vector<TDocxParagraph> &paragraphs);
