/*
 * Implements written-answer questions made of parts: the text with its scores, each part with a
 * model answer and marks, and the statistics of both. Loading goes from the text's row to the
 * parts and then to the statistics, as far as the requested level asks; saving writes the text
 * first and then replaces the rows below it. Scores may be unset, held as NaN, and then take the
 * bank's values. The pair GetDefaultScores and SetDefaultScores fills such scores in and turns
 * them back.
 */
#include "model/EssayQuestion.h"
#include "model/ModelError.h"

#include "data/dmTHADOData.h"
#include "model/DamagedFields.h"
#include "model/QuestionStyleFactory.h"
#include "model/StyleRows.h"
#include "richtext/RichTextFieldHelpers.h"
#include "util/StringUtils.h"

using namespace stylerows;

void RegisterEssayStyles()
{
    // A patient management problem gets one initialised essay text per language, as a modified essay does.
    const auto creator = [](TQuestion *owner) -> std::unique_ptr<TBaseQuestion> {
        // Both styles registered here share this creator, so they have the same class, tables and
        // scoring.
        return std::make_unique<TEssayQuestion>(owner);
    };
    // The exchange file has a code for written answers (its clinical one) but no records for them; its clinical
    // records fit them, as they fit short written answers and stations.
    const TQuestionStyleTraits traits{.QTI = false,
                                      .ExchangeStyle = kExchangeOSCE,
                                      .ExchangeFile = false,
                                      .FitsExchangeStyles = ExchangeStyleBit(kExchangeOSCE),
                                      .HasItems = true,
                                      .ClinicalExport = true,
                                      .EssayParts = true,
                                      .ModelAnswer = true,
                                      .ExaminerMarked = true,
                                      .NewStats = &NewStatsOf<TEssayQnStats>,
                                      .ItemStatsFigures =
                                          isfNumberPassed | isfFacility | isfMean | isfStdDev | isfDiscrimination};
    RegisterQuestionStyle(qsEssay, creator, traits);
    // A patient management problem is an essay written once per person of the examination.
    TQuestionStyleTraits problem = traits;
    // Works on a copy, so these two changes do not reach the essay's traits, and later additions
    // to the essay's traits apply to both.
    problem.PersonSheets = true;
    problem.ClinicalExport = false;
    RegisterQuestionStyle(qsPMP, creator, problem);
}

// --- TEssayItem ---

void TEssayItem::Assign(const TCustomItem *other)
{
    TItem::Assign(other);
    // An item of another class hands over the common fields only; the answer here then stays as it
    // was.
    if (const auto *o = dynamic_cast<const TEssayItem *>(other))
        fAnswer = o->fAnswer;
}

bool TEssayItem::Compare(const TCustomItem *other) const
{
    const auto *o = dynamic_cast<const TEssayItem *>(other);
    // A null or an item of another class counts as different. The cast is tested first, so the
    // answer is not read through a null pointer.
    return o && TItem::Compare(other) && RichStreamsEqual(fAnswer, o->fAnswer);
}

bool TEssayItem::PartialLoadFromFile(TRecordset *table, int level)
{
    // The common fields load first, and their failure ends the load before the answer is touched.
    if (!table || !TItem::PartialLoadFromFile(table, level))
        return false;
    try {
        fAnswer = ReadDamageableBlob(*table, *table->FieldByName(QStringLiteral("answer")));
        return true;
    } catch (const std::exception &e) {
        // Errors while reading the answer end here and come back as a result, so one bad row does
        // not throw through the caller's loop.
        return Failed("TEssayItem::PartialLoadFromFile", e);
    }
}

void TEssayItem::CreateItem(int itemNo)
{
    TItem::CreateItem(itemNo);
    // NaN marks the marks as unset, so a new part takes the bank's CorrectScore.
    fScore = NAN;
}

void TEssayItem::FindReplace(const QString &findText, const QString &replaceText, bool &found,
                             TFindReplaceOptions options)
{
    TItem::FindReplace(findText, replaceText, found, options);
    // The model answer is searched only when bit 14 is set. The found flag is the one the common
    // search has already used.
    if (options & (1u << 14))
        FindReplaceStream(fAnswer, findText, replaceText, found, options);
}

