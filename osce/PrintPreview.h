#pragma once
// The page preview of the mark sheets: the drawing side paints the current page onto the window's page image
// (through Canvas), starts the next one with NewPage at every page break and shows the window, which keeps each
// page as an image in memory and lets the user page through them, zoom, and save every page as a .bmp or .jpg
// file. The drawing side may hook the mouse on the page (to pick and edit what lies under it), show a line of
// information, store a page again after redrawing it, and jump to a page.
#include "document/PrintDefs.h"
#include "document/RichPaging.h"
#include "shell/BaseDialogForm.h"

#include <QImage>
#include <QList>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolBar;

// Paper width and height in inches.
QSizeF PreviewPaperInches(TOvPaperSize size);

using TPreviewClickEvent = std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos)>;
using TPreviewMoveEvent = std::function<void(Qt::KeyboardModifiers shift, QPoint pos)>;

class TfrmPrintPreview : public TfrmBaseSizeableDialog
{
    Q_OBJECT
public:
    explicit TfrmPrintPreview(QWidget *owner = nullptr);
    ~TfrmPrintPreview() override;

    // ---- pages
    // Stores the page image as a new last page and starts a blank one.
    void NewPage();
    // Stores the page image over the current page and redraws.
    void Update();
    void Clear();
    int CurrentPage() const { return fCurrentPage; }
    // Above 0: min(value, LastPage); otherwise page 1.
    void SetCurrentPage(int value);
    int LastPage() const { return int(fPages.size()); }
    const QImage &Page(int number) const { return fPages[number - 1]; }
    // The drawing surface of the page being drawn, and a paint target over it whose new page is NewPage.
    QImage &PageImage() { return fImage; }
    TPaintTarget &Canvas();
    // Ends the drawing on the page image and stores it as the last page (what showing the window does first).
    void StoreLastPage();

    // ---- view
    int Scale() const { return fScale; }
    // Taken only above 10 and below 800.
    void SetScale(int value);
    TOvPaperSize PaperSize() const { return fPaperSize; }
    void SetPaperSize(TOvPaperSize value);
    int LogX() const { return fLogX; }
    int LogY() const { return fLogY; }
    const QString &Message() const { return fMessage; }
    void SetMessage(const QString &value);
    bool OsceStationInfoVisible() const { return fInfoVisible; }
    void SetOsceStationInfoVisible(bool value);
    QColor BackgroundColor() const { return fBackground; }
    void SetBackgroundColor(const QColor &value);
    bool ShowButtonText() const { return fShowButtonText; }
    void SetShowButtonText(bool value);

    // ---- hooks
    const TPreviewClickEvent &MouseClickEvent() const { return fClick; }
    void SetMouseClickEvent(TPreviewClickEvent value);
    TPreviewMoveEvent MouseMoveEvent;
    // Kept for the drawing side; the window never calls it.
    TPreviewMoveEvent SaveMouseMoveEvent;
    std::function<void()> OnShowCodes;
    // The pop-up menu of the page, which the drawing side fills.
    QMenu *PopupMenu() const { return fPopup; }
    // Where a point of the page image is on the screen (for the pop-up).
    QPoint PageToGlobal(QPoint pos) const;

    // Writes every page: the name without its extension, " Page " and the number when there are several
    // pages, ".jpg" or ".bmp". False (with the file in error) when one cannot be written.
    bool SavePages(const QString &fileName, bool jpeg, QString *error = nullptr);
    // The Save command: the save dialog in the documents folder, then SavePages.
    void SaveClick();
    // The Print command: the print dialog, then the pages on the chosen printer's paper: drawn again at the
    // printer's own resolution by PrintSheets when the drawing side gives it, else the page images as shown.
    void PrintClick();
    // Draws every page again on a printer (its whole paper, from its first page); false when that failed.
    std::function<bool(TPaintTarget &printer)> PrintSheets;

    void Redraw();
    // The zoom commands.
    void ZoomIn();
    void ZoomOut();
    void ZoomWidth();
    void ZoomHeight();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class TCanvas;
    QList<QImage> fPages;
    QImage fImage;
    std::unique_ptr<TCanvas> fCanvas;
    int fCurrentPage = 0;
    TOvPaperSize fPaperSize = opsA4;
    int fLogX = 96;
    int fLogY = 96;
    int fScale = 100;
    bool fInfoVisible = false;
    QColor fBackground;
    bool fShowButtonText = true;
    TPreviewClickEvent fClick;
    bool fShownOnce = false;
    QString fMessage;

    QToolBar *fToolBar = nullptr;
    QAction *actZoomIn = nullptr, *actZoomOut = nullptr, *actWidth = nullptr, *actHeight = nullptr;
    QAction *actFirst = nullptr, *actPrevious = nullptr, *actNext = nullptr, *actLast = nullptr;
    QAction *actPrint = nullptr, *actSave = nullptr, *actCodes = nullptr, *actTextLabels = nullptr;
    QLineEdit *edtZoom = nullptr;
    QLineEdit *edtPage = nullptr;
    QLabel *lblPages = nullptr;
    QLineEdit *edtInfo = nullptr;
    QScrollArea *sbxMain = nullptr;
    QLabel *imgMain = nullptr;
    QMenu *fPopup = nullptr;

    QImage BlankPage() const;
    void ApplyZoomText();
    void ApplyPageText();
};
