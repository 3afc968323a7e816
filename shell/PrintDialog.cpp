#include "shell/PrintDialog.h"

#include "shell/DialogService.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPageRanges>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace
{
// Where the print dialog leaves the print-service options it chose on a printer (the print support's own key).
constexpr auto kServiceOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
} // namespace

QStringList PrintServiceOptionList(const QPrinter &printer)
{
    const QPrintEngine *engine = printer.printEngine();
    return engine ? engine->property(kServiceOptions).toStringList() : QStringList();
}

void SetPrintServiceOption(QPrinter &printer, const QString &name, const QString &value)
{
    QPrintEngine *engine = printer.printEngine();
    if (!engine)
        return;
    QStringList list = engine->property(kServiceOptions).toStringList();
    qsizetype at = 0;
    while (at + 1 < list.size() && list[at] != name)
        at += 2;
    if (at + 1 < list.size())
        list[at + 1] = value;
    else
        list << name << value;
    engine->setProperty(kServiceOptions, list);
}

void StartFreshPrint(QPrinter &printer)
{
    printer.setPrintRange(QPrinter::AllPages);
    printer.setPageRanges(QPageRanges());
    printer.setCopyCount(1);
    printer.setCollateCopies(true);
    printer.setPageOrder(QPrinter::FirstPageFirst);
    const QPrinterInfo info(printer);
    if (!info.isNull())
        printer.setDuplex(QPrinter::DuplexMode(info.defaultDuplexMode()));
    if (QPrintEngine *engine = printer.printEngine())
        engine->setProperty(kServiceOptions, QStringList());
}

namespace
{
// Before the dialog is made: it reads the printer's settings into its controls as it is built.
QPrinter *Fresh(QPrinter *printer)
{
    if (printer)
        StartFreshPrint(*printer);
    return printer;
}
} // namespace

void PickPagesByService(QPrinter &printer, int from, int to)
{
    if (from <= 0 && to < 0)
        return;
    // The dialog counted odd and even pages from the first page chosen, as for a print of those pages alone.
    const QStringList list = PrintServiceOptionList(printer);
    const qsizetype at = list.indexOf(QStringLiteral("page-set"));
    if (at >= 0 && at % 2 == 0 && at + 1 < list.size() && from % 2 == 1) {
        const QString set = list[at + 1];
        if (set == QLatin1String("odd") || set == QLatin1String("even"))
            SetPrintServiceOption(printer, QStringLiteral("page-set"),
                                  set == QLatin1String("odd") ? QStringLiteral("even") : QStringLiteral("odd"));
    }
    SetPrintServiceOption(printer, QStringLiteral("page-ranges"),
                          to < 0 ? QStringLiteral("%1-").arg(from + 1)
                                 : QStringLiteral("%1-%2").arg(from + 1).arg(to + 1));
    printer.setPrintRange(QPrinter::AllPages);
    printer.setPageRanges(QPageRanges());
}

TPrintDialog::TPrintDialog(QPrinter *printer, QWidget *owner) : QPrintDialog(Fresh(printer), owner)
{
    setObjectName(QStringLiteral("dlgPrint"));
}

void TPrintDialog::accept()
{
    auto *pages = findChild<QAbstractButton *>(QStringLiteral("pagesRadioButton"));
    auto *edit = findChild<QLineEdit *>(QStringLiteral("pagesLineEdit"));
    auto *all = findChild<QAbstractButton *>(QStringLiteral("printAll"));
    if (!pages || !edit || !all || !pages->isEnabled() || !pages->isChecked()) {
        QPrintDialog::accept();
        return;
    }
    const QString text = edit->text().trimmed();
    const QPageRanges ranges = QPageRanges::fromString(text);
    if (ranges.isEmpty() || ranges.firstPage() < 1 || ranges.lastPage() > maxPage()) {
        TMessageRequest request;
        request.Text =
            QStringLiteral("\"%1\" are not pages of this print. Give pages and ranges of pages from %2 to %3, "
                           "separated by commas, as in 1-3,5.")
                .arg(text)
                .arg(std::max(1, minPage()))
                .arg(maxPage());
        request.Type = mtWarning;
        request.Buttons = mbOK;
        request.Owner = this;
        DialogService().MessageDlg(request);
        edit->setFocus();
        return;
    }
    // These pages are picked by the print service from the whole print. The dialog hands them to it, but then looks
    // for them on the printer, where it never put them, and refuses every entry: it is left to print all, and the
    // pages go to the print service here.
    all->setChecked(true);
    QPrintDialog::accept();
    pages->setChecked(true);
    if (result() == QDialog::Accepted && printer())
        SetPrintServiceOption(*printer(), QStringLiteral("page-ranges"), ranges.toString());
}
