/*
 * Keeps the program's chosen printer by name and answers questions about its paper. The list of
 * installed printers is asked for anew each time, so a chosen printer that has gone gives way to
 * the default without being forgotten. The printer object is made from that name when first needed
 * and made again when the name changes; the paper questions go through it and end at A4 when there
 * is none.
 */
#include "document/PrinterRegistry.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace paper
{

namespace
{
const TPaperInfo kPapers[] = {
    {ppcA4, QSizeF(8.27, 11.69), 11907, 16840, QPageSize::A4},
    {ppcA5, QSizeF(5.85, 8.27), 8420, 11907, QPageSize::A5},
    {ppcLetter, QSizeF(8.5, 11.0), 12240, 15840, QPageSize::Letter},
    {ppcLegal, QSizeF(8.5, 14.0), 12240, 20160, QPageSize::Legal},
};
} // namespace

TPaperInfo ByCode(int code)
{
    for (const TPaperInfo &p : kPapers)
        if (p.Code == code)
            return p;
    return {};
}

TPaperInfo ByPageSize(const QPageSize &size)
{
    for (const TPaperInfo &p : kPapers)
        if (p.PageSizeId == size.id())
            return p;
    return {};
}

TPaperInfo ByTwips(int width, int height)
{
    // Twip sizes from other sources differ by rounding: 11906 x 16838 is off by 1 and 2 and still
    // gives A4, upright or turned. Letter's width is 333 away from A4's, so the slack does not
    // confuse them.
    const auto near = [](int a, int b) { return std::abs(a - b) <= 30; };
    for (const TPaperInfo &p : kPapers)
        if ((near(width, p.WidthTwips) && near(height, p.HeightTwips)) ||
            (near(width, p.HeightTwips) && near(height, p.WidthTwips)))
            return p;
    return {};
}

QSizeF InchesFor(const QPageSize &size)
{
    const TPaperInfo known = ByPageSize(size);
    if (known.Code)
        return known.Inches;
    if (size.isValid()) {
        const QSizeF inches = size.size(QPageSize::Inch);
        if (inches.width() > 0 && inches.height() > 0)
            return inches;
    }
    return ByCode(ppcA4).Inches;
}

} // namespace paper

TPrinterRegistry &TPrinterRegistry::Instance()
{
    static TPrinterRegistry registry;
    return registry;
}

TPrinterRegistry::TPrinterRegistry() = default;
TPrinterRegistry::~TPrinterRegistry() = default;

// The printer object is dropped because it belongs to the old list, and the chosen name is kept
// only if the new list has it.
void TPrinterRegistry::SetPrinterLister(TPrinterLister lister)
{
    fLister = std::move(lister);
    fPrinter.reset();
    fPrinterFor.clear();
    if (!PrinterNames().contains(fCurrent))
        fCurrent.clear();
}

QStringList TPrinterRegistry::PrinterNames() const
{
    if (fLister)
        return fLister();
    return QPrinterInfo::availablePrinterNames();
}

QString TPrinterRegistry::DefaultPrinterName() const
{
    const QStringList names = PrinterNames();
    if (names.isEmpty())
        return QString();
    // With a list put in place the system's default is not asked for; the first name listed is the
    // default.
    if (!fLister) {
        const QString def = QPrinterInfo::defaultPrinterName();
        if (names.contains(def))
            return def;
    }
    return names.first();
}

QString TPrinterRegistry::CurrentPrinterName() const
{
    const QStringList names = PrinterNames();
    if (!fCurrent.isEmpty() && names.contains(fCurrent))
        return fCurrent;
    return DefaultPrinterName();
}

bool TPrinterRegistry::SetCurrentPrinter(const QString &name)
{
    if (!PrinterNames().contains(name))
        return false;
    // The printer object is left alone here; Printer() sees the changed name and makes a new one.
    fCurrent = name;
    return true;
}

QPrinter *TPrinterRegistry::Printer()
{
    const QString name = CurrentPrinterName();
    if (name.isEmpty())
        return nullptr;
    // A listed printer that the system does not know (a test's list) has no device behind it.
    if (fLister && !QPrinterInfo::availablePrinterNames().contains(name))
        return nullptr;
    // A pointer returned earlier is dead once the name changes, so callers should ask again and
    // not keep it. While the name stays the same, settings made on the object stay too.
    if (!fPrinter || fPrinterFor != name) {
        fPrinter = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
        fPrinter->setDocName(ReportJobTitle());
        fPrinterFor = name;
    }
    return fPrinter.get();
}

QPageSize TPrinterRegistry::PageSize()
{
    if (QPrinter *p = Printer()) {
        const QPageSize size = p->pageLayout().pageSize();
        if (size.isValid())
            return size;
    }
    return QPageSize(QPageSize::A4);
}

// Gives 0 for a paper outside the table, where PaperSizeInches still gives that paper's own size.
int TPrinterRegistry::PaperCode()
{
    return paper::ByPageSize(PageSize()).Code;
}

QSizeF TPrinterRegistry::PaperSizeInches()
{
    return paper::InchesFor(PageSize());
}
