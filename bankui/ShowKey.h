#pragma once
// The colour key of the bank overview: a small window that stays on top and shows which colour stands for which
// range of the statistic in use, and what the font colour says about the point biserial. The same legend fills
// the "Key" sheet of a saved overview.
#include "bankui/OverviewSheet.h"
#include "shell/BaseDialogForm.h"

#include <memory>

class QTableView;
class TDefaults;
class TOverviewSheetModel;

class TfrmShowKey : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmShowKey(QWidget *owner = nullptr);
    ~TfrmShowKey() override;

    // Writes the legend of the settings' cell value and facility description ranges into the sheet.
    static void PaintSheet(TOverviewSheet &sheet, const TDefaults &settings);
    // Bottom-right corner of the screen's work area, as tall as the legend.
    void AdjustPosition();
    const TOverviewSheet &Sheet() const { return fSheet; }

    QTableView *xlsKey = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TOverviewSheet fSheet;
    TOverviewSheetModel *fModel = nullptr;
};
