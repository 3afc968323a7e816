#pragma once
// The selected columns straight from the settings object, as the column chooser would list them for the list
// kind without being shown. Grids use it where no column chooser serves them.
#include "bankui/ColumnsLogic.h"
#include "bankui/QuestionColumns.h"

class TSettingsColumns : public IQuestionColumns
{
public:
    void SetCalledFrom(TCalledFrom kind) override { fCalledFrom = kind; }
    TCalledFrom CalledFrom() const override { return fCalledFrom; }
    void PopulateListBoxes() override;
    int SelectedCount() const override { return int(fSelected.size()); }
    TShowType *GetSelectedColumn(int index) const override;
    QString GetSelectedColumnName(int index) const override;
    TDisplayQuestionOptions DisplayOptions() const override { return fOptions; }
    void StoreColumnWidths(TCalledFrom list, const QList<int> &widths) override;

private:
    TCalledFrom fCalledFrom = cfQnChild;
    TColumnEntries fSelected;
    TDisplayQuestionOptions fOptions;
};
