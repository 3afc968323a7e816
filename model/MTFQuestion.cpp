/*
 * Implements the multiple true/false style, from its registration to its items, statistics and
 * question texts. A question load goes through the text, its style columns, its items and then its
 * statistics, with the level deciding which stages run; each statistics record then loads its own
 * item rows. Saving writes the text first and replaces the item and statistics rows afterwards.
 * The answer statistics are described once in two column tables, which both the column exchange
 * and the comparison walk through.
 */
#include "model/MTFQuestion.h"
#include "model/ModelError.h"

#include "data/dmTHADOData.h"
#include "model/Question.h"
#include "model/QuestionStore.h"
#include "model/QuestionStyleFactory.h"
#include "model/StyleRows.h"
#include "util/StringUtils.h"

#include <QSqlQuery>

using namespace stylerows;

namespace
{

// The table of the texts has no answer of its own: the statements' answers make the key.
void ReadMTFAnswerKeys(const TAnswerKeyRead &read)
{
    // The texts have to come first, because the loop below only adds items to texts the question
    // already holds.
    read.Texts(QStringLiteral("mtf"), QStringLiteral("NULL"), qsMultipleTF,
               [](TQuestion &, TBaseQuestion &, const QSqlQuery &) {});
    QSqlQuery q = read.Select(QStringLiteral("SELECT [qnnumber], [language], [answer] FROM [dbo].[mtfit] WHERE "
                                             "[bank] = :b AND [version] = -1 AND [qnnumber] IN (%1) "
                                             "ORDER BY [qnnumber], [language], [itemnumber]"));
    // Rows arrive by item number within each question and language, so appending them builds the
    // key in item order.
    while (q.next()) {
        TQuestion *question = read.Question(q.value(0).toInt(), qsMultipleTF);
        if (!question)
            continue;
        for (const auto &entry : question->Texts()) {
            auto *text = dynamic_cast<TBaseQuestion *>(entry.get());
            // The answer belongs to one language's text; texts in other languages are passed over,
            // and a row with no matching text is dropped.
            if (!text || text->Language() != q.value(1).toInt())
                continue;
            // Only the answer is filled in here, so an item's place in the list is what ties it to
            // its statement.
            auto item = std::make_unique<TMTFItem>();
            item->SetAnswer(q.value(2).toInt());
            text->Items().push_back(std::move(item));
            break;
        }
    }
    q.finish();
}

} // namespace

void RegisterMTFStyle()
{
    // Designated initialisers must follow the order in which the members are declared; a member
    // left out keeps its default.
    RegisterQuestionStyle(
        qsMultipleTF,
        [](TQuestion *owner) -> std::unique_ptr<TBaseQuestion> { return std::make_unique<TMTFQuestion>(owner); },
        {.QTI = true,
         .ExchangeStyle = kExchangeTFD,
         .ExchangeFile = true,
         .FitsExchangeStyles = ExchangeStyleBit(kExchangeTFD),
         .ReadFromExchangeStyle = true,
         .HasItems = true,
         .MultipleResponse = true,
         .ItemsChosenPerExam = true,
         .ItemStyle = qsSingleTF,
         .PrintsFeedback = true,
         .KeyedAnswer = true,
         .WordMarker = "MTF",
         .NewStats = &NewStatsOf<TMTFQnStats>,
         .ItemStatsFigures = isfFacility | isfDiscrimination | isfPointBiserial | isfCorrect | isfResponses,
         .ReadAnswerKeys = &ReadMTFAnswerKeys});
}

QString TrueFalseAnswerString(int value)
{
    switch (value) {
    case -1:
        return QStringLiteral("Void");
    case 0:
        return QStringLiteral("False");
    case 1:
        return QStringLiteral("True");
    // A value outside -1 to 1 gives an empty string, which callers have to tell apart from the
    // three answers.
    default:
        return QString();
    }
}

QString StatsTrueFalseAnswer(int value)
{
    // Differs from TrueFalseAnswerString only outside the range: 2 gives "n/a" here and an empty
    // string there.
    return value >= -1 && value <= 1 ? TrueFalseAnswerString(value) : QStringLiteral("n/a");
}

// --- TTrueFalseAnswerStats ---

namespace
{

struct TIntColumn {
    const char *column;
    // A pointer to member names the field without an object, so one static table serves every
    // statistics object.
    std::int32_t TTrueFalseAnswerStats::*field;
};
struct TFloatColumn {
    const char *column;
    float TTrueFalseAnswerStats::*field;
};

} // namespace

