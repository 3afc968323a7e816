/*
 * Works out which columns a question grid can show, splits them into available and selected, and
 * writes the arrangement back to the defaults. Each entry pairs a caption with a pointer to the
 * live setting, so moving entries changes only these lists until Confirm sets sVisible and
 * sPosition. Populate has to run after the kind of grid is set and before any move or Confirm, and
 * it also notes the bank that StoreWidths checks against. Widths take a separate path, which finds
 * the columns afresh from the settings.
 */
#include "bankui/ColumnsLogic.h"

#include "data/Defaults.h"
#include "data/ListColumns.h"

#include <QStringList>

#include <utility>

TColumnEntries TColumnsLogic::AllColumns()
{
    return AllColumns(fDefaults, fMaxCategories);
}

// A plain column gives one entry and a family one for each member, in the order of ListColumns;
// null settings are left out. The entries point into the defaults, which must outlive them.
TColumnEntries TColumnsLogic::AllColumns(TDefaults &d, int maxCategories)
{
    TColumnEntries all;
    for (const TListColumn &column : ListColumns()) {
        if (column.Offered && !column.Offered(d))
            continue;
        if (!column.IsFamily()) {
            if (TShowType *setting = d.Column(column))
                all.append({column.Caption(d, 0, 1), setting});
            continue;
        }
        // Taken by reference because the category family is grown in place: with 3 settings and
        // maxCategories 5, members 3 and 4 are added to the defaults. It is not shortened when the
        // maximum is lower.
        auto &family = d.ColumnMembers(column);
        if (&family == &d.ColumnCategories())
            for (int n = int(family.size()); n < maxCategories; ++n)
                family.push_back(column.NewSetting(n));
        // The flags' settings follow the flag list, which may have lost members since they were loaded.
        const int count =
            &family == &d.ColumnFlags() ? std::min(int(family.size()), d.Flags.Count()) : int(family.size());
        // With 6 flag settings and 4 flags only the first 4 are listed, and the smaller count also
        // keeps the index inside the family when there are more flags than settings.
        for (int n = 0; n < count; ++n)
            if (TShowType *setting = family[size_t(n)].get())
                all.append({column.Caption(d, n, count), setting});
    }
    return all;
}

void TColumnsLogic::FillLists(TCalledFrom list, TColumnEntries &available, TColumnEntries &selected)
{
    FillLists(fDefaults, fMaxCategories, list, available, selected);
}

void TColumnsLogic::FillLists(TDefaults &defaults, int maxCategories, TCalledFrom list, TColumnEntries &available,
                              TColumnEntries &selected)
{
    selected.clear();
    available = AllColumns(defaults, maxCategories);
    // Runs backwards so that removing an entry does not shift those still to be visited. Columns
    // not meant for this grid are dropped, visible ones move to selected and the rest stay
    // available.
    for (int i = int(available.size()) - 1; i >= 0; --i) {
        const TShowType *setting = available[i].Setting;
        if (!setting->InList(list))
            available.removeAt(i);
        else if (setting->sVisible)
            selected.append(available.takeAt(i));
    }
    // The backward walk collected the entries in reverse, and a stable sort keeps that for equal
    // positions: A and B, both at position 2, come out as B, A.
    std::stable_sort(selected.begin(), selected.end(), [](const TColumnEntry &a, const TColumnEntry &b) {
        return a.Setting->sPosition < b.Setting->sPosition;
    });
}

void TColumnsLogic::Populate()
{
    fFilledForBank = fDefaults.LastBank;
    FillLists(fCalledFrom, fAvailable, fSelected);
    fDisplayOptions = OptionsFor(fSelected);
    fFilledFor = fCalledFrom;
}

// Compares the pointer, not the caption, so columns with equal captions remain distinct.
int TColumnsLogic::IndexOfSetting(const TColumnEntries &list, const TShowType *setting)
{
    for (int i = 0; i < int(list.size()); ++i)
        if (list[i].Setting == setting)
            return i;
    return -1;
}

void TColumnsLogic::AddAll()
{
    for (const TColumnEntry &entry : std::as_const(fAvailable))
        if (IndexOfSetting(fSelected, entry.Setting) < 0)
            fSelected.append(entry);
    fAvailable.clear();
}

// Returns the available row to highlight next: the same index, now holding the following entry, or
// the last one. Taking index 4 of 5 leaves 4 entries and gives 3; an emptied list or a bad index
// gives -1.
int TColumnsLogic::Add(int index)
{
    if (index < 0 || index >= int(fAvailable.size()))
        return -1;
    if (IndexOfSetting(fSelected, fAvailable[index].Setting) < 0) {
        fSelected.append(fAvailable.takeAt(index));
    }
    return fAvailable.isEmpty() ? -1 : std::min(index, int(fAvailable.size()) - 1);
}

