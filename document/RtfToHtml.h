#pragma once
// RTF to HTML (unit RTF2HTML), our own converter over the RTF core's document (DESIGN Decision 21): paragraphs
// with alignment, indents and spacing, character formats, tabs, line breaks, lists, tables and page breaks;
// pictures written as files Dir + Prefix + N + extension (N counts the list's pictures from 1) in the list's
// picture type (JPEG, PNG, GIF through giflib, or each picture in its own form: PNG and JPEG as they were
// stored, bitmaps as BMP). The converter is always there, so the "no converter" paths of the Parts never run.
//
// The HTML of a text is its body element, "<body>" to "</body>", so that the QTI writers can take the body's
// content by dropping those two tags; files get a whole page around it, UTF-8 with a byte-order mark.
#include <QByteArray>
#include <QString>

class QImage;
class QTextDocument;
class THTMLImageList;

// Always true: the converter is part of the program.
bool RTFConverterAvailable();

// The body element of the text; empty for an empty RTF. With an image list the pictures are written into its
// folder and their tags collected (AddFrom); without one they are embedded in the tags as data.
QString RTFToHTML(const QByteArray &rtf, THTMLImageList *images);
// The whole stream (RTF bytes).
QString RTFStreamToHTML(const QByteArray &stream, THTMLImageList *images);
// Converts an RTF file into a page beside it with the extension ".html" (the RTF file stays); true with the
// new name in fileName when the HTML has lines; false, name unchanged, when the file does not exist or
// cannot be written.
bool RTFFileToHTML(QString &fileName, THTMLImageList *images);

// TQTIStringList.SaveToHTML of the QTI writers: the RTF text written to fileName, then converted
// beside it (".html") with its pictures collected in images. Empty when done; on a failure the message for the
// caller to show, "Failed to convert from RTF to HTML".
QString SaveQTITextToHTML(const QByteArray &text, const QString &fileName, THTMLImageList *images);

// A whole page around a body element: doctype, UTF-8 charset, title.
QString HTMLPage(const QString &body, const QString &title = QString());
// The bytes of an HTML file: UTF-8 with byte-order mark.
QByteArray HTMLFileBytes(const QString &html);

// Hands the converter to the layers below: the RTF core's QTI text routine (AddQTIText mode 2) and the model's
// picture writer (TQuestion::SaveTextImages and GetHotSpotTempImage).
void InstallRtfToHtml();

namespace rtfhtml
{
// GIF bytes of an image (giflib): up to 256 colours, exact when the picture has no more, else a colour cube;
// pixels less than half opaque become the transparent colour. Empty on failure.
QByteArray EncodeGif(const QImage &image);
} // namespace rtfhtml
