#include "data/ListColumns.h"

#include "data/Defaults.h"

#include <QHash>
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

int TListColumn::Index() const
{
    return int(this - ListColumns().data());
}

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
         L::Row},
        {"bankno", ctInteger, kExam,
         [](const D &d, int, int) { return d.BankLabel + QLatin1Char(' ') + Question(d) + QStringLiteral(" Number"); },
         [](const TShowType &, const D &d, int) { return When(d.ShowBankNo, 18, 100); },
         L::Row},
        {"testqn", ctBoolean, kExam,
         [](const D &d, int, int) { return d.TestQnLabel + QLatin1Char(' ') + Question(d); },
         [](const TShowType &c, const D &, int) {
             return c.sVisible ? TColumnDefault{true, 17, 100} : TColumnDefault{true, -1, 100};
         },
         L::Row},
        {"title", ctString, kAll,
         [](const D &, int, int) { return QStringLiteral("Title"); },
         [](const TShowType &, const D &d, int) {
             return TColumnDefault{true, 4, d.SelectionTitle ? d.SelectionTitleWidth : 500};
         },
         L::Row},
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
         L::Categories, nullptr, [](const D &d) { return d.CategoryLevels; }},
        {"userst", ctString, kAll,
         [](const D &, int, int) { return QStringLiteral("Status"); },
         [](const TShowType &c, const D &d, int) {
             return When(c.sVisible || d.SelectionStatus, 1, d.SelectionStatus ? d.SelectionStatusWidth : 100);
         },
         L::Row},
        {"crossref", ctString, kAll,
         [](const D &d, int, int) { return d.CrossRefLabel; },
         [](const TShowType &, const D &d, int) { return When(d.ShowCrossRef, 2, 100); },
         L::Row},
        {"style", ctString, kAll,
         [](const D &, int, int) { return QStringLiteral("Style"); },
         [](const TShowType &, const D &d, int) { return When(d.ShowQuestionStyle, 3, 200); },
         L::Row},
        {"course", ctString, kAll,
         [](const D &d, int, int) { return d.CourseLabel; },
         [](const TShowType &, const D &d, int) { return When(d.SelectionCourse, 5, d.SelectionCourseWidth); },
         L::Row},
        {"skill", ctString, kAll,
         [](const D &d, int, int) { return d.SkillLabel; },
         [](const TShowType &, const D &d, int) { return When(d.SelectionSkill, 6, d.SelectionSkillWidth); },
         L::Row},
        {"subject_memo", ctString, kAll,
         [](const D &d, int, int) { return d.SubjectLabel; },
         [](const TShowType &, const D &d, int) { return When(d.SelectionSubject, 7, d.SelectionSubjectWidth); },
         L::Row},
        {"objective", ctString, kAll,
         [](const D &d, int, int) { return d.ObjectiveLabel; },
         [](const TShowType &, const D &d, int) { return When(d.SelectionObjective, 8, d.SelectionObjectiveWidth); },
         L::Row},
        {"feedback", ctString, kAll,
         [](const D &d, int, int) { return d.PosFeedbackLabel; },
         [](const TShowType &, const D &d, int) { return When(d.SelectionFeedback, 9, d.SelectionFeedbackWidth); },
         L::Feedback},
        {"synopsis", ctString, kAll,
         [](const D &d, int, int) { return d.SynopsisLabel; },
         NotShown, L::Row},
        {"writercode", ctString, kAll,
         [](const D &d, int, int) { return d.WriterCodeLabel; },
         NotShown, L::Row, [](const D &d) { return d.ShowWriterCode; }},
        {"accessno", ctString, kAll,
         [](const D &d, int, int) { return d.AccessNoLabel; },
         NotShown, L::Row, [](const D &d) { return d.ShowAccessNo; }},
        {"stage2ref", ctString, kAll,
         [](const D &d, int, int) { return d.Stage2RefLabel; },
         NotShown, L::Row, [](const D &d) { return d.ShowStage2Ref; }},
        {"proofreadingqa", ctString, kAll,
         [](const D &d, int, int) { return d.ProofReadingQALabel; },
         NotShown, L::Row, [](const D &d) { return d.ShowProofReadingQA; }},
        {"syllabusqa", ctString, kAll,
         [](const D &d, int, int) { return d.SyllabusQALabel; },
         NotShown, L::Row, [](const D &d) { return d.ShowSyllabusQA; }},
        {"structuralqa", ctString, kAll,
         [](const D &d, int, int) { return d.StructuralQALabel; },
         NotShown, L::Row, [](const D &d) { return d.ShowStructuralQA; }},
        {"flag", ctBoolean, kAll,
         [](const D &d, int n, int) {
             if (n < 0 || n >= d.Flags.Count())
                 return QStringLiteral("flag") + QString::number(n);
             return d.Flags.Items(n) ? d.Flags.Items(n)->Description() : d.Flags[n];
         },
         [](const TShowType &, const D &, int) { return TColumnDefault{false, 19, 100}; },
         L::Row, nullptr, [](const D &d) { return d.Flags.Count(); }},
        {"timesused", ctInteger, kAll,
         [](const D &, int, int) { return QStringLiteral("Times Used"); },
         [](const TShowType &, const D &d, int) { return When(d.SelectionTimesUsed, 13, d.SelectionTimesUsedWidth); },
         L::LastStatistics},
        {"lastused", ctDate, kAll,
         [](const D &, int, int) { return QStringLiteral("Last Used Date"); },
         [](const TShowType &, const D &d, int) {
             return When(d.ShowQuestionUsed || d.SelectionLastUsed, 12,
                         d.SelectionLastUsed ? d.SelectionLastUsedWidth : 100);
         },
         L::LastStatistics},
        {"facility", ctReal, kAll,
         [](const D &, int, int) { return QStringLiteral("Last Facility"); },
         [](const TShowType &, const D &d, int) {
             return When(d.SelectionLastFacility, 11, d.SelectionLastFacilityWidth);
         },
         L::LastStatistics},
        {"biserial", ctReal, kAll,
         [](const D &, int, int) { return QStringLiteral("Last Point Biserial"); },
         [](const TShowType &, const D &d, int) { return When(d.ShowBiserial, 10, 100); },
         L::LastStatistics},
        {"discrimination", ctReal, kAll,
         [](const D &, int, int) { return QStringLiteral("Last Discrimination"); },
         [](const TShowType &, const D &d, int) {
             return When(d.SelectionLastDiscrimination, 11, d.SelectionLastDiscriminationWidth);
         },
         L::LastStatistics},
        {"meanfacility", ctReal, kAll,
         [](const D &, int, int) { return QStringLiteral("Mean Facility"); },
         [](const TShowType &, const D &d, int) {
             return When(d.SelectionMeanFacility, 11, d.SelectionMeanFacilityWidth);
         },
         L::Statistics},
        {"meanbiserial", ctReal, kAll,
         [](const D &, int, int) { return QStringLiteral("Mean Point Biserial"); },
         [](const TShowType &, const D &d, int) {
             return When(d.SelectionMeanBiserial, 11, d.SelectionMeanBiserialWidth);
         },
         L::Statistics},
        {"meandiscrimination", ctReal, kAll,
         [](const D &, int, int) { return QStringLiteral("Mean Discrimination"); },
         [](const TShowType &, const D &d, int) {
             return When(d.SelectionMeanDiscrimination, 11, d.SelectionMeanDiscriminationWidth);
         },
         L::Statistics},
        {"itemcount", ctInteger, kPreview,
         [](const D &d, int, int) { return d.ItemLabel + QStringLiteral(" Count"); },
         [](const TShowType &, const D &d, int) { return When(d.SelectionItemCount, 14, d.SelectionItemCountWidth); },
         L::Row},
        {"selecteditems", ctInteger, kPreview,
         [](const D &d, int, int) { return QStringLiteral("Selected ") + d.ItemLabel + QStringLiteral("s"); },
         [](const TShowType &, const D &d, int) {
             return When(d.SelectionSelectedCount, 15, d.SelectionSelectedCountWidth);
         },
         L::Row},
        {"availableitems", ctInteger, kPreview,
         [](const D &d, int, int) { return QStringLiteral("Available ") + d.ItemLabel + QStringLiteral("s"); },
         [](const TShowType &, const D &d, int) {
             return When(d.SelectionAvailableCount, 16, d.SelectionAvailableCountWidth);
         },
         L::Row},
        {"bankname", ctString, kExam,
         [](const D &d, int, int) { return d.BankLabel; },
         [](const TShowType &, const D &d, int) { return When(d.SelectionBankName, 19, d.SelectionBankNameWidth); },
         L::Row},
    };
    // clang-format on
    return columns;
}

