#include "data/ListColumns.h"

#include "data/Defaults.h"

#include <QStringList>

namespace
{

using D = TDefaults;
using L = TColumnLoad;
constexpr TCalledFromSet kAll = cfAllLists;
constexpr TCalledFromSet kExam = CalledFromBit(cfExamQnChild);
constexpr TCalledFromSet kPreview = CalledFromBit(cfPreview);

TColumnDefault When(bool condition, int position, int width)
{
    return condition ? TColumnDefault{true, position, width} : TColumnDefault{};
}

// Entry n of a comma-separated list, empty when missing.
QString Entry(const QString &list, int n)
{
    const QStringList parts = list.split(QLatin1Char(','));
    return n >= 0 && n < parts.size() ? parts.at(n).trimmed() : QString();
}

QString Question(const D &d)
{
    return d.QuestionLabel.isEmpty() ? d.QuestLabel : d.QuestionLabel;
}

TColumnDefault NotShown(const TShowType &, const D &, int)
{
    return {};
}

} // namespace

QString TListColumn::FieldName(int n) const
{
    return IsFamily() ? QLatin1String(Field) + QString::number(n) : QString::fromLatin1(Field);
}

std::unique_ptr<TShowType> TListColumn::NewSetting(int n) const
{
    return std::make_unique<TShowType>(FieldName(n), Type);
}

