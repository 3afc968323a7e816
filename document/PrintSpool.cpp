#include "document/PrintSpool.h"

#include "document/PrinterRegistry.h"
#include "document/RichPaging.h"
#include "shell/DialogService.h"
#include "shell/PrintDialog.h"
#include "shell/PrintString.h"
#include "shell/UIHelpers.h"
#include "shell/ViewFile.h"
#include "util/StringList.h"

#include <QAbstractButton>
#include <QFile>
#include <QFont>
#include <QLineEdit>
#include <QPageRanges>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <cups/cups.h>

#include <algorithm>

QString PrintNotAcceptedMessage(const QString &printer, const QString &reason)
{
    return QStringLiteral("The print was not accepted by the printer \"%1\": %2").arg(printer, reason);
}

TPrintOptions PrintServiceOptions(const QPrinter &printer)
{
    TPrintOptions options;
    const QStringList list = PrintServiceOptionList(printer);
    for (qsizetype i = 0; i + 1 < list.size(); i += 2)
        if (!list[i].isEmpty() && !list[i + 1].isEmpty())
            options.append({list[i].toUtf8(), list[i + 1].toUtf8()});
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        options.append({QByteArrayLiteral("outputorder"), QByteArrayLiteral("reverse")});
    return options;
}

bool SubmitPdfPrint(const TPrintSubmission &job, const QByteArray &pdf, QString *error)
{
    const auto refused = [&](const QString &reason) {
        if (error)
            *error = PrintNotAcceptedMessage(job.Printer, reason);
        return false;
    };
    if (job.Printer.isEmpty())
        return refused(QStringLiteral("No printer was chosen."));
    const QByteArray printer = job.Printer.toLocal8Bit();
    const QByteArray title = job.Title.toUtf8();
    cups_option_t *options = nullptr;
    int count = 0;
    // The dialog's choices first: the copies and sides of the job itself take their place where they overlap.
    for (const auto &[name, value] : job.Options)
        count = cupsAddOption(name.constData(), value.constData(), count, &options);
    const QByteArray copies = QByteArray::number(std::max(1, job.Copies));
    count = cupsAddOption("copies", copies.constData(), count, &options);
    if (job.Copies > 1)
        count =
            cupsAddOption("multiple-document-handling",
                          job.Collate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies",
                          count, &options);
    const QByteArray sides = job.Sides.toLatin1();
    if (!sides.isEmpty())
        count = cupsAddOption("sides", sides.constData(), count, &options);
    // The job is made, then its one document sent and closed; the service answers each step, and a refused queue
    // or a printer that is gone answers the first.
    const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.constData(), title.constData(), count, options);
    cupsFreeOptions(count, options);
    if (id <= 0) {
        const QString reason = QString::fromUtf8(cupsLastErrorString());
        // A printer taken away since it was chosen comes back as a missing file: the service is asked whether it
        // still knows the printer, and when it does not, that is the reason.
        cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.constData(), nullptr);
        const bool gone = !dest && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
        cupsFreeDests(dest ? 1 : 0, dest);
        return refused(gone ? QStringLiteral("The printer is no longer installed.") : reason);
    }
    bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, printer.constData(), id, title.constData(), CUPS_FORMAT_PDF, 1) ==
                HTTP_STATUS_CONTINUE;
    sent = sent && cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), size_t(pdf.size())) == HTTP_STATUS_CONTINUE;
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.constData());
    if (!sent || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        const QString reason = QString::fromUtf8(cupsLastErrorString());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.constData(), id, 0);
        return refused(reason);
    }
    return true;
}

