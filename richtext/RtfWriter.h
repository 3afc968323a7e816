#pragma once
// QTextDocument into RTF. The output keeps one shape the report code relies on: the header lines, a line that
// begins with "\viewkind4\uc1" and holds the first paragraph, then one paragraph per line ending in "\par",
// and the closing brace. Writing what was read from our own output gives the same bytes again.
#include <QByteArray>

class QIODevice;
class QTextDocument;

namespace rtf
{

QByteArray WriteRtf(const QTextDocument &document);
// The same bytes written to a device as they are made, a piece at a time, so that a long report is never held
// whole as text; false when the device did not take all of them.
bool WriteRtf(const QTextDocument &document, QIODevice &out);

} // namespace rtf
