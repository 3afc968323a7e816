/*
 * Paints a colour legend into a sheet and shows that sheet in a small grid without headers or
 * scroll bars. PaintSheet works only on the sheet and settings passed to it, so it can fill a
 * sheet that belongs to no window. showEvent repaints the window's own sheet from the current
 * settings, adds the merges and widths, and then hands it to the model and the view.
 * AdjustPosition counts the ranges again for the height, so it has to follow the row layout of
 * PaintSheet.
 */
#include "bankui/ShowKey.h"

#include "bankui/BankOverviewLogic.h"
#include "bankui/OverviewSheetModel.h"
#include "bankui/OverviewWindowHelpers.h"
#include "data/Defaults.h"
#include "shell/FormBuilder.h"
#include "util/SysUtils.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace
{
constexpr int KeyWidth = 178;
}

TfrmShowKey::TfrmShowKey(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmShowKey"));
    setWindowTitle(QStringLiteral("Key"));
    // No close button is asked for, so the title bar shows just the caption.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    xlsKey = TFormBuilder(this).Make<QTableView>(QStringLiteral("xlsKey"));
    xlsKey->horizontalHeader()->hide();
    xlsKey->verticalHeader()->hide();
    xlsKey->verticalHeader()->setDefaultSectionSize(TOverviewSheet::DefaultRowHeight);
    xlsKey->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    xlsKey->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    xlsKey->setSelectionMode(QAbstractItemView::NoSelection);
    xlsKey->setEditTriggers(QAbstractItemView::NoEditTriggers);
    xlsKey->setFocusPolicy(Qt::NoFocus);
    // Key presses reach the table before the dialog, so they have to be caught on the table
    // itself.
    xlsKey->installEventFilter(this);
    fModel = new TOverviewSheetModel(this);
    xlsKey->setModel(fModel);
    layout->addWidget(xlsKey);
    setFixedWidth(KeyWidth);
}

TfrmShowKey::~TfrmShowKey() = default;

void TfrmShowKey::PaintSheet(TOverviewSheet &sheet, const TDefaults &settings)
{
    // Cells are addressed column first, then row. With three ranges, row 0 is the title, rows 1 to
    // 3 the ranges, 4 the missing data, 5 out of range, 6 the biserial heading and 7 its two
    // samples. A new row shifts the later ones, and showEvent and AdjustPosition must change with
    // it.
    const TOverviewCellValue value = settings.OverviewCellValue;
    const int n = settings.FacilityDescCount();
    TOverviewCell &title = sheet.Cell(0, 0);
    title.Text = settings.GetCellValueName(value);
    title.Bold = true;
    for (int k = 0; k < n; ++k) {
        const TFacilityRange *range = settings.FacilityDesc(k);
        // The numbers are padded to six characters with two decimals, so 0.2 is written as 0.20
        // with two blanks in front.
        sheet.Cell(0, k + 1).Text = Format(QStringLiteral("%6.2f to %6.2f"), {range->Lower, range->Upper});
        sheet.Cell(1, k + 1).Background = range->Colour;
    }
    sheet.Cell(0, n + 1).Text = value == ocvFacility ? QStringLiteral("No History") : QStringLiteral("No Data");
    sheet.Cell(1, n + 1).Background = ocLightYellow;
    sheet.Cell(0, n + 2).Text = QStringLiteral("Out Of Range");
    sheet.Cell(1, n + 2).Background = ocGrey;
    TOverviewCell &biserial = sheet.Cell(0, n + 3);
    biserial.Text = QStringLiteral("Mean Point Biserial");
    biserial.Bold = true;
    // Both samples share one grey background, so only the font colour tells them apart.
    TOverviewCell &low = sheet.Cell(0, n + 4);
    low.Text = QStringLiteral("< 0.2");
    low.FontColour = ocBlack;
    low.Background = ocGrey;
    TOverviewCell &high = sheet.Cell(1, n + 4);
    high.Text = QStringLiteral(">= 0.2");
    high.FontColour = ocWhite;
    high.Background = ocGrey;
}

void TfrmShowKey::showEvent(QShowEvent *event)
{
    // Cleared first because the number of ranges may have shrunk since the last show, and old rows
    // and merges would otherwise remain.
    fSheet.Clear();
    fSheet.Name = QStringLiteral("Key");
    PaintSheet(fSheet, *Defaults);
    // A spreadsheet lets a heading run on over the empty cell beside it; the window's grid does not, so the two
    // headings take both columns here.
    const int n = Defaults->FacilityDescCount();
    for (int row : {0, n + 3})
        fSheet.Merge(0, row, 1, row);
    fSheet.SetColumnWidth(0, 124);
    fSheet.SetColumnWidth(1, 50);
    // The model gets the sheet after painting and merging are done, and the spans are then applied
    // to the view from the finished sheet.
    fModel->SetSheet(&fSheet);
    fModel->SpanView(*xlsKey);
    TfrmBaseDialog::showEvent(event);
}

bool TfrmShowKey::eventFilter(QObject *watched, QEvent *event)
{
    // The legend is only to be read: keys are swallowed and no cell becomes current.
    if (watched == xlsKey && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        return true;
    return TfrmBaseDialog::eventFilter(watched, event);
}

void TfrmShowKey::AdjustPosition()
{
    const TOverviewWorkArea w = OverviewWorkArea(*this);
    if (w.Area.isEmpty())
        return;
    // The legend fills n + 5 rows, and the height allows for one more: three ranges make 8 rows
    // and room for 9.
    const int height = (Defaults->FacilityDescCount() + 6) * (TOverviewSheet::DefaultRowHeight + 1);
    // right() and bottom() are the last pixels inside the area, so 1 is added before the size,
    // scroll bar and frame are taken off.
    setGeometry(w.Area.right() + 1 - width() - w.Scroll - w.Frame, w.Area.bottom() + 1 - height - w.Scroll - w.Frame,
                width(), height);
}