bool ChoosePrint(QWidget *owner, int pageCount, int currentPage, QPageLayout::Orientation orientation,
                 TPrintChoice &choice)
{
    TPrinterRegistry &registry = TPrinterRegistry::Instance();
    QPrinter *printer = registry.Printer();
    if (!printer) {
        TMessageRequest request;
        request.Text = TPrinterRegistry::NoPrinterMessage();
        request.Type = mtInformation;
        request.Buttons = mbOK;
        request.Owner = owner;
        DialogService().MessageDlg(request);
        return false;
    }
    printer->setDocName(TPrinterRegistry::ReportJobTitle());
    // The printer keeps its own paper: the pages are laid out on whatever paper the dialog leaves chosen. All else
    // starts afresh: the printer is the program's one, which the print before left with its pages and copies.
    printer->setPageOrientation(orientation);
    TPrintDialog dialog(printer, owner);
    dialog.setMinMax(1, std::max(1, pageCount));
    if (DialogService().ExecDialog(dialog) != QDialog::Accepted)
        return false;
    choice.Printer = printer;
    choice.From = 0;
    choice.To = -1;
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        choice.From = printer->fromPage() - 1;
        choice.To = std::max(choice.From, printer->toPage() - 1);
    } else if (printer->printRange() == QPrinter::CurrentPage) {
        choice.From = choice.To = currentPage;
    }
    return true;
}

namespace
{

// The margins (inches) and spacing the text viewer has always printed its lines with.
int PrintLinesOn(QPrinter &printer, const TStringList &lines, const QFont &font, bool measureOnly)
{
    return PrintString(lines, font, measureOnly, 0.75, 0.5, 0.75, 1.0, 6, nullptr, nullptr, printer);
}

TStringList LinesFrom(const TStringList &lines, int first, int count)
{
    TStringList part;
    for (int i = first; i < std::min(lines.Count(), first + count); ++i)
        part.Add(lines[i]);
    return part;
}

void Tell(QWidget *owner, const QString &text, TMsgDlgType type)
{
    TMessageRequest request;
    request.Text = text;
    request.Type = type;
    request.Buttons = mbOK;
    request.Owner = owner;
    DialogService().MessageDlg(request);
}

} // namespace

void PrintTextLines(QWidget *owner, const TStringList &lines, const QFont &font, const QString &jobName)
{
    TPrinterRegistry &registry = TPrinterRegistry::Instance();
    QPrinter *current = registry.Printer();
    if (!current) {
        Tell(owner, TPrinterRegistry::NoPrinterMessage(), mtInformation);
        return;
    }
    try {
        int pages = std::max(1, PrintLinesOn(*current, lines, font, true));
        TPrintChoice choice;
        if (!ChoosePrint(owner, pages, 0, QPageLayout::Portrait, choice))
            return;
        QPrinter &chosen = *choice.Printer;
        // Drawn as a PDF on the chosen printer's paper and resolution and handed to the service by name, as every
        // other print is.
        QTemporaryDir folder;
        if (!folder.isValid())
            throw EPrinter(QStringLiteral("No temporary folder for the print."));
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(folder.filePath(QStringLiteral("print.pdf")));
        pdf.setResolution(chosen.resolution());
        pdf.setPageLayout(chosen.pageLayout());
        pdf.setDocName(jobName);
        pages = std::max(1, PrintLinesOn(pdf, lines, font, true));
        TStringList printed = lines;
        if (choice.From > 0 || (choice.To >= 0 && choice.To < pages - 1)) {
            // Every page holds as many lines as the first: the most lines that still fit on one page.
            int perPage = 1;
            while (perPage < lines.Count() && PrintLinesOn(pdf, LinesFrom(lines, 0, perPage + 1), font, true) == 1)
                ++perPage;
            const int last = choice.To < 0 ? pages - 1 : std::min(choice.To, pages - 1);
            printed = LinesFrom(lines, choice.From * perPage, (last - choice.From + 1) * perPage);
        }
        if (printed.Count() == 0)
            return;
        PrintLinesOn(pdf, printed, font, false);
        QFile file(pdf.outputFileName());
        if (!file.open(QIODevice::ReadOnly))
            throw EPrinter(QStringLiteral("The print could not be read back: ") + file.errorString());
        TPrintSubmission job = SubmissionFor(chosen);
        job.Title = jobName.isEmpty() ? TPrinterRegistry::ReportJobTitle() : jobName;
        QString error;
        if (!SubmitPdfPrint(job, file.readAll(), &error))
            Tell(owner, error, mtWarning);
    } catch (const Exception &e) {
        ShowErrorDialog(e.Message(), nullptr, 0);
    }
}

void InstallTextLinesPrinting()
{
    TfrmViewFile::SetLinesPrinter(PrintTextLines);
}
