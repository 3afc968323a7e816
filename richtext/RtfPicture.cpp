/*
 * Turns the picture data of RTF into images, and picture files into RTF. DecodePicture chooses a
 * decoder by kind; metafiles are not played but searched for the first embedded bitmap that
 * decodes, which ImageFromDib wraps as a BMP file for Qt. Declared sizes are held against a byte
 * budget before decoding, and what fails or is too large becomes a shared placeholder that
 * ShownSize recognises. The other way, EncodePng makes a file from an image, while PictHexLines
 * and PictGroup build the group that KeepPictureFile stores on an image format.
 */
#include "richtext/RtfPicture.h"

#include "richtext/RtfFormat.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QTextFormat>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <zlib.h>

namespace rtf
{

// Returns -1 for a character that is no hex digit, since 0 is itself a digit's value.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace
{

// A read outside the data gives 0 instead of failing. The parsers below count on it for short
// input: BitmapFromWmf then sees a header of 0 words and returns no image.
quint16 U16(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    return qFromLittleEndian<quint16>(b.constData() + at);
}

quint32 U32(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        return 0;
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Passed by the overloads that take no budget, so both forms share one code path.
constexpr qint64 kUnlimited = std::numeric_limits<qint64>::max();

// What a decoded image of this size may take: Qt's formats use at most 8 bytes a pixel (4 for all but 16-bit
// colour), so 4 is the estimate unless the reader says more.
qint64 EstimatedBytes(qint64 width, qint64 height, int bytesPerPixel = 4)
{
    if (width <= 0 || height <= 0)
        return 0;
    return width * height * bytesPerPixel;
}

QImage ImageFromDib(const QByteArray &dib, qint64 budget);

// Formats Qt reads itself (PNG, JPEG and what it can guess): the header's size is checked before decoding.
QImage ReadImage(const QByteArray &bytes, const char *format, qint64 budget)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // For PNG and JPEG the size comes from the header, so a picture with huge dimensions is turned
    // away before memory is allocated for it. At 1000 by 1000 pixels the estimate is 4000000
    // bytes, or 8000000 when a pixel has more than 32 bits.
    const QSize size = reader.size();
    if (!size.isValid())
        return {};
    const int bits = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    if (EstimatedBytes(size.width(), size.height(), bits > 32 ? 8 : 4) > budget)
        return {};
    return reader.read();
}

// Device-dependent bitmap rows of \wbitmap: monochrome or true colour, top row first.
QImage ImageFromDdb(const TPictData &pict)
{
    const int w = pict.PicW, h = pict.PicH;
    if (w <= 0 || h <= 0 || w > 20000 || h > 20000)
        return {};
    const int bpp = pict.BitsPixel * pict.Planes;
    // Without a stated row length, rows are padded to 16 bits: 3 pixels of 24 bits are 72 bits,
    // (72 + 15) / 16 = 5 words, so 10 bytes.
    const int stride = pict.WidthBytes > 0 ? pict.WidthBytes : ((w * bpp + 15) / 16) * 2;
    if (qint64(stride) * h > pict.Bytes.size())
        return {};
    QImage image;
    if (bpp == 1) {
        image = QImage(w, h, QImage::Format_Mono);
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    } else if (bpp == 24) {
        image = QImage(w, h, QImage::Format_BGR888);
    } else if (bpp == 32) {
        image = QImage(w, h, QImage::Format_RGB32);
    } else {
        return {};
    }
    if (image.isNull())
        return {};
    // QImage pads its rows to 32 bits, so the 3-pixel row that takes 10 bytes in the data has 12
    // in the image. Copying the smaller count keeps the read and the write inside their rows.
    const int rowBytes = std::min<int>(image.bytesPerLine(), stride);
    for (int y = 0; y < h; ++y)
        memcpy(image.scanLine(y), pict.Bytes.constData() + qsizetype(y) * stride, size_t(rowBytes));
    return image;
}

QImage ImageFromDib(const QByteArray &dib, qint64 budget)
{
    const quint32 headerSize = U32(dib, 0);
    if (headerSize < 12 || headerSize > quint32(dib.size()))
        return {};
    const qint64 width = headerSize == 12 ? U16(dib, 4) : qint32(U32(dib, 4));
    // A negative height means the rows are stored top first; the budget needs only its magnitude.
    // Widening to 64 bits before abs keeps the lowest 32-bit value from overflowing.
    const qint64 height = headerSize == 12 ? U16(dib, 6) : std::abs(qint64(qint32(U32(dib, 8))));
    if (EstimatedBytes(width, height) > budget)
        return {};
    // The file header must say where the pixels begin, so the palette in front of them is
    // measured. Its entries take 3 bytes after the 12-byte header and 4 after the others, and a
    // colour count of 0 at 8 bits or fewer stands for the full table. With a 40-byte header, 8
    // bits give 256 * 4 = 1024 bytes, and the pixels begin at 14 + 40 + 1024 = 1078.
    quint32 paletteBytes = 0;
    if (headerSize == 12) {
        const quint16 bits = U16(dib, 10);
        paletteBytes = bits <= 8 ? (1u << bits) * 3 : 0;
    } else {
        const quint16 bits = U16(dib, 14);
        const quint32 compression = U32(dib, 16);
        quint32 used = U32(dib, 32);
        if (used == 0 && bits <= 8)
            used = 1u << bits;
        if (used > 256)
            used = 256;
        paletteBytes = used * 4;
        // After a 40-byte header the colour masks follow as separate data, three or four of 4
        // bytes each; longer headers hold them inside.
        if (headerSize == 40 && (compression == 3 || compression == 6))
            paletteBytes += compression == 3 ? 12 : 16;
    }
    // A DIB lacks the 14-byte file header that a BMP reader expects: the letters BM, the total
    // size, 4 reserved bytes and the offset of the pixels.
    QByteArray file("BM");
    char word[4];
    qToLittleEndian<quint32>(quint32(14 + dib.size()), word);
    file.append(word, 4);
    file.append(4, '\0');
    qToLittleEndian<quint32>(14 + headerSize + paletteBytes, word);
    file.append(word, 4);
    file.append(dib);
    QImage image;
    image.loadFromData(file, "BMP");
    return image;
}

// Steps from record to record, each beginning with its length in 16-bit words and a function
// number. A bitmap that does not decode is passed over and the search goes on; other drawing
// records are ignored.
QImage BitmapFromWmf(const QByteArray &wmf, qint64 budget)
{
    qsizetype at = 0;
    if (U32(wmf, 0) == 0x9AC6CDD7u) // placeable header
        at = 22;
    const quint16 headerWords = U16(wmf, at + 2);
    if (headerWords < 9)
        return {};
    // The header length counts words too: 9 words are 18 bytes, so behind a placeable header the
    // first record is at 22 + 18 = 40.
    at += qsizetype(headerWords) * 2;
    while (at + 6 <= wmf.size()) {
        const quint32 words = U32(wmf, at);
        const quint16 function = U16(wmf, at + 4);
        if (words < 3 || function == 0)
            break;
        const qsizetype size = qsizetype(words) * 2;
        // Where the bitmap starts within its record: after 6 bytes of length and function number
        // and then the call's parameters, at 28 for STRETCHDIB. It stays -1 for records that carry
        // none.
        qsizetype dibAt = -1;
        switch (function) {
        case 0x0F43:
            dibAt = 6 + 22;
            break; // STRETCHDIB
        case 0x0B41:
            dibAt = 6 + 20;
            break; // DIBSTRETCHBLT
        case 0x0940:
            dibAt = 6 + 16;
            break; // DIBBITBLT
        case 0x0D33:
            dibAt = 6 + 18;
            break; // SETDIBTODEV
        default:
            break;
        }
        if (dibAt > 0 && dibAt < size && at + size <= wmf.size()) {
            const QImage image = ImageFromDib(wmf.mid(at + dibAt, size - dibAt), budget);
            if (!image.isNull())
                return image;
        }
        if (size > wmf.size() - at)
            break;
        at += size;
    }
    return {};
}

// The same search as BitmapFromWmf, but lengths count bytes and a record gives the place of its
// bitmap by offsets from its own start.
QImage BitmapFromEmf(const QByteArray &emf, qint64 budget)
{
    qsizetype at = 0;
    while (at + 8 <= emf.size()) {
        const quint32 type = U32(emf, at);
        const quint32 size = U32(emf, at + 4);
        // A length below 8 could not cover the type and length fields, and a length of 0 would
        // keep the loop at the same record for ever.
        if (size < 8 || size > quint32(emf.size() - at))
            break;
        qsizetype offsets = -1;
        if (type == 0x51)
            offsets = 48; // STRETCHDIBITS
        else if (type == 0x4C || type == 0x4D)
            offsets = 84; // BITBLT, STRETCHBLT
        if (offsets > 0 && offsets + 16 <= qsizetype(size)) {
            const quint32 offBmi = U32(emf, at + offsets), cbBmi = U32(emf, at + offsets + 4);
            const quint32 offBits = U32(emf, at + offsets + 8), cbBits = U32(emf, at + offsets + 12);
            // The sums are made in 64 bits, so large 32-bit values cannot wrap round and pass.
            // Colour table and pixels may lie apart in the record, while ImageFromDib needs them
            // adjoining, so the two pieces are joined.
            if (cbBmi > 0 && qint64(offBmi) + cbBmi <= size && qint64(offBits) + cbBits <= size) {
                const QImage image = ImageFromDib(emf.mid(at + offBmi, cbBmi) + emf.mid(at + offBits, cbBits), budget);
                if (!image.isNull())
                    return image;
            }
        }
        if (type == 0x0E) // EOF
            break;
        at += size;
    }
    return {};
}

} // namespace

QImage ImageFromDib(const QByteArray &dib)
{
    return ImageFromDib(dib, kUnlimited);
}

QImage BitmapFromWmf(const QByteArray &wmf)
{
    return BitmapFromWmf(wmf, kUnlimited);
}

QImage BitmapFromEmf(const QByteArray &emf)
{
    return BitmapFromEmf(emf, kUnlimited);
}

QImage PlaceholderImage()
{
    // Built once and handed out as copies, which share its cacheKey until they are changed.
    // ShownSize depends on that, so the image must not be rebuilt for each call.
    static const QImage placeholder = [] {
        constexpr int side = 96;
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(QPen(Qt::gray, 1));
        p.drawRect(0, 0, side - 1, side - 1);
        p.drawLine(0, 0, side - 1, side - 1);
        p.drawLine(0, side - 1, side - 1, 0);
        return image;
    }();
    return placeholder;
}

QSize ShownSize(const TPictData &pict, const QImage &decoded)
{
    // The placeholder's own 96 pixels must not pass for the size of the picture, so an empty size
    // is handed on and the figures in the RTF decide.
    return ShownSize(pict, decoded.cacheKey() == PlaceholderImage().cacheKey() ? QSize() : decoded.size());
}

// A goal size in twips wins; next comes the pixel size, except for metafiles and undecoded
// pictures, which use PicW and PicH, taken as at least 32. For Emf those count hundredths of a
// millimetre, so 2540 give 96 pixels. Scaling comes last: a goal of 1440 twips at 50 percent is 96
// and then 48 pixels. Each side ends between 1 and 20000.
QSize ShownSize(const TPictData &pict, QSize pixels)
{
    const bool none = pixels.isEmpty();
    double w = pict.GoalW > 0 ? TwipsToPixels(pict.GoalW) : 0;
    double h = pict.GoalH > 0 ? TwipsToPixels(pict.GoalH) : 0;
    if (w <= 0)
        w = (pict.Kind == TPictKind::Wmf || pict.Kind == TPictKind::Emf || none)
                ? std::max(pict.PicW, 32) * (pict.Kind == TPictKind::Emf ? 96.0 / 2540.0 : 1.0)
                : pixels.width();
    if (h <= 0)
        h = (pict.Kind == TPictKind::Wmf || pict.Kind == TPictKind::Emf || none)
                ? std::max(pict.PicH, 32) * (pict.Kind == TPictKind::Emf ? 96.0 / 2540.0 : 1.0)
                : pixels.height();
    w = w * std::clamp(pict.ScaleX, 1, 10000) / 100.0;
    h = h * std::clamp(pict.ScaleY, 1, 10000) / 100.0;
    return QSize(std::max(1, int(std::lround(std::min(w, 20000.0)))),
                 std::max(1, int(std::lround(std::min(h, 20000.0)))));
}

QImage DecodePicture(const TPictData &pict)
{
    return DecodePicture(pict, kUnlimited);
}

QImage DecodePicture(const TPictData &pict, qint64 budget)
{
    QImage image;
    switch (pict.Kind) {
    case TPictKind::Png:
        image = ReadImage(pict.Bytes, "PNG", budget);
        break;
    case TPictKind::Jpeg:
        image = ReadImage(pict.Bytes, "JPEG", budget);
        break;
    case TPictKind::Dib:
        image = ImageFromDib(pict.Bytes, budget);
        break;
    case TPictKind::Ddb:
        // ImageFromDdb takes no budget, so its declared size is checked here.
        if (EstimatedBytes(pict.PicW, pict.PicH) <= budget)
            image = ImageFromDdb(pict);
        break;
    case TPictKind::Wmf:
        image = BitmapFromWmf(pict.Bytes, budget);
        break;
    case TPictKind::Emf:
        image = BitmapFromEmf(pict.Bytes, budget);
        break;
    case TPictKind::Unknown:
        image = ReadImage(pict.Bytes, nullptr, budget);
        break;
    }
    // The estimates above may fall short of what the decoded format really takes, so the finished
    // image is measured once more.
    if (image.isNull() || image.sizeInBytes() > budget)
        return PlaceholderImage();
    return image;
}

// Gives back the file's own bytes without decoding the pixels, or an empty array when the data is
// not a PNG or JPEG that fits the budget. The size is written to pixels on success only, and that
// pointer must not be null.
QByteArray EncodedPicture(const TPictData &pict, qint64 budget, QSize *pixels)
{
    const char *format = pict.Kind == TPictKind::Png ? "PNG" : pict.Kind == TPictKind::Jpeg ? "JPEG" : nullptr;
    if (!format)
        return {};
    QByteArray bytes = pict.Bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    // What the header says must be what the data is: bytes that only claim to be a PNG are decoded as before.
    if (!size.isValid() || size.isEmpty() || !reader.canRead() ||
        !(pict.Kind == TPictKind::Png ? IsEncodedPng(bytes) : IsEncodedJpeg(bytes)))
        return {};
    const int bits = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    if (EstimatedBytes(size.width(), size.height(), bits > 32 ? 8 : 4) > budget)
        return {};
    *pixels = size;
    return bytes;
}

QByteArray PictHexLines(const QByteArray &data)
{
    const QByteArray hex = data.toHex();
    QByteArray lines;
    // Each full line of 128 digits adds 2 characters, hence a 64th, and the extra 2 cover a
    // shorter last line: 100 bytes are 200 digits, reserved as 205 and filling 204.
    lines.reserve(hex.size() + hex.size() / 64 + 2);
    for (qsizetype at = 0; at < hex.size(); at += 128) {
        lines += QByteArrayView(hex.constData() + at, std::min<qsizetype>(128, hex.size() - at));
        lines += "\r\n";
    }
    return lines;
}

QByteArray PictGroup(const char *blip, QSize pixels, QSizeF shown, const QByteArray &hexLines)
{
    const auto num = [](int v) { return QByteArray::number(v); };
    // The line break after the last number ends that control word, so the first hex digits cannot
    // be read as part of it.
    return "{\\pict{\\*\\picprop}\\" + QByteArray(blip) + "\\picw" + num(pixels.width()) + "\\pich" +
           num(pixels.height()) + "\\picwgoal" + num(PixelsToTwips(shown.width())) + "\\pichgoal" +
           num(PixelsToTwips(shown.height())) + "\r\n" + hexLines + "}";
}

// All checks come before the first change, so a false result leaves the format as it was.
bool KeepPictureFile(QTextImageFormat &f, const QByteArray &file)
{
    const char *blip = file.startsWith("\x89PNG\r\n\x1a\n") ? "pngblip"
                       : file.startsWith("\xFF\xD8\xFF")    ? "jpegblip"
                                                            : nullptr;
    if (!blip)
        return false;
    QByteArray copy = file;
    QBuffer buffer(&copy);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return false;
    f.setWidth(size.width());
    f.setHeight(size.height());
    // One image pixel is shown as one layout pixel, so 96 pixels get a goal of 1440 twips. The
    // loaded size set next equals the shown one, which lets the writer return this group until the
    // picture is resized.
    f.setProperty(PictOriginalGroup, PictGroup(blip, size, QSizeF(size), PictHexLines(file)));
    f.setProperty(PictLoadedWidth, double(size.width()));
    f.setProperty(PictLoadedHeight, double(size.height()));
    return true;
}

bool IsEncodedPng(const QVariant &resource)
{
    // The type is tested first because toByteArray would convert a string as well.
    return resource.userType() == QMetaType::QByteArray &&
           resource.toByteArray().startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8));
}