const std::vector<TListColumn> &ListColumns()
{
    // clang-format off
    static const std::vector<TListColumn> columns = {
        {"number", ctInteger, kAll,
         [](const D &, int, int) { return QStringLiteral("Number"); },
         [](const TShowType &, const D &d, int) {
             return TColumnDefault{true, 0, d.SelectionNumber ? d.SelectionNumberWidth : 100};
         },
         L::Row, &D::ColumnNumber},
        {"bankno", ctInteger, kExam,
         [](const D &d, int, int) { return d.BankLabel + QLatin1Char(' ') + Question(d) + QStringLiteral(" Number"); },
         [](const TShowType &, const D &d, int) { return When(d.ShowBankNo, 18, 100); },
         L::Row, &D::ColumnBankNo},
        {"testqn", ctBoolean, kExam,
         [](const D &d, int, int) { return d.TestQnLabel + QLatin1Char(' ') + Question(d); },
         [](const TShowType &c, const D &, int) {
             return c.sVisible ? TColumnDefault{true, 17, 100} : TColumnDefault{true, -1, 100};
         },
         L::Row, &D::ColumnTestQn},
        {"title", ctString, kAll,
         [](const D &, int, int) { return QStringLiteral("Title"); },
         [](const TShowType &, const D &d, int) {
             return TColumnDefault{true, 4, d.SelectionTitle ? d.SelectionTitleWidth : 500};
         },
         L::Row, &D::ColumnTitle},
        {"category", ctString, kPreview,
         [](const D &d, int n, int count) {
             return count <= 1 ? d.CategoryLabel : d.CategoryLabel + QStringLiteral(" Level ") + QString::number(n + 1);
         },
         [](const TShowType &, const D &d, int n) {
             bool ok = false;
             const int w = Entry(d.SelectionCategoryWidth, n).toInt(&ok);
             const int width = ok ? w : 200;
             if (Entry(d.SelectionCategory, n) == QLatin1String("1"))
                 return TColumnDefault{true, n + 20, width};
             return TColumnDefault{false, -1, width};
         },
         L::Categories, nullptr, &D::ColumnCategories, nullptr, [](const D &d) { return d.CategoryLevels; }},
        {"userst", ctString, kAll,
         [](const D &, int, int) { return QStringLiteral("Status"); },
         [](const TShowType &c, const D &d, int) {
             return When(c.sVisible || d.SelectionStatus, 1, d.SelectionStatus ? d.SelectionStatusWidth : 100);
         },
         L::Row, &D::ColumnStatus},
        {"crossref", ctString, kAll,
         [](const D &d, int, int) { return d.CrossRefLabel; },
         [](const TShowType &, const D &d, int) { return When(d.ShowCrossRef, 2, 100); },
         L::Row, &D::ColumnCrossRef},
        {"style", ctString, kAll,
         [](const D &, int, int) { return QStringLiteral("Style"); },
         [](const TShowType &, const D &d, int) { return When(d.ShowQuestionStyle, 3, 200); },
         L::Row, &D::ColumnStyle},
        {"course", ctString, kAll,
         [](const D &d, int, int) { return d.CourseLabel; },
         [](const TShowType &, const D &d, int) { return When(d.SelectionCourse, 5, d.SelectionCourseWidth); },
         L::Row, &D::ColumnCourse},
        {"skill", ctString, kAll,
         [](const D &d, int, int) { return d.SkillLabel; },
         [](const TShowType &, const D &d, int) { return When(d.SelectionSkill, 6, d.SelectionSkillWidth); },
         L::Row, &D::ColumnSkill},
        {"subject_memo", ctString, kAll,
         [](const D &d, int, int) { return d.SubjectLabel; },
         [](const TShowType &, const D &d, int) { return When(d.SelectionSubject, 7, d.SelectionSubjectWidth); },
         L::Row, &D::ColumnSubject},
        {"objective", ctString, kAll,
         [](const D &d, int, int) { return d.ObjectiveLabel; },
         [](const TShowType &, const D &d, int) { return When(d.SelectionObjective, 8, d.SelectionObjectiveWidth); },
         L::Row, &D::ColumnObjective},
        {"feedback", ctString, kAll,
         [](const D &d, int, int) { return d.PosFeedbackLabel; },
         [](const TShowType &, const D &d, int) { return When(d.SelectionFeedback, 9, d.SelectionFeedbackWidth); },
         L::Feedback, &D::ColumnFeedback},
        {"synopsis", ctString, kAll,
         [](const D &d, int, int) { return d.SynopsisLabel; },
         NotShown, L::Row, &D::ColumnSynopsis},
        {"writercode", ctString, kAll,
         [](const D &d, int, int) { return d.WriterCodeLabel; },
         NotShown, L::Row, &D::ColumnWriterCode, nullptr, [](const D &d) { return d.ShowWriterCode; }},
        {"accessno", ctString, kAll,
         [](const D &d, int, int) { return d.AccessNoLabel; },
         NotShown, L::Row, &D::ColumnAccessNo, nullptr, [](const D &d) { return d.ShowAccessNo; }},
        {"stage2ref", ctString, kAll,
         [](const D &d, int, int) { return d.Stage2RefLabel; },
         NotShown, L::Row, &D::ColumnStage2Ref, nullptr, [](const D &d) { return d.ShowStage2Ref; }},
        {"proofreadingqa", ctString, kAll,
         [](const D &d, int, int) { return d.ProofReadingQALabel; },
         NotShown, L::Row, &D::ColumnProofReadingQA, nullptr, [](const D &d) { return d.ShowProofReadingQA; }},
        {"syllabusqa", ctString, kAll,
         [](const D &d, int, int) { return d.SyllabusQALabel; },
         NotShown, L::Row, &D::ColumnSyllabusQA, nullptr, [](const D &d) { return d.ShowSyllabusQA; }},
        {"structuralqa", ctString, kAll,
         [](const D &d, int, int) { return d.StructuralQALabel; },
         NotShown, L::Row, &D::ColumnStructuralQA, nullptr, [](const D &d) { return d.ShowStructuralQA; }},
        {"flag", ctBoolean, kAll,
         [](const D &d, int n, int) {
             if (n < 0 || n >= d.Flags.Count())
                 return QStringLiteral("flag") + QString::number(n);
             return d.Flags.Items(n) ? d.Flags.Items(n)->Description() : d.Flags[n];
         },
         [](const TShowType &, const D &, int) { return TColumnDefault{false, 19, 100}; },
         L::Row, nullptr, &D::ColumnFlags, nullptr, [](const D &d) { return d.Flags.Count(); }},
        {"timesused", ctInteger, kAll,
         [](const D &, int, int) { return QStringLiteral("Times Used"); },
         [](const TShowType &, const D &d, int) { return When(d.SelectionTimesUsed, 13, d.SelectionTimesUsedWidth); },
         L::LastStatistics, &D::ColumnTimesUsed},
        {"lastused", ctDate, kAll,
         [](const D &, int, int) { return QStringLiteral("Last Used Date"); },
         [](const TShowType &, const D &d, int) {
             return When(d.ShowQuestionUsed || d.SelectionLastUsed, 12,
                         d.SelectionLastUsed ? d.SelectionLastUsedWidth : 100);
         },
         L::LastStatistics, &D::ColumnLastUsed},
        {"facility", ctReal, kAll,
         [](const D &, int, int) { return QStringLiteral("Last Facility"); },
         [](const TShowType &, const D &d, int) {
             return When(d.SelectionLastFacility, 11, d.SelectionLastFacilityWidth);
         },
         L::LastStatistics, &D::ColumnFacility},
        {"biserial", ctReal, kAll,
         [](const D &, int, int) { return QStringLiteral("Last Point Biserial"); },
         [](const TShowType &, const D &d, int) { return When(d.ShowBiserial, 10, 100); },
         L::LastStatistics, &D::ColumnBiserial},
        {"discrimination", ctReal, kAll,
         [](const D &, int, int) { return QStringLiteral("Last Discrimination"); },
         [](const TShowType &, const D &d, int) {
             return When(d.SelectionLastDiscrimination, 11, d.SelectionLastDiscriminationWidth);
         },
         L::LastStatistics, &D::ColumnDiscrimination},
        {"meanfacility", ctReal, kAll,
         [](const D &, int, int) { return QStringLiteral("Mean Facility"); },
         [](const TShowType &, const D &d, int) {
             return When(d.SelectionMeanFacility, 11, d.SelectionMeanFacilityWidth);
         },
         L::Statistics, &D::ColumnMeanFacility},
        {"meanbiserial", ctReal, kAll,
         [](const D &, int, int) { return QStringLiteral("Mean Point Biserial"); },
         [](const TShowType &, const D &d, int) {
             return When(d.SelectionMeanBiserial, 11, d.SelectionMeanBiserialWidth);
         },
         L::Statistics, &D::ColumnMeanBiserial},
        {"meandiscrimination", ctReal, kAll,
         [](const D &, int, int) { return QStringLiteral("Mean Discrimination"); },
         [](const TShowType &, const D &d, int) {
             return When(d.SelectionMeanDiscrimination, 11, d.SelectionMeanDiscriminationWidth);
         },
         L::Statistics, &D::ColumnMeanDiscrimination},
        {"itemcount", ctInteger, kPreview,
         [](const D &d, int, int) { return d.ItemLabel + QStringLiteral(" Count"); },
         [](const TShowType &, const D &d, int) { return When(d.SelectionItemCount, 14, d.SelectionItemCountWidth); },
         L::Row, &D::ColumnItemCount},
        {"selecteditems", ctInteger, kPreview,
         [](const D &d, int, int) { return QStringLiteral("Selected ") + d.ItemLabel + QStringLiteral("s"); },
         [](const TShowType &, const D &d, int) {
             return When(d.SelectionSelectedCount, 15, d.SelectionSelectedCountWidth);
         },
         L::Row, &D::ColumnSelectedItems},
        {"availableitems", ctInteger, kPreview,
         [](const D &d, int, int) { return QStringLiteral("Available ") + d.ItemLabel + QStringLiteral("s"); },
         [](const TShowType &, const D &d, int) {
             return When(d.SelectionAvailableCount, 16, d.SelectionAvailableCountWidth);
         },
         L::Row, &D::ColumnAvailableItems},
        {"bankname", ctString, kExam,
         [](const D &d, int, int) { return d.BankLabel; },
         [](const TShowType &, const D &d, int) { return When(d.SelectionBankName, 19, d.SelectionBankNameWidth); },
         L::Row, &D::ColumnBankName},
    };
    // clang-format on
    return columns;
}

const TListColumn *ListColumnOf(const QString &fieldName, int *n)
{
    const QString name = fieldName.toLower();
    for (const TListColumn &column : ListColumns()) {
        const QLatin1String field(column.Field);
        if (!column.IsFamily()) {
            if (name == field) {
                if (n)
                    *n = 0;
                return &column;
            }
            continue;
        }
        bool ok = false;
        const int number = name.startsWith(field) ? name.mid(field.size()).toInt(&ok) : 0;
        if (ok) {
            if (n)
                *n = number;
            return &column;
        }
    }
    return nullptr;
}

TColumnLoad ListColumnLoad(const QString &fieldName)
{
    const TListColumn *column = ListColumnOf(fieldName);
    return column ? column->Load : TColumnLoad::Row;
}
