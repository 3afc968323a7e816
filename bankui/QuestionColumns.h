#pragma once
// What a question grid needs of the column settings: the selected columns of one list kind in their order,
// their captions, the display options they call for, and a place to put the widths back.
#include "data/ShowType.h"
#include "model/DisplayQuestion.h"

#include <QList>
#include <QString>

class IQuestionColumns
{
public:
    virtual ~IQuestionColumns() = default;
    virtual void SetCalledFrom(TCalledFrom kind) = 0;
    virtual TCalledFrom CalledFrom() const = 0;
    // Refills the selected list from the settings and recomputes the display options.
    virtual void PopulateListBoxes() = 0;
    virtual int SelectedCount() const = 0;
    virtual TShowType *GetSelectedColumn(int index) const = 0;
    virtual QString GetSelectedColumnName(int index) const = 0;
    virtual TDisplayQuestionOptions DisplayOptions() const = 0;
    // Widths of a grid of the list kind, in column order, into that list's widths of the columns it shows;
    // the selected list filled last may be another kind's.
    virtual void StoreColumnWidths(TCalledFrom list, const QList<int> &widths) = 0;
};
