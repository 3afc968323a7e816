/*
 * Puts its own image handler into a text document's layout, which then asks it for picture sizes
 * while laying out and calls it to draw while painting. Missing or unreadable pictures, and sizes
 * it cannot tell itself, go on to Qt's handler. Encoded pictures pass through a cache of limited
 * size, while plain images are reduced to one shared image for equal pixels. Handing the painter
 * the same image, with the same cache key, at each draw is what lets a PDF embed it once.
 */
#include "document/PrintedPictures.h"

#include "richtext/RtfFormat.h"
#include "richtext/RtfPicture.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTextFormat>

#include <cmath>

// Calling it again on a layout that has this handler changes nothing. If the other layout has only
// Qt's handler, this layout gets a new one of its own. A shared handler is destroyed with the
// layout it came from, so that layout must last while this one still draws.
void TPrintedPictures::Install(QAbstractTextDocumentLayout &layout, QAbstractTextDocumentLayout *like)
{
    QTextObjectInterface *qtHandler = layout.handlerForObject(QTextFormat::ImageObject);
    if (!qtHandler || dynamic_cast<TPrintedPictures *>(qtHandler))
        return;
    if (like)
        if (auto *shared = dynamic_cast<TPrintedPictures *>(like->handlerForObject(QTextFormat::ImageObject))) {
            layout.registerHandler(QTextFormat::ImageObject, shared);
            return;
        }
    layout.registerHandler(QTextFormat::ImageObject, new TPrintedPictures(layout, qtHandler));
}

TPrintedPictures::TPrintedPictures(QAbstractTextDocumentLayout &layout, QTextObjectInterface *qtHandler)
    : QObject(&layout), fQtHandler(qtHandler)
{
}

QSizeF TPrintedPictures::intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format)
{
    const QTextImageFormat f = format.toImageFormat();
    if (f.hasProperty(QTextFormat::ImageWidth) && f.hasProperty(QTextFormat::ImageHeight)) {
        // Qt's handler would decode an encoded picture at every layout only to see that it is one; its header
        // tells as much. The size is Qt's: the format's, scaled from 96 dots per inch to the layout's device.
        const QVariant resource = doc->resource(QTextDocument::ImageResource, QUrl(f.name()));
        if (rtf::IsEncodedPicture(resource)) {
            // Whether the header gives a size is remembered by resource name, so repeated layouts
            // read it once. A picture without a readable size falls through to Qt's handler.
            auto valid = fEncodedValid.find(f.name());
            if (valid == fEncodedValid.end())
                valid = fEncodedValid.insert(f.name(), !rtf::ResourceImageSize(resource).isEmpty());
            if (*valid) {
                // For example 200 x 100 on a device of 1200 dots per inch becomes 2500 x 1250.
                QSizeF size(qRound(f.width()), qRound(f.height()));
                if (const QPaintDevice *device = doc->documentLayout()->paintDevice())
                    size *= qreal(device->logicalDpiY()) / 96.0;
                return size;
            }
        }
    }
    return fQtHandler->intrinsicSize(doc, posInDocument, format);
}

const QImage &TPrintedPictures::Shared(const QImage &image)
{
    const auto known = fByKey.constFind(image.cacheKey());
    if (known != fByKey.constEnd())
        return *known;
    QImage shared = image;
    const size_t hash = qHash(QByteArrayView(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
    // Different pixels can have the same hash, so an entry counts as a match only when the images
    // compare equal.
    for (auto it = fByPixels.constFind(hash); it != fByPixels.constEnd() && it.key() == hash; ++it)
        if (*it == image) {
            shared = *it;
            break;
        }
    // The key is unchanged only when no equal image was found; this image then becomes the shared
    // one for its pixels.
    if (shared.cacheKey() == image.cacheKey())
        fByPixels.insert(hash, image);
    return *fByKey.insert(image.cacheKey(), shared);
}

const QImage &TPrintedPictures::Scaled(const QImage &shared, const QSize &size)
{
    const QPair<qint64, QSize> key(shared.cacheKey(), size);
    auto it = fScaled.find(key);
    if (it == fScaled.end())
        it = fScaled.insert(key, shared.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return *it;
}

void TPrintedPictures::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                                  const QTextFormat &format)
{
    const QTextImageFormat f = format.toImageFormat();
    const QVariant resource = doc->resource(QTextDocument::ImageResource, QUrl(f.name()));
    const bool encoded = rtf::IsEncodedPicture(resource);
    const QImage *drawn = nullptr;
    QImage image;
    QPair<size_t, QSize> key;
    if (encoded) {
        // The empty size marks the picture as decoded; scaled copies use the same hash with their
        // own size.
        key = {qHash(resource.toByteArray()), QSize()};
        drawn = fDecoded.object(key);
        if (!drawn) {
            image = rtf::ResourceImage(resource);
            drawn = &image;
        }
    } else if (resource.userType() == QMetaType::QImage || resource.userType() == QMetaType::QPixmap) {
        image = rtf::ResourceImage(resource);
        drawn = &image;
    }
    if (!drawn || drawn->isNull() || rect.isEmpty()) { // Qt's handler names a missing picture
        fQtHandler->drawObject(painter, rect, doc, posInDocument, f);
        return;
    }
    if (encoded && drawn == &image) {
        // The cache deletes and refuses a picture dearer than its whole limit: 4000 x 3000 pixels
        // of 4 bytes cost 46875, above 16384. The local image is then drawn.
        const int cost = std::max<int>(1, int(image.sizeInBytes() / 1024));
        if (fDecoded.insert(key, new QImage(image), cost))
            drawn = fDecoded.object(key);
    } else if (!encoded) {
        drawn = &Shared(image);
    }
    // A file or a printer gets the picture at no more pixels than the place it is printed in has; a page image
    // on the screen is scaled by the painter as it is drawn.
    if (painter->paintEngine() && painter->paintEngine()->type() == QPaintEngine::Pdf) {
        const QRectF onDevice = painter->deviceTransform().mapRect(rect);
        const QSize fits(std::max(1, int(std::ceil(onDevice.width()))), std::max(1, int(std::ceil(onDevice.height()))));
        // Both sides must shrink: 1000 x 800 drawn at 500 x 400 is scaled, 1000 x 300 is not.
        if (fits.width() < drawn->width() && fits.height() < drawn->height()) {
            if (!encoded) {
                drawn = &Scaled(*drawn, fits);
            } else {
                const QPair<size_t, QSize> scaledKey(key.first, fits);
                if (const QImage *known = fDecoded.object(scaledKey)) {
                    drawn = known;
                } else {
                    auto *scaled = new QImage(drawn->scaled(fits, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
                    // Copied before the insert, which may delete the scaled picture at once or
                    // push out the one drawn points to.
                    image = *scaled;
                    drawn = &image;
                    fDecoded.insert(scaledKey, scaled, std::max<int>(1, int(scaled->sizeInBytes() / 1024)));
                }
            }
        }
    }
    const bool jpeg =
        rtf::IsEncodedJpeg(resource) || f.property(rtf::PictOriginalGroup).toByteArray().contains("\\jpegblip");
    painter->save();
    painter->setRenderHint(QPainter::LosslessImageRendering, !jpeg);
    painter->drawImage(rect, *drawn);
    painter->restore();
}
