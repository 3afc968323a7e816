#pragma once
// What the RTF reader leaves in a QTextDocument beyond Qt's own formats, so that the writer, the rich-text
// control and the printing code agree on units and can give pictures back unchanged.
#include <QList>
#include <QTextFormat>
#include <QTextOption>

namespace rtf
{

// Lengths in the document are layout pixels at 96 per inch; RTF counts twips (1440 per inch).
inline constexpr double kTwipsPerPixel = 15.0;
inline double TwipsToPixels(int twips)
{
    return twips / kTwipsPerPixel;
}
int PixelsToTwips(double pixels);

// Default tab stops every half inch, the RTF default when a document sets none.
inline constexpr int kDefaultTabTwips = 720;

enum Property : int {
    // QTextImageFormat: the picture's \pict group as read (bytes), and the size it was shown at when read;
    // while the shown size is unchanged the writer gives back the group byte for byte.
    PictOriginalGroup = QTextFormat::UserProperty + 1,
    PictLoadedWidth = QTextFormat::UserProperty + 2,
    PictLoadedHeight = QTextFormat::UserProperty + 3,
    // QTextCharFormat: the \fcharset of the run's font, so text goes back in the code page it came in.
    FontCharset = QTextFormat::UserProperty + 4,
    // QTextListFormat: the first number of a numbered list (\pnstart).
    ListStart = QTextFormat::UserProperty + 5,
    // QTextListFormat: the nesting level of a list, 1 to 8 (absent for the outer level, 0).
    ListLevel = QTextFormat::UserProperty + 6,
    // QTextCharFormat of super- or subscript: how far the text is raised or lowered, in half points, when it is
    // not the usual amount (\upN, \dnN).
    VerticalOffset = QTextFormat::UserProperty + 7,
    // QTextTableCellFormat: a place at the end of a row that the row's text did not fill (rows of one table can
    // hold fewer cells than others); while it stays empty it is not written.
    CellAbsent = QTextFormat::UserProperty + 8,
    // QTextBlockFormat (bool): the paragraph goes on the page of the paragraph after it (\keepn).
    KeepWithNext = QTextFormat::UserProperty + 9,
};

// Tab stops count from the left margin, as RTF defines them, whatever the paragraph's indents; the text layout
// measures a block's stops from where its first line starts (left margin plus first-line indent). A block format
// holds its stops as the layout takes them, so that the editor shows them where they belong; these give and take
// them from the margin, and changing a block's indents through SetIndents keeps its stops in place.
double LineStart(const QTextBlockFormat &format);
QList<QTextOption::Tab> StopsFromMargin(const QTextBlockFormat &format);
void SetStopsFromMargin(QTextBlockFormat &format, QList<QTextOption::Tab> stops);
void SetIndents(QTextBlockFormat &format, double leftMargin, double textIndent);

// The usual raise of \up and drop of \dn, in half points.
inline constexpr int kDefaultVerticalOffset = 6;

} // namespace rtf