void TEssayItem::SaveToFile(TRecordset *table)
{
    if (!table)
        return;
    TItem::SaveToFile(table);
    // The counterpart of ReadDamageableBlob in the load; the two have to be used together for this
    // field.
    WriteKeepingDamaged(*table, *table->FieldByName(QStringLiteral("answer")), fAnswer);
}

void TEssayItem::GetDefaultScores(const TQuestionBankDefaults &bank)
{
    InheritBankScore(fScore, bank.CorrectScore);
}

void TEssayItem::SetDefaultScores(const TQuestionBankDefaults &bank)
{
    // Undoes GetDefaultScores: marks equal to the bank's go back to unset. Both have to use the
    // same bank field.
    UnsetBankScore(fScore, bank.CorrectScore);
}

// --- TEssayItemStats ---

bool TEssayItemStats::Compare(const TItemStats *other) const
{
    const auto *o = dynamic_cast<const TEssayItemStats *>(other);
    return o && TItemStats::Compare(other) && fNoPassed == o->fNoPassed && SameFloat(fMean, o->fMean) &&
           SameFloat(fStdDev, o->fStdDev) && SameFloat(fFacility, o->fFacility) && SameFloat(fCorrCoeff, o->fCorrCoeff);
}

void TEssayItemStats::Columns(TStyleColumns &c)
{
    TItemStats::Columns(c);
    c.Stat("mean", fMean);
    c.Stat("facility", fFacility);
    c.Stat("stddev", fStdDev);
    c.Stat("corrcoeff", fCorrCoeff);
}

void TEssayItemStats::Assign(const TItemStats *other)
{
    TItemStats::Assign(other);
    if (const auto *o = dynamic_cast<const TEssayItemStats *>(other)) {
        fCorrCoeff = o->fCorrCoeff;
        fFacility = o->fFacility;
        fMean = o->fMean;
        fStdDev = o->fStdDev;
        fNoPassed = o->fNoPassed;
    }
}

// --- TEssayQnStats ---

TEssayItemStats *TEssayQnStats::Part(int index) const
{
    return ItemOf<TEssayItemStats>(index);
}

bool TEssayQnStats::Compare(const TQnStats *other) const
{
    return dynamic_cast<const TEssayQnStats *>(other) && TSWAQnStats::Compare(other);
}

bool TEssayQnStats::PartialLoadFromFile(int level)
{
    if (!TSWAQnStats::PartialLoadFromFile(level))
        return false;
    try {
        // Up to llExamination the record's own figures are enough, and the load succeeds without
        // reading part rows. The level is cut to its low 16 bits before the comparison.
        return static_cast<std::uint16_t>(level) <= llExamination ||
               LoadItemRows(QStringLiteral("essayitst"), QStringLiteral("[itemnumber], [id]"),
                            [] { return std::make_unique<TEssayItemStats>(); });
    } catch (const std::exception &e) {
        return Failed("TEssayQnStats::PartialLoadFromFile", e);
    }
}

void TEssayQnStats::Assign(const TQnStats *other)
{
    TSWAQnStats::Assign(other);
    if (dynamic_cast<const TEssayQnStats *>(other))
        AppendCopies<TEssayItemStats>(fItems, other->Items());
}

void TEssayQnStats::SaveToFile()
{
    if (!fTable)
        return;
    // The record's own row is written before the part rows that hang below it.
    TSWAQnStats::SaveToFile();
    SaveItemRows(QStringLiteral("essayitst"), ikOwnKeys);
}

// --- TEssayQuestion ---

TEssayQuestion::TEssayQuestion(TQuestion *owner) : TBaseQuestion(owner)
{
    fQuestionStyle = qsEssay;
}

void TEssayQuestion::StyleColumns(TStyleColumns &c)
{
    c.Stat("maxscore", fMaxScore);
    c.Stat("passmark", fPassMark);
    c.Stat("ebelscore", fEbelScore);
    c.Stat("cctscore", fCCTScore);
}

bool TEssayQuestion::LoadLevelIsComplete(int level) const
{
    // Text, scores, loaded parts and statistics.
    const unsigned lvl = static_cast<std::uint16_t>(level);
    // These are the levels at which the load below has read both parts and statistics. It has to
    // change together with the limits there.
    return (lvl >= 7 && lvl <= 9) || lvl == llAll;
}

