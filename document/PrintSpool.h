#pragma once
// Hands a finished print to the system's print service and says whether it took it. Every print is drawn as a
// PDF at the chosen printer's paper and resolution and given to that printer by name: a queue that refuses jobs,
// or a printer removed since it was chosen, is then told to the user with the printer's name and the service's
// own reason, and a print never goes to a printer the user did not choose.
#include "util/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QPrintDialog>
#include <QString>

#include <utility>

class QPrinter;
class QWidget;

// Options of a job for the print service, as name and value.
using TPrintOptions = QList<std::pair<QByteArray, QByteArray>>;

struct TPrintSubmission {
    QString Printer;
    QString Title;
    int Copies = 1;
    bool Collate = true;
    // The print service's "sides" value ("one-sided", "two-sided-long-edge", ...); empty: the printer's own.
    QString Sides;
    // What the print dialog chose beyond these (page set, pages, reverse order, pages per sheet, the job options),
    // which the print service applies to the pages it is given.
    TPrintOptions Options;
};

// A print the print service did not take; its message is PrintNotAcceptedMessage.
class EPrintNotAccepted : public Exception
{
public:
    using Exception::Exception;
};

// The message of a print the printer did not take.
QString PrintNotAcceptedMessage(const QString &printer, const QString &reason);

// True when the print service accepted the job; else false with error set to PrintNotAcceptedMessage.
bool SubmitPdfPrint(const TPrintSubmission &job, const QByteArray &pdf, QString *error);

// The print dialog of every print. It opens on all pages and one copy, whatever the print before chose, and its
// "Pages" field takes pages and ranges ("1-3,5"), which the print service then picks from the whole print.
class TPrintDialog : public QPrintDialog
{
public:
    // The printer is made ready for a new print (StartFreshPrint) before the dialog shows it.
    TPrintDialog(QPrinter *printer, QWidget *owner);
    void accept() override;
};

// The printer back to a new print's settings: all pages, one copy, collated, first page first, no options.
void StartFreshPrint(QPrinter &printer);
// The print-service options the print dialog left on the printer (reverse order among them).
TPrintOptions PrintServiceOptions(const QPrinter &printer);
// For a print that draws every page: the pages the dialog chose (from 0, inclusive; to -1 for the last) are picked
// by the print service from the whole print, with the page set the user chose counted from its first page.
void PickPagesByService(QPrinter &printer, int from, int to);

// What the print dialog chose: the printer (the program's current one, set as the dialog left it) and the pages,
// from 0, inclusive; To -1 for all of them, however many the chosen paper makes.
struct TPrintChoice {
    QPrinter *Printer = nullptr;
    int From = 0;
    int To = -1;
};
// Asks for the printer and pages of a print of pageCount pages in the orientation. Nothing when cancelled; says
// "No printer has been installed." and gives nothing when there is none.
bool ChoosePrint(QWidget *owner, int pageCount, int currentPage, QPageLayout::Orientation orientation,
                 TPrintChoice &choice);