int TColumnsLogic::Remove(int index)
{
    if (index < 0 || index >= int(fSelected.size()))
        return -1;
    // The column goes to the end of the available list and regains its usual place only at the
    // next Populate.
    if (IndexOfSetting(fAvailable, fSelected[index].Setting) < 0)
        fAvailable.append(fSelected.takeAt(index));
    return fSelected.isEmpty() ? -1 : std::min(index, int(fSelected.size()) - 1);
}

void TColumnsLogic::RemoveAll()
{
    for (const TColumnEntry &entry : std::as_const(fSelected)) {
        const bool listed = std::any_of(fAvailable.cbegin(), fAvailable.cend(),
                                        [&entry](const TColumnEntry &a) { return a.Caption == entry.Caption; });
        if (!listed)
            fAvailable.append(entry);
    }
    fSelected.clear();
}

// At the top or out of range nothing moves and the index comes back unchanged, so the caller can
// highlight the result either way.
int TColumnsLogic::MoveUp(int index)
{
    if (index < 1 || index >= int(fSelected.size()))
        return index;
    fSelected.swapItemsAt(index, index - 1);
    return index - 1;
}

int TColumnsLogic::MoveDown(int index)
{
    if (index < 0 || index >= int(fSelected.size()) - 1)
        return index;
    fSelected.swapItemsAt(index, index + 1);
    return index + 1;
}

TDisplayQuestionOptions TColumnsLogic::OptionsFor(const TColumnEntries &selected)
{
    QStringList fields;
    for (const TColumnEntry &entry : selected)
        fields << entry.Setting->sFieldName;
    return OptionsForFields(fields);
}

// Options are only added, so the order of the fields and any duplicates make no difference.
// Feedback columns need the details as well, Row columns add nothing, and dqoItems is included
// even for an empty list.
TDisplayQuestionOptions TColumnsLogic::OptionsForFields(const QStringList &fieldNames)
{
    TDisplayQuestionOptions options;
    for (const QString &field : fieldNames)
        switch (ListColumnLoad(field)) {
        case TColumnLoad::Feedback:
            options.Include(dqoDetails);
            options.Include(dqoFeedback);
            break;
        case TColumnLoad::Statistics:
            options.Include(dqoStats);
            break;
        case TColumnLoad::LastStatistics:
            options.Include(dqoLastStats);
            break;
        case TColumnLoad::Categories:
            options.Include(dqoCategories);
            break;
        case TColumnLoad::Row:
            break;
        }
    options.Include(dqoItems);
    return options;
}

void TColumnsLogic::Confirm()
{
    // Visibility and position are held once for each setting, not per grid, so a column offered in
    // several grids is hidden or shown in all of them.
    for (const TColumnEntry &entry : std::as_const(fAvailable)) {
        entry.Setting->sVisible = false;
        entry.Setting->sPosition = -1;
    }
    for (int i = 0; i < int(fSelected.size()); ++i) {
        fSelected[i].Setting->sVisible = true;
        fSelected[i].Setting->sPosition = i;
    }
    fDefaults.SaveSettings();
    // Until this point the options still describe the lists as last populated or confirmed, not
    // the moves made since.
    fDisplayOptions = OptionsFor(fSelected);
}

// Refuses when the current bank is not the one the lists were filled for, since the widths would
// land in another bank's settings. The note may be null.
bool TColumnsLogic::StoreWidths(TCalledFrom list, const QList<int> &widths, QString *note)
{
    if (fDefaults.LastBank != fFilledForBank) {
        if (note)
            *note = QStringLiteral("Unable to save columns, expected bank ") + fFilledForBank +
                    QStringLiteral(" and current bank is ") + fDefaults.LastBank;
        return false;
    }
    // The one chooser serves three grids and was filled last for whichever asked last, so the grid's columns are
    // found again for its own kind rather than taken from the lists it may have been refilled with since.
    PutWidths(fDefaults, fMaxCategories, list, widths);
    return true;
}

void TColumnsLogic::PutWidths(TDefaults &defaults, int maxCategories, TCalledFrom list, const QList<int> &widths)
{
    TColumnEntries available, shown;
    FillLists(defaults, maxCategories, list, available, shown);
    // Pairs widths with visible columns by position and stops at the shorter list: 3 widths for 5
    // columns set the first 3 and leave the others as they were.
    for (int i = 0; i < int(shown.size()) && i < int(widths.size()); ++i)
        shown[i].Setting->SetWidth(list, widths[i]);
}
