/*
 * Implements the question style with a single keyed answer: its options, its statistics, its
 * registration and its answer key reader. A question text loads its own columns first, then its
 * options, then its statistics, and the requested level decides how far that goes. Each class lets
 * its base do the shared part and then adds its own fields. An option with a hotspot takes its
 * text from the image column, so the rectangle has to be known before the text. Saving writes the
 * question text first and then replaces the option and statistics rows.
 */
#include "model/SCAQuestion.h"
#include "model/ModelError.h"

#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/DamagedFields.h"
#include "model/Question.h"
#include "model/QuestionStore.h"
#include "model/QuestionStyleFactory.h"
#include "model/StyleRows.h"
#include "richtext/RichTextFieldHelpers.h"
#include "util/StringUtils.h"

#include <QSqlQuery>

using namespace stylerows;

namespace
{

// The key is the answer of the lowest language's row, which every language keeps.
void ReadSCAAnswerKeys(const TAnswerKeyRead &read)
{
    read.Texts(QStringLiteral("sca"), QStringLiteral("[answer]"), qsSingleCA,
               [](TQuestion &question, TBaseQuestion &text, const QSqlQuery &q) {
                   // If Text(0) holds answer 3 and a later row says 5, the later text still gets
                   // 3. The row's own value counts when there is no text yet or the first one is
                   // of another type.
                   const auto *first =
                       question.Texts().empty() ? nullptr : dynamic_cast<TSCAQuestion *>(question.Text(0));
                   static_cast<TSCAQuestion &>(text).SetAnswer(first ? first->Answer() : q.value(3).toInt());
               });
}

} // namespace

// Members not named in the braces keep the defaults of their struct, so a capability this style
// lacks is simply left out.
void RegisterSCAStyle()
{
    RegisterQuestionStyle(
        qsSingleCA,
        [](TQuestion *owner) -> std::unique_ptr<TBaseQuestion> { return std::make_unique<TSCAQuestion>(owner); },
        {// One answer per question, so its statistics keep the question's point-biserial.
         .QuestionBiserial = true,
         .QTI = true,
         .ExchangeStyle = kExchangeSCA,
         .ExchangeFile = true,
         .FitsExchangeStyles = ExchangeStyleBit(kExchangeSCA),
         .ReadFromExchangeStyle = true,
         .HasItems = true,
         .PrintsFeedback = true,
         .Hotspots = true,
         .KeyedAnswer = true,
         .WordMarker = "SCA",
         .NewStats = &NewStatsOf<TSCAQnStats>,
         .ItemStatsFigures = isfResponses,
         .MultiAndBlankRecords = true,
         .ReadAnswerKeys = &ReadSCAAnswerKeys});
}

// --- TSCAItem ---

bool TSCAItem::HasHotspot() const
{
    // One edge other than zero is enough: left 0, top 0, right 40, bottom 20 is a hotspot, and
    // four zeros mean none.
    return fHotspot.left() != 0 || fHotspot.top() != 0 || fHotspot.right() != 0 || fHotspot.bottom() != 0;
}

void TSCAItem::Assign(const TCustomItem *other)
{
    TItem::Assign(other);
    // An item of another type passes on just the base part, and the hotspot already here stays as
    // it was.
    if (const auto *o = dynamic_cast<const TSCAItem *>(other))
        fHotspot = o->fHotspot;
}

bool TSCAItem::Compare(const TCustomItem *other) const
{
    // The cast also gives null for a null argument, so comparing with nothing or with another item
    // type is false.
    const auto *o = dynamic_cast<const TSCAItem *>(other);
    return o && TItem::Compare(other) && fHotspot.left() == o->fHotspot.left() && fHotspot.top() == o->fHotspot.top() &&
           fHotspot.right() == o->fHotspot.right() && fHotspot.bottom() == o->fHotspot.bottom();
}