const TListColumn *ListColumnOf(const QString &fieldName, int *n)
{
    // Grids and exports ask this for every column they take, and most names are a row's own field as the
    // table spells it.
    static const QHash<QString, const TListColumn *> byField = [] {
        QHash<QString, const TListColumn *> fields;
        for (const TListColumn &column : ListColumns())
            if (!column.IsFamily())
                fields.insert(QString::fromLatin1(column.Field), &column);
        return fields;
    }();
    const TListColumn *found = byField.value(fieldName);
    const QString name = found ? QString() : fieldName.toLower();
    if (!found)
        found = byField.value(name);
    if (found) {
        if (n)
            *n = 0;
        return found;
    }
    for (const TListColumn &column : ListColumns()) {
        if (!column.IsFamily())
            continue;
        const QLatin1String field(column.Field);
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

const TListColumn *ListColumnNamed(QLatin1String field)
{
    for (const TListColumn &column : ListColumns())
        if (field == QLatin1String(column.Field))
            return &column;
    return nullptr;
}

TColumnLoad ListColumnLoad(const QString &fieldName)
{
    const TListColumn *column = ListColumnOf(fieldName);
    return column ? column->Load : TColumnLoad::Row;
}

TColumnSettings::TColumnSettings() : fEntries(ListColumns().size())
{
    for (const TListColumn &column : ListColumns())
        if (!column.IsFamily()) {
            auto setting = column.NewSetting(0);
            setting->sCalledFrom = column.OfferedTo;
            Members(column).push_back(std::move(setting));
        }
}

TColumnSettings::~TColumnSettings() = default;

TShowType *TColumnSettings::Of(const TListColumn &column, int n) const
{
    const TMembers &members = Members(column);
    return n >= 0 && n < int(members.size()) ? members[std::size_t(n)].get() : nullptr;
}

TShowType *TColumnSettings::Of(const QString &fieldName) const
{
    int n = 0;
    const TListColumn *column = ListColumnOf(fieldName, &n);
    return column ? Of(*column, n) : nullptr;
}
