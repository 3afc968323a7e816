#pragma once
// The column chooser's rules, without widgets: which columns a kind of question grid may show (in their
// order, with their captions), the available and selected lists and their six moves, the display options the
// selected columns ask of the question list, and storing the choice and the grid's widths into the settings.
#include "data/ShowType.h"
#include "model/DisplayQuestion.h"

#include <QList>
#include <QString>

class TDefaults;

struct TColumnEntry {
    QString Caption;
    TShowType *Setting = nullptr;
};
using TColumnEntries = QList<TColumnEntry>;

class TColumnsLogic
{
public:
    explicit TColumnsLogic(TDefaults &defaults) : fDefaults(defaults) {}

    TCalledFrom CalledFrom() const { return fCalledFrom; }
    void SetCalledFrom(TCalledFrom value) { fCalledFrom = value; }
    int MaxCategories() const { return fMaxCategories; }
    void SetMaxCategories(int value) { fMaxCategories = value; }
    // The bank and kind the lists were last filled for.

    // Every column the program knows, in the chooser's order, with its caption; missing category settings up to
    // MaxCategories are created in the settings first.
    TColumnEntries AllColumns();
    static TColumnEntries AllColumns(TDefaults &defaults, int maxCategories);
    // The offered and the selected columns of a list kind, the selected ones in the order of their positions.
    static void FillLists(TDefaults &defaults, int maxCategories, TCalledFrom list, TColumnEntries &available,
                          TColumnEntries &selected);
    // Fills both lists for CalledFrom: the offered columns, the visible ones selected in the order of their
    // positions; the display options follow.
    void Populate();

    const TColumnEntries &Available() const { return fAvailable; }
    const TColumnEntries &Selected() const { return fSelected; }
    // The moves; each takes the index of the entry it works on and returns the index to select afterwards
    // (-1 for none).
    void AddAll();
    int Add(int availableIndex);
    int Remove(int selectedIndex);
    void RemoveAll();
    int MoveUp(int selectedIndex);
    int MoveDown(int selectedIndex);

    // What the question list must load for the selected columns: each column's load level, and the items.
    static TDisplayQuestionOptions OptionsFor(const TColumnEntries &selected);
    static TDisplayQuestionOptions OptionsForFields(const QStringList &fieldNames);
    TDisplayQuestionOptions DisplayOptions() const { return fDisplayOptions; }
    // OK: the available columns hidden, the selected ones visible at their places; the settings are saved.
    void Confirm();
    // Each column a grid of the list kind shows takes, for that list, the grid's width of the column at its
    // index; nothing when the lists were filled for another bank, whose settings are loaded now (false then,
    // with the reason in note).
    bool StoreWidths(TCalledFrom list, const QList<int> &widths, QString *note = nullptr);
    // Each column a grid of the list kind shows takes the grid's width at its index, whatever bank is loaded.
    static void PutWidths(TDefaults &defaults, int maxCategories, TCalledFrom list, const QList<int> &widths);

private:
    void FillLists(TCalledFrom list, TColumnEntries &available, TColumnEntries &selected);
    static int IndexOfSetting(const TColumnEntries &list, const TShowType *setting);

    TDefaults &fDefaults;
    TCalledFrom fCalledFrom = cfNone;
    TCalledFrom fFilledFor = cfNone;
    int fMaxCategories = 0;
    QString fFilledForBank;
    TColumnEntries fAvailable, fSelected;
    TDisplayQuestionOptions fDisplayOptions;
};
