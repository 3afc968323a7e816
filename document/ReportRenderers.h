#pragma once
// Replays a recorded report to the places it can go: a page picture, a painter (preview, printer), a PDF file,
// and the HTML, RTF, text and spreadsheet files that are rebuilt from the pages' text runs. Only pages from
// FirstPage to LastPage (1-based, clipped to the report) are written. A file is written under a temporary name
// beside the target and moved into place when it is complete, so a failed run never leaves half a file; errors
// raise EFCreateError with the file's name.
#include "document/PrintSpool.h"
#include "document/ReportEngine.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;

struct TReportRenderOptions {
    int FirstPage = 1;
    int LastPage = 99999;
    QString Creator;  // PDF: the document's creator (the product)
    QString Producer; // PDF: the document's producer (the company)
};

// Draws one page with the painter's device at the given resolution, origin at the paper's corner.
void PaintReportPage(QPainter &painter, const TReportDocument &document, int pageIndex, double dpiX, double dpiY);
// One page as a white picture at the resolution (dots per inch).
QImage RenderReportPage(const TReportDocument &document, int pageIndex, double dpi);

void RenderReportToPdf(const TReportDocument &document, const QString &fileName, const TReportRenderOptions &options);
void RenderReportToHtml(const TReportDocument &document, const QString &fileName, const TReportRenderOptions &options);
void RenderReportToRtf(const TReportDocument &document, const QString &fileName, const TReportRenderOptions &options);
void RenderReportToText(const TReportDocument &document, const QString &fileName, const TReportRenderOptions &options);
void RenderReportToXlsx(const TReportDocument &document, const QString &fileName, const TReportRenderOptions &options);

// The RTF, text and HTML forms as bytes (what the files hold).
QByteArray ReportToRtf(const TReportDocument &document, const TReportRenderOptions &options);
QString ReportToText(const TReportDocument &document, const TReportRenderOptions &options);
QString ReportToHtml(const TReportDocument &document, const TReportRenderOptions &options);

// The printers of the system; empty when none is installed.
QStringList InstalledPrinters();
QString DefaultPrinterName();
// Stands in for the system's printers (the first is the default) until cleared with std::nullopt; for tests of
// the paths that need a printer where none is installed.
void SetInstalledPrintersOverride(std::optional<QStringList> printers);

struct TReportPrintJob {
    QString PrinterName; // empty: the default printer
    int Copies = 1;
    int FirstPage = 1;
    int LastPage = 99999;
    QString JobTitle;
    TPrintOptions Options; // what the print dialog chose for the print service
};
// Raises Exception "No printer has been installed." when there is no printer to print on, and EPrintNotAccepted
// naming the printer and the reason when the print service does not take the print.
void PrintReport(const TReportDocument &document, const TReportPrintJob &job);