bool TSCAItem::PartialLoadFromFile(TRecordset *table, int level)
{
    if (!table)
        return false;
    if (!TItem::PartialLoadFromFile(table, level))
        return false;
    try {
        // These QRect setters move one edge and leave the opposite one in place, so the four
        // columns can be read in any order.
        fHotspot.setTop(table->FieldByName(QStringLiteral("hottop"))->AsInteger());
        fHotspot.setLeft(table->FieldByName(QStringLiteral("hotleft"))->AsInteger());
        fHotspot.setBottom(table->FieldByName(QStringLiteral("hotbottom"))->AsInteger());
        fHotspot.setRight(table->FieldByName(QStringLiteral("hotright"))->AsInteger());
        // Must follow the four edges, since HasHotspot tests them. For a hotspot option the image
        // column replaces the text that the base load left in fText.
        if (HasHotspot())
            fText = ReadDamageableBlob(*table, *table->FieldByName(QStringLiteral("image")));
        return true;
    } catch (const std::exception &e) {
        return Failed("TSCAItem::PartialLoadFromFile", e);
    }
}

void TSCAItem::CreateItem(int itemNo)
{
    TItem::CreateItem(itemNo);
    // A default QRect has right and bottom at -1, which HasHotspot would take for a hotspot, so
    // the empty area is spelled out with zeros.
    fHotspot = QRect(QPoint(0, 0), QPoint(0, 0));
}

void TSCAItem::SaveToFile(TRecordset *table)
{
    if (!table)
        return;
    TItem::SaveToFile(table);
    table->FieldByName(QStringLiteral("hottop"))->SetAsInteger(fHotspot.top());
    table->FieldByName(QStringLiteral("hotleft"))->SetAsInteger(fHotspot.left());
    table->FieldByName(QStringLiteral("hotbottom"))->SetAsInteger(fHotspot.bottom());
    table->FieldByName(QStringLiteral("hotright"))->SetAsInteger(fHotspot.right());
    // Mirrors the load: fText goes to the image column for a hotspot option, and without a hotspot
    // this method leaves that column alone.
    if (HasHotspot())
        WriteKeepingDamaged(*table, *table->FieldByName(QStringLiteral("image")), fText);
}

// --- TSCAItemStats ---

bool TSCAItemStats::Compare(const TItemStats *other) const
{
    const auto *o = dynamic_cast<const TSCAItemStats *>(other);
    return o && TItemStats::Compare(other) && fThisResp == o->fThisResp && fTopThird == o->fTopThird &&
           fMidThird == o->fMidThird && fLowThird == o->fLowThird && SameFloat(fTestMean, o->fTestMean) &&
           SameFloat(fTestPCMean, o->fTestPCMean) && SameFloat(fItemDisc, o->fItemDisc);
}

void TSCAItemStats::Columns(TStyleColumns &c)
{
    TItemStats::Columns(c);
    c.Int("thisresp", fThisResp);
    c.Int("topthird", fTopThird);
    c.Int("midthird", fMidThird);
    c.Int("lowthird", fLowThird);
    c.Stat("testmean", fTestMean);
    c.Stat("testpcmean", fTestPCMean);
    c.Stat("itemdisc", fItemDisc);
}

void TSCAItemStats::Assign(const TItemStats *other)
{
    TItemStats::Assign(other);
    // Figures of another statistics type have no counterpart here, so just the base part is copied
    // from them.
    if (const auto *o = dynamic_cast<const TSCAItemStats *>(other)) {
        fThisResp = o->fThisResp;
        fLowThird = o->fLowThird;
        fMidThird = o->fMidThird;
        fTopThird = o->fTopThird;
        fTestMean = o->fTestMean;
        fTestPCMean = o->fTestPCMean;
        fItemDisc = o->fItemDisc;
    }
}

// --- TSCAQnStats ---

TSCAQnStats::TSCAQnStats(const QString &bankName, TRecordset *statsTable) : TQnStats(bankName, statsTable) {}

TSCAItemStats *TSCAQnStats::SCAItem(int index) const
{
    return ItemOf<TSCAItemStats>(index);
}

