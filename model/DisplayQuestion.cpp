/*
 * Answers what a question grid asks of one list entry: its mean and last-test statistics, item
 * counts, feedback text, selection and filter result. Values that a list has filled in win over
 * what the base question would supply, and flags such as FMean, FItemCountSet and FFeedbackSet
 * record that they were given. NaN stands for a missing statistic throughout, so averages and
 * filters must test for it before comparing. Filtering also writes to the selection: CheckFilter
 * adds the item numbers that pass, and FilterOmitted then takes out those the question omits.
 */
#include "model/DisplayQuestion.h"
#include "model/ModelError.h"

#include "data/RowVersion.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/Category.h"
#include "model/Course.h"
#include "model/Item.h"
#include "model/ListColumnValues.h"
#include "model/QuestionStyleFactory.h"
#include "richtext/RichDocument.h"
#include "richtext/RichTextFieldHelpers.h"
#include "util/DateTime.h"
#include "util/SysUtils.h"

#include <QSqlQuery>

void ClearDisplayQuestionFilter(TDisplayQuestionFilter &filter)
{
    // Assigning a fresh filter sets every bound back to NaN, which means no bound, and turns
    // CheckItems on again; zeroing the fields would instead set real bounds of 0.
    filter = TDisplayQuestionFilter();
}

// --- statistics entries ---

void TDisplayStatsItem::Clear()
{
    // Unset must differ from a stored 0, so the entries start as NaN.
    fStats.fill(NAN);
}

TDisplayStatsItem *TDisplayStatsItems::Add(std::unique_ptr<TDisplayStatsItem> item)
{
    fItems.push_back(std::move(item));
    // The vector holds pointers, so the returned entry stays valid when later additions make the
    // vector grow; it ends with Clear.
    return fItems.back().get();
}

TDisplayStatsItem *TDisplayStatsItems::Find(int itemNo) const
{
    for (const auto &item : fItems)
        if (item->ItemNo() == itemNo)
            return item.get();
    return nullptr;
}

TDisplayStatsItem *TDisplayStatsItems::FindOrCreate(int itemNo)
{
    if (TDisplayStatsItem *item = Find(itemNo))
        return item;
    return Add(std::make_unique<TDisplayStatsItem>(itemNo));
}

// With preferItems, the item average is used when every item has a usable value; with gaps, the
// whole-question value q comes first. Items 0.4, 0.6 and 0.8 give 0.6. Items 0.4, 0.6 and NaN give
// q if it is 0.3, but 0.5 if q is NaN. Without preferItems, q is returned unless it is NaN or
// about zero and some item has a value. The result is NaN when neither source has one.
float TDisplayStatsItems::Mean(TDisplayStatsItemType kind, bool preferItems) const
{
    const TDisplayStatsItem *whole = Find(-1);
    const float q = whole ? whole->Stats(kind) : NAN;
    int n = 0;
    int k = 0;
    double sum = 0;
    for (const auto &item : fItems) {
        if (item->ItemNo() == -1)
            continue;
        ++n;
        const float v = item->Stats(kind);
        if (!std::isnan(v) && std::fabs(v) > 0.0001f) {
            sum += v;
            ++k;
        }
    }
    if (preferItems) {
        // This test comes first because it also covers a question with no item entries, where n
        // and k are both 0 and the next test would divide by zero.
        if (k == 0)
            return q;
        if (k == n)
            return float(sum / k);
        // A q of about zero is accepted only if the item values cancel out exactly, as -0.2 and
        // 0.2 do; otherwise the average of the items that have values is preferred.
        if (!std::isnan(q) && (std::fabs(q) > 0.0001f || sum == 0))
            return q;
        return float(sum / k);
    }
    if ((std::isnan(q) || std::fabs(q) <= 0.0001f) && k > 0)
        return float(sum / k);
    return q;
}

// --- display question ---

TDisplayQuestion::TDisplayQuestion(TDisplayQuestionList *owner) : FQuestions(owner)
{
    fDatabaseType = dtMSDE;
}

