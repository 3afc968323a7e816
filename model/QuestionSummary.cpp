// The read-only views of a question that lists, selectors and reports use: statistics in summary, sub-tests,
// objective texts, feedback for exports, number texts, report paragraphs and the examination's item choice.
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/StoredProcs.h"
#include "data/dmTHADOData.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "richtext/RichDocument.h"
#include "richtext/RichTextFieldHelpers.h"
#include "util/Exceptions.h"
#include "util/SysUtils.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

// --- statistics ---

float TQuestion::GetMeanFacility()
{
    // No current text gives NAN, which the string getters below turn into "n/a"; the other two
    // means follow the same rule.
    TBaseQuestion *text = CurrentText();
    return text ? text->MeanFacility() : NAN;
}

float TQuestion::GetMeanBiserial()
{
    TBaseQuestion *text = CurrentText();
    return text ? text->MeanPointBiserial() : NAN;
}

float TQuestion::GetMeanDiscrimination()
{
    TBaseQuestion *text = CurrentText();
    return text ? text->MeanDiscrimination() : NAN;
}

namespace
{
// Rounds to two decimals itself before formatting, halves away from zero: 0.125 becomes 12.5, then
// 13, then 0.13. The result keeps the padding to six characters, unlike FloatString, which trims
// it.
QString MeanString(float value)
{
    if (std::isnan(value))
        return QStringLiteral("n/a");
    return Format(QStringLiteral("%6.2f"), {std::round(double(value) * 100.0) / 100.0});
}
} // namespace

QString TQuestion::GetMeanFacilityString()
{
    return MeanString(GetMeanFacility());
}
QString TQuestion::GetMeanBiserialString()
{
    return MeanString(GetMeanBiserial());
}
QString TQuestion::GetMeanDiscriminationString()
{
    return MeanString(GetMeanDiscrimination());
}

// Reads the style's statistics records of this number, version and bank in one pass, and leaves
// the use count and the latest record's figures in the fields that TimesUsed, LastFacility and
// LastBiserial return.
QString TQuestion::GetLastUsedDate()
{
    const QString table = StyleStatsTableNames[fStyle];
    // Stays "Never" when there are no records, or none with a readable date.
    FLastUsedDate = QStringLiteral("Never");
    if (table.isEmpty()) {
        // A style without a statistics table ends with an empty text and its figures untouched.
        // Since empty also means "not read yet" to the getters below, they come through here again
        // on each call.
        FLastUsedDate.clear();
        return FLastUsedDate;
    }
    fLastFacility = NAN;
    fLastBiserial = NAN;
    fTimesUsed = 0;
    // The point-biserial column is asked for, and column 4 read, only for styles that keep one;
    // for others fLastBiserial stays NAN.
    const bool biserial = QuestionStyleTraits(fStyle).QuestionBiserial;
    // Of records with the latest date the one stored first counts, whatever order the server gives equal dates.
    QSqlQuery q = ExecSql(MainConnection(),
                          QStringLiteral("SELECT [qnnumber], [version], [testdate], [mean]%1 FROM [dbo].[%2] WHERE "
                                         "[qnnumber] = :n AND [version] = :v AND [bank] = :b ORDER BY [testdate], [id]")
                              .arg(biserial ? QStringLiteral(", [pointbiser]") : QString(), table),
                          {{QStringLiteral(":n"), fNumber},
                           {QStringLiteral(":v"), fVersion},
                           {QStringLiteral(":b"), fBankName.trimmed()}});
    bool any = false;
    QDateTime latest;
    const auto floatOf = [](const QVariant &v) { return v.isNull() ? NAN : static_cast<float>(v.toDouble()); };
    while (q.next()) {
        // Counts every record, also one whose date cannot be read.
        ++fTimesUsed;
        const QDateTime when = ParseStoredDateTime(q.value(2));
        // The first record is taken whatever its date, so there are figures even when no date is
        // readable; after that only a later date replaces it. Means of 0.60 on 1 May, then 0.70
        // and 0.80 both on 3 May, leave 0.70.
        if (!any || (when.isValid() && (!latest.isValid() || when > latest))) {
            if (!any || when > latest) {
                latest = when;
                any = true;
                fLastFacility = floatOf(q.value(3));
                if (biserial)
                    fLastBiserial = floatOf(q.value(4));
            }
        }
    }
    if (any && latest.isValid())
        FLastUsedDate = FormatDateTime(Defaults->DateFormat, QDateTimeToDateTime(latest));
    return FLastUsedDate;
}

