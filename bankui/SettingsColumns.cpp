/*
 * Copies the selected columns and display options for one list kind out of the settings; call
 * SetCalledFrom and then PopulateListBoxes before reading them, since the getters answer from that
 * copy.
 */
#include "bankui/SettingsColumns.h"
#include "data/Defaults.h"

void TSettingsColumns::PopulateListBoxes()
{
    // FillLists fills both lists; the available columns are not kept.
    TColumnEntries available;
    TColumnsLogic::FillLists(*Defaults, 0, fCalledFrom, available, fSelected);
    fOptions = TColumnsLogic::OptionsFor(fSelected);
}

TShowType *TSettingsColumns::GetSelectedColumn(int index) const
{
    // An index outside the list gives null, so callers have to check.
    return index >= 0 && index < SelectedCount() ? fSelected[index].Setting : nullptr;
}

QString TSettingsColumns::GetSelectedColumnName(int index) const
{
    return index >= 0 && index < SelectedCount() ? fSelected[index].Caption : QString();
}

void TSettingsColumns::StoreColumnWidths(TCalledFrom list, const QList<int> &widths)
{
    TColumnsLogic::PutWidths(*Defaults, 0, list, widths);
}
