/*
 * Shows a report on the screen one page at a time, with zoom, page navigation and printing. The
 * buttons, the page box and the zoom list lead to SetCurrentPage and SetZoom, which clamp the
 * value, store it in fPage or fZoom and call ShowPage; that renders the page anew and then has
 * UpdateControls bring the bar into line with the stored page. The dialog holds the document and
 * the report system by reference, so both must outlive it. Printing collects the user's choices
 * into a job for the global PrintReport.
 */
#include "document/ReportPreview.h"

#include "document/PrintSpool.h"
#include "document/ReportEngine.h"
#include "document/ReportRenderers.h"
#include "shell/FormBuilder.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TfrmReportPreview::TfrmReportPreview(TReportSystem &system, const TReportDocument &document, QWidget *owner)
    : TfrmBaseSizeableDialog(owner), fSystem(system), fDoc(document)
{
    setObjectName(QStringLiteral("frmReportPreview"));
    setWindowTitle(system.PreviewTitle);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QHBoxLayout;
    const TFormBuilder form(this);
    auto button = [&](const char *name, const QString &caption, const QString &tip) {
        QPushButton *b = form.AddButton(bar, QString::fromLatin1(name), caption);
        b->setToolTip(tip);
        return b;
    };
    btnPrint = button("btnPrint", QStringLiteral("&Print"), QStringLiteral("Print the report"));
    bar->addSpacing(12);
    btnFirst = button("btnFirst", QStringLiteral("|<"), QStringLiteral("First page"));
    btnPrior = button("btnPrior", QStringLiteral("<"), QStringLiteral("Previous page"));
    edtPage = form.Make<QSpinBox>(QStringLiteral("edtPage"));
    edtPage->setRange(1, std::max(1, document.PageCount()));
    bar->addWidget(edtPage);
    lblPageCount = form.Label(QStringLiteral("lblPageCount"));
    bar->addWidget(lblPageCount);
    btnNext = button("btnNext", QStringLiteral(">"), QStringLiteral("Next page"));
    btnLast = button("btnLast", QStringLiteral(">|"), QStringLiteral("Last page"));
    bar->addSpacing(12);
    cbxZoom = form.Combo(QStringLiteral("cbxZoom"));
    // Each entry carries its percentage as item data, and SetZoom finds entries by that number,
    // not by the caption. The list is filled before the signals are connected, so adding items
    // renders nothing.
    for (int z : {25, 50, 75, 100, 125, 150, 200, 300})
        cbxZoom->addItem(QStringLiteral("%1%").arg(z), z);
    bar->addWidget(cbxZoom);
    bar->addStretch();
    btnClose = button("btnClose", QStringLiteral("&Close"), QStringLiteral("Close the preview"));
    btnClose->setProperty("closeButton", true); // Esc presses it
    layout->addLayout(bar);

    scrPage = TFormBuilder(this).Make<QScrollArea>(QStringLiteral("scrPage"));
    scrPage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scrPage->setBackgroundRole(QPalette::Dark);
    imgPage = new QLabel;
    imgPage->setObjectName(QStringLiteral("imgPage"));
    scrPage->setWidget(imgPage);
    layout->addWidget(scrPage, 1);

    connect(btnFirst, &QPushButton::clicked, this, [this] { SetCurrentPage(1); });
    connect(btnPrior, &QPushButton::clicked, this, [this] { SetCurrentPage(fPage - 1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { SetCurrentPage(fPage + 1); });
    connect(btnLast, &QPushButton::clicked, this, [this] { SetCurrentPage(fDoc.PageCount()); });
    connect(edtPage, &QSpinBox::valueChanged, this, [this](int v) { SetCurrentPage(v); });
    connect(cbxZoom, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetZoom(cbxZoom->itemData(index).toInt()); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintReport(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { done(mrClose); });

    resize(900, 700);
    if (system.PreviewMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    fZoom = system.PreviewZoom > 0 ? system.PreviewZoom : 100;
    // Draws the first page. It has to come last, because SetZoom ends in ShowPage and
    // UpdateControls, which use the controls made above.
    SetZoom(fZoom);
}

double TfrmReportPreview::ScreenDpi() const
{
    return logicalDpiX() > 0 ? logicalDpiX() : 96.0;
}

void TfrmReportPreview::SetCurrentPage(int page)
{
    page = std::clamp(page, 1, std::max(1, fDoc.PageCount()));
    // The page already shown is not rendered again. In an empty report there is no pixmap, so the
    // call still goes on to ShowPage.
    if (page == fPage && !imgPage->pixmap().isNull())
        return;
    fPage = page;
    ShowPage();
}

void TfrmReportPreview::SetZoom(int percent)
{
    fZoom = std::clamp(percent, 10, 800);
    const int index = cbxZoom->findData(fZoom);
    if (index >= 0 && index != cbxZoom->currentIndex()) {
        // Without the blocker the index change would call SetZoom again and render the page twice.
        const QSignalBlocker block(cbxZoom);
        cbxZoom->setCurrentIndex(index);
    }
    ShowPage();
}

void TfrmReportPreview::ShowPage()
{
    if (fDoc.PageCount() == 0) {
        imgPage->setText(QStringLiteral("The report has no pages."));
        imgPage->adjustSize();
    } else {
        // Pixels per inch of the render: 96 dpi at 150% on a display with ratio 2 gives 96 * 1.5 *
        // 2 = 288, so an 8.5 inch page is 2448 pixels wide. The ratio set on the image makes the
        // label lay it out 1224 units wide and still sharp.
        const double dpi = ScreenDpi() * fZoom / 100.0 * devicePixelRatioF();
        QImage image = RenderReportPage(fDoc, fPage - 1, dpi);
        image.setDevicePixelRatio(devicePixelRatioF());
        imgPage->setPixmap(QPixmap::fromImage(image));
        imgPage->adjustSize();
    }
    UpdateControls();
}

void TfrmReportPreview::UpdateControls()
{
    const int count = fDoc.PageCount();
    {
        // The page may have come from a button; setting the box must not send valueChanged back
        // into SetCurrentPage.
        const QSignalBlocker block(edtPage);
        edtPage->setValue(fPage);
    }
    lblPageCount->setText(QStringLiteral("of %1").arg(count));
    btnFirst->setEnabled(fPage > 1);
    btnPrior->setEnabled(fPage > 1);
    // In an empty report fPage stays 1 and count is 0, so all four navigation buttons are off.
    btnNext->setEnabled(fPage < count);
    btnLast->setEnabled(fPage < count);
    btnPrint->setEnabled(count > 0);
}

void TfrmReportPreview::PrintReport()
{
    if (InstalledPrinters().isEmpty()) {
        MessageDlg(QStringLiteral("No printer has been installed."), mtWarning, 0, mbOK);
        return;
    }
    // This printer object carries settings into and out of the dialog; nothing is painted on it.
    QPrinter printer(QPrinter::HighResolution);
    if (!fSystem.PrinterName.isEmpty())
        printer.setPrinterName(fSystem.PrinterName);
    TPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, std::max(1, fDoc.PageCount()));
    printer.setCopyCount(fSystem.Copies);
    if (DialogService().ExecDialog(dialog) != QDialog::Accepted)
        return;
    TReportPrintJob job;
    job.PrinterName = printer.printerName();
    job.Copies = printer.copyCount();
    // Without a chosen range the job keeps its default pages. The numbers are 1-based, as the job
    // expects.
    if (printer.printRange() == QPrinter::PageRange) {
        job.FirstPage = printer.fromPage();
        job.LastPage = printer.toPage();
    }
    job.JobTitle = fSystem.JobTitle;
    job.Options = PrintServiceOptions(printer);
    try {
        ::PrintReport(fDoc, job);
    } catch (const std::exception &e) {
        // A print the printer did not take says so, with the printer and the reason.
        MessageDlg(QString::fromUtf8(e.what()), mtError, 0, mbOK);
    }
}
