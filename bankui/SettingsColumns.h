#pragma once
// The selected columns straight from the settings object: the visible settings offered to the list kind, by
// position. Grids use it where no column chooser serves them.
#include "bankui/QuestionColumns.h"

#include <vector>

class TDefaults;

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

    // The display options a set of selected field names calls for.
    static TDisplayQuestionOptions OptionsForFields(const QStringList &fieldNames);

private:
    // The columns a grid of the list kind shows: the visible settings offered to it, by position.
    static std::vector<TShowType *> ShownIn(TDefaults &defaults, TCalledFrom list);

    TCalledFrom fCalledFrom = cfQnChild;
    std::vector<TShowType *> fSelected;
    TDisplayQuestionOptions fOptions;
};
