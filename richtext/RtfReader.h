#pragma once
// RTF into a QTextDocument. Outside input: damaged or hostile text loads what can be read and never crashes.
#include "richtext/RtfPicture.h"

#include <QByteArray>

class QTextDocument;

namespace rtf
{

// Page settings of a report file (twips); 0 when the text does not give them.
struct TRtfPageSetup {
    int PaperWidth = 0, PaperHeight = 0;
    int MarginLeft = 0, MarginRight = 0, MarginTop = 0, MarginBottom = 0;
    bool Landscape = false;
};

struct TRtfReadResult {
    bool WasRtf = false; // false: the bytes did not begin with "{\rtf" and were loaded as plain text
    TRtfPageSetup Page;
};

// Replaces the document's content.
TRtfReadResult ReadRtf(const QByteArray &bytes, QTextDocument &document);

// The data of one picture group ("{\pict ...}") as the reader takes it in: its kind, sizes and bytes, with
// \bin data and hexadecimal digits alike; an empty Unknown picture when the group holds none.
TPictData ReadPictGroup(const QByteArray &group);

// True when the bytes (after leading blanks) begin with "{\rtf".
bool LooksLikeRtf(const QByteArray &bytes);

// Text without RTF: a byte-order mark picks UTF-8 or UTF-16, otherwise the bytes are Windows-1252.
QString DecodePlainText(const QByteArray &bytes);

} // namespace rtf
