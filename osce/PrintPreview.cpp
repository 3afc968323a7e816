/*
 * Shows drawn pages in a window, with zooming, paging, saving to picture files and printing. The
 * caller paints through Canvas onto fImage, and NewPage moves the finished page from there into
 * fPages; the first showing of the window stores the last one, so the first run of drawing belongs
 * before it. From then on fCurrentPage picks the stored page to show, with fImage standing in when
 * it is 0, and Redraw brings picture, buttons and edits in line with the fields after a change.
 * Printing lays the sheets out anew through PrintSheets when that is set, and otherwise draws the
 * stored images.
 */
#include "osce/PrintPreview.h"

#include "bankui/ExportStaging.h"
#include "document/PrintSpool.h"
#include "document/RichPaging.h"
#include "osce/JpegImage.h"
#include "shell/FileDialog.h"
#include "shell/FormBuilder.h"
#include "shell/UIHelpers.h"
#include "util/OvPathFunctions.h"
#include "util/OvPaths.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

QSizeF PreviewPaperInches(TOvPaperSize size)
{
    // A value past the end of the size tables falls back to A4, so the index stays inside both of
    // them.
    const int at = size < PaperSizeCount ? size : opsA4;
    return {PaperWidthsInch[at], PaperHeightsInch[at]};
}

// Paints on the window's page image; a new page stores the image drawn so far.
class TfrmPrintPreview::TCanvas : public TPaintTarget
{
public:
    // Reads fLogX, so the window has to set its resolution before it makes the canvas.
    explicit TCanvas(TfrmPrintPreview &form) : fForm(form), fLayout(MakeLayoutDevice(form.fLogX)) {}
    QPaintDevice *LayoutDevice() override { return &fLayout; }
    QSize PageSizePixels() override { return fForm.fImage.size(); }

protected:
    bool DoBegin(QPainter &painter) override { return painter.begin(&fForm.fImage); }
    bool DoNewPage(QPainter &painter) override
    {
        // The painter has to let go of fImage before the image is replaced; it can only begin
        // again on the new blank page. The stored page shares its pixels with the old fImage, so
        // nothing is copied.
        painter.end();
        fForm.fPages.append(fForm.fImage);
        fForm.fImage = fForm.BlankPage();
        return painter.begin(&fForm.fImage);
    }

private:
    TfrmPrintPreview &fForm;
    QImage fLayout;
};