bool TSCAQnStats::Compare(const TQnStats *other) const
{
    const auto *o = dynamic_cast<const TSCAQnStats *>(other);
    return o && TQnStats::Compare(other) && fAnswer == o->fAnswer && SameFloat(fItemDisc, o->fItemDisc) &&
           SameFloat(fPointBiser, o->fPointBiser) && SameFloat(fFacility, o->fFacility) && fPentiles == o->fPentiles;
}

void TSCAQnStats::Columns(TStyleColumns &c)
{
    TQnStats::Columns(c);
    c.Int("correct", fAnswer);
    c.Stat("itemdisc", fItemDisc);
    c.Stat("pointbiser", fPointBiser);
    c.Stat("facility", fFacility);
    c.Pentiles(fPentiles);
}

bool TSCAQnStats::PartialLoadFromFile(int level)
{
    if (!TQnStats::PartialLoadFromFile(level))
        return false;
    try {
        // The level is compared by its low 16 bits, so 0x10007 counts as 7. Up to llExamination
        // the call succeeds at once and the option rows in scaitst are not read.
        return static_cast<std::uint16_t>(level) <= llExamination ||
               LoadItemRows(QStringLiteral("scaitst"), QStringLiteral("[id]"),
                            [] { return std::make_unique<TSCAItemStats>(); });
    } catch (const std::exception &e) {
        return Failed("TSCAQnStats::PartialLoadFromFile", e);
    }
}

void TSCAQnStats::Assign(const TQnStats *other)
{
    TQnStats::Assign(other);
    const auto *o = dynamic_cast<const TSCAQnStats *>(other);
    // With another statistics type the copy ends after the base part, and the answer, figures and
    // option rows are not taken over.
    if (!o)
        return;
    fAnswer = o->fAnswer;
    fItemDisc = o->fItemDisc;
    fPointBiser = o->fPointBiser;
    fFacility = o->fFacility;
    fPentiles = o->fPentiles;
    AppendCopies<TSCAItemStats>(fItems, o->fItems);
}

void TSCAQnStats::SaveToFile()
{
    // Without a table nothing is written, neither the base part nor the option rows.
    if (!fTable)
        return;
    TQnStats::SaveToFile();
    SaveItemRows(QStringLiteral("scaitst"), ikOwnKeys);
}

// --- TSCAQuestion ---

TSCAQuestion::TSCAQuestion(TQuestion *owner) : TKeyedQuestion(owner)
{
    // The same style code under which RegisterSCAStyle registers the factory for this class; the
    // two must stay equal.
    fQuestionStyle = qsSingleCA;
}

// Options have to be TSCAItem or derived from it, because PartialLoadFromFile casts the entries of
// fItems without a check.
std::unique_ptr<TCustomItem> TSCAQuestion::NewItem() const
{
    return std::make_unique<TSCAItem>();
}

void TSCAQuestion::StyleColumns(TStyleColumns &c)
{
    c.ChoiceScores(fCorrect, fIncorrect, fVoid, fPassMark, fEbelScore, fCCTScore);
    c.Int("answer", fAnswer);
    c.Int("columns", fColumns);
    c.Int("layout", fLayout);
}

bool TSCAQuestion::LoadLevelIsComplete(int level) const
{
    // A partial level, however high, does not count as complete; the low 16 bits must equal llAll
    // exactly.
    return static_cast<std::uint16_t>(level) == llAll;
}

void TSCAQuestion::Assign(const TCustomBaseQuestion *other)
{
    if (!other)
        return;
    TBaseQuestion::Assign(other);
    const auto *o = dynamic_cast<const TSCAQuestion *>(other);
    // A question of another style hands over just what the base assignment copies, without its
    // options and statistics.
    if (!o)
        return;
    AppendCopies<TSCAItem>(fItems, o->fItems);
    AppendCopies<TSCAQnStats>(fStats, o->fStats);
}

