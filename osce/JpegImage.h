#pragma once
// JPEG pictures of mark-sheet pages and of saved preview pages, through libjpeg, and the preview's bitmap pages.
#include <QByteArray>
#include <QImage>
#include <QString>

// The picture as a JPEG file's bytes (libjpeg's default quality when quality is negative); empty for a null image.
QByteArray EncodeJpeg(const QImage &image, int quality = -1);
// The picture of JPEG bytes; a null image, with the decoder's reason in error, when they are not a whole JPEG.
QImage DecodeJpeg(const QByteArray &bytes, QString *error = nullptr);
// Writes the picture as a JPEG file; false with the reason when the file cannot be written.
bool SaveJpegFile(const QImage &image, const QString &fileName, QString *error = nullptr);
// Writes the picture as a Windows bitmap file, likewise.
bool SaveBmpFile(const QImage &image, const QString &fileName, QString *error = nullptr);
