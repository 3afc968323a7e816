#pragma once
// Turning the data of an RTF \pict group into an image.
#include <QByteArray>
#include <QImage>
#include <QSize>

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

// The shown size in layout pixels.
QSize ShownSize(const TPictData &pict, const QImage &image);

} // namespace rtf
