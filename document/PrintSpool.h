#pragma once
// Hands a finished print to the system's print service and says whether it took it. Every print is drawn as a
// PDF at the chosen printer's paper and resolution and given to that printer by name: a queue that refuses jobs,
// or a printer removed since it was chosen, is then told to the user with the printer's name and the service's
// own reason, and a print never goes to a printer the user did not choose.
#include "shell/PrintDialog.h"
#include "util/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QPageLayout>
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

// The print-service options the print dialog left on the printer (reverse order among them).
TPrintOptions PrintServiceOptions(const QPrinter &printer);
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

class QFont;
class TStringList;

// Prints plain lines (a log, a list of problems) through the program's print dialog and the print service, as a
// job of the given name; a print the service refused is said, naming the printer and its reason.
void PrintTextLines(QWidget *owner, const TStringList &lines, const QFont &font, const QString &jobName);
// Makes the text viewer's Print button print through PrintTextLines.
void InstallTextLinesPrinting();
