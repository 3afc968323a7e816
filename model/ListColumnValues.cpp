/*
 * Turns the shared column table into function pointers and uses them to produce the text of grid
 * cells. A row's index is its position in the vector, so both lists must keep the same order.
 */
#include "model/ListColumnValues.h"

#include "data/ListColumnTable.h"
#include "model/DisplayQuestion.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQn.h"

const std::vector<TListColumnValue> &ListColumnValues()
{
    // The same rows as ListColumns(), in the same order; each row's getters become this entry's pointers.
    static const std::vector<TListColumnValue> values =
        listcolumntable::Rows([](const TListColumn &, auto question, auto examQn) {
            return TListColumnValue{question, examQn};
        });
    return values;
}

const TListColumnValue &TDisplayQuestion::ColumnValue(const TListColumn &row)
{
    return ListColumnValues()[std::size_t(row.Index())];
}

TColumnGetter::TColumnGetter(const QString &fieldName)
{
    fRow = ListColumnOf(fieldName, &fMember);
    if (fRow)
        fValue = &TDisplayQuestion::ColumnValue(*fRow);
}

QString TColumnGetter::Text(TDisplayQuestion &q) const
{
    return fValue && fValue->Question ? fValue->Question(q, fMember) : QString();
}

QString TColumnGetter::Text(const TExamQnCell &cell) const
{
    if (fValue && fValue->ExamQn)
        return fValue->ExamQn(cell, fMember);
    // Without a getter for the examination question, the cell falls back to the bank question's
    // text, and is empty when there is no bank question.
    return cell.Entry ? Text(*cell.Entry) : QString();
}