// The members are protected, so the column tables live in a friend-free accessor struct below.
struct TTrueFalseColumns : TTrueFalseAnswerStats {
    // The fields are named through the derived struct because C++ lets a derived class form
    // pointers to protected members only through itself. The pointers still have the base type, so
    // they work on any TTrueFalseAnswerStats.
    static const std::vector<TIntColumn> &Ints()
    {
        static const std::vector<TIntColumn> v{
            {"correct", &TTrueFalseColumns::fAnswer},
            {"candsmulti", &TTrueFalseColumns::fCandsMulti},
            {"candsblank", &TTrueFalseColumns::fCandsBlank},
            {"candsdontknow", &TTrueFalseColumns::fCandsDontKnow},
            {"candsfalse", &TTrueFalseColumns::fCandsFalse},
            {"candstrue", &TTrueFalseColumns::fCandsTrue},
            {"topthirdright", &TTrueFalseColumns::fTopThirdRight},
            {"midthirdright", &TTrueFalseColumns::fMidThirdRight},
            {"lowthirdright", &TTrueFalseColumns::fLowThirdRight},
            {"topthirdwrong", &TTrueFalseColumns::fTopThirdWrong},
            {"midthirdwrong", &TTrueFalseColumns::fMidThirdWrong},
            {"lowthirdwrong", &TTrueFalseColumns::fLowThirdWrong},
            {"topthirdvoid", &TTrueFalseColumns::fTopThirdVoid},
            {"midthirdvoid", &TTrueFalseColumns::fMidThirdVoid},
            {"lowthirdvoid", &TTrueFalseColumns::fLowThirdVoid},
        };
        return v;
    }
    static const std::vector<TFloatColumn> &Floats()
    {
        static const std::vector<TFloatColumn> v{
            {"testmeanright", &TTrueFalseColumns::fTestMeanRight},
            {"testmeanwrong", &TTrueFalseColumns::fTestMeanWrong},
            {"testmeanvoid", &TTrueFalseColumns::fTestMeanVoid},
            {"itemdisc", &TTrueFalseColumns::fItemDisc},
            {"pointbiser", &TTrueFalseColumns::fPointBiser},
            {"facility", &TTrueFalseColumns::fFacility},
            {"testpcmeandk", &TTrueFalseColumns::fTestPCMeanDK},
            {"testpcmeanfalse", &TTrueFalseColumns::fTestPCMeanFalse},
            {"testpcmeantrue", &TTrueFalseColumns::fTestPCMeanTrue},
            {"itemdiscdk", &TTrueFalseColumns::fItemDiscDK},
            {"itemdiscfalse", &TTrueFalseColumns::fItemDiscFalse},
            {"itemdisctrue", &TTrueFalseColumns::fItemDiscTrue},
        };
        return v;
    }
};

void TTrueFalseAnswerStats::AnswerColumns(TStyleColumns &c)
{
    // A field added to one of the two tables is passed on here and compared in SameAnswerStats
    // without further changes. The pentiles are in neither table and are handled separately in
    // both places.
    for (const TIntColumn &column : TTrueFalseColumns::Ints())
        c.Int(column.column, this->*column.field);
    for (const TFloatColumn &column : TTrueFalseColumns::Floats())
        c.Stat(column.column, this->*column.field);
    c.Pentiles(fPentiles);
}

void TTrueFalseAnswerStats::AssignAnswerStats(const TTrueFalseAnswerStats &o)
{
    *this = o;
}

bool TTrueFalseAnswerStats::SameAnswerStats(const TTrueFalseAnswerStats &o) const
{
    for (const TIntColumn &c : TTrueFalseColumns::Ints())
        if (this->*c.field != o.*c.field)
            return false;
    // Floats go through SameFloat rather than !=, under which a NAN field would differ even from
    // itself.
    for (const TFloatColumn &c : TTrueFalseColumns::Floats())
        if (!SameFloat(this->*c.field, o.*c.field))
            return false;
    return fPentiles == o.fPentiles;
}

// --- TMTFItem ---

void TMTFItem::Assign(const TCustomItem *other)
{
    TItem::Assign(other);
    // An item of another class hands over only what TItem::Assign takes; answer, scores and
    // examination status then stay as they were.
    if (const auto *o = dynamic_cast<const TMTFItem *>(other)) {
        fAnswer = o->fAnswer;
        // The qualified call copies just the three-score part and leaves the rest of the item
        // alone.
        TThreeScores::operator=(*o);
        fExamStatus = o->fExamStatus;
    }
}

bool TMTFItem::Compare(const TCustomItem *other) const
{
    const auto *o = dynamic_cast<const TMTFItem *>(other);
    // The null check comes first, so an item of another class ends the comparison before its
    // fields are read.
    return o && TItem::Compare(other) && fAnswer == o->fAnswer && SameScores(*o) && fExamStatus == o->fExamStatus;
}

