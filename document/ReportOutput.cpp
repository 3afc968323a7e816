/*
 * Has the system generate its report, then hands the pages to the preview window, the printer or
 * the file event, as the destination says.
 */
#include "document/ReportOutput.h"

#include "document/ReportEngine.h"
#include "document/ReportPreview.h"
#include "document/ReportRenderers.h"
#include "shell/DialogService.h"

void RunReport(TReportSystem &system)
{
    // The system owns the document, so this reference holds until the same system runs again.
    const TReportDocument &document = system.Run();
    switch (system.Destination) {
    case rdPreview: {
        TfrmReportPreview preview(system, document);
        DialogService().ExecDialog(preview);
        break;
    }
    case rdPrinter: {
        TReportPrintJob job;
        job.PrinterName = system.PrinterName;
        job.Copies = system.Copies;
        job.FirstPage = system.FirstPage;
        job.LastPage = system.LastPage;
        job.JobTitle = system.JobTitle;
        PrintReport(document, job);
        break;
    }
    case rdFile:
        if (system.OnAfterPrint)
            system.OnAfterPrint(document);
        break;
    }
}