int TQuestion::TimesUsed()
{
    // A non-empty date text, "Never" included, means the records have been read, so the getters
    // share one query.
    if (FLastUsedDate.isEmpty())
        GetLastUsedDate();
    return fTimesUsed;
}

float TQuestion::LastFacility()
{
    if (FLastUsedDate.isEmpty())
        GetLastUsedDate();
    return fLastFacility;
}

float TQuestion::LastBiserial()
{
    if (FLastUsedDate.isEmpty())
        GetLastUsedDate();
    return fLastBiserial;
}

float TQuestion::LastDiscrimination()
{
    if (FLastUsedDate.isEmpty())
        GetLastUsedDate();
    return fLastDiscrimination;
}

int TQuestion::GetItemCount() const
{
    const TBaseQuestion *text = CurrentText();
    return text ? text->ItemCount() : 0;
}

void TQuestion::SaveLatestStats(TQnStats *stats)
{
    // The statistics go to the text at index 0, whichever text is current; without one nothing is
    // saved.
    if (TBaseQuestion *text = Text(0))
        text->SaveLatestStats(StyleStatsTableNames[fStyle], stats);
}

// --- number and value texts ---

QString TQuestion::FloatString(float value)
{
    if (std::isnan(value))
        return QStringLiteral("n/a");
    return Format(QStringLiteral("%6.2f"), {value}).trimmed();
}

QString TQuestion::IntegerString(int value)
{
    // Negative values stand for "not available"; zero is a real figure and is shown.
    return value < 0 ? QStringLiteral("n/a") : QString::number(value);
}

QString TQuestion::FormatNumber(TNumberStyle style, int number, const QString &separator)
{
    return FormatItemNumber(style, number, separator);
}

namespace
{
// The order is that of the levels in the objectives tree: GetObjective turns a kind's place here
// into the number of steps down, so reordering would return names of another level.
const QStringList &ObjectiveKinds()
{
    static const QStringList kinds{QStringLiteral("course"), QStringLiteral("skill"), QStringLiteral("subject"),
                                   QStringLiteral("objective")};
    return kinds;
}
} // namespace

bool TQuestion::IsObjectiveKind(const QString &kind)
{
    return ObjectiveKinds().contains(kind.toLower());
}

QString TQuestion::GetObjective(const QString &kind) const
{
    const QString k = kind.toLower();
    // An unknown kind has index -1, so depth 0, and skips the tree. "subject" has index 2 and goes
    // three steps below the first root.
    const int depth = int(ObjectiveKinds().indexOf(k)) + 1;
    if (depth >= 1 && Defaults->ObjectivesTable && fObjectives.Count() > 0) {
        const TCourse *node = fObjectives.Items(0);
        // Follows the first child at each step. A branch that ends too early gives nullptr, and
        // the question's own field below answers instead.
        for (int d = 0; node && d < depth; ++d)
            node = node->Items().Count() > 0 ? node->Items().Items(0) : nullptr;
        if (node)
            return node->Name();
    }
    if (k == QLatin1String("course"))
        return fCourse;
    if (k == QLatin1String("skill"))
        return fSkill;
    if (k == QLatin1String("subject"))
        return fSubject;
    if (k == QLatin1String("objective"))
        return fObjective;
    return QString();
}

void TQuestion::AddCourse(TStringList &list, const TCourse *node, int level)
{
    // Walks one branch only, the first child each time, adding a line per level: a start at level
    // 0 with three nodes gives domain, course and skill lines.
    for (; node; node = node->Items().Count() > 0 ? node->Items().Items(0) : nullptr, ++level) {
        const QString labels[] = {Defaults->DomainLabel, Defaults->CourseLabel, Defaults->SkillLabel,
                                  Defaults->SubjectLabel, Defaults->ObjectiveLabel};
        // Guards the array: a level outside 0 to 4 gets an empty label, but its name is still
        // listed.
        const QString label = level >= 0 && level <= 4 ? labels[level] : QString();
        list.Add(label + QStringLiteral(":\t") + node->Name());
    }
}

