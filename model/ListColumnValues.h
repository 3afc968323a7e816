#pragma once
// What each list column shows: the getters of its row of the column table (data/ListColumnTable.h), made here
// where the objects they read are known: the text of a question's display row, and for the examination grid
// the examination question's own fields. A grid finds its columns' getters once, when it takes its columns, and
// asks them per cell, so no cell compares names.
#include "data/ListColumns.h"

#include <QString>

#include <vector>

class TDisplayQuestion;
class TExam;
class TExamQn;

// One cell of the examination grid: the examination question, its examination, and its bank question (null
// when the bank no longer holds it).
struct TExamQnCell {
    const TExamQn &Qn;
    const TExam &Exam;
    TDisplayQuestion *Entry;
};

// The getters of one row; n is the member's number in a family (0 otherwise).
struct TListColumnValue {
    // The text over a question; null: the column has none (empty).
    QString (*Question)(TDisplayQuestion &q, int n) = nullptr;
    // The examination question's own field; null: the bank question's text, empty without one.
    QString (*ExamQn)(const TExamQnCell &cell, int n) = nullptr;
};

// Every row's getters, entry k the getters of ListColumns()[k] (TDisplayQuestion::ColumnValue finds a row's).
const std::vector<TListColumnValue> &ListColumnValues();

// A grid's column: the row of its field name, the member's number, and the row's getters, found once.
class TColumnGetter
{
public:
    TColumnGetter() = default;
    // A field name no row has shows empty cells.
    explicit TColumnGetter(const QString &fieldName);

    QString Text(TDisplayQuestion &q) const;
    QString Text(const TExamQnCell &cell) const;
    const TListColumn *Row() const { return fRow; }

private:
    const TListColumn *fRow = nullptr;
    const TListColumnValue *fValue = nullptr;
    int fMember = 0;
};
