#pragma once
// RTF into a QTextDocument. Outside input: damaged or hostile text loads what can be read and never crashes.
#include "richtext/RtfPicture.h"

#include <QByteArray>
#include <QSet>

class QString;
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

struct TRtfReadOptions {
    // The document is only shown and printed, never written back: its PNG and JPEG pictures stay as they were
    // stored, decoded only when they are painted, and no picture keeps its group for writing back. A long
    // report's charts take their encoded bytes so, instead of their pixels and the text of their groups.
    bool ShowOnly = false;
    // Encoded pictures held elsewhere already (by the document the text was written from): with ShowOnly, a
    // picture read that equals one of them takes its bytes instead of a copy of its own.
    const QSet<QByteArray> *SharedPictures = nullptr;
};

// Replaces the document's content.
TRtfReadResult ReadRtf(const QByteArray &bytes, QTextDocument &document, const TRtfReadOptions &options = {});
// The same from a file, mapped rather than read into memory, its pages given back as the reader passes them, so
// a long file is never resident whole. False, with the document untouched, when the file cannot be opened.
bool ReadRtfFile(const QString &fileName, QTextDocument &document, const TRtfReadOptions &options,
                 TRtfReadResult *result = nullptr);

// The data of one picture group ("{\pict ...}") as the reader takes it in: its kind, sizes and bytes, with
// \bin data and hexadecimal digits alike; an empty Unknown picture when the group holds none.
TPictData ReadPictGroup(const QByteArray &group);

// True when the bytes (after leading blanks) begin with "{\rtf".
bool LooksLikeRtf(const QByteArray &bytes);

// Text without RTF: a byte-order mark picks UTF-8 or UTF-16, otherwise the bytes are Windows-1252.
QString DecodePlainText(const QByteArray &bytes);

} // namespace rtf
