#pragma once
// How the paging service draws a document's pictures. Qt's own image handler turns the picture into a new pixmap
// every time it is drawn, so a PDF file embeds it again at every place, as a JPEG whatever it was. Drawn through
// this handler a picture is embedded once however often it is drawn (pictures of the same pixels are one
// picture), not at more pixels than the page it is printed on takes, and in its own compression: a picture read
// as JPEG stays JPEG, every other (charts, drawings, PNG) is kept lossless. The layout sizes stay Qt's own.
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
    // Takes the place of the layout's image handler; the layout owns this object.
    static void Install(QAbstractTextDocumentLayout &layout);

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
};
