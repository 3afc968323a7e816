/*
 * Registers the single true/false style and gives its text and its statistics records their
 * loading, saving, copying and averaging. A load goes through LoadText, whose callback reads the
 * style's columns and then the statistics rows, each step gated by a test on the load level.
 * LoadLevelIsComplete uses the same tests, so a step added to the load needs its test there too.
 * The mean functions read the selected statistics and leave out records that hold no usable value.
 */
#include "model/STFQuestion.h"

#include "data/dmTHADOData.h"
#include "model/QuestionStyleFactory.h"
#include "model/StyleRows.h"
#include "util/StringUtils.h"

using namespace stylerows;

void RegisterSTFStyle()
{
    RegisterQuestionStyle(
        qsSingleTF,
        [](TQuestion *owner) -> std::unique_ptr<TBaseQuestion> { return std::make_unique<TSTFQuestion>(owner); },
        {// One answer per question, so its statistics keep the question's point-biserial.
         .QuestionBiserial = true,
         .QTI = true,
         .ExchangeStyle = kExchangeTFD,
         .ExchangeFile = true,
         .FitsExchangeStyles = ExchangeStyleBit(kExchangeTFD),
         .PrintsFeedback = true,
         .KeyedAnswer = true,
         .WordMarker = "STF",
         .NewStats = &NewStatsOf<TSTFQnStats>});
}

// --- TSTFQnStats ---

bool TSTFQnStats::Compare(const TQnStats *other) const
{
    const auto *o = dynamic_cast<const TSTFQnStats *>(other);
    // A null or a record of another class gives a null cast, so the result is false before the
    // base comparison runs.
    return o && TQnStats::Compare(other) && SameAnswerStats(*o);
}

void TSTFQnStats::Columns(TStyleColumns &c)
{
    TQnStats::Columns(c);
    AnswerColumns(c);
}

void TSTFQnStats::Assign(const TQnStats *other)
{
    TQnStats::Assign(other);
    // The base part is taken from whatever record comes in; the answer statistics are taken only
    // from a record of this style.
    if (const auto *o = dynamic_cast<const TSTFQnStats *>(other))
        AssignAnswerStats(*o);
}

// --- TSTFQuestion ---

TSTFQuestion::TSTFQuestion(TQuestion *owner) : TKeyedQuestion(owner)
{
    fQuestionStyle = qsSingleTF;
}

namespace
{
bool LevelReadsStyleFields(unsigned lvl)
{
    return lvl != llItemCount && lvl != llExamination;
}
bool LevelReadsStats(unsigned lvl)
{
    // Level 6 reads no statistics and level 7 does, except where the level is llExamination.
    return lvl >= 7 && lvl != llExamination;
}
} // namespace

void TSTFQuestion::StyleColumns(TStyleColumns &c)
{
    c.ChoiceScores(fCorrect, fIncorrect, fVoid, fPassMark, fEbelScore, fCCTScore);
    c.Int("answer", fAnswer);
    c.Int("columns", fColumns);
    c.Int("layout", fLayout);
}

bool TSTFQuestion::LoadLevelIsComplete(int level) const
{
    // The level is tested as an unsigned 16-bit number, so -1 counts as 65535 and not as a level
    // below 7.
    const unsigned lvl = static_cast<std::uint16_t>(level);
    return LevelReadsProtocolTexts(lvl) && LevelReadsStyleFields(lvl) && LevelReadsStats(lvl);
}

void TSTFQuestion::Assign(const TCustomBaseQuestion *other)
{
    if (!other)
        return;
    TBaseQuestion::Assign(other);
    // A text of another style passes on only what the base assignment takes; its statistics are
    // not copied.
    const auto *o = dynamic_cast<const TSTFQuestion *>(other);
    if (!o)
        return;
    AppendCopies<TSTFQnStats>(fStats, o->fStats);
}

bool TSTFQuestion::PartialLoadFromFile(TRecordset *table, const QString &bankName, int level)
{
    return LoadText(table, bankName, level, [&](unsigned lvl) {
        if (LevelReadsStyleFields(lvl))
            ReadStyleColumns(FBaseTableName.isEmpty() ? QStringLiteral("stf") : FBaseTableName, true);
        // A level without statistics counts as success and leaves the statistics table unread;
        // otherwise the result of LoadStatsRows becomes the callback's result.
        return !LevelReadsStats(lvl) ||
               LoadStatsRows(QStringLiteral("stfst"), VersionRows(),
                             [&bankName](TRecordset *rs) { return std::make_unique<TSTFQnStats>(bankName, rs); });
    });
}

void TSTFQuestion::SaveToFile(TRecordset *table, const QString &bankName)
{
    // The statistics rows are replaced only once SaveText has returned true.
    if (SaveText(table, bankName))
        ReplaceStatsRows(QStringLiteral("stfst"), {});
}

namespace
{
// Averages one figure over the records of this style, skipping NaN so that one missing value does
// not spoil the mean: 0.2, NaN and 0.4 give 0.6 / 2 = 0.3. With nothing to count the result is
// NaN, which callers can tell from a real mean of 0.
template <typename Get> float MeanOver(const std::vector<TQnStats *> &stats, Get get)
{
    double sum = 0;
    int count = 0;
    for (TQnStats *s : stats) {
        const auto *stf = dynamic_cast<const TSTFQnStats *>(s);
        if (!stf)
            continue;
        const float v = get(*stf);
        if (std::isnan(v))
            continue;
        sum += v;
        ++count;
    }
    return count ? static_cast<float>(sum / count) : NAN;
}
} // namespace

float TSTFQuestion::GetMeanPointBiserial() const
{
    // ShownCorrelation is applied to each record before averaging, so a value it turns into NaN
    // drops out of both sum and count.
    return MeanOver(SelectedStats(), [](const TSTFQnStats &s) { return ShownCorrelation(s.PointBiser()); });
}

float TSTFQuestion::GetMeanDiscrimination() const
{
    return MeanOver(SelectedStats(), [](const TSTFQnStats &s) { return s.ItemDisc(); });
}

void TSTFQuestion::CreateQuestion(const TQuestionBankDefaults *bank, int language)
{
    TKeyedQuestion::CreateQuestion(bank, language);
    // Set after the base call so that nothing there can overwrite it. A created question starts at
    // -1, while one that is merely constructed holds 0.
    fAnswer = -1;
}

std::optional<TAnswerScores> TSTFQuestion::AnswerScores(int) const
{
    return Scores();
}

bool TSTFQuestion::SetAnswerScores(int, const TAnswerScores &scores)
{
    SetScores(scores);
    return true;
}
