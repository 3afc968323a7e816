#pragma once
// The program-wide current printer. No printer installed is a normal state (DESIGN Decision 13): the registry
// then says so, printing reports it, and previews and PDF files work on the fallback paper (A4).
#include <QMarginsF>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPrinter;

// Paper codes as stored print settings number them (the Windows DEVMODE numbers) and their sizes. The report
// options' own tables (PrintDefs) live with the print options; these are the ones the paging code needs.
enum TPrinterPaperCode : int { ppcLetter = 1, ppcLegal = 5, ppcA4 = 9, ppcA5 = 11 };

struct TPaperInfo {
    int Code = 0;       // one of TPrinterPaperCode, 0 for any other paper
    QSizeF Inches;      // width x height, portrait
    int WidthTwips = 0; // the twip tables of the RTF page settings
    int HeightTwips = 0;
    QPageSize::PageSizeId PageSizeId = QPageSize::A4;
};

namespace paper
{
// The four papers of the tables; an unknown code gives an info with Code 0 and no size.
TPaperInfo ByCode(int code);
// The paper of a Qt page size among the four; Code 0 when it is another one.
TPaperInfo ByPageSize(const QPageSize &size);
// The paper whose twip size matches (either orientation, 30 twips of slack); Code 0 when none does.
TPaperInfo ByTwips(int width, int height);
// The size in inches to use for a page size: the table's for the four papers, otherwise the page size's
// own, and A4 when that is empty (never 0 x 0).
QSizeF InchesFor(const QPageSize &size);
} // namespace paper

class TPrinterRegistry
{
public:
    static TPrinterRegistry &Instance();
    ~TPrinterRegistry();

    // The message every print to a printer gives when none is installed.
    static QString NoPrinterMessage() { return QStringLiteral("No printer has been installed."); }

    // Installed printers, as the system lists them; a test may put its own list in place (empty: none).
    QStringList PrinterNames() const;
    QString DefaultPrinterName() const;
    bool HasPrinter() const { return !PrinterNames().isEmpty(); }
    using TPrinterLister = std::function<QStringList()>;
    void SetPrinterLister(TPrinterLister lister);

    // The printer the program prints on: the default one, else the first; empty when none is installed.
    QString CurrentPrinterName() const;
    // False when no such printer is installed; the current printer is then unchanged.
    bool SetCurrentPrinter(const QString &name);

    // The printer object of the current printer, made on first use; null when no printer is installed.
    QPrinter *Printer();

    // The current printer's paper: its code among the four, and its size in inches (the printer's real size
    // for any other paper, A4 without a printer or size).
    int PaperCode();
    QSizeF PaperSizeInches();
    QPageSize PageSize();

    // Job titles of the reports.
    static QString ReportJobTitle() { return QStringLiteral("Tollhaven Report"); }

private:
    TPrinterRegistry();
    TPrinterLister fLister;
    QString fCurrent;
    std::unique_ptr<QPrinter> fPrinter;
    QString fPrinterFor;
};