bool IsEncodedJpeg(const QVariant &resource)
{
    return resource.userType() == QMetaType::QByteArray &&
           resource.toByteArray().startsWith(QByteArrayView("\xFF\xD8\xFF", 3));
}

bool IsEncodedPicture(const QVariant &resource)
{
    return IsEncodedPng(resource) || IsEncodedJpeg(resource);
}

QImage ResourceImage(const QVariant &resource)
{
    switch (resource.userType()) {
    case QMetaType::QImage:
        return resource.value<QImage>();
    case QMetaType::QPixmap:
        return resource.value<QPixmap>().toImage();
    case QMetaType::QByteArray:
        return QImage::fromData(resource.toByteArray());
    default:
        return {};
    }
}

QSize ResourceImageSize(const QVariant &resource)
{
    switch (resource.userType()) {
    case QMetaType::QImage:
        return resource.value<QImage>().size();
    case QMetaType::QPixmap:
        return resource.value<QPixmap>().size();
    case QMetaType::QByteArray: {
        QByteArray bytes = resource.toByteArray();
        QBuffer buffer(&bytes);
        // The reader opens the closed buffer itself. Asking it for the size spares the full
        // decoding that ResourceImage does.
        QImageReader reader(&buffer);
        return reader.size();
    }
    default:
        return {};
    }
}