TfrmPrintPreview::TfrmPrintPreview(QWidget *owner) : TfrmBaseSizeableDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmPrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    // Set before the canvas and the first blank page are made, as both take their size from it.
    fLogX = fLogY = TImageTarget::ScreenDpi();
    fBackground = palette().color(QPalette::Button);

    auto *layout = new QVBoxLayout(this);
    fToolBar = build.Make<QToolBar>(QStringLiteral("tbrMain"));
    const auto action = [&](const char *name, const QString &caption, const QString &hint) {
        QAction *a = fToolBar->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    actZoomIn = action("actZoomIn", QStringLiteral("In (&+)"), QStringLiteral("Zoom In"));
    actZoomOut = action("actZoomOut", QStringLiteral("Out (&-)"), QStringLiteral("Zoom Out"));
    actWidth = action("actWidth", QStringLiteral("&Width"), QStringLiteral("View Page Width"));
    actHeight = action("actHeight", QStringLiteral("&Height"), QStringLiteral("View Whole Page"));
    fToolBar->addSeparator();
    actFirst = action("actFirstPage", QStringLiteral("&First"), QStringLiteral("First Page"));
    actPrevious = action("actPreviousPage", QStringLiteral("&Previous"), QStringLiteral("Previous Page"));
    actNext = action("actNextPage", QStringLiteral("&Next"), QStringLiteral("Next Page"));
    actLast = action("actLastPage", QStringLiteral("&Last"), QStringLiteral("Last Page"));
    actFirst->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    actPrevious->setShortcut(QKeySequence(Qt::Key_PageUp));
    actNext->setShortcut(QKeySequence(Qt::Key_PageDown));
    actLast->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    fToolBar->addSeparator();
    actPrint = action("actPrint", QStringLiteral("&Print"), QStringLiteral("Print"));
    actSave = action("actSave", QStringLiteral("&Save"), QStringLiteral("Save Preview to File"));
    actCodes = action("actCodes", QStringLiteral("Substitution Codes"), QStringLiteral("Substitution Codes"));
    actTextLabels = new QAction(QStringLiteral("Text &Labels"), fToolBar);
    actTextLabels->setObjectName(QStringLiteral("actTextLabels"));
    actTextLabels->setCheckable(true);
    // The pop-up of the tool bar holds only the captions switch.
    fToolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fToolBar, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        QMenu menu;
        menu.addAction(actTextLabels);
        menu.exec(fToolBar->mapToGlobal(pos));
    });
    layout->addWidget(fToolBar);

    auto *info = new QHBoxLayout;
    info->addWidget(build.Label(QString(), QStringLiteral("Zoom")));
    edtZoom = build.Edit(QStringLiteral("edtZoom"));
    edtZoom->setMaxLength(3);
    // Lets an empty field through as well, so that the number can be deleted and typed anew;
    // ApplyZoomText ignores the empty text.
    edtZoom->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtZoom));
    edtZoom->setFixedWidth(40);
    info->addWidget(edtZoom);
    info->addWidget(build.Label(QString(), QStringLiteral("%")));
    info->addWidget(build.Label(QString(), QStringLiteral("Page")));
    edtPage = build.Edit(QStringLiteral("edtPage"));
    edtPage->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtPage));
    edtPage->setFixedWidth(40);
    info->addWidget(edtPage);
    lblPages = build.Label(QStringLiteral("lblPages"), QStringLiteral(" of 0"));
    info->addWidget(lblPages);
    edtInfo = build.Edit(QStringLiteral("edtInfo"));
    edtInfo->setReadOnly(true);
    edtInfo->setFocusPolicy(Qt::NoFocus);
    edtInfo->setVisible(false);
    info->addWidget(edtInfo, 1);
    layout->addLayout(info);

    sbxMain = build.Make<QScrollArea>(QStringLiteral("sbxMain"));
    sbxMain->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    imgMain = new QLabel;
    imgMain->setObjectName(QStringLiteral("imgMain"));
    imgMain->setScaledContents(true);
    // Without tracking, Qt reports mouse moves only while a button is held, and MouseMoveEvent
    // would miss the plain hovering.
    imgMain->setMouseTracking(true);
    imgMain->installEventFilter(this);
    // The viewport is watched too, for its resizing and for the wheel when the mouse is beside the
    // page.
    sbxMain->viewport()->installEventFilter(this);
    sbxMain->setWidget(imgMain);
    layout->addWidget(sbxMain, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *btnClose = build.Button(QStringLiteral("btnClose"), QStringLiteral("&Close"), TFormBuilder::adOnFocus);
    btnClose->setProperty("closeButton", true);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    fPopup = build.Make<QMenu>(QStringLiteral("pmnPreview"));

    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(actZoomIn, &QAction::triggered, this, &TfrmPrintPreview::ZoomIn);
    connect(actZoomOut, &QAction::triggered, this, &TfrmPrintPreview::ZoomOut);
    connect(actWidth, &QAction::triggered, this, &TfrmPrintPreview::ZoomWidth);
    connect(actHeight, &QAction::triggered, this, &TfrmPrintPreview::ZoomHeight);
    connect(actFirst, &QAction::triggered, this, [this] { SetCurrentPage(1); });
    connect(actPrevious, &QAction::triggered, this, [this] { SetCurrentPage(std::max(1, fCurrentPage - 1)); });
    // Needs no upper bound of its own, because SetCurrentPage cuts the number down to the last
    // page.
    connect(actNext, &QAction::triggered, this, [this] { SetCurrentPage(fCurrentPage + 1); });
    connect(actLast, &QAction::triggered, this, [this] { SetCurrentPage(LastPage()); });
    connect(actPrint, &QAction::triggered, this, &TfrmPrintPreview::PrintClick);
    connect(actSave, &QAction::triggered, this, &TfrmPrintPreview::SaveClick);
    connect(actCodes, &QAction::triggered, this, [this] {
        if (OnShowCodes)
            OnShowCodes();
    });
    connect(actTextLabels, &QAction::toggled, this, &TfrmPrintPreview::SetShowButtonText);
    connect(edtZoom, &QLineEdit::textEdited, this, &TfrmPrintPreview::ApplyZoomText);
    connect(edtZoom, &QLineEdit::editingFinished, this, &TfrmPrintPreview::ApplyZoomText);
    connect(edtPage, &QLineEdit::textEdited, this, &TfrmPrintPreview::ApplyPageText);

    // From here on the order counts: SetPaperSize ends the canvas and makes the first blank
    // fImage, and its Redraw touches the actions, edits and labels created above.
    fCanvas = std::make_unique<TCanvas>(*this);
    SetPaperSize(opsA4);
    SetShowButtonText(true);
    imgMain->setCursor(Qt::CrossCursor);
    setWindowState(windowState() | Qt::WindowMaximized);
}