// LoadText calls the lambda for the part that belongs to this style, and a false from the lambda
// reports that the options or statistics failed.
bool TSCAQuestion::PartialLoadFromFile(TRecordset *table, const QString &bankName, int level)
{
    return LoadText(table, bankName, level, [&](unsigned lvl) {
        // At these two levels the options are asked for as a count, so the style columns are
        // skipped as well.
        const bool countOnly = lvl == llItemCount || lvl == llExamination;
        // Every language takes its style fields from the same row: the lowest language of the version.
        if (!countOnly)
            ReadStyleColumns(FBaseTableName.isEmpty() ? QStringLiteral("sca") : FBaseTableName, true);
        if ((lvl >= 4 && lvl <= 9) || countOnly || lvl == llAll) {
            // Levels 4 and 5 keep empty options that carry only the bank name.
            const bool ok = LoadTextItems(QStringLiteral("scait"), countOnly, lvl >= 6, bankName);
            // One hotspot option marks the whole question. The flag is raised here but never
            // cleared, and options that arrived before a failed load still count.
            for (const auto &item : fItems)
                if (static_cast<const TSCAItem *>(item.get())->HasHotspot())
                    fHotspots = true;
            if (!ok)
                return false;
        }
        // Statistics are read at level 7, at 9 to 29 and above llExamination; other levels succeed
        // here without touching scast. Levels 7 and 9 therefore load both options and statistics.
        return !(lvl == 7 || (lvl >= 9 && lvl <= 29) || lvl > llExamination) ||
               LoadStatsRows(
                   QStringLiteral("scast"), VersionRows(),
                   [&bankName](TRecordset *rs) { return std::make_unique<TSCAQnStats>(bankName, rs); }, level);
    });
}

void TSCAQuestion::SaveToFile(TRecordset *table, const QString &bankName)
{
    // If the text is not saved, the option and statistics rows are left as they are.
    if (!SaveText(table, bankName))
        return;
    ReplaceItemAndStatsRows(QStringLiteral("scait"), QStringLiteral("scast"), {QStringLiteral("scaitst")});
}

// Each selected statistics row gives its point-biserial or, failing that, its item discrimination.
// A row with 0.30 and one without a point-biserial but with a discrimination of 0.20 give (0.30 +
// 0.20) / 2 = 0.25.
float TSCAQuestion::GetMeanPointBiserial() const
{
    double sum = 0;
    int count = 0;
    for (TQnStats *s : SelectedStats()) {
        const auto *sca = dynamic_cast<const TSCAQnStats *>(s);
        if (!sca)
            continue;
        // A stored value that is no correlation stays out of the mean, as an unset one does.
        float v = ShownCorrelation(sca->PointBiser());
        if (std::isnan(v))
            v = sca->ItemDisc();
        if (std::isnan(v))
            continue;
        sum += v;
        ++count;
    }
    // NAN says that no row had a usable value, which a mean of 0 could not express, and it avoids
    // dividing by zero.
    return count ? static_cast<float>(sum / count) : NAN;
}

float TSCAQuestion::GetMeanDiscrimination() const
{
    double sum = 0;
    int count = 0;
    for (TQnStats *s : SelectedStats()) {
        const auto *sca = dynamic_cast<const TSCAQnStats *>(s);
        // Unset rows leave the divisor too: 0.20, unset and 0.40 give 0.60 / 2 = 0.30.
        if (!sca || std::isnan(sca->ItemDisc()))
            continue;
        sum += sca->ItemDisc();
        ++count;
    }
    return count ? static_cast<float>(sum / count) : NAN;
}

// The argument is ignored because one set of scores serves the whole question.
std::optional<TAnswerScores> TSCAQuestion::AnswerScores(int) const
{
    return Scores();
}

// Whatever number is passed, the same single set is overwritten, so a call for one answer changes
// what AnswerScores returns for all.
bool TSCAQuestion::SetAnswerScores(int, const TAnswerScores &scores)
{
    SetScores(scores);
    return true;
}
