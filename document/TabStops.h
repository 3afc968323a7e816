#pragma once
// Tab stops as every output lays them out. Stops count from the margin, as in RTF and word processors; a block
// holds its own stops as the text layout takes them, from where its first line starts (see rtf::StopsFromMargin),
// but the layout counts its default stops from the line start too; and a tab whose stop the text has reached or
// passed goes on to the next stop, with at least a blank of room before the text.
#include <QList>
#include <QTextOption>

class QTextBlock;
class QTextBlockFormat;
class QTextDocument;

namespace tabstops
{

// The block's stops as the layout takes them: from where its first line starts. Stops at or before that start can
// never be reached and are left out. After the block's own stops come the default stops, every distance from the
// margin up to limit (all in the document's units), where the layout alone would count them from the line start.
QList<QTextOption::Tab> FromLineStart(const QTextBlockFormat &format, double distance, double limit);
// The document's default tab distance (half an inch unless it sets one).
double DefaultTabDistance(const QTextDocument &document);
// Gives every block of the document that holds a tab its stops from the line start, the default stops up to limit
// included (before it is laid out for an output).
void MeasureFromLineStart(QTextDocument &document, double limit);

// In a laid-out document whose stops count from the line start: drops every stop that a tab reaches with less than
// a blank of its font to spare (the text before it ends on or just before the stop), so that the text goes on to
// the next stop, and lays the document out again. Returns whether a stop was dropped.
bool SkipReachedStops(QTextDocument &document);
// The same for the blocks from..to (to not included; an invalid one: the end), laid out as far as they go.
bool SkipReachedStops(QTextDocument &document, const QTextBlock &from, const QTextBlock &to);

// The same rule for a document kept as it is (a report paragraph being built), whose default stops the layout
// would count from the line start: the stops the text reaches are removed from its own blocks, laid out at the
// width given in layout pixels.
void SkipReachedStopsFromMargin(QTextDocument &document, double width);

} // namespace tabstops