TDisplayQuestion::~TDisplayQuestion()
{
    // DisplayObjectives points into the objective tree, so it must be emptied before the tree goes.
    FDisplayObjectives.Clear();
}

void TDisplayQuestion::SetDatabaseType(TDatabaseType)
{
    // The argument is ignored: the type stays as the constructor set it.
    fDatabaseType = dtMSDE;
}

TStringList &TDisplayQuestion::GetSubTestList()
{
    return fSubTestList;
}

void TDisplayQuestion::ClearCategories()
{
    TQuestion::ClearCategories();
    FDisplayCategories.Clear();
}

// One flag serves all three means: once any of them is set, each getter returns its stored value,
// which is NaN for a mean that was not set.
float TDisplayQuestion::GetMeanBiserial()
{
    return FMean ? FMeanBiserial : TQuestion::GetMeanBiserial();
}
float TDisplayQuestion::GetMeanDiscrimination()
{
    return FMean ? FMeanDiscrimination : TQuestion::GetMeanDiscrimination();
}
float TDisplayQuestion::GetMeanFacility()
{
    return FMean ? FMeanFacility : TQuestion::GetMeanFacility();
}

void TDisplayQuestion::SetMeanFacility(float value)
{
    FMeanFacility = value;
    FMean = true;
}
void TDisplayQuestion::SetMeanBiserial(float value)
{
    FMeanBiserial = value;
    FMean = true;
}
void TDisplayQuestion::SetMeanDiscrimination(float value)
{
    FMeanDiscrimination = value;
    FMean = true;
}

bool TDisplayQuestion::PartialLoadFromDatabase(const QString &bankName, int number, int level, int version)
{
    const bool result = TQuestion::PartialLoadFromDatabase(bankName, number, level, version);
    // The selection is applied after the base class has loaded the question, and whether or not
    // that load succeeded.
    ApplySelectedItems(false);
    return result;
}

// Refuses a question that is not marked deleted or has no bank or positive number. True means that
// exactly one row was updated; a key that matches no row gives false, and an exception goes
// through Failed.
bool TDisplayQuestion::Undelete()
{
    if (fStatus != qstDeleted || fNumber <= 0 || fBankName.isEmpty())
        return false;
    try {
        TSqlParams params{{QStringLiteral(":s"), int(qstActive)},
                          {QStringLiteral(":b"), fBankName},
                          {QStringLiteral(":n"), fNumber},
                          {QStringLiteral(":v"), fVersion}};
        // The fragment is built from the same parameter list that the statement binds, so this
        // call has to come before ExecSql.
        const QString bump = RowVersionBump(params);
        QSqlQuery q = ExecSql(MainConnection(),
                              QStringLiteral("UPDATE [dbo].[qn] SET [status] = :s, %1 WHERE [bank] = :b AND [number] = "
                                             ":n AND [version] = :v")
                                  .arg(bump),
                              params);
        return q.numRowsAffected() == 1;
    } catch (const std::exception &e) {
        return Failed("TDisplayQuestion::Undelete", e);
    }
}

namespace
{

// Each entry gets its own copy of the item, so the two selections share no objects; an entry
// without an item gets a default one.
void AppendSelection(TSelectedItems &to, const TSelectedItems &from)
{
    for (int i = 0; i < from.Count(); ++i) {
        auto copy = std::make_unique<TSelectedItem>();
        if (const TSelectedItem *item = from.Items(i))
            *copy = *item;
        to.AddObject(from[i], std::move(copy));
    }
}

} // namespace

void TDisplayQuestion::AssignSelection(const TQuestion *other)
{
    TQuestion::AssignSelection(other);
    // Assigning a question to itself is excluded because AppendSelection would then add to the
    // list it is walking and never reach its end.
    if (const auto *display = dynamic_cast<const TDisplayQuestion *>(other); display && display != this) {
        AppendSelection(fSelectedItems, display->fSelectedItems);
        fOmittedItems.AddStrings(display->fOmittedItems);
    }
    ApplySelectedItems(true);
}