// The bank and style come from the caller, the number and version from this question. The feedback
// argument is written only when true is returned.
bool TQuestion::GetFeedbackText(const QString &bankName, TQuestionStyle style, QByteArray &feedback) const
{
    const QString table = StyleTableNames[style];
    if (table.isEmpty())
        return false;
    TRecordset rs;
    rs.SetCommandType(cmdText);
    rs.SetCommandText(QStringLiteral("SELECT [qnnumber], [version], [language], [feedback] FROM [dbo].[%1] WHERE "
                                     "[qnnumber] = :n AND [version] = :v AND [bank] = :b")
                          .arg(table));
    rs.SetParams({{QStringLiteral(":n"), fNumber}, {QStringLiteral(":v"), fVersion}, {QStringLiteral(":b"), bankName}});
    rs.Open();
    // Only the row in the default language counts; another language is not taken in its place.
    if (!rs.Locate(QStringLiteral("language"), {Defaults->Language}))
        return false;
    try {
        feedback = ReadBlobField(*rs.FieldByName(QStringLiteral("feedback")));
    } catch (const EReadError &) {
        // Damaged feedback reads as none; the question's own load says which field it is.
        return false;
    }
    return true;
}

// --- sub-tests ---

TStringList &TQuestion::GetSubTestList()
{
    fSubTestList.Clear();
    const QString field = Defaults->SubTestField.toLower();
    if (field != QLatin1String("category")) {
        const QString name = GetObjective(field);
        // A known kind adds its name even when that is empty, so the list then has one entry; any
        // other field name leaves the list empty.
        if (field == QLatin1String("course") || field == QLatin1String("skill") || field == QLatin1String("subject") ||
            field == QLatin1String("objective"))
            fSubTestList.Add(name);
        return fSubTestList;
    }
    const int level = Defaults->SubTestLevel;
    for (int i = 0; i < fCategories.Count(); ++i) {
        // Text that is not a number converts to 0 and is skipped with the non-positive numbers.
        const int number = fCategories[i].toInt();
        if (number <= 0)
            continue;
        QStringList hierarchy;
        for (const QSqlRecord &r : sp_cat_parent(MainConnection(), fBankName, number))
            hierarchy.prepend(r.value(QStringLiteral("description")).toString());
        // A category with fewer levels than asked adds nothing, so positions in the list need not
        // match those in fCategories.
        if (level >= 1 && hierarchy.size() >= level)
            fSubTestList.Add(hierarchy[level - 1]);
    }
    return fSubTestList;
}

QString TQuestion::GetSubTest(int index)
{
    // Fills the list on first use; a list that came out empty is built again at the next call.
    if (fSubTestList.IsEmpty())
        GetSubTestList();
    if (index < 0 || index >= fSubTestList.Count())
        return QString();
    return fSubTestList[index];
}

// --- report building ---

void TQuestion::ClearTabs()
{
    fTabs.fill(-1);
}

void TQuestion::SetTabs(const std::vector<int> &values)
{
    // Stops beyond the given values stay at -1, meaning unset; values beyond the size of fTabs are
    // dropped.
    ClearTabs();
    for (std::size_t i = 0; i < values.size() && i < fTabs.size(); ++i)
        fTabs[i] = values[i];
}

void TQuestion::CheckNewPage(int lineCount)
{
    if (!fRichEdit)
        return;
    // Stays on the page while the height left holds the lines: with a line height of 16, five
    // lines need 80, so 79 starts a new page.
    if (fRichEdit->PageBottom() - fRichEdit->PageTop() >= lineCount * fLineHeight)
        return;
    const int page = fRichEdit->PageNumber();
    // Called before the page changes, so it receives the number of the page being left; the last
    // page gets no call.
    if (fNewPageProc && page >= fRichEdit->FirstPage() && page < fRichEdit->LastPage())
        fNewPageProc(page);
    fRichEdit->StartNewPage(Defaults->PageMargin.Left * fLogX / 100);
}

void TQuestion::AddParagraph(const QString &title, const QString &text, unsigned options)
{
    if (!fRichEdit || !fRichEdit->BuildsDocument() || text.isEmpty())
        return;
    TRichDocument doc;
    doc.SetText(text);
    QString plainTitle = title;
    // Removes each ampersand that no other follows: "&Title" becomes "Title", and "A && B" becomes
    // "A & B".
    plainTitle.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    // Only the low eight option bits are passed on.
    AddParagraph(plainTitle, doc, options & 0xFFu);
}