void TEssayQuestion::Assign(const TCustomBaseQuestion *other)
{
    if (!other)
        return;
    TBaseQuestion::Assign(other);
    const auto *o = dynamic_cast<const TEssayQuestion *>(other);
    if (!o)
        return;
    AppendCopies<TEssayItem>(fItems, o->fItems);
    AppendCopies<TEssayQnStats>(fStats, o->fStats);
}

bool TEssayQuestion::PartialLoadFromFile(TRecordset *table, const QString &bankName, int level)
{
    return LoadText(table, bankName, level, [&](unsigned lvl) {
        // Every language reads the scores of the same row: the lowest language of the version.
        ReadStyleColumns(FBaseTableName.isEmpty() ? QStringLiteral("essay") : FBaseTableName, true);
        // Level 3 stops at the scores, level 5 adds the parts and level 7 the statistics as well.
        // Above 5 the parts are asked for with a further flag. A failure in the parts skips the
        // statistics.
        if (((lvl >= 4 && lvl <= 9) || lvl == llAll) &&
            !LoadTextItems(QStringLiteral("essayit"), false, lvl > 5, bankName))
            return false;
        return lvl <= 6 || LoadStatsRows(QStringLiteral("essayst"), VersionRows(), [&bankName](TRecordset *rs) {
                   return std::make_unique<TEssayQnStats>(bankName, rs);
               });
    });
}

void TEssayQuestion::SaveToFile(TRecordset *table, const QString &bankName)
{
    // Stops when the text was not saved, so the existing part and statistics rows are not
    // replaced.
    if (!SaveText(table, bankName))
        return;
    ReplaceItemAndStatsRows(QStringLiteral("essayit"), QStringLiteral("essayst"), {QStringLiteral("essayitst")});
}

bool TEssayQuestion::Compare(const TCustomBaseQuestion *other) const
{
    return dynamic_cast<const TEssayQuestion *>(other) && TBaseQuestion::Compare(other);
}

void TEssayQuestion::CreateQuestion(const TQuestionBankDefaults *bank, int language)
{
    TBaseQuestion::CreateQuestion(bank, language);
    // All four scores start unset. Only the maximum and the pass mark have a bank default; the
    // other two stay unset until someone enters them.
    fMaxScore = NAN;
    fPassMark = NAN;
    fEbelScore = NAN;
    fCCTScore = NAN;
}

float TEssayQuestion::DefaultMaxScore(const TQuestionBankDefaults &bank) const
{
    // A maximum of 0 would leave nothing to score, so a bank that gives none leaves the parts to decide.
    if (bank.IncorrectScore != 0 || std::isnan(bank.IncorrectScore) || fItems.empty())
        return bank.IncorrectScore;
    double total = 0;
    for (int i = 0; i < int(fItems.size()); ++i)
        if (const TEssayItem *part = Part(i)) {
            // A copy, so asking for the default does not fill in the part. With a bank
            // CorrectScore of 1, a part worth 2 and one unset part give 3.
            float marks = part->Score();
            InheritBankScore(marks, bank.CorrectScore);
            total += marks;
        }
    return float(total);
}

void TEssayQuestion::GetDefaultScores(const TQuestionBankDefaults &bank)
{
    // The maximum does not depend on the parts being filled in first, since DefaultMaxScore
    // applies the bank's marks to unset parts itself.
    InheritBankScore(fMaxScore, DefaultMaxScore(bank));
    InheritBankScore(fPassMark, bank.VoidScore);
    for (int i = 0; i < int(fItems.size()); ++i)
        if (TEssayItem *part = Part(i))
            part->GetDefaultScores(bank);
}

void TEssayQuestion::SetDefaultScores(const TQuestionBankDefaults &bank)
{
    // With a bank maximum of 0 and parts worth 2 and 3, a maximum of 5 goes back to unset and
    // follows the parts again, while 6 is kept as the question's own.
    UnsetBankScore(fMaxScore, DefaultMaxScore(bank));
    UnsetBankScore(fPassMark, bank.VoidScore);
    for (int i = 0; i < int(fItems.size()); ++i)
        if (TEssayItem *part = Part(i))
            part->SetDefaultScores(bank);
}