int TDisplayQuestion::GetDisplayItemCount() const
{
    // A count that was set wins even when it is 0; the current text is asked only when none was
    // set.
    if (FItemCountSet)
        return FItemCount;
    const TBaseQuestion *text = CurrentText();
    return text ? text->ItemCount() : 0;
}

void TDisplayQuestion::SetDisplayItemCount(int value)
{
    FItemCount = value;
    FItemCountSet = true;
}

// The question's own style decides, not the examination style passed in. The -1 means that items
// are not chosen per examination, and callers take its absolute value to count such a question as
// 1.
int TDisplayQuestion::GetCapacity(TQuestionStyle) const
{
    return QuestionStyleTraits(fStyle).ItemsChosenPerExam ? GetDisplayItemCount() : -1;
}

// An explicit selection of 3 items gives 3; with none, a capacity of 5 gives 5 and a capacity of
// -1 gives 1.
int TDisplayQuestion::GetSelected(TQuestionStyle examStyle) const
{
    if (fSelectedItems.Count() > 0)
        return fSelectedItems.Count();
    return std::abs(GetCapacity(examStyle));
}

int TDisplayQuestion::GetExamCapacity(TQuestionStyle examStyle) const
{
    return QuestionStyleTraits(fStyle).ItemsAreExamQuestions ? std::abs(GetCapacity(examStyle)) : 1;
}

namespace
{
bool ItemsCounted(TQuestionStyle style, const TDisplayQuestionList *list)
{
    // Without an examination the items count as they would in one that sets them one by one.
    const TQuestionStyle exam = list ? list->ExamStyle() : qsNone;
    return ItemsCountAsQuestions(style, exam == qsNone ? QuestionStyleTraits(style).ItemStyle : exam);
}
} // namespace

bool TDisplayQuestion::CountsItems() const
{
    return ItemsCounted(fStyle, FQuestions);
}

int TDisplayQuestion::GetItemCapacity() const
{
    return CountsItems() ? GetDisplayItemCount() : 1;
}

QString TDisplayQuestion::GetFeedbackString()
{
    if (FFeedbackSet) {
        // Stored rich text is converted on the first request and then dropped, so later calls
        // return the plain text directly.
        if (!FFeedbackRtf.isEmpty()) {
            TRichDocument doc;
            doc.LoadFromStream(FFeedbackRtf);
            FFeedbackString = GetRichEditPlainText(doc);
            FFeedbackRtf.clear();
        }
        return FFeedbackString;
    }
    QByteArray feedback;
    // Feedback fetched here is not kept: FFeedbackSet stays false, so each call fetches and
    // converts it again.
    if (!GetFeedbackText(fBankName, fStyle, feedback))
        return QString();
    TRichDocument doc;
    doc.LoadFromStream(feedback);
    return GetRichEditPlainText(doc);
}

void TDisplayQuestion::SetFeedbackString(const QString &value)
{
    // Rich text still waiting for conversion would overwrite the new value at the next read.
    FFeedbackRtf.clear();
    FFeedbackString = value;
    FFeedbackSet = true;
}

namespace
{
// The last-test texts stand for nothing until the question has been used.
QString LastValueString(const QString &lastUsed, float value)
{
    if (lastUsed.isEmpty() || lastUsed.compare(QLatin1String("Never"), Qt::CaseInsensitive) == 0 || std::isnan(value))
        return QStringLiteral("n/a");
    return Format(QStringLiteral("%6.2f"), {std::round(double(value) * 100.0) / 100.0});
}
} // namespace

QString TDisplayQuestion::GetLastFacilityString() const
{
    return LastValueString(FLastUsedDate, fLastFacility);
}
QString TDisplayQuestion::GetLastBiserialString() const
{
    return LastValueString(FLastUsedDate, fLastBiserial);
}
QString TDisplayQuestion::GetLastDiscriminationString() const
{
    return LastValueString(FLastUsedDate, fLastDiscrimination);
}

