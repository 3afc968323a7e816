/*
 * Calls a given row function once per column with a description and two getters, and returns what
 * it made as a new vector. The descriptions hold plain function pointers, so their lambdas must
 * capture nothing; they read captions, places and widths from the settings passed in at each call,
 * partly through the small helpers. The row function gets a lambda or nullptr in either getter
 * slot, and its result must fit the type deduced from a call with two nullptrs. Results are copied
 * out of an initializer list, so that type must be copyable.
 */
#pragma once
// The column table itself, one row per column: its description (data/ListColumns.h) followed by its getters,
// the text over a question's display row and the examination question's own field (model/ListColumnValues.h).
// A new column is one row here and nothing else.
//
// The getters read objects above this layer, so they are written generic and the table is a template over
// what is made of a row: this layer instantiates it keeping the descriptions and dropping the getters unread
// (ListColumns), the question layer instantiates it turning the getters into its own function pointers
// (ListColumnValues), where the objects they read are known. Both read these very rows in this order, so a
// row's getters are found by its place in the table. Included only by those two sources.
#include "data/Defaults.h"
#include "data/ListColumns.h"
#include "util/TLHVDefs.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace listcolumntable
{

using D = TDefaults;
using L = TColumnLoad;
inline constexpr TCalledFromSet kAll = cfAllLists;
// The rows with this set, bankno, testqn and bankname, have only an examination question getter,
// so their text over a question's display row is empty.
inline constexpr TCalledFromSet kExam = CalledFromBit(cfExamQnChild);
// Used by category and the three item counts, which are read from the question's display row and
// have no examination question getter.
inline constexpr TCalledFromSet kPreview = CalledFromBit(cfPreview);

// A false condition drops position and width together: When(false, 5, 250) gives hidden, place -1
// and width 100, not 250. A row that must keep its width while hidden has to build its
// TColumnDefault itself, as category does.
inline TColumnDefault When(bool condition, int position, int width)
{
    return condition ? TColumnDefault{true, position, width} : TColumnDefault{};
}

// Entry n of a comma-separated list, empty when missing.
inline QString Entry(const QString &list, int n)
{
    // The split keeps empty parts, so a gap does not shift later entries: in "1,,1" entry 1 is
    // empty and entry 2 is "1".
    const QStringList parts = list.split(QLatin1Char(','));
    return n >= 0 && n < parts.size() ? parts.at(n).trimmed() : QString();
}

// The word for a question in the bankno and testqn captions: QuestionLabel wins, and QuestLabel is
// used only when that is empty.
inline QString Question(const D &d)
{
    return d.QuestionLabel.isEmpty() ? d.QuestLabel : d.QuestionLabel;
}

// Default for rows that start hidden, with place -1 and width 100 whatever the settings say. It
// has the signature of TListColumn::Default, so a row can name it in place of a lambda.
inline TColumnDefault NotShown(const TShowType &, const D &, int)
{
    return {};
}

// The item counts stand for nothing where the items are not counted as questions.
template <class Q> QString ItemCountText(const Q &q, int count)
{
    // A counted question with nothing selected still gives "0", so "--" stays distinct from a real
    // zero. The caller works the count out before this test, even when it is then discarded.
    return q.CountsItems() ? QString::number(count) : QStringLiteral("--");
}

// Every column, in the column chooser's order: row(description, question getter, examination question getter)
// for each. A question getter is (question, n), an examination question getter (cell, n), n the member's number
// in a family (0 otherwise); nullptr where the column has none (no question getter: empty; no examination
// question getter: the bank question's text, empty without one).
template <class TRow> auto Rows(TRow row)
{
    using TMade = decltype(row(std::declval<const TListColumn &>(), nullptr, nullptr));
    // clang-format off
    return std::vector<TMade>{
        row({"number", ctInteger, kAll,
             [](const D &, int, int) { return QStringLiteral("Number"); },
             [](const TShowType &, const D &d, int) {
                 // Shown at place 0 whatever SelectionNumber says; the flag only decides between
                 // the stored width and 100. When() would not do here, as it would hide the column
                 // with the flag off.
                 return TColumnDefault{true, 0, d.SelectionNumber ? d.SelectionNumberWidth : 100};
             },
             L::Row},
            [](auto &q, int) { return QString::number(q.Number()); },
            [](const auto &c, int) { return QString::number(c.Exam.GetExamQnNo(c.Qn.ExamQnNo())); }),
        row({"bankno", ctInteger, kExam,
             [](const D &d, int, int) { return d.BankLabel + QLatin1Char(' ') + Question(d) + QStringLiteral(" Number"); },
             [](const TShowType &, const D &d, int) { return When(d.ShowBankNo, 18, 100); },
             L::Row},
            nullptr,
            [](const auto &c, int) { return QString::number(c.Qn.BankQnNo()); }),
        row({"testqn", ctBoolean, kExam,
             [](const D &d, int, int) { return d.TestQnLabel + QLatin1Char(' ') + Question(d); },
             [](const TShowType &c, const D &, int) {
                 // Visible in both cases; only the place depends on the setting as it stands
                 // before loading. A new setting is hidden, so it gets -1, while one already
                 // visible goes to 17, just before bankno at 18.
                 return c.sVisible ? TColumnDefault{true, 17, 100} : TColumnDefault{true, -1, 100};
             },
             L::Row},
            nullptr,
            [](const auto &c, int) { return c.Qn.TestQn() ? QStringLiteral("Yes") : QString(); }),
        row({"title", ctString, kAll,
             [](const D &, int, int) { return QStringLiteral("Title"); },
             [](const TShowType &, const D &d, int) {
                 // As with number, the flag picks the width and not the visibility: with
                 // SelectionTitle off the title still stands at place 4, 500 wide.
                 return TColumnDefault{true, 4, d.SelectionTitle ? d.SelectionTitleWidth : 500};
             },
             L::Row},
            [](auto &q, int) { return q.Title(); },
            [](const auto &c, int) { return c.Qn.Title(); }),
        row({"category", ctString, kPreview,
             [](const D &d, int n, int count) {
                 // Captions count levels from 1, field names from 0: with three levels, category0
                 // is captioned Level 1 and category2 Level 3. A bank with one level or none gets
                 // the bare label.
                 return count <= 1 ? d.CategoryLabel : d.CategoryLabel + QStringLiteral(" Level ") + QString::number(n + 1);
             },
             [](const TShowType &, const D &d, int n) {
                 bool ok = false;
                 // A missing or non-numeric entry leaves ok false and gives 200. With widths
                 // "150,,90" the levels get 150, 200 and 90; an entry of "0" parses, so it is kept
                 // as 0.
                 const int w = Entry(d.SelectionCategoryWidth, n).toInt(&ok);
                 const int width = ok ? w : 200;
                 // Only the entry "1" shows a level. Places begin at 20, past the highest fixed
                 // place of 19, so levels 0 and 1 land at 20 and 21. The hidden result keeps the
                 // width read above.
                 if (Entry(d.SelectionCategory, n) == QLatin1String("1"))
                     return TColumnDefault{true, n + 20, width};
                 return TColumnDefault{false, -1, width};
             },
             L::Categories, nullptr, [](const D &d) { return d.CategoryLevels; }},
            [](auto &q, int n) {
                // This test has to come before the [0] below; a question without categories gives
                // an empty text at every level.
                if (q.FullCategories().IsEmpty() || n < 0)
                    return QString();
                // Only the first category path is read, cut at backslashes: for
                // Science\Physics\Optics level 1 is Physics and level 3 is empty, as a path may be
                // shorter than the bank's level count.
                const QStringList parts = q.FullCategories()[0].split(QLatin1Char('\\'));
                return n < parts.size() ? parts[n] : QString();
            },
            nullptr),
        row({"userst", ctString, kAll,
             [](const D &, int, int) { return QStringLiteral("Status"); },
             [](const TShowType &c, const D &d, int) {
                 // Two conditions can show the status, but the stored width counts only with
                 // SelectionStatus. A setting already visible with that flag off is placed at 1
                 // with width 100.
                 return When(c.sVisible || d.SelectionStatus, 1, d.SelectionStatus ? d.SelectionStatusWidth : 100);
             },
             L::Row},
            [](auto &q, int) { return q.GetUserStatusString(); }, nullptr),
        row({"crossref", ctString, kAll,
             [](const D &d, int, int) { return d.CrossRefLabel; },
             [](const TShowType &, const D &d, int) { return When(d.ShowCrossRef, 2, 100); },
             L::Row},
            [](auto &q, int) { return q.CrossRef(); }, nullptr),
        row({"style", ctString, kAll,
             [](const D &, int, int) { return QStringLiteral("Style"); },
             [](const TShowType &, const D &d, int) { return When(d.ShowQuestionStyle, 3, 200); },
             L::Row},
            [](auto &q, int) { return QuestionStyleNames[q.Style()]; },
            [](const auto &c, int) { return QuestionStyleNames[c.Qn.Style()]; }),
        row({"course", ctString, kAll,
             [](const D &d, int, int) { return d.CourseLabel; },
             [](const TShowType &, const D &d, int) { return When(d.SelectionCourse, 5, d.SelectionCourseWidth); },
             L::Row},
            [](auto &q, int) { return q.Course(); }, nullptr),
        row({"skill", ctString, kAll,
             [](const D &d, int, int) { return d.SkillLabel; },
             [](const TShowType &, const D &d, int) { return When(d.SelectionSkill, 6, d.SelectionSkillWidth); },
             L::Row},
            [](auto &q, int) { return q.Skill(); }, nullptr),
        row({"subject_memo", ctString, kAll,
             [](const D &d, int, int) { return d.SubjectLabel; },
             [](const TShowType &, const D &d, int) { return When(d.SelectionSubject, 7, d.SelectionSubjectWidth); },
             L::Row},
            [](auto &q, int) { return q.Subject(); }, nullptr),
        row({"objective", ctString, kAll,
             [](const D &d, int, int) { return d.ObjectiveLabel; },
             [](const TShowType &, const D &d, int) { return When(d.SelectionObjective, 8, d.SelectionObjectiveWidth); },
             L::Row},
            [](auto &q, int) { return q.Objective(); }, nullptr),
        row({"feedback", ctString, kAll,
             [](const D &d, int, int) { return d.PosFeedbackLabel; },
             [](const TShowType &, const D &d, int) { return When(d.SelectionFeedback, 9, d.SelectionFeedbackWidth); },
             L::Feedback},
            [](auto &q, int) { return q.GetFeedbackString(); }, nullptr),
        row({"synopsis", ctString, kAll,
             [](const D &d, int, int) { return d.SynopsisLabel; },
             NotShown, L::Row},
            [](auto &q, int) { return q.Synopsis(); }, nullptr),
        row({"writercode", ctString, kAll,
             [](const D &d, int, int) { return d.WriterCodeLabel; },
             NotShown, L::Row, [](const D &d) { return d.ShowWriterCode; }},
            [](auto &q, int) { return q.WriterCode(); }, nullptr),
        row({"accessno", ctString, kAll,
             [](const D &d, int, int) { return d.AccessNoLabel; },
             NotShown, L::Row, [](const D &d) { return d.ShowAccessNo; }},
            [](auto &q, int) { return q.AccessNo(); }, nullptr),
        row({"stage2ref", ctString, kAll,
             [](const D &d, int, int) { return d.Stage2RefLabel; },
             NotShown, L::Row, [](const D &d) { return d.ShowStage2Ref; }},
            [](auto &q, int) { return q.Stage2Ref(); }, nullptr),
        row({"proofreadingqa", ctString, kAll,
             [](const D &d, int, int) { return d.ProofReadingQALabel; },
             NotShown, L::Row, [](const D &d) { return d.ShowProofReadingQA; }},
            [](auto &q, int) { return q.ProofReadingQA(); }, nullptr),
        row({"syllabusqa", ctString, kAll,
             [](const D &d, int, int) { return d.SyllabusQALabel; },
             NotShown, L::Row, [](const D &d) { return d.ShowSyllabusQA; }},
            [](auto &q, int) { return q.SyllabusQA(); }, nullptr),
        row({"structuralqa", ctString, kAll,
             [](const D &d, int, int) { return d.StructuralQALabel; },
             NotShown, L::Row, [](const D &d) { return d.ShowStructuralQA; }},
            [](auto &q, int) { return q.StructuralQA(); }, nullptr),
        row({"flag", ctBoolean, kAll,
             [](const D &d, int n, int) {
                 // Outside the flag list the caption falls back to the form of the field name,
                 // such as flag7. The test must stay ahead of the lookups below, which index the
                 // list.
                 if (n < 0 || n >= d.Flags.Count())
                     return QStringLiteral("flag") + QString::number(n);
                 // A flag whose entry object is null is captioned by its own string in the list
                 // instead of a description.
                 return d.Flags.Items(n) ? d.Flags.Items(n)->Description() : d.Flags[n];
             },
             [](const TShowType &, const D &, int) { return TColumnDefault{false, 19, 100}; },
             L::Row, nullptr, [](const D &d) { return d.Flags.Count(); }},
            [](auto &q, int n) {
                // Getters are given no settings object, so the flag count comes from the shared
                // Defaults, which must be set by then. The range tests run first and keep GetFlag
                // from being called with a number outside the list; such a number reads as
                // "False", not as empty.
                return n >= 0 && n < Defaults->Flags.Count() && q.GetFlag(n) ? QStringLiteral("True")
                                                                             : QStringLiteral("False");
            },
            nullptr),
        row({"timesused", ctInteger, kAll,
             [](const D &, int, int) { return QStringLiteral("Times Used"); },
             [](const TShowType &, const D &d, int) { return When(d.SelectionTimesUsed, 13, d.SelectionTimesUsedWidth); },
             L::LastStatistics},
            [](auto &q, int) { return q.GetTimesUsedString(); }, nullptr),
        row({"lastused", ctDate, kAll,
             [](const D &, int, int) { return QStringLiteral("Last Used Date"); },
             [](const TShowType &, const D &d, int) {
                 // Either flag shows the column at 12. With only ShowQuestionUsed on, the width is
                 // 100, since the stored width belongs to the other flag.
                 return When(d.ShowQuestionUsed || d.SelectionLastUsed, 12,
                             d.SelectionLastUsed ? d.SelectionLastUsedWidth : 100);
             },
             L::LastStatistics},
            [](auto &q, int) { return q.GetLastUsedDateString(); }, nullptr),
        row({"facility", ctReal, kAll,
             [](const D &, int, int) { return QStringLiteral("Last Facility"); },
             [](const TShowType &, const D &d, int) {
                 // Place 11 is shared with discrimination and the three mean columns, so several
                 // visible columns can have the same default place, and a place cannot serve as a
                 // key to a column.
                 return When(d.SelectionLastFacility, 11, d.SelectionLastFacilityWidth);
             },
             L::LastStatistics},
            [](auto &q, int) { return q.GetLastFacilityString(); }, nullptr),
        row({"biserial", ctReal, kAll,
             [](const D &, int, int) { return QStringLiteral("Last Point Biserial"); },
             [](const TShowType &, const D &d, int) { return When(d.ShowBiserial, 10, 100); },
             L::LastStatistics},
            [](auto &q, int) { return q.GetLastBiserialString(); }, nullptr),
        row({"discrimination", ctReal, kAll,
             [](const D &, int, int) { return QStringLiteral("Last Discrimination"); },
             [](const TShowType &, const D &d, int) {
                 return When(d.SelectionLastDiscrimination, 11, d.SelectionLastDiscriminationWidth);
             },
             L::LastStatistics},
            [](auto &q, int) { return q.GetLastDiscriminationString(); }, nullptr),
        row({"meanfacility", ctReal, kAll,
             [](const D &, int, int) { return QStringLiteral("Mean Facility"); },
             [](const TShowType &, const D &d, int) {
                 // This row and the next two carry the Statistics load level, while the rows for
                 // last values carry LastStatistics. A new statistics row has to take the level
                 // that covers what its getter reads.
                 return When(d.SelectionMeanFacility, 11, d.SelectionMeanFacilityWidth);
             },
             L::Statistics},
            [](auto &q, int) { return q.GetMeanFacilityString(); }, nullptr),
        row({"meanbiserial", ctReal, kAll,
             [](const D &, int, int) { return QStringLiteral("Mean Point Biserial"); },
             [](const TShowType &, const D &d, int) {
                 return When(d.SelectionMeanBiserial, 11, d.SelectionMeanBiserialWidth);
             },
             L::Statistics},
            [](auto &q, int) { return q.GetMeanBiserialString(); }, nullptr),
        row({"meandiscrimination", ctReal, kAll,
             [](const D &, int, int) { return QStringLiteral("Mean Discrimination"); },
             [](const TShowType &, const D &d, int) {
                 return When(d.SelectionMeanDiscrimination, 11, d.SelectionMeanDiscriminationWidth);
             },
             L::Statistics},
            [](auto &q, int) { return q.GetMeanDiscriminationString(); }, nullptr),
        row({"itemcount", ctInteger, kPreview,
             [](const D &d, int, int) { return d.ItemLabel + QStringLiteral(" Count"); },
             [](const TShowType &, const D &d, int) { return When(d.SelectionItemCount, 14, d.SelectionItemCountWidth); },
             L::Row},
            [](auto &q, int) { return ItemCountText(q, q.GetDisplayItemCount()); }, nullptr),
        row({"selecteditems", ctInteger, kPreview,
             [](const D &d, int, int) { return QStringLiteral("Selected ") + d.ItemLabel + QStringLiteral("s"); },
             [](const TShowType &, const D &d, int) {
                 // Places 14, 15 and 16 put the total, selected and available counts side by side
                 // when all three flags are on; each flag works alone.
                 return When(d.SelectionSelectedCount, 15, d.SelectionSelectedCountWidth);
             },
             L::Row},
            [](auto &q, int) { return ItemCountText(q, q.SelectedItems().Count()); }, nullptr),
        row({"availableitems", ctInteger, kPreview,
             [](const D &d, int, int) { return QStringLiteral("Available ") + d.ItemLabel + QStringLiteral("s"); },
             [](const TShowType &, const D &d, int) {
                 // The getter below takes the selected items from the displayed ones at each read:
                 // 10 displayed with 4 selected gives 6.
                 return When(d.SelectionAvailableCount, 16, d.SelectionAvailableCountWidth);
             },
             L::Row},
            [](auto &q, int) { return ItemCountText(q, q.GetDisplayItemCount() - q.SelectedItems().Count()); },
            nullptr),
        row({"bankname", ctString, kExam,
             [](const D &d, int, int) { return d.BankLabel; },
             [](const TShowType &, const D &d, int) { return When(d.SelectionBankName, 19, d.SelectionBankNameWidth); },
             L::Row},
            nullptr,
            [](const auto &c, int) { return c.Entry ? c.Entry->BankLabel() : QString(); }),
    };
    // clang-format on
}

} // namespace listcolumntable