void TQuestion::AddParagraph(const QString &title, const TRichDocument &text, unsigned options)
{
    if (!fRichEdit || !fRichEdit->BuildsDocument() || IsBlankReportText(text))
        return;
    TReportParagraph p;
    p.Title = title;
    p.TitleOnOwnLine = !title.isEmpty() && ((options & apForceNewLine) || text.LineCount() > 1);
    // Points at the caller's document without owning it. The plain-text overload passes a local
    // one, so the pointer must not be used after this call.
    p.Body = &text;
    // This option and the tab option switch something off, so options of 0 apply the font and set
    // the tabs.
    p.ApplyBodyFont = !(options & apDontApplyDefaultFont);
    p.SetTabs = !(options & apDontSetTabs);
    p.FitTabsToWidth = options & apFitTabsToWidth;
    p.FixedPitch = options & apFixedPitch;
    if (p.SetTabs) {
        // Hundredths of an inch to whole points, each value on its own, as the stops were always laid out.
        if (!title.isEmpty() && fTabs[0] >= 0)
            p.HangingIndent = fTabs[0] * 72 / 100;
        int stop = 0;
        // Tabs are widths that add up to positions. Each is cut to whole points before adding: 33
        // and 33 give stops at 23 and 46, where converting the sum would give 47. Zero and unset
        // entries make no stop.
        for (int tab : fTabs)
            if (tab > 0) {
                stop += tab * 72 / 100;
                p.TabStops.push_back(stop);
            }
    }
    fRichEdit->AppendParagraph(p);
}

void TQuestion::PrintToFile(TOvRichEdit &richEdit, const TReportOptions &options)
{
    IQuestionReport *report = QuestionReport();
    if (!report)
        throw Exception(QStringLiteral("No question report is installed."));
    report->PrintToFile(*this, richEdit, options);
}

// --- examination selection ---

void TQuestion::ApplySelectedItems(bool merge, const TSelectedItems *items)
{
    if (!QuestionStyleTraits(fStyle).ItemsChosenPerExam)
        return;
    const TSelectedItems &list = items ? *items : fSelectedItems;
    // An empty list means no choice was made and leaves the items as they are, rather than
    // deselecting them all.
    if (list.IsEmpty())
        return;
    TBaseQuestion *text = CurrentText();
    if (!text)
        return;
    bool leftOut = false;
    bool anySelected = false;
    for (auto &entry : text->Items()) {
        auto *item = dynamic_cast<TItem *>(entry.get());
        if (!item)
            continue;
        const QString key = QString::number(item->ItemNo());
        // Tested before the list, so an omitted item is never selected here, even when it is
        // listed or a merge would keep it.
        if (item->Status() == isOmit || fOmittedItems.IndexOf(key) >= 0) {
            item->SetExamStatus(estNone);
            leftOut = true;
        } else if (list.IndexOf(key) >= 0) {
            item->SetExamStatus(estSelected);
        } else if (!merge) {
            item->SetExamStatus(estNone);
        }
        anySelected = anySelected || item->ExamStatus() == estSelected;
    }
    // If omissions leave nothing selected, the question would set no items, so the others are
    // used: with items 1 to 3, only 2 listed and 2 having status isOmit, items 1 and 3 become
    // selected.
    if (leftOut && !anySelected)
        for (auto &entry : text->Items())
            if (auto *item = dynamic_cast<TItem *>(entry.get()); item && item->Status() != isOmit)
                item->SetExamStatus(estSelected);
}

void TQuestion::AssignSelection(const TQuestion *other)
{
    if (!other)
        return;
    // Copied for every style, before the item checks can return.
    fExamStatus = other->fExamStatus;
    if (!QuestionStyleTraits(fStyle).ItemsChosenPerExam)
        return;
    TBaseQuestion *mine = CurrentText();
    const TBaseQuestion *theirs = other->CurrentText();
    if (!mine || !theirs)
        return;
    // Items are paired by position, not by item number; those beyond the shorter list keep their
    // status.
    const std::size_t n = std::min(mine->Items().size(), theirs->Items().size());
    for (std::size_t i = 0; i < n; ++i) {
        auto *a = dynamic_cast<TItem *>(mine->Items()[i].get());
        const auto *b = dynamic_cast<const TItem *>(theirs->Items()[i].get());
        if (a && b)
            a->SetExamStatus(b->ExamStatus());
    }
}
