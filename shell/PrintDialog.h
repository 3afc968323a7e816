#pragma once
// The print dialog of every print. It opens on all pages and one copy, whatever the print before chose on the same
// printer object, and its "Pages" field takes pages and ranges ("1-3,5"), which the print service then picks from
// the whole print. What the dialog chooses for the print service (page set, pages per sheet, job options) stays on
// the printer as its print-service options.
#include <QPrintDialog>
#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

class TPrintDialog : public QPrintDialog
{
public:
    // The printer is made ready for a new print (StartFreshPrint) before the dialog reads it.
    TPrintDialog(QPrinter *printer, QWidget *owner);
    void accept() override;
};

// The printer back to a new print's settings: all pages, one copy, collated, first page first, its own sides, no
// print-service options.
void StartFreshPrint(QPrinter &printer);
// The print-service options on the printer, as name, value, name, value ...
QStringList PrintServiceOptionList(const QPrinter &printer);
// Sets one of them, in place of a value it had.
void SetPrintServiceOption(QPrinter &printer, const QString &name, const QString &value);
// For a print that draws every page: the pages the dialog chose (from 0, inclusive; to -1 for the last) are picked
// by the print service from the whole print, with the page set the user chose counted from its first page.
void PickPagesByService(QPrinter &printer, int from, int to);
