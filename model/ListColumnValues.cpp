#include "model/ListColumnValues.h"

#include "data/Defaults.h"
#include "model/DisplayQuestion.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQn.h"

#include <QStringList>

namespace
{

using Q = TDisplayQuestion;
using C = TExamQnCell;

// The item counts stand for nothing where the items are not counted as questions.
QString ItemCountText(const Q &q, int count)
{
    return q.CountsItems() ? QString::number(count) : QStringLiteral("--");
}

} // namespace

const std::vector<TListColumnValue> &ListColumnValues()
{
    // clang-format off
    static const std::vector<TListColumnValue> values = {
        {"number", [](Q &q, int) { return QString::number(q.Number()); },
         [](const C &c, int) { return QString::number(c.Exam.GetExamQnNo(c.Qn.ExamQnNo())); }},
        {"bankno", nullptr, [](const C &c, int) { return QString::number(c.Qn.BankQnNo()); }},
        {"testqn", nullptr, [](const C &c, int) { return c.Qn.TestQn() ? QStringLiteral("Yes") : QString(); }},
        {"title", [](Q &q, int) { return q.Title(); }, [](const C &c, int) { return c.Qn.Title(); }},
        {"category", [](Q &q, int n) {
             if (q.FullCategories().IsEmpty() || n < 0)
                 return QString();
             const QStringList parts = q.FullCategories()[0].split(QLatin1Char('\\'));
             return n < parts.size() ? parts[n] : QString();
         }},
        {"userst", [](Q &q, int) { return q.GetUserStatusString(); }},
        {"crossref", [](Q &q, int) { return q.CrossRef(); }},
        {"style", [](Q &q, int) { return QuestionStyleNames[q.Style()]; },
         [](const C &c, int) { return QuestionStyleNames[c.Qn.Style()]; }},
        {"course", [](Q &q, int) { return q.Course(); }},
        {"skill", [](Q &q, int) { return q.Skill(); }},
        {"subject_memo", [](Q &q, int) { return q.Subject(); }},
        {"objective", [](Q &q, int) { return q.Objective(); }},
        {"feedback", [](Q &q, int) { return q.GetFeedbackString(); }},
        {"synopsis", [](Q &q, int) { return q.Synopsis(); }},
        {"writercode", [](Q &q, int) { return q.WriterCode(); }},
        {"accessno", [](Q &q, int) { return q.AccessNo(); }},
        {"stage2ref", [](Q &q, int) { return q.Stage2Ref(); }},
        {"proofreadingqa", [](Q &q, int) { return q.ProofReadingQA(); }},
        {"syllabusqa", [](Q &q, int) { return q.SyllabusQA(); }},
        {"structuralqa", [](Q &q, int) { return q.StructuralQA(); }},
        {"flag", [](Q &q, int n) {
             return n >= 0 && n < Defaults->Flags.Count() && q.GetFlag(n) ? QStringLiteral("True")
                                                                          : QStringLiteral("False");
         }},
        {"timesused", [](Q &q, int) { return q.GetTimesUsedString(); }},
        {"lastused", [](Q &q, int) { return q.GetLastUsedDateString(); }},
        {"facility", [](Q &q, int) { return q.GetLastFacilityString(); }},
        {"biserial", [](Q &q, int) { return q.GetLastBiserialString(); }},
        {"discrimination", [](Q &q, int) { return q.GetLastDiscriminationString(); }},
        {"meanfacility", [](Q &q, int) { return q.GetMeanFacilityString(); }},
        {"meanbiserial", [](Q &q, int) { return q.GetMeanBiserialString(); }},
        {"meandiscrimination", [](Q &q, int) { return q.GetMeanDiscriminationString(); }},
        {"itemcount", [](Q &q, int) { return ItemCountText(q, q.GetDisplayItemCount()); }},
        {"selecteditems", [](Q &q, int) { return ItemCountText(q, q.SelectedItems().Count()); }},
        {"availableitems", [](Q &q, int) {
             return ItemCountText(q, q.GetDisplayItemCount() - q.SelectedItems().Count());
         }},
        {"bankname", nullptr, [](const C &c, int) { return c.Entry ? c.Entry->BankLabel() : QString(); }},
    };
    // clang-format on
    return values;
}

const TListColumnValue &TDisplayQuestion::ColumnValue(const TListColumn &row)
{
    // By the row's place in the table, matched by field once.
    static const std::vector<const TListColumnValue *> byRow = [] {
        std::vector<const TListColumnValue *> found(ListColumns().size(), nullptr);
        for (const TListColumnValue &value : ListColumnValues())
            if (const TListColumn *column = ListColumnNamed(QLatin1String(value.Field)))
                found[std::size_t(column->Index())] = &value;
        return found;
    }();
    static const TListColumnValue none{""};
    const TListColumnValue *value = byRow[std::size_t(row.Index())];
    return value ? *value : none;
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
    return cell.Entry ? Text(*cell.Entry) : QString();
}
