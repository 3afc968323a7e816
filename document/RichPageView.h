#pragma once
// A page view for paged previews: one page at a time as it will print, white paper on a grey ground, zoom by
// percent or to fit the width or the whole page, and page navigation. The pages come from a renderer that
// draws page n at a resolution, so any paged document can be shown (the rich-text "Preview" uses it).
#include <QImage>
#include <QScrollArea>
#include <QSizeF>

#include <functional>

class QLabel;

class TRichPageView : public QScrollArea
{
    Q_OBJECT
public:
    // Draws page `page` (from 0) at `dpi` pixels per inch on white paper of the view's paper size.
    using TPageRenderer = std::function<QImage(int page, qreal dpi)>;
    enum TZoomMode { zmPercent, zmPageWidth, zmWholePage };

    explicit TRichPageView(QWidget *parent = nullptr);

    void SetPages(int count, const QSizeF &paperInches, TPageRenderer renderer);
    // More pages are known (a document paged while it is shown); the page shown stays.
    void SetPageCount(int count);
    int PageCount() const { return fCount; }
    const QSizeF &PaperInches() const { return fPaper; }

    // From 0; clamped into the pages.
    int CurrentPage() const { return fCurrent; }
    void SetCurrentPage(int page);
    void FirstPage() { SetCurrentPage(0); }
    void PriorPage() { SetCurrentPage(fCurrent - 1); }
    void NextPage() { SetCurrentPage(fCurrent + 1); }
    void LastPage() { SetCurrentPage(fCount - 1); }

    // The zoom in percent of the paper's real size on the screen (10 to 800).
    int Zoom() const { return fZoom; }
    void SetZoom(int percent);
    TZoomMode ZoomMode() const { return fMode; }
    void SetZoomMode(TZoomMode mode);
    void ZoomIn();
    void ZoomOut();

    // The page as shown now.
    QImage CurrentImage() const { return fImage; }
    // Pixels per inch of the screen at 100 %.
    static qreal ScreenDpi();

signals:
    void CurrentPageChanged(int page);
    void ZoomChanged(int percent);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *fPageLabel;
    int fCount = 0;
    QSizeF fPaper{8.27, 11.69};
    TPageRenderer fRenderer;
    int fCurrent = 0;
    int fZoom = 100;
    TZoomMode fMode = zmWholePage;
    QImage fImage;

    void Fit();
    void Redraw();
};