QString TDisplayQuestion::GetLastUsedDateString()
{
    if (!FLastUsedDate.isEmpty())
        return FLastUsedDate;
    return GetLastUsedDate();
}

// Returns 0 both for a question never used and for a date text that cannot be parsed.
TDateTime TDisplayQuestion::GetLastUsed()
{
    const QString text = GetLastUsedDateString();
    if (text.compare(QLatin1String("Never"), Qt::CaseInsensitive) == 0)
        return 0;
    TDateTime value = 0;
    return TryStrToDate(text, value) ? value : 0;
}

QString TDisplayQuestion::GetTimesUsedString() const
{
    return QString::number(fTimesUsed);
}

namespace
{

// Filters compare values at two decimals, so 0.296 counts as 0.30 and passes a minimum of 0.30.
// NaN is passed on unchanged.
float Round2(float v)
{
    return std::isnan(v) ? v : float(std::round(double(v) * 100.0) / 100.0);
}

// A value passes when it is a number, some bound is set, and it lies within the bounds that are.
bool Passes(float value, float min, float max)
{
    if (std::isnan(value) || (std::isnan(min) && std::isnan(max)))
        return false;
    if (!std::isnan(min) && value < min)
        return false;
    if (!std::isnan(max) && value > max)
        return false;
    return true;
}

// One statistic within its bounds is enough. A statistic with no bounds fails in Passes, so it
// cannot let every question through, and a filter with no bounds at all passes nothing.
bool PassesAny(const TDisplayQuestionFilter &f, float facility, float biserial, float discrimination)
{
    return Passes(Round2(facility), f.MinFacility, f.MaxFacility) ||
           Passes(Round2(biserial), f.MinBiserial, f.MaxBiserial) ||
           Passes(Round2(discrimination), f.MinDiscrimination, f.MaxDiscrimination);
}

} // namespace

bool TDisplayQuestion::CheckFilter(const TDisplayQuestionFilter &filter)
{
    bool passed = false;
    // The question's own values are tested on request, and also when it has no mean statistics
    // entries to judge by.
    if (FDisplayStats.IsEmpty() || filter.CheckQuestion) {
        if (filter.Last)
            passed = PassesAny(filter, fLastFacility, fLastBiserial, fLastDiscrimination);
        else
            passed = PassesAny(filter, GetMeanFacility(), GetMeanBiserial(), GetMeanDiscrimination());
    }
    if (filter.CheckItems) {
        const TDisplayStatsItems &entries = filter.Last ? FDisplayLastStats : FDisplayStats;
        for (int i = 0; i < entries.Count(); ++i) {
            const TDisplayStatsItem *item = entries.Items(i);
            if (!PassesAny(filter, item->Facility(), item->Biserial(), item->Discrimination()))
                continue;
            passed = true;
            // Passing entries are added to the selection already there, which is not emptied
            // first.
            fSelectedItems.AddObject(QString::number(item->ItemNo()), std::make_unique<TSelectedItem>());
        }
    }
    return passed;
}

TCategory *TDisplayQuestion::FindCategory(int number) const
{
    for (int i = 0; i < fFullCategories.Count(); ++i) {
        TCategory *category = fFullCategories.Items(i);
        if (category && category->Number() == number)
            return category;
    }
    return nullptr;
}

void TDisplayQuestion::FilterOmitted()
{
    // Walking backwards keeps the indexes still to be visited valid, since a deletion moves only
    // later entries down.
    for (int i = fSelectedItems.Count() - 1; i >= 0; --i)
        if (fOmittedItems.IndexOf(fSelectedItems[i]) >= 0)
            fSelectedItems.Delete(i);
}

QString TDisplayQuestion::GetColumnText(const QString &columnName)
{
    return TColumnGetter(columnName).Text(*this);
}
