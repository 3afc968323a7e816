#pragma once
// Turning the data of an RTF \pict group into an image.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QVariant>

class QTextImageFormat;

namespace rtf
{

enum class TPictKind { Unknown, Png, Jpeg, Emf, Wmf, Dib, Ddb };

struct TPictData {
    TPictKind Kind = TPictKind::Unknown;
    QByteArray Bytes;
    int PicW = 0, PicH = 0;                        // source size (pixels, or metafile units)
    int GoalW = 0, GoalH = 0;                      // shown size in twips, 0 when not given
    int ScaleX = 100, ScaleY = 100;                // percent
    int BitsPixel = 1, Planes = 1, WidthBytes = 0; // device-dependent bitmaps
};

// The value of a hexadecimal digit of picture data or a \'hh escape; -1 for any other character.
int HexValue(char c);

// A DIB (BITMAPINFO followed by the bits) as an image; null when it is not a bitmap Qt can read.
QImage ImageFromDib(const QByteArray &dib);
// The first bitmap inside a WMF or EMF; null when the metafile draws only vectors.
QImage BitmapFromWmf(const QByteArray &wmf);
QImage BitmapFromEmf(const QByteArray &emf);

// The picture as an image; vector-only metafiles and undecodable data give the placeholder.
QImage DecodePicture(const TPictData &pict);
// The same, but a picture whose decoded image would take more than the budget (bytes) gives the placeholder.
QImage DecodePicture(const TPictData &pict, qint64 budget);

// The framed placeholder of pictures that cannot be shown: one small image shared by all of them, which the
// document scales to each picture's shown size when it paints.
QImage PlaceholderImage();

// The shown size in layout pixels; `pixels` is the size of the picture's image, empty for the placeholder.
QSize ShownSize(const TPictData &pict, const QImage &image);
QSize ShownSize(const TPictData &pict, QSize pixels);

// A PNG or JPEG picture's own bytes, for a document that decodes its pictures only when it paints them, with the
// size in pixels its header gives; empty for any other kind of picture, one whose header does not read, or one
// whose decoded image would take more than the budget (bytes).
QByteArray EncodedPicture(const TPictData &pict, qint64 budget, QSize *pixels);

// Picture data as a \pict group lays it out: hexadecimal lines of 128 digits, each ending in CR LF.
QByteArray PictHexLines(const QByteArray &data);
// A \pict group of a blip kind ("pngblip", "jpegblip") from its hexadecimal lines: picture size in pixels and the
// size it is shown at in layout pixels.
QByteArray PictGroup(const char *blip, QSize pixels, QSizeF shown, const QByteArray &hexLines);

// Gives the image format a PNG or JPEG file to be written back as it is, in its own encoding (the writer then
// neither decodes nor encodes it again), shown at its size in pixels. False, with f untouched, for any other kind
// of file or one whose size cannot be read: such a file is decoded and stored as PNG.
bool KeepPictureFile(QTextImageFormat &f, const QByteArray &file);

// A document's picture resource as an image: an image as it is, a pixmap as its image, the bytes of an encoded
// picture (a chart kept as PNG, so that a long report holds a few kilobytes per chart instead of its pixels)
// decoded; null for anything else.
QImage ResourceImage(const QVariant &resource);
// Its size in pixels; an encoded picture's is read from its header, without decoding it.
QSize ResourceImageSize(const QVariant &resource);
// An encoded picture resource holds PNG bytes; or, for IsEncodedPicture, PNG or JPEG bytes.
bool IsEncodedPng(const QVariant &resource);
bool IsEncodedPicture(const QVariant &resource);
bool IsEncodedJpeg(const QVariant &resource);
// The image as PNG (8-bit RGB, with alpha when it has any), for pictures the program makes itself; empty for a null
// image.
QByteArray EncodePng(const QImage &image);

} // namespace rtf
