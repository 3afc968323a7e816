/*
 * Loads, saves, copies and compares the border settings of a bank or a station, settling
 * inheritance as columns are read and written. Loading puts the parent's current value into a
 * setting whose column says to inherit, so the parent has to be set and loaded first; the object
 * then holds plain values, with no mark of which were inherited. Saving goes the other way and
 * clears a column whose value equals the parent's. The question's line and width are copied and
 * compared but have no column here.
 */
#include "model/OSCEBorderDetail.h"

#include "data/ovDataset.h"
#include "model/LoadLevels.h"
#include "util/Exceptions.h"

namespace
{

// With a parent, a NULL column or one holding the inherit value takes the parent's setting.
template <typename T, typename Decode>
T ReadSetting(const TField &field, bool hasParent, T parentValue, int inheritValue, Decode decode)
{
    // Without a parent there is nothing to inherit, so even the inherit value is decoded and kept
    // as it is.
    if (hasParent && (field.IsNull() || field.AsInteger() == inheritValue))
        return parentValue;
    return decode(field.AsInteger());
}

TBorder ReadBorder(const TField &field, const TOSCEBorderDetail *parent, TBorder parentValue)
{
    // The test is on one bit, not on the whole number: a stored 17 has bit 16 set and inherits
    // just as 16 does, and its other bits are dropped.
    if (parent && (field.IsNull() || (field.AsInteger() & 16)))
        return parentValue;
    return ColumnToBorder(field.AsInteger());
}

// A value equal to the parent's is stored as NULL, so it goes on following the parent: if bank and
// station both hold blwThin and the bank later changes, the station's next load gives the bank's
// new width. Without a parent the number is written even when it is an inherit value.
template <typename T> void WriteSetting(TField &field, bool hasParent, T value, T parentValue, int stored)
{
    if (hasParent && value == parentValue)
        field.Clear();
    else
        field.SetAsInteger(stored);
}

} // namespace

// The parent is not copied, so the target goes on inheriting from its own.
void TOSCEBorderDetail::Assign(const TOSCEBorderDetail *source)
{
    if (!source || source == this)
        return;
    fHeaderBorder = source->fHeaderBorder;
    fHeaderBorderLine = source->fHeaderBorderLine;
    fHeaderBorderWidth = source->fHeaderBorderWidth;
    fQuestionBorder = source->fQuestionBorder;
    fQuestionBorderLine = source->fQuestionBorderLine;
    fQuestionBorderWidth = source->fQuestionBorderWidth;
    fResponseBorder = source->fResponseBorder;
    fRespBorderLine = source->fRespBorderLine;
    fRespBorderWidth = source->fRespBorderWidth;
}

bool TOSCEBorderDetail::Compare(const TOSCEBorderDetail *other) const
{
    return other && fHeaderBorder == other->fHeaderBorder && fHeaderBorderLine == other->fHeaderBorderLine &&
           fHeaderBorderWidth == other->fHeaderBorderWidth && fQuestionBorder == other->fQuestionBorder &&
           fQuestionBorderLine == other->fQuestionBorderLine && fQuestionBorderWidth == other->fQuestionBorderWidth &&
           fResponseBorder == other->fResponseBorder && fRespBorderLine == other->fRespBorderLine &&
           fRespBorderWidth == other->fRespBorderWidth;
}

bool TOSCEBorderDetail::LoadFromFile(TovDataset *dataset)
{
    return PartialLoadFromFile(dataset, llAll);
}

// The level is ignored, so a partial load reads as much as LoadFromFile does.
bool TOSCEBorderDetail::PartialLoadFromFile(TovDataset *dataset, int /*level*/)
{
    if (!dataset)
        return false;
    const TOSCEBorderDetail *p = fParent;
    const bool hasParent = p != nullptr;
    fHeaderBorder = ReadBorder(Column(dataset, "hborder"), p, p ? p->fHeaderBorder : TBorder());
    // A dataset may lack hline; line and width then keep the values they had. The width is looked
    // up only once hline is found, so the two columns have to come together.
    if (TField *line = dataset->FindField("hline")) {
        fHeaderBorderLine = ReadSetting(*line, hasParent, p ? p->fHeaderBorderLine : blNone, blDefault,
                                        [](int v) { return static_cast<TBorderLine>(v); });
        fHeaderBorderWidth = ReadSetting(Column(dataset, "hwidth"), hasParent, p ? p->fHeaderBorderWidth : blwNone,
                                         blwDefault, [](int v) { return static_cast<TBorderLineWidth>(v); });
    }
    fQuestionBorder = ReadBorder(Column(dataset, "qborder"), p, p ? p->fQuestionBorder : TBorder());
    fResponseBorder = ReadSetting(Column(dataset, "rborder"), hasParent, p ? p->fResponseBorder : rbsNone, rbsDefault,
                                  [](int v) { return static_cast<TResponseBorderStyle>(v); });
    if (TField *line = dataset->FindField("rline")) {
        fRespBorderLine = ReadSetting(*line, hasParent, p ? p->fRespBorderLine : blNone, blDefault,
                                      [](int v) { return static_cast<TBorderLine>(v); });
        fRespBorderWidth = ReadSetting(Column(dataset, "rwidth"), hasParent, p ? p->fRespBorderWidth : blwNone,
                                       blwDefault, [](int v) { return static_cast<TBorderLineWidth>(v); });
    }
    return true;
}

void TOSCEBorderDetail::CreateQuestion()
{
    fHeaderBorder = TBorder{bsDefault};
    fHeaderBorderLine = blContinuous;
    fHeaderBorderWidth = blwThin;
    fQuestionBorder = TBorder{bsDefault};
    fQuestionBorderLine = blContinuous;
    fQuestionBorderWidth = blwThin;
    fResponseBorder = rbsDefault;
    fRespBorderLine = blDefault;
    fRespBorderWidth = blwDefault;
}

// Needs the same parent as the load had: with none, values that were inherited are written out as
// the station's own.
void TOSCEBorderDetail::SaveToFile(TovDataset *dataset) const
{
    if (!dataset)
        return;
    const TOSCEBorderDetail *p = fParent;
    const bool hasParent = p != nullptr;
    WriteSetting(Column(dataset, "hborder"), hasParent, fHeaderBorder, p ? p->fHeaderBorder : TBorder(),
                 BorderToColumn(fHeaderBorder));
    if (TField *line = dataset->FindField("hline")) {
        WriteSetting(*line, hasParent, fHeaderBorderLine, p ? p->fHeaderBorderLine : blNone, fHeaderBorderLine);
        WriteSetting(Column(dataset, "hwidth"), hasParent, fHeaderBorderWidth, p ? p->fHeaderBorderWidth : blwNone,
                     fHeaderBorderWidth);
    }
    WriteSetting(Column(dataset, "qborder"), hasParent, fQuestionBorder, p ? p->fQuestionBorder : TBorder(),
                 BorderToColumn(fQuestionBorder));
    WriteSetting(Column(dataset, "rborder"), hasParent, fResponseBorder, p ? p->fResponseBorder : rbsNone,
                 fResponseBorder);
    if (TField *line = dataset->FindField("rline")) {
        WriteSetting(*line, hasParent, fRespBorderLine, p ? p->fRespBorderLine : blNone, fRespBorderLine);
        WriteSetting(Column(dataset, "rwidth"), hasParent, fRespBorderWidth, p ? p->fRespBorderWidth : blwNone,
                     fRespBorderWidth);
    }
}
