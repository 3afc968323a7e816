/*
 * Registers the short written answer style and implements its text and its statistics record:
 * columns, loading, saving, comparing, search and replace, and default scores. Loading runs in a
 * callback of LoadText that reads the answer and scores at each level it is called for, and the
 * statistics rows only above level 6. Saving goes the other way, text first and then statistics.
 * An unset score is held as NaN, and the two default score methods move scores between that state
 * and the bank's values.
 */
#include "model/SWAQuestion.h"

#include "data/dmTHADOData.h"
#include "model/QuestionStyleFactory.h"
#include "model/StyleRows.h"
#include "richtext/RichTextFieldHelpers.h"
#include "util/StringUtils.h"

using namespace stylerows;

void RegisterSWAStyle()
{
    RegisterQuestionStyle(
        qsShortEssay,
        [](TQuestion *owner) -> std::unique_ptr<TBaseQuestion> { return std::make_unique<TSWAQuestion>(owner); },
        {.QTI = false,
         .ExchangeStyle = kExchangeOSCE,
         .ExchangeFile = false,
         .FitsExchangeStyles = ExchangeStyleBit(kExchangeOSCE),
         .ClinicalExport = true,
         .ModelAnswer = true,
         .ExaminerMarked = true,
         .NewStats = &NewStatsOf<TSWAQnStats>});
}

// --- TSWAQnStats ---

bool TSWAQnStats::Compare(const TQnStats *other) const
{
    const auto *o = dynamic_cast<const TSWAQnStats *>(other);
    // The cast is tested first, so a null or another class of record compares as different and is
    // never dereferenced. The two float figures go through SameFloat, the count through a plain
    // comparison.
    return o && TQnStats::Compare(other) && fNoPassed == o->fNoPassed && SameFloat(fFacility, o->fFacility) &&
           SameFloat(fCorrCoeff, o->fCorrCoeff);
}

void TSWAQnStats::Columns(TStyleColumns &c)
{
    TQnStats::Columns(c);
    c.Int("passed", fNoPassed);
    c.Stat("facility", fFacility);
    c.Stat("corrcoeff", fCorrCoeff);
}

void TSWAQnStats::Assign(const TQnStats *other)
{
    TQnStats::Assign(other);
    if (const auto *o = dynamic_cast<const TSWAQnStats *>(other)) {
        fNoPassed = o->fNoPassed;
        fFacility = o->fFacility;
        fCorrCoeff = o->fCorrCoeff;
    }
}

// --- TSWAQuestion ---

TSWAQuestion::TSWAQuestion(TQuestion *owner) : TBaseQuestion(owner)
{
    fQuestionStyle = qsShortEssay;
}

void TSWAQuestion::StyleColumns(TStyleColumns &c)
{
    c.Stat("maxscore", fMaxScore);
    c.Stat("passmark", fPassMark);
    c.Blob("answer", fAnswer);
    c.Stat("ebelscore", fEbelScore);
    c.Stat("cctscore", fCCTScore);
}

bool TSWAQuestion::LoadLevelIsComplete(int level) const
{
    // The answer and scores come at every level; the text and statistics decide.
    const unsigned lvl = static_cast<std::uint16_t>(level);
    // Must agree with the statistics test in PartialLoadFromFile: level 6 is never complete, level
    // 7 is when it also reads the protocol texts.
    return LevelReadsProtocolTexts(lvl) && lvl > 6;
}

void TSWAQuestion::Assign(const TCustomBaseQuestion *other)
{
    if (!other)
        return;
    TBaseQuestion::Assign(other);
    const auto *o = dynamic_cast<const TSWAQuestion *>(other);
    if (!o)
        return;
    // Reached only when the source is of this style, because the statistics records copied here
    // are of this style's class.
    AppendCopies<TSWAQnStats>(fStats, o->fStats);
}

bool TSWAQuestion::PartialLoadFromFile(TRecordset *table, const QString &bankName, int level)
{
    return LoadText(table, bankName, level, [&](unsigned lvl) {
        // Each language keeps its own model answer and scores.
        ReadStyleColumns(FBaseTableName.isEmpty() ? QStringLiteral("swa") : FBaseTableName, false);
        // Up to level 6 the callback reports success without touching the statistics table; above
        // it, a failed read of the rows is passed back to LoadText.
        return lvl <= 6 || LoadStatsRows(QStringLiteral("swast"), VersionRows(), [&bankName](TRecordset *rs) {
                   return std::make_unique<TSWAQnStats>(bankName, rs);
               });
    });
}

void TSWAQuestion::SaveToFile(TRecordset *table, const QString &bankName)
{
    // When SaveText returns false the stored statistics rows are left as they are.
    if (SaveText(table, bankName))
        ReplaceStatsRows(QStringLiteral("swast"), {});
}

bool TSWAQuestion::Compare(const TCustomBaseQuestion *other) const
{
    // Only the class is checked here; for two texts of this style the base comparison decides
    // alone.
    return dynamic_cast<const TSWAQuestion *>(other) && TBaseQuestion::Compare(other);
}

void TSWAQuestion::FindReplace(const QString &findText, const QString &replaceText, bool &found,
                               TFindReplaceOptions options)
{
    TBaseQuestion::FindReplace(findText, replaceText, found, options);
    // The base search runs in any case; the model answer is searched only when bit 14 of the
    // options is set. Both searches get the same found flag.
    if (options & (1u << 14))
        FindReplaceStream(fAnswer, findText, replaceText, found, options);
}

void TSWAQuestion::CreateQuestion(const TQuestionBankDefaults *bank, int language)
{
    TBaseQuestion::CreateQuestion(bank, language);
    // Set after the base call so that the new text ends up with no scores of its own. This matters
    // for the maximum score, whose field starts at 0 and not at NaN.
    fMaxScore = NAN;
    fPassMark = NAN;
    fEbelScore = NAN;
    fCCTScore = NAN;
}

void TSWAQuestion::GetDefaultScores(const TQuestionBankDefaults &bank)
{
    // Only these two scores have a bank default here; the Ebel and CCT scores keep their values.
    InheritBankScore(fMaxScore, bank.IncorrectScore);
    InheritBankScore(fPassMark, bank.VoidScore);
}

void TSWAQuestion::SetDefaultScores(const TQuestionBankDefaults &bank)
{
    // The pairs of score and bank field must match those in GetDefaultScores, or a score would be
    // compared with the wrong default.
    UnsetBankScore(fMaxScore, bank.IncorrectScore);
    UnsetBankScore(fPassMark, bank.VoidScore);
}
