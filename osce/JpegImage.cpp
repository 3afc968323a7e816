/*
 * Turns pictures into JPEG bytes and back through libjpeg, and writes JPEG and bitmap files. Both
 * conversions set a jump point before their first library call; a fatal error formats its message,
 * jumps back there, and the branch behind setjmp releases what was allocated. The file functions
 * build all bytes in memory first and then hand them to WriteWholeFile.
 */
#include "osce/JpegImage.h"
#include "util/OvPathFunctions.h"

#include <QBuffer>
#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

namespace
{

// libjpeg reports a fatal error through a callback that must not return; it jumps back to the caller instead,
// which holds no C++ objects with destructors between the jump point and the library calls.
struct TJpegError {
    // Must stay the first member: libjpeg knows only the address of the manager, and ExitOnError
    // casts that address back to the whole struct.
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

void ExitOnError(j_common_ptr info)
{
    auto *err = reinterpret_cast<TJpegError *>(info->err);
    (*info->err->format_message)(info, err->Message);
    // The 1 makes setjmp return a second time with a non-zero result, which leads into the
    // caller's cleanup branch.
    std::longjmp(err->Jump, 1);
}

// A warning about damaged data is treated as the error it is: a half-decoded picture is no picture.
void FailOnWarning(j_common_ptr info, int level)
{
    // libjpeg passes -1 for damaged data and 0 or more for trace messages, which are dropped here.
    if (level < 0)
        ExitOnError(info);
}

} // namespace

QByteArray EncodeJpeg(const QImage &image, int quality)
{
    if (image.isNull())
        return {};
    // Three bytes a pixel in the order red, green, blue, as input_components and JCS_RGB announce
    // below.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    TJpegError err{};
    // The error manager has to be in place before jpeg_create_compress, which can already fail.
    info.err = jpeg_std_error(&err.Manager);
    err.Manager.error_exit = ExitOnError;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.Jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    // libjpeg allocates the buffer with malloc, hence std::free rather than delete.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    if (quality >= 0)
        jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Rows are passed one at a time because QImage pads them to four bytes: a row 5 pixels
        // wide has 15 bytes of picture but takes up 16. The cast only suits libjpeg's non-const
        // type; the row is read, not changed.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray out(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return out;
}

QImage DecodeJpeg(const QByteArray &bytes, QString *error)
{
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("The picture is empty.");
        return {};
    }
    jpeg_decompress_struct info{};
    TJpegError err{};
    info.err = jpeg_std_error(&err.Manager);
    err.Manager.error_exit = ExitOnError;
    err.Manager.emit_message = FailOnWarning;
    // Filled only between the jump point and the end; a failure returns a null image.
    QImage *result = new QImage;
    if (setjmp(err.Jump)) {
        jpeg_destroy_decompress(&info);
        delete result;
        if (error)
            *error = QString::fromLocal8Bit(err.Message);
        return {};
    }
    jpeg_create_decompress(&info);
    // libjpeg reads straight from this memory without a copy, so the bytes must outlive the
    // decoding.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Set between the two calls around it: reading the header picks a default colour space, and
    // starting the decoder fixes the choice.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    *result = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    // QImage is null when it cannot allocate the size; the jump uses the same cleanup as a libjpeg
    // error, with this message as the reason.
    if (result->isNull()) {
        std::snprintf(err.Message, sizeof err.Message, "The picture is too large.");
        std::longjmp(err.Jump, 1);
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = result->scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    QImage out = std::move(*result);
    delete result;
    return out;
}

bool SaveJpegFile(const QImage &image, const QString &fileName, QString *error)
{
    // Encoded before the file is touched, so a picture that fails to encode leaves an existing
    // file as it was.
    const QByteArray bytes = EncodeJpeg(image);
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("The picture cannot be written as JPEG.");
        return false;
    }
    return WriteWholeFile(fileName, bytes, error);
}

bool SaveBmpFile(const QImage &image, const QString &fileName, QString *error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Tested from left to right: the buffer must be open before the image can be saved into it.
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "BMP")) {
        if (error)
            *error = QStringLiteral("The picture cannot be written as a bitmap.");
        return false;
    }
    return WriteWholeFile(fileName, bytes, error);
}