bool TMTFItem::PartialLoadFromFile(TRecordset *table, int level)
{
    if (!table)
        return false;
    if (!TItem::PartialLoadFromFile(table, level))
        return false;
    // The base values are already loaded at this point, so an exception here leaves the item with
    // new texts and keys but possibly its old answer or scores.
    try {
        fAnswer = table->FieldByName(QStringLiteral("answer"))->AsInteger();
        ReadScores(*table);
        return true;
    } catch (const std::exception &e) {
        return Failed("TMTFItem::PartialLoadFromFile", e);
    }
}

void TMTFItem::CreateItem(int itemNo)
{
    TItem::CreateItem(itemNo);
    // -1 is the Void answer, so a new item counts as neither true nor false until one is chosen.
    fAnswer = -1;
    ClearScores();
    fExamStatus = estNone;
}

void TMTFItem::SaveToFile(TRecordset *table)
{
    if (!table)
        return;
    TItem::SaveToFile(table);
    table->FieldByName(QStringLiteral("answer"))->SetAsInteger(fAnswer);
    WriteScores(*table);
}

// --- TMTFItemStats ---

TMTFItemStats::TMTFItemStats(TRecordset *statsTable) : TItemStats(statsTable)
{
    // Starts as Void with NAN figures, which keeps "not calculated" distinct from a real 0.
    fAnswer = -1;
    fItemDisc = NAN;
    fPointBiser = NAN;
    fFacility = NAN;
}

bool TMTFItemStats::Compare(const TItemStats *other) const
{
    const auto *o = dynamic_cast<const TMTFItemStats *>(other);
    return o && TItemStats::Compare(other) && fTestQnNo == o->fTestQnNo && SameAnswerStats(*o);
}

void TMTFItemStats::Columns(TStyleColumns &c)
{
    TItemStats::Columns(c);
    AnswerColumns(c);
    // The test question number is not part of the shared answer columns, so Compare and Assign
    // have to treat it separately as well.
    c.Int("testqnno", fTestQnNo);
}

void TMTFItemStats::Assign(const TItemStats *other)
{
    TItemStats::Assign(other);
    if (const auto *o = dynamic_cast<const TMTFItemStats *>(other)) {
        AssignAnswerStats(*o);
        fTestQnNo = o->fTestQnNo;
    }
}

// --- TMTFQnStats ---

TMTFItemStats *TMTFQnStats::MTFItem(int index) const
{
    return ItemOf<TMTFItemStats>(index);
}

bool TMTFQnStats::Compare(const TQnStats *other) const
{
    const auto *o = dynamic_cast<const TMTFQnStats *>(other);
    return o && TQnStats::Compare(other) && SameFloat(fQnCorr, o->fQnCorr);
}

void TMTFQnStats::Columns(TStyleColumns &c)
{
    TQnStats::Columns(c);
    c.Stat("qncorr", fQnCorr);
}

bool TMTFQnStats::LoadFromFile()
{
    // There is no level to pass on here, so the base part is loaded in full, and the item rows are
    // read only if that succeeds.
    if (!TQnStats::PartialLoadFromFile(llAll))
        return false;
    try {
        // The lambda supplies an empty record of this style's item class for the loader to fill;
        // rows are requested in [id] order.
        return LoadItemRows(QStringLiteral("mtfitst"), QStringLiteral("[id]"),
                            [] { return std::make_unique<TMTFItemStats>(); });
    } catch (const std::exception &e) {
        return Failed("TMTFQnStats::LoadFromFile", e);
    }
}

void TMTFQnStats::Assign(const TQnStats *other)
{
    TQnStats::Assign(other);
    const auto *o = dynamic_cast<const TMTFQnStats *>(other);
    // Statistics of another style pass on only their base figures, since they have no correlation
    // or items of this type.
    if (!o)
        return;
    fQnCorr = o->fQnCorr;
    AppendCopies<TMTFItemStats>(fItems, o->fItems);
}

void TMTFQnStats::SaveToFile()
{
    if (!fTable)
        return;
    // The statistics' own row is saved before the item rows that belong to it.
    TQnStats::SaveToFile();
    SaveItemRows(QStringLiteral("mtfitst"), ikListPosition | ikSubjectFilter);
}

// --- TMTFQuestion ---

TMTFQuestion::TMTFQuestion(TQuestion *owner) : TKeyedQuestion(owner)
{
    fQuestionStyle = qsMultipleTF;
}