namespace
{

// PNG stores its numbers with the highest byte first, whatever the machine's own order.
void PutU32(QByteArray &out, quint32 v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

void PutChunk(QByteArray &out, const char *type, const QByteArray &data)
{
    PutU32(out, quint32(data.size()));
    // Taken after the length is written: the checksum covers the type and the data but not the
    // length, which itself counts the data alone.
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    PutU32(out, quint32(crc32(0, reinterpret_cast<const Bytef *>(out.constData() + start), uInt(out.size() - start))));
}

// A deflate stream kept per thread and reset for each picture: its state is a few hundred kilobytes, which a
// report encoding thousands of charts would otherwise allocate and free for every one.
class TDeflater
{
public:
    TDeflater() { fReady = deflateInit(&fStream, Z_DEFAULT_COMPRESSION) == Z_OK; }
    ~TDeflater()
    {
        if (fReady)
            deflateEnd(&fStream);
    }
    TDeflater(const TDeflater &) = delete;
    TDeflater &operator=(const TDeflater &) = delete;

    // Has to come before the first Add of each picture. It also discards what an encoding that
    // stopped halfway left in the stream.
    bool Begin() { return fReady && deflateReset(&fStream) == Z_OK; }
    // Deflates the bytes onto the end of out (finishing the stream with `last`).
    bool Add(const uchar *bytes, uInt size, bool last, QByteArray &out)
    {
        fStream.next_in = const_cast<Bytef *>(bytes);
        fStream.avail_in = size;
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            if (out.capacity() - out.size() < 4096)
                out.reserve(std::max<qsizetype>(out.capacity() * 2, out.size() + 16384));
            const qsizetype room = out.capacity() - out.size();
            const qsizetype at = out.size();
            // Opens all the spare capacity to zlib without another allocation; the resize after
            // deflate cuts off what was not filled.
            out.resize(out.capacity());
            fStream.next_out = reinterpret_cast<Bytef *>(out.data() + at);
            fStream.avail_out = uInt(room);
            const int result = deflate(&fStream, flush);
            out.resize(at + room - qsizetype(fStream.avail_out));
            if (result == Z_STREAM_END)
                return true;
            // Z_BUF_ERROR only says that no progress was possible this time, so it does not count
            // as a failure.
            if (result != Z_OK && result != Z_BUF_ERROR)
                return false;
            // Room left over means zlib holds back no output for want of space. With `last` only
            // Z_STREAM_END ends the loop well, as the closing bytes may need several rounds.
            if (!last && fStream.avail_in == 0 && fStream.avail_out > 0)
                return true;
        }
    }

private:
    z_stream fStream{};
    bool fReady = false;
};

} // namespace

