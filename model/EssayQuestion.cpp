#include "model/EssayQuestion.h"

#include "data/dmTHADOData.h"
#include "document/rtf/RichTextFieldHelpers.h"
#include "model/QuestionStyleFactory.h"
#include "model/StyleRows.h"
#include "util/StringUtils.h"

using namespace stylerows;

void RegisterEssayStyles()
{
    // A patient management problem gets one initialised essay text per language, as a modified essay does.
    const auto creator = [](TQuestion *owner) -> std::unique_ptr<TBaseQuestion> {
        return std::make_unique<TEssayQuestion>(owner);
    };
    RegisterQuestionStyle(qsEssay, creator);
    RegisterQuestionStyle(qsPMP, creator);
}

// --- TEssayItem ---

void TEssayItem::Assign(const TCustomItem *other)
{
    TItem::Assign(other);
    if (const auto *o = dynamic_cast<const TEssayItem *>(other))
        fAnswer = o->fAnswer;
}

bool TEssayItem::Compare(const TCustomItem *other) const
{
    const auto *o = dynamic_cast<const TEssayItem *>(other);
    return o && TItem::Compare(other) && RichStreamsEqual(fAnswer, o->fAnswer);
}

bool TEssayItem::PartialLoadFromFile(TRecordset *table, int level)
{
    if (!table || !TItem::PartialLoadFromFile(table, level))
        return false;
    try {
        fAnswer = ReadBlobField(*table->FieldByName(QStringLiteral("answer")));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TEssayItem::CreateItem(int itemNo)
{
    TItem::CreateItem(itemNo);
    fScore = NAN;
}

void TEssayItem::FindReplace(const QString &findText, const QString &replaceText, bool &found,
                             TFindReplaceOptions options)
{
    TItem::FindReplace(findText, replaceText, found, options);
    if (options & (1u << 14))
        FindReplaceStream(fAnswer, findText, replaceText, found, options);
}

void TEssayItem::SaveToFile(TRecordset *table)
{
    if (!table)
        return;
    TItem::SaveToFile(table);
    WriteBlobField(*table->FieldByName(QStringLiteral("answer")), fAnswer);
}

void TEssayItem::GetDefaultScores(const TQuestionBankDefaults &bank)
{
    InheritBankScore(fScore, bank.CorrectScore);
}

void TEssayItem::SetDefaultScores(const TQuestionBankDefaults &bank)
{
    UnsetBankScore(fScore, bank.CorrectScore);
}

// --- TEssayItemStats ---

bool TEssayItemStats::Compare(const TItemStats *other) const
{
    const auto *o = dynamic_cast<const TEssayItemStats *>(other);
    return o && TItemStats::Compare(other) && fNoPassed == o->fNoPassed && SameFloat(fMean, o->fMean) &&
           SameFloat(fStdDev, o->fStdDev) && SameFloat(fFacility, o->fFacility) && SameFloat(fCorrCoeff, o->fCorrCoeff);
}

bool TEssayItemStats::LoadFromFile()
{
    if (!fTable)
        return false;
    try {
        if (!TItemStats::LoadFromFile())
            return false;
        fMean = ReadStatFloat(*fTable, QStringLiteral("mean"));
        fFacility = ReadStatFloat(*fTable, QStringLiteral("facility"));
        fStdDev = ReadStatFloat(*fTable, QStringLiteral("stddev"));
        fCorrCoeff = ReadStatFloat(*fTable, QStringLiteral("corrcoeff"));
        return true;
    } catch (const std::exception &) {
        return false;
    }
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

void TEssayItemStats::SaveToFile()
{
    if (!fTable)
        return;
    TItemStats::SaveToFile();
    WriteStatFloat(*fTable, QStringLiteral("mean"), fMean);
    WriteStatFloat(*fTable, QStringLiteral("facility"), fFacility);
    WriteStatFloat(*fTable, QStringLiteral("stddev"), fStdDev);
    WriteStatFloat(*fTable, QStringLiteral("corrcoeff"), fCorrCoeff);
}

// --- TEssayQnStats ---

bool TEssayQnStats::Compare(const TQnStats *other) const
{
    const auto *o = dynamic_cast<const TEssayQnStats *>(other);
    return o && TQnStats::Compare(other) && fNoPassed == o->fNoPassed && SameFloat(fFacility, o->fFacility) &&
           SameFloat(fCorrCoeff, o->fCorrCoeff);
}

bool TEssayQnStats::PartialLoadFromFile(int level)
{
    if (!fTable)
        return false;
    try {
        if (!TQnStats::PartialLoadFromFile(level))
            return false;
        const TField *passed = fTable->FieldByName(QStringLiteral("passed"));
        fNoPassed = passed->AsInteger();
        fFacility = ReadStatFloat(*fTable, QStringLiteral("facility"));
        fCorrCoeff = ReadStatFloat(*fTable, QStringLiteral("corrcoeff"));
        fItems.clear();
        if (static_cast<std::uint16_t>(level) > 30) {
            TSqlParams params;
            const QString where = StatsRowsWhere(*this, params);
            TRecordset rs;
            rs.SetConnectionName(fTable->ConnectionName());
            OpenSelection(rs, QStringLiteral("essayitst"), where, params, QStringLiteral("[itemnumber], [id]"));
            for (rs.First(); !rs.Eof(); rs.Next()) {
                auto part = std::make_unique<TEssayItemStats>(&rs);
                const bool ok = part->LoadFromFile();
                part->SetTable(nullptr);
                if (!ok)
                    return false;
                fItems.push_back(std::move(part));
            }
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TEssayQnStats::Assign(const TQnStats *other)
{
    TQnStats::Assign(other);
    const auto *o = dynamic_cast<const TEssayQnStats *>(other);
    if (!o)
        return;
    fNoPassed = o->fNoPassed;
    fFacility = o->fFacility;
    fCorrCoeff = o->fCorrCoeff;
    for (const auto &part : o->fItems) {
        auto copy = std::make_unique<TEssayItemStats>();
        copy->Assign(part.get());
        fItems.push_back(std::move(copy));
    }
}

void TEssayQnStats::SaveToFile()
{
    if (!fTable)
        return;
    TQnStats::SaveToFile();
    fTable->FieldByName(QStringLiteral("passed"))->SetAsInteger(fNoPassed);
    WriteStatFloat(*fTable, QStringLiteral("facility"), fFacility);
    WriteStatFloat(*fTable, QStringLiteral("corrcoeff"), fCorrCoeff);
    TSqlParams params;
    const QString where = StatsRowsWhere(*this, params);
    ExecSql(MainConnection(), QStringLiteral("DELETE FROM [dbo].[essayitst] WHERE ") + where, params);
    if (fItems.empty())
        return;
    TRecordset rs;
    OpenSelection(rs, QStringLiteral("essayitst"), where, params);
    for (auto &part : fItems) {
        rs.Append();
        part->SetTable(&rs);
        part->SetBankName(fBankName);
        part->SetNumber(fNumber);
        part->SetVersion(fVersion);
        part->SetTestNo(fTestNo);
        part->SaveToFile();
        part->SetTable(nullptr);
        rs.Post();
    }
}

// --- TEssayQuestion ---

TEssayQuestion::TEssayQuestion(TQuestion *owner) : TBaseQuestion(owner)
{
    fQuestionStyle = qsEssay;
}

bool TEssayQuestion::LoadLevelIsComplete(int level) const
{
    // Text, scores, loaded parts and statistics.
    const unsigned lvl = static_cast<std::uint16_t>(level);
    return (lvl >= 7 && lvl <= 9) || lvl == 999;
}

void TEssayQuestion::Assign(const TCustomBaseQuestion *other)
{
    if (!other)
        return;
    TBaseQuestion::Assign(other);
    const auto *o = dynamic_cast<const TEssayQuestion *>(other);
    if (!o)
        return;
    fMaxScore = o->GetMaxScore();
    fPassMark = o->fPassMark;
    fEbelScore = o->fEbelScore;
    fCCTScore = o->fCCTScore;
    for (const auto &item : o->fItems) {
        auto copy = std::make_unique<TEssayItem>();
        copy->Assign(dynamic_cast<const TCustomItem *>(item.get()));
        fItems.push_back(std::move(copy));
    }
    for (const auto &stats : o->fStats) {
        auto copy = std::make_unique<TEssayQnStats>();
        copy->Assign(stats.get());
        fStats.push_back(std::move(copy));
    }
}

bool TEssayQuestion::PartialLoadFromFile(TRecordset *table, const QString &bankName, int level)
{
    if (!table || bankName.isEmpty())
        return false;
    fLoadedLevel = -1;
    if (!TBaseQuestion::PartialLoadFromFile(table, bankName, level))
        return false;
    const unsigned lvl = static_cast<std::uint16_t>(level);
    try {
        const TSqlParams key = VersionKey(fNumber, fVersion, fBankName);
        const QString tableName = FBaseTableName.isEmpty() ? QStringLiteral("essay") : FBaseTableName;
        {
            // Every language reads the scores of the same row: the lowest language of the version.
            TRecordset rs;
            rs.SetCommandType(cmdText);
            rs.SetCommandText(QStringLiteral("SELECT [qnnumber], [version], [maxscore], [passmark], [ebelscore], "
                                             "[cctscore] FROM [dbo].[%1] WHERE %2 ORDER BY [language]")
                                  .arg(tableName, VersionWhere()));
            rs.SetParams(key);
            rs.Open();
            if (!rs.IsEmpty()) {
                rs.First();
                fMaxScore = ReadStatFloat(rs, QStringLiteral("maxscore"));
                fPassMark = ReadStatFloat(rs, QStringLiteral("passmark"));
                fEbelScore = ReadPlainFloat(rs, QStringLiteral("ebelscore"));
                fCCTScore = ReadPlainFloat(rs, QStringLiteral("cctscore"));
            }
        }
        fItems.clear();
        fItemsRead = 0;
        if ((lvl >= 4 && lvl <= 9) || lvl == 999) {
            TRecordset rs;
            OpenSelection(rs, QStringLiteral("essayit"), LanguageWhere(),
                          LanguageKey(fNumber, fVersion, fLanguage, fBankName), QStringLiteral("[itemnumber]"));
            for (rs.First(); !rs.Eof(); rs.Next()) {
                auto part = std::make_unique<TEssayItem>();
                part->SetBankName(bankName);
                if (lvl > 5) {
                    const bool ok = part->LoadFromFile(&rs);
                    part->SetTable(nullptr);
                    if (!ok)
                        return false;
                }
                fItems.push_back(std::move(part));
                ++fItemsRead;
            }
        }
        fStats.clear();
        if (lvl > 6 && !LoadStatsRows(QStringLiteral("essayst"), VersionRows(), [&bankName](TRecordset *rs) {
                return std::make_unique<TEssayQnStats>(bankName, rs);
            }))
            return false;
        fLoadedLevel = level;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TEssayQuestion::SaveToFile(TRecordset *table, const QString &bankName)
{
    if (!table || bankName.isEmpty())
        return;
    CheckCanSave();
    TBaseQuestion::SaveToFile(table, bankName);
    WriteStatFloat(*table, QStringLiteral("maxscore"), fMaxScore);
    WriteStatFloat(*table, QStringLiteral("passmark"), fPassMark);
    WritePlainFloat(*table, QStringLiteral("ebelscore"), fEbelScore);
    WritePlainFloat(*table, QStringLiteral("cctscore"), fCCTScore);

    const TRowScope text = TextRows();
    ClearRows({QStringLiteral("essayit")}, text);
    AppendItemRows(QStringLiteral("essayit"), text);

    // The statistics carry no language: only the first text writes them.
    if (fLanguage != 0)
        return;
    const TRowScope version = VersionRows();
    ClearRows({QStringLiteral("essayst"), QStringLiteral("essayitst")}, version);
    AppendStatsRows(QStringLiteral("essayst"), version);
}

bool TEssayQuestion::Compare(const TCustomBaseQuestion *other) const
{
    const auto *o = dynamic_cast<const TEssayQuestion *>(other);
    return o && TBaseQuestion::Compare(other) && SameFloat(fMaxScore, o->fMaxScore) &&
           SameFloat(fPassMark, o->fPassMark) && fEbelScore == o->fEbelScore && fCCTScore == o->fCCTScore;
}

void TEssayQuestion::CreateQuestion(const TQuestionBankDefaults *bank, int language)
{
    TBaseQuestion::CreateQuestion(bank, language);
    fMaxScore = NAN;
    fPassMark = NAN;
}

void TEssayQuestion::GetDefaultScores(const TQuestionBankDefaults &bank)
{
    InheritBankScore(fMaxScore, bank.IncorrectScore);
    InheritBankScore(fPassMark, bank.VoidScore);
    for (int i = 0; i < int(fItems.size()); ++i)
        if (TEssayItem *part = Part(i))
            part->GetDefaultScores(bank);
}

void TEssayQuestion::SetDefaultScores(const TQuestionBankDefaults &bank)
{
    for (int i = 0; i < int(fItems.size()); ++i)
        if (TEssayItem *part = Part(i))
            part->SetDefaultScores(bank);
    UnsetBankScore(fMaxScore, bank.IncorrectScore);
    UnsetBankScore(fPassMark, bank.VoidScore);
}