void TMTFQuestion::StyleColumns(TStyleColumns &c)
{
    // The one description of this style's own columns: a field left out here is not exchanged with
    // the table.
    c.ChoiceScores(fCorrect, fIncorrect, fVoid, fPassMark, fEbelScore, fCCTScore);
    c.Int("columns", fColumns);
    c.Int("layout", fLayout);
}

bool TMTFQuestion::LoadLevelIsComplete(int level) const
{
    // Text, style fields, loaded items and statistics: every row a save writes.
    const unsigned lvl = static_cast<std::uint16_t>(level);
    // The level is cut to 16 bits before the test, so 65543 (65536 + 7) counts as 7. Levels 7, 8,
    // 9 and 999 are complete; 6 lacks the statistics, and 12 and 30 only count the items.
    return (lvl >= 7 && lvl <= 9) || lvl == llAll;
}

void TMTFQuestion::Assign(const TCustomBaseQuestion *other)
{
    if (!other)
        return;
    TBaseQuestion::Assign(other);
    const auto *o = dynamic_cast<const TMTFQuestion *>(other);
    // A question of another style gives its base values only, because its items and statistics are
    // of other classes.
    if (!o)
        return;
    AppendCopies<TMTFItem>(fItems, o->fItems);
    AppendCopies<TMTFQnStats>(fStats, o->fStats);
}

bool TMTFQuestion::PartialLoadFromFile(TRecordset *table, const QString &bankName, int level)
{
    // LoadText calls back with the level as an unsigned number, and the lambda adds this style's
    // stages. At 5 these are style columns and items, at 8 statistics as well; at 12 the style
    // columns are skipped and the items only counted.
    return LoadText(table, bankName, level, [&](unsigned lvl) {
        const bool countOnly = lvl == llItemCount || lvl == llExamination;
        // Every language takes its style fields from the same row: the lowest language of the version.
        if (!countOnly)
            ReadStyleColumns(FBaseTableName.isEmpty() ? QStringLiteral("mtf") : FBaseTableName, true);
        // A failed item load ends the whole load before any statistics are read.
        if (((lvl >= 4 && lvl <= 9) || countOnly || lvl == llAll) &&
            !LoadTextItems(QStringLiteral("mtfit"), countOnly, lvl >= 6, bankName))
            return false;
        // Reads as "not wanted, or loaded": a level that needs no statistics gives true at once,
        // otherwise the result is that of the statistics load.
        return !(lvl >= 7 && lvl != llExamination) ||
               LoadStatsRows(QStringLiteral("mtfst"), VersionRows(),
                             [&bankName](TRecordset *rs) { return std::make_unique<TMTFQnStats>(bankName, rs); });
    });
}

void TMTFQuestion::SaveToFile(TRecordset *table, const QString &bankName)
{
    // When the text cannot be saved, the stored item and statistics rows are left untouched.
    if (!SaveText(table, bankName))
        return;
    ReplaceItemAndStatsRows(QStringLiteral("mtfit"), QStringLiteral("mtfst"), {QStringLiteral("mtfitst")});
}

float TMTFQuestion::GetMeanPointBiserial() const
{
    if (fStats.empty())
        return NAN;
    double sum = 0;
    int count = 0;
    // The last entry counts as the most recent. The check for an empty list above keeps size() - 1
    // from wrapping round to a huge index.
    for (std::size_t i = fMostRecentOnly ? fStats.size() - 1 : 0; i < fStats.size(); ++i) {
        const auto *s = dynamic_cast<const TMTFQnStats *>(fStats[i].get());
        // Records whose correlation has no shown value are left out of both sum and count, so they
        // do not pull the mean down. With 0.2 and 0.4 kept and a third left out, the mean is 0.6 /
        // 2 = 0.3.
        if (!s || std::isnan(ShownCorrelation(s->QnCorr())))
            continue;
        sum += s->QnCorr();
        ++count;
    }
    // With no usable record the result is NAN, which also avoids dividing by zero.
    return count ? static_cast<float>(sum / count) : NAN;
}

int TMTFQuestion::GetAvailableCount() const
{
    int count = 0;
    // Every status other than estSelected counts as available, including estNone, the status a new
    // item starts with.
    for (const auto &entry : fItems)
        if (const auto *item = dynamic_cast<const TItem *>(entry.get()); item && item->ExamStatus() != estSelected)
            ++count;
    return count;
}

std::optional<TAnswerScores> TMTFQuestion::AnswerScores(int) const
{
    // The index is ignored because all items share the question's one set of scores; the number of
    // items is passed along instead.
    return Scores(int(fItems.size()));
}

bool TMTFQuestion::SetAnswerScores(int, const TAnswerScores &scores)
{
    // Setting the scores for one answer therefore changes them for the whole question, whichever
    // index is given.
    SetScores(scores);
    return true;
}