// Rows unfiltered, deflated at zlib's default level: for charts (flat areas and antialiased edges) that is smaller
// than the adaptive row filters and takes half the time, and the picture decodes to the same pixels.
QByteArray EncodePng(const QImage &image)
{
    if (image.isNull())
        return {};
    // One per thread, so threads can encode at the same time without a lock.
    thread_local TDeflater deflater;
    const bool alpha = image.hasAlphaChannel();
    // PNG keeps colours that are not multiplied by alpha, so premultiplied images are converted
    // too. Both formats hold a QRgb per pixel, as the loop below expects.
    const QImage rgb = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int w = rgb.width(), h = rgb.height(), channels = alpha ? 4 : 3;
    QByteArray row(1 + qsizetype(w) * channels, Qt::Uninitialized);
    QByteArray packed;
    if (!deflater.Begin())
        return {};
    for (int y = 0; y < h; ++y) {
        auto *out = reinterpret_cast<uchar *>(row.data());
        *out++ = 0; // filter type None
        const auto *in = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            *out++ = uchar(qRed(in[x]));
            *out++ = uchar(qGreen(in[x]));
            *out++ = uchar(qBlue(in[x]));
            if (alpha)
                *out++ = uchar(qAlpha(in[x]));
        }
        // Add has consumed the whole row when it succeeds, so the same buffer serves the next one.
        // Only the last row finishes the stream.
        if (!deflater.Add(reinterpret_cast<const uchar *>(row.constData()), uInt(row.size()), y == h - 1, packed))
            return {};
    }
    QByteArray png;
    // The signature, then IHDR with 13 bytes of data, pHYs with 9, IDAT and IEND, each with 12
    // bytes of length, type and checksum.
    png.reserve(8 + 25 + 21 + 12 + packed.size() + 12);
    png.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    PutU32(header, quint32(w));
    PutU32(header, quint32(h));
    header.append(char(8));                // bits per channel
    header.append(char(alpha ? 6 : 2));    // RGB, or RGB with alpha
    header.append(QByteArray(3, char(0))); // deflate, adaptive filtering, no interlace
    PutChunk(png, "IHDR", header);
    // The density has to stand before the pixel data; 96 dots per inch are about 3780 per metre.
    // An image without one gets no such chunk.
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray density;
        PutU32(density, quint32(image.dotsPerMeterX()));
        PutU32(density, quint32(image.dotsPerMeterY()));
        density.append(char(1)); // per metre
        PutChunk(png, "pHYs", density);
    }
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

} // namespace rtf