TfrmPrintPreview::~TfrmPrintPreview()
{
    // The edits report losing the focus while the window goes; nothing is left to apply it to.
    edtZoom->disconnect(this);
    edtPage->disconnect(this);
    // The canvas paints on fImage, so painting has to stop before the members are destroyed.
    fCanvas->End();
}

// Inches times dots per inch, rounded: a width of 8.5 inches at 96 dpi gives 816 pixels. The same
// resolution goes into the image as dots per metre (96 / 0.0254, rounded to 3780), so that fonts
// set in points come out in the right size. The fill is needed because a new QImage holds
// undefined pixels.
QImage TfrmPrintPreview::BlankPage() const
{
    const QSizeF inches = PreviewPaperInches(fPaperSize);
    QImage page(int(std::lround(fLogX * inches.width())), int(std::lround(fLogY * inches.height())),
                QImage::Format_RGB32);
    page.setDotsPerMeterX(int(std::lround(fLogX / 0.0254)));
    page.setDotsPerMeterY(int(std::lround(fLogY / 0.0254)));
    page.fill(Qt::white);
    return page;
}

TPaintTarget &TfrmPrintPreview::Canvas()
{
    return *fCanvas;
}

void TfrmPrintPreview::NewPage()
{
    // While a painter is active the canvas must do the change, since it has to end that painter
    // and begin it again on the new image. Without one, the images can be exchanged directly;
    // fPages and fImage end up the same either way.
    if (fCanvas->Active()) {
        fCanvas->NewPage();
        return;
    }
    fPages.append(fImage);
    fImage = BlankPage();
}

// Ends the painting first, so that the stored image is complete. A call with nothing drawn since
// the last page change stores a blank page.
void TfrmPrintPreview::StoreLastPage()
{
    fCanvas->End();
    fPages.append(fImage);
    fImage = BlankPage();
}

// Puts what was drawn on fImage in the place of the page being shown, without adding a page. With
// no current page the stored pages stay as they are. fImage is not blanked afterwards: a later
// drawing starts on top of the same content, but on its own copy of the pixels, so the stored page
// changes only with the next call.
void TfrmPrintPreview::Update()
{
    fCanvas->End();
    if (fCurrentPage >= 1 && fCurrentPage <= LastPage())
        fPages[fCurrentPage - 1] = fImage;
    Redraw();
}

void TfrmPrintPreview::Clear()
{
    fCanvas->End();
    fPages.clear();
    // Page 0 makes Redraw show the blank fImage, as there is no stored page left to index.
    fCurrentPage = 0;
    fImage = BlankPage();
    Redraw();
}

void TfrmPrintPreview::SetCurrentPage(int value)
{
    // Brings the number into range: with 5 pages, 9 becomes 5 and -3 becomes 1. Without stored
    // pages the result is 0, and the image being drawn is shown.
    fCurrentPage = value > 0 ? std::min(value, LastPage()) : std::min(1, LastPage());
    Redraw();
}

void TfrmPrintPreview::SetScale(int value)
{
    // Both bounds are exclusive, so 11 to 799 percent are taken and other values leave the zoom as
    // it was. This matters while typing: on the way to 150 the "1" is ignored, "15" already
    // applies, then "150".
    if (value > 10 && value < 800) {
        fScale = value;
        Redraw();
    }
}

void TfrmPrintPreview::SetPaperSize(TOvPaperSize value)
{
    // The painter must be off fImage before the image is replaced. What was drawn on it since the
    // last page change is dropped; pages already stored keep their old size.
    fCanvas->End();
    fPaperSize = value;
    fImage = BlankPage();
    Redraw();
}

void TfrmPrintPreview::SetMessage(const QString &value)
{
    fMessage = value;
    edtInfo->setText(value);
    // setText leaves the cursor at the end, which would scroll a long message to its tail; this
    // shows its beginning.
    edtInfo->setCursorPosition(0);
}

void TfrmPrintPreview::SetOsceStationInfoVisible(bool value)
{
    fInfoVisible = value;
    edtInfo->setVisible(value);
}

