#include "model/SWAQuestion.h"

#include "data/dmTHADOData.h"
#include "document/rtf/RichTextFieldHelpers.h"
#include "model/QuestionStyleFactory.h"
#include "model/StyleRows.h"
#include "util/StringUtils.h"

using namespace stylerows;

void RegisterSWAStyle()
{
    RegisterQuestionStyle(qsShortEssay, [](TQuestion *owner) -> std::unique_ptr<TBaseQuestion> {
        return std::make_unique<TSWAQuestion>(owner);
    });
}

// --- TSWAQnStats ---

bool TSWAQnStats::Compare(const TQnStats *other) const
{
    const auto *o = dynamic_cast<const TSWAQnStats *>(other);
    return o && TQnStats::Compare(other) && fNoPassed == o->fNoPassed && SameFloat(fFacility, o->fFacility) &&
           SameFloat(fCorrCoeff, o->fCorrCoeff);
}

bool TSWAQnStats::PartialLoadFromFile(int level)
{
    if (!fTable)
        return false;
    try {
        if (!TQnStats::PartialLoadFromFile(level))
            return false;
        fNoPassed = fTable->FieldByName(QStringLiteral("passed"))->AsInteger();
        fFacility = ReadStatFloat(*fTable, QStringLiteral("facility"));
        fCorrCoeff = ReadStatFloat(*fTable, QStringLiteral("corrcoeff"));
        return true;
    } catch (const std::exception &) {
        return false;
    }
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

void TSWAQnStats::SaveToFile()
{
    if (!fTable)
        return;
    TQnStats::SaveToFile();
    fTable->FieldByName(QStringLiteral("passed"))->SetAsInteger(fNoPassed);
    WriteStatFloat(*fTable, QStringLiteral("facility"), fFacility);
    WriteStatFloat(*fTable, QStringLiteral("corrcoeff"), fCorrCoeff);
}

// --- TSWAQuestion ---

TSWAQuestion::TSWAQuestion(TQuestion *owner) : TBaseQuestion(owner)
{
    fQuestionStyle = qsShortEssay;
}

bool TSWAQuestion::LoadLevelIsComplete(int level) const
{
    // The answer and scores come at every level; the text and statistics decide.
    const unsigned lvl = static_cast<std::uint16_t>(level);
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
    fMaxScore = o->GetMaxScore();
    fPassMark = o->fPassMark;
    fEbelScore = o->fEbelScore;
    fCCTScore = o->fCCTScore;
    fAnswer = o->fAnswer;
    for (const auto &stats : o->fStats) {
        auto copy = std::make_unique<TSWAQnStats>();
        copy->Assign(stats.get());
        fStats.push_back(std::move(copy));
    }
}

bool TSWAQuestion::PartialLoadFromFile(TRecordset *table, const QString &bankName, int level)
{
    if (!table || bankName.isEmpty())
        return false;
    fLoadedLevel = -1;
    if (!TBaseQuestion::PartialLoadFromFile(table, bankName, level))
        return false;
    const unsigned lvl = static_cast<std::uint16_t>(level);
    try {
        const QString tableName = FBaseTableName.isEmpty() ? QStringLiteral("swa") : FBaseTableName;
        {
            TRecordset rs;
            rs.SetCommandType(cmdText);
            rs.SetCommandText(QStringLiteral("SELECT [qnnumber], [version], [maxscore], [passmark], [answer], "
                                             "[ebelscore], [cctscore] FROM [dbo].[%1] WHERE %2")
                                  .arg(tableName, LanguageWhere()));
            rs.SetParams(LanguageKey(fNumber, fVersion, fLanguage, fBankName));
            rs.Open();
            if (!rs.IsEmpty()) {
                rs.First();
                fMaxScore = ReadStatFloat(rs, QStringLiteral("maxscore"));
                fPassMark = ReadStatFloat(rs, QStringLiteral("passmark"));
                fAnswer = ReadBlobField(*rs.FieldByName(QStringLiteral("answer")));
                fEbelScore = ReadPlainFloat(rs, QStringLiteral("ebelscore"));
                fCCTScore = ReadPlainFloat(rs, QStringLiteral("cctscore"));
            }
        }
        fStats.clear();
        if (lvl > 6 && !LoadStatsRows(QStringLiteral("swast"), VersionRows(), [&bankName](TRecordset *rs) {
                return std::make_unique<TSWAQnStats>(bankName, rs);
            }))
            return false;
        fLoadedLevel = level;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TSWAQuestion::SaveToFile(TRecordset *table, const QString &bankName)
{
    if (!table || bankName.isEmpty())
        return;
    CheckCanSave();
    TBaseQuestion::SaveToFile(table, bankName);
    WriteStatFloat(*table, QStringLiteral("maxscore"), fMaxScore);
    WriteStatFloat(*table, QStringLiteral("passmark"), fPassMark);
    WritePlainFloat(*table, QStringLiteral("ebelscore"), fEbelScore);
    WritePlainFloat(*table, QStringLiteral("cctscore"), fCCTScore);
    WriteBlobField(*table->FieldByName(QStringLiteral("answer")), fAnswer);

    // The statistics carry no language: only the first text writes them, replacing the stored rows.
    if (fLanguage != 0)
        return;
    const TRowScope version = VersionRows();
    ClearRows({QStringLiteral("swast")}, version);
    AppendStatsRows(QStringLiteral("swast"), version);
}

bool TSWAQuestion::Compare(const TCustomBaseQuestion *other) const
{
    const auto *o = dynamic_cast<const TSWAQuestion *>(other);
    return o && TBaseQuestion::Compare(other) && SameFloat(fMaxScore, o->fMaxScore) &&
           SameFloat(fPassMark, o->fPassMark) && fEbelScore == o->fEbelScore && fCCTScore == o->fCCTScore &&
           RichStreamsEqual(fAnswer, o->fAnswer);
}

void TSWAQuestion::FindReplace(const QString &findText, const QString &replaceText, bool &found,
                               TFindReplaceOptions options)
{
    TBaseQuestion::FindReplace(findText, replaceText, found, options);
    if (options & (1u << 14))
        FindReplaceStream(fAnswer, findText, replaceText, found, options);
}

void TSWAQuestion::CreateQuestion(const TQuestionBankDefaults *bank, int language)
{
    TBaseQuestion::CreateQuestion(bank, language);
    fMaxScore = NAN;
    fPassMark = NAN;
}

void TSWAQuestion::GetDefaultScores(const TQuestionBankDefaults &bank)
{
    InheritBankScore(fMaxScore, bank.IncorrectScore);
    InheritBankScore(fPassMark, bank.VoidScore);
}

void TSWAQuestion::SetDefaultScores(const TQuestionBankDefaults &bank)
{
    UnsetBankScore(fMaxScore, bank.IncorrectScore);
    UnsetBankScore(fPassMark, bank.VoidScore);
}
