#pragma once
// How the paging service draws a document's pictures. Qt's own image handler turns the picture into a new pixmap
// every time it is drawn, so a PDF file embeds it again at every place, as a JPEG whatever it was. Drawn through
// this handler a picture is embedded once however often it is drawn (pictures of the same pixels are one
// picture), not at more pixels than the page it is printed on takes, and in its own compression: a picture read
// as JPEG stays JPEG, every other (charts, drawings, PNG) is kept lossless. The layout sizes stay Qt's own.
// A picture the document keeps encoded (a report's charts, as PNG; a preview's PNG and JPEG pictures) is decoded
// when it is drawn, and only the
// last few decoded are kept, so a long report is never held as pixels; its size is read from its header.
#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QTextObjectInterface>

class QAbstractTextDocumentLayout;

class TPrintedPictures : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // Takes the place of the layout's image handler; the layout owns this object. With `like`, the layout takes the
    // handler already installed there (owned by that layout), so that the layouts of several parts of one text
    // embed a picture they share once.
    static void Install(QAbstractTextDocumentLayout &layout, QAbstractTextDocumentLayout *like = nullptr);

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

private:
    TPrintedPictures(QAbstractTextDocumentLayout &layout, QTextObjectInterface *qtHandler);
    // The one image of these pixels, and that image at a smaller size.
    const QImage &Shared(const QImage &image);
    const QImage &Scaled(const QImage &shared, const QSize &size);

    QTextObjectInterface *fQtHandler;
    QHash<qint64, QImage> fByKey;                // an image's cache key: the shared image of its pixels
    QMultiHash<size_t, QImage> fByPixels;        // the shared images by a hash of their pixels
    QHash<QPair<qint64, QSize>, QImage> fScaled; // a shared image's cache key and size: it at that size
    // Encoded pictures decoded lately, by a hash of their bytes and the size drawn (empty: as decoded), their cost
    // in kilobytes: while one stays here a file embeds it once however often it is drawn. A few pages' worth: a
    // long print fills it to the limit, on top of the document it prints.
    QCache<QPair<size_t, QSize>, QImage> fDecoded{16 * 1024};
    QHash<QString, bool> fEncodedValid; // a resource name of an encoded picture: whether it decodes
};