void TfrmPrintPreview::SetBackgroundColor(const QColor &value)
{
    fBackground = value;
    QPalette p = sbxMain->palette();
    p.setColor(QPalette::Window, value);
    sbxMain->setPalette(p);
    sbxMain->setBackgroundRole(QPalette::Window);
}

void TfrmPrintPreview::SetShowButtonText(bool value)
{
    fShowButtonText = value;
    // The action's toggled signal is connected to this very function; unblocked, a changed check
    // mark would run it a second time from within itself.
    const QSignalBlocker block(actTextLabels);
    actTextLabels->setChecked(value);
    Redraw();
}

void TfrmPrintPreview::SetMouseClickEvent(TPreviewClickEvent value)
{
    // A handler takes the place of zooming by click, see eventFilter. The cursor tells the two
    // apart: a cross where a click zooms, an arrow where the handler gets it.
    fClick = std::move(value);
    imgMain->setCursor(fClick ? Qt::ArrowCursor : Qt::CrossCursor);
}

// The position counts in pixels of the zoomed picture, as in the click and move events: at 200
// percent, the page's pixel 100 lies at 200.
QPoint TfrmPrintPreview::PageToGlobal(QPoint pos) const
{
    return imgMain->mapToGlobal(pos);
}

void TfrmPrintPreview::Redraw()
{
    const QImage &page = fCurrentPage >= 1 && fCurrentPage <= LastPage() ? fPages[fCurrentPage - 1] : fImage;
    imgMain->setPixmap(QPixmap::fromImage(page));
    // The label stretches its pixmap to its own size, so the zoom is only a matter of this resize
    // and the stored page keeps its full resolution. A page 800 pixels wide is shown 400 wide at
    // 50 percent.
    imgMain->resize(page.width() * fScale / 100, page.height() * fScale / 100);
    fToolBar->setToolButtonStyle(fShowButtonText ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    const QSize button = fShowButtonText ? QSize(51, 39) : QSize(26, 25);
    for (QAction *a : fToolBar->actions())
        if (QWidget *w = fToolBar->widgetForAction(a))
            w->setMinimumSize(button);
    fToolBar->setFixedHeight(fShowButtonText ? 43 : 29);
    // setText does not emit textEdited, so writing the number here does not lead back into
    // ApplyPageText.
    edtPage->setText(QString::number(fCurrentPage));
    lblPages->setText(QStringLiteral(" of ") + QString::number(LastPage()));
    const bool several = LastPage() > 1;
    actFirst->setEnabled(several && fCurrentPage > 1);
    actPrevious->setEnabled(several && fCurrentPage > 1);
    actNext->setEnabled(several && fCurrentPage < LastPage());
    actLast->setEnabled(several && fCurrentPage < LastPage());
    // Looked at on every redraw, because the caller can set OnShowCodes after the window was
    // built.
    actCodes->setVisible(bool(OnShowCodes));
    // Left alone while the user is typing, or a half-typed number that SetScale refused would be
    // overwritten with the old zoom.
    if (!edtZoom->hasFocus())
        edtZoom->setText(QString::number(fScale));
    actZoomOut->setEnabled(fScale > 20);
    actZoomIn->setEnabled(fScale < 800);
    update();
}

void TfrmPrintPreview::ZoomIn()
{
    // Tested here as well as in the action's enabled state, because a click on the page calls this
    // function directly. The same goes for ZoomOut.
    if (fScale < 800) {
        fScale += 10;
        Redraw();
    }
}

void TfrmPrintPreview::ZoomOut()
{
    if (fScale > 20) {
        fScale -= 10;
        Redraw();
    }
}

void TfrmPrintPreview::ZoomWidth()
{
    const QImage page = BlankPage();
    // A scroll bar without a usable width is replaced by the style's usual one, so that room for
    // it is kept in either case.
    int bar = sbxMain->verticalScrollBar()->width();
    if (bar <= 0)
        bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The division rounds down, so the page does not come out wider than the room left for it:
    // 1000 pixels with a bar of 17 and a page of 800 give 981 * 100 / 800 = 122 percent.
    fScale = (sbxMain->width() - bar - 2) * 100 / page.width();
    Redraw();
}

void TfrmPrintPreview::ZoomHeight()
{
    fScale = sbxMain->height() * 100 / BlankPage().height();
    Redraw();
}

void TfrmPrintPreview::ApplyZoomText()
{
    bool ok = false;
    const int value = edtZoom->text().toInt(&ok);
    if (ok)
        SetScale(value);
}

void TfrmPrintPreview::ApplyPageText()
{
    bool ok = false;
    const int value = edtPage->text().toInt(&ok);
    // Applied with each typed digit. A number past the end is cut down at once and Redraw writes
    // the result back: with 5 pages, typing 12 shows page 1 and then page 5.
    if (ok)
        SetCurrentPage(value);
}

// Writes the stored pages, one file each; what is still being drawn on fImage is not among them.
// The first failure ends the loop, and the text in error names the page concerned.
bool TfrmPrintPreview::SavePages(const QString &fileName, bool jpeg, QString *error)
{
    const QFileInfo info(fileName);
    // The pages are written beside the chosen file and moved in together, so that a disk that fills on a later
    // page leaves the pages saved before as they were.
    TExportStaging staging(info.absolutePath());
    const QString base = info.completeBaseName();
    const int current = fCurrentPage;
    bool ok = staging.IsValid();
    if (!ok && error)
        *error = QStringLiteral("Cannot create file \"%1\".").arg(fileName);
    for (int n = 1; n <= LastPage() && ok; ++n) {
        SetCurrentPage(n);
        // Three pages saved as "Exam.jpg" become "Exam Page 1.jpg" to "Exam Page 3.jpg", a single
        // page keeps "Exam.jpg". The ending follows the jpeg flag, not the one in the chosen name.
        const QString name = (LastPage() > 1 ? base + QStringLiteral(" Page ") + QString::number(n) : base) +
                             (jpeg ? QStringLiteral(".jpg") : QStringLiteral(".bmp"));
        QString why;
        const QString staged = staging.Path(name);
        ok = jpeg ? SaveJpegFile(fPages[n - 1], staged, &why) : SaveBmpFile(fPages[n - 1], staged, &why);
        if (!ok && error)
            *error = QStringLiteral("The page %1 cannot be written to \"%2\". %3")
                         .arg(n)
                         .arg(info.path() + QLatin1Char('/') + name, why);
    }
    // The loop has turned the window to each page it wrote; this goes back to the one the user was
    // on, after a failure too.
    SetCurrentPage(current);
    QStringList moved;
    QString why;
    // Reached only when all pages were written, so a failed page means that none of them is moved
    // to the chosen folder.
    if (ok && !staging.Commit(moved, why)) {
        ok = false;
        if (error)
            *error = why;
    }
    return ok;
}

void TfrmPrintPreview::PrintClick()
{
    // Also guards the call of first() below, which needs at least one page.
    if (fPages.isEmpty())
        return;
    const QImage &first = fPages.first();
    TPrintChoice choice;
    if (!ChoosePrint(this, LastPage(), fCurrentPage - 1,
                     first.width() > first.height() ? QPageLayout::Landscape : QPageLayout::Portrait, choice))
        return;
    if (PrintSheets) {
        // Laid out again for the printer, so that it draws at its own resolution; the dialog's pages are picked by
        // the print service from the whole run.
        QPrinter &printer = *choice.Printer;
        PickPagesByService(printer, choice.From, choice.To);
        // The printer outlives this printing, so its full-page setting is remembered and put back
        // once the target is gone.
        const bool fullPage = printer.fullPage();
        printer.setFullPage(true);
        bool ok = false;
        QString error;
        {
            TPrinterTarget target(&printer);
            // An exception from the layout is kept as text, so that the target is still ended and
            // the printer's setting restored before the message appears.
            try {
                ok = PrintSheets(target);
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
            // End stands first so that it runs even when the layout has failed; its own failure
            // then counts as well.
            ok = target.End() && ok;
            if (error.isEmpty())
                error = target.ErrorText();
        }
        printer.setFullPage(fullPage);
        if (!ok && !error.isEmpty())
            MessageDlg(error, mtError, 0, mbOK);
        return;
    }
    // The pages as the preview shows them, each over the whole paper.
    TPrinterTarget target(choice.Printer);
    bool ok = target.Begin();
    // Page numbers in the choice start at 0 and a negative To means up to the end: with 5 pages,
    // both -1 and 9 give 4 as the last index.
    const int last = choice.To < 0 ? LastPage() - 1 : std::min(choice.To, LastPage() - 1);
    for (int i = choice.From; ok && i <= last; ++i) {
        // Begin has already opened the first sheet; a page change there would put an empty one in
        // front.
        if (i > choice.From)
            ok = target.NewPage();
        if (!ok)
            break;
        QPainter *painter = target.Painter();
        const QPoint offset = target.Offset();
        const QSize paper = target.PaperSizePixels();
        painter->save();
        // Moves the origin back by the target's offset, because the rectangle below is measured
        // against the whole paper and starts at its corner.
        painter->translate(-offset.x(), -offset.y());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const QImage &page = fPages[i];
        // The smaller ratio keeps the proportions and fits the page in both directions: 800 x 1000
        // pixels on a paper of 4000 x 6000 give 5 and 6, so the page is drawn 4000 x 5000 from the
        // top left corner.
        const double scale = std::min(double(paper.width()) / page.width(), double(paper.height()) / page.height());
        painter->drawImage(QRectF(0, 0, page.width() * scale, page.height() * scale), page);
        painter->restore();
    }
    ok = target.End() && ok;
    if (!ok && !target.ErrorText().isEmpty())
        MessageDlg(target.ErrorText(), mtError, 0, mbOK);
}

void TfrmPrintPreview::SaveClick()
{
    TSaveDialog dialog;
    dialog.Owner = this;
    dialog.Filter = QStringLiteral("Bitmap Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg");
    dialog.FilterIndex = 2;
    // The folder the program keeps its documents in already, not one named after the version made for this.
    dialog.InitialDir = GetMyDocumentsFolder(true);
    dialog.FileName = CleanFileName(windowTitle(), 0, false) + QStringLiteral(".jpg");
    if (!ExecuteSaveDialog(dialog))
        return;
    QString error;
    // The filters count from 1 and the bitmap one is first, so any other choice saves as JPEG.
    if (!SavePages(dialog.FileName, dialog.FilterIndex != 1, &error))
        ShowErrorDialog(error, nullptr, 0);
}

void TfrmPrintPreview::showEvent(QShowEvent *event)
{
    TfrmBaseSizeableDialog::showEvent(event);
    if (fShownOnce)
        return;
    fShownOnce = true;
    SetShowButtonText(fShowButtonText);
    // The caller's last page is still on fImage, as NewPage stores a page only when the next one
    // starts. This happens on the first showing alone, or hiding and showing the window again
    // would add a page each time. A caller that has already called StoreLastPage gets a blank page
    // at the end.
    StoreLastPage();
    SetCurrentPage(1);
}

// Watches the page label and the viewport around it. Presses on the page and wheel turns are used
// up here; moves and resizes go on to their usual handling.
bool TfrmPrintPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imgMain) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *e = static_cast<QMouseEvent *>(event);
            if (fClick)
                fClick(e->button(), e->modifiers(), e->position().toPoint());
            else if (e->button() == Qt::LeftButton)
                ZoomIn();
            else if (e->button() == Qt::RightButton)
                ZoomOut();
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            auto *e = static_cast<QMouseEvent *>(event);
            if (MouseMoveEvent) {
                try {
                    MouseMoveEvent(e->modifiers(), e->position().toPoint());
                } catch (const std::exception &) {
                    // What lies under the mouse is only shown; a failure to find it is no reason to stop.
                }
            }
            return false;
        }
    }
    if (event->type() == QEvent::Wheel && (watched == imgMain || watched == sbxMain->viewport())) {
        auto *e = static_cast<QWheelEvent *>(event);
        QScrollBar *bar = sbxMain->verticalScrollBar();
        // Scrolls by the wheel's own units: a usual notch of 120 moves the page by 120 pixels.
        // Returning true below keeps the scroll area from scrolling a second time.
        bar->setValue(bar->value() - e->angleDelta().y());
        if (MouseMoveEvent) {
            try {
                // Scrolling moves the page under a resting mouse, so the new position is reported
                // like a move. It is worked out after the bar was set, and from the global
                // position, because the event may have come from the viewport instead of the
                // label.
                MouseMoveEvent(e->modifiers(), imgMain->mapFromGlobal(e->globalPosition().toPoint()));
            } catch (const std::exception &) {
            }
        }
        return true;
    }
    if (event->type() == QEvent::Resize && watched == sbxMain->viewport())
        sbxMain->setAlignment(imgMain->width() < sbxMain->viewport()->width() ? (Qt::AlignHCenter | Qt::AlignTop)
                                                                              : (Qt::AlignLeft | Qt::AlignTop));
    return TfrmBaseSizeableDialog::eventFilter(watched, event);
}
